// The ocean in the globe's render pipeline under Xvfb: from a camera 2 km up
// looking level, the ocean camera's targets hold water below the horizon row
// and none above it, the water is lit by the sun (and dark by night), another
// second moves the waves, the reflection texture follows a resize; the
// globe's own frame shows the water over ground below sea level and nothing
// of it above the horizon or over land; the shadow cameras leave the ocean
// alone; with a table missing the frame renders without water after one line,
// the same frame as the globe's without an ocean; the waves are made
// again only when the sea's time moves, and the clouds' shadow map only
// when the light or the clouds moved.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <osgShadow/ShadowedScene>

#include "globe/earth.h"
#include "globe/scene.h"
#include "globe/shadow/shadow_map_ex.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "sky/ocean/ocean_math_waves.h"
#include "tests/sky/ocean_gl_support.h"
#include "tests/sky/ocean_test_heights.h"

using namespace KST;

namespace {

constexpr int kWidth = 320, kHeight = 240;

// Counts a camera's draws.
class CountDraws : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo&) const override { ++count; }
    mutable int count = 0;
};

// Counts a drawable's draws by the camera whose stage draws it.
class DrawsByCamera : public osg::Drawable::DrawCallback {
public:
    void drawImplementation(osg::RenderInfo& info, const osg::Drawable* drawable) const override {
        ++counts[info.getCurrentCamera()];
        drawable->drawImplementation(info);
    }
    mutable std::map<const osg::Camera*, int> counts;
};

// What the globe is made with.
struct GlobeSetup {
    bool ocean = true;            // the ocean's hooks installed
    bool shadows = false;         // the shadow technique and the clouds' hooks
    double groundHeightM = 0.0;   // the terrain's height everywhere
};

