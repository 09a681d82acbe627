// rows_sixtap.cpp: six-tap (Lanczos a = 3) rows with edge clamping (slots
// 64-69) and without it (slots 48-57, caller guarantees the margins).
//
// A ring of six filtered rows (y - 2 .. y + 3) slides down the source; each
// source row is filtered once while the output rows advance. With clamping,
// taps beyond the image repeat its edge row or column: their weights are
// added first and multiplied once by the edge sample.
//
// Sections
//   1. Conversions and tap sums
//   2. Horizontal passes (interior and clamped)
//   3. Vertical passes
//   4. The ring of six rows and the members
#include "imaging/imaging_internal.h"

#include <algorithm>
#include <type_traits>

namespace {

// ---- 1. Conversions ------------------------------------------------------------------------------

constexpr float kHalfUp = 0.50000012f;  // 0.5 + 2^-23

template <typename T> using AccOf = typename std::conditional<std::is_same<T, double>::value, double, float>::type;

// Integer results: (s + 0.50000012) truncated toward zero, clamped to the range.
template <typename T>
T sixTapStore(AccOf<T> s) {
    if constexpr (std::is_floating_point<T>::value) {
        return T(s);
    } else {
        const float t = s + kHalfUp;
        constexpr float lo = std::is_same<T, int16_t>::value ? -32768.0f : 0.0f;
        constexpr float hi = std::is_same<T, uint8_t>::value ? 255.0f : std::is_same<T, int16_t>::value ? 32767.0f
                                                                                                          : 65535.0f;
        if (t != t) return T(0);
        if (t <= lo) return T(int32_t(lo));
        if (t >= hi) return T(int32_t(hi));
        return T(int32_t(t));
    }
}

template <typename A>
A interiorSum(const A p[6], const A* w) {
    return ((p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3])) + (p[4] * w[4] + p[5] * w[5]);
}

// ---- 2. Horizontal passes ------------------------------------------------------------------------

// One channel of one output: taps at columns x - 2 .. x + 3 (pixels), each
// clamped into [lo, hi]; taps sharing the clamped edge column are merged.
template <typename T, typename A>
A sixTapColumn(const T* row, int32_t x, int32_t stride, int32_t ch, const A* w, int32_t lo, int32_t hi) {
    A p[6];
    if (x - 2 >= lo && x + 3 <= hi) {
        for (int k = 0; k < 6; ++k) p[k] = A(row[int64_t(x - 2 + k) * stride + ch]);
        return interiorSum(p, w);
    }
    int first = 0, last = 5;  // taps that keep their own column
    A merged = 0, edge = 0;
    if (x - 2 < lo) {
        const int m = lo - (x - 2);  // taps 0 .. m land on column lo
        merged = w[0];
        for (int k = 1; k <= m; ++k) merged += w[k];
        edge = A(row[int64_t(lo) * stride + ch]);
        first = m + 1;
    } else {
        const int m = 5 - ((x + 3) - hi);  // taps m .. 5 land on column hi
        merged = w[m];
        for (int k = m + 1; k <= 5; ++k) merged += w[k];
        edge = A(row[int64_t(hi) * stride + ch]);
        last = m - 1;
    }
    A sum = 0;
    for (int k = first; k <= last; ++k) {
        const A prod = A(row[int64_t(x - 2 + k) * stride + ch]) * w[k];
        sum = k == first ? prod : sum + prod;
    }
    const A edgeProduct = edge * merged;
    return first <= last ? sum + edgeProduct : edgeProduct;
}

// V values per pixel, pixel stride `stride`, columns clamped into [lo, hi].
template <typename T, int V>
void sixTapRow(const T* row, int32_t outW, int32_t stride, const int32_t* xIndex, const AccOf<T>* coeffs,
               AccOf<T>* out, int32_t lo, int32_t hi) {
    for (int32_t j = 0; j < outW; ++j) {
        const int32_t x = stride == 1 ? xIndex[j] : xIndex[j] / stride;
        for (int ch = 0; ch < V; ++ch) out[j * V + ch] = sixTapColumn<T, AccOf<T>>(row, x, stride, ch, coeffs + 6 * j, lo, hi);
    }
}

// ---- 3. Vertical passes --------------------------------------------------------------------------

template <typename T, bool C3in4>
void sixTapBlend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[6]) {
    using A = AccOf<T>;
    const bool pairwise = std::is_same<T, double>::value && !C3in4;
    const int32_t values = C3in4 ? 3 * n : n;
    for (int32_t i = 0; i < values; ++i) {
        A s;
        if (pairwise) {
            s = ((b[0][i] * w[0] + b[1][i] * w[1]) + (b[2][i] * w[2] + b[3][i] * w[3])) + (b[4][i] * w[4] + b[5][i] * w[5]);
        } else {
            s = b[0][i] * w[0] + b[1][i] * w[1];
            for (int k = 2; k < 6; ++k) s = s + b[k][i] * w[k];
        }
        dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = sixTapStore<T>(s);
    }
}

// ---- 4. Ring of six rows -----------------------------------------------------------------------
// rowAt(r) gives the source row r (relative to the region, clamped as the family needs).

