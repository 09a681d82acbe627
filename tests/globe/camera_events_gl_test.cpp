// The manipulator driving a real view under Xvfb: events posted to the view's
// event queue, frames driven with the manipulator's replaceable clock, and
// the picture read back from a 640 x 480 frame of the colour-coded test globe.
#include "globe/camera/manipulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <osg/Image>
#include "support/gl_context.h"
#include "tests/globe/camera_test_globe.h"
#include "tests/globe/camera_test_view.h"
#include "support/viewer_close.h"

namespace {

using KST::KSTEarthManipulator;
using KST::Viewpoint;
using GEA = osgGA::GUIEventAdapter;

constexpr int kWidth = 640, kHeight = 480;
constexpr double kStep = 1.0 / 64.0;  // frame interval, exact in binary

// A plain function reads this, so it cannot live in the fixture. Only SetUp and frame() change it,
// which makes zoom, turn and flight times depend on the number of frames and not on how long they
// take.
double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

// A viewer over the test globe with the manipulator on the fake clock. A test sets a viewpoint,
// draws a frame, posts events, calls frame() to have them handled and then reads the manipulator.
// Events carry the queue's own time, while the manipulator's steps follow the fake one.
class CameraEvents : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        gc_ = kst_test::makeOffscreenContext(kWidth, kHeight);
        if (!gc_.valid()) GTEST_SKIP() << "no OpenGL context on this display";
        KSTEarthManipulator::setClock(fakeClock);
        fakeNow = 100.0;
        globe_ = kst_test::makeTestGlobe();
        kst_test::prepareTestView(viewer_, gc_.get(), kWidth, kHeight);
        shot_ = new osg::Image;
        shot_->allocateImage(kWidth, kHeight, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        // With the image attached, a drawn frame leaves its pixels in shot_, where the picture
        // test reads them.
        viewer_.getCamera()->attach(osg::Camera::COLOR_BUFFER, shot_.get());
        viewer_.setSceneData(globe_.get());
        m_ = new KSTEarthManipulator;
        m_->getSettings()->setThrowingEnabled(false);  // as the globe sets it
        viewer_.setCameraManipulator(m_.get());
        viewer_.realize();
        // Only the picture test draws the globe; events and picks need no pixels.
        viewer_.getCamera()->setCullMask(0);
        frame();  // the first frame: no delta
    }
    // The clock is set on the class and would outlive the fixture. gtest calls this after a skip
    // in SetUp too.
    void TearDown() override { KSTEarthManipulator::setClock(nullptr); }

    osgGA::EventQueue* queue() { return viewer_.getEventQueue(); }
    // Event times lie just before now, so the next frame takes every event.
    double eventTime(double before) { return queue()->getTime() - before; }
    // One frame kStep after the previous one (on the manipulator's clock).
    void frame() {
        // The clock moves first, since the manipulator reads it while the viewer runs the frame.
        // Steps of 1/64 add up exactly: 64 frames are one second with no rounding.
        fakeNow += kStep;
        viewer_.frame();
    }
    osg::Vec3d focal() const { return m_->getViewpoint().focalPoint; }
    // The world ray through a window position of the current camera.
    void pointerRay(double x, double y, osg::Vec3d& a, osg::Vec3d& b) const {
        const osg::Camera* c = viewer_.getCamera();
        // OSG puts row vectors on the left, so this product leads from world to window and its
        // inverse back. Window depth 0 gives the point on the near plane, depth 1 the one on the
        // far plane.
        const osg::Matrixd inv = osg::Matrixd::inverse(c->getViewMatrix() * c->getProjectionMatrix() *
                                                       c->getViewport()->computeWindowMatrix());
        a = osg::Vec3d(x, y, 0.0) * inv;
        b = osg::Vec3d(x, y, 1.0) * inv;
    }
    // Longitude and latitude of the mesh under a window position.
    osg::Vec3d pickGeo(double x, double y) const {
        osg::Vec3d a, b;
        pointerRay(x, y, a, b);
        osg::ref_ptr<osgUtil::LineSegmentIntersector> ray = new osgUtil::LineSegmentIntersector(a, b);
        osgUtil::IntersectionVisitor iv(ray.get());
        // The ray goes through the scene graph itself and not through the viewer, so the camera's
        // cull mask of 0 does not hide the globe from it.
        globe_->accept(iv);
        EXPECT_TRUE(ray->containsIntersections());
        if (!ray->containsIntersections()) return osg::Vec3d();
        return kst_test::testGlobeGeo(*globe_, ray->getFirstIntersection().getWorldIntersectPoint());
    }

