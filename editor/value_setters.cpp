// value_setters.cpp: the common order of a value setter, the checked targets,
// the formats and parsers, and the members with several writes.
#include "editor/value_setters.h"

#include "editor/control_registry.h"

#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/settings_memory.h"
#include "editor/timeline.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "project/altitude.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Starts with null entries, and each use tests its pointer first. The refresh and remember entries
// replace the built-in step, while valueShown and knobSetBack are called in addition to the
// drawing.
ValueSetterServices gServices{};

using T = SetterTarget;
using ST = StoredType;
using F = SetterFormat;
using P = SetterParser;
using R = RememberOp;

uint8_t* headerBytes() { return reinterpret_cast<uint8_t*>(&projectHeader); }

// ---- Checked access to the selection ---------------------------------------------------

int currentRoute() {
    // The slot number comes from the project header and is checked here before it indexes a
    // per-route array. Callers treat -1 as "no route" and leave without changing anything.
    const int r = projectHeader.currentSlot;
    return (r >= 0 && r < kRouteCount) ? r : -1;
}

// The record of point `p` of route `r`, null outside the route's points.
WaypointRecord* routePoint(int r, int p) {
    if (r < 0 || p < 0 || p >= trackCount(r)) return nullptr;
    return trackRecord(r, p);
}

// Null when no valid route is selected or when the route's current point lies outside its points,
// as in an empty route. The result points into the track itself, so a write through it changes the
// project.
WaypointRecord* currentWaypoint() {
    const int r = currentRoute();
    return r < 0 ? nullptr : routePoint(r, projectHeader.currentPoint[r]);
}

// The line slot of the current waypoint, -1 when there is none.
int currentLineSlot() {
    const WaypointRecord* w = currentWaypoint();
    // A waypoint can carry a slot number at or above kRouteLineSlotCount, which counts as having
    // no line. A result of 0 or more therefore also guarantees that currentWaypoint() is not null,
    // and setterTargetField relies on that.
    if (!w || w->routeLineSlot >= kRouteLineSlotCount) return -1;
    return w->routeLineSlot;
}

// The style group the width and height knobs edit in line slot `slot`.
StyleGroup& editedStyleGroup(int slot) {
    ProjectHeader& h = projectHeader;
    // Kind 0 edits the body group; other kinds edit one of the two object groups, picked by
    // editedObjectGroup. The slot is not checked here, so it must come from currentLineSlot and
    // not be -1.
    if (h.lineKind[slot] == 0) return h.bodyGroup[slot];
    return h.editedObjectGroup[slot] == 0 ? h.objectGroup1[slot] : h.objectGroup2[slot];
}

// Used by setterTargetField to check that the whole value, not just its first byte, fits into the
// header or the camera values.
int typeSize(StoredType t) {
    switch (t) {
    case StoredType::I8: case StoredType::U8: return 1;
    case StoredType::I16: case StoredType::U16: return 2;
    case StoredType::I32: return 4;
    case StoredType::F64: return 8;
    }
    return 0;
}

// Widens a stored field to knob units. The type decides the sign: a byte of 0xFF reads as -1 for
// I8 and as 255 for U8. The wider types are copied with memcpy because a byte offset into a record
// promises neither alignment nor the right C++ type.
int32_t readStored(const uint8_t* p, StoredType t) {
    switch (t) {
    case StoredType::I8: return int8_t(*p);
    case StoredType::U8: return *p;
    case StoredType::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    // A double is rounded to the nearest whole unit, halves away from zero: 2.5 gives 3 and -2.5
    // gives -3.
    case StoredType::F64: { double v; std::memcpy(&v, p, 8); return int32_t(std::lround(v)); }
    }
    return 0;
}

// The counterpart of readStored. Narrow types keep just the low bits, so 300 written to a U8 field
// is stored as 44. There is no range check here, which is why applySetter reads the field back
// before showing it. Signed and unsigned types share a case because their bit patterns are the
// same.
void writeStored(uint8_t* p, StoredType t, int32_t value) {
    switch (t) {
    case StoredType::I8: case StoredType::U8: *p = uint8_t(value); break;
    case StoredType::I16: case StoredType::U16: { const uint16_t v = uint16_t(value); std::memcpy(p, &v, 2); break; }
    case StoredType::I32: std::memcpy(p, &value, 4); break;
    case StoredType::F64: { const double v = value; std::memcpy(p, &v, 8); break; }
    }
}

// ---- The steps ---------------------------------------------------------------------------------

void stepUndo(int code) {
    // Code 0 means that the row records no undo step. applySetterWithoutUndo uses this by clearing
    // the code in its copy of the row, which works for special setters too, as they record through
    // this step.
    if (code > 0) recordUndo(code);
}

// An installed hook is called instead of the project's own operation, not before it. The enum
// value is the index for both lookups, so the order of RememberOp has to match the remember array
// and rememberOperation.
void stepRemember(RememberOp op) {
    if (op == RememberOp::None) return;
    if (auto f = gServices.remember[int(op)]) f();
    else if (auto own = rememberOperation(int(op))) own();
}

// Copies the text into the control's own buffer and draws it (or the label).
void showText(const SetterRow& row, const char16_t* text) {
    ControlList* list = editorControlList;
    GuiWindow* window = mainWindowRecord.mainWindow;
    if (list && row.fieldId > 0) {
        if (row.labelOnly) {
            // The label stands on the side panel's box and is not among the shown controls:
            // its place is filled with the box colour, the old value with it.
            const uint8_t* box = panelColourPiece;
            if (window && box)
                drawLabelTextOnColor(window, list, uint32_t(row.fieldId), text, uiFonts[1], box[0], box[1], box[2]);
        } else {
            // A control that is not in the list is no error: the drawing is skipped and valueShown
            // below still reports the text.
            const int32_t i = findControl(list, uint32_t(row.fieldId));
            if (i >= 0) {
                Control& c = list->items[i];
                if (c.text && c.textCapacity > 0) {
                    int32_t n = 0;
                    // textCapacity counts the terminator, so a capacity of 8 takes at most 7
                    // characters and longer text is cut. The control keeps its own copy because
                    // the caller's text usually sits in a local buffer.
                    for (; text[n] && n < c.textCapacity - 1; ++n) c.text[n] = text[n];
                    c.text[n] = 0;
                }
                if (window) drawControl(window, list->items, i);
            }
        }
    }
    // Runs whether or not a window, a list or the control exists, so the shown text can be
    // followed without any user interface.
    if (gServices.valueShown) gServices.valueShown(row.fieldId, text);
}

// Expects knob units, not the stored value. A camera angle kept as 12.5 degrees has to arrive here
// as 125.
void stepShow(const SetterRow& row, int32_t knobUnits) {
    char16_t text[kSetterTextUnits];
    formatSetterValue(row, knobUnits, text);
    showText(row, text);
}

void stepRefresh() {
    // The hook stands in for the whole redraw, including the invalidation.
    if (gServices.refresh) {
        gServices.refresh();
        return;
    }
    // The preview is marked stale first, so that the refresh after it has something new to draw.
    invalidatePreview();
    refreshPreviewFrame();
}

