// The main window's keyboard in the running program, driven with XTest: a key
// held down long enough to repeat flips a display switch once, as a short
// press does, while a held arrow steps on with every repeat; the letter
// shortcuts answer to their capitals (Shift or Caps Lock) as to the small
// letters.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osg/Camera>
#include <osgViewer/View>

#include "app/shell/shell.h"
#include "editor/control_registry_toolbar.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"
#include "tests/app/shell_program_export_support.h"

#include <X11/keysym.h>

namespace {

using kst_program_test::ShellProgramControls;

// One switch of the main window's keyboard: its key, with Ctrl or not, the
// project value it flips and the toggle that shows it (0 none).
struct SwitchKey {
    const char* name;
    KeySym key;
    bool ctrl;
    int16_t* value;
    uint32_t toggle;
};
std::vector<SwitchKey> switchKeys() {
    int16_t* shown = projectHeader.viewSwitches2412;
    return {
        {"q (route course)", XK_q, false, &shown[0], kShowRouteCourseToggle},
        {"w (head objects)", XK_w, false, &shown[1], kShowHeadObjectsToggle},
        {"e (objects)", XK_e, false, &shown[2], kShowObjectsToggle},
        {"r (texts)", XK_r, false, &shown[3], kShowTextsToggle},
        {"Ctrl+W (size mode)", XK_w, true, &projectHeader.option3624, 0},
    };
}

class ShellProgramKeys : public ShellProgramControls {
protected:
    // The key held until the display has repeated it at least once, then released:
    // the presses the main window was sent (the first and its repeats).
    int holdThroughARepeat(KeySym key) {
        XSelectInput(td_.d, xid_, KeyPressMask);   // beside the program's own selection
        XSync(td_.d, False);
        const KeyCode code = XKeysymToKeycode(td_.d, key);
        int presses = 0;
        const auto count = [&] {
            XEvent ev;
            while (XCheckTypedWindowEvent(td_.d, xid_, KeyPress, &ev)) presses += ev.xkey.keycode == code;
        };
        td_.key(key, true);
        pumpUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, [&] { return count(), presses >= 2; }, 30000);
        td_.key(key, false);
        count();
        XSelectInput(td_.d, xid_, NoEventMask);
        XSync(td_.d, False);
        return presses;
    }
    // Right taps after the keys sent before it: once the frame has stepped, the loop has taken
    // every key before it (the display sends them in order).
    void takeKeysSentSoFar() {
        const int32_t frame = currentFrame;
        td_.tap(XK_Right);
        ASSERT_TRUE(turnUntil([&] { return currentFrame == frame + 1; })) << "the keys were not taken";
    }
    // Expert mode (the switches' toggles shown) and a route of three waypoints with 250 frames,
    // started as the place entry starts one; the pointer over the 3D view.
    void expertWithARoute() {
        toExpertMode();
        ASSERT_NO_FATAL_FAILURE(kst_export_test::startRouteThrough({{7.6, 47.6}, {8.4, 49.0}, {9.2, 49.4}}, 320, 180, 250));
        ASSERT_TRUE(turnUntil([] { return totalAnimationFrames() >= 250 && eventLoopIdle(); }));
        currentFrame = 0;
        td_.moveTo(xid_, screenLayout.previewViewport.x + 20, screenLayout.previewViewport.y + 20);
    }
    void pressWith(KeySym modifier, KeySym key) {
        if (modifier) td_.key(modifier, true);
        td_.tap(key);
        if (modifier) td_.key(modifier, false);
    }
};

// Each switch flips once for a key held through its repeats, and back with the next short
// press; the toggle shows the value. A held Right arrow steps a frame for the press and for
// every repeat. The display repeats a held key 50 ms after the press and then every 3 s: the
// key is released as soon as the test's own connection has seen the first repeat.
TEST_F(ShellProgramKeys, HeldSwitchKeysFlipOncePerPressArrowsStepOnRepeats) {
    ASSERT_NO_FATAL_FAILURE(expertWithARoute());
    for (const SwitchKey& k : switchKeys()) {
        SCOPED_TRACE(k.name);
        const int16_t before = *k.value;
        ASSERT_NO_FATAL_FAILURE(repeatAfter(50, 3000));
        if (k.ctrl) td_.key(XK_Control_L, true);
        const int presses = holdThroughARepeat(k.key);
        if (k.ctrl) td_.key(XK_Control_L, false);
        ASSERT_GE(presses, 2) << "the held key did not repeat";
        ASSERT_NO_FATAL_FAILURE(repeatAfter(5000, 5000));   // the next presses end before they could repeat
        ASSERT_NO_FATAL_FAILURE(takeKeysSentSoFar());
        EXPECT_EQ(*k.value, before ^ 1) << "held through " << presses - 1 << " repeats";
        if (k.toggle) {
            EXPECT_EQ(control(k.toggle)->checked, *k.value) << "the toggle shows the switch";
        }
        pressWith(k.ctrl ? XK_Control_L : 0, k.key);
        ASSERT_NO_FATAL_FAILURE(takeKeysSentSoFar());
        EXPECT_EQ(*k.value, before) << "the next press flips it back";
        if (k.toggle) {
            EXPECT_EQ(control(k.toggle)->checked, before);
        }
    }
    ASSERT_NO_FATAL_FAILURE(repeatAfter(50, 3000));
    const int32_t frame = currentFrame;
    const int presses = holdThroughARepeat(XK_Right);
    ASSERT_GE(presses, 2) << "the held arrow did not repeat";
    ASSERT_TRUE(turnUntil([&] { return currentFrame == frame + presses; }))
        << "a held Right arrow steps a frame for each of its " << presses << " presses; frame " << currentFrame
        << " from " << frame;
}

// The four display switches flip with their capitals, typed with Shift held or with Caps Lock
// on, as with the small letters (no capital has a meaning of its own there).
TEST_F(ShellProgramKeys, SwitchLettersTakeTheirCapitals) {
    ASSERT_NO_FATAL_FAILURE(expertWithARoute());
    ASSERT_NO_FATAL_FAILURE(repeatAfter(5000, 5000));
    for (const bool capsLock : {false, true}) {
        SCOPED_TRACE(capsLock ? "Caps Lock on" : "Shift held");
        if (capsLock) td_.tap(XK_Caps_Lock);
        for (const SwitchKey& k : switchKeys()) {
            if (k.ctrl) continue;
            SCOPED_TRACE(k.name);
            const int16_t before = *k.value;
            pressWith(capsLock ? 0 : XK_Shift_L, k.key);
            ASSERT_NO_FATAL_FAILURE(takeKeysSentSoFar());
            EXPECT_EQ(*k.value, before ^ 1);
            EXPECT_EQ(control(k.toggle)->checked, *k.value) << "the toggle shows the switch";
        }
        if (capsLock) td_.tap(XK_Caps_Lock);
    }
}

}  // namespace
