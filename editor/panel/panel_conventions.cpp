// panel_conventions.cpp: how every page of the side panel paints: boxes, page
// strips, captions, value rows, choices, switches, enabled state, grounds and
// previews; the look, the services and the checked reads of the project.
#include "editor/panel/side_panel.h"
#include "editor/panel/panel_titles.h"

#include "editor/control_registry.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_pages.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/project.h"

#include <cstdio>
#include <string>

// Shared painting and control helpers for the side panel's pages. A page works in offsets from the
// panel's corner, draws boxes and texts with the current look, and sets its controls by id.
// Helpers that touch a control fetch the editor's control list on each call and do nothing while
// there is none. Formatted numbers pass through this one buffer, so a formatted text has to be
// used before the next one is made. Pages also read the current route and waypoint here, through
// functions that turn a stale index into -1, 0 or null.
char16_t LabelTextBuffer[kLabelTextUnits];

namespace {

// Without an installed look this is refilled from the skin by each panelLook() call; after
// setPanelLook it stays as given.
PanelLook gLook{};
bool gLookInstalled = false;
PanelServices gServices{};

GuiWindow* window() { return mainWindowRecord.mainWindow; }
ControlList* controls() { return editorControlList; }

// The pointer goes straight into the list's item array, so it is for immediate use. A missing list
// and an unknown id both give null.
Control* controlOf(uint32_t id) {
    ControlList* list = controls();
    if (!list) return nullptr;
    const int32_t i = findControl(list, id);
    return i < 0 ? nullptr : &list->items[i];
}

// printf of a UI-text format with one argument into LabelTextBuffer.
template <typename A>
void formatLabel(int32_t formatTextId, A value) {
    // The format comes from the UI texts, so its one conversion has to fit the type of A: an
    // integer conversion for formatLabelInt, a floating one for formatLabelDouble.
    const std::string format = utf16ToUtf8(uiText(formatTextId));
    // A UTF-16 unit takes at most three bytes in UTF-8, so four bytes per unit leave room for a
    // full label; snprintf cuts off what is longer.
    char buffer[4 * kLabelTextUnits];
    std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    utf8ToUtf16(buffer, LabelTextBuffer, kLabelTextUnits);
}

// The Camera tab's controls that no group holds.
constexpr IdRun kForeignPageControls[] = {{750, 756}, {760, 761}, {361, 362}, {377, 383}};

}  // namespace

// ---- Look and services -----------------------------------------------------------------------

PanelLook panelLookFromSkin() {
    PanelLook look{};
    for (int k = 0; k < 3; ++k) {
        look.groundColour[k] = dialogFillColor[k];
        // The first three bytes of the colour piece serve as the box colour; with no piece loaded
        // the boxes become black.
        look.boxColour[k] = panelColourPiece ? panelColourPiece[k] : 0;
    }
    for (int k = 0; k < 8; ++k) {
        look.boxPieces[k] = panelFramePieces[k];
        look.timelineBoxPieces[k] = timelineBoxPieces[k];
    }
    look.objectPreviewFrame = sidePanelImages[0];
    look.emptyObjectPreview = sidePanelImages[1];
    look.emptyStopoverObjectPreview = sidePanelImages[2];
    look.navZoomIcon = panelImages36[0];
    look.navSizeIcon = panelImages36[1];
    look.timelineProgressStyle = ProgressBarStyle{1, progressGradientColumn, 8, 37, 37, 37, 1, {}};
    look.fonts[0] = uiFonts[0];
    look.fonts[1] = uiFonts[1];
    return look;
}

// From here on the skin is no longer consulted, because nothing in these helpers clears the
// installed flag again.
void setPanelLook(const PanelLook& look) {
    gLook = look;
    gLookInstalled = true;
}

// Returns a reference to the shared look, so a caller that keeps it sees the values change when
// the look is refilled or replaced.
const PanelLook& panelLook() {
    if (!gLookInstalled) gLook = panelLookFromSkin();   // the skin may have been loaded since
    return gLook;
}

