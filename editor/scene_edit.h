// scene_edit.h: the mouse in the 3D view as an editing tool: which project
// element a picked scene object shows, one step of a left drag (a waypoint,
// a free object or text; Ctrl resizes a free object; outside the view the
// globe scrolls), one step of a right drag (turning a free object or text)
// and the point of the current route's path nearest to a click.
//
// Sections
//   1. The drag state (owned by the shell's mouse handling, read here)
//   2. The operations
//
// View coordinates: pixels of the preview viewport, x from its left, y up
// from its bottom (EarthViewAdapter::screenToGeo). The globe is reached
// through SceneEditServices.
#pragma once

#include <cstdint>

namespace KST {
class Object;
}

// ---- 1. Drag state ---------------------------------------------------------------------

// Which element a scene object shows.
enum PickCode : int {
    kPickNone = 0, kPickStopoverObject = 1, kPickStopoverText = 2, kPickFreeObject = 4, kPickFreeText = 8,
};

// What lives between a press in the view and its release. The shell sets it
// at a press (the object strip at a drop) and clears it at the release.
struct EditorDragState {
    KST::Object* grabbedObject = nullptr;  // free object or text grabbed by the press
    int32_t grabbedKind = 0;               // PickCode of grabbedObject: 4, 8, or 0
    int32_t grabOffsetX = 0, grabOffsetY = 0;   // press point to the object's projected position
    int32_t waypointDragUndoPending = 0;   // 1 from a press on a control point to the first drag step
    int32_t pickedControlPoint = -1;       // control point of the current route picked, -1 none
};
extern EditorDragState editorDragState;
// The release of either button: no grab, no pending undo step.
void releaseEditorDrag();

// Sizes a Ctrl-drag leaves a free object at (percent).
constexpr int kMinFreeObjectSize = 1, kMaxFreeObjectSize = 1000;

// ---- 2. Operations ------------------------------------------------------------------------

// The PickCode of `object`; mode 1 also selects the element (a null object picks nothing).
int pickSceneElement(KST::Object* object, int mode);
// One step of a left drag at view (x, y); dx the horizontal movement in window pixels.
void dragSelectedElement(int x, int y, int dx, int dy);
// One step of a right drag: the grabbed element turns by dx x 360 / preview width degrees.
void rotateSelectedByMouse(int dx, int dy);
// The path sample (a frame of the route's own time) nearest to view (x, y)
// within maxPixels on screen, or -1.
int nearestRoutePoint(int x, int y, double maxPixels);
