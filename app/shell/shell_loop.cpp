// The one event loop of the main window: per-turn work (inactive still
// frame, camera settle, camera flight, size rebuild, hint removal), dispatch
// by event code and control type, the idle work, the close question, the
// timer event with the crash backup, and shutdown.
//
// The 3D view is drawn on demand: an event's handlers only ask for a frame,
// and the idle work draws it once, after the input waiting has been taken
// (pointer moves merge, a knob applies its last value). The 25 ms timer runs
// only while something moves by itself (a camera flight, tiles arriving,
// hover fades, a held drag, a crash backup due); otherwise the loop sleeps in
// the event wait, woken once a second.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "animation/animation.h"
#include "app/shell/command_registry.h"
#include "app/shell/shell_internal.h"
#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/minimap.h"
#include "editor/preview.h"
#include "editor/timeline.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "files/ui_text_ids.h"
#include "gui/draw.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"
#include "platform/clock.h"
#include "platform/global_lock.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "project/altitude.h"
#include "project/project.h"

namespace {

constexpr uint32_t kZoomKnobId = 229, kZoomFieldId = 814;
constexpr float kRepaintSeconds = 0.1f, kIdleRefreshSeconds = 0.2f;
constexpr int32_t kBusyTimerMs = 25, kIdleTimerMs = 1000;

PerfTimer repaintTimer, idleRefreshTimer;
bool inactiveStillDrawn = false;
// The zoom controls wait for the 0.2 s step to show a moved camera.
bool zoomFollowPending = false;
double zoomFollowedView[6] = {NAN, NAN, NAN, NAN, NAN, NAN};
// An edit since the last crash backup: the timer runs until it is written.
bool backupDue = false;
int32_t timerPeriodMs = kBusyTimerMs;

void inactiveStillFrame() {
    if (!(windowFlags() & kWindowInactive)) {
        inactiveStillDrawn = false;
        return;
    }
    if (inactiveStillDrawn) return;
    inactiveStillDrawn = true;
    if (cameraViewSwitch() == 1 || cameraTabOpen()) {
        callService(shellServices.setRouteMarkersShown, 0);
        if (cameraTabOpen()) {
            clearViewSelection();
        }
    } else {
        const int32_t r = currentRoute();
        if (r >= 0 && r < kRouteCount && routeObjects[r]) {
            const double range = askService(0.0, globeViewServices().getCameraRange, 0);
            callService(editorScene().setObjectScale, reinterpret_cast<KST::Object*>(routeObjects[r]),
                        projectHeader.routeViewSizeEditor * range / 62500.0);
        }
        callService(shellServices.highlightRoute, r);
    }
    drawStillPreview(mainWindow);
    redrawWindowNow(mainWindow);
}

void settleCamera() {
    if (cameraSettleCount < 1) return;
    --cameraSettleCount;
    double v[6] = {};
    if (askService(false, globeViewServices().getCameraViewpointClamped, v))
        callService(globeViewServices().setCameraViewpoint, v, 1);
    callService(projectServices().invalidatePreview);
}

// The animation engine's flight, stepped here on the shell's clock.
void stepFlight() {
    if (cameraFlight.active != 1) {
        terrainHeightFlags[0] = terrainHeightFlags[1] = 0;
        return;
    }
    terrainHeightFlags[0] = terrainHeightFlags[1] = 1;
    KST::cameraRangeStale = true;
    const uint8_t mode = projectHeader.cameraMode;
    if ((mode == 0 || cameraModeEditsPose()) && (cameraViewSwitch() == 1 || cameraTabOpen() || fullRenderActive == 1))
        KST::cameraRefreshPending = 1;
    const int32_t frameBefore = currentFrame;
    const bool framesDiffer = !(cameraFlight.start[6] == cameraFlight.target[6]);
    stepCameraFlight();
    callService(projectServices().invalidatePreview);   // the camera moved: its frame
    if (framesDiffer) {
        (void)frameBefore;
        redrawTimelineBar();
        callService(projectServices().invalidatePreview);
        if (cameraViewSwitch() == 1 || cameraTabOpen())
            refreshPreviewAsPlayback();
        else
            callService(shellServices.drawAskedFrame);
    }
}

// The four-corner gradient of the skin into a new background; null when out of memory.
uint32_t* newMainBackground(int32_t w, int32_t h) {
    auto* pixels = static_cast<uint32_t*>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!pixels) return nullptr;
    fillFourCornerGradient(ImageView{reinterpret_cast<uint8_t*>(pixels), w, h, w},
                           windowGradientCorners[0] & 0xFFFFFF, windowGradientCorners[1] & 0xFFFFFF,
                           windowGradientCorners[2] & 0xFFFFFF, windowGradientCorners[3] & 0xFFFFFF);
    return pixels;
}

