/*
 * Tests how a fly-in delays the routes, either as a hold added around a single frame or as a
 * lasting shift of the route starts, and how it moves the current frame. Both forms of delay
 * change the stay of a route's first key in place, so each addition must be undone exactly,
 * whatever has happened in between.
 */
#include "anim_fixture.h"

namespace {

class FlyInTest : public AnimationTest {
protected:
    void SetUp() override {
        AnimationTest::SetUp();
        resetAnimationProject(29.97);
        projectHeader.flyMoves2988[0] = 1;  // "Zoom In"
        projectHeader.flyMoves2988[1] = 0;  // 1 second: 29.97 frames, hold 29
        setTrack(0, {{0, 0}, {20000, 20000}});
        setTrack(1, {{0, 0}, {20000, 20000}});
        setTrack(kCameraSlot, {{0, 0}, {20000, 20000}});
        trackRecord(0, 0)->stay = 10;
        trackRecord(1, 0)->stay = 65530;
        projectHeader.sidePanelTab = 3;
        projectHeader.cameraMode = 0;
    }
};

TEST_F(FlyInTest, HoldAddsAroundAFrameAndTakesBackExactly) {
    applyFlyInHold(0);
    EXPECT_EQ(trackRecord(0, 0)->stay, 39);
    // 65530 + 29 would pass the 16-bit limit, so only 5 is added. Taking back a flat 29 would
    // leave 65506; the amount really added has to be remembered.
    EXPECT_EQ(trackRecord(1, 0)->stay, 65535);  // never wraps
    applyFlyInHold(1);
    EXPECT_EQ(trackRecord(0, 0)->stay, 10);
    EXPECT_EQ(trackRecord(1, 0)->stay, 65530);
    // Conditions changing between the two calls do not strand the addition.
    applyFlyInHold(0);
    projectHeader.sidePanelTab = 0;
    applyFlyInHold(1);
    EXPECT_EQ(trackRecord(0, 0)->stay, 10);
}

TEST_F(FlyInTest, HoldDoesNothingWithoutFlyInOrInManualMode) {
    projectHeader.cameraMode = 1;
    applyFlyInHold(0);
    EXPECT_EQ(trackRecord(0, 0)->stay, 10);
    projectHeader.cameraMode = 0;
    projectHeader.flyMoves2988[0] = 0;
    applyFlyInHold(0);
    EXPECT_EQ(trackRecord(0, 0)->stay, 10);
    // Nothing was added, so taking back must not subtract.
    applyFlyInHold(1);
    EXPECT_EQ(trackRecord(0, 0)->stay, 10);
}

TEST_F(FlyInTest, RouteStartShiftOnlyOnceEachWay) {
    shiftRouteStartsByFlyIn(0);
    // routeStartsShifted blocks the repeat, which would otherwise make the stay 68.
    shiftRouteStartsByFlyIn(0);
    EXPECT_EQ(trackRecord(0, 0)->stay, 39);
    EXPECT_EQ(trackRecord(1, 0)->stay, 65535);
    EXPECT_EQ(routeStartsShifted, 1);
    shiftRouteStartsByFlyIn(1);
    shiftRouteStartsByFlyIn(1);
    EXPECT_EQ(trackRecord(0, 0)->stay, 10);
    EXPECT_EQ(trackRecord(1, 0)->stay, 65530);
    EXPECT_EQ(routeStartsShifted, 0);
}

TEST_F(FlyInTest, CurrentFrameMovesByTheUnroundedLengthAndIsClamped) {
    trackRecord(0, 1)->legDuration = 500;
    trackRecord(0, 1)->stageEnd = 1;
    routeObjects[0] = reinterpret_cast<KST::Itinerary*>(&projectHeader);  // any non-null route object
    projectHeader.routeInUse[0] = 1;
    currentFrame = 100;
    shiftCurrentFrameByFlyIn(0);
    // 100 + 29.97 is cut to 129, and 129 - 29.97 to 99, so a round trip may lose a frame.
    EXPECT_EQ(currentFrame, 129);
    shiftCurrentFrameByFlyIn(1);
    EXPECT_EQ(currentFrame, 99);
    currentFrame = 10;
    shiftCurrentFrameByFlyIn(1);
    EXPECT_EQ(currentFrame, 0);
    currentFrame = 1000;
    shiftCurrentFrameByFlyIn(0);
    EXPECT_EQ(currentFrame, totalAnimationFrames());
    routeObjects[0] = nullptr;
}

}  // namespace
