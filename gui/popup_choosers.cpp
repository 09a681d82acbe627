// Pop-up choosers: the choice list of a choice button, the entry grid of a
// list button and the menu of a drag area, drawn straight into the back
// buffer over the screen, each with its own message loop; and the selection
// list that stands in for a choice list too tall for the window.
//
// Sections
//   1. Grids: placement, hit test, cells
//   2. Choice list and selection list
//   3. List grid
//   4. Area menu
#include "gui/interaction_loops.h"

#include "gui/gui.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "gui/pending_images.h"
#include "platform/global_lock.h"
#include "platform/keys.h"

#include <algorithm>
#include <cstring>

SelectionDialogFunction selectionDialogHook = nullptr;

// ---- 1. Grids -------------------------------------------------------------------

namespace {

struct Grid {
    int32_t x, y;                 // top-left of the cells
    int32_t cellWidth, cellHeight;
    int32_t columns, rows;
    int32_t margin;               // frame around the cells
    int32_t width() const { return columns * cellWidth; }
    int32_t height() const { return rows * cellHeight; }
};

// Sheets of a grid: every cell from `normal`, the entry under the pointer
// from `hover`, the current selection from `selected` (null: as the others).
struct Sheets {
    const uint8_t* normal;
    const uint8_t* hover;
    const uint8_t* selected;
    int32_t selectedIndex;
};

}  // namespace

void placePopupGrid(int32_t* gx, int32_t* gy, int32_t gridWidth, int32_t gridHeight, int32_t margin,
                    int32_t clientWidth, int32_t clientHeight) {
    *gx = std::max(*gx, margin);
    *gy = std::max(*gy, margin);
    if (gridHeight + *gy + margin >= clientHeight) *gy = clientHeight - gridHeight - margin;
    if (gridWidth + *gx + margin >= clientWidth) *gx = clientWidth - gridWidth - margin;
}

namespace {

int32_t entryUnderPointer(const Grid& g, int32_t px, int32_t py) {
    if (px < g.x || py < g.y || px >= g.x + g.width() || py >= g.y + g.height()) return -1;
    return (py - g.y) / g.cellHeight * g.columns + (px - g.x) / g.cellWidth;
}

// One cell of an RGB sheet, opaque, into the back buffer (clipped).
void drawSheetCell(GuiWindow* window, const Grid& g, const uint8_t* sheet, int32_t n) {
    if (!sheet || !window->backBuffer) return;
    const int32_t col = n % g.columns, row = n / g.columns;
    const int32_t sheetWidth = g.width();
    for (int32_t j = 0; j < g.cellHeight; ++j) {
        const int32_t dy = g.y + row * g.cellHeight + j;
        if (dy < 0 || dy >= window->height) continue;
        const uint8_t* src = sheet + (size_t(row * g.cellHeight + j) * size_t(sheetWidth) + size_t(col * g.cellWidth)) * 3;
        for (int32_t i = 0; i < g.cellWidth; ++i) {
            const int32_t dx = g.x + col * g.cellWidth + i;
            if (dx < 0 || dx >= window->width) continue;
            uint8_t* d = reinterpret_cast<uint8_t*>(window->backBuffer + size_t(dy) * window->stride + size_t(dx));
            d[0] = src[i * 3 + 2];
            d[1] = src[i * 3 + 1];
            d[2] = src[i * 3];
        }
    }
}

void drawGridCells(GuiWindow* window, const Grid& g, const Sheets& s, int32_t hover) {
    for (int32_t n = 0; n < g.columns * g.rows; ++n) {
        const uint8_t* sheet = s.normal;
        if (n == s.selectedIndex && s.selected) sheet = s.selected;
        else if (n == hover && s.hover) sheet = s.hover;
        drawSheetCell(window, g, sheet, n);
    }
    invalidateRect(window, g.x - g.margin, g.y - g.margin, g.width() + 2 * g.margin, g.height() + 2 * g.margin);
    redrawWindowNow(window);
}

// The back-buffer pixels under a pop-up, put back when it closes.
struct SavedArea {
    GuiWindow* window;
    int32_t x, y, w, h;
    uint32_t* pixels = nullptr;

