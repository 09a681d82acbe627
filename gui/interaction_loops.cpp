// The modal loops of the value controls: slider thumbs, scroll-bar thumbs,
// knobs (mouse and keys) and motion areas, and the message step every
// interaction loop shares.
//
// Sections
//   1. Message step and release wait
//   2. Slider and scroll thumb
//   3. Knobs
//   4. Motion area
#include "gui/interaction_loops.h"

#include "gui/control.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "platform/global_lock.h"
#include "platform/keys.h"
#include "platform/x11/window_system.h"

#include <algorithm>

// ---- 1. Message step -------------------------------------------------------------

void (*interactionIdleWork)(GuiWindow* window) = nullptr;

int32_t nextLoopMessage(GuiWindow* window) {
    if (!window || quitRequested == 1) return 0;
    if (interactionIdleWork && !nativeInputPending(window->hwnd)) interactionIdleWork(window);
    return pumpGuiMessage(window, 0);
}

int32_t waitForRelease(GuiWindow* window, int32_t pressCode) {
    if (!window) return 0;
    const int32_t releaseCode = pressCode == kGuiEventRightDown ? kGuiEventRightUp : kGuiEventLeftUp;
    const uint32_t heldBit = pressCode == kGuiEventRightDown ? kModRightButton : kModLeftButton;
    if (!(window->modifiers & heldBit)) return 1;  // released already
    while (nextLoopMessage(window)) {
        if (window->eventCode == releaseCode) return 1;
    }
    return 0;
}

static bool isHorizontal(int32_t axis) { return axis == 0 || axis == 3; }
static bool isVertical(int32_t axis) { return axis == 1 || axis == 4; }

static void notifyChange(const Control& c) {
    if (!c.callback) return;
    globalLock();
    reinterpret_cast<ControlChangeCallback>(c.callback)();
    globalUnlock();
}

static void notifyValue(Control* items, int32_t index, int32_t value) {
    const Control& c = items[index];
    if (!c.callback) return;
    globalLock();
    reinterpret_cast<ControlValueCallback>(c.callback)(items, int32_t(c.id), value);
    globalUnlock();
}

// ---- 2. Slider and scroll thumb --------------------------------------------------------

// The pointer coordinate along a control's axis.
static int32_t coordinateAlong(const GuiWindow* window, int32_t axis) {
    return isHorizontal(axis) ? window->mouseX : window->mouseY;
}

void trackSlider(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    Control& c = items[index];
    if (!isHorizontal(c.axis) && !isVertical(c.axis)) {
        waitForRelease(window, kGuiEventLeftDown);
        return;
    }
    // `value` holds the start position except while the thumb is drawn and
    // while the notification runs, so a quit leaves the slider as it was.
    const int32_t start = c.value;
    int32_t last = start;
    bool anchored = false;
    int32_t anchor = 0;
    while (nextLoopMessage(window)) {
        const int32_t code = window->eventCode;
        if (code == kGuiEventMouseMove) {
            const int32_t coordinate = coordinateAlong(window, c.axis);
            if (!anchored) anchor = coordinate, anchored = true;
            const int32_t next = std::clamp(start + coordinate - anchor, 0, int32_t(c.extent));
            if (next == last) continue;
            c.value = last;
            eraseControl(window, items, index);
            c.value = next;
            drawControl(window, items, index);
            notifyChange(c);
            c.value = start;
            last = next;
            redrawWindowNow(window);
        } else if (code == kGuiEventLeftUp) {
            c.value = last;
            drawControl(window, items, index);
            redrawWindowNow(window);
            break;
        }
    }
    window->pressedControl = -1;
}

void trackScrollThumb(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    Control& c = items[index];
    const int32_t barLength = scrollBarLength(c);
    const int32_t visible = c.value, total = c.total;
    const int32_t room = barLength - scrollThumbLength(barLength, visible, total, c.extent);
    const int32_t startOffset = c.thumbOffset, startPosition = c.position;
    int32_t lastOffset = startOffset, lastPosition = startPosition;
    bool anchored = false;
    int32_t anchor = 0;
    while (nextLoopMessage(window)) {
        const int32_t code = window->eventCode;
        if (code == kGuiEventMouseMove && room > 0) {
            const int32_t coordinate = coordinateAlong(window, c.axis);
            if (!anchored) anchor = coordinate, anchored = true;
            const int32_t d = std::clamp(coordinate - anchor + startOffset, 0, room);
            const int32_t b = visible < total ? int32_t(int64_t(total - visible) * d / room) : 0;
            if (d == lastOffset && b == lastPosition) continue;
            eraseControl(window, items, index);
            c.thumbOffset = d;
            c.position = b;
            drawControl(window, items, index);
            notifyChange(c);
            c.thumbOffset = startOffset;
            c.position = startPosition;
            lastOffset = d;
            lastPosition = b;
            redrawWindowNow(window);
        } else if (code == kGuiEventLeftUp) {
            c.thumbOffset = lastOffset;
            c.position = lastPosition;
            drawControl(window, items, index);
            redrawWindowNow(window);
            break;
        }
    }
    window->pressedControl = -1;
}

// ---- 3. Knobs ----------------------------------------------------------------------------