// Passes the stored value on to the depth-of-field service, with 1 for strength and 2 for focus.
// Rows with another follow value need nothing more than their field.
void stepFollow(const SetterRow& row, int32_t stored) {
    switch (row.follow) {
    case kFollowDofStrength: if (undoServices().setDof) undoServices().setDof(1, stored); break;
    case kFollowDofFocus: if (undoServices().setDof) undoServices().setDof(2, stored); break;
    default: break;
    }
}

// The special setters clamp with this before they store. The generic path in applySetter does not,
// so its callers have to supply a value within the row's range.
int32_t clampToRow(const SetterRow& row, int32_t v) {
    return v < row.minimum ? row.minimum : (v > row.maximum ? row.maximum : v);
}

// ---- Members with several writes ---------------------------------------------------------------

// Height and width of all three style groups of every line slot.
void setAllStyleGroupSizes(int16_t s) {
    ProjectHeader& h = projectHeader;
    for (int i = 0; i < kRouteLineSlotCount; ++i)
        for (StyleGroup* g : {&h.bodyGroup[i], &h.objectGroup1[i], &h.objectGroup2[i]}) g->height = g->width = s;
}

}  // namespace

// One size goes to the waypoint and to the style groups of all line slots, and the distance of the
// line art is derived from it again. Nothing is recorded or written unless there is both a
// waypoint and a valid line slot.
bool setWaypointLineSize(const SetterRow& row, int32_t value) {
    WaypointRecord* w = currentWaypoint();
    const int slot = currentLineSlot();
    if (!w || slot < 0) return false;
    const int32_t s = clampToRow(row, value);
    stepUndo(row.undoCode);
    w->lineSize = int16_t(s);
    setAllStyleGroupSizes(int16_t(s));
    stepShow(row, s);
    // Below transport category 6 the distance rises in two straight parts that meet at 950: size
    // 500 gives 925, 1000 gives 950, 5500 gives 975 and 10000 gives 1000. Other categories use 80
    // per 1000, so 500 gives 40. The divisions drop fractions. The result replaces a distance set
    // earlier with setLineArtDistance.
    int32_t distance;
    if (w->transportCategory < 6) distance = s <= 1000 ? s * 50 / 1000 + 900 : (s - 1000) * 50 / 9000 + 950;
    else distance = s * 80 / 1000;
    projectHeader.lineArtDistance[slot] = uint16_t(distance);
    // The visuals are rebuilt after both the group sizes and the distance are stored, and the
    // preview is drawn after that. An earlier rebuild would run with the old values.
    rebuildRouteLineVisuals(slot);
    stepRefresh();
    return true;
}

namespace {

// Shared by width and height; the flag picks the member. Unlike setWaypointLineSize it changes a
// single style group of a single slot, the one editedStyleGroup returns.
bool setLineBodySize(const SetterRow& row, int32_t value, bool width) {
    const int slot = currentLineSlot();
    if (slot < 0) return false;
    // The field is an int16: the range keeps widths above 32767 from turning negative.
    const int32_t v = clampToRow(row, value);
    stepUndo(row.undoCode);
    StyleGroup& g = editedStyleGroup(slot);
    (width ? g.width : g.height) = int16_t(v);
    stepShow(row, v);
    rebuildRouteLineVisuals(slot);
    stepRefresh();
    return true;
}
}  // namespace

bool setLineBodyWidth(const SetterRow& row, int32_t value) { return setLineBodySize(row, value, true); }
bool setLineBodyHeight(const SetterRow& row, int32_t value) { return setLineBodySize(row, value, false); }

// Stores the distance of the current line slot directly, without touching the line size. The value
// lasts until setWaypointLineSize derives a new one for the same slot.
bool setLineArtDistance(const SetterRow& row, int32_t value) {
    const int slot = currentLineSlot();
    if (slot < 0) return false;
    const int32_t d = clampToRow(row, value);
    stepUndo(row.undoCode);
    projectHeader.lineArtDistance[slot] = uint16_t(d);
    stepShow(row, d);
    rebuildRouteLineVisuals(slot);
    // Objects along the line sit on the sampled path: sample it again.
    if (projectHeader.lineKind[slot] != 0) {
        if (auto f = projectServices().invalidateRouteGeometry) f();
    }
    stepRefresh();
    return true;
}

// Sets one line size for the whole Easy Assist route: the header value, the waypoint at each stage
// start and all style groups. Without a valid route it returns before the undo step.
bool writeEasyLineSize(const SetterRow& row, int32_t value) {
    const int r = currentRoute();
    if (r < 0) return false;
    const int32_t s = clampToRow(row, value);
    stepUndo(row.undoCode);
    ProjectHeader& h = projectHeader;
    h.easyLineSize = int16_t(s);
    // The stored count is limited to 0..kMaxEasyStages before it bounds the loop, so an odd count
    // in the header cannot lead outside easyStageStart. Stage starts that are not points of the
    // route are skipped, because routePoint returns null for them.
    const int count = h.easyStageCount < 0 ? 0 : (h.easyStageCount > kMaxEasyStages ? kMaxEasyStages : h.easyStageCount);
    for (int i = 0; i < count; ++i)
        if (WaypointRecord* w = routePoint(r, h.easyStageStart[i])) w->lineSize = int16_t(s);
    setAllStyleGroupSizes(int16_t(s));
    stepShow(row, s);
    // Both steps run after the sizes are stored, transports first and then the stages, and the
    // preview is drawn last from the outcome.
    applyEasyStageTransports();
    applyEasyStagesToRoute();
    stepRefresh();
    return true;
}

// The height belongs to the project rather than to a waypoint, so there is no selection to check;
// applying the stages again comes after the header value is stored.
bool writeEasyTextHeight(const SetterRow& row, int32_t value) {
    const int32_t v = clampToRow(row, value);
    stepUndo(row.undoCode);
    projectHeader.easyTextHeight = v;
    stepShow(row, v);
    applyEasyStagesToRoute();
    stepRefresh();
    return true;
}

