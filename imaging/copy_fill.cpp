// copy_fill.cpp: copy and fill of regions of 4-byte pixels (copy8uC4,
// set8uC4) for every level group, with their row kernels.
//
// Large regions are written with non-temporal stores, which bypass the caches,
// followed by a store fence; the thresholds are per level. Byte counts are
// 64-bit, so a region of 2 GiB or more is copied whole.
//
// Sections
//   1. copyBytes and the fill-pattern family (SSE3 group)
//   2. Region kernels of the SSSE3, SSE4.1 and AVX groups
//   3. Level members
#include "imaging/imaging_internal.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {

__attribute__((target("sse3"))) inline void store16(uint8_t* d, __m128i v, bool aligned, bool nonTemporal) {
    if (nonTemporal) _mm_stream_si128(reinterpret_cast<__m128i*>(d), v);
    else if (aligned) _mm_store_si128(reinterpret_cast<__m128i*>(d), v);
    else _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}

__attribute__((target("sse3"))) inline __m128i load16(const uint8_t* s) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

// Below 64 bytes: 8-byte moves, then 4, 2 and 1 by the bits of what is left.
void copyTail(const uint8_t* s, uint8_t* d, uint64_t n) {
    for (; n >= 8; n -= 8, s += 8, d += 8) std::memcpy(d, s, 8);
    if (n & 4) std::memcpy(d, s, 4), s += 4, d += 4;
    if (n & 2) std::memcpy(d, s, 2), s += 2, d += 2;
    if (n & 1) *d = *s;
}

// Fill kernel for elements of E bytes with blocks of B bytes (64, or 48 for
// 3, 6 and 12); pattern holds the element repeated over B + 15 bytes.
template <int E, int B>
__attribute__((target("sse3"))) void fillPattern(const uint8_t* pattern, uint8_t* dst, uint32_t byteCount,
                                                 int32_t nonTemporal) {
    uint64_t n = byteCount;
    const uint8_t* phase = pattern;
    if (n >= uint64_t(B) && (reinterpret_cast<uintptr_t>(dst) & 15)) {
        store16(dst, load16(pattern), false, false);
        const uint32_t s = 16 - uint32_t(reinterpret_cast<uintptr_t>(dst) & 15);
        dst += s;
        n -= s;
        if (E != 1) phase = pattern + s;  // keeps the pattern on the element grid
    }
    __m128i v[3];
    for (int k = 0; k < (B == 64 ? 1 : 3); ++k) v[k] = load16(phase + 16 * k);
    const bool nt = nonTemporal != 0;
    if (n >= uint64_t(B)) {
        for (; n >= uint64_t(B); n -= B, dst += B)
            for (int k = 0; k < B / 16; ++k) store16(dst + 16 * k, v[k % (B == 64 ? 1 : 3)], true, nt);
        if (nt) _mm_sfence();
    }
    for (int k = 0; n >= 16 && k < B / 16 - 1; ++k, n -= 16, dst += 16) store16(dst, v[B == 64 ? 0 : k], false, false);
    if (n == 0) return;
    if (E == 1) {
        for (uint64_t i = 0; i < n; ++i) dst[i] = pattern[0];
        return;
    }
    // Whole elements from the start of the pattern, backwards from the row's end.
    uint8_t* end = dst + n;
    if (E == 12) {
        std::memcpy(end - 12, pattern, 12);
        if (n > 12) std::memcpy(end - 16, pattern + 8, 4);
        return;
    }
    for (uint64_t done = 0; done < n; done += E) std::memcpy(end - done - E, pattern, E);
}

}  // namespace

// ---- 1. copyBytes and fills -------------------------------------------------------------------

__attribute__((target("sse3"))) void copyBytes(const uint8_t* src, uint8_t* dst, uint64_t n, int32_t nonTemporal) {
    if (n >= 64 && (reinterpret_cast<uintptr_t>(dst) & 15)) {
        store16(dst, load16(src), false, false);
        const uint32_t s = 16 - uint32_t(reinterpret_cast<uintptr_t>(dst) & 15);
        src += s;
        dst += s;
        n -= s;
    }
    if (n >= 64) {
        const bool nt = nonTemporal != 0;
        for (; n >= 64; n -= 64, src += 64, dst += 64) {
            const __m128i a = load16(src), b = load16(src + 16), c = load16(src + 32), e = load16(src + 48);
            store16(dst, a, true, nt);
            store16(dst + 16, b, true, nt);
            store16(dst + 32, c, true, nt);
            store16(dst + 48, e, true, nt);
        }
        if (nt) _mm_sfence();
    }
    copyTail(src, dst, n);
}

