// The realtime preview dialog: the 3D view moved into a modal dialog with a
// transport row, a scrub bar with in and out markers and a time label; a
// worker thread plays the animation at wall-clock speed.
//
// Sections
//   1. State and tables
//   2. Clock, geometry, in and out points
//   3. Seeking and drawing the progress
//   4. The playback worker and the UI side of a playback
//   5. Building and painting the dialog
//   6. The event loop, opening and closing
#include "dialogs/realtime_preview.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "dialogs/dialog_frame.h"
#include "files/files.h"
#include "files/project_file.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/clock.h"
#include "platform/global_lock.h"
#include "platform/keys.h"
#include "project/frame_view.h"
#include "project/project.h"

// ---- 1. State and tables ------------------------------------------------------------------

RealtimePreviewHooks realtimePreviewHooks;
int32_t previewCurrentFrame = 0;
int32_t playbackInPoint = -1, playbackOutPoint = -1;
int32_t lastDrawnFrame = -1;

namespace {

enum PreviewControl : uint32_t {
    kPreviewCancel = 101, kPreviewTitle = 102, kPreviewTime = 103,
    kGoToStart = 120, kBackTen = 121, kBackOne = 122, kPlayAll = 123, kForwardOne = 124,
    kForwardTen = 125, kGoToEnd = 126, kSetInPoint = 127, kPlayRange = 128, kSetOutPoint = 129,
};
constexpr int32_t kCtrlP = 16;
constexpr int32_t kUiTextRealtimePreview = 720;

// Transport buttons: id, offset from the middle of the view, iconButtonIcons28
// index of the normal icon (hover and pressed follow), group position, key. Go to
// start, one back, one forward and go to end wear pieces of their own, not the
// down arrow, minus and plus of the look-down and zoom buttons.
struct TransportRow {
    uint32_t id;
    int32_t offset;
    int32_t icon;
    int32_t group;
    int32_t key;   // the character with the same effect, 0 none
};
constexpr TransportRow kTransport[] = {
    {kGoToStart, -140, 33, 1, 0},   {kBackTen, -112, 12, 2, '-'},  {kBackOne, -84, 36, 2, 0},
    {kPlayAll, -56, 0, 2, 'p'},     {kForwardOne, -28, 39, 2, 0},  {kForwardTen, 0, 78, 2, '+'},
    {kGoToEnd, 28, 27, 4, 0},       {kSetInPoint, 84, 9, 1, 'i'},  {kPlayRange, 112, 3, 2, kCtrlP},
    {kSetOutPoint, 140, 6, 4, 'o'},
};

std::atomic<int32_t> playbackStopRequested{0};
std::atomic<int32_t> playbackFrame{0};
std::atomic<int32_t> playbackDirty{0};   // the worker showed a frame the progress bar has not
int64_t playbackStartMs = 0;
int32_t previewDialogResult = -1;

int64_t monotonicMs() { return perfCounterNow() / (perfFrequency() / 1000); }
int32_t animationLength() { return std::max(totalAnimationFrames(), 0); }

}  // namespace

// ---- 2. Clock, geometry, in and out points --------------------------------------------------

double elapsedFrames(double startMs, double endMs) {
    const double rate = projectHeader.frameRate;
    if (!(rate > 0)) return 0;   // a damaged project's rate of 0: no frames, never a division by 0
    return (endMs - startMs) / (1000.0 / rate);
}

PreviewGeometry previewGeometry(int32_t videoWidth, int32_t videoHeight, uint32_t kind, int32_t areaWidth,
                                int32_t areaHeight) {
    if (videoWidth <= 0 || videoHeight <= 0) videoWidth = 640, videoHeight = 480;
    static const double kAspect[6] = {1.0, 1.0666667, 1.4222222, 0.8888889, 1.1851852, 1.3333334};
    const double f = kind < 6 ? kAspect[kind] : 1.0;
    PreviewGeometry g{};
    g.viewWidth = videoWidth;
    g.viewHeight = int32_t(videoHeight / f);
    g.width = g.viewWidth + 37;
    g.height = g.viewHeight + 134;
    if (g.width > areaWidth) {
        g.width = areaWidth;
        g.viewWidth = g.width - 37;
        g.viewHeight = int32_t(double(g.viewWidth) * videoHeight / (f * videoWidth));
        g.height = g.viewHeight + 134;
    }
    if (g.height > areaHeight) {
        g.height = areaHeight;
        g.viewHeight = g.height - 134;
        g.viewWidth = int32_t(f * g.viewHeight * videoWidth / videoHeight);
        g.width = g.viewWidth + 37;
    }
    g.viewWidth = std::max(g.viewWidth, 1);
    g.viewHeight = std::max(g.viewHeight, 1);
    // The transport row spans the panel's middle -140 .. +168 and Cancel stands 78 from the
    // panel's right end: a narrower panel would put the row over Cancel and the time field.
    g.panelWidth = std::max(g.viewWidth, std::min(kPreviewMinPanelWidth, areaWidth - 37));
    g.viewX = 18 + (g.panelWidth - g.viewWidth) / 2;
    g.width = g.panelWidth + 37;
    g.x = (areaWidth - g.width) / 2;
    g.y = (areaHeight - g.height) / 2;
    return g;
}

