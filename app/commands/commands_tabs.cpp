// The side panel's six tabs and the camera-key strip. The Camera tab works
// on route 1 through the camera track and refuses to open without a usable
// track; leaving it puts the route and the editor's view back. The strip
// selects camera keys, with Ctrl before Shift for several.
#include <algorithm>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/shell/shell_internal.h"
#include "animation/animation.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "project/camera_key_view.h"
#include "project/project.h"
#include "undo/undo.h"

namespace {

constexpr uint32_t kKeyStrip = 219;

void highlightCurrentRoute() {
    const int32_t r = currentRoute();
    callService(shellServices.highlightRouteObject, projectHeader.routeInUse[r] == 1 ? routeObjects[r] : nullptr);
}

// The camera track is usable with one key outside the automatic mode, else with two.
bool cameraTrackUsable() {
    const int32_t keys = cameraKeyCount();
    return (keys >= 1 && projectHeader.cameraMode != 0) || keys >= 2;
}

void enterCameraTab() {
    callService(projectServices().regenerateCameraTrack);
    KST::cameraRangeStale = true;
    if (projectHeader.cameraMode == 1 && cameraKeyCount() == 0) {
        // A manual camera without keys starts from the static camera's track.
        projectHeader.cameraMode = 2;
        callService(projectServices().regenerateCameraTrack);
        projectHeader.cameraMode = 1;
    }
    if (!cameraTrackUsable()) {
        askService(-1, messageBoxServices().messageRequester, uiText(kTextNoCameraTrack), kNotice);
        // The refused tab's button was checked by the toolkit: the open tab's button again.
        selectRadioButton(mainWindow, mainControls, kRouteTab + uint32_t(currentTab()));
        return;
    }
    // A click on the open tab runs the entry again; the route to go back to is the one it was
    // entered from, not route 1, which the open tab works on.
    if (!cameraTabOpen()) savedRouteForCameraTab = currentRoute();
    if (currentRoute() != 0) {
        drawWholeRouteLine();
        projectHeader.currentSlot = 0;
        highlightCurrentRoute();
    }
    projectHeader.sidePanelTab = kTabCamera;
    int32_t key = cameraKeyAtFrame(currentFrame);
    if (key < 0) {
        key = 0;
        currentFrame = 0;
    }
    selectCameraKey(key);
    relayoutEditor();
    PlaybackRenderingScope playback;
    placeCameraOnTrack(cameraKeyAtFrame(currentFrame), 1);
    repaintEditorAtStoredSize();
    double v[6];
    cameraEditViewpoint(v);
    callService(globeViewServices().setCameraViewpoint, v, 1);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

void leaveCameraTab(int16_t tab) {
    projectHeader.sidePanelTab = tab;
    if (cameraViewSwitch() == 0) callService(panelCommandServices.shiftCurrentFrameByFlyIn, uint8_t(1));
    const int32_t saved = std::clamp<int32_t>(savedRouteForCameraTab, 0, kRouteCount - 1);
    if (saved != currentRoute()) {
        drawWholeRouteLine();
        projectHeader.currentSlot = saved;
        highlightCurrentRoute();
    }
    relayoutEditor();
    repaintEditorAtStoredSize();
    restoreViewCamera();
    callService(projectServices().invalidatePreview);
    if (tab == kTabRoute)
        refreshPreviewAsPlayback();
    else
        callService(shellServices.drawAskedFrame);
}

void tabCommand(uint32_t id, int32_t) {
    if (id == kCameraTab) {
        enterCameraTab();
        return;
    }
    const int16_t tab = int16_t(id - kRouteTab);
    if (!cameraTabOpen()) {
        projectHeader.sidePanelTab = tab;
        callService(drawSidePanelHook);
        callService(projectServices().invalidatePreview);
        return;
    }
    leaveCameraTab(tab);
}

// ---- The camera-key strip --------------------------------------------------------------------

int32_t selectedKeyCount() {
    const int32_t keys = cameraKeyCount();
    int32_t n = 0;
    for (int32_t i = 0; i < keys; ++i) n += cameraKeySelected[i] ? 1 : 0;
    return n;
}

int32_t& currentKey() { return projectHeader.currentPoint[kCameraSlot]; }

void selectFirstKeyAlone(int32_t key) {
    currentKey() = key;
    cameraKeySelected[key] = 1;
}

void ctrlClick(int32_t key) {
    const int32_t selected = selectedKeyCount();
    if (selected == 0) {
        selectFirstKeyAlone(key);
    } else if (key == currentKey()) {
        // The only selected key stays; otherwise it leaves the selection and the lowest one is current.
        if (selected < 2) return;
        cameraKeySelected[key] ^= 1;
        const int32_t keys = cameraKeyCount();
        for (int32_t i = 0; i < keys; ++i)
            if (cameraKeySelected[i]) {
                currentKey() = i;
                break;
            }
    } else {
        cameraKeySelected[key] ^= 1;
    }
}

void shiftClick(int32_t key) {
    if (selectedKeyCount() == 0) {
        selectFirstKeyAlone(key);
        return;
    }
    const int32_t lo = std::min(currentKey(), key), hi = std::max(currentKey(), key);
    const int32_t keys = cameraKeyCount();
    for (int32_t i = 0; i < keys; ++i) cameraKeySelected[i] = (i >= lo && i <= hi) ? 1 : 0;
}

void keyStripCommand(uint32_t, int32_t) {
    const int32_t mx = mainWindow ? mainWindow->mouseX : 0, my = mainWindow ? mainWindow->mouseY : 0;
    const int32_t key = askService(-1, panelCommandServices.keyStripHitTest, mx, my);
    if (key < 0 || key >= cameraKeyCount()) return;
    const uint32_t mods = mainWindow ? mainWindow->modifiers : 0;
    if (mods & kModCtrl) {
        ctrlClick(key);
    } else if (mods & kModShift) {
        shiftClick(key);
    } else {
        KST::cameraRangeStale = true;
        selectCameraKey(key);
        currentFrame = currentCameraKeyFrame();
        callService(cameraKeyViewServices().showCurrentCameraKey);
        redrawTimelineBar();
    }
    callService(cameraKeyViewServices().scrollKeyStripToCurrent);
    callService(cameraKeyViewServices().updatePointNavigationButtons);
    callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    refreshPreviewAsPlayback();
    if (mainWindow) redrawWindowNow(mainWindow);
}

constexpr CommandRow kTabRows[] = {{kRouteTab, kToolsTab, tabCommand}};
constexpr CommandRow kImageAreaRows[] = {{kKeyStrip, kKeyStrip, keyStripCommand}};

}  // namespace

void registerTabCommands() {
    registerCommands(kControlTabButton, kTabRows, std::size(kTabRows));
    registerCommands(kControlImageArea, kImageAreaRows, std::size(kImageAreaRows));
}

void runTabCommand(uint32_t id) { runCommand(kControlTabButton, id, -1); }

void runImageAreaCommand(uint32_t id) { runCommand(kControlImageArea, id, -1); }
