// dct.cpp: forward 8x8 DCT-II in fixed point (the DV encoder's block transform).
//
// A vertical pass on 16-bit lanes with saturating arithmetic (all eight
// columns at once, one SSE2 register per row), then a horizontal pass with
// 32-bit products and one rounding per coefficient. The result approximates
// the orthonormal DCT-II: F(0, 0) is the sum of the samples divided by 8.
#include "imaging/imaging_internal.h"

#include <immintrin.h>

#include <cstring>

namespace {

// tan(pi/16), tan(2 pi/16), tan(3 pi/16) - 1 in units of 2^-16; cos(pi/4) in 2^-15.
constexpr int16_t kT1 = 13036, kT2 = 27146, kT3 = -21746, kK = 23170;

// Vertical pass of eight columns; rows x[0..7] in, rows y[0..7] out. The AVX
// member shifts c and d before adding them (step 2); it matches for samples
// within -1024..1023.
template <bool ShiftFirst>
__attribute__((target("sse3"))) void verticalPass(const __m128i x[8], __m128i y[8]) {
    const __m128i one = _mm_set1_epi16(1);
    auto hi = [](__m128i a, int16_t c) { return _mm_mulhi_epi16(a, _mm_set1_epi16(c)); };
    const __m128i a = _mm_slli_epi16(_mm_adds_epi16(x[1], x[6]), 3);
    const __m128i b = _mm_slli_epi16(_mm_adds_epi16(x[2], x[5]), 3);
    const __m128i tp12 = _mm_adds_epi16(a, b), tm12 = _mm_subs_epi16(a, b);
    const __m128i c = _mm_adds_epi16(x[0], x[7]), d = _mm_adds_epi16(x[3], x[4]);
    __m128i tp03, tm03;
    if (ShiftFirst) {
        tp03 = _mm_adds_epi16(_mm_slli_epi16(c, 3), _mm_slli_epi16(d, 3));
        tm03 = _mm_subs_epi16(_mm_slli_epi16(c, 3), _mm_slli_epi16(d, 3));
    } else {
        tp03 = _mm_slli_epi16(_mm_adds_epi16(c, d), 3);
        tm03 = _mm_slli_epi16(_mm_subs_epi16(c, d), 3);
    }
    y[0] = _mm_adds_epi16(tp03, tp12);
    y[4] = _mm_subs_epi16(tp03, tp12);
    y[2] = _mm_or_si128(_mm_adds_epi16(hi(tm12, kT2), tm03), one);
    y[6] = _mm_or_si128(_mm_subs_epi16(hi(tm03, kT2), tm12), one);
    const __m128i t6 = _mm_slli_epi16(_mm_subs_epi16(x[1], x[6]), 4);
    const __m128i t5 = _mm_slli_epi16(_mm_subs_epi16(x[2], x[5]), 4);
    const __m128i p = _mm_or_si128(hi(_mm_adds_epi16(t6, t5), kK), one);
    const __m128i q = hi(_mm_subs_epi16(t6, t5), kK);
    const __m128i t4 = _mm_slli_epi16(_mm_subs_epi16(x[3], x[4]), 3);
    const __m128i tp465 = _mm_adds_epi16(t4, q), tm465 = _mm_subs_epi16(t4, q);
    const __m128i t7 = _mm_slli_epi16(_mm_subs_epi16(x[0], x[7]), 3);
    const __m128i tp765 = _mm_adds_epi16(t7, p), tm765 = _mm_subs_epi16(t7, p);
    y[1] = _mm_or_si128(_mm_adds_epi16(hi(tp465, kT1), tp765), one);
    y[7] = _mm_subs_epi16(hi(tp765, kT1), tp465);
    y[3] = _mm_subs_epi16(tm765, _mm_adds_epi16(hi(tm465, kT3), tm465));
    y[5] = _mm_adds_epi16(_mm_adds_epi16(hi(tm765, kT3), tm765), tm465);
}

int16_t sat16(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// Coefficient group of each intermediate row: A rows 0, 4; B 1, 7; C 2, 6; D 3, 5.
constexpr int kRowGroup[8] = {0, 1, 2, 3, 0, 3, 2, 1};

// Horizontal pass of one intermediate row: eight wrapping 32-bit sums, each
// rounded with (Z + 2^19) >> 20 and saturated.
void horizontalRow(const int16_t y[8], const int16_t (&P)[4][8], int16_t out[8]) {
    const int32_t s07 = sat16(y[0] + y[7]), s16 = sat16(y[1] + y[6]), s25 = sat16(y[2] + y[5]), s34 = sat16(y[3] + y[4]);
    const int32_t d07 = sat16(y[0] - y[7]), d16 = sat16(y[1] - y[6]), d25 = sat16(y[2] - y[5]), d34 = sat16(y[3] - y[4]);
    auto dot = [](int16_t a, int32_t va, int16_t b, int32_t vb, int16_t c, int32_t vc, int16_t d, int32_t vd) {
        return uint32_t(a * va) + uint32_t(b * vb) + uint32_t(c * vc) + uint32_t(d * vd);
    };
    const uint32_t Z[8] = {
        dot(P[0][0], s07, P[0][1], s16, P[1][0], s25, P[1][1], s34),
        dot(P[0][2], d07, P[0][3], d16, P[1][2], d25, P[1][3], d34),
        dot(P[1][4], s07, P[1][5], s16, P[0][4], s25, P[0][5], s34),
        dot(P[1][6], d07, P[1][7], d16, P[0][6], d25, P[0][7], d34),
        dot(P[2][0], s07, P[2][1], s16, P[3][0], s25, P[3][1], s34),
        dot(P[2][2], d07, P[2][3], d16, P[3][2], d25, P[3][3], d34),
        dot(P[3][4], s07, P[3][5], s16, P[2][4], s25, P[2][5], s34),
        dot(P[3][6], d07, P[3][7], d16, P[2][6], d25, P[2][7], d34),
    };
    for (int m = 0; m < 8; ++m) out[m] = sat16(int32_t(Z[m] + 524288u) >> 20);
}

template <bool ShiftFirst>
__attribute__((target("sse3"))) void forwardDctKernel(const int16_t* src, int16_t* dst) {
    __m128i x[8], y[8];
    for (int r = 0; r < 8; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8 * r));
    verticalPass<ShiftFirst>(x, y);
    alignas(16) int16_t tmp[64];
    for (int r = 0; r < 8; ++r) _mm_store_si128(reinterpret_cast<__m128i*>(tmp + 8 * r), y[r]);
    for (int k = 0; k < 8; ++k) horizontalRow(tmp + 8 * k, kDctRowCoefficients[kRowGroup[k]], dst + 8 * k);
}

}  // namespace

void forwardDctKernelSse3(const int16_t* src, int16_t* dst) { forwardDctKernel<false>(src, dst); }
void forwardDctKernelAvx(const int16_t* src, int16_t* dst) { forwardDctKernel<true>(src, dst); }

ImageStatus forwardDct8x8Sse3(int16_t* block) {
    if (!block) return ImageStatus::NullPointer;
    forwardDctKernelSse3(block, block);
    return ImageStatus::Ok;
}

ImageStatus forwardDct8x8Avx(int16_t* block) {
    if (!block) return ImageStatus::NullPointer;
    forwardDctKernelAvx(block, block);
    return ImageStatus::Ok;
}
