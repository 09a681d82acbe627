// The ocean's set-up on the globe's group (no display needed): samplers,
// uniforms and programs after the set-up and the reflection, the two programs
// swapped, resizes that rebuild only what changed, the per-frame uniforms of
// one update, the init pass's clock, and missing or damaged files that leave
// the ocean out with one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osg/Program>
#include <osg/Texture3D>
#include <osg/Viewport>

#include "globe/camera/manipulator.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/nodes/ocean_nodes_internal.h"
#include "tests/sky/ocean_test_heights.h"

using namespace KST;

namespace {

std::filesystem::path buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::filesystem::path(bin ? bin : ".") / "data" / "gfx";
}

const char* const kOceanFiles[] = {"ocean_vs.glsl", "ocean_fs.glsl", "ocean_light.glsl", "irradiance.raw",
                                   "transmittance.raw", "inscatter.raw"};

// A graphics folder of its own whose "ocean2/" links to the build's files
// (one of them may be left out or replaced), removed afterwards.
class OceanFolder {
public:
    OceanFolder() : path_(std::filesystem::temp_directory_path() / ("kst_ocean_nodes_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "ocean2");
        for (const char* name : kOceanFiles)
            std::filesystem::create_symlink(buildGfx() / "ocean2" / name, path_ / "ocean2" / name);
        setGfxFolder(programPath(path_).c_str());
    }
    ~OceanFolder() {
        setGfxFolder(u"");
        std::filesystem::remove_all(path_);
    }
    void remove(const char* name) { std::filesystem::remove(path_ / "ocean2" / name); }
    void replace(const char* name, size_t bytes) {
        remove(name);
        std::ofstream(path_ / "ocean2" / name, std::ios::binary) << std::string(bytes, '\0');
    }
    // The build's file with `text` after it.
    void append(const char* name, const std::string& text) {
        std::ifstream in(buildGfx() / "ocean2" / name, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        remove(name);
        std::ofstream(path_ / "ocean2" / name, std::ios::binary) << kept << text;
    }

private:
    std::filesystem::path path_;
};

int intUniform(const osg::StateSet* ss, const std::string& name) {
    int v = -1;
    const osg::Uniform* u = ss->getUniform(name);
    if (u) u->get(v);
    return v;
}
float floatUniform(const osg::StateSet* ss, const std::string& name) {
    float v = -1.0f;
    const osg::Uniform* u = ss->getUniform(name);
    if (u) u->get(v);
    return v;
}

osg::ref_ptr<osg::Camera> mainCamera(int width, int height) {
    osg::ref_ptr<osg::Camera> camera = new osg::Camera;
    camera->setViewport(0, 0, width, height);
    camera->setProjectionMatrixAsPerspective(30.0, double(width) / height, 10.0, 1e7);
    return camera;
}

struct Scene {
    explicit Scene(int width = 800, int height = 600) : camera(mainCamera(width, height)) {
        initialised = initOcean(earth, *ocean, camera.get(), width, height, 0);
        createReflection(earth, *ocean, parent.get(), reflected.get(), camera.get(), 0);
    }
    Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<Ocean> ocean = new Ocean;
    osg::ref_ptr<osg::Camera> camera;
    osg::ref_ptr<osg::Group> parent = new osg::Group, reflected = new osg::Group;
    bool initialised = false;
};

}  // namespace

TEST(OceanSetUp, SamplersUniformsProgramsAndChildren) {
    OceanFolder folder;
    Scene scene;
    ASSERT_TRUE(scene.initialised);
    Ocean& o = *scene.ocean;
    ASSERT_TRUE(o.oceanGeode.valid());
    const osg::StateSet* ss = o.oceanGeode->getStateSet();
    const struct {
        const char* sampler;
        int unit;
    } kSamplers[] = {{"fftWavesSampler0", 0},     {"fftWavesSampler1", 1},     {"fftWavesSampler2", 2},
                     {"fftWavesSampler3", 3},     {"fftWavesSampler4", 4},     {"slopeVarianceSampler", 5},
                     {"skyIrradianceSampler", 6}, {"transmittanceSampler", 7}, {"inscatterSampler", 8},
                     {"reflectionSampler", 9}};
    for (const auto& s : kSamplers) {
        EXPECT_EQ(intUniform(ss, s.sampler), s.unit) << s.sampler;
        EXPECT_NE(ss->getTextureAttribute(s.unit, osg::StateAttribute::TEXTURE), nullptr) << s.sampler;
    }
    EXPECT_EQ(ss->getTextureAttribute(9, osg::StateAttribute::TEXTURE), o.reflectionTexture.get());
    EXPECT_EQ(floatUniform(ss, "specularStrength"), 1.0f);
    EXPECT_EQ(floatUniform(ss, "waveHeight"), 100.0f);
    EXPECT_EQ(floatUniform(ss, "waveHeight2"), 100.0f);
    EXPECT_EQ(ss->getAttribute(osg::StateAttribute::PROGRAM), o.waveProgram.get());
    ASSERT_TRUE(o.flatProgram.valid());
    EXPECT_EQ(o.flatProgram->getShader(0)->getShaderSource().rfind("#define FLAT\n", 0), 0u);
    EXPECT_EQ(o.flatProgram->getShader(1)->getShaderSource().rfind("#version 130\n#define FLAT\n", 0), 0u);
    EXPECT_EQ(o.waveProgram->getShader(1)->getShaderSource().rfind("#version 130\n", 0), 0u);

    // Slope variance, the waves, then the ocean camera with the geode.
    ASSERT_EQ(o.getNumChildren(), 3u);
    EXPECT_EQ(oceanWaveMaker(o), o.getChild(1)->getCullCallback());
    EXPECT_EQ(o.getChild(2), o.oceanCamera.get());
    EXPECT_EQ(o.oceanCamera->getChild(0), o.oceanGeode.get());
    EXPECT_EQ(o.oceanCamera->getRenderOrder(), osg::Camera::PRE_RENDER);
    // Clear alpha 0 in a colour target that keeps its alpha: the ground tells
    // the water's pixels by it, and the camera draws into no other target.
    EXPECT_EQ(o.oceanCamera->getClearColor(), osg::Vec4(1, 1, 1, 0));
    ASSERT_TRUE(o.oceanColorTexture.valid());
    EXPECT_EQ(o.oceanColorTexture->getInternalFormat(), GLint(0x881A));  // GL_RGBA16F_ARB
    EXPECT_EQ(o.oceanColorTexture->getTextureWidth(), 800);
    const osg::Camera::BufferAttachmentMap& targets = o.oceanCamera->getBufferAttachmentMap();
    ASSERT_EQ(targets.size(), 1u) << "the water's camera draws into more than its colour";
    EXPECT_EQ(targets.begin()->first, osg::Camera::COLOR_BUFFER0);
    EXPECT_EQ(targets.begin()->second._texture.get(), o.oceanColorTexture.get());

    // The grid of 800 x 600: 125 x 93 vertices, 124 x 92 x 2 triangles.
    const osg::Geometry* grid = o.oceanGeode->getDrawable(0)->asGeometry();
    EXPECT_EQ(grid->getVertexArray()->getNumElements(), 11625u);
    EXPECT_EQ(grid->getPrimitiveSet(0)->getNumIndices(), 124u * 92u * 6u);

    // The reflection camera sits in the parent with the reflected group,
    // under a gate that asks the ocean group's sea test.
    ASSERT_EQ(scene.parent->getNumChildren(), 1u);
    const osg::Group* gate = scene.parent->getChild(0)->asGroup();
    ASSERT_TRUE(gate && gate->getNumChildren() == 1u);
    EXPECT_EQ(gate->getChild(0), o.reflectionCamera.get());
    auto* gateTest = dynamic_cast<const SeaInViewCullCallback*>(gate->getCullCallback());
    ASSERT_TRUE(gateTest && seaInView(o));
    EXPECT_EQ(gateTest->sea.get(), seaInView(o));
    EXPECT_EQ(o.reflectionCamera->getName(), "Reflection");
    EXPECT_EQ(o.reflectionCamera->getChild(0), scene.reflected.get());
}

// The water samples the sky's inscatter table, read from the same file, when
// the sky holds it at the water's size; else it reads a table of its own.
TEST(OceanSetUp, TheWaterSharesTheSkysInscatterTableWhenItFits) {
    OceanFolder folder;
    const struct {
        const char* what;
        int transmittanceWidth;  // 0: no sky tables at all; 1: the sky's neutral tables
        int s, t, r;             // the sky's inscatter size
        bool shared;
    } kCases[] = {{"no sky", 0, 0, 0, 0, false},
                  {"the sky's tables read", 256, 256, 128, 32, true},
                  {"the sky's neutral tables", 1, 256, 128, 32, false},
                  {"a sky table of another size", 256, 128, 64, 16, false}};
    for (const auto& c : kCases) {
        Earth earth{geo::MapNodeOptions{}};
        if (c.transmittanceWidth > 0) {
            osg::ref_ptr<osg::Image> transmittance = new osg::Image;
            transmittance->allocateImage(c.transmittanceWidth, 1, 1, GL_RGB, GL_FLOAT);
            earth.transmittanceTexture = new osg::Texture2D(transmittance.get());
            earth.inscatterTexture = new osg::Texture3D;
            earth.inscatterTexture->setTextureSize(c.s, c.t, c.r);
        }
        osg::ref_ptr<Ocean> ocean = new Ocean;
        osg::ref_ptr<osg::Camera> camera = mainCamera(800, 600);
        ASSERT_TRUE(initOcean(earth, *ocean, camera.get(), 800, 600, 0)) << c.what;
        const auto* table = dynamic_cast<const osg::Texture3D*>(
            ocean->oceanGeode->getStateSet()->getTextureAttribute(8, osg::StateAttribute::TEXTURE));
        ASSERT_NE(table, nullptr) << c.what;
        EXPECT_EQ(table == earth.inscatterTexture.get(), c.shared) << c.what;
        if (!c.shared) {
            EXPECT_EQ(table->getInternalFormat(), GLint(0x881B)) << c.what << ": the water's own, RGB16F";
            ASSERT_NE(table->getImage(), nullptr) << c.what;
            EXPECT_EQ(table->getImage()->s(), 256) << c.what;
        }
    }
}

TEST(OceanSetUp, FlatWaterSwapsTheSamePrograms) {
    OceanFolder folder;
    Scene scene;
    Ocean& o = *scene.ocean;
    const osg::Program* wave = o.waveProgram.get();
    const osg::Program* flat = o.flatProgram.get();
    o.setFlatWater(true);
    EXPECT_EQ(o.oceanGeode->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM), flat);
    o.setFlatWater(false);
    EXPECT_EQ(o.oceanGeode->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM), wave);
    EXPECT_EQ(o.waveProgram.get(), wave);
    EXPECT_EQ(o.flatProgram.get(), flat);
}

