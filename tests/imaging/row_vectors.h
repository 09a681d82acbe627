// row_vectors.h: one-output calls into the row families of a build's table,
// for the worked values of each build's numeric rules.
#pragma once

#include "imaging/imaging_internal.h"

#include <vector>

// Linear float-weight member (slots 24-33) on a 2 x 2 source: output (0, 0)
// with column weight wx and row weight wy.
template <typename T, typename W>
T linearFloatOne(const ResizeRowTable& rows, int slot, const T src[4], W wx, W wy) {
    alignas(32) W bufs[2][8];
    const int32_t yIndex[1] = {0}, xIndex[1] = {0};
    alignas(16) const W xw[4] = {wx}, yw[1] = {wy};
    T out{};
    rows.linear[slot - kSlotLinear](src, &out, 2, 1, 1, 1, yIndex, xIndex, yw, xw, bufs[0], bufs[1], 0, 0);
    return out;
}

// Fixed-point linear member on a 2 x 2 source with the weight pair (w0, w1) and row weight wy.
template <typename T>
T linearFixedOne(const ResizeRowTable& rows, int slot, const T src[4], int16_t w0, int16_t w1, int16_t wy) {
    alignas(32) int16_t bufs[2][8];
    const int32_t yIndex[1] = {0}, xIndex[1] = {0};
    alignas(16) const int16_t xw[8] = {w0, w1}, yw[1] = {wy};
    T out{};
    rows.linear[slot - kSlotLinear](src, &out, 2, 1, 1, 1, yIndex, xIndex, yw, xw, bufs[0], bufs[1], 0, 0);
    return out;
}

// One-channel cubic member on four source rows, row r holding rowValue[r] in
// every column; every column at fraction 0, the destination row at t.
template <typename T>
std::vector<T> cubicColumns(const ResizeRowTable& rows, int slot, const float rowValue[4], float t, int32_t outW) {
    const int32_t W = outW + 3;
    std::vector<T> src(size_t(4) * W);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < W; ++c) src[size_t(r) * W + c] = T(rowValue[r]);
    std::vector<int32_t> xIndex(outW);
    for (int32_t j = 0; j < outW; ++j) xIndex[j] = j + 1;
    alignas(32) float xFrac[64] = {};
    alignas(16) const float yFrac[4] = {t};
    alignas(32) float bufMem[4][72];
    void* bufs[4] = {bufMem[0], bufMem[1], bufMem[2], bufMem[3]};
    const int32_t yIndex[1] = {W};
    std::vector<T> dst(outW);
    rows.cubic[slot - kSlotCubic](src.data(), dst.data(), W, outW, outW, 1, yIndex, xIndex.data(), yFrac, xFrac,
                                  bufs, 0, 0);
    return dst;
}

// Four-tap member, one channel, one output: four rows equal to p, column
// weights xw, row weights (0, 1, 0, 0).
template <typename T>
T fourTapOne(const ResizeRowTable& rows, int slot, const T p[4], const float xw[4]) {
    T img[4 * 4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) img[4 * r + c] = p[c];
    alignas(32) float bufs[4][8];
    void* b[4] = {bufs[0], bufs[1], bufs[2], bufs[3]};
    const int32_t yIndex[1] = {4}, xIndex[1] = {1};
    alignas(16) const float yw[4] = {0, 1, 0, 0};
    alignas(16) float w[4] = {xw[0], xw[1], xw[2], xw[3]};
    T out{};
    rows.fourTap[slot - kSlotFourTap](img, &out, 4, 1, 1, 1, yIndex, xIndex, yw, w, b, 0, 0);
    return out;
}

// Unclamped six-tap member, one channel, one output on an 8 x 8 image of
// `sample`: horizontal weights (0, 0, value, 0, 0, 0), vertical (0, 0, 1, 0, 0, 0),
// so the sum is value x sample.
template <typename T>
T sixTapOne(const ResizeRowTable& rows, int slot, T sample, float value) {
    T img[8 * 8];
    for (auto& v : img) v = sample;
    alignas(32) float bufs[6][8];
    void* b[6] = {bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5]};
    const int32_t yIndex[1] = {3 * 8}, xIndex[1] = {3};
    alignas(16) const float yw[6] = {0, 0, 1, 0, 0, 0}, xw[6] = {0, 0, value, 0, 0, 0};
    T out{};
    rows.sixTapInner[slot - kSlotSixTapInner](img, &out, 8, 1, 1, 1, yIndex, xIndex, yw, xw, b, 0, 0);
    return out;
}
