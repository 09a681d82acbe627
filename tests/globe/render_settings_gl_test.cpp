// The render settings on a built scene whose sky, water, cloud and shadow
// nodes come from recording test hooks: the sun disc's scale, the cloud
// masks, matrices, alpha and texture, lighting forced off, the ocean's
// programs, heights and the wave direction passed once, the reflection's
// cull face, the shadow ambient, the sky model's clock, stereo and the main
// view's visibility.
#include <osg/AutoTransform>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/WriteFile>
#include <osgShadow/ShadowTechnique>
#include <osgShadow/ShadowedScene>
#include <osgTerrain/Layer>
#include <osgTerrain/TerrainTechnique>
#include <osgTerrain/TerrainTile>

#include "earth_scene_fixture.h"
#include "globe/scene.h"

namespace kst_test {
namespace {

// Stands in for a real shadow technique: it draws no shadow and only holds the two bias numbers
// that the hooks write and read. Its init() clears the dirty flag, so the scene does not ask for
// another init on each traversal.
struct RecordingTechnique : osgShadow::ShadowTechnique {
    RecordingTechnique() = default;
    // The bias is not passed on here, so a clone starts from the member's default of 0.5, 0.5 and
    // not from the source's values.
    RecordingTechnique(const RecordingTechnique& o, const osg::CopyOp& op) : osgShadow::ShadowTechnique(o, op) {}
    META_Object(kst_test, RecordingTechnique)
    void init() override { _dirty = false; }
    void cleanSceneGraph() override {}
    void resizeGLObjectBuffers(unsigned int) override {}
    void releaseGLObjects(osg::State*) const override {}
    float bias[2] = {0.5f, 0.5f};
};

// The hooks below capture nothing, so what they record has to live at file level. It therefore
// outlasts a single test: SetUp sets the call count back to 0, while the last direction and the
// clock fields keep their values until a hook writes them again.
int waveDirectionCalls = 0;
double lastWaveDirection = 0.0;
int ephemerisFields[6] = {};

// A terrain technique that builds nothing.
struct NoGeometry : osgTerrain::TerrainTechnique {
    // With init, update and cull all empty, a tile holding this technique makes no geometry and
    // draws nothing, yet its colour layer and state set work as usual.
    void init(int, bool) override {}
    void update(osgUtil::UpdateVisitor*) override {}
    void cull(osgUtil::CullVisitor*) override {}
};

// A cloud shell: a transform over one terrain tile with an image layer.
osg::Node* newCloudShell(KST::Earth&, osg::Image* image) {
    // The reference pointer owns the shell while it is being filled; release() at the end hands it
    // out with no reference held, so the caller has to take one.
    osg::ref_ptr<osg::MatrixTransform> shell = new osg::MatrixTransform;
    osg::ref_ptr<osgTerrain::TerrainTile> tile = new osgTerrain::TerrainTile;
    // Never built into geometry: the test reads its layer and state only.
    tile->setTerrainTechnique(new NoGeometry);
    tile->setColorLayer(0, new osgTerrain::ImageLayer(image));
    osg::StateSet* ss = tile->getOrCreateStateSet();
    // Both uniforms start at values the tests later expect to change: alpha from 1 to 0.4, and
    // trans from false to true once a translucent picture is in place.
    ss->addUniform(new osg::Uniform("alpha", 1.0f));
    ss->addUniform(new osg::Uniform("trans", false));
    shell->addChild(tile.get());
    return shell.release();
}

void fillEffectHooks() {
    KST::SceneEffectServices& fx = KST::sceneEffectServices;
    fx.newShadowTechnique = [](KST::Earth&, int) -> osgShadow::ShadowTechnique* { return new RecordingTechnique; };
    fx.setShadowAmbientBias = [](osgShadow::ShadowTechnique* t, float a, float b) {
        // The cast holds because the technique hook above makes nothing but RecordingTechnique
        // objects; a hook returning another type would need these two bias hooks changed with it.
        static_cast<RecordingTechnique*>(t)->bias[0] = a;
        static_cast<RecordingTechnique*>(t)->bias[1] = b;
    };
    fx.getShadowAmbientBias = [](osgShadow::ShadowTechnique* t, float bias[2]) {
        bias[0] = static_cast<RecordingTechnique*>(t)->bias[0];
        bias[1] = static_cast<RecordingTechnique*>(t)->bias[1];
        return true;
    };
    fx.oceanInit = [](KST::Earth&, KST::Ocean& ocean, osg::Camera*, KST::KSTEarthManipulator*, int, int) {
        ocean.oceanGeode = new osg::Geode;
        ocean.addChild(ocean.oceanGeode.get());
        // Two separate program objects, so a test can tell by pointer which one the ocean's geode
        // carries. The three uniforms start at 1, a value none of the setters is tested with.
        ocean.waveProgram = new osg::Program;
        ocean.flatProgram = new osg::Program;
        ocean.waveHeightUniform = new osg::Uniform("waveHeight", 1.0f);
        ocean.waveHeight2Uniform = new osg::Uniform("waveHeight2", 1.0f);
        ocean.specularStrengthUniform = new osg::Uniform("specularStrength", 1.0f);
    };
    fx.oceanSetWaveDirection = [](KST::Ocean&, double degrees) {
        ++waveDirectionCalls;
        lastWaveDirection = degrees;
    };
    fx.createClouds = newCloudShell;
    // The same builder serves the front and the back shell, but each call makes its own transform,
    // tile and layer, so a setting has to reach both shells by itself.
    fx.createCloudBackFaces = newCloudShell;
    fx.createMilkyWay = [](KST::Earth&) -> osg::Node* { return new osg::Group; };
    fx.createEphemeris = [](KST::Earth&, double observer[3]) -> osg::Group* {
        observer[0] = observer[1] = observer[2] = 0.0;
        return new osg::Group;
    };
    // The six fields are kept in the order given and handed back unchanged, so a swapped or lost
    // field anywhere on the way through the setter and getter shows up in the comparison.
    fx.setEphemerisTime = [](osg::Group*, const int f[6]) { std::copy(f, f + 6, ephemerisFields); };
    fx.getEphemerisTime = [](osg::Group*, int f[6]) {
        std::copy(ephemerisFields, ephemerisFields + 6, f);
        return true;
    };
}

class RenderSettingsTest : public ::testing::Test {
protected:
    // The order matters: the hooks, the graphics level, the global Earth pointer and the scene
    // service must be in place before initGraphics, which builds the scene from them.
    void SetUp() override {
        ASSERT_TRUE(window_.ok());
        fillEffectHooks();
        waveDirectionCalls = 0;
        // This global keeps the last direction passed to the ocean and would carry over from an
        // earlier test; -1 is the starting value the ocean test relies on.
        KST::lastOceanWaveDirection = -1.0;
        KST::GraphicsSettings::level = 0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(true, false));
        earth_ = new Earth(options);
        KST::theEarth = earth_;
        KST::earthServices.createScene = KST::createSceneService;
        ASSERT_GE(earth_->initGraphics(&window_.preview, 0), 1);
    }
    // Runs even when SetUp stopped early; earth_ is then still null and deleting it does nothing.
    // The effect hooks are emptied only after the Earth is gone, so they are still filled while
    // its scene is torn down.
    void TearDown() override {
        KST::earthServices.createScene = nullptr;
        KST::theEarth = nullptr;
        delete earth_;
        KST::sceneEffectServices = KST::SceneEffectServices{};
    }
    KST::Ocean& ocean() { return *static_cast<KST::Ocean*>(earth_->ocean.get()); }
    // Relies on newCloudShell hanging the tile as the shell's first child.
    static osgTerrain::TerrainTile* tileOf(osg::Node* shell) {
        return dynamic_cast<osgTerrain::TerrainTile*>(shell->asGroup()->getChild(0));
    }

