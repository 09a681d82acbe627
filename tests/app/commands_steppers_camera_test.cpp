// The camera panel's minus and plus buttons through the harness: gates, the
// ends of each range, the view tails, the sun, zoom-correction and route
// display size steppers.
#include "app/commands_fields_support.h"

#include <cmath>

namespace {

// The tests click the camera panel's step buttons and compare the edited camera values with the
// knobs, the text fields and the view passed to the harness. A click first passes a gate, such as
// whether the track has a camera key, then steps or clamps the value, then runs a tail that
// updates the view. Several tests start at the end of a range to show that the tail runs even if
// the value stays. Stepping these working values records no undo.
[[maybe_unused]] const auto& kEdition = currentEdition();

// Adds the single key that opens the gate for most camera buttons. A failed ASSERT leaves only
// this helper; the calling test would go on.
void oneKey() {
    insertCameraKey(0, 1, 0);
    ASSERT_EQ(cameraKeyCount(), 1);
}

TEST(CameraSteppers, PositionWithoutKeysOnlyRendersAgain) {
    EntryFixture f;
    cameraEditValues.longitude = 5.0;
    f.h.click(322);
    // Without a key the longitude is left alone and no viewpoint is set, but the frame is still
    // drawn.
    EXPECT_EQ(cameraEditValues.longitude, 5.0);
    EXPECT_FALSE(f.h.called("setCameraViewpoint"));
    EXPECT_TRUE(f.h.called("drawAskedFrame"));
}

TEST(CameraSteppers, LongitudeRoundsHalfAwayFromZeroThenSteps) {
    EntryFixture f;
    oneKey();
    // The value is -740.736 arc minutes, which rounds to -741. Button 322 adds one and gives -740.
    // Cutting off the fraction instead of rounding would give -739.
    cameraEditValues.longitude = -12.3456;
    f.h.click(322);
    EXPECT_EQ(f.knob(321), -740);
    EXPECT_NEAR(cameraEditValues.longitude, -740.0 / 60.0, 1e-12);
    EXPECT_NEAR(f.h.view[1], -740.0 / 60.0, 1e-12);
    EXPECT_EQ(f.h.lastViewReset, 1);
    // Button 323 goes the other way, from -740 back to -741.
    f.h.click(323);
    EXPECT_EQ(f.knob(321), -741);
    EXPECT_EQ(undoDepth, 0);
}

TEST(CameraSteppers, FlatMapStepLeavingTheExtentIsClamped) {
    EntryFixture f;
    oneKey();
    projectHeader.flatMapMode = 1;
    projectHeader.flatMapExtent[0] = 0.1, projectHeader.flatMapExtent[2] = 0.5;
    // Longitude starts on the left edge of the map, so a step down would leave the extent and is
    // clamped back to 0.1. The field shows the share of the extent, 0.1 / 0.5 = 20.00%, while the
    // knob holds the position times 3600.
    cameraEditValues.longitude = 0.1;
    f.h.click(323);
    EXPECT_DOUBLE_EQ(cameraEditValues.longitude, 0.1);
    EXPECT_EQ(f.knob(321), int32_t(0.1 * 3600.0));
    EXPECT_EQ(f.text(385), "20.00%");
}

TEST(CameraSteppers, AzimuthAtItsEndsKeepsTheValueButRunsTheTail) {
    EntryFixture f;
    oneKey();
    projectHeader.sidePanelTab = 3;
    cameraEditValues.azimuth = -3600.0;
    // At -3600 the step down changes nothing, yet the viewpoint is still set. The limit at the
    // other end is 3600.
    f.h.click(332);
    EXPECT_EQ(cameraEditValues.azimuth, -3600.0);
    EXPECT_TRUE(f.h.called("setCameraViewpoint"));
    cameraEditValues.azimuth = 3600.0;
    f.h.click(331);
    EXPECT_EQ(cameraEditValues.azimuth, 3600.0);
}

TEST(CameraSteppers, HorizonStepsByATenth) {
    EntryFixture f;
    oneKey();
    cameraEditValues.horizon = -0.1;
    f.h.click(338);
    EXPECT_DOUBLE_EQ(cameraEditValues.horizon, -0.2);
    // The knob is an integer and counts tenths, so -0.2 is shown as -2.
    EXPECT_EQ(f.knob(336), -2);
    f.h.click(337);
    EXPECT_DOUBLE_EQ(cameraEditValues.horizon, -0.1);
}

TEST(CameraSteppers, AnglesAndZoomWithoutKeysDoNothingOutsideEasyAssist) {
    EntryFixture f;
    cameraEditValues.pitch = 10.0;
    cameraEditValues.range = 10000.0;
    for (uint32_t id : {328u, 329u, 334u, 335u}) f.h.click(id);
    EXPECT_EQ(cameraEditValues.pitch, 10.0);
    EXPECT_EQ(cameraEditValues.range, 10000.0);
    // Easy assist opens the gate without a key, and the pitch then rises by a tenth.
    projectHeader.easyAssist = 1;
    f.h.click(334);
    EXPECT_DOUBLE_EQ(cameraEditValues.pitch, 10.1);
}

TEST(CameraSteppers, ZoomAtTheFarEndRunsTheTailOnly) {
    EntryFixture f;
    oneKey();
    projectHeader.sidePanelTab = 3;
    // The range is a square plus 500, and the step works on the root. From 4645 one step nearer
    // gives 4644, so the range falls from 21576525 to 21567236 and the knob, counted from the far
    // end, reads 1.
    cameraEditValues.range = 4645.0 * 4645.0 + 500.0;
    f.h.click(329);
    EXPECT_EQ(cameraEditValues.range, 4645.0 * 4645.0 + 500.0);
    EXPECT_TRUE(KST::cameraRangeStale);
    EXPECT_TRUE(f.h.called("setCameraViewpoint"));
    f.h.click(328);
    EXPECT_EQ(cameraEditValues.range, 4644.0 * 4644.0 + 500.0);
    EXPECT_EQ(f.knob(327), 1);
}

TEST(CameraSteppers, WorkingValuesStepWithinTheirRanges) {
    EntryFixture f;
    currentFrame = 0;
    // The frame stays within 0 and 60000; a click past either end changes nothing.
    f.h.click(355);
    EXPECT_EQ(currentFrame, 0);
    currentFrame = 60000;
    f.h.click(356);
    EXPECT_EQ(currentFrame, 60000);
    currentFrame = 10;
    f.h.click(356);
    EXPECT_EQ(currentFrame, 11);
    EXPECT_EQ(f.knob(354), 11);
    char16_t eleven[16];
    formatFrameTime(11, eleven);
    // The expected text comes from the same formatter, so the check does not depend on how a frame
    // time is written.
    EXPECT_EQ(f.text(388), utf16ToUtf8(eleven));
    cameraEditValues.easeIn = 0;
    f.h.click(350);
    EXPECT_EQ(cameraEditValues.easeIn, 1);
    EXPECT_EQ(f.text(859), "1%");
    cameraEditValues.stay = 15000;
    f.h.click(359);
    EXPECT_EQ(cameraEditValues.stay, 15000);
    EXPECT_EQ(undoDepth, 0);
}

TEST(CameraSteppers, SunStepsFromTheKnobThroughItsSetter) {
    EntryFixture f;
    // Only the knob is set, not the edit values, so reaching 721 shows that the button starts from
    // the knob.
    setKnobValue(mainWindow, mainControls, 339, 720);
    f.h.click(341);
    EXPECT_EQ(cameraEditValues.dayMinute, 721);
    EXPECT_EQ(f.knob(339), 721);
    ASSERT_FALSE(f.callbacks.empty());
    // The step must go through the knob's setter, seen here as the last recorded callback with
    // knob id and new value.
    EXPECT_EQ(f.callbacks.back(), std::make_pair(339, 721));
    setKnobValue(mainWindow, mainControls, 345, 2100);
    // 2100 is the last year; the step up keeps it.
    f.h.click(347);
    EXPECT_EQ(cameraEditValues.year, 2100);
}

TEST(CameraSteppers, ZoomCorrection) {
    EntryFixture f;
    projectHeader.cameraZoomCorrection = 0;
    // At the lower end the button returns early, with no undo step and no message.
    f.h.click(754);
    EXPECT_EQ(undoDepth, 0);
    EXPECT_FALSE(f.h.called("messageRequester"));
    // Without camera keys the new track holds none: refused once, with the message.
    projectHeader.cameraZoomCorrection = 1000;
    f.h.click(755);
    EXPECT_EQ(projectHeader.cameraZoomCorrection, 1000);
    EXPECT_EQ(f.h.count("messageRequester"), 1);
    // The flag is back at 0 after the refusal, while the key thumbnails stay marked as stale.
    EXPECT_EQ(noCameraTrackFlag, 0);
    EXPECT_EQ(keyThumbnailsStale, 1);
}

TEST(CameraSteppers, RouteDisplaySizeOfTheShownTab) {
    EntryFixture f;
    projectHeader.sidePanelTab = 3;
    *reinterpret_cast<int16_t*>(headerAt(3850)) = 50;
    *reinterpret_cast<int16_t*>(headerAt(3848)) = 80;
    // With tab 3 showing, only the size at offset 3850 moves. Tab 0 has its own size at offset
    // 3848, which the second click steps down from 80 to 79.
    f.h.click(224);
    EXPECT_EQ(*reinterpret_cast<int16_t*>(headerAt(3850)), 51);
    EXPECT_EQ(*reinterpret_cast<int16_t*>(headerAt(3848)), 80);
    projectHeader.sidePanelTab = 0;
    f.h.click(223);
    EXPECT_EQ(*reinterpret_cast<int16_t*>(headerAt(3848)), 79);
    EXPECT_EQ(f.knob(222), 79);
}

}  // namespace