void setPanelServices(const PanelServices& services) { gServices = services; }
const PanelServices& panelServices() { return gServices; }

// ---- Boxes and texts ---------------------------------------------------------------------------

int32_t panelX() { return screenLayout.sidePanel.x; }
int32_t panelY() { return screenLayout.sidePanel.y; }

// Takes window coordinates, not panel offsets: callers add panelX() and panelY() themselves, as
// drawPageStrip does.
void drawPanelBox(int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags) {
    const PanelLook& look = panelLook();
    GuiCanvas canvas = windowCanvas(window());
    drawTranslucentBox(canvas, x, y, w, h, 24, look.boxColour[0], look.boxColour[1], look.boxColour[2], 255, flags,
                       look.boxPieces);
}

void drawPanelTitledBox(int32_t x, int32_t y, int32_t w, int32_t h) {
    const PanelLook& look = panelLook();
    GuiCanvas canvas = windowCanvas(window());
    drawTitledBox(canvas, x, y, w, h, 24, look.boxColour[0], look.boxColour[1], look.boxColour[2], 255, 3,
                  look.boxPieces);
}

// Font 0 picks the first panel font and any other number the second. The textDrawn hook is told of
// the text even when there is no window or font to draw with.
void drawPanelText(const char16_t* text, int font, int32_t x, int32_t y) {
    if (!text) return;
    GuiFont* f = panelLook().fonts[font == 0 ? 0 : 1];
    if (window() && f) drawWindowText(window(), text, f, x, y, 0);
    // Free text reports label id 0 with its position; drawCaptionText does the reverse and reports
    // the label id with position 0, 0.
    if (gServices.textDrawn) gServices.textDrawn(0, x, y, text);
}

void drawPanelUiText(int32_t textId, int font, int32_t x, int32_t y) { drawPanelText(uiText(textId), font, x, y); }

void hideForeignPageControls() {
    for (const PageStripRadioDef& d : kPageStripRadios) showControl(d.id, 0);
    for (const IdRun& run : kForeignPageControls) showRun(run.first, run.last, 0);
}

// A page outside the strip's range, such as -1, is allowed and leaves the strip with no button
// marked.
void drawPageStrip(PageStrip strip, int32_t page) {
    const PageStripIds buttons = pageStripIds(strip);
    drawPanelBox(panelX() + 8, panelY() + 15, pageStrip(strip).boxWidth, 42);
    // Hiding comes before showing. The hidden set covers the radios of the page strip table, so
    // the other order could hide the buttons just shown.
    hideForeignPageControls();
    for (int32_t k = 0; k < buttons.count; ++k) showControl(buttons.ids[k], 1);
    if (page >= 0 && page < buttons.count) {
        selectRadio(buttons.ids[page]);
    } else {
        // No page button marked: clear the whole radio group.
        for (int32_t k = 0; k < buttons.count; ++k)
            if (Control* c = controlOf(buttons.ids[k])) c->checked = 0;
    }
}

// The top is relative to the panel. With top 100 the box starts at panelY() + 100 and its title at
// panelY() + 107. A negative title id gives a box without a title.
void drawSectionBox(int32_t top, int32_t height, int32_t titleTextId) {
    drawPanelTitledBox(panelX() + 8, panelY() + top, 334, height);
    if (titleTextId >= 0) drawPanelUiText(titleTextId, 0, panelX() + 20, panelY() + top + 7);
}

// Captions use the second panel font. The hook hears of a caption only if its label exists in the
// control list.
void drawCaptionText(uint32_t labelId, const char16_t* text) {
    GuiFont* f = panelLook().fonts[1];
    if (window() && controls() && f) drawLabelText(window(), controls(), labelId, text, f);
    if (gServices.textDrawn && controlOf(labelId)) gServices.textDrawn(labelId, 0, 0, text);
}

void drawCaption(uint32_t labelId, int32_t textId) { drawCaptionText(labelId, uiText(textId)); }