TEST(OceanSetUp, EarthWrappersReachTheOcean) {
    OceanFolder folder;
    installOceanServices();
    Scene scene;
    scene.earth.ocean = scene.ocean;
    const osg::StateSet* ss = scene.ocean->oceanGeode->getStateSet();
    scene.earth.setOceanSpecularStrength(0.25f);
    EXPECT_EQ(floatUniform(ss, "specularStrength"), 0.25f);
    scene.earth.setOceanWaveHeight(40.0f, true);
    EXPECT_EQ(floatUniform(ss, "waveHeight"), 40.0f);
    EXPECT_EQ(floatUniform(ss, "waveHeight2"), 10.0f);
    scene.earth.setOceanWaveHeight(40.0f, false);
    EXPECT_EQ(floatUniform(ss, "waveHeight2"), 40.0f);
    scene.earth.setOceanWaveDirection(33.0);
    EXPECT_EQ(oceanNodeCallback(*scene.ocean)->getWaveDirection(), 33.0);
    scene.earth.ocean = nullptr;
    earthServices = EarthServices{};
    sceneEffectServices = SceneEffectServices{};
}

TEST(OceanResize, RebuildsOnlyWhatChanged) {
    OceanFolder folder;
    Scene scene;
    Ocean& o = *scene.ocean;
    osg::Geometry* grid = o.oceanGeode->getDrawable(0)->asGeometry();
    const osg::PrimitiveSet* triangles = grid->getPrimitiveSet(0);
    resizeOcean(o, 800, 600);
    EXPECT_EQ(grid->getPrimitiveSet(0), triangles) << "the same size rebuilds nothing";

    // A minimised window (and any size under two cells) keeps grid and targets.
    for (const auto& size : {std::pair<int, int>{0, 0}, {800, 8}, {12, 600}}) {
        resizeOcean(o, size.first, size.second);
        EXPECT_EQ(grid->getPrimitiveSet(0), triangles);
        EXPECT_EQ(o.oceanCamera->getViewport()->height(), 600.0);
        EXPECT_EQ(o.reflectionCamera->getViewport()->width(), 800.0);
    }

    resizeOcean(o, 800, 480);
    EXPECT_NE(grid->getPrimitiveSet(0), triangles) << "a new height rebuilds the grid";
    EXPECT_EQ(grid->getVertexArray()->getNumElements(), 125u * 75u);
    EXPECT_EQ(o.oceanCamera->getViewport()->height(), 480.0);
    EXPECT_EQ(o.reflectionCamera->getViewport()->height(), 480.0);
    EXPECT_EQ(oceanNodeCallback(o)->screenHeight, 480);
    // The grid's cell size goes with the new grid into the frame being drawn
    // (the resize comes after that frame's update), not a frame later.
    osg::Vec2f cell;
    o.oceanGeode->getStateSet()->getUniform("gridSize")->get(cell);
    EXPECT_FLOAT_EQ(cell.x(), 8.0f / 800.0f);
    EXPECT_FLOAT_EQ(cell.y(), 8.0f / 480.0f);
}

