// route_tab.cpp: the Route tab: travel sections and the current point's timing
// (page 0), the route line from the current stopover point on (page 1) and the
// settings of the whole route (page 2).
//
// Sections
//   1. Tables: page buttons, captions
//   2. Page 0: travel sections, stopover timing, the four point switches
//   3. Page 1: route line, smart and expert mode
//   4. Page 2: line progression
#include "editor/panel/side_panel.h"
#include "editor/panel/panel_titles.h"

#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/header_fields.h"
#include "project/project.h"

#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"

namespace {

// ---- 1. Tables ----------------------------------------------------------------------------------


struct CaptionText {
    // Id of the label control that drawCaption is given; the caption carries its own target, so
    // the order of rows in the tables below has no effect on where a text lands.
    uint32_t label;
    // UI text id, handed to drawCaption together with the label.
    int32_t text;
};
// A registered scene choice's caption.
constexpr CaptionText choiceCaption(SceneChoiceId id) { return {sceneChoice(id).label, sceneChoice(id).caption}; }
// The name field is a page control rather than a scene choice, so its label and caption are read
// from its own registry row instead of through choiceCaption.
constexpr CaptionText kStageCaptions[] = {choiceCaption(kRouteStageChoice),
                                          {pageControl(kStageNameField).label, pageControl(kStageNameField).caption}};
// These references bind to registry rows at compile time, so ids and captions are read from the
// registry and are not copied here.
constexpr const TimingRowDef& kStageDuration = timingRow(TimingRow::StageDuration);
constexpr const TimingRowDef& kStay = timingRow(TimingRow::WaypointStay);
constexpr const TimingRowDef& kEaseIn = timingRow(TimingRow::WaypointEaseIn);
constexpr const TimingRowDef& kEaseOut = timingRow(TimingRow::WaypointEaseOut);
// The line's fade-off length row: knob, minus, plus and field.
constexpr const PercentRowDef& kFadeOffLength = percentRow(PercentRow::LineFadeOffLength);
// The row's ids as one set, so that paintProgressionPage can enable or disable the whole row
// through setIdsDisabled.
constexpr RegistryIds kFadeOffLengthIds = percentRowIds(PercentRow::LineFadeOffLength);
// The route editing switches of the current and the next point (editor/control_registry_toolbar.h).
constexpr ViewToggleId kPointSwitches[] = {kSupportingPointToggle, kAngularAlignmentToggle, kNextAsBasePointToggle,
                                           kAngularLayoutToggle};
constexpr CaptionText pointSwitchCaption(ViewToggleId id) { return {viewToggle(id).label, viewToggle(id).caption}; }
// Holds the same four toggles as kPointSwitches; a switch added to one table needs its entry in
// the other, or it is placed without a caption or captioned without being placed.
constexpr CaptionText kSwitchCaptions[] = {
    pointSwitchCaption(kSupportingPointToggle), pointSwitchCaption(kAngularAlignmentToggle),
    pointSwitchCaption(kNextAsBasePointToggle), pointSwitchCaption(kAngularLayoutToggle)};
constexpr const LineKnobDef& kLineSize = lineKnob(LineKnob::LineSize);
constexpr const LineKnobDef& kBodyWidth = lineKnob(LineKnob::BodyWidth);
constexpr const LineKnobDef& kBodyHeight = lineKnob(LineKnob::BodyHeight);
constexpr const LineKnobDef& kArtDistance = lineKnob(LineKnob::ArtDistance);
constexpr const PictureChoiceDef& kTransport = pictureChoice(kLineTransportChoice);
// The route line's two colour rows: their buttons' caption labels, "Color 1" and "Color 2".
constexpr const ColourButtonDef& kLineColour1 = colourButton(kLineColour1Button);
constexpr const ColourButtonDef& kLineColour2 = colourButton(kLineColour2Button);
constexpr CaptionText kLineColour1Caption = {kLineColour1.label, kLineColour1.labelText};
constexpr CaptionText kLineColour2Caption = {kLineColour2.label, kLineColour2.labelText};
// Captions of smart mode. Status and both colour labels also appear in kExpertCaptions, because
// the two modes share those controls and paint them on different rows.
constexpr CaptionText kSmartCaptions[] = {choiceCaption(kLineStatusChoice), {kTransport.label, kTransport.caption}, kLineColour1Caption, kLineColour2Caption,
                                          {kLineSize.label, kLineSize.caption}};
// The caption of the body or object choice is missing here on purpose: it depends on the line
// kind, so paintLineBody draws it.
constexpr CaptionText kExpertCaptions[] = {choiceCaption(kLineStatusChoice), kLineColour1Caption, kLineColour2Caption, choiceCaption(kLineStyleChoice), {kArtDistance.label, kArtDistance.caption},
                                           choiceCaption(kLineKindChoice), choiceCaption(kLineTextureChoice), choiceCaption(kLineShininessChoice),
                                           {kBodyWidth.label, kBodyWidth.caption}, {kBodyHeight.label, kBodyHeight.caption}};
// A registered choice's or toggle's caption.
constexpr CaptionText switchCaption(SwitchId id) { return {switchDef(id).label, switchDef(id).caption}; }
// The colour button's row keeps its caption in labelText, where the other rows use caption.
constexpr CaptionText kProgressionCaptions[] = {
    switchCaption(kLineProgressionToggle), switchCaption(kCourseCalculationChoice), switchCaption(kLineStaticWidthToggle),
    switchCaption(kLineFadeOffChoice), {kFadeOffLength.label, kFadeOffLength.caption},
    switchCaption(kLineCourseToggle), {colourButton(kWholeRouteColourButton).label, colourButton(kWholeRouteColourButton).labelText}};
constexpr int32_t kNoValueText = 194;   // "---"

// Works through an explicit list of ids, whereas setRunDisabled is given the first and last id of
// a run. An empty set does nothing.
void setIdsDisabled(const RegistryIds& set, int32_t disabled) {
    for (int i = 0; i < set.count; ++i) setDisabled(set.ids[i], disabled);
}

void drawCaptions(const CaptionText* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) drawCaption(rows[i].label, rows[i].text);
}
// Takes the row count from the array's type, so a table can grow without a separate count to keep
// in step.
template <size_t N>
void drawCaptions(const CaptionText (&rows)[N]) {
    drawCaptions(rows, N);
}

