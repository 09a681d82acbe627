// resize_oracle.cpp: the scalar oracle of the resize cores.
//
// Sections
//   1. Checks and geometry of the general core
//   2. One output element per kind (nearest, linear, cubic, six-tap)
//   3. Supersampling: cells of rows and columns, one output at a time
#include "imaging/resize_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Slack added before a floor or truncation, so that a size product of 3.99999999 gives 4 and not
// 3. areaTaps also uses it as the threshold below which a leftover weight is dropped.
constexpr double kTol = 1e-7;
// Slightly more than one half, added in float precision before truncation. The scalar cubic path
// adds a different constant in double, so the two roundings are not interchangeable.
constexpr float kHalfUp = 0.50000012f;

// Reads and writes elements of the three element types as double / from float.
struct Image {
    // Points at the region's origin, not the image's. Row and element indices may therefore be
    // negative and reach pixels above or left of the region, which shifted positions and the
    // six-tap filter rely on.
    const uint8_t* base;
    int32_t step;  // bytes
    int32_t elemType;
    int32_t elemSize() const { return elemType == 1 ? 2 : elemType == 2 ? 4 : 1; }
    float at(int64_t row, int64_t elem) const {
        const uint8_t* p = base + row * step + elem * elemSize();
        if (elemType == 0) return float(*p);
        if (elemType == 1) {
            // Copied bytewise because the step is in bytes, so nothing guarantees that p is
            // aligned for the element type.
            uint16_t v;
            std::memcpy(&v, p, 2);
            return float(v);
        }
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
};

// The integer casts truncate, and converting a double outside the target range is undefined.
// Callers must pass a value already in range: toElement clamps filtered results, while nearest and
// integer linear results stay within the range of their source samples.
void storeElem(uint8_t* dst, int32_t elemType, int64_t offsetElems, double bytesValue) {
    uint8_t* p = dst + offsetElems * (elemType == 1 ? 2 : elemType == 2 ? 4 : 1);
    if (elemType == 0) *p = uint8_t(bytesValue);
    else if (elemType == 1) {
        const uint16_t v = uint16_t(bytesValue);
        std::memcpy(p, &v, 2);
    } else {
        const float v = float(bytesValue);
        std::memcpy(p, &v, 4);
    }
}

// ---- 1. Geometry ---------------------------------------------------------------------------------------

struct AxisMap {
    int32_t out;
    std::vector<int32_t> j;     // origin index relative to the region (after border rules)
    std::vector<int32_t> w16;   // linear 14-bit weight of the second sample
    std::vector<float> frac;    // linear float weight / cubic t / six-tap fraction
};

// Number of outputs for size * factor, capped at limit. Size 5 at factor 0.5 gives 2; size 3 at
// factor 0.2 gives 0.6, which is rounded up to 1; anything below 0.5 fails and leaves *out
// unwritten.
bool outCount(int32_t size, double factor, int32_t limit, int32_t* out) {
    const double t = size * factor + kTol;
    // Tested before the cast, since a large product would not fit an int32_t.
    if (t >= limit) return *out = limit, true;
    if (int32_t(t) > 0) return *out = int32_t(t), true;
    if (t < 0.5) return false;
    return *out = 1, true;
}

// Positions are kept inside the region (its last pixel at most), or inside the
// image when the caller shifted them; a NaN position is the image's first pixel.
AxisMap mapAxis(int kind, int32_t out, double start, double step, int32_t origin, int32_t imageSize,
                int32_t regionSize, bool shifted) {
    AxisMap m;
    m.out = out;
    // Bounds are relative to the region's origin. With origin 10 in an image of 100, a shifted
    // axis may range over -10..89, while an unshifted one stays in 0..regionSize - 1.
    const double lo = shifted ? -double(origin) : 0.0, hi = shifted ? imageSize - 1.0 - origin : regionSize - 1.0;
    double running = start;
    for (int32_t i = 0; i < out; ++i, running += step) {
        // Nearest and six-tap multiply by the index, linear and cubic accumulate the step. The two
        // differ in their last bits on long rows, which can change a weight or a floor, so the
        // forms must not be unified.
        double pos = (kind == 1 || kind == 16) ? start + i * step : running;
        // Written as a negated comparison so that NaN, which fails every ordered comparison, lands
        // on lo instead of reaching the integer cast.
        pos = !(pos >= lo) ? lo : pos > hi ? hi : pos;
        int32_t j = int32_t(std::floor(pos + kTol));
        const int32_t a = origin + j;
        int32_t w16 = 0;
        float f = 0.0f;
        if (kind == 2) {
            // The last image pixel has no right neighbour, so the pair moves back by one and the
            // second sample gets full weight. In an image of 10 at origin 0, position 9 becomes j
            // = 8 with weight 16384, and j + 1 stays readable. This needs at least two pixels on
            // the axis.
            if (a == imageSize - 1) {
                w16 = 16384;
                f = 1.0f;
                j -= 1;
            } else {
                // The tolerance in the floor can leave pos - j slightly below zero; truncation
                // towards zero then still yields weight 0.
                w16 = int32_t((pos - j) * 16384 + kTol);
                f = float(pos - j);
            }
        } else if (kind == 4) {
            // Cubic reads j - 1 to j + 2, so near an edge the window moves inward and the fraction
            // leaves 0..1 to compensate. On the last pixel t = 2 addresses the fourth sample
            // exactly. This needs at least four pixels on the axis.
            if (a == imageSize - 1) {
                j -= 2;
                f = 2.0f;
            } else {
                // For an image of 10 at origin 0, position 0.25 gives j = 1 and t = -0.75 over
                // pixels 0..3, and position 8.25 gives j = 7 and t = 1.25 over pixels 6..9.
                if (a == 0) j += 1;
                else if (a == imageSize - 2) j -= 1;
                f = float(pos - j);
            }
        } else {
            f = float(pos - j);
        }
        m.j.push_back(j);
        m.w16.push_back(w16);
        m.frac.push_back(f);
    }
    return m;
}

// ---- 2. One output element -------------------------------------------------------------------------------

struct Geometry {
    Image img;            // at the region's origin
    int32_t pixelStride;  // elements per pixel in the row (1 for planar)
    int32_t L;            // values per output pixel
    // roiX and roiY are the distances back to the image's first column and row and are negated
    // when used as lower bounds; toRight and toBottom are exclusive upper bounds. Taps thus clamp
    // to the image, not to the region.
    int32_t roiX, roiY, toRight, toBottom;  // six-tap clamping range
};

// Coefficients of Newton's forward-difference form for samples at -1, 0, 1 and 2: s for the first
// difference, T for the second, uv or us for the third. uv multiplies by a constant set bit by bit
// while us divides by 3, so they may differ in the last bits.
float cubicCoef(float t, float& s, float& T, float& uv, float& us) {
    uint32_t bits = 0x3EAAAAAAu;
    float c3;
    std::memcpy(&c3, &bits, 4);
    s = t + 1.0f;
    T = (t * 0.5f) * s;
    uv = ((t - 1.0f) * c3) * T;
    us = ((t - 1.0f) * T) / 3.0f;
    return 0.0f;
}

// Evaluates the cubic through four samples. The three orders are equal algebraically but group
// their float operations differently, so regrouping any of them can change the result. Samples 0,
// 1, 4, 9 at t = 0.5 have differences 1, 2, 0, with s = 1.5 and T = 0.375, giving 1.5 + 0.75 =
// 2.25.
float cubicEval(float p0, float p1, float p2, float p3, float t, int order) {
    float s, T, uv, us;
    cubicCoef(t, s, T, uv, us);
    const float d1 = p1 - p0;
    if (order == 0) {  // vector order
        const float d2 = (p2 - p1) - d1;
        const float d3 = ((p3 - p2) - p2) + (p1 - d2);
        return (p0 + s * d1) + (T * d2 + uv * d3);
    }
    if (order == 1) {  // horizontal scalar order
        const float q = p2 - p1;
        const float d2 = q - d1;
        const float d3 = (p3 - (q + p2)) - d2;
        return ((p0 + s * d1) + T * d2) + us * d3;
    }
    const float d2 = (p2 - d1) - p1;  // vertical scalar order
    const float d3 = (((p3 - d2) - p2) - p2) + p1;
    return ((s * d1 + T * d2) + p0) + us * d3;
}

// Clamps to the range of an integer element and drops the fraction; the caller has already added
// its half. Cubic and six-tap results can overshoot the source range, hence both bounds.
double toElement(int32_t elemType, double v, bool truncHalfUpFloat) {
    (void)truncHalfUpFloat;
    const double hi = elemType == 0 ? 255.0 : 65535.0;
    // The negated test also sends NaN to 0.
    if (!(v >= 0.0)) return 0.0;
    return v >= hi ? hi : std::trunc(v);
}

// Six weights of one fraction (the Lanczos table of the library).
void sixWeights(float f, float w[6]);

// Horizontal six-tap sum of one row, over columns x - 2 to x + 3 clamped to lo..hi. The interior
// case adds in pairs, the edge case in tap order, so their float rounding differs.
float sixTapColumnValue(const Image& img, int64_t row, int32_t x, int32_t stride, int32_t c, const float w[6],
                        int32_t lo, int32_t hi) {
    int32_t cols[6];
    for (int k = 0; k < 6; ++k) cols[k] = std::min(std::max(x - 2 + k, lo), hi);
    if (cols[0] == x - 2 && cols[5] == x + 3) {
        float p[6];
        for (int k = 0; k < 6; ++k) p[k] = img.at(row, int64_t(cols[k]) * stride + c);
        return ((p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3])) + (p[4] * w[4] + p[5] * w[5]);
    }
    // Taps on the clamped edge column: weights summed in tap order, one product.
    const bool left = cols[0] != x - 2;
    const int32_t edge = left ? lo : hi;
    float merged = 0.0f;
    bool firstMerged = true;
    float rest = 0.0f;
    bool firstRest = true;
    for (int k = 0; k < 6; ++k) {
        // Matches the taps beyond the edge and the one lying on it. With lo = 0 and x = 1 the taps
        // are -1..4, so w[0] and w[1] merge on column 0 and the other four go to rest.
        if (cols[k] == edge && (left ? x - 2 + k <= edge : x - 2 + k >= edge)) {
            merged = firstMerged ? w[k] : merged + w[k];
            firstMerged = false;
        } else {
            const float prod = img.at(row, int64_t(cols[k]) * stride + c) * w[k];
            rest = firstRest ? prod : rest + prod;
            firstRest = false;
        }
    }
    const float edgeProduct = img.at(row, int64_t(edge) * stride + c) * merged;
    return firstRest ? edgeProduct : rest + edgeProduct;
}

}  // namespace

