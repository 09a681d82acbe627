// What the Open command's project loading asks of the main window
// (ProjectFileServices): the side panel's first pages selected, a full
// repaint, the still copy of the 3D view held back while the project loads,
// the 3D view back in its place, every other route's line drawn whole, the
// layout, repaint and editor view of the loaded project and the camera
// settling for a number of loop turns, the load's progress box; the project
// model's side panel and time label; the main window's title.
#include <cstdint>

#include "animation/animation.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/layout.h"
#include "editor/panel/side_panel.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "files/files.h"
#include "files/project_file.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "project/project.h"

namespace {

// Route `route`'s line up to `routeTime`, its own time kept.
void drawWholeRouteLine(int route, double routeTime) {
    if (route < 0 || route >= kRouteCount || !routeObjects[route]) return;
    const int32_t current = projectHeader.currentSlot;
    const double kept = trackTime[route];
    projectHeader.currentSlot = route;
    trackTime[route] = routeTime;
    callService(sceneEditServices().drawRouteLine, route, kTrackLength);
    trackTime[route] = kept;
    projectHeader.currentSlot = current;
}

}  // namespace

void fillProjectOpenWiring() {
    ProjectFileServices projectFile = projectFileServices();
    projectFile.selectRadioButton = [](int id) {
        if (mainWindow && mainControls) selectRadioButton(mainWindow, mainControls, uint32_t(id));
    };
    projectFile.requestFullRedraw = [] {
        if (mainWindow) invalidateRect(mainWindow, 0, 0, mainWindow->width, mainWindow->height);
    };
    projectFile.restorePreviewViewport = [] {
        const LayoutRect& p = screenLayout.previewViewport;
        setPreviewViewport(p.x, p.y, p.width, p.height);
    };
    projectFile.drawWholeRouteLine = drawWholeRouteLine;
    projectFile.setRefreshCountdown = [](int turns) { cameraSettleCount = turns; };
    // The loaded project's layout, repaint and editor view.
    projectFile.layoutEditor = [](int width, int height) {
        callService(shellServices.computeScreenLayout, width, height);
        callService(shellServices.layoutControls);
    };
    projectFile.repaintEditor = repaintEditor;
    setProjectFileServices(projectFile);
    // The main window's title names the project and marks unsaved changes.
    setWindowTitleSink([](const char16_t* t) {
        if (mainWindow) setNativeWindowTitle(mainWindow->hwnd, utf16ToUtf8(t).c_str());
    });

    // The project model's side panel and time label.
    ProjectServices project = projectServices();
    project.drawTimeLabel = drawTimeLabel;
    setProjectServices(project);
}
