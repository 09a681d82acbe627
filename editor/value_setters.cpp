// value_setters.cpp: the common order of a value setter, the checked targets,
// the formats and parsers, and the members with several writes.
#include "editor/value_setters.h"

#include "editor/preview.h"
#include "files/ui_text.h"
#include "globe/altitude.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "project/project.h"
#include "undo/undo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

ValueSetterServices gServices{};

uint8_t* headerBytes() { return reinterpret_cast<uint8_t*>(&projectHeader); }

// ---- Checked access to the selection ---------------------------------------------------

int currentRoute() {
    const int r = projectHeader.currentSlot;
    return (r >= 0 && r < kRouteCount) ? r : -1;
}

// The record of point `p` of route `r`, null outside the route's points.
WaypointRecord* routePoint(int r, int p) {
    if (r < 0 || p < 0 || p >= trackCount(r)) return nullptr;
    return trackRecord(r, p);
}

WaypointRecord* currentWaypoint() {
    const int r = currentRoute();
    return r < 0 ? nullptr : routePoint(r, projectHeader.currentPoint[r]);
}

// The line slot of the current waypoint, -1 when there is none.
int currentLineSlot() {
    const WaypointRecord* w = currentWaypoint();
    if (!w || w->routeLineSlot >= kRouteLineSlotCount) return -1;
    return w->routeLineSlot;
}

// The style group the width and height knobs edit in line slot `slot`.
StyleGroup& editedStyleGroup(int slot) {
    ProjectHeader& h = projectHeader;
    if (h.lineKind[slot] == 0) return h.bodyGroup[slot];
    return h.editedObjectGroup[slot] == 0 ? h.objectGroup1[slot] : h.objectGroup2[slot];
}

int typeSize(StoredType t) {
    switch (t) {
    case StoredType::I8: case StoredType::U8: return 1;
    case StoredType::I16: case StoredType::U16: return 2;
    case StoredType::I32: return 4;
    case StoredType::F64: return 8;
    }
    return 0;
}

int32_t readStored(const uint8_t* p, StoredType t) {
    switch (t) {
    case StoredType::I8: return int8_t(*p);
    case StoredType::U8: return *p;
    case StoredType::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case StoredType::F64: { double v; std::memcpy(&v, p, 8); return int32_t(std::lround(v)); }
    }
    return 0;
}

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
    if (code > 0) recordUndo(code);
}

void stepRemember(RememberOp op) {
    if (op == RememberOp::None) return;
    if (auto f = gServices.remember[int(op)]) f();
}

// Copies the text into the control's own buffer and draws it (or the label).
void showText(const SetterRow& row, const char16_t* text) {
    ControlList* list = editorControlList;
    GuiWindow* window = mainWindowRecord.mainWindow;
    if (list && row.fieldId > 0) {
        if (row.labelOnly) {
            if (window) drawLabelText(window, list, uint32_t(row.fieldId), text, uiFonts[1]);
        } else {
            const int32_t i = findControl(list, uint32_t(row.fieldId));
            if (i >= 0) {
                Control& c = list->items[i];
                if (c.text && c.textCapacity > 0) {
                    int32_t n = 0;
                    for (; text[n] && n < c.textCapacity - 1; ++n) c.text[n] = text[n];
                    c.text[n] = 0;
                }
                if (window) drawControl(window, list->items, i);
            }
        }
    }
    if (gServices.valueShown) gServices.valueShown(row.fieldId, text);
}

void stepShow(const SetterRow& row, int32_t knobUnits) {
    char16_t text[kSetterTextUnits];
    formatSetterValue(row, knobUnits, text);
    showText(row, text);
}

void stepRefresh() {
    if (gServices.refresh) {
        gServices.refresh();
        return;
    }
    invalidatePreview();
    refreshPreviewFrame();
}

void stepFollow(const SetterRow& row, int32_t stored) {
    switch (row.follow) {
    case kFollowDofStrength: if (gServices.setDof) gServices.setDof(1, stored); break;
    case kFollowDofFocus: if (gServices.setDof) gServices.setDof(2, stored); break;
    default: break;
    }
}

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

