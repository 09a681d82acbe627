// The globe's render pipeline on a real preview window under Xvfb: the tree
// of the scene, frames rendered through the post-processing into a capture
// buffer, the HUD on top, the paging wait's bound and the camera's terrain
// check. The effect nodes of the sky and water library are absent (empty
// hooks), as they are until that library fills them.
#include <chrono>
#include <thread>

#include <osg/AutoTransform>
#include <osg/GLExtensions>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightSource>
#include <osg/MatrixTransform>
#include <osg/Projection>
#include <osg/Texture2D>
#include <osgShadow/ShadowedScene>
#include <osgUtil/CullVisitor>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "earth_scene_fixture.h"
#include "globe/camera/manipulator.h"
#include "globe/scene.h"
#include "scene/object.h"

namespace kst_test {
namespace {

class SceneFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ok());
        KST::GraphicsSettings::level = 0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(true, false));
        earth_ = new Earth(options);
        KST::theEarth = earth_;
        KST::earthServices.createScene = KST::createSceneService;
        rendererClass_ = earth_->initGraphics(&window_.preview, antialiasMode());
        ASSERT_GE(rendererClass_, 1);
    }
    // The preview's antialiasing mode (0: no samples).
    virtual int antialiasMode() const { return 0; }
    void TearDown() override {
        KST::earthServices.createScene = nullptr;
        KST::pagerBusyCheck = KST::databasePagerBusy;
        KST::theEarth = nullptr;
        delete earth_;
    }
    // A screen-fixed square of the colour at the top left of the window.
    void addHudSquare(const osg::Vec4& colour, float side) {
        osg::ref_ptr<osg::Geometry> quad = KST::newTexturedQuadGeometry(
            osg::Vec3f(0, kHeight - side, 0), osg::Vec3f(side, 0, 0), osg::Vec3f(0, side, 0), 0, 0, 1, 1);
        osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
        c->push_back(colour);
        quad->setColorArray(c.get(), osg::Array::BIND_OVERALL);
        quad->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(quad.get());
        earth_->hudCamera->addChild(geode.get());
    }
    // The scene as a uniform colour: the globe hidden, the main camera clearing to it.
    void showPlainColour(const osg::Vec4& colour) {
        earth_->mapNode->setNodeMask(0);
        earth_->mainView->getCamera()->setClearColor(colour);
    }
    std::vector<uint8_t> render(int w = kWidth, int h = kHeight, int mode = 0, int field = 0) {
        std::vector<uint8_t> buffer(size_t(w) * h * 3, 0x11);
        EXPECT_EQ(earth_->renderFrame(buffer.data(), w, h, mode, field, false), 1);
        return buffer;
    }

    GfxFolderScope gfx_;
    PreviewWindowScope window_;
    Earth* earth_ = nullptr;
    int rendererClass_ = 0;
};

TEST_F(SceneFrameTest, TreeOrdersMasksAndBins) {
    EXPECT_EQ(rendererClass_, KST::sceneRendererClass(KST::getRendererName()));
    EXPECT_EQ(earth_->createScene(earth_->mainView->getCamera()->getGraphicsContext()), 0) << "built once";
    ASSERT_EQ(earth_->viewer->getNumViews(), 2u);
    EXPECT_EQ(earth_->viewer->getView(0), earth_->postView.get());
    EXPECT_EQ(earth_->mainView->getName(), "MainView");
    EXPECT_FALSE(earth_->manipulator->getSettings()->getThrowingEnabled());

    osg::Group* root = earth_->mainView->getSceneData()->asGroup();
    ASSERT_EQ(root->getNumChildren(), 2u);
    osg::Group* world = root->getChild(0)->asGroup();
    EXPECT_EQ(root->getChild(1), earth_->staticOverlay.get());
    ASSERT_EQ(world->getNumChildren(), 2u) << "sky camera and shadowed scene (no reflection camera without the ocean)";
    EXPECT_EQ(world->getChild(0), earth_->skyCamera.get());
    EXPECT_EQ(world->getChild(1), earth_->shadowedScene.get());
    const osg::Node* expected[] = {earth_->routeGroup.get(), earth_->objectsGroup.get(),
                                   earth_->routeSecondaryGroup.get(), earth_->mapRoot.get(),
                                   earth_->ocean.get(), earth_->dynamicSunLight.get(), earth_->flareCamera.get()};
    ASSERT_EQ(earth_->shadowedScene->getNumChildren(), std::size(expected));
    for (unsigned i = 0; i < std::size(expected); ++i) EXPECT_EQ(earth_->shadowedScene->getChild(i), expected[i]) << i;
    EXPECT_EQ(earth_->objectsGroup->getNumParents(), 2u) << "shadowed scene and reflection group";
    EXPECT_EQ(earth_->shadowedScene->getReceivesShadowTraversalMask(), 0xFF0000u);
    EXPECT_EQ(earth_->shadowedScene->getCastsShadowTraversalMask(), 0xFF00u);
    for (const osg::Node* n : {static_cast<const osg::Node*>(earth_->dynamicSunLight.get()),
                               static_cast<const osg::Node*>(earth_->staticSunLight.get())})
        EXPECT_EQ(n->getNodeMask(), 0xFFFFFFFFu & ~0x80u);
    // The ocean is no shadow caster either: the shadow cameras skip its passes.
    EXPECT_EQ(earth_->ocean->getNodeMask(), 0xFFFFFFFFu & ~0x80u & ~0xFF00u);
    EXPECT_EQ(earth_->flareCamera->getNodeMask(), 0x800000u);
    EXPECT_EQ(KST::getShadowNodeMask(), 0x7E7E00u);

    struct CameraCase {
        const osg::Camera* camera;
        osg::Camera::RenderOrder order;
        int number;
        int bin;  // 0: none set
    };
    const CameraCase cameras[] = {
        {earth_->skyCamera.get(), osg::Camera::NESTED_RENDER, -10, 0},
        {earth_->flareCamera.get(), osg::Camera::NESTED_RENDER, 2, 900},
        {earth_->postCamera.get(), osg::Camera::POST_RENDER, 0, 0},
        {earth_->blurCamera.get(), osg::Camera::POST_RENDER, 1, 0},
        {earth_->hudCamera.get(), osg::Camera::POST_RENDER, 3, 1000},
        {earth_->staticOverlayCamera.get(), osg::Camera::PRE_RENDER, 0, 0},
    };
    for (const CameraCase& c : cameras) {
        ASSERT_NE(c.camera, nullptr);
        EXPECT_EQ(c.camera->getRenderOrder(), c.order);
        EXPECT_EQ(c.camera->getRenderOrderNum(), c.number);
        if (c.bin) {
            EXPECT_EQ(c.camera->getStateSet()->getBinNumber(), c.bin);
        }
    }
    osg::Group* post = earth_->postView->getSceneData()->asGroup();
    ASSERT_EQ(post->getNumChildren(), 4u);
    EXPECT_EQ(post->getChild(1), earth_->blurCamera.get());
    EXPECT_EQ(post->getChild(3), earth_->hudCamera.get());
    const osg::Camera* finalBlur = post->getChild(2)->asCamera();
    ASSERT_NE(finalBlur, nullptr);
    EXPECT_EQ(finalBlur->getRenderOrderNum(), 2);
    EXPECT_TRUE(finalBlur->getBufferAttachmentMap().empty()) << "draws into the window";
    EXPECT_EQ(earth_->hudCamera->getChild(0), earth_->staticOverlay.get());
    EXPECT_EQ(earth_->hudCamera->getChild(1), earth_->staticSunLight.get());
    EXPECT_EQ(earth_->sunNode->getNodeMask(), 1u) << "the sun image found beside the data folder, not the working folder";
}

