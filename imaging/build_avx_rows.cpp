// build_avx_rows.cpp: the AVX build's row members that differ from the SSE3
// ones: the six-tap sums and stores, and the float-weight linear set.
//
// Six-tap: the one-channel horizontal interior is summed tap after tap; the
// three- and four-channel interior pairwise, ((t0 + t1) + (t2 + t3)) + (t4 + t5).
// The vertical pass sums tap after tap from zero, except the flat float and
// double passes, which sum pairwise like the interior (eight float lanes at a
// time). Integer results add 0.5 + 2^-23 and truncate, clamped to the range.
// Linear float-weight set: 16-bit unsigned results are truncated, not rounded;
// the float pass that writes three of four elements forms T + w (B - T), the
// flat one T (1 - w) + B w.
//
// Four-tap, 64-bit float, one value per pixel: outputs are summed in pairs as
// (p0 + p1) + (p2 + p3), a last odd output as (p0 + p2) + (p1 + p3).
//
// Sections
//   1. Six-tap policy
//   2. Float-weight linear members
//   3. Four-tap 64-bit one-channel member
#include "imaging/rows_linear.h"
#include "imaging/rows_sixtap.h"

#include <immintrin.h>

#include <type_traits>

using namespace rowkit;

namespace {

// ---- 1. Six-tap policy ----------------------------------------------------------------------------

template <typename A>
A pairwiseSix(const A t[6]) {
    return ((t[0] + t[1]) + (t[2] + t[3])) + (t[4] + t[5]);
}

// Flat 8-bit and 16-bit vertical pass, eight elements per step: the sum tap
// after tap on eight float lanes, then the store of storeHalfAway (the float
// clamp comes before the conversion, so no lane leaves the int32 range).
template <typename T>
__attribute__((target("avx"))) int32_t sixTapVertIntAvx(T* dst, int32_t n, const float* w, const float* const b[6]) {
    const __m256 half = _mm256_set1_ps(kHalfUp);
    const __m256 lo = _mm256_set1_ps(kLowestOf<T>), hi = _mm256_set1_ps(kHighestOf<T>);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 s = _mm256_mul_ps(_mm256_loadu_ps(b[0] + i), _mm256_set1_ps(w[0]));
        for (int k = 1; k < 6; ++k) s = _mm256_add_ps(s, _mm256_mul_ps(_mm256_loadu_ps(b[k] + i), _mm256_set1_ps(w[k])));
        // max(u, lo) gives lo for a NaN lane: the second operand is returned when one is NaN.
        const __m256 u = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(s, half), lo), hi);
        const __m256i q = _mm256_cvttps_epi32(u);
        const __m128i q0 = _mm256_castsi256_si128(q), q1 = _mm256_extractf128_si256(q, 1);
        const __m128i words = _mm_packus_epi32(q0, q1);
        if constexpr (std::is_same<T, uint8_t>::value) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(words, words));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), words);
        }
    }
    return i;
}

// Flat float vertical pass, eight elements per step, pairwise sum.
__attribute__((target("avx"))) int32_t sixTapVert32fAvx(float* dst, int32_t n, const float* w, const float* const b[6]) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 t[6];
        for (int k = 0; k < 6; ++k) t[k] = _mm256_mul_ps(_mm256_loadu_ps(b[k] + i), _mm256_set1_ps(w[k]));
        const __m256 s = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(t[0], t[1]), _mm256_add_ps(t[2], t[3])),
                                       _mm256_add_ps(t[4], t[5]));
        _mm256_storeu_ps(dst + i, s);
    }
    return i;
}

struct SixTapAvx {
    // One value per pixel: tap after tap; three or four values: pairwise.
    template <typename A>
    static A interior(const A p[6], const A* w, int V, ColumnPlace) {
        A t[6];
        for (int k = 0; k < 6; ++k) t[k] = p[k] * w[k];
        if (V != 1) return pairwiseSix(t);
        A s = t[0];
        for (int k = 1; k < 6; ++k) s = s + t[k];
        return s;
    }
    // The products of the column's own taps in tap order, then the merged edge product.
    template <typename A>
    static A edge(const A* rest, int n, A edgeProduct, bool, int32_t, int32_t, int32_t) {
        return sixTapEdgeInTapOrder(rest, n, edgeProduct);
    }
    template <typename T, bool C3in4>
    static void blend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[6]) {
        using A = AccOf<T>;
        const bool pairwise = std::is_floating_point<T>::value && !C3in4;
        const int32_t values = C3in4 ? 3 * n : n;
        int32_t i = 0;
        if constexpr (!C3in4 && (std::is_same<T, uint8_t>::value || std::is_same<T, uint16_t>::value)) {
            i = sixTapVertIntAvx<T>(dst, n, w, b);
        } else if constexpr (!C3in4 && std::is_same<T, float>::value) {
            i = sixTapVert32fAvx(dst, n, w, b);
        }
        for (; i < values; ++i) {
            A t[6];
            for (int k = 0; k < 6; ++k) t[k] = b[k][i] * w[k];
            A s = t[0];
            if (pairwise) {
                s = pairwiseSix(t);
            } else {
                for (int k = 1; k < 6; ++k) s = s + t[k];
            }
            dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = storeHalfAway<T>(s);
        }
    }
};

