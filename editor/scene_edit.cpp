// Picking and mouse editing in the 3D view: the element a scene object shows,
// the steps of left and right drags, and the path point nearest to a click.
//
// Sections: drag state, knobs and labels, picking, left drag (waypoint,
// free object or text, edge scroll), right drag, nearest route point.
#include "editor/scene_edit.h"

#include "editor/control_registry.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/route_edit.h"
#include "editor/route_objects.h"
#include "editor/scene_edit_internal.h"
#include "editor/settings_memory.h"
#include "editor/value_setters.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/camera_key_view.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace scene_edit;

// Shared by the steps of one drag. The left and right drag steps read the grabbed object, its kind
// and the grab offsets from here, and the first waypoint move consumes the pending undo flag.
EditorDragState editorDragState;

// With the object null, a later step that would move or turn a grabbed element does nothing. The
// grab offsets are not reset, so they mean something only while an object is held.
void releaseEditorDrag() {
    editorDragState.waypointDragUndoPending = 0;
    editorDragState.grabbedObject = nullptr;
    editorDragState.grabbedKind = 0;
}

namespace {

constexpr int kPagePosition = 0, kPageView = 1;
constexpr int kTextUnits = 64;
// Samples of a route's path searched for the nearest point: one per step of the track (0..19999).
constexpr int kRoutePathSamples = int(kTrackLength);

// ---- Knobs and labels ---------------------------------------------------------------------

// printf of a UI text format (UTF-16) with one number.
template <typename A>
void formatUiNumber(char16_t out[kTextUnits], int textId, A value) {
    // The UI text is UTF-16 while snprintf needs a narrow format, hence the conversion both ways.
    // The value is passed on in the caller's own type, so int or double must match the conversion
    // in the chosen text.
    const std::string f = utf16ToUtf8(uiText(UiTextId(textId)));
    char buffer[4 * kTextUnits];
    std::snprintf(buffer, sizeof buffer, f.c_str(), value);
    utf8ToUtf16(buffer, out, kTextUnits);
}

// An installed service takes over completely. Otherwise the knob and label are drawn straight into
// the main window, and nothing happens while the window or its control list does not exist.
void showKnob(int knobId, int value, int labelId, const char16_t* text) {
    if (sceneEditServices().setKnobAndLabel) {
        sceneEditServices().setKnobAndLabel(knobId, value, labelId, text);
        return;
    }
    ControlList* list = editorControlList;
    GuiWindow* window = mainWindowRecord.mainWindow;
    if (!list || !window) return;
    setKnobValue(window, list, uint32_t(knobId), value);
    drawLabelText(window, list, uint32_t(labelId), text, uiFonts[1]);
}

// The service's answer wins over the window's own state, and without either no key counts as held.
uint32_t modifiers() {
    if (sceneEditServices().inputModifiers) return sceneEditServices().inputModifiers();
    return mainWindowRecord.mainWindow ? mainWindowRecord.mainWindow->modifiers : 0;
}

int previewWidth() { return screenLayout.previewViewport.width; }
int previewHeight() { return screenLayout.previewViewport.height; }

bool screenToGeo(double x, double y, double* lat, double* lon) {
    return sceneEditServices().screenToGeo && sceneEditServices().screenToGeo(x, y, lat, lon);
}

// ---- The elements a drag moves ----------------------------------------------------------

// Where a free object's or free text's position and turn live (record offsets).
struct DraggedElement {
    // Start of the table entry itself, not a copy: writes through it change the project. The
    // offsets below are counted in bytes from here.
    uint8_t* record;
    int placementOffset, longitudeOffset, latitudeOffset, rotationOffset;   // rotation: X, Y, Z follow
    int page;
    int knobLongitude, knobLatitude, labelLongitude, labelLatitude;
    int rotationKnobs[3], rotationLabels[3];
    SettingsMemory memory;
};

// The selected free object (kind 4) or free text (kind 8), when the index fits its table.
bool draggedElement(int kind, DraggedElement* e) {
    // The initialisers follow the field order of DraggedElement. For a free object the placement
    // is at byte 546, the position at 800 and 808, and the turns about X, Y and Z at 824, 832 and
    // 840, eight bytes apart.
    const ProjectHeader& h = projectHeader;
    if (kind == kPickFreeObject) {
        const int i = h.currentFreeObject;
        if (i < 0 || i >= kMaxFreeObjects) return false;
        *e = {reinterpret_cast<uint8_t*>(&freeObjectRecords[i]), 546, 800, 808, 824, h.sidePanelPages[6],
              907, 910, 3051, 3052, {916, 919, 922}, {3054, 3055, 3056}, kMemoryFreeObject};
        return true;
    }
    if (kind == kPickFreeText) {
        const int i = h.currentFreeText;
        if (i < 0 || i >= kMaxFreeTexts) return false;
        *e = {reinterpret_cast<uint8_t*>(&freeTextRecords[i]), 12, 16, 24, 40, h.sidePanelPages[7],
              961, 964, 3069, 3070, {983, 986, 989}, {3072, 3073, 3074}, kMemoryFreeText};
        return true;
    }
    return false;
}

// Copying the bytes lets a double be read at a plain byte offset without breaking the language's
// alignment and aliasing rules.
double recordDouble(const uint8_t* record, int offset) {
    double v;
    std::memcpy(&v, record + offset, 8);
    return v;
}
void setRecordDouble(uint8_t* record, int offset, double v) { std::memcpy(record + offset, &v, 8); }

// Passes a value to the scene object held by the drag. The caller writes the stored record
// separately, so both calls are needed to keep the two in step.
void setObject(ObjectValue which, double value) {
    if (sceneEditServices().setObjectValue && editorDragState.grabbedObject)
        sceneEditServices().setObjectValue(editorDragState.grabbedObject, which, value);
}

void remember(SettingsMemory memory) {
    if (sceneEditServices().rememberSettings) sceneEditServices().rememberSettings(memory);
    else rememberSettingsOf(memory);
}

// Ctrl-drag of a free object: one percent per pixel, kept within 1..1000.
void resizeFreeObject(int dx) {
    // The index is used unchecked here. dragGrabbed calls this only after draggedElement has found
    // it inside the table.
    FreeObjectRecord& r = freeObjectRecords[projectHeader.currentFreeObject];
    // dx is added straight to the stored percentage: 120 with a 15 pixel step gives 135, and 3
    // with a step of -10 gives -7, which is raised to the minimum.
    const int size = std::clamp(int(fieldAt<int16_t>(r, 544)) + dx, kMinFreeObjectSize, kMaxFreeObjectSize);
    setFieldAt<int16_t>(r, 544, int16_t(size));
    // remember is told only the kind of element, so the record must already hold the new size.
    remember(kMemoryFreeObject);
    char16_t text[kTextUnits];
    formatUiNumber(text, kTextPercentFormat, size);
    const PercentRowDef& row = percentRow(PercentRow::FreeObjectSize);
    showKnob(row.knob, size, row.field, text);
    setObject(ObjectValue::Scale, size);
}

// The position knobs of the Position page for a stored position.
void showPosition(const DraggedElement& e, bool screenFixed, double lon, double lat) {
    // The knobs belong to the Position page. On another page the stored position still changes,
    // but there is nothing to redraw.
    if (e.page != kPagePosition) return;
    char16_t lonText[kTextUnits], latText[kTextUnits];
    int lonKnob, latKnob;
    const ProjectHeader& h = projectHeader;
    // Screen positions are percentages and the knob counts hundredths, so 37.5 becomes 3750.
    if (screenFixed) {
        lonKnob = int(lon * 100), latKnob = int(lat * 100);
        formatUiNumber(lonText, kTextTwoPlacesFormat, lon);
        formatUiNumber(latText, kTextTwoPlacesFormat, lat);
    } else if (h.flatMapMode == 1) {
        // On a flat map the knob counts 3600 steps per unit, while the label shows the position as
        // a percentage of the map's extent.
        lonKnob = int(0.5 + lon * 3600), latKnob = int(0.5 + lat * 3600);
        formatUiNumber(lonText, kTextTwoPlacesFormat, flatMapPercent(lon, h.flatMapExtent[2]));
        formatUiNumber(latText, kTextTwoPlacesFormat, flatMapPercent(lat, h.flatMapExtent[3]));
    } else {
        // On the globe the knob counts minutes of arc: 8.25 degrees gives 495.
        lonKnob = int(0.5 + lon * 60), latKnob = int(0.5 + lat * 60);
        formatLongitudeText(lonText, lon);
        formatLatitudeText(latText, lat);
    }
    showKnob(e.knobLongitude, lonKnob, e.labelLongitude, lonText);
    showKnob(e.knobLatitude, latKnob, e.labelLatitude, latText);
}

void moveGrabbedElement(const DraggedElement& e, int x, int y, double lat, double lon) {
    // Placement 1 fixes the element to the screen. The pointer's pixel then decides the position
    // and the geographic one is ignored.
    if (fieldAt<int16_t>(*e.record, e.placementOffset) == 1) {
        const int w = previewWidth(), hgt = previewHeight();
        // Stored as percentages with the vertical one counted from the bottom: in a 1920 by 1080
        // preview the pixel (480, 270) gives 25 and 75. A preview without size gives 0 instead of
        // a division by zero.
        const double left = w > 0 ? 100.0 * x / w : 0.0;
        const double top = hgt > 0 ? 100.0 - 100.0 * y / hgt : 0.0;
        setRecordDouble(e.record, e.longitudeOffset, left);
        setRecordDouble(e.record, e.latitudeOffset, top);
        showPosition(e, true, left, top);
        // The record keeps percentages, but the scene object is given the pixels themselves.
        setObject(ObjectValue::Longitude, x);
        setObject(ObjectValue::Latitude, y);
        return;
    }
    setRecordDouble(e.record, e.longitudeOffset, lon);
    setRecordDouble(e.record, e.latitudeOffset, lat);
    showPosition(e, false, lon, lat);
    setObject(ObjectValue::Longitude, lon);
    setObject(ObjectValue::Latitude, lat);
}

// ---- Branches of a left drag step ----------------------------------------------------------

// The current waypoint follows the pointer; false when there is no position under it.
bool dragWaypoint(int r, int w, int x, int y, double* lat, double* lon) {
    if (!screenToGeo(x, y, lat, lon)) return false;
    // With the camera tab open the waypoint stays where it is: no keys change and no undo step is
    // recorded, only the camera key display and the preview are refreshed.
    if (cameraTabOpen()) {
        if (cameraKeyViewServices().showCurrentCameraKey) cameraKeyViewServices().showCurrentCameraKey();
        refreshPreviewNow();
        return true;
    }
    // The undo step is recorded on the first step that really moves the waypoint, while the keys
    // still hold the old position. Clearing the flag makes the whole drag one undo step, and a
    // press without movement leaves none.
    if (editorDragState.waypointDragUndoPending == 1) {
        editorDragState.waypointDragUndoPending = 0;
        recordUndo(kUndoWaypointMove);
    }
    // The order matters: the keys change first, the tracks are recalculated from them, and only
    // then is the waypoint's frame looked up, so that timeline and preview show the new state.
    moveRouteWaypoint(r, w, *lat, *lon);
    recalculateAllTracks();
    currentFrame = currentWaypointFrame();
    redrawTimelineAtCurrentFrame();
    refreshPreviewNow();
    return true;
}

bool dragGrabbed(int x, int y, int dx, double* lat, double* lon) {
    const EditorDragState& d = editorDragState;
    // The offset taken at the grab is added, so the element keeps its distance to the pointer
    // instead of jumping under it.
    if (!screenToGeo(x + d.grabOffsetX, y + d.grabOffsetY, lat, lon)) return false;
    const int tab = projectHeader.sidePanelTab;
    DraggedElement e;
    // The kind must fit the open tab. The record is found through the current index but the scene
    // object through grabbedObject, so both have to mean the same element. Without a match nothing
    // is edited, yet true is returned and the view may still scroll.
    if (d.grabbedKind == kPickFreeObject && tab == kTabObjects && draggedElement(kPickFreeObject, &e)) {
        if (modifiers() & kModCtrl)
            resizeFreeObject(dx);
        else
            moveGrabbedElement(e, x, y, *lat, *lon);
    } else if (d.grabbedKind == kPickFreeText && tab == kTabTexts && draggedElement(kPickFreeText, &e)) {
        moveGrabbedElement(e, x, y, *lat, *lon);
    }
    return true;
}

// Outside the view the globe moves by the distance between the border pixel and the pointer.
void scrollTowardsPointer(int x, int y, double latM, double lonM) {
    const int w = previewWidth(), h = previewHeight();
    // Gives the nearest pixel inside the preview: at width 800 an x of 810 becomes 799. The inner
    // max keeps the upper bound from falling below 0, as std::clamp needs ordered bounds. An
    // unchanged point lies inside, so no scroll is due.
    const int cx = std::clamp(x, 0, std::max(0, w - 1)), cy = std::clamp(y, 0, std::max(0, h - 1));
    if (cx == x && cy == y) return;
    double latE = 0, lonE = 0, v[6] = {};
    if (!screenToGeo(cx, cy, &latE, &lonE)) return;
    if (!sceneEditServices().getViewpoint || !sceneEditServices().getViewpoint(v)) return;
    // The first two values are the view's latitude and longitude. With the pointer at latitude
    // 10.5 and the border pixel at 10.25, the view moves by 0.25; the other four go back
    // unchanged.
    v[0] += latM - latE;
    v[1] += lonM - lonE;
    if (sceneEditServices().setViewpoint) sceneEditServices().setViewpoint(v);
}

}  // namespace

