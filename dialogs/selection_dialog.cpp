// The selection list: the scrolling list of eleven rows that stands in for a
// choice button's pop-up when the pop-up would not fit into the window. It
// shows the cells the choice skin drew into the button's own bitmaps.
#include "dialogs/dialog_frame.h"
#include "dialogs/requesters.h"

#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/pending_images.h"
#include "platform/keys.h"

#include <algorithm>

namespace {

// The scroll position is the index of the selected entry, and that entry sits in row 5, with five
// rows above it and five below.
constexpr int32_t kRows = 11, kMiddleRow = 5;
constexpr uint32_t kOkId = 100, kCancelId = 101, kScrollId = 200, kUpId = 201, kDownId = 202, kRowsId = 203,
                   kTitleId = 1000;
constexpr UiTextId kUiTextSelection = 556;

// What the row painter and the click handler need while the list is open.
struct SelectionState {
    // Borrowed from the stack of the running SelectionDialog; null while no list is open, which
    // turns the painter and the click handler into no-ops.
    DialogFrame* frame;
    const Control* choice;
    int32_t entries;
};
SelectionState sel{};

}  // namespace

// Repaints the eleven rows around the scroll position; also the scroll bar's callback.
void drawSelectionRows() {
    // The scroll bar can call this as its callback, so it has to cope with a frame that is not set
    // or has no control list.
    if (!sel.frame || !sel.choice || !sel.frame->controls()) return;
    GuiWindow* w = sel.frame->window();
    const Control& c = *sel.choice;
    const int32_t x = sel.frame->x() + 18, y = sel.frame->y() + 49;
    const uint8_t* fill = dialogSkin.insetFill;
    // Clearing the whole area first blanks the rows that get no entry near either end of the list.
    fillWindowRect(w, x, y, c.width, kRows * c.height, fill[0], fill[1], fill[2]);
    const int32_t p = getScrollPosition(sel.frame->controls(), kScrollId);
    // Keeps entry p in the middle row. Position 2 starts at row 3 with entry 0, so row 5 shows
    // entry 2; position 8 starts at row 0 with entry 3, so row 5 shows entry 8.
    int32_t row = p > kMiddleRow ? 0 : kMiddleRow - p;
    int32_t entry = p > kMiddleRow ? p - kMiddleRow : 0;
    // Cells lie one below the other without gaps, three bytes per pixel: with cells of 200 x 20,
    // one takes 12000 bytes and entry 3 starts at byte 36000.
    const size_t cellBytes = size_t(c.width) * size_t(c.height) * 3;
    for (; row < kRows && entry < sel.entries; ++row, ++entry) {
        const uint8_t* sheet = row == kMiddleRow ? c.onPressedImage : c.onNormalImage;
        if (sheet) blitImage(w, sheet + cellBytes * size_t(entry), x, y + row * c.height, c.width, c.height, kImageRgb, nullptr);
    }
}

// Moves the scroll position to the entry under a click in the rows area.
void selectClickedRow(int32_t x, int32_t y, uint32_t scrollBarId) {
    if (!sel.frame || !sel.choice) return;
    const Control& c = *sel.choice;
    const int32_t left = sel.frame->x() + 18, top = sel.frame->y() + 49;
    if (x < left || x >= left + c.width || y < top || y >= top + kRows * c.height || c.height <= 0) return;
    ControlList* list = sel.frame->controls();
    // The distance of the clicked row from the middle is added to the position: a click in row 7
    // at position 4 selects entry 6.
    int32_t p = getScrollPosition(list, scrollBarId) + (y - top) / c.height - kMiddleRow;
    if (p < 0) p = 0;
    // The total is the entry count plus 10, so this catches a click below the last entry: with 4
    // entries, p = 4 gives 14 >= 14 and becomes 3.
    if (p + 10 >= getScrollTotal(list, scrollBarId)) p = sel.entries - 1;
    setScrollPosition(sel.frame->window(), list, scrollBarId, p);
}

