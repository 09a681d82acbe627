/*
 * Derives the main window's rectangles from its client size and the project's video format, then
 * places the 3D view in one of them. layoutForWindow does the arithmetic on its arguments alone,
 * and computeScreenLayout feeds it the open project's values and stores the result in the shared
 * screenLayout. setPreviewViewport is a separate step that moves the native child window and
 * records the rectangle, so that repeating the same call does not resize again. After the recorded
 * rectangle is reset, the next call applies in full.
 */
#include "editor/layout.h"

#include <algorithm>
#include <cmath>

#include "editor/editor_scene.h"
#include "files/files.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"
#include "project/globe_view.h"
#include "project/project.h"

ScreenLayout screenLayout{};
LayoutRect appliedViewport{kNoViewportApplied, kNoViewportApplied, kNoViewportApplied, kNoViewportApplied};
int32_t renderWidth = 0, renderHeight = 0;
NativeWindow* previewWindow = nullptr;

namespace {

// Pixel aspect by PixelAspectKind: square, PAL 4:3, PAL 16:9, NTSC 4:3,
// NTSC 16:9, HDV 16:9 (these decimal literals, not exact fractions).
constexpr double kPixelAspects[] = {1.0, 1.0666667, 1.4222222, 0.8888889, 1.1851852, 1.3333334};

constexpr int32_t kSidePanelWidth = 350;
constexpr int32_t kBottomBarHeight = 38;
constexpr int32_t kPreviewTop = 40;            // below the top of the main area
constexpr int32_t kPreviewSideSpace = 20;      // main-area width not given to the picture
constexpr int32_t kPreviewSpaceBelow = 280;    // main-area height not given to the picture
constexpr int32_t kTimelineGap = 12;
constexpr int32_t kTallTimelineY = 472;        // from here the catalogue strip runs to w - 12

struct PictureSize {
    int32_t width, height;
};

// The largest picture of the video's display aspect in spaceW x spaceH.
PictureSize fittedPicture(int32_t spaceW, int32_t spaceH, const LayoutInputs& in) {
    // Without a usable video size or space there is no aspect to keep, and the early return also
    // avoids a division by zero.
    if (in.videoWidth <= 0 || in.videoHeight <= 0 || spaceW <= 0 || spaceH <= 0)
        return {std::max(spaceW, 0), std::max(spaceH, 0)};
    const double a = pixelAspectOfKind(in.pixelAspectKind);
    // Tries the full width first and falls back to the full height. For 1920 x 1080 square pixels
    // in 1000 x 500 the height would be 562, too tall, so the width becomes 888 and the picture
    // 888 x 500.
    const double height = std::trunc(double(in.videoHeight) * spaceW / (double(in.videoWidth) * a));
    if (height <= spaceH) return {spaceW, int32_t(height)};
    const double width = std::trunc(a * in.videoWidth * spaceH / in.videoHeight);
    return {int32_t(std::min<double>(width, spaceW)), spaceH};
}

}  // namespace

double pixelAspectOfKind(uint32_t kind) {
    return kind < std::size(kPixelAspects) ? kPixelAspects[kind] : 1.0;
}

double videoPixelAspect() { return pixelAspectOfKind(projectHeader.pixelAspect); }

