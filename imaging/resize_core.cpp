// resize_core.cpp: the general resize core (nearest, linear, cubic, six-tap).
//
// The core does the geometry and none of the pixel work: it checks the
// arguments in a fixed order, lowers the kind for small sources, clips the
// region, derives the output size and the source position of every output
// row and column, turns them into index and weight tables and hands the whole
// output to one row function of the build's ResizeRowTable.
//
// Sections
//   1. Checks, lowering, output size and mapping
//   2. Index and weight tables per kind
//   3. Six-tap coefficients
//   4. Buffers, slot choice and the row call
#include "imaging/imaging_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kTol = 1e-7;  // tolerance of every truncation of a position

// Owns the per-call tables and buffers; everything is freed on every return.
struct CallBuffers {
    void* blocks[16] = {};
    int count = 0;
    bool failed = false;
    template <typename T>
    T* take(int64_t elements) {
        void* p = elements > 0 && elements <= INT32_MAX / 4 ? alignedMalloc(elements * int64_t(sizeof(T))) : nullptr;
        if (!p) failed = true;
        blocks[count++] = p;
        return static_cast<T*>(p);
    }
    ~CallBuffers() {
        for (int i = 0; i < count; ++i) alignedFree(blocks[i]);
    }
};

struct Axis {
    int32_t out = 0;     // output pixels
    double start = 0.0;  // first source position (relative to the region)
    double step = 0.0;
    double lo = 0.0, hi = 0.0;  // positions kept within [lo, hi] (see keepInside)
};

// Positions past the region's last pixel (a forced single output sampling
// one pixel on) or, with a shift, outside the image would index memory
// outside the source and cast out-of-range doubles: they are kept inside,
// a NaN one at the first pixel.
void keepInside(Axis& a, int32_t origin, int32_t imageSize, int32_t regionSize, bool shifted) {
    a.lo = shifted ? -double(origin) : 0.0;
    a.hi = shifted ? imageSize - 1.0 - origin : regionSize - 1.0;
}

double inside(const Axis& a, double pos) { return !(pos >= a.lo) ? a.lo : pos > a.hi ? a.hi : pos; }

// Index pixel of a position: rounded down after the tolerance (positions left
// of the region, reached only with a shift, round toward the image's start).
int32_t indexOf(double pos) { return static_cast<int32_t>(std::floor(pos + kTol)); }

// Largest table offset of the axis in elements: the rows or columns that can
// be read (two beyond the positions) times their step.
int64_t axisReach(const Axis& a, int64_t step) {
    return (int64_t(std::max(-a.lo, a.hi)) + 2) * (step < 0 ? -step : step);
}

// Scale-mode output size for one direction: -201 when under half a pixel.
bool scaleModeCount(int32_t regionSize, double factor, int32_t dstLimit, int32_t* out) {
    const double q = regionSize * factor + kTol;
    if (q >= dstLimit) {
        *out = dstLimit;
        return true;
    }
    const int32_t n = static_cast<int32_t>(q);
    if (n > 0) {
        *out = n;
        return true;
    }
    if (q < 0.5) return false;
    *out = 1;
    return true;
}

Axis scaleModeAxis(int32_t regionSize, double factor, int32_t out, bool nearest) {
    Axis a;
    a.out = out;
    if (nearest) {
        a.step = 1.0 / factor;
        a.start = 0.5 * a.step;
    } else {
        const double q = regionSize * factor;
        a.step = q > 1.0 ? (regionSize - 1) / (q - 1) : 0.0;
        a.start = 0.0;
    }
    return a;
}

Axis stepModeAxis(int32_t regionSize, double step, int32_t dstLimit, bool nearest) {
    const double c = nearest ? regionSize / step + kTol : (regionSize - 1) / step + kTol + 1.0;
    Axis a;
    a.out = c >= dstLimit ? dstLimit : std::max<int32_t>(1, static_cast<int32_t>(c));
    a.step = step;
    a.start = nearest ? 0.5 * step : 0.0;
    return a;
}

// ---- 2. Tables ----------------------------------------------------------------------------------
// origin: the region's first index in the image; size: the image's size.

// Calls f(i, position) for every output of the axis, positions formed as the mode says.
template <typename F>
void forEachPosition(const Axis& a, PositionMode mode, F f) {
    if (mode == PositionMode::Multiply) {
        for (int32_t i = 0; i < a.out; ++i) f(i, a.start + i * a.step);
        return;
    }
    int32_t i = 0;
    if (mode == PositionMode::Lanes && a.out >= 4) {
        const double two = 2.0 * a.step + a.start;
        double lane[4] = {a.start, a.start + a.step, two, two + a.step};
        const double step4 = 4.0 * a.step;
        for (; i + 4 <= a.out; i += 4)
            for (int l = 0; l < 4; ++l) {
                f(i + l, lane[l]);
                lane[l] += step4;
            }
    }
    double pos = i > 0 ? i * a.step + a.start : a.start;
    for (; i < a.out; ++i, pos += a.step) f(i, pos);
}