namespace {

// printf of a UI text format (UTF-16) with its arguments.
template <typename... A>
void formatUi(char16_t out[kSetterTextUnits], const char16_t* format, A... args) {
    // snprintf works on char, so the format goes through UTF-8 and the result back to UTF-16. The
    // arguments have to match the format's specifiers: callers pass int for whole numbers and
    // divide by 100.0 or 10.0 where a double is expected.
    const std::string f = utf16ToUtf8(format);
    // One UTF-16 unit needs at most three bytes in UTF-8, so four per unit leave room for a text
    // that fills the output. Longer results are cut by snprintf, which still ends them with a
    // zero.
    char buffer[4 * kSetterTextUnits];
    std::snprintf(buffer, sizeof buffer, f.c_str(), args...);
    utf8ToUtf16(buffer, out, kSetterTextUnits);
}

void currentPose(double pose[6]);
void moveCamera(const double pose[6], int reset);

// ---- Free positions -------------------------------------------------------------------------------

enum class Placement { Globe, FlatMap, Static };

// How the knob of a position row is read for the selected element (and whether it is shown at all).
Placement placementOf(const SetterRow& row) {
    // Stays 0 for the camera, which therefore ends up as Globe or FlatMap, and also for a
    // selection outside the record arrays. For a free object or text it is read from the selected
    // record, where any nonzero value means Static regardless of the map mode.
    int16_t isStatic = 0;
    if (row.target == T::CameraEdit) {
    } else if (row.target == T::FreeObject) {
        const int i = projectHeader.currentFreeObject;
        if (i >= 0 && i < kMaxFreeObjects) std::memcpy(&isStatic, reinterpret_cast<uint8_t*>(&freeObjectRecords[i]) + 546, 2);
    } else {
        const int i = projectHeader.currentFreeText;
        if (i >= 0 && i < kMaxFreeTexts) std::memcpy(&isStatic, reinterpret_cast<uint8_t*>(&freeTextRecords[i]) + 12, 2);
    }
    if (isStatic != 0) return Placement::Static;
    return projectHeader.flatMapMode == 1 ? Placement::FlatMap : Placement::Globe;
}

// Minimum and maximum of the flat map's extent along the row's axis.
void extentOf(const SetterRow& row, double* lo, double* hi) {
    // The extent is laid out as minimum x, minimum y, maximum x, maximum y, so longitude uses
    // entries 0 and 2 and any other axis 1 and 3.
    const bool x = row.axis == kAxisLongitude;
    *lo = projectHeader.flatMapExtent[x ? 0 : 1];
    *hi = projectHeader.flatMapExtent[x ? 2 : 3];
}

// Knob units to the stored double: hundredths when static, 1/3600 on the flat map and 1/60 on the
// globe. A knob value of 810 thus means 8.1, 0.225 or 13.5. unitsOfPosition must keep the same
// factors, or a knob would jump when its stored value is read back.
double positionOfUnits(const SetterRow& row, Placement placement, int32_t v) {
    switch (placement) {
    case Placement::Static: return v / 100.0;
    case Placement::FlatMap: return v / 3600.0;
    case Placement::Globe: return v / 60.0;
    }
    return 0;
}

// The inverse of positionOfUnits. It rounds instead of cutting, so that a double a hair below a
// whole unit still returns to the unit it was made from.
int32_t unitsOfPosition(Placement placement, double stored) {
    switch (placement) {
    case Placement::Static: return int32_t(std::lround(stored * 100.0));
    case Placement::FlatMap: return int32_t(std::lround(stored * 3600.0));
    case Placement::Globe: return int32_t(std::lround(stored * 60.0));
    }
    return 0;
}

void formatPosition(const SetterRow& row, Placement placement, double stored, char16_t out[kSetterTextUnits]) {
    switch (placement) {
    case Placement::Static: formatUi(out, uiText(kTextTwoPlacesFormat), stored); break;
    case Placement::FlatMap: {
        double lo, hi;
        extentOf(row, &lo, &hi);
        // On the flat map the text is a percentage of the extent's maximum, not the coordinate.
        // The minimum is not used, and parseSetterText reverses the same rule.
        formatUi(out, uiText(kTextTwoPlacesFormat), flatMapPercent(stored, hi));
        break;
    }
    case Placement::Globe:
        if (row.axis == kAxisLongitude) formatLongitudeText(out, stored);
        else formatLatitudeText(out, stored);
        break;
    }
}

// Moves the knob to the value that was really stored after a limit cut the requested one. Without
// it the knob would stay at a position the element does not have. The hook is told even when there
// is no window to draw in.
void setKnobBack(const SetterRow& row, int32_t value) {
    if (editorControlList && mainWindowRecord.mainWindow)
        setKnobValue(mainWindowRecord.mainWindow, editorControlList, uint32_t(row.knobId), value);
    if (gServices.knobSetBack) gServices.knobSetBack(row.knobId, value);
}

// Handles longitude and latitude of free objects, free texts and the key editor's camera. The knob
// value is converted by placement, limited, stored as a double and shown; for the camera the view
// moves as well.
bool setFreePosition(const SetterRow& row, int32_t value) {
    uint8_t* field = setterTargetField(row);
    if (!field) return false;
    stepUndo(row.undoCode);
    // The value is stored only while the page entry of the element's panel is 0; on other pages
    // just the undo step and the refresh run. The camera rows have no such page and count as page
    // 0.
    const int16_t page = row.target == T::CameraEdit ? 0 : projectHeader.sidePanelPages[row.target == T::FreeObject ? 6 : 7];
    if (page == 0) {
        const Placement placement = placementOf(row);
        double stored = positionOfUnits(row, placement, value);
        if (placement == Placement::FlatMap) {
            double lo, hi;
            extentOf(row, &lo, &hi);
            const double clamped = stored < lo ? lo : (stored > hi ? hi : stored);
            // Compared before stored is replaced, so the knob is touched only if the extent really
            // cut the value. With a maximum of 10, a value of 39600 means 11 and the knob goes
            // back to 36000.
            if (clamped != stored) setKnobBack(row, int32_t(clamped * 3600.0));
            stored = clamped;
        } else if (placement == Placement::Globe && row.axis == kAxisLatitude && std::fabs(stored) > 90.0) {
            // The knob reaches half a turn either way; a latitude ends at the poles.
            stored = stored < 0 ? -90.0 : 90.0;
            // A value of 5700 means 95 degrees; it is stored as 90 and the knob returns to 5400.
            setKnobBack(row, int32_t(stored * 60.0));
        }
        std::memcpy(field, &stored, 8);
        char16_t text[kSetterTextUnits];
        formatPosition(row, placement, stored, text);
        showText(row, text);
        if (row.target == T::CameraEdit) {
            double pose[6];
            // The whole pose is fetched and one entry replaced, so the camera keeps its range and
            // angles. Latitude is entry 0 and longitude entry 1.
            currentPose(pose);
            pose[row.axis == kAxisLongitude ? 1 : 0] = stored;
            moveCamera(pose, 1);
        }
    }
    stepRefresh();
    return true;
}

// ---- Camera ------------------------------------------------------------------------------------

bool cameraTrackHasKeys() { return trackSlots[kCameraSlot].channels[0].count > 0; }

// The globe camera's pose: latitude, longitude, range, heading, pitch, roll.
void currentPose(double pose[6]) {
    // Filled with zeros first, so that the callers work with defined numbers when no viewpoint
    // service is installed.
    for (int i = 0; i < 6; ++i) pose[i] = 0;
    if (auto f = globeViewServices().getCameraViewpoint) f(pose);
}
void moveCamera(const double pose[6], int reset) {
    if (auto f = globeViewServices().setCameraViewpoint) f(pose, reset);
}
// Called before a new range is worked out or the track is generated again, so that later readings
// do not rely on the earlier range.
void markRangeStale() {
    if (auto stale = timelineServices().markCameraRangeStale) stale();
}

// The three branches of the range and angle setters (index: 2 range, 3 heading, 4 pitch, 5 roll).
void applyCameraBranches(int index, double value) {
    double pose[6];
    // Starts from the globe's present pose and changes one entry, so turning one knob leaves the
    // other five values alone.
    currentPose(pose);
    pose[index] = value;
    // Easy Assist moves the camera, generates the track again and then renders, in that order,
    // since the rendered frame is to show the new track. Outside Easy Assist the camera moves only
    // while the Camera tab is open; otherwise this function changes nothing and draws nothing.
    if (projectHeader.easyAssist == 1) {
        moveCamera(pose, 1);
        invalidatePreview();
        if (projectServices().regenerateCameraTrack) projectServices().regenerateCameraTrack();
        const int32_t saved = fullRenderActive;
        fullRenderActive = 1;   // rendered as the finished animation shows it
        stepRefresh();
        fullRenderActive = saved;
    } else if (cameraTabOpen()) {
        const int mode = projectHeader.cameraMode;
        // In modes 3 to 5 the pose read above is set aside and all six values come from
        // cameraEditValues. They are read after the refresh request, so changes that it makes to
        // them are included.
        if (mode >= 3 && mode <= 5) {
            if (gServices.requestCameraRefresh) gServices.requestCameraRefresh();
            const CameraEditValues& c = cameraEditValues;
            const double all[6] = {c.latitude, c.longitude, c.range, c.azimuth, c.pitch, c.horizon};
            moveCamera(all, 1);
        } else {
            moveCamera(pose, 1);
        }
        stepRefresh();
    }
}

// Needs something to act on: either camera keys or Easy Assist. The knob position is turned into a
// range in metres for storing, while the text is made from the position itself.
bool setCameraEditRange(const SetterRow& row, int32_t value) {
    if (!cameraTrackHasKeys() && projectHeader.easyAssist != 1) return false;
    const int32_t s = clampToRow(row, value);
    markRangeStale();
    // Stored before the branches run, because in camera modes 3 to 5 applyCameraBranches takes the
    // range from cameraEditValues instead of from its argument.
    cameraEditValues.range = rangeOfZoomKnob(s);
    stepShow(row, s);
    applyCameraBranches(2, cameraEditValues.range);
    return true;
}

bool setCameraEditAngle(const SetterRow& row, int32_t value) {
    if (!cameraTrackHasKeys() && projectHeader.easyAssist != 1) return false;
    const int32_t v = clampToRow(row, value);
    // The knob counts tenths of a degree: 125 is stored as 12.5, and storedSetterValue multiplies
    // by 10 to get 125 back.
    const double degrees = v / 10.0;
    uint8_t* field = setterTargetField(row);
    std::memcpy(field, &degrees, 8);
    stepShow(row, v);
    // The row's view number doubles as the index into the pose, so the order of the view constants
    // has to agree with the pose array. A knob without a key editor row is treated as roll.
    const CameraRowDef* key = findCameraRow(row.knobId);
    applyCameraBranches(key ? int(key->view) : int(kViewRoll), degrees);
    return true;
}

// Stores the easing as a 32-bit percentage and updates the text, with no undo step and no new
// frame. Zero needs two texts: one on screen and another in the control's buffer.
bool setCameraEditEase(const SetterRow& row, int32_t value) {
    const int32_t p = clampToRow(row, value);
    std::memcpy(setterTargetField(row), &p, 4);
    if (p == 0) {
        // "Off" is drawn; editing the field starts from "0%".
        showText(row, uiText(kTextOffValue));
        char16_t text[kSetterTextUnits];
        formatUi(text, uiText(kTextPercentFormat), 0);
        // Written after showText, which has just put the "Off" text into the same buffer. The
        // control is not drawn again, so "Off" stays visible until the field is edited or
        // repainted.
        ControlList* list = editorControlList;
        const int32_t i = list ? findControl(list, uint32_t(row.fieldId)) : -1;
        if (i >= 0) {
            Control& c = list->items[i];
            for (int32_t n = 0; c.text && n < c.textCapacity; ++n) {
                c.text[n] = text[n];
                if (!text[n]) break;
            }
        }
    } else {
        stepShow(row, p);
    }
    return true;
}

// Moves currentFrame instead of writing the field that the row points to; storedSetterValue has a
// matching exception. The hook gets the new frame before the preview is drawn.
bool setCameraArrivalFrame(const SetterRow& row, int32_t value) {
    currentFrame = clampToRow(row, value);
    stepShow(row, currentFrame);
    if (gServices.arrivalFrameMoved) gServices.arrivalFrameMoved(currentFrame);
    stepRefresh();
    return true;
}

bool setCameraZoomCorrection(const SetterRow& row, int32_t value) {
    stepUndo(row.undoCode);
    markRangeStale();
    // Kept so that the correction can be put back when the regeneration leaves the camera track
    // without keys. The new value must already be in the header at that point, because it is
    // stored just before the track is generated.
    const int16_t old = projectHeader.cameraZoomCorrection;
    projectHeader.cameraZoomCorrection = int16_t(clampToRow(row, value));
    if (projectServices().regenerateCameraTrack) projectServices().regenerateCameraTrack();
    if (!cameraTrackHasKeys()) {
        // Reports the failure through the flag as well as the result, and leaves before the text
        // or the preview is touched.
        noCameraTrackFlag = 1;
        projectHeader.cameraZoomCorrection = old;
        return false;
    }
    stepShow(row, projectHeader.cameraZoomCorrection);
    // The preview is drawn again only where the camera's own view matters, in Easy Assist or on
    // the Camera tab, and with full rendering switched on for that one refresh. Elsewhere the new
    // value is stored and shown without a new frame.
    if (projectHeader.easyAssist == 1 || cameraTabOpen()) {
        const int32_t saved = fullRenderActive;
        fullRenderActive = 1;
        stepRefresh();
        fullRenderActive = saved;
    }
    return true;
}

}  // namespace

