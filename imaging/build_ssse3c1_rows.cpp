// build_ssse3c1_rows.cpp: the SSSE3 single-channel build of the resize
// (kResizeBuildSsse3C1), which the one-channel 8-bit resize of dispatch levels
// 2 and 3 runs through the shared cores.
//
// Its nearest, linear and cubic members compute what the SSE3 members compute
// and are those members. It differs from the SSE3 build in:
//   - six-tap: a one-channel column sums its even and its odd taps apart and
//     adds the two; the 64-bit three- and four-channel columns add in tap
//     order; a clamped column at the image's last three columns of a region
//     that starts on the image's first column begins its own-tap sum with the
//     tap next to the edge; the vertical sum starts from +0.0;
//   - the 16-bit signed six-tap store subtracts the rounding addend from a
//     negative sum, so halves go away from zero and a negative whole number
//     stays itself (adding it and truncating toward zero turned v into v + 1);
//   - four-tap: every sum pairs taps (0, 1) and (2, 3), the 64-bit members too;
//   - supersampling: whole-ratio column groups with fractional rows are added
//     one at a time even in the one-channel kernels.
//
// Sections
//   1. Stores
//   2. Six-tap sums
//   3. Four-tap passes
//   4. Supersampling sums and kernels
//   5. The row table and the build
#include "imaging/rows_sixtap.h"
#include "imaging/supersample_kernel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

using namespace rowkit;

namespace {

// ---- 1. Stores ----------------------------------------------------------------------------------

// Four-tap: nearest, ties to even (the processor's default rounding).
template <typename T, typename A>
T fourTapStoreSsse3C1(A v) {
    if constexpr (std::is_floating_point<T>::value) return T(v);
    else return saturateTruncated<T>(float(std::nearbyint(v)));
}

// ---- 2. Six-tap sums ------------------------------------------------------------------------------

struct SixTapSsse3C1 {
    // Called per column and channel: no target of its own, so it inlines into the column loop.
    template <typename A>
    static A interior(const A p[6], const A* w, int V, ColumnPlace) {
        if (V == 1) return ((p[0] * w[0] + p[2] * w[2]) + p[4] * w[4]) + ((p[1] * w[1] + p[3] * w[3]) + p[5] * w[5]);
        if (std::is_same<A, double>::value) {
            A sum = p[0] * w[0];
            for (int k = 1; k < 6; ++k) sum = sum + p[k] * w[k];
            return sum;
        }
        return ((p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3])) + (p[4] * w[4] + p[5] * w[5]);
    }
    // Own taps in tap order, then the edge product; at the right edge of a
    // region starting on the image's first column (lo 0) the columns three and
    // two before the last start with their tap next to the edge.
    template <typename A>
    static A edge(const A* rest, int n, A edgeProduct, bool left, int32_t lo, int32_t hi, int32_t x) {
        if (n == 0) return edgeProduct;
        const bool nextToEdgeFirst = !left && lo == 0 && (x == hi - 2 || x == hi - 1);
        A sum = nextToEdgeFirst ? rest[n - 1] : rest[0];
        for (int k = nextToEdgeFirst ? 0 : 1; k < (nextToEdgeFirst ? n - 1 : n); ++k) sum = sum + rest[k];
        return sum + edgeProduct;
    }
    template <typename T, bool C3in4>
    __attribute__((target("ssse3"))) static void blend(T* dst, int32_t n, const AccOf<T>* w,
                                                       const AccOf<T>* const b[6]) {
        sixTapBlendRows<T, C3in4, true>(dst, n, w, b, storeHalfAway<T>);
    }
};

// ---- 3. Four-tap passes -------------------------------------------------------------------------------

struct FourTapSsse3C1 {
    template <typename T, int V>
    __attribute__((target("ssse3"))) static void fourTapRow(const T* row, int32_t n, int32_t stride,
                                                            const int32_t* xIndex, const AccOf<T>* xw,
                                                            AccOf<T>* out) {
        using A = AccOf<T>;
        for (int32_t x = 0; x < n; ++x) {
            const A* w = xw + 4 * x;
            const T* s = row + xIndex[x];
            for (int ch = 0; ch < V; ++ch) {
                const A p0 = A(s[ch - stride]) * w[0], p1 = A(s[ch]) * w[1], p2 = A(s[ch + stride]) * w[2],
                        p3 = A(s[ch + 2 * stride]) * w[3];
                out[x * V + ch] = V == 1 ? (p0 + p1) + (p2 + p3) : (p0 + p3) + (p1 + p2);
            }
        }
    }
    template <typename T, bool C3in4>
    __attribute__((target("ssse3"))) static void fourTapBlend(T* dst, int32_t n, const AccOf<T>* w,
                                                              const AccOf<T>* const b[4]) {
        const int32_t values = C3in4 ? 3 * n : n;
        for (int32_t i = 0; i < values; ++i)
            dst[C3in4 ? (i / 3) * 4 + i % 3 : i] =
                fourTapStoreSsse3C1<T>((b[0][i] * w[0] + b[1][i] * w[1]) + (b[2][i] * w[2] + b[3][i] * w[3]));
    }
};

// ---- 4. Supersampling ---------------------------------------------------------------------------------

// One-channel runs and 32f whole-ratio groups in the blocked order; groups
// with fractional rows, and every three- and four-channel sum, one by one.
struct SupersampleSumsSsse3C1 {
    static constexpr bool kOneByOneChannels = true;
    static float run(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G,
                     supersample_detail::CellKind kind, int32_t ssCase, int32_t K) {
        const bool groupOfFractionalRows = kind == supersample_detail::CellKind::Group && ssCase == 1;
        return supersample_detail::runSum(buf, P, c, s, m, G, K == 1 && !groupOfFractionalRows);
    }
};

template <typename T, int K>
ImageStatus supersampleSsse3C1(const SupersampleJob& job) {
    return supersample_detail::supersampleKernel<T, K, SupersampleSumsSsse3C1>(job);
}

// ---- 5. The row table and the build ------------------------------------------------------------------

ResizeRowTable buildRowTableSsse3C1() {
    ResizeRowTable t = buildRowTableSse3();  // nearest, linear and cubic are the SSE3 members
    using Quad = QuadMembers<FourTapSsse3C1>;  // only its four-tap members are this build's
    std::copy(std::begin(Quad::fourTap), std::end(Quad::fourTap), t.fourTap);
    using Six = SixTapMembers<SixTapSsse3C1>;
    std::copy(std::begin(Six::inner), std::end(Six::inner), t.sixTapInner);
    std::copy(std::begin(Six::clamped), std::end(Six::clamped), t.sixTap);
    return t;
}

}  // namespace

const ResizeRowTable kResizeRowTableSsse3C1 = buildRowTableSsse3C1();

const ResizeBuild kResizeBuildSsse3C1 = {
    &kResizeRowTableSsse3C1,
    {{supersampleSsse3C1<uint8_t, 1>, supersampleSsse3C1<uint8_t, 3>, supersampleSsse3C1<uint8_t, 4>},
     {supersampleSsse3C1<uint16_t, 1>, supersampleSsse3C1<uint16_t, 3>, supersampleSsse3C1<uint16_t, 4>},
     {supersampleSsse3C1<float, 1>, supersampleSsse3C1<float, 3>, supersampleSsse3C1<float, 4>}},
};

const ResizeBuild& resizeBuildSsse3C1OrFallback() {
    // A processor without SSSE3 runs the SSE3 build.
    static const bool usable = hasSsse3();
    return usable ? kResizeBuildSsse3C1 : kResizeBuildSse3;
}
