// sse41_test.cpp: the SSE4.1 build's own vectors: its sum orders (six-tap
// column pairs, area-average lanes), its conversions (six-tap and four-tap
// stores of NaN and out-of-range sums, truncating 16-bit linear rows), the
// six-tap weights, and the level-4 wrappers' choice of build and statuses in
// check order. The random comparisons with the oracle run in the shared
// suites (resize_core_test, supersample_test).
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

#define SKIP_WITHOUT_SSE41() \
    if (!hasSse41()) GTEST_SKIP() << "processor lacks SSE4.1: SSE4.1 build not tested here"

const ResizeRowTable& sse41Rows() { return *kResizeBuildSse41.rows; }

// Six float rows of `width` values, 16-byte aligned.
struct Rows {
    std::vector<float> store;
    void* bufs[6];
    explicit Rows(int32_t width) : store(6 * (size_t(width) + 4) + 4) {
        for (int k = 0; k < 6; ++k) bufs[k] = store.data() + k * (size_t(width) + 4);
    }
};

// One output pixel of an unclamped six-tap member: a 6 x 6 source whose
// pixel (2, 2) holds `sample`, horizontal weights (0, 0, 1, 0, 0, 0) and
// vertical weight `weight` on row 2, so the vertical sum is sample x weight.
template <typename T>
T sixTapOne(int slot, T sample, float weight) {
    T src[36] = {};
    src[2 * 6 + 2] = sample;
    const int32_t yIndex[1] = {2 * 6}, xIndex[1] = {2};
    alignas(16) const float xc[6] = {0, 0, 1, 0, 0, 0};
    alignas(16) const float yc[6] = {0, 0, weight, 0, 0, 0};
    Rows rows(1);
    T out[1] = {};
    sse41Rows().sixTapInner[slot - kSlotSixTapInner](src, out, 6, 1, 1, 1, yIndex, xIndex, yc, xc, rows.bufs, 1, 1);
    return out[0];
}

// ---- Six-tap -------------------------------------------------------------------------------------

TEST(Sse41SixTap, WeightsAtCentreAndMidpoint) {
    alignas(16) const float fr[3] = {0.0f, 0.5f, 0.25f};
    alignas(16) float w[18 + 2];
    w[18] = w[19] = -7.0f;
    buildSixTapCoefficients(fr, 3, w, lanczos3Table);
    const float centre[6] = {0, 0, 1, 0, 0, 0};
    const double half[6] = {0.024457, -0.135870, 0.611413, 0.611413, -0.135870, 0.024457};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(w[k], centre[k]) << k;
        EXPECT_NEAR(w[6 + k], half[k], 1e-6) << k;
    }
    EXPECT_EQ(w[18], -7.0f);  // an odd count writes exactly 6 x count values
}

// Even and odd taps are added apart; order A (q0 + q4) + q2 for columns whose
// weights start on a 16-byte boundary and for a last column of an odd run,
// order B (q0 + q2) + q4 for the others. Taps 2^24, 1, 2 at pixels x - 2, x, x + 2:
// A gives 2^24 + 4, B 2^24 + 2 (ties to even); the SSE3 pairwise sum 2^24 + 2.
TEST(Sse41SixTap, OneChannelColumnsAlternateTheirEvenTapOrder) {
    SKIP_WITHOUT_SSE41();
    for (int32_t width : {3, 4}) {
        std::vector<float> src(6 * 6, 0.0f);
        src[2 * 6 + 0] = 16777216.0f, src[2 * 6 + 2] = 1.0f, src[2 * 6 + 4] = 2.0f;
        const int32_t yIndex[1] = {2 * 6};
        std::vector<int32_t> xIndex(width, 2);
        alignas(16) float xc[6 * 4];
        for (float& c : xc) c = 1.0f;
        alignas(16) const float yc[6] = {0, 0, 1, 0, 0, 0};
        Rows rows(width);
        std::vector<float> out(width, -1.0f);
        sse41Rows().sixTapInner[54 - kSlotSixTapInner](src.data(), out.data(), 6, width, width, 1, yIndex,
                                                       xIndex.data(), yc, xc, rows.bufs, 1, 1);
        const float a = 16777220.0f, b = 16777218.0f;
        const std::vector<float> expected = width == 3 ? std::vector<float>{a, b, a} : std::vector<float>{a, b, a, b};
        EXPECT_EQ(out, expected) << "width " << width;
    }
}

