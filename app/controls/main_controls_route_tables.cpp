// main_controls_route_tables.cpp: the controls of the Route tab (stages and
// waypoint timing, route line, route globals) and of the Camera tab (camera
// globals, camera key editor with fly-in and fly-out and the sun position,
// time zone), in creation order. Places are side-panel rows from SX.
#include "app/controls/main_controls_rows.h"

#include "editor/control_registry.h"

namespace main_controls {
namespace {

// Route page 0: stages of the current route, waypoint timing.
const Row kRouteStage[] = {
    sceneChoiceRow(kRouteStageChoice),
    pageControlRow(kAddStageButton),
    pageControlRow(kDeleteStageButton),
    pageControlRow(kStageNameField),
    timingSetting(TimingRow::StageDuration),
    pageControlRow(kAddWaypointAtPlaceButton),
    pageControlRow(kMoveWaypointToPlaceButton),
    pageControlRow(kDeleteWaypointButton),
    pageControlRow(kImportTrackButton),
    sceneChoiceLabel(kRouteStageChoice),
    pageControlLabel(kStageNameField),
    timingLabel(TimingRow::StageDuration),
    timingSetting(TimingRow::WaypointStay),
    timingSetting(TimingRow::WaypointEaseIn),
    timingSetting(TimingRow::WaypointEaseOut),
};

// A route line knob and its caption (editor/control_registry.h); a value shown
// in a label has no value field, and the label is created apart (93 wide at x 240).
constexpr Row lineKnobSetting(LineKnob k) {
    const LineKnobDef& d = lineKnob(k);
    if (d.valueInLabel)
        return setting(d.knob, d.minus, d.plus, 0, 0, d.label, r(d.row), d.setter, d.minimum, d.maximum, d.initial);
    return setting(d.knob, d.minus, d.plus, d.field, kDec, d.label, r(d.row), d.setter, d.minimum, d.maximum, d.initial);
}
constexpr Row lineKnobValueLabel(LineKnob k) { return label(lineKnob(k).field, r(lineKnob(k).row), xs(240), 93); }
constexpr Row lineKnobLabel(LineKnob k) { return label(lineKnob(k).label, r(lineKnob(k).row)); }

// Route page 1: the route line; then the labels of the waypoint timing rows.
const Row kRouteLine[] = {
    sceneChoiceRow(kLineStatusChoice),
    sceneChoiceRow(kLineStyleChoice),
    lineKnobSetting(LineKnob::ArtDistance),
    colourButtonRow(kLineColour1Button),
    colourButtonRow(kLineColour2Button),
    sceneChoiceRow(kLineKindChoice),
    pictureChoiceRow(kLineTransportChoice),
    lineKnobSetting(LineKnob::LineSize),
    pictureChoiceLabel(kLineTransportChoice),
    pageControlRow(kExpertModeRadio),
    pageControlRow(kSmartModeRadio),
    pageControlRow(kLineObject1Radio),
    pageControlRow(kLineObject2Radio),
    sceneChoiceRow(kLineBodyProfileChoice),
    sceneChoiceRow(kLineObjectChoice),
    sceneChoiceRow(kLineTextureChoice),
    sceneChoiceRow(kLineShininessChoice),
    lineKnobSetting(LineKnob::BodyWidth),
    lineKnobSetting(LineKnob::BodyHeight),
    sceneChoiceLabel(kLineKindChoice),
    sceneChoiceLabel(kLineBodyProfileChoice),
    sceneChoiceLabel(kLineObjectChoice),
    sceneChoiceLabel(kLineTextureChoice),
    sceneChoiceLabel(kLineShininessChoice),
    sceneChoiceLabel(kLineStatusChoice),
    sceneChoiceLabel(kLineStyleChoice),
    lineKnobValueLabel(LineKnob::ArtDistance),
    colourButtonLabel(kLineColour1Button),
    colourButtonLabel(kLineColour2Button),
    lineKnobLabel(LineKnob::ArtDistance),
    lineKnobLabel(LineKnob::LineSize),
    lineKnobLabel(LineKnob::BodyWidth),
    lineKnobLabel(LineKnob::BodyHeight),
    timingLabel(TimingRow::WaypointStay),
    timingLabel(TimingRow::WaypointEaseIn),
    timingLabel(TimingRow::WaypointEaseOut),
};

// Route page 2: route globals.
const Row kRouteGlobal[] = {
    switchRow(kCourseCalculationChoice),
    switchRow(kLineProgressionToggle),
    switchRow(kLineStaticWidthToggle),
    switchRow(kLineFadeOffChoice),
    percentSetting(PercentRow::LineFadeOffLength),
    switchRow(kLineCourseToggle),
    colourButtonRow(kWholeRouteColourButton),
    switchLabel(kCourseCalculationChoice),
    switchLabel(kLineProgressionToggle),
    switchLabel(kLineStaticWidthToggle),
    switchLabel(kLineFadeOffChoice),
    switchLabel(kLineCourseToggle),
    colourButtonLabel(kWholeRouteColourButton),
    percentLabel(PercentRow::LineFadeOffLength),
};

// Camera tab, page 1: camera globals.
const Row kCameraGlobal[] = {
    switchRow(kCameraMovementChoice),
    switchRow(kRollMovementToggle),
    switchRow(kCameraFollowsChoice),
    switchRow(kCameraProfileChoice),
    timingSetting(TimingRow::ZoomCorrection),
    switchLabel(kCameraMovementChoice),
    switchLabel(kRollMovementToggle),
    switchLabel(kCameraFollowsChoice),
    switchLabel(kCameraProfileChoice),
    timingLabel(TimingRow::ZoomCorrection),
};

// Camera tab, page 0: camera key editor, fly-in and fly-out, sun position, in
// creation order: kCameraKeyHead, the Position and View rows of the key editor
// (editor/control_registry.h), kCameraKeyMiddle, the Sun rows, kCameraKeyTail,
// the captions of all key editor rows, kCameraKeyEnd.
const Row kCameraKeyHead[] = {
    timingSetting(TimingRow::CameraArrival),
    timingSetting(TimingRow::CameraStay),
    switchRow(kFlyInChoice),
    switchRow(kFlyInTimeChoice),
    switchRow(kFlyOutChoice),
    switchRow(kFlyOutTimeChoice),
    switchLabel(kFlyInChoice),
    switchLabel(kFlyInTimeChoice),
    switchLabel(kFlyOutChoice),
    switchLabel(kFlyOutTimeChoice),
    from(pageControlRow(kCameraEditFirstPageRadio), Source::CameraEditPage),
    from(pageControlRow(kCameraEditSecondPageRadio), Source::CameraEditPage),
};
const Row kCameraKeyMiddle[] = {
    pageControlRow(kAlignCameraButton),
    from(pageControlRow(kCameraSettingsPageRadio), Source::FlyInOutShown),
    from(pageControlRow(kFlyInOutPageRadio), Source::FlyInOutShown),
    from(pageControlRow(kSunStartTimeRadio), Source::SunArrivalShown),
    from(pageControlRow(kSunArrivalTimeRadio), Source::SunArrivalShown),
    from(pageControlRow(kSunPositionCheck), Source::EditorSunPositioning),
};
const Row kCameraKeyTail[] = {
    pageControlRow(kSetSunTimeButton),
    timingSetting(TimingRow::CameraEaseIn),
    timingSetting(TimingRow::CameraEaseOut),
    timingLabel(TimingRow::CameraArrival),
    timingLabel(TimingRow::CameraStay),
};
const Row kCameraKeyEnd[] = {
    timingLabel(TimingRow::CameraEaseIn),
    timingLabel(TimingRow::CameraEaseOut),
};

// The Camera tab's time zone (created with the Optical FX controls).
const Row kTimeZone[] = {
    switchRow(kTimeBaseChoice),
    switchLabel(kTimeBaseChoice),
};

// A key editor row and its caption, on side-panel rows 6 to 8.
Row cameraSetting(const CameraRowDef& d) {
    return setting(d.knob, d.minus, d.plus, d.field, d.filter, d.label, r(6 + d.row), d.setter, d.minimum, d.maximum,
                   d.initial);
}

}  // namespace

void appendCameraKeyRows(std::vector<Row>& plan) {
    const auto append = [&plan](const auto& rows) { plan.insert(plan.end(), std::begin(rows), std::end(rows)); };
    append(kCameraKeyHead);
    for (const CameraRowDef& d : kCameraRows)
        if (d.group != CameraRowGroup::Sun) plan.push_back(cameraSetting(d));
    append(kCameraKeyMiddle);
    for (const CameraRowDef& d : kCameraRows)
        if (d.group == CameraRowGroup::Sun) plan.push_back(cameraSetting(d));
    append(kCameraKeyTail);
    for (const CameraRowDef& d : kCameraRows) plan.push_back(label(d.label, r(6 + d.row)));
    append(kCameraKeyEnd);
}

const RowTable kRouteStageRows = tableOf(kRouteStage);
const RowTable kRouteLineRows = tableOf(kRouteLine);
const RowTable kRouteGlobalRows = tableOf(kRouteGlobal);
const RowTable kCameraGlobalRows = tableOf(kCameraGlobal);
const RowTable kTimeZoneRows = tableOf(kTimeZone);

}  // namespace main_controls
