// main_controls_shared_tables.cpp: the controls of the top bar, the view area
// under the 3D preview, the bottom toolbar, the timeline and mini-map and the
// side-panel head, in creation order; the 89 tooltips and the buttons shown
// at creation.
#include "app/controls/main_controls_rows.h"
#include "editor/control_registry_toolbar.h"

namespace main_controls {
namespace {

constexpr YPlace ys(int d) { return {YAnchor::Side, 0, int16_t(d)}; }
constexpr YPlace yb(int d) { return {YAnchor::Bottom, 0, int16_t(d)}; }
constexpr XPlace tabX(int d) { return {XAnchor::Tabs, int16_t(d)}; }

// A top-bar tab of the registry (editor/control_registry_toolbar.h): the side
// panel's show the current tab, Easy Assist's alone in its group is checked.
constexpr Row tabRow(int index) {
    const TopBarTabDef& d = kTopBarTabs[index];
    if (d.easy) return radio(d.id, Shape::TabButton, {XAnchor::Easy, d.x}, yt(2), 110, 24, d.index, 1, Source::None, 1);
    return radio(d.id, Shape::TabButton, tabX(d.x), yt(2), 110, 24, d.index, kSidePanelTabCount, Source::SidePanelTab, 0);
}
// The bars' buttons are blended over the bar, which the window keeps as its background.
constexpr Row overTheBar(Row row) {
    row.flags = kControlOverBackground;
    return row;
}
// A top-bar push button of the registry (editor/control_registry_toolbar.h).
constexpr Row topButton(int index) {
    const TopBarButtonDef& d = kTopBarButtons[index];
    const XPlace x = d.place == TopBarPlace::Project  ? XPlace{XAnchor::Project, d.x}
                     : d.place == TopBarPlace::Export ? XPlace{XAnchor::Export, d.x}
                                                      : xw(-d.x);
    return overTheBar(button(d.id, x, yt(2), 110, 24));
}

// Top bar: the six tabs (UI texts 522-527), Easy Assist (529), Project, Maps, Export, Expert mode.
const Row kTopBar[] = {
    tabRow(0), tabRow(1), tabRow(2), tabRow(3), tabRow(4), tabRow(5), tabRow(6),
    topButton(0), topButton(1), topButton(2), topButton(3),
};
static_assert(kTopBarButtonCount == 4, "the top bar's four push buttons");
static_assert(kTopBarTabCount == 7, "the top bar's seven tabs");

constexpr Row stripScrollBar() {
    Row row = sized(base(218, Shape::ScrollBar, xl(10), vy(154)), -20, 10);
    row.minimum = -20;   // total: W - 20
    row.maximum = -20;   // visible: W - 20
    row.callback = "onKeyStripScrolled";
    return row;
}

// The project values the view area's toggles show when created (the others start off).
struct ViewToggleSource {
    ViewToggleId id;
    Source source;
};
constexpr ViewToggleSource kViewToggleSources[] = {
    {kShowRouteCourseToggle, Source::ShowRouteCourse}, {kShowHeadObjectsToggle, Source::ShowHeadObjects},
    {kShowObjectsToggle, Source::ShowObjects},         {kShowTextsToggle, Source::ShowTexts},
    {kCameraViewToggle, Source::CameraView},           {kObjectsByTimelineToggle, Source::ViewObjectsByTimeline},
};
constexpr Source viewToggleSource(uint32_t id) {
    for (const ViewToggleSource& s : kViewToggleSources)
        if (s.id == id) return s.source;
    return Source::None;
}
// A view-area toggle of the registry (editor/control_registry_toolbar.h).
constexpr Row viewToggleRow(ViewToggleId id) {
    const ViewToggleDef& d = viewToggle(id);
    const XPlace x = d.fromRight ? xw(-d.x) : xl(d.x);
    if (d.w) return from(toggle(d.id, vy(d.y), 0, x, d.w), viewToggleSource(d.id));
    return iconToggle(d.id, x, vy(d.y), int8_t(d.run), registryIcon(d.icons, d.icon), viewToggleSource(d.id));
}
// A route editing switch's caption label, on its side-panel row.
constexpr Row viewToggleLabel(ViewToggleId id) { return label(viewToggle(id).label, r(viewToggle(id).panelRow)); }

// View area under the preview (x from the window's left edge, y from VY).
const Row kViewArea[] = {
    viewToggleRow(kShowRouteCourseToggle),
    viewToggleRow(kShowHeadObjectsToggle),
    viewToggleRow(kShowObjectsToggle),
    viewToggleRow(kShowTextsToggle),
    viewToggleRow(kCameraViewToggle),
    viewToggleRow(kObjectsByTimelineToggle),
    sized(base(219, Shape::ImageArea, xl(10), vy(61)), -20, 114),
    stripScrollBar(),
    viewButtonRow(kRouteStartButton),
    viewButtonRow(kStageStartButton),
    viewButtonRow(kPreviousPointButton),
    viewButtonRow(kNextPointButton),
    viewButtonRow(kStageEndButton),
    viewButtonRow(kRouteEndButton),
    viewButtonRow(kAlignNorthButton),
    viewButtonRow(kLookDownButton),
    viewButtonRow(kLevelCameraButton),
    viewButtonRow(kResetCameraButton),
    from(panelKnobSetting(PanelKnob::RouteViewSize), Source::CameraRouteViewSize),
    panelKnobSetting(PanelKnob::EasyViewZoom),
    viewButtonRow(kKeyPicturesButton),
    viewButtonRow(kCameraToPlaceButton),
    viewButtonRow(kSetCameraSettingsButton),
    viewButtonRow(kCopyCameraSettingsButton),
    viewButtonRow(kPasteCameraSettingsButton),
    viewButtonRow(kNewCameraKeyButton),
    viewButtonRow(kDeleteCameraKeyButton),
    viewToggleRow(kSupportingPointToggle),
    viewToggleRow(kAngularAlignmentToggle),
    viewToggleRow(kNextAsBasePointToggle),
    viewToggleRow(kAngularLayoutToggle),
    viewToggleLabel(kSupportingPointToggle),
    viewToggleLabel(kAngularAlignmentToggle),
    viewToggleLabel(kNextAsBasePointToggle),
    viewToggleLabel(kAngularLayoutToggle),
    viewButtonRow(kNavigationToPlaceButton),
    from(choice(kRouteChoiceRow.id, vy(kRouteChoiceRow.y), kRouteChoiceRow.entries, 0, xl(kRouteChoiceRow.x),
                kRouteChoiceRow.w),
         Source::CurrentRoute),
    viewButtonRow(kRemoveRouteButton),
};

constexpr Row tool(uint16_t id, XPlace x, int8_t position, int triple, int h = 33) {
    Row row = sized(base(id, Shape::ToolbarButton, x, yb(-38)), 36, h);
    row.position = position;
    row.icon = {IconSet::Toolbar, int8_t(triple)};
    return overTheBar(row);
}

// Bottom toolbar (y H - 38), from the registry's rows (editor/control_registry_toolbar.h).
struct ToolbarRows {
    Row rows[kToolbarButtonCount];
};
constexpr ToolbarRows toolbarRows() {
    ToolbarRows t{};
    for (int i = 0; i < kToolbarButtonCount; ++i) {
        const ToolbarButtonDef& d = kToolbarButtons[i];
        t.rows[i] = tool(d.id, d.fromRight ? xw(-d.x) : xl(d.x), int8_t(d.run), d.icon, d.height);
    }
    return t;
}
constexpr ToolbarRows kToolbar = toolbarRows();

constexpr Row timelineSlider() {
    Row row = sized(base(400, Shape::DragArea, xl(12), vy(-2)), -445, 8);
    row.callback = "scrubTimeline";
    row.callback2 = "scrubTimelineRebuilding";
    row.callback3 = "scrubTimelineCopy";
    return row;
}
constexpr Row miniMap() {
    Row row = sized(base(880, Shape::DragArea, xs(9), yb(-213)), 330, 165);
    row.callback = "ignoreSliderEvent";
    row.callback2 = "ignoreSliderEvent";
    row.callback3 = "onMiniMapClick";
    return row;
}

// Timeline slider, time label and mini-map (after currentFrame is clamped).
const Row kTimeline[] = {
    timelineSlider(),
    label(kTimeLabelRow.id, vy(kTimeLabelRow.y), xw(-kTimeLabelRow.x), kTimeLabelRow.w, kTimeLabelRow.h,
          kTimeLabelRow.flags),
    miniMap(),
};

// A page-strip radio of the registry (editor/control_registry_pages.h), checked
// while its tab shows its page.
constexpr Source kStripSources[kPageStripCount] = {
    Source::RoutePage, Source::ObjectsPage, Source::TextsPage, Source::CameraPage, Source::OpticalFxPage,
    Source::ToolsPage,
};
constexpr Row pageStripRow(const PageStripRadioDef& d) {
    return iconRadio(radio(d.id, Shape::PageButton, xs(d.x), ys(kPageStripY), 36, 33, d.page, pageStripSize(d.strip),
                           kStripSources[int(d.strip)]),
                     int8_t(d.run), i36(d.icon));
}

// Side-panel head (x from SX, y from SY): the two route buttons and the page
// strips of every tab, the camera mode choice after the Camera tab's.
struct SideHeadRows {
    Row rows[2 + kPageStripRadioCount + 1];
};
constexpr SideHeadRows sideHeadRows() {
    SideHeadRows t{};
    int n = 0;
    t.rows[n++] = pageControlRow(kMakeStopoverPointButton);
    t.rows[n++] = pageControlRow(kCreateStartingPointButton);
    for (const PageStripRadioDef& d : kPageStripRadios) {
        if (d.strip == PageStrip::OpticalFx && d.page == 0) t.rows[n++] = sceneChoiceRow(kCameraModeChoice);
        t.rows[n++] = pageStripRow(d);
    }
    return t;
}
constexpr SideHeadRows kSideHead = sideHeadRows();

}  // namespace

const RowTable kTopBarRows = tableOf(kTopBar);
const RowTable kViewAreaRows = tableOf(kViewArea);
const RowTable kToolbarRows = {kToolbar.rows, kToolbarButtonCount};
const RowTable kTimelineRows = tableOf(kTimeline);
const RowTable kSideHeadRows = tableOf(kSideHead.rows);

// Control id: UI text of its tooltip.
const TooltipRow kMainTooltips[] = {
    {5610, 1041},   // Adjust the height position of the text
    {5611, 1041},   // Adjust the height position of the text
    {5612, 1041},   // Adjust the height position of the text
};
const int32_t kMainTooltipCount = int32_t(sizeof kMainTooltips / sizeof kMainTooltips[0]);
// With the eleven toolbar buttons' and the view area's (editor/control_registry_toolbar.h)
// and toggles, the page controls' and page strips' (editor/control_registry_pages.h) and Easy Assist's
// text facing radios (editor/control_registry.h), 89 controls
// explain themselves.
static_assert(sizeof kMainTooltips / sizeof kMainTooltips[0] + kToolbarButtonCount + kViewButtonCount +
                      kViewToggleCount + kPageTooltipCount + kPageStripRadioCount + easyTooltipCount() == 89,
              "89 tooltips");

}  // namespace main_controls