// One zoom knob with two targets. With the Camera tab open it mirrors the key editor's zoom knob
// and its field; otherwise it stores the range in the editor's own view. In both cases its own
// text is shown and the preview drawn.
bool setEasyViewZoom(const SetterRow& row, int32_t value) {
    const int32_t s = clampToRow(row, value);
    markRangeStale();
    const double r = rangeOfZoomKnob(s);
    double pose[6];
    currentPose(pose);
    pose[2] = r;
    if (cameraTabOpen()) {
        // Dereferenced without a test, so the zoom row from kCameraRows has to remain in the
        // table.
        const SetterRow& zoom = *findSetterRow(cameraRow(CameraRow::Zoom).knob);
        setKnobBack(zoom, s);
        stepShow(zoom, s);
        // Without camera keys there is no pose to edit, so only the two knobs and their texts
        // change and the globe stays where it is.
        if (cameraTrackHasKeys()) {
            moveCamera(pose, 0);
            cameraEditValues.range = r;
        }
    } else {
        projectHeader.editorView[2] = r;
        moveCamera(pose, 0);
    }
    stepShow(row, s);
    stepRefresh();
    return true;
}

// The field is two bytes wide, and the size is narrowed only after the clamp. setterTargetField
// decides which of the two size fields is written, depending on the open tab.
bool setRouteViewSize(const SetterRow& row, int32_t value) {
    const int16_t p = int16_t(clampToRow(row, value));
    std::memcpy(setterTargetField(row), &p, 2);
    stepShow(row, p);
    stepRefresh();
    return true;
}

