// The editor's operations on the globe joined to the program: route objects
// started, rebuilt and marked, stages split and joined, waypoint lists, the
// picks and drags of the mouse in the 3D view, the object strip's drops and
// the view set aside around the object picker.
//
// Sections
//   1. What the editing operations reach outside the editor
//   2. The mouse: the shell's press state handed to the editor's drag steps
//   3. Installing
#include <cstdint>

#include "app/commands/commands_choice.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "app/wiring/shell_wiring_internal.h"
#include "editor/control_registry_toolbar.h"
#include "editor/editor_scene.h"
#include "editor/object_strip.h"
#include "editor/panel/side_panel.h"
#include "editor/preview.h"
#include "editor/route_objects.h"
#include "editor/scene_edit.h"
#include "app/wiring/scene_edit_globe.h"
#include "editor/stages.h"
#include "editor/waypoint_list.h"
#include "export/scene/export_scene.h"
#include "files/gps_import.h"
#include "files/project_file.h"
#include "gui/control.h"
#include "project/project.h"
#include "scene/catalogue/catalogue_ui.h"
#include "undo/undo.h"

namespace {

// ---- 1. Outside the editor -----------------------------------------------------------------

// The record the catalogue's controls show and edit on the drag-and-drop page.
PoolObjectRecord dragAndDropRecord{};

// The catalogue's switches and the strip of its current choice.
void showCatalogueChoice() {
    updateCatalogueButtons();
    drawCatalogueItems();
}
// The side panel after a drop, the strip's scroll position kept.
void drawSidePanelKeepingStrip() {
    keepCatalogueScroll = 1;
    callService(drawSidePanelHook);
    keepCatalogueScroll = 0;
}
void selectRouteTab() { selectRadioButton(mainWindow, mainControls, kRouteTab); }

// ---- 2. The mouse ---------------------------------------------------------------------------
// The shell's press handling keeps what a press grabbed (ShellPressState); each
// drag step hands it to the editor's drag state, and takes back the pending
// undo step the first waypoint move records.

void takePressState() {
    const ShellPressState& s = pressState;
    EditorDragState& d = editorDragState;
    d.grabbedObject = s.pressedObject;
    d.grabbedKind = s.pressedObject ? s.objectDragKind : 0;
    d.grabOffsetX = s.grabOffsetX;
    d.grabOffsetY = s.grabOffsetY;
    d.waypointDragUndoPending = s.waypointMoveUndoPending;
    d.pickedControlPoint = s.pickedWaypoint;
}
void givePressState() {
    pressState.waypointMoveUndoPending = editorDragState.waypointDragUndoPending;
    releaseEditorDrag();
}

void dragStep(int x, int y, int dx, int dy) {
    takePressState();
    dragSelectedElement(x, y, dx, dy);
    givePressState();
}
void rotateStep(int dx, int dy) {
    takePressState();
    rotateSelectedByMouse(dx, dy);
    givePressState();
}

// A click on the globe with an empty route starts it there.
void startRouteAt(double longitude, double latitude) { addWaypointList(nullptr, 0, longitude, latitude, 0, 1); }

}  // namespace

// ---- 3. Installing -------------------------------------------------------------------------

void installEditorGlobeWiring() {
    SceneEditServices sceneEdit{};
    fillSceneEditGlobe(sceneEdit);
    sceneEdit.removeSafeAreaOverlay = removeSafeAreaOverlay;
    sceneEdit.catalogueSelection = [] { return catalogueSelection; };
    sceneEdit.showCatalogueChoice = showCatalogueChoice;
    sceneEdit.drawSidePanelKeepingStrip = drawSidePanelKeepingStrip;
    sceneEdit.selectRouteTab = selectRouteTab;
    sceneEdit.relayoutEditor = relayoutEditor;
    setSceneEditServices(sceneEdit);
    catalogueSelection = &dragAndDropRecord;

    ProjectServices project = projectServices();
    ProjectFileServices projectFile = projectFileServices();
    fillRouteObjectServices(project, projectFile);
    project.setSelectedPointIndex = [](int index) { pressState.pickedWaypoint = index; };  // the mouse-picked point
    setProjectServices(project);
    setProjectFileServices(projectFile);

    UndoServices undo = undoServices();
    fillStageUndoServices(undo);
    setUndoServices(undo);

    CatalogueShell catalogue = catalogueShell();
    catalogue.objectListPress = onObjectListMouse;
    catalogue.objectListDrop = objectListNoopCallback;
    setCatalogueShell(catalogue);
}

void releaseEditorGlobeWiring() {
    catalogueSelection = nullptr;
    setSceneEditServices(SceneEditServices{});
}

void fillEditorGlobeWiring(ShellServices& s) {
    s.setRouteMarkersShown = setRouteMarkersShown;
    s.highlightRoute = highlightRoute;
    s.highlightRouteObject = highlightRouteObject;
    s.currentRouteObject = currentRouteObject;
    s.pickSceneElement = pickSceneElement;
    s.dragSelectedElement = dragStep;
    s.rotateSelectedByMouse = rotateStep;
    s.startRouteAt = startRouteAt;
}
