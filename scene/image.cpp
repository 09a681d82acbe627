// image.cpp: KST::Image: texture cache, nodes and state, per-frame tint and
// placement, the caller-fed pixel buffer.

#include "scene/image.h"

#include <map>

#include <osg/BlendFunc>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/TexEnv>
#include <osg/Texture2D>
#include <osgDB/ReadFile>

#include "scene/object_callbacks.h"
#include "scene/scene.h"

namespace KST {

namespace {

constexpr int kTransmittanceUnit = 1;  // atmosphere tables of the picture shaders
constexpr int kInscatterUnit = 2;
constexpr int kObjectRenderBin = 300;

std::map<std::string, osg::ref_ptr<osg::Texture2D>>& imageTextureCache() {
    static std::map<std::string, osg::ref_ptr<osg::Texture2D>> cache;
    return cache;
}

// Corner, width and height of the quad of a W x H picture, centred to within half a pixel.
void fitQuad(osg::Geometry* quad, const osg::Image& image) {
    // The cast drops the half pixel: a width of 5 starts at -2 and ends at 3, while a width of 4
    // runs evenly from -2 to 2.
    const int w = image.s(), h = image.t();
    setQuadGeometry(quad, osg::Vec3f(-float(int(w * 0.5)), -float(int(h * 0.5)), 0), osg::Vec3f(w, 0, 0),
                    osg::Vec3f(0, h, 0), 0, 0, 1, 1);
}

// Returns the shared texture for a path, reading the file on the first request. Failures are not
// cached, so a later call tries the file again.
osg::ref_ptr<osg::Texture2D> readPictureTexture(const std::string& path) {
    if (path.empty()) return nullptr;
    auto it = imageTextureCache().find(path);
    if (it != imageTextureCache().end()) return it->second;
    osg::ref_ptr<osg::Image> image;
    try {
        image = osgDB::readRefImageFile(path);
    } catch (...) {  // a throwing plugin counts as an unreadable file
    }
    if (!image) return nullptr;
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image.get());
    imageTextureCache()[path] = texture;
    return texture;
}

void buildPictureState(osg::StateSet* ss, const osg::Vec4& colour, Earth* earth) {
    osg::ref_ptr<osg::Material> material = new osg::Material;
    material->setColorMode(osg::Material::AMBIENT_AND_DIFFUSE);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setAlpha(osg::Material::FRONT_AND_BACK, colour.a());
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(objectSpecularColor, 1.0f));
    material->setEmission(osg::Material::FRONT_AND_BACK, osg::Vec4(objectEmissionColor, 1.0f));
    material->setShininess(osg::Material::FRONT_AND_BACK, objectShininess);
    ss->setAttributeAndModes(material.get(), osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    osg::ref_ptr<osg::LightModel> lightModel = new osg::LightModel;
    lightModel->setColorControl(osg::LightModel::SEPARATE_SPECULAR_COLOR);
    ss->setAttributeAndModes(lightModel.get(), osg::StateAttribute::ON);
    ss->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    // Blending depends on draw order, so pictures go into a depth-sorted bin, which draws from
    // back to front.
    ss->setRenderBinDetails(kObjectRenderBin, "DepthSortedBin", osg::StateSet::USE_RENDERBIN_DETAILS);
    ss->setTextureAttributeAndModes(0, new osg::TexEnv(osg::TexEnv::MODULATE), osg::StateAttribute::ON);
    // The hook itself may be unset, and it may return null. Either case, or a strength of zero,
    // leads to the branch without shaders.
    const ObjectAtmosphere* atmosphere =
        earth && earthHooks().atmosphere ? earthHooks().atmosphere(earth) : nullptr;
    if (imageAtmoStrength > 0 && atmosphere) {
        osg::ref_ptr<osg::Program> program = new osg::Program;
        ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
        addObjectAtmosphereShaders(program.get(), *atmosphere, "#define ATMO\n", "/object/image_vert.glsl",
                                   "/object/image_frag.glsl");
        addObjectAtmosphereState(ss, *atmosphere, kTransmittanceUnit, kInscatterUnit, imageAtmoStrengthUniform());
        ss->addUniform(new osg::Uniform("diffuseTexture", 0));
        ss->addUniform(new osg::Uniform("alpha", colour.a()));
        ss->addUniform(new osg::Uniform("mult", osg::Vec3f(colour.r(), colour.g(), colour.b())));
        ss->addUniform(new osg::Uniform("add", osg::Vec3f(0, 0, 0)));
    } else {
        // With no program of its own, the state set inherits whatever program is active above it.
        ss->removeAttribute(osg::StateAttribute::PROGRAM);
    }
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    // Turning culling off keeps the picture visible from behind.
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::OFF);
}

}  // namespace

void clearImageTextureCache() {
    // The keys are copied first because erasing an entry inside a loop over the map would
    // invalidate the loop's iterator. Textures still used by a picture survive through their own
    // references.
    std::vector<std::string> keys;
    for (const auto& entry : imageTextureCache()) keys.push_back(entry.first);
    for (const std::string& key : keys) imageTextureCache().erase(key);
}

size_t imageTextureCacheSize() { return imageTextureCache().size(); }

Image::Image(Earth* earth, const char16_t* path) : Object(earth) {
    red = green = blue = 1.0;
    alpha = 1.0;
    imagePath = wideToAnsi(path ? std::u16string(path) : std::u16string());
}

Image::Image(Earth* earth, const char16_t* path, uint8_t) : Image(earth, path) {}

