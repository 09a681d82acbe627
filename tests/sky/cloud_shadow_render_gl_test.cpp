// The shadow technique and the cloud shells drawn under Xvfb (Mesa llvmpipe)
// into an offscreen buffer: a box's shadow on a plane where the light puts
// it, the cloud map with and without the front shell, and the globe's disc
// under storm and fair clouds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Image>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Program>
#include <osg/ShapeDrawable>
#include <osgDB/ReadFile>
#include <osgShadow/ShadowedScene>
#include <osgTerrain/Layer>
#include <osgTerrain/TerrainTile>
#include <osgViewer/Viewer>

#include "globe/earth.h"
#include "platform/platform.h"
#include "sky/clouds/cloud_shells.h"
#include "globe/shadow/shadow_map_ex.h"
#include "support/gl_context.h"
#include "support/viewer_close.h"

using osgShadow::ShadowMapEx;

namespace {

constexpr int kSize = 200;
constexpr double kHalfExtent = 10.0;  // the view shows -10..10 in x and y

// A cloud image of the build, scaled down to keep the test quick.
osg::ref_ptr<osg::Image> cloudImage(const std::string& path) {
    osg::ref_ptr<osg::Image> image = osgDB::readRefImageFile(path);
    if (image.valid()) image->scaleImage(512, 256, 1);
    return image;
}

std::string buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/data/gfx/";
}

// The receivers' side of the technique as a scene's own shader would read it:
// white where lit, black in the casters' shadow (x, y outside the map: lit;
// depth beyond the map's far plane compares as the far plane).
const char* const kReceiverVertex = R"GLSL(
#version 120
varying vec4 eyePosition;
void main() {
    eyePosition = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = ftransform();
}
)GLSL";
const char* const kReceiverFragment = R"GLSL(
#version 120
uniform sampler2DShadow osgShadow_shadowTextureD;
uniform mat4 shadow_transform;
varying vec4 eyePosition;
void main() {
    vec4 m = shadow_transform * eyePosition;
    vec3 p = m.xyz / m.w;
    float lit = 1.0;
    if (all(greaterThanEqual(p.xy, vec2(0.0))) && all(lessThanEqual(p.xy, vec2(1.0))))
        lit = shadow2D(osgShadow_shadowTextureD, vec3(p.xy, min(p.z, 1.0))).r;
    gl_FragColor = vec4(vec3(lit), 1.0);
}
)GLSL";

osg::Geode* planeNode() {
    auto* geode = new osg::Geode;
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, -0.05f), 40.0f, 40.0f, 0.1f)));
    osg::ref_ptr<osg::Program> program = new osg::Program;
    program->addShader(new osg::Shader(osg::Shader::VERTEX, kReceiverVertex));
    program->addShader(new osg::Shader(osg::Shader::FRAGMENT, kReceiverFragment));
    geode->getOrCreateStateSet()->setAttributeAndModes(program.get());
    geode->setNodeMask(0x1);
    return geode;
}

// A viewer drawing into an offscreen context, its frame read back as RGBA.
class ShadowRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        gc_ = kst_test::makeOffscreenContext(kSize, kSize);
        if (!gc_.valid()) GTEST_SKIP() << "no OpenGL context on this display";
        viewer_ = new osgViewer::Viewer;
        viewer_->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        viewer_->setCameraManipulator(nullptr);
        viewer_->setLightingMode(osg::View::NO_LIGHT);
        osg::Camera* camera = viewer_->getCamera();
        camera->setGraphicsContext(gc_.get());
        camera->setViewport(0, 0, kSize, kSize);
        camera->setClearColor(osg::Vec4(0, 0, 0, 1));
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot_ = new osg::Image;
        shot_->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        camera->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        technique_ = new ShadowMapEx;
        technique_->setTextureSize(osg::Vec2s(256, 256));
        scene_ = new osgShadow::ShadowedScene;
        scene_->setShadowTechnique(technique_.get());
    }
    void TearDown() override {
        geo::closeViewer(viewer_, "the cloud shadow render test");
        gc_ = nullptr;
        KST::setGfxFolder(u"");
    }
    void start() {
        viewer_->setSceneData(scene_.get());
        viewer_->realize();
    }
    void frame() { viewer_->frame(); }
    int grey(int x, int y) const {
        const unsigned char* p = shot_->data(x, y);
        return (p[0] + p[1] + p[2]) / 3;
    }
    // The window column of a world x on the view's ortho projection.
    static int column(double x) { return int(std::lround((x + kHalfExtent) / (2 * kHalfExtent) * kSize - 0.5)); }

    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<osgViewer::Viewer> viewer_;
    osg::ref_ptr<osg::Image> shot_;
    osg::ref_ptr<ShadowMapEx> technique_;
    osg::ref_ptr<osgShadow::ShadowedScene> scene_;
};

