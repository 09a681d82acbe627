// support_test.cpp: CPUID-driven queries with injected processors, the
// largest-cache-size answer, aligned buffers and their kernels, the
// floating-point control operations and the row kernels no operation calls.
#include "imaging/imaging_internal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A processor described by its CPUID answers.
struct FakeCpu {
    // Tests processor queries, aligned buffers, floating-point control registers and row kernels.
    // The Cpu fixture installs fakeCpuid, which answers from gCpu: a test edits gCpu, then asks.
    // largestCacheSize remembers its answer, failures included, so resetLargestCacheSize must run
    // before a new description takes effect. The zeroing, copying and kernel tests fill memory
    // with a marker first and then check that bytes which should be left alone still hold it.
    const char* vendor = "GenuineIntel";
    // Decides where the cache size comes from: in these tests 4 leads to leaf 4, 2 leads to leaf
    // 2, and 1 ends in NoCpuCacheInfo.
    int32_t maxLeaf = 4;
    int32_t leaf1[4] = {0, 0, 0, 0};
    int32_t leaf2[4] = {1, 0, 0, 0};
    std::vector<std::array<int32_t, 4>> leaf4;  // sub-leaves; type 0 after the last
};
FakeCpu gCpu;
int gCalls = 0;

// Registers are cleared first, so a leaf without an answer reads as zeros. A leaf-4 index past the
// last entry thus has type 0, which ends the list of caches.
void fakeCpuid(int32_t regs[4], int32_t leaf, int32_t subleaf) {
    ++gCalls;
    std::memset(regs, 0, 16);
    if (leaf == 0) {
        regs[0] = gCpu.maxLeaf;
        std::memcpy(&regs[1], gCpu.vendor, 4);
        // CPUID spreads the vendor string over EBX, EDX and ECX in that order, so the middle four
        // characters go to regs[3].
        std::memcpy(&regs[3], gCpu.vendor + 4, 4);
        std::memcpy(&regs[2], gCpu.vendor + 8, 4);
    } else if (leaf == 1) {
        std::memcpy(regs, gCpu.leaf1, 16);
    } else if (leaf == 2) {
        std::memcpy(regs, gCpu.leaf2, 16);
    } else if (leaf == 4 && subleaf < int32_t(gCpu.leaf4.size())) {
        std::memcpy(regs, gCpu.leaf4[subleaf].data(), 16);
    }
}

// Leaf-4 sub-leaf: type (1 data, 2 instruction, 3 unified) and size = ways x 64 x sets.
std::array<int32_t, 4> cache(int32_t type, int32_t ways, int32_t sets) {
    // The fields hold values minus one, with the ways from bit 22 and 63 for a 64-byte line.
    // cache(3, 16, 8192) describes 16 x 64 x 8192 = 8388608 bytes.
    return {type, ((ways - 1) << 22) | 63, sets - 1, 0};
}

class Cpu : public testing::Test {
protected:
    void SetUp() override {
        gCpu = FakeCpu{};
        gCalls = 0;
        setCpuidQuery(fakeCpuid);
        resetLargestCacheSize();
    }
    void TearDown() override {
        setCpuidQuery(nullptr);
        resetLargestCacheSize();
    }
};

TEST_F(Cpu, LargestCacheFromLeafFour) {
    gCpu.leaf4 = {cache(1, 8, 64), cache(2, 32, 1024) /* 2 MiB instruction: not counted */, cache(3, 4, 1024),
                  cache(3, 16, 8192)};
    int32_t size = -1;
    EXPECT_EQ(largestCacheSize(nullptr), ImageStatus::NullPointer);
    EXPECT_EQ(largestCacheSize(&size), ImageStatus::Ok);
    EXPECT_EQ(size, 8388608);
    gCpu.leaf4[3] = cache(3, 1, 1);  // remembered: no second query
    const int before = gCalls;
    EXPECT_EQ(largestCacheSize(&size), ImageStatus::Ok);
    EXPECT_EQ(size, 8388608);
    EXPECT_EQ(gCalls, before);
}

