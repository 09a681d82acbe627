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
#include "editor/control_registry.h"
#include "editor/control_registry_colours.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "files/message_boxes.h"
#include "gui/control.h"
#include "project/project.h"
#include "undo/undo.h"

#include <vector>

namespace {

// ---- 1. Colour words --------------------------------------------------------------------------

// The colour words of the text blocks' buttons: the style in use of the current
// free text or the current waypoint's text (the other buttons' ColourOf values
// are in editor/control_registry_colours.h).
enum class StyleOf : uint8_t { None, FreeText, Point };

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

struct ColourRow {
    uint32_t id;
    ColourOf of;
    StyleOf style;       // a text block's: whose style
    int32_t offset;      // header or style offset; slots: 0 colour 1, 1 colour 2
    int16_t undoCode;
    int32_t flags;       // requester flags: bit 0 edits the transparency
    uint8_t refresh;     // ColourRefresh bits
};

// A text block's colour of the style in use (editor/control_registry.h).
constexpr ColourRow styleColour(TextBlockPage page, TextStyleSetting TextBlockDef::*setting) {
    const TextBlockDef& d = textBlock(page);
    const TextStyleSetting& c = d.*setting;
    const StyleOf of = d.style == SetterTarget::FreeTextStyle ? StyleOf::FreeText : StyleOf::Point;
    return {d.id(c.offset), ColourOf::Own, of, c.field, c.undo, c.flags, kRefreshSidePanel};
}

// The registered colour buttons (editor/control_registry_colours.h) and the text blocks' four.
struct ColourRows {
    ColourRow rows[kColourButtonCount + 4];
};
constexpr ColourRows colourRows() {
    ColourRows t{};
    int n = 0;
    for (const ColourButtonDef& d : kColourButtons)
        t.rows[n++] = {d.id, d.of, StyleOf::None, d.offset, d.undo, d.flags, d.refresh};
    t.rows[n++] = styleColour(TextBlockPage::FreeText, &TextBlockDef::colour);
    t.rows[n++] = styleColour(TextBlockPage::FreeText, &TextBlockDef::borderColour);
    t.rows[n++] = styleColour(TextBlockPage::StopoverText, &TextBlockDef::colour);
    t.rows[n++] = styleColour(TextBlockPage::StopoverText, &TextBlockDef::borderColour);
    return t;
}
constexpr ColourRows kColourRows = colourRows();

// ---- 3. Running a row --------------------------------------------------------------------------------

// The colour word of a row and, for line colours, its slot; null when there is none.
uint8_t* colourOf(const ColourRow& row, int32_t* slot) {
    ProjectHeader& h = projectHeader;
    *slot = -1;
    if (row.style == StyleOf::FreeText) {
        const FreeTextRecord* t = selectedFreeText();
        return t ? styleColour(t->fontStyle, row.offset) : nullptr;
    }
    if (row.style == StyleOf::Point) {
        const WaypointRecord* w = currentWaypointOrNull();
        return w ? styleColour(w->textFontStyle, row.offset) : nullptr;
    }
    switch (row.of) {
    case ColourOf::Header: return reinterpret_cast<uint8_t*>(&h) + row.offset;
    case ColourOf::PointSlot: case ColourOf::EasySlot:
        *slot = row.of == ColourOf::PointSlot ? currentPointSlot() : easyStartSlot();
        if (*slot < 0) return nullptr;
        return reinterpret_cast<uint8_t*>(row.offset == 0 ? &h.colour1[*slot] : &h.colour2[*slot]);
    case ColourOf::Own: break;
    }
    return nullptr;
}

int openRequester(uint8_t* colour, int flags) {
    return askService(1, messageBoxServices().colorRequester, colour, flags, clientWidth(), clientHeight());
}

void refreshColour(const ColourRow& row, int32_t slot) {
    if (row.refresh & kRefreshEasyBoth) {
        const int s = projectHeader.currentEasyStage;
        if (s >= 0 && s < kMaxEasyStages && projectHeader.easyTransport[s] == 18)
            projectHeader.colour2[slot] = projectHeader.colour1[slot];
    }
    if (row.refresh & kRefreshProgression) rebuildAllRouteLineObjects();
    if (row.refresh & kRefreshProfile) {
        if (auto f = undoServices().updateElevationProfileOverlay) f();
    }
    if (row.refresh & kRefreshLine) rebuildRouteLineVisuals(slot);
    callService(drawSidePanelHook);
    if (row.refresh & kRefreshLine) {
        callService(sceneEditServices().drawRouteLine, projectHeader.currentSlot, kTrackLength);
    }
    callService(projectServices().invalidatePreview);
    if (row.refresh & kRefreshProgression) callService(shellServices.drawAskedFrame);
}

void colourCommand(uint32_t id, int32_t) { runColourCommand(id); }

}  // namespace

void runColourCommand(uint32_t id) {
    for (const ColourRow& row : kColourRows.rows) {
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
    // The registered colour buttons that open the requester on their colour word
    // (editor/control_registry_colours.h) and the text blocks' (editor/control_registry.h).
    static const std::vector<CommandRow> kRows = [] {
        std::vector<CommandRow> out;
        for (const ColourButtonDef& d : kColourButtons)
            if (d.of != ColourOf::Own) out.push_back({d.id, d.id, colourCommand});
        return out;
    }();
    registerCommands(kControlPushButton, kRows.data(), kRows.size());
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
