// GuiWindow: creation in the 10-slot table, painting, and the window
// procedure that records each message for waitEvent.
//
// Sections
//   1. Globals
//   2. Creating and destroying
//   3. Painting
//   4. Window procedure: message rules, main-window placement
//   5. Pumping and clipboard
#include "gui/gui_window.h"

#include "gui/gui_event.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"

#include <cstdlib>
#include <cstring>

// ---- 1. Globals ---------------------------------------------------------------

GuiWindow* windowTable[kGuiWindowSlots] = {};
int32_t frameExtraWidth = 0;
// Written only when a framed window is created, then read by createGuiWindow and recordPlacement,
// so one pair of frame sizes serves all windows.
int32_t frameExtraHeight = 0;
uint8_t paintPending = 0;
MainWindowRecord mainWindowRecord;

// ---- 2. Creating and destroying --------------------------------------------------

static void initWindowRecord(GuiWindow* w, const char16_t* className) {
    w->maskColour[0] = w->maskColour[1] = w->maskColour[2] = 255;
    w->className = className;
    w->hwnd = nullptr;
    // calloc has already zeroed the record. These fields need -1 instead, because 0 is a valid
    // control index.
    w->pressedControl = -1;
    w->hoverFrameColour = 0x00FFFFFF;
    w->focusRow = -1;
    w->eventCode = -1;
    w->keyCode = -1;
}

// Takes the record out of the table without freeing it; the failure paths of createGuiWindow free
// it right after.
static void releaseSlot(GuiWindow* w) {
    for (GuiWindow*& slot : windowTable)
        if (slot == w) slot = nullptr;
}

void centreWindowOnScreen(NativeWindow* hwnd) {
    if (!hwnd) return;
    int32_t sw = 0, sh = 0, x = 0, y = 0, w = 0, h = 0, fw = 0, fh = 0;
    screenSize(&sw, &sh);
    nativeWindowRect(hwnd, &x, &y, &w, &h);
    nativeFrameExtents(hwnd, &fw, &fh);
    // The frame counts as part of the window: on a 1920 x 1080 screen, an 800 x 600 client with a
    // 10 x 30 frame goes to x = 960 - 405 = 555 and y = 540 - 315 = 225.
    moveNativeWindow(hwnd, sw / 2 - (w + fw) / 2, sh / 2 - (h + fh) / 2);
}

void attachBackBuffer(GuiWindow* window) {
    if (!window) return;
    setNativeSurface(window->hwnd, window->backBuffer, window->width, window->height,
                     int32_t(window->stride));
}

