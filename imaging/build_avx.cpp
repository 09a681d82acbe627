// build_avx.cpp: the AVX build of the resize cores (DispatchLevel 5).
//
// The build shares the cores' geometry and the row families with the SSE3
// build; what it owns are its numeric rules:
//   - six-tap weights normalised by a sum taken in the order of its 128-bit
//     pair evaluation (two positions per vector, a last odd one alone);
//   - the float six-tap passes: the one-channel horizontal interior summed
//     tap after tap, the flat vertical pass summed pairwise on eight lanes;
//   - the float runs of the supersampling kernels summed on eight lanes.
// Every function here is compiled for AVX only (no AVX2, no FMA, so no
// product is ever fused into an addition).
//
// Sections
//   1. Six-tap weights
//   2. Core rules, row table and the build
#include "imaging/imaging_internal.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

// ---- 1. Six-tap weights ------------------------------------------------------------------------

namespace {

// Unnormalised weight of tap k for fraction f: the table interpolated at
// 100 x min(|k - 2 - f|, 3) (multiply, then add).
__attribute__((target("avx"))) inline float sixTapRawWeight(float f, int k, const float* table) {
    const float d = (-f - 2.0f) + static_cast<float>(k);
    const float u = std::min(std::fabs(d), 3.0f) * 100.0f;
    const int m = static_cast<int>(u);
    return table[m] + (u - static_cast<float>(m)) * (table[m + 1] - table[m]);
}

// Sum orders of the six weights: first and second position of a pair, last odd position.
constexpr int kSixTapSumOrder[3][6] = {{1, 2, 3, 0, 5, 4}, {0, 1, 3, 4, 5, 2}, {0, 1, 3, 2, 4, 5}};

}  // namespace

__attribute__((target("avx"))) void sixTapCoefficientsAvx(const float* fractions, uint32_t count, float* out,
                                                          const float* table) {
    for (uint32_t n = 0; n < count; ++n) {
        float w[6];
        for (int k = 0; k < 6; ++k) w[k] = sixTapRawWeight(fractions[n], k, table);
        const int* order = kSixTapSumOrder[(n & 1) ? 1 : (n + 1 == count ? 2 : 0)];
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) sum += w[order[k]];
        for (int k = 0; k < 6; ++k) out[6 * size_t(n) + k] = w[k] / sum;
    }
}

// ---- 2. Core rules, row table and the build ------------------------------------------------------

// Positions start + i x step for every kind that the SSE3 core forms so (the
// same tables as that core); the six-tap weights are this build's.
const ResizeCoreRules kResizeCoreRulesAvx = {PositionMode::Multiply, PositionMode::Multiply, PositionMode::Multiply,
                                             sixTapCoefficientsAvx};

namespace {

ResizeRowTable buildRowTableAvx() {
    // Nearest, the fixed-point linear set, cubic and four-tap (but its 64-bit
    // one-channel member) give bit-identical results with the SSE3 members and keep them.
    ResizeRowTable t = buildRowTableSse3();
    std::copy(kLinearFloatRowsAvx, kLinearFloatRowsAvx + 10, t.linear + 8);
    std::copy(kSixTapInnerRowsAvx, kSixTapInnerRowsAvx + 10, t.sixTapInner);
    std::copy(kSixTapRowsAvx, kSixTapRowsAvx + 6, t.sixTap);
    t.fourTap[8] = kFourTapRows64fC1Avx;
    return t;
}

}  // namespace

const ResizeRowTable kResizeRowTableAvx = buildRowTableAvx();

const ResizeBuild kResizeBuildAvx = {
    &kResizeRowTableAvx,
    {{kSupersampleKernelsAvx[0][0], kSupersampleKernelsAvx[0][1], kSupersampleKernelsAvx[0][2]},
     {kSupersampleKernelsAvx[1][0], kSupersampleKernelsAvx[1][1], kSupersampleKernelsAvx[1][2]},
     {kSupersampleKernelsAvx[2][0], kSupersampleKernelsAvx[2][1], kSupersampleKernelsAvx[2][2]}},
    &kResizeCoreRulesAvx,
};

const ResizeBuild& resizeBuildAvxOrFallback() {
    // A processor without AVX (or an OS that does not save its registers) runs the SSE3 build.
    static const bool usable = hasAvxEnabled() && hasSse41();
    return usable ? kResizeBuildAvx : kResizeBuildSse3;
}