namespace {

// ---- The table ---------------------------------------------------------------------------------

constexpr SetterRefresh kYes = SetterRefresh::Yes;
// Rows marked this way leave the frame alone in applySetter. ByBranch has the same effect there,
// because the special setter decides about the refresh itself.
constexpr SetterRefresh kNo = SetterRefresh::No;

// A project-wide scene setting: header field, undo code, value field, refresh.
constexpr SetterRow scene(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                          int32_t field, int16_t undo, int32_t offset, ST type, F format = F::Percent,
                          P parser = P::Int, int32_t factor = 0, int8_t follow = kFollowNone) {
    return {name, knob, lo, hi, minus, plus, field, false, false, false, T::Header, offset, type, format,
            parser, factor, undo, R::None, kYes, nullptr, follow, kAxisNone};
}

// A field of the current waypoint (or its head-object key) remembered with the waypoint.
constexpr SetterRow point(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                          int32_t field, int16_t undo, T target, int32_t offset, ST type, F format = F::Percent,
                          P parser = P::Int, int32_t factor = 0, R remember = R::Waypoint,
                          SetterRefresh refresh = kYes) {
    return {name, knob, lo, hi, minus, plus, field, false, false, false, target, offset, type, format,
            parser, factor, undo, remember, refresh, nullptr, kFollowNone, kAxisNone};
}

constexpr SetterRow stop(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                         int32_t field, int16_t undo, int32_t offset, ST type, F format = F::Percent,
                         P parser = P::Int, int32_t factor = 0, SetterRefresh refresh = kYes) {
    return point(name, knob, lo, hi, minus, plus, field, undo, T::Waypoint, offset, type, format, parser, factor,
                 R::StopoverObject, refresh);
}
constexpr SetterRow fobj(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                         int32_t field, int16_t undo, int32_t offset, ST type, F format = F::Percent,
                         P parser = P::Int, int32_t factor = 0, SetterRefresh refresh = kYes,
                         R remember = R::FreeObject) {
    return point(name, knob, lo, hi, minus, plus, field, undo, T::FreeObject, offset, type, format, parser, factor,
                 remember, refresh);
}

// A row whose work is done completely by fn. Offset 0 and type I16 are placeholders; callers that
// know the real place add it with at(), since storedSetterValue still reads the field through the
// row.
constexpr SetterRow special(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                            int32_t field, int16_t undo, T target, F format, P parser, int32_t factor,
                            SetterSpecial fn) {
    return {name, knob, lo, hi, minus, plus, field, false, false, false, target, 0, ST::I16, format, parser,
            factor, undo, R::None, kYes, fn, kFollowNone, kAxisNone};
}

// A free object's or free text's longitude or latitude (converted by placement and map mode).
constexpr SetterRow position(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                             int32_t field, int16_t undo, T target, int32_t offset, int8_t axis) {
    return {name, knob, lo, hi, minus, plus, field, true, true, false, target, offset, ST::F64, F::Coordinate,
            P::Coordinate, 100, undo, R::None, kYes, setFreePosition, kFollowNone, axis};
}

// A camera setter with its own order (no undo unless given).
constexpr SetterRow camera(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                           int32_t field, T target, int32_t offset, ST type, F format, P parser, int32_t factor,
                           SetterRefresh refresh, SetterSpecial fn, int16_t undo = 0) {
    return {name, knob, lo, hi, minus, plus, field, false, false, false, target, offset, type, format, parser,
            factor, undo, R::None, refresh, fn, kFollowNone, kAxisNone};
}

// Works on a copy, so it can wrap the result of another builder without changing a shared row.
constexpr SetterRow withInline(SetterRow r, bool buttons, bool field) {
    r.inlineButtons = buttons;
    r.inlineField = field;
    return r;
}
// Gives a row from special() its real offset and type. Without this, reading the current value
// would look at the start of the target and take two bytes.
constexpr SetterRow at(SetterRow r, int32_t offset, ST type) {
    r.offset = offset;
    r.type = type;
    return r;
}
constexpr SetterRow asLabel(SetterRow r) {
    r.labelOnly = true;
    return r;
}

// A knob row of the view area, Easy Assist's stage panel or a text page (editor/control_registry.h).
SetterRow panelSetterRow(const PanelKnobDef& d) {
    // The values are listed in the member order of SetterRow with no names, so a new or moved
    // member there has to be followed here and in the other builders. Time-like rows get no
    // refresh, as a time alone changes no picture.
    SetterRow row{d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.inlineButtons, d.inlineField,
                  false, d.target, d.offset, d.type, d.format, d.parser, d.factor, d.undo, d.remember,
                  d.timeLike ? kNo : kYes, d.special, kFollowNone, kAxisNone};
    return row;
}

// A key editor row (editor/control_registry.h) as a setter row: the pose rows
// move the camera at once and record no undo step.
SetterRow keyEditorRow(const CameraRowDef& d) {
    switch (d.value) {
    case CameraValue::Position:
        return position(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, 0, T::CameraEdit, d.offset,
                        d.view == kViewLongitude ? kAxisLongitude : kAxisLatitude);
    case CameraValue::Range:
    case CameraValue::Angle:
        return camera(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, T::CameraEdit, d.offset,
                      ST::F64, d.format, d.parser, d.factor, SetterRefresh::ByBranch,
                      d.value == CameraValue::Range ? setCameraEditRange : setCameraEditAngle);
    // Leaves the switch for the plain row below: a 16-bit field written by the generic path, with
    // neither undo nor remembering but with a refresh.
    case CameraValue::Sun: break;
    }
    return point(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, 0, T::CameraEdit, d.offset, ST::I16,
                 d.format, d.parser, d.factor, R::None);
}

// A timing row (editor/control_registry.h): times draw no new frame; the
// waypoint's times are typed into their fields by the shell, its easing also
// stepped there, the camera key's stay only stepped.
SetterRow timingSetterRow(const TimingRowDef& d) {
    // For rows the generic path can store by itself; the remember step is the one thing that
    // differs between them, apart from the text format. They do not refresh the preview.
    const auto plain = [&d](F format, P parser, R remember) {
        return point(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo, d.target, d.offset,
                     d.type, format, parser, 0, remember, kNo);
    };
    // For rows with a setter function. The undo code is passed along, but it takes effect only if
    // that function calls stepUndo.
    const auto own = [&d](F format, P parser, int32_t factor, SetterRefresh refresh, SetterSpecial fn) {
        return camera(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.target, d.offset, d.type,
                      format, parser, factor, refresh, fn, d.undo);
    };
    switch (d.value) {
    case TimingValue::StageTime: return withInline(plain(F::FrameTime, P::FrameTime, R::None), false, true);
    case TimingValue::WaypointStay: return withInline(plain(F::FrameTime, P::FrameTime, R::Waypoint), false, true);
    case TimingValue::WaypointEase: return withInline(plain(F::Percent, P::Int, R::None), true, true);
    case TimingValue::CameraStay: return withInline(plain(F::FrameTime, P::FrameTime, R::None), true, false);
    case TimingValue::CameraArrival: return own(F::FrameTime, P::FrameTime, 0, kYes, setCameraArrivalFrame);
    case TimingValue::CameraEase: return own(F::OffOrPercent, P::Int, 0, kNo, setCameraEditEase);
    // Leaves the switch for the row below. Factor 10 makes a typed 1.5 the stored 15, matching the
    // Tenths format that shows 15 as 1.5.
    case TimingValue::ZoomCorrection: break;
    }
    return own(F::Tenths, P::Scaled, 10, SetterRefresh::ByBranch, setCameraZoomCorrection);
}

// A knob row of the element pages' Position, View and Fade sub-pages
// (editor/control_registry.h): a free element's longitude or latitude is
// converted by placement and map mode; the times draw no new frame.
SetterRow pageSetterRow(const PageRowDef& d) {
    const PageKind& k = pageKind(d.kind);
    const SubPage page = pageRowShape(d.row).page;
    const bool fade = page == SubPage::Fade;
    // An element kind can keep its fade times and its placement in different records, so the
    // sub-page decides which target the offset belongs to.
    const T target = fade ? k.target : k.placeTarget;
    // Coordinates leave early because setFreePosition handles them. The row named Rotation carries
    // the longitude here, and the other coordinate row the latitude.
    if (pageRowIsCoordinate(d))
        return position(pageRowSetterName(d), d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo, target,
                        d.offset, d.row == PageRow::Rotation ? kAxisLongitude : kAxisLatitude);
    const F format = pageRowFormat(d);
    const bool hundredths = format == F::Hundredths;
    // The parser has to mirror the format. A value shown in hundredths is typed with two places
    // and multiplied by 100, fade times are read as frame times, and the rest are whole numbers.
    const P parser = hundredths ? P::Scaled : (fade ? P::FrameTime : P::Int);
    SetterRow row = point(pageRowSetterName(d), d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo, target,
                          d.offset, fade ? k.timeType : ST::F64, format, parser, hundredths ? 100 : 0,
                          pageRowRemember(d), fade ? kNo : kYes);
    return withInline(row, k.inlineButtons, fade || (k.freePosition && page == SubPage::Position));
}

// Every row is a registered one (editor/control_registry.h): the knob rows of the
// view area, Easy Assist's stage panel and the text pages, the Optical FX knobs, Easy Assist's knobs under the preview, the key editor's,
// the route line knobs, the motion rows of the five element kinds and their
// Position, View and Fade rows, the timing rows and the percent rows, made once.
const std::vector<SetterRow>& allRows() {
    // Built on first use and constant afterwards, so the row pointers handed out by findSetterRow
    // and setterRows stay valid until the program ends. Adding rows later would move them.
    static const std::vector<SetterRow> rows = [] {
        std::vector<SetterRow> out;
        for (const PanelKnobDef& d : kPanelKnobs) out.push_back(panelSetterRow(d));
        for (const FxKnobDef& d : kFxKnobs) {
            // The parser and its factor change together: a knob in tenths reads 2.5 as 25, any
            // other reads a whole number and ignores the factor.
            const bool tenths = fxKnobInTenths(d);
            out.push_back(scene(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo, d.offset,
                                d.type, d.format, tenths ? P::Scaled : P::Int, tenths ? 10 : 0, d.follow));
        }
        for (const EasyKnobDef& d : kEasyKnobs) {
            // A definition with its own setter becomes a special row, the others a plain header
            // row. Both then get the definition's offset and type, which matters for the special
            // ones because special() fills in neither.
            SetterRow row = d.special ? special(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo,
                                                T::Header, d.format, d.parser, d.factor, d.special)
                                      : scene(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo,
                                              d.offset, d.type, d.format, d.parser, d.factor);
            out.push_back(at(row, d.offset, d.type));
        }
        for (const CameraRowDef& d : kCameraRows) out.push_back(keyEditorRow(d));
        for (const LineKnobDef& d : kLineKnobs) {
            // The offset stays 0 because setterTargetField finds these fields by comparing the
            // special setter, not by an offset.
            SetterRow row = at(special(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo,
                                       T::LineSlotGroup, d.format, d.parser, d.factor, d.special), 0, d.type);
            row.labelOnly = d.valueInLabel;
            out.push_back(row);
        }
        // One row for each pair of element kind and motion, so a new kind or motion gets its row
        // through the two counts.
        for (int k = 0; k < kElementKindCount; ++k)
            for (int m = 0; m < kMotionCount; ++m) out.push_back(motionSetterRow(ElementKind(k), Motion(m)));
        for (const PageRowDef& d : kPageRows) out.push_back(pageSetterRow(d));
        for (const TimingRowDef& d : kTimingRows) out.push_back(timingSetterRow(d));
        for (const PercentRowDef& d : kPercentRows)
            out.push_back(withInline(point(d.setter, d.knob, d.minimum, d.maximum, d.minus, d.plus, d.field, d.undo,
                                           d.target, d.offset, d.type, F::Percent, P::Int, 0, d.remember),
                                     d.inlineButtons, d.inlineField));
        return out;
    }();
    return rows;
}

// A single function serves all registered knobs; the id tells them apart. An id without a row is
// ignored.
void setterCallback(Control*, int32_t id, int32_t value) {
    if (const SetterRow* row = findSetterRow(id)) applySetter(*row, value);
}

}  // namespace

