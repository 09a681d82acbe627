// Control drawing: fade blends, on-state, disabled look, list cells, knob
// frames, scroll-bar thumbs, tab buttons over the background, hover frames,
// erasing, and what is not drawn.
#include "gui/control.h"
#include "gui/draw.h"
#include "test_buffers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct ListDeleter {
    void operator()(ControlList* l) const { freeControlList(l); }
};
using ListPtr = std::unique_ptr<ControlList, ListDeleter>;

// A w x h (x cells) RGB image of one grey level.
std::vector<uint8_t> solid(int32_t w, int32_t h, uint8_t v, int32_t cells = 1) {
    return std::vector<uint8_t>(size_t(w) * h * 3 * cells, v);
}

struct FadeCase {
    int32_t fade, checked;
    uint8_t expected;
};

TEST(ControlDraw, FadeBlendAndOnState) {
    auto normal = solid(2, 2, 0), hover = solid(2, 2, 100), pressed = solid(2, 2, 200);
    auto onNormal = solid(2, 2, 50), onHover = solid(2, 2, 60), onPressed = solid(2, 2, 70);
    const FadeCase cases[] = {
        {0, 0, 0}, {100, 0, 100}, {200, 0, 200}, {50, 0, 50},
        {101, 0, (99 * 100 + 1 * 200) / 100}, {0, 1, 50}, {150, 1, 65},
    };
    for (const FadeCase& fc : cases) {
        ListPtr list(createControlList(2));
        addToggle(list.get(), 1, 1, 2, 2, 0, 7, fc.checked, normal.data(), hover.data(), pressed.data(),
                  onNormal.data(), onHover.data(), onPressed.data(), nullptr);
        setControlVisible(list.get(), 7, 1);
        list->items[0].fadeLevel = fc.fade;
        RecordingCanvas rc(4, 4, 255);
        drawControlOn(rc.canvas, list->items, 0);
        EXPECT_EQ(rc.px(2, 2)[0], fc.expected) << "fade " << fc.fade;
        EXPECT_EQ(rc.px(0, 0)[0], 255);
        ASSERT_EQ(rc.invalidated.size(), 1u);
        EXPECT_EQ(rc.invalidated[0].x, 1);
        EXPECT_EQ(rc.invalidated[0].w, 2);
    }
}

TEST(ControlDraw, MaskAndDisabledLook) {
    std::vector<uint8_t> img = {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0};  // black, white, black, black
    const uint8_t mask[4] = {255, 255, 0, 128};
    ListPtr list(createControlList(1));
    addButton(list.get(), 0, 0, 4, 1, 0, 1, img.data(), img.data(), img.data(), mask);
    setControlVisible(list.get(), 1, 1);
    RecordingCanvas rc(4, 1, 200);
    drawControlOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(2, 0)[0], 200);                  // mask 0: destination kept
    EXPECT_EQ(rc.px(1, 0)[0], 255);                  // mask 255: c exactly
    EXPECT_EQ(rc.px(3, 0)[0], 200 * 127 / 255);      // blended over what is there
    list->items[0].flags |= kControlDisabled;
    drawControlOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(0, 0)[1], 49);   // black
    EXPECT_EQ(rc.px(1, 0)[1], 125);  // white
}

TEST(ControlDraw, ChoiceCells) {
    // 3 columns x 2 rows of 2 x 1 cells; cell n has grey 10 n.
    const int32_t w = 2, h = 1, columns = 3;
    std::vector<uint8_t> grid(size_t(columns) * w * 2 * h * 3);
    for (int32_t n = 0; n < 6; ++n)
        for (int32_t j = 0; j < w; ++j)
            for (int k = 0; k < 3; ++k) grid[((n / columns) * columns * w + (n % columns) * w + j) * 3 + k] = uint8_t(10 * n);
    ListPtr list(createControlList(1));
    addListButton(list.get(), 0, 0, w, h, 0, 1, 4, 2, columns, grid.data(), grid.data(), grid.data(), nullptr);
    setControlVisible(list.get(), 1, 1);
    RecordingCanvas rc(2, 1);
    drawControlOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(0, 0)[0], 40);  // index 4: middle cell of the second row
    EXPECT_EQ(rc.px(1, 0)[0], 40);
    list->items[0].selectedIndex = 2;
    drawControlOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(1, 0)[0], 20);
}

TEST(ControlDraw, KnobFrames) {
    const int32_t frames = 8;
    std::vector<uint8_t> strip(size_t(frames) * 3), active(size_t(frames) * 3), mask(frames, 255);
    for (int32_t k = 0; k < frames; ++k)
        for (int q = 0; q < 3; ++q) {
            strip[k * 3 + q] = uint8_t(k);
            active[k * 3 + q] = uint8_t(100 + k);
        }
    struct Case { int32_t value, checked, frame; };
    const Case cases[] = {{0, 0, 7}, {8, 0, 7}, {-8, 0, 7}, {1, 0, 6}, {-1, 0, 6}, {7, 0, 0}, {1, 1, 106}};
    for (const Case& c : cases) {
        ListPtr list(createControlList(1));
        addKnob(list.get(), 0, 0, 1, 1, 0, 1, 0, 100, c.value, frames, 0, strip.data(), nullptr, active.data(),
                mask.data(), nullptr);
        setControlVisible(list.get(), 1, 1);
        list->items[0].checked = c.checked;
        RecordingCanvas rc(1, 1);
        drawControlOn(rc.canvas, list->items, 0);
        EXPECT_EQ(rc.px(0, 0)[0], c.frame) << "value " << c.value;
    }
}