// ---- 2. Page 0 ------------------------------------------------------------------------------------

// The stage choice, name, add and delete buttons and the duration row.
void paintStages(int32_t route, const WaypointRecord* point, int32_t pointIndex) {
    // Boxes are given as top and height: 61 + 136 ends at 197, and the next block of the page
    // starts at 201, which leaves a gap of 4.
    drawSectionBox(61, 136, kTextTravelSectionTitle);
    drawCaptions(kStageCaptions);
    drawRegisteredCaptions({kStageDuration.knob});
    ProjectHeader& h = projectHeader;
    // With no route the index is negative, so count becomes 0 and stage -1 without touching the
    // per-route arrays; both values then make `valid` false.
    const int32_t count = route >= 0 ? h.stageCount[route] : 0;
    const int32_t stage = route >= 0 ? h.currentStage[route] : -1;
    // Guards every stageName and stageDuration access below. The count must lie in 1..kMaxStages
    // and the stage in 0..count-1; with 3 stages, a current stage of 3 is rejected.
    const bool valid = count >= 1 && count <= kMaxStages && stage >= 0 && stage < count;
    setFieldText(kStageNameField, valid ? h.stageName[route][stage] : u"");
    showTravelSectionGroup(1);
    // Moving and deleting a waypoint need a current point only; they do not depend on a valid
    // stage.
    setDisabled(kMoveWaypointToPlaceButton, point ? 0 : 1);
    setDisabled(kDeleteWaypointButton, point ? 0 : 1);
    setDisabled(kDeleteStageButton, panelRoutePointCount() <= 0 ? 1 : 0);
    // A new stage is offered only if the current stage has at least two waypoints and the current
    // point is not already a stage boundary. `valid` and `point` are tested first, so the later
    // calls are skipped without them.
    const bool canSplit = valid && point && currentStageWaypointCount() >= 2 && !isStageBoundary(pointIndex);
    setDisabled(kAddStageButton, canSplit ? 0 : 1);
    // The entries are collected in the shared listTextBuffer, so nothing else may build a list
    // between this call and rebuildChoice. Without a valid stage the loop never runs and the list
    // stays empty.
    beginListText();
    for (int32_t k = 0; valid && k < count; ++k)
        if (!appendListEntry(h.stageName[route][k], 32)) break;
    rebuildChoice(kRouteStageChoice, listTextBuffer, valid ? count : 1);   // no stage: one empty entry
    // The selection is an index into the list just rebuilt, so it is set after the rebuild. Index
    // 0 is the single empty entry when there is no stage.
    setPanelChoice(kRouteStageChoice, valid ? stage : 0);
    // Without a valid stage there is no duration to read, so the row's value is left untouched.
    if (valid) setValueRow(kStageDuration.knob, uint16_t(h.stageDuration[route][stage]));
}