template <typename A, typename RowAt, typename Filter, typename Blend>
void sixRing(int32_t srcStepE, int32_t outH, const int32_t* yIndex, void* const rowBufs[6], RowAt rowAt,
             Filter filter, Blend blend) {
    A* w[6];
    for (int m = 0; m < 6; ++m) w[m] = static_cast<A*>(rowBufs[m]);
    auto rowOf = [srcStepE](int32_t index) { return srcStepE != 0 ? int64_t(index) / srcStepE : 0; };
    const int64_t y0 = rowOf(yIndex[0]);
    // Initial window: rows y0 - 2 .. y0 + 2 in buffers 0..4 as if at origin y0 - 1.
    for (int m = 0; m < 5; ++m) filter(rowAt(y0 - 2 + m), w[m + 1]);
    int64_t last = y0 - 1;
    for (int32_t j = 0; j < outH; ++j) {
        const int64_t y = rowOf(yIndex[j]);
        const int64_t k = y - last;
        if (k > 0) {
            A* old[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
            if (k >= 6) {
                for (int m = 0; m < 6; ++m) filter(rowAt(y - 2 + m), w[m]);
            } else {
                for (int m = 0; m < 6; ++m) w[m] = old[(m + k) % 6];
                for (int m = 6 - int(k); m < 6; ++m) filter(rowAt(y - 2 + m), w[m]);
            }
            last = y;
        }
        const A* const cw[6] = {w[0], w[1], w[2], w[3], w[4], w[5]};
        blend(j, cw);
    }
}

// Shared body of the clamped and unclamped members. lo/hi: column range, rowLo/rowHi: row range.
template <typename T>
void sixTapRowsBody(const void* srcV, void* dstV, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                    const int32_t* yIndex, const int32_t* xIndex, const AccOf<T>* yCoeffs, const AccOf<T>* xCoeffs,
                    void* const rowBufs[6], int32_t lo, int32_t hi, int64_t rowLo, int64_t rowHi, int32_t channels,
                    int32_t layout, bool oneChannel) {
    using A = AccOf<T>;
    auto* src = static_cast<const T*>(srcV);
    auto* dst = static_cast<T*>(dstV);
    const bool three = !oneChannel && layout == 3;
    const int32_t stride = oneChannel ? 1 : three ? (channels == 3 ? 3 : 4) : 4;
    const int32_t L = oneChannel ? 1 : three ? 3 : 4;
    auto rowAt = [&](int64_t r) { return src + std::min(std::max(r, rowLo), rowHi) * srcStepE; };
    auto filter = [&](const T* row, A* out) {
        if (L == 1) sixTapRow<T, 1>(row, outW, stride, xIndex, xCoeffs, out, lo, hi);
        else if (L == 3) sixTapRow<T, 3>(row, outW, stride, xIndex, xCoeffs, out, lo, hi);
        else sixTapRow<T, 4>(row, outW, stride, xIndex, xCoeffs, out, lo, hi);
    };
    const bool flat = oneChannel || channels == layout;
    sixRing<A>(srcStepE, outH, yIndex, rowBufs, rowAt, filter, [&](int32_t j, const A* const b[6]) {
        T* d = dst + int64_t(j) * dstStepE;
        if (flat) sixTapBlend<T, false>(d, outW * L, yCoeffs + 6 * j, b);
        else sixTapBlend<T, true>(d, outW, yCoeffs + 6 * j, b);
    });
}

template <typename T, bool OneChannel>
void sixTapRows(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                const int32_t* yIndex, const int32_t* xIndex, const float* yCoeffs, const float* xCoeffs,
                void* const rowBufs[6], int32_t roiX, int32_t roiY, int32_t widthToEdge, int32_t heightToEdge,
                int32_t, int32_t channels, int32_t layout) {
    sixTapRowsBody<T>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yCoeffs, xCoeffs, rowBufs, -roiX,
                      widthToEdge - 1, -int64_t(roiY), int64_t(heightToEdge) - 1, channels, layout, OneChannel);
}

template <typename T, bool OneChannel>
void sixTapInnerRows(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                     const int32_t* yIndex, const int32_t* xIndex, const void* yCoeffs, const void* xCoeffs,
                     void* const rowBufs[6], int32_t channels, int32_t layout) {
    using A = AccOf<T>;
    sixTapRowsBody<T>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, static_cast<const A*>(yCoeffs),
                      static_cast<const A*>(xCoeffs), rowBufs, INT32_MIN / 2, INT32_MAX / 2, INT64_MIN / 2,
                      INT64_MAX / 2, channels, layout, OneChannel);
}

}  // namespace

// Slots 64-69.
SixTapRowsFn const kSixTapRows[6] = {
    sixTapRows<uint8_t, false>, sixTapRows<uint16_t, false>, sixTapRows<float, false>,
    sixTapRows<uint8_t, true>,  sixTapRows<uint16_t, true>,  sixTapRows<float, true>,
};

// Slots 48-57.
SixTapInnerRowsFn const kSixTapInnerRows[10] = {
    sixTapInnerRows<uint8_t, false>, sixTapInnerRows<uint16_t, false>, sixTapInnerRows<float, false>,
    sixTapInnerRows<int16_t, false>, sixTapInnerRows<uint8_t, true>,   sixTapInnerRows<uint16_t, true>,
    sixTapInnerRows<float, true>,    sixTapInnerRows<int16_t, true>,   sixTapInnerRows<double, true>,
    sixTapInnerRows<double, false>,
};
