// waitEvent's logic without a display: the window procedure's message rules,
// the hit test, the fade step and the Tab focus.
#include <gtest/gtest.h>

#include "gui/control.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"

#include <vector>

namespace {

// A window record in the table with a handle that is never dereferenced.
struct FakeWindow {
    GuiWindow w{};
    NativeWindow* handle = reinterpret_cast<NativeWindow*>(uintptr_t(0x1000));
    // Puts the record into the window table, where guiWindowProc looks the handle up. The two -1
    // values mean no focus request and no pressed control; the zeros left by the initializer would
    // name row 0.
    FakeWindow() {
        w.hwnd = handle;
        w.focusRow = -1;
        w.pressedControl = -1;
        windowTable[0] = &w;
    }
    // The table holds a plain pointer to a record on the test's stack, so the slot is emptied
    // before the record goes away.
    ~FakeWindow() { windowTable[0] = nullptr; }
    // A result of 1 means that the handle was found in the table. A failed assertion here leaves
    // only this function, and the calling test goes on.
    void send(NativeEventKind kind, int32_t key = -1, int32_t x = 0, int32_t y = 0, int32_t button = -1) {
        NativeEvent e{};
        e.kind = kind;
        e.key = key;
        e.x = x;
        e.y = y;
        e.button = button;
        ASSERT_EQ(guiWindowProc(handle, e), 1);
    }
};

// Fields not set here stay zero, so a control starts with value 0, no pointer over it and fade
// level 0.
Control makeControl(uint32_t type, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags = 0) {
    Control c{};
    c.visible = 1;
    c.x = x, c.y = y, c.width = w, c.height = h;
    c.type = type;
    c.flags = flags;
    return c;
}

}  // namespace

TEST(GuiWindowProc, MessagesBecomeEventCodesKeysAndModifiers) {
    FakeWindow f;
    struct Case {
        NativeEventKind kind; int32_t key, x, y, button;
        int32_t wantCode, wantKey; uint32_t wantPos; uint32_t wantModifiers;
    };
    // Positions are packed with y in the high 16 bits and x in the low 16, so (10, 20) is
    // 0x0014000A.
    const uint32_t start = (20u << 16) | 10u;  // pointer at (10, 20) before each row
    const Case cases[] = {
        {NativeEventKind::MouseMove, -1, 30, 40, -1, kGuiEventMouseMove, -1, (40u << 16) | 30u, 0},
        {NativeEventKind::ButtonDown, -1, 5, 6, 0, kGuiEventLeftDown, -1, (6u << 16) | 5u, kModLeftButton},
        {NativeEventKind::ButtonDown, -1, 5, 6, 1, kGuiEventMiddleDown, -1, (6u << 16) | 5u, kModMiddleButton},
        {NativeEventKind::ButtonDown, -1, 5, 6, 2, kGuiEventRightDown, -1, (6u << 16) | 5u, kModRightButton},
        {NativeEventKind::Wheel, -120, 7, 8, -1, kGuiEventWheel, -120, (8u << 16) | 7u, 0},
        {NativeEventKind::KeyDown, 0x41, 0, 0, -1, kGuiEventKeyDown, 0x41, start, 0},
        {NativeEventKind::KeyDown, 0x10, 0, 0, -1, kGuiEventKeyDown, 0x10, start, kModShift},
        {NativeEventKind::KeyUp, 0x41, 0, 0, -1, kGuiEventKeyUp, 0x41, start, 0},
        {NativeEventKind::SysKeyDown, 0x12, 0, 0, -1, -1, -1, start, kModAlt},
        {NativeEventKind::Character, 'a', 99, 99, -1, kGuiEventChar, 'a', start, 0},  // keeps the pointer
        {NativeEventKind::Timer, -1, 0, 0, -1, kGuiEventTimer, -1, start, 0},
        {NativeEventKind::Close, -1, 99, 99, -1, kGuiEventClose, -1, start, 0},      // keeps the pointer
        {NativeEventKind::Painted, -1, 0, 0, -1, -1, -1, start, 0},
    };
    // Position and modifiers are reset for each row, which makes the rows independent in these
    // two. The event and key codes are not: the SysKeyDown and Painted rows follow rows that left
    // a code behind, so their -1 shows that the old code is cleared.
    for (const Case& c : cases) {
        f.w.lastMessagePos = start;
        f.w.modifiers = 0;
        f.send(c.kind, c.key, c.x, c.y, c.button);
        EXPECT_EQ(f.w.eventCode, c.wantCode) << int(c.kind);
        EXPECT_EQ(f.w.keyCode, c.wantKey) << int(c.kind);
        EXPECT_EQ(f.w.lastMessagePos, c.wantPos) << int(c.kind);
        EXPECT_EQ(f.w.modifiers, c.wantModifiers) << int(c.kind);
    }
    // This flag is global and outlives the FakeWindow. It is cleared after the Close row so that
    // later tests do not start with a pending close request.
    mainWindowRecord.closeRequested = 0;
}

