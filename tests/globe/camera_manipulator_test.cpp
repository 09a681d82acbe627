// The camera manipulator without a display: bindings and their lookup, the
// reset values, viewpoints and their limits, flight arithmetic, the camera
// matrix, heading/pitch/roll of rotations and the eye angles, over the small
// test globe of camera_test_globe.h.
#include "globe/camera/manipulator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/globe/camera_test_globe.h"

namespace {

using KST::ActionDirection;
using KST::ActionOptionId;
using KST::ActionType;
using KST::KSTEarthManipulator;
using KST::Viewpoint;
using GEA = osgGA::GUIEventAdapter;

// The largest range the manipulator allows, in metres. It is the expected upper limit both in the
// reset values and in the clamping cases. The home range of three equatorial radii, about
// 19,134,411 m, lies below it and is therefore not cut.
constexpr double kMaxDistanceM = 21576525.0;

// ---- Bindings -------------------------------------------------------------------------

TEST(CameraBindings, ModifierPairsExpandRightThenLeftThenBoth) {
    // The order in `expanded` matters, because the loop compares entry by entry. A mask naming one
    // side stays a single binding, while a mask holding both sides becomes right, left, both. Two
    // pairs give 3 + 3 + 1 = 7 entries, not 9: the combined Ctrl mask is kept once, with Alt
    // unsplit.
    struct Case {
        int32_t mask;
        std::vector<int32_t> expanded;
    } const cases[] = {
        {0, {0}},
        {GEA::MODKEY_LEFT_CTRL, {GEA::MODKEY_LEFT_CTRL}},
        {GEA::MODKEY_CTRL, {GEA::MODKEY_RIGHT_CTRL, GEA::MODKEY_LEFT_CTRL, GEA::MODKEY_CTRL}},
        {GEA::MODKEY_SHIFT, {GEA::MODKEY_RIGHT_SHIFT, GEA::MODKEY_LEFT_SHIFT, GEA::MODKEY_SHIFT}},
        {GEA::MODKEY_HYPER, {GEA::MODKEY_RIGHT_HYPER, GEA::MODKEY_LEFT_HYPER, GEA::MODKEY_HYPER}},
        // Ctrl is expanded first, each half then expands Alt.
        {GEA::MODKEY_CTRL | GEA::MODKEY_ALT,
         {GEA::MODKEY_RIGHT_CTRL | GEA::MODKEY_RIGHT_ALT, GEA::MODKEY_RIGHT_CTRL | GEA::MODKEY_LEFT_ALT,
          GEA::MODKEY_RIGHT_CTRL | GEA::MODKEY_ALT, GEA::MODKEY_LEFT_CTRL | GEA::MODKEY_RIGHT_ALT,
          GEA::MODKEY_LEFT_CTRL | GEA::MODKEY_LEFT_ALT, GEA::MODKEY_LEFT_CTRL | GEA::MODKEY_ALT,
          GEA::MODKEY_CTRL | GEA::MODKEY_ALT}},
    };
    for (const Case& c : cases) {
        // A new settings object for each mask, so the size of the list counts the bindings of this
        // one call alone.
        osg::ref_ptr<KSTEarthManipulator::Settings> s = new KSTEarthManipulator::Settings;
        s->bindMouse(ActionType::Rotate, GEA::LEFT_MOUSE_BUTTON, c.mask);
        // This has to stop the test on a mismatch, because the loop below indexes the bindings by
        // the expected count.
        ASSERT_EQ(s->bindings.size(), c.expanded.size()) << "mask " << c.mask;
        for (size_t i = 0; i < c.expanded.size(); ++i) {
            EXPECT_EQ(s->bindings[i].first.modKeyMask, c.expanded[i]) << "mask " << c.mask << " entry " << i;
            // No event type is passed to the binding call, so the entry must be filed under drag.
            EXPECT_EQ(s->bindings[i].first.eventType, GEA::DRAG);
            EXPECT_EQ(s->bindings[i].second.type, ActionType::Rotate);
        }
    }
}

// Looks actions up in the configuration that the constructor installs. No node is attached, so the
// bindings must be complete as soon as the manipulator exists.
TEST(CameraBindings, DefaultConfigurationLookups) {
    osg::ref_ptr<KSTEarthManipulator> m = new KSTEarthManipulator;
    const KSTEarthManipulator::Settings& s = *m->getSettings();
    // A row with no modifiers must not match a binding that asks for some, and the other way
    // round. Plain left drag pans, with Ctrl it rotates, and with Shift it finds nothing. The
    // event type is part of the key too: the down arrow pans on key down but gives None on key up.
    struct Case {
        int32_t event, input, mods;
        ActionType want;
        double rangeFactor;  // 1 when the action has none
        bool continuous;
    } const cases[] = {
        {GEA::KEYDOWN, ' ', 0, ActionType::Home, 1, false},
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, 0, ActionType::Pan, 1, false},
        {GEA::DRAG, GEA::RIGHT_MOUSE_BUTTON, 0, ActionType::Rotate, 1, true},
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_LEFT_CTRL, ActionType::Rotate, 1, true},
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_RIGHT_CTRL, ActionType::Rotate, 1, true},
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_CTRL, ActionType::Rotate, 1, true},
        // Lock keys do not stop a binding from matching; any other extra bit does.
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_NUM_LOCK, ActionType::Pan, 1, false},
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_CAPS_LOCK | GEA::MODKEY_LEFT_CTRL, ActionType::Rotate, 1, true},
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_LEFT_SHIFT, ActionType::None, 1, false},
        {GEA::DRAG, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_LEFT_CTRL | GEA::MODKEY_LEFT_ALT, ActionType::None, 1, false},
        {GEA::DRAG, GEA::MIDDLE_MOUSE_BUTTON, 0, ActionType::None, 1, false},
        {GEA::SCROLL, GEA::SCROLL_DOWN, 0, ActionType::ZoomIn, 1, false},
        {GEA::SCROLL, GEA::SCROLL_UP, GEA::MODKEY_NUM_LOCK, ActionType::ZoomOut, 1, false},
        {GEA::KEYDOWN, GEA::KEY_Left, 0, ActionType::PanLeft, 1, false},
        {GEA::KEYDOWN, GEA::KEY_Right, 0, ActionType::PanRight, 1, false},
        {GEA::KEYDOWN, GEA::KEY_Up, 0, ActionType::PanUp, 1, false},
        {GEA::KEYDOWN, GEA::KEY_Down, 0, ActionType::PanDown, 1, false},
        {GEA::KEYUP, GEA::KEY_Down, 0, ActionType::None, 1, false},
        {GEA::DOUBLECLICK, GEA::LEFT_MOUSE_BUTTON, 0, ActionType::GoTo, 0.4, false},
        {GEA::DOUBLECLICK, GEA::RIGHT_MOUSE_BUTTON, 0, ActionType::GoTo, 2.5, false},
        {GEA::DOUBLECLICK, GEA::LEFT_MOUSE_BUTTON, GEA::MODKEY_LEFT_CTRL, ActionType::GoTo, 2.5, false},
        {KST::kClickEvent, GEA::LEFT_MOUSE_BUTTON, 0, ActionType::None, 1, false},
    };
    for (const Case& c : cases) {
        // A lookup without a match still returns an action, of type None, so its options can be
        // read without a check.
        const KST::Action& a = s.getAction(c.event, c.input, c.mods);
        EXPECT_EQ(a.type, c.want) << "event " << c.event << " input " << c.input << " mods " << c.mods;
        // The fallback of 1.0 is what rows without the option expect. The double clicks set it:
        // 0.4 brings the camera closer, 2.5 takes it further away.
        EXPECT_EQ(a.getDoubleOption(ActionOptionId::rangeFactor, 1.0), c.rangeFactor) << "input " << c.input;
        EXPECT_EQ(a.getBoolOption(ActionOptionId::continuous, false), c.continuous) << "input " << c.input;
    }
}

