// main_controls_element_tables.cpp: the controls of the object and text
// pages: the own controls of the stopover object, head object, stopover text,
// free objects and free texts, the text settings and the object catalogue,
// and the four sub-pages (Position, View, Fade, Effects) that the five
// element kinds share, expanded by code from one table of ids per kind.
//
// Sections
//   1. Own controls of each page
//   2. The element kinds' ids
//   3. The sub-page pattern
//   4. Creation order of each part
#include "app/controls/main_controls_rows.h"

#include "editor/control_registry.h"

namespace main_controls {
namespace {

// ---- 1. Own controls ---------------------------------------------------------------------------

const Row kStopoverObjectOwn[] = {
    elementChoiceRow(kStopoverObjectKindChoice),
    pageControlRow(kStopoverObjectButton),
    elementToggleRow(kStopoverObjectAnimationToggle),
    elementToggleRow(kStopoverObjectStaticSizeToggle),
    percentSetting(PercentRow::StopoverObjectSize),
};
// Captions of the stopover object page. They sit in their own table because appendElementPart puts
// the sub-page radios and the Position and View controls between the own controls and these
// labels, so merging the two tables would change the creation order.
const Row kStopoverObjectOwnLabels[] = {
    elementChoiceLabel(kStopoverObjectKindChoice), elementToggleLabel(kStopoverObjectAnimationToggle),
    elementToggleLabel(kStopoverObjectStaticSizeToggle), percentLabel(PercentRow::StopoverObjectSize),
};

// Of these nine controls, the object button, the automatic-direction toggle and the calm-movement
// choice have no counterpart in the label table that follows; the other six do.
const Row kHeadObjectOwn[] = {
    elementChoiceRow(kHeadObjectKindChoice),
    pageControlRow(kHeadObjectButton),
    elementToggleRow(kHeadObjectAutoDirectionToggle),
    elementChoiceRow(kHeadObjectCalmMovementChoice),
    elementChoiceRow(kHeadObjectMotionChoice),
    percentSetting(PercentRow::HeadObjectFlightAltitude),
    elementToggleRow(kHeadObjectContinueToggle),
    elementToggleRow(kHeadObjectStaticSizeToggle),
    percentSetting(PercentRow::HeadObjectSize),
};
const Row kHeadObjectOwnLabels[] = {
    elementChoiceLabel(kHeadObjectKindChoice), elementChoiceLabel(kHeadObjectMotionChoice), percentLabel(PercentRow::HeadObjectFlightAltitude),
    elementToggleLabel(kHeadObjectContinueToggle), elementToggleLabel(kHeadObjectStaticSizeToggle),
    percentLabel(PercentRow::HeadObjectSize),
};

// The text alignment radios show the images of the easy-assist radios 5301-5303.
constexpr Row alignRadio(uint16_t id, int x, YPlace y, int index, uint16_t imagesOf) {
    // Index 0 of the group of three starts checked, so a text block opens with its first alignment
    // selected.
    Row row = radio(id, Shape::SharedIconRadio, xs(x), y, 28, 24, index, 3, Source::None, index == 0);
    // For this shape the label field holds the id of the radio whose images are reused, not a
    // caption id: the callers pass 5301, 5302 and 5303 for index 0, 1 and 2.
    row.label = imagesOf;
    return row;
}
// One of a pair of radios. The caller sets the checked state and must give 1 to exactly one of the
// two; appendTextBlock checks index 0.
constexpr Row halfRadio(uint16_t id, int x, int w, YPlace y, int index, int32_t checked) {
    return radio(id, Shape::Radio, xs(x), y, w, 24, index, 2, Source::None, checked);
}

// A table with a single row, kept as an array so that appendRows can take it like the others.
const Row kStopoverTextOwn[] = {pageControlRow(kStopoverTextSwitch)};

const Row kTextSettings[] = {
    from(pageControlRow(kFontStyleChoice), Source::CurrentFontStyle),
    pageControlRow(kLoadFontStyleButton),
    pageControlRow(kSaveFontStyleButton),
    pageControlLabel(kFontStyleChoice),
};

const Row kFreeObjectOwn[] = {
    elementChoiceRow(kNewFreeObjectKindChoice),
    elementChoiceRow(kFreeObjectListChoice),
    pageControlRow(kFreeObjectNameField),
    pageControlRow(kAddFreeObjectButton),
    pageControlRow(kChangeFreeObjectButton),
    pageControlRow(kDeleteFreeObjectButton),
    elementToggleRow(kFreeObjectAnimationToggle),
    elementToggleRow(kFreeObjectStaticSizeToggle),
    percentSetting(PercentRow::FreeObjectSize),
    pageControlRow(kSetFreeObjectLinkButton),
    pageControlRow(kShowFreeObjectLinkButton),
    pageControlRow(kDeleteFreeObjectLinkButton),
};
// Six labels for twelve controls: the six buttons have none. They are created only after the
// radios and the Position and View controls of the page.
const Row kFreeObjectOwnLabels[] = {
    elementChoiceLabel(kNewFreeObjectKindChoice), elementChoiceLabel(kFreeObjectListChoice), pageControlLabel(kFreeObjectNameField),
    elementToggleLabel(kFreeObjectAnimationToggle), elementToggleLabel(kFreeObjectStaticSizeToggle),
    percentLabel(PercentRow::FreeObjectSize),
};

// Placed from the object strip: the strip starts at VY + 88 and is 115 high, so it ends at VY +
// 203, and the bar at VY + 204 follows directly below with the same left edge and width. Move or
// resize both together.
constexpr Row stripScrollBar() {
    Row row = sized(base(3702, Shape::ScrollBar, xl(8), vy(84 + 120)), 200, 10);
    row.minimum = 100;   // total
    row.maximum = 200;   // visible
    row.callback = "drawCatalogueItems";
    return row;
}
constexpr Row objectStrip() {
    Row row = sized(base(3704, Shape::DragSource, xl(8), vy(88)), 200, 115);
    row.value = 75;   // drag-image opacity
    row.callback = "objectListNoopCallback";
    row.callback2 = "onObjectListMouse";
    return row;
}

// A catalogue choice or toggle of the registry (editor/control_registry_pages.h) and its caption label.
constexpr Row catalogueRow(CatalogueControlId id) {
    // The area decides how d.x and d.y are read. On the side panel d.y is a row number, in the
    // view area it is pixels below VY. Outside the side panel and the left view area, d.x is a
    // positive distance from the right edge, so 200 becomes W - 200.
    const CatalogueControlDef& d = catalogueControl(id);
    const bool panel = d.area == CatalogueArea::SidePanel;
    const XPlace x = panel ? xs(d.x) : d.area == CatalogueArea::ViewLeft ? xl(d.x) : xw(-d.x);
    const YPlace y = panel ? r(d.y) : vy(d.y);
    // A registry width of 0 stands for the usual 215.
    const int w = d.w ? d.w : 215;
    // A toggle uses its caption and leaves d.entries unused; a choice does the opposite.
    if (d.toggle) return captioned(toggle(d.id, y, 0, x, w), d.caption, d.caption);
    return choice(d.id, y, d.entries, 0, x, w);
}
// Side-panel labels take the panel's default label place, lowered by the drop. View-area labels
// start at the window's left edge whatever the control's own x is, so d.x has no influence here.
constexpr Row catalogueLabel(CatalogueControlId id) {
    const CatalogueControlDef& d = catalogueControl(id);
    if (d.area == CatalogueArea::SidePanel) return label(d.label, r(d.y, kCatalogueLabelDrop));
    return label(d.label, vy(d.y + kCatalogueLabelDrop), xl(0), kCatalogueLabelWidth);
}

// The catalogue: four controls on the side panel, the others in the view area.
const Row kCatalogue[] = {
    pageControlRow(kDeleteListedObjectButton),
    catalogueRow(kCatalogueStyleChoice),
    colourButtonRow(kDropObjectColourButton),
    catalogueRow(kCatalogueParticlesToggle),
    colourButtonLabel(kDropObjectColourButton),
    catalogueLabel(kCatalogueParticlesToggle),
    catalogueRow(kCataloguePackageChoice),
    catalogueRow(kCatalogueCategoryChoice),
    catalogueLabel(kCataloguePackageChoice),
    catalogueLabel(kCatalogueCategoryChoice),
    viewButtonRow(kInsertAllObjectsButton),
    viewButtonRow(kInsertObjectButton),
    viewButtonRow(kReplaceFreeObjectButton),
    catalogueRow(kCataloguePlaceToggle),
    catalogueRow(kCatalogueRealSizeToggle),
    stripScrollBar(),
    objectStrip(),
};

const Row kFreeTextOwn[] = {
    pageControlRow(kFreeTextListChoice),
    pageControlRow(kAddFreeTextButton),
    pageControlRow(kAddFreeTextAtPlaceButton),
    pageControlRow(kRemoveFreeTextButton),
    pageControlRow(kNewFreeTextKindChoice),
};
// Kept apart from the other own controls because the whole text block is created between the two
// groups.
const Row kFreeTextButtons[] = {
    pageControlRow(kSetFreeTextLinkButton),
    pageControlRow(kShowFreeTextLinkButton),
    pageControlRow(kDeleteFreeTextLinkButton),
};
const Row kFreeTextOwnLabels[] = {pageControlLabel(kNewFreeTextKindChoice)};

// The style block of a text page (editor/control_registry.h): alignment radios,
// style choice and font button, the radios of its halves, the five shared text
// lines, the font settings and their captions, each where the block places it.
void appendTextBlock(std::vector<Row>& plan, const TextBlockDef& d) {
    // Turns a block offset into a place: the block's first row plus the offset's own row, then the
    // drop in pixels. The same pattern thus serves both text pages, which differ in d.row and
    // their ids.
    const auto y = [&d](TextBlockOffset offset) {
        return r(d.row + textBlockPlace(offset).row, textBlockPlace(offset).drop);
    };
    const auto x = [](TextBlockOffset offset) { return xs(textBlockPlace(offset).x); };
    // Makes an offset from a computed number, which lets the loops below step from the first radio
    // or text line to the next. This needs the offsets of the three radios and of the five lines
    // to be consecutive.
    const auto at = [](int offset) { return TextBlockOffset(offset); };
    // The style choice has an id of its own in the block definition, while most other ids come
    // from d.id(offset).
    plan.push_back(choice(d.styleChoice, r(d.row), 5, 0, xs(120), 185));
    plan.push_back(iconButton(d.id(kTextFontButton), x(kTextFontButton), y(kTextFontButton), kSingle, c28(12)));
    for (int i = 0; i < 3; ++i) {
        const TextBlockOffset o = at(kTextAlignRadios + i);
        plan.push_back(alignRadio(d.id(o), textBlockPlace(o).x, y(o), i, uint16_t(5301 + i)));
    }
    // The input half starts selected (checked 1) and the settings half does not (checked 0); the
    // two form one group of two.
    plan.push_back(halfRadio(d.id(kTextInputRadio), textBlockPlace(kTextInputRadio).x, 161, y(kTextInputRadio), 0, 1));
    plan.push_back(halfRadio(d.id(kTextSettingsRadio), textBlockPlace(kTextSettingsRadio).x, 160, y(kTextSettingsRadio), 1, 0));
    // The last argument numbers the lines from 1, so i = 0 passes 1 and i = 4 passes 5, while the
    // ids step from kTextLineFields + 0.
    for (int i = 0; i < 5; ++i) {
        const TextBlockOffset o = at(kTextLineFields + i);
        plan.push_back(textField(d.id(o), x(o), y(o), 310, 16, 40, i + 1));
    }
    plan.push_back(toggle(d.id(kTextStaticToggle), y(kTextStaticToggle)));
    // The knob row is placed from the block's row and tagged with the current style's font size as
    // its source.
    plan.push_back(from(panelKnobSetting(d.fontSize, d.row), Source::CurrentStyleFontSize));
    plan.push_back(captioned(colour(d.id(kTextColourButton), y(kTextColourButton)), 267, 267));
    plan.push_back(toggle(d.id(kTextBorderToggle), y(kTextBorderToggle)));
    plan.push_back(captioned(colour(d.id(kTextBorderColourButton), y(kTextBorderColourButton)), 267, 267));
    for (TextBlockOffset o : {kTextStaticCaption, kTextColourCaption, kTextBorderCaption, kTextBorderColourCaption})
        plan.push_back(label(d.id(o), y(o)));
    // The font size's caption is added by hand because its id and row come from the panel knob's
    // definition, not from a block offset; it therefore follows the four captions of the loop.
    const PanelKnobDef& size = panelKnob(d.fontSize);
    plan.push_back(label(size.label, r(d.row + size.y)));
}

// ---- 2. The element kinds' ids ---------------------------------------------------------------

// What each kind's sub-pages hold beside their knob rows, choices and captions
// (editor/control_registry.h) and their radios (editor/control_registry_pages.h):
// the value the radios show, the first row.
struct ElementIds {
    Source page;
    int16_t base;                     // first row of the sub-pages
};

// Indexed by int(ElementKind), so the rows must stand in the order of that enum. The base differs
// because the own controls above the sub-pages take more or fewer rows: 5, 6 or 8.
const ElementIds kElements[] = {
    {Source::StopoverObjectPage, 5}, {Source::HeadObjectPage, 6}, {Source::StopoverTextPage, 5},
    {Source::FreeObjectPage, 8},     {Source::FreeTextPage, 8},
};
// Catches a kind added without a row here, but only by count: two rows swapped would still
// compile.
static_assert(sizeof kElements / sizeof kElements[0] == size_t(ElementKind::Count), "one row per element kind");
static_assert(kSubPageRadioKinds == int(ElementKind::Count), "one row of sub-page radios per element kind");

// ---- 3. The sub-page pattern --------------------------------------------------------------------

void appendRadios(std::vector<Row>& plan, ElementKind kind) {
    // The four radios form one group with index 0 to 3, and all carry the kind's page source
    // instead of a fixed checked state.
    const SubPageRadiosDef& d = kSubPageRadioRows[int(kind)];
    for (int i = 0; i < 4; ++i)
        plan.push_back(radio(d.ids[i], Shape::Radio, xs(kSubPageRadioX[i]), r(d.row, 2), 79, 24, i, 4,
                             kElements[int(kind)].page));
}

// One of the kind's knob rows (editor/control_registry.h) on its row below the sub-pages' first row `b`.
Row pageSetting(const PageRowDef& d, int b) {
    // The row is relative: a shape row of 2 lands on side-panel row 7 for a kind with base 5 and
    // on row 10 for one with base 8.
    return setting(d.knob, d.minus, d.plus, d.field, pageRowFilter(d), d.label, r(b + pageRowShape(d.row).row),
                   pageRowSetterName(d), d.minimum, d.maximum, d.initial);
}

// The kind's knob rows of the Position or View sub-page, or their captions.
void appendPageRows(std::vector<Row>& plan, ElementKind kind, SubPage page, bool labels) {
    // Walks the whole registry table and keeps the rows of this kind and page, so the registry's
    // order is the creation order. Running it once for controls and once for labels gives both in
    // the same sequence; a kind without rows on the page adds nothing.
    const int b = kElements[int(kind)].base;
    for (const PageRowDef& d : kPageRows) {
        if (d.kind != kind || pageRowShape(d.row).page != page) continue;
        if (labels)
            plan.push_back(label(d.label, r(b + pageRowShape(d.row).row, pageKind(kind).labelDrop)));
        else
            plan.push_back(pageSetting(d, b));
    }
}

// Position consists of knob rows alone, unlike View, which starts with a choice.
void appendPosition(std::vector<Row>& plan, ElementKind kind, bool labels) {
    appendPageRows(plan, kind, SubPage::Position, labels);
}

// The view choice, or its label, takes the first row of the sub-page and is created before the
// knob rows. Call it once with labels false and once with true to get the full page.
void appendView(std::vector<Row>& plan, ElementKind kind, bool labels) {
    const ElementIds& e = kElements[int(kind)];
    if (labels)
        plan.push_back(label(pageKind(kind).viewLabel, r(e.base, pageKind(kind).labelDrop)));
    else
        plan.push_back(choice(pageKind(kind).viewChoice, r(e.base), kViewChoiceEntries));
    appendPageRows(plan, kind, SubPage::View, labels);
}

// Fade-in choice and time, fade-out choice and time, stop time; then the labels.
void appendFade(std::vector<Row>& plan, ElementKind kind) {
    const ElementIds& e = kElements[int(kind)];
    const int b = e.base;
    // Both fade times are dereferenced below, so the registry must hold a fade-in and a fade-out
    // row for each kind passed here. Only the stop time may be absent.
    const PageRowDef* fadeIn = findPageRow(kind, PageRow::FadeInTime);
    const PageRowDef* fadeOut = findPageRow(kind, PageRow::FadeOutTime);
    const PageRowDef* stop = findPageRow(kind, PageRow::StopTime);
    plan.push_back(choice(pageKind(kind).fadeInChoice, r(b), pageKind(kind).fadeEntries));
    plan.push_back(pageSetting(*fadeIn, b));
    plan.push_back(choice(pageKind(kind).fadeOutChoice, r(b + 2), pageKind(kind).fadeEntries));
    plan.push_back(pageSetting(*fadeOut, b));
    if (stop) plan.push_back(pageSetting(*stop, b));
    const PageKind& k = pageKind(kind);
    // Label i goes on row b + i: with base 8 the fade-in choice is on row 8, its time on 9,
    // fade-out on 10 and 11, stop time on 12. An id of 0 marks a missing stop time and is skipped,
    // so no label without a control appears.
    const uint16_t labels[5] = {k.fadeInLabel, fadeIn->label, k.fadeOutLabel, fadeOut->label, stop ? stop->label : uint16_t(0)};
    for (int i = 0; i < 5; ++i)
        if (labels[i]) plan.push_back(label(labels[i], r(b + i)));
}

// Labels: offset in T and row (b + row).
constexpr int8_t kEffectLabels[][2] = {
    {0, 0}, {1, 1}, {2, 2}, {4, 1}, {5, 2}, {7, 1}, {8, 2}, {20, 1}, {21, 2},
    {23, 3}, {30, 1}, {31, 2}, {33, 3}, {35, 4}, {40, 1}, {41, 2}, {43, 3},
};

// The effect choice, then each motion row (editor/control_registry.h) after its
// choices (kEffectChoices there), then the labels.
void appendEffects(std::vector<Row>& plan, ElementKind kind) {
    const ElementIds& e = kElements[int(kind)];
    const int b = e.base;
    // The block number is itself the id of the effect choice; the switches between the motion rows
    // are numbered from it by their offsets.
    const uint16_t block = motionKind(kind).block;
    plan.push_back(choice(block, r(b), kEffectChoiceEntries));
    for (int m = 0; m < kMotionCount; ++m) {
        // Switches tied to motion m are created just before its knob row, in table order; a motion
        // may have none.
        for (const EffectChoice& c : kEffectChoices)
            if (int(c.before) == m) plan.push_back(choice(uint16_t(block + c.offset), r(b + c.row), kEffectSwitchEntries));
        const MotionParameter& p = motionParameter(Motion(m));
        const MotionIds ids = motionIds(kind, Motion(m));
        // Motions measured in hundredths get the decimal input filter, the others the integer one.
        // Each starts at 0.
        plan.push_back(setting(ids.knob, ids.minus, ids.plus, ids.field, p.hundredths ? kDec : kInt, ids.label,
                               r(b + p.row), motionSetterRow(kind, Motion(m)).name, p.minimum, p.maximum, 0));
    }
    const uint16_t labels = uint16_t(block + kEffectLabelDistance);
    // The entry {20, 1} gives id labels + 20 on row b + 1, which is row 9 for a kind with base 8.
    // Several entries share a row, so labels overlap in place and differ by id only.
    for (const auto& l : kEffectLabels) plan.push_back(label(uint16_t(labels + l[0]), r(b + l[1])));
}

// ---- 4. Creation order of each part -------------------------------------------------------------

template <size_t N>
void appendRows(std::vector<Row>& plan, const Row (&rows)[N]) {
    plan.insert(plan.end(), rows, rows + N);
}

}  // namespace

// Appends one part to the end of the plan and leaves the rows already there alone; the order of
// the calls decides the order between parts. Since rows are stored in creation order, swapping two
// calls in a case changes the controls' indexes and the dump.
void appendElementPart(std::vector<Row>& plan, ElementPart part) {
    switch (part) {
    case ElementPart::StopoverObject:
    // Both object pages follow one sequence and differ only in their own tables and kind: all
    // controls up to View first, then the labels in the same order.
    case ElementPart::HeadObject: {
        const bool stopover = part == ElementPart::StopoverObject;
        const ElementKind e = stopover ? ElementKind::StopoverObject : ElementKind::HeadObject;
        if (stopover) appendRows(plan, kStopoverObjectOwn); else appendRows(plan, kHeadObjectOwn);
        appendRadios(plan, e);
        appendPosition(plan, e, false);
        appendView(plan, e, false);
        if (stopover) appendRows(plan, kStopoverObjectOwnLabels); else appendRows(plan, kHeadObjectOwnLabels);
        appendPosition(plan, e, true);
        appendView(plan, e, true);
        // Fade and Effects append their own labels, so they are called once, without a labels
        // argument.
        appendFade(plan, e);
        appendEffects(plan, e);
        break;
    }
    case ElementPart::StopoverText: {
        const ElementKind e = ElementKind::StopoverText;
        appendRows(plan, kStopoverTextOwn);
        // The block brings its captions with it, which is why this page has no own label table.
        appendTextBlock(plan, textBlock(TextBlockPage::StopoverText));
        appendRadios(plan, e);
        appendPosition(plan, e, false);
        appendView(plan, e, false);
        appendPosition(plan, e, true);
        appendView(plan, e, true);
        appendFade(plan, e);
        appendEffects(plan, ElementKind::StopoverText);
        break;
    }
    case ElementPart::TextSettings: appendRows(plan, kTextSettings); break;
    // This part ends after View. Its Fade and Effects rows form the separate part
    // FreeObjectFadeEffects, so the caller can create other rows in between.
    case ElementPart::FreeObject: {
        const ElementKind e = ElementKind::FreeObject;
        appendRows(plan, kFreeObjectOwn);
        appendRadios(plan, e);
        appendPosition(plan, e, false);
        appendView(plan, e, false);
        appendRows(plan, kFreeObjectOwnLabels);
        appendPosition(plan, e, true);
        appendView(plan, e, true);
        break;
    }
    case ElementPart::Catalogue: appendRows(plan, kCatalogue); break;
    case ElementPart::FreeObjectFadeEffects:
        appendFade(plan, ElementKind::FreeObject);
        appendEffects(plan, ElementKind::FreeObject);
        break;
    // The free texts keep a different order from the other kinds: each of Position and View is
    // followed at once by its labels, and Effects comes before Fade. Do not align it with the
    // cases above.
    case ElementPart::FreeTexts: {
        const ElementKind e = ElementKind::FreeText;
        appendRows(plan, kFreeTextOwn);
        appendTextBlock(plan, textBlock(TextBlockPage::FreeText));
        appendRows(plan, kFreeTextButtons);
        appendRadios(plan, e);
        appendRows(plan, kFreeTextOwnLabels);
        appendPosition(plan, e, false);
        appendPosition(plan, e, true);
        appendView(plan, e, false);
        appendView(plan, e, true);
        appendEffects(plan, ElementKind::FreeText);
        appendFade(plan, e);
        break;
    }
    }
}

}  // namespace main_controls
