// build_sse2_rows.cpp: the SSE2 build of the resize rows (kResizeBuildSse2).
//
// SSE2 is the x86-64 baseline, so this build needs no target attribute: its
// passes are plain scalar code. It shares the windows, rings and members of
// rows_linear.h, rows_quad.h and rows_sixtap.h and differs from the SSE3 build
// only in its numeric rules:
//   - integer stores widen the float sum to double and add 0.5000001 before
//     truncating (16-bit signed: halves away from zero), instead of adding a
//     single-precision 0.50000012 or rounding ties to even;
//   - every sum adds its products in tap order, one at a time (the six-tap
//     16-bit signed vertical sum adds tap 0 last, except channel 0 of three
//     in four);
//   - the cubic keeps its true division by 3 and its own grouping everywhere.
// Nearest, fixed-point linear and 32f/64f linear members give the SSE3 results
// and come from the same templates. The build has no supersampling kernels of
// its own; its table entries are the SSE3 kernels.
//
// Sections
//   1. Stores
//   2. Linear families with the double rounding
//   3. Cubic and four-tap passes
//   4. Six-tap sums and stores
//   5. The row table and the build
#include "imaging/rows_linear.h"
#include "imaging/rows_sixtap.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

using namespace rowkit;

namespace {

// ---- 1. Stores ----------------------------------------------------------------------------------

// Float results pass unchanged. Integer results: v widened to double plus
// 0.5000001, truncated toward zero and saturated; 16-bit signed values that
// are not above 0 take (v - 0.0000001) - 0.5, so halves go away from zero.
template <typename T, typename A>
T storeSse2(A v) {
    if constexpr (std::is_floating_point<T>::value) {
        return T(v);
    } else {
        constexpr bool isSigned = std::is_same<T, int16_t>::value;
        constexpr double lo = isSigned ? -32768.0 : 0.0;
        constexpr double hi = std::is_same<T, uint8_t>::value ? 255.0 : isSigned ? 32767.0 : 65535.0;
        const double d = double(v);
        const double r = (isSigned && !(d > 0.0)) ? (d - 0.0000001) - 0.5 : d + 0.5000001;
        if (r != r) return T(0);
        if (r <= lo) return T(int32_t(lo));
        if (r >= hi) return T(int32_t(hi));
        return T(int32_t(r));
    }
}

// ---- 2. Linear --------------------------------------------------------------------------------------

// The 8-bit family without the SSE3 passes (same values): scalar horizontal
// pass, SSE2 vectors for the vertical pass over consecutive values.
struct Fixed8uSse2 : Fixed8u {
    static void flatV(void* dst, int32_t n, int32_t w, const void* upper, const void* lower) {
        vPass8uVectors(dst, n, w, upper, lower);
    }
};
struct Float16uSse2 : Float16u {
    static Sample v(Buf u, Buf l, float w, float) { return storeSse2<uint16_t>(u + (l - u) * w); }
};
struct Float16sSse2 : Float16s {
    static Sample v(Buf u, Buf l, float w, float) { return storeSse2<int16_t>(u + (l - u) * w); }
};

// ---- 3. Cubic and four-tap ------------------------------------------------------------------------

// Newton form through f-1..f2 at t: a = (t/2)(1 + t), b = (t - 1) a / 3.
struct CubicTermsSse2 {
    float s, a, b;
    explicit CubicTermsSse2(float t) : s(1.0f + t), a((0.5f * t) * (1.0f + t)), b(((t - 1.0f) * a) / 3.0f) {}
};

struct QuadPassesSse2 {
    template <typename T, int V>
    static void cubicRow(const T* row, int32_t n, int32_t stride, const int32_t* xIndex, const float* xFrac,
                         float* out) {
        for (int32_t x = 0; x < n; ++x) {
            const CubicTermsSse2 c(xFrac[x]);
            const T* p = row + xIndex[x];
            for (int ch = 0; ch < V; ++ch) {
                const float f0 = float(p[ch - stride]), f1 = float(p[ch]), f2 = float(p[ch + stride]),
                            f3 = float(p[ch + 2 * stride]);
                const float d1 = f1 - f0;
                const float d2 = (f2 - f1) - d1;
                const float d3 = ((f3 - f2) - (f2 - f1)) - d2;
                out[x * V + ch] = ((f0 + c.s * d1) + c.a * d2) + c.b * d3;
            }
        }
    }
    template <typename T, bool C3in4>
    static void cubicBlend(T* dst, int32_t n, float t, const float* const b[4]) {
        const CubicTermsSse2 c(t);
        const int32_t values = C3in4 ? 3 * n : n;
        for (int32_t i = 0; i < values; ++i) {
            const float f0 = b[0][i], f1 = b[1][i], f2 = b[2][i], f3 = b[3][i];
            const float d1 = f1 - f0;
            const float d2 = (f2 - f1) - d1;
            const float d3 = ((f3 - f2) - (f2 - f1)) - d2;
            dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = storeSse2<T>(((c.s * d1 + c.a * d2) + f0) + c.b * d3);
        }
    }
    template <typename T, int V>
    static void fourTapRow(const T* row, int32_t n, int32_t stride, const int32_t* xIndex, const AccOf<T>* xw,
                           AccOf<T>* out) {
        using A = AccOf<T>;
        for (int32_t x = 0; x < n; ++x) {
            const A* w = xw + 4 * x;
            const T* s = row + xIndex[x];
            for (int ch = 0; ch < V; ++ch)
                out[x * V + ch] = ((w[0] * A(s[ch - stride]) + w[1] * A(s[ch])) + w[2] * A(s[ch + stride])) +
                                  w[3] * A(s[ch + 2 * stride]);
        }
    }
    template <typename T, bool C3in4>
    static void fourTapBlend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[4]) {
        const int32_t values = C3in4 ? 3 * n : n;
        for (int32_t i = 0; i < values; ++i)
            dst[C3in4 ? (i / 3) * 4 + i % 3 : i] =
                storeSse2<T>(((w[0] * b[0][i] + w[1] * b[1][i]) + w[2] * b[2][i]) + w[3] * b[3][i]);
    }
};

