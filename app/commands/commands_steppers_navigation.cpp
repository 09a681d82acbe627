// commands_steppers_navigation.cpp: the six top-bar buttons that step from
// waypoint to waypoint of the current route (or from key to key of the camera
// track on the Camera tab): first, previous stage start, previous, next, next
// stage end, last.
//
// Sections
//   1. Route steps (select a waypoint, finish, stage boundaries)
//   2. Camera-key steps
//   3. The command and its registration
#include "app/commands/commands_steppers.h"

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "gui/control.h"
#include "project/camera_key_view.h"
#include "project/project.h"

namespace {

// ---- 1. Route steps ------------------------------------------------------------------------------

void selectWaypoint(int32_t i) {
    currentWaypoint() = i;
    KST::Itinerary* route = askService<KST::Itinerary*>(nullptr, shellServices.currentRouteObject);
    if (route && projectServices().selectControlPoint) projectServices().selectControlPoint(route, i);
    startCameraFlight(0, 0, 0);
}

void finishRoute(int containing) {
    selectStageOfCurrentWaypoint(containing);
    callService(drawSidePanelHook);
}

// A stop point, or a waypoint where an easy-assist stage begins.
bool isStageBoundaryPoint(int32_t p) {
    const WaypointRecord* w = trackRecord(currentRoute(), p);
    if (w && w->pointKind == 1) return true;
    if (projectHeader.easyAssist != 1) return false;
    const int count = projectHeader.easyStageCount;
    for (int i = 0; i < count && i < kMaxEasyStages; ++i)
        if (projectHeader.easyStageStart[i] == p) return true;
    return false;
}

void routeStep(uint32_t id) {
    const int32_t n = currentRouteWaypoints();
    int32_t i = currentWaypoint();
    switch (id) {
    case kRouteStartButton:
        if (n == 0) return;   // no waypoint to fly to
        selectWaypoint(0);
        finishRoute(1);
        break;
    case kStageStartButton:
        while (i > 0) {
            selectWaypoint(--i);
            if (isStageBoundaryPoint(i)) break;
        }
        finishRoute(1);
        break;
    case kPreviousPointButton:
        if (i <= 0) return;
        selectWaypoint(i - 1);
        finishRoute(1);
        break;
    case kNextPointButton:
        if (i >= n - 1) return;
        selectWaypoint(i + 1);
        finishRoute(0);
        break;
    case kStageEndButton:
        while (i < n - 1) {
            selectWaypoint(++i);
            if (isStageBoundaryPoint(i)) break;
        }
        finishRoute(0);
        break;
    case kRouteEndButton:
        // A route without waypoints keeps its index and starts no flight.
        if (n > 0) selectWaypoint(n - 1);
        finishRoute(0);
        break;
    default: break;
    }
}

// ---- 2. Camera-key steps ----------------------------------------------------------------------------

void showKey() {
    callService(cameraKeyViewServices().showCurrentCameraKey);
    currentFrame = currentCameraKeyFrame();
    redrawTimelineBar();
    if (cameraTabOpen()) {
        callService(cameraKeyViewServices().scrollKeyStripToCurrent);
        callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    }
    callService(projectServices().invalidatePreview);
    refreshPreviewAsPlayback();
    callService(drawSidePanelHook);
}

void cameraStep(uint32_t id) {
    const int32_t m = cameraKeyCount();
    const int32_t k = projectHeader.currentPoint[kCameraSlot];
    switch (id) {
    case kRouteStartButton:
        if (m > 0) selectCameraKey(0);
        break;
    case kStageStartButton: case kPreviousPointButton:
        if (k > 0) selectCameraKey(k - 1);
        break;
    case kNextPointButton: case kStageEndButton:
        if (k < m - 1) selectCameraKey(k + 1);
        break;
    case kRouteEndButton:
        if (m > 0) {
            selectCameraKey(m - 1);
            // Only a key index that is also a waypoint of the route marks a control point.
            KST::Itinerary* route = askService<KST::Itinerary*>(nullptr, shellServices.currentRouteObject);
            if (route && m - 1 < currentRouteWaypoints() && projectServices().selectControlPoint)
                projectServices().selectControlPoint(route, m - 1);
        }
        break;
    default: break;
    }
    showKey();
}

void navigationCommand(uint32_t id, int32_t) { runNavigationCommand(id); }

}  // namespace

// ---- 3. The command ---------------------------------------------------------------------------------

void runNavigationCommand(uint32_t id) {
    if (id < kRouteStartButton || id > kRouteEndButton) return;
    KST::cameraRangeStale = true;
    if (cameraTabOpen())
        cameraStep(id);
    else
        routeStep(id);
}

void registerNavigationCommands() {
    static const CommandRow kRows[] = {{kRouteStartButton, kRouteEndButton, navigationCommand}};
    registerCommands(kControlPushButton, kRows, sizeof kRows / sizeof kRows[0]);
}