// Takes resources in the order record, table slot, native window, back buffer, and each failure
// gives back what was taken so far. A background must hold at least width x height pixels with no
// padding between rows, and must outlive the window's use of it, since only the pointer is kept.
GuiWindow* createGuiWindow(const char16_t* className, uint32_t* background, int32_t width,
                           int32_t height, int32_t x, int32_t y, uint32_t flags) {
    // Both sizes must be positive before the casts to size_t below, which would turn a negative
    // one into a huge allocation.
    if (width <= 0 || height <= 0) return nullptr;
    GuiWindow* w = static_cast<GuiWindow*>(std::calloc(1, sizeof(GuiWindow)));
    if (!w) return nullptr;
    // Stays -1 when all ten slots are in use, and the creation then fails.
    int slot = -1;
    for (int k = 0; k < kGuiWindowSlots && slot < 0; ++k)
        if (!windowTable[k]) slot = k;
    if (slot < 0) {
        std::free(w);
        return nullptr;
    }
    // The slot is filled while hwnd is still null, so that a message handled during creation finds
    // this record through the null-handle match in findWindowByHandle.
    windowTable[slot] = w;
    initWindowRecord(w, className);
    // The maximised bit is tested first and wins when both flags are set.
    NativeWindowKind kind = (flags & kGuiWindowMaximisedPopup)    ? NativeWindowKind::MaximisedPopup
                            : (flags & kGuiWindowBorderlessPopup) ? NativeWindowKind::BorderlessPopup
                                                                  : NativeWindowKind::Framed;
    // X gives the client area the asked size itself; the frame, if a window
    // manager adds one, lies outside it.
    bool atPosition = kind == NativeWindowKind::MaximisedPopup;
    w->hwnd = createNativeWindow(utf16ToUtf8(className).c_str(), kind, atPosition ? x : 0,
                                 atPosition ? y : 0, width, height);
    if (!w->hwnd) {
        releaseSlot(w);
        std::free(w);
        return nullptr;
    }
    w->created = 1;
    if (kind == NativeWindowKind::Framed) nativeFrameExtents(w->hwnd, &frameExtraWidth, &frameExtraHeight);
    w->width = width;
    w->height = height;
    w->outerWidth = width + frameExtraWidth;
    w->outerHeight = height + frameExtraHeight;
    centreWindowOnScreen(w->hwnd);  // every kind; the caller moves it where it wants it
    // Together with the zeros calloc left in right and bottom, this is the same empty rectangle
    // markPainted writes.
    w->invalidRect[0] = w->invalidRect[1] = kInvalidRectMarker;
    // Four bytes per pixel. The factors are widened first, so the product is not computed in
    // 32-bit signed arithmetic.
    w->backBuffer = static_cast<uint32_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    if (!w->backBuffer) {
        destroyNativeWindow(w->hwnd);
        releaseSlot(w);
        std::free(w);
        return nullptr;
    }
    w->background = background;
    w->stride = uint32_t(width);
    if (background) {
        for (int32_t j = 0; j < height; ++j)
            std::memcpy(w->backBuffer + size_t(j) * w->stride, background + size_t(j) * size_t(width),
                        size_t(width) * 4);
    } else {
        // malloc does not clear memory, so without a background the pixels have to be zeroed
        // before the first paint shows them.
        std::memset(w->backBuffer, 0, size_t(width) * size_t(height) * 4);
    }
    attachBackBuffer(w);
    invalidateRect(w, 0, 0, width, height);
    return w;
}

void destroyGuiWindow(GuiWindow* window) {
    if (!window) return;
    std::free(window->backBuffer);
    // Both pointers are cleared because a record outside the table survives this call and must not
    // keep dangling ones.
    window->backBuffer = nullptr;
    destroyNativeWindow(window->hwnd);
    window->hwnd = nullptr;
    for (GuiWindow*& slot : windowTable) {
        if (slot == window) {  // a record outside the table is not ours to free
            slot = nullptr;
            std::free(window);
            return;
        }
    }
}

// ---- 3. Painting ----------------------------------------------------------------------

static bool findWindowByHandle(NativeWindow* hwnd, GuiWindow** out);

// The record keeps corners while the native call takes a size: x 10, y 20, w 30, h 40 is stored as
// 10, 20, 40, 60. A second call replaces the stored rectangle rather than joining the two. Without
// a native window the record and paintPending are still set, though 0 is returned.
int32_t invalidateRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!window) return 0;
    window->invalidRect[0] = x;
    window->invalidRect[1] = y;
    window->invalidRect[2] = x + w;
    window->invalidRect[3] = y + h;
    paintPending = 1;
    if (!window->hwnd) return 0;
    invalidateNativeRect(window->hwnd, x, y, w, h);
    return 1;
}

// Affects only the native pending region; invalidRect and paintPending keep their values.
int32_t validateWindowRect(GuiWindow* window, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!window || !window->hwnd) return 0;
    validateNativeRect(window->hwnd, x, y, w, h);
    return 1;
}

int32_t validatePreviewRect(GuiWindow* window) {
    const int32_t* r = mainWindowRecord.previewRect;
    if (!r) return 0;
    return validateWindowRect(window, r[0], r[1], r[2], r[3]);
}

// Reached by two ways, a direct paintGuiWindow and a Painted message. It leaves paintPending
// alone, so later redraws still go through.
static void markPainted(GuiWindow* window) {
    window->invalidRect[0] = window->invalidRect[1] = kInvalidRectMarker;
    window->invalidRect[2] = window->invalidRect[3] = 0;
}

void paintGuiWindow(GuiWindow* window) {
    if (!window) return;
    paintNativeWindowNow(window->hwnd);
    markPainted(window);
}

