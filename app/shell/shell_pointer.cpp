// The pointer in the 3D view: wheel zoom, moves (hover highlight, drags,
// turning the globe, control hints), the right button, the left
// release with the click on the globe that appends a waypoint.
#include <algorithm>
#include <cmath>

#include "animation/animation.h"
#include "app/shell/shell_internal.h"
#include "editor/preview.h"
#include "editor/route_edit.h"
#include "editor/scene_edit_services.h"
#include "files/files.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

namespace {

// Holds only while the camera tab is open, so callers that negate it let every other tab through
// whatever cameraMode contains. Mode 0 stops the wheel and the right-drag turn; modes 0, 3, 4 and
// 5 stop the left drag and its release.
bool cameraTabWithMode(std::initializer_list<int> modes) {
    if (!cameraTabOpen()) return false;
    for (int m : modes)
        if (projectHeader.cameraMode == m) return true;
    return false;
}

}  // namespace

// ---- Wheel ---------------------------------------------------------------------------

double wheelZoomRange(double range, int32_t delta, double scale) {
    // Integer division: a delta of 120 gives 24 steps. Deltas between -4 and 4 would give 0 and
    // leave the zoom stuck, so they become one step by sign.
    int32_t step = delta / 5;
    if (step == 0) step = delta < 0 ? -1 : 1;
    // The step is added to the square root of the scaled height above the minimum, so zooming is
    // coarse far out and fine close in. With a scaled height of 10000 and delta -120, the root
    // goes from 100 to 76 and the height to 5776. The clamp keeps a range below the minimum from
    // producing a NaN.
    const double root = std::sqrt(std::max(0.0, (range - kMinimumCameraRangeM) * scale));
    // Zooming in at the minimum stays there instead of passing through it and moving away.
    const double moved = std::max(0.0, root + step);
    return moved * moved / scale + kMinimumCameraRangeM;
}

// Two sources for the range: with an editable camera pose outside easy assist the edited value is
// changed and the view follows it; otherwise the range is read from the view, changed in v[2] and
// sent back. The wheel delta arrives in e.key.
void handleWheel(const GuiEvent& e) {
    if (cameraTabWithMode({0})) return;
    double v[6] = {};
    if (cameraTabOpen() && cameraModeEditsPose() && projectHeader.easyAssist == 0) {
        cameraEditValues.range = wheelZoomRange(cameraEditValues.range, e.key, altitudeScale);
        raiseCameraMovedFlags();
        cameraEditViewpoint(v);
        callService(globeViewServices().setCameraViewpoint, v, 1);
    } else {
        askService(false, globeViewServices().getCameraViewpointClamped, v);
        v[2] = wheelZoomRange(v[2], e.key, altitudeScale);
        callService(globeViewServices().setCameraViewpoint, v, 0);
        // The new range is also stored where the open tab keeps it, so that the stored value
        // agrees with the view.
        if (cameraTabOpen())
            cameraEditValues.range = v[2];
        else
            projectHeader.editorView[2] = v[2];
    }
    KST::cameraRangeStale = true;
    callService(projectServices().invalidatePreview);
}

// ---- Pointer move ---------------------------------------------------------------------

