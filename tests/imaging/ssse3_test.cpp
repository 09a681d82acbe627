// ssse3_test.cpp: the SSSE3 build of the resize cores: its statuses in order
// through the level 2 and 3 entries, its exact vectors (six-tap weight sums,
// position lanes, six-tap and four-tap sum orders, 16-bit signed rounding,
// supersampling worked values) and the families no core selects, checked
// against direct sums in the build's own order.
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"
#include "imaging/row_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

namespace {

const ResizeRowTable& rows() { return kResizeRowTableSsse3; }

using Resize8uFn = ImageStatus (*)(const uint8_t*, ImageSize, int32_t, const ImageRect*, uint8_t*, int32_t, ImageSize,
                                   double, double, int32_t);

// ---- Statuses and routing ------------------------------------------------------------------------

TEST(Ssse3Build, EntriesAtLevelsTwoAndThreeCheckInOrder) {
    LevelGuard guard;
    uint8_t src[8 * 8 * 4] = {}, dst[64];
    const double nan = std::nan("");
    struct Row {
        bool nullSrc;
        ImageSize srcSize;
        ImageRect roi;
        ImageSize dstSize;
        double xf, yf;
        int32_t kind;
        ImageStatus expected;
    } cases[] = {
        {true, {0, 0}, {-1, 0, 0, 0}, {0, 0}, 0, 0, 3, ImageStatus::NullPointer},
        {false, {0, 8}, {-1, 0, 0, 0}, {0, 0}, 0, 0, 3, ImageStatus::SizeError},
        {false, {8, 8}, {-1, 0, 4, 4}, {0, 0}, 0, 0, 3, ImageStatus::SizeError},
        {false, {8, 8}, {0, 0, 4, 0}, {0, 0}, 0, 0, 3, ImageStatus::SizeError},
        {false, {8, 8}, {8, 0, 4, 4}, {0, 0}, 0, 0, 3, ImageStatus::RoiOutside},
        {false, {8, 8}, {0, 0, 4, 4}, {4, 0}, 0, 0, 3, ImageStatus::SizeError},
        {false, {8, 8}, {0, 0, 4, 4}, {4, 4}, -1, 1, 3, ImageStatus::BadFactor},
        {false, {8, 8}, {0, 0, 4, 4}, {4, 4}, nan, 1, 2, ImageStatus::BadFactor},
        {false, {8, 8}, {0, 0, 4, 4}, {4, 4}, 1, 1, 3, ImageStatus::BadInterpolation},
        {false, {8, 8}, {0, 0, 4, 4}, {4, 4}, 2, 1, 8, ImageStatus::BadInterpolation},  // factor above 1: general core
        {false, {8, 8}, {0, 0, 3, 4}, {4, 4}, 0.1, 1, 2, ImageStatus::RegionTooSmall},
        {false, {8, 8}, {0, 0, 3, 4}, {4, 4}, 0.1, 0.5, 8, ImageStatus::RegionTooSmall},
        {false, {8, 8}, {0, 0, 3, 3}, {4, 4}, 0.2, 0.2, 8, ImageStatus::Ok},
    };
    for (int32_t level : {2, 3}) {
        DispatchLevel = level;
        for (Resize8uFn op : {resize8uC3, resize8uC4}) {
            for (const Row& r : cases) {
                std::memset(dst, 0xA5, sizeof(dst));
                const ImageRect callerRoi = r.roi;
                const ImageStatus st = op(r.nullSrc ? nullptr : src, r.srcSize, 32, &callerRoi, dst, 16, r.dstSize,
                                          r.xf, r.yf, r.kind);
                EXPECT_EQ(int(st), int(r.expected)) << "level " << level << " row " << (&r - cases);
                EXPECT_EQ(callerRoi.width, r.roi.width);  // the entry passes a copy
                if (st != ImageStatus::Ok) {
                    for (uint8_t b : dst) ASSERT_EQ(b, 0xA5) << "row " << (&r - cases);
                }
            }
        }
    }
}

// Six-tap goes through this build at levels 2 and 3 and through the SSE3 build below.
TEST(Ssse3Build, LevelsTwoAndThreeRunThisBuild) {
    LevelGuard guard;
    std::mt19937 rng(17);
    std::vector<uint8_t> src(40 * 30 * 4);
    for (auto& b : src) b = uint8_t(rng());
    for (int32_t ch : {3, 4}) {
        std::vector<uint8_t> viaEntry(70 * 50 * 4, 0), viaBuild(70 * 50 * 4, 0);
        ImageRect roi{0, 0, 40, 30};
        ASSERT_EQ(resizeCoreWith(kResizeBuildSsse3, src.data(), 40, 30, 40 * ch, &roi, viaBuild.data(), 70 * ch,
                                 {70, 50}, 1.7, 1.6, 0, 0, ch, ch, 0, 0, 16, 1),
                  ImageStatus::Ok);
        for (int32_t level : {2, 3}) {
            DispatchLevel = level;
            roi = {0, 0, 40, 30};
            std::fill(viaEntry.begin(), viaEntry.end(), 0);
            ASSERT_EQ((ch == 3 ? resize8uC3 : resize8uC4)(src.data(), {40, 30}, 40 * ch, &roi, viaEntry.data(), 70 * ch,
                                                          {70, 50}, 1.7, 1.6, 16),
                      ImageStatus::Ok);
            EXPECT_EQ(viaEntry, viaBuild) << ch << " channels at level " << level;
        }
    }
}

// The packed 8-bit linear rows gather pixel pairs by byte shuffles: same bytes
// as the SSE3 rows for every width (each end of the two-column steps), both
// pixel forms, regions at the right edge, odd steps and bottom-up rows.
TEST(Ssse3Build, PackedLinearRowsEqualTheSse3Rows) {
    std::mt19937 rng(23);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int32_t forms[3][2] = {{3, 3}, {4, 4}, {4, 3}};
    for (int n = 0; n < 300; ++n) {
        const int32_t ch = forms[n % 3][0], layout = forms[n % 3][1];
        const int32_t w = uni(2, 50), h = uni(2, 30), pad = uni(0, 7);
        TestImage src = makeTestImage(rng, w, h, ch, pad, uni(0, 1) == 1, 0);
        ImageRect roi{uni(0, w - 1), uni(0, h - 1), w, h};
        const ImageSize out{uni(1, 80), uni(1, 40)};
        const double xf = std::uniform_real_distribution<double>(0.3, 3.0)(rng), yf = uni(0, 1) ? 1.0 : 0.7;
        const int32_t dstStep = out.width * ch + 5;
        std::vector<uint8_t> a(size_t(dstStep) * out.height, 0x3C), b = a;
        ImageRect ra = roi, rb = roi;
        ASSERT_EQ(resizeCoreWith(kResizeBuildSsse3, src.row0(), w, h, src.step, &ra, a.data(), dstStep, out, xf, yf, 0,
                                 0, ch, layout, 0, 0, 2, 1),
                  resizeCoreWith(kResizeBuildSse3, src.row0(), w, h, src.step, &rb, b.data(), dstStep, out, xf, yf, 0,
                                 0, ch, layout, 0, 0, 2, 1));
        ASSERT_EQ(a, b) << "case " << n << ": " << w << "x" << h << " roi x " << roi.x << " form " << ch << "/" << layout;
    }
}

// ---- Core: six-tap weights, Lanczos table, positions ---------------------------------------------

TEST(Ssse3Build, SixTapWeightsSumInPairOrder) {
    const int pairFirst[6] = {1, 2, 3, 0, 5, 4}, pairSecond[6] = {0, 1, 3, 4, 5, 2}, single[6] = {0, 1, 3, 2, 4, 5};
    std::mt19937 rng(9);
    float fracs[7];
    for (float& f : fracs) f = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
    fracs[0] = 0.0f;
    float got[42];
    buildSixTapCoefficientsSsse3(fracs, 7, got, lanczos3Table);
    for (int n = 0; n < 7; ++n) {
        float c[6];
        lanczosTaps(fracs[n], lanczos3Table, c);
        const int* order = n == 6 ? single : n % 2 == 0 ? pairFirst : pairSecond;
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) sum += c[order[k]];
        for (int k = 0; k < 6; ++k) EXPECT_EQ(got[6 * n + k], c[k] / sum) << n << " tap " << k;
    }
    EXPECT_EQ(got[2], 1.0f);  // fraction 0 is the centre tap alone
    // Telling entries of the three-lobe table (the build reads entries 0..301).
    EXPECT_EQ(lanczos3Table[0], 1.0f);
    EXPECT_NEAR(lanczos3Table[1], 0.99981719, 1e-7);
    EXPECT_NEAR(lanczos3Table[50], 0.60792708, 1e-7);
    EXPECT_NEAR(lanczos3Table[137], -0.147255, 1e-6);
    EXPECT_NEAR(lanczos3Table[150], -0.13509491, 1e-7);
    EXPECT_NEAR(lanczos3Table[231], 0.031156709, 1e-7);
    EXPECT_NEAR(lanczos3Table[299], 1.118e-05, 1e-8);
    EXPECT_EQ(lanczos3Table[300], 0.0f);
    EXPECT_EQ(lanczos3Table[301], 0.0f);
    for (int i = 0; i < 300; ++i) EXPECT_LE(lanczos3Table[137], lanczos3Table[i]) << i;
    for (int i = 201; i < 300; ++i) EXPECT_LE(lanczos3Table[i], lanczos3Table[231]) << i;
}