TEST(OceanFrame, OneUpdateWritesTheFrameUniforms) {
    OceanFolder folder;
    Scene scene(1280, 720);
    OceanNodeCallback* callback = oceanNodeCallback(*scene.ocean);
    ASSERT_NE(callback, nullptr);
    const osg::StateSet* ss = scene.ocean->oceanGeode->getStateSet();
    // No view yet (identity): nothing written.
    callback->update();
    osg::Vec2f grid;
    ss->getUniform("gridSize")->get(grid);
    EXPECT_EQ(grid, osg::Vec2f(0, 0));

    // A camera 2 km above the equator, looking level to the north: the water
    // lies the ground radius below the Earth's camera (at most 100 m under the eye).
    const osg::Vec3d eye(6378137.0 + 2000.0, 0.0, 0.0);
    scene.camera->setViewMatrixAsLookAt(eye, eye + osg::Vec3d(0, 0, 1000), osg::Vec3d(1, 0, 0));
    callback->update();
    ss->getUniform("gridSize")->get(grid);
    EXPECT_FLOAT_EQ(grid.x(), 0.00625f);
    EXPECT_FLOAT_EQ(grid.y(), 8.0f / 720.0f);
    const double ground = scene.earth.getGroundRadiusBelowCamera();
    const double r = ground > 0.0 ? std::min(ground, eye.length() - 100.0) : 0.0;
    osg::Vec3f cameraPos;
    ss->getUniform("oceanCameraPos")->get(cameraPos);
    EXPECT_NEAR(cameraPos.z(), r != 0.0 ? eye.length() - r : eye.z(), 1.0);
    float radius = 0;
    ss->getUniform("radius")->get(radius);
    EXPECT_NEAR(radius, r, 1.0);
    osg::Vec2f mapSize;
    ss->getUniform("mapSize")->get(mapSize);
    EXPECT_EQ(mapSize, osg::Vec2f(256, 256));

    // A new wave direction drops the cached frame.
    EXPECT_FALSE(callback->frameState.localToOcean.isIdentity());
    setOceanWaveDirection(*scene.ocean, 45.0);
    EXPECT_TRUE(callback->frameState.localToOcean.isIdentity());
    EXPECT_EQ(callback->getWaveDirection(), 45.0);
}

