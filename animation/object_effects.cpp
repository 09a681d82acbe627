// The shared rules of the moving objects: effect clock, time window with its
// fades, fade and continuous effects, altitude value, great-circle offsets,
// text line count. One implementation serves head objects, stopover media and
// free objects and texts.
#include "animation/animation_internal.h"
#include "animation/posing_internal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace pose {
namespace {

constexpr double kPi = 3.141592653589793;
// Marks a field the family does not have; word() reads it as 0.
constexpr uint16_t kNoField = 0xFFFF;

// Byte offsets of the effect fields of one object family.
struct EffectOffsets {
    uint16_t rotateOn[3], rotateSpeed[3];
    uint16_t bounceOn, bounceSpeed, bounceHeight;
    uint16_t scaleOn, scaleSpeed, scaleRange, scaleMode;
    uint16_t moveOn, moveSpeed, moveDistance;
    uint16_t fadeInFrames, fadeInCode, stopFrames, fadeOutFrames, fadeOutCode;
    // Serves the compile-time check in offsetsFit, not the reading itself.
    uint16_t recordSize;
};

// Rows are indexed by the numeric value of EffectFamily, so their order must follow that enum. The
// assertion below the table checks the number of rows, not their order.
constexpr EffectOffsets kEffectOffsets[] = {
    // stopover object (WaypointRecord)
    {{2198, 2202, 2206}, {2200, 2204, 2208}, 2254, 2256, 2258, 2260, 2262, 2264, 2266, 2268, 2270, 2272,
     360, 362, 364, 366, 368, sizeof(WaypointRecord)},
    // stopover text (WaypointRecord)
    {{2210, 2214, 2218}, {2212, 2216, 2220}, 2274, 2276, 2278, 2280, 2282, 2284, 2286, 2288, 2290, 2292,
     2154, 2150, 2156, 2158, 2152, sizeof(WaypointRecord)},
    // head object (WaypointRecord): its fades come from the frame state
    {{2222, 2226, 2230}, {2224, 2228, 2232}, 2234, 2236, 2238, 2240, 2242, 2244, 2246, 2248, 2250, 2252,
     kNoField, kNoField, kNoField, kNoField, kNoField, sizeof(WaypointRecord)},
    // free object (FreeObjectRecord)
    {{872, 876, 880}, {874, 878, 882}, 884, 886, 888, 890, 892, 894, 896, 898, 900, 902,
     852, 854, 856, 858, 860, sizeof(FreeObjectRecord)},
    // free text (FreeTextRecord)
    {{490, 494, 498}, {492, 496, 500}, 502, 504, 506, 508, 510, 512, 514, 516, 518, 520,
     480, 482, 484, 486, 488, sizeof(FreeTextRecord)},
};
static_assert(sizeof(kEffectOffsets) / sizeof(kEffectOffsets[0]) == size_t(EffectFamily::Count),
              "one offset row per object family");

// The named record members agree with the rows above.
static_assert(offsetof(WaypointRecord, effects) == 2198, "waypoint effect words");
static_assert(offsetof(WaypointRecord, objectFadeIn) == 360 && offsetof(WaypointRecord, objectFadeOutKind) == 368,
              "stopover object fades");
static_assert(offsetof(WaypointRecord, textFadeInKind) == 2150 && offsetof(WaypointRecord, textFadeOut) == 2158,
              "stopover text fades");
// Effect word i lies at byte 2198 + 2 * i, so byte 2254 is word 28 and byte 2292 is word 47.
static_assert(2198 + 2 * kFxObjBounceOn == 2254 && 2198 + 2 * kFxTextMoveDistance == 2292, "effect word indices");
static_assert(offsetof(FreeObjectRecord, fadeIn) == 852 && offsetof(FreeObjectRecord, fadeOut) == 858,
              "free object fades");
static_assert(offsetof(FreeTextRecord, fadeIn) == 480 && offsetof(FreeTextRecord, fadeOut) == 486,
              "free text fades");
static_assert(offsetof(WaypointRecord, headObjectKind) == kWpHeadKind &&
                  offsetof(WaypointRecord, headObject) + offsetof(PoolObjectRecord, value8) == kWpHeadFlags &&
                  offsetof(WaypointRecord, stopoverObject) + offsetof(PoolObjectRecord, value8) == kWpObjectFlags &&
                  offsetof(WaypointRecord, textLines) == kWpTextLines &&
                  offsetof(WaypointRecord, textFontStyle) == kWpTextStyle,
              "waypoint fields of the posing");
static_assert(offsetof(FreeObjectRecord, objectVariant) == kFoScreenFixed &&
                  offsetof(FreeTextRecord, fontStyle) == kFtStyle,
              "free record fields of the posing");

// Evaluated at compile time: each present offset must be even, as the 16-bit reads expect, and
// leave room for its two bytes inside the record. A new family needs its row added to the
// assertion below as well.
constexpr bool offsetsFit(const EffectOffsets& o) {
    const uint16_t all[] = {o.rotateOn[0], o.rotateOn[1], o.rotateOn[2], o.rotateSpeed[0], o.rotateSpeed[1],
                            o.rotateSpeed[2], o.bounceOn, o.bounceSpeed, o.bounceHeight, o.scaleOn, o.scaleSpeed,
                            o.scaleRange, o.scaleMode, o.moveOn, o.moveSpeed, o.moveDistance, o.fadeInFrames,
                            o.fadeInCode, o.stopFrames, o.fadeOutFrames, o.fadeOutCode};
    for (uint16_t a : all)
        if (a != kNoField && (a % 2 != 0 || a + 2 > o.recordSize)) return false;
    return true;
}
static_assert(offsetsFit(kEffectOffsets[0]) && offsetsFit(kEffectOffsets[1]) && offsetsFit(kEffectOffsets[2]) &&
                  offsetsFit(kEffectOffsets[3]) && offsetsFit(kEffectOffsets[4]),
              "effect fields lie inside their records");

int16_t word(const void* record, uint16_t offset) {
    return offset == kNoField ? int16_t(0) : fieldAt<int16_t>(record, offset);
}

// Codes 4 to 6 are the single effects enlarge, rotation and bounce. Codes 7 to 9 pair them, and 10
// combines all three, which is why the tests below overlap.
bool isFocus(int32_t code) { return code >= 4 && code <= 10; }
bool isEnlarge(int32_t code) { return code == 4 || code == 7 || code == 8 || code == 10; }
bool isRotation(int32_t code) { return code == 5 || code == 7 || code == 9 || code == 10; }
bool isBounce(int32_t code) { return code == 6 || code == 8 || code == 9 || code == 10; }

// (unsigned 32-bit)(64-bit integer)x: wraps negative products; non-finite or huge gives 0.
uint32_t wrapToUnsigned(double x) {
    // Converting such values to a 64-bit integer would be undefined, so they are caught first.
    // Below the limit, -1.0 becomes 4294967295.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return 0;
    return uint32_t(int64_t(x));
}

// One turn per full second of the fade: 75 frames at 25 per second give 3. The result 0 means no
// full second or no frame rate; effectStep handles it separately.
int32_t turnsOf(uint16_t frames, double fps) { return fps > 0 ? int32_t(frames / fps) : 0; }

}  // namespace