// ---- Services ------------------------------------------------------------------------------------

void setValueSetterServices(const ValueSetterServices& services) { gServices = services; }
const ValueSetterServices& valueSetterServices() { return gServices; }

// ---- The table and applying a row -----------------------------------------------------------------

const SetterRow* setterRows(int* count) {
    // The count may be left out by passing null.
    if (count) *count = int(allRows().size());
    return allRows().data();
}

const SetterRow* findSetterRow(int32_t knobId) {
    // A linear search that returns the first match, so if two definitions shared a knob id, the
    // later one would never be reached.
    for (const SetterRow& r : allRows())
        if (r.knobId == knobId) return &r;
    return nullptr;
}

// Null for an unknown knob, so the caller can tell that there is nothing to connect.
ControlValueCallback setterFor(int32_t knobId) { return findSetterRow(knobId) ? setterCallback : nullptr; }

// Finds the bytes that a row reads and writes for the present selection. The answer depends on the
// current route, point, stage or element, so it must be fetched anew for each use and not kept
// across a change of selection. Null means that nothing suitable is selected, and applySetter then
// changes nothing.
uint8_t* setterTargetField(const SetterRow& row) {
    ProjectHeader& h = projectHeader;
    switch (row.target) {
    case T::Header: {
        // The route view size of the Camera tab (+3850) or of the editor (+3848).
        const bool cameraTab = row.knobId == panelKnob(PanelKnob::RouteViewSize).knob && cameraTabOpen();
        const int offset = cameraTab ? int(offsetof(ProjectHeader, routeViewSizeEditor)) : row.offset;
        // Offset and size are checked together: a two-byte field at the last byte of the header is
        // refused, although its offset alone would be inside.
        if (offset < 0 || offset + typeSize(row.type) > int(sizeof(ProjectHeader))) return nullptr;
        return headerBytes() + offset;
    }
    case T::Waypoint: {
        WaypointRecord* w = currentWaypoint();
        return w ? reinterpret_cast<uint8_t*>(w) + row.offset : nullptr;
    }
    case T::EasyStageStart: {
        const int r = currentRoute();
        // Writes to the point at the start of the current Easy Assist stage, which need not be the
        // route's current point.
        WaypointRecord* w = r < 0 ? nullptr : routePoint(r, currentEasyStageStart());
        return w ? reinterpret_cast<uint8_t*>(w) + row.offset : nullptr;
    }
    case T::KeyChannel: {
        const int r = currentRoute();
        // For this target the offset is a channel number, not a distance in bytes. Asking for the
        // current waypoint also rules out a negative point index, which the test below does not
        // check.
        if (r < 0 || !currentWaypoint() || row.offset < 0 || row.offset >= kKeyChannelCount) return nullptr;
        KeyChannel& ch = trackSlots[r].channels[row.offset];
        const int p = h.currentPoint[r];
        // A channel can hold fewer keys than the route has points, and then there is no value to
        // edit.
        if (p >= ch.count) return nullptr;
        return reinterpret_cast<uint8_t*>(&ch.keys[p].value);
    }
    case T::FreeObject: {
        const int i = h.currentFreeObject;
        // Tested against the number in use and also against the array size, so a count in the
        // header larger than the array cannot lead past its end. The free texts follow the same
        // rule.
        if (i < 0 || i >= h.freeObjectCount || i >= kMaxFreeObjects) return nullptr;
        return reinterpret_cast<uint8_t*>(&freeObjectRecords[i]) + row.offset;
    }
    case T::FreeText: {
        const int i = h.currentFreeText;
        if (i < 0 || i >= h.freeTextCount || i >= kMaxFreeTexts) return nullptr;
        return reinterpret_cast<uint8_t*>(&freeTextRecords[i]) + row.offset;
    }
    case T::FontStyle: {
        const int i = h.currentFontStyle;
        if (i < 0 || i >= kFontStyleCount) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.fontStyles[i]) + row.offset;
    }
    case T::RouteStage: {
        const int r = currentRoute();
        if (r < 0) return nullptr;
        const int s = h.currentStage[r];
        // The stage duration is the only field of this target, so the row's offset is not used.
        // The Easy Assist stages below work the same way.
        if (s < 0 || s >= kMaxStages) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.stageDuration[r][s]);
    }
    case T::EasyStage: {
        const int s = h.currentEasyStage;
        if (s < 0 || s >= kMaxEasyStages) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.easyStageDuration[s]);
    }
    case T::PointTextStyle: {
        const WaypointRecord* w = currentWaypoint();
        // The style belongs to the project and the waypoint just holds its number, so an edit
        // changes every text that uses the same style. The free texts' case below shares this
        // effect.
        if (!w || w->textFontStyle >= kFontStyleCount) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.fontStyles[w->textFontStyle]) + row.offset;
    }
    case T::FreeTextStyle: {
        const int i = h.currentFreeText;
        if (i < 0 || i >= h.freeTextCount || i >= kMaxFreeTexts) return nullptr;
        // Two lookups: the selected text gives the style number and the style gives the field.
        // Both indices are checked before use.
        const int style = freeTextRecords[i].fontStyle;
        if (style < 0 || style >= kFontStyleCount) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.fontStyles[style]) + row.offset;
    }
    case T::CameraEdit:
        if (row.offset < 0 || row.offset + typeSize(row.type) > int(sizeof(CameraEditValues))) return nullptr;
        return reinterpret_cast<uint8_t*>(&cameraEditValues) + row.offset;
    case T::LineSlotGroup: {
        const int slot = currentLineSlot();
        if (slot < 0) return nullptr;
        // These rows share one target, and the setter function tells them apart. The waypoint
        // needs no null test here, because a valid slot was found through it. The height is what
        // remains when no other setter matches.
        if (row.special == setLineArtDistance) return reinterpret_cast<uint8_t*>(&h.lineArtDistance[slot]);
        if (row.special == setWaypointLineSize) return reinterpret_cast<uint8_t*>(&currentWaypoint()->lineSize);
        StyleGroup& g = editedStyleGroup(slot);
        return reinterpret_cast<uint8_t*>(row.special == setLineBodyWidth ? &g.width : &g.height);
    }
    }
    return nullptr;
}

