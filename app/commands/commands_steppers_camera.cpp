// commands_steppers_camera.cpp: the minus and plus buttons of the camera
// panel. The key editor's position, zoom and angles move the view themselves
// (with their gates and view tails); the ease, stay and arrival steppers
// change the working values; the sun, zoom-correction and route-display-size
// steppers run their knob's value setter.
//
// Sections
//   1. Helpers
//   2. Position, zoom and angle steppers
//   3. Working-value, sun, zoom-correction and display-size steppers
//   4. The table
#include "app/commands/commands_fields.h"
#include "app/commands/commands_fields_internal.h"

#include "app/commands/commands.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/scene_edit_services.h"
#include "editor/value_setters.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "project/altitude.h"
#include "gui/control.h"
#include "project/camera_key_view.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <vector>

namespace {

// ---- 1. Helpers ------------------------------------------------------------------------------

bool cameraHasKeys() { return cameraKeyCount() >= 1; }
bool easyAssistOn() { return projectHeader.easyAssist == 1; }

// Rounded half away from zero.
int32_t roundAway(double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); }

// One step of `s` within lo..hi; false at the end of the range.
bool stepWithin(int32_t* s, int dir, int32_t lo, int32_t hi) {
    if ((dir < 0 && *s <= lo) || (dir > 0 && *s >= hi)) return false;
    *s += dir;
    return true;
}

void currentView(double v[6]) {
    for (int i = 0; i < 6; ++i) v[i] = 0;
    askService(false, globeViewServices().getCameraViewpointClamped, v);
}

void moveView(const double v[6]) { callService(globeViewServices().setCameraViewpoint, v, 1); }

// Camera modes 3-5 follow the panel's pose: the moved flags, the pose, a new frame.
void followPanelPose() {
    raiseCameraMovedFlags();
    double v[6];
    cameraEditViewpoint(v);
    moveView(v);
    callService(projectServices().invalidatePreview);
}

// The view tail of the zoom and angle steppers: index 2 range, 3 heading, 4 pitch, 5 roll.
void viewTail(int index, double value, bool zoom) {
    double v[6];
    currentView(v);
    v[index] = value;
    if (easyAssistOn() && cameraViewSwitch() == 1) {
        moveView(v);
        callService(projectServices().invalidatePreview);
        callService(projectServices().regenerateCameraTrack);
        const int32_t saved = fullRenderActive;
        fullRenderActive = 1;
        callService(shellServices.drawAskedFrame);
        fullRenderActive = saved;
        return;
    }
    if (easyAssistOn() || !cameraTabOpen()) return;
    const uint8_t mode = projectHeader.cameraMode;
    if (zoom ? cameraModeEditsPose() : mode == 4) {
        followPanelPose();
    } else {
        moveView(v);
        callService(projectServices().invalidatePreview);
    }
    if (zoom) callService(shellServices.drawAskedFrame);
}

// ---- 2. Position, zoom and angle steppers --------------------------------------------------------

