// Clicks on the shown main window: tab and page buttons switch the panel to
// exactly the new page's groups, and the pause's plus button at a stopover
// point goes through its value setter with one undo step.
#include "panel_clicks.h"


// Without a selected object the drag-and-drop page shows the colour button in place of the style choice.
static std::set<uint32_t> withoutStyleChoice(std::set<uint32_t> ids) {
    // The set is taken by value, so erasing here leaves the caller's group ids as they were.
    ids.erase(3703);
    return ids;
}

// The text pages show the "Text input" half: the font rows (and their captions) stay hidden.
static std::set<uint32_t> textInputHalf(std::set<uint32_t> ids) {
    // Both ranges include their last id: 4161 to 4175 and 4361 to 4375, fifteen ids each. Erasing
    // an id that is not in the set does nothing, so one helper serves the stopover and the free
    // text pages.
    for (uint32_t base : {4161u, 4361u})
        for (uint32_t id = base; id <= base + 14; ++id) ids.erase(id);
    return ids;
}

// The steps share one project and one window, so each click starts from the page the previous one
// left. A control that the hide step forgets therefore turns up as an extra id in the next
// comparison.
TEST_F(PanelClicks, TabAndPageButtonsShowOnlyTheNewPagesGroups) {
    makeTestRoute({1, 0, 1});
    selectPoint(2);
    // SetUp() hides every control and click() asserts that its target is visible, so the buttons
    // have to be on show before the first step.
    updateTopBarButtons();
    drawSidePanel();
    redrawWindowNow(window);
    struct Step {
        uint32_t button;
        std::set<uint32_t> groups;
    };
    // The order matters: a page button can be clicked only while its tab is showing, and
    // runClick() writes the page without changing the tab. Pages are kept per tab, so the last 410
    // lands on page 0 because 420 stored that before the Route tab was left.
    const Step kSteps[] = {
        {410, groupIds({PanelGroup::TravelSection, PanelGroup::StopoverTiming})},
        {419, groupIds({PanelGroup::RouteLine})},   // a new point draws its line in smart mode
        {421, groupIds({PanelGroup::LineProgression})},
        {420, groupIds({PanelGroup::TravelSection, PanelGroup::StopoverTiming})},
        {415, groupIds({PanelGroup::InvertRoute})},
        {441, groupIds({PanelGroup::CopyRoute})},
        {440, groupIds({PanelGroup::InvertRoute})},
        {411, groupIds({PanelGroup::HeadObject, PanelGroup::HeadObjectPosition})},
        {423, groupIds({PanelGroup::StopoverObject, PanelGroup::StopoverObjectPosition})},
        {424, groupIds({PanelGroup::FreeObject, PanelGroup::FreeObjectPosition})},
        {425, withoutStyleChoice(groupIds({PanelGroup::FreeObjectDrop, PanelGroup::FreeObjectPosition}))},
        {422, groupIds({PanelGroup::HeadObject, PanelGroup::HeadObjectPosition})},
        {412, textInputHalf(groupIds({PanelGroup::StopoverText, PanelGroup::StopoverTextPosition}))},
        {427, textInputHalf(groupIds({PanelGroup::FreeText, PanelGroup::FreeTextPosition}))},
        {428, groupIds({PanelGroup::FontFile})},
        {426, textInputHalf(groupIds({PanelGroup::StopoverText, PanelGroup::StopoverTextPosition}))},
        {414, groupIds({PanelGroup::GlobalObjectSize})},
        {433, groupIds({PanelGroup::LightShadow})},
        {434, groupIds({PanelGroup::OrientationGuide})},
        {435, groupIds({PanelGroup::ElevationProfile})},
        {436, groupIds({PanelGroup::DepthOfField})},
        {437, groupIds({PanelGroup::Ocean})},
        {438, groupIds({PanelGroup::Cloud})},
        {432, groupIds({PanelGroup::GlobalObjectSize})},
        {413, groupIds({PanelGroup::SunTime})},
        {443, groupIds({PanelGroup::TimeZone})},
        {442, groupIds({PanelGroup::SunTime})},
        {410, groupIds({PanelGroup::TravelSection, PanelGroup::StopoverTiming})},
    };
    for (const Step& s : kSteps) {
        click(s.button);
        // A failed ASSERT inside click() returns only from click(); without this check the loop
        // would go on comparing a page that was never switched.
        if (HasFatalFailure()) return;
        EXPECT_EQ(shownGroupIds(), s.groups) << s.button;
        EXPECT_EQ(control(s.button)->checked, 1) << s.button;
        redrawWindowNow(window);
    }
}

TEST_F(PanelClicks, PlusButtonRaisesThePauseWithOneUndoStep) {
    installUndoFakes();
    // The count starts from zero so that a 1 after the click means exactly one step.
    undoDepth = 0;
    makeTestRoute({1, 0, 1});
    selectPoint(2);
    // runClick() finds the setter row whose plus id is 507 and applies the stored value plus one,
    // so 50 becomes 51.
    trackRecord(0, 2)->stay = 50;
    routePage(projectHeader) = 0;
    drawSidePanel();
    redrawWindowNow(window);
    const std::string before = fieldText(504);
    click(507);
    EXPECT_EQ(trackRecord(0, 2)->stay, 51);
    EXPECT_EQ(undoDepth, 1);
    char16_t expected[16];
    // The expected text comes from the formatter, so the test does not fix the wording of a pause.
    formatFrameTime(51, expected);
    EXPECT_EQ(fieldText(504), utf16ToUtf8(expected));
    undoStep();
    // The undo is followed by a paint because the field and knob checks read the controls, not the
    // record.
    drawSidePanel();
    EXPECT_EQ(trackRecord(0, 2)->stay, 50);
    EXPECT_EQ(fieldText(504), before);
    EXPECT_EQ(control(505)->value, 50);
}

TEST_F(PanelClicks, PlusButtonRaisesTheFreeObjectSizeWithOneUndoStep) {
    installUndoFakes();
    undoDepth = 0;
    for (int i = 0; i < 2; ++i) {
        freeObjectRecords[i] = FreeObjectRecord{};
        freeObjectRecords[i].linkedStopoverSerial = -1;
        // The two sizes differ, 100 and 120, so a click that reached the wrong record would show.
        freeObjectRecords[i].size = int16_t(100 + 20 * i);
    }
    projectHeader.freeObjectCount = 2;
    projectHeader.currentFreeObject = 1;
    projectHeader.sidePanelTab = 1;
    // Page 2 is what a click on 424 stores, 424 - 422, so the test starts directly on the free
    // object page.
    objectsPage(projectHeader) = 2;
    drawSidePanel();
    redrawWindowNow(window);
    EXPECT_EQ(fieldText(3050), "120%");
    click(906);
    EXPECT_EQ(freeObjectRecords[1].size, 121);
    EXPECT_EQ(freeObjectRecords[0].size, 100);
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(fieldText(3050), "121%");
    EXPECT_EQ(control(904)->value, 121);
    undoStep();
    drawSidePanel();
    EXPECT_EQ(freeObjectRecords[1].size, 120);
    EXPECT_EQ(fieldText(3050), "120%");
    EXPECT_EQ(control(904)->value, 120);
}
