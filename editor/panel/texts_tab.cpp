// texts_tab.cpp: the Texts tab: the page strip and dispatch, the text block
// both text pages share, the stopover text of the current waypoint (page 0),
// the free texts (page 1) and the font styles (page 2). The sub-pages'
// rows (Position, View, Fade, Effects) are the Objects tab's families of
// setting groups, which the texts share.
//
// The painter only reads the project: a text whose scene object is missing
// (its font failed to load) shows its controls disabled and its switch off,
// and keeps its stored switch and lines.
#include "editor/panel/texts_tab.h"

#include "editor/panel/objects_tab.h"
#include "editor/panel/panel_titles.h"

#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"

#include "editor/preview.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/draw.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/header_fields.h"
#include "project/project.h"

namespace {

constexpr int32_t kTextNumberText = 205;   // "Textnumber %d"
constexpr int32_t kListEntryUnits = 20;    // a text in the list: its first 20 units

// A page's text block (editor/control_registry.h) with the page's sub-page radios (editor/control_registry_pages.h).
constexpr TextBlockRow textBlockRowOf(const char* name, TextBlockPage page, ElementKind kind) {
    const uint16_t (&subPages)[4] = kSubPageRadioRows[int(kind)].ids;
    const TextBlockDef& d = textBlock(page);
    const PanelKnobDef& size = panelKnob(d.fontSize);
    const auto id = [&d](int offset) { return uint32_t(d.id(offset)); };
    return {name, {id(kTextAlignRadios), id(kTextAlignRadios + 1), id(kTextAlignRadios + 2)}, d.styleChoice,
            id(kTextFontButton), {id(kTextInputRadio), id(kTextSettingsRadio)},
            {id(kTextLineFields), id(kTextLineFields + 1), id(kTextLineFields + 2), id(kTextLineFields + 3),
             id(kTextLineFields + 4)},
            size.label, size.knob, size.minus, size.plus, size.field, id(kTextStaticCaption), id(d.staticToggle.offset),
            id(kTextColourCaption), id(d.colour.offset), id(kTextBorderCaption), id(d.borderToggle.offset),
            id(kTextBorderColourCaption), id(d.borderColour.offset),
            {subPages[0], subPages[1], subPages[2], subPages[3]}};
}
// The stopover text's and the free text's blocks.
constexpr TextBlockRow kTextBlockRows[] = {
    textBlockRowOf("stopover text", TextBlockPage::StopoverText, ElementKind::StopoverText),
    textBlockRowOf("free text", TextBlockPage::FreeText, ElementKind::FreeText),
};

// Marks ids[index]; an index outside 0 .. count - 1 marks none.
void markOneOf(const uint32_t* ids, int32_t count, int32_t index) {
    if (index >= 0 && index < count) {
        selectRadio(ids[index]);
        return;
    }
    ControlList* list = editorControlList;
    for (int32_t k = 0; k < count && list; ++k) {
        const int32_t i = findControl(list, ids[k]);
        if (i >= 0) list->items[i].checked = 0;
    }
}

// No record at the current index, or a supporting point: the information box
// and the button that starts a route or converts the point; null then.
WaypointRecord* stopoverPointOrHint() {
    WaypointRecord* point = panelCurrentWaypoint();
    if (point && point->pointKind != 0) return point;
    drawPointHint(61, point != nullptr);
    return nullptr;
}

void drawEngravedLine(int32_t dx, int32_t dy) {
    GuiWindow* w = mainWindowRecord.mainWindow;
    if (!w) return;
    GuiCanvas canvas = windowCanvas(w);
    drawSeparatorLine(canvas, panelX() + dx, panelY() + dy, 332);
}

// The font rows of the "Font settings" half for `style` (null: disabled, "---").
void paintFontRows(TextBlockPage page, const TextBlockRow& b, const FontStyle* style, bool available) {
    const TextBlockDef& d = textBlock(page);
    drawCaption(b.sizeCaption, panelKnob(d.fontSize).caption);
    for (const TextBlockPlace& p : kTextBlockPlaces)
        if (p.caption) drawCaption(d.id(p.offset), p.caption);
    const uint32_t rows[] = {b.sizeKnob,     b.sizeMinus,    b.sizePlus,     b.sizeField,
                             b.staticToggle, b.colourButton, b.borderToggle, b.borderColourButton};
    for (uint32_t id : rows) paintGround(id);
    const bool usable = available && style;
    for (uint32_t id : rows) setDisabled(id, usable ? 0 : 1);
    if (!style) {
        setKnob(b.sizeKnob, 0);
        setToggle(b.staticToggle, 0);
        setToggle(b.borderToggle, 0);
        setFieldText(b.sizeField, uiText(kTextNoValue));
        return;
    }
    setSwatch(b.colourButton, style->textColour, 0);
    setSwatch(b.borderColourButton, style->outlineColour, 1);
    setToggle(b.staticToggle, style->sizeMode != 0);
    setToggle(b.borderToggle, style->outlineOn != 0);
    setKnob(b.sizeKnob, style->fontSize);
    setFieldInt(b.sizeField, kTextPercentFormat, style->fontSize);
    setDisabled(b.borderColourButton, usable && style->outlineOn != 0 ? 0 : 1);
}

}  // namespace

