// BC1 blocks: the byte layout of a block, pictures that survive exactly
// (colours with exact RGB565 forms, two per block, a lone star on black),
// edge blocks of odd sizes, the halving filter and the mip chain's levels,
// and a noisy dark sky picture within a small error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "sky/atmosphere/bc1_blocks.h"

using KST::bc1Size;
using KST::decodeBc1;
using KST::encodeBc1;

namespace {

std::vector<uint8_t> flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
    return px;
}

void put(std::vector<uint8_t>& px, int w, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &px[(size_t(y) * w + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
}

std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& px, int w, int h) {
    std::vector<uint8_t> blocks(bc1Size(w, h)), back(px.size());
    encodeBc1(px.data(), w, h, blocks.data());
    decodeBc1(blocks.data(), w, h, back.data());
    return back;
}

}  // namespace

TEST(Bc1Blocks, BlockBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> px;
        uint8_t bytes[8];
    };
    std::vector<uint8_t> halves = flat(4, 4, 0, 0, 0);   // white left half, black right half
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) put(halves, 4, x, y, 255, 255, 255);
    std::vector<uint8_t> star = flat(4, 4, 0, 0, 0);
    put(star, 4, 2, 1, 255, 0, 0);
    const Case cases[] = {
        {"pure red", flat(4, 4, 255, 0, 0), {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}},
        {"mid grey 0x84,0x82,0x84", flat(4, 4, 0x84, 0x82, 0x84), {0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0}},
        // White is the first colour (index 0), black the second (index 1): each row 0b0101'0000.
        {"white and black halves", halves, {0xFF, 0xFF, 0x00, 0x00, 0x50, 0x50, 0x50, 0x50}},
        // Red 0xF800 over black 0: pixel (2, 1) is bit 2 x 6 = 12, index 0; the rest index 1.
        {"a red star on black", star, {0x00, 0xF8, 0x00, 0x00, 0x55, 0x45, 0x55, 0x55}},
    };
    for (const Case& c : cases) {
        uint8_t out[8];
        encodeBc1(c.px.data(), 4, 4, out);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], c.bytes[i]) << c.name << ", byte " << i;
    }
}

