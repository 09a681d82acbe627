// The sky drawn under Xvfb (Mesa llvmpipe) into an offscreen buffer: the moon's
// phase as the lit part of its disc, its size under the globe's "moonScale",
// and a star where its hour angle and the latitude put it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <osg/Image>
#include <osg/LightSource>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <osgViewer/Viewer>

#include "sky/ephemeris/nodes/sky_nodes.h"
#include "support/gl_context.h"
#include "support/viewer_close.h"

using namespace osgEphemeris;

namespace {

constexpr int kSize = 160;
constexpr double kPi = 3.14159265358979323846;

class SkyRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        folder_ = std::filesystem::temp_directory_path() / ("kst_sky_render_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);  // a block of this test's own
        setenv("TZ", "UTC", 1);
        tzset();
        gc_ = kst_test::makeOffscreenContext(kSize, kSize);
        if (!gc_.valid()) GTEST_SKIP() << "no OpenGL context on this display";
        viewer_ = new osgViewer::Viewer;
        viewer_->setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* camera = viewer_->getCamera();
        camera->setGraphicsContext(gc_.get());
        camera->setViewport(0, 0, kSize, kSize);
        camera->setClearColor(osg::Vec4(0, 0, 1, 1));  // blue: the unlit moon shows black against it
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot_ = new osg::Image;
        shot_->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        camera->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        root_ = new osg::Group;
        sun_ = new osg::LightSource;  // light source 0 at the sun, as the globe's sun light
        sun_->getLight()->setLightNum(0);
        root_->addChild(sun_.get());
        model_ = new EphemerisModel;
        model_->setFollowEyePoint(false);
        root_->addChild(model_.get());
        viewer_->setCameraManipulator(nullptr);
    }
    // Chooses the parts, then realizes the viewer: its first traversal builds them.
    void start(unsigned parts) {
        model_->setParts(parts);
        viewer_->setSceneData(root_.get());
        viewer_->realize();
    }
    void TearDown() override {
        geo::closeViewer(viewer_, "the sky render test");
        root_ = nullptr;
        gc_ = nullptr;
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Looks from the observer along `direction` with a field of view in degrees.
    void look(const osg::Vec3d& direction, double fovDeg) {
        osg::Vec3d up = std::fabs(direction.z()) > 0.9 ? osg::Vec3d(0, 1, 0) : osg::Vec3d(0, 0, 1);
        viewer_->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 0), direction * 1e8, up);
        viewer_->getCamera()->setProjectionMatrixAsPerspective(fovDeg, 1.0, 1e6, 1e10);
    }

    // Sets the date, runs two frames (build, then pose) and returns the moon's direction.
    osg::Vec3d poseAt(int y, int mo, int d, int h, int mi) {
        EphemerisTime t{};
        t.setFields(y, mo, d, h, mi, 0);
        model_->setTime(t);
        look(osg::Vec3d(0, 1, 0), 3);
        viewer_->frame();
        viewer_->frame();
        osg::Vec3d m = model_->getMoonTransform() ? model_->getMoonTransform()->getMatrix().getTrans() : osg::Vec3d();
        m.normalize();
        return m;
    }

    bool isBackground(int x, int y) const {
        const unsigned char* p = shot_->data(x, y);
        return p[0] < 20 && p[1] < 20 && p[2] > 235;
    }
    bool isLit(int x, int y) const {
        const unsigned char* p = shot_->data(x, y);
        return !isBackground(x, y) && (p[0] + p[1] + p[2]) > 3 * 12;
    }

    std::filesystem::path folder_;
    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<osgViewer::Viewer> viewer_;
    osg::ref_ptr<osg::Image> shot_;
    osg::ref_ptr<osg::Group> root_;
    osg::ref_ptr<osg::LightSource> sun_;
    osg::ref_ptr<EphemerisModel> model_;
};