    // Members are destroyed after TearDown and in reverse order, so the window and the graphics
    // folder both outlive the Earth that uses them.
    GfxFolderScope gfx_;
    PreviewWindowScope window_;
    Earth* earth_ = nullptr;
};

TEST_F(RenderSettingsTest, SunDiscScaleTextureAndAlpha) {
    auto* disc = dynamic_cast<osg::AutoTransform*>(earth_->sunNode.get());
    ASSERT_NE(disc, nullptr);
    EXPECT_FLOAT_EQ(float(disc->getScale().x()), float(1.5 * 696342000.0)) << "built with the value held then";
    earth_->setSunScale(2.0);
    EXPECT_EQ(earth_->getSunScale(), 2.0);
    // The disc's scale is the setting times 696342000: 1.5 gives 1044513000 at the start and 2.0
    // gives 1392684000 here.
    EXPECT_FLOAT_EQ(float(disc->getScale().x()), 1392684000.0f);

    osg::StateSet* quad = disc->getChild(0)->asGeode()->getDrawable(0)->getStateSet();
    ASSERT_NE(quad, nullptr);
    earth_->setSunTexture(u"/no/such/sun.png");
    // A picture that cannot be read takes the texture off the disc, while the path is stored all
    // the same. The cloud shells differ: they keep their old picture in that case.
    EXPECT_EQ(quad->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
    EXPECT_EQ(earth_->sunTexturePath, "/no/such/sun.png");
    earth_->setSunTexture(u"gfx/flares/sun.png");
    EXPECT_NE(quad->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
    earth_->setSunAlpha(0.25f);
    EXPECT_EQ(earth_->getSunAlpha(), 0.25f);
}

TEST_F(RenderSettingsTest, LightsShadowsAndLightingForcedOff) {
    earth_->setAmbientLight(0.1f, 0.2f, 0.3f, 1.0f);
    earth_->setDiffuseLight(0.7f, 0.6f, 0.5f, 1.0f);
    EXPECT_EQ(earth_->dynamicSunLight->getLight()->getAmbient(), osg::Vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(earth_->dynamicSunLight->getLight()->getDiffuse(), osg::Vec4(0.7f, 0.6f, 0.5f, 1.0f));

    osg::StateSet* ss = earth_->shadowedScene->getOrCreateStateSet();
    earth_->setLighting(false);
    // Off is set with OVERRIDE, so it also beats lighting modes set further down the tree. On is
    // set without it, which leaves nodes below free to switch their own lighting off; the uniform
    // follows both ways.
    EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
    bool on = true;
    ASSERT_NE(ss->getUniform("lighting"), nullptr);
    ss->getUniform("lighting")->get(on);
    EXPECT_FALSE(on);
    earth_->setLighting(true);
    EXPECT_EQ(ss->getMode(GL_LIGHTING), osg::StateAttribute::ON);
    ss->getUniform("lighting")->get(on);
    EXPECT_TRUE(on);

    earth_->setShadowAmbient(0.3f);
    EXPECT_EQ(earth_->getShadowAmbient(), 0.3f);
    auto* technique = static_cast<RecordingTechnique*>(earth_->shadowedScene->getShadowTechnique());
    // The ambient setting must leave the second bias number at the 0.5 it started with, although
    // the hook always writes both.
    EXPECT_EQ(technique->bias[1], 0.5f);
    EXPECT_EQ(earth_->getShadowNodeMask(), 0x7E7E00u);
}

TEST_F(RenderSettingsTest, CloudShells) {
    earth_->setCloudsVisible(true, 0);
    EXPECT_EQ(earth_->clouds->getNodeMask(), 0x8001u);
    // The clouds' shadow (bit 0x8000) only while it can darken a receiver by
    // half a grey level: 255 x bias 0.5 x opacity (no image: full cover).
    for (auto [opacity, mask] : {std::pair{0.004f, 0x8001u}, {0.0039f, 0x1u}, {0.0f, 0x1u}, {0.5f, 0x8001u}}) {
        // By that formula 0.004 gives 255 x 0.5 x 0.004 = 0.51, which reaches half a level and
        // keeps bit 0x8000, while 0.0039 gives 0.497 and drops it. Bit 0x1 stays throughout, so
        // the clouds themselves remain visible.
        earth_->setCloudsAlpha(opacity);
        EXPECT_EQ(earth_->clouds->getNodeMask(), mask) << opacity;
    }
    earth_->setCloudsAlpha(0.0f);
    // Showing the clouds again must not bring the shadow bit back while the opacity is 0; the mask
    // depends on both settings, whichever is set last.
    earth_->setCloudsVisible(true, 0);
    EXPECT_EQ(earth_->clouds->getNodeMask(), 0x1u);
    earth_->setCloudsAlpha(1.0f);
    // Hiding clears the whole mask, shadow bit included, even at full opacity.
    earth_->setCloudsVisible(false, 7);
    EXPECT_EQ(earth_->clouds->getNodeMask(), 0u);
    earth_->setCloudsBackVisible(true);
    EXPECT_EQ(earth_->cloudsBack->getNodeMask(), 1u);
    EXPECT_TRUE(earth_->getCloudsBackVisible());
    earth_->setCloudsBackVisible(false);
    EXPECT_FALSE(earth_->getCloudsBackVisible());

    earth_->setCloudsRotation(0.1f, 0.2f, 0.3f);
    earth_->setCloudsScale(1.01);
    // Rotation and scale arrive by separate calls, yet the matrix must hold both, with the scale
    // applied first. The angles are floats widened to double, as double(0.1f) is not 0.1 and the
    // comparison is exact.
    const osg::Matrixd want = osg::Matrixd::scale(1.01, 1.01, 1.01) *
                              osg::Matrixd::rotate(double(0.1f), osg::Vec3d(1, 0, 0), double(0.2f), osg::Vec3d(0, 1, 0),
                                                   double(0.3f), osg::Vec3d(0, 0, 1));
    for (osg::Node* shell : {earth_->clouds.get(), earth_->cloudsBack.get()})
        EXPECT_EQ(static_cast<osg::MatrixTransform*>(shell)->getMatrix(), want);

    earth_->setCloudsAlpha(0.4f);
    EXPECT_EQ(earth_->getCloudsAlpha(), 0.4f);
    float back = 0;
    // Both shells are hidden at this point, so the opacity must reach a tile's uniform without
    // waiting for a frame, unlike the picture below.
    tileOf(earth_->cloudsBack.get())->getStateSet()->getUniform("alpha")->get(back);
    EXPECT_EQ(back, 0.4f);

    // An unreadable texture changes the path only; a readable one reaches every
    // tile, the hidden shells' once a frame draws them.
    auto* layer = static_cast<osgTerrain::ImageLayer*>(tileOf(earth_->clouds.get())->getColorLayer(0));
    const osg::Image* before = layer->getImage();
    earth_->setCloudsTexture(u"/no/such/clouds.png");
    EXPECT_EQ(earth_->cloudTexturePath, "/no/such/clouds.png");
    EXPECT_EQ(layer->getImage(), before);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "kst_render_clouds.png";
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    // The fourth byte of each of the 16 pixels is its alpha; 100 of 255 makes the picture
    // translucent, which is what turns the trans uniform true further down.
    for (int i = 0; i < 16; ++i) image->data()[i * 4 + 3] = 100;  // translucent
    ASSERT_TRUE(osgDB::writeImageFile(*image, file.string()));
    earth_->setCloudsTexture(programPath(file).c_str());
    EXPECT_EQ(layer->getImage(), before) << "hidden shells wait for a frame that draws them";
    earth_->setCloudsVisible(true, 0);
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 3);
    EXPECT_EQ(earth_->renderFrame(frame.data(), kWidth, kHeight, 0, 0, false), 1);
    // Removed only after the frame, so the file is there whether the picture is read at the
    // setter's call or at the draw.
    std::filesystem::remove(file);
    for (osg::Node* shell : {earth_->clouds.get(), earth_->cloudsBack.get()}) {
        osgTerrain::TerrainTile* tile = tileOf(shell);
        auto* l = static_cast<osgTerrain::ImageLayer*>(tile->getColorLayer(0));
        ASSERT_NE(l->getImage(), nullptr);
        // The width of 4 identifies the picture written above. The back shell is checked as well,
        // though only the front one was made visible.
        EXPECT_EQ(l->getImage()->s(), 4);
        bool trans = false;
        tile->getStateSet()->getUniform("trans")->get(trans);
        EXPECT_TRUE(trans);
    }
}

TEST_F(RenderSettingsTest, OceanWaterAndReflection) {
    earth_->setOceanWaveDirection(-1.0);
    EXPECT_EQ(waveDirectionCalls, 0) << "equal to the initial direction";
    earth_->setOceanWaveDirection(90.0);
    // Repeating a direction must not call the hook again: the count goes 0, 1, 1, 2 over the
    // directions -1, 90, 90, 45.
    earth_->setOceanWaveDirection(90.0);
    EXPECT_EQ(waveDirectionCalls, 1);
    EXPECT_EQ(lastWaveDirection, 90.0);
    earth_->setOceanWaveDirection(45.0);
    EXPECT_EQ(waveDirectionCalls, 2);

    float v = 0;
    earth_->setOceanWaveHeight(3.0f, true);
    ocean().waveHeightUniform->get(v);
    EXPECT_EQ(v, 3.0f);
    ocean().waveHeight2Uniform->get(v);
    // With true the second height becomes 10 whatever first height is given, here 3; with false it
    // takes the given height, here 2.
    EXPECT_EQ(v, 10.0f);
    earth_->setOceanWaveHeight(2.0f, false);
    ocean().waveHeight2Uniform->get(v);
    EXPECT_EQ(v, 2.0f);
    earth_->setOceanSpecularStrength(0.3f);
    ocean().specularStrengthUniform->get(v);
    EXPECT_EQ(v, 0.3f);

    osg::StateSet* geode = ocean().oceanGeode->getOrCreateStateSet();
    earth_->setOceanWavesEnabled(false);
    EXPECT_EQ(geode->getAttribute(osg::StateAttribute::PROGRAM), ocean().flatProgram.get());
    earth_->setOceanWavesEnabled(true);
    EXPECT_EQ(geode->getAttribute(osg::StateAttribute::PROGRAM), ocean().waveProgram.get());

    bool enabled = true;
    // Switching the ocean off has two effects that must stay in step: the node's mask goes to 0,
    // and the uniform tells the shaders.
    earth_->setOceanEnabled(false);
    EXPECT_EQ(earth_->ocean->getNodeMask(), 0u);
    earth_->oceanEnabledUniform->get(enabled);
    EXPECT_FALSE(enabled);
    earth_->setOceanEnabled(true);
    EXPECT_EQ(earth_->ocean->getNodeMask(), 1u);

    osg::StateSet* rs = earth_->reflectionGroup->getStateSet();
    earth_->setMapReflection(false);
    const osg::StateSet::RefAttributePair* cull = rs->getAttributePair(osg::StateAttribute::CULLFACE);
    ASSERT_NE(cull, nullptr);
    // The cull face attribute stays in the state set when the reflection is off, only with the
    // value 0, neither on nor overriding.
    EXPECT_EQ(cull->second, 0u);
    bool reflection = true;
    earth_->reflectionUniform->get(reflection);
    EXPECT_FALSE(reflection);
    earth_->setMapReflection(true);
    // Looked up again, since the setter may have replaced the pair found before. FRONT with
    // OVERRIDE also wins over cull faces set by nodes below.
    cull = rs->getAttributePair(osg::StateAttribute::CULLFACE);
    EXPECT_TRUE(cull->second & osg::StateAttribute::OVERRIDE);
    EXPECT_EQ(static_cast<const osg::CullFace*>(cull->first.get())->getMode(), osg::CullFace::FRONT);
}

TEST_F(RenderSettingsTest, SkyModelStarsOutputAndClock) {
    EXPECT_TRUE(earth_->setEphemerisDateTime(2024, 6, 1, 12, 30, 15));
    int f[6] = {};
    EXPECT_TRUE(earth_->getEphemerisDateTime(f[0], f[1], f[2], f[3], f[4], f[5]));
    EXPECT_EQ(std::vector<int>(f, f + 6), std::vector<int>({2024, 6, 1, 12, 30, 15}));
    earth_->setEphemerisVisible(false);
    EXPECT_EQ(earth_->ephemeris->getNodeMask(), 0u);
    earth_->setMilkyWayVisible(true);
    EXPECT_EQ(earth_->milkyWay->getNodeMask(), 1u);
    EXPECT_EQ(earth_->getStarPointSize(), 1.0f);
    earth_->setStarPointSize(0.5f);
    earth_->setStarAlpha(0.25f);
    earth_->setMoonScale(2.0f);
    EXPECT_EQ(earth_->getStarPointSize(), 0.5f);
    EXPECT_EQ(earth_->getStarAlpha(), 0.25f);
    EXPECT_EQ(earth_->getMoonScale(), 2.0f);

    earth_->setStereo(true);
    earth_->setStereoMode(5);
    earth_->setEyeSeparation(0.07f);
    ASSERT_TRUE(earth_->displaySettings.valid());
    EXPECT_TRUE(earth_->displaySettings->getStereo());
    // Mode numbers are OSG's own StereoMode values, counted from 0, so 5 is RIGHT_EYE.
    EXPECT_EQ(earth_->displaySettings->getStereoMode(), osg::DisplaySettings::RIGHT_EYE);
    EXPECT_EQ(earth_->displaySettings->getEyeSeparation(), 0.07f);
    earth_->setStereo(false);
    earth_->setFusionDistance(250.0f);
    EXPECT_EQ(earth_->mainView->getFusionDistanceValue(), 250.0f);
    earth_->setMainViewVisible(false);
    EXPECT_EQ(earth_->mainView->getCamera()->getNodeMask(), 0u);
    // The camera's mask must be 1 again before the frame at the end of this test, which has to
    // draw the scene.
    earth_->setMainViewVisible(true);
    EXPECT_EQ(earth_->mainView->getCamera()->getNodeMask(), 1u);

    EXPECT_EQ(earth_->loadMapFile(u"/no/such/map.earth"), 0) << "the scene exists";
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3);
    EXPECT_EQ(earth_->renderFrame(buffer.data(), kWidth, kHeight, 0, 0, false), 1) << "the scene still draws";
}

}  // namespace
}  // namespace kst_test

