// object_render_fixture.h: scene objects on the real globe of geo/ under Xvfb
// (Mesa llvmpipe), through the installed object shaders: a camera straight
// above (10 E, 45 N), the globe hooks the objects need, screen points of
// world positions and colour blobs in the captured picture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <osg/Image>
#include <osg/io_utils>
#include <osg/Program>
#include <osgDB/WriteFile>
#include <osgText/Text>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "platform/platform.h"
#include "scene/image.h"
#include "scene/object3d.h"
#include "scene/object_callbacks.h"
#include "scene/scene.h"
#include "scene/text.h"
#include "support/gl_context.h"
#include "tests/scene/clw_fixtures.h"
#include "support/viewer_close.h"

namespace kst_test {

// The viewport, the attached image and the pixel loops share this size, and the projection's
// aspect ratio of 1.0 assumes a square picture.
constexpr int kSize = 128;
constexpr double kFovDeg = 30.0;
constexpr double kCentreLonDeg = 10.0, kCentreLatDeg = 45.0;
// With the 30 degree field the picture spans about 2 * 200000 * tan(15 deg) = 107 km of ground, or
// some 840 m per pixel. Scales and offsets in the tests are only a few pixels wide or apart at
// this height, so a change here moves them all.
constexpr double kEyeAltitudeM = 200000.0;

// Stand-ins for the built-in atmosphere texts with what the object shaders
// take from them: the camera position and the sun direction (common text),
// the radii and the two tables (model text).
inline const char kCommonText[] =
    "uniform vec3 worldCameraPos;\nuniform vec3 worldSunDir;\nuniform float hdrExposure;\n"
    "vec3 hdr(vec3 L) { return vec3(1.0) - exp(-L * hdrExposure); }\n";
inline const char kModelText[] =
    "uniform float Rg;\nuniform float Rt;\nuniform sampler2D transmittanceSampler;\n"
    "uniform sampler3D inscatterSampler;\n";

// The hooks capture nothing and reach the map node through this static. It is a plain pointer that
// owns nothing: the fixture's mapNode_ keeps the node alive, SetUp sets the pointer and TearDown
// clears it.
inline geo::MapNode*& currentMapNode() {
    static geo::MapNode* node = nullptr;
    return node;
}
// Outlives each test because the atmosphere hook hands out its address. SetUp assigns its fields
// anew for every test that gets a context.
inline KST::ObjectAtmosphere& testAtmosphere() {
    static KST::ObjectAtmosphere atmosphere;
    return atmosphere;
}

// A test creates objects, hands them to add(), calls frames() and then compares pixel() or
// blobCentre() with screen() of a world position. The same camera matrices serve the drawing and
// the expected points.
class ObjectRender : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and skips the test body, but TearDown still runs, so
        // TearDown has to cope with members that were never set.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        gc_ = kst_test::makeOffscreenContext(kSize, kSize);
        if (!gc_.valid()) GTEST_SKIP() << "no OpenGL context on this display";
        map_ = new geo::Map;
        geo::MPTerrainEngineOptions terrain;
        // Unlit terrain in plain white gives the ground a known colour, exactly (255, 255, 255),
        // which the hidden-model check compares against.
        terrain.enableLighting() = false;
        terrain.color() = std::string("#ffffffff");
        geo::MapNodeOptions options;
        options.setTerrainOptions(terrain);
        mapNode_ = new geo::MapNode(map_.get(), options);
        currentMapNode() = mapNode_.get();
        installGlobeHooks();
        root_ = new osg::Group;
        root_->addChild(mapNode_.get());
        // Objects get a group of their own beside the globe, so a visitor can walk them without
        // meeting the terrain's nodes.
        objects_ = new osg::Group;
        root_->addChild(objects_.get());

