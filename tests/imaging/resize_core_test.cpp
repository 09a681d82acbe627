// resize_core_test.cpp: the general resize core: worked examples of the
// tables and row families, and every build against the scalar oracle over
// random sizes, regions, factors, strides and layouts.
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"
#include "imaging/resize_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Shape of a pixel as the core takes it: elements per pixel, how many of them (or how many planes)
// are processed, and whether the planes are separate. {4, 3, 0} is a four-element pixel whose last
// element must stay as it was; {0, 3, 1} is three single-element planes.
struct PixelShape {
    int32_t channels, layout, planar;
};
const PixelShape kShapes[] = {{1, 1, 0}, {3, 3, 0}, {4, 4, 0}, {4, 3, 0}, {0, 3, 1}, {0, 4, 1}};

// One drawn input for the core. Kinds are 1 nearest, 2 linear, 4 cubic and 16 six-tap; element
// types are 0 for 8-bit, 1 for 16-bit and 2 for float. Pads count elements, not bytes, so a step
// is always a whole number of elements.
struct RandomCase {
    int32_t srcW, srcH;
    ImageRect roi;
    ImageSize dstSize;
    double xf, yf, xShift, yShift;
    int32_t kind, elemType, mapping;
    PixelShape shape;
    int32_t srcPad, dstPad;
    bool flipped;
};

// Draws every field from the one generator in a fixed order. Adding, removing or moving a draw
// shifts all later cases and images, so a failure seen before may no longer come up under the same
// seed.
RandomCase randomCase(std::mt19937& rng, int32_t kind) {
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RandomCase c{};
    c.kind = kind;
    const bool small = uni(0, 4) == 0;
    c.srcW = small ? uni(1, 9) : uni(8, 40);
    c.srcH = small ? uni(1, 9) : uni(8, 40);
    c.roi.x = uni(0, c.srcW - 1);
    c.roi.y = uni(0, c.srcH - 1);
    c.roi.width = uni(1, c.srcW + 3);   // may reach past the image: clipped
    c.roi.height = uni(1, c.srcH + 3);
    const double factors[] = {0.25, 1.0 / 3, 0.5, 0.73, 1.0, 1.5, 2.0, 2.37, 3.0, 4.0};
    // Three in four factors come from the list of simple values; the rest are drawn freely from
    // 0.2 to 4.
    c.xf = uni(0, 3) == 0 ? std::uniform_real_distribution<double>(0.2, 4.0)(rng) : factors[uni(0, 9)];
    c.yf = uni(0, 3) == 0 ? std::uniform_real_distribution<double>(0.2, 4.0)(rng) : factors[uni(0, 9)];
    c.mapping = uni(0, 5) == 0 ? 0 : 1;
    // With mapping 0 the same ratio is passed the other way up: 0.25 becomes a step of 4 source
    // pixels.
    if (c.mapping == 0) c.xf = 1.0 / c.xf, c.yf = 1.0 / c.yf;  // source steps
    c.dstSize = {uni(1, 90), uni(1, 90)};
    c.elemType = uni(0, 2);
    c.shape = kShapes[uni(0, 5)];
    c.srcPad = uni(0, 9);
    c.dstPad = uni(0, 9);
    c.flipped = uni(0, 3) == 0;
    if (uni(0, 5) == 0) {  // shifted positions, reaching past the region and the image
        c.xShift = std::uniform_real_distribution<double>(-6.0, 6.0)(rng);
        c.yShift = std::uniform_real_distribution<double>(-6.0, 6.0)(rng);
    }
    return c;
}

