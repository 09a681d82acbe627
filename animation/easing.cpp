// Time easing: between the two stop points around a track's time, sine ramps
// of the points' ease-in and ease-out lengths and a linear stretch between
// them. The three constants are used as the stored projects were made with
// them (pi/2, pi/2 + 1 and 3 pi/2 - 1 rounded to nine decimals).
#include "animation/animation_internal.h"

#include <cmath>

namespace {

// Bends a track's time so that motion starts and stops softly between two points. easeRouteTime
// and easeCameraTime pass the raw time to easeSpanOf, which finds the enclosing points and their
// ease lengths, and easeTimeInSpan maps the time within that span. The result overwrites
// trackTime, so a second call without a fresh time eases it twice.
constexpr double kQuarterTurn = 1.570796327;
constexpr double kRampAdvance = 2.570796327;
constexpr double kEaseOutPhase = 3.712388981;

// Narrows the span from the outermost keys to the last qualifying key at or before the time and
// the first one after it. Stopping at that later key relies on ascending key times.
template <typename Qualifies>
EaseSpan easeSpanOf(int slot, double time, Qualifies qualifies) {
    EaseSpan span{0, 0, 0, 0};
    const int n = anim::keyCount(slot);
    if (n <= 0) return span;
    const WaypointRecord* first = trackRecord(slot, 0);
    const WaypointRecord* last = trackRecord(slot, n - 1);
    span.start = anim::keyTime(slot, 0);
    span.end = anim::keyTime(slot, n - 1);
    span.easeIn = first ? first->easeIn : 0;
    span.easeOut = last ? last->easeOut : 0;
    // Stepping back by one at the track's end keeps a last key at kTrackLength as the end of the
    // span; otherwise it would become the start too.
    const double t = time == kTrackLength ? time - 1 : time;
    for (int i = 0; i < n; ++i) {
        const WaypointRecord* r = trackRecord(slot, i);
        if (!qualifies(r)) continue;
        const double ti = anim::keyTime(slot, i);
        if (ti <= t) {
            span.start = ti;
            span.easeIn = r ? r->easeIn : 0;
        } else {
            span.end = ti;
            span.easeOut = r ? r->easeOut : 0;
            break;
        }
    }
    return span;
}

}  // namespace

EaseSpan routeEaseSpan(double time) {
    return easeSpanOf(anim::currentTrack(), time, [](const WaypointRecord* r) { return r && r->pointKind == 1; });
}

EaseSpan cameraEaseSpan(double time) {
    return easeSpanOf(kCameraSlot, time, [](const WaypointRecord*) { return true; });
}

double easeTimeInSpan(double time, const EaseSpan& span) {
    const double s = span.start, e = span.end;
    const double half = (e - s) / 2;
    // An ease of 200 fills half the span. Over 0 to 1000, an ease of 100 gives a ramp of 250,
    // which covers trunc(250 * 0.4597) = 114.
    const double lin = span.easeIn * half / 200;
    const double lout = span.easeOut * half / 200;
    const double mid = (e - s) - (lin + lout);
    const double advance = 1 - std::sin(kRampAdvance);
    const double fin = std::trunc(lin * advance);
    const double fout = std::trunc(lout * advance);
    // Holds without ramps and for a span of no length, so neither reaches the division by mid.
    if (mid == (e - s) - (fin + fout)) return time;
    const double d = time - s;
    if (lin > d && lin > 0) return s + d * (1 - std::sin(kQuarterTurn + d / lin));
    // With both eases at 100 over 0 to 1000, times 250 to 750 map to 114 to 886.
    if (lin <= d && d < lin + mid) return s + fin + (time - (s + lin)) * (e - (s + fin + fout)) / mid;
    if (lout > 0) {
        const double r = e - time;
        return e - r * (1 + std::sin(kEaseOutPhase + (lout - r) / lout));
    }
    return time;
}

void easeRouteTime() {
    const int slot = anim::currentTrack();
    trackTime[slot] = easeTimeInSpan(trackTime[slot], routeEaseSpan(trackTime[slot]));
}

void easeCameraTime() {
    trackTime[kCameraSlot] = easeTimeInSpan(trackTime[kCameraSlot], cameraEaseSpan(trackTime[kCameraSlot]));
}
