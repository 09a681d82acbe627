// Closing program-drawn dialogs through the modal overlay with the shell's
// hooks: the last one gives the editor back (layout at the stored size,
// repaint, camera, a fresh frame), a nested one only its parent's screen, and
// a resize made while a dialog was open rebuilds the main window.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/shell_internal.h"
#include "files/settings.h"
#include "shell_harness.h"

namespace {

std::vector<std::string>* extraCalls = nullptr;
int32_t renderingDuringRefresh = -1;
int32_t laidOut[2] = {0, 0};
GuiWindow* watchedWindow = nullptr;   // set while the editor's return is watched

constexpr uint32_t kDimmed = 0x3F3F3F;   // the screen under an open dialog
// The editor's own placement and repaint stand in the calls where they were
// first seen: before the next call after them (the view at its layout
// rectangle, the dimmed corner of the screen painted over).
void noteEditorEffects() {
    if (!watchedWindow) return;
    auto seen = [](const char* name) {
        return std::find(extraCalls->begin(), extraCalls->end(), name) != extraCalls->end();
    };
    if (!seen("setPreviewViewport") && appliedViewport == screenLayout.previewViewport)
        extraCalls->push_back("setPreviewViewport");
    if (!seen("repaintEditor") && (watchedWindow->backBuffer[10 * watchedWindow->stride + 10] & 0xFFFFFF) != kDimmed)
        extraCalls->push_back("repaintEditor");
}
void note(const char* name) {
    noteEditorEffects();
    extraCalls->push_back(name);
}

struct OverlayTest : ::testing::Test {
    ShellHarness h;
    std::vector<std::string> calls;
    void SetUp() override {
        extraCalls = &calls;
        mainWindowRecord.mainWindow = &h.window;
        installModalOverlayShellHooks();
        modalLevel = 0;
        ShellServices& s = shellServices;
        s.computeScreenLayout = [](int w, int hh) {
            note("computeScreenLayout");
            laidOut[0] = w, laidOut[1] = hh;
        };
        s.layoutControls = [] { note("layoutControls"); };
        CameraKeyViewServices keys = cameraKeyViewServices();
        keys.showCurrentCameraKey = [] { note("showCurrentCameraKey"); };
        setCameraKeyViewServices(keys);
        GlobeViewServices view = globeViewServices();
        view.setCameraViewpoint = [](const double*, int reset) {
            note(reset == 1 ? "setCameraViewpoint(reset)" : "setCameraViewpoint");
        };
        setGlobeViewServices(view);
        ProjectServices project = projectServices();
        project.invalidatePreview = [] { note("invalidatePreview"); };
        setProjectServices(project);
        s.drawAskedFrame = [] {
            note("drawAskedFrame");
            renderingDuringRefresh = cameraViewRendering;
        };
        modalOverlayHooks.setPreviewShown = [](bool shown) { note(shown ? "show view" : "hide view"); };
        mainWindowRecord.previewRect = &screenLayout.previewViewport.x;
        programSettings.windowRect[2] = ShellHarness::kWidth;
        programSettings.windowRect[3] = ShellHarness::kHeight;
        screenLayout.previewViewport = LayoutRect{20, 30, 64, 48};
        mainLoopRunning() = 1;
        cameraViewRendering = 0;
    }
    void TearDown() override {
        modalOverlayHooks.restoreEditor = nullptr;
        modalOverlayHooks.rebuildAfterResize = nullptr;
        modalOverlayHooks.setPreviewShown = nullptr;
        mainWindowRecord.mainWindow = nullptr;
        mainWindowRecord.previewRect = nullptr;
        mainLoopRunning() = 0;
        extraCalls = nullptr;
        watchedWindow = nullptr;
    }
    uint32_t pixel(int x, int y) const { return h.window.backBuffer[y * h.window.stride + x] & 0xFFFFFF; }
};

TEST_F(OverlayTest, ClosingTheLastDialogGivesTheEditorBack) {
    struct Case { int16_t tab; int32_t loopRunning; std::vector<std::string> expected; int32_t rendering; };
    // The editor is shown at once, with the 3D view's still picture, while the
    // view's window is hidden; the fresh frame follows.
    const Case cases[] = {
        {0, 1, {"hide view", "computeScreenLayout", "setPreviewViewport", "layoutControls", "repaintEditor",
                "show view", "setCameraViewpoint(reset)", "invalidatePreview", "drawAskedFrame"}, 0},
        {3, 1, {"hide view", "computeScreenLayout", "setPreviewViewport", "layoutControls", "repaintEditor",
                "show view", "showCurrentCameraKey", "invalidatePreview", "drawAskedFrame"}, 1},
        // Before the loop runs the 3D view is painted black instead of rendered.
        {0, 0, {"hide view", "computeScreenLayout", "setPreviewViewport", "layoutControls", "repaintEditor",
                "show view", "setCameraViewpoint(reset)", "invalidatePreview"}, -1},
    };
    for (const Case& c : cases) {
        calls.clear();
        renderingDuringRefresh = -1;
        projectHeader.sidePanelTab = c.tab;
        mainLoopRunning() = c.loopRunning;
        for (int32_t i = 0; i < ShellHarness::kWidth * ShellHarness::kHeight; ++i) h.window.backBuffer[i] = 0x808080;
        ASSERT_EQ(pushModalOverlay(), 0);
        resetAppliedViewport();
        watchedWindow = &h.window;
        popModalOverlay(0);
        noteEditorEffects();
        watchedWindow = nullptr;
        EXPECT_EQ(modalLevel, 0);
        EXPECT_EQ(calls, c.expected) << "tab " << c.tab << ", loop " << c.loopRunning;
        EXPECT_EQ(laidOut[0], ShellHarness::kWidth);
        EXPECT_EQ(laidOut[1], ShellHarness::kHeight);
        EXPECT_EQ(renderingDuringRefresh, c.rendering);
        EXPECT_EQ(cameraViewRendering, 0) << "given back after the frame";
        EXPECT_EQ(pixel(40, 50), c.loopRunning ? 0x808080u : 0u) << "the 3D view: its still picture, or black";
        EXPECT_NE(pixel(10, 10), kDimmed) << "outside the 3D view: the editor's repaint";
    }
}

// Closing the last dialog puts the editor view back whatever the camera-view
// switch says; the shell's other returns to the view take the camera panel's
// pose while the switch is on. The Camera tab shows its current key in both.
TEST_F(OverlayTest, ClosingDialogsPutsTheEditorViewBackWhateverTheCameraViewSwitch) {
    static double latitudeSet = 0.0;
    GlobeViewServices view = globeViewServices();
    view.setCameraViewpoint = [](const double* v, int) { latitudeSet = v[0]; };
    setGlobeViewServices(view);
    const double editor[6] = {10, 20, 3000, 0, 45, 0}, panel[6] = {-30, 40, 9000, 90, 10, 0};
    setEditorViewpoint(editor);
    setCameraEditViewpoint(panel);
    struct Case { int16_t tab, viewSwitch; bool closing; double latitude; };
    const Case cases[] = {
        {0, 0, true, 10}, {0, 1, true, 10}, {0, 0, false, 10}, {0, 1, false, -30}, {3, 1, true, 0}, {3, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " switch " << c.viewSwitch << " closing " << c.closing);
        projectHeader.sidePanelTab = c.tab;
        projectHeader.viewMode = c.viewSwitch;
        latitudeSet = 0.0;
        calls.clear();
        if (c.closing) {
            ASSERT_EQ(pushModalOverlay(), 0);
            popModalOverlay(0);
        } else {
            restoreViewCamera();
        }
        EXPECT_EQ(latitudeSet, c.latitude);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "showCurrentCameraKey"), c.tab == 3 ? 1 : 0);
    }
    projectHeader.viewMode = 0;
    projectHeader.sidePanelTab = 0;
}

