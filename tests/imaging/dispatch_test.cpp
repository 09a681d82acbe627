// dispatch_test.cpp: the entry points: routing by DispatchLevel, the resize
// wrappers' choice of core, and the levels outside 0..5.
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using ResizeOp = ImageStatus (*)(const uint8_t*, ImageSize, int32_t, const ImageRect*, uint8_t*, int32_t, ImageSize,
                                 double, double, int32_t);

// Holds only if tests that ran earlier put level 0 back, which LevelGuard does in its destructor.
TEST(Dispatch, StartsAtLevelZero) { EXPECT_EQ(DispatchLevel.load(), 0); }

TEST(Dispatch, ResizeWrappersChooseTheCoreAndKeepTheCallersRegion) {
    const struct {
        ResizeOp op;
        int32_t channels;
    } ops[] = {{resize8uC1, 1}, {resize8uC3, 3}, {resize8uC4, 4}};
    // Sized for four channels and shared by all three wrappers; the one- and three-channel cases
    // use only the front part.
    std::vector<uint8_t> src(20 * 20 * 4, 90), dst(40 * 40 * 4, 0), ref(40 * 40 * 4, 0);
    for (const auto& o : ops) {
        const int32_t step = 20 * o.channels;
        ImageRect roi{10, 10, 30, 30};  // reaches past the image: clipped inside the core only
        // Interpolation 8 with factors 1, 1: the supersampling core.
        ASSERT_EQ(o.op(src.data(), {20, 20}, step, &roi, dst.data(), 40 * o.channels, {40, 40}, 1.0, 1.0, 8),
                  ImageStatus::Ok);
        // The caller's record must still read 30, although only 10 columns and rows lie inside the
        // image from (10, 10).
        EXPECT_EQ(roi.width, 30);
        EXPECT_EQ(roi.height, 30);
        // The core is handed a copy, because it may clip the record it is given and roi is used
        // again below.
        ImageRect copy = roi;
        ASSERT_EQ(resizeSupersampleCore(src.data(), {20, 20}, step, &copy, ref.data(), 40 * o.channels, {40, 40}, 1.0,
                                        1.0, o.channels, o.channels, 0, 0),
                  ImageStatus::Ok);
        // Compares whole buffers. Neither is cleared between wrappers, but both carry the same
        // bytes over, so leftovers cannot cause a difference.
        EXPECT_EQ(dst, ref);
        // Interpolation 8 with a factor above 1: the general core, which refuses it.
        EXPECT_EQ(o.op(src.data(), {20, 20}, step, &roi, dst.data(), 40 * o.channels, {40, 40}, 0.5, 1.5, 8),
                  ImageStatus::BadInterpolation);
        // A NaN factor fails "1.0 >= factor" and reaches the general core, which refuses it.
        EXPECT_EQ(o.op(src.data(), {20, 20}, step, &roi, dst.data(), 40 * o.channels, {40, 40}, std::nan(""), 0.5, 8),
                  ImageStatus::BadFactor);
        EXPECT_EQ(o.op(src.data(), {20, 20}, step, nullptr, dst.data(), 40, {40, 40}, 1, 1, 2), ImageStatus::NullPointer);
    }
}

TEST(Dispatch, EveryLevelGivesTheSameResults) {
    LevelGuard guard;
    std::vector<uint8_t> src(64 * 48 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 3);
    std::vector<uint8_t> expected(64 * 48 * 4), got(64 * 48 * 4);
    int16_t dctIn[64], dctExpected[64];
    for (int i = 0; i < 64; ++i) dctIn[i] = int16_t((i * 37) % 511 - 255);
    std::memcpy(dctExpected, dctIn, sizeof(dctIn));
    // The DCT and resize references are taken at the level in force on entry, before the loop
    // changes it.
    ASSERT_EQ(forwardDct8x8(dctExpected), ImageStatus::Ok);
    ImageRect roi{0, 0, 64, 48};
    ASSERT_EQ(resize8uC4(src.data(), {64, 48}, 256, &roi, expected.data(), 256, {64, 48}, 0.5, 0.5, 8), ImageStatus::Ok);
    for (int32_t level = 0; level < kDispatchLevelCount; ++level) {
        if (level == 5 && !hasAvxEnabled()) continue;
        DispatchLevel = level;
        // From the second level on, got holds the previous copy of src, while expected began as
        // zeros; without clearing, pixels the resize does not reach would differ.
        std::fill(got.begin(), got.end(), 0);
        ASSERT_EQ(resize8uC4(src.data(), {64, 48}, 256, &roi, got.data(), 256, {64, 48}, 0.5, 0.5, 8), ImageStatus::Ok);
        EXPECT_EQ(got, expected) << level;
        ASSERT_EQ(copy8uC4(src.data(), 256, got.data(), 256, {64, 48}), ImageStatus::Ok);
        EXPECT_EQ(got, src) << level;
        int16_t block[64];
        std::memcpy(block, dctIn, sizeof(block));
        ASSERT_EQ(forwardDct8x8(block), ImageStatus::Ok);
        EXPECT_EQ(0, std::memcmp(block, dctExpected, sizeof(block))) << level;
    }
}

TEST(Dispatch, LevelOutsideTheTableIsRefused) {
    // Without the guard a level of 1000 would stay in force for later tests.
    LevelGuard guard;
    uint8_t px[4] = {1, 2, 3, 4}, dst[4] = {9, 9, 9, 9};
    int16_t block[64] = {};
    ImageRect roi{0, 0, 1, 1};
    // One below the table, the first past its end and one far out. Each call is otherwise a valid
    // 1 x 1 image or 64-element block, so only the level can cause the refusal.
    for (int32_t level : {-1, 6, 1000}) {
        DispatchLevel = level;
        EXPECT_EQ(resize8uC1(px, {1, 1}, 1, &roi, dst, 1, {1, 1}, 1, 1, 1), ImageStatus::BadArgument);
        EXPECT_EQ(resize8uC3(px, {1, 1}, 3, &roi, dst, 3, {1, 1}, 1, 1, 1), ImageStatus::BadArgument);
        EXPECT_EQ(resize8uC4(px, {1, 1}, 4, &roi, dst, 4, {1, 1}, 1, 1, 1), ImageStatus::BadArgument);
        EXPECT_EQ(copy8uC4(px, 4, dst, 4, {1, 1}), ImageStatus::BadArgument);
        EXPECT_EQ(set8uC4(px, dst, 4, {1, 1}), ImageStatus::BadArgument);
        EXPECT_EQ(forwardDct8x8(block), ImageStatus::BadArgument);
        EXPECT_EQ(mulScaled16s(block, block, 64, 16), ImageStatus::BadArgument);
        // A refused level must not write; the 9s have to survive.
        for (uint8_t b : dst) EXPECT_EQ(b, 9);
    }
}

}  // namespace