// ---- Picking --------------------------------------------------------------------------------------

int pickSceneElement(KST::Object* object, int mode) {
    // Must come first: unused node slots hold null, so a null object would match one of them.
    if (!object) return kPickNone;
    ProjectHeader& h = projectHeader;
    const int r = currentRouteIndex();
    if (r >= 0) {
        // Only the current route is searched, and the first match ends the search. Stopover
        // objects and texts of its waypoints come before free objects, and those before free
        // texts.
        const int base = r * kMaxTrackPoints, count = trackCount(r);
        for (int i = 0; i < count; ++i) {
            const int code = stopoverObjectNodes[base + i] == object ? kPickStopoverObject
                             : textNodes[base + i] == object         ? kPickStopoverText
                                                                     : kPickNone;
            if (code == kPickNone) continue;
            // Only mode 1 also makes the found element current, which is what the drag steps later
            // use to find its record. The panel is redrawn after the index is set; other modes
            // just report the kind.
            if (mode == 1) {
                h.currentPoint[r] = i;
                drawSidePanelNow();
            }
            return code;
        }
    }
    for (int i = 0; i < kMaxFreeObjects; ++i)
        if (FreeObjectSceneNodes[i] == object) {
            if (mode == 1) {
                h.currentFreeObject = int16_t(i);
                drawSidePanelNow();
            }
            return kPickFreeObject;
        }
    for (int i = 0; i < kMaxFreeTexts; ++i)
        if (FreeTextSceneNodes[i] == object) {
            if (mode == 1) {
                h.currentFreeText = int16_t(i);
                drawSidePanelNow();
            }
            return kPickFreeText;
        }
    return kPickNone;
}