namespace {
struct PointHint {
    int32_t title, line1, line2;
    PageControlId button;
};
// Indexed by the supportingPoint flag of drawPointHint: entry 0 for false, entry 1 for true, so
// the order matters.
constexpr PointHint kPointHints[] = {
    {kTextRouteCreationTitle, kTextRouteCreationLine1, kTextRouteCreationLine2, kCreateStartingPointButton},
    {kTextSupportingPointTitle, kTextSupportingPointLine1, kTextSupportingPointLine2, kMakeStopoverPointButton},
};
}  // namespace

// The offsets follow from the box top: with top 60 the lines start at 95 and 123 and the button is
// moved to 140. The button is moved and made visible before its ground is painted, so that the
// ground lands at the new place.
void drawPointHint(int32_t top, bool supportingPoint) {
    const PointHint& h = kPointHints[supportingPoint ? 1 : 0];
    drawSectionBox(top, 108, h.title);
    drawPanelUiText(h.line1, 1, panelX() + 20, panelY() + top + 35);
    drawPanelUiText(h.line2, 1, panelX() + 20, panelY() + top + 63);
    movePanelControl(h.button, 14, top + 80);
    showControl(h.button, 1);
    paintGround(h.button);
}

void drawSwitchCaptions(std::initializer_list<uint32_t> switchIds) {
    for (uint32_t id : switchIds)
        if (const SwitchDef* s = findSwitch(id)) drawCaption(s->label, s->caption);
}

// An id is looked up in each table in turn with no early exit, so one list may mix timing rows,
// knobs, toggles, choices and colour buttons. Ids found nowhere are skipped, and a zero label or
// caption means that there is nothing to draw.
void drawRegisteredCaptions(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) {
        if (const TimingRowDef* t = findTimingRow(id)) drawCaption(t->label, t->caption);
        if (const PercentRowDef* p = findPercentRow(id)) drawCaption(p->label, p->caption);
        const int toggle = elementToggleIndex(id);
        if (toggle >= 0 && kElementToggles[toggle].label) drawCaption(kElementToggles[toggle].label, kElementToggles[toggle].caption);
        const int choice = elementChoiceIndex(id);
        if (choice >= 0 && kElementChoices[choice].label) drawCaption(kElementChoices[choice].label, kElementChoices[choice].caption);
        for (const PanelKnobDef& k : kPanelKnobs)
            if (k.knob == id && k.caption) drawCaption(k.label, k.caption);
        const int easy = easyControlIndex(id);
        if (easy >= 0 && kEasyControls[easy].label) drawCaption(kEasyControls[easy].label, kEasyControls[easy].caption);
        const int colour = colourButtonIndex(id);
        if (colour >= 0 && kColourButtons[colour].labelText)
            drawCaption(kColourButtons[colour].label, kColourButtons[colour].labelText);
    }
}

void movePanelControl(uint32_t id, int32_t dx, int32_t dy) {
    if (controls()) moveControl(controls(), panelX() + dx, panelY() + dy, id);
}

// ---- Value rows ----------------------------------------------------------------------------------

void setKnob(uint32_t knobId, int32_t value) {
    if (controls()) setKnobValue(window(), controls(), knobId, value);
}

// Serves two kinds of control: a label is redrawn as a caption and stores nothing here, while a
// control with its own text buffer gets a copy of the text and is then redrawn.
void setFieldText(uint32_t fieldId, const char16_t* text) {
    ControlList* list = controls();
    if (!list) return;
    const int32_t i = findControl(list, fieldId);
    if (i < 0) return;
    Control& c = list->items[i];
    if (c.type == kControlLabel) {
        drawCaptionText(fieldId, text);
        return;
    }
    if (!c.text || c.textCapacity <= 0) return;
    int32_t n = 0;
    // One unit is kept back for the terminator, so a capacity of 8 holds 7 units. A null text
    // empties the field.
    for (; text && text[n] && n < c.textCapacity - 1; ++n) c.text[n] = text[n];
    c.text[n] = 0;
    if (window()) drawControl(window(), list->items, i);
}

