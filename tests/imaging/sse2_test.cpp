// sse2_test.cpp: the SSE2 build's own numeric rules: double-precision
// rounding of every integer store (halves up, 16-bit signed away from zero),
// tap-order sums, the cubic's true division. The shared oracle suites run the
// whole build through the cores (kResizeBuildCases).
#include "imaging/imaging_internal.h"
#include "imaging/row_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

const ResizeRowTable& rows() { return kResizeRowTableSse2; }

TEST(Sse2Rows, SlotsMatchTheSse3TableWhereTheResultsAreTheSame) {
    // Nearest members are the SSE3 ones; every slot of the SSE3 table is filled here too.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(rows().nearest[i], kResizeRowTableSse3.nearest[i]) << i;
    const void* const* a = reinterpret_cast<const void* const*>(&rows());
    const void* const* b = reinterpret_cast<const void* const*>(&kResizeRowTableSse3);
    for (size_t i = 0; i < sizeof(ResizeRowTable) / sizeof(void*); ++i) EXPECT_EQ(a[i] != nullptr, b[i] != nullptr) << i;
}

TEST(Sse2Rows, LinearRounding) {
    // 8-bit halfway values round up; identity weights reproduce the sample.
    const uint8_t one[4] = {1, 2, 1, 2}, top[4] = {254, 255, 254, 255}, same[4] = {77, 3, 9, 9};
    EXPECT_EQ(linearFixedOne<uint8_t>(rows(), 20, one, 8192, 8192, 0), 2);
    EXPECT_EQ(linearFixedOne<uint8_t>(rows(), 20, top, 8192, 8192, 0), 255);
    EXPECT_EQ(linearFixedOne<uint8_t>(rows(), 28, same, 16384, 0, 0), 77);
    // Fixed-point 16s rounds halves up, the float set away from zero.
    const int16_t neg[4] = {-1, -2, -1, -2}, pos[4] = {1, 2, 1, 2};
    EXPECT_EQ(linearFixedOne<int16_t>(rows(), 23, neg, 8192, 8192, 0), -1);
    EXPECT_EQ((linearFloatOne<int16_t, float>(rows(), 31, neg, 0.5f, 0.0f)), -2);
    EXPECT_EQ(linearFixedOne<int16_t>(rows(), 23, pos, 8192, 8192, 0), 2);
    EXPECT_EQ((linearFloatOne<int16_t, float>(rows(), 31, pos, 0.5f, 0.0f)), 2);
    // Float-set 16u: 2.5 stores 3; weights outside 0..1 clamp.
    const uint16_t u[4] = {2, 3, 2, 3}, wide[4] = {0, 35000, 0, 35000}, small[4] = {0, 3, 0, 3};
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, u, 0.5f, 0.0f)), 3);
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, wide, 2.0f, 0.0f)), 65535);
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, small, -1.0f, 0.0f)), 0);
    const int16_t s[4] = {0, 20000, 0, 20000};
    EXPECT_EQ((linearFloatOne<int16_t, float>(rows(), 31, s, -2.0f, 0.0f)), -32768);
    // Where the single-precision sum of the SSE3 kernels rounds across an integer, the double one does not:
    // v = 0.5 - 2^-23 stays 0 here (0.99999998) and becomes 1 at SSE3 (exactly 1.0f).
    const uint16_t z[4] = {0, 1, 0, 1};
    const float below = 0.5f - 0x1p-23f;
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, z, below, 0.0f)), 0);
    EXPECT_EQ((linearFloatOne<uint16_t, float>(kResizeRowTableSse3, 29, z, below, 0.0f)), 1);
}

TEST(Sse2Rows, FourTapRoundsHalvesUpAndSignedAwayFromZero) {
    const uint8_t a[4] = {0, 2, 3, 0}, b[4] = {0, 255, 0, 0}, c[4] = {0, 1, 0, 0};
    const float half[4] = {0, 0.5f, 0.5f, 0}, overshoot[4] = {0, 1.0028f, 0, 0}, negative[4] = {0, -0.4f, 0, 0};
    EXPECT_EQ(fourTapOne<uint8_t>(rows(), 40, a, half), 3);   // 2.5
    EXPECT_EQ(fourTapOne<uint8_t>(rows(), 40, b, overshoot), 255);  // 255.7
    EXPECT_EQ(fourTapOne<uint8_t>(rows(), 40, c, negative), 0);     // -0.4
    const int16_t n[4] = {0, -2, -3, 0}, p[4] = {0, 2, 3, 0}, big[4] = {0, -20000, -20000, 0};
    const float sum[4] = {0, 1, 1, 0};
    EXPECT_EQ(fourTapOne<int16_t>(rows(), 43, n, half), -3);
    EXPECT_EQ(fourTapOne<int16_t>(rows(), 43, p, half), 3);
    EXPECT_EQ(fourTapOne<int16_t>(rows(), 43, big, sum), -32768);
    // The SSE3 members round ties to even.
    EXPECT_EQ(fourTapOne<uint8_t>(kResizeRowTableSse3, 40, a, half), 2);
}

