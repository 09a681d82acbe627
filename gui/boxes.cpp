// boxes.cpp: the fixed-look decorations: progress frames, titled boxes, the
// engraved separator and the dark shaded bars.
#include "gui/control.h"
#include "gui/draw.h"
#include "gui/pixel_ops.h"

using namespace gui_detail;

namespace {

// Colour A (first pixel) and B (second) of the progress colours piece (R, G, B, A).
void progressGradient(GuiCanvas& c, const ProgressFramePieces& p, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Without a colours piece the gradient is skipped and only the edges are drawn.
    if (!p.colours) return;
    const uint8_t a[3] = {p.colours[0], p.colours[1], p.colours[2]};
    const uint8_t b[3] = {p.colours[4], p.colours[5], p.colours[6]};
    fillHorizontalGradient(c, x, y, w, h, a, b);
}

// Draws the 9-pixel end pieces on each row from fromRow to toRow, both included; an empty range
// draws nothing. The same one-row pieces repeat down the whole height.
void progressEdges(GuiCanvas& c, const ProgressFramePieces& p, int32_t x, int32_t w, int32_t fromRow, int32_t toRow) {
    for (int32_t r = fromRow; r <= toRow; ++r) {
        blitImage(c, p.leftEdge, x, r, 9, 1, kImageRgba, nullptr);
        blitImage(c, p.rightEdge, x + w - 9, r, 9, 1, kImageRgba, nullptr);
    }
}

}  // namespace

void drawProgressFrame(GuiCanvas& c, const ProgressFramePieces& p, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Two 9-pixel ends need 18 pixels, so the minimum of 20 leaves at least 2 for the gradient
    // between them.
    if (w < 20 || h < 2) return;
    // The first and last rows are left out here; they receive only the single pixels set below. At
    // h = 2 the range is empty and just those pixels appear.
    progressEdges(c, p, x, w, y + 1, y + h - 2);
    if (h > 2) progressGradient(c, p, x + 9, y + 1, w - 18, h - 2);
    if (!p.colours) return;
    const uint8_t* a = p.colours;
    const uint8_t* b = p.colours + 4;
    setPixel(c, x + 6, y, a[0], a[1], a[2]);
    setPixel(c, x + 6, y + h - 1, a[0], a[1], a[2]);
    setPixel(c, x + w - 7, y, b[0], b[1], b[2]);
    setPixel(c, x + w - 7, y + h - 1, b[0], b[1], b[2]);
}

// Unlike the frame, the fill runs its edges and gradient over all h rows, including the first and
// last.
void drawProgressFill(GuiCanvas& c, const ProgressFramePieces& p, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 20 || h < 1) return;
    progressEdges(c, p, x, w, y, y + h - 1);
    progressGradient(c, p, x + 9, y, w - 18, h);
}

void drawSkinPixelRow(GuiCanvas& c, const uint8_t* skinPixel, int32_t x, int32_t y, int32_t count, int32_t h) {
    if (count < 1 || h < 3) return;
    for (int32_t i = 0; i < count; ++i) blitImage(c, skinPixel, x + i, y, 1, 1, kImageRgb, nullptr);
}

// A black row with a grey one directly beneath gives the engraved look, so the line takes two
// rows, y and y + 1.
void drawSeparatorLine(GuiCanvas& c, int32_t x, int32_t y, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        setPixel(c, x + i, y, 0, 0, 0);
        setPixel(c, x + i, y + 1, 87, 87, 87);
    }
}

void drawTitledBox(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r, uint8_t g,
                   uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]) {
    drawTranslucentBox(c, x, y, w, h, corner, r, g, b, alpha, flags, pieces);
    // Drawn after the box so that it lies on top. It covers rows 21 and 22 and stops one pixel
    // short of each side.
    drawSeparatorLine(c, x + 1, y + 21, w - 2);
}

void drawTitledBoxTall(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r,
                       uint8_t g, uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]) {
    drawTranslucentBox(c, x, y, w, h, corner, r, g, b, alpha, flags, pieces);
    // Same as drawTitledBox except that the separator sits six rows lower, on rows 27 and 28.
    drawSeparatorLine(c, x + 1, y + 27, w - 2);
}

// Assembled in a scratch image, then copied whole (byte 3 cleared).
void drawShadedBar(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w < 1 || h < 3) return;
    auto* scratch = static_cast<uint8_t*>(memAlloc(size_t(w) * h * 4));
    if (!scratch) return;
    ImageView img{scratch, w, h, w};
    // memAlloc returns uninitialised memory, so every pixel is set before the rows are painted.
    fillRectBgra(img, 0, 0, w, h, 0, 0, 0, 0);
    // An odd height gives its extra row to the upper half: h = 7 splits into 4 and 3.
    int32_t lower = h / 2, upper = h - lower;
    for (int32_t i = 0; i < upper; ++i) {
        // Blends from 79 towards 45 without reaching it, since i stops at upper - 1. With four
        // rows the greys are 79, 70, 62 and 53.
        auto grey = uint8_t((79 * (upper - i) + 45 * i) / upper);
        fillRectBgrx(img, 0, i, w, 1, grey, grey, grey);
    }
    for (int32_t i = 0; i < lower; ++i) {
        // The lower half restarts darker, leaving a visible step in the middle. With three rows
        // the greys are 31, 28 and 26.
        auto grey = uint8_t((31 * (lower - i) + 24 * i) / lower);
        fillRectBgrx(img, 0, upper + i, w, 1, grey, grey, grey);
    }
    // Must follow the gradient, which paints every row and would cover this lighter line.
    drawLineBgrx(img, 0, 0, w, 1, 118, 118, 118);
    blitImage(c, scratch, x, y, w, h, kImageBgrx, nullptr);
    memFree(scratch);
}
