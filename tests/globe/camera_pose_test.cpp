// The geographic camera operations the globe wraps: camera poses, viewpoint
// values with pitch + 90, eye altitude, looking at a point, and turning the
// eye in place.
#include "globe/camera/manipulator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/globe/camera_test_globe.h"

namespace {

using KST::KSTEarthManipulator;
using KST::Viewpoint;

// These tests set a camera pose or viewpoint on a KSTEarthManipulator and compare what it reports
// with points worked out separately from the ellipsoid. The manipulator works on a small mesh
// globe, which it must receive through setNode before any pose is set, because focal points are
// placed on that ground. No window is involved. The helper world gives the expected position of a
// geographic point, and look gives the viewing direction by turning the eye's own forward axis,
// negative z, into world space.
class CameraPose : public ::testing::Test {
protected:
    void SetUp() override {
        globe_ = kst_test::makeTestGlobe();
        m_ = new KSTEarthManipulator;
        m_->setNode(globe_.get());
    }
    osg::Vec3d world(double lon, double lat, double h) const {
        return kst_test::testGlobePoint(*globe_->getEllipsoidModel(), lon, lat, h);
    }
    osg::Vec3d look() const { return m_->getEyeRotation() * osg::Vec3d(0, 0, -1); }

    osg::ref_ptr<osg::CoordinateSystemNode> globe_;
    osg::ref_ptr<KSTEarthManipulator> m_;
};

TEST_F(CameraPose, CameraPosesComeBackAsTheyWereSet) {
    struct Case {
        double lat, lon, alt, heading, pitch;  // pitch + 90
    } const cases[] = {
        {10, 20, 5000, 30, 60}, {-35, 150, 20000, -120, 45}, {0, 0, 100000, 0, 10}, {45, -45, 3000, 90, 75},
    };
    for (const Case& c : cases) {
        const double roll = 0.0;
        m_->setCameraPose(&c.lat, &c.lon, &c.alt, &c.heading, &c.pitch, &roll);
        EXPECT_NEAR((m_->getEyePosition() - world(c.lon, c.lat, c.alt)).length(), 0.0, 1e-3) << c.lat;
        double lat, lon, alt, heading, pitch, r;
        m_->getCameraPose(lat, lon, alt, heading, pitch, r);
        EXPECT_NEAR(lat, c.lat, 1e-7) << c.lat;
        EXPECT_NEAR(lon, c.lon, 1e-7) << c.lat;
        EXPECT_NEAR(alt, c.alt, 1e-3) << c.lat;
        // Headings are compared as angles on a circle: -120 and 240 are the same direction, and
        // the remainder by 360 makes their difference 0.
        EXPECT_NEAR(std::remainder(heading - c.heading, 360.0), 0.0, 1e-4) << c.lat;
        EXPECT_NEAR(pitch, c.pitch, 1e-4) << c.lat;
        EXPECT_NEAR(r, 0.0, 1e-3) << c.lat;
    }
}

TEST_F(CameraPose, ViewpointValuesUsePitchPlus90) {
    struct Case {
        double lat, lon, alt, range, heading, pitch, roll;
    } const cases[] = {
        {10, 20, 700, 5000, 30, 30, 0}, {-60, -100, 0, 2e6, -45, 0, 0}, {5, 5, 0, 1e5, 90, 80, 12},
    };
    for (const Case& c : cases) {
        m_->setViewpointValues(&c.lat, &c.lon, &c.alt, &c.range, &c.heading, &c.pitch, &c.roll);
        // The stored viewpoint keeps pitch without the 90 added, so 30 given here is -60 inside,
        // and the getter must add the 90 again.
        EXPECT_NEAR(m_->getViewpoint().pitch, c.pitch - 90.0, 1e-9) << c.lat;
        double lat, lon, alt, range, heading, pitch, roll;
        m_->getViewpointValues(lat, lon, alt, range, heading, pitch, roll);
        EXPECT_NEAR(lat, c.lat, 1e-9) << c.lat;
        EXPECT_NEAR(lon, c.lon, 1e-9) << c.lat;
        // The first row asks for an altitude of 700 and still reads back 0, since the ground under
        // these points is at sea level.
        EXPECT_NEAR(alt, 0.0, 1e-6) << c.lat;  // the focal point lies on the ground
        EXPECT_NEAR(range, c.range, 1e-6) << c.lat;
        EXPECT_NEAR(heading, c.heading, 1e-9) << c.lat;
        EXPECT_NEAR(pitch, c.pitch, 1e-9) << c.lat;
        EXPECT_NEAR(roll, c.roll, 1e-9) << c.lat;
        // The eye's altitude follows from range and pitch (sea level here),
        // plus the ground's fall over the horizontal distance.
        const double wantAlt = c.range * std::sin(osg::DegreesToRadians(90.0 - c.pitch));
        const double across = c.range * std::cos(osg::DegreesToRadians(90.0 - c.pitch));
        // For range 5000 and pitch 30 the eye is expected at 5000 times sin 60, about 4330, with
        // 2500 across. The ground falls away by about the square of that distance over twice the
        // radius; the tolerance allows double this, plus 1, here about 2 in all.
        EXPECT_NEAR(m_->getEyeAltitude(), wantAlt, 1.0 + across * across / osg::WGS_84_RADIUS_POLAR) << c.lat;
    }
}

TEST_F(CameraPose, LookingAtAPointTurnsTheEyeTowardsIt) {
    struct Case {
        double lat, lon;
    } const cases[] = {{10.5, 20.5}, {9.0, 21.0}, {10.0, 19.0}};
    for (const Case& c : cases) {
        // The eye is set anew for each target, because lookAtPoint changes the orientation and the
        // orbit centre.
        m_->setEye(10.0, 20.0, 50000.0, 30.0, 0.0, 0.0);
        const osg::Vec3d eye = m_->getEyePosition();
        m_->lookAtPoint(c.lat, c.lon, 0.0);
        EXPECT_NEAR((m_->getEyePosition() - eye).length(), 0.0, 1e-6);
        osg::Vec3d toTarget = world(c.lon, c.lat, 0.0) - eye;
        toTarget.normalize();
        // The product of two unit vectors is the cosine of the angle between them, so 1 means the
        // eye looks exactly at the target.
        EXPECT_NEAR(toTarget * look(), 1.0, 1e-9) << c.lat << "," << c.lon;
        // The orbit centre lies on the terrain along that line.
        osg::Vec3d toCenter = m_->getCenter() - eye;
        toCenter.normalize();
        // Only the direction to the centre is compared. The mesh has flat cells of 2 degrees that
        // lie below the ellipsoid between their corners, so the line can meet the ground a little
        // beyond the target.
        EXPECT_NEAR(toCenter * look(), 1.0, 1e-9) << c.lat << "," << c.lon;
    }
}

TEST_F(CameraPose, EyeRotationModeTurnsTheEyeInPlace) {
    m_->setViewpoint(Viewpoint(osg::Vec3d(-30, 40, 0), 10, -50, 2e5), 0.0, 0.0, true);
    m_->setEyeRotationMode(true);
    const osg::Vec3d eye = m_->getEyePosition(), look0 = look();
    m_->rotate(0.2, 0.1);
    m_->updateEyeFromOrbit();  // what the camera's update callback does
    EXPECT_LT((m_->getEyePosition() - eye).length(), 1.0);
    // A smaller cosine means a larger angle, so the view must have turned by more than 0.1 radians
    // while the eye stayed within 1.0 of its place.
    EXPECT_LT(look() * look0, std::cos(0.1));
    // In orbit mode the same turn moves the eye around the centre.
    m_->setEyeRotationMode(false);
    const osg::Vec3d center = m_->getCenter(), eye2 = m_->getEyePosition();
    m_->rotate(0.2, 0.0);
    EXPECT_GT((m_->getEyePosition() - eye2).length(), 1000.0);
    // The distance is measured to the centre saved before the turn, so this also fails if the turn
    // moves the centre.
    EXPECT_NEAR((m_->getEyePosition() - center).length(), m_->getDistance(), m_->getDistance() * 1e-6);
}

}  // namespace
