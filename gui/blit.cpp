// blit.cpp: images into a canvas's back buffer and background: the format
// table, global opacity, flipping, clip rectangles, regions and the whole-pixel
// copies between windows and images.
#include "gui/draw.h"
#include "gui/pixel_ops.h"

#include <cstring>

using namespace gui_detail;

// Draws packed images into a canvas's back buffer or background, both holding four bytes per pixel
// with blue, green and red first. A blit picks one format out of its flags by an ordered table,
// then copies or blends the destination pixels from the matching source pixels. Changes to the
// back buffer are reported through the canvas's hook unless the flags forbid it. The copies and
// swaps at the end pair window and image pixels through one shared routine that cuts the rectangle
// to both buffers. Image lengths are not checked: the caller must supply enough pixels in the
// flagged format.
GuiCanvas makeCanvas(ImageView back, ImageView background, GuiInvalidateHook hook, void* owner) {
    GuiCanvas c{};
    c.back = back;
    c.background = background;
    // Coverage images are drawn in this colour, so they come out white until it is changed.
    c.maskColour[0] = c.maskColour[1] = c.maskColour[2] = 255;
    c.hoverFrameColour = 0xFFFFFF;
    c.invalidate = hook;
    c.owner = owner;
    return c;
}

void invalidateCanvas(GuiCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h) {
    Clip r = clipTo(canvas.back, x, y, w, h);
    if (r.empty() || !canvas.invalidate) return;
    canvas.invalidate(canvas.owner, r.x, r.y, r.w, r.h);
}

namespace {

// Converts a YUVA image in place when a conversion modifier is set; the
// conversion is part of the blit's contract and changes the caller's image.
void applyConversion(const uint8_t* image, int32_t w, int32_t h, uint32_t flags) {
    auto* pixels = const_cast<uint8_t*>(image);
    // Source and destination are the same buffer. Drawing the image again with the flag still set
    // would convert the converted bytes once more. The BGRA flag wins when both are set.
    if (flags & kImageFromYuvaBgra) yuvaToBgra(pixels, pixels, w, h);
    else if (flags & kImageFromYuvaArgb) yuvaToArgb(pixels, pixels, w, h);
}

// The first format bit that the blit knows, in the order it tests them.
uint32_t pickFormat(uint32_t flags, const uint32_t* order, int count) {
    for (int i = 0; i < count; ++i)
        if (flags & order[i]) return order[i];
    return 0;
}

// The order settles flags with several format bits: with kImageRgb and kImageGrey both set, a
// plain blit reads RGB and an opacity blit grey. The callers pass the table lengths 8, 4 and 5 as
// literals, which must follow any change here.
const uint32_t kPlainOrder[] = {kImageRgb, kImageBgr, kImageArgb, kImageRgba, kImageGrey, kImageCoverage,
                                kImageArgbWhole, kImageBgrx};
const uint32_t kMaskedOrder[] = {kImageRgb, kImageGrey, kImageArgbWhole, kImageBgrx};
const uint32_t kOpacityOrder[] = {kImageGrey, kImageBgr, kImageRgb, kImageBgrx, kImageArgbWhole};

// Draws a packed w x h image into `dst` at (x, y); `rowOf` maps a destination
// row to the source row (flipping).
template <typename RowOf>
void blitPacked(const ImageView& dst, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                uint32_t format, const uint8_t* mask, const uint8_t maskColour[3], RowOf rowOf) {
    if (!image) return;
    if (!mask) {
        switch (format) {
        case kImageRgb:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                // Rows are packed without padding: at w = 100, row 2, column 5 starts at byte 205
                // * 3 = 615. The 64-bit product keeps large images from overflowing.
                const uint8_t* s = image + (int64_t(rowOf(i)) * w + j) * 3;
                storeBgr(d, s[0], s[1], s[2]);
            });
            break;
        case kImageBgr:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                // Three bytes are copied, so the destination's fourth byte keeps its value.
                std::memcpy(d, image + (int64_t(rowOf(i)) * w + j) * 3, 3);
            });
            break;
        case kImageArgb:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                const uint8_t* s = image + (int64_t(rowOf(i)) * w + j) * 4;
                // Alpha comes first in this layout: s[0] weighs the blend, and bytes 3, 2, 1 go to
                // blue, green, red.
                d[0] = blend255(d[0], s[3], s[0]);
                d[1] = blend255(d[1], s[2], s[0]);
                d[2] = blend255(d[2], s[1], s[0]);
            });
            break;
        case kImageRgba:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                const uint8_t* s = image + (int64_t(rowOf(i)) * w + j) * 4;
                blendBgr(d, s[0], s[1], s[2], s[3]);
            });
            break;
        case kImageGrey:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                uint8_t g = image[int64_t(rowOf(i)) * w + j];
                d[0] = d[1] = d[2] = g;
            });
            break;
        case kImageCoverage:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                uint8_t a = image[int64_t(rowOf(i)) * w + j];
                // The image holds just weights here; maskColour is indexed like the destination,
                // so it is ordered blue, green, red.
                for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], maskColour[k], a);
            });
            break;
        case kImageArgbWhole:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                const uint8_t* s = image + (int64_t(rowOf(i)) * w + j) * 4;
                d[0] = s[3];
                d[1] = s[2];
                d[2] = s[1];
                d[3] = s[0];
            });
            break;
        case kImageBgrx:
            forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
                std::memcpy(d, image + (int64_t(rowOf(i)) * w + j) * 4, 4);
            });
            break;
        default:
            break;
        }
        return;
    }
    // The mask has one byte per pixel and is indexed by the same p as the image, so both follow
    // rowOf.
    switch (format) {
    case kImageRgb:
        forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
            int64_t p = int64_t(rowOf(i)) * w + j;
            const uint8_t* s = image + p * 3;
            blendBgr(d, s[0], s[1], s[2], mask[p]);
        });
        break;
    case kImageGrey:
        forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
            int64_t p = int64_t(rowOf(i)) * w + j;
            for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], image[p], mask[p]);
        });
        break;
    case kImageArgbWhole:  // with a mask the pixel reads R, G, B, X
        forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
            int64_t p = int64_t(rowOf(i)) * w + j;
            const uint8_t* s = image + p * 4;
            // Byte 0 is red here; without a mask the same flag puts byte 0 into the destination's
            // fourth byte instead.
            d[0] = blend255(d[0], s[2], mask[p]);
            d[1] = blend255(d[1], s[1], mask[p]);
            d[2] = blend255(d[2], s[0], mask[p]);
        });
        break;
    case kImageBgrx:
        forEachPixel(dst, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
            int64_t p = int64_t(rowOf(i)) * w + j;
            const uint8_t* s = image + p * 4;
            for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], s[k], mask[p]);
        });
        break;
    default:
        break;
    }
}

