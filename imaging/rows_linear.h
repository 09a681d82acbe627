// rows_linear.h: the linear row families (slots 16-33) as templates, shared
// by every instruction-set build: the per-element arithmetic of each family,
// the scalar passes and the row driver that keeps two intermediate rows.
// A build that differs only in one family's rounding derives that family's
// struct and instantiates the members with it.
//
// Sections
//   1. Per-element arithmetic of each family
//   2. Horizontal and vertical passes (scalar)
//   3. Row driver and the members
#pragma once

#include "imaging/imaging_internal.h"
#include "imaging/rows_quad.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace rowkit {

// ---- 1. Arithmetic ------------------------------------------------------------------------------
// Each family: Sample, Buf (intermediate), XW/YW (weights), hpass and vpass of one element.

struct Fixed8u {  // intermediate = value x 64
    using Sample = uint8_t; using Buf = int16_t; using XW = int16_t; using YW = int16_t;
    static Buf h(Sample a, Sample b, const XW* w) { return Buf((a * w[0] + b * w[1] + 128) >> 8); }
    static Sample v(Buf u, Buf l, int32_t w, float) { return Sample((u * (16384 - w) + l * w + 524288) >> 20); }
    static void flatV(void* dst, int32_t n, int32_t w, const void* upper, const void* lower);  // vPass8uSse3
};
struct Fixed16u {
    using Sample = uint16_t; using Buf = uint16_t; using XW = int16_t; using YW = int16_t;
    static Buf h(Sample a, Sample b, const XW* w) {
        return Buf((uint32_t(a) * uint32_t(w[0]) + uint32_t(b) * uint32_t(w[1]) + 8192u) >> 14);
    }
    static Sample v(Buf u, Buf l, int32_t w, float) {
        return Sample((uint32_t(u) * uint32_t(16384 - w) + uint32_t(l) * uint32_t(w) + 8192u) >> 14);
    }
};
struct Fixed16s {
    using Sample = int16_t; using Buf = int16_t; using XW = int16_t; using YW = int16_t;
    static Buf h(Sample a, Sample b, const XW* w) { return Buf((a * w[0] + b * w[1] + 8192) >> 14); }
    static Sample v(Buf u, Buf l, int32_t w, float) { return Sample((u * (16384 - w) + l * w + 8192) >> 14); }
};
// Float samples, fixed family: u x (1 - w) + l x w with 1 - w formed once per row.
struct Plain32f {
    using Sample = float; using Buf = float; using XW = float; using YW = float;
    static Buf h(Sample a, Sample b, const XW* w) { return a + (b - a) * w[0]; }
    static Sample v(Buf u, Buf l, float w, float oneMinusW) { return u * oneMinusW + l * w; }
};
// Float-weight family: u + (l - u) x w; 16-bit results rounded once at the end.
struct Float16u {
    using Sample = uint16_t; using Buf = float; using XW = float; using YW = float;
    static Buf h(Sample a, Sample b, const XW* w) { return float(a) + (float(b) - float(a)) * w[0]; }
    static Sample v(Buf u, Buf l, float w, float) {
        const float d = u + (l - u) * w;
        const float r = d + kHalfUp;
        if (!(r > 0.0f)) return 0;
        return r >= 65535.0f ? 65535 : Sample(int32_t(r));
    }
};
struct Float16s {
    using Sample = int16_t; using Buf = float; using XW = float; using YW = float;
    static Buf h(Sample a, Sample b, const XW* w) { return float(a) + (float(b) - float(a)) * w[0]; }
    static Sample v(Buf u, Buf l, float w, float) {
        const float d = u + (l - u) * w;
        const float r = d >= 0.0f ? d + kHalfUp : d - kHalfUp;
        if (r != r) return 0;
        if (r >= 32767.0f) return 32767;
        if (r <= -32768.0f) return -32768;
        return Sample(int32_t(r));
    }
};
struct Float32f {
    using Sample = float; using Buf = float; using XW = float; using YW = float;
    static Buf h(Sample a, Sample b, const XW* w) { return a + (b - a) * w[0]; }
    static Sample v(Buf u, Buf l, float w, float) { return u + (l - u) * w; }
};
struct Float64f {
    using Sample = double; using Buf = double; using XW = double; using YW = double;
    static Buf h(Sample a, Sample b, const XW* w) { return a + (b - a) * w[0]; }
    static Sample v(Buf u, Buf l, double w, double) { return u + (l - u) * w; }
};