// Each frame the water is drawn with the program of the fewest wave patches
// whose slopes a pixel of the view can still show: a camera straight above
// the equator from 20,000 km down to 1 km over a 480 x 270 view; a view
// resized after the frame's update (a larger still) takes its choice again;
// a reflection pass that only clears its target gives the program that reads
// no mirror, until the next frame's update; calm water keeps its own
// program, and a floor of four patches keeps the wave program.
TEST(OceanFrame, EachFrameDrawsTheFewestWavePatchesItsPixelsCanShow) {
    OceanFolder folder;
    Scene scene(480, 270);
    ASSERT_TRUE(scene.initialised);
    Ocean& o = *scene.ocean;
    OceanNodeCallback* callback = oceanNodeCallback(o);
    ASSERT_NE(callback, nullptr);
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(callback->fewerPatchPrograms[n].valid()) << n;
        const std::string prefix = "#define WAVE_PATCHES " + std::to_string(n) + "\n";
        EXPECT_EQ(callback->fewerPatchPrograms[n]->getShader(0)->getShaderSource().rfind(prefix, 0), 0u) << n;
    }
    for (int n = 0; n <= 4; ++n) {
        ASSERT_TRUE(callback->unmirroredPrograms[n].valid()) << n;
        const std::string prefix = "#define WAVE_PATCHES " + std::to_string(n) + "\n#define NO_MIRROR\n";
        EXPECT_EQ(callback->unmirroredPrograms[n]->getShader(0)->getShaderSource().rfind(prefix, 0), 0u) << n;
    }
    const osg::StateSet* ss = o.oceanGeode->getStateSet();
    const auto drawnWith = [&] { return ss->getAttribute(osg::StateAttribute::PROGRAM); };
    const auto programOf = [&](int patches) -> const osg::StateAttribute* {
        return patches >= 4 ? o.waveProgram.get() : callback->fewerPatchPrograms[patches].get();
    };
    const auto lookDownFrom = [&](double heightM) {
        const osg::Vec3d eye(osg::WGS_84_RADIUS_EQUATOR + heightM, 0.0, 0.0);
        scene.camera->setViewMatrixAsLookAt(eye, osg::Vec3d(), osg::Vec3d(0, 0, 1));
        callback->update();
    };
    const struct { double heightM; int patches; } cases[] = {
        {2.0e7, 0}, {2.0e6, 0}, {1.0e5, 0}, {1.0e4, 1}, {3000.0, 2}, {1500.0, 3}, {1200.0, 4}, {2.0e6, 0},
    };
    for (const auto& c : cases) {
        lookDownFrom(c.heightM);
        EXPECT_EQ(callback->wavePatches, c.patches) << c.heightM << " m";
        EXPECT_EQ(drawnWith(), programOf(c.patches)) << c.heightM << " m";
    }
    // 100 km up, the frame's update chose for 480 x 270; drawn at 1920 x 1080 a pixel is a quarter as wide.
    lookDownFrom(1.0e5);
    ASSERT_EQ(callback->wavePatches, 0);
    resizeOcean(o, 1920, 1080);
    EXPECT_EQ(callback->wavePatches, 1) << "the resize's larger view keeps the choice for the smaller";
    EXPECT_EQ(drawnWith(), programOf(1));
    resizeOcean(o, 480, 270);

    // The reflection's cull of the frame, after its update.
    for (const auto& c : {std::pair<double, int>{2.0e7, 0}, {3000.0, 2}, {1200.0, 4}}) {
        lookDownFrom(c.first);
        callback->mirrorEmpty = true;
        callback->chooseWaveProgram();
        EXPECT_EQ(drawnWith(), callback->unmirroredPrograms[c.second].get()) << c.first << " m";
        EXPECT_FALSE(callback->mirrorRead);
        lookDownFrom(c.first);
        EXPECT_EQ(drawnWith(), programOf(c.second)) << c.first << " m: the next frame's update";
        EXPECT_TRUE(callback->mirrorRead);
    }

    lookDownFrom(2.0e7);
    o.setFlatWater(true);
    lookDownFrom(2.0e7);
    EXPECT_EQ(drawnWith(), o.flatProgram.get()) << "calm water's program was replaced";
    o.setFlatWater(false);
    lookDownFrom(2.0e7);
    EXPECT_EQ(drawnWith(), programOf(0));
    callback->leastWavePatches = 4;
    lookDownFrom(2.0e7);
    callback->mirrorEmpty = true;
    callback->chooseWaveProgram();
    EXPECT_EQ(drawnWith(), o.waveProgram.get());
}

