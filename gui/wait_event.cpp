// waitEvent: the one place where the program waits for input. Pumps the
// window's messages, keeps the controls' hover state, starts the interaction
// of a pressed control and returns one GuiEvent.
//
// Sections
//   1. Hit test, under-mouse marks, fade step
//   2. Tab focus
//   3. Presses by control type (scroll-bar paging)
//   4. waitEvent
#include "gui/gui_event.h"

#include "gui/control.h"
#include "gui/gui_window.h"
#include "gui/interaction_loops.h"
#include "platform/global_lock.h"

#include <algorithm>

// Each call yields one event: waitEvent pumps a message, hit-tests the pointer, rewrites the hover
// marks and hands the message to actOnMessage, going round again while that makes no event. A left
// press is looked up by control type in kLeftPressActions, and the action found there runs to its
// end before the event is returned. The steps share state in the window (pointer, pressedControl,
// focusRow, controlCount) and in the controls (underMouse, fadeLevel). Fades advance only on timer
// messages handled here, so they stand still unless the caller keeps calling. A pending focus
// request is served before any message is pumped.
const int32_t* knobModeSetting = nullptr;

// ---- 1. Hit test, marks, fades ----------------------------------------------------

int32_t hitTestControls(const Control* controls, int32_t count, int32_t x, int32_t y) {
    // The loop runs on after a match, so the last control wins where boxes overlap: if 2 and 5
    // both hold the point, 5 is returned. A count of 0 gives -1 without reading controls, which
    // may then be null.
    int32_t hit = -1;
    for (int32_t k = 0; k < count; ++k) {
        const Control& c = controls[k];
        if ((c.flags & kControlDisabled) || c.visible != 1) continue;
        int32_t cx = c.x, cy = c.y;
        if (c.type == kControlSlider) {  // only the thumb, moved along the track
            // For a slider, width and height are the thumb's and value is its offset in pixels.
            // With x 100, value 30 and width 12, a horizontal one is hit from 130 to 141; the bare
            // track is not hit.
            if (c.axis == 0 || c.axis == 3) cx += c.value;
            else if (c.axis == 1 || c.axis == 4) cy += c.value;
            else continue;
        }
        // The right and bottom edges are excluded, so two controls that adjoin do not both claim
        // the shared border.
        if (x >= cx && x < cx + c.width && y >= cy && y < cy + c.height) hit = k;
    }
    return hit;
}

// An index of -1 matches no k and so clears every mark.
void markControlUnderMouse(Control* controls, int32_t count, int32_t index) {
    for (int32_t k = 0; k < count; ++k) controls[k].underMouse = k == index ? 1 : 0;
}

static bool isAreaType(uint32_t type) {
    return type == kControlScrollBar || type == kControlImageArea || type == kControlDragSourceArea ||
           type == kControlDragSource;
}

// Moves the fades one step. For ordinary controls 0 is idle, 100 the resting hover level and 200
// pressed; area types only move between 0 and 100 and are drawn by drawHoverFrame instead of
// drawControl.
void stepHoverFades(GuiWindow* window, Control* controls, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        Control& c = controls[k];
        const bool smooth = (c.flags & kControlSmoothFade) != 0;
        const int32_t f = c.fadeLevel;
        if (isAreaType(c.type)) {
            if (c.underMouse) {
                if (f < 100 && (c.flags & kControlAreaHighlight)) {
                    c.fadeLevel = smooth ? f + 10 : 100;
                    drawHoverFrame(window, controls, k);
                }
            } else if (f > 0) {
                c.fadeLevel = smooth ? f - 10 : 0;
                drawHoverFrame(window, controls, k);
            }
            continue;
        }
        if (c.flags & kControlNoHover) continue;
        if (!c.underMouse) {
            if (f > 0) {
                // Fading out takes 10 a step with or without kControlSmoothFade, so a control left
                // at 200 needs 20 steps to reach 0.
                c.fadeLevel = std::max(f - 10, 0);
                drawControl(window, controls, k);
            }
        } else if (k == window->pressedControl) {
            // A press jumps straight to 200, whatever the level was.
            c.fadeLevel = 200;
            drawControl(window, controls, k);
        } else if (f < 100) {
            c.fadeLevel = smooth ? f + 10 : 100;
            drawControl(window, controls, k);
        } else if (f > 100) {
            // Once the press is over, the level sinks from 200 to 100 in ten steps while the
            // pointer stays on the control.
            c.fadeLevel = f - 10;
            drawControl(window, controls, k);
        }
    }
}

