// image.h: KST::Image, a picture (image file or caller's pixel buffer) drawn
// as one textured rectangle on the globe or on the screen overlay. One unit of
// object space is one pixel. Pictures of one file share their texture.
#pragma once

#include <cstdint>
#include <string>

#include "scene/object.h"

namespace osg {
class Geometry;
class Image;
}  // namespace osg

namespace KST {

class Image : public Object {
public:
    Image(Earth* earth, const char16_t* path);
    Image(Earth* earth, const char16_t* path, uint8_t flag);  // the flag changes nothing
    ~Image() override;

    void setCastsShadow(bool on) override;
    bool castsShadow() override;
    void setReceivesShadow(bool on) override;
    bool receivesShadow() override;
    // Appearance every frame; the placement while invalid.
    void update() override;
    // Builds the nodes; later calls only resize the quad to the image.
    bool buildNode() override;

    const unsigned char* getPixels() const;
    unsigned getPixelFormat() const;
    int getWidth() const;
    int getHeight() const;
    // Shows the caller's buffer (kept by the caller, not copied) and resizes
    // the quad; false without an image.
    bool setPixels(unsigned char* pixels, int width, int height, int internalFormat, unsigned pixelFormat,
                   unsigned dataType);
    // The caller changed the buffer in place: upload it again.
    void markDirty();

    std::string imagePath;               // UTF-8; empty for a fed picture
    osg::ref_ptr<osg::Image> image;
    osg::ref_ptr<osg::Geometry> quad;
};

// Empties the picture texture cache (when the globe is destroyed).
void clearImageTextureCache();
// Entries of the picture texture cache.
size_t imageTextureCacheSize();

}  // namespace KST
