// navigation_panel.cpp: the area under the preview that follows the side
// panel's state: the "Navigation and View" box, the easy-assist view pages
// (camera, fly in and out, global settings), the frame of the camera-key strip
// in the Camera tab, and the route choice.
//
// Sections
//   1. Helpers: positions relative to the timeline area, the zoom rows
//   2. Easy-assist: the three view pages
//   3. Easy-assist and expert layouts
//   4. drawNavigationViewPanel
#include "editor/panel/side_panel.h"
#include "editor/panel/panel_titles.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"

#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/key_strip.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/altitude.h"
#include "project/camera_key_view.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <algorithm>
#include <cmath>

namespace {

// ---- 1. Helpers ---------------------------------------------------------------------------------

constexpr double kMinimumRangeM = 500.0;

GuiWindow* window() { return mainWindowRecord.mainWindow; }
int32_t tx() { return screenLayout.timelineArea.x; }
int32_t ty() { return screenLayout.timelineArea.y; }
int32_t tw() { return screenLayout.timelineArea.width; }
// The main area's width, as opposed to tw() for the timeline area. Buttons placed from the right
// edge use one or the other, so the two must not be swapped.
int32_t aw() { return screenLayout.mainArea.width; }

// Draws one control at once (nothing when the list lacks it).
void drawShownControl(uint32_t id) {
    ControlList* list = editorControlList;
    const int32_t i = list ? findControl(list, id) : -1;
    // i stays -1 without a list, so this one test also keeps a null list from being dereferenced.
    if (i >= 0 && window()) drawControl(window(), list->items, i);
}

// Takes the id first, whereas moveControl takes it last. Without a control list it does nothing.
void moveTo(uint32_t id, int32_t x, int32_t y) {
    if (editorControlList) moveControl(editorControlList, x, y, id);
}

// The key editor rows of the easy-assist camera page, top to bottom: the zoom
// row, then the View rows; `fn(row, k)` with k counting from 0.
template <typename Fn>
void forEachNavigationRow(Fn fn) {
    // One counter runs through both parts: Zoom gets 0 and the View rows get 1, 2 and so on in
    // table order, while rows of other groups use up no number. Callers rely on this and test k >
    // 0 to leave out the zoom row.
    int k = 0;
    fn(cameraRow(CameraRow::Zoom), k++);
    for (const CameraRowDef& d : kCameraRows)
        if (d.group == CameraRowGroup::View) fn(d, k++);
}

// The timeline progress bar at the current frame (0 % in an empty project) and the time
// label; the frame is first clamped to the animation, except in the Camera tab.
void drawTimelineProgress(bool clampFrame = true) {
    const int32_t total = totalAnimationFrames();
    // This writes the shared current frame, not a local copy: with 300 frames in total, frame 320
    // becomes 300 for all later code too. It must come before the percentage is taken.
    if (clampFrame && currentFrame > total) currentFrame = total;
    const float percent = timelinePercent(currentFrame);
    GuiCanvas canvas = windowCanvas(window());
    drawProgressBar(canvas, tx() + 12, ty() - 2, tw() - 95, 8, 0, panelLook().timelineProgressStyle, percent);
    drawTimeLabel();
}

// The view area's zoom and route-size rows.
constexpr const PanelKnobDef& kViewZoom = panelKnob(PanelKnob::EasyViewZoom);
constexpr const PanelKnobDef& kRouteSize = panelKnob(PanelKnob::RouteViewSize);

// Zoom and route-size rows: knobs, the camera view and timeline toggles and the two fields.
void fillViewRows() {
    const ProjectHeader& h = projectHeader;
    setKnob(kRouteSize.knob, editorRouteViewSize(h));
    // The knob and the field below are both derived from the same stored range, each through its
    // own conversion, so a change of the range has to repaint both.
    setKnob(kViewZoom.knob, zoomKnobOfRange(editorViewRange(h)));
    setToggle(kCameraViewToggle, cameraView(h));
    setToggle(kObjectsByTimelineToggle, viewObjectsByTimeline(h));
    // While the camera view is on, the objects toggle still shows its stored state but cannot be
    // changed.
    setDisabled(kObjectsByTimelineToggle, cameraView(h) == 1 ? 1 : 0);
    setFieldInt(kRouteSize.field, kTextPercentFormat, editorRouteViewSize(h));
    setFieldDouble(kViewZoom.field, kTextOnePlaceFormat, KST::zoomFieldPercent(editorViewRange(h)));
}

// The zoom and size rows of the left box, in the easy-assist or the expert layout.
void placeViewRows(bool easyAssist) {
    // The order must match the row numbers in placeNavigationViewRow: 0 is zoom, 1 is route size.
    const uint8_t* icons[] = {panelLook().navZoomIcon, panelLook().navSizeIcon};
    for (int k = 0; k < 2; ++k) {
        if (editorControlList) placeNavigationViewRow(editorControlList, k, easyAssist);
        const int32_t row = navigationViewRowY(k, easyAssist);
        // The icon sits 4 above the row's controls: in the easy layout, row 0 is at ty() + 128 and
        // its icon at ty() + 124. A null icon is left out and the row still works.
        if (icons[k]) blitImage(window(), icons[k], tx() + 10, row - 4, 36, 33, kImageRgba, nullptr);
    }
}

constexpr uint32_t kTopRowButtons[] = {kAlignNorthButton, kLookDownButton, kLevelCameraButton, kRouteStartButton,
                                       kPreviousPointButton, kNextPointButton, kRouteEndButton};
// Distances from the right edge, paired by index with the buttons above. The step is 28 within a
// group; the step of 37 from 159 to 122 separates the three camera buttons from the four route
// buttons.
constexpr int32_t kTopRowOffsets[] = {215, 187, 159, 122, 94, 66, 38};

// The seven small buttons on the top row (Objects page 3 and the Camera tab).
void placeTopRowButtons() {
    for (int k = 0; k < 7; ++k) {
        moveTo(kTopRowButtons[k], tx() + aw() - kTopRowOffsets[k], ty() + 24);
        showControl(kTopRowButtons[k], 1);
    }
}

// ---- 2. Easy-assist: the view pages ----------------------------------------------------------------

// Runs `f` on each control of the global page: its knob rows, the text facing
// radios, the stop time and the water reflection (the text font button belongs
// to the stage panel).
template <class F>
void forGlobalPageControls(F f) {
    // Showing, hiding and disabling the page all go through this one list, so a control added here
    // takes part in all three.
    for (const EasyKnobDef& d : kEasyKnobs)
        for (uint32_t id : {d.knob, d.minus, d.plus, d.field}) f(id);
    for (uint32_t id : {kEasyTextFlatRadio, kEasyTextOneAxisRadio, kEasyTextTwoAxesRadio, kEasyTextThreeAxesRadio}) f(id);
    for (uint32_t id : {kEasyStopTimeChoice, kEasyWaterReflectionToggle}) f(id);
}
void showGlobalPage(int32_t visible) {
    forGlobalPageControls([visible](uint32_t id) { showControl(id, visible); });
}
// showRun covers a span of ids from first to last, so these lines depend on the order in which the
// ids are numbered.
void hideCameraChoices() {
    showControl(kEasyCameraModeChoice, 0);
    showRun(kCameraMovementChoice, kRollMovementToggle, 0);
    showRun(kSunStartTimeRadio, kSunArrivalTimeRadio, 0);
    showControl(kSetSunTimeButton, 0);
}

void paintGlobalPage() {
    const ProjectHeader& h = projectHeader;
    selectRadio(kEasyGlobalPageRadio);
    showGlobalPage(1);
    showControl(kEasyCameraModeChoice, 0);
    showRun(kFlyInChoice, kFlyOutTimeChoice, 0);
    // A knob without a label id has no caption to draw.
    for (const EasyKnobDef& d : kEasyKnobs)
        if (d.label) drawCaption(d.label, d.caption);
    drawRegisteredCaptions({kEasyStopTimeChoice, kEasyWaterReflectionToggle});
    const bool points = panelRoutePointCount() > 0;
    if (points) {
        // The result of findSetterRow is dereferenced unchecked, so every knob in kEasyKnobs needs
        // a setter row. A knob added to one table has to be added to the other.
        for (const EasyKnobDef& d : kEasyKnobs) setValueRow(d.knob, storedSetterValue(*findSetterRow(d.knob)));
        setPanelChoice(kEasyStopTimeChoice, h.easyStopSeconds);
        setToggle(kEasyWaterReflectionToggle, waterGloss(h) != 0);
        selectRadio(easyTextFacingRadio(h.easyTextOrientation));
    } else {
        // Without points there are no stored values to show, so the fields get neutral ones: 100
        // for the sizes and 0 for the text height. The knobs are not touched.
        setFieldDouble(easyKnob(EasyKnob::LineSize).field, kTextTwoPlacesFormat, 100.0);
        setFieldInt(easyKnob(EasyKnob::ObjectSize).field, kTextPercentFormat, 100);
        setFieldInt(easyKnob(EasyKnob::FontSize).field, kTextPercentFormat, 100);
        setFieldDouble(easyKnob(EasyKnob::TextHeight).field, kTextTwoPlacesFormat, 0.0);
        // The font button is not among the global page's controls, so the loop at the end misses
        // it. It is only ever disabled here; paintWithPoints in the stage panel enables it.
        setDisabled(kEasyTextFontButton, 1);
    }
    const int32_t disabled = points ? 0 : 1;
    // Comes after the values are set and covers the whole page, so all its controls change state
    // together.
    forGlobalPageControls([disabled](uint32_t id) { setDisabled(id, disabled); });
}

void paintFlyPage() {
    const ProjectHeader& h = projectHeader;
    selectRadio(kEasyFlyPageRadio);
    const bool flat = h.flatMapMode == 1;
    // The same two choices serve both map kinds, which have different effect lists. The texts and
    // the count must therefore come from the same branch.
    const int32_t count = flat ? kFlatMapFlyEntries : kGlobeFlyEntries;
    rebuildChoice(kFlyInChoice, uiText(flat ? kTextFlatMapFlyIn : kTextGlobeFlyIn), count);
    rebuildChoice(kFlyOutChoice, uiText(flat ? kTextFlatMapFlyOut : kTextGlobeFlyOut), count);
    // The entry is chosen after the list is rebuilt, so that the stored effect refers to the list
    // of the current map kind.
    setPanelChoice(kFlyInChoice, flyInEffect(h));
    setPanelChoice(kFlyOutChoice, flyOutEffect(h));
    showGlobalPage(0);
    hideCameraChoices();
    showRun(kFlyInChoice, kFlyOutTimeChoice, 1);
    paintGroundRun(kFlyInChoice, kFlyOutTimeChoice);
    setPanelChoice(kFlyInTimeChoice, flyInTime(h));
    setPanelChoice(kFlyOutTimeChoice, flyOutTime(h));
    const int32_t noPoints = panelRoutePointCount() > 0 ? 0 : 1;
    setDisabled(kFlyInChoice, noPoints);
    setDisabled(kFlyOutChoice, noPoints);
    // A duration has no meaning without an effect: effect 0 disables the time choice next to it,
    // any other effect enables it. Fly-in and fly-out are judged separately.
    setDisabled(kFlyInTimeChoice, flyInEffect(h) == 0 ? 1 : 0);
    setDisabled(kFlyOutTimeChoice, flyOutEffect(h) == 0 ? 1 : 0);
    drawSwitchCaptions({kFlyInChoice, kFlyInTimeChoice, kFlyOutChoice, kFlyOutTimeChoice});
}

// The zoom-correction row on a row of the right box.
constexpr const TimingRowDef& kZoomCorrection = timingRow(TimingRow::ZoomCorrection);

// row is a pixel offset from ty(), not a row number. The caller passes 128 or 72, depending on how
// many choices stand above it. The x offsets repeat those of the camera rows in placeRightBox, so
// the columns line up.
void placeZoomCorrection(int32_t row) {
    const TimingRowDef& d = kZoomCorrection;
    const int32_t right = tx() + tw(), y = ty() + row;
    moveTo(d.knob, right - 208, y);
    moveTo(d.minus, right - 226, y);
    moveTo(d.plus, right - 128, y);
    moveTo(d.field, right - 102, y + 6);
    moveTo(d.label, right - 346, y);
}

// Simple, manual and the other modes: the camera zoom and view rows.
void paintCameraRows(bool roll) {
    const ProjectHeader& h = projectHeader;
    showControl(kCameraMovementChoice, 1);
    // The profile choice and the zoom row share the line at ty() + 100, so the controls of the
    // other modes have to go before the rows appear.
    showRun(kCameraProfileChoice, kZoomCorrection.field, 0);
    const CameraRowDef& zoom = cameraRow(CameraRow::Zoom);
    for (uint32_t id : {zoom.knob, zoom.plus, zoom.minus}) showControl(id, 1);
    showControl(zoom.field, roll ? 0 : 1);
    // paintEasyLayout hid this group just before it called the page, so it must be shown again
    // here.
    showCameraOrientationGroup(1);
    paintGround(kCameraMovementChoice);
    paintGroundRun(zoom.knob, cameraButtonRun(CameraRowGroup::View).last);
    drawSwitchCaptions({kCameraMovementChoice});
    drawRegisteredCaptions({kEasyCameraModeChoice});
    forEachNavigationRow([](const CameraRowDef& d, int) { drawCaption(d.label, d.caption); });
    setPanelChoice(kCameraMovementChoice, calmMovement(h));
    const CameraEditValues& v = cameraEditValues;
    // The View rows' angles, each from the working values' field its row names.
    setKnob(zoom.knob, zoomKnobOfRange(v.range));
    // The angle knobs count in tenths: 12.34 becomes 123.4 and is rounded to 123. Row 0 is skipped
    // because its knob was set from the range above.
    forEachNavigationRow([](const CameraRowDef& d, int k) {
        if (k > 0) setKnob(d.knob, int32_t(std::lround(cameraEditDouble(d) * 10)));
    });
    // The range is raised to at least 500 for the number shown: a range of 200 shows the
    // percentage that belongs to 500. The knob above uses the range as it is.
    if (!roll) setFieldDouble(zoom.field, kTextTwoPlacesFormat, zoomPercentOfRange(std::max(v.range, kMinimumRangeM)));
    forEachNavigationRow([](const CameraRowDef& d, int k) {
        if (k > 0) setFieldDouble(d.field, kTextOnePlaceFormat, cameraEditDouble(d));
    });
    if (roll) {
        showControl(kRollMovementToggle, 1);
        paintGround(kRollMovementToggle);
        drawSwitchCaptions({kRollMovementToggle});
        setToggle(kRollMovementToggle, rollMovement(h) != 0);
    }
}

// Hides the controls of all modes first, then lets the current mode show its own. A new mode
// therefore only has to show what it needs, provided its controls are in one of the groups hidden
// here.
void paintCameraPage() {
    const ProjectHeader& h = projectHeader;
    selectRadio(kEasyCameraPageRadio);
    showGlobalPage(0);
    hideCameraChoices();
    showRun(kFlyInChoice, kFlyOutTimeChoice, 0);
    const int32_t right = tx() + tw();
    // Without a camera key there is nothing to set, so three lines of text take the place of the
    // controls, which were all hidden above.
    if (cameraKeyCount() == 0) {
        drawPanelUiText(kTextCameraInformationTitle, 0, right - 338, ty() + 52);
        drawPanelUiText(kTextCameraNeedsPointLine1, 1, right - 338, ty() + 80);
        drawPanelUiText(kTextCameraNeedsPointLine2, 1, right - 338, ty() + 108);
        return;
    }
    showControl(kEasyCameraModeChoice, 1);
    const uint8_t mode = h.cameraMode;
    // Stored modes and list entries differ: 0, 2 and 3 are entries 0, 1 and 2. For another stored
    // mode the choice keeps the entry it has.
    if (mode == 0 || mode == 2 || mode == 3) setPanelChoice(kEasyCameraModeChoice, mode == 0 ? 0 : mode == 2 ? 1 : 2);
    if (mode == 0) {
        // The movement and profile choices take the lines at 72 and 100, so the correction row
        // comes next, at 100 + 28 = 128.
        placeZoomCorrection(128);
        showControl(kCameraMovementChoice, 1);
        showRun(kCameraProfileChoice, kZoomCorrection.field, 1);
        setPanelChoice(kCameraMovementChoice, calmMovement(h));
        setPanelChoice(kCameraProfileChoice, cameraProfile(h));
        setKnob(kZoomCorrection.knob, h.cameraZoomCorrection);
        // The casts give the braced list a single element type, which the loop needs.
        for (uint32_t id : {uint32_t(kCameraMovementChoice), uint32_t(kCameraProfileChoice), uint32_t(kZoomCorrection.minus),
                            uint32_t(kZoomCorrection.plus)})
            paintGround(id);
        drawSwitchCaptions({kCameraMovementChoice});
        drawRegisteredCaptions({kEasyCameraModeChoice});
        drawSwitchCaptions({kCameraProfileChoice});
    } else if (mode == 2) {
        // Neither of the two choices is shown in this mode, so the correction row moves up to the
        // first free line, at 72.
        placeZoomCorrection(72);
        showControl(kCameraProfileChoice, 0);
        showRun(kZoomCorrection.knob, kZoomCorrection.field, 1);
        setKnob(kZoomCorrection.knob, h.cameraZoomCorrection);
        drawRegisteredCaptions({kEasyCameraModeChoice});
    } else {
        paintCameraRows(mode != 3);
    }
    if (mode == 0 || mode == 2) {
        drawCaption(kZoomCorrection.label, kZoomCorrection.caption);
        // The correction is stored in tenths: 25 is shown as 2.5. Dividing by 10.0 rather than 10
        // keeps the decimal.
        setFieldDouble(kZoomCorrection.field, kTextOnePlaceFormat, h.cameraZoomCorrection / 10.0);
    }
}

// ---- 3. Layouts ---------------------------------------------------------------------------------------

// The right box's rows: labels, choices and the camera rows (step 2.4).
void placeRightBox() {
    const int32_t right = tx() + tw(), y = ty();
    // Only the camera-key switches belong in this box. Their table row sets the height: row 2
    // lands at 44 + 28 * 2 = 100.
    for (const SwitchDef& s : kSwitches) {
        if (s.page != SwitchPage::CameraKeys) continue;
        moveTo(s.id, right - 226, y + 44 + 28 * s.row);
        moveTo(s.label, right - 346, y + 44 + 28 * s.row);
    }
    const EasyControlDef& mode = easyControl(kEasyCameraModeChoice);
    // The x in the control table is a distance leftwards from the box's right edge, so it is
    // subtracted.
    moveTo(mode.id, right - mode.x, y + mode.y);
    // Placed after the loop, so these fixed lines win over a position the loop may have given the
    // same controls.
    moveTo(kCameraMovementChoice, right - 226, y + 72);
    moveTo(kCameraProfileChoice, right - 226, y + 100);
    moveTo(mode.label, right - kEasyViewLabelX, y + mode.y);
    moveTo(switchDef(kCameraMovementChoice).label, right - 346, y + 72);
    moveTo(switchDef(kCameraProfileChoice).label, right - 346, y + 100);
    forEachNavigationRow([&](const CameraRowDef& d, int k) {
        // Zoom is at 100 and the first View row at 128. The number fields sit 6 lower than the
        // knobs of their row.
        const int32_t row = y + 100 + 28 * k;
        moveTo(d.knob, right - 208, row);
        moveTo(d.minus, right - 226, row);
        moveTo(d.plus, right - 128, row);
        moveTo(d.field, right - 102, row + 6);
        moveTo(d.label, right - 346, row);
    });
}

void paintEasyLayout() {
    const ProjectHeader& h = projectHeader;
    drawTimelineProgress();
    drawPanelTitledBox(tx() + 4, ty() + 20, 242, 194);
    drawPanelTitledBox(tx() + tw() - 346, ty() + 20, 342, 193);
    drawPanelUiText(kTextNavigationAndViewTitle, 0, tx() + 11, ty() + 27);
    // Adding k to the first id works only while the six button ids are consecutive. They stand at
    // x offsets 10, 38 and so on up to 150, leaving 184 and 212 for the two buttons below.
    for (int k = 0; k < 6; ++k) moveTo(kRouteStartButton + uint32_t(k), tx() + 10 + 28 * k, ty() + 44);
    moveTo(kResetCameraButton, tx() + 184, ty() + 44);
    moveTo(kNavigationToPlaceButton, tx() + 212, ty() + 44);
    placeViewRows(true);
    moveTo(kCameraViewToggle, tx() + 10, ty() + 184);
    moveTo(kObjectsByTimelineToggle, tx() + 212, ty() + 184);
    // Has to come before the page is painted: paintCameraPage moves the zoom correction to the
    // line its mode needs, and that move must be the last one.
    placeRightBox();
    for (EasyControlId id : {kEasyCameraPageRadio, kEasyFlyPageRadio, kEasyGlobalPageRadio, kEasyCompassRoseChoice,
                             kEasyViewpointChoice})
        showControl(id, 1);
    // These groups are hidden before the switch, not after it, because the camera page may show
    // the orientation group again.
    showCameraPositionGroup(0);
    showCameraOrientationGroup(0);
    showAlignCameraGroup(0);
    // Pages other than 1 and 2 are painted as the camera page, so an unknown stored page still
    // gives a usable box.
    switch (easyViewPage(h)) {
    case 2: paintGlobalPage(); break;
    case 1: paintFlyPage(); break;
    default: paintCameraPage(); break;
    }
    for (ViewButtonId id : {kAlignNorthButton, kLookDownButton, kLevelCameraButton}) showControl(id, 0);
    showRun(kShowRouteCourseToggle, kShowTextsToggle, 0);
    showRun(kRouteStartButton, kRouteEndButton, 1);
    for (uint32_t id : {uint32_t(kCameraViewToggle), uint32_t(kObjectsByTimelineToggle), uint32_t(kResetCameraButton),
                        uint32_t(kNavigationToPlaceButton), uint32_t(kRouteSize.field), uint32_t(kViewZoom.field)})
        showControl(id, 1);
    showRun(kRouteSize.knob, kRouteSize.plus, 1);
    showRun(kViewZoom.knob, kViewZoom.plus, 1);
    // The key strip, the key buttons and the route choice belong to the expert layouts and may
    // still be visible from one of them.
    showRun(kKeyStripScrollBarId, kKeyStripAreaId, 0);
    showRun(kCameraToPlaceButton, kDeleteCameraKeyButton, 0);
    showRun(kCurrentRouteChoice, kRemoveRouteButton, 0);
    fillViewRows();
    setPanelChoice(kEasyCompassRoseChoice, easyCompassRose(h));
    setPanelChoice(kEasyViewpointChoice, viewpointGuideMode(h));
    paintGroundRun(kRouteStartButton, kRouteEndButton);
    for (uint32_t id : {uint32_t(kResetCameraButton), uint32_t(kNavigationToPlaceButton), uint32_t(kObjectsByTimelineToggle)})
        paintGround(id);
    paintGroundRun(kRouteSize.knob, kRouteSize.plus);
    paintGroundRun(kViewZoom.knob, kCameraViewToggle);
    // A flat map whose four edges are all 0 counts as having no position on the globe.
    const bool noReference = h.flatMapMode == 1 && h.flatMapWest == 0 && h.flatMapSouth == 0 && h.flatMapEast == 0 &&
                             h.flatMapNorth == 0;
    // Map mode 0 leaves the choice enabled, and so does mode 1 if at least one edge is not 0. Mode
    // 1 with four zero edges disables it, and so does any other mode.
    setDisabled(kEasyViewpointChoice, (h.flatMapMode != 0 && h.flatMapMode != 1) || noReference ? 1 : 0);
}

// Every control of the easy navigation box and of the left box hidden (step 3.1).
void hideNavigationControls() {
    // The common starting point of the three expert layouts: everything goes, and each layout then
    // shows its own controls. A control added to the easy layout must be hidden here too, or it
    // stays visible after the switch to expert mode.
    for (EasyControlId id : {kEasyCameraPageRadio, kEasyFlyPageRadio, kEasyGlobalPageRadio, kEasyCompassRoseChoice,
                             kEasyViewpointChoice, kEasyCameraModeChoice})
        showControl(id, 0);
    showGlobalPage(0);
    showRun(kShowRouteCourseToggle, kRouteEndButton, 0);
    showControl(kAlignNorthButton, 0);
    showRun(kRouteSize.knob, kRouteSize.plus, 0);
    showRun(kViewZoom.knob, kResetCameraButton, 0);
    for (uint32_t id : {uint32_t(kViewZoom.field), uint32_t(kRouteSize.field), kKeyStripScrollBarId, kKeyStripAreaId,
                        uint32_t(kCurrentRouteChoice),
                        uint32_t(kRemoveRouteButton), uint32_t(kNavigationToPlaceButton)})
        showControl(id, 0);
    showRun(kCameraToPlaceButton, kDeleteCameraKeyButton, 0);
}

void paintExpertNavigation() {
    const ProjectHeader& h = projectHeader;
    drawTimelineProgress();
    // The box is 30 lower in height than in the easy layout because its zoom and size rows start
    // 28 higher, at 100 instead of 128.
    drawPanelTitledBox(tx() + 4, ty() + 20, 242, 164);
    const int32_t right = tx() + tw();
    const uint32_t small[] = {kAlignNorthButton,      kLookDownButton,    kLevelCameraButton, kShowRouteCourseToggle,
                              kShowHeadObjectsToggle, kShowObjectsToggle, kShowTextsToggle};
    // Paired by index with the buttons above and measured from the timeline area's right edge. The
    // wider step from 160 to 123 separates the camera buttons from the display toggles.
    const int32_t offsets[] = {216, 188, 160, 123, 95, 67, 39};
    for (int k = 0; k < 7; ++k) moveTo(small[k], right - offsets[k], ty() + 22);
    for (int k = 0; k < 6; ++k) moveTo(kRouteStartButton + uint32_t(k), tx() + 10 + 28 * k, ty() + 44);
    moveTo(kNavigationToPlaceButton, tx() + 212, ty() + 44);
    placeViewRows(false);
    // The line below the two view rows: 100, 128, then 156.
    moveTo(kCameraViewToggle, tx() + 10, ty() + 156);
    moveTo(kObjectsByTimelineToggle, tx() + 212, ty() + 156);
    showRun(kShowRouteCourseToggle, kRouteEndButton, 1);
    showControl(kAlignNorthButton, 1);
    showRun(kRouteSize.knob, kRouteSize.plus, 1);
    showRun(kViewZoom.knob, kObjectsByTimelineToggle, 1);
    showRun(kViewZoom.field, kRouteSize.field, 1);
    // Display switch k belongs to the toggle k ids after the first, so the four toggle ids must
    // stay consecutive and in the order of the switches.
    for (int k = 0; k < 4; ++k) setToggle(kShowRouteCourseToggle + uint32_t(k), editorDisplaySwitches(h, k));
    fillViewRows();
    paintGroundRun(kRouteStartButton, kRouteEndButton);
    for (uint32_t id : {uint32_t(kAlignNorthButton), uint32_t(kLookDownButton), uint32_t(kLevelCameraButton),
                        uint32_t(kObjectsByTimelineToggle)})
        paintGround(id);
    paintGroundRun(kRouteSize.knob, kRouteSize.plus);
    paintGroundRun(kViewZoom.knob, kCameraViewToggle);
    // Each toggle is enabled before it is drawn, so the picture already shows the new state.
    for (uint32_t id = kShowRouteCourseToggle; id <= kShowTextsToggle; ++id) {
        setDisabled(id, 0);
        drawShownControl(id);
    }
    drawPanelUiText(kTextNavigationAndViewTitle, 0, tx() + 11, ty() + 27);
}

void paintCameraTabStrip() {
    const ScreenLayout& s = screenLayout;
    const PanelLook& look = panelLook();
    GuiWindow* w = window();
    const int32_t areaX = s.mainArea.x;
    drawPanelBox(areaX + 4, s.previewViewport.y - 8, aw() - 8, s.previewViewport.height + 16, 1);   // see drawFrame
    fillWindowRect(w, areaX + 10, s.previewViewport.y, aw() - 20, s.previewViewport.height, 0, 0, 0);
    // Must follow the fill, since it copies what has just been painted in this rectangle.
    copyRectToBackground(w, areaX + 10, s.previewViewport.y, aw() - 20, s.previewViewport.height);
    GuiCanvas canvas = windowCanvas(w);
    // The trough of the progress bar, with a margin of 4 on each side: it starts at tx() + 8 and
    // the bar at tx() + 12, and it is 16 high against 8. It has to be drawn before
    // drawTimelineProgress further down.
    drawSkinBox(canvas, tx() + 8, ty() - 6, tw() - 87, 16, 8, 37, 37, 37, 1, look.timelineBoxPieces);
    const int32_t W = s.windowWidth;
    drawPanelBox(tx() + 4, ty() + 20, aw() - 8, 32);
    drawPanelBox(tx() + 4, ty() + 56, W - 8, 138);
    // Done before the strip is redrawn, so the strip is painted after the track has been brought
    // up to date.
    if (projectServices().regenerateCameraTrack) projectServices().regenerateCameraTrack();
    placeTopRowButtons();
    ControlList* list = editorControlList;
    const int32_t bar = list ? findControl(list, kKeyStripScrollBarId) : -1;
    if (bar >= 0) {
        // The scroll bar keeps its thumb pieces and its callback; only its place and range change.
        const Control old = list->items[bar];
        // old is a copy, so its values stay intact while the reset rewrites the record they came
        // from. The content length is one cell width for each camera key, against a visible length
        // of W - 20.
        resetScrollBar(list, tx() + 10, ty() + 179, W - 20, 10, old.flags, kKeyStripScrollBarId, old.position,
                       cameraKeyCount() * kKeyCellWidth,
                       W - 20, 12, 3, old.normalImage, old.hoverImage, old.pressedImage, old.onNormalImage,
                       old.onHoverImage, old.onPressedImage, reinterpret_cast<ControlChangeCallback>(old.callback));
    }
    if (list)
        setControlRect(list, tx() + kKeyStripInsetX, ty() + kKeyStripInsetY, W - 20, kKeyStripHeight, kKeyStripAreaId);
    const uint32_t points[] = {kCameraToPlaceButton,      kSetCameraSettingsButton, kCopyCameraSettingsButton,
                               kPasteCameraSettingsButton, kNewCameraKeyButton,      kDeleteCameraKeyButton,
                               kKeyPicturesButton};
    // x offsets paired by index with the seven buttons above; a button added to one array needs
    // its offset in the other.
    const int32_t xs[] = {10, 80, 122, 150, 192, 220, 290};
    for (int k = 0; k < 7; ++k) moveTo(points[k], tx() + xs[k], ty() + 24);
    // A negative key index means that no camera key lies at the current frame, and the strip is
    // then redrawn with a different argument.
    if (panelServices().redrawKeyStrip) panelServices().redrawKeyStrip(cameraKeyAtFrame(currentFrame) < 0 ? 33 : 1);
    // The one caller that leaves the frame unclamped: in this tab the current frame may lie beyond
    // the end of the animation.
    drawTimelineProgress(false);
    showRun(kShowRouteCourseToggle, kShowTextsToggle, 0);
    const uint32_t buttons[] = {kRouteStartButton, kPreviousPointButton, kNextPointButton, kRouteEndButton,
                                kAlignNorthButton, kLookDownButton,      kLevelCameraButton};
    for (uint32_t id : buttons) showControl(id, 1);
    showRun(kKeyStripScrollBarId, kKeyStripAreaId, 1);
    showRun(kCameraToPlaceButton, kDeleteCameraKeyButton, 1);
    drawShownControl(kKeyStripScrollBarId);
    // Runs once the buttons are placed and shown, at their positions in this tab.
    for (uint32_t id : buttons) paintGround(id);
    paintGroundRun(kCameraToPlaceButton, kDeleteCameraKeyButton);
}

}  // namespace