// Tells whether stepHoverFades still has a level to change. The branches mirror that function's,
// so a change to one needs the same change in the other, or fades stop early or are reported as
// running for ever.
bool hoverFadesRunning(const GuiWindow* window, const Control* controls, int32_t count) {
    if (!window || !controls) return false;
    for (int32_t k = 0; k < count; ++k) {
        const Control& c = controls[k];
        const int32_t f = c.fadeLevel;
        if (isAreaType(c.type)) {
            if (c.underMouse ? f < 100 && (c.flags & kControlAreaHighlight) : f > 0) return true;
            continue;
        }
        if (c.flags & kControlNoHover) continue;
        if (!c.underMouse) {
            if (f > 0) return true;
        } else if (k == window->pressedControl) {
            if (f != 200) return true;
        } else if (f != 100) {
            return true;
        }
    }
    return false;
}

// ---- 2. Tab focus ---------------------------------------------------------------------

static bool isEditableTextField(const Control& c) {
    return c.type == kControlTextField && c.visible == 1 && !(c.flags & kControlDisabled);
}

static int32_t firstEditableIn(const Control* items, int32_t from, int32_t to) {
    // The range includes to, and a to of -1 reads nothing, which covers an empty list.
    for (int32_t r = std::max(from, 0); r <= to; ++r)
        if (isEditableTextField(items[r])) return r;
    return -1;
}

// The text field the window's focus request names, -1 none (request cleared).
static int32_t resolveFocusRow(GuiWindow* window, const Control* items, int32_t count) {
    // The request has two forms. 0x100000 + row asks for that very row, as editTextField leaves it
    // after a click on another field; a smaller value is the row that Tab has just left, and the
    // search starts behind it. So 0x100003 tries row 3, while 3 starts at row 4.
    int32_t focus = window->focusRow;
    int32_t row = -1;
    if (focus >= 0x100000) {
        focus -= 0x100000;
        window->focusRow = focus;
        if (focus < count && isEditableTextField(items[focus])) row = focus;
    } else {
        // With fields at rows 1 and 4 and focus 4, nothing is found from row 5 on, and the wrap
        // below searches rows 0 to 4 and gives 1. A sole field at row 4 finds itself again.
        row = firstEditableIn(items, focus + 1, count - 1);
    }
    // Wrap round to the first field, except from row 0.
    if (row < 0 && focus != 0) row = firstEditableIn(items, 0, std::min(focus, count - 1));
    // A request that finds no field is dropped, or each later waitEvent would search again. One
    // that succeeds is cleared by editTextField on entry.
    if (row < 0) window->focusRow = -1;
    return row;
}

// ---- 3. Presses ------------------------------------------------------------------------