namespace {

// Highlights what a press could grab. pickSceneElement gets 0 as its last argument here; the press
// handlers pass 1 when they take the object.
void hoverHighlight(const PreviewPoint& p) {
    KST::Object* o = askService<KST::Object*>(nullptr, shellServices.pickObject, p.x, p.fromBottom - 1);
    const int16_t tab = currentTab();
    if (o && tab == kTabObjects && objectsPage() == 3) {
        if (askService(0, shellServices.pickSceneElement, o, 0) == 4 &&
            askService(false, shellServices.isMovableObject3D, o))
            callService(globeViewServices().setHighlightedObject, o);
        return;
    }
    if (o && (tab == kTabObjects || tab == kTabTexts)) {
        const int k = askService(0, shellServices.pickSceneElement, o, 0);
        // The same pairs as in the press code: kind 4 on page 2 of the Objects tab, kind 8 on page
        // 1 of the Texts tab. Another kind or page clears the highlight.
        const bool shown = (k == 4 && tab == kTabObjects && objectsPage() == 2) ||
                           (k == 8 && tab == kTabTexts && textsPage() == 1);
        callService(globeViewServices().setHighlightedObject, shown ? o : nullptr);
        return;
    }
    callService(globeViewServices().setHighlightedObject, nullptr);
}

// Decides whether a left drag moves an element or turns the view. A pressed object is enough by
// itself; a waypoint must be both current and picked by the press, and does not count on the
// Objects and Texts tabs.
bool dragsSelectedElement() {
    const ShellPressState& s = pressState;
    if (cameraTabOpen()) return false;
    return s.pressedObject ||
           (currentWaypoint() >= 0 && s.pickedWaypoint >= 0 && currentTab() != kTabObjects && currentTab() != kTabTexts);
}

void showControlHint(const GuiEvent& e) {
    // The index is checked against the control count before items is read, since an event can
    // carry no control (negative).
    if (e.control < 0 || !mainControls || e.control >= mainControls->count || !tooltipsOn()) return;
    const int32_t tooltip = mainControls->items[e.control].tooltip;
    if (tooltip == -1) return;
    pressState.hintShown = 1;
    const LayoutRect& b = screenLayout.bottomBar;
    // The bar is drawn first and the text over it, 5 pixels in from its left edge. With a bottom
    // bar 1000 wide the hint bar is 435 wide and leaves 216 free on the right.
    drawShadedBar(mainWindow, b.x + 349, b.y - 4, b.width - 565, 42);
    drawWindowText(mainWindow, uiText(tooltip), uiFonts[0], b.x + 354, b.y + 12, 0);
}

}  // namespace

// A drag that began in the view goes on when the pointer leaves it, because the held flags come
// before the position test. Both buttons can be held, and then both drag blocks run.
void handlePointerMove(const GuiEvent& e) {
    ShellPressState& s = pressState;
    const bool held = s.previewButtonHeld || s.previewRightButtonHeld;
    const PreviewPoint p = previewPoint(e.x, e.y);
    if (!held && !insidePreview(e.x, e.y)) {
        // The flag lets the highlight be cleared once on leaving the view instead of on each move
        // outside; the next move handled by the other branch resets it.
        if (s.highlightCleared == 0) {
            s.highlightCleared = 1;
            callService(globeViewServices().setHighlightedObject, nullptr);
        }
    } else {
        if (!held)
            hoverHighlight(p);
        else
            callService(globeViewServices().setHighlightedObject, nullptr);
        // Each move applies only its own increment. A release zeroes lastX and lastY, so the next
        // difference is meaningless, but dx and dy are used only with a button held and both press
        // handlers set the last point first.
        const int32_t dx = e.x - s.lastX, dy = e.y - s.lastY;
        s.lastX = e.x, s.lastY = e.y;
        if (s.previewRightButtonHeld) {
            if (s.pressedObject) {
                callService(shellServices.rotateSelectedByMouse, dx, dy);
            } else if (!cameraTabWithMode({0})) {
                double v[6] = {};
                askService(false, globeViewServices().getCameraViewpoint, v);
                // A tenth of a unit per pixel: 35 pixels to the right add 3.5 to v[3]. A positive
                // dy lowers v[4].
                v[3] += dx / 10.0;
                v[4] -= dy / 10.0;
                callService(globeViewServices().setViewpointClamped, v, 1);
                if (cameraTabOpen() && cameraModeEditsPose()) {
                    // rotateState is 1 at the press, 2 while moving and 3 at the release. The sums
                    // run from the press and belong with the basePitch and baseHeading saved
                    // there.
                    s.rotateState = 2;
                    s.accumDx += dx, s.accumDy += dy;
                }
            }
        }
        if (s.previewButtonHeld) {
            if (dragsSelectedElement()) {
                callService(shellServices.dragSelectedElement, p.x, p.fromBottom - 1, dx, dy);
            } else if (!cameraTabWithMode({0, 3, 4, 5})) {
                const uint32_t mods = mainWindow ? mainWindow->modifiers : 0;
                // The mode is set again before each motion call, so pressing or releasing Shift,
                // Ctrl or Alt in mid-drag takes effect at the next move.
                callService(shellServices.setEyeRotationMode, (mods & (kModShift | kModCtrl | kModAlt)) ? 1 : 0);
                callService(shellServices.mouseMotion, p.x, p.y);
                s.viewMovedByMouse = 1;
                if (flatMapOn()) keepCameraOnFlatMap(globeViewServices().getCameraViewpoint);
            }
        }
        callService(projectServices().invalidatePreview);
        s.highlightCleared = 0;
    }
    if (!s.previewButtonHeld && !s.previewRightButtonHeld) showControlHint(e);
}