bool setWaypointLineSize(const SetterRow& row, int32_t value) {
    WaypointRecord* w = currentWaypoint();
    const int slot = currentLineSlot();
    if (!w || slot < 0) return false;
    const int32_t s = clampToRow(row, value);
    stepUndo(row.undoCode);
    w->lineSize = int16_t(s);
    setAllStyleGroupSizes(int16_t(s));
    stepShow(row, s);
    int32_t distance;
    if (w->transportCategory < 6) distance = s <= 1000 ? s * 50 / 1000 + 900 : (s - 1000) * 50 / 9000 + 950;
    else distance = s * 80 / 1000;
    projectHeader.lineArtDistance[slot] = uint16_t(distance);
    rebuildRouteLineVisuals(slot);
    stepRefresh();
    return true;
}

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
bool setLineBodyWidth(const SetterRow& row, int32_t value) { return setLineBodySize(row, value, true); }
bool setLineBodyHeight(const SetterRow& row, int32_t value) { return setLineBodySize(row, value, false); }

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

bool setEasyLineSize(const SetterRow& row, int32_t value) {
    const int r = currentRoute();
    if (r < 0) return false;
    const int32_t s = clampToRow(row, value);
    stepUndo(row.undoCode);
    ProjectHeader& h = projectHeader;
    h.easyLineSize = int16_t(s);
    const int count = h.easyStageCount < 0 ? 0 : (h.easyStageCount > kMaxEasyStages ? kMaxEasyStages : h.easyStageCount);
    for (int i = 0; i < count; ++i)
        if (WaypointRecord* w = routePoint(r, h.easyStageStart[i])) w->lineSize = int16_t(s);
    setAllStyleGroupSizes(int16_t(s));
    stepShow(row, s);
    applyEasyStageTransports();
    applyEasyStagesToRoute();
    stepRefresh();
    return true;
}

bool setEasyTextHeight(const SetterRow& row, int32_t value) {
    const int32_t v = clampToRow(row, value);
    stepUndo(row.undoCode);
    projectHeader.easyTextHeight = v;
    stepShow(row, v);
    applyEasyStagesToRoute();
    stepRefresh();
    return true;
}

// ---- The table ---------------------------------------------------------------------------------

using T = SetterTarget;
using ST = StoredType;
using F = SetterFormat;
using P = SetterParser;
using R = RememberOp;
constexpr SetterRefresh kYes = SetterRefresh::Yes;
constexpr SetterRefresh kNo = SetterRefresh::No;

// A project-wide scene setting: header field, undo code, value field, refresh.
constexpr SetterRow scene(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                          int32_t field, int16_t undo, int32_t offset, ST type, F format = F::Percent,
                          P parser = P::Int, int32_t factor = 0, int8_t follow = kFollowNone) {
    return {name, knob, lo, hi, minus, plus, field, false, false, false, T::Header, offset, type, format,
            parser, factor, undo, R::None, kYes, nullptr, follow};
}

// A field of the current waypoint (or its head-object key) remembered with the waypoint.
constexpr SetterRow point(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                          int32_t field, int16_t undo, T target, int32_t offset, ST type, F format = F::Percent,
                          P parser = P::Int, int32_t factor = 0, R remember = R::Waypoint,
                          SetterRefresh refresh = kYes) {
    return {name, knob, lo, hi, minus, plus, field, false, false, false, target, offset, type, format,
            parser, factor, undo, remember, refresh, nullptr, kFollowNone};
}

constexpr SetterRow special(const char* name, int32_t knob, int32_t lo, int32_t hi, int32_t minus, int32_t plus,
                            int32_t field, int16_t undo, T target, F format, P parser, int32_t factor,
                            SetterSpecial fn) {
    return {name, knob, lo, hi, minus, plus, field, false, false, false, target, 0, ST::I16, format, parser,
            factor, undo, R::None, kYes, fn, kFollowNone};
}

constexpr SetterRow withInline(SetterRow r, bool buttons, bool field) {
    r.inlineButtons = buttons;
    r.inlineField = field;
    return r;
}
constexpr SetterRow at(SetterRow r, int32_t offset, ST type) {
    r.offset = offset;
    r.type = type;
    return r;
}
constexpr SetterRow asLabel(SetterRow r) {
    r.labelOnly = true;
    return r;
}

