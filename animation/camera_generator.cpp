// Camera track generator: rebuilds the camera track (slot 10) from route 1
// (slot 0): an optional fly-in move, one key per stop point and leg end of the
// route shaped by the camera mode and profile, an optional fly-out move.
//
// Sections: extents and ranges; the run context; Extended pre-pass; fly-in,
// route and fly-out keys; generateCameraTrack.
//
// The route extent spans the shortest longitude arc, so a route across the
// date line is framed around it, not around the rest of the world. The track
// holds at most 2500 keys: a fly-in or fly-out move that would not fit beside
// the route's keys is left out whole (its frames with it).
#include "animation/animation_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rebuilds the camera track by a plan followed by three writers that share one Run. planRun
// decides which moves fit, derives the ranges from the route's extent and divides the route's time
// and path span among fly-in, travel and fly-out by their frames. emitFlyIn, emitRouteKey and
// emitFlyOut then append keys in that order, each advancing run.k, and the channel counts are set
// only at the end. In mode 5 the old camera keys are first saved into route 1's own channels,
// because the rebuild frees them.
constexpr int kRoute1 = 0;
constexpr double kRangeSpan = 21576025.0;   // farthest minus nearest range

double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Range from a span in degrees of the view.
double rangeOfSpan(double span) { return 500.0 + span * kRangeSpan / 180.0; }

}  // namespace

// ---- Extents and ranges ---------------------------------------------------------
void viewExtent(double* width, double* height, double* centreX, double* centreY) {
    // The extent is stored as west, south, east, north, so the differences below are width and
    // height.
    const double* e = projectHeader.flatMapExtent;
    *width = e[2] - e[0];
    *height = e[3] - e[1];
    *centreX = e[0] + *width / 2;
    *centreY = e[1] + *height / 2;
}

void routeExtent(int route, double* lonSpan, double* latSpan, double* centreLon, double* centreLat) {
    *lonSpan = *latSpan = *centreLon = *centreLat = 0.0;
    if (route < 0 || route >= kTrackSlotCount) return;
    const int n = anim::keyCount(route);
    if (n <= 0) return;
    // Static scratch space: calls must not overlap, and n must not exceed kMaxTrackPoints.
    static double lons[kMaxTrackPoints];
    double minColat = 180.0, maxColat = 0.0;
    for (int i = 0; i < n; ++i) {
        const double lon = anim::channelOf(route, kChLongitude).keys[i].value;
        // For example 190 becomes -170, so equal meridians compare equal however many turns the
        // route has made.
        lons[i] = lon - 360.0 * std::floor((lon + 180.0) / 360.0);   // into [-180, 180)
        const double colat = 90.0 - anim::channelOf(route, kChLatitude).keys[i].value;
        minColat = std::min(minColat, colat);
        maxColat = std::max(maxColat, colat);
    }
    // The shortest arc holding every longitude leaves out the widest gap between them.
    std::sort(lons, lons + n);
    // Starts with the gap that runs across the date line, from the easternmost longitude round to
    // the westernmost. A single point gives a gap of 360 and so a span of 0.
    double widestGap = lons[0] + 360.0 - lons[n - 1];
    double west = lons[0];
    for (int i = 1; i < n; ++i) {
        // Longitudes 170 and -170 sort to -170, 170. The gap across the date line is 20, the one
        // between them 340, so west becomes 170 and the span 20.
        if (lons[i] - lons[i - 1] > widestGap) {
            widestGap = lons[i] - lons[i - 1];
            west = lons[i];
        }
    }
    *lonSpan = 360.0 - widestGap;
    double centre = west + *lonSpan / 2;
    // In that example 170 + 10 gives 180, which is brought back into range as -180.
    if (centre >= 180.0) centre -= 360.0;
    *centreLon = centre;
    *latSpan = maxColat - minColat;
    *centreLat = 90.0 - (minColat + *latSpan / 2);
}

double mapRange(double rangeM) {
    const double g = altitudeScale > 0 ? altitudeScale : 1.0;
    const double a = clampTo(rangeM, kNearestRange, kFarthestRange);
    // The + 1 makes the logarithm 0 at the nearest range when the scale is 1. At that scale both
    // ends map to themselves, while the ranges between are stretched: 1499 gives log10(1000) = 3
    // and a stored value of about 3.61 million.
    const double slider = std::log10((a - 500.0 + 1.0) * g) * 633.3539784506338;
    return 500.0 + slider * slider / g;
}

