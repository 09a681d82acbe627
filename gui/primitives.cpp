// primitives.cpp: pixels, lines, fills, blends, gradients, the progress bar,
// nine-slice boxes and the YUVA conversion on a canvas.
#include "gui/draw.h"
#include "gui/pixel_ops.h"

#include <algorithm>

using namespace gui_detail;

// ---- Pixels and lines -----------------------------------------------------------

namespace {

// The two unused parameters are the row and column forEachPixel passes. A second inversion
// restores the pixel, and the fourth byte is left alone.
inline void invertBytes(uint8_t* d, int32_t, int32_t) {
    d[0] = uint8_t(~d[0]);
    d[1] = uint8_t(~d[1]);
    d[2] = uint8_t(~d[2]);
}

// The rectangle of a run: count 1 is vertical (1 x length), else horizontal (count x 1).
inline void runRect(int32_t count, int32_t length, int32_t* w, int32_t* h) {
    *w = count == 1 ? 1 : count;
    *h = count == 1 ? length : 1;
}

}  // namespace

// A point outside the image changes no pixel, because forEachPixel clips it, but the rectangle is
// still passed to invalidateCanvas.
void invertPixel(GuiCanvas& c, int32_t x, int32_t y) {
    forEachPixel(c.back, x, y, 1, 1, invertBytes);
    invalidateCanvas(c, x, y, 1, 1);
}

// (dx, dy) counts from the box's corner. The test keeps the point inside the box; a box that
// overhangs the image is handled by the clipping in invertPixel.
void invertPixelInBox(GuiCanvas& c, int32_t boxX, int32_t boxY, int32_t boxW, int32_t boxH, int32_t dx, int32_t dy) {
    if (dx < 0 || dy < 0 || dx >= boxW || dy >= boxH) return;
    invertPixel(c, boxX + dx, boxY + dy);
}

// The run's direction is coded in count: count 1 with length 20 inverts a 1 x 20 column, while
// count 20 inverts a 20 x 1 row and ignores length.
void invertLine(GuiCanvas& c, int32_t x, int32_t y, int32_t count, int32_t length) {
    int32_t w, h;
    runRect(count, length, &w, &h);
    forEachPixel(c.back, x, y, w, h, invertBytes);
    invalidateCanvas(c, x, y, w, h);
}

void invertLineInBox(GuiCanvas& c, int32_t boxX, int32_t boxY, int32_t boxW, int32_t boxH, int32_t dx, int32_t dy,
                     int32_t count, int32_t length) {
    int32_t w, h;
    runRect(count, length, &w, &h);
    // Along the run the start moves into the box and the run shortens; a run
    // beside the box is empty after clipping.
    Clip r = clipRect(dx, dy, w, h, boxW, boxH);
    // The clip is in box coordinates. In a box 10 wide, a row of count 8 starting at dx -3 covers
    // columns 0 to 4, so r.x is 0 and r.w is 5.
    if (r.empty()) return;
    // The clipped size has to go back into the count and length form. A row cut down to one column
    // is passed as count 1, which reads as vertical, so its length must be 1 to stay a single
    // pixel.
    invertLine(c, boxX + r.x, boxY + r.y, count == 1 ? 1 : r.w, count == 1 ? r.h : 1);
}

// Keeps the pixel's fourth byte, unlike fillWindowRect and drawLine, which set it to 0.
void setPixel(GuiCanvas& c, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    forEachPixel(c.back, x, y, 1, 1, [&](uint8_t* d, int32_t, int32_t) { storeBgr(d, r, g, b); });
    invalidateCanvas(c, x, y, 1, 1);
}

// Reads the back image. Outside it the three outputs are not written, so a caller that may pass
// such a point must set them beforehand.
void getPixel(const GuiCanvas& c, int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (!inside(c.back, x, y)) return;
    const uint8_t* d = pixelAt(c.back, x, y, 4);
    *b = d[0];
    *g = d[1];
    *r = d[2];
}

void blendWindowPixel(GuiCanvas& c, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
    blendWindowRect(c, x, y, 1, 1, r, g, b, alpha);
}

// Uses the same count and length coding as invertLine; the fill does the clipping and the
// invalidation.
void drawLine(GuiCanvas& c, int32_t x, int32_t y, int32_t count, int32_t length, uint8_t r, uint8_t g, uint8_t b) {
    int32_t w, h;
    runRect(count, length, &w, &h);
    fillWindowRect(c, x, y, w, h, r, g, b);
}

void drawBevelRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t light[3],
                   const uint8_t fill[3], const uint8_t dark[3]) {
    drawBevelRectIntoImage(c.back, x, y, w, h, light, fill, dark);
    invalidateCanvas(c, x, y, w, h);
}

// The order of the fills decides the corners: the dark bottom row and right column are drawn after
// the light ones, so the top-right and bottom-left pixels end up dark. The interior starts one
// pixel in and leaves the edges alone.
void drawBevelRectIntoImage(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t light[3],
                            const uint8_t fill[3], const uint8_t dark[3]) {
    if (w <= 0 || h <= 0) return;
    fillRectBgrx(image, x, y, w, 1, light[0], light[1], light[2]);
    fillRectBgrx(image, x, y, 1, h, light[0], light[1], light[2]);
    fillRectBgrx(image, x, y + h - 1, w, 1, dark[0], dark[1], dark[2]);
    fillRectBgrx(image, x + w - 1, y, 1, h, dark[0], dark[1], dark[2]);
    fillRectBgrx(image, x + 1, y + 1, w - 2, h - 2, fill[0], fill[1], fill[2]);
}

// ---- Fills and blends --------------------------------------------------------------

namespace {

// A colour 0xRRGGBB stored whole: the fourth byte becomes 0.
inline void storeWhole(uint8_t* d, uint8_t r, uint8_t g, uint8_t b) {
    storeBgr(d, r, g, b);
    d[3] = 0;
}

// The colour 0xRRGGBB as one whole pixel (fourth byte 0), row by row.
void fillWhole(const ImageView& target, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    // A null image or a rectangle wholly outside gives an empty clip, so the loop below does not
    // run.
    Clip c = clipTo(target, x, y, w, h);
    // On a little-endian machine this lands in memory as B, G, R, 0, the same bytes storeWhole
    // writes: 0x12, 0x34, 0x56 becomes 0x00123456.
    uint32_t value = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    for (int32_t i = 0; i < c.h; ++i) {
        auto* d = reinterpret_cast<uint32_t*>(pixelAt(target, c.x, c.y + i, 4));
        std::fill_n(d, c.w, value);
    }
}

// target = from blended with the colour at alpha, (g (255 - a) + c a) / 255
// per colour byte, the fourth byte kept. Two channels share one 32-bit lane
// pair (each product stays below 2^16), and v / 255 is (v + 1 + (v >> 8)) >> 8
// for every v up to 255 * 255.
void blendInto(const ImageView& target, const ImageView& from, int32_t x, int32_t y, int32_t w, int32_t h,
               const uint8_t col[3], uint32_t a) {
    // Both images use the same coordinates, so clipping to the target and then to the source
    // leaves only pixels present in both, even if their sizes differ. The clip offsets are not
    // needed because the colour is uniform.
    Clip r = clipTo(target, x, y, w, h);
    Clip s = clipTo(from, r.x, r.y, r.w, r.h);
    // Needs a in 0 to 255; a larger value would wrap this unsigned subtraction. The callers pass a
    // uint8_t.
    const uint32_t keep = 255 - a;
    // The colour's share is the same for every pixel, so it is multiplied once here. col is in
    // byte order B, G, R.
    const uint32_t addBR = (uint32_t(col[2]) << 16 | col[0]) * a;  // bytes 0 and 2
    const uint32_t addG = uint32_t(col[1]) * a;                    // byte 1
    for (int32_t i = 0; i < s.h; ++i) {
        auto* d = reinterpret_cast<uint32_t*>(pixelAt(target, s.x, s.y + i, 4));
        const auto* g = reinterpret_cast<const uint32_t*>(pixelAt(from, s.x, s.y + i, 4));
        for (int32_t j = 0; j < s.w; ++j) {
            // The source pixel is read whole before its target is written, so target and from may
            // be the same image.
            uint32_t p = g[j];
            uint32_t br = (p & 0x00FF00FFu) * keep + addBR;
            uint32_t gg = ((p >> 8) & 0xFFu) * keep + addG;
            // With channel 200, colour 100 and alpha 128, v is 200 * 127 + 100 * 128 = 38200, and
            // (38200 + 1 + 149) >> 8 gives 149, as 38200 / 255 does. The largest sum, 65025 + 1 +
            // 254 = 65280, still fits in 16 bits, so the low channel cannot carry into the high
            // one.
            br = ((br + 0x00010001u + ((br >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            gg = ((gg + 1 + (gg >> 8)) >> 8) & 0xFFu;
            // The fourth byte comes from the source image, so blending from the background into
            // the back image also replaces the back image's fourth byte.
            d[j] = (p & 0xFF000000u) | br | (gg << 8);
        }
    }
}

}  // namespace

void fillWindowRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    fillWhole(c.back, x, y, w, h, r, g, b);
    invalidateCanvas(c, x, y, w, h);
}

// Changes the background image only and does not call invalidateCanvas; a caller that wants a
// repaint must ask for it, as drawSkinBox does.
void fillBackgroundRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    fillWhole(c.background, x, y, w, h, r, g, b);
}

// The result depends only on the background, so repeating the call does not darken or lighten it
// further, and whatever the back image held in the rectangle is lost. Alpha 0 copies the
// background across.
void blendRectOverBackground(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g,
                             uint8_t b, uint8_t alpha) {
    const uint8_t col[3] = {b, g, r};
    blendInto(c.back, c.background, x, y, w, h, col, alpha);
    invalidateCanvas(c, x, y, w, h);
}

// Blends the back image over itself, so repeated calls add up: white at alpha 128 over 0 gives
// 128, and a second call gives 191.
void blendWindowRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t alpha) {
    const uint8_t col[3] = {b, g, r};
    blendInto(c.back, c.back, x, y, w, h, col, alpha);
    invalidateCanvas(c, x, y, w, h);
}

// Blends in place, so repeated calls add up here too, and no rectangle is invalidated.
void blendBackgroundRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                         uint8_t alpha) {
    const uint8_t col[3] = {b, g, r};
    blendInto(c.background, c.background, x, y, w, h, col, alpha);
}

