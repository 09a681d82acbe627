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
#include <algorithm>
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
#include <osg/Texture2DMultisample>
#include <osg/Texture3D>
#include <osgDB/ReadFile>
#include <osgUtil/CullVisitor>
#include <osgViewer/View>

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

// ---- The Milky Way of a still view ----------------------------------------------------------

// The pixels the panorama's program gave the view, read back where it would
// draw: the kept picture's alpha is nought where it drew nothing (its
// discards and the keeper's clear). The picture has the view's samples and
// 8-bit colour: drawn into a single sample, the renderer interpolates the
// rays a rounding apart from the view's own (a level in a few pixels).
constexpr char kKeptVertexShader[] = R"(#version 150 compatibility
void main()
{
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
}
)";
constexpr char kKeptFragmentShader[] = R"(#version 150 compatibility
uniform sampler2DMS milkyWayKept;
void main()
{
    vec4 kept = texelFetch(milkyWayKept, ivec2(gl_FragCoord.xy), 0);
    if (kept.a == 0.0) discard;
    gl_FragColor = vec4(kept.rgb, 1.0);
}
)";

// The quad that reads the kept picture, drawn as the panorama's is. In a
// view's first frame it is culled beside the panorama but draws nothing: its
// program is linked in that frame (the scene drawn ahead links it), where the
// picture is not read yet.
class KeptMilkyWayQuad : public osg::Geometry {
public:
    void drawImplementation(osg::RenderInfo& info) const override {
        if (reading) osg::Geometry::drawImplementation(info);
    }
    bool reading = false;   // set by the cull of the frame it draws in
};

// A still view's Milky Way is the same picture in every frame: the matrices,
// the viewport and the context it is drawn with give each pixel its colour.
// In the main view, the first frame of a view draws the panorama; the next
// frame of the same view has the keeper camera draw it whole into a picture
// of the viewport's size ahead of the view (the renderer's first frame of a
// moving view pays nothing for it), and that frame and the ones after it
// read the pixels from that picture. The panorama's ray, its two inverse
// trigonometric functions and its eight filtered texels of BC1 blocks are
// what the Milky Way costs, where a read of the kept pixel is one unfiltered
// texel. The kept drawing and the panorama's are the same quad, cut around
// the globe's disc alike, so the same samples pass the depth test.
class MilkyWayStillView : public osg::NodeCallback {
public:
    MilkyWayStillView(const Earth& earth, osg::Geode* drawn, osg::Drawable* quad, osg::Node* kept,
                      KeptMilkyWayQuad* keptQuad, osg::Camera* keeper, osg::Texture* picture)
        : earth_(earth), drawn_(drawn), quad_(quad), kept_(kept), keptQuad_(keptQuad), keeper_(keeper),
          picture_(picture) {}
    void operator()(osg::Node*, osg::NodeVisitor* nv) override {
        osgUtil::CullVisitor* cv = nv->asCullVisitor();
        const osg::Camera* main = earth_.mainView.valid() ? earth_.mainView->getCamera() : nullptr;
        const osg::Viewport* v = cv ? cv->getViewport() : nullptr;
        // Another drawable given the panorama's place (a test's sphere) is drawn as it is.
        const bool ownQuad = drawn_->getNumDrawables() == 1 && drawn_->getDrawable(0) == quad_.get();
        if (!cv || !on || !ownQuad || !main || cv->getCurrentCamera() != main || !v || !cv->getState() ||
            !cv->getModelViewMatrix() || !cv->getProjectionMatrix() || v->width() < 1.0 || v->height() < 1.0) {
            drawn_->accept(*nv);
            return;
        }
        const Seen now{*cv->getModelViewMatrix(), *cv->getProjectionMatrix(), int(v->x()), int(v->y()),
                       int(v->width()), int(v->height()), cv->getState()->getContextID()};
        if (!(now == seen_)) {
            seen_ = now;
            pictureKept_ = false;
            drawn_->accept(*nv);
            keptQuad_->reading = false;
            kept_->accept(*nv);
            return;
        }
        if (!pictureKept_) {
            keepPicture(now);
            keeper_->accept(*nv);
            pictureKept_ = true;
            ++keeps;
        }
        keptQuad_->reading = true;
        kept_->accept(*nv);
    }
    bool on = true;
    std::atomic<unsigned long long> keeps{0};

private:
    struct Seen {
        osg::Matrixd view, projection;
        int x = 0, y = 0, width = 0, height = 0;
        unsigned context = ~0u;
        bool operator==(const Seen& o) const {
            return view == o.view && projection == o.projection && x == o.x && y == o.y && width == o.width &&
                   height == o.height && context == o.context;
        }
    };
    // The keeper draws with the view's matrices and viewport, into a picture
    // reaching the viewport's upper right corner (window coordinates).
    void keepPicture(const Seen& s) {
        keeper_->setViewMatrix(s.view);
        keeper_->setProjectionMatrix(s.projection);
        const int w = s.x + s.width, h = s.y + s.height;
        if (picture_->getTextureWidth() != w || picture_->getTextureHeight() != h) {
            if (auto* samples = dynamic_cast<osg::Texture2DMultisample*>(picture_.get())) samples->setTextureSize(w, h);
            if (auto* plain = dynamic_cast<osg::Texture2D*>(picture_.get())) plain->setTextureSize(w, h);
            picture_->dirtyTextureObject();
            keeper_->dirtyAttachmentMap();
        }
        keeper_->setViewport(s.x, s.y, s.width, s.height);
    }
    const Earth& earth_;
    osg::ref_ptr<osg::Geode> drawn_;
    osg::ref_ptr<osg::Drawable> quad_;
    osg::ref_ptr<osg::Node> kept_;
    osg::ref_ptr<KeptMilkyWayQuad> keptQuad_;
    osg::ref_ptr<osg::Camera> keeper_;
    osg::ref_ptr<osg::Texture> picture_;
    Seen seen_;
    bool pictureKept_ = false;
};

