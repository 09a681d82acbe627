// The side panel's choice, tab and knob on a real main window under the
// virtual display, driven with XTest through the toolkit's own pop-up, tab
// group and knob turn: "Route 3" picked from the pop-up of 151 makes route
// index 2 current; the Camera tab without a route refuses and the Route tab's
// button still shows checked on the screen; knob 367 turned and let go shows
// its value in 370.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/commands_choice_support.h"
#include "gui/gui.h"
#include "platform/x11/window_system.h"
#include "x11_test_input.h"

namespace {

constexpr int32_t kWidth = 1024, kHeight = 720;
constexpr int32_t kCell = 20;   // choice entries and tab buttons are 20 px high

// One 24-bit image of a solid colour, w x h.
std::vector<uint8_t> solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> p(size_t(w) * h * 3);
    for (size_t i = 0; i < p.size(); i += 3) p[i] = r, p[i + 1] = g, p[i + 2] = b;
    return p;
}

class PanelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        ASSERT_NE(td_.d, nullptr);
        harness_ = std::make_unique<PanelHarness>();
        background_.assign(size_t(kWidth) * kHeight, 0x00303040);
        window_ = createGuiWindow(u"Kestrane 19", background_.data(), kWidth, kHeight, 0, 0, 0);
        ASSERT_NE(window_, nullptr);
        showNativeWindow(window_->hwnd, NativeShow::Normal);
        window_->outerWidth = window_->width + frameExtraWidth;
        window_->outerHeight = window_->height + frameExtraHeight;
        mainWindow = window_;
        mainWindowRecord.mainWindow = window_;
        computeScreenLayout(kWidth, kHeight);
        xid_ = Window(nativeWindowId(window_->hwnd));
        ASSERT_TRUE(pumpUntil([] { runEventLoopTurn(); }, [&] { return td_.viewable(xid_); }, 5000));
        td_.focus(xid_);
    }
    void TearDown() override {
        mainWindowRecord.mainWindow = nullptr;
        mainWindow = nullptr;
        if (window_) destroyGuiWindow(window_);
        harness_.reset();
    }
    void show(uint32_t id) {
        setControlVisible(mainControls, id, 1);
        drawControl(window_, mainControls->items, findControl(mainControls, id));
        invalidateRect(window_, 0, 0, kWidth, kHeight);
        redrawWindowNow(window_);
    }
    // The toolkit's pop-up and knob loops hold the UI thread until the gesture ends, so the
    // pointer is driven from a second thread while this one turns the loop.
    void drive(const std::function<void()>& script, const std::function<bool()>& done) {
        std::thread input(script);
        pumpUntil([] { runEventLoopTurn(); }, done);
        input.join();
        turnsFor(100);
    }
    static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void clickAt(int32_t x, int32_t y) {
        td_.moveTo(xid_, x, y);
        pause(80);
        td_.button(1, true);
        pause(80);
        td_.button(1, false);
        pause(80);
    }
    // Loop turns for a while (the toolkit's own loops run inside them).
    void turnsFor(int ms) { pumpUntil([] { runEventLoopTurn(); }, [] { return false; }, ms); }
    uint32_t screenPixel(int32_t x, int32_t y) {
        XImage* img = XGetImage(td_.d, xid_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img) return 0xFFFFFFFFu;
        const uint32_t p = uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }

    TestDisplay td_;
    std::unique_ptr<PanelHarness> harness_;
    std::vector<uint32_t> background_;
    GuiWindow* window_ = nullptr;
    Window xid_ = 0;
};

TEST_F(PanelWindow, RouteThreeFromThePopUp) {
    const int32_t x = kWidth - 140, y = 60;
    addChoiceButton(mainControls, x, y, 100, kCell, 0, 151, 0, 10, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                    nullptr);
    show(151);
    drive(
        [&] {
            clickAt(x + 50, y + kCell / 2);              // opens the pop-up over the button (entry 0 on it)
            pause(200);
            clickAt(x + 50, y + 2 * kCell + kCell / 2);  // "Route 3"
        },
        [] { return projectHeader.currentSlot == 2; });
    EXPECT_EQ(projectHeader.currentSlot, 2);
    EXPECT_TRUE(harness_->called("generateCameraTrack"));
}

TEST_F(PanelWindow, RefusedCameraTabKeepsTheRouteTabChecked) {
    const std::vector<uint8_t> off = solid(60, kCell, 20, 20, 200), on = solid(60, kCell, 220, 30, 30);
    const int32_t x = kWidth - 400, y = 100;
    for (int t = 0; t < 6; ++t)
        addTabButton(mainControls, x + 62 * t, y, 60, kCell, 0, 410 + uint32_t(t), t == 0, t, 6, off.data(),
                     off.data(), off.data(), on.data(), on.data(), on.data(), nullptr);
    for (uint32_t id = 410; id <= 415; ++id) show(id);
    ASSERT_EQ(screenPixel(x + 30, y + 10), 0xDC1E1Eu);   // the Route tab shows checked
    drive([&] { clickAt(x + 3 * 62 + 30, y + kCell / 2); },   // Camera, with no route
          [&] { return harness_->called("messageRequester"); });
    EXPECT_TRUE(harness_->called("messageRequester"));
    turnsFor(100);
    EXPECT_EQ(projectHeader.sidePanelTab, 0);
    EXPECT_EQ(screenPixel(x + 30, y + 10), 0xDC1E1Eu);
    EXPECT_EQ(screenPixel(x + 3 * 62 + 30, y + 10), 0x1414C8u);
}

TEST_F(PanelWindow, FadeOffKnobShowsItsValueWhenLetGo) {
    const std::vector<uint8_t> frame = solid(24, 24, 120, 120, 120);
    const int32_t x = kWidth - 140, y = 200;
    projectHeader.lineFadeOffLength = 10;
    addKnob(mainControls, x, y, 24, 24, 0, 367, 1, 100, 10, 1, 0, frame.data(), frame.data(), frame.data(), nullptr,
            setterFor(367));
    addLabel(mainControls, x, y + 30, 100, 20, 0, 370);
    show(367);
    show(370);
    drive(
        [&] {
            td_.moveTo(xid_, x + 12, y + 12);
            pause(80);
            td_.button(1, true);
            pause(200);
            td_.moveTo(xid_, kWidth / 2 + 30, kHeight / 2);   // the turn parks the pointer at the centre
            pause(200);
            td_.button(1, false);
        },
        [&] { return !harness_->text(370).empty() && undoDepth > 0 && harness_->text(370) != u"10%"; });
    const int32_t value = getKnobValue(mainControls, 367);
    EXPECT_GT(value, 10);
    EXPECT_EQ(projectHeader.lineFadeOffLength, value);
    EXPECT_EQ(harness_->text(370), utf8ToUtf16(std::to_string(value) + "%"));
    EXPECT_EQ(harness_->newestUndoCode(), 38);
}

}  // namespace
