// Return and Escape held down in the running program, driven with XTest, while
// a click opens a dialog or a pop-up list under them: the key's repeats leave
// it open, and only a new press answers it.
#include <functional>

#include "app/shell/shell.h"
#include "dialogs/dialog_frame.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/keys.h"
#include "platform/x11/window_system.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"

#include <X11/keysym.h>

namespace {

using kst_program_test::ShellProgramControls;

constexpr const PanelKnobDef& kZoomRow = panelKnob(PanelKnob::EasyViewZoom);

class ShellProgramDialogKeys : public ShellProgramControls {};

// What a key held down does while a dialog or a pop-up list opens under it: the messages
// the program takes pass through `take`, which plays the user's part. It holds the key down,
// clicks the control once the main window has been sent a repeat, counts the repeats the
// program takes after the click (from its press, or from its release for a text field, whose
// edit opens there), and once it has taken three looks whether the dialog is still open; then
// it lets the key go and taps the answer (Escape, or Return for a knob), a new press, which
// closes it. A text field's edit and a knob's click-wheel turn run inside the loop turn that
// took the click: they are open while that turn runs.
struct HeldKeyScript {
    const TestDisplay* td = nullptr;
    Window window = 0;
    const Control* target = nullptr;
    KeySym key = 0, answer = XK_Escape;
    int32_t virtualKey = 0;
    NativeEventKind opensOn = NativeEventKind::ButtonDown;
    std::function<bool()> open;   // null for the pop-up list, which the test judges by its choice
    enum Step { Holding, Clicked, Inside, Looked, Answered } step = Holding;
    int repeatsInside = 0;
    bool stayedOpen = false, everOpen = false;
    int turnsEnded = 0, turnOfClick = -1;   // loop turns ended; their count as the click was taken

    // The loop turn that took the click still runs.
    static bool clickTurnRuns() {
        const HeldKeyScript* s = current();
        return s && s->turnOfClick >= 0 && s->turnsEnded == s->turnOfClick;
    }

