// earth.h: the globe, `KST::Earth` (one instance, `theEarth`): its graphics
// context, map node with the program's terrain shader functions, graphics
// quality levels, camera fitting, terrain placement and scene-object registry.
//
// Sections
//   1. Node-mask bits of the scene
//   2. Graphics quality settings (levels, listeners, terrain options)
//   3. Services the globe calls in other libraries (a table of hooks)
//   4. KST::Earth
//   5. Graphics folder, shader files and OpenGL probes
//   6. Graphics context
//   7. Camera fitting and quad geometry (pure functions)
//
// Everything here runs on the UI thread (or a preview thread holding the
// global lock); the Earth has no lock of its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <osg/CoordinateSystemNode>
#include <osg/GraphicsContext>
#include <osg/Vec3d>
#include <osg/Vec3f>
#include <osg/Vec4f>
#include <osg/ref_ptr>

#include "geo/geo.h"

struct GlobeViewServices;

namespace osg {
class Callback;
class Camera;
class DisplaySettings;
class EllipsoidModel;
class Geode;
class Geometry;
class Image;
class LightSource;
class Node;
class Texture;
class Texture2D;
class Texture3D;
class Uniform;
class Viewport;
}  // namespace osg
namespace osgDB {
class DatabasePager;
}
namespace osgGA {
class CameraManipulator;
}
namespace osgShadow {
class ShadowedScene;
}
namespace osgViewer {
class CompositeViewer;
class View;
}

struct NativeWindow;

namespace KST {

class Earth;
class EarthViewAdapter;
class KSTEarthManipulator;
class Object;

// ---- 1. Node-mask bits ----------------------------------------------------------

namespace EarthMaskBits {
constexpr uint32_t kDrawn = 0x1;               // simple on/off of the scene toggles
constexpr uint32_t kObjectVisible = 0x2;
constexpr uint32_t kPickable = 0x4;
constexpr uint32_t kNoShadowReceive = 0x40;
constexpr uint32_t kShadowBounds = 0x80;       // taken into the shadow technique's bounds
constexpr uint32_t kCastsShadowMask = 0xFF00;
constexpr uint32_t kCloudShadow = 0x8000;      // casts a cloud shadow
constexpr uint32_t kReceivesShadowMask = 0xFF0000;
constexpr uint32_t kLensFlareGroup = 0x800000;
constexpr uint32_t kSceneShadowNodeMask = 0x7E7E00;
}  // namespace EarthMaskBits

// ---- 2. Graphics quality settings -------------------------------------------------

// 0 normal, 1 low, 2 high.
using GraphicsQualityLevel = int32_t;

// The process-wide quality level and the terrain options derived from it.
// Only static members; never instantiated.
class GraphicsSettings {
public:
    class Listener {
    public:
        virtual void onGraphicsSettingsChanged(bool flatMap, bool terrainRelief) {}

    protected:
        ~Listener() = default;
    };

    static GraphicsQualityLevel level;           // 0 at program start
    static std::vector<Listener*> listeners;     // not owned, registration order
    static geo::MPTerrainEngineOptions mpOptions;
    static geo::RexTerrainEngineOptions rexOptions;

