// Top-level windows and the child view window on X11.
#include "platform/x11/x11_internal.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr long kTopLevelEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                 ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                                 StructureNotifyMask | PropertyChangeMask | KeymapStateMask;

// The Motif window-manager hints property: flags, functions, decorations,
// input mode, status. Flag 2 = the decorations field is valid; 0 = none.
struct MotifWmHints {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
};

void setWindowTitle(ThreadDisplay* td, Window win, const char* titleUtf8) {
    Display* d = td->display;
    XStoreName(d, win, titleUtf8);  // legacy name for old window managers
    XChangeProperty(d, win, td->atoms.netWmName, td->atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(titleUtf8), int(std::strlen(titleUtf8)));
    XClassHint cls{const_cast<char*>("kst"), const_cast<char*>("Kestrane")};
    XSetClassHint(d, win, &cls);
}

void setPlacementHints(NativeWindow* w, int32_t x, int32_t y) {
    XSizeHints hints{};
    // USPosition: window managers honour the position instead of placing the window.
    hints.flags = PPosition | USPosition | PSize;
    hints.x = x;
    hints.y = y;
    hints.width = w->width;
    hints.height = w->height;
    if (w->kind == NativeWindowKind::BorderlessPopup) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = w->width;
        hints.min_height = hints.max_height = w->height;
    }
    XSetWMNormalHints(w->td->display, w->window, &hints);
}