bool sizeChanged() {
    if (!mainWindow) return false;
    return mainWindow->outerWidth != mainWindow->width + frameExtraWidth ||
           mainWindow->outerHeight != mainWindow->height + frameExtraHeight;
}

void reportNoMemory() {
    errorBox(nullptr, uiText(kTextOutOfMemory), uiText(kTextNoBackground), uiText(kTextFreeSomeMemory), uiText(kTextBlank));
    saveProgramSettings();
    lastShellExitCode = kFatalExitCode;
    quitRequested = 1;
}

}  // namespace

uint32_t eventControlId = 0;
int32_t backupCountdown = kBackupCountdownStart;

uint32_t* allocateMainBackground(int32_t w, int32_t h) { return newMainBackground(w, h); }

// ---- Size rebuild ----------------------------------------------------------------------

void rebuildMainWindow() {
    rebuildRequest = 0;
    cameraFlight.active = 0;
    globalLock();
    GuiWindow* w = mainWindow;
    std::free(mainBackground);
    mainBackground = nullptr;
    w->background = nullptr;
    std::free(w->backBuffer);
    w->backBuffer = nullptr;
    const int32_t width = std::max(kMinimumMainWidth, w->outerWidth - frameExtraWidth);
    const int32_t height = std::max(kMinimumMainHeight, w->outerHeight - frameExtraHeight);
    w->outerWidth = width + frameExtraWidth;
    w->outerHeight = height + frameExtraHeight;
    mainBackground = newMainBackground(width, height);
    auto* back = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (!mainBackground || !back) {
        std::free(back);
        reportNoMemory();
        globalUnlock();
        return;
    }
    std::memcpy(back, mainBackground, size_t(width) * size_t(height) * 4);
    w->width = width, w->height = height, w->backBuffer = back, w->stride = uint32_t(width);
    w->background = mainBackground;
    attachBackBuffer(w);
    callService(shellServices.computeScreenLayout, width, height);
    const int32_t* rect = programSettings.windowRect;
    if (rect[0] != kNoSavedPosition && rect[1] != kNoSavedPosition && (windowFlags() & kWindowWindowed))
        moveNativeWindow(w->hwnd, rect[0], rect[1]);
    resizeNativeWindow(w->hwnd, width, height);
    callService(shellServices.layoutControls);
    repaintEditor();
    const LayoutRect& p = screenLayout.previewViewport;
    setPreviewViewport(p.x, p.y, p.width, p.height);
    restoreViewCamera();
    redrawOtherRouteLines();
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
    invalidateRect(w, 0, 0, width, height);
    redrawWindowNow(w);
    globalUnlock();
}

