// Input on X11: X events translated into NativeEvents, queued per window;
// the window timer (25 ms, slowed by the program while it idles); painting when a window is idle.
#include "platform/x11/x11_internal.h"

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/platform.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kQueueLimit = 4096;          // a window nobody pumps loses its oldest events

NativeWindow* findWindow(ThreadDisplay* td, Window win) {
    for (NativeWindow* w : td->windows)
        if (w->window == win) return w;
    return nullptr;
}

uint32_t modifierStateOf(unsigned int state) {
    uint32_t m = 0;
    if (state & ShiftMask) m |= kNativeShift;
    if (state & ControlMask) m |= kNativeCtrl;
    if (state & Mod1Mask) m |= kNativeAlt;
    if (state & Button1Mask) m |= kNativeLeftHeld;
    if (state & Button2Mask) m |= kNativeMiddleHeld;
    if (state & Button3Mask) m |= kNativeRightHeld;
    return m;
}

NativeEvent makeEvent(NativeEventKind kind, uint32_t modifiers) {
    NativeEvent e{};
    e.kind = kind;
    e.key = -1;
    e.button = -1;
    e.modifierState = modifiers;
    return e;
}

// A change the window's loop must see at once although it makes no event of
// its own: a slowed timer's next tick is brought forward, to the shortest
// period after the last tick. A timer at its shortest period is not changed:
// a wake never makes a tick of its own.
void bringTickForward(NativeWindow* w) {
    w->nextTimerNs = std::min(w->nextTimerNs, w->lastTickNs + kShortestTimerPeriodNs);
}

void push(NativeWindow* w, const NativeEvent& e) {
    // Size, state and activation changes are taken by the window procedure
    // and make no event of their own: the loop is woken to see them.
    switch (e.kind) {
    case NativeEventKind::Resized: case NativeEventKind::Minimised: case NativeEventKind::Maximised:
    case NativeEventKind::Restored: case NativeEventKind::Activate: case NativeEventKind::Deactivate:
        bringTickForward(w);
        break;
    default:
        break;
    }
    // Pointer moves are merged: only the latest position matters.
    if (e.kind == NativeEventKind::MouseMove && !w->queue.empty() &&
        w->queue.back().kind == NativeEventKind::MouseMove) {
        w->queue.back() = e;
        return;
    }
    if (w->queue.size() >= kQueueLimit) w->queue.pop_front();
    w->queue.push_back(e);
}

void pushCharacter(NativeWindow* w, uint32_t code, uint32_t modifiers) {
    NativeEvent e = makeEvent(NativeEventKind::Character, modifiers);
    if (code > 0xFFFF) {  // a surrogate pair: two character events
        code -= 0x10000;
        e.key = int32_t(0xD800 + (code >> 10));
        push(w, e);
        e.key = int32_t(0xDC00 + (code & 0x3FF));
    } else {
        e.key = int32_t(code);
    }
    push(w, e);
}