const TextBlockRow& textBlockRow(TextOwner owner) { return kTextBlockRows[owner == TextOwner::FreeText ? 1 : 0]; }

const FontStyle* textFontStyleAt(int32_t index) {
    return index >= 0 && index < 5 ? &projectHeader.fontStyles[index] : nullptr;
}

void paintTextBlock(TextOwner owner, char16_t (*lines)[kTextRecordLineUnits], int32_t alignment, const FontStyle* style,
                    bool available) {
    const TextBlockRow& b = textBlockRow(owner);
    // The fields edit the record's lines in place (a line holds 40 units and its
    // terminator); bound first, as they may still point into a record since freed.
    if (lines)
        for (int k = 0; k < 5; ++k)
            setTextFieldBuffer(mainWindowRecord.mainWindow, editorControlList, b.lines[k], lines[k],
                               kTextRecordLineUnits);
    const bool fontHalf = textEditMode(projectHeader) != 0;
    selectRadio(b.blockSwitch[fontHalf ? 1 : 0]);
    for (uint32_t id : b.lines) showControl(id, fontHalf ? 0 : 1);
    for (uint32_t id : {b.staticToggle, b.sizeKnob, b.sizeMinus, b.sizePlus, b.sizeField, b.colourButton,
                        b.borderToggle, b.borderColourButton})
        showControl(id, fontHalf ? 1 : 0);
    const int32_t off = available ? 0 : 1;
    for (uint32_t id : b.alignment) setDisabled(id, off);
    for (uint32_t id : b.lines) setDisabled(id, off);
    for (uint32_t id : {b.fontChoice, b.fontFile, b.blockSwitch[0], b.blockSwitch[1]}) setDisabled(id, off);
    const TextBlockPage page = owner == TextOwner::FreeText ? TextBlockPage::FreeText : TextBlockPage::StopoverText;
    if (fontHalf) paintFontRows(page, b, style, available);
    markOneOf(b.alignment, 3, alignment);
}

void drawTextsTab() {
    const int32_t page = textsPage(projectHeader);
    drawPageStrip(PageStrip::Texts, page);
    if (page == 0) drawStopoverTextPage();
    if (page == 1) drawFreeTextsPage();
    if (page == 2) drawFontStylesPage();
}

void drawFontStylesPage() {
    drawSectionBox(61, 80, kTextFontSettingsTitle);
    constexpr const PageControlDef& style = pageControl(kFontStyleChoice);
    drawCaption(style.label, style.caption);
    showFontFileGroup(1);
    for (PageControlId id : {kFontStyleChoice, kLoadFontStyleButton, kSaveFontStyleButton}) paintGround(id);
    setPanelChoice(kFontStyleChoice, projectHeader.currentFontStyle);
}

