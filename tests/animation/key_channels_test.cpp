/*
 * Checks how a channel's value at a track time is computed from its keys. The tests fill a track
 * slot with setTrack, overwrite channel values and key kinds, set that slot's trackTime and then
 * call an evaluator, which reads this shared state. Route and camera channels get the same keys so
 * that their common rules, and the one place where they differ, can be compared. The head object
 * tests add the rule that a new object cuts the history of the one before. Expected numbers are
 * written out from the Hermite weights, mostly at the middle of a segment.
 */
#include "anim_fixture.h"

#include <cmath>

namespace {

using KeyChannelTest = AnimationTest;

// Three keys at the times (and positions) 0, 10000, 20000.
void threeKeys(int slot, std::vector<double> values, std::vector<int32_t> kinds) {
    // setTrack comes first because its points carry channel values of their own, which the loop
    // then replaces.
    setTrack(slot, {{0, 0}, {10000, 10000}, {20000, 20000}});
    for (int c = 0; c < kKeyChannelCount; ++c) {
        setChannelValues(slot, c, values);
        setChannelKinds(slot, c, kinds);
    }
}

TEST(HermiteBasis, MidpointWeights) {
    // At 0.5 the end values weigh one half each and the tangents +1/8 and -1/8, so equal tangents
    // cancel. The expected numbers of the tests below build on this.
    const HermiteBasis h = hermiteBasis(0.5);
    EXPECT_DOUBLE_EQ(h.h00, 0.5);
    EXPECT_DOUBLE_EQ(h.h01, 0.5);
    EXPECT_DOUBLE_EQ(h.h10, 0.125);
    EXPECT_DOUBLE_EQ(h.h11, -0.125);
}

TEST_F(KeyChannelTest, RouteAndCameraChannelsFollowTheKindRules) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::vector<int32_t> kinds;
        double time, expected;
    };
    // The value at time 5000 is (v1 + v2) / 2 + (m1 - m2) / 8. The hump gives 5 + 10 / 8 = 6.25;
    // on the ramp both tangents are 10 and cancel, which leaves 5. A flat key sets its own tangent
    // to 0.
    const Case cases[] = {
        {"smooth hump: m1 = 10, m2 = 0", {0, 10, 0}, {0, 0, 0}, 5000, 6.25},
        {"smooth ramp is Catmull-Rom", {0, 10, 20}, {0, 0, 0}, 5000, 5.0},
        {"flat middle key eases into it", {0, 10, 20}, {0, 1, 0}, 5000, 6.25},
        {"two angular keys are linear", {0, 10, 0}, {3, 3, 3}, 5000, 5.0},
        {"angular key beside smooth: chord on its side", {0, 10, 20}, {3, 0, 0}, 5000, 5.0},
        {"at the last key", {0, 10, 7}, {0, 0, 0}, 20000, 7.0},
        {"on a key", {0, 10, 7}, {0, 0, 0}, 10000, 10.0},
    };
    for (const Case& c : cases) {
        threeKeys(0, c.values, c.kinds);
        threeKeys(kCameraSlot, c.values, c.kinds);
        projectHeader.currentSlot = 0;
        trackTime[0] = trackTime[kCameraSlot] = c.time;
        EXPECT_NEAR(evalRouteChannel(5), c.expected, 1e-12) << c.what;
        EXPECT_NEAR(evalCameraChannel(5), c.expected, 1e-12) << c.what;
    }
}

TEST_F(KeyChannelTest, CameraPassesOverSkippedKeysRouteDoesNot) {
    threeKeys(0, {0, 100, 20}, {0, 6, 0});
    threeKeys(kCameraSlot, {0, 100, 20}, {0, 6, 0});
    trackTime[0] = trackTime[kCameraSlot] = 5000;
    EXPECT_NEAR(evalCameraChannel(4), 5.0, 1e-12);  // straight from key 0 to key 2
    EXPECT_NEAR(evalRouteChannel(4), 100 * 0.5 + 0.125 * 100, 1e-12);  // kind 6 is flat on routes
}

