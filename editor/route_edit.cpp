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
    if (!stagesAllowDeletion(p, easy)) {
        if (projectServices().showMessage) projectServices().showMessage(kTextStageBoundaryKept, kMessageOk);
        return;
    }
    recordUndo(kUndoWaypointDeleted);
    deleteRouteWaypoint(p);
    if (projectServices().setSelectedPointIndex) projectServices().setSelectedPointIndex(p);
    if (projectServices().selectControlPoint) projectServices().selectControlPoint(object, p);
    const int left = trackCount(route);
    const int current = projectHeader.currentPoint[route];
    if (current >= 0 && current == left - 1 && projectServices().setControlPointIcon)
        projectServices().setControlPointIcon(object, current, kIconEnd);
    if (left <= 1 && projectServices().clearCurve) projectServices().clearCurve(object);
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
    const int index = trackCount(route) - 1;
    syncRouteControlPoints(route, index);
    return index;
}

int insertRouteWaypoint(int index, double longitude, double latitude, int pointKind) {
    const int route = currentRouteIndex();
    if (route < 0) return -1;
    const int count = trackCount(route);
    if (index < 0 || index > count) return -1;
    const KeyChannel& lon = trackSlots[route].channels[kChLongitude];
    if (count > 0) longitude = continueLongitude(lon.keys[index > 0 ? index - 1 : 0].value, longitude);
    if (insertWaypoint(index, longitude, latitude, pointKind) != 1) return -1;
    syncRouteControlPoints(route, index);
    return index;
}

bool moveRouteWaypoint(int route, int index, double latitude, double longitude) {
    if (route < 0 || route >= kRouteCount || index < 0) return false;
    KeyChannel* ch = trackSlots[route].channels;
    if (index >= ch[kChLongitude].count || index >= ch[kChLatitude].count) return false;
    if (index > 0) longitude = continueLongitude(ch[kChLongitude].keys[index - 1].value, longitude);
    ch[kChLongitude].keys[index].value = longitude;
    ch[kChLatitude].keys[index].value = latitude;
    syncRouteControlPoints(route, index);
    if (projectServices().invalidateRouteGeometry) projectServices().invalidateRouteGeometry();
    return true;
}

bool deleteRouteWaypoint(int index) {
    const int route = currentRouteIndex();
    if (route < 0 || index < 0 || index >= trackCount(route)) return false;
    deleteWaypoint(index);
    syncRouteControlPoints(route, index);
    return true;
}

// ---- The route object after its keys changed ---------------------------------------

namespace {

// The route object's control points as SceneEditServices reads them back.
struct RoutePoints {
    const SceneEditServices& scene;
    KST::Itinerary* object;
    int count() const { return scene.controlPointCount ? scene.controlPointCount(object) : 0; }
    bool holds(int index, StoredPosition at) const {
        double latitude = 0, longitude = 0;
        int icon = 0;
        return scene.readControlPoint && scene.readControlPoint(object, index, &latitude, &longitude, &icon) &&
               latitude == at.latitude && longitude == at.longitude;
    }
};

// Where one control point is inserted (the keys one more) or removed (one
// fewer): an index below which the points equal the keys and above which they
// equal them shifted by one. Where a run of equal positions allows several,
// `hint` (the edited waypoint) when it is one of them, else the first.
int partingIndex(int route, const RoutePoints& points, int keys, int objectPoints, int hint) {
    const int shorter = std::min(keys, objectPoints);
    int prefix = 0;
    while (prefix < shorter && points.holds(prefix, storedPosition(route, prefix))) ++prefix;
    int suffix = 0;
    while (suffix < shorter && points.holds(objectPoints - 1 - suffix, storedPosition(route, keys - 1 - suffix)))
        ++suffix;
    const int lowest = std::max(0, shorter - suffix);
    return hint >= lowest && hint <= prefix ? hint : std::min(prefix, shorter);
}

// Inserts the control point of waypoint `index` where its keys say: the end's
// icon when it is the last waypoint (the waypoint before it, from the third on,
// back to its own icon), else a stopover's or plain waypoint's.
void insertControlPointOfKeys(int route, const RoutePoints& points, int index, int keys) {
    const StoredPosition at = storedPosition(route, index);
    if (index < keys - 1) {
        if (points.scene.insertControlPoint)
            points.scene.insertControlPoint(points.object, index, at.latitude, at.longitude,
                                            kindIcon(trackRecord(route, index)));
        return;
    }
    if (index > 1 && projectServices().setControlPointIcon)
        projectServices().setControlPointIcon(points.object, index - 1, kindIcon(trackRecord(route, index - 1)));
    if (points.scene.appendControlPoint) points.scene.appendControlPoint(points.object, at.latitude, at.longitude, kIconEnd);
}

}  // namespace

void syncRouteControlPoints(int route, int editedIndex) {
    if (route < 0 || route >= kRouteCount || !routeObjects[route]) return;
    const RoutePoints points{sceneEditServices(), routeObjects[route]};
    const int keys = trackCount(route);
    for (int held = points.count(); held != keys; held = points.count()) {
        const int at = partingIndex(route, points, keys, held, editedIndex);
        if (held < keys)
            insertControlPointOfKeys(route, points, at, keys);
        else if (!projectServices().removeControlPoint || !projectServices().removeControlPoint(points.object, at))
            return;
        if (points.count() == held) return;   // the object took no change: nothing more to do
    }
    for (int i = 0; i < keys; ++i) {
        const StoredPosition at = storedPosition(route, i);
        if (!points.holds(i, at) && points.scene.moveControlPoint)
            points.scene.moveControlPoint(points.object, i, at.latitude, at.longitude);
    }
}

void insertStoredControlPoint(int route, int index) { syncRouteControlPoints(route, index); }
void moveStoredControlPoint(int route, int index) { syncRouteControlPoints(route, index); }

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
    if (KST::Itinerary* object = routeObjects[route]; object && projectServices().selectControlPoint)
        projectServices().selectControlPoint(object, k);
    drawSidePanelNow();
    currentFrame = currentWaypointFrame();
    redrawTimelineAtCurrentFrame();
    refreshPreviewNow();
    return k;
}

void deleteWaypointChecked() { deleteCurrentWaypoint(false); }
void deleteWaypointEasy() { deleteCurrentWaypoint(true); }
