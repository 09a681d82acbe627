/*
 * Covers easing in two stages: finding the span a time belongs to, and bending the time inside it.
 * routeEaseSpan and cameraEaseSpan take the limits and ease strengths from the track keys;
 * easeTimeInSpan does the arithmetic, and easeCameraTime applies it to the camera's stored track
 * time.
 */
#include "anim_fixture.h"

namespace {

TEST(EaseTime, FullRampsTable) {
    // At strength 100 each ramp fills a quarter of the span, with a straight line between: 7500
    // gives 2298 + 2500 * 7702 / 5000 = 6149. The ramp reaches 2298.49 while the line starts at
    // 2298, hence rows on both sides of 5000.
    const EaseSpan span{0, 20000, 100, 100};
    const struct {
        double in, out, tol;
    } rows[] = {
        {1000, 19.93, 0.005},     {2500, 306.04, 0.005},   {4999.999, 2298.49, 0.005},
        {5000, 2298, 1e-9},       {7500, 6149, 1e-9},      {10000, 10000, 1e-9},
        {15000, 17701.51, 0.005}, {17500, 19693.96, 0.005}, {20000, 20000, 1e-9},
    };
    for (const auto& r : rows) EXPECT_NEAR(easeTimeInSpan(r.in, span), r.out, r.tol) << r.in;
}

TEST(EaseTime, HalfEaseInAndNoEasing) {
    // Half strength halves the ramp to 2500 and its result to 2298 / 2 = 1149.
    EXPECT_NEAR(easeTimeInSpan(2500, EaseSpan{0, 20000, 50, 0}), 1149, 1e-9);
    for (double t = 0; t <= 20000; t += 1234) EXPECT_EQ(easeTimeInSpan(t, EaseSpan{0, 20000, 0, 0}), t);
    EXPECT_EQ(easeTimeInSpan(5, EaseSpan{5, 5, 100, 100}), 5.0);  // empty span
}

using EaseSpanTest = AnimationTest;

TEST_F(EaseSpanTest, RouteSpansEndAtStopoversOnly) {
    setTrack(0, {{0, 0}, {5000, 5000}, {10000, 10000}, {20000, 20000}});
    trackRecord(0, 0)->pointKind = 0;
    trackRecord(0, 1)->pointKind = 0;     // plain waypoint: ignored
    trackRecord(0, 3)->pointKind = 0;
    trackRecord(0, 0)->easeIn = 40;
    trackRecord(0, 1)->easeIn = 99;
    trackRecord(0, 2)->easeIn = 30;
    trackRecord(0, 2)->easeOut = 20;
    trackRecord(0, 3)->easeOut = 60;
    EaseSpan s = routeEaseSpan(7000);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 10000);
    EXPECT_EQ(s.easeIn, 40);
    EXPECT_EQ(s.easeOut, 20);
    s = routeEaseSpan(20000);  // searched as 19999: eased within the last span
    EXPECT_EQ(s.start, 10000);
    EXPECT_EQ(s.end, 20000);
    EXPECT_EQ(s.easeIn, 30);
    EXPECT_EQ(s.easeOut, 60);
}

TEST_F(EaseSpanTest, CameraTimeOnAKeyStartsItsSpanAndIsRestoredByCaller) {
    setTrack(kCameraSlot, {{0, 0}, {8000, 8000}, {20000, 20000}});
    trackRecord(kCameraSlot, 1)->easeIn = 100;
    trackRecord(kCameraSlot, 2)->easeOut = 100;
    const EaseSpan s = cameraEaseSpan(8000);
    EXPECT_EQ(s.start, 8000);
    EXPECT_EQ(s.end, 20000);
    // 9500, short of the ramp's end at 11000. easeCameraTime overwrites the stored time.
    trackTime[kCameraSlot] = 8000 + 12000 * 0.125;  // inside the ease-in ramp
    easeCameraTime();
    EXPECT_LT(trackTime[kCameraSlot], 8000 + 12000 * 0.125);
    EXPECT_GT(trackTime[kCameraSlot], 8000);
}

}  // namespace