// The record must be of the type that belongs to `family`, since fields are read by raw offset.
// Head objects get zero fade codes, for which windowStep applies no window.
EffectFields readEffectFields(EffectFamily family, const void* record) {
    const EffectOffsets& o = kEffectOffsets[int(family)];
    EffectFields f{};
    for (int a = 0; a < 3; ++a) {
        f.rotateOn[a] = word(record, o.rotateOn[a]);
        f.rotateSpeed[a] = word(record, o.rotateSpeed[a]);
    }
    f.bounceOn = word(record, o.bounceOn);
    f.bounceSpeed = word(record, o.bounceSpeed);
    f.bounceHeight = word(record, o.bounceHeight);
    f.scaleOn = word(record, o.scaleOn);
    f.scaleSpeed = word(record, o.scaleSpeed);
    f.scaleRange = word(record, o.scaleRange);
    f.scaleMode = word(record, o.scaleMode);
    f.moveOn = word(record, o.moveOn);
    f.moveSpeed = word(record, o.moveSpeed);
    f.moveDistance = word(record, o.moveDistance);
    // Frame counts are taken as unsigned, so stored values above 32767 do not turn negative; the
    // codes keep their sign.
    f.fadeInFrames = uint16_t(word(record, o.fadeInFrames));
    f.stopFrames = uint16_t(word(record, o.stopFrames));
    f.fadeOutFrames = uint16_t(word(record, o.fadeOutFrames));
    f.fadeInCode = word(record, o.fadeInCode);
    f.fadeOutCode = word(record, o.fadeOutCode);
    return f;
}

