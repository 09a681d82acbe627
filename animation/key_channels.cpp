// Key channel evaluation: five evaluators over one cubic Hermite core. The
// four track evaluators place the track's time on its path first (the spline
// is parameterised by path position); the preset evaluator works on key times.
#include "animation/animation_internal.h"

namespace {

// One control key of a segment; `present` false when the neighbour is missing.
struct Ctl {
    // While this is false the other members carry no meaning, and the slopes fall back to the
    // straight line between the segment's own keys.
    bool present = false;
    double p = 0;           // position (or time for presets)
    double y = 0;
    int32_t kind = 0;
};

// Route and camera channels set both rules. Head-object altitude clears `angular`, and presets
// clear `flatKinds`.
struct CoreRules {
    bool angular;           // two angular keys are linear; an angular key drops its far neighbour
    bool flatKinds;         // kinds other than 0 and 3 have a zero tangent
};

bool hasNeighbourTangent(int32_t kind, const CoreRules& rules) {
    return !rules.flatKinds || kind == kKeySmooth || kind == kKeyAngular;
}

// Slope at k1 from the line through its neighbours, scaled to the length of the segment because
// the basis runs over 0..1. With k0 at position 0 and value 0, k1 at position 2, and k2 at
// position 6 and value 12, it is 4 / 6 * 12 = 8.
double outgoingSlope(const Ctl& k1, const Ctl& k2, const Ctl& k0, const CoreRules& rules) {
    if (!hasNeighbourTangent(k1.kind, rules)) return 0.0;
    if (k0.present && k2.p != k0.p) return (k2.p - k1.p) / (k2.p - k0.p) * (k2.y - k0.y);
    return k2.y - k1.y;
}

// Mirror of outgoingSlope for the end of the segment, with k3 as the far neighbour.
double incomingSlope(const Ctl& k1, const Ctl& k2, const Ctl& k3, const CoreRules& rules) {
    if (!hasNeighbourTangent(k2.kind, rules)) return 0.0;
    if (k3.present && k3.p != k1.p) return (k2.p - k1.p) / (k3.p - k1.p) * (k3.y - k1.y);
    return k2.y - k1.y;
}

double hermiteCore(Ctl k0, const Ctl& k1, const Ctl& k2, Ctl k3, double u, const CoreRules& rules) {
    // Two keys at one place would divide by 0 below.
    if (k2.p == k1.p) return k1.y;
    // Not clamped: u before the first key gives a negative s, which continues the curve backwards.
    const double s = (u - k1.p) / (k2.p - k1.p);
    if (rules.angular) {
        if (k1.kind == kKeyAngular && k2.kind == kKeyAngular) return k1.y + s * (k2.y - k1.y);
        // Without its far neighbour the angular key takes the slope of the straight line to the
        // other key, while the other key keeps its smooth tangent. k0 and k3 are passed by value,
        // so the caller's keys stay unchanged.
        if (k2.kind == kKeyAngular) k3.present = false;
        if (k1.kind == kKeyAngular) k0.present = false;
    }
    const double m1 = outgoingSlope(k1, k2, k0, rules);
    const double m2 = incomingSlope(k1, k2, k3, rules);
    const HermiteBasis h = hermiteBasis(s);
    return h.h00 * k1.y + h.h01 * k2.y + h.h10 * m1 + h.h11 * m2;
}

// The spline parameter of a track's time: its place along the path.
double placeOnPath(int slot, int n) {
    const double t = trackTime[slot];
    const double* p = pointPositions[slot];
    int d = 0;
    // d is the last key strictly before t; the scan relies on ascending key times.
    for (int i = 0; i < n && anim::keyTime(slot, i) < t; ++i) d = i;
    // Time has passed the last key, so the place stays at the end of the path.
    if (d + 1 >= n) return p[n - 1];
    const double t0 = anim::keyTime(slot, d), t1 = anim::keyTime(slot, d + 1);
    // Equal times would divide by 0; equal positions have nothing to interpolate.
    if (t1 == t0 || p[d + 1] == p[d]) return p[d];
    // Linear within the segment: halfway between keys placed at 100 and 300 the result is 200.
    // Before the first key it runs on backwards.
    return p[d] + (p[d + 1] - p[d]) * (t - t0) / (t1 - t0);
}

Ctl ctlAt(const Key* keys, const double* positions, int i) {
    // The parameter taken here must be the same kind as u in the core: path position, or key time
    // when `positions` is null.
    return {true, positions ? positions[i] : keys[i].time, keys[i].value, keys[i].kind};
}

// First key from `from` that is not skipped; -1 when none.
int nextCameraControl(const Key* keys, int from, int n) {
    for (int i = from; i < n; ++i)
        if (keys[i].kind != kKeySkipped) return i;
    return -1;
}

// Camera and preset channels: skipped keys are no control keys. `positions`
// null means key times are the parameter.
double evalSkippingChannel(const Key* keys, const double* positions, int n, double u,
                           const CoreRules& rules) {
    // Needs at least two keys, since index 1 serves as a fallback; both callers return earlier for
    // fewer.
    Ctl k0, k1;
    int i = 0;
    for (; i < n && u >= (positions ? positions[i] : keys[i].time); ++i) {
        // A skipped key still advances i, so i is the first key after u, whatever its kind.
        if (keys[i].kind == kKeySkipped) continue;
        k0 = k1;
        k1 = ctlAt(keys, positions, i);
    }
    // With no control key at or before u, key 0 stands in even if it is skipped.
    if (!k1.present) k1 = ctlAt(keys, positions, 0);
    // Past the last key the value of the last control key holds.
    if (i == n) return k1.y;
    int c2;
    if (i == 0) {
        k0 = Ctl();
        // Before the first key the segment from key 0 to the next control key is extended
        // backwards, without an earlier neighbour.
        c2 = nextCameraControl(keys, 1, n);
        if (c2 < 0) c2 = 1;
    } else {
        c2 = nextCameraControl(keys, i, n);
        // If the remaining keys are all skipped, the next one is used anyway so that the segment
        // has an end.
        if (c2 < 0) c2 = i;
    }
    Ctl k3;
    int c3 = nextCameraControl(keys, c2 + 1, n);
    // In the same way the last key shapes the tangent although it is skipped.
    if (c3 < 0 && c2 < n - 1) c3 = n - 1;
    if (c3 >= 0) k3 = ctlAt(keys, positions, c3);
    return hermiteCore(k0, k1, ctlAt(keys, positions, c2), k3, u, rules);
}

const WaypointRecord* routeRecord(int slot, int i) { return trackRecord(slot, i); }

bool isStopover(const WaypointRecord* r) { return r && r->pointKind == 1; }
int headKind(const WaypointRecord* r) { return r ? r->headObjectKind : 0; }

// First stopover point from `from` whose head-object kind passes `accept`;
// -1 when none, -2 when `stopAt` matched first.
template <typename Accept, typename Stop>
int findHeadKey(int slot, int from, int n, Accept accept, Stop stopAt) {
    for (int i = from; i < n; ++i) {
        const WaypointRecord* r = routeRecord(slot, i);
        if (!isStopover(r)) continue;
        // The stop test comes first, so a kind that passes both ends the search.
        if (stopAt(headKind(r))) return -2;
        if (accept(headKind(r))) return i;
    }
    return -1;
}

// Head-object channels: control keys are stopovers that start or adjust a head object.
double evalHeadChannel(int channel, int activeWaypoint, bool altitude) {
    const int slot = anim::currentTrack();
    const int n = anim::keyCount(slot);
    if (n <= 0) return 0.0;
    const KeyChannel& ch = anim::channelOf(slot, channel);
    // The segment logic below needs two keys.
    if (n == 1) return ch.keys[0].value;
    const double u = placeOnPath(slot, n);
    const double* pos = pointPositions[slot];
    Ctl k0, k1;
    int i = 0;
    for (; i < n && u >= pos[i]; ++i) {
        const WaypointRecord* r = routeRecord(slot, i);
        const int kind = headKind(r);
        // Another head object starts beyond the active waypoint, and its values must not affect
        // the current one. The test comes before the stopover check, so it applies to points that
        // are no stopover too.
        if (!altitude && i > activeWaypoint && (kind == 1 || kind == 2 || kind == 4)) break;
        if (!isStopover(r) || kind < 1 || kind > 3) continue;
        k0 = k1;
        k1 = ctlAt(ch.keys, pos, i);
        // A new head object must not inherit the curve of the one before. With k0 equal to k1 the
        // neighbour slope reduces to the straight line to the next key.
        if (kind == 1 || kind == 2) k0 = k1;
    }
    if (i == 0) return ch.keys[0].value;
    if (!k1.present) k1 = ctlAt(ch.keys, pos, 0);
    if (i == n) return k1.y;
    int c2, c3;
    if (altitude) {
        // For altitude, stopovers with a nonzero kind link up, even across different head objects.
        auto notCurrent = [](int k) { return k != 0; };
        auto never = [](int) { return false; };
        c2 = findHeadKey(slot, i, n, notCurrent, never);
        c3 = c2 >= 0 ? findHeadKey(slot, c2 + 1, n, notCurrent, never) : -1;
    } else {
        auto adjust = [](int k) { return k == 3; };
        auto newObject = [](int k) { return k == 1 || k == 2; };
        auto never = [](int) { return false; };
        // Kind 3 adjusts the current object and can end the segment. If a new object comes first,
        // the search returns -2 and the value holds. The far neighbour below is searched without
        // that stop.
        c2 = findHeadKey(slot, i, n, adjust, newObject);
        c3 = c2 >= 0 ? findHeadKey(slot, c2 + 1, n, adjust, never) : -1;
    }
    // Covers both -1 and -2.
    if (c2 < 0) return k1.y;
    Ctl k3;
    if (c3 >= 0) k3 = ctlAt(ch.keys, pos, c3);
    const CoreRules rules{!altitude, true};
    return hermiteCore(k0, k1, ctlAt(ch.keys, pos, c2), k3, u, rules);
}

}  // namespace

