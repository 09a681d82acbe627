// What letting go of a knob finishes: the value goes through its setter once
// more (the setter's undo step merges with the one of the turn), positions
// are kept on the map, a pending notice is shown, and the timeline, the route
// geometry or the key strip are brought up to date.
#include <algorithm>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/value_setters.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "project/camera_key_view.h"
#include "undo/undo.h"
#include "project/project.h"

namespace {

int32_t knob(uint32_t id) { return getKnobValue(mainControls, id); }

constexpr const TimingRowDef& kCameraEaseIn = timingRow(TimingRow::CameraEaseIn);
constexpr const TimingRowDef& kCameraEaseOut = timingRow(TimingRow::CameraEaseOut);
// The knob of a free object's page row.
constexpr uint16_t freeObjectKnob(PageRow row) { return kPageRows[pageRowIndex(ElementKind::FreeObject, row)].knob; }

void applyRow(uint32_t id, int32_t value) {
    if (const SetterRow* row = findSetterRow(int32_t(id))) applySetter(*row, value);
}
int32_t storedValue(uint32_t id) {
    const SetterRow* row = findSetterRow(int32_t(id));
    return row ? storedSetterValue(*row) : 0;
}

// "%d%%" (UI text 510) into a label; 0 shows "0%".
void showPercent(uint32_t labelId, int32_t value) { showPanelFormatted(labelId, uiText(kTextPercentFormat), value); }

void releaseStageDuration(uint32_t id, int32_t) {
    applyRow(id, storedValue(id));
    callService(projectServices().redrawTimelineBar);
    recalculateAllTracks();
    if (projectServices().invalidateRouteGeometry) projectServices().invalidateRouteGeometry();
}

void releaseEasyStageDuration(uint32_t id, int32_t) {
    applyRow(id, storedValue(id));
    callService(projectServices().redrawTimelineBar);
}

void releaseZoomCorrection(uint32_t id, int32_t) {
    applyRow(id, knob(id));
    if (noCameraTrackFlag == 1) {
        noCameraTrackFlag = 0;
        askService(-1, messageBoxServices().messageRequester, uiText(kTextNoCameraTrack), kNotice);
    }
    keyThumbnailsStale = 1;
    if (projectHeader.easyAssist != 1) callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
}

void releaseLineFadeOff(uint32_t id, int32_t) { applyRow(id, knob(id)); }

// The camera key editor's ease values: no undo step, "0%" rather than "Off".
void releaseCameraEase(uint32_t id, int32_t) {
    const int32_t v = knob(id);
    if (id == kCameraEaseIn.knob) {
        cameraEditValues.easeIn = v;
        showPercent(kCameraEaseIn.field, v);
    } else {
        cameraEditValues.easeOut = v;
        showPercent(kCameraEaseOut.field, v);
    }
}

void releaseWithKnobValue(uint32_t id, int32_t) { applyRow(id, knob(id)); }

// Line width and height are 16-bit: a knob beyond 32767 is set back to it.
void releaseLineBody(uint32_t id, int32_t) {
    constexpr int32_t kLargest = 32767;
    int32_t v = knob(id);
    if (v > kLargest) {
        v = kLargest;
        setKnobValue(mainWindow, mainControls, id, v);
    }
    applyRow(id, v);
}

void releaseStay(uint32_t id, int32_t) {
    const WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    const int32_t stay = w->stay;
    setKnobValue(mainWindow, mainControls, id, stay);
    applyRow(id, stay);
}

// Free object position: the setter keeps it on a flat map and sets the knob back.
void releaseFreeObject(uint32_t id, int32_t) {
    if (!selectedFreeObject()) return;
    applyRow(id, knob(id));
}

// One knob's release.
constexpr CommandRow releaseOf(uint32_t knobId, void (*run)(uint32_t id, int32_t controlIndex)) {
    return {knobId, knobId, run};
}

const CommandRow kKnobReleases[] = {
    releaseOf(timingRow(TimingRow::StageDuration).knob, releaseStageDuration),   // "Section time"
    releaseOf(panelKnob(PanelKnob::EasyStageDuration).knob, releaseEasyStageDuration),
    releaseOf(timingRow(TimingRow::ZoomCorrection).knob, releaseZoomCorrection),
    releaseOf(percentRow(PercentRow::LineFadeOffLength).knob, releaseLineFadeOff),   // "Fadeoff length"
    releaseOf(kCameraEaseIn.knob, releaseCameraEase),                           // camera "Acc. distance"
    releaseOf(kCameraEaseOut.knob, releaseCameraEase),                          // camera "Bra. distance"
    releaseOf(timingRow(TimingRow::WaypointEaseIn).knob, releaseWithKnobValue),    // "Acc. distance"
    releaseOf(timingRow(TimingRow::WaypointEaseOut).knob, releaseWithKnobValue),   // "Bra. distance"
    releaseOf(lineKnob(LineKnob::BodyWidth).knob, releaseLineBody),
    releaseOf(lineKnob(LineKnob::BodyHeight).knob, releaseLineBody),
    releaseOf(timingRow(TimingRow::WaypointStay).knob, releaseStay),            // "Pause"
    releaseOf(panelKnob(PanelKnob::RouteViewSize).knob, releaseWithKnobValue),  // route display size
    releaseOf(freeObjectKnob(PageRow::Rotation), releaseFreeObject),            // free object "Longitude"
    releaseOf(freeObjectKnob(PageRow::Distance), releaseFreeObject),            // free object "Latitude"
    releaseOf(freeObjectKnob(PageRow::Altitude), releaseFreeObject),            // free object "Altitude"
};

}  // namespace

void registerKnobReleaseCommands() {
    registerCommands(kControlKnob, kKnobReleases, std::size(kKnobReleases));
}

void runKnobReleaseCommand(uint32_t id) { runCommand(kControlKnob, id, -1); }