// Takes a snapshot of global state, so a later change to the header or frame state does not reach
// switches already read.
PosingSwitches readPosingSwitches() {
    const ProjectHeader& h = projectHeader;
    PosingSwitches s{};
    s.sequence = framePose().sequenceRenderActive == 1;
    s.cameraRender = cameraViewRendering == 1;
    s.cameraTab = frameShowsCameraTrack();
    s.flatMap = h.flatMapMode == 1;
    s.altitudeCurve = h.option3624 != 0;
    // One of the three conditions is enough for the time windows to act.
    s.windowsAct = h.option3672 != 0 || s.cameraTab || h.viewMode != 0;
    s.frameRate = h.frameRate;
    return s;
}

// While a sequence renders, the clock follows the track's animation time, so the effects depend on
// the frame and not on how long it took to draw. Otherwise it runs in real time. Both are divided
// by 1.5, so 3000 milliseconds read as 2000.
double effectClock(int track) {
    const FramePose& fp = framePose();
    if (fp.sequenceRenderActive == 1 && track >= 0 && track < kTrackSlotCount)
        return fp.animationMilliseconds[track] / 1.5;
    const uint32_t now = animationServices().milliseconds ? animationServices().milliseconds() : 0u;
    // The 32-bit unsigned subtraction stays correct when the millisecond counter wraps past its
    // maximum.
    return double(uint32_t(now - startTimeStamp)) / 1.5;
}

