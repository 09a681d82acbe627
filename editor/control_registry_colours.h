// control_registry_colours.h: the control registry's colour buttons outside the
// text pages' style blocks (those are kTextBlocks in editor/control_registry.h):
// each button's id, caption label, where it is created and placed, its caption,
// the colour word it opens the colour requester on, its undo code, whether the
// requester edits the transparency too, and what is drawn again after it. The
// creation rows, caption rows, placement, push-button list and colour commands
// are made from these rows; the painters and commands name the buttons by their ids.
//
//   const ColourButtonDef& b = colourButton(kProfileFontColourButton);
//   // 8044 at x 120 of row 16 of the elevation profile page, caption 8144, header +2452, undo 309
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/registry_rows.h"

enum ColourButtonId : uint16_t {
    kWholeRouteColourButton = 365,            // the line's colour while "Progression" shows the whole route
    kDiffuseLightColourButton = 661, kAmbientLightColourButton = 662,
    kLineColour1Button = 2502, kLineColour2Button = 2503,   // the current waypoint's route-line slot
    kDropObjectColourButton = 3711,           // the colour of the next object dropped from the catalogue
    kEasyLineColour1Button = 5102, kEasyLineColour2Button = 5103,   // the slot where the easy stage starts
    kProfileColour1Button = 8001, kProfileColour2Button = 8002,
    kProfileBackgroundColourButton = 8020, kProfileBoxColourButton = 8021, kProfileLinesColourButton = 8022,
    kProfileFontColourButton = 8044, kProfileFontOutlineColourButton = 8045,
};

// The colour word a button edits.
enum class ColourOf : uint8_t {
    Header,          // ProjectHeader offset
    PointSlot,       // colour 1 (offset 0) or 2 (offset 1) of the current waypoint's route-line slot
    EasySlot,        // ... of the waypoint where the current easy stage starts
    Own,             // its command does its own work
};
// What is drawn again after the requester closes (also after "Cancel").
enum ColourRefresh : uint8_t { kRefreshProfile = 1, kRefreshSidePanel = 2, kRefreshLine = 4, kRefreshEasyBoth = 8,
                               kRefreshProgression = 16 };
// Where a button is created: a side-panel row, or an easy row of Easy Assist's stage panel.
enum class ColourRowKind : uint8_t { SidePanel, EasyRow };

struct ColourButtonDef {
    uint16_t id, label;     // the button and its row's caption label (0: the row's other button has it)
    ColourRowKind rows;
    int8_t row;             // created on this row
    int8_t labelDrop;       // its label stands this much lower
    int16_t x, width;       // from the side panel's left
    int16_t caption;        // UI text on the button
    bool captionRow;        // its caption is built again with the language (a caption row)
    int16_t placeY;         // y where the placement pass moves it and its label; 0: its page places them
    ColourOf of;
    int16_t offset;         // see ColourOf
    int16_t undo;           // UndoCodes
    uint8_t flags;          // requester flags: bit 0 edits the transparency
    uint8_t refresh;        // ColourRefresh bits
    int16_t labelText = 0;  // UI text of its caption label (0: the label's page draws its own caption)
};

inline constexpr ColourButtonDef kColourButtons[] = {
    {kWholeRouteColourButton, 1356, ColourRowKind::SidePanel, 7, 0, 120, 215, 267, true, 281, ColourOf::Header, 136,
     36, 1, kRefreshProgression, 265},
    {kDiffuseLightColourButton, 1661, ColourRowKind::SidePanel, 0, 0, 120, 215, 267, true, 85, ColourOf::Header, 124,
     265, 0, kRefreshSidePanel, 335},
    {kAmbientLightColourButton, 1662, ColourRowKind::SidePanel, 1, 0, 120, 215, 267, true, 113, ColourOf::Header, 128,
     266, 0, kRefreshSidePanel, 367},
    {kLineColour1Button, 3502, ColourRowKind::SidePanel, 11, 0, 120, 215, 267, true, 393, ColourOf::PointSlot, 0, 25,
     1, kRefreshLine, 144},   // "Color 1"
    {kLineColour2Button, 3503, ColourRowKind::SidePanel, 12, 0, 120, 215, 267, true, 421, ColourOf::PointSlot, 1, 26,
     1, kRefreshLine, 145},   // "Color 2"
    {kDropObjectColourButton, 3723, ColourRowKind::SidePanel, 5, 2, 120, 215, 267, false, 0, ColourOf::Own, 0, 0, 0,
     0},
    {kEasyLineColour1Button, 6101, ColourRowKind::EasyRow, 6, 2, 120, 106, 1002, true, 207, ColourOf::EasySlot, 0, 58,
     1, kRefreshEasyBoth | kRefreshLine, 1001},
    {kEasyLineColour2Button, 0, ColourRowKind::EasyRow, 6, 2, 229, 106, 1003, true, 207, ColourOf::EasySlot, 1, 59, 1,
     kRefreshLine},
    {kProfileColour1Button, 8101, ColourRowKind::SidePanel, 1, 0, 120, 215, 267, true, 113, ColourOf::Header, 2472,
     304, 0, kRefreshProfile, 400},
    {kProfileColour2Button, 8102, ColourRowKind::SidePanel, 2, 0, 120, 215, 267, true, 141, ColourOf::Header, 2476,
     305, 0, kRefreshProfile, 401},
    {kProfileBackgroundColourButton, 8120, ColourRowKind::SidePanel, 8, 0, 120, 215, 267, true, 309, ColourOf::Header,
     2460, 306, 1, kRefreshProfile, 406},
    {kProfileBoxColourButton, 8121, ColourRowKind::SidePanel, 9, 0, 120, 215, 267, true, 337, ColourOf::Header, 2464,
     307, 1, kRefreshProfile, 407},
    {kProfileLinesColourButton, 8122, ColourRowKind::SidePanel, 10, 0, 120, 215, 267, true, 365, ColourOf::Header,
     2468, 308, 1, kRefreshProfile, 408},
    {kProfileFontColourButton, 8144, ColourRowKind::SidePanel, 16, 0, 120, 215, 267, true, 533, ColourOf::Header, 2452,
     309, 0, kRefreshProfile, 412},
    {kProfileFontOutlineColourButton, 8145, ColourRowKind::SidePanel, 17, 0, 120, 215, 267, true, 561,
     ColourOf::Header, 2456, 310, 0, kRefreshProfile, 413},
};
constexpr int kColourButtonCount = int(sizeof kColourButtons / sizeof kColourButtons[0]);

constexpr int colourButtonIndex(uint32_t id) { return rowIndexById(kColourButtons, id); }
// The row of a registered colour button (a compile-time error for any other id).
constexpr const ColourButtonDef& colourButton(ColourButtonId id) { return kColourButtons[colourButtonIndex(id)]; }
// The caption rows the language builds again.
constexpr int colourCaptionRowCount() {
    return countRows(kColourButtons, [](const ColourButtonDef& d) { return d.captionRow; });
}
// The buttons and labels the placement pass moves.
constexpr int placedColourCount() {
    int n = 0;
    for (const ColourButtonDef& d : kColourButtons)
        if (d.placeY) n += d.label ? 2 : 1;
    return n;
}