// ---- 2. Float-weight linear set ----------------------------------------------------------------------

// 16-bit unsigned from float weights: T + (B - T) w truncated, then saturated.
struct FloatTrunc16u : Float16u {
    static Sample v(Buf u, Buf l, float w, float) {
        const float d = u + (l - u) * w;
        if (!(d > 0.0f)) return 0;
        return d >= 65535.0f ? 65535 : Sample(int32_t(d));
    }
};

// Float, channels and layout: the flat pass T (1 - w) + B w, the pass that
// writes three of four elements T + w (B - T); the horizontal pass is shared.
void linearFloatRows32fCnAvx(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW,
                             int32_t outH, const int32_t* yIndex, const int32_t* xIndex, const void* yWeights,
                             const void* xWeights, void* rowBuf0, void* rowBuf1, int32_t channels, int32_t layout) {
    if (channels == layout) {
        linearRowsCn<Plain32f>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yWeights, xWeights, rowBuf0,
                               rowBuf1, channels, layout);
    } else {
        linearRowsCn<Float32f>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yWeights, xWeights, rowBuf0,
                               rowBuf1, channels, layout);
    }
}

// ---- 3. Four-tap, 64-bit float, one value per pixel -----------------------------------------------

struct FourTap64fC1Avx {
    template <typename T, int V>
    __attribute__((target("avx"))) static void fourTapRow(const double* row, int32_t n, int32_t, const int32_t* xIndex,
                                                          const double* xw, double* out) {
        static_assert(std::is_same<T, double>::value && V == 1, "64-bit one-channel member only");
        const int32_t paired = n - n % 2;
        for (int32_t x = 0; x < n; ++x) {
            const double* w = xw + 4 * x;
            const double* s = row + xIndex[x] - 1;
            const double p0 = s[0] * w[0], p1 = s[1] * w[1], p2 = s[2] * w[2], p3 = s[3] * w[3];
            out[x] = x < paired ? (p0 + p1) + (p2 + p3) : (p0 + p2) + (p1 + p3);
        }
    }
    template <typename T, bool C3in4>
    __attribute__((target("avx"))) static void fourTapBlend(double* dst, int32_t n, const double* w,
                                                            const double* const b[4]) {
        static_assert(std::is_same<T, double>::value && !C3in4, "64-bit one-channel member only");
        for (int32_t i = 0; i < n; ++i) dst[i] = (b[0][i] * w[0] + b[1][i] * w[1]) + (b[2][i] * w[2] + b[3][i] * w[3]);
    }
};

}  // namespace

// Slot 44 of the AVX build.
const QuadRowsFn kFourTapRows64fC1Avx = fourTapRowsC1<FourTap64fC1Avx, double>;

// Slots 64-69 and 48-57 of the AVX build.
const SixTapRowsFn* const kSixTapRowsAvx = SixTapMembers<SixTapAvx>::clamped;
const SixTapInnerRowsFn* const kSixTapInnerRowsAvx = SixTapMembers<SixTapAvx>::inner;

// Slots 24-33 of the AVX build (the 8-bit members are those of slots 16 and 20).
LinearRowsFn const kLinearFloatRowsAvx[10] = {
    linearRowsCn<Fixed8u>,      linearRowsCn<FloatTrunc16u>, linearFloatRows32fCnAvx, linearRowsCn<Float16s>,
    linearRowsC1<Fixed8u>,      linearRowsC1<FloatTrunc16u>, linearRowsC1<Plain32f>,  linearRowsC1<Float16s>,
    linearRowsC1<Float64f>,     linearRowsCn<Float64f>,
};
