// copy_fill_test.cpp: copy8uC4 and set8uC4 at every level, guard bytes around
// the regions, the non-temporal thresholds, and the fill-pattern family.
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Whether this processor can run the members of a level (asked of the real CPUID).
bool levelRuns(int32_t level) {
    // The answer is fixed on the first call and kept from then on, so that call has to happen
    // while the real CPUID is still in place; under fakeIntel it would record the fake processor's
    // answer.
    static const bool avx = hasAvxEnabled() != 0;
    return level < 5 || avx;
}

// A fake Intel processor with an 8 MiB leaf-4 cache, or another vendor.
void fakeIntel(int32_t regs[4], int32_t leaf, int32_t subleaf) {
    // 16 bytes clear all four registers, so a leaf or subleaf not handled below reads as zeros;
    // subleaf 1 of leaf 4 then shows no further cache.
    std::memset(regs, 0, 16);
    if (leaf == 0) {
        // Leaf 0 gives the highest basic leaf in the first register and the vendor name in the
        // order EBX, EDX, ECX, which is why index 3 is filled before index 2.
        regs[0] = 4;
        std::memcpy(&regs[1], "Genu", 4);
        std::memcpy(&regs[3], "ineI", 4);
        std::memcpy(&regs[2], "ntel", 4);
    } else if (leaf == 2) {
        regs[0] = 0x00000001 | (0x49 << 8);  // one iteration, 4 MiB descriptor
    } else if (leaf == 4 && subleaf == 0) {
        regs[0] = 3;  // unified
        // Leaf 4 stores each count minus one: 16 ways in the top bits, 1 partition in the middle
        // and 64-byte lines at the bottom.
        regs[1] = (15 << 22) | (0 << 12) | 63;
        regs[2] = 8191;  // 16 x 64 x 8192 = 8 MiB
    }
}

// Every level's copy and fill over widths, offsets and steps; the bytes
// between rows and around the region keep their guard value.
TEST(CopyFill, RegionsAtEveryLevelLeaveTheGuardBytes) {
    LevelGuard guard;
    std::mt19937 rng(9);
    const uint8_t value[5] = {0xEE, 0x11, 0x22, 0x33, 0x44};  // read from value + 1: any alignment
    for (int32_t level = 0; level < kDispatchLevelCount; ++level) {
        if (!levelRuns(level)) continue;
        DispatchLevel = level;
        for (int32_t width = 1; width <= 20; ++width)
            for (int32_t offset = 0; offset < 16; ++offset) {
                // Heights run from 1 to 4 and the gap between rows is 0, 4 or 8 bytes. Width 1 at
                // offset 5 gives 3 rows, a gap of 8 and a step of 12. The step stays a multiple of
                // 4, so rel % 4 in the fill check below picks the right channel in every row.
                const int32_t height = 1 + (width + offset) % 4;
                const int32_t extra = (offset % 3) * 4;
                const int32_t step = 4 * width + extra;
                std::vector<uint8_t> src(size_t(step) * height + 64), dst(size_t(step) * height + 64, 0xA5);
                for (auto& b : src) b = uint8_t(rng());
                ASSERT_EQ(copy8uC4(src.data() + offset, step, dst.data() + offset, step, {width, height}), ImageStatus::Ok);
                for (size_t i = 0; i < dst.size(); ++i) {
                    // Signed, because bytes before the region give a negative value that rel >= 0
                    // must reject; an unsigned difference would wrap.
                    const int64_t rel = int64_t(i) - offset;
                    const bool inside = rel >= 0 && rel / step < height && rel % step < 4 * width;
                    ASSERT_EQ(dst[i], inside ? src[i] : 0xA5) << "level " << level << " width " << width << " at " << i;
                }
                std::fill(dst.begin(), dst.end(), 0xA5);
                ASSERT_EQ(set8uC4(value + 1, dst.data() + offset, step, {width, height}), ImageStatus::Ok);
                for (size_t i = 0; i < dst.size(); ++i) {
                    const int64_t rel = int64_t(i) - offset;
                    const bool inside = rel >= 0 && rel / step < height && rel % step < 4 * width;
                    ASSERT_EQ(dst[i], inside ? value[1 + rel % 4] : 0xA5) << "set level " << level << " at " << i;
                }
            }
    }
}

TEST(CopyFill, LargeAndContiguousRegionsTakeEveryPath) {
    LevelGuard guard;
    // Called for its side effect: it settles the stored AVX answer from the real processor before
    // the fake one is installed.
    levelRuns(0);
    setCpuidQuery(fakeIntel);
    resetLargestCacheSize();
    // 1,048,576 and 1,048,580 bytes (ordinary and non-temporal at level 0), 4.5 MiB, and a
    // region of long rows with different steps.
    const struct {
        int32_t width, height, srcPad, dstPad;
    } shapes[] = {{512, 512, 0, 0}, {262145, 1, 0, 0}, {1200, 1000, 0, 0}, {300, 900, 16, 4}, {256, 64, 0, 0}};
    std::mt19937 rng(1);
    for (int32_t level = 0; level < kDispatchLevelCount; ++level) {
        if (!levelRuns(level)) continue;
        DispatchLevel = level;
        for (const auto& s : shapes) {
            // With no padding the step equals the row length, so the region is one unbroken run;
            // the 300 x 900 shape has source steps of 1216 and destination steps of 1204 around
            // 1200-byte rows.
            const int32_t srcStep = 4 * s.width + s.srcPad, dstStep = 4 * s.width + s.dstPad;
            std::vector<uint8_t> src(size_t(srcStep) * s.height + 3), dst(size_t(dstStep) * s.height + 3, 0);
            // Only every 97th byte is random, which keeps large buffers quick to prepare; 97 is
            // odd, so the marks fall on all four channels in turn.
            for (size_t i = 0; i < src.size(); i += 97) src[i] = uint8_t(rng());
            ASSERT_EQ(copy8uC4(src.data() + 3, srcStep, dst.data() + 3, dstStep, {s.width, s.height}), ImageStatus::Ok);
            for (int32_t y = 0; y < s.height; ++y)
                ASSERT_EQ(0, std::memcmp(&dst[3 + size_t(y) * dstStep], &src[3 + size_t(y) * srcStep], 4 * size_t(s.width)))
                    << level << " row " << y;
            const uint8_t v[4] = {1, 2, 3, 4};
            ASSERT_EQ(set8uC4(v, dst.data() + 3, dstStep, {s.width, s.height}), ImageStatus::Ok);
            for (int32_t y = 0; y < s.height; y += 7)
                for (int32_t x = 0; x < s.width; x += 13)
                    ASSERT_EQ(0, std::memcmp(&dst[3 + size_t(y) * dstStep + 4 * size_t(x)], v, 4));
        }
    }
    setCpuidQuery(nullptr);
    resetLargestCacheSize();
}

