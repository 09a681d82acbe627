/*
 * Checks how a camera track turns into views of the globe. A three-key track is laid down before
 * each test; applyCameraTrack then gets either a key index, which shows that key as it stands, or
 * -1, which works from the track time. Results are read from the views and sky dates recorded by
 * the fake globe, and from globals such as trackTime and currentSlot, which playback has to leave
 * as it found them.
 */
#include "anim_fixture.h"

#include <cmath>

namespace {

class PlaybackTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        setTrack(kCameraSlot, {{0, 0, 10, 20}, {10000, 10000, 30, 40}, {20000, 20000, 50, 60}});
        // Each channel gets its own number range, so a value landing in the wrong field shows at
        // once: key 1 must give range 2000, pitch 12, heading 22 and roll 32.
        setChannelValues(kCameraSlot, kChRange, {1000, 2000, 3000});
        setChannelValues(kCameraSlot, kChPitch, {11, 12, 13});
        setChannelValues(kCameraSlot, kChAzimuth, {21, 22, 23});
        setChannelValues(kCameraSlot, kChHorizon, {31, 32, 33});
        projectHeader.cameraMode = 1;
        projectHeader.sidePanelTab = 3;
    }
};

TEST_F(PlaybackTest, OutsideACameraRenderOnlyTheSunMoves) {
    cameraViewRendering = 0;
    applyCameraTrack(-1, 1);
    EXPECT_TRUE(globe->setViews.empty());
    ASSERT_EQ(globe->skyDates.size(), 1u);
    EXPECT_EQ(globe->skyDates[0].year, cameraEditValues.year);
    projectHeader.sidePanelTab = 0;
    globe->viewLat = 90;
    applyCameraTrack(-1, 1);
    EXPECT_EQ(globe->skyDates.back().month, 6);   // from the camera's place
    EXPECT_EQ(globe->skyDates.back().day, 30);
}

TEST_F(PlaybackTest, SnapToAKeyShowsItsValues) {
    cameraViewRendering = 1;
    // The time lies between key 1 at 10000 and key 2 at 20000. An explicit key index must ignore
    // it, so the longitude is exactly 30 and not a blend towards 50.
    trackTime[kCameraSlot] = 12345;
    applyCameraTrack(1, 1);
    ASSERT_EQ(globe->setViews.size(), 1u);
    const FakeGlobe::SetView& v = globe->setViews[0];
    EXPECT_EQ(v.lat, 40);
    EXPECT_EQ(v.lon, 30);
    EXPECT_EQ(v.range, 2000);
    EXPECT_EQ(v.pitch, 12);
    EXPECT_EQ(v.heading, 22);
    EXPECT_EQ(v.roll, 32);
    EXPECT_EQ(cameraEditValues.azimuth, 22);
    EXPECT_EQ(trackTime[kCameraSlot], 12345);
    EXPECT_EQ(globe->terrainRequests, 1);
}

TEST_F(PlaybackTest, EvaluatedTrackRestoresTheCameraTime) {
    cameraViewRendering = 1;
    trackRecord(kCameraSlot, 0)->easeIn = 100;
    // A quarter of the way to the key at 10000: without easing the longitude would be 10 + 20 *
    // 0.25 = 15. Easing changes the time used for the evaluation, so 2500 has to be back in place
    // afterwards.
    trackTime[kCameraSlot] = 2500;
    applyCameraTrack(-1, 0);
    EXPECT_EQ(trackTime[kCameraSlot], 2500);
    ASSERT_EQ(globe->setViews.size(), 1u);
    EXPECT_GT(globe->setViews[0].lon, 10);
    EXPECT_LT(globe->setViews[0].lon, 15);   // eased: behind the uneased 15
    EXPECT_EQ(cameraEditValues.stay, 0);
}

