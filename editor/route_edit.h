// route_edit.h: the edits of a route's waypoints, each made in one place:
// the project's records and keys first, then one sync of the route object's
// control points, which are a cache of the stored keys (a control point is
// never given a position its waypoint's keys do not hold). The click on the globe, the
// drag of a waypoint, a press on the route's line, the Delete key and button
// and the places browser's "add" and "move to place" all come here.
//
// The single edits (append, insert, move, delete) leave around them what is
// the caller's: stages, undo, the timeline and the view. The two whole
// operations, the insertion on the line and the guarded deletion, run every
// step in order: keys, control points, stages and tracks (the sampled route
// and the camera track follow the keys), the undo record and the redraw.
#pragma once

// ---- Single edits ------------------------------------------------------------------

// Appends a waypoint at the position to the current route: its record and keys
// (longitude continued from the last waypoint's), the waypoint before it shown
// as a plain or stopover point again and the new end point on the route object.
// The new waypoint's index; -1 when the route is full or has no waypoint yet.
int appendRouteWaypoint(double longitude, double latitude, int pointKind);

// Inserts a waypoint at `index` (0..count) of the current route: its record
// and keys (longitude continued from the waypoint before, or from the first
// one when it becomes the first), then its control point, a stopover (pointKind
// 1) or plain waypoint. The index; -1 when the route is full or `index` is outside.
int insertRouteWaypoint(int index, double longitude, double latitude, int pointKind);

// Moves waypoint `index` of route `route` to the position: the stored longitude
// continues the previous waypoint's, the route object's control point takes the
// stored position and the route's geometry is computed again. False when there
// is no such waypoint.
bool moveRouteWaypoint(int route, int index, double latitude, double longitude);

// Deletes waypoint `index` of the current route: its record, keys and scene
// objects (the tracks recalculated, the waypoint before it current), then its
// control point. False when there is no such waypoint.
bool deleteRouteWaypoint(int index);

// ---- The route object after its keys changed ---------------------------------------
// Every edit here, and the undo of an added, deleted or moved waypoint, ends
// in this sync.

// Brings the control points of route `route`'s object in line with its stored
// keys, touching only what differs (the points are read back through
// SceneEditServices): a waypoint more or fewer than points is inserted or
// removed where the points and the keys part (`editedIndex`, the waypoint
// edited, where a run of equal positions leaves a choice), then every point
// off its keys is moved. An inserted point takes a stopover's (pointKind 1) or
// plain waypoint's icon, the end's when it is the last waypoint (the waypoint
// before it, from the third on, back to its own icon); other icons are the
// edits' callers'. Nothing without a route object.
void syncRouteControlPoints(int route, int editedIndex);

// The undo history's two entries (UndoRouteEdits): the sync after waypoint
// `index`'s keys were put back in, or moved back.
void insertStoredControlPoint(int route, int index);
void moveStoredControlPoint(int route, int index);

// ---- Whole operations --------------------------------------------------------------

// A press on the current route's line at its sampled position `linePoint` (a
// step of the route's track): inserts a waypoint before the first waypoint whose
// key time is later, at the sampled position, a stopover when `pointKind` is 1
// (the Route panel's new-point kind) else a plain waypoint; with
// easy assist only inside the current easy stage. The stage of the new waypoint
// becomes current, stages and tracks follow, the new waypoint becomes current
// and selected, the undo step is recorded and the side panel, timeline and view
// are redrawn. The new waypoint's index; -1 when nothing was inserted (no such
// waypoint, outside the easy stage, no sampled position there, the route full).
int insertWaypointOnLine(int linePoint, int pointKind);

// The Delete key, the right press on the current waypoint and buttons 7009 and
// 5009: delete the current waypoint of the current route (with the expert
// stages, resp. the easy list), unless the route has one waypoint or no route
// object, or the waypoint starts a stage and may not go (message 492).
void deleteWaypointChecked();
void deleteWaypointEasy();