namespace {

void removeHint(const GuiEvent& e) {
    if (pressState.hintShown != 1 || e.code == kGuiEventTimer || e.code == kGuiEventNone) return;
    pressState.hintShown = 0;
    const LayoutRect& b = screenLayout.bottomBar;
    drawShadedBar(mainWindow, b.x + 349, b.y - 4, b.width - 565, 42);
    blitImage(mainWindow, bottomBarImage, b.x + (b.width - 834) / 2 + 349, b.y - 1, 269, 38, kImageRgb, nullptr);
    // The hint's bar reaches 4 rows above the bottom bar, over the timeline row's ground; the
    // window background holds what lay there.
    if (mainWindow) {
        GuiCanvas c = windowCanvas(mainWindow);
        restoreBackgroundRect(c, b.x + 349, b.y - 4, b.width - 565, 4);
    }
}

// The zoom knob and field follow the camera outside the Camera tab, at most every 0.2 s.
// Nothing is drawn while the camera stands where the controls show it.
void followZoomControls() {
    idleRefreshTimer.stop();
    double v[6] = {};
    const bool known = askService(false, globeViewServices().getCameraViewpointClamped, v);
    if (known && std::memcmp(v, zoomFollowedView, sizeof v) == 0 &&
        std::memcmp(v, projectHeader.editorView, sizeof v) == 0) {
        zoomFollowPending = false;
        return;
    }
    if (idleRefreshTimer.elapsedSeconds() < kIdleRefreshSeconds) {
        zoomFollowPending = true;
        return;
    }
    zoomFollowPending = false;
    if (known) {
        setEditorViewpoint(v);
        std::memcpy(zoomFollowedView, v, sizeof v);
    }
    setKnobValue(mainWindow, mainControls, kZoomKnobId, KST::zoomKnobPosition(projectHeader.editorView[2]));
    if (!(currentTab() == kTabObjects && objectsPage() == 3)) {
        const int32_t k = findControl(mainControls, kZoomFieldId);
        if (k >= 0 && mainControls->items[k].text) {
            Control& field = mainControls->items[k];
            const double percent = KST::zoomFieldPercent(projectHeader.editorView[2]);
            char text[32];
            std::snprintf(text, sizeof text, "%.1f%%", percent);
            utf8ToUtf16(text, field.text, size_t(std::max(1, field.textCapacity)));
            drawControl(mainWindow, mainControls->items, k);
        }
        drawMiniMap();
    }
    idleRefreshTimer.restart();
}

// In modes 3, 4, 5 the right drag turns the panel's pose; otherwise the pose follows the view.
void followCameraPanel() {
    if (trackCount(kCameraSlot) < 1) return;
    ShellPressState& p = pressState;
    if (cameraModeEditsPose()) {
        if (p.rotateState == 2 || p.rotateState == 3) {
            cameraEditValues.pitch = p.basePitch - p.accumDy / 10.0;
            cameraEditValues.azimuth = p.baseHeading + p.accumDx / 10.0;
            raiseCameraMovedFlags();
            double v[6];
            cameraEditViewpoint(v);
            callService(globeViewServices().setCameraViewpoint, v, 1);
            callService(projectServices().invalidatePreview);
            if (p.rotateState == 3) {
                p.rotateState = 0;
                p.basePitch = cameraEditValues.pitch, p.baseHeading = cameraEditValues.azimuth;
                p.accumDx = p.accumDy = 0;
            }
        }
    } else {
        double v[6] = {};
        askService(false, globeViewServices().getCameraViewpoint, v);
        CameraEditValues& c = cameraEditValues;
        const double k = std::trunc(c.longitude / 360.0);
        double lon = v[1];
        if ((c.longitude - k * 360.0) - lon >= 180.0) lon += 360.0;
        else if ((c.longitude - k * 360.0) - lon <= -180.0) lon -= 360.0;
        double heading = v[3];
        while (c.azimuth - heading > 180.0) heading += 360.0;
        while (c.azimuth - heading < -180.0) heading -= 360.0;
        c.latitude = v[0], c.longitude = lon + k * 360.0, c.range = v[2];
        c.azimuth = heading, c.pitch = v[4], c.horizon = v[5];
    }
    callService(timelineServices().refreshCameraPanel);
}

void idleWork() {
    zoomFollowPending = false;   // asked again below while the controls lag behind the camera
    if (!(windowFlags() & (kWindowMinimised | kWindowInactive))) {
        if (pressState.viewMovedByMouse != 1) {
            if (flatMapOn()) keepCameraOnFlatMap(globeViewServices().getCameraViewpointClamped);
            if (!cameraTabOpen())
                followZoomControls();
            else
                followCameraPanel();
        }
        // The frame asked for waits while input waits: the next turn takes it first.
        callService(shellServices.deferFrameRequests, 0);
        if (!(mainWindow && nativeInputPending(mainWindow->hwnd))) callService(shellServices.drawAskedFrame);
    }
    callService(shellServices.deferFrameRequests, 0);
    repaintTimer.stop();
    if (repaintTimer.elapsedSeconds() >= kRepaintSeconds) {
        redrawWindowNow(mainWindow);
        repaintTimer.restart();
    }
}

}  // namespace

