// Keys and the wheel typed on a real main window under the virtual display
// (XTest) reach the shell's commands through the window layer and the event
// loop: "3" selects the third route, "q" flips the route course, Page Down
// steps to the next waypoint and the wheel over the 3D view zooms.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

#include "app/shell_harness.h"
#include "platform/edition.h"
#include "platform/x11/window_system.h"
#include "x11_test_input.h"

namespace {

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

class ShellWindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        ASSERT_NE(td_.d, nullptr);
        harness_ = std::make_unique<ShellHarness>();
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
        destroyGuiWindow(window_);
        harness_.reset();
    }
    void type(KeySym sym) { td_.tap(sym); }
    // Loop turns until done() or two seconds passed.
    bool turnUntil(const std::function<bool()>& done) { return pumpUntil([] { runEventLoopTurn(); }, done); }

    static constexpr int32_t kWidth = 1024, kHeight = 720;
    TestDisplay td_;
    std::unique_ptr<ShellHarness> harness_;
    std::vector<uint32_t> background_;
    GuiWindow* window_ = nullptr;
    Window xid_ = 0;
};

TEST_F(ShellWindowInput, KeysAndWheelReachTheirCommands) {
    insertWaypoint(0, 7.0, 45.0, 0);
    appendWaypoint(8.0, 46.0, 0, 0, 0);
    projectHeader.currentPoint[0] = 0;
    projectHeader.viewSwitches2412[0] = 1;

    type(XK_q);
    EXPECT_TRUE(turnUntil([] { return projectHeader.viewSwitches2412[0] == 0; })) << "q";
    type(XK_Next);
    EXPECT_TRUE(turnUntil([] { return projectHeader.currentPoint[0] == 1; })) << "Page Down";

    const LayoutRect& v = screenLayout.previewViewport;
    harness_->view[2] = 500.0 + 100.0 * 100.0;
    td_.moveTo(xid_, v.x + v.width / 2, v.y + v.height / 2);
    td_.button(4, true);   // one notch away from the user: +120, the range grows
    td_.button(4, false);
    EXPECT_TRUE(turnUntil([&] { return harness_->view[2] > 500.0 + 100.0 * 100.0; })) << "wheel";

    type(XK_3);
    EXPECT_TRUE(turnUntil([] { return projectHeader.currentSlot == 2; })) << "3";
}

}  // namespace