const SetterRow kRows[] = {
    // -- Scene settings: object sizes, light and shadows, water, depth of field
    scene("setGlobal3DObjectSize", 250, 1, 1000, 251, 252, 259, 289, 3796, ST::I32),
    scene("setGlobalImageObjectSize", 253, 1, 1000, 254, 255, 260, 290, 3800, ST::I32),
    scene("setGlobalTextObjectSize", 256, 1, 1000, 257, 258, 261, 291, 3804, ST::I32),
    scene("setDynamicShadowIntensity", 669, 0, 100, 670, 671, 262, 327, 184, ST::I16),
    scene("setStaticShadowIntensity", 679, 0, 100, 680, 681, 265, 328, 188, ST::I16),
    scene("setStaticShadowDistance", 673, 0, 100, 674, 675, 263, 330, 2436, ST::I32),
    scene("setStaticShadowAngle", 676, 0, 359, 677, 678, 264, 331, 2434, ST::I16, F::Degrees),
    scene("setWaveHeight", 4516, 1, 2000, 4518, 4517, 4522, 278, 2996, ST::U16, F::Tenths, P::Scaled, 10),
    scene("setWaveDirection", 4519, 0, 359, 4521, 4520, 4523, 279, 2998, ST::U16, F::Degrees),
    scene("setDepthOfFieldStrength", 2701, 0, 100, 2703, 2702, 2707, 275, 3052, ST::I16, F::Percent, P::Int, 0,
          kFollowDofStrength),
    scene("setDepthOfFieldFocalLength", 2704, 0, 100, 2706, 2705, 2708, 276, 3054, ST::I16, F::Percent, P::Int, 0,
          kFollowDofFocus),
    // -- Clouds and wind
    scene("setCloudHeight", 4513, 1, 1000, 4515, 4514, 4528, 286, 3002, ST::U16),
    scene("setCloudShiftX", 4500, 0, 359, 4502, 4501, 4526, 282, 3870, ST::I16),
    scene("setCloudShiftY", 4503, 0, 179, 4505, 4504, 4527, 283, 3874, ST::I16),
    scene("setWindDirection", 4506, 0, 359, 4508, 4507, 4529, 284, 3040, ST::I16),
    scene("setWindSpeed", 4509, 0, 1000, 4512, 4510, 4530, 285, 3042, ST::I16, F::Tenths, P::Scaled, 10),
    // -- Screen overlays
    scene("setCompassRosePositionX", 683, 0, 100, 685, 684, 266, 298, 3722, ST::I16),
    scene("setCompassRosePositionY", 686, 0, 100, 688, 687, 267, 299, 3724, ST::I16),
    scene("setCompassRoseSize", 689, 0, 100, 691, 690, 268, 300, 3726, ST::I16),
    scene("setCompassRoseOpacity", 692, 0, 100, 694, 693, 269, 301, 3728, ST::I16),
    scene("setElevationProfilePositionX", 8004, 0, 100, 8005, 8006, 8013, 316, 2486, ST::U16),
    scene("setElevationProfilePositionY", 8007, 0, 100, 8008, 8009, 8014, 317, 2488, ST::U16),
    scene("setElevationProfileSize", 8010, 0, 150, 8011, 8012, 8015, 318, 2490, ST::U8),
    scene("setNavigationBallPositionX", 862, 0, 100, 864, 863, 871, 320, 3736, ST::I16),
    scene("setNavigationBallPositionY", 865, 0, 100, 867, 866, 872, 321, 3738, ST::I16),
    scene("setNavigationBallSize", 868, 0, 100, 870, 869, 873, 322, 3740, ST::I16),
    withInline(scene("setLineFadeOffLength", 367, 1, 100, 368, 369, 370, 38, 120, ST::I32), true, true),

    // -- Waypoint timing
    withInline(point("setWaypointStay", 505, 0, 15000, 506, 507, 504, 23, T::Waypoint, 8, ST::U16, F::FrameTime,
                     P::FrameTime, 0, R::Waypoint, kNo), false, true),
    withInline(point("setWaypointEaseIn", 509, 0, 100, 510, 511, 516, 137, T::Waypoint, 2176, ST::I32, F::Percent,
                     P::Int, 0, R::None, kNo), true, true),
    withInline(point("setWaypointEaseOut", 513, 0, 100, 514, 515, 517, 138, T::Waypoint, 2184, ST::I32, F::Percent,
                     P::Int, 0, R::None, kNo), true, true),
    // -- Head object
    point("setHeadObjectFlightAltitude", 649, 1, 1000, 650, 651, 652, 122, T::Waypoint, 10, ST::I16),
    point("setHeadObjectSize", 617, 1, 1000, 618, 619, 653, 125, T::KeyChannel, kChHeadSize, ST::F64),
    point("setHeadObjectRotation", 620, 0, 359, 621, 622, 654, 126, T::KeyChannel, kChHeadRotation, ST::F64,
          F::Degrees),
    point("setHeadObjectDistance", 623, 0, 10000, 624, 625, 655, 127, T::KeyChannel, kChHeadDistance, ST::F64,
          F::Hundredths, P::Scaled, 100),
    point("setHeadObjectAltitude", 626, 0, 10000, 627, 628, 656, 128, T::KeyChannel, kChHeadAltitude, ST::F64,
          F::Hundredths, P::Scaled, 100),
    point("setHeadObjectRotationX", 629, -1800, 1800, 630, 631, 600, 129, T::KeyChannel, kChHeadRotX, ST::F64,
          F::Degrees),
    point("setHeadObjectRotationY", 632, -1800, 1800, 633, 634, 601, 130, T::KeyChannel, kChHeadRotY, ST::F64,
          F::Degrees),
    point("setHeadObjectRotationZ", 635, -1800, 1800, 636, 637, 602, 131, T::KeyChannel, kChHeadRotZ, ST::F64,
          F::Degrees),
    withInline(point("setHeadObjectFadeInTime", 851, 0, 300, 852, 853, 603, 134, T::Waypoint, 2160, ST::I32,
                     F::FrameTime, P::FrameTime, 0, R::Waypoint, kNo), false, true),
    withInline(point("setHeadObjectFadeOutTime", 855, 0, 300, 856, 857, 604, 136, T::Waypoint, 2164, ST::I32,
                     F::FrameTime, P::FrameTime, 0, R::Waypoint, kNo), false, true),
    point("setHeadObjectRotateXSpeed", 3402, -200, 200, 3403, 3404, 3413, 101, T::Waypoint, 2224, ST::I16),
    point("setHeadObjectRotateYSpeed", 3408, -200, 200, 3406, 3407, 3414, 102, T::Waypoint, 2228, ST::I16),
    point("setHeadObjectRotateZSpeed", 3410, -200, 200, 3411, 3412, 3415, 103, T::Waypoint, 2232, ST::I16),
    point("setHeadObjectBounceSpeed", 3421, -200, 200, 3422, 3423, 3427, 108, T::Waypoint, 2236, ST::I16),
    point("setHeadObjectBounceHeight", 3424, 0, 10000, 3425, 3426, 3428, 109, T::Waypoint, 2238, ST::I16,
          F::Hundredths, P::Scaled, 100),
    point("setHeadObjectScaleSpeed", 3431, -200, 200, 3432, 3433, 3438, 110, T::Waypoint, 2242, ST::I16),
    point("setHeadObjectScaleRange", 3434, 0, 200, 3435, 3436, 3439, 111, T::Waypoint, 2244, ST::I16),
    point("setHeadObjectMoveAroundSpeed", 3441, -200, 200, 3442, 3443, 3447, 115, T::Waypoint, 2250, ST::I16),
    point("setHeadObjectMoveAroundDistance", 3444, 0, 10000, 3445, 3446, 3448, 116, T::Waypoint, 2252, ST::I16,
          F::Hundredths, P::Scaled, 100),
    // -- Route line at the current waypoint
    special("setWaypointLineSize", 2511, 1, 10000, 2513, 2512, 2514, 0, T::LineSlotGroup, F::Tenths, P::Scaled, 10,
            setWaypointLineSize),
    special("setLineBodyWidth", 2611, 1, 32767, 2613, 2612, 2614, 0, T::LineSlotGroup, F::Hundredths, P::Scaled,
            100, setLineBodyWidth),
    special("setLineBodyHeight", 2615, 1, 10000, 2617, 2616, 2618, 0, T::LineSlotGroup, F::Hundredths, P::Scaled,
            100, setLineBodyHeight),
    asLabel(at(special("setLineArtDistance", 2505, 1, 1000, 2506, 2507, 3506, 0, T::LineSlotGroup,
                       F::TenthsTwoPlaces, P::Scaled, 10, setLineArtDistance), 0, ST::U16)),
    // -- Stages and easy assist
    withInline(point("setStageDuration", 7004, 12, 60000, 7006, 7005, 7103, 67, T::RouteStage, 0, ST::U16,
                     F::FrameTime, P::FrameTime, 0, R::None, kNo), false, true),
    point("setEasyStageDuration", 5003, 12, 60000, 5005, 5004, 5012, 66, T::EasyStage, 0, ST::U16, F::FrameTime,
          P::FrameTime, 0, R::None, kNo),
    point("setEasyStageFlightAltitude", 5205, 1, 1000, 5206, 5207, 5208, 55, T::EasyStageStart, 10, ST::I16),
    at(special("setEasyLineSizeWithUndo", 5600, 1, 10000, 5602, 5601, 5619, 40, T::Header, F::TenthsTwoPlaces,
               P::Scaled, 10, setEasyLineSize), 3616, ST::I16),
    at(special("setEasyTextHeightWithUndo", 5610, 0, 10000, 5612, 5611, 5622, 41, T::Header, F::Hundredths,
               P::Scaled, 100, setEasyTextHeight), 3056, ST::I32),
    scene("setEasyFontSize", 5613, 1, 1000, 5615, 5614, 5621, 39, 520 + 184, ST::I16),
    scene("setEasyObjectSize", 5603, 1, 1000, 5605, 5604, 5620, 289, 3796, ST::I32),
};
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);

