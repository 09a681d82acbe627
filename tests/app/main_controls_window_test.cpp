// The main controls in a real window on the virtual display: the eleven
// toolbar buttons shown at creation reach the screen with their skin images,
// and the shell's pointer handling shows their hints in the bottom bar.
#include "app/controls/main_controls.h"

#include "app/shell/shell.h"
#include "editor/layout.h"
#include "files/files.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"
#include "project/project.h"
#include "skins/skin_test_support.h"
#include "x11_test_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

constexpr int32_t kW = 1024, kH = 720;

struct MainControlsWindow : ::testing::Test {
    TestDisplay td;
    std::vector<uint32_t> background;
    GuiWindow* window = nullptr;
    ControlList* list = nullptr;

    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        loadTestSkin();
        resetProjectDefaults();
        background.assign(size_t(kW) * kH, 0x00204060);
        window = createGuiWindow(u"Kestrane main controls", background.data(), kW, kH, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        list = createControlList(1500);
        createMainControls(list, mainControlOriginsOf(layoutForWindow(kW, kH, currentLayoutInputs())));
        showNativeWindow(window->hwnd, NativeShow::Normal);
        ASSERT_TRUE(pumpUntil([&] { pumpGuiMessage(window, 1); }, [&] { return td.viewable(xid()); }));
    }
    void TearDown() override {
        freeMainControlImages(list);
        freeControlList(list);
        destroyGuiWindow(window);
    }
    Window xid() const { return Window(nativeWindowId(window->hwnd)); }
    uint32_t screenPixel(int32_t x, int32_t y) {
        XImage* img = XGetImage(td.d, xid(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0xFFFFFFFFu;
        uint32_t p = uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }
};

uint32_t imagePixel(const Control& c, int32_t x, int32_t y) {
    const uint8_t* p = c.normalImage + (size_t(y) * c.width + x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

TEST_F(MainControlsWindow, ToolbarButtonsShowTheirSkinImages) {
    drawControlList(window, list);
    redrawWindowNow(window);
    const uint32_t kToolbar[] = {450, 451, 452, 453, 458, 460, 464, 461, 462, 456, 457};
    int32_t compared = 0;
    for (uint32_t id : kToolbar) {
        const Control& c = list->items[findControl(list, id)];
        ASSERT_EQ(c.visible, 1) << id;
        ASSERT_NE(c.normalImage, nullptr) << id;
        // Sample points where the button is opaque.
        const int32_t kPoints[][2] = {{c.width / 2, c.height / 2}, {c.width / 3, c.height / 3},
                                      {2 * c.width / 3, 2 * c.height / 3}, {c.width / 2, 4}};
        for (const auto& pt : kPoints) {
            if (c.alphaMask && c.alphaMask[size_t(pt[1]) * c.width + pt[0]] != 255) continue;
            EXPECT_EQ(screenPixel(c.x + pt[0], c.y + pt[1]), imagePixel(c, pt[0], pt[1]))
                << id << " at " << pt[0] << "," << pt[1];
            ++compared;
        }
    }
    EXPECT_GE(compared, 22);
    // The hidden controls are not drawn: the view area's first toggle shows the background.
    const Control& hidden = list->items[findControl(list, 200)];
    EXPECT_EQ(screenPixel(hidden.x + 14, hidden.y + 12), 0x204060u);
}

namespace {

// The bottom bar's hint strip: a row of screen pixels through the hint's text.
struct HintStrip {
    int32_t x, y, w;
};

// Turns of the shell's event loop on the real window until done() or 2 s.
bool turnLoopUntil(const std::function<bool()>& done, int ms = 2000) {
    return pumpUntil([] { runEventLoopTurnWith(waitEvent(mainWindow, mainControls, 1)); }, done, ms);
}

}  // namespace

// The shell's pointer handling over the created controls: a hint in the
// bottom bar only with tooltips on and only over a control with a tooltip;
// it goes at the next event that is not a timer event.
TEST_F(MainControlsWindow, PointerOverAToolbarButtonShowsItsHint) {
    mainWindow = window;
    mainControls = list;
    screenLayout.previewViewport = {0, 42, 10, 10};
    screenLayout.bottomBar = {0, kH - 38, kW, 38};
    setControlVisible(list, 399, 1);   // a shown control without a tooltip
    drawControlList(window, list);
    redrawWindowNow(window);
    // Left of the bottom-bar picture that the removal draws back at x 444.
    const HintStrip strip{354, kH - 38 + 12 + 6, 86};
    auto stripPixels = [&] {
        std::vector<uint32_t> row;
        XImage* img = XGetImage(td.d, xid(), strip.x, strip.y, strip.w, 1, AllPlanes, ZPixmap);
        if (!img) return row;
        for (int32_t x = 0; x < strip.w; ++x) row.push_back(uint32_t(XGetPixel(img, x, 0)) & 0xFFFFFF);
        XDestroyImage(img);
        return row;
    };
    auto distinct = [](const std::vector<uint32_t>& row) { return std::set<uint32_t>(row.begin(), row.end()).size(); };
    const Control& button = list->items[findControl(list, 450)];
    const Control& plain = list->items[findControl(list, 399)];
    const std::vector<uint32_t> before = stripPixels();

    // Tooltips off: nothing over 450.
    programSettings.quickHelp = 0;
    td.moveTo(xid(), button.x + 18, button.y + 16);
    turnLoopUntil([] { return false; }, 300);
    redrawWindowNow(window);
    EXPECT_EQ(pressState.hintShown, 0);
    EXPECT_EQ(stripPixels(), before);

    // Tooltips on: away and back over 450, the hint's text appears in the bottom bar.
    programSettings.quickHelp = 1;
    td.moveTo(xid(), plain.x + 20, plain.y + 12);
    turnLoopUntil([] { return false; }, 300);
    EXPECT_EQ(pressState.hintShown, 0);   // 399 has no tooltip
    td.moveTo(xid(), button.x + 18, button.y + 16);
    EXPECT_TRUE(turnLoopUntil([] { return pressState.hintShown == 1; }));
    redrawWindowNow(window);
    const std::vector<uint32_t> shown = stripPixels();
    EXPECT_NE(shown, before);
    EXPECT_GT(distinct(shown), 3u);   // text over the shaded bar

    // The next pointer move (over a control without a tooltip) removes it: the plain shaded bar.
    td.moveTo(xid(), plain.x + 20, plain.y + 12);
    EXPECT_TRUE(turnLoopUntil([] { return pressState.hintShown == 0; }));
    redrawWindowNow(window);
    const std::vector<uint32_t> gone = stripPixels();
    EXPECT_EQ(distinct(gone), 1u);

    mainWindow = nullptr;
    mainControls = nullptr;
    programSettings.quickHelp = 0;
}