    // Level 1 when the primary display adapter's name contains "intel".
    static void detectAdapter();
    // The primary DRM device's description, lower case; "" when none is found.
    static std::string primaryAdapterName();
    static void addListener(Listener* listener);
    // Removes the first entry equal to it; nothing when absent.
    static void removeListener(Listener* listener);
    // Stores a different level and tells every listener; an equal level does nothing.
    static void setLevel(int level, bool flatMap, bool terrainRelief);
    // Configures mpOptions or rexOptions for the level and returns it.
    static geo::TerrainOptions& terrainOptions(bool flatMap, bool terrainRelief);
};

// The primary adapter below a DRM class folder (`/sys/class/drm` normally):
// the first "cardN" whose device has boot_vga 1, described by its PCI vendor.
std::string primaryAdapterNameIn(const std::string& drmClassFolder);
// Applies a settings choice: 0 Performance (level 1), 1 Balanced (0), 2 Quality (2);
// the camera viewpoint is kept.
void applyGraphicsQuality(int choice);

// ---- 3. Services of other libraries -----------------------------------------------

// What the globe calls in libraries that build on it or beside it; filled by
// the program entry (and by tests with recording fakes). A null entry does
// nothing (or gives the answer noted on its line).
struct EarthServices {
    // Scene assembly: builds the viewer, views and effects on the context;
    // returns the renderer class (1 other, 2 radeon, 3 intel) or 0. Null: the
    // context is kept and the renderer class of the context is returned.
    int (*createScene)(Earth& earth, osg::GraphicsContext* context);
    // The map node's cull callback updating the atmosphere each frame.
    void (*installAtmosphereCallback)(Earth& earth);
    // The precomputed atmosphere for the current map node; fills the
    // atmosphere members and merges its state into the map node.
    void (*precomputedAtmosphere)(Earth& earth);
    // The atmosphere's built-in shader texts (null: empty).
    const char* atmosphereHeaderShader;
    const char* atmosphereFunctionsShader;
    const char* atmosphereTransmittanceShader;
    const char* atmosphereVertexShader;
    const char* atmosphereFragmentShader;
    void (*resizeAtmosphereTarget)(Earth& earth, int width, int height);
    // The ocean follows each new manipulator and map node.
    void (*oceanSetManipulator)(Earth& earth, KSTEarthManipulator* manipulator);
    void (*oceanSetMapNode)(Earth& earth, geo::MapNode* mapNode);
    void (*oceanSetSpecularStrength)(Earth& earth, float strength);
    // Caches of the scene objects, emptied when the Earth goes.
    void (*clearModelCache)();
    void (*clearImageTextureCache)();
    void (*clearModelTextureCache)();
    // Camera pose (degrees, metres) around a map-node rebuild.
    bool (*getCameraPose)(Earth& earth, double pose[6]);
    void (*setCameraPose)(Earth& earth, const double pose[6]);
    // A static object's second copy under the drop-shadow camera.
    osg::Callback* (*newStaticObjectOffsetCallback)(Earth& earth);
    // Whether a scene object is a route (hung apart: main and secondary node). Null: none is.
    bool (*isRoute)(Object* object);
};
extern EarthServices earthServices;
// Points the map layers' hook table (maps/map_layers.h) at `theEarth`.
void installMapLayerHooks();

// ---- 4. KST::Earth -------------------------------------------------------------------

// Where the preview draws: its parent window and the child window that the
// graphics context renders into. initGraphics may recreate the child (an X11
// window's visual is fixed when it is made) and leaves the new one here.
struct PreviewWindow {
    NativeWindow* parent = nullptr;
    NativeWindow* window = nullptr;
};

class Earth final : public GraphicsSettings::Listener {
public:
    // Builds the map and its map node from the options (terrain options from
    // GraphicsSettings::terrainOptions) and registers with GraphicsSettings.
    explicit Earth(const geo::MapNodeOptions& options);
    ~Earth();
    Earth(const Earth&) = delete;
    Earth& operator=(const Earth&) = delete;

    // -- Graphics context (graphics_context.cpp)
    // Creates the context on the preview window and builds the scene: 0 on
    // failure, else the renderer class of the scene assembly.
    int initGraphics(PreviewWindow* window, int antialiasMode);

    // -- Map node, shader functions, layers (map_node.cpp)
    void createMap(const geo::MapNodeOptions& options, bool copyOptions);
    void setupVirtualPrograms();
    void addImageLayer(geo::ImageLayer* layer);
    void addElevationLayer(geo::ElevationLayer* layer);
    void removeImageLayer(geo::ImageLayer* layer);
    void removeElevationLayer(geo::ElevationLayer* layer);
    void moveImageLayer(geo::ImageLayer* layer, unsigned index);
    void moveElevationLayer(geo::ElevationLayer* layer, unsigned index);
    // Slot 0..2 holds the layer (already in the map) or, with null, drops it.
    void setLandMaskLayer(geo::ImageLayer* layer, int slot);
    // Accepted and kept; the shaders reach the layer by the index uniforms.
    void setCitiesBoundariesLightsLayer(geo::ImageLayer* layer);
    void clearPostDrawCallbacks();
    // Render setters used by the map layers (never fail).
    void setBoundariesLayer(int index);
    void setCitynamesLayer(int index);
    void setCitylightsLayer(int index);
    void setWaterShininess(float shininess);
    void setWaterSpecular(const osg::Vec3f& specular);
    void setOceanSpecularStrength(float strength);
    // Relief exaggeration of the terrain (1 = true heights).
    void setVerticalScale(float scale);
    float getVerticalScale() const;