// ---- Gradients -----------------------------------------------------------------------
// Single precision, truncated; green gets +0.34 and blue +0.67 before truncation.

namespace {

// Channels stay in floating point between the vertical and the horizontal mix, so that truncation
// happens once, in gradientPixel.
struct Rgbf { float r, g, b; };

inline Rgbf channels(uint32_t rgb) {
    return Rgbf{float((rgb >> 16) & 0xFF), float((rgb >> 8) & 0xFF), float(rgb & 0xFF)};
}

// Colour at column j of W between the left and right colours (biases already in).
inline void gradientPixel(uint8_t* d, const Rgbf& l, const Rgbf& r, int32_t j, int32_t W) {
    // W must not be 0. The last column is W - 1, so the right colour is approached but not
    // reached: from 0 to 255 over 4 columns, column 3 gets 765 / 4, truncated to 191.
    float fj = float(j), rest = float(W - j), fw = float(W);
    storeWhole(d, uint8_t((r.r * fj + l.r * rest) / fw), uint8_t((r.g * fj + l.g * rest) / fw),
               uint8_t((r.b * fj + l.b * rest) / fw));
}

// Edge colour of row i of H between the top and bottom corners, with the biases.
inline Rgbf edgeColour(const Rgbf& top, const Rgbf& bottom, int32_t i, int32_t H) {
    // Both edges of a row get the same bias, so the horizontal mix carries it through unchanged.
    // At a mixed value of 100.5, red gives 100, green 100.84 gives 100 and blue 101.17 gives 101,
    // so the channels of a grey gradient step at different places. A channel at 255 plus its bias
    // still truncates to 255.
    float fi = float(i), rest = float(H - i), fh = float(H);
    return Rgbf{(bottom.r * fi + top.r * rest) / fh, (bottom.g * fi + top.g * rest) / fh + 0.34f,
                (bottom.b * fi + top.b * rest) / fh + 0.67f};
}

// Four-corner gradient over the whole of `image`, limited to columns [x0, x1).
void fourCorner(const ImageView& image, int32_t x0, int32_t x1, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
    // Also keeps the divisions by width and height below away from zero.
    if (!image.pixels || image.width <= 0 || image.height <= 0) return;
    // The limits only choose which columns are written. The weights still use the full image
    // width, so a band gets the same pixels that a gradient over the whole image would put there.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image.width);
    Rgbf ctl = channels(tl), ctr = channels(tr), cbl = channels(bl), cbr = channels(br);
    for (int32_t i = 0; i < image.height; ++i) {
        Rgbf l = edgeColour(ctl, cbl, i, image.height), r = edgeColour(ctr, cbr, i, image.height);
        uint8_t* row = pixelAt(image, 0, i, 4);
        for (int32_t j = x0; j < x1; ++j) gradientPixel(row + j * 4, l, r, j, image.width);
    }
}

}  // namespace

