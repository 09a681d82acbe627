// Pieces of the scene assembly shared by its source files.
#pragma once

#include <string>

#include <osg/Camera>
#include <osg/Group>
#include <osg/Program>
#include <osg/Texture>

namespace KST {

class Earth;

// The post-processing view's three passes (resolve, vertical and horizontal
// blur) over the main camera's targets; fills postView's scene data,
// postCamera, blurCamera and the shared uniforms.
void buildPostProcessing(Earth& earth, osg::GraphicsContext* context, int width, int height,
                         osg::Texture* mainColor, osg::Texture* mainDepth, bool radeon);
// The passes and the blur's switch as the Earth's depth-of-field setting has them.
void useDepthOfFieldSetting(Earth& earth);
// The camera draws into the main camera's colour target (and depth target
// when given), level 0, without mipmaps.
void drawIntoMainTargets(osg::Camera* camera, osg::Texture* mainColor, osg::Texture* mainDepth);
// The cameras that draw into the main camera's targets set up again, after
// those targets were resized to width x height.
void followMainTargets(Earth& earth, int width, int height);
// The shadowed globe scene, ocean, reflection group, dynamic light and clouds
// under worldGroup.
void buildShadowedScene(Earth& earth, osg::Group* worldGroup, unsigned sampleBuffers, int width, int height);
// The static light (under the HUD camera), the sky camera with the sky model,
// Milky Way and sun disc (child 0 of worldGroup) and the flare camera.
void buildSkyAndFlares(Earth& earth, osg::Group* worldGroup);
// Adds the shader file (gfx folder + name) to the program; nothing when it
// cannot be read.
void addShaderFile(osg::Program* program, osg::Shader::Type type, const std::string& relativeName);
// The multisample resolve's text with RESOLVE_SAMPLES defined as `samples`
// (at least 1) after its version line.
std::string withResolveSamples(const std::string& source, int samples);
// A data file named relative to the working folder ("gfx/flares/sun.png")
// as found beside the data folder or the program; absolute names stay.
std::string resolveDataFile(const std::string& name);
// An orthographic full-viewport pass camera drawn after its view's master.
osg::Camera* newPassCamera(osg::GraphicsContext* context, int width, int height, int order);

}  // namespace KST
