// objects_tab.cpp: the Objects tab's head (page strip and dispatch) and the
// pieces its pages share: the current waypoint test, the object preview, the
// sub-page radios and the View and Fade families.
#include "editor/panel/objects_tab.h"

#include "editor/control_registry_pages.h"

#include "editor/control_registry.h"
#include "files/ui_text_ids.h"

#include "editor/preview.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <cmath>
#include <iterator>

namespace {

// Starts empty, so code that uses an entry must test it first, as headObjectInForce does.
ObjectsTabServices gServices{};


// ---- Position family -----------------------------------------------------------------------------

constexpr int32_t kPlacementCaptionTexts[3] = {326, 325, 314};   // "Rotation", "Distance", "Altitude"

// The families' rows are made from the element kinds' knob rows and choices in
// the control registry; each owner's name and side-panel groups, by ObjectOwner.
struct OwnerRows {
    const char* name;
    ElementKind kind;
    PanelGroup position, view, fade;
    // Tells paintViewGroup whether to paint the ground under the view choice; the stopover object
    // is the one owner without it.
    bool viewChoiceGrounded;
};
// Indexed by the number of the ObjectOwner, so the entries must stand in the order of that enum.
// An owner put in the wrong place would get another owner's controls and groups.
constexpr OwnerRows kOwners[] = {
    {"stopover object", ElementKind::StopoverObject, PanelGroup::StopoverObjectPosition,
     PanelGroup::StopoverObjectRotation, PanelGroup::StopoverObjectFade, false},
    {"head object", ElementKind::HeadObject, PanelGroup::HeadObjectPosition, PanelGroup::HeadObjectRotation,
     PanelGroup::HeadObjectFade, true},
    {"free object", ElementKind::FreeObject, PanelGroup::FreeObjectPosition, PanelGroup::FreeObjectRotation,
     PanelGroup::FreeObjectFade, true},
    {"stopover text", ElementKind::StopoverText, PanelGroup::StopoverTextPosition, PanelGroup::StopoverTextRotation,
     PanelGroup::StopoverTextFade, true},
    {"free text", ElementKind::FreeText, PanelGroup::FreeTextPosition, PanelGroup::FreeTextRotation,
     PanelGroup::FreeTextFade, true},
};
constexpr const OwnerRows& ownerRows(ObjectOwner o) { return kOwners[int(o)]; }

// One knob row of the owner: knob, minus, plus, value field and caption (zeros where it has none).
struct FamilyKnob {
    uint32_t knob[3];
    uint32_t field, caption;
};
// A row that the element kind has not registered gives zeros instead of an error. The painting
// code relies on this: a stop field of 0 makes paintFadeGroup leave out the stop row.
constexpr FamilyKnob familyKnob(ObjectOwner o, PageRow row) {
    const int i = pageRowIndex(ownerRows(o).kind, row);
    if (i < 0) return {{0, 0, 0}, 0, 0};
    const PageRowDef& d = kPageRows[i];
    return {{d.knob, d.minus, d.plus}, d.field, d.label};
}
// Built-in arrays cannot be assigned as a whole, so the three ids are copied one by one.
constexpr void copyKnob(uint32_t (&to)[3], const FamilyKnob& k) {
    for (int i = 0; i < 3; ++i) to[i] = k.knob[i];
}

// The Position rows from the first: rotation or longitude, distance or latitude, altitude.
template <typename Family>
constexpr Family positionFamily(ObjectOwner o) {
    // Both family types must begin with name and group, followed by three members that can start
    // empty; the loop then fills captions, knobs and fields.
    Family f{ownerRows(o).name, ownerRows(o).position, {}, {}, {}};
    for (int i = 0; i < 3; ++i) {
        // Counts upwards from Rotation, so Rotation, Distance and Altitude have to stay
        // consecutive in PageRow.
        const FamilyKnob k = familyKnob(o, PageRow(int(PageRow::Rotation) + i));
        f.captions[i] = k.caption;
        copyKnob(f.knobs[i], k);
        f.fields[i] = k.field;
    }
    return f;
}
// Caption 0 belongs to the face-camera choice and captions 1 to 3 to the rotation rows, so knob i
// goes with caption i + 1. RotationX, RotationY and RotationZ must be consecutive in PageRow.
constexpr ViewFamilyRow viewFamily(ObjectOwner o) {
    const PageKind& k = pageKind(ownerRows(o).kind);
    ViewFamilyRow f{ownerRows(o).name, ownerRows(o).view, {k.viewLabel}, k.viewChoice, {}, {}, ownerRows(o).viewChoiceGrounded};
    for (int i = 0; i < 3; ++i) {
        const FamilyKnob r = familyKnob(o, PageRow(int(PageRow::RotationX) + i));
        f.captions[1 + i] = r.caption;
        copyKnob(f.knobs[i], r);
        f.fields[i] = r.field;
    }
    return f;
}
constexpr FadeFamilyRow fadeFamily(ObjectOwner o) {
    const PageKind& k = pageKind(ownerRows(o).kind);
    const FamilyKnob in = familyKnob(o, PageRow::FadeInTime), out = familyKnob(o, PageRow::FadeOutTime),
                     stop = familyKnob(o, PageRow::StopTime);
    // The initialiser follows the member order of FadeFamilyRow. Its empty braces are the three
    // knob arrays, which copyKnob fills right afterwards.
    FadeFamilyRow f{ownerRows(o).name, ownerRows(o).fade, {k.fadeInLabel, in.caption, k.fadeOutLabel, out.caption, stop.caption},
                    k.fadeInChoice, {}, in.field, k.fadeOutChoice, {}, out.field, {}, stop.field};
    copyKnob(f.inKnob, in);
    copyKnob(f.outKnob, out);
    copyKnob(f.stopKnob, stop);
    return f;
}

using O = ObjectOwner;
// placementFamilyRow picks from this table with the fixed positions 0, 1 and 2, so the order here
// and the numbers there must change together.
constexpr PlacementFamilyRow kPlacementFamilies[] = {positionFamily<PlacementFamilyRow>(O::StopoverObject),
                                                     positionFamily<PlacementFamilyRow>(O::HeadObject),
                                                     positionFamily<PlacementFamilyRow>(O::StopoverText)};
// Position 0 is the free object and 1 the free text, as freePositionFamilyRow expects.
constexpr FreePositionFamilyRow kFreePositionFamilies[] = {positionFamily<FreePositionFamilyRow>(O::FreeObject),
                                                           positionFamily<FreePositionFamilyRow>(O::FreeText)};
// This table and kFadeFamilies are indexed directly by ObjectOwner and need an entry for each
// owner in the enum's order.
constexpr ViewFamilyRow kViewFamilies[] = {viewFamily(O::StopoverObject), viewFamily(O::HeadObject),
                                           viewFamily(O::FreeObject), viewFamily(O::StopoverText),
                                           viewFamily(O::FreeText)};
constexpr FadeFamilyRow kFadeFamilies[] = {fadeFamily(O::StopoverObject), fadeFamily(O::HeadObject),
                                           fadeFamily(O::FreeObject), fadeFamily(O::StopoverText),
                                           fadeFamily(O::FreeText)};


// ---- View family ---------------------------------------------------------------------------------

constexpr int32_t kViewCaptionTexts[4] = {218, 327, 328, 329};   // "Face to camera", "Rotation X/Y/Z"


// ---- Fade family ---------------------------------------------------------------------------------

constexpr int32_t kFadeCaptionTexts[5] = {221, 222, 223, 224, 242};


// on means that the row can be used, so it is turned round for setDisabled: true passes 0.
void setRowDisabled(const uint32_t (&knob)[3], uint32_t field, bool on) {
    for (uint32_t id : knob) setDisabled(id, on ? 0 : 1);
    setDisabled(field, on ? 0 : 1);
}

void setFrameField(uint32_t field, int32_t frames) {
    char16_t text[32];
    formatFrameTime(frames, text);
    setFieldText(field, text);
}

GuiWindow* window() { return mainWindowRecord.mainWindow; }

// The scene picture in the preview's format codes; 0 for a format the blitter cannot take.
uint32_t blitFormatOf(int32_t format) {
    switch (format) {
    case 1: return kImageRgb;
    case 2: return kImageRgba;
    case 64: return kImageGrey;
    default: return 0;
    }
}

}  // namespace

