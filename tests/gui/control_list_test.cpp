// Control lists: the record layout, adders, re-configurers, lookups, accessors
// and the scroll-bar geometry.
#include "gui/control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lists come from createControlList, so the smart pointer has to release them with
// freeControlList; its default delete would not match.
struct ListDeleter {
    void operator()(ControlList* l) const { freeControlList(l); }
};
using ListPtr = std::unique_ptr<ControlList, ListDeleter>;

// The capacity must cover each control a test adds. An adder on a full list does nothing, and
// later checks by index would then read an entry that was never filled.
ListPtr makeList(int32_t capacity) { return ListPtr(createControlList(capacity)); }

// These tests compare image pointers and never draw, so four bytes do for whatever control size is
// given. Drawing a control built from them would read past the end.
const uint8_t kImg[4] = {1, 2, 3, 4};
const uint8_t kImg2[4] = {5, 6, 7, 8};

TEST(ControlList, CreateFindAndDuplicateIds) {
    ListPtr list = makeList(4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->capacity, 4);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(findControl(list.get(), 7), -1);
    addLabel(list.get(), 1, 2, 3, 4, 0, 7);
    addLabel(list.get(), 5, 6, 7, 8, 0, 9);
    // A duplicate id is accepted and takes its own entry. Calls by id then reach just the first
    // one, so items[2] stays hidden until the call that shows the whole list.
    addLabel(list.get(), 9, 9, 9, 9, 0, 7);
    EXPECT_EQ(findControl(list.get(), 7), 0);  // the lower index wins
    EXPECT_EQ(findControl(list.get(), 9), 1);
    setControlVisible(list.get(), 7, 1);
    EXPECT_EQ(list->items[0].visible, 1);
    EXPECT_EQ(list->items[2].visible, 0);
    setControlVisible(list.get(), 1234, 1);  // unknown id: nothing
    EXPECT_EQ(setAllControlsVisible(list.get(), 1), 3);
    EXPECT_EQ(list->items[2].visible, 1);
}

TEST(ControlList, FullListAdderDoesNothing) {
    ListPtr list = makeList(1);
    addButton(list.get(), 0, 0, 10, 10, 0, 1, kImg, kImg, kImg, nullptr);
    // The whole record is copied, so the comparison below notices a change in fields that no check
    // names.
    Control before = list->items[0];
    addButton(list.get(), 5, 5, 10, 10, 0, 2, kImg2, kImg2, kImg2, nullptr);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(findControl(list.get(), 2), -1);
    EXPECT_EQ(std::memcmp(&before, &list->items[0], sizeof(Control)), 0);
}