template <typename F> inline constexpr int kXWeightsPerColumn = std::is_same<typename F::XW, int16_t>::value ? 2 : 1;

// ---- 2. Scalar passes ------------------------------------------------------------------------------

// Horizontal pass: V values per pixel (1, 3 or 4), right neighbour `stride` elements on.
template <typename F, int V>
void hPass(const void* rowV, int32_t outW, int32_t stride, const int32_t* xIndex, const void* xWeights, void* outV) {
    auto* row = static_cast<const typename F::Sample*>(rowV);
    auto* xw = static_cast<const typename F::XW*>(xWeights);
    auto* out = static_cast<typename F::Buf*>(outV);
    const int nw = kXWeightsPerColumn<F>;
    for (int32_t j = 0; j < outW; ++j) {
        const auto* s = row + xIndex[j];
        for (int c = 0; c < V; ++c) out[j * V + c] = F::h(s[c], s[c + stride], xw + nw * j);
    }
}

// Vertical pass over n consecutive values (flat) or n pixels of 3 into 4-element pixels.
template <typename F, bool C3in4, typename W>
void vPass(void* dstV, int32_t n, W w, const void* upperV, const void* lowerV) {
    auto* d = static_cast<typename F::Sample*>(dstV);
    auto* u = static_cast<const typename F::Buf*>(upperV);
    auto* l = static_cast<const typename F::Buf*>(lowerV);
    const W oneMinus = W(1) - w;
    if (!C3in4) {
        for (int32_t i = 0; i < n; ++i) d[i] = F::v(u[i], l[i], w, oneMinus);
    } else {
        for (int32_t p = 0; p < n; ++p)
            for (int c = 0; c < 3; ++c) d[4 * p + c] = F::v(u[3 * p + c], l[3 * p + c], w, oneMinus);
    }
}

// The 8-bit vertical pass, 16 values a step in SSE2 vectors, the rest one by
// one. Always inlined, so each build's pass compiles it for its own target.
__attribute__((always_inline)) inline void vPass8uVectors(void* dstV, int32_t n, int32_t w, const void* upperV,
                                                          const void* lowerV) {
    auto* d = static_cast<uint8_t*>(dstV);
    auto* u = static_cast<const int16_t*>(upperV);
    auto* l = static_cast<const int16_t*>(lowerV);
    const __m128i weights = _mm_set1_epi32(int32_t(uint32_t(uint16_t(16384 - w)) | (uint32_t(uint16_t(w)) << 16)));
    const __m128i round = _mm_set1_epi32(524288);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i r[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i uu = _mm_load_si128(reinterpret_cast<const __m128i*>(u + i + 8 * k));
            const __m128i ll = _mm_load_si128(reinterpret_cast<const __m128i*>(l + i + 8 * k));
            const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(uu, ll), weights), round), 20);
            const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(uu, ll), weights), round), 20);
            r[k] = _mm_packs_epi32(lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(r[0], r[1]));
    }
    for (; i < n; ++i) d[i] = Fixed8u::v(u[i], l[i], w, 0.0f);
}

// A family may bring its own vertical pass over consecutive values (static flatV).
template <typename F, typename = void>
struct HasFlatV : std::false_type {};
template <typename F>
struct HasFlatV<F, std::void_t<decltype(&F::flatV)>> : std::true_type {};

// SSE3 passes for 8-bit samples (rows_linear.cpp).
__attribute__((target("sse3"))) void hPass8uC1Sse3(const void* rowV, int32_t outW, int32_t, const int32_t* xIndex,
                                                   const void* xWeights, void* outV);
template <int V>
__attribute__((target("sse3"))) void hPass8uCnSse3(const void* rowV, int32_t outW, int32_t stride,
                                                   const int32_t* xIndex, const void* xWeights, void* outV);
__attribute__((target("sse3"))) void vPass8uSse3(void* dstV, int32_t n, int32_t w, const void* upperV,
                                                 const void* lowerV);