// The text a key press types, as Unicode code points (up to 8).
int typedText(NativeWindow* w, XKeyEvent* xk, uint32_t* codes) {
    char text[32];
    KeySym typed = 0;
    if (w->inputContext) {
        Status status = 0;
        int n = Xutf8LookupString(w->inputContext, xk, text, sizeof(text) - 1, &typed, &status);
        if (status != XLookupChars && status != XLookupBoth) return 0;
        std::u16string units = utf8ToUtf16(std::string_view(text, size_t(n)));
        int count = 0;
        for (size_t i = 0; i < units.size() && count < 8; ++i) {
            uint32_t c = units[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
            codes[count++] = c;
        }
        return count;
    }
    int n = XLookupString(xk, text, sizeof(text), &typed, nullptr);
    // Ctrl+letter: Xlib already made the control character (Ctrl+C = 3).
    codes[0] = (n == 1 && uint8_t(text[0]) < 0x20) ? uint8_t(text[0]) : unicodeFromKeysym(uint32_t(typed));
    return codes[0] ? 1 : 0;
}

// filtered: the input method took the press (a dead key, or a key that
// completes a compose sequence, whose text follows as a separate event).
// repeat: the press repeats a key held down.
void translateKey(NativeWindow* w, XKeyEvent* xk, bool press, bool filtered, bool repeat) {
    uint32_t mods = modifierStateOf(xk->state) | (repeat ? uint32_t(kNativeKeyRepeat) : 0u);
    // The unshifted keysym names the key; the text comes from the input method.
    KeySym plain = xk->keycode ? XLookupKeysym(xk, 0) : NoSymbol;
    int32_t vk = virtualKeyFromKeysym(uint32_t(plain));
    // Alt combinations, Alt itself and F10 are system keys: they change the
    // modifier state but make no key or character event.
    bool sys = (xk->state & Mod1Mask) || vk == kVkMenu || vk == kVkF1 + 9;
    if (vk != 0) {
        NativeEventKind kind = press ? (sys ? NativeEventKind::SysKeyDown : NativeEventKind::KeyDown)
                                     : (sys ? NativeEventKind::SysKeyUp : NativeEventKind::KeyUp);
        NativeEvent e = makeEvent(kind, mods);
        e.key = vk;
        push(w, e);
    }
    if (!press || sys || filtered) return;
    uint32_t codes[8];
    int n = typedText(w, xk, codes);
    for (int k = 0; k < n; ++k)
        if (codes[k] != 0 && codes[k] != 0x7F) pushCharacter(w, codes[k], mods);  // Delete types nothing
}

void translateButton(NativeWindow* w, XButtonEvent* xb, bool press) {
    uint32_t mods = modifierStateOf(xb->state);
    if (xb->button == Button4 || xb->button == Button5) {
        if (!press) return;  // a notch is one press and release
        NativeEvent e = makeEvent(NativeEventKind::Wheel, mods);
        e.key = xb->button == Button4 ? 120 : -120;
        e.x = xb->x;
        e.y = xb->y;
        push(w, e);
        return;
    }
    static const NativeButton kButtons[] = {NativeButton::Left, NativeButton::Middle, NativeButton::Right};
    static const uint32_t kHeld[] = {kNativeLeftHeld, kNativeMiddleHeld, kNativeRightHeld};
    if (xb->button < Button1 || xb->button > Button3) return;
    int index = int(xb->button - Button1);
    NativeEvent e = makeEvent(press ? NativeEventKind::ButtonDown : NativeEventKind::ButtonUp, mods);
    e.button = int32_t(kButtons[index]);
    e.x = xb->x;
    e.y = xb->y;
    if (press) w->buttonsHeld |= kHeld[index];
    else w->buttonsHeld &= ~kHeld[index];
    push(w, e);
}

// _NET_WM_STATE holds both maximised atoms while the window is maximised.
bool readMaximised(NativeWindow* w) {
    ThreadDisplay* td = w->td;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool vert = false, horz = false;
    if (XGetWindowProperty(td->display, w->window, td->atoms.netWmState, 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success && data && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long k = 0; k < count; ++k) {
            vert = vert || atoms[k] == td->atoms.netWmStateMaxVert;
            horz = horz || atoms[k] == td->atoms.netWmStateMaxHorz;
        }
    }
    if (data) XFree(data);
    return vert && horz;
}

void translateStructure(NativeWindow* w, XEvent* ev) {
    switch (ev->type) {
    case ConfigureNotify:
        if (ev->xconfigure.width != w->width || ev->xconfigure.height != w->height) {
            w->width = ev->xconfigure.width;
            w->height = ev->xconfigure.height;
            NativeEvent e = makeEvent(NativeEventKind::Resized, 0);
            e.width = w->width;
            e.height = w->height;
            push(w, e);
        }
        break;
    case MapNotify:
        w->mapped = true;
        if (w->minimised) {  // back from the icon, to the state it had before
            w->minimised = false;
            push(w, makeEvent(w->maximised ? NativeEventKind::Maximised : NativeEventKind::Restored, 0));
        }
        break;
    case UnmapNotify:
        w->mapped = false;
        if (!w->hiddenByProgram && !w->minimised) {
            w->minimised = true;
            push(w, makeEvent(NativeEventKind::Minimised, 0));
        }
        break;
    case PropertyNotify:
        if (ev->xproperty.atom == w->td->atoms.netWmState) {
            bool max = readMaximised(w);
            if (max != w->maximised) {
                w->maximised = max;
                push(w, makeEvent(max ? NativeEventKind::Maximised : NativeEventKind::Restored, 0));
            }
        }
        break;
    default:
        break;
    }
}

}  // namespace

