// Timing queries: route and camera travel, stays and pauses, the total
// animation length, the frames at which points and camera keys are reached,
// and the camera curve of a key interval. Nothing here writes project state.
#include "project/frame_view.h"
#include "project/project_internal.h"

#include <climits>

namespace {

// Derives frame counts and key positions from the waypoint records and track keys. Sums are built
// in long long and saturated to int by this function at the public boundary. Most sums rest on two
// rules: a stage's travel time is the legDuration of the point that ends it, and waiting time
// belongs to points of pointKind 1. walkCameraKeys applies both to the camera keys for the two
// frame lookups, while the curve and flag queries find their key by key time through
// cameraKeyOfTime.
int toInt(long long v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v)); }

// The last point ends a stage even when its record is null, so callers must still test r before
// reading it.
bool isStageEnd(const WaypointRecord* r, int i, int n) { return i == n - 1 || (r && r->stageEnd == 1); }
bool isStop(const WaypointRecord* r, int i, int n) { return i == n - 1 || (r && r->pointKind == 1); }

// A pause counts only while its switch is on; a stored length behind a switched-off pause adds
// nothing.
long long countedPauses(const WaypointRecord* r) {
    if (!r) return 0;
    return (long long)(r->arrivalSwitch ? r->arrivalPause : 0) + (r->departureSwitch ? r->departurePause : 0);
}
long long stopPauses(const WaypointRecord* r) { return r ? countedPauses(r) + r->stay : 0; }

long long travelFrames(int slot) {
    const int n = trackCount(slot);
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
        const WaypointRecord* r = recordAt(slot, i);
        // With stage ends at points 2 and 4 of legDuration 50 and 75 the sum is 125; the
        // legDuration of the points between is ignored.
        if (r && isStageEnd(r, i, n)) sum += r->legDuration;
    }
    return sum;
}

// Sums `value` over the points of a slot that are stopovers (pointKind 1).
template <typename Value>
long long sumOverStopovers(int slot, Value value) {
    const int n = trackCount(slot);
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
        const WaypointRecord* r = recordAt(slot, i);
        if (r && r->pointKind == 1) sum += value(r);
    }
    return sum;
}

long long stayFrames(int slot) {
    return sumOverStopovers(slot, [](const WaypointRecord* r) { return (long long)r->stay; });
}

long long pauseFrames(int slot) { return sumOverStopovers(slot, countedPauses); }

// On an empty track this returns -1, so callers check the point count before using the result as
// an index.
int clampedPoint(int slot) {
    const int n = trackCount(slot);
    int c = projectHeader.currentPoint[slot];
    if (c < 0) c = 0;
    if (c > n - 1) c = n - 1;
    return c;
}

// Walks the camera keys; calls visit(i, reachedFrame, isStageEnd) until it returns true.
template <typename Visit>
int walkCameraKeys(Visit visit) {
    const int n = cameraKeyCount();
    // The waits of a stop are held in pending until the next stop, because a key's reached frame
    // is its arrival, before its own waits. If key 0 is a stop with a stay of 10 and key 1 a stop
    // ending a stage of 50 frames, key 1 is reached at 60.
    long long travel = 0, pauses = 0, pending = 0;
    for (int i = 0; i < n; ++i) {
        const WaypointRecord* r = recordAt(kCameraSlot, i);
        const bool end = isStageEnd(r, i, n);
        if (end && r) travel += r->legDuration;
        if (isStop(r, i, n)) {
            pauses += pending;
            pending = stopPauses(r);
        }
        int result = 0;
        if (visit(i, travel + pauses, end, &result)) return result;
    }
    // Reports that no visit ended the walk. A visitor must therefore not use INT_MIN as its own
    // result.
    return INT_MIN;
}

// The camera key whose interval contains `time` (channel-2 key times).
int cameraKeyOfTime(double time) {
    // Relies on key times in ascending order. With times 0, 10 and 20, a time of 10 gives key 1; a
    // time before the first key gives key 0.
    const int n = cameraKeyCount();
    const Key* keys = trackSlots[kCameraSlot].channels[kChViewLongitude].keys;
    int i = 0;
    while (i < n && keys[i].time <= time) ++i;
    return i > 0 ? i - 1 : 0;
}

}  // namespace

int routeTravelFrames() { return toInt(travelFrames(currentSlotIndex())); }
int cameraTravelFrames() { return toInt(travelFrames(kCameraSlot)); }
int routeStayFrames() { return toInt(stayFrames(currentSlotIndex())); }
int routePauseFrames() { return toInt(pauseFrames(currentSlotIndex())); }
int cameraStayFrames() { return toInt(stayFrames(kCameraSlot)); }

int stopLegDuration(int p) {
    const int slot = currentSlotIndex();
    const int n = trackCount(slot);
    if (n <= 0) return 0;
    // Looks forward from p for the end of its stage, since that point holds the duration. A p past
    // the last point falls through to the last record.
    for (int i = p < 0 ? 0 : p; i < n; ++i) {
        const WaypointRecord* r = recordAt(slot, i);
        if (isStageEnd(r, i, n)) return r ? r->legDuration : 0;
    }
    const WaypointRecord* last = recordAt(slot, n - 1);
    return last ? last->legDuration : 0;
}