TEST_F(SceneFrameTest, HudColourArrivesTopLeftAsBlueGreenRed) {
    addHudSquare(osg::Vec4(1.0f, 0.5f, 0.25f, 1.0f), 20);
    const std::vector<uint8_t> b = render();
    const uint8_t* topLeft = &b[(size_t(2) * kWidth + 2) * 3];
    EXPECT_NEAR(topLeft[0], 64, 2);
    EXPECT_NEAR(topLeft[1], 128, 2);
    EXPECT_NEAR(topLeft[2], 255, 2);
    const uint8_t* bottomLeft = &b[(size_t(kHeight - 3) * kWidth + 2) * 3];
    EXPECT_NE(bottomLeft[2], 255) << "the square is not at the bottom";
}

// A frame uploads the pictures of what it draws, not of the whole scene: a
// textured square out of the HUD's view gets no texture object from the
// first frame (nor from later ones while it stays out), one in view does.
TEST_F(SceneFrameTest, FramesUploadOnlyThePicturesTheyDraw) {
    auto square = [this](float x) {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        std::fill_n(image->data(), 4, 0xFF);
        osg::ref_ptr<osg::Texture2D> texture = new osg::Texture2D(image.get());
        texture->setUnRefImageDataAfterApply(false);
        osg::ref_ptr<osg::Geometry> quad = KST::newTexturedQuadGeometry(
            osg::Vec3f(x, 0, 0), osg::Vec3f(10, 0, 0), osg::Vec3f(0, 10, 0), 0, 0, 1, 1);
        quad->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(quad.get());
        earth_->hudCamera->addChild(geode.get());
        return texture;
    };
    const osg::ref_ptr<osg::Texture2D> shown = square(10.0f), away = square(float(kWidth) * 40.0f);
    const unsigned context = earth_->mainView->getCamera()->getGraphicsContext()->getState()->getContextID();
    for (int frame = 0; frame < 2; ++frame) {
        render();
        EXPECT_NE(shown->getTextureObject(context), nullptr) << "frame " << frame;
        EXPECT_EQ(away->getTextureObject(context), nullptr) << "frame " << frame;
    }
}