// Under a real map node the terrain's height below the camera raises the
// water once the query is answered: 3,000 m under a camera 2,500 m up gives
// 1,500 m (1 km below the eye at most), ground under sea level gives 0.
TEST(OceanFrame, TheTerrainBelowTheCameraRaisesTheWater) {
    OceanFolder folder;
    const struct {
        double terrainM;
        float raisedM;
    } cases[] = {{3000.0, 1500.0f}, {400.0, 400.0f}, {-200.0, 0.0f}};
    Scene scene(1280, 720);
    ASSERT_TRUE(scene.initialised);
    scene.earth.setEye(0.0, 0.0, 2500.0, 90.0, 0.0, 0.0);
    setOceanManipulator(*scene.ocean, scene.earth.manipulator.get());
    setOceanMapNode(*scene.ocean, scene.earth.mapNode.get());
    OceanNodeCallback* callback = oceanNodeCallback(*scene.ocean);
    ASSERT_NE(callback, nullptr);
    for (const auto& c : cases) {
        scene.earth.mapNode->getTerrainEngine()->setHeightSource(new ocean_test::EvenHeights(c.terrainM));
        const float before = callback->groundElevation;
        callback->update();
        ASSERT_TRUE(callback->elevationPending) << "asked, not waited for";
        EXPECT_EQ(callback->groundElevation, before);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!callback->elevationRequest.isAvailable() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        callback->update();
        EXPECT_FALSE(callback->elevationPending);
        EXPECT_FLOAT_EQ(callback->groundElevation, c.raisedM) << c.terrainM;
        float radius = 0.0f;
        scene.ocean->oceanGeode->getStateSet()->getUniform("radius")->get(radius);
        EXPECT_NEAR(radius, scene.earth.getGroundRadiusBelowCamera() + c.raisedM, 1.0) << c.terrainM;
    }
}

