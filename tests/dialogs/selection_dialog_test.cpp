// The selection list through the toolkit's real path: a 60-entry choice
// button on a window too short for its pop-up, pressed with scripted input.
#include "dialog_window.h"
#include "published_controls.h"

#include "dialogs/requesters.h"

#include <algorithm>
#include <vector>

namespace {

// The dialog measures 215 + 68 = 283 by 11 * 24 + 106 = 370 pixels, the 11 being the list's
// visible rows. The position tests derive their expected corners from these two sums.
constexpr int32_t kCellW = 215, kCellH = 24, kEntries = 60;
constexpr int32_t kDialogW = kCellW + 68, kDialogH = 11 * kCellH + 106;

// The controls receive raw pointers into these vectors, so the vectors must keep their size and
// outlive mainList.
struct SelectionTest : DialogWindowFixture {
    std::vector<uint8_t> normalCells, pressedCells, face;
    ControlList* mainList = nullptr;

    void SetUp() override {
        DialogWindowFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked again here.
        if (HasFatalFailure() || IsSkipped()) return;
        // Every cell differs from every other and from its neighbours' pixels.
        normalCells.resize(size_t(kCellW) * kCellH * 3 * kEntries);
        pressedCells.resize(normalCells.size());
        // A cell takes 215 * 24 = 5160 pixels, or 15480 bytes. Byte 30961 is thus channel 1 of
        // pixel 10320, in entry 2, and gets 10320 % 251 = 29. The first channel identifies the
        // entry and peaks at 59 * 4 = 236, so it fits a byte without wrapping.
        for (size_t k = 0; k < normalCells.size(); ++k) {
            const size_t pixel = k / 3, entry = pixel / (kCellW * kCellH);
            normalCells[k] = uint8_t(k % 3 == 0 ? entry * 4 : k % 3 == 1 ? pixel % 251 : 90);
            pressedCells[k] = uint8_t(k % 3 == 0 ? entry * 4 : k % 3 == 1 ? 200 : pixel % 241);
        }
        face.assign(normalCells.size(), 70);   // the button shows the selected entry's cell
        mainList = createControlList(4);
        ASSERT_NE(mainList, nullptr);
        installSelectionDialog();
    }
    // GoogleTest runs this even after SetUp gave up early, hence the null check on mainList.
    void TearDown() override {
        selectionDialogHook = nullptr;
        if (mainList) freeControlList(mainList);
        DialogWindowFixture::TearDown();
    }
    // The returned reference points into mainList, so it is dead once a test frees that list, and
    // the loops below fetch a new one for each case.
    Control& addChoice(int32_t x, int32_t y, int32_t selected, int32_t entries = kEntries) {
        const uint8_t* frame[8] = {};
        addChoiceButton(mainList, x, y, kCellW, kCellH, 1, 77, selected, entries, 1, face.data(), face.data(),
                        face.data(), nullptr, frame, 4, nullptr);
        Control& c = mainList->items[mainList->count - 1];
        c.onNormalImage = normalCells.data();
        c.onHoverImage = normalCells.data();
        c.onPressedImage = pressedCells.data();
        setControlVisible(mainList, 77, 1);
        return c;
    }
    // Presses the choice the way a user does and returns its entry afterwards.
    int32_t pressChoice(Control& c) {
        // The press comes first, before the steps already queued for the list.
        ScriptedInput::leftDown(c.x + 10, c.y + 10);
        ScriptedInput::leftUp(c.x + 10, c.y + 10);
        auto& q = ScriptedInput::queue();
        // Moves the last two inputs to the front: step, down, up becomes down, up, step. Otherwise
        // the dialog's input would be consumed before the press that opens it.
        std::rotate(q.begin(), q.end() - 2, q.end());
        // The bound ends the loop even if the expected event does not arrive.
        for (int k = 0; k < 100; ++k) {
            const GuiEvent e = waitEvent(window, mainList, 0);
            if (e.code == kGuiEventLeftDown || e.code == kGuiEventNone) break;
        }
        return c.selectedIndex;
    }
    // True when row `row` of the open list shows `cell` of `sheet` pixel for pixel.
    bool rowShows(int32_t row, const std::vector<uint8_t>& sheet, int32_t cell) const {
        const DialogFrame* d = openDialog();
        for (int32_t i = 0; i < kCellH; ++i)
            for (int32_t j = 0; j < kCellW; ++j) {
                const uint8_t* p = sheet.data() + ((size_t(cell) * kCellH + i) * kCellW + j) * 3;
                const uint32_t want = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                // The offsets 18 and 49 are the list area's corner inside the dialog, the same as
                // control 203 in the table below. A dialog must be open, since d is used
                // unchecked.
                if (pixel(d->x() + 18 + j, d->y() + 49 + row * kCellH + i) != want) return false;
            }
        return true;
    }
    bool rowEmpty(int32_t row) const {
        const DialogFrame* d = openDialog();
        const uint8_t* f = dialogSkin.insetFill;
        const uint32_t want = uint32_t(f[0]) << 16 | uint32_t(f[1]) << 8 | f[2];
        // Samples 31 columns on each of the row's 24 lines, which is enough to tell the plain fill
        // from a cell.
        for (int32_t i = 0; i < kCellH; ++i)
            for (int32_t j = 0; j < kCellW; j += 7)
                if (pixel(d->x() + 18 + j, d->y() + 49 + row * kCellH + i) != want) return false;
        return true;
    }
};

}  // namespace

