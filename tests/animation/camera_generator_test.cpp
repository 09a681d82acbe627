/*
 * Checks how the camera track is generated from route 1: which route points become keys, where the
 * fly-in and fly-out keys go, and how times, leg durations and ranges are worked out. A test
 * writes a route into slot 0, sets the header's camera mode and fly moves, calls
 * generateCameraTrack and reads the keys back from the camera slot. The recurring rule is that the
 * legs of the camera keys add up to the frames of fly-in, route travel and fly-out together.
 */
#include "anim_fixture.h"

#include <cmath>

namespace {

class GeneratorTest : public AnimationTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the project header, which could undo the
        // settings below.
        AnimationTest::SetUp();
        projectHeader.videoWidth = 1000;
        projectHeader.videoHeight = 1000;
        projectHeader.cameraZoomCorrection = 1000;
        projectHeader.option3690 = 1;  // "Sideglance 30"
        projectHeader.cameraMode = 0;
    }
    // Route 1 with n points from lon 10 to 20 on the equator, every point a stop
    // point ending a leg of `leg` frames.
    void evenRoute(int n, int leg = 100) {
        // Time and position both run evenly from 0 to 20000. A single point would divide by n - 1
        // = 0, hence the guards.
        std::vector<TrackPoint> pts;
        for (int i = 0; i < n; ++i) {
            const double t = n > 1 ? 20000.0 * i / (n - 1) : 0;
            pts.push_back({t, t, 10 + (n > 1 ? 10.0 * i / (n - 1) : 0), 0});
        }
        setTrack(0, pts);
        // Point 0 ends no leg, so n points make n - 1 legs: 5 points of 37 frames travel for 148.
        for (int i = 1; i < n; ++i) {
            trackRecord(0, i)->stageEnd = 1;
            trackRecord(0, i)->legDuration = leg;
        }
    }
    const Key& key(int channel, int k) { return trackSlots[kCameraSlot].channels[channel].keys[k]; }
    WaypointRecord* rec(int k) { return trackRecord(kCameraSlot, k); }
    int legSum() {
        int sum = 0;
        for (int k = 0; k < cameraKeyCount(); ++k) sum += rec(k)->legDuration;
        return sum;
    }
    // The range expected for a span in degrees: linear from 500 at span 0 up to 21576525 at 180,
    // then passed through mapRange as the generator's ranges are.
    double autoRange(double span) { return mapRange(500 + span * 21576025.0 / 180); }
};

// Only points 0 and 3 are stop points, and point 7 gets a key because the route ends there. The
// single leg of 100 frames is split by position: point 3 lies at 3/7, 42.86 cut to 42, and the
// last key takes the remaining 58, so no frame is lost.
TEST_F(GeneratorTest, EightPointRouteGivesKeysAtStopPointsAndTheEnd) {
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 8; ++i) pts.push_back({20000.0 * i / 7, 20000.0 * i / 7, 10.0 + i, 5, 0});
    setTrack(0, pts);
    trackRecord(0, 0)->pointKind = 1;
    trackRecord(0, 3)->pointKind = 1;
    trackRecord(0, 7)->legDuration = 100;
    generateCameraTrack();
    ASSERT_EQ(cameraKeyCount(), 3);
    const int from[] = {0, 3, 7};
    const int legs[] = {0, 42, 58};   // point 3 takes its share of the one leg
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < kKeyChannelCount; ++c) EXPECT_NEAR(key(c, k).time, pts[from[k]].time, 1e-9);
        EXPECT_EQ(key(kChViewLongitude, k).value, pts[from[k]].lon);
        EXPECT_EQ(key(kChViewLatitude, k).value, 5);
        EXPECT_EQ(key(kChPitch, k).value, 30);
        EXPECT_EQ(rec(k)->serial, from[k]);
        EXPECT_EQ(rec(k)->pointKind, 1);
        EXPECT_EQ(rec(k)->stageEnd, 1);
        EXPECT_EQ(rec(k)->legDuration, legs[k]) << k;
    }
    for (int c = 0; c < kKeyChannelCount; ++c) EXPECT_EQ(trackSlots[kCameraSlot].channels[c].count, 3);
    EXPECT_EQ(legSum(), firstRouteTravelFrames);
    EXPECT_EQ(flyInFrames, 0);
    // Longitudes 10 to 17 span 7 degrees, and the automatic range adds a tenth as margin.
    EXPECT_NEAR(key(kChRange, 0).value, autoRange(7 * 1.1), 1e-6);
    // The viewpoint is put back as it was.
    ASSERT_FALSE(globe->setViews.empty());
    EXPECT_EQ(globe->setViews.back().range, globe->viewRange);
}

