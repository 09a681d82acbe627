// The globe rendered under Xvfb (Mesa llvmpipe) into a small frame-buffer
// object: the disc it fills, the base map's colours at known places, live
// opacity, visibility and colour-filter uniforms, an injected shader
// function that changes the picture until it is removed again, and tile
// pictures let go once uploaded and decoded again for a context without them.
#include "geo/geo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <osg/AlphaFunc>
#include <osg/BlendFunc>
#include <osg/CullFace>
#include <osg/Image>
#include <osgViewer/Viewer>

#include "tests/geo/terrain_fixtures.h"
#include "tests/geo/tile_textures.h"
#include "support/gl_context.h"
#include "support/pager_settle.h"
#include "support/viewer_close.h"

namespace {

constexpr int kSize = 256;
constexpr double kFovDeg = 30.0;

// The colour the generated store gives a tile (tools/make_test_stores).
osg::Vec3i storeColour(int level, int x, int y) { return {40 + 60 * level, 30 + 50 * x, 20 + 70 * y}; }

class TerrainRender : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_FALSE(kst_test::testStores().empty());
        gc_ = kst_test::makeOffscreenContext(kSize, kSize);
        if (!gc_.valid()) GTEST_SKIP() << "no OpenGL context on this display";
        geo::MBTilesTileSourceOptions store;
        store.url() = (kst_test::testStores() / "image_geodetic.mbtiles").string();
        layer_ = new geo::ImageLayer("base", store);
        map_ = new geo::Map;
        map_->addImageLayer(layer_.get());
        geo::MPTerrainEngineOptions terrain;
        terrain.enableLighting() = false;  // colours as stored
        terrain.color() = std::string("#ffffffff");
        geo::MapNodeOptions options;
        options.setTerrainOptions(terrain);
        mapNode_ = new geo::MapNode(map_.get(), options);

        viewer_.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* camera = viewer_.getCamera();
        camera->setGraphicsContext(gc_.get());
        camera->setViewport(0, 0, kSize, kSize);
        camera->setClearColor(osg::Vec4(0, 0, 0, 1));
        camera->setProjectionMatrixAsPerspective(kFovDeg, 1.0, 1000.0, 1e8);
        camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot_ = new osg::Image;
        shot_->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        camera->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        viewer_.setSceneData(mapNode_.get());
        viewer_.realize();
        lookFrom(0.0, 0.0, 4.0 * osg::WGS_84_RADIUS_EQUATOR);
    }

    // Eye at a distance from the centre above (lon, lat), looking at the centre.
    void lookFrom(double lonDeg, double latDeg, double distanceM) {
        osg::Vec3d dir(std::cos(osg::DegreesToRadians(latDeg)) * std::cos(osg::DegreesToRadians(lonDeg)),
                       std::cos(osg::DegreesToRadians(latDeg)) * std::sin(osg::DegreesToRadians(lonDeg)),
                       std::sin(osg::DegreesToRadians(latDeg)));
        viewer_.getCamera()->setViewMatrixAsLookAt(dir * distanceM, osg::Vec3d(), osg::Vec3d(0, 0, 1));
    }

    // Frames until the database pager has nothing left to load.
    void settle() { kst_test::settlePager(viewer_); }

    osg::Vec3i pixel(int x, int y) const {
        const unsigned char* p = shot_->data(x, y);
        return {p[0], p[1], p[2]};
    }
    // The pixel showing a point on the ellipsoid.
    osg::Vec3i pixelAt(double lonDeg, double latDeg, int* xOut = nullptr, int* yOut = nullptr) const {
        osg::Vec3d w;
        mapNode_->getEllipsoidModel()->convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg),
                                                                 osg::DegreesToRadians(lonDeg), 0.0, w.x(), w.y(), w.z());
        const osg::Camera* c = viewer_.getCamera();
        osg::Vec3d s = w * c->getViewMatrix() * c->getProjectionMatrix() * c->getViewport()->computeWindowMatrix();
        int x = std::clamp(int(s.x()), 0, kSize - 1), y = std::clamp(int(s.y()), 0, kSize - 1);
        if (xOut) *xOut = x;
        if (yOut) *yOut = y;
        return pixel(x, y);
    }

    static void expectColour(const osg::Vec3i& got, const osg::Vec3i& want, int tolerance, const char* what) {
        EXPECT_NEAR(got.x(), want.x(), tolerance) << what;
        EXPECT_NEAR(got.y(), want.y(), tolerance) << what;
        EXPECT_NEAR(got.z(), want.z(), tolerance) << what;
    }

    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<geo::ImageLayer> layer_;
    osg::ref_ptr<geo::Map> map_;
    osg::ref_ptr<geo::MapNode> mapNode_;
    osgViewer::Viewer viewer_;
    kst_test::ViewerCloseGuard closeViewer_{viewer_, "the terrain render test"};
    osg::ref_ptr<osg::Image> shot_;
};

