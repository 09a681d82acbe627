// objects_free_page.cpp: page 2 of the Objects tab: the free objects (the
// kind of the next one, the sorted list, the selected one's name, animation,
// size and stopover link) and the setting rows that page 3 shares: the row
// grid, the link, and the Position, View, Fade and Effects sub-pages.
#include "editor/panel/objects_tab.h"

#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/preview.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <cmath>

namespace {

constexpr int32_t kListNameUnits = 20;      // a name in the list
// The selected object's size row.
constexpr const PercentRowDef& kObjectSize = percentRow(PercentRow::FreeObjectSize);
constexpr int32_t kNameFieldCapacity = 31;  // the name field: 30 characters and the terminator

// The name field's own buffer while no object is selected.
char16_t gNameFieldBuffer[kNameFieldCapacity];

GuiWindow* window() { return mainWindowRecord.mainWindow; }

// ---- Row grid -----------------------------------------------------------------------------------------

struct KnobRow {
    // Ids of one row's controls. The same shape serves rows built at compile time by knobRowOf and
    // effect rows put together in placeFreeObjectGroups.
    uint32_t knob, minus, plus, field;
};
// r is the top of the row. The value field sits 6 lower than the knob and its buttons, the same
// spacing the size row has in kPagePlaces (337 and 343), so a change here should be made there
// too.
void placeKnobRow(const KnobRow& k, int32_t r) {
    movePanelControl(k.knob, 138, r);
    movePanelControl(k.minus, 120, r);
    movePanelControl(k.plus, 218, r);
    movePanelControl(k.field, 244, r + 6);
}

// The free object's registered page rows, their choices and captions (editor/control_registry.h).
constexpr const PageRowDef& freeObjectRow(PageRow row) { return kPageRows[pageRowIndex(ElementKind::FreeObject, row)]; }
// Valid just for rows that the free object kind has registered: the index goes straight into
// kPageRows, without the test for a negative result that familyKnob in objects_tab.cpp makes. The
// tables below are constexpr, so an unregistered row named there stops the build instead of
// reading outside the table.
constexpr KnobRow knobRowOf(PageRow row) {
    return {freeObjectRow(row).knob, freeObjectRow(row).minus, freeObjectRow(row).plus, freeObjectRow(row).field};
}
constexpr const PageKind& kFreeObjectKind = pageKind(ElementKind::FreeObject);
constexpr KnobRow kPositionRows[3] = {knobRowOf(PageRow::Rotation), knobRowOf(PageRow::Distance),
                                      knobRowOf(PageRow::Altitude)};
constexpr uint32_t kPositionCaptions[3] = {freeObjectRow(PageRow::Rotation).label, freeObjectRow(PageRow::Distance).label,
                                           freeObjectRow(PageRow::Altitude).label};
constexpr KnobRow kViewRows[3] = {knobRowOf(PageRow::RotationX), knobRowOf(PageRow::RotationY),
                                  knobRowOf(PageRow::RotationZ)};
// Four captions for three knob rows: the first belongs to the view choice on row 0, which is why
// placeFreeObjectGroups puts kViewRows[k] on row k + 1.
constexpr uint32_t kViewCaptions[4] = {kFreeObjectKind.viewLabel, freeObjectRow(PageRow::RotationX).label,
                                       freeObjectRow(PageRow::RotationY).label, freeObjectRow(PageRow::RotationZ).label};
// The order is the order on screen: entry k is placed on row k, so it must match the choice and
// knob rows that placeFreeObjectGroups sets on rows 0 to 4.
constexpr uint32_t kFadeCaptions[5] = {kFreeObjectKind.fadeInLabel, freeObjectRow(PageRow::FadeInTime).label,
                                       kFreeObjectKind.fadeOutLabel, freeObjectRow(PageRow::FadeOutTime).label,
                                       freeObjectRow(PageRow::StopTime).label};

// ---- Position group ---------------------------------------------------------------------------------

constexpr int32_t kLongitudeText = 315, kLatitudeText = 316, kAltitudeText = 314;
// These replace the longitude and latitude captions when the element is static or the project has
// a flat map.
constexpr int32_t kHorizontalText = 312, kVerticalText = 313;

// One axis of a flat-map position: clamped into the map's extent and written
// back; an extent without room (maximum not above minimum, or maximum 0) leaves
// the record as it is and the field reads "---".
void paintFlatMapAxis(double& stored, double minimum, double maximum, uint32_t knob, uint32_t field) {
    // Written as a negation so that an extent holding NaN also ends up here. A maximum of 0 is
    // turned away even when the minimum is below it, because the percentage further down divides
    // by the maximum.
    if (!(maximum > minimum) || maximum == 0.0) {
        setKnob(knob, truncatedValue(3600.0 * stored));
        setFieldText(field, uiText(kTextNoValue));
        return;
    }
    // stored is a reference into the element's own position, so painting the page can change the
    // project's data, not just the display.
    if (stored < minimum) stored = minimum;
    if (stored > maximum) stored = maximum;
    // The knob counts 3600 steps to one stored unit, while the field shows a percentage of the
    // maximum: with a maximum of 2.0, a stored 1.5 gives knob 5400 and field value 75.
    setKnob(knob, truncatedValue(3600.0 * stored));
    setFieldDouble(field, kTextTwoPlacesFormat, 100.0 * stored / maximum);
}

// The first two position knobs serve static, flat-map and longitude/latitude values in turn, so
// paintFreePositionGroup sets their range again on each paint of a selected element, before it
// sets their value.
void setKnobRange(uint32_t knob, int32_t minimum, int32_t maximum) {
    if (!editorControlList) return;
    setKnobMin(window(), editorControlList, knob, minimum);
    setKnobMax(window(), editorControlList, knob, maximum);
}

}  // namespace

