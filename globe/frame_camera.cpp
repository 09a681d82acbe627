// The common frame entry of the program: the camera corrections of the
// drone and follow camera modes, then one frame of the Earth, optionally
// captured into the caller's buffer.
#include "animation/frame_pose.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "files/settings.h"
#include "maps/maps.h"
#include "project/altitude.h"
#include "project/frame_view.h"
#include "project/project.h"

namespace KST {

FrameCameraServices frameCameraServices{};

namespace {

constexpr int32_t kMinimisedBit = 0x8;
constexpr double kFlightBlendMs = 1000.0;

struct EyePose {
    double lat = 0, lon = 0, altitude = 0, pitch = 0, heading = 0, roll = 0;
};

EyePose readEye(const Earth& earth) {
    EyePose p;
    earth.getEye(p.lat, p.lon, p.altitude, p.pitch, p.heading, p.roll);
    return p;
}

void setEye(Earth& earth, const EyePose& p) { earth.setEye(p.lat, p.lon, p.altitude, p.pitch, p.heading, p.roll); }

int exportRenderActiveNow() { return frameCameraServices.exportRenderActive ? frameCameraServices.exportRenderActive() : 0; }


// The drone camera: heading and roll follow the route symbol, the eye keeps its altitude.
void applyDroneCorrection(Earth& earth, const double view[6], const HeadObjectPose& symbol) {
    droneCameraPending = 0;
    const double altitude = readEye(earth).altitude;
    setCameraViewpoint(view[0], view[1], view[2], view[3] - symbol.followHeading + symbol.followRoll / 5.0, view[4],
                       view[5] - symbol.followRoll, true);
    EyePose eye = readEye(earth);
    eye.altitude = altitude;
    setEye(earth, eye);
}

// The camera looks at the route symbol, keeping its roll; outside exports a
// young camera flight blends the pitch in over its first second.
void followRouteSymbol(Earth& earth, const HeadObjectPose& symbol) {
    const double ground = viewGroundHeight(symbol.longitude, symbol.latitude);
    const double target = ground > symbol.altitude ? ground : symbol.altitude;
    const EyePose before = readEye(earth);
    earth.lookAtPosition(symbol.latitude, symbol.longitude, target);
    EyePose looking = readEye(earth);
    looking.roll = before.roll;
    setEye(earth, looking);
    if (exportRenderActiveNow() != 0) return;
    EyePose blended = readEye(earth);
    uint32_t elapsedMs = 0;
    if (frameCameraServices.cameraFlightElapsed && frameCameraServices.cameraFlightElapsed(&elapsedMs) &&
        elapsedMs < kFlightBlendMs)
        blended.pitch = blended.pitch + (before.pitch - blended.pitch) * double(elapsedMs) / kFlightBlendMs;
    setEye(earth, blended);
}

}  // namespace

int renderFrameWithCamera(uint8_t* buffer, int width, int height, int mode, int field, bool waitForPaging) {
    if ((programSettings.windowState & kMinimisedBit) && exportRenderActiveNow() != 1) return 0;
    if (!theEarth) return 0;
    Earth& earth = *theEarth;
    double view[6] = {0, 0, 0, 0, 0, 0};
    getCameraViewpointClamped(&view[0], &view[1], &view[2], &view[3], &view[4], &view[5]);
    const ProjectHeader& h = projectHeader;
    const bool cameraViewShown = h.viewMode == 1 || frameShowsCameraTrack() || fullRenderActive == 1;
    const HeadObjectPose& symbol = headObjectPose;
    if (droneCameraPending == 1 && h.cameraMode == 4 && cameraViewShown) applyDroneCorrection(earth, view, symbol);
    const bool followingMode = h.cameraMode == 0 || h.cameraMode == 3 || h.cameraMode == 4 || h.cameraMode == 5;
    const bool refreshed =
        (cameraRefreshPending == 1 && h.viewMode == 1) || frameShowsCameraTrack() || fullRenderActive == 1;
    if (followingMode && cameraViewShown && h.cameraFollows == 0 && refreshed && symbol.activeWaypoint >= 0)
        followRouteSymbol(earth, symbol);
    const int rendered = earth.renderFrame(buffer, width, height, mode, field, waitForPaging);
    cameraRefreshPending = 0;
    return rendered;
}

}  // namespace KST
