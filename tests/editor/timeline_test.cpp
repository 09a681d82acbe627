// The timeline: scrub steps through the drag area's callbacks (frame, bar
// pixels, renders), the press and its camera track, the Camera tab's key
// selection, refreshTimeline's clamp and the shared percentage.
#include "timeline_fixture.h"

#include "gui/skins/skins.h"

#include <algorithm>
#include <cstring>

using namespace timeline_test;

namespace {

// Drives the scrub callbacks directly with pointer positions on the bar and checks the results in
// three places: the global state, the pixels drawn into the fixture's back buffer and the calls
// the fakes logged. A flat gradient makes the filled part one known colour, so the bar's length
// can be read by counting columns. Most tests walk a table of cases and rebuild the project for
// each one, while the Camera tab test carries its key selection from case to case. The last test
// checks the function tables that undo and the camera key view receive.
constexpr uint32_t kGradient = 0xC86432;   // the test's gradient colour (200, 100, 50)
constexpr uint32_t kGrey = 0x252525;       // the bar's unfilled part

// The gradient column is global, so it is saved and put back around each test. It holds ten
// colours of three bytes, and making them all equal removes any dependence on the row that is
// sampled.
struct TimelineTest : TimelineFixture {
    uint8_t savedGradient[30] = {};
    void SetUp() override {
        TimelineFixture::SetUp();
        std::memcpy(savedGradient, progressGradientColumn, sizeof savedGradient);
        for (int k = 0; k < 10; ++k) {
            progressGradientColumn[3 * k] = 200;
            progressGradientColumn[3 * k + 1] = 100;
            progressGradientColumn[3 * k + 2] = 50;
        }
    }
    void TearDown() override {
        std::memcpy(progressGradientColumn, savedGradient, sizeof savedGradient);
        TimelineFixture::TearDown();
    }
    // Filled columns of the bar, counted on one of its rows; -1 when a pixel is neither colour.
    int filledColumns() const {
        int filled = 0;
        for (int32_t x = kBarX; x < kBarX + kBarW; ++x) {
            const uint32_t p = pixel(x, kBarY + 3);
            if (p == kGradient) ++filled;
            else if (p != kGrey) return -1;
        }
        return filled;
    }
    Control* items() const { return list->items; }
    int32_t barIndex() const { return findControl(list, kTimelineBarId); }
    // Calls the callback without any hit test, so dx may lie outside 0 to 500, as it does while a
    // drag continues past the ends of the bar.
    void move(int32_t dx) { scrubTimeline(items(), barIndex(), 0, kBarX + dx, kBarY + 4, kBarX, kBarY, 0); }
};

// The pointer gives the frame and the frame gives the bar. With 3 frames and dx 250, 250 / 500 x 3
// = 1.5 is cut to frame 1; that is 33.3 percent, and 166.7 columns are cut to 166.
TEST_F(TimelineTest, ScrubStepSetsFrameBarAndOneRender) {
    struct Case {
        int16_t frames;
        int32_t dx;
        int32_t frame;
        int filled;   // trunc(percent x 500 / 100)
    };
    const Case cases[] = {
        {1000, 250, 500, 250},    // half way: a half-filled bar
        {1000, 0, 0, 0},          // the left end
        {1000, -40, 0, 0},        // left of the bar
        {1000, 500, 1000, 500},   // the right end: the animation's length
        {1000, 900, 1000, 500},   // beyond it
        {1000, 1, 2, 1},
        {3, 250, 1, 166},         // the bar follows the truncated frame (1 of 3), not the pointer
        {0, 250, 0, 0},           // an empty animation: frame 0, empty bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, dx " << c.dx);
        resetProjectForTest();
        // With 0 frames no route is made at all, which is how the empty animation arises.
        if (c.frames > 0) makeAnimation(c.frames);
        ASSERT_EQ(totalAnimationFrames(), c.frames);
        // No case expects 77, so a step that left the frame alone would fail, including those that
        // should end at 0.
        currentFrame = 77;
        // Each case counts its own calls, so the entries of the case before must go.
        tlog().calls.clear();
        move(c.dx);
        EXPECT_EQ(currentFrame, c.frame);
        EXPECT_EQ(filledColumns(), c.filled);
        EXPECT_EQ(tlog().count("render"), 1);
        EXPECT_EQ(tlog().count("cameraRangeStale"), 1);
        EXPECT_EQ(tlog().count("redrawWindowNow"), 1);
        EXPECT_EQ(previewFrameDrawn, 1);
    }
}

TEST_F(TimelineTest, ReleaseIsTheSameStep) {
    makeAnimation(1000);
    // The y of 0 is far from the bar's rows: the step depends on x alone. 125 of 500 columns is a
    // quarter, hence frame 250 of 1000.
    scrubTimelineCopy(items(), barIndex(), 0, kBarX + 125, 0, kBarX, kBarY, 0);
    EXPECT_EQ(currentFrame, 250);
    EXPECT_EQ(filledColumns(), 125);
    EXPECT_EQ(tlog().count("render"), 1);
}

TEST_F(TimelineTest, PressRegeneratesTheCameraTrackOnlyForTheCameraViewOutsideTheCameraTab) {
    struct Case {
        int16_t cameraView, tab;
        int generated;
        int32_t asOutput;   // fullRenderActive during both renders
    };
    // The track is regenerated only for camera view 1 with the tab at 0. Rendering as output needs
    // just one of the two, the camera view or the Camera tab, so the last case has it without a
    // new track.
    const Case cases[] = {{1, 0, 1, 1}, {1, kTabCamera, 0, 1}, {0, 0, 0, 0}, {0, kTabCamera, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera view " << c.cameraView << ", tab " << c.tab);
        resetProjectForTest();
        makeAnimation(1000);
        cameraView(projectHeader) = c.cameraView;
        projectHeader.sidePanelTab = c.tab;
        // Resets the whole log, not just the calls, because the lists of rendered frames are
        // compared in full below.
        tlog() = TimelineLog{};
        scrubTimelineRebuilding(items(), barIndex(), 0, kBarX + 100, 0, kBarX, kBarY, 0);
        EXPECT_EQ(tlog().count("generateCameraTrack"), c.generated);
        if (c.generated) {
            // The track has to come before the first render, or that render would show the old
            // one.
            EXPECT_EQ(tlog().calls.front(), "generateCameraTrack");
        }
        // A press draws twice, both times at frame 100 / 500 x 1000 = 200.
        EXPECT_EQ(tlog().renderedFrames, (std::vector<int32_t>{200, 200}));
        EXPECT_EQ(tlog().renderedAsOutput, (std::vector<int32_t>{c.asOutput, c.asOutput}));
        // The output flag is raised for the renders only and must be down again afterwards.
        EXPECT_EQ(fullRenderActive, 0);
    }
}

TEST_F(TimelineTest, CameraTabSelectsTheKeyOnItsExactFrameOnly) {
    projectHeader.cameraMode = 1;   // manual: the camera track sets the length
    projectHeader.sidePanelTab = kTabCamera;
    currentFrame = 0;
    // Keys are made at the current frame, so currentFrame is set before each call: key 0 lands on
    // frame 0 and key 1 on frame 300, which becomes the length.
    insertCameraKey(0, 1, 0);
    currentFrame = 300;
    appendCameraKey(1, 20000);
    ASSERT_EQ(totalAnimationFrames(), 300);
    // Gives the first case a known selection to preserve; appending key 1 may have moved it.
    selectCameraKey(0);
    struct Case {
        int32_t dx;
        int32_t frame;
        int32_t currentKey;
        std::vector<uint8_t> selected;
        bool blocked;   // the key editing buttons (392 in manual mode)
    };
    // The order matters, since each case starts from the selection the last one left. Case one
    // keeps key 0, case two moves to key 1, and case three must move back and clear key 1's flag.
    const Case cases[] = {
        {250, 150, 0, {1, 0}, true},    // no key on frame 150: 0x21, the selection stays
        {500, 300, 1, {0, 1}, false},   // key 1's frame: current and the only selected key
        {0, 0, 0, {1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        tlog().calls.clear();
        move(c.dx);
        EXPECT_EQ(currentFrame, c.frame);
        EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], c.currentKey);
        EXPECT_EQ(std::vector<uint8_t>(cameraKeySelected, cameraKeySelected + 2), c.selected);
        EXPECT_EQ(controlDisabled(list, 392), c.blocked);
        EXPECT_EQ(controlDisabled(list, 396), c.blocked);
        EXPECT_EQ(tlog().count("refreshCameraPanel"), 1);
        // Only calls is cleared between cases, so renderedAsOutput keeps growing and its last
        // entry belongs to this step.
        EXPECT_EQ(tlog().renderedAsOutput.back(), 1);
    }
}

TEST_F(TimelineTest, RefreshTimelineClampsTheFrameToTheAnimation) {
    struct Case {
        int16_t frames;     // after the change (0: the route removed)
        int32_t before, after;
        int filled;
    };
    // Frame 900 is past the new length of 400 and is pulled back to 400, a full bar. Frame 100 is
    // kept, but its share grows to a quarter, so 125 columns are filled.
    const Case cases[] = {{400, 900, 400, 500}, {400, 100, 100, 125}, {0, 900, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        resetProjectForTest();
        makeAnimation(1000);
        currentFrame = c.before;
        // Changes the length behind the timeline's back, without applyRouteStages; after
        // refreshTimeline the total must still agree with it.
        projectHeader.stageDuration[0][0] = c.frames;
        if (c.frames == 0) routeObjects[0] = nullptr;
        refreshTimeline();
        EXPECT_EQ(totalAnimationFrames(), c.frames);
        EXPECT_EQ(currentFrame, c.after);
        EXPECT_EQ(filledColumns(), c.filled);
    }
}

TEST_F(TimelineTest, PercentIsTheShareOfTheAnimationWithinZeroToHundred) {
    struct Case {
        int16_t frames;
        int32_t frame;
        float percent;
    };
    // Frames outside the animation are held to 0 or 100 percent. A length of 0 gives 0 for any
    // frame, so the division by the length must not be reached there.
    const Case cases[] = {{1000, 0, 0.0f},     {1000, 500, 50.0f}, {1000, 1000, 100.0f}, {1000, 1500, 100.0f},
                          {1000, -5, 0.0f},    {3, 1, float(100.0 / 3)}, {0, 0, 0.0f}, {0, 10, 0.0f}};
    for (const Case& c : cases) {
        resetProjectForTest();
        if (c.frames > 0) makeAnimation(c.frames);
        EXPECT_FLOAT_EQ(timelinePercent(c.frame), c.percent) << c.frames << " frames, frame " << c.frame;
    }
}

TEST_F(TimelineTest, UndoServicesReachTheTimelineAndTheStrip) {
    // Both tables are local and start empty, so a non-null entry can only come from the fill
    // functions, and the installed services stay untouched.
    UndoServices u{};
    fillTimelineUndoServices(u);
    EXPECT_NE(u.freeKeyThumbnail, nullptr);
    CameraKeyViewServices keys{};
    fillKeyStripView(keys);
    EXPECT_EQ(keys.updatePointNavigationButtons, &updatePointNavigationButtons);
    EXPECT_EQ(keys.scrollKeyStripToCurrent, &scrollKeyStripToCurrent);
    EXPECT_EQ(keys.refreshCameraKeyStrip, &refreshCameraKeyStrip);
}

}  // namespace