namespace {

// The hidden, parked pointer of a knob turn or a motion area: it sits at the
// client centre, and each move reports its offset from there.
struct ParkedPointer {
    GuiWindow* window;
    int32_t savedX, savedY;  // where the pointer was at the press (client)
    int32_t refX, refY;

    explicit ParkedPointer(GuiWindow* w)
        : window(w), savedX(w->mouseX), savedY(w->mouseY), refX(w->width / 2), refY(w->height / 2) {
        showNativeCursor(w->hwnd, false);
        park();
    }
    void park() { warpNativePointer(window->hwnd, refX, refY); }
    ~ParkedPointer() {
        warpNativePointer(window->hwnd, savedX, savedY);
        showNativeCursor(window->hwnd, true);
    }
};

void setKnobTurned(GuiWindow* window, Control* items, int32_t index, int32_t turned) {
    items[index].checked = turned;
    drawControl(window, items, index);
    redrawWindowNow(window);
}

// Stores a candidate, runs the value callback, and returns the value the callback left.
int32_t applyKnobValue(GuiWindow* window, Control* items, int32_t index, int32_t candidate) {
    Control& c = items[index];
    c.value = candidate;
    notifyValue(items, index, candidate);
    drawControl(window, items, index);
    redrawWindowNow(window);
    return c.value;
}

// Adds a step to both accumulators and limits the one of the knob's axis to
// minimum .. maximum: the candidate, or false for a knob without an axis.
bool stepKnobAccumulators(const Control& c, int32_t* ax, int32_t* ay, int32_t dx, int32_t dy, int32_t* candidate) {
    *ax += dx;
    *ay += dy;
    int32_t* along = isHorizontal(c.axis) ? ax : isVertical(c.axis) ? ay : nullptr;
    if (!along) return false;
    *along = std::clamp(*along, c.position, c.total);
    *candidate = *along;
    return true;
}

}  // namespace

void trackKnobDrag(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    Control& c = items[index];
    setKnobTurned(window, items, index, 1);
    const int32_t start = c.value;
    int32_t ax = c.value, ay = c.value, candidate = c.value;
    {
        ParkedPointer pointer(window);
        while (nextLoopMessage(window)) {
            const int32_t code = window->eventCode;
            if (code == kGuiEventMouseMove) {
                const int32_t dx = window->mouseX - pointer.refX, dy = window->mouseY - pointer.refY;
                if (dx == 0 && dy == 0) continue;  // the park itself
                if (!stepKnobAccumulators(c, &ax, &ay, dx, dy, &candidate)) continue;
                if (candidate == c.value) continue;  // at a limit the pointer stays where it went
                pointer.park();
                ax = ay = candidate = applyKnobValue(window, items, index, candidate);
            } else if (code == kGuiEventLeftUp) {
                c.value = candidate;
                break;
            } else if (code == kGuiEventRightDown) {
                applyKnobValue(window, items, index, start);
                break;
            }
        }
    }
    setKnobTurned(window, items, index, 0);
    window->pressedControl = -1;
}

static int32_t knobKeyStep(int32_t key) {
    switch (key) {
    case kVkRight:
    case kVkUp: return 1;
    case kVkLeft:
    case kVkDown: return -1;
    default: return 0;
    }
}

void trackKnobWheel(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    Control& c = items[index];
    setKnobTurned(window, items, index, 1);
    const int32_t start = c.value;
    int32_t ax = c.value, ay = c.value, candidate = c.value;
    bool cancelled = false;
    while (nextLoopMessage(window)) {
        const int32_t code = window->eventCode;
        int32_t step = 0;
        // Return ends the turn once per press: the repeats of a Return held down through the
        // click that started it (or held on) step nothing and end nothing.
        if (code == kGuiEventWheel) step = window->keyCode <= 0 ? -1 : 1;
        else if (code == kGuiEventKeyDown && window->keyCode == kVkReturn && !heldKeyRepeats(window)) break;
        else if (code == kGuiEventKeyDown) step = knobKeyStep(window->keyCode);
        else if (code == kGuiEventLeftDown) break;
        else if (code == kGuiEventRightDown) {
            cancelled = true;
            break;
        }
        if (step == 0 || !stepKnobAccumulators(c, &ax, &ay, step, step, &candidate)) continue;
        ax = ay = candidate = applyKnobValue(window, items, index, candidate);
    }
    if (cancelled) applyKnobValue(window, items, index, start);
    else c.value = candidate;
    drawControl(window, items, index);
    setKnobTurned(window, items, index, 0);
    window->pressedControl = -1;
}

// ---- 4. Motion area -----------------------------------------------------------------------

void trackRelativeDrag(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    const Control& c = items[index];
    {
        ParkedPointer pointer(window);
        while (nextLoopMessage(window)) {
            const int32_t code = window->eventCode;
            if (code == kGuiEventMouseMove) {
                const int32_t dx = window->mouseX - pointer.refX, dy = window->mouseY - pointer.refY;
                if (dx == 0 && dy == 0) continue;  // the park itself
                window->mouseX = dx;
                window->mouseY = dy;
                pointer.park();
                if (c.callback) {
                    globalLock();
                    reinterpret_cast<ControlMotionCallback>(c.callback)(items, int32_t(c.id), dx, dy);
                    globalUnlock();
                }
                redrawWindowNow(window);
            } else if (code == kGuiEventLeftUp) {
                break;
            }
        }
    }
    window->pressedControl = -1;
}