TEST_F(Cpu, LargestCacheStatuses) {
    int32_t size = -1;
    gCpu.leaf4 = {};  // first sub-leaf already type 0
    EXPECT_EQ(largestCacheSize(&size), ImageStatus::NoCacheSize);
    EXPECT_EQ(size, 0);
    resetLargestCacheSize();
    gCpu.vendor = "AuthenticAMD";
    EXPECT_EQ(largestCacheSize(&size), ImageStatus::NoCpuCacheInfo);
    const int before = gCalls;
    EXPECT_EQ(largestCacheSize(&size), ImageStatus::NoCpuCacheInfo);
    EXPECT_EQ(gCalls, before);
    resetLargestCacheSize();
    gCpu.vendor = "GenuineIntel";
    gCpu.maxLeaf = 1;
    EXPECT_EQ(largestCacheSize(&size), ImageStatus::NoCpuCacheInfo);
    resetLargestCacheSize();
    // Leaf 2 only: 0x2C, 0x30, 0x7D and 0x49 present: 0x49 (4 MiB) comes first in the table.
    gCpu.maxLeaf = 2;
    // The low byte 01 is the iteration count; the bytes above it add descriptors 0x30 and 0x2C.
    gCpu.leaf2[0] = 0x2C3001;
    gCpu.leaf2[1] = 0x7D;
    gCpu.leaf2[3] = 0x49FF;
    EXPECT_EQ(largestCacheSize(&size), ImageStatus::Ok);
    EXPECT_EQ(size, 4194304);
    // A register with bit 31 set holds no descriptors; more than one iteration gives no size.
    gCpu.leaf2[3] = int32_t(0x80000049u);
    // With EDX ignored, 0x49 is gone and 0x7D gives 2 MiB. leaf2CacheSize is asked directly, as
    // largestCacheSize would repeat its remembered 4 MiB.
    EXPECT_EQ(leaf2CacheSize(CacheDescriptorTable), 2097152);
    gCpu.leaf2[0] = 2;
    EXPECT_EQ(leaf2CacheSize(CacheDescriptorTable), -1);
}

TEST_F(Cpu, FeatureQueries) {
    // ECX bits for SSE3, SSSE3, SSE4.1, OSXSAVE and AVX. Bit 20 (SSE4.2) stays clear, as does bit
    // 23 (MMX) in EDX below, so those two queries must answer 0.
    gCpu.leaf1[2] = (1 << 0) | (1 << 9) | (1 << 19) | (1 << 27) | (1 << 28);
    gCpu.leaf1[3] = (1 << 4) | (1 << 25) | (1 << 26) | (1 << 28);
    gCpu.leaf1[1] = 2 << 16;
    gCpu.leaf1[0] = 0x000306C3;  // family 6, model 12, stepping 3, extended model 3
    // Bits 26 to 31 of EAX hold the core count minus one: 3 means 4 cores.
    gCpu.leaf4 = {{int32_t((3u << 26) | 1), 0, 0, 0}};
    EXPECT_EQ(hasSse3(), 1);
    EXPECT_EQ(hasSsse3(), 1);
    EXPECT_EQ(hasSse41(), 1);
    EXPECT_EQ(hasSse42(), 0);
    EXPECT_EQ(hasMmx(), 0);
    EXPECT_EQ(hasTsc(), 1);
    EXPECT_EQ(hasMultipleLogicalProcessors(), 1);
    EXPECT_EQ(hasAvxEnabled(), 1);
    EXPECT_EQ(coresPerPackage(), 4);
    EXPECT_EQ(isGenuineIntel(), 1);
    EXPECT_EQ(maxBasicCpuidLeaf(), 4);
    ProcessorInfo info{};
    info.reserved = 77;
    readProcessorInfo(&info);
    EXPECT_EQ(info.family, 6);
    // The model is the raw 4-bit field 0xC, not combined with the extended model 3.
    EXPECT_EQ(info.model, 12);
    EXPECT_EQ(info.stepping, 3);
    EXPECT_EQ(info.extendedModel, 3);
    EXPECT_EQ(info.sse41, 1);
    EXPECT_EQ(info.avx, 1);
    EXPECT_EQ(info.cores, 4);
    EXPECT_EQ(info.reserved, 77);
}

