// commands_toggles_internal.h: what the toggle command files share.
#pragma once

#include <cstdint>

struct WaypointRecord;

// The toggle's state as the toolkit left it (0 when the toggle does not exist).
int32_t toggleState(uint32_t id);
// The current waypoint of the current route, null when there is none.
WaypointRecord* currentWaypointOrNull();
// The toggles with their own bodies; other ids do nothing.
void runSpecialToggle(uint32_t id);
// Track time 0..20000 of the camera track at `frame` of `total` frames (0 without frames).
uint32_t cameraTrackTimeOfFrame(uint32_t frame, uint32_t total);
