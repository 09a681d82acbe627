// The editor view around the object picker dialog.
#include "editor/picker_view.h"

#include "editor/control_layout.h"
#include "editor/layout.h"
#include "editor/route_objects.h"
#include "editor/scene_edit_internal.h"
#include "gui/gui_window.h"
#include "project/camera_key_view.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "project/project.h"

using namespace scene_edit;

namespace {

constexpr int kNoRouteYetText = 474;   // "first create the route with at least two waypoints"
constexpr int kMessageFlags = 9;
constexpr double kWholeLine = kTrackLength;

void applyPreviewViewport() {
    const LayoutRect& v = screenLayout.previewViewport;
    setPreviewViewport(v.x, v.y, v.width, v.height);
}

// Screen layout for the window's size, the preview's viewport, the controls.
void layoutEditor() {
    // An installed relayout service replaces the whole sequence below, so neither the viewport nor
    // the controls are set here in that case.
    if (sceneEditServices().relayoutEditor) {
        sceneEditServices().relayoutEditor();
        return;
    }
    // Without a main window the layout is not recomputed, and the viewport comes from screenLayout
    // as it stands.
    if (GuiWindow* w = mainWindowRecord.mainWindow) computeScreenLayout(w->width, w->height);
    applyPreviewViewport();
    layoutControls();
}

// Route r's line drawn whole at line time `time`, its own time and the current route kept.
void drawWholeLine(int r, double time) {
    ProjectHeader& h = projectHeader;
    const int32_t savedRoute = h.currentSlot;
    // Route r is made current only for the draw. The callers' loops rely on the old value being
    // back on return, as resumeEditorView compares r with currentSlot on each pass.
    h.currentSlot = r;
    // Without the service that reads the time, 0.0 stands in and is what the last setRouteLineTime
    // call writes.
    const double saved = sceneEditServices().routeLineTime ? sceneEditServices().routeLineTime(r) : 0.0;
    if (sceneEditServices().setRouteLineTime) sceneEditServices().setRouteLineTime(r, time);
    if (sceneEditServices().drawRouteLine) sceneEditServices().drawRouteLine(r, kWholeLine);
    if (sceneEditServices().setRouteLineTime) sceneEditServices().setRouteLineTime(r, saved);
    h.currentSlot = savedRoute;
}

}  // namespace

// Every route that has an object is redrawn at line time 0, then the editor's extras are hidden.
// The project's view switches come out unchanged.
void suspendEditorView() {
    ProjectHeader& h = projectHeader;
    int16_t switches[4];
    // The comma saves each switch before clearing it. All four stay 0 through the refresh until
    // the last loop restores them, so a return in between would leave the project with them off.
    for (int i = 0; i < 4; ++i) switches[i] = h.viewSwitches2412[i], h.viewSwitches2412[i] = 0;
    applyPreviewViewport();
    for (int r = 0; r < kRouteCount; ++r)
        if (routeObjects[r]) drawWholeLine(r, 0.0);
    refreshPreviewNow();
    if (sceneEditServices().removeSafeAreaOverlay) sceneEditServices().removeSafeAreaOverlay();
    setRouteMarkersShown(0);
    clearViewSelection();
    if (sceneEditServices().setCloudsVisible) sceneEditServices().setCloudsVisible(false, 0);
    if (sceneEditServices().setCloudsBackVisible) sceneEditServices().setCloudsBackVisible(false);
    for (int i = 0; i < 4; ++i) h.viewSwitches2412[i] = switches[i];
}

// Either the current camera key or the stored editor view is shown, depending on the tab; both
// paths lay out before they repaint.
void resumeEditorView() {
    ProjectHeader& h = projectHeader;
    highlightRoute(h.currentSlot);
    if (sceneEditServices().resetParticleSystems) sceneEditServices().resetParticleSystems();
    const bool clouds = cloudsShown(h) != 0;
    if (sceneEditServices().setCloudsVisible) sceneEditServices().setCloudsVisible(clouds, dynamicShadows(h));
    if (sceneEditServices().setCloudsBackVisible) sceneEditServices().setCloudsBackVisible(clouds);
    bool editorCamera = true;
    if (h.sidePanelTab == kTabCamera) {
        if (trackSlots[kCameraSlot].channels[kChLongitude].count > 0) {
            layoutEditor();
            recalculateAllTracks();
            repaintEditorNow();
            drawSidePanelNow();
            if (cameraKeyViewServices().showCurrentCameraKey) cameraKeyViewServices().showCurrentCameraKey();
            editorCamera = false;
        } else {
            // With no longitude keys the tab falls back to 0 and editorCamera stays true, so the
            // block below still runs.
            if (projectServices().showMessage) projectServices().showMessage(kNoRouteYetText, kMessageFlags);
            h.sidePanelTab = 0;
            if (sceneEditServices().selectRouteTab) sceneEditServices().selectRouteTab();
        }
    }
    if (editorCamera) {
        layoutEditor();
        repaintEditorNow();
        drawSidePanelNow();
        const double v[6] = {h.editorView[0], h.editorView[1], h.editorView[2],
                             h.editorView[3], h.editorView[4], h.editorViewSixth};
        if (globeViewServices().setCameraViewpoint) globeViewServices().setCameraViewpoint(v, 1);
    }
    // The current route is skipped: with route 2 current, 0, 1 and 3 onwards are redrawn where
    // they have an object.
    for (int r = 0; r < kRouteCount; ++r)
        if (r != h.currentSlot && routeObjects[r]) drawWholeLine(r, h.option109 != 0 ? 0.0 : kWholeLine);
    refreshPreviewNow();
}