    static HeldKeyScript*& current() {
        static HeldKeyScript* script = nullptr;
        return script;
    }
    static bool take(GuiWindow* w, NativeEvent* event, bool wait) {
        if (!nextNativeEvent(w->hwnd, event, wait)) return false;
        current()->taken(*event);
        return true;
    }
    void taken(const NativeEvent& e) {
        const bool repeat =
            e.kind == NativeEventKind::KeyDown && e.key == virtualKey && (e.modifierState & kNativeKeyRepeat);
        if (open && step != Holding) everOpen = everOpen || open();
        switch (step) {
        case Holding:
            if (!repeat) return;
            td->moveTo(window, target->x + target->width / 2, target->y + target->height / 2);
            td->button(1, true);
            td->button(1, false);
            step = Clicked;
            return;
        case Clicked:
            if (e.kind == opensOn) turnOfClick = turnsEnded, step = Inside;
            return;
        case Inside:
            if (repeat && ++repeatsInside == 3) step = Looked;
            return;
        case Looked:
            stayedOpen = open && open();
            td->key(key, false);
            td->tap(answer);
            step = Answered;
            return;
        case Answered: return;
        }
    }
};

// With a route in Easy Assist, the font chooser of the stage's text and the selection dialog
// of its transport (a list taller than the window), each opened by a click while Return or
// Escape is held down, the display repeating it every 50 ms: the repeats the program takes
// leave the dialog open, and Escape, pressed anew, closes it. Then in Expert mode the pop-up
// list of the current route, which opens over its selection moved up into the window, so
// that the pointer on its button stands on another route: the held Return's repeats choose
// nothing, and Escape closes the list on the route chosen before. Then the zoom field's edit
// and, with knobs turned by click and wheel, the zoom knob's turn: the held key's repeats leave
// them going until Escape or Return is pressed anew. Before, the first repeat closed the
// dialogs, chose the route under the pointer, and ended the edit (Escape putting the old text
// back) and the knob's turn.
TEST_F(ShellProgramDialogKeys, HeldReturnOrEscapeLeavesWhatOpensUnderItToANewPress) {
    const auto dialogOpen = [](const char* kind) {
        return std::function<bool()>([kind] { return openDialogOfKind(kind) != nullptr; });
    };
    const struct {
        const char* name;
        bool expert;
        uint32_t control;
        KeySym key;
        int32_t virtualKey;
        std::function<bool()> open;
        NativeEventKind opensOn = NativeEventKind::ButtonDown;
        KeySym answer = XK_Escape;
        int32_t knobMode = 0;
    } cases[] = {
        {"the font chooser, Return held", false, kEasyTextFontButton, XK_Return, kVkReturn, dialogOpen("font")},
        {"the font chooser, Escape held", false, kEasyTextFontButton, XK_Escape, kVkEscape, dialogOpen("font")},
        {"the selection dialog, Return held", false, kEasyTransportChoice, XK_Return, kVkReturn,
         dialogOpen("selection")},
        {"the selection dialog, Escape held", false, kEasyTransportChoice, XK_Escape, kVkEscape,
         dialogOpen("selection")},
        {"the route list, Return held", true, kCurrentRouteChoice, XK_Return, kVkReturn, nullptr},
        {"the zoom field, Return held", true, kZoomRow.field, XK_Return, kVkReturn, HeldKeyScript::clickTurnRuns,
         NativeEventKind::ButtonUp},
        {"the zoom field, Escape held", true, kZoomRow.field, XK_Escape, kVkEscape, HeldKeyScript::clickTurnRuns,
         NativeEventKind::ButtonUp},
        {"the zoom knob turned by click and wheel, Return held", true, kZoomRow.knob, XK_Return, kVkReturn,
         HeldKeyScript::clickTurnRuns, NativeEventKind::ButtonDown, XK_Return, 1},
    };
    const int32_t keptKnobMode = programSettings.knobMode;
    ASSERT_NO_FATAL_FAILURE(makeRoute());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expert && projectHeader.easyAssist != 0) toExpertMode();
        const Control* target = control(c.control);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->visible, 1);
        ASSERT_EQ(target->flags & kControlDisabled, 0u);
        const int32_t chosen = target->selectedIndex;
        if (!c.open) {
            // Where the list opens: over its selection, kept inside the window.
            int32_t x = target->x, y = target->y - chosen * target->height;
            placePopupGrid(&x, &y, target->width, target->groupSize * target->height, int32_t(target->extent),
                           mainWindow->width, mainWindow->height);
            ASSERT_NE((target->y + target->height / 2 - y) / target->height, chosen)
                << "the pointer on the button stands on the chosen entry";
        } else {
            ASSERT_FALSE(c.open());
        }
        HeldKeyScript script;
        script.td = &td_;
        script.window = xid_;
        script.target = target;
        script.key = c.key;
        script.virtualKey = c.virtualKey;
        script.open = c.open;
        script.opensOn = c.opensOn;
        script.answer = c.answer;
        programSettings.knobMode = c.knobMode;
        HeldKeyScript::current() = &script;
        ASSERT_NO_FATAL_FAILURE(repeatAfter(50, 50));
        td_.key(c.key, true);
        setGuiMessageSource(&HeldKeyScript::take);
        const bool ended = pumpUntil([&] { runEventLoopTurn(), ++script.turnsEnded; }, [&] {
            return script.step == HeldKeyScript::Answered && !(c.open && c.open());
        }, 120000);
        setGuiMessageSource(nullptr);
        HeldKeyScript::current() = nullptr;
        programSettings.knobMode = keptKnobMode;
        td_.key(c.key, false);
        ASSERT_NO_FATAL_FAILURE(repeatAfter(5000, 5000));
        ASSERT_TRUE(ended) << "step " << script.step << ", " << script.repeatsInside << " repeats taken";
        if (c.open) {
            EXPECT_TRUE(script.everOpen) << "it never opened";
            EXPECT_TRUE(script.stayedOpen) << "the held key's repeats closed it";
        } else {
            EXPECT_EQ(target->selectedIndex, chosen) << "the held key's repeats chose a route";
            EXPECT_EQ(projectHeader.currentSlot, chosen);
        }
    }
}

}  // namespace
