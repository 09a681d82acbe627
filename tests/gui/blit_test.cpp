// Image blitting: the format table with and without masks, opacity, flipping,
// clip rectangles, regions, background writes, fitting, window copies, and
// clipping to the buffer.
#include "gui/draw.h"
#include "gui/pixel_ops.h"
#include "test_buffers.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The shared-lane blend used by the blits and fills equals the plain division
// for every destination, colour and coverage; the fourth byte is kept.
TEST(BlendLaw, SharedLanesMatchTheDivision) {
    // Coverage and destination run through all 256 values and the source takes 52 values from 0 to
    // 255, which makes about 3.4 million blends. ASSERT ends the test at the first mismatch
    // instead of reporting thousands.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t s = 0; s < 256; s += 5) {
                // Each channel gets its own destination and source value, so a lane carrying into
                // its neighbour, or two swapped channels, would change a checked byte.
                uint8_t px[4] = {uint8_t(d), uint8_t(255 - d), uint8_t(d ^ 0x5A), 0x77};
                // The colour is passed as r, g, b but stored as b, g, r. With s = 100 the
                // arguments are 100, 155 and 50, and px[0] moves towards 50.
                gui_detail::blendBgr(px, s, 255 - s, s / 2, a);  // r, g, b
                ASSERT_EQ(px[0], gui_detail::blend255(d, s / 2, a));
                ASSERT_EQ(px[1], gui_detail::blend255(255 - d, 255 - s, a));
                ASSERT_EQ(px[2], gui_detail::blend255(d ^ 0x5A, s, a));
                ASSERT_EQ(px[3], 0x77);
            }
    RecordingCanvas rc(7, 3, 0, 0);
    // The pattern gives neighbouring pixels and channels different bytes and wraps at 256: i = 20,
    // k = 3 gives 1013, stored as 245. The checks below therefore cast to uint8_t before
    // multiplying.
    for (int32_t i = 0; i < 7 * 3; ++i)
        for (int k = 0; k < 4; ++k) rc.px(i % 7, i / 7)[k] = uint8_t(i * 37 + k * 91);
    std::vector<uint8_t> before(rc.back.data);
    // Coverage 77 leaves 255 - 77 = 178 parts of the destination. For pixel 0, byte 0 becomes (0 *
    // 178 + 50 * 77) / 255 = 15 and byte 2 becomes (182 * 178 + 200 * 77) / 255 = 187.
    blendWindowRect(rc.canvas, 0, 0, 7, 3, 200, 100, 50, 77);
    for (int32_t i = 0; i < 7 * 3; ++i) {
        const uint8_t* p = rc.px(i % 7, i / 7);
        EXPECT_EQ(p[0], uint8_t((uint8_t(i * 37) * 178 + 50 * 77) / 255));
        EXPECT_EQ(p[2], uint8_t((uint8_t(i * 37 + 182) * 178 + 200 * 77) / 255));
        EXPECT_EQ(p[3], uint8_t(i * 37 + 3 * 91));
    }
}

struct FormatCase {
    uint32_t flags;
    std::array<uint8_t, 4> source;  // one pixel
    // When false, a null mask is passed and maskByte has no effect.
    bool masked;
    uint8_t maskByte;
    std::array<uint8_t, 4> expected;  // destination bytes after the blit over (10, 20, 30, 40)
};

