// scene.h: the render pipeline of the globe beside `KST::Earth`: the frame
// capture record, the callbacks of the pipeline, the ocean group, the hooks
// through which the sky, water, cloud and shadow nodes come in, and the small
// pure computations of the frame (capture rows, atmosphere radii, flares).
//
// Sections
//   1. Process-wide state of the frames
//   2. Hooks of the effect nodes (shadow, ocean, clouds, sky)
//   3. The ocean group
//   4. Callbacks of the pipeline
//   5. Pure computations
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <osg/Camera>
#include <osg/Drawable>
#include <osg/buffered_value>
#include <osg/observer_ptr>
#include <osg/Group>
#include <osg/NodeCallback>
#include <osg/Texture2D>
#include <osg/Uniform>

#include "globe/shadow/static_callback.h"  // StaticCallback, the drop-shadow quad's texel step

namespace osg {
class Geode;
class Geometry;
class Image;
class Light;
class Program;
class Projection;
}  // namespace osg
namespace osgDB {
class DatabasePager;
}
namespace osgShadow {
class ShadowTechnique;
}

namespace KST {

class Earth;
class KSTEarthManipulator;

// ---- 1. Process-wide state -------------------------------------------------------

// Where the frame being drawn is copied; overwritten by every renderFrame.
struct FrameCaptureTarget {
    uint8_t* buffer = nullptr;  // width x height x 3 (B, G, R), top row first; null: no capture
    int32_t width = 0;
    int32_t height = 0;
    int32_t mode = 0;   // 0 whole frame, 1 odd drawn rows, 2 even drawn rows (bottom row is 0)
    int32_t field = 0;  // modes 1, 2: 0 writes rows height-2, height-4, ...; else height-1, height-3, ...
};
extern FrameCaptureTarget frameCaptureTarget;
// Images read back into a capture target since start-up.
extern uint64_t frameCapturesTaken;
// Read-back buffers sized for a capture since start-up: one for the first
// capture of a size, none for the frames after it.
extern uint64_t frameCaptureBuffersSized;
// The eye of the outstanding terrain-height request of Earth::frame.
extern osg::Vec3d lastElevationEye;
// Cleared by the scene assembly when the driver draws no instances.
extern bool instancedDrawingAvailable;
// Whether the pager still loads, compiles or merges; the paging wait of an
// export frame asks it (tests replace it with a pager that is never idle).
using PagerBusyCheck = bool (*)(osgDB::DatabasePager* pager);
extern PagerBusyCheck pagerBusyCheck;
bool databasePagerBusy(osgDB::DatabasePager* pager);

// What the frame entry reads of the export run and the shell; a null entry
// answers 0 / none. The route symbol's pose is the animation's headObjectPose.
struct FrameCameraServices {
    int (*exportRenderActive)();                      // 1 while an export draws frames
    bool (*cameraFlightElapsed)(uint32_t* elapsedMs);  // a running camera flight's age
};
extern FrameCameraServices frameCameraServices;
// The common frame entry on theEarth: the drone camera's correction and the
// look at the route symbol, then Earth::renderFrame; clears
// cameraRefreshPending. A minimised main window draws only during exports.
// The renderFrame result, 0 when nothing was drawn.
int renderFrameWithCamera(uint8_t* buffer, int width, int height, int mode, int field, bool waitForPaging);

// ---- 2. Hooks of the effect nodes ----------------------------------------------------

class Ocean;

// Filled by the library of the sky, water and shadow nodes; a null entry
// leaves its place in the scene empty.
struct SceneEffectServices {
    // The shadow-map technique with its texture size (square).
    osgShadow::ShadowTechnique* (*newShadowTechnique)(Earth& earth, int textureSize);
    void (*setShadowLight)(osgShadow::ShadowTechnique* technique, osg::Light* light);
    // Builds the FFT ocean inside the group (fills its textures and camera).
    void (*oceanInit)(Earth& earth, Ocean& ocean, osg::Camera* mainCamera, KSTEarthManipulator* manipulator,
                      int width, int height);
    // The reflection camera of the scene, added to parent.
    void (*oceanCreateReflection)(Earth& earth, Ocean& ocean, osg::Group* parent, osg::Group* scene,
                                  osg::Camera* mainCamera);
    void (*oceanResize)(Ocean& ocean, int width, int height);
    // The outer and inner cloud shells (image may be null).
    osg::Node* (*createClouds)(Earth& earth, osg::Image* image);
    osg::Node* (*createCloudBackFaces)(Earth& earth, osg::Image* image);
    osg::Node* (*createMilkyWay)(Earth& earth);
    // The sky model (moon only, bin -1, today at 12:00:00, not following the
    // eye); observer gets its latitude, longitude (degrees) and altitude.
    osg::Group* (*createEphemeris)(Earth& earth, double observer[3]);
    // The shadow technique's ambient bias (when it is the shadow-map technique).
    void (*setShadowAmbientBias)(osgShadow::ShadowTechnique* technique, float first, float second);
    bool (*getShadowAmbientBias)(osgShadow::ShadowTechnique* technique, float bias[2]);
    // The sky model's date and time: year, month 1..12, day, hour, minute, second.
    void (*setEphemerisTime)(osg::Group* ephemeris, const int fields[6]);
    bool (*getEphemerisTime)(osg::Group* ephemeris, int fields[6]);
    // Wave direction of the ocean's node callback (degrees about the local up).
    void (*oceanSetWaveDirection)(Ocean& ocean, double degrees);
};
extern SceneEffectServices sceneEffectServices;
// The last wave direction passed to the ocean (-1 until one is).
extern double lastOceanWaveDirection;
// The scene assembly as the Earth's createScene hook (earthServices.createScene).
int createSceneService(Earth& earth, osg::GraphicsContext* context);

// ---- 3. The ocean group -------------------------------------------------------------

// The group of the FFT ocean; its passes are built by the ocean hooks.
class Ocean : public osg::Group {
public:
    Ocean();
    int32_t fftPasses = 8;
    int32_t fftSize = 1 << 8;
    int32_t slopeVarianceSize = 10;
    float gridSizes[4] = {5488.0f, 392.0f, 28.0f, 2.0f};  // metres
    float windSpeed = 5.0f;                                // m/s at 10 m
    float omega = 0.84f;                                   // inverse wave age
    bool propagate = true;
    float amplitude = 1.0f;
    float cm = 0.23f;
    float km = 370.0f;
    osg::ref_ptr<osg::Texture2D> oceanColorTexture;  // texture unit 11 of the main camera
    osg::ref_ptr<osg::Texture2D> reflectionTexture;
    osg::ref_ptr<osg::Geode> oceanGeode;
    osg::ref_ptr<osg::Camera> oceanCamera;
    osg::ref_ptr<osg::Camera> reflectionCamera;
    osg::ref_ptr<osg::Uniform> specularStrengthUniform, waveHeightUniform, waveHeight2Uniform;
    osg::ref_ptr<osg::Program> waveProgram;
    osg::ref_ptr<osg::Program> flatProgram;

