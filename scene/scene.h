// scene.h: the objects placed on the globe (3D models, pictures, texts,
// routes) and the pieces they share.
//
// Sections
//   1. What the scene objects need of the globe's atmosphere
//   2. Shared textures and small helpers
//   3. Particle and texture visitors
//
// ".clw" models: scene/clw/clw.h.
#pragma once

#include <set>
#include <string>

#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/Program>
#include <osg/Texture>
#include <osg/Texture2D>
#include <osg/Uniform>

namespace KST {

// ---- 1. Atmosphere ----------------------------------------------------------

// The globe's precomputed atmosphere as the object shaders use it: the
// built-in shader texts, the graphics folder holding "/object/..." shader
// files, and the shared uniforms and textures. Filled by the globe, which
// keeps it alive as long as itself.
struct ObjectAtmosphere {
    std::string gfxFolder;
    std::string commonSource, modelSource, transmittanceSource;
    osg::ref_ptr<osg::Uniform> cameraToWorld, worldCameraPos, worldSunDir, origin;
    osg::ref_ptr<osg::Uniform> rg, rt, groundAtmoStrength;
    osg::ref_ptr<osg::Texture> transmittance, inscatter;
};

// Strength of the scattering on particles; the shared uniform takes it when created.
extern float particleAtmoStrength;
// The one "u_particleAtmoStrength" uniform shared by every particle system.
osg::Uniform* particleAtmoStrengthUniform();
// Text of a shader file; empty when it cannot be read.
std::string readShaderText(const std::string& path);
// Adds the two shaders of an object drawn with the atmosphere: the prefix and
// the built-in atmosphere texts, "/object/atmo_frag.glsl" or
// "/object/atmo_vert.glsl", then the object's own file (folder-relative
// names such as "/object/image_frag.glsl"). The vertex shader takes only the
// common text; vertexPrefix null uses the fragment prefix.
void addObjectAtmosphereShaders(osg::Program* program, const ObjectAtmosphere& atmosphere,
                                const char* prefix, const char* vertexFile, const char* fragmentFile,
                                const char* vertexPrefix = nullptr);
// Adds the globe's shared atmosphere uniforms and textures (tables on the two
// units), "hdrExposure" = 0.4 and the kind's shared strength uniform.
void addObjectAtmosphereState(osg::StateSet* stateSet, const ObjectAtmosphere& atmosphere,
                              int transmittanceUnit, int inscatterUnit, osg::Uniform* strength);

}  // namespace KST

// ---- 2. Shared textures and small helpers ------------------------------------

namespace KST {
// A UTF-16 path as the byte string the scene-graph libraries open (UTF-8),
// converted whole whatever its length.
std::string wideToAnsi(std::u16string path);
}  // namespace KST

// The shared 1 x 1 opaque white texture, made on the first call.
osg::Texture2D* getWhiteTexture();
// A new quad filled by setQuadGeometry.
osg::Geometry* createQuadGeometry(const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                                  const osg::Vec3f& heightVector, float left, float bottom, float right,
                                  float top);
// Corners corner + height, corner, corner + width, corner + width + height with
// texture coordinates (left, top), (left, bottom), (right, bottom), (right, top),
// one white colour, the normal width x height; replaces primitive set 0.
void setQuadGeometry(osg::Geometry* geometry, const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                     const osg::Vec3f& heightVector, float left, float bottom, float right, float top);

// Reads the particle atlas of the ".clw" emitters (UTF-16 path) into a new
// shared texture; a missing file gives a texture without image.
void loadParticleTexture(const char16_t* path);
// The shared particle texture, null before loadParticleTexture.
osg::Texture2D* getParticleTexture();

// ---- 3. Visitors ------------------------------------------------------------

// Prepares every particle system below a node for drawing: local scale
// frame, double pass, cull face and alpha test off, a program, and with an
// atmosphere its shaders, uniforms and textures.
class ParticleSystemVisitor : public osg::NodeVisitor {
public:
    using osg::NodeVisitor::apply;
    ParticleSystemVisitor(bool doublePass, const KST::ObjectAtmosphere* globe);
    void apply(osg::Node& node) override;

private:
    bool doublePass;
    const KST::ObjectAtmosphere* globe;  // may be null; not owned
};

// Restarts the effects: processors get reset time 0.1 s, live particles die.
class ResetParticleSystemVisitor : public osg::NodeVisitor {
public:
    using osg::NodeVisitor::apply;
    ResetParticleSystemVisitor();
    void apply(osg::Node& node) override;
};

// Rescales particles and templates about a world point when an object's scale
// changes from oldScale to newScale. A particle system reached along several
// paths (the normal and the reflection group share one geode) is moved once.
class ScaleParticleSystemVisitor : public osg::NodeVisitor {
public:
    using osg::NodeVisitor::apply;
    ScaleParticleSystemVisitor(const osg::Vec3d& centre, double newScale, double oldScale);
    void apply(osg::Node& node) override;

private:
    osg::Vec3d centre;
    double newScale, oldScale;
    double ratio;  // newScale / oldScale, 1 when oldScale is 0
    std::set<const osg::Drawable*> scaled;  // particle systems already moved
};

// Freezes (show false) or runs (show true) every particle system.
class ShowParticleSystemVisitor : public osg::NodeVisitor {
public:
    using osg::NodeVisitor::apply;
    explicit ShowParticleSystemVisitor(bool show);
    void apply(osg::Geode& geode) override;
    void apply(osg::Node& node) override;

private:
    bool show;
};

// Removes the unit-0 texture of every geometry and releases its GL objects.
class StripTexturesVisitor : public osg::NodeVisitor {
public:
    using osg::NodeVisitor::apply;
    StripTexturesVisitor();
    void apply(osg::Geode& geode) override;
};
