// Head-object travel motion: calm movement (heading, and at "high" the
// position, averaged over the sampled path), the heading of travel from two
// probe positions, and the flight and motorcycle modes (arc, bank, pitch).
// Sample reads never pass the end of the sampled path.
#include "animation/animation_internal.h"
#include "animation/posing_internal.h"

#include <algorithm>
#include <cmath>

namespace pose {
namespace {

constexpr double kPi = 3.141592653589793;
// Ten million metres from equator to pole, divided by 90 degrees. Longitude differences must also
// be scaled by the cosine of the latitude.
constexpr double kMetresPerDegree = 111111.11111111111;

int currentRoute() { return projectHeader.currentSlot; }
double keyTime(int r, int i) { return trackSlots[r].channels[kChLongitude].keys[i].time; }
// Records lie in one flat array with kMaxTrackPoints entries reserved per route. An entry may be
// null, which the two readers below turn into 0.
const WaypointRecord* recordOf(int r, int i) { return waypointRecords[r * kMaxTrackPoints + i]; }
int16_t headKindOf(int r, int i) {
    const WaypointRecord* rec = recordOf(r, i);
    return rec ? rec->headObjectKind : int16_t(0);
}
uint8_t calmOf(int r, int i) {
    const WaypointRecord* rec = recordOf(r, i);
    return rec ? fieldAt<uint8_t>(rec, kWpCalmMovement) : uint8_t(0);
}
// These kinds begin a new head object. motionMode also ends a leg at kind 4, so it makes its own
// test.
bool startsHeadObject(int16_t kind) { return kind == 1 || kind == 2; }

// Needs at least one sample, because the upper bound is count - 1. The negated comparison sends
// NaN to index 0 as well.
int clampIndex(const RoutePathSamples& s, double t) {
    if (!(t > 0)) return 0;
    const int last = s.count - 1;
    return t >= last ? last : int(t);
}
// Outside the samples a step has length 0, so sums stop growing there, while the heading and
// position readers below repeat the end sample.
double stepAt(const RoutePathSamples& s, int j) { return j >= 0 && j < s.count ? s.stepLength[j] : 0.0; }
double headingAt(const RoutePathSamples& s, int j) { return s.heading[std::clamp(j, 0, s.count - 1)]; }
// Each sample takes three doubles in `position`, longitude first and latitude second.
double lonAt(const RoutePathSamples& s, int j) { return s.position[3 * std::clamp(j, 0, s.count - 1)]; }
double latAt(const RoutePathSamples& s, int j) { return s.position[3 * std::clamp(j, 0, s.count - 1) + 1]; }

// Sums unwrapped across the +-180 seam: a turn counter follows each jump of 180 or more.
struct UnwrappedSum {
    double previous, sum = 0;
    int turns = 0;
    // Seeding with the first value that will be added keeps that first add from counting as a
    // jump.
    explicit UnwrappedSum(double first) : previous(first) {}
    void add(double v) {
        // For 179 followed by -179 the difference is 358, so the second value counts as 181 and
        // the mean is 180 instead of 0.
        if (previous - v >= 180.0) ++turns;
        else if (previous - v <= -180.0) --turns;
        previous = v;
        sum += v + 360.0 * turns;
    }
};

// Position of the current route at track time t (path curve or key channels).
void positionAt(int r, double t, double* lon, double* lat) {
    // Both evaluators take their time from the track state, so it is overwritten here and left
    // changed; the caller has to restore it.
    trackTime[r] = t;
    if (anim::pathKind() == 1) {
        double h;
        interpolateRoutePosition(lon, lat, &h);
    } else {
        *lon = evalRouteChannel(kChLongitude);
        *lat = evalRouteChannel(kChLatitude);
    }
}

// Path length from track time `from` to `to` by the step lengths, as the arc profile measures it.
double pathLength(const RoutePathSamples& s, double from, double to) {
    // Step j covers the stretch from j to j + 1. From 10.25 to 12.5 this adds 0.75 of step 10, all
    // of step 11 and half of step 12.
    const int f0 = int(std::floor(from)), f1 = int(std::floor(to));
    double sum = stepAt(s, f0) * (1.0 - (from - f0));
    for (int j = f0 + 1; j < f1 && j < s.count; ++j) sum += s.stepLength[j];
    return sum + stepAt(s, f1) * (to - f1);
}

// Height over travelled length x as a trapezoid: linear rise to `peak`, level cruise, linear fall.
// Climb and descent are divisors, so they must be above 0.
struct ArcProfile {
    double peak, climb, cruise, descent;
    double at(double x) const {
        if (x < climb) return peak * x / climb;
        if (x < climb + cruise) return peak;
        return peak - peak * (x - climb - cruise) / descent;
    }
    // Triangle over the climb and again over the descent, 0 at both ends and 1 in the middle. With
    // a climb of 1000 it gives 0.5 at 250, 1 at 500 and 0.5 at 750. motionMode uses it to fade the
    // pitch in and out.
    double weight(double x) const {
        if (x < climb) return x < climb / 2 ? x / (climb / 2) : (climb - x) / (climb / 2);
        if (x < climb + cruise) return 0.0;
        const double y = x - climb - cruise;
        return y < descent / 2 ? y / (descent / 2) : (descent - y) / (descent / 2);
    }
};

}  // namespace

// Every failure, from a bad route or an unset service to a null array or a negative count, gives
// the same empty value with count 0. Callers can therefore test the count before they index the
// arrays.
RoutePathSamples currentPathSamples(int route) {
    RoutePathSamples s{};
    if (route < 0 || route >= kRouteCount || !animationServices().routePathSamples ||
        !animationServices().routePathSamples(route, &s) || !s.position || !s.heading || !s.stepLength || s.count < 0)
        return RoutePathSamples{};
    return s;
}

// Averages the samples in a window around T, held between the calm head-object keys on both sides.
// `level` sets the half width: a quarter of tau for 1, a third for 2, the whole of tau otherwise.
// At levels 1 and 2 the position stays that of the sample at T.
PositionHeading calmMovement(const RoutePathSamples& s, double T, double tau, int level) {
    const int r = currentRoute();
    const int n = trackCount(r);
    int b = 0, e = kTrackLength;
    if (n >= 2) {
        bool run = false;
        // b ends up at the key that opens the last unbroken run of calm head objects up to T.
        // Points that start no head object do not interrupt a run; one that starts a head object
        // without calm does.
        for (int i = 0; i < n && T >= keyTime(r, i); ++i) {
            if (!startsHeadObject(headKindOf(r, i))) continue;
            if (calmOf(r, i) == 0) run = false;
            else if (!run) b = int(keyTime(r, i)), run = true;
        }
        run = false;
        // The same search from the far end backwards, so e becomes the last key of the calm run
        // nearest after T.
        for (int i = n - 1; i >= 0 && keyTime(r, i) > T; --i) {
            if (!startsHeadObject(headKindOf(r, i))) continue;
            if (calmOf(r, i) == 0) run = false;
            else if (!run) e = int(keyTime(r, i)), run = true;
        }
    }
    double h = level == 1 ? tau / 4 : level == 2 ? tau / 3 : tau;
    // Limits what tau adds to the window before the conversions to int, and turns a negative tau
    // into an empty window.
    h = std::clamp(h, 0.0, 2.0 * kTrackLength);
    int start = int(T - h), end = int(T + h);
    // What one end loses at a bound the other end loses too, which keeps the window centred on T.
    // With T = 100, h = 40 and b = 80, the window 60..140 becomes 80..120. At T = b it is empty
    // and the sample itself is used, so the averaging fades out towards the bound.
    if (start < b) {
        end -= b - start;
        start = b;
    }
    if (end > e) {
        start += end - e;
        end = e;
    }
    const int here = clampIndex(s, T);
    // Unlike the bounds above, the limits of the sample arrays cut one end without moving the
    // other.
    start = std::max(start, 0);
    end = std::min(end, s.count);
    PositionHeading p{lonAt(s, here), latAt(s, here), headingAt(s, here)};
    // This return also keeps the divisions by the sample count below from dividing by 0.
    if (start >= end) return p;
    UnwrappedSum heading(headingAt(s, start)), lon(lonAt(s, start));
    double latSum = 0;
    for (int j = start; j < end; ++j) {
        heading.add(s.heading[j]);
        lon.add(s.position[3 * j]);
        latSum += s.position[3 * j + 1];
    }
    const int c = end - start;
    // The unwrapped mean is not folded back, so heading and longitude can lie outside +-180.
    p.heading = heading.sum / c;
    if (level != 1 && level != 2) {
        p.lon = lon.sum / c;
        p.lat = latSum / c;
    }
    return p;
}

// Compares the position at T with one 0.1 track units before or after it. The result is 0 for
// travel south, 90 for east and -90 for west; two equal positions give 0.
PositionHeading headingOfTravel(double T, int U) {
    const int r = currentRoute();
    const int n = trackCount(r);
    const FramePose& fp = framePose();
    // positionAt moves the track time for both probes, so it is put back before returning.
    const double saved = trackTime[r];
    int x = 0;
    for (int i = 0; i < n; ++i)
        if (keyTime(r, i) < T) x = i;
    const double scale = kTrackLength;
    double other;
    // The probe looks ahead when the head object belongs to a later waypoint or to the second half
    // of a stay, and behind otherwise.
    const bool ahead = T < scale && ((U > x && fp.routeHeadPhase == 1) || fp.routeHeadPhase == 2 ||
                                     (fp.routeHeadPhase == 0 && fp.staySecondHalf == 1));
    // The side flips where the probe would leave the track, or, when looking behind, where it
    // would cross key x into the previous segment.
    if (ahead) other = T + 0.1 > scale ? T - 0.1 : T + 0.1;
    else other = n > 0 && keyTime(r, x) > T - 0.1 ? T + 0.1 : T - 0.1;
    double lonO, latO, lonP, latP;
    positionAt(r, other, &lonO, &latO);
    positionAt(r, T, &lonP, &latP);
    trackTime[r] = saved;
    const bool otherEarlier = other < T;
    // Ordering the two points by time gives the same direction of travel whichever side was
    // probed.
    const double le = otherEarlier ? lonO : lonP, pe = otherEarlier ? latO : latP;
    const double ll = otherEarlier ? lonP : lonO, pl = otherEarlier ? latP : latO;
    const double E = (le - ll) * std::cos((pe + pl) / 2 * kPi / 180) * kMetresPerDegree;
    const double N = (pe - pl) * kMetresPerDegree;
    const double K = -std::atan2(E, N) * 180 / kPi;
    // Turns a negative zero from the negation above into plain 0.
    return {lonP, latP, K == 0 ? 0.0 : K};
}

// Works on the leg from waypoint U to the next point of head kind 1, 2 or 4, or to the last point.
// Default values come back when T is outside that leg or the leg has no length.
MotionValues motionMode(const RoutePathSamples& s, double T, int U, int mode, double size,
                        double flightAltitudePercent) {
    MotionValues out;
    const int r = currentRoute();
    const int n = trackCount(r);
    if (n < 2 || U < 0 || U >= n || s.count < 2) return out;
    int m = n - 1;
    for (int i = U + 1; i < n; ++i) {
        const int16_t k = headKindOf(r, i);
        if (k == 1 || k == 2 || k == 4) {
            m = i;
            break;
        }
    }
    const double E0 = keyTime(r, U), E1 = keyTime(r, m);
    // The end is exclusive, so at a shared waypoint the next leg takes over.
    if (!(E0 <= T && T < E1)) return out;
    const double z = pathLength(s, E0, T), Lg = pathLength(s, E0, E1);
    // Bank window around the head, by the quarters of the legs around it.
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (keyTime(r, i) < T) k = i;
    // The segment needs a key k + 1, so the last key falls back to the segment before it.
    k = std::min(k, n - 2);
    const double q = (keyTime(r, k + 1) - keyTime(r, k)) / 4;
    if (!(Lg > 0) || !(q > 0)) return out;  // coincident waypoints or equal key times
    // At the first and last segment the missing neighbour counts as 0, which narrows the window to
    // nothing at the ends of the track.
    const double qn = k + 2 <= n - 1 ? (keyTime(r, k + 2) - keyTime(r, k + 1)) / 4 : 0.0;
    const double qp = k >= 1 ? (keyTime(r, k) - keyTime(r, k - 1)) / 4 : 0.0;
    const double delta = T - keyTime(r, k);
    // The reach ahead is q until the last quarter of the segment, then blends into the next
    // segment's quarter so that it does not jump at the key. With q = 10, qn = 4 and delta = 35 it
    // is (4 * 5 + 10 * 5) / 10 = 7. The reach behind blends the same way over the first quarter.
    const double f = delta >= 3 * q ? (qn * (delta - 3 * q) + q * (q - (delta - 3 * q))) / q : q;
    const double g = q > delta ? (qp * (q - delta) + q * delta) / q : q;
    int first = int(T - g), last = int(T + f);
    // As in calmMovement, a cut at one end of the leg shortens the other side equally.
    if (E0 > first) {
        last = int(last - (E0 - first));
        first = int(E0);
    }
    if (E1 <= last) {
        first = int(first + (last - E1));
        last = int(E1 - 1);
    }
    const int top = std::min(kTrackLength - 1, s.count - 1);
    first = std::clamp(first, 0, top);
    last = std::clamp(last, 0, top);
    last = std::max(last, first);
    // int(E0) can fall just before the leg: with E0 = 10.6 the first sample would be 10, so 11 is
    // taken.
    if (E0 > first && first != last) first = first + 1;
    const int head = clampIndex(s, T);
    double sum = 0;
    // Ends the window at the sample where the length from the head passes 100000, so distant bends
    // do not bank the object on long steps. The second loop does this ahead.
    for (int l = head; l > first; --l)
        if ((sum += s.stepLength[l]) > 100000.0) {
            first = l;
            break;
        }
    sum = 0;
    for (int j = head; j < last; ++j)
        if ((sum += s.stepLength[j]) > 100000.0) {
            last = j;
            break;
        }
    // The short way round: from 170 to -170 the raw difference of -340 becomes 20, and the bank
    // 10.
    double turn = s.heading[last] - s.heading[first];
    if (turn > 180) turn -= 360;
    else if (turn < -180) turn += 360;
    out.bank = std::clamp(turn / 2, -45.0, 45.0);
    // Flight arc: climb and descent over a quarter of the leg each, capped.
    const bool flat = projectHeader.flatMapMode == 1;
    // With climb at most a quarter of the leg, the cruise fills at least half. On the flat map a
    // leg of 40000 climbs over 10000, and one of 100000 over the capped 15000.
    const double climb = std::min(Lg * 0.25, flat ? 15000.0 : 1000000.0);
    const double product = size * projectHeader.globalSizes[0];
    double c = product > 0 ? 1.5 * std::sqrt(product) : 0.0;
    c = altitudeCurve(c, projectHeader.option3624 != 0);
    // The peak is proportional to the climb length, so shorter legs fly lower with the same slope.
    double peak = (2 + 2500 * c) * flightAltitudePercent / 100 * climb / (flat ? 225000.0 : 1000000.0);
    // The negated test also replaces NaN.
    if (!(peak > 0)) peak = 0;
    const ArcProfile arc{peak, climb, Lg - 2 * climb, climb};
    out.arc = arc.at(z);
    if (mode == 1) {
        // Path lengths from the leg start to both ends of the bank window; the pitch follows from
        // the arc heights there.
        double zf = 0;
        for (int j = int(std::floor(E0)); j < first; ++j) zf += stepAt(s, j);
        double zl = zf;
        for (int j = first; j < last; ++j) zl += s.stepLength[j];
        const double d = arc.at(zl) - arc.at(zf);
        // The arc tangent keeps the angle below the square root of 180, about 13.4, however steep
        // the arc. A height difference of 1 gives the root of 90, about 9.5. Climbing is negative.
        double pitch = std::sqrt(std::atan(d * d) * 360 / kPi);
        if (d >= 0) pitch = -pitch;
        // Three times the weight, capped at 1, gives full pitch over the middle two thirds of the
        // climb and descent, and none in cruise.
        out.pitch = pitch * std::min(3 * arc.weight(z), 1.0);
    }
    return out;
}

}  // namespace pose
