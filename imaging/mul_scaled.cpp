// mul_scaled.cpp: srcDst[i] = sat16(round-half-even(src[i] x srcDst[i] x 2^-scaleFactor)),
// the weighting of DCT coefficients in the DV encoder (scale factor 16).
#include "imaging/imaging_internal.h"

#include <immintrin.h>

#include <cstring>

namespace {

int16_t sat16(int32_t v) { return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// One element by the formula of its scale factor (1 to 30, or 0, or -15 to -1, or below).
int16_t mulScaledOne(int16_t a, int16_t b, int32_t scale) {
    const int32_t p = int32_t(a) * int32_t(b);
    if (scale == 0) return sat16(p);
    if (scale < -15) return (a == 0 || b == 0) ? 0 : ((a ^ b) < 0 ? -32768 : 32767);
    if (scale < 0) return sat16(int32_t(sat16(p)) * (1 << -scale));
    // Adding 2^(s-1) - 1 plus the lowest bit of p >> s rounds halves to even.
    const int32_t bias = (scale == 1 ? 0 : (1 << (scale - 1)) - 1) + ((p >> scale) & 1);
    return sat16((p + bias) >> scale);
}

// Blocks of 8: four 32-bit products per register, rounded and packed with saturation.
__attribute__((target("sse3"))) void mulShiftRoundBlock(const int16_t* src, int16_t* srcDst, int32_t scale) {
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcDst));
    const __m128i count = _mm_cvtsi32_si128(scale);
    const __m128i bias = _mm_set1_epi32(scale == 1 ? 0 : (1 << (scale - 1)) - 1);
    const __m128i oneBit = _mm_set1_epi32(1);
    __m128i r[2];
    for (int h = 0; h < 2; ++h) {
        const __m128i aa = h ? _mm_unpackhi_epi16(a, z) : _mm_unpacklo_epi16(a, z);
        const __m128i bb = h ? _mm_unpackhi_epi16(b, z) : _mm_unpacklo_epi16(b, z);
        // Sign-correct products: madd of (a, 0) pairs with (b, 0) pairs sees signed lanes.
        const __m128i p = _mm_madd_epi16(aa, bb);
        const __m128i odd = _mm_and_si128(_mm_srl_epi32(p, count), oneBit);
        r[h] = _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(p, bias), odd), count);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(srcDst), _mm_packs_epi32(r[0], r[1]));
}

__attribute__((target("sse3"))) void mulSaturateBlock(const int16_t* src, int16_t* srcDst) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(srcDst));
    const __m128i lo = _mm_mullo_epi16(a, b), hi = _mm_mulhi_epi16(a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(srcDst),
                     _mm_packs_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)));
}

}  // namespace

ImageStatus mulScaled16sSse3(const int16_t* src, int16_t* srcDst, int32_t len, int32_t scaleFactor) {
    if (!src || !srcDst) return ImageStatus::NullPointer;
    if (len <= 0) return ImageStatus::SizeError;
    if (scaleFactor > 30) {
        zeroFillSse3(srcDst, int64_t{len} * 2);  // every quotient is at most 0.5 and rounds to 0
        return ImageStatus::Ok;
    }
    int32_t i = 0;
    const bool rounding = scaleFactor >= 1;
    if (rounding || scaleFactor == 0) {
        for (; i + 8 <= len; i += 8) {
            if (rounding) mulShiftRoundBlock(src + i, srcDst + i, scaleFactor);
            else mulSaturateBlock(src + i, srcDst + i);
        }
    }
    // srcDst may lie at an odd address: elements are moved bytewise.
    for (; i < len; ++i) {
        int16_t a, b;
        std::memcpy(&a, src + i, 2);
        std::memcpy(&b, srcDst + i, 2);
        b = mulScaledOne(a, b, scaleFactor);
        std::memcpy(srcDst + i, &b, 2);
    }
    return ImageStatus::Ok;
}
