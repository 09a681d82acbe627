// The sky drawn by the globe's render pipeline at 1280 x 720 under Xvfb: a
// low sun reddens and brightens the horizon against the sky above, space
// around the globe is black with a blue limb, objects seen through much air
// are hazed by the same tables, the Milky Way is drawn from its texture
// alone, and with a damaged table the frame still renders, plain.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <osg/Geode>
#include <osg/NodeVisitor>
#include <osg/Texture2D>
#include <osg/Texture3D>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/gl_visual.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "scene/object.h"
#include "scene/routes/itinerary.h"
#include "scene/scene.h"
#include "scene/text.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "tests/scene/clw_fixtures.h"
#include "tests/support/gl_error_reports.h"
#include "tests/support/program_collector.h"

using KST::Earth;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

std::filesystem::path buildGfx() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::filesystem::path(bin ? bin : ".") / "data" / "gfx";
}

struct WindowScope {
    WindowScope() {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst sky test", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
        if (!preview.parent) return;
        preview.window = createNativeChildWindow(preview.parent, 0, 0, kWidth, kHeight, 0);
        showNativeWindow(preview.parent, NativeShow::Normal);
        if (preview.window) showNativeWindow(preview.window, NativeShow::Normal);
    }
    ~WindowScope() {
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    KST::PreviewWindow preview;
};

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class SkyRenderTest : public ::testing::Test {
protected:
    void open(const std::filesystem::path& gfx) {
        ASSERT_TRUE(window_.preview.window);
        KST::setGfxFolder(programPath(gfx).c_str());
        KST::installAtmosphereServices();
        KST::earthServices.createScene = KST::createSceneService;
        KST::GraphicsSettings::level = 0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(false, false));
        earth_ = new Earth(options);
        KST::theEarth = earth_;
        ASSERT_GE(earth_->initGraphics(&window_.preview, 0), 1);
    }
    void TearDown() override {
        KST::theEarth = nullptr;
        delete earth_;
        KST::earthServices = KST::EarthServices{};
        KST::sceneEffectServices = KST::SceneEffectServices{};
        KST::setGfxFolder(u"");
    }
    // The state set of the Milky Way's sphere (its panorama on unit 0); null without one.
    osg::StateSet* milkyWayState() const {
        if (!earth_ || !earth_->milkyWay.valid()) return nullptr;
        struct FindState : osg::NodeVisitor {
            osg::StateSet* found = nullptr;
            FindState() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
            void apply(osg::Drawable& d) override {
                if (d.getStateSet() && d.getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE))
                    found = d.getStateSet();
            }
        } find;
        earth_->milkyWay->accept(find);
        return find.found;
    }
    // Renders a few frames (the first ones compile the programs) and keeps the last.
    void render() {
        buffer_.assign(size_t(kWidth) * kHeight * 3, 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(earth_->renderFrame(buffer_.data(), kWidth, kHeight, 0, 0, false), 1);
    }
    // Mean colour of a band of rows (0 = top) over the middle half of the width.
    Rgb rows(int top, int count) const {
        Rgb sum;
        int n = 0;
        for (int y = top; y < top + count; ++y)
            for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x, ++n) {
                const uint8_t* p = &buffer_[(size_t(y) * kWidth + x) * 3];
                sum.b += p[0], sum.g += p[1], sum.r += p[2];
            }
        return {sum.r / n, sum.g / n, sum.b / n};
    }
    // With KST_SKY_DUMP set, the last frame as a PPM picture under that folder.
    void dump(const char* name) const {
        const char* folder = std::getenv("KST_SKY_DUMP");
        if (!folder) return;
        std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (size_t i = 0; i < buffer_.size(); i += 3) out << buffer_[i + 2] << buffer_[i + 1] << buffer_[i];
    }
    const uint8_t* pixel(int x, int y) const { return &buffer_[(size_t(y) * kWidth + x) * 3]; }

    WindowScope window_;
    Earth* earth_ = nullptr;
    std::vector<uint8_t> buffer_;
};