        viewer_.setName(KST::kMainViewName);
        // With one thread, frame() has culled and drawn before it returns, so the picture can be
        // read straight after it.
        viewer_.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* camera = viewer_.getCamera();
        camera->setGraphicsContext(gc_.get());
        camera->setViewport(0, 0, kSize, kSize);
        camera->setClearColor(osg::Vec4(0, 0, 0, 1));
        camera->setProjectionMatrixAsPerspective(kFovDeg, 1.0, 1000.0, 1e8);
        // Keeps the near and far planes given above; otherwise OSG derives them from the bounds of
        // what is in view.
        camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        camera->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot_ = new osg::Image;
        shot_->allocateImage(kSize, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        // OSG reads the colour buffer back into this image with each frame drawn, so shot_ holds
        // the latest frame only.
        camera->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        // Straight down on the centre, north up.
        osg::Vec3d eye = world(kCentreLonDeg, kCentreLatDeg, kEyeAltitudeM);
        osg::Vec3d centre = world(kCentreLonDeg, kCentreLatDeg, 0);
        // World axes are earth-centred, so no fixed axis points north here. The difference of two
        // ground points 0.01 degrees of latitude apart gives the local north, which is also nearly
        // at right angles to the view direction, as a look-at matrix needs.
        osg::Vec3d north = world(kCentreLonDeg, kCentreLatDeg + 0.01, 0) - centre;
        north.normalize();
        camera->setViewMatrixAsLookAt(eye, centre, north);
        viewer_.setSceneData(root_.get());
        viewer_.realize();

        KST::ObjectAtmosphere& a = testAtmosphere();
        a.gfxFolder = std::string(std::getenv("KST_BINARY_DIR") ? std::getenv("KST_BINARY_DIR") : ".") + "/data/gfx";
        a.commonSource = kCommonText;
        a.modelSource = kModelText;
        // Read once from the view matrix set above, hence after it. A test that moves the camera
        // has to set this uniform and worldCameraPos again.
        a.cameraToWorld = new osg::Uniform("cameraToWorld", osg::Matrixf(camera->getInverseViewMatrix()));
        a.worldCameraPos = new osg::Uniform("worldCameraPos", osg::Vec3f(eye));
        // The direction from the earth's centre to the eye puts the sun almost overhead at the
        // picture's centre.
        a.worldSunDir = new osg::Uniform("worldSunDir", osg::Vec3f(eye / eye.length()));
        a.origin = new osg::Uniform("origin", osg::Vec3f());
        a.rg = new osg::Uniform("Rg", 6360.0f);
        a.rt = new osg::Uniform("Rt", 6420.0f);
        a.groundAtmoStrength = new osg::Uniform("u_groundAtmoStrength", 1.0f);
        // Plain colours: the pixel checks compare the objects' own colours.
        KST::setObjectAtmoStrength(0);
        KST::setImageAtmoStrength(0.0001f);
        KST::setTextAtmoStrength(0);
    }

    void TearDown() override {
        // Objects go first, while the hooks and the map node they may use still exist. The lines
        // after it put back settings that outlive the fixture, so the next test starts from the
        // defaults.
        objects_list_.clear();
        KST::setEarthHooks(KST::EarthHooks{});
        KST::setObjectAtmoStrength(1);
        KST::setImageAtmoStrength(1);
        KST::setTextAtmoStrength(1);
        KST::clearModelCache();
        KST::clearImageTextureCache();
        currentMapNode() = nullptr;
    }

    static void installGlobeHooks() {
        KST::EarthHooks h{};
        h.ellipsoidModel = [](KST::Earth*) { return currentMapNode()->getEllipsoidModel(); };
        h.terrain = [](KST::Earth*) -> osg::Node* { return currentMapNode()->getTerrainEngine(); };
        // Replaces p by the terrain point below p + offset; the offset picks the spot and is not
        // added to the result. The ellipsoid works in radians, the terrain query in degrees with
        // longitude first. Ground starts at 0, the ellipsoid surface, for a query that leaves it
        // unset.
        h.clampToTerrain = [](KST::Earth*, osg::Vec3d& p, const osg::Vec3d& offset) {
            const osg::Vec3d q = p + offset;
            double lat, lon, h, ground = 0;
            osg::EllipsoidModel* e = currentMapNode()->getEllipsoidModel();
            e->convertXYZToLatLongHeight(q.x(), q.y(), q.z(), lat, lon, h);
            currentMapNode()->getTerrain()->getHeight(osg::RadiansToDegrees(lon), osg::RadiansToDegrees(lat), ground);
            e->convertLatLongHeightToXYZ(lat, lon, ground, p.x(), p.y(), p.z());
        };
        h.atmosphere = [](KST::Earth*) -> const KST::ObjectAtmosphere* { return &testAtmosphere(); };
        KST::setEarthHooks(h);
    }

