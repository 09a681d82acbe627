// Route and camera buttons: a route started at the camera, a waypoint made a
// stopover point, the current route reversed, a route copied or shifted to
// another route number, the editor view zoomed by one knob step, and the
// alignment flights of the navigation aid.

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_fields.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "project/altitude.h"
#include "gui/gui.h"
#include "maps/routeline/routeline.h"
#include "project/camera_key_view.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

namespace {

constexpr int kIconWaypoint = 6, kIconStopover = 7;
constexpr int kTextNoRoute = 484, kTextRouteInverted = 489;
constexpr int kTextNoSourceRoute = 485, kTextGoalOccupied = 486, kTextSameRoute = 487, kTextRouteCopied = 488;
// The view area's zoom row (editor/control_registry.h): its minus zooms out.
constexpr const PanelKnobDef& kZoomRow = panelKnob(PanelKnob::EasyViewZoom);
// The knob runs the other way from the range, so zoomStep turns one into the other by subtracting
// from this maximum. That works only while the panel row and KST::kZoomSliderMax agree, which the
// assert below checks at build time.
constexpr int kZoomSteps = kZoomRow.maximum;
static_assert(kZoomSteps == KST::kZoomSliderMax, "the zoom row's knob spans the zoom slider");

// Null means the current route number has no route object. The handlers below take that as "no
// route here" and test it before they change anything.
KST::Itinerary* currentRouteObjectOrNull() { return routeObjects[currentRoute()]; }

void refreshPreview() {
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// ---- 398, 399 ---------------------------------------------------------------------------------

void createStartingPoint(uint32_t, int32_t) {
    // A route that already has its object keeps its start; the press then does nothing and records
    // no undo step.
    if (currentRouteObjectOrNull()) return;
    // Zeroed so that the coordinates are defined even if the viewpoint service fills nothing in.
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpoint, v);
    // The viewpoint holds latitude first while startRouteAt takes longitude first, hence the
    // swapped indices.
    startRouteAt(v[1], v[0]);
    recordUndo(kUndoRouteStarted);
    giveNewRouteItsLine(false);
    projectModified = 1;
    repaintEditor();
}

void makeStopoverPoint(uint32_t, int32_t) {
    WaypointRecord* w = currentWaypointRecord();
    if (!w) return;
    // Recorded before the record is touched, so the step is taken with the old point kind still in
    // place.
    recordUndo(kUndoPointKind);
    // Read before pointKind is overwritten, because the icon fallback below needs the old kind.
    // Without the controlPointIcon service, an old kind of 0 gives icon 6 and the point is
    // switched to 7; another kind gives 7 and the icon is left alone.
    const bool wasWaypoint = w->pointKind == 0;
    w->pointKind = 1;
    w->stopoverObjectKind = 0;
    KST::Itinerary* route = currentRouteObjectOrNull();
    if (route) {
        // Only a point shown with the waypoint icon changes its icon (not the start or the end).
        const int icon = pushServices.controlPointIcon ? pushServices.controlPointIcon(route, currentWaypoint())
                                               : (wasWaypoint ? kIconWaypoint : kIconStopover);
        if (icon == kIconWaypoint && projectServices().setControlPointIcon)
            projectServices().setControlPointIcon(route, currentWaypoint(), kIconStopover);
    }
    // Needed even when the route has no object: the tracks depend on the record's new kind, not on
    // the icon.
    recalculateAllTracks();
    if (cameraTabOpen())
        callService(cameraKeyViewServices().showCurrentCameraKey);
    else
        callService(projectServices().invalidatePreview);
    callService(drawSidePanelHook);
}

// ---- 770, 787 -----------------------------------------------------------------------------------

void reverseCurrentRoute(uint32_t, int32_t) {
    // The history is emptied only once there is a route to reverse.
    KST::Itinerary* route = currentRouteObjectOrNull();
    if (!route) {
        askUser(kTextNoRoute, kWarnOk);
        return;
    }
    recordUndo(kUndoClearHistory);
    // The stages are applied to the reversed route first, then the tracks are recalculated, and
    // only then is the line drawn, so that it shows the new order of points.
    reverseRoute(getChoiceValue(mainControls, kReverseModeChoice));
    applyRouteStages();
    recalculateAllTracks();
    callService(sceneEditServices().drawRouteLine, currentRoute(), kTrackLength);
    // Samples taken along the old direction no longer fit the route, so its sampled flag is
    // cleared; the key thumbnails are marked stale as well.
    routePathSampled[currentRoute()] = 0;
    keyThumbnailsStale = 1;
    askUser(kTextRouteInverted, kInfoOk);
    refreshPreview();
}

// The choice values are used as indices into routeObjects, so a value such as -1 has to be turned
// away before the lookup.
bool validRoute(int32_t r) { return r >= 0 && r < kRouteCount; }

void copyOrShiftRoute(uint32_t, int32_t) {
    const int32_t source = getChoiceValue(mainControls, kCopySourceChoice);
    const int32_t goal = getChoiceValue(mainControls, kCopyGoalChoice);
    if (!validRoute(source) || !routeObjects[source]) {
        askUser(kTextNoSourceRoute, kWarnOk);
        return;
    }
    // Tested before the goal is: with source and goal both 3, the goal holds a route too and the
    // user would be told that it is occupied instead of that the numbers are the same.
    if (source == goal) {
        askUser(kTextSameRoute, kWarnOk);
        return;
    }
    // One message serves both a goal out of range and a goal that already has a route; a copy
    // never goes over an existing route object.
    if (!validRoute(goal) || routeObjects[goal]) {
        askUser(kTextGoalOccupied, kWarnOk);
        return;
    }
    // Reached only after the three refusals above, so a refused copy leaves the undo history as it
    // was.
    recordUndo(kUndoClearHistory);
    copyRoute(source, goal, getChoiceValue(mainControls, kCopyModeChoice), getToggleState(mainControls, kKeepHeadToggle),
              getToggleState(mainControls, kKeepStopoverToggle), getToggleState(mainControls, kKeepTextToggle));
    recalculateAllTracks();
    callService(shellServices.highlightRoute, currentRoute());
    redrawOtherRouteLines();
    // With no camera keys the globe follows the editor's own view, so the layout is renewed first
    // and the viewpoint is then read and sent again.
    if (cameraKeyCount() == 0) {
        relayoutEditor();
        repaintEditor();
        double v[6];
        editorViewpoint(v);
        callService(globeViewServices().setCameraViewpoint, v, 1);
    }
    askUser(kTextRouteCopied, kInfoOk);
    refreshPreview();
}

// ---- The zoom's minus and plus ------------------------------------------------------------------

// The minus and plus step the distance k of the knob's far end (0 at 500 m, 4645 at the
// farthest globe range) by one.
void zoomStep(uint32_t id, int32_t) {
    // With the camera tab open the editor view is not zoomed; the press only refreshes the preview
    // and asks for a frame.
    if (!cameraTabOpen()) {
        KST::cameraRangeStale = true;
        // With 4645 steps and the knob at 4000, k is 645; the minus makes it 646 and the knob goes
        // to 3999, the plus makes it 644 and the knob goes to 4001.
        int k = kZoomSteps - KST::zoomKnobPosition(projectHeader.editorView[2]);
        const bool out = id == kZoomRow.minus;
        // Keeps k within 0 to kZoomSteps after the step: the minus stops at the far end, the plus
        // at k = 0.
        const bool moves = out ? k < kZoomSteps : k >= 1;
        if (moves) {
            k += out ? 1 : -1;
            const double range = KST::SliderToAltitudeSqrt(k);
            // Stored before editorViewpoint is called, so that the viewpoint sent to the globe can
            // take in the new range.
            projectHeader.editorView[2] = range;
            setMainKnob(kZoomRow.knob, kZoomSteps - k);
            double v[6];
            editorViewpoint(v);
            callService(globeViewServices().setCameraViewpoint, v, 0);
            callService(projectServices().invalidatePreview);
            const double percent = KST::zoomFieldPercent(range);
            char16_t text[kEntryTextUnits];
            formatUiText(text, kTextZoomPercent, percent);
            showFieldText(kZoomRow.field, text);
        }
    }
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// ---- The camera's alignment flights -------------------------------------------------------------------------

struct AlignmentRow {
    // Each flag sends one angle of the flight's target to zero; an angle without its flag keeps
    // its present value.
    uint32_t id;
    bool levelPitch, levelHeading, levelRoll;
};
constexpr AlignmentRow kAlignments[] = {
    {kResetCameraButton, true, true, true},
    {kAlignNorthButton, false, true, false},
    {kLookDownButton, true, false, false},
    {kLevelCameraButton, false, false, true},
};

void alignmentFlight(uint32_t id, int32_t) {
    for (const AlignmentRow& a : kAlignments) {
        // An id without a row in the table starts no flight.
        if (a.id != id) continue;
        double v[6] = {};   // latitude, longitude, range, heading, pitch, roll
        askService(false, globeViewServices().getCameraViewpointClamped, v);
        CameraFlight& f = cameraFlight;
        // The flight's values: longitude, latitude, range, pitch, heading, roll, frame.
        const double start[7] = {v[1], v[0], v[2], v[4], v[3], v[5], double(currentFrame)};
        // Target equals start at first, so whatever is not levelled stays put. From heading 90 and
        // pitch 45, the north button flies to heading 0 and keeps pitch 45.
        for (int i = 0; i < 7; ++i) f.start[i] = f.target[i] = start[i];
        if (a.levelPitch) f.target[3] = 0.0;
        if (a.levelHeading) f.target[4] = 0.0;
        if (a.levelRoll) f.target[5] = 0.0;
        f.startTime = shellMilliseconds();
        // Set last, when start, target and start time are all filled in.
        f.active = 1;
    }
}

// Each row names the first and last id of a range and its handler. The zoom pair shares one
// handler that tells the minus by its id, and the alignment handler looks its id up in
// kAlignments, so a new alignment button needs a row in both tables.
constexpr CommandRow kRouteButtonCommands[] = {
    {kAlignNorthButton, kAlignNorthButton, alignmentFlight},
    {kZoomRow.minus, kZoomRow.plus, zoomStep},
    {kLookDownButton, kLevelCameraButton, alignmentFlight},
    {kResetCameraButton, kResetCameraButton, alignmentFlight},
    {kCreateStartingPointButton, kCreateStartingPointButton, createStartingPoint},
    {kMakeStopoverPointButton, kMakeStopoverPointButton, makeStopoverPoint},
    {kReverseRouteButton, kReverseRouteButton, reverseCurrentRoute},
    {kCopyRouteButton, kCopyRouteButton, copyOrShiftRoute},
};

}  // namespace

void registerRouteButtonCommands() {
    registerCommands(kControlPushButton, kRouteButtonCommands, std::size(kRouteButtonCommands));
}
