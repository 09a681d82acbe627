// The camera of the whole globe in the program's conventions: range limits,
// pitch limits, the editor range read back, the focal point on the terrain,
// the cached camera range, the distance tests and the direction angles.
#include <gtest/gtest.h>

#include "project/altitude.h"
#include "project/globe_view.h"
#include "globe_view_fixture.h"

namespace kst_test {
namespace {

using namespace KST;

// These tests drive the camera through the program's own calls, such as setCameraViewpoint and
// getCameraRange, and through the globe object in earth_, then read the result back by another
// route and compare. The fixture puts the shared projectHeader settings and the cached range into
// one known state: camera view, camera mode 0, no following, nothing stale. That is the state in
// which the cached range is held, so a test that changes a setting has to put it back before it
// relies on the cache again. SetUp runs the base fixture first and TearDown runs it last, so the
// globe exists for as long as these settings are in use.
class CameraOpsTest : public GlobeViewTest {
protected:
    void SetUp() override {
        GlobeViewTest::SetUp();
        projectHeader.viewMode = 1;  // the camera view
        projectHeader.sidePanelTab = 0;
        projectHeader.cameraMode = 0;
        projectHeader.cameraFollows = 0;
        cameraRangeCache = 0.0;
        cameraRangeStale = false;
        cameraRefreshPending = 0;
    }
    void TearDown() override {
        projectHeader.viewMode = 0;
        cameraRangeCache = 0.0;
        GlobeViewTest::TearDown();
    }
    // Reads the distance straight from the manipulator, past the cached range, so it serves as the
    // reference for what the cache should or should not show. The value is a scene range; compare
    // it with an editor range only through editorToSceneRange.
    double sceneRange() const { return earth_->manipulator->getDistance(); }
};

// Each row gives a requested value and the value expected after limiting. A range of 100 is raised
// to 500 and 30000000 is lowered to 21576525, while 500 sits on the lower limit and passes
// unchanged. Pitch is held to 0 to 90, so 120 reads back as 90 and -10 as 0.
TEST_F(CameraOpsTest, RangesAndPitchesAreHeldWithinTheLimits) {
    struct Case {
        double range, scene;
    } const ranges[] = {{100.0, 500.0}, {30000000.0, 21576525.0}, {500.0, 500.0}};
    for (const Case& c : ranges) {
        setCameraViewpoint(10.0, 20.0, c.range, 0.0, 45.0, 0.0, true);
        EXPECT_NEAR(sceneRange(), c.scene, 1e-6 * c.scene) << c.range;
        // The globe's own range getter has to agree with the manipulator after limiting, so
        // neither may report the requested value.
        EXPECT_NEAR(earth_->getViewpointRange(), c.scene, 1e-6 * c.scene);
    }
    struct Pitch {
        double set, read;
    } const pitches[] = {{120.0, 90.0}, {-10.0, 0.0}, {45.0, 45.0}};
    for (const Pitch& p : pitches) {
        earth_->setViewpoint(10.0, 20.0, 1e6, 30.0, p.set, 0.0);
        // Pitch starts at -1, outside the permitted 0 to 90, so a getter that left it unwritten
        // could not pass the row that expects 0.
        double lat = 0, lon = 0, range = 0, heading = 0, pitch = -1, roll = 0;
        earth_->getViewpoint(lat, lon, range, heading, pitch, roll);
        EXPECT_NEAR(pitch, p.read, 1e-6) << p.set;
        // Heading, latitude and longitude are checked in every row because limiting the pitch must
        // not disturb the rest of the viewpoint.
        EXPECT_NEAR(heading, 30.0, 1e-6);
        EXPECT_NEAR(lat, 10.0, 1e-9);
        EXPECT_NEAR(lon, 20.0, 1e-9);
    }
}

TEST_F(CameraOpsTest, ReadBackGivesTheEditorRangeAndTheFocalPointOnTheTerrain) {
    const double lat = 0.05, lon = 0.1;
    // The terrain height is sampled at the same point the camera will look at. It must be above
    // zero, or the focal altitude check further down would also pass for a getter that merely
    // returned 0.
    const double ground = terrainHeightAt(lon, lat);
    ASSERT_GT(ground, 0.0) << "the generated heights are not zero here ";
    setCameraViewpoint(lat, lon, 1000000.0, 15.0, 60.0, 5.0, true);
    // The setter takes an editor range while the manipulator holds a scene range, so 1000000 is
    // converted before comparing. The getters below convert back and must return 1000000 again.
    EXPECT_NEAR(sceneRange(), editorToSceneRange(1e6), 1e-3);
    double v[7] = {};
    getCameraViewpoint(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_NEAR(v[0], lat, 1e-9);
    EXPECT_NEAR(v[1], lon, 1e-9);
    EXPECT_NEAR(v[2], 1000000.0, 0.01);
    EXPECT_NEAR(v[3], 15.0, 1e-6);
    EXPECT_NEAR(v[4], 60.0, 1e-6);
    EXPECT_NEAR(v[5], 5.0, 1e-6);
    // This getter inserts the focal altitude after longitude, which moves everything behind it by
    // one place: v[2] is now the altitude and v[3] the range, where the call above put range in
    // v[2] and heading in v[3].
    getCameraViewpointAt(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    EXPECT_NEAR(v[2], ground, 1e-6) << "focal altitude";
    EXPECT_NEAR(v[3], 1000000.0, 0.01);

    // The editor's eye: the altitude is an editor range, heading before pitch.
    double eye[6] = {};
    getCameraEye(&eye[0], &eye[1], &eye[2], &eye[3], &eye[4], &eye[5]);
    setCameraEye(eye[0], eye[1], eye[2], eye[3], eye[4], eye[5]);
    double again[6] = {};
    getCameraEye(&again[0], &again[1], &again[2], &again[3], &again[4], &again[5]);
    // The eye is compared with its own first reading, so this proves a stable round trip and not
    // particular values. The tolerance is relative with a floor: a value of 60 may differ by 0.06,
    // while one below 1 may differ by 0.001.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(again[i], eye[i], 1e-3 * std::max(1.0, std::fabs(eye[i]))) << i;
}

// With the global globe pointer null, the getters must return without writing, the setter must do
// nothing harmful and the range must be 0. The array holds 1 to 7, so a single overwritten output
// shows up by its index.
TEST_F(CameraOpsTest, GettersLeaveTheirOutputsWithoutAnEarth) {
    theEarth = nullptr;
    double v[7] = {1, 2, 3, 4, 5, 6, 7};
    getCameraViewpoint(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    getCameraViewpointAt(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    getCameraEye(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    setCameraViewpoint(0, 0, 1e6, 0, 0, 0, true);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(v[i], i + 1.0);
    EXPECT_EQ(getCameraRange(true), 0.0);
    // The pointer goes back before the fixture's TearDown runs. The checks above are EXPECT and
    // not ASSERT, so this line is reached even when one of them fails.
    theEarth = earth_;
}

TEST_F(CameraOpsTest, CachedRangeHoldsUntilTheCameraMoves) {
    setCameraViewpoint(0.0, 0.0, 1000000.0, 0.0, 0.0, 0.0, true);
    // SetUp left the cache at 0.0 and not stale, yet this first read has to deliver the real
    // range. From here on, first is the value the cache is expected to hold.
    const double first = getCameraRange(false);
    EXPECT_NEAR(first, editorToSceneRange(1e6), 1e-3);
    setCameraViewpoint(0.0, 0.0, 5000000.0, 0.0, 0.0, 0.0, true);
    EXPECT_EQ(getCameraRange(false), first) << "camera view, automatic camera, nothing moved";
    // Forcing alone does not renew the value; it takes effect together with cameraRefreshPending,
    // which the first rule in the table below sets.
    EXPECT_EQ(getCameraRange(true), first) << "forced without a refresh pending";

    // The user zooms out in the view; the shell marks the range stale.
    earth_->manipulator->zoom(0.0, 0.5);
    const double moved = sceneRange();
    // Guards the test itself: the zoom must have moved the camera more than one percent beyond the
    // 5000000 viewpoint, so the held value and the new one cannot be confused.
    ASSERT_GT(moved, editorToSceneRange(5e6) * 1.01);
    EXPECT_EQ(getCameraRange(false), first);
    cameraRangeStale = true;
    EXPECT_NEAR(getCameraRange(false), moved, 1e-6 * moved);
    // The read that renews the range also clears the stale flag, so one mark causes one renewal.
    EXPECT_FALSE(cameraRangeStale);

    // Each rule is one condition under which a forced read must give the live range instead of the
    // cached one. The lambdas capture nothing and so convert to plain function pointers, which is
    // enough because the settings they change are globals.
    struct Rule {
        const char* name;
        void (*set)();
    } const rules[] = {
        {"refresh pending, forced", [] { cameraRefreshPending = 1; }},
        {"free view", [] { projectHeader.viewMode = 0; }},
        {"following camera", [] { projectHeader.cameraFollows = 1; }},
        {"manual camera", [] { projectHeader.cameraMode = 1; }},
        {"static camera", [] { projectHeader.cameraMode = 2; }},
    };
    double range = 600000.0;
    for (const Rule& r : rules) {
        // The range grows for each rule, 900000, then 1350000, then 2025000 and so on, so a value
        // left over from the previous rule cannot satisfy the next check.
        range *= 1.5;
        setCameraViewpoint(0.0, 0.0, range, 0.0, 0.0, 0.0, true);
        r.set();
        EXPECT_NEAR(getCameraRange(true), editorToSceneRange(range), 1e-3) << r.name;
        // Back to the state in which the cache holds, so that each rule is tried alone and not on
        // top of the one before.
        projectHeader.viewMode = 1;
        projectHeader.cameraFollows = 0;
        projectHeader.cameraMode = 0;
        cameraRefreshPending = 0;
    }
}

TEST_F(CameraOpsTest, DistancesFromTheEyeAndTheViewpoint) {
    earth_->setViewpoint(30.0, 40.0, 2e6, 0.0, 0.0, 0.0);  // straight down
    double lat = 0, lon = 0, alt = 0, pitch = 0, heading = 0, roll = 0;
    earth_->getEye(lat, lon, alt, pitch, heading, roll);
    EXPECT_NEAR(alt, 2e6, 1.0);
    double distance = -1, cosine = -2;
    earth_->distanceFromEye(lat, lon, alt, distance, cosine);
    EXPECT_LT(distance, 0.1) << "the eye's stored pose";
    // The eye's own position: distance 0, cosine 1 (low, where the inverse
    // ellipsoid conversion is exact to well below a millimetre).
    earth_->setViewpoint(30.0, 40.0, 5000.0, 0.0, 0.0, 0.0);
    osg::Vec3d eye;
    earth_->getEyeWorldPosition(eye);
    earth_->worldToGeo(eye.x(), eye.y(), eye.z(), lat, lon, alt);
    earth_->distanceFromEye(lat, lon, alt, distance, cosine);
    EXPECT_LT(distance, 1e-4);
    // The cosine is checked only for a distance of exactly zero. If rounding leaves a tiny
    // distance, its direction is just rounding noise and the cosine could be anything.
    if (distance == 0.0) {
        EXPECT_EQ(cosine, 1.0);
    }
    earth_->setViewpoint(30.0, 40.0, 2e6, 0.0, 0.0, 0.0);
    // The focal point straight below the eye: the eye is above its horizon.
    earth_->distanceFromEye(30.0, 40.0, 0.0, distance, cosine);
    EXPECT_NEAR(distance, 2e6, 1.0);
    EXPECT_NEAR(cosine, 1.0, 1e-6);
    earth_->distanceFromCamera(30.0, 40.0, 0.0, distance, cosine);
    EXPECT_NEAR(distance, 2e6, 1.0);
    EXPECT_NEAR(cosine, 1.0, 1e-6);
    // The far side of the globe faces away.
    earth_->distanceFromCamera(-30.0, -140.0, 0.0, distance, cosine);
    // The point at -30, -140 is the antipode of 30, 40, since 40 - 180 = -140. Its surface faces
    // away from the camera, which makes the cosine negative.
    EXPECT_LT(cosine, 0.0);
    earth_->getEye(lat, lon, alt, pitch, heading, roll);
    // The expected radius is worked out separately: the eye's latitude and longitude are taken at
    // height 0 and the distance of that point from the globe's centre is measured.
    EXPECT_NEAR(earth_->getGroundRadiusBelowCamera(), [&] {
        osg::Vec3d g;
        earth_->geoToWorld(lat, lon, 0.0, g.x(), g.y(), g.z());
        return g.length();
    }(), 1e-6);
    osg::Vec3d eyeWorld;
    EXPECT_NEAR((earth_->getEyeWorldPosition(eyeWorld) - earth_->manipulator->getMatrix().getTrans()).length(), 0.0,
                1e-9);
}

TEST_F(CameraOpsTest, ConversionsAndDirectionAngles) {
    double x = 0, y = 0, z = 0, lat = 0, lon = 0, alt = 0;
    earth_->geoToWorld(45.0, -120.0, 1234.0, x, y, z);
    earth_->worldToGeo(x, y, z, lat, lon, alt);
    EXPECT_NEAR(lat, 45.0, 1e-9);
    EXPECT_NEAR(lon, -120.0, 1e-9);
    EXPECT_NEAR(alt, 1234.0, 1e-6);
    // All directions start at latitude 0, longitude 0, height 0. Pitch counts 90 as level and 180
    // as straight up. A target 0.01 degrees away lies about 0.005 degrees below level because of
    // the globe's curvature, which stays within the 0.01 tolerance.
    struct Case {
        double lat2, lon2, alt2, heading, pitch;
    } const cases[] = {
        {0.01, 0.0, 0.0, 0.0, 90.0},       // north, level
        {0.0, 0.01, 0.0, 90.0, 90.0},      // east
        {-0.01, 0.0, 0.0, 180.0, 90.0},    // south
        {0.0, 0.0, 1000.0, 0.0, 180.0},    // straight up
    };
    for (const Case& c : cases) {
        double heading = -1, pitch = -1;
        earth_->getDirectionAngles(0.0, 0.0, 0.0, c.lat2, c.lon2, c.alt2, &heading, &pitch);
        // Heading has no meaning for a vertical direction, so the straight-up row skips it. The
        // other rows compare its size without the sign, because south may come back as 180 or
        // -180.
        if (c.pitch != 180.0) {
            EXPECT_NEAR(std::fabs(heading), c.heading, 0.01) << c.lat2 << " " << c.lon2;
        }
        EXPECT_NEAR(pitch, c.pitch, 0.01) << c.lat2 << " " << c.lon2;
    }
    earth_->getDirectionAngles(0.0, 0.0, 0.0, 0.01, 0.0, 0.0, nullptr, nullptr);  // both outputs absent
}

TEST_F(CameraOpsTest, FieldOfViewReplacesTheMainProjection) {
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    earth_->mainView->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    earth_->setFieldOfView(45.0f);
    EXPECT_EQ(earth_->getFieldOfView(), 45.0f);
    double fovy2 = 0, aspect2 = 0, zNear2 = 0, zFar2 = 0;
    earth_->mainView->getCamera()->getProjectionMatrixAsPerspective(fovy2, aspect2, zNear2, zFar2);
    EXPECT_NEAR(fovy2, 45.0, 1e-6);
    // Only the vertical angle may change. The aspect ratio must survive, or the picture would be
    // stretched after a new field of view.
    EXPECT_NEAR(aspect2, aspect, 1e-9);
}

// The globe's view is the one the program's wiring installs for the folders below the globe.
TEST_F(CameraOpsTest, QualityChangeKeepsTheViewpointThroughTheHooks) {
    // The hooks and view services are installed before the quality change, because the viewpoint
    // is expected to survive by way of them.
    installCameraHooks();
    setGlobeViewServices(globeViewOfEarth());
    setCameraViewpoint(12.0, 34.0, 3000000.0, 20.0, 30.0, 0.0, true);
    KST::applyGraphicsQuality(2);
    double v[6] = {};
    getCameraViewpoint(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_NEAR(v[0], 12.0, 1e-6);
    EXPECT_NEAR(v[1], 34.0, 1e-6);
    EXPECT_NEAR(v[2], 3000000.0, 1.0);
    EXPECT_NEAR(v[3], 20.0, 1e-6);
    EXPECT_NEAR(v[4], 30.0, 1e-6);
    // These are globals that outlive the test. The view services go back to empty, the earth
    // services keep only the scene creator and the quality level returns to 0, so later tests do
    // not run with this wiring.
    setGlobeViewServices(GlobeViewServices{});
    earthServices = EarthServices{};
    earthServices.createScene = createSceneService;
    KST::GraphicsSettings::level = 0;
}

}  // namespace
}  // namespace kst_test
