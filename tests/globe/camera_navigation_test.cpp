// The manipulator against terrain without a display: the intersection, eye
// altitude with and without lifting, both zoom modes, the rotation limits,
// the camera update callback of a replaced manipulator, and the frame time of
// the first frame.
#include "globe/camera/manipulator.h"

#include <gtest/gtest.h>

#include <cmath>

#include <osgViewer/View>

#include "tests/globe/camera_test_globe.h"

namespace {

using KST::KSTEarthManipulator;
using KST::Viewpoint;
using GEA = osgGA::GUIEventAdapter;

double fakeNow = 0.0;
double fakeClock() { return fakeNow; }

class CameraNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        KSTEarthManipulator::setClock(fakeClock);
        fakeNow = 100.0;
        globe_ = kst_test::makeTestGlobe();
        m_ = new KSTEarthManipulator;
        m_->setNode(globe_.get());
    }
    void TearDown() override { KSTEarthManipulator::setClock(nullptr); }

    const osg::EllipsoidModel& ellipsoid() const { return *globe_->getEllipsoidModel(); }
    osg::Vec3d geo(const osg::Vec3d& w) const { return kst_test::testGlobeGeo(*globe_, w); }
    osg::Vec3d look() const { return m_->getEyeRotation() * osg::Vec3d(0, 0, -1); }
    // Height of a point above the mesh along a line towards the earth's centre.
    double aboveMeshM(const osg::Vec3d& p) const {
        osg::Vec3d n = p;
        n.normalize();
        osg::Vec3d hit;
        EXPECT_TRUE(m_->intersect(p + n * 100000.0, p - n * 100000.0, hit));
        return (p - hit) * n;
    }
    void frameAt(double t) {
        fakeNow = t;
        osg::ref_ptr<GEA> ea = new GEA;
        ea->setEventType(GEA::FRAME);
        ea->setTime(t);
        m_->handle(*ea, *view_);
    }

    osg::ref_ptr<osg::CoordinateSystemNode> globe_;
    osg::ref_ptr<KSTEarthManipulator> m_;
    osg::ref_ptr<osgViewer::View> view_ = new osgViewer::View;
};

TEST_F(CameraNavigation, HitsBelowSeaLevelAreMovedUpToHeightZero) {
    struct Case {
        double lon, lat, wantHeight;
    } const cases[] = {{5, 5, 0.0}, {-61, -33, 0.0}, {25, 25, -1.0}};  // -1: on the plateau
    for (const Case& c : cases) {
        const osg::Vec3d top = kst_test::testGlobePoint(ellipsoid(), c.lon, c.lat, 100000.0);
        osg::Vec3d hit;
        ASSERT_TRUE(m_->intersect(top, osg::Vec3d(), hit)) << c.lon;
        const osg::Vec3d g = geo(hit);
        if (c.wantHeight == 0.0) {
            EXPECT_NEAR(g.z(), 0.0, 1e-3) << c.lon;  // the mesh itself sags below it
            EXPECT_LT(kst_test::testGlobeGroundM(*globe_, c.lon, c.lat), -10.0) << c.lon;
        } else {
            EXPECT_GT(g.z(), 1000.0) << c.lon;  // the top's facets sag up to 2 km
        }
        // Still on the segment.
        osg::Vec3d dir = top, toHit = top - hit;
        dir.normalize();
        toHit.normalize();
        EXPECT_NEAR(dir * toHit, 1.0, 1e-12) << c.lon;
    }
    osg::Vec3d hit;
    EXPECT_FALSE(m_->intersect(osg::Vec3d(1e8, 0, 0), osg::Vec3d(1e8, 1e7, 0), hit));
}

TEST_F(CameraNavigation, EyeAltitudeMovesTheEyeAndLiftsItAboveTheTerrain) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(25, 25, 0), 30, -5, 20000), 0.0, 0.0, true);
    const double before = m_->getEyeAltitude();
    // A change of a metre or less does nothing at all.
    const osg::Matrixd m0 = m_->getMatrix();
    m_->setEyeAltitude(before + 0.9, true);
    EXPECT_EQ(m_->getMatrix(), m0);
    // Up by 2 km without terrain in the way.
    m_->setEyeAltitude(before + 2000.0, true);
    EXPECT_NEAR(m_->getEyeAltitude(), before + 2000.0, 0.01);
    // Down below the plateau's top: 100 m above the terrain under the eye.
    m_->setEyeAltitude(1000.0, true);
    EXPECT_NEAR(aboveMeshM(m_->getEyePosition()), 100.0, 1.0);
    EXPECT_GT(m_->getEyeAltitude(), 1100.0);
}

TEST_F(CameraNavigation, OrbitZoomScalesTheDistanceWithinTheLimits) {
    struct Case {
        double start, dy, want;
    } const cases[] = {{1e6, -0.5, 5e5}, {1e6, 0.25, 1.25e6}, {1e6, -0.9999, 500.0}, {1e7, 10.0, 21576525.0}};
    for (const Case& c : cases) {
        m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -60, c.start), 0.0, 0.0, true);
        m_->zoom(0.0, c.dy);
        EXPECT_NEAR(m_->getDistance(), c.want, 1e-6) << c.dy;
        // The eye stays on the view axis through the new centre.
        osg::Vec3d toCenter = m_->getCenter() - m_->getEyePosition();
        EXPECT_NEAR(toCenter.length(), c.want, 1e-3) << c.dy;
        toCenter.normalize();
        EXPECT_NEAR(toCenter * look(), 1.0, 1e-9) << c.dy;
    }
}