// Gives the value in knob units, ready to position a knob or to be formatted. It returns 0 both
// for a stored 0 and for a missing target, so setterTargetField has to be asked where the
// difference matters.
int32_t storedSetterValue(const SetterRow& row) {
    const uint8_t* p = setterTargetField(row);
    if (!p) return 0;
    if (row.knobId == timingRow(TimingRow::CameraArrival).knob) return currentFrame;
    // These values are stored as doubles in units other than the knob's, so plain rounding by
    // readStored would be wrong. Coordinates are converted by placement, camera angles by tenths,
    // and what is left is a range that becomes a zoom position.
    if (row.format == F::Coordinate || row.format == F::Zoom || row.format == F::ZoomTenths ||
        (row.target == T::CameraEdit && row.type == ST::F64)) {
        double d;
        std::memcpy(&d, p, 8);
        if (row.format == F::Coordinate) return unitsOfPosition(placementOf(row), d);
        if (row.format == F::Tenths) return int32_t(std::lround(d * 10.0));
        return zoomKnobOfRange(d);
    }
    return readStored(p, row.type);
}

bool applySetter(const SetterRow& row, int32_t value) {
    // A special setter takes over entirely, including undo, display and refresh; none of the steps
    // below run for it.
    if (row.special) return row.special(row, value);
    uint8_t* field = setterTargetField(row);
    // Tested before the undo step, so a knob turned with nothing selected leaves no empty entry in
    // the undo history.
    if (!field) return false;
    // Recorded while the field still holds the old value. After the write, the step would have
    // nothing to go back to.
    stepUndo(row.undoCode);
    writeStored(field, row.type, value);
    stepRemember(row.remember);
    // Read back so that the text and the followers get what the field really holds, which can
    // differ from the knob's value when the type is narrower.
    const int32_t stored = readStored(field, row.type);
    stepShow(row, stored);
    stepFollow(row, stored);
    if (row.refresh == kYes) stepRefresh();
    return true;
}

bool applySetterWithoutUndo(const SetterRow& row, int32_t value) {
    // A copy, because the rows in the table are shared and the next ordinary use still needs its
    // undo code.
    SetterRow quiet = row;
    quiet.undoCode = 0;
    return applySetter(quiet, value);
}

namespace {
bool applyKnobWithoutUndo(int32_t knobId, int32_t value) {
    const SetterRow* row = findSetterRow(knobId);
    return row && applySetterWithoutUndo(*row, value);
}
}  // namespace

