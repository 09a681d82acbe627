// Camera flight and pose: the editor camera moves to a new place in a
// 1000-ms linear flight of its six values and the current frame, never more
// than half a turn the long way round in longitude.
#include "animation/animation_internal.h"

#include <cmath>

// Moves the editor camera by interpolating between two sets of seven values kept in one shared
// flight record. startCameraFlight fills both ends and marks the flight active; repeated calls of
// stepCameraFlight set the view from the elapsed time and clear the mark on arrival. Starting
// again during a flight replaces it, beginning at the camera's present viewpoint.
CameraFlight cameraFlight;

namespace {

constexpr uint32_t kFlightMs = 1000;

uint32_t nowMs() { return animationServices().milliseconds ? animationServices().milliseconds() : 0; }

}  // namespace

double startCameraFlight(int useGivenTarget, double lonDeg, double latDeg) {
    CameraFlight& f = cameraFlight;
    f.active = 1;
    f.startTime = nowMs();
    const anim::Viewpoint v = anim::cameraViewpoint();
    f.start[0] = v.lon;
    f.start[1] = v.lat;
    f.start[2] = v.range;
    f.start[3] = v.pitch;
    f.start[4] = v.heading;
    f.start[5] = v.roll;
    if (useGivenTarget != 1) {
        const int slot = anim::currentTrack();
        int k = projectHeader.currentPoint[slot];
        const int n = anim::keyCount(slot);
        if (k >= n) k = n - 1;
        if (k < 0) k = 0;
        lonDeg = anim::channelOf(slot, kChLongitude).keys[k].value;
        latDeg = anim::channelOf(slot, kChLatitude).keys[k].value;
    }
    f.target[0] = lonDeg;
    f.target[1] = latDeg;
    for (int i = 2; i < 6; ++i) f.target[i] = f.start[i];
    f.start[6] = currentFrame;
    f.target[6] = currentWaypointFrame();
    // The start is unwrapped rather than the target, so the flight ends on exactly the longitude
    // asked for: from 170 to -170 the start becomes -190 and the camera turns 20 degrees.
    f.start[0] = anim::unwrapLongitude(f.target[0], f.start[0]);
    return f.start[0];
}

void stepCameraFlight() {
    CameraFlight& f = cameraFlight;
    if (f.active != 1) return;
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps past
    // zero.
    const uint32_t e = nowMs() - f.startTime;
    double v[7];
    if (e >= kFlightMs) {
        f.active = 0;
        for (int i = 0; i < 7; ++i) v[i] = f.target[i];
    } else {
        // At e = 250 this gives three quarters of the start plus one quarter of the target.
        for (int i = 0; i < 7; ++i) v[i] = ((kFlightMs - e) * f.start[i] + e * f.target[i]) / kFlightMs;
    }
    anim::setViewpoint(v[1], v[0], v[2], v[4], v[3], v[5]);
    ProjectHeader& h = projectHeader;
    if (h.viewMode != 1) {
        h.editorView[0] = v[1];
        h.editorView[1] = v[0];
        h.editorView[2] = v[2];
        h.editorView[3] = v[4];
        h.editorView[4] = v[3];
        h.editorViewSixth = v[5];
    }
    if (f.start[6] != f.target[6]) {
        currentFrame = int32_t(std::trunc(v[6]));
        if (projectServices().redrawTimelineBar) projectServices().redrawTimelineBar();
    }
}

double setCameraPoseLonLat(double lonDeg, double latDeg) {
    cameraEditValues.latitude = latDeg;
    // Stays within half a turn of the longitude already in the editor, so 350 followed by 10 is
    // stored as 370.
    cameraEditValues.longitude = anim::unwrapLongitude(cameraEditValues.longitude, lonDeg);
    return cameraEditValues.longitude;
}