TEST(OceanClock, TheSeasTimeFollowsTheSimulationOrItsOwnClock) {
    Earth earth{geo::MapNodeOptions{}};
    const double first = oceanSeaTime(&earth);
    EXPECT_NEAR(oceanSeaTime(&earth) - first, 0.02, 1e-9) << "the own clock moves 0.02 a frame";
    earth.setSimulationTime(7.5);
    EXPECT_EQ(oceanSeaTime(&earth), 7.5);
    earth.setSimulationTime(0.0);
    EXPECT_NEAR(oceanSeaTime(&earth) - first, 0.04, 1e-9) << "back to the own clock, where it stopped";
}

TEST(OceanFiles, MissingOrDamagedFilesLeaveTheOceanOut) {
    const struct {
        const char* name;
        long bytes;  // -1: removed
        const char* expected;
    } kCases[] = {
        {"ocean_fs.glsl", -1, "ocean2/ocean_fs.glsl"},
        {"ocean_light.glsl", -1, "ocean2/ocean_light.glsl"},
        {"irradiance.raw", -1, "ocean2/irradiance.raw"},
        {"transmittance.raw", 1000, "ocean2/transmittance.raw has 1000 bytes, expected 196608"},
        {"inscatter.raw", 16777216 + 4, "ocean2/inscatter.raw has 16777220 bytes, expected 16777216"},
    };
    for (const auto& c : kCases) {
        OceanFolder folder;
        if (c.bytes < 0)
            folder.remove(c.name);
        else
            folder.replace(c.name, size_t(c.bytes));
        testing::internal::CaptureStderr();
        Scene scene;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(scene.initialised) << c.name;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        Ocean& o = *scene.ocean;
        EXPECT_EQ(o.getNumChildren(), 0u);
        EXPECT_FALSE(o.oceanGeode.valid() || o.oceanCamera.valid() || o.oceanColorTexture.valid() ||
                     o.reflectionCamera.valid());
        EXPECT_EQ(scene.parent->getNumChildren(), 0u);
        // The setters and the resize do nothing.
        o.setSpecularStrength(2.0f);
        o.setWaveHeight(3.0f);
        o.setFlatWater(true);
        resizeOcean(o, 640, 480);
        setOceanWaveDirection(o, 10.0);
        EXPECT_EQ(o.getNumChildren(), 0u);
    }
}

