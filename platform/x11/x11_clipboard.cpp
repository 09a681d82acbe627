// Clipboard text on the CLIPBOARD selection (UTF8_STRING, with STRING for old
// clients). Transfers are single-request: the texts are those of text fields.
#include "platform/x11/x11_internal.h"

#include "platform/clock.h"

#include <poll.h>

namespace {

// UTF-8 -> Latin-1 for STRING requests; characters beyond Latin-1 become '?'.
std::string latin1FromUtf8(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            uint32_t code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            out += code <= 0xFF ? char(code) : '?';
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

}  // namespace

void answerSelectionRequest(ThreadDisplay* td, const XSelectionRequestEvent& req) {
    Display* d = td->display;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = None;  // refused unless answered below
    // Obsolete clients leave the property None: then the target names it.
    Atom property = req.property != None ? req.property : req.target;
    const X11Atoms& a = td->atoms;
    if (req.selection == a.clipboard && req.owner == td->clipboardOwner && td->clipboardOwner) {
        if (req.target == a.targets) {
            Atom offered[] = {a.targets, a.utf8String, XA_STRING};
            XChangeProperty(d, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 3);
            reply.xselection.property = property;
        } else if (req.target == a.utf8String || req.target == XA_STRING) {
            std::string data = req.target == XA_STRING ? latin1FromUtf8(td->clipboardText) : td->clipboardText;
            XChangeProperty(d, req.requestor, property, req.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
            reply.xselection.property = property;
        }
    }
    beginErrorTrap();  // the requestor may be gone already
    XSendEvent(d, req.requestor, False, NoEventMask, &reply);
    endErrorTrap(d);
}

bool setClipboardUtf8(NativeWindow* w, const std::string& text) {
    if (!w) return false;
    ThreadDisplay* td = w->td;
    Display* d = td->display;
    Window top = w->parent ? w->parent->window : w->window;
    // The time of the user's input that asked for the copy, as selection owners should give.
    XSetSelectionOwner(d, td->atoms.clipboard, top, td->lastInputTime);
    if (XGetSelectionOwner(d, td->atoms.clipboard) != top) return false;
    td->clipboardOwner = top;
    td->clipboardText = text;
    return true;
}

bool getClipboardUtf8(NativeWindow* w, std::string* text) {
    if (!w || !text) return false;
    ThreadDisplay* td = w->td;
    Display* d = td->display;
    Window owner = XGetSelectionOwner(d, td->atoms.clipboard);
    if (owner == None) return false;
    if (owner == td->clipboardOwner) {  // our own text: no round trip
        *text = td->clipboardText;
        return true;
    }
    Window top = w->parent ? w->parent->window : w->window;
    XDeleteProperty(d, top, td->atoms.kstClipboard);
    XConvertSelection(d, td->atoms.clipboard, td->atoms.utf8String, td->atoms.kstClipboard, top,
                      td->lastInputTime);
    XFlush(d);
    // Wait for the owner's answer; other events stay queued for the pump.
    const int64_t deadline = perfCounterNow() + 500000000;
    XEvent ev;
    for (;;) {
        if (XCheckTypedWindowEvent(d, top, SelectionNotify, &ev)) break;
        int64_t left = deadline - perfCounterNow();
        if (left <= 0) return false;
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        poll(&pfd, 1, int(left / 1000000) + 1);
    }
    if (ev.xselection.property == None) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(d, top, td->atoms.kstClipboard, 0, 1 << 20, True, AnyPropertyType,
                                 &type, &format, &count, &after, &data) == Success &&
              format == 8 && (type == td->atoms.utf8String || type == XA_STRING);
    if (ok) text->assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return ok;
}