void setterCallback(Control*, int32_t id, int32_t value) {
    if (const SetterRow* row = findSetterRow(id)) applySetter(*row, value);
}

// printf of a UI text format (UTF-16) with one argument.
template <typename... A>
void formatUi(char16_t out[kSetterTextUnits], const char16_t* format, A... args) {
    const std::string f = utf16ToUtf8(format);
    char buffer[4 * kSetterTextUnits];
    std::snprintf(buffer, sizeof buffer, f.c_str(), args...);
    utf8ToUtf16(buffer, out, kSetterTextUnits);
}

}  // namespace

// ---- Services ------------------------------------------------------------------------------------

void setValueSetterServices(const ValueSetterServices& services) { gServices = services; }
const ValueSetterServices& valueSetterServices() { return gServices; }

// ---- The table and applying a row -----------------------------------------------------------------

const SetterRow* setterRows(int* count) {
    if (count) *count = kRowCount;
    return kRows;
}

const SetterRow* findSetterRow(int32_t knobId) {
    for (const SetterRow& r : kRows)
        if (r.knobId == knobId) return &r;
    return nullptr;
}

ControlValueCallback setterFor(int32_t knobId) { return findSetterRow(knobId) ? setterCallback : nullptr; }

uint8_t* setterTargetField(const SetterRow& row) {
    ProjectHeader& h = projectHeader;
    switch (row.target) {
    case T::Header:
        if (row.offset < 0 || row.offset + typeSize(row.type) > int(sizeof(ProjectHeader))) return nullptr;
        return headerBytes() + row.offset;
    case T::Waypoint: {
        WaypointRecord* w = currentWaypoint();
        return w ? reinterpret_cast<uint8_t*>(w) + row.offset : nullptr;
    }
    case T::EasyStageStart: {
        const int r = currentRoute();
        WaypointRecord* w = r < 0 ? nullptr : routePoint(r, currentEasyStageStart());
        return w ? reinterpret_cast<uint8_t*>(w) + row.offset : nullptr;
    }
    case T::KeyChannel: {
        const int r = currentRoute();
        if (r < 0 || !currentWaypoint() || row.offset < 0 || row.offset >= kKeyChannelCount) return nullptr;
        KeyChannel& ch = trackSlots[r].channels[row.offset];
        const int p = h.currentPoint[r];
        if (p >= ch.count) return nullptr;
        return reinterpret_cast<uint8_t*>(&ch.keys[p].value);
    }
    case T::FreeObject: {
        const int i = h.currentFreeObject;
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
        if (s < 0 || s >= kMaxStages) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.stageDuration[r][s]);
    }
    case T::EasyStage: {
        const int s = h.currentEasyStage;
        if (s < 0 || s >= kMaxEasyStages) return nullptr;
        return reinterpret_cast<uint8_t*>(&h.easyStageDuration[s]);
    }
    case T::LineSlotGroup: {
        const int slot = currentLineSlot();
        if (slot < 0) return nullptr;
        if (row.knobId == 2505) return reinterpret_cast<uint8_t*>(&h.lineArtDistance[slot]);
        if (row.knobId == 2511) return reinterpret_cast<uint8_t*>(&currentWaypoint()->lineSize);
        StyleGroup& g = editedStyleGroup(slot);
        return reinterpret_cast<uint8_t*>(row.knobId == 2611 ? &g.width : &g.height);
    }
    }
    return nullptr;
}

