// object_strip.h: the mouse on the catalogue strip below the timeline
// (control 3704, the drag-and-drop page of the Objects tab). A press takes
// the item under it as the catalogue's choice; dragging shows its preview
// under the pointer; moving into the 3D view drops one new free 3D object,
// which then follows the pointer until the release.
#pragma once

#include <cstdint>

struct Control;

// The strip's drag-source callback: events 64 (probe, reset), 8 (press),
// 16 (move), 32 (release) at main-window pixels (x, y); always 0.
int32_t onObjectListMouse(Control* controls, int32_t index, int32_t event, int32_t x, int32_t y);
// The strip's drop callback: nothing, always 0 (onObjectListMouse follows the whole drag).
int32_t objectListNoopCallback(Control* controls, int32_t source, int32_t target, int32_t code);

// Pixel width of one strip item and the strip's left inset from the timeline area.
constexpr int kObjectStripPitch = 116, kObjectStripInset = 8;
// The margin of the 3D view inside which a dragged item is dropped.
constexpr int kObjectDropMargin = 20;
