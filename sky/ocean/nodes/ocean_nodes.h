// ocean_nodes.h: the FFT ocean on the globe's scene graph. The group itself
// (`KST::Ocean`, globe/scene.h) is created by the globe's scene assembly; the
// functions here fill it: the waves made on the processor each frame, the
// screen grid drawn by the ocean camera into two float targets, the
// per-frame ocean frame, the reflection camera and the water's sky tables.
// installOceanServices() hands them to the globe's hooks. UI thread.
//
// Sections
//   1. Files of the graphics folder's "ocean2/"
//   2. Spectrum, slope variance and the FFT pipeline
//   3. The ocean set-up, its camera, grid and setters
//   4. Per-frame callbacks
//   5. Reflection
//   6. Hooks
//   7. Sea in view
//
// What the ocean camera's colour target holds is written at the top of
// data/gfx/ocean2/ocean_fs.glsl (for the globe's compositing shader).
#pragma once

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <osg/Camera>
#include <osg/Image>
#include <osg/Matrixd>
#include <osg/NodeCallback>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osg/Uniform>
#include <osg/ref_ptr>
#include <osgGA/CameraManipulator>

#include "geo/geo.h"
#include "sky/ocean/ocean_math.h"
#include "sky/ocean/ocean_math_frame.h"
#include "sky/ocean/ocean_math_sea.h"

namespace osg {
class Geode;
class Geometry;
class Group;
class StateSet;
}  // namespace osg

