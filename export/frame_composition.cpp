// frame_composition.cpp: renderFrameAt and updateSceneForTime, the stopover
// walk that turns a field index into a position along each track, and the
// track position state that the animation's updaters read.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "animation/animation.h"
#include "export/export_run.h"
#include "export/frame_composition.h"
#include "project/globe_view.h"
#include "undo/undo.h"

// Turns a field index into a position on each track and poses the scene there through one shared
// pose record. renderFrameAt() sets the simulation time and overlays, then makes the track slots
// current one after another for updateSceneForTime(), which scales the field to samples and either
// poses the track's end or walks its waypoints. The updaters take no arguments, so positions and
// pose flags must be in trackPositionState before they run.
TrackPositionState trackPositionState;

namespace {

constexpr double kSamples = kTrackLength;          // samples of a whole track
constexpr double kLowRouteRangeM = 62500.0;        // camera range under which route lines sink
constexpr double kRouteAltitudeM = 5.0;

// The scene settings, route line and altitude entries start out null. Installing a table replaces
// all entries at once, so to change one, start from a copy of framePosingServices().
FramePosingServices posing = posingServicesWithAnimation();

// Pause and stay lengths of a waypoint in samples (0 for points that are not stopovers).
struct StopLengths {
    double arrival = 0, stay = 0, departure = 0;
};

// The factor 2 turns frames into fields: at 10 samples per field, a stay of 25 frames is 500
// samples. A pause counts only when its switch is on, while the stay always counts at a stopover.
StopLengths stopLengths(const WaypointRecord* r, double samplesPerField) {
    StopLengths s;
    if (!r || r->pointKind != 1) return s;
    if (r->arrivalSwitch != 0) s.arrival = double(r->arrivalPause) * samplesPerField * 2.0;
    if (r->departureSwitch != 0) s.departure = double(r->departurePause) * samplesPerField * 2.0;
    s.stay = double(r->stay) * samplesPerField * 2.0;
    return s;
}

// Effect progress of a running pause: kind 1 counts 0..255, the others 0..1.
double effectFraction(int kind, double fraction) { return kind == 1 ? 255.0 * fraction : fraction; }

void runUpdaters() {
    if (posing.updateRouteSymbol) posing.updateRouteSymbol();
    if (posing.updateWaypointMedia) posing.updateWaypointMedia();
    if (posing.updateFreeObjectsAndTexts) posing.updateFreeObjectsAndTexts();
}

// Route lines sink towards the ground when the camera comes close.
void placeRouteLinesForCamera() {
    double view[6] = {0, 0, 0, 0, 0, 0};
    if (auto f = globeViewServices().getCameraViewpoint) f(view);
    const double range = view[2];
    // The altitude falls in proportion below the limit, without a jump at it: 31,250 m of range
    // gives 2.5 m. If no viewpoint service is installed, the range stays 0 and the lines go to
    // altitude 0.
    const double altitude = range < kLowRouteRangeM ? kRouteAltitudeM * range / kLowRouteRangeM : kRouteAltitudeM;
    if (!posing.setRouteAltitude) return;
    for (int r = 0; r < kRouteCount; ++r)
        if (routeObjects[r]) posing.setRouteAltitude(r, altitude);
}

// The camera at the field on the camera track: UndoServices::applyCameraTrack,
// or the animation's own where none is installed.
void poseCameraTrack(int cameraKey, int keyPoseFlag) {
    if (undoServices().applyCameraTrack)
        undoServices().applyCameraTrack(cameraKey, keyPoseFlag);
    else
        applyCameraTrack(cameraKey, keyPoseFlag);
}

void poseCamera(int cameraKey, int keyPoseFlag) {
    poseCameraTrack(cameraKey, keyPoseFlag);
    // Reads the camera's range back from the globe, so the camera has to be posed first.
    placeRouteLinesForCamera();
    if (posing.applyFrameSceneSettings) posing.applyFrameSceneSettings();
}

// Sets where track t stands; the camera track poses the camera, routes draw their line.
void standAt(int t, double position, int cameraKey, int keyPoseFlag) {
    TrackPositionState& s = trackPositionState;
    s.routeDrawPos[t] = position;
    // drawFrameRouteLine takes the end of the line from trackTime, so this precedes the call. It
    // is also given the clock position, which goes on running during stops while the line stands
    // still.
    trackTime[t] = position;
    if (t == kCameraSlot) {
        poseCamera(cameraKey, keyPoseFlag);
    } else if (posing.drawFrameRouteLine) {
        posing.drawFrameRouteLine(t, s.routeClockPos[t]);
    }
}

// The stay keeps the head object's media shown unless nothing closes it: no
// arrival effect, no departure pause and an open stay (the first waypoint, or
// the last earlier head-object change that is not "off").
bool stayMediaHidden(int t, int j, const WaypointRecord* r, double departure) {
    if (r->arrivalSwitch != 0 || departure != 0) return true;
    bool open = j == 0;
    for (int m = j - 1; m >= 0 && !open; --m) {
        const WaypointRecord* earlier = trackRecord(t, m);
        // Kinds 0 and 3 leave the decision to a still earlier waypoint. The first other kind
        // settles it, with 4 meaning closed; if there is none, the media is hidden.
        if (!earlier || earlier->headObjectKind == 0 || earlier->headObjectKind == 3) continue;
        open = earlier->headObjectKind != 4;
        break;
    }
    return !open;
}

// The end of a track: line complete, symbol at the end.
void poseTrackEnd(int t, int count, int cameraKey, int keyPoseFlag) {
    FramePose& p = trackPositionState.pose;
    if (t == kCameraSlot) {
        standAt(t, kSamples, cameraKey, keyPoseFlag);
        return;
    }
    p.routeHeadPhase = 1;
    standAt(t, kSamples, cameraKey, keyPoseFlag);
    const WaypointRecord* last = trackRecord(t, count - 1);
    // Raised for this one run of the updaters and lowered again after it, so the next track does
    // not inherit it.
    if (last && last->arrivalSwitch != 0) p.headObjectHidden = 1;
    runUpdaters();
    p.headObjectHidden = 0;
}

// Walks the stopovers of track t at field index i; true when a window took the field.
bool walkStopovers(int t, int i, int count, int cameraKey, int keyPoseFlag) {
    TrackPositionState& s = trackPositionState;
    FramePose& p = s.pose;
    const Key* keys = trackSlots[t].channels[kChLongitude].keys;
    const bool route = t != kCameraSlot;
    for (int j = 0; j < count; ++j) {
        // Read anew in each round, because the position shrinks by every stop passed. Key times
        // count travel only. With a stop at 5000 of arrival 200, stay 400 and departure 100,
        // position 5300 falls into the stay.
        const double T = s.routeSamplePos[t];
        const double K = keys[j].time;
        const WaypointRecord* r = trackRecord(t, j);
        p.fadeOutState = p.fadeInState = 0;
        p.stayActive = 0;
        p.currentStopIndex = j;
        const StopLengths len = stopLengths(r, p.trackTimePerField);
        const int arrivalKind = r ? r->arrivalSwitch : 0, departureKind = r ? r->departureSwitch : 0;
        // Still on the way to this waypoint, or exactly at it with no arrival pause to run.
        // Position 5000 at key 5000 thus counts as travelling, and the stay begins with the next
        // field.
        if (K > T || (T == K && len.arrival == 0)) {
            p.routeHeadPhase = 1;
            standAt(t, T, cameraKey, keyPoseFlag);
            if (!route) return true;
            if (i == 0) {
                p.fadeInState = departureKind;
                // The departure switch can be on with a pause length of 0, hence the guard against
                // dividing by zero.
                const double d = len.departure > 0 ? (T - (K + len.arrival + len.stay)) / len.departure : 0.0;
                p.fadeProgress = effectFraction(departureKind, d);
            }
            runUpdaters();
            return true;
        }
        if (T <= K + len.arrival) {
            p.routeHeadPhase = 3;
            standAt(t, K, cameraKey, keyPoseFlag);
            p.fadeOutState = arrivalKind;
            // The arrival effect runs backwards, from 1 at the key to 0: 50 samples into a pause
            // of 200 gives 0.75. The length cannot be 0 here, since the test above has then taken
            // every position up to the key.
            p.fadeProgress = effectFraction(arrivalKind, 1.0 - (T - K) / len.arrival);
            if (route) runUpdaters();
            return true;
        }
        if (T <= K + len.arrival + len.stay) {
            p.stayActive = 1;
            p.routeHeadPhase = 0;
            // With the key at 5000, an arrival of 200 and a stay of 400, the second half starts at
            // 5400.
            p.staySecondHalf = T >= K + len.arrival + len.stay / 2.0 ? 1 : 0;
            standAt(t, K, cameraKey, keyPoseFlag);
            p.headObjectHidden = stayMediaHidden(t, j, r, len.departure) ? 1 : 0;
            if (route) runUpdaters();
            p.headObjectHidden = 0;
            return true;
        }
        if (T <= K + len.arrival + len.stay + len.departure) {
            p.routeHeadPhase = 2;
            standAt(t, K, cameraKey, keyPoseFlag);
            p.fadeInState = departureKind;
            // The departure effect counts upwards: 25 samples into a pause of 100 gives 0.25, or
            // 63.75 for kind 1.
            p.fadeProgress = effectFraction(departureKind, (T - (K + len.arrival + len.stay)) / len.departure);
            if (route) runUpdaters();
            return true;
        }
        // The field lies beyond this stop, so its whole length comes off and the rest can be
        // compared with the next key: 6000 less 700 is 5300.
        s.routeSamplePos[t] -= len.arrival + len.stay + len.departure;
    }
    // Reached when the position lies past the last key, and at once for a track without waypoints.
    return false;
}

// A frame has two fields, so field 50 at 25 frames per second is 1 second. A missing frame rate
// gives 0 instead of a division by zero.
double fieldSeconds(int64_t fieldIndex) {
    const double fps = projectHeader.frameRate;
    return fps > 0 ? double(fieldIndex) / (2.0 * fps) : 0.0;
}

double overlaySeconds = 0;

void refreshOverlays() {
    const auto start = std::chrono::steady_clock::now();
    updateExportOverlays(kOverlayInFrames);
    overlaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setSimulationTime(double seconds) {
    if (ExportRenderTarget* target = exportRenderTarget()) target->setSimulationTime(seconds);
}

}  // namespace

FramePosingServices posingServicesWithAnimation() {
    FramePosingServices framePosing{};
    framePosing.applyFlyInHold = applyFlyInHold;
    framePosing.updateRouteSymbol = updateRouteSymbol;
    framePosing.updateWaypointMedia = updateWaypointMedia;
    framePosing.updateFreeObjectsAndTexts = updateFreeObjectsAndTexts;
    return framePosing;
}

void setFramePosingServices(const FramePosingServices& services) { posing = services; }
const FramePosingServices& framePosingServices() { return posing; }

void updateSceneForTime(int fieldIndex, int keyPoseFlag, int cameraKey) {
    TrackPositionState& s = trackPositionState;
    FramePose& p = s.pose;
    // The slot indexes the position arrays, so an out-of-range value is brought to the nearest
    // valid track.
    const int t = std::clamp(projectHeader.currentSlot, 0, kTrackSlotCount - 1);
    const int count = trackCount(t);
    // The pose is shared by all tracks, so what the previous one left must be cleared.
    p.routeHeadPhase = 1;
    p.fadeOutState = p.fadeInState = 0;
    p.staySecondHalf = 0;
    const int64_t travel = routeTravelFrames();
    const int64_t frames = travel + routeStayFrames() + routePauseFrames();
    const int64_t lastField = 2 * frames;
    // A track without travel stands at its end for every field (its stays
    // and pauses have no positions to cover).
    const bool atEnd = int64_t(fieldIndex) >= lastField || (travel <= 0 && frames > 0);
    // Only travel is spread over the track's length; stops come on top. With 1000 travel frames a
    // field is 10 samples, and 100 frames of stay bring the last field, 2200, to 22,000, which the
    // walk reduces by 2000 to 20,000.
    p.trackTimePerField = travel > 0 ? kSamples / (2.0 * double(travel)) : kSamples;
    s.routeSamplePos[t] = s.routeClockPos[t] = double(fieldIndex) * p.trackTimePerField;
    // This does not replace the steps below: a track with one waypoint still goes on to the end
    // pose or the walk. The camera is posed here even without any key.
    if (count == 0 || count == 1) {
        if (count == 0) {
            if (posing.updateFreeObjectsAndTexts) posing.updateFreeObjectsAndTexts();
        } else {
            if (posing.updateRouteSymbol) posing.updateRouteSymbol();
            if (posing.updateWaypointMedia) posing.updateWaypointMedia();
        }
        if (t == kCameraSlot) {
            poseCameraTrack(cameraKey, keyPoseFlag);
            if (posing.applyFrameSceneSettings) posing.applyFrameSceneSettings();
        }
    }
    // A route without waypoints is kept out, because poseTrackEnd() reads the record at count - 1.
    // The camera returns before that read.
    if (atEnd && (t == kCameraSlot || count > 0)) {
        poseTrackEnd(t, count, cameraKey, keyPoseFlag);
        return;
    }
    walkStopovers(t, fieldIndex, count, cameraKey, keyPoseFlag);
}

double overlayRefreshSeconds() { return overlaySeconds; }

void renderFrameAt(int fieldIndex, int keyPoseFlag) {
    // Points the animation at this pose before any updater runs. updateSceneForTime() does not do
    // so itself.
    useFramePose(&trackPositionState.pose);
    ProjectHeader& h = projectHeader;
    const int savedTrack = h.currentSlot;
    if (fieldIndex <= 0) {
        for (int pass = 0; pass < 2; ++pass) {
            resetParticleSystems();
            setSimulationTime(0.0);
        }
    } else {
        setSimulationTime(fieldSeconds(fieldIndex));
    }
    refreshOverlays();
    // Paired with the call passing 1 at the end, so a return added in between would leave the pair
    // open.
    if (posing.applyFlyInHold) posing.applyFlyInHold(0);
    // Both fields of a frame share a key: fields 6 and 7 give frame 3.
    const int cameraKey = cameraKeyAtFrame(fieldIndex / 2);
    // The camera goes first because its range sets the altitude of the route lines.
    for (int n = kCameraSlot; n >= 0; --n) {
        h.currentSlot = n;
        const int64_t lastField =
            2 * (int64_t(routeTravelFrames()) + int64_t(routeStayFrames()) + int64_t(routePauseFrames()));
        // Taken from the unlimited field index, so this clock keeps running after the track has
        // reached its end, while the position below stops at lastField.
        trackPositionState.pose.animationMilliseconds[n] = fieldSeconds(fieldIndex) * 1000.0;
        // Route 0 takes part without being marked in use. The others need the mark and an existing
        // route object, with the index checked against kRouteCount before that table is read.
        const bool takesPart =
            n == kCameraSlot || n == 0 || (h.routeInUse[n] == 1 && n < kRouteCount && routeObjects[n]);
        if (takesPart) updateSceneForTime(int(std::min<int64_t>(fieldIndex, lastField)), keyPoseFlag, cameraKey);
        if (n == kCameraSlot && globeViewServices().getCameraRange) globeViewServices().getCameraRange(1);
    }
    // updateSceneForTime() works on the current slot, so the loop had to change it; the caller's
    // selection is put back here.
    h.currentSlot = savedTrack;
    if (posing.applyFlyInHold) posing.applyFlyInHold(1);
}