void positionStepper(const CameraRowDef& row, int dir) {
    if (cameraHasKeys()) {
        const bool longitude = row.view == kViewLongitude;
        double& value = cameraEditDouble(row);
        const bool flat = flatMapOn();
        int32_t s = flat ? int32_t(value * 3600.0 + 0.5) : roundAway(value * 60.0);
        if (stepWithin(&s, dir, row.minimum, row.maximum)) {
            char16_t text[kEntryTextUnits];
            double x;
            if (flat) {
                double hi;
                x = s / 3600.0;
                if (clampToFlatMap(&x, longitude, &hi)) s = int32_t(x * 3600.0);
                formatUiText(text, kTextTwoPlacesFormat, flatMapPercent(x, hi));
            } else {
                x = s / 60.0;
                if (longitude)
                    formatLongitudeText(text, x);
                else
                    formatLatitudeText(text, x);
            }
            value = x;
            setMainKnob(row.knob, s);
            showFieldText(row.field, text);
            double v[6];
            currentView(v);
            v[row.view] = x;
            moveView(v);
            callService(projectServices().invalidatePreview);
        }
    }
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// dir +1 brings the camera closer (a larger knob value).
void zoomStepper(const CameraRowDef& row, int dir) {
    if (!cameraHasKeys() && !easyAssistOn()) return;
    KST::cameraRangeStale = true;
    int32_t s = KST::kZoomSliderMax - KST::zoomKnobPosition(cameraEditValues.range);
    if (stepWithin(&s, -dir, 0, KST::kZoomSliderMax)) {
        const double range = KST::SliderToAltitudeSqrt(s);
        cameraEditValues.range = range;
        setMainKnob(row.knob, KST::kZoomSliderMax - s);
        char16_t text[kEntryTextUnits];
        formatUiText(text, kTextTwoPlacesFormat, zoomPercentOfRange(range));
        showFieldText(row.field, text);
    }
    viewTail(row.view, cameraEditValues.range, true);
}

void angleStepper(const CameraRowDef& row, int dir) {
    if (!cameraHasKeys() && !easyAssistOn()) return;
    double& angle = cameraEditDouble(row);
    int32_t s = roundAway(angle * 10.0);
    if (stepWithin(&s, dir, row.minimum, row.maximum)) {
        angle = s / 10.0;
        setMainKnob(row.knob, s);
        char16_t text[kEntryTextUnits];
        formatUiText(text, kTextZoomPercent, angle);
        showFieldText(row.field, text);
    }
    viewTail(row.view, angle, false);
}

// ---- 3. Working-value, sun, zoom-correction and display-size steppers ---------------------------------

// The next camera key's easing: percent, shown in its field.
void easeStepper(const TimingRowDef& row, int dir) {
    int32_t& value = cameraEditInt(row);
    if (!stepWithin(&value, dir, row.minimum, row.maximum)) return;
    setMainKnob(row.knob, value);
    char16_t text[kEntryTextUnits];
    formatUiTextInt(text, kTextPercentFormat, value);
    showFieldText(row.field, text);
}

// The next camera key's stay, or the current frame where it arrives (a new preview frame).
void frameStepper(const TimingRowDef& row, int dir) {
    const bool arrival = row.value == TimingValue::CameraArrival;
    int32_t& value = arrival ? currentFrame : cameraEditInt(row);
    if (!stepWithin(&value, dir, row.minimum, row.maximum)) return;
    setMainKnob(row.knob, value);
    char16_t text[kEntryTextUnits];
    formatFrameTime(value, text);
    showFieldText(row.field, text);
    if (arrival) callService(projectServices().invalidatePreview);
}

void sunStepper(const CameraRowDef& row, int dir) {
    int16_t& value = cameraEditShort(row);
    const uint32_t knob = row.knob;
    const int32_t k = mainControls && findControl(mainControls, knob) >= 0 ? getKnobValue(mainControls, knob) : value;
    value = int16_t(k & 0xFFFF);
    int32_t v = value;
    if (!stepWithin(&v, dir, row.minimum, row.maximum)) return;
    setMainKnob(knob, v);
    runKnobCallback(int32_t(knob), v);
}

void zoomCorrectionStepper(const TimingRowDef& row, int dir) {
    int32_t c = projectHeader.cameraZoomCorrection;
    if (!stepWithin(&c, dir, row.minimum, row.maximum)) return;
    recordUndo(row.undo);
    setMainKnob(row.knob, c);
    runKnobCallback(int32_t(row.knob), c);
    if (noCameraTrackFlag == 1) {
        noCameraTrackFlag = 0;
        if (messageBoxServices().messageRequester)
            messageBoxServices().messageRequester(uiText(kTextNoCameraTrack), 9);
    }
    keyThumbnailsStale = 1;
    if (!easyAssistOn()) callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
}

// The Camera tab keeps its own size at +3850, the other tabs theirs at +3848.
void routeDisplaySizeStepper(int dir) {
    const PanelKnobDef& row = panelKnob(PanelKnob::RouteViewSize);
    int16_t& size = cameraTabOpen() ? projectHeader.routeViewSizeEditor : projectHeader.routeViewSizeCamera;
    int32_t v = size;
    if (!stepWithin(&v, dir, row.minimum, row.maximum)) return;
    setMainKnob(row.knob, v);
    runKnobCallback(int32_t(row.knob), v);
}

// ---- 4. The table ------------------------------------------------------------------------------------

// The key editor's rows (editor/control_registry.h) step by their minus and plus buttons.
void stepCameraRow(const CameraRowDef& row, int dir) {
    switch (row.value) {
    case CameraValue::Position: positionStepper(row, dir); break;
    case CameraValue::Range: zoomStepper(row, dir); break;
    case CameraValue::Angle: angleStepper(row, dir); break;
    case CameraValue::Sun: sunStepper(row, dir); break;
    }
}

// The camera's timing rows (editor/control_registry.h): the key's arrival, stay
// and easing, and the zoom correction; the stages' and waypoint's are run by
// commands_steppers.cpp.
using TimingStepper = void (*)(const TimingRowDef& row, int dir);
TimingStepper cameraTimingStepper(const TimingRowDef& row) {
    switch (row.value) {
    case TimingValue::CameraArrival:
    case TimingValue::CameraStay: return frameStepper;
    case TimingValue::CameraEase: return easeStepper;
    case TimingValue::ZoomCorrection: return zoomCorrectionStepper;
    default: return nullptr;
    }
}

// The other minus and plus buttons of the camera panel.
struct CameraStepperRow {
    uint32_t id;
    void (*run)(int dir);
    int dir;
};
const CameraStepperRow kCameraSteppers[] = {
    {panelKnob(PanelKnob::RouteViewSize).minus, routeDisplaySizeStepper, -1},
    {panelKnob(PanelKnob::RouteViewSize).plus, routeDisplaySizeStepper, +1},
};

void cameraStepperCommand(uint32_t id, int32_t) { runCameraStepperCommand(id); }

}  // namespace

