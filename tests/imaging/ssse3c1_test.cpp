// ssse3c1_test.cpp: the SSSE3 single-channel build: its six-tap sum orders
// and stores (the 16-bit signed store keeps negative whole numbers), four-tap
// ties to even, the cubic's vector and scalar forms, the area-average vectors,
// and the one-channel resize of levels 2 and 3 running this build. The shared
// oracle suites run the whole build through the cores (kResizeBuildCases).
#include "imaging/imaging_internal.h"
#include "imaging/row_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

const ResizeRowTable& rows() { return kResizeRowTableSsse3C1; }

class Ssse3C1 : public testing::Test {
protected:
    void SetUp() override {
        if (!hasSsse3()) GTEST_SKIP() << "processor lacks SSSE3";
    }
};

TEST_F(Ssse3C1, SixTapStores) {
    struct Case {
        float sum;
        int expected;
    };
    const Case u8[] = {{254.5f, 255}, {300.0f, 255}, {-0.6f, 0}, {0.49999985f, 1}, {0.4999998f, 0}};
    for (const Case& c : u8) EXPECT_EQ(sixTapOne<uint8_t>(rows(), 52, 1, c.sum), c.expected) << c.sum;
    // 16-bit signed: the addend takes the sum's sign, so halves go away from zero.
    const Case s16[] = {{-1.4f, -1}, {-1.6f, -2},      {-2.5f, -3},         {-3.0f, -3},
                        {2.5f, 3},   {40000.0f, 32767}, {-40000.0f, -32768}, {-0.4f, 0}};
    for (const Case& c : s16) EXPECT_EQ(sixTapOne<int16_t>(rows(), 55, 1, c.sum), c.expected) << c.sum;
    // Identity weights keep a negative sample (the positive addend alone gave v + 1).
    EXPECT_EQ(sixTapOne<int16_t>(rows(), 55, -3, 1.0f), -3);
    EXPECT_EQ(sixTapOne<int16_t>(rows(), 55, 7, 1.0f), 7);
    EXPECT_EQ(sixTapOne<float>(rows(), 54, 1.0f, 0.25f), 0.25f);
}

// One row of a one-channel clamped six-tap member over 32f samples with
// vertical weights (0, 0, 1, 0, 0, 0): the horizontal sums themselves.
std::vector<float> sixTapRowSums(int32_t roiX, const std::vector<float>& img, int32_t W,
                                 const std::vector<int32_t>& xIndex, const std::vector<float>& xw) {
    const int32_t outW = int32_t(xIndex.size());
    std::vector<float> bufMem(6 * 64);
    void* b[6];
    for (int k = 0; k < 6; ++k) b[k] = &bufMem[size_t(k) * 64];
    const int32_t yIndex[1] = {0};
    alignas(16) const float yw[6] = {0, 0, 1, 0, 0, 0};
    std::vector<float> out(outW);
    rows().sixTap[69 - kSlotSixTap](img.data() + roiX, out.data(), W, outW, outW, 1, yIndex, xIndex.data(), yw,
                                    xw.data(), b, roiX, 0, W - roiX, 8, 1, 0, 0);
    return out;
}

TEST_F(Ssse3C1, SixTapOneChannelSumsEvenAndOddTapsApart) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    const int32_t W = 12;
    std::vector<float> img(size_t(W) * 8);
    for (auto& v : img) v = d(rng);
    const std::vector<int32_t> xIndex = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<float> xw(6 * xIndex.size());
    for (auto& w : xw) w = d(rng) / 100.0f;
    const std::vector<float> got = sixTapRowSums(0, img, W, xIndex, xw);
    const float* R = img.data();
    const int32_t E = W;
    for (size_t j = 0; j < xIndex.size(); ++j) {
        const float* c = &xw[6 * j];
        const int32_t i = xIndex[j];
        float expected;
        if (i < E - 3) {
            expected = ((c[0] * R[i - 2] + c[2] * R[i]) + c[4] * R[i + 2]) +
                       ((c[1] * R[i - 1] + c[3] * R[i + 1]) + c[5] * R[i + 3]);
        } else if (i == E - 3) {  // region on the image's first column: the sum starts next to the edge
            expected = (((c[3] * R[E - 2] + c[0] * R[E - 5]) + c[1] * R[E - 4]) + c[2] * R[E - 3]) +
                       (c[4] + c[5]) * R[E - 1];
        } else if (i == E - 2) {
            expected = ((c[2] * R[E - 2] + c[0] * R[E - 4]) + c[1] * R[E - 3]) + (c[3] + c[4] + c[5]) * R[E - 1];
        } else {
            expected = (c[0] * R[E - 3] + c[1] * R[E - 2]) + ((c[2] + c[3]) + c[4] + c[5]) * R[E - 1];
        }
        EXPECT_EQ(got[j], expected) << "column " << i;
    }
    // Region one column in: its right-edge columns add their own taps in tap order.
    const int32_t E1 = E - 1;
    const float* R1 = R + 1;
    const std::vector<int32_t> right = {E1 - 4, E1 - 3};
    const std::vector<float> rw(xw.begin(), xw.begin() + 12);
    const std::vector<float> got1 = sixTapRowSums(1, img, W, right, rw);
    const float* c = &rw[6];
    const float tapOrder = (((c[0] * R1[E1 - 5] + c[1] * R1[E1 - 4]) + c[2] * R1[E1 - 3]) + c[3] * R1[E1 - 2]) +
                           (c[4] + c[5]) * R1[E1 - 1];
    EXPECT_EQ(got1[1], tapOrder);
}

