// The flat-map selection dialog: the flat map and its land mask on two pages,
// the background colour, imports of flat maps and the removal of own flat maps.
#include "dialogs/ownmaps/map_manager.h"
#include "dialogs/ownmaps/map_manager_internal.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "project/project.h"

#include <algorithm>
#include <iterator>

namespace map_manager_detail {

namespace {

using K = ControlKind;

// The page label's row has caption -1: its text depends on the page, so paintFlat's label loop
// passes over it and writePageLabel draws it.
constexpr uint32_t kBackgroundColourId = 125, kPageLabelId = 1112;
constexpr UiTextId kTextMap = 616, kTextLandmask = 617;
constexpr int32_t kPages = 2;

// The dialog's 17 controls: id, kind, place, size, caption, page, label font.
const ControlRowSpec kFlatRows[] = {
    {125, K::colour, 180, 65, 232, 24, 267, kAllPages, 0},
    {134, K::radio, 21, 97, 195, 24, 616, kAllPages, 0},
    {135, K::radio, 216, 97, 195, 24, 617, kAllPages, 0},
    {111, K::push, 20, 149, 392, 24, 622, 0, 0},
    {112, K::choice, 180, 121, 232, 24, -1, 0, 0},
    {1112, K::labelRight, 20, 123, 150, 23, -1, kAllPages, 1},
    {118, K::choice, 180, 207, 232, 24, -1, kAllPages, 0},
    {1115, K::labelRight, 20, 207, 150, 23, 631, kAllPages, 1},
    {115, K::push, 20, 235, 392, 24, 630, kAllPages, 0},
    {130, K::push, 20, 149, 392, 24, 629, 1, 0},
    {131, K::choice, 180, 121, 232, 24, -1, 1, 0},
    {100, K::push, 227, 269, 93, 24, kUiTextOk, kAllPages, 0},
    {101, K::push, 321, 269, 93, 24, kUiTextCancel, kAllPages, 0},
    {102, K::labelLeft, 20, 8, 262, 26, 601, kAllPages, 2},
    {1104, K::labelLeft, 20, 45, 262, 19, 655, kAllPages, 0},
    {1116, K::labelLeft, 20, 185, 262, 19, 632, kAllPages, 0},
    {1100, K::labelRight, 20, 67, 150, 23, 654, kAllPages, 1},
};
static_assert(std::size(kFlatRows) == 17, "the flat-map selection has 17 controls");

// Shared with the build cycle through kFlatVariant.page. fillFlat checks the radio button from it
// and writePageLabel picks its text from it.
int32_t flatPage = 0;   // kept from one opening to the next

// Declared ahead because the variant table needs their addresses, while functions further down
// need the table.
void fillFlat(DialogFrame& frame, MapSelectionModel& model);
void paintFlat(DialogFrame& frame, MapSelectionModel& model, bool firstBuild);
int32_t answerFlat(DialogFrame& frame, MapSelectionModel& model, const GuiEvent& e, uint32_t id, int32_t areaWidth,
                   int32_t areaHeight);

// Filled by position, so the order must follow the members of SelectionVariant.
const SelectionVariant kFlatVariant = {
    "flat map selection", 308, kFlatRows, int32_t(std::size(kFlatRows)), kPages, &flatPage,
    fillFlat, paintFlat, answerFlat,
};

void writePageLabel(DialogFrame& frame) {
    if (const ControlRowSpec* row = findRow(kFlatVariant, kPageLabelId))
        drawRowLabel(frame, *row, uiText(flatPage == 0 ? kTextMap : kTextLandmask));
}

void fillFlat(DialogFrame& frame, MapSelectionModel& model) {
    // The count is one more than the number of maps, for the extra entry in the choice text: three
    // overlays make four entries. The flat map uses slot 0 of the model's index arrays.
    fillChoice(frame, kMapChoiceId, model.overlayChoiceText(), int32_t(model.overlays().size()) + 1, model.mapIndex[0]);
    fillChoice(frame, kLandmaskChoiceId, model.landmaskChoiceText(), int32_t(model.landmasks().size()) + 1,
               model.landmaskIndex[0]);
    // With nothing to remove the choice still gets one entry, so its count does not fall to 0; the
    // remove button is disabled in that case.
    fillChoice(frame, kRemovalChoiceId, model.removalChoiceText(), std::max<int32_t>(1, int32_t(model.removables().size())),
               model.removalIndex);
    markDisabled(frame, kRemoveId, model.removables().empty());
    // The skin may leave this hook unset; the button then simply gets no swatch.
    if (dialogSkin.setColorButtonSwatch)
        dialogSkin.setColorButtonSwatch(frame.controls(), kBackgroundColourId, model.backgroundColor, 0);
    // The page radio buttons have consecutive ids, so page k belongs to kFirstPageRadioId + k.
    for (int32_t k = 0; k < kPages; ++k)
        if (Control* c = controlOf(frame, kFirstPageRadioId + uint32_t(k))) c->checked = k == flatPage;
}

// The box itself is drawn on the first build only; panels and labels are drawn again on each
// build. Panels come before the labels that lie on them.
void paintFlat(DialogFrame& frame, MapSelectionModel&, bool firstBuild) {
    if (firstBuild) frame.drawDialogBox();
    frame.drawPanel(10, 41, 411, 52, true);
    frame.drawPanel(10, 97, 411, 80, true);
    frame.drawPanel(10, 181, 411, 80, true);
    frame.drawPanel(222, 265, 199, 32);
    for (const ControlRowSpec& r : kFlatRows)
        if ((r.kind == K::labelLeft || r.kind == K::labelRight) && r.caption >= 0) drawRowLabel(frame, r, uiText(r.caption));
    writePageLabel(frame);
}

// Changes the page in place, without a rebuild, since the choices and their entries stay the same.
void switchPage(DialogFrame& frame, int32_t page) {
    // Set before anything is drawn, because writePageLabel reads it.
    flatPage = page;
    const uint8_t* p = dialogSkin.panelColour;
    // Clears y 121 to 175, just below the radio buttons (97 to 121) and past the import button,
    // which ends at 173. A control moved outside this strip would leave traces of the other page.
    fillWindowRect(frame.window(), frame.x() + 14, frame.y() + 121, 404, 54, p[0], p[1], p[2]);
    showPage(frame, kFlatVariant, page);
    // Rows for all pages do not match here. The page label is such a row and lies in the cleared
    // strip, which is why it is written again below.
    for (const ControlRowSpec& r : kFlatRows)
        if (r.page == page) redrawControl(frame, r.id);
    writePageLabel(frame);
    redrawWindowNow(frame.window());
}

int32_t answerFlat(DialogFrame& frame, MapSelectionModel& model, const GuiEvent& e, uint32_t id, int32_t areaWidth,
                   int32_t areaHeight) {
    // Choices and page buttons answer to the press; every other event code is taken as a release
    // and handled by the second switch.
    if (e.code == kGuiEventLeftDown) {
        const int32_t value = getChoiceValue(frame.controls(), id);
        switch (id) {
        case 134: case 135: switchPage(frame, int32_t(id - kFirstPageRadioId)); return kGoOn;
        // Rebuilds so that fillFlat sets all choices again from the changed model.
        case kMapChoiceId: model.chooseMap(0, value); return kRebuild;
        case kLandmaskChoiceId: model.chooseLandmask(0, value); return kRebuild;
        case kRemovalChoiceId: model.chooseRemoval(value); return kRebuild;
        default: return kGoOn;
        }
    }
    switch (id) {
    case kBackgroundColourId:
        // The requester gets the model's colour itself, not a copy. The rebuild then sets the
        // swatch from the model again.
        ColorRequester(reinterpret_cast<uint8_t*>(&model.backgroundColor), 0, areaWidth, areaHeight);
        return kRebuild;
    default: return answerSharedRelease(frame, model, id, areaWidth, areaHeight);
    }
}

}  // namespace

// The model lives as long as the cycle, so choices survive the rebuilds, while flatPage outlives
// it. The model is opened on the project header before the cycle first reads it.
int32_t runFlatMapSelection(DialogFrame& frame, int32_t areaWidth, int32_t areaHeight) {
    MapSelectionModel model(1);
    model.open(projectHeader);
    return runSelectionCycle(frame, model, kFlatVariant, areaWidth, areaHeight);
}

}  // namespace map_manager_detail