struct WindowScope {
    WindowScope() {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst ocean test", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
        if (!preview.parent) return;
        preview.window = createNativeChildWindow(preview.parent, 0, 0, kWidth, kHeight, 0);
        showNativeWindow(preview.parent, NativeShow::Normal);
        if (preview.window) showNativeWindow(preview.window, NativeShow::Normal);
    }
    ~WindowScope() {
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    PreviewWindow preview;
};

class OceanRenderTest : public ::testing::Test {
protected:
    void open(const std::filesystem::path& gfx, const GlobeSetup& setup = GlobeSetup()) {
        ASSERT_TRUE(window_.preview.window);
        close();
        setGfxFolder(programPath(gfx).c_str());
        installAtmosphereServices();
        if (setup.ocean) installOceanServices();
        if (setup.shadows) installCloudShadowServices();
        earthServices.createScene = createSceneService;
        GraphicsSettings::level = 0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(GraphicsSettings::terrainOptions(false, false));
        earth_ = new Earth(options);
        theEarth = earth_;
        earth_->mapNode->getTerrainEngine()->setHeightSource(new ocean_test::EvenHeights(setup.groundHeightM));
        ASSERT_GE(earth_->initGraphics(&window_.preview, 0), 1);
        ocean_ = dynamic_cast<Ocean*>(earth_->ocean.get());
        ASSERT_NE(ocean_, nullptr);
        readBack_ = new ocean_test::TextureReadBack;
        if (ocean_->oceanColorTexture) {
            readBack_->textures = {ocean_->oceanColorTexture.get()};
            earth_->mainView->getCamera()->setFinalDrawCallback(readBack_.get());
        }
    }
    // The globe's ground 50 m below sea level everywhere: sea wherever the water is in view.
    void openOverTheSea() {
        GlobeSetup sea;
        sea.groundHeightM = -50.0;
        open(ocean_test::buildGfx(), sea);
    }
    void close() {
        theEarth = nullptr;
        delete earth_;
        earth_ = nullptr;
        ocean_ = nullptr;
        earthServices = EarthServices{};
        sceneEffectServices = SceneEffectServices{};
    }
    void TearDown() override {
        close();
        setGfxFolder(u"");
    }
    void render(int frames = 2, bool waitForPaging = false) {
        frame_.assign(size_t(kWidth) * kHeight * 3, 0);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(earth_->renderFrame(frame_.data(), kWidth, kHeight, 0, 0, waitForPaging), 1);
    }
    // Pixel (x, y) of the globe's last frame, BGR (row 0 at the bottom of the screen).
    const uint8_t* pixel(const std::vector<uint8_t>& frame, int x, int y) const {
        return &frame[3 * (size_t(kHeight - 1 - y) * kWidth + x)];
    }
    // The level view 2 km up over the equator with the sun high.
    void lookLevelFrom2Km() {
        earth_->setSunPosition(10.0, 20.0);
        earth_->setEye(0.0, 0.0, 2000.0, 90.0, 90.0, 0.0);
        earth_->setSimulationTime(1.0);
    }
    // Texel (x, y) of the read-back texture `target` (row 0 at the bottom of the screen).
    const float* texel(int target, int x, int y) const {
        return &readBack_->data[target][4 * (size_t(y) * kWidth + x)];
    }
    // With KST_SKY_DUMP set, colour target 0 as a PPM picture under that folder.
    void dump(const char* name) const {
        const char* folder = std::getenv("KST_SKY_DUMP");
        if (!folder) return;
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (int y = kHeight - 1; y >= 0; --y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) out << char(std::clamp(texel(0, x, y)[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    // With KST_SKY_DUMP set, a frame of the globe as a PPM picture under that folder.
    void dumpFrame(const std::vector<uint8_t>& frame, const char* name) const {
        const char* folder = std::getenv("KST_SKY_DUMP");
        if (!folder) return;
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (size_t i = 0; i < frame.size(); i += 3) out << char(frame[i + 2]) << char(frame[i + 1]) << char(frame[i]);
    }
    // Mean brightness of target 0 over rows [from, to).
    double meanColour(int from, int to) const {
        double sum = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < kWidth; ++x) sum += texel(0, x, y)[0] + texel(0, x, y)[1] + texel(0, x, y)[2];
        return sum / (3.0 * kWidth * (to - from));
    }

    WindowScope window_;
    std::vector<uint8_t> frame_;
    Earth* earth_ = nullptr;
    Ocean* ocean_ = nullptr;
    osg::ref_ptr<ocean_test::TextureReadBack> readBack_;
};

}  // namespace

// The horizon from 2 km lies about 1.4 degrees below the level view: some
// twelve rows under the middle of a 240-row, 30-degree picture.
TEST_F(OceanRenderTest, WaterBelowTheHorizonLitBySunAndMoving) {
    open(ocean_test::buildGfx());
    ASSERT_EQ(readBack_->textures.size(), 1u);
    earth_->setSunPosition(10.0, 20.0);
    earth_->setEye(0.0, 0.0, 2000.0, 90.0, 90.0, 0.0);
    earth_->setSimulationTime(1.0);
    render();
    ASSERT_EQ(readBack_->data[0].size(), size_t(4) * kWidth * kHeight);
    dump("ocean_day");
    // The colour's alpha: 1 where water is drawn, the clear's 0 elsewhere.
    int water = 0, dry = 0;
    for (int x = 0; x < kWidth; x += 4) {
        for (int y = 0; y < kHeight / 2 - 24; ++y) water += texel(0, x, y)[3] == 1.0f;
        for (int y = kHeight / 2 + 4; y < kHeight; ++y) dry += texel(0, x, y)[3] == 0.0f;
    }
    EXPECT_EQ(water, (kWidth / 4) * (kHeight / 2 - 24)) << "water everywhere below the horizon";
    EXPECT_EQ(dry, (kWidth / 4) * (kHeight / 2 - 4)) << "none above it";

    const double day = meanColour(0, kHeight / 2 - 24);
    EXPECT_GT(day, 0.05) << "lit water";
    EXPECT_LT(day, 0.95) << "not the empty clear colour";
    const std::vector<float> first = readBack_->data[0];
    // The sky's 16 MB table of the water is let go once the driver holds it;
    // the frames below are still drawn with it.
    auto* inscatter = dynamic_cast<const osg::Texture3D*>(
        ocean_->oceanGeode->getStateSet()->getTextureAttribute(8, osg::StateAttribute::TEXTURE));
    ASSERT_NE(inscatter, nullptr);
    EXPECT_EQ(inscatter->getImage(), nullptr);

    earth_->setSimulationTime(2.0);
    render();
    double change = 0.0;
    for (size_t i = 0; i < first.size(); ++i) change += std::fabs(first[i] - readBack_->data[0][i]);
    EXPECT_GT(change / first.size(), 1e-4) << "the waves move in a second";

    earth_->setSunPosition(-10.0, 180.0);  // night over the camera
    render();
    EXPECT_LT(meanColour(0, kHeight / 2 - 24), 0.5 * day) << "dark by night";

    // The reflection texture and the water's target follow a resize.
    ASSERT_TRUE(ocean_->reflectionTexture.valid());
    EXPECT_EQ(ocean_->reflectionTexture->getTextureWidth(), kWidth);
    resizeOcean(*ocean_, 200, 150);
    EXPECT_EQ(ocean_->reflectionTexture->getTextureWidth(), 200);
    EXPECT_EQ(ocean_->reflectionTexture->getTextureHeight(), 150);
    EXPECT_EQ(ocean_->oceanColorTexture->getTextureHeight(), 150);
    resizeOcean(*ocean_, kWidth, kHeight);

    // A rebuilt map (new graphics settings): the reflection draws the new
    // terrain, and the old one with its manipulator is gone from the frame.
    osg::ref_ptr<geo::MapNode> old = earth_->mapNode;
    earth_->createMap(earth_->mapNodeOptions, false);
    EXPECT_FALSE(earth_->reflectionGroup->containsNode(old.get()));
    EXPECT_TRUE(earth_->reflectionGroup->containsNode(earth_->mapNode.get()));
    render();
}

// The globe's frame over ground 50 m below sea level, without haze: below
// the horizon the water of the ocean's colour target takes the ground's
// place, above it the frame is the one without the ocean to the byte. Over
// land 300 m up the ocean still draws its targets, but the ground keeps its
// colour. The ocean hangs under the shadowed scene without the casters' bits,
// so the shadow cameras do not run its passes again: the slope-variance table
// is made once, in the first frame, and the waves once a frame.
TEST_F(OceanRenderTest, TheGlobesFrameShowsTheSeaBelowTheHorizonOnly) {
    GlobeSetup sea;
    sea.groundHeightM = -50.0;
    sea.shadows = true;
    open(ocean_test::buildGfx(), sea);
    ASSERT_EQ(readBack_->textures.size(), 1u);
    ASSERT_NE(earth_->shadowedScene->getShadowTechnique(), nullptr);
    EXPECT_EQ(ocean_->getNodeMask() & (EarthMaskBits::kCastsShadowMask | EarthMaskBits::kShadowBounds), 0u);
    EXPECT_NE(ocean_->getNodeMask() & earth_->shadowedScene->getReceivesShadowTraversalMask(), 0u);
    auto* variance = dynamic_cast<SlopeVarianceCallback*>(ocean_->getChild(0)->getCullCallback());
    ASSERT_NE(variance, nullptr);
    OceanWaveMaker* maker = oceanWaveMaker(*ocean_);
    ASSERT_NE(maker, nullptr);
    const int madeBefore = maker->made;
    lookLevelFrom2Km();
    earth_->setGroundAtmosphereStrength(0.0f);  // no haze: the water's own colour
    render(3);
    EXPECT_TRUE(variance->done);
    EXPECT_EQ(maker->made - madeBefore, 3);
    const std::vector<uint8_t> water = frame_;
    const std::vector<float> colour = readBack_->data[0];
    ASSERT_EQ(colour.size(), size_t(4) * kWidth * kHeight);
    earth_->setOceanEnabled(false);
    render();
    const std::vector<uint8_t> ground = frame_;
    dumpFrame(water, "globe_sea");
    dumpFrame(ground, "globe_sea_off");

    const int below = kHeight / 2 - 24, above = kHeight / 2 + 4;
    int changed = 0, samples = 0;
    for (int y = 0; y < below; ++y)
        for (int x = 0; x < kWidth; x += 2) {
            const float* c = &colour[4 * (size_t(y) * kWidth + x)];
            ASSERT_EQ(c[3], 1.0f) << x << ", " << y;
            const uint8_t *w = pixel(water, x, y), *g = pixel(ground, x, y);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(w[k], std::clamp(c[2 - k], 0.0f, 1.0f) * 255.0, 2.0) << x << ", " << y;
            changed += std::memcmp(w, g, 3) != 0;
            ++samples;
        }
    EXPECT_GT(changed, samples * 9 / 10) << "the sea differs from the ground";
    for (int y = above; y < kHeight; ++y)
        ASSERT_EQ(std::memcmp(pixel(water, 0, y), pixel(ground, 0, y), size_t(3) * kWidth), 0)
            << "no water above the horizon, row " << y;

    earth_->mapNode->getTerrainEngine()->setHeightSource(new ocean_test::EvenHeights(300.0));
    earth_->mapNode->getTerrainEngine()->rebuild();
    earth_->setOceanEnabled(true);
    render();
    const std::vector<uint8_t> overLand = frame_;
    EXPECT_EQ(readBack_->data[0][4 * (size_t(10) * kWidth + kWidth / 2) + 3], 1.0f) << "the ocean drew its target";
    earth_->setOceanEnabled(false);
    render();
    dumpFrame(overLand, "globe_land");
    EXPECT_EQ(std::memcmp(overLand.data() + size_t(3) * kWidth * (kHeight - below), frame_.data() +
                          size_t(3) * kWidth * (kHeight - below), size_t(3) * kWidth * below), 0)
        << "land keeps its colour";
}

// The waves of the sea's time: with the clock stopped they are made in the
// first frame only, through a wait for the map's tiles and the frames after
// it, whose waves (the five textures the water reads, as the card holds them)
// are the same to the bit as those of a frame that makes them again; another
// time makes them once more and moves the waves, and the frame of that time
// draws with that time's waves, not the frame after it.
TEST_F(OceanRenderTest, WavesAreMadeAgainOnlyWhenTheSeasTimeMoves) {
    GlobeSetup sea;
    sea.groundHeightM = -50.0;
    open(ocean_test::buildGfx(), sea);
    OceanWaveMaker* maker = oceanWaveMaker(*ocean_);
    ASSERT_NE(maker, nullptr);
    readBack_->textures.clear();
    for (unsigned unit = 0; unit < 5; ++unit)
        readBack_->textures.push_back(dynamic_cast<osg::Texture*>(
            ocean_->oceanGeode->getStateSet()->getTextureAttribute(unit, osg::StateAttribute::TEXTURE)));
    ASSERT_TRUE(readBack_->textures.back().valid());
    lookLevelFrom2Km();
    earth_->stopClock();
    const int before = maker->made;
    render(1, true);
    render(2);
    EXPECT_EQ(maker->made - before, 1);
    const std::vector<std::vector<float>> kept = readBack_->data;
    ASSERT_EQ(kept.size(), 5u);
    maker->alwaysMake = true;
    render(1);
    maker->alwaysMake = false;
    EXPECT_EQ(maker->made - before, 2);
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].size(), size_t(4) * 256 * 256) << "result " << i;
        EXPECT_EQ(std::memcmp(kept[i].data(), readBack_->data[i].data(), kept[i].size() * sizeof(float)), 0)
            << "result " << i << ": the waves kept between frames are not those of their time";
    }