// Lookup order is list order. Binding a key a second time adds an entry instead of replacing the
// old one, so the earlier entry hides the later one.
TEST(CameraBindings, FirstBindingWinsAndCopiesKeepTheList) {
    osg::ref_ptr<KSTEarthManipulator::Settings> s = new KSTEarthManipulator::Settings;
    s->bindKey(ActionType::Home, 'a');
    s->bindKey(ActionType::ZoomIn, 'a');
    s->bindKey(ActionType::ZoomOut, 'b', 0, {{ActionOptionId::scaleX, 2.0}, {ActionOptionId::scaleX, 3.0}});
    EXPECT_EQ(s->getAction(GEA::KEYDOWN, 'a', 0).type, ActionType::Home);
    // Three calls with an empty mask or none leave three entries, the hidden second one for 'a'
    // included.
    EXPECT_EQ(s->bindings.size(), 3u);
    // The first option with an id wins too.
    EXPECT_EQ(s->getAction(GEA::KEYDOWN, 'b', 0).getDoubleOption(ActionOptionId::scaleX, 1.0), 2.0);
    // The copy must carry the bindings with their actions, or settings handed on by copy would
    // answer None to every input bound here.
    osg::ref_ptr<KSTEarthManipulator::Settings> copy = new KSTEarthManipulator::Settings(*s);
    EXPECT_EQ(copy->bindings.size(), 3u);
    EXPECT_EQ(copy->getAction(GEA::KEYDOWN, 'b', 0).type, ActionType::ZoomOut);
}

