// object_utils.cpp: small pieces shared by the scene objects: the particle
// and white textures, the particle atmosphere-strength uniform, shader file
// reading and the atmosphere program, path conversion, the textured quad.

#include <fstream>
#include <sstream>

#include <osg/Image>
#include <osg/Shader>
#include <osgDB/ReadFile>

#include "platform/platform.h"
#include "scene/scene.h"

namespace {

constexpr float kHdrExposure = 0.4f;  // exposure of the atmosphere's tone mapping on objects

// Function-local, so the slot exists at first use, whatever the order in which other files
// initialise their statics. Returned by reference because loadParticleTexture replaces the
// content.
osg::ref_ptr<osg::Texture2D>& particleTextureSlot() {
    static osg::ref_ptr<osg::Texture2D> slot;
    return slot;
}

}  // namespace

namespace KST {

// Copied into the uniform when particleAtmoStrengthUniform first runs. A later change of this
// variable has to be written to the uniform as well to reach the shaders.
float particleAtmoStrength = 1.0f;

// One uniform shared by the state sets it is added to, so a single set() changes them together.
// The static reference keeps it alive when no state set uses it.
osg::Uniform* particleAtmoStrengthUniform() {
    static osg::ref_ptr<osg::Uniform> uniform = new osg::Uniform("u_particleAtmoStrength", particleAtmoStrength);
    return uniform.get();
}

// A file that can't be opened gives an empty string, the same as an empty file. The shader
// builders join the result unchecked, so a missing file simply adds nothing to the source.
std::string readShaderText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pieces are joined in dependency order, since GLSL needs a declaration before its use: first
// the prefix with its defines, then the shared atmosphere source, then the object's own file. A
// null vertexPrefix means that both stages start with prefix.
void addObjectAtmosphereShaders(osg::Program* program, const ObjectAtmosphere& a, const char* prefix,
                                const char* vertexFile, const char* fragmentFile, const char* vertexPrefix) {
    const std::string& folder = a.gfxFolder;
    const std::string fragment = prefix + a.commonSource + a.modelSource + a.transmittanceSource +
                                 readShaderText(folder + "/object/atmo_frag.glsl") +
                                 readShaderText(folder + fragmentFile);
    const std::string vertex = (vertexPrefix ? vertexPrefix : prefix) + a.commonSource +
                               readShaderText(folder + "/object/atmo_vert.glsl") + readShaderText(folder + vertexFile);
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, fragment));
    program->addShader(new osg::Shader(osg::Shader::VERTEX, vertex));
}

void addObjectAtmosphereState(osg::StateSet* ss, const ObjectAtmosphere& a, int transmittanceUnit, int inscatterUnit,
                              osg::Uniform* strength) {
    // These uniforms belong to the atmosphere and are shared between objects, so an update there
    // reaches this state set without another call. Missing ones are skipped.
    for (osg::Uniform* shared : {a.cameraToWorld.get(), a.worldCameraPos.get(), a.worldSunDir.get(), a.origin.get()})
        if (shared) ss->addUniform(shared);
    // A sampler uniform holds a unit number, so these two values must match the units the tables
    // are bound to below.
    ss->addUniform(new osg::Uniform("transmittanceSampler", transmittanceUnit));
    ss->addUniform(new osg::Uniform("inscatterSampler", inscatterUnit));
    for (osg::Uniform* shared : {a.rg.get(), a.rt.get(), a.groundAtmoStrength.get()})
        if (shared) ss->addUniform(shared);
    if (a.transmittance) ss->setTextureAttributeAndModes(transmittanceUnit, a.transmittance.get(), osg::StateAttribute::ON);
    if (a.inscatter) ss->setTextureAttributeAndModes(inscatterUnit, a.inscatter.get(), osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("hdrExposure", kHdrExposure));
    if (strength) ss->addUniform(strength);
}

