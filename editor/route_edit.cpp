// The edits of a route's waypoints: the project's keys, then the route
// object's control points through SceneEditServices, each placed where the
// stored keys say.
#include "editor/route_edit.h"

#include "editor/route_objects.h"
#include "editor/scene_edit_internal.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <algorithm>

using namespace scene_edit;

namespace {

constexpr int kTextStageBoundaryKept = 492;  // "No start or end points can be deleted if ..."
constexpr int kMessageOk = 9;

struct StoredPosition {
    double latitude, longitude;
};
// Where waypoint `index` of route `route` is, as its keys hold it: the one
// source of its control point.
StoredPosition storedPosition(int route, int index) {
    const KeyChannel* ch = trackSlots[route].channels;
    return {ch[kChLatitude].keys[index].value, ch[kChLongitude].keys[index].value};
}

int kindIcon(const WaypointRecord* w) { return w && w->pointKind == 1 ? kIconStopover : kIconWaypoint; }

void applyStagesOfMode() {
    if (projectHeader.easyAssist == 1)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
}

// The waypoint before which a press on the line at `linePoint` inserts, -1 none.
int insertionIndex(int route, int linePoint) {
    const KeyChannel& ch = trackSlots[route].channels[kChLongitude];
    const int count = std::min(ch.count, kMaxTrackPoints);
    int k = -1;
    for (int i = 0; i < count; ++i)
        if (ch.keys[i].time > double(linePoint)) {
            k = i;
            break;
        }
    if (k < 0 || projectHeader.easyAssist != 1) return k;
    const int stage = std::clamp<int>(projectHeader.currentEasyStage, 0, kMaxEasyStages - 1);
    const bool inside = projectHeader.easyStageStart[stage] < k && k <= projectHeader.easyStageStart[stage + 1];
    return inside ? k : -1;
}

// The current route's sampled position at `linePoint`; false when there is none.
bool sampledPosition(int linePoint, double* latitude, double* longitude) {
    const SceneEditServices& scene = sceneEditServices();
    if (!scene.routePathSample) return false;
    if (scene.routePathValid && !scene.routePathValid() && scene.sampleRoutePath) scene.sampleRoutePath();
    return scene.routePathSample(linePoint, latitude, longitude);
}

// The stage of the waypoint about to be inserted at `k` becomes the route's current stage.
void selectStageForInsertion(int route, int k) {
    int32_t& current = projectHeader.currentPoint[route];
    const int32_t saved = current;
    current = k;
    int s = selectStageOfCurrentWaypoint(0);
    if (s == -1) s = selectStageOfCurrentWaypoint(1);
    projectHeader.currentStage[route] = int16_t(s < 0 ? 0 : s);
    current = saved;
}

void deleteCurrentWaypoint(bool easy) {
    const int route = currentRouteIndex();
    if (route < 0) return;
    KST::Itinerary* object = routeObjects[route];
    const int count = trackCount(route);
    if (count <= 1 || !object) return;
    const int p = projectHeader.currentPoint[route];
    if (p < 0 || p >= count) return;
    const ProjectServices& ps = projectServices();
    if (!stagesAllowDeletion(p, easy)) {
        if (ps.showMessage) ps.showMessage(kTextStageBoundaryKept, kMessageOk);
        return;
    }
    recordUndo(kUndoWaypointDeleted);
    deleteRouteWaypoint(p);
    if (ps.setSelectedPointIndex) ps.setSelectedPointIndex(p);
    if (sceneEditServices().selectControlPoint) sceneEditServices().selectControlPoint(object, p);
    const int left = trackCount(route);
    const int current = projectHeader.currentPoint[route];
    if (current >= 0 && current == left - 1 && ps.setControlPointIcon)
        ps.setControlPointIcon(object, current, kIconEnd);
    if (left <= 1 && ps.clearCurve) ps.clearCurve(object);
    if (easy)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
    recalculateAllTracks();
    currentFrame = currentWaypointFrame();
    redrawTimelineAtCurrentFrame();
    drawSidePanelNow();
    refreshPreviewNow();
}

}  // namespace

// ---- Single edits ------------------------------------------------------------------

