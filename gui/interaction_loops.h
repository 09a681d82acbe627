// interaction_loops.h: the per-control interaction loops that waitEvent
// starts on a press. Each takes the window, the control array and the
// control's index, runs its own message loop on the window until the press
// (or the editing) ends, consumes the release message, and calls the
// control's callbacks under globalLock. A failed pump or quitRequested ends
// every loop at once.
//
// Sections
//   1. Shared message step
//   2. Value controls: slider, scroll thumb, knob (mouse, keys), motion area
//   3. Pop-up choosers (choice list, list grid, area menu)
//   4. Drag areas, drag sources and drag and drop
//   5. Text fields
#pragma once

#include <cstdint>

struct GuiWindow;
struct Control;
struct GuiEvent;

// ---- 1. Shared message step -------------------------------------------------
// Takes the window's next message (blocking). Before it waits, with no
// message waiting, interactionIdleWork runs: the turn of a knob or a slider
// is drained before the work its values asked for is done. 0 when the
// connection failed, the script ended or quitRequested is 1.
int32_t nextLoopMessage(GuiWindow* window);
// The idle work of an interaction loop (the shell draws the 3D frame an
// edit asked for); null: none.
extern void (*interactionIdleWork)(GuiWindow* window);
// Pumps the window until the button of the press (2 left, 7 right) is released;
// the release is consumed. Returns 0 when the loop was ended by a quit.
int32_t waitForRelease(GuiWindow* window, int32_t pressCode);

// ---- 2. Value controls ------------------------------------------------------------
void trackSlider(GuiWindow* window, Control* items, int32_t index);
void trackScrollThumb(GuiWindow* window, Control* items, int32_t index);
// Motion area: the pointer is hidden and parked; the callback gets each offset.
void trackRelativeDrag(GuiWindow* window, Control* items, int32_t index);
// Knob, mouse mode: hidden pointer parked at the client centre, one pixel one unit, right button cancels.
void trackKnobDrag(GuiWindow* window, Control* items, int32_t index);
// Knob, key mode: wheel and arrow keys step by one; Return or a left press ends, right press cancels.
void trackKnobWheel(GuiWindow* window, Control* items, int32_t index);

// ---- 3. Pop-up choosers -------------------------------------------------------------
void trackListButton(GuiWindow* window, Control* items, int32_t index);
void trackChoiceButton(GuiWindow* window, Control* items, int32_t index);
void trackRightDragArea(GuiWindow* window, Control* items, int32_t index);

// ---- 4. Drag areas and drag and drop ------------------------------------------------------
// button: 2 left, 7 right (the GuiEventCode of the press).
void trackDragArea(GuiWindow* window, Control* items, int32_t index, int32_t button);
// Drag source list after a refused probe: press-callback codes 16 (moves) and 32 (release).
void trackDragSourcePress(GuiWindow* window, Control* items, int32_t index);
// Non-zero when the press ended at the press point without a drag (a click).
int32_t trackDragSource(GuiWindow* window, Control* items, int32_t index);

// ---- 5. Text fields ---------------------------------------------------------------
// Edits text field `row`; sets focusRow -1 first, to row after Tab, to the
// clicked row + 0x100000 after a click into another field; pressedControl -1 at the end.
void editTextField(GuiWindow* window, Control* items, int32_t row, const GuiEvent* event);