TEST_F(Cpu, StreamingCacheSizeUsesThePackedTable) {
    gCpu.leaf2[1] = 0xEC;
    EXPECT_EQ(streamingCacheSize(), 25165824);
    gCpu.leaf2[1] = 0x3D;  // 384 KiB is below the packed table
    EXPECT_EQ(streamingCacheSize(), -1);
    gCpu.vendor = "AuthenticAMD";
    gCpu.leaf2[1] = 0xEC;
    EXPECT_EQ(streamingCacheSize(), -1);
    // The packed table holds the rows of 512 KiB and more with their sizes.
    size_t n = 0;
    for (const auto& e : PackedCacheDescriptorTable) {
        if (e[0] == 0) break;
        // The high four bits are a multiplier and the low four a shift less 18: 0x35 would mean 3
        // << 23, or 24 MiB. Sharing n also requires the packed rows to follow the full table's
        // order from its start.
        EXPECT_EQ(uint32_t((e[1] >> 4) << ((e[1] & 15) + 18)), CacheDescriptorTable[n].sizeBytes);
        EXPECT_EQ(e[0], CacheDescriptorTable[n].descriptor);
        ++n;
    }
    EXPECT_EQ(n, 43u);
}

TEST(AlignedBuffers, AlignmentSizesAndChecks) {
    for (int32_t n = 1; n < 100; n += 7) {
        void* p = alignedMalloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        std::memset(p, 1, size_t(n));
        alignedFree(p);
    }
    EXPECT_EQ(alignedMalloc(0), nullptr);
    EXPECT_EQ(allocFloatSse3(-1), nullptr);
    EXPECT_EQ(allocInt16Sse3(0), nullptr);
    alignedFree(nullptr);
    freeBufferSse3(nullptr);
    uint8_t buf[8];
    EXPECT_EQ(zeroBytesSse3(nullptr, 0), ImageStatus::NullPointer);
    EXPECT_EQ(zeroBytesSse3(buf, 0), ImageStatus::SizeError);
    EXPECT_EQ(copyFloatsSse3(buf, nullptr, 5), ImageStatus::NullPointer);
    EXPECT_EQ(copyFloatsSse3(buf, buf, 0), ImageStatus::SizeError);
}

TEST(AlignedBuffers, ZeroAndCopyTouchExactlyTheirBytes) {
    std::vector<uint8_t> src(1300);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13 + 1);
    // Sixteen start offsets from a 32-byte boundary cover each misalignment of a 16-byte vector.
    for (int32_t offset = 0; offset < 16; ++offset)
        for (int32_t n = 1; n < 300; n += 1 + n / 8) {
            alignas(32) uint8_t buf[1280];
            std::memset(buf, 0xEE, sizeof(buf));
            ASSERT_EQ(zeroBytesSse3(buf + offset, n), ImageStatus::Ok);
            for (int32_t i = 0; i < 1280; ++i) ASSERT_EQ(buf[i], i >= offset && i < offset + n ? 0 : 0xEE) << n;
            std::memset(buf, 0xEE, sizeof(buf));
            // The count is in floats, so n covers 4 x n bytes. With n below 300 and offsets up to
            // 15, at most 15 + 4 x 299 = 1211 of the 1280 bytes are reached.
            ASSERT_EQ(copyFloatsSse3(src.data() + 1, buf + offset, n), ImageStatus::Ok);
            for (int32_t i = 0; i < 1280; ++i)
                ASSERT_EQ(buf[i], i >= offset && i < offset + 4 * n ? src[1 + i - offset] : 0xEE) << n;
        }
}