void setPreviewInPoint(int32_t frame, int32_t length) {
    playbackInPoint = frame;
    if (playbackInPoint >= playbackOutPoint) {
        playbackOutPoint = playbackInPoint + 1;
        if (playbackOutPoint > length) {
            playbackOutPoint = length;
            playbackInPoint = length - 1;
        }
    }
}

void setPreviewOutPoint(int32_t frame, int32_t length) {
    playbackOutPoint = frame + 1;
    if (playbackOutPoint <= playbackInPoint) {
        playbackInPoint = playbackOutPoint;
        playbackOutPoint = playbackInPoint + 1;
    }
    if (playbackOutPoint > length) playbackOutPoint = length;
}

float previewProgressPercent(int32_t frame, int32_t length) {
    if (length <= 0) return 0.0f;
    return float(uint32_t(frame) * 100u) / float(length);
}

// ---- 3. Seeking and drawing the progress ------------------------------------------------------

namespace {

// Shows a frame: posed (frame 0 twice, so that its camera settles) and rendered.
// Dropped while a frame is being prepared elsewhere.
void previewDialogSeek(int32_t n) {
    if (realtimePreviewHooks.framePreparing && *realtimePreviewHooks.framePreparing) return;
    globalLock();
    previewCurrentFrame = n;
    if (realtimePreviewHooks.framePreparing) *realtimePreviewHooks.framePreparing = 1;
    if (realtimePreviewHooks.renderPreviewField) {
        realtimePreviewHooks.renderPreviewField(2 * n, 0);
        if (n == 0) realtimePreviewHooks.renderPreviewField(0, 0);
    }
    if (realtimePreviewHooks.framePreparing) *realtimePreviewHooks.framePreparing = 0;
    if (projectFileServices().renderFrame) projectFileServices().renderFrame();
    globalUnlock();
}

struct PreviewDialog;
PreviewDialog* openPreview = nullptr;

}  // namespace

// ---- 5. Building and painting (the dialog record) -------------------------------------------

namespace {

struct PreviewDialog {
    DialogFrame frame{"realtime preview", DialogFrameOptions{false, true, true, true}};
    PreviewGeometry g{};
    bool dragging = false;
    int32_t dragX = -1, dragY = -1;
    std::thread worker;

    // The width of the row, the bar and the markers: the view's, or more under a small view.
    int32_t vw() const { return g.panelWidth; }
    int32_t vh() const { return g.viewHeight; }
    int32_t scrubX0() const { return frame.x() + 14; }
    bool inScrub(int32_t x, int32_t y) const {
        return x >= scrubX0() && x < scrubX0() + vw() && y >= frame.y() + vh() + 78 && y < frame.y() + vh() + 88;
    }

    bool build() {
        if (!frame.build(25)) return false;
        const int32_t W = g.width, H = g.height;
        frame.addLabel(20, 8, 262, 26, kControlAlignLeft, kPreviewTitle);
        frame.addLabel(17, H - 35, 75, 20, kControlAlignCentre, kPreviewTime);
        frame.addButton(W - 115, H - 40, kDialogButtonWidth, kDialogButtonHeight, kPreviewCancel);
        frame.renderButton(kPreviewCancel, uiText(kUiTextCancel));
        for (const TransportRow& t : kTransport) {
            frame.addButton(vw() / 2 + t.offset, H - 40, 28, 24, t.id);
            renderIconButtonSkin(frame.controls(), t.id, iconButtonIcons28[t.icon], iconButtonIcons28[t.icon + 1],
                                 iconButtonIcons28[t.icon + 2], t.group);
        }
        frame.showControls({kPreviewCancel});
        for (const TransportRow& t : kTransport) setControlVisible(frame.controls(), t.id, 1);
        return true;
    }
    void freeTransportBitmaps() {
        if (!frame.controls()) return;
        for (const TransportRow& t : kTransport) freeButtonBitmaps(frame.controls(), t.id);
    }

