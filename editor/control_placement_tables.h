// control_placement_tables.h: the placement rows of the main window's controls
// (private to the editor; control_placement_tables.cpp holds the data).
#pragma once

#include <cstddef>

#include "editor/control_layout.h"

// A table and its length.
template <typename T>
struct PlacementSpan {
    const T* rows;
    size_t count;
};

// Bottom toolbar, timeline row (without the three sized controls), side-panel
// buttons and page strips, every side-panel page placed in both editor modes,
// the easy-assist stage panel and the easy-assist controls under the preview.
extern const PlacementSpan<ControlPlacement> kFixedPlacements;
// The side panel's knob rows placed in both editor modes.
extern const PlacementSpan<KnobRowPlacement> kFixedKnobRows;
// The easy-assist knob rows under the preview (anchored at the timeline's right end).
struct TimelineKnobRow {
    uint32_t knob, minus, plus, value;
    int16_t y;
};
extern const PlacementSpan<TimelineKnobRow> kEasyTimelineKnobRows;

// Effect blocks: base id and top row of the element kinds that the side panel places.
struct EffectBlock {
    uint32_t base;
    int16_t y;
};
extern const PlacementSpan<EffectBlock> kEffectBlocks;

// Camera-mode groups of the Camera tab (Expert mode only).
enum class CameraGroup : uint8_t {
    SubPages,        // S: 378, 379 at y 61
    FlyInOut,        // F: 380-383 on rows 85-169
    ViewRadios,      // R(y): 319, 320
    PositionView,    // PV(y): three rows of position and view knobs
    TimeRadios,      // T(y): 361, 362
    Sun,             // SUN(y): three rows of sun-time knobs
    Single,          // one control (id, x, y) and optionally its caption at x 0
};
struct CameraGroupPlacement {
    CameraGroup group;
    int16_t y;
    uint32_t id;        // Single: the control
    int16_t x;          // Single: its x
    uint32_t caption;   // Single: caption at (0, y), 0 none
};
// Per camera mode 0-5 the groups in placement order; mode 1 also serves any other value.
extern const PlacementSpan<CameraGroupPlacement> kCameraModeGroups[6];