// The direction is set by the action's constructor from the type alone. Zooming in counts as up
// and zooming out as down, while types without a built-in direction, such as plain Zoom, get None.
TEST(CameraBindings, DirectionsFollowTheActionType) {
    struct Case {
        ActionType type;
        ActionDirection direction;
    } const cases[] = {
        {ActionType::None, ActionDirection::None},      {ActionType::GoTo, ActionDirection::None},
        {ActionType::PanLeft, ActionDirection::Left},   {ActionType::PanDown, ActionDirection::Down},
        {ActionType::RotateRight, ActionDirection::Right}, {ActionType::RotateUp, ActionDirection::Up},
        {ActionType::ZoomIn, ActionDirection::Up},      {ActionType::ZoomOut, ActionDirection::Down},
        {ActionType::Zoom, ActionDirection::None},
    };
    for (const Case& c : cases) EXPECT_EQ(KST::Action(c.type).direction, c.direction) << int(c.type);
}

// ---- Construction and attachment ---------------------------------------------------------

TEST(CameraManipulator, FreshManipulatorHasTheResetValues) {
    osg::ref_ptr<KSTEarthManipulator> m = new KSTEarthManipulator;
    // The distance of 1 marks a camera that has not been placed yet. The test of the pending
    // viewpoint relies on the same value to show that nothing has moved.
    EXPECT_EQ(m->getDistance(), 1.0);
    EXPECT_EQ(m->getEyePosition(), osg::Vec3d(16000000.0, 0.0, 0.0));
    // Turning the x axis shows the rotation without depending on the sign of the quaternion: only
    // a result along +y has a y component of 1.
    const osg::Vec3d x = m->getEyeRotation() * osg::Vec3d(1, 0, 0);
    EXPECT_NEAR(x.y(), 1.0, 1e-12);  // a quarter turn about z
    EXPECT_TRUE(m->getSettings()->getThrowingEnabled());
    EXPECT_FALSE(m->getSettings()->getSingleAxisRotation());
    EXPECT_FALSE(m->getEyeRotationMode());
    EXPECT_EQ(m->getSettings()->getMinPitch(), -90.0);
    EXPECT_EQ(m->getSettings()->getMaxPitch(), 0.0);
    EXPECT_EQ(m->getSettings()->getMinDistance(), 500.0);
    EXPECT_EQ(m->getSettings()->getMaxDistance(), kMaxDistanceM);
    EXPECT_EQ(m->getTask()->type, 0);
    EXPECT_EQ(m->getLastAction().type, ActionType::None);
    EXPECT_EQ(m->getNode(), nullptr);
}

