// support.cpp: aligned buffers, the zero and copy kernels behind them, CPUID
// queries and the largest-cache-size query.
//
// Sections
//   1. CPUID source (injectable) and feature queries
//   2. Cache sizes: leaf 2 descriptors, leaf 4 parameters, the remembered answer
//   3. Aligned allocation and the SSE3 build's wrappers
//   4. Zero and copy kernels (non-temporal above the cache size)
#include "imaging/imaging_internal.h"

#include <cpuid.h>
#include <immintrin.h>
#include <x86intrin.h>

#include <cstdlib>
#include <cstring>

// ---- 1. CPUID ----------------------------------------------------------------------

namespace {

// Returns the registers in the order EAX, EBX, ECX, EDX, which the r[0] to r[3] indexing in this
// section relies on; a replacement query has to fill them the same way.
void hardwareCpuid(int32_t regs[4], int32_t leaf, int32_t subleaf) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(static_cast<unsigned>(leaf), static_cast<unsigned>(subleaf), a, b, c, d);
    regs[0] = static_cast<int32_t>(a);
    regs[1] = static_cast<int32_t>(b);
    regs[2] = static_cast<int32_t>(c);
    regs[3] = static_cast<int32_t>(d);
}

// Atomic, so the query can be swapped while other threads read it. It never holds null:
// setCpuidQuery puts hardwareCpuid back in that case.
std::atomic<CpuidQuery> gCpuid{hardwareCpuid};

// Shifts the unsigned value so that testing bit 31 does not depend on sign extension; n must be 0
// to 31.
bool bit(int32_t reg, int n) { return (static_cast<uint32_t>(reg) >> n) & 1u; }

int leaf1Bit(int reg, int n) {
    int32_t r[4];
    cpuidQuery(r, 1, 0);
    return bit(r[reg], n) ? 1 : 0;
}

constexpr int kEcx = 2;
constexpr int kEdx = 3;

}  // namespace

// Null restores the hardware query. The answer remembered by largestCacheSize survives a swap, so
// resetLargestCacheSize has to be called before a new processor can be seen there.
void setCpuidQuery(CpuidQuery query) { gCpuid.store(query ? query : hardwareCpuid); }

void cpuidQuery(int32_t regs[4], int32_t leaf, int32_t subleaf) { gCpuid.load()(regs, leaf, subleaf); }

int cpuidAvailable() { return 1; }

int maxBasicCpuidLeaf() {
    int32_t r[4];
    cpuidQuery(r, 0, 0);
    return r[0];
}

int isGenuineIntel() {
    int32_t r[4];
    cpuidQuery(r, 0, 0);
    char vendor[12];
    std::memcpy(vendor, &r[1], 4);  // EBX, EDX, ECX: "Genu" "ineI" "ntel"
    std::memcpy(vendor + 4, &r[3], 4);
    std::memcpy(vendor + 8, &r[2], 4);
    return std::memcmp(vendor, "GenuineIntel", 12) == 0 ? 1 : 0;
}

int hasTsc() { return leaf1Bit(kEdx, 4); }
int hasMmx() { return leaf1Bit(kEdx, 23); }
int hasSse() { return leaf1Bit(kEdx, 25); }
int hasSse2() { return leaf1Bit(kEdx, 26); }
int hasSse3() { return leaf1Bit(kEcx, 0); }
int hasSsse3() { return leaf1Bit(kEcx, 9); }
int hasSse41() { return leaf1Bit(kEcx, 19); }
int hasSse42() { return leaf1Bit(kEcx, 20); }
int hasMovbe() { return leaf1Bit(kEcx, 22); }

int hasMultipleLogicalProcessors() {
    int32_t r[4];
    cpuidQuery(r, 1, 0);
    // The logical processor count in EBX bits 16 to 23 has meaning only when EDX bit 28 is set, so
    // both are tested.
    return bit(r[3], 28) && ((static_cast<uint32_t>(r[1]) >> 16) & 0xFF) > 1 ? 1 : 0;
}

