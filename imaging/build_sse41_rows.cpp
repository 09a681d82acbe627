// build_sse41_rows.cpp: the SSE4.1 row functions whose results differ from
// the SSE3 members; every other slot of the SSE4.1 table holds the SSE3
// member, which computes the same values.
//
// What differs:
//   - six-tap: the one-channel interior columns add their even and odd taps
//     apart (two orders, by where the column's coefficients start); the 64-bit
//     passes have sum orders of their own; integer stores convert like
//     cvttps2dq (NaN and out-of-range sums give INT_MIN, so the lowest value),
//     and 16-bit signed sums round half away from zero;
//   - four-tap: the 64-bit one-channel pass works in column pairs; integer
//     stores round like cvtps2dq (ties to even; NaN and out of range give INT_MIN,
//     so the lowest value of the range);
//   - second linear family: 16-bit unsigned results are truncated, not rounded.
// The conversions go through the processor's own conversion instructions, so
// an out-of-range float never reaches a C++ float-to-int conversion.
//
// Sections
//   1. Conversions
//   2. Six-tap policy
//   3. Four-tap policy
//   4. Second linear family, 16-bit unsigned
//   5. The overrides
#include "imaging/rows_linear.h"
#include "imaging/rows_quad.h"
#include "imaging/rows_sixtap.h"

#include <immintrin.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

using namespace rowkit;

