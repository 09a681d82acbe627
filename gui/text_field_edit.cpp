// Editing a text field in place: caret placement from the pointer, input
// filters, Home/End over the visible part, Delete and Backspace, clipboard
// copy and paste, Escape back to the text from before the edit, and the Tab
// and click hand-over to the next field.
//
// Every operation keeps inside the caller's buffer of textCapacity units: the
// text is terminated at capacity - 1 when editing starts, the caret never
// passes the text's length, and moves stop at the terminator.
#include "gui/interaction_loops.h"

#include "gui/control.h"
#include "gui/font.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "platform/keys.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>

char16_t editTextBackup[kEditTextBackupUnits];

namespace {

constexpr char16_t kCtrlC = 3, kBackspace = 8, kTabChar = 9, kCtrlV = 22;

struct FilterRule {
    uint32_t flag;
    const char16_t* accepted;  // besides the digits
    bool digits;
};
// Tested in this order; at most one bit is set on a field.
const FilterRule kFilterRules[] = {
    {kControlFilterInteger, u"-%\u00B0", true},
    {kControlFilterDecimal, u"-.%\u00B0", true},
    {kControlFilterTime, u".:", true},
    {kControlFilterCoordinate, u"-.%\u00B0NWSOEnwsoe", true},
};

}  // namespace

bool textFieldAccepts(uint32_t flags, char16_t ch) {
    for (const FilterRule& rule : kFilterRules) {
        if (!(flags & rule.flag)) continue;
        if (rule.digits && ch >= u'0' && ch <= u'9') return true;
        for (const char16_t* p = rule.accepted; *p; ++p)
            if (*p == ch) return true;
        return false;
    }
    return true;
}

int32_t textFieldInnerWidth(const Control& c) { return c.width - 2 * int32_t(c.extent); }

int32_t scrollTextFieldToCaret(Control& c) {
    const int32_t length = int32_t(textLength16(c.text, size_t(c.textCapacity)));
    if (length < c.position || c.position < 0) c.position = 0;
    c.total = std::clamp(c.total, 0, length);
    if (c.total < c.position) c.position = c.total;
    const int32_t inner = textFieldInnerWidth(c);
    if (!c.font || measureTextWidth(c.text + c.position, c.font) <= inner) return length - c.position;
    for (;;) {
        const int32_t rest = length - c.position;
        int32_t k = 1;
        while (k < rest && measurePrefixWidth(c.text + c.position, c.font, k) <= inner) ++k;
        if (c.total < c.position) {
            c.position = c.total;
        } else if (c.position + k < c.total) {
            ++c.position;
        } else {
            return k;
        }
    }
}

namespace {

struct FieldEdit {
    GuiWindow* window;
    Control* items;
    int32_t row;
    Control& c;
    int32_t timerCount = 0;
    bool caretShown = false;

    int32_t length() const { return int32_t(textLength16(c.text, size_t(c.textCapacity))); }

    void draw() {
        caretShown = false;
        timerCount = 0;
        scrollTextFieldToCaret(c);
        drawControl(window, items, row);
        redrawWindowNow(window);
    }

    // The caret before the first character whose middle lies right of the pointer.
    void placeCaretFromPointer() {
        const int32_t len = length();
        const int32_t m = int32_t(c.extent);
        const int32_t whole = c.font ? measureTextWidth(c.text, c.font) : 0;
        int32_t caret = 0;
        for (int32_t i = 0; i < len && c.font; ++i) {
            const char16_t one[2] = {c.text[i], 0};
            const int32_t d = measureTextWidth(one, c.font);
            const int32_t reference = (c.flags & kControlAlignRight) ? c.x + c.width - 2 * m - whole + d / 2
                                                                      : c.x + d / 2;
            if (window->mouseX < reference + measurePrefixWidth(c.text, c.font, i)) break;
            caret = i + 1;
        }
        c.total = caret;
    }

    void toggleCaret() {
        if (!c.font) return;
        const int32_t m = int32_t(c.extent);
        const int32_t first = std::min(c.position, c.total);
        int32_t cx = c.x + measurePrefixWidth(c.text + first, c.font, c.total - first);
        if (c.flags & kControlAlignRight) cx += c.width - 2 * m - measureTextWidth(c.text, c.font);
        const int32_t y = c.y + (c.height - c.font->height) / 2;
        GuiCanvas canvas = windowCanvas(window);
        invertLine(canvas, cx, y, 1, c.font->height);
        invertLine(canvas, cx + 1, y, 1, c.font->height);
        caretShown = !caretShown;
        redrawWindowNow(window);
    }

