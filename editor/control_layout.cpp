// control_layout.cpp: layoutControls, from the placement tables and the few
// rules that compute positions (top bar, effect blocks, camera-mode groups).
#include "editor/control_layout.h"

#include "editor/control_placement_tables.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/layout.h"
#include "editor/minimap.h"
#include "editor/preview.h"
#include "editor/timeline.h"
#include "gui/control.h"
#include "project/project.h"

namespace {

// Both widths are whole numbers of these steps: 990 is nine slots and 440 is four. A button added
// to or taken from either bar needs its width changed too, or the bar is no longer centred.
constexpr int32_t kTopBarStep = 110;   // top-bar buttons lie 110 px apart
constexpr int32_t kExpertTopBarWidth = 990, kEasyTopBarWidth = 440;

// Takes an offset from an anchor, turns it into a window position through placementPosition and
// moves the control there; the size stays as it was. Controls that also need a size go through
// setControlRect instead.
void place(ControlList* list, PlacementAnchor anchor, int32_t dx, int32_t dy, uint32_t id) {
    int32_t x = 0, y = 0;
    placementPosition(anchor, dx, dy, &x, &y);
    moveControl(list, x, y, id);
}

void placeSide(ControlList* list, int32_t dx, int32_t dy, uint32_t id) {
    place(list, PlacementAnchor::SidePanel, dx, dy, id);
}

// Knob k at 138, minus at 120, plus at 218, value at 244 and y + 6.
void placeKnobRow(ControlList* list, const KnobRowPlacement& r) {
    placeSide(list, 138, r.y, r.knob);
    placeSide(list, 120, r.y, r.minus);
    placeSide(list, 218, r.y, r.plus);
    placeSide(list, 244, r.y + 6, r.value);
}

// Centres the bar of the current mode by halving the width left over. In a 1920 px window Expert
// starts at 465 and Easy Assist at 740, so the export button, in the last slot, lands at 465 + 8 *
// 110 = 1345 or 740 + 3 * 110 = 1070. A window narrower than the bar gives a negative start.
void placeTopBar(ControlList* list) {
    const int32_t w = screenLayout.windowWidth;
    const int32_t expert = (w - kExpertTopBarWidth) / 2, easy = (w - kEasyTopBarWidth) / 2;
    const int32_t start = projectHeader.easyAssist == 0 ? expert : easy;
    const PlacementAnchor top = PlacementAnchor::Top;
    place(list, top, start, 0, kProjectSettingsButton);
    place(list, top, start + kTopBarStep, 0, kMapManagerButton);
    place(list, top, start + (projectHeader.easyAssist == 0 ? 8 : 3) * kTopBarStep, 0, kExportButton);
    // The tabs keep their places in either mode.
    for (const TopBarTabDef& d : kTopBarTabs) place(list, top, (d.easy ? easy : expert) + d.x, 0, d.id);
    // Measured from the window width, not from the centred bar, so it stays put when the mode
    // changes.
    place(list, top, w - 120, 0, kExpertModeButton);
}

void placeTimelineRow(ControlList* list) {
    const TimelineArea& t = screenLayout.timelineArea;
    const int32_t right = t.x + t.width;
    // The bar's width follows the area's: starting 12 px in and 95 px shorter, it ends 83 px
    // before the right edge. With a width of 1000 it runs from 12 to 917.
    setControlRect(list, t.x + 12, t.y - 2, t.width - 95, 8, kTimelineBarId);
    const TimelineLabelDef& time = kTimeLabelRow;
    setControlRect(list, right - time.placeX, t.y + time.placeY, time.w, time.h, time.id);
    setControlRect(list, right - 336, t.y + 49, kMiniMapWidth, kMiniMapHeight, kMiniMapAreaId);
    // These offsets count leftwards from the right edge, so the larger number lies further left.
    // The spacing equals placeKnobRow's: minus 18 px before the knob, plus 80 and value 106 px
    // after it.
    for (size_t i = 0; i < kEasyTimelineKnobRows.count; ++i) {
        const TimelineKnobRow& r = kEasyTimelineKnobRows.rows[i];
        const PlacementAnchor a = PlacementAnchor::TimelineRight;
        place(list, a, 208, r.y, r.knob);
        place(list, a, 226, r.y, r.minus);
        place(list, a, 128, r.y, r.plus);
        place(list, a, 102, r.y + 6, r.value);
    }
    // A zero label id means the knob has no caption. 346 is 120 px left of the minus button, the
    // same gap as between label and minus in the side panel.
    for (const EasyKnobDef& d : kEasyKnobs)
        if (d.label) place(list, PlacementAnchor::TimelineRight, 346, d.y, d.label);
}

// The six effects of one element kind from its base id B and top row Y.
void placeEffectBlock(ControlList* list, uint32_t b, int32_t y) {
    placeSide(list, 120, y, b);
    placeSide(list, 0, y, b + kEffectLabelDistance);
    // The effects' on/off and mode choices (editor/control_registry.h) on their rows.
    for (const EffectChoice& c : kEffectChoices) placeSide(list, 120, y + 28 * c.row, b + uint32_t(c.offset));
    // The effects' titles beside their on/off choices, and the scale mode's caption.
    const uint32_t switchCaptions[] = {1, 4, 7, 20, 30, 40};   // offsets in the kind's label block
    // All six titles get the same position, one row below the block's top; this code only places
    // them and doesn't choose which is visible.
    for (uint32_t caption : switchCaptions) placeSide(list, 0, y + 28, b + kEffectLabelDistance + caption);
    // The nine motion rows of the kind whose block starts at B.
    for (int k = 0; k < kElementKindCount; ++k) {
        if (motionKind(ElementKind(k)).block != b) continue;
        for (int m = 0; m < kMotionCount; ++m) {
            const MotionIds ids = motionIds(ElementKind(k), Motion(m));
            // Rows are 28 px high: row 3 of a block at y 200 lies at 284. The sum must fit in 16
            // bits.
            const int16_t row = int16_t(y + 28 * motionParameter(Motion(m)).row);
            placeKnobRow(list, {ids.knob, ids.minus, ids.plus, ids.field, row});
            placeSide(list, 0, row, ids.label);
        }
    }
    // 112 is four rows of 28 px below the block's top.
    placeSide(list, 0, y + 112, b + kEffectLabelDistance + 35);
}

// Two radio buttons at x 14 and 175 of row y.
void placeRadioPair(ControlList* list, uint32_t left, uint32_t right, int32_t y) {
    placeSide(list, 14, y, left);
    placeSide(list, 175, y, right);
}

// The key editor's rows of one group (editor/control_registry.h), 28 px apart from y, with their captions.
void placeCameraRows(ControlList* list, int32_t y, CameraRowGroup group) {
    for (const CameraRowDef& d : kCameraRows) {
        if (d.group != group) continue;
        const int16_t rowY = int16_t(y + 28 * d.row);
        placeKnobRow(list, {d.knob, d.minus, d.plus, d.field, rowY});
        placeSide(list, 0, rowY, d.label);
    }
}

void placeCameraGroup(ControlList* list, const CameraGroupPlacement& g) {
    switch (g.group) {
    case CameraGroup::SubPages: placeRadioPair(list, kCameraSettingsPageRadio, kFlyInOutPageRadio, g.y); break;
    case CameraGroup::FlyInOut:
        for (const SwitchDef& s : kSwitches) {
            if (s.page != SwitchPage::CameraKeys) continue;
            placeSide(list, 120, g.y + 28 * s.row, s.id);
            placeSide(list, 0, g.y + 28 * s.row, s.label);
        }
        break;
    case CameraGroup::ViewRadios: placeRadioPair(list, kCameraEditFirstPageRadio, kCameraEditSecondPageRadio, g.y); break;
    // Both groups count their rows from the same g.y, so the row numbers in kCameraRows alone
    // decide whether a position row and a view row share a line.
    case CameraGroup::PositionView:
        placeCameraRows(list, g.y, CameraRowGroup::Position);
        placeCameraRows(list, g.y, CameraRowGroup::View);
        break;
    case CameraGroup::TimeRadios: placeRadioPair(list, kSunStartTimeRadio, kSunArrivalTimeRadio, g.y); break;
    case CameraGroup::Sun: placeCameraRows(list, g.y, CameraRowGroup::Sun); break;
    // One control at its own x; a zero caption id means there is none to place.
    case CameraGroup::Single:
        placeSide(list, g.x, g.y, g.id);
        if (g.caption) placeSide(list, 0, g.y, g.caption);
        break;
    }
}

}  // namespace

