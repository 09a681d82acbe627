// The built program's main window as another client sees it: found by its
// title, asked to close as the window manager would.
#pragma once

#include "x11_test_input.h"

#include <X11/Xatom.h>

#include <string>

namespace kst_test {

// The viewable top-level window titled "Kestrane 19", 0 until there is one.
inline Window findProgramWindow(const TestDisplay& td) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(td.d, DefaultRootWindow(td.d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(td.d, children[i], &name) && name) {
            if (std::string(name) == "Kestrane 19" && td.viewable(children[i])) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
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
