// The shell's globals and the routines every command handler shares.
#include <algorithm>
#include <cmath>

#include "animation/animation.h"
#include "app/shell/panel_command_services.h"
#include "app/shell/push_services.h"
#include "app/shell/shell_internal.h"
#include "editor/layout.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "files/files.h"
#include "gui/gui.h"
#include "platform/clock.h"
#include "project/camera_key_view.h"

// Holds the state that the shell's parts share and the short routines that work on it: placing the
// preview, moving viewpoints, redrawing and finding the selected object or text. A viewpoint
// travels as six doubles, latitude, longitude, range, azimuth, pitch and horizon, from the header
// or the camera edit values to the globe view. Routines that change a global just for one drawing
// call put the old value back afterwards.
GuiWindow* mainWindow = nullptr;
ControlList* mainControls = nullptr;
uint32_t* mainBackground = nullptr;
int32_t rendererKind = 0;
int32_t cameraSettleCount = 0;
int32_t rebuildRequest = 0;
uint32_t startTimeMs = 0;
int32_t systemLanguage = 0;
int32_t lastShellExitCode = 0;
// A reference into the project header, not a separate variable, so resetting or loading the header
// changes it too.
int16_t& keyThumbnailsStale = projectHeader.panelOptions3704[2];   // keyThumbnailsStaleFlag
int16_t newPointsAreStopovers = 0;
uint8_t terrainHeightFlags[2] = {};
ShellPressState pressState;
ShellServices shellServices = {};
ShellDialogs shellDialogs = {};

// Returns a reference so that callers can assign through it, as the start does when it restores
// the kept flags.
int32_t& windowFlags() { return programSettings.windowState; }
int32_t& mainLoopRunning() { return mainWindowRecord.mainLoopRunning; }

// ---- Shared routines ------------------------------------------------------------------

uint32_t shellMilliseconds() {
    // The animation's clock wins when one is installed, so shell and animation times can be
    // compared.
    const auto clock = animationServices().milliseconds;
    return clock ? clock() : millisecondsNow();
}

// Gives 0 while there is no window, so layout code can run before one exists.
int32_t clientWidth() { return mainWindow ? mainWindow->width : 0; }
int32_t clientHeight() { return mainWindow ? mainWindow->height : 0; }

bool insidePreview(int32_t x, int32_t y) {
    const LayoutRect& p = screenLayout.previewViewport;
    // The right and bottom edges lie outside: with x = 100 and a width of 50, 149 is inside and
    // 150 is not.
    return x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
}

void raiseCameraMovedFlags() {
    terrainHeightFlags[0] = terrainHeightFlags[1] = 1;
    KST::cameraRefreshPending = 1;
    KST::droneCameraPending = 1;
}

bool tooltipsOn() { return programSettings.quickHelp == 1; }

void editorViewpoint(double v[6]) {
    const ProjectHeader& h = projectHeader;
    // The header keeps five values in an array and the sixth in a field of its own.
    // `setEditorViewpoint` must split them the same way.
    v[0] = h.editorView[0], v[1] = h.editorView[1], v[2] = h.editorView[2];
    v[3] = h.editorView[3], v[4] = h.editorView[4], v[5] = h.editorViewSixth;
}

void setEditorViewpoint(const double v[6]) {
    ProjectHeader& h = projectHeader;
    h.editorView[0] = v[0], h.editorView[1] = v[1], h.editorView[2] = v[2];
    h.editorView[3] = v[3], h.editorView[4] = v[4], h.editorViewSixth = v[5];
}

void cameraEditViewpoint(double v[6]) {
    const CameraEditValues& c = cameraEditValues;
    v[0] = c.latitude, v[1] = c.longitude, v[2] = c.range, v[3] = c.azimuth, v[4] = c.pitch, v[5] = c.horizon;
}

void setCameraEditViewpoint(const double v[6]) {
    CameraEditValues& c = cameraEditValues;
    c.latitude = v[0], c.longitude = v[1], c.range = v[2], c.azimuth = v[3], c.pitch = v[4], c.horizon = v[5];
}

void keepCameraOnFlatMap(bool (*read)(double viewpoint[6])) {
    double v[6] = {};
    // If no viewpoint can be read, the camera is left alone.
    if (!read || !read(v)) return;
    const double* e = projectHeader.flatMapExtent;
    // The extent holds west, south, east, north. The inner maximum keeps the bounds in order for
    // `std::clamp` even if the extent is reversed. With 0 to 20, a longitude of 25 becomes 20.
    v[1] = std::clamp(v[1], e[0], std::max(e[0], e[2]));
    v[0] = std::clamp(v[0], e[1], std::max(e[1], e[3]));
    v[2] = std::min(v[2], kFlatMapMaxRangeM);
    callService(globeViewServices().setCameraViewpoint, v, 1);
}

void refreshPreviewAsPlayback() {
    // The old value is restored rather than set to 0, so a call during a full render does not end
    // it.
    const int32_t kept = fullRenderActive;
    fullRenderActive = 1;
    callService(shellServices.drawAskedFrame);
    fullRenderActive = kept;
}

void redrawTimelineBar() {
    drawTimelineBar();
    drawTimeLabel();
}

void placeEditorView() {
    callService(shellServices.computeScreenLayout, clientWidth(), clientHeight());
    const LayoutRect& p = screenLayout.previewViewport;
    setPreviewViewport(p.x, p.y, p.width, p.height);
}

void redrawOtherRouteLines() {
    const int32_t c = projectHeader.currentSlot;
    for (int32_t i = 0; i < kRouteCount; ++i) {
        if (i == c || !routeObjects[i]) continue;
        // The current slot and the route's track time are changed just for the drawing. Leaving
        // the loop early would leave the wrong route selected.
        projectHeader.currentSlot = i;
        const double kept = trackTime[i];
        trackTime[i] = routeLineMode() != 0 ? 0.0 : kTrackLength;
        callService(sceneEditServices().drawRouteLine, i, kTrackLength);
        trackTime[i] = kept;
    }
    projectHeader.currentSlot = c;
}

void restoreViewCamera(bool followViewSwitch) {
    double v[6];
    // An open camera tab shows its current key, whatever `followViewSwitch` says.
    if (cameraTabOpen()) {
        callService(cameraKeyViewServices().showCurrentCameraKey);
        return;
    }
    if (followViewSwitch && cameraViewSwitch() == 1)
        cameraEditViewpoint(v);
    else
        editorViewpoint(v);
    callService(globeViewServices().setCameraViewpoint, v, 1);
}

PushServices pushServices;
PanelCommandServices panelCommandServices;

FreeObjectRecord* selectedFreeObject() {
    const int32_t i = projectHeader.currentFreeObject;
    // 65535 (none, as the object lists answer) reads as -1 in the int16 word.
    if (i < 0 || i >= projectHeader.freeObjectCount || i >= kMaxFreeObjects) return nullptr;
    return &freeObjectRecords[i];
}

FreeTextRecord* selectedFreeText() {
    const int32_t i = projectHeader.currentFreeText;
    if (i < 0 || i >= projectHeader.freeTextCount || i >= kMaxFreeTexts) return nullptr;
    return &freeTextRecords[i];
}

void relayoutEditor() {
    // Uses the settings' window size where `placeEditorView` uses the client size, and moves the
    // controls as well.
    callService(shellServices.computeScreenLayout, programSettings.windowRect[2], programSettings.windowRect[3]);
    const LayoutRect& p = screenLayout.previewViewport;
    setPreviewViewport(p.x, p.y, p.width, p.height);
    callService(shellServices.layoutControls);
}