TEST_F(OverlayTest, NestedDialogsAndKeepLeaveTheEditorAlone) {
    ASSERT_EQ(pushModalOverlay(), 0);
    ASSERT_EQ(pushModalOverlay(), 0);
    popModalOverlay(0);   // back to the outer dialog: its own screen, no editor work
    popModalOverlay(1);   // the caller repaints itself
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(modalLevel, 0);
}

TEST_F(OverlayTest, AResizeDuringADialogRebuildsAtTheMinimumSizeAndStoresIt) {
    ASSERT_EQ(pushModalOverlay(), 0);
    h.window.outerWidth = 900 + frameExtraWidth;   // the user shrank the window below the minimum
    h.window.outerHeight = 600 + frameExtraHeight;
    popModalOverlay(0);
    EXPECT_EQ(h.window.width, kMinimumMainWidth);
    EXPECT_EQ(h.window.height, kMinimumMainHeight);
    EXPECT_EQ(programSettings.windowRect[2], kMinimumMainWidth);
    EXPECT_EQ(programSettings.windowRect[3], kMinimumMainHeight);
    EXPECT_EQ(laidOut[0], kMinimumMainWidth);
    EXPECT_EQ(laidOut[1], kMinimumMainHeight);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "computeScreenLayout");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "drawAskedFrame"), calls.end());
}

}  // namespace
