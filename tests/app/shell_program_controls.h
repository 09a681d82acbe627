// The program's own start-up with helpers for its main window's controls:
// clicks on a control, the back buffer's pixels, Expert mode, a clicked route.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "files/settings.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/project.h"

#include "tests/app/shell_program_fixture.h"

namespace kst_program_test {

class ShellProgramControls : public ShellProgram {
protected:
    void TearDown() override {
        rate_.reset();
        ShellProgram::TearDown();
    }
    // The display's key repeat: the first repeat `delay` ms after the press, the next ones
    // `interval` ms apart (the test's display is its own; the rate is put back at the end).
    void repeatAfter(unsigned delay, unsigned interval) {
        if (!rate_) {
            rate_.emplace(td_.d);
            ASSERT_TRUE(rate_->kept());
        }
        ASSERT_TRUE(rate_->set(delay, interval));
    }
    const Control* control(uint32_t id) {
        const int32_t i = mainControls ? findControl(mainControls, id) : -1;
        return i >= 0 ? &mainControls->items[i] : nullptr;
    }
    // A click (press and release) on a control's centre; the loop turns until done().
    void clickControl(uint32_t id, const std::function<bool()>& done) {
        const Control* c = control(id);
        ASSERT_NE(c, nullptr) << id;
        ASSERT_EQ(c->visible, 1) << id;
        td_.moveTo(xid_, c->x + c->width / 2, c->y + c->height / 2);
        td_.button(1, true);
        td_.button(1, false);
        ASSERT_TRUE(turnUntil(done)) << "the click on " << id << " did nothing";
    }
    // The main window's back buffer over a rectangle.
    static std::vector<uint32_t> pixels(int32_t x, int32_t y, int32_t w, int32_t h) {
        std::vector<uint32_t> out;
        for (int32_t r = y; r < y + h; ++r)
            out.insert(out.end(), mainWindow->backBuffer + size_t(r) * mainWindow->stride + x,
                       mainWindow->backBuffer + size_t(r) * mainWindow->stride + x + w);
        return out;
    }
    // The top bar's "expert mode" button (417): the side panel's tabs, the
    // Optical FX pages and the mini-map come with it. Its question was
    // answered "don't ask again" before.
    void toExpertMode() {
        programSettings.suppressedQuestions |= 0x8000;
        clickControl(417, [&] {
            const Control* tab = control(414);
            return projectHeader.easyAssist == 0 && tab && tab->visible == 1;
        });
    }
    // A route of three waypoints clicked on the globe (the first click starts
    // it): the animation then has frames to scrub through.
    void makeRoute() {
        projectHeader.currentSlot = 0;
        for (double fx : {0.3, 0.5, 0.7}) {
            int x = 0, y = 0;
            viewPoint(fx, 0.5, &x, &y);
            const int before = trackCount(0);
            click(x, y);
            ASSERT_TRUE(turnUntil([&] { return trackCount(0) == before + 1; })) << "no waypoint appended";
        }
        ASSERT_TRUE(turnUntil([] { return totalAnimationFrames() > 100; })) << totalAnimationFrames();
    }

    std::optional<KeyRepeatRate> rate_;
};

}  // namespace kst_program_test
