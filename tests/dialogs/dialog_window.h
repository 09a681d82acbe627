// A shown 1280 x 800 main window whose messages come from a script, the three
// UI fonts, and steps that run while a dialog waits: each probe message in
// the script runs the next step, which may look at the open dialog's
// published controls and queue more input.
#pragma once

#include "gui/scripted_input.h"

#include "dialogs/dialog_frame.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"
#include "platform/x11/window_system.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct DialogWindowFixture : ::testing::Test {
    static constexpr int32_t kWidth = 1280, kHeight = 800;
    std::vector<uint32_t> background;
    GuiWindow* window = nullptr;
    std::deque<std::function<void()>> steps;

    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        background.assign(size_t(kWidth) * kHeight, 0x00305070);
        window = createGuiWindow(u"Kestrane dialogs", background.data(), kWidth, kHeight, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        showNativeWindow(window->hwnd, NativeShow::Normal);
        window->outerWidth = window->width + frameExtraWidth;
        window->outerHeight = window->height + frameExtraHeight;
        mainWindowRecord.mainWindow = window;
        // The generated skin and the UI fonts, once for the process.
        static const bool skinned = [] {
            const char* dir = std::getenv("KST_BINARY_DIR");
            const std::string path = std::string(dir ? dir : ".") + "/app/gfx/" + skinImageFileName(0);
            if (!createUiFonts(0) || loadSkinFile(path.c_str()) != 0) return false;
            bindDialogSkin();
            return true;
        }();
        ASSERT_TRUE(skinned) << "the generated skin image did not load";
        ScriptedInput::queue().clear();
        ScriptedInput::onProbe() = [this] {
            if (steps.empty()) return;
            std::function<void()> step = std::move(steps.front());
            steps.pop_front();
            step();
        };
        setGuiMessageSource(&ScriptedInput::next);
        quitRequested = 0;
    }
    void TearDown() override {
        setGuiMessageSource(nullptr);
        ScriptedInput::queue().clear();
        ScriptedInput::onProbe() = nullptr;
        quitRequested = 0;
        while (modalLevel > 0) popModalOverlay(1);
        mainWindowRecord.mainWindow = nullptr;
        destroyGuiWindow(window);
    }

    // Queues a probe that runs `step` when the dialog's loop takes it.
    void then(std::function<void()> step) {
        steps.push_back(std::move(step));
        ScriptedInput::probe();
    }
    // The control of the innermost open dialog, null when none.
    static const Control* control(uint32_t id) {
        const DialogFrame* d = openDialog();
        if (!d || !d->controls()) return nullptr;
        const int32_t k = findControl(d->controls(), id);
        return k < 0 ? nullptr : &d->controls()->items[k];
    }
    // Queues a click in the middle of a control of the innermost open dialog.
    static void clickControl(uint32_t id) {
        const Control* c = control(id);
        ASSERT_NE(c, nullptr) << id;
        ScriptedInput::click(c->x + c->width / 2, c->y + c->height / 2);
    }
    // One piece of scripted input for a list dialog: a key, a click on a
    // control, or a click on row `what` of the rows area (control 203).
    enum class Act { Key, Click, ClickRow };
    struct Step {
        Act act;
        int32_t what;
    };
    static void queueSteps(const std::vector<Step>& steps, int32_t rowHeight) {
        for (const Step& s : steps) {
            if (s.act == Act::Key) {
                ScriptedInput::key(s.what);
            } else if (s.act == Act::Click) {
                clickControl(uint32_t(s.what));
            } else {
                const Control* rows = control(203);
                ASSERT_NE(rows, nullptr);
                ScriptedInput::click(rows->x + 5, rows->y + s.what * rowHeight + 3);
            }
        }
    }
    uint32_t pixel(int32_t x, int32_t y) const { return window->backBuffer[size_t(y) * window->stride + x] & 0xFFFFFF; }
    std::vector<uint32_t> backBuffer() const {
        return std::vector<uint32_t>(window->backBuffer, window->backBuffer + size_t(window->stride) * window->height);
    }
};
