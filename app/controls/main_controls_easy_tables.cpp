// main_controls_easy_tables.cpp: the controls of the easy-assist stage panel
// (side panel, easy rows kN from SX) and of the navigation-and-view panel
// (view area, x from the window's left edge, y from VY), in creation order.
// The label 6501 is the last control of the main window.
#include "app/controls/main_controls_rows.h"

namespace main_controls {
namespace {

constexpr Row easyLabel(uint16_t id, YPlace y) { return label(id, y, xs(0), 115, 24); }

// Stage panel.
const Row kEasyStage[] = {
    pageControlRow(kImportEasyTrackButton),
    easyControlRow(kEasyStageChoice),
    pageControlRow(kAddEasyStageButton),
    pageControlRow(kDeleteEasyStageButton),
    panelKnobSetting(PanelKnob::EasyStageDuration),
    easyControlRow(kEasyAccelerationToggle),
    pageControlRow(kAddEasyWaypointAtPlaceButton),
    pageControlRow(kMoveEasyWaypointToPlaceButton),
    pageControlRow(kDeleteEasyWaypointButton),
    easyControlRow(kEasyLineShapeToggle),
    easyControlLabel(kEasyStageChoice),
    easyLabel(6001, k(1, 2)),
    easyControlLabel(kEasyAccelerationToggle),
    easyControlRow(kEasyOwnLineCheck),
    easyControlRow(kEasyTransportChoice),
    colourButtonRow(kEasyLineColour1Button),
    colourButtonRow(kEasyLineColour2Button),
    easyControlLabel(kEasyTransportChoice),
    colourButtonLabel(kEasyLineColour1Button),
    easyControlRow(kEasyHeadObjectCheck),
    pageControlRow(kEasyHeadObjectButton),
    elementChoiceRow(kEasyCalmMovementChoice),
    easyControlRow(kEasyHeadFadeChoice),
    elementChoiceRow(kEasyMotionChoice),
    panelKnobSetting(PanelKnob::EasyStageFlightAltitude),
    elementChoiceLabel(kEasyMotionChoice),
    easyLabel(6201, k(12, 2)),
    easyControlRow(kEasyStopoverObjectCheck),
    easyControlRow(kEasyStopoverObjectButton),
    easyControlRow(kEasyPictureEffectChoice),
    easyControlRow(kEasyPictureFadeChoice),
    easyControlRow(kEasyTextCheck),
    easyControlRow(kEasyTextLeftRadio),
    easyControlRow(kEasyTextCentredRadio),
    easyControlRow(kEasyTextRightRadio),
    easyControlRow(kEasyTextField),
    pageControlRow(kEasyTextFontButton),
    easyControlRow(kEasyTextEffectChoice),
    easyControlRow(kEasyTextFadeChoice),
    easyControlLabel(kEasyTextEffectChoice),
    easyControlLabel(kEasyTextFadeChoice),
};

// A value row of the navigation panel: knob at W - 558, steps W - 576 and W - 478, field W - 452.
constexpr Row navSetting(uint16_t knob, uint16_t left, uint16_t right, uint16_t field, uint32_t filter,
                         uint16_t lbl, int y, const char* callback, int32_t minimum, int32_t maximum, int32_t value) {
    return setting(knob, left, right, field, filter, lbl, vy(y), callback, minimum, maximum, value, xw(-558));
}
// A registered knob row of the global page (editor/control_registry.h) and its label.
constexpr Row easyKnobSetting(EasyKnob k) {
    const EasyKnobDef& d = easyKnob(k);
    return navSetting(d.knob, d.minus, d.plus, d.field, d.factor ? kDec : kInt, d.label, d.y, d.setter, d.minimum,
                      d.maximum, d.initial);
}
constexpr Row easyKnobLabel(EasyKnob k) { return label(easyKnob(k).label, vy(easyKnob(k).y), xw(-696), 115, 24); }

// Navigation-and-view panel.
const Row kEasyView[] = {
    easyControlRow(kEasyCameraPageRadio),
    easyControlRow(kEasyFlyPageRadio),
    easyControlRow(kEasyGlobalPageRadio),
    from(easyControlRow(kEasyCompassRoseChoice), Source::EasyCompassRose),
    from(easyControlRow(kEasyViewpointChoice), Source::EasyViewpoint),
    easyKnobSetting(EasyKnob::LineSize),
    easyKnobSetting(EasyKnob::ObjectSize),
    from(easyKnobSetting(EasyKnob::FontSize), Source::EasyFontSize),
    easyKnobSetting(EasyKnob::TextHeight),
    easyControlRow(kEasyTextFlatRadio),
    easyControlRow(kEasyTextOneAxisRadio),
    easyControlRow(kEasyTextTwoAxesRadio),
    easyControlRow(kEasyTextThreeAxesRadio),
    easyControlRow(kEasyStopTimeChoice),
    easyControlRow(kEasyWaterReflectionToggle),
    easyKnobLabel(EasyKnob::LineSize),
    easyKnobLabel(EasyKnob::ObjectSize),
    easyKnobLabel(EasyKnob::FontSize),
    easyControlLabel(kEasyStopTimeChoice),
    easyControlLabel(kEasyWaterReflectionToggle),
    easyControlRow(kEasyCameraModeChoice),
    easyControlLabel(kEasyCameraModeChoice),
};

}  // namespace

const RowTable kEasyStageRows = tableOf(kEasyStage);
const RowTable kEasyViewRows = tableOf(kEasyView);

}  // namespace main_controls
