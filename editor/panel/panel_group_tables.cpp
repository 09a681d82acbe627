// panel_group_tables.cpp: the ids of the side panel's 81 control groups, one
// row per show/hide operation, in the order of PanelGroup. The groups of the
// registered rows (the Effects sub-pages, the Camera tab's key editor, the
// route line's knobs, the route globals, the time zone, the Optical FX pages,
// the stages' and waypoint's timing, the camera key's timing and easing, Easy
// Assist's stage panel, the head, stopover and free object pages) are made from
// the control registry.
#include "editor/panel/side_panel.h"

#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "gui/control.h"

#include <iterator>

namespace {

// ---- Groups made from the control registry ------------------------------------------------

// A registered group's ids as ascending runs of consecutive ids.
struct RegisteredRuns {
    // Room for 16 runs. The groups are computed at compile time, so a group that falls into more
    // runs than this stops the build rather than writing past the array.
    IdRun runs[16] = {};
    // Entries from this index on are unused zeros. The default values here also allow
    // registeredGroups() to declare its result without an initialiser in a constexpr function.
    int32_t count = 0;
};
// Takes the set by value because it sorts it in place. The ids 12, 10, 11, 15, 11 are first sorted
// to 10, 11, 11, 12, 15 and then folded into the runs 10 to 12 and 15 to 15. Callers may therefore
// collect ids in whatever order suits them, with repeats. An empty set gives a count of 0.
constexpr RegisteredRuns runsOf(RegistryIds set) {
    // A plain insertion sort, written out because std::sort can't be used in constant expressions
    // before C++20.
    for (int i = 1; i < set.count; ++i)
        for (int j = i; j > 0 && set.ids[j - 1] > set.ids[j]; --j) {
            const uint16_t t = set.ids[j];
            set.ids[j] = set.ids[j - 1];
            set.ids[j - 1] = t;
        }
    RegisteredRuns out;
    for (int i = 0; i < set.count; ++i) {
        const uint16_t id = set.ids[i];
        // One test covers two cases. After a run ending at 11, the id 12 is its direct successor
        // and the id 11 is a repeat; both belong to the run, while 13 would start a new one.
        if (out.count > 0 && out.runs[out.count - 1].last + 1 >= id) {
            // A repeated id leaves the end of the run as it is.
            if (id > out.runs[out.count - 1].last) out.runs[out.count - 1].last = id;
        } else {
            // A new run starts as a single id and grows as its successors arrive.
            out.runs[out.count++] = {id, id};
        }
    }
    return out;
}

// Holds the finished runs of the registered groups. The arrays are indexed by the integer value of
// the matching enum, so a new enumerator before Count enlarges its array and is picked up by the
// loop that fills it.
struct RegisteredGroups {
    RegisteredRuns effects[kElementKindCount][kEffectGroupCount];
    RegisteredRuns pages[kElementKindCount][kSubPageCount];
    RegisteredRuns camera[kCameraRowGroupCount];
    RegisteredRuns routeLine, lineArt, lineBody, lineProgression, timeZone;
    RegisteredRuns timing[int(TimingGroup::Count)];
    RegisteredRuns fx[int(FxPage::Count)];
    RegisteredRuns easyStage, headObject, stopoverObject, freeObject, freeObjectDrop, freeText, stopoverText;
    // Filled for each PageGroup, including those whose controls are also merged into a larger
    // group such as easyStage or headObject.
    RegisteredRuns pageGroups[int(PageGroup::Count)];
};
// Ids of a group beside its registered rows.
constexpr RegistryIds withIds(RegistryIds set, uint16_t first, uint16_t last) {
    // Both ends are included, so a single id is added by passing it twice, as with 365, 365. The
    // first id must not be greater than the last, or nothing is added. The counter is 16 bits
    // wide, so the last id has to stay below 65535 for the loop to end.
    for (uint16_t id = first; id <= last; ++id) set.add(id);
    return set;
}
// The two sets may overlap, since runsOf later folds repeated ids together.
constexpr RegistryIds withIds(RegistryIds set, const RegistryIds& more) {
    for (int i = 0; i < more.count; ++i) set.add(more.ids[i]);
    return set;
}
// The ids of the rows of `table` that `keep` takes.
template <typename Def, size_t N, typename Keep>
constexpr RegistryIds idsOf(const Def (&table)[N], Keep keep) {
    // Works for a table whose rows have an id member; the length comes from the array type, so new
    // rows are seen without a change here.
    RegistryIds set;
    for (const Def& d : table)
        if (keep(d)) set.add(d.id);
    return set;
}
// The registered scene choices of one page.
constexpr RegistryIds sceneChoiceIds(SceneChoicePage page) {
    return idsOf(kSceneChoices, [page](const SceneChoiceDef& c) { return c.page == page; });
}
// The registered page controls of one group.
constexpr RegistryIds pageControlIds(PageGroup group) {
    return idsOf(kPageControls, [group](const PageControlDef& d) { return d.group == group; });
}
// The registered choices and toggles of an element kind's own page (above its sub-pages).
constexpr RegistryIds elementPageIds(ChoicePage page, ElementKind kind) {
    // Choices are matched by page but toggles by element kind, so the caller has to pass a page
    // and a kind that belong together.
    RegistryIds set;
    for (const ElementChoiceDef& c : kElementChoices)
        if (c.page == page) set.add(c.id);
    for (const ElementToggleDef& t : kElementToggles)
        if (t.kind == kind) set.add(t.id);
    return set;
}
// Easy Assist's stage panel: its registered controls, knob rows, choices,
// colour buttons and stage, waypoint, font and head object buttons.
constexpr RegistryIds easyStageIds() {
    // ElementKind::Count stands in for a kind here, so the toggles of real kinds such as
    // HeadObject are left out and the choices of the EasyStage page remain.
    RegistryIds set = elementPageIds(ChoicePage::EasyStage, ElementKind::Count);
    for (const EasyControlDef& d : kEasyControls)
        if (d.panel == EasyPanel::Stage) set.add(d.id);
    // The tables mark their Easy Assist rows in different ways: controls by panel, knobs by place
    // and colour buttons by row kind. A new control shows up in this group once its own table
    // marks it so.
    set = withIds(set, knobRowIds(kPanelKnobs, [](const PanelKnobDef& d) { return d.place == KnobPlace::EasyStage; }));
    for (const ColourButtonDef& d : kColourButtons)
        if (d.rows == ColourRowKind::EasyRow) set.add(d.id);
    return withIds(set, pageControlIds(PageGroup::EasyStage));
}
// An element kind's sub-page radios.
constexpr RegistryIds subPageRadioIds(ElementKind kind) {
    // The table is indexed by kind, so its rows have to stand in the order of ElementKind, and the
    // kind passed must be a real one, not Count.
    const SubPageRadiosDef& d = kSubPageRadioRows[int(kind)];
    return RegistryIds{{d.ids[0], d.ids[1], d.ids[2], d.ids[3]}, 4};
}
// The free object's drop page: the free object page's toggles, list choice,
// size row, link buttons and sub-page radios, its own delete button, the
// catalogue's buttons, colour button, choices and toggles, beside the object's
// name field and the catalogue's scroll bar and object strip.
constexpr RegistryIds freeObjectDropIds() {
    // Much of this set is also in the free object page's own group. Hiding that group after
    // showing this one would take the shared toggles, size row, link buttons and sub-page radios
    // away again.
    RegistryIds set;
    for (const ElementToggleDef& t : kElementToggles)
        if (t.kind == ElementKind::FreeObject) set.add(t.id);
    set.add(kFreeObjectListChoice);
    set = withIds(set, percentRowIds(PercentRow::FreeObjectSize));
    // Two conditions in one pass: the drop page's own controls are taken whatever their kind,
    // while from the free object page just the plain buttons come along.
    set = withIds(set, idsOf(kPageControls, [](const PageControlDef& d) {
                      return d.group == PageGroup::FreeObjectDrop ||
                             (d.group == PageGroup::FreeObject && d.kind == PageControlKind::Button);
                  }));
    // The casts give the list one element type, which a braced list in a range-based for loop
    // needs.
    for (uint16_t id : {uint16_t(kInsertAllObjectsButton), uint16_t(kInsertObjectButton), uint16_t(kReplaceFreeObjectButton),
                        uint16_t(kDropObjectColourButton)})
        set.add(id);
    set = withIds(set, subPageRadioIds(ElementKind::FreeObject));
    for (const CatalogueControlDef& d : kCatalogueControls) set.add(d.id);
    return withIds(set, RegistryIds{{kFreeObjectNameField, 3702, 3704}, 3});
}
// A text page's style block (editor/control_registry.h): its text lines to its font size field.
constexpr IdRun textBlockRun(TextBlockPage page) {
    const TextBlockDef& d = textBlock(page);
    // The block is taken as one unbroken range, so an id placed between the first text line and
    // the font size field joins the group, whatever it belongs to. The text lines must have the
    // lower ids.
    return {d.id(kTextLineFields), panelKnob(d.fontSize).field};
}
// Collects ids group by group and hands each set to runsOf. Some entries are first filled by a
// loop and then replaced by a larger set, so those assignments have to stay below their loops. The
// nesting order of the withIds calls has no effect on the result, because runsOf sorts.
constexpr RegisteredGroups registeredGroups() {
    RegisteredGroups g;
    for (int k = 0; k < kElementKindCount; ++k)
        for (int e = 0; e < kEffectGroupCount; ++e) g.effects[k][e] = runsOf(effectGroupIds(ElementKind(k), EffectGroup(e)));
    // This also fills the free object's View entry, which is then replaced by the same ids plus
    // one more; in the other order the added caption would be lost.
    for (int k = 0; k < kElementKindCount; ++k)
        for (int p = 0; p < kSubPageCount; ++p) g.pages[k][p] = runsOf(pageGroupIds(ElementKind(k), SubPage(p)));
    // The free object's View group also shows the view choice's caption.
    g.pages[int(ElementKind::FreeObject)][int(SubPage::View)] =
        runsOf(withIds(pageGroupIds(ElementKind::FreeObject, SubPage::View), 1945, 1945));
    // The camera rows need no extra ids, so the registry's sets are used as they are.
    for (int c = 0; c < kCameraRowGroupCount; ++c) g.camera[c] = runsOf(cameraGroupIds(CameraRowGroup(c)));
    // The line page: the choices, colours and radios, and the line size row.
    RegistryIds line = lineKnobIds(LineKnob::LineSize, LineKnob::LineSize);
    // The two colour buttons are passed as the ends of a range, so ids between them would be taken
    // in as well. The line status choice is a range of one.
    line = withIds(withIds(withIds(withIds(line, kLineStatusChoice, kLineStatusChoice), kLineColour1Button, kLineColour2Button),
                           pageControlIds(PageGroup::LineMode)),
                   kLineTransportChoice, kLineTransportChoice);
    g.routeLine = runsOf(line);
    // The line art: the line change, colours, style, the distance row, the line-shape radios and the line setup.
    RegistryIds art = lineKnobIds(LineKnob::ArtDistance, LineKnob::ArtDistance);
    // Status choice, colours and mode controls are the same ids as on the line page. The two
    // groups overlap, so when switching between them the old group must be hidden before the new
    // one is shown.
    art = withIds(withIds(withIds(withIds(art, kLineStatusChoice, kLineStatusChoice), kLineColour1Button, kLineColour2Button),
                          pageControlIds(PageGroup::LineMode)),
                  kLineKindChoice, kLineKindChoice);
    // The style choice belongs to the line art alone of these two groups, while the transport
    // choice is found just in the line page's set.
    art = withIds(art, kLineStyleChoice, kLineStyleChoice);
    g.lineArt = runsOf(art);
    // The body: its profile radios and choices, and the width and height rows.
    g.lineBody = runsOf(withIds(withIds(lineKnobIds(LineKnob::BodyWidth, LineKnob::BodyHeight), pageControlIds(PageGroup::LineBody)),
                                kLineBodyProfileChoice, kLineShininessChoice));
    // The route globals: their choices and toggles, the colour and the fade-off length row.
    g.lineProgression = runsOf(
        withIds(withIds(switchIds(SwitchPage::RouteGlobals), 365, 365), percentRowIds(PercentRow::LineFadeOffLength)));
    // Made entirely of registered switches; a time zone control that is not in the switch table
    // would need adding here.
    g.timeZone = runsOf(switchIds(SwitchPage::TimeZone));
    // The timing rows; the travel sections also show the stage choice, name, buttons and captions.
    for (int t = 0; t < int(TimingGroup::Count); ++t) g.timing[t] = runsOf(timingGroupIds(TimingGroup(t)));
    // Replaces the plain timing rows that the loop above stored for this group, so it has to come
    // after that loop. The ids 7100 to 7102 are added as three consecutive ids.
    g.timing[int(TimingGroup::TravelSection)] = runsOf(withIds(
        withIds(withIds(timingGroupIds(TimingGroup::TravelSection), sceneChoiceIds(SceneChoicePage::RouteStages)),
                pageControlIds(PageGroup::TravelSection)),
        7100, 7102));
    // The Optical FX pages: their knob rows and toggles, and the choices, colours and switches beside them.
    auto fx = [&g](FxPage page, RegistryIds set) { g.fx[int(page)] = runsOf(set); };
    // The sizes page has nothing but knob rows, so its set needs no additions.
    fx(FxPage::Sizes, fxKnobIds(FxPage::Sizes));
    // The two light colour buttons form an inclusive range, with the diffuse one as the lower end.
    fx(FxPage::Light, withIds(withIds(fxKnobIds(FxPage::Light), switchIds(SwitchPage::FxLight)), kDiffuseLightColourButton,
                              kAmbientLightColourButton));
    fx(FxPage::Guides, withIds(fxKnobIds(FxPage::Guides), sceneChoiceIds(SceneChoicePage::FxGuides)));
    // Three literal ranges add seven ids to the registered ones: 8001 and 8002, 8020 to 8022, 8044
    // and 8045. Being written as numbers, they do not follow a change in the registry and have to
    // be kept in step by hand.
    fx(FxPage::Profile, withIds(withIds(withIds(withIds(withIds(fxKnobIds(FxPage::Profile), switchIds(SwitchPage::FxProfile)),
                                                        sceneChoiceIds(SceneChoicePage::FxProfile)),
                                                8001, 8002), 8020, 8022), 8044, 8045));
    fx(FxPage::Effects, withIds(fxKnobIds(FxPage::Effects), switchIds(SwitchPage::FxEffects)));
    // Knob rows, switches and scene choices are kept in separate tables, each with its own page
    // enum, so a control of this page is found by the enum value of its own table.
    fx(FxPage::Water, withIds(withIds(fxKnobIds(FxPage::Water), switchIds(SwitchPage::FxWater)),
                              sceneChoiceIds(SceneChoicePage::FxWater)));
    fx(FxPage::Clouds, withIds(withIds(fxKnobIds(FxPage::Clouds), switchIds(SwitchPage::FxClouds)),
                               sceneChoiceIds(SceneChoicePage::FxClouds)));
    // The element pages' own groups: their registered rows and buttons, beside
    // the sub-page radios.
    g.easyStage = runsOf(easyStageIds());
    // The pages made of their own controls: the Tools pages, the font styles, the key editor's page radios, "Align camera".
    for (int p = 0; p < int(PageGroup::Count); ++p) g.pageGroups[p] = runsOf(pageControlIds(PageGroup(p)));
    // The free texts' page: its buttons, sub-page radios and style block, beside its list, view and font choices.
    const IdRun block = textBlockRun(TextBlockPage::FreeText);
    // The block's ends are cast back because an IdRun's ends are wider than the 16-bit ids that
    // withIds takes. The single literal id 958 is added along with the page controls.
    g.freeText = runsOf(withIds(withIds(withIds(pageControlIds(PageGroup::FreeText), RegistryIds{{958}, 1}),
                                        subPageRadioIds(ElementKind::FreeText)),
                                uint16_t(block.first), uint16_t(block.last)));
    // The page has two percent rows, size and flight altitude, where the stopover and free objects
    // have just a size row. The sub-page radios are part of this group, but the rows behind them
    // are in g.pages, so choosing a sub-page leaves the radios alone.
    g.headObject = runsOf(withIds(withIds(withIds(elementPageIds(ChoicePage::HeadObject, ElementKind::HeadObject),
                                                  percentRowIds(PercentRow::HeadObjectSize)),
                                          percentRowIds(PercentRow::HeadObjectFlightAltitude)),
                                  withIds(pageControlIds(PageGroup::HeadObject), subPageRadioIds(ElementKind::HeadObject))));
    // Built like the head object's set, but from its own page, kind and button group; the three
    // must name the same element.
    g.stopoverObject = runsOf(withIds(withIds(elementPageIds(ChoicePage::StopoverObject, ElementKind::StopoverObject),
                                              percentRowIds(PercentRow::StopoverObjectSize)),
                                      withIds(pageControlIds(PageGroup::StopoverObject),
                                              subPageRadioIds(ElementKind::StopoverObject))));
    g.freeObjectDrop = runsOf(freeObjectDropIds());
    // The text at the stopover point: its switch, its style block with its style choice and its sub-page radios.
    const TextBlockDef& stopoverText = textBlock(TextBlockPage::StopoverText);
    // The same range rule as for the free texts' block: first text line to font size field, with
    // whatever ids lie between.
    const IdRun stopoverBlock = textBlockRun(TextBlockPage::StopoverText);
    // Unlike the free texts, this page adds the style choice by name from its text block, passed
    // as a range of one.
    g.stopoverText = runsOf(withIds(withIds(withIds(pageControlIds(PageGroup::StopoverText), stopoverText.styleChoice,
                                                    stopoverText.styleChoice),
                                            uint16_t(stopoverBlock.first), uint16_t(stopoverBlock.last)),
                                    subPageRadioIds(ElementKind::StopoverText)));
    // Takes the page controls of the FreeObject group whatever their kind, where the drop page
    // takes just the buttons among them.
    g.freeObject = runsOf(withIds(withIds(withIds(elementPageIds(ChoicePage::FreeObject, ElementKind::FreeObject),
                                                  percentRowIds(PercentRow::FreeObjectSize)),
                                          pageControlIds(PageGroup::FreeObject)),
                                  subPageRadioIds(ElementKind::FreeObject)));
    return g;
}
// Being constexpr, the whole collection is computed by the compiler, and an index out of range in
// it is a build error. It has static storage, which lets the rows below keep pointers into it for
// as long as the program runs.
constexpr RegisteredGroups kRegisteredGroups = registeredGroups();

// The row does not copy the runs; it points into kRegisteredGroups and carries the count. This and
// the following helpers differ just in the array and enum they index, so the enum type keeps a
// group from being looked up in the wrong array.
constexpr PanelGroupRow effectGroupRow(const char* name, ElementKind kind, EffectGroup group) {
    const RegisteredRuns& r = kRegisteredGroups.effects[int(kind)][int(group)];
    return {name, r.runs, r.count};
}
constexpr PanelGroupRow pageGroupRow(const char* name, ElementKind kind, SubPage page) {
    const RegisteredRuns& r = kRegisteredGroups.pages[int(kind)][int(page)];
    return {name, r.runs, r.count};
}
// The name is free text beside the page, and the two can differ in wording: the Effects page is
// listed as showDepthOfFieldGroup and the Water page as showOceanGroup.
constexpr PanelGroupRow fxGroupRow(const char* name, FxPage page) {
    const RegisteredRuns& r = kRegisteredGroups.fx[int(page)];
    return {name, r.runs, r.count};
}
constexpr PanelGroupRow timingGroupRow(const char* name, TimingGroup group) {
    const RegisteredRuns& r = kRegisteredGroups.timing[int(group)];
    return {name, r.runs, r.count};
}
// For groups made purely of registered page controls. A group with further ids, such as the free
// object page, has a field of its own and is written out in the table.
constexpr PanelGroupRow pageControlGroupRow(const char* name, PageGroup group) {
    const RegisteredRuns& r = kRegisteredGroups.pageGroups[int(group)];
    return {name, r.runs, r.count};
}
// Here too names and enums part ways: CameraRowGroup::View is listed as the orientation group and
// CameraRowGroup::Sun as the sun time group.
constexpr PanelGroupRow cameraGroupRow(const char* name, CameraRowGroup group) {
    const RegisteredRuns& r = kRegisteredGroups.camera[int(group)];
    return {name, r.runs, r.count};
}

// ---- The other groups -----------------------------------------------------------------------

constexpr PanelGroupRow kPanelGroups[] = {
    {"showEasyStageGroup", kRegisteredGroups.easyStage.runs, kRegisteredGroups.easyStage.count},
    timingGroupRow("showTravelSectionGroup", TimingGroup::TravelSection),
    timingGroupRow("showStopoverTimingGroup", TimingGroup::StopoverTiming),
    {"showRouteLineGroup", kRegisteredGroups.routeLine.runs, kRegisteredGroups.routeLine.count},
    {"showLineArtGroup", kRegisteredGroups.lineArt.runs, kRegisteredGroups.lineArt.count},
    {"showLineBodyGroup", kRegisteredGroups.lineBody.runs, kRegisteredGroups.lineBody.count},
    {"showLineProgressionGroup", kRegisteredGroups.lineProgression.runs, kRegisteredGroups.lineProgression.count},
    {"showHeadObjectGroup", kRegisteredGroups.headObject.runs, kRegisteredGroups.headObject.count},
    pageGroupRow("showHeadObjectPositionGroup", ElementKind::HeadObject, SubPage::Position),
    pageGroupRow("showHeadObjectRotationGroup", ElementKind::HeadObject, SubPage::View),
    pageGroupRow("showHeadObjectFadeGroup", ElementKind::HeadObject, SubPage::Fade),
    {"showStopoverObjectGroup", kRegisteredGroups.stopoverObject.runs, kRegisteredGroups.stopoverObject.count},
    pageGroupRow("showStopoverObjectPositionGroup", ElementKind::StopoverObject, SubPage::Position),
    pageGroupRow("showStopoverObjectRotationGroup", ElementKind::StopoverObject, SubPage::View),
    pageGroupRow("showStopoverObjectFadeGroup", ElementKind::StopoverObject, SubPage::Fade),
    {"showFreeObjectGroup", kRegisteredGroups.freeObject.runs, kRegisteredGroups.freeObject.count},
    {"showFreeObjectDropGroup", kRegisteredGroups.freeObjectDrop.runs, kRegisteredGroups.freeObjectDrop.count},
    pageGroupRow("showFreeObjectPositionGroup", ElementKind::FreeObject, SubPage::Position),
    pageGroupRow("showFreeObjectRotationGroup", ElementKind::FreeObject, SubPage::View),
    pageGroupRow("showFreeObjectFadeGroup", ElementKind::FreeObject, SubPage::Fade),
    {"showStopoverTextGroup", kRegisteredGroups.stopoverText.runs, kRegisteredGroups.stopoverText.count},
    pageGroupRow("showStopoverTextPositionGroup", ElementKind::StopoverText, SubPage::Position),
    pageGroupRow("showStopoverTextRotationGroup", ElementKind::StopoverText, SubPage::View),
    pageGroupRow("showStopoverTextFadeGroup", ElementKind::StopoverText, SubPage::Fade),
    {"showFreeTextGroup", kRegisteredGroups.freeText.runs, kRegisteredGroups.freeText.count},
    pageGroupRow("showFreeTextPositionGroup", ElementKind::FreeText, SubPage::Position),
    pageGroupRow("showFreeTextRotationGroup", ElementKind::FreeText, SubPage::View),
    pageGroupRow("showFreeTextFadeGroup", ElementKind::FreeText, SubPage::Fade),
    pageControlGroupRow("showFontFileGroup", PageGroup::FontFile),
    effectGroupRow("showHeadObjectEffectGroup", ElementKind::HeadObject, EffectGroup::Effect),
    effectGroupRow("showHeadObjectRotateXGroup", ElementKind::HeadObject, EffectGroup::RotateX),
    effectGroupRow("showHeadObjectRotateYGroup", ElementKind::HeadObject, EffectGroup::RotateY),
    effectGroupRow("showHeadObjectRotateZGroup", ElementKind::HeadObject, EffectGroup::RotateZ),
    effectGroupRow("showHeadObjectBounceGroup", ElementKind::HeadObject, EffectGroup::Bounce),
    effectGroupRow("showHeadObjectScaleGroup", ElementKind::HeadObject, EffectGroup::Scale),
    effectGroupRow("showHeadObjectMoveAroundGroup", ElementKind::HeadObject, EffectGroup::MoveAround),
    effectGroupRow("showStopoverObjectEffectGroup", ElementKind::StopoverObject, EffectGroup::Effect),
    effectGroupRow("showStopoverObjectRotateXGroup", ElementKind::StopoverObject, EffectGroup::RotateX),
    effectGroupRow("showStopoverObjectRotateYGroup", ElementKind::StopoverObject, EffectGroup::RotateY),
    effectGroupRow("showStopoverObjectRotateZGroup", ElementKind::StopoverObject, EffectGroup::RotateZ),
    effectGroupRow("showStopoverObjectBounceGroup", ElementKind::StopoverObject, EffectGroup::Bounce),
    effectGroupRow("showStopoverObjectScaleGroup", ElementKind::StopoverObject, EffectGroup::Scale),
    effectGroupRow("showStopoverObjectMoveAroundGroup", ElementKind::StopoverObject, EffectGroup::MoveAround),
    effectGroupRow("showFreeObjectEffectGroup", ElementKind::FreeObject, EffectGroup::Effect),
    effectGroupRow("showFreeObjectRotateXGroup", ElementKind::FreeObject, EffectGroup::RotateX),
    effectGroupRow("showFreeObjectRotateYGroup", ElementKind::FreeObject, EffectGroup::RotateY),
    effectGroupRow("showFreeObjectRotateZGroup", ElementKind::FreeObject, EffectGroup::RotateZ),
    effectGroupRow("showFreeObjectBounceGroup", ElementKind::FreeObject, EffectGroup::Bounce),
    effectGroupRow("showFreeObjectScaleGroup", ElementKind::FreeObject, EffectGroup::Scale),
    effectGroupRow("showFreeObjectMoveAroundGroup", ElementKind::FreeObject, EffectGroup::MoveAround),
    effectGroupRow("showStopoverTextEffectGroup", ElementKind::StopoverText, EffectGroup::Effect),
    effectGroupRow("showStopoverTextRotateXGroup", ElementKind::StopoverText, EffectGroup::RotateX),
    effectGroupRow("showStopoverTextRotateYGroup", ElementKind::StopoverText, EffectGroup::RotateY),
    effectGroupRow("showStopoverTextRotateZGroup", ElementKind::StopoverText, EffectGroup::RotateZ),
    effectGroupRow("showStopoverTextBounceGroup", ElementKind::StopoverText, EffectGroup::Bounce),
    effectGroupRow("showStopoverTextScaleGroup", ElementKind::StopoverText, EffectGroup::Scale),
    effectGroupRow("showStopoverTextMoveAroundGroup", ElementKind::StopoverText, EffectGroup::MoveAround),
    effectGroupRow("showFreeTextEffectGroup", ElementKind::FreeText, EffectGroup::Effect),
    effectGroupRow("showFreeTextRotateXGroup", ElementKind::FreeText, EffectGroup::RotateX),
    effectGroupRow("showFreeTextRotateYGroup", ElementKind::FreeText, EffectGroup::RotateY),
    effectGroupRow("showFreeTextRotateZGroup", ElementKind::FreeText, EffectGroup::RotateZ),
    effectGroupRow("showFreeTextBounceGroup", ElementKind::FreeText, EffectGroup::Bounce),
    effectGroupRow("showFreeTextScaleGroup", ElementKind::FreeText, EffectGroup::Scale),
    effectGroupRow("showFreeTextMoveAroundGroup", ElementKind::FreeText, EffectGroup::MoveAround),
    pageControlGroupRow("showCameraEditPageGroup", PageGroup::CameraEditPage),
    cameraGroupRow("showCameraPositionGroup", CameraRowGroup::Position),
    cameraGroupRow("showCameraOrientationGroup", CameraRowGroup::View),
    pageControlGroupRow("showAlignCameraGroup", PageGroup::AlignCamera),
    timingGroupRow("showCameraTimingGroup", TimingGroup::CameraTiming),
    timingGroupRow("showCameraEasingGroup", TimingGroup::CameraEasing),
    cameraGroupRow("showSunTimeGroup", CameraRowGroup::Sun),
    {"showTimeZoneGroup", kRegisteredGroups.timeZone.runs, kRegisteredGroups.timeZone.count},
    fxGroupRow("showGlobalObjectSizeGroup", FxPage::Sizes),
    fxGroupRow("showLightShadowGroup", FxPage::Light),
    fxGroupRow("showOrientationGuideGroup", FxPage::Guides),
    fxGroupRow("showElevationProfileGroup", FxPage::Profile),
    fxGroupRow("showDepthOfFieldGroup", FxPage::Effects),
    fxGroupRow("showOceanGroup", FxPage::Water),
    fxGroupRow("showCloudGroup", FxPage::Clouds),
    pageControlGroupRow("showInvertRouteGroup", PageGroup::InvertRoute),
    pageControlGroupRow("showCopyRouteGroup", PageGroup::CopyRoute),
};
// Checks the number of rows but not their order. Two swapped rows would still build, and each
// would then show the other's controls, so a new row has to go to the same position as its
// enumerator in PanelGroup.
static_assert(std::size(kPanelGroups) == size_t(PanelGroup::Count), "one row per group");

}  // namespace

