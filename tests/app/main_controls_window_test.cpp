// The main controls in a real window on the virtual display: the eleven
// toolbar buttons shown at creation reach the screen with their skin images.
#include "app/main_controls.h"

#include "editor/layout.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"
#include "project/project.h"
#include "skins/skin_test_support.h"
#include "x11_test_input.h"

#include <gtest/gtest.h>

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
