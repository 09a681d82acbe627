// The window layer on the virtual display: sizes, presenting, the child
// window, the clipboard, the keyboard.
#include <gtest/gtest.h>

#include "platform/x11/window_system.h"
#include "x11_test_input.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pumps a window until the event kind arrives (other events are dropped).
bool waitForKind(NativeWindow* w, NativeEventKind kind, NativeEvent* out = nullptr, int ms = 60000) {
    NativeEvent e{};
    bool seen = pumpUntil([&] { nextNativeEvent(w, &e, false); }, [&] { return e.kind == kind; }, ms);
    if (out) *out = e;
    return seen;
}

void showAndWait(NativeWindow* w, const TestDisplay& td) {
    showNativeWindow(w, NativeShow::Normal);
    NativeEvent e{};
    ASSERT_TRUE(pumpUntil([&] { nextNativeEvent(w, &e, false); },
                          [&] { return td.viewable(Window(nativeWindowId(w))); }));
}

std::vector<uint32_t> pattern(int w, int h) {
    std::vector<uint32_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = uint32_t((x * 7) & 0xFF) << 16 | uint32_t((y * 3) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
    return p;
}

}  // namespace

TEST(WindowSystem, ClientAreaIsExactlyTheAskedSize) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    ASSERT_TRUE(openWindowSystem());
    int32_t sw = 0, sh = 0;
    screenSize(&sw, &sh);
    EXPECT_GT(sw, 0);
    EXPECT_GE(screenColourDepth(), 24);
    const NativeWindowKind kinds[] = {NativeWindowKind::Framed, NativeWindowKind::BorderlessPopup};
    for (NativeWindowKind kind : kinds) {
        NativeWindow* w = createNativeWindow("size", kind, 10, 20, 1024, 720);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(td.viewable(Window(nativeWindowId(w))));  // created hidden
        showAndWait(w, td);
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(td.d, Window(nativeWindowId(w)), &a));
        EXPECT_EQ(a.width, 1024);
        EXPECT_EQ(a.height, 720);
        destroyNativeWindow(w);
    }
}

TEST(WindowSystem, PaintedWindowShowsTheBackBuffer) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    const int W = 320, H = 200;
    for (bool shm : {true, false}) {
        NativeWindow* w = createNativeWindow("paint", NativeWindowKind::BorderlessPopup, 0, 0, W, H);
        ASSERT_NE(w, nullptr);
        setNativeSharedMemory(w, shm);
        std::vector<uint32_t> pixels(size_t(W) * H, 0x00123456);
        setNativeSurface(w, pixels.data(), W, H, W);
        showAndWait(w, td);
        invalidateNativeRect(w, 0, 0, W, H);
        paintNativeWindowNow(w);
        // Now the pattern, except a validated rectangle that keeps the old colour.
        std::vector<uint32_t> p = pattern(W, H);
        pixels = p;
        setNativeSurface(w, pixels.data(), W, H, W);
        invalidateNativeRect(w, 0, 0, W, H);
        validateNativeRect(w, 100, 50, 40, 30);
        EXPECT_TRUE(nativePaintPending(w));
        paintNativeWindowNow(w);
        EXPECT_FALSE(nativePaintPending(w));
        XImage* img = XGetImage(td.d, Window(nativeWindowId(w)), 0, 0, W, H, AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                bool kept = x >= 100 && x < 140 && y >= 50 && y < 80;
                uint32_t want = kept ? 0x123456u : p[size_t(y) * W + x];
                wrong += (uint32_t(XGetPixel(img, x, y)) & 0xFFFFFF) != want;
            }
        XDestroyImage(img);
        EXPECT_EQ(wrong, 0) << (shm ? "shared memory" : "plain");
        destroyNativeWindow(w);
    }
}

TEST(WindowSystem, ChildWindowLeavesInputToItsParent) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    NativeWindow* w = createNativeWindow("parent", NativeWindowKind::BorderlessPopup, 0, 0, 400, 300);
    ASSERT_NE(w, nullptr);
    NativeWindow* child = createNativeChildWindow(w, 50, 40, 200, 150, 0);
    ASSERT_NE(child, nullptr);
    showNativeWindow(child, NativeShow::Normal);
    showAndWait(w, td);
    // A renderer on its own connection selects pointer input on the view window.
    XSelectInput(td.d, Window(nativeWindowId(child)), ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    XSync(td.d, False);
    td.moveTo(Window(nativeWindowId(w)), 60, 70);  // inside the child
    td.button(1, true);
    NativeEvent e{};
    ASSERT_TRUE(waitForKind(w, NativeEventKind::ButtonDown, &e));
    EXPECT_EQ(e.button, int32_t(NativeButton::Left));
    EXPECT_EQ(e.x, 60);  // parent client coordinates
    EXPECT_EQ(e.y, 70);
    td.button(1, false);
    ASSERT_TRUE(waitForKind(w, NativeEventKind::ButtonUp, &e));
    destroyNativeWindow(w);  // takes the child with it
}

