// rows_linear.cpp: linear (bilinear) rows, slots 16-23 (14-bit fixed-point
// weights for integer samples) and 24-33 (float weights; doubles for 64-bit).
//
// The families, passes and row driver are in rows_linear.h; this file holds
// the SSE3 passes for 8-bit samples and the SSE3 build's members.
#include "imaging/rows_linear.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace rowkit {

// ---- SSE3 passes for 8-bit samples --------------------------------------------------------------

__attribute__((target("sse3"))) void hPass8uC1Sse3(const void* rowV, int32_t outW, int32_t, const int32_t* xIndex,
                                                   const void* xWeights, void* outV) {
    auto* row = static_cast<const uint8_t*>(rowV);
    auto* xw = static_cast<const int16_t*>(xWeights);
    auto* out = static_cast<int16_t*>(outV);
    const __m128i round = _mm_set1_epi32(128);
    int32_t j = 0;
    for (; j + 8 <= outW; j += 8) {
        uint16_t pairs[8];
        for (int k = 0; k < 8; ++k) std::memcpy(&pairs[k], row + xIndex[j + k], 2);
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
        const __m128i z = _mm_setzero_si128();
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(p, z), _mm_loadu_si128(reinterpret_cast<const __m128i*>(xw + 2 * j)));
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(p, z), _mm_loadu_si128(reinterpret_cast<const __m128i*>(xw + 2 * j + 8)));
        const __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), 8),
                                          _mm_srai_epi32(_mm_add_epi32(hi, round), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), r);
    }
    for (; j < outW; ++j) {
        const uint8_t* s = row + xIndex[j];
        out[j] = Fixed8u::h(s[0], s[1], xw + 2 * j);
    }
}

// 3 or 4 channels: the pixel pair interleaved bytewise, one multiply-add per pixel.
template <int V>
__attribute__((target("sse3"))) void hPass8uCnSse3(const void* rowV, int32_t outW, int32_t stride,
                                                   const int32_t* xIndex, const void* xWeights, void* outV) {
    auto* row = static_cast<const uint8_t*>(rowV);
    auto* xw = static_cast<const int16_t*>(xWeights);
    auto* out = static_cast<int16_t*>(outV);
    const __m128i z = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(128);
    // Pixels are gathered in registers (no partial stores to reload); a
    // three-value pixel is stored as four values, the fourth overwritten by the
    // next pixel or falling into the buffer's spare element.
    auto load = [](const uint8_t* p) {
        if (V == 4) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    // Columns left of the last source column can read 8 bytes at once: the
    // pixel pair and at most two bytes of the pixel after it.
    const int32_t lastIndex = xIndex[outW - 1];
    auto pixel = [&](int32_t j) {
        const uint8_t* s = row + xIndex[j];
        __m128i pair;
        if (xIndex[j] < lastIndex && stride <= 4) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
            pair = _mm_unpacklo_epi8(v, stride == 3 ? _mm_srli_si128(v, 3) : _mm_srli_si128(v, 4));
        } else {
            pair = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(load(s))), _mm_cvtsi32_si128(int(load(s + stride))));
        }
        int32_t wpair;
        std::memcpy(&wpair, xw + 2 * j, 4);
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pair, z), _mm_set1_epi32(wpair)), round), 8);
    };
    int32_t j = 0;
    for (; j + 2 <= outW; j += 2) {
        const __m128i r = _mm_packs_epi32(pixel(j), pixel(j + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + V * j), r);
        _mm_storeh_pi(reinterpret_cast<__m64*>(out + V * (j + 1)), _mm_castsi128_ps(r));
    }
    if (j < outW) {
        const __m128i r = pixel(j);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + V * j), _mm_packs_epi32(r, r));
    }
}

__attribute__((target("sse3"))) void vPass8uSse3(void* dstV, int32_t n, int32_t w, const void* upperV,
                                                 const void* lowerV) {
    vPass8uVectors(dstV, n, w, upperV, lowerV);
}

template void hPass8uCnSse3<3>(const void*, int32_t, int32_t, const int32_t*, const void*, void*);
template void hPass8uCnSse3<4>(const void*, int32_t, int32_t, const int32_t*, const void*, void*);

}  // namespace rowkit

using namespace rowkit;

// Slots 16-33 in order.
LinearRowsFn const kLinearRows[18] = {
    linearRowsCn<Fixed8u>,  linearRowsCn<Fixed16u>,  linearRowsCn<Plain32f>,  linearRowsCn<Fixed16s>,   // 16-19
    linearRowsC1<Fixed8u>,  linearRowsC1<Fixed16u>,  linearRowsC1<Plain32f>,  linearRowsC1<Fixed16s>,   // 20-23
    linearRowsCn<Fixed8u>,  linearRowsCn<Float16u>,  linearRowsCn<Float32f>,  linearRowsCn<Float16s>,   // 24-27
    linearRowsC1<Fixed8u>,  linearRowsC1<Float16u>,  linearRowsC1<Float32f>,  linearRowsC1<Float16s>,   // 28-31
    linearRowsC1<Float64f>, linearRowsCn<Float64f>,                                                     // 32-33
};