    // The hooks ignore their Earth argument, so this only has to be a non-null handle that marks
    // the objects as globe objects. It must not be dereferenced as a KST::Earth.
    KST::Earth* earth() { return reinterpret_cast<KST::Earth*>(mapNode_.get()); }

    // Takes degrees with longitude first, while the ellipsoid call takes radians with latitude
    // first.
    osg::Vec3d world(double lonDeg, double latDeg, double heightM) const {
        osg::Vec3d w;
        mapNode_->getEllipsoidModel()->convertLatLongHeightToXYZ(
            osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), heightM, w.x(), w.y(), w.z());
        return w;
    }
    // OSG multiplies row vectors from the left, so the order is view, projection, window, and the
    // vector product includes the perspective divide. Both the result and the image count y from
    // the bottom, so no flip is needed: the ground point at the centre gives (64, 64).
    osg::Vec2d screen(const osg::Vec3d& w) const {
        const osg::Camera* c = viewer_.getCamera();
        const osg::Vec3d s = w * c->getViewMatrix() * c->getProjectionMatrix() * c->getViewport()->computeWindowMatrix();
        return {s.x(), s.y()};
    }
    // Does no range check: x and y must lie in 0 .. kSize - 1.
    osg::Vec3i pixel(int x, int y) const {
        const unsigned char* p = shot_->data(x, y);
        return {p[0], p[1], p[2]};
    }
    // Centre of the pixels that pass a colour test inside a window around (x, y).
    template <class Test>
    bool blobCentre(int cx, int cy, int radius, Test test, osg::Vec2d& centre, int& count) const {
        double sx = 0, sy = 0;
        count = 0;
        // The limits cut the window at the picture's edge. A window wholly outside runs no
        // iteration, so the count is 0 and centre keeps its old value. The 0.5 takes the middle of
        // each pixel to match screen(): a lone hit at (64, 64) gives (64.5, 64.5).
        for (int y = std::max(0, cy - radius); y <= std::min(kSize - 1, cy + radius); ++y)
            for (int x = std::max(0, cx - radius); x <= std::min(kSize - 1, cx + radius); ++x)
                if (test(pixel(x, y))) sx += x + 0.5, sy += y + 0.5, ++count;
        if (count) centre.set(sx / count, sy / count);
        return count > 0;
    }

    // Takes ownership of the object and shows its main node only; a secondary node has to be added
    // by the test. A null object fails the test but returns, so callers check the result before
    // use.
    KST::Object* add(KST::Object* o) {
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        objects_list_.emplace_back(o);
        objects_->addChild(o->node.get());
        return o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) viewer_.frame();
    }

    TempFolder folder_{"kst-object-render"};
    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<geo::Map> map_;
    osg::ref_ptr<geo::MapNode> mapNode_;
    osg::ref_ptr<osg::Group> root_, objects_;
    // Members are destroyed in reverse order: the closing guard goes before the viewer it refers
    // to, and the viewer before the context and the map.
    osgViewer::Viewer viewer_;
    kst_test::ViewerCloseGuard closeViewer_{viewer_, "the object render test"};
    osg::ref_ptr<osg::Image> shot_;
    std::vector<std::unique_ptr<KST::Object>> objects_list_;
};

// Writes a 4 x 4 opaque green picture file.
inline bool writeGreenPicture(const std::filesystem::path& path) {
    osg::ref_ptr<osg::Image> green = new osg::Image;
    green->allocateImage(4, 4, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    for (int i = 0; i < 16; ++i) {
        unsigned char* p = green->data() + 4 * i;
        p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 255;
    }
    return osgDB::writeImageFile(*green, path.string());
}

// The limits leave room for shading and blending, yet white ground and the black clear colour fail
// all three tests.
inline bool isRed(const osg::Vec3i& p) { return p.x() > 150 && p.y() < 60 && p.z() < 60; }
inline bool isGreen(const osg::Vec3i& p) { return p.y() > 150 && p.x() < 60 && p.z() < 60; }
inline bool isBlue(const osg::Vec3i& p) { return p.z() > 150 && p.x() < 60 && p.y() < 60; }

}  // namespace kst_test