void setMaximisedState(NativeWindow* w, bool on) {
    ThreadDisplay* td = w->td;
    Display* d = td->display;
    if (!w->mapped) {
        // Before mapping the window manager reads the property itself.
        Atom states[2] = {td->atoms.netWmStateMaxVert, td->atoms.netWmStateMaxHorz};
        XChangeProperty(d, w->window, td->atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), on ? 2 : 0);
        return;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w->window;
    ev.xclient.message_type = td->atoms.netWmState;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    ev.xclient.data.l[1] = long(td->atoms.netWmStateMaxVert);
    ev.xclient.data.l[2] = long(td->atoms.netWmStateMaxHorz);
    ev.xclient.data.l[3] = 1;  // request from a normal application
    XSendEvent(d, RootWindow(d, td->screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

NativeWindow* newWindowRecord(ThreadDisplay* td, NativeWindowKind kind, int32_t width, int32_t height) {
    NativeWindow* w = new NativeWindow;
    w->td = td;
    w->kind = kind;
    w->width = width;
    w->height = height;
    return w;
}

// The child view window's input-only shield at the window's place; the
// record joins the connection's windows.
void addChildShield(NativeWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    XSetWindowAttributes shieldAttr{};
    shieldAttr.event_mask = 0;
    w->shield = XCreateWindow(w->td->display, w->parent->window, x, y, unsigned(width), unsigned(height), 0, 0,
                              InputOnly, CopyFromParent, CWEventMask, &shieldAttr);
    w->timerRunning = false;
    w->td->windows.push_back(w);
}

}  // namespace

NativeWindow* createNativeWindow(const char* titleUtf8, NativeWindowKind kind, int32_t x, int32_t y,
                                 int32_t width, int32_t height) {
    ThreadDisplay* td = threadDisplay();
    if (!td || width <= 0 || height <= 0) return nullptr;
    Display* d = td->display;
    NativeWindow* w = newWindowRecord(td, kind, width, height);
    w->visual = DefaultVisual(d, td->screen);
    w->depth = DefaultDepth(d, td->screen);

    XSetWindowAttributes attr{};
    attr.background_pixmap = None;       // the back buffer covers everything: no flash of grey
    attr.bit_gravity = NorthWestGravity;  // keep the old pixels in place while resizing
    attr.event_mask = kTopLevelEvents;
    beginErrorTrap();
    w->window = XCreateWindow(d, RootWindow(d, td->screen), x, y, unsigned(width), unsigned(height), 0,
                              w->depth, InputOutput, w->visual,
                              CWBackPixmap | CWBitGravity | CWEventMask, &attr);
    if (endErrorTrap(d) != 0 || !w->window) {
        delete w;
        return nullptr;
    }
    w->title = titleUtf8 ? titleUtf8 : "";
    setWindowTitle(td, w->window, w->title.c_str());
    Atom protocols[1] = {td->atoms.wmDeleteWindow};
    XSetWMProtocols(d, w->window, protocols, 1);
    XWMHints wm{};
    wm.flags = InputHint | StateHint;
    wm.input = True;
    wm.initial_state = NormalState;
    XSetWMHints(d, w->window, &wm);
    if (kind != NativeWindowKind::Framed) {
        MotifWmHints motif{2, 0, 0, 0, 0};
        XChangeProperty(d, w->window, td->atoms.motifWmHints, td->atoms.motifWmHints, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&motif), 5);
    }
    setPlacementHints(w, x, y);
    if (kind == NativeWindowKind::MaximisedPopup) setMaximisedState(w, true);
    w->gc = XCreateGC(d, w->window, 0, nullptr);
    if (td->inputMethod) {
        w->inputContext = XCreateIC(td->inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                    XNClientWindow, w->window, XNFocusWindow, w->window, nullptr);
    }
    w->useShm = td->shmAvailable;
    w->nextTimerNs = perfCounterNow() + w->timerPeriodNs;
    td->windows.push_back(w);
    XFlush(d);
    return w;
}

NativeWindow* createNativeChildWindow(NativeWindow* parent, int32_t x, int32_t y, int32_t width,
                                      int32_t height, unsigned long visualId) {
    if (!parent || width <= 0 || height <= 0) return nullptr;
    ThreadDisplay* td = parent->td;
    Display* d = td->display;
    NativeWindow* w = newWindowRecord(td, NativeWindowKind::Framed, width, height);
    w->parent = parent;
    w->visual = parent->visual;
    w->depth = parent->depth;
    XSetWindowAttributes attr{};
    unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask;
    // No background: a view shown or moved keeps the parent's picture under it
    // until its first frame is drawn, instead of a black rectangle.
    attr.background_pixmap = None;
    attr.event_mask = ExposureMask;  // no input: it propagates to the parent
    if (visualId) {
        XVisualInfo want{};
        want.visualid = visualId;
        int n = 0;
        XVisualInfo* vi = XGetVisualInfo(d, VisualIDMask, &want, &n);
        if (!vi || n < 1) {
            if (vi) XFree(vi);
            delete w;
            return nullptr;
        }
        w->visual = vi->visual;
        w->depth = vi->depth;
        XFree(vi);
        w->colormap = XCreateColormap(d, RootWindow(d, td->screen), w->visual, AllocNone);
        attr.colormap = w->colormap;
        mask |= CWColormap;
    }
    beginErrorTrap();
    w->window = XCreateWindow(d, parent->window, x, y, unsigned(width), unsigned(height), 0, w->depth,
                              InputOutput, w->visual, mask, &attr);
    if (endErrorTrap(d) != 0 || !w->window) {
        if (w->colormap) XFreeColormap(d, w->colormap);
        delete w;
        return nullptr;
    }
    addChildShield(w, x, y, width, height);
    return w;
}

NativeWindow* adoptNativeChildWindow(NativeWindow* parent, unsigned long windowId, int32_t x, int32_t y,
                                     int32_t width, int32_t height) {
    if (!parent || !windowId || width <= 0 || height <= 0) return nullptr;
    ThreadDisplay* td = parent->td;
    Display* d = td->display;
    const Window window = Window(windowId);
    XWindowAttributes a{};
    beginErrorTrap();
    const bool known = XGetWindowAttributes(d, window, &a) != 0;
    const bool unseen = known && a.map_state != IsViewable;
    if (unseen) {
        XSelectInput(d, window, ExposureMask);   // this connection's own choice: no input
        XUnmapWindow(d, window);                  // hidden until shown, as a window made here
        XReparentWindow(d, window, parent->window, x, y);
        XResizeWindow(d, window, unsigned(width), unsigned(height));
    }
    if (endErrorTrap(d) != 0 || !unseen) return nullptr;
    NativeWindow* w = newWindowRecord(td, NativeWindowKind::Framed, width, height);
    w->parent = parent;
    w->window = window;
    w->visual = a.visual;   // the colormap stays its maker's
    w->depth = a.depth;
    addChildShield(w, x, y, width, height);
    return w;
}

namespace {

// A window manager announces itself on the root window (EWMH); it then decides who has the keyboard.
bool windowManagerRunning(Display* d, int screen) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, RootWindow(d, screen), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       data && count == 1;
    if (data) XFree(data);
    return found;
}

// Without a window manager nobody gives a new window the keyboard: a top-level
// window takes the input focus as the program shows it, and hands it on to the
// newest other shown top-level window of its thread when it goes.
void takeInputFocus(NativeWindow* w) {
    if (w->parent) return;
    Display* d = w->td->display;
    if (windowManagerRunning(d, w->td->screen)) return;
    beginErrorTrap();   // the window may be gone again by now
    XSetInputFocus(d, w->window, RevertToParent, CurrentTime);
    endErrorTrap(d);
}

void passInputFocusOn(NativeWindow* leaving) {
    if (!leaving || leaving->parent) return;
    ThreadDisplay* td = leaving->td;
    Display* d = td->display;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus != leaving->window || windowManagerRunning(d, td->screen)) return;
    for (auto it = td->windows.rbegin(); it != td->windows.rend(); ++it) {
        NativeWindow* other = *it;
        // Shown by the program is viewable at once (no window manager holds the map back),
        // whether or not its MapNotify has been read yet.
        if (other == leaving || other->parent || other->hiddenByProgram || other->minimised) continue;
        beginErrorTrap();
        XSetInputFocus(d, other->window, RevertToParent, CurrentTime);
        endErrorTrap(d);
        return;
    }
}

}  // namespace