// Keeps a copy, so the caller's structure need not live on. What its pointers refer to, such as
// the sequenceRenderActive flag, must stay valid.
void setObjectsTabServices(const ObjectsTabServices& services) { gServices = services; }
const ObjectsTabServices& objectsTabServices() { return gServices; }

// ---- Tab head -------------------------------------------------------------------------------------

void drawObjectsTab() {
    // The page is read once, so the strip and the page drawn below it agree. A number outside 0 to
    // 3 draws no page content.
    const int16_t page = objectsPage(projectHeader);
    drawPageStrip(PageStrip::Objects, page);
    drawPanelBox(panelX() + 146, panelY() + 15, 48, 42);
    switch (page) {
    case 0: drawHeadObjectPage(); break;
    case 1: drawStopoverObjectPage(); break;
    case 2: drawFreeObjectsPage(); break;
    case 3: drawFreeObjectDropPage(); break;
    default: break;   // the page strip alone
    }
}

// ---- Shared pieces ------------------------------------------------------------------------------------

WaypointRecord* objectsStopoverPoint() {
    // Besides testing the point this draws: without a stopover (no point, or pointKind 0) it puts
    // a hint where the page would start and returns null. The flag tells the hint whether there is
    // a point at all. Callers should simply return on null.
    WaypointRecord* point = panelCurrentWaypoint();
    const bool stopover = point && point->pointKind != 0;
    if (stopover) return point;
    drawPointHint(61, point != nullptr);
    return nullptr;
}

