// GuiWindow and waitEvent on the virtual display, with input injected by XTest.
#include <gtest/gtest.h>

#include "gui/control.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "platform/clock.h"
#include "platform/x11/window_system.h"
#include "shown_gui_window.h"
#include "x11_test_input.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <thread>

#include <vector>

namespace {

// Drives real X11 windows from outside and checks what the GUI layer makes of it. The fixture
// opens a window, waits until the server shows it and gives it the focus; a test then sends
// requests or fake input through td.d, and pumping waitEvent turns them into GuiEvent values and
// updates the window's fields. Input arrives asynchronously, so tests poll with pumpUntil before
// they check state. The global mainWindowRecord is shared between tests, and those that change it
// put it back before they end, partly because it then points at their local variables.
struct GuiWindowFixture : ::testing::Test, ShownGuiWindow {
    TestDisplay td;

    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        openShownWindow(u"Kestrane test", 4);
        // A fatal assertion inside openShownWindow leaves only that function, so SetUp has to stop
        // here itself instead of going on without a usable window.
        if (HasFatalFailure()) return;
        // Mapping a window completes asynchronously, and X answers a focus request for a window
        // that is not yet viewable with a BadMatch error. The focus therefore waits for this.
        ASSERT_TRUE(pumpUntil([&] { pumpGuiMessage(window, 1); }, [&] { return td.viewable(xid()); }));
        td.focus(xid());
    }
    // GoogleTest runs TearDown even when SetUp failed or skipped, so closeShownWindow can be
    // reached without a window having been opened.
    void TearDown() override { closeShownWindow(); }
    Window xid() const { return Window(nativeWindowId(window->hwnd)); }

    // The next event whose code is not timer or mouse move.
    GuiEvent nextInputEvent() {
        // Starts as "no event". If the wait gives up, the caller gets the last event polled, and
        // its check of the code fails. Timer and move events polled on the way are consumed, not
        // kept.
        GuiEvent e{kGuiEventNone, -1, -1, -1, 0, 0, 0};
        pumpUntil([&] { e = waitEvent(window, list, 1); },
                  [&] { return e.code != kGuiEventNone && e.code != kGuiEventTimer && e.code != kGuiEventMouseMove; });
        return e;
    }
};

}  // namespace

TEST_F(GuiWindowFixture, ClientAreaIsExactly1024By720) {
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(td.d, xid(), &a));
    EXPECT_EQ(a.width, 1024);
    EXPECT_EQ(a.height, 720);
    EXPECT_EQ(window->width, 1024);
    EXPECT_EQ(window->outerWidth - window->width, frameExtraWidth);
    EXPECT_EQ(window->outerHeight - window->height, frameExtraHeight);
    // Centred on the screen (the virtual display has no window manager frame).
    int x = 0, y = 0;
    td.clientOrigin(xid(), &x, &y);
    // Half the screen minus half the client size: on a 1280 x 1024 screen the origin would be 640
    // - 512 = 128 and 512 - 360 = 152.
    EXPECT_EQ(x, DisplayWidth(td.d, DefaultScreen(td.d)) / 2 - 1024 / 2);
    EXPECT_EQ(y, DisplayHeight(td.d, DefaultScreen(td.d)) / 2 - 720 / 2);
}

TEST_F(GuiWindowFixture, ClickGivesDownThenUpAtClientCoordinates) {
    // The button covers x 90 to 140 and y 40 to 70, so the click at (100, 50) hits it. 777 is the
    // id used to look the control up, while events name it by its index in the list, here 0.
    addButton(list, 90, 40, 50, 30, 0, 777, nullptr, nullptr, nullptr, nullptr);
    setControlVisible(list, 777, 1);
    td.moveTo(xid(), 100, 50);
    td.button(1, true);
    td.button(1, false);
    GuiEvent down = nextInputEvent();
    EXPECT_EQ(down.code, kGuiEventLeftDown);
    EXPECT_EQ(down.control, 0);
    EXPECT_EQ(down.x, 100);
    EXPECT_EQ(down.y, 50);
    GuiEvent up = nextInputEvent();
    EXPECT_EQ(up.code, kGuiEventLeftUp);
    EXPECT_EQ(up.control, 0);
    EXPECT_EQ(up.x, 100);
    EXPECT_EQ(up.y, 50);
    // After the release no control counts as pressed (-1) and the left button bit is clear again.
    EXPECT_EQ(window->pressedControl, -1);
    EXPECT_EQ(window->modifiers & kModLeftButton, 0u);
}