int appendRouteWaypoint(double longitude, double latitude, int pointKind) {
    const int route = currentRouteIndex();
    if (route < 0 || appendWaypoint(longitude, latitude, pointKind, 0, 0) != 1) return -1;
    const int count = trackCount(route);
    KST::Itinerary* object = routeObjects[route];
    // The former end point becomes a waypoint (or stopover) when the object had two control points
    // or more; a route's first point keeps its start icon.
    const int controlPointsBefore = count - 1;
    if (object && controlPointsBefore >= 2 && projectServices().setControlPointIcon)
        projectServices().setControlPointIcon(object, count - 2, kindIcon(trackRecord(route, count - 2)));
    const StoredPosition at = storedPosition(route, count - 1);
    if (object && sceneEditServices().appendControlPoint)
        sceneEditServices().appendControlPoint(object, at.latitude, at.longitude, kIconEnd);
    return count - 1;
}

int insertRouteWaypoint(int index, double longitude, double latitude, int pointKind) {
    const int route = currentRouteIndex();
    if (route < 0) return -1;
    const int count = trackCount(route);
    if (index < 0 || index > count) return -1;
    const KeyChannel& lon = trackSlots[route].channels[kChLongitude];
    if (count > 0) longitude = continueLongitude(lon.keys[index > 0 ? index - 1 : 0].value, longitude);
    if (insertWaypoint(index, longitude, latitude, pointKind) != 1) return -1;
    insertStoredControlPoint(route, index);
    return index;
}

bool moveRouteWaypoint(int route, int index, double latitude, double longitude) {
    if (route < 0 || route >= kRouteCount || index < 0) return false;
    KeyChannel* ch = trackSlots[route].channels;
    if (index >= ch[kChLongitude].count || index >= ch[kChLatitude].count) return false;
    if (index > 0) longitude = continueLongitude(ch[kChLongitude].keys[index - 1].value, longitude);
    ch[kChLongitude].keys[index].value = longitude;
    ch[kChLatitude].keys[index].value = latitude;
    moveStoredControlPoint(route, index);
    if (sceneEditServices().invalidateRouteGeometry) sceneEditServices().invalidateRouteGeometry();
    return true;
}

bool deleteRouteWaypoint(int index) {
    const int route = currentRouteIndex();
    if (route < 0 || index < 0 || index >= trackCount(route)) return false;
    deleteWaypoint(index);
    KST::Itinerary* object = routeObjects[route];
    if (object && sceneEditServices().removeControlPoint) sceneEditServices().removeControlPoint(object, index);
    return true;
}

// ---- The route object after its keys changed ---------------------------------------

void insertStoredControlPoint(int route, int index) {
    if (route < 0 || route >= kRouteCount || index < 0 || index >= trackCount(route)) return;
    KST::Itinerary* object = routeObjects[route];
    if (!object) return;
    const bool last = index == trackCount(route) - 1;
    const StoredPosition at = storedPosition(route, index);
    if (sceneEditServices().insertControlPoint)
        sceneEditServices().insertControlPoint(object, index, at.latitude, at.longitude,
                                               last ? kIconEnd : kindIcon(trackRecord(route, index)));
    if (last && index > 1 && projectServices().setControlPointIcon)
        projectServices().setControlPointIcon(object, index - 1, kindIcon(trackRecord(route, index - 1)));
}

void moveStoredControlPoint(int route, int index) {
    if (route < 0 || route >= kRouteCount || index < 0 || index >= trackCount(route)) return;
    const StoredPosition at = storedPosition(route, index);
    if (sceneEditServices().moveControlPoint)
        sceneEditServices().moveControlPoint(routeObjects[route], index, at.latitude, at.longitude);
}

// ---- Whole operations --------------------------------------------------------------

int insertWaypointOnLine(int linePoint, int pointKind) {
    const int route = currentRouteIndex();
    if (route < 0) return -1;
    const int k = insertionIndex(route, linePoint);
    // A full route refuses the point before anything changes.
    if (k < 0 || trackCount(route) >= kMaxTrackPoints) return -1;
    double latitude = 0, longitude = 0;
    if (!sampledPosition(linePoint, &latitude, &longitude)) return -1;
    selectStageForInsertion(route, k);
    if (insertRouteWaypoint(k, longitude, latitude, pointKind) < 0) return -1;
    applyStagesOfMode();
    recalculateAllTracks();
    projectHeader.currentPoint[route] = k;
    recordUndo(kUndoInsertPoint);
    if (KST::Itinerary* object = routeObjects[route]; object && sceneEditServices().selectControlPoint)
        sceneEditServices().selectControlPoint(object, k);
    drawSidePanelNow();
    currentFrame = currentWaypointFrame();
    redrawTimelineAtCurrentFrame();
    refreshPreviewNow();
    return k;
}

void deleteWaypointChecked() { deleteCurrentWaypoint(false); }
void deleteWaypointEasy() { deleteCurrentWaypoint(true); }