// ---- Position of a free element ------------------------------------------------------------------------

void paintFreePositionGroup(ObjectOwner owner, double* p, bool isStatic) {
    // p points to the element's three position numbers, or is null when nothing is selected. Their
    // unit depends on the case: a static element uses 0 to 100 on two axes, a flat map uses map
    // units, and otherwise the first two are degrees. The third is the altitude, which a static
    // element does not show.
    const ProjectHeader& h = projectHeader;
    const FreePositionFamilyRow& f = freePositionFamilyRow(owner);
    const uint32_t(&k)[3][3] = f.knobs;
    // With nothing selected the group still appears, with its default captions, but it is disabled
    // and reads zero. The knob ranges stay as the last element left them, which does no harm
    // because 0 lies inside each of the ranges set further down.
    if (!p) {
        drawCaption(f.captions[0], kLongitudeText);
        drawCaption(f.captions[1], kLatitudeText);
        drawCaption(f.captions[2], kAltitudeText);
        setPanelGroupVisible(editorControlList, f.group, 1);
        for (const auto& row : k) {
            paintGround(row[1]);
            paintGround(row[2]);
        }
        for (int r = 0; r < 3; ++r) {
            for (uint32_t id : k[r]) setDisabled(id, 1);
            setDisabled(f.fields[r], 1);
            setKnob(k[r][0], 0);
        }
        setFieldInt(f.fields[0], kTextIntFormat, 0);
        setFieldInt(f.fields[1], kTextIntFormat, 0);
        setFieldDouble(f.fields[2], kTextTwoPlacesFormat, 0.0);
        return;
    }
    const bool flatMap = h.flatMapMode == 1;
    drawCaption(f.captions[0], isStatic || flatMap ? kHorizontalText : kLongitudeText);
    drawCaption(f.captions[1], isStatic || flatMap ? kVerticalText : kLatitudeText);
    // A static element gets no altitude caption, to match the altitude row hidden below.
    if (!isStatic) drawCaption(f.captions[2], kAltitudeText);
    setPanelGroupVisible(editorControlList, f.group, 1);
    for (int r = 0; r < 2; ++r) {
        paintGround(k[r][1]);
        paintGround(k[r][2]);
    }
    if (isStatic) {
        // This has to follow setPanelGroupVisible, which acts on the whole group including this
        // row. In the other order the altitude controls could come back for a static element.
        for (uint32_t id : k[2]) showControl(id, 0);
        showControl(f.fields[2], 0);
    } else {
        paintGround(k[2][1]);
        paintGround(k[2][2]);
    }
    for (int r = 0; r < 3; ++r) {
        // Undoes the disabling that the branch without an element does; otherwise the controls
        // would stay dead after a selection. The altitude row is included even when it is hidden.
        for (uint32_t id : k[r]) setDisabled(id, 0);
        setDisabled(f.fields[r], 0);
    }

    if (isStatic) {
        // The knobs turn in hundredths, so 0 to 10000 covers 0 to 100: a stored 37.5 gives knob
        // 3750, and the field shows the stored number itself. The third number is neither read nor
        // changed here.
        setKnobRange(k[0][0], 0, 10000);
        setKnobRange(k[1][0], 0, 10000);
        setKnob(k[0][0], truncatedValue(100.0 * p[0]));
        setKnob(k[1][0], truncatedValue(100.0 * p[1]));
        setFieldDouble(f.fields[0], kTextTwoPlacesFormat, p[0]);
        setFieldDouble(f.fields[1], kTextTwoPlacesFormat, p[1]);
        return;
    }
    // One range fits both remaining cases. For longitudes it is 180 degrees times 60 minutes; on a
    // flat map, at 3600 steps to a unit, it is 3 units to either side of zero.
    setKnobRange(k[0][0], -10800, 10800);
    if (flatMap) {
        setKnobRange(k[1][0], -10800, 10800);
        const double* e = h.flatMapExtent;   // minimum x, minimum y, maximum x, maximum y
        paintFlatMapAxis(p[0], e[0], e[2], k[0][0], f.fields[0]);
        paintFlatMapAxis(p[1], e[1], e[3], k[1][0], f.fields[1]);
    } else {
        // Latitudes end at the poles: the knob turns in minutes between -90 and 90 degrees.
        setKnobRange(k[1][0], -5400, 5400);
        char16_t text[64];
        // The knob holds whole minutes, so 12.5 degrees becomes 750, while the text is formatted
        // from the unrounded value. The one text buffer is used for the longitude first and then
        // for the latitude, so each must be handed to its field before the next is formatted.
        setKnob(k[0][0], truncatedValue(60.0 * p[0]));
        formatLongitudeText(text, p[0]);
        setFieldText(f.fields[0], text);
        setKnob(k[1][0], truncatedValue(60.0 * p[1]));
        formatLatitudeText(text, p[1]);
        setFieldText(f.fields[1], text);
    }
    // The altitude knob takes the stored number as it is and the field shows a hundredth of it:
    // 250 gives knob 250 and field value 2.5. No range is set for this knob here.
    setKnob(k[2][0], truncatedValue(p[2]));
    setFieldDouble(f.fields[2], kTextTwoPlacesFormat, p[2] / 100.0);
}