void fillPattern1(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<1, 64>(p, d, n, nt); }
void fillPattern2(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<2, 64>(p, d, n, nt); }
void fillPattern3(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<3, 48>(p, d, n, nt); }
void fillPattern4(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<4, 64>(p, d, n, nt); }
void fillPattern6(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<6, 48>(p, d, n, nt); }
void fillPattern8(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<8, 64>(p, d, n, nt); }
void fillPattern12(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<12, 48>(p, d, n, nt); }
void fillPattern16(const uint8_t* p, uint8_t* d, uint32_t n, int32_t nt) { fillPattern<16, 64>(p, d, n, nt); }

// ---- 2. Region kernels of the other groups -------------------------------------------------------

namespace {

struct Region {
    const uint8_t* src;
    int32_t srcStep;
    uint8_t* dst;
    int32_t dstStep;
    uint64_t rowBytes;
    int64_t rows;
};

// A region whose steps equal its row length is one long row.
Region mergeRegion(Region r) {
    if (r.rowBytes == uint64_t(int64_t(r.srcStep)) && r.rowBytes == uint64_t(int64_t(r.dstStep))) {
        r.rowBytes *= uint64_t(r.rows);
        r.rows = 1;
    }
    return r;
}

// Non-temporal rows: ordinary bytes until dst is `align`-byte aligned, then
// 16-byte streaming stores, the rest ordinary; one fence after the last row.
__attribute__((target("sse3"))) void streamRows(const Region& r, uintptr_t align) {
    const uint8_t* s = r.src;
    uint8_t* d = r.dst;
    for (int64_t row = 0; row < r.rows; ++row, s += r.srcStep, d += r.dstStep) {
        uint64_t n = r.rowBytes;
        const uint8_t* ss = s;
        uint8_t* dd = d;
        while (n && (reinterpret_cast<uintptr_t>(dd) & (align - 1))) *dd++ = *ss++, --n;
        for (; n >= 16; n -= 16, ss += 16, dd += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(dd), load16(ss));
        std::memcpy(dd, ss, n);
    }
    _mm_sfence();
}

void plainRows(const Region& r) {
    const uint8_t* s = r.src;
    uint8_t* d = r.dst;
    for (int64_t row = 0; row < r.rows; ++row, s += r.srcStep, d += r.dstStep) std::memcpy(d, s, r.rowBytes);
}

uint64_t totalBytes(const Region& r) { return r.rowBytes * uint64_t(r.rows); }

void copyRegionSsse3(Region r) {
    r = mergeRegion(r);
    const uint64_t total = totalBytes(r);
    const int32_t cache = total > 0x20000 && r.rowBytes >= 64 ? streamingCacheSize() : -1;
    if (cache > 0 && total > uint64_t(cache) / 2) streamRows(r, 64);
    else plainRows(r);
}

void copyRegionSse41(Region r) {
    r = mergeRegion(r);
    const uint64_t total = totalBytes(r);
    const int32_t cache = total >= 0x100000 && r.rowBytes >= 64 ? streamingCacheSize() : -1;
    if (cache > 0 && total >= uint64_t(cache) / 2) streamRows(r, 16);
    else plainRows(r);
}

void copyRegionAvx(Region r) { plainRows(mergeRegion(r)); }

__attribute__((target("avx"))) void copyRegionAvxStream(Region r) {
    const uint64_t total = totalBytes(r);
    int32_t cache = 0;
    if (!(2 * total > 0x400000 && largestCacheSize(&cache) == ImageStatus::Ok && 2 * total > uint64_t(cache))) {
        copyRegionAvx(r);
        return;
    }
    r = mergeRegion(r);
    const uint8_t* s = r.src;
    uint8_t* d = r.dst;
    for (int64_t row = 0; row < r.rows; ++row, s += r.srcStep, d += r.dstStep) {
        uint64_t n = r.rowBytes;
        const uint8_t* ss = s;
        uint8_t* dd = d;
        const uintptr_t mis = reinterpret_cast<uintptr_t>(dd) & 63;
        if (mis && n >= 64) {
            std::memcpy(dd, ss, 64);
            ss += 64 - mis, dd += 64 - mis, n -= 64 - mis;
        }
        for (; n >= 32 && (reinterpret_cast<uintptr_t>(dd) & 31) == 0; n -= 32, ss += 32, dd += 32)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(dd), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ss)));
        std::memcpy(dd, ss, n);
    }
    _mm_sfence();
    _mm256_zeroupper();
}