int32_t storedSetterValue(const SetterRow& row) {
    const uint8_t* p = setterTargetField(row);
    if (!p) return 0;
    return readStored(p, row.type);
}

bool applySetter(const SetterRow& row, int32_t value) {
    if (row.special) return row.special(row, value);
    uint8_t* field = setterTargetField(row);
    if (!field) return false;
    stepUndo(row.undoCode);
    writeStored(field, row.type, value);
    stepRemember(row.remember);
    const int32_t stored = readStored(field, row.type);
    stepShow(row, stored);
    stepFollow(row, stored);
    if (row.refresh == kYes) stepRefresh();
    return true;
}

// ---- Formats, parsers, percentages ---------------------------------------------------------------------

void formatSetterValue(const SetterRow& row, int32_t v, char16_t out[kSetterTextUnits]) {
    out[0] = 0;
    switch (row.format) {
    case F::Percent: formatUi(out, uiText(510), v); break;
    case F::Degrees: formatUi(out, uiText(511), v); break;
    case F::Hundredths: formatUi(out, uiText(512), v / 100.0); break;
    case F::TenthsTwoPlaces: formatUi(out, uiText(512), v / 10.0); break;
    case F::Tenths: formatUi(out, uiText(516), v / 10.0); break;
    case F::Clock: formatUi(out, uiText(517), v / 60, v % 60); break;
    case F::Plain: formatUi(out, u"%d", v); break;
    case F::FrameTime: formatFrameTime(v, out); break;
    case F::DayMonth: {
        const char16_t* s = formatDayMonth(v);
        int n = 0;
        for (; s && s[n] && n < kSetterTextUnits - 1; ++n) out[n] = s[n];
        out[n] = 0;
        break;
    }
    }
}

int32_t parseSetterText(const SetterRow& row, const char16_t* text) {
    switch (row.parser) {
    case P::Int: return parseIntClamped(text, row.minimum, row.maximum);
    case P::Scaled: return parseScaledIntClamped(text, row.factor, row.minimum, row.maximum);
    case P::FrameTime: return parseFrameTimeText(text, row.minimum, row.maximum);
    case P::Clock: return parseClockTimeText(text, row.minimum, row.maximum);
    case P::DayMonth: return parseDayMonthText(text, row.minimum, row.maximum);
    }
    return row.minimum;
}

double zoomPercentOfRange(double range) { return KST::zoomPercent(range); }

double rangeOfZoomPercent(double percent) {
    const double root = (100.0 - KST::LogScaleToValue(percent)) * 46.45;
    return KST::kMinCameraRangeM + root * root / altitudeScale;
}

double flatMapPercent(double coordinate, double extentMaximum) {
    return extentMaximum == 0.0 ? 0.0 : coordinate * 100.0 / extentMaximum;
}