FadeValues freeElementFade(bool selected, int32_t inEffect, int32_t inTime, int32_t outEffect, int32_t outTime,
                           int32_t stopTime) {
    // Zero-initialised, so the early return for no selection gives zero times and effects with the
    // choices and rows switched off.
    FadeValues v{};
    if (!selected) return v;
    v.inEffect = inEffect;
    v.outEffect = outEffect;
    // The shown time is the stored time even while the effect is none and its row is disabled:
    // effect 0 with a time of 50 still displays 50 frames. The stopover object page differs and
    // shows 0 there.
    v.inTime = v.inShown = inTime;
    v.outTime = v.outShown = outTime;
    v.stopTime = v.stopShown = stopTime;
    v.inChoiceOn = v.outChoiceOn = v.stopRowOn = true;
    v.inRowOn = inEffect != 0;
    v.outRowOn = outEffect != 0;
    return v;
}

namespace {

// The casts read the stored times as unsigned 16-bit numbers, so a field holding -25536 counts as
// 40000 frames. The call with false gives the disabled, zeroed group for no selection.
void paintFade(FreeObjectRecord* o) {
    paintFadeGroup(ObjectOwner::FreeObject,
                   o ? freeElementFade(true, o->fadeInEffect, uint16_t(o->fadeIn), o->fadeOutEffect, uint16_t(o->fadeOut),
                                       uint16_t(o->stop))
                     : freeElementFade(false, 0, 0, 0, 0, 0));
}

// ---- Page 2 -------------------------------------------------------------------------------------------

constexpr const PageControlDef& kNameField = pageControl(kFreeObjectNameField);
// Entries are control, x and y for the fixed upper part of the page; placeFreeObjectGroups places
// the sub-page controls below it. Most captions lie 2 lower than their control, as 87 against 85
// for the kind choice.
constexpr PanelPlace kPagePlaces[] = {
    {kNewFreeObjectKindChoice, 120, 85},
    {kFreeObjectListChoice, 120, 113},
    {kFreeObjectNameField, 128, 148},
    {kAddFreeObjectButton, 120, 197},
    {kChangeFreeObjectButton, 120, 225},
    {kDeleteFreeObjectButton, 120, 253},
    {kFreeObjectAnimationToggle, 120, 281},
    {kFreeObjectStaticSizeToggle, 120, 309},
    {kObjectSize.knob, 138, 337},
    {kObjectSize.minus, 120, 337},
    {kObjectSize.plus, 218, 337},
    {kObjectSize.field, 244, 343},
    {kSetFreeObjectLinkButton, 20, 393},
    {kShowFreeObjectLinkButton, 125, 393},
    {kDeleteFreeObjectLinkButton, 230, 393},
    {elementChoice(kNewFreeObjectKindChoice).label, 0, 87},
    {elementChoice(kFreeObjectListChoice).label, 0, 115},
    {kNameField.label, 0, 143},
    {elementToggle(kFreeObjectAnimationToggle).label, 0, 283},
    {elementToggle(kFreeObjectStaticSizeToggle).label, 0, 311},
    {kObjectSize.label, 0, 339},
};
constexpr uint32_t kCaptions[][2] = {{kNameField.label, uint32_t(kNameField.caption)}};
constexpr uint32_t kGrounded[] = {kFreeObjectListChoice,       kShowFreeObjectLinkButton,  kSetFreeObjectLinkButton,
                                  kDeleteFreeObjectLinkButton, kNewFreeObjectKindChoice,   kFreeObjectAnimationToggle,
                                  kFreeObjectStaticSizeToggle, kAddFreeObjectButton,       kDeleteFreeObjectButton,
                                  kChangeFreeObjectButton,     kObjectSize.minus,          kObjectSize.plus};
// Each box is given by top, height and title, and the next one starts 4 below its end: 61 + 108 =
// 169, then 173. A change of one height therefore means moving the boxes and the controls beneath
// it.
constexpr SectionBox kBoxes[] = {{61, 108, kTextFreeObjectSettingsTitle},
                                 {173, 192, kTextFreeObjectSelectionTitle},
                                 {369, 52, kTextLinkToStopoverTitle},
                                 {425, 192, kTextFreeObjectOptionsTitle}};

// The object list: every free object's name in index order, sorted; the table
// maps each entry to its object.
void paintObjectList(int32_t count, int32_t selected) {
    beginListText();
    int32_t listed = 0;
    // Ends at the first name that appendListEntry refuses, so listed agrees with the text
    // collected so far and entry i is still object i. Skipping a name and going on would shift the
    // entries after it.
    for (int32_t i = 0; i < count; ++i) {
        if (!appendListEntry(freeObjectRecords[i].poolRecord.displayName, kListNameUnits)) break;
        ++listed;
    }
    fillListChoice(kFreeObjectListChoice, listed, selected);
}

}  // namespace