// In the row with mask 128 each channel is blended and rounded down: (10 * 127 + 50 * 128) / 255 =
// 30, (20 * 127 + 100 * 128) / 255 = 60 and (30 * 127 + 200 * 128) / 255 = 115. Byte 3 keeps its
// 40 in each row except the unmasked whole-pixel copies, kImageArgbWhole and kImageBgrx.
TEST(BlitImage, FormatTable) {
    const FormatCase cases[] = {
        {kImageRgb, {200, 100, 50, 0}, false, 0, {50, 100, 200, 40}},
        {kImageBgr, {200, 100, 50, 0}, false, 0, {200, 100, 50, 40}},
        {kImageArgb, {255, 1, 2, 3}, false, 0, {3, 2, 1, 40}},
        {kImageRgba, {1, 2, 3, 0}, false, 0, {10, 20, 30, 40}},     // alpha 0: unchanged
        {kImageRgba, {1, 2, 3, 255}, false, 0, {3, 2, 1, 40}},      // alpha 255: colour, byte 3 kept
        {kImageGrey, {77, 0, 0, 0}, false, 0, {77, 77, 77, 40}},
        {kImageCoverage, {255, 0, 0, 0}, false, 0, {255, 255, 255, 40}},  // white mask colour
        {kImageArgbWhole, {9, 1, 2, 3}, false, 0, {3, 2, 1, 9}},     // byte 3 receives A
        {kImageBgrx, {1, 2, 3, 4}, false, 0, {1, 2, 3, 4}},
        {kImageRgb, {200, 100, 50, 0}, true, 255, {50, 100, 200, 40}},
        {kImageRgb, {200, 100, 50, 0}, true, 0, {10, 20, 30, 40}},
        {kImageRgb, {200, 100, 50, 0}, true, 128, {30, 60, 115, 40}},
        {kImageArgbWhole, {1, 2, 3, 9}, true, 255, {3, 2, 1, 40}},  // masked: R, G, B, X
        {kImageBgrx, {1, 2, 3, 4}, true, 255, {1, 2, 3, 40}},
        {kImageRgba, {1, 2, 3, 255}, true, 255, {10, 20, 30, 40}},   // masked 0x400: nothing
        {kImageBgr, {1, 2, 3, 0}, true, 255, {10, 20, 30, 40}},      // masked 0x4: nothing
        {0x1000, {1, 2, 3, 4}, false, 0, {10, 20, 30, 40}},          // unknown format: nothing
    };
    for (const FormatCase& fc : cases) {
        RecordingCanvas rc(2, 2);
        const uint8_t init[4] = {10, 20, 30, 40};
        // The target is pixel (1, 1) rather than the origin, so ignoring the position would leave
        // these initial bytes in place.
        std::copy(init, init + 4, rc.px(1, 1));
        uint8_t mask = fc.maskByte;
        blitImage(rc.canvas, fc.source.data(), 1, 1, 1, 1, fc.flags, fc.masked ? &mask : nullptr);
        std::array<uint8_t, 4> got{};
        std::copy(rc.px(1, 1), rc.px(1, 1) + 4, got.begin());
        EXPECT_EQ(got, fc.expected) << "flags " << fc.flags << " masked " << fc.masked;
        ASSERT_EQ(rc.invalidated.size(), 1u);  // invalidated even when nothing is drawn
        EXPECT_EQ(rc.invalidated[0].x, 1);
    }
}

TEST(BlitImage, NoInvalidateAndYuvaModifier) {
    RecordingCanvas rc(2, 1);
    // The array is writable because the conversion stores its result in it; blitting the same
    // buffer again with this flag would convert it twice. Chroma 128 is neutral, so the result is
    // grey 128.
    uint8_t yuva[4] = {128, 128, 128, 255};
    blitImage(rc.canvas, yuva, 0, 0, 1, 1, kImageBgrx | kImageFromYuvaBgra | kImageNoInvalidate, nullptr);
    EXPECT_TRUE(rc.invalidated.empty());
    EXPECT_EQ(yuva[0], 128);  // converted in place: B, G, R, A
    EXPECT_EQ(yuva[3], 255);
    EXPECT_EQ(rc.px(0, 0)[2], 128);
}