void redrawWindowNow(GuiWindow* window) {
    const int32_t* flags = mainWindowRecord.windowFlags;
    // The flag belongs to the main window whichever window is passed. A null flags pointer counts
    // as not minimised.
    if (flags && (*flags & kWindowMinimised)) return;
    if (paintPending != 1) return;
    paintGuiWindow(window);
}

// ---- 4. Window procedure ------------------------------------------------------------------

namespace {

// What a message does to the window's record, by NativeEventKind.
struct MessageRule {
    int32_t eventCode;    // GuiEventCode, -1 none
    bool storesPointer;   // lastMessagePos = the event's client position
    bool storesKey;       // keyCode = the event's key
    int8_t modifierKeys;  // +1 Shift/Ctrl/Alt set their bit, -1 clear it, 0 no effect
};

// Character and close messages keep the last pointer position: their own
// would be a keyboard or frame position, not where the pointer is.
const MessageRule kMessageRules[] = {
    {-1, false, false, 0},                   // NoEvent
    {kGuiEventMouseMove, true, false, 0},    // MouseMove
    {-1, true, false, 0},                    // ButtonDown (code by button)
    {-1, true, false, 0},                    // ButtonUp (code by button)
    {kGuiEventWheel, true, true, 0},         // Wheel, in client coordinates
    {kGuiEventKeyDown, false, true, 1},      // KeyDown
    {kGuiEventKeyUp, false, true, -1},       // KeyUp
    {-1, false, false, 1},                   // SysKeyDown: modifiers only
    {-1, false, false, -1},                  // SysKeyUp
    {kGuiEventChar, false, true, 0},         // Character
    {kGuiEventTimer, false, false, 0},       // Timer
    {kGuiEventClose, false, false, 0},       // Close
    {-1, false, false, 0},                   // Activate
    {-1, false, false, 0},                   // Deactivate
    {-1, false, false, 0},                   // Resized
    {-1, false, false, 0},                   // Minimised
    {-1, false, false, 0},                   // Maximised
    {-1, false, false, 0},                   // Restored
    {-1, false, false, 0},                   // Painted
};
// The table is indexed by the numeric value of the kind. This checks the number of rows only, so a
// new kind needs its row at the matching position.
static_assert(sizeof(kMessageRules) / sizeof(kMessageRules[0]) == size_t(NativeEventKind::Count),
              "one rule per native event kind");

// Button messages by NativeButton: left, middle, right.
struct ButtonRule {
    int32_t downCode, upCode;
    uint32_t heldBit;
};
const ButtonRule kButtonRules[] = {
    {kGuiEventLeftDown, kGuiEventLeftUp, kModLeftButton},
    {kGuiEventMiddleDown, kGuiEventMiddleUp, kModMiddleButton},
    {kGuiEventRightDown, kGuiEventRightUp, kModRightButton},
};

// Other keys give 0, which changes nothing when the caller ORs it in or clears it, so
// guiWindowProc need not test the key first.
uint32_t modifierBitOfKey(int32_t vk) {
    switch (vk) {
    case kVkShift: return kModShift;
    case kVkControl: return kModCtrl;
    case kVkMenu: return kModAlt;
    default: return 0;
    }
}

// True also guarantees that windowFlags is not null; recordActivation and recordPlacement
// dereference it on that promise.
bool isMainWindowRecorded(const GuiWindow* w) {
    const MainWindowRecord& r = mainWindowRecord;
    return w == r.mainWindow && r.mainLoopRunning == 1 && r.windowFlags;
}

// Activation clears the inactive bit even while a dialog is open; only deactivation is held back
// by a dialog or by the start screen. A null modalLevel counts as no dialog.
void recordActivation(GuiWindow* w, bool active) {
    const MainWindowRecord& r = mainWindowRecord;
    if (isMainWindowRecorded(w)) {
        bool dialogOpen = r.modalLevel && *r.modalLevel > 0;
        if (active) *r.windowFlags &= ~kWindowInactive;
        else if (!dialogOpen && w != r.startScreen) *r.windowFlags |= kWindowInactive;
    }
    // The whole window is shown again from the back buffer.
    invalidateRect(w, 0, 0, kInvalidRectMarker, kInvalidRectMarker);
    redrawWindowNow(w);
}

// Size, maximise, minimise and restore of the main window while the event loop runs.
void recordPlacement(GuiWindow* w, NativeEventKind kind, const NativeEvent& m) {
    // The outer size follows a resize of any window, even outside the main loop; everything after
    // the next test is for the main window alone.
    if (kind == NativeEventKind::Resized) {
        w->outerWidth = m.width + frameExtraWidth;
        w->outerHeight = m.height + frameExtraHeight;
    }
    if (!isMainWindowRecorded(w)) return;
    MainWindowRecord& r = mainWindowRecord;
    int32_t* flags = r.windowFlags;
    int32_t x = 0, y = 0, cw = 0, ch = 0;
    nativeWindowRect(w->hwnd, &x, &y, &cw, &ch);
    // Read before the switch changes the flags, so it tells the state the window is coming from.
    bool windowed = (*flags & kWindowWindowed) != 0;
    switch (kind) {
    case NativeEventKind::Maximised:
        // Only a windowed rectangle is saved. Once the bit is cleared below, a repeated Maximised
        // message cannot overwrite the saved one.
        if (windowed && r.windowRect && r.restoreRect) std::memcpy(r.restoreRect, r.windowRect, 4 * sizeof(int32_t));
        w->outerWidth = cw + frameExtraWidth;
        w->outerHeight = ch + frameExtraHeight;
        // After a close request the state bits stay frozen here and in the cases below, while
        // sizes and positions are still recorded.
        if (!r.closeRequested) *flags &= ~(kWindowWindowed | kWindowMinimised);
        break;
    case NativeEventKind::Restored:
    case NativeEventKind::Resized:
        if (r.windowRect) {
            // Covers a move or resize in the windowed state, and also a shell that supplies no
            // restoreRect, where the current position is the only one known.
            if (windowed || !r.restoreRect) {
                r.windowRect[0] = x;  // client top-left: where moveNativeWindow puts it back
                r.windowRect[1] = y;
                w->outerWidth = cw + frameExtraWidth;
                w->outerHeight = ch + frameExtraHeight;
            } else if (kind == NativeEventKind::Restored) {  // back from maximised
                // A saved 100, 80, 1000, 700 puts 100, 80 back in windowRect and makes the outer
                // size 1000 x 700. The width and height in windowRect are not written here.
                r.windowRect[0] = r.restoreRect[0];
                r.windowRect[1] = r.restoreRect[1];
                w->outerWidth = r.restoreRect[2];
                w->outerHeight = r.restoreRect[3];
            }
        }
        if (kind == NativeEventKind::Restored && !r.closeRequested) {
            *flags |= kWindowWindowed;
            *flags &= ~kWindowMinimised;
        }
        break;
    case NativeEventKind::Minimised:
        // The windowed bit is kept, so a windowed window that is restored takes the branch that
        // reads its current position.
        if (!r.closeRequested) *flags |= kWindowMinimised;
        break;
    default:
        break;
    }
}

}  // namespace