// Indexes the table directly, so the group must be a real one below Count; setPanelGroupVisible
// makes that test itself.
const PanelGroupRow& panelGroupRow(PanelGroup group) { return kPanelGroups[size_t(group)]; }

// Sets the visibility of a group's ids, run by run. Groups can share ids and nothing counts how
// many groups want a control, so the last call wins: when pages change, hide the old groups first
// and show the new ones afterwards.
void setPanelGroupVisible(ControlList* list, PanelGroup group, int visible) {
    // The cast to size_t turns a negative group number into a huge one, so a single comparison
    // rejects both ends.
    if (!list || size_t(group) >= size_t(PanelGroup::Count)) return;
    const PanelGroupRow& row = kPanelGroups[size_t(group)];
    // Both ends of a run are included: the run 8020 to 8022 makes three calls. A group without
    // runs makes none.
    for (int32_t r = 0; r < row.runCount; ++r)
        for (uint32_t id = row.runs[r].first; id <= row.runs[r].last; ++id) setControlVisible(list, id, visible);
}

// Clears the panel before a page shows its own groups. With easyAssist set, three groups keep
// their present state; this holds for their ids as long as no other group lists them too, since
// that group would still hide them.
void hideAllPanelGroups(ControlList* list, bool easyAssist) {
    for (int g = 0; g < kPanelGroupCount; ++g) {
        const PanelGroup group = PanelGroup(g);
        // In easy-assist mode the navigation panel owns the camera rows and the align button.
        if (easyAssist && (group == PanelGroup::CameraPosition || group == PanelGroup::CameraOrientation ||
                           group == PanelGroup::AlignCamera))
            continue;
        // Ids shared by several groups are simply hidden more than once, which gives the same
        // result.
        setPanelGroupVisible(list, group, 0);
    }
}

