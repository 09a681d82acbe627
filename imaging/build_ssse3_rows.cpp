// build_ssse3_rows.cpp: the SSSE3 build's six-tap and four-tap passes, as
// policies of the shared row families (rows_sixtap.h, rows_quad.h).
//
// Six-tap: a one-channel interior column adds its even and its odd taps apart
// and then the two parts, in one of two orders fixed by whether its weights
// start on a 16-byte boundary (columns go through the vector pass in pairs
// from the start of their run; a last single column counts as aligned).
// Packed columns add the products pairwise. 64-bit columns: one channel even
// taps then odd taps, packed channels in tap order. The vertical sum starts
// from +0.0 and adds the rows from the top down; integer results add the bias
// 0.50000012 away from zero (negative 16-bit signed sums subtract it) and
// truncate. Four-tap: only the one-channel 64-bit member differs from the
// SSE3 build: columns in complete pairs add the taps in order.
//
// Linear: the packed 8-bit member (slots 16 and 24) computes what the SSE3
// one does, with the pixel pair of each column spread into (left, right)
// word pairs by one byte shuffle (pshufb) and two columns per register.
//
// Sections
//   1. Six-tap policy and members
//   2. Four-tap policy and the 64-bit one-channel member
//   3. Linear packed 8-bit member
#include "imaging/rows_linear.h"
#include "imaging/rows_sixtap.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

using namespace rowkit;

namespace {

// ---- 1. Six-tap ----------------------------------------------------------------------------------

struct SixTapSsse3 {
    template <typename A>
    static A interior(const A p[6], const A* w, int V, ColumnPlace place) {
        A t[6];
        for (int k = 0; k < 6; ++k) t[k] = p[k] * w[k];
        if (std::is_same<A, double>::value) {
            if (V == 1) return ((t[0] + t[2]) + t[4]) + ((t[1] + t[3]) + t[5]);
            return ((((t[0] + t[1]) + t[2]) + t[3]) + t[4]) + t[5];
        }
        if (V != 1) return ((t[0] + t[1]) + (t[2] + t[3])) + (t[4] + t[5]);
        const bool aligned = place.lastOfOddRun || place.column % 2 == 0;
        if (aligned) return ((t[0] + t[4]) + t[2]) + ((t[1] + t[5]) + t[3]);
        return ((t[0] + t[2]) + t[4]) + ((t[1] + t[3]) + t[5]);
    }
    // Edge columns as the SSE3 build: the column's own taps in tap order, then the edge product.
    template <typename A>
    static A edge(const A* rest, int n, A edgeProduct, bool, int32_t, int32_t, int32_t) {
        return sixTapEdgeInTapOrder(rest, n, edgeProduct);
    }
    template <typename T, bool C3in4>
    static void blend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[6]) {
        using A = AccOf<T>;
        const int32_t values = C3in4 ? 3 * n : n;
        for (int32_t i = 0; i < values; ++i) {
            A s;
            if (std::is_same<T, double>::value && !C3in4) {
                s = ((b[0][i] * w[0] + b[1][i] * w[1]) + (b[2][i] * w[2] + b[3][i] * w[3])) +
                    (b[4][i] * w[4] + b[5][i] * w[5]);
            } else {
                s = std::is_same<T, double>::value ? b[0][i] * w[0] : A(0) + b[0][i] * w[0];
                for (int k = 1; k < 6; ++k) s = s + b[k][i] * w[k];
            }
            dst[C3in4 ? (i / 3) * 4 + i % 3 : i] = storeHalfAway<T>(s);
        }
    }
};

// ---- 2. Four-tap ---------------------------------------------------------------------------------

struct QuadPassesSsse3 {
    template <typename T, int V>
    static void fourTapRow(const T* row, int32_t n, int32_t, const int32_t* xIndex, const AccOf<T>* xw,
                           AccOf<T>* out) {
        static_assert(std::is_same<T, double>::value && V == 1, "only the one-channel 64-bit member is this build's");
        const int32_t paired = n - n % 2;
        for (int32_t x = 0; x < n; ++x) {
            const double* w = xw + 4 * x;
            const double* s = row + xIndex[x];
            const double t0 = s[-1] * w[0], t1 = s[0] * w[1], t2 = s[1] * w[2], t3 = s[2] * w[3];
            out[x] = x < paired ? (t0 + t1) + (t2 + t3) : (t0 + t2) + (t1 + t3);
        }
    }
    template <typename T, bool C3in4>
    static void fourTapBlend(T* dst, int32_t n, const AccOf<T>* w, const AccOf<T>* const b[4]) {
        for (int32_t i = 0; i < n; ++i) dst[i] = (b[0][i] * w[0] + b[1][i] * w[1]) + (b[2][i] * w[2] + b[3][i] * w[3]);
    }
};

// ---- 3. Linear packed 8-bit -----------------------------------------------------------------------

