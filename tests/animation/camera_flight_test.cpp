/*
 * Checks the flight of the camera from the viewpoint the fake globe reports to a target, by
 * setting the fake clock by hand and stepping. Each test starts a flight, moves nowMs and calls
 * stepCameraFlight, then reads the views the globe recorded and the shared flight and header
 * state. The last test covers the same longitude unwrapping for a pose that is set directly.
 */
#include "anim_fixture.h"

namespace {

using FlightTest = AnimationTest;

TEST_F(FlightTest, StartLongitudeUnwrapsAgainstTheTarget) {
    // The start moves by a full turn, never the target: from -175 to 170 it becomes 185, leaving
    // 15 degrees to fly instead of 345.
    const struct {
        double start, target, unwrapped;
    } rows[] = {{-175, 170, 185}, {175, -170, -185}, {30, 400, 390}, {10, 20, 10}};
    for (const auto& r : rows) {
        globe->viewLon = r.start;
        EXPECT_EQ(startCameraFlight(1, r.target, 0), r.unwrapped) << r.start;
        EXPECT_EQ(cameraFlight.target[0], r.target);
    }
}

TEST_F(FlightTest, LinearStepsAndLanding) {
    globe->viewLon = 0;
    globe->viewLat = 0;
    globe->viewRange = 5000;
    globe->nowMs = 1000;
    startCameraFlight(1, 40, 8);
    // 250 of the flight's 1000 ms have passed, so a quarter of the way: 40 / 4 = 10 and 8 / 4 = 2.
    globe->nowMs = 1250;
    stepCameraFlight();
    ASSERT_EQ(globe->setViews.size(), 1u);
    EXPECT_DOUBLE_EQ(globe->setViews[0].lon, 10);
    EXPECT_DOUBLE_EQ(globe->setViews[0].lat, 2);
    EXPECT_DOUBLE_EQ(globe->setViews[0].range, 5000);
    EXPECT_EQ(projectHeader.editorView[1], 10);
    EXPECT_EQ(cameraFlight.active, 1);
    EXPECT_TRUE(globe->timelineFrames.empty());   // start and target frame are equal
    globe->nowMs = 2000;
    stepCameraFlight();
    EXPECT_EQ(globe->setViews[1].lon, 40);
    EXPECT_EQ(cameraFlight.active, 0);
    // A step after the landing must not set the view again.
    stepCameraFlight();
    EXPECT_EQ(globe->setViews.size(), 2u);
}

// A flight to a waypoint at another frame moves the current frame with the
// camera and redraws the timeline bar at each step, the landing at the target.
TEST_F(FlightTest, AFlightAcrossFramesRedrawsTheTimelineAtItsFrame) {
    globe->nowMs = 1000;
    startCameraFlight(1, 40, 8);
    // Overwritten after the start, which made both frames equal. A quarter, half and all of 40
    // give 10, 20 and 40.
    cameraFlight.start[6] = 0;
    cameraFlight.target[6] = 40;
    for (uint32_t ms : {1250u, 1500u, 2000u}) {
        globe->nowMs = ms;
        stepCameraFlight();
    }
    EXPECT_EQ(globe->timelineFrames, (std::vector<int32_t>{10, 20, 40}));
    EXPECT_EQ(currentFrame, 40);
}

TEST_F(FlightTest, CameraViewKeepsTheEditorView) {
    projectHeader.viewMode = 1;
    // 99 is a marker that the flight, landing at 40, would overwrite outside this view mode.
    projectHeader.editorView[1] = 99;
    startCameraFlight(1, 40, 8);
    globe->nowMs = 5000;
    stepCameraFlight();
    EXPECT_EQ(projectHeader.editorView[1], 99);
}

TEST_F(FlightTest, PoseLonLatUnwraps) {
    cameraEditValues.longitude = 350;
    // From 350, the target -170 is nearer as 190, 160 degrees away instead of 520.
    EXPECT_EQ(setCameraPoseLonLat(-170, 12), 190);
    EXPECT_EQ(cameraEditValues.latitude, 12);
    cameraEditValues.longitude = 10;
    EXPECT_EQ(setCameraPoseLonLat(20, 0), 20);
}

}  // namespace