TEST_F(Ssse3C1, FourTapRoundsTiesToEven) {
    const uint8_t a[4] = {0, 2, 3, 0}, b[4] = {0, 3, 4, 0};
    const float half[4] = {0, 0.5f, 0.5f, 0};
    EXPECT_EQ(fourTapOne<uint8_t>(rows(), 40, a, half), 2);  // 2.5
    EXPECT_EQ(fourTapOne<uint8_t>(rows(), 40, b, half), 4);  // 3.5
    const int16_t n[4] = {0, -2, -3, 0};
    EXPECT_EQ(fourTapOne<int16_t>(rows(), 43, n, half), -2);
}

TEST_F(Ssse3C1, CubicVectorAndScalarForms) {
    const float bump[4] = {0, 255, 255, 0}, dip[4] = {255, 0, 0, 255}, step[4] = {10, 10, 11, 11},
                ramp[4] = {0, 0, 255, 255}, last[4] = {5, 7, 9, 200};
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, bump, 0.5f, 5), std::vector<uint8_t>(5, 255));
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, dip, 0.5f, 5), std::vector<uint8_t>(5, 0));
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, step, 0.5f, 5), std::vector<uint8_t>(5, 11));
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, ramp, 0.5f, 5), std::vector<uint8_t>(5, 128));
    EXPECT_EQ(cubicColumns<uint8_t>(rows(), 61, last, 2.0f, 5), std::vector<uint8_t>(5, 200));
    const std::vector<float> f = cubicColumns<float>(rows(), 63, last, 2.0f, 5);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(f[k], std::nextafter(200.0f, 0.0f)) << k;
    EXPECT_EQ(f[4], 200.0f);
    const float big[4] = {0, 65535, 65535, 0}, deep[4] = {65535, 0, 0, 65535};
    EXPECT_EQ(cubicColumns<uint16_t>(rows(), 62, big, 0.5f, 3), std::vector<uint16_t>(3, 65535));
    EXPECT_EQ(cubicColumns<uint16_t>(rows(), 62, deep, 0.5f, 3), std::vector<uint16_t>(3, 0));
}

TEST_F(Ssse3C1, LinearRounding) {
    const uint8_t a[4] = {10, 11, 10, 11}, b[4] = {0, 255, 0, 255};
    EXPECT_EQ(linearFixedOne<uint8_t>(rows(), 20, a, 0x2000, 0x2000, 0), 11);
    EXPECT_EQ(linearFixedOne<uint8_t>(rows(), 20, b, 0x2000, 0x2000, 0), 128);
    const uint16_t u[4] = {10, 11, 10, 11};
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, u, 0.5f, 0.0f)), 11);
    const int16_t n[4] = {-10, -11, -10, -11}, p[4] = {10, 11, 10, 11};
    EXPECT_EQ((linearFloatOne<int16_t, float>(rows(), 31, n, 0.5f, 0.0f)), -11);
    EXPECT_EQ((linearFloatOne<int16_t, float>(rows(), 31, p, 0.5f, 0.0f)), 11);
    // The addend 0.50000012 carries values a hair below a half up below 4.0, not from 4.0 on.
    const uint16_t z[4] = {0, 1, 0, 1}, three[4] = {3, 4, 3, 4}, four[4] = {4, 5, 4, 5};
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, z, std::nextafter(0.5f, 0.0f), 0.0f)), 1);
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, three, std::nextafter(3.5f, 0.0f) - 3.0f, 0.0f)), 4);
    EXPECT_EQ((linearFloatOne<uint16_t, float>(rows(), 29, four, std::nextafter(4.5f, 0.0f) - 4.0f, 0.0f)), 4);
    const int16_t m[4] = {0, -1, 0, -1};
    EXPECT_EQ((linearFloatOne<int16_t, float>(rows(), 31, m, std::nextafter(0.5f, 0.0f), 0.0f)), -1);
}

ImageStatus shrink8u(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, ImageSize dstSize, double xf, double yf) {
    ImageRect roi{0, 0, w, h};
    return resizeSupersampleCoreWith(kResizeBuildSsse3C1, src, {w, h}, w, &roi, dst, dstSize.width, dstSize, xf, yf,
                                     1, 1, kElement8u, 0);
}

