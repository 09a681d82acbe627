// window_system.h: windows, painting and input on the X display.
//
// Sections
//   1. Types: window kinds, show states, translated input events
//   2. Display: this thread's connection, screen size and depth
//   3. Windows: top-level windows and the child window of the 3D view
//   4. Painting: the back buffer surface, the pending region, presenting
//   5. Input: the next translated event of a window, the 25 ms timer
//   6. Cursor and clipboard
//
// Every window belongs to the thread that created it and is pumped only there;
// each thread that owns windows has its own display connection. No X11 type
// appears here: handles are opaque, the X11 code stays in the .cpp files.
// Functions taking a window ignore a null one.
#pragma once

#include <cstdint>
#include <string>

struct NativeWindow;

// ---- 1. Types ---------------------------------------------------------------

enum class NativeWindowKind : int32_t {
    Framed = 0,           // sizeable window with the window manager's frame
    MaximisedPopup = 1,   // borderless, maximised by the window manager
    BorderlessPopup = 2,  // borderless, fixed size
};

enum class NativeShow : int32_t { Hide, Normal, Maximised, Minimised };

enum class NativeButton : int32_t { Left = 0, Middle = 1, Right = 2 };

enum class NativeEventKind : int32_t {
    NoEvent,     // nothing (poll found no event)
    MouseMove,   // x, y
    ButtonDown,  // button, x, y; the pointer is grabbed until the last release
    ButtonUp,    // button, x, y
    Wheel,       // key = +120 per notch away from the user, -120 towards; x, y
    KeyDown,     // key = virtual key
    KeyUp,       // key = virtual key
    SysKeyDown,  // key = virtual key, a key with Alt held, Alt itself or F10
    SysKeyUp,    // key = virtual key
    Character,   // key = one UTF-16 code unit (control characters included)
    Timer,       // the window's 25 ms timer
    Close,       // the user asked to close; the window stays
    Activate,    // the window received the keyboard focus
    Deactivate,  // the window lost it
    Resized,     // width, height = the new client size
    Minimised,   // iconified by the user or the window manager
    Maximised,
    Restored,    // back from minimised or maximised
    Painted,     // the pending region was presented
    Count
};

struct NativeEvent {
    NativeEventKind kind;
    int32_t x, y;              // pointer in client coordinates (mouse, button, wheel)
    int32_t button;            // NativeButton (ButtonDown, ButtonUp)
    int32_t key;               // virtual key, UTF-16 unit or wheel delta; else -1
    int32_t width, height;     // client size (Resized)
    uint32_t modifierState;    // NativeModifierState bits at the time of the event
};

// Bits of NativeEvent::modifierState.
enum NativeModifierState : uint32_t {
    kNativeShift = 1, kNativeCtrl = 2, kNativeAlt = 4,
    kNativeLeftHeld = 8, kNativeMiddleHeld = 16, kNativeRightHeld = 32,
    kNativeKeyRepeat = 64,   // a key press (and its characters) repeated by a key held down
};

// ---- 2. Display ---------------------------------------------------------------
// Opens this thread's display connection if it is not open yet (from $DISPLAY).
// false when no display can be opened.
bool openWindowSystem();
// Closes this thread's display connection now, with the windows still open on
// it. A thread that reports its end to another one calls this first, so the
// connection is not torn down at thread exit while the other thread already
// opens its own. A later call that needs the display opens it again.
void closeWindowSystem();
// Size of the default screen in pixels; 0, 0 without a display.
void screenSize(int32_t* width, int32_t* height);
// Bits per pixel of the default visual (24 on a usual true-colour screen); 0 without a display.
int32_t screenColourDepth();

// ---- 3. Windows -----------------------------------------------------------------
// A hidden top-level window whose client area is exactly width x height at
// (x, y) of the screen; its 25 ms timer runs from creation. null on failure.
NativeWindow* createNativeWindow(const char* titleUtf8, NativeWindowKind kind,
                                 int32_t x, int32_t y, int32_t width, int32_t height);
// A hidden child window for OpenGL rendering at (x, y) of the parent's client
// area. It takes no input: pointer and keys reach the parent. visualId 0 uses
// the parent's visual. null on failure.
NativeWindow* createNativeChildWindow(NativeWindow* parent, int32_t x, int32_t y,
                                      int32_t width, int32_t height, unsigned long visualId);