    earth_->setSimulationTime(2.0);
    render(1);
    EXPECT_EQ(maker->made - before, 3);
    // The frame's own waves: those the sea's spectra make for 2 s.
    auto* variance = dynamic_cast<SlopeVarianceCallback*>(ocean_->getChild(0)->getCullCallback());
    ASSERT_TRUE(variance && variance->tables());
    OceanWaveField field(variance->parameters(), variance->tables()->spectrum12.data(),
                         variance->tables()->spectrum34.data(), 1);
    std::vector<uint16_t> layers[kWaveLayers];
    uint16_t* out[kWaveLayers];
    for (int l = 0; l < kWaveLayers; ++l) layers[l].assign(4 * waveLayerTexels(field.size()), 0), out[l] = layers[l].data();
    field.make(2.0, out);
    for (int l = 0; l < kWaveLayers; ++l) {
        size_t differing = 0;
        for (size_t k = 0; k < readBack_->data[l].size(); ++k) differing += readBack_->data[l][k] != floatFromHalf(layers[l][k]);
        EXPECT_EQ(differing, 0u) << "layer " << l << ": the frame drew other waves than those of its time";
    }
    double change = 0.0;
    for (size_t k = 0; k < kept[0].size(); ++k) change += std::fabs(kept[0][k] - readBack_->data[0][k]);
    EXPECT_GT(change / kept[0].size(), 1e-4) << "the waves stand still a second later";
}