void runCameraStepperCommand(uint32_t id) {
    const int dir = cameraStepperDirection(id);
    for (const CameraRowDef& row : kCameraRows)
        if (id == row.minus || id == row.plus) return stepCameraRow(row, dir);
    for (const TimingRowDef& row : kTimingRows)
        if ((id == row.minus || id == row.plus) && cameraTimingStepper(row)) return cameraTimingStepper(row)(row, dir);
    for (const CameraStepperRow& row : kCameraSteppers)
        if (row.id == id) return row.run(row.dir);
}

int cameraStepperDirection(uint32_t id) {
    for (const CameraRowDef& row : kCameraRows) {
        if (id == row.minus) return -1;
        if (id == row.plus) return +1;
    }
    for (const TimingRowDef& row : kTimingRows) {
        if (!cameraTimingStepper(row)) continue;
        if (id == row.minus) return -1;
        if (id == row.plus) return +1;
    }
    for (const CameraStepperRow& row : kCameraSteppers)
        if (row.id == id) return row.dir;
    return 0;
}

void registerCameraStepperCommands() {
    static const std::vector<CommandRow> kRows = [] {
        std::vector<CommandRow> out;
        for (const CameraRowDef& row : kCameraRows) {
            out.push_back({row.minus, row.minus, cameraStepperCommand});
            out.push_back({row.plus, row.plus, cameraStepperCommand});
        }
        for (const TimingRowDef& row : kTimingRows)
            if (cameraTimingStepper(row)) {
                out.push_back({row.minus, row.minus, cameraStepperCommand});
                out.push_back({row.plus, row.plus, cameraStepperCommand});
            }
        for (const CameraStepperRow& row : kCameraSteppers) out.push_back({row.id, row.id, cameraStepperCommand});
        return out;
    }();
    registerCommands(kControlPushButton, kRows.data(), kRows.size());
}