// Checks shared by the copy members, in their order.
ImageStatus checkCopy(const uint8_t* src, const uint8_t* dst, ImageSize size) {
    if (!src || !dst) return ImageStatus::NullPointer;
    if (size.width <= 0 || size.height <= 0) return ImageStatus::SizeError;
    return ImageStatus::Ok;
}

Region regionOf(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    return Region{src, srcStep, dst, dstStep, 4 * uint64_t(size.width), size.height};
}

}  // namespace

// ---- 3. Level members ---------------------------------------------------------------------------

ImageStatus copy8uC4Sse3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    const ImageStatus st = checkCopy(src, dst, size);
    if (st != ImageStatus::Ok) return st;
    const uint64_t rowBytes = 4 * uint64_t(size.width);
    const uint64_t total = rowBytes * uint64_t(size.height);
    const int32_t nonTemporal = total > 0x100000;
    if (uint64_t(int64_t(srcStep)) == rowBytes && uint64_t(int64_t(dstStep)) == rowBytes) {
        copyBytes(src, dst, total, nonTemporal);
        return ImageStatus::Ok;
    }
    for (int32_t y = 0; y < size.height; ++y, src += srcStep, dst += dstStep) copyBytes(src, dst, rowBytes, nonTemporal);
    return ImageStatus::Ok;
}

ImageStatus copy8uC4Ssse3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    const ImageStatus st = checkCopy(src, dst, size);
    if (st == ImageStatus::Ok) copyRegionSsse3(regionOf(src, srcStep, dst, dstStep, size));
    return st;
}

ImageStatus copy8uC4Sse41(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    const ImageStatus st = checkCopy(src, dst, size);
    if (st == ImageStatus::Ok) copyRegionSse41(regionOf(src, srcStep, dst, dstStep, size));
    return st;
}

ImageStatus copy8uC4Avx(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, ImageSize size) {
    const ImageStatus st = checkCopy(src, dst, size);
    if (st != ImageStatus::Ok) return st;
    const Region r = regionOf(src, srcStep, dst, dstStep, size);
    if (r.rowBytes < 1024) copyRegionAvx(r);
    else copyRegionAvxStream(r);
    return st;
}

// The fill members of all groups share this body; only the kernel's group differs.
ImageStatus set8uC4Sse3(const uint8_t* value, uint8_t* dst, int32_t dstStep, ImageSize size) {
    if (!dst || !value) return ImageStatus::NullPointer;
    if (size.width <= 0 || size.height <= 0) return ImageStatus::SizeError;
    const uint64_t rowBytes = 4 * uint64_t(size.width);
    const uint64_t total = rowBytes * uint64_t(size.height);
    const bool oneRow = uint64_t(int64_t(dstStep)) == rowBytes;
    int32_t nonTemporal = 0;
    int32_t cache = 0;
    if (total > 0x80000 && largestCacheSize(&cache) == ImageStatus::Ok && total >= uint64_t(cache)) nonTemporal = 1;
    alignas(16) uint8_t pattern[32];
    for (int k = 0; k < 8; ++k) std::memcpy(pattern + 4 * k, value, 4);
    const int64_t rows = oneRow ? 1 : size.height;
    const uint64_t bytes = oneRow ? total : rowBytes;
    constexpr uint64_t kChunk = uint64_t(1) << 30;  // the kernel counts in 32 bits
    for (int64_t y = 0; y < rows; ++y, dst += dstStep)
        for (uint64_t done = 0; done < bytes; done += kChunk)
            fillPattern4(pattern, dst + done, uint32_t(std::min(kChunk, bytes - done)), nonTemporal);
    return ImageStatus::Ok;
}