void destroyNativeWindow(NativeWindow* w) {
    if (!w) return;
    ThreadDisplay* td = w->td;
    Display* d = td->display;
    passInputFocusOn(w);
    // Children first: X destroys them with the parent, their records go too.
    for (NativeWindow* c : std::vector<NativeWindow*>(td->windows))
        if (c->parent == w) destroyNativeWindow(c);
    releaseShmImage(w);
    if (td->clipboardOwner == w->window) {
        td->clipboardOwner = 0;
        td->clipboardText.clear();
    }
    if (w->inputContext) XDestroyIC(w->inputContext);
    if (w->gc) XFreeGC(d, w->gc);
    beginErrorTrap();
    if (w->shield) XDestroyWindow(d, w->shield);
    XDestroyWindow(d, w->window);
    endErrorTrap(d);
    if (w->colormap) XFreeColormap(d, w->colormap);
    td->windows.erase(std::remove(td->windows.begin(), td->windows.end(), w), td->windows.end());
    delete w;
}

void setNativeWindowTitle(NativeWindow* w, const char* titleUtf8) {
    if (!w || !w->window || w->parent) return;
    const std::string title = titleUtf8 ? titleUtf8 : "";
    if (title == w->title) return;   // the same title again: no property change, no event
    w->title = title;
    setWindowTitle(w->td, w->window, title.c_str());
    XFlush(w->td->display);
}

void showNativeWindow(NativeWindow* w, NativeShow show) {
    if (!w) return;
    Display* d = w->td->display;
    switch (show) {
    case NativeShow::Hide:
        passInputFocusOn(w);
        w->hiddenByProgram = true;
        if (w->parent) {
            XUnmapWindow(d, w->window);
            if (w->shield) XUnmapWindow(d, w->shield);
        } else {
            XWithdrawWindow(d, w->window, w->td->screen);
        }
        break;
    case NativeShow::Normal:
    case NativeShow::Maximised: {
        const bool shown = w->mapped && !w->hiddenByProgram && !w->minimised;
        w->hiddenByProgram = false;
        if (!w->parent) setMaximisedState(w, show == NativeShow::Maximised);
        XMapRaised(d, w->window);
        if (w->shield) XMapRaised(d, w->shield);  // above the view window
        // The keyboard with the map request itself, before anything is drawn
        // in the window: keys typed as soon as it shows are its own, even when
        // the program reads its MapNotify only after a long piece of work.
        if (!shown) takeInputFocus(w);
        break;
    }
    case NativeShow::Minimised:
        w->hiddenByProgram = false;
        if (!w->mapped) XMapWindow(d, w->window);
        XIconifyWindow(d, w->window, w->td->screen);
        break;
    }
    XFlush(d);
}

void moveNativeWindow(NativeWindow* w, int32_t x, int32_t y) {
    if (!w) return;
    if (!w->parent) setPlacementHints(w, x, y);
    XMoveWindow(w->td->display, w->window, x, y);
    if (w->shield) XMoveWindow(w->td->display, w->shield, x, y);
    XFlush(w->td->display);
}

void resizeNativeWindow(NativeWindow* w, int32_t width, int32_t height) {
    if (!w || width <= 0 || height <= 0) return;
    XResizeWindow(w->td->display, w->window, unsigned(width), unsigned(height));
    if (w->shield) XResizeWindow(w->td->display, w->shield, unsigned(width), unsigned(height));
    XFlush(w->td->display);
}

void nativeWindowRect(NativeWindow* w, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    *x = *y = *width = *height = 0;
    if (!w) return;
    Display* d = w->td->display;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w->window, &a)) return;
    Window child = 0;
    int rx = 0, ry = 0;
    XTranslateCoordinates(d, w->window, RootWindow(d, w->td->screen), 0, 0, &rx, &ry, &child);
    *x = rx;
    *y = ry;
    *width = a.width;
    *height = a.height;
}

void nativeFrameExtents(NativeWindow* w, int32_t* extraWidth, int32_t* extraHeight) {
    *extraWidth = *extraHeight = 0;
    if (!w || w->parent) return;
    // _NET_FRAME_EXTENTS: left, right, top, bottom, set by the window manager.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(w->td->display, w->window, w->td->atoms.netFrameExtents, 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const long* e = reinterpret_cast<const long*>(data);
        *extraWidth = int32_t(e[0] + e[1]);
        *extraHeight = int32_t(e[2] + e[3]);
    }
    if (data) XFree(data);
}

unsigned long nativeWindowId(NativeWindow* w) { return w ? w->window : 0; }

void* nativeDisplayHandle(NativeWindow* w) { return w ? w->td->display : nullptr; }

void setNativeTimer(NativeWindow* w, bool running) {
    if (!w) return;
    w->timerRunning = running;
    w->nextTimerNs = perfCounterNow() + w->timerPeriodNs;
}

void setNativeTimerPeriod(NativeWindow* w, int32_t milliseconds) {
    if (!w) return;
    const int64_t period = std::max(int64_t(milliseconds) * 1000000, kShortestTimerPeriodNs);
    if (period == w->timerPeriodNs) return;
    w->timerPeriodNs = period;
    w->nextTimerNs = perfCounterNow() + w->timerPeriodNs;
}
