// The modal loops of knobs, sliders, scroll thumbs, text fields, pop-up
// choosers and drag and drop, driven by scripted input on a shown window.
#include "scripted_input.h"

#include "gui/gui.h"
#include "gui/interaction_loops.h"

#include <string>

namespace {

using S = ScriptedInput;

// The area callbacks of a menu take the record's address where moves take a position.
ControlAreaCallback toControlCallbackArea(PopupMenuCallback f) { return reinterpret_cast<ControlAreaCallback>(reinterpret_cast<void (*)()>(f)); }

std::vector<int32_t> valueCalls;
void recordValue(Control*, int32_t, int32_t value) { valueCalls.push_back(value); }

struct LoopsTest : ScriptedWindowFixture {
    int32_t refX() const { return window->width / 2; }
    int32_t refY() const { return window->height / 2; }
    int32_t addTestKnob(int32_t value) {
        valueCalls.clear();
        addKnob(list, 100, 100, 40, 40, 0, 7, 0, 50, value, 1, 0, nullptr, nullptr, nullptr, nullptr, recordValue);
        list->items[list->count - 1].visible = 1;
        return list->count - 1;
    }
};

}  // namespace

TEST_F(LoopsTest, KnobDraggedToItsMaximumAndCancelledWithTheRightButton) {
    const int32_t k = addTestKnob(10);
    S::leftDown(110, 110);
    S::move(refX() + 30, refY());  // 40
    S::move(refX() + 30, refY());  // 70, held at the maximum 50
    S::move(refX() + 20, refY());  // still beyond the maximum: no change, the pointer is not parked
    S::move(refX() - 3, refY());   // back past the reference point: 47
    S::move(refX(), refY());       // the park itself reports nothing
    S::rightDown(refX(), refY());  // cancel
    GuiEvent e = waitEvent(window, list, 0);
    EXPECT_EQ(e.code, kGuiEventLeftDown);
    EXPECT_EQ(e.control, k);
    EXPECT_EQ((std::vector<int32_t>{40, 50, 47, 10}), valueCalls);
    EXPECT_EQ(list->items[k].value, 10);
    EXPECT_EQ(list->items[k].checked, 0);
    EXPECT_EQ(window->pressedControl, -1);
}

TEST_F(LoopsTest, KnobReleasedKeepsTheValueTheCallbackLeft) {
    const int32_t k = addTestKnob(0);
    S::leftDown(110, 110);
    S::move(refX(), refY() + 9);  // vertical move on a horizontal knob: nothing
    S::move(refX() + 5, refY());
    S::leftUp(refX(), refY());
    waitEvent(window, list, 0);
    EXPECT_EQ((std::vector<int32_t>{5}), valueCalls);
    EXPECT_EQ(list->items[k].value, 5);
}

TEST_F(LoopsTest, WheelAndKeysInKeyMode) {
    const int32_t one = 1;
    knobModeSetting = &one;
    const int32_t k = addTestKnob(10);
    S::leftDown(110, 110);
    S::leftUp(110, 110);  // the release of the opening press is ignored
    S::wheel(120, 110, 110);
    S::wheel(-120, 110, 110);
    S::wheel(120, 110, 110);
    S::wheel(120, 110, 110);
    S::key(kVkEscape);  // does nothing
    S::key(kVkUp);
    S::key(kVkLeft);
    S::key(kVkRight);
    S::key(kVkReturn);
    waitEvent(window, list, 0);
    EXPECT_EQ((std::vector<int32_t>{11, 10, 11, 12, 13, 12, 13}), valueCalls);
    EXPECT_EQ(list->items[k].value, 13);
    EXPECT_EQ(list->items[k].checked, 0);

    valueCalls.clear();  // a right press cancels back to the start value
    S::leftDown(110, 110);
    S::wheel(-120, 110, 110);
    S::rightDown(110, 110);
    waitEvent(window, list, 0);
    EXPECT_EQ((std::vector<int32_t>{12, 13}), valueCalls);
    EXPECT_EQ(list->items[k].value, 13);
    knobModeSetting = nullptr;
}

namespace {
int32_t changeCalls = 0;
int32_t sliderValueSeen = -1;
ControlList* sliderList = nullptr;
void countChange() {
    ++changeCalls;
    sliderValueSeen = sliderList->items[0].value;
}
}  // namespace