// ---- Dispatch ------------------------------------------------------------------------------

void dispatchClick(int32_t index) {
    if (index < 0 || !mainControls || index >= mainControls->count) return;
    const Control& c = mainControls->items[index];
    eventControlId = c.id;
    // Push buttons, toggles, radio buttons, image areas, text fields and tab
    // buttons have commands; a click on any other type does nothing.
    static constexpr uint32_t kClickable[] = {kControlPushButton, kControlToggle, kControlRadioButton,
                                              kControlImageArea, kControlTextField, kControlTabButton};
    for (uint32_t type : kClickable) {
        if (c.type == type) runCommand(type, c.id, index);
    }
}

namespace {
void leftUpThenClick(const GuiEvent& e) {
    handleLeftButtonUp(e);
    dispatchClick(e.control);
}
}  // namespace

// Index = GuiEventCode + 1.
const ShellEventHandler kShellEventHandlers[kShellEventCodeCount] = {
    nullptr,                 // -1 none
    nullptr,                 // 0
    handlePointerMove,       // 1
    handleLeftButtonDown,    // 2
    leftUpThenClick,         // 3
    handleClose,             // 4
    handleKeyDown,           // 5
    handleTimer,             // 6
    handleRightButtonDown,   // 7
    handleRightButtonUp,     // 8
    nullptr,                 // 9
    handleCharacter,         // 10
    handleWheel,             // 11
    nullptr,                 // 12 key up
    nullptr,                 // 13 middle down
    nullptr,                 // 14 middle up
};
static_assert(sizeof(kShellEventHandlers) / sizeof(kShellEventHandlers[0]) == kShellEventCodeCount,
              "one handler slot per event code");

namespace {

// Whether something moves by itself, so that the 25 ms timer must run.
bool loopAnimating() {
    const ShellPressState& p = pressState;
    return cameraFlight.active == 1 || cameraSettleCount > 0 || p.previewButtonHeld == 1 ||
           p.previewRightButtonHeld == 1 || zoomFollowPending || backupDue ||
           (mainWindow && mainControls && hoverFadesRunning(mainWindow, mainControls->items, mainControls->count)) ||
           askService(false, shellServices.sceneNeedsFrames);
}

void setTimerPeriod(int32_t period) {
    if (!mainWindow) return;
    timerPeriodMs = period;
    setNativeTimerPeriod(mainWindow->hwnd, period);   // unchanged: the ticks keep their pace
}

}  // namespace

void runEventLoopTurnWith(const GuiEvent& event) {
    const GuiEvent e = event;
    // The loops the turn's work runs on its own (dialogs, drags) tick every 25 ms.
    setTimerPeriod(kBusyTimerMs);
    callService(shellServices.deferFrameRequests, 1);
    inactiveStillFrame();
    settleCamera();
    stepFlight();
    if (rebuildRequest == 1 || sizeChanged()) rebuildMainWindow();
    removeHint(e);
    const int32_t slot = e.code + 1;
    if (slot >= 0 && slot < kShellEventCodeCount && kShellEventHandlers[slot]) kShellEventHandlers[slot](e);
    if (e.code != kGuiEventTimer && e.code != kGuiEventNone && projectModified == 1) backupDue = true;
    idleWork();
    const bool animating = loopAnimating();
    setTimerPeriod(animating ? kBusyTimerMs : kIdleTimerMs);
    if (!animating) callService(shellServices.loopWentQuiet);
}

