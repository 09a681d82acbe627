// The Milky Way: a sphere around the Earth's centre, far beyond the camera's
// largest range, textured with the equirectangular panorama and seen from
// inside (front faces culled), drawn before the opaque scene. The panorama
// (8192 x 4096) is decoded and compressed to BC1 blocks with all its mip
// levels on a worker thread, started early in the program's start-up and
// taken by the texture's first draw: 22 MB in the GL driver where the decoded
// picture with driver-made mip levels took 179 MB, and nothing left to decode
// or scale when the first frame uploads it. The blocks are kept only until the
// texture is uploaded.
#include <future>
#include <iostream>
#include <mutex>

#include <osg/CullFace>
#include <osg/Depth>
#include <osg/GLExtensions>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

#include "globe/earth.h"
#include "sky/atmosphere/bc1_blocks.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/atmosphere/nodes/mapped_image.h"
#include "sky/atmosphere/nodes/upload_once_texture.h"

namespace KST {

namespace {

constexpr char kMissingPanorama[] = "Error: Couldn't find texture!";

// The panorama's texture: let go once uploaded; a driver without BC1 is
// given the blocks expanded back to RGB. A panorama read ahead is taken at
// the texture's first draw, so the scene is built while it is still read.
class PanoramaTexture : public UploadOnceTexture<osg::Texture2D> {
public:
    void setPendingImage(std::future<osg::ref_ptr<osg::Image>> read) { pending_ = std::move(read); }
    void apply(osg::State& state) const override {
        if (pending_.valid()) const_cast<PanoramaTexture*>(this)->takePendingImage();
        if (_image.valid() && _image->getPixelFormat() == GL_COMPRESSED_RGB_S3TC_DXT1_EXT &&
            !state.get<osg::GLExtensions>()->isTextureCompressionS3TCSupported)
            const_cast<PanoramaTexture*>(this)->_image = expandBlocks(*_image);
        UploadOnceTexture<osg::Texture2D>::apply(state);
    }

private:
    void takePendingImage() {
        osg::ref_ptr<osg::Image> image = pending_.get();
        if (!image) std::cout << kMissingPanorama << std::endl;
        setImage(image.get());
    }
    static osg::ref_ptr<osg::Image> expandBlocks(const osg::Image& blocks) {
        osg::ref_ptr<osg::Image> rgb = new osg::Image;
        rgb->allocateImage(blocks.s(), blocks.t(), 1, GL_RGB, GL_UNSIGNED_BYTE, 1);
        decodeBc1(blocks.data(), blocks.s(), blocks.t(), rgb->data());
        return rgb;
    }
    std::future<osg::ref_ptr<osg::Image>> pending_;
};

// The read started ahead of the scene, by the file it reads.
std::mutex panoramaReadMutex;
std::string panoramaReadPath;
std::future<osg::ref_ptr<osg::Image>> panoramaRead;

// The read started ahead when it is of this file (once), else none.
std::future<osg::ref_ptr<osg::Image>> takeMilkyWayRead(const std::string& path) {
    std::lock_guard<std::mutex> lock(panoramaReadMutex);
    if (panoramaRead.valid() && panoramaReadPath == path) return std::move(panoramaRead);
    return {};
}

}  // namespace

osg::ref_ptr<osg::Image> readMilkyWayPanorama(const std::string& path) {
    osg::ref_ptr<osg::Image> decoded = osgDB::readImageFile(path);
    if (!decoded || decoded->getPixelFormat() != GL_RGB || decoded->getDataType() != GL_UNSIGNED_BYTE ||
        decoded->getRowSizeInBytes() != decoded->getRowStepInBytes() || decoded->r() != 1)
        return decoded;   // a picture of another layout is uploaded as it is
    const int w = decoded->s(), h = decoded->t();
    // The blocks and the halved levels (22 and 31 MB) in pages of their own:
    // freed into the worker's arena they would stay there for good.
    std::vector<size_t> offsets;
    AnonymousPages blocks(bc1MipChainSize(w, h, &offsets));
    AnonymousPages scratch(bc1MipChainScratch(w, h));
    if (!blocks.valid() || !scratch.valid()) return decoded;
    encodeBc1MipChainInto(decoded->data(), w, h, blocks.data(), scratch.data());
    decoded = nullptr;
    const size_t bytes = blocks.size();
    unsigned char* data = blocks.data();
    osg::ref_ptr<osg::Image> image = new MappedImage(blocks.release(), bytes);
    image->setImage(w, h, 1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE,
                    data, osg::Image::NO_DELETE);
    image->setMipmapLevels(osg::Image::MipmapDataType(offsets.begin(), offsets.end()));
    image->setFileName(path);
    return image;
}

void startMilkyWayRead() {
    std::lock_guard<std::mutex> lock(panoramaReadMutex);
    if (panoramaRead.valid()) return;
    panoramaReadPath = getGfxFolder() + kMilkyWayImageName;
    panoramaRead = std::async(std::launch::async, readMilkyWayPanorama, panoramaReadPath);
}

void createMilkyWay(Earth& earth, osg::ref_ptr<osg::MatrixTransform>& node) {
    node = new osg::MatrixTransform;
    node->setMatrix(osg::Matrixd::rotate(1.0, osg::Z_AXIS) * osg::Matrixd::rotate(30.0, osg::Y_AXIS));

    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints;
    hints->setDetailRatio(10.0f);
    hints->setCreateTextureCoords(true);
    hints->setCreateFrontFace(true);
    hints->setCreateBackFace(false);
    hints->setCreateNormals(true);
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), float(kMilkyWayRadiusM)), hints.get());
    // The arrays grew as the sphere was built (up to twice what it draws): they keep only their vertices.
    for (osg::Array* a : {sphere->getVertexArray(), sphere->getNormalArray(), sphere->getTexCoordArray(0)})
        if (a) a->trim();
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(sphere.get());
    node->addChild(geode.get());

    // Read by its full path in the graphics folder: loaders may change the working directory meanwhile.
    osg::ref_ptr<PanoramaTexture> texture = new PanoramaTexture;
    const std::string path = getGfxFolder() + kMilkyWayImageName;
    if (std::future<osg::ref_ptr<osg::Image>> read = takeMilkyWayRead(path); read.valid()) {
        texture->setPendingImage(std::move(read));
    } else {
        osg::ref_ptr<osg::Image> image = readMilkyWayPanorama(path);
        if (!image) std::cout << kMissingPanorama << std::endl;
        texture->setImage(image.get());
    }

    osg::StateSet* ss = sphere->getOrCreateStateSet();
    ss->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::FRONT),
                             osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // At the far depth: only where nothing nearer is drawn yet (the sky
    // camera's depth of the globe's disc keeps it off the ground).
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 1.0, 1.0, false), osg::StateAttribute::ON);
    ss->setRenderBinDetails(-2, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
}

}  // namespace KST