// Row mapping for upright images; the flipped blit passes its own mapping in its place.
struct SameRow {
    int32_t operator()(int32_t i) const { return i; }
};

// Global opacity; rows through rowOf.
template <typename RowOf>
void blitOpacity(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
                 int32_t opacity, RowOf rowOf) {
    uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 255));
    uint32_t format = pickFormat(flags, kOpacityOrder, 5);
    if (image) {
        forEachPixel(c.back, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
            int64_t p = int64_t(rowOf(i)) * w + j;
            switch (format) {
            case kImageGrey:
                for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], image[p], o);
                break;
            case kImageBgr:
                for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], image[p * 3 + k], o);
                break;
            case kImageRgb:
                // 2 - k turns R, G, B into the destination's order: k = 0, blue, reads byte 2.
                for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], image[p * 3 + 2 - k], o);
                break;
            case kImageBgrx: {
                // Pixel alpha and global opacity multiply: 128 and 128 give 16384 / 255 = 64.
                uint32_t a = image[p * 4 + 3] * o / 255;
                for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], image[p * 4 + k], a);
                break;
            }
            case kImageArgbWhole: {  // R, G, B, A here
                uint32_t a = image[p * 4 + 3] * o / 255;
                for (int k = 0; k < 3; ++k) d[k] = blend255(d[k], image[p * 4 + 2 - k], a);
                break;
            }
            default:
                break;
            }
        });
    }
    invalidateCanvas(c, x, y, w, h);
}

}  // namespace

void blitImage(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags,
               const uint8_t* mask) {
    if (image && w > 0 && h > 0) applyConversion(image, w, h, flags);
    uint32_t format = mask ? pickFormat(flags, kMaskedOrder, 4) : pickFormat(flags, kPlainOrder, 8);
    blitPacked(c.back, image, x, y, w, h, format, mask, c.maskColour, SameRow{});
    // With this flag the caller has to report the changed rectangle itself.
    if (!(flags & kImageNoInvalidate)) invalidateCanvas(c, x, y, w, h);
}

void blitImageWithOpacity(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                          uint32_t flags, int32_t opacity) {
    blitOpacity(c, image, x, y, w, h, flags, opacity, SameRow{});
}