    SavedArea(GuiWindow* win, const Grid& g)
        : window(win), x(g.x - g.margin), y(g.y - g.margin), w(g.width() + 2 * g.margin),
          h(g.height() + 2 * g.margin) {
        if (w > 0 && h > 0) pixels = static_cast<uint32_t*>(memAlloc(size_t(w) * size_t(h) * 4));
        if (!pixels) return;
        GuiCanvas c = windowCanvas(window);
        copyWindowRectToImage(c, view(), 0, 0, x, y, w, h, 1);
    }
    ImageView view() { return ImageView{reinterpret_cast<uint8_t*>(pixels), w, h, w}; }
    ~SavedArea() {
        if (!pixels) return;
        GuiCanvas c = windowCanvas(window);
        copyImageToWindowRect(c, view(), 0, 0, x, y, w, h, 1);
        memFree(pixels);
        invalidateRect(window, x, y, w, h);
        redrawWindowNow(window);
    }
};

// A grid whose cell `selection` lies at (g.x, g.y), moved inside the client area.
Grid placeOverSelection(const GuiWindow* window, Grid g, int32_t selection) {
    const int32_t s = std::max(selection, 0);
    g.x -= s % g.columns * g.cellWidth;
    g.y -= s / g.columns * g.cellHeight;
    placePopupGrid(&g.x, &g.y, g.width(), g.height(), g.margin, window->width, window->height);
    return g;
}

Grid choiceGrid(const GuiWindow* window, const Control& c, int32_t selection) {
    const Grid g{c.x, c.y, c.width, c.height, std::max(c.groupIndex, 1), std::max(c.groupSize, 0), int32_t(c.extent)};
    return placeOverSelection(window, g, selection);
}

// Cells follow the pointer until the left button is released: the entry under
// the release, -1 none (also after a quit).
int32_t followPointerUntilRelease(GuiWindow* window, const Grid& g, const Sheets& sheets) {
    int32_t hover = entryUnderPointer(g, window->mouseX, window->mouseY);
    drawGridCells(window, g, sheets, hover);
    while (nextLoopMessage(window)) {
        if (window->eventCode == kGuiEventMouseMove) {
            hover = entryUnderPointer(g, window->mouseX, window->mouseY);
            drawGridCells(window, g, sheets, hover);
        } else if (window->eventCode == kGuiEventLeftUp) {
            return hover;
        }
    }
    return -1;
}

}  // namespace

// ---- 2. Choice list and selection list -----------------------------------------------

