// The left press: in the 3D view it selects or moves the time to a waypoint of
// the current route, inserts a waypoint on its line, grabs a free object or
// text, or goes to the camera manipulator; on a knob or a choice button it is
// the end of the control's gesture and runs the release or choice command.
#include <algorithm>
#include <cstring>

#include "animation/animation.h"
#include "app/controls/main_controls.h"
#include "app/shell/command_registry.h"
#include "app/shell/panel_command_services.h"
#include "app/shell/shell_internal.h"
#include "editor/preview.h"
#include "editor/route_edit.h"
#include "editor/scene_edit_services.h"
#include "gui/gui.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

namespace {

constexpr int kLinePressTolerancePx = 8;
constexpr int kElementFreeObject = 4, kElementFreeText = 8;

void refreshAfterPick() {
    redrawTimelineBar();
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// Step 3: the pick of a control point of the current route selects it; a second press moves the time.
// False when the point does not count (outside the current easy stage).
bool selectPickedWaypoint(int32_t picked) {
    if (projectHeader.easyAssist == 1) {
        if (!isInCurrentEasyStage(picked)) return false;
        currentWaypoint() = picked;
        currentFrame = currentWaypointFrame();
        refreshAfterPick();
        return true;
    }
    if (picked == currentWaypoint())
        currentFrame = currentWaypointFrame();
    else
        currentWaypoint() = picked;
    if (!isInCurrentStage(picked) && selectStageOfCurrentWaypoint(1) == -1) selectStageOfCurrentWaypoint(0);
    refreshAfterPick();
    return true;
}

void toManipulator(const PreviewPoint& p, bool navigation) {
    if (navigation) pressState.navigationPress = 1;
    callService(shellServices.mouseButtonPress, p.x, p.y, 1);
}

// The grab offset of a pressed free object: from the pointer to the object's screen point.
void grabFreeObject(const FreeObjectRecord& r, const GuiEvent& e) {
    const double lon = recordField<const double>(r, kFreeObjectLongitude);
    const double lat = recordField<const double>(r, kFreeObjectLongitude + 8);
    const double altitude = recordField<const double>(r, kFreeObjectLongitude + 16);
    const double height = std::max(askService(0.0, animationServices().terrainHeightAt, lon, lat), altitude);
    double sx = 0, sy = 0;
    askService(false, panelCommandServices.geoToScreen, lat, lon, height, &sx, &sy);
    const LayoutRect& v = screenLayout.previewViewport;
    pressState.grabOffsetX = int32_t(v.x + sx - e.x);
    pressState.grabOffsetY = int32_t(e.y + sy - v.y - v.height + 1);
}

bool samePackageName(const char16_t* a, const char16_t* b) {
    for (int i = 0; i < 32; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// The package choice shows the package of the grabbed object (package 0 when none has its name).
void showPackageOf(const PoolObjectRecord& record) {
    const int count = mainControlServices().packageCount();
    int package = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t* name = askService<const char16_t*>(nullptr, panelCommandServices.packageName, i);
        if (name && samePackageName(name, record.packageName)) {
            package = i;
            break;
        }
    }
    callService(panelCommandServices.setCataloguePackage, package);
    callService(panelCommandServices.rebuildPackageChoice);
    callService(drawSidePanelHook);
}

void pressOnDragAndDropPage(KST::Object* o, const GuiEvent& e) {
    ShellPressState& s = pressState;
    if (askService(0, shellServices.pickSceneElement, o, 0) != kElementFreeObject) return;
    if (!askService(false, shellServices.isMovableObject3D, o)) return;   // screen-fixed or a picture
    askService(0, shellServices.pickSceneElement, o, 1);
    s.objectDragKind = kElementFreeObject;
    recordUndo(kUndoMoveFreeObject);
    callService(globeViewServices().setCurrentObject, o);
    const FreeObjectRecord* r = selectedFreeObject();
    if (!r) return;
    const PoolObjectRecord& pool = recordField<const PoolObjectRecord>(*r, kFreeObjectPoolRecord);
    if (PoolObjectRecord* selection = askService<PoolObjectRecord*>(nullptr, sceneEditServices().catalogueSelection))
        *selection = pool;
    grabFreeObject(*r, e);
    showPackageOf(pool);
}

// Step 8: the Objects and Texts tabs grab the free object or text under the pointer.
void pressOnElementTab(const PreviewPoint& p, const GuiEvent& e) {
    ShellPressState& s = pressState;
    KST::Object* o = askService<KST::Object*>(nullptr, shellServices.pickObject, p.x, p.fromBottom - 1);
    s.pressedObject = o;
    if (!o) {
        toManipulator(p, false);
        return;
    }
    const int16_t tab = currentTab();
    if (tab == kTabObjects && objectsPage() == 3) {
        pressOnDragAndDropPage(o, e);
        return;
    }
    struct Grab { int16_t tab; int16_t page; int kind; int undo; };
    const Grab grabs[] = {{kTabObjects, objectsPage(), kElementFreeObject, kUndoMoveFreeObject},
                          {kTabTexts, textsPage(), kElementFreeText, kUndoMoveFreeText}};
    const int16_t pageOfTab[] = {2, 1};   // free-object page, free-text page
    for (int g = 0; g < 2; ++g) {
        if (tab != grabs[g].tab || grabs[g].page != pageOfTab[g]) continue;
        if (askService(0, shellServices.pickSceneElement, o, 1) == grabs[g].kind) {
            recordUndo(grabs[g].undo);
            s.objectDragKind = grabs[g].kind;
            callService(globeViewServices().setCurrentObject, o);
            return;
        }
        break;
    }
    s.pressedObject = nullptr;
    s.objectDragKind = 0;
}

bool routeLineTab(int16_t tab) { return tab == kTabRoute || tab == 4 || tab == 5; }

void pressInPreview(const GuiEvent& e) {
    ShellPressState& s = pressState;
    const PreviewPoint p = previewPoint(e.x, e.y);
    s.previewButtonHeld = 1;
    cameraFlight.active = 0;
    s.pressX = s.lastX = e.x;
    s.pressY = s.lastY = e.y;
    KST::Itinerary* current = askService<KST::Itinerary*>(nullptr, shellServices.currentRouteObject);
    int32_t picked = -1;
    KST::Itinerary* pickedRoute =
        askService<KST::Itinerary*>(nullptr, shellServices.pickRoutePoint, p.x, p.fromBottom, &picked);
    if (!pickedRoute || pickedRoute != current || cameraViewSwitch() != 0 || cameraTabOpen() ||
        !selectPickedWaypoint(picked)) {
        picked = -1;
        pickedRoute = nullptr;
    }
    s.pickedWaypoint = picked;
    const int16_t tab = currentTab();
    if (current && pickedRoute == current && !cameraTabOpen()) {
        if (currentWaypoint() >= 0) {
            s.waypointMoveUndoPending = 1;
            if (projectServices().selectControlPoint) projectServices().selectControlPoint(current, currentWaypoint());
            s.pickedWaypoint = currentWaypoint();
            callService(drawSidePanelHook);
        }
    } else if (tab == kTabObjects || tab == kTabTexts) {
        pressOnElementTab(p, e);
    } else if (current && routeLineTab(tab) && cameraViewSwitch() == 0) {
        const int32_t linePoint =
            askService(-1, panelCommandServices.nearestRoutePoint, p.x, p.fromBottom, kLinePressTolerancePx);
        if (linePoint >= 0) {
            const int32_t added = insertWaypointOnLine(linePoint, newPointsAreStopovers != 0 ? 1 : 0);
            if (added >= 0) s.pickedWaypoint = added;
        } else
            toManipulator(p, true);
    } else {
        const uint8_t m = projectHeader.cameraMode;
        const bool manipulatorOff = cameraTabOpen() && (m == 0 || m == 3 || m == 4 || m == 5);
        if (!manipulatorOff) toManipulator(p, true);
    }
    callService(projectServices().invalidatePreview);
}

}  // namespace

void handleLeftButtonDown(const GuiEvent& e) {
    if (insidePreview(e.x, e.y)) pressInPreview(e);
    if (e.control < 0 || !mainControls || e.control >= mainControls->count) return;
    const Control& c = mainControls->items[e.control];
    if (c.type == kControlChoiceButton || c.type == kControlKnob) runCommand(c.type, c.id, e.control);
}