// ---- Shared with page 3 -----------------------------------------------------------------------------------

int32_t panelFreeObjectCount() {
    // Holds the header's count within 0 to kMaxFreeObjects, so that callers can use it as the loop
    // limit for freeObjectRecords: -1 becomes 0, and a larger count becomes the maximum.
    const int32_t n = projectHeader.freeObjectCount;
    return n < 0 ? 0 : n > kMaxFreeObjects ? kMaxFreeObjects : n;
}

// Null when the current index is negative or not below the limited count. The painting functions
// of this page take that null to mean that nothing is selected.
FreeObjectRecord* panelSelectedFreeObject() {
    const int32_t i = projectHeader.currentFreeObject;
    return i >= 0 && i < panelFreeObjectCount() ? &freeObjectRecords[i] : nullptr;
}

// The caller first collects the texts with beginListText and appendListEntry and passes their
// number. With no entries the list is started again with a single "no value" text, selection 0 and
// a null sort table, so the control still has something to show.
void fillListChoice(uint32_t id, int32_t entries, int32_t selected) {
    ControlList* list = editorControlList;
    if (!list || findControl(list, id) < 0) return;
    // The control's old bitmaps are released before it is reset with a new entry count, and the
    // skin is then rendered again below.
    freeControlBitmaps(list, id);
    int32_t* table = nullptr;
    if (entries > 0) {
        table = sortListText(entries, 0);
    } else {
        beginListText();
        appendListEntry(uiText(kTextNoValue), kListNameUnits);
        entries = 1;
        selected = 0;
    }
    resetChoiceButton(list, -1, -1, -1, -1, ~0u, id, selected, entries, -1, keepImage(), keepImage(), keepImage(),
                      keepImage(), keepPointer<const uint8_t* const*>(), -1, table);
    // Reads the shared listTextBuffer, so no other list may be started between collecting the
    // entries and this call.
    renderChoiceButtonSkinOnFirstDraw(list, id, listTextBuffer, entries);
}