// Runs one case through a build and through the oracle; same status, same
// region record, same destination bytes (guards and skipped elements included).
void checkAgainstOracle(const ResizeBuildCase& bc, const RandomCase& c, std::mt19937& rng) {
    const ResizeBuild& build = *bc.build;
    const char* what = bc.name;
    const int32_t es = c.elemType == 1 ? 2 : c.elemType == 2 ? 4 : 1;
    const int32_t planes = c.shape.planar ? (c.shape.layout == 4 ? 4 : 3) : 1;
    const int32_t pixelElems = c.shape.planar ? 1 : c.shape.channels;
    std::vector<TestImage> srcs, dstsA, dstsB;
    const void* srcPtrs[4];
    void* dstA[4];
    void* dstB[4];
    // Must match the row length makeTestImage lays out. Ten pixels of three 16-bit channels with a
    // pad of 2 take 10 x 3 x 2 + 2 x 2 = 64 bytes.
    const int32_t dstRowBytes = c.dstSize.width * pixelElems * es + c.dstPad * es;
    for (int32_t k = 0; k < planes; ++k) {
        srcs.push_back(makeTestImage(rng, c.srcW, c.srcH, pixelElems * es, c.srcPad * es, c.flipped, c.elemType));
        dstsA.push_back(makeTestImage(rng, c.dstSize.width, c.dstSize.height, pixelElems * es, c.dstPad * es, false, 0));
    }
    // Both destinations begin with identical random bytes, so an element written by only one of
    // the two calls shows as a difference. The copy has its own storage, hence the dstB pointers
    // are taken afterwards.
    dstsB = dstsA;
    for (int32_t k = 0; k < planes; ++k) {
        srcPtrs[k] = srcs[k].row0();
        dstA[k] = dstsA[k].row0();
        dstB[k] = dstsB[k].row0();
    }
    const void* src = c.shape.planar ? static_cast<const void*>(srcPtrs) : srcPtrs[0];
    void* da = c.shape.planar ? static_cast<void*>(dstA) : dstA[0];
    void* db = c.shape.planar ? static_cast<void*>(dstB) : dstB[0];
    // Each call gets its own record because the core writes the clipped size into it.
    ImageRect roiA = c.roi, roiB = c.roi;
    // One step serves all planes, since they share size and padding. For a flipped image it is
    // negative and row0 points at the row stored last.
    const ImageStatus a = resizeCoreWith(build, src, c.srcW, c.srcH, srcs[0].step, &roiA, da, dstRowBytes, c.dstSize,
                                         c.xf, c.yf, c.xShift, c.yShift, c.shape.channels, c.shape.layout, c.elemType,
                                         c.shape.planar, c.kind, c.mapping);
    const ImageStatus b = oracleResizeCore(src, c.srcW, c.srcH, srcs[0].step, &roiB, db, dstRowBytes, c.dstSize, c.xf,
                                           c.yf, c.xShift, c.yShift, c.shape.channels, c.shape.layout, c.elemType,
                                           c.shape.planar, c.kind, c.mapping);
    SCOPED_TRACE(testing::Message() << what << " kind " << c.kind << " elem " << c.elemType << " src " << c.srcW << "x"
                                    << c.srcH << " roi " << c.roi.x << "," << c.roi.y << " " << c.roi.width << "x"
                                    << c.roi.height << " f " << c.xf << "," << c.yf << " map " << c.mapping << " ch "
                                    << c.shape.channels << "/" << c.shape.layout << "/" << c.shape.planar << " dst "
                                    << c.dstSize.width << "x" << c.dstSize.height << " flip " << c.flipped);
    ASSERT_EQ(int(a), int(b));
    EXPECT_EQ(roiA.width, roiB.width);
    EXPECT_EQ(roiA.height, roiB.height);
    // Nearest copies and fixed-point linear are exact in every build; the
    // rounding of cubic and six-tap and every float result may differ.
    const bool rounded = c.kind == 4 || c.kind == 16;
    // A build with slack 1 may be off by one in 8-bit cubic yet must match linear integers
    // exactly; the Sse3 row allows nothing, so it must equal the oracle bit for bit.
    const int32_t slack = rounded ? bc.roundingSlack : 0;
    const int32_t ulps = c.kind != 1 ? bc.floatUlps : 0;
    for (int32_t k = 0; k < planes; ++k)
        ASSERT_TRUE(sameElements(dstsA[k].bytes, dstsB[k].bytes, c.elemType, slack, ulps)) << "plane " << k;
}