int hasIntel64() {
    int32_t r[4];
    cpuidQuery(r, static_cast<int32_t>(0x80000000u), 0);
    // Extended leaves have the top bit set and would be negative as int32_t, hence the unsigned
    // comparison. Without leaf 0x80000001 there is no bit 29 to read and the answer is 0.
    if (static_cast<uint32_t>(r[0]) < 0x80000001u) return 0;
    cpuidQuery(r, static_cast<int32_t>(0x80000001u), 0);
    return bit(r[3], 29) ? 1 : 0;
}

// The target attribute enables the instruction for this function alone. It faults unless the
// operating system has turned XSAVE on, so hasAvxEnabled tests bit 27 before calling.
__attribute__((target("xsave"))) static uint64_t readXcr0() { return _xgetbv(0); }

int hasAvxEnabled() {
    int32_t r[4];
    cpuidQuery(r, 1, 0);
    if (!bit(r[2], 27) || !bit(r[2], 28)) return 0;
    if (gCpuid.load() != hardwareCpuid) return 1;  // an injected processor has no XCR0 to ask
    // Bits 1 and 2 say that the system saves the SSE and AVX register state. A value of 3 has only
    // the first of them, so 3 & 6 is 2 and AVX counts as disabled.
    return (readXcr0() & 6u) == 6u ? 1 : 0;
}

// The field in EAX bits 26 to 31 is stored minus one, so 3 means 4 cores. The result is 1 to 64,
// never 0, which lets copyBytesSse3 divide by it.
int coresPerPackage() {
    if (maxBasicCpuidLeaf() < 4) return 1;
    int32_t r[4];
    cpuidQuery(r, 4, 0);
    return static_cast<int>(static_cast<uint32_t>(r[0]) >> 26) + 1;
}

void readProcessorInfo(ProcessorInfo* info) {
    if (!info) return;
    int32_t r[4];
    cpuidQuery(r, 1, 0);
    const uint32_t eax = static_cast<uint32_t>(r[0]);
    info->family = (eax >> 8) & 15;
    info->stepping = eax & 15;
    info->model = (eax >> 4) & 15;
    info->processorType = (eax >> 12) & 3;
    info->extendedFamily = (eax >> 20) & 0xFF;
    info->extendedModel = (eax >> 16) & 15;
    info->featureFlags = r[3];
    info->mmx = bit(r[3], 23);
    info->sse = bit(r[3], 25);
    info->sse2 = bit(r[3], 26);
    info->multipleLogicalProcessors = bit(r[3], 28) && ((static_cast<uint32_t>(r[1]) >> 16) & 0xFF) > 1;
    info->sse3 = bit(r[2], 0);
    info->ssse3 = bit(r[2], 9);
    info->sse41 = bit(r[2], 19);
    info->sse42 = bit(r[2], 20);
    info->movbe = bit(r[2], 22);
    info->osXsave = bit(r[2], 27);
    // The processor's own bit only; unlike hasAvxEnabled, it does not tell whether the system
    // saves the AVX registers.
    info->avx = bit(r[2], 28);
    info->intel64 = hasIntel64();
    info->cores = coresPerPackage();
    // Overwrites r, so every field taken from leaf 1 has to be filled in before this call.
    cpuidQuery(r, 2, 0);
    info->leaf2Eax = r[0];
    info->leaf2Edx = r[3];
}

uint64_t readTimeStampCounter() { return __rdtsc(); }

// ---- 2. Cache sizes --------------------------------------------------------------------------

