// The 3D view's child window placed by setPreviewViewport, and the still copy
// of the 3D view in the main window's back buffer, on the virtual display.
#include <gtest/gtest.h>

#include <vector>

#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "files/files.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/global_lock.h"
#include "platform/x11/window_system.h"
#include "project/project.h"
#include "x11_test_input.h"

namespace {

constexpr int32_t kW = 1024, kH = 720;
uint8_t sceneLive = 1;
int renders = 0;

// The captured frame: every pixel's blue, green, red from its position.
uint8_t patternByte(int32_t x, int32_t y, int k) { return uint8_t(k == 0 ? x : k == 1 ? y : x + y + 7); }

int32_t fakeCapture(uint8_t* buffer, int32_t w, int32_t h, int32_t, int32_t, bool) {
    ++renders;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) buffer[(size_t(y) * w + x) * 3 + k] = patternByte(x, y, k);
    return 1;
}

class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        ASSERT_TRUE(openWindowSystem());
        background.assign(size_t(kW) * kH, 0x00404040);
        window = createGuiWindow(u"Kestrane editor", background.data(), kW, kH, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        child = createNativeChildWindow(window->hwnd, 0, 0, 16, 16, 0);
        ASSERT_NE(child, nullptr);
        previewWindow = child;
        mainWindowRecord.mainWindow = window;
        projectHeader = ProjectHeader{};
        projectHeader.videoWidth = 1920;
        projectHeader.videoHeight = 1080;
        programSettings.maximumEditorView = 1;
        computeScreenLayout(kW, kH);
        resetAppliedViewport();
        EditorScene scene{};
        scene.renderFrameWithCamera = fakeCapture;
        scene.sceneLive = &sceneLive;
        setEditorScene(scene);
    }
    void TearDown() override {
        setEditorScene(EditorScene{});
        previewWindow = nullptr;
        mainWindowRecord.mainWindow = nullptr;
        dialogOpen = 0;
        if (child) destroyNativeWindow(child);
        if (window) destroyGuiWindow(window);
    }
    // The child's rectangle in the main window as the X server has it.
    LayoutRect childGeometry() {
        Display* d = static_cast<Display*>(nativeDisplayHandle(child));
        Window root;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(d, nativeWindowId(child), &root, &x, &y, &w, &h, &border, &depth);
        return {x, y, int32_t(w), int32_t(h)};
    }
    uint32_t pixel(int32_t x, int32_t y) const { return window->backBuffer[size_t(y) * window->stride + x] & 0xFFFFFF; }

    std::vector<uint32_t> background;
    GuiWindow* window = nullptr;
    NativeWindow* child = nullptr;
};

TEST_F(PreviewWindow, ViewportMovesTheChildOnlyWhenChangedOrReset) {
    const LayoutRect v = screenLayout.previewViewport;
    setPreviewViewport(v.x, v.y, v.width, v.height);
    EXPECT_EQ(childGeometry(), v);
    moveNativeWindow(child, 0, 0);                        // someone else moved it
    setPreviewViewport(v.x, v.y, v.width, v.height);      // the same rectangle: nothing moves
    EXPECT_EQ(childGeometry(), (LayoutRect{0, 0, v.width, v.height}));
    resetAppliedViewport();                               // after a size change
    setPreviewViewport(v.x, v.y, v.width, v.height);
    EXPECT_EQ(childGeometry(), v);
    setPreviewViewport(0, 0, 720, 576);                   // an export's frame size
    EXPECT_EQ(childGeometry(), (LayoutRect{0, 0, 720, 576}));
    EXPECT_EQ(renderWidth, 720);
    EXPECT_EQ(renderHeight, 576);
}

TEST_F(PreviewWindow, StillCopyIsTheCapturedFrameBlackWhenNotLiveAndNothingUnderADialog) {
    const LayoutRect v = screenLayout.previewViewport;
    setPreviewViewport(v.x, v.y, v.width, v.height);
    sceneLive = 1;
    drawStillPreview(window);
    EXPECT_EQ(renders, 1);
    bool exact = true;
    for (int32_t y = 0; y < v.height && exact; ++y)
        for (int32_t x = 0; x < v.width && exact; ++x) {
            const uint32_t want = uint32_t(patternByte(x, y, 0)) | uint32_t(patternByte(x, y, 1)) << 8 |
                                  uint32_t(patternByte(x, y, 2)) << 16;
            exact = pixel(v.x + x, v.y + y) == want;
            EXPECT_TRUE(exact) << "at " << x << ", " << y;
        }
    EXPECT_EQ(pixel(v.x - 1, v.y), 0x404040u);                      // nothing outside the viewport
    EXPECT_EQ(pixel(v.x + v.width, v.y + v.height - 1), 0x404040u);

    sceneLive = 0;
    drawStillPreview(window);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(pixel(v.x, v.y), 0u);
    EXPECT_EQ(pixel(v.x + v.width - 1, v.y + v.height - 1), 0u);
    EXPECT_EQ(pixel(v.x + v.width, v.y), 0x404040u);

    sceneLive = 1;
    dialogOpen = 1;   // a modal dialog covers the main window
    drawStillPreview(window);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(pixel(v.x, v.y), 0u);

    // As the modal overlay's hook, called with the global lock already held (it is re-entrant).
    dialogOpen = 0;
    installStillPreviewHook();
    ASSERT_EQ(modalOverlayHooks.drawStillPreview, &drawStillPreview);
    globalLock();
    modalOverlayHooks.drawStillPreview(window);
    globalUnlock();
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(pixel(v.x + 5, v.y + 3), uint32_t(patternByte(5, 3, 0)) | uint32_t(patternByte(5, 3, 1)) << 8 |
                                           uint32_t(patternByte(5, 3, 2)) << 16);
    modalOverlayHooks.drawStillPreview = nullptr;

    // A frame larger than the main area is rendered but not drawn.
    dialogOpen = 0;
    setPreviewViewport(0, 0, 1920, 1080);
    fillWindowRect(window, 0, 0, kW, kH, 0x40, 0x40, 0x40);
    drawStillPreview(window);
    EXPECT_EQ(pixel(v.x, v.y), 0x404040u);
}

}  // namespace