void drawStopoverTextPage() {
    WaypointRecord* point = stopoverPointOrHint();
    if (!point) return;
    const ProjectHeader& h = projectHeader;
    const int32_t route = panelCurrentRoute(), index = panelCurrentWaypointIndex();
    const bool hasObject = textNodes[route * kMaxTrackPoints + index] != nullptr;
    const bool available = point->hasText == 1 && hasObject;
    // A text without its scene object shows as off; its switch and lines stay stored.
    const bool shown = point->hasText != 0 && hasObject;

    drawSectionBox(61, 220, -1);
    drawPanelUiText(kTextStopoverTextTitle, 0, panelX() + 41, panelY() + 68);
    drawEngravedLine(9, 134);
    drawSectionBox(285, 192, kTextStopoverTextObjectTitle);
    drawEngravedLine(9, 330);
    showStopoverTextGroup(1);
    const uint16_t styleChoice = textBlock(TextBlockPage::StopoverText).styleChoice;
    paintGround(kStopoverTextSwitch);
    paintGround(styleChoice);
    setToggle(kStopoverTextSwitch, shown ? 1 : 0);
    setPanelChoice(styleChoice, point->textFontStyle);
    paintTextBlock(TextOwner::StopoverText, point->textLines, shown ? textAlignment(*point) : 0,
                   textFontStyleAt(int8_t(point->textFontStyle)), available);

    const TextBlockRow& b = textBlockRow(TextOwner::StopoverText);
    for (uint32_t id : b.subPages) paintGround(id);
    markOneOf(b.subPages, 4, stopoverTextPage(h));

    switch (stopoverTextPage(h)) {
    case 0: paintPlacementGroup(ObjectOwner::StopoverText, point->textPlacement, !shown); break;
    case 1: paintViewGroup(ObjectOwner::StopoverText, textFaceCamera(*point), point->textPlacement + 3, !shown); break;
    case 2: {
        // Switched off, every row is disabled and the times read 0; an effect
        // that is off disables its time row, which then reads 0.
        FadeValues v{};
        v.inEffect = uint16_t(point->textFadeInKind);
        v.outEffect = uint16_t(point->textFadeOutKind);
        v.inTime = uint16_t(point->textFadeIn);
        v.outTime = uint16_t(point->textFadeOut);
        v.stopTime = uint16_t(point->textStop);
        v.inChoiceOn = v.outChoiceOn = v.stopRowOn = shown;
        v.inRowOn = shown && v.inEffect != 0;
        v.outRowOn = shown && v.outEffect != 0;
        v.inShown = v.inRowOn ? v.inTime : 0;
        v.outShown = v.outRowOn ? v.outTime : 0;
        v.stopShown = shown ? v.stopTime : 0;
        paintFadeGroup(ObjectOwner::StopoverText, v);
        break;
    }
    case 3:
        paintEffectsGroup(EffectsOwner::StopoverText, stopoverTextEffectShown(h), stopoverTextEffectValues(point),
                          !available);
        break;
    default: break;
    }
}

int32_t panelFreeTextCount() {
    const int32_t n = projectHeader.freeTextCount;
    return n < 0 ? 0 : n > kMaxFreeTexts ? kMaxFreeTexts : n;
}

FreeTextRecord* panelSelectedFreeText() {
    const int32_t i = projectHeader.currentFreeText;
    return i >= 0 && i < panelFreeTextCount() ? &freeTextRecords[i] : nullptr;
}

const char16_t* freeTextListEntry(const FreeTextRecord& t, int32_t index) {
    for (const auto& line : t.freeTextLines)
        if (line[0]) return line;
    return formatLabelInt(kTextNumberText, index + 1);
}

