// The cloud shells' picture as the globe reads it: halved, texel by texel the
// rounded mean of a 2 x 2 block, until it is no wider than the shells are
// drawn from; pictures it cannot halve exactly are kept as read.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <osg/GL>
#include <osg/Image>

#include "globe/cloud_picture.h"

namespace {

// The mean of four bytes rounded to the nearest level, halves up.
int roundedMean(int a, int b, int c, int d) { return int(std::floor((a + b + c + d) / 4.0 + 0.5)); }

TEST(HalveTexels, EachTexelIsTheRoundedMeanOfItsBlock) {
    const struct {
        int block[4];   // top left, top right, bottom left, bottom right
        int mean;
    } kBlocks[] = {{{0, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}, {{1, 1, 1, 0}, 1}, {{255, 255, 255, 254}, 255},
                   {{10, 20, 30, 41}, 25}, {{0, 1, 2, 3}, 2}, {{255, 0, 255, 0}, 128}, {{3, 3, 3, 3}, 3}};
    for (int channels = 1; channels <= 4; ++channels) {
        // Two blocks side by side per case, the rows padded with bytes the halving must not read into.
        const int width = 4, srcStride = width * channels + 3, dstStride = 2 * channels + 5;
        for (const auto& k : kBlocks) {
            std::vector<uint8_t> src(size_t(2) * srcStride, 0xEE), dst(size_t(dstStride), 0xAB);
            for (int c = 0; c < channels; ++c) {
                const int shift = 17 * c;   // each channel a block of its own
                const auto at = [&](int x, int y) -> uint8_t& { return src[size_t(y) * srcStride + x * channels + c]; };
                at(0, 0) = uint8_t(k.block[0]), at(1, 0) = uint8_t(k.block[1]);
                at(0, 1) = uint8_t(k.block[2]), at(1, 1) = uint8_t(k.block[3]);
                at(2, 0) = uint8_t((k.block[0] + shift) & 255), at(3, 0) = uint8_t((k.block[1] + shift) & 255);
                at(2, 1) = uint8_t((k.block[2] + shift) & 255), at(3, 1) = uint8_t((k.block[3] + shift) & 255);
            }
            KST::halveTexels(src.data(), width, 2, channels, srcStride, dst.data(), dstStride);
            for (int c = 0; c < channels; ++c) {
                const int shift = 17 * c;
                EXPECT_EQ(dst[c], k.mean) << channels << " channels, channel " << c << ", block " << k.block[0];
                EXPECT_EQ(dst[channels + c],
                          roundedMean((k.block[0] + shift) & 255, (k.block[1] + shift) & 255,
                                      (k.block[2] + shift) & 255, (k.block[3] + shift) & 255))
                    << channels << " channels, channel " << c << ", second block";
            }
            for (size_t i = size_t(2) * channels; i < dst.size(); ++i)
                EXPECT_EQ(dst[i], 0xAB) << channels << " channels: the destination's padding written";
        }
    }
}

osg::ref_ptr<osg::Image> patterned(int w, int h, GLenum format, GLenum type = GL_UNSIGNED_BYTE) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(w, h, 1, format, type, 1);
    for (unsigned i = 0; i < image->getTotalSizeInBytes(); ++i) image->data()[i] = uint8_t((i * 37 + i / 7) & 255);
    image->setFileName("clouds/pattern.jpg");
    return image;
}

TEST(CloudShellPicture, HalvedUntilNoWiderThanTheShellsAreDrawnFrom) {
    EXPECT_EQ(KST::kCloudPictureMostWidth, 2048);
    const struct {
        int w, h;
        GLenum format, type;
        int expectW, expectH;   // the picture's size as the shells take it
        bool kept;              // the very picture read
    } kCases[] = {
        {4096, 4, GL_LUMINANCE, GL_UNSIGNED_BYTE, 2048, 2, false},   // the weather's pictures are grey
        {4096, 2, GL_RGB, GL_UNSIGNED_BYTE, 2048, 1, false},
        {4096, 2, GL_RGBA, GL_UNSIGNED_BYTE, 2048, 1, false},
        {4096, 2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2048, 1, false},
        {8192, 4, GL_LUMINANCE, GL_UNSIGNED_BYTE, 2048, 1, false},   // halved twice
        {8192, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, 4096, 1, false},   // the height turns odd: halved once
        {2048, 1024, GL_LUMINANCE, GL_UNSIGNED_BYTE, 2048, 1024, true},
        {640, 2, GL_RGB, GL_UNSIGNED_BYTE, 640, 2, true},
        {4098, 3, GL_LUMINANCE, GL_UNSIGNED_BYTE, 4098, 3, true},    // an odd height
        {4097, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, 4097, 2, true},    // an odd width
        {4096, 2, GL_LUMINANCE, GL_FLOAT, 4096, 2, true},            // not bytes
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", format " << c.format << ", type " << c.type);
        osg::ref_ptr<osg::Image> read = patterned(c.w, c.h, c.format, c.type);
        std::vector<uint8_t> before(read->data(), read->data() + read->getTotalSizeInBytes());
        osg::ref_ptr<osg::Image> picture = KST::cloudShellPicture(read.get());
        ASSERT_TRUE(picture.valid());
        EXPECT_EQ(picture.get() == read.get(), c.kept);
        EXPECT_EQ(picture->s(), c.expectW);
        EXPECT_EQ(picture->t(), c.expectH);
        EXPECT_EQ(picture->getPixelFormat(), c.format);
        EXPECT_EQ(picture->getFileName(), "clouds/pattern.jpg");
        EXPECT_TRUE(std::equal(before.begin(), before.end(), read->data())) << "the picture read is changed";
        if (c.kept || picture->s() * 2 != c.w) continue;
        // Halved once: every texel the rounded mean of its block of the picture read.
        const unsigned channels = osg::Image::computeNumComponents(c.format);
        int wrong = 0;
        for (int y = 0; y < picture->t(); ++y)
            for (int x = 0; x < picture->s(); ++x)
                for (unsigned k = 0; k < channels; ++k) {
                    const auto in = [&](int dx, int dy) { return int(read->data(2 * x + dx, 2 * y + dy)[k]); };
                    wrong += picture->data(x, y)[k] != roundedMean(in(0, 0), in(1, 0), in(0, 1), in(1, 1));
                }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_FALSE(KST::cloudShellPicture(nullptr).valid());
}

}  // namespace
