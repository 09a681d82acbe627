// waypoint_list.h: a list of geographic points made into waypoints of the
// current route: the pieces of an imported GPS track or one chosen place.
// The first point can start the route anew; named points get a stopover
// text of their name when the import adopts texts; the last piece of an
// import recomputes the tracks, draws the line and moves the camera to the
// first point.
#pragma once

#include <cstdint>

struct GpsPoint;

// The points in route order (null or count 0: a route started at
// (longitude, latitude)). continueRoute 0: the first point starts the
// current route anew, 1: every point is appended. finish 1: the last call
// of an import (recompute, draw, camera).
void addWaypointList(const GpsPoint* points, int count, double longitude, double latitude, int continueRoute,
                     uint8_t finish);

constexpr int kStopoverTextLines = 5;
constexpr int kStopoverTextLineChars = 40;
// A name split into the five 41-unit text lines of a stopover text: a comma
// ends a line (the spaces after it are skipped), 40 characters end a line,
// nothing is written past the fifth line. `nameUnits` bounds the name.
void splitStopoverName(const char16_t* name, int nameUnits, char16_t lines[kStopoverTextLines][41]);
// The current waypoint of the current route gets a stopover text of `name`.
void addStopoverText(const char16_t* name, int nameUnits);