// Declared outside the unnamed namespace to keep external linkage; inside it the name would refer
// to a separate, internal array.
extern const float lanczos3Table[305];

namespace {

// Tap k lies at offset k - 2 from the origin sample, so its distance from the position is |k - 2 -
// f|: for f = 0.25 they run 2.25, 1.25, 0.25, 0.75, 1.75, 2.75. The table holds 100 entries per
// unit of distance and is interpolated linearly between neighbours.
void sixWeights(float f, float w[6]) {
    for (int k = 0; k < 6; ++k) {
        // The cap holds the index at 300 or less, so the read of i + 1 stays inside the 305
        // entries even when f is slightly negative.
        const float d = std::min(std::fabs((-f - 2.0f) + float(k)), 3.0f);
        const float p = 100.0f * d;
        const int i = int(p);
        w[k] = lanczos3Table[i] + (p - float(i)) * (lanczos3Table[i + 1] - lanczos3Table[i]);
    }
    // Normalizing makes the weights add up to 1 within rounding, so flat areas keep their level.
    float sum = w[0];
    for (int k = 1; k < 6; ++k) sum += w[k];
    for (int k = 0; k < 6; ++k) w[k] /= sum;
}

// Element c of output pixel (yo, xo): nFlat = values of the output row that
// the vertical pass sees (for the vector/scalar split of cubic rows).
double outputElement(int kind, const Geometry& g, const AxisMap& my, const AxisMap& mx, int32_t yo, int32_t xo,
                     int32_t c, bool c3in4) {
    const Image& img = g.img;
    const int32_t ps = g.pixelStride;
    const int32_t et = img.elemType;
    const int64_t y = my.j[yo];
    const int64_t x = mx.j[xo];
    if (kind == 1) return img.at(y, x * ps + c);
    if (kind == 2) {
        if (et != 2) {
            const int32_t wx = mx.w16[xo], wy = my.w16[yo];
            // 8-bit rows keep 6 fraction bits, 16-bit rows are rounded to whole values at once.
            // For samples 10 and 13 with wx = 8192, the 8-bit result is 736, that is 11.5 * 64,
            // and the 16-bit result is 12.
            auto h = [&](int64_t row) {
                const int64_t s0 = int64_t(img.at(row, x * ps + c)), s1 = int64_t(img.at(row, (x + 1) * ps + c));
                return et == 0 ? (s0 * (16384 - wx) + s1 * wx + 128) >> 8 : (s0 * (16384 - wx) + s1 * wx + 8192) >> 14;
            };
            const int64_t u = h(y), l = h(y + 1);
            // The shift of 20 removes the 6 bits left by the row pass and the 14 of wy. With 736
            // in both rows, (736 * 16384 + 524288) >> 20 is 12.
            return et == 0 ? double((u * (16384 - wy) + l * wy + 524288) >> 20)
                           : double((u * (16384 - wy) + l * wy + 8192) >> 14);
        }
        const float wx = mx.frac[xo], wy = my.frac[yo];
        auto h = [&](int64_t row) {
            const float s0 = img.at(row, x * ps + c), s1 = img.at(row, (x + 1) * ps + c);
            return s0 + (s1 - s0) * wx;
        };
        // The vertical blend weights both rows, while the horizontal one adds a scaled difference;
        // the forms round differently and are kept apart.
        const float oneMinus = 1.0f - wy;
        return double(h(y) * oneMinus + h(y + 1) * wy);
    }
    if (kind == 4) {
        const int32_t n = mx.out;
        // Single-value rows use the vector order for whole groups of four outputs and the scalar
        // order for the remainder: with n = 10, outputs 0..7 are vector and 8 and 9 scalar.
        const bool hVector = g.L != 1 || xo < n - n % 4;
        float v[4];
        for (int k = 0; k < 4; ++k) {
            const int64_t row = y - 1 + k;
            const float p0 = img.at(row, (x - 1) * ps + c), p1 = img.at(row, x * ps + c),
                        p2 = img.at(row, (x + 1) * ps + c), p3 = img.at(row, (x + 2) * ps + c);
            v[k] = cubicEval(p0, p1, p2, p3, mx.frac[xo], hVector ? 0 : 1);
        }
        const int32_t values = c3in4 ? 3 * n : n * g.L;
        const int32_t idx = c3in4 ? 3 * xo + c : xo * g.L + c;
        // Here the groups of four count values, not pixels. Ten pixels of three values make 30, so
        // values 28 and 29, both in the last pixel, take the scalar order. Float data with three
        // values in wider pixels is scalar throughout.
        const bool vVector = !(c3in4 && et == 2) && idx < values - values % 4;
        const float r = cubicEval(v[0], v[1], v[2], v[3], my.frac[yo], vVector ? 0 : 2);
        if (et == 2) return r;
        return vVector ? toElement(et, double(r + kHalfUp), false) : toElement(et, double(r) + 0.5000001, false);
    }
    float wx[6], wy[6];
    sixWeights(mx.frac[xo], wx);
    sixWeights(my.frac[yo], wy);
    float b[6];
    for (int k = 0; k < 6; ++k) {
        // Rows past the image repeat the edge row. Unlike the columns, their weights are not
        // merged: each tap keeps its own product, added from top to bottom.
        const int64_t row = std::min<int64_t>(std::max<int64_t>(y - 2 + k, -g.roiY), g.toBottom - 1);
        b[k] = sixTapColumnValue(img, row, int32_t(x), ps, c, wx, -g.roiX, g.toRight - 1);
    }
    float s = b[0] * wy[0] + b[1] * wy[1];
    for (int k = 2; k < 6; ++k) s = s + b[k] * wy[k];
    if (et == 2) return s;
    return toElement(et, double(s + kHalfUp), false);
}

}  // namespace