// Integer stores: sum + (0.5 + 2^-23) truncated; a NaN or out-of-range sum
// converts to INT_MIN and stores the lowest value; 16-bit signed sums round
// half away from zero.
TEST(Sse41SixTap, StoresRoundTruncateAndSendOverflowToTheLowestValue) {
    SKIP_WITHOUT_SSE41();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        uint8_t sample;
        float weight;
        int expected;
    } u8[] = {{5, 0.5f, 3}, {200, 1.5035f, 255}, {1, -0.4f, 0}, {254, 1.0f, 254}, {1, 0.49999988f, 1},
              {1, 0.49999982f, 0}, {5, nan, 0}, {5, 1e30f, 0}};
    for (const auto& r : u8) EXPECT_EQ(int(sixTapOne<uint8_t>(52, r.sample, r.weight)), r.expected) << r.weight;
    const struct {
        int16_t sample;
        float weight;
        int expected;
    } s16[] = {{-5, 0.5f, -3}, {-1, 0.5f, -1}, {-1, 0.4f, 0}, {5, 0.5f, 3}, {-2, 1.0f, -2},
               {-20000, 2.0f, -32768}, {20000, 2.0f, 32767}, {5, nan, -32768}, {5, 1e30f, -32768}};
    for (const auto& r : s16) EXPECT_EQ(int(sixTapOne<int16_t>(55, r.sample, r.weight)), r.expected) << r.weight;
    EXPECT_EQ(int(sixTapOne<uint16_t>(53, 7000, 10.0f)), 65535);
    EXPECT_EQ(int(sixTapOne<uint16_t>(53, 1, -1.0f)), 0);
    EXPECT_TRUE(std::isnan(sixTapOne<float>(54, 1.0f, nan)));
}

// ---- Four-tap ------------------------------------------------------------------------------------

// One output of a four-tap member: the anchor pixel of a 4 x 4 source holds
// `sample`, horizontal weights (0, 1, 0, 0) and vertical (0, weight, 0, 0).
template <typename T>
T fourTapOne(int slot, T sample, float weight) {
    T src[16] = {};
    src[1 * 4 + 1] = sample;
    const int32_t yIndex[1] = {4}, xIndex[1] = {1};
    alignas(16) const float xw[4] = {0, 1, 0, 0};
    alignas(16) const float yw[4] = {0, weight, 0, 0};
    alignas(16) float store[4][8] = {};
    void* const bufs[4] = {store[0], store[1], store[2], store[3]};
    T out[1] = {};
    sse41Rows().fourTap[slot - kSlotFourTap](src, out, 4, 1, 1, 1, yIndex, xIndex, yw, xw, bufs, 1, 1);
    return out[0];
}

TEST(Sse41FourTap, StoresRoundToEvenAndSendOverflowToTheLowestValue) {
    SKIP_WITHOUT_SSE41();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int16_t sample;
        float weight;
        int u8, s16;
    } rows[] = {{255, 0.5f, 128, 128}, {253, 0.5f, 126, 126}, {32, -0.1f, 0, -3}, {100, 3.0f, 255, 300},
                {100, 1e8f, 0, -32768}, {100, -1e8f, 0, -32768}, {100, nan, 0, -32768}};
    for (const auto& r : rows) {
        EXPECT_EQ(int(fourTapOne<uint8_t>(40, uint8_t(r.sample), r.weight)), r.u8) << r.sample << " x " << r.weight;
        EXPECT_EQ(int(fourTapOne<int16_t>(43, r.sample, r.weight)), r.s16) << r.sample << " x " << r.weight;
    }
    EXPECT_EQ(int(fourTapOne<uint16_t>(41, 100, 1e8f)), 0);
    EXPECT_EQ(int(fourTapOne<uint16_t>(41, 60000, 1.5f)), 65535);
}

// ---- Second linear family ------------------------------------------------------------------------