// ---- Left drag ---------------------------------------------------------------------------------------

void dragSelectedElement(int x, int y, int dx, int /*dy*/) {
    const bool shift = (modifiers() & kModShift) != 0;
    const int r = currentRouteIndex();
    const int w = currentWaypointOf(r);
    const int tab = projectHeader.sidePanelTab;
    double lat = 0, lon = 0;
    bool moved;
    // w is tested before routeObjects[r] because r can be negative. A current waypoint takes the
    // drag on tabs other than Objects and Texts, even if an object is held.
    if (w >= 0 && routeObjects[r] && tab != kTabObjects && tab != kTabTexts)
        moved = dragWaypoint(r, w, x, y, &lat, &lon);
    else if (editorDragState.grabbedObject)
        moved = dragGrabbed(x, y, dx, &lat, &lon);
    else
        return;
    // Edge scrolling needs a valid position from the step above, and is left out with Shift held
    // or on the camera tab.
    if (!moved || tab == kTabCamera || shift) return;
    scrollTowardsPointer(x, y, lat, lon);
}

// ---- Right drag ----------------------------------------------------------------------------------------

void rotateSelectedByMouse(int dx, int /*dy*/) {
    const EditorDragState& d = editorDragState;
    const int width = previewWidth();
    if (!d.grabbedObject || width <= 0) return;
    const int tab = projectHeader.sidePanelTab;
    DraggedElement e;
    // The element must be of the kind the open tab edits, and its index must fit the table.
    // draggedElement comes last in the test, so e is filled whenever the code goes on.
    if (!((d.grabbedKind == kPickFreeObject && tab == kTabObjects) ||
          (d.grabbedKind == kPickFreeText && tab == kTabTexts)) ||
        !draggedElement(d.grabbedKind, &e))
        return;
    const uint32_t mods = modifiers();
    // Ctrl (with or without Shift) turns about Y, Shift alone about X, no modifier about Z.
    const int axis = (mods & kModCtrl) ? 1 : (mods & kModShift) ? 0 : 2;
    // Dragging across the full preview width is one whole turn: 100 pixels at a width of 1200 add
    // 30 degrees.
    const double a = double(dx) * 360.0 / width;
    const int offset = e.rotationOffset + 8 * axis;
    const double angle = recordDouble(e.record, offset) + a;
    setRecordDouble(e.record, offset, angle);
    remember(e.memory);
    static constexpr ObjectValue kAxes[3] = {ObjectValue::RotationX, ObjectValue::RotationY, ObjectValue::RotationZ};
    setObject(kAxes[axis], angle);
    // Record and scene object are already updated here. Only the knobs depend on the View page
    // being open.
    if (e.page != kPageView) return;
    for (int i = 0; i < 3; ++i) {
        // The knob and its label show whole degrees with the fraction cut off, 30.9 as 30, while
        // the record keeps the exact angle.
        const int knob = int(recordDouble(e.record, e.rotationOffset + 8 * i));
        char16_t text[kTextUnits];
        formatUiNumber(text, kTextDegreesFormat, knob);
        showKnob(e.rotationKnobs[i], knob, e.rotationLabels[i], text);
    }
}