class ResizeCoreBuilds : public testing::TestWithParam<ResizeBuildCase> {};

TEST_P(ResizeCoreBuilds, EqualsOracleOnRandomCases) {
    if (!GetParam().supported()) GTEST_SKIP() << "processor lacks " << GetParam().name;
    // A fixed seed, drawn on in the same way for each build, gives all of them the same 600 cases
    // and images, so failures can be compared between builds.
    std::mt19937 rng(20261216);
    for (int32_t kind : {1, 2, 4, 16})
        for (int n = 0; n < 150; ++n) {
            const RandomCase c = randomCase(rng, kind);
            checkAgainstOracle(GetParam(), c, rng);
            // A failed ASSERT inside the helper returns only from the helper; this stops the test
            // at the first bad case.
            if (testing::Test::HasFatalFailure()) return;
        }
}

INSTANTIATE_TEST_SUITE_P(Builds, ResizeCoreBuilds, testing::ValuesIn(kResizeBuildCases),
                         [](const testing::TestParamInfo<ResizeBuildCase>& i) { return std::string(i.param.name); });

// ---- Worked examples ----------------------------------------------------------------------------

ImageStatus core8u(const uint8_t* src, int32_t w, int32_t h, int32_t step, ImageRect* roi, uint8_t* dst, int32_t dstStep,
                   ImageSize dstSize, double xf, double yf, int32_t ch, int32_t kind) {
    // Fixes 8-bit interleaved elements, no shift and factors read as scales (mapping 1); ch serves
    // as both channels and layout, so all elements are processed.
    return resizeCore(src, w, h, step, roi, dst, dstStep, dstSize, xf, yf, 0, 0, ch, ch, 0, 0, kind, 1);
}

TEST(ResizeCore, ChecksInOrderAndWriteNothing) {
    uint8_t src[64] = {}, dst[64];
    std::memset(dst, 0xAB, sizeof(dst));
    const double nan = std::nan("");
    // Rows still carry faults that later rows test, so the status shows which check comes first:
    // the first row has a null source and also bad sizes, region, factors and kind. A row for a
    // new check belongs where the core makes that check, with only the earlier faults cleared. The
    // last two rows have no other fault and fail because 1 x 0.4 leaves less than half an output
    // pixel.
    struct Row {
        const uint8_t* src;
        uint8_t* dst;
        int32_t w, h;
        ImageRect roi;
        ImageSize dstSize;
        double xf, yf;
        int32_t kind, elem;
        ImageStatus expected;
    } rows[] = {
        {nullptr, dst, 0, 0, {-1, 0, 0, 0}, {0, 0}, 0, 0, 3, 0, ImageStatus::NullPointer},
        {src, dst, 0, 8, {-1, 0, 0, 0}, {0, 0}, 0, 0, 3, 0, ImageStatus::SizeError},
        {src, dst, 8, 8, {-1, 0, 4, 4}, {0, 0}, 0, 0, 3, 0, ImageStatus::SizeError},
        {src, dst, 8, 8, {0, 0, 0, 4}, {0, 0}, 0, 0, 3, 0, ImageStatus::SizeError},
        {src, dst, 8, 8, {8, 0, 4, 4}, {0, 0}, 0, 0, 3, 0, ImageStatus::RoiOutside},
        {src, dst, 8, 8, {0, 8, 4, 4}, {0, 0}, 0, 0, 3, 0, ImageStatus::RoiOutside},
        {src, dst, 8, 8, {0, 0, 4, 4}, {0, 4}, 0, 0, 3, 0, ImageStatus::SizeError},
        {src, dst, 8, 8, {0, 0, 4, 4}, {4, 4}, 0, 1, 3, 0, ImageStatus::BadFactor},
        {src, dst, 8, 8, {0, 0, 4, 4}, {4, 4}, nan, 1, 3, 0, ImageStatus::BadFactor},
        {src, dst, 8, 8, {0, 0, 4, 4}, {4, 4}, 1, HUGE_VAL, 3, 0, ImageStatus::BadFactor},
        {src, dst, 8, 8, {0, 0, 4, 4}, {4, 4}, 1, 1, 3, 0, ImageStatus::BadInterpolation},
        {src, dst, 8, 8, {0, 0, 4, 4}, {4, 4}, 1, 1, 8, 0, ImageStatus::BadInterpolation},
        {src, dst, 8, 8, {0, 0, 4, 4}, {4, 4}, 1, 1, 2, 3, ImageStatus::ElementTypeError},
        {src, dst, 8, 8, {0, 0, 1, 4}, {4, 4}, 0.4, 1, 2, 0, ImageStatus::RegionTooSmall},
        {src, dst, 8, 8, {0, 0, 4, 1}, {4, 4}, 1, 0.4, 2, 0, ImageStatus::RegionTooSmall},
    };
    // Every build makes the same checks in the same order.
    for (const ResizeBuildCase& bc : kResizeBuildCases) {
        if (!bc.supported()) continue;
        for (const Row& r : rows) {
            ImageRect roi = r.roi;
            const ImageStatus st = resizeCoreWith(*bc.build, r.src, r.w, r.h, 8, &roi, r.dst, 8, r.dstSize, r.xf, r.yf,
                                                  0, 0, 1, 1, r.elem, 0, r.kind, 1);
            EXPECT_EQ(int(st), int(r.expected)) << bc.name << " row " << (&r - rows);
            for (uint8_t b : dst) ASSERT_EQ(b, 0xAB);
        }
    }
}

