// control_registry.h: one definition of each registered setting row of the
// main window: its ids, place, range, stored field, undo code, settings memory
// and shown format. The value setters, the creation rows of the main controls,
// the minus and plus steppers and the placement pass are made from it; nothing
// here is written a second time elsewhere.
//
// Sections
//   1. Element kinds and their id blocks
//   2. The motion rows of the Effects sub-page
//   3. The Camera tab's key editor rows
//
//   const SetterRow row = motionSetterRow(ElementKind::FreeText, Motion::BounceHeight);
//   // knob 3124, minus 3125, plus 3126, field 3128, undo 238, free text +506
#pragma once

#include "editor/value_setters.h"
#include "gui/control.h"

#include <cstdint>

// ---- 1. Element kinds ---------------------------------------------------------------

// The five kinds of element with the shared Position, View, Fade and Effects sub-pages.
enum class ElementKind : uint8_t { StopoverObject, HeadObject, StopoverText, FreeObject, FreeText, Count };
constexpr int kElementKindCount = int(ElementKind::Count);

// First ids of each kind's Effects controls; its labels sit 1000 higher.
constexpr uint16_t kFreeObjectEffects = 3000, kFreeTextEffects = 3100, kStopoverObjectEffects = 3200,
                   kStopoverTextEffects = 3300, kHeadObjectEffects = 3400;
constexpr uint16_t kEffectLabelDistance = 1000;

// ---- 2. Motion rows --------------------------------------------------------------------

// The nine knobs of the Effects sub-page, in creation order.
enum class Motion : uint8_t {
    RotateXSpeed, RotateYSpeed, RotateZSpeed, BounceSpeed, BounceHeight, ScaleSpeed, ScaleRange,
    MoveAroundSpeed, MoveAroundDistance, Count,
};
constexpr int kMotionCount = int(Motion::Count);

// What every kind shares: ids as offsets in the kind's block, place and range.
struct MotionParameter {
    const char* property;       // Property in the setter name set{Kind}{Property}
    int8_t knob, minus, plus;   // offsets in the Effects block (minus stands left of the knob)
    int8_t label;               // offset of the row's caption in the label block
    int8_t row;                 // row below the sub-page's first row
    bool hundredths;            // shown "%.2f%%" of value / 100 and typed with factor 100; else "%d%%"
    int32_t minimum, maximum;
};

// What differs by kind: where the values are stored and remembered.
struct MotionKind {
    const char* name;                // Kind in the setter name
    uint16_t block;                  // first id of its Effects controls
    SetterTarget target;             // Waypoint, FreeObject or FreeText (int16 fields)
    RememberOp remember;
    uint16_t fields[kMotionCount];   // value fields
    int16_t undo[kMotionCount];      // UndoCodes
    int16_t offsets[kMotionCount];   // byte offsets of the int16 values in the record
};

const MotionParameter& motionParameter(Motion m);
const MotionKind& motionKind(ElementKind kind);

// Ids of one kind's motion row.
struct MotionIds {
    uint16_t knob, minus, plus, field, label;
};
MotionIds motionIds(ElementKind kind, Motion m);

// The value-setter row of one kind's motion parameter.
SetterRow motionSetterRow(ElementKind kind, Motion m);

// ---- 3. The Camera tab's key editor rows -------------------------------------------------

// The pose and sun rows of the next camera key, in creation order.
enum class CameraRow : uint8_t { Longitude, Latitude, Zoom, Azimuth, Pitch, Horizon, SunTime, SunDay, SunYear, Count };
constexpr int kCameraRowCount = int(CameraRow::Count);
// The three rows placed together (alternatives: Position and View share their rows).
enum class CameraRowGroup : uint8_t { Position, View, Sun };

struct CameraRowDef {
    const char* setter;                       // the knob's value callback
    uint16_t knob, minus, plus, field, label; // minus stands left of the knob, plus right of it
    uint32_t filter;                          // value-field filter (kControlFilter...)
    int32_t minimum, maximum, initial;
    CameraRowGroup group;
    int8_t row;                               // 0..2 within the group
};

inline constexpr CameraRowDef kCameraRows[kCameraRowCount] = {
    {"setCameraEditLongitude", 321, 323, 322, 385, 1321, kControlFilterCoordinate, -10800, 10800, 0,
     CameraRowGroup::Position, 0},
    {"setCameraEditLatitude", 324, 326, 325, 386, 1323, kControlFilterCoordinate, -5400, 5400, 0,
     CameraRowGroup::Position, 1},
    {"setCameraEditRange", 327, 329, 328, 387, 1325, kControlFilterDecimal, 0, 4645, 1000, CameraRowGroup::Position, 2},
    {"setCameraEditAzimuth", 330, 332, 331, 874, 1327, kControlFilterDecimal, -36000, 36000, 0, CameraRowGroup::View, 0},
    {"setCameraEditPitch", 333, 335, 334, 875, 1329, kControlFilterDecimal, 0, 900, 0, CameraRowGroup::View, 1},
    {"setCameraEditHorizon", 336, 338, 337, 876, 1331, kControlFilterDecimal, -900, 900, 0, CameraRowGroup::View, 2},
    {"setSunTimeOfDay", 339, 340, 341, 877, 1513, kControlFilterTime, 0, 1439, 720, CameraRowGroup::Sun, 0},
    {"setSunDayOfYear", 342, 343, 344, 878, 1515, kControlFilterTime, 0, 364, 181, CameraRowGroup::Sun, 1},
    {"setSunYear", 345, 346, 347, 879, 1517, kControlFilterTime, 1900, 2100, 2020, CameraRowGroup::Sun, 2},
};
constexpr const CameraRowDef& cameraRow(CameraRow row) { return kCameraRows[int(row)]; }