// This and the wrappers below act on the editor's own control list; while it is null they do
// nothing, since setPanelGroupVisible returns early. They hold no state, so their effect depends
// on the order in which they are called.
void showEasyStageGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::EasyStage, visible); }
// Covers more than timing rows: the stage choice, the page buttons and the ids 7100 to 7102 go
// with it.
void showTravelSectionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::TravelSection, visible); }
void showStopoverTimingGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTiming, visible); }
void showRouteLineGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::RouteLine, visible); }
// Shares the status choice, colours and mode controls with showRouteLineGroup. Calling this with 0
// after showing the line page would remove them from that page.
void showLineArtGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::LineArt, visible); }
void showLineBodyGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::LineBody, visible); }
// Works on the route globals: their switches, the id 365 and the fade-off length row.
void showLineProgressionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::LineProgression, visible); }
// Shows the page itself with its sub-page radios. The rows of a sub-page come from the position,
// rotation, fade or effect groups, which have to be shown separately.
void showHeadObjectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObject, visible); }
void showHeadObjectPositionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectPosition, visible); }
// The rotation groups of the elements are built from SubPage::View, so a change to that sub-page's
// rows in the registry shows up here.
void showHeadObjectRotationGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectRotation, visible); }
void showHeadObjectFadeGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectFade, visible); }
void showStopoverObjectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObject, visible); }
void showStopoverObjectPositionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectPosition, visible); }
void showStopoverObjectRotationGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectRotation, visible); }
void showStopoverObjectFadeGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectFade, visible); }
void showFreeObjectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObject, visible); }
// Overlaps widely with showFreeObjectGroup; to change from one page to the other, hide the first
// group before showing this one.
void showFreeObjectDropGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectDrop, visible); }
void showFreeObjectPositionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectPosition, visible); }
// Unlike the other elements' rotation groups, this one includes the extra id 1945.
void showFreeObjectRotationGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectRotation, visible); }
void showFreeObjectFadeGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectFade, visible); }
// Includes the whole style block, from the text lines to the font size field, and the style
// choice.
void showStopoverTextGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverText, visible); }
void showStopoverTextPositionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextPosition, visible); }
void showStopoverTextRotationGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextRotation, visible); }
void showStopoverTextFadeGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextFade, visible); }
void showFreeTextGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeText, visible); }
void showFreeTextPositionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextPosition, visible); }
void showFreeTextRotationGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextRotation, visible); }
void showFreeTextFadeGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextFade, visible); }
void showFontFileGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FontFile, visible); }
// The seven effect wrappers of an element work independently: this group has its own runs, and
// hiding it does not hide the axis, bounce, scale or move-around rows.
void showHeadObjectEffectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectEffect, visible); }
void showHeadObjectRotateXGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectRotateX, visible); }
void showHeadObjectRotateYGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectRotateY, visible); }
void showHeadObjectRotateZGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectRotateZ, visible); }
void showHeadObjectBounceGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectBounce, visible); }
void showHeadObjectScaleGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectScale, visible); }
void showHeadObjectMoveAroundGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::HeadObjectMoveAround, visible); }
// The stopover object's effect rows come from the same registry function as the head object's,
// with another element kind.
void showStopoverObjectEffectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectEffect, visible); }
void showStopoverObjectRotateXGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectRotateX, visible); }
void showStopoverObjectRotateYGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectRotateY, visible); }
void showStopoverObjectRotateZGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectRotateZ, visible); }
void showStopoverObjectBounceGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectBounce, visible); }
void showStopoverObjectScaleGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectScale, visible); }
void showStopoverObjectMoveAroundGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverObjectMoveAround, visible); }
void showFreeObjectEffectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectEffect, visible); }
void showFreeObjectRotateXGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectRotateX, visible); }
void showFreeObjectRotateYGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectRotateY, visible); }
void showFreeObjectRotateZGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectRotateZ, visible); }
void showFreeObjectBounceGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectBounce, visible); }
void showFreeObjectScaleGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectScale, visible); }
void showFreeObjectMoveAroundGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeObjectMoveAround, visible); }
void showStopoverTextEffectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextEffect, visible); }
void showStopoverTextRotateXGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextRotateX, visible); }
void showStopoverTextRotateYGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextRotateY, visible); }
void showStopoverTextRotateZGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextRotateZ, visible); }
void showStopoverTextBounceGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextBounce, visible); }
void showStopoverTextScaleGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextScale, visible); }
void showStopoverTextMoveAroundGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::StopoverTextMoveAround, visible); }
// As for the other elements, a change of effect means hiding the previous effect's group as well
// as showing the next one.
void showFreeTextEffectGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextEffect, visible); }
void showFreeTextRotateXGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextRotateX, visible); }
void showFreeTextRotateYGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextRotateY, visible); }
void showFreeTextRotateZGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextRotateZ, visible); }
void showFreeTextBounceGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextBounce, visible); }
void showFreeTextScaleGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextScale, visible); }
void showFreeTextMoveAroundGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::FreeTextMoveAround, visible); }
void showCameraEditPageGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::CameraEditPage, visible); }
// Together with the orientation and align groups, this one is passed over by hideAllPanelGroups in
// easy-assist mode, so there it has to be hidden by a direct call.
void showCameraPositionGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::CameraPosition, visible); }
void showCameraOrientationGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::CameraOrientation, visible); }
void showAlignCameraGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::AlignCamera, visible); }
void showCameraTimingGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::CameraTiming, visible); }
void showCameraEasingGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::CameraEasing, visible); }
// Built from the camera rows' Sun group, yet it is not among those spared in easy-assist mode.
void showSunTimeGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::SunTime, visible); }
void showTimeZoneGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::TimeZone, visible); }
// The seven wrappers from here to the clouds follow the FxPage groups, one for each page, with
// names that describe the content rather than the enumerator.
void showGlobalObjectSizeGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::GlobalObjectSize, visible); }
void showLightShadowGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::LightShadow, visible); }
void showOrientationGuideGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::OrientationGuide, visible); }
void showElevationProfileGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::ElevationProfile, visible); }
// Shows the rows and switches of the whole FxPage::Effects page, so a row registered for that page
// appears with it.
void showDepthOfFieldGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::DepthOfField, visible); }
void showOceanGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::Ocean, visible); }
void showCloudGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::Cloud, visible); }
void showInvertRouteGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::InvertRoute, visible); }
// Made from page controls alone, like the invert group before it; a new button joins once its
// PageControlDef names the CopyRoute group.
void showCopyRouteGroup(int visible) { setPanelGroupVisible(editorControlList, PanelGroup::CopyRoute, visible); }