void drawObjectPreviewBox(int32_t top, const ObjectPreview& preview) {
    // The picture area starts 3 units inside the frame drawn at the end, at 17 against 14 across
    // and top + 1 against top - 2 down. The frame comes last so that the picture cannot cover it.
    const int32_t x = panelX() + 17, y = panelY() + top + 1;
    drawPreviewBar(x, y);
    switch (preview.kind) {
    case ObjectPreview::Empty:
        if (const uint8_t* piece = panelLook().emptyObjectPreview)
            if (window()) blitImage(window(), piece, x, y, 96, 71, kImageRgba, nullptr);
        break;
    case ObjectPreview::Picture: {
        ScenePicture p{};
        // A missing node, service, picture or usable format each ends the case quietly, leaving
        // the bar and the frame without a picture.
        if (preview.node && panelServices().scenePicture && panelServices().scenePicture(preview.node, &p))
            if (const uint32_t format = blitFormatOf(p.format))
                drawPreviewImage(x, y, p.pixels, p.width, p.height, format, true);
        break;
    }
    case ObjectPreview::Catalogue:
        if (preview.record && panelServices().poolPreview)
            if (const uint8_t* pixels = panelServices().poolPreview(*preview.record))
                drawPreviewImage(x, y, pixels, 112, 84, kImageRgba, false);
        break;
    }
    drawPreviewFrame(panelX() + 14, panelY() + top - 2);
}

void drawPanelSeparator(int32_t top) {
    if (GuiWindow* win = window()) {
        GuiCanvas canvas = windowCanvas(win);
        drawSeparatorLine(canvas, panelX() + 9, panelY() + top, 332);
    }
}

void selectSubPageRadio(ElementKind kind, int32_t page) {
    const uint16_t (&radios)[4] = kSubPageRadioRows[int(kind)].ids;
    for (uint32_t id : radios) paintGround(id);
    // A page outside 0 to 3 has no radio of its own, so the checked marks are cleared one by one
    // instead; otherwise the former choice would still look selected.
    if (page >= 0 && page < 4) {
        selectRadio(radios[page]);
        return;
    }
    ControlList* list = editorControlList;
    for (uint32_t id : radios) {
        const int32_t i = list ? findControl(list, id) : -1;
        if (i >= 0) list->items[i].checked = 0;
    }
}

int32_t truncatedValue(double value) {
    // Cuts towards zero, so 3.7 gives 3 and -3.7 gives -3. NaN, infinities and sizes from 2e9 up
    // give 0, because converting a double that does not fit into int32_t is undefined; 2e9 lies
    // just below the limit of 2147483647.
    return std::isfinite(value) && std::fabs(value) < 2e9 ? int32_t(value) : 0;
}

// ---- Position family ----------------------------------------------------------------------------------

const FreePositionFamilyRow& freePositionFamilyRow(ObjectOwner owner) {
    // Every owner but FreeText gets the free object's row, so callers must pass one of those two.
    return kFreePositionFamilies[owner == ObjectOwner::FreeText ? 1 : 0];
}

const PlacementFamilyRow& placementFamilyRow(ObjectOwner owner) {
    // Owners without a placement row, such as the free object, fall back to the stopover object's,
    // so they must not be passed here.
    return kPlacementFamilies[owner == ObjectOwner::HeadObject ? 1 : owner == ObjectOwner::StopoverText ? 2 : 0];
}