TEST(WindowSystem, ClipboardServesOtherClients) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    NativeWindow* w = createNativeWindow("clip", NativeWindowKind::BorderlessPopup, 0, 0, 100, 100);
    ASSERT_NE(w, nullptr);
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 19";
    ASSERT_TRUE(setClipboardUtf8(w, text));
    std::string back;
    ASSERT_TRUE(getClipboardUtf8(w, &back));
    EXPECT_EQ(back, text);
    // Another client asks for UTF8_STRING; the answer comes while we pump.
    Window requestor = XCreateSimpleWindow(td.d, DefaultRootWindow(td.d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(td.d, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(td.d, "UTF8_STRING", False);
    Atom prop = XInternAtom(td.d, "TEST_PROP", False);
    XConvertSelection(td.d, clipboard, utf8, prop, requestor, CurrentTime);
    XSync(td.d, False);
    XEvent ev{};
    NativeEvent e{};
    ASSERT_TRUE(pumpUntil([&] { nextNativeEvent(w, &e, false); },
                          [&] { return XCheckTypedWindowEvent(td.d, requestor, SelectionNotify, &ev) == True; }));
    ASSERT_EQ(ev.xselection.property, prop);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(td.d, requestor, prop, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after, &data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), text);
    XFree(data);
    XDestroyWindow(td.d, requestor);
    destroyNativeWindow(w);
}

namespace {

Window focusOf(const TestDisplay& td) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(td.d, &focus, &revert);
    return focus;
}

// The characters the window's queue holds once the connection has read what waits.
std::string typedInto(NativeWindow* w, size_t count) {
    std::string typed;
    NativeEvent e{};
    pumpUntil([&] { nextNativeEvent(w, &e, false); if (e.kind == NativeEventKind::Character) typed += char(e.key); },
              [&] { return typed.size() >= count; });
    return typed;
}

}  // namespace

// Without a window manager a window the program shows has the keyboard as it
// shows, not once the program has read its MapNotify: keys typed at once,
// while the program is still busy after the show (no event read in between),
// are the new window's; a window shown over it takes them, and when that one
// goes they come back to the first.
TEST(WindowSystem, ShownWindowHasTheKeyboardBeforeItReadsAnEvent) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    ASSERT_TRUE(openWindowSystem());
    int32_t sw = 0, sh = 0;
    screenSize(&sw, &sh);
    XTestFakeMotionEvent(td.d, DefaultScreen(td.d), sw - 1, sh - 1, CurrentTime);   // over no window of ours
    XSync(td.d, False);
    const auto sleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
    NativeWindow* first = createNativeWindow("first", NativeWindowKind::BorderlessPopup, 0, 0, 300, 200);
    NativeWindow* second = createNativeWindow("second", NativeWindowKind::BorderlessPopup, 100, 100, 300, 200);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const Window firstId = Window(nativeWindowId(first)), secondId = Window(nativeWindowId(second));

    showNativeWindow(first, NativeShow::Normal);
    EXPECT_TRUE(pumpUntil(sleep, [&] { return focusOf(td) == firstId; })) << "the first window has no keyboard";
    td.tap(XK_a);
    showNativeWindow(second, NativeShow::Normal);
    EXPECT_TRUE(pumpUntil(sleep, [&] { return focusOf(td) == secondId; })) << "the second window has no keyboard";
    td.tap(XK_b);
    EXPECT_EQ(typedInto(second, 1), "b");
    destroyNativeWindow(second);
    EXPECT_TRUE(pumpUntil(sleep, [&] { return focusOf(td) == firstId; })) << "the keyboard did not come back";
    td.tap(XK_c);
    EXPECT_EQ(typedInto(first, 2), "ac");
    destroyNativeWindow(first);
}

// A key held down repeats as presses marked as repeats, the characters they
// type with them; the first press, and a press after the release, are new.
TEST(WindowSystem, HeldKeyRepeatsAreMarked) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    NativeWindow* w = createNativeWindow("repeat", NativeWindowKind::BorderlessPopup, 0, 0, 300, 200);
    ASSERT_NE(w, nullptr);
    showAndWait(w, td);
    td.moveTo(Window(nativeWindowId(w)), 150, 100);
    KeyRepeatRate rate(td.d);
    ASSERT_TRUE(rate.kept());
    ASSERT_TRUE(rate.set(50, 50));
    struct Typed {
        NativeEventKind kind;
        bool repeat;
    };
    std::vector<Typed> typed;
    NativeEvent e{};
    const auto pumpUntilTyped = [&](const std::function<bool()>& done) {
        return pumpUntil([&] {
            nextNativeEvent(w, &e, false);
            if (e.kind == NativeEventKind::KeyDown || e.kind == NativeEventKind::Character)
                typed.push_back({e.kind, (e.modifierState & kNativeKeyRepeat) != 0});
        }, done);
    };
    td.key(XK_x, true);
    // The press and two repeats, each a key down and a character.
    const bool repeated = pumpUntilTyped([&] { return typed.size() >= 6; });
    td.key(XK_x, false);
    rate.set(5000, 5000);   // the next press ends before it could repeat
    td.tap(XK_x);
    // Then its key down and character, which follow every repeat the first hold made.
    const auto newPresses = [&] {
        return std::count_if(typed.begin(), typed.end(), [](const Typed& t) { return t.kind == NativeEventKind::KeyDown && !t.repeat; });
    };
    const bool again = pumpUntilTyped(
        [&] { return typed.size() >= 8 && typed.back().kind == NativeEventKind::Character && newPresses() >= 2; });
    rate.restore();
    ASSERT_TRUE(repeated) << "the held key did not repeat";
    ASSERT_TRUE(again) << "the second press did not come as a new one";
    for (size_t k = 0; k < typed.size(); ++k) {
        SCOPED_TRACE(k);
        const bool fresh = k < 2 || k + 2 >= typed.size();
        EXPECT_EQ(typed[k].kind, k % 2 == 0 ? NativeEventKind::KeyDown : NativeEventKind::Character);
        EXPECT_EQ(typed[k].repeat, !fresh) << (k < 2 ? "the first press" : fresh ? "the press after the release" : "a repeat");
    }
    destroyNativeWindow(w);
}