TEST(Sse2Rows, SixTapStores) {
    struct Case {
        float sum;
        int expected;
    };
    const Case u8[] = {{254.5f, 255}, {254.4998f, 254}, {0.4999999f, 1}, {-0.7f, 0}, {300.2f, 255}};
    for (const Case& c : u8) EXPECT_EQ(sixTapOne<uint8_t>(rows(), 52, 1, c.sum), c.expected) << c.sum;
    const Case s16[] = {{2.5f, 3},   {-2.5f, -3},      {-0.4f, 0},          {-0.5f, -1},
                        {-1.7f, -2}, {40000.0f, 32767}, {-40000.0f, -32768}};
    for (const Case& c : s16) EXPECT_EQ(sixTapOne<int16_t>(rows(), 55, 1, c.sum), c.expected) << c.sum;
    // A negative sample keeps its value through identity weights.
    EXPECT_EQ(sixTapOne<int16_t>(rows(), 55, -3, 1.0f), -3);
    EXPECT_EQ(sixTapOne<int16_t>(rows(), 55, int16_t(-32768), 1.0f), -32768);
}

TEST(Sse2Rows, CubicValues) {
    const float ramp[4] = {0, 0, 255, 255}, bump[4] = {0, 255, 255, 0}, dip[4] = {255, 0, 0, 255},
                last[4] = {5, 7, 9, 200};
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, ramp, 0.5f, 3), (std::vector<uint8_t>{128, 128, 128}));
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, bump, 0.5f, 1)[0], 255);  // 286.875
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, dip, 0.5f, 1)[0], 0);     // -31.875
    // t = 2 and t = -1 reproduce the outer samples exactly; t = 0 and 1 the inner ones.
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, last, 2.0f, 5), (std::vector<uint8_t>(5, 200)));
    EXPECT_EQ(cubicColumns<uint16_t>(rows(), 62, last, -1.0f, 5), (std::vector<uint16_t>(5, 5)));
    EXPECT_EQ(cubicColumns<uint16_t>(rows(), 62, last, 1.0f, 2), (std::vector<uint16_t>(2, 9)));
    // The true division by 3 in every column: exactly 200.0 also where the SSE3 vector form gives 199.99998.
    EXPECT_EQ(cubicColumns<float>(rows(), 63, last, 2.0f, 5), (std::vector<float>(5, 200.0f)));
    EXPECT_EQ(cubicColumns<float>(kResizeRowTableSse3, 63, last, 2.0f, 5)[0], std::nextafter(200.0f, 0.0f));
}

// The clamped six-tap rows at the image's corner: the first output weighs the
// corner sample with w0 + w1 + w2 in both directions.
TEST(Sse2Rows, SixTapCornerWeighsTheEdgeSampleOnce) {
    std::vector<uint8_t> img(8 * 8);
    for (int i = 0; i < 64; ++i) img[i] = uint8_t(i * 3);
    alignas(32) float bufMem[6][8];
    void* b[6] = {bufMem[0], bufMem[1], bufMem[2], bufMem[3], bufMem[4], bufMem[5]};
    const int32_t yIndex[1] = {0}, xIndex[1] = {0};
    alignas(16) const float w[6] = {0.25f, 0.25f, 0.25f, 0.25f, 0, 0};
    uint8_t out = 0;
    rows().sixTap[67 - kSlotSixTap](img.data(), &out, 8, 1, 1, 1, yIndex, xIndex, w, w, b, 0, 0, 8, 8, 1, 0, 0);
    // Rows: 0.75 x row 0 + 0.25 x row 1; columns: 0.75 x col 0 + 0.25 x col 1.
    const double expected = 0.75 * (0.75 * img[0] + 0.25 * img[1]) + 0.25 * (0.75 * img[8] + 0.25 * img[9]);
    EXPECT_EQ(out, uint8_t(expected + 0.5));
}

}  // namespace
