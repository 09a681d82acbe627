// The ground under the sky: a grid of one vertex per texel of a height image,
// lifted and coloured by the image in a vertex program; a flat black square
// 1000 m down when the image cannot be used.
#include <osg/Geometry>
#include <osg/Image>
#include <osg/Program>
#include <osg/Texture2D>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <iostream>

#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {
namespace {

// Draws the ground as a grid that is displaced on the graphics card. The constructor first builds
// a state set with program, uniforms and texture, then loads the height image, which fills the
// texture and sizes the grid to match. If that fails, no geometry exists and a plain square takes
// its place, without the program. Later loads reuse the same state set and geometry, so
// buildTerrainShader has to run before loadTerrain or buildTerrainGrid.
const char* const kTerrainStateSet = "BASIC_TERRAIN_SHADER";
const char* const kTerrainFile = "Images/lz.rgb";

// The program blends four neighbouring texels itself, as the default texture is set to nearest
// filtering. At tc.x = 0.3 and 256 columns, tc * textureSize is 76.8, so f.x is 0.8 and the
// right-hand texel counts for 80 percent. The grey weights add up to 1, so black lands on
// altitudeRange.x and white on altitudeRange.y. The result replaces the vertex's own z.
const char* const kTerrainVertexShader =
    "uniform vec3 terrainOrigin; uniform vec3 terrainScaleDown; uniform vec2 altitudeRange; "
    "uniform vec2 textureSize; uniform vec2 texelSize; uniform sampler2D baseVertTexture; varying vec4 colour; "
    "void main() { vec2 tc = vec2((gl_Vertex.x - terrainOrigin.x) * terrainScaleDown.x, "
    "(gl_Vertex.y - terrainOrigin.y) * terrainScaleDown.y); "
    "vec2 f = fract(tc * textureSize); "
    "vec4 t00 = texture2DLod(baseVertTexture, tc, 0.0); "
    "vec4 t10 = texture2DLod(baseVertTexture, tc + vec2(texelSize.x, 0.0), 0.0); "
    "vec4 t01 = texture2DLod(baseVertTexture, tc + vec2(0.0, texelSize.y), 0.0); "
    "vec4 t11 = texture2DLod(baseVertTexture, tc + texelSize, 0.0); "
    "colour = mix(mix(t00, t10, f.x), mix(t01, t11, f.x), f.y); "
    "float grey = 0.2125 * colour.r + 0.7154 * colour.g + 0.0721 * colour.b; "
    "gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.x, gl_Vertex.y, "
    "mix(altitudeRange.x, altitudeRange.y, grey), 1.0); gl_FrontColor = vec4(1.0); }";

const char* const kTerrainFragmentShader = "varying vec4 colour; void main() { gl_FragColor = colour; }";

osg::Vec3 vec(const SkyVec3f& v) { return {v.x, v.y, v.z}; }

}  // namespace

GroundPlane::GroundPlane(double x) : size(x), frame(groundFrame(x)) {
    buildTerrainShader();
    loadTerrain(kTerrainFile);
    // Geometry doubles as the success flag: loadTerrain creates it only once the image has been
    // accepted.
    if (!geometry) {
        std::cout << "Unable to create default terrain!" << std::endl;
        buildFallbackSquare();
    }
    // Added once, here. A later loadTerrain refills this same object, so the new terrain shows
    // without another addDrawable.
    addDrawable(geometry.get());
}

GroundPlane::~GroundPlane() = default;

osg::StateSet* GroundPlane::getTerrainStateSet() const {
    // A find rather than operator[], which would insert an empty entry. The result is null until
    // buildTerrainShader has run.
    auto it = stateSets.find(kTerrainStateSet);
    return it == stateSets.end() ? nullptr : it->second.get();
}

void GroundPlane::buildTerrainShader() {
    osg::ref_ptr<osg::StateSet> ss = new osg::StateSet;
    ss->addUniform(new osg::Uniform("terrainOrigin", vec(frame.terrainOrigin)));
    ss->addUniform(new osg::Uniform("terrainSize", vec(frame.terrainSize)));
    ss->addUniform(new osg::Uniform("terrainScaleDown", vec(frame.terrainScaleDown)));
    ss->addUniform(new osg::Uniform("altitudeRange", osg::Vec2(frame.altitudeRange.x, frame.altitudeRange.y)));
    // Starting values only: buildTerrainGrid overwrites this and texelSize with the real image
    // dimensions.
    ss->addUniform(new osg::Uniform("textureSize", osg::Vec2(256, 256)));
    ss->addUniform(new osg::Uniform("texelSize", osg::Vec2(1.0f / 256, 1.0f / 256)));
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D;
    // Registered under the default file's name so that loadTerrain finds this texture, with its
    // nearest filters, and only has to give it an image.
    textures[kTerrainFile] = texture;
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::NEAREST);
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::NEAREST);
    // Texture unit 0, the same unit the texture is bound to below; the two must change together.
    ss->addUniform(new osg::Uniform("baseVertTexture", 0));
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, kTerrainVertexShader));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, kTerrainFragmentShader));
    ss->setAttribute(program.get());
    stateSets[kTerrainStateSet] = ss;
    ss->removeTextureAttribute(0, osg::StateAttribute::TEXTURE);
    ss->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
}

