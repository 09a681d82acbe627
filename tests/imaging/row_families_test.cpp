// row_families_test.cpp: the row families no core argument selects (linear
// with float weights, four-tap with caller weights, six-tap without edge
// clamping) and the 16-bit signed and 64-bit members: worked values, and the
// rings of filtered rows against a direct per-pixel sum.
#include "imaging/imaging_internal.h"
#include "imaging/resize_builds.h"
#include "imaging/row_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

const ResizeRowTable& rows() { return kResizeRowTableSse3; }

// One-channel linear member of the float family on a 2 x 2 source: output
// (0, 0) with column weight wx and row weight wy.
template <typename T, typename W>
T linearFloatOne(int slot, const T src[4], W wx, W wy) {
    alignas(32) W bufs[2][8];
    const int32_t yIndex[1] = {0}, xIndex[1] = {0};
    alignas(16) const W xw[4] = {wx}, yw[1] = {wy};
    T out{};
    rows().linear[slot - kSlotLinear](src, &out, 2, 1, 1, 1, yIndex, xIndex, yw, xw, bufs[0], bufs[1], 0, 0);
    return out;
}

TEST(RowFamilies, LinearWithFloatWeights) {
    const uint16_t u[4] = {0, 65535, 0, 65535};
    EXPECT_EQ((linearFloatOne<uint16_t, float>(29, u, 0.5f, 0.3f)), 32768);
    const uint16_t one[4] = {0, 1, 0, 1};
    EXPECT_EQ((linearFloatOne<uint16_t, float>(29, one, 0.49999994f, 0.0f)), 1);
    const uint16_t max[4] = {65535, 65535, 65535, 65535};
    EXPECT_EQ((linearFloatOne<uint16_t, float>(29, max, 0.7f, 0.9f)), 65535);
    const int16_t s[4] = {-3, -2, -3, -2}, p[4] = {2, 3, 2, 3}, m[4] = {0, -1, 0, -1};
    EXPECT_EQ((linearFloatOne<int16_t, float>(31, s, 0.5f, 0.5f)), -3);
    EXPECT_EQ((linearFloatOne<int16_t, float>(31, p, 0.5f, 0.5f)), 3);
    EXPECT_EQ((linearFloatOne<int16_t, float>(31, m, 0.49999994f, 0.0f)), -1);
    // Float: u + (l - u) w, so row weight 1 between 1e8 and 1 gives 0.
    const float f[4] = {1e8f, 1e8f, 1.0f, 1.0f};
    EXPECT_EQ((linearFloatOne<float, float>(30, f, 0.0f, 1.0f)), 0.0f);
    const double d[4] = {1.0, 3.0, 1.0, 3.0};
    EXPECT_EQ((linearFloatOne<double, double>(32, d, 0.5, 0.25)), 2.0);
    // The fixed-point 16-bit signed member rounds the halves up: -3, -2 give -2.
    alignas(32) int16_t bufs[2][8];
    const int32_t yIndex[1] = {0}, xIndex[1] = {0};
    alignas(16) const int16_t xw[2] = {8192, 8192}, yw[1] = {0};
    int16_t out = 0;
    rows().linear[23 - kSlotLinear](s, &out, 2, 1, 1, 1, yIndex, xIndex, yw, xw, bufs[0], bufs[1], 0, 0);
    EXPECT_EQ(out, -2);
}

// Direct value of one output of the four-tap or six-tap rows: horizontal sums
// in the family's order, then the vertical sum.
template <typename T, typename A, int Taps>
std::vector<A> directRows(const T* src, int32_t step, const std::vector<int32_t>& yIndex,
                          const std::vector<int32_t>& xIndex, const std::vector<A>& yw, const std::vector<A>& xw) {
    std::vector<A> out;
    const int first = Taps == 4 ? -1 : -2;
    const int32_t n = int32_t(xIndex.size());
    for (size_t i = 0; i < yIndex.size(); ++i)
        for (int32_t j = 0; j < n; ++j) {
            A h[Taps];
            for (int k = 0; k < Taps; ++k) {
                const T* r = src + yIndex[i] + (first + k) * step + xIndex[j];
                const A* w = &xw[size_t(Taps) * j];
                A p[Taps];
                for (int t = 0; t < Taps; ++t) p[t] = A(r[first + t]);
                if (Taps == 4) {
                    const bool grouped = !std::is_same<A, double>::value && j < n - n % 4;
                    h[k] = grouped ? (p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3])
                                   : (p[0] * w[0] + p[2] * w[2]) + (p[1] * w[1] + p[3] * w[3]);
                } else {
                    h[k] = ((p[0] * w[0] + p[1] * w[1]) + (p[2] * w[2] + p[3] * w[3])) + (p[4] * w[4] + p[5] * w[5]);
                }
            }
            const A* w = &yw[size_t(Taps) * i];
            A v;
            if (Taps == 4) {
                v = (h[0] * w[0] + h[1] * w[1]) + (h[2] * w[2] + h[3] * w[3]);
            } else if (std::is_same<A, double>::value) {
                v = ((h[0] * w[0] + h[1] * w[1]) + (h[2] * w[2] + h[3] * w[3])) + (h[4] * w[4] + h[5] * w[5]);
            } else {
                v = h[0] * w[0] + h[1] * w[1];
                for (int k = 2; k < 6; ++k) v = v + h[k] * w[k];
            }
            out.push_back(v);
        }
    return out;
}