// A child window like those of createNativeChildWindow made of an X window
// that another connection created elsewhere and nobody sees (inside a window
// never shown, for a context made ahead): it moves into the parent at (x, y)
// with this size and keeps its visual; showNativeWindow shows it and
// destroyNativeWindow destroys it. null when the window is gone or seen.
NativeWindow* adoptNativeChildWindow(NativeWindow* parent, unsigned long windowId, int32_t x, int32_t y,
                                     int32_t width, int32_t height);
void destroyNativeWindow(NativeWindow* window);
void showNativeWindow(NativeWindow* window, NativeShow show);
// The title a top-level window shows in its frame (WM_NAME and _NET_WM_NAME).
void setNativeWindowTitle(NativeWindow* window, const char* titleUtf8);
// Moves the window (top-level: its outer top-left on the screen; child: in
// the parent's client area).
void moveNativeWindow(NativeWindow* window, int32_t x, int32_t y);
// Resizes the client area.
void resizeNativeWindow(NativeWindow* window, int32_t width, int32_t height);
// The client area's top-left on the screen and the client size.
void nativeWindowRect(NativeWindow* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Outer size minus client size (the window manager's frame; 0, 0 without one).
void nativeFrameExtents(NativeWindow* window, int32_t* extraWidth, int32_t* extraHeight);
// The X window id and the Display* (as void*) for renderers that draw into the window.
unsigned long nativeWindowId(NativeWindow* window);
void* nativeDisplayHandle(NativeWindow* window);

// ---- 4. Painting ------------------------------------------------------------------
// The 32-bit pixels (bytes blue, green, red, unused; rows top down, stride in
// pixels) that painting copies to the window. The memory stays the caller's.
void setNativeSurface(NativeWindow* window, const uint32_t* pixels, int32_t width,
                      int32_t height, int32_t stride);
// Adds a rectangle to the pending region (painted when the window is idle).
void invalidateNativeRect(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
// Removes a rectangle from the pending region.
void validateNativeRect(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
// True while part of the window waits to be painted.
bool nativePaintPending(NativeWindow* window);
// Presents the pending region now and empties it; waits until the server has it.
void paintNativeWindowNow(NativeWindow* window);
// Presents one rectangle of the surface now, pending region untouched.
void presentNativeRect(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
// Shared-memory presenting (MIT-SHM) when the server offers it, else plain
// image requests. false = always plain (for measuring). Returns whether
// shared memory is now in use.
bool setNativeSharedMemory(NativeWindow* window, bool enable);

// ---- 5. Input ---------------------------------------------------------------------
// The window's next event. wait false: NoEvent at once when nothing is ready;
// wait true: sleeps until something comes (a running timer guarantees an
// event every period). Everything waiting on the connection is read first,
// so consecutive pointer moves arrive as one. Returns false only when the connection failed or the window is
// null. Events of this thread's other windows are kept for their own calls.
// An idle window with a pending region is painted and reports Painted.
bool nextNativeEvent(NativeWindow* window, NativeEvent* event, bool wait);
// Stops or restarts the window's timer.
void setNativeTimer(NativeWindow* window, bool running);
// The period of the window's timer (25 ms when created, never shorter); a
// changed period's next tick comes one period from now. A size, state or
// activation change, or an exposed child view, brings a slowed timer's next
// tick forward to 25 ms after the last one: no extra ticks, no long wait.
void setNativeTimerPeriod(NativeWindow* window, int32_t milliseconds);
// True while an event of the window waits, translated or still on the connection.
bool nativeInputPending(NativeWindow* window);
// True once after the child view window was exposed (its picture must be
// drawn again). The exposure also brings the parent's next tick forward.
bool takeNativeExposure(NativeWindow* window);

// ---- 6. Cursor and clipboard ---------------------------------------------------------
void showNativeCursor(NativeWindow* window, bool shown);
// Moves the pointer to (x, y) of the window's client area.
void warpNativePointer(NativeWindow* window, int32_t x, int32_t y);
// Offers UTF-8 text on the CLIPBOARD selection (as UTF8_STRING and STRING).
// The text is served while this thread pumps its windows.
bool setClipboardUtf8(NativeWindow* window, const std::string& text);
// The CLIPBOARD selection's text; false when there is none or the owner does
// not answer within half a second.
bool getClipboardUtf8(NativeWindow* window, std::string* text);