HermiteBasis hermiteBasis(double s) {
    const double s2 = s * s, s3 = s2 * s;
    // The weights of the two values add up to 1, so equal keys with zero slopes give a constant.
    // At s = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
    const double c = 3 * s2 - 2 * s3;
    return {1 - c, c, s3 - 2 * s2 + s, s3 - s2};
}

// Reads the current track at the time stored in trackTime, so that time must be set beforehand, as
// positionAt in the head motion does.
double evalRouteChannel(int channel) {
    const int slot = anim::currentTrack();
    const int n = anim::keyCount(slot);
    if (n <= 0 || channel < 0 || channel >= kKeyChannelCount) return 0.0;
    const KeyChannel& ch = anim::channelOf(slot, channel);
    if (n == 1) return ch.keys[0].value;
    const double u = placeOnPath(slot, n);
    const double* pos = pointPositions[slot];
    // Afterwards i is the first key beyond u, and the segment runs from i - 1 to i.
    int i = 0;
    while (i < n && u >= pos[i]) ++i;
    const CoreRules rules{true, true};
    if (i == n) return ch.keys[n - 1].value;
    // Before the first key the first segment is extended backwards, with no outer neighbours.
    if (i == 0) return hermiteCore(Ctl(), ctlAt(ch.keys, pos, 0), ctlAt(ch.keys, pos, 1), Ctl(), u, rules);
    const Ctl k0 = i >= 2 ? ctlAt(ch.keys, pos, i - 2) : Ctl();
    const Ctl k3 = i + 1 < n ? ctlAt(ch.keys, pos, i + 1) : Ctl();
    return hermiteCore(k0, ctlAt(ch.keys, pos, i - 1), ctlAt(ch.keys, pos, i), k3, u, rules);
}