// Validates, clips the region, derives start and step per axis, builds one AxisMap for each, then
// computes the output element by element. The order of the checks decides which status is returned
// when several inputs are bad.
ImageStatus oracleResizeCore(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, ImageRect* srcRoi,
                             void* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                             double xShift, double yShift, int32_t channels, int32_t layout, int32_t elementType,
                             int32_t planar, int32_t interpolation, int32_t mappingMode) {
    if (!src || !dst || !srcRoi) return ImageStatus::NullPointer;
    if (srcWidth <= 0 || srcHeight <= 0) return ImageStatus::SizeError;
    ImageRect& roi = *srcRoi;
    if (roi.x < 0 || roi.y < 0 || roi.width <= 0 || roi.height <= 0) return ImageStatus::SizeError;
    if (roi.x >= srcWidth || roi.y >= srcHeight) return ImageStatus::RoiOutside;
    if (dstSize.width <= 0 || dstSize.height <= 0) return ImageStatus::SizeError;
    // The negated comparisons reject NaN as well as zero and negative factors.
    if (!(xFactor > 0) || !(yFactor > 0) || std::isinf(xFactor) || std::isinf(yFactor)) return ImageStatus::BadFactor;
    int kind = interpolation;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 16) return ImageStatus::BadInterpolation;
    if (elementType < 0 || elementType > 2) return ImageStatus::ElementTypeError;
    // The fallbacks cascade and must stay in this order: a six-tap request on a 6 x 3 image
    // becomes cubic, then linear. They test the image rather than the region, since filters may
    // read outside the region.
    if (kind == 16 && (srcWidth < 8 || srcHeight < 8)) kind = 4;
    if (kind == 4 && (srcWidth < 4 || srcHeight < 4)) kind = 2;
    if (srcWidth < 2 || srcHeight < 2) kind = 1;
    // Clips the caller's rectangle in place, so the caller sees the reduced size. Subtracting the
    // origin avoids the overflow that x + width could cause.
    roi.width = std::min(roi.width, srcWidth - roi.x);
    roi.height = std::min(roi.height, srcHeight - roi.y);
    const int32_t W = roi.width, H = roi.height;
    int32_t outW, outH;
    double xStart, yStart, xStep, yStep;
    if (mappingMode != 0) {
        if (!outCount(W, xFactor, dstSize.width, &outW) || !outCount(H, yFactor, dstSize.height, &outH))
            return ImageStatus::RegionTooSmall;
        // In this mode the factor is output size over input size. Nearest samples at the centre of
        // each output cell: factor 0.5 gives step 2 and start 1, hence pixels 1, 3, 5.
        if (kind == 1) {
            xStep = 1 / xFactor, yStep = 1 / yFactor;
            xStart = 0.5 * xStep, yStart = 0.5 * yStep;
        } else {
            // Maps the first and last samples onto each other: W = 5 at factor 2 gives 10 outputs
            // with step 4/9, the last at position 4. At a scaled size of 1 or less the divisor
            // would be zero or negative, so the step is 0.
            xStep = W * xFactor > 1.0 ? (W - 1) / (W * xFactor - 1) : 0.0;
            yStep = H * yFactor > 1.0 ? (H - 1) / (H * yFactor - 1) : 0.0;
            xStart = yStart = 0.0;
        }
    } else {
        // In this mode the factor is itself the source step. With W = 10 and factor 2, nearest
        // counts 10 / 2 = 5 outputs, and the other kinds 9 / 2 + 1 = 5.5, cut to 5, at positions 0
        // to 8.
        const double cx = kind == 1 ? W / xFactor + kTol : (W - 1) / xFactor + kTol + 1;
        const double cy = kind == 1 ? H / yFactor + kTol : (H - 1) / yFactor + kTol + 1;
        outW = cx >= dstSize.width ? dstSize.width : std::max(1, int32_t(cx));
        outH = cy >= dstSize.height ? dstSize.height : std::max(1, int32_t(cy));
        xStep = xFactor, yStep = yFactor;
        xStart = kind == 1 ? 0.5 * xStep : 0.0;
        yStart = kind == 1 ? 0.5 * yStep : 0.0;
    }
    // The 32-bit offset tables: rows and columns read (two beyond the positions) times their step.
    const int32_t esShift = elementType == 1 ? 1 : elementType == 2 ? 2 : 0;
    const int64_t xScale = !planar && (layout == 3 || layout == 4) ? channels : 1;
    // A shifted axis can reach any pixel of the image, so the larger distance from the origin to
    // either end counts. Origin 10, image 100 and region 20 give 21 unshifted and 91 shifted.
    auto reach = [](int32_t origin, int32_t image, int32_t region, bool shifted) {
        return (shifted ? std::max<int64_t>(origin, image - 1 - origin) : int64_t(region) - 1) + 2;
    };
    if (reach(roi.y, srcHeight, H, yShift != 0.0) * std::abs(int64_t(srcStep >> esShift)) > INT32_MAX ||
        reach(roi.x, srcWidth, W, xShift != 0.0) * xScale > INT32_MAX)
        return ImageStatus::SizeError;
    const AxisMap mx = mapAxis(kind, outW, xStart + xShift, xStep, roi.x, srcWidth, W, xShift != 0.0);
    const AxisMap my = mapAxis(kind, outH, yStart + yShift, yStep, roi.y, srcHeight, H, yShift != 0.0);
    const int32_t es = elementType == 1 ? 2 : elementType == 2 ? 4 : 1;
    const int32_t planes = planar ? (layout == 4 ? 4 : 3) : 1;
    for (int32_t k = 0; k < planes; ++k) {
        // For planar data src and dst are arrays of plane pointers, not pixel data.
        const uint8_t* base = planar ? static_cast<const uint8_t* const*>(src)[k] : static_cast<const uint8_t*>(src);
        uint8_t* out = planar ? static_cast<uint8_t* const*>(dst)[k] : static_cast<uint8_t*>(dst);
        Geometry g;
        const int32_t ps = planar ? 1 : channels;
        g.img = Image{base + int64_t(roi.y) * srcStep + int64_t(roi.x) * ps * es, srcStep, elementType};
        g.pixelStride = (planar || layout == 1) ? 1 : channels;
        // Just L values per pixel are written, so with layout 3 in four-channel pixels the fourth
        // destination element keeps its old content.
        g.L = (planar || layout == 1) ? 1 : (layout == 3 ? 3 : 4);
        g.roiX = roi.x, g.roiY = roi.y, g.toRight = srcWidth - roi.x, g.toBottom = srcHeight - roi.y;
        const bool c3in4 = !planar && layout == 3 && channels != 3;
        for (int32_t yo = 0; yo < outH; ++yo)
            for (int32_t xo = 0; xo < outW; ++xo)
                for (int32_t c = 0; c < g.L; ++c) {
                    const double v = outputElement(kind, g, my, mx, yo, xo, c, c3in4);
                    storeElem(out + int64_t(yo) * dstStep, elementType, int64_t(xo) * g.pixelStride + c, v);
                }
    }
    return ImageStatus::Ok;
}