TEST_F(Ssse3C1, SupersampleVectors) {
    const uint8_t boxes[2][4] = {{1, 2, 3, 4}, {2, 3, 2, 3}};
    const uint8_t expected[2] = {3, 3};
    for (int k = 0; k < 2; ++k) {
        uint8_t out = 0;
        ASSERT_EQ(shrink8u(boxes[k], 2, 2, &out, {1, 1}, 0.5, 0.5), ImageStatus::Ok);
        EXPECT_EQ(out, expected[k]) << k;
    }
    const uint8_t white[4] = {255, 255, 255, 255};
    uint8_t out = 0;
    ASSERT_EQ(shrink8u(white, 2, 2, &out, {1, 1}, 0.5, 0.5), ImageStatus::Ok);
    EXPECT_EQ(out, 255);
    const uint8_t row[5] = {10, 20, 30, 40, 50};
    uint8_t two[2] = {};
    ASSERT_EQ(shrink8u(row, 5, 1, two, {2, 1}, 0.4, 1.0), ImageStatus::Ok);
    EXPECT_EQ(two[0], 18);
    EXPECT_EQ(two[1], 42);
}

// A destination row raised to one row (0.5 <= height x factor < 1) covers
// rows below the region; the image here ends with the region, in a buffer of
// exactly its size, and the cell averages the rows it has.
TEST_F(Ssse3C1, SupersampleReadsNothingBelowTheRegion) {
    for (int32_t elem : {0, 1, 2}) {
        const int32_t es = elem == 0 ? 1 : elem == 1 ? 2 : 4;
        const int32_t w = 6;
        std::vector<uint8_t> src(size_t(w) * 2 * es);  // two rows; the region is the last one
        for (int32_t x = 0; x < w; ++x) {
            const float v = float(40 + 10 * x);
            uint8_t* p = src.data() + (size_t(w) + x) * es;
            if (elem == 0) *p = uint8_t(v);
            else if (elem == 1) { const uint16_t u = uint16_t(v); std::memcpy(p, &u, 2); }
            else std::memcpy(p, &v, 4);
        }
        std::vector<uint8_t> dst(size_t(3) * es, 0);
        ImageRect roi{0, 1, w, 1};
        ASSERT_EQ(resizeSupersampleCoreWith(kResizeBuildSsse3C1, src.data(), {w, 2}, w * es, &roi, dst.data(), 3 * es,
                                            {3, 1}, 0.5, 0.6, 1, 1, elem, 0),
                  ImageStatus::Ok);
        for (int32_t j = 0; j < 3; ++j) {
            float got = 0;
            if (elem == 0) got = dst[j];
            else if (elem == 1) { uint16_t u; std::memcpy(&u, &dst[2 * j], 2); got = u; }
            else std::memcpy(&got, &dst[4 * j], 4);
            EXPECT_NEAR(got, 45.0f + 20.0f * j, elem == 2 ? 1e-3 : 0.5) << "elem " << elem << " column " << j;
        }
    }
}

// Levels 2 and 3 run this build for one channel, and the SSE3 build's
// members stay on the three- and four-channel operations.
TEST_F(Ssse3C1, OneChannelResizeOfLevelsTwoAndThree) {
    const int32_t saved = DispatchLevel.load();
    std::mt19937 rng(9);
    std::vector<uint8_t> src(37 * 29);
    for (auto& b : src) b = uint8_t(rng());
    for (int32_t kind : {1, 2, 4, 16, 8})
        for (double f : {0.43, 1.7}) {
            const double yf = kind == 8 ? std::min(f, 0.9) : f;
            const double xf = kind == 8 ? std::min(f, 0.9) : f;
            std::vector<uint8_t> expected(80 * 60, 5), got(80 * 60, 5);
            ImageRect roi{2, 3, 33, 25}, r2 = roi;
            const ImageStatus a =
                kind == 8 ? resizeSupersampleCoreWith(kResizeBuildSsse3C1, src.data(), {37, 29}, 37, &roi,
                                                      expected.data(), 80, {80, 60}, xf, yf, 1, 1, 0, 0)
                          : resizeCoreWith(kResizeBuildSsse3C1, src.data(), 37, 29, 37, &roi, expected.data(), 80,
                                           {80, 60}, xf, yf, 0, 0, 1, 1, 0, 0, kind, 1);
            ASSERT_EQ(a, ImageStatus::Ok);
            for (int32_t level : {2, 3}) {
                DispatchLevel = level;
                std::fill(got.begin(), got.end(), 5);
                ASSERT_EQ(resize8uC1(src.data(), {37, 29}, 37, &r2, got.data(), 80, {80, 60}, xf, yf, kind),
                          ImageStatus::Ok);
                EXPECT_EQ(got, expected) << "kind " << kind << " level " << level;
                EXPECT_EQ(r2.width, 33);  // the caller's region is not clipped
            }
            DispatchLevel = saved;
        }
}

}  // namespace