namespace {

// ---- The run context ---------------------------------------------------------------
struct Run {
    // Values handed from the plan to the key writers. In the shares below, names starting with t
    // are track times and those with p are path positions; the endings I, R and O stand for
    // fly-in, route and fly-out.
    int n = 0;                      // route 1's points
    int mode = 0;                   // CameraMode
    double t0 = 0, p0 = 0, s = 0, ps = 0;
    double tI = 0, tR = 0, pI = 0, pR = 0, pO = 0;
    int32_t flyIn = 0, flyOut = 0;  // I and O, frames
    const CameraPresetKeys* inMove = nullptr;
    const CameraPresetKeys* outMove = nullptr;
    // viewSpan is working state: presetKeyRange narrows it as flat-map move keys are written.
    // autoA includes the zoom correction and autoA0 does not.
    double viewSpan = 0, span = 0, autoA = 0, autoA0 = 0, rangeAuto = 0;
    double centreLon = 0, centreLat = 0, viewCentreX = 0, viewCentreY = 0;
    int k = 0;                      // keys written
    // leg split of route keys
    int32_t framesGiven = 0;
    // tLast is the route time of the last leg end passed, and used is the route time since then
    // that split legs have already taken.
    double tLast = 0, used = 0;
};

double routeTime(int j) { return anim::keyTime(kRoute1, j); }
const Key& routeKey(int channel, int j) { return anim::channelOf(kRoute1, channel).keys[j]; }
Key& cameraKey(int channel, int k) { return anim::channelOf(kCameraSlot, channel).keys[k]; }

// Decides which route points become camera keys: stops, leg ends and the last point. The counting
// in planRun and the writing loop both ask here, so the planned number of keys matches what is
// written. A point without a record gets none.
bool carriesKey(int j, int n) {
    const WaypointRecord* r = trackRecord(kRoute1, j);
    return r && (r->pointKind == 1 || r->stageEnd == 1 || j == n - 1);
}

double profileAt(int channel, double t, double fallback = 0.0) {
    return evalPresetChannel(anim::cameraProfile(), channel, t, fallback);
}

double keyRangeFromStored(double x) {
    // The clamp after mapRange matters because an altitudeScale below 1 can push the mapped value
    // beyond the farthest range.
    return clampTo(x >= 500.0 ? mapRange(x) : 500.0, kNearestRange, kFarthestRange);
}

// Range of a fly-in or fly-out key; tp is the route time the move hangs on.
double presetKeyRange(Run& run, const CameraPresetKey& key, double tp) {
    double x;
    // On the flat map a key at exactly kFarthestRange takes its range from the view's span instead
    // of from its own number.
    if (anim::flatMap() && key.range == kFarthestRange) {
        // The division is kept in run.viewSpan, so it builds up over successive keys: 110 divided
        // by 1.1 is 100, and a later 1.25 makes it 80. The keys must therefore be written in
        // order, with one call for each.
        if (key.flags & kPkViewDiv110) run.viewSpan /= 1.1;
        else if (key.flags & kPkViewDiv125) run.viewSpan /= 1.25;
        else if (key.flags & kPkViewDiv150) run.viewSpan /= 1.5;
        // Stops the narrowing at the route's own span, so these keys do not zoom in closer than
        // the framing of the route.
        run.viewSpan = std::max(run.viewSpan, run.span);
        x = rangeOfSpan(run.viewSpan);
    } else if (key.flags & kPkUncorrectedRange) {
        x = run.autoA0;
    } else {
        // The key's range is an offset here. If the profile has no range keys, the range that
        // frames the route serves as the base.
        x = key.range + profileAt(0, tp, run.autoA);
    }
    return keyRangeFromStored(x);
}

void setCameraValue(int channel, int k, double time, double value, int32_t kind) {
    Key& key = cameraKey(channel, k);
    key.time = time;
    key.value = value;
    key.kind = kind;
}

// Position and range of a move key, relative to route point j.
void writeMoveKeyPose(Run& run, const CameraPresetKey& key, int j, double time) {
    const int32_t f = key.flags;
    const int32_t posKind = (f & kPkAngular) ? kKeyAngular : kKeySmooth;
    const double* e = projectHeader.flatMapExtent;
    double lon, lat;
    // The first matching flag wins: view centre, route centre, the key's own coordinate, and
    // failing those an offset from route point j. On the flat map an own coordinate is a
    // percentage of the extent's far edge, so 50 with an edge of 180 gives 90.
    if (f & kPkViewCentreX) lon = run.viewCentreX;
    else if (f & kPkRouteCentreLon) lon = run.centreLon;
    else if (f & kPkOwnLongitude) lon = anim::flatMap() ? key.longitude / 100.0 * e[2] : key.longitude;
    else lon = routeKey(kChLongitude, j).value + key.longitude;
    if (f & kPkViewCentreY) lat = run.viewCentreY;
    else if (f & kPkRouteCentreLat) lat = run.centreLat;
    else if (f & kPkOwnLatitude) lat = anim::flatMap() ? key.latitude / 100.0 * e[3] : key.latitude;
    else lat = routeKey(kChLatitude, j).value + key.latitude;
    setCameraValue(kChLongitude, run.k, time, lon, posKind);
    setCameraValue(kChViewLongitude, run.k, time, lon, posKind);
    setCameraValue(kChLatitude, run.k, time, lat, posKind);
    setCameraValue(kChViewLatitude, run.k, time, lat, posKind);
    setCameraValue(kChRange, run.k, time, presetKeyRange(run, key, routeTime(j)), kKeyAngular);
    // Gives the angle keys their time and kind with a neutral value. The caller fills in the
    // values afterwards, so this must run before writeMoveKeyAngles or the pose of the last fly-in
    // key.
    for (int c = kChPitch; c <= kChHorizon; ++c) setCameraValue(c, run.k, time, 0.0, kKeyAngular);
}

// Pitch, heading and roll of a move key: its own or added to the profile.
void writeMoveKeyAngles(const CameraPresetKey& key, int k, double tp) {
    // An angle flagged as own replaces the profile's value; otherwise the key's angle is added to
    // the profile at route time tp.
    const int32_t f = key.flags;
    cameraKey(kChPitch, k).value = (f & kPkOwnPitch) ? key.pitch : key.pitch + profileAt(1, tp);
    cameraKey(kChAzimuth, k).value = (f & kPkOwnHeading) ? key.heading : key.heading + profileAt(2, tp);
    cameraKey(kChHorizon, k).value = (f & kPkOwnRoll) ? key.roll : key.roll + profileAt(3, tp);
}

// The flags that act on a key's record: ease, curve choice, own keys.
void applyKeyFlags(WaypointRecord* r, int32_t f) {
    // The ease flags only raise a value to 100 and never clear one, so an ease copied from a route
    // point survives when its flag is absent.
    if (f & kPkEaseOut) r->easeOut = 100;
    if (f & kPkEaseIn) r->easeIn = 100;
    // The channel choice wins when both curve bits are set.
    r->generatedCurve = (f & kPkCurveChannels) ? 1 : ((f & kPkCurvePath) ? 2 : 0);
    if (f & kPkOwnKeys) r->generatedKeyFlags |= 0x01;
}

void copyRouteChannels(int j, int k, int from, int to) {
    // Copies whole keys, time and kind included. emitRouteKey relies on replacing the times
    // afterwards.
    for (int c = from; c <= to; ++c) cameraKey(c, k) = routeKey(c, j);
}

void writeFixedPose(int k, bool position) {
    // The pose stores heading before pitch, so the indices 3 and 4 cross over below. Only values
    // are written; times and kinds must already be in place.
    const double* pose = anim::fixedCameraPose();   // lat lon range heading pitch roll
    cameraKey(kChRange, k).value = pose[2];
    cameraKey(kChPitch, k).value = pose[4];
    cameraKey(kChAzimuth, k).value = pose[3];
    cameraKey(kChHorizon, k).value = pose[5];
    // Without position the key keeps the coordinates it already has, and the camera follows the
    // route with a fixed range and fixed angles.
    if (!position) return;
    cameraKey(kChLongitude, k).value = cameraKey(kChViewLongitude, k).value = pose[1];
    cameraKey(kChLatitude, k).value = cameraKey(kChViewLatitude, k).value = pose[0];
}

// ---- Extended pre-pass ------------------------------------------------------------
void extendedPrePass(int n) {
    // Saves the user's camera poses before the rebuild by writing them into route 1's own channels
    // and records, from where emitRouteKey copies them back in mode 5. It reads the old camera
    // keys and so must run before they are freed.
    const int cameraKeys = anim::keyCount(kCameraSlot);
    for (int j = 0; j < n; ++j) {
        if (!carriesKey(j, n)) continue;
        WaypointRecord* point = trackRecord(kRoute1, j);
        int match = -1;
        for (int c = 0; c < cameraKeys && match < 0; ++c) {
            const WaypointRecord* key = trackRecord(kCameraSlot, c);
            // Serials tie a camera key to its route point, so a pose stays with its point even
            // when points before it were added or removed. The first match is taken.
            if (key && key->serial == point->serial) match = c;
        }
        if (match >= 0) {
            const WaypointRecord* key = trackRecord(kCameraSlot, match);
            for (int c = kChRange; c <= kChHorizon; ++c) anim::channelOf(kRoute1, c).keys[j] = cameraKey(c, match);
            point->keyCurve = key->keyCurve;
            anim::setRecordDate(point, anim::recordDate(key));
        } else if (j == n - 1 && n == 1) {
            // A lone point with no camera key starts afresh: the end date, in the project and in
            // the editor, is set back to the start date along with the point's own.
            const anim::DateParts start = anim::startDate();
            projectHeader.cameraDayMinute = start.minute;
            projectHeader.cameraDayOfYear = start.day;
            projectHeader.cameraDateYear = start.year;
            cameraEditValues.dayMinute = start.minute;
            cameraEditValues.dayOfYear = start.day;
            cameraEditValues.year = start.year;
            anim::setRecordDate(point, start);
            point->keyCurve = 0;
        } else if (j == n - 1) {
            // A new last point inherits the pose of the point before it. The loop runs forward, so
            // if that point carries a key, its pose has already been brought up to date.
            for (int c = kChViewLongitude; c <= kChHorizon; ++c)
                anim::channelOf(kRoute1, c).keys[j] = anim::channelOf(kRoute1, c).keys[j - 1];
            const WaypointRecord* prev = trackRecord(kRoute1, j - 1);
            if (prev) anim::setRecordDate(point, anim::recordDate(prev));
            point->keyCurve = 0;
        } else {
            // A new point within the route takes its pose and date from the old camera track,
            // sampled at the point's time. The evaluators read trackTime, so it is borrowed here
            // and put back below.
            const double savedTime = trackTime[kCameraSlot];
            anim::CurrentTrackGuard guard(kRoute1);
            trackTime[kCameraSlot] = routeTime(j);
            static const int kPoseChannels[4] = {kChRange, kChPitch, kChHorizon, kChAzimuth};
            for (int c : kPoseChannels) anim::channelOf(kRoute1, c).keys[j].value = evalCameraChannel(c);
            const double d = cameraDateAt(lastCameraKeyAtOrBefore(int(std::trunc(routeTime(j)))));
            anim::setRecordDate(point, anim::splitMinuteDate(d));
            point->keyCurve = 0;
            trackTime[kCameraSlot] = savedTime;
        }
    }
}

// ---- Keys ----------------------------------------------------------------------------
WaypointRecord* newCameraRecord(int k) {
    // On failure the callers skip the key without advancing run.k, so the track keeps no gap.
    WaypointRecord* r = newWaypointRecord();
    if (r) waypointRecords[kCameraSlot * kMaxTrackPoints + k] = r;
    return r;
}

// A stop point's stay with its switched-on pauses folded in (uint16, saturated).
uint16_t stayWithPauses(const WaypointRecord* r) {
    // Summing in 32 bits lets the total pass the 16-bit limit before it is capped: 60000 + 5000 +
    // 5000 is stored as 65535.
    uint32_t stay = r->stay;
    if (r->departureSwitch) stay += uint32_t(r->departurePause);
    if (r->arrivalSwitch) stay += uint32_t(r->arrivalPause);
    return uint16_t(stay > 65535 ? 65535 : stay);
}

// Leg durations of a move's keys: each key's share of the move's frames by its
// time fraction; the key at 1 takes the rest, so the legs add up to the move.
struct MoveLegs {
    int32_t frames;
    double prevF = 0;
    int32_t sum = 0;
    void endLeg(WaypointRecord* r, double f) {
        r->pointKind = 1;
        r->stageEnd = 1;
        // With 100 frames and keys at 0, 0.333 and 1 the legs are 0, 33 and 100 - 33 = 67, so
        // truncation loses no frame. A skipped key leaves prevF unchanged, and its share falls to
        // the next leg.
        if (f < 1) {
            r->legDuration = int32_t(std::trunc((f - prevF) * frames));
            sum += r->legDuration;
            prevF = f;
        } else {
            r->legDuration = frames - sum;
        }
    }
};

// Fly-in keys; the last stands for route 1's first point.
void emitFlyIn(Run& run) {
    const CameraPresetKeys& m = *run.inMove;
    const WaypointRecord* first = trackRecord(kRoute1, 0);
    const double t0 = run.t0;
    MoveLegs legs{run.flyIn};
    for (int i = 0; i < m.count && run.k < kMaxTrackPoints; ++i) {
        const CameraPresetKey& key = m.keys[i];
        const bool last = i == m.count - 1;
        WaypointRecord* r = newCameraRecord(run.k);
        if (!r) continue;
        const double f = key.time;
        // Spreads the move over the fly-in's share of the path: f = 0 lands on p0 and f = 1 on p0
        // + pI, where the route keys take over.
        pointPositions[kCameraSlot][run.k] = run.p0 + run.pI * f;
        writeMoveKeyPose(run, key, 0, t0 + run.tI * f);
        r->generatedKeyFlags = 0x04;
        r->serial = -1;
        if (last) {
            r->generatedKeyFlags = 0;
            // Carrying the first point's serial lets extendedPrePass find this key again in a
            // later mode 5 rebuild.
            r->serial = first ? first->serial : -1;
            // The arrival pose comes from the camera mode, not from the move's angles, so the
            // route begins without a jump. Mode 0 keeps the range written by writeMoveKeyPose; the
            // others replace it, and mode 2 replaces the position as well.
            if (run.mode == 5) {
                for (int c = kChRange; c <= kChHorizon; ++c) cameraKey(c, run.k).value = routeKey(c, 0).value;
            } else if (run.mode == 0) {
                for (int c = 1; c <= 3; ++c) cameraKey(kChRange + c, run.k).value = profileAt(c, t0);
            } else {
                writeFixedPose(run.k, run.mode == 2);
                if (run.mode == 2) r->generatedKeyFlags |= 0x02;
            }
        } else {
            writeMoveKeyAngles(key, run.k, t0);
        }
        copyRouteChannels(0, run.k, kChHeadSize, kChHeadRotZ);
        // Both ends of the fly-in get the start date, so the date has not advanced when the route
        // begins.
        r->keyCurve = (i == 0 || last) ? 1 : 0;
        if (r->keyCurve) anim::setRecordDate(r, anim::startDate());
        legs.endLeg(r, f);
        if (last && first) {
            r->stay = stayWithPauses(first);
            r->easeIn = first->easeIn;
            r->easeOut = first->easeOut;
        }
        // Must follow the copied eases, because the move's flags override them with 100.
        applyKeyFlags(r, key.flags);
        ++run.k;
    }
}

// Dates of a route key by its place in the route.
void dateRouteKey(const Run& run, WaypointRecord* r, int j) {
    if (run.mode == 5) return;   // the copied record keeps the point's date
    // With a fly-in, its last key already holds the start date for point 0.
    if (j == 0 && !run.inMove) {
        r->keyCurve = 1;
        anim::setRecordDate(r, anim::startDate());
    } else if (j == run.n - 1) {
        const anim::DateParts end = anim::endDate();
        // The end date is always recorded, but the key is switched on only if that date differs
        // from the start date.
        r->keyCurve = anim::minuteDateOf(end) == anim::minuteDateOf(anim::startDate()) ? 0 : 1;
        anim::setRecordDate(r, end);
    } else {
        r->keyCurve = 0;
    }
}

// A stop point that does not end a leg becomes a leg end with its share of the leg.
void splitLeg(Run& run, WaypointRecord* r, int j) {
    // Runs before the caller marks the key as a leg end, since this test needs the route's
    // original marks. Take a 500-frame leg from 0 to 10000 with stops at 4000 and 7000: the stops
    // receive 200 and 150 frames, and the leg end keeps the remaining 150.
    if (r->stageEnd == 0 && r->pointKind == 1) {
        r->stageEnd = 1;
        double tNext = kTrackLength;
        for (int q = j + 1; q < run.n; ++q) {
            const WaypointRecord* next = trackRecord(kRoute1, q);
            if (next && next->stageEnd == 1) {
                tNext = routeTime(q);
                break;
            }
        }
        int32_t legFrames;
        {
            // stopLegDuration takes only a point index, so route 1 has to be the current track
            // while it runs.
            anim::CurrentTrackGuard guard(kRoute1);
            legFrames = stopLegDuration(j);
        }
        int32_t leg = 0;
        if (legFrames != 0 && tNext != run.tLast) {
            leg = int32_t(std::trunc((routeTime(j) - run.tLast - run.used) * legFrames / (tNext - run.tLast)));
            // Turns the whole frames given back into route time. The fraction lost by truncation
            // thus stays available to the next stop instead of adding up as drift.
            run.used += leg * (tNext - run.tLast) / legFrames;
        }
        r->legDuration = leg;
        run.framesGiven += leg;
    } else {
        // The real leg end keeps what its stops have not taken, so the split legs still add up to
        // the original duration.
        r->legDuration -= run.framesGiven;
        run.framesGiven = 0;
        run.tLast = routeTime(j);
        run.used = 0;
    }
}

void emitRouteKey(Run& run, int j) {
    const WaypointRecord* point = trackRecord(kRoute1, j);
    WaypointRecord* r = newCameraRecord(run.k);
    if (!r) return;
    const int k = run.k;
    const bool last = j == run.n - 1;
    // Squeezes the route's positions into the travel share. With a span of 20000 from 0 and 100,
    // 300 and 100 frames, pI is 4000 and pR 12000, so a point at 5000 moves to 4000 + 3000 = 7000.
    // A zero span has nothing to scale, and the position is copied.
    pointPositions[kCameraSlot][k] = run.n < 2 || run.ps == 0
                                         ? pointPositions[kRoute1][j]
                                         : run.p0 + run.pI + (pointPositions[kRoute1][j] - run.p0) * run.pR / run.ps;
    std::memcpy(r, point, sizeof(WaypointRecord));
    copyRouteChannels(j, k, 0, kKeyChannelCount - 1);
    // The pauses must be folded in before the switches are cleared below, or their time would be
    // lost. Clearing them keeps the pauses from counting twice.
    if (r->pointKind == 1) r->stay = stayWithPauses(r);
    r->departureSwitch = r->arrivalSwitch = 0;
    r->departurePause = r->arrivalPause = 0;
    r->generatedKeyFlags = 0;
    cameraKey(kChViewLongitude, k).kind = routeKey(kChLongitude, j).kind;
    cameraKey(kChViewLatitude, k).kind = routeKey(kChLatitude, j).kind;
    cameraKey(kChRange, k).kind = kKeyAngular;
    for (int c = kChPitch; c <= kChHorizon; ++c) cameraKey(c, k).kind = kKeySmooth;
    // The route's last key doubles as key 0 of the fly-out move, so that key's flags are applied
    // here and emitFlyOut starts at its key 1.
    if (last && run.outMove) {
        const int32_t f = run.outMove->keys[0].flags;
        applyKeyFlags(r, f);
        if (f & kPkAngular)
            for (int c = 0; c <= kChViewLatitude; ++c) cameraKey(c, k).kind = kKeyAngular;
        for (int c = kChPitch; c <= kChHorizon; ++c) cameraKey(c, k).kind = kKeyAngular;
    }
    dateRouteKey(run, r, j);
    splitLeg(run, r, j);
    r->stageEnd = 1;   // the last point ends the last leg
    r->pointKind = 1;
    // Set before the mode is handled, because mode 2 then overwrites these with the fixed
    // position.
    cameraKey(kChViewLongitude, k).value = routeKey(kChLongitude, j).value;
    cameraKey(kChViewLatitude, k).value = routeKey(kChLatitude, j).value;
    if (run.mode == 0) {
        const double x = profileAt(0, routeTime(j), run.autoA);
        cameraKey(kChRange, k).value = x >= 500.0 ? mapRange(x) : 500.0;
        for (int c = 1; c <= 3; ++c) cameraKey(kChRange + c, k).value = profileAt(c, routeTime(j));
    } else if (run.mode != 5) {
        writeFixedPose(k, run.mode == 2);
        if (run.mode == 2 && !last) r->generatedKeyFlags |= 0x02;
    }
    // Uses the same scaling as the path position but with the time shares; a route of zero
    // duration puts its keys at the end of the fly-in.
    const double time = run.t0 + run.tI + (run.s == 0 ? 0.0 : (routeTime(j) - run.t0) * run.tR / run.s);
    // The copied keys still hold route times, so all channels are moved together to the camera
    // time.
    for (int c = 0; c < kKeyChannelCount; ++c) cameraKey(c, k).time = time;
    ++run.k;
}

void emitFlyOut(Run& run) {
    const CameraPresetKeys& m = *run.outMove;
    const int j = run.n - 1;
    const double tp = routeTime(j);
    if (run.k > 0 && (m.keys[0].flags & kPkEaseIn)) {
        WaypointRecord* prev = trackRecord(kCameraSlot, run.k - 1);
        if (prev) prev->easeIn = 100;
    }
    const WaypointRecord* lastPoint = trackRecord(kRoute1, j);
    MoveLegs legs{run.flyOut};
    for (int i = 1; i < m.count && run.k < kMaxTrackPoints; ++i) {
        const CameraPresetKey& key = m.keys[i];
        WaypointRecord* r = newCameraRecord(run.k);
        if (!r) continue;
        const double f = key.time;
        // The route's last key sits where this starts, at p0 + pI + pR, and f = 1 reaches the end
        // of the path span.
        const double at = run.p0 + run.pI + run.pR + run.pO * f;
        pointPositions[kCameraSlot][run.k] = at;
        writeMoveKeyPose(run, key, j, run.t0 + run.pI + run.pR + run.pO * f);
        r->generatedKeyFlags = 0x08;
        r->serial = -1;
        writeMoveKeyAngles(key, run.k, tp);
        copyRouteChannels(j, run.k, kChHeadSize, kChHeadRotZ);
        // In mode 5 the fly-out holds the last point's date throughout; in the other modes its
        // last key carries the end date.
        if (run.mode == 5) {
            if (lastPoint) {
                r->keyCurve = lastPoint->keyCurve;
                anim::setRecordDate(r, anim::recordDate(lastPoint));
            }
        } else if (i == m.count - 1) {
            const anim::DateParts end = anim::endDate();
            r->keyCurve = anim::minuteDateOf(end) == anim::minuteDateOf(anim::startDate()) ? 0 : 1;
            anim::setRecordDate(r, end);
        }
        legs.endLeg(r, f);
        applyKeyFlags(r, key.flags);
        ++run.k;
    }
}

// Keys the route contributes (from point `from`).
int routeKeyCount(int n, int from) {
    int count = 0;
    for (int j = from; j < n; ++j) count += carriesKey(j, n);
    return count;
}

// Lengths, extents and the moves that fit.
void planRun(Run& run) {
    const ProjectHeader& h = projectHeader;
    const int n = run.n;
    run.t0 = n > 0 ? routeTime(0) : 0;
    run.p0 = n > 0 ? pointPositions[kRoute1][0] : 0;
    run.s = n > 0 ? routeTime(n - 1) - run.t0 : 0;
    run.ps = n > 0 ? pointPositions[kRoute1][n - 1] - run.p0 : 0;
    // A move needs a route of at least two points; otherwise its pointer stays null, which
    // switches off its keys and its frames.
    run.inMove = n >= 2 ? flyInMove(anim::flyInPreset()) : nullptr;
    run.outMove = n >= 2 ? flyOutMove(anim::flyOutPreset()) : nullptr;
    const int inKeys = run.inMove ? run.inMove->count : 0;
    // Key 0 of a fly-out is the route's last key and adds none. Likewise the last fly-in key
    // replaces point 0, so the route is then counted from point 1.
    const int outKeys = run.outMove ? run.outMove->count - 1 : 0;
    const int routeKeys = routeKeyCount(n, run.inMove ? 1 : 0);
    if (run.inMove && routeKeys + inKeys > kMaxTrackPoints) run.inMove = nullptr;
    // If the fly-in was dropped, point 0 has to supply its own key again, hence the recount from
    // 0.
    const int before = run.inMove ? routeKeys + inKeys : routeKeyCount(n, 0);
    if (run.outMove && before + outKeys > kMaxTrackPoints) run.outMove = nullptr;

    const double pixelAspect = animationServices().videoPixelAspect ? animationServices().videoPixelAspect() : 1.0;
    const double aspect = h.videoHeight > 0 ? h.videoWidth * pixelAspect / h.videoHeight : 1.0;
    double w, ht;
    viewExtent(&w, &ht, &run.viewCentreX, &run.viewCentreY);
    run.viewSpan = clampTo(std::min(w, ht * aspect), 0, 180);
    double lonSpan, latSpan;
    routeExtent(kRoute1, &lonSpan, &latSpan, &run.centreLon, &run.centreLat);
    // Leaves a 10 percent margin. The latitude span is multiplied by the aspect to express it as a
    // view width, so the larger of the two fits the whole route.
    const double span0 = clampTo(std::max(lonSpan * 1.1, latSpan * aspect * 1.1), 0, 180);
    const double z = h.cameraZoomCorrection;
    // The correction grows with the square of the distance from 1000. Off the flat map, 500 gives
    // 250000 * 180 / 1000000 = 45 degrees of extra span, and 1500 takes 45 away; on the flat map
    // the effect is a hundredth of that.
    const double k = (z - 1000) * (z - 1000) * 180 / (anim::flatMap() ? 100000000.0 : 1000000.0);
    run.span = z < 1000 ? span0 + k : span0 - k;
    run.autoA = rangeOfSpan(run.span);
    // A strong zoom-in can make the span negative and autoA smaller than 500, so the lower limit
    // is applied here.
    run.rangeAuto = run.autoA >= 500 ? mapRange(run.autoA) : 500;
    run.autoA0 = rangeOfSpan(span0);

    run.flyIn = run.inMove ? int32_t(std::trunc(h.frameRate * flyLengthSeconds(anim::flyInLength()))) : 0;
    run.flyOut = run.outMove ? int32_t(std::trunc(h.frameRate * flyLengthSeconds(anim::flyOutLength()))) : 0;
    int32_t travel;
    {
        anim::CurrentTrackGuard guard(kRoute1);
        travel = routeTravelFrames();
    }
    const double total = double(run.flyIn) + travel + run.flyOut;
    if (total > 0) {
        // Shares are proportional to frames: 100, 300 and 100 frames over a span of 20000 give
        // 4000, 12000 and 4000. The route is compressed to make room, and the track's total span
        // stays the same.
        run.tI = run.s * run.flyIn / total;
        run.tR = run.s * travel / total;
        run.pI = run.ps * run.flyIn / total;
        run.pR = run.ps * travel / total;
        run.pO = run.ps * run.flyOut / total;
    } else {
        // With no frames at all the route keeps its whole span, which avoids a division by zero.
        run.tR = run.s;
        run.pR = run.ps;
    }
    // Published for the playback and the fly-in shifts, which must use the same figures as the
    // keys written from this plan.
    flyInFrames = run.flyIn;
    flyOutFrames = run.flyOut;
    firstRouteTravelFrames = travel;
    flyInTrackOffset = run.pI;
}

}  // namespace

