// Clicks on the shown main window: tab and page buttons switch the panel to
// exactly the new page's groups, and the pause's plus button at a stopover
// point goes through its value setter with one undo step.
#include "panel_fixture.h"

#include "editor/value_setters.h"
#include "gui/gui_event.h"
#include "undo/undo.h"
#include "undo/undo_fakes.h"

// Last: the X11 headers behind them define None.
#include "platform/x11/window_system.h"
#include "x11_test_input.h"

namespace {

// What the shell does for these buttons: write the tab or page, repaint; a
// step button calls its knob's setter with the stored value plus or minus one.
void runClick(uint32_t id) {
    struct PageButton {
        uint32_t first, last;
        int16_t tab;
        int16_t* page;
    };
    ProjectHeader& h = projectHeader;
    const PageButton kPages[] = {
        {420, 420, 0, &routePage(h)},      {419, 419, 0, &routePage(h)},      {421, 421, 0, &routePage(h)},
        {422, 425, 1, &objectsPage(h)},    {426, 428, 2, &textsPage(h)},      {432, 438, 4, &opticalFxPage(h)},
        {442, 443, 3, &cameraPage(h)},
    };
    if (id >= 410 && id <= 415) {
        h.sidePanelTab = int16_t(id - 410);
    } else if (id == 440 || id == 441) {
        toolsPage(h) = int32_t(id - 440);
    } else {
        for (const PageButton& p : kPages)
            if (id >= p.first && id <= p.last) *p.page = id == 420 ? 0 : id == 419 ? 1 : id == 421 ? 2 : int16_t(id - p.first);
        int count = 0;
        const SetterRow* rows = setterRows(&count);
        for (int k = 0; k < count; ++k) {
            if (rows[k].plusId == int32_t(id)) applySetter(rows[k], storedSetterValue(rows[k]) + 1);
            if (rows[k].minusId == int32_t(id)) applySetter(rows[k], storedSetterValue(rows[k]) - 1);
        }
    }
    drawSidePanel();
}

struct PanelClicks : PanelWindow {
    TestDisplay td;
    void SetUp() override {
        PanelWindow::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        showNativeWindow(window->hwnd, NativeShow::Normal);
        ASSERT_TRUE(pumpUntil([&] { pumpGuiMessage(window, 1); }, [&] { return td.viewable(xid()); }));
        ValueSetterServices s{};
        s.refresh = [] {};
        setValueSetterServices(s);
    }
    void TearDown() override {
        setValueSetterServices(ValueSetterServices{});
        PanelWindow::TearDown();
    }
    Window xid() const { return Window(nativeWindowId(window->hwnd)); }

    // Clicks the control's centre and runs what the click reports.
    void click(uint32_t id) {
        const Control* c = control(id);
        ASSERT_TRUE(c && c->visible) << id;
        td.moveTo(xid(), c->x + c->width / 2, c->y + c->height / 2);
        td.button(1, true);
        td.button(1, false);
        int32_t clicked = -1;
        ASSERT_TRUE(pumpUntil(
            [&] {
                const GuiEvent e = waitEvent(window, list, 1);
                if (e.code == kGuiEventLeftUp && e.control >= 0) clicked = e.control;
            },
            [&] { return clicked >= 0; }))
            << id;
        EXPECT_EQ(list->items[clicked].id, id);
        runClick(list->items[clicked].id);
    }

    std::set<uint32_t> shownGroupIds() const {
        std::set<uint32_t> all, shownIds;
        for (int g = 0; g < kPanelGroupCount; ++g)
            for (uint32_t id : groupIds({PanelGroup(g)})) all.insert(id);
        for (uint32_t id : all)
            if (shown(id)) shownIds.insert(id);
        return shownIds;
    }
};

}  // namespace

TEST_F(PanelClicks, TabAndPageButtonsShowOnlyTheNewPagesGroups) {
    makeTestRoute({1, 0, 1});
    selectPoint(2);
    updateTopBarButtons();
    drawSidePanel();
    redrawWindowNow(window);
    struct Step {
        uint32_t button;
        std::set<uint32_t> groups;
    };
    const Step kSteps[] = {
        {410, groupIds({PanelGroup::TravelSection, PanelGroup::StopoverTiming})},
        {419, groupIds({PanelGroup::RouteLine})},   // a new point draws its line in smart mode
        {421, groupIds({PanelGroup::LineProgression})},
        {420, groupIds({PanelGroup::TravelSection, PanelGroup::StopoverTiming})},
        {415, groupIds({PanelGroup::InvertRoute})},
        {441, groupIds({PanelGroup::CopyRoute})},
        {440, groupIds({PanelGroup::InvertRoute})},
        {411, {}}, {423, {}}, {424, {}}, {425, {}}, {422, {}},
        {412, {}}, {427, {}}, {428, {}}, {426, {}},
        {414, {}}, {433, {}}, {434, {}}, {435, {}}, {436, {}}, {437, {}}, {438, {}}, {432, {}},
        {413, {}}, {443, {}}, {442, {}},
        {410, groupIds({PanelGroup::TravelSection, PanelGroup::StopoverTiming})},
    };
    for (const Step& s : kSteps) {
        click(s.button);
        if (HasFatalFailure()) return;
        EXPECT_EQ(shownGroupIds(), s.groups) << s.button;
        EXPECT_EQ(control(s.button)->checked, 1) << s.button;
        redrawWindowNow(window);
    }
}

TEST_F(PanelClicks, PlusButtonRaisesThePauseWithOneUndoStep) {
    installUndoFakes();
    undoDepth = 0;
    makeTestRoute({1, 0, 1});
    selectPoint(2);
    trackRecord(0, 2)->stay = 50;
    routePage(projectHeader) = 0;
    drawSidePanel();
    redrawWindowNow(window);
    const std::string before = fieldText(504);
    click(507);
    EXPECT_EQ(trackRecord(0, 2)->stay, 51);
    EXPECT_EQ(undoDepth, 1);
    char16_t expected[16];
    formatFrameTime(51, expected);
    EXPECT_EQ(fieldText(504), utf16ToUtf8(expected));
    undoStep();
    drawSidePanel();
    EXPECT_EQ(trackRecord(0, 2)->stay, 50);
    EXPECT_EQ(fieldText(504), before);
    EXPECT_EQ(control(505)->value, 50);
}