// Y is the top of row 0, rows are 28 apart, and the sub-page radios stand one row above. For 477
// that gives radios at 449 and rows at 477, 505, 533, 561 and 589. The four sub-pages share these
// rows, so their controls overlap and depend on just one group being visible.
void placeFreeObjectGroups(int32_t Y) {
    for (int k = 0; k < 4; ++k) movePanelControl(kSubPageRadioRows[int(ElementKind::FreeObject)].ids[k], 20 + 79 * k, Y - 28);
    const auto row = [Y](int k) { return Y + 28 * k; };
    for (int k = 0; k < 3; ++k) {
        placeKnobRow(kPositionRows[k], row(k));
        movePanelControl(kPositionCaptions[k], 0, row(k) + 2);
    }
    movePanelControl(kFreeObjectKind.viewChoice, 120, row(0));
    for (int k = 0; k < 4; ++k) movePanelControl(kViewCaptions[k], 0, row(k) + 2);
    for (int k = 0; k < 3; ++k) placeKnobRow(kViewRows[k], row(k + 1));
    movePanelControl(kFreeObjectKind.fadeInChoice, 120, row(0));
    placeKnobRow(knobRowOf(PageRow::FadeInTime), row(1));
    movePanelControl(kFreeObjectKind.fadeOutChoice, 120, row(2));
    placeKnobRow(knobRowOf(PageRow::FadeOutTime), row(3));
    placeKnobRow(knobRowOf(PageRow::StopTime), row(4));
    for (int k = 0; k < 5; ++k) movePanelControl(kFadeCaptions[k], 0, row(k));
    // Effects: the choice, then each effect's switch, knob rows and mode on rows 1-4.
    const EffectsFamilyRow& f = effectsFamilyRow(EffectsOwner::FreeObject);
    movePanelControl(f.base, 120, row(0));
    movePanelControl(f.captionBase, 0, row(0));
    for (int e = 0; e < kEffectCount; ++e) {
        // The effects lie on top of one another on the same rows. Row 1 has the switch, the knobs
        // start at row 2 and a mode takes row 4, which leaves room for two knob rows in an effect
        // that has a mode.
        const EffectRow& x = effectRow(e);
        movePanelControl(f.base + x.onOff, 120, row(1));
        movePanelControl(f.captionBase + x.title, 0, row(1));
        for (int32_t k = 0; k < x.knobCount; ++k) {
            const EffectKnobRow& r = x.knobs[k];
            placeKnobRow({f.base + r.knob, f.base + r.minus, f.base + r.plus, f.valueFields[r.field]}, row(2 + k));
            movePanelControl(f.captionBase + r.caption, 0, row(2 + k));
        }
        // The ids are offsets from f.base, and offset 0 is the effect choice itself, so 0 can
        // stand for "no mode". Without the test that choice would be moved down to row 4.
        if (x.mode) {
            movePanelControl(f.base + x.mode, 120, row(4));
            movePanelControl(f.captionBase + x.modeCaption, 0, row(4));
        }
    }
}

// Must run after paintFreeObjectHead, which enables the three link buttons for a selected object;
// this then disables showing and deleting when there is no link, while setting one stays possible.
// With no object the head has already disabled them.
void paintFreeObjectLink(FreeObjectRecord* o) {
    if (!o) return;
    // A link to a stopover point that no longer exists is dropped.
    if (o->linkedStopoverSerial != -1 && findWaypointIndexBySerial(o->linkedStopoverSerial) < 0) {
        // Both fields are reset in the record itself, so merely painting the page removes a dead
        // link from the project.
        o->linkedStopoverSerial = -1;
        o->linkCompanion = -1;
    }
    if (o->linkedStopoverSerial == -1) {
        setDisabled(kShowFreeObjectLinkButton, 1);
        setDisabled(kDeleteFreeObjectLinkButton, 1);
    }
}

