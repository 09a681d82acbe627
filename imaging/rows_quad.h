// rows_quad.h: the four-tap separable row families shared by every
// instruction-set build: the cubic rows (slots 58-63, one fraction per
// position) and the four-tap rows with caller weights (slots 36-45).
//
// Both keep a window of four filtered source rows (taps -1, 0, +1, +2 around
// the row origin) and filter each needed source row once while the output rows
// advance. The window and the choice of passes by layout are the same in every
// build; the passes themselves (evaluation order, rounding of the store) come
// from the build's policy P, a struct of four static templates:
//   cubicRow<T, V>(row, n, stride, xIndex, xFrac, out)       horizontal, V values per pixel
//   cubicBlend<T, C3in4>(dst, n, t, bufs[4])                  vertical, n values (pixels for C3in4)
//   fourTapRow<T, V>(row, n, stride, xIndex, xWeights, out)
//   fourTapBlend<T, C3in4>(dst, n, weights, bufs[4])
#pragma once

#include "imaging/imaging_internal.h"

#include <type_traits>

namespace rowkit {

// Accumulator of the four-tap and six-tap families: double for 64-bit samples.
template <typename T> using AccOf = typename std::conditional<std::is_same<T, double>::value, double, float>::type;

// 0.5 + 2^-23 (bits 0x3F000002): the rounding addend of the float stores.
inline constexpr float kHalfUp = 0.50000012f;

// Range of the integer element types.
template <typename T> inline constexpr float kLowestOf = std::is_same<T, int16_t>::value ? -32768.0f : 0.0f;
template <typename T>
inline constexpr float kHighestOf = std::is_same<T, uint8_t>::value ? 255.0f : std::is_same<T, int16_t>::value ? 32767.0f
                                                                                                             : 65535.0f;

// r truncated toward zero and clamped to T's range; NaN gives 0.
template <typename T>
T saturateTruncated(float r) {
    if (r != r) return T(0);
    if (r <= kLowestOf<T>) return T(int32_t(kLowestOf<T>));
    if (r >= kHighestOf<T>) return T(int32_t(kHighestOf<T>));
    return T(int32_t(r));
}

// The biased store most builds give their six-tap results: floats as they are;
// integers as the sum plus 0.5 + 2^-23 (minus it for a negative signed sum, so
// halves go away from zero and a negative whole value stays itself), truncated
// toward zero and clamped.
template <typename T>
T storeHalfAway(AccOf<T> s) {
    if constexpr (std::is_floating_point<T>::value) return T(s);
    else return saturateTruncated<T>(std::is_signed<T>::value && s < 0.0f ? s - kHalfUp : s + kHalfUp);
}

// ---- The window of four rows ------------------------------------------------------------------
// Rows y - step, y, y + step, y + 2 step of the latest origin y; a row is
// filtered only when it enters the window.

template <typename T, typename Filter, typename Blend>
void quadWindow(const T* src, T* dst, int32_t srcStepE, int32_t dstStepE, int32_t outH, const int32_t* yIndex,
                void* const rowBufs[4], Filter filter, Blend blend) {
    float* w[4] = {static_cast<float*>(rowBufs[0]), static_cast<float*>(rowBufs[1]), static_cast<float*>(rowBufs[2]),
                   static_cast<float*>(rowBufs[3])};
    // Typed through float* for the pointer ring; the members cast back.
    const int64_t step = srcStepE;
    const int64_t y0 = yIndex[0];
    filter(src + (y0 - step), w[1]);
    filter(src + y0, w[2]);
    filter(src + (y0 + step), w[3]);
    int64_t last = step > 0 ? y0 - 1 : y0 + 1;
    // Window before the first row: (free, y0 - step, y0, y0 + step), an advance of one.
    for (int32_t i = 0; i < outH; ++i, dst += dstStepE) {
        const int64_t y = yIndex[i];
        if (step > 0 ? y > last : y < last) {
            const int64_t k = i == 0 ? 1 : (y - last) / step;
            float* old[4] = {w[0], w[1], w[2], w[3]};
            if (k >= 4) {
                for (int m = 0; m < 4; ++m) filter(src + (y + (m - 1) * step), w[m]);
            } else {
                for (int m = 0; m < 4; ++m) w[m] = old[(m + k) % 4];
                for (int m = 4 - int(k); m < 4; ++m) filter(src + (y + (m - 1) * step), w[m]);
            }
            last = y;
        }
        const float* const cw[4] = {w[0], w[1], w[2], w[3]};
        blend(dst, i, cw);
    }
}

// Four-tap vertical sum of value i: (k0 r0 + k1 r1) + (k2 r2 + k3 r3); the
// 64-bit three-of-four pass adds the four products in sequence.
template <typename T, bool C3in4>
AccOf<T> fourTapVerticalSum(const AccOf<T>* const b[4], int32_t i, const AccOf<T>* w) {
    const AccOf<T> r0 = b[0][i], r1 = b[1][i], r2 = b[2][i], r3 = b[3][i];
    if (C3in4 && std::is_same<T, double>::value) return ((r0 * w[0] + r1 * w[1]) + r2 * w[2]) + r3 * w[3];
    return (r0 * w[0] + r1 * w[1]) + (r2 * w[2] + r3 * w[3]);
}

// ---- Members ----------------------------------------------------------------------------------

template <typename P, typename T>
void cubicRowsC1(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                 const int32_t* yIndex, const int32_t* xIndex, const void* yTable, const void* xTable,
                 void* const rowBufs[4], int32_t, int32_t) {
    auto* xf = static_cast<const float*>(xTable);
    auto* yf = static_cast<const float*>(yTable);
    quadWindow(static_cast<const T*>(src), static_cast<T*>(dst), srcStepE, dstStepE, outH, yIndex, rowBufs,
               [&](const T* row, float* out) { P::template cubicRow<T, 1>(row, outW, 1, xIndex, xf, out); },
               [&](T* d, int32_t i, const float* const b[4]) { P::template cubicBlend<T, false>(d, outW, yf[i], b); });
}

template <typename P, typename T>
void cubicRowsCn(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                 const int32_t* yIndex, const int32_t* xIndex, const void* yTable, const void* xTable,
                 void* const rowBufs[4], int32_t channels, int32_t layout) {
    auto* xf = static_cast<const float*>(xTable);
    auto* yf = static_cast<const float*>(yTable);
    const bool three = layout == 3;
    const int32_t stride = three ? (channels == 3 ? 3 : 4) : 4;
    const int32_t L = three ? 3 : 4;
    auto filter = [&](const T* row, float* out) {
        if (three) P::template cubicRow<T, 3>(row, outW, stride, xIndex, xf, out);
        else P::template cubicRow<T, 4>(row, outW, 4, xIndex, xf, out);
    };
    quadWindow(static_cast<const T*>(src), static_cast<T*>(dst), srcStepE, dstStepE, outH, yIndex, rowBufs, filter,
               [&](T* d, int32_t i, const float* const b[4]) {
                   if (channels == layout) P::template cubicBlend<T, false>(d, outW * L, yf[i], b);
                   else P::template cubicBlend<T, true>(d, outW, yf[i], b);
               });
}

template <typename P, typename T>
void fourTapRowsC1(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                   const int32_t* yIndex, const int32_t* xIndex, const void* yTable, const void* xTable,
                   void* const rowBufs[4], int32_t, int32_t) {
    using A = AccOf<T>;
    auto* xw = static_cast<const A*>(xTable);
    auto* yw = static_cast<const A*>(yTable);
    quadWindow(static_cast<const T*>(src), static_cast<T*>(dst), srcStepE, dstStepE, outH, yIndex, rowBufs,
               [&](const T* row, float* out) { P::template fourTapRow<T, 1>(row, outW, 1, xIndex, xw, reinterpret_cast<A*>(out)); },
               [&](T* d, int32_t i, const float* const b[4]) {
                   const A* const bb[4] = {reinterpret_cast<const A*>(b[0]), reinterpret_cast<const A*>(b[1]),
                                           reinterpret_cast<const A*>(b[2]), reinterpret_cast<const A*>(b[3])};
                   P::template fourTapBlend<T, false>(d, outW, yw + 4 * i, bb);
               });
}

template <typename P, typename T>
void fourTapRowsCn(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                   const int32_t* yIndex, const int32_t* xIndex, const void* yTable, const void* xTable,
                   void* const rowBufs[4], int32_t channels, int32_t layout) {
    using A = AccOf<T>;
    auto* xw = static_cast<const A*>(xTable);
    auto* yw = static_cast<const A*>(yTable);
    const bool three = layout == 3;
    const int32_t stride = three ? (channels == 3 ? 3 : 4) : 4;
    const int32_t L = three ? 3 : 4;
    quadWindow(static_cast<const T*>(src), static_cast<T*>(dst), srcStepE, dstStepE, outH, yIndex, rowBufs,
               [&](const T* row, float* out) {
                   if (three) P::template fourTapRow<T, 3>(row, outW, stride, xIndex, xw, reinterpret_cast<A*>(out));
                   else P::template fourTapRow<T, 4>(row, outW, 4, xIndex, xw, reinterpret_cast<A*>(out));
               },
               [&](T* d, int32_t i, const float* const b[4]) {
                   const A* const bb[4] = {reinterpret_cast<const A*>(b[0]), reinterpret_cast<const A*>(b[1]),
                                           reinterpret_cast<const A*>(b[2]), reinterpret_cast<const A*>(b[3])};
                   if (channels == layout) P::template fourTapBlend<T, false>(d, outW * L, yw + 4 * i, bb);
                   else P::template fourTapBlend<T, true>(d, outW, yw + 4 * i, bb);
               });
}

// The ten four-tap and six cubic members of one build, in slot order.
template <typename P>
struct QuadMembers {
    static constexpr QuadRowsFn cubic[6] = {
        cubicRowsCn<P, uint8_t>, cubicRowsCn<P, uint16_t>, cubicRowsCn<P, float>,
        cubicRowsC1<P, uint8_t>, cubicRowsC1<P, uint16_t>, cubicRowsC1<P, float>,
    };
    static constexpr QuadRowsFn fourTap[10] = {
        fourTapRowsCn<P, uint8_t>, fourTapRowsCn<P, uint16_t>, fourTapRowsCn<P, float>, fourTapRowsCn<P, int16_t>,
        fourTapRowsC1<P, uint8_t>, fourTapRowsC1<P, uint16_t>, fourTapRowsC1<P, float>, fourTapRowsC1<P, int16_t>,
        fourTapRowsC1<P, double>,  fourTapRowsCn<P, double>,
    };
};

}  // namespace rowkit