TEST_F(LoopsTest, SliderFollowsThePointerWithinItsTrack) {
    addSlider(list, 200, 300, 10, 20, 0, 9, 0, 100, 80, 30, 0, nullptr, nullptr, nullptr, nullptr, countChange);
    list->items[0].visible = 1;
    sliderList = list;
    changeCalls = 0;
    S::leftDown(228, 305);  // on the thumb: 30 of 0..100 on the 80-pixel track is 24
    S::move(229, 305);      // the anchor
    S::move(239, 305);      // +10: 34
    S::move(400, 305);      // limited to the track length 80
    S::leftUp(400, 305);
    waitEvent(window, list, 0);
    EXPECT_EQ(changeCalls, 2);
    EXPECT_EQ(sliderValueSeen, 80);
    EXPECT_EQ(list->items[0].value, 80);
}

TEST_F(LoopsTest, ScrollThumbWithEverythingVisibleKeepsPositionZero) {
    addScrollBar(list, 600, 100, 16, 200, 0, 11, 0, 5, 10, 4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
    list->items[0].visible = 1;
    S::leftDown(605, 150);
    S::move(605, 151);
    S::move(605, 190);
    S::leftUp(605, 190);
    waitEvent(window, list, 0);
    EXPECT_EQ(list->items[0].position, 0);
    EXPECT_EQ(list->items[0].thumbOffset, 0);
}

// ---- Text fields --------------------------------------------------------------------

namespace {

struct TextFieldTest : LoopsTest {
    GuiFont font{};
    char16_t first[12] = u"hello";
    char16_t second[8] = u"42";
    void SetUp() override {
        LoopsTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(initFontSystem());
        GuiFontSpec spec{-11, 400, 0, u"Tahoma"};
        ASSERT_TRUE(createGuiFont(&font, spec));
        const uint8_t* pieces[8] = {};
        addTextField(list, 100, 100, 200, 20, kControlAlignLeft, 1, first, 12, &font, 0xFFFFFF, 0x000000, pieces, 0);
        addTextField(list, 100, 140, 200, 20, kControlAlignRight | kControlFilterInteger, 2, second, 8, &font,
                     0xFFFFFF, 0, pieces, 0);
        setAllControlsVisible(list, 1);
    }
    void TearDown() override {
        freeGuiFont(&font);
        LoopsTest::TearDown();
    }
};

}  // namespace

TEST_F(TextFieldTest, HomeEndDeleteTypingAndTheBufferEnd) {
    S::click(290, 110);  // right of the text: the caret at its end
    S::key(kVkDelete);   // at the end: nothing
    S::key(kVkHome);
    S::type(u"X");
    S::key(kVkEnd);
    S::type(u"!");
    S::key(kVkLeft);
    S::key(kVkLeft);
    S::key(kVkDelete);  // removes the "o"
    S::key(kVkEnd);
    S::type(u"abcdefgh");  // the buffer holds 11 units: the rest falls off
    S::key(kVkReturn);
    GuiEvent e = nextEvent();
    EXPECT_EQ(e.code, kGuiEventLeftUp);
    EXPECT_EQ(e.control, 0);
    EXPECT_EQ(std::u16string(first), u"Xhell!abcde");
    EXPECT_EQ(first[11], 0);
    EXPECT_EQ(window->pressedControl, -1);
}

TEST_F(TextFieldTest, FiltersBackspaceAndEscape) {
    S::click(299, 150);
    S::type(u"a7\u00B0,");  // the whole-number filter keeps 7 and the degree sign
    S::character(8);        // Backspace
    S::key(kVkReturn);
    nextEvent();
    EXPECT_EQ(std::u16string(second), u"427");
    S::click(299, 150);
    S::type(u"99");
    S::key(kVkEscape);  // back to the text from before the edit, still a click for the field
    GuiEvent e = nextEvent();
    EXPECT_EQ(e.code, kGuiEventLeftUp);
    EXPECT_EQ(e.control, 1);
    EXPECT_EQ(std::u16string(second), u"427");
}

TEST_F(TextFieldTest, TabWrapsToTheFirstFieldAndClicksHandOver) {
    S::click(299, 150);  // the last field
    S::key(kVkTab);
    S::type(u"?");
    S::key(kVkReturn);
    GuiEvent e = nextEvent();
    EXPECT_EQ(e.control, 1);  // the edited field is reported first
    EXPECT_EQ(window->focusRow, 1);
    e = nextEvent();  // then the first field is edited
    EXPECT_EQ(e.code, kGuiEventLeftUp);
    EXPECT_EQ(e.control, 0);
    EXPECT_EQ(std::u16string(first), u"hello?");
    // A click on the other field while editing ends this edit and starts that one.
    S::click(290, 110);
    S::leftDown(299, 150);
    S::leftUp(299, 150);
    S::type(u"1");
    S::key(kVkReturn);
    e = nextEvent();
    EXPECT_EQ(e.control, 0);
    e = nextEvent();
    EXPECT_EQ(e.control, 1);
    EXPECT_EQ(std::u16string(second), u"421");
}

TEST_F(TextFieldTest, CopyAndPasteThroughTheClipboard) {
    S::click(290, 110);
    S::character(3);  // Ctrl+C: "hello"
    S::key(kVkReturn);
    nextEvent();
    S::click(299, 150);
    S::character(22);  // Ctrl+V into the number field: unfiltered
    S::type(u"56");    // the caret stands at the end of the pasted text; 7 units fit
    S::key(kVkReturn);
    nextEvent();
    EXPECT_EQ(std::u16string(second), u"hello56");
    EXPECT_EQ(list->items[1].total, 7);
}

TEST(TextFieldLogic, FilterTable) {
    struct Case { uint32_t flags; const char16_t* accepted; const char16_t* refused; };
    const Case cases[] = {
        {kControlFilterInteger, u"0123456789-%\u00B0", u"a.,:N"},
        {kControlFilterDecimal, u"09-.%\u00B0", u"a,:N"},
        {kControlFilterTime, u"12:30.5", u"a-N%"},
        {kControlFilterCoordinate, u"47.5NWSOEnwsoe-%\u00B0", u",:aZ"},
        {0, u"a,:N", u""},
    };
    for (const Case& c : cases) {
        for (const char16_t* p = c.accepted; *p; ++p) EXPECT_TRUE(textFieldAccepts(c.flags, *p)) << c.flags;
        for (const char16_t* p = c.refused; *p; ++p) EXPECT_FALSE(textFieldAccepts(c.flags, *p)) << c.flags;
    }
}

// ---- Pop-up choosers ----------------------------------------------------------------

namespace {

// A one-column sheet of `rows` cells of w x h, each cell filled with grey `base + row`.
std::vector<uint8_t> makeSheet(int32_t w, int32_t h, int32_t rows, uint8_t base) {
    std::vector<uint8_t> s(size_t(w) * h * rows * 3);
    for (int32_t r = 0; r < rows; ++r)
        for (size_t k = 0; k < size_t(w) * h * 3; ++k) s[size_t(r) * w * h * 3 + k] = uint8_t(base + r);
    return s;
}

}  // namespace

TEST_F(LoopsTest, ChoiceListAtTheBottomEdgeMovesUpAndEscapeKeepsTheChoice) {
    const int32_t w = 80, h = 20, rows = 6, m = 4;
    auto normal = makeSheet(w, h, rows, 10), hover = makeSheet(w, h, rows, 100), selected = makeSheet(w, h, rows, 200);
    const uint8_t* pieces[8] = {};
    addChoiceButton(list, 300, 700, w, h, 0, 5, 1, rows, 1, nullptr, nullptr, nullptr, nullptr, pieces, m, nullptr);
    Control& c = list->items[0];
    c.visible = 1;
    c.onNormalImage = normal.data();
    c.onHoverImage = hover.data();
    c.onPressedImage = selected.data();
    c.selectedIndex = 1;
    const uint32_t under = pixel(310, 710);
    // The grid would start at 680 and end at 800: it moves up so that the frame ends at 720.
    const int32_t gy = 720 - rows * h - m;
    S::click(310, 705);
    S::move(310, gy + 3 * h + 5);  // entry 3 under the pointer
    S::key(kVkEscape);
    waitEvent(window, list, 0);
    EXPECT_EQ(c.selectedIndex, 1);
    EXPECT_EQ(pixel(310, 710), under);  // the screen is restored

    // Open again: entry 1 from the selection sheet, entry 4 under the pointer
    // from the hover sheet, the others plain; a click picks entry 4.
    uint32_t cells[3] = {};
    ScriptedInput::onProbe() = [&] {
        cells[0] = pixel(310, gy + 1 * h + 5);
        cells[1] = pixel(310, gy + 4 * h + 5);
        cells[2] = pixel(310, gy + 2 * h + 5);
    };
    S::click(310, 705);
    S::move(310, gy + 4 * h + 5);
    S::probe();
    S::leftUp(310, gy + 4 * h + 5);
    waitEvent(window, list, 0);
    EXPECT_EQ(cells[0], 201u * 0x010101u);
    EXPECT_EQ(cells[1], 104u * 0x010101u);
    EXPECT_EQ(cells[2], 12u * 0x010101u);
    EXPECT_EQ(c.selectedIndex, 4);
}

TEST_F(LoopsTest, ListGridPicksTheEntryUnderTheRelease) {
    const int32_t w = 30, h = 30;
    auto normal = makeSheet(w * 2, h, 2, 10), hover = makeSheet(w * 2, h, 2, 100);
    addListButton(list, 990, 100, w, h, 0, 6, 0, 2, 2, nullptr, hover.data(), normal.data(), nullptr);
    list->items[0].visible = 1;
    // 2 x 2 cells from x 990 would end at 1050: the grid moves left to 964.
    S::leftDown(995, 105);
    S::move(964 + 45, 100 + 45);  // column 1, row 1
    S::leftUp(964 + 45, 100 + 45);
    waitEvent(window, list, 0);
    EXPECT_EQ(list->items[0].selectedIndex, 3);
}

// ---- Drag and drop ----------------------------------------------------------------

namespace {

struct Notification { int32_t target, code; };
std::vector<Notification> notifications;
int32_t acceptingTarget = -1;
int32_t recordDrop(Control*, int32_t, int32_t target, int32_t code) {
    notifications.push_back({target, code});
    return code == kDropQuery && target == acceptingTarget ? 1 : 0;
}
uint32_t dragPixels[10 * 10];
DragImage copyTestImage(Control*, int32_t) {
    for (uint32_t& p : dragPixels) p = 0x00C08040;
    return DragImage{10, 10, dragPixels};
}
int32_t releasedImages = 0;
void releaseTestImage(DragImage*) { ++releasedImages; }

struct DragTest : LoopsTest {
    int32_t source = 0, accepting = 1, refusing = 2;
    void SetUp() override {
        LoopsTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        addDragSource(list, 50, 400, 40, 40, 0, 20, 0, recordDrop, nullptr);
        addImageArea(list, 300, 400, 50, 50, kControlDropTarget, 21, nullptr);
        addImageArea(list, 400, 400, 50, 50, kControlDropTarget, 22, nullptr);
        setAllControlsVisible(list, 1);
        acceptingTarget = accepting;
        notifications.clear();
        releasedImages = 0;
        dragImageSource = DragImageSource{copyTestImage, releaseTestImage};
    }
    void TearDown() override {
        dragImageSource = DragImageSource{nullptr, nullptr};
        LoopsTest::TearDown();
    }
};

}  // namespace

TEST_F(DragTest, DropSequenceSendsTheNotificationCodes) {
    const uint32_t before = pixel(420, 420);
    uint32_t during = 0;
    ScriptedInput::onProbe() = [&] { during = pixel(420, 420); };
    S::leftDown(60, 410);
    S::move(320, 420);  // over the accepting place: started, query accepted, no image
    S::move(420, 420);  // over the refusing place: left, query refused, image drawn
    S::probe();
    S::leftUp(420, 420);
    GuiEvent e = waitEvent(window, list, 0);
    EXPECT_EQ(e.code, kGuiEventLeftDown);
    EXPECT_EQ(e.dragResult, 2);
    const std::vector<std::pair<int32_t, int32_t>> want = {
        {accepting, kDropStarted}, {accepting, kDropQuery}, {accepting, kDropLeft}, {refusing, kDropQuery},
        {refusing, kDropQuery},    {refusing, kDropQuery},  {accepting, kDropDropped}};  // once the drag
    // has started, every message (the probe too) asks again
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const Notification& n : notifications) got.push_back({n.target, n.code});
    EXPECT_EQ(got, want);
    EXPECT_EQ(list->items[source].selectedIndex, refusing);
    EXPECT_EQ(list->items[source].pressX, 420);
    EXPECT_EQ(during, 0x00C08040u);        // the opaque drag image under the pointer
    EXPECT_EQ(pixel(420, 420), before);    // and gone after the drop
    EXPECT_EQ(releasedImages, 1);
}

