// The least the press handling needs of each interaction loop: the press
// ends with its release, which the loop consumes, so waitEvent's state stays
// right. Dragging thumbs, turning knobs, pop-up choosers, drag and drop and
// text editing build on these entry points.
#include "gui/interaction_loops.h"

#include "gui/gui_event.h"
#include "gui/gui_window.h"

int32_t waitForRelease(GuiWindow* window, int32_t pressCode) {
    if (!window) return 0;
    const int32_t releaseCode = pressCode == kGuiEventRightDown ? kGuiEventRightUp : kGuiEventLeftUp;
    const uint32_t heldBit = pressCode == kGuiEventRightDown ? kModRightButton : kModLeftButton;
    if (!(window->modifiers & heldBit)) return 1;  // released already
    while (pumpGuiMessage(window, 0)) {
        if (window->eventCode == releaseCode) return 1;
    }
    return 0;
}

void trackSlider(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }
void trackScrollThumb(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }
void trackRelativeDrag(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }
void trackKnobDrag(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }
void trackKnobWheel(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }
void trackListButton(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }
void trackChoiceButton(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }
void trackDragArea(GuiWindow* window, Control*, int32_t, int32_t button) { waitForRelease(window, button); }
void trackRightDragArea(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventRightDown); }
void trackDragSourcePress(GuiWindow* window, Control*, int32_t) { waitForRelease(window, kGuiEventLeftDown); }

int32_t trackDragSource(GuiWindow* window, Control*, int32_t) {
    waitForRelease(window, kGuiEventLeftDown);
    return 1;  // nothing is dragged: the press was a click
}

void editTextField(GuiWindow* window, Control*, int32_t, const GuiEvent*) {
    if (!window) return;
    window->focusRow = -1;
    window->pressedControl = -1;
}