namespace {

// The built-in selection list: the entries one under the other in a column
// as high as the window allows, scrolled by the wheel and the arrow keys.
int32_t runSelectionList(GuiWindow* window, Control* items, int32_t index) {
    const Control& c = items[index];
    const int32_t entries = std::max(c.groupSize, 0) * std::max(c.groupIndex, 1);
    const int32_t m = int32_t(c.extent);
    const int32_t shown = std::clamp((window->height - 2 * m) / std::max(c.height, 1), 1, std::max(entries, 1));
    Grid view{(window->width - c.width) / 2, m, c.width, c.height, 1, shown, m};
    if (entries <= 0 || c.height <= 0) return -1;
    SavedArea saved(window, view);
    if (!saved.pixels) return -1;
    GuiCanvas canvas = windowCanvas(window);
    drawSkinBox(canvas, view.x - m, view.y - m, view.width() + 2 * m, view.height() + 2 * m, m, 0, 0, 0, 1,
                c.framePieces);
    int32_t first = std::clamp(c.selectedIndex - shown / 2, 0, entries - shown);
    int32_t hover = -1;
    auto draw = [&]() {
        for (int32_t k = 0; k < shown; ++k) {
            const int32_t n = first + k;
            const uint8_t* sheet = n == c.selectedIndex && c.onPressedImage ? c.onPressedImage
                                   : n == hover && c.onHoverImage           ? c.onHoverImage
                                                                            : c.onNormalImage;
            if (!sheet) continue;
            // Entry n of the one-column sheet drawn in row k of the view.
            Grid one{view.x, view.y + (k - n) * c.height, c.width, c.height, 1, entries, 0};
            drawSheetCell(window, one, sheet, n);
        }
        invalidateRect(window, saved.x, saved.y, saved.w, saved.h);
        redrawWindowNow(window);
    };
    auto scrollTo = [&](int32_t n) {
        hover = std::clamp(n, 0, entries - 1);
        if (hover < first) first = hover;
        if (hover >= first + shown) first = hover - shown + 1;
    };
    draw();
    while (nextLoopMessage(window)) {
        const int32_t code = window->eventCode, key = window->keyCode;
        if (code == kGuiEventMouseMove) {
            const int32_t row = entryUnderPointer(view, window->mouseX, window->mouseY);
            hover = row < 0 ? -1 : first + row;
        } else if (code == kGuiEventWheel) {
            first = std::clamp(first + (key > 0 ? -1 : 1), 0, entries - shown);
        } else if (code == kGuiEventLeftUp) {
            return entryUnderPointer(view, window->mouseX, window->mouseY) < 0 ? -1 : hover;
        } else if (code == kGuiEventRightUp) {
            return -1;
        } else if (code == kGuiEventKeyDown) {
            // Return and Escape close the list once per press, never on a held key's repeats.
            const bool pressed = !heldKeyRepeats(window);
            if (key == kVkEscape && pressed) return -1;
            if (key == kVkReturn && pressed) return hover;
            if (key == kVkDown) scrollTo(hover + 1);
            else if (key == kVkUp) scrollTo(hover < 0 ? 0 : hover - 1);
            else if (key == kVkHome) scrollTo(0);
            else if (key == kVkEnd) scrollTo(entries - 1);
            else continue;
        } else {
            continue;
        }
        draw();
    }
    return -1;
}

}  // namespace

int32_t selectionDialog(GuiWindow* window, Control* items, int32_t index, int32_t areaWidth, int32_t areaHeight) {
    if (!window || !items || index < 0) return -1;
    makePendingImages(items[index]);
    if (selectionDialogHook) return selectionDialogHook(window, items, index, areaWidth, areaHeight);
    return runSelectionList(window, items, index);
}