TEST(ControlDraw, ScrollThumb) {
    const int32_t cap = 2, h = 1;
    std::vector<uint8_t> start(cap * h * 3, 10), middle(h * 3, 20), end(cap * h * 3, 30);
    std::vector<uint8_t> capMask(cap * h, 255), midMask(h, 255);
    ListPtr list(createControlList(1));
    // Bar of 20 px, 100 entries, 50 visible: thumb 10 px at offset 20 * 10 / 50 = 4.
    addScrollBar(list.get(), 0, 0, 20, h, 0, 1, 20, 100, 50, cap, 3, start.data(), middle.data(), end.data(),
                 capMask.data(), midMask.data(), capMask.data(), nullptr);
    setControlVisible(list.get(), 1, 1);
    RecordingCanvas rc(20, 1, 99);
    drawControlOn(rc.canvas, list->items, 0);
    const uint8_t expected[20] = {99, 99, 99, 99, 10, 10, 20, 20, 20, 20, 20, 20, 30, 30, 99, 99, 99, 99, 99, 99};
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(rc.px(x, 0)[0], expected[x]) << x;
    list->items[0].flags |= kControlDisabled;  // half-bright thumb, no track
    drawControlOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(4, 0)[0], 5);
    EXPECT_EQ(rc.px(8, 0)[0], 10);
    // Visible count 0: thumb of 2 * cap + 1 even past the bar's end; nothing outside the buffer.
    RecordingCanvas tiny(3, 1, 99);
    list->items[0].value = 0;
    list->items[0].width = 3;
    list->items[0].thumbOffset = 1;
    list->items[0].flags = 0;
    drawControlOn(tiny.canvas, list->items, 0);
    EXPECT_EQ(tiny.px(1, 0)[0], 10);
    EXPECT_EQ(tiny.px(2, 0)[0], 10);
    EXPECT_TRUE(tiny.back.guardIntact());
}

TEST(ControlDraw, TabButtonOverBackground) {
    auto img = solid(1, 1, 200);
    const uint8_t mask[1] = {0};
    ListPtr list(createControlList(2));
    addTabButton(list.get(), 0, 0, 1, 1, 0, 1, 0, 0, 1, img.data(), img.data(), img.data(), img.data(), img.data(),
                 img.data(), mask);
    addButton(list.get(), 1, 0, 1, 1, 0, 2, img.data(), img.data(), img.data(), mask);
    setAllControlsVisible(list.get(), 1);
    RecordingCanvas rc(2, 1, 77, 33);  // something drawn in the back buffer; background 33
    drawControlListOn(rc.canvas, list.get());
    EXPECT_EQ(rc.px(0, 0)[0], 33);  // the tab button shows the background under transparent pixels
    EXPECT_EQ(rc.px(1, 0)[0], 77);  // a push button what was drawn
}

// A button marked kControlOverBackground, drawn again and again as its fade steps and states
// change, shows the same pixels for the same state: its half-transparent pixel is blended over
// the window background each time (an unmarked one over its own earlier picture).
TEST(ControlDraw, ButtonOverBackgroundSameStateSamePixels) {
    auto normal = solid(2, 1, 0), hover = solid(2, 1, 100), pressed = solid(2, 1, 200);
    const uint8_t mask[2] = {128, 0};
    ListPtr list(createControlList(1));
    addButton(list.get(), 0, 0, 2, 1, kControlSmoothFade | kControlOverBackground, 1, normal.data(), hover.data(),
              pressed.data(), mask);
    setControlVisible(list.get(), 1, 1);
    RecordingCanvas rc(2, 1, 77, 33);   // something else in the back buffer; the background 33
    Control& c = list->items[0];
    // fade level, disabled, the pixel over background 33 through coverage 128
    const struct { int32_t fade; bool disabled; uint8_t expected; } kSteps[] = {
        {0, false, (33 * 127 + 0 * 128) / 255},    {50, false, (33 * 127 + 50 * 128) / 255},
        {100, false, (33 * 127 + 100 * 128) / 255}, {200, false, (33 * 127 + 200 * 128) / 255},
        {100, false, (33 * 127 + 100 * 128) / 255}, {0, false, (33 * 127 + 0 * 128) / 255},
        {0, true, (33 * 127 + 49 * 128) / 255},    {0, false, (33 * 127 + 0 * 128) / 255},
    };
    for (const auto& step : kSteps) {
        c.fadeLevel = step.fade;
        c.flags = step.disabled ? c.flags | kControlDisabled : c.flags & ~uint32_t(kControlDisabled);
        drawControlOn(rc.canvas, list->items, 0);
        EXPECT_EQ(rc.px(0, 0)[0], step.expected) << "fade " << step.fade << (step.disabled ? " disabled" : "");
        EXPECT_EQ(rc.px(1, 0)[0], 33) << "fade " << step.fade;   // wholly transparent: the background
    }
}