    // The in and out markers over the cleared strip, positioned for length L' (never 0).
    void drawMarkers() {
        GuiWindow* w = frame.window();
        const int32_t L = animationLength() == 0 ? 2 : animationLength();
        const int32_t y = frame.y() + vh() + 66;
        fillWindowRect(w, frame.x() + 12, frame.y() + vh() + 65, vw() + 8, 10, dialogSkin.panelColour[0],
                       dialogSkin.panelColour[1], dialogSkin.panelColour[2]);
        const int32_t in = std::max(playbackInPoint, 0), out = std::max(playbackOutPoint, 0);
        blitImage(w, markerImages[0], frame.x() + 12 + (vw() - 4) * int64_t(in) / L, y, 6, 8, kImageRgba, nullptr);
        blitImage(w, markerImages[1], frame.x() + 18 + (vw() - 4) * int64_t(out) / L, y, 6, 8, kImageRgba, nullptr);
    }

    void drawProgress() {
        globalLock();
        GuiWindow* w = frame.window();
        GuiCanvas c = windowCanvas(w);
        ProgressBarStyle style{};
        style.kind = 1;
        style.gradient = progressGradientColumn;
        style.cornerSize = 8;
        style.red = insetFillColor[0], style.green = insetFillColor[1], style.blue = insetFillColor[2];
        style.boxFlags = 1;
        for (int i = 0; i < 8; ++i) style.boxPieces[i] = insetFramePieces[i];
        drawProgressBar(c, frame.x() + 18, frame.y() + vh() + 79, vw() - 4, 10, 0, style,
                        previewProgressPercent(previewCurrentFrame, animationLength()));
        char16_t text[32];
        formatFrameTime(previewCurrentFrame, text);
        frame.drawInsetBox(17, g.height - 36, 75, 20);
        if (GuiFont* font = dialogSkin.fonts[0]) {   // dark ink on the light inset box
            const FontInk ink(font, 0x202020);
            drawLabelText(w, frame.controls(), kPreviewTime, text, font);
        }
        globalUnlock();
    }

    void paint() {
        frame.drawDialogBox();
        frame.drawPanel(10, 41, g.width - 22, vh() + 16);
        frame.drawPanel(10, vh() + 61, g.width - 22, 64);
        frame.drawInsetBox(17, g.height - 36, 75, 20);
        frame.drawTitle(kPreviewTitle, uiText(kUiTextRealtimePreview));
        drawControlList(frame.window(), frame.controls());
        if (dialogHost.setPreviewViewport)
            dialogHost.setPreviewViewport(frame.x() + g.viewX, frame.y() + 49, g.viewWidth, vh());
        redrawWindowNow(frame.window());
    }

    void seekAndShow(int32_t n) {
        previewDialogSeek(n);
        drawProgress();
    }

    // ---- 4. Playback --------------------------------------------------------------------------