    // Each does nothing while its uniform, geode or program is missing.
    void setSpecularStrength(float strength);  // "specularStrength": sun glint
    void setWaveHeight(float height);          // "waveHeight"
    void setWaveHeight2(float height);         // "waveHeight2"
    // The geode drawn with the calm-water program (true) or the wave program.
    void setFlatWater(bool flat);

protected:
    ~Ocean() override;
};

// ---- 4. Callbacks ----------------------------------------------------------------------

// Final draw callback of the post camera: copies the finished window image
// (HUD included) into frameCaptureTarget, through one read-back buffer kept
// from frame to frame.
class MyPostDrawCallback : public osg::Camera::DrawCallback {
public:
    explicit MyPostDrawCallback(osg::Camera::DrawCallback* nested = nullptr) : nested(nested) {}
    void operator()(osg::RenderInfo& renderInfo) const override;
    osg::ref_ptr<osg::Camera::DrawCallback> nested;

private:
    mutable std::vector<uint8_t> readBack_;  // the drawn window's R, G, B rows, bottom row first
};

// Initial draw callback of the HUD camera: the master camera's viewport and
// an ortho projection of its window size.
class HUDCameraDrawCallback : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo& renderInfo) const override;
};

// Cull callback of the main camera: follows the window size with the render
// targets, then fits the companion cameras.
class ResizeAttachmentsCameraCallback : public osg::NodeCallback {
public:
    explicit ResizeAttachmentsCameraCallback(Earth* earth) : earth(earth) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    Earth* earth;
};

// Cull callback of a screen-fixed object's shadow copy: the copy moves by the
// static shadow offset in the static light's direction.
class StaticObjectOffsetCallback : public osg::NodeCallback {
public:
    explicit StaticObjectOffsetCallback(Earth* earth) : earth(earth) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    Earth* earth;
};