    osg::ref_ptr<osg::GraphicsContext> gc_;
    osg::ref_ptr<osg::CoordinateSystemNode> globe_;
    osgViewer::Viewer viewer_;
    // Declared after viewer_ and so destroyed before it: the guard is given the viewer and has to
    // go while the viewer, the globe and the context still exist.
    kst_test::ViewerCloseGuard closeViewer_{viewer_, "the camera events test"};
    osg::ref_ptr<osg::Image> shot_;
    osg::ref_ptr<KSTEarthManipulator> m_;
};

TEST_F(CameraEvents, AWheelNotchZoomsFor02SecondsWithinTheLimits) {
    struct Case {
        GEA::ScrollingMotion motion;
        double start, perFrame;
    } const cases[] = {{GEA::SCROLL_DOWN, 1e6, 1.0 - 1.5 * kStep},
                       {GEA::SCROLL_UP, 1e6, 1.0 + 1.5 * kStep},
                       {GEA::SCROLL_DOWN, 600.0, 1.0 - 1.5 * kStep},
                       {GEA::SCROLL_UP, 2.1e7, 1.0 + 1.5 * kStep}};
    for (const Case& c : cases) {
        m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -90, c.start), 0.0, 0.0, true);
        frame();
        queue()->mouseScroll(c.motion, eventTime(0.001));
        double want = c.start;
        // 0.2 s in frames of 1/64 s: 13 frames, the last one ends the task.
        for (int i = 0; i < 16; ++i) {
            frame();
            // The limits apply in every frame, not just at the end. From 600 the factor 0.9765625
            // gives 586, 572 and so on, and the eighth frame would pass below 500; from 2.1e7 the
            // second frame already meets the upper limit. The last three passes check that nothing
            // moves once the task has ended.
            if (i < 13) want = std::clamp(want * c.perFrame, 500.0, 21576525.0);
            EXPECT_NEAR(m_->getDistance(), want, want * 1e-9) << c.start << " frame " << i;
        }
        EXPECT_EQ(m_->getTask()->type, 0);
    }
}

TEST_F(CameraEvents, ALeftDragKeepsTheGrabbedPointUnderThePointer) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 20, -60, 3e6), 0.0, 0.0, true);
    frame();
    const osg::Vec3d before = focal();
    queue()->mouseButtonPress(320, 240, 1, eventTime(0.01));
    frame();
    const double path[][2] = {{330, 244}, {350, 260}, {300, 280}, {260, 200}};
    for (const auto& p : path) {
        queue()->mouseMotion(float(p[0]), float(p[1]), eventTime(0.001));
        frame();
        const osg::Vec3d g = m_->getGrabPoint();
        ASSERT_NE(g, osg::Vec3d());
        // The pointer ray meets the sphere of radius |g| at g: its nearer
        // meeting point is g and shows on the pointer's pixel.
        osg::Vec3d a, b;
        pointerRay(p[0], p[1], a, b);
        osg::Vec3d d = b - a;
        d.normalize();
        // With d of length 1, along is the way from a to the ray's point nearest the globe's
        // centre, and across2 is that point's squared distance from the centre. Taking off half
        // the chord, sqrt(r * r - across2), gives the nearer meeting point. A ray from (10, 0, 0)
        // along -x with r = 6 has along 10 and across2 0, so it meets the sphere 4 along the ray,
        // at (6, 0, 0).
        const double r = g.length(), along = -(a * d), across2 = a.length2() - along * along;
        const osg::Vec3d meet = a + d * (along - std::sqrt(r * r - across2));
        const osg::Camera* cam = viewer_.getCamera();
        const osg::Vec3d onScreen =
            g * cam->getViewMatrix() * cam->getProjectionMatrix() * cam->getViewport()->computeWindowMatrix();
        EXPECT_NEAR(onScreen.x(), p[0], 0.05) << p[0] << "," << p[1];
        EXPECT_NEAR(onScreen.y(), p[1], 0.05) << p[0] << "," << p[1];
        EXPECT_LT((meet - g).length(), 1e-4 * r) << p[0] << "," << p[1];
    }
    EXPECT_GT((focal() - before).length(), 1.0);  // the globe moved
    queue()->mouseButtonRelease(260, 200, 1, eventTime(0.001));
    frame();
    EXPECT_EQ(m_->getGrabPoint(), osg::Vec3d());
}