TEST_F(SceneFrameTest, UniformImageComesThroughResolveAndBlur) {
    showPlainColour(osg::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    for (int16_t dof : {0, 1}) {
        earth_->dofEnabled = dof;
        const std::vector<uint8_t> b = render();
        for (const int* xy : {(const int[]){0, 0}, (const int[]){80, 60}, (const int[]){159, 119}}) {
            const uint8_t* p = &b[(size_t(xy[1]) * kWidth + xy[0]) * 3];
            EXPECT_NEAR(p[0], 153, 1) << "dof " << dof;
            EXPECT_NEAR(p[1], 102, 1);
            EXPECT_NEAR(p[2], 51, 1);
        }
    }
}

// The program's own choice of samples, four where the display offers them,
// as the preview draws.
class SceneFrameSamplesTest : public SceneFrameTest {
protected:
    int antialiasMode() const override { return 1; }
};

// Through the multisampled main target the frame shows the mean of each
// pixel's samples: a uniform image keeps its colour (a resolve that counted
// more samples than the target holds would darken it, one that counted fewer
// would not), and a pixel that a white area's edge crosses a quarter of the
// way in takes as many quarters of white as it has samples in the area, from
// the sample positions the driver reports, in the main scene and among the
// screen-fixed objects alike.
TEST_F(SceneFrameSamplesTest, FramesShowTheMeanOfEachPixelsSamples) {
    const int samples = earth_->numSamples;
    if (samples < 2) GTEST_SKIP() << "no multisampled context on this display";
    showPlainColour(osg::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    for (int16_t dof : {0, 1}) {
        earth_->dofEnabled = dof;
        const std::vector<uint8_t> b = render();
        for (const int* xy : {(const int[]){0, 0}, (const int[]){80, 60}, (const int[]){159, 119}}) {
            const uint8_t* p = &b[(size_t(xy[1]) * kWidth + xy[0]) * 3];
            EXPECT_NEAR(p[0], 153, 1) << "dof " << dof << " at " << xy[0] << ", " << xy[1];
            EXPECT_NEAR(p[1], 102, 1);
            EXPECT_NEAR(p[2], 51, 1);
        }
    }
    earth_->dofEnabled = 0;

    // White from x = 80.25 to the window's right edge, in window pixels,
    // drawn in the main scene or as a screen-fixed object (which depth of
    // field leaves sharp); the background black.
    constexpr float kEdgeX = 80.25f;
    showPlainColour(osg::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    osg::ref_ptr<osg::Projection> area = new osg::Projection(osg::Matrixd::ortho2D(0.0, kWidth, 0.0, kHeight));
    osg::ref_ptr<osg::MatrixTransform> absolute = new osg::MatrixTransform;
    absolute->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    area->addChild(absolute.get());
    osg::ref_ptr<osg::Geometry> quad = KST::newTexturedQuadGeometry(
        osg::Vec3f(kEdgeX, 0, 0), osg::Vec3f(kWidth - kEdgeX, 0, 0), osg::Vec3f(0, kHeight, 0), 0, 0, 1, 1);
    osg::ref_ptr<osg::Vec4Array> white = new osg::Vec4Array;
    white->push_back(osg::Vec4(1, 1, 1, 1));
    quad->setColorArray(white.get(), osg::Array::BIND_OVERALL);
    osg::StateSet* qs = quad->getOrCreateStateSet();
    for (GLenum mode : {GLenum(GL_LIGHTING), GLenum(GL_DEPTH_TEST), GLenum(GL_CULL_FACE), GLenum(GL_BLEND)})
        qs->setMode(mode, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    absolute->addChild(geode.get());

    // The sample positions of the main colour target, bound alone to a
    // framebuffer of the test's own (the window holds one sample a pixel).
    render();
    osg::Camera* mainCamera = earth_->mainView->getCamera();
    osg::GraphicsContext* gc = mainCamera->getGraphicsContext();
    ASSERT_TRUE(gc->makeCurrent());
    const unsigned contextId = gc->getState()->getContextID();
    osg::GLExtensions* ext = osg::GLExtensions::Get(contextId, true);
    ASSERT_TRUE(ext->glGetMultisamplefv);
    const auto colour = mainCamera->getBufferAttachmentMap().find(osg::Camera::COLOR_BUFFER);
    ASSERT_NE(colour, mainCamera->getBufferAttachmentMap().end());
    const osg::Texture::TextureObject* target = colour->second._texture->getTextureObject(contextId);
    ASSERT_NE(target, nullptr);
    GLuint framebuffer = 0;
    ext->glGenFramebuffers(1, &framebuffer);
    ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer);
    ext->glFramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D_MULTISAMPLE, target->id(), 0);
    int inside = 0;
    for (int i = 0; i < samples; ++i) {
        GLfloat position[2] = {0, 0};
        ext->glGetMultisamplefv(GL_SAMPLE_POSITION, GLuint(i), position);
        if (80.0f + position[0] > kEdgeX) ++inside;
    }
    ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    ext->glDeleteFramebuffers(1, &framebuffer);
    ASSERT_GT(inside, 0) << "the edge must cross some of the pixel's samples";
    ASSERT_LT(inside, samples);
    const struct {
        const char* name;
        osg::Group* parent;
        int16_t dof;
    } kCases[] = {{"main scene", earth_->mainView->getSceneData()->asGroup(), 0},
                  {"screen-fixed", earth_->hudCamera.get(), 0},
                  {"screen-fixed over depth of field", earth_->hudCamera.get(), 1}};
    const double expected = 255.0 * inside / samples;
    for (const auto& c : kCases) {
        c.parent->addChild(area.get());
        earth_->dofEnabled = c.dof;
        const std::vector<uint8_t> b = render();
        c.parent->removeChild(area.get());
        for (int row : {10, 60, 110}) {
            const uint8_t* p = &b[(size_t(row) * kWidth + 80) * 3];
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p[k], expected, 1.0) << c.name << ", row " << row << ", " << inside << " of " << samples;
            EXPECT_EQ(p[-3], 0) << c.name << ": the pixel left of the edge's";
            EXPECT_EQ(p[3], 255) << c.name << ": the pixel right of the edge's";
        }
    }
    earth_->dofEnabled = 0;

    // The samples are the targets' own: the window holds one a pixel, which
    // spares it a resolve of its own at every swap.
    ASSERT_TRUE(gc->makeCurrent());
    GLint windowSampleBuffers = -1;
    ext->glBindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &windowSampleBuffers);
    EXPECT_EQ(windowSampleBuffers, 0);
    EXPECT_EQ(gc->getTraits()->samples, unsigned(samples)) << "the traits keep the samples asked for";
}

