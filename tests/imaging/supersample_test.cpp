// supersample_test.cpp: the area-average core: worked vectors, the edge cells
// that would reach past the region, and every build against the oracle.
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"
#include "imaging/resize_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Checks the area-average shrinking core: rejected arguments first, then means worked out by hand,
// then random cases against the oracle. Factors are output size over input size, and steps are in
// bytes. The shrink helper covers interleaved pixels whose channel count and layout agree, and it
// passes the address of its own region copy because the core writes the clipped region back. Tests
// that compare builds call resizeSupersampleCoreWith for the entries of kResizeBuildCases and skip
// those the processor cannot run.
ImageStatus shrink(const void* src, int32_t w, int32_t h, int32_t step, ImageRect roi, void* dst, int32_t dstStep,
                   ImageSize dstSize, double xf, double yf, int32_t ch, int32_t elem) {
    return resizeSupersampleCore(src, {w, h}, step, &roi, dst, dstStep, dstSize, xf, yf, ch, ch, elem, 0);
}

TEST(Supersample, ChecksInOrder) {
    uint8_t src[16] = {}, dst[16];
    // The fill byte makes a stray write show: a rejected call must leave the destination as it
    // was.
    std::memset(dst, 0xCD, sizeof(dst));
    struct Row {
        int32_t w, h;
        ImageRect roi;
        ImageSize dstSize;
        double xf, yf;
        int32_t elem;
        ImageStatus expected;
    } rows[] = {
        {0, 4, {0, 0, 1, 1}, {1, 1}, 1, 1, 0, ImageStatus::SizeError},
        {4, 4, {0, -1, 1, 1}, {1, 1}, 1, 1, 0, ImageStatus::SizeError},
        {4, 4, {4, 0, 1, 1}, {1, 1}, 1, 1, 0, ImageStatus::RoiOutside},
        {4, 4, {0, 0, 1, 1}, {0, 1}, 1, 1, 0, ImageStatus::SizeError},
        {4, 4, {0, 0, 1, 1}, {1, 1}, 0, 1, 0, ImageStatus::BadFactor},
        {4, 4, {0, 0, 1, 1}, {1, 1}, std::nan(""), 1, 0, ImageStatus::BadFactor},
        {4, 4, {0, 0, 1, 1}, {1, 1}, 1.5, 1, 0, ImageStatus::BadInterpolation},
        {4, 4, {0, 0, 4, 4}, {1, 1}, 0.5, 0.5, 3, ImageStatus::ElementTypeError},
        {4, 4, {0, 0, 1, 4}, {4, 4}, 0.4, 1, 0, ImageStatus::RegionTooSmall},
        {4, 4, {0, 0, 4, 1}, {4, 4}, 1, 0.4, 0, ImageStatus::RegionTooSmall},
    };
    // Every build makes the same checks in the same order.
    for (const ResizeBuildCase& bc : kResizeBuildCases) {
        if (!bc.supported()) continue;
        for (const Row& r : rows) {
            // The core takes the region by pointer and may clip it, so each call gets a fresh copy
            // and the table stays valid for the next build.
            ImageRect roi = r.roi;
            EXPECT_EQ(int(resizeSupersampleCoreWith(*bc.build, src, {r.w, r.h}, 4, &roi, dst, 4, r.dstSize, r.xf, r.yf,
                                                    1, 1, r.elem, 0)),
                      int(r.expected))
                << bc.name << " row " << (&r - rows);
            for (uint8_t b : dst) ASSERT_EQ(b, 0xCD);
        }
        ImageRect roi{0, 0, 1, 1};
        EXPECT_EQ(resizeSupersampleCoreWith(*bc.build, nullptr, {4, 4}, 4, &roi, dst, 4, {1, 1}, 1, 1, 1, 1, 0, 0),
                  ImageStatus::NullPointer)
            << bc.name;
    }
}

