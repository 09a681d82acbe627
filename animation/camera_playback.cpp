// Camera track playback: the camera pose for the camera time or for one key,
// applied to the globe, with the camera panel's values, the sky date and the
// sun kept in step. trackTime[10] leaves applyCameraTrack as it came in.
#include "animation/animation_internal.h"

#include <cmath>

namespace {

// Both entry points build a six-value Pose, copy it into cameraEditValues and hand it to the
// viewpoint. applyCameraTrack reads the pose straight from a key when asked to snap; otherwise
// calmPose or evaluatedPose computes it at trackTime[kCameraSlot]. showCurrentCameraKey works from
// the current point instead, or passes the work to applyCameraTrack. The helpers take their time
// from the shared trackTime array rather than from a parameter, so they overwrite entries to
// sample other moments and must put them back.
struct Pose {
    double v[6];            // lon, lat, range, pitch, heading, roll
};

// Calm movement applies only to these modes; in modes 1 and 2 the calm level is ignored.
bool automaticFamily(int mode) { return mode == 0 || mode == 3 || mode == 4 || mode == 5; }

// Longitude and latitude of the camera at trackTime[10] by the interval's curve choice.
void cameraPositionAt(double* lon, double* lat, bool prepare) {
    const int mode = projectHeader.cameraMode;
    // Modes 0 and 2 choose the curve from the key at the current time; the other modes use one
    // path kind throughout.
    const int curve = (mode == 0 || mode == 2) ? cameraKeyCurveAt(trackTime[kCameraSlot]) : anim::pathKind();
    if (curve == 1) {
        if (prepare) prepareCameraPathPoints();
        double h;
        interpolateCameraPosition(lon, lat, &h);
    } else {
        *lon = evalCameraChannel(kChViewLongitude);
        *lat = evalCameraChannel(kChViewLatitude);
    }
}

void poseAngles(Pose& p) {
    p.v[2] = evalCameraChannel(kChRange);
    p.v[3] = evalCameraChannel(kChPitch);
    p.v[5] = evalCameraChannel(kChHorizon);
    p.v[4] = evalCameraChannel(kChAzimuth);
}

// Only raises requests and never clears them, so a request set earlier survives a call that does
// not need it.
void raiseFollowRequests() {
    if (projectHeader.cameraFollows == 0) lookAtRequest = 1;
    if (projectHeader.cameraMode == 4) droneHeadingRequest = 1;
}

// Calm movement: the position averaged over a window around the eased time.
void calmPose(Pose& p) {
    easeCameraTime();
    const double t = trackTime[kCameraSlot];
    const int travel = routeTravelFrames();
    // With a track length of 20000, 500 travel frames and 25 frames per second, perField is 20 and
    // w is 1000, one second of travel on each side. Level 1 cuts that to 250 and level 2 to about
    // 333. With no travel the window becomes huge and the limits below clip it.
    const double perField = travel > 0 ? double(kTrackLength) / (2.0 * travel) : kTrackLength;
    double w = perField * 2 * roundedFrameRate();
    const int level = anim::calmMovementLevel();
    if (level == 1) w /= 4;
    else if (level == 2) w /= 3;
    const int n = anim::keyCount(kCameraSlot);
    double first = 0, last = n > 0 ? anim::keyTime(kCameraSlot, n - 1) : 0;
    // The window may not reach before the first key without bit 0x04; a key with no record counts
    // as such a key.
    for (int i = 0; i < n; ++i) {
        const WaypointRecord* r = trackRecord(kCameraSlot, i);
        if (!r || !(r->generatedKeyFlags & 0x04)) {
            first = std::trunc(anim::keyTime(kCameraSlot, i));
            break;
        }
    }
    // It also ends at the key before the first one with bit 0x08. Starting at 1 keeps i - 1 valid.
    for (int i = 1; i < n; ++i) {
        const WaypointRecord* r = trackRecord(kCameraSlot, i);
        if (r && (r->generatedKeyFlags & 0x08)) {
            last = std::trunc(anim::keyTime(kCameraSlot, i - 1));
            break;
        }
    }
    double lo = t - w, hi = t + w;
    if (lo >= last || first >= hi) {
        cameraPositionAt(&p.v[0], &p.v[1], true);
    } else {
        // Whatever is cut from one end is also taken from the other, so the window stays centred
        // on t. With t = 300, w = 1000 and first = 0, the range -700 to 1300 becomes 0 to 600.
        if (first > lo) {
            hi -= first - lo;
            lo = first;
        }
        if (hi > last) {
            lo += hi - last;
            hi = last;
        }
        const double step = (hi - lo) / 50;
        trackTime[kCameraSlot] = lo;
        double refLon, lat;
        // Gives the reference longitude for the first sample and prepares the path points once, so
        // the 50 samples can pass false.
        cameraPositionAt(&refLon, &lat, true);
        int wraps = 0;
        double lonSum = 0, latSum = 0;
        for (int j = 0; j < 50; ++j) {
            trackTime[kCameraSlot] = lo + j * step;
            double lon;
            cameraPositionAt(&lon, &lat, false);
            // Unwraps the longitude so that averaging works across the date line: after 179, a
            // sample of -179 adds 181, and the mean stays near 180 instead of falling to 0. The
            // result can therefore lie beyond 180.
            if (refLon - lon >= 180) ++wraps;
            else if (refLon - lon <= -180) --wraps;
            refLon = lon;
            lonSum += lon + 360.0 * wraps;
            latSum += lat;
        }
        p.v[0] = lonSum / 50;
        p.v[1] = latSum / 50;
        // The angles below are not averaged; they are read at the eased time, so it must be back
        // in place first.
        trackTime[kCameraSlot] = t;
    }
    poseAngles(p);
    raiseFollowRequests();
}

// The camera follows route 1 on an interval without flags.
void followRoute1(Pose& p, double t) {
    const double savedRouteTime = trackTime[0];
    {
        anim::CurrentTrackGuard guard(0);
        double rt = 0;
        if (firstRouteTravelFrames > 0) {
            // Stretches the part of the camera track between fly-in and fly-out over the whole
            // route. With 400 travel frames, 50 frames for each fly move and an offset of 2000,
            // camera time 2000 gives 0, 10000 gives 10000 and 18000 gives 20000. Times outside are
            // clamped to the route's ends.
            rt = (t - flyInTrackOffset) / firstRouteTravelFrames *
                 (double(firstRouteTravelFrames) + flyInFrames + flyOutFrames);
        }
        if (rt < 0) rt = 0;
        if (rt >= kTrackLength) rt = kTrackLength;
        trackTime[0] = rt;
        if (anim::pathKind() == 1) {
            // The camera is posed before the route in every frame: on the
            // first frame nothing has prepared the route's path yet.
            prepareRoutePathPoints();
            double h;
            interpolateRoutePosition(&p.v[0], &p.v[1], &h);
        } else {
            p.v[0] = evalRouteChannel(kChLongitude);
            p.v[1] = evalRouteChannel(kChLatitude);
        }
    }
    trackTime[0] = savedRouteTime;
    raiseFollowRequests();
}

void evaluatedPose(Pose& p) {
    easeCameraTime();
    const double t = trackTime[kCameraSlot];
    // Every branch but the fixed pose sets only longitude and latitude, so the angles come first;
    // the fixed pose then replaces all six values.
    poseAngles(p);
    const int mode = projectHeader.cameraMode;
    const int flags = cameraKeyFlagsAt(t);
    if (mode == 1) {
        if (anim::pathKind() == 1) {
            prepareCameraPathPoints();
            double h;
            interpolateCameraPosition(&p.v[0], &p.v[1], &h);
        } else {
            p.v[0] = evalCameraChannel(kChViewLongitude);
            p.v[1] = evalCameraChannel(kChViewLatitude);
        }
    } else if (flags & 0x02) {
        const double* f = anim::fixedCameraPose();
        // The fixed pose stores latitude before longitude and heading before pitch, hence the
        // swapped indices.
        p = Pose{{f[1], f[0], f[2], f[4], f[3], f[5]}};
    } else if ((flags & 0x01) || mode == 2) {
        cameraPositionAt(&p.v[0], &p.v[1], true);
    } else {
        followRoute1(p, t);
    }
}

void setEditDate(const anim::DateParts& d) {
    cameraEditValues.dayMinute = d.minute;
    cameraEditValues.dayOfYear = d.day;
    cameraEditValues.year = d.year;
}

anim::DateParts editDate() {
    return {cameraEditValues.dayMinute, cameraEditValues.dayOfYear, cameraEditValues.year};
}

void setEditKeyValues(const WaypointRecord* r) {
    cameraEditValues.keyCurve = r ? r->keyCurve : 0;
    cameraEditValues.stay = r ? r->stay : 0;
    cameraEditValues.easeIn = r ? r->easeIn : 0;
    cameraEditValues.easeOut = r ? r->easeOut : 0;
}

void setEditPose(const Pose& p) {
    cameraEditValues.longitude = p.v[0];
    cameraEditValues.latitude = p.v[1];
    cameraEditValues.range = p.v[2];
    cameraEditValues.pitch = p.v[3];
    cameraEditValues.azimuth = p.v[4];
    cameraEditValues.horizon = p.v[5];
}

Pose keyPose(int k) {
    Pose p;
    // Relies on the six view channels being numbered consecutively in the order of Pose::v.
    for (int c = 0; c < 6; ++c) p.v[c] = anim::channelOf(kCameraSlot, kChViewLongitude + c).keys[k].value;
    return p;
}

// currentCameraKeyFrame takes no index, so the current point is switched to k for the call and
// then restored.
int keyFrame(int k) {
    int32_t& current = projectHeader.currentPoint[kCameraSlot];
    const int32_t saved = current;
    current = k;
    const int frame = currentCameraKeyFrame();
    current = saved;
    return frame;
}

void putCamera(const Pose& p) { anim::setViewpoint(p.v[1], p.v[0], p.v[2], p.v[4], p.v[3], p.v[5]); }

}  // namespace

