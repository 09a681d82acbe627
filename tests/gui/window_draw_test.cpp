// Drawing into a real window on the virtual display: controls, label text and
// erasing reach the screen through the window's back buffer and invalidation.
#include <gtest/gtest.h>

#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"
#include "x11_test_input.h"

#include <vector>

namespace {

constexpr int32_t kW = 200, kH = 120;

// Gives each test a fresh shown window over a flat background. The test draws through the window,
// and screenPixel reads the result back from the X server over the fixture's own connection.
struct WindowDrawFixture : ::testing::Test {
    TestDisplay td;
    std::vector<uint32_t> background;
    GuiWindow* window = nullptr;

    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        background.assign(size_t(kW) * kH, 0x00204060);
        window = createGuiWindow(u"Kestrane drawing", background.data(), kW, kH, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        showNativeWindow(window->hwnd, NativeShow::Normal);
        // XGetImage fails on a window that is not viewable, so messages are pumped until the
        // server reports it as such.
        ASSERT_TRUE(pumpUntil([&] { pumpGuiMessage(window, 1); }, [&] { return td.viewable(xid()); }));
    }
    void TearDown() override { destroyGuiWindow(window); }
    Window xid() const { return Window(nativeWindowId(window->hwnd)); }

    uint32_t screenPixel(int32_t x, int32_t y) {
        XImage* img = XGetImage(td.d, xid(), x, y, 1, 1, AllPlanes, ZPixmap);
        // A real pixel is masked to 24 bits and can never equal this value, so a failed read
        // cannot pass for an expected colour.
        if (!img) return 0xFFFFFFFFu;
        uint32_t p = uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }
};

}  // namespace

TEST_F(WindowDrawFixture, ControlsAndTextReachTheScreen) {
    std::vector<uint8_t> off(20 * 10 * 3, 0), on(20 * 10 * 3, 0);
    for (size_t i = 0; i < on.size(); i += 3) on[i] = 255;  // red while checked
    ControlList* list = createControlList(2);
    ASSERT_NE(list, nullptr);
    addToggle(list, 10, 10, 20, 10, 0, 1, 1, off.data(), off.data(), off.data(), on.data(), on.data(), on.data(),
              nullptr);
    addLabel(list, 10, 40, 180, 20, kControlAlignLeft, 2);
    setAllControlsVisible(list, 1);
    drawControlList(window, list);
    // The toggle spans x 10 to 30; the marked area may be larger, hence the inequalities.
    EXPECT_LE(window->invalidRect[0], 10);  // the toggle's rectangle is marked
    EXPECT_GE(window->invalidRect[2], 30);

    ASSERT_TRUE(initFontSystem());
    auto* font = new GuiFont;
    GuiFontSpec spec{-19, 400, 0, u"Tahoma"};
    ASSERT_TRUE(createGuiFont(font, spec));
    drawLabelText(window, list, 2, u"Kestrane", font);
    // The screen is read next, so the back buffer's changes must be brought there first.
    redrawWindowNow(window);

    EXPECT_EQ(screenPixel(15, 15), 0xFF0000u);
    EXPECT_EQ(screenPixel(5, 5), 0x204060u);
    int32_t ink = 0;
    // The background's blue is 0x60, so bare pixels do not count. By the formula below, a pixel
    // reaches 0xF0 from coverage 232 upwards.
    for (int32_t x = 10; x < 120; ++x)
        for (int32_t y = 40; y < 60; ++y) ink += (window->backBuffer[size_t(y) * window->stride + x] & 0xFF) >= 0xF0;
    EXPECT_GT(ink, 20);  // near-white glyph pixels: (back (256 - a) + 255 a) >> 8

    // The unchecked image is black, so the background colour expected below can only come from the
    // erase. The toggle is named by id 1 here and by its row 0 in the erase call.
    setToggleState(window, list, 1, 0);
    eraseControl(window, list->items, 0);
    redrawWindowNow(window);
    EXPECT_EQ(screenPixel(15, 15), 0x204060u);

    freeGuiFont(font);
    delete font;
    freeControlList(list);
}