TEST(CameraManipulator, AttachingFindsTheCoordinateSystemAndGoesHome) {
    osg::ref_ptr<osg::CoordinateSystemNode> csn = kst_test::makeTestGlobe();
    osg::ref_ptr<osg::Group> root = new osg::Group;
    root->addChild(csn.get());
    // The same globe is offered from three places in the graph. Finding it from the parent needs a
    // search downwards, and from the child a search upwards.
    struct Case {
        const char* what;
        osg::Node* attach;
    } const cases[] = {{"the coordinate system node", csn.get()},
                       {"its parent", root.get()},
                       {"a child of it", csn->getChild(0)}};
    // Each case needs a manipulator that has not been attached before, since attaching is also
    // what sends it home.
    for (const Case& c : cases) {
        osg::ref_ptr<KSTEarthManipulator> m = new KSTEarthManipulator;
        m->setNode(c.attach);
        EXPECT_EQ(m->getNode(), csn.get()) << c.what;
        Viewpoint home;
        ASSERT_TRUE(m->getHomeViewpoint(home)) << c.what;
        // The home viewpoint is compared exactly because it is read as stored. The current
        // viewpoint further down is worked out from the camera state and so needs tolerances.
        EXPECT_EQ(home.focalPoint, osg::Vec3d(-90.0, 0.0, 0.0));
        EXPECT_EQ(home.pitch, -89.0);
        EXPECT_EQ(home.range, 3.0 * osg::WGS_84_RADIUS_EQUATOR);
        const Viewpoint vp = m->getViewpoint();
        EXPECT_NEAR(vp.focalPoint.x(), -90.0, 1e-9) << c.what;
        EXPECT_NEAR(vp.focalPoint.y(), 0.0, 1e-9);
        EXPECT_NEAR(vp.pitch, -89.0, 1e-9);
        EXPECT_NEAR(vp.range, 3.0 * osg::WGS_84_RADIUS_EQUATOR, 1e-6);
    }
}

// ---- Viewpoints ----------------------------------------------------------------------------

class CameraOnTestGlobe : public ::testing::Test {
protected:
    // Attaches before each test, so the tests start from a camera at home and the viewpoints they
    // set take effect at once instead of waiting for a node.
    void SetUp() override {
        globe_ = kst_test::makeTestGlobe();
        m_ = new KSTEarthManipulator;
        m_->setNode(globe_.get());
    }
    const osg::EllipsoidModel& ellipsoid() const { return *globe_->getEllipsoidModel(); }
    // Takes longitude before latitude, in degrees, like a focal point. The eye functions of the
    // manipulator take latitude first.
    osg::Vec3d world(double lon, double lat, double h) const { return kst_test::testGlobePoint(ellipsoid(), lon, lat, h); }
    osg::Vec3d up(const osg::Vec3d& p) const { return ellipsoid().computeLocalUpVector(p.x(), p.y(), p.z()); }
    // An OSG camera looks along its own negative z axis. Turning that vector by the eye rotation
    // gives the view direction in world coordinates, with length 1.
    osg::Vec3d look() const { return m_->getEyeRotation() * osg::Vec3d(0, 0, -1); }

    osg::ref_ptr<osg::CoordinateSystemNode> globe_;
    osg::ref_ptr<KSTEarthManipulator> m_;
};

