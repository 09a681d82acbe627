// The moon: a sphere of the moon's radius with the built-in lunar maps, lit
// by light source 0 in its own program.
#include <osg/Image>
#include <osg/Program>
#include <osg/Texture2D>

#include "sky/ephemeris/nodes/sky_nodes.h"

namespace osgEphemeris {
namespace {

// A texture over built-in pixels: the image refers to them and never frees them.
osg::ref_ptr<osg::Texture2D> builtInTexture(const uint8_t* pixels, GLenum format) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    // The format sets how many bytes are read: width x height for GL_LUMINANCE, three times that
    // for GL_RGB. The cast only satisfies setImage's signature; NO_DELETE matters because the
    // pixels were not allocated for the image, and freeing them would corrupt memory.
    image->setImage(kMoonMapWidth, kMoonMapHeight, 1, format, format, GL_UNSIGNED_BYTE,
                    const_cast<uint8_t*>(pixels), osg::Image::NO_DELETE);
    osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image.get());
    texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    return texture;
}

}  // namespace

MoonModel::MoonModel() : Sphere(kMoonRadiusM, MidSteps, FacingOut, BothHalves, false) {
    baseMapUnit = 0;
    normalMapUnit = 1;
    // The base constructor has already built the geodes. With culling off, OSG does not drop the
    // moon for being small on screen or outside the view.
    if (northernGeode) northernGeode->setCullingActive(false);
    if (southernGeode) southernGeode->setCullingActive(false);
    buildStateSet();
}

MoonModel::~MoonModel() = default;

// Changes the uniform created in buildStateSet, so the state set itself need not be rebuilt each
// frame.
void MoonModel::setLightDirection(const osg::Vec3f& direction) { lightUniform->set(direction); }

void MoonModel::buildStateSet() {
    osg::ref_ptr<osg::StateSet> ss = new osg::StateSet;
    // Has to come first: it fills the set with OSG's defaults and resets the render bin, so it
    // would undo settings made before it.
    ss->setGlobalDefaults();
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, moonVertexShaderSource));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, moonFragmentShaderSource));
    ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
    ss->setTextureAttributeAndModes(baseMapUnit, builtInTexture(moonSurfaceMap(), GL_LUMINANCE).get(),
                                    osg::StateAttribute::ON);
    ss->setTextureAttributeAndModes(normalMapUnit, builtInTexture(moonNormalMap(), GL_RGB).get(),
                                    osg::StateAttribute::ON);
    // Each sampler must name the unit its map is bound to above.
    ss->addUniform(new osg::Uniform("baseMap", int(baseMapUnit)));
    ss->addUniform(new osg::Uniform("normalMap", int(normalMapUnit)));
    ss->addUniform(new osg::Uniform("moonScale", 1.0f));
    // A placeholder direction until the first updateMoon.
    lightUniform = new osg::Uniform("light", osg::Vec3f(0, -1, 0));
    ss->addUniform(lightUniform.get());
    // Bin -10 is drawn before the dome's bin -9, so the dome's additive blending lays the sky's
    // brightness over the finished moon.
    ss->setRenderBinDetails(-10, "RenderBin");
    setStateSet(ss.get());
}

}  // namespace osgEphemeris
