// rgba_draw.cpp: the "over" law in free RGBA images, lines and fractional
// bars, the 24-bit tint, and the opaque B, G, R, X writers.
#include "gui/draw.h"
#include "gui/pixel_ops.h"

#include <cmath>

using namespace gui_detail;

namespace {

// Over law: an empty destination (alpha 0) takes colour and coverage as they
// are; otherwise colour blends and alpha = a + d3 * (255 - a) / 255.
inline void overPixel(uint8_t* d, uint8_t c0, uint8_t c1, uint8_t c2, uint32_t a) {
    if (d[3] == 0) {
        d[0] = c0;
        d[1] = c1;
        d[2] = c2;
        d[3] = static_cast<uint8_t>(a);
        return;
    }
    // The two weights add up to 255, so the results stay within a byte. An opaque destination
    // stays opaque: a + (255 - a) = 255.
    uint32_t na = 255 - a;
    d[0] = static_cast<uint8_t>(div255(d[0] * na + c0 * a));
    d[1] = static_cast<uint8_t>(div255(d[1] * na + c1 * a));
    d[2] = static_cast<uint8_t>(div255(d[2] * na + c2 * a));
    d[3] = static_cast<uint8_t>(a + div255(d[3] * na));
}

// Vertical (length 1) or horizontal run, the geometry of the line writers.
template <typename F>
void forLine(const ImageView& image, int32_t x, int32_t y, int32_t length, int32_t height, F f) {
    // Only length 1 selects the vertical form. Otherwise height is ignored: length 5 with height 3
    // draws one row of five pixels.
    if (length == 1) forEachPixel(image, x, y, 1, height, [&](uint8_t* d, int32_t, int32_t) { f(d); });
    else forEachPixel(image, x, y, length, 1, [&](uint8_t* d, int32_t, int32_t) { f(d); });
}

}  // namespace

// Uses the source only as a mask: its alpha byte, scaled by opacity, becomes the coverage of the
// given colour, and its colour bytes are not read. A shift slides the mask sideways inside the
// w-wide box, and columns pushed past the edge are cut.
void compositeTintedMaskRgba(const uint8_t* source, ImageView dest, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint8_t c0, uint8_t c1, uint8_t c2, uint8_t opacity, int32_t shift) {
    if (!source || w <= 0) return;
    // With w = 10 and shift = 3, source columns 0 to 6 land on x + 3 to x + 9. With shift = -3,
    // columns 3 to 9 land on x to x + 6.
    int32_t first = std::max(0, -shift), last = w - std::max(0, shift);  // source columns [first, last)
    if (last <= first) return;
    forEachPixel(dest, x + shift + first, y, last - first, h, [&](uint8_t* d, int32_t i, int32_t j) {
        uint32_t a = div255(uint32_t(opacity) * source[(int64_t(i) * w + first + j) * 4 + 3]);
        overPixel(d, c0, c1, c2, a);
    });
}

void compositeRgbaOver(const uint8_t* source, ImageView dest, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!source) return;
    Clip c = clipTo(dest, x, y, w, h);
    for (int32_t i = 0; i < c.h; ++i) {
        // The same offset serves source and destination, so the source must be a full layer with
        // the destination's stride and origin, not a packed w x h patch.
        int64_t row = (int64_t(c.y + i) * dest.stride + c.x) * 4;
        for (int32_t j = 0; j < c.w; ++j) {
            const uint8_t* s = source + row + j * 4;
            uint8_t* d = dest.pixels + row + j * 4;
            if (d[3] == 0) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = s[3];
            } else {
                overPixel(d, s[0], s[1], s[2], s[3]);
            }
        }
    }
}

// Blends instead of overwriting, so repeated fills add up: alpha 128 on an empty pixel gives 128,
// and a second pass gives about 192. Alpha 255 replaces the colour.
void fillRectRgba(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t c0, uint8_t c1, uint8_t c2,
                  uint8_t alpha) {
    forEachPixel(image, x, y, w, h, [&](uint8_t* d, int32_t, int32_t) { overPixel(d, c0, c1, c2, alpha); });
}

void drawLineRgba(ImageView image, int32_t x, int32_t y, int32_t length, int32_t height, uint8_t c0, uint8_t c1,
                  uint8_t c2, uint8_t alpha) {
    forLine(image, x, y, length, height, [&](uint8_t* d) { overPixel(d, c0, c1, c2, alpha); });
}