TEST(Supersample, WorkedVectors) {
    // Factor 1 copies; 2x2 block means round half up.
    const uint8_t blocks[8] = {1, 2, 0, 2, 2, 1, 1, 1};  // sums 6 and 5 over two 2x2 blocks
    uint8_t out[2] = {};
    ASSERT_EQ(shrink(blocks, 4, 2, 4, {0, 0, 4, 2}, out, 2, {2, 1}, 0.5, 0.5, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out[0], 2);  // 6 / 4 = 1.5 -> 2
    EXPECT_EQ(out[1], 1);  // 5 / 4 = 1.25 -> 1
    // One row, x 0.5: 16-bit and float.
    const uint16_t s16[4] = {3, 4, 9, 8};
    uint16_t o16[2];
    ASSERT_EQ(shrink(s16, 4, 1, 8, {0, 0, 4, 1}, o16, 4, {2, 1}, 0.5, 1, 1, 1), ImageStatus::Ok);
    // The pairs average to 3.5 and 8.5. The second tells half up from half to even, which would
    // give 8 instead of 9.
    EXPECT_EQ(o16[0], 4);
    EXPECT_EQ(o16[1], 9);
    const float s32[4] = {3, 4, 9, 8};
    float o32[2];
    ASSERT_EQ(shrink(s32, 4, 1, 16, {0, 0, 4, 1}, o32, 8, {2, 1}, 0.5, 1, 1, 2), ImageStatus::Ok);
    EXPECT_EQ(o32[0], 3.5f);
    EXPECT_EQ(o32[1], 8.5f);
    // x 0.4: the carried column (3) gives 1.5 to each output: sums 4.5 and 11.5.
    const uint16_t f16[5] = {1, 2, 3, 4, 6};
    // Each output spans 1 / 0.4 = 2.5 columns. The first sums 1 + 2 + 3/2 = 4.5, and 4.5 x 0.4 =
    // 1.8 rounds to 2; the second sums 3/2 + 4 + 6 = 11.5, and 4.6 rounds to 5.
    ASSERT_EQ(shrink(f16, 5, 1, 10, {0, 0, 5, 1}, o16, 4, {2, 1}, 0.4, 1, 1, 1), ImageStatus::Ok);
    EXPECT_EQ(o16[0], 2);
    EXPECT_EQ(o16[1], 5);
    const float f32[5] = {1, 2, 3, 4, 6};
    ASSERT_EQ(shrink(f32, 5, 1, 20, {0, 0, 5, 1}, o32, 8, {2, 1}, 0.4, 1, 1, 2), ImageStatus::Ok);
    EXPECT_EQ(o32[0], float(4.5 * 0.4));
    EXPECT_EQ(o32[1], float(11.5 * 0.4));
}

TEST(Supersample, ConstantImagesStayConstant) {
    // Whole cells (1/3), split cells (0.4, 0.37) and long 93-pixel windows: weights that do not
    // add up to one would change the constant, and 65535 leaves no room above it.
    const double factors[][2] = {{1.0 / 3, 1.0 / 3}, {0.4, 0.4}, {0.37, 0.29}, {1.0 / 93, 1.0 / 93}, {2.0 / 186, 0.3}};
    for (const auto& f : factors)
        for (uint16_t value : {uint16_t(65535), uint16_t(40000), uint16_t(1)}) {
            std::vector<uint16_t> src(186 * 186, value), dst(64 * 64, 0);
            ASSERT_EQ(shrink(src.data(), 186, 186, 372, {0, 0, 186, 186}, dst.data(), 128, {64, 64}, f[0], f[1], 1, 1),
                      ImageStatus::Ok);
            // Only cells the source fills are checked: 186 x 0.29 = 53.94 gives 53 rows, while 186
            // x 0.37 = 68.82 is cut to 64 columns. The small addend keeps a product just under a
            // whole number from losing its last cell.
            const int outW = std::min(64, int(186 * f[0] + 1e-7)), outH = std::min(64, int(186 * f[1] + 1e-7));
            for (int y = 0; y < outH; ++y)
                for (int x = 0; x < outW; ++x) ASSERT_EQ(dst[size_t(y) * 64 + x], value) << f[0] << " " << f[1];
        }
    // All-white 8-bit images with fractional factors never wrap to black.
    std::vector<uint8_t> white(300 * 40 * 4, 255), out(200 * 40 * 4, 0);
    ASSERT_EQ(shrink(white.data(), 300, 40, 1200, {0, 0, 300, 40}, out.data(), 800, {200, 40}, 0.37, 0.29, 4, 0),
              ImageStatus::Ok);
    for (size_t i = 0; i < size_t(int(300 * 0.37)) * 4; ++i) ASSERT_EQ(out[i], 255);
}

// Edge cells: a region of 3 rows at factor 1/4 has one output whose area
// would take a fourth row; it is the mean of the three rows it has.
TEST(Supersample, EdgeCellsAverageWhatTheyHave) {
    std::vector<uint8_t> img(8 * 4, 200);  // the row below the region is 200, the region's rows 30, 60, 90
    for (int x = 0; x < 8; ++x) img[x] = 30, img[8 + x] = 60, img[16 + x] = 90;
    uint8_t out[2] = {};
    // The height passed is 3, although the buffer holds a fourth row; reading it would give (30 +
    // 60 + 90 + 200) / 4 = 95. Three rows make 0.75 of an output and still yield one, unlike the
    // 0.4 refused in ChecksInOrder.
    ASSERT_EQ(shrink(img.data(), 8, 3, 8, {0, 0, 8, 3}, out, 2, {2, 1}, 0.25, 0.25, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out[0], 60);
    EXPECT_EQ(out[1], 60);
    // Columns: a 3-column region at 1/4 (case 0) and a 2-column region at 0.3 (case 2).
    const uint8_t row[4] = {10, 20, 30, 250};
    // The window wants four columns and has three, so the divisor is 3: 60 / 3 = 20. The 250
    // beyond the region must not count.
    ASSERT_EQ(shrink(row, 3, 1, 4, {0, 0, 3, 1}, out, 2, {2, 1}, 0.25, 1, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out[0], 20);
    ASSERT_EQ(shrink(row, 2, 1, 4, {0, 0, 2, 1}, out, 2, {2, 1}, 0.3, 1, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out[0], 15);
    // Under ASan: a region flush with the end of its buffer is never read past.
    std::vector<uint8_t> tight(5 * 5 * 3, 9);
    uint8_t o[3] = {};
    ASSERT_EQ(shrink(tight.data(), 5, 5, 15, {0, 0, 5, 5}, o, 3, {1, 1}, 0.12, 0.12, 3, 0), ImageStatus::Ok);
    EXPECT_EQ(o[0], 9);
}

TEST(Supersample, FractionalFactorJustBelowAnInteger) {
    // 2/186: invX = 92.99999999999999, fractional; output 1 is exactly columns 93..185.
    std::vector<uint8_t> src(186 * 2);
    // The jump from 10 to 250 sits on the cell border. One column counted on the wrong side would
    // shift a mean by about 240 / 93 = 2.6, enough to show after rounding.
    for (int x = 0; x < 186; ++x) src[x] = src[186 + x] = x < 93 ? 10 : 250;
    uint8_t out[2] = {};
    ASSERT_EQ(shrink(src.data(), 186, 2, 186, {0, 0, 186, 2}, out, 2, {2, 1}, 2.0 / 186, 0.5, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 250);
}

TEST(Supersample, ThreeOfFourKeepsTheFourthElementAndRegionIsClipped) {
    std::vector<uint8_t> src(10 * 10 * 4, 100), dst(5 * 5 * 4, 0x77);
    // The region runs past the 10 x 10 image from (4, 4), so 6 x 6 remains and factor 0.5 fills 3
    // x 3 pixels.
    ImageRect roi{4, 4, 20, 20};
    ASSERT_EQ(resizeSupersampleCore(src.data(), {10, 10}, 40, &roi, dst.data(), 20, {5, 5}, 0.5, 0.5, 4, 3, 0, 0),
              ImageStatus::Ok);
    EXPECT_EQ(roi.width, 6);
    EXPECT_EQ(roi.height, 6);
    // In a row of 20 bytes the three written pixels end before byte 12. Rows 3 and 4 stay
    // untouched, as does the fourth element of each written pixel.
    for (size_t i = 0; i < dst.size(); ++i) EXPECT_EQ(dst[i], (i % 4 == 3) || (i / 20 >= 3) || (i % 20 >= 12) ? 0x77 : 100) << i;
}

// A 16-bit window of 300 x 300 pixels sums past 2^32: the sum is not wrapped.
TEST(Supersample, WindowSumsPast32BitsStayExact) {
    std::vector<uint16_t> src(300 * 300, 65535);
    for (const ResizeBuildCase& b : kResizeBuildCases) {
        if (!b.supported()) continue;
        uint16_t out[1] = {};
        ImageRect roi{0, 0, 300, 300};
        // The sum is 90000 x 65535 = 5898150000. Kept in 32 bits it would wrap to 1603182704 and
        // give 17813 instead of 65535.
        ASSERT_EQ(resizeSupersampleCoreWith(*b.build, src.data(), {300, 300}, 600, &roi, out, 2, {1, 1}, 1.0 / 300,
                                            1.0 / 300, 1, 1, 1, 0),
                  ImageStatus::Ok);
        EXPECT_EQ(out[0], 65535) << b.name;
    }
}

// ---- Every build against the oracle --------------------------------------------------------------

class SupersampleBuilds : public testing::TestWithParam<ResizeBuildCase> {};

TEST_P(SupersampleBuilds, EqualsOracleOnRandomCases) {
    if (!GetParam().supported()) GTEST_SKIP() << "processor lacks " << GetParam().name;
    // Each build's test starts its own generator from the same seed, so the builds meet the same
    // 400 cases.
    std::mt19937 rng(777);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const struct {
        // Interleaved shapes give the stored channels, then the processed ones, so 4 and 3 leave
        // the fourth alone. Planar shapes pass 0 channels and let the layout set the number of
        // planes.
        int32_t channels, layout, planar;
    } shapes[] = {{1, 1, 0}, {3, 3, 0}, {4, 4, 0}, {4, 3, 0}, {0, 3, 1}, {0, 4, 1}};
    const double factors[] = {1.0, 0.5, 1.0 / 3, 0.25, 0.4, 0.37, 0.29, 0.75, 0.1};
    for (int n = 0; n < 400; ++n) {
        const auto shape = shapes[uni(0, 5)];
        const int32_t elem = uni(0, 2), es = elem == 1 ? 2 : elem == 2 ? 4 : 1;
        const int32_t w = uni(1, 60), h = uni(1, 40);
        ImageRect roi{uni(0, w - 1), uni(0, h - 1), uni(1, w + 2), uni(1, h + 2)};
        double xf = factors[uni(0, 8)], yf = factors[uni(0, 8)];
        // The quotient is at most 30 / 30 = 1, so the factor stays in the shrinking range.
        if (uni(0, 2) == 0) xf = double(uni(1, 30)) / uni(30, 90);  // ratios of sizes
        if (uni(0, 3) == 0) yf = std::uniform_real_distribution<double>(0.05, 1.0)(rng);
        const ImageSize dstSize{uni(1, 40), uni(1, 30)};
        const int32_t planes = shape.planar ? (shape.layout == 4 ? 4 : 3) : 1;
        const int32_t px = shape.planar ? 1 : shape.channels;
        const bool flipped = uni(0, 3) == 0;
        std::vector<TestImage> src, da;
        const int32_t pad = uni(0, 5) * es;  // every plane shares the step
        for (int k = 0; k < planes; ++k) {
            src.push_back(makeTestImage(rng, w, h, px * es, pad, flipped, elem));
            da.push_back(makeTestImage(rng, dstSize.width, dstSize.height, px * es, 3 * es, false, 0));
        }
        // Copied after the fill, so both outputs start from the same bytes and elements that
        // neither call writes still compare equal.
        std::vector<TestImage> db = da;
        const void* sp[4];
        void* pa[4];
        void* pb[4];
        for (int k = 0; k < planes; ++k) sp[k] = src[k].row0(), pa[k] = da[k].row0(), pb[k] = db[k].row0();
        const int32_t dstStep = dstSize.width * px * es + 3 * es;
        ImageRect ra = roi, rb = roi;
        const void* s = shape.planar ? static_cast<const void*>(sp) : sp[0];
        const ImageStatus a = resizeSupersampleCoreWith(*GetParam().build, s, {w, h}, src[0].step, &ra,
                                                        shape.planar ? static_cast<void*>(pa) : pa[0], dstStep, dstSize,
                                                        xf, yf, shape.channels, shape.layout, elem, shape.planar);
        const ImageStatus b = oracleSupersampleCore(s, {w, h}, src[0].step, &rb,
                                                    shape.planar ? static_cast<void*>(pb) : pb[0], dstStep, dstSize, xf,
                                                    yf, shape.channels, shape.layout, elem, shape.planar);
        SCOPED_TRACE(testing::Message() << "case " << n << " elem " << elem << " " << w << "x" << h << " roi " << roi.x
                                        << "," << roi.y << " " << roi.width << "x" << roi.height << " f " << xf << ","
                                        << yf << " shape " << shape.channels << "/" << shape.layout << "/"
                                        << shape.planar);
        ASSERT_EQ(int(a), int(b));
        // Whole cells (1/factor whole both ways) sum integers exactly; fractional cells round.
        auto whole = [](double f) { return 1.0 / f - std::trunc(1.0 / f) < 1e-7; };
        // Factors 0.25 and 0.1 have the whole reciprocals 4 and 10, so no integer difference is
        // allowed. Factor 0.4 gives 2.5, a fractional cell, and the build's roundingSlack applies;
        // one fractional direction is enough.
        const int32_t slack = whole(xf) && whole(yf) ? 0 : GetParam().roundingSlack;
        for (int k = 0; k < planes; ++k)
            ASSERT_TRUE(sameElements(da[k].bytes, db[k].bytes, elem, slack, GetParam().floatUlps)) << "plane " << k;
    }
}

// GoogleTest builds the test names from this, so build names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, SupersampleBuilds, testing::ValuesIn(kResizeBuildCases),
                         [](const testing::TestParamInfo<ResizeBuildCase>& i) { return std::string(i.param.name); });

}  // namespace
