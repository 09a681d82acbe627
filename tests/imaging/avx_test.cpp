// avx_test.cpp: the AVX build's own vectors: six-tap weights and rounding,
// the linear and cubic worked values, area averages, and the level-5
// wrappers' statuses in check order. The random comparisons with the oracle
// run in the shared suites (resize_core_test, supersample_test).
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

#define SKIP_WITHOUT_AVX() \
    if (!avxSupported()) GTEST_SKIP() << "processor or OS cannot run AVX code: AVX build not tested here"

const ResizeRowTable& avxRows() { return *kResizeBuildAvx.rows; }

TEST(AvxSixTapWeights, CentreAndMidpoint) {
    SKIP_WITHOUT_AVX();
    alignas(16) const float fr[3] = {0.0f, 0.5f, 0.25f};
    alignas(16) float w[18];
    sixTapCoefficientsAvx(fr, 3, w, lanczos3Table);
    const float centre[6] = {0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(w[k], centre[k]) << k;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w[6 + k], w[6 + 5 - k]) << k;
    for (int p = 1; p < 3; ++p) {
        float s = 0;
        for (int k = 0; k < 6; ++k) s += w[6 * p + k];
        EXPECT_NEAR(s, 1.0f, 3e-7f) << p;
    }
}

TEST(AvxSixTapWeights, DifferFromTheSse3WeightsOnlyByTheSumRounding) {
    SKIP_WITHOUT_AVX();
    constexpr uint32_t n = 201;  // odd: the last position takes the third order
    alignas(16) float fr[n], a[6 * n], b[6 * n];
    for (uint32_t i = 0; i < n; ++i) fr[i] = float(i) / float(n - 1);
    sixTapCoefficientsAvx(fr, n, a, lanczos3Table);
    buildSixTapCoefficients(fr, n, b, lanczos3Table);
    int differing = 0;
    for (uint32_t i = 0; i < 6 * n; ++i) {
        EXPECT_NEAR(a[i], b[i], 2.5e-7f * std::fabs(b[i]) + 1e-30f) << i;
        differing += a[i] != b[i];
    }
    EXPECT_GT(differing, 0);  // the orders are not the SSE3 build's
}

// Six-tap 8-bit rounding: one source pixel of value 1 weighed by s gives the sum s.
TEST(AvxSixTap, EightBitSumsRoundHalfUpAndSaturate) {
    SKIP_WITHOUT_AVX();
    const struct {
        float sum;
        uint8_t expected;
    } rows[] = {{2.5f, 3}, {2.4999998f, 3}, {2.4999995f, 2}, {0.49999988f, 1}, {254.49998f, 254},
                {255.6f, 255}, {-0.6f, 0}, {-1.4f, 0}};
    std::vector<uint8_t> img(8 * 8, 1);
    alignas(32) float bufs[6][16];
    void* const bp[6] = {bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5]};
    const int32_t yIndex[1] = {3 * 8}, xIndex[1] = {3};
    alignas(16) const float yCoeffs[6] = {0, 0, 1, 0, 0, 0};
    for (const auto& r : rows) {
        alignas(16) const float xCoeffs[6] = {0, 0, r.sum, 0, 0, 0};
        uint8_t out = 77;
        // Region 8 x 8 at the origin, the window around row 3, one output pixel.
        avxRows().sixTap[3](img.data(), &out, 8, 1, 1, 1, yIndex, xIndex, yCoeffs, xCoeffs, bp, 0, 0, 8, 8, 1, 0, 0);
        EXPECT_EQ(out, r.expected) << r.sum;
    }
}