void blitImageFlippedWithOpacity(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                                 uint32_t flags, int32_t opacity) {
    // h is the full image height, not the clipped one: at h = 10 row 0 reads row 9 and row 9 reads
    // row 0.
    blitOpacity(c, image, x, y, w, h, flags, opacity, [h](int32_t i) { return h - 1 - i; });
}

namespace {

// Clips (x, w) against (cx, cw) the way the clipped blit does; false = stop.
bool clipAxis(int32_t& x, int32_t& w, int32_t& sx, int32_t cx, int32_t cw) {
    // sx is how much was cut off at the start. For x = 5, w = 20 against cx = 10, cw = 8 the first
    // step gives x = 10, w = 15, sx = 5, the second w = 8.
    sx = 0;
    if (x < cx) {
        w -= cx - x;
        if (w <= 0) return false;
        sx = cx - x;
        x = cx;
    }
    if (int64_t(x) + w >= int64_t(cx) + cw) {
        w = cx + cw - x;
        if (w <= 0) return false;
    }
    return true;
}

}  // namespace

// Touching edges do not overlap: x = 0, w = 10 against a clip starting at 10 leaves a width of 0.
// The parameters are copies, so clipping changes nothing for the caller.
bool rectsOverlap(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clipX, int32_t clipY, int32_t clipW,
                  int32_t clipH) {
    int32_t sx = 0, sy = 0;
    return clipAxis(x, w, sx, clipX, clipW) && clipAxis(y, h, sy, clipY, clipH);
}

void blitImageClipped(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t flags, int32_t clipX, int32_t clipY, int32_t clipW, int32_t clipH) {
    // Kept before clipping shrinks w and h, because source rows are still found by the full row
    // width.
    int32_t rowWidth = w, rows = h;
    int32_t sx = 0, sy = 0;
    if (!clipAxis(x, w, sx, clipX, clipW) || !clipAxis(y, h, sy, clipY, clipH)) return;
    blitImageRegion(c, image, sx, sy, rowWidth, rows, x, y, w, h, flags);
}

void blitImageRegion(GuiCanvas& c, const uint8_t* image, int32_t sourceX, int32_t sourceY, int32_t sourceRowWidth,
                     int32_t sourceHeight, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
    // Keep the region inside the source, then inside the back buffer.
    Clip src = clipRect(sourceX, sourceY, w, h, sourceRowWidth, sourceHeight);
    if (image && !src.empty()) {
        // What was cut off the source's left or top shifts the destination equally: sourceX = -3
        // starts drawing at x + 3.
        int32_t dx = x + src.sx, dy = y + src.sy;
        static const uint32_t kRegionOrder[] = {kImageBgrx, kImageRgba};
        uint32_t format = pickFormat(flags, kRegionOrder, 2);
        forEachPixel(c.back, dx, dy, src.w, src.h, [&](uint8_t* d, int32_t i, int32_t j) {
            const uint8_t* s = image + (int64_t(src.y + i) * sourceRowWidth + src.x + j) * 4;
            // The source has four bytes per pixel in both formats; with other flags nothing is
            // drawn, yet the rectangle is still invalidated.
            if (format == kImageBgrx) {
                std::memcpy(d, s, 4);
            } else if (format == kImageRgba) {
                d[0] = blend255(d[0], s[2], s[3]);
                d[1] = blend255(d[1], s[1], s[3]);
                d[2] = blend255(d[2], s[0], s[3]);
            }
        });
    }
    invalidateCanvas(c, x, y, w, h);
}

void blitImageToBackground(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t w, int32_t h,
                           uint32_t flags, const uint8_t* mask) {
    if (!image) return;
    static const uint32_t kBackgroundOrder[] = {kImageRgb, kImageArgbWhole, kImageBgrx};
    uint32_t format = pickFormat(flags, kBackgroundOrder, 3);
    if (mask && format == kImageBgrx) return;
    forEachPixel(c.background, x, y, w, h, [&](uint8_t* d, int32_t i, int32_t j) {
        int64_t p = int64_t(i) * w + j;
        // The mask is a switch here, not a weight: 1 draws the pixel as fully as 255.
        if (mask && mask[p] == 0) return;
        if (format == kImageRgb) {
            storeBgr(d, image[p * 3], image[p * 3 + 1], image[p * 3 + 2]);
        } else if (format == kImageArgbWhole && mask) {  // R, G, B, X: colour bytes only
            storeBgr(d, image[p * 4], image[p * 4 + 1], image[p * 4 + 2]);
        } else if (format == kImageArgbWhole) {
            const uint8_t* s = image + p * 4;
            d[0] = s[3];
            d[1] = s[2];
            d[2] = s[1];
            d[3] = s[0];
        } else if (format == kImageBgrx) {
            std::memcpy(d, image + p * 4, 4);
        }
    });
}