TEST_F(SkyRenderTest, MoonPhaseIsTheLitPartOfTheDisc) {
    start(16);
    struct Case { const char* name; int y, mo, d, h, mi; };
    const Case cases[] = {{"new", 2024, 1, 11, 11, 57}, {"first quarter", 2024, 1, 18, 3, 53},
                          {"full", 2024, 1, 25, 17, 54}, {"last quarter", 2024, 2, 2, 23, 18}};
    for (const Case& c : cases) {
        const osg::Vec3d moon = poseAt(c.y, c.mo, c.d, c.h, c.mi);
        osg::Vec3d sun = model_->getSunVector();
        const double expected = moonLitFraction({sun.x(), sun.y(), sun.z()}, {moon.x(), moon.y(), moon.z()});
        sun.normalize();
        sun_->getLight()->setPosition(osg::Vec4(sun, 0));
        look(moon, 1.5);
        viewer_->frame();
        int disc = 0, lit = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (isBackground(x, y)) continue;
                ++disc;
                lit += isLit(x, y);
                EXPECT_EQ(shot_->data(x, y)[3], 255);  // opaque, also where unlit
            }
        ASSERT_GT(disc, 1000) << c.name;  // the whole disc is there, new moon included
        EXPECT_NEAR(double(lit) / disc, expected, 0.05) << c.name << ": " << lit << " of " << disc;
    }
}

TEST_F(SkyRenderTest, MoonScaleWidensTheDisc) {
    start(16);
    const osg::Vec3d moon = poseAt(2024, 1, 25, 17, 54);
    osg::Vec3d sun = model_->getSunVector();
    sun.normalize();
    sun_->getLight()->setPosition(osg::Vec4(sun, 0));
    osg::ref_ptr<osg::Uniform> scale = new osg::Uniform("moonScale", 1.0f);
    model_->getOrCreateStateSet()->addUniform(scale.get(), osg::StateAttribute::OVERRIDE);
    auto width = [&] {
        look(moon, 4);
        viewer_->frame();
        int first = -1, last = -1;
        for (int x = 0; x < kSize; ++x)
            if (!isBackground(x, kSize / 2)) {
                if (first < 0) first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    };
    const int one = width();
    scale->set(5.0f);
    const int five = width();
    ASSERT_GT(one, 10);
    EXPECT_NEAR(double(five) / one, 5.0, 0.25) << one << " -> " << five;
}

TEST_F(SkyRenderTest, VegaStandsWhereItsHourAngleSaysWithin2Pixels) {
    start(64);
    EphemerisData* block = model_->getEphemerisData();
    block->latitude = 52.5, block->longitude = 13.4;
    model_->getOrCreateStateSet()->addUniform(new osg::Uniform("pointSize", 3.0f), osg::StateAttribute::OVERRIDE);
    poseAt(2024, 8, 15, 21, 0);
    ASSERT_NE(model_->getStarField(), nullptr);
    const StarRecord* vega = nullptr;
    for (const StarRecord& s : model_->getStarField()->getStars())
        if (s.name == "Vega") vega = &s;
    ASSERT_NE(vega, nullptr);
    // Altitude and azimuth from the hour angle and the latitude.
    const double phi = block->latitude * kPi / 180, H = block->localSiderealTime * 15 * kPi / 180 - vega->rightAscension;
    const double d = vega->declination;
    const double east = -std::cos(d) * std::sin(H);
    const double north = std::sin(d) * std::cos(phi) - std::cos(d) * std::sin(phi) * std::cos(H);
    const double up = std::sin(d) * std::sin(phi) + std::cos(d) * std::cos(phi) * std::cos(H);
    ASSERT_GT(up, 0.2);  // above the horizon at that hour
    const osg::Vec3d dir(east, north, up);
    // Aim a little off the star, so that it does not sit at the centre.
    osg::Vec3d aim = dir + osg::Vec3d(0.03, -0.02, 0.01);
    aim.normalize();
    look(aim, 12);
    viewer_->frame();
    const osg::Matrixd vp = viewer_->getCamera()->getViewMatrix() * viewer_->getCamera()->getProjectionMatrix();
    const osg::Vec3d ndc = (dir * 4.2e8) * vp;
    const double px = (ndc.x() + 1) / 2 * kSize, py = (ndc.y() + 1) / 2 * kSize;
    // The brightest pixel near the projected point is Vega's.
    int bx = -1, by = -1, best = 0;
    for (int y = int(py) - 8; y <= int(py) + 8; ++y)
        for (int x = int(px) - 8; x <= int(px) + 8; ++x) {
            if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
            const unsigned char* p = shot_->data(x, y);
            const int v = p[0] + p[1];
            if (v > best) best = v, bx = x, by = y;
        }
    ASSERT_GT(best, 2 * 200) << "no star near " << px << "," << py;
    EXPECT_NEAR(bx + 0.5, px, 2.0);
    EXPECT_NEAR(by + 0.5, py, 2.0);
}

TEST_F(SkyRenderTest, SunDiscSitsAtTheSunWithoutStreaks) {
    start(4);
    EphemerisData* block = model_->getEphemerisData();
    block->latitude = 47, block->longitude = 8, block->turbidity = 2;
    poseAt(2024, 1, 20, 12, 0);
    const double a = block->sun.azimuth, e = block->sun.elevation;
    ASSERT_GT(e, 0.2);
    const osg::Vec3d sun(std::sin(a) * std::cos(e), std::cos(a) * std::cos(e), std::sin(e));
    // Close up the disc is the white of the sun texture; the sky's glow around it stays below.
    // From afar the disc stays small: nothing of it is stretched across the sky.
    look(sun, 5);
    viewer_->frame();
    int count = 0;
    double sx = 0, sy = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (shot_->data(x, y)[0] < 250) continue;
            ++count, sx += x + 0.5, sy += y + 0.5;
            EXPECT_LT(std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0), 16) << x << "," << y;
        }
    ASSERT_GT(count, 80);
    EXPECT_LT(count, 700);
    EXPECT_NEAR(sx / count, kSize / 2.0, 2.0);
    EXPECT_NEAR(sy / count, kSize / 2.0, 2.0);

    // From afar the disc changes nothing but its own place: the view is the
    // same as without the sun texture away from the sun.
    look(sun, 90);
    viewer_->frame();
    osg::ref_ptr<osg::Image> withSun = new osg::Image(*shot_, osg::CopyOp::DEEP_COPY_ALL);
    model_->getSkyDome()->getStateSet()->removeTextureAttribute(1, osg::StateAttribute::TEXTURE);
    viewer_->frame();
    int changed = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) > 6)
                for (int c = 0; c < 3; ++c) changed += std::abs(withSun->data(x, y)[c] - shot_->data(x, y)[c]) > 3;
    EXPECT_EQ(changed, 0);
}