// Float sums whose order shows: 1e8 + 1 - 1e8 + 1 is 1 tap after tap and 0 pairwise.
TEST(AvxSixTap, FloatSumOrders) {
    SKIP_WITHOUT_AVX();
    constexpr int32_t n = 12;
    const float v[6] = {1e8f, 1.0f, -1e8f, 1.0f, 0.0f, 0.0f};
    alignas(16) const float centre[6] = {0, 0, 1, 0, 0, 0}, four[6] = {1, 1, 1, 1, 0, 0};
    alignas(32) float bufs[6][64];
    void* const bp[6] = {bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5]};
    const struct {
        bool acrossColumns;  // the values lie along the row (horizontal pass) or down the column
        int32_t slot, channels, layout;
        float expected;
    } rows[] = {
        {true, 5, 0, 0, 1.0f},   // one channel: interior tap after tap
        {true, 2, 4, 4, 0.0f},   // four channels: interior pairwise
        {false, 5, 0, 0, 0.0f},  // flat vertical pass: pairwise
        {false, 2, 4, 4, 0.0f},
        {false, 2, 4, 3, 1.0f},  // three of four: tap after tap
    };
    for (const auto& r : rows) {
        const int32_t ch = r.channels ? r.channels : 1;
        std::vector<float> img(size_t(n) * n * ch, 0.0f);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                const int32_t k = (r.acrossColumns ? x : y) - 3;
                for (int32_t c = 0; c < ch; ++c) img[(size_t(y) * n + x) * ch + c] = k >= 0 && k < 6 ? v[k] : 0.0f;
            }
        std::vector<float> out(4, -7.0f);
        const int32_t yIndex[1] = {5 * n * ch}, xIndex[1] = {5 * (r.channels ? ch : 1)};
        avxRows().sixTap[r.slot](img.data(), out.data(), n * ch, 4, 1, 1, yIndex, xIndex,
                                 r.acrossColumns ? centre : four, r.acrossColumns ? four : centre, bp, 0, 0, n, n, 1,
                                 r.channels, r.layout);
        EXPECT_EQ(out[0], r.expected) << &r - rows;
        if (r.layout == 3) {
            EXPECT_EQ(out[3], -7.0f);
        }
    }
}

// The eight-lane vertical pass and the one-at-a-time tail compute the same
// sums: the first columns of a wide row equal those of a row too narrow for
// lanes (the first six: their weights are the same pairs in both calls).
TEST(AvxSixTap, LanesAndTailAgree) {
    SKIP_WITHOUT_AVX();
    std::mt19937 rng(7);
    for (int32_t elem : {0, 1, 2}) {
        const int32_t es = elem == 1 ? 2 : elem == 2 ? 4 : 1;
        constexpr int32_t w = 40, h = 30;
        std::vector<uint8_t> src(size_t(w) * h * es);
        for (size_t i = 0; i < src.size(); i += es) {
            const uint32_t v = rng() % (elem == 1 ? 65536 : 256);
            if (elem == 2) {
                const float f = float(v) * 0.37f;
                std::memcpy(&src[i], &f, 4);
            } else {
                std::memcpy(&src[i], &v, es);
            }
        }
        std::vector<uint8_t> wide(64 * 64 * 4, 0), narrow(64 * 64 * 4, 0);
        ImageRect r1{0, 0, w, h}, r2{0, 0, w, h};
        // 2.37 x 40 gives 94 columns, cut to the destinations' 23 and 7.
        ASSERT_EQ(resizeCoreWith(kResizeBuildAvx, src.data(), w, h, w * es, &r1, wide.data(), 64 * es, {23, 40}, 2.37,
                                 1.3, 0, 0, 1, 1, elem, 0, 16, 1),
                  ImageStatus::Ok);
        ASSERT_EQ(resizeCoreWith(kResizeBuildAvx, src.data(), w, h, w * es, &r2, narrow.data(), 64 * es, {7, 40}, 2.37,
                                 1.3, 0, 0, 1, 1, elem, 0, 16, 1),
                  ImageStatus::Ok);
        for (int32_t y = 0; y < 40; ++y)
            ASSERT_EQ(0, std::memcmp(&wide[size_t(y) * 64 * es], &narrow[size_t(y) * 64 * es], 6 * es))
                << "element type " << elem << " row " << y;
    }
}

