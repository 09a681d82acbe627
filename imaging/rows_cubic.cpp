// rows_cubic.cpp: four-tap separable rows: the cubic rows (slots 58-63, one
// fraction per position) and the four-tap rows with caller weights (slots 36-45).
//
// Both keep a window of four filtered source rows (taps -1, 0, +1, +2 around
// the row origin) and filter each needed source row once while the output rows
// advance. Every float expression is evaluated in the order the cubic and
// four-tap formulas fix, because the order changes the last bits.
//
// Sections
//   1. Element conversions
//   2. Cubic coefficients and the three evaluation orders
//   3. Cubic passes and members
//   4. Four-tap passes and members
//   5. The window of four rows
#include "imaging/imaging_internal.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// ---- 1. Conversions -------------------------------------------------------------------------

template <typename T> constexpr double kMaxOf = std::is_same<T, uint8_t>::value ? 255.0 : 65535.0;

// Truncation toward zero, then clamping to 0..max (a NaN gives 0).
template <typename T, typename R>
T truncClamp(R r) {
    if (!(r >= R(0))) return 0;
    if (r >= R(kMaxOf<T>)) return T(kMaxOf<T>);
    return T(int32_t(r));
}

// Nearest, ties to even, then clamping (16-bit signed: -32768..32767).
template <typename T, typename R>
T roundClamp(R v) {
    const R r = std::nearbyint(v);
    if (std::is_same<T, int16_t>::value) {
        if (!(r >= R(-32768))) return r != r ? 0 : -32768;
        return r >= R(32767) ? 32767 : T(int32_t(r));
    }
    if (!(r >= R(0))) return 0;
    return r >= R(kMaxOf<T>) ? T(kMaxOf<T>) : T(int32_t(r));
}

constexpr float kHalfUp = 0.50000012f;  // bits 0x3F000002

float bitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// ---- 2. Cubic ----------------------------------------------------------------------------------

struct CubicCoeffs {
    float s, T, uVector, uScalar;
};

CubicCoeffs cubicCoeffs(float t) {
    static const float c3 = bitsToFloat(0x3EAAAAAAu);  // one below the float nearest 1/3
    CubicCoeffs c;
    c.s = t + 1.0f;
    c.T = (t * 0.5f) * c.s;
    c.uVector = ((t - 1.0f) * c3) * c.T;
    c.uScalar = ((t - 1.0f) * c.T) / 3.0f;
    return c;
}

float cubicVector(float p0, float p1, float p2, float p3, const CubicCoeffs& c) {
    const float d1 = p1 - p0;
    const float d2 = (p2 - p1) - d1;
    const float d3 = ((p3 - p2) - p2) + (p1 - d2);
    return (p0 + c.s * d1) + (c.T * d2 + c.uVector * d3);
}

float cubicHorizontalScalar(float p0, float p1, float p2, float p3, const CubicCoeffs& c) {
    const float d1 = p1 - p0;
    const float q = p2 - p1;
    const float d2 = q - d1;
    const float d3 = (p3 - (q + p2)) - d2;
    return ((p0 + c.s * d1) + c.T * d2) + c.uScalar * d3;
}

float cubicVerticalScalar(float p0, float p1, float p2, float p3, const CubicCoeffs& c) {
    const float d1 = p1 - p0;
    const float d2 = (p2 - d1) - p1;
    const float d3 = (((p3 - d2) - p2) - p2) + p1;
    return ((c.s * d1 + c.T * d2) + p0) + c.uScalar * d3;
}

// ---- 3. Cubic passes ---------------------------------------------------------------------------

// Horizontal: V values per pixel; taps `stride` elements apart (1 for one channel).
template <typename T, int V>
void cubicRow(const T* row, int32_t n, int32_t stride, const int32_t* xIndex, const float* xFrac, float* out) {
    const int32_t vectorCount = V == 1 ? n - n % 4 : n;
    for (int32_t x = 0; x < n; ++x) {
        const CubicCoeffs c = cubicCoeffs(xFrac[x]);
        const T* s = row + xIndex[x];
        for (int ch = 0; ch < V; ++ch) {
            const float p0 = float(s[ch - stride]), p1 = float(s[ch]), p2 = float(s[ch + stride]),
                        p3 = float(s[ch + 2 * stride]);
            out[x * V + ch] = x < vectorCount ? cubicVector(p0, p1, p2, p3, c) : cubicHorizontalScalar(p0, p1, p2, p3, c);
        }
    }
}

