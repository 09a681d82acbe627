// Timing queries: travel, stays and pauses, the total, reached frames of
// points and camera keys, and the camera curve of a key interval.
#include <gtest/gtest.h>

#include <optional>

#include "fakes.h"
#include "project/frame_view.h"

namespace {

class Timing : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeServices();
        resetProjectForTest();
    }
    // A route whose only stage end is its last point (leg 250) with a stopover
    // in the middle: stay 50, both pauses 25 and switched on.
    void makeStopoverRoute() {
        makeRoute(0, {{0, 0}, {1, 0}, {2, 0}});
        trackRecord(0, 2)->legDuration = 250;
        trackRecord(0, 2)->stageEnd = 1;
        WaypointRecord* s = trackRecord(0, 1);
        s->pointKind = 1;
        s->stay = 50;
        s->arrivalPause = s->departurePause = 25;
        s->arrivalSwitch = s->departureSwitch = 1;
        recalculateAllTracks();
    }
};

TEST_F(Timing, RouteSumsAndTotal) {
    makeStopoverRoute();
    EXPECT_EQ(routeTravelFrames(), 250);
    EXPECT_EQ(routeStayFrames(), 50);
    EXPECT_EQ(routePauseFrames(), 50);
    EXPECT_EQ(totalAnimationFrames(), 350);
    trackRecord(0, 1)->departureSwitch = 0;   // a pause counts only while switched on
    EXPECT_EQ(routePauseFrames(), 25);
    EXPECT_EQ(stopLegDuration(0), 250);
}

TEST_F(Timing, FrameOfTheStopoverHoldsArrivalAndHalfTheStay) {
    makeStopoverRoute();
    projectHeader.currentPoint[0] = 1;
    // 250 frames x the point's share of the track (half), plus 25 + 25
    EXPECT_EQ(currentWaypointFrame(), 125 + 25 + 25);
    projectHeader.currentPoint[0] = 2;
    EXPECT_EQ(currentWaypointFrame(), 250 + 25 + 50 + 25);
    projectHeader.currentPoint[0] = 0;
    EXPECT_EQ(currentWaypointFrame(), 0);
}

TEST_F(Timing, TotalCountsRoutesWithObjectsAndTheShownCamera) {
    EXPECT_EQ(totalAnimationFrames(), 0);   // nothing at all
    makeRoute(2, {{0, 0}, {1, 0}});
    trackRecord(2, 1)->legDuration = 100;
    EXPECT_EQ(totalAnimationFrames(), 100);
    routeObjects[2] = nullptr;
    EXPECT_EQ(totalAnimationFrames(), 0);
    projectHeader.cameraMode = 1;
    currentFrame = 0;
    insertCameraKey(0, 1, 0);
    currentFrame = 300;
    appendCameraKey(1, 20000);
    EXPECT_EQ(totalAnimationFrames(), 300);
    // The camera's frames count where the frame shows the camera track: the
    // Camera tab open, or a request for it (the export's) whatever the tab.
    enum Request : int8_t { None = -1, Editor = int8_t(FrameView::Editor), Camera = int8_t(FrameView::CameraTrack) };
    struct Case { uint8_t mode; int16_t tab, view; int32_t full; Request request; int total; };
    const Case cases[] = {{0, 0, 0, 0, None, 0},   {0, 3, 0, 0, None, 300},  {2, 0, 1, 0, None, 300},
                          {5, 0, 0, 1, None, 300}, {6, 3, 0, 0, None, 0},    {0, 0, 0, 0, Camera, 300},
                          {0, 3, 0, 0, Editor, 0}, {6, 0, 0, 0, Camera, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.mode) << " tab " << c.tab << " request " << int(c.request));
        projectHeader.cameraMode = c.mode;
        projectHeader.sidePanelTab = c.tab;
        projectHeader.viewMode = c.view;
        fullRenderActive = c.full;
        std::optional<FrameViewRequest> request;
        if (c.request != None) request.emplace(FrameView(c.request));
        EXPECT_EQ(totalAnimationFrames(), c.total);
    }
    fullRenderActive = 0;
}

TEST_F(Timing, CameraKeysByFrame) {
    projectHeader.cameraMode = 1;
    currentFrame = 0;
    cameraEditValues.stay = 10;
    insertCameraKey(0, 1, 0);          // reached at 0, stays 10
    cameraEditValues.stay = 0;
    currentFrame = 110;
    appendCameraKey(1, 20000);         // leg 100: reached at 100 + the pending stay = 110
    currentFrame = 200;
    appendCameraKey(1, 20000);
    struct Case { int frame, at, atOrAfter; };
    const Case cases[] = {{0, 0, 0}, {50, -1, 1}, {110, 1, 1}, {111, -1, 2}, {200, 2, 2}, {500, -1, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(cameraKeyAtFrame(c.frame), c.at) << c.frame;
        EXPECT_EQ(cameraKeyAtOrAfterFrame(c.frame), c.atOrAfter) << c.frame;
    }
    selectCameraKey(2);
    EXPECT_EQ(currentCameraKeyFrame(), 200);
    EXPECT_EQ(cameraTravelFrames(), 190);
    EXPECT_EQ(cameraStayFrames(), 10);
}

TEST_F(Timing, CurveAndFlagsOfTheKeyInterval) {
    EXPECT_EQ(cameraKeyAtFrame(0), -1);   // no keys
    projectHeader.cameraMode = 1;
    for (int i = 0; i < 3; ++i) {
        currentFrame = i * 10;
        if (i == 0) insertCameraKey(0, 1, 0);
        else appendCameraKey(1, 0);
        trackSlots[kCameraSlot].channels[kChViewLongitude].keys[i].time = i * 10000.0;
    }
    trackRecord(kCameraSlot, 0)->generatedCurve = 0;
    trackRecord(kCameraSlot, 1)->generatedCurve = 1;
    trackRecord(kCameraSlot, 2)->generatedCurve = 7;
    trackRecord(kCameraSlot, 1)->generatedKeyFlags = 0x42;
    struct Case { double time; int curve; };
    const Case cases[] = {{-5, 1}, {0, 1}, {9999, 1}, {10000, 0}, {15000, 0}, {20000, 1}, {30000, 1}};
    for (const Case& c : cases) EXPECT_EQ(cameraKeyCurveAt(c.time), c.curve) << c.time;
    EXPECT_EQ(cameraKeyFlagsAt(12000), 0x42);
    projectHeader.defaultKeyCurve = 0;
    EXPECT_EQ(cameraKeyCurveAt(0), 0);
}

}  // namespace
