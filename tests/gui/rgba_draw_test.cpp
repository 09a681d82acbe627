// RGBA compositing and lines: the over law, tinted masks with shifts,
// fractional lines, and the opaque B, G, R, X writers.
#include "gui/draw.h"
#include "test_buffers.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Px = std::array<uint8_t, 4>;

// Returns the four bytes by value, so a test compares a whole pixel, coverage included, in one
// expectation.
Px at(GuardedImage& img, int32_t x, int32_t y) {
    Px p;
    std::copy(img.at(x, y), img.at(x, y) + 4, p.begin());
    return p;
}

void put(GuardedImage& img, int32_t x, int32_t y, Px p) { std::copy(p.begin(), p.end(), img.at(x, y)); }

struct OverCase {
    Px dest;
    uint8_t c0, c1, c2, alpha;
    Px expected;
};

// A destination with coverage 0 has its colour discarded, whatever it holds. Otherwise the colour
// is mixed by the source alpha alone: in the last case 255 * 128 / 255 = 128. It is not divided by
// the resulting coverage 191, which would give about 171.
TEST(RgbaOver, Law) {
    const OverCase cases[] = {
        {{5, 6, 7, 0}, 100, 110, 120, 0, {100, 110, 120, 0}},      // empty: colour taken, coverage 0 kept
        {{5, 6, 7, 0}, 100, 110, 120, 77, {100, 110, 120, 77}},    // empty: copied unblended
        {{5, 6, 7, 255}, 100, 110, 120, 255, {100, 110, 120, 255}},  // full coverage on opaque
        {{5, 6, 7, 255}, 100, 110, 120, 0, {5, 6, 7, 255}},        // no coverage on opaque
        {{0, 0, 0, 128}, 255, 255, 255, 128, {128, 128, 128, 191}},  // 128 + 128 * 127 / 255 = 191
    };
    for (const OverCase& oc : cases) {
        GuardedImage img(1, 1, 4);
        put(img, 0, 0, oc.dest);
        fillRectRgba(img.view(), 0, 0, 1, 1, oc.c0, oc.c1, oc.c2, oc.alpha);
        EXPECT_EQ(at(img, 0, 0), oc.expected);
    }
}

TEST(RgbaOver, CompositeSourceOverDestination) {
    GuardedImage src(2, 1, 4), dst(2, 1, 4);
    put(src, 0, 0, {10, 20, 30, 40});
    put(src, 1, 0, {255, 255, 255, 255});
    put(dst, 1, 0, {0, 0, 0, 255});
    // The source is passed as a bare pointer without a stride; a single row keeps row spacing out
    // of this test.
    compositeRgbaOver(src.at(0, 0), dst.view(), 0, 0, 2, 1);
    EXPECT_EQ(at(dst, 0, 0), (Px{10, 20, 30, 40}));  // empty destination: the whole pixel
    EXPECT_EQ(at(dst, 1, 0), (Px{255, 255, 255, 255}));
}

TEST(RgbaTintedMask, Shifts) {
    for (int32_t shift : {2, -2}) {
        GuardedImage src(6, 1, 4), dst(6, 1, 4);
        // Alphas 1 to 6 differ per column, so the result tells which source column was used. Over
        // opaque black, white tint makes byte 0 equal to the coverage.
        for (int32_t j = 0; j < 6; ++j) put(src, j, 0, {0, 0, 0, uint8_t(j + 1)});
        for (int32_t j = 0; j < 6; ++j) put(dst, j, 0, {0, 0, 0, 255});
        // Source alpha used as the coverage (opacity 255): column j gets source column j - shift.
        compositeTintedMaskRgba(src.at(0, 0), dst.view(), 0, 0, 6, 1, 255, 255, 255, 255, shift);
        for (int32_t j = 0; j < 6; ++j) {
            int32_t s = j - shift;
            bool drawn = s >= 0 && s < 6;
            // Integer form of dividing by 255. For s = 5: 1530 + 5 + 1 = 1536, and 1536 >> 8 = 6,
            // which is the source alpha again. Columns without a source stay 0.
            uint8_t expected = drawn ? uint8_t((255 * (s + 1) + ((255 * (s + 1)) >> 8) + 1) >> 8) : 0;
            EXPECT_EQ(dst.at(j, 0)[0], expected) << "shift " << shift << " column " << j;
        }
        EXPECT_TRUE(dst.guardIntact());
    }
}

