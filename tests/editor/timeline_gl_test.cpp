// The scrub bar of a real window on the virtual display: an XTest press,
// drag and release on drag area 400 moves currentFrame, redraws the bar and
// the time label, and renders the preview once per step.
#include "timeline_fixture.h"

#include "gui/font.h"
#include "gui/gui_event.h"
#include "gui/skins/skins.h"
#include "platform/x11/window_system.h"

// Last: the X11 headers behind it define None.
#include "gui/shown_gui_window.h"
#include "x11_test_input.h"

using namespace timeline_test;

namespace {

struct TimelineWindowTest : ::testing::Test, ShownGuiWindow {
    TestDisplay td;
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        installFakeServices();
        resetProjectForTest();
        installTimelineFakes();
        createUiFonts(0);
        openShownWindow(u"Kestrane timeline", 8);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(pumpUntil([&] { pumpGuiMessage(window, 1); }, [&] { return td.viewable(xid()); }));
        mainWindowRecord.mainWindow = window;
        screenLayout = ScreenLayout{};
        screenLayout.timelineArea = TimelineArea{kTx, kTy - 100, kTw, 200};   // the bar at (32, 498)
        screenLayout.bottomBar = LayoutRect{0, 720 - 38, 620, 38};
        addDragArea(list, kBarX, kBarY - 100, kBarW, 8, 0, kTimelineBarId, scrubTimeline, scrubTimelineRebuilding,
                    scrubTimelineCopy);
        addLabel(list, kTx + kTw - 69, kTy - 104, 50, 16, 0x400, kTimeLabelId);
        for (int32_t i = 0; i < list->count; ++i) list->items[i].visible = 1;
        editorControlList = list;
        SceneEditServices edit = sceneEditServices();
        edit.redrawWindowNow = nullptr;   // the toolkit's own
        setSceneEditServices(edit);
    }
    void TearDown() override {
        editorControlList = nullptr;
        mainWindowRecord.mainWindow = nullptr;
        closeShownWindow();
        removeTimelineFakes();
        resetProjectForTest();
    }
    Window xid() const { return Window(nativeWindowId(window->hwnd)); }
    std::vector<uint32_t> labelPixels() const {
        std::vector<uint32_t> out;
        for (int32_t y = kTy - 104; y < kTy - 88; ++y)
            for (int32_t x = kTx + kTw - 69; x < kTx + kTw - 19; ++x) out.push_back(window->backBuffer[y * window->stride + x]);
        return out;
    }
};

}  // namespace

TEST_F(TimelineWindowTest, DragOnTheBarMovesTheFrameAndRendersOncePerStep) {
    makeRoute(0, {{0, 0}, {10, 0}});
    projectHeader.currentSlot = 0;
    projectHeader.stageDuration[0][0] = 1000;
    applyRouteStages();
    ASSERT_EQ(totalAnimationFrames(), 1000);
    drawTimeLabel();
    const std::vector<uint32_t> label0 = labelPixels();
    const int32_t y = kBarY - 100 + 4;
    td.moveTo(xid(), kBarX + 100, y);
    td.button(1, true);                  // press at 100: frame 200, rendered twice
    td.moveTo(xid(), kBarX + 250, y);    // 500
    td.moveTo(xid(), kBarX + 400, y);    // 800
    td.button(1, false);                 // release at 400: 800 once more
    ASSERT_TRUE(pumpUntil([&] { waitEvent(window, list, 1); }, [&] { return tlog().renderedFrames.size() >= 5; }, 5000));
    EXPECT_EQ(tlog().renderedFrames, (std::vector<int32_t>{200, 200, 500, 800, 800}));
    EXPECT_EQ(currentFrame, 800);
    EXPECT_NE(labelPixels(), label0) << "the time label shows the new frame";
    // The bar: 400 of 500 columns filled.
    const uint32_t filled = window->backBuffer[(kBarY - 100 + 3) * window->stride + kBarX + 399] & 0xFFFFFF;
    const uint32_t empty = window->backBuffer[(kBarY - 100 + 3) * window->stride + kBarX + 400] & 0xFFFFFF;
    EXPECT_EQ(empty, 0x252525u);
    EXPECT_NE(filled, empty);
}

TEST_F(TimelineWindowTest, TimeLabelTakesTheFieldsDarkInkAndGivesTheCaptionColourBack) {
    ASSERT_NE(uiFonts[0], nullptr);
    setFontColor(uiFonts[0], 0xFFF2E0);
    currentFrame = 0;
    drawTimeLabel();
    EXPECT_EQ(uiFonts[0]->color, 0xFFF2E0u);
    bool ink = false;
    for (uint32_t p : labelPixels()) ink = ink || (p & 0xFFFFFF) == 0x202020;
    EXPECT_TRUE(ink) << "the digits are drawn in the text fields' ink";
}
