// build_avx_supersample.cpp: the AVX build's area-average kernels: the shared
// kernel with the AVX order of the long float sums.
//
// A run of whole columns (the columns of an integral cell, or the whole
// columns between the two cut ones of a fractional cell) is summed:
//   - one value per pixel: one by one up to a 32-byte aligned buffer position,
//     then eight values per step in two four-lane sums, folded and finished
//     one by one;
//   - three values per pixel (channel stride P), and four values in the
//     modes with integral columns: runs of 16 pixels or more, 16 per step
//     into eight lanes (the partial product before the run starts lane 0);
//     the upper four lanes are added onto the lower four, then two pairwise
//     additions, then the remaining pixels one by one;
//   - four values per pixel with fractional columns: runs of 8 or more,
//     8 per step into eight lanes, folded the same way.
// Shorter runs are summed one by one. Integer sums (mode 0 of 8- and 16-bit
// images) are exact in any order.
#include "imaging/supersample_kernel.h"

using namespace supersample_detail;

namespace {

// Several values per pixel: `step` pixels (8 or 16) per step into eight lanes.
__attribute__((target("avx"))) float runLanes(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G,
                                              int32_t step) {
    if (m < step) return runSum(buf, P, c, s, m, G, false);
    float lane[8] = {G, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t end = m - m % step;
    for (int32_t k = 0; k < end; k += step)
        for (int32_t g = 0; g < step; g += 8)
            for (int l = 0; l < 8; ++l) lane[l] += buf[size_t(s + k + g + l) * P + c];
    float low[4];
    for (int l = 0; l < 4; ++l) low[l] = lane[l] + lane[l + 4];
    return runSum(buf, P, c, s + end, m - end, (low[0] + low[1]) + (low[2] + low[3]), false);
}

struct SupersampleSumsAvx {
    static constexpr bool kOneByOneChannels = false;
    static float run(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G, CellKind,
                     int32_t ssCase, int32_t K) {
        if (K == 1) return runSum(buf, 1, 0, s, m, G, true, 8);  // 32-byte aligned blocks
        return runLanes(buf, P, c, s, m, G, K == 4 && (ssCase & 2) ? 8 : 16);
    }
};

// Cells narrower than eight columns have only runs summed one by one in
// either order: those take the kernel that converts a pixel's channels at once.
struct SupersampleSumsShortRuns {
    static constexpr bool kOneByOneChannels = true;
    static float run(const float* buf, int32_t P, int32_t c, int32_t s, int32_t m, float G, CellKind, int32_t,
                     int32_t) {
        return runSum(buf, P, c, s, m, G, false);
    }
};

template <typename T, int K>
ImageStatus supersampleAvx(const SupersampleJob& job) {
    if (K != 1 && job.invX < 7.5) return supersampleKernel<T, K, SupersampleSumsShortRuns>(job);
    return supersampleKernel<T, K, SupersampleSumsAvx>(job);
}

}  // namespace

// [element type][one, three, four channels]
const SupersampleKernelFn kSupersampleKernelsAvx[3][3] = {
    {supersampleAvx<uint8_t, 1>, supersampleAvx<uint8_t, 3>, supersampleAvx<uint8_t, 4>},
    {supersampleAvx<uint16_t, 1>, supersampleAvx<uint16_t, 3>, supersampleAvx<uint16_t, 4>},
    {supersampleAvx<float, 1>, supersampleAvx<float, 3>, supersampleAvx<float, 4>},
};