// Two seconds at 25 fps are 50 frames before a route of 200, so the fly-in takes 50 / 250 of the
// 20000 time units, 4000. The route is squeezed into the rest, its middle point landing at 4000 +
// 8000 = 12000. The fly-in's last key stands in for route point 0, which leaves 2 + 2 keys.
TEST_F(GeneratorTest, ZoomInTwoSecondsAt25Fps) {
    evenRoute(3);
    projectHeader.flyMoves2988[0] = 1;  // "Zoom In"
    projectHeader.flyMoves2988[1] = 1;  // 2 s
    generateCameraTrack();
    EXPECT_EQ(flyInFrames, 50);
    EXPECT_EQ(firstRouteTravelFrames, 200);
    ASSERT_EQ(cameraKeyCount(), 4);
    const double times[] = {0, 4000, 12000, 20000};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(key(kChLongitude, k).time, times[k], 1e-9) << k;
    EXPECT_NEAR(flyInTrackOffset, 4000, 1e-9);
    // First key: from the farthest range, straight down, easing in.
    EXPECT_EQ(key(kChRange, 0).value, 21576525.0);
    EXPECT_EQ(key(kChPitch, 0).value, 0);
    EXPECT_EQ(key(kChAzimuth, 0).value, 0);
    EXPECT_EQ(rec(0)->easeIn, 100);
    EXPECT_EQ(rec(0)->generatedKeyFlags, 0x04);
    EXPECT_EQ(rec(0)->serial, -1);
    EXPECT_EQ(rec(0)->keyCurve, 1);
    // Second key: over route 1's first point at the automatic range, easing out.
    EXPECT_EQ(key(kChViewLongitude, 1).value, 10);
    EXPECT_NEAR(key(kChRange, 1).value, autoRange(11), 1e-6);
    EXPECT_EQ(key(kChPitch, 1).value, 30);
    EXPECT_EQ(rec(1)->easeOut, 100);
    EXPECT_EQ(rec(1)->serial, 0);
    EXPECT_EQ(rec(1)->generatedKeyFlags, 0);
    EXPECT_EQ(rec(1)->legDuration, 50);
    EXPECT_EQ(rec(2)->serial, 1);   // the route keys start at point 1
    EXPECT_EQ(legSum(), 250);
}

// With both moves the keys are 4 of the fly-in, 4 of the route without its first point, and 8 of
// the fly-out. The fly-in's 75 frames are shared by three legs, 25 each.
TEST_F(GeneratorTest, LegsSumToFlyInRouteAndFlyOut) {
    evenRoute(5, 37);
    projectHeader.flyMoves2988[0] = 2;  // "Zoom In Jump", 3 s
    projectHeader.flyMoves2988[1] = 2;
    projectHeader.flyMoves2988[2] = 23; // "Rotation Earth right side 2x", 4 s
    projectHeader.flyMoves2988[3] = 3;
    generateCameraTrack();
    EXPECT_EQ(flyInFrames, 75);
    EXPECT_EQ(flyOutFrames, 100);
    EXPECT_EQ(cameraKeyCount(), 4 + 4 + 8);
    EXPECT_EQ(legSum(), 75 + 4 * 37 + 100);
    EXPECT_EQ(rec(1)->legDuration, 25);
    EXPECT_EQ(rec(cameraKeyCount() - 1)->generatedKeyFlags, 0x08 | 0x01);   // fly-out key on its own keys
    // The farthest range plus anything is clamped to it; the dip lies above the automatic range.
    EXPECT_EQ(key(kChRange, 0).value, 21576525.0);
    EXPECT_GT(key(kChRange, 1).value, autoRange(11));
    // Key times must not run backwards, and the last must end exactly at 20000 although three
    // parts were joined.
    double prev = -1;
    for (int k = 0; k < cameraKeyCount(); ++k) {
        EXPECT_GE(key(kChLongitude, k).time, prev) << k;
        prev = key(kChLongitude, k).time;
    }
    EXPECT_NEAR(prev, 20000, 1e-9);
    // The rotation adds two full turns to the end longitude 20 and leaves it unwrapped, since
    // wrapping would lose the turns.
    EXPECT_EQ(key(kChLongitude, cameraKeyCount() - 1).value, 20 + 720);
}