// ---- Right button ----------------------------------------------------------------------

void handleRightButtonDown(const GuiEvent& e) {
    if (!insidePreview(e.x, e.y)) return;
    ShellPressState& s = pressState;
    const PreviewPoint p = previewPoint(e.x, e.y);
    s.previewRightButtonHeld = 1;
    // A press ends a running camera flight, as the left press does.
    cameraFlight.active = 0;
    s.lastX = e.x, s.lastY = e.y;
    const int16_t tab = currentTab();
    if (tab == kTabObjects || tab == kTabTexts) {
        KST::Object* o = askService<KST::Object*>(nullptr, shellServices.pickObject, p.x, p.fromBottom - 1);
        s.pressedObject = o;
        s.objectDragKind = 0;
        if (!o) {
            callService(shellServices.mouseButtonPress, p.x, p.y, 3);
        } else if (objectsPage() == 3 && askService(0, shellServices.pickSceneElement, o, 0) == 4) {
            s.objectDragKind = 4;
            callService(globeViewServices().setCurrentObject, o);
            askService(0, shellServices.pickSceneElement, o, 1);
        } else if (objectsPage() == 2 && askService(0, shellServices.pickSceneElement, o, 1) == 4) {
            s.objectDragKind = 4;
            callService(globeViewServices().setCurrentObject, o);
        } else if (textsPage() == 1 && askService(0, shellServices.pickSceneElement, o, 1) == 8) {
            s.objectDragKind = 8;
            callService(globeViewServices().setCurrentObject, o);
        } else {
            // Without this, handlePointerMove would go on to rotate an object that the open page
            // does not handle.
            s.pressedObject = nullptr;
        }
    } else {
        int32_t picked = -1;
        KST::Itinerary* r =
            askService<KST::Itinerary*>(nullptr, shellServices.pickRoutePoint, p.x, p.fromBottom, &picked);
        s.pickedWaypoint = picked;
        KST::Itinerary* current = askService<KST::Itinerary*>(nullptr, shellServices.currentRouteObject);
        // Only a point of the current route counts, and only outside the camera view and camera
        // tab; any other press goes on to turn the view.
        if (r && r == current && cameraViewSwitch() == 0 && !cameraTabOpen()) {
            // A right press deletes the current waypoint; on another waypoint it does nothing.
            if (picked == currentWaypoint()) {
                if (projectHeader.easyAssist == 1)
                    deleteWaypointEasy();
                else
                    deleteWaypointChecked();
            }
        } else {
            // The pick above may have stored a point of another route, or one picked in the camera
            // view; it must not remain as the picked waypoint.
            s.pickedWaypoint = -1;
            callService(shellServices.mouseButtonPress, p.x, p.y, 3);
            if (cameraTabOpen() && cameraModeEditsPose()) {
                s.rotateState = 1;
                s.basePitch = cameraEditValues.pitch, s.baseHeading = cameraEditValues.azimuth;
                s.accumDx = s.accumDy = 0;
            }
        }
    }
    callService(projectServices().invalidatePreview);
}

void handleRightButtonUp(const GuiEvent& e) {
    ShellPressState& s = pressState;
    // Cleared before the held test, so a release whose press was outside the view also ends a
    // pending waypoint move.
    s.waypointMoveUndoPending = 0;
    if (s.previewRightButtonHeld != 1) return;
    const PreviewPoint p = previewPoint(e.x, e.y);
    s.previewRightButtonHeld = 0;
    s.pressedObject = nullptr;
    s.objectDragKind = 0;
    s.lastX = s.lastY = 0;
    callService(shellServices.mouseButtonRelease, p.x, p.y, 3);
    if (cameraTabOpen() && cameraModeEditsPose()) s.rotateState = 3;
    callService(projectServices().invalidatePreview);
}

// ---- Left button ---------------------------------------------------------------------------

// The left press is in shell_presses.cpp.