TEST_F(CameraEvents, ARightDragTurnsOnceAndThenEveryFrameUntilRelease) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -60, 3e6), 0.0, 0.0, true);
    frame();
    queue()->mouseButtonPress(320, 240, 3, eventTime(0.01));
    frame();
    const double h0 = m_->getViewpoint().heading;
    queue()->mouseMotion(330, 240, eventTime(0.001));  // dx = 10/320 of the half width
    frame();
    const double dx = 10.0 / 320.0;
    const double h1 = m_->getViewpoint().heading;
    EXPECT_NEAR(h1 - h0, osg::RadiansToDegrees(dx), 1e-4);
    EXPECT_TRUE(m_->isContinuous());
    queue()->mouseMotion(340, 240, eventTime(0.001));  // now a rate
    frame();
    // The first motion turned the view at once by its whole offset, 0.03125 rad or 1.79 degrees.
    // Now the offset is a speed, 0.01 of it for every 1/60 s: 0.03125 * 0.01 * 0.9375 is 0.000293
    // rad, about 0.0168 degrees a frame.
    const double perFrame = osg::RadiansToDegrees(dx * 0.01 * kStep / 0.01666666666);
    double h = m_->getViewpoint().heading;
    EXPECT_NEAR(h - h1, perFrame, 1e-4);
    // No event is posted here, so the turn has to go on by itself at the rate last set.
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_NEAR(m_->getViewpoint().heading - h, perFrame, 1e-4) << i;
        h = m_->getViewpoint().heading;
    }
    queue()->mouseButtonRelease(340, 240, 3, eventTime(0.001));
    frame();
    h = m_->getViewpoint().heading;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_NEAR(m_->getViewpoint().heading, h, 1e-4);
    EXPECT_FALSE(m_->isContinuous());
}

TEST_F(CameraEvents, ARotationPastTheLowestPitchKeepsThePitchAndTurns) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -80, 3e6), 0.0, 0.0, true);
    frame();
    queue()->mouseButtonPress(320, 240, 3, eventTime(0.01));
    frame();
    queue()->mouseMotion(330, 192, eventTime(0.001));  // dy -0.2 rad: pitch would pass -89.9
    frame();
    // 48 pixels of the half height of 240 are 0.2 rad or 11.5 degrees, which would take -80 to
    // -91.5. The pitch stays at -80, neither moved nor clamped to the limit, while the heading
    // still gets its 1.79 degrees.
    EXPECT_NEAR(m_->getViewpoint().pitch, -80, 1e-4);
    EXPECT_NEAR(m_->getViewpoint().heading, osg::RadiansToDegrees(10.0 / 320.0), 1e-3);
}