    static void playLoop(bool range) {
        if (realtimePreviewHooks.setRenderContextCurrent) realtimePreviewHooks.setRenderContextCurrent(1);
        const int32_t L = animationLength();
        globalLock();
        if (range) {
            playbackStartMs = monotonicMs();
            lastDrawnFrame = playbackInPoint;
            previewDialogSeek(playbackInPoint);
        } else {
            lastDrawnFrame = 0;
            previewDialogSeek(0);
            playbackStartMs = monotonicMs();
        }
        globalUnlock();
        playbackDirty = 1;
        while (!playbackStopRequested.load()) {
            globalLock();
            const int64_t now = monotonicMs();
            int32_t f = int32_t(elapsedFrames(double(playbackStartMs), double(now)));
            const int32_t first = range ? playbackInPoint : 0, last = range ? playbackOutPoint : L;
            f += first;
            if (f > last) {
                playbackStartMs = now;
                f = first;
            }
            if (f != lastDrawnFrame) {
                lastDrawnFrame = f;
                previewDialogSeek(f);
                playbackFrame = f;
                playbackDirty = 1;
            }
            // Sleep until the next frame is due (at most 20 ms, so that a stop is seen soon).
            const double rate = projectHeader.frameRate > 0 ? projectHeader.frameRate : 25.0;
            const int64_t due = playbackStartMs + int64_t((f - first + 1) * 1000.0 / rate);
            globalUnlock();
            const int64_t waitMs = std::clamp<int64_t>(due - monotonicMs(), 1, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        globalLock();
        if (realtimePreviewHooks.redrawRouteLines) realtimePreviewHooks.redrawRouteLines();
        globalUnlock();
        if (realtimePreviewHooks.setRenderContextCurrent) realtimePreviewHooks.setRenderContextCurrent(0);
    }

    void stop() {
        playbackStopRequested = 1;
        if (worker.joinable()) worker.join();
        if (realtimePreviewHooks.setRenderContextCurrent) realtimePreviewHooks.setRenderContextCurrent(1);
    }

    // The UI side: starts the worker and waits for an event that stops it.
    void play(bool range) {
        playbackFrame = 0;
        playbackStopRequested = 0;
        playbackDirty = 0;
        if (realtimePreviewHooks.setRenderContextCurrent) realtimePreviewHooks.setRenderContextCurrent(0);
        try {
            worker = std::thread(playLoop, range);
        } catch (...) {
            if (realtimePreviewHooks.setRenderContextCurrent) realtimePreviewHooks.setRenderContextCurrent(1);
            return;
        }
        PerfTimer sinceDraw;
        for (;;) {
            const GuiEvent e = waitEvent(frame.window(), frame.controls(), 0);
            if (playbackDirty.exchange(0)) {
                // The bar and the time follow the worker at most every 0.04 s.
                sinceDraw.stop();
                if (sinceDraw.elapsedSeconds() >= 0.04f) {
                    drawProgress();
                    sinceDraw.restart();
                } else {
                    playbackDirty = 1;
                }
            }
            if (quitRequested == 1 || e.code == kGuiEventNone) break;
            const uint32_t id = clickedId(e);
            if (id == kPreviewCancel) previewDialogResult = 1;
            if (id == kPreviewCancel || id == kPlayAll || id == kPlayRange) break;
            if (e.code == kGuiEventChar && playKey(smallLetterOf(e.key)) && !heldKeyRepeats(frame.window())) break;
        }
        stop();
        drawProgress();
    }

    // The keys that start or stop a playback: P plays all, Ctrl+P the range. A key
    // held a little long must not toggle the playback again with each repeat; the
    // transport's letters answer in both cases (Shift or Caps Lock held).
    static bool playKey(int32_t key) { return key == 'p' || key == kCtrlP; }

    uint32_t clickedId(const GuiEvent& e) const {
        if (e.code != kGuiEventLeftUp || e.control < 0 || e.control >= frame.controls()->count) return 0;
        return frame.controls()->items[e.control].id;
    }

    // ---- 6. Events -----------------------------------------------------------------------------

    void transport(uint32_t id) {
        const int32_t L = animationLength();
        const int32_t n = previewCurrentFrame;
        switch (id) {
        case kGoToStart: seekAndShow(0); break;
        case kBackTen: seekAndShow(n < 10 ? 0 : n - 10); break;
        case kBackOne: if (n > 0) seekAndShow(n - 1); break;
        case kForwardOne: if (n + 1 <= L) seekAndShow(n + 1); break;
        case kForwardTen: seekAndShow(std::min(n + 10, L)); break;
        case kGoToEnd: seekAndShow(L); break;
        case kSetInPoint: setPreviewInPoint(n, L), drawMarkers(); break;
        case kSetOutPoint: setPreviewOutPoint(n, L), drawMarkers(); break;
        case kPlayAll: play(false); break;
        case kPlayRange: play(true); break;
        case kPreviewCancel: previewDialogResult = 1; break;
        default: break;
        }
    }
    void character(int32_t key) {
        for (const TransportRow& t : kTransport)
            if (t.key != 0 && t.key == key) return transport(t.id);
    }
    // A held "+" or "-" keeps stepping; a held "p" or Ctrl+P starts one playback.
    void typed(int32_t typedKey) {
        const int32_t key = smallLetterOf(typedKey);
        if (playKey(key) && heldKeyRepeats(frame.window())) return;
        character(key);
    }
    void scrubTo(int32_t x, int32_t maxP) {
        const int32_t p = std::clamp(x - scrubX0(), 0, maxP);
        seekAndShow(int32_t(double(p) / vw() * animationLength()));
    }
    void handle(const GuiEvent& e) {
        if (e.code == kGuiEventLeftDown && inScrub(e.x, e.y)) {
            dragging = true;
            dragX = e.x, dragY = e.y;
            scrubTo(e.x, vw() - 1);
        } else if (e.code == kGuiEventMouseMove && dragging && (e.x != dragX || e.y != dragY)) {
            dragX = e.x, dragY = e.y;
            scrubTo(e.x, vw());   // past the right end reaches the last frame
        } else if (e.code == kGuiEventLeftUp && dragging) {
            dragging = false;
            if ((e.x != dragX || e.y != dragY) && inScrub(e.x, e.y)) scrubTo(e.x, vw() - 1);
        } else if (e.code == kGuiEventLeftUp) {
            transport(clickedId(e));
        } else if (e.code == kGuiEventKeyDown && e.key == kVkRight) {
            transport(kForwardOne);
        } else if (e.code == kGuiEventKeyDown && e.key == kVkLeft) {
            transport(kBackOne);
        } else if (e.code == kGuiEventChar) {
            typed(e.key);
        }
    }
    void run(int32_t startKey) {
        if (playKey(startKey)) character(startKey);
        while (previewDialogResult == -1 && quitRequested != 1) {
            const GuiEvent e = waitEvent(frame.window(), frame.controls(), 0);
            if (e.code == kGuiEventNone) break;
            handle(e);
            redrawWindowNow(frame.window());
        }
    }
};

// The range as the dialog opens: in and out within 0 .. L' (2 for an empty animation).
void clampRange() {
    const int32_t L = animationLength() == 0 ? 2 : animationLength();
    if (playbackInPoint == -1) playbackInPoint = 0;
    if (playbackOutPoint == -1 || playbackOutPoint > L) playbackOutPoint = L;
    if (playbackInPoint > L || playbackInPoint >= playbackOutPoint) playbackInPoint = 0;
}

}  // namespace

int32_t RealtimePreviewDialog(int32_t startKey, int32_t areaWidth, int32_t areaHeight) {
    if (!mainWindowRecord.mainWindow || openPreview) return -1;
    if (realtimePreviewHooks.rereadCameraRange) realtimePreviewHooks.rereadCameraRange();
    auto* d = new PreviewDialog;
    openPreview = d;
    d->frame.open();
    playbackStopRequested = 0;
    playbackFrame = 0;
    lastDrawnFrame = -1;
    previewDialogResult = -1;
    d->g = previewGeometry(projectHeader.videoWidth, projectHeader.videoHeight, projectHeader.pixelAspect,
                           areaWidth, areaHeight);
    d->frame.place(d->g.width, d->g.height, areaWidth, areaHeight);
    if (d->build()) {
        d->paint();
        // The playback's frames show the camera track, whatever the editor shows.
        const FrameViewRequest cameraTrack(FrameView::CameraTrack);
        if (realtimePreviewHooks.sequenceRenderActive) *realtimePreviewHooks.sequenceRenderActive = 1;
        if (realtimePreviewHooks.realtimePreviewActive) *realtimePreviewHooks.realtimePreviewActive = 1;
        if (dialogHost.stillPreviewSuppressed) *dialogHost.stillPreviewSuppressed = 0;
        clampRange();
        d->drawMarkers();
        previewCurrentFrame = 0;
        d->seekAndShow(0);
        redrawWindowNow(d->frame.window());
        d->run(startKey);
    }
    d->freeTransportBitmaps();
    if (realtimePreviewHooks.realtimePreviewActive) *realtimePreviewHooks.realtimePreviewActive = 0;
    if (realtimePreviewHooks.sequenceRenderActive) *realtimePreviewHooks.sequenceRenderActive = 0;
    if (realtimePreviewHooks.rereadCameraRange) realtimePreviewHooks.rereadCameraRange();
    if (realtimePreviewHooks.editorViewBack) realtimePreviewHooks.editorViewBack();
    const int32_t result = previewDialogResult;
    d->frame.close(0);
    if (mainWindowRecord.mainWindow) redrawWindowNow(mainWindowRecord.mainWindow);
    openPreview = nullptr;
    delete d;
    return result;
}