TEST_F(KeyChannelTest, TimePlacementUsesPathPositions) {
    // Key times evenly spaced, positions not: time 5000 lies at position 2000.
    setTrack(0, {{0, 0}, {10000, 4000}, {20000, 20000}});
    // The values equal the key positions and the keys are linear, so the channel reads back the
    // position itself: halfway from 0 to 4000.
    setChannelValues(0, 3, {0, 4000, 20000});
    setChannelKinds(0, 3, {3, 3, 3});
    trackTime[0] = 5000;
    EXPECT_NEAR(evalRouteChannel(3), 2000.0, 1e-9);
}

TEST_F(KeyChannelTest, EqualKeyTimesStayFinite) {
    setTrack(0, {{0, 0}, {10000, 5000}, {10000, 10000}, {20000, 20000}});
    setChannelValues(0, 2, {0, 5, 9, 3});
    // Steps of 250 land exactly on 10000, where the segment between the two equal keys has length
    // 0 and a plain division would give a NaN.
    for (double t = 0; t <= 20000; t += 250) {
        trackTime[0] = t;
        EXPECT_TRUE(std::isfinite(evalRouteChannel(2))) << t;
    }
}

TEST_F(KeyChannelTest, OneKeyAndEmptyChannels) {
    trackTime[0] = 100;
    EXPECT_EQ(evalRouteChannel(0), 0.0);
    setTrack(0, {{0, 0, 12.5, 3}});
    EXPECT_EQ(evalRouteChannel(0), 12.5);
}

TEST_F(KeyChannelTest, HeadObjectChannelHoldsUntilTheNextObject) {
    setTrack(0, {{0, 0}, {5000, 5000}, {10000, 10000}, {15000, 15000}, {20000, 20000}});
    const int16_t kinds[] = {1, 3, 1, 3, 0};
    for (int i = 0; i < 5; ++i) trackRecord(0, i)->headObjectKind = kinds[i];
    setChannelValues(0, kChHeadSize, {10, 20, 50, 60, 70});
    setChannelValues(0, kChHeadAltitude, {10, 20, 50, 60, 70});
    // The value lies between 10 and 20. The first tangent is the chord 10, the second is (60 - 10)
    // * 5000 / 15000 = 16.67, so the result is 15 + 1.25 - 2.08 = 14.17.
    trackTime[0] = 2500;
    // k0 is the object's own first key; k3 the next adjustment key (waypoint 3).
    EXPECT_NEAR(evalHeadObjectChannel(kChHeadSize, 0), 15.0 + 0.125 * 10 - 0.125 * (5000.0 / 15000 * 50), 1e-9);
    trackTime[0] = 7500;  // the next object starts at waypoint 2
    EXPECT_EQ(evalHeadObjectChannel(kChHeadSize, 0), 20.0);
    trackTime[0] = 12500;  // new object: its history restarts at waypoint 2
    // From waypoint 2 on the slope is 10 on both sides and the tangents cancel. A tangent reaching
    // back to the 20 of waypoint 1 would give 56.25.
    EXPECT_NEAR(evalHeadObjectChannel(kChHeadSize, 2), 55.0, 1e-9);
    // The altitude interpolates across the change; kind 4 also serves as a key.
    trackRecord(0, 2)->headObjectKind = 4;
    trackTime[0] = 7500;
    const double alt = evalHeadObjectAltitude(kChHeadAltitude);
    EXPECT_GT(alt, 20.0);
    EXPECT_LT(alt, 50.0);
}

// The last argument is the fallback, handed back unchanged when the profile does not exist or its
// channel is empty.
TEST(PresetChannel, ProfilesAndDefaults) {
    EXPECT_EQ(evalPresetChannel(1, 0, 5000, 1234.0), 1234.0);  // empty range channel
    EXPECT_EQ(evalPresetChannel(1, 1, 7000, 0), 30.0);
    EXPECT_EQ(evalPresetChannel(0, 1, 7000, 0), 0.0);          // "From top"
    EXPECT_NEAR(evalPresetChannel(4, 2, 10000, 0), 90.0, 1e-9);
    EXPECT_NEAR(evalPresetChannel(20, 1, 5000, 0), 30 + 25 * 0.25, 1e-9);
    EXPECT_EQ(evalPresetChannel(20, 3, 20000, 0), 0.0);
    EXPECT_EQ(evalPresetChannel(20, 3, 30000, 0), 0.0);        // holds after the last key
    EXPECT_EQ(evalPresetChannel(99, 1, 0, 7.0), 7.0);          // no such profile
}

}  // namespace