inline void Fixed8u::flatV(void* dst, int32_t n, int32_t w, const void* upper, const void* lower) {
    vPass8uSse3(dst, n, w, upper, lower);
}

// ---- 3. Row driver ---------------------------------------------------------------------------------

using HPassFn = void (*)(const void*, int32_t, int32_t, const int32_t*, const void*, void*);

template <typename F, typename VFn>
void rowDriver(const void* srcV, void* dstV, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
               const int32_t* yIndex, const int32_t* xIndex, const void* yWeights, const void* xWeights,
               void* rowBuf0, void* rowBuf1, HPassFn hpass, int32_t stride, VFn vpass) {
    auto* src = static_cast<const typename F::Sample*>(srcV);
    auto* dst = static_cast<typename F::Sample*>(dstV);
    auto* yw = static_cast<const typename F::YW*>(yWeights);
    void* upper = rowBuf0;
    void* lower = rowBuf1;
    const bool down = srcStepE > 0;
    hpass(src + yIndex[0], outW, stride, xIndex, xWeights, lower);
    int64_t last = down ? int64_t{yIndex[0]} - 1 : int64_t{yIndex[0]} + 1;
    for (int32_t i = 0; i < outH; ++i, dst += dstStepE) {
        const int64_t index = yIndex[i];
        if (down ? index > last : index < last) {
            std::swap(upper, lower);
            hpass(src + index + srcStepE, outW, stride, xIndex, xWeights, lower);
            if (down ? index > last + srcStepE : index < last + srcStepE)
                hpass(src + index, outW, stride, xIndex, xWeights, upper);
            last = index;
        }
        vpass(dst, yw[i], upper, lower);
    }
}

// One-channel member: scalar passes unless the family has SSE3 ones.
template <typename F>
void linearRowsC1(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                  const int32_t* yIndex, const int32_t* xIndex, const void* yWeights, const void* xWeights,
                  void* rowBuf0, void* rowBuf1, int32_t, int32_t) {
    using YW = typename F::YW;
    HPassFn h = hPass<F, 1>;
    auto v = [outW](void* d, YW w, const void* u, const void* l) {
        if constexpr (HasFlatV<F>::value) F::flatV(d, outW, w, u, l);
        else vPass<F, false>(d, outW, w, u, l);
    };
    if constexpr (std::is_same<F, Fixed8u>::value) h = hPass8uC1Sse3;
    rowDriver<F>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yWeights, xWeights, rowBuf0, rowBuf1,
                 h, 1, v);
}

// Interleaved member: layout 3 (stride channels) or 4; flat vertical pass when
// channels equals layout, else three of every four elements.
template <typename F>
void linearRowsCn(const void* src, void* dst, int32_t srcStepE, int32_t dstStepE, int32_t outW, int32_t outH,
                  const int32_t* yIndex, const int32_t* xIndex, const void* yWeights, const void* xWeights,
                  void* rowBuf0, void* rowBuf1, int32_t channels, int32_t layout) {
    using YW = typename F::YW;
    const bool three = layout == 3;
    const int32_t stride = three ? (std::is_same<F, Float64f>::value ? (channels == 3 ? 3 : 4) : channels) : 4;
    HPassFn h = three ? hPass<F, 3> : hPass<F, 4>;
    if constexpr (std::is_same<F, Fixed8u>::value) h = three ? hPass8uCnSse3<3> : hPass8uCnSse3<4>;
    const int32_t flatCount = outW * (three ? 3 : 4);
    if (channels == layout) {
        auto v = [flatCount](void* d, YW w, const void* u, const void* l) {
            if constexpr (HasFlatV<F>::value) F::flatV(d, flatCount, w, u, l);
            else vPass<F, false>(d, flatCount, w, u, l);
        };
        rowDriver<F>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yWeights, xWeights, rowBuf0,
                     rowBuf1, h, stride, v);
    } else {
        auto v = [outW](void* d, YW w, const void* u, const void* l) { vPass<F, true>(d, outW, w, u, l); };
        rowDriver<F>(src, dst, srcStepE, dstStepE, outW, outH, yIndex, xIndex, yWeights, xWeights, rowBuf0,
                     rowBuf1, h, stride, v);
    }
}

}  // namespace rowkit