void fillHorizontalGradient(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t from[3],
                            const uint8_t to[3]) {
    // The bias is added after the division: (g2 j + g1 (W - j)) / W + 0.34.
    forEachPixel(c.back, x, y, w, h, [&](uint8_t* d, int32_t, int32_t j) {
        // j and w belong to the unclipped rectangle, so a part off the image does not shift the
        // colours: with x = -10 and w = 100, the first visible column has j = 10 and takes a tenth
        // of the end colour.
        float fj = float(j), rest = float(w - j), fw = float(w);
        storeWhole(d, uint8_t((float(to[0]) * fj + float(from[0]) * rest) / fw),
                   uint8_t(0.34f + (float(to[1]) * fj + float(from[1]) * rest) / fw),
                   uint8_t(0.67f + (float(to[2]) * fj + float(from[2]) * rest) / fw));
    });
    invalidateCanvas(c, x, y, w, h);
}

// Works on a bare image, so there is no canvas to invalidate.
void fillFourCornerGradient(ImageView image, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                            uint32_t bottomRight) {
    fourCorner(image, 0, image.width, topLeft, topRight, bottomLeft, bottomRight);
}

void fillWindowGradient(GuiCanvas& c, uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft,
                        uint32_t bottomRight) {
    fourCorner(c.back, 0, c.back.width, topLeft, topRight, bottomLeft, bottomRight);
    invalidateCanvas(c, 0, 0, c.back.width, c.back.height);
}

void fillWindowGradientBand(GuiCanvas& c, int32_t bandX, int32_t bandW, uint32_t topLeft, uint32_t topRight,
                            uint32_t bottomLeft, uint32_t bottomRight) {
    if (bandW <= 0) return;
    // The right limit is summed in 64 bits and capped, since bandX + bandW could overflow an
    // int32_t; fourCorner then cuts it to the image width.
    fourCorner(c.back, bandX, int32_t(std::min<int64_t>(int64_t(bandX) + bandW, INT32_MAX)), topLeft, topRight,
               bottomLeft, bottomRight);
    invalidateCanvas(c, 0, 0, c.back.width, c.back.height);
}

// ---- Progress bar ---------------------------------------------------------------------

void drawProgressBar(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t skipDraw,
                     const ProgressBarStyle& style, float percent) {
    // A nonzero skipDraw leaves the pixels as they are but still invalidates the bar's rectangle.
    if (!skipDraw && w > 0) {
        // The filled part in columns: 37.5 percent of a bar 200 wide is 75.
        float f = percent * float(w) / 100.0f;
        // The range is checked before the cast, so a percentage below 0 gives an empty bar and one
        // above 100 a full bar.
        int32_t filled = f <= 0.0f ? 0 : (f >= float(w) ? w : int32_t(f));
        // The gradient is one column of R, G, B triples indexed by the bar's row, so it must hold
        // h of them. When it is null the filled part takes the plain colour as well.
        const uint8_t* column = style.gradient;
        forEachPixel(c.back, x, y, w, h, [&](uint8_t* d, int32_t k, int32_t j) {
            // k and j count from the bar's own corner even when it is partly off the image, so
            // clipping moves neither the gradient nor the fill boundary.
            if (j < filled && column) storeWhole(d, column[k * 3], column[k * 3 + 1], column[k * 3 + 2]);
            else storeWhole(d, uint8_t(style.red), uint8_t(style.green), uint8_t(style.blue));
        });
    }
    invalidateCanvas(c, x, y, w, h);
}

// ---- Nine-slice boxes --------------------------------------------------------------------