// The camera that draws the panorama's quad into the kept picture: before
// the view, without depth (the quad lies at the far depth, as its clear
// would), cleared to nought where the quad draws nothing.
osg::ref_ptr<osg::Camera> newMilkyWayKeeper(osg::Drawable* quad, osg::Texture* picture) {
    osg::ref_ptr<osg::Camera> keeper = new osg::Camera;
    keeper->setName("milky_way_keeper");
    keeper->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    keeper->setRenderOrder(osg::Camera::PRE_RENDER);
    keeper->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
    keeper->setImplicitBufferAttachmentMask(0, 0);
    keeper->attach(osg::Camera::COLOR_BUFFER, picture);
    keeper->setClearMask(GL_COLOR_BUFFER_BIT);
    keeper->setClearColor(osg::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    keeper->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    keeper->setCullingActive(false);
    keeper->setAllowEventFocus(false);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad);
    geode->setCullingActive(false);
    keeper->addChild(geode.get());
    return keeper;
}

// With the view's samples: a single-sample picture of a multisample view's
// (or the reverse) has its rays interpolated a rounding apart.
osg::ref_ptr<osg::Texture> newKeptPicture(int samples) {
    osg::ref_ptr<osg::Texture> picture;
    if (samples > 1) {
        auto* multisample = new osg::Texture2DMultisample(samples, GL_FALSE);
        multisample->setTextureSize(1, 1);
        picture = multisample;
    } else {
        auto* plain = new osg::Texture2D;
        plain->setTextureSize(1, 1);
        picture = plain;
    }
    picture->setInternalFormat(GL_RGBA8);
    picture->setSourceFormat(GL_RGBA);
    picture->setSourceType(GL_UNSIGNED_BYTE);
    picture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    picture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    picture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
    picture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
    return picture;
}

// The quad that reads the kept picture, drawn as the panorama's is.
osg::ref_ptr<KeptMilkyWayQuad> newKeptMilkyWayQuad(osg::Texture* picture) {
    osg::ref_ptr<KeptMilkyWayQuad> quad = new KeptMilkyWayQuad;
    const osg::ref_ptr<osg::Geometry> shape = newMilkyWayQuad();
    quad->setVertexArray(shape->getVertexArray());
    quad->addPrimitiveSet(shape->getPrimitiveSet(0));
    quad->setUseDisplayList(false);
    quad->setUseVertexBufferObjects(true);
    quad->setInitialBound(shape->getInitialBound());
    quad->setCullingActive(false);
    osg::StateSet* ss = quad->getOrCreateStateSet();
    ss->setTextureAttributeAndModes(0, picture, osg::StateAttribute::ON);
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, kKeptVertexShader));
    std::string fragment = kKeptFragmentShader;
    if (!dynamic_cast<osg::Texture2DMultisample*>(picture)) fragment.replace(fragment.find("sampler2DMS"), 11, "sampler2D");
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, fragment));
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON | osg::StateAttribute::PROTECTED);
    ss->addUniform(new osg::Uniform("milkyWayKept", 0));
    return quad;
}

MilkyWayStillView* stillViewOf(const Earth& earth) {
    return earth.milkyWay.valid() ? dynamic_cast<MilkyWayStillView*>(earth.milkyWay->getCullCallback()) : nullptr;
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
    osg::ref_ptr<osg::Texture> picture = newKeptPicture(int(earth.numSamples));
    osg::ref_ptr<KeptMilkyWayQuad> keptQuad = newKeptMilkyWayQuad(picture.get());
    for (osg::StateSet* s : {ss, keptQuad->getStateSet()}) {
        s->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
        s->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        // At the far depth: only where nothing nearer is drawn yet (the sky
        // camera's depth of the globe's disc keeps it off the ground).
        s->setAttributeAndModes(new osg::Depth(osg::Depth::LEQUAL, 1.0, 1.0, false), osg::StateAttribute::ON);
        s->setRenderBinDetails(-2, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    }
    osg::ref_ptr<osg::Geode> kept = new osg::Geode;
    kept->addDrawable(keptQuad.get());
    kept->setCullingActive(false);
    osg::ref_ptr<osg::Camera> keeper = newMilkyWayKeeper(quad.get(), picture.get());
    node->addChild(kept.get());
    node->addChild(keeper.get());
    node->setCullCallback(new MilkyWayStillView(earth, geode.get(), quad.get(), kept.get(), keptQuad.get(), keeper.get(),
                                                picture.get()));
}

void setMilkyWayKeptWhileStill(Earth& earth, bool on) {
    if (MilkyWayStillView* still = stillViewOf(earth)) still->on = on;
}

unsigned long long milkyWayPicturesKept(const Earth& earth) {
    const MilkyWayStillView* still = stillViewOf(earth);
    return still ? still->keeps.load() : 0;
}

}  // namespace KST