TEST_F(SelectionTest, OpensOnPressWithItsControlsAndRows) {
    Control& c = addChoice(400, 300, 2);
    constexpr uint32_t B = kControlPushButton;
    // The scroll bar is 11 * 24 - 38 = 226 high and runs from 68 to 294, between button 201, which
    // ends at 63, and button 202, which starts at 299.
    const std::vector<ControlRow> documented = {
        {1000, kControlLabel, 20, 5, 262, 26, 0x400, 0},
        {100, B, kCellW - 137, kDialogH - 40, 93, 24, 1, 1},
        {101, B, kCellW - 43, kDialogH - 40, 93, 24, 1, 1},
        {200, kControlScrollBar, kCellW + 32, 68, 10, 11 * kCellH - 38, 0, 1},
        {201, B, kCellW + 24, 45, 28, 18, 1, 1},
        {202, B, kCellW + 24, 35 + 11 * kCellH, 28, 18, 1, 1},
        {203, kControlImageArea, 18, 49, kCellW, 11 * kCellH, 0, 1},
    };
    std::vector<ControlRow> seen;
    int32_t x = 0, y = 0;
    std::vector<bool> shows, empty;
    // Runs while the dialog is open and copies its findings out, because the dialog is gone when
    // pressChoice returns. A failed ASSERT leaves just this lambda.
    then([&] {
        const DialogFrame* d = openDialogOfKind("selection");
        ASSERT_NE(d, nullptr);
        seen = publishedRows(d);
        x = d->x(), y = d->y();
        for (int32_t row = 0; row < 3; ++row) empty.push_back(rowEmpty(row));
        // Row r shows entry selected + r - 5. With entry 2 selected, rows 0 to 2 fall before the
        // list, row 3 shows entry 0, and row 5 shows the selection in its pressed look.
        shows = {rowShows(3, normalCells, 0), rowShows(4, normalCells, 1), rowShows(5, pressedCells, 2),
                 rowShows(6, normalCells, 3), rowShows(10, normalCells, 7)};
        ScriptedInput::key(kVkEscape);
    });
    EXPECT_EQ(pressChoice(c), 2);   // Escape: the control keeps its entry
    EXPECT_EQ(seen, documented);
    // Centred on the control, with each half truncated: 400 + 107 - 141 = 366 across and 300 + 12
    // - 185 = 127 down.
    EXPECT_EQ(x, 400 + kCellW / 2 - kDialogW / 2);
    EXPECT_EQ(y, 300 + kCellH / 2 - kDialogH / 2);
    EXPECT_EQ(empty, std::vector<bool>(3, true));
    EXPECT_EQ(shows, std::vector<bool>(5, true));
    EXPECT_EQ(modalLevel, 0);
}