void trackChoiceButton(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    Control& c = items[index];
    makePendingImages(c);
    const int32_t m = int32_t(c.extent);
    const int32_t gridHeight = std::max(c.groupSize, 0) * c.height;
    if (gridHeight + 2 * m > window->height) {
        // Too tall for the window: the selection list, once the button is up.
        while (nextLoopMessage(window))
            if (window->eventCode == kGuiEventLeftUp || window->eventCode == kGuiEventRightUp) break;
        if (quitRequested == 1) return;
        const int32_t chosen = selectionDialog(window, items, index, window->width, window->height);
        if (chosen >= 0) c.selectedIndex = chosen;
        return;
    }
    const Grid g = choiceGrid(window, c, c.selectedIndex);
    if (g.columns * g.rows <= 0 || c.width <= 0 || c.height <= 0) return;
    SavedArea saved(window, g);
    if (!saved.pixels) return;
    GuiCanvas canvas = windowCanvas(window);
    // The frame blends over the screen: the background gets the screen copy.
    copyRectToBackground(canvas, saved.x, saved.y, saved.w, saved.h);
    drawTranslucentBox(canvas, saved.x, saved.y, saved.w, saved.h, m, 0, 0, 0, 0, 1, c.framePieces);
    const Sheets sheets{c.onNormalImage, c.onHoverImage, c.onPressedImage, c.selectedIndex};
    int32_t hover = entryUnderPointer(g, window->mouseX, window->mouseY);
    drawGridCells(window, g, sheets, hover);
    const int32_t last = g.columns * g.rows - 1;
    bool firstRelease = true;
    while (nextLoopMessage(window)) {
        const int32_t code = window->eventCode, key = window->keyCode;
        if (code == kGuiEventMouseMove) {
            hover = entryUnderPointer(g, window->mouseX, window->mouseY);
        } else if (code == kGuiEventLeftUp) {
            if (firstRelease) {  // the end of the click that opened the list
                firstRelease = false;
                continue;
            }
            if (hover != -1) c.selectedIndex = hover;
            break;
        } else if (code == kGuiEventRightUp) {
            break;
        } else if (code == kGuiEventKeyDown) {
            const bool pressed = !heldKeyRepeats(window);   // as in the selection list
            if (key == kVkReturn && pressed) {
                if (hover != -1) c.selectedIndex = hover;
                break;
            }
            if (key == kVkEscape && pressed) break;
            if (key == kVkEnd) hover = g.rows - 1;
            else if (key == kVkHome) hover = 0;
            else if (key == kVkUp && hover >= 1) --hover;
            else if (key == kVkDown && hover < g.rows - 1) ++hover;
            else continue;
            hover = std::min(hover, last);
        } else {
            continue;
        }
        drawGridCells(window, g, sheets, hover);
    }
}

// ---- 3. List grid ------------------------------------------------------------------------

void trackListButton(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    Control& c = items[index];
    makePendingImages(c);
    Grid g{c.x, c.y, c.width, c.height, std::max(c.groupIndex, 1), std::max(c.groupSize, 0), 0};
    if (g.rows <= 0 || c.width <= 0 || c.height <= 0) return;
    if (g.height() + g.y >= window->height) g.y = window->height - g.height();
    if (g.width() + g.x >= window->width) g.x = window->width - g.width();
    SavedArea saved(window, g);
    if (!saved.pixels) return;
    const int32_t chosen = followPointerUntilRelease(window, g, Sheets{c.pressedImage, c.hoverImage, nullptr, -1});
    if (chosen != -1) c.selectedIndex = chosen;
}

// ---- 4. Area menu ----------------------------------------------------------------------------

static void callMenuCallback(ControlCallback f, Control* items, int32_t index, PopupMenuSpec* spec) {
    if (!f) return;
    globalLock();
    reinterpret_cast<PopupMenuCallback>(f)(items, index, 64, spec, 0, 0, 0, kGuiEventRightDown);
    globalUnlock();
}

void trackRightDragArea(GuiWindow* window, Control* items, int32_t index) {
    if (!window || !items) return;
    Control& c = items[index];
    if (!c.callback) return;
    PopupMenuSpec spec;
    std::memset(&spec, 0, sizeof(spec));
    callMenuCallback(c.callback, items, index, &spec);
    if (!spec.normalSheet || !spec.hoverSheet || spec.columns <= 0 || spec.rows <= 0 || spec.cellWidth <= 0 ||
        spec.cellHeight <= 0)
        return;
    const Grid g = placeOverSelection(
        window, Grid{spec.x, spec.y, spec.cellWidth, spec.cellHeight, spec.columns, spec.rows, spec.margin},
        spec.selectedIndex);
    {
        SavedArea saved(window, g);
        if (!saved.pixels) return;
        GuiCanvas canvas = windowCanvas(window);
        drawSkinBox(canvas, saved.x, saved.y, saved.w, saved.h, g.margin, 0, 0, 0, 1, spec.framePieces);
        const int32_t chosen =
            followPointerUntilRelease(window, g, Sheets{spec.normalSheet, spec.hoverSheet, nullptr, -1});
        if (chosen != -1) spec.selectedIndex = chosen;
    }
    callMenuCallback(c.releaseCallback, items, index, &spec);
    redrawWindowNow(window);
}
