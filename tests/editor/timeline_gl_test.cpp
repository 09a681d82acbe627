// The scrub bar of a real window on the virtual display: an XTest press,
// drag and release on drag area 400 moves currentFrame, redraws the bar and
// the time label, and renders the preview once per step the drag takes
// (moves that wait together are one step, at the last position).
#include "timeline_fixture.h"

#include <algorithm>

#include "gui/font.h"
#include "gui/gui_event.h"
#include "gui/interaction_loops.h"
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

namespace {

// Frames drawn for the drag: each value at most once and in the drag's order
// (the release may draw its value again), the last value last.
bool drawsStepsInOrder(const std::vector<int32_t>& drawn, int32_t last) {
    if (drawn.empty() || drawn.back() != last) return false;
    for (size_t k = 1; k < drawn.size(); ++k)
        if (drawn[k] < drawn[k - 1] || (drawn[k] == drawn[k - 1] && k + 1 != drawn.size())) return false;
    return true;
}

}  // namespace

// Both ways a step asks for its frame: drawn at once, and asked for while the
// program's loop handles an event, drawn when no input waits (the interaction
// loop's idle work, which the program fills) and by the loop's next idle turn.
TEST_F(TimelineWindowTest, DragOnTheBarMovesTheFrameAndRendersOncePerStep) {
    makeRoute(0, {{0, 0}, {10, 0}});
    projectHeader.currentSlot = 0;
    projectHeader.stageDuration[0][0] = 1000;
    applyRouteStages();
    ASSERT_EQ(totalAnimationFrames(), 1000);
    const int32_t y = kBarY - 100 + 4;
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "frames asked for while an event is handled" : "frames drawn at once");
        currentFrame = 0;
        invalidatePreview();
        drawTimelineBar();
        drawTimeLabel();
        tlog().renderedFrames.clear();
        const std::vector<uint32_t> label0 = labelPixels();
        previewRequestsDeferred = deferred ? 1 : 0;
        interactionIdleWork = nullptr;
        if (deferred) interactionIdleWork = [](GuiWindow*) { drawRequestedPreviewFrame(); };
        td.moveTo(xid(), kBarX + 100, y);
        td.button(1, true);                  // press at 100: frame 200, asked for twice
        td.moveTo(xid(), kBarX + 250, y);    // 500
        td.moveTo(xid(), kBarX + 400, y);    // 800
        td.button(1, false);                 // release at 400: 800 once more
        // The press's event comes back once its drag has taken the release.
        bool dragDone = false;
        ASSERT_TRUE(pumpUntil([&] { dragDone |= waitEvent(window, list, 1).code == kGuiEventLeftDown; },
                              [&] { return dragDone; }, 120000))
            << "the press and its drag were not taken";
        interactionIdleWork = nullptr;
        previewRequestsDeferred = 0;
        refreshPreviewFrame();   // the loop's idle turn after the event
        // Pointer moves that wait together reach the drag as one, at the last
        // position: each step taken draws its frame, and the last value is drawn.
        const std::vector<int32_t>& drawn = tlog().renderedFrames;
        if (!deferred) {
            const std::vector<std::vector<int32_t>> taken = {
                {200, 200, 500, 800, 800},   // each move came on its own
                {200, 200, 800, 800},        // the two moves waited together
            };
            EXPECT_NE(std::find(taken.begin(), taken.end(), drawn), taken.end()) << ::testing::PrintToString(drawn);
        } else {
            // Only what the drag holds once the waiting input is taken: one
            // frame for the press's two asks, none for a value passed over.
            EXPECT_TRUE(drawsStepsInOrder(drawn, 800)) << ::testing::PrintToString(drawn);
            EXPECT_LE(drawn.size(), 4u) << ::testing::PrintToString(drawn);
        }
        EXPECT_EQ(currentFrame, 800);
        EXPECT_NE(labelPixels(), label0) << "the time label shows the new frame";
        // The bar: 400 of 500 columns filled.
        const uint32_t filled = window->backBuffer[(kBarY - 100 + 3) * window->stride + kBarX + 399] & 0xFFFFFF;
        const uint32_t empty = window->backBuffer[(kBarY - 100 + 3) * window->stride + kBarX + 400] & 0xFFFFFF;
        EXPECT_EQ(empty, 0x252525u);
        EXPECT_NE(filled, empty);
    }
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
