// control_placement_tables.cpp: where the main window's controls sit, as rows
// of {id, anchor, dx, dy}. Side-panel rows lie 28 px apart from y 85; a row's
// caption label sits at x 0 (some 2 px lower), a row's single control at x 120.
//
// Sections
//   1. Bottom toolbar, timeline row, side-panel buttons and page strips
//   2. Route tab
//   3. Objects tab
//   4. Texts tab
//   5. Camera tab (both modes) and the camera-mode groups
//   6. Optical FX and Tools tabs
//   7. Easy-assist stage panel and the easy-assist controls under the preview
//   8. Knob rows and effect blocks
#include "editor/control_placement_tables.h"

#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_toolbar.h"

#include <iterator>

namespace {

constexpr PlacementAnchor kSP = PlacementAnchor::SidePanel;
constexpr PlacementAnchor kBB = PlacementAnchor::BottomBar;
constexpr PlacementAnchor kBBR = PlacementAnchor::BottomBarRight;
constexpr PlacementAnchor kTL = PlacementAnchor::Timeline;
constexpr PlacementAnchor kTLR = PlacementAnchor::TimelineRight;

// A side-panel control at (x, y).
constexpr ControlPlacement at(uint32_t id, int16_t x, int16_t y) { return {id, kSP, x, y}; }
// The single control of row y (x 120).
constexpr ControlPlacement single(uint32_t id, int16_t y) { return {id, kSP, 120, y}; }
// A row caption at x 0.
constexpr ControlPlacement caption(uint32_t id, int16_t y) { return {id, kSP, 0, y}; }
// A registered picture choice at its x and y, and its caption label at x 0 of the same y.
constexpr ControlPlacement placedPicture(const PictureChoiceDef& c) { return at(c.id, c.x, c.placeY); }
constexpr ControlPlacement captionOf(const PictureChoiceDef& c) { return caption(c.label, c.placeY); }

constexpr ControlPlacement kFixed[] = {
    // ---- 1. Bottom toolbar (at the bar's y), timeline row, side-panel buttons, page strips
    // (its buttons and the side panel's two waypoint buttons: from the registry)
    {kRouteChoiceRow.id, kTL, kRouteChoiceRow.x, kRouteChoiceRow.y},   // (the route's removal beside it: from the registry)
    // (the page strips: from the registry)

    // ---- 2. Route tab: travel sections and stopover timing
    // (its stage choice and buttons, the stage's name and the waypoint buttons: from the registry)
    // Route line look (its mode and object radios: from the registry)
    placedPicture(pictureChoice(kLineTransportChoice)), captionOf(pictureChoice(kLineTransportChoice)),
    // (the choices and colour buttons of sections 2 and 6: from the registry)

    // ---- 3. Objects tab (the object buttons: from the registry): object on the stopover point
    single(548, 365), caption(1540, 367),                                         // view
    single(800, 365), caption(1800, 365), single(804, 421), caption(1803, 421),   // fade
    // Head object
    single(643, 421), caption(1627, 421),                                         // view
    single(850, 421), caption(1850, 421), single(854, 477), caption(1853, 477),   // fade

    // ---- 4. Texts tab (the text blocks are placed from the control registry): text at the stopover point
    // (its switch: from the registry)
    single(586, 337), caption(1574, 337),                                         // view
    single(554, 337), caption(1554, 337), single(558, 393), caption(1559, 393),   // fade
    // Free texts
    // (its kind and list choices and its buttons: from the registry)
    single(947, 477), caption(1947, 477),                                         // view
    single(948, 477), caption(1948, 477), single(949, 533), caption(1949, 533),   // fade
    // (font styles: from the registry)

    // ---- 6. Optical FX (its choices, toggles, check boxes and knob rows are placed by the control registry)
    // (Tools, invert, copy or shift: from the registry)

    // ---- 7. Easy-assist stage panel (own rows)
    // (its choices, toggles, check boxes, radios and text field: from the registry)
    // (its stage, waypoint, font and object buttons: the registry's page controls)
    // Easy-assist controls under the preview (x back from the timeline's right end)
    // (the navigation box's page radios and the global page's text facing radios: from the registry)
};

// ---- 8. Knob rows -------------------------------------------------------------------------------

// Easy Assist's knob rows under the preview (editor/control_registry.h).
struct EasyTimelineKnobs {
    TimelineKnobRow rows[kEasyKnobCount];
};
constexpr EasyTimelineKnobs easyTimelineKnobs() {
    EasyTimelineKnobs out{};
    for (int k = 0; k < kEasyKnobCount; ++k) {
        const EasyKnobDef& d = kEasyKnobs[k];
        out.rows[k] = {d.knob, d.minus, d.plus, d.field, d.y};
    }
    return out;
}
constexpr EasyTimelineKnobs kEasyTimelineKnobs = easyTimelineKnobs();

// The element kinds' Position, View and Fade knob rows with their captions, and
// their Effects blocks, from the sub-pages' first row (editor/control_registry.h;
// the free objects' stay where their page creates them); the timing rows of the
// Route and Camera tabs (both camera modes) with their captions.
constexpr int placedPageRowCount() {
    int n = 0;
    for (const PageRowDef& d : kPageRows) n += pageKind(d.kind).placeRow >= 0;
    return n;
}
constexpr int placedKindCount() {
    int n = 0;
    for (const PageKind& k : kPageKinds) n += k.placeRow >= 0;
    return n;
}
constexpr size_t kPlacedPageRows = size_t(placedPageRowCount());
// The controls of a table the pass moves (placeY not 0), with their captions.
template <typename Def, size_t N>
constexpr size_t placedSinglesCount(const Def (&table)[N]) {
    size_t n = 0;
    for (const Def& d : table)
        if (d.placeY) n += d.label ? 2 : 1;
    return n;
}
// The element toggles and choices at x 120 of their row's y, their captions 2 px lower.
template <typename Def, size_t N>
constexpr void placeSingles(const Def (&table)[N], ControlPlacement* out, size_t& f) {
    for (const Def& d : table) {
        if (d.placeY == 0) continue;
        out[f++] = single(d.id, d.placeY);
        if (d.label) out[f++] = caption(d.label, int16_t(d.placeY + 2));
    }
}
constexpr size_t kPlacedToggles = placedSinglesCount(kElementToggles);
// The text blocks' controls and their style choices.
constexpr size_t kPlacedTextBlocks = std::size(kTextBlocks) * (std::size(kTextBlockPlaces) + 1);
constexpr size_t kPlacedChoices = placedSinglesCount(kElementChoices);
// The knob rows of Easy Assist's stage panel and the text pages the pass moves.
constexpr size_t placedPanelKnobCount() {
    size_t n = 0;
    for (const PanelKnobDef& d : kPanelKnobs) n += d.placeY != 0;
    return n;
}
constexpr size_t kPlacedPanelKnobs = placedPanelKnobCount();
// The percent rows the pass moves.
constexpr size_t placedPercentRowCount() {
    size_t n = 0;
    for (const PercentRowDef& d : kPercentRows) n += d.placeY != 0;
    return n;
}
constexpr size_t kPlacedPercentRows = placedPercentRowCount();
constexpr size_t kPlacedKinds = size_t(placedKindCount());
// Easy Assist's registered controls the pass moves, with their captions.
constexpr size_t placedEasyControlCount() {
    size_t n = 0;
    for (const EasyControlDef& d : kEasyControls)
        if (!d.panelPlaces) n += d.label ? 2 : 1;
    return n;
}
constexpr size_t kPlacedEasyControls = placedEasyControlCount();
// The toolbar's buttons at the bar's y, from its left or back from its right end.
constexpr void placeToolbarButtons(ControlPlacement* out, size_t& f) {
    for (const ToolbarButtonDef& d : kToolbarButtons) out[f++] = {d.id, d.fromRight ? kBBR : kBB, d.x, 0};
}
// The view area's buttons the pass moves, from the timeline's corner.
constexpr void placeViewButtons(ControlPlacement* out, size_t& f) {
    for (const ViewButtonDef& d : kViewButtons)
        if (d.placed) out[f++] = {d.id, kTL, d.x, d.y};
}
// The page strips' radios where they are created.
constexpr void placePageStrips(ControlPlacement* out, size_t& f) {
    for (const PageStripRadioDef& d : kPageStripRadios) out[f++] = at(d.id, d.x, kPageStripY);
}
// The registered scene choices and page controls the pass moves to their x and
// y, with their captions at x 0 of the same y.
// (a page control created below its row has its caption on the row).
constexpr int16_t rowY(const SceneChoiceDef& d) { return d.placeY; }
constexpr int16_t rowY(const PageControlDef& d) { return int16_t(d.placeY - d.drop); }
template <typename Def, size_t N>
constexpr void placeAt(const Def (&table)[N], ControlPlacement* out, size_t& f) {
    for (const Def& d : table) {
        if (d.placeY == 0) continue;
        out[f++] = at(d.id, d.x, d.placeY);
        if (d.label) out[f++] = caption(d.label, rowY(d));
    }
}
constexpr size_t kPlacedSceneChoices = placedSinglesCount(kSceneChoices);
constexpr size_t kPlacedPageControls = placedSinglesCount(kPageControls);
// The element kinds' sub-page radios the pass moves.
constexpr size_t placedSubPageRadioCount() {
    size_t n = 0;
    for (const SubPageRadiosDef& d : kSubPageRadioRows) n += d.placeY ? 4 : 0;
    return n;
}
constexpr void placeSubPageRadios(ControlPlacement* out, size_t& f) {
    for (const SubPageRadiosDef& d : kSubPageRadioRows)
        for (int i = 0; i < 4 && d.placeY; ++i) out[f++] = at(d.ids[i], kSubPageRadioX[i], d.placeY);
}
// The registered colour buttons the pass moves, with their captions at x 0.
constexpr size_t kPlacedColourButtons = size_t(placedColourCount());
constexpr void placeColourButtons(ControlPlacement* out, size_t& f) {
    for (const ColourButtonDef& d : kColourButtons) {
        if (d.placeY == 0) continue;
        out[f++] = at(d.id, d.x, d.placeY);
        if (d.label) out[f++] = caption(d.label, int16_t(d.placeY + d.labelDrop));
    }
}
// A stage-panel control where it is created (its caption 2 px lower: at x 0, an
// icon toggle's right of it); a control under the preview from the timeline's
// left or right end (its caption back from the right end).
constexpr void placeEasyControls(ControlPlacement* out, size_t& f) {
    for (const EasyControlDef& d : kEasyControls) {
        if (d.panelPlaces) continue;
        const int16_t y = easyControlY(d);
        if (d.panel == EasyPanel::Stage) {
            out[f++] = at(d.id, d.x, y);
            const int16_t labelX = d.kind == EasyControlKind::IconToggle ? easyIconToggleLabelX(d) : 0;
            if (d.label) out[f++] = at(d.label, labelX, int16_t(y + 2));
            continue;
        }
        out[f++] = {d.id, d.panel == EasyPanel::ViewLeft ? kTL : kTLR, d.x, y};
        if (d.label) out[f++] = {d.label, kTLR, kEasyViewLabelX, y};
    }
}

struct PlacedPages {
    KnobRowPlacement knobs[kPlacedPanelKnobs + kPlacedPageRows + kTimingRowCount + kPlacedPercentRows];
    ControlPlacement fixed[std::size(kFixed) + kPlacedPanelKnobs + kPlacedPageRows + kTimingRowCount + kPlacedToggles +
                           kPlacedPercentRows + kPlacedChoices + kPlacedTextBlocks + kPlacedEasyControls +
                           kPlacedColourButtons + size_t(kToolbarButtonCount) + kPlacedSceneChoices +
                           kPlacedPageControls + size_t(placedViewButtonCount()) + placedSubPageRadioCount() +
                           size_t(kPageStripRadioCount)];
    EffectBlock effects[kPlacedKinds];
};
constexpr PlacedPages placedPages() {
    PlacedPages out{};
    size_t k = 0, f = 0, e = 0;
    for (const ControlPlacement& r : kFixed) out.fixed[f++] = r;
    for (const PanelKnobDef& d : kPanelKnobs) {
        if (d.placeY == 0) continue;
        out.knobs[k++] = {d.knob, d.minus, d.plus, d.field, d.placeY};
        out.fixed[f++] = caption(d.label, int16_t(d.placeY + (d.place == KnobPlace::EasyStage ? 2 : 0)));
    }
    for (const PageRowDef& d : kPageRows) {
        const PageKind& kind = pageKind(d.kind);
        if (kind.placeRow < 0) continue;
        const int16_t y = pageRowPlaceY(d);
        const int16_t drop = pageRowShape(d.row).page == SubPage::Fade ? 0 : kind.labelDrop;
        out.knobs[k++] = {d.knob, d.minus, d.plus, d.field, y};
        out.fixed[f++] = caption(d.label, int16_t(y + drop));
    }
    for (const TimingRowDef& d : kTimingRows) {
        const int16_t y = sidePanelRowY(d.placeRow);
        out.knobs[k++] = {d.knob, d.minus, d.plus, d.field, y};
        out.fixed[f++] = caption(d.label, y);
    }
    for (const PercentRowDef& d : kPercentRows) {
        if (d.placeY == 0) continue;
        out.knobs[k++] = {d.knob, d.minus, d.plus, d.field, d.placeY};
        out.fixed[f++] = caption(d.label, int16_t(d.placeY + d.labelDrop));
    }
    for (const TextBlockDef& d : kTextBlocks) {
        out.fixed[f++] = single(d.styleChoice, sidePanelRowY(d.row));
        for (const TextBlockPlace& p : kTextBlockPlaces)
            out.fixed[f++] = at(d.id(p.offset), p.x, int16_t(sidePanelRowY(d.row + p.row) + p.drop));
    }
    placeSingles(kElementChoices, out.fixed, f);
    placeSingles(kElementToggles, out.fixed, f);
    placeEasyControls(out.fixed, f);
    placeColourButtons(out.fixed, f);
    placeToolbarButtons(out.fixed, f);
    placeViewButtons(out.fixed, f);
    placeSubPageRadios(out.fixed, f);
    placePageStrips(out.fixed, f);
    placeAt(kSceneChoices, out.fixed, f);
    placeAt(kPageControls, out.fixed, f);
    for (int i = 0; i < kElementKindCount; ++i)
        if (kPageKinds[i].placeRow >= 0)
            out.effects[e++] = {motionKind(ElementKind(i)).block, sidePanelRowY(kPageKinds[i].placeRow)};
    return out;
}
constexpr PlacedPages kPlacedPages = placedPages();

// ---- 5. Camera-mode groups --------------------------------------------------------------------------
using G = CameraGroup;
// A registered choice or toggle with its caption on row y.
constexpr CameraGroupPlacement moved(SwitchId id, int16_t y) {
    return {G::Single, y, switchDef(id).id, 120, switchDef(id).label};
}
const CameraGroupPlacement kAutomatic[] = {
    {G::SubPages, 61, 0, 0, 0}, {G::FlyInOut, 85, 0, 0, 0}, {G::TimeRadios, 201, 0, 0, 0},
    {G::Sun, 225, 0, 0, 0}, {G::Single, 309, 377, 14, 0},
};
const CameraGroupPlacement kManual[] = {
    moved(kCameraFollowsChoice, 169), moved(kCameraMovementChoice, 197), {G::ViewRadios, 229, 0, 0, 0},
    {G::PositionView, 253, 0, 0, 0}, {G::Single, 365, kAlignCameraButton, 14, 0}, {G::Single, 398, kSunPositionCheck, pageControl(kSunPositionCheck).x, 0},
    {G::Sun, 421, 0, 0, 0},
};
const CameraGroupPlacement kStatic[] = {
    {G::FlyInOut, 85, 0, 0, 0}, {G::ViewRadios, 201, 0, 0, 0}, {G::PositionView, 225, 0, 0, 0},
    {G::Sun, 337, 0, 0, 0},
};
// Drones places what Simple places, plus 761 with its caption: Simple is the
// first seven rows.
const CameraGroupPlacement kSimpleAndDrones[] = {
    {G::SubPages, 61, 0, 0, 0}, {G::FlyInOut, 85, 0, 0, 0}, {G::ViewRadios, 201, 0, 0, 0},
    {G::PositionView, 225, 0, 0, 0}, {G::TimeRadios, 313, 0, 0, 0}, {G::Sun, 337, 0, 0, 0},
    {G::Single, 421, 377, 14, 0}, moved(kRollMovementToggle, 141),
};
constexpr size_t kSimpleRows = 7;
const CameraGroupPlacement kExtended[] = {
    {G::SubPages, 61, 0, 0, 0}, {G::FlyInOut, 85, 0, 0, 0}, {G::ViewRadios, 201, 0, 0, 0},
    {G::PositionView, 225, 0, 0, 0}, {G::Single, 314, kSunPositionCheck, pageControl(kSunPositionCheck).x, 0}, {G::Sun, 337, 0, 0, 0},
};

template <typename T, size_t N>
constexpr PlacementSpan<T> span(const T (&rows)[N]) { return {rows, N}; }

}  // namespace

const PlacementSpan<ControlPlacement> kFixedPlacements = span(kPlacedPages.fixed);
const PlacementSpan<KnobRowPlacement> kFixedKnobRows = span(kPlacedPages.knobs);
const PlacementSpan<TimelineKnobRow> kEasyTimelineKnobRows = {kEasyTimelineKnobs.rows, size_t(kEasyKnobCount)};
const PlacementSpan<EffectBlock> kEffectBlocks = span(kPlacedPages.effects);
const PlacementSpan<CameraGroupPlacement> kCameraModeGroups[6] = {
    span(kAutomatic), span(kManual), span(kStatic), {kSimpleAndDrones, kSimpleRows}, span(kSimpleAndDrones),
    span(kExtended),
};