// Places in the middle of the level-1 tiles seen from above (0, 0).
struct Place {
    double lon, lat;
    int x, y;  // level-1 tile
} const kPlaces[] = {{-45, 40, 1, 0}, {45, 40, 2, 0}, {-45, -40, 1, 1}, {45, -40, 2, 1}};

TEST_F(TerrainRender, GlobeFillsItsDiscWithTheBaseMapColours) {
    settle();
    // From four radii the globe's limb is asin(1/4) off the axis: a disc of
    // tan(asin(0.25)) / tan(15 deg) of the half width.
    const double discPx = std::tan(std::asin(0.25)) / std::tan(osg::DegreesToRadians(kFovDeg / 2)) * kSize / 2;
    const osg::Vec3i black(0, 0, 0);
    for (int a = 0; a < 360; a += 30) {
        const double c = std::cos(osg::DegreesToRadians(double(a))), s = std::sin(osg::DegreesToRadians(double(a)));
        const int xi = int(kSize / 2 + c * (discPx - 4)), yi = int(kSize / 2 + s * (discPx - 4));
        const int xo = int(kSize / 2 + c * (discPx + 4)), yo = int(kSize / 2 + s * (discPx + 4));
        EXPECT_NE(pixel(xi, yi), black) << "inside the limb at " << a << " degrees";
        if (xo >= 0 && xo < kSize && yo >= 0 && yo < kSize) { EXPECT_EQ(pixel(xo, yo), black) << "outside at " << a; }
    }
    EXPECT_EQ(pixel(1, 1), black);
    for (const Place& p : kPlaces) expectColour(pixelAt(p.lon, p.lat), storeColour(1, p.x, p.y), 6, "base map");
}

TEST_F(TerrainRender, OpacityVisibilityAndColourFilterAreLive) {
    osg::ref_ptr<geo::RGBColorFilter> filter = new geo::RGBColorFilter;
    layer_->addColorFilter(filter.get());
    settle();
    const Place& p = kPlaces[1];
    const osg::Vec3i base = storeColour(1, p.x, p.y);
    expectColour(pixelAt(p.lon, p.lat), base, 6, "zero offsets");

    filter->setRGBOffset(0.4f, 0.0f, -0.5f);
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), osg::Vec3i(std::min(255, base.x() + 102), base.y(), 0), 6, "offset");
    filter->setRGBOffset(0, 0, 0);

    layer_->setOpacity(0.0f);
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), osg::Vec3i(255, 255, 255), 2, "opacity 0: the ground colour");
    layer_->setOpacity(0.5f);
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), (base + osg::Vec3i(255, 255, 255)) / 2, 6, "half opacity");
    layer_->setOpacity(1.0f);

    layer_->setVisible(false);
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), osg::Vec3i(255, 255, 255), 2, "hidden");
    layer_->setVisible(true);
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), base, 6, "shown again");
}