// 16-bit rows from float fractions: unsigned results truncate, signed ones
// round half away from zero: samples 100 and 101 at fraction 0.7 give 100 and 101.
TEST(Sse41LinearFloatRows, SixteenBitUnsignedTruncatesSignedRounds) {
    SKIP_WITHOUT_SSE41();
    const int32_t yIndex[1] = {0}, xIndex[1] = {0};
    alignas(16) const float xw[1] = {0.7f}, yw[1] = {0.0f};
    alignas(16) float b0[8] = {}, b1[8] = {};
    const uint16_t u[4] = {100, 101, 100, 101};
    uint16_t uo[1] = {};
    sse41Rows().linear[29 - kSlotLinear](u, uo, 2, 1, 1, 1, yIndex, xIndex, yw, xw, b0, b1, 1, 1);
    EXPECT_EQ(uo[0], 100);
    const int16_t s[4] = {100, 101, 100, 101};
    int16_t so[1] = {};
    sse41Rows().linear[31 - kSlotLinear](s, so, 2, 1, 1, 1, yIndex, xIndex, yw, xw, b0, b1, 1, 1);
    EXPECT_EQ(so[0], 101);
    const uint16_t top[4] = {65535, 65535, 65535, 65535};
    sse41Rows().linear[29 - kSlotLinear](top, uo, 2, 1, 1, 1, yIndex, xIndex, yw, xw, b0, b1, 1, 1);
    EXPECT_EQ(uo[0], 65535);
}

// ---- Area averages -------------------------------------------------------------------------------

ImageStatus shrinkSse41(const void* src, int32_t w, int32_t h, int32_t step, void* dst, int32_t dstStep,
                        ImageSize dstSize, double xf, double yf, int32_t ch, int32_t elem) {
    ImageRect roi{0, 0, w, h};
    return resizeSupersampleCoreWith(kResizeBuildSse41, src, {w, h}, step, &roi, dst, dstStep, dstSize, xf, yf, ch,
                                     ch, elem, 0);
}

// Four channels, a group of 8 pixels: lane l takes pixels l and 4 + l, then
// (L0 + L1) + (L2 + L3). Channel 0 holds 2^24, 1, 1, ...: lanes 2^24, 2, 2, 2
// sum to 2^24 + 6, where one-by-one addition would lose every 1.
TEST(Sse41Supersample, FourChannelGroupsSumInLanes) {
    SKIP_WITHOUT_SSE41();
    float src[8 * 4];
    for (int p = 0; p < 8; ++p)
        for (int c = 0; c < 4; ++c) src[4 * p + c] = c == 0 ? (p == 0 ? 16777216.0f : 1.0f) : float(p + c);
    float out[4] = {};
    ASSERT_EQ(shrinkSse41(src, 8, 1, sizeof(src), out, sizeof(out), {1, 1}, 0.125, 1.0, 4, 2), ImageStatus::Ok);
    EXPECT_EQ(out[0], float((16777216.0 + 6.0) * 0.125));
    EXPECT_EQ(out[1], float((1 + 2 + 3 + 4 + 5 + 6 + 7 + 8) * 0.125));
}

// One channel, whole x with fractional y (mode 1): groups add one by one, so
// 2^24 followed by seven 1s stays 2^24 (the blocked order would give 2^24 + 6).
TEST(Sse41Supersample, OneChannelGroupsOfFractionalRowsAddOneByOne) {
    SKIP_WITHOUT_SSE41();
    float src[2 * 8] = {16777216.0f, 1, 1, 1, 1, 1, 1, 1};  // second row zero
    float out[1] = {};
    const double yf = 2.0 / 3.0;
    ASSERT_EQ(shrinkSse41(src, 8, 2, 8 * sizeof(float), out, sizeof(out), {1, 1}, 0.125, yf, 1, 2), ImageStatus::Ok);
    EXPECT_EQ(out[0], float(16777216.0 * (0.125 * yf)));
}