// Random weights, output rows that stay, advance by 1 to 7 rows (every ring
// case), one-channel float and double members against the direct sums.
template <typename A, int Taps>
void checkRing(int slot) {
    std::mt19937 rng(Taps * 10 + int(sizeof(A)));
    const int32_t W = 40, H = 80, step = W;
    std::vector<A> src(size_t(W) * H);
    for (auto& v : src) v = A(std::uniform_real_distribution<double>(-100, 100)(rng));
    std::vector<int32_t> yIndex, xIndex;
    int32_t y = 3;
    for (int i = 0; i < 20 && y < H - 4; ++i) {
        yIndex.push_back(y * step);
        y += std::uniform_int_distribution<int>(0, 7)(rng);
    }
    for (int32_t x = 3; x < W - 4; x += std::uniform_int_distribution<int>(0, 2)(rng)) xIndex.push_back(x);
    std::vector<A> yw(Taps * yIndex.size()), xw(Taps * xIndex.size());
    for (auto& w : yw) w = A(std::uniform_real_distribution<double>(-0.5, 1)(rng));
    for (auto& w : xw) w = A(std::uniform_real_distribution<double>(-0.5, 1)(rng));
    const int32_t outW = int32_t(xIndex.size()), outH = int32_t(yIndex.size());
    std::vector<A> bufMem(static_cast<size_t>(Taps) * (outW + 8) + 8);
    void* bufs[6];
    for (int k = 0; k < Taps; ++k) bufs[k] = &bufMem[size_t(k) * (outW + 8)];
    std::vector<A> dst(size_t(outW) * outH);
    if (Taps == 4)
        rows().fourTap[slot - kSlotFourTap](src.data(), dst.data(), step, outW, outW, outH, yIndex.data(),
                                            xIndex.data(), yw.data(), xw.data(), bufs, 0, 0);
    else
        rows().sixTapInner[slot - kSlotSixTapInner](src.data(), dst.data(), step, outW, outW, outH, yIndex.data(),
                                                    xIndex.data(), yw.data(), xw.data(), bufs, 0, 0);
    const auto expected = directRows<A, A, Taps>(src.data(), step, yIndex, xIndex, yw, xw);
    for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], expected[i]) << "slot " << slot << " at " << i;
}

TEST(RowFamilies, RingsMatchDirectSums) {
    checkRing<float, 4>(42);
    checkRing<double, 4>(44);
    checkRing<float, 6>(54);
    checkRing<double, 6>(56);
}

TEST(RowFamilies, FourTapConversions) {
    // One output: taps -1..+2 of a 1-row-high picture, vertical weights (0, 1, 0, 0).
    auto run8u = [](const uint8_t p[4], const float xw[4]) {
        uint8_t img[4 * 4];
        for (int r = 0; r < 4; ++r) std::memcpy(img + 4 * r, p, 4);
        alignas(32) float bufs[4][8];
        void* b[4] = {bufs[0], bufs[1], bufs[2], bufs[3]};
        const int32_t yIndex[1] = {4}, xIndex[1] = {1};
        alignas(16) const float yw[4] = {0, 1, 0, 0};
        uint8_t out = 0;
        rows().fourTap[40 - kSlotFourTap](img, &out, 4, 1, 1, 1, yIndex, xIndex, yw, xw, b, 0, 0);
        return out;
    };
    const uint8_t a[4] = {0, 5, 0, 0}, b[4] = {0, 7, 0, 0}, c[4] = {0, 255, 0, 0}, d[4] = {9, 9, 9, 9};
    alignas(16) const float half[4] = {0, 0.5f, 0, 0}, identity[4] = {0, 1, 0, 0}, twice[4] = {0, 2, 0, 0},
                            negative[4] = {-1, 0, 0, 0};
    EXPECT_EQ(run8u(a, half), 2);  // 2.5: ties to even
    EXPECT_EQ(run8u(b, half), 4);  // 3.5
    EXPECT_EQ(run8u(c, twice), 255);
    EXPECT_EQ(run8u(d, identity), 9);
    EXPECT_EQ(run8u(d, negative), 0);
}

TEST(RowFamilies, SixTapInnerSignedConversions) {
    auto run16s = [](float value) {
        // Every sample `1`, weights (value, 0, ...) horizontally and (1, 0, ...) vertically.
        int16_t img[8 * 8];
        for (auto& v : img) v = 1;
        alignas(32) float bufs[6][8];
        void* b[6] = {bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5]};
        const int32_t yIndex[1] = {3 * 8}, xIndex[1] = {3};
        alignas(16) const float yw[6] = {1, 0, 0, 0, 0, 0}, xw[6] = {value, 0, 0, 0, 0, 0};
        int16_t out = 0;
        rows().sixTapInner[55 - kSlotSixTapInner](img, &out, 8, 1, 1, 1, yIndex, xIndex, yw, xw, b, 0, 0);
        return out;
    };
    EXPECT_EQ(run16s(-1.7f), -2);
    EXPECT_EQ(run16s(-1.4f), -1);
    EXPECT_EQ(run16s(-2.5f), -3);  // halves away from zero
    EXPECT_EQ(run16s(1.5f), 2);
    EXPECT_EQ(run16s(1.7f), 2);
    EXPECT_EQ(run16s(-40000.0f), -32768);
    EXPECT_EQ(run16s(40000.0f), 32767);
}

// A 16-bit signed identity keeps every whole value, negative ones included, in every build.
TEST(RowFamilies, SixTapSignedIdentityInEveryBuild) {
    for (const ResizeBuildCase& b : kResizeBuildCases) {
        if (!b.supported()) continue;
        for (const int16_t v : {int16_t(-3), int16_t(-1), int16_t(0), int16_t(7), int16_t(-32768), int16_t(32767)})
            EXPECT_EQ(sixTapOne<int16_t>(*b.build->rows, 55, v, 1.0f), v) << b.name;
    }
}

}  // namespace