    // -- Quality (graphics_settings.cpp)
    void onGraphicsSettingsChanged(bool flatMap, bool terrainRelief) override;

    // -- Terrain placement and camera fitting (terrain_placement.cpp)
    void updateAuxiliaryCameras();
    // position := the terrain point under position + offset (elevation cache).
    void clampToTerrain(osg::Vec3d& position, const osg::Vec3d& offset);
    void clampPointsToTerrain(std::vector<osg::Vec3d>& points);
    // hit := the highest terrain point on the vertical; untouched without one.
    void intersectMapAt(double latitude, double longitude, osg::Vec3d& hit, const osg::Vec3d& offset);

    // -- Camera and viewpoint (camera_ops.cpp). Degrees and metres; pitch 90 is
    //    horizontal, 0 straight down; the last angle is the roll. Without a
    //    manipulator the setters do nothing and the getters leave their outputs.
    void setFieldOfView(float degrees);
    float getFieldOfView() const { return fieldOfView; }
    void getViewpoint(double& lat, double& lon, double& range, double& heading, double& pitch, double& roll) const;
    void getViewpointAt(double& lat, double& lon, double& altitude, double& range, double& heading, double& pitch,
                        double& roll) const;
    // The scene range of the current viewpoint; 0 without a manipulator.
    double getViewpointRange() const;
    void setViewpoint(double lat, double lon, double range, double heading, double pitch, double roll);
    void setViewpointAt(double lat, double lon, double altitude, double range, double heading, double pitch,
                        double roll, bool reAnchor);
    // Keeps the focal point and range.
    void setViewpointOrientation(double heading, double pitch, double roll);
    void setViewpointFromValues(const double* lat, const double* lon, const double* altitude, const double* range,
                                const double* heading, const double* pitch, const double* roll);
    void getViewpointValues(double* lat, double* lon, double* altitude, double* range, double* heading,
                            double* pitch, double* roll) const;
    void setEye(double lat, double lon, double altitude, double pitch, double heading, double roll);
    void setEyePosition(double lat, double lon, double altitude);
    void setEyeOrientation(double pitch, double heading, double roll);
    // Turns the eye towards the position; up is the local vertical at the eye.
    void lookAtPosition(double lat, double lon, double altitude);
    void getEye(double& lat, double& lon, double& altitude, double& pitch, double& heading, double& roll) const;
    // The eye pose from the camera matrix, and back (around a map rebuild).
    void getCameraPose(double* lat, double* lon, double* altitude, double* heading, double* pitch,
                       double* roll) const;
    void setCameraPose(const double* lat, const double* lon, const double* altitude, const double* heading,
                       const double* pitch, const double* roll);
    osg::Vec3d& getEyeWorldPosition(osg::Vec3d& out) const;
    void setEyeRotationMode(bool on);
    // |world point at the eye's latitude and longitude, height 0|; 0 without an ellipsoid.
    double getGroundRadiusBelowCamera() const;
    // From the point at range height above the focal point to a position:
    // distance and the cosine against the position's local up (1 at distance 0).
    void distanceFromCamera(double lat, double lon, double altitude, double& distance, double& cosine) const;
    void distanceFromViewpoint(const osg::Vec3d& world, double& distance, double& cosine) const;
    // The same from the true eye (the camera matrix's translation).
    void distanceFromEye(double lat, double lon, double altitude, double& distance, double& cosine) const;
    // Heading (0 north, 90 east) and pitch (90 level) from point 1 to point 2; null outputs are skipped.
    void getDirectionAngles(double lat1, double lon1, double alt1, double lat2, double lon2, double alt2,
                            double* heading, double* pitch) const;
    void geoToWorld(double lat, double lon, double altitude, double& x, double& y, double& z) const;
    void worldToGeo(const double& x, const double& y, const double& z, double& lat, double& lon,
                    double& altitude) const;