TEST_F(DragTest, PressAndReleaseWithoutMovingIsAClick) {
    S::leftDown(60, 410);
    S::timer();
    S::leftUp(60, 410);
    GuiEvent e = waitEvent(window, list, 0);
    EXPECT_EQ(e.dragResult, 1);
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(list->items[source].selectedIndex, -1);
}

TEST(DragImageDrawing, OpacityBlendAndClippedSaveAndRestore) {
    // A 4 x 2 image centred at (0, 0) of a 4 x 4 window: only its right half lies inside.
    uint32_t back[16];
    for (int k = 0; k < 16; ++k) back[k] = 0xAA000000u | uint32_t(k * 10);
    GuiWindow w{};
    w.backBuffer = back;
    w.width = w.height = 4;
    w.stride = 4;
    uint32_t pixels[8], saved[8] = {};
    for (uint32_t& p : pixels) p = 0x00C8C8C8;
    DragImage image{4, 2, pixels}, under{4, 2, saved};
    uint32_t original[16];
    std::copy(back, back + 16, original);
    drawDragImage(&w, &image, &under, 0, 0, 75);
    // Rows -1 and 0, columns -2 .. 1: window pixels (0, 0) and (1, 0) change.
    EXPECT_EQ(back[0], 0xAA000000u | ((0 * 25 + 200 * 75) / 100 * 0x010101u));
    EXPECT_EQ(back[1] & 0xFF, uint32_t((10 * 25 + 200 * 75) / 100));
    EXPECT_EQ(back[1] >> 24, 0xAAu);  // the fourth byte is kept
    EXPECT_EQ(back[2], original[2]);
    EXPECT_EQ(saved[6], original[0]);  // image row 1, column 2
    EXPECT_EQ(saved[0], 0u);           // outside: not saved
    eraseDragImage(&w, &under, 0, 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(back[k], original[k]) << k;
}

TEST_F(LoopsTest, ChoiceListTooTallOpensTheSelectionListAfterTheRelease) {
    const int32_t w = 80, h = 24, rows = 40;  // 40 x 24 + 2 x 9 > 720
    auto normal = makeSheet(w, h, rows, 10), hover = makeSheet(w, h, rows, 100), selected = makeSheet(w, h, rows, 200);
    const uint8_t* pieces[8] = {};
    addChoiceButton(list, 300, 300, w, h, 0, 5, 0, rows, 1, nullptr, nullptr, nullptr, nullptr, pieces, 9, nullptr);
    Control& c = list->items[0];
    c.visible = 1;
    c.onNormalImage = normal.data();
    c.onHoverImage = hover.data();
    c.onPressedImage = selected.data();
    c.selectedIndex = 0;
    // The list: 29 rows of 24 from y 9, centred; entries 0..28 shown.
    const int32_t x = (1024 - w) / 2 + 5;
    uint32_t row3 = 0;
    ScriptedInput::onProbe() = [&] { row3 = pixel(x, 9 + 3 * h + 2); };
    S::leftDown(310, 310);
    S::move(x, 9 + 3 * h + 2);  // ignored until the button is up
    S::leftUp(310, 310);
    S::move(x, 9 + 3 * h + 2);
    S::probe();
    S::key(kVkDown);
    S::key(kVkReturn);
    waitEvent(window, list, 0);
    EXPECT_EQ(row3, 103u * 0x010101u);
    EXPECT_EQ(c.selectedIndex, 4);
}

namespace {

std::vector<uint8_t> menuNormal, menuHover;
int32_t menuChoice = -2;
void describeMenu(Control*, int32_t, int32_t code, PopupMenuSpec* spec, int32_t, int32_t, int32_t, int32_t) {
    ASSERT_EQ(code, 64);
    spec->normalSheet = menuNormal.data();
    spec->hoverSheet = menuHover.data();
    spec->x = 500, spec->y = 200;
    spec->cellWidth = 60, spec->cellHeight = 20;
    spec->columns = 1, spec->rows = 3;
    spec->selectedIndex = 1;
}
void menuClosed(Control*, int32_t, int32_t, PopupMenuSpec* spec, int32_t, int32_t, int32_t, int32_t) {
    menuChoice = spec->selectedIndex;
}

}  // namespace

TEST_F(LoopsTest, AreaMenuIgnoresTheRightReleaseAndReportsTheChoice) {
    menuNormal = makeSheet(60, 20, 3, 10);
    menuHover = makeSheet(60, 20, 3, 100);
    addDragArea(list, 480, 190, 100, 60, kControlAreaMenu, 30, toControlCallbackArea(describeMenu), nullptr,
                toControlCallbackArea(menuClosed));
    list->items[0].visible = 1;
    menuChoice = -2;
    // Entry 1 lies at (500, 200): the grid starts at y 180.
    S::rightDown(510, 205);
    S::rightUp(510, 205);  // ignored by the menu
    S::move(510, 225);     // entry 2
    S::leftUp(510, 225);
    GuiEvent e = waitEvent(window, list, 0);
    EXPECT_EQ(e.code, kGuiEventRightDown);
    EXPECT_EQ(menuChoice, 2);
}
