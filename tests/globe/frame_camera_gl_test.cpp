// The common frame entry on the whole globe: a minimised window draws only
// during exports, the drone camera's correction, the look at the route
// symbol with the roll kept, the pitch blend of a young camera flight, and
// the one-shot flags.
#include "animation/frame_pose.h"
#include "files/settings.h"
#include "project/altitude.h"
#include "globe/view_adapter.h"
#include "globe_view_fixture.h"

namespace kst_test {
namespace {

using namespace KST;

// Namespace-scope variables let the captureless service lambdas read them at call time, so a test
// can change the answers between two frames.
int exportActive = 0;
uint32_t flightMs = 0;
bool flightRunning = false;
// A reference to the global pose, so a write here reaches the pose the frame entry reads.
HeadObjectPose& symbol = headObjectPose;

class FrameCameraTest : public GlobeViewTest {
protected:
    void SetUp() override {
        GlobeViewTest::SetUp();
        frameCameraServices.exportRenderActive = [] { return exportActive; };
        // The time is written even when no flight runs; the return value alone says whether it
        // counts.
        frameCameraServices.cameraFlightElapsed = [](uint32_t* ms) {
            *ms = flightMs;
            return flightRunning;
        };
        // These globals outlive a test, so each test starts from the same idle state and raises
        // only what it needs.
        exportActive = 0;
        flightRunning = false;
        symbol = HeadObjectPose{};
        programSettings.windowState = 1;
        projectHeader.viewMode = 1;
        projectHeader.sidePanelTab = 0;
        projectHeader.cameraMode = 0;
        projectHeader.cameraFollows = 0;
        fullRenderActive = 0;
        cameraRefreshPending = 0;
        droneCameraPending = 0;
    }
    void TearDown() override {
        // Default services go back in, so later tests do not call the lambdas above.
        frameCameraServices = FrameCameraServices{};
        programSettings.windowState = 1;
        projectHeader.viewMode = 0;
        projectHeader.cameraMode = 0;
        GlobeViewTest::TearDown();
    }
    double eyePitch() const {
        double lat = 0, lon = 0, alt = 0, pitch = 0, heading = 0, roll = 0;
        earth_->getEye(lat, lon, alt, pitch, heading, roll);
        return pitch;
    }
};

TEST_F(FrameCameraTest, AMinimisedWindowDrawsOnlyDuringExports) {
    programSettings.windowState = 8;
    cameraRefreshPending = 1;
    // A null buffer with zero size renders without capturing; the result is 0 when nothing was
    // drawn and 1 when a frame was.
    EXPECT_EQ(renderFrameWithCamera(nullptr, 0, 0, 0, 0, false), 0);
    EXPECT_EQ(cameraRefreshPending, 1) << "nothing rendered, nothing cleared";
    exportActive = 1;
    EXPECT_EQ(renderFrameWithCamera(nullptr, 0, 0, 0, 0, false), 1);
    EXPECT_EQ(cameraRefreshPending, 0);
    programSettings.windowState = 1;
    exportActive = 0;
    // Three bytes per pixel, all zero beforehand, so a single non-zero byte proves that the frame
    // was copied out.
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3, 0);
    EXPECT_EQ(renderFrameWithCamera(buffer.data(), kWidth, kHeight, 0, 0, false), 1);
    EXPECT_NE(std::count(buffer.begin(), buffer.end(), 0), long(buffer.size())) << "captured";
}

TEST_F(FrameCameraTest, TheCameraFollowsTheRouteSymbolKeepingItsRoll) {
    // The roll of 7 is deliberately not zero: a look-at that reset the roll would otherwise pass
    // unnoticed.
    setCameraViewpoint(0.0, 0.0, sceneToEditorRange(2e6), 0.0, 40.0, 7.0, true);
    symbol = HeadObjectPose{3, 8.0, 4.0, 1000.0, 0.0, 0.0};
    fullRenderActive = 1;
    double lat = 0, lon = 0, alt = 0, pitch = 0, heading = 0, rollBefore = 0, roll = 0;
    earth_->getEye(lat, lon, alt, pitch, heading, rollBefore);
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    earth_->getEye(lat, lon, alt, pitch, heading, roll);
    // Compared with the roll getEye gave before the frame, not with the 7 passed in, so both
    // values come from the same conversion.
    EXPECT_NEAR(roll, rollBefore, 1e-6);
    // The symbol is straight ahead: at the centre of the view (roll turns about it).
    earth_->runUpdateTraversal();
    int x = -1, y = -1;
    earth_->getViewAdapter()->geoToScreen(symbol.latitude, symbol.longitude, symbol.altitude, x, y);
    EXPECT_NEAR(x, kWidth / 2, 2);
    EXPECT_NEAR(y, kHeight / 2, 2);

    // Not while the camera follows something else, nor without a symbol.
    projectHeader.cameraFollows = 1;
    // The frame above moved the camera, so the view is set again before checking that it stays
    // put.
    setCameraViewpoint(0.0, 0.0, sceneToEditorRange(2e6), 0.0, 40.0, 0.0, true);
    const double before = eyePitch();
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    EXPECT_NEAR(eyePitch(), before, 1e-6);
    // Following is restored first, so the missing symbol alone must stop the look-at; the earlier
    // pitch still holds as reference because the last frame left it unchanged.
    projectHeader.cameraFollows = 0;
    symbol.activeWaypoint = -1;
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    EXPECT_NEAR(eyePitch(), before, 1e-6);
}

TEST_F(FrameCameraTest, AYoungCameraFlightBlendsThePitch) {
    // Waypoint 0 counts as a symbol; only the -1 used elsewhere means none.
    symbol = HeadObjectPose{0, 6.0, 3.0, 0.0, 0.0, 0.0};
    fullRenderActive = 1;
    setCameraViewpoint(0.0, 0.0, sceneToEditorRange(2e6), 0.0, 60.0, 0.0, true);
    const double p1 = eyePitch();
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    const double p3 = eyePitch();
    // The blend is checked to 0.05 degrees, so the two pitches must lie well apart: at 1 degree a
    // quarter of the gap is 0.25.
    ASSERT_GT(std::fabs(p1 - p3), 1.0) << "the look-at changes the pitch";
    // Back to the starting view, so that the blend begins at p1 again.
    setCameraViewpoint(0.0, 0.0, sceneToEditorRange(2e6), 0.0, 60.0, 0.0, true);
    flightRunning = true;
    flightMs = 250;
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    // At 250 ms a quarter of the old pitch remains: with p1 = -30 and p3 = -50 the result would be
    // -45.
    EXPECT_NEAR(eyePitch(), p3 + (p1 - p3) * 0.25, 0.05);
    // Exports show the plain look-at.
    setCameraViewpoint(0.0, 0.0, sceneToEditorRange(2e6), 0.0, 60.0, 0.0, true);
    // The flight still runs at 250 ms, so the export flag is the only difference from the blended
    // frame.
    exportActive = 1;
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    EXPECT_NEAR(eyePitch(), p3, 0.05);
}

TEST_F(FrameCameraTest, TheDroneCorrectionTurnsWithTheSymbolAndKeepsTheEyeAltitude) {
    projectHeader.cameraMode = 4;
    // With -1 as waypoint the route look-at stays out, leaving the drone correction as the only
    // thing that can turn the camera.
    symbol = HeadObjectPose{-1, 0.0, 0.0, 0.0, 30.0, 10.0};
    setCameraViewpoint(5.0, 5.0, sceneToEditorRange(1e6), 50.0, 45.0, 0.0, true);
    double lat = 0, lon = 0, alt = 0, pitch = 0, heading = 0, roll = 0;
    earth_->getEye(lat, lon, alt, pitch, heading, roll);
    // Kept apart because the later getEye call overwrites alt.
    const double altitude = alt;
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    double vh = 0, vp = 0, vr = 0, range = 0;
    earth_->getViewpoint(lat, lon, range, vh, vp, vr);
    EXPECT_NEAR(vh, 50.0, 1e-6) << "no correction without the one-shot flag";
    // The flag serves one frame, which clears it.
    droneCameraPending = 1;
    renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    EXPECT_EQ(droneCameraPending, 0);
    earth_->getEye(lat, lon, alt, pitch, heading, roll);
    EXPECT_NEAR(alt, altitude, 1.0);
    EXPECT_NEAR(roll, -10.0, 0.5);
    // The expected heading is 22; remainder folds the difference into -180 to 180, so 382 or -338
    // would match too.
    EXPECT_NEAR(std::remainder(heading - (50.0 - 30.0 + 2.0), 360.0), 0.0, 0.5);
}

}  // namespace
}  // namespace kst_test