namespace KST {

class Earth;
class KSTEarthManipulator;
class Ocean;
class OceanWaveField;

// A scene-graph matrix as the ocean's maths takes it (the same row vectors).
inline OceanMatrix toOceanMatrix(const osg::Matrixd& m) {
    OceanMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = m(r, c);
    return out;
}

// ---- 1. Files ----------------------------------------------------------------------

// The graphics folder's path of an ocean file ("ocean2/" + name).
std::string oceanFilePath(const std::string& name);

// The water's sky tables from "ocean2/" (16-bit float RGB textures); null with
// one line on standard error when the file is missing or not exactly its size.
osg::ref_ptr<osg::Texture2D> loadIrradianceTable();     // 64 x 16 RGB, 12,288 bytes
osg::ref_ptr<osg::Texture2D> loadTransmittanceTable();  // 256 x 64 RGB, 196,608 bytes
osg::ref_ptr<osg::Texture3D> loadInscatterTable();      // 256 x 128 x 32 RGBA, 16,777,216 bytes

// The three tables as the images their textures take (null where a file is not usable).
struct WaterTableImages {
    osg::ref_ptr<osg::Image> irradiance, transmittance, inscatter;
};
// Starts reading the tables on a worker thread, once per process, before any
// scene exists (the program does so as it starts, while the start screen
// waits); the first ocean takes them, any later one reads its own.
void startWaterTablesAhead();
// The tables read ahead (once, when every one was read), else read now
// (reporting a file that is not usable).
WaterTableImages takeWaterTables();
// Where the tables read ahead are: not started, waiting for their ocean,
// taken by it, or not all read ahead (the first ocean then read its own).
enum class WaterTablesAhead { NotStarted, Waiting, Taken, ReadAgain };
WaterTablesAhead waterTablesAheadState();
// The textures of the tables' images (null for a null image).
osg::ref_ptr<osg::Texture2D> waterTable2D(osg::Image* image);
osg::ref_ptr<osg::Texture3D> waterTable3D(osg::Image* image);

// ---- 2. Spectrum and FFT pipeline -----------------------------------------------------

// The wave parameters the globe's group carries.
OceanWaveParameters oceanWaveParameters(const Ocean& ocean);
// The empty slope-variance table (10^3 texels, 16-bit float RGBA, linear, clamp to edge).
osg::ref_ptr<osg::Texture3D> createSlopeVarianceTexture(const Ocean& ocean);
// The group that fills the table in the first frame only: the spectra and
// the table's layers are computed on worker threads (started ahead for the
// program's first sea, else from the moment it is made), and its first cull
// puts the layers in the table's image (SlopeVarianceCallback) and keeps the
// spectra for the waves.
osg::ref_ptr<osg::Group> createSlopeVariancePass(const Ocean& ocean, osg::Texture3D* table);
// One of the five wave textures the water reads: fftSize^2, 16-bit float
// RGBA, trilinear, repeat, with an image of the layer and its mipmaps
// (OceanWaveField's layout), zero until the waves are first made.
osg::ref_ptr<osg::Texture2D> createWaveTexture(const Ocean& ocean);
// The slope-variance group and the wave group (its cull callback an
// OceanWaveMaker) added to the ocean in this order; results receive the five
// wave textures.
void createFftPipeline(Earth& earth, Ocean& ocean, osg::ref_ptr<osg::Texture2D> results[5],
                       osg::ref_ptr<osg::Texture3D>& slopeVarianceTable);

// The first sea's numbers: both spectra (fftSize^2 texels of 4 floats), the
// variance the patches lack (computeSlopeVarianceDelta) and the slope-variance
// table's layers (slopeVarianceLayer), computed on worker threads.
struct OceanTables {
    std::vector<float> spectrum12, spectrum34, layers;
    float delta = 0.0f;
};
using OceanTablesFuture = std::shared_future<std::shared_ptr<const OceanTables>>;
// Starts computing the tables of a default ocean's sea, once per process,
// before any scene exists (the program does so as it starts); the first
// ocean of that sea takes them, any other computes its own.
void startOceanTablesAhead();
// The tables started ahead when they are of this sea (once), else started now.
OceanTablesFuture takeOceanTables(const OceanWaveParameters& p);
// The first sea's tables as the build writes them, in the graphics folder,
// and how often a sea's tables were read from that file instead of summed.
constexpr const char* kSeaTablesFileName = "ocean2/sea_tables.raw";
unsigned seaTablesRead();
// Where the tables started ahead are: not started, waiting for their ocean, taken by it.
enum class OceanTablesAhead { NotStarted, Waiting, Taken };
OceanTablesAhead oceanTablesAheadState();

// Cull callback of the slope-variance group. Made with the table, it takes
// the sea's tables (takeOceanTables); its first cull waits for them, writes
// the layers into the table's image, marks it changed and keeps the tables
// (their spectra make the waves); every later cull returns at once.
class SlopeVarianceCallback : public osg::NodeCallback {
public:
    SlopeVarianceCallback(osg::Texture3D* table, const OceanWaveParameters& p);
    ~SlopeVarianceCallback() override;
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    // The sea's tables once done, else null.
    std::shared_ptr<const OceanTables> tables() const { return tables_; }
    const OceanWaveParameters& parameters() const { return parameters_; }
    bool done = false;
    float delta = 0.0f;  // the variance the patches lack (computeSlopeVarianceDelta), once done

private:
    void finish();
    osg::ref_ptr<osg::Image> image_;
    OceanWaveParameters parameters_;
    OceanTablesFuture pending_;
    std::shared_ptr<const OceanTables> tables_;
};

// The sea's time: the Earth's simulation time, or the ocean's own clock
// (advanceOceanClock, moved by this call) while that time is 0.
double oceanSeaTime(const Earth* earth);

class OceanNodeCallback;

// Cull callback of the ocean's wave group: makes the waves of the sea's time
// on the processor (OceanWaveField, on a few worker threads of its own) into
// the five wave textures' images and marks them changed, so the frame being
// drawn uploads the waves of its own time. Once the spectra are in, the
// waves depend on that time alone and the textures keep them from frame to
// frame: they are made in the first frame and after that only in a frame
// whose time is not the one they last made (not in a still frame, nor in the
// frames of a wait for map tiles); with the ocean's own clock (time 0) in
// every frame; at most once a frame however many cameras cull the group.
// Nor are they made in a frame whose water reads none of them (the water's
// update `water` says so: no wave patch shown, or calm water); the sea's
// time still moves on, and the first frame that reads them again makes the
// waves of its own time. With no water in view or the sea off the group is
// not culled and nothing is made. With alwaysMake they are made in every
// frame.
class OceanWaveMaker : public osg::NodeCallback {
public:
    OceanWaveMaker(Earth* earth, SlopeVarianceCallback* spectra, osg::ref_ptr<osg::Texture2D> results[5]);
    ~OceanWaveMaker() override;
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    // Lets the wave field's working buffers and wavenumber tables go while
    // the sea stands still; the next waves made take them again.
    void releaseScratch();
    // The bytes of those buffers held now.
    size_t scratchBytes() const;
    Earth* earth;
    osg::observer_ptr<OceanNodeCallback> water;  // none: the waves are read in every frame
    bool alwaysMake = false;
    int made = 0;  // times the waves were made

private:
    void make(double t);
    osg::ref_ptr<SlopeVarianceCallback> spectra_;
    osg::ref_ptr<osg::Image> images_[5];
    std::shared_ptr<const OceanTables> tables_;
    std::unique_ptr<OceanWaveField> field_;
    double madeTime_ = 0.0;
    unsigned frame_ = 0;
    bool culled_ = false;
};
// The ocean's wave maker (null before a successful set-up).
OceanWaveMaker* oceanWaveMaker(const Ocean& ocean);

// ---- 3. Set-up, camera, grid and setters ------------------------------------------------

// Builds the whole ocean into the group (waves, geode, tables, programs, grid,
// node callback, ocean camera). When a shader or table is missing or has the
// wrong size it writes one line naming the file, builds nothing and returns
// false: the group stays empty, its setters do nothing, no water is drawn.
bool initOcean(Earth& earth, Ocean& ocean, osg::Camera* mainCamera, int width, int height, int samples);
// The pre-render camera drawing the geode into oceanColorTexture (colour 0),
// of the main camera's viewport size.
osg::ref_ptr<osg::Camera> createOceanCamera(Ocean& ocean, osg::Camera* mainCamera, int samples);
// The projected grid for a viewport (8 pixels a cell, 1.25 screen margin);
// null for a viewport under two cells each way.
osg::ref_ptr<osg::Geometry> createScreenGrid(int width, int height);
// Refills the grid for a new size; false (grid kept) for a viewport under two cells.
bool rebuildScreenGrid(osg::Geometry* grid, int width, int height);
// Follows the main camera's viewport: resizes the reflection camera, then (on
// a new size) the ocean camera, its grid and the node callback's size. A
// viewport under two grid cells each way (a minimised window) changes nothing.
void resizeOcean(Ocean& ocean, int width, int height);
// The node callback of the ocean geode (null before a successful set-up).
OceanNodeCallback* oceanNodeCallback(const Ocean& ocean);
void setOceanManipulator(Ocean& ocean, osgGA::CameraManipulator* manipulator);
void setOceanMapNode(Ocean& ocean, geo::MapNode* mapNode);
void setOceanWaveDirection(Ocean& ocean, double degrees);
// An overlay camera showing the reflection texture in a 300 x 300 quad near the
// top-left corner of a 1280 x 1024 ortho frame (for looking at it; not called).
osg::ref_ptr<osg::Camera> createReflectionPreview(Ocean& ocean);

// Cull callback of the ocean camera: the main camera's projection and view.
class OceanCameraCullCallback : public osg::NodeCallback {
public:
    OceanCameraCullCallback(osg::Camera* oceanCamera, osg::Camera* mainCamera)
        : oceanCamera(oceanCamera), mainCamera(mainCamera) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    osg::observer_ptr<osg::Camera> oceanCamera, mainCamera;
};

// ---- 4. Per-frame ocean frame ------------------------------------------------------------

// Update callback of the ocean geode: the ocean frame below the camera, its
// matrices, horizon, sun direction and grid size written into the geode's
// uniforms every frame; with a map node, the terrain height below the camera
// raises the water (asked asynchronously, read only once answered).
class OceanNodeCallback : public osg::NodeCallback {
public:
    OceanNodeCallback(Earth* earth, osg::Camera* mainCamera, Ocean* ocean, osg::StateSet* stateSet, int width,
                      int height);
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    void setManipulator(osgGA::CameraManipulator* m) { manipulator = m; }
    void setMapNode(geo::MapNode* node);
    void setScreenSize(int width, int height) { screenWidth = width, screenHeight = height; }
    // Also drops the cached frame, so the next frame is built from the direction.
    void setWaveDirection(double degrees);
    double getWaveDirection() const { return frameState.waveDirectionDeg; }
    // One frame's work (what the update traversal runs before traversing on).
    void update();
    // The water's program for the last frame's camera at the screen's size:
    // the one with the fewest wave patches that still draws every patch a
    // pixel of the view can show (see leastWaterFootprintM), without the
    // mirror's read while this frame's reflection pass only clears its
    // target, else the wave program. Calm water's program (or any other set
    // on the geode) stays. Called by the update, again by the reflection
    // camera's cull once it knows (it comes before the water's) and by a
    // resize that comes after the update.
    void chooseWaveProgram();
    // Whether the water's program reads the wave textures: not the programs
    // of no wave patch (whose vertices are not displaced either: the waves'
    // few metres, smoothed over the grid's cells, lie far within a pixel), nor
    // calm water's.
    bool wavesRead() const;
    // Draws only the grid's cells that can show water in the last frame
    // (waterGridCells, with the land mask's distances the water's texture
    // holds, at the grid's points on the renderer's pixel blocks, where the
    // vertex program moves them), or all of them while cutGridToWater is
    // off. The geode's cull runs it (the callback is its cull callback too).
    // While the geode's program reads no slope and skyAtVertices is on, the
    // kept cells whose corners all lie away from the limb
    // (waterGridAwayFromTheLimb) are drawn apart, by the geode's second
    // geometry with that program's twin that works out the sky mirrored and
    // the sky's light at the vertices (skyAtVerticesProgramOf); the grid
    // draws the others.
    void cutGridToTheWater();

