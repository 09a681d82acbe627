// The Milky Way: a sphere around the Earth's centre, far beyond the camera's
// largest range, textured with the equirectangular panorama and seen from
// inside, drawn before the opaque scene. The sphere is worked out per pixel
// over one quad covering the view: each pixel's ray meets it from inside at
// one point, read from the panorama at that point's longitude and latitude,
// as the texture coordinates of a tessellated sphere run, without the 160,000
// vertices such a sphere needs to look round, nearly all of them off the view
// or facing away. The panorama
// (8192 x 4096) is read as BC1 blocks with all its mip levels on a worker
// thread, started early in the program's start-up and taken by the texture's
// first draw. The build compresses it into "MilkyWayPanorama8KFlip.bc1"
// beside the picture, which the read maps; without that file, or with one
// made from another picture, the read decodes and compresses the picture: 22 MB in the GL driver where the decoded
// picture with driver-made mip levels took 179 MB, and nothing left to decode
// or scale when the first frame uploads it. The texture itself is made with
// the read, so that the context made while the start screen waits can upload
// it before the view draws. The blocks are kept only until the texture is
// uploaded.
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>

#include <osg/Depth>
#include <osg/GLExtensions>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osgDB/ReadFile>

#include "globe/earth.h"
#include "sky/atmosphere/bc1_blocks.h"
#include "sky/atmosphere/bc1_chain_file.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/atmosphere/nodes/mapped_image.h"
#include "sky/atmosphere/nodes/programs_ahead.h"
#include "sky/atmosphere/nodes/upload_once_texture.h"

