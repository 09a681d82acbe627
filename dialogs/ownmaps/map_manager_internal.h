// map_manager_internal.h: what the map manager's two dialog variants share:
// the rows of their control tables and the cycle of builds they run in.
#pragma once

#include <cstdint>
#include <string>

#include "files/ui_text.h"
#include "dialogs/ownmaps/map_manager.h"

class DialogFrame;
struct Control;
struct GuiEvent;

// The knob's value callback of the mountain height (a ControlValueCallback).
void setMapMountainHeight(Control* items, int32_t id, int32_t value);

namespace map_manager_detail {

// What a row of a control table adds.
enum class ControlKind : uint8_t {
    choice, colour, toggle, knob, minus, plus, field, radio, push, icon, labelLeft, labelRight,
};
inline constexpr int8_t kAllPages = -1;

struct ControlRowSpec {
    uint32_t id;
    ControlKind kind;
    int16_t x, y, w, h;
    int32_t caption;   // UiTextId of the caption, label text or choice entries; -1 none
    int8_t page;       // the page it belongs to, or kAllPages
    int8_t font;       // labels: UI font 0, 1, or 2 (the large one)
};

// Ids both variants share.
inline constexpr uint32_t kOkId = 100, kCancelId = 101, kImportMapId = 111, kImportLandmaskId = 130;
inline constexpr uint32_t kRemoveId = 115, kRemovalChoiceId = 118, kMapChoiceId = 112, kLandmaskChoiceId = 131;
inline constexpr uint32_t kFirstPageRadioId = 134;

// One variant: its size, its table and how it fills and answers its controls.
struct SelectionVariant {
    const char* kind;                   // the dialog frame's kind
    int32_t height;                     // 708 globe, 308 flat
    const ControlRowSpec* rows;
    int32_t rowCount;
    int32_t pageCount;
    int32_t* page;                      // the page static, kept from one opening to the next
    // Per build: choice entries and values, swatches, disabling, boxes, preview.
    void (*fill)(DialogFrame& frame, MapSelectionModel& model);
    void (*paint)(DialogFrame& frame, MapSelectionModel& model, bool firstBuild);
    // One event of the loop: kGoOn, kRebuild or kEnd (the frame then holds the result).
    int32_t (*answer)(DialogFrame& frame, MapSelectionModel& model, const GuiEvent& event, uint32_t id,
                      int32_t areaWidth, int32_t areaHeight);
};

// What an event's answer asks of the cycle.
inline constexpr int32_t kGoOn = 0, kRebuild = 1, kEnd = 2;
// The releases both variants answer alike: the two imports (importAsFlatMap
// from the model's variant), removal, Ok and Cancel; kGoOn for any other id.
int32_t answerSharedRelease(DialogFrame& frame, MapSelectionModel& model, uint32_t id, int32_t areaWidth,
                            int32_t areaHeight);

// The builds of one opening (the frame is open): 1 cancelled or no base map,
// else 0 plus the result bits.
int32_t runSelectionCycle(DialogFrame& frame, MapSelectionModel& model, const SelectionVariant& variant,
                          int32_t areaWidth, int32_t areaHeight);
// Shows the page's controls and hides those of the other pages.
void showPage(DialogFrame& frame, const SelectionVariant& variant, int32_t page);
// The removal question and the removal (button 115): true when asked.
bool askAndRemove(MapSelectionModel& model);
// The main window's client size, the area of message boxes.
void mainClientSize(int32_t& width, int32_t& height);
// The draw of a label in its table font.
void drawRowLabel(DialogFrame& frame, const ControlRowSpec& row, const char16_t* text);
const ControlRowSpec* findRow(const SelectionVariant& variant, uint32_t id);
// A choice button's entries, count and selected entry (before the first draw).
void fillChoice(DialogFrame& frame, uint32_t id, const std::u16string& entries, int32_t count, int32_t value);
// A control's disabled flag, set before the first draw.
void markDisabled(DialogFrame& frame, uint32_t id, bool disabled);
// The control of an id, null when none.
Control* controlOf(DialogFrame& frame, uint32_t id);
// Draws one control of the list again.
void redrawControl(DialogFrame& frame, uint32_t id);
// The height field's text: "%d%%" of the height, or "---" while the mountains are off.
void formatMountainHeight(char16_t* text, int32_t units, int32_t height, bool shown);
// The mountain height's field buffer (16 units), shared with the knob's callback.
char16_t* mountainHeightText();

// The two variants' runs over an open frame.
int32_t runGlobeMapSelection(DialogFrame& frame, int32_t areaWidth, int32_t areaHeight);
int32_t runFlatMapSelection(DialogFrame& frame, int32_t areaWidth, int32_t areaHeight);

}  // namespace map_manager_detail