TEST(ResizeCore, ClipsTheRegionRecordAndLowersKinds) {
    std::vector<uint8_t> src(16 * 16, 7), dst(64 * 64, 0);
    // Only column 15 of the 16 lies inside, so the width of 10 is cut to 1.
    ImageRect roi{15, 0, 10, 16};
    ASSERT_EQ(core8u(src.data(), 16, 16, 16, &roi, dst.data(), 64, {64, 64}, 1, 1, 1, 2), ImageStatus::Ok);
    EXPECT_EQ(roi.width, 1);
    // Six-tap on 7x7 runs as cubic, on 3x3 as linear, on 1 x n as nearest: same bytes as those kinds.
    struct Lowering {
        // The shorter side decides: 5 x 100 runs as cubic although it is 100 rows high.
        int32_t w, h, asKind;
    } lowerings[] = {{7, 7, 4}, {3, 3, 2}, {1, 10, 1}, {5, 100, 4}};
    std::mt19937 rng(5);
    for (const Lowering& l : lowerings) {
        std::vector<uint8_t> s(size_t(l.w) * l.h);
        for (auto& b : s) b = uint8_t(rng());
        std::vector<uint8_t> a(40 * 300, 1), b(40 * 300, 1);
        ImageRect r1{0, 0, l.w, l.h}, r2 = r1;
        ASSERT_EQ(core8u(s.data(), l.w, l.h, l.w, &r1, a.data(), 40, {40, 300}, 2.0, 2.0, 1, 16), ImageStatus::Ok);
        ASSERT_EQ(core8u(s.data(), l.w, l.h, l.w, &r2, b.data(), 40, {40, 300}, 2.0, 2.0, 1, l.asKind), ImageStatus::Ok);
        EXPECT_EQ(a, b) << l.w << "x" << l.h;
    }
}

TEST(ResizeCore, NearestPicksTheSourcePixelUnderEachCentre) {
    const uint8_t src[9] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Column x takes source column floor((x + 0.5) / factor). With 2.0, x = 2 gives 1.25, hence
    // 20; with 0.5, x = 0 gives 1.0, hence 20 rather than 10; with 3.0, x = 9 gives 3.17, hence
    // 40.
    struct Row {
        double factor;
        std::vector<uint8_t> expected;
    } rows[] = {
        {2.0, {10, 10, 20, 20, 30, 30, 40, 40, 50, 50}},
        {0.5, {20, 40, 60, 80}},
        {3.0, {10, 10, 10, 20, 20, 20, 30, 30, 30, 40}},
    };
    for (const Row& r : rows) {
        std::vector<uint8_t> dst(r.expected.size());
        ImageRect roi{0, 0, 9, 1};
        // A 9 x 2 image keeps the kind at nearest (under 2 rows would force it anyway).
        uint8_t img[18];
        std::memcpy(img, src, 9);
        std::memcpy(img + 9, src, 9);
        ASSERT_EQ(core8u(img, 9, 2, 9, &roi, dst.data(), 0, {int32_t(dst.size()), 1}, r.factor, 1.0, 1, 1),
                  ImageStatus::Ok);
        EXPECT_EQ(dst, r.expected) << r.factor;
    }
}