TEST_F(CameraNavigation, OrbitZoomLookingAtTheSkyKeepsTheDistance) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -60, 50000), 0.0, 0.0, true);
    m_->setEye(10.0, -40.0, 20000.0, 150.0, 0.0, 0.0);  // 60 degrees above the horizon
    const double d = m_->getDistance();
    m_->zoom(0.0, -0.5);
    EXPECT_EQ(m_->getDistance(), d);
    EXPECT_NEAR((m_->getCenter() - (m_->getEyePosition() + look() * d)).length(), 0.0, 1e-3);
}

TEST_F(CameraNavigation, EyeRotationZoomStops500mAboveTheTerrain) {
    struct Case {
        double lon, lat;
    } const cases[] = {{25, 25}, {-70, 12}};  // plateau, sea
    for (const Case& c : cases) {
        m_->setEyeRotationMode(false);
        m_->setViewpoint(Viewpoint(osg::Vec3d(c.lon, c.lat, 0), 0, -30, 8000), 0.0, 0.0, true);
        m_->setEyeRotationMode(true);
        for (int i = 0; i < 40; ++i) m_->zoom(0.0, -1.0);
        EXPECT_NEAR(aboveMeshM(m_->getEyePosition()), 500.0, 0.05) << c.lon;
        // The eye still looks at the centre.
        osg::Vec3d toCenter = m_->getCenter() - m_->getEyePosition();
        toCenter.normalize();
        EXPECT_NEAR(toCenter * look(), 1.0, 1e-9) << c.lon;
    }
}

TEST_F(CameraNavigation, OrbitRotationKeepsThePitchWithinItsLimits) {
    struct Case {
        double pitch, dx, dy, wantPitch;
    } const cases[] = {
        {-45, 0.1, -0.05, -45 - osg::RadiansToDegrees(0.05)},
        {-89.5, 0.1, -0.01, -89.5},  // past -89.9: pitch kept, heading applied
        {-5, -0.2, 0.1, -5},         // past maxPitch 0
        {-30, 0.0, 0.2, -30 + osg::RadiansToDegrees(0.2)},
    };
    for (const Case& c : cases) {
        m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 20, c.pitch, 1e6), 0.0, 0.0, true);
        const double heading = m_->getViewpoint().heading;
        m_->rotate(c.dx, c.dy);
        const Viewpoint vp = m_->getViewpoint();
        EXPECT_NEAR(vp.pitch, c.wantPitch, 1e-3) << c.pitch;
        EXPECT_NEAR(std::remainder(vp.heading - heading - osg::RadiansToDegrees(c.dx), 360.0), 0.0, 1e-3) << c.pitch;
    }
}

TEST_F(CameraNavigation, TheUpdateCallbackOfAReplacedManipulatorDoesNothing) {
    osg::ref_ptr<GEA> key = new GEA;
    key->setEventType(GEA::KEYDOWN);
    key->setKey('q');
    osg::Camera* camera = view_->getCamera();
    m_->handle(*key, *view_);
    osg::ref_ptr<osg::Callback> oldCallback = camera->getUpdateCallback();
    ASSERT_TRUE(oldCallback.valid());
    m_ = nullptr;  // the globe drops its manipulator for a new one
    osg::ref_ptr<osg::NodeVisitor> update = new osg::NodeVisitor(osg::NodeVisitor::UPDATE_VISITOR,
                                                                 osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    oldCallback->run(camera, update.get());  // under the sanitizers: nothing touches the old one

    // The new manipulator installs its own; an eye moved alone is put back at the next update.
    m_ = new KSTEarthManipulator;
    m_->setNode(globe_.get());
    m_->setViewpoint(Viewpoint(osg::Vec3d(10, 10, 0), 0, -60, 1e6), 0.0, 0.0, true);
    m_->handle(*key, *view_);
    ASSERT_NE(camera->getUpdateCallback(), oldCallback.get());
    const osg::Vec3d eye = m_->getEyePosition();
    m_->setEyePosition(0.0, 0.0, 5e6);
    EXPECT_NE(m_->getEyePosition(), eye);
    camera->getUpdateCallback()->run(camera, update.get());
    EXPECT_NEAR((m_->getEyePosition() - eye).length(), 0.0, 1e-6);
}

TEST_F(CameraNavigation, TheFirstFrameMeasuresNoDelta) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(-40, 10, 0), 0, -60, 1e6), 0.0, 0.0, true);
    // A wheel notch before the first frame: that frame moves nothing.
    osg::ref_ptr<GEA> wheel = new GEA;
    wheel->setEventType(GEA::SCROLL);
    wheel->setScrollingMotion(GEA::SCROLL_DOWN);
    EXPECT_TRUE(m_->handle(*wheel, *view_));
    frameAt(5000.0);
    EXPECT_EQ(m_->getFrameDelta(), 0.0);
    EXPECT_NEAR(m_->getDistance(), 1e6, 1e-6);
    frameAt(5000.1);
    EXPECT_NEAR(m_->getFrameDelta(), 0.1, 1e-9);
    EXPECT_NEAR(m_->getDistance(), 1e6 * (1.0 - 1.5 * 0.1), 1e-3);
    // Attaching again starts over.
    m_->setNode(globe_.get());
    frameAt(9000.0);
    EXPECT_EQ(m_->getFrameDelta(), 0.0);
}

}  // namespace
