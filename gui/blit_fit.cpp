// blit_fit.cpp: images scaled to fit a box (aspect kept, centred), with the
// scaling done here: area averaging when both factors shrink, bilinear
// otherwise.
#include "gui/control.h"
#include "gui/draw.h"
#include "gui/pixel_ops.h"

#include <cmath>
#include <vector>

namespace {

// One row of the format table, pairing an image format value with the bytes one of its pixels
// takes.
struct FitFormat {
    uint32_t flags;
    int32_t bytesPerPixel;
};

// Fitting knows exactly these values (equality, so modifier bits are not fitted).
const FitFormat kFitFormats[] = {
    {kImageGrey, 1}, {kImageRgb, 3}, {kImageBgr, 3}, {kImageArgbWhole, 4},
    {kImageBgrx, 4}, {kImageArgb, 4}, {kImageRgba, 4},
};

// Looks the format up by exact value; 0 means the format is not in the table, which makes
// blitImageScaled return without drawing.
int32_t fitBytesPerPixel(uint32_t flags) {
    for (const FitFormat& f : kFitFormats)
        if (f.flags == flags) return f.bytesPerPixel;
    return 0;
}

// Averages the source area under each destination pixel (both factors < 1).
void resizeArea(const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw, int32_t dh, int32_t n) {
    // Source pixels per destination pixel, so both are above 1 when shrinking. Going from 5 to 2
    // pixels gives 2.5: destination pixel 0 covers 0 to 2.5 with weights 1, 1, 0.5, and pixel 1
    // covers 2.5 to 5 with weights 0.5, 1, 1.
    double fx = double(sw) / dw, fy = double(sh) / dh;
    std::vector<double> acc(n);
    for (int32_t y = 0; y < dh; ++y) {
        double y0 = y * fy, y1 = (y + 1) * fy;
        for (int32_t x = 0; x < dw; ++x) {
            double x0 = x * fx, x1 = (x + 1) * fx;
            std::fill(acc.begin(), acc.end(), 0.0);
            double area = 0;
            // The test against sh, like the one against sw below, keeps the read inside the image
            // should rounding push the end of the last span just past the edge.
            for (int32_t sy = int32_t(y0); sy < sh && sy < y1; ++sy) {
                double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int32_t sx = int32_t(x0); sx < sw && sx < x1; ++sx) {
                    double wgt = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
                    const uint8_t* p = src + (int64_t(sy) * sw + sx) * n;
                    for (int32_t k = 0; k < n; ++k) acc[k] += p[k] * wgt;
                    // The divisor is the sum of the weights really used, so a span cut off at the
                    // border still gives a true average.
                    area += wgt;
                }
            }
            uint8_t* d = dst + (int64_t(y) * dw + x) * n;
            // The cap stops a sum that rounding left slightly above 255 from wrapping round in the
            // byte.
            for (int32_t k = 0; k < n; ++k) d[k] = uint8_t(std::lround(std::min(255.0, acc[k] / area)));
        }
    }
}

// Bilinear with pixel centres aligned.
void resizeLinear(const uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t dw, int32_t dh, int32_t n) {
    double fx = double(sw) / dw, fy = double(sh) / dh;
    for (int32_t y = 0; y < dh; ++y) {
        // The half-pixel shifts map centre to centre. Going from 2 to 4 pixels gives -0.25, 0.25,
        // 0.75 and 1.25; the clamp turns the outer two into 0 and 1, so border pixels repeat
        // instead of being read from outside. At equal sizes the position is y itself and the
        // pixel is copied unchanged.
        double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, double(sh - 1));
        // On the last row or column the second neighbour falls back to the first, which keeps the
        // read in bounds.
        int32_t y0 = int32_t(sy), y1 = std::min(y0 + 1, sh - 1);
        double ty = sy - y0;
        for (int32_t x = 0; x < dw; ++x) {
            double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, double(sw - 1));
            int32_t x0 = int32_t(sx), x1 = std::min(x0 + 1, sw - 1);
            double tx = sx - x0;
            uint8_t* d = dst + (int64_t(y) * dw + x) * n;
            for (int32_t k = 0; k < n; ++k) {
                double a = src[(int64_t(y0) * sw + x0) * n + k] * (1 - tx) + src[(int64_t(y0) * sw + x1) * n + k] * tx;
                double b = src[(int64_t(y1) * sw + x0) * n + k] * (1 - tx) + src[(int64_t(y1) * sw + x1) * n + k] * tx;
                d[k] = uint8_t(std::lround(a * (1 - ty) + b * ty));
            }
        }
    }
}

}  // namespace