TEST(ResizeCore, LinearFactorOneReproducesTheRegionAndEndsOnTheLastPixel) {
    std::mt19937 rng(11);
    std::vector<uint8_t> src(100 * 100 * 3);
    for (auto& b : src) b = uint8_t(rng());
    std::vector<uint8_t> dst(100 * 100 * 3);
    ImageRect roi{0, 0, 100, 100};
    ASSERT_EQ(core8u(src.data(), 100, 100, 300, &roi, dst.data(), 300, {100, 100}, 1, 1, 3, 2), ImageStatus::Ok);
    EXPECT_EQ(dst, src);
    // Factor 2: 200 columns, the last one exactly on source column 99.
    std::vector<uint8_t> big(200 * 200 * 3);
    roi = {0, 0, 100, 100};
    // The columns are spread so that first and last meet the region's ends, a step of (100 - 1) /
    // (200 - 1) source columns; column 199 lands on 99 with nothing to blend.
    ASSERT_EQ(core8u(src.data(), 100, 100, 300, &roi, big.data(), 600, {200, 200}, 2, 2, 3, 2), ImageStatus::Ok);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(big[199 * 3 + c], src[99 * 3 + c]);
        EXPECT_EQ(big[size_t(199) * 600 + 199 * 3 + c], src[size_t(99) * 300 + 99 * 3 + c]);
    }
    // A destination of 150 columns cuts the same scale off: its columns equal the first 150.
    std::vector<uint8_t> cut(150 * 200 * 3);
    roi = {0, 0, 100, 100};
    // The step between samples comes from region and factor, not from the destination width, so a
    // narrower destination loses columns without rescaling the rest.
    ASSERT_EQ(core8u(src.data(), 100, 100, 300, &roi, cut.data(), 450, {150, 200}, 2, 2, 3, 2), ImageStatus::Ok);
    for (int y = 0; y < 200; y += 37) EXPECT_EQ(0, std::memcmp(&cut[size_t(y) * 450], &big[size_t(y) * 600], 450));
}

TEST(ResizeCore, LinearWorkedValues) {
    // Column weights (8192, 8192) between 0 and 255 on two rows blended at 8192: 128.
    const uint8_t src[4] = {0, 255, 0, 255};
    uint8_t dst[3] = {};
    ImageRect roi{0, 0, 2, 2};
    // 2x2 region at factor 1.5: output (1, 1) lies at (0.5, 0.5).
    uint8_t out[9] = {};
    ASSERT_EQ(core8u(src, 2, 2, 2, &roi, out, 3, {3, 3}, 1.5, 1.5, 1, 2), ImageStatus::Ok);
    EXPECT_EQ(out[4], 128);
    // Equal parts of 0 and 1 give 0.5, which must become 1. The 127.5 above, rounded to 128, would
    // fit ties to even as well; this one shows that halves go up.
    const uint8_t ones[4] = {0, 1, 0, 1};
    roi = {0, 0, 2, 2};
    ASSERT_EQ(core8u(ones, 2, 2, 2, &roi, out, 3, {3, 3}, 1.5, 1.5, 1, 2), ImageStatus::Ok);
    EXPECT_EQ(out[4], 1);
    (void)dst;
}