double evalCameraChannel(int channel) {
    const int n = anim::keyCount(kCameraSlot);
    if (n <= 0 || channel < 0 || channel >= kKeyChannelCount) return 0.0;
    const KeyChannel& ch = anim::channelOf(kCameraSlot, channel);
    if (n == 1) return ch.keys[0].value;
    const double u = placeOnPath(kCameraSlot, n);
    // Unlike route channels, skipped camera keys drop out of the curve, so it runs directly
    // between the remaining ones.
    return evalSkippingChannel(ch.keys, pointPositions[kCameraSlot], n, u, CoreRules{true, true});
}

double evalHeadObjectChannel(int channel, int activeWaypoint) {
    if (channel < 0 || channel >= kKeyChannelCount) return 0.0;
    return evalHeadChannel(channel, activeWaypoint, false);
}

double evalHeadObjectAltitude(int channel) {
    if (channel < 0 || channel >= kKeyChannelCount) return 0.0;
    // The waypoint passed here has no effect, because the altitude branch does not look at it.
    return evalHeadChannel(channel, 0, true);
}

double evalPresetChannel(int profile, int channel, double time, double fallback) {
    if (profile < 0 || profile >= kCameraProfileCount || channel < 0 || channel > 3) return fallback;
    const PresetChannel& src = kCameraProfiles[profile].channels[channel];
    // Limits the count to the size of the local array below.
    const int n = src.count < 0 ? 0 : (src.count > kPresetChannelKeys ? kPresetChannelKeys : src.count);
    if (n == 0) return fallback;
    // Channel 0 keeps 0 for "the caller's value": substitute before evaluating.
    Key keys[kPresetChannelKeys];
    // Works on a copy, so the fallback of one call does not reach the shared table.
    for (int i = 0; i < n; ++i) {
        keys[i] = src.keys[i];
        if (channel == 0 && keys[i].value == 0.0) keys[i].value = fallback;
    }
    if (n == 1) return keys[0].value;
    // The null positions make key times the parameter, so `time` must be in the same unit.
    return evalSkippingChannel(keys, nullptr, n, time, CoreRules{true, false});
}