TEST_F(PlaybackTest, FixedPoseIntervalAndFollowRoute) {
    cameraViewRendering = 1;
    projectHeader.cameraMode = 0;
    projectHeader.cameraFollows = 0;
    const double pose[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) projectHeader.generatorPose[i] = pose[i];
    trackRecord(kCameraSlot, 0)->generatedKeyFlags = 0x02;
    trackTime[kCameraSlot] = 5000;
    applyCameraTrack(-1, 0);
    EXPECT_EQ(globe->setViews.back().lat, 1);
    EXPECT_EQ(globe->setViews.back().lon, 2);
    EXPECT_EQ(globe->setViews.back().heading, 4);
    // No flags: the camera follows route 1, mapped past the fly-in.
    trackRecord(kCameraSlot, 0)->generatedKeyFlags = 0;
    setTrack(0, {{0, 0, -5, 1, 1, 3}, {20000, 20000, 5, 1, 1, 3}});
    // The offset agrees with the frame counts: 25 fly-in frames out of 25 + 75 are a quarter of
    // 20000. Camera times 5000 to 20000 therefore cover the whole route, and 12500 gives (12500 -
    // 5000) / 15000 * 20000 = 10000, longitude 0. Times before 5000 hold the route's start at -5.
    flyInTrackOffset = 5000;
    flyInFrames = 25;
    firstRouteTravelFrames = 75;
    flyOutFrames = 0;
    const struct {
        double t, lon;
    } rows[] = {{2000, -5}, {5000, -5}, {12500, 0}, {20000, 5}};
    for (int32_t pathKind : {0, 1}) {
        projectHeader.defaultKeyCurve = pathKind;
        // The path points are prepared for the current slot, so the route's slot is selected for
        // that call and the camera's is put back before playback.
        projectHeader.currentSlot = 0;
        prepareRoutePathPoints();   // as the route sampler leaves them
        projectHeader.currentSlot = kCameraSlot;
        for (const auto& r : rows) {
            trackTime[kCameraSlot] = r.t;
            applyCameraTrack(-1, 0);
            EXPECT_NEAR(globe->setViews.back().lon, r.lon, 1e-9) << r.t << " path kind " << pathKind;
        }
        EXPECT_EQ(projectHeader.currentSlot, kCameraSlot);
    }
    EXPECT_EQ(lookAtRequest, 1);
    EXPECT_EQ(trackTime[0], 0);
}

TEST_F(PlaybackTest, CalmMovementAveragesAcrossTheDateLine) {
    cameraViewRendering = 1;
    projectHeader.cameraMode = 0;
    projectHeader.cameraOption153 = 3;
    setTrack(kCameraSlot, {{0, 0, 179.9, 0}, {20000, 20000, -179.9, 0}});
    trackRecord(kCameraSlot, 0)->generatedCurve = 2;   // the path curve
    trackTime[kCameraSlot] = 10000;
    applyCameraTrack(-1, 0);
    ASSERT_EQ(globe->setViews.size(), 1u);
    // Averaging 179.9 and -179.9 as plain numbers would give 0, on the far side of the globe. fabs
    // accepts both signs, since 180 and -180 are the same meridian.
    EXPECT_NEAR(std::fabs(globe->setViews[0].lon), 180.0, 0.1);
    EXPECT_EQ(trackTime[kCameraSlot], 10000);
}

TEST_F(PlaybackTest, ShowCurrentKeySkipsSkippedKeysAndStaticModes) {
    projectHeader.sidePanelTab = 0;
    projectHeader.cameraMode = 0;
    projectHeader.currentSlot = kCameraSlot;
    projectHeader.currentPoint[kCameraSlot] = 2;
    // The key with kind 6 holds longitude 50; the 30 expected below comes from the key before it.
    setChannelKinds(kCameraSlot, kChViewLongitude, {0, 0, 6});
    showCurrentCameraKey();
    EXPECT_EQ(globe->setViews.back().lon, 30);
    projectHeader.cameraMode = 3;
    currentFrame = 77;
    projectHeader.generatorPose[1] = 8;
    showCurrentCameraKey();
    EXPECT_EQ(globe->setViews.back().lon, 8);
    EXPECT_EQ(currentFrame, 0);
    setTrack(kCameraSlot, {});
    const size_t views = globe->setViews.size();
    showCurrentCameraKey();
    EXPECT_EQ(globe->setViews.size(), views);
}

TEST_F(PlaybackTest, SingleCameraDateUsesTheProjectDate) {
    cameraViewRendering = 1;
    projectHeader.sunFollowsCameraKeys = 1;
    projectHeader.panelOptions3704[1] = 1;
    projectHeader.routeDateYear = 2015;
    // Days count from 0: January takes 0 to 30, so 40 is February 10. Minute 600 is 10:00. The
    // key's own year 1990 must give way to the project's 2015.
    projectHeader.routeDayOfYear = 40;
    projectHeader.routeDayMinute = 600;
    WaypointRecord* k = trackRecord(kCameraSlot, 1);
    k->keyCurve = 1;
    k->year = 1990;
    applyCameraTrack(1, 1);
    EXPECT_EQ(globe->skyDates.back().year, 2015);
    EXPECT_EQ(globe->skyDates.back().month, 2);
    EXPECT_EQ(globe->skyDates.back().day, 10);
    EXPECT_EQ(globe->skyDates.back().hour, 10);
}

}  // namespace