void applyCameraTrack(int keyIndex, int snapFlag) {
    // Easing and window sampling overwrite the camera time, so it is saved here; the early returns
    // below leave before anything has changed it.
    const double savedTime = trackTime[kCameraSlot];
    if (!anim::cameraTrackDrives()) {
        if (anim::cameraTabOrView()) updateSunForTime(0, anim::minuteDateOf(editDate()));
        else updateSunForTime(1, 0);
        return;
    }
    const int n = anim::keyCount(kCameraSlot);
    if (n <= 0) {
        // An empty track leaves the camera where it is; only the sun follows the date.
        updateSunForTime(0, anim::minuteDateOf(editDate()));
        return;
    }
    if (keyIndex >= n) keyIndex = n - 1;
    const int mode = projectHeader.cameraMode;
    Pose p{};
    double d;
    // A negative keyIndex disables snapping even with snapFlag 1, and so does calm movement in an
    // automatic mode; the pose is then computed from the camera time.
    if (snapFlag == 1 && keyIndex >= 0 && !(anim::calmMovementLevel() != 0 && automaticFamily(mode))) {
        p = keyPose(keyIndex);
        const WaypointRecord* r = trackRecord(kCameraSlot, keyIndex);
        cameraEditValues.keyCurve = r ? r->keyCurve : 0;
        if (anim::singleCameraDate()) setEditDate(anim::startDate());
        else if (r && r->keyCurve == 1) setEditDate(anim::recordDate(r));
        else setEditDate(anim::splitMinuteDate(cameraDateAt(keyIndex)));
        currentFrame = keyFrame(keyIndex);
        setEditKeyValues(r);
        if (automaticFamily(mode) && frameShowsCameraTrack() && projectHeader.cameraFollows == 0)
            lookAtRequest = 1;
        d = anim::minuteDateOf(editDate());
    } else {
        if (anim::calmMovementLevel() != 0 && automaticFamily(mode)) calmPose(p);
        else evaluatedPose(p);
        if (anim::singleCameraDate()) {
            setEditDate(anim::startDate());
            d = anim::minuteDateOf(anim::startDate());
        } else {
            // Uses the eased time, so this must run before the saved time is restored.
            d = cameraDateAt(lastCameraKeyAtOrBefore(int(std::trunc(trackTime[kCameraSlot]))));
            setEditDate(anim::splitMinuteDate(d));
        }
        setEditKeyValues(keyIndex >= 0 ? trackRecord(kCameraSlot, keyIndex) : nullptr);
    }
    setEditPose(p);
    if (animationServices().requestTerrainHeights) animationServices().requestTerrainHeights();
    putCamera(p);
    updateSunForTime(0, d);
    trackTime[kCameraSlot] = savedTime;
}