void nearestTable(const Axis& a, PositionMode mode, int32_t scale, int32_t* index) {
    forEachPosition(a, mode, [&](int32_t i, double pos) { index[i] = indexOf(inside(a, pos)) * scale; });
}

// Linear, 14-bit weights: one weight per row (rowWeights) or pairs per column.
void linearFixedTable(const Axis& a, int32_t origin, int32_t size, int32_t scale, int32_t* index,
                      int16_t* weights, bool pairs) {
    double running = a.start;
    for (int32_t i = 0; i < a.out; ++i, running += a.step) {
        const double pos = inside(a, running);
        int32_t j = indexOf(pos);
        int32_t w;
        if (origin + j == size - 1) {
            j -= 1;
            w = 16384;
        } else {
            w = static_cast<int32_t>((pos - j) * 16384 + kTol);
        }
        index[i] = j * scale;
        if (pairs) {
            weights[2 * i] = static_cast<int16_t>(16384 - w);
            weights[2 * i + 1] = static_cast<int16_t>(w);
        } else {
            weights[i] = static_cast<int16_t>(w);
        }
    }
}

void linearFloatTable(const Axis& a, int32_t origin, int32_t size, int32_t scale, int32_t* index, float* weights) {
    double running = a.start;
    for (int32_t i = 0; i < a.out; ++i, running += a.step) {
        const double pos = inside(a, running);
        int32_t j = indexOf(pos);
        if (origin + j == size - 1) {
            index[i] = (j - 1) * scale;
            weights[i] = 1.0f;
        } else {
            index[i] = j * scale;
            weights[i] = static_cast<float>(pos - j);
        }
    }
}

// Cubic: the tap origin moves inwards at the borders so all four taps exist.
void cubicTable(const Axis& a, int32_t origin, int32_t size, int32_t scale, int32_t* index, float* fracs) {
    double running = a.start;
    for (int32_t i = 0; i < a.out; ++i, running += a.step) {
        const double pos = inside(a, running);
        const int32_t j = indexOf(pos);
        const int32_t abs = origin + j;
        int32_t jj = j;
        float t;
        if (abs == size - 1) {
            jj = j - 2;
            t = 2.0f;
        } else {
            if (abs == 0) jj = j + 1;
            else if (abs == size - 2) jj = j - 1;
            t = static_cast<float>(pos - jj);
        }
        index[i] = jj * scale;
        fracs[i] = t;
    }
}

void sixTapFractions(const Axis& a, PositionMode mode, int32_t scale, int32_t* index, float* fracs) {
    forEachPosition(a, mode, [&](int32_t i, double position) {
        const double pos = inside(a, position);
        const int32_t j = indexOf(pos);
        index[i] = j * scale;
        fracs[i] = static_cast<float>(pos - j);
    });
}

}  // namespace

// ---- 3. Six-tap coefficients ----------------------------------------------------------------

void lanczosTaps(float fraction, const float* table, float c[6]) {
    for (int k = 0; k < 6; ++k) {
        float d = std::fabs((-fraction - 2.0f) + static_cast<float>(k));
        d = std::min(d, 3.0f);
        const float p = 100.0f * d;
        const int i = static_cast<int>(p);
        c[k] = table[i] + (p - static_cast<float>(i)) * (table[i + 1] - table[i]);
    }
}

void buildSixTapCoefficients(const float* fractions, uint32_t count, float* out, const float* table) {
    for (uint32_t n = 0; n < count; ++n) {
        float c[6];
        lanczosTaps(fractions[n], table, c);
        float sum = c[0];
        for (int k = 1; k < 6; ++k) sum += c[k];
        for (int k = 0; k < 6; ++k) out[6 * n + k] = c[k] / sum;
    }
}

const ResizeCoreRules kResizeCoreRulesSse3 = {PositionMode::Multiply, PositionMode::Multiply, PositionMode::Multiply,
                                               buildSixTapCoefficients};

// ---- 1 and 4. The core ------------------------------------------------------------------------

