// rows_linear.cpp: linear (bilinear) rows, slots 16-23 (14-bit fixed-point
// weights for integer samples) and 24-33 (float weights; doubles for 64-bit).
//
// Every member runs one row driver: a horizontal pass turns a source row into
// an intermediate row of output width, a vertical pass blends two of them.
// The driver keeps the two latest intermediate rows, so a source row is
// interpolated once while the output rows stay between the same pair.
//
// Sections
//   1. Per-element arithmetic of each family
//   2. Horizontal and vertical passes (scalar)
//   3. SSE3 passes for 8-bit samples
//   4. Row driver and the slot members
#include "imaging/imaging_internal.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// ---- 1. Arithmetic ------------------------------------------------------------------------------
// Each family: Sample, Buf (intermediate), XW/YW (weights), hpass and vpass of one element.

struct Fixed8u {  // intermediate = value x 64
    using Sample = uint8_t; using Buf = int16_t; using XW = int16_t; using YW = int16_t;
    static Buf h(Sample a, Sample b, const XW* w) { return Buf((a * w[0] + b * w[1] + 128) >> 8); }
    static Sample v(Buf u, Buf l, int32_t w, float) { return Sample((u * (16384 - w) + l * w + 524288) >> 20); }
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
constexpr float kHalfUp = 0.50000012f;  // 0.5 + 2^-23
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

template <typename F> constexpr int kXWeightsPerColumn = std::is_same<typename F::XW, int16_t>::value ? 2 : 1;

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

// ---- 3. SSE3 passes for 8-bit samples --------------------------------------------------------------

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

// ---- 4. Row driver ---------------------------------------------------------------------------------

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
        if constexpr (std::is_same<F, Fixed8u>::value) vPass8uSse3(d, outW, w, u, l);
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
            if constexpr (std::is_same<F, Fixed8u>::value) vPass8uSse3(d, flatCount, w, u, l);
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

}  // namespace

// Slots 16-33 in order.
LinearRowsFn const kLinearRows[18] = {
    linearRowsCn<Fixed8u>,  linearRowsCn<Fixed16u>,  linearRowsCn<Plain32f>,  linearRowsCn<Fixed16s>,   // 16-19
    linearRowsC1<Fixed8u>,  linearRowsC1<Fixed16u>,  linearRowsC1<Plain32f>,  linearRowsC1<Fixed16s>,   // 20-23
    linearRowsCn<Fixed8u>,  linearRowsCn<Float16u>,  linearRowsCn<Float32f>,  linearRowsCn<Float16s>,   // 24-27
    linearRowsC1<Fixed8u>,  linearRowsC1<Float16u>,  linearRowsC1<Float32f>,  linearRowsC1<Float16s>,   // 28-31
    linearRowsC1<Float64f>, linearRowsCn<Float64f>,                                                     // 32-33
};
