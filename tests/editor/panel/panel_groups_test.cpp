// The side panel's 81 control groups: each operation switches exactly its own
// ids, the hide step leaves no group id shown (the navigation panel's three
// camera groups excepted in easy-assist mode), and overlapping groups keep the
// shared controls of the page that shows them.
#include "editor/panel/side_panel.h"

#include "editor/preview.h"
#include "gui/control.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Expands a table row into single ids; both ends of a run belong to it. The result repeats what
// the table says, so a wrong row still passes wherever it is compared with this function. The
// literal ids in DocumentedIdsOfSelectedGroups are the check on the table itself.
std::set<uint32_t> idsOf(PanelGroup g) {
    std::set<uint32_t> ids;
    const PanelGroupRow& row = panelGroupRow(g);
    for (int32_t r = 0; r < row.runCount; ++r)
        for (uint32_t id = row.runs[r].first; id <= row.runs[r].last; ++id) ids.insert(id);
    return ids;
}

// Groups overlap, so the set keeps a shared id once; SetUp() relies on that to create one control
// per id.
std::set<uint32_t> allGroupIds() {
    std::set<uint32_t> ids;
    for (int g = 0; g < kPanelGroupCount; ++g)
        for (uint32_t id : idsOf(PanelGroup(g))) ids.insert(id);
    return ids;
}

// Needs no window or display: the controls are bare labels, since the tests look only at ids and
// visibility. Each test gets a new list, so no visibility carries over from one to the next.
struct GroupList : ::testing::Test {
    ControlList* list = nullptr;
    void SetUp() override {
        const std::set<uint32_t> ids = allGroupIds();
        // The labels need one place per id and one more for 9999, which leaves seven to spare.
        list = createControlList(int32_t(ids.size()) + 8);
        for (uint32_t id : ids) addLabel(list, 0, 0, 10, 10, 0, id);
        addLabel(list, 0, 0, 10, 10, 0, 9999);   // an id of no group
        // The show functions take only an on/off value, so they have to find the list through this
        // global.
        editorControlList = list;
    }
    void TearDown() override {
        // The global is cleared before the list is freed, so that it never points at freed memory.
        editorControlList = nullptr;
        freeControlList(list);
    }
    // Returns a set, so tests compare ids whatever their order in the list.
    std::set<uint32_t> shown() const {
        std::set<uint32_t> ids;
        for (int32_t i = 0; i < list->count; ++i)
            if (list->items[i].visible) ids.insert(list->items[i].id);
        return ids;
    }
};

// The show operations by name, in table order.
using ShowFn = void (*)(int);
// The position in this array is the PanelGroup value: the test calls entry g and compares the
// result with PanelGroup(g). A new group's function must go in at the same position as its
// enumerator.
const ShowFn kShowFunctions[] = {
    showEasyStageGroup, showTravelSectionGroup, showStopoverTimingGroup, showRouteLineGroup, showLineArtGroup,
    showLineBodyGroup, showLineProgressionGroup, showHeadObjectGroup, showHeadObjectPositionGroup,
    showHeadObjectRotationGroup, showHeadObjectFadeGroup, showStopoverObjectGroup,
    showStopoverObjectPositionGroup, showStopoverObjectRotationGroup, showStopoverObjectFadeGroup,
    showFreeObjectGroup, showFreeObjectDropGroup, showFreeObjectPositionGroup, showFreeObjectRotationGroup,
    showFreeObjectFadeGroup, showStopoverTextGroup, showStopoverTextPositionGroup, showStopoverTextRotationGroup,
    showStopoverTextFadeGroup, showFreeTextGroup, showFreeTextPositionGroup, showFreeTextRotationGroup,
    showFreeTextFadeGroup, showFontFileGroup, showHeadObjectEffectGroup, showHeadObjectRotateXGroup,
    showHeadObjectRotateYGroup, showHeadObjectRotateZGroup, showHeadObjectBounceGroup, showHeadObjectScaleGroup,
    showHeadObjectMoveAroundGroup, showStopoverObjectEffectGroup, showStopoverObjectRotateXGroup,
    showStopoverObjectRotateYGroup, showStopoverObjectRotateZGroup, showStopoverObjectBounceGroup,
    showStopoverObjectScaleGroup, showStopoverObjectMoveAroundGroup, showFreeObjectEffectGroup,
    showFreeObjectRotateXGroup, showFreeObjectRotateYGroup, showFreeObjectRotateZGroup, showFreeObjectBounceGroup,
    showFreeObjectScaleGroup, showFreeObjectMoveAroundGroup, showStopoverTextEffectGroup,
    showStopoverTextRotateXGroup, showStopoverTextRotateYGroup, showStopoverTextRotateZGroup,
    showStopoverTextBounceGroup, showStopoverTextScaleGroup, showStopoverTextMoveAroundGroup,
    showFreeTextEffectGroup, showFreeTextRotateXGroup, showFreeTextRotateYGroup, showFreeTextRotateZGroup,
    showFreeTextBounceGroup, showFreeTextScaleGroup, showFreeTextMoveAroundGroup, showCameraEditPageGroup,
    showCameraPositionGroup, showCameraOrientationGroup, showAlignCameraGroup, showCameraTimingGroup,
    showCameraEasingGroup, showSunTimeGroup, showTimeZoneGroup, showGlobalObjectSizeGroup, showLightShadowGroup,
    showOrientationGuideGroup, showElevationProfileGroup, showDepthOfFieldGroup, showOceanGroup, showCloudGroup,
    showInvertRouteGroup, showCopyRouteGroup,
};
// The array takes its length from its entries, so a forgotten or extra function stops the build.
// Two swapped functions keep the length right and are found only when the test compares their ids.
static_assert(sizeof kShowFunctions / sizeof kShowFunctions[0] == size_t(kPanelGroupCount), "81 operations");

}  // namespace