// The four switches of the current and the next point, on rows from `top`.
void paintPointSwitches(int32_t route, const WaypointRecord* point, int32_t pointIndex, int32_t top) {
    for (ViewToggleId id : kPointSwitches) {
        const ViewToggleDef& d = viewToggle(id);
        // Rows are 28 apart and counted from the first box's content. With top 337, row 1 lies at
        // 365 and row 3 at 421, which is 24 below the top of the second box at 397.
        const int32_t y = top + 28 * d.panelRow;
        movePanelControl(d.id, 120, y);
        movePanelControl(d.label, 0, y);
        showControl(d.id, 1);
        paintGround(d.id);
    }
    // Drawn after the loop because drawCaption knows only the label's id; the labels must already
    // stand on their new rows.
    drawCaptions(kSwitchCaptions);
    const ProjectHeader& h = projectHeader;
    // The route index is tested before it is used on routeInUse, and the point before it is read
    // below.
    if (route >= 0 && h.routeInUse[route] == 1 && point) {
        // The stored values do not all map the same way: this switch is on for a non-zero kind,
        // the kind that gets stopover timing in paintTravelPage, while both angular switches are
        // on when their value is 0.
        setToggle(kSupportingPointToggle, point->pointKind != 0);
        setToggle(kAngularAlignmentToggle, point->curvePoint == 0);
        setToggle(kNextAsBasePointToggle, nextPointStopover(h) != 0);
        setToggle(kAngularLayoutToggle, nextPointAngular(h) == 0);
        // The other branch disables all four switches, so they have to be enabled again here once
        // a point is available.
        for (ViewToggleId id : {kAngularAlignmentToggle, kAngularLayoutToggle, kNextAsBasePointToggle}) setDisabled(id, 0);
        setDisabled(kSupportingPointToggle, pointIndex == 0 ? 1 : 0);   // the start point keeps its kind
    } else {
        // Without a usable route and point the switches are only disabled; their on or off state
        // stays as last painted.
        for (ViewToggleId id : kPointSwitches) setDisabled(id, 1);
    }
}

// Takes a reference, so the caller must have ruled out a missing point. Only points with a
// non-zero pointKind get here, and both boxes fill the space from 201 to 337.
void paintStopoverTiming(WaypointRecord& point) {
    drawSectionBox(201, 52, kTextStopoverTimeTitle);
    drawSectionBox(257, 80, kTextStopoverEasingTitle);
    drawRegisteredCaptions({kStay.knob, kEaseIn.knob, kEaseOut.knob});
    showStopoverTimingGroup(1);
    // The rows are enabled on each paint, because a point that reaches this function can always
    // have its timing edited.
    setIdsDisabled(timingGroupIds(TimingGroup::StopoverTiming), 0);
    setValueRow(kEaseIn.knob, point.easeIn);
    setValueRow(kEaseOut.knob, point.easeOut);
    setValueRow(kStay.knob, point.stay);
}