TEST_F(TerrainRender, InjectedFunctionChangesThePictureUntilRemoved) {
    settle();
    const Place& p = kPlaces[0];
    const osg::Vec3i base = storeColour(1, p.x, p.y);
    expectColour(pixelAt(p.lon, p.lat), base, 6, "before");
    geo::VirtualProgram* vp = geo::VirtualProgram::getOrCreate(mapNode_->getOrCreateStateSet());
    vp->setFunction("test_tint", "#version 330 compatibility\nvoid test_tint(inout vec4 color) { color.rgb = color.bgr; }\n",
                    geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 5.0f);
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), osg::Vec3i(base.z(), base.y(), base.x()), 6, "swapped by the function");
    EXPECT_TRUE(vp->removeShader("test_tint"));
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), base, 6, "after removal");
    // The vertical-scale effect links against the terrain's elevation function.
    osg::ref_ptr<geo::VerticalScaleRex> scale = new geo::VerticalScaleRex;
    scale->setScale(3.0f);
    mapNode_->getTerrainEngine()->addEffect(scale.get());
    viewer_.frame();
    expectColour(pixelAt(p.lon, p.lat), base, 6, "with the vertical-scale effect");
}

TEST_F(TerrainRender, SharedLayerKeepsItsSamplerAndUnitWhileHidden) {
    geo::MBTilesTileSourceOptions store;
    store.url() = (kst_test::testStores() / "image_geodetic.mbtiles").string();
    geo::ImageLayerOptions o("landmask", store);
    o.shared() = true;
    o.visible() = false;
    o.shareTexUniformName() = std::string("landMaskTexture1");
    o.shareTexMatUniformName() = std::string("landMaskMatrix1");
    osg::ref_ptr<geo::ImageLayer> mask = new geo::ImageLayer(o);
    mask->setShareImageUnit(14);
    map_->addImageLayer(mask.get());
    settle();
    const Place& p = kPlaces[3];
    expectColour(pixelAt(p.lon, p.lat), storeColour(1, p.x, p.y), 6, "hidden mask leaves the base map");
    const osg::Uniform* sampler = mapNode_->getTerrainEngine()->getOrCreateStateSet()->getUniform("landMaskTexture1");
    ASSERT_NE(sampler, nullptr);
    int unit = -1;
    sampler->get(unit);
    EXPECT_EQ(unit, 14);
    // A function that shows the mask through its documented names.
    geo::VirtualProgram* vp = geo::VirtualProgram::getOrCreate(mapNode_->getOrCreateStateSet());
    vp->setFunction("test_mask",
                    "#version 330 compatibility\nin vec4 oe_layer_tilec;\nuniform sampler2D landMaskTexture1;\n"
                    "uniform mat4 landMaskMatrix1;\nvoid test_mask(inout vec4 color) {\n"
                    "    color = texture(landMaskTexture1, (landMaskMatrix1 * oe_layer_tilec).xy).bgra; }\n",
                    geo::ShaderComp::LOCATION_FRAGMENT_COLORING, 5.0f);
    viewer_.frame();
    const osg::Vec3i c = storeColour(1, p.x, p.y);
    expectColour(pixelAt(p.lon, p.lat), osg::Vec3i(c.z(), c.y(), c.x()), 6, "the mask through its sampler");
}