void paintFreeObjectHead(FreeObjectRecord* o) {
    setDisabled(kFreeObjectNameField, o ? 0 : 1);
    for (PageControlId id : {kShowFreeObjectLinkButton, kSetFreeObjectLinkButton, kDeleteFreeObjectLinkButton})
        setDisabled(id, o ? 0 : 1);
    for (uint32_t id : {uint32_t(kFreeObjectStaticSizeToggle), uint32_t(kObjectSize.knob), uint32_t(kObjectSize.minus),
                        uint32_t(kObjectSize.plus), uint32_t(kObjectSize.field)})
        setDisabled(id, o ? 0 : 1);
    // Needs an object whose kind is even. Odd kinds are the ones freeObjectPreview shows as a
    // scene picture; kind 2 can have its animation switched, kind 3 cannot.
    setDisabled(kFreeObjectAnimationToggle, o && (o->objectKind & 1) == 0 ? 0 : 1);
    setToggle(kFreeObjectAnimationToggle, o ? o->animationOn : 0);
    setToggle(kFreeObjectStaticSizeToggle, o ? o->sizeStatic : 0);
    if (editorControlList) {
        // The field is handed the record's own displayName, which must therefore have room for
        // kNameFieldCapacity characters. Without an object it gets the private buffer, emptied so
        // that no earlier text appears, and so it no longer refers to a record.
        char16_t* buffer = o ? o->poolRecord.displayName : gNameFieldBuffer;
        if (!o) gNameFieldBuffer[0] = 0;
        setTextFieldBuffer(window(), editorControlList, kFreeObjectNameField, buffer, kNameFieldCapacity);
    }
    setKnob(kObjectSize.knob, o ? o->size : 0);
    setFieldInt(kObjectSize.field, kTextPercentFormat, o ? o->size : 0);
}

ObjectPreview freeObjectPreview(FreeObjectRecord* o) {
    if (!o) return {};
    // The node is found by the record's position in the array, so o must point into
    // freeObjectRecords and not at a copy.
    if (o->objectKind & 1) return {ObjectPreview::Picture, FreeObjectSceneNodes[o - freeObjectRecords], nullptr};
    return {ObjectPreview::Catalogue, nullptr, &o->poolRecord};
}

void paintFreeObjectSubPage(FreeObjectRecord* o) {
    const bool none = o == nullptr;
    switch (freeObjectPage(projectHeader)) {
    case 0: paintFreePositionGroup(ObjectOwner::FreeObject, o ? o->freeObjectPosition : nullptr, o && o->objectVariant == 1); break;
    case 1: {
        const double zeros[3] = {0, 0, 0};
        paintViewGroup(ObjectOwner::FreeObject, o ? o->faceCamera : 0, o ? o->freeObjectRotation : zeros, none);
        // Has to come after paintViewGroup, which enables the choice whenever an object is
        // selected.
        if (o && o->objectVariant == 1) setDisabled(kFreeObjectKind.viewChoice, 1);   // a static object faces the view
        break;
    }
    case 2: paintFade(o); break;
    case 3:
        paintEffectsGroup(EffectsOwner::FreeObject, freeObjectEffectShown(projectHeader),
                          effectValuesOf(o ? o->effects : nullptr), none);
        break;
    default: break;
    }
}

// Controls are placed and the list is filled before the group is shown and painted. The single
// selection pointer o is fetched once and handed on, so the head, preview, link and sub-page agree
// on the same object or on none.
void drawFreeObjectsPage() {
    FreeObjectRecord* o = panelSelectedFreeObject();
    placeOnPanel(kPagePlaces);
    placeFreeObjectGroups(477);
    drawSectionBoxes(kBoxes, 470);
    for (const auto& c : kCaptions) drawCaption(c[0], int32_t(c[1]));
    drawRegisteredCaptions({kNewFreeObjectKindChoice, kFreeObjectListChoice, kFreeObjectStaticSizeToggle, kFreeObjectAnimationToggle, kObjectSize.knob});
    const int32_t count = panelFreeObjectCount();
    paintObjectList(count, o ? projectHeader.currentFreeObject : 0);

    showFreeObjectGroup(1);
    for (uint32_t id : kGrounded) paintGround(id);
    selectSubPageRadio(ElementKind::FreeObject, freeObjectPage(projectHeader));
    setDisabled(kDeleteFreeObjectButton, o ? 0 : 1);
    setDisabled(kChangeFreeObjectButton, o ? 0 : 1);
    setPanelChoice(kNewFreeObjectKindChoice, projectHeader.newFreeObjectKind);
    paintFreeObjectHead(o);
    drawObjectPreviewBox(199, freeObjectPreview(o));
    setPanelChoice(kFreeObjectListChoice, o ? projectHeader.currentFreeObject : 0);
    paintFreeObjectLink(o);
    paintFreeObjectSubPage(o);
}
