// A knob of a shown window driving its value setter: one call per changed
// value, one undo step per drag, and the right button puts the old value back.
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "gui/gui.h"
#include "project/project.h"
#include "undo/undo.h"

// Last: the X11 headers behind it define None.
#include "gui/scripted_input.h"

#include <vector>

namespace {

using S = ScriptedInput;

std::vector<int32_t> applied;

struct KnobSetterTest : ScriptedWindowFixture {
    int32_t knob = -1;
    void SetUp() override {
        ScriptedWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        applied.clear();
        undoDepth = 0;
        projectHeader.dynamicShadowIntensity = 10;
        ValueSetterServices s{};
        s.refresh = [] {};
        s.valueShown = [](int32_t, const char16_t*) { applied.push_back(projectHeader.dynamicShadowIntensity); };
        setValueSetterServices(s);
        addKnob(list, 100, 100, 40, 40, 0, 669, 0, 100, 10, 1, 0, nullptr, nullptr, nullptr, nullptr,
                setterFor(669));
        knob = list->count - 1;
        list->items[knob].visible = 1;
    }
    void TearDown() override {
        setValueSetterServices(ValueSetterServices{});
        ScriptedWindowFixture::TearDown();
    }
    int32_t refX() const { return window->width / 2; }
    int32_t refY() const { return window->height / 2; }
};

}  // namespace

TEST_F(KnobSetterTest, DragCallsTheSetterPerChangeAndLeavesOneStep) {
    S::leftDown(110, 110);
    S::move(refX() + 5, refY());   // 15
    S::move(refX() + 7, refY());   // 22
    S::move(refX() - 2, refY());   // 20
    S::leftUp(refX(), refY());
    waitEvent(window, list, 0);
    EXPECT_EQ((std::vector<int32_t>{15, 22, 20}), applied);
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 20);
    ASSERT_EQ(undoDepth, 1);
    EXPECT_EQ(undoRecords[0].code, 327);
    undoStep();
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 10);
}

TEST_F(KnobSetterTest, RightButtonPutsTheOldValueBack) {
    S::leftDown(110, 110);
    S::move(refX() + 30, refY());  // 40
    S::rightDown(refX(), refY());  // cancel: the setter once more with 10
    waitEvent(window, list, 0);
    EXPECT_EQ((std::vector<int32_t>{40, 10}), applied);
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 10);
    EXPECT_EQ(list->items[knob].value, 10);
    EXPECT_EQ(undoDepth, 1);
}
