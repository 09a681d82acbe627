// The cloud shells' picture at the width they are drawn from.
#include "globe/cloud_picture.h"

#include <osg/GL>
#include <osg/Image>

namespace KST {

void halveTexels(const uint8_t* src, int width, int height, int channels, int srcStride, uint8_t* dst,
                 int dstStride) {
    for (int y = 0; y + 1 < height; y += 2) {
        const uint8_t* a = src + size_t(y) * srcStride;
        const uint8_t* b = a + srcStride;
        uint8_t* out = dst + size_t(y / 2) * dstStride;
        for (int x = 0; x + 1 < width; x += 2) {
            const size_t left = size_t(x) * channels, right = left + channels;
            for (int c = 0; c < channels; ++c)
                *out++ = uint8_t((a[left + c] + a[right + c] + b[left + c] + b[right + c] + 2) / 4);
        }
    }
}

namespace {

// The bytes of a texel of a picture the shells can take halved; 0 when the
// picture is not one of bytes in rows of one layer.
int texelBytes(const osg::Image& image) {
    if (image.getDataType() != GL_UNSIGNED_BYTE || image.r() != 1 || image.isCompressed() || !image.data()) return 0;
    const unsigned bits = osg::Image::computePixelSizeInBits(image.getPixelFormat(), image.getDataType());
    return bits % 8 == 0 && bits >= 8 && bits <= 32 ? int(bits / 8) : 0;
}

}  // namespace

osg::ref_ptr<osg::Image> cloudShellPicture(osg::Image* read) {
    osg::ref_ptr<osg::Image> picture = read;
    while (picture.valid() && picture->s() > kCloudPictureMostWidth) {
        const int w = picture->s(), h = picture->t(), channels = texelBytes(*picture);
        if (!channels || w % 2 || h % 2) break;
        osg::ref_ptr<osg::Image> half = new osg::Image;
        half->allocateImage(w / 2, h / 2, 1, picture->getPixelFormat(), GL_UNSIGNED_BYTE, 1);
        if (!half->data()) break;
        half->setInternalTextureFormat(picture->getInternalTextureFormat());
        half->setOrigin(picture->getOrigin());
        half->setFileName(picture->getFileName());
        halveTexels(picture->data(), w, h, channels, int(picture->getRowStepInBytes()), half->data(),
                    int(half->getRowStepInBytes()));
        picture = half;
    }
    return picture;
}

}  // namespace KST