namespace {

void appendToRoute(const PreviewPoint& p) {
    const int32_t route = currentRoute();
    double lat = 0, lon = 0;
    if (!askService(false, shellServices.pickGlobePosition, p.x, p.fromBottom, &lat, &lon)) return;   // beside the globe
    int16_t& stage = projectHeader.currentStage[route];
    // The point goes to the end of the route, so the last stage becomes current first: 3 stages
    // give index 2, and 0 stages stay at index 0.
    stage = int16_t(std::max(0, projectHeader.stageCount[route] - 1));
    const int32_t added = appendRouteWaypoint(lon, lat, newPointsAreStopovers != 0 ? 1 : 0);
    if (added < 0) return;   // the route is full
    if (projectHeader.easyAssist == 1)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
    recalculateAllTracks();
    callService(sceneEditServices().drawRouteLine, route, kTrackLength);
    currentWaypoint() = pressState.pickedWaypoint = added;
    KST::Itinerary* object = routeObjects[route];
    // This hook is called directly and not through callService, so it needs its own null test.
    if (projectServices().selectControlPoint && object) projectServices().selectControlPoint(object, added);
    recordUndo(kUndoInsertPoint);
    callService(drawSidePanelHook);
}

void startRoute(const PreviewPoint& p) {
    double lat = 0, lon = 0;
    if (!askService(false, shellServices.pickGlobePosition, p.x, p.fromBottom, &lat, &lon)) return;   // beside the globe
    callService(shellServices.startRouteAt, lon, lat);
    recordUndo(kUndoRouteStarted);
    const int32_t slot = allocRouteLineSlot();
    // currentWaypoint is negative when none is selected; the clamp then addresses the route's
    // first record.
    WaypointRecord* first = trackRecord(currentRoute(), std::max(0, currentWaypoint()));
    // All 50 slots in use (-1): the waypoint keeps slot 0 with line-style mode 2, in both modes.
    if (slot == -1) {
        if (first) first->lineSwitch = 2, first->routeLineSlot = 0;
    } else if (projectHeader.easyAssist == 1) {
        // In easy assist the line slot belongs to the waypoint that starts the stage, which need
        // not be the current one. A negative stage is read as stage 0.
        const int32_t start = projectHeader.easyStageStart[std::max<int16_t>(0, projectHeader.currentEasyStage)];
        if (WaypointRecord* w = trackRecord(currentRoute(), start)) w->routeLineSlot = uint16_t(slot);
        applyEasyStageTransport(projectHeader.currentEasyStage);
    } else {
        // The slot is stored in the record before the transport is applied and that slot's visuals
        // are rebuilt.
        if (first) first->routeLineSlot = uint16_t(slot);
        applyWaypointTransport();
        rebuildRouteLineVisuals(slot);
    }
    if (projectHeader.easyAssist == 1)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
    callService(projectServices().regenerateCameraTrack);
    projectModified = 1;
    repaintEditor();
}

}  // namespace

void handleLeftButtonUp(const GuiEvent& e) {
    ShellPressState& s = pressState;
    s.waypointMoveUndoPending = 0;
    if (s.previewButtonHeld == 0) return;
    const PreviewPoint p = previewPoint(e.x, e.y);
    s.previewButtonHeld = 0;
    s.pressedObject = nullptr;
    s.objectDragKind = 0;
    s.lastX = s.lastY = 0;
    // A click may drift up to 4 pixels on each axis: pressed at (200, 100), a release at (204, 97)
    // counts and one at (205, 100) does not. navigationPress is set only when the press went to
    // the manipulator as navigation, so selecting a waypoint or pressing on the Objects or Texts
    // tab adds no point.
    const bool click = !cameraTabOpen() && cameraViewSwitch() == 0 && insidePreview(e.x, e.y) &&
                       std::abs(e.x - s.pressX) <= 4 && std::abs(e.y - s.pressY) <= 4 && s.navigationPress == 1;
    if (click) {
        if (currentRouteWaypoints() >= 1)
            appendToRoute(p);
        else
            startRoute(p);
    }
    // The same modes in which the press withheld the manipulator, so it gets no release without a
    // press.
    if (!cameraTabWithMode({0, 3, 4, 5})) {
        callService(shellServices.mouseButtonRelease, p.x, p.y, 1);
        double eye[6];
        // eye is uninitialised until getEye succeeds, so it is written back only then.
        if (askService(false, shellServices.getEye, eye)) callService(shellServices.setEye, eye);
    }
    // Reset only after the click test above has read it.
    s.navigationPress = 0;
    s.viewMovedByMouse = 0;
    callService(projectServices().invalidatePreview);
}