TEST(Ssse3Build, NearestPositionsFromLanes) {
    // Region 10 x 10 at factor 2.5: 25 columns, step 0.4 from 0.2 (four lanes
    // advancing by 1.6, the last column restarting at 24 x 0.4 + 0.2). Column x
    // of the source holds x, so the output holds the sampled column numbers.
    uint8_t src[10 * 10];
    for (int i = 0; i < 100; ++i) src[i] = uint8_t(i % 10);
    uint8_t dst[25 * 25];
    ImageRect roi{0, 0, 10, 10};
    ASSERT_EQ(resizeCoreWith(kResizeBuildSsse3, src, 10, 10, 10, &roi, dst, 25, {100, 100}, 2.5, 2.5, 0, 0, 1, 1, 0,
                             0, 1, 1),
              ImageStatus::Ok);
    const uint8_t expectedRow[25] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 7, 8, 8, 9, 9, 9};
    for (int y = 0; y < 25; ++y) EXPECT_EQ(0, std::memcmp(dst + 25 * y, expectedRow, 25)) << y;
}

// ---- Six-tap and four-tap families: direct sums in this build's order ----------------------------

template <typename A>
A sixTapHorizontal(const A p[6], const A* w, bool oneChannel, bool formA) {
    A t[6];
    for (int k = 0; k < 6; ++k) t[k] = p[k] * w[k];
    if (std::is_same<A, double>::value) {
        if (oneChannel) return ((t[0] + t[2]) + t[4]) + ((t[1] + t[3]) + t[5]);
        return ((((t[0] + t[1]) + t[2]) + t[3]) + t[4]) + t[5];
    }
    if (!oneChannel) return ((t[0] + t[1]) + (t[2] + t[3])) + (t[4] + t[5]);
    return formA ? ((t[0] + t[4]) + t[2]) + ((t[1] + t[5]) + t[3]) : ((t[0] + t[2]) + t[4]) + ((t[1] + t[3]) + t[5]);
}

