// panel_clicks.h: the side-panel window shown on the display, clicked with
// XTest; a click runs what the shell does for the clicked control.
#pragma once

#include "panel_fixture.h"

#include "editor/value_setters.h"
#include "gui/gui_event.h"
#include "undo/undo.h"
#include "undo/undo_fakes.h"

// Last: the X11 headers behind them define None.
#include "platform/x11/window_system.h"
#include "x11_test_input.h"

// What the shell does for these buttons: write the tab or page, repaint; a
// step button calls its knob's setter with the stored value plus or minus one.
inline void runClick(uint32_t id) {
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

