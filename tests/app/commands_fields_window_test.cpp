// Value entry on a real main window under the virtual display: XTest types
// 5000 and Enter into the 3D-object size field and clicks the atmosphere
// toggle; the project holds the clamped size and the flag, and the field is
// drawn with the stored value. Three clicks on a minus button step a size.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/commands_fields.h"
#include "app/controls/main_controls.h"
#include "app/shell_harness.h"
#include "editor/preview.h"
#include "platform/edition.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "skins/skin_test_support.h"
#include "x11_test_input.h"

namespace {

// Drives value controls end to end. Synthetic X input reaches a real window, the event loop turns
// it into registered commands, and the tests read the outcome from the project globals, the
// control list and the back buffer. The fixture builds the window first, then the control list
// laid out for it, and publishes both through globals. Its input helpers run no loop turn
// themselves, so a result has to be awaited with turnUntil, which turns the loop between checks.
[[maybe_unused]] const auto& kEdition = currentEdition();

class EntryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        ASSERT_NE(td_.d, nullptr);
        loadTestSkin();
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
        createMainControls(mainControls, mainControlOriginsOf(screenLayout));
        editorControlList = mainControls;
        // Field 259 goes with knob 250, and field 3050 with knob 904 and minus button 905; 663 is
        // the toggle. They have to be visible before anything is drawn or clicked.
        for (uint32_t id : {259u, 250u, 663u, 904u, 905u, 906u, 3050u}) setControlVisible(mainControls, id, 1);
        clearRegisteredCommands();
        installShellCommands();
        xid_ = Window(nativeWindowId(window_->hwnd));
        // X gives input focus to a viewable window only, so the loop runs until the server has
        // mapped this one. Focus comes last, after the first drawing has filled the back buffer
        // that fieldPixels reads.
        ASSERT_TRUE(pumpUntil([] { runEventLoopTurn(); }, [&] { return td_.viewable(xid_); }, 5000));
        drawControlList(window_, mainControls);
        redrawWindowNow(window_);
        td_.focus(xid_);
    }
    // The globals are cleared before the window is destroyed, so none is left pointing at it.
    void TearDown() override {
        freeMainControlImages(mainControls);
        editorControlList = nullptr;
        mainWindowRecord.mainWindow = nullptr;
        mainWindow = nullptr;
        destroyGuiWindow(window_);
        harness_.reset();
    }
    void type(KeySym sym) { td_.tap(sym); }
    // Aims at the middle of the control, in window coordinates. The result of findControl is used
    // directly as an index, so the id has to be in mainControls.
    void clickOn(uint32_t id) {
        const Control& c = mainControls->items[findControl(mainControls, id)];
        td_.moveTo(xid_, c.x + c.width / 2, c.y + c.height / 2);
        td_.button(1, true);
        td_.button(1, false);
    }
    bool turnUntil(const std::function<bool()>& done) { return pumpUntil([] { runEventLoopTurn(); }, done); }
    // The field's pixels as drawn into the back buffer.
    std::vector<uint32_t> fieldPixels(uint32_t id) {
        const Control& c = mainControls->items[findControl(mainControls, id)];
        std::vector<uint32_t> out;
        // Rows of the back buffer lie stride pixels apart, which need not equal the window's
        // width.
        for (int32_t y = c.y; y < c.y + c.height; ++y)
            for (int32_t x = c.x; x < c.x + c.width; ++x) out.push_back(window_->backBuffer[size_t(y) * window_->stride + x]);
        return out;
    }

    static constexpr int32_t kWidth = 1024, kHeight = 720;
    TestDisplay td_;
    std::unique_ptr<ShellHarness> harness_;
    std::vector<uint32_t> background_;
    GuiWindow* window_ = nullptr;
    Window xid_ = 0;
};

TEST_F(EntryWindow, TypedSizeAndAtmosphereToggleReachTheProject) {
    projectHeader.globalSizes[0] = 100;
    projectHeader.sceneSwitches2984[0] = 0;
    *(reinterpret_cast<uint8_t*>(&projectHeader) + 3044) = 0;
    const std::vector<uint32_t> before = fieldPixels(259);

    clickOn(259);
    ASSERT_TRUE(pumpUntil([] {}, [] { return true; }, 50));
    // Six presses are more than the four characters of a text such as 100%, so no old digit is
    // left in front of the 5000.
    for (KeySym k : {XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_BackSpace})
        type(k);
    for (KeySym k : {XK_5, XK_0, XK_0, XK_0}) type(k);
    type(XK_Return);
    // 5000 lies above the limit and is stored as 1000. Waiting for the value rather than for a set
    // number of turns gives the click and the keys time to be handled in order.
    EXPECT_TRUE(turnUntil([] { return projectHeader.globalSizes[0] == 1000; })) << projectHeader.globalSizes[0];
    const Control& field = mainControls->items[findControl(mainControls, 259)];
    EXPECT_EQ(utf16ToUtf8(field.text), "1000%");
    // The knob beside the field has to follow the stored value, not the typed one.
    EXPECT_EQ(getKnobValue(mainControls, 250), 1000);
    EXPECT_NE(fieldPixels(259), before);
    EXPECT_EQ(harness_->newestUndoCode(), 289);

    clickOn(663);
    EXPECT_TRUE(turnUntil([] { return *(reinterpret_cast<uint8_t*>(&projectHeader) + 3044) == 1; }));
    EXPECT_EQ(harness_->newestUndoCode(), 267);
}

// Three clicks on the free object's minus button beside its real knob.
TEST_F(EntryWindow, SizeStepperBesideItsKnob) {
    projectHeader.freeObjectCount = 1, projectHeader.currentFreeObject = 0;
    freeObjectRecords[0] = FreeObjectRecord{};
    *reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 544) = 100;
    const std::vector<uint32_t> before = fieldPixels(3050);
    // Each click is awaited before the next one, with 99, 98 and 97 expected in turn. A click that
    // took two steps at once would miss its value and fail the wait.
    for (int i = 0; i < 3; ++i) {
        clickOn(905);
        const int16_t expected = int16_t(99 - i);
        EXPECT_TRUE(turnUntil([&] {
            return *reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + 544) == expected;
        })) << i;
    }
    EXPECT_EQ(getKnobValue(mainControls, 904), 97);
    const Control& field = mainControls->items[findControl(mainControls, 3050)];
    EXPECT_EQ(utf16ToUtf8(field.text), "97%");
    EXPECT_NE(fieldPixels(3050), before);
    // Three steps on the same size leave one undo entry, not three.
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(harness_->newestUndoCode(), 143);
}

}  // namespace
