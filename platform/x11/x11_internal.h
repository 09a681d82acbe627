// x11_internal.h: the X11 side of the window layer, shared by its .cpp files
// and by nothing else.
#pragma once

#include "platform/x11/update_region.h"
#include "platform/x11/window_system.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <bitset>
#include <deque>
#include <string>
#include <vector>

// A window's timer ticks every 25 ms unless the program slows it; never faster.
constexpr int64_t kShortestTimerPeriodNs = 25000000;

// Atoms the layer uses, interned once per connection.
struct X11Atoms {
    Atom wmProtocols, wmDeleteWindow, wmState;
    Atom netWmName, netWmState, netWmStateMaxVert, netWmStateMaxHorz, netWmStateHidden;
    Atom netFrameExtents, motifWmHints, utf8String, clipboard, targets, kstClipboard;
};

// One display connection per thread that owns windows.
struct ThreadDisplay {
    Display* display = nullptr;
    int screen = 0;
    X11Atoms atoms{};
    bool shmAvailable = false;
    Cursor blankCursor = 0;
    XIM inputMethod = nullptr;            // local compose (dead keys), null if unavailable
    std::vector<NativeWindow*> windows;  // this thread's live windows
    std::string clipboardText;            // what this connection offers
    Window clipboardOwner = 0;            // our window owning CLIPBOARD, 0 none
    Time lastInputTime = CurrentTime;     // server time of the last key or button event
    std::bitset<256> keysHeld;            // pressed and not released, by key code: a press of one repeats
    ~ThreadDisplay();
};

struct NativeWindow {
    ThreadDisplay* td = nullptr;
    Window window = 0;
    NativeWindow* parent = nullptr;  // set for the child view window
    // Child view window: an input-only sibling stacked over it. The pointer
    // lands on the shield, which selects nothing, so its events go to the
    // parent even when a renderer selects input on the view window itself.
    Window shield = 0;
    NativeWindowKind kind = NativeWindowKind::Framed;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;            // owned when not the default one
    GC gc = nullptr;
    XIC inputContext = nullptr;       // top-level windows, when the input method opened
    int32_t width = 0, height = 0;    // client size as last configured
    std::string title;                // the title last set (a top-level window)
    bool mapped = false;              // MapNotify seen and no UnmapNotify since
    bool hiddenByProgram = true;      // an unmap we asked for is no minimise
    bool minimised = false;
    bool maximised = false;
    bool timerRunning = true;
    int64_t nextTimerNs = 0;
    int64_t timerPeriodNs = kShortestTimerPeriodNs;
    int64_t lastTickNs = 0;           // when the last timer event was given
    bool exposed = false;             // child view window: its picture was lost (takeNativeExposure)
    uint32_t buttonsHeld = 0;         // kNative*Held bits
    std::deque<NativeEvent> queue;    // translated, not yet fetched
    UpdateRegion pending;             // waits to be painted
    // Surface and presenting.
    const uint32_t* pixels = nullptr;
    int32_t surfaceW = 0, surfaceH = 0, surfaceStride = 0;
    bool useShm = true;
    XImage* shmImage = nullptr;
    XShmSegmentInfo shmInfo{};
};

// This thread's connection, opened on first use; null without a display.
ThreadDisplay* threadDisplay();
// Runs X requests with errors caught: begin, the requests, end returns the
// first error code seen in between (0 none). Not nested.
void beginErrorTrap();
int endErrorTrap(Display* display);
// Routes one X event to the queue of the window it concerns.
void dispatchX11Event(ThreadDisplay* td, XEvent* ev);

// Answers a request for our CLIPBOARD text (clipboard.cpp).
void answerSelectionRequest(ThreadDisplay* td, const XSelectionRequestEvent& req);
// Frees a window's shared-memory image (present.cpp).
void releaseShmImage(NativeWindow* w);
// Presents a rectangle of the surface (clipped); no flush.
void putSurfaceRect(NativeWindow* w, int32_t x, int32_t y, int32_t width, int32_t height);
