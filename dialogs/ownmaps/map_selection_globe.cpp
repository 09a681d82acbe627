// The globe-map selection dialog: base map with its preview, boundaries,
// city names and lights, mountains, and on three pages the overlay maps, land
// masks and country flags; imports, layer visibility and map removal.
#include "dialogs/ownmaps/map_manager.h"
#include "dialogs/ownmaps/map_manager_internal.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "project/project.h"

#include <algorithm>
#include <iterator>

namespace map_manager_detail {

namespace {

using K = ControlKind;

// The ids here must match the rows of kGlobeRows: findRow and controlOf look controls up by id,
// and a missing one is passed over silently.
constexpr uint32_t kBaseChoiceId = 103, kBoundariesChoiceId = 116, kBoundariesColourId = 117;
constexpr uint32_t kCityNamesChoiceId = 119, kCityNamesColourId = 120, kCityLightsId = 124, kMountainsId = 126;
constexpr uint32_t kHeightKnobId = 127, kHeightMinusId = 128, kHeightPlusId = 129, kHeightFieldId = 150;
// Each is the first of three consecutive ids, one per slot, so slot k is the first id plus k: the
// flag visibility button of slot 2 is 145. Renumbering one row breaks this arithmetic and the
// literal case labels below.
constexpr uint32_t kFirstMapVisibilityId = 121, kFirstFlagChoiceId = 140, kFirstFlagVisibilityId = 143;
constexpr uint32_t kFirstPageLabelId = 1112;
constexpr int32_t kPages = 3;

// The dialog's 49 controls: id, kind, place, size, caption, page, label font.
const ControlRowSpec kGlobeRows[] = {
    {103, K::choice, 180, 65, 232, 24, -1, kAllPages, 0},
    {116, K::choice, 180, 325, 128, 24, 610, kAllPages, 0},
    {117, K::colour, 312, 325, 100, 24, 612, kAllPages, 0},
    {119, K::choice, 180, 353, 128, 24, 611, kAllPages, 0},
    {120, K::colour, 312, 353, 100, 24, 612, kAllPages, 0},
    {124, K::toggle, 180, 381, 232, 24, -1, kAllPages, 0},
    {126, K::toggle, 180, 409, 232, 24, -1, kAllPages, 0},
    {127, K::knob, 198, 439, 80, 24, -1, kAllPages, 0},
    {128, K::minus, 180, 439, 18, 24, -1, kAllPages, 0},
    {129, K::plus, 278, 439, 18, 24, -1, kAllPages, 0},
    {150, K::field, 304, 445, 108, 16, -1, kAllPages, 0},
    {134, K::radio, 21, 469, 130, 24, 616, kAllPages, 0},
    {135, K::radio, 151, 469, 130, 24, 617, kAllPages, 0},
    {136, K::radio, 281, 469, 130, 24, 618, kAllPages, 0},
    {111, K::push, 20, 577, 392, 24, 622, 0, 0},
    {112, K::choice, 180, 493, 200, 24, -1, 0, 0},
    {113, K::choice, 180, 521, 200, 24, -1, 0, 0},
    {114, K::choice, 180, 549, 200, 24, -1, 0, 0},
    {121, K::icon, 384, 493, 28, 24, -1, 0, 0},
    {122, K::icon, 384, 521, 28, 24, -1, 0, 0},
    {123, K::icon, 384, 549, 28, 24, -1, 0, 0},
    {1112, K::labelRight, 20, 495, 150, 23, -1, kAllPages, 1},
    {1113, K::labelRight, 20, 523, 150, 23, -1, kAllPages, 1},
    {1114, K::labelRight, 20, 551, 150, 23, -1, kAllPages, 1},
    {118, K::choice, 180, 633, 200, 24, -1, kAllPages, 0},
    {1115, K::labelRight, 20, 635, 150, 23, 631, kAllPages, 1},
    {115, K::icon, 384, 633, 28, 24, -1, kAllPages, 0},
    {130, K::push, 20, 577, 392, 24, 629, 1, 0},
    {131, K::choice, 180, 493, 232, 24, -1, 1, 0},
    {132, K::choice, 180, 521, 232, 24, -1, 1, 0},
    {133, K::choice, 180, 549, 232, 24, -1, 1, 0},
    {140, K::choice, 180, 493, 200, 24, -1, 2, 0},
    {141, K::choice, 180, 521, 200, 24, -1, 2, 0},
    {142, K::choice, 180, 549, 200, 24, -1, 2, 0},
    {143, K::icon, 384, 493, 28, 24, -1, 2, 0},
    {144, K::icon, 384, 521, 28, 24, -1, 2, 0},
    {145, K::icon, 384, 549, 28, 24, -1, 2, 0},
    {100, K::push, 227, 669, 93, 24, kUiTextOk, kAllPages, 0},
    {101, K::push, 321, 669, 93, 24, kUiTextCancel, kAllPages, 0},
    {102, K::labelLeft, 20, 8, 262, 26, 601, kAllPages, 2},
    {1104, K::labelLeft, 20, 45, 262, 19, 603, kAllPages, 0},
    {1101, K::labelLeft, 20, 305, 262, 19, 605, kAllPages, 0},
    {1116, K::labelLeft, 20, 613, 262, 19, 632, kAllPages, 0},
    {1100, K::labelRight, 20, 67, 150, 23, 604, kAllPages, 1},
    {1102, K::labelRight, 20, 327, 150, 23, 606, kAllPages, 1},
    {1103, K::labelRight, 20, 355, 150, 23, 607, kAllPages, 1},
    {1117, K::labelRight, 20, 383, 150, 23, 608, kAllPages, 1},
    {1119, K::labelRight, 20, 411, 150, 23, 609, kAllPages, 1},
    {1120, K::labelRight, 20, 439, 150, 23, 359, kAllPages, 1},
};
static_assert(std::size(kGlobeRows) == 49, "the globe-map selection has 49 controls");

// Row labels per page: maps, land masks, flags.
constexpr UiTextId kPageLabelTexts[kPages] = {619, 623, 626};

// Shared with the build cycle through kGlobeVariant.page, and also the index into kPageLabelTexts,
// so it has to stay within 0 to 2.
int32_t globePage = 0;   // kept from one opening to the next

// Declared ahead for the variant table, which in turn is needed by writePageLabels and switchPage.
void fillGlobe(DialogFrame& frame, MapSelectionModel& model);
void paintGlobe(DialogFrame& frame, MapSelectionModel& model, bool firstBuild);
int32_t answerGlobe(DialogFrame& frame, MapSelectionModel& model, const GuiEvent& e, uint32_t id, int32_t areaWidth,
                    int32_t areaHeight);

// Filled by position, in the member order of SelectionVariant.
const SelectionVariant kGlobeVariant = {
    "globe map selection", 708, kGlobeRows, int32_t(std::size(kGlobeRows)), kPages, &globePage,
    fillGlobe, paintGlobe, answerGlobe,
};

// The three label rows stay in place on every page and only their text changes, so their table
// caption is -1 and they are drawn here.
void writePageLabels(DialogFrame& frame) {
    // The slot texts follow each other from the page's first id: on page 1 the third row takes 623
    // + 2 = 625.
    for (int32_t k = 0; k < kMapSlotCount; ++k)
        if (const ControlRowSpec* row = findRow(kGlobeVariant, kFirstPageLabelId + uint32_t(k)))
            drawRowLabel(frame, *row, uiText(kPageLabelTexts[globePage] + k));
}

// Sets the flags and the field's text but draws nothing. During a fill the first draw follows
// anyway; later on the caller has to redraw the four controls itself.
void markHeightControls(DialogFrame& frame, const MapSelectionModel& model) {
    for (uint32_t id : {kHeightKnobId, kHeightMinusId, kHeightPlusId, kHeightFieldId})
        markDisabled(frame, id, model.terrainRelief == 0);
    formatMountainHeight(mountainHeightText(), 16, model.mountainHeight, model.terrainRelief != 0);
}

// Copies the model into the controls on each build. Nothing is read back from the controls here,
// so a change that has not reached the model is lost at the next rebuild.
void fillGlobe(DialogFrame& frame, MapSelectionModel& model) {
    // No extra entry here, unlike the overlay choices: the entry number is used directly as the
    // index into baseMapList.
    fillChoice(frame, kBaseChoiceId, model.baseChoiceText(), baseMapCount, model.baseIndex);
    fillChoice(frame, kBoundariesChoiceId, uiText(kTextBoundaryModes), 3, model.boundariesMode);
    fillChoice(frame, kCityNamesChoiceId, uiText(kTextCityNameModes), 3, model.cityNamesMode);
    // The entry texts are the same for all three slots, so they are built once, outside the loop.
    const std::u16string overlays = model.overlayChoiceText(), landmasks = model.landmaskChoiceText();
    const std::u16string flags = model.flagChoiceText();
    for (int32_t k = 0; k < kMapSlotCount; ++k) {
        // One entry more than there are maps, because entry 0 stands for an empty slot. With five
        // overlays the count is 6 and the indices run from 0 to 5.
        fillChoice(frame, kMapChoiceId + uint32_t(k), overlays, int32_t(model.overlays().size()) + 1, model.mapIndex[k]);
        fillChoice(frame, kLandmaskChoiceId + uint32_t(k), landmasks, int32_t(model.landmasks().size()) + 1,
                   model.landmaskIndex[k]);
        fillChoice(frame, kFirstFlagChoiceId + uint32_t(k), flags, kCountryFlagCount + 1, model.flagIndex[k]);
        // An empty slot has no layer to show or hide, so its visibility button is disabled.
        markDisabled(frame, kFirstMapVisibilityId + uint32_t(k), model.mapIndex[k] == 0);
        markDisabled(frame, kFirstFlagVisibilityId + uint32_t(k), model.flagIndex[k] == 0);
    }
    // At least one entry even when no map can be removed, so the count is not 0.
    fillChoice(frame, kRemovalChoiceId, model.removalChoiceText(), std::max<int32_t>(1, int32_t(model.removables().size())),
               model.removalIndex);
    // Only a removable map makes the remove button do anything.
    markDisabled(frame, kRemoveId, model.removables().empty());
    // An optional hook of the skin; without it the two colour buttons get no swatch.
    if (dialogSkin.setColorButtonSwatch) {
        dialogSkin.setColorButtonSwatch(frame.controls(), kBoundariesColourId, model.boundariesColor, 1);
        dialogSkin.setColorButtonSwatch(frame.controls(), kCityNamesColourId, model.cityNamesColor, 1);
    }
    if (Control* c = controlOf(frame, kCityLightsId)) c->checked = model.cityLights != 0;
    if (Control* c = controlOf(frame, kMountainsId)) c->checked = model.terrainRelief != 0;
    if (Control* c = controlOf(frame, kHeightKnobId)) c->value = model.mountainHeight;
    // Page k belongs to the radio button kFirstPageRadioId + k, and exactly the one of globePage
    // is checked.
    for (int32_t k = 0; k < kPages; ++k)
        if (Control* c = controlOf(frame, kFirstPageRadioId + uint32_t(k))) c->checked = k == globePage;
    markHeightControls(frame, model);
}

// Loads the picture again on every call, for an online map by downloading it, since
// drawPreviewImage releases it after drawing. Avoid calls that change nothing visible. If no
// picture can be had, only the inset box appears.
void drawPreview(DialogFrame& frame, const MapSelectionModel& model) {
    frame.drawInsetBox(20, 92, 392, 200);
    drawMapPreview(model.baseIndex, frame.x(), frame.y(), model.boundariesMode, model.boundariesColor);
}

// The order matters: the panels go first, as the first one (y 41 to 297) covers the place of the
// preview box (92 to 292), then the labels, and the preview last.
void paintGlobe(DialogFrame& frame, MapSelectionModel& model, bool firstBuild) {
    if (firstBuild) frame.drawDialogBox();
    frame.drawPanel(10, 41, 411, 256, true);
    frame.drawPanel(10, 301, 411, 164, true);
    frame.drawPanel(10, 469, 411, 136, true);
    frame.drawPanel(10, 609, 411, 52, true);
    frame.drawPanel(222, 665, 199, 32);
    // Labels with caption -1 are the page labels, which writePageLabels draws.
    for (const ControlRowSpec& r : kGlobeRows)
        if ((r.kind == K::labelLeft || r.kind == K::labelRight) && r.caption >= 0) drawRowLabel(frame, r, uiText(r.caption));
    writePageLabels(frame);
    drawPreview(frame, model);
}

// The radio buttons: the page area filled, the page's controls shown and drawn.
void switchPage(DialogFrame& frame, int32_t page) {
    // Set before the drawing below, because writePageLabels chooses its texts by it.
    globePage = page;
    const uint8_t* p = dialogSkin.panelColour;
    // Clears y 493 to 603: from the lower edge of the radio buttons (469 + 24) past the import
    // button, which ends at 601, and short of the panel's edge at 605. Rows of a page must stay
    // inside this strip.
    fillWindowRect(frame.window(), frame.x() + 14, frame.y() + 493, 404, 110, p[0], p[1], p[2]);
    showPage(frame, kGlobeVariant, page);
    // kAllPages is -1 and matches no page, so the page labels, wiped by the fill, are not redrawn
    // here but written again after the loop.
    for (const ControlRowSpec& r : kGlobeRows)
        if (r.page == page) redrawControl(frame, r.id);
    writePageLabels(frame);
    redrawWindowNow(frame.window());
}

// One route for the field and the minus and plus buttons: they pass through the same callback as
// the knob. The knob is then set from the model and not from `value`, so the callback has to run
// first.
void setHeight(DialogFrame& frame, MapSelectionModel& model, int32_t value) {
    setMapMountainHeight(nullptr, kHeightKnobId, value);
    setKnobValue(frame.window(), frame.controls(), kHeightKnobId, model.mountainHeight);
}

// Answers presses of the choices and page buttons. Whatever changes the entries or the enabled
// state of other controls asks for a rebuild; the rest is handled in place with kGoOn.
int32_t answerPress(DialogFrame& frame, MapSelectionModel& model, uint32_t id) {
    ControlList* list = frame.controls();
    // Read before the id is known to be a choice; the page buttons ignore it.
    const int32_t value = getChoiceValue(list, id);
    switch (id) {
    case 134: case 135: case 136: switchPage(frame, int32_t(id - kFirstPageRadioId)); return kGoOn;
    case kBoundariesChoiceId:
        // The mode shows only in the preview, so drawing that again is enough. It must reach the
        // model first, as drawPreview takes the mode from there.
        model.setBoundariesMode(value);
        drawPreview(frame, model);
        redrawWindowNow(frame.window());
        return kGoOn;
    case kCityNamesChoiceId: model.setCityNamesMode(value); return kGoOn;
    case kBaseChoiceId: model.chooseBaseMap(value); return kRebuild;
    // The slot is the distance from the first id: 114 - 112 = 2. The rebuild also brings the
    // slot's visibility button up to date.
    case 112: case 113: case 114: model.chooseMap(int32_t(id - kMapChoiceId), value); return kRebuild;
    case 131: case 132: case 133: model.chooseLandmask(int32_t(id - kLandmaskChoiceId), value); return kRebuild;
    case 140: case 141: case 142: model.chooseFlag(int32_t(id - kFirstFlagChoiceId), value); return kRebuild;
    case kRemovalChoiceId: model.chooseRemoval(value); return kRebuild;
    default: return kGoOn;
    }
}

int32_t answerGlobe(DialogFrame& frame, MapSelectionModel& model, const GuiEvent& e, uint32_t id, int32_t areaWidth,
                    int32_t areaHeight) {
    // Presses are finished here; all other event codes fall through to the switch for releases.
    // The knob has no case there, since its own callback takes its values.
    if (e.code == kGuiEventLeftDown) return answerPress(frame, model, id);
    ControlList* list = frame.controls();
    switch (id) {
    case kCityLightsId: model.setCityLights(getToggleState(list, id)); return kGoOn;
    case kMountainsId:
        // The model first, then the flags and text derived from it, then the redraw. In another
        // order the four height controls would show the previous state.
        model.setTerrainRelief(getToggleState(list, id));
        markHeightControls(frame, model);
        for (uint32_t c : {kHeightKnobId, kHeightMinusId, kHeightPlusId, kHeightFieldId}) redrawControl(frame, c);
        return kGoOn;
    // The typed text is read from the shared buffer with the bounds 1 and 400, the same range the
    // minus and plus buttons keep to.
    case kHeightFieldId: setHeight(frame, model, parseIntClamped(mountainHeightText(), 1, 400)); return kGoOn;
    case kHeightMinusId:
        // At 1 the button does nothing, and plus likewise stops at 400, so stepping cannot leave
        // the range.
        if (model.mountainHeight > 1) setHeight(frame, model, model.mountainHeight - 1);
        return kGoOn;
    case kHeightPlusId:
        if (model.mountainHeight < 400) setHeight(frame, model, model.mountainHeight + 1);
        return kGoOn;
    case kBoundariesColourId:
    case kCityNamesColourId: {
        // A reference, so the requester works on the chosen colour in the model itself. The
        // rebuild then renews the swatch and, with it, the boundaries in the preview.
        uint32_t& colour = id == kBoundariesColourId ? model.boundariesColor : model.cityNamesColor;
        ColorRequester(reinterpret_cast<uint8_t*>(&colour), 1, areaWidth, areaHeight);
        return kRebuild;
    }
    case 121: case 122: case 123:
    case 143: case 144: case 145: {
        // The flag buttons have the higher ids, so one comparison separates the two groups: 144 is
        // flag layer 1, 122 is map layer 1. The host is told the group by 2 for flags and 0 for
        // maps.
        const bool flags = id >= kFirstFlagVisibilityId;
        const int32_t layer = int32_t(id - (flags ? kFirstFlagVisibilityId : kFirstMapVisibilityId));
        // The host may not provide this dialog; the press then leads only to a rebuild.
        if (mapManagerHost.layerVisibilityDialog)
            mapManagerHost.layerVisibilityDialog(layer, flags ? 2 : 0, areaWidth, areaHeight);
        return kRebuild;
    }
    default: return answerSharedRelease(frame, model, id, areaWidth, areaHeight);
    }
}

}  // namespace

// The 0 given to the model marks the globe variant, where the flat dialog passes 1. The model is
// opened before the cycle, whose first build already reads it, and stays alive through all
// rebuilds.
int32_t runGlobeMapSelection(DialogFrame& frame, int32_t areaWidth, int32_t areaHeight) {
    MapSelectionModel model(0);
    model.open(projectHeader);
    return runSelectionCycle(frame, model, kGlobeVariant, areaWidth, areaHeight);
}

}  // namespace map_manager_detail