TEST(AvxFourTap, SixtyFourBitOutputsSumInPairsAndALastOddOne) {
    SKIP_WITHOUT_AVX();
    // Each row: 1e16, 1, -1e16, 1; (p0 + p1) + (p2 + p3) is 0, (p0 + p2) + (p1 + p3) is 2.
    const double row[6] = {0, 1e16, 1, -1e16, 1, 0};
    double img[4][6];
    for (auto& r : img) std::memcpy(r, row, sizeof(row));
    const double xw[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, yw[4] = {0, 1, 0, 0};
    const int32_t xIndex[3] = {2, 2, 2}, yIndex[1] = {6};
    alignas(32) double bufs[4][8];
    void* const bp[4] = {bufs[0], bufs[1], bufs[2], bufs[3]};
    double out[3] = {};
    avxRows().fourTap[8](&img[0][0], out, 6, 3, 3, 1, yIndex, xIndex, yw, xw, bp, 0, 0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 2.0);
}

TEST(AvxLinear, FloatWeightSetRules) {
    SKIP_WITHOUT_AVX();
    alignas(32) float b0[16], b1[16];
    const int32_t yIndex[1] = {0}, xIndex[1] = {0};
    // 16-bit unsigned, one channel (slot 29): 10 + 0.99 is truncated to 10.
    const uint16_t s16[4] = {10, 11, 10, 11};
    const float f99[1] = {0.99f}, w0[1] = {0.0f};
    uint16_t o16 = 0;
    avxRows().linear[13](s16, &o16, 2, 1, 1, 1, yIndex, xIndex, w0, f99, b0, b1, 0, 0);
    EXPECT_EQ(o16, 10);
    // Float, channels and layout (slot 26), on the last row (w = 1): the flat pass
    // gives the lower row, the three-of-four pass T + w (B - T).
    const float f0[1] = {0.0f}, w1[1] = {1.0f};
    const float s3[2][6] = {{16777216.0f, 16777216.0f, 16777216.0f, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0, 0, 0}};
    float o3[4] = {-1, -1, -1, -1};
    avxRows().linear[10](&s3[0][0], o3, 6, 3, 1, 1, yIndex, xIndex, w1, f0, b0, b1, 3, 3);
    EXPECT_EQ(o3[0], 0.5f);
    const float s4[2][8] = {{16777216.0f, 16777216.0f, 16777216.0f, 9, 0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 9, 0, 0, 0, 0}};
    avxRows().linear[10](&s4[0][0], o3, 8, 4, 1, 1, yIndex, xIndex, w1, f0, b0, b1, 4, 3);
    EXPECT_EQ(o3[0], 0.0f);
    EXPECT_EQ(o3[3], -1.0f);
}

TEST(AvxLinear, EightBitWorkedValues) {
    SKIP_WITHOUT_AVX();
    // 10, 20 with the pair (12288, 4096): 12.5 rounds up to 13; over 30, 40 at weight 4096: 17.5 -> 18.
    const uint8_t img[4] = {10, 20, 30, 40};
    alignas(32) int16_t b0[8], b1[8];
    alignas(16) const int16_t xw[2] = {12288, 4096};
    const int32_t xIndex[1] = {0}, yIndex[1] = {0};
    for (const auto& r : {std::make_pair(int16_t(0), uint8_t(13)), std::make_pair(int16_t(4096), uint8_t(18))}) {
        const int16_t yw[1] = {r.first};
        uint8_t out = 0;
        avxRows().linear[4](img, &out, 2, 1, 1, 1, yIndex, xIndex, yw, xw, b0, b1, 0, 0);
        EXPECT_EQ(out, r.second);
    }
}

TEST(AvxLinear, LastColumnOfAnEnlargedRowIsTheLastSourceColumn) {
    SKIP_WITHOUT_AVX();
    // 10 columns enlarged by 2: column 19 samples position 9, index 8 with (0, 16384).
    std::vector<uint8_t> src(10 * 2), dst(20 * 4, 0);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(17 * i + 5);
    ImageRect roi{0, 0, 10, 2};
    ASSERT_EQ(resizeCoreWith(kResizeBuildAvx, src.data(), 10, 2, 10, &roi, dst.data(), 20, {20, 4}, 2.0, 2.0, 0, 0, 1,
                             1, kElement8u, 0, 2, 1),
              ImageStatus::Ok);
    EXPECT_EQ(dst[19], src[9]);
    EXPECT_EQ(dst[3 * 20 + 19], src[19]);
}

TEST(AvxCubic, WorkedValuesAndExactSamplesAtTheEdgeFractions) {
    SKIP_WITHOUT_AVX();
    const struct {
        uint8_t taps[4];
        float t;
        uint8_t expected;
    } rows[] = {{{0, 0, 255, 255}, 0.5f, 128}, {{0, 255, 255, 0}, 0.5f, 255}, {{255, 0, 0, 255}, 0.5f, 0},
                {{9, 77, 140, 201}, 0.0f, 77},  {{9, 77, 140, 201}, 2.0f, 201}, {{9, 77, 140, 201}, -1.0f, 9}};
    for (const auto& r : rows) {
        alignas(32) float bufs[4][8];
        void* const bp[4] = {bufs[0], bufs[1], bufs[2], bufs[3]};
        const int32_t yIndex[1] = {4}, xIndex[1] = {1};
        alignas(16) const float yFrac[1] = {0.0f}, xFrac[4] = {r.t};
        uint8_t img[4 * 4];
        for (int k = 0; k < 4; ++k) std::memcpy(img + 4 * k, r.taps, 4);
        uint8_t out = 0;
        avxRows().cubic[3](img, &out, 4, 1, 1, 1, yIndex, xIndex, yFrac, xFrac, bp, 0, 0);
        EXPECT_EQ(out, r.expected) << r.t;
    }
}

// Area averages through the AVX build's supersampling core.
ImageStatus shrinkAvx(const void* src, int32_t w, int32_t h, int32_t step, void* dst, int32_t dstStep,
                      ImageSize dstSize, double xf, double yf, int32_t ch, int32_t layout, int32_t elem) {
    ImageRect roi{0, 0, w, h};
    return resizeSupersampleCoreWith(kResizeBuildAvx, src, {w, h}, step, &roi, dst, dstStep, dstSize, xf, yf, ch,
                                     layout, elem, 0);
}

TEST(AvxSupersample, WorkedAverages) {
    SKIP_WITHOUT_AVX();
    // 2 x 2 cells: sum 510 -> 127.5 -> 128; 3 x 3 cells: sum 1147 -> 127.
    const uint8_t two[4] = {127, 128, 127, 128};
    uint8_t out = 0;
    ASSERT_EQ(shrinkAvx(two, 2, 2, 2, &out, 1, {1, 1}, 0.5, 0.5, 1, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out, 128);
    uint8_t three[9] = {127, 127, 127, 127, 127, 127, 127, 127, 131};  // 1147
    ASSERT_EQ(shrinkAvx(three, 3, 3, 3, &out, 1, {1, 1}, 1.0 / 3, 1.0 / 3, 1, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out, 127);
    // Cells of 1.5 (factors 2/3) on a uniform 200 image: 200 everywhere.
    std::vector<uint8_t> flat(9 * 9 * 3, 200), small(6 * 6 * 3, 0);
    ASSERT_EQ(shrinkAvx(flat.data(), 9, 9, 27, small.data(), 18, {6, 6}, 2.0 / 3, 2.0 / 3, 3, 3, 0), ImageStatus::Ok);
    for (uint8_t b : small) ASSERT_EQ(b, 200);
    // 16-bit and float blocks 1, 2, 2, 2: 2 and 1.75; four 65535 give 65535.
    const uint16_t s16[4] = {1, 2, 2, 2}, max16[4] = {65535, 65535, 65535, 65535};
    uint16_t o16 = 0;
    ASSERT_EQ(shrinkAvx(s16, 2, 2, 4, &o16, 2, {1, 1}, 0.5, 0.5, 1, 1, 1), ImageStatus::Ok);
    EXPECT_EQ(o16, 2);
    ASSERT_EQ(shrinkAvx(max16, 2, 2, 4, &o16, 2, {1, 1}, 0.5, 0.5, 1, 1, 1), ImageStatus::Ok);
    EXPECT_EQ(o16, 65535);
    const float s32[4] = {1, 2, 2, 2};
    float o32 = 0;
    ASSERT_EQ(shrinkAvx(s32, 2, 2, 8, &o32, 4, {1, 1}, 0.5, 0.5, 1, 1, 2), ImageStatus::Ok);
    EXPECT_EQ(o32, 1.75f);
}

TEST(AvxSupersample, FourthChannelIsLeftAloneWithLayoutThree) {
    SKIP_WITHOUT_AVX();
    for (double f : {0.5, 0.4, 2.0 / 3}) {
        std::vector<uint8_t> src(20 * 20 * 4, 60), dst(20 * 20 * 4, 0xEE);
        ASSERT_EQ(shrinkAvx(src.data(), 20, 20, 80, dst.data(), 80, {20, 20}, f, f, 4, 3, 0), ImageStatus::Ok);
        for (size_t p = 0; p < dst.size(); p += 4) ASSERT_EQ(dst[p + 3], 0xEE) << f;
        EXPECT_EQ(dst[0], 60);
    }
}

// Cells that reach past the image's last row and column (a region shorter
// than one cell, the last cut cell): the source is an exact-size block, so a
// read outside it is caught by the address sanitizer; each output is the mean
// of what the image has.
TEST(AvxSupersample, CellsPastTheImageReadNothingOutsideIt) {
    SKIP_WITHOUT_AVX();
    const struct {
        int32_t w, h, channels;
        double xf, yf;
    } rows[] = {{2, 2, 1, 0.3, 0.3}, {3, 2, 3, 0.3, 0.45}, {7, 5, 4, 0.3, 0.3}, {5, 9, 3, 0.45, 1.0 / 3}};
    for (const auto& r : rows) {
        std::vector<uint8_t> src(size_t(r.w) * r.h * r.channels, 90);
        std::vector<uint8_t> dst(64 * 4, 0xEE);
        ImageRect roi{0, 0, r.w, r.h};
        ASSERT_EQ(resizeSupersampleCoreWith(kResizeBuildAvx, src.data(), {r.w, r.h}, r.w * r.channels, &roi, dst.data(),
                                            8 * r.channels, {8, 8}, r.xf, r.yf, r.channels, r.channels, kElement8u, 0),
                  ImageStatus::Ok);
        EXPECT_EQ(dst[0], 90) << r.w << "x" << r.h;
    }
}

// The level-5 wrappers: the checks of both cores in their order, nothing written on failure.
TEST(AvxLevel, WrappersReportTheChecksInOrder) {
    SKIP_WITHOUT_AVX();
    LevelGuard level(5);
    uint8_t src[64] = {}, dst[64];
    std::memset(dst, 0xAB, sizeof(dst));
    const struct {
        int32_t w, h;
        ImageRect roi;
        ImageSize dstSize;
        double xf, yf;
        int32_t kind;
        ImageStatus expected;
    } rows[] = {
        {0, 8, {0, 0, 4, 4}, {4, 4}, 1, 1, 2, ImageStatus::SizeError},
        {8, 8, {-1, 0, 4, 4}, {4, 4}, 1, 1, 8, ImageStatus::SizeError},
        {8, 8, {8, 0, 4, 4}, {4, 4}, 1, 1, 1, ImageStatus::RoiOutside},
        {8, 8, {0, 8, 4, 4}, {4, 4}, 0.5, 0.5, 8, ImageStatus::RoiOutside},
        {8, 8, {0, 0, 4, 4}, {0, 4}, 1, 1, 16, ImageStatus::SizeError},
        {8, 8, {0, 0, 4, 4}, {4, 4}, 0, 1, 4, ImageStatus::BadFactor},
        {8, 8, {0, 0, 4, 4}, {4, 4}, 1, -1, 8, ImageStatus::BadFactor},
        {8, 8, {0, 0, 4, 4}, {4, 4}, 1, 1, 3, ImageStatus::BadInterpolation},
        {8, 8, {0, 0, 4, 4}, {4, 4}, 0.5, 1.5, 8, ImageStatus::BadInterpolation},
        {8, 8, {0, 0, 1, 4}, {4, 4}, 0.4, 1, 2, ImageStatus::RegionTooSmall},
        {8, 8, {0, 0, 4, 1}, {4, 4}, 1, 0.4, 8, ImageStatus::RegionTooSmall},
    };
    for (const auto& r : rows) {
        const ImageRect roi = r.roi;
        EXPECT_EQ(int(resize8uC1(src, {r.w, r.h}, 8, &roi, dst, 8, r.dstSize, r.xf, r.yf, r.kind)), int(r.expected))
            << "row " << (&r - rows);
        EXPECT_EQ(roi.width, r.roi.width);  // the caller's record is never written
        for (uint8_t b : dst) ASSERT_EQ(b, 0xAB);
    }
    ImageRect roi{0, 0, 4, 4};
    EXPECT_EQ(resize8uC3(nullptr, {8, 8}, 24, &roi, dst, 24, {4, 4}, 1, 1, 2), ImageStatus::NullPointer);
}

TEST(AvxLevel, NearestScaleTwoTakesEverySourceColumnTwice) {
    SKIP_WITHOUT_AVX();
    LevelGuard level(5);
    const uint8_t src[2][9] = {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {10, 20, 30, 40, 50, 60, 70, 80, 90}};
    uint8_t dst[18] = {};
    const ImageRect roi{0, 0, 9, 2};
    ASSERT_EQ(resize8uC1(&src[0][0], {9, 2}, 9, &roi, dst, 18, {18, 1}, 2.0, 0.5, 1), ImageStatus::Ok);
    for (int j = 0; j < 18; ++j) EXPECT_EQ(dst[j], src[0][j / 2]) << j;
}

}  // namespace