// 8-bit worked values: (10, 20, 30, 40 / 50, 60, 70, 82) at 1/2 gives 35 and
// 56 (55.5 rounds up); 10..50 at x 0.4 gives windows 45 and 105, so 18 and 42.
TEST(Sse41Supersample, WorkedValues) {
    SKIP_WITHOUT_SSE41();
    const uint8_t two[8] = {10, 20, 30, 40, 50, 60, 70, 82};
    uint8_t out[2] = {};
    ASSERT_EQ(shrinkSse41(two, 4, 2, 4, out, 2, {2, 1}, 0.5, 0.5, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out[0], 35);
    EXPECT_EQ(out[1], 56);
    const uint8_t row[5] = {10, 20, 30, 40, 50};
    ASSERT_EQ(shrinkSse41(row, 5, 1, 5, out, 2, {2, 1}, 0.4, 1.0, 1, 0), ImageStatus::Ok);
    EXPECT_EQ(out[0], 18);
    EXPECT_EQ(out[1], 42);
    const uint16_t wide[4] = {65535, 65535, 1, 2};
    uint16_t o16[2] = {};
    ASSERT_EQ(shrinkSse41(wide, 4, 1, 8, o16, 4, {2, 1}, 0.5, 1.0, 1, 1), ImageStatus::Ok);
    EXPECT_EQ(o16[0], 65535);
    EXPECT_EQ(o16[1], 2);
}

// The 8-bit three- and four-channel kernels sum all channels of a cell in one
// register; the 16-bit ones channel by channel. Same samples, same results.
TEST(Sse41Supersample, ByteLanesEqualTheChannelByChannelSums) {
    SKIP_WITHOUT_SSE41();
    for (int32_t ch : {3, 4})
        for (double xf : {0.11, 0.23, 0.4, 1.0 / 9})
            for (double yf : {0.37, 0.5}) {
                const int32_t w = 200, h = 40;
                std::vector<uint8_t> s8(size_t(w) * h * ch);
                for (size_t i = 0; i < s8.size(); ++i) s8[i] = uint8_t((i * 7919) >> 3);
                const std::vector<uint16_t> s16(s8.begin(), s8.end());
                std::vector<uint8_t> o8(64 * 32 * 4, 0);
                std::vector<uint16_t> o16(64 * 32 * 4, 0);
                ASSERT_EQ(shrinkSse41(s8.data(), w, h, w * ch, o8.data(), 64 * ch, {64, 32}, xf, yf, ch, 0),
                          ImageStatus::Ok);
                ASSERT_EQ(shrinkSse41(s16.data(), w, h, 2 * w * ch, o16.data(), 2 * 64 * ch, {64, 32}, xf, yf, ch, 1),
                          ImageStatus::Ok);
                EXPECT_EQ(std::vector<uint16_t>(o8.begin(), o8.end()), o16) << ch << " " << xf << " " << yf;
            }
}

// Areas that would reach past the image's last row or column: each source
// image ends its buffer exactly (AddressSanitizer sees a read past it), and a
// constant image stays constant because a cut cell averages what it has.
TEST(Sse41Supersample, CutCellsReadNothingPastTheImage) {
    SKIP_WITHOUT_SSE41();
    const struct {
        int32_t w, h, ch, elem;
        double xf, yf;
    } cases[] = {{5, 5, 3, 0, 0.12, 0.12}, {7, 3, 4, 0, 0.3, 0.3}, {2, 9, 1, 1, 0.3, 0.21}, {9, 2, 4, 2, 0.21, 0.3},
                 {11, 5, 3, 2, 0.19, 0.4}};
    for (const auto& c : cases) {
        const int32_t es = c.elem == 1 ? 2 : c.elem == 2 ? 4 : 1, rowBytes = c.w * c.ch * es;
        std::vector<uint8_t> src(size_t(rowBytes) * c.h);
        for (size_t i = 0; i < src.size(); i += es) {
            if (c.elem == 2) {
                const float v = 9.0f;
                std::memcpy(&src[i], &v, 4);
            } else {
                src[i] = 9;
            }
        }
        std::vector<uint8_t> dst(64, 0);
        ASSERT_EQ(shrinkSse41(src.data(), c.w, c.h, rowBytes, dst.data(), 16, {1, 1}, c.xf, c.yf, c.ch, c.elem),
                  ImageStatus::Ok);
        for (int32_t k = 0; k < c.ch; ++k) {
            double v = dst[size_t(k) * es];
            if (c.elem == 1) v = dst[2 * k] | dst[2 * k + 1] << 8;
            if (c.elem == 2) {
                float f;
                std::memcpy(&f, &dst[4 * k], 4);
                v = f;
            }
            EXPECT_NEAR(v, 9.0, 1e-5) << c.w << "x" << c.h << " channel " << k;
        }
    }
}

// ---- Level 4 -------------------------------------------------------------------------------------

// The level-4 wrappers run this build: same bytes as its cores.
TEST(Sse41Level, WrappersRunTheSse41Build) {
    SKIP_WITHOUT_SSE41();
    std::vector<uint8_t> src(40 * 30 * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + i / 7);
    for (int32_t kind : {1, 2, 4, 8, 16}) {
        const double f = kind == 8 ? 0.4 : 1.7;
        const ImageSize dstSize{70, 55};
        std::vector<uint8_t> viaLevel(70 * 55 * 4, 0), viaCore(70 * 55 * 4, 0);
        const ImageRect roi{3, 2, 33, 25};
        {
            LevelGuard level(4);
            ASSERT_EQ(resize8uC4(src.data(), {40, 30}, 160, &roi, viaLevel.data(), 280, dstSize, f, f, kind),
                      ImageStatus::Ok);
        }
        ImageRect copy = roi;
        const ImageStatus st =
            kind == 8 ? resizeSupersampleCoreWith(kResizeBuildSse41, src.data(), {40, 30}, 160, &copy, viaCore.data(),
                                                  280, dstSize, f, f, 4, 4, 0, 0)
                      : resizeCoreWith(kResizeBuildSse41, src.data(), 40, 30, 160, &copy, viaCore.data(), 280, dstSize,
                                       f, f, 0.0, 0.0, 4, 4, 0, 0, kind, 1);
        ASSERT_EQ(st, ImageStatus::Ok);
        EXPECT_EQ(viaLevel, viaCore) << "kind " << kind;
    }
}

// Statuses in check order through the level-4 wrappers; nothing written.
TEST(Sse41Level, StatusesInCheckOrder) {
    SKIP_WITHOUT_SSE41();
    LevelGuard level(4);
    uint8_t src[64] = {}, dst[64];
    std::memset(dst, 0xAB, sizeof(dst));
    const struct {
        ImageSize size;
        ImageRect roi;
        ImageSize dstSize;
        double xf, yf;
        int32_t kind;
        ImageStatus expected;
    } rows[] = {
        {{0, 4}, {0, 0, 1, 1}, {2, 2}, 1, 1, 2, ImageStatus::SizeError},
        {{4, 4}, {-1, 0, 1, 1}, {2, 2}, 1, 1, 2, ImageStatus::SizeError},
        {{4, 4}, {0, 0, 0, 1}, {2, 2}, 1, 1, 2, ImageStatus::SizeError},
        {{4, 4}, {4, 0, 1, 1}, {2, 2}, 1, 1, 2, ImageStatus::RoiOutside},
        {{4, 4}, {0, 0, 1, 1}, {0, 2}, 1, 1, 2, ImageStatus::SizeError},
        {{4, 4}, {0, 0, 1, 1}, {2, 2}, 0, 1, 2, ImageStatus::BadFactor},
        {{4, 4}, {0, 0, 1, 1}, {2, 2}, 1, -1, 8, ImageStatus::BadFactor},
        {{4, 4}, {0, 0, 1, 1}, {2, 2}, 1, 1, 3, ImageStatus::BadInterpolation},
        {{4, 4}, {0, 0, 1, 1}, {2, 2}, 2, 2, 8, ImageStatus::BadInterpolation},
        {{4, 4}, {0, 0, 4, 4}, {2, 2}, 0.1, 1, 2, ImageStatus::RegionTooSmall},
        {{4, 4}, {0, 0, 4, 4}, {2, 2}, 0.1, 1, 8, ImageStatus::RegionTooSmall},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(resize8uC1(src, r.size, 4, &r.roi, dst, 4, r.dstSize, r.xf, r.yf, r.kind), r.expected)
            << "row " << (&r - rows);
        for (uint8_t b : dst) ASSERT_EQ(b, 0xAB);
    }
    const ImageRect roi{0, 0, 1, 1};
    EXPECT_EQ(resize8uC3(nullptr, {4, 4}, 12, &roi, dst, 12, {2, 2}, 1, 1, 2), ImageStatus::NullPointer);
    EXPECT_EQ(resize8uC3(src, {4, 4}, 12, &roi, nullptr, 12, {2, 2}, 1, 1, 8), ImageStatus::NullPointer);
}

}  // namespace
