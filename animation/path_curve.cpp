// Path points and positions: a cubic curve through a track's points in
// earth-centred space with Kochanek-Bartels controls. For points in metres
// the slerp's angle test never passes, so every blend is the plain weighting
// and the curve is a cubic Bezier; the geodetic conversion brings it back to
// the surface, so the longitudes follow the short way round the globe.
#include "animation/animation_internal.h"

#include <cmath>

// Turns the longitude and latitude keys of a track into a smooth curve and reads a position off
// it. The prepare functions fill these two arrays, and the interpolate functions evaluate the span
// around trackTime, so preparing has to come first and again after keys change. Control points are
// not stored but derived from the neighbouring points at each evaluation.
PathPoint pathPoints[kTrackSlotCount][kMaxTrackPoints];
int32_t pathPointCount[kTrackSlotCount];

// t may lie outside 0..1, which the control points use to step past q0: plain weighting with t =
// -1/3 gives q0 - (q1 - q0) / 3. Small angles keep the plain weights too, since the divisor m goes
// to 0 with the angle.
Quat slerpQuaternion(const Quat& q0, const Quat& q1, double t) {
    const double d = q0.q[0] * q1.q[0] + q0.q[1] * q1.q[1] + q0.q[2] * q1.q[2] + q0.q[3] * q1.q[3];
    double w0 = 1 - t, w1 = t;
    if (d >= -1 && d <= 1) {
        const double a = std::acos(d);
        const double m = std::sqrt(1 - d * d);
        if (a > 0.5) {
            w0 = std::sin((1 - t) * a) / m;
            w1 = std::sin(t * a) / m;
        }
    }
    Quat r;
    for (int k = 0; k < 4; ++k) r.q[k] = w0 * q0.q[k] + w1 * q1.q[k];
    return r;
}

namespace {

Quat pointOf(int track, int i) {
    Quat q;
    for (int k = 0; k < 4; ++k) q.q[k] = pathPoints[track][i].point[k];
    return q;
}

int pointCount(int track) {
    int n = pathPointCount[track];
    return n < 0 ? 0 : (n > kMaxTrackPoints ? kMaxTrackPoints : n);
}

void preparePathPoints(int track, int lonChannel, int latChannel) {
    const int n = anim::keyCount(track);
    const Key* lon = anim::channelOf(track, lonChannel).keys;
    const Key* lat = anim::channelOf(track, latChannel).keys;
    pathPointCount[track] = n;
    for (int i = 0; i < n; ++i) {
        PathPoint& pp = pathPoints[track][i];
        double x, y, z;
        anim::geoToWorld(lat[i].value, lon[i].value, 0.0, &x, &y, &z);
        pp.time = pointPositions[track][i];
        pp.tension = 0.0f;
        // At an inner point, continuity -1 makes a corner, with each control a third of the way to
        // its own neighbour. With 0, both controls lie on one line through the point.
        pp.continuity = lon[i].kind == kKeyAngular ? -1.0f : 0.0f;
        pp.bias = 0.0f;
        pp.point[0] = 0.0;
        pp.point[1] = x;
        pp.point[2] = y;
        pp.point[3] = z;
    }
}

void interpolatePosition(int track, double* lonDeg, double* latDeg, double* heightM) {
    const int n = pointCount(track);
    const int keys = anim::keyCount(track);
    // The number of keys may differ from the number of prepared points, so the smaller count
    // bounds both lookups.
    const int last = (keys < n ? keys : n) - 1;
    *lonDeg = *latDeg = *heightM = 0.0;
    if (last < 0) return;
    const double t = trackTime[track];
    Quat result;
    int c = 0;
    // A key exactly at t does not advance c: with keys at 0, 100, 200 and t = 100, c stays 0 and f
    // becomes 1, which lands on point 1.
    for (int i = 0; i <= last && t > anim::keyTime(track, i); ++i) c = i;
    if (last == 0 || t >= kTrackLength || c >= last) {
        result = pointOf(track, last == 0 ? 0 : last);
    } else {
        const int e = c + 1;
        const double tc = anim::keyTime(track, c), te = anim::keyTime(track, e);
        const double f = te == tc ? 0.0 : (t - tc) / (te - tc);
        const Quat p0 = pointOf(track, c), p1 = pathPointControl(track, 1, c);
        const Quat p2 = pathPointControl(track, 0, e), p3 = pointOf(track, e);
        // De Casteljau's scheme: three rounds of blending at the same f reduce four points to one,
        // giving p0 at f = 0 and p3 at f = 1.
        const Quat a = slerpQuaternion(p0, p1, f), b = slerpQuaternion(p1, p2, f);
        const Quat cc = slerpQuaternion(p2, p3, f);
        result = slerpQuaternion(slerpQuaternion(a, b, f), slerpQuaternion(b, cc, f), f);
    }
    anim::worldToGeo(result.q[1], result.q[2], result.q[3], latDeg, lonDeg, heightM);
}

}  // namespace

Quat pathPointControl(int track, int side, int i) {
    const int n = pointCount(track);
    if (i < 0 || i >= n) return Quat{{0, 0, 0, 0}};
    const PathPoint& pp = pathPoints[track][i];
    const double tension = pp.tension, cont = pp.continuity, bias = pp.bias;
    const Quat q = pointOf(track, i);
    if (side == 2 || n == 1) return q;
    if (i == 0) return slerpQuaternion(q, pathPointControl(track, 0, 1), (1 - tension) / 2);
    if (i == n - 1) {
        // With two points this ends the recursion, as each end would otherwise keep asking for the
        // other's control. The controls fall at one and two thirds of a straight line.
        if (n == 2) return slerpQuaternion(q, pointOf(track, 0), (1 - tension) / 3);
        return slerpQuaternion(q, pathPointControl(track, 1, i - 1), (1 - tension) / 2);
    }
    const double h = pp.time - pathPoints[track][i - 1].time;
    const double o = pathPoints[track][i + 1].time - pp.time;
    const double sign = side == 0 ? 1.0 : -1.0;
    const double span = side == 0 ? h : o;
    // Shares the tangent by time: at continuity 0, h = 10 and o = 30 give 0.25 on the incoming
    // side and 0.75 on the outgoing. The fixed 0.5 avoids a division by zero.
    const double adjust = h + o == 0 ? 0.5 : 0.5 + (1 - std::fabs(cont)) * (span / (h + o) - 0.5);
    const Quat a = slerpQuaternion(q, pointOf(track, i - 1), -(1 + bias) / 3);
    const Quat d = slerpQuaternion(q, pointOf(track, i + 1), (1 - bias) / 3);
    const Quat k = slerpQuaternion(a, d, 0.5 + 0.5 * sign * cont);
    return slerpQuaternion(q, k, 2 * sign * (tension - 1) * adjust);
}

void prepareRoutePathPoints() { preparePathPoints(anim::currentTrack(), kChLongitude, kChLatitude); }
void prepareCameraPathPoints() { preparePathPoints(kCameraSlot, kChViewLongitude, kChViewLatitude); }

void interpolateRoutePosition(double* lonDeg, double* latDeg, double* heightM) {
    interpolatePosition(anim::currentTrack(), lonDeg, latDeg, heightM);
}

void interpolateCameraPosition(double* lonDeg, double* latDeg, double* heightM) {
    interpolatePosition(kCameraSlot, lonDeg, latDeg, heightM);
}