TEST_F(CameraEvents, AThrownDragKeepsMovingUntilTheNextPress) {
    m_->getSettings()->setThrowingEnabled(true);
    m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -90, 2e6), 0.0, 0.0, true);
    frame();
    // The offsets shrink from 0.05 to 0.01 so that the event times rise from call to call even if
    // a frame takes next to no time.
    queue()->mouseButtonPress(320, 240, 1, eventTime(0.05));
    frame();
    queue()->mouseMotion(330, 240, eventTime(0.03));
    frame();
    queue()->mouseMotion(360, 240, eventTime(0.02));  // fast: 0.09 of the width in 0.01 s
    frame();
    queue()->mouseButtonRelease(360, 240, 1, eventTime(0.01));
    frame();
    EXPECT_TRUE(m_->isThrown());
    osg::Vec3d last = focal();
    for (int i = 0; i < 4; ++i) {
        frame();
        EXPECT_GT((focal() - last).length(), 1e-3) << "frame " << i;
        last = focal();
    }
    queue()->mouseButtonPress(360, 240, 1, eventTime(0.001));
    frame();
    EXPECT_FALSE(m_->isThrown());
    last = focal();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(focal(), last);
}

TEST_F(CameraEvents, AKeyTaskRunsUntilTheKeyIsReleased) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -90, 1e6), 0.0, 0.0, true);
    frame();
    // A single press without repeats: the task must carry on by itself until the release.
    queue()->keyPress(GEA::KEY_Left, eventTime(0.001));
    osg::Vec3d last = focal();
    for (int i = 0; i < 10; ++i) {
        frame();
        EXPECT_EQ(m_->getTask()->type, 1) << i;
        const osg::Vec3d now = focal();
        EXPECT_GT((now - last).length(), 0.001) << "frame " << i;
        last = now;
    }
    EXPECT_LT(last.x(), -40.0);  // PanLeft: the view moves west
    queue()->keyRelease(GEA::KEY_Left, eventTime(0.001));
    frame();
    EXPECT_EQ(m_->getTask()->type, 0);
    last = focal();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(focal(), last);
}

TEST_F(CameraEvents, DoubleClicksGoToThePickedPoint) {
    struct Case {
        int button, modKeys;
        // 0.4 and 2.5 are inverse factors: a left click goes in, from 2e6 to 8e5, and a right
        // click or Ctrl with the left goes out, to 5e6. Num Lock must not count as a modifier.
        double rangeFactor;
    } const cases[] = {{1, 0, 0.4}, {3, 0, 2.5}, {1, GEA::MODKEY_LEFT_CTRL, 2.5}, {1, GEA::MODKEY_NUM_LOCK, 0.4}};
    for (const Case& c : cases) {
        m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -60, 2e6), 15.0, 0.0, true);
        frame();
        // Picked before the click, as the click moves the camera. The point lies off the centre,
        // so a view that stayed put would fail.
        const osg::Vec3d want = pickGeo(400, 300);
        const double range = m_->getDistance();
        // The queue copies its current state into the events it makes, so the mask is set before
        // posting and cleared after the frame, or it would carry over into the next case.
        queue()->getCurrentEventState()->setModKeyMask(c.modKeys);
        queue()->mouseButtonPress(400, 300, c.button, eventTime(0.4));
        queue()->mouseButtonRelease(400, 300, c.button, eventTime(0.3));
        queue()->mouseDoubleButtonPress(400, 300, c.button, eventTime(0.2));
        queue()->mouseButtonRelease(400, 300, c.button, eventTime(0.1));
        frame();
        queue()->getCurrentEventState()->setModKeyMask(0);
        const Viewpoint vp = m_->getViewpoint();
        EXPECT_NEAR(vp.focalPoint.x(), want.x(), 1e-3) << c.button << " " << c.modKeys;
        EXPECT_NEAR(vp.focalPoint.y(), want.y(), 1e-3) << c.button << " " << c.modKeys;
        EXPECT_NEAR(vp.range, range * c.rangeFactor, range * 1e-6) << c.button << " " << c.modKeys;
        EXPECT_NEAR(m_->getRoll(), 15.0, 1e-4) << c.button << " " << c.modKeys;
    }
}