// The sky pass hangs below the map node and is the reflected group's first
// child as well, and the reflected group holds the map node: every camera,
// the water's reflection among them, draws the whole-screen pass once a
// frame, not once for each way down to it.
TEST_F(OceanRenderTest, EveryCameraDrawsTheSkyPassOnceAFrame) {
    openOverTheSea();
    ASSERT_TRUE(ocean_->reflectionCamera.valid());
    osg::Group* sky = earth_->atmosphereNode.valid() ? earth_->atmosphereNode->asGroup() : nullptr;
    ASSERT_NE(sky, nullptr);
    ASSERT_NE(sky->getNodeMask(), 0u) << "the sky's tables were not read";
    ASSERT_EQ(earth_->reflectionGroup->getChild(0), sky);
    osg::Camera* pass = sky->getNumChildren() ? sky->getChild(0)->asCamera() : nullptr;
    osg::Drawable* triangle = pass && pass->getNumChildren() ? pass->getChild(0)->asDrawable() : nullptr;
    ASSERT_NE(triangle, nullptr);
    osg::ref_ptr<DrawsByCamera> draws = new DrawsByCamera;
    triangle->setDrawCallback(draws.get());
    lookLevelFrom2Km();
    constexpr int kFrames = 3;
    render(kFrames);
    triangle->setDrawCallback(nullptr);
    EXPECT_EQ(draws->counts[ocean_->reflectionCamera.get()], kFrames) << "the water's reflection";
    EXPECT_EQ(draws->counts[earth_->mainView->getCamera()], kFrames) << "the main view";
    for (const auto& [camera, n] : draws->counts)
        EXPECT_EQ(n, kFrames) << "camera \"" << (camera ? camera->getName() : std::string("none")) << "\"";
}