void showCurrentCameraKey() {
    const int n = anim::keyCount(kCameraSlot);
    if (n <= 0) return;
    if (anim::cameraTabOrView()) {
        // Index -1 makes this evaluate the camera time rather than snap to a key.
        applyCameraTrack(-1, 1);
        return;
    }
    const int mode = projectHeader.cameraMode;
    Pose p;
    if (mode >= 2 && mode <= 4) {
        const double* f = anim::fixedCameraPose();
        p = Pose{{f[1], f[0], f[2], f[4], f[3], f[5]}};
        setEditDate(anim::startDate());
        currentFrame = 0;
        setEditKeyValues(nullptr);
    } else {
        int k = projectHeader.currentPoint[kCameraSlot];
        if (k < 0) k = 0;
        if (k >= n) k = n - 1;
        const Key* lonKeys = anim::channelOf(kCameraSlot, kChViewLongitude).keys;
        // A skipped key has no pose to show, so the search runs backwards from the current track's
        // point: from 5, with 5 and 4 skipped, it settles on 3. If nothing is found, key 0 is
        // used.
        if (lonKeys[k].kind == kKeySkipped) {
            int found = 0;
            int from = projectHeader.currentPoint[anim::currentTrack()];
            if (from >= n) from = n - 1;
            for (int i = from; i >= 0; --i) {
                if (lonKeys[i].kind != kKeySkipped) {
                    found = i;
                    break;
                }
            }
            k = found;
        }
        const WaypointRecord* r = trackRecord(kCameraSlot, k);
        p = keyPose(k);
        if (anim::singleCameraDate() || !r) setEditDate(anim::startDate());
        else setEditDate(anim::recordDate(r));
        currentFrame = keyFrame(k);
        setEditKeyValues(r);
    }
    setEditPose(p);
    putCamera(p);
    updateSunForTime(1, 0);
}
