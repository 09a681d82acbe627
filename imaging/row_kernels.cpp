// row_kernels.cpp: masked set and copy, channel insert and extract, and the
// three-of-four copies. No operation calls them; they complete the kernel
// family. An element is written only where its mask byte is not 0.
#include "imaging/imaging.h"

#include <cstring>

namespace {

// Moves fixed-size elements along one row, either gated by a mask or spread over groups of four.
// The templates take the element size or type as a parameter, and the plain functions below bind
// it, so each size has its own symbol. Nothing is shared between calls, and destination bytes that
// are not selected keep their old values.
template <size_t N>
void setMasked(const uint8_t* value, uint8_t* dst, uint32_t count, const uint8_t* mask) {
    // The mask has one byte per element, not per byte: with N = 3, mask[2] governs dst bytes 6 to
    // 8.
    for (uint32_t i = 0; i < count; ++i)
        if (mask[i]) std::memcpy(dst + size_t(i) * N, value, N);
}

template <size_t N>
void copyMasked(const uint8_t* src, uint8_t* dst, uint32_t count, const uint8_t* mask) {
    for (uint32_t i = 0; i < count; ++i)
        if (mask[i]) std::memcpy(dst + size_t(i) * N, src + size_t(i) * N, N);
}

template <typename T>
void copyThreeOfFour(const T* src, T* dst, uint32_t count) {
    // count is in values of T, not in groups, and an incomplete last group is skipped: count 10
    // copies indices 0-2 and 4-6, leaving 3, 7, 8 and 9 alone.
    for (uint32_t i = 0; i + 4 <= count; i += 4) std::memcpy(dst + i, src + i, 3 * sizeof(T));
}

}  // namespace

void setMasked1(const uint8_t* v, uint8_t* d, uint32_t n, const uint8_t* m) { setMasked<1>(v, d, n, m); }
void setMasked2(const uint8_t* v, uint8_t* d, uint32_t n, const uint8_t* m) { setMasked<2>(v, d, n, m); }
void setMasked3(const uint8_t* v, uint8_t* d, uint32_t n, const uint8_t* m) { setMasked<3>(v, d, n, m); }
void setMasked4(const uint8_t* v, uint8_t* d, uint32_t n, const uint8_t* m) { setMasked<4>(v, d, n, m); }
void setMasked6(const uint8_t* v, uint8_t* d, uint32_t n, const uint8_t* m) { setMasked<6>(v, d, n, m); }
void setMasked12(const uint8_t* v, uint8_t* d, uint32_t n, const uint8_t* m) { setMasked<12>(v, d, n, m); }
void copyMasked1(const uint8_t* s, uint8_t* d, uint32_t n, const uint8_t* m) { copyMasked<1>(s, d, n, m); }
void copyMasked2(const uint8_t* s, uint8_t* d, uint32_t n, const uint8_t* m) { copyMasked<2>(s, d, n, m); }
void copyMasked3(const uint8_t* s, uint8_t* d, uint32_t n, const uint8_t* m) { copyMasked<3>(s, d, n, m); }
void copyMasked4(const uint8_t* s, uint8_t* d, uint32_t n, const uint8_t* m) { copyMasked<4>(s, d, n, m); }
void copyMasked6(const uint8_t* s, uint8_t* d, uint32_t n, const uint8_t* m) { copyMasked<6>(s, d, n, m); }
void copyMasked12(const uint8_t* s, uint8_t* d, uint32_t n, const uint8_t* m) { copyMasked<12>(s, d, n, m); }

// Here count is in pixels: src is packed and dst advances 4 bytes per value. To fill another
// channel, the caller offsets dst by 1 to 3.
void insertChannel8u(const uint8_t* src, uint8_t* dst, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) dst[size_t(i) * 4] = src[i];
}

void extractChannel8u(const uint8_t* src, uint8_t* dst, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) dst[i] = src[size_t(i) * 4];
}

void copyThreeOfFour8u(const uint8_t* src, uint8_t* dst, uint32_t count) { copyThreeOfFour(src, dst, count); }
void copyThreeOfFour16u(const uint16_t* src, uint16_t* dst, uint32_t count) { copyThreeOfFour(src, dst, count); }
