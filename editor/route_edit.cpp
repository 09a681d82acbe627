// The edits of a route's waypoints: the project's keys, then the route
// object's control points through SceneEditServices.
#include "editor/route_edit.h"

#include "editor/route_objects.h"
#include "editor/scene_edit_internal.h"
#include "project/project.h"

using namespace scene_edit;

int appendRouteWaypoint(double longitude, double latitude, int pointKind) {
    const int route = currentRouteIndex();
    if (route < 0 || appendWaypoint(longitude, latitude, pointKind, 0, 0) != 1) return -1;
    const int count = trackCount(route);
    KST::Itinerary* object = routeObjects[route];
    if (object && count >= 2 && projectServices().setControlPointIcon) {
        const WaypointRecord* before = trackRecord(route, count - 2);
        projectServices().setControlPointIcon(object, count - 2,
                                              before && before->pointKind == 1 ? kIconStopover : kIconWaypoint);
    }
    if (object && sceneEditServices().appendControlPoint)
        sceneEditServices().appendControlPoint(object, latitude, longitude, kIconEnd);
    return count - 1;
}

bool moveRouteWaypoint(int route, int index, double latitude, double longitude) {
    if (route < 0 || route >= kRouteCount || index < 0) return false;
    KeyChannel* ch = trackSlots[route].channels;
    if (index >= ch[kChLongitude].count || index >= ch[kChLatitude].count) return false;
    if (sceneEditServices().invalidateRouteGeometry) sceneEditServices().invalidateRouteGeometry();
    if (sceneEditServices().moveControlPoint)
        sceneEditServices().moveControlPoint(routeObjects[route], index, latitude, longitude);
    double stored = longitude;
    if (index > 0) stored = continueLongitude(ch[kChLongitude].keys[index - 1].value, longitude);
    ch[kChLongitude].keys[index].value = stored;
    ch[kChLatitude].keys[index].value = latitude;
    return true;
}