namespace {

// Gathers the arguments of a press so that all actions fit one signature in the table. The
// pointers are borrowed for the length of the call, and index must be a valid row of items.
struct Press {
    GuiWindow* window;
    ControlList* list;
    Control* items;
    int32_t index;
    GuiEvent* event;
};
using PressAction = void (*)(const Press&);

void callAreaCallback(const Press& p, int32_t code, int32_t button) {
    Control& c = p.items[p.index];
    // pressCallback is stored without its real signature, and the control's type decides the cast:
    // pressDragSourceList reads the same field as a ControlDragPressCallback.
    if (!c.pressCallback) return;
    globalLock();
    reinterpret_cast<ControlAreaCallback>(c.pressCallback)(p.items, p.index, code, p.window->mouseX,
                                                           p.window->mouseY, c.x, c.y, button);
    globalUnlock();
}

void resetAfterPopup(const Press& p) {
    Control& c = p.items[p.index];
    // Mark and level are cleared before drawing, so the control is drawn idle. Clearing
    // pressedControl keeps a later button release from counting as a click on it.
    c.underMouse = 0;
    c.fadeLevel = 0;
    drawControl(p.window, p.items, p.index);
    p.window->pressedControl = -1;
}

void startDragSource(const Press& p) {
    Control& c = p.items[p.index];
    c.pressX = p.window->mouseX;
    c.pressY = p.window->mouseY;
    p.event->dragResult = trackDragSource(p.window, p.items, p.index) ? 1 : 2;
}

void pressSlider(const Press& p) { trackSlider(p.window, p.items, p.index); }
void pressRelativeDrag(const Press& p) { trackRelativeDrag(p.window, p.items, p.index); }

void pressListButton(const Press& p) {
    trackListButton(p.window, p.items, p.index);
    resetAfterPopup(p);
}

void pressChoiceButton(const Press& p) {
    trackChoiceButton(p.window, p.items, p.index);
    resetAfterPopup(p);
}

void pressDragArea(const Press& p) {
    callAreaCallback(p, 0, kGuiEventLeftDown);
    trackDragArea(p.window, p.items, p.index, kGuiEventLeftDown);
}

void pressKnob(const Press& p) {
    // The setting is read through the pointer at each press, so a change takes effect with the
    // next one. A null pointer or a 0 selects dragging.
    if (knobModeSetting && *knobModeSetting != 0) trackKnobWheel(p.window, p.items, p.index);
    else trackKnobDrag(p.window, p.items, p.index);
}

void pressDragSourceList(const Press& p) {
    Control& c = p.items[p.index];
    int32_t probe = 1;  // without a callback a drag may start
    auto callback = reinterpret_cast<ControlDragPressCallback>(c.pressCallback);
    if (callback) {
        globalLock();
        // The callback is asked first with code 64, and only an answer of exactly 1 starts a drag.
        // Any other answer makes this a plain press.
        probe = callback(p.items, p.index, 64, p.window->mouseX, p.window->mouseY);
        globalUnlock();
    }
    if (probe == 1) {
        startDragSource(p);
        return;
    }
    // The old selection is dropped before the second call, with code 8, so the callback starts
    // from no selection.
    c.selectedIndex = -1;
    if (callback) {
        globalLock();
        callback(p.items, p.index, 8, p.window->mouseX, p.window->mouseY);
        globalUnlock();
    }
    trackDragSourcePress(p.window, p.items, p.index);
}

// A press beside the thumb pages by the visible count; on the thumb it drags.
void pressScrollBar(const Press& p) {
    Control& c = p.items[p.index];
    int32_t start, length, m;
    if (c.axis == 0 || c.axis == 3) {
        start = c.x, length = c.width, m = p.window->mouseX;
    } else if (c.axis == 1 || c.axis == 4) {
        start = c.y, length = c.height, m = p.window->mouseY;
    } else {
        return;
    }
    const int32_t total = c.total, visible = c.value;
    // A total of 0 gives a thumb as long as the bar (no division by zero).
    const int32_t thumb = scrollThumbLength(length, visible, total, c.extent);
    const int32_t s = c.thumbOffset;
    // With start 100, offset 40 and thumb 30, a press from 140 to 169 drags; below 140 it pages
    // back, from 170 on it pages forward.
    if (m >= start + s && m < start + s + thumb) {
        trackScrollThumb(p.window, p.items, p.index);
        return;
    }
    int32_t pos = c.position;
    if (m >= start && m < start + s) {
        pos = std::max(pos - visible, 0);
    } else {
        pos += visible;
        // Stops at the last full page: with total 100, visible 20 and position 70, the step to 90
        // is pulled back to 80. If total is less than visible the result is negative, and the next
        // line raises it to 0.
        if (pos + visible >= total) pos = total - visible;
        pos = std::max(pos, 0);
    }
    c.position = pos;
    // Widened to 64 bits before multiplying, so a long list cannot overflow the product. Length
    // 200, position 80 and total 100 give an offset of 160.
    c.thumbOffset = total > 0 ? int32_t(int64_t(length) * pos / total) : 0;
    eraseControl(p.window, p.items, p.index);
    drawControl(p.window, p.items, p.index);
    // This callback takes no arguments, so position and thumbOffset must be stored before it runs.
    if (c.callback) {
        globalLock();
        reinterpret_cast<ControlChangeCallback>(c.callback)();
        globalUnlock();
    }
    redrawWindowNow(p.window);
}

// What a left press does by ControlType; null: the press only returns code 2
// (push buttons, toggles, radio and tab buttons show it through the fade step).
const PressAction kLeftPressActions[] = {
    nullptr,               // 0 push button
    pressSlider,           // 1 slider
    nullptr,               // 2 toggle
    pressListButton,       // 3 list button
    nullptr,               // 4 click area
    nullptr,               // 5 radio button
    nullptr,               // 6 image area
    pressDragArea,         // 7 drag area
    startDragSource,       // 8 drag source variant
    nullptr,               // 9 label
    pressScrollBar,        // 10 scroll bar
    pressChoiceButton,     // 11 choice button
    pressKnob,             // 12 knob
    nullptr,               // 13 hover area
    pressDragSourceList,   // 14 drag source list
    nullptr,               // 15 text field (edited on release)
    pressRelativeDrag,     // 16 relative drag
    nullptr,               // 17 tab button
};
// The table is indexed by the type's value. This checks its length only; the order of the entries
// has to be kept by hand.
static_assert(sizeof(kLeftPressActions) / sizeof(kLeftPressActions[0]) == kControlTabButton + 1,
              "one press action per control type");

}  // namespace

// ---- 4. waitEvent -----------------------------------------------------------------------

// The control under the window's pointer now, with the marks set.
static int32_t rehitTest(GuiWindow* window, Control* items, int32_t count) {
    int32_t h = hitTestControls(items, count, window->mouseX, window->mouseY);
    markControlUnderMouse(items, count, h);
    return h;
}