// From 100 m up, looking level towards a sun 3 degrees up, the sky just above
// the horizon is brighter and redder than the sky near the zenith; the
// inscatter table's image is gone after the first frames, and the second view
// is drawn from the texture the driver holds.
TEST_F(SkyRenderTest, LowSunReddensTheHorizon) {
    open(buildGfx());
    ASSERT_TRUE(KST::atmosphereTablesLoaded(*earth_));
    earth_->setSunPosition(0.0, 87.0);
    earth_->setEye(0.0, 0.0, 100.0, 90.0, 90.0, 0.0);
    ASSERT_NE(earth_->inscatterTexture->getImage(), nullptr) << "the inscatter table was read";
    render();
    dump("level");
    // The inscatter table is let go once the driver holds it; the sky is drawn from the texture.
    EXPECT_EQ(earth_->inscatterTexture->getImage(), nullptr);
    EXPECT_NE(earth_->transmittanceTexture->getImage(), nullptr) << "kept for the CPU's readers";
    const Rgb horizon = rows(kHeight / 2 - 40, 20);
    earth_->setEye(0.0, 0.0, 100.0, 170.0, 90.0, 0.0);
    render();
    dump("up");
    const Rgb zenith = rows(kHeight / 2 - 10, 20);
    EXPECT_GT(zenith.b, 20.0) << "a lit sky above";
    EXPECT_GT(horizon.r + horizon.g + horizon.b, zenith.r + zenith.g + zenith.b);
    EXPECT_GT(horizon.r / std::max(horizon.b, 1.0), zenith.r / std::max(zenith.b, 1.0))
        << "horizon " << horizon.r << " " << horizon.g << " " << horizon.b << ", zenith " << zenith.r << " "
        << zenith.g << " " << zenith.b;
    EXPECT_GT(zenith.b, zenith.r) << "blue above";
}

// From 20,000 km with the sun behind the eye and the Milky Way hidden: black
// space in the corners, a blue limb where the view first meets the air.
TEST_F(SkyRenderTest, BlueLimbInBlackSpace) {
    open(buildGfx());
    earth_->setMilkyWayVisible(false);
    earth_->setSunPosition(0.0, 0.0);
    earth_->setEye(0.0, 0.0, 20000000.0, 0.0, 0.0, 0.0);
    render();
    dump("space");
    for (const auto& corner : {std::pair<int, int>{2, 2}, {kWidth - 3, 2}, {2, kHeight - 3}, {kWidth - 3, kHeight - 3}}) {
        const uint8_t* p = pixel(corner.first, corner.second);
        EXPECT_LT(int(p[0]) + p[1] + p[2], 30) << corner.first << "," << corner.second;
    }
    int x = 0;
    const int y = kHeight / 2;
    while (x < kWidth / 2 && int(pixel(x, y)[0]) + pixel(x, y)[1] + pixel(x, y)[2] < 40) ++x;
    ASSERT_LT(x, kWidth / 2) << "the globe and its air are in view";
    const uint8_t* limb = pixel(x + 1, y);
    EXPECT_GT(limb[0], limb[2]) << "blue over red at the limb: " << int(limb[2]) << " " << int(limb[1]) << " "
                                << int(limb[0]);
}

// The sky's frames raise no GL error, with OpenSceneGraph's texture storage
// on as the Earth's own start leaves it (the program's start turns it off):
// the sky pass's 1 x 1 multisample ocean image gets its storage, where the
// multisample storage call was refused (invalid operation) and left the
// texture bound without any.
TEST_F(SkyRenderTest, SkyFramesRaiseNoGlError) {
    open(buildGfx());
    kst_test::GlReports& reports = kst_test::glReports();
    reports.reset();
    ASSERT_TRUE(kst_test::listenToGl(earth_->mainView->getCamera()->getGraphicsContext()))
        << "GL's debug output could not be switched on";
    earth_->setSunPosition(0.0, 0.0);
    earth_->setEye(0.0, 0.0, 20000000.0, 0.0, 0.0, 0.0);
    render();
    EXPECT_EQ(reports.errors.load(), 0) << "GL refused calls of the sky's frames:\n" << reports.firstErrorsText();
}

