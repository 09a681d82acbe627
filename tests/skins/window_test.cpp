// A skinned button on the virtual display: its caption reaches the screen in
// the caption colour, red where red belongs (the colour's red and blue differ).
#include "skin_test_support.h"

#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"
#include "x11_test_input.h"

TEST(SkinWindow, CaptionColourReachesTheScreen) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    loadTestSkin();
    const uint32_t caption = skinCaptionColor1();
    ASSERT_NE(caption >> 16, caption & 0xFF);
    const int32_t kW = 260, kH = 60;
    std::vector<uint32_t> background(size_t(kW) * kH, 0x00204060);
    GuiWindow* window = createGuiWindow(u"Kestrane skins", background.data(), kW, kH, 0, 0, 0);
    ASSERT_NE(window, nullptr);
    showNativeWindow(window->hwnd, NativeShow::Normal);
    Window xid = Window(nativeWindowId(window->hwnd));
    ASSERT_TRUE(pumpUntil([&] { pumpGuiMessage(window, 1); }, [&] { return td.viewable(xid); }));

    ControlList* list = createControlList(2);
    addButton(list, 20, 18, 215, 24, 0, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(renderButtonSkin(list, 100, u"IIIIHHHH"), 0);
    setAllControlsVisible(list, 1);
    drawControlList(window, list);
    redrawWindowNow(window);

    // Fully covered glyph pixels hold the caption colour exactly; find them in
    // the bitmap and read them back from the screen.
    const Control& c = list->items[0];
    int found = 0, onScreen = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 16; x < 199; ++x) {
            const uint8_t* p = c.normalImage + (y * 215 + x) * 3;
            if ((uint32_t(p[0]) << 16 | p[1] << 8 | p[2]) != caption || c.alphaMask[y * 215 + x] != 255) continue;
            ++found;
            XImage* img = XGetImage(td.d, xid, 20 + x, 18 + y, 1, 1, AllPlanes, ZPixmap);
            ASSERT_NE(img, nullptr);
            onScreen += (uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF) == caption;
            XDestroyImage(img);
        }
    EXPECT_GT(found, 10);
    EXPECT_EQ(onScreen, found);
    freeButtonBitmaps(list, 100);
    freeControlList(list);
    destroyGuiWindow(window);
}