    // -- Render settings (render_settings.cpp). Setters never fail: what does
    //    not exist yet is skipped (getters then give 0, layer indexes -1);
    //    stored members are taken up when the scene is built. Colours 0..1.
    void setAmbientLight(float r, float g, float b, float a);
    void setDiffuseLight(float r, float g, float b, float a);
    // Off forces lighting off for the whole shadowed scene.
    void setLighting(bool on);
    void setShadowAmbient(float ambient);
    // While true, frames use the shadow maps drawn last instead of drawing them again.
    void keepShadowMaps(bool keep);
    float getShadowAmbient() const;
    void setStaticLightDirection(double degrees) { staticLightDirection = degrees; }
    double getStaticLightDirection() const { return staticLightDirection; }
    void setStaticShadowOffset(double distance) { staticShadowOffset = distance; }
    double getStaticShadowOffset() const { return staticShadowOffset; }
    uint32_t getShadowNodeMask() const;
    // Degrees in, kept in radians.
    void setSunPosition(double latitudeDeg, double longitudeDeg);
    void getSunPosition(double& latitudeDeg, double& longitudeDeg) const;
    // Kept only once the sun disc exists (its scale is factor x the sun's radius).
    void setSunScale(double factor);
    double getSunScale() const { return sunScale; }
    void setSunTexture(const char16_t* path);
    void setSunAlpha(float alpha);
    float getSunAlpha() const;
    void setMoonScale(float scale);
    float getMoonScale() const;
    void setStarPointSize(float size);
    float getStarPointSize() const;
    void setStarAlpha(float alpha);
    float getStarAlpha() const;
    // Month 1..12; false without the sky model.
    bool setEphemerisDateTime(int year, int month, int day, int hour, int minute, int second);
    bool getEphemerisDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
    void setEphemerisVisible(bool on);
    void setMilkyWayVisible(bool on);
    void setLensFlaresEnabled(bool on);
    void setGroundAtmosphereStrength(float strength);
    // Front shell: drawn and casting the cloud shadow (0x8001) or hidden.
    void setCloudsVisible(bool visible, int ignored);
    void setCloudsBackVisible(bool visible);
    bool getCloudsBackVisible() const;
    // Radians about X, Y and Z; the shells get scale, then the three turns.
    void setCloudsRotation(float x, float y, float z);
    void getCloudsRotation(float& x, float& y, float& z) const;
    void setCloudsScale(double scale);
    void applyCloudMatrices();
    void setCloudsAlpha(float alpha);
    float getCloudsAlpha() const;
    // The path is kept even when its image cannot be read.
    void setCloudsTexture(const char16_t* path);
    void setDofFocus(int16_t percent) { dofFocus = percent; }
    int16_t getDofFocus() const { return dofFocus; }
    void setDofStrength(int16_t strength) { dofStrength = strength; }
    int16_t getDofStrength() const { return dofStrength; }
    void setDofEnabled(int16_t on) { dofEnabled = on; }
    int16_t getDofEnabled() const { return dofEnabled; }
    void setStereo(bool on);
    // osg::DisplaySettings numbering (4 left eye, 5 right eye).
    void setStereoMode(int mode);
    void setEyeSeparation(float separation);
    void setFusionDistance(float distance);
    void setSimulationTime(double seconds) { simulationTime = seconds; }
    double getSimulationTime() const { return simulationTime; }
    void setMainViewVisible(bool on);
    // Nothing for a negative index or one past the map's image layers.
    void setLayerOpacity(int index, float opacity);
    int getBoundariesLayer() const;
    int getCitynamesLayer() const;
    int getCitylightsLayer() const;
    // Mode 0 no boundaries, 1 land, 2 land and sea; other modes change the colour only.
    void setBoundariesStyle(float r, float g, float b, float a, int mode);
    void getBoundariesColor(float& r, float& g, float& b, float& a) const;
    void setCitynamesColor(float r, float g, float b, float a);
    void getCitynamesColor(float& r, float& g, float& b, float& a) const;
    // The map's layers in map order (empty without a map node).
    const std::vector<osg::ref_ptr<geo::ImageLayer>>& getImageLayers();
    const std::vector<osg::ref_ptr<geo::ElevationLayer>>& getElevationLayers();
    void addMapLayer(geo::TerrainLayer* layer);
    // A map node from a file, before the scene exists: 1 installed, 0 refused
    // (the installed map node is kept).
    int loadMapFile(const char16_t* path);
    void setWaterSpecular(float r, float g, float b);
    void setOceanEnabled(bool on);
    void setMapReflection(bool on);
    void setOceanWavesEnabled(bool on);
    // The second wave height is 10 in the automatic mode.
    void setOceanWaveHeight(float height, bool automatic);
    // Passed on only when it differs from the last direction passed.
    void setOceanWaveDirection(double degrees);