    void keyEnd() {
        const int32_t len = length();
        if (c.font && measureTextWidth(c.text + c.position, c.font) > textFieldInnerWidth(c)) {
            const int32_t k = scrollTextFieldToCaret(c);
            c.total = c.total == c.position + k ? len : c.position + k;
        } else {
            c.total = len;
        }
    }

    void deleteAt(int32_t at) {  // removes text[at]; nothing at or past the terminator
        const int32_t len = length();
        if (at < 0 || at >= len) return;
        std::memmove(c.text + at, c.text + at + 1, size_t(len - at) * sizeof(char16_t));
    }

    void insert(char16_t ch) {
        const int32_t cap = c.textCapacity;
        if (c.total >= cap - 1 || !textFieldAccepts(c.flags, ch)) return;
        // The unit at capacity - 1 falls off the end: the text stays terminated.
        std::memmove(c.text + c.total + 1, c.text + c.total, size_t(cap - 2 - c.total) * sizeof(char16_t));
        c.text[c.total++] = ch;
        c.text[cap - 1] = 0;
        draw();
    }

    void paste() {
        if (pasteTextFromClipboard(window, c.text, c.textCapacity) < 0) return;
        c.text[c.textCapacity - 1] = 0;
        c.total = length();
        draw();
    }

    // Returns false when the key ends the edit. Return and Escape end it once per press: a key
    // held down through the click that opened the field, or held on, repeats without ending it.
    bool onKey(int32_t key) {
        if ((key == kVkReturn || key == kVkEscape) && heldKeyRepeats(window)) return true;
        switch (key) {
        case kVkTab:
            window->focusRow = row;
            draw();
            return false;
        case kVkReturn:
            draw();
            return false;
        case kVkEscape:
            std::memcpy(c.text, editTextBackup,
                        size_t(std::min(c.textCapacity, kEditTextBackupUnits)) * sizeof(char16_t));
            c.text[c.textCapacity - 1] = 0;
            draw();
            return false;
        case kVkEnd: keyEnd(); break;
        case kVkHome: c.total = c.total == c.position ? 0 : c.position; break;
        case kVkLeft: if (c.total > 0) --c.total; break;
        case kVkRight: if (c.total < length()) ++c.total; break;
        case kVkDelete: deleteAt(c.total); break;
        default: return true;
        }
        draw();
        return true;
    }

    void onChar(char16_t ch) {
        switch (ch) {
        case kCtrlC:
            if (c.text[0]) copyTextToClipboard(window, c.text);
            return;
        case kBackspace:
            if (c.total >= 1) {
                deleteAt(c.total - 1);
                --c.total;
                draw();
            }
            return;
        case kTabChar: return;
        case kCtrlV: paste(); return;
        default: insert(ch); return;
        }
    }
};

}  // namespace

void editTextField(GuiWindow* window, Control* items, int32_t row, const GuiEvent*) {
    if (!window) return;
    window->focusRow = -1;
    if (!items || row < 0 || !items[row].text || items[row].textCapacity <= 0) {
        window->pressedControl = -1;
        return;
    }
    Control& c = items[row];
    c.text[c.textCapacity - 1] = 0;
    std::memset(editTextBackup, 0, sizeof(editTextBackup));
    std::memcpy(editTextBackup, c.text, size_t(std::min(c.textCapacity, kEditTextBackupUnits)) * sizeof(char16_t));
    editTextBackup[kEditTextBackupUnits - 1] = 0;
    FieldEdit edit{window, items, row, c};
    bool placeCaret = true;
    while (placeCaret) {
        placeCaret = false;
        edit.placeCaretFromPointer();
        edit.draw();
        bool editing = true;
        bool clicked = false;
        while (editing && nextLoopMessage(window)) {
            const int32_t code = window->eventCode, key = window->keyCode;
            if (code == kGuiEventLeftDown) {
                edit.draw();
                clicked = true;
                editing = false;
            } else if (code == kGuiEventKeyDown && key != -1) {
                editing = edit.onKey(key);
            } else if (code == kGuiEventTimer) {
                if (++edit.timerCount > 10) {
                    edit.timerCount = 0;
                    edit.toggleCaret();
                }
            } else if (code == kGuiEventChar && key != -1) {
                edit.onChar(char16_t(key));
            }
        }
        if (!clicked) break;
        const int32_t hit = hitTestControls(items, window->controlCount, window->mouseX, window->mouseY);
        if (hit == row) {
            placeCaret = true;  // the caret follows the click
        } else if (hit >= 0 && items[hit].type == kControlTextField) {
            window->focusRow = hit + 0x100000;
        }
    }
    if (edit.caretShown) edit.draw();
    window->pressedControl = -1;
}