TEST(ControlAdders, CommonFieldsAndTypes) {
    ListPtr list = makeList(20);
    list->items[0].visible = 1;  // garbage that the adder must clear
    list->items[0].fadeLevel = 77;
    addButton(list.get(), 1, 2, 30, 40, 0x1, 100, kImg, kImg2, kImg, kImg2);
    const Control& b = list->items[0];
    EXPECT_EQ(b.visible, 0);
    EXPECT_EQ(b.x, 1);
    EXPECT_EQ(b.height, 40);
    EXPECT_EQ(b.type, kControlPushButton);
    EXPECT_EQ(b.flags, 0x1u);
    EXPECT_EQ(b.id, 100u);
    EXPECT_EQ(b.fadeLevel, 0);
    EXPECT_EQ(b.tooltip, -1);
    EXPECT_EQ(b.hoverImage, kImg2);
    EXPECT_EQ(b.alphaMask, kImg2);
    EXPECT_EQ(b.onNormalImage, nullptr);

    // The range is 10 to 110 over 200 pixels. The control stores the pixel offset in value, and
    // getSliderValue converts it back: 10 + 100 * 100 / 200 = 60.
    addSlider(list.get(), 0, 0, 10, 10, 0, 101, 10, 110, 200, 60, 0, kImg, kImg, kImg, nullptr, nullptr);
    EXPECT_EQ(list->items[1].type, kControlSlider);
    EXPECT_EQ(list->items[1].value, 100);  // (60 - 10) * 200 / 100
    EXPECT_EQ(getSliderValue(list.get(), 101), 60);

    // A knob takes its value directly, negative range included, and keeps its frame count, 8 here,
    // in extent.
    addKnob(list.get(), 0, 0, 80, 24, 0, 102, -5, 5, 3, 8, 0, kImg, kImg, kImg2, kImg, nullptr);
    EXPECT_EQ(list->items[2].type, kControlKnob);
    EXPECT_EQ(getKnobValue(list.get(), 102), 3);
    EXPECT_EQ(getKnobMin(list.get(), 102), -5);
    EXPECT_EQ(getKnobMax(list.get(), 102), 5);
    EXPECT_EQ(list->items[2].extent, 8u);

    addTabButton(list.get(), 0, 0, 10, 10, 0, 103, 1, 2, 3, kImg, kImg, kImg, kImg2, kImg2, kImg2, nullptr);
    EXPECT_EQ(list->items[3].type, kControlTabButton);
    EXPECT_EQ(list->items[3].groupIndex, 2);
    EXPECT_EQ(list->items[3].onPressedImage, kImg2);

    char16_t buf[8] = u"abc";
    // The control stores the caller's pointer rather than a copy of the text, so the buffer must
    // stay alive for as long as the control uses it.
    addTextField(list.get(), 0, 0, 50, 12, 0x400, 104, buf, 8, nullptr, 0xFFFFFF, 0x202020, nullptr, 8);
    const Control& t = list->items[4];
    EXPECT_EQ(t.type, kControlTextField);
    EXPECT_EQ(t.text, buf);
    EXPECT_EQ(t.extent, 8u);
    EXPECT_EQ(t.fillColor, 0x202020u);
}

TEST(ControlAdders, ChoiceButtonSelection) {
    ListPtr list = makeList(4);
    // The table has to come from memAlloc because resetChoiceButton frees it when another table
    // replaces it; an array on the stack would break there.
    auto* table = static_cast<int32_t*>(memAlloc(3 * sizeof(int32_t)));
    table[0] = 10;
    table[1] = 20;
    table[2] = 30;
    // The value 20 is looked up in the table and its index is stored, so selectedIndex becomes 1
    // while getChoiceValue still answers 20.
    addChoiceButton(list.get(), 0, 0, 50, 20, 0, 1, 20, 3, 1, kImg, kImg, kImg, nullptr, nullptr, 9, table);
    EXPECT_EQ(list->items[0].selectedIndex, 1);
    EXPECT_EQ(getChoiceValue(list.get(), 1), 20);
    setChoiceValue(nullptr, list.get(), 1, 99);  // no entry: selection stays
    EXPECT_EQ(list->items[0].selectedIndex, 1);
    setChoiceValue(nullptr, list.get(), 1, 30);
    EXPECT_EQ(list->items[0].selectedIndex, 2);
    addChoiceButton(list.get(), 0, 0, 50, 20, 0, 2, 77, 3, 1, kImg, kImg, kImg, nullptr, nullptr, 9, table);
    EXPECT_EQ(list->items[1].selectedIndex, 0);  // unknown value selects entry 0
    // Both buttons were given the same table. Dropping this pointer leaves items[0] as its one
    // holder before the reset below frees it.
    list->items[1].valueTable = nullptr;
    // Without a table the value itself is the index, so 2 selects entry 2.
    addChoiceButton(list.get(), 0, 0, 50, 20, 0, 3, 2, 3, 1, kImg, kImg, kImg, nullptr, nullptr, 9, nullptr);
    EXPECT_EQ(list->items[2].selectedIndex, 2);

    // Re-configuring: -1 keeps selection and entry count; a new table frees the old one.
    list->items[0].tooltip = 55;
    list->items[0].visible = 1;
    // The keep values are different from nullptr, which would empty a slot. Position and size have
    // no such value here and are replaced at once.
    resetChoiceButton(list.get(), 5, 6, 50, 20, 0, 1, -1, -1, 1, keepImage(), keepImage(), keepImage(),
                      keepImage(), keepPointer<const uint8_t* const*>(), -1, keepPointer<int32_t*>());
    EXPECT_EQ(list->items[0].selectedIndex, 2);
    EXPECT_EQ(list->items[0].groupSize, 3);
    EXPECT_EQ(list->items[0].valueTable, table);
    EXPECT_EQ(list->items[0].tooltip, 55);
    EXPECT_EQ(list->items[0].visible, 1);
    EXPECT_EQ(list->items[0].x, 5);
    auto* table2 = static_cast<int32_t*>(memAlloc(2 * sizeof(int32_t)));
    table2[0] = 7;
    table2[1] = 8;
    // The value 8 is searched in the new table, where it has index 1. After this call the pointer
    // in table is dangling and must not be read or freed again.
    resetChoiceButton(list.get(), 5, 6, 50, 20, 0, 1, 8, 2, 1, keepImage(), keepImage(), keepImage(),
                      keepImage(), keepPointer<const uint8_t* const*>(), -1, table2);  // frees `table`
    EXPECT_EQ(list->items[0].valueTable, table2);
    EXPECT_EQ(list->items[0].selectedIndex, 1);
    // The test frees the table in use by hand; the list itself is released later, when its ListPtr
    // goes out of scope.
    memFree(table2);
}