// The stage box is painted in every case, since paintStages copes with a missing point. Below it
// comes one of three layouts: only a hint without a point, a hint plus the switches for pointKind
// 0, or stopover timing plus the switches.
void paintTravelPage() {
    const int32_t route = panelCurrentRoute();
    WaypointRecord* point = panelCurrentWaypoint();
    const int32_t pointIndex = panelCurrentWaypointIndex();
    paintStages(route, point, pointIndex);
    if (!point) {
        drawPointHint(201, false);
        return;
    }
    if (point->pointKind == 0) {
        drawPointHint(201, true);
        drawSectionBox(313, 80, kTextChangeWaypointTitle);
        drawSectionBox(397, 80, kTextNextWaypointTitle);
        // The switches start 24 below the top of their first box: 313 + 24 = 337 here, and 341 +
        // 24 = 365 in the stopover layout, where the timing boxes push everything down by 28.
        paintPointSwitches(route, point, pointIndex, 337);
        return;
    }
    paintStopoverTiming(*point);
    drawSectionBox(341, 80, kTextChangeWaypointTitle);
    drawSectionBox(425, 80, kTextNextWaypointTitle);
    paintPointSwitches(route, point, pointIndex, 365);
}

// ---- 3. Page 1 ------------------------------------------------------------------------------------

void setNoValue(uint32_t fieldId) { setFieldText(fieldId, uiText(kNoValueText)); }

// The two colour rows (the line's colour buttons and their labels) from `row` on, with the slot's colours.
void placeColourRows(int32_t row, int32_t slot) {
    // Smart and expert mode share these controls, smart mode at row 141 and expert mode at 393, so
    // each paint has to move them. The second colour goes 28 lower, at 169 or 421.
    movePanelControl(kLineColour1Button, 120, row);
    movePanelControl(kLineColour2Button, 120, row + 28);
    movePanelControl(kLineColour1.label, 0, row);
    movePanelControl(kLineColour2.label, 0, row + 28);
    // The slot is used as an index unchecked; paintLinePage has already turned away negative ones.
    setSwatch(kLineColour1Button, projectHeader.colour1[slot]);
    setSwatch(kLineColour2Button, projectHeader.colour2[slot]);
}

void paintSmartLine(const WaypointRecord& point, int32_t slot) {
    const ProjectHeader& h = projectHeader;
    drawPanelBox(panelX() + 8, panelY() + 61, 334, 164);
    // Comes before drawCaptions so that the colour captions are drawn at the labels' new
    // positions.
    placeColourRows(141, slot);
    drawCaptions(kSmartCaptions);
    showRouteLineGroup(1);
    // The casts give the braced list one element type, which the loop needs to deduce it from ids
    // of different kinds.
    for (uint32_t id : {uint32_t(kLineStatusChoice), uint32_t(kLineColour1Button), uint32_t(kLineColour2Button)}) paintGround(id);
    paintGroundRun(kSmartModeRadio, kLineSize.minus);
    setPanelChoice(kLineStatusChoice, point.lineSwitch);
    setPanelChoice(kTransport.id, point.transportCategory);
    setKnob(kLineSize.knob, point.lineSize);
    if (point.lineSwitch == 1) {
        setDisabled(kLineColour1Button, 0);
        // The second colour is locked for line kind 1 and for kind 0 without a stripe pattern.
        // Kind 0 with pattern 2, or kind 2, leaves it enabled. enableExpertLine applies the same
        // rule, so a change belongs in both places.
        const bool oneColour = h.lineKind[slot] == 1 || (h.lineKind[slot] == 0 && h.stripePattern[slot] == 0);
        setDisabled(kLineColour2Button, oneColour ? 1 : 0);
        setRunDisabled(kTransport.id, kLineSize.field, 0);
        // The knob works on the stored whole number and the field shows a tenth of it: 25 is shown
        // as 2.5.
        setFieldDouble(kLineSize.field, kTextOnePlaceFormat, point.lineSize / 10.0);
    } else {
        // When lineSwitch is not 1, everything but the status choice is locked and the size reads
        // "---", although the knob still stands at the stored size.
        setRunDisabled(kLineColour1Button, kLineColour2Button, 1);
        setRunDisabled(kTransport.id, kLineSize.field, 1);
        setNoValue(kLineSize.field);
    }
}

// The line body rows' plus and minus buttons, painted as ground.
constexpr uint32_t kBodyStepButtons[] = {kBodyWidth.plus, kBodyWidth.minus, kBodyHeight.plus, kBodyHeight.minus};