TEST(ResizeCore, CubicAndSixTapWorkedValues) {
    // Cubic 0, 0, 255, 255 at t = 0.5 gives 128; 0, 255, 255, 0 gives 286.875 -> 255.
    const ResizeRowTable& rows = kResizeRowTableSse3;
    const uint8_t a[4] = {0, 0, 255, 255}, b[4] = {0, 255, 255, 0}, c[4] = {255, 0, 0, 255};
    // At t = 0.5 the weights are -1/16, 9/16, 9/16, -1/16. The third row, 255, 0, 0, 255, gives
    // -31.875 and must clamp to 0, the counterpart of the overshoot at the top.
    for (const auto& row : {std::make_pair(a, 128), std::make_pair(b, 255), std::make_pair(c, 0)}) {
        alignas(32) float bufs[4][8];
        void* const bp[4] = {bufs[0], bufs[1], bufs[2], bufs[3]};
        const int32_t yIndex[1] = {0}, xIndex[1] = {1};
        alignas(16) const float yFrac[1] = {0.0f}, xFrac[4] = {0.5f};
        uint8_t img[4 * 4];
        for (int r = 0; r < 4; ++r) std::memcpy(img + 4 * r, row.first, 4);
        uint8_t out = 0;
        // img + 4 is the second of four equal rows and xIndex 1 the second column, which leaves
        // one neighbour before and two after in each direction for the four taps. With yFrac 0 and
        // equal rows, only the horizontal weights matter.
        rows.cubic[3](img + 4, &out, 4, 1, 1, 1, yIndex, xIndex, yFrac, xFrac, bp, 0, 0);
        EXPECT_EQ(out, row.second);
    }
    // Six-tap on a constant image keeps the constant, edges and corners included.
    std::vector<uint8_t> flat(20 * 20 * 4, 77), out(37 * 37 * 4, 0);
    ImageRect roi{0, 0, 20, 20};
    // 20 x 1.85 = 37, so the output fills the whole destination and its starting zeros would
    // expose a pixel left out. A constant survives only if the weights sum to one.
    ASSERT_EQ(core8u(flat.data(), 20, 20, 80, &roi, out.data(), 37 * 4, {37, 37}, 1.85, 1.85, 4, 16), ImageStatus::Ok);
    for (uint8_t v : out) ASSERT_EQ(v, 77);
}

TEST(ResizeCore, ChannelsFourLayoutThreeKeepsTheFourthElement) {
    std::mt19937 rng(3);
    std::vector<uint8_t> src(12 * 12 * 4);
    for (auto& b : src) b = uint8_t(rng());
    for (int32_t kind : {1, 2, 4, 16}) {
        std::vector<uint8_t> dst(30 * 30 * 4, 0xEE);
        ImageRect roi{0, 0, 12, 12};
        ASSERT_EQ(resizeCore(src.data(), 12, 12, 48, &roi, dst.data(), 120, {30, 30}, 2.5, 2.5, 0, 0, 4, 3, 0, 0, kind, 1),
                  ImageStatus::Ok);
        for (size_t i = 3; i < dst.size(); i += 4) ASSERT_EQ(dst[i], 0xEE) << kind;
    }
}

TEST(ResizeCore, LanczosTableMatchesTheKernel) {
    for (int i = 0; i <= 300; ++i) {
        const double x = i / 100.0;
        const double exact = i == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x) * std::sin(M_PI * x / 3) / (M_PI * x / 3);
        EXPECT_NEAR(lanczos3Table[i], exact, 1e-7) << i;
    }
    for (int i : {100, 200, 300, 301, 302, 303, 304}) EXPECT_EQ(lanczos3Table[i], 0.0f);
    // The six weights of any fraction sum to one.
    const float fracs[3] = {0.0f, 0.25f, 0.999f};
    float w[18];
    buildSixTapCoefficients(fracs, 3, w, lanczos3Table);
    // At fraction 0 the sample sits on a pixel, and the third of its six taps, the one for that
    // pixel, carries the whole weight.
    EXPECT_NEAR(w[2], 1.0f, 1e-6);
    for (int n = 0; n < 3; ++n) {
        float s = 0;
        for (int k = 0; k < 6; ++k) s += w[6 * n + k];
        EXPECT_NEAR(s, 1.0f, 1e-6);
    }
}