TEST_F(CameraOnTestGlobe, ViewpointsAreClampedAndTheFocalPointLiesOnTheGround) {
    // A limit replaces only the value that breaks it: pitch 10 becomes 0 while the range stays
    // 1e6, and range 100 becomes 500 while the pitch stays -60.
    struct Case {
        double lon, lat, alt, heading, pitch, range;
        double wantPitch, wantRange;
    } const cases[] = {
        {10, 20, 0, 30, -45, 1e6, -45, 1e6},
        {10, 20, 0, 30, 10, 1e6, 0, 1e6},                  // above the horizon: maxPitch
        {10, 20, 0, 30, -95, 1e6, -90, 1e6},                // beyond straight down: minPitch
        {-120, -35, 0, -170, -60, 100, -60, 500},           // minDistance
        {-120, -35, 0, 0, -60, 3e7, -60, kMaxDistanceM},    // maxDistance
        {45, 60, 5000, 90, -30, 2e5, -30, 2e5},             // the altitude given has no effect
    };
    for (const Case& c : cases) {
        m_->setViewpoint(Viewpoint(osg::Vec3d(c.lon, c.lat, c.alt), c.heading, c.pitch, c.range), 0.0, 0.0, true);
        const Viewpoint vp = m_->getViewpoint();
        EXPECT_NEAR(vp.focalPoint.x(), c.lon, 1e-9) << c.lon;
        EXPECT_NEAR(vp.focalPoint.y(), c.lat, 1e-9) << c.lon;
        // The row given an altitude of 5000 must read back 0 as well, as the focal point is put on
        // the ground.
        EXPECT_NEAR(vp.focalPoint.z(), 0.0, 1e-6) << c.lon;
        EXPECT_NEAR(vp.heading, c.heading, 1e-9) << c.lon;
        EXPECT_NEAR(vp.pitch, c.wantPitch, 1e-9) << c.lon;
        // Exact comparison holds because the range is kept as a number and is not measured back
        // from the eye position.
        EXPECT_EQ(vp.range, c.wantRange) << c.lon;
        EXPECT_EQ(m_->getRange(), c.wantRange) << c.lon;
        EXPECT_TRUE(vp.valid);
        // The eye looks at the focal point from the range.
        const osg::Vec3d focal = world(c.lon, c.lat, 0.0);
        EXPECT_NEAR((m_->getEyePosition() - focal).length(), c.wantRange, 1e-3) << c.lon;
        osg::Vec3d toFocal = focal - m_->getEyePosition();
        toFocal.normalize();
        // The product of two unit vectors is the cosine of the angle between them. A shortfall of
        // 1e-9 allows about 4.5e-5 radians between the view direction and the focal point.
        EXPECT_NEAR(toFocal * look(), 1.0, 1e-9) << c.lon;
        // Pitch from the local vertical at the focal point.
        osg::Vec3d u = up(focal);
        // The arcsine below needs a unit vector. A pitch of -45 then gives a product of about
        // -0.707 with the local up, and its arcsine is -45 degrees again.
        u.normalize();
        EXPECT_NEAR(osg::RadiansToDegrees(std::asin(look() * u)), c.wantPitch, 1e-6) << c.lon;
    }
}

// Looking straight down, the view direction says nothing about heading, so the test reads the
// camera's up vector instead. At longitude and latitude 0 the world axes are simple: x points up,
// y east and z north.
TEST_F(CameraOnTestGlobe, HeadingAndRollTurnTheCamera) {
    struct Case {
        double heading, roll;
        osg::Vec3d screenUp;  // expected camera up, looking straight down at (0, 0)
    } const cases[] = {
        {0, 0, {0, 0, 1}},    // north
        {90, 0, {0, 1, 0}},   // east
        {-90, 0, {0, -1, 0}}, // west
        {180, 0, {0, 0, -1}}, // south
    };
    for (const Case& c : cases) {
        m_->setViewpoint(Viewpoint(osg::Vec3d(0, 0, 0), c.heading, -90, 1e6), c.roll, 0.0, true);
        const osg::Vec3d camUp = m_->getEyeRotation() * osg::Vec3d(0, 1, 0);
        EXPECT_NEAR((camUp - c.screenUp).length(), 0.0, 1e-9) << c.heading;
        EXPECT_NEAR(m_->getRoll(), c.roll, 1e-9);
    }
    // With heading 0 the camera's up points north, and a roll of 30 degrees tips it sideways by
    // sin 30 = 0.5 along the east axis. The absolute value leaves open which side it tips to.
    m_->setViewpoint(Viewpoint(osg::Vec3d(0, 0, 0), 0, -90, 1e6), 30.0, 0.0, true);
    EXPECT_NEAR(m_->getRoll(), 30.0, 1e-9);
    const osg::Vec3d camUp = m_->getEyeRotation() * osg::Vec3d(0, 1, 0);
    EXPECT_NEAR(std::fabs(camUp.y()), std::sin(osg::DegreesToRadians(30.0)), 1e-9);
}