void dispatchX11Event(ThreadDisplay* td, XEvent* ev) {
    switch (ev->type) {
    case SelectionRequest:
        answerSelectionRequest(td, ev->xselectionrequest);
        return;
    case SelectionClear:
        if (ev->xselectionclear.selection == td->atoms.clipboard &&
            ev->xselectionclear.window == td->clipboardOwner) {
            td->clipboardOwner = 0;
            td->clipboardText.clear();
        }
        return;
    case MappingNotify:
        XRefreshKeyboardMapping(&ev->xmapping);
        return;
    case KeymapNotify:
        // Follows each FocusIn with the keys down as the keyboard came. A key released
        // while another client had the keyboard sent us no release: its mark goes, and its
        // next press is a new one; a key held as the keyboard moves between our own
        // windows keeps its mark and repeats on.
        for (size_t k = 0; k < td->keysHeld.size(); ++k)
            if (!(uint8_t(ev->xkeymap.key_vector[k / 8]) >> (k % 8) & 1)) td->keysHeld.reset(k);
        return;
    default:
        break;
    }
    // The input method sees every event first (it may swallow dead keys, and
    // it clears the key code of a key that completes a compose sequence).
    XEvent original = *ev;
    bool filtered = XFilterEvent(ev, None) == True;
    NativeWindow* w = findWindow(td, ev->xany.window);
    if (!w) return;
    switch (ev->type) {
    case KeyPress:
    case KeyRelease: {
        td->lastInputTime = ev->xkey.time;
        XKeyEvent* xk = filtered ? &original.xkey : &ev->xkey;
        // Held keys repeat as presses without releases (detectable auto-repeat): a
        // press of a key already down is a repeat.
        bool repeat = false;
        if (xk->keycode > 0 && xk->keycode < td->keysHeld.size()) {
            repeat = ev->type == KeyPress && td->keysHeld.test(xk->keycode);
            td->keysHeld.set(xk->keycode, ev->type == KeyPress);
        }
        translateKey(w, xk, ev->type == KeyPress, filtered, repeat);
        break;
    }
    case ButtonPress:
    case ButtonRelease:
        td->lastInputTime = ev->xbutton.time;
        translateButton(w, &ev->xbutton, ev->type == ButtonPress);
        break;
    case MotionNotify: {
        NativeEvent e = makeEvent(NativeEventKind::MouseMove, modifierStateOf(ev->xmotion.state));
        e.x = ev->xmotion.x;
        e.y = ev->xmotion.y;
        push(w, e);
        break;
    }
    case Expose:
        if (w->parent) {   // the view window's picture is drawn by its renderer, not from a surface
            w->exposed = true;
            bringTickForward(w->parent);
            break;
        }
        invalidateNativeRect(w, ev->xexpose.x, ev->xexpose.y, ev->xexpose.width, ev->xexpose.height);
        break;
    case FocusIn:
    case FocusOut:
        if (w->inputContext) {
            if (ev->type == FocusIn) XSetICFocus(w->inputContext);
            else XUnsetICFocus(w->inputContext);
        }
        // Grab changes and focus moving between our own subwindows are no activation.
        if (ev->xfocus.mode == NotifyGrab || ev->xfocus.mode == NotifyUngrab) break;
        if (ev->xfocus.detail == NotifyInferior || ev->xfocus.detail == NotifyPointer) break;
        push(w, makeEvent(ev->type == FocusIn ? NativeEventKind::Activate : NativeEventKind::Deactivate, 0));
        break;
    case ClientMessage:
        if (ev->xclient.message_type == td->atoms.wmProtocols &&
            Atom(ev->xclient.data.l[0]) == td->atoms.wmDeleteWindow) {
            push(w, makeEvent(NativeEventKind::Close, 0));
        }
        break;
    default:
        translateStructure(w, ev);
        break;
    }
}

bool nextNativeEvent(NativeWindow* w, NativeEvent* event, bool wait) {
    if (!w || !event) return false;
    Display* d = w->td->display;
    for (;;) {
        if (!w->queue.empty()) {
            *event = w->queue.front();
            w->queue.pop_front();
            return true;
        }
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            dispatchX11Event(w->td, &ev);
        }
        if (!w->queue.empty()) continue;
        // Idle: paint first, then the timer (both only when nothing else waits).
        if (!w->pending.empty()) {
            paintNativeWindowNow(w);
            *event = makeEvent(NativeEventKind::Painted, 0);
            return true;
        }
        int64_t now = perfCounterNow();
        if (w->timerRunning && now >= w->nextTimerNs) {
            w->nextTimerNs += w->timerPeriodNs;
            if (w->nextTimerNs <= now) w->nextTimerNs = now + w->timerPeriodNs;  // no catch-up bursts
            w->lastTickNs = now;
            *event = makeEvent(NativeEventKind::Timer, 0);
            return true;
        }
        if (!wait) {
            *event = makeEvent(NativeEventKind::NoEvent, 0);
            return true;
        }
        int timeoutMs = w->timerRunning ? int((w->nextTimerNs - now + 999999) / 1000000) : -1;
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        int r = poll(&pfd, 1, timeoutMs);
        if (r < 0 && errno != EINTR) return false;
        if (r > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
}

bool nativeInputPending(NativeWindow* w) {
    if (!w) return false;
    return !w->queue.empty() || XPending(w->td->display) > 0;
}

bool takeNativeExposure(NativeWindow* w) {
    if (!w || !w->exposed) return false;
    w->exposed = false;
    return true;
}
