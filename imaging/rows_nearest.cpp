// rows_nearest.cpp: nearest-neighbour rows (slots 0-14). Every output pixel is
// a copy of one source pixel; the index tables carry all the geometry.
#include "imaging/imaging_internal.h"

#include <cstring>

namespace {

// Elements of N bytes, P copied per pixel; the destination stride is
// `channels` for the three-element members, P otherwise.
template <size_t N, int P, bool StrideFromChannels>
int nearestRows(const void* src, void* dst, int32_t dstStepE, int32_t outW, int32_t outH, const int32_t* yIndex,
                const int32_t* xIndex, int32_t channels) {
    if (outH <= 0) return outH;
    const int32_t stride = StrideFromChannels ? channels : P;
    auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    for (int32_t i = 0; i < outH; ++i, d += int64_t{dstStepE} * N) {
        const uint8_t* row = s + int64_t{yIndex[i]} * N;
        for (int32_t j = 0; j < outW; ++j)
            std::memcpy(d + int64_t{j} * stride * N, row + int64_t{xIndex[j]} * N, N * P);
    }
    return outH;
}

}  // namespace

NearestRowsFn const kNearestRows[15] = {
    nearestRows<1, 3, true>, nearestRows<2, 3, true>, nearestRows<4, 3, true>, nearestRows<2, 3, true>,
    nearestRows<1, 1, false>, nearestRows<2, 1, false>, nearestRows<4, 1, false>, nearestRows<2, 1, false>,
    nearestRows<1, 4, false>, nearestRows<2, 4, false>, nearestRows<4, 4, false>, nearestRows<2, 4, false>,
    nearestRows<8, 1, false>, nearestRows<8, 3, true>, nearestRows<8, 4, false>,
};