TEST_F(CameraOnTestGlobe, MatrixAndInverseAgreeAndSetByMatrixGivesTheSameCamera) {
    // The cases cover an oblique view, a flat one at closer range, and one straight down, where
    // the heading has to come from the camera's up vector.
    const Viewpoint cases[] = {Viewpoint(osg::Vec3d(10, 20, 0), 30, -60, 1e6),
                               Viewpoint(osg::Vec3d(-100, -40, 0), -120, -20, 3e5),
                               Viewpoint(osg::Vec3d(170, 5, 0), 0, -90, 5e6)};
    for (const Viewpoint& vp : cases) {
        m_->setViewpoint(vp, 0.0, 0.0, true);
        const osg::Matrixd m = m_->getMatrix();
        // The two matrices come from separate calls, so a change to one alone shows up here as a
        // product that is no longer the identity.
        const osg::Matrixd product = m * m_->getInverseMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-6) << r << c;
        // Moves the camera away first. Without this step the checks below would pass even if
        // setting by matrix did nothing.
        m_->setViewpoint(Viewpoint(osg::Vec3d(50, 50, 0), 0, -90, 2e6), 0.0, 0.0, true);
        m_->setByMatrix(m);
        const osg::Matrixd again = m_->getMatrix();
        EXPECT_NEAR((again.getTrans() - m.getTrans()).length(), 0.0, 1e-3) << vp.heading;
        // Look and up together fix the whole orientation. Comparing the vectors avoids comparing
        // quaternions, where q and -q stand for the same rotation. OSG multiplies row vectors from
        // the left.
        const osg::Vec3d lookA = osg::Vec3d(0, 0, -1) * osg::Matrixd(m.getRotate());
        const osg::Vec3d lookB = osg::Vec3d(0, 0, -1) * osg::Matrixd(again.getRotate());
        const osg::Vec3d upA = osg::Vec3d(0, 1, 0) * osg::Matrixd(m.getRotate());
        const osg::Vec3d upB = osg::Vec3d(0, 1, 0) * osg::Matrixd(again.getRotate());
        EXPECT_NEAR((lookA - lookB).length(), 0.0, 1e-6) << vp.heading;
        EXPECT_NEAR((upA - upB).length(), 0.0, 1e-6) << vp.heading;
        EXPECT_NEAR(m_->getViewpoint().heading, vp.heading, 1e-3) << vp.heading;
    }
}

TEST_F(CameraOnTestGlobe, APendingViewpointIsAppliedAtAttachment) {
    // Uses its own manipulator, because the fixture's one is already attached and would apply the
    // viewpoint at once.
    osg::ref_ptr<KSTEarthManipulator> m = new KSTEarthManipulator;
    const Viewpoint first(osg::Vec3d(1, 2, 0), 0, -50, 1e6), second(osg::Vec3d(12, -7, 0), 45, -70, 2e6);
    m->setViewpoint(first, 0.0, 0.0, true);
    m->setViewpoint(second, 0.0, 0.0, true);  // replaces the first
    EXPECT_EQ(m->getDistance(), 1.0);         // nothing moved yet
    // Attaching applies the pending viewpoint in place of the usual trip home.
    m->setNode(globe_.get());
    const Viewpoint vp = m->getViewpoint();
    EXPECT_NEAR(vp.focalPoint.x(), 12.0, 1e-9);
    EXPECT_NEAR(vp.focalPoint.y(), -7.0, 1e-9);
    EXPECT_NEAR(vp.heading, 45.0, 1e-5);  // read back from the rotation in single precision
    EXPECT_NEAR(vp.pitch, -70.0, 1e-9);
    EXPECT_NEAR(vp.range, 2e6, 1e-6);
    Viewpoint home;
    ASSERT_TRUE(m->getHomeViewpoint(home));  // the pending viewpoint became the home
    EXPECT_EQ(home.focalPoint, second.focalPoint);
}

// ---- Flight arithmetic ------------------------------------------------------------------------