int32_t SelectionDialog(Control* choice, int32_t areaWidth, int32_t areaHeight) {
    // A choice without entries has nothing to choose: not even entry 0.
    if (!choice || choice->groupSize <= 0 || choice->width <= 0 || choice->height <= 0) return -1;
    // Has to come before the first painting, because the rows are copied straight out of the
    // choice's bitmaps.
    makePendingImages(*choice);
    const int32_t n = choice->groupSize, w = choice->width, h = choice->height;
    const int32_t W = w + 68, H = kRows * h + 106;
    DialogFrameOptions options;
    options.answerKeys = true;
    options.presentOnTimer = false;
    DialogFrame frame("selection", options);
    frame.open();
    // Centred on the control, then pulled inside the area.
    int32_t left = choice->x + w / 2 - W / 2, top = choice->y + h / 2 - H / 2;
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (top + H >= areaHeight) top = areaHeight - H;
    if (left + W >= areaWidth) left = areaWidth - W;
    frame.placeAt(left, top, W, H);
    if (!frame.build(10)) return frame.close(0);
    // The previous state is put back at the end, so no pointer to this local frame outlives the
    // call. The new state must be in place before the scroll bar is added, as its callback reads
    // it.
    const SelectionState saved = sel;
    sel = {&frame, choice, n};
    ControlList* list = frame.controls();

    const uint8_t* const* bar = dialogSkin.listScrollBarPieces;
    const uint8_t* const* arrows = dialogSkin.listScrollButtonImages;
    frame.addLabel(20, 5, 262, 26, kControlAlignLeft, kTitleId);
    frame.addButton(w - 137, H - 40, kDialogButtonWidth, kDialogButtonHeight, kOkId);
    frame.addButton(w - 43, H - 40, kDialogButtonWidth, kDialogButtonHeight, kCancelId);
    // A total of n + 10 with a page of 11 rows leaves the positions 0 to n - 1, one per entry. The
    // start value is clamped because the choice's index may lie outside the list.
    addScrollBar(list, left + w + 32, top + 68, 10, kRows * h - 38, 0, kScrollId,
                 std::clamp(choice->selectedIndex, 0, n - 1), n + 10, kRows, 12, 1, bar[0], bar[1], bar[2], bar[3],
                 bar[4], bar[5], drawSelectionRows);
    frame.addButton(w + 24, 45, 28, 18, kUpId, arrows[kScrollUpNormal], arrows[kScrollUpHover],
                    arrows[kScrollUpPressed]);
    frame.addButton(w + 24, 35 + kRows * h, 28, 18, kDownId, arrows[kScrollDownNormal], arrows[kScrollDownHover],
                    arrows[kScrollDownPressed]);
    // Without skin pictures the arrows get a plain rendered face. Only these bitmaps are adopted
    // by the frame; skin pictures stay with dialogSkin.
    if (!arrows[kScrollUpNormal] && renderPlainButtonFace(list, kUpId, u"^")) frame.adoptBitmaps(kUpId);
    if (!arrows[kScrollDownNormal] && renderPlainButtonFace(list, kDownId, u"v")) frame.adoptBitmaps(kDownId);
    addImageArea(list, left + 18, top + 49, w, kRows * h, 0, kRowsId, nullptr);
    frame.showControls({kOkId, kCancelId, kScrollId, kUpId, kDownId, kRowsId});
    frame.renderButton(kOkId, uiText(kUiTextOk));
    frame.renderButton(kCancelId, uiText(kUiTextCancel));

    const uint8_t* fill = dialogSkin.insetFill;
    frame.drawDialogBox();
    frame.drawPanel(10, 41, W - 22, kRows * h + 18);
    frame.drawPanel(W - 211, kRows * h + 63, 199, 32);
    frame.drawInsetBox(14, 45, w + 8, kRows * h + 8);
    // The trough fills the gap between the arrows: it starts at 63, where the upper one ends (45 +
    // 18), and ends at 35 + kRows * h, where the lower one begins.
    drawSkinBox(frame.window(), left + w + 22, top + 63, 28, kRows * h - 28, 14, fill[0], fill[1], fill[2], 3,
                dialogSkin.scrollTroughPieces);
    frame.drawTitle(kTitleId, uiText(kUiTextSelection));
    drawSelectionRows();
    frame.show({kOkId, kCancelId, kUpId, kDownId});

    auto moveTo = [&](int32_t p) { setScrollPosition(frame.window(), list, kScrollId, p); };
    // A step past either end is dropped, so the selection neither wraps nor leaves 0 to n - 1.
    auto step = [&](int32_t by) {
        const int32_t p = getScrollPosition(list, kScrollId) + by;
        if (p >= 0 && p < n) moveTo(p);
    };
    // A click on a row only moves the selection; Ok or Return then answers with the position,
    // which is read afresh for each event.
    frame.run([&](const GuiEvent& e) {
        const int32_t p = getScrollPosition(list, kScrollId);
        if (e.code == kGuiEventKeyDown) {
            // Return and Escape answer once per press, never on the repeats of a key held down.
            if ((e.key == kVkReturn || e.key == kVkEscape) && heldKeyRepeats(frame.window())) return;
            switch (e.key) {
            case kVkReturn: frame.finish(p); return;
            case kVkEscape: frame.finish(-1); return;
            case kVkEnd: moveTo(n - 1); break;
            case kVkHome: moveTo(0); break;
            case kVkUp: step(-1); break;
            case kVkDown: step(1); break;
            default: return;
            }
        } else {
            if (e.control < 0) return;
            const uint32_t id = list->items[e.control].id;
            if (id == kOkId) return frame.finish(p);
            if (id == kCancelId) return frame.finish(-1);
            if (id == kUpId) step(-1);
            else if (id == kDownId) step(1);
            else if (id == kRowsId) selectClickedRow(e.x, e.y, kScrollId);
            else return;
        }
        drawSelectionRows();
        redrawWindowNow(frame.window());
    });
    sel = saved;
    return frame.close(0);
}

namespace {

int32_t selectionDialogForToolkit(GuiWindow*, Control* items, int32_t index, int32_t areaWidth, int32_t areaHeight) {
    return items && index >= 0 ? SelectionDialog(&items[index], areaWidth, areaHeight) : -1;
}

}  // namespace

void installSelectionDialog() { selectionDialogHook = selectionDialogForToolkit; }
