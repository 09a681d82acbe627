// A scripted message queue behind pumpGuiMessage, and a shown window on the
// virtual display to run the toolkit's modal loops against: the loops' logic
// sees exactly the messages of the script, in order, and a script that runs
// out ends every loop as a quit would.
#pragma once

#include <gtest/gtest.h>

#include "gui/control.h"
#include "gui/font.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "platform/keys.h"
#include "platform/x11/window_system.h"
#include "shown_gui_window.h"
#include "x11_test_input.h"

#include <deque>
#include <functional>
#include <vector>

struct ScriptedInput {
    static std::deque<NativeEvent>& queue() {
        static std::deque<NativeEvent> q;
        return q;
    }
    // Runs when the loop takes the message that probe() queued: a look at the
    // window while a loop is under way.
    static std::function<void()>& onProbe() {
        static std::function<void()> f;
        return f;
    }
    static constexpr int32_t kProbeKey = 4242;
    static bool next(GuiWindow*, NativeEvent* e, bool) {
        if (queue().empty()) return false;
        *e = queue().front();
        queue().pop_front();
        if (e->kind == NativeEventKind::Painted && e->key == kProbeKey && onProbe()) onProbe()();
        return true;
    }
    static void probe() { push(NativeEventKind::Painted, 0, 0, -1, kProbeKey); }
    static void push(NativeEventKind kind, int32_t x = 0, int32_t y = 0, int32_t button = -1, int32_t key = -1) {
        NativeEvent e{};
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = button;
        e.key = key;
        queue().push_back(e);
    }
    static void move(int32_t x, int32_t y) { push(NativeEventKind::MouseMove, x, y); }
    static void leftDown(int32_t x, int32_t y) { push(NativeEventKind::ButtonDown, x, y, 0); }
    static void leftUp(int32_t x, int32_t y) { push(NativeEventKind::ButtonUp, x, y, 0); }
    static void click(int32_t x, int32_t y) { leftDown(x, y), leftUp(x, y); }
    static void rightDown(int32_t x, int32_t y) { push(NativeEventKind::ButtonDown, x, y, 2); }
    static void rightUp(int32_t x, int32_t y) { push(NativeEventKind::ButtonUp, x, y, 2); }
    static void wheel(int32_t delta, int32_t x, int32_t y) { push(NativeEventKind::Wheel, x, y, -1, delta); }
    static void key(int32_t vk) {
        push(NativeEventKind::KeyDown, 0, 0, -1, vk);
        push(NativeEventKind::KeyUp, 0, 0, -1, vk);
    }
    static void character(char16_t c) { push(NativeEventKind::Character, 0, 0, -1, c); }
    static void type(const char16_t* s) {
        for (; *s; ++s) character(*s);
    }
    static void timer() { push(NativeEventKind::Timer); }
};

// A shown 1024 x 720 window whose messages come from the script.
struct ScriptedWindowFixture : ::testing::Test, ShownGuiWindow {
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        openShownWindow(u"Kestrane loops", 16);
        if (HasFatalFailure()) return;
        ScriptedInput::queue().clear();
        setGuiMessageSource(&ScriptedInput::next);
    }
    void TearDown() override {
        setGuiMessageSource(nullptr);
        ScriptedInput::queue().clear();
        ScriptedInput::onProbe() = nullptr;
        closeShownWindow();
    }
    // Events of the script until one that is not a timer, move or press; code -1 when the script ran out.
    GuiEvent nextEvent() {
        for (;;) {
            GuiEvent e = waitEvent(window, list, 0);
            if (e.code != kGuiEventTimer && e.code != kGuiEventMouseMove && e.code != kGuiEventLeftDown) return e;
        }
    }
    uint32_t pixel(int32_t x, int32_t y) const { return window->backBuffer[size_t(y) * window->stride + x] & 0xFFFFFF; }
};