template <typename T>
T cubicStore(float v, bool vectorForm) {
    if constexpr (std::is_same<T, float>::value) {
        return v;
    } else {
        return vectorForm ? truncClamp<T>(v + kHalfUp) : truncClamp<T>(double(v) + 0.5000001);
    }
}

// Vertical: n values from four buffers; C3in4 writes 3 of every 4 destination elements.
template <typename T, bool C3in4>
void cubicBlend(T* dst, int32_t n, float t, const float* const b[4]) {
    const CubicCoeffs c = cubicCoeffs(t);
    const int32_t values = C3in4 ? 3 * n : n;
    const bool allScalar = C3in4 && std::is_same<T, float>::value;
    const int32_t vectorCount = allScalar ? 0 : values - values % 4;
    for (int32_t i = 0; i < values; ++i) {
        const bool vec = i < vectorCount;
        const float v = vec ? cubicVector(b[0][i], b[1][i], b[2][i], b[3][i], c)
                            : cubicVerticalScalar(b[0][i], b[1][i], b[2][i], b[3][i], c);
        dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = cubicStore<T>(v, vec);
    }
}

// ---- 5. The window of four rows ------------------------------------------------------------------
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

template <typename T>
void cubicRowsC1(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                 const int32_t* yIndex, const int32_t* xIndex, const void* yTable, const void* xTable,
                 void* const rowBufs[4], int32_t, int32_t) {
    auto* xf = static_cast<const float*>(xTable);
    auto* yf = static_cast<const float*>(yTable);
    quadWindow(static_cast<const T*>(src), static_cast<T*>(dst), srcStepE, dstStepE, outH, yIndex, rowBufs,
               [&](const T* row, float* out) { cubicRow<T, 1>(row, outW, 1, xIndex, xf, out); },
               [&](T* d, int32_t i, const float* const b[4]) { cubicBlend<T, false>(d, outW, yf[i], b); });
}

template <typename T>
void cubicRowsCn(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                 const int32_t* yIndex, const int32_t* xIndex, const void* yTable, const void* xTable,
                 void* const rowBufs[4], int32_t channels, int32_t layout) {
    auto* xf = static_cast<const float*>(xTable);
    auto* yf = static_cast<const float*>(yTable);
    const bool three = layout == 3;
    const int32_t stride = three ? (channels == 3 ? 3 : 4) : 4;
    const int32_t L = three ? 3 : 4;
    auto filter = [&](const T* row, float* out) {
        if (three) cubicRow<T, 3>(row, outW, stride, xIndex, xf, out);
        else cubicRow<T, 4>(row, outW, 4, xIndex, xf, out);
    };
    quadWindow(static_cast<const T*>(src), static_cast<T*>(dst), srcStepE, dstStepE, outH, yIndex, rowBufs, filter,
               [&](T* d, int32_t i, const float* const b[4]) {
                   if (channels == layout) cubicBlend<T, false>(d, outW * L, yf[i], b);
                   else cubicBlend<T, true>(d, outW, yf[i], b);
               });
}

// ---- 4. Four-tap passes ----------------------------------------------------------------------------
// Acc: float for 8u, 16u, 32f, 16s; double for 64f. Weight records of four.

template <typename T> using AccOf = typename std::conditional<std::is_same<T, double>::value, double, float>::type;