// A correction of 1000 changes nothing. Each 100 below it widens the span by 1.8 degrees and each
// 100 above narrows it as much. A route whose points coincide has span 0 and still gets the base
// range of 500, put through mapRange.
TEST_F(GeneratorTest, ZoomCorrectionAndZeroSpan) {
    evenRoute(2);
    const struct {
        int16_t z;
        double span;
    } rows[] = {{1000, 11}, {900, 11 + 1.8}, {1100, 11 - 1.8}};
    for (const auto& r : rows) {
        projectHeader.cameraZoomCorrection = r.z;
        generateCameraTrack();
        EXPECT_NEAR(key(kChRange, 0).value, autoRange(r.span), 1e-6) << r.z;
    }
    setTrack(0, {{0, 0, 7, 7}, {20000, 20000, 7, 7}});
    projectHeader.cameraZoomCorrection = 1000;
    generateCameraTrack();
    EXPECT_NEAR(key(kChRange, 1).value, mapRange(500), 1e-9);
}

// The span is the full circle less the widest gap between neighbouring longitudes. For 170, -170
// and 175 that gap is 340, leaving 20 across the date line, centred on -180 and not on 0. For
// -100, 0 and 100 the widest gap is 160, leaving 200. The centre is wrapped, so 195 comes back as
// -165.
TEST_F(GeneratorTest, RouteExtentTakesTheShortestLongitudeArc) {
    const struct {
        std::vector<double> lons;
        double span, centre;
    } rows[] = {
        {{10, 20, 15}, 10, 15},
        {{170, -170, 175}, 20, -180},
        {{-179, 179}, 2, -180},
        {{-100, 0, 100}, 200, 0},
        {{190, 200}, 10, -165},
    };
    for (const auto& r : rows) {
        std::vector<TrackPoint> pts;
        for (size_t i = 0; i < r.lons.size(); ++i) pts.push_back({double(i), double(i), r.lons[i], 10.0 + i});
        setTrack(0, pts);
        double lonSpan, latSpan, cLon, cLat;
        routeExtent(0, &lonSpan, &latSpan, &cLon, &cLat);
        EXPECT_NEAR(lonSpan, r.span, 1e-9) << r.lons[0];
        EXPECT_NEAR(cLon, r.centre, 1e-9) << r.lons[0];
        EXPECT_NEAR(latSpan, double(r.lons.size() - 1), 1e-9);
        EXPECT_NEAR(cLat, 10 + (r.lons.size() - 1) / 2.0, 1e-9);
    }
}

// A move goes in whole or not at all, the fly-in being tried first. When one is left out its
// frames must be 0, or the sum of the legs would no longer match.
TEST_F(GeneratorTest, NeverMoreThan2500Keys) {
    projectHeader.flyMoves2988[0] = 18;  // 9 keys
    projectHeader.flyMoves2988[1] = 0;   // 1 s
    projectHeader.flyMoves2988[2] = 18;  // 8 more
    projectHeader.flyMoves2988[3] = 0;
    // 2480 comes last because the check after the loop reads the track it leaves: 2479 + 9 + 8 =
    // 2496 keys.
    for (int n : {2500, 2490, 2480}) {
        evenRoute(n, 1);
        generateCameraTrack();
        EXPECT_LE(cameraKeyCount(), kMaxTrackPoints) << n;
        EXPECT_EQ(legSum(), flyInFrames + firstRouteTravelFrames + flyOutFrames) << n;
    }
    EXPECT_EQ(cameraKeyCount(), 2480 - 1 + 9 + 8);   // both moves fit
    // 2489 + 9 = 2498 keys fit, but 8 more would make 2506.
    evenRoute(2490, 1);
    generateCameraTrack();
    EXPECT_EQ(cameraKeyCount(), 2489 + 9);   // the fly-in fits, the fly-out is left out whole
    EXPECT_EQ(flyInFrames, 25);
    EXPECT_EQ(flyOutFrames, 0);
    // 2499 + 9 = 2508 is already too many, so the route keeps its own first point.
    evenRoute(2500, 1);
    generateCameraTrack();
    EXPECT_EQ(cameraKeyCount(), 2500);
    EXPECT_EQ(flyInFrames, 0);
}