int totalAnimationFrames() {
    // Routes and camera run side by side, so the longest of them sets the length, not their sum.
    long long best = 0;
    for (int r = 0; r < kRouteCount; ++r) {
        if (!routeObjects[r] || projectHeader.routeInUse[r] != 1) continue;
        const long long total = travelFrames(r) + stayFrames(r) + pauseFrames(r);
        if (total > best) best = total;
    }
    if (cameraKeyCount() >= 1) {
        const ProjectHeader& h = projectHeader;
        const bool shown = frameShowsCameraTrack() || h.viewMode == 1 || fullRenderActive == 1;
        // Camera mode 1 counts without further conditions; other modes up to 5 count only while
        // the camera track is shown.
        const bool counts = h.cameraMode == 1 || (shown && h.cameraMode <= 5);
        if (counts) {
            const long long camera = travelFrames(kCameraSlot) + stayFrames(kCameraSlot);
            if (camera > best) best = camera;
        }
    }
    return toInt(best);
}

// Adds the finished stages, the waits of earlier stops and the point's share of its own stage.
// That share follows the key times between the stage's two ends.
int currentWaypointFrame() {
    const int slot = currentSlotIndex();
    const int n = trackCount(slot);
    if (n < 2) return 0;
    const int c = clampedPoint(slot);
    const Key* times = trackSlots[slot].channels[kChLongitude].keys;
    long long frames = 0, pending = 0;
    double d = 0.0;
    for (int i = 0; i < c; ++i) {
        const WaypointRecord* r = recordAt(slot, i);
        if (isStageEnd(r, i, n)) {
            if (r) frames += r->legDuration;
            // d keeps the key time at which the latest finished stage ended; the interpolation
            // below starts there.
            d = times[i].time;
        }
        if (isStop(r, i, n)) {
            frames += pending;
            pending = stopPauses(r);
        }
    }
    frames += pending;
    const WaypointRecord* cur = recordAt(slot, c);
    // Half the stay places the frame in the middle of the stop.
    if (cur && cur->pointKind == 1) frames += (cur->arrivalSwitch ? cur->arrivalPause : 0) + cur->stay / 2;
    double result = double(frames);
    if (times[c].time > d) {
        int k = c;
        while (k < n - 1 && !isStageEnd(recordAt(slot, k), k, n)) ++k;
        const WaypointRecord* end = recordAt(slot, k);
        const double span = times[k].time - d;
        // For a stage of 100 frames between key times 0 and 50, a point at time 20 adds 100 * 20 /
        // 50 = 40. The span check prevents a division by zero.
        if (end && span > 0) result += end->legDuration * (times[c].time - d) / span;
    }
    return toInt((long long)result);
}

int currentCameraKeyFrame() {
    const int n = cameraKeyCount();
    if (n <= 0) return 0;
    const int k = clampedPoint(kCameraSlot);
    long long frames = 0;
    for (int i = 0; i <= k; ++i) {
        const WaypointRecord* r = recordAt(kCameraSlot, i);
        if (!r) continue;
        frames += r->legDuration;
        // The current key's own waits are left out, because the frame wanted is its arrival.
        if (i < k) frames += stopPauses(r);
    }
    return toInt(frames);
}

int cameraKeyAtFrame(int frame) {
    const int found = walkCameraKeys([frame](int i, long long reached, bool, int* result) {
        if (reached == frame) { *result = i; return true; }
        // A key already past the frame ends the search with -1, as only an exact hit counts.
        if (reached > frame) { *result = -1; return true; }
        return false;
    });
    return found == INT_MIN ? -1 : found;
}

int cameraKeyAtOrAfterFrame(int frame) {
    const int found = walkCameraKeys([frame](int i, long long reached, bool end, int* result) {
        if (end && reached >= frame) { *result = i; return true; }
        return false;
    });
    // When no stage end lies at or after the frame, the key count is returned. It is not a valid
    // index, so callers must check for it.
    return found == INT_MIN ? cameraKeyCount() : found;
}

int cameraKeyCurveAt(double time) {
    const WaypointRecord* r = cameraKeyCount() > 0 ? recordAt(kCameraSlot, cameraKeyOfTime(time)) : nullptr;
    if (!r) return 0;
    // Here 0 means no curve of its own and takes the project default; 1 gives 0, and other values
    // give 1.
    if (r->generatedCurve == 0) return projectHeader.defaultKeyCurve;
    return r->generatedCurve == 1 ? 0 : 1;
}

int cameraKeyFlagsAt(double time) {
    const WaypointRecord* r = cameraKeyCount() > 0 ? recordAt(kCameraSlot, cameraKeyOfTime(time)) : nullptr;
    return r ? r->generatedKeyFlags : 0;
}

int countKeyThumbnails() {
    int n = 0;
    for (const KeyThumbnail* t : keyThumbnails) n += t != nullptr;
    return n;
}
