// scene_edit_internal.h: small helpers shared by the editing operations on
// the globe (route objects, stages, waypoint lists, picking, the object
// strip, the picker view). Private to the editor folder.
#pragma once

#include "editor/scene_edit_services.h"
#include "project/project.h"

#include <cstdint>
#include <cstring>

namespace scene_edit {

// The current route 0..9, or -1 when the stored index is out of range.
inline int currentRouteIndex() {
    const int r = projectHeader.currentSlot;
    return r >= 0 && r < kRouteCount ? r : -1;
}
// The current waypoint of route r, or -1 when it is not one of its waypoints.
inline int currentWaypointOf(int r) {
    if (r < 0 || r >= kRouteCount) return -1;
    const int w = projectHeader.currentPoint[r];
    return w >= 0 && w < trackCount(r) ? w : -1;
}
// Ten seconds of frames at the project's frame rate (truncated), within int16.
int16_t tenSecondsOfFrames();
// "Stage %d" (UI text 518) with `number` into `out` (32 units, terminated).
void defaultStageName(char16_t out[32], int number);
// Whether `name` is the default name of stage number `number`.
bool isDefaultStageName(const char16_t name[32], int number);

// A field of a stored record at its byte offset (records are little-endian dumps).
template <typename T, typename R>
T fieldAt(const R& record, int offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof v);
    return v;
}
template <typename T, typename R>
void setFieldAt(R& record, int offset, T v) {
    std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &v, sizeof v);
}

// The timeline at currentFrame: progress bar and time label.
void redrawTimelineAtCurrentFrame();
// The editor's own screen calls, each through its service when one is set.
void repaintEditorNow();
void presentWindowNow();
void drawSidePanelNow();
// invalidatePreview, then refreshPreviewFrame.
void refreshPreviewNow();

}  // namespace scene_edit