// ---- 3. Supersampling -------------------------------------------------------------------------------

namespace {

struct Tap {
    int64_t index;
    double w;
    bool whole;
};

// The rows (or columns) of every output along one direction, with weights,
// by the walk of carried rows; taps at or past `limit` are left out.
std::vector<std::vector<Tap>> areaTaps(double inv, int32_t outCount, int64_t limit, bool fractional, bool& anyCut,
                                       std::vector<bool>& cut) {
    std::vector<std::vector<Tap>> taps(outCount);
    cut.assign(outCount, false);
    const int64_t s = int64_t(inv);
    const double f = inv - double(s);
    int64_t r = 0;
    double carried = 0.0;
    for (int32_t i = 0; i < outCount; ++i) {
        std::vector<Tap> t;
        if (!fractional) {
            for (int64_t k = 0; k < s; ++k) t.push_back({r + k, 1.0, true});
            r += s;
        } else if (i == 0) {
            for (int64_t k = 0; k < s; ++k) t.push_back({r++, 1.0, true});
            t.push_back({r, f, false});
            // r is not advanced here: the next output starts on this same cell.
            carried = f;
        } else {
            // K is the share of cell r the previous output left over. If that output ended on a
            // cell boundary, K is about 1 and the cell enters as a weighted tap, not a whole one,
            // which affects how the caller adds it.
            const double K = 1.0 - carried;
            const double R = inv - K;
            // The tolerance keeps a remainder such as 1.99999999 from losing a whole cell; carried
            // may then be slightly negative, and the test below drops it.
            const int64_t n = int64_t(std::floor(R + kTol));
            carried = R - double(n);
            if (K > kTol) t.push_back({r, K, false});
            ++r;
            for (int64_t k = 0; k < n; ++k) t.push_back({r++, 1.0, true});
            if (carried > kTol) t.push_back({r, carried, false});
        }
        for (const Tap& tap : t)
            if (tap.index < limit) taps[i].push_back(tap);
            else cut[i] = anyCut = true;
    }
    return taps;
}

}  // namespace

