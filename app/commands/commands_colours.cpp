// commands_colours.cpp: the colour buttons of the side panel. Each records its
// undo step, opens the colour requester on one colour word of the project and
// refreshes what shows that colour (also after "Cancel").
//
// Sections
//   1. Colour words
//   2. The table
//   3. Running a row and the registration
#include "app/commands/commands_fields.h"
#include "app/commands/commands_fields_internal.h"

#include "app/commands/commands.h"
#include "app/shell/shell_internal.h"
#include "dialogs/requesters.h"
#include "editor/control_registry.h"
#include "editor/preview.h"
#include "gui/control.h"
#include "project/project.h"
#include "undo/undo.h"

#include <vector>

namespace {

// ---- 1. Colour words --------------------------------------------------------------------------

enum class ColourOf : uint8_t {
    Header,          // ProjectHeader offset
    FreeTextStyle,   // offset in the FontStyle of the current free text
    PointStyle,      // offset in the FontStyle of the current waypoint's text
    PointSlot,       // colour 1 or 2 of the current waypoint's route-line slot
    EasySlot,        // ... of the waypoint where the current easy stage starts
};

// The route-line slot of a waypoint, -1 without a waypoint or outside the slot table.
int32_t slotOf(const WaypointRecord* w) {
    return (w && w->routeLineSlot < kRouteLineSlotCount) ? int32_t(w->routeLineSlot) : -1;
}

int32_t currentPointSlot() { return slotOf(currentWaypointOrNull()); }

int32_t easyStartSlot() {
    const int r = projectHeader.currentSlot;
    if (r < 0 || r >= kRouteCount) return -1;
    return slotOf(trackRecord(r, currentEasyStageStart()));
}

uint8_t* styleColour(int32_t style, int32_t offset) {
    if (style < 0 || style >= kFontStyleCount) return nullptr;
    return reinterpret_cast<uint8_t*>(&projectHeader.fontStyles[style]) + offset;
}

// ---- 2. The table --------------------------------------------------------------------------------

enum ColourRefresh : uint8_t { kProfile = 1, kSidePanel = 2, kLine = 4, kEasyBoth = 8, kProgression = 16 };

struct ColourRow {
    uint32_t id;
    ColourOf of;
    int32_t offset;      // header or style offset; slots: 0 colour 1, 1 colour 2
    int16_t undoCode;
    int32_t flags;       // requester flags: bit 0 edits the transparency
    uint8_t refresh;     // ColourRefresh bits
};

// A text block's colour of the style in use (editor/control_registry.h).
constexpr ColourRow styleColour(TextBlockPage page, TextStyleSetting TextBlockDef::*setting) {
    const TextBlockDef& d = textBlock(page);
    const TextStyleSetting& c = d.*setting;
    const ColourOf of = d.style == SetterTarget::FreeTextStyle ? ColourOf::FreeTextStyle : ColourOf::PointStyle;
    return {d.id(c.offset), of, c.field, c.undo, c.flags, kSidePanel};
}

const ColourRow kColourRows[] = {
    {8001, ColourOf::Header, 2472, 304, 0, kProfile},
    {8002, ColourOf::Header, 2476, 305, 0, kProfile},
    {8020, ColourOf::Header, 2460, 306, 1, kProfile},
    {8021, ColourOf::Header, 2464, 307, 1, kProfile},
    {8022, ColourOf::Header, 2468, 308, 1, kProfile},
    {8044, ColourOf::Header, 2452, 309, 0, kProfile},
    {8045, ColourOf::Header, 2456, 310, 0, kProfile},
    styleColour(TextBlockPage::FreeText, &TextBlockDef::colour),
    styleColour(TextBlockPage::FreeText, &TextBlockDef::borderColour),
    styleColour(TextBlockPage::StopoverText, &TextBlockDef::colour),
    styleColour(TextBlockPage::StopoverText, &TextBlockDef::borderColour),
    {2502, ColourOf::PointSlot, 0, 25, 1, kLine},
    {2503, ColourOf::PointSlot, 1, 26, 1, kLine},
    {5102, ColourOf::EasySlot, 0, 58, 1, kEasyBoth | kLine},
    {5103, ColourOf::EasySlot, 1, 59, 1, kLine},
    {365, ColourOf::Header, 136, 36, 1, kProgression},
    {661, ColourOf::Header, 124, 265, 0, kSidePanel},
    {662, ColourOf::Header, 128, 266, 0, kSidePanel},
};

// ---- 3. Running a row --------------------------------------------------------------------------------

// The colour word of a row and, for line colours, its slot; null when there is none.
uint8_t* colourOf(const ColourRow& row, int32_t* slot) {
    ProjectHeader& h = projectHeader;
    *slot = -1;
    switch (row.of) {
    case ColourOf::Header: return reinterpret_cast<uint8_t*>(&h) + row.offset;
    case ColourOf::FreeTextStyle: {
        const FreeTextRecord* t = selectedFreeText();
        return t ? styleColour(t->fontStyle, row.offset) : nullptr;
    }
    case ColourOf::PointStyle: {
        const WaypointRecord* w = currentWaypointOrNull();
        return w ? styleColour(w->textFontStyle, row.offset) : nullptr;
    }
    case ColourOf::PointSlot: case ColourOf::EasySlot:
        *slot = row.of == ColourOf::PointSlot ? currentPointSlot() : easyStartSlot();
        if (*slot < 0) return nullptr;
        return reinterpret_cast<uint8_t*>(row.offset == 0 ? &h.colour1[*slot] : &h.colour2[*slot]);
    }
    return nullptr;
}

int openRequester(uint8_t* colour, int flags) {
    const ValueEntryServices& s = valueEntryServices();
    if (s.colorRequester) return s.colorRequester(colour, flags, clientWidth(), clientHeight());
    return ColorRequester(colour, flags, clientWidth(), clientHeight());
}

void refreshColour(const ColourRow& row, int32_t slot) {
    if (row.refresh & kEasyBoth) {
        const int s = projectHeader.currentEasyStage;
        if (s >= 0 && s < kMaxEasyStages && projectHeader.easyTransport[s] == 18)
            projectHeader.colour2[slot] = projectHeader.colour1[slot];
    }
    if (row.refresh & kProgression) rebuildAllRouteLineObjects();
    if (row.refresh & kProfile) {
        if (auto f = undoServices().updateElevationProfileOverlay) f();
    }
    if (row.refresh & kLine) rebuildRouteLineVisuals(slot);
    callService(drawSidePanelHook);
    if (row.refresh & kLine) {
        callService(shellServices.drawRouteLine, projectHeader.currentSlot, kTrackLength);
    }
    callService(shellServices.invalidatePreview);
    if (row.refresh & kProgression) callService(shellServices.refreshPreviewFrame, 1, 0);
}

void colourCommand(uint32_t id, int32_t) { runColourCommand(id); }

}  // namespace