namespace {

// ---- 1. Conversions -------------------------------------------------------------------------------

// cvtps2dq in the current rounding mode (ties to even by default) and
// cvttps2dq: a NaN or a value outside int32 gives INT_MIN.
int32_t convertRound(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
int32_t convertTruncate(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }

// Saturation of an int32 to the element range (16-bit signed first for 8u,
// which changes nothing).
template <typename T>
T saturate(int32_t v) {
    constexpr int32_t lo = std::is_same<T, int16_t>::value ? -32768 : 0;
    constexpr int32_t hi = std::is_same<T, uint8_t>::value ? 255 : std::is_same<T, int16_t>::value ? 32767 : 65535;
    return T(std::min(std::max(v, lo), hi));
}


// ---- 2. Six-tap -----------------------------------------------------------------------------------

// Integer stores: (a + R) truncated; 16-bit signed (a - R) for a negative sum.
template <typename T>
T sixTapStoreSse41(AccOf<T> a) {
    if constexpr (std::is_floating_point<T>::value) {
        return T(a);
    } else if constexpr (std::is_same<T, int16_t>::value) {
        return saturate<T>(convertTruncate(a < 0.0f ? a - kHalfUp : a + kHalfUp));
    } else {
        return saturate<T>(convertTruncate(a + kHalfUp));
    }
}

struct SixTapSse41 {
    // Products q0..q5. Float, one channel: even taps E and odd taps O apart,
    // order A E = (q0 + q4) + q2, O = (q1 + q5) + q3 for a column whose six
    // coefficients start on a 16-byte boundary of the 16-byte aligned table (even
    // columns) and for a column computed alone; order B E = (q0 + q2) + q4,
    // O = (q1 + q3) + q5 for odd columns. Double, one channel: order B.
    // Several channels: pairwise in float, in sequence in double.
    template <typename A>
    static A interior(const A p[6], const A* w, int V, ColumnPlace place) {
        A q[6];
        for (int k = 0; k < 6; ++k) q[k] = p[k] * w[k];
        const bool isDouble = std::is_same<A, double>::value;
        if (V == 1) {
            const bool orderA = !isDouble && (place.column % 2 == 0 || place.lastOfOddRun);
            const A E = orderA ? (q[0] + q[4]) + q[2] : (q[0] + q[2]) + q[4];
            const A O = orderA ? (q[1] + q[5]) + q[3] : (q[1] + q[3]) + q[5];
            return E + O;
        }
        if (isDouble) return ((((q[0] + q[1]) + q[2]) + q[3]) + q[4]) + q[5];
        return ((q[0] + q[1]) + (q[2] + q[3])) + (q[4] + q[5]);
    }
    template <typename A>
    static A edge(const A* rest, int n, A edgeProduct, bool, int32_t, int32_t, int32_t) {
        return sixTapEdgeInTapOrder(rest, n, edgeProduct);
    }
    // a = 0, then a + row_k x c_k for k = 0..5; 64-bit rows in pairs, their
    // three-of-four sum in row order from the first product.
    template <typename T, bool C3in4>
    static void blend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[6]) {
        sixTapBlendRows<T, C3in4, !std::is_same<T, double>::value>(dst, n, w, b, sixTapStoreSse41<T>);
    }
};

// ---- 3. Four-tap ----------------------------------------------------------------------------------

template <typename T>
T fourTapStoreSse41(AccOf<T> v) {
    if constexpr (std::is_floating_point<T>::value) return T(v);
    else return saturate<T>(convertRound(v));
}

struct QuadPassesSse41 {
    // Float, one channel: the first n - n mod 4 columns (q0 + q1) + (q2 + q3),
    // the rest (q0 + q2) + (q1 + q3). Double, one channel: the same by column
    // pairs, an odd last column in the second order. Several channels:
    // (q0 + q3) + (q1 + q2) in float, in sequence in double.
    template <typename T, int V>
    static void fourTapRow(const T* row, int32_t n, int32_t stride, const int32_t* xIndex, const AccOf<T>* xw,
                           AccOf<T>* out) {
        using A = AccOf<T>;
        const bool is64 = std::is_same<T, double>::value;
        const int32_t grouped = is64 ? n - n % 2 : n - n % 4;
        for (int32_t x = 0; x < n; ++x) {
            const A* w = xw + 4 * x;
            const T* s = row + xIndex[x];
            for (int ch = 0; ch < V; ++ch) {
                const A q0 = A(s[ch - stride]) * w[0], q1 = A(s[ch]) * w[1], q2 = A(s[ch + stride]) * w[2],
                        q3 = A(s[ch + 2 * stride]) * w[3];
                A v;
                if (V == 1) v = x < grouped ? (q0 + q1) + (q2 + q3) : (q0 + q2) + (q1 + q3);
                else if (is64) v = ((q0 + q1) + q2) + q3;
                else v = (q0 + q3) + (q1 + q2);
                out[x * V + ch] = v;
            }
        }
    }
    // (k0 r0 + k1 r1) + (k2 r2 + k3 r3); double three of four in sequence.
    template <typename T, bool C3in4>
    static void fourTapBlend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[4]) {
        const int32_t values = C3in4 ? 3 * n : n;
        for (int32_t i = 0; i < values; ++i)
            dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = fourTapStoreSse41<T>(fourTapVerticalSum<T, C3in4>(b, i, w));
    }
};

// ---- 4. Second linear family, 16-bit unsigned -------------------------------------------------------

// u + (l - u) x w truncated toward zero, clamped to 0..65535.
struct Float16uTruncate : Float16u {
    static Sample v(Buf u, Buf l, float w, float) {
        return saturate<uint16_t>(convertTruncate(u + (l - u) * w));
    }
};

}  // namespace

// ---- 5. Overrides ------------------------------------------------------------------------------------

void overrideRowsSse41(ResizeRowTable& t) {
    using Six = SixTapMembers<SixTapSse41>;
    std::copy(std::begin(Six::clamped), std::end(Six::clamped), t.sixTap);
    std::copy(std::begin(Six::inner), std::end(Six::inner), t.sixTapInner);
    const auto& fourTap = QuadMembers<QuadPassesSse41>::fourTap;
    std::copy(std::begin(fourTap), std::end(fourTap), t.fourTap);
    t.linear[25 - kSlotLinear] = linearRowsCn<Float16uTruncate>;
    t.linear[29 - kSlotLinear] = linearRowsC1<Float16uTruncate>;
}