// Decides whether an object at point time tp is shown at T and leaves the fade state in the frame
// pose, where effectStep picks it up; call this first. With d = 0.5, fades of 20 frames, a stop of
// 10 and tp = 100, the fade-in runs from 75 to 95, the hold to 105 and the fade-out to 125.
WindowResult windowStep(const PosingSwitches& sw, double tp, double T, const EffectFields& fx,
                        bool freeObjectRule) {
    FramePose& fp = framePose();
    const int32_t in = fx.fadeInCode, out = fx.fadeOutCode;
    // Without a window the object is shown, and the states are cleared so that no fade from an
    // earlier object carries over.
    if (!sw.sequence || (in == 0 && out == 0) || !sw.windowsAct) {
        fp.fadeInState = fp.fadeOutState = 0;
        return {true, 0};
    }
    const double d = fp.trackTimePerField;
    int32_t turns = 0;
    double L = 0;
    if (in != 0) {
        turns = turnsOf(fx.fadeInFrames, sw.frameRate);
        L = 2.0 * d * fx.fadeInFrames;
    }
    const double hold = d * fx.stopFrames;
    double s = tp - (L + hold);
    // L shrinks by the part cut off, so the ramp starts at 0 and is still complete when the hold
    // begins.
    if (s < 0) {  // the fade-in is cut at the route start
        L += s;
        s = 0;
    }
    if (s <= T && T <= tp - hold) {
        fp.fadeOutState = 0;
        fp.fadeInState = in;
        // Code 1 runs on a scale of 0 to 255, the others on 0 to 1; effectStep divides code 1
        // back. With no length the fade counts as finished.
        if (L == 0) fp.fadeProgress = in == 1 ? 255.0 : 1.0;
        else fp.fadeProgress = (T - s) / L * (in == 1 ? 255.0 : 1.0);
        return {true, turns};
    }
    if (tp - hold <= T && T <= tp + hold) {
        fp.fadeInState = 0;
        // Focus effects hold their full strength during the stop, so the following fade-out starts
        // from there without a jump.
        fp.fadeOutState = isFocus(out) ? out : 0;
        if (isFocus(out)) fp.fadeProgress = 1.0;
        return {true, turns};
    }
    // No fade-out means that the object stays visible from the hold onwards.
    if (T >= tp - hold && out == 0) {
        fp.fadeInState = fp.fadeOutState = 0;
        return {true, turns};
    }
    turns = turnsOf(fx.fadeOutFrames, sw.frameRate);
    fp.fadeInState = fp.fadeOutState = 0;  // shown without effect unless inside the fade-out
    // What remains is the time before the window, or after the hold with a fade-out set. A free
    // object with a fade-out but no fade-in is shown from the start.
    bool visible = freeObjectRule && T < tp + hold && out != 0 && in == 0;
    const double outLength = 2.0 * d * fx.fadeOutFrames;
    if (tp + hold <= T && T <= tp + hold + outLength) {
        // A fade-out of length 0 counts as complete at its single instant.
        const double fraction = outLength > 0 ? (T - (tp + hold)) / outLength : 1.0;
        fp.fadeOutState = out;
        fp.fadeProgress = out == 1 ? 255.0 - 255.0 * fraction : 1.0 - fraction;
        return {true, turns};
    }
    // Objects with a focus fade-out stay visible outside the window, at their normal size.
    if (isFocus(out)) visible = true;
    return {visible, turns};
}

// Turns the state left by windowStep into factors for drawing. Fade-in takes precedence over
// fade-out. Because progress falls during a fade-out, the same formulas run backwards there.
FadeValues effectStep(int32_t turns, double bounceHeight) {
    const FramePose& fp = framePose();
    FadeValues v;
    const int32_t state = fp.fadeInState != 0 ? fp.fadeInState : fp.fadeOutState;
    const double p = fp.fadeProgress;
    if (state == 2) v.sizeFactor = p;
    // Grows from 1 to twice the size, fast at first and slowing towards full progress. Code 2
    // above grows from nothing instead.
    if (isEnlarge(state)) v.sizeFactor = 1.0 + std::sin(kPi / 2 * p);
    if (state == 3) v.dive = 1.0 - p;
    if (state == 1) v.alpha = p / 255.0;
    // Reaches whole turns at full progress, so the object ends upright; a count of 0 still gives
    // one turn.
    const double turn = (1.0 - std::cos(kPi / 2 * p)) * 360.0 * (turns != 0 ? turns : 1);
    if (isRotation(fp.fadeInState)) v.rotationZ = turn;
    else if (isRotation(fp.fadeOutState)) v.rotationZ = -turn;
    if (isBounce(state)) {
        // The absolute value turns each half wave into a separate hop. Without a count there is a
        // single rise that ends at full height.
        const double swing = turns != 0 ? std::fabs(std::sin(kPi / 2 * p * turns)) : std::sin(kPi / 2 * p);
        v.lift = swing * bounceHeight;
    }
    return v;
}

// Adds to the angles already in `rotation`, so the caller sets the base values first. A speed of
// 90 at e = 2000 adds 180.
void rotateEffects(const EffectFields& fx, double e, double rotation[3]) {
    for (int a = 0; a < 3; ++a)
        if (fx.rotateOn[a] == 1) rotation[a] += e * fx.rotateSpeed[a] / 1000.0;
}

