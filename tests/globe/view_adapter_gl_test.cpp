// The view adapter on the whole globe: a camera fitted to a point shows it at
// the centre pixel (colour-coded layer, projection and back-projection), the
// limb fallback, picking of screen-fixed and 3D test objects, route points,
// resizing, and a left drag injected with XTest on the preview window and
// forwarded by the test's event pump.
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/Shape>
#include <osg/ShapeDrawable>

#include "project/altitude.h"
#include "globe/view_adapter.h"
#include "globe_view_fixture.h"
#include "scene/object.h"
#include "x11_test_input.h"

namespace kst_test {
namespace {

using namespace KST;

constexpr int kCentreX = kWidth / 2, kCentreY = kHeight / 2;

// A pickable ball (or a screen-fixed square) standing for a scene object.
struct BallObject : Object {
    BallObject(Earth* earth, double lat, double lon, double radiusM) : Object(earth) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(), float(radiusM))));
        osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
        t->addChild(geode.get());
        osg::Vec3d p;
        earth->geoToWorld(lat, lon, 0.0, p.x(), p.y(), p.z());
        t->setMatrix(osg::Matrixd::translate(p));
        node = t;
        setLatitude(lat);
        setLongitude(lon);
        buildNode();
        setPickable(true);
    }
    void update() override {}
};

struct HudSquare : Object {
    explicit HudSquare(int side) : Object(nullptr) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(osg::createTexturedQuadGeometry(osg::Vec3(0, 0, 0), osg::Vec3(side, 0, 0),
                                                           osg::Vec3(0, side, 0)));
        osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
        t->addChild(geode.get());
        node = t;
        buildNode();
    }
    void update() override {}
};

class ViewAdapterTest : public GlobeViewTest {
protected:
    EarthViewAdapter& adapter() { return *earth_->getViewAdapter(); }
    // The camera straight down at a point, north up, and the view drawn.
    std::vector<uint8_t> lookAt(double lat, double lon, double editorRange) {
        setCameraViewpoint(lat, lon, editorRange, 0.0, 0.0, 0.0, true);
        return renderSettled();
    }
};

TEST_F(ViewAdapterTest, ACameraFittedToAPointShowsItAtTheCentre) {
    struct Point {
        double lat, lon;
    } const points[] = {{30.0, 45.0}, {-20.0, -100.0}, {10.0, 120.0}, {-45.0, 170.0}};
    for (const Point& p : points) {
        const std::vector<uint8_t> frame = lookAt(p.lat, p.lon, sceneToEditorRange(3e6));
        const uint8_t* centre = pixelAt(frame, kCentreX, kCentreY);
        EXPECT_NEAR(codedLongitude(centre), p.lon, 2.0) << p.lat << "," << p.lon;
        EXPECT_NEAR(codedLatitude(centre), p.lat, 1.5) << p.lat << "," << p.lon;
        int x = -1, y = -1;
        adapter().geoToScreen(p.lat, p.lon, 0.0, x, y);
        EXPECT_NEAR(x, kCentreX, 1);
        EXPECT_NEAR(y, kCentreY, 1);
        double lat = 0, lon = 0, alt = -1;
        adapter().screenToGeoAltitude(kCentreX, kCentreY, lat, lon, alt);
        EXPECT_NEAR(lat, p.lat, 0.2);
        EXPECT_NEAR(lon, p.lon, 0.2);
        // The flat test terrain, drawn with the coarse tiles a 160 x 120 view needs.
        EXPECT_NEAR(alt, 0.0, 50000.0);
        EXPECT_TRUE(adapter().hitsGlobe(kCentreX, kCentreY));
        // A pixel to the east shows a point east of it, a pixel to the north one north.
        double eastLon = 0, northLat = 0, ignored = 0;
        adapter().screenToGeo(kCentreX + 30, kCentreY, ignored, eastLon);
        adapter().screenToGeo(kCentreX, kCentreY + 30, northLat, ignored);
        EXPECT_GT(eastLon, p.lon);
        EXPECT_GT(northLat, p.lat);
    }
}

TEST_F(ViewAdapterTest, APixelBesideTheLimbStillGivesAPositionOnTheGlobe) {
    lookAt(0.0, 0.0, kMaxCameraRangeM);
    int limb = -1;
    for (int x = 0; x < kCentreX && limb < 0; ++x)
        if (adapter().hitsGlobe(x, kCentreY)) limb = x;
    ASSERT_GT(limb, 1) << "the whole globe is in view";
    EXPECT_FALSE(adapter().hitsGlobe(limb - 2, kCentreY));
    double lat = 99, lon = 999, alt = 0;
    adapter().screenToGeoAltitude(limb - 2, kCentreY, lat, lon, alt);
    EXPECT_NEAR(lat, 0.0, 2.0);
    EXPECT_LT(lon, -60.0) << "on the western limb";
    EXPECT_GT(lon, -100.0);
    // Far outside the globe there is still the segment towards the centre.
    lat = 99;
    adapter().screenToGeo(0, 0, lat, lon);
    EXPECT_NE(lat, 99.0);
}