TEST(GuiWindowProc, ModifierKeysSetAndClearTheirBits) {
    FakeWindow f;
    f.send(NativeEventKind::KeyDown, 0x11);
    f.send(NativeEventKind::ButtonDown, -1, 1, 1, 0);
    // The bits add up: Ctrl stays set while the button press adds its own, and each release below
    // takes away only its own bit.
    EXPECT_EQ(f.w.modifiers, kModCtrl | kModLeftButton);
    f.send(NativeEventKind::SysKeyUp, 0x11);  // also cleared by a system key-up
    f.send(NativeEventKind::ButtonUp, -1, 1, 1, 0);
    EXPECT_EQ(f.w.eventCode, kGuiEventLeftUp);
    EXPECT_EQ(f.w.modifiers, 0u);
    EXPECT_EQ(guiWindowProc(reinterpret_cast<NativeWindow*>(uintptr_t(0x2000)), NativeEvent{}), 0)
        << "a window outside the table";
}

TEST(HitTest, TakesTheLastShownEnabledControl) {
    std::vector<Control> c = {
        makeControl(kControlPushButton, 0, 0, 100, 100),
        makeControl(kControlPushButton, 50, 50, 100, 100),
        makeControl(kControlPushButton, 60, 60, 10, 10, kControlDisabled),
        makeControl(kControlSlider, 200, 0, 10, 10),  // thumb moved by its offset
        makeControl(kControlToggle, 300, 0, 10, 10),
    };
    // The offset moves the slider's hit area from x 200..209 to 240..249, so (205, 5) misses and
    // (245, 5) hits.
    c[3].value = 40;
    c[4].visible = 0;
    struct Case { int32_t x, y, want; };
    // At (99, 99) controls 0 and 1 overlap and the later one wins. At (60, 60) and (65, 65) the
    // disabled control 2 is passed over and control 1 below it is found. Control 1 covers 50..149
    // in both directions, so (150, 150) is already outside. At (305, 5) there is only the hidden
    // toggle.
    const Case cases[] = {
        {10, 10, 0}, {60, 60, 1}, {65, 65, 1}, {99, 99, 1}, {150, 150, -1}, {49, 120, -1},
        {205, 5, -1}, {245, 5, 3}, {305, 5, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(hitTestControls(c.data(), int32_t(c.size()), k.x, k.y), k.want) << k.x << "," << k.y;
}

TEST(FadeStep, FadesInOutAndShowsThePress) {
    // Controls are redrawn into a real back buffer (no screen behind it).
    std::vector<uint32_t> back(100 * 20, 0), background(100 * 20, 0);
    // The fade step redraws controls whose level changes, so the record needs valid buffers and
    // sizes. The stride is in pixels.
    GuiWindow w{};
    w.width = 100;
    w.height = 20;
    w.stride = 100;
    w.backBuffer = back.data();
    w.background = background.data();
    w.pressedControl = -1;
    std::vector<Control> c = {
        makeControl(kControlPushButton, 0, 0, 10, 10, kControlSmoothFade),
        makeControl(kControlPushButton, 20, 0, 10, 10),
        makeControl(kControlPushButton, 40, 0, 10, 10, kControlNoHover),
        makeControl(kControlImageArea, 60, 0, 10, 10, kControlAreaHighlight),
    };
    const int32_t n = int32_t(c.size());
    // The pointer counts as being over all four controls at once, so the differing levels come
    // from their types and flags alone. Four ticks at 10 give the smooth button 40.
    for (int t = 0; t < 4; ++t) {
        for (Control& k : c) k.underMouse = 1;
        stepHoverFades(&w, c.data(), n);
    }
    EXPECT_EQ(c[0].fadeLevel, 40);   // smooth: 10 per tick
    EXPECT_EQ(c[1].fadeLevel, 100);  // jumps at the first tick
    EXPECT_EQ(c[2].fadeLevel, 0);    // no hover effect
    EXPECT_EQ(c[3].fadeLevel, 100);
    // A press sets the level to 200 in one tick, whatever it was before, even for the smooth
    // button that stood at 40.
    w.pressedControl = 0;
    stepHoverFades(&w, c.data(), n);
    EXPECT_EQ(c[0].fadeLevel, 200);
    w.pressedControl = -1;
    stepHoverFades(&w, c.data(), n);
    EXPECT_EQ(c[0].fadeLevel, 190);  // falls back from pressed
    // Row -1 matches no control, so the mark is taken off all of them. Until now control 1 was
    // still hovered and kept its 100, which is why one tick brings it to exactly 90.
    markControlUnderMouse(c.data(), n, -1);
    stepHoverFades(&w, c.data(), n);
    EXPECT_EQ(c[1].fadeLevel, 90);   // falls 10 per tick after the pointer left
    EXPECT_EQ(c[3].fadeLevel, 0);    // area without smooth flag: straight to 0
}

TEST(TabFocus, FindsTheNextEditableTextField) {
    std::vector<Control> c(6, makeControl(kControlPushButton, 0, 0, 1, 1));
    c[1] = makeControl(kControlTextField, 0, 0, 1, 1);
    c[3] = makeControl(kControlTextField, 0, 0, 1, 1);
    c[4] = makeControl(kControlTextField, 0, 0, 1, 1, kControlDisabled);
    // The list only points at the vector's elements, so the vector must not grow while the list is
    // in use.
    ControlList list{int32_t(c.size()), int32_t(c.size()), c.data()};
    GuiWindow w{};
    w.pressedControl = -1;
    struct Case { int32_t focusRow, wantControl, wantFocusAfter; };
    // A plain row number asks for the next editable field after that row, going round at the end.
    // Adding 0x100000 asks for the row itself first, and the search is used only when that row
    // cannot be edited.
    const Case cases[] = {
        {1, 3, -1},              // next field after row 1
        {3, 1, -1},              // wraps round past the disabled one
        {0x100000 + 3, 3, -1},   // a click into row 3 edits row 3
        {0x100000 + 4, 1, -1},   // row 4 disabled: the wrap search finds row 1
    };
    // An answered request resets focusRow to -1, so it is set anew for each case. The answer looks
    // like a left-button release on the field, so a caller can handle Tab and a click in the same
    // way.
    for (const Case& k : cases) {
        w.focusRow = k.focusRow;
        GuiEvent e = waitEvent(&w, &list, 1);
        EXPECT_EQ(e.code, kGuiEventLeftUp) << k.focusRow;
        EXPECT_EQ(e.control, k.wantControl) << k.focusRow;
        EXPECT_EQ(w.focusRow, k.wantFocusAfter) << k.focusRow;
    }
    // From row 0 with no editable field after it: nothing, request cleared.
    c[1].visible = 0;
    // With rows 1 and 3 hidden and row 4 disabled, none of the three text fields can be edited,
    // and the other rows are push buttons.
    c[3].visible = 0;
    w.focusRow = 0;
    GuiEvent e = waitEvent(&w, &list, 1);
    EXPECT_EQ(e.code, kGuiEventNone);
    EXPECT_EQ(e.control, -1);
    EXPECT_EQ(w.focusRow, -1);
}