double bounceFactor(const EffectFields& fx, double e) {
    if (fx.bounceOn != 1) return 0.0;
    // The angle is e * speed / 400 degrees, so speed 100 peaks at e = 360. The absolute value
    // makes it bounce off the base level, and a negative speed mirrors it downwards.
    const double b = std::fabs(std::sin(e * fx.bounceSpeed / 400.0 * kPi / 180.0));
    return fx.bounceSpeed < 0 ? -b : b;
}

double scaleEffectFactor(const EffectFields& fx, double e) {
    if (fx.scaleOn != 1) return 1.0;
    double s;
    if (fx.scaleMode == 0) s = std::fabs(std::sin(e * fx.scaleSpeed / 400.0 * kPi / 180.0));
    else s = double(wrapToUnsigned(e * fx.scaleSpeed / 1000.0) % 100u) / 100.0;
    // A negative speed shrinks by half the range: with range 50 and s = 1 the factor is 1.5 for a
    // positive speed and 0.75 for a negative one.
    return fx.scaleSpeed >= 0 ? 1.0 + fx.scaleRange * s / 100.0 : 1.0 - fx.scaleRange * s / 200.0;
}

void moveAround(const EffectFields& fx, double e, double* lonDeg, double* latDeg) {
    if (fx.moveOn != 1) return;
    // 7200 steps of 0.05 degrees make one full circle, so the bearing stays below 360.
    const double bearing = double(wrapToUnsigned(2.0 * e * fx.moveSpeed / 100.0) % 7200u) / 20.0;
    // The coordinates are replaced in place, so a second call on the same variables would move the
    // object again from the shifted position.
    greatCircleDestination(*lonDeg, *latDeg, bearing, fx.moveDistance * 100.0, lonDeg, latDeg);
}

double altitudeCurve(double stored, bool curve) {
    if (!curve) return stored;
    // The curve leaves 0 and 10000 unchanged and lowers values between them: 5000 becomes about
    // 2176. Values above 10000 are raised. Negative input gives 0, since a fractional power of it
    // is undefined.
    return stored <= 0 ? 0.0 : 10000.0 * std::pow(stored / 10000.0, 2.2);
}

// Values for the globe are 100 times those for the flat map, applied after the curve.
double altitudeValue(double stored) {
    const double v = altitudeCurve(stored, projectHeader.option3624 != 0);
    return projectHeader.flatMapMode == 1 ? v : v * 100.0;
}

void greatCircleDestination(double lonDeg, double latDeg, double bearingDeg, double metres, double* outLon,
                            double* outLat) {
    // Treats the earth as a sphere with the equatorial radius. The resulting longitude is not
    // wrapped and can pass 180 when the path crosses the seam.
    const double d = metres / 6378137.0;
    const double p1 = latDeg * kPi / 180.0, l1 = lonDeg * kPi / 180.0, t = bearingDeg * kPi / 180.0;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(t));
    const double l2 =
        l1 + std::atan2(std::sin(t) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    *outLon = l2 * 180.0 / kPi;
    *outLat = p2 * 180.0 / kPi;
}

int textLineCount(const void* lines) {
    int n = kTextLines;
    while (n > 0 && fieldAt<char16_t>(lines, size_t(n - 1) * kTextLineUnits * sizeof(char16_t)) == 0) --n;
    return n;
}

double pixelAspectOfKind(uint32_t kind) {
    static const double kAspects[] = {1.0, 1.0666667, 1.4222222, 0.8888889, 1.1851852, 1.3333334};
    // Kinds beyond the table use 1.0; since `kind` is unsigned, one comparison covers the whole
    // range.
    return kind < sizeof(kAspects) / sizeof(kAspects[0]) ? kAspects[kind] : 1.0;
}

}  // namespace pose