TEST(RgbaLines, FractionalAndWhole) {
    GuardedImage img(4, 50, 4);
    // The line grows upward from y: 37 full rows, 45 down to 9, then row 8 takes the remaining
    // half, 255 * 0.5 truncated to 127.
    drawFractionalLineRgba(img.view(), 1, 45, 1.0f, 37.5f, 255, 255, 255, 255);
    for (int32_t y = 45; y > 45 - 37; --y) EXPECT_EQ(img.at(1, y)[3], 255) << y;
    EXPECT_EQ(img.at(1, 45 - 37)[3], 127);
    EXPECT_EQ(img.at(1, 45 - 38)[3], 0);
    EXPECT_EQ(img.at(1, 46)[3], 0);

    GuardedImage one(3, 3, 4);
    drawFractionalLineRgba(one.view(), 1, 1, 1.0f, 0.5f, 9, 9, 9, 200);  // below one pixel: only (x, y)
    // The fraction scales the given alpha: 200 * 0.5 = 100.
    EXPECT_EQ(one.at(1, 1)[3], 100);
    EXPECT_EQ(one.at(1, 0)[3], 0);

    GuardedImage lines(8, 8, 4);
    drawLineRgba(lines.view(), 0, 0, 1, 1, 1, 1, 1, 255);
    EXPECT_EQ(lines.at(0, 0)[3], 255);
    EXPECT_EQ(lines.at(0, 1)[3], 0);
    // A width above 1 makes the line horizontal, here columns 0 to 4.
    drawLineRgba(lines.view(), 0, 4, 5, 100, 1, 1, 1, 255);  // horizontal, height ignored
    EXPECT_EQ(lines.at(4, 4)[3], 255);
    EXPECT_EQ(lines.at(5, 4)[3], 0);
    EXPECT_EQ(lines.at(0, 5)[3], 0);
    // Near the edges nothing leaves the image.
    drawFractionalLineRgba(lines.view(), 7, 2, 1.0f, 30.7f, 1, 1, 1, 255);
    drawFractionalLineRgba(lines.view(), 5, 7, 30.2f, 1.0f, 1, 1, 1, 255);
    // Width 1 selects the vertical form, here entirely left of the image.
    drawLineRgba(lines.view(), -3, -3, 1, 100, 1, 1, 1, 255);
    EXPECT_TRUE(lines.guardIntact());
}

TEST(BgrxWriters, KeepByteThree) {
    // Starting every byte at 7 shows whether byte 3 was left alone. Colours are passed as R, G, B
    // and stored as B, G, R.
    GuardedImage img(4, 2, 4, 7);
    setPixelBgrx(img.view(), 0, 0, 1, 2, 3);
    EXPECT_EQ(at(img, 0, 0), (Px{3, 2, 1, 7}));
    drawLineBgrx(img.view(), 0, 1, 4, 9, 4, 5, 6);
    EXPECT_EQ(at(img, 3, 1), (Px{6, 5, 4, 7}));
    fillRectBgrx(img.view(), 1, 0, 1, 1, 8, 8, 8);
    EXPECT_EQ(img.at(1, 0)[3], 7);
    // Unlike the BGRX writers, this one stores its last argument in byte 3.
    fillRectBgra(img.view(), 2, 0, 1, 1, 8, 8, 8, 99);
    EXPECT_EQ(img.at(2, 0)[3], 99);
    fillRectBgrx(img.view(), -5, -5, 100, 100, 0, 0, 0);
    EXPECT_TRUE(img.guardIntact());
}

TEST(RgbTint, MaskBlend) {
    GuardedImage img(2, 1, 3, 100);
    const uint8_t mask[2] = {0, 255};
    // Mask 0 keeps the pixel and 255 replaces it. The colour is stored in the order given, without
    // swapping.
    tintMaskIntoRgb(mask, img.view(), 0, 0, 2, 1, 1, 2, 3);
    EXPECT_EQ(img.at(0, 0)[0], 100);
    EXPECT_EQ(img.at(1, 0)[0], 1);
    EXPECT_EQ(img.at(1, 0)[2], 3);
    // Mask column 0 lands on the last image column, and column 1 must be dropped.
    tintMaskIntoRgb(mask, img.view(), 1, 0, 2, 1, 1, 2, 3);  // half outside
    EXPECT_TRUE(img.guardIntact());
}

}  // namespace