namespace {

// The descriptor bytes of CPUID leaf 2 (count byte of EAX excluded); false
// when the leaf asks for more than one iteration.
bool leaf2Descriptors(uint8_t bytes[16]) {
    int32_t r[4];
    cpuidQuery(r, 2, 0);
    if ((r[0] & 0xFF) != 1) return false;
    for (int k = 0; k < 4; ++k) {
        // A set bit 31 marks a register without valid descriptors; its four bytes become 0, which
        // hasDescriptor ignores.
        uint32_t v = bit(r[k], 31) ? 0u : static_cast<uint32_t>(r[k]);
        if (k == 0) v &= ~0xFFu;
        // Lowest byte first: EAX 0x665B5001 loses its count byte and yields 0, 0x50, 0x5B, 0x66.
        for (int b = 0; b < 4; ++b) bytes[k * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return true;
}

bool hasDescriptor(const uint8_t bytes[16], uint32_t descriptor) {
    for (int i = 0; i < 16; ++i)
        if (bytes[i] != 0 && bytes[i] == (descriptor & 0xFF)) return true;
    return false;
}

// Remembered answer of largestCacheSize: status 1 = not asked yet.
std::atomic<int32_t> gCacheStatus{1};
std::atomic<int32_t> gCacheSize{0};

// Each subleaf describes one cache and type 0 ends the list. The limit of 32 keeps the loop finite
// even if a query never reports type 0.
int32_t largestLeaf4Cache() {
    int32_t largest = 0;
    for (int32_t i = 0; i < 32; ++i) {
        int32_t r[4];
        cpuidQuery(r, 4, i);
        const uint32_t type = static_cast<uint32_t>(r[0]) & 31;
        if (type == 0) break;
        if (type == 2) continue;  // instruction cache
        const uint32_t b = static_cast<uint32_t>(r[1]);
        // Ways, partitions, line size and sets are each stored minus one. Fields 7, 0, 63 and 63
        // give 8 * 1 * 64 * 64 = 32768 bytes.
        const uint32_t size = ((b >> 22) + 1) * (((b >> 12) & 0x3FF) + 1) * ((b & 0xFFF) + 1) *
                              (static_cast<uint32_t>(r[2]) + 1);
        if (static_cast<int32_t>(size) > largest) largest = static_cast<int32_t>(size);
    }
    return largest;
}

ImageStatus rememberCache(ImageStatus status, int32_t size, int32_t* out) {
    // The size goes in before the status, because a status other than 1 tells largestCacheSize
    // that the size is ready to read.
    gCacheSize.store(size);
    gCacheStatus.store(static_cast<int32_t>(status));
    *out = size;
    return status;
}

}  // namespace

// The table must end with an entry whose low descriptor byte is 0. The first entry that the
// processor reports wins, so table order decides, not size.
int32_t leaf2CacheSize(const CacheDescriptor* table) {
    uint8_t bytes[16];
    if (!leaf2Descriptors(bytes)) return -1;
    for (const CacheDescriptor* e = table; (e->descriptor & 0xFF) != 0; ++e)
        if (hasDescriptor(bytes, e->descriptor)) return static_cast<int32_t>(e->sizeBytes);
    return -1;
}

// Failures are remembered like successes, so a processor that gives no answer is not asked again
// until resetLargestCacheSize. Threads that arrive together before the first answer may each run
// the query.
ImageStatus largestCacheSize(int32_t* size) {
    if (!size) return ImageStatus::NullPointer;
    const int32_t status = gCacheStatus.load();
    if (status != 1) {
        *size = gCacheSize.load();
        return static_cast<ImageStatus>(status);
    }
    if (!cpuidAvailable() || maxBasicCpuidLeaf() < 2 || isGenuineIntel() != 1)
        return rememberCache(ImageStatus::NoCpuCacheInfo, 0, size);
    const int maxLeaf = maxBasicCpuidLeaf();
    const int32_t found = maxLeaf < 4 ? leaf2CacheSize(CacheDescriptorTable) : largestLeaf4Cache();
    // Covers both -1 from the descriptor table and 0 from a leaf 4 walk that found no data or
    // unified cache.
    if (found <= 0) return rememberCache(ImageStatus::NoCacheSize, 0, size);
    return rememberCache(ImageStatus::Ok, found, size);
}

void resetLargestCacheSize() {
    gCacheSize.store(0);
    gCacheStatus.store(1);
}

// Nothing is remembered here: each call runs CPUID again. The kernels therefore ask only for large
// blocks, and -1 makes them use ordinary stores.
int32_t streamingCacheSize() {
    if (isGenuineIntel() != 1) return -1;
    uint8_t bytes[16];
    if (!leaf2Descriptors(bytes)) return -1;
    for (const auto& e : PackedCacheDescriptorTable) {
        if (e[0] == 0) break;
        // The second value packs a multiplier above its low four bits and a shift within them:
        // 0x41 gives 4 << 19, or 2 MiB.
        if (hasDescriptor(bytes, e[0])) return (e[1] >> 4) << ((e[1] & 15) + 18);
    }
    return -1;
}

// ---- 3. Aligned allocation ---------------------------------------------------------------------

void* alignedMalloc(int64_t bytes) {
    // The upper bound keeps the 40 added bytes from overflowing the sum.
    if (bytes <= 0 || bytes > INT64_MAX - 40) return nullptr;
    auto* raw = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes) + 40));
    if (!raw) return nullptr;
    // 32-byte aligned, 8 to 39 bytes into the block; the block's address sits just below.
    auto addr = (reinterpret_cast<uintptr_t>(raw) + 39) & ~uintptr_t{31};
    auto* p = reinterpret_cast<uint8_t*>(addr);
    // With a block at 0x1010, p is 0x1020 and the block's address is kept at 0x1018. The offset is
    // at least 8, so this write stays inside the block.
    std::memcpy(p - 8, &raw, sizeof(raw));
    return p;
}