TEST(ResizeCore, AllocationFailureWritesNothing) {
    // A destination far larger than memory allows gives -9 and leaves dst as it was.
    std::vector<uint8_t> src(16 * 16, 1);
    uint8_t dst[16];
    std::memset(dst, 0x5A, sizeof(dst));
    ImageRect roi{0, 0, 16, 16};
    // The factor of 1e9 asks for 16e9 columns, cut to the INT32_MAX of the destination. The call
    // has to fail before it touches a pixel, since dst holds only 16 bytes.
    const ImageStatus st = resizeCore(src.data(), 16, 16, 16, &roi, dst, 16, {INT32_MAX, 1}, 1e9, 1, 0, 0, 4, 4, 0, 0, 2, 1);
    EXPECT_EQ(st, ImageStatus::NoMemory);
    for (uint8_t b : dst) EXPECT_EQ(b, 0x5A);
}

// Positions kept inside the source, on every build: the forced single sample
// of a region under one output pixel stays in the region, shifted positions
// (any value, NaN included) stay in the image, and offsets that do not fit the
// 32-bit tables are refused before anything is read.
TEST(ResizeCore, PositionsStayInsideTheSource) {
    const uint8_t img[2][8] = {{10, 20, 30, 40, 50, 60, 70, 80}, {11, 21, 31, 41, 51, 61, 71, 81}};
    for (const ResizeBuildCase& bc : kResizeBuildCases) {
        if (!bc.supported()) continue;
        SCOPED_TRACE(bc.name);
        // One pixel with factor 0.5: one output at position (1.0, 1.0), one past the region both ways.
        uint8_t out = 0;
        // The region holds only column 2 of row 0. Position (1.0, 1.0) unclamped would read column
        // 3 of row 1, which is 41; held to the region it is 30.
        ImageRect roi{2, 0, 1, 1};
        ASSERT_EQ(resizeCoreWith(*bc.build, img, 8, 2, 8, &roi, &out, 1, {1, 1}, 0.5, 0.5, 0, 0, 1, 1, 0, 0, 1, 1),
                  ImageStatus::Ok);
        EXPECT_EQ(out, 30);
        // Shifts far outside the image read its edge columns.
        const struct {
            // Clamping is to the image, not the region: columns 2..5 would give 30 or 60, but the
            // edges 10 and 80 are expected. 1e12 and -1e300 do not fit an int32, so the range must
            // be settled before conversion, and NaN falls to column 0.
            double shift;
            uint8_t expected;
        } shifts[] = {{-100.0, 10}, {1e12, 80}, {-1e300, 10}, {std::nan(""), 10}};
        for (const auto& sh : shifts)
            for (int32_t kind : {1, 2}) {
                uint8_t o[2] = {0, 0};
                roi = {2, 0, 4, 2};
                ASSERT_EQ(resizeCoreWith(*bc.build, img, 8, 2, 8, &roi, o, 2, {1, 1}, 1.0, 1.0, sh.shift, 0, 1, 1, 0, 0,
                                         kind, 1),
                          ImageStatus::Ok);
                EXPECT_EQ(o[0], sh.expected) << sh.shift << " kind " << kind;
            }
        // A row step of 2^30 bytes: the third region row lies 2^31 bytes on, beyond the int32 tables.
        uint8_t guard[6] = {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
        roi = {0, 0, 2, 3};
        // img has only two short rows while the call names three of 2^30 bytes, so the refusal
        // must come before any read. Row 2 would start at 2 x 2^30 = 2147483648, one above
        // INT32_MAX.
        EXPECT_EQ(resizeCoreWith(*bc.build, img, 8, 3, 1 << 30, &roi, guard, 2, {2, 3}, 1.0, 1.0, 0, 0, 1, 1, 0, 0, 1, 1),
                  ImageStatus::SizeError);
        for (uint8_t b : guard) EXPECT_EQ(b, 0xAB);
    }
}

}  // namespace