template <typename A>
A sixTapVertical(const A h[6], const A* w) {
    if (std::is_same<A, double>::value)
        return ((h[0] * w[0] + h[1] * w[1]) + (h[2] * w[2] + h[3] * w[3])) + (h[4] * w[4] + h[5] * w[5]);
    A s = A(0);
    for (int k = 0; k < 6; ++k) s = s + h[k] * w[k];
    return s;
}

template <typename A>
A fourTapHorizontal(const A p[4], const A* w, int32_t j, int32_t n) {
    const int32_t grouped = std::is_same<A, double>::value ? n - n % 2 : n - n % 4;
    const A t0 = p[0] * w[0], t1 = p[1] * w[1], t2 = p[2] * w[2], t3 = p[3] * w[3];
    return j < grouped ? (t0 + t1) + (t2 + t3) : (t0 + t2) + (t1 + t3);
}

// One-channel (V = 1) or four-channel rows with random weights; the output
// rows stay, or advance by 1 to 7 rows, so every ring case runs.
template <typename A, int Taps, int V>
void checkRing(int slot) {
    std::mt19937 rng(Taps * 100 + V * 10 + int(sizeof(A)));
    const int32_t W = 40, H = 80, step = W * V;
    std::vector<A> src(size_t(step) * H);
    for (auto& v : src) v = A(std::uniform_real_distribution<double>(-100, 100)(rng));
    std::vector<int32_t> yIndex, xIndex;
    for (int32_t y = 3; int32_t(yIndex.size()) < 20 && y < H - 4; y += std::uniform_int_distribution<int>(0, 7)(rng))
        yIndex.push_back(y * step);
    for (int32_t x = 3; x < W - 4; x += std::uniform_int_distribution<int>(0, 2)(rng)) xIndex.push_back(x * V);
    std::vector<A> yw(Taps * yIndex.size()), xw(Taps * xIndex.size());
    for (auto& w : yw) w = A(std::uniform_real_distribution<double>(-0.5, 1)(rng));
    for (auto& w : xw) w = A(std::uniform_real_distribution<double>(-0.5, 1)(rng));
    const int32_t outW = int32_t(xIndex.size()), outH = int32_t(yIndex.size()), values = outW * V;
    std::vector<A> bufMem(static_cast<size_t>(Taps) * (values + 8));
    void* bufs[6];
    for (int k = 0; k < Taps; ++k) bufs[k] = &bufMem[size_t(k) * (values + 8)];
    std::vector<A> dst(size_t(values) * outH);
    if (Taps == 4)
        rows().fourTap[slot - kSlotFourTap](src.data(), dst.data(), step, values, outW, outH, yIndex.data(),
                                            xIndex.data(), yw.data(), xw.data(), bufs, V, V);
    else
        rows().sixTapInner[slot - kSlotSixTapInner](src.data(), dst.data(), step, values, outW, outH, yIndex.data(),
                                                    xIndex.data(), yw.data(), xw.data(), bufs, V, V);
    const int first = Taps == 4 ? -1 : -2;
    for (int32_t i = 0; i < outH; ++i)
        for (int32_t j = 0; j < outW; ++j)
            for (int c = 0; c < V; ++c) {
                A h[6];
                for (int k = 0; k < Taps; ++k) {
                    A p[6];
                    for (int t = 0; t < Taps; ++t)
                        p[t] = src[size_t(yIndex[i] + (first + k) * step + xIndex[j] + (first + t) * V + c)];
                    const A* w = &xw[size_t(Taps) * j];
                    const bool formA = (outW % 2 == 1 && j == outW - 1) || j % 2 == 0;
                    h[k] = Taps == 4 ? fourTapHorizontal(p, w, j, outW) : sixTapHorizontal(p, w, V == 1, formA);
                }
                const A* w = &yw[size_t(Taps) * i];
                const A expected = Taps == 4 ? (h[0] * w[0] + h[1] * w[1]) + (h[2] * w[2] + h[3] * w[3])
                                             : sixTapVertical(h, w);
                ASSERT_EQ(dst[size_t(i) * values + j * V + c], expected)
                    << "slot " << slot << " row " << i << " column " << j << " channel " << c;
            }
}