// ---- 4. Six-tap -------------------------------------------------------------------------------------

struct SixTapSse2 {
    template <typename A>
    static A interior(const A p[6], const A* w, int, ColumnPlace) {
        A sum = p[0] * w[0];
        for (int k = 1; k < 6; ++k) sum = sum + p[k] * w[k];
        return sum;
    }
    // Tap order with the merged edge product in the place of its first tap.
    template <typename A>
    static A edge(const A* rest, int n, A edgeProduct, bool left, int32_t, int32_t, int32_t) {
        A sum = left ? edgeProduct : rest[0];
        for (int k = left ? 0 : 1; k < n; ++k) sum = sum + rest[k];
        return left ? sum : sum + edgeProduct;
    }
    template <typename T, bool C3in4>
    static void blend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[6]) {
        using A = AccOf<T>;
        const int32_t values = C3in4 ? 3 * n : n;
        for (int32_t i = 0; i < values; ++i) {
            const bool tapZeroLast = std::is_same<T, int16_t>::value && !(C3in4 && i % 3 == 0);
            A s = tapZeroLast ? w[1] * b[1][i] : w[0] * b[0][i];
            for (int k = tapZeroLast ? 2 : 1; k < 6; ++k) s = s + w[k] * b[k][i];
            if (tapZeroLast) s = s + w[0] * b[0][i];
            dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = storeSse2<T>(s);
        }
    }
};

// ---- 5. The row table and the build ------------------------------------------------------------------

ResizeRowTable buildRowTableSse2() {
    ResizeRowTable t = buildRowTableSse3();  // the nearest members are the SSE3 ones
    const LinearRowsFn linear[18] = {
        linearRowsCn<Fixed8uSse2>,  linearRowsCn<Fixed16u>,     linearRowsCn<Plain32f>,  linearRowsCn<Fixed16s>,
        linearRowsC1<Fixed8uSse2>,  linearRowsC1<Fixed16u>,     linearRowsC1<Plain32f>,  linearRowsC1<Fixed16s>,
        linearRowsCn<Fixed8uSse2>,  linearRowsCn<Float16uSse2>, linearRowsCn<Float32f>,  linearRowsCn<Float16sSse2>,
        linearRowsC1<Fixed8uSse2>,  linearRowsC1<Float16uSse2>, linearRowsC1<Float32f>,  linearRowsC1<Float16sSse2>,
        linearRowsC1<Float64f>,     linearRowsCn<Float64f>,
    };
    std::copy(std::begin(linear), std::end(linear), t.linear);
    using Quad = QuadMembers<QuadPassesSse2>;
    using Six = SixTapMembers<SixTapSse2>;
    std::copy(std::begin(Quad::fourTap), std::end(Quad::fourTap), t.fourTap);
    std::copy(std::begin(Six::inner), std::end(Six::inner), t.sixTapInner);
    std::copy(std::begin(Quad::cubic), std::end(Quad::cubic), t.cubic);
    std::copy(std::begin(Six::clamped), std::end(Six::clamped), t.sixTap);
    return t;
}

}  // namespace

const ResizeRowTable kResizeRowTableSse2 = buildRowTableSse2();

const ResizeBuild kResizeBuildSse2 = {
    &kResizeRowTableSse2,
    {{supersample8uC1, supersample8uC3, supersample8uC4},
     {supersample16uC1, supersample16uC3, supersample16uC4},
     {supersample32fC1, supersample32fC3, supersample32fC4}},
};
