// Track recalculation (key times from legs and great-circle distances) and
// frame-rate retiming of every frame count of the project.
#include "project/project_internal.h"

#include <cmath>

namespace {

constexpr double kEarthRadiusM = 6378137.0;   // sphere of the distance sums
constexpr double kDistanceStep = 0.0000001;   // keeps cumulative distances strictly increasing
constexpr double kPi = 3.141592653589793;

// Shared by the functions below: computeCumulativeDistances fills it and recalculateTrackTimes
// reads it straight after, so two slots cannot be worked on at once. The extra entry holds the
// total.
double cumulative[kMaxTrackPoints + 1];       // scratch: distances of one slot, metres

double radians(double deg) { return deg / 180.0 * kPi; }

// Haversine distance in metres between two points given in degrees; the
// cosines of the latitudes are passed in (each point's is used twice).
double greatCircleM(double lat1, double lon1, double cosLat1, double lat2, double lon2, double cosLat2) {
    const double sLat = std::sin((radians(lat2) - radians(lat1)) / 2);
    const double sLon = std::sin((radians(lon2) - radians(lon1)) / 2);
    double h = sLat * sLat + cosLat1 * cosLat2 * sLon * sLon;
    // Rounding can push h a hair outside 0..1; sqrt(1 - h) must stay real.
    if (!(h >= 0.0)) h = 0.0;
    // The negated test above also turns NaN into 0, that is, no distance.
    if (h > 1.0) h = 1.0;
    // One degree of longitude on the equator gives about 111319.5 metres.
    return 2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * kEarthRadiusM;
}

// Needs n of at least 1, because the first latitude is read before the loop.
void computeCumulativeDistances(int slot, int n) {
    const int lonCh = slot == kCameraSlot ? kChViewLongitude : kChLongitude;
    const int latCh = slot == kCameraSlot ? kChViewLatitude : kChLatitude;
    const Key* lon = trackSlots[slot].channels[lonCh].keys;
    const Key* lat = trackSlots[slot].channels[latCh].keys;
    double s = 0.0;
    double cosPrevious = std::cos(radians(lat[0].value));
    for (int i = 0; i < n; ++i) {
        // The first point is paired with itself, so cumulative[0] is 0.
        const int p = i == 0 ? 0 : i - 1;
        const double cosLat = std::cos(radians(lat[i].value));
        s += greatCircleM(lat[p].value, lon[p].value, cosPrevious, lat[i].value, lon[i].value, cosLat);
        cosPrevious = cosLat;
        cumulative[i] = s;
        // Points at the same place would give equal sums and later a division by zero. Three
        // identical points yield 0, 0.0000001 and 0.0000002.
        if (i > 0 && cumulative[i] == cumulative[i - 1]) {
            s += kDistanceStep;
            cumulative[i] = s;
        }
    }
    // The total lies one step beyond the last point, so it is above zero even for a track that
    // never moves.
    cumulative[n] = s + kDistanceStep;
}

void setKeyTime(int slot, int point, double time) {
    for (KeyChannel& ch : trackSlots[slot].channels) ch.keys[point].time = time;
}

bool isTimedEnd(const WaypointRecord* r) { return r && r->stageEnd == 1; }

}  // namespace

void recalculateTrackTimes() {
    const int s = currentSlotIndex();
    const int n = trackCount(s);
    if (n < 2 || n > kMaxTrackPoints) return;
    // The camera track gets its times here in mode 1 alone; in other modes its keys are left as
    // they are.
    if (s == kCameraSlot && projectHeader.cameraMode != 1) return;
    computeCumulativeDistances(s, n);
    const double total = cumulative[n];
    for (int j = 1; j <= n - 2; ++j) pointPositions[s][j] = cumulative[j] * kTrackLength / total;

    // Sum of leg frames in a wide type, so many long legs cannot overflow it.
    long long travel = 0;
    for (int j = 0; j < n; ++j) {
        const WaypointRecord* r = recordAt(s, j);
        if (r && (r->stageEnd == 1 || j == n - 1)) travel += r->legDuration;
    }
    if (travel == 0) {
        // No travel frames: the track gets no time from its legs, so its
        // points are spread by distance alone instead of dividing by zero.
        for (int j = 1; j <= n - 2; ++j) setKeyTime(s, j, pointPositions[s][j]);
    } else {
        // c and t are the distance and time at which the running stage starts; k is its first
        // point still without a time.
        double c = cumulative[0], t = 0.0;
        int k = 1;
        for (int j = 1; j < n; ++j) {
            const WaypointRecord* r = recordAt(s, j);
            if (!isTimedEnd(r)) continue;
            // The stage's share of the track: legs of 100 and 300 frames get a quarter and three
            // quarters of kTrackLength.
            const double e = r->legDuration * double(kTrackLength) / double(travel);
            const double span = cumulative[j] - c;
            // Inside a stage, time follows distance. With points at 0, 10 and 40 metres and one
            // stage, the middle point gets a quarter of e. span is above zero because the sums
            // strictly increase.
            for (int m = k; m <= j; ++m) setKeyTime(s, m, t + (cumulative[m] - c) * e / span);
            c = cumulative[j];
            t += e;
            k = j + 1;
        }
    }
    // Both ends are pinned to exact values, which removes rounding and covers the loops above that
    // skip them.
    setKeyTime(s, 0, 0.0);
    pointPositions[s][0] = 0.0;
    setKeyTime(s, n - 1, kTrackLength);
    pointPositions[s][n - 1] = kTrackLength;
}