TEST(Ssse3Build, UnselectedFamiliesMatchDirectSumsInTheirOrder) {
    checkRing<float, 4, 1>(42);
    checkRing<double, 4, 1>(44);
    checkRing<float, 6, 1>(54);
    checkRing<double, 6, 1>(56);
    checkRing<float, 6, 4>(50);
    checkRing<double, 6, 4>(57);
}

TEST(Ssse3Build, SixTapRoundingBiasAndSignedHalvesAwayFromZero) {
    const struct {
        float sum;
        int16_t expected;
    } cases[] = {{-1.2f, -1}, {-1.7f, -2}, {-2.5f, -3}, {2.5f, 3}, {1.5f, 2}, {-40000.0f, -32768}, {40000.0f, 32767},
                 {0.49999985f, 1}, {0.49999982f, 0}, {-0.49999985f, -1}, {-0.49999982f, 0}};
    for (const auto& c : cases) EXPECT_EQ(sixTapOne<int16_t>(rows(), 55, 1, c.sum), c.expected) << c.sum;
    // The float vertical sum starts from +0.0: six -0.0 products give +0.0.
    float img[8 * 8];
    for (auto& v : img) v = 0.0f;
    alignas(32) float bufs[6][8];
    void* b[6] = {bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5]};
    const int32_t yIndex[1] = {3 * 8}, xIndex[1] = {3};
    alignas(16) const float yw[6] = {-1, -1, -1, -1, -1, -1}, xw[6] = {1, 0, 0, 0, 0, 0};
    float out = 1.0f;
    rows().sixTapInner[54 - kSlotSixTapInner](img, &out, 8, 1, 1, 1, yIndex, xIndex, yw, xw, b, 0, 0);
    EXPECT_EQ(out, 0.0f);
    EXPECT_FALSE(std::signbit(out));
}

// ---- Supersampling worked values ----------------------------------------------------------------

template <typename T>
std::vector<T> shrinkSsse3(const std::vector<T>& src, int32_t w, int32_t h, double xf, double yf, ImageSize out,
                           int32_t ch, int32_t elem) {
    std::vector<T> dst(size_t(out.width) * out.height * ch, T(0));
    ImageRect roi{0, 0, w, h};
    EXPECT_EQ(resizeSupersampleCoreWith(kResizeBuildSsse3, src.data(), {w, h}, int32_t(w * ch * sizeof(T)), &roi,
                                        dst.data(), int32_t(out.width * ch * sizeof(T)), out, xf, yf, ch, ch, elem, 0),
              ImageStatus::Ok);
    return dst;
}

