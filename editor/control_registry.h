// control_registry.h: one definition of each registered setting row of the
// main window: its ids, place, range, stored field, undo code, settings memory
// and shown format. The value setters, the creation rows of the main controls,
// the minus and plus steppers and the placement pass are made from it; nothing
// here is written a second time elsewhere.
//
// Sections
//   1. Element kinds and their id blocks
//   2. The motion rows of the Effects sub-page
//
//   const SetterRow row = motionSetterRow(ElementKind::FreeText, Motion::BounceHeight);
//   // knob 3124, minus 3125, plus 3126, field 3128, undo 238, free text +506
#pragma once

#include "editor/value_setters.h"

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