void drawFreeTextsPage() {
    ProjectHeader& h = projectHeader;
    FreeTextRecord* t = panelSelectedFreeText();
    const bool none = t == nullptr;

    drawSectionBox(61, 80, kTextSelectTextObjectTitle);
    drawSectionBox(145, 220, kTextFreeTextTitle);
    drawEngravedLine(9, 218);
    drawSectionBox(369, 52, kTextTextLinkTitle);
    drawSectionBox(425, 192, kTextFreeTextObjectTitle);
    drawEngravedLine(9, 470);
    constexpr const PageControlDef& kind = pageControl(kNewFreeTextKindChoice);
    drawCaption(kind.label, kind.caption);

    // The list: each text by its first line that is not empty, sorted; the
    // table maps each entry to its text. As many as the list text holds.
    const int32_t count = panelFreeTextCount();
    beginListText();
    int32_t listed = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!appendListEntry(freeTextListEntry(freeTextRecords[i], i), kListEntryUnits)) break;
        ++listed;
    }
    fillListChoice(kFreeTextListChoice, listed, t ? h.currentFreeText : 0);

    showFreeTextGroup(1);
    for (uint32_t id : {uint32_t(kFreeTextListChoice), uint32_t(kNewFreeTextKindChoice), uint32_t(kShowFreeTextLinkButton),
                        uint32_t(kSetFreeTextLinkButton), uint32_t(kDeleteFreeTextLinkButton), uint32_t(kAddFreeTextButton),
                        uint32_t(kAddFreeTextAtPlaceButton), uint32_t(kRemoveFreeTextButton),
                        uint32_t(textBlock(TextBlockPage::FreeText).styleChoice)})
        paintGround(id);
    const TextBlockRow& b = textBlockRow(TextOwner::FreeText);
    for (uint32_t id : b.subPages) paintGround(id);
    markOneOf(b.subPages, 4, freeTextPage(h));
    for (PageControlId id : {kShowFreeTextLinkButton, kSetFreeTextLinkButton, kDeleteFreeTextLinkButton, kRemoveFreeTextButton})
        setDisabled(id, none ? 1 : 0);

    // Without a selected text the fields keep the buffers they last had, shown disabled.
    paintTextBlock(TextOwner::FreeText, t ? t->freeTextLines : nullptr, t ? t->freeTextAlignment : 0,
                   t ? textFontStyleAt(t->fontStyle) : nullptr, !none);
    setPanelChoice(kFreeTextListChoice, t ? h.currentFreeText : 0);
    if (t) {
        // A link to a stopover point that no longer exists is dropped.
        if (t->freeTextLinkSerial != -1 && findWaypointIndexBySerial(t->freeTextLinkSerial) < 0) {
            t->freeTextLinkSerial = -1;
            t->freeTextLinkRoute = -1;
        }
        if (t->freeTextLinkSerial == -1) {
            setDisabled(kShowFreeTextLinkButton, 1);
            setDisabled(kDeleteFreeTextLinkButton, 1);
        }
    }
    setPanelChoice(textBlock(TextBlockPage::FreeText).styleChoice, t ? t->fontStyle : 0);

    switch (freeTextPage(h)) {
    case 0: paintFreePositionGroup(ObjectOwner::FreeText, t ? &t->freeTextLongitude : nullptr, t && t->freeTextPlacement != 0); break;
    case 1: {
        double rotation[3] = {0, 0, 0};
        if (t) {
            rotation[0] = t->freeTextRotationX;
            rotation[1] = t->freeTextRotationY;
            rotation[2] = t->freeTextRotationZ;
        }
        paintViewGroup(ObjectOwner::FreeText, t ? t->freeTextFaceCamera : 0, rotation, none);
        if (t && t->freeTextPlacement == 1) setDisabled(pageKind(ElementKind::FreeText).viewChoice, 1);   // a static text faces the view
        break;
    }
    case 2:
        paintFadeGroup(ObjectOwner::FreeText,
                       freeElementFade(!none, t ? t->freeTextFadeInEffect : 0, t ? uint16_t(t->fadeIn) : 0,
                                       t ? t->freeTextFadeOutEffect : 0, t ? uint16_t(t->fadeOut) : 0,
                                       t ? uint16_t(t->stop) : 0));
        break;
    case 3:
        paintEffectsGroup(EffectsOwner::FreeText, freeTextEffectShown(h), effectValuesOf(t ? t->effects : nullptr),
                          none);
        break;
    default: break;
    }
}