// The water's shader files are read once: the texts read as the program
// starts, for the draw made ahead for the driver's cache, are the first
// set-up's (a file changed after that read is not seen there), and only a
// later set-up reads the files again.
TEST(OceanFiles, TheFirstSetUpTakesTheShaderTextsReadAsTheProgramStarts) {
    const auto fragmentOf = [](const osg::Program* program) {
        for (unsigned i = 0; program && i < program->getNumShaders(); ++i)
            if (program->getShader(i)->getType() == osg::Shader::FRAGMENT) return program->getShader(i)->getShaderSource();
        return std::string();
    };
    OceanFolder folder;
    ASSERT_EQ(oceanShadersAheadState(), OceanShadersAhead::NotRead);
    const OceanProgramTexts ahead = wholeGlobeWaterTexts();
    EXPECT_EQ(oceanShadersAheadState(), OceanShadersAhead::Waiting);
    const std::string later = "\n// written after the start's read\n";
    folder.append("ocean_fs.glsl", later);
    Scene first;
    ASSERT_TRUE(first.initialised);
    EXPECT_EQ(oceanShadersAheadState(), OceanShadersAhead::Taken);
    const std::string firstText = fragmentOf(first.ocean->waveProgram.get());
    ASSERT_FALSE(firstText.empty());
    EXPECT_EQ(firstText.find(later), std::string::npos) << "the first set-up read the file again";
    // Both end in the fragment file as it was read then, after their prefixes and the light.
    const std::string file = readShaderSource((buildGfx() / "ocean2" / "ocean_fs.glsl").string());
    ASSERT_FALSE(file.empty());
    const auto endsInFile = [&](const std::string& text) {
        return text.size() > file.size() && text.compare(text.size() - file.size(), file.size(), file) == 0;
    };
    EXPECT_TRUE(endsInFile(ahead.fragment));
    EXPECT_TRUE(endsInFile(firstText));
    Scene second;
    ASSERT_TRUE(second.initialised);
    EXPECT_NE(fragmentOf(second.ocean->waveProgram.get()).find(later), std::string::npos);
    EXPECT_EQ(oceanShadersAheadState(), OceanShadersAhead::Taken);
}

TEST(OceanFiles, TablesOfExactSizeFillTheirTextures) {
    OceanFolder folder;
    osg::ref_ptr<osg::Texture2D> irradiance = loadIrradianceTable();
    osg::ref_ptr<osg::Texture2D> transmittance = loadTransmittanceTable();
    osg::ref_ptr<osg::Texture3D> inscatter = loadInscatterTable();
    ASSERT_TRUE(irradiance && transmittance && inscatter);
    const struct {
        const osg::Image* image;
        int s, t, r;
        GLenum format;
        const char* file;
    } kTables[] = {{irradiance->getImage(), 64, 16, 1, GL_RGB, "irradiance.raw"},
                   {transmittance->getImage(), 256, 64, 1, GL_RGB, "transmittance.raw"},
                   {inscatter->getImage(0), 256, 128, 32, GL_RGBA, "inscatter.raw"}};
    for (const auto& t : kTables) {
        EXPECT_EQ(t.image->s(), t.s);
        EXPECT_EQ(t.image->t(), t.t);
        EXPECT_EQ(t.image->r(), t.r);
        EXPECT_EQ(GLenum(t.image->getPixelFormat()), t.format);
        EXPECT_EQ(t.image->getInternalTextureFormat(), 0x881B);  // 16-bit float RGB
        // The image holds the file's floats exactly.
        std::ifstream in(buildGfx() / "ocean2" / t.file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), t.image->getTotalSizeInBytes()) << t.file;
        EXPECT_EQ(std::memcmp(bytes.data(), t.image->data(), bytes.size()), 0) << t.file;
    }
}