ImageStatus resizeCoreWith(const ResizeBuild& build, const void* src, int32_t srcWidth, int32_t srcHeight,
                           int32_t srcStep, ImageRect* srcRoi, void* dst, int32_t dstStep, ImageSize dstSize,
                           double xFactor, double yFactor, double xShift, double yShift, int32_t channels,
                           int32_t layout, int32_t elementType, int32_t planar, int32_t interpolation,
                           int32_t mappingMode) {
    if (!src || !dst || !srcRoi) return ImageStatus::NullPointer;
    if (srcWidth <= 0 || srcHeight <= 0) return ImageStatus::SizeError;
    ImageRect& roi = *srcRoi;
    if (roi.x < 0 || roi.y < 0 || roi.width <= 0 || roi.height <= 0) return ImageStatus::SizeError;
    if (roi.x >= srcWidth || roi.y >= srcHeight) return ImageStatus::RoiOutside;
    if (dstSize.width <= 0 || dstSize.height <= 0) return ImageStatus::SizeError;
    // A NaN or infinite factor would give undefined positions.
    if (!(xFactor > 0.0) || !(yFactor > 0.0) || !std::isfinite(xFactor) || !std::isfinite(yFactor))
        return ImageStatus::BadFactor;
    int32_t kind = interpolation;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 16) return ImageStatus::BadInterpolation;
    if (elementType < kElement8u || elementType > kElement32f) return ImageStatus::ElementTypeError;

    if (kind == 16 && (srcWidth < 8 || srcHeight < 8)) kind = 4;
    if (kind == 4 && (srcWidth < 4 || srcHeight < 4)) kind = 2;
    if (srcWidth < 2 || srcHeight < 2) kind = 1;

    if (roi.x + int64_t{roi.width} > srcWidth) roi.width = srcWidth - roi.x;
    if (roi.y + int64_t{roi.height} > srcHeight) roi.height = srcHeight - roi.y;
    const int32_t W = roi.width, H = roi.height;
    const bool nearest = kind == 1;

    Axis ax, ay;
    if (mappingMode != 0) {
        int32_t outW = 0, outH = 0;
        if (!scaleModeCount(W, xFactor, dstSize.width, &outW)) return ImageStatus::RegionTooSmall;
        if (!scaleModeCount(H, yFactor, dstSize.height, &outH)) return ImageStatus::RegionTooSmall;
        ax = scaleModeAxis(W, xFactor, outW, nearest);
        ay = scaleModeAxis(H, yFactor, outH, nearest);
    } else {
        ax = stepModeAxis(W, xFactor, dstSize.width, nearest);
        ay = stepModeAxis(H, yFactor, dstSize.height, nearest);
    }
    ax.start += xShift;
    ay.start += yShift;
    keepInside(ax, roi.x, srcWidth, W, xShift != 0.0);
    keepInside(ay, roi.y, srcHeight, H, yShift != 0.0);

    const int32_t shift = elementType == kElement16u ? 1 : elementType == kElement32f ? 2 : 0;
    const int32_t elemSize = 1 << shift;
    const int32_t srcStepE = srcStep >> shift, dstStepE = dstStep >> shift;
    const bool perPixel = !planar && (layout == 3 || layout == 4);
    const int32_t xScale = perPixel ? channels : 1;
    // The row and column tables hold int32 offsets: a reach beyond that is refused.
    if (axisReach(ay, srcStepE) > INT32_MAX || axisReach(ax, xScale) > INT32_MAX) return ImageStatus::SizeError;

    const ResizeCoreRules& rules = build.core ? *build.core : kResizeCoreRulesSse3;
    CallBuffers mem;
    int32_t* yIndex = mem.take<int32_t>(ay.out);
    int32_t* xIndex = mem.take<int32_t>(ax.out);
    void* yTable = nullptr;
    void* xTable = nullptr;
    float* yCoeffs = nullptr;
    float* xCoeffs = nullptr;
    const bool fixedLinear = kind == 2 && elementType != kElement32f;
    if (kind == 2 && fixedLinear) {
        yTable = mem.take<int16_t>(ay.out);
        xTable = mem.take<int16_t>(2 * int64_t{ax.out});
    } else if (kind != 1) {
        yTable = mem.take<float>(ay.out);
        xTable = mem.take<float>(ax.out);
    }
    if (mem.failed) return ImageStatus::NoMemory;

    switch (kind) {
    case 1:
        nearestTable(ay, rules.nearest, srcStepE, yIndex);
        nearestTable(ax, rules.nearest, xScale, xIndex);
        break;
    case 2:
        if (fixedLinear) {
            linearFixedTable(ay, roi.y, srcHeight, srcStepE, yIndex, static_cast<int16_t*>(yTable), false);
            linearFixedTable(ax, roi.x, srcWidth, xScale, xIndex, static_cast<int16_t*>(xTable), true);
        } else {
            linearFloatTable(ay, roi.y, srcHeight, srcStepE, yIndex, static_cast<float*>(yTable));
            linearFloatTable(ax, roi.x, srcWidth, xScale, xIndex, static_cast<float*>(xTable));
        }
        break;
    case 4:
        cubicTable(ay, roi.y, srcHeight, srcStepE, yIndex, static_cast<float*>(yTable));
        cubicTable(ax, roi.x, srcWidth, xScale, xIndex, static_cast<float*>(xTable));
        break;
    default:
        sixTapFractions(ay, rules.sixTapRows, srcStepE, yIndex, static_cast<float*>(yTable));
        sixTapFractions(ax, rules.sixTapColumns, xScale, xIndex, static_cast<float*>(xTable));
        xCoeffs = mem.take<float>(6 * int64_t{ax.out});
        yCoeffs = mem.take<float>(6 * int64_t{ay.out});
        if (mem.failed) return ImageStatus::NoMemory;
        rules.sixTapWeights(static_cast<float*>(xTable), ax.out, xCoeffs, lanczos3Table);
        rules.sixTapWeights(static_cast<float*>(yTable), ay.out, yCoeffs, lanczos3Table);
        break;
    }
    const int32_t rowAdvance = mappingMode != 0 ? (yFactor >= 1.0) : (ay.step < 1.0);

    const int bufCount = kind == 2 ? 2 : kind == 4 ? 4 : kind == 16 ? 6 : 0;
    const int64_t bufLen = (planar || layout == 1) ? ax.out + 4 : layout == 3 ? 3 * int64_t{ax.out} + 12
                                                                              : 4 * int64_t{ax.out} + 16;
    void* bufs[6] = {};
    for (int b = 0; b < bufCount; ++b)
        bufs[b] = fixedLinear ? static_cast<void*>(mem.take<int16_t>(bufLen)) : mem.take<float>(bufLen);
    if (mem.failed) return ImageStatus::NoMemory;

    const int32_t planes = planar ? (layout == 4 ? 4 : 3) : 1;
    const ResizeRowTable& rows = *build.rows;
    for (int32_t k = 0; k < planes; ++k) {
        const uint8_t* base = planar ? static_cast<const uint8_t* const*>(src)[k] : static_cast<const uint8_t*>(src);
        void* out = planar ? static_cast<void* const*>(dst)[k] : dst;
        const int64_t offset = int64_t{roi.y} * srcStep + int64_t{roi.x} * (planar ? 1 : channels) * elemSize;
        const void* origin = base + offset;
        const int32_t ch = planar ? 0 : channels;
        const int32_t lay = planar ? 0 : layout;
        const int one = planar || layout == 1;
        switch (kind) {
        case 1: {
            const int slot = planar ? 4 + elementType : elementType + (layout == 1 ? 4 : layout == 4 ? 8 : 0);
            rows.nearest[slot](origin, out, dstStepE, ax.out, ay.out, yIndex, xIndex, ch);
            break;
        }
        case 2:
            rows.linear[elementType + 4 * one](origin, out, srcStepE, dstStepE, ax.out, ay.out, yIndex, xIndex,
                                               yTable, xTable, bufs[0], bufs[1], ch, lay);
            break;
        case 4:
            rows.cubic[elementType + 3 * one](origin, out, srcStepE, dstStepE, ax.out, ay.out, yIndex, xIndex,
                                              yTable, xTable, bufs, ch, lay);
            break;
        default:
            rows.sixTap[elementType + 3 * one](origin, out, srcStepE, dstStepE, ax.out, ay.out, yIndex, xIndex,
                                               yCoeffs, xCoeffs, bufs, roi.x, roi.y, srcWidth - roi.x,
                                               srcHeight - roi.y, rowAdvance, ch, lay);
            break;
        }
    }
    return ImageStatus::Ok;
}

ImageStatus resizeCore(const void* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, ImageRect* srcRoi,
                       void* dst, int32_t dstStep, ImageSize dstSize, double xFactor, double yFactor,
                       double xShift, double yShift, int32_t channels, int32_t layout, int32_t elementType,
                       int32_t planar, int32_t interpolation, int32_t mappingMode) {
    return resizeCoreWith(kResizeBuildSse3, src, srcWidth, srcHeight, srcStep, srcRoi, dst, dstStep, dstSize,
                          xFactor, yFactor, xShift, yShift, channels, layout, elementType, planar, interpolation,
                          mappingMode);
}