// An area given in parts of the view (0..1 both ways) of one colour, unlit.
osg::Node* newViewArea(float left, float right, const osg::Vec4& colour) {
    auto* unit = new osg::Projection(osg::Matrixd::ortho2D(0.0, 1.0, 0.0, 1.0));
    osg::ref_ptr<osg::MatrixTransform> absolute = new osg::MatrixTransform;
    absolute->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    unit->addChild(absolute.get());
    osg::ref_ptr<osg::Geometry> quad = KST::newTexturedQuadGeometry(
        osg::Vec3f(left, 0, 0), osg::Vec3f(right - left, 0, 0), osg::Vec3f(0, 1, 0), 0, 0, 1, 1);
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    c->push_back(colour);
    quad->setColorArray(c.get(), osg::Array::BIND_OVERALL);
    for (GLenum mode : {GLenum(GL_LIGHTING), GLenum(GL_DEPTH_TEST), GLenum(GL_CULL_FACE)})
        quad->getOrCreateStateSet()->setMode(mode, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(quad.get());
    absolute->addChild(geode.get());
    return unit;
}

// The passes that draw into the main targets follow them when the view is
// resized: at a new size and at the old again, with and without depth of
// field, a screen-fixed area over the view's left quarter, the plain image
// and a white area of the main scene over the right half each stand where
// they are set, 12 pixels either side of the half's edge.
TEST_F(SceneFrameSamplesTest, PassesIntoTheMainTargetsFollowAResizedView) {
    if (earth_->numSamples < 2) GTEST_SKIP() << "no multisampled context on this display";
    showPlainColour(osg::Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    earth_->hudCamera->addChild(newViewArea(0.0f, 0.25f, osg::Vec4(1.0f, 0.5f, 0.25f, 1.0f)));
    earth_->mainView->getSceneData()->asGroup()->addChild(newViewArea(0.5f, 1.0f, osg::Vec4(1, 1, 1, 1)));
    osg::GraphicsContext* gc = earth_->mainView->getCamera()->getGraphicsContext();
    for (const int* size : {(const int[]){120, 90}, (const int[]){kWidth, kHeight}}) {
        gc->resized(0, 0, size[0], size[1]);
        earth_->resizeViewTargets(size[0], size[1]);
        for (int16_t dof : {0, 1}) {
            earth_->dofEnabled = dof;
            render(size[0], size[1]);
            const std::vector<uint8_t> b = render(size[0], size[1]);
            const size_t row = size_t(size[1] / 2) * size[0];
            const uint8_t* hud = &b[(row + 2) * 3];
            const uint8_t* plain = &b[(row + size[0] / 2 - 12) * 3];
            const uint8_t* white = &b[(row + size[0] / 2 + 12) * 3];
            const std::string at = std::to_string(size[0]) + " x " + std::to_string(size[1]) + ", dof " + std::to_string(dof);
            EXPECT_NEAR(hud[0], 64, 2) << at;
            EXPECT_NEAR(hud[2], 255, 2) << at;
            EXPECT_NEAR(plain[0], 153, 1) << at;
            EXPECT_NEAR(plain[2], 51, 1) << at;
            EXPECT_NEAR(white[0], 255, 1) << at;
        }
    }
    earth_->dofEnabled = 0;
}

TEST_F(SceneFrameTest, SmallLargeAndNullCaptures) {
    addHudSquare(osg::Vec4(0.0f, 1.0f, 0.0f, 1.0f), float(kHeight));  // the left 120 columns green
    const std::vector<uint8_t> small = render(4, 2);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(small[size_t(i) * 3 + 1], 255) << i;

    // Larger than the window: the drawn part only, the rest untouched.
    const std::vector<uint8_t> large = render(kWidth + 8, kHeight + 4);
    EXPECT_EQ(large[(size_t(0) * (kWidth + 8) + 1) * 3 + 1], 0x11) << "top rows above the drawn image";
    EXPECT_EQ(large[(size_t(kHeight + 3) * (kWidth + 8) + 1) * 3 + 1], 255);
    EXPECT_EQ(large[(size_t(kHeight + 3) * (kWidth + 8) + kWidth + 2) * 3], 0x11) << "columns right of it";

    std::vector<uint8_t> kept(30, 0x22);
    EXPECT_EQ(earth_->renderFrame(nullptr, 0, 0, 0, 0, false), 1);
    EXPECT_EQ(KST::frameCaptureTarget.buffer, nullptr);
    EXPECT_EQ(render(4, 2)[1], 255) << "a later call captures again";

    // An odd height in a field mode stays inside the buffer (sanitizers watch).
    const std::vector<uint8_t> odd = render(kWidth, 7, 1, 0);
    EXPECT_EQ(odd[(size_t(1) * kWidth + 1) * 3 + 1], 255);
    EXPECT_EQ(odd[(size_t(0) * kWidth + 1) * 3 + 1], 0x11);
}

// A capture reads the window back through one buffer kept from frame to
// frame: sized for the first capture of a size and again only when the drawn
// size changes, and every capture is the frame's own picture (the view's
// colour changes from one capture to the next).
TEST_F(SceneFrameTest, CapturesKeepTheirReadBackBufferWhileTheSizeStays) {
    const struct {
        int w, h;
        uint64_t sized;   // buffers sized by the capture
    } kCaptures[] = {{kWidth, kHeight, 1}, {kWidth, kHeight, 0}, {kWidth, kHeight, 0}, {4, 2, 1}, {4, 2, 0},
                     {kWidth + 8, kHeight + 4, 1}, {kWidth, kHeight, 0}, {kWidth, kHeight / 2, 1}};
    render(kWidth, kHeight / 2);  // a size none of the cases starts with
    int i = 0;
    for (const auto& c : kCaptures) {
        const float red = (i++ % 2) ? 0.8f : 0.2f;
        showPlainColour(osg::Vec4(red, 0.4f, 0.6f, 1.0f));
        const uint64_t sized = KST::frameCaptureBuffersSized, taken = KST::frameCapturesTaken;
        const std::vector<uint8_t> b = render(c.w, c.h);
        EXPECT_EQ(KST::frameCapturesTaken - taken, 1u) << c.w << " x " << c.h;
        EXPECT_EQ(KST::frameCaptureBuffersSized - sized, c.sized) << c.w << " x " << c.h;
        // The bottom row is the window's; the first column and the last drawn one.
        for (int x : {0, std::min(c.w, kWidth) - 1}) {
            const uint8_t* p = &b[(size_t(c.h - 1) * c.w + x) * 3];
            EXPECT_NEAR(p[2], red * 255.0f, 1.5f) << c.w << " x " << c.h << ", column " << x;
            EXPECT_NEAR(p[1], 102, 1) << c.w << " x " << c.h << ", column " << x;
        }
    }
}

TEST_F(SceneFrameTest, PagingWaitEndsWithinItsBound) {
    KST::pagerBusyCheck = [](osgDB::DatabasePager*) { return true; };
    earth_->pagingWaitMaxFrames = 5;
    earth_->pagingWaitMaxSeconds = 2.0;
    std::vector<uint8_t> b(size_t(kWidth) * kHeight * 3);
    // Counted in frames, not seconds: on a loaded machine one frame may take
    // longer than the whole bound.
    const unsigned framesAtStart = earth_->viewer->getFrameStamp()->getFrameNumber();
    EXPECT_EQ(earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, true), 1);
    EXPECT_LE(earth_->viewer->getFrameStamp()->getFrameNumber(), framesAtStart + 5 + 1)
        << "at most the bound's frames and the last one";
    EXPECT_TRUE(earth_->pagingIncomplete);
    earth_->pagingIncomplete = false;
    const unsigned framesBefore = earth_->viewer->getFrameStamp()->getFrameNumber();
    earth_->pagingWaitMaxFrames = 1000;
    earth_->pagingWaitMaxSeconds = 0.2;
    EXPECT_EQ(earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, true), 1);
    EXPECT_GT(earth_->viewer->getFrameStamp()->getFrameNumber(), framesBefore + 1) << "frames drawn while waiting";
    EXPECT_TRUE(earth_->pagingIncomplete) << "a wait ended at its bounds leaves the frame marked";

    // Past the bounds every further frame asks whether to wait on: three yes, then no.
    static int asks;
    asks = 0;
    earth_->pagingIncomplete = false;
    earth_->pagingWaitMaxFrames = 2;
    earth_->pagingWaitMaxSeconds = 1000.0;
    earth_->pagingWaitGoOn = [] { return ++asks <= 3; };
    const unsigned framesAsked = earth_->viewer->getFrameStamp()->getFrameNumber();
    EXPECT_EQ(earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, true), 1);
    EXPECT_EQ(asks, 4);
    EXPECT_GE(earth_->viewer->getFrameStamp()->getFrameNumber(), framesAsked + 2 + 3 + 1) << "the bound's frames, "
                                                                                             "three more, the last";
    EXPECT_TRUE(earth_->pagingIncomplete);
    // An idle pager: the frame is complete and nothing is asked.
    KST::pagerBusyCheck = [](osgDB::DatabasePager*) { return false; };
    earth_->pagingIncomplete = false;
    EXPECT_EQ(earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, true), 1);
    EXPECT_EQ(asks, 4);
    EXPECT_FALSE(earth_->pagingIncomplete);
    earth_->pagingWaitGoOn = nullptr;
}