TEST_F(GuiWindowFixture, TypingGivesVirtualKeyThenCharacter) {
    td.moveTo(xid(), 300, 200);
    GuiEvent move{};
    // Handles the move before the key is typed, because the character event takes its position
    // from the last pointer position the window has seen.
    pumpUntil([&] { move = waitEvent(window, list, 1); }, [&] { return window->mouseX == 300; });
    td.tap(XK_a);
    GuiEvent key = nextInputEvent();
    EXPECT_EQ(key.code, kGuiEventKeyDown);
    // The key event carries the virtual key code, which is that of the capital letter (0x41) even
    // without Shift; the character event after it carries the typed text, 'a' (0x61).
    EXPECT_EQ(key.key, 0x41);
    GuiEvent ch = nextInputEvent();
    EXPECT_EQ(ch.code, kGuiEventChar);
    EXPECT_EQ(ch.key, 'a');
    // The character keeps the pointer position (it has none of its own).
    EXPECT_EQ(ch.x, 300);
    EXPECT_EQ(ch.y, 200);
    // Ctrl+C types control character 3 and holds the Ctrl bit meanwhile.
    td.key(XK_Control_L, true);
    td.key(XK_c, true);
    GuiEvent ctrl = nextInputEvent();
    EXPECT_EQ(ctrl.code, kGuiEventKeyDown);
    EXPECT_EQ(ctrl.key, 0x11);
    EXPECT_EQ(nextInputEvent().key, 0x43);
    GuiEvent c3 = nextInputEvent();
    EXPECT_EQ(c3.code, kGuiEventChar);
    // Ctrl keeps the low five bits of the letter: 0x63 & 0x1F = 3.
    EXPECT_EQ(c3.key, 3);
    EXPECT_NE(window->modifiers & kModCtrl, 0u);
    // Keys pressed through XTest stay down in the server, so both are released here or they would
    // still be held in later tests. The modifier bit clears only once the release has been pumped.
    td.key(XK_c, false);
    td.key(XK_Control_L, false);
    pumpUntil([&] { waitEvent(window, list, 1); }, [&] { return (window->modifiers & kModCtrl) == 0; });
    EXPECT_EQ(window->modifiers & kModCtrl, 0u);
}

TEST_F(GuiWindowFixture, DeadKeyComposesTheAccentedCharacter) {
    // Put a dead circumflex on a free key code, as a French keyboard has one.
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(td.d, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(td.d, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    int freeCode = 0;
    // Searches from the highest key code down for one whose perCode entries are all NoSymbol, so
    // that no working key is overwritten. The map is a flat table with one row per key code: with
    // minCode 8 and perCode 7, code 10 owns entries 14 to 20.
    for (int kc = maxCode; kc >= minCode && !freeCode; --kc) {
        bool empty = true;
        for (int k = 0; k < perCode; ++k) empty = empty && map[(kc - minCode) * perCode + k] == NoSymbol;
        if (empty) freeCode = kc;
    }
    XFree(map);
    ASSERT_NE(freeCode, 0);
    KeySym dead = XK_dead_circumflex;
    // The server announces the new mapping to its clients, and the window has to take it up before
    // it can read the key as a dead circumflex. XSync makes sure the server has applied the change
    // before the key is pressed.
    XChangeKeyboardMapping(td.d, freeCode, 1, &dead, 1);
    XSync(td.d, False);
    XTestFakeKeyEvent(td.d, unsigned(freeCode), True, CurrentTime);
    XTestFakeKeyEvent(td.d, unsigned(freeCode), False, CurrentTime);
    td.tap(XK_e);
    std::vector<GuiEvent> got;
    // Collects only key and character events and stops at the first character. A dead key that
    // typed something by itself would end the loop early and fail the count of three.
    pumpUntil([&] { GuiEvent e = waitEvent(window, list, 1);
                    if (e.code == kGuiEventKeyDown || e.code == kGuiEventChar) got.push_back(e); },
              [&] { return !got.empty() && got.back().code == kGuiEventChar; });
    // The mapping belongs to the whole server, so it is put back before the ASSERT below, which
    // would leave the test on failure.
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(td.d, freeCode, 1, &none, 1);
    XSync(td.d, False);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].code, kGuiEventKeyDown);  // the dead key itself types nothing
    EXPECT_EQ(got[0].key, 0xDC);
    EXPECT_EQ(got[1].code, kGuiEventKeyDown);
    EXPECT_EQ(got[1].key, 0x45);
    EXPECT_EQ(got[2].code, kGuiEventChar);
    EXPECT_EQ(got[2].key, 0xEA);  // e with circumflex
}