// ---- Whole-pixel copies between window and image ---------------------------------

namespace {

// Visits the pixel pairs of a window rectangle and an image rectangle that lie
// inside both buffers.
template <typename F>
void forWindowImagePairs(const ImageView& window, const ImageView& image, int32_t imageX, int32_t imageY,
                         int32_t x, int32_t y, int32_t w, int32_t h, F f) {
    // Two cuts: the window cut a.sx moves the image start, and the image cut b.sx moves the window
    // start in step. For x = -4, w = 20, imageX = 0 in a 100-wide window and a 10-wide image,
    // window pixels 0 to 5 meet image pixels 4 to 9.
    Clip a = clipTo(window, x, y, w, h);
    if (a.empty()) return;
    Clip b = clipTo(image, imageX + a.sx, imageY + a.sy, a.w, a.h);
    for (int32_t i = 0; i < b.h; ++i) {
        uint8_t* wp = pixelAt(window, a.x + b.sx, a.y + b.sy + i, 4);
        uint8_t* ip = pixelAt(image, b.x, b.y + i, 4);
        for (int32_t j = 0; j < b.w; ++j) f(wp + j * 4, ip + j * 4);
    }
}

void copyToImage(uint8_t* w, uint8_t* i) { std::memcpy(i, w, 4); }
void copyToWindow(uint8_t* w, uint8_t* i) { std::memcpy(w, i, 4); }
// Swapping the same rectangle twice brings both buffers back to their first state.
void swapPixels(uint8_t* w, uint8_t* i) {
    uint8_t t[4];
    std::memcpy(t, w, 4);
    std::memcpy(w, i, 4);
    std::memcpy(i, t, 4);
}

}  // namespace

namespace {

// Bit 1 the back buffer (invalidated), then bit 2 the background.
void pairWindowAndImage(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x, int32_t y,
                        int32_t w, int32_t h, int32_t which, void (*f)(uint8_t*, uint8_t*)) {
    if (which & 1) {
        forWindowImagePairs(c.back, image, imageX, imageY, x, y, w, h, f);
        invalidateCanvas(c, x, y, w, h);
    }
    // With which = 3 and a copy to the image, this pass overwrites what the back buffer pass wrote
    // there, where the rectangle lies in both buffers.
    if (which & 2) forWindowImagePairs(c.background, image, imageX, imageY, x, y, w, h, f);
}

}  // namespace

void copyWindowRectToImage(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x, int32_t y,
                           int32_t w, int32_t h, int32_t which) {
    pairWindowAndImage(c, image, imageX, imageY, x, y, w, h, which, copyToImage);
}

void copyImageToWindowRect(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x, int32_t y,
                           int32_t w, int32_t h, int32_t which) {
    pairWindowAndImage(c, image, imageX, imageY, x, y, w, h, which, copyToWindow);
}

void copyImageToWindow(GuiCanvas& c, ImageView image, int32_t sourceX, int32_t sourceY, int32_t x, int32_t y,
                       int32_t w, int32_t h, int32_t flags) {
    // The last argument is the choice of buffers, bit 1 the back buffer and bit 2 the background,
    // not an image format.
    copyImageToWindowRect(c, image, sourceX, sourceY, x, y, w, h, flags);
}

void swapImageWithWindowRect(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x, int32_t y,
                             int32_t w, int32_t h) {
    forWindowImagePairs(c.back, image, imageX, imageY, x, y, w, h, swapPixels);
    invalidateCanvas(c, x, y, w, h);
}

void swapImageWithBackgroundRect(GuiCanvas& c, ImageView image, int32_t imageX, int32_t imageY, int32_t x,
                                 int32_t y, int32_t w, int32_t h) {
    // No invalidation: the back buffer is untouched until the background is copied over it, as
    // restoreBackgroundRect does.
    forWindowImagePairs(c.background, image, imageX, imageY, x, y, w, h, swapPixels);
}

void copyRectToBackground(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The background takes the part of the image at the same coordinates, so copyToImage moves
    // back buffer pixels into it.
    forWindowImagePairs(c.back, c.background, x, y, x, y, w, h, copyToImage);
    invalidateCanvas(c, x, y, w, h);
}

void restoreBackgroundRect(GuiCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The reverse direction: together with copyRectToBackground this saves an area, lets it be
    // drawn over and brings it back.
    forWindowImagePairs(c.back, c.background, x, y, x, y, w, h, copyToWindow);
    invalidateCanvas(c, x, y, w, h);
}