TEST_F(SceneFrameTest, EyeBelowTheTerrainIsLifted) {
    earth_->elevationPool = new geo::ElevationPool([](double, double, unsigned, float& h) {
        h = 500.0f;
        return true;
    });
    earth_->renderFrame(nullptr, 0, 0, 0, 0, false);
    earth_->manipulator->setEyeAltitude(100.0, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);   // the height comes from a thread
    while (earth_->manipulator->getEyeAltitude() < 599.0 && std::chrono::steady_clock::now() < end) {
        earth_->frame(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NEAR(earth_->manipulator->getEyeAltitude(), 600.0, 1.0);
}

TEST_F(SceneFrameTest, ClockAndPixelAspect) {
    earth_->stopClock();
    earth_->simulationTime = 42.0;
    earth_->renderFrame(nullptr, 0, 0, 0, 0, false);
    earth_->renderFrame(nullptr, 0, 0, 0, 0, false);
    EXPECT_EQ(earth_->simulationTime, 42.0);
    EXPECT_EQ(earth_->lastReferenceTime, earth_->viewer->getFrameStamp()->getReferenceTime());

    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    earth_->setPixelAspectRatio(0.0f);
    EXPECT_EQ(earth_->getPixelAspectRatio(), 1.0f);
    earth_->setPixelAspectRatio(2.0f);
    earth_->mainView->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    EXPECT_NEAR(aspect, double(kWidth) / kHeight / 2.0, 1e-5);
    EXPECT_NEAR(fovy, 30.0, 1e-3);

    earth_->setScreenSize(640, 360);
    osg::Vec2f size;
    earth_->screenSizeUniform->get(size);
    EXPECT_EQ(size, osg::Vec2f(640, 360));
    earth_->renderFrame(nullptr, 0, 0, 0, 0, false);
    earth_->screenSizeUniform->get(size);
    EXPECT_EQ(size, osg::Vec2f(640, 360)) << "zero sizes leave it";
}

TEST_F(SceneFrameTest, SunDiscFollowsTheLight) {
    earth_->dynamicSunLight->getLight()->setPosition(osg::Vec4(0, 0, 1.46e11f, 0));
    KST::SunCallback callback(earth_);
    osg::NodeVisitor visitor;
    callback(earth_->sunNode.get(), &visitor);
    const osg::Vec3d p = dynamic_cast<osg::AutoTransform*>(earth_->sunNode.get())->getPosition();
    EXPECT_EQ(p, osg::Vec3d(0, 0, 146000003072.0));
}

TEST_F(SceneFrameTest, DropShadowFallsDownRightAndAlphaZeroHidesIt) {
    showPlainColour(osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    // A red square at 40..60 x 40..60 (window pixels from the bottom) and its
    // shadow copy under the overlay camera, as the registry hangs them.
    osg::ref_ptr<osg::Geometry> quad = KST::newTexturedQuadGeometry(osg::Vec3f(40, 40, 0), osg::Vec3f(20, 0, 0),
                                                                    osg::Vec3f(0, 20, 0), 0, 0, 1, 1);
    osg::ref_ptr<osg::Vec4Array> red = new osg::Vec4Array;
    red->push_back(osg::Vec4(1, 0, 0, 1));
    quad->setColorArray(red.get(), osg::Array::BIND_OVERALL);
    quad->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Geode> object = new osg::Geode;
    object->addDrawable(quad.get());
    earth_->hudCamera->addChild(object.get());
    osg::ref_ptr<osg::Group> copy = new osg::Group;
    copy->addChild(object.get());
    copy->setCullCallback(new KST::StaticObjectOffsetCallback(earth_));
    earth_->staticOverlayCamera->addChild(copy.get());

    // Counts the overlay camera's pictures of the shifted copies.
    struct DrawCounter : osg::Camera::DrawCallback {
        void operator()(osg::RenderInfo&) const override { ++draws; }
        mutable int draws = 0;
    };
    osg::ref_ptr<DrawCounter> copies = new DrawCounter;
    earth_->staticOverlayCamera->setInitialDrawCallback(copies.get());

    auto grey = [&](const std::vector<uint8_t>& b, int x, int y) { return int(b[(size_t(kHeight - 1 - y) * kWidth + x) * 3]); };
    render();
    copies->draws = 0;
    const std::vector<uint8_t> shadowed = render();
    EXPECT_EQ(copies->draws, 1) << "the shifted copies drawn once a frame";
    earth_->staticOverlayCamera->setInitialDrawCallback(nullptr);
    // Where all nine softening samples fall inside the copy, the alpha of 0.5
    // darkens the background (the sky, where the globe is not) once: 204 -> 102.
    EXPECT_NEAR(grey(shadowed, 61, 45), 102, 4) << "right of the square, inside its shadow";
    EXPECT_LT(grey(shadowed, 62, 38), 160) << "below right of the square: in its shadow";
    EXPECT_LT(grey(shadowed, 45, 38), 160);
    EXPECT_NEAR(grey(shadowed, 62, 62), 204, 3) << "above right: no shadow";
    EXPECT_NEAR(grey(shadowed, 38, 45), 204, 3) << "left: no shadow";
    EXPECT_NEAR(grey(shadowed, 66, 38), 204, 3) << "past the 3.5 pixel shift (and its softening)";

    earth_->setStaticShadowAlpha(0.0f);
    const std::vector<uint8_t> plain = render();
    EXPECT_NEAR(grey(plain, 62, 38), 204, 3) << "alpha 0 switches the pass off";
    EXPECT_EQ(earth_->staticOverlay->getNodeMask(), 0u);
}

// The drop shadow's quad lies over the part of the view the shifted copies
// reach (their box, shifted, and the softening's texels about it), no longer
// over the whole view, and the picture is byte for byte the one of the quad
// over the whole view: a shadow cast down to the right by the default offset,
// one cast far up to the left, and one of a copy without bounds, for which
// the quad covers the whole view.
TEST_F(SceneFrameTest, DropShadowQuadCoversOnlyWhatTheCopiesReach) {
    showPlainColour(osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    osg::ref_ptr<osg::Geometry> square = KST::newTexturedQuadGeometry(osg::Vec3f(40, 40, 0), osg::Vec3f(20, 0, 0),
                                                                      osg::Vec3f(0, 20, 0), 0, 0, 1, 1);
    osg::ref_ptr<osg::Vec4Array> red = new osg::Vec4Array;
    red->push_back(osg::Vec4(1, 0, 0, 1));
    square->setColorArray(red.get(), osg::Array::BIND_OVERALL);
    square->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Geode> object = new osg::Geode;
    object->addDrawable(square.get());
    earth_->hudCamera->addChild(object.get());
    osg::ref_ptr<osg::Group> copy = new osg::Group;
    copy->addChild(object.get());
    copy->setCullCallback(new KST::StaticObjectOffsetCallback(earth_));
    earth_->staticOverlayCamera->addChild(copy.get());
    // The shadow's quad: the first geometry of the overlay's first child.
    auto* overlay = dynamic_cast<osg::Group*>(earth_->staticOverlay.get());
    ASSERT_TRUE(overlay && overlay->getNumChildren() > 0);
    osg::Node* quadNode = overlay->getChild(0);
    osg::Geometry* shadowQuad = KST::staticOverlayQuad(overlay);
    ASSERT_NE(shadowQuad, nullptr);
    auto* corners = dynamic_cast<osg::Vec3Array*>(shadowQuad->getVertexArray());
    ASSERT_TRUE(corners && corners->size() == 4);
    const auto quadBox = [&] {
        osg::BoundingBox b;
        for (const osg::Vec3& c : *corners) b.expandBy(c);
        return b;
    };
    // The square's box in the unit square of the view, shifted.
    const auto shiftedSquare = [&](const osg::Vec3d& shift) {
        const osg::Matrixd& p = earth_->staticOverlayCamera->getProjectionMatrix();
        const osg::Vec3d lo = (osg::Vec3d(40, 40, 0) + shift) * p, hi = (osg::Vec3d(60, 60, 0) + shift) * p;
        return osg::BoundingBox((lo.x() + 1) / 2, (lo.y() + 1) / 2, 0, (hi.x() + 1) / 2, (hi.y() + 1) / 2, 0);
    };
    osg::ref_ptr<osg::Geode> unbounded = new osg::Geode;  // a drawable without bounds
    osg::ref_ptr<osg::Geometry> empty = new osg::Geometry;
    empty->setInitialBound(osg::BoundingBox());
    unbounded->addDrawable(empty.get());
    const struct {
        const char* name;
        double offset, direction;
        bool bounded;
    } kCases[] = {{"down right by the default offset", 5.0, 135.0, true},
                  {"far up left", 30.0, 315.0, true},
                  {"a copy without bounds", 5.0, 135.0, false}};
    const double texel = 1.0 / 1024.0;
    for (const auto& c : kCases) {
        earth_->setStaticShadowOffset(c.offset);
        earth_->setStaticLightDirection(c.direction);
        if (!c.bounded) earth_->staticOverlayCamera->addChild(unbounded.get());
        render();
        const std::vector<uint8_t> limited = render();
        const osg::BoundingBox drawn = quadBox();
        if (c.bounded) {
            const osg::BoundingBox reach = shiftedSquare(KST::staticShadowShift(c.offset, c.direction));
            EXPECT_LE(drawn.xMin(), reach.xMin() - 2 * texel) << c.name;
            EXPECT_LE(drawn.yMin(), reach.yMin() - 2 * texel) << c.name;
            EXPECT_GE(drawn.xMax(), reach.xMax() + 2 * texel) << c.name;
            EXPECT_GE(drawn.yMax(), reach.yMax() + 2 * texel) << c.name;
            EXPECT_LT((drawn.xMax() - drawn.xMin()) * (drawn.yMax() - drawn.yMin()), 0.25) << c.name;
        } else {
            EXPECT_EQ(drawn.xMin(), 0.0f) << c.name;
            EXPECT_EQ(drawn.yMin(), 0.0f) << c.name;
            EXPECT_EQ(drawn.xMax(), 1.0f) << c.name;
            EXPECT_EQ(drawn.yMax(), 1.0f) << c.name;
        }
        // The quad over the whole view, its corners where they were made.
        osg::ref_ptr<osg::Callback> own = quadNode->getCullCallback();
        quadNode->setCullCallback(nullptr);
        auto* coords = dynamic_cast<osg::Vec2Array*>(shadowQuad->getTexCoordArray(0));
        ASSERT_TRUE(coords && coords->size() == 4);
        const float unit[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            (*corners)[i].set(unit[i][0], unit[i][1], 0);
            (*coords)[i].set(unit[i][0], unit[i][1]);
        }
        corners->dirty();
        coords->dirty();
        shadowQuad->dirtyBound();
        const std::vector<uint8_t> whole = render();
        quadNode->setCullCallback(own.get());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != limited[i];
        EXPECT_EQ(differing, 0u) << c.name << ": the shadow drawn over the copies' box differs";
        const float alpha = earth_->getStaticShadowAlpha();
        earth_->setStaticShadowAlpha(0.0f);
        EXPECT_NE(render(), limited) << c.name << ": no shadow drawn";
        earth_->setStaticShadowAlpha(alpha);
        if (!c.bounded) earth_->staticOverlayCamera->removeChild(unbounded.get());
    }
}

// The drop shadow's passes (the overlay camera's picture and the quad over the
// frame) are drawn only while a screen-fixed object hangs under the overlay
// camera: without one they are skipped, and the picture is byte for byte the
// one with the passes drawing an object that casts nothing.
TEST_F(SceneFrameTest, DropShadowPassesOnlyWithAScreenFixedObject) {
    addHudSquare(osg::Vec4(0, 0, 1, 1), 24.0f);
    render();  // the first frame loads what the later ones draw
    const std::vector<uint8_t> skipped = render();
    EXPECT_EQ(earth_->staticOverlay->getNodeMask(), 0u) << "no screen-fixed object: no drop shadow passes";
    osg::ref_ptr<osg::Geode> castsNothing = new osg::Geode;
    earth_->staticOverlayCamera->addChild(castsNothing.get());
    const std::vector<uint8_t> drawn = render();
    EXPECT_NE(earth_->staticOverlay->getNodeMask(), 0u);
    EXPECT_EQ(drawn, skipped) << "the passes of a clear shadow change the picture";
    earth_->staticOverlayCamera->removeChild(castsNothing.get());
    render();
    EXPECT_EQ(earth_->staticOverlay->getNodeMask(), 0u);
}

TEST_F(SceneFrameTest, DepthOfFieldWidensTheLimb) {
    auto litColumns = [&](int16_t dof) {
        earth_->dofEnabled = dof;
        std::vector<uint8_t> b(size_t(kWidth) * kHeight * 3);
        earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, true);
        int lit = 0;
        for (int x = 0; x < kWidth; ++x) lit += b[(size_t(kHeight / 2) * kWidth + x) * 3 + 1] > 8;
        return lit;
    };
    const int sharp = litColumns(0);
    ASSERT_GT(sharp, 10) << "the globe is drawn";
    ASSERT_LT(sharp, kWidth - 10) << "with space on both sides";
    EXPECT_GT(litColumns(1), sharp + 2) << "the out-of-focus space takes the globe's colour";
}

TEST_F(SceneFrameTest, AtmosphereCallbackSkipsMissingUniforms) {
    earth_->rtUniform = new osg::Uniform("Rt", 0.0f);
    KST::UpdateAtmoCallback callback(earth_, earth_->mainView->getCamera(), earth_->manipulator.get());
    osg::ref_ptr<osg::Group> node = new osg::Group;
    osg::NodeVisitor visitor;
    callback(node.get(), &visitor);
    float rt = 0.0f;
    earth_->rtUniform->get(rt);
    EXPECT_EQ(rt, 6730000.0f) << "seen from space";
    EXPECT_FALSE(earth_->rgUniform.valid());
}

TEST_F(SceneFrameTest, EveryPipelineShaderCompiles) {
    osg::GraphicsContext* gc = earth_->mainView->getCamera()->getGraphicsContext();
    ASSERT_TRUE(gc->makeCurrent());
    osg::GLExtensions* ext = osg::GLExtensions::Get(gc->getState()->getContextID(), true);
    struct Case {
        const char* file;
        GLenum type;
    };
    const Case cases[] = {
        {"postprocessing/regular_fs.glsl", GL_FRAGMENT_SHADER},
        {"postprocessing/multisample_fs.glsl", GL_FRAGMENT_SHADER},
        {"postprocessing/blur_fs.glsl", GL_FRAGMENT_SHADER},
        {"postprocessing/blur_fs_ms.glsl", GL_FRAGMENT_SHADER},
        {"postprocessing/blur_fs_radeon.glsl", GL_FRAGMENT_SHADER},
        {"postprocessing/blur_fs_ms_radeon.glsl", GL_FRAGMENT_SHADER},
        {"postprocessing/blur_vs_radeon.glsl", GL_VERTEX_SHADER},
        {"static/main_fs.glsl", GL_FRAGMENT_SHADER},
        {"flares/flare_vert.glsl", GL_VERTEX_SHADER},
        {"flares/flare_frag.glsl", GL_FRAGMENT_SHADER},
    };
    for (const Case& c : cases) {
        const std::string source = KST::readShaderSource(KST::getGfxFolder() + c.file);
        ASSERT_FALSE(source.empty()) << c.file;
        const GLuint shader = ext->glCreateShader(c.type);
        const char* text = source.c_str();
        ext->glShaderSource(shader, 1, &text, nullptr);
        ext->glCompileShader(shader);
        GLint ok = GL_FALSE;
        ext->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        EXPECT_EQ(ok, GL_TRUE) << c.file;
        ext->glDeleteShader(shader);
    }
}

TEST_F(SceneFrameTest, FlareElementsOfTheTable) {
    ASSERT_EQ(earth_->getFlareElementCount(), 23u) << "all flare images made by the build";
    double position = 0, size = 0;
    float r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(earth_->getFlareElement(4, position, size, r, g, b, a));
    EXPECT_EQ(position, 0.6699);
    EXPECT_EQ(size, 0.675);
    EXPECT_EQ(osg::Vec4f(r, g, b, a), osg::Vec4f(0.0f, 0.21875f, 1.765625f, 0.3f));
    ASSERT_TRUE(earth_->getFlareElement(22, position, size, r, g, b, a));
    EXPECT_EQ(position, -1.301);
    EXPECT_EQ(size, 0.95);
    EXPECT_FALSE(earth_->setFlareElement(23, 0, 1, 1, 1, 1, 1));
    EXPECT_EQ(earth_->flareTextures.size(), 7u) << "one texture per file";
    for (const auto& [name, texture] : earth_->flareTextures) {
        const osg::Image* image = texture->getImage();
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->s(), 256) << name;
        EXPECT_EQ(image->t(), 256) << name;
        EXPECT_EQ(image->getPixelFormat(), GLenum(GL_RGBA)) << name;
        int brightest = 0;
        for (int i = 0; i < 256 * 256; ++i) brightest = std::max(brightest, int(image->data()[i * 4 + 3]));
        EXPECT_GT(brightest, 200) << name;
        EXPECT_EQ(image->data(0, 0)[3], 0) << name << ": the corner is clear";
    }

    struct Case {
        bool on;
        float alpha0, alpha3, alpha4;
    };
    for (const Case& c : {Case{false, 0.3f, 0.0f, 0.0f}, Case{true, 0.3f, 0.6f, 0.3f}}) {
        earth_->showLensFlares(c.on);
        EXPECT_EQ(earth_->lensFlaresEnabled, c.on) << "the value given is kept";
        EXPECT_EQ(earth_->flareCamera->getNodeMask(), 0x800000u);
        const float expected[] = {c.alpha0, c.alpha3, c.alpha4};
        const unsigned index[] = {0, 3, 4};
        for (int i = 0; i < 3; ++i) {
            earth_->getFlareElement(index[i], position, size, r, g, b, a);
            EXPECT_EQ(a, expected[i]) << "element " << index[i] << (c.on ? " on" : " off");
        }
    }
    earth_->removeFlareElement(0);
    EXPECT_EQ(earth_->getFlareElementCount(), 22u);
    earth_->removeAllFlareElements();
    EXPECT_EQ(earth_->getFlareElementCount(), 0u);
}

// The camera 4 globe radii out on -Y, looking at the sun, which stands at
// `offset` sun-disc radii beside the globe's limb (negative: behind it).
class FlareViewTest : public SceneFrameTest {
protected:
    void lookAtSunBesideLimb(double offset) {
        const double R = osg::WGS_84_RADIUS_EQUATOR;
        const double limb = std::asin(0.25);
        const double disc = std::atan(earth_->sunScale * 696342000.0 / 1.46e11);
        const double angle = limb + offset * disc;
        earth_->sunLatitude = 0.0;
        earth_->sunLongitude = osg::PI_2 - angle;
        eye_ = osg::Vec3d(0, -4 * R, 0);
        earth_->manipulator->setLookAt(eye_, eye_ + osg::Vec3d(std::sin(angle), std::cos(angle), 0.0),
                                       osg::Vec3d(0, 0, 1));
        std::vector<uint8_t> b(size_t(kWidth) * kHeight * 3);
        earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, true);
        earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, false);
    }
    float uniformOf(osg::StateSet* ss, const char* name) {
        float v = -1.0f;
        if (ss && ss->getUniform(name)) ss->getUniform(name)->get(v);
        return v;
    }
    osg::Vec3d eye_;
};