TEST_F(ViewAdapterTest, PickingSkipsHiddenFacesAndUnpickableScreenObjects) {
    lookAt(0.0, 0.0, sceneToEditorRange(1e7));
    // A ball on the far side on the central ray: reached by the ray, facing away.
    auto* far = new BallObject(earth_, 0.0, 180.0, 800000.0);
    earth_->addObject(far);
    renderSettled();
    EXPECT_EQ(adapter().pickObject(kCentreX, kCentreY), nullptr);
    // One in front is returned.
    auto* near = new BallObject(earth_, 0.0, 0.0, 300000.0);
    earth_->addObject(near);
    renderSettled();
    EXPECT_EQ(adapter().pickObject(kCentreX, kCentreY), near);
    EXPECT_EQ(adapter().pickObject(2, 2), nullptr) << "nothing in the corner";

    // A screen-fixed square over the centre: returned while pickable, skipped otherwise.
    auto* square = new HudSquare(kWidth);
    earth_->addObject(square);
    square->setPickable(true);
    renderSettled();
    EXPECT_EQ(adapter().pickObject(kCentreX, kCentreY), square);
    square->setPickable(false);
    EXPECT_EQ(adapter().pickObject(kCentreX, kCentreY), near) << "the search goes on to the 3D objects";
    near->setPickable(false);
    EXPECT_EQ(adapter().pickObject(kCentreX, kCentreY), nullptr);

    int hit = 7;
    EXPECT_EQ(adapter().pickRoutePoint(kCentreX, kCentreY, hit), nullptr);
    EXPECT_EQ(hit, -1);
}

TEST_F(ViewAdapterTest, ResizeFollowsWithBothViewsAndTheTargets) {
    lookAt(0.0, 0.0, sceneToEditorRange(1e7));
    adapter().resize(kWidth, kHeight);  // the current size: only the targets
    EXPECT_EQ(earth_->mainView->getCamera()->getViewport()->width(), kWidth);
    const int w = 120, h = 100;
    adapter().resize(w, h);
    osg::Camera* main = earth_->mainView->getCamera();
    EXPECT_EQ(main->getViewport()->width(), w);
    EXPECT_EQ(main->getViewport()->height(), h);
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    main->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    EXPECT_NEAR(aspect, double(float(w) / float(h)), 1e-6);
    EXPECT_EQ(main->getGraphicsContext()->getTraits()->width, w);
    EXPECT_EQ(earth_->postCamera->getViewport()->width(), w);
    EXPECT_EQ(earth_->blurCamera->getViewport()->height(), h);
}

TEST_F(ViewAdapterTest, ALeftDragInjectedWithXTestPansTheGlobe) {
    lookAt(20.0, 10.0, sceneToEditorRange(5e6));
    adapter().resize(kWidth, kHeight);  // as the shell does when it places the view
    double grabbedLat = 0, grabbedLon = 0;
    adapter().screenToGeo(kCentreX, kCentreY, grabbedLat, grabbedLon);
    const Window child = Window(nativeWindowId(window_.preview.window));
    TestDisplay display;
    ASSERT_NE(display.d, nullptr);
    // The test's event pump: the preview window's events go to the three injections.
    auto pump = [&] {
        NativeEvent ev{};
        // The child at the parent's origin passes its pointer events up to the parent.
        while (nextNativeEvent(window_.preview.parent, &ev, false) && ev.kind != NativeEventKind::NoEvent) {
            const int button = ev.button == int(NativeButton::Left) ? 1 : ev.button == int(NativeButton::Right) ? 3 : 2;
            if (ev.kind == NativeEventKind::ButtonDown) adapter().mouseButtonPress(ev.x, ev.y, button);
            if (ev.kind == NativeEventKind::MouseMove) adapter().mouseMotion(ev.x, ev.y);
            if (ev.kind == NativeEventKind::ButtonUp) adapter().mouseButtonRelease(ev.x, ev.y, button);
        }
        earth_->renderFrame(nullptr, 0, 0, 0, 0, false);
    };
    display.moveTo(child, kCentreX, kHeight - 1 - kCentreY);
    for (int i = 0; i < 3; ++i) pump();
    display.button(1, true);
    for (int i = 0; i < 3; ++i) pump();
    for (int step = 1; step <= 8; ++step) {
        display.moveTo(child, kCentreX - 5 * step, kHeight - 1 - kCentreY);
        pump();
    }
    display.button(1, false);
    for (int i = 0; i < 4; ++i) pump();
    double focalLat = 0, focalLon = 0, range = 0, heading = 0, pitch = 0, roll = 0;
    earth_->getViewpoint(focalLat, focalLon, range, heading, pitch, roll);
    EXPECT_GT(focalLon, 10.0 + 1.0) << "dragging the globe west brings the east to the centre";
    // The grabbed point stays under the pointer.
    double lat = 0, lon = 0;
    adapter().screenToGeo(kCentreX - 40, kCentreY, lat, lon);
    EXPECT_NEAR(lon, grabbedLon, 1.5);
    EXPECT_NEAR(lat, grabbedLat, 1.5);
}

}  // namespace
}  // namespace kst_test