// Both functions go through the same row as the knob, so the clamping, the display and the stage
// updates are the same; only the undo step is missing. The result is false when the knob has no
// row or its setter refuses.
bool setEasyLineSize(int32_t value) { return applyKnobWithoutUndo(easyKnob(EasyKnob::LineSize).knob, value); }
bool setEasyTextHeight(int32_t value) { return applyKnobWithoutUndo(easyKnob(EasyKnob::TextHeight).knob, value); }

// ---- Formats, parsers, percentages ---------------------------------------------------------------------

void formatSetterValue(const SetterRow& row, int32_t v, char16_t out[kSetterTextUnits]) {
    // Leaves an empty text for a format that no case below handles.
    out[0] = 0;
    switch (row.format) {
    case F::Percent: formatUi(out, uiText(kTextPercentFormat), v); break;
    case F::Degrees: formatUi(out, uiText(kTextDegreesFormat), v); break;
    case F::Hundredths: formatUi(out, uiText(kTextTwoPlacesFormat), v / 100.0); break;
    case F::TenthsTwoPlaces: formatUi(out, uiText(kTextTwoPlacesFormat), v / 10.0); break;
    case F::Tenths: formatUi(out, uiText(kTextOnePlaceFormat), v / 10.0); break;
    // Splits a count of minutes: 125 gives 2 and 5.
    case F::Clock: formatUi(out, uiText(kTextClockFormat), v / 60, v % 60); break;
    case F::Plain: formatUi(out, u"%d", v); break;
    case F::FrameTime: formatFrameTime(v, out); break;
    case F::Coordinate: {
        const Placement placement = placementOf(row);
        formatPosition(row, placement, positionOfUnits(row, placement, v), out);
        break;
    }
    // Goes from knob position to range to percentage, since the percentage does not follow the
    // knob in a straight line.
    case F::Zoom: formatUi(out, uiText(kTextTwoPlacesFormat), zoomPercentOfRange(rangeOfZoomKnob(v))); break;
    // The navigation panel's field shows the editor's range as the idle follow-up of the camera
    // writes it, half a knob step farther out: one value from the knob's first paint on.
    case F::ZoomTenths: formatUi(out, uiText(kTextOnePlaceFormat), KST::zoomFieldPercent(rangeOfZoomKnob(v))); break;
    case F::OffOrPercent:
        if (v == 0) {
            // Copied with a limit of one unit less than the buffer, which keeps room for the
            // terminator. The day and month text below is copied in the same way and may also be
            // null.
            const char16_t* off = uiText(kTextOffValue);
            int n = 0;
            for (; off[n] && n < kSetterTextUnits - 1; ++n) out[n] = off[n];
            out[n] = 0;
        } else {
            formatUi(out, uiText(kTextPercentFormat), v);
        }
        break;
    case F::DayMonth: {
        const char16_t* s = formatDayMonth(v);
        int n = 0;
        for (; s && s[n] && n < kSetterTextUnits - 1; ++n) out[n] = s[n];
        out[n] = 0;
        break;
    }
    }
}

// Turns typed text into knob units that applySetter can take, using the row's range. It changes
// nothing itself, and a parser without a case gives the row's minimum.
int32_t parseSetterText(const SetterRow& row, const char16_t* text) {
    switch (row.parser) {
    case P::Int: return parseIntClamped(text, row.minimum, row.maximum);
    case P::Scaled: {
        // The rounding nudge works on the magnitude, so a shown negative value reads back unchanged.
        const char16_t* t = text ? text : u"";
        while (*t == u' ') ++t;
        // With factor 10, "-1.5" is read as 15 and becomes -15. The magnitude may go up to
        // 0x7FFFFFFF, whose negative still fits into 32 bits, and the row's range is applied after
        // the sign is back.
        if (*t == u'-') return clampToRow(row, -parseScaledIntClamped(t + 1, row.factor, 0, 0x7FFFFFFF));
        return parseScaledIntClamped(t, row.factor, row.minimum, row.maximum);
    }
    case P::FrameTime: return parseFrameTimeText(text, row.minimum, row.maximum);
    case P::Clock: return parseClockTimeText(text, row.minimum, row.maximum);
    case P::DayMonth: return parseDayMonthText(text, row.minimum, row.maximum);
    case P::Zoom: {
        // The text is first read as a whole number between 0 and 100 times the factor, then
        // divided: with factor 10 a parsed 425 means 42.5 percent. Such a row needs a factor other
        // than 0.
        const double percent = parseScaledIntClamped(text, row.factor, 0, 100 * row.factor) / double(row.factor);
        return clampToRow(row, zoomKnobOfRange(rangeOfZoomPercent(percent)));
    }
    case P::Coordinate: {
        const Placement placement = placementOf(row);
        // A static position is a percentage in hundredths, so its range is fixed at 0 to 10000 and
        // the row's own limits are not used.
        if (placement == Placement::Static) return parseScaledIntClamped(text, 100, 0, 10000);
        double units;
        if (placement == Placement::FlatMap) {
            double lo, hi;
            extentOf(row, &lo, &hi);
            // Undoes flatMapPercent: with a maximum of 10, a typed 50 is read as 5000, gives 0.5
            // of the maximum, which is 5, and so 18000 knob units.
            units = parseScaledIntClamped(text, 100, 0, 10000) / 10000.0 * hi * 3600.0;
        } else {
            units = (row.axis == kAxisLongitude ? parseLongitudeText(text) : parseLatitudeText(text)) * 60.0;
        }
        return clampToRow(row, int32_t(std::lround(units)));
    }
    }
    return row.minimum;
}

// Set to 1 by setCameraZoomCorrection when no camera track came out of the regeneration. None of
// the setters here puts it back to 0.
int32_t noCameraTrackFlag = 0;

double rangeOfZoomKnob(int32_t position) {
    // The distance from the knob's upper end is squared, so steps near that end change the range a
    // little and steps at the other end a lot. At kZoomSliderMax the range is exactly the minimum.
    const double d = KST::kZoomSliderMax - position;
    return KST::kMinCameraRangeM + d * d / altitudeScale;
}

int32_t zoomKnobOfRange(double range) {
    // A range below the minimum is raised to it, which keeps the square root's argument from being
    // negative and gives kZoomSliderMax. Otherwise this reverses rangeOfZoomKnob: a position 100
    // below the maximum comes back as 100 below the maximum.
    const double s = range < KST::kMinCameraRangeM ? KST::kMinCameraRangeM : range;
    return KST::kZoomSliderMax - int32_t(std::lround(std::sqrt((s - KST::kMinCameraRangeM) * altitudeScale)));
}

double zoomPercentOfRange(double range) { return KST::zoomPercent(range); }

double rangeOfZoomPercent(double percent) {
    // The same square law as rangeOfZoomKnob, but starting from a percentage: a scaled value of
    // 100 gives a root of 0 and so the minimum range.
    const double root = (100.0 - KST::LogScaleToValue(percent)) * 46.45;
    return KST::kMinCameraRangeM + root * root / altitudeScale;
}

double flatMapPercent(double coordinate, double extentMaximum) {
    // An extent of 0 answers 0 instead of dividing by it. With a maximum of 20, the coordinate 5
    // gives 25.
    return extentMaximum == 0.0 ? 0.0 : coordinate * 100.0 / extentMaximum;
}