TEST_F(FlareViewTest, ElementsLieOnTheFlareAxis) {
    lookAtSunBesideLimb(4.0);
    EXPECT_NEAR(uniformOf(earth_->flareCamera->getStateSet(), "intensity"), 1.0f, 1e-4);
    EXPECT_EQ(uniformOf(earth_->mapNode->getStateSet(), "specIntensity"), 1.0f);
    osg::Camera* flare = earth_->flareCamera.get();
    const osg::Matrixd vp = flare->getViewMatrix() * flare->getProjectionMatrix();
    const osg::Vec4 light = earth_->dynamicSunLight->getLight()->getPosition();
    const osg::Vec3d sunNdc = osg::Vec3d(light.x(), light.y(), light.z()) * vp;
    struct Case {
        unsigned index;
        double factor;  // of the sun's screen position
    };
    for (const Case& c : {Case{0, 1.0}, Case{17, -1.0}}) {  // positions -1 and 1
        const auto* t = dynamic_cast<osg::AutoTransform*>(flare->getChild(c.index));
        ASSERT_NE(t, nullptr);
        const osg::Vec3d ndc = t->getPosition() * vp;
        EXPECT_NEAR(ndc.x(), c.factor * sunNdc.x(), 1e-4) << c.index;
        EXPECT_NEAR(ndc.y(), c.factor * sunNdc.y(), 1e-4) << c.index;
    }
    // Position 0: the screen centre.
    ASSERT_TRUE(earth_->setFlareElement(6, 0.0, 0.125, 1, 1, 1, 0.3f));
    std::vector<uint8_t> b(size_t(kWidth) * kHeight * 3);
    earth_->renderFrame(b.data(), kWidth, kHeight, 0, 0, false);
    const osg::Vec3d centre = dynamic_cast<osg::AutoTransform*>(flare->getChild(6))->getPosition() * vp;
    EXPECT_NEAR(centre.x(), 0.0, 1e-4);
    EXPECT_NEAR(centre.y(), 0.0, 1e-4);
}