// Keeps a knob and its value field in step. The field is found through the setter row, which also
// decides the format; a knob without such a row, or with a field id of 0 or less, just has its
// knob set.
void setValueRow(uint32_t knobId, int32_t value) {
    setKnob(knobId, value);
    const SetterRow* row = findSetterRow(int32_t(knobId));
    if (!row || row->fieldId <= 0) return;
    char16_t text[kSetterTextUnits];
    formatSetterValue(*row, value, text);
    setFieldText(uint32_t(row->fieldId), text);
}

// The result points to LabelTextBuffer and is overwritten by the next formatted label of either
// type.
const char16_t* formatLabelInt(int32_t formatTextId, int32_t value) {
    formatLabel(formatTextId, value);
    return LabelTextBuffer;
}

const char16_t* formatLabelDouble(int32_t formatTextId, double value) {
    formatLabel(formatTextId, value);
    return LabelTextBuffer;
}

void setFieldInt(uint32_t fieldId, int32_t formatTextId, int32_t value) {
    setFieldText(fieldId, formatLabelInt(formatTextId, value));
}

void setFieldDouble(uint32_t fieldId, int32_t formatTextId, double value) {
    setFieldText(fieldId, formatLabelDouble(formatTextId, value));
}

// ---- Choices ---------------------------------------------------------------------------------------

void setPanelChoice(uint32_t id, int32_t value) {
    Control* c = controlOf(id);
    if (!c) return;
    int32_t shown = value;
    if (c->valueTable) {
        bool found = false;
        for (int32_t i = 0; i < c->groupSize && !found; ++i) found = c->valueTable[i] == value;
        // A value missing from the table falls back to the first entry: with the table 2, 5, 9 a
        // value of 7 is shown as 2. An empty table gives 0.
        if (!found) shown = c->groupSize > 0 ? c->valueTable[0] : 0;
    } else if (value < 0 || value >= c->groupSize) {
        shown = 0;   // an entry the choice does not have: its bitmaps hold no such row
    }
    setChoiceValue(window(), controls(), id, shown);
}

// Starts a new list in the shared buffer. Call it before the first appendListEntry, or the entries
// join those of the previous list.
void beginListText() { listTextBuffer[0] = 0; }

// Adds one entry, cut to maxUnits, behind a separator if the buffer already holds text. On false
// nothing has been written, so the list built so far stays usable.
bool appendListEntry(const char16_t* entry, int32_t maxUnits) {
    int32_t end = 0;
    while (end < kListTextBufferUnits && listTextBuffer[end]) ++end;
    int32_t n = 0;
    while (entry && n < maxUnits && entry[n]) ++n;
    const int32_t separator = end > 0 ? 1 : 0;
    // Counts separator and terminator too: 3 units in the buffer and a new entry of 2 need 3 + 1 +
    // 2 + 1 = 7.
    if (end + separator + n + 1 > kListTextBufferUnits) return false;
    if (separator) listTextBuffer[end++] = u'|';
    // The bar divides the entries, so a bar inside a name would split it in two; "A|B" is stored
    // as "A/B".
    for (int32_t k = 0; k < n; ++k) listTextBuffer[end + k] = entry[k] == u'|' ? u'/' : entry[k];
    listTextBuffer[end + n] = 0;
    return true;
}

void rebuildChoice(uint32_t id, const char16_t* entries, int32_t count) {
    ControlList* list = controls();
    if (!list || !controlOf(id)) return;
    // The bitmaps drawn for the old entries are released before the button is given its new count
    // and its new texts.
    freeControlBitmaps(list, id);
    resetChoiceButton(list, -1, -1, -1, -1, ~0u, id, -1, count, -1, keepImage(), keepImage(), keepImage(),
                      keepImage(), keepPointer<const uint8_t* const*>(), -1, keepPointer<int32_t*>());
    renderChoiceButtonSkinOnFirstDraw(list, id, entries, count);
}

// ---- Switches, enabled state, grounds ----------------------------------------------------------------