TEST(ControlReconfigurers, KeepVisibilityTooltipAndTextFields) {
    ListPtr list = makeList(4);
    char16_t buf[4] = u"x";
    addTextField(list.get(), 0, 0, 50, 12, 0x400, 5, buf, 4, nullptr, 1, 2, nullptr, 8);
    list->items[0].visible = 1;
    list->items[0].tooltip = 12;
    // Turning the text field into a label keeps the text pointer and its capacity but clears
    // extent, which the text field had set to 8.
    resetLabel(list.get(), 3, 4, 60, 14, 0x800, 5);
    const Control& c = list->items[0];
    EXPECT_EQ(c.type, kControlLabel);
    EXPECT_EQ(c.text, buf);
    EXPECT_EQ(c.textCapacity, 4);
    EXPECT_EQ(c.extent, 0u);
    EXPECT_EQ(c.visible, 1);
    EXPECT_EQ(c.tooltip, 12);

    // Unlike the label, a drag source loses its tooltip on reset; visibility survives in both
    // cases.
    resetDragSource(list.get(), 0, 0, 5, 5, 0, 5, 40, nullptr, nullptr);
    EXPECT_EQ(list->items[0].type, kControlDragSource);
    EXPECT_EQ(list->items[0].tooltip, -1);
    EXPECT_EQ(list->items[0].visible, 1);

    addButton(list.get(), 0, 0, 10, 10, 0, 6, kImg, kImg, kImg, nullptr);
    // keepImage leaves the old picture in its slot, while a plain nullptr is stored as given and
    // removes the pressed picture.
    resetButton(list.get(), 1, 1, 11, 11, 0, 6, keepImage(), kImg2, nullptr, keepImage());
    EXPECT_EQ(list->items[1].normalImage, kImg);
    EXPECT_EQ(list->items[1].hoverImage, kImg2);
    EXPECT_EQ(list->items[1].pressedImage, nullptr);
    EXPECT_EQ(list->items[1].width, 11);

    moveControl(list.get(), 40, 50, 6);
    EXPECT_EQ(list->items[1].x, 40);
    moveControl(list.get(), 40, 50, 999);  // unknown id: nothing
    int32_t x = -1, y = -1, w = -1, h = -1;
    // The x comes from moveControl and the width from the earlier reset, since moving changes the
    // position and not the size.
    getControlRect(list.get(), 6, &x, &y, &w, &h);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(w, 11);
}

struct ScrollCase {
    int32_t length, position, total, visible, cap;
    int32_t storedTotal, thumbOffset;
};