Image::~Image() {
    auto it = imagePath.empty() ? imageTextureCache().end() : imageTextureCache().find(imagePath);
    if (it != imageTextureCache().end()) {
        // The quad's reference has to go before the count is tested, or this picture would always
        // count as a user. A count below 2 then means the cache alone holds the texture and the
        // entry can go; another picture of the same file keeps it.
        if (quad && quad->getStateSet()) quad->getStateSet()->removeTextureAttribute(0, osg::StateAttribute::TEXTURE);
        if (it->second->referenceCount() < 2) imageTextureCache().erase(it);
    }
    quad = nullptr;
    image = nullptr;
}

bool Image::buildNode() {
    // Once built, the nodes are kept and only the rectangle follows the image size. setPixels
    // relies on this path.
    if (node && quad && image) {
        fitQuad(quad.get(), *image);
        return true;
    }
    osg::ref_ptr<osg::Texture2D> texture = readPictureTexture(imagePath);
    // The image belongs to the cached texture, so pictures of one file share the pixels as well.
    if (texture) image = texture->getImage();
    if (!image) {  // empty path or unreadable file: a 1 x 1 stand-in, not cached
        image = new osg::Image;
        image->allocateImage(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 1);
        if (!image->data()) return false;
        // Four bytes of 255 make one opaque white RGBA texel, so the object's colour shows
        // unchanged.
        std::fill(image->data(), image->data() + 4, 255);
        texture = new osg::Texture2D(image.get());
    }
    // DYNAMIC tells OSG that the pixels may change while the scene runs, as setPixels and
    // markDirty allow.
    image->setDataVariance(osg::Object::DYNAMIC);
    // Keeps OSG from rescaling pictures whose sides are not powers of two.
    texture->setResizeNonPowerOfTwoHint(false);
    // The unit size is only a placeholder; fitQuad sets the real corner and sides next.
    quad = createQuadGeometry(osg::Vec3f(), osg::Vec3f(1, 0, 0), osg::Vec3f(0, 1, 0), 0, 0, 1, 1);
    fitQuad(quad.get(), *image);
    quad->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    geode->getOrCreateStateSet()->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
    geode->getOrCreateStateSet()->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    osg::ref_ptr<osg::MatrixTransform> transform =
        isStatic() ? new osg::MatrixTransform : new AutoRotateMatrixTransform;
    transform->addChild(geode.get());
    buildPictureState(transform->getOrCreateStateSet(), osg::Vec4(red, green, blue, alpha), earth);
    // The node must be assigned before the base class's buildNode runs. The line after that call
    // dereferences the cull callback, so one must be installed by then.
    node = transform;
    if (!Object::buildNode()) return false;
    node->getCullCallback()->addNestedCallback(new ObjectReflectionCallback(this));
    return true;
}

void Image::setCastsShadow(bool on) { setNodeMaskBits(NodeMaskBits::kCastsShadowImage, on); }
bool Image::castsShadow() { return hasNodeMaskBits(NodeMaskBits::kCastsShadowImage); }
void Image::setReceivesShadow(bool on) { setReceivesShadowBit(NodeMaskBits::kReceivesShadowImage, on); }
bool Image::receivesShadow() { return hasNodeMaskBits(NodeMaskBits::kReceivesShadowImage); }

// Recolours the material on each call, but computes the placement only while the bounding box is
// invalid. Does nothing before the node exists.
void Image::update() {
    if (!node) return;
    osg::StateSet* ss = node->getOrCreateStateSet();
    const bool selected = selectionState != 0;
    if (auto* env = dynamic_cast<osg::TexEnv*>(ss->getTextureAttribute(0, osg::StateAttribute::TEXENV)))
        env->setMode(selected ? osg::TexEnv::BLEND : osg::TexEnv::MODULATE);
    if (auto* material = dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL))) {
        // A selection state of 1 uses the current-object colour, and anything above 1 the
        // highlight colour. Selected pictures are given alpha 1, whatever their own alpha.
        const osg::Vec3f tint = float(selectionState) > 1.0f ? highlightedObjectColor : currentObjectColor;
        const osg::Vec4 colour = selected ? osg::Vec4(tint, 1.0f) : osg::Vec4(red, green, blue, alpha);
        material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
        material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
        material->setAlpha(osg::Material::FRONT_AND_BACK, colour.a());
    }
    // With a valid box the matrix stays as it is, so a changed position takes effect only after
    // the box is invalidated.
    if (!dynamic_cast<osg::MatrixTransform*>(node.get()) || boundingBox.valid()) return;
    placeFlatObject(getBoundingBox(), scale, true, false);
}

// The getters return null or 0 until buildNode has created an image.
const unsigned char* Image::getPixels() const { return image ? image->data() : nullptr; }
unsigned Image::getPixelFormat() const { return image ? image->getPixelFormat() : 0; }
int Image::getWidth() const { return image ? image->s() : 0; }
int Image::getHeight() const { return image ? image->t() : 0; }

bool Image::setPixels(unsigned char* pixels, int width, int height, int internalFormat, unsigned pixelFormat,
                      unsigned dataType) {
    if (!image) return false;
    // The image keeps the caller's pointer and never frees it, so the buffer must stay alive while
    // it is in use. Packing 1 means rows without padding: three RGB byte pixels take 9 bytes, not
    // 12.
    image->setImage(width, height, 1, internalFormat, pixelFormat, dataType, pixels, osg::Image::NO_DELETE, 1, 0);
    // With the nodes in place this only refits the quad: 640 x 480 pixels put its corner at (-320,
    // -240).
    return buildNode();
}

void Image::markDirty() {
    // Raises the image's modified count, which textures compare to decide whether to upload again.
    if (image) image->dirty();
}

}  // namespace KST