// The mirrored scene is drawn where the mirror can move the ground by a
// pixel and more: level 2 km over the sea the reflection draws its scene (the
// sky above the horizon, mirrored into the water); from 20,000 km above, where
// a coast's highest ground would move by under a pixel, the reflection
// camera only clears its target, which the water then reads nothing from,
// and the frame is the one drawn with the mirrored scene forced.
TEST_F(OceanRenderTest, TheMirrorIsDrawnOnlyWhereItCanMoveTheGroundByAPixel) {
    openOverTheSea();
    MirrorReachCullCallback* reach = mirrorReach(*ocean_);
    ASSERT_NE(reach, nullptr);
    readBack_->textures = {ocean_->reflectionTexture.get()};
    auto mirrored = [&] {
        size_t n = 0;
        for (size_t k = 3; k < readBack_->data[0].size(); k += 4) n += readBack_->data[0][k] > 0.0f;
        return n;
    };
    lookLevelFrom2Km();
    render();
    EXPECT_TRUE(reach->drewScene) << "level 2 km over the sea";
    EXPECT_GT(mirrored(), size_t(kWidth) * kHeight / 10) << "the sky above the horizon in the mirror";

    earth_->setEye(0.0, 0.0, 2.0e7, 0.0, 0.0, 0.0);
    earth_->stopClock();
    reach->alwaysDraw = true;
    render();
    EXPECT_TRUE(reach->drewScene);
    EXPECT_GT(mirrored(), 0u) << "the mirror's scene forced: the sky round the globe";
    const std::vector<uint8_t> forced = frame_;
    reach->alwaysDraw = false;
    render();
    EXPECT_FALSE(reach->drewScene) << "20,000 km above the sea";
    EXPECT_EQ(mirrored(), 0u) << "the target cleared";
    size_t differ = 0;
    int most = 0;
    for (size_t k = 0; k < frame_.size(); ++k) {
        const int d = std::abs(int(frame_[k]) - int(forced[k]));
        differ += d > 0, most = std::max(most, d);
    }
    std::printf("without the mirror's scene %zu of %zu bytes differ, by %d levels at most\n", differ, frame_.size(),
                most);
    EXPECT_EQ(differ, 0u);
}