// ---- generateCameraTrack -------------------------------------------------------------
void generateCameraTrack() {
    ProjectHeader& h = projectHeader;
    // Restored on the way out whether or not the track was rebuilt, so the editor's view ends
    // where it was.
    const anim::Viewpoint saved = anim::cameraViewpoint();
    if (h.easyAssist == 1) {
        anim::sunTimeBase() = 0;
        anim::singleCameraDate() = 1;
    } else {
        anim::singleCameraDate() = 0;
    }
    Run run;
    run.n = anim::keyCount(kRoute1);
    run.mode = h.cameraMode;
    // Any other mode leaves the existing camera track untouched.
    const bool builds = run.mode == 0 || (run.mode >= 2 && run.mode <= 5);
    if (run.mode == 5 && anim::keyCount(kCameraSlot) >= 1) extendedPrePass(run.n);
    if (builds) {
        freeTrackRecords(kCameraSlot);
        planRun(run);
        // Fills the fixed pose after planRun has found the centre and range, and before the key
        // writers read it. Mode 3 sets no position because its keys follow the route.
        if (h.easyAssist == 1 && run.mode == 2) {
            double* pose = anim::fixedCameraPose();
            pose[0] = run.centreLat;
            pose[1] = run.centreLon;
            pose[2] = run.rangeAuto;
            pose[3] = pose[4] = pose[5] = 0.0;
        } else if (h.easyAssist == 1 && run.mode == 3) {
            double* pose = anim::fixedCameraPose();
            pose[2] = cameraEditValues.range;
            pose[3] = cameraEditValues.azimuth;
            pose[4] = cameraEditValues.pitch;
            pose[5] = cameraEditValues.horizon;
        }
        if (run.inMove) emitFlyIn(run);
        for (int j = run.inMove ? 1 : 0; j < run.n && run.k < kMaxTrackPoints; ++j)
            if (carriesKey(j, run.n)) emitRouteKey(run, j);
        if (run.outMove) emitFlyOut(run);
        for (int c = 0; c < kKeyChannelCount; ++c) anim::channelOf(kCameraSlot, c).count = run.k;
        // Keeps the selection on an existing key: with 5 keys a current index of 5 becomes 4, and
        // an empty track selects 0.
        if (run.k <= h.currentPoint[kCameraSlot]) selectCameraKey(run.k > 0 ? run.k - 1 : 0);
    }
    anim::setViewpoint(saved.lat, saved.lon, saved.range, saved.heading, saved.pitch, saved.roll);
}