std::string wideToAnsi(std::u16string path) { return utf16ToUtf8(path); }

}  // namespace KST

// A shared 1x1 texture for surfaces without an image: multiplying by white leaves the colour
// unchanged. The static reference owns it, so callers must neither delete it nor change its
// settings, which would show on all its users.
osg::Texture2D* getWhiteTexture() {
    static const unsigned char kWhitePixel[4] = {255, 255, 255, 255};
    static osg::ref_ptr<osg::Texture2D> texture = [] {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        // NO_DELETE because the pixel lies in static storage, which OSG must not free and which
        // outlives the image.
        image->setImage(1, 1, 1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, const_cast<unsigned char*>(kWhitePixel),
                        osg::Image::NO_DELETE, 1);
        osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(image.get());
        t->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
        t->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
        t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
        t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
        return t;
    }();
    return texture.get();
}

// The geometry comes back with no reference held, so the caller has to put it in a ref_ptr or
// under a node.
osg::Geometry* createQuadGeometry(const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                                  const osg::Vec3f& heightVector, float left, float bottom, float right, float top) {
    osg::Geometry* geometry = new osg::Geometry;
    setQuadGeometry(geometry, corner, widthVector, heightVector, left, bottom, right, top);
    return geometry;
}

// Also works on a quad that is already in use: arrays and primitive set 0 are replaced rather than
// extended. The corners run top left, bottom left, bottom right, top right, which is
// counter-clockwise seen from the side the normal points to. The texture coordinates below must
// keep that order.
void setQuadGeometry(osg::Geometry* geometry, const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                     const osg::Vec3f& heightVector, float left, float bottom, float right, float top) {
    if (!geometry) return;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back(corner + heightVector);
    vertices->push_back(corner);
    vertices->push_back(corner + widthVector);
    vertices->push_back(corner + widthVector + heightVector);
    geometry->setVertexArray(vertices.get());
    osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
    uv->push_back(osg::Vec2(left, top));
    uv->push_back(osg::Vec2(left, bottom));
    uv->push_back(osg::Vec2(right, bottom));
    uv->push_back(osg::Vec2(right, top));
    geometry->setTexCoordArray(0, uv.get(), osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(osg::Vec4(1, 1, 1, 1));
    // BIND_OFF keeps the white entry from being applied as a vertex colour.
    geometry->setColorArray(colours.get(), osg::Array::BIND_OFF);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    // The cross product gives the facing side: width (2,0,0) and height (0,3,0) give (0,0,6),
    // normalised to (0,0,1). Parallel or zero vectors leave a zero normal.
    osg::Vec3f normal = widthVector ^ heightVector;
    normal.normalize();
    normals->push_back(normal);
    geometry->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::DrawArrays> quad = new osg::DrawArrays(osg::PrimitiveSet::QUADS, 0, 4);
    // Without this check a reused geometry would gain another quad on each call.
    if (geometry->getNumPrimitiveSets() > 0)
        geometry->setPrimitiveSet(0, quad.get());
    else
        geometry->addPrimitiveSet(quad.get());
}

// Leaves a texture in the slot even when the path is null or empty or the file can't be read; it
// then has no image. State sets that already hold the old texture don't switch to the new one by
// themselves.
void loadParticleTexture(const char16_t* path) {
    osg::ref_ptr<osg::Texture2D>& slot = particleTextureSlot();
    slot = nullptr;  // state sets that use the old texture keep their own reference
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::MIRROR);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::MIRROR);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    if (path && path[0]) {
        try {
            texture->setImage(osgDB::readRefImageFile(nativePath(path).string()).get());
        } catch (...) {  // a throwing image plugin leaves the texture without image
        }
    }
    slot = texture;
}

// Null until loadParticleTexture has run once. The slot keeps the reference, and the next load
// drops it, so a caller that stores the pointer needs its own ref_ptr.
osg::Texture2D* getParticleTexture() { return particleTextureSlot().get(); }
