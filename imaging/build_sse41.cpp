// build_sse41.cpp: the SSE4.1 build of the resize cores (level 4): its row
// table, its area-average kernels and the build record the cores run.
//
// Most members compute exactly what the SSE3 members compute and are shared
// with them; what differs is the order of some float sums and some
// conversions to integers, kept in small policies (see build_sse41_rows.cpp).
//
// Sections
//   1. Area-average sums in the SSE4.1 order and the nine kernels
//   2. Row table, core rules and build record
#include "imaging/imaging_internal.h"
#include "imaging/supersample_kernel.h"

using namespace supersample_detail;

namespace {

// ---- 1. Area-average sums -------------------------------------------------------------------

// Pixels s .. s + m - 1 of channel c into four lanes L = (G, 0, 0, 0): each
// block of `block` pixels gives lane l its pixel l (and then pixel 4 + l for
// blocks of 8); then (L0 + L1) + (L2 + L3) and the rest one by one. Fewer
// than `block` pixels come out as the plain one-by-one sum.
float laneSum(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G, int32_t block) {
    auto px = [&](int32_t k) { return buf[size_t(s + k) * P + c]; };
    float L[4] = {G, 0.0f, 0.0f, 0.0f};
    const int32_t full = m - m % block;
    int32_t k = 0;
    for (; k < full; k += block)
        for (int l = 0; l < 4; ++l) {
            L[l] += px(k + l);
            if (block == 8) L[l] += px(k + 4 + l);
        }
    G = (L[0] + L[1]) + (L[2] + L[3]);
    for (; k < m; ++k) G += px(k);
    return G;
}

// The same sums for all channels of a cell at once, one channel per lane of
// four registers that play the lanes L0..L3 of every channel.
__attribute__((target("sse4.1"))) __m128 channelLanesSse41(const Cell& cell, const float* buf, int32_t P,
                                                           int32_t K) {
    auto pixel = [&](int32_t k) { return _mm_loadu_ps(buf + size_t(k) * P); };
    __m128 L[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if (cell.firstCol >= 0) L[0] = weighLanes(pixel(cell.firstCol), cell.firstW);
    const int32_t block = K == 4 && cell.kind != CellKind::Group ? 4 : 8;
    const int32_t s = cell.runStart, m = cell.runLen, full = m - m % block;
    int32_t k = 0;
    for (; k < full; k += block)
        for (int l = 0; l < 4; ++l) {
            L[l] = _mm_add_ps(L[l], pixel(s + k + l));
            if (block == 8) L[l] = _mm_add_ps(L[l], pixel(s + k + 4 + l));
        }
    __m128 G = _mm_add_ps(_mm_add_ps(L[0], L[1]), _mm_add_ps(L[2], L[3]));
    for (; k < m; ++k) G = _mm_add_ps(G, pixel(s + k));
    if (cell.lastCol >= 0) G = _mm_add_ps(G, weighLanes(pixel(cell.lastCol), cell.lastW));
    return G;
}

// One channel: blocked order for float groups of whole-x rows (mode 0) and the
// pixel walk, one by one for the groups of mode 1. Three channels: lanes over
// blocks of 8. Four channels: blocks of 8 for groups, of 4 for the pixel walk.
struct SupersampleSumsSse41 {
    static constexpr bool kOneByOneChannels = false;
    static __m128 channelLanes(const Cell& cell, const float* buf, int32_t P, int32_t K) {
        return channelLanesSse41(cell, buf, P, K);
    }
    static float run(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G, CellKind kind,
                     int32_t ssCase, int32_t K) {
        if (K == 1) return runSum(buf, P, c, s, m, G, !(kind == CellKind::Group && ssCase == 1));
        const int32_t block = K == 4 && kind != CellKind::Group ? 4 : 8;
        return laneSum(buf, P, c, s, m, G, block);
    }
};

template <typename T, int K>
ImageStatus supersampleSse41(const SupersampleJob& job) {
    return supersampleKernel<T, K, SupersampleSumsSse41>(job);
}

// ---- 2. Row table and build record ----------------------------------------------------------

ResizeRowTable buildRowTableSse41() {
    ResizeRowTable t = buildRowTableSse3();
    overrideRowsSse41(t);
    return t;
}

const ResizeRowTable kResizeRowTableSse41 = buildRowTableSse41();

// Nearest tables and six-tap row fractions in four position lanes; six-tap
// column fractions one step at a time; the SSE3 weight builder.
const ResizeCoreRules kResizeCoreRulesSse41 = {PositionMode::Lanes, PositionMode::Lanes, PositionMode::Sequential,
                                               buildSixTapCoefficients};

}  // namespace

const ResizeBuild kResizeBuildSse41 = {
    &kResizeRowTableSse41,
    {{supersampleSse41<uint8_t, 1>, supersampleSse41<uint8_t, 3>, supersampleSse41<uint8_t, 4>},
     {supersampleSse41<uint16_t, 1>, supersampleSse41<uint16_t, 3>, supersampleSse41<uint16_t, 4>},
     {supersampleSse41<float, 1>, supersampleSse41<float, 3>, supersampleSse41<float, 4>}},
    &kResizeCoreRulesSse41,
};

const ResizeBuild& resizeBuildSse41OrFallback() {
    static const bool usable = hasSse41() != 0;
    return usable ? kResizeBuildSse41 : kResizeBuildSse3;
}
