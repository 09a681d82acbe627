/*
 * Tests a region kept as a list of rectangles that can be added to and cut from. The first test
 * makes the same changes to a pixel mask and compares the two point by point and by area. The
 * second breaks the region into many pieces, where it may cover more than was added but must not
 * cover what was subtracted afterwards.
 */
#include <gtest/gtest.h>

#include "platform/x11/update_region.h"

#include <vector>

namespace {

// The right and bottom edges are outside, so rectangles that share an edge have no pixel in
// common.
bool covers(const UpdateRegion& r, int x, int y) {
    for (int k = 0; k < r.count; ++k)
        if (x >= r.rects[k].x0 && x < r.rects[k].x1 && y >= r.rects[k].y0 && y < r.rects[k].y1) return true;
    return false;
}

// Checks the region against a pixel mask of the expected coverage.
void expectCoverage(const UpdateRegion& r, const std::vector<uint8_t>& mask, int w, int h) {
    int64_t expectedArea = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(covers(r, x, y), mask[y * w + x] != 0) << x << "," << y;
            expectedArea += mask[y * w + x];
        }
    EXPECT_EQ(r.area(), expectedArea);  // the rectangles do not overlap
}

}  // namespace

TEST(UpdateRegion, AddsAndSubtractsExactly) {
    const int w = 40, h = 30;
    std::vector<uint8_t> mask(w * h, 0);
    UpdateRegion r;
    // Applies one change to region and mask alike; v is 1 to add and 0 to subtract. The mask is
    // clamped by hand because add clips to w by h: columns -5 to 100 become 0 to 40.
    auto add = [&](int x0, int y0, int x1, int y1, uint8_t v) {
        if (v) r.add({x0, y0, x1, y1}, w, h);
        else r.subtract({x0, y0, x1, y1});
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) mask[y * w + x] = v;
    };
    add(0, 0, 10, 10, 1);
    add(5, 5, 20, 15, 1);     // overlapping
    add(-5, 25, 100, 40, 1);  // clipped to the window
    add(8, 2, 12, 12, 0);     // validated through two rectangles
    add(30, 0, 35, 5, 1);
    add(0, 0, 0, 10, 1);      // empty: nothing
    expectCoverage(r, mask, w, h);
    r.subtract({0, 0, w, h});
    EXPECT_TRUE(r.empty());
}

TEST(UpdateRegion, TooManyPiecesBecomeTheBoxButNeverTheValidatedPart) {
    UpdateRegion r;
    // Single pixels on a slanted line, none touching another, so merging them has to cover extra
    // pixels.
    for (int k = 0; k < 100; ++k) r.add({k * 3, k * 2, k * 3 + 1, k * 2 + 1}, 1000, 1000);
    EXPECT_LE(r.count, UpdateRegion::kMaxRects);
    for (int k = 0; k < 100; ++k) EXPECT_TRUE(covers(r, k * 3, k * 2)) << k;
    // A preview rectangle validated inside a fragmented region stays uncovered.
    for (int k = 0; k < 20; ++k) r.add({k * 10, 0, k * 10 + 5, 400}, 1000, 1000);
    // The cut crosses the strips that start at x = 50 to 140. Falling back to the bounding box
    // after it would cover the hole again.
    r.subtract({50, 50, 150, 150});
    // Steps of 7 land on strips and on the gaps between them: x = 50 is in a strip, 57 in a gap.
    for (int y = 50; y < 150; y += 7)
        for (int x = 50; x < 150; x += 7) EXPECT_FALSE(covers(r, x, y)) << x << "," << y;
}
