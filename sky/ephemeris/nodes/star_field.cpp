// The star sphere: one point per star, brightness from magnitude, faded in by "starAlpha".
#include <osg/Geometry>
#include <osg/Program>

#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {

// The stars must be loaded before the geometry is built, since buildGeometry reads both the
// records and the radius.
StarField::StarField(const std::string& fileName, double r) : radius(r) {
    stars = loadStarRecords(fileName);
    buildGeometry();
}

StarField::~StarField() = default;

// Only the uniform changes here, so fading the stars costs no rebuild of the vertex arrays. The
// uniform is created in buildGeometry, which the constructor has already run.
void StarField::setSunElevation(double elevationDeg) { starAlphaUniform->set(starAlphaForSun(elevationDeg)); }

void StarField::buildGeometry() {
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array(osg::Array::BIND_PER_VERTEX);
    vertices->reserve(stars.size());
    colours->reserve(stars.size());
    for (const StarRecord& s : stars) {
        const SkyVec3f v = starVertex(s, radius);
        vertices->push_back({v.x, v.y, v.z});
        // The vertex shader adds starAlpha - 0.85 to this grey level: 0.75 comes out as 0.90 with
        // starAlpha 1, and as -0.10, hence black, with starAlpha 0.
        const float b = starBrightness(s.magnitude);
        colours->push_back({b, b, b, 1});
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices.get());
    geometry->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, GLsizei(vertices->size())));

    osg::StateSet* ss = geometry->getOrCreateStateSet();
    // PROTECTED stops a parent's OVERRIDE from switching texturing or, below, lighting back on for
    // the stars.
    for (unsigned unit = 0; unit < 8; ++unit)
        ss->setTextureMode(unit, GL_TEXTURE_2D, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    // Without this mode OpenGL ignores the gl_PointSize that the vertex shader writes.
    ss->setMode(GL_VERTEX_PROGRAM_POINT_SIZE, osg::StateAttribute::ON);
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, starVertexShaderSource));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, starFragmentShaderSource));
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    // Full strength until setSunElevation sets another value.
    starAlphaUniform = new osg::Uniform("starAlpha", 1.0f);
    pointSizeUniform = new osg::Uniform("pointSize", 1.0f);
    ss->addUniform(starAlphaUniform.get(), osg::StateAttribute::ON);
    ss->addUniform(pointSizeUniform.get(), osg::StateAttribute::ON);
    // A negative bin is drawn before the default bin 0, so the stars lie behind whatever is drawn
    // there later.
    ss->setRenderBinDetails(-10, "RenderBin");

    starGeode = new osg::Geode;
    starGeode->addDrawable(geometry.get());
    addChild(starGeode.get());
}

}  // namespace osgEphemeris