TEST(Ssse3Build, SupersamplingWorkedValues) {
    // Case 0: column sums 40 and 62, cell 102, 102 x 0.25 + 0.5 = 26.
    EXPECT_EQ(shrinkSsse3<uint8_t>({10, 20, 30, 42}, 2, 2, 0.5, 0.5, {1, 1}, 1, 0), std::vector<uint8_t>{26});
    // 5 x 5 region of 20x + 10y at 0.4 (both directions fractional).
    std::vector<uint8_t> ramp(25);
    std::vector<uint16_t> ramp16(25);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) ramp[5 * y + x] = uint8_t(20 * x + 10 * y), ramp16[5 * y + x] = uint16_t(2000 * x + 1000 * y);
    EXPECT_EQ(shrinkSsse3(ramp, 5, 5, 0.4, 0.4, {2, 2}, 1, 0), (std::vector<uint8_t>{24, 72, 48, 96}));
    EXPECT_EQ(shrinkSsse3(ramp16, 5, 5, 0.4, 0.4, {2, 2}, 1, 1), (std::vector<uint16_t>{2400, 7200, 4800, 9600}));
    EXPECT_EQ(shrinkSsse3<uint16_t>({1, 1, 0, 0}, 2, 2, 0.5, 0.5, {1, 1}, 1, 1), std::vector<uint16_t>{1});
    EXPECT_EQ(shrinkSsse3<uint16_t>({40000, 40000, 40000, 40000}, 2, 2, 0.5, 0.5, {1, 1}, 1, 1),
              std::vector<uint16_t>{40000});
    // Float, case 0: columns first, then across: ((a + c) + (b + d)) x 0.25.
    const float a = 1e8f, b = 1.0f, c = -1e8f, d = 3.0f;
    const float expected = float(double((0.0f + a + c) + (0.0f + b + d)) * 0.25);
    EXPECT_EQ(shrinkSsse3<float>({a, b, c, d}, 2, 2, 0.5, 0.5, {1, 1}, 1, 2), std::vector<float>{expected});
    // Three channels in four-element pixels keep the fourth element.
    std::vector<uint8_t> px(4 * 4 * 4, 200), out(2 * 2 * 4, 7);
    ImageRect roi{0, 0, 4, 4};
    ASSERT_EQ(resizeSupersampleCoreWith(kResizeBuildSsse3, px.data(), {4, 4}, 16, &roi, out.data(), 8, {2, 2}, 0.5, 0.5,
                                        4, 3, 0, 0),
              ImageStatus::Ok);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i % 4 == 3 ? 7 : 200) << i;
}

// A whole cell of 4105 x 4105 bytes of 255 sums past 2^32: the mean is still 255.
TEST(Ssse3Build, SupersamplingWholeCellsBeyondThirtyTwoBits) {
    const int32_t n = 4105;
    std::vector<uint8_t> src(size_t(n) * n, 255);
    uint8_t out = 0;
    ImageRect roi{0, 0, n, n};
    ASSERT_EQ(resizeSupersampleCoreWith(kResizeBuildSsse3, src.data(), {n, n}, n, &roi, &out, 1, {1, 1}, 1.0 / n,
                                        1.0 / n, 1, 1, 0, 0),
              ImageStatus::Ok);
    EXPECT_EQ(out, 255);
}

// Cells that would reach below the region read nothing there: the source is
// an exact-size heap block (the sanitizer build catches any read past it) and
// a region of one value gives that value.
TEST(Ssse3Build, SupersamplingReadsNothingBelowTheRegion) {
    for (double yf : {0.4, 0.3, 1.0 / 3, 0.5}) {
        for (int32_t h : {3, 5, 7}) {
            std::vector<uint8_t> src(size_t(9) * 3 * h, 90);
            std::vector<uint8_t> dst(size_t(9) * 3 * 9, 0);
            ImageRect roi{0, 0, 9, h};
            ASSERT_EQ(resizeSupersampleCoreWith(kResizeBuildSsse3, src.data(), {9, h}, 27, &roi, dst.data(), 27,
                                                {9, 9}, 0.4, yf, 3, 3, 0, 0),
                      ImageStatus::Ok);
            const int32_t outH = std::max(1, int32_t(h * yf + 1e-7)), outW = int32_t(9 * 0.4 + 1e-7);
            for (int32_t y = 0; y < outH; ++y)
                for (int32_t x = 0; x < outW * 3; ++x) EXPECT_EQ(dst[size_t(y) * 27 + x], 90) << yf << " " << h;
        }
    }
}

}  // namespace