// Accepts only pointers from alignedMalloc, since it reads the block's address from the 8 bytes
// before p. Null is ignored.
void alignedFree(void* p) {
    if (!p) return;
    void* raw;
    std::memcpy(&raw, static_cast<uint8_t*>(p) - 8, sizeof(raw));
    std::free(raw);
}

uint8_t* allocBytesSse3(int32_t n) { return n <= 0 ? nullptr : static_cast<uint8_t*>(alignedMalloc(n)); }
int32_t* allocInt32Sse3(int32_t n) {
    // Widened before multiplying: 0x20000000 elements times 4 would not fit in 32 bits.
    return n <= 0 ? nullptr : static_cast<int32_t*>(alignedMalloc(int64_t{n} * 4));
}
int16_t* allocInt16Sse3(int32_t n) {
    return n <= 0 ? nullptr : static_cast<int16_t*>(alignedMalloc(int64_t{n} * 2));
}
float* allocFloatSse3(int32_t n) { return n <= 0 ? nullptr : static_cast<float*>(alignedMalloc(int64_t{n} * 4)); }
void freeBufferSse3(void* p) { alignedFree(p); }

ImageStatus zeroBytesSse3(void* p, int32_t n) {
    if (!p) return ImageStatus::NullPointer;
    if (n <= 0) return ImageStatus::SizeError;
    zeroFillSse3(p, n);
    return ImageStatus::Ok;
}

ImageStatus copyFloatsSse3(const void* src, void* dst, int32_t n) {
    if (!src || !dst) return ImageStatus::NullPointer;
    if (n <= 0) return ImageStatus::SizeError;
    copyBytesSse3(src, dst, int64_t{n} * 4);
    return ImageStatus::Ok;
}

// ---- 4. Zero and copy kernels -----------------------------------------------------------------