TEST(BlitImage, OpacityAndFlip) {
    RecordingCanvas rc(1, 2);
    const uint8_t img[6] = {255, 0, 0, 0, 0, 255};  // two RGB rows: red, blue
    blitImageWithOpacity(rc.canvas, img, 0, 0, 1, 2, kImageRgb, 255);
    EXPECT_EQ(rc.px(0, 0)[2], 255);
    EXPECT_EQ(rc.px(0, 1)[0], 255);
    // At opacity 255 the flipped image replaces the first one completely, hence the red byte of 0
    // checked in row 0.
    blitImageFlippedWithOpacity(rc.canvas, img, 0, 0, 1, 2, kImageRgb, 255);
    EXPECT_EQ(rc.px(0, 0)[0], 255);  // row 0 from source row 1
    EXPECT_EQ(rc.px(0, 0)[2], 0);
    // Clearing the record makes the count below cover the next blit alone: opacity 0 changes no
    // pixel but still invalidates the rectangle.
    rc.invalidated.clear();
    const uint8_t before = rc.px(0, 1)[2];
    blitImageWithOpacity(rc.canvas, img, 0, 0, 1, 2, kImageRgb, 0);
    EXPECT_EQ(rc.px(0, 1)[2], before);
    EXPECT_EQ(rc.invalidated.size(), 1u);
    const uint8_t rgba[4] = {200, 200, 200, 128};  // 0x2 with opacity: a = 128 * 255 / 255
    // With opacity this format takes its coverage from byte 3. In the format table, without
    // opacity or mask, byte 0 is the A and is copied to destination byte 3.
    blitImageWithOpacity(rc.canvas, rgba, 0, 0, 1, 1, kImageArgbWhole, 255);
    // Green is 0 in both the red and the blue row, so the result is 25600 / 255 = 100.
    EXPECT_EQ(rc.px(0, 0)[1], (0 * 127 + 200 * 128) / 255);
}

TEST(BlitImage, ClippedAndOverlap) {
    // The arguments are x, y, width and height, and the right edge is exclusive: columns 0 to 9
    // and 10 to 19 share nothing. Starting at 5 instead, the first rectangle shares columns 10 to
    // 14.
    EXPECT_FALSE(rectsOverlap(0, 0, 10, 10, 10, 0, 10, 10));  // touching only
    EXPECT_TRUE(rectsOverlap(5, 0, 10, 10, 10, 0, 10, 10));
    RecordingCanvas rc(20, 4);
    uint8_t img[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        img[i * 4] = uint8_t(i);  // column index in byte 0
        img[i * 4 + 1] = img[i * 4 + 2] = img[i * 4 + 3] = 1;
        // The final value is the column plus one, so a 0 in the buffer means that nothing was
        // written there.
        img[i * 4] = uint8_t(i % 4 + 1);
    }
    // The image covers columns 8 to 11 and the clip starts at 10, which leaves two columns. The
    // source must advance by the same two columns, and the invalidated rectangle shrinks with the
    // drawing.
    blitImageClipped(rc.canvas, img, 8, 0, 4, 4, kImageBgrx, 10, 0, 10, 4);  // half outside on the left
    EXPECT_EQ(rc.px(10, 0)[0], 3);  // source column 2
    EXPECT_EQ(rc.px(9, 0)[0], 0);
    ASSERT_EQ(rc.invalidated.size(), 1u);
    EXPECT_EQ(rc.invalidated[0].x, 10);
    EXPECT_EQ(rc.invalidated[0].w, 2);
    rc.invalidated.clear();
    // Now the image covers columns 6 to 9 and ends where the clip begins, so the call does not
    // even invalidate.
    blitImageClipped(rc.canvas, img, 6, 0, 4, 4, kImageBgrx, 10, 0, 10, 4);  // touching: nothing
    EXPECT_TRUE(rc.invalidated.empty());
}