// Reads a 2D texture back after the frame (RGBA floats).
struct TextureReadback : osg::Camera::DrawCallback {
    explicit TextureReadback(osg::Texture2D* texture) : texture(texture) {}
    void operator()(osg::RenderInfo& info) const override {
        osg::State& state = *info.getState();
        state.setActiveTextureUnit(0);
        texture->apply(state);
        pixels.assign(size_t(texture->getTextureWidth()) * texture->getTextureHeight() * 4, -1.0f);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
        state.haveAppliedTextureAttribute(0, texture.get());
    }
    osg::ref_ptr<osg::Texture2D> texture;
    mutable std::vector<float> pixels;
};

// Counts the draws of a camera's pass.
struct DrawCounter : osg::Camera::DrawCallback {
    void operator()(osg::RenderInfo&) const override { ++count; }
    mutable int count = 0;
};

bool finite(const osg::Uniform* u) {
    osg::Matrixf m;
    u->get(m);
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.ptr()[i])) return false;
    return true;
}

}  // namespace

TEST_F(ShadowRenderTest, BoxShadowLandsWhereTheLightPutsIt) {
    // A 2 x 2 x 2 box from z 2 to 4 over the plane z = 0, the sun 45 degrees up
    // in the +x direction: its shadow covers x -5 .. -1 (y -1 .. 1) on the plane.
    scene_->addChild(planeNode());
    osg::ref_ptr<osg::Geode> box = new osg::Geode;
    box->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 3), 2.0f)));
    box->setNodeMask(0x80);
    scene_->addChild(box.get());
    osg::ref_ptr<osg::LightSource> sun = new osg::LightSource;
    sun->getLight()->setPosition(osg::Vec4(1, 0, 1, 0));
    scene_->addChild(sun.get());
    osg::Camera* camera = viewer_->getCamera();
    camera->setProjectionMatrixAsOrtho(-kHalfExtent, kHalfExtent, -kHalfExtent, kHalfExtent, 1.0, 100.0);
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 50), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0));
    start();
    frame();
    frame();
    const int row = kSize / 2;
    // The shadow's far edge: the first dark column from the left.
    int edge = -1;
    for (int x = 0; x < kSize && edge < 0; ++x)
        if (grey(x, row) < 64) edge = x;
    EXPECT_NEAR(edge, column(-5.0), 2.0);
    EXPECT_LT(grey(column(-3.0), row), 64) << "inside the shadow";
    EXPECT_LT(grey(column(-3.0), row + column(0.6) - column(0.0)), 64);
    EXPECT_GT(grey(column(-3.0), row + column(2.0) - column(0.0)), 192) << "beside it";
    EXPECT_GT(grey(column(-7.0), row), 192) << "beyond it";
    EXPECT_GT(grey(column(5.0), row), 192) << "on the sun's side";

    box->setNodeMask(0x1);  // still drawn, no longer a caster
    frame();
    EXPECT_GT(grey(column(-3.0), row), 192) << "the shadow is gone";
    EXPECT_TRUE(finite(technique_->shadowTransformUniform.get()));
}