TEST(CameraFlight, AccelerationFromTheChangeOfHeight) {
    // The height of an eye is its range times the sine of its downward pitch, and dh is the change
    // of height in units of 100 km. The result is log10 of dh with the sign of the change, or 0
    // while that logarithm is below 1. In the last row a fall of 2,000 km gives dh = 20 and
    // -1.301.
    struct Case {
        double fromRange, fromPitch, toRange, toPitch, want;
    } const cases[] = {
        {1000, -90, 50000, -90, 0},          // under 100 km: smoothStep alone
        {1000, -90, 101000, -90, 0},         // dh = 1
        {1000, -90, 501000, -90, 0},         // log10(5) below 1
        {1000, -90, 1001000, -90, 1},        // 1,000 km rise: dh = 10
        {1001000, -90, 1000, -90, -1},       // and the same fall
        {1000, -90, 10001000, -90, 2},       // dh = 100
        {2000000, 0, 1000000, -90, 1},       // a horizontal eye is at height 0
        {2001000, -90, 1000, -90, -std::log10(20.0)},
    };
    for (const Case& c : cases) {
        // Focal point and heading are the same at both ends, so only range and pitch can influence
        // the result.
        const Viewpoint from(osg::Vec3d(), 0, c.fromPitch, c.fromRange), to(osg::Vec3d(), 0, c.toPitch, c.toRange);
        EXPECT_NEAR(KST::flightAccelerationFor(from, to), c.want, 1e-12) << c.fromRange << " -> " << c.toRange;
    }
}

TEST(CameraFlight, ProgressAndShortWay) {
    // Without acceleration the curve is 3t² - 2t³: 0.25 gives 0.1875 - 0.03125 = 0.15625. With a =
    // 2, half the time has got only that far, and a = -2 mirrors it to 0.84375. Times past 1 stay
    // at 1, while a negative time comes back unchanged.
    struct Progress {
        double t, a, want;
    } const progress[] = {
        {0.5, 0, 0.5}, {0.25, 0, 0.15625}, {0.5, 2, 0.15625}, {0.5, -2, 0.84375},
        {1.0, 3, 1.0}, {1.7, 0, 1.0},      {0.0, 2, 0.0},     {-0.2, 1, -0.2},
    };
    for (const Progress& p : progress) EXPECT_NEAR(KST::flightProgress(p.t, p.a), p.want, 1e-12) << p.t << " " << p.a;
    // Whole turns are taken off until the angle lies within half a turn: -340 + 360 = 20 and 750 -
    // 720 = 30. Exactly 180 and -180 are both kept with their sign.
    struct Turn {
        double delta, want;
    } const turns[] = {{-340, 20}, {340, -20}, {20, 20}, {750, 30}, {-190, 170}, {180, 180}, {-180, -180}};
    for (const Turn& t : turns) EXPECT_DOUBLE_EQ(KST::shortWayDeg(t.delta), t.want) << t.delta;
}

// ---- Rotations and eye angles -------------------------------------------------------------------