// Cull callback of the map node: camera, sun and radii of the atmosphere.
class UpdateAtmoCallback : public osg::NodeCallback {
public:
    UpdateAtmoCallback(Earth* earth, osg::Camera* camera, KSTEarthManipulator* manipulator);
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    Earth* earth;
    osg::Camera* camera;
    // Not owned: a rebuilt map gets a new manipulator, and the old one goes.
    osg::observer_ptr<KSTEarthManipulator> manipulator;
};

// Cull callback of the sun disc: keeps it in the sun light's direction.
class SunCallback : public osg::NodeCallback {
public:
    explicit SunCallback(Earth* earth) : earth(earth) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    Earth* earth;
};

// Cull callback of the flare camera: places the flare elements each frame.
class FlareCallback : public osg::NodeCallback {
public:
    explicit FlareCallback(Earth* earth) : earth(earth) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    Earth* earth;
};

// The drawable of the atmosphere's full-screen pass: one draw of three
// vertices as triangles, positions made by the pass's vertex shader. No
// display list, culling off, initial bound +-1e9; its own bound is the unit box.
class preAtmoDrawable : public osg::Drawable {
public:
    preAtmoDrawable();
    preAtmoDrawable(const preAtmoDrawable& other, const osg::CopyOp& op = osg::CopyOp::SHALLOW_COPY);
    META_Object(KST, preAtmoDrawable)
    osg::BoundingBox computeBoundingBox() const override;
    void drawImplementation(osg::RenderInfo& renderInfo) const override;

private:
    mutable osg::buffered_value<GLuint> vertexArrays_;  // per context, core profiles only
};

// The drop-shadow quad: ortho 0..1 projection over a full-viewport quad of the colour.
osg::Projection* createScreenQuadGeometry(const osg::Vec4f& colour);

// Installs an UpdateAtmoCallback on the Earth's map node (earthServices hook).
void installUpdateAtmoCallback(Earth& earth);

// The unit direction from the globe's centre towards the Earth's sun position
// (its latitude and longitude on the ellipsoid), as the atmosphere's
// "worldSunDir" takes it. Read it here rather than from that uniform, which
// the map node's cull sets: an update of the same frame would see the last
// frame's sun.
osg::Vec3d worldSunDirection(const Earth& earth);

// ---- 5. Pure computations ------------------------------------------------------------------

// Copies a read-back RGB image (drawnWidth x drawnHeight, bottom row first,
// rows packed) into the target's buffer by its mode and field; only rows and
// columns inside both are written. Returns the number of rows written.
int copyCapturedRows(const uint8_t* rgb, int drawnWidth, int drawnHeight, const FrameCaptureTarget& target);

// Ground (1) to space (0) blend of the atmosphere from eye altitude and pitch (90 horizontal).
double atmosphereBlendFactor(double altitudeM, double pitchDeg);
struct AtmosphereRadii {
    float rt, rl, rg;
};
AtmosphereRadii atmosphereRadii(double blend);

// Drop-shadow shift of the screen-fixed copies (x right, y up).
osg::Vec3d staticShadowShift(double offset, double directionDeg);
// The first geometry under a node (null without one).
osg::Geometry* firstGeometry(osg::Node* node);
// The quad that lays the screen-fixed objects' overlay on the image (the
// first geometry of Earth::createStaticOverlay's first child), or null.
osg::Geometry* staticOverlayQuad(osg::Node* overlay);

// Flare intensity from the sun's window position (relative to the viewport)
// and its on-screen radius, before the limb fade.
double flareEdgeIntensity(double sx, double sy, double viewportWidth, double viewportHeight, double sunRadiusPx);
// Limb fade factor of the flare; 1 when the eye is inside the globe's sphere.
double flareLimbFactor(const osg::Vec3d& eye, const osg::Vec3d& sun, double sunRadiusM);

// Shader file of the resolve pass and of the blur passes (vertex "" = none).
const char* resolveShaderFile(bool multisample);
const char* blurFragmentShaderFile(bool radeon, bool multisample);
const char* blurVertexShaderFile(bool radeon);
// The scene assembly's renderer class: 2 "radeon", else 3 "intel", else 1.
int sceneRendererClass(const std::string& lowerCaseRendererName);
// The shadow map's side: 4096 with exactly one sample buffer, else 1024.
int shadowTextureSize(unsigned sampleBuffers);

}  // namespace KST
