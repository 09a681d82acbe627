#include "platform/zero_fill.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr uintptr_t kPageBytes = 4096;

bool allZero(const unsigned char* p, size_t n) {
    for (; n && (reinterpret_cast<uintptr_t>(p) & 7); --n, ++p)
        if (*p) return false;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word) return false;
    }
    for (; n; --n, ++p)
        if (*p) return false;
    return true;
}

}  // namespace

void zeroFill(void* data, size_t bytes) {
    auto* p = static_cast<unsigned char*>(data);
    while (bytes) {
        // Up to the next page boundary, so each page is read (or written) on its own.
        const uintptr_t toBoundary = kPageBytes - (reinterpret_cast<uintptr_t>(p) & (kPageBytes - 1));
        const size_t n = bytes < toBoundary ? bytes : size_t(toBoundary);
        if (!allZero(p, n)) std::memset(p, 0, n);
        p += n;
        bytes -= n;
    }
}

void zeroAndUnback(void* data, size_t bytes) {
    auto* p = static_cast<unsigned char*>(data);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (at + kPageBytes - 1) & ~(kPageBytes - 1), end = (at + bytes) & ~(kPageBytes - 1);
    if (first >= end) {
        std::memset(p, 0, bytes);
        return;
    }
    std::memset(p, 0, first - at);
    std::memset(reinterpret_cast<unsigned char*>(end), 0, at + bytes - end);
    // Private memory given up reads as zeros; should the system refuse, it is written.
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) != 0)
        std::memset(reinterpret_cast<void*>(first), 0, end - first);
}