// Each function is tried from both extremes. Starting with everything hidden reveals ids it fails
// to show or shows by mistake; starting with everything shown reveals the same for hiding. Label
// 9999 must stay hidden in the first half and shown in the second.
TEST_F(GroupList, EachOperationSwitchesExactlyItsIds) {
    std::set<std::string> names;
    for (int g = 0; g < kPanelGroupCount; ++g) {
        const PanelGroup group = PanelGroup(g);
        names.insert(panelGroupRow(group).name);
        setAllControlsVisible(list, 0);
        kShowFunctions[g](1);
        EXPECT_EQ(shown(), idsOf(group)) << panelGroupRow(group).name;
        kShowFunctions[g](1);   // twice: no change
        EXPECT_EQ(shown(), idsOf(group)) << panelGroupRow(group).name;
        setAllControlsVisible(list, 1);
        kShowFunctions[g](0);
        std::set<uint32_t> expected;
        // Every id in the list, 9999 included, is expected to stay shown apart from the group's
        // own.
        for (int32_t i = 0; i < list->count; ++i) expected.insert(list->items[i].id);
        for (uint32_t id : idsOf(group)) expected.erase(id);
        EXPECT_EQ(shown(), expected) << panelGroupRow(group).name;
    }
    // The set drops repeated names, so the sizes agree only if no two rows share one.
    EXPECT_EQ(names.size(), size_t(kPanelGroupCount));
}