namespace {

// Places the eight pieces of a c-corner box; put(piece, pieceIndex, i, j, x, y)
// writes piece pixel index pieceIndex at (x, y). Pieces are addressed by the
// piece's own layout: corners c x c, top/bottom edges one column of c rows,
// left/right edges one row of c pixels.
template <typename Put>
void placeNineSlice(int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, const uint8_t* const p[8], Put put) {
    // A null array or a corner size of 0 or less draws no frame; a single null piece leaves out
    // only that piece.
    if (c <= 0 || !p) return;
    auto corner = [&](const uint8_t* piece, int32_t ox, int32_t oy) {
        if (!piece) return;
        for (int32_t i = 0; i < c; ++i)
            for (int32_t j = 0; j < c; ++j) put(piece, i * c + j, ox + j, oy + i);
    };
    auto hEdge = [&](const uint8_t* piece, int32_t oy) {  // one pixel per row, repeated along
        if (!piece) return;
        // Covers the columns between the corners: with w = 100 and c = 8 that is offsets 8 to 91.
        // When w is 2 * c or less the loop is empty and only the corners are drawn.
        for (int32_t i = 0; i < c; ++i)
            for (int32_t j = x + c; j < x + w - c; ++j) put(piece, i, j, oy + i);
    };
    auto vEdge = [&](const uint8_t* piece, int32_t ox) {  // one row of c pixels, repeated down
        if (!piece) return;
        for (int32_t i = y + c; i < y + h - c; ++i)
            for (int32_t j = 0; j < c; ++j) put(piece, j, ox + j, i);
    };
    // Pieces run clockwise from the top-left corner, corners at even indexes and edges at odd
    // ones. In a box narrower or lower than two corners the corners overlap, and the later one is
    // put on top.
    corner(p[0], x, y);
    hEdge(p[1], y);
    corner(p[2], x + w - c, y);
    vEdge(p[3], x + w - c);
    corner(p[4], x + w - c, y + h - c);
    hEdge(p[5], y + h - c);
    corner(p[6], x, y + h - c);
    vEdge(p[7], x);
}

// Pieces are R, G, B, three bytes per pixel. Each pixel is tested against the image, so the box
// may hang over its edges.
void skinBoxInto(const ImageView& t, int32_t x, int32_t y, int32_t w, int32_t h, int32_t c, const uint8_t* const p[8],
                 bool keepByte3) {
    placeNineSlice(x, y, w, h, c, p, [&](const uint8_t* piece, int32_t k, int32_t px, int32_t py) {
        if (!inside(t, px, py)) return;
        uint8_t* d = pixelAt(t, px, py, 4);
        storeBgr(d, piece[k * 3], piece[k * 3 + 1], piece[k * 3 + 2]);
        if (!keepByte3) d[3] = 0;
    });
}

// Pieces R, G, B, A blended over `from` and written to `to` (the same image for in place).
void translucentPiecesInto(const ImageView& to, const ImageView& from, int32_t x, int32_t y, int32_t w, int32_t h,
                           int32_t c, const uint8_t* const p[8]) {
    placeNineSlice(x, y, w, h, c, p, [&](const uint8_t* piece, int32_t k, int32_t px, int32_t py) {
        // Unlike blendInto, this keeps the fourth byte of `to`. Where a piece's alpha is 0, the
        // colour of `from` is still written, so between two images that pixel becomes a copy of
        // the source.
        if (!inside(to, px, py) || !inside(from, px, py)) return;
        const uint8_t* s = piece + k * 4;
        const uint8_t* g = pixelAt(from, px, py, 4);
        uint8_t* d = pixelAt(to, px, py, 4);
        d[0] = blend255(g[0], s[2], s[3]);
        d[1] = blend255(g[1], s[1], s[3]);
        d[2] = blend255(g[2], s[0], s[3]);
    });
}

}  // namespace

// Bit 1 of flags draws into the back image and bit 2 into the background; 3 does both. The whole
// rectangle is filled first and the pieces go over it, so missing pieces show the plain colour.
void drawSkinBox(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r, uint8_t g,
                 uint8_t b, int32_t flags, const uint8_t* const pieces[8]) {
    if (flags & 1) {
        // Fills directly rather than through fillWindowRect, as the box is invalidated once at the
        // end.
        fillWhole(c.back, x, y, w, h, r, g, b);
        skinBoxInto(c.back, x, y, w, h, corner, pieces, false);
    }
    if (flags & 2) {
        fillBackgroundRect(c, x, y, w, h, r, g, b);
        skinBoxInto(c.background, x, y, w, h, corner, pieces, false);
    }
    invalidateCanvas(c, x, y, w, h);
}