// The middle box of expert mode: the line body or the line objects.
void paintLineBody(const WaypointRecord& point, int32_t slot) {
    const ProjectHeader& h = projectHeader;
    // Kind 0 edits the line body, kind 1 the first object group, and other values let the radios
    // pick one of two object groups.
    const int16_t mode = h.lineKind[slot];
    // Points at the style group being edited. The branches below redirect it for objects, and the
    // common code at the end reads texture, surface, width and height through it.
    const StyleGroup* group = &h.bodyGroup[slot];
    if (mode == 0) {
        drawPanelUiText(kTextLineBodyTitle, 0, panelX() + 20, panelY() + 152);
        drawCaption(sceneChoice(kLineBodyProfileChoice).label, kTextBodyCaption);
        for (SceneChoiceId id : {kLineBodyProfileChoice, kLineTextureChoice, kLineShininessChoice}) showControl(id, 1);
        showRun(kBodyWidth.knob, kBodyHeight.field, 1);
        paintGround(kLineShininessChoice);
        for (uint32_t id : kBodyStepButtons) paintGround(id);
        setPanelChoice(kLineBodyProfileChoice, group->form);
    } else {
        if (mode == 1) {
            drawPanelUiText(kTextLineObjectTitle, 0, panelX() + 20, panelY() + 152);
            group = &h.objectGroup1[slot];
        } else {
            // The two radios take the place of the title that the other kinds draw.
            showRun(kLineObject1Radio, kLineObject2Radio, 1);
            paintGroundRun(kLineObject1Radio, kLineObject2Radio);
            // The radio and the group pointer are chosen by the same test on editedObjectGroup; if
            // they differed, the panel would show one group's values under the other's radio.
            selectRadio(h.editedObjectGroup[slot] == 0 ? kLineObject1Radio : kLineObject2Radio);
            group = h.editedObjectGroup[slot] == 0 ? &h.objectGroup1[slot] : &h.objectGroup2[slot];
        }
        // Body and object choice share one label control, so only the text changes with the line
        // kind.
        drawCaption(sceneChoice(kLineBodyProfileChoice).label, kTextObjectCaption);
        showRun(kLineObjectChoice, kLineShininessChoice, 1);
        showRun(kBodyWidth.knob, kBodyHeight.field, 1);
        for (SceneChoiceId id : {kLineObjectChoice, kLineTextureChoice, kLineShininessChoice}) paintGround(id);
        for (uint32_t id : kBodyStepButtons) paintGround(id);
        setPanelChoice(kLineObjectChoice, group->form);
    }
    setPanelChoice(kLineTextureChoice, group->texture);
    setPanelChoice(kLineShininessChoice, group->surface);
    setKnob(kBodyWidth.knob, group->width);
    setKnob(kBodyHeight.knob, group->height);
    if (point.lineSwitch == 1) {
        // Width and height are stored in hundredths: 150 is shown as 1.5. The knobs above take the
        // stored number itself.
        setFieldDouble(kBodyWidth.field, kTextTwoPlacesFormat, group->width / 100.0);
        setFieldDouble(kBodyHeight.field, kTextTwoPlacesFormat, group->height / 100.0);
    } else {
        setNoValue(kBodyWidth.field);
        setNoValue(kBodyHeight.field);
    }
}

// The line-art distance's label: its value, or "---".
void drawArtDistance(const char16_t* text) {
    const PanelLook& look = panelLook();
    // Draws only once the control list, the window and the font exist, so an early call passes
    // without drawing.
    if (editorControlList && mainWindowRecord.mainWindow && look.fonts[1])
        drawLabelTextOnColor(mainWindowRecord.mainWindow, editorControlList, kArtDistance.field, text, look.fonts[1],
                             look.boxColour[0], look.boxColour[1], look.boxColour[2]);
    // Stands outside the test above: the optional textDrawn service is told about the text even
    // when nothing could be drawn.
    if (panelServices().textDrawn) panelServices().textDrawn(kArtDistance.field, 0, 0, text);
}

// The distance is stored in tenths, so 25 is shown as 2.5, with the two-place format.
void drawArtDistanceValue(int32_t slot) { drawArtDistance(formatLabelDouble(kTextTwoPlacesFormat, projectHeader.lineArtDistance[slot] / 10.0)); }