// Fills the box width first and falls back to the box height if the result is too tall. A 400x300
// source in a 200x100 box first gives 200x150, then 133x100 at offset 33, 0. Sizes of zero or less
// give an all-zero result.
FitGeometry fitGeometry(int32_t sourceW, int32_t sourceH, int32_t boxW, int32_t boxH) {
    FitGeometry g{0, 0, 0, 0, false};
    if (sourceW <= 0 || sourceH <= 0 || boxW <= 0 || boxH <= 0) return g;
    g.w = boxW;
    // The product is taken in 64 bits because two int32_t sizes can overflow. Division truncates,
    // so a very flat source can end with height 0: 1000x1 in a 100x100 box does.
    g.h = static_cast<int32_t>(int64_t(boxW) * sourceH / sourceW);
    if (g.h > boxH) {
        g.h = boxH;
        g.w = static_cast<int32_t>(int64_t(boxH) * sourceW / sourceH);
    }
    g.offsetX = (boxW - g.w) / 2;
    g.offsetY = (boxH - g.h) / 2;
    double fx = double(g.w) / sourceW, fy = double(g.h) / sourceH;
    // A factor of exactly 1 counts as not shrinking and selects the bilinear path.
    g.supersample = fx < 1.0 && fy < 1.0;
    return g;
}

// Resizes into a scratch image of the fitted size, then blits that at the centring offset. Box
// parts outside the fitted image are not touched.
void blitImageScaled(GuiCanvas& c, const uint8_t* image, int32_t sourceW, int32_t sourceH, int32_t x, int32_t y,
                     int32_t boxW, int32_t boxH, uint32_t flags, const uint8_t* mask, int32_t flipped) {
    int32_t n = fitBytesPerPixel(flags);
    FitGeometry g = fitGeometry(sourceW, sourceH, boxW, boxH);
    // Also catches a fitted side truncated to 0, which would otherwise reach the resizers.
    if (!image || n == 0 || g.w <= 0 || g.h <= 0) return;
    auto* scratch = static_cast<uint8_t*>(memAlloc(size_t(g.w) * g.h * n));
    if (!scratch) return;
    auto resize = g.supersample ? resizeArea : resizeLinear;
    resize(image, sourceW, sourceH, scratch, g.w, g.h, n);
    // A mask holds source-sized coverage: it is scaled with the image so that
    // the blit never reads past it.
    uint8_t* scaledMask = nullptr;
    // The flipped blit takes no mask argument, so no mask is scaled for it.
    if (mask && !flipped) {
        scaledMask = static_cast<uint8_t*>(memAlloc(size_t(g.w) * g.h));
        if (!scaledMask) {
            memFree(scratch);
            return;
        }
        // A mask is one byte per pixel, hence n = 1. Using the same resizer keeps coverage lined
        // up with the image.
        resize(mask, sourceW, sourceH, scaledMask, g.w, g.h, 1);
    }
    if (flipped) blitImageFlippedWithOpacity(c, scratch, x + g.offsetX, y + g.offsetY, g.w, g.h, flags, 255);
    else blitImage(c, scratch, x + g.offsetX, y + g.offsetY, g.w, g.h, flags, scaledMask);
    // Still null when no mask was scaled, which memFree accepts.
    memFree(scaledMask);
    memFree(scratch);
}

void blitImageFit(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t sourceW, int32_t sourceH,
                  int32_t boxW, int32_t boxH, uint32_t flags, const uint8_t* mask) {
    // An exact match goes straight to blitImage with the caller's own mask, so neither the scratch
    // copy nor the format table is involved.
    if (sourceW == boxW && sourceH == boxH) blitImage(c, image, x, y, sourceW, sourceH, flags, mask);
    else blitImageScaled(c, image, sourceW, sourceH, x, y, boxW, boxH, flags, mask, 0);
}

void blitImageFitFlipped(GuiCanvas& c, const uint8_t* image, int32_t x, int32_t y, int32_t sourceW,
                         int32_t sourceH, int32_t boxW, int32_t boxH, uint32_t flags, const uint8_t* mask) {
    if (sourceW == boxW && sourceH == boxH)
        blitImageFlippedWithOpacity(c, image, x, y, sourceW, sourceH, flags, 255);
    else blitImageScaled(c, image, sourceW, sourceH, x, y, boxW, boxH, flags, mask, 1);
}