// A scene that blends and alpha-tests above the map node (as the program's
// root does for its see-through objects): the opaque ground switches both off
// for itself, and its picture is byte for byte the one drawn with both forced
// on; a see-through ground keeps blending and leaves the alpha test and face
// culling to the scene. Blending reads every ground pixel back, and the alpha test keeps the
// rasteriser from skipping the shading of hidden ground.
TEST_F(TerrainRender, OpaqueGroundIsNeitherBlendedNorAlphaTestedUnderABlendingScene) {
    osg::ref_ptr<osg::Group> root = new osg::Group;
    osg::StateSet* rootState = root->getOrCreateStateSet();
    rootState->setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    rootState->setAttributeAndModes(new osg::AlphaFunc(osg::AlphaFunc::GREATER, 0.0f), osg::StateAttribute::ON);
    root->addChild(mapNode_.get());
    viewer_.setSceneData(root.get());
    viewer_.getCamera()->setClearColor(osg::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    settle();
    const osg::StateSet* engine = mapNode_->getTerrainEngine()->getStateSet();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getMode(GL_BLEND), osg::StateAttribute::OFF);
    EXPECT_EQ(engine->getMode(GL_ALPHA_TEST), osg::StateAttribute::OFF);
    viewer_.frame();
    const osg::ref_ptr<osg::Image> unblended = new osg::Image(*shot_, osg::CopyOp::DEEP_COPY_ALL);
    for (GLenum mode : {GLenum(GL_BLEND), GLenum(GL_ALPHA_TEST)})
        rootState->setMode(mode, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    viewer_.frame();
    ASSERT_EQ(unblended->getTotalSizeInBytes(), shot_->getTotalSizeInBytes());
    size_t differing = 0;
    for (unsigned k = 0; k < shot_->getTotalSizeInBytes(); ++k) differing += unblended->data()[k] != shot_->data()[k];
    EXPECT_EQ(differing, 0u) << "bytes that blending and the alpha test change";
    for (const Place& p : kPlaces) expectColour(pixelAt(p.lon, p.lat), storeColour(1, p.x, p.y), 6, "base map");

    // A see-through ground: blended, the alpha test the scene's.
    geo::MPTerrainEngineOptions clear;
    clear.color() = std::string("#ffffff80");
    geo::MapNodeOptions clearOptions;
    clearOptions.setTerrainOptions(clear);
    osg::ref_ptr<geo::MapNode> seeThrough = new geo::MapNode(map_.get(), clearOptions);
    const osg::StateSet* clearEngine = seeThrough->getTerrainEngine()->getStateSet();
    ASSERT_NE(clearEngine, nullptr);
    EXPECT_NE(clearEngine->getAttribute(osg::StateAttribute::BLENDFUNC), nullptr);
    EXPECT_EQ(clearEngine->getMode(GL_BLEND), osg::StateAttribute::ON);
    EXPECT_EQ(clearEngine->getMode(GL_ALPHA_TEST), osg::StateAttribute::INHERIT);
    // Its far side shows through it: both faces drawn (culling the scene's).
    EXPECT_EQ(clearEngine->getMode(GL_CULL_FACE), osg::StateAttribute::INHERIT);
    EXPECT_EQ(clearEngine->getAttribute(osg::StateAttribute::CULLFACE), nullptr);
}

// Mountain ranges up to 120 km high, so that from low and near the limb
// whole flanks face away from the eye.
class HighRanges : public geo::HeightSource {
public:
    double heightAt(double lonDeg, double latDeg) override {
        const double lon = osg::DegreesToRadians(lonDeg), lat = osg::DegreesToRadians(latDeg);
        return 60000.0 * (1.0 + std::sin(6.0 * lon) * std::cos(5.0 * lat));
    }
};

// The opaque ground culls its back faces: seen from above the ground each of
// them lies behind a front face. Over high ranges in coarse tiles (five
// vertices a side, their skirts deep), from far out, from close over the limb
// and over either pole, each picture is byte for byte the one drawn with both
// faces (culling forced off above the map node).
TEST_F(TerrainRender, OpaqueGroundCullsTheBackFacesThatNeverShow) {
    geo::MPTerrainEngineOptions coarse;
    coarse.enableLighting() = false;
    coarse.color() = std::string("#ffffffff");
    coarse.tileSize() = 5;
    coarse.maxLOD() = 6;
    geo::MapNodeOptions options;
    options.setTerrainOptions(coarse);
    osg::ref_ptr<geo::MapNode> ranges = new geo::MapNode(map_.get(), options);
    ranges->getTerrainEngine()->setHeightSource(new HighRanges);
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(ranges.get());
    viewer_.setSceneData(root.get());
    viewer_.getCamera()->setClearColor(osg::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    const osg::StateSet* engine = ranges->getTerrainEngine()->getStateSet();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getMode(GL_CULL_FACE), osg::StateAttribute::ON);
    const auto* cull = dynamic_cast<const osg::CullFace*>(engine->getAttribute(osg::StateAttribute::CULLFACE));
    ASSERT_NE(cull, nullptr);
    EXPECT_EQ(cull->getMode(), osg::CullFace::BACK);
    const struct {
        double lonDeg, latDeg, distanceRadii;
        double atLonDeg, atLatDeg;  // the point on the ellipsoid looked at
    } eyes[] = {{0.0, 0.0, 4.0, 0.0, 0.0},        {100.0, 30.0, 1.3, 100.0, -10.0}, {-150.0, 75.0, 1.6, 30.0, 80.0},
                {60.0, -60.0, 1.08, 80.0, -80.0}, {179.0, -5.0, 1.04, -168.0, 5.0}, {20.0, 10.0, 1.02, 35.0, 10.0}};
    for (const auto& eye : eyes) {
        const double r = eye.distanceRadii * osg::WGS_84_RADIUS_EQUATOR;
        osg::Vec3d from, at;
        const osg::EllipsoidModel* e = ranges->getEllipsoidModel();
        e->convertLatLongHeightToXYZ(osg::DegreesToRadians(eye.latDeg), osg::DegreesToRadians(eye.lonDeg),
                                     r - osg::WGS_84_RADIUS_EQUATOR, from.x(), from.y(), from.z());
        e->convertLatLongHeightToXYZ(osg::DegreesToRadians(eye.atLatDeg), osg::DegreesToRadians(eye.atLonDeg), 0.0,
                                     at.x(), at.y(), at.z());
        const osg::Vec3d up = std::fabs(eye.latDeg) < 45.0 ? osg::Vec3d(0, 0, 1) : osg::Vec3d(from.x(), from.y(), 0);
        viewer_.getCamera()->setViewMatrixAsLookAt(from, at, up);
        settle();
        viewer_.frame();
        const osg::ref_ptr<osg::Image> culled = new osg::Image(*shot_, osg::CopyOp::DEEP_COPY_ALL);
        root->getOrCreateStateSet()->setMode(GL_CULL_FACE, osg::StateAttribute::OFF | osg::StateAttribute::OVERRIDE);
        viewer_.frame();
        root->getOrCreateStateSet()->removeMode(GL_CULL_FACE);
        size_t differing = 0, sky = 0;
        for (unsigned k = 0; k < shot_->getTotalSizeInBytes(); k += 4) {
            differing += std::memcmp(culled->data() + k, shot_->data() + k, 4) != 0;
            sky += culled->data()[k + 2] == 153;
        }
        EXPECT_EQ(differing, 0u) << "pixels the back faces change from " << eye.lonDeg << ", " << eye.latDeg;
        EXPECT_LT(sky, size_t(kSize) * kSize) << "no ground in view from " << eye.lonDeg << ", " << eye.latDeg;
    }
}

// Nothing on the CPU reads a tile's texels after the upload, so its picture
// goes (256 KB a tile); a context whose texture objects were released gets
// every tile decoded again and draws the same picture byte for byte.
TEST_F(TerrainRender, TilePicturesGoOnceUploadedAndComeBackForAContextWithout) {
    settle();
    const osg::ref_ptr<osg::Image> first = new osg::Image(*shot_, osg::CopyOp::DEEP_COPY_ALL);
    const unsigned context = gc_->getState()->getContextID();
    kst_test::TileTextures uploaded(context);
    mapNode_->accept(uploaded);
    ASSERT_GE(uploaded.uploaded, 4) << "tile textures drawn";
    EXPECT_EQ(uploaded.uploadedWithPicture, 0) << "tile textures still holding their picture after the upload";

    mapNode_->releaseGLObjects(gc_->getState());
    viewer_.frame();
    size_t differing = 0;
    for (unsigned k = 0; k < shot_->getTotalSizeInBytes(); ++k) differing += first->data()[k] != shot_->data()[k];
    EXPECT_EQ(differing, 0u) << "bytes that differ once the tiles were uploaded again";
    for (const Place& p : kPlaces) expectColour(pixelAt(p.lon, p.lat), storeColour(1, p.x, p.y), 6, "base map again");
    kst_test::TileTextures again(context);
    mapNode_->accept(again);
    EXPECT_GT(again.uploaded, 0) << "tile textures drawn again";
    EXPECT_EQ(again.uploadedWithPicture, 0) << "pictures decoded again and kept after the second upload";
}

}  // namespace