template <typename T, int V>
void fourTapRow(const T* row, int32_t n, int32_t stride, const int32_t* xIndex, const AccOf<T>* xw, AccOf<T>* out) {
    using A = AccOf<T>;
    const bool is64 = std::is_same<T, double>::value;
    const int32_t grouped = n - n % 4;
    for (int32_t x = 0; x < n; ++x) {
        const A* w = xw + 4 * x;
        const T* s = row + xIndex[x];
        for (int ch = 0; ch < V; ++ch) {
            const A p0 = A(s[ch - stride]), p1 = A(s[ch]), p2 = A(s[ch + stride]), p3 = A(s[ch + 2 * stride]);
            A v;
            if (V == 1 && (is64 || x >= grouped)) v = (p0 * w[0] + p2 * w[2]) + (p1 * w[1] + p3 * w[3]);
            else if (V == 1) v = (p0 * w[0] + p1 * w[1]) + (p2 * w[2] + p3 * w[3]);
            else if (is64) v = ((p0 * w[0] + p1 * w[1]) + p2 * w[2]) + p3 * w[3];
            else v = (p0 * w[0] + p3 * w[3]) + (p1 * w[1] + p2 * w[2]);
            out[x * V + ch] = v;
        }
    }
}

template <typename T>
T fourTapStore(AccOf<T> v) {
    if constexpr (std::is_floating_point<T>::value) return T(v);
    else return roundClamp<T>(v);
}

template <typename T, bool C3in4>
void fourTapBlend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[4]) {
    using A = AccOf<T>;
    const int32_t values = C3in4 ? 3 * n : n;
    for (int32_t i = 0; i < values; ++i) {
        const A r0 = b[0][i], r1 = b[1][i], r2 = b[2][i], r3 = b[3][i];
        const A v = (C3in4 && std::is_same<T, double>::value) ? ((r0 * w[0] + r1 * w[1]) + r2 * w[2]) + r3 * w[3]
                                                              : (r0 * w[0] + r1 * w[1]) + (r2 * w[2] + r3 * w[3]);
        dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = fourTapStore<T>(v);
    }
}

template <typename T>
void fourTapRowsC1(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                   const int32_t* yIndex, const int32_t* xIndex, const void* yTable, const void* xTable,
                   void* const rowBufs[4], int32_t, int32_t) {
    using A = AccOf<T>;
    auto* xw = static_cast<const A*>(xTable);
    auto* yw = static_cast<const A*>(yTable);
    quadWindow(static_cast<const T*>(src), static_cast<T*>(dst), srcStepE, dstStepE, outH, yIndex, rowBufs,
               [&](const T* row, float* out) { fourTapRow<T, 1>(row, outW, 1, xIndex, xw, reinterpret_cast<A*>(out)); },
               [&](T* d, int32_t i, const float* const b[4]) {
                   const A* const bb[4] = {reinterpret_cast<const A*>(b[0]), reinterpret_cast<const A*>(b[1]),
                                           reinterpret_cast<const A*>(b[2]), reinterpret_cast<const A*>(b[3])};
                   fourTapBlend<T, false>(d, outW, yw + 4 * i, bb);
               });
}

template <typename T>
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
                   if (three) fourTapRow<T, 3>(row, outW, stride, xIndex, xw, reinterpret_cast<A*>(out));
                   else fourTapRow<T, 4>(row, outW, 4, xIndex, xw, reinterpret_cast<A*>(out));
               },
               [&](T* d, int32_t i, const float* const b[4]) {
                   const A* const bb[4] = {reinterpret_cast<const A*>(b[0]), reinterpret_cast<const A*>(b[1]),
                                           reinterpret_cast<const A*>(b[2]), reinterpret_cast<const A*>(b[3])};
                   if (channels == layout) fourTapBlend<T, false>(d, outW * L, yw + 4 * i, bb);
                   else fourTapBlend<T, true>(d, outW, yw + 4 * i, bb);
               });
}

}  // namespace

// Slots 58-63.
QuadRowsFn const kCubicRows[6] = {
    cubicRowsCn<uint8_t>, cubicRowsCn<uint16_t>, cubicRowsCn<float>,
    cubicRowsC1<uint8_t>, cubicRowsC1<uint16_t>, cubicRowsC1<float>,
};

// Slots 36-45.
QuadRowsFn const kFourTapRows[10] = {
    fourTapRowsCn<uint8_t>, fourTapRowsCn<uint16_t>, fourTapRowsCn<float>, fourTapRowsCn<int16_t>,
    fourTapRowsC1<uint8_t>, fourTapRowsC1<uint16_t>, fourTapRowsC1<float>, fourTapRowsC1<int16_t>,
    fourTapRowsC1<double>,  fourTapRowsCn<double>,
};