// The marks of held keys follow the keyboard: a key held down as the keyboard moves to
// another window of the program repeats on there as repeats; a key released while another
// client had the keyboard is pressed anew once the keyboard is back.
TEST(WindowSystem, HeldKeyMarksFollowTheKeyboard) {
    KST_REQUIRE_DISPLAY();
    TestDisplay td;
    ASSERT_TRUE(openWindowSystem());
    KeyRepeatRate rate(td.d);
    ASSERT_TRUE(rate.kept());
    NativeWindow* first = createNativeWindow("first", NativeWindowKind::BorderlessPopup, 0, 0, 300, 200);
    NativeWindow* second = createNativeWindow("second", NativeWindowKind::BorderlessPopup, 100, 100, 300, 200);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const Window firstId = Window(nativeWindowId(first)), secondId = Window(nativeWindowId(second));
    // Another client's window, to take the keyboard away from the program.
    const Window other = XCreateSimpleWindow(td.d, DefaultRootWindow(td.d), 400, 0, 100, 100, 0, 0, 0);
    XMapWindow(td.d, other);
    XSync(td.d, False);
    // The key downs and ups of x each window was sent, in order, with the downs' repeat marks.
    struct Seen {
        NativeWindow* w;
        NativeEventKind kind;
        bool repeat;
    };
    std::vector<Seen> seen;
    const auto pumpUntilSeen = [&](NativeWindow* w, NativeEventKind kind) {
        NativeEvent e{};
        return pumpUntil([&] {
            for (NativeWindow* v : {first, second}) {
                nextNativeEvent(v, &e, false);
                if ((e.kind == NativeEventKind::KeyDown || e.kind == NativeEventKind::KeyUp) && e.key == 'X')
                    seen.push_back({v, e.kind, (e.modifierState & kNativeKeyRepeat) != 0});
            }
        }, [&] { return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.w == w && s.kind == kind; }); });
    };
    // The first key down window w was sent since `from`, or the last one before its first key up.
    const auto downIn = [&](NativeWindow* w, size_t from, bool lastBeforeUp) {
        std::optional<Seen> found;
        for (size_t k = from; k < seen.size(); ++k) {
            if (seen[k].w != w) continue;
            if (seen[k].kind == NativeEventKind::KeyUp) break;
            if (!found || lastBeforeUp) found = seen[k];
        }
        return found;
    };
    const auto sleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
    showNativeWindow(first, NativeShow::Normal);
    ASSERT_TRUE(pumpUntil(sleep, [&] { return focusOf(td) == firstId && td.viewable(other); }));
    ASSERT_TRUE(rate.set(50, 50));
    td.key(XK_x, true);
    const bool pressed = pumpUntilSeen(first, NativeEventKind::KeyDown);
    showNativeWindow(second, NativeShow::Normal);
    const bool followed = pumpUntilSeen(second, NativeEventKind::KeyDown);
    const std::optional<Seen> held = downIn(first, 0, false), repeated = downIn(second, 0, false);
    // Released in the other client's window, pressed again once the second window has the
    // keyboard back (its release the only key up the program is sent).
    rate.set(5000, 5000);   // the next press ends before it could repeat
    td.focus(other);
    td.key(XK_x, false);
    td.focus(secondId);
    td.tap(XK_x);
    const size_t before = seen.size();
    const bool again = pumpUntilSeen(second, NativeEventKind::KeyUp);
    const std::optional<Seen> anew = downIn(second, before, true);
    rate.restore();
    XDestroyWindow(td.d, other);
    XSync(td.d, False);
    ASSERT_TRUE(pressed && held) << "the first window got no press";
    ASSERT_TRUE(followed && repeated) << "the held key did not repeat in the second window";
    ASSERT_TRUE(again) << "the press after the keyboard came back did not come";
    EXPECT_FALSE(held->repeat) << "the first press";
    EXPECT_TRUE(repeated->repeat) << "the key held as the second window took the keyboard";
    ASSERT_TRUE(anew) << "no press before the release in the second window";
    EXPECT_FALSE(anew->repeat) << "the press after the release in another client's window";
    destroyNativeWindow(second);
    destroyNativeWindow(first);
}