// Horizontal pass of V (3 or 4) values per pixel, pixels `stride` (3 or 4)
// bytes apart: (a x w0 + b x w1 + 128) >> 8 per channel, as Fixed8u::h.
// Three-value pixels are stored as eight values at a three-value stride; the
// last store reaches at most two values into the buffer's spare elements.
template <int V>
__attribute__((target("ssse3"))) void hPass8uCnSsse3(const void* rowV, int32_t outW, int32_t stride,
                                                     const int32_t* xIndex, const void* xWeights, void* outV) {
    auto* row = static_cast<const uint8_t*>(rowV);
    auto* xw = static_cast<const int16_t*>(xWeights);
    auto* out = static_cast<int16_t*>(outV);
    const int8_t z = -128;  // a shuffle index with the top bit set writes zero
    // (left, right) byte pairs of channels 0..3 as zero-extended words, from
    // the left pixel's first byte at 0 and the right pixel's at `stride`.
    const __m128i spread3 = _mm_setr_epi8(0, z, 3, z, 1, z, 4, z, 2, z, 5, z, z, z, z, z);
    const __m128i spread4 = _mm_setr_epi8(0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z);
    const __m128i spreadLo = stride == 3 ? spread3 : spread4;
    const __m128i spreadHi = _mm_add_epi8(spreadLo, _mm_set1_epi8(8));  // the upper column; zeros stay negative
    // Three values of two pixels next to each other: words 0-2 and 4-6.
    const __m128i pack3 = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, z, z, z, z);
    const __m128i round = _mm_set1_epi32(128);
    // Columns left of the last source column read 8 bytes at once: with a
    // stride of 3 the two bytes after the pair belong to the next pixel.
    const int32_t lastIndex = xIndex[outW - 1];
    auto bytes = [&](int32_t j) {
        const uint8_t* p = row + xIndex[j];
        if (stride == 4 || xIndex[j] < lastIndex) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        uint64_t v = 0;
        std::memcpy(&v, p, 6);
        return _mm_cvtsi64_si128(int64_t(v));
    };
    auto weight = [&](int32_t j) {
        int32_t pair;
        std::memcpy(&pair, xw + 2 * j, 4);
        return _mm_set1_epi32(pair);
    };
    int32_t j = 0;
    for (; j < outW; j += 2) {
        const int32_t k = j + 1 < outW ? j + 1 : j;  // an odd last column runs twice
        const __m128i v = _mm_unpacklo_epi64(bytes(j), bytes(k));
        const __m128i a = _mm_madd_epi16(_mm_shuffle_epi8(v, spreadLo), weight(j));
        const __m128i b = _mm_madd_epi16(_mm_shuffle_epi8(v, spreadHi), weight(k));
        __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(a, round), 8),
                                    _mm_srai_epi32(_mm_add_epi32(b, round), 8));
        if (V == 3) r = _mm_shuffle_epi8(r, pack3);
        if (k > j) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + V * j), r);
        else _mm_storel_epi64(reinterpret_cast<__m128i*>(out + V * j), r);
    }
}

// Slot 16 (and 24): the row driver of the family with the SSSE3 horizontal pass.
void linearRows8uPackedSsse3(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW,
                             int32_t outH, const int32_t* yIndex, const int32_t* xIndex, const void* yWeights,
                             const void* xWeights, void* rowBuf0, void* rowBuf1, int32_t channels, int32_t layout) {
    const bool three = layout == 3;
    const HPassFn h = three ? hPass8uCnSsse3<3> : hPass8uCnSsse3<4>;
    const int32_t stride = three ? channels : 4;
    const int32_t flatCount = outW * (three ? 3 : 4);
    if (channels == layout) {
        auto v = [flatCount](void* d, int16_t w, const void* u, const void* l) { vPass8uSse3(d, flatCount, w, u, l); };
        rowDriver<Fixed8u>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yWeights, xWeights, rowBuf0,
                           rowBuf1, h, stride, v);
    } else {
        auto v = [outW](void* d, int16_t w, const void* u, const void* l) { vPass<Fixed8u, true>(d, outW, w, u, l); };
        rowDriver<Fixed8u>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yWeights, xWeights, rowBuf0,
                           rowBuf1, h, stride, v);
    }
}

}  // namespace

void addSsse3Rows(ResizeRowTable& t) {
    using Six = SixTapMembers<SixTapSsse3>;
    std::copy(std::begin(Six::clamped), std::end(Six::clamped), t.sixTap);
    std::copy(std::begin(Six::inner), std::end(Six::inner), t.sixTapInner);
    t.fourTap[44 - kSlotFourTap] = fourTapRowsC1<QuadPassesSsse3, double>;
    t.linear[16 - kSlotLinear] = t.linear[24 - kSlotLinear] = linearRows8uPackedSsse3;
}