TEST(ControlDraw, NotDrawnTypesAndHidden) {
    ListPtr list(createControlList(8));
    addImageArea(list.get(), 0, 0, 2, 2, 0, 1, nullptr);
    addDragArea(list.get(), 0, 0, 2, 2, 0, 2, nullptr, nullptr, nullptr);
    addDragSourceArea(list.get(), 0, 0, 2, 2, 0, 3, 0, nullptr);
    addLabel(list.get(), 0, 0, 2, 2, 0, 4);
    addDragSource(list.get(), 0, 0, 2, 2, 0, 5, 0, nullptr, nullptr);
    auto img = solid(2, 2, 1);
    addButton(list.get(), 0, 0, 2, 2, 0, 6, img.data(), img.data(), img.data(), nullptr);  // stays hidden
    for (uint32_t id = 1; id <= 5; ++id) setControlVisible(list.get(), id, 1);
    RecordingCanvas rc(2, 2, 9);
    drawControlListOn(rc.canvas, list.get());
    EXPECT_TRUE(rc.invalidated.empty());
    EXPECT_EQ(rc.px(0, 0)[0], 9);
    ListPtr empty(createControlList(1));
    drawControlListOn(rc.canvas, empty.get());
    EXPECT_TRUE(rc.invalidated.empty());
}

TEST(ControlDraw, HoverFrameAndErase) {
    ListPtr list(createControlList(1));
    addImageArea(list.get(), 2, 2, 3, 2, 0, 1, nullptr);
    RecordingCanvas rc(8, 8, 0, 40);
    rc.canvas.hoverFrameColour = 0x0000FF;  // red in the low byte goes to byte 2
    list->items[0].fadeLevel = 100;
    drawHoverFrameOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(1, 1)[2], 255);
    EXPECT_EQ(rc.px(1, 1)[0], 0);
    EXPECT_EQ(rc.px(5, 4)[2], 255);
    EXPECT_EQ(rc.px(3, 3)[2], 0);  // inside: untouched
    ASSERT_EQ(rc.invalidated.size(), 1u);
    EXPECT_EQ(rc.invalidated[0].w, 5);
    list->items[0].fadeLevel = 0;
    drawHoverFrameOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(1, 1)[2], 40);  // the plain background again
    rc.px(3, 3)[0] = 123;
    eraseControlOn(rc.canvas, list->items, 0);  // hidden: left alone
    EXPECT_EQ(rc.px(3, 3)[0], 123);
    setControlVisible(list.get(), 1, 1);
    eraseControlOn(rc.canvas, list->items, 0);
    EXPECT_EQ(rc.px(3, 3)[0], 40);
}

// Controls partly or wholly off the buffer write nothing outside it.
TEST(ControlDraw, ClipsToTheBuffer) {
    auto img = solid(10, 10, 5, 6);
    std::vector<uint8_t> mask(10 * 10 * 8, 200);
    const int32_t positions[][2] = {{-5, -5}, {15, 15}, {-100, 3}, {8, -9}};
    for (const auto& p : positions) {
        ListPtr list(createControlList(6));
        addButton(list.get(), p[0], p[1], 10, 10, 0, 1, img.data(), img.data(), img.data(), mask.data());
        addTabButton(list.get(), p[0], p[1], 10, 10, 0, 2, 1, 0, 1, img.data(), img.data(), img.data(), img.data(),
                     img.data(), img.data(), mask.data());
        addChoiceButton(list.get(), p[0], p[1], 10, 10, 0, 3, 5, 6, 3, img.data(), img.data(), img.data(),
                        mask.data(), nullptr, 9, nullptr);
        addKnob(list.get(), p[0], p[1], 10, 10, 0, 4, 0, 10, 3, 8, 0, img.data(), nullptr, img.data(), mask.data(),
                nullptr);
        addScrollBar(list.get(), p[0], p[1], 10, 10, 0, 5, 0, 10, 2, 3, 4, img.data(), img.data(), img.data(),
                     mask.data(), mask.data(), mask.data(), nullptr);
        addSlider(list.get(), p[0], p[1], 10, 10, 0, 6, 0, 100, 50, 100, 0, img.data(), img.data(), img.data(),
                  nullptr, nullptr);
        setAllControlsVisible(list.get(), 1);
        RecordingCanvas rc(20, 20);
        drawControlListOn(rc.canvas, list.get());
        for (int32_t i = 0; i < list->count; ++i) {
            drawHoverFrameOn(rc.canvas, list->items, i);
            eraseControlOn(rc.canvas, list->items, i);
        }
        EXPECT_TRUE(rc.back.guardIntact());
        EXPECT_TRUE(rc.background.guardIntact());
    }
}

}  // namespace