// The water's three sky tables are read ahead once per process and taken by
// the first ocean only, holding each file's floats exactly; a later ocean
// reads its own, and a table that cannot be read ahead is read (and
// reported) by the ocean that takes it.
TEST(WaterTables, ReadAheadOnceAndTakenByTheFirstOcean) {
    OceanFolder folder;
    const auto fileBytes = [](const char* file) {
        std::ifstream in(buildGfx() / "ocean2" / file, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto expectFiles = [&](const WaterTableImages& t, const char* which) {
        const struct {
            const osg::Image* image;
            const char* file;
        } kTables[] = {{t.irradiance.get(), "irradiance.raw"},
                       {t.transmittance.get(), "transmittance.raw"},
                       {t.inscatter.get(), "inscatter.raw"}};
        for (const auto& k : kTables) {
            ASSERT_NE(k.image, nullptr) << which << " " << k.file;
            const std::vector<char> bytes = fileBytes(k.file);
            ASSERT_EQ(bytes.size(), k.image->getTotalSizeInBytes()) << which << " " << k.file;
            EXPECT_EQ(std::memcmp(bytes.data(), k.image->data(), bytes.size()), 0) << which << " " << k.file;
            EXPECT_EQ(k.image->getInternalTextureFormat(), 0x881B) << which << " " << k.file;
        }
    };
    EXPECT_EQ(waterTablesAheadState(), WaterTablesAhead::NotStarted);
    startWaterTablesAhead();
    EXPECT_EQ(waterTablesAheadState(), WaterTablesAhead::Waiting);
    const WaterTableImages ahead = takeWaterTables();
    EXPECT_EQ(waterTablesAheadState(), WaterTablesAhead::Taken);
    expectFiles(ahead, "read ahead");
    startWaterTablesAhead();
    EXPECT_EQ(waterTablesAheadState(), WaterTablesAhead::Taken) << "started once per process";
    const WaterTableImages later = takeWaterTables();
    expectFiles(later, "read by a later ocean");
    EXPECT_NE(later.inscatter.get(), ahead.inscatter.get()) << "a later ocean reads its own";
    // A table gone: its image is null, with the one line that names it.
    folder.remove("transmittance.raw");
    testing::internal::CaptureStderr();
    const WaterTableImages without = takeWaterTables();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(without.transmittance, nullptr);
    EXPECT_NE(err.find("transmittance.raw"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The first sea's tables are started before any ocean exists and taken by
// the first ocean of that sea only (another sea, or a second ocean of it,
// computes its own); each set holds the spectra it drew and the variance and
// table layers summed from them, whichever worker summed a layer.
TEST(OceanTables, TheFirstSeaIsStartedAheadAndTakenByItsOceanOnce) {
    osg::ref_ptr<Ocean> ocean = new Ocean;
    const OceanWaveParameters sea = oceanWaveParameters(*ocean);
    OceanWaveParameters windier = sea;
    windier.windSpeed = 9.0f;
    EXPECT_EQ(oceanTablesAheadState(), OceanTablesAhead::NotStarted);
    startOceanTablesAhead();
    EXPECT_EQ(oceanTablesAheadState(), OceanTablesAhead::Waiting);
    const OceanTablesFuture other = takeOceanTables(windier);
    EXPECT_EQ(oceanTablesAheadState(), OceanTablesAhead::Waiting) << "another sea computes its own";
    const OceanTablesFuture ahead = takeOceanTables(sea);
    EXPECT_EQ(oceanTablesAheadState(), OceanTablesAhead::Taken);
    startOceanTablesAhead();
    EXPECT_EQ(oceanTablesAheadState(), OceanTablesAhead::Taken) << "started once per process";
    const OceanTablesFuture again = takeOceanTables(sea);

    const struct {
        const OceanTablesFuture& tables;
        const OceanWaveParameters& sea;
    } kSets[] = {{other, windier}, {ahead, sea}, {again, sea}};
    for (const auto& set : kSets) {
        const OceanTables& t = *set.tables.get();
        const OceanWaveParameters& p = set.sea;
        const int n = p.slopeVarianceSize;
        ASSERT_EQ(t.spectrum12.size(), size_t(4) * p.fftSize * p.fftSize);
        ASSERT_EQ(t.spectrum34.size(), t.spectrum12.size());
        ASSERT_EQ(t.layers.size(), size_t(4) * n * n * n);
        EXPECT_EQ(t.delta, computeSlopeVarianceDelta(p, t.spectrum12.data(), t.spectrum34.data())) << p.windSpeed;
        const std::vector<FilteredWave> waves = slopeVarianceWaves(p, t.spectrum12.data(), t.spectrum34.data());
        std::vector<float> layer(size_t(4) * n * n);
        for (int c : {0, 3, n - 1}) {
            slopeVarianceLayer(n, waves, t.delta, c, layer.data());
            EXPECT_TRUE(std::equal(layer.begin(), layer.end(), t.layers.begin() + std::ptrdiff_t(layer.size()) * c))
                << "layer " << c << " of wind " << p.windSpeed;
        }
    }
    EXPECT_NE(ahead.get()->spectrum12, again.get()->spectrum12) << "a second ocean of the same sea has new phases";
    EXPECT_NE(ahead.get()->delta, other.get()->delta) << "the windier sea's own tables";
}