    // -- Scene-object registry (object_registry.cpp)
    void addObject(Object* object);
    bool removeObject(Object* object);
    bool hasObject(Object* object) const;

    // -- Scene assembly and frames (scene_assembly.cpp, post_processing.cpp,
    //    scene_effects.cpp, drop_shadow.cpp, frame_render.cpp, lens_flares.cpp)
    // Builds the render pipeline once on the context: 0 refused, else the
    // renderer class (2 radeon, 3 intel, 1 other).
    int createScene(osg::GraphicsContext* context);
    // The drop-shadow pass of screen-fixed objects (quad, then its camera).
    static osg::Node* createStaticOverlay(unsigned width, unsigned height, bool shadow);
    // The sun disc: a screen-facing quad at the sun, moved by its cull callback.
    osg::Node* createSunNode(osg::EllipsoidModel* ellipsoidModel, osg::Image* image);
    // Renders one frame, copying it into buffer (B,G,R rows top first) when
    // not null; 1 rendered, 0 nothing to render with.
    int renderFrame(uint8_t* buffer, int width, int height, int mode, int field, bool waitForPaging);
    // True while the picture changes without an edit: map layers added or
    // removed since the last frame, tiles being read or waiting to be merged,
    // a camera moving on its own, an eye the next frame lifts onto the terrain.
    bool wantsFrames() const;
    // Lets the main view's context drop the textures of the map tiles its
    // last frame drew the children of instead, where no drawn tile used them
    // (a zoom-out draws them again from their source); for a view that
    // stands still. How many went.
    unsigned releaseCoveredTileTextures();
    void frame(bool waitForPaging);
    void setScreenSize(int width, int height);
    void runUpdateTraversal();
    void setPixelAspectRatio(float ratio);
    float getPixelAspectRatio() const { return pixelAspectRatio; }
    void resizeViewTargets(int width, int height);
    void resizeOcean(int width, int height);
    void setShadowNodeMask(uint32_t mask);
    // "alpha" of the drop-shadow quad (0 switches the pass off); 0 without it.
    float getStaticShadowAlpha() const;
    void setStaticShadowAlpha(float alpha);
    // Lens flares: elements of the flare camera, addressed by child index.
    void createSunFlares();
    int addFlareElement(const char16_t* file, double position, double size, float red, float green, float blue,
                        float alpha);
    bool setFlareElement(unsigned index, double position, double size, float red, float green, float blue,
                         float alpha);
    bool getFlareElement(unsigned index, double& position, double& size, float& red, float& green, float& blue,
                         float& alpha) const;
    void removeFlareElement(unsigned index);
    void removeAllFlareElements();
    unsigned getFlareElementCount() const;
    void showLensFlares(bool on);

    // -- Clock and small getters
    void startClock() { clockRunning = true; }
    void stopClock() { clockRunning = false; }
    void resetClock() { clockRunning = false, simulationTime = 0.0; }
    bool getLighting() const { return lighting; }
    EarthViewAdapter* getViewAdapter() const { return viewAdapter; }