// The camera looks at the globe with the sun straight behind it: the sun
// projects through the eye onto the middle of the picture, but it is not in
// view, so no flare is drawn and the picture is the one without the flare
// camera.
TEST_F(FlareViewTest, SunBehindTheCameraDrawsNoFlare) {
    const double R = osg::WGS_84_RADIUS_EQUATOR;
    earth_->sunLatitude = 0.0;
    earth_->sunLongitude = -osg::PI_2;
    eye_ = osg::Vec3d(0, -4 * R, 0);
    earth_->manipulator->setLookAt(eye_, osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    std::vector<uint8_t> withFlare(size_t(kWidth) * kHeight * 3), without(withFlare.size());
    earth_->renderFrame(withFlare.data(), kWidth, kHeight, 0, 0, true);
    earth_->renderFrame(withFlare.data(), kWidth, kHeight, 0, 0, false);
    EXPECT_EQ(uniformOf(earth_->flareCamera->getStateSet(), "intensity"), 0.0f) << "a flare of a sun behind the camera";
    const unsigned mask = earth_->flareCamera->getNodeMask();
    earth_->flareCamera->setNodeMask(0);
    earth_->renderFrame(without.data(), kWidth, kHeight, 0, 0, false);
    earth_->flareCamera->setNodeMask(mask);
    EXPECT_EQ(withFlare, without) << "the flare camera drew over the picture";
}

TEST_F(FlareViewTest, SunBehindTheGlobeDarkensTheWater) {
    lookAtSunBesideLimb(-0.4);
    const float intensity = uniformOf(earth_->flareCamera->getStateSet(), "intensity");
    EXPECT_GT(intensity, 0.0f) << "partly behind the limb: faded, not gone";
    EXPECT_LT(intensity, 0.5f);
    EXPECT_EQ(uniformOf(earth_->mapNode->getStateSet(), "specIntensity"), 0.0f) << "the terrain hides the sun";
}

}  // namespace
}  // namespace kst_test