// In the second row the thumb is 200 * 20 / 100 = 40 long, which leaves 160 pixels of travel for
// 80 hidden entries, so position 40 gives offset 80. In the last row the proportional length is 0,
// the minimum of 25 applies, and 10 * 25 / 999 rounds down to 0.
TEST(ScrollBar, AdderGeometry) {
    const ScrollCase cases[] = {
        {200, 0, 100, 20, 12, 100, 0},
        {200, 40, 100, 20, 12, 100, 40 * (200 - 40) / 80},  // thumb 40
        {200, 0, 0, 20, 12, 1, 0},                        // total 0 stored as 1
        {200, 90, 100, 20, 12, 100, 0},                   // past the end: offset 0
        {50, 10, 1000, 1, 12, 1000, 10 * (50 - 25) / 999},  // thumb at least 2 * cap + 1
    };
    for (const ScrollCase& s : cases) {
        ListPtr list = makeList(1);
        addScrollBar(list.get(), 0, 0, s.length, 12, 0, 1, s.position, s.total, s.visible, s.cap, 3, kImg, kImg,
                     kImg, kImg, kImg, kImg, nullptr);
        EXPECT_EQ(list->items[0].total, s.storedTotal);
        EXPECT_EQ(list->items[0].thumbOffset, s.thumbOffset) << s.position << " " << s.total;
        // The six images and masks belong to the thumb pieces; the general alphaMask stays empty
        // for a scroll bar.
        EXPECT_EQ(list->items[0].alphaMask, nullptr);
    }
    // The arguments are bar length, visible count, total and cap size. In the second call the
    // minimum 2 * 60 + 1 = 121 is longer than the bar itself, so callers cannot assume that the
    // thumb fits.
    EXPECT_EQ(scrollThumbLength(100, 200, 100, 12), 100);  // visible >= total: whole bar
    EXPECT_EQ(scrollThumbLength(100, 0, 100, 60), 121);    // lower bound wins past the bar
    EXPECT_EQ(scrollThumbLength(100, 5, 0, 12), 100);      // total 0 does not divide
}

TEST(ScrollBar, ResetRangeAndTotal) {
    ListPtr list = makeList(1);
    addScrollBar(list.get(), 0, 0, 12, 200, 0, 1, 0, 100, 20, 12, 4, kImg, kImg, kImg, kImg, kImg, kImg, nullptr);
    // Reset clamps the position to 100 - 20 = 80, whereas the adder gives a position past the end
    // the offset 0.
    resetScrollBar(list.get(), 0, 0, 12, 200, 0, 1, 90, 100, 20, 12, 4, kImg, kImg, kImg, kImg, kImg, kImg, nullptr);
    EXPECT_EQ(list->items[0].position, 80);
    EXPECT_EQ(list->items[0].thumbOffset, 160);  // thumb 40 at the end of 200

    // The order here is visible count, position, total, unlike the adder's position, total,
    // visible. Position 500 is clamped to 80.
    setScrollRange(nullptr, list.get(), 1, 20, 500, 100);  // clamps and puts the thumb at the end
    EXPECT_EQ(list->items[0].position, 80);
    EXPECT_EQ(list->items[0].thumbOffset, 160);
    // With 200 visible of 100 entries nothing can scroll, so position 5 falls back to 0.
    setScrollRange(nullptr, list.get(), 1, 200, 5, 100);  // all visible
    EXPECT_EQ(list->items[0].position, 0);
    EXPECT_EQ(list->items[0].thumbOffset, 0);
    // The thumb is 40 long again, and 40 * 160 / 80 = 80.
    setScrollRange(nullptr, list.get(), 1, 20, 40, 100);
    EXPECT_EQ(list->items[0].thumbOffset, 80);

    // Changing the total leaves the old offset in place until the position is set again, so the
    // two do not match in between.
    setScrollTotal(nullptr, list.get(), 1, 200);  // thumb does not move
    EXPECT_EQ(list->items[0].thumbOffset, 80);
    EXPECT_EQ(getScrollTotal(list.get(), 1), 200);
    // With 200 entries the proportional thumb is 200 * 20 / 200 = 20, below the minimum of 25. The
    // travel is therefore 175 pixels for 180 hidden entries, and 7000 / 180 rounds down to 38.
    setScrollPosition(nullptr, list.get(), 1, 40);  // recomputed: thumb 2 * 12 + 1, 40 * 175 / 180
    EXPECT_EQ(list->items[0].thumbOffset, 38);
    EXPECT_EQ(getScrollPosition(list.get(), 1), 40);
}