    // Members in declaration order (released in reverse order).
    float pixelAspectRatio = 1.0f;
    float fieldOfView = 30.0f;
    bool clockRunning = true;
    double simulationTime = 0.0;
    double lastReferenceTime = 0.0;
    const geo::Map* drawnMap = nullptr;  // the map and its layer revision at the last frame
    unsigned drawnMapRevision = 0;
    double sunLatitude = 0.0;   // radians
    double sunLongitude = 0.0;  // radians
    osg::ref_ptr<osgDB::DatabasePager> databasePager;
    osg::ref_ptr<osgViewer::CompositeViewer> viewer;
    osg::ref_ptr<osgViewer::View> mainView;
    osg::ref_ptr<osgViewer::View> postView;
    osg::ref_ptr<osg::DisplaySettings> displaySettings;
    osg::ref_ptr<osgShadow::ShadowedScene> shadowedScene;
    osg::ref_ptr<osg::LightSource> dynamicSunLight;
    osg::ref_ptr<osg::LightSource> staticSunLight;
    osg::ref_ptr<geo::MapNode> mapNode;
    osg::ref_ptr<osg::Group> mapRoot;
    geo::MapNodeOptions mapNodeOptions;
    osg::ref_ptr<geo::Map> map;
    osg::ref_ptr<KSTEarthManipulator> manipulator;
    EarthViewAdapter* viewAdapter = nullptr;  // owned
    osg::ref_ptr<osg::CoordinateSystemNode> coordinateSystemNode;
    osg::ref_ptr<geo::Terrain> terrain;
    osg::ref_ptr<osg::EllipsoidModel> ellipsoid;
    osg::ref_ptr<osg::Group> objectsGroup;
    osg::ref_ptr<osg::Group> routeGroup;
    osg::ref_ptr<osg::Group> routeSecondaryGroup;
    osg::ref_ptr<osg::Camera> hudCamera;
    osg::ref_ptr<osg::Node> staticOverlay;
    osg::ref_ptr<osg::Camera> staticOverlayCamera;
    osg::ref_ptr<osg::Camera> skyCamera;
    osg::ref_ptr<osg::Group> ephemeris;  // the sky model group
    osg::ref_ptr<osg::Node> atmosphereNode;
    osg::Texture2D* atmosphereTargetTexture = nullptr;  // not owned
    osg::ref_ptr<osg::Camera> atmosphereCamera;
    // The atmosphere's colour target (a 2D or 2D multisample texture; null before its first set-up).
    osg::ref_ptr<osg::Texture> atmosphereColorTarget;
    osg::ref_ptr<osg::Camera> flareCamera;
    bool lensFlaresEnabled = true;
    osg::ref_ptr<osg::Node> sunNode;
    std::string sunTexturePath = "gfx/flares/sun.png";
    float sunScale = 1.5f;
    osg::ref_ptr<osg::Node> clouds;
    osg::ref_ptr<osg::Node> cloudsBack;
    std::string cloudTexturePath;
    osg::ref_ptr<osg::Node> milkyWay;
    osg::ref_ptr<osg::Camera> postCamera;
    osg::ref_ptr<osg::Camera> blurCamera;
    // The horizontal blur pass when it writes a multisampled main target; else null.
    osg::ref_ptr<osg::Camera> mainTargetBlurCamera;
    osg::ref_ptr<osg::Group> reflectionGroup;
    osg::ref_ptr<osg::Group> ocean;  // the FFT ocean group
    std::vector<Object*> objects;    // owned, registration order
    int32_t numSamples = 0;
    double staticShadowOffset = 5.0;
    double staticLightDirection = 135.0;  // degrees
    bool lighting = true;
    osg::Vec4f ambientColor{0.25f, 0.25f, 0.25f, 1.0f};
    osg::Vec4f diffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    osg::Vec4f specularColor{1.0f, 1.0f, 1.0f, 1.0f};
    osg::Vec3f cloudsRotation{0.0f, 0.0f, 0.0f};
    double cloudsScale = 1.0;
    osg::ref_ptr<osg::Texture2D> transmittanceTexture;
    osg::ref_ptr<osg::Texture2D> irradianceTexture;
    osg::ref_ptr<osg::Texture3D> inscatterTexture;
    osg::ref_ptr<osg::Texture2D> atmosphereExtraTexture;
    osg::ref_ptr<osg::Uniform> cameraToWorldUniform, screenToCameraUniform, worldCameraPosUniform,
        worldSunDirUniform, originUniform, rtUniform, rgUniform, rlUniform;
    osg::ref_ptr<osg::Uniform> groundAtmoStrengthUniform;
    osg::ref_ptr<osg::Geode> preAtmosphereGeode;
    osg::ref_ptr<osg::Uniform> starPointSizeUniform, starAlphaUniform, moonScaleUniform;
    osg::ref_ptr<osg::Uniform> boundariesLandUniform;     // "Boundaries_land" 1
    osg::ref_ptr<osg::Uniform> boundariesSeaUniform;      // "Boundaries_meer" 0
    osg::ref_ptr<osg::Uniform> boundariesLayerUniform;    // "Boundaries_layer" -1
    osg::ref_ptr<osg::Uniform> citynamesLayerUniform;     // "Citynames_layer" -1
    osg::ref_ptr<osg::Uniform> citylightsLayerUniform;    // "Citylights_layer" -1
    osg::ref_ptr<osg::Uniform> boundariesColorUniform;    // "Boundaries_color" (0, 0, 0, 0)
    osg::ref_ptr<osg::Uniform> citynamesColorUniform;     // "Citynames_color" (0, 0, 0, 0)
    osg::ref_ptr<osg::Uniform> citylightsColorUniform;    // "Citylights_color" (1, 1, 1, 1)
    osg::ref_ptr<osg::Uniform> waterSpecularUniform;      // "WaterSpecular" (1, 1, 1)
    osg::ref_ptr<osg::Uniform> waterShininessUniform;     // "WaterShininess" 100
    int16_t dofFocus = 50;
    int16_t dofStrength = 50;
    int16_t dofEnabled = 0;
    osg::ref_ptr<osg::Uniform> nearFarUniform, focalLengthUniform, depthOfFieldUniform, dofOnUniform,
        screenSizeUniform;
    float groundAtmosphereStrength = 1.0f;
    osg::ref_ptr<osg::Uniform> oceanEnabledUniform;
    osg::ref_ptr<osg::Uniform> reflectionUniform;
    osg::ref_ptr<osg::Uniform> landMaskUsedUniform;       // "landMaskUsed" (0, 0, 0)
    osg::ref_ptr<geo::ImageLayer> landMaskLayers[3];
    std::map<std::string, osg::ref_ptr<osg::Texture2D>> flareTextures;
    int32_t transmittanceUnit = -1;
    int32_t inscatterUnit = -1;
    int32_t glareUnit = 13;  // the cloud shells' "glareSampler" unit (a black 1 x 1 texture; 7-12 are taken)
    osg::ref_ptr<geo::VerticalScaleRex> verticalScale;
    geo::Future<geo::ElevationSample> elevationRequest;
    bool elevationRequestPending = false;
    // The preview's graphics context while no scene assembly holds it.
    osg::ref_ptr<osg::GraphicsContext> graphicsContext;
    // The lights layer handed over by the map layers (kept, not drawn by it).
    osg::ref_ptr<geo::ImageLayer> citiesBoundariesLightsLayer;
    // Terrain heights under the eye for the camera's terrain check (frame).
    osg::ref_ptr<geo::ElevationPool> elevationPool;
    // The paging wait of an export frame asks pagingWaitGoOn after this many
    // frames or seconds, and ends there when it is null.
    int pagingWaitMaxFrames = 600;
    double pagingWaitMaxSeconds = 30.0;
    // Asked on every further frame of a long paging wait: true waits on (the
    // user has not cancelled), false takes the frame as it is.
    bool (*pagingWaitGoOn)() = nullptr;
    // Set when a paging wait ends before its tiles have all arrived; whoever
    // reads it clears it.
    bool pagingIncomplete = false;
    // renderFrame calls since the Earth was made (the export's renders per frame).
    uint64_t renderFrameCalls = 0;
    // The lists getImageLayers and getElevationLayers refill.
    std::vector<osg::ref_ptr<geo::ImageLayer>> imageLayerList;
    std::vector<osg::ref_ptr<geo::ElevationLayer>> elevationLayerList;
};

extern Earth* theEarth;  // null before start-up and after shutdown

// ---- 4b. Camera wrappers on theEarth (camera_ops.cpp) ---------------------------------
// Ranges here are editor ranges (project/altitude.h) unless named scene ranges;
// every range is held within 500 .. 21,576,525 m before and after each
// conversion. Nothing happens without theEarth.

// The scene range last read by getCameraRange (0 until the first read).
extern double cameraRangeCache;
// Set by the shell when the user moved the camera in the 3D view.
extern bool cameraRangeStale;
// One-shot: the camera was set by the editor or the camera track since the
// last rendered frame; cleared by renderFrameWithCamera.
extern uint8_t cameraRefreshPending;
// One-shot: apply the drone-camera correction on the next rendered frame.
extern uint8_t droneCameraPending;

// A scene range below 500 (or above the limit) puts the camera back at the limit first.
void getCameraViewpoint(double* lat, double* lon, double* range, double* heading, double* pitch, double* roll);
void getCameraViewpointClamped(double* lat, double* lon, double* range, double* heading, double* pitch,
                               double* roll);
// altitude: the focal point's altitude.
void getCameraViewpointAt(double* lat, double* lon, double* altitude, double* range, double* heading,
                          double* pitch, double* roll);
void setCameraViewpoint(double lat, double lon, double range, double heading, double pitch, double roll,
                        bool reAnchor);
// The focal point goes onto the terrain (terrainHeightAt).
void setViewpointClamped(double lat, double lon, double range, double heading, double pitch, double roll,
                         bool reAnchor);
void setViewpointWithAltitude(double lat, double lon, double altitude, double range, double heading, double pitch,
                              double roll, bool reAnchor);
// The eye with its altitude as an editor range; heading before pitch.
void getCameraEye(double* lat, double* lon, double* altitude, double* heading, double* pitch, double* roll);
void setCameraEye(double lat, double lon, double altitude, double heading, double pitch, double roll);
// The scene range (metres), cached; re-read under the conditions of the editor's
// view (free view, a moved camera, a following or manual camera) or when forced
// with a refresh pending.
double getCameraRange(bool force);
// Fills the camera entries of earthServices (quality changes keep the view).
void installCameraHooks();
// The globe's camera as the folders below the globe reach it (their
// GlobeViewServices): a viewpoint reads as unknown until the Earth has its camera.
GlobeViewServices globeViewOfEarth();

// ---- 5. Graphics folder, shader files, OpenGL probes ---------------------------------

// The folder of the shader and texture files, UTF-8 with '/' separators and a
// trailing '/'; every scene file name is this folder plus a relative name.
void setGfxFolder(const char16_t* folder);
std::string getGfxFolder();
// The text of a shader file; "" when it cannot be read.
std::string readShaderSource(const std::string& path);
// GL_RENDERER of the current context in lower case; "" without one.
std::string getRendererName();
// Plain substring search in GL_EXTENSIONS; false without an extension string.
bool isGlExtensionSupported(const char* name);
// 3 when the name contains "intel", 2 "radeon", else 1.
int rendererClassOf(const std::string& lowerCaseRendererName);

// ---- 6. Graphics context ------------------------------------------------------------

// One try at a context with the traits' sample count: chooses a visual with
// that many samples, recreates the preview child window with it and makes a
// context on it. Null when refused. Tests replace it to refuse counts.
using ContextAttempt = osg::GraphicsContext* (*)(osg::GraphicsContext::Traits* traits);
extern ContextAttempt contextAttempt;
// The real attempt on the X display (the default of contextAttempt).
osg::GraphicsContext* attemptPreviewContext(osg::GraphicsContext::Traits* traits);
// Traits for the preview window (client size, inherited window, no own events).
osg::ref_ptr<osg::GraphicsContext::Traits> previewContextTraits(PreviewWindow* window);
// Mode 0 no multisampling; 1 and 2 try 4, 2, 1 samples, then none; other
// modes create nothing. The traits keep the samples of the attempt that won.
osg::GraphicsContext* createGraphicsContext(osg::GraphicsContext::Traits* traits, int antialiasMode);

// ---- 7. Camera fitting and quad geometry ------------------------------------------

// Projections of the main camera and its companions for one eye distance.
struct AuxiliaryCameraFit {
    double hudRight, hudTop;       // orthographic HUD extent (depth 0..10000)
    double horizon;                // metres from the eye to the horizon
    double mainNear, mainFar;
    bool mainChanged;              // false when the eye is at or below the polar radius
    double skyNear, skyFar;
    double flareNear, flareFar;
};
constexpr double kHudDepthFar = 10000.0;
constexpr double kNearFactorBase = 0.00001;
constexpr double kNearFactorSlope = 0.049;
constexpr double kMinimumNearM = 1.0;
constexpr double kFarOffsetM = 6537590.425;
constexpr double kFarDivisor = 104.0;
constexpr double kSkyFarExtentM = 2.92e11;
constexpr double kFlareNearM = 100000.0;
AuxiliaryCameraFit fitAuxiliaryCameras(double viewportWidth, double viewportHeight, double pixelAspectRatio,
                                       double eyeDistance, double polarRadius);

// Fills a geometry with a textured quad (corner, then the two edge vectors);
// a second call replaces its primitive set. Nothing for a null geometry.
void setTexturedQuadGeometry(osg::Geometry* geometry, const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                             const osg::Vec3f& heightVector, float left, float bottom, float right, float top);
osg::Geometry* newTexturedQuadGeometry(const osg::Vec3f& corner, const osg::Vec3f& widthVector,
                                       const osg::Vec3f& heightVector, float left, float bottom, float right,
                                       float top);

}  // namespace KST
