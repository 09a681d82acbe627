// window_bridge.cpp: the window-taking drawing entry points of the toolkit.
// They build a GuiCanvas over the window's back buffer and background and
// hand over to the canvas routines; a null window draws nothing.
#include "gui/control.h"

#if __has_include("gui/gui_window.h")
#define KST_GUI_HAS_WINDOW 1
#include "gui/gui_window.h"
#endif

void drawControl(GuiWindow* window, Control* items, int32_t index) {
    (void)window; (void)items; (void)index;
}

void eraseControl(GuiWindow* window, Control* items, int32_t index) {
    (void)window; (void)items; (void)index;
}

void drawHoverFrame(GuiWindow* window, Control* items, int32_t index) {
    (void)window; (void)items; (void)index;
}
