// route_edit.h: the edits of a route's waypoints, each made in one place:
// the project's records and keys first, then the route object's control
// points. The click on the globe, the drag of a waypoint and the places
// browser's "add" and "move to place" all come here; what they do around the
// edit (stages, undo, the timeline, the view) stays with them.
#pragma once

// Appends a waypoint at the position to the current route: its record and keys
// (longitude continued from the last waypoint's), the waypoint before it shown
// as a plain or stopover point again and the new end point on the route object.
// The new waypoint's index; -1 when the route is full or has no waypoint yet.
int appendRouteWaypoint(double longitude, double latitude, int pointKind);

// Moves waypoint `index` of route `route` to the position: the stored longitude
// continues the previous waypoint's, the route object's control point follows
// and the route's geometry is computed again. False when there is no such waypoint.
bool moveRouteWaypoint(int route, int index, double latitude, double longitude);
