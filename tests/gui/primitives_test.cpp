// Window primitives, gradients, nine-slice boxes, bars and frames, YUVA.
#include "gui/draw.h"
#include "test_buffers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Drops byte 3, so comparisons made through this helper say nothing about it; tests that care
// about that byte read rc.px directly.
std::array<uint8_t, 3> bgr(RecordingCanvas& rc, int32_t x, int32_t y) {
    return {rc.px(x, y)[0], rc.px(x, y)[1], rc.px(x, y)[2]};
}

TEST(Gradient, HorizontalColumns) {
    RecordingCanvas rc(100, 1);
    const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    fillHorizontalGradient(rc.canvas, 0, 0, 100, 1, black, white);
    EXPECT_EQ(bgr(rc, 0, 0), (std::array<uint8_t, 3>{0, 0, 0}));
    // Halfway from 0 to 255 is 127.5, and the expected bytes fall on both sides of it. The
    // channels therefore do not round alike, and a change to the interpolation arithmetic shows up
    // here first.
    EXPECT_EQ(bgr(rc, 50, 0), (std::array<uint8_t, 3>{128, 127, 127}));  // blue 128, green 127, red 127
    EXPECT_EQ(rc.px(50, 0)[3], 0);
}

// The band is drawn on a canvas as large as the image and must equal the same columns of the full
// gradient. Colours are thus interpolated across the whole window, not restarted at the band's
// left edge. Rows 0, 13 and 29 sample the top, the middle and the bottom.
TEST(Gradient, FourCornersMatchTheBand) {
    GuardedImage img(40, 30, 4);
    fillFourCornerGradient(img.view(), 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
    EXPECT_EQ(img.at(0, 0)[2], 255);  // top-left red
    EXPECT_EQ(img.at(0, 0)[0], 0);
    RecordingCanvas rc(40, 30);
    fillWindowGradientBand(rc.canvas, 10, 5, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF);
    EXPECT_EQ(rc.px(9, 7)[2], 0);  // outside the band untouched
    for (int32_t y : {0, 13, 29})
        for (int32_t x = 10; x < 15; ++x)
            EXPECT_EQ(std::vector<uint8_t>(rc.px(x, y), rc.px(x, y) + 4),
                      std::vector<uint8_t>(img.at(x, y), img.at(x, y) + 4));
}

// Pieces with recognisable pixels: piece k, pixel i has R = 10 k + 1, G = i, B = 200.
struct Pieces {
    // ptr points into these vectors, so a copied Pieces would still point at the buffers of the
    // object it was copied from. Keep the original alive while ptr is in use.
    std::vector<uint8_t> data[8];
    const uint8_t* ptr[8];
    Pieces(int32_t c, int32_t bpp, uint8_t alpha = 255) {
        // Even indices are corners of c * c pixels, odd ones are edge strips of c pixels that the
        // box repeats along its side. The order runs clockwise from the top-left corner.
        const int32_t sizes[8] = {c * c, c, c * c, c, c * c, c, c * c, c};
        for (int k = 0; k < 8; ++k) {
            data[k].resize(size_t(sizes[k]) * bpp);
            for (int32_t i = 0; i < sizes[k]; ++i) {
                data[k][i * bpp] = uint8_t(10 * k + 1);
                // The index is stored in one byte, so pixels of a corner stay distinguishable up
                // to c = 16.
                data[k][i * bpp + 1] = uint8_t(i);
                data[k][i * bpp + 2] = 200;
                if (bpp == 4) data[k][i * bpp + 3] = alpha;
            }
            // Taken after the resize, which may move the storage.
            ptr[k] = data[k].data();
        }
    }
};

// Coordinates are those of the canvas, not of the box. For the fill, pixel is not looked at.
struct NineSliceCase {
    int32_t x, y;
    int32_t piece;  // expected piece index, -1 for the fill
    int32_t pixel;  // expected pixel index inside the piece
};

TEST(NineSlice, PiecePlacement) {
    const int32_t c = 3;
    Pieces p(c, 3);
    RecordingCanvas rc(20, 12);
    // The box covers columns 2 to 13 and rows 1 to 10. With c = 3 the right corners start at 2 +
    // 12 - 3 = 11 and the bottom ones at 1 + 10 - 3 = 8, leaving columns 5 to 10 and rows 4 to 7
    // for the fill. Corner pixels are indexed row by row: (13, 2) is offset (2, 1) in its corner,
    // so 1 * 3 + 2 = 5.
    drawSkinBox(rc.canvas, 2, 1, 12, 10, c, 50, 60, 70, 1, p.ptr);
    const NineSliceCase cases[] = {
        {2, 1, 0, 0},    {4, 3, 0, 8},      // top-left corner
        {5, 1, 1, 0},    {10, 3, 1, 2},     // top edge: one pixel per row
        {11, 1, 2, 0},   {13, 2, 2, 5},     // top-right
        {11, 4, 3, 0},   {13, 7, 3, 2},     // right edge: one row repeated down
        {11, 8, 4, 0},   {13, 10, 4, 8},    // bottom-right
        {5, 8, 5, 0},    {9, 10, 5, 2},     // bottom edge
        {2, 8, 6, 0},    {3, 10, 6, 7},     // bottom-left
        {2, 4, 7, 0},    {4, 7, 7, 2},      // left edge
        {5, 4, -1, 0},   {10, 7, -1, 0},    // the fill
    };
    for (const NineSliceCase& nc : cases) {
        auto px = bgr(rc, nc.x, nc.y);
        if (nc.piece < 0) {
            // The fill was passed as 50, 60, 70 in R, G, B order and lands reversed in memory.
            EXPECT_EQ(px, (std::array<uint8_t, 3>{70, 60, 50})) << nc.x << "," << nc.y;
        } else {
            EXPECT_EQ(px[2], 10 * nc.piece + 1) << nc.x << "," << nc.y;  // R into byte 2
            EXPECT_EQ(px[1], nc.pixel) << nc.x << "," << nc.y;
            EXPECT_EQ(px[0], 200);
        }
    }
    EXPECT_EQ(rc.px(1, 1)[0], 0);  // outside the box
    // The whole box is reported as one rectangle, not one per piece.
    ASSERT_EQ(rc.invalidated.size(), 1u);
    EXPECT_EQ(rc.invalidated[0].w, 12);
}

TEST(NineSlice, NarrowBoxHasNoEdgeBetweenCorners) {
    const int32_t c = 4;
    Pieces p(c, 3);
    RecordingCanvas rc(8, 8);
    // A width of 2 * c leaves 8 - 2 * 4 = 0 columns between the corners, and likewise no rows.
    // Edge pieces would show as R 11, 31, 51 or 71 and the fill as 0, so the check below catches
    // either one.
    drawSkinBox(rc.canvas, 0, 0, 2 * c, 2 * c, c, 0, 0, 0, 1, p.ptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            uint8_t r = rc.px(x, y)[2];
            EXPECT_TRUE(r == 1 || r == 21 || r == 41 || r == 61) << x << "," << y;  // corners only
        }
}

// Drawing twice must give the same bytes. Were the box blended over the window's current content,
// the second call would make it denser; reading from the background buffer keeps redraws stable.
TEST(NineSlice, TranslucentBoxStartsFromTheBackground) {
    const int32_t c = 2;
    Pieces p(c, 4, 128);
    RecordingCanvas rc(10, 10, 0, 100);
    drawTranslucentBox(rc.canvas, 0, 0, 10, 10, c, 255, 255, 255, 128, 1, p.ptr);
    std::vector<uint8_t> once(rc.back.data);
    drawTranslucentBox(rc.canvas, 0, 0, 10, 10, c, 255, 255, 255, 128, 1, p.ptr);
    EXPECT_EQ(rc.back.data, once);
    // Inside the fill: (12700 + 32640) / 255 truncates to 177.
    EXPECT_EQ(rc.px(5, 5)[0], (100 * 127 + 255 * 128) / 255);
    EXPECT_EQ(rc.px(0, 0)[2], (100 * 127 + 1 * 128) / 255);  // piece R over the background
}

// One table serves both converters, because the ARGB result is the BGRA one reversed. Alpha passes
// through unchanged, and chroma 128 is neutral, so grey inputs give B = G = R = Y. In the second
// case red comes to about 255 + 1.402 * 127 = 433 before clamping.
TEST(Yuva, Constants) {
    struct Case { std::array<uint8_t, 4> yuva, bgra; };
    const Case cases[] = {
        {{128, 128, 128, 255}, {128, 128, 128, 255}},
        {{255, 128, 255, 0}, {255, 165, 255, 0}},   // red clamped to 255
        {{0, 128, 128, 9}, {0, 0, 0, 9}},
        {{76, 85, 255, 1}, {0, 1, 254, 1}},         // BT.601 red: negative terms shift toward minus infinity
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 4> out{};
        yuvaToBgra(c.yuva.data(), out.data(), 1, 1);
        EXPECT_EQ(out, c.bgra);
        std::array<uint8_t, 4> argb{};
        yuvaToArgb(c.yuva.data(), argb.data(), 1, 1);
        EXPECT_EQ(argb, (std::array<uint8_t, 4>{c.bgra[3], c.bgra[2], c.bgra[1], c.bgra[0]}));
    }
    // Source and destination are the same buffer, so a pixel's four bytes must be read before its
    // result is written. Index 5 is the green of the second pixel.
    std::array<uint8_t, 8> inPlace = {128, 128, 128, 255, 255, 128, 255, 0};
    yuvaToBgra(inPlace.data(), inPlace.data(), 2, 1);
    EXPECT_EQ(inPlace[5], 165);
}

TEST(Invert, BoxClippingAndTwice) {
    RecordingCanvas rc(30, 30, 0);
    // The offset is relative to the box: column 10 + 2 = 12, rows 5 to 24. Rows above 10 are cut
    // off without moving the line's end, and the box ends at row 19.
    invertLineInBox(rc.canvas, 10, 10, 10, 10, 2, -5, 1, 20);  // from 5 above, 20 long
    int32_t inverted = 0;
    for (int32_t y = 0; y < 30; ++y) inverted += rc.px(12, y)[0] == 255;
    EXPECT_EQ(inverted, 10);  // clipped to the box: 15 would run past its bottom
    EXPECT_EQ(rc.px(12, 10)[0], 255);
    RecordingCanvas tall(30, 40, 0);
    // A taller box no longer cuts the bottom, so rows 10 to 24 remain, which is 20 - 5 = 15, and
    // row 25 is untouched.
    invertLineInBox(tall.canvas, 10, 10, 10, 30, 2, -5, 1, 20);
    inverted = 0;
    for (int32_t y = 0; y < 40; ++y) inverted += tall.px(12, y)[0] == 255;
    EXPECT_EQ(inverted, 15);
    EXPECT_EQ(tall.px(12, 10)[0], 255);
    EXPECT_EQ(tall.px(12, 25)[0], 0);
    invertPixel(tall.canvas, 3, 3);
    invertPixel(tall.canvas, 3, 3);
    EXPECT_EQ(tall.px(3, 3)[0], 0);
    // The box spans columns 0 and 1, so offset 2 is the first one outside.
    invertPixelInBox(tall.canvas, 0, 0, 2, 2, 2, 0);  // outside the box: nothing
    EXPECT_EQ(tall.px(2, 0)[0], 0);
}

TEST(ProgressBar, FilledColumns) {
    std::vector<uint8_t> column(3 * 3, 0);
    for (int i = 0; i < 3; ++i) column[i * 3] = 250;  // red gradient column
    ProgressBarStyle style{1, column.data(), 8, 0, 0, 90, 1, {}};
    struct Case { float percent; int32_t filled; };
    // The filled width is truncated: 33.3 percent of 300 is 99.9, giving 99 columns.
    for (Case c : {Case{0.0f, 0}, Case{100.0f, 300}, Case{33.3f, 99}}) {
        RecordingCanvas rc(300, 3);
        drawProgressBar(rc.canvas, 0, 0, 300, 3, 0, style, c.percent);
        int32_t filled = 0;
        for (int32_t x = 0; x < 300; ++x) filled += rc.px(x, 1)[2] == 250;
        EXPECT_EQ(filled, c.filled);
        // At 100 percent column 299 belongs to the filled part, so the background colour can be
        // checked only for the other cases.
        if (c.filled < 300) { EXPECT_EQ(rc.px(299, 2)[0], 90); }
    }
}

TEST(ShadedBar, Rows) {
    struct Case { int32_t h; std::vector<std::pair<int32_t, uint8_t>> rows; };
    // The shade drops to 31 where the lower half begins, at row (h + 1) / 2: row 2 for height 3,
    // row 21 for 42 and row 15 for 29. Odd heights give the extra row to the upper half.
    const Case cases[] = {
        {3, {{0, 118}, {1, 62}, {2, 31}}},
        {42, {{0, 118}, {1, 77}, {2, 75}, {20, 46}, {21, 31}, {41, 24}}},
        {29, {{14, 47}, {15, 31}, {28, 24}}},
    };
    for (const Case& c : cases) {
        RecordingCanvas rc(4, 50, 9);
        drawShadedBar(rc.canvas, 0, 0, 4, c.h);
        for (auto [row, grey] : c.rows) {
            EXPECT_EQ(rc.px(3, row)[1], grey) << "h " << c.h << " row " << row;
            EXPECT_EQ(rc.px(3, row)[3], 0);
        }
        // The first row below the bar keeps the canvas's initial value.
        EXPECT_EQ(rc.px(0, c.h)[0], 9);
    }
    RecordingCanvas none(4, 4, 9);
    // Height 2 draws nothing and reports no change, while height 3 in the table above is drawn.
    drawShadedBar(none.canvas, 0, 0, 4, 2);
    EXPECT_TRUE(none.invalidated.empty());
}

TEST(Frames, SeparatorTitledBoxAndProgressFrame) {
    RecordingCanvas rc(40, 40, 200);
    drawSeparatorLine(rc.canvas, 5, 5, 0);
    EXPECT_TRUE(rc.invalidated.empty());
    drawSeparatorLine(rc.canvas, 5, 5, 3);
    // Three columns by two rows, reported one pixel at a time: black above, 87 below.
    EXPECT_EQ(rc.invalidated.size(), 6u);
    EXPECT_EQ(rc.px(5, 5)[0], 0);
    EXPECT_EQ(rc.px(7, 6)[0], 87);
    EXPECT_EQ(rc.px(8, 5)[0], 200);

    Pieces p(4, 4, 255);
    RecordingCanvas box(40, 40, 0, 200);
    drawTitledBox(box.canvas, 2, 2, 30, 30, 4, 1, 1, 1, 255, 1, p.ptr);
    EXPECT_EQ(box.px(3, 23)[0], 0);    // separator from x + 1 at y + 21
    EXPECT_EQ(box.px(30, 24)[0], 87);  // to x + w - 2
    // Column 31 is the box's last one and still shows its right edge piece, whose byte 0 is 200.
    EXPECT_NE(box.px(31, 23)[0], 0);

    const uint8_t left[9 * 4] = {}, right[9 * 4] = {};
    const uint8_t colours[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    ProgressFramePieces frame{left, right, colours};
    RecordingCanvas bar(40, 10, 7);
    // Width 19 and height 1 are both refused outright. The empty list has to be checked before the
    // next call adds to it.
    drawProgressFrame(bar.canvas, frame, 0, 0, 19, 10);
    drawProgressFrame(bar.canvas, frame, 0, 0, 30, 1);
    EXPECT_TRUE(bar.invalidated.empty());
    drawProgressFrame(bar.canvas, frame, 0, 0, 30, 2);  // only the four corner pixels
    // The corner pixels sit at columns 6 and 30 - 7 = 23, on both rows.
    EXPECT_EQ(bar.invalidated.size(), 4u);
    EXPECT_EQ(bar.px(6, 0)[2], 10);
    EXPECT_EQ(bar.px(23, 1)[2], 40);
    EXPECT_EQ(bar.px(7, 0)[2], 7);
}

// Every primitive given coordinates off the buffer writes nothing outside it.
TEST(Primitives, ClipToTheBuffer) {
    Pieces p3(6, 3), p4(6, 4, 128);
    // On a 20 by 20 canvas these cover boxes wholly off the top left, crossing the left edge, the
    // top edge or the bottom right corner, starting on the last pixel, and wholly off to the
    // right.
    const int32_t positions[][2] = {{-30, -30}, {-5, 3}, {3, -5}, {15, 15}, {19, 19}, {500, 2}};
    for (const auto& pos : positions) {
        RecordingCanvas rc(20, 20, 50, 60);
        int32_t x = pos[0], y = pos[1];
        const uint8_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3] = {7, 8, 9};
        invertLine(rc.canvas, x, y, 1, 40);
        invertLine(rc.canvas, x, y, 40, 1);
        setPixel(rc.canvas, x, y, 1, 2, 3);
        drawLine(rc.canvas, x, y, 40, 1, 1, 2, 3);
        drawBevelRect(rc.canvas, x, y, 30, 30, a, b, c);
        fillWindowRect(rc.canvas, x, y, 30, 30, 1, 2, 3);
        fillHorizontalGradient(rc.canvas, x, y, 30, 30, a, b);
        blendRectOverBackground(rc.canvas, x, y, 30, 30, 1, 2, 3, 100);
        blendWindowRect(rc.canvas, x, y, 30, 30, 1, 2, 3, 100);
        fillBackgroundRect(rc.canvas, x, y, 30, 30, 1, 2, 3);
        blendBackgroundRect(rc.canvas, x, y, 30, 30, 1, 2, 3, 100);
        drawSkinBox(rc.canvas, x, y, 30, 30, 6, 1, 2, 3, 3, p3.ptr);
        drawTranslucentBox(rc.canvas, x, y, 30, 30, 6, 1, 2, 3, 100, 3, p4.ptr);
        drawShadedBar(rc.canvas, x, y, 30, 30);
        drawSeparatorLine(rc.canvas, x, y, 40);
        // These two take an image view instead of a canvas, so they draw straight into the window
        // buffer and share its guard check.
        drawSkinBoxIntoBgrxImage(rc.back.view(), x, y, 30, 30, 6, 1, 2, 3, p3.ptr);
        drawSkinBoxIntoBgraImage(rc.back.view(), x, y, 30, 30, 6, 1, 2, 3, 4, p4.ptr);
        fillWindowGradientBand(rc.canvas, x, 30, 0, 0xFFFFFF, 0, 0xFFFFFF);
        EXPECT_TRUE(rc.back.guardIntact()) << x << "," << y;
        // The background needs its own check because fillBackgroundRect and blendBackgroundRect
        // write to it.
        EXPECT_TRUE(rc.background.guardIntact()) << x << "," << y;
    }
}

}  // namespace