bool GroundPlane::loadTerrain(const std::string& name) {
    terrainImage = osgDB::readImageFile(name, osgDB::Registry::instance()->getOptions());
    // A single row or column spans nothing: such an image is refused like an unreadable one.
    if (!terrainImage || !groundImageUsable(terrainImage->s(), terrainImage->t())) {
        // A refused image leaves the current grid, state set and textures untouched, so after a
        // failed reload the old ground is still drawn.
        terrainImage = nullptr;
        std::cout << "Failed to load terrain file: " << name << std::endl;
        return false;
    }
    terrainImage->setInternalTextureFormat(0x8814);  // 32-bit float RGBA
    osg::ref_ptr<osg::Texture2D>& texture = textures[name];
    if (!texture) texture = new osg::Texture2D;
    // A texture that already has an image keeps it, so loading the same name again does not
    // replace the pixels.
    if (!texture->getImage()) texture->setImage(terrainImage.get());
    osg::StateSet* ss = getTerrainStateSet();
    ss->removeTextureAttribute(0, osg::StateAttribute::TEXTURE);
    ss->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
    // Comes after the size check, because the grid divides by both dimensions.
    buildTerrainGrid(unsigned(terrainImage->s()), unsigned(terrainImage->t()));
    return true;
}

void GroundPlane::buildTerrainGrid(unsigned W, unsigned H) {
    if (geometry) {
        // New strips are appended further down, so the old ones must go first; they would index
        // into the new vertex array with the old grid's ranges.
        geometry->removePrimitiveSet(0, geometry->getNumPrimitiveSets());
        if (geometry->getVertexArray()) geometry->getVertexArray()->dirty();
    } else {
        geometry = new osg::Geometry;
    }
    osg::StateSet* ss = getTerrainStateSet();
    // The shader's texel steps must match the image: 512 columns give a textureSize.x of 512 and a
    // texelSize.x of 1/512. With stale values it would blend the wrong neighbours.
    ss->getUniform("textureSize")->set(osg::Vec2(float(W), float(H)));
    ss->getUniform("texelSize")->set(osg::Vec2(1.0f / float(W), 1.0f / float(H)));
    geometry->setStateSet(ss);
    const GroundGrid grid = buildGroundGrid(frame, W, H);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(grid.vertices.size());
    for (const SkyVec3f& v : grid.vertices) vertices->push_back(vec(v));
    // Each strip is a range of the vertex array, so the vertices have to stay in the order
    // buildGroundGrid delivered them.
    for (const SphereStrip& s : grid.strips) geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUAD_STRIP, s.first, s.count));
    geometry->setVertexArray(vertices.get());
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array(osg::Array::BIND_OVERALL);
    // The terrain program reads neither this red nor the normal below; its colour comes from the
    // image alone.
    colour->push_back({1, 0, 0, 1});
    geometry->setColorArray(colour.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array(osg::Array::BIND_OVERALL);
    normal->push_back({0, 0, 1});
    geometry->setNormalArray(normal.get(), osg::Array::BIND_OVERALL);
    const osg::Vec3 lo = vec(frame.terrainOrigin), hi = lo + vec(frame.terrainSize);
    // The heights arise in the vertex program, so the stored vertices do not show how high the
    // drawn ground reaches. The frame's box is given to OSG as a starting bound for culling.
    geometry->setInitialBound(osg::BoundingBox(lo, hi));
    geometry->dirtyBound();
}

void GroundPlane::buildFallbackSquare() {
    const float x = float(size);
    geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    // Size is half the side: a size of 5000 gives a square 10000 wide. The corners run
    // counter-clockwise seen from above, so the sky's back-face culling keeps the square visible
    // to an eye over it.
    v->push_back({-x, -x, -1000}), v->push_back({x, -x, -1000}), v->push_back({x, x, -1000}), v->push_back({-x, x, -1000});
    geometry->setVertexArray(v.get());
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array(osg::Array::BIND_OVERALL);
    n->push_back({0, 0, 1});
    geometry->setNormalArray(n.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array(osg::Array::BIND_OVERALL);
    c->push_back({0, 0, 0, 1});
    geometry->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec2Array> t = new osg::Vec2Array;
    t->push_back({0, 0}), t->push_back({1, 0}), t->push_back({1, 1}), t->push_back({0, 1});
    geometry->setTexCoordArray(0, t.get());
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
}

}  // namespace osgEphemeris