// ---- 4. drawNavigationViewPanel -----------------------------------------------------------------------

int32_t navigationViewRowY(int32_t row, bool easyAssist) {
    // In the easy layout with the timeline area at y = 600, row 1 is at 600 + 128 + 28 = 756; in
    // the expert layout it is at 728. Icons and controls both take their height from here, so they
    // move together.
    return screenLayout.timelineArea.y + (easyAssist ? 128 : 100) + 28 * row;
}

void placeNavigationViewRow(ControlList* list, int32_t row, bool easyAssist) {
    // Row 0 is zoom and row 1 route size; the icons in placeViewRows follow the same order.
    static constexpr PanelKnob kViewRows[] = {PanelKnob::EasyViewZoom, PanelKnob::RouteViewSize};
    // Other row numbers are ignored, which also keeps the table access below in range.
    if (row < 0 || row > 1) return;
    const PanelKnobDef& d = panelKnob(kViewRows[row]);
    const int32_t x = screenLayout.timelineArea.x, y = navigationViewRowY(row, easyAssist);
    // The list is passed on without a null check, so the caller makes that check, as placeViewRows
    // does. From left to right the row reads minus, knob, plus, field, with the field 6 lower.
    moveControl(list, x + 79, y, d.knob);
    moveControl(list, x + 61, y, d.minus);
    moveControl(list, x + 159, y, d.plus);
    moveControl(list, x + 185, y + 6, d.field);
}

