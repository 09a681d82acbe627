// earth_render_target.cpp: the export run's render target over KST::Earth,
// and the installer that fills the run's tables with the globe, the GUI
// toolkit, the dialogs and the route lines.
#include <osg/DisplaySettings>
#include <osg/Uniform>

#include "animation/animation.h"
#include "dialogs/requesters.h"
#include "export/frame_composition.h"
#include "export/scene/export_scene.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "maps/routeline/route_frame_state.h"
#include "maps/routeline/routeline.h"
#include "scene/routes/itinerary.h"

namespace {
// While this is null, renderFrameWithCamera falls back to the plain frame.
CameraFrameRender cameraFrameRender = nullptr;
KST::Earth* installedEarth = nullptr;
// Owned here: installExportScene deletes it when it installs the next one.
EarthRenderTarget* installedTarget = nullptr;
}  // namespace

void setCameraFrameRender(CameraFrameRender render) { cameraFrameRender = render; }

int EarthRenderTarget::renderFrame(uint8_t* bgr, int width, int height, int captureMode, int fieldFlag,
                                   int waitForPaging) {
    return earth_ ? earth_->renderFrame(bgr, width, height, captureMode, fieldFlag, waitForPaging != 0) : 0;
}

int EarthRenderTarget::renderFrameWithCamera(uint8_t* bgr, int width, int height, int captureMode, int fieldFlag,
                                             int waitForPaging) {
    // An installed render takes precedence and is called even when this target has no globe; the
    // plain path returns 0 in that case.
    if (cameraFrameRender) return cameraFrameRender(bgr, width, height, captureMode, fieldFlag, waitForPaging);
    return renderFrame(bgr, width, height, captureMode, fieldFlag, waitForPaging);
}

void EarthRenderTarget::setSimulationTime(double seconds) {
    if (earth_) earth_->simulationTime = seconds;
}

void EarthRenderTarget::setStereoMode(int mode) {
    if (!earth_ || !earth_->displaySettings.valid()) return;
    // One eye is drawn per frame, so a stereo picture takes two renders, one in mode 4 and one in
    // mode 5. Any other mode switches stereo off, which also restores normal rendering afterwards.
    if (mode == 4 || mode == 5) {
        earth_->displaySettings->setStereo(true);
        earth_->displaySettings->setStereoMode(mode == 4 ? osg::DisplaySettings::LEFT_EYE
                                                         : osg::DisplaySettings::RIGHT_EYE);
    } else {
        earth_->displaySettings->setStereo(false);
    }
}

void EarthRenderTarget::setPagingWaitGoOn(bool (*goOn)()) {
    if (earth_) earth_->pagingWaitGoOn = goOn;
}

bool EarthRenderTarget::takePagingIncomplete() {
    if (!earth_) return false;
    // Reading clears the flag, so a report is delivered once; a second call returns false until
    // the globe sets the flag again.
    const bool incomplete = earth_->pagingIncomplete;
    earth_->pagingIncomplete = false;
    return incomplete;
}

void EarthRenderTarget::keepShadowMaps(bool keep) {
    if (earth_) earth_->keepShadowMaps(keep);
}

void EarthRenderTarget::setPixelAspectRatio(float ratio) {
    if (earth_) earth_->setPixelAspectRatio(ratio);
}

float EarthRenderTarget::getStarPointSize() {
    // Stays 0 when the globe or its uniform is absent, and setStarPointSize then ignores its
    // value, so saving and restoring the size needs no extra check.
    float size = 0.0f;
    if (earth_ && earth_->starPointSizeUniform.valid()) earth_->starPointSizeUniform->get(size);
    return size;
}

void EarthRenderTarget::setStarPointSize(float size) {
    if (earth_ && earth_->starPointSizeUniform.valid()) earth_->starPointSizeUniform->set(size);
}

namespace {

// The route line of a route at a position, with the frame values the line reads.
void drawRouteLineOfTrack(int route, double clockPosition) {
    // The route number indexes routeClock below, so it is checked first. The frame state is filled
    // before the draw call because the line reads its values from there.
    if (route < 0 || route >= kRouteCount) return;
    routeFrameState.progressPerField = trackPositionState.pose.trackTimePerField;
    routeFrameState.routeClock[route] = clockPosition;
    routeFrameState.sequenceRenderActive = uint8_t(sequenceRenderActive() != 0);
    drawProjectRouteLine(route, clockPosition);
}

void setRouteAltitude(int route, double metres) {
    // The slot may be empty for a route without an object; such a route is passed over silently.
    if (route >= 0 && route < kRouteCount && routeObjects[route])
        static_cast<KST::Object*>(routeObjects[route])->setAltitude(metres);
}


}  // namespace

void installExportScene(KST::Earth* earth) {
    installedEarth = earth;
    // The old target is deleted before the new one is handed over, so no export may be rendering
    // through it during this call. A null globe leaves the run without a target, though the
    // service entries below are still installed.
    delete installedTarget;
    installedTarget = earth ? new EarthRenderTarget(earth) : nullptr;
    setExportRenderTarget(installedTarget);
    // The globe's common frame entry (camera corrections, then the frame), which
    // draws in a minimised window only while an export runs.
    setCameraFrameRender([](uint8_t* bgr, int width, int height, int mode, int field, int wait) {
        return KST::renderFrameWithCamera(bgr, width, height, mode, field, wait != 0);
    });
    KST::frameCameraServices.exportRenderActive = [] { return int(exportRenderActive); };

    // The current table is fetched, changed and put back, so entries set elsewhere survive. The
    // posing and animation tables below are handled in the same way; building a fresh table here
    // would drop the caller's own entries.
    ExportServices exporting = exportServices();
    exporting.applyGraphicsQuality = KST::applyGraphicsQuality;
    exporting.setStillCameraViewpoint = [](double lat, double lon, double range, double heading, double pitch,
                                           double roll, int reset) {
        KST::cameraRefreshPending = 1;
        KST::setCameraViewpoint(lat, lon, range, heading, pitch, roll, reset != 0);
    };
    setExportServices(exporting);
    setExportOverlays(globeExportOverlays());

    FramePosingServices framePosing = framePosingServices();
    framePosing.drawFrameRouteLine = drawRouteLineOfTrack;
    framePosing.setRouteAltitude = setRouteAltitude;
    setFramePosingServices(framePosing);

    AnimationServices animation = animationServices();
    animation.overlayModel = overlayModel;
    setAnimationServices(animation);
}