// Acts on the message just dispatched; false when it makes no event.
static bool actOnMessage(GuiWindow* window, ControlList* list, GuiEvent& ev) {
    Control* items = list ? list->items : nullptr;
    const int32_t count = window->controlCount;
    const int32_t h = ev.control;
    switch (window->eventCode) {
    case kGuiEventMouseMove: {
        ev.code = kGuiEventMouseMove;
        if (h >= 0 && items[h].type == kControlHoverArea && items[h].pressCallback) {
            Press p{window, list, items, h, &ev};
            callAreaCallback(p, 0, 1);
        }
        return true;
    }
    case kGuiEventLeftDown: {
        ev.code = kGuiEventLeftDown;
        if (h < 0) return true;
        // Set for types without an action too, since the release and the fade step both compare
        // against it.
        window->pressedControl = h;
        uint32_t type = items[h].type;
        PressAction action = type <= kControlTabButton ? kLeftPressActions[type] : nullptr;
        if (action) {
            action(Press{window, list, items, h, &ev});
            // The pointer may have moved during the action, so the marks are renewed. The result
            // is ignored on purpose: the event goes on naming the control that was pressed.
            rehitTest(window, items, count);
        }
        return true;
    }
    case kGuiEventLeftUp: {
        ev.code = kGuiEventLeftUp;
        // A click counts only if press and release hit the same control. Pressing 3 and releasing
        // over 5 still returns the event but changes neither.
        if (h >= 0 && h == window->pressedControl) {
            window->pressedControl = -1;
            Control& c = items[h];
            if (c.type == kControlToggle) {
                c.checked = !c.checked;
                c.fadeLevel = 0;
                drawControl(window, items, h);
            } else if (c.type == kControlRadioButton || c.type == kControlTabButton) {
                selectRadioButton(window, list, c.id);
            } else if (c.type == kControlTextField) {
                // The whole edit runs inside this call, so the caller receives the release event
                // only after editing has ended.
                editTextField(window, items, h, &ev);
            }
        } else {
            window->pressedControl = -1;
        }
        return true;
    }
    case kGuiEventRightDown: {
        ev.code = kGuiEventRightDown;
        if (h < 0) return true;
        window->pressedControl = h;
        if (items[h].type == kControlDragArea) {
            Press p{window, list, items, h, &ev};
            // With kControlAreaMenu the callback gets code 64 and the right-button tracker
            // follows; otherwise the path is that of a left press, with the right button's code.
            if (items[h].flags & kControlAreaMenu) {
                callAreaCallback(p, 64, kGuiEventRightDown);
                trackRightDragArea(window, items, h);
            } else {
                callAreaCallback(p, 0, kGuiEventRightDown);
                trackDragArea(window, items, h, kGuiEventRightDown);
            }
            rehitTest(window, items, count);
        }
        return true;
    }
    case kGuiEventRightUp:
        ev.code = kGuiEventRightUp;
        window->pressedControl = -1;
        return true;
    case kGuiEventTimer:
        if (items) stepHoverFades(window, items, count);
        ev.code = kGuiEventTimer;
        return true;
    case kGuiEventClose:
    case kGuiEventMiddleDown:
    case kGuiEventMiddleUp:
        ev.code = window->eventCode;
        return true;
    case kGuiEventKeyDown:
    case kGuiEventChar:
    case kGuiEventWheel:
        ev.code = window->eventCode;
        ev.key = window->keyCode;
        return true;
    default:  // -1, key up and anything else make no event
        return false;
    }
}

GuiEvent waitEvent(GuiWindow* window, ControlList* list, int32_t mode) {
    GuiEvent ev{kGuiEventNone, -1, -1, -1, 0, 0, 0};
    if (!window) return ev;
    Control* items = list ? list->items : nullptr;
    // Without items the count is forced to 0, so the hit test and the marks never touch the null
    // pointer.
    window->controlCount = items ? list->count : 0;
    ev.x = window->mouseX;
    ev.y = window->mouseY;
    if (window->focusRow != -1 && items) {
        int32_t row = resolveFocusRow(window, items, window->controlCount);
        if (row >= 0) {
            // Reported as a left release on the field, so the caller sees the same event as after
            // a click. If this edit ends with Tab, the new request waits for the next call.
            ev.code = kGuiEventLeftUp;
            ev.control = row;
            editTextField(window, items, row, &ev);
            return ev;
        }
    }
    for (;;) {
        // Poll mode with nothing waiting, or a failed wait: the event as it stands.
        if (!pumpGuiMessage(window, mode)) return ev;
        int32_t h = rehitTest(window, items, window->controlCount);
        // Rebuilt for each message, so nothing carries over from one that made no event.
        ev = GuiEvent{kGuiEventNone, h, -1, -1, 0, window->mouseX, window->mouseY};
        if (actOnMessage(window, list, ev)) return ev;
    }
}
