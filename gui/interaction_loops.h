// interaction_loops.h: the per-control interaction loops that waitEvent
// starts on a press. Each takes the window, the control array and the
// control's index, runs its own message loop on the window until the press
// (or the editing) ends, consumes the release message, and calls the
// control's callbacks under globalLock.
#pragma once

#include <cstdint>

struct GuiWindow;
struct Control;
struct GuiEvent;

void trackSlider(GuiWindow* window, Control* items, int32_t index);
void trackScrollThumb(GuiWindow* window, Control* items, int32_t index);
void trackRelativeDrag(GuiWindow* window, Control* items, int32_t index);
void trackKnobDrag(GuiWindow* window, Control* items, int32_t index);
void trackKnobWheel(GuiWindow* window, Control* items, int32_t index);
void trackListButton(GuiWindow* window, Control* items, int32_t index);
void trackChoiceButton(GuiWindow* window, Control* items, int32_t index);
// button: 2 left, 7 right (the GuiEventCode of the press).
void trackDragArea(GuiWindow* window, Control* items, int32_t index, int32_t button);
void trackRightDragArea(GuiWindow* window, Control* items, int32_t index);
void trackDragSourcePress(GuiWindow* window, Control* items, int32_t index);
// Non-zero when the press ended at the press point without a drag (a click).
int32_t trackDragSource(GuiWindow* window, Control* items, int32_t index);
// Edits text field `row`; sets focusRow -1 first, to row after Tab, to the
// clicked row + 0x100000 after a click into another field; pressedControl -1 at the end.
void editTextField(GuiWindow* window, Control* items, int32_t row, const GuiEvent* event);
// Pumps the window until the button of the press (2 left, 7 right) is released;
// the release is consumed. Returns 0 when the window's connection failed.
int32_t waitForRelease(GuiWindow* window, int32_t pressCode);