// Shrinks by averaging the source area under each output. Rows are summed within a column first,
// then columns are summed, and one scale turns the total into a mean.
ImageStatus oracleSupersampleCore(const void* src, ImageSize srcSize, int32_t srcStep, ImageRect* srcRoi, void* dst,
                                  int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                                  int32_t channels, int32_t layout, int32_t elementType, int32_t planar) {
    if (!src || !dst || !srcRoi) return ImageStatus::NullPointer;
    if (srcSize.width <= 0 || srcSize.height <= 0) return ImageStatus::SizeError;
    ImageRect& roi = *srcRoi;
    if (roi.x < 0 || roi.y < 0 || roi.width <= 0 || roi.height <= 0) return ImageStatus::SizeError;
    if (roi.x >= srcSize.width || roi.y >= srcSize.height) return ImageStatus::RoiOutside;
    if (dstSize.width <= 0 || dstSize.height <= 0) return ImageStatus::SizeError;
    if (!(xFactor > 0) || !(yFactor > 0) || std::isinf(xFactor) || std::isinf(yFactor)) return ImageStatus::BadFactor;
    if (xFactor > 1 || yFactor > 1) return ImageStatus::BadInterpolation;
    if (elementType < 0 || elementType > 2) return ImageStatus::ElementTypeError;
    roi.width = std::min(roi.width, srcSize.width - roi.x);
    roi.height = std::min(roi.height, srcSize.height - roi.y);
    int32_t outW, outH;
    if (!outCount(roi.width, xFactor, dstSize.width, &outW) || !outCount(roi.height, yFactor, dstSize.height, &outH))
        return ImageStatus::RegionTooSmall;
    const double invX = 1 / xFactor, invY = 1 / yFactor;
    // Upper bound on the columns used, never beyond the region. Column taps at or past it are
    // dropped by areaTaps and mark their output as cut.
    const double winD = std::floor(double(float(outW + 1)) * invX) + 1;
    const int32_t win = winD > roi.width ? roi.width : int32_t(winD);
    const double fx = invX - std::trunc(invX);
    const bool xFrac = fx >= kTol, yFrac = invY - std::trunc(invY) >= kTol;
    // Only when both directions use whole cells and the elements are integers are sums kept in
    // integers; otherwise they accumulate in float, where the order of additions matters.
    const bool integerSums = !xFrac && !yFrac && elementType != 2;
    bool anyCut = false;
    std::vector<bool> cutX, cutY;
    const auto colTaps = areaTaps(invX, outW, win, xFrac, anyCut, cutX);
    const auto rowTaps = areaTaps(invY, outH, roi.height, yFrac, anyCut, cutY);
    const int32_t es = elementType == 1 ? 2 : elementType == 2 ? 4 : 1;
    const int32_t K = (planar || layout == 1) ? 1 : layout == 4 ? 4 : 3;
    // Step between pixels in elements, used for source and destination alike; three values may sit
    // in wider pixels, hence channels.
    const int32_t P = planar ? 1 : K == 3 ? channels : K;
    const int32_t planes = planar ? (layout == 4 ? 4 : 3) : 1;
    for (int32_t k = 0; k < planes; ++k) {
        const uint8_t* base = planar ? static_cast<const uint8_t* const*>(src)[k] : static_cast<const uint8_t*>(src);
        uint8_t* outBase = planar ? static_cast<uint8_t* const*>(dst)[k] : static_cast<uint8_t*>(dst);
        const Image img{base + int64_t(roi.y) * srcStep + int64_t(roi.x) * (planar ? 1 : channels) * es, srcStep,
                        elementType};
        for (int32_t i = 0; i < outH; ++i) {
            double wy = 0;
            for (const Tap& t : rowTaps[i]) wy += t.w;
            for (int32_t j = 0; j < outW; ++j) {
                double wx = 0;
                for (const Tap& t : colTaps[j]) wx += t.w;
                const bool cut = cutX[j] || cutY[i];
                // A cut direction divides by the weight actually gathered instead of the nominal
                // area. Width 3 at factor 0.2 yields one output with 3 of its 5 columns, so it is
                // scaled by 1/3, not 0.2. A direction with no taps left gives 0.
                const double scale = !cut ? xFactor * yFactor
                                          : (cutX[j] ? (wx > 0 ? 1 / wx : 0) : xFactor) *
                                                (cutY[i] ? (wy > 0 ? 1 / wy : 0) : yFactor);
                for (int32_t c = 0; c < K; ++c) {
                    // Column value: rows added in order (exact integers in the integer case).
                    auto column = [&](int64_t col) -> double {
                        if (integerSums) {
                            uint32_t s = 0;
                            for (const Tap& t : rowTaps[i]) s += uint32_t(img.at(t.index, col * P + c));
                            return double(s);
                        }
                        float s = 0.0f;
                        for (const Tap& t : rowTaps[i]) {
                            const double v = img.at(t.index, col * P + c);
                            // A partial row is multiplied in double and rounded to float before it
                            // is added.
                            s += t.whole ? float(v) : float(v * t.w);
                        }
                        return s;
                    };
                    double value;
                    if (integerSums) {
                        uint64_t s = 0;  // window sums past 2^32 stay exact
                        for (const Tap& t : colTaps[j]) s += uint64_t(column(t.index));
                        value = s;
                    } else {
                        // Weighted first column, a run of whole ones (blocked order for one
                        // channel), weighted last column.
                        const auto& ct = colTaps[j];
                        size_t q = 0;
                        float G = 0.0f;
                        // The first output starts on a cell boundary, so a leading partial column
                        // is taken only for j > 0.
                        if (q < ct.size() && !ct[q].whole && (j > 0 || ct.size() == 1 ? j > 0 : false)) {
                            G = float(ct[q].w * column(ct[q].index));
                            ++q;
                        }
                        size_t runEnd = q;
                        while (runEnd < ct.size() && ct[runEnd].whole) ++runEnd;
                        const int64_t s0 = q < runEnd ? ct[q].index : 0;
                        const int64_t m = int64_t(runEnd - q);
                        // Single columns to add before the region-relative index reaches a
                        // multiple of 4, where the blocks of eight start.
                        const int64_t a = (4 - s0 % 4) % 4;
                        if (K != 1 || m < a + 8) {
                            for (int64_t t = 0; t < m; ++t) G += float(column(s0 + t));
                        } else {
                            for (int64_t t = 0; t < a; ++t) G += float(column(s0 + t));
                            // Two sets of four running sums, with what was gathered so far seeded
                            // into the first. For s0 = 6 and m = 20, a is 2 and end is 18: two
                            // columns singly, two blocks of eight, then two more singly.
                            float A[4] = {G, 0, 0, 0}, B[4] = {0, 0, 0, 0};
                            const int64_t end = m - (m - a) % 8;
                            int64_t t = a;
                            for (; t < end; t += 8)
                                for (int l = 0; l < 4; ++l) {
                                    A[l] += float(column(s0 + t + l));
                                    B[l] += float(column(s0 + t + 4 + l));
                                }
                            // This pairing of the sums fixes the float rounding and is part of the
                            // expected result.
                            G = ((A[0] + B[0]) + (A[1] + B[1])) + ((A[2] + B[2]) + (A[3] + B[3]));
                            for (; t < m; ++t) G += float(column(s0 + t));
                        }
                        if (runEnd < ct.size()) G += float(column(ct[runEnd].index) * ct[runEnd].w);
                        value = G;
                    }
                    uint8_t* out = outBase + int64_t(i) * dstStep;
                    if (elementType == 2) {
                        storeElem(out, 2, int64_t(j) * P + c, float(value * scale));
                    } else {
                        // Adding one half and truncating rounds to nearest: a 2 x 2 sum of 10
                        // gives 10 * 0.25 + 0.5 = 3.
                        const double d = value * scale + 0.5;
                        storeElem(out, elementType, int64_t(j) * P + c, toElement(elementType, d, false));
                    }
                }
            }
        }
    }
    return ImageStatus::Ok;
}