TEST_F(SelectionTest, KeysButtonsAndClicksMoveTheSelection) {
    constexpr Act Key = Act::Key, Click = Act::Click, ClickRow = Act::ClickRow;
    struct Case {
        int32_t start;
        std::vector<Step> steps;
        int32_t result;
    };
    // Return and button 100 accept the selection, while Escape and button 101 restore the starting
    // entry. Buttons 201 and 202 step by one and stop at the ends. Clicking row 2 from entry 20
    // selects 20 + 2 - 5 = 17.
    const Case cases[] = {
        {10, {{Key, kVkHome}, {Key, kVkReturn}}, 0},
        {10, {{Key, kVkEnd}, {Key, kVkReturn}}, 59},
        {10, {{Key, kVkUp}, {Key, kVkReturn}}, 9},
        {10, {{Key, kVkDown}, {Key, kVkDown}, {Key, kVkReturn}}, 12},
        {10, {{Key, kVkEscape}}, 10},
        {0, {{Key, kVkUp}, {Click, 201}, {Key, kVkReturn}}, 0},
        {59, {{Key, kVkDown}, {Click, 202}, {Click, 100}}, 59},
        {10, {{Click, 201}, {Click, 100}}, 9},
        {10, {{Click, 202}, {Click, 101}}, 10},
        {3, {{ClickRow, 0}, {Key, kVkReturn}}, 0},     // 3 + 0 - 5 is raised to 0
        {20, {{ClickRow, 2}, {Click, 100}}, 17},
        {58, {{ClickRow, 10}, {Click, 100}}, 59},     // below the last entry: the last
        {20, {{ClickRow, 2}, {Key, kVkEscape}}, 20},  // a click selects, it does not close
    };
    for (const Case& k : cases) {
        freeControlList(mainList);
        mainList = createControlList(4);
        Control& c = addChoice(400, 300, k.start);
        then([&] { queueSteps(k.steps, kCellH); });
        EXPECT_EQ(pressChoice(c), k.result) << "start " << k.start << ", " << k.steps.size() << " steps";
    }
}

TEST_F(SelectionTest, PlacedInsideTheWindowNearItsEdges) {
    struct Case { int32_t x, y, left, top; };
    // Centring would put the second case at 0 + 107 - 141 = -34 and 2 + 12 - 185 = -171, so both
    // are raised to 0. The third is limited across but stays centred down.
    const Case cases[] = {
        {400, 780, 400 + kCellW / 2 - kDialogW / 2, kHeight - kDialogH},
        {0, 2, 0, 0},
        {kWidth - kCellW, 300, kWidth - kDialogW, 300 + kCellH / 2 - kDialogH / 2},
    };
    for (const Case& k : cases) {
        freeControlList(mainList);
        mainList = createControlList(4);
        Control& c = addChoice(k.x, k.y, 5);
        // Starting at -1 keeps a dialog that did not open from passing as one placed at 0.
        int32_t left = -1, top = -1;
        then([&] {
            left = openDialog()->x(), top = openDialog()->y();
            clickControl(101);
        });
        pressChoice(c);
        EXPECT_EQ(left, k.left) << k.x << "," << k.y;
        EXPECT_EQ(top, k.top) << k.x << "," << k.y;
    }
}

TEST_F(SelectionTest, NoEntriesOrAQuitGiveMinusOne) {
    Control& empty = addChoice(400, 300, 0, 0);
    then([] {});   // would be taken by a dialog that opened
    // Called directly to see the return value. The queued input must still be there afterwards,
    // which shows that no dialog consumed it.
    EXPECT_EQ(SelectionDialog(&empty, kWidth, kHeight), -1);
    EXPECT_EQ(ScriptedInput::queue().size(), 1u);
    EXPECT_EQ(modalLevel, 0);
    // Both the queued input and its step must go, or the second half would run the empty step
    // first.
    ScriptedInput::queue().clear();
    steps.clear();

    Control& c = addChoice(400, 300, 7);
    // The quit flag is set before Return is queued, so the result must be -1 and the control must
    // keep entry 7 despite the accepting key.
    then([&] { quitRequested = 1, ScriptedInput::timer(), ScriptedInput::key(kVkReturn); });
    EXPECT_EQ(SelectionDialog(&c, kWidth, kHeight), -1);
    EXPECT_EQ(c.selectedIndex, 7);
}