namespace KST {

namespace {

constexpr char kMissingPanorama[] = "Error: Couldn't find texture!";

std::atomic<unsigned> panoramaEncodes{0};

// The panorama's texture: let go once uploaded; a driver without BC1 is
// given the blocks expanded back to RGB. A panorama read ahead is taken at
// the texture's first draw, so the scene is built while it is still read.
class PanoramaTexture : public UploadOnceTexture<osg::Texture2D> {
public:
    void setPendingImage(std::future<osg::ref_ptr<osg::Image>> read) { pending_ = std::move(read); }
    // Whether apply finds the picture without waiting for its read.
    bool imageReady() const {
        return !pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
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

// The quad's corners as rays from the eye in the sphere's frame (the sky
// camera's projection, the sphere's model-view); the quad lies at the far
// depth, where the depth range puts it anyway.
constexpr char kMilkyWayVertexShader[] = R"(#version 150 compatibility
out vec3 milkyWayRay;
void main()
{
    vec2 ndc = gl_Vertex.xy;
    vec3 eyeRay = vec3((ndc.x + gl_ProjectionMatrix[2][0]) / gl_ProjectionMatrix[0][0],
                       (ndc.y + gl_ProjectionMatrix[2][1]) / gl_ProjectionMatrix[1][1], -1.0);
    milkyWayRay = (gl_ModelViewMatrixInverse * vec4(eyeRay, 0.0)).xyz;
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// The sphere's point on each pixel's ray (the far root, in radii of the
// sphere), its longitude and latitude as the panorama's column and row (0 at
// the +x axis and the south pole). The mip level follows the coordinates'
// steps between pixels, taken across whichever of two seams the pixels do not
// straddle. Points nearer than the camera's near plane are left out, as the
// plane clips a drawn sphere.
constexpr char kMilkyWayFragmentShader[] = R"(#version 150 compatibility
uniform sampler2D panorama;
uniform float milkyWayRadius;
in vec3 milkyWayRay;
const float kPi = 3.14159265358979;
void main()
{
    vec3 o = gl_ModelViewMatrixInverse[3].xyz / milkyWayRadius;
    vec3 d = milkyWayRay;
    float a = dot(d, d), b = dot(o, d), c = dot(o, o) - 1.0;
    float q = b * b - a * c;
    float t = (-b + sqrt(max(q, 0.0))) / a;
    vec3 p = o + t * d;
    float column = atan(p.y, p.x) / (2.0 * kPi);
    float wrapped = fract(column);
    vec2 uv = vec2(wrapped, asin(clamp(p.z / length(p), -1.0, 1.0)) / kPi + 0.5);
    float dx = abs(dFdx(column)) < abs(dFdx(wrapped)) ? dFdx(column) : dFdx(wrapped);
    float dy = abs(dFdy(column)) < abs(dFdy(wrapped)) ? dFdy(column) : dFdy(wrapped);
    vec3 colour = textureGrad(panorama, uv, vec2(dx, dFdx(uv.y)), vec2(dy, dFdy(uv.y))).rgb;
    float near = gl_ProjectionMatrix[3][2] / (gl_ProjectionMatrix[2][2] - 1.0);
    if (q < 0.0 || t <= 0.0 || t * milkyWayRadius < near) discard;
    gl_FragColor = vec4(colour, 1.0);
}
)";

// One quad over the view, bounded as the sphere it draws.
osg::ref_ptr<osg::Geometry> newMilkyWayQuad() {
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    for (const osg::Vec3& v : {osg::Vec3(-1, -1, 0), osg::Vec3(1, -1, 0), osg::Vec3(1, 1, 0), osg::Vec3(-1, 1, 0)})
        corners->push_back(v);
    quad->setVertexArray(corners.get());
    quad->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, 4));
    quad->setUseDisplayList(false);
    quad->setUseVertexBufferObjects(true);
    const float r = float(kMilkyWayRadiusM);
    quad->setInitialBound(osg::BoundingBox(-r, -r, -r, r, r, r));
    quad->setCullingActive(false);
    return quad;
}

// The texture made ahead of the scene with its read, by the file it reads.
std::mutex panoramaReadMutex;
std::string panoramaReadPath;
osg::ref_ptr<PanoramaTexture> panoramaAhead;

// The texture made ahead when it is of this file (once), else none.
osg::ref_ptr<PanoramaTexture> takeMilkyWayTexture(const std::string& path) {
    std::lock_guard<std::mutex> lock(panoramaReadMutex);
    if (!panoramaAhead.valid() || panoramaReadPath != path) return nullptr;
    osg::ref_ptr<PanoramaTexture> texture = panoramaAhead;
    panoramaAhead = nullptr;
    return texture;
}

}  // namespace

const char* milkyWayVertexShaderText() { return kMilkyWayVertexShader; }
const char* milkyWayFragmentShaderText() { return kMilkyWayFragmentShader; }

std::string milkyWayBlocksPath(const std::string& panoramaPath) {
    const size_t dot = panoramaPath.find_last_of('.');
    const size_t slash = panoramaPath.find_last_of('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? panoramaPath.substr(0, dot) : panoramaPath) + ".bc1";
}

unsigned milkyWayPanoramaEncodes() { return panoramaEncodes.load(); }

namespace {

// A w x h BC1 chain of `path` at `blocks` inside the mapping `pages` of
// `bytes`, which the picture takes (and unmaps as it goes).
osg::ref_ptr<osg::Image> chainImage(void* pages, size_t bytes, const unsigned char* blocks, int w, int h,
                                    const std::vector<size_t>& offsets, const std::string& path) {
    osg::ref_ptr<osg::Image> image = new MappedImage(pages, bytes);
    image->setImage(w, h, 1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_UNSIGNED_BYTE,
                    const_cast<unsigned char*>(blocks), osg::Image::NO_DELETE);
    image->setMipmapLevels(osg::Image::MipmapDataType(offsets.begin(), offsets.end()));
    image->setFileName(path);
    return image;
}

}  // namespace

osg::ref_ptr<osg::Image> readMilkyWayPanorama(const std::string& path) {
    // The chain made from this very picture when the data folder has it.
    Bc1ChainMapping chain;
    if (mapBc1ChainFile(milkyWayBlocksPath(path), path, &chain))
        return chainImage(chain.pages, chain.bytes, chain.blocks, chain.width, chain.height, chain.offsets, path);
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
    ++panoramaEncodes;
    decoded = nullptr;
    const size_t bytes = blocks.size();
    const unsigned char* data = blocks.data();
    return chainImage(blocks.release(), bytes, data, w, h, offsets, path);
}

void startMilkyWayRead() {
    std::lock_guard<std::mutex> lock(panoramaReadMutex);
    if (panoramaAhead.valid()) return;
    panoramaReadPath = getGfxFolder() + kMilkyWayImageName;
    panoramaAhead = new PanoramaTexture;
    panoramaAhead->setPendingImage(std::async(std::launch::async, readMilkyWayPanorama, panoramaReadPath));
}

std::vector<TextureAhead> skyTexturesAhead(const Earth& earth) {
    std::vector<TextureAhead> textures;
    // The tables first: they are there; the panorama may still be read.
    for (osg::Texture* t : {static_cast<osg::Texture*>(earth.transmittanceTexture.get()),
                            static_cast<osg::Texture*>(earth.irradianceTexture.get()),
                            static_cast<osg::Texture*>(earth.inscatterTexture.get())})
        if (t && t->getImage(0)) textures.push_back({t, nullptr});
    std::lock_guard<std::mutex> lock(panoramaReadMutex);
    if (PanoramaTexture* panorama = panoramaAhead.get())
        textures.push_back({panorama, [panorama] { return panorama->imageReady(); }});
    return textures;
}

void createMilkyWay(Earth& earth, osg::ref_ptr<osg::MatrixTransform>& node) {
    node = new osg::MatrixTransform;
    node->setMatrix(osg::Matrixd::rotate(1.0, osg::Z_AXIS) * osg::Matrixd::rotate(30.0, osg::Y_AXIS));

    osg::ref_ptr<osg::Geometry> quad = newMilkyWayQuad();
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    geode->setCullingActive(false);
    node->addChild(geode.get());

    // Read by its full path in the graphics folder: loaders may change the working directory meanwhile.
    const std::string path = getGfxFolder() + kMilkyWayImageName;
    osg::ref_ptr<PanoramaTexture> texture = takeMilkyWayTexture(path);
    if (!texture) {
        texture = new PanoramaTexture;
        osg::ref_ptr<osg::Image> image = readMilkyWayPanorama(path);
        if (!image) std::cout << kMissingPanorama << std::endl;
        texture->setImage(image.get());
    }

    osg::StateSet* ss = quad->getOrCreateStateSet();
    ss->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, milkyWayVertexShaderText()));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, milkyWayFragmentShaderText()));
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    ss->addUniform(new osg::Uniform("panorama", 0));
    ss->addUniform(new osg::Uniform("milkyWayRadius", float(kMilkyWayRadiusM)));
    ss->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // At the far depth: only where nothing nearer is drawn yet (the sky
    // camera's depth of the globe's disc keeps it off the ground).
    ss->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 1.0, 1.0, false), osg::StateAttribute::ON);
    ss->setRenderBinDetails(-2, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
}

}  // namespace KST