namespace {
// zeroFillSse3 considers streaming only above this size, copyBytesSse3 from exactly this size on.
constexpr int64_t kStreamThreshold = 0x80000;  // 512 KiB

// 1 to 15 bytes: overlapping 8- or 4-byte stores, or single bytes.
void zeroTail(uint8_t* p, int64_t n) {
    const uint64_t z = 0;
    if (n >= 8) {
        std::memcpy(p, &z, 8);
        // Ends exactly at p + n and may overlap the first store: for n = 11 the two cover bytes 0
        // to 7 and 3 to 10.
        std::memcpy(p + n - 8, &z, 8);
    } else if (n >= 4) {
        std::memcpy(p, &z, 4);
        std::memcpy(p + n - 4, &z, 4);
    } else {
        for (int64_t i = 0; i < n; ++i) p[i] = 0;
    }
}

// Below 64 bytes: overlapping 8-byte words, or single bytes.
void copySmall(const uint8_t* s, uint8_t* d, int64_t n) {
    if (n >= 8) {
        for (int64_t i = 0; i + 8 <= n; i += 8) std::memcpy(d + i, s + i, 8);
        // Covers the remainder by copying the last 8 bytes again: for n = 20 the loop writes bytes
        // 0 to 15 and this writes 12 to 19.
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else {
        for (int64_t i = n - 1; i >= 0; --i) d[i] = s[i];
    }
}
}  // namespace

__attribute__((target("sse3"))) void* zeroFillSse3(void* p0, int64_t n) {
    auto* p = static_cast<uint8_t*>(p0);
    if (n < 16) {
        zeroTail(p, n);
        return p0;
    }
    const auto mis = reinterpret_cast<uintptr_t>(p) & 15;
    // The aligned and streaming stores below fault on an address that is not a multiple of 16.
    // Since n is at least 16 here, the 1 to 15 bytes zeroed first always fit.
    if (mis) {
        int64_t a = 16 - static_cast<int64_t>(mis);
        zeroTail(p, a < 16 ? a : 16);
        p += a;
        n -= a;
        if (n == 0) return p0;
    }
    const __m128i z = _mm_setzero_si128();
    if (n >= 64 && n > kStreamThreshold) {
        const int32_t cache = streamingCacheSize();
        if (cache > 0 && n >= cache) {
            for (; n >= 16; n -= 16, p += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(p), z);
            // Streaming stores are weakly ordered; the fence puts them ahead of later stores, such
            // as a flag telling another thread that the block is ready.
            _mm_sfence();
            if (n) zeroTail(p, n);
            return p0;
        }
    }
    for (; n >= 64; n -= 64, p += 64) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), z);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), z);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), z);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), z);
    }
    for (; n >= 16; n -= 16, p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), z);
    if (n) zeroTail(p, n);
    return p0;
}

// Source and destination must not overlap, as blocks are stored before later source bytes are
// read. Only the destination gets aligned; the source is loaded unaligned throughout.
__attribute__((target("sse3"))) void* copyBytesSse3(const void* src0, void* dst0, int64_t n) {
    auto* s = static_cast<const uint8_t*>(src0);
    auto* d = static_cast<uint8_t*>(dst0);
    if (n < 64) {
        if (n > 0) copySmall(s, d, n);
        return dst0;
    }
    const auto mis = reinterpret_cast<uintptr_t>(d) & 15;
    if (mis) {
        // Copies a full 16 bytes but advances only to the next boundary. With mis = 12 that is 4
        // bytes, and bytes 4 to 15 are simply written again.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        const int64_t a = 16 - static_cast<int64_t>(mis);
        s += a;
        d += a;
        n -= a;
        // The head may take n from 64 down to as little as 49, which copySmall still handles.
        if (n < 64) {
            copySmall(s, d, n);
            return dst0;
        }
    }
    bool stream = false;
    if (n >= kStreamThreshold) {
        const int32_t cache = streamingCacheSize();
        // Streams from half of one core's share of the cache: 8 MiB over 4 cores is 2 MiB each, so
        // copies of 1 MiB and more qualify.
        if (cache > 0) stream = n >= static_cast<int64_t>(static_cast<uint32_t>(cache) / coresPerPackage()) / 2;
    }
    if (stream) {
        for (; n >= 16; n -= 16, s += 16, d += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        _mm_sfence();
    } else {
        for (; n >= 64; n -= 64, s += 64, d += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
            _mm_store_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_store_si128(reinterpret_cast<__m128i*>(d + 16), b);
            _mm_store_si128(reinterpret_cast<__m128i*>(d + 32), c);
            _mm_store_si128(reinterpret_cast<__m128i*>(d + 48), e);
        }
    }
    // At most 15 bytes remain after streaming and at most 63 after the ordinary loop, both within
    // copySmall's range.
    if (n > 0) copySmall(s, d, n);
    return dst0;
}
