// commands_toggles_internal.h: what the toggle command files share.
#pragma once

#include <cstdint>
#include <vector>

#include "app/commands/commands_fields_internal.h"

// The toggle's state as the toolkit left it (0 when the toggle does not exist).
int32_t toggleState(uint32_t id);
// The toggles with their own bodies; other ids do nothing.
void runSpecialToggle(uint32_t id);
// The ids of those toggles.
std::vector<uint32_t> specialToggleIds();
// Track time 0..20000 of the camera track at `frame` of `total` frames (0 without frames).
uint32_t cameraTrackTimeOfFrame(uint32_t frame, uint32_t total);