static bool findWindowByHandle(NativeWindow* hwnd, GuiWindow** out) {
    // The first slot whose handle matches or is still being created.
    for (GuiWindow* w : windowTable) {
        if (w && (w->hwnd == hwnd || !w->hwnd)) {
            *out = w;
            return true;
        }
    }
    // *out is left untouched in this case.
    return false;
}

bool heldKeyRepeats(const GuiWindow* window) { return window && (window->modifiers & kModKeyRepeat) != 0; }

// Only records: the rule table sets the common fields, then the switch handles what depends on the
// button or the window state. Callers read the result from the window's fields. The 1 returned
// means the message was recorded, not that it made an event.
int32_t guiWindowProc(NativeWindow* hwnd, const NativeEvent& message) {
    GuiWindow* w = nullptr;
    if (!findWindowByHandle(hwnd, &w)) return 0;
    size_t kind = size_t(message.kind);
    if (kind >= size_t(NativeEventKind::Count)) return 0;
    const MessageRule& rule = kMessageRules[kind];
    // Overwritten by each recorded message, so one without an event leaves -1 and the loops do not
    // see the previous code twice.
    w->eventCode = rule.eventCode;
    w->keyCode = rule.storesKey ? message.key : -1;
    // The 16-bit casts keep the sign bits of a negative x out of the y half: x = -5 is stored as
    // 0xFFFB, and pumpGuiMessage turns it back into -5.
    if (rule.storesPointer) w->lastMessagePos = (uint32_t(uint16_t(message.x))) | (uint32_t(uint16_t(message.y)) << 16);
    if (rule.modifierKeys > 0) w->modifiers |= modifierBitOfKey(message.key);
    if (rule.modifierKeys < 0) w->modifiers &= ~modifierBitOfKey(message.key);
    // Other messages leave the repeat bit alone, so it still describes the last key down or
    // character after a mouse move.
    if (message.kind == NativeEventKind::KeyDown || message.kind == NativeEventKind::Character) {
        if (message.modifierState & kNativeKeyRepeat) w->modifiers |= kModKeyRepeat;
        else w->modifiers &= ~kModKeyRepeat;
    }
    switch (message.kind) {
    case NativeEventKind::ButtonDown:
    case NativeEventKind::ButtonUp:
        // A button outside the table keeps the rule's -1 and changes no held bit.
        if (message.button >= 0 && message.button < 3) {
            const ButtonRule& b = kButtonRules[message.button];
            bool down = message.kind == NativeEventKind::ButtonDown;
            w->eventCode = down ? b.downCode : b.upCode;
            if (down) w->modifiers |= b.heldBit;
            else w->modifiers &= ~b.heldBit;
        }
        break;
    case NativeEventKind::Close:
        // Set for a close of any window. Nothing is destroyed here; acting on the request is left
        // to the reader of the flag or of the close event.
        mainWindowRecord.closeRequested = 1;
        break;
    case NativeEventKind::Activate:
    case NativeEventKind::Deactivate:
        recordActivation(w, message.kind == NativeEventKind::Activate);
        break;
    case NativeEventKind::Resized:
    case NativeEventKind::Minimised:
    case NativeEventKind::Maximised:
    case NativeEventKind::Restored:
        recordPlacement(w, message.kind, message);
        break;
    case NativeEventKind::Painted:
        markPainted(w);
        break;
    default:
        break;
    }
    return 1;
}