// In this mode the hand-made keys stay, and so does flyInFrames, where 7 is a marker that any
// recalculation would replace.
TEST_F(GeneratorTest, ManualModeLeavesTheTrack) {
    evenRoute(3);
    setTrack(kCameraSlot, {{0, 0, 1, 1}, {20000, 20000, 2, 2}});
    projectHeader.cameraMode = 1;
    flyInFrames = 7;
    generateCameraTrack();
    EXPECT_EQ(cameraKeyCount(), 2);
    EXPECT_EQ(key(kChViewLongitude, 1).value, 2);
    EXPECT_EQ(flyInFrames, 7);
    ASSERT_EQ(globe->setViews.size(), 1u);
}

// The pose replaces the automatic values on the route's keys and on the fly-in's last key, so that
// the fly-in ends exactly where the fixed view begins. Flag 0x02 is expected on each posed key but
// the last.
TEST_F(GeneratorTest, StaticModeUsesTheFixedPose) {
    evenRoute(3);
    projectHeader.cameraMode = 2;
    const double pose[6] = {45, 7, 12345, 10, 20, 30};   // lat lon range heading pitch roll
    for (int i = 0; i < 6; ++i) projectHeader.generatorPose[i] = pose[i];
    projectHeader.flyMoves2988[0] = 1;
    generateCameraTrack();
    ASSERT_EQ(cameraKeyCount(), 4);
    EXPECT_EQ(key(kChRange, 0).value, 21576525.0);   // fly-in's first key keeps its values
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(key(kChViewLongitude, k).value, 7) << k;
        EXPECT_EQ(key(kChViewLatitude, k).value, 45) << k;
        EXPECT_EQ(key(kChRange, k).value, 12345) << k;
        EXPECT_EQ(key(kChPitch, k).value, 20) << k;
        EXPECT_EQ(key(kChAzimuth, k).value, 10) << k;
        EXPECT_EQ(key(kChHorizon, k).value, 30) << k;
        EXPECT_EQ((rec(k)->generatedKeyFlags & 0x02) != 0, k < 3) << k;
    }
}

TEST_F(GeneratorTest, ExtendedModeKeepsTheCameraKeyOfAStopover) {
    evenRoute(3);
    projectHeader.cameraMode = 5;
    setTrack(kCameraSlot, {{0, 0, 10, 0}, {10000, 10000, 15, 0}, {20000, 20000, 20, 0}});
    // Needed because setTrack numbers records by slot, while the old key is matched to its route
    // point by serial.
    rec(1)->serial = 1;   // the key made for route point 1
    trackSlots[kCameraSlot].channels[kChRange].keys[1].value = 777777;
    trackSlots[kCameraSlot].channels[kChPitch].keys[1].value = 12;
    generateCameraTrack();
    // The range is saved in the route's own channel first, so it survives the rebuilding of the
    // camera track and returns in the new key.
    EXPECT_EQ(trackSlots[0].channels[kChRange].keys[1].value, 777777);
    ASSERT_EQ(cameraKeyCount(), 3);
    EXPECT_EQ(key(kChRange, 1).value, 777777);
    EXPECT_EQ(key(kChPitch, 1).value, 12);
}

// A selection past the end moves to the last key, 40 becoming 2 with three keys. An empty route
// leaves no keys, and the selection falls back to 0 instead of -1.
TEST_F(GeneratorTest, SelectionStaysWithinTheKeys) {
    evenRoute(3);
    projectHeader.currentPoint[kCameraSlot] = 40;
    generateCameraTrack();
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 2);
    setTrack(0, {});
    generateCameraTrack();
    EXPECT_EQ(cameraKeyCount(), 0);
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 0);
}

}  // namespace