// Example for 1280 x 800 with 1920 x 1080 video and no filling: main area 930 x 760, picture space
// 910 x 480, picture 853 x 480 at x 38, y 42. The timeline then starts at 42 + 480 + 12 = 534.
ScreenLayout layoutForWindow(int32_t w, int32_t h, const LayoutInputs& in) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    ScreenLayout l{};
    l.windowWidth = w;
    l.windowHeight = h;
    l.dialogAreaWidth = w;
    l.mainArea = {0, 2, std::max(w - kSidePanelWidth, 0), std::max(h - 40, 0)};
    l.sidePanel = {std::max(w - kSidePanelWidth, 0), 19, std::min(kSidePanelWidth, w), std::max(h - 61, 0)};
    l.bottomBar = {0, std::max(h - kBottomBarHeight, 0), w, std::min(kBottomBarHeight, h)};

    const int32_t spaceW = std::max(l.mainArea.width - kPreviewSideSpace, 0);
    const int32_t spaceH = std::max(l.mainArea.height - kPreviewSpaceBelow, 0);
    const PictureSize fitted = fittedPicture(spaceW, spaceH, in);
    const int32_t top = l.mainArea.y + kPreviewTop;
    // Filling applies only outside the Camera tab; otherwise frame and viewport are the same
    // fitted picture.
    if (in.sidePanelTab == kTabCamera || in.editorPreviewFill != 1) {
        l.previewArea = {(l.mainArea.width - fitted.width) / 2 + l.mainArea.x, top, fitted.width, fitted.height};
        l.previewViewport = l.previewArea;
    } else {
        l.previewArea = {l.mainArea.x, top, spaceW, spaceH};
        // The frame fills the space here, but a view through the camera track keeps the video's
        // aspect and is centred inside it.
        const PictureSize view = in.cameraView != 0 ? fitted : PictureSize{spaceW, spaceH};
        l.previewViewport = {(l.mainArea.width - view.width) / 2 + l.mainArea.x,
                             top + (l.previewArea.height - view.height) / 2, view.width, view.height};
    }

    l.timelineArea.x = l.mainArea.x;
    l.timelineArea.y = l.previewArea.y + l.previewArea.height + kTimelineGap;
    l.timelineArea.width = l.mainArea.width;
    l.timelineArea.spaceBelow =
        std::max(l.mainArea.height - l.previewArea.height - l.bottomBar.height - 20, 0);
    l.catalogueStripEnd = l.timelineArea.y >= kTallTimelineY ? std::max(w - 12, 0)
                                                             : std::max(l.mainArea.width - 8, 0);
    return l;
}

LayoutInputs currentLayoutInputs() {
    return {projectHeader.videoWidth, projectHeader.videoHeight, projectHeader.pixelAspect,
            projectHeader.sidePanelTab, projectHeader.viewMode, programSettings.maximumEditorView};
}

void computeScreenLayout(int32_t w, int32_t h) { screenLayout = layoutForWindow(w, h, currentLayoutInputs()); }

void resetAppliedViewport() {
    appliedViewport = {kNoViewportApplied, kNoViewportApplied, kNoViewportApplied, kNoViewportApplied};
}

void setPreviewViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    const EditorScene& scene = editorScene();
    const GlobeViewServices& view = globeViewServices();
    // Both objects are read before anything is resized, so that the calls at the end can put the
    // same ones back.
    KST::Object* current = view.currentObject ? view.currentObject() : nullptr;
    KST::Object* highlighted = view.highlightedObject ? view.highlightedObject() : nullptr;
    const LayoutRect wanted{x, y, width, height};
    if (wanted != appliedViewport) {
        appliedViewport = wanted;
        renderWidth = width;
        renderHeight = height;
        if (previewWindow) {
            moveNativeWindow(previewWindow, x, y);
            // X11 rejects windows of zero size, hence the minimum of 1; renderWidth and
            // renderHeight keep the requested values.
            resizeNativeWindow(previewWindow, std::max(width, 1), std::max(height, 1));
        }
        if (scene.resizeViews) scene.resizeViews(width, height);
        // The back buffer must not paint over the 3D view.
        if (mainWindowRecord.mainWindow) validateWindowRect(mainWindowRecord.mainWindow, x, y, width, height);
    }
    // Runs even when the rectangle is unchanged, as do the two calls after it.
    if (scene.setScreenSize) scene.setScreenSize(width, height);
    if (view.setCurrentObject) view.setCurrentObject(current);
    if (view.setHighlightedObject) view.setHighlightedObject(highlighted);
}