    Earth* earth;
    osg::observer_ptr<osg::Camera> mainCamera;
    Ocean* ocean;
    osg::observer_ptr<osgGA::CameraManipulator> manipulator;
    geo::MapNode* mapNode = nullptr;
    osg::ref_ptr<geo::ElevationPool> elevationPool;  // made for the map node
    geo::Future<geo::ElevationSample> elevationRequest;
    float groundElevation = 0.0f;
    bool elevationPending = false;
    int screenWidth, screenHeight;
    OceanFrameState frameState;
    float lastGridSize[2] = {0.0f, 0.0f};
    // The water's programs that draw the slopes of the first n wave patches
    // only, n = 0..3 (the wave program draws all four), and those of n = 0..4
    // patches that read nothing mirrored, made with the set-up.
    osg::ref_ptr<osg::Program> fewerPatchPrograms[4];
    osg::ref_ptr<osg::Program> unmirroredPrograms[5];
    int wavePatches = 4;       // the patches the program chosen last draws
    bool mirrorRead = true;    // whether it reads the mirror
    int leastWavePatches = 0;  // never fewer than these (4: the wave program throughout)
    bool cutGridToWater = true;  // the grid draws only its cells that can show water
    bool skyAtVertices = true;   // the cells away from the limb are drawn apart (see cutGridToTheWater)
    // Set by the reflection camera's cull of this frame when its pass only
    // clears its target (the update sets it back: a frame whose reflection
    // is not culled reads the mirror).
    bool mirrorEmpty = false;
    // What the choice reads of the last frame over the globe's water.
    OceanFrameUniforms lastFrame{};
    OceanMatrix lastProjection = OceanMatrix::identity();
    osg::ref_ptr<osg::Uniform> cameraToOcean, screenToCamera, cameraToScreen, oceanToCamera, oceanCameraPos,
        horizon1, horizon2, flipHorizon, radius, heightOffset, gridSize, oceanSunDir, oceanPolarAxis,
        oceanPolarStretch;
    osg::ref_ptr<osg::Uniform> oceanToWorld;  // the ocean frame's axes in the world's (its rotation only)

private:
    // The twin of the geode's program for the cells away from the limb (null
    // when that program reads slopes), made once for each program and its texts.
    osg::Program* skyAtVerticesProgram();
    struct SkyAtVertices {
        osg::ref_ptr<const osg::Program> of;
        osg::ref_ptr<osg::Program> program;
        std::vector<std::string> texts;  // of's shaders' texts it was made from
    };
    static constexpr size_t kMostSkyAtVerticesPrograms = 16;
    std::vector<SkyAtVertices> skyAtVerticesPrograms_;
    std::vector<uint32_t> keptCells_, nearCells_, awayCells_;
    std::vector<uint8_t> awayPoints_;
    std::vector<float> blockGrid_;  // the grid's points as the vertex program moves them
};

// ---- 5. Reflection -------------------------------------------------------------------------

// The reflection camera over the reflected group, added to parent under a gate
// that culls it only while sea can be in view (SeaInView); its texture
// on the ocean geode's unit 9 ("reflectionSampler"). Nothing without a geode.
void createReflection(Earth& earth, Ocean& ocean, osg::Group* parent, osg::Group* reflected, osg::Camera* mainCamera,
                      int samples);
// The camera "Reflection" with its RGBA8 texture and its update callback.
osg::ref_ptr<osg::Camera> createReflectionCamera(Ocean& ocean, osg::Camera* mainCamera, int samples);
// The map node's terrain mirrored in the reflection camera: a cull callback
// on its terrain engine that adds the mirror's shader functions (the ground
// above sea level mirrored below the sea's surface; the sea's ground, drawn
// clear, set back behind it) while the reflected group's "reflection" is on.
// Once per terrain engine; nothing without a reflection camera.
void mirrorTerrainInReflection(Ocean& ocean, geo::MapNode* mapNode);
// The state set of a terrain engine's mirror in the reflection (its functions,
// the terrain's cheaper forms among them), or null.
osg::StateSet* terrainMirrorState(osg::Node* terrainEngine);
// The state set of one of the mirror's two passes of the terrain, under the
// mirror's own: 0 lays down the mirror's depth and its clear sea without the
// ground's haze, 1 draws the land left in front with it; null without a mirror.
osg::StateSet* terrainMirrorPassState(osg::Node* terrainEngine, int pass);

// Update callback of the reflection camera: the main camera's projection, and
// the manipulator's view once one is set.
class ReflectionCameraCallback : public osg::NodeCallback {
public:
    ReflectionCameraCallback(osg::Camera* reflectionCamera, osg::Camera* mainCamera)
        : reflectionCamera(reflectionCamera), mainCamera(mainCamera) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    void setManipulator(osgGA::CameraManipulator* m) { manipulator = m; }
    osg::observer_ptr<osg::Camera> reflectionCamera, mainCamera;
    osg::observer_ptr<osgGA::CameraManipulator> manipulator;
};

// ---- 6. Hooks -----------------------------------------------------------------------------

// Fills the globe's ocean hooks (sceneEffectServices.oceanInit, ...CreateReflection,
// ...Resize, ...SetWaveDirection; earthServices.oceanSetManipulator, ...SetMapNode,
// ...SetSpecularStrength) with the above.
void installOceanServices();

// ---- 7. Sea in view -------------------------------------------------------------------------

// Whether the main camera's view can show sea this frame, from the cells of
// the Earth's first land mask (ocean_math_sea.h). True while no mask is in
// use or its cells are still being read, and whenever alwaysDraw is set.
// With the water's state set, the mask's inland distances go to its unit 13
// ("inlandSampler", one byte a texel) once read, and "inlandUsed" is 1 while
// they are those of the mask in use (0 before, or without a mask: no water is
// then turned away).
class SeaInView : public osg::Referenced {
public:
    // Units 10 to 12 come down from the scene (the shadow casters, the water's targets).
    static constexpr int kInlandUnit = 13;
    SeaInView(Earth* earth, osg::Camera* mainCamera, osg::StateSet* water = nullptr);
    bool inView();
    // Reads the cells of the mask in use now, if not done yet; false without a mask.
    bool waitForCells();
    // The cells taken so far (null before they are in, or without a mask).
    std::shared_ptr<const SeaCells> cells() const { return cells_; }
    bool alwaysDraw = false;
    Earth* earth;
    osg::observer_ptr<osg::Camera> mainCamera;

protected:
    ~SeaInView() override;

private:
    geo::ImageLayer* maskLayer() const;
    void follow(geo::ImageLayer* layer);
    void takeCells(std::shared_ptr<const SeaCells> cells);
    osg::ref_ptr<geo::ImageLayer> layer_;
    std::future<std::shared_ptr<const SeaCells>> pending_;
    std::shared_ptr<const SeaCells> cells_;
    osg::observer_ptr<osg::StateSet> water_;
    osg::ref_ptr<osg::Uniform> inlandUsed_;
};

// Cull callback of the reflection camera: the mirrored scene is drawn only
// while the mirror can move the ground next to a coast by kShiftPixels or
// more (mirrorShiftPixels with the highest such ground, kCoastReliefM times
// the vertical scale); farther out the mirrored land would lie within a
// pixel or so of its coast, and the camera only clears its target, which the
// water then mirrors nothing from. The camera's own matrices are the main
// camera's (ReflectionCameraCallback).
class MirrorReachCullCallback : public osg::NodeCallback {
public:
    // Mount Saint Elias, 5,489 m some 16 km from the sea, and some.
    static constexpr double kCoastReliefM = 6000.0;
    static constexpr double kShiftPixels = 1.5;
    explicit MirrorReachCullCallback(Earth* earth) : earth(earth) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    // Whether the last cull drew the mirrored scene.
    bool drewScene = false;
    bool alwaysDraw = false;
    Earth* earth;
};
// The reflection camera's callback (null without a reflection).
MirrorReachCullCallback* mirrorReach(const Ocean& ocean);

// Cull callback of the ocean group and of the reflection camera's gate:
// traverses only while sea can be in view.
class SeaInViewCullCallback : public osg::NodeCallback {
public:
    explicit SeaInViewCullCallback(SeaInView* sea) : sea(sea) {}
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;
    osg::ref_ptr<SeaInView> sea;
};
// The ocean group's test (null before a successful set-up).
SeaInView* seaInView(const Ocean& ocean);

}  // namespace KST
