// easy_stage_panel.cpp: the easy-assist stage panel, which replaces the six
// tabs: the current easy stage (duration, line, transportation) and the object
// and the text at the current waypoint.
//
// The painter only reads the project. Emptying a point's text lines when its
// text is switched off belongs to the switch's command, after its undo step.
#include "editor/panel/side_panel.h"
#include "editor/panel/panel_titles.h"

#include "editor/control_registry.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/header_fields.h"
#include "project/project.h"

namespace {

// The boxes: top, height, title and where the title sits (x offset).
struct EasyBox {
    // top counts from panelY() and titleX from panelX(); drawEasyStagePanel sets the title text 7
    // below top.
    int16_t top, height, title, titleX;
};
// The boxes stack with a gap of 4: the first ends at 15 + 136 = 151 and the next starts at 155.
// Changing one height means moving the tops of the boxes below it, and the preview and frame
// offsets with them.
constexpr EasyBox kEasyBoxes[] = {{15, 136, kTextTravelSectionTitle, 14},
                                   {155, 80, kTextStageRouteLineTitle, 41},
                                   {239, 164, kTextStageTransportTitle, 41},
                                   {407, 108, kTextWaypointObjectTitle, 41},
                                   {519, 108, kTextWaypointTextTitle, 41}};

// The two preview places (box corner) and their frames.
constexpr int32_t kTransportPreviewY = 266, kStopoverPreviewY = 434, kPreviewX = 17;

// The stage panel's controls that go together.
constexpr uint32_t kStageSwitches[] = {kEasyAccelerationToggle, kMoveEasyWaypointToPlaceButton, kDeleteEasyWaypointButton,
                                       kEasyLineShapeToggle, kEasyHeadObjectCheck, kEasyTextCheck,
                                       kEasyStopoverObjectCheck, kEasyTextFontButton};
// Enabled as one row while the stage's motion mode is 1.
constexpr uint32_t kHeadObjectRow[] = {kEasyHeadObjectButton, kEasyCalmMovementChoice, kEasyHeadFadeChoice,
                                       kEasyMotionChoice};
// A compile-time reference, so that the ids of this knob row can fill the constexpr array below.
constexpr const PanelKnobDef& kFlightAltitude = panelKnob(PanelKnob::EasyStageFlightAltitude);
// Kept apart from kHeadObjectRow because it needs more than a head object: the motion mode of the
// stage's first point must also be 1.
constexpr uint32_t kFlightAltitudeRow[] = {kFlightAltitude.knob, kFlightAltitude.minus, kFlightAltitude.plus,
                                           kFlightAltitude.field};
constexpr uint32_t kTextRow[] = {kEasyTextLeftRadio, kEasyTextCentredRadio, kEasyTextRightRadio,
                                 kEasyTextField,     kEasyTextEffectChoice, kEasyTextFadeChoice};
constexpr uint32_t kStopoverObjectRow[] = {kEasyStopoverObjectButton, kEasyPictureEffectChoice, kEasyPictureFadeChoice};
// Put back to entry 0 when there is nothing to show, so that no value of a former point stays in
// them. Disabling is a separate step, done through the row arrays.
constexpr uint32_t kEmptyChoices[] = {kEasyTransportChoice, kEasyHeadFadeChoice,  kEasyMotionChoice,
                                      kEasyTextEffectChoice, kEasyTextFadeChoice, kEasyCalmMovementChoice};
constexpr uint32_t kEmptyToggles[] = {kEasyOwnLineCheck, kEasyHeadObjectCheck, kEasyTextCheck,
                                      kEasyStopoverObjectCheck, kEasyLineShapeToggle, kEasyAccelerationToggle};
// Serves the empty state only. With points these controls are set one by one, because the second
// colour also depends on the transport entry.
constexpr uint32_t kLineRow[] = {kEasyOwnLineCheck, kEasyTransportChoice, kEasyLineColour1Button, kEasyLineColour2Button};

// An empty, unused first text line for the text field when the route has no point.
char16_t emptyTextLine[41];

// The shared record of "no point": every field 0.
const WaypointRecord& noPoint() {
    // A static, so the reference stays valid for as long as a painter holds it.
    static const WaypointRecord kNone{};
    return kNone;
}

GuiWindow* window() { return mainWindowRecord.mainWindow; }

// The text field edits the given 41-unit line (not drawn here: the final drawing does it).
void pointTextField(char16_t* line) {
    // The field edits its buffer in place, so the shared line is cut to an empty string each time
    // it is handed out; otherwise text from an earlier use could show up again.
    if (line == emptyTextLine) emptyTextLine[0] = 0;
    if (editorControlList) setTextFieldBuffer(nullptr, editorControlList, kEasyTextField, line, 41);
}

// The bar goes first and the piece over it. Without a piece the bare bar remains.
void drawEmptyPreview(int32_t y, const uint8_t* piece) {
    drawPreviewBar(panelX() + kPreviewX, panelY() + y);
    if (piece) blitImage(window(), piece, panelX() + kPreviewX, panelY() + y, 96, 71, kImageRgba, nullptr);
}

// A scene object's picture (image objects) or the catalogue preview of its record.
void drawObjectPreview(int32_t y, KST::Object* node, bool picture, const PoolObjectRecord& record,
                       const uint8_t* emptyPiece) {
    // A null node stands for a transport switched off, a missing record and a point without an
    // object alike. The record is not read in that case, so callers may pass noPoint().
    if (!node) {
        drawEmptyPreview(y, emptyPiece);
        return;
    }
    const int32_t x = panelX() + kPreviewX, top = panelY() + y;
    drawPreviewBar(x, top);
    // A picture object is asked for its own pixels through its scene node; for other objects the
    // stored record is enough to find a pool preview. Both services may be unset, and then just
    // the bar drawn above is seen.
    if (picture) {
        ScenePicture p{};
        if (panelServices().scenePicture && panelServices().scenePicture(node, &p)) {
            // Translates the scene's format number into the drawing constant: 1 gives RGB, 2 RGBA
            // and 64 grey. Another number gives 0, and the picture is then left out rather than
            // read with the wrong pixel size.
            const uint32_t format = p.format == 1   ? uint32_t(kImageRgb)
                                    : p.format == 2  ? uint32_t(kImageRgba)
                                    : p.format == 64 ? uint32_t(kImageGrey)
                                                     : 0u;
            if (format) drawPreviewImage(x, top, p.pixels, p.width, p.height, format, true);
        }
    } else if (const uint8_t* preview = panelServices().poolPreview ? panelServices().poolPreview(record) : nullptr) {
        // Pool previews come without a size or format of their own, so they are taken to be 112 x
        // 84 RGBA.
        drawPreviewImage(x, top, preview, 112, 84, kImageRgba, false);
    }
}

// Paints what concerns the stage as a whole. It runs with or without waypoints, so it makes its
// own check of the stage numbers before it indexes the header.
void paintStageRow(bool hasPoints) {
    const ProjectHeader& h = projectHeader;
    // With 3 stages, 0 to 2 are valid current stages. If the test fails, the choice shows entry 0
    // and the duration row is left as it was.
    const bool valid = h.easyStageCount >= 1 && h.easyStageCount <= kMaxEasyStages && h.currentEasyStage >= 0 &&
                       h.currentEasyStage < h.easyStageCount;
    if (valid && editorControlList) {
        // The 50 entry texts stay those rendered at creation; only the count follows.
        resetChoiceButton(editorControlList, -1, -1, -1, -1, ~0u, kEasyStageChoice, -1, h.easyStageCount, -1,
                          keepImage(), keepImage(), keepImage(), keepImage(), keepPointer<const uint8_t* const*>(), -1,
                          keepPointer<int32_t*>());
    }
    setPanelChoice(kEasyStageChoice, valid ? h.currentEasyStage : 0);
    setDisabled(kDeleteEasyStageButton, hasPoints ? 0 : 1);
    // Looks at the last stage, not the current one: with one waypoint there the button is
    // disabled, with two it is enabled.
    setDisabled(kAddEasyStageButton, lastEasyStageWaypointCount() < 2 ? 1 : 0);
    if (valid)
        setValueRow(panelKnob(PanelKnob::EasyStageDuration).knob, uint16_t(h.easyStageDuration[h.currentEasyStage]));
}

// The stage indexes the header arrays unchecked, so the caller must have validated it. Two records
// feed the controls: the stage's first point supplies the head object, its motion and altitude,
// and the current point supplies the text and the stopover object.
void paintWithPoints(int32_t route, int32_t stage) {
    const ProjectHeader& h = projectHeader;
    const int32_t currentIndex = panelCurrentWaypointIndex();
    WaypointRecord* current = panelCurrentWaypoint();
    // With the all-zero record in place of a missing point, the reads below need no null checks
    // and come out as no text and no object.
    const WaypointRecord& cur = current ? *current : noPoint();
    // The line's own 41 units: the field keeps the terminator at capacity - 1, so 40 characters fit.
    pointTextField(current ? current->textLines[0] : emptyTextLine);
    const int32_t startIndex = currentEasyStageStart();
    const WaypointRecord* startRecord = trackRecord(route, startIndex);
    const WaypointRecord& start = startRecord ? *startRecord : noPoint();
    // A negative slot means there is no line to take colours from; both swatches then get 0
    // instead of an out-of-range read.
    const int32_t slot = panelCurrentLineSlot();
    setSwatch(kEasyLineColour1Button, slot >= 0 ? h.colour1[slot] : 0);
    setSwatch(kEasyLineColour2Button, slot >= 0 ? h.colour2[slot] : 0);
    const PanelLook& look = panelLook();
    const bool transportOn = h.easyMotionMode[stage] == 1;
    // The node table is flat, with kMaxTrackPoints entries for each route: point 3 of route 1 is
    // at kMaxTrackPoints + 3. The startRecord test comes first, so a start index without a record
    // is never used here.
    KST::Object* head = transportOn && startRecord ? headObjectNodes[route * kMaxTrackPoints + startIndex] : nullptr;
    drawObjectPreview(kTransportPreviewY, head, start.headObjectKind == 2, start.headObject, look.emptyObjectPreview);
    // The frame starts 3 left of and 3 above the preview corner (17 - 3 = 14, 266 - 3 = 263) and
    // is drawn after the preview. The second frame follows the same rule: 434 - 3 = 431.
    drawPreviewFrame(panelX() + 14, panelY() + 263);
    KST::Object* object = cur.stopoverObjectKind != 0 && current
                              ? stopoverObjectNodes[route * kMaxTrackPoints + currentIndex] : nullptr;
    drawObjectPreview(kStopoverPreviewY, object, cur.stopoverObjectKind == 2, cur.stopoverObject,
                      look.emptyStopoverObjectPreview);
    drawPreviewFrame(panelX() + 14, panelY() + 431);
    setPanelChoice(kEasyTransportChoice, h.easyTransport[stage]);
    setPanelChoice(kEasyHeadFadeChoice, h.easyHeadFade[stage]);
    setPanelChoice(kEasyMotionChoice, headObjectMotionMode(start));
    // The knob shows the stored altitude even while its row is disabled; the number field further
    // down shows 0 in that case.
    setKnob(kFlightAltitude.knob, start.flightAltitude);
    setPanelChoice(kEasyPictureEffectChoice, stopoverObjectEasyEffect(cur));
    setPanelChoice(kEasyPictureFadeChoice, stopoverObjectEasyFade(cur));
    setPanelChoice(kEasyCalmMovementChoice, headObjectCalmMovement(start));
    setToggle(kEasyOwnLineCheck, h.easyLineShown[stage]);
    setToggle(kEasyHeadObjectCheck, h.easyMotionMode[stage]);
    setToggle(kEasyTextCheck, cur.hasText);
    setToggle(kEasyStopoverObjectCheck, cur.stopoverObjectKind != 0);
    setToggle(kEasyLineShapeToggle, h.easySmooth[stage]);
    setToggle(kEasyAccelerationToggle, h.easyEase[stage]);
    // These depend only on there being a point, and nothing below disables them again.
    for (uint32_t id : kStageSwitches) setDisabled(id, 0);
    setDisabled(kEasyOwnLineCheck, 0);
    const bool lineOn = h.easyLineShown[stage] != 0;
    setDisabled(kEasyTransportChoice, lineOn ? 0 : 1);
    setDisabled(kEasyLineColour1Button, lineOn ? 0 : 1);
    // Only odd transport entries use the second colour: entry 3 gives 3 & 1 = 1 and enables the
    // button, entry 2 gives 0 and disables it.
    setDisabled(kEasyLineColour2Button, lineOn && (h.easyTransport[stage] & 1) ? 0 : 1);
    const bool flight = transportOn && headObjectMotionMode(start) == 1;
    for (uint32_t id : kHeadObjectRow) setDisabled(id, transportOn ? 0 : 1);
    for (uint32_t id : kFlightAltitudeRow) setDisabled(id, flight ? 0 : 1);
    setFieldInt(kFlightAltitude.field, kTextPercentFormat, flight ? start.flightAltitude : 0);
    if (cur.hasText != 0) {
        const uint8_t align = textAlignment(cur);
        // Alignments other than 1 and 2 fall back to the left radio, so one radio is selected for
        // every stored value.
        selectRadio(align == 1 ? kEasyTextCentredRadio : align == 2 ? kEasyTextRightRadio : kEasyTextLeftRadio);
        for (uint32_t id : kTextRow) setDisabled(id, 0);
    } else {
        selectRadio(kEasyTextLeftRadio);
        for (uint32_t id : kTextRow) setDisabled(id, 1);
    }
    setPanelChoice(kEasyTextEffectChoice, textEasyEffect(cur));
    setPanelChoice(kEasyTextFadeChoice, textEasyFade(cur));
    for (uint32_t id : kStopoverObjectRow) setDisabled(id, cur.stopoverObjectKind != 0 ? 0 : 1);
}

// Also reached when the route has points but the stage numbers are invalid, so nothing here may
// index the header by stage.
void paintWithoutPoints() {
    pointTextField(emptyTextLine);
    const PanelLook& look = panelLook();
    drawEmptyPreview(kTransportPreviewY, look.emptyObjectPreview);
    drawEmptyPreview(kStopoverPreviewY, look.emptyStopoverObjectPreview);
    drawPreviewFrame(panelX() + 14, panelY() + 263);
    drawPreviewFrame(panelX() + 14, panelY() + 431);
    // Mixing the box colour into both empty previews at 128 dims them like disabled controls. It
    // has to follow the drawing above, which would cover it.
    for (int32_t y : {kTransportPreviewY, kStopoverPreviewY})
        blendWindowRect(window(), panelX() + kPreviewX, panelY() + y, 96, 71, look.boxColour[0], look.boxColour[1],
                        look.boxColour[2], 128);
    setSwatch(kEasyLineColour1Button, 0);
    setSwatch(kEasyLineColour2Button, 0);
    for (uint32_t id : kEmptyChoices) setPanelChoice(id, 0);
    for (uint32_t id : kEmptyToggles) setToggle(id, 0);
    for (uint32_t id : kStageSwitches) setDisabled(id, 1);
    for (uint32_t id : kLineRow) setDisabled(id, 1);
    for (uint32_t id : kHeadObjectRow) setDisabled(id, 1);
    for (uint32_t id : kFlightAltitudeRow) setDisabled(id, 1);
    for (uint32_t id : kTextRow) setDisabled(id, 1);
    for (uint32_t id : kStopoverObjectRow) setDisabled(id, 1);
    setFieldInt(kFlightAltitude.field, kTextPercentFormat, 0);
}

}  // namespace