TEST(CopyFill, ChecksInOrder) {
    uint8_t a[16] = {}, b[16];
    std::memset(b, 0x3C, sizeof(b));
    // Both a null source and an empty size are wrong here, and NullPointer shows that the pointer
    // is checked first.
    EXPECT_EQ(copy8uC4(nullptr, 4, b, 4, {0, 0}), ImageStatus::NullPointer);
    EXPECT_EQ(copy8uC4(a, 4, nullptr, 4, {1, 1}), ImageStatus::NullPointer);
    EXPECT_EQ(copy8uC4(a, 4, b, 4, {0, 1}), ImageStatus::SizeError);
    EXPECT_EQ(copy8uC4(a, 4, b, 4, {1, -1}), ImageStatus::SizeError);
    EXPECT_EQ(set8uC4(nullptr, nullptr, 4, {1, 1}), ImageStatus::NullPointer);
    EXPECT_EQ(set8uC4(a, b, 4, {0, 1}), ImageStatus::SizeError);
    EXPECT_EQ(set8uC4(a, b, 4, {2, -1}), ImageStatus::SizeError);
    for (uint8_t v : b) EXPECT_EQ(v, 0x3C);
    // 1 x 1 copies 4 bytes.
    const uint8_t px[4] = {5, 6, 7, 8};
    EXPECT_EQ(copy8uC4(px, 4, b, 4, {1, 1}), ImageStatus::Ok);
    EXPECT_EQ(0, std::memcmp(b, px, 4));
    EXPECT_EQ(b[4], 0x3C);
}

// Fill kernels of every element size: every offset and count, no byte outside.
TEST(CopyFill, FillPatternFamily) {
    using Fill = void (*)(const uint8_t*, uint8_t*, uint32_t, int32_t);
    const struct {
        Fill fill;
        uint32_t elem;
    } fills[] = {{fillPattern1, 1}, {fillPattern2, 2}, {fillPattern3, 3}, {fillPattern4, 4},
                 {fillPattern6, 6}, {fillPattern8, 8}, {fillPattern12, 12}, {fillPattern16, 16}};
    for (const auto& f : fills) {
        alignas(16) uint8_t pattern[64];
        // Bytes within an element all differ, so a fill that starts at the wrong phase shows up.
        // An element of 3 gives 0x40, 0x41, 0x42, 0x40 and so on.
        for (uint32_t i = 0; i < 64; ++i) pattern[i] = uint8_t(0x40 + i % f.elem);
        for (uint32_t offset = 0; offset < 16; ++offset)
            for (uint32_t count = 0; count <= 40; ++count)
                for (int32_t nt : {0, 1}) {
                    // The largest case ends at 15 + 640 = 655 of 688 bytes, leaving 33 guard
                    // bytes.
                    alignas(16) uint8_t dst[16 + 40 * 16 + 32];
                    std::memset(dst, 0xFF, sizeof(dst));
                    const uint32_t bytes = count * f.elem;
                    f.fill(pattern, dst + offset, bytes, nt);
                    for (uint32_t i = 0; i < sizeof(dst); ++i) {
                        const bool inside = i >= offset && i < offset + bytes;
                        // The phase counts from the start of the fill, not from an aligned
                        // address: with element 3 and offset 5, byte 9 must be 0x41. A count of 0
                        // must leave the whole buffer at the guard value, which lies outside the
                        // pattern's 0x40 to 0x4F.
                        ASSERT_EQ(dst[i], inside ? 0x40 + (i - offset) % f.elem : 0xFF)
                            << "elem " << f.elem << " offset " << offset << " count " << count << " at " << i;
                    }
                }
    }
}

TEST(CopyFill, CopyBytesEveryLengthAndAlignment) {
    std::mt19937 rng(4);
    std::vector<uint8_t> src(400);
    for (auto& b : src) b = uint8_t(rng());
    // Every length up to 16 is tried, then the gaps widen: 18, 20 and on to 32, then 35. Offset
    // plus length stays below 315 of the 400 bytes.
    for (uint32_t so = 0; so < 16; so += 3)
        for (uint32_t d0 = 0; d0 < 16; ++d0)
            for (uint32_t n = 0; n < 300; n += 1 + n / 16)
                for (int32_t nt : {0, 1}) {
                    std::vector<uint8_t> dst(400, 0x99);
                    copyBytes(src.data() + so, dst.data() + d0, n, nt);
                    for (uint32_t i = 0; i < 400; ++i)
                        ASSERT_EQ(dst[i], i >= d0 && i < d0 + n ? src[so + i - d0] : 0x99) << n << " " << d0;
                }
}

}  // namespace