TEST(BlitImage, BackgroundWrites) {
    RecordingCanvas rc(2, 1, 0, 9);
    const uint8_t rgbx[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The mask acts as a switch here, not as coverage. Blending by 7 would have left (9 * 248 + 7
    // * 7) / 255 = 8 in byte 0 of the second pixel, not the source's 7.
    const uint8_t mask[2] = {0, 7};
    blitImageToBackground(rc.canvas, rgbx, 0, 0, 2, 1, kImageArgbWhole, mask);
    EXPECT_EQ(rc.bg(0, 0)[0], 9);   // mask 0: untouched
    EXPECT_EQ(rc.bg(1, 0)[0], 7);   // non-zero: written unblended, R, G, B, X
    EXPECT_EQ(rc.bg(1, 0)[2], 5);
    EXPECT_EQ(rc.bg(1, 0)[3], 9);
    // The back buffer has not changed, so there is nothing to show on the window yet.
    EXPECT_TRUE(rc.invalidated.empty());
}

struct FitCase {
    int32_t sw, sh, bw, bh;
    FitGeometry expected;
};

// The tighter side sets the scale and sizes round down. For 112 x 84 in 96 x 71 the height
// decides: 112 * 71 / 84 = 94, with (96 - 94) / 2 = 1 column in front. For 200 x 50 the width
// decides: 50 * 96 / 200 = 24 rows, with (71 - 24) / 2 = 23 above. Supersampling is expected where
// the image shrinks, not where it grows or keeps its size.
TEST(BlitImageFit, Geometry) {
    const FitCase cases[] = {
        {112, 84, 96, 71, {94, 71, 1, 0, true}},
        {48, 36, 96, 71, {94, 71, 1, 0, false}},
        {96, 71, 96, 71, {96, 71, 0, 0, false}},
        {200, 50, 96, 71, {96, 24, 0, 23, true}},
    };
    for (const FitCase& f : cases) {
        FitGeometry g = fitGeometry(f.sw, f.sh, f.bw, f.bh);
        EXPECT_EQ(g.w, f.expected.w);
        EXPECT_EQ(g.h, f.expected.h);
        EXPECT_EQ(g.offsetX, f.expected.offsetX);
        EXPECT_EQ(g.offsetY, f.expected.offsetY);
        EXPECT_EQ(g.supersample, f.expected.supersample);
    }
}

TEST(BlitImageFit, DrawsCentredAndFlipped) {
    RecordingCanvas rc(96, 71, 0);
    std::vector<uint8_t> img(112 * 84 * 4);
    for (size_t i = 0; i < img.size(); i += 4) {
        img[i] = 255;  // R
        img[i + 3] = 255;  // opaque
    }
    blitImageFit(rc.canvas, img.data(), 0, 0, 112, 84, 96, 71, kImageRgba, nullptr);
    EXPECT_EQ(rc.px(0, 10)[2], 0);    // column 0 is outside the 94 fitted columns at offset 1
    EXPECT_EQ(rc.px(1, 10)[2], 255);
    // The fitted columns are 1 to 94 and the height fills the box, so this is the last drawn
    // pixel.
    EXPECT_EQ(rc.px(94, 70)[2], 255);
    EXPECT_EQ(rc.px(95, 10)[2], 0);
    const uint8_t rows[6] = {255, 0, 0, 0, 0, 255};
    RecordingCanvas small(1, 2);
    blitImageFitFlipped(small.canvas, rows, 0, 0, 1, 2, 1, 2, kImageRgb, nullptr);  // same size: flipped, opaque
    EXPECT_EQ(small.px(0, 0)[0], 255);
    EXPECT_EQ(small.px(0, 1)[2], 255);
    // Enlarged with a source-sized mask: the mask is scaled too, nothing outside read.
    std::vector<uint8_t> grey(4 * 3, 200), mask(4 * 3, 255);
    RecordingCanvas big(96, 71);
    // The mask holds 12 bytes, one per source pixel. Indexing it by box position instead would run
    // past its end.
    blitImageFit(big.canvas, grey.data(), 0, 0, 4, 3, 96, 71, kImageGrey, mask.data());
    EXPECT_EQ(big.px(48, 35)[0], 200);
}

TEST(WindowCopies, ImageRectanglesBothWays) {
    RecordingCanvas rc(4, 4, 1, 2);
    GuardedImage img(3, 3, 4, 0);
    // Image coordinates come first, then window coordinates. From (1, 1) a 3 x 3 image has room
    // for 2 x 2 of the requested 4 x 4 pixels, and the rest must be dropped.
    copyWindowRectToImage(rc.canvas, img.view(), 1, 1, 0, 0, 4, 4, 3);  // clipped to the image
    EXPECT_EQ(img.at(1, 1)[0], 2);  // the background (bit 2) is copied after the back buffer
    EXPECT_EQ(img.at(0, 0)[0], 0);
    EXPECT_TRUE(img.guardIntact());
    img.at(2, 2)[0] = 77;
    // The order is again image first, then window. Just one pixel fits both sides, image (2, 2) to
    // window (3, 3), because both positions are last corners.
    copyImageToWindowRect(rc.canvas, img.view(), 2, 2, 3, 3, 2, 2, 1);
    EXPECT_EQ(rc.px(3, 3)[0], 77);
    EXPECT_TRUE(rc.back.guardIntact());
    // The source is the back buffer, so the 77 written there by the previous copy must arrive in
    // the background.
    copyRectToBackground(rc.canvas, 3, 3, 1, 1);
    EXPECT_EQ(rc.bg(3, 3)[0], 77);
}

// No coordinate or size reaches outside the back buffer.
TEST(BlitImage, ClipsToTheBuffer) {
    // Four bytes per pixel is the largest format used, so the three-byte and one-byte formats read
    // inside the same buffer.
    std::vector<uint8_t> img(40 * 40 * 4, 200);
    std::vector<uint8_t> mask(40 * 40, 255);
    // The image is twice as wide and high as the buffer. At (-39, -39) only its last pixel lands,
    // on (0, 0); at (19, 0) one column is left; at (-100, -100) nothing overlaps.
    const int32_t positions[][2] = {{-39, -39}, {-20, 5}, {5, -20}, {15, 15}, {19, 0}, {0, 19}, {-100, -100}};
    const uint32_t formats[] = {kImageRgb, kImageBgr, kImageArgb, kImageRgba, kImageGrey, kImageCoverage,
                                kImageArgbWhole, kImageBgrx};
    for (const auto& p : positions) {
        // A new canvas for each position lets a damaged guard be traced to that position. The
        // formats share it, so the message does not tell which one wrote outside.
        RecordingCanvas rc(20, 20);
        for (uint32_t f : formats) {
            blitImage(rc.canvas, img.data(), p[0], p[1], 40, 40, f, nullptr);
            blitImage(rc.canvas, img.data(), p[0], p[1], 40, 40, f, mask.data());
            blitImageWithOpacity(rc.canvas, img.data(), p[0], p[1], 40, 40, f, 100);
            blitImageFlippedWithOpacity(rc.canvas, img.data(), p[0], p[1], 40, 40, f, 100);
            blitImageToBackground(rc.canvas, img.data(), p[0], p[1], 40, 40, f, nullptr);
        }
        blitImageRegion(rc.canvas, img.data(), 30, 30, 40, 40, p[0], p[1], 40, 40, kImageBgrx);
        blitImageFit(rc.canvas, img.data(), p[0], p[1], 40, 40, 50, 30, kImageRgba, nullptr);
        EXPECT_TRUE(rc.back.guardIntact()) << p[0] << "," << p[1];
        EXPECT_TRUE(rc.background.guardIntact());
        // The recorded rectangles must be clipped along with the pixels: an image of width 40 at
        // -20 may be reported from 0 to 20 at most.
        for (const InvalidatedRect& r : rc.invalidated) {
            EXPECT_GE(r.x, 0);
            EXPECT_LE(r.x + r.w, 20);
        }
    }
}

}  // namespace