TEST(FloatingPointControl, RoundTripsAndClassification) {
    const uint32_t before = getMxcsr();
    // The setter returns the earlier register value. 0x6000 sets both rounding bits, which selects
    // truncation.
    EXPECT_EQ(setMxcsrRounding(0x6000), before);
    EXPECT_EQ(getMxcsr() & 0x6000u, 0x6000u);
    EXPECT_EQ(setMxcsrBits(0, 0x6000) & 0x6000u, 0x6000u);
    EXPECT_EQ(getMxcsr() & 0x6000u, 0u);
    const uint32_t mid = getMxcsr();
    EXPECT_EQ(resetMxcsr(), mid);
    EXPECT_EQ(getMxcsr(), 0x1F80u);
    setMxcsr(before);
    const uint16_t cw = getX87ControlWord();
    // Zero for both arguments leaves the control word's settings alone. The returned value carries
    // the x87 rounding field from bits 10 and 11 in bits 8 and 9, so 0x0C00 appears as 0x300.
    const uint32_t portable = setX87ControlPortable(0, 0);
    EXPECT_EQ(getX87ControlWord() & 0x1F3F, cw & 0x1F3F);
    EXPECT_EQ(portable & 0x300u, uint32_t((cw >> 10) & 3) << 8);
    EXPECT_EQ(updateX87ControlBits(uint16_t(cw & 0x0C00), 0x0C00), getX87ControlWord());
    setX87ControlWord(cw);
    takeX87StatusWord();
    EXPECT_EQ(getX87StatusPortable() & 0x08u, 0u);
    EXPECT_EQ(isNanDouble(std::numeric_limits<double>::quiet_NaN()), 1);
    // Infinity shares the all-ones exponent with NaN; only the zero fraction tells them apart.
    EXPECT_EQ(isNanDouble(HUGE_VAL), 0);
    EXPECT_EQ(isNanDouble(-HUGE_VAL), 0);
    EXPECT_EQ(isFiniteDouble(std::numeric_limits<double>::max()), 1);
    EXPECT_EQ(isFiniteDouble(std::numeric_limits<double>::denorm_min()), 1);
    EXPECT_EQ(isFiniteDouble(HUGE_VAL), 0);
    EXPECT_EQ(hasDenormalsAreZero(), 1);  // every SSE2 processor has it
}

TEST(RowKernels, MaskedChannelAndThreeOfFour) {
    using Masked = void (*)(const uint8_t*, uint8_t*, uint32_t, const uint8_t*);
    const struct {
        Masked set, copy;
        uint32_t size;
    } kernels[] = {{setMasked1, copyMasked1, 1}, {setMasked2, copyMasked2, 2},   {setMasked3, copyMasked3, 3},
                   {setMasked4, copyMasked4, 4}, {setMasked6, copyMasked6, 6}, {setMasked12, copyMasked12, 12}};
    uint8_t value[12], src[40 * 12], mask[40];
    for (int i = 0; i < 12; ++i) value[i] = uint8_t(0xA0 + i);
    for (int i = 0; i < 480; ++i) src[i] = uint8_t(i);
    // The non-zero mask values run from 1 to 40, so a kernel must take any non-zero byte as on.
    // Pixels 30 to 39 form a solid run after the scattered ones.
    for (int i = 0; i < 40; ++i) mask[i] = (i % 3 == 0 || i > 30) ? uint8_t(i + 1) : 0;
    for (const auto& k : kernels) {
        uint8_t a[40 * 12], b[40 * 12];
        std::memset(a, 0x11, sizeof(a));
        std::memset(b, 0x11, sizeof(b));
        k.set(value, a, 40, mask);
        k.copy(src, b, 40, mask);
        for (uint32_t i = 0; i < 40 * k.size; ++i) {
            // The kernels count pixels, the loop counts bytes: with size 3, byte 7 is byte 1 of
            // pixel 2, whose mask is 0, so 0x11 must remain.
            const bool on = mask[i / k.size] != 0;
            ASSERT_EQ(a[i], on ? value[i % k.size] : 0x11) << k.size;
            ASSERT_EQ(b[i], on ? src[i] : 0x11) << k.size;
        }
    }
    uint8_t px[64], ch[16], back[16];
    std::memset(px, 0x22, sizeof(px));
    for (int i = 0; i < 16; ++i) ch[i] = uint8_t(200 + i);
    insertChannel8u(ch, px + 2, 16);
    extractChannel8u(px + 2, back, 16);
    EXPECT_EQ(0, std::memcmp(ch, back, 16));
    EXPECT_EQ(px[3], 0x22);
    uint8_t d8[64];
    std::memset(d8, 0x33, sizeof(d8));
    // This count is in elements, not pixels: 64 covers 16 pixels, and each fourth element keeps
    // its old value.
    copyThreeOfFour8u(src, d8, 64);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(d8[i], i % 4 == 3 ? 0x33 : src[i]);
    uint16_t s16[16], d16[16];
    for (int i = 0; i < 16; ++i) s16[i] = uint16_t(1000 + i), d16[i] = 7;
    copyThreeOfFour16u(s16, d16, 16);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(d16[i], i % 4 == 3 ? 7 : s16[i]);
}

}  // namespace