TEST(CameraRotation, NearVerticalRotationsLookStraightDown) {
    // The switch to vertical lies between 0.059 and 0.07 radians of tilt, about 3.4 and 4.0
    // degrees. The cases stay on either side of it and do not pin the exact limit.
    struct Case {
        double angleRad;
        osg::Vec3d axis;
        bool vertical;
    } const cases[] = {
        {0.0, {1, 0, 0}, true},   {0.05, {1, 0, 0}, true},  {-0.05, {0, 1, 0}, true},
        {0.059, {1, 1, 0}, true}, {0.07, {1, 0, 0}, false}, {0.5, {0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        double h, p, r;
        KST::rotationToHeadingPitchRoll(osg::Quat(c.angleRad, c.axis), h, p, r);
        if (c.vertical) {
            // Exact values, since a near-vertical rotation is snapped to straight down with no
            // roll instead of being measured.
            EXPECT_EQ(p, -osg::PI_2) << c.angleRad;
            EXPECT_EQ(r, 0.0) << c.angleRad;
        } else {
            EXPECT_GT(p, -osg::PI_2) << c.angleRad;
        }
        EXPECT_TRUE(std::isfinite(h) && std::isfinite(p) && std::isfinite(r)) << c.angleRad;
    }
    // Every orientation gives finite angles (no acos of a dot beyond 1),
    // the quarter rolls included, where the two axes are parallel.
    for (int h = -180; h < 180; h += 7) {
        for (double rollDeg : {90.0, -90.0}) {
            // The pitch starts at -85, a tilt of 5 degrees or 0.087 radians. That is outside the
            // near-vertical zone, where the roll would be reported as 0.
            for (int p = -85; p < 0; p += 11) {
                // Builds the rotation from heading, tilt and roll, then inverts it, because the
                // function expects the inverse of the camera's own turn.
                const osg::Quat q = (osg::Quat(osg::DegreesToRadians(double(h)), osg::Vec3d(0, 0, 1)) *
                                     osg::Quat(osg::DegreesToRadians(-p - 90.0), osg::Vec3d(1, 0, 0)) *
                                     osg::Quat(osg::DegreesToRadians(rollDeg), osg::Vec3d(0, 0, 1)))
                                        .inverse();
                double hr, pr, rr;
                KST::rotationToHeadingPitchRoll(q, hr, pr, rr);
                ASSERT_TRUE(std::isfinite(rr)) << h << " " << p << " " << rollDeg;
                // Only the size of the roll is checked, so either sign passes for a quarter roll.
                EXPECT_NEAR(std::fabs(osg::RadiansToDegrees(rr)), 90.0, 0.1) << h << " " << p << " " << rollDeg;
            }
        }
    }
    for (int i = 0; i < 2000; ++i) {
        // The two step sizes differ, so the angles pair up in many ways: a covers almost one full
        // turn, up to 6.2 radians, while b runs through about five and a half.
        const double a = i * 0.0031, b = i * 0.0173;
        const osg::Quat q = osg::Quat(a, osg::Vec3d(1, 0, 0)) * osg::Quat(b, osg::Vec3d(0, 0, 1)) *
                            osg::Quat(std::sin(b) * 0.3, osg::Vec3d(0, 1, 0));
        double h, p, r;
        KST::rotationToHeadingPitchRoll(q, h, p, r);
        ASSERT_TRUE(std::isfinite(h) && std::isfinite(p) && std::isfinite(r)) << i;
    }
}

TEST_F(CameraOnTestGlobe, EyeOrientationAndEyeAngles) {
    struct Case {
        // These eye angles count pitch from straight down, unlike a viewpoint, where straight down
        // is -90.
        double pitch, heading, roll;  // pitch + 90: 0 straight down, 90 horizontal
        // At longitude and latitude 0, down is -x. The 45 degree row facing east is therefore
        // equal parts of -x and +y, each 0.707.
        osg::Vec3d look;              // world direction at (0, 0)
        double wantHeading;
    } const cases[] = {
        {90, 90, 0, {0, 1, 0}, 90},    // horizontal facing east
        {90, 0, 0, {0, 0, 1}, 0},      // horizontal facing north
        {90, -90, 0, {0, -1, 0}, -90}, // west
        {90, 180, 0, {0, 0, -1}, 180}, // south
        {0, 30, 0, {-1, 0, 0}, 30},    // straight down: heading from the camera's up
        {45, 90, 0, {-M_SQRT1_2, M_SQRT1_2, 0}, 90},
        {90, 90, 20, {0, 1, 0}, 90},
    };
    for (const Case& c : cases) {
        // Latitude comes first here, then longitude and altitude. Reading the angles back below
        // checks that setting and getting agree.
        m_->setEye(0.0, 0.0, 10000.0, c.pitch, c.heading, c.roll);
        EXPECT_NEAR((look() - c.look).length(), 0.0, 1e-6) << c.pitch << " " << c.heading;
        double lat, lon, alt, pitch, heading, roll;
        m_->getEye(lat, lon, alt, pitch, heading, roll);
        EXPECT_NEAR(lat, 0.0, 1e-9);
        EXPECT_NEAR(lon, 0.0, 1e-9);
        EXPECT_NEAR(alt, 10000.0, 1e-6);
        EXPECT_NEAR(pitch, c.pitch, 1e-4) << c.pitch << " " << c.heading;
        // Compares headings modulo a full turn, so that -180 read back for a wanted 180 counts as
        // a difference of 0 and not of 360.
        EXPECT_NEAR(std::remainder(heading - c.wantHeading, 360.0), 0.0, 1e-4) << c.pitch << " " << c.heading;
        EXPECT_NEAR(std::fabs(roll), std::fabs(c.roll), 1e-4) << c.pitch << " " << c.heading;
    }
}

}  // namespace
