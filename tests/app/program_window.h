// The built program's main window as another client sees it: found by its
// title, asked to close as the window manager would.
#pragma once

#include "x11_test_input.h"

#include <X11/Xatom.h>

#include <chrono>
#include <string>

namespace kst_test {

// Clicks "Open last project" on the start screen, at most every 150 ms (the
// button takes clicks once the program has loaded). With no last project the
// program starts on the default project, as without a start screen.
inline void answerStartScreen(const TestDisplay& td, Window startScreen) {
    static auto last = std::chrono::steady_clock::time_point();
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(150)) return;
    last = now;
    td.moveTo(startScreen, 16 + 100, 540 + 12);
    td.button(1, true);
    td.button(1, false);
}

// Whether a window's title is the main window's: "Kestrane 19", or with the edition and the
// project's name after it once the program has set its title.
inline bool isProgramTitle(const std::string& title) { return title.rfind("Kestrane 19", 0) == 0; }

// The viewable top-level window of the program (isProgramTitle), 0 until there is one.
// A start screen met meanwhile is answered with answerStartScreen.
inline Window findProgramWindow(const TestDisplay& td) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0, startScreen = 0;
    if (!XQueryTree(td.d, DefaultRootWindow(td.d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(td.d, children[i], &name) && name) {
            if (isProgramTitle(name) && td.viewable(children[i])) found = children[i];
            if (std::string(name) == "Kestrane wird gestartet..." && td.viewable(children[i])) startScreen = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    if (!found && startScreen) answerStartScreen(td, startScreen);
    return found;
}

// The window manager's close request (WM_DELETE_WINDOW).
inline void sendCloseRequest(const TestDisplay& td, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(td.d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(td.d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(td.d, w, False, NoEventMask, &e);
    XSync(td.d, False);
}

}  // namespace kst_test
