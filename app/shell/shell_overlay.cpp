// What the shell does when the last program-drawn dialog closes: the editor
// is laid out and painted again at the stored size, the camera is put back
// and the 3D view renders a fresh frame; when the user resized the main window
// while a dialog was open, the window is rebuilt at its new size first.
#include "animation/animation.h"
#include "app/shell/shell_internal.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "files/settings.h"
#include "gui/editor_still.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/project.h"

namespace {

// The area the dialogs covered shows the editor at once: its controls and the
// 3D view's last frame are presented while the view's own window is out of the
// way (a fresh frame takes seconds to render); the view's window, shown again,
// keeps that picture until its next frame is drawn.
void presentEditorWithStill(GuiWindow* window) {
    drawEditorStill(window);
    redrawWindowNow(window);
    if (modalOverlayHooks.setPreviewShown) modalOverlayHooks.setPreviewShown(previewHideCount == 0);
}

void restoreEditorAfterDialogs(GuiWindow* window) {
    if (modalOverlayHooks.setPreviewShown) modalOverlayHooks.setPreviewShown(false);
    callService(shellServices.computeScreenLayout, programSettings.windowRect[2], programSettings.windowRect[3]);
    const LayoutRect& p = screenLayout.previewViewport;
    setPreviewViewport(p.x, p.y, p.width, p.height);
    callService(shellServices.layoutControls);
    repaintEditor();
    presentEditorWithStill(window);
    validatePreviewRect(window);
    restoreViewCamera(false);
    callService(projectServices().invalidatePreview);
    if (mainLoopRunning() == 1) {
        const CameraViewRenderingHeld cameraView(cameraTabOpen() ? 1 : cameraViewRendering);
        callService(shellServices.drawAskedFrame);
    } else {
        fillWindowRect(window, p.x, p.y, p.width, p.height, 0, 0, 0);
    }
    redrawWindowNow(window);
}

void rebuildAfterDialogs(GuiWindow*, int32_t width, int32_t height) {
    programSettings.windowRect[2] = width;
    programSettings.windowRect[3] = height;
    rebuildMainWindow();
}

}  // namespace

void installModalOverlayShellHooks() {
    modalOverlayHooks.restoreEditor = restoreEditorAfterDialogs;
    modalOverlayHooks.rebuildAfterResize = rebuildAfterDialogs;
}