bool eventLoopIdle() { return timerPeriodMs == kIdleTimerMs; }

bool runEventLoopTurn() {
    // The toolkit's own loops run inside the wait (a knob turned, a slider
    // dragged): their edits only ask for a frame, so the value they show is on
    // the screen before it; their idle work or the turn's draws the frame.
    callService(shellServices.deferFrameRequests, 1);
    runEventLoopTurnWith(waitEvent(mainWindow, mainControls, 0));
    return quitRequested != 1;
}

int runEventLoop() {
    repaintTimer.restart();
    idleRefreshTimer.restart();
    while (runEventLoopTurn()) {
    }
    const int fatal = lastShellExitCode;
    const int code = shutDown();
    return fatal != 0 ? fatal : code;
}

// ---- Close and timer ---------------------------------------------------------------------

void handleClose(const GuiEvent&) {
    if (mainWindow && (windowFlags() & kWindowMinimised)) showNativeWindow(mainWindow->hwnd, NativeShow::Normal);
    if (projectModified == 0) {
        if (askService(-1, messageBoxServices().messageRequester, uiText(kTextReallyQuit), kAskYesNo) ==
            1) {
            deleteProjectBackup();
            quitRequested = 1;
        }
        return;
    }
    const int answer =
        askService(-1, messageBoxServices().messageRequester, uiText(kTextSaveBeforeExit), kAskYesNoCancel);
    if (answer == 4 || answer == -1) return;
    if (answer == 1) {
        // Only a written file quits: a cancelled or failed save keeps the program and the backup.
        if (saveProjectAs() == 0) quitRequested = 1;
        return;
    }
    deleteProjectBackup();
    quitRequested = 1;
}

void handleTimer(const GuiEvent& e) {
    updateWindowTitle();
    if (backupCountdown < 0) {
        backupCountdown = kBackupCountdownStart;
        writeProjectBackup();
        backupDue = false;
    } else {
        --backupCountdown;
    }
    // The drag goes on at the timer rate while the pointer stands outside the view.
    ShellPressState& p = pressState;
    if (p.previewButtonHeld == 1 && !insidePreview(e.x, e.y)) {
        const int32_t dx = e.x - p.lastX, dy = e.y - p.lastY;
        p.lastX = e.x, p.lastY = e.y;
        const bool dragsElement = p.pressedObject ||
            (currentWaypoint() >= 0 && p.pickedWaypoint >= 0 && currentTab() != kTabObjects && currentTab() != kTabTexts);
        if (dragsElement) {
            const LayoutRect& r = screenLayout.previewViewport;
            callService(shellServices.dragSelectedElement, e.x - r.x, r.y + r.height - e.y - 1, dx, dy);
            callService(projectServices().invalidatePreview);
        }
    }
    // A new frame on every timer event only while the view changes by itself.
    if (askService(false, shellServices.sceneNeedsFrames))
        callService(projectServices().invalidatePreview);
}

// ---- Shutdown --------------------------------------------------------------------------------

int shutDown() {
    mainLoopRunning() = 0;
    callService(shellServices.removeOverlays);
    callService(shellServices.releaseGlobe);
    callService(shellServices.freeCaptionBitmaps);
    freeAllKeyThumbnails();
    if (mainWindow && mainWindow->hwnd) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        nativeWindowRect(mainWindow->hwnd, &x, &y, &w, &h);
        programSettings.windowRect[0] = x;
        programSettings.windowRect[1] = y;
    }
    freeControlList(mainControls);
    mainControls = nullptr;
    mainWindowRecord.mainWindow = nullptr;
    destroyGuiWindow(mainWindow);
    mainWindow = nullptr;
    std::free(mainBackground);
    mainBackground = nullptr;
    saveProgramSettings();
    return 0;
}