TEST_F(CameraEvents, TimedFlightsEndExactlyAtTheTarget) {
    struct Case {
        Viewpoint from, to;
        // A negative value marks a flight whose halfway point is not checked. The first flight
        // crosses the 180 degree meridian, from 170 to -170 by way of 180; a plain mean would give
        // 0.
        double midHeading, midLon;
    } const cases[] = {
        {Viewpoint(osg::Vec3d(170, 10, 0), 170, -60, 2e6), Viewpoint(osg::Vec3d(-170, 20, 0), -170, -40, 2.05e6), 180,
         180},
        {Viewpoint(osg::Vec3d(-40, 10, 0), 0, -90, 1e5), Viewpoint(osg::Vec3d(20, -30, 0), 90, -50, 5e6), -1, -1},
    };
    for (const Case& c : cases) {
        m_->setViewpoint(c.from, 0.0, 0.0, true);
        frame();
        m_->setViewpoint(c.to, 0.0, 1.0, true);  // one second: 64 frames
        ASSERT_TRUE(m_->isSettingViewpoint());
        for (int i = 1; i <= 64; ++i) {
            frame();
            if (i == 32 && c.midHeading >= 0) {  // t = 0.5, no acceleration: halfway
                const Viewpoint mid = m_->getViewpoint();
                // The remainder brings the difference into -180 to 180, so that 180 and -180 count
                // as one angle: -360 becomes 0.
                EXPECT_NEAR(std::remainder(mid.heading - c.midHeading, 360.0), 0.0, 1e-6);
                EXPECT_NEAR(std::remainder(mid.focalPoint.x() - c.midLon, 360.0), 0.0, 1e-6);
            }
            // The flight must still be running at frame 63 and be over at frame 64, when the clock
            // has advanced by exactly 1.0 s.
            EXPECT_EQ(m_->isSettingViewpoint(), i < 64) << i;
        }
        const Viewpoint end = m_->getViewpoint();
        EXPECT_NEAR(std::remainder(end.focalPoint.x() - c.to.focalPoint.x(), 360.0), 0.0, 1e-9);
        EXPECT_NEAR(end.focalPoint.y(), c.to.focalPoint.y(), 1e-9);
        EXPECT_NEAR(std::remainder(end.heading - c.to.heading, 360.0), 0.0, 1e-9);
        EXPECT_NEAR(end.pitch, c.to.pitch, 1e-9);
        EXPECT_NEAR(end.range, c.to.range, 1e-6);
    }
}

TEST_F(CameraEvents, TheCentrePixelShowsTheViewpoint) {
    struct Case {
        double lon, lat, heading, pitch, range;
    } const cases[] = {
        {-40.7, 10.3, 0, -90, 2e6}, {123.3, -45.7, 30, -45, 1e6}, {25.5, 25.5, -100, -70, 5e5}, {179.1, 0.9, 0, -90, 8e6},
    };
    viewer_.getCamera()->setCullMask(~0u);
    for (const Case& c : cases) {
        m_->setViewpoint(Viewpoint(osg::Vec3d(c.lon, c.lat, 0), c.heading, c.pitch, c.range), 0.0, 0.0, true);
        frame();
        const unsigned char* p = shot_->data(kWidth / 2, kHeight / 2);
        // The expected colour encodes the place: red is the longitude band and green the latitude
        // band, counted in cells of kCellDeg from -180 and -90. The shift keeps the quotient from
        // going negative, so the cast to int rounds down.
        const int lonBand = int((c.lon + 180.0) / kst_test::kCellDeg), latBand = int((c.lat + 90.0) / kst_test::kCellDeg);
        EXPECT_NEAR(p[0], lonBand, 1) << c.lon << "," << c.lat;
        EXPECT_NEAR(p[1], latBand, 1) << c.lon << "," << c.lat;
        EXPECT_EQ(p[2], 200) << c.lon << "," << c.lat;  // the globe, not the sky
    }
}

}  // namespace