// The enabled state of expert mode by the line change and the line setup.
void enableExpertLine(const WaypointRecord& point, int32_t slot) {
    const ProjectHeader& h = projectHeader;
    // The status choice stays usable in every state, as it is the control that switches the line
    // back on.
    setDisabled(kLineStatusChoice, 0);
    // Locks all other controls and returns early, so the line kind does not matter here. The
    // distance is a drawn label and not a field, hence drawArtDistance and not setNoValue.
    if (point.lineSwitch != 1) {
        setRunDisabled(kLineColour1Button, kLineColour2Button, 1);
        setRunDisabled(kLineKindChoice, kLineShininessChoice, 1);
        setRunDisabled(kBodyWidth.knob, kBodyHeight.field, 1);
        setRunDisabled(kLineStyleChoice, kArtDistance.plus, 1);
        drawArtDistance(uiText(kNoValueText));
        return;
    }
    // Undoes the locking of the branch above; the switch then settles colours, style and distance,
    // which depend on the line kind.
    setRunDisabled(kLineKindChoice, kLineShininessChoice, 0);
    setRunDisabled(kBodyWidth.knob, kBodyHeight.field, 0);
    switch (h.lineKind[slot]) {
    case 1:
    case 2:
        setDisabled(kLineColour1Button, 0);
        setDisabled(kLineColour2Button, h.lineKind[slot] == 1 ? 1 : 0);
        // The stripe pattern is consulted for kind 0 only, so its choice is locked for the object
        // kinds, while the distance always applies to them.
        setDisabled(kLineStyleChoice, 1);
        setRunDisabled(kArtDistance.knob, kArtDistance.plus, 0);
        drawArtDistanceValue(slot);
        break;
    case 0:
        setDisabled(kLineColour1Button, 0);
        setDisabled(kLineStyleChoice, 0);
        // Kind 0 without a pattern has neither a second colour nor a distance; any other pattern
        // brings both back.
        if (h.stripePattern[slot] == 0) {
            setDisabled(kLineColour2Button, 1);
            setRunDisabled(kArtDistance.knob, kArtDistance.plus, 1);
            drawArtDistance(uiText(kNoValueText));
        } else {
            setDisabled(kLineColour2Button, 0);
            setRunDisabled(kArtDistance.knob, kArtDistance.plus, 0);
            drawArtDistanceValue(slot);
        }
        break;
    default: break;   // an unknown setup: left as it is
    }
}

void paintExpertLine(const WaypointRecord& point, int32_t slot) {
    const ProjectHeader& h = projectHeader;
    // The three boxes stack with gaps of 4: 61 to 141, 145 to 309 and 313 to 449. The colour rows
    // at 393 and 421 fall into the last one.
    drawSectionBox(61, 80, kTextLineArtTitle);
    drawSectionBox(145, 164, -1);   // titled by the line setup below
    drawSectionBox(313, 136, kTextExtendedLineTitle);
    placeColourRows(393, slot);
    drawCaptions(kExpertCaptions);
    showLineArtGroup(1);
    for (uint32_t id : {uint32_t(kLineStatusChoice), uint32_t(kLineColour1Button), uint32_t(kLineColour2Button), uint32_t(kLineStyleChoice)})
        paintGround(id);
    paintGroundRun(kArtDistance.minus, kExpertModeRadio);
    setPanelChoice(kLineKindChoice, h.lineKind[slot]);
    // Shows the controls that fit the line kind and fills in their values; enableExpertLine then
    // decides which of them can be used.
    paintLineBody(point, slot);
    enableExpertLine(point, slot);
    setPanelChoice(kLineStatusChoice, point.lineSwitch);
    setPanelChoice(kLineStyleChoice, h.stripePattern[slot]);
    setKnob(kArtDistance.knob, h.lineArtDistance[slot]);
}

void paintLinePage() {
    WaypointRecord* point = panelCurrentWaypoint();
    // The mode radio is set before the checks below, so it follows the point's lineOn even when
    // only a hint is painted.
    if (point) selectRadio(point->lineOn == 1 ? kSmartModeRadio : kExpertModeRadio);
    if (!point) {
        drawPointHint(61, false);
        return;
    }
    // A point of kind 0 gets the hint instead of line settings, so its slot is never looked up.
    if (point->pointKind == 0) {
        drawPointHint(61, true);
        return;
    }
    const int32_t slot = panelCurrentLineSlot();
    if (slot < 0) return;   // a slot outside the table: nothing to show
    if (point->lineOn == 1)
        paintSmartLine(*point, slot);
    else
        paintExpertLine(*point, slot);
}

