// dct_mul_test.cpp: the forward 8x8 DCT (worked vectors, accuracy against a
// double-precision DCT-II) and the scaled 16-bit multiply (worked rows,
// block and element paths alike).
#include "imaging/imaging_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Orthonormal 2-D DCT-II in double precision.
void referenceDct(const int16_t in[64], double out[64]) {
    // Sums the definition directly, 64 products for each of the 64 coefficients, so it shares no
    // fast-transform steps with the kernels.
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    s += in[8 * y + x] * std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
            // The zero frequency gets 1/sqrt(2) in each direction, which makes the transform
            // orthonormal. A constant block of c then gives 0.25 x 0.5 x 64c = 8c in out[0] and
            // zero elsewhere.
            const double cu = u == 0 ? 1 / std::sqrt(2.0) : 1.0, cv = v == 0 ? 1 / std::sqrt(2.0) : 1.0;
            out[8 * v + u] = 0.25 * cu * cv * s;
        }
}

TEST(ForwardDct, WorkedVectors) {
    EXPECT_EQ(forwardDct8x8(nullptr), ImageStatus::NullPointer);
    int16_t b[64];
    // A constant block yields 8 times its value: 100 gives 800 and -256 gives -2048. For 32767
    // that would be 262136, which int16_t cannot hold, so the row pins the -3 that the integer
    // arithmetic leaves and the other 63 coefficients go unchecked.
    const struct {
        int16_t value;
        int16_t dc;
    } constants[] = {{0, 0}, {100, 800}, {-256, -2048}, {32767, -3}};
    for (const auto& c : constants) {
        for (auto& s : b) s = c.value;
        ASSERT_EQ(forwardDct8x8(b), ImageStatus::Ok);
        EXPECT_EQ(b[0], c.dc) << c.value;
        if (c.value != 32767) {
            for (int i = 1; i < 64; ++i) EXPECT_EQ(b[i], 0) << c.value << " at " << i;
        }
    }
    std::memset(b, 0, sizeof(b));
    // A single sample in the corner reaches every coefficient. The first is 0.25 x 0.5 x 1000 =
    // 125. In exact arithmetic b[1] and b[8] are both about 173.4, yet the tables expect 173 and
    // 174, so they fix the kernel's own rounding and a rewrite must keep it.
    b[0] = 1000;
    ASSERT_EQ(forwardDct8x8(b), ImageStatus::Ok);
    const int16_t row0[8] = {125, 173, 163, 147, 125, 98, 68, 34};
    const int16_t row1[8] = {174, 240, 227, 204, 173, 136, 94, 48};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b[i], row0[i]) << i;
        EXPECT_EQ(b[8 + i], row1[i]) << i;
    }
}

TEST(ForwardDct, WithinToleranceOfTheExactTransform) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> sample(-256, 255);
    int exact = 0, total = 0;
    double worst = 0;
    for (int n = 0; n < 400; ++n) {
        int16_t in[64], out[64];
        // Every third block is squeezed into 64..191, low contrast around a raised mean; the
        // others use the full -256..255.
        for (auto& s : in) s = int16_t(n % 3 == 0 ? sample(rng) / 4 + 128 : sample(rng));
        std::memcpy(out, in, sizeof(in));
        ASSERT_EQ(forwardDct8x8(out), ImageStatus::Ok);
        double ref[64];
        referenceDct(in, ref);
        for (int i = 0; i < 64; ++i) {
            worst = std::max(worst, std::fabs(out[i] - ref[i]));
            exact += out[i] == std::lround(ref[i]);
            ++total;
        }
    }
    // Rounding to an integer can cost 0.5 by itself, so this leaves 0.14 for the kernel's
    // arithmetic.
    EXPECT_LE(worst, 0.64);
    EXPECT_GE(double(exact) / total, 0.95);
}

TEST(ForwardDct, SeparateBuffersAnyAlignmentAndTheAvxMember) {
    std::mt19937 rng(8);
    alignas(16) int16_t storage[64 * 3 + 8];
    for (int n = 0; n < 50; ++n) {
        int16_t in[64], expected[64];
        for (auto& s : in) s = int16_t(std::uniform_int_distribution<int>(-1024, 1023)(rng));
        std::memcpy(expected, in, sizeof(in));
        forwardDctKernelSse3(expected, expected);
        for (int offset = 0; offset < 8; offset += 3) {
            int16_t* src = storage + offset;
            // offset ^ 1 turns 0, 3, 6 into 1, 2, 7, so source and destination never share an
            // alignment. The source ends by element 70 and the destination starts at 73 or later,
            // so the two never overlap.
            int16_t* dst = storage + 64 + 8 + (offset ^ 1);
            std::memcpy(src, in, sizeof(in));
            forwardDctKernelSse3(src, dst);
            EXPECT_EQ(0, std::memcmp(dst, expected, sizeof(in)));
            EXPECT_EQ(0, std::memcmp(src, in, sizeof(in)));  // the source stays
            forwardDctKernelAvx(src, dst);  // equal for samples within -1024..1023
            EXPECT_EQ(0, std::memcmp(dst, expected, sizeof(in)));
        }
    }
}

