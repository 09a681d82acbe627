// rows_cubic.cpp: four-tap separable rows: the cubic rows (slots 58-63, one
// fraction per position) and the four-tap rows with caller weights (slots 36-45).
//
// The window and the members are shared (rows_quad.h); this file holds the
// SSE3 build's passes. Every float expression is evaluated in the order the
// cubic and four-tap formulas fix, because the order changes the last bits.
//
// Sections
//   1. Element conversions
//   2. Cubic coefficients and the three evaluation orders
//   3. Cubic passes
//   4. Four-tap passes
//   5. The SSE3 policy and members
#include "imaging/rows_quad.h"

#include <cmath>
#include <cstring>
#include <type_traits>

using namespace rowkit;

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

// ---- 4. Four-tap passes ----------------------------------------------------------------------------
// Acc: float for 8u, 16u, 32f, 16s; double for 64f. Weight records of four.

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
    const int32_t values = C3in4 ? 3 * n : n;
    for (int32_t i = 0; i < values; ++i)
        dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = fourTapStore<T>(fourTapVerticalSum<T, C3in4>(b, i, w));
}

// ---- 5. The SSE3 policy ----------------------------------------------------------------------------

struct QuadPassesSse3 {
    template <typename T, int V>
    static void cubicRow(const T* row, int32_t n, int32_t stride, const int32_t* xIndex, const float* xFrac,
                         float* out) {
        ::cubicRow<T, V>(row, n, stride, xIndex, xFrac, out);
    }
    template <typename T, bool C3in4>
    static void cubicBlend(T* dst, int32_t n, float t, const float* const b[4]) {
        ::cubicBlend<T, C3in4>(dst, n, t, b);
    }
    template <typename T, int V>
    static void fourTapRow(const T* row, int32_t n, int32_t stride, const int32_t* xIndex, const AccOf<T>* xw,
                           AccOf<T>* out) {
        ::fourTapRow<T, V>(row, n, stride, xIndex, xw, out);
    }
    template <typename T, bool C3in4>
    static void fourTapBlend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[4]) {
        ::fourTapBlend<T, C3in4>(dst, n, w, b);
    }
};

}  // namespace

// Slots 58-63.
QuadRowsFn const kCubicRows[6] = {
    cubicRowsCn<QuadPassesSse3, uint8_t>, cubicRowsCn<QuadPassesSse3, uint16_t>, cubicRowsCn<QuadPassesSse3, float>,
    cubicRowsC1<QuadPassesSse3, uint8_t>, cubicRowsC1<QuadPassesSse3, uint16_t>, cubicRowsC1<QuadPassesSse3, float>,
};

// Slots 36-45.
QuadRowsFn const kFourTapRows[10] = {
    fourTapRowsCn<QuadPassesSse3, uint8_t>, fourTapRowsCn<QuadPassesSse3, uint16_t>,
    fourTapRowsCn<QuadPassesSse3, float>,   fourTapRowsCn<QuadPassesSse3, int16_t>,
    fourTapRowsC1<QuadPassesSse3, uint8_t>, fourTapRowsC1<QuadPassesSse3, uint16_t>,
    fourTapRowsC1<QuadPassesSse3, float>,   fourTapRowsC1<QuadPassesSse3, int16_t>,
    fourTapRowsC1<QuadPassesSse3, double>,  fourTapRowsCn<QuadPassesSse3, double>,
};
