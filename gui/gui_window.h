// gui_window.h: the program-drawn top-level window and its back buffer.
//
// Sections
//   1. GuiWindow, the window table and the toolkit globals
//   2. The main window's placement record kept by the window procedure
//   3. Creating, destroying and placing windows
//   4. Painting: invalidate, validate, redraw now
//   5. Messages: the window procedure and one pumped message
//   6. Clipboard text (cursor and screen: platform/x11/window_system.h with hwnd)
//
// Every window's whole client area is its back buffer (32-bit pixels, bytes
// blue, green, red, unused). Drawing writes the back buffer and marks the
// rectangle with invalidateRect; painting copies the marked region to the
// screen when the window is idle, or at once with redrawWindowNow.
#pragma once

#include <cstdint>

struct NativeWindow;
struct NativeEvent;

// ---- 1. GuiWindow -------------------------------------------------------------

struct GuiWindow {
    NativeWindow* hwnd;          // the window; null while it is being created
    int32_t invalidRect[4];      // left, top, right, bottom last invalidated; (16384, 16384, 0, 0) after a paint
    int32_t controlCount;        // count of the ControlList last given to waitEvent
    uint32_t lastMessagePos;     // pointer of the last mouse message: low 16 bits x, high 16 bits y
    int32_t mouseX, mouseY;      // the signed halves of lastMessagePos, refreshed after every message
    uint32_t hoverFrameColour;   // hover frame of area controls, 0x00FFFFFF
    int32_t focusRow;            // Tab focus request: -1 none; r = next text field after row r; r + 0x100000 = row r
    int32_t pressedControl;      // control of the press still in progress, -1 none
    int32_t eventCode;           // GuiEventCode of the last message, -1 none
    int32_t keyCode;             // virtual key, UTF-16 unit or wheel delta of the last message, else -1
    uint32_t modifiers;          // InputModifiers bits
    int32_t width, height;       // client size = back-buffer size
    int32_t outerWidth, outerHeight;  // size including the window manager's frame
    uint32_t* backBuffer;        // width x height pixels, owned
    uint32_t* background;        // the caller's background image, same layout, not owned
    uint32_t stride;             // row length of backBuffer in pixels (= width)
    uint8_t maskColour[3];       // colour of 8-bit masks: pixel bytes 0, 1, 2; white at creation
    int32_t created;             // 1 once the native window exists
    const char16_t* className;   // the caller's string; also the title
    char16_t fileName[2532];     // file-name buffer of the file choosers
};

constexpr int kGuiWindowSlots = 10;
constexpr int32_t kInvalidRectMarker = 16384;  // invalidRect after a paint: (16384, 16384, 0, 0)

// Every live window, null = free slot.
extern GuiWindow* windowTable[kGuiWindowSlots];
// Outer size minus client size of the last framed window created (0 until then).
extern int32_t frameExtraWidth, frameExtraHeight;
// 1 after the first invalidateRect; redrawWindowNow does nothing before.
extern uint8_t paintPending;

// createGuiWindow flags.
enum GuiWindowFlags : uint32_t { kGuiWindowMaximisedPopup = 1, kGuiWindowBorderlessPopup = 2 };

// ---- 2. Main-window placement ---------------------------------------------------
// What the window procedure keeps current for the application shell while
// its event loop runs. The shell points the fields at its settings.
struct MainWindowRecord {
    GuiWindow* mainWindow = nullptr;     // the window whose placement is recorded
    GuiWindow* startScreen = nullptr;    // never marked inactive
    int32_t mainLoopRunning = 0;         // record size, position and activation only while 1
    int32_t closeRequested = 0;          // set by every close request
    const int32_t* modalLevel = nullptr; // open program-drawn dialogs; activation is not recorded under one
    int32_t* windowFlags = nullptr;      // 1 windowed, 8 minimised, 0x10 inactive
    int32_t* windowRect = nullptr;       // x, y, width, height of the windowed main window
    int32_t* restoreRect = nullptr;      // the same, saved when the window was maximised
    const int32_t* previewRect = nullptr;  // x, y, w, h of the 3D view, for validatePreviewRect
};
extern MainWindowRecord mainWindowRecord;

enum WindowStateFlags : int32_t { kWindowWindowed = 1, kWindowMinimised = 8, kWindowInactive = 0x10 };

// ---- 3. Creating and placing --------------------------------------------------------
// A hidden window, centred on the screen, client area exactly width x height,
// background copied into the new back buffer. flags: kGuiWindowMaximisedPopup,
// kGuiWindowBorderlessPopup, else a sizeable framed window. null on failure.
GuiWindow* createGuiWindow(const char16_t* className, uint32_t* background, int32_t width,
                           int32_t height, int32_t x, int32_t y, uint32_t flags);
// Ends a window and frees its slot; null is ignored. The background stays the caller's.
void destroyGuiWindow(GuiWindow* window);
// Moves a window so that its outer rectangle is centred on the screen.
void centreWindowOnScreen(NativeWindow* hwnd);
// Points the window's painting at its current backBuffer, width, height and
// stride (after they were replaced, e.g. on a resize).
void attachBackBuffer(GuiWindow* window);

// ---- 4. Painting ----------------------------------------------------------------------
// Marks a rectangle for repainting; returns 1 (0 for a window without hwnd).
int32_t invalidateRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h);
// Removes the 3D preview rectangle (mainWindowRecord.previewRect) from the pending repaint.
int32_t validatePreviewRect(GuiWindow* window);
// Removes a rectangle from the pending repaint.
int32_t validateWindowRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h);
// Paints the pending region now, unless the main window is minimised or nothing was ever invalidated.
void redrawWindowNow(GuiWindow* window);
// Copies the pending region of the back buffer to the screen.
void paintGuiWindow(GuiWindow* window);

// ---- 5. Messages -------------------------------------------------------------------------
// The window procedure: records one message of hwnd in its GuiWindow (event
// code, key code, pointer, modifiers, main-window placement). 0 when hwnd is
// in no slot.
int32_t guiWindowProc(NativeWindow* hwnd, const NativeEvent& message);
// True when the last key down or character the window was sent came from a key
// held down, not a new press (kModKeyRepeat); false for a null window.
bool heldKeyRepeats(const GuiWindow* window);
// Takes the window's next message, runs guiWindowProc and refreshes mouseX,
// mouseY. mode 1 polls. Returns 1 when a message was handled, 0 when none was
// waiting (poll) or the connection failed.
int32_t pumpGuiMessage(GuiWindow* window, int32_t mode);
// Where pumpGuiMessage takes its messages when set (a scripted queue for
// tests and replays) instead of the display: false = no message (a poll found
// none, or the script ended, which loops treat as a quit). null restores the display.
using GuiMessageSource = bool (*)(GuiWindow* window, NativeEvent* event, bool wait);
void setGuiMessageSource(GuiMessageSource source);
// Set to 1 by the shell to end the event loop and every modal loop.
extern int32_t quitRequested;

// ---- 6. Clipboard --------------------------------------------------------
// Puts UTF-16 text on the clipboard; 1 done, 0 failed.
int32_t copyTextToClipboard(GuiWindow* window, const char16_t* text);
// The clipboard's text into dst[capacity], cut to fit, terminated; returns the
// units written, -1 when there is no text.
int32_t pasteTextFromClipboard(GuiWindow* window, char16_t* dst, int32_t capacity);