void setToggle(uint32_t id, int32_t on) {
    if (controls()) setToggleState(window(), controls(), id, on ? 1 : 0);
}

void selectRadio(uint32_t id) {
    if (controls()) selectRadioButton(window(), controls(), id);
}

void setSwatch(uint32_t id, uint32_t colour, uint32_t flags) {
    if (controls()) setColorButtonSwatch(controls(), id, colour, flags);
}

void setDisabled(uint32_t id, int32_t disabled) {
    if (controls()) setControlDisabled(window(), controls(), id, disabled ? 1 : 0);
}

void setRunDisabled(uint32_t first, uint32_t last, int32_t disabled) {
    // Both ends belong to the run, here and in the other run helpers.
    for (uint32_t id = first; id <= last; ++id) setDisabled(id, disabled);
}

void paintGround(uint32_t id) {
    if (controls() && window()) blitControlImage(window(), controls(), id);
}

void paintGroundRun(uint32_t first, uint32_t last) {
    for (uint32_t id = first; id <= last; ++id) paintGround(id);
}

void showControl(uint32_t id, int32_t visible) {
    if (controls()) setControlVisible(controls(), id, visible);
}

void showRun(uint32_t first, uint32_t last, int32_t visible) {
    for (uint32_t id = first; id <= last; ++id) showControl(id, visible);
}

// ---- Previews ------------------------------------------------------------------------------------------

void drawPreviewBar(int32_t x, int32_t y) { drawShadedBar(window(), x - 1, y - 1, 98, 73); }

// Fits the image into 96 by 71 pixels. drawPreviewBar starts one pixel up and left and measures 98
// by 73, so the same x and y leave a border of one pixel around the image.
void drawPreviewImage(int32_t x, int32_t y, const uint8_t* pixels, int32_t w, int32_t h, uint32_t format,
                      bool flipped) {
    if (!pixels || w <= 0 || h <= 0 || !window()) return;
    GuiCanvas canvas = windowCanvas(window());
    if (flipped)
        blitImageFitFlipped(canvas, pixels, x, y, w, h, 96, 71, format, nullptr);
    else
        blitImageFit(canvas, pixels, x, y, w, h, 96, 71, format, nullptr);
}

// Draws at x, y without a shift, unlike drawPreviewBar. The frame is 6 pixels wider and higher
// than the preview image.
void drawPreviewFrame(int32_t x, int32_t y) {
    const uint8_t* frame = panelLook().objectPreviewFrame;
    if (frame) blitImage(window(), frame, x, y, 102, 77, kImageRgba, nullptr);
}

// ---- Checked reads of the project ------------------------------------------------------------------------

int32_t panelCurrentRoute() {
    const int32_t r = projectHeader.currentSlot;
    // The stored slot is checked because it serves as an index into the per-route data; -1 stands
    // for no usable route.
    return r >= 0 && r < kRouteCount ? r : -1;
}

int32_t panelRoutePointCount() {
    const int32_t r = panelCurrentRoute();
    return r < 0 ? 0 : trackCount(r);
}

int32_t panelCurrentWaypointIndex() {
    const int32_t r = panelCurrentRoute();
    if (r < 0) return -1;
    const int32_t p = projectHeader.currentPoint[r];
    // The index counts only if it lies inside the route and a record exists for it, which lets
    // panelCurrentWaypoint fetch the record without a further test.
    return p >= 0 && p < trackCount(r) && trackRecord(r, p) ? p : -1;
}

WaypointRecord* panelCurrentWaypoint() {
    const int32_t p = panelCurrentWaypointIndex();
    return p < 0 ? nullptr : trackRecord(panelCurrentRoute(), p);
}

int32_t panelCurrentLineSlot() {
    const WaypointRecord* w = panelCurrentWaypoint();
    // Both a missing waypoint and a slot number beyond the table end in -1.
    return w && w->routeLineSlot < kRouteLineSlotCount ? int32_t(w->routeLineSlot) : -1;
}