// The Milky Way's panorama goes to the driver as BC1 blocks with all their
// mip levels (half a byte per pixel, where RGB with driver-made levels took
// 5.3), drawn within a few levels of the decoded picture; the blocks are let
// go once the texture is in the globe's context: the space around the globe
// still shows it, hidden and shown again, frame after frame.
TEST_F(SkyRenderTest, MilkyWayPictureIsCompressedLetGoOnceUploadedAndStillDrawn) {
    open(buildGfx());
    osg::StateSet* sphereState = milkyWayState();
    ASSERT_NE(sphereState, nullptr);
    auto* panorama = dynamic_cast<osg::Texture*>(sphereState->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    ASSERT_NE(panorama, nullptr);
    const osg::Image* blocks = panorama->getImage(0);
    ASSERT_NE(blocks, nullptr) << "the panorama was read";
    EXPECT_EQ(blocks->s(), 8192);
    EXPECT_EQ(blocks->t(), 4096);
    EXPECT_EQ(blocks->getPixelFormat(), GLenum(GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
    EXPECT_EQ(blocks->getNumMipmapLevels(), 14u) << "8192 x 4096 down to 1 x 1";
    EXPECT_LE(blocks->getTotalSizeInBytesIncludingMipmaps(), 8192u * 4096u / 2u * 4u / 3u + 64u);
    earth_->setSunPosition(0.0, 0.0);
    earth_->setEye(0.0, 0.0, 20000000.0, 0.0, 0.0, 0.0);
    render();
    EXPECT_EQ(panorama->getImage(0), nullptr) << "the panorama's blocks are kept after their upload";
    const std::vector<uint8_t> shown = buffer_;
    earth_->setMilkyWayVisible(false);
    render();
    const std::vector<uint8_t> hidden = buffer_;
    earth_->setMilkyWayVisible(true);
    render();
    EXPECT_EQ(buffer_, shown) << "the Milky Way drawn again from its texture";
    size_t lighter = 0;
    for (size_t i = 0; i < shown.size(); ++i) lighter += shown[i] > hidden[i] + 8;
    EXPECT_GT(lighter, size_t(kWidth) * kHeight / 100) << "the panorama shows in space";

    // The same view with the decoded picture and the driver's own mip levels.
    osg::ref_ptr<osg::Texture2D> decoded = new osg::Texture2D(osgDB::readImageFile((buildGfx() / KST::kMilkyWayImageName).string()));
    ASSERT_NE(decoded->getImage(), nullptr);
    sphereState->setTextureAttributeAndModes(0, decoded.get(), osg::StateAttribute::ON);
    render();
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int d = std::abs(int(shown[i]) - int(buffer_[i]));
        sum += d;
        far += d > 24;
    }
    std::printf("compressed against decoded: mean difference %.3f, channels off by more than 24: %zu\n",
                sum / double(shown.size()), far);
    EXPECT_LT(sum / double(shown.size()), 1.0);
    EXPECT_LT(far, shown.size() / 10000);
}

// A panorama read ahead of the scene, as the program starts it, is not waited
// for while the scene is built: the texture takes it at its first draw, and
// the space around the globe shows it as it shows a panorama read with the
// scene. Uploaded in a context made ahead that is then let go (another start
// took its place), the texture keeps its picture for the globe's own context.
TEST_F(SkyRenderTest, MilkyWayReadAheadIsTakenAtTheFirstDraw) {
    enum Ahead { kWithTheScene, kReadAhead, kUploadedInAContextLetGo };
    std::vector<uint8_t> shown[3];
    for (Ahead ahead : {kWithTheScene, kReadAhead, kUploadedInAContextLetGo}) {
        SCOPED_TRACE(int(ahead));
        if (ahead != kWithTheScene) {
            KST::setGfxFolder(programPath(buildGfx()).c_str());
            KST::startMilkyWayRead();
        }
        if (ahead == kUploadedInAContextLetGo) {
            ASSERT_TRUE(openWindowSystem());
            Earth before{geo::MapNodeOptions{}};
            std::vector<KST::TextureAhead> textures = KST::skyTexturesAhead(before);
            ASSERT_EQ(textures.size(), 4u) << "three tables, and the panorama's texture made with its read";
            const osg::Texture* panorama = textures.back().texture.get();
            KST::makePreviewContextAhead(kWidth, kHeight, std::move(textures));
            const KST::PreviewContextAheadInfo made = KST::previewContextAhead();
            ASSERT_EQ(made.state, KST::PreviewContextAhead::Made);
            ASSERT_EQ(made.uploaded.size(), 4u);
            EXPECT_EQ(made.uploaded.back().texture, panorama);
            EXPECT_NE(panorama->getImage(0), nullptr) << "the picture went with the upload to a context not yet taken";
            KST::makePreviewContextAhead(0, 0);   // lets the context go
        }
        open(buildGfx());
        osg::StateSet* sphereState = milkyWayState();
        ASSERT_NE(sphereState, nullptr);
        const osg::Texture* panorama =
            dynamic_cast<const osg::Texture*>(sphereState->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
        ASSERT_NE(panorama, nullptr);
        EXPECT_EQ(panorama->getImage(0) != nullptr, ahead != kReadAhead)
            << "the scene waits for the picture without a read ahead";
        earth_->setSunPosition(0.0, 0.0);
        earth_->setEye(0.0, 0.0, 20000000.0, 0.0, 0.0, 0.0);
        render();
        shown[ahead] = buffer_;
        KST::theEarth = nullptr;
        delete earth_;
        earth_ = nullptr;
    }
    EXPECT_EQ(shown[kReadAhead], shown[kWithTheScene]);
    EXPECT_EQ(shown[kUploadedInAContextLetGo], shown[kWithTheScene]);
}

// The globe hands its tables and shared texts to the objects: a green
// picture lying 1 km up under a high sun keeps its colour seen from 1 km
// above it and turns toward the sky's blue seen from 500 km, as much as the
// picture's haze strength lets it (0: no change). The programs of pictures,
// texts, models and route markers all link with the globe's texts.
TEST_F(SkyRenderTest, ObjectsFarAwayAreHazed) {
    open(buildGfx());
    ASSERT_TRUE(KST::atmosphereTablesLoaded(*earth_));
    const KST::ObjectAtmosphere* atmosphere = KST::earthHooks().atmosphere(earth_);
    ASSERT_NE(atmosphere, nullptr);
    EXPECT_EQ(atmosphere, KST::earthHooks().atmosphere(nullptr)) << "the route styles ask without an Earth";
    EXPECT_EQ(atmosphere->transmittance.get(), earth_->transmittanceTexture.get());
    EXPECT_EQ(atmosphere->worldSunDir.get(), earth_->worldSunDirUniform.get());

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kst_haze_gl_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    osg::ref_ptr<osg::Image> green = new osg::Image;
    green->allocateImage(4, 4, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int i = 0; i < 16; ++i) green->data()[3 * i] = 0, green->data()[3 * i + 1] = 255, green->data()[3 * i + 2] = 0;
    ASSERT_TRUE(osgDB::writeImageFile(*green, (folder / "green.png").string()));
    KST::Object* picture = KST::createImage(earth_, utf8ToUtf16((folder / "green.png").string()).c_str());
    ASSERT_NE(picture, nullptr);
    earth_->addObject(picture);
    picture->setLongitude(10.0);
    picture->setLatitude(0.0);
    picture->setAltitude(1000.0);
    earth_->setMilkyWayVisible(false);
    earth_->setSunPosition(0.0, 10.0);

    // Mean colour of the middle 9 x 9 pixels with the eye straight above the
    // picture at an altitude, the picture a fifth of that altitude wide.
    auto centre = [&](double altitude, float strength) {
        KST::setImageAtmoStrength(strength);
        picture->setScale(0.05 * (altitude - 1000.0));
        earth_->setEye(0.0, 10.0, altitude, 0.0, 0.0, 0.0);
        render();
        Rgb sum;
        for (int y = kHeight / 2 - 4; y <= kHeight / 2 + 4; ++y)
            for (int x = kWidth / 2 - 4; x <= kWidth / 2 + 4; ++x) {
                const uint8_t* p = pixel(x, y);
                sum.b += p[0] / 81.0, sum.g += p[1] / 81.0, sum.r += p[2] / 81.0;
            }
        return sum;
    };
    const Rgb nearPlain = centre(2000.0, 0.0f), nearHazed = centre(2000.0, 1.0f);
    const Rgb farPlain = centre(501000.0, 0.0f), farHazed = centre(501000.0, 1.0f);
    dump("haze_far");
    KST::setImageAtmoStrength(1.0f);
    auto text = [](const Rgb& c) {
        return std::to_string(int(c.r)) + " " + std::to_string(int(c.g)) + " " + std::to_string(int(c.b));
    };
    ASSERT_GT(farPlain.g, 100.0) << "the picture fills the middle: " << text(farPlain);
    EXPECT_LT(farPlain.b, 10.0) << text(farPlain);
    EXPECT_NEAR(nearPlain.g, farPlain.g, 3.0) << "the strength 0 leaves the colour as it is";
    EXPECT_GT(farHazed.b, farPlain.b + 20.0) << "blue air in front: " << text(farHazed);
    EXPECT_LT(farHazed.g / std::max(farHazed.b, 1.0), 0.8 * farPlain.g / std::max(farPlain.b, 1.0));
    EXPECT_LT(nearHazed.b - nearPlain.b, 0.5 * (farHazed.b - farPlain.b))
        << "little air at 1 km: near " << text(nearHazed) << ", far " << text(farHazed);

    ClwWriter box = boxWriter(0, 0, 1, 1, 1, 1, 255, 0, 0);
    ASSERT_TRUE(box.writeFile(folder / "box.clw"));
    KST::Object* model = KST::createObject3D(earth_, utf8ToUtf16((folder / "box.clw").string()).c_str());
    KST::Object* label = KST::createText(earth_);
    ASSERT_TRUE(model && label);
    dynamic_cast<KST::Text*>(label)->setText(u"A");
    for (KST::Object* o : {model, label}) {
        earth_->addObject(o);
        o->setLongitude(10.0);
        o->setLatitude(o == model ? 0.02 : -0.02);
        o->setAltitude(1000.0);
        o->setScale(500);
    }
    // A marker quad drawn by the route markers' program, 1 km up in the middle of the view.
    osg::Vec3d middle;
    earth_->ellipsoid->convertLatLongHeightToXYZ(0.0, osg::DegreesToRadians(10.0), 1000.0, middle.x(), middle.y(),
                                                 middle.z());
    osg::ref_ptr<osg::Geode> marker = new osg::Geode;
    marker->addDrawable(createQuadGeometry(osg::Vec3f(middle), osg::Vec3f(0, 500, 0), osg::Vec3f(0, 0, 500), 0, 0, 1, 1));
    marker->getOrCreateStateSet()->setAttributeAndModes(KST::controlPointMarkerProgram(atmosphere));
    earth_->objectsGroup->addChild(marker.get());
    picture->setScale(100);
    earth_->setEye(0.0, 10.0, 20000.0, 0.0, 0.0, 0.0);
    render();
    dump("haze_objects");
    kst_test::ProgramCollector programs;
    earth_->objectsGroup->accept(programs);
    ASSERT_GE(programs.programs.size(), 4u);  // picture, model, text, marker
    // Linked in the globe's context whether or not the frame drew them.
    osg::GraphicsContext* gc = earth_->mainView->getCamera()->getGraphicsContext();
    osg::State* state = gc->getState();
    ASSERT_TRUE(gc->makeCurrent());
    for (osg::Program* p : programs.programs) {
        p->compileGLObjects(*state);
        osg::Program::PerContextProgram* pcp = p->getPCP(*state);
        ASSERT_NE(pcp, nullptr);
        std::string log;
        pcp->getInfoLog(log);
        EXPECT_TRUE(pcp->isLinked()) << p->getName() << ": " << log;
    }
    gc->releaseContext();
    std::filesystem::remove_all(folder);
}

// A table one byte short: the pass stays off, the frame still renders with the plain clear colour.
TEST_F(SkyRenderTest, DamagedTableRendersAPlainFrame) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kst_sky_gl_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(buildGfx()))
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    std::filesystem::remove(folder / "inscatter.raw");
    { std::ofstream touch(folder / "inscatter.raw"); }
    std::filesystem::resize_file(folder / "inscatter.raw", 16777215);
    testing::internal::CaptureStderr();
    open(folder);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("inscatter.raw"), std::string::npos) << err;
    EXPECT_FALSE(KST::atmosphereTablesLoaded(*earth_));
    earth_->setSunPosition(0.0, 87.0);
    earth_->setEye(0.0, 0.0, 100.0, 170.0, 90.0, 0.0);
    render();
    const Rgb up = rows(kHeight / 2 - 10, 20);
    EXPECT_LT(up.b, 20.0) << "no sky drawn";
    std::filesystem::remove_all(folder);
}

}  // namespace
