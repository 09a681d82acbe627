// The picture the cloud shells are drawn from, as the globe reads it from
// the weather's file: no wider than kCloudPictureMostWidth texels. The
// weather's pictures are 4096 x 2048, and at every range the program draws
// the level of them twice as coarse is nearly the picture its finest level
// gives (a few levels apart where the shells are magnified), while reading
// the finest level costs the software renderer (llvmpipe) a sixth of the
// front shell's draw at 1280 x 720 and four times the texture memory.
#pragma once

#include <cstdint>

#include <osg/ref_ptr>

namespace osg {
class Image;
}

namespace KST {

constexpr int kCloudPictureMostWidth = 2048;

// The picture halved (each texel the rounded mean of a 2 x 2 block, as a
// mipmap's next level is made) until it is no wider than
// kCloudPictureMostWidth; the same picture when it is that narrow already,
// or when its width or height is odd or its channels are not bytes. Null
// stays null. A new picture is made: the read one may be shared by a cache.
osg::ref_ptr<osg::Image> cloudShellPicture(osg::Image* read);

// One halving of `channels`-byte texels, `width` x `height` (both even), rows
// `srcStride` and `dstStride` bytes apart: each texel of `dst` the rounded
// mean of its 2 x 2 block of `src`.
void halveTexels(const uint8_t* src, int width, int height, int channels, int srcStride, uint8_t* dst,
                 int dstStride);

}  // namespace KST
