// The shared rules of the moving objects: time windows and fades, fade and
// continuous effects, altitude, great-circle offsets, text line count.
#include "posing_fixture.h"

#include <cmath>

using namespace pose;

namespace {

constexpr double kPi = 3.141592653589793;

// The arguments follow the order in time: fade-in frames and code, hold, fade-out frames and code.
// Fields not named here stay zero, so no continuous effect is switched on.
EffectFields fades(uint16_t fi, int16_t in, uint16_t st, uint16_t fo, int16_t out) {
    EffectFields f{};
    f.fadeInFrames = fi, f.fadeInCode = in, f.stopFrames = st, f.fadeOutFrames = fo, f.fadeOutCode = out;
    return f;
}

// Both switches are on, as windowStep applies time windows only then. The frame rate turns frame
// counts into the number of turns.
PosingSwitches sequenceSwitches(double fps = 25) {
    PosingSwitches s{};
    s.sequence = true;
    s.windowsAct = true;
    s.frameRate = fps;
    return s;
}

}  // namespace

TEST_F(PosingTest, TimeWindowsAndFades) {
    struct Case {
        const char* name;
        double tp, T;
        EffectFields fx;
        // Matters for an object with a fade-out but no fade-in, looked at before its hold: with
        // the rule it is already visible, without it the object stays hidden until the hold
        // starts.
        bool freeRule;
        bool visible;
        int32_t fadeIn, fadeOut;
        // Code 1 counts from 0 to 255, codes 2 and 4 from 0 to 1. A fade-out runs down: with tp
        // 1000 and a hold of 10 it starts at 1010, so 10 frames last until 1030 and time 1020
        // gives 0.5.
        double progress;  // checked when a state is set
        // The seconds a fade lasts, as a whole number: at 25 frames per second 100 frames give 4,
        // 50 give 2 and 10 give 0.
        int32_t turns;
    };
    // d = 1 track time per field: n frames last 2n; the hold of st frames is tp +- st.
    const Case cases[] = {
        {"fade-in cut at the route start", 100, 50, fades(100, 1, 0, 0, 0), false, true, 1, 0, 50.0 / 100 * 255, 4},
        {"fade-in in full", 1000, 900, fades(100, 1, 0, 0, 0), false, true, 1, 0, 100.0 / 200 * 255, 4},
        {"code with 0 frames at the hold start", 1000, 990, fades(0, 2, 10, 0, 0), false, true, 2, 0, 1, 0},
        {"code with 0 frames before the hold", 1000, 989, fades(0, 2, 10, 0, 0), false, false, 0, 0, 0, 0},
        {"fade-out 0: stays after its hold", 1000, 5000, fades(10, 1, 10, 0, 0), false, true, 0, 0, 0, 0},
        {"fade-out 0: hidden before its fade-in", 1000, 100, fades(10, 1, 10, 0, 0), false, false, 0, 0, 0, 0},
        {"focus 4/4 before the fade-in", 1000, 10, fades(10, 4, 10, 10, 4), false, true, 0, 0, 0, 0},
        {"focus 4/4 growing", 1000, 980, fades(10, 4, 10, 10, 4), false, true, 4, 0, 0.5, 0},
        {"focus 4/4 in the hold", 1000, 1005, fades(10, 4, 10, 10, 4), false, true, 0, 4, 1, 0},
        {"focus 4/4 shrinking", 1000, 1020, fades(10, 4, 10, 10, 4), false, true, 0, 4, 0.5, 0},
        {"focus 4/4 after the fade-out", 1000, 9000, fades(10, 4, 10, 10, 4), false, true, 0, 0, 0, 0},
        {"focus 0/4 before the hold", 1000, 500, fades(0, 0, 10, 10, 4), false, true, 0, 0, 0, 0},
        {"focus 0/4 jumps in the hold", 1000, 995, fades(0, 0, 10, 10, 4), false, true, 0, 4, 1, 0},
        {"smooth fade-out", 1000, 1060, fades(0, 0, 10, 50, 1), false, true, 0, 1, 255 - 255 * 0.5, 2},
        {"after a smooth fade-out", 1000, 1200, fades(0, 0, 10, 50, 1), false, false, 0, 0, 0, 2},
        {"free-object rule shows a fade-out-only object", 1000, 100, fades(0, 0, 10, 50, 1), true, true, 0, 0, 0, 2},
        {"without it the object waits for its hold", 1000, 100, fades(0, 0, 10, 50, 1), false, false, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framePose() = FramePose{};
        framePose().trackTimePerField = 1;
        // The value 9 shows that windowStep writes both states itself, even where no fade is
        // running and the expected state is 0.
        framePose().fadeInState = framePose().fadeOutState = 9;  // left by another object
        const WindowResult w = windowStep(sequenceSwitches(), c.tp, c.T, c.fx, c.freeRule);
        EXPECT_EQ(w.visible, c.visible);
        EXPECT_EQ(w.turns, c.turns);
        EXPECT_EQ(framePose().fadeInState, c.fadeIn);
        EXPECT_EQ(framePose().fadeOutState, c.fadeOut);
        // The progress has a meaning only while one of the two states is set, so it is not
        // compared otherwise.
        if (c.fadeIn || c.fadeOut) { EXPECT_NEAR(framePose().fadeProgress, c.progress, 1e-9); }
    }
}

TEST_F(PosingTest, TimeWindowsActOnlyInSequenceAndWithTheirSwitches) {
    const EffectFields fx = fades(10, 1, 10, 10, 1);
    PosingSwitches editor = sequenceSwitches();
    editor.sequence = false;
    PosingSwitches noSwitch = sequenceSwitches();
    noSwitch.windowsAct = false;
    PosingSwitches noRate = sequenceSwitches(0);
    for (const PosingSwitches& s : {editor, noSwitch}) {
        framePose().fadeInState = 5;
        // Time 0 lies well before the fade-in, which starts at 1000 - 10 - 20 = 970, so an acting
        // window would hide the object. With either switch off it stays visible, and the old state
        // 5 must be cleared so that no effect is drawn from it.
        const WindowResult w = windowStep(s, 1000, 0, fx, false);
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(framePose().fadeInState, 0);
    }
    // Time 985 is inside the fade-in from 970 to 990, so the number of turns is really asked for
    // and the frame rate of 0 must not be divided by.
    framePose().trackTimePerField = 1;
    EXPECT_EQ(windowStep(noRate, 1000, 985, fx, false).turns, 0) << "a frame rate of 0 gives no turns";
}

TEST_F(PosingTest, FadeEffectsFromTheFrameState) {
    struct Case {
        int32_t fadeIn, fadeOut;
        double p;
        int32_t turns;
        double size, alpha, dive, rotation, lift;
    };
    // Scales the bounce. In the row with fade-out code 10, progress 0.5 and 3 turns, the size is 1
    // + 0.707, the rotation is -(1 - 0.707) * 1080 = -316.3 degrees and the lift is |sin(135
    // degrees)| * 10 = 7.07.
    const double H = 10;
    const Case cases[] = {
        {0, 0, 0.3, 0, 1, 1, 0, 0, 0},
        {1, 0, 51, 0, 1, 0.2, 0, 0, 0},                                       // smooth: alpha p / 255
        {2, 0, 0.25, 0, 0.25, 1, 0, 0, 0},                                    // scale
        {0, 3, 0.25, 0, 1, 1, 0.75, 0, 0},                                    // submerge
        {4, 0, 1, 0, 2, 1, 0, 0, 0},                                          // enlarge to twice
        {5, 0, 1, 3, 1, 1, 0, 3 * 360, 0},                                    // rotation in: whole turns
        {0, 5, 1, 0, 1, 1, 0, -360, 0},                                       // rotation out, n = 0 -> 1
        {6, 0, 0.5, 0, 1, 1, 0, 0, std::sin(kPi / 4) * H},                    // bounce without turns
        {0, 10, 0.5, 3, 1 + std::sin(kPi / 4), 1, 0, -(1 - std::cos(kPi / 4)) * 360 * 3,
         std::fabs(std::sin(kPi / 2 * 0.5 * 3)) * H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fadeIn << "/" << c.fadeOut);
        // effectStep takes the fade from the shared frame state and only the turns and the height
        // as arguments, so the three fields are set before each call.
        framePose().fadeInState = c.fadeIn;
        framePose().fadeOutState = c.fadeOut;
        framePose().fadeProgress = c.p;
        const FadeValues v = effectStep(c.turns, H);
        EXPECT_NEAR(v.sizeFactor, c.size, 1e-12);
        EXPECT_NEAR(v.alpha, c.alpha, 1e-12);
        EXPECT_NEAR(v.dive, c.dive, 1e-12);
        EXPECT_NEAR(v.rotationZ, c.rotation, 1e-9);
        EXPECT_NEAR(v.lift, c.lift, 1e-12);
    }
}

TEST_F(PosingTest, ContinuousEffects) {
    EffectFields fx{};
    const double e = 1000;  // ticks
    // An on switch is exactly 1.
    fx.rotateOn[0] = 1, fx.rotateSpeed[0] = 90, fx.rotateOn[1] = 2, fx.rotateSpeed[1] = 90;
    // The start angle of 10 shows that the effect adds to what the caller has set. Speed 90 over
    // 1000 ticks adds 90 degrees on the first axis.
    double rot[3] = {10, 10, 10};
    rotateEffects(fx, e, rot);
    EXPECT_DOUBLE_EQ(rot[0], 10 + 90);
    EXPECT_DOUBLE_EQ(rot[1], 10);
    struct Bounce {
        int16_t on, speed;
        double b;
    };
    // The angle is 1000 * 36 / 400 = 90 degrees, where the sine is 1. The expected factors are
    // thus 1 and -1, and 0 for the switch value 2.
    for (const Bounce& c : {Bounce{1, 36, std::fabs(std::sin(e * 36 / 400.0 * kPi / 180))},
                            Bounce{1, -36, -std::fabs(std::sin(e * 36 / 400.0 * kPi / 180))}, Bounce{2, 36, 0}}) {
        fx.bounceOn = c.on, fx.bounceSpeed = c.speed;
        EXPECT_NEAR(bounceFactor(fx, e), c.b, 1e-12) << c.speed;
    }
    struct Scale {
        int16_t on, speed, range, mode;
        double factor;
    };
    // Also 1, so a range of 50 gives a factor of 1.5 at speed 36 and 0.75 at speed -36.
    const double s36 = std::fabs(std::sin(e * 36 / 400.0 * kPi / 180));
    const Scale scales[] = {
        {1, 36, 50, 0, 1 + 50 * s36 / 100},
        {1, -36, 50, 0, 1 - 50 * s36 / 200},  // a negative speed shrinks by up to half the range
        {1, 37, 100, 1, 1 + 100 * 0.37 / 100},  // sawtooth: 37 mod 100
        {1, -1, 100, 1, 1 - 100 * 0.95 / 200},  // -1 wraps to 4294967295: 95
        {2, 36, 50, 0, 1},
    };
    for (const Scale& c : scales) {
        fx.scaleOn = c.on, fx.scaleSpeed = c.speed, fx.scaleRange = c.range, fx.scaleMode = c.mode;
        EXPECT_NEAR(scaleEffectFactor(fx, e), c.factor, 1e-12) << c.speed << " mode " << c.mode;
    }
    // Move around: bearing (2 e speed / 100 mod 7200) / 20; speed -1 wraps like the sawtooth.
    fx.moveOn = 1, fx.moveSpeed = -1, fx.moveDistance = 10;
    double lon = 0, lat = 0;
    moveAround(fx, e, &lon, &lat);
    // The product is -20, which as an unsigned 32-bit number is 4294967276. Its remainder by 7200
    // is 1676, giving a bearing of 83.8 degrees; a signed remainder would give -1 degree instead.
    const double bearing = double(uint32_t(int64_t(-20)) % 7200u) / 20;
    double wantLon, wantLat;
    // A move distance of 10 stands for 1000 m, that is 100 m per unit.
    greatCircleDestination(0, 0, bearing, 1000, &wantLon, &wantLat);
    EXPECT_DOUBLE_EQ(lon, wantLon);
    EXPECT_DOUBLE_EQ(lat, wantLat);
}

TEST_F(PosingTest, GreatCircleAltitudeAndTextLines) {
    double lon, lat;
    greatCircleDestination(0, 0, 90, 10 * 100.0, &lon, &lat);  // distance 10 at bearing 90
    // haversineMetres takes latitude before longitude, while greatCircleDestination takes and
    // returns longitude first.
    EXPECT_NEAR(haversineMetres(0, 0, lat, lon), 1000, 1e-6);
    EXPECT_NEAR(lat, 0, 1e-12);
    EXPECT_GT(lon, 0);
    greatCircleDestination(10, 45, 0, 6378137.0 * kPi / 180, &lon, &lat);  // one degree north
    EXPECT_NEAR(lat, 46, 1e-9);
    EXPECT_NEAR(lon, 10, 1e-9);

    struct Alt {
        int16_t curve, flat;
        double stored, metres;
    };
    // Without the curve a stored 20 means 2000 m on the globe and 20 m on the flat map. With it,
    // 5000 gives 10000 * 0.2176 * 100, about 217,600 m. A negative value gives 0, as a fractional
    // power of a negative number would be a NaN.
    for (const Alt& c : {Alt{0, 0, 20, 2000}, Alt{0, 1, 20, 20}, Alt{1, 0, 5000, 10000 * std::pow(0.5, 2.2) * 100},
                         Alt{1, 0, -5, 0}, Alt{1, 1, 10000, 10000}}) {
        projectHeader.option3624 = c.curve;
        projectHeader.flatMapMode = c.flat;
        EXPECT_NEAR(altitudeValue(c.stored), c.metres, 1e-9) << c.stored;
    }

    // The count is the index of the last line with text plus one, so it tells how many rows the
    // text takes up, not how many are filled.
    char16_t lines[5][41] = {};
    EXPECT_EQ(textLineCount(lines), 0);
    lines[2][0] = u'x';  // empty lines before a filled one count
    EXPECT_EQ(textLineCount(lines), 3);
    lines[4][0] = u'y';
    EXPECT_EQ(textLineCount(lines), 5);
}

TEST_F(PosingTest, EffectFieldsComeFromEachFamilysOwnOffsets) {
    WaypointRecord rec{};
    // Each family gets a different number, so reading another family's field would show up at
    // once.
    rec.effects[kFxObjBounceHeight] = 11;
    rec.effects[kFxTextBounceHeight] = 22;
    rec.effects[kFxHeadFirst + 8] = 33;  // +2238 head bounce height
    rec.objectFadeOutKind = 4;
    rec.textFadeOutKind = 5;
    EXPECT_EQ(readEffectFields(EffectFamily::StopoverObject, &rec).bounceHeight, 11);
    EXPECT_EQ(readEffectFields(EffectFamily::StopoverText, &rec).bounceHeight, 22);
    EXPECT_EQ(readEffectFields(EffectFamily::HeadObject, &rec).bounceHeight, 33);
    EXPECT_EQ(readEffectFields(EffectFamily::StopoverObject, &rec).fadeOutCode, 4);
    EXPECT_EQ(readEffectFields(EffectFamily::StopoverText, &rec).fadeOutCode, 5);
    // The head object takes its code neither from the 4 of the object nor from the 5 of the text
    // in the same record.
    EXPECT_EQ(readEffectFields(EffectFamily::HeadObject, &rec).fadeOutCode, 0);
    FreeObjectRecord fo{};
    putField<int16_t>(&fo, 888, 44);
    // Read as a signed 16-bit number, 60000 would become -5536.
    putField<uint16_t>(&fo, 852, 60000);  // frame counts are unsigned
    EXPECT_EQ(readEffectFields(EffectFamily::FreeObject, &fo).bounceHeight, 44);
    EXPECT_EQ(readEffectFields(EffectFamily::FreeObject, &fo).fadeInFrames, 60000);
    FreeTextRecord ft{};
    putField<int16_t>(&ft, 520, 55);
    EXPECT_EQ(readEffectFields(EffectFamily::FreeText, &ft).moveDistance, 55);
}
