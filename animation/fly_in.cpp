// Fly-in shifts: the routes wait at their starts for the length of the
// camera's fly-in, and the editor's frame moves onto the camera's timeline.
// A first stay is a uint16: what is added is limited to what fits, and is
// remembered per route, so taking the fly-in off gives back the exact stay.
#include "animation/animation_internal.h"

#include <cmath>

namespace {

// Frames added to each route's first stay by the hold and by the start shift.
uint16_t gHoldAdded[kRouteCount];
uint16_t gShiftAdded[kRouteCount];

bool flyInChosen() {
    return flyInMove(anim::flyInPreset()) != nullptr && anim::keyCount(kCameraSlot) >= 1;
}

double flyInLengthFrames() { return projectHeader.frameRate * flyLengthSeconds(anim::flyInLength()); }

uint16_t holdFrames() {
    const double l = std::trunc(flyInLengthFrames());
    return l <= 0 ? 0 : (l >= 65535 ? 65535 : uint16_t(l));
}

void addToFirstStays(uint16_t hold, uint16_t added[kRouteCount]) {
    for (int r = 0; r < kRouteCount; ++r) {
        added[r] = 0;
        WaypointRecord* first = anim::keyCount(r) >= 1 ? trackRecord(r, 0) : nullptr;
        if (!first) continue;
        const uint16_t room = uint16_t(65535 - first->stay);
        added[r] = hold < room ? hold : room;
        first->stay = uint16_t(first->stay + added[r]);
    }
}

void takeFromFirstStays(uint16_t added[kRouteCount]) {
    for (int r = 0; r < kRouteCount; ++r) {
        WaypointRecord* first = anim::keyCount(r) >= 1 ? trackRecord(r, 0) : nullptr;
        if (first) first->stay = uint16_t(first->stay - (added[r] < first->stay ? added[r] : first->stay));
        added[r] = 0;
    }
}

}  // namespace

void applyFlyInHold(uint8_t direction) {
    if (direction != 0) {
        takeFromFirstStays(gHoldAdded);
        return;
    }
    const ProjectHeader& h = projectHeader;
    const bool cameraDrives = anim::cameraTabOrView() || cameraViewRendering == 1;
    if (!flyInChosen() || !cameraDrives || h.cameraMode == 1) {
        for (uint16_t& a : gHoldAdded) a = 0;
        return;
    }
    addToFirstStays(holdFrames(), gHoldAdded);
}

void shiftRouteStartsByFlyIn(uint8_t direction) {
    if (direction == 0) {
        if (routeStartsShifted != 0 || !flyInChosen()) return;
        addToFirstStays(holdFrames(), gShiftAdded);
        routeStartsShifted = 1;
        return;
    }
    if (routeStartsShifted != 1) return;
    takeFromFirstStays(gShiftAdded);
    routeStartsShifted = 0;
}

void shiftCurrentFrameByFlyIn(uint8_t direction) {
    double frame = currentFrame;
    if (flyInChosen() && projectHeader.cameraMode != 1) {
        const double l = flyInLengthFrames();
        frame = std::trunc(direction == 0 ? frame + l : frame - l);
    }
    const double total = totalAnimationFrames();
    if (frame < 0) frame = 0;
    if (frame > total) frame = total;
    currentFrame = int32_t(frame);
}