// For the two right-hand anchors dx is subtracted from the right edge, so a positive dx moves
// inwards; for the others it is added to the left edge. Count is handled like SidePanel, so each
// enumerator listed writes both outputs.
void placementPosition(PlacementAnchor anchor, int32_t dx, int32_t dy, int32_t* x, int32_t* y) {
    const ScreenLayout& l = screenLayout;
    switch (anchor) {
    case PlacementAnchor::Top: *x = l.mainArea.x + dx, *y = l.mainArea.y + dy; break;
    case PlacementAnchor::BottomBar: *x = l.bottomBar.x + dx, *y = l.bottomBar.y + dy; break;
    case PlacementAnchor::BottomBarRight: *x = l.bottomBar.x + l.bottomBar.width - dx, *y = l.bottomBar.y + dy; break;
    case PlacementAnchor::Timeline: *x = l.timelineArea.x + dx, *y = l.timelineArea.y + dy; break;
    case PlacementAnchor::TimelineRight:
        *x = l.timelineArea.x + l.timelineArea.width - dx, *y = l.timelineArea.y + dy;
        break;
    case PlacementAnchor::SidePanel:
    case PlacementAnchor::Count: *x = l.sidePanel.x + dx, *y = l.sidePanel.y + dy; break;
    }
}

// Each position is worked out afresh from screenLayout and projectHeader, never from where a
// control stands, so repeated calls don't drift. screenLayout must be up to date first. Where an
// id is placed twice, the later step wins, which makes the order of the blocks matter.
void layoutControlsIn(ControlList* list) {
    if (!list) return;
    placeTopBar(list);
    placeTimelineRow(list);
    for (size_t i = 0; i < kFixedPlacements.count; ++i) {
        const ControlPlacement& p = kFixedPlacements.rows[i];
        place(list, p.anchor, p.dx, p.dy, p.id);
    }
    for (size_t i = 0; i < kFixedKnobRows.count; ++i) placeKnobRow(list, kFixedKnobRows.rows[i]);
    for (const FxKnobDef& d : kFxKnobs) {
        placeKnobRow(list, {d.knob, d.minus, d.plus, d.field, sidePanelRowY(d.row)});
        placeSide(list, 0, sidePanelRowY(d.row), d.label);
    }
    for (const LineKnobDef& d : kLineKnobs) {
        // In this variant the column at 120 stays free: minus and plus share 218, and the value
        // sits at 240 level with the knob instead of 6 px lower.
        if (d.valueInLabel) {
            placeSide(list, 138, d.placeY, d.knob);
            placeSide(list, 218, d.placeY, d.minus);
            placeSide(list, 218, d.placeY, d.plus);
            placeSide(list, 240, d.placeY, d.field);
        } else {
            placeKnobRow(list, {d.knob, d.minus, d.plus, d.field, d.placeY});
        }
        placeSide(list, 0, d.placeY, d.label);
    }
    for (const SwitchDef& s : kSwitches) {
        // A zero placeY marks a switch that has no fixed row in this pass.
        if (!s.placeY) continue;
        placeSide(list, switchX(s), s.placeY, s.id);
        if (s.label) placeSide(list, 0, s.placeY, s.label);
    }
    for (size_t i = 0; i < kEffectBlocks.count; ++i)
        placeEffectBlock(list, kEffectBlocks.rows[i].base, kEffectBlocks.rows[i].y);
    // In Easy Assist the controls of these groups keep whatever position they had before this
    // step.
    if (projectHeader.easyAssist != 0) return;   // the camera-mode groups only in Expert mode
    const uint8_t mode = projectHeader.cameraMode;
    // Modes 0 to 5 index the table directly; a larger value, such as 9, uses the groups of mode 1,
    // which keeps the index in range.
    const PlacementSpan<CameraGroupPlacement>& groups = kCameraModeGroups[mode < 6 ? mode : 1];
    for (size_t i = 0; i < groups.count; ++i) placeCameraGroup(list, groups.rows[i]);
}

void layoutControls() { layoutControlsIn(editorControlList); }