// ---- mulScaled16s ------------------------------------------------------------------------------

TEST(MulScaled16s, WorkedRows) {
    // The expected value is src x srcDst / 2^scale, with ties going to the even neighbour and the
    // result clamped to int16_t. 6 x 16384 / 65536 = 1.5 gives 2, and 10 x 16384 / 65536 = 2.5
    // also gives 2. A negative scale multiplies: 100 x 2 with -3 is 1600, and 5000 x 1 with -3 is
    // 40000, clamped to 32767.
    const struct {
        int16_t src, srcDst;
        int32_t scale;
        int16_t expected;
    } rows[] = {
        {16384, 3, 16, 1},      {6, 16384, 16, 2},       {10, 16384, 16, 2},     {-6, 16384, 16, -2},
        {2, 16384, 16, 0},      {1, -32768, 16, 0},      {-3, 16384, 16, -1},    {32767, 32767, 16, 16383},
        {3, 1, 1, 2},           {5, 1, 1, 2},            {7, 1, 1, 4},           {-1, 1, 1, 0},
        {200, 300, 4, 3750},    {300, 200, 0, 32767},    {-300, 200, 0, -32768}, {100, 2, -3, 1600},
        {5000, 1, -3, 32767},   {1, 1, -16, 32767},      {-1, 1, -16, -32768},   {0, -5, -16, 0},
        {-32768, -32768, 29, 2}, {-32768, -32768, 30, 1}, {-32768, -32768, 31, 0},
    };
    for (const auto& r : rows) {
        // Alone (element path) and as every element of a long array (block path).
        int16_t one = r.srcDst;
        ASSERT_EQ(mulScaled16s(&r.src, &one, 1, r.scale), ImageStatus::Ok);
        EXPECT_EQ(one, r.expected) << r.src << " " << r.srcDst << " " << r.scale;
        std::vector<int16_t> a(40, r.src), b(40, r.srcDst);
        ASSERT_EQ(mulScaled16s(a.data(), b.data(), 40, r.scale), ImageStatus::Ok);
        for (int16_t v : b) ASSERT_EQ(v, r.expected) << r.src << " " << r.srcDst << " " << r.scale;
    }
}

TEST(MulScaled16s, ChecksAndPathsAgree) {
    int16_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    // The null pointer is reported before the zero length.
    EXPECT_EQ(mulScaled16s(nullptr, b, 0, 40), ImageStatus::NullPointer);
    EXPECT_EQ(mulScaled16s(a, nullptr, 4, 16), ImageStatus::NullPointer);
    EXPECT_EQ(mulScaled16s(a, b, 0, 16), ImageStatus::SizeError);
    EXPECT_EQ(b[0], 5);
    // Every scale factor, lengths 1..40, srcDst at every byte offset (odd ones too):
    // the same values as element by element.
    std::mt19937 rng(6);
    alignas(16) uint8_t raw[2 * 48 + 16];
    // Lengths go 1, 4, 7 and on to 40, and byte offsets are 0, 5, 10 and 15; the furthest write
    // ends at byte 95 of 112.
    for (int32_t scale : {-20, -16, -15, -7, -1, 0, 1, 2, 5, 16, 30, 31, 60})
        for (int32_t len = 1; len <= 40; len += 3)
            for (int offset = 0; offset < 16; offset += 5) {
                std::vector<int16_t> src(len), init(len);
                for (auto& v : src) v = int16_t(rng());
                for (auto& v : init) v = int16_t(rng());
                auto* dst = reinterpret_cast<int16_t*>(raw + offset);
                std::memcpy(dst, init.data(), 2 * size_t(len));
                ASSERT_EQ(mulScaled16s(src.data(), dst, len, scale), ImageStatus::Ok);
                for (int32_t i = 0; i < len; ++i) {
                    int16_t one;
                    // Starts again from init because dst already holds products.
                    std::memcpy(&one, &init[i], 2);
                    mulScaled16s(&src[i], &one, 1, scale);
                    int16_t got;
                    std::memcpy(&got, raw + offset + 2 * i, 2);
                    ASSERT_EQ(got, one) << scale << " " << len << " " << offset;
                }
            }
    // Identical arrays give the scaled squares.
    int16_t sq[16];
    for (int i = 0; i < 16; ++i) sq[i] = int16_t(i * 100);
    // Source and destination are the same array, so each element has to serve as both operands
    // before it is overwritten: 300 x 300 / 16 = 5625.
    ASSERT_EQ(mulScaled16s(sq, sq, 16, 4), ImageStatus::Ok);
    EXPECT_EQ(sq[3], 300 * 300 / 16);
}

}  // namespace