// The line, no ocean group contents, and the very frame the globe draws
// without any ocean.
TEST_F(OceanRenderTest, MissingTableRendersWithoutWater) {
    GlobeSetup sea;
    sea.groundHeightM = -50.0;
    const auto folder = std::filesystem::temp_directory_path() / ("kst_ocean_gl_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(ocean_test::buildGfx()))
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    std::filesystem::remove(folder / "ocean2");
    std::filesystem::create_directories(folder / "ocean2");
    for (const auto& entry : std::filesystem::directory_iterator(ocean_test::buildGfx() / "ocean2"))
        if (entry.path().filename() != "inscatter.raw")
            std::filesystem::create_symlink(entry.path(), folder / "ocean2" / entry.path().filename());
    testing::internal::CaptureStderr();
    open(folder, sea);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Ocean left out: cannot read"), std::string::npos) << err;
    EXPECT_NE(err.find("ocean2/inscatter.raw"), std::string::npos) << err;
    size_t lines = 0;
    for (size_t at = err.find("Ocean left out"); at != std::string::npos; at = err.find("Ocean left out", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_EQ(ocean_->getNumChildren(), 0u);
    EXPECT_FALSE(ocean_->oceanColorTexture.valid());
    lookLevelFrom2Km();
    render();
    const std::vector<uint8_t> leftOut = frame_;

    GlobeSetup alone = sea;
    alone.ocean = false;
    open(folder, alone);
    lookLevelFrom2Km();
    render();
    EXPECT_EQ(leftOut, frame_);
    std::filesystem::remove_all(folder);
}

// The clouds' shadow map of the globe's own scene is drawn again only when
// what it shows moved: a still frame after the first two draws no pass and the
// map it keeps is bit for bit the one a pass draws; the clock running alone
// draws none either; the sun moved, the
// clouds turned, their opacity changed and another cloud image each draw it
// once, and the frame after is still again.
TEST_F(OceanRenderTest, CloudShadowIsDrawnAgainOnlyWhenTheLightOrTheCloudsMoved) {
    GlobeSetup setup;
    setup.shadows = true;
    open(ocean_test::buildGfx(), setup);
    auto* technique = dynamic_cast<osgShadow::ShadowMapEx*>(earth_->shadowedScene->getShadowTechnique());
    ASSERT_NE(technique, nullptr);
    technique->setTextureSize(osg::Vec2s(512, 512));
    technique->cloudMapRead = true;  // as a receiver that samples the map would have it
    earth_->setOceanEnabled(false);  // its waves run on a clock of their own
    earth_->setCloudsTexture(utf8ToUtf16(cloudImagePath(1)).c_str());
    earth_->setCloudsVisible(true, 0);
    earth_->setSunPosition(23.0, 10.0);
    earth_->setViewpointAt(23.0, 10.0, 0.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0, -90.0, 0.0, true);
    earth_->stopClock();
    render(1, true);
    render(1);  // the first frame gives the view its viewport and colour mask and the sky's table
                // its image: both maps are drawn once more
    ASSERT_TRUE(technique->cloudsShadowCamera.valid());
    ASSERT_TRUE(technique->cloudMapMade()) << "the clouds cast no shadow in this view";
    osg::ref_ptr<CountDraws> passes = new CountDraws;
    technique->cloudsShadowCamera->setInitialDrawCallback(passes.get());
    readBack_->textures = {technique->cloudsShadowColorTexture.get()};
    earth_->mainView->getCamera()->setFinalDrawCallback(readBack_.get());
    render(2);
    EXPECT_EQ(passes->count, 0) << "a still frame drew the clouds' shadow again";
    ASSERT_EQ(readBack_->data.size(), 1u);
    const std::vector<float> kept = readBack_->data[0];
    ASSERT_EQ(kept.size(), size_t(4) * 512 * 512);
    technique->redrawAlways = true;
    render(1);
    technique->redrawAlways = false;
    EXPECT_EQ(passes->count, 1);
    ASSERT_EQ(readBack_->data[0].size(), kept.size());
    EXPECT_EQ(std::memcmp(kept.data(), readBack_->data[0].data(), kept.size() * sizeof(float)), 0)
        << "the kept clouds' shadow is not the one a pass draws";
    size_t covered = 0;
    for (size_t i = 3; i < kept.size(); i += 4) covered += kept[i] > 0.1f;
    EXPECT_GT(covered, kept.size() / 4 / 20) << "no clouds in the map";
    passes->count = 0;
    earth_->startClock();
    render(2);
    earth_->stopClock();
    EXPECT_EQ(passes->count, 0) << "the clock running alone drew the clouds' shadow again";

    const struct {
        const char* what;
        std::function<void()> change;
    } kMoves[] = {
        {"the sun moved", [&] { earth_->setSunPosition(20.0, 10.0); }},
        {"the clouds turned", [&] { earth_->setCloudsRotation(0.0f, 0.0f, 0.05f); }},
        {"the clouds' opacity", [&] { earth_->setCloudsAlpha(0.5f); }},
        {"another cloud image", [&] { earth_->setCloudsTexture(utf8ToUtf16(cloudImagePath(2)).c_str()); }},
    };
    for (const auto& move : kMoves) {
        passes->count = 0;
        move.change();
        render(1, true);
        EXPECT_EQ(passes->count, 1) << move.what;
        render(1);
        EXPECT_EQ(passes->count, 1) << move.what << ": the frame after drew it again";
    }
}