TEST(Bc1Blocks, ExactPicturesSurvive) {
    struct Case {
        const char* name;
        int w, h;
        std::vector<uint8_t> px;
    };
    std::vector<uint8_t> stars = flat(13, 7, 0, 0, 0);   // odd sides: edge blocks repeat the last column and row
    put(stars, 13, 0, 0, 255, 255, 255);
    put(stars, 13, 12, 6, 255, 0, 0);
    put(stars, 13, 6, 3, 0, 0, 255);
    std::vector<uint8_t> twoTone = flat(8, 8, 0x84, 0x82, 0x84);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x + y) % 3 == 0) put(twoTone, 8, x, y, 0x08, 0x10, 0x29);
    const Case cases[] = {
        {"one colour", 5, 3, flat(5, 3, 0x84, 0x82, 0x84)},
        {"stars on black, 13 x 7", 13, 7, stars},
        {"two colours in each block", 8, 8, twoTone},
        {"one pixel", 1, 1, flat(1, 1, 0, 0xFF, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(roundTrip(c.px, c.w, c.h), c.px) << c.name;
}

TEST(Bc1Blocks, DarkSkyWithinSmallError) {
    // A faint gradient with noise and scattered stars, as the sky panorama is.
    const int w = 64, h = 32;
    std::mt19937 random(7);
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int base = 10 + x / 4 + int(random() % 5);
            put(px, w, x, y, uint8_t(base), uint8_t(base + 2), uint8_t(base + 6));
            if (random() % 40 == 0) put(px, w, x, y, 240, 235, 220);
        }
    const std::vector<uint8_t> back = roundTrip(px, w, h);
    double sum = 0;
    int worst = 0;
    for (size_t i = 0; i < px.size(); ++i) {
        const int d = std::abs(int(px[i]) - int(back[i]));
        sum += d;
        worst = std::max(worst, d);
    }
    EXPECT_LT(sum / double(px.size()), 2.5);
    EXPECT_LT(worst, 48);
}

TEST(Bc1Blocks, HalvingAndMipChain) {
    std::vector<uint8_t> px = flat(3, 2, 0, 0, 0);
    const uint8_t values[6] = {0, 4, 8, 12, 16, 255};   // one channel per pixel, rows of 3
    for (int i = 0; i < 6; ++i) px[size_t(i) * 3] = values[i];
    const std::vector<uint8_t> half = KST::halveRgb(px.data(), 3, 2);
    ASSERT_EQ(half.size(), 3u) << "3 x 2 halves to 1 x 1";
    EXPECT_EQ(half[0], (0 + 4 + 12 + 16 + 2) / 4);
    const std::vector<uint8_t> column = KST::halveRgb(flat(1, 4, 9, 9, 9).data(), 1, 4);
    EXPECT_EQ(column, flat(1, 2, 9, 9, 9)) << "a side of 1 stays 1";

    // 16 x 4: levels 16x4, 8x2, 4x1, 2x1, 1x1 of 4, 2, 1, 1, 1 blocks.
    const KST::Bc1MipChain chain = KST::encodeBc1MipChain(flat(16, 4, 255, 0, 0).data(), 16, 4);
    EXPECT_EQ(chain.offsets, (std::vector<size_t>{32, 48, 56, 64}));
    ASSERT_EQ(chain.blocks.size(), 72u);
    for (size_t b = 0; b < chain.blocks.size(); b += 8) EXPECT_EQ(chain.blocks[b + 1], 0xF8) << "every level red";
}

// The chain made in the caller's buffers (the panorama's own pages) holds,
// level by level, the blocks of the picture halved from the level above, for
// pictures of odd and of long sides; its halved levels take turns in a
// scratch of two levels, and none is made from a level already overwritten.
TEST(Bc1Blocks, MipChainInCallersBuffersIsEveryHalvedLevel) {
    std::mt19937 random(11);
    for (const auto& [w, h] : {std::pair{13, 7}, std::pair{64, 4}, std::pair{1, 9}, std::pair{37, 37}}) {
        std::vector<uint8_t> px(size_t(w) * h * 3);
        for (uint8_t& v : px) v = uint8_t(random() % 256);
        std::vector<uint8_t> expected;
        std::vector<size_t> expectedOffsets;
        std::vector<uint8_t> level = px;
        for (int lw = w, lh = h;;) {
            if (!expected.empty()) expectedOffsets.push_back(expected.size());
            std::vector<uint8_t> blocks(bc1Size(lw, lh));
            encodeBc1(level.data(), lw, lh, blocks.data());
            expected.insert(expected.end(), blocks.begin(), blocks.end());
            if (lw == 1 && lh == 1) break;
            level = KST::halveRgb(level.data(), lw, lh);
            lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1);
        }
        std::vector<size_t> offsets;
        const size_t size = KST::bc1MipChainSize(w, h, &offsets);
        std::vector<uint8_t> out(size), scratch(KST::bc1MipChainScratch(w, h));
        KST::encodeBc1MipChainInto(px.data(), w, h, out.data(), scratch.data());
        EXPECT_EQ(offsets, expectedOffsets) << w << " x " << h;
        EXPECT_EQ(out, expected) << w << " x " << h;
    }
}

// A picture large enough to be encoded in bands on several threads gives the
// blocks of its 4-row strips encoded one by one, also when its height is no
// multiple of 4 (the last strip repeats its last row).
TEST(Bc1Blocks, LargePicturesEncodeAsTheirStrips) {
    std::mt19937 random(7);
    for (const int h : {1024, 1026, 1031}) {
        const int w = 1100;
        std::vector<uint8_t> px(size_t(w) * h * 3);
        for (uint8_t& v : px) v = uint8_t(random() % 256);
        std::vector<uint8_t> whole(bc1Size(w, h)), strips(bc1Size(w, h));
        encodeBc1(px.data(), w, h, whole.data());
        for (int y = 0; y < h; y += 4)
            encodeBc1(px.data() + size_t(y) * w * 3, w, std::min(4, h - y), strips.data() + bc1Size(w, y));
        EXPECT_TRUE(whole == strips) << h;
    }
}