// The ground plane's vertex program lifts each vertex by its texel's grey:
// seen nearly edge-on, a white image puts the plane at a tenth of the size, a black one at 0.
TEST_F(SkyRenderTest, GroundPlaneLiftsByTheHeightImage) {
    start(0);
    const std::filesystem::path images = folder_ / "Images";
    std::filesystem::create_directories(images);
    osgDB::FilePathList saved = osgDB::Registry::instance()->getDataFilePathList();
    osgDB::Registry::instance()->setDataFilePathList(folder_.string());
    struct Case { unsigned char grey; double heightM; };
    for (const Case& c : {Case{255, 100.0}, Case{0, 0.0}}) {
        osg::ref_ptr<osg::Image> image = new osg::Image;
        image->allocateImage(4, 4, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE);
        std::fill(image->data(), image->data() + 16, c.grey);
        ASSERT_TRUE(osgDB::writeImageFile(*image, (images / "lz.rgb").string()));
        osgDB::Registry::instance()->clearObjectCache();
        osg::ref_ptr<GroundPlane> ground = new GroundPlane(1000.0);  // heights 0 .. 100 m
        ground->getOrCreateStateSet()->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
        root_->addChild(ground.get());
        // Looking north along the plane, half a degree down, orthographic, 1 m a pixel:
        // the plane shows as a thin band around its height.
        viewer_->getCamera()->setViewMatrixAsLookAt(osg::Vec3d(0, -2000, 50 + 2000 * std::tan(0.5 * kPi / 180)),
                                                    osg::Vec3d(0, 0, 50), osg::Vec3d(0, 0, 1));
        viewer_->getCamera()->setProjectionMatrixAsOrtho(-80, 80, -80, 80, 1, 5000);
        viewer_->frame();
        // The rows the plane covers, from the bottom of the view (z = -30 m).
        int lo = -1, hi = -1;
        for (int y = 0; y < kSize; ++y)
            if (!isBackground(kSize / 2, y)) {
                if (lo < 0) lo = y;
                hi = y;
            }
        root_->removeChild(ground.get());
        ASSERT_GE(lo, 0) << int(c.grey);
        EXPECT_NEAR((lo + hi + 1) / 2.0 - 30.0, c.heightM, 2.0) << int(c.grey);
    }
    osgDB::Registry::instance()->setDataFilePathList(saved);
}

}  // namespace