TEST_F(GuiWindowFixture, WheelGivesDeltaAtClientCoordinates) {
    td.moveTo(xid(), 120, 80);
    // X reports a wheel notch as a press and release of button 4 (up) or 5 (down). Only the press
    // may give an event: the second event read must already be the -120 of button 5.
    td.button(4, true);
    td.button(4, false);
    td.button(5, true);
    td.button(5, false);
    GuiEvent up = nextInputEvent();
    EXPECT_EQ(up.code, kGuiEventWheel);
    EXPECT_EQ(up.key, 120);
    EXPECT_EQ(up.x, 120);
    EXPECT_EQ(up.y, 80);
    GuiEvent down = nextInputEvent();
    EXPECT_EQ(down.key, -120);
}

TEST_F(GuiWindowFixture, TimerTicksAbout40TimesASecond) {
    int ticks = 0;
    PerfTimer t;
    for (;;) {
        // The time is taken anew on each turn and compared between calls, so the loop ends only if
        // waitEvent keeps returning. The last call may run slightly past the second, which is why
        // 41 ticks are allowed.
        t.stop();
        if (t.elapsedSeconds() >= 1.0f) break;
        if (waitEvent(window, list, 0).code == kGuiEventTimer) ++ticks;
    }
    // 40 a second when the process runs on time; a machine running many suites
    // at once wakes it late, and late ticks are dropped, never made up.
    EXPECT_GE(ticks, 10);
    EXPECT_LE(ticks, 41);
}