namespace kst_test {
namespace {

// With the sky, water, cloud and shadow library absent (every hook empty)
// each setter on the built scene does nothing and nothing crashes.
TEST(RenderSettingsWithoutEffects, EverySetterOnABuiltSceneIsHarmless) {
    GfxFolderScope gfx;
    PreviewWindowScope window;
    ASSERT_TRUE(window.ok());
    // The hooks are global, so they are emptied here explicitly and the outcome does not depend on
    // which test ran before.
    KST::sceneEffectServices = KST::SceneEffectServices{};
    geo::MapNodeOptions options;
    options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(true, false));
    Earth* earth = new Earth(options);
    KST::theEarth = earth;
    KST::earthServices.createScene = KST::createSceneService;
    ASSERT_GE(earth->initGraphics(&window.preview, 0), 1);
    applyEveryRenderSetting(*earth);
    EXPECT_FALSE(earth->setEphemerisDateTime(2024, 6, 1, 12, 0, 0));
    // With no shadow technique and no cloud shells these getters answer 0. The sun disc is made
    // without any hook, so its scale does take the new value of 2; without a scene it would stay
    // at 1.5.
    EXPECT_EQ(earth->getShadowAmbient(), 0.0f);
    EXPECT_EQ(earth->getCloudsAlpha(), 0.0f);
    EXPECT_EQ(earth->getSunScale(), 2.0) << "the disc exists";
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3);
    EXPECT_EQ(earth->renderFrame(buffer.data(), kWidth, kHeight, 0, 0, false), 1);
    KST::earthServices.createScene = nullptr;
    KST::theEarth = nullptr;
    delete earth;
}

}  // namespace
}  // namespace kst_test