void runColourCommand(uint32_t id) {
    for (const ColourRow& row : kColourRows) {
        if (row.id != id) continue;
        int32_t slot = -1;
        uint8_t* colour = colourOf(row, &slot);
        // No element (or a line slot outside the table): no requester, no undo step.
        if (!colour) return;
        recordUndo(row.undoCode);
        openRequester(colour, row.flags);
        refreshColour(row, slot);
        return;
    }
}

void registerColourCommands() {
    static const CommandRow kRows[] = {
        {365, 365, colourCommand},   {661, 662, colourCommand},   {2502, 2503, colourCommand},
        {5102, 5103, colourCommand}, {8001, 8002, colourCommand},
        {8020, 8022, colourCommand}, {8044, 8045, colourCommand},
    };
    registerCommands(kControlPushButton, kRows, sizeof kRows / sizeof kRows[0]);
    // The text blocks' colour buttons (editor/control_registry.h).
    static const std::vector<CommandRow> textBlockRows = [] {
        std::vector<CommandRow> out;
        for (const TextBlockDef& d : kTextBlocks)
            for (const TextStyleSetting& c : {d.colour, d.borderColour})
                out.push_back({d.id(c.offset), d.id(c.offset), colourCommand});
        return out;
    }();
    registerCommands(kControlPushButton, textBlockRows.data(), textBlockRows.size());
}
