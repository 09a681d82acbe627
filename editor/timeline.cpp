// The timeline row: the scrub step of drag area 400, the bar, the time box
// and the services table the timeline, the key strip and the mini-map share.
#include "editor/timeline.h"

#include "editor/key_strip.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cmath>

namespace {

// Starts with null entries, so each use below tests the pointer first, and scrubbing works with no
// service installed.
TimelineServices gServices{};

constexpr int32_t kTimeBoxFromRight = 77, kTimeBoxY = -6, kTimeBoxWidth = 67, kTimeBoxHeight = 16;
constexpr int32_t kTimeBoxCorner = 8;
constexpr uint32_t kTimeTextColour = 0x202020;
constexpr int kKeyStripNoCurrentKey = 0x21, kKeyStripRedraw = 1;

GuiWindow* mainWindow() { return mainWindowRecord.mainWindow; }
const TimelineArea& area() { return screenLayout.timelineArea; }
// scrubStep and drawBarAt both take the width from here, so the pointer's share of the bar and the
// painted share refer to the same length.
int32_t barWidth() { return area().width - kTimelineBarWidthLess; }

void drawBarAt(float percent) {
    GuiCanvas canvas = windowCanvas(mainWindow());
    drawProgressBar(canvas, area().x + kTimelineBarInsetX, area().y + kTimelineBarInsetY, barWidth(),
                    kTimelineBarHeight, 0, timelineBoxStyle(), percent);
}

// Shows the camera's view as the finished animation does while the preview refreshes.
void refreshAsOutput() {
    // The flag goes back to its earlier value rather than to 0, because it may already have been
    // set when the refresh was asked for.
    const int32_t saved = fullRenderActive;
    fullRenderActive = 1;
    refreshPreviewFrame();
    fullRenderActive = saved;
}

// Turns the pointer into a frame, then redraws bar, key strip, time and preview. currentFrame has
// to be set before the drawing, because the bar, the key lookup and the time text read it.
void scrubStep(int32_t mouseX, int32_t controlX) {
    if (auto f = gServices.markCameraRangeStale) f();
    const int32_t total = totalAnimationFrames();
    const int32_t width = barWidth();
    // With a bar 400 wide and the pointer 100 to the right of controlX, p is 25, and an animation
    // of 300 frames gives currentFrame 75. Fractions of a frame are cut off, not rounded.
    double p = width != 0 ? 100.0 * double(mouseX - controlX) / double(width) : 0.0;
    if (!(p >= 0.0)) p = 0.0;   // also NaN of a zero-width bar
    if (p > 100.0) p = 100.0;
    currentFrame = total > 0 ? int32_t(p / 100.0 * double(total)) : 0;
    // Drawn from the stored frame instead of p, so the bar matches the whole frame that was
    // chosen. It is presented before the key strip and the preview are worked on.
    drawBarAt(timelinePercent(currentFrame));
    presentMainWindowNow();
    invalidatePreview();
    const ProjectHeader& h = projectHeader;
    if (h.sidePanelTab == kTabCamera) {
        const int key = cameraKeyAtFrame(currentFrame);
        if (key == -1) {
            refreshCameraKeyStrip(kKeyStripNoCurrentKey);
        } else {
            selectCameraKey(key);
            refreshCameraKeyStrip(kKeyStripRedraw);
        }
        if (auto f = gServices.refreshCameraPanel) f();
    }
    drawTimeLabel();
    invalidatePreview();
    if (cameraView(h) == 1 || h.sidePanelTab == kTabCamera)
        refreshAsOutput();
    else
        refreshPreviewFrame();
}

void undoFreeKeyThumbnail(int key) { freeKeyThumbnail(key); }

}  // namespace

void setTimelineServices(const TimelineServices& services) { gServices = services; }
const TimelineServices& timelineServices() { return gServices; }

void fillTimelineUndoServices(UndoServices& services) {
    services.freeKeyThumbnail = undoFreeKeyThumbnail;
}

ProgressBarStyle timelineBoxStyle() {
    ProgressBarStyle style{1, progressGradientColumn, 8, 37, 37, 37, 1, {}};
    for (int k = 0; k < 8; ++k) style.boxPieces[k] = timelineBoxPieces[k];
    return style;
}

float timelinePercent(int32_t frame) {
    const int32_t total = totalAnimationFrames();
    // A total of 0 is caught before the division, and frames outside the animation give the ends
    // of the range: of 300 frames, 75 gives 25, -5 gives 0 and 400 gives 100.
    if (total <= 0 || frame <= 0) return 0.0f;
    if (frame >= total) return 100.0f;
    return float(double(frame) / double(total) * 100.0);
}

void scrubTimeline(Control*, int32_t, int32_t, int32_t mouseX, int32_t, int32_t controlX, int32_t, int32_t) {
    scrubStep(mouseX, controlX);
}

void scrubTimelineRebuilding(Control*, int32_t, int32_t, int32_t mouseX, int32_t, int32_t controlX, int32_t,
                             int32_t) {
    const ProjectHeader& h = projectHeader;
    // The regeneration comes before the first scrub step, so both steps draw after it.
    if (cameraView(h) == 1 && h.sidePanelTab != kTabCamera) {
        if (auto f = projectServices().regenerateCameraTrack) f();
    }
    scrubStep(mouseX, controlX);
    scrubStep(mouseX, controlX);
}

void scrubTimelineCopy(Control*, int32_t, int32_t, int32_t mouseX, int32_t, int32_t controlX, int32_t, int32_t) {
    scrubStep(mouseX, controlX);
}

void presentMainWindowNow() {
    // An installed service replaces the toolkit's call; with neither a service nor a main window
    // nothing happens.
    if (auto f = sceneEditServices().redrawWindowNow)
        f();
    else if (mainWindow())
        redrawWindowNow(mainWindow());
}

void drawTimelineBar() { drawBarAt(timelinePercent(currentFrame)); }

void drawTimeLabel() {
    GuiWindow* window = mainWindow();
    // May be null, and then the box is filled with black.
    const uint8_t* fill = insetFillColor;
    drawSkinBox(window, area().x + area().width - kTimeBoxFromRight, area().y + kTimeBoxY, kTimeBoxWidth,
                kTimeBoxHeight, kTimeBoxCorner, fill ? fill[0] : 0, fill ? fill[1] : 0, fill ? fill[2] : 0, 1,
                insetFramePieces);
    char16_t text[32] = {};
    formatFrameTime(currentFrame, text);
    // The box has the text fields' light fill, so the time takes their dark ink.
    if (editorControlList && uiFonts[0]) {
        const FontInk ink(uiFonts[0], kTimeTextColour);
        drawLabelText(window, editorControlList, kTimeLabelId, text, uiFonts[0]);
    }
}

void refreshTimeline() {
    if (projectHeader.easyAssist == 1)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
    // Read after the stages are applied, so the clamp uses the resulting length. currentFrame may
    // equal n, which is also what scrubStep gives at the right end of the bar.
    const int32_t n = totalAnimationFrames();
    if (n > 0) {
        if (currentFrame > n) currentFrame = n;
    } else {
        currentFrame = 0;
    }
    drawTimelineBar();
    drawTimeLabel();
}
