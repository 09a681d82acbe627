// control_layout.h: the positions of the main window's controls.
//
// Sections
//   1. Anchors and placement rows
//   2. Placing the controls
//
// Every control of the top bar, the bottom toolbar, the timeline row, the side
// panel and the easy-assist panels gets a pixel position from screenLayout
// (layout.h). Controls of one side-panel page that share a position are
// alternatives: the page's painter shows one of them. Only positions (and the
// sizes of 400, 1400 and 880) are set; showing and filling is the painters' job.
#pragma once

#include <cstdint>

struct ControlList;

// ---- 1. Anchors and placement rows ---------------------------------------------------------

enum class PlacementAnchor : uint8_t {
    Top,                 // x from mainArea.x, y = mainArea.y
    BottomBar,           // from (bottomBar.x, bottomBar.y)
    BottomBarRight,      // x back from the bar's right end, y from bottomBar.y
    Timeline,            // from (timelineArea.x, timelineArea.y)
    TimelineRight,       // x back from the timeline's right end, y from timelineArea.y
    SidePanel,           // from (sidePanel.x, sidePanel.y)
    Count
};

// One control at an offset (dx, dy) from its anchor.
struct ControlPlacement {
    uint32_t id;
    PlacementAnchor anchor;
    int16_t dx, dy;
};

// A knob row of the side panel on row y: knob k at x 138, its minus button m
// at 120, its plus button p at 218, its value field v at 244 and y + 6.
struct KnobRowPlacement {
    uint32_t knob, minus, plus, value;
    int16_t y;
};

// The pixel position of an anchored offset in the current screenLayout.
void placementPosition(PlacementAnchor anchor, int32_t dx, int32_t dy, int32_t* x, int32_t* y);

// ---- 2. Placing the controls ---------------------------------------------------------------

// Moves every control of the list to its place for the current screenLayout,
// the project's editor mode (easyAssist) and camera mode. Run after
// computeScreenLayout and before the next repaint. An id not in the list is skipped.
void layoutControlsIn(ControlList* list);
// layoutControlsIn(editorControlList).
void layoutControls();
