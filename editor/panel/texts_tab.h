// texts_tab.h: the blocks the Texts tab's stopover text (page 0) and free
// texts (page 1) share: the head row, the text block with its "Text input"
// and "Font settings" halves, and the sub-page radios, one table row per page.
#pragma once

#include "editor/panel/side_panel.h"

#include <cstdint>

struct FontStyle;
struct FreeTextRecord;

// The controls of one text block.
struct TextBlockRow {
    const char* name;
    uint32_t alignment[3];      // left, centred, right
    uint32_t fontChoice;        // "Font 1|...|Font 5"
    uint32_t fontFile;          // opens the font chooser for the style in use
    uint32_t blockSwitch[2];    // "Text input", "Font settings"
    uint32_t lines[5];          // text fields, bound to the record's lines
    uint32_t sizeCaption, sizeKnob, sizeMinus, sizePlus, sizeField;
    uint32_t staticCaption, staticToggle;
    uint32_t colourCaption, colourButton;
    uint32_t borderCaption, borderToggle;
    uint32_t borderColourCaption, borderColourButton;
    uint32_t subPages[4];       // Position, View, Fade, Effects
};
enum class TextOwner : uint8_t { StopoverText, FreeText };
const TextBlockRow& textBlockRow(TextOwner owner);

// The units of a text line, terminator included (the fields are bound with them).
constexpr int32_t kTextRecordLineUnits = 41;

// The font style a text uses, null when its index is outside the five the tab offers.
const FontStyle* textFontStyleAt(int32_t index);

// The text block of `owner`: the switch between the halves by textEditMode, the
// alignment radio, and the half shown. `lines` are the record's five lines (null:
// the fields keep their buffers); `style` the style in use (null: the font rows
// disabled with "---"); `available` false disables the block's controls.
void paintTextBlock(TextOwner owner, char16_t (*lines)[kTextRecordLineUnits], int32_t alignment, const FontStyle* style,
                    bool available);

// Page 2: the font styles (choice of the style, Load and Save).
void drawFontStylesPage();
// Page 0: the stopover text of the current waypoint.
void drawStopoverTextPage();
// Page 1: the free texts: the list, the selected text's block, link and sub-page.
void drawFreeTextsPage();
// freeTextCount within 0 .. 2500, and the selected free text or null.
int32_t panelFreeTextCount();
FreeTextRecord* panelSelectedFreeText();
// A free text's list entry: its first line that is not empty, else "Textnumber <index + 1>".
const char16_t* freeTextListEntry(const FreeTextRecord& text, int32_t index);