// A program slows the timer while nothing moves; a change it must see at
// once (here the keyboard focus going and coming back) brings the next tick
// forward instead of waiting out the period.
TEST_F(GuiWindowFixture, FocusChangeBringsASlowedTimersTickForward) {
    // Ten times the limit given to pumpUntil below, so the slowed period does not run out during
    // the wait.
    setNativeTimerPeriod(window->hwnd, 600000);
    XSetInputFocus(td.d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(td.d, False);
    td.focus(xid());
    bool ticked = false;
    // The result is latched with |= because later polls may return other events.
    EXPECT_TRUE(pumpUntil([&] { ticked |= waitEvent(window, list, 1).code == kGuiEventTimer; },
                          [&] { return ticked; }, 60000))
        << "no tick for a minute after the focus changed";
}

TEST_F(GuiWindowFixture, CloseRequestGivesCode4AndLeavesTheWindowOpen) {
    td.moveTo(xid(), 10, 20);
    GuiEvent e{};
    pumpUntil([&] { e = waitEvent(window, list, 1); }, [&] { return window->mouseX == 10; });
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid();
    ev.xclient.message_type = XInternAtom(td.d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    // This is how a window manager asks a window to close: a request that the program may decline,
    // not a destruction. With format 32 the payload is read from data.l.
    ev.xclient.data.l[0] = long(XInternAtom(td.d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(td.d, xid(), False, NoEventMask, &ev);
    XSync(td.d, False);
    GuiEvent close = nextInputEvent();
    EXPECT_EQ(close.code, kGuiEventClose);
    EXPECT_EQ(close.x, 10);  // the pointer position is kept
    EXPECT_EQ(close.y, 20);
    EXPECT_EQ(mainWindowRecord.closeRequested, 1);
    // Pumps a few more rounds so that a delayed close would show up before the window is checked.
    for (int k = 0; k < 5; ++k) waitEvent(window, list, 1);
    EXPECT_TRUE(td.viewable(xid()));
    mainWindowRecord.closeRequested = 0;
}

TEST_F(GuiWindowFixture, RedrawShowsTheBackBuffer) {
    // Red follows x, green y and blue their sum, so swapped channels, a wrong stride or a shifted
    // copy show up. Pixel (300, 10) becomes 0x2C0A36: 300 & 0xFF = 0x2C, 10 = 0x0A, 310 & 0xFF =
    // 0x36.
    for (int32_t y = 0; y < window->height; ++y)
        for (int32_t x = 0; x < window->width; ++x)
            window->backBuffer[size_t(y) * window->stride + x] = uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
    invalidateRect(window, 0, 0, window->width, window->height);
    redrawWindowNow(window);
    // The marker means that nothing is waiting to be painted.
    EXPECT_EQ(window->invalidRect[0], kInvalidRectMarker);
    // Reads the picture back from the server, so the drawing must have arrived there by the time
    // redrawWindowNow returns.
    XImage* img = XGetImage(td.d, xid(), 0, 0, unsigned(window->width), unsigned(window->height), AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int wrong = 0;
    // Mismatches are counted and checked once, so a bad picture gives one failure instead of
    // hundreds of thousands. The mask drops the top byte, which is not part of the colour.
    for (int32_t y = 0; y < window->height; ++y)
        for (int32_t x = 0; x < window->width; ++x)
            wrong += (uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF) != (window->backBuffer[size_t(y) * window->stride + x] & 0xFFFFFF);
    XDestroyImage(img);
    EXPECT_EQ(wrong, 0);
}

TEST_F(GuiWindowFixture, ScrollBarPressPagesByTheVisibleCount) {
    // Bar at x 10, 200 px long, thumb 20 px (10 of 100 visible).
    struct Case { int32_t total, visible, position, thumbOffset, clickX, wantPosition; };
    // In the first case the bar starts at x 10 and the thumb at offset 100, so the thumb covers x
    // 110 to 130. A click at 180 lies after it and moves the position from 50 by the 10 visible
    // entries to 60. In the fourth, 85 + 10 = 95 is limited to 100 - 10 = 90.
    const Case cases[] = {
        {100, 10, 50, 100, 180, 60},  // beside the thumb, after it: forward
        {100, 10, 95, 190, 15, 85},   // before the thumb: back
        {100, 10, 5, 10, 12, 0},      // back, not below 0
        {100, 10, 85, 170, 205, 90},  // forward, not past total - visible
        {0, 10, 0, 100, 50, 0},       // no entries: no division by zero
    };
    addScrollBar(list, 10, 10, 200, 20, 0, 900, 0, 100, 10, 2, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
    setControlVisible(list, 900, 1);
    Control& c = list->items[0];
    for (const Case& k : cases) {
        // Each case writes the whole scroll state, so it does not depend on the one before. For a
        // scroll bar, value holds the number of visible entries.
        c.total = k.total;
        c.value = k.visible;
        c.position = k.position;
        c.thumbOffset = k.thumbOffset;
        td.moveTo(xid(), k.clickX, 15);
        td.button(1, true);
        td.button(1, false);
        GuiEvent down = nextInputEvent();
        EXPECT_EQ(down.code, kGuiEventLeftDown);
        EXPECT_EQ(down.control, 0);
        EXPECT_EQ(c.position, k.wantPosition) << k.position << " clicked at " << k.clickX;
        // The thumb is placed again from the new position: 200 * 60 / 100 = 120 in the first case.
        EXPECT_EQ(c.thumbOffset, k.total ? 200 * k.wantPosition / k.total : 0);
        // Takes the release out of the queue, so that the next case begins with its own press.
        EXPECT_EQ(nextInputEvent().code, kGuiEventLeftUp);
    }
}

TEST_F(GuiWindowFixture, MainWindowPlacementFollowsTheWindowManager) {
    int32_t flags = kWindowWindowed, rect[4] = {0, 0, 0, 0}, restore[4] = {0, 0, 0, 0};
    // From here on the window code reports the placement through these pointers into the test's
    // local arrays and flags.
    mainWindowRecord.mainWindow = window;
    mainWindowRecord.mainLoopRunning = 1;
    mainWindowRecord.windowFlags = &flags;
    mainWindowRecord.windowRect = rect;
    mainWindowRecord.restoreRect = restore;
    auto pumpUntilFlags = [&](auto done) {
        return pumpUntil([&] { waitEvent(window, list, 1); }, done);
    };
    // Iconified (unmapped by someone else) and back.
    XUnmapWindow(td.d, xid());
    XSync(td.d, False);
    EXPECT_TRUE(pumpUntilFlags([&] { return (flags & kWindowMinimised) != 0; }));
    XMapWindow(td.d, xid());
    XSync(td.d, False);
    EXPECT_TRUE(pumpUntilFlags([&] { return (flags & kWindowMinimised) == 0; }));
    // Iconifying only adds the minimised bit; the windowed bit survives the round trip.
    EXPECT_EQ(flags & kWindowWindowed, kWindowWindowed);
    // Resized: the outer size and the windowed rectangle follow.
    XResizeWindow(td.d, xid(), 900, 650);
    XSync(td.d, False);
    EXPECT_TRUE(pumpUntilFlags([&] { return window->outerWidth == 900 + frameExtraWidth; }));
    EXPECT_EQ(window->outerHeight, 650 + frameExtraHeight);
    // Maximising saves this size in restore, which is checked below against 900 plus the frame.
    rect[2] = window->outerWidth;  // the shell keeps the rectangle's size from the outer size
    rect[3] = window->outerHeight;
    // Maximised through the window-manager state, then restored from the saved rectangle.
    Atom state = XInternAtom(td.d, "_NET_WM_STATE", False);
    Atom max[2] = {XInternAtom(td.d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                   XInternAtom(td.d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    // Xlib takes format 32 data as an array of longs, which is the size of an Atom, so the array
    // can be passed as it is. Both directions have to be present for the window to count as
    // maximised.
    XChangeProperty(td.d, xid(), state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(max), 2);
    XSync(td.d, False);
    EXPECT_TRUE(pumpUntilFlags([&] { return (flags & kWindowWindowed) == 0; }));
    EXPECT_EQ(restore[2], 900 + frameExtraWidth);
    // A count of 0 replaces the property with an empty list, which means no longer maximised.
    XChangeProperty(td.d, xid(), state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(max), 0);
    XSync(td.d, False);
    EXPECT_TRUE(pumpUntilFlags([&] { return (flags & kWindowWindowed) != 0; }));
    EXPECT_EQ(window->outerWidth, restore[2]);
    // Losing and regaining the focus marks the window inactive and active.
    XSetInputFocus(td.d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(td.d, False);
    EXPECT_TRUE(pumpUntilFlags([&] { return (flags & kWindowInactive) != 0; }));
    td.focus(xid());
    EXPECT_TRUE(pumpUntilFlags([&] { return (flags & kWindowInactive) == 0; }));
    // Drops the pointers to flags, rect and restore before they go out of scope. The checks above
    // are EXPECTs, so a failed one still reaches this line.
    mainWindowRecord = MainWindowRecord{};
}

TEST_F(GuiWindowFixture, PointerWarpsAndHides) {
    warpNativePointer(window->hwnd, 321, 123);
    // The new position is known only when the resulting pointer event has been handled, so it is
    // awaited, not read at once.
    EXPECT_TRUE(pumpUntil([&] { waitEvent(window, list, 1); }, [&] { return window->mouseX == 321; }));
    EXPECT_EQ(window->mouseY, 123);
    showNativeCursor(window->hwnd, false);
    showNativeCursor(window->hwnd, true);
    EXPECT_EQ(window->mouseX, 321);
}

TEST(GuiWindowThreads, EachThreadPumpsItsOwnWindow) {
    KST_REQUIRE_DISPLAY();
    // The start screen runs on its own thread with its own connection while
    // the main thread has windows of its own.
    std::vector<uint32_t> bg(size_t(200) * 100, 0);
    GuiWindow* mainOne = createGuiWindow(u"main", bg.data(), 200, 100, 0, 0, 0);
    ASSERT_NE(mainOne, nullptr);
    int ticks = 0;
    // Creates, pumps and destroys its window on one thread. The main thread sits in join meanwhile
    // and pumps nothing, so these ticks cannot depend on it.
    std::thread screen([&] {
        GuiWindow* w = createGuiWindow(u"start", bg.data(), 200, 100, 0, 0, kGuiWindowBorderlessPopup);
        // ticks then stays 0 and the check after the join fails. Reading ticks there needs no
        // lock, since the thread has ended.
        if (!w) return;
        EXPECT_NE(nativeDisplayHandle(w->hwnd), nativeDisplayHandle(mainOne->hwnd));
        while (ticks < 5)
            if (waitEvent(w, nullptr, 0).code == kGuiEventTimer) ++ticks;
        destroyGuiWindow(w);
    });
    screen.join();
    EXPECT_EQ(ticks, 5);
    destroyGuiWindow(mainOne);
}

TEST_F(GuiWindowFixture, PaintingFollowsInvalidAndValidRectangles) {
    auto screenPixel = [&](int x, int y) {
        XImage* img = XGetImage(td.d, xid(), x, y, 1, 1, AllPlanes, ZPixmap);
        // A failed read gives a value with the top byte set, which matches no 24-bit colour.
        uint32_t p = img ? uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF : 0xFFFFFFFF;
        if (img) XDestroyImage(img);
        return p;
    };
    auto fill = [&](uint32_t colour) {
        for (size_t k = 0; k < size_t(window->width) * window->height; ++k) window->backBuffer[k] = colour;
    };
    invalidateRect(window, 0, 0, window->width, window->height);
    redrawWindowNow(window);
    // The later checks use this colour to recognise places that were not repainted, so the test
    // stops if it is wrong.
    ASSERT_EQ(screenPixel(5, 5), 0x204060u);  // the background copied at creation
    // Two rectangles before one paint: both reach the screen, invalidRect keeps the second.
    fill(0x00FF0000);
    invalidateRect(window, 0, 0, 10, 10);
    invalidateRect(window, 100, 100, 10, 10);
    EXPECT_EQ(window->invalidRect[0], 100);
    // invalidRect holds edges, not a size: the bottom edge is 100 + 10 = 110.
    EXPECT_EQ(window->invalidRect[3], 110);
    redrawWindowNow(window);
    EXPECT_EQ(screenPixel(5, 5), 0xFF0000u);
    EXPECT_EQ(screenPixel(105, 105), 0xFF0000u);
    EXPECT_EQ(screenPixel(50, 50), 0x204060u);  // not invalidated: old picture
    // The preview rectangle stays as the 3D view left it.
    const int32_t preview[4] = {200, 100, 300, 200};
    mainWindowRecord.previewRect = preview;
    fill(0x0000FF00);
    invalidateRect(window, 0, 0, window->width, window->height);
    // Has to come after invalidateRect, which would otherwise mark the preview area for painting
    // again.
    validatePreviewRect(window);
    redrawWindowNow(window);
    EXPECT_EQ(screenPixel(50, 50), 0x00FF00u);
    EXPECT_EQ(screenPixel(250, 150), 0x204060u);
    mainWindowRecord.previewRect = nullptr;
    // Nothing is painted while the main window is minimised.
    int32_t flags = kWindowMinimised;
    mainWindowRecord.windowFlags = &flags;
    fill(0x000000FF);
    invalidateRect(window, 0, 0, 10, 10);
    redrawWindowNow(window);
    EXPECT_EQ(screenPixel(5, 5), 0x00FF00u);
    mainWindowRecord.windowFlags = nullptr;
}

TEST(GuiWindowTable, HoldsTenWindows) {
    KST_REQUIRE_DISPLAY();
    std::vector<uint32_t> bg(16 * 16, 0);
    std::vector<GuiWindow*> made;
    // Slots are expected to fill in order from 0, which requires that no window from an earlier
    // test is still open.
    for (int k = 0; k < kGuiWindowSlots; ++k) {
        made.push_back(createGuiWindow(u"slot", bg.data(), 16, 16, 0, 0, kGuiWindowBorderlessPopup));
        ASSERT_NE(made.back(), nullptr) << k;
        EXPECT_EQ(windowTable[k], made.back());
    }
    // One window more than the table holds is refused with null, and no existing entry is
    // displaced.
    EXPECT_EQ(createGuiWindow(u"eleventh", bg.data(), 16, 16, 0, 0, 0), nullptr);
    for (int k = 0; k < kGuiWindowSlots; ++k) EXPECT_EQ(windowTable[k], made[k]);  // unchanged
    // Destroying null must be accepted and leave the table as it is; the loop after it then has to
    // empty every slot.
    destroyGuiWindow(nullptr);
    for (GuiWindow* w : made) destroyGuiWindow(w);
    for (GuiWindow* slot : windowTable) EXPECT_EQ(slot, nullptr);
}