TEST(ControlAccessors, RadioGroupsAndToggles) {
    ListPtr list = makeList(6);
    // The label takes index 0, so the radio buttons 60, 61 and 62 sit at indices 1 to 3.
    addLabel(list.get(), 0, 0, 1, 1, 0, 50);
    // A radio button knows its place in the group and the group's size, not a group name. Members
    // must therefore be added one after another in order, or selecting one would clear the wrong
    // entries.
    for (int g = 0; g < 3; ++g)
        addRadioButton(list.get(), 0, 0, 1, 1, 0, 60 + g, g == 0, g, 3, kImg, kImg, kImg, kImg, kImg, kImg,
                       nullptr);
    addRadioButton(list.get(), 0, 0, 1, 1, 0, 70, 0, 0, 1, kImg, kImg, kImg, kImg, kImg, kImg, nullptr);
    selectRadioButton(nullptr, list.get(), 62);
    EXPECT_EQ(list->items[1].checked, 0);
    EXPECT_EQ(list->items[3].checked, 1);
    // The second argument is a list index, not an id. Index 2 is the middle button, and any member
    // of the group leads to the checked one.
    EXPECT_EQ(getCheckedRadioId(list.get(), 2), 62);
    selectRadioButton(nullptr, list.get(), 70);  // a group of one
    EXPECT_EQ(list->items[4].checked, 1);
    // Again an index. The return value counts the buttons changed, and button 70, next to the
    // group but outside it, must keep its flags.
    EXPECT_EQ(setRadioGroupDisabled(nullptr, list.get(), 2, 1), 3);
    EXPECT_TRUE(list->items[1].flags & kControlDisabled);
    EXPECT_FALSE(list->items[4].flags & kControlDisabled);
    EXPECT_EQ(setRadioGroupDisabled(nullptr, list.get(), 2, 0), 3);
    EXPECT_FALSE(list->items[3].flags & kControlDisabled);

    setToggleState(nullptr, list.get(), 61, 1);
    EXPECT_EQ(getToggleState(list.get(), 61), 1);
    setControlDisabled(nullptr, list.get(), 50, 1);
    EXPECT_EQ(list->items[0].flags, uint32_t(kControlDisabled));
}

TEST(ControlAccessors, TextFieldBufferAndSlider) {
    ListPtr list = makeList(3);
    addTextField(list.get(), 0, 0, 50, 12, 0, 1, nullptr, 0, nullptr, 0, 0, nullptr, 8);
    char16_t buf[4] = {u'a', u'b', u'c', u'd'};
    // The pointer is stored even with capacity 0, but there is no last character to overwrite.
    setTextFieldBuffer(nullptr, list.get(), 1, buf, 0);  // capacity 0: nothing written
    EXPECT_EQ(buf[3], u'd');
    EXPECT_EQ(list->items[0].text, buf);
    // The terminator goes into the last slot, capacity - 1, so the text is cut to "abc" and the
    // final letter is lost.
    setTextFieldBuffer(nullptr, list.get(), 1, buf, 4);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(list->items[0].textCapacity, 4);

    // Value 50 of 0 to 100 on a track of 50 pixels is stored as offset 25, and the value 100 set
    // next lies at 50.
    addSlider(list.get(), 0, 0, 10, 10, 0, 2, 0, 100, 50, 50, 0, kImg, kImg, kImg, nullptr, nullptr);
    EXPECT_EQ(list->items[1].value, 25);
    setSliderValue(nullptr, list.get(), 2, 100);
    EXPECT_EQ(list->items[1].value, 50);
    // Keeping the value means recomputing the stored offset: 100 * 50 / 200 = 25. An offset left
    // at 50 would now read as 200.
    setSliderMax(nullptr, list.get(), 2, 200);  // the value 100 stays where it lies in the new range
    EXPECT_EQ(getSliderValue(list.get(), 2), 100);
    EXPECT_EQ(list->items[1].value, 25);
}

}  // namespace