void drawNavigationViewPanel() {
    const ProjectHeader& h = projectHeader;
    showControl(kTimelineBarId, 1);
    // The third page of the Objects tab gets only the progress bar and the top row of buttons, not
    // the navigation box.
    const bool dragPage = h.sidePanelTab == kTabObjects && objectsPage(h) == 3;
    if (h.easyAssist != 0) {
        paintEasyLayout();
    } else {
        // Only the expert layouts start from a cleared area. The easy layout hides what it does
        // not use by itself.
        hideNavigationControls();
        if (dragPage) {
            drawTimelineProgress();
            placeTopRowButtons();
        } else if (h.sidePanelTab == kTabCamera) {
            paintCameraTabStrip();
        } else {
            paintExpertNavigation();
        }
    }
    // Called after the layouts, which have shown or hidden the point buttons by then. The service
    // may be unset.
    if (cameraKeyViewServices().updatePointNavigationButtons) cameraKeyViewServices().updatePointNavigationButtons();
    // Exactly the case in which paintExpertNavigation ran. hideNavigationControls hid these three
    // controls, and that layout does not show them all again itself.
    if (h.easyAssist == 0 && !dragPage && h.sidePanelTab != kTabCamera) {
        for (uint32_t id : {uint32_t(kNavigationToPlaceButton), uint32_t(kCurrentRouteChoice), uint32_t(kRemoveRouteButton)}) {
            showControl(id, 1);
            paintGround(id);
        }
        // A negative route means none is current; the choice then shows entry 0.
        setPanelChoice(kCurrentRouteChoice, panelCurrentRoute() >= 0 ? panelCurrentRoute() : 0);
    }
}
