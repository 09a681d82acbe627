// route_objects.h: the route objects of the ten routes on the globe
// (`routeObjects`, project/project.h). A route object shows its route's
// waypoints as point icons and carries its line; only the edited route is
// marked (icons shown and pickable).
//
// Sections
//   1. Point icons
//   2. Starting, rebuilding and deleting routes
//   3. Marking the edited route
//
// The globe is reached through SceneEditServices. Icons load by full path
// from the graphics folder (ProjectServices::gfxFolder): the working
// directory never changes, loader threads may be opening files meanwhile.
#pragma once

#include <cstdint>

namespace KST {
class Itinerary;
}
struct ProjectServices;
struct ProjectFileServices;

// ---- 1. Point icons --------------------------------------------------------------------

enum PointIcon : int {
    kIconNone = 0,
    kIconWaypointOther = 1, kIconStopoverOther = 2, kIconStageStartOther = 3, kIconEndOther = 4,
    kIconStart = 5, kIconWaypoint = 6, kIconStopover = 7, kIconEnd = 8,
    kPointIconCount = 9,
};
// The image files of an icon id (normal, selected), null for ids outside 0..8.
const char* pointIconFile(int icon, bool selected);
// The thirteen distinct icon files, in the order tools/make_point_icons draws them.
extern const char* const kPointIconFiles[13];

// ---- 2. Routes -------------------------------------------------------------------------

// Starts the current route anew with one waypoint at (longitude, latitude)
// and its route object; `stagePointMark` is the GPS point's stage-point mark
// (1 = stage point), 0 outside imports. Null when the object could not be made.
KST::Itinerary* createRouteObject(double longitude, double latitude, int16_t stagePointMark);
// A route object for every route in use (after deleting all), the current one marked.
void rebuildAllRouteObjects();
// The route object of one route in use that has none (the target of a route copy).
void rebuildRouteObject(int route);
// Deletes every route that has a route object; the current route is kept.
void deleteAllRouteObjects();
// Deletes the current route with its object and data; route 0 becomes current.
void deleteCurrentRouteObject();
// The object of the current route, null when none.
KST::Itinerary* currentRouteObject();

// ---- 3. Marking -------------------------------------------------------------------------

// Marks the route whose object is `object`, unmarks the others (null unmarks all).
void highlightRouteObject(KST::Itinerary* object);
// Marks route `route` (0..9) and unmarks the others; any other index unmarks all.
void highlightRoute(int route);
// Marks (on != 0) or unmarks every route that has an object.
void setRouteMarkersShown(int on);

// The route entries of the project model's services (rebuildRouteObject,
// deleteCurrentRouteObject) and of the project files' (deleteAllRouteObjects,
// rebuildAllRouteObjects).
void fillRouteObjectServices(ProjectServices& project, ProjectFileServices& files);