TEST_F(ShadowRenderTest, CloudMapWithAndWithoutTheFrontShell) {
    KST::setGfxFolder(utf8ToUtf16(buildGfx()).c_str());
    KST::Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<osg::Image> image = cloudImage(buildGfx() + "clouds/clouds_storm.jpg");
    ASSERT_TRUE(image.valid());
    osg::ref_ptr<osg::MatrixTransform> front = KST::createClouds(earth, image.get());
    osg::ref_ptr<osg::MatrixTransform> back = KST::createCloudBackFaces(earth, image.get());
    front->setNodeMask(0x8001);
    back->setNodeMask(0x1);
    scene_->addChild(back.get());
    scene_->addChild(front.get());
    osg::ref_ptr<osg::LightSource> sun = new osg::LightSource;
    sun->getLight()->setPosition(osg::Vec4(1, 0, 0.3f, 0));
    scene_->addChild(sun.get());
    osg::Camera* camera = viewer_->getCamera();
    camera->setProjectionMatrixAsPerspective(30.0, 1.0, 1e6, 1e8);
    camera->setViewMatrixAsLookAt(osg::Vec3d(2.6e7, 0, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    start();
    frame();  // the first traversal builds the maps
    osg::ref_ptr<TextureReadback> readback = new TextureReadback(technique_->cloudsShadowColorTexture.get());
    camera->setFinalDrawCallback(readback.get());
    frame();
    auto covered = [&] {
        int n = 0;
        for (size_t i = 3; i < readback->pixels.size(); i += 4) n += readback->pixels[i] > 0.1f;
        return n;
    };
    ASSERT_FALSE(readback->pixels.empty());
    EXPECT_GT(covered(), 256 * 256 / 20) << "the front shell's clouds in the map";
    EXPECT_TRUE(finite(technique_->cloudsShadowTransformUniform.get()));

    front->setNodeMask(0);  // only the back shell is left
    frame();
    EXPECT_EQ(covered(), 0) << "cleared";
    EXPECT_TRUE(finite(technique_->cloudsShadowTransformUniform.get()));
    EXPECT_TRUE(finite(technique_->shadowTransformUniform.get())) << "no caster at all";

    // Cleared once, the map stays so without its pass until a shell casts again.
    osg::ref_ptr<DrawCounter> cloudPasses = new DrawCounter;
    osg::ref_ptr<DrawCounter> casterPasses = new DrawCounter;
    technique_->cloudsShadowCamera->setInitialDrawCallback(cloudPasses.get());
    technique_->shadowCamera->setInitialDrawCallback(casterPasses.get());
    frame();
    frame();
    EXPECT_EQ(cloudPasses->count, 0) << "no clouds' pass while nothing casts";
    EXPECT_EQ(casterPasses->count, 0) << "no casters' pass without a caster";
    EXPECT_EQ(covered(), 0) << "still clear";
    osg::Matrixf outside;
    technique_->cloudsShadowTransformUniform->get(outside);
    EXPECT_EQ(outside, KST::outsideShadowTransform()) << "the receivers read no map";
    front->setNodeMask(0x8001);
    frame();
    EXPECT_EQ(cloudPasses->count, 1) << "drawn again with the front shell back";
    EXPECT_GT(covered(), 256 * 256 / 20);
}

TEST_F(ShadowRenderTest, StormCloudsBrightenTheGlobeMoreThanFairOnes) {
    KST::setGfxFolder(utf8ToUtf16(buildGfx()).c_str());
    KST::Earth earth{geo::MapNodeOptions{}};
    osg::ref_ptr<osg::Image> fair = cloudImage(buildGfx() + "clouds/clouds_fair.jpg");
    osg::ref_ptr<osg::Image> storm = cloudImage(buildGfx() + "clouds/clouds_storm.jpg");
    ASSERT_TRUE(fair.valid() && storm.valid());
    osg::ref_ptr<osg::MatrixTransform> front = KST::createClouds(earth, fair.get());
    front->setNodeMask(0x8001);
    // The globe under the clouds: a dark sphere.
    osg::ref_ptr<osg::Geode> globe = new osg::Geode;
    globe->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), 6.37e6f)));
    globe->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    static_cast<osg::ShapeDrawable*>(globe->getDrawable(0))->setColor(osg::Vec4(0.05f, 0.1f, 0.2f, 1));
    globe->setNodeMask(0x1);
    scene_->addChild(globe.get());
    scene_->addChild(front.get());
    osg::Camera* camera = viewer_->getCamera();
    camera->setProjectionMatrixAsPerspective(40.0, 1.0, 1e6, 1e8);
    camera->setViewMatrixAsLookAt(osg::Vec3d(2.6e7, 0, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    start();
    auto discMean = [&] {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double dx = x - kSize / 2 + 0.5, dy = y - kSize / 2 + 0.5;
                if (dx * dx + dy * dy > 0.25 * (kSize * 0.35) * (kSize * 0.35)) continue;
                sum += grey(x, y);
                ++n;
            }
        return sum / n;
    };
    frame();
    const double fairMean = discMean();
    osgTerrain::TerrainTile* tile = dynamic_cast<osgTerrain::TerrainTile*>(front->getChild(0));
    ASSERT_NE(tile, nullptr);
    static_cast<osgTerrain::ImageLayer*>(tile->getColorLayer(0))->setImage(storm.get());
    tile->getColorLayer(0)->dirty();
    tile->setDirty(true);
    frame();
    const double stormMean = discMean();
    EXPECT_GT(stormMean, fairMean + 20.0) << "fair " << fairMean << ", storm " << stormMean;
    EXPECT_GT(fairMean, 20.0) << "fair clouds still show";
}