// Rows of the table checked against the documented ids.
TEST_F(GroupList, DocumentedIdsOfSelectedGroups) {
    // Holds literal ids, independent of the table. The non-members mostly sit just outside a run
    // or in a gap between runs, where a wrong bound would show: EasyStage has 5012 but not 5013.
    struct Case {
        PanelGroup group;
        size_t count;
        std::vector<uint32_t> members, nonMembers;
    };
    // Some ids are a member in one row and a non-member in another, which pins the border between
    // neighbours: 330 is in CameraOrientation but not in CameraPosition, 876 is in
    // CameraOrientation but not in SunTime, and 944 is in FreeObject but not in FreeObjectDrop.
    const Case kCases[] = {
        {PanelGroup::EasyStage, 38, {5000, 5012, 5306, 5616}, {5013, 5307, 5099}},
        {PanelGroup::HeadObject, 19, {588, 615, 619, 638, 641, 644, 645, 647, 653}, {614, 620, 642, 643, 646}},
        {PanelGroup::StopoverObject, 12, {470, 518, 524, 545, 547, 549}, {517, 525, 544, 548}},
        {PanelGroup::FreeObject, 19, {897, 906, 925, 927, 929, 931, 943, 944, 3050}, {907, 924, 928, 932, 3049}},
        {PanelGroup::FreeObjectDrop, 28, {897, 900, 904, 906, 925, 927, 929, 931, 943, 3050, 3700, 3707, 3710, 3714},
         {896, 901, 903, 907, 924, 928, 932, 944, 3708, 3709, 3715}},
        {PanelGroup::StopoverText, 25, {550, 551, 583, 585, 587, 4350, 4368}, {549, 552, 582, 586, 588, 4349, 4369}},
        {PanelGroup::StopoverTiming, 12, {504, 507, 511, 517}, {508, 512}},
        {PanelGroup::StopoverTextMoveAround, 9, {3340, 3346, 3356, 3357}, {3347, 3348}},
        {PanelGroup::FreeObjectMoveAround, 9, {3040, 3046, 3067, 3068}, {3047}},
        {PanelGroup::LineBody, 14, {2604, 2609, 2611, 2618}, {2610}},
        {PanelGroup::CopyRoute, 7, {780, 785, 787}, {786}},
        {PanelGroup::CameraPosition, 12, {321, 329, 385, 387}, {330}},
        {PanelGroup::CameraOrientation, 12, {330, 338, 874, 876}, {329, 339, 877}},
        {PanelGroup::SunTime, 12, {339, 347, 877, 879}, {348, 876}},
        {PanelGroup::HeadObjectRotateX, 5, {3401, 3404, 3413}, {3400, 3405, 3414}},
        {PanelGroup::FreeTextScale, 10, {3130, 3137, 3138, 3139}, {3140}},
        {PanelGroup::StopoverObjectEffect, 1, {3200}, {3201}},
        {PanelGroup::LightShadow, 25, {262, 265, 660, 667, 669, 681}, {668}},
    };
    for (const Case& c : kCases) {
        const std::set<uint32_t> ids = idsOf(c.group);
        // The count catches a missing or additional id that neither list names.
        EXPECT_EQ(ids.size(), c.count) << panelGroupRow(c.group).name;
        for (uint32_t id : c.members) EXPECT_EQ(ids.count(id), 1u) << panelGroupRow(c.group).name << " " << id;
        for (uint32_t id : c.nonMembers) EXPECT_EQ(ids.count(id), 0u) << panelGroupRow(c.group).name << " " << id;
    }
}

TEST_F(GroupList, HidingLeavesNoGroupIdShownButTheNavigationCameraGroupsInEasyAssist) {
    // Built by a lambda called on the spot, so that the set can be const.
    const std::set<uint32_t> camera = [] {
        std::set<uint32_t> s;
        for (PanelGroup g : {PanelGroup::CameraPosition, PanelGroup::CameraOrientation, PanelGroup::AlignCamera})
            for (uint32_t id : idsOf(g)) s.insert(id);
        return s;
    }();
    for (bool easy : {false, true}) {
        for (int cameraState : {0, 1}) {
            setAllControlsVisible(list, 1);
            // Both states are tried because easy assist must leave these groups as they were:
            // shown ones stay shown, and hidden ones are not switched on.
            for (uint32_t id : camera) setControlVisible(list, id, cameraState);
            hideAllPanelGroups(list, easy);
            // 9999 belongs to no group, so the hide step must not touch it in any of the four
            // combinations.
            std::set<uint32_t> expected{9999};
            // Outside easy assist the camera ids are hidden too, even when they were shown before.
            if (easy && cameraState) expected.insert(camera.begin(), camera.end());
            EXPECT_EQ(shown(), expected) << "easy " << easy << " camera " << cameraState;
        }
    }
}

TEST_F(GroupList, OverlappingGroupsKeepTheSharedControlsOfTheShownPage) {
    struct Case {
        PanelGroup before, after;
        std::vector<uint32_t> shared;
    };
    // RouteLine and LineArt are tried in both directions, since either page can follow the other.
    const Case kCases[] = {
        {PanelGroup::FreeObject, PanelGroup::FreeObjectDrop, {900, 925, 926, 927, 904, 905, 906, 897, 899, 929, 898}},
        {PanelGroup::RouteLine, PanelGroup::LineArt, {2500, 2502, 2503, 2508, 2509}},
        {PanelGroup::LineArt, PanelGroup::RouteLine, {2500, 2502, 2503, 2508, 2509}},
    };
    for (const Case& c : kCases) {
        setAllControlsVisible(list, 0);
        setPanelGroupVisible(list, c.before, 1);
        // Hiding comes before showing. In the reverse order, the hide step would switch off the
        // shared ids that the new group had just shown.
        hideAllPanelGroups(list, false);
        setPanelGroupVisible(list, c.after, 1);
        EXPECT_EQ(shown(), idsOf(c.after));
        // The comparison above relies on the table; these literal ids also fail if a shared
        // control drops out of the new group's row.
        for (uint32_t id : c.shared) EXPECT_EQ(shown().count(id), 1u) << id;
    }
}