// ---- Nearest route point ----------------------------------------------------------------------------------

int nearestRoutePoint(int x, int y, double maxPixels) {
    KST::Itinerary* object = currentRouteObject();
    // A line needs two points, so a route with a single waypoint has nothing to hit.
    if (!object || !sceneEditServices().curvePointCount || sceneEditServices().curvePointCount(object) < 2) return -1;
    if (!sceneEditServices().routePathSample || !globeViewServices().geoToWorld || !sceneEditServices().worldToScreen)
        return -1;
    // The samples are cached, so they are renewed first if the service reports them out of date.
    // Otherwise the search would run along an old path.
    if (sceneEditServices().routePathValid && !sceneEditServices().routePathValid() &&
        sceneEditServices().sampleRoutePath)
        sceneEditServices().sampleRoutePath();
    double lat = 0, lon = 0;
    if (!screenToGeo(x, y, &lat, &lon)) return -1;
    double p[3];
    // The nearest sample is sought in world coordinates, since a degree of longitude covers less
    // ground towards the poles. Click and samples are both taken at height 0, so height does not
    // affect the choice.
    globeViewServices().geoToWorld(lat, lon, 0.0, p);
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < kRoutePathSamples; ++i) {
        double sLat, sLon, q[3];
        if (!sceneEditServices().routePathSample(i, &sLat, &sLon)) continue;
        globeViewServices().geoToWorld(sLat, sLon, 0.0, q);
        const double d = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                   (q[2] - p[2]) * (q[2] - p[2]));
        // The strict comparison keeps the earlier sample on a tie, for example where the route
        // passes the same spot twice.
        if (best < 0 || d < bestDistance) best = i, bestDistance = d;
    }
    if (best < 0) return -1;
    double sLat = 0, sLon = 0, hit[3] = {0, 0, 0};
    sceneEditServices().routePathSample(best, &sLat, &sLon);
    if (!sceneEditServices().intersectMapAt || !sceneEditServices().intersectMapAt(sLat, sLon, hit))
        hit[0] = hit[1] = hit[2] = 0;
    double sx = 0, sy = 0;
    sceneEditServices().worldToScreen(hit, &sx, &sy);
    // The second test is in pixels, so the tolerance is the same at any zoom. A sample drawn at
    // (103, 104) for a click at (100, 100) is 5 away: a limit of 5 accepts it, 4 returns -1.
    const float s = std::sqrt(float((sx - x) * (sx - x) + (sy - y) * (sy - y)));
    return s > maxPixels ? -1 : best;
}
