// x11_test_input.h: helpers for tests that open windows on the virtual
// display and inject input with XTest (header-only, tests link X11 and Xtst).
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

// Skips the test when there is no display (./test.sh provides one).
#define KST_REQUIRE_DISPLAY()                                              \
    do {                                                                   \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";         \
    } while (0)

// A second connection, as another program would see the windows.
struct TestDisplay {
    Display* d = XOpenDisplay(nullptr);
    ~TestDisplay() {
        if (d) XCloseDisplay(d);
    }

    // Client top-left of a window on the screen.
    void clientOrigin(Window w, int* x, int* y) const {
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, x, y, &child);
    }
    void moveTo(Window w, int cx, int cy) const {
        int x, y;
        clientOrigin(w, &x, &y);
        XTestFakeMotionEvent(d, DefaultScreen(d), x + cx, y + cy, CurrentTime);
        XSync(d, False);
    }
    void button(unsigned b, bool press) const {
        XTestFakeButtonEvent(d, b, press, CurrentTime);
        XSync(d, False);
    }
    void key(KeySym sym, bool press) const {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), press, CurrentTime);
        XSync(d, False);
    }
    // A short press: the key down and up again.
    void tap(KeySym sym) const {
        key(sym, true);
        key(sym, false);
    }
    void focus(Window w) const {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
    }
    bool viewable(Window w) const {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
    }
};

// The display's key repeat, kept as it was when made and put back by restore()
// or at the latest when it goes, so that a test ending early leaves the
// display as it found it.
class KeyRepeatRate {
public:
    explicit KeyRepeatRate(Display* d) : d_(d) {
        kept_ = d_ && XkbGetAutoRepeatRate(d_, XkbUseCoreKbd, &delay_, &interval_);
    }
    ~KeyRepeatRate() { restore(); }
    KeyRepeatRate(const KeyRepeatRate&) = delete;
    KeyRepeatRate& operator=(const KeyRepeatRate&) = delete;
    // Whether the rate as it was could be read (nothing is put back otherwise).
    bool kept() const { return kept_; }
    // A held key repeats `delayMs` after the press, then every `intervalMs`.
    bool set(unsigned delayMs, unsigned intervalMs) {
        if (!d_) return false;
        changed_ = true;
        const bool done = XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, delayMs, intervalMs);
        XSync(d_, False);
        return done;
    }
    void restore() {
        if (!kept_ || !changed_) return;
        XkbSetAutoRepeatRate(d_, XkbUseCoreKbd, delay_, interval_);
        XSync(d_, False);
        changed_ = false;
    }

private:
    Display* d_;
    unsigned delay_ = 0, interval_ = 0;
    bool kept_ = false, changed_ = false;
};

// Calls step until done() is true (evaluated once per round) or the time is up. The
// default is a minute: a sanitizer build beside other tests on two busy cores can take
// seconds for what takes milliseconds here, and a wait that is met ends at once.
inline bool pumpUntil(const std::function<void()>& step, const std::function<bool()>& done, int ms = 60000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        step();
    }
}