void drawFractionalLineRgba(ImageView image, int32_t x, int32_t y, float width, float height, uint8_t c0,
                            uint8_t c1, uint8_t c2, uint8_t alpha) {
    if (!(width >= 0.0f) || !(height >= 0.0f)) return;  // negative or NaN sizes draw nothing
    // The cap keeps the conversion within int32_t, even for infinity; converting an out-of-range
    // float is undefined.
    int32_t W = static_cast<int32_t>(std::min(width, 1e9f));
    int32_t H = static_cast<int32_t>(std::min(height, 1e9f));
    auto put = [&](int32_t px, int32_t py, uint32_t a) {
        if (inside(image, px, py)) overPixel(pixelAt(image, px, py, 4), c0, c1, c2, a);
    };
    // Widths from 1 to just under 2 truncate to 1 and choose this branch; the fraction of the
    // width is then ignored.
    if (W == 1) {  // vertical, upward from (x, y)
        forEachPixel(image, x, y - H + 1, 1, H, [&](uint8_t* d, int32_t, int32_t) { overPixel(d, c0, c1, c2, alpha); });
        // Height 3.5 with alpha 200 fills rows y - 2 to y fully and gives row y - 3 half coverage,
        // 100.
        put(x, y - H, static_cast<uint32_t>(float(alpha) * (height - float(H))));
    } else {
        // Here height is not used. Width 0.4 gives W = 0, so no pixel is drawn in full and the one
        // at x gets 0.4 of alpha.
        forEachPixel(image, x, y, W, 1, [&](uint8_t* d, int32_t, int32_t) { overPixel(d, c0, c1, c2, alpha); });
        put(x + W, y, static_cast<uint32_t>(float(alpha) * (width - float(W))));
    }
}

void tintMaskIntoRgb(const uint8_t* mask, ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t c0,
                     uint8_t c1, uint8_t c2) {
    if (!mask || !image.pixels) return;
    Clip c = clipRect(x, y, w, h, image.width, image.height);
    const uint8_t col[3] = {c0, c1, c2};
    for (int32_t i = 0; i < c.h; ++i) {
        uint8_t* p = pixelAt(image, c.x, c.y + i, 3);
        // The mask has one byte per pixel and rows of the unclipped width w. Adding c.sx and c.sy
        // skips what clipping removed: with x = -3 the first drawn pixel reads mask column 3.
        const uint8_t* m = mask + int64_t(c.sy + i) * w + c.sx;
        for (int32_t j = 0; j < c.w; ++j, p += 3)
            for (int k = 0; k < 3; ++k) p[k] = blend255(p[k], col[k], m[j]);
    }
}

void setPixelBgrx(ImageView image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    if (inside(image, x, y)) storeBgr(pixelAt(image, x, y, 4), r, g, b);
}

void drawLineBgrx(ImageView image, int32_t x, int32_t y, int32_t length, int32_t height, uint8_t r, uint8_t g,
                  uint8_t b) {
    forLine(image, x, y, length, height, [&](uint8_t* d) { storeBgr(d, r, g, b); });
}

void fillRectBgrx(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    forEachPixel(image, x, y, w, h, [&](uint8_t* d, int32_t, int32_t) { storeBgr(d, r, g, b); });
}

void fillRectBgra(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b,
                  uint8_t a) {
    forEachPixel(image, x, y, w, h, [&](uint8_t* d, int32_t, int32_t) {
        storeBgr(d, r, g, b);
        // Written after storeBgr so that the caller's alpha is what remains in the fourth byte.
        d[3] = a;
    });
}

// The top colour byte goes first in memory: 0x112233 is stored as 0x11, 0x22, 0x33.
void fillRgbImage(ImageView image, uint32_t rgb) {
    fillRectRgb(image, 0, 0, image.width, image.height, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// Stores the three bytes in the order given, with no channel swap and no blending; the caller
// decides what the order means.
void fillRectRgb(ImageView image, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t b0, uint8_t b1, uint8_t b2) {
    if (!image.pixels) return;
    Clip c = clipRect(x, y, w, h, image.width, image.height);
    for (int32_t i = 0; i < c.h; ++i) {
        uint8_t* p = pixelAt(image, c.x, c.y + i, 3);
        for (int32_t j = 0; j < c.w; ++j, p += 3) {
            p[0] = b0;
            p[1] = b1;
            p[2] = b2;
        }
    }
}