// Everything is blended from the background, not from what the back image shows. That is why
// trackChoiceButton copies the screen into the background before it draws its frame.
void drawTranslucentBox(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner, uint8_t r,
                        uint8_t g, uint8_t b, uint8_t alpha, int32_t flags, const uint8_t* const pieces[8]) {
    const uint8_t col[3] = {b, g, r};
    // The back image must be done first: the second step changes the background in place, and a
    // back image drawn after it would get the blend twice.
    if (flags & 1) {
        // Only the interior takes the flat colour; the frame is left to the pieces. A box no
        // larger than its corners gives a size of 0 or less, which clips to nothing.
        blendInto(c.back, c.background, x + corner, y + corner, w - 2 * corner, h - 2 * corner, col, alpha);
        translucentPiecesInto(c.back, c.background, x, y, w, h, corner, pieces);
    }
    if (flags & 2) {
        blendInto(c.background, c.background, x + corner, y + corner, w - 2 * corner, h - 2 * corner, col, alpha);
        translucentPiecesInto(c.background, c.background, x, y, w, h, corner, pieces);
    }
    invalidateCanvas(c, x, y, w, h);
}

void drawSkinBoxIntoBgrxImage(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner,
                              uint8_t r, uint8_t g, uint8_t b, const uint8_t* const pieces[8]) {
    fillRectBgrx(image, x, y, w, h, r, g, b);
    // The fourth byte stays as the fill left it, because the frame stores only the three colour
    // bytes.
    skinBoxInto(image, x, y, w, h, corner, pieces, true);
}

void drawSkinBoxIntoBgraImage(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t corner,
                              uint8_t r, uint8_t g, uint8_t b, uint8_t alpha, const uint8_t* const pieces[8]) {
    fillRectBgra(image, x, y, w, h, r, g, b, alpha);
    // Pieces here are R, G, B, A and are stored, not blended: the frame's colour and alpha replace
    // the fill, so the image keeps the piece's transparency.
    placeNineSlice(x, y, w, h, corner, pieces, [&](const uint8_t* piece, int32_t k, int32_t px, int32_t py) {
        if (!inside(image, px, py)) return;
        const uint8_t* s = piece + k * 4;
        uint8_t* d = pixelAt(image, px, py, 4);
        storeBgr(d, s[0], s[1], s[2]);
        d[3] = s[3];
    });
}

// ---- YUVA ------------------------------------------------------------------------------------

namespace {

inline uint8_t clamp255(int32_t v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Full-range BT.601 in 16-bit fixed point, arithmetic shifts.
inline void yuvaToRgb(const uint8_t* s, uint8_t* r, uint8_t* g, uint8_t* b) {
    // The subtracted constants are 128 times their factors (22551 * 128 = 2886528), which centres
    // cb as cr - 128 does cr. For 100, 128, 200 red is 100 + (6615432 >> 16) = 200, green 100 - 51
    // = 49 and blue 100. The shifts round down, so cr = 127 lowers red by 2, not 1.
    int32_t Y = s[0], cb = s[1], cr = s[2];
    *r = clamp255(Y + (((cr - 128) * 91881) >> 16));
    *g = clamp255(Y - ((cb * 22551 - 2886528) >> 16) - (((cr - 128) * 46799) >> 16));
    *b = clamp255(Y + ((cb * 116130 - 14864640) >> 16));
}

}  // namespace

namespace {

// Converts width x height pixels; order[k] is the destination byte of R, G, B, A.
void yuvaConvert(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height, const int order[4]) {
    if (!source || !dest || width <= 0 || height <= 0) return;
    // Counted in 64 bits so that width * height cannot overflow. Rows are taken as tightly packed,
    // four bytes per pixel with no stride.
    int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) {
        // The whole pixel is gathered here before any byte is stored, so source and dest may be
        // the same buffer.
        uint8_t rgba[4];
        rgba[3] = source[i * 4 + 3];
        yuvaToRgb(source + i * 4, &rgba[0], &rgba[1], &rgba[2]);
        for (int k = 0; k < 4; ++k) dest[i * 4 + order[k]] = rgba[k];
    }
}

}  // namespace

void yuvaToBgra(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height) {
    // R goes to byte 2, G to 1, B to 0 and A stays at 3.
    static const int kBgra[4] = {2, 1, 0, 3};
    yuvaConvert(source, dest, width, height, kBgra);
}

void yuvaToArgb(const uint8_t* source, uint8_t* dest, int32_t width, int32_t height) {
    // A moves to byte 0 and R, G, B follow it.
    static const int kArgb[4] = {1, 2, 3, 0};
    yuvaConvert(source, dest, width, height, kArgb);
}
