// A shown 1024 x 720 toolkit window over a flat background, with a control
// list: what the window and loop fixtures start from.
#pragma once

#include <gtest/gtest.h>

#include "gui/control.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"

#include <vector>

struct ShownGuiWindow {
    std::vector<uint32_t> background;
    GuiWindow* window = nullptr;
    ControlList* list = nullptr;

    // Creates and shows the window; a fatal test failure when a part cannot be made.
    void openShownWindow(const char16_t* title, int32_t controls) {
        background.assign(size_t(1024) * 720, 0x00204060);
        window = createGuiWindow(title, background.data(), 1024, 720, 0, 0, 0);
        ASSERT_NE(window, nullptr);
        list = createControlList(controls);
        ASSERT_NE(list, nullptr);
        showNativeWindow(window->hwnd, NativeShow::Normal);
    }
    void closeShownWindow() {
        if (list) freeControlList(list);
        destroyGuiWindow(window);
    }
};