// ---- 5. Pumping and clipboard -------------------------------------------------------------

static GuiMessageSource messageSource = nullptr;
// pumpGuiMessage does not test this, so a loop has to check it before each pump, as
// nextLoopMessage does.
int32_t quitRequested = 0;

void setGuiMessageSource(GuiMessageSource source) { messageSource = source; }

// A return of 1 may still come with eventCode -1, for example after a resize. On 0 the record is
// unchanged and eventCode is that of an earlier message, so test the return value first.
int32_t pumpGuiMessage(GuiWindow* window, int32_t mode) {
    if (!window || !window->hwnd) return 0;
    NativeEvent m{};
    const bool got = messageSource ? messageSource(window, &m, mode != 1) : nextNativeEvent(window->hwnd, &m, mode != 1);
    if (!got) return 0;
    // Leaves before the window procedure runs, which would otherwise replace the last event code
    // with -1.
    if (m.kind == NativeEventKind::NoEvent) return 0;
    guiWindowProc(window->hwnd, m);
    // The int16_t cast restores the sign, so a pointer dragged past the left or top edge gives a
    // negative coordinate. Both are rewritten after every message, including those that carry no
    // position, which replaces anything a loop stored there, such as the offsets of
    // trackRelativeDrag.
    window->mouseX = int16_t(window->lastMessagePos & 0xFFFF);
    window->mouseY = int16_t(window->lastMessagePos >> 16);
    return 1;
}

int32_t copyTextToClipboard(GuiWindow* window, const char16_t* text) {
    if (!window || !text) return 0;
    return setClipboardUtf8(window->hwnd, utf16ToUtf8(text)) ? 1 : 0;
}

// Failure is -1, which keeps it apart from a count of 0. The capacity must be positive because it
// is cast to size_t below.
int32_t pasteTextFromClipboard(GuiWindow* window, char16_t* dst, int32_t capacity) {
    if (!window || !dst || capacity <= 0) return -1;
    std::string text;
    if (!getClipboardUtf8(window->hwnd, &text)) return -1;
    return int32_t(utf8ToUtf16(text, dst, size_t(capacity)));
}
