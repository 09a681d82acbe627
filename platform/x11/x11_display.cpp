// This thread's display connection, the X error trap, screen facts, cursor.
#include "platform/x11/x11_internal.h"

#include <X11/XKBlib.h>

#include <atomic>
#include <memory>
#include <mutex>

// ---- Error trap -------------------------------------------------------------
// Xlib's default handler ends the process on any protocol error; the layer
// instead records it, so that a refused shared-memory attach or a vanished
// window is a failed call, not a crash.
static std::atomic<int> trapDepth{0};
static std::atomic<int> trappedError{0};

static int recordXError(Display*, XErrorEvent* e) {
    if (trapDepth.load() > 0 && trappedError.load() == 0) trappedError.store(e->error_code);
    return 0;
}

void beginErrorTrap() {
    trappedError.store(0);
    trapDepth.fetch_add(1);
}

int endErrorTrap(Display* display) {
    XSync(display, False);
    trapDepth.fetch_sub(1);
    return trappedError.exchange(0);
}

// ---- Connection -------------------------------------------------------------

static void internAtoms(Display* d, X11Atoms* a) {
    const char* names[] = {
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "_NET_WM_NAME", "_NET_WM_STATE",
        "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_HIDDEN",
        "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "UTF8_STRING", "CLIPBOARD", "TARGETS",
        "KST_CLIPBOARD",
    };
    Atom* slots[] = {
        &a->wmProtocols, &a->wmDeleteWindow, &a->wmState, &a->netWmName, &a->netWmState,
        &a->netWmStateMaxVert, &a->netWmStateMaxHorz, &a->netWmStateHidden,
        &a->netFrameExtents, &a->motifWmHints, &a->utf8String, &a->clipboard, &a->targets,
        &a->kstClipboard,
    };
    static_assert(sizeof(names) / sizeof(names[0]) == sizeof(slots) / sizeof(slots[0]),
                  "one slot per atom name");
    constexpr int n = sizeof(names) / sizeof(names[0]);
    Atom atoms[n];
    XInternAtoms(d, const_cast<char**>(names), n, False, atoms);
    for (int k = 0; k < n; ++k) *slots[k] = atoms[k];
}

ThreadDisplay::~ThreadDisplay() {
    if (!display) return;
    for (NativeWindow* w : std::vector<NativeWindow*>(windows)) destroyNativeWindow(w);
    if (blankCursor) XFreeCursor(display, blankCursor);
    if (inputMethod) XCloseIM(inputMethod);
    XCloseDisplay(display);
}

namespace {
// Kept for the thread's life (or until closeWindowSystem): windows, atoms and
// the clipboard text live on it.
thread_local std::unique_ptr<ThreadDisplay> connection;
thread_local bool connectTried = false;
}  // namespace

ThreadDisplay* threadDisplay() {
    if (connection) return connection.get();
    if (connectTried) return nullptr;
    connectTried = true;
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();  // connections are used from several threads
        XSetErrorHandler(recordXError);
    });
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    connection.reset(new ThreadDisplay);
    ThreadDisplay* td = connection.get();
    td->display = d;
    td->screen = DefaultScreen(d);
    internAtoms(d, &td->atoms);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    td->shmAvailable = XShmQueryVersion(d, &major, &minor, &pixmaps) == True;
    // A held key repeats as key presses only, without releases in between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    // Xlib's own input method: dead keys and compose sequences, and text as
    // UTF-8 whatever the locale. "@im=none" keeps it from contacting an
    // input-method server.
    XSetLocaleModifiers("@im=none");
    td->inputMethod = XOpenIM(d, nullptr, nullptr, nullptr);
    return td;
}

bool openWindowSystem() { return threadDisplay() != nullptr; }

void closeWindowSystem() {
    connection.reset();
    connectTried = false;
}

void screenSize(int32_t* width, int32_t* height) {
    ThreadDisplay* td = threadDisplay();
    *width = td ? DisplayWidth(td->display, td->screen) : 0;
    *height = td ? DisplayHeight(td->display, td->screen) : 0;
}

int32_t screenColourDepth() {
    ThreadDisplay* td = threadDisplay();
    return td ? DefaultDepth(td->display, td->screen) : 0;
}

// ---- Cursor -----------------------------------------------------------------

void showNativeCursor(NativeWindow* w, bool shown) {
    if (!w) return;
    ThreadDisplay* td = w->td;
    Display* d = td->display;
    if (shown) {
        XUndefineCursor(d, w->window);
    } else {
        if (!td->blankCursor) {
            // A 1x1 cursor whose mask is empty: nothing is drawn.
            char bits[1] = {0};
            Pixmap empty = XCreateBitmapFromData(d, RootWindow(d, td->screen), bits, 1, 1);
            XColor black{};
            td->blankCursor = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
            XFreePixmap(d, empty);
        }
        XDefineCursor(d, w->window, td->blankCursor);
    }
    XFlush(d);
}

void warpNativePointer(NativeWindow* w, int32_t x, int32_t y) {
    if (!w) return;
    XWarpPointer(w->td->display, None, w->window, 0, 0, 0, 0, x, y);
    XFlush(w->td->display);
}