void paintPlacementGroup(ObjectOwner owner, const double values[3], bool disabled) {
    const PlacementFamilyRow& f = placementFamilyRow(owner);
    setPanelGroupVisible(editorControlList, f.group, 1);
    for (const auto& row : f.knobs) {
        paintGround(row[1]);
        paintGround(row[2]);
    }
    for (int k = 0; k < 3; ++k) {
        drawCaption(f.captions[k], kPlacementCaptionTexts[k]);
        for (uint32_t id : f.knobs[k]) setDisabled(id, disabled);
        setDisabled(f.fields[k], disabled);
        // The knob takes the stored value cut to a whole number. The distance and altitude fields
        // below show a hundredth of the full value: 250.5 gives knob 250 and a field value of
        // 2.505 before formatting. Rotation shows the same whole degrees in both.
        setKnob(f.knobs[k][0], truncatedValue(values[k]));
    }
    setFieldInt(f.fields[0], kTextDegreesFormat, truncatedValue(values[0]));
    setFieldDouble(f.fields[1], kTextTwoPlacesFormat, values[1] / 100.0);
    setFieldDouble(f.fields[2], kTextTwoPlacesFormat, values[2] / 100.0);
}

// ---- View family --------------------------------------------------------------------------------------

const ViewFamilyRow& viewFamilyRow(ObjectOwner owner) {
    // An owner beyond the table gives the first row instead of a read past the end; the cast to
    // size_t turns a negative number into a large one, so the one comparison covers both sides.
    return kViewFamilies[size_t(owner) < std::size(kViewFamilies) ? size_t(owner) : 0];
}

void paintViewGroup(ObjectOwner owner, int32_t faceCamera, const double rotation[3], bool disabled) {
    const ViewFamilyRow& f = viewFamilyRow(owner);
    setPanelGroupVisible(editorControlList, f.group, 1);
    for (int k = 0; k < 4; ++k) drawCaption(f.captions[k], kViewCaptionTexts[k]);
    if (f.choiceGrounded) paintGround(f.choice);
    for (const auto& row : f.knobs) {
        paintGround(row[1]);
        paintGround(row[2]);
    }
    // The choice follows the same flag as the rotation rows. A caller that wants it disabled on
    // its own, as for a static free object, has to do so after this function.
    setDisabled(f.choice, disabled);
    for (int k = 0; k < 3; ++k) {
        for (uint32_t id : f.knobs[k]) setDisabled(id, disabled);
        setDisabled(f.fields[k], disabled);
    }
    setPanelChoice(f.choice, faceCamera);
    for (int k = 0; k < 3; ++k) {
        // A null rotation is allowed and reads as zeros. Knob and field share the truncated
        // number, so 45.9 shows as 45 in both.
        const int32_t degrees = truncatedValue(rotation ? rotation[k] : 0.0);
        setKnob(f.knobs[k][0], degrees);
        setFieldInt(f.fields[k], kTextDegreesFormat, degrees);
    }
}

// ---- Fade family --------------------------------------------------------------------------------------

const FadeFamilyRow& fadeFamilyRow(ObjectOwner owner) {
    return kFadeFamilies[size_t(owner) < std::size(kFadeFamilies) ? size_t(owner) : 0];
}

// Paints what it is given and decides nothing about fades itself: the caller works out which rows
// are on and which times are shown. Knobs take the stored times and fields the shown ones, so a
// field can read 0 while its knob keeps the time.
void paintFadeGroup(ObjectOwner owner, const FadeValues& v) {
    const FadeFamilyRow& f = fadeFamilyRow(owner);
    setPanelGroupVisible(editorControlList, f.group, 1);
    for (int k = 0; k < 5; ++k)
        if (f.captions[k]) drawCaption(f.captions[k], kFadeCaptionTexts[k]);
    for (uint32_t id : {f.inChoice, f.outChoice, f.inKnob[1], f.inKnob[2], f.outKnob[1], f.outKnob[2]}) paintGround(id);
    // A stop field of 0 means that this owner has no stop row; its ids are then zeros and must not
    // reach the control calls, here or in the two later tests.
    if (f.stopField)
        for (uint32_t id : f.stopKnob) paintGround(id);
    setDisabled(f.inChoice, v.inChoiceOn ? 0 : 1);
    setDisabled(f.outChoice, v.outChoiceOn ? 0 : 1);
    setRowDisabled(f.inKnob, f.inField, v.inRowOn);
    setRowDisabled(f.outKnob, f.outField, v.outRowOn);
    if (f.stopField) setRowDisabled(f.stopKnob, f.stopField, v.stopRowOn);
    setPanelChoice(f.inChoice, v.inEffect);
    setPanelChoice(f.outChoice, v.outEffect);
    setKnob(f.inKnob[0], v.inTime);
    setKnob(f.outKnob[0], v.outTime);
    setFrameField(f.inField, v.inShown);
    setFrameField(f.outField, v.outShown);
    if (f.stopField) {
        setKnob(f.stopKnob[0], v.stopTime);
        setFrameField(f.stopField, v.stopShown);
    }
}
