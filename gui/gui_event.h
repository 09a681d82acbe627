// gui_event.h: the events waitEvent returns, and the input modifier bits.
#pragma once

#include <cstdint>

struct GuiWindow;
struct ControlList;
struct Control;

// What happened; the value of GuiEvent::code.
enum GuiEventCode : int32_t {
    kGuiEventNone = -1,        // poll mode only: nothing happened
    kGuiEventMouseMove = 1,
    kGuiEventLeftDown = 2,     // the window captures the pointer
    kGuiEventLeftUp = 3,       // a click; also made by the Tab focus
    kGuiEventClose = 4,        // the window stays open
    kGuiEventKeyDown = 5,      // key = virtual key
    kGuiEventTimer = 6,        // every 25 ms
    kGuiEventRightDown = 7,
    kGuiEventRightUp = 8,
    kGuiEventChar = 10,        // key = one UTF-16 code unit
    kGuiEventWheel = 11,       // key = +120 / -120 per notch
    kGuiEventKeyUp = 12,       // recorded by the window procedure, never returned
    kGuiEventMiddleDown = 13,
    kGuiEventMiddleUp = 14,
};

// Bits of GuiWindow::modifiers.
enum InputModifiers : uint32_t {
    kModShift = 1, kModCtrl = 2, kModAlt = 4,
    kModLeftButton = 8, kModMiddleButton = 16, kModRightButton = 32,
    kModKeyRepeat = 64,   // the last key down or character came from a key held down, not a new press
};

// Seven int32 returned by value by waitEvent.
struct GuiEvent {
    int32_t code;        // GuiEventCode
    int32_t control;     // index in the ControlList (as a rule the control under the pointer), -1 none
    int32_t key;         // virtual key, UTF-16 unit or wheel delta; else -1
    int32_t reserved;    // always -1
    int32_t dragResult;  // 0; a press on a drag source: 1 ended as a click, 2 dragged
    int32_t x, y;        // the window's mouseX, mouseY after the message (client pixels)
};
static_assert(sizeof(GuiEvent) == 28, "GuiEvent is seven int32");

// Knob press mode (settings "Rotary control mode"): null or 0 = drag, else
// click-wheel-click. The shell points it at its setting.
extern const int32_t* knobModeSetting;

// Pumps the window's messages until one makes an event; mode 1 polls (code -1
// when nothing is waiting), any other mode blocks. Keeps the hover state of
// the list's controls and runs the interaction a press on a control starts.
GuiEvent waitEvent(GuiWindow* window, ControlList* list, int32_t mode);
// The shown, enabled control at a point (the last in list order), -1 none.
int32_t hitTestControls(const Control* controls, int32_t count, int32_t x, int32_t y);
// Sets the under-mouse mark of control `index` alone (none for -1).
void markControlUnderMouse(Control* controls, int32_t count, int32_t index);
// The fade step of the timer event: hover fades in and out, pressed look.
void stepHoverFades(GuiWindow* window, Control* controls, int32_t count);
// True while a fade step would still change a control (the timer is needed).
bool hoverFadesRunning(const GuiWindow* window, const Control* controls, int32_t count);