// ---- 4. Page 2 ------------------------------------------------------------------------------------

void paintProgressionPage() {
    // Not const, because this page can write to the header: see the reset of fadeOffMode below.
    ProjectHeader& h = projectHeader;
    drawSectionBox(61, 164, kTextLineProgressionTitle);
    drawSectionBox(229, 80, kTextLineDesignTitle);
    setSwatch(kWholeRouteColourButton, h.wholeRouteColour);
    drawCaptions(kProgressionCaptions);
    showLineProgressionGroup(1);
    setDisabled(kCourseCalculationChoice, 0);
    // Bit 0 is the progression toggle and bit 1 the course toggle. So 0 means both are off, 1 is
    // progression alone, and 2 or 3 mean that the course is shown.
    const uint8_t flags = progressionFlags(h);
    if (flags == 0) {
        setDisabled(kLineStaticWidthToggle, 1);
        setDisabled(kLineFadeOffChoice, 1);
        setIdsDisabled(kFadeOffLengthIds, 1);
        setDisabled(kLineCourseToggle, 0);
    } else if (flags == 1) {
        setDisabled(kLineStaticWidthToggle, 0);
        setDisabled(kLineFadeOffChoice, 0);
        // The length matters only while a fade-off mode is set, so mode 0 locks its row.
        setIdsDisabled(kFadeOffLengthIds, fadeOffMode(h) != 0 ? 0 : 1);
        // Fade-off and course exclude each other: with progression on, a non-zero fade-off mode
        // locks the course toggle until the mode is back at 0.
        setDisabled(kLineCourseToggle, fadeOffMode(h) == 0 ? 0 : 1);
    } else {
        // The course is shown: fading the line off is not possible with it.
        setDisabled(kLineStaticWidthToggle, 0);
        setDisabled(kLineCourseToggle, 0);
        setDisabled(kLineFadeOffChoice, 1);
        setIdsDisabled(kFadeOffLengthIds, 1);
        // fadeOffMode yields a reference, so painting changes the project itself here: a stored
        // mode of 2 becomes 0. It must happen before the mode is read again for the choice further
        // down.
        fadeOffMode(h) = 0;
        setPanelChoice(kLineFadeOffChoice, 0);
    }
    // The whole-route colour belongs to the course, so it follows bit 1: enabled for flags 2 and
    // 3, locked for 0 and 1.
    setDisabled(kWholeRouteColourButton, (flags & 2) ? 0 : 1);
    setToggle(kLineProgressionToggle, flags & 1);
    setToggle(kLineCourseToggle, (flags & 2) ? 1 : 0);
    setToggle(kLineStaticWidthToggle, routeWidthFollowsRange(h) != 0);
    setPanelChoice(kCourseCalculationChoice, routeCalculation(h));
    setPanelChoice(kLineFadeOffChoice, fadeOffMode(h));
    setValueRow(kFadeOffLength.knob, h.lineFadeOffLength);
    const uint32_t grounded[] = {kLineProgressionToggle, kCourseCalculationChoice, kLineCourseToggle,
                                 kWholeRouteColourButton, kLineStaticWidthToggle,  kFadeOffLength.minus,
                                 kFadeOffLength.plus,     kLineFadeOffChoice};
    for (uint32_t id : grounded) paintGround(id);
}

}  // namespace

// Reads the current page from the project header on each call, draws the strip with that page, and
// then hands over to the one page painter that matches. The page painters fetch route, point and
// slot themselves, so nothing is passed on.
void drawRouteTab() {
    const int16_t page = routePage(projectHeader);
    drawPageStrip(PageStrip::Route, page);
    // The table also holds radios of other strips, so it is filtered down to the Route tab's own.
    for (const PageStripRadioDef& d : kPageStripRadios)
        if (d.strip == PageStrip::Route) paintGround(d.id);
    switch (page) {
    case 0: paintTravelPage(); break;
    case 1: paintLinePage(); break;
    case 2: paintProgressionPage(); break;
    default: break;   // the page strip alone
    }
}