void drawEasyStagePanel() {
    // paintWithPoints later points the field at the current point's line; until then it must not
    // refer to a line of a removed record.
    pointTextField(emptyTextLine);   // before anything draws it: its record may be gone
    showControl(kCreateStartingPointButton, 0);
    showControl(kMakeStopoverPointButton, 0);
    hideForeignPageControls();
    showEasyStageGroup(1);
    // The boxes are backgrounds, so they come before the captions, previews and values that lie on
    // them.
    for (const EasyBox& b : kEasyBoxes) {
        drawPanelTitledBox(panelX() + 8, panelY() + b.top, 334, b.height);
        drawPanelUiText(b.title, 0, panelX() + b.titleX, panelY() + b.top + 7);
    }
    drawRegisteredCaptions({kEasyLineColour1Button, kEasyStageChoice, panelKnob(PanelKnob::EasyStageDuration).knob, kEasyAccelerationToggle,
                            kEasyTransportChoice, kEasyMotionChoice, panelKnob(PanelKnob::EasyStageFlightAltitude).knob,
                            kEasyTextEffectChoice, kEasyTextFadeChoice});
    const bool hasPoints = panelRoutePointCount() > 0;
    paintStageRow(hasPoints);
    const ProjectHeader& h = projectHeader;
    // The same test as in paintStageRow. It is what allows paintWithPoints to index by stage
    // without checking.
    const bool stageValid = h.easyStageCount >= 1 && h.easyStageCount <= kMaxEasyStages && h.currentEasyStage >= 0 &&
                            h.currentEasyStage < h.easyStageCount;
    if (hasPoints && stageValid)
        paintWithPoints(panelCurrentRoute(), h.currentEasyStage);
    else
        paintWithoutPoints();
}