void recalculateAllTracks() {
    if (projectServices().clearGroundHeightRequests) projectServices().clearGroundHeightRequests();
    if (projectHeader.cameraMode == 0 && projectServices().regenerateCameraTrack)
        projectServices().regenerateCameraTrack();
    // recalculateTrackTimes works on the current slot, so the loop switches it and the user's
    // selection is put back at the end.
    const int saved = projectHeader.currentSlot;
    const int total = totalAnimationFrames();
    if (currentFrame > total) currentFrame = total;
    for (int slot = 0; slot < kTrackSlotCount; ++slot) {
        projectHeader.currentSlot = slot;
        recalculateTrackTimes();
    }
    if (projectServices().regenerateCameraTrack) projectServices().regenerateCameraTrack();
    projectHeader.currentSlot = saved;
}

// ---- Retiming -----------------------------------------------------------------------
namespace {

template <typename T>
void scaleField(T& v, double f) { v = clampToField<T>(double(v) * f); }

void scaleRecordPauses(WaypointRecord* r, double f) {
    // legDuration is left out because retimeForFrameRate treats it separately.
    scaleField(r->arrivalPause, f);
    scaleField(r->departurePause, f);
    scaleField(r->objectFadeIn, f);
    scaleField(r->objectStop, f);
    scaleField(r->objectFadeOut, f);
    scaleField(r->textFadeIn, f);
    scaleField(r->textStop, f);
    scaleField(r->textFadeOut, f);
    scaleField(r->stay, f);
}

int clampCount(int n, int capacity) { return n < 0 ? 0 : (n > capacity ? capacity : n); }

}  // namespace

void retimeForFrameRate(double oldFrameRate, double newFrameRate) {
    const double f = newFrameRate / oldFrameRate;
    // Checked after the division, since a zero old rate gives infinity or NaN in floating point.
    // The new rate must be positive: zero would turn the frame counts into 0.
    if (!(oldFrameRate > 0) || !std::isfinite(f)) return;
    ProjectHeader& h = projectHeader;
    // From 25 to 50 frames per second f is 2, so 250 frames become 500 and still last ten seconds.
    // The header's frameRate is not written here.
    scaleField(currentFrame, f);
    // Easy mode keeps its points in slot 0 and has its own stage durations, so the route and
    // free-element tables are skipped.
    if (h.easyAssist == 1) {
        for (int i = 0; i < clampCount(h.easyStageCount, kMaxEasyStages); ++i) scaleField(h.easyStageDuration[i], f);
        for (int p = 0; p < kMaxTrackPoints; ++p)
            if (WaypointRecord* r = recordAt(0, p)) scaleRecordPauses(r, f);
        return;
    }
    for (int route = 0; route < kRouteCount; ++route)
        for (int i = 0; i < clampCount(h.stageCount[route], kMaxStages); ++i) scaleField(h.stageDuration[route][i], f);
    for (int slot = 0; slot < kTrackSlotCount; ++slot) {
        for (int p = 0; p < kMaxTrackPoints; ++p) {
            WaypointRecord* r = recordAt(slot, p);
            if (!r) continue;
            scaleRecordPauses(r, f);
            if (r->stageEnd == 1) scaleField(r->legDuration, f);
        }
    }
    for (int i = 0; i < kMaxFreeObjects; ++i) {
        // A scene node marks the entry as in use; entries without one keep their old values.
        if (!FreeObjectSceneNodes[i]) continue;
        scaleField(freeObjectRecords[i].fadeIn, f);
        scaleField(freeObjectRecords[i].stop, f);
        scaleField(freeObjectRecords[i].fadeOut, f);
    }
    for (int i = 0; i < kMaxFreeTexts; ++i) {
        if (!FreeTextSceneNodes[i]) continue;
        scaleField(freeTextRecords[i].fadeIn, f);
        scaleField(freeTextRecords[i].stop, f);
        scaleField(freeTextRecords[i].fadeOut, f);
    }
    const int total = totalAnimationFrames();
    // Each duration is converted on its own, so the new total can end up below the scaled current
    // frame.
    if (currentFrame > total) currentFrame = total;
}
