// preview.cpp: the refresh guard, the eleven steps of a preview refresh, the
// scene settings of a frame and the still copy of the 3D view. The repaint of
// the main window is in repaint.cpp.
#include "editor/preview.h"

#include <algorithm>
#include <cmath>

#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/route_objects.h"
#include "files/files.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/global_lock.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "project/frame_view.h"
#include "project/layer_opacity.h"
#include "project/project.h"

// Turns the project header, the current frame and the camera ranges into one drawn preview frame
// and the scene settings that go with it. A draw runs only while previewFrameDrawn is 0. It poses
// the scene first and then pushes settings, because the cloud drift takes its time from the route
// progress. computeSceneSettings works only from the header and the inputs it is given;
// applyFrameSceneSettings gathers those inputs from the globals and services. Calls through
// EditorScene and the globe services are tested for null first, so a service that is not installed
// leaves its step out.
int32_t previewFrameDrawn = 0;
int32_t previewRequestsDeferred = 0;
ControlList* editorControlList = nullptr;

namespace {

constexpr double kRouteScaleRange = 62500.0;   // editorRouteViewSize x range / this = route object scale (percent)
constexpr double kNearestRangeM = 500.0, kFarthestRangeM = 21576525.0;

int32_t currentRoute() { return projectHeader.currentSlot; }

KST::Itinerary* routeObjectOf(int32_t route) {
    return route >= 0 && route < kRouteCount ? routeObjects[route] : nullptr;
}

// The current route's object scaled for the camera range R (none: nothing).
void scaleCurrentRoute(const EditorScene& scene, double range) {
    // With a view size of 100, a range of 62500 m gives 100 percent and 125000 m gives 200, so the
    // object grows in step with the camera's distance.
    KST::Itinerary* route = routeObjectOf(currentRoute());
    if (route && scene.setObjectScale)
        scene.setObjectScale(reinterpret_cast<KST::Object*>(route),
                             editorRouteViewSize(projectHeader) * range / kRouteScaleRange);
}

void markCurrentRoute(const EditorScene& scene, double range) {
    scaleCurrentRoute(scene, range);
    highlightRoute(currentRoute());
}

double cameraRange() { return globeViewServices().getCameraRange ? globeViewServices().getCameraRange(0) : 0.0; }

}  // namespace

void invalidatePreview() { previewFrameDrawn = 0; }

namespace {
// A deferred request made while the frame was to be rendered as the finished
// animation shows it (the Camera tab's refreshes: the camera track poses the camera).
int32_t askedAsPlayback = 0;
}  // namespace

// Leaves previewFrameDrawn alone, so the caller must have cleared it for a frame to follow. The
// flag is only ever set here: among several deferred requests, one made for playback is enough to
// have the shared frame drawn that way.
void askPreviewFrame() {
    if (fullRenderActive == 1) askedAsPlayback = 1;
}

void refreshPreviewFrame() {
    if (previewRequestsDeferred == 0) drawRequestedPreviewFrame();
    else askPreviewFrame();
}

void drawRequestedPreviewFrame() {
    if (previewFrameDrawn != 0) return;
    previewFrameDrawn = 1;   // first: a refresh asked for while this one runs is ignored
    // Kept because the deferred request may raise fullRenderActive for this one frame. The last
    // line puts it back, so a return added in between would leave the program in playback state.
    const int32_t keptPlayback = fullRenderActive;
    if (askedAsPlayback == 1) fullRenderActive = 1;
    askedAsPlayback = 0;
    const EditorScene& scene = editorScene();
    const LayoutRect& v = screenLayout.previewViewport;
    setPreviewViewport(v.x, v.y, v.width, v.height);
    if (scene.realtimePreviewFrame) *scene.realtimePreviewFrame = currentFrame;
    // Raised around both render calls and then set back to its earlier value rather than to 0,
    // since a sequence may already have been active.
    const int32_t savedSequence = scene.sequenceRenderActive ? *scene.sequenceRenderActive : 0;
    if (scene.sequenceRenderActive) *scene.sequenceRenderActive = 1;
    if (scene.renderFrameAt) scene.renderFrameAt(2 * currentFrame, 0);   // two fields a frame
    const bool cameraTab = frameShowsCameraTrack();
    // Must follow renderFrameAt: the settings read the route progress and camera ranges, which
    // belong to the frame just posed.
    if (!cameraTab) applyFrameSceneSettings();
    // The camera's picture is rendered without the editor's marks.
    const bool cameraPicture = cameraView(projectHeader) == 1 || cameraTab;
    if (cameraPicture) {
        setRouteMarkersShown(0);
        if (cameraTab) clearViewSelection();
    } else {
        markCurrentRoute(scene, cameraRange());
    }
    // Read before the render, so the marking done after a camera picture is scaled for the range
    // this frame was posed at.
    const double range = cameraRange();
    if (scene.renderFrameWithCamera) scene.renderFrameWithCamera(nullptr, 0, 0, 0, 0, false);
    if (cameraPicture) markCurrentRoute(scene, range);   // the scene is left marked for editing
    if (scene.sequenceRenderActive) *scene.sequenceRenderActive = savedSequence;
    fullRenderActive = keptPlayback;
}

// ---- Scene settings -----------------------------------------------------------------------------

namespace {

constexpr double kAutomaticWaveFullRangeM = 118117.0;
constexpr double kAutomaticWaveLowest = 0.1, kAutomaticWaveHighest = 100.0;
constexpr double kCloudDriftRate = 0.0025;
constexpr double kCloudHeightDivisor = 311.6886416411;
constexpr double kStaticShadowWidth = 2880.0;   // render width at which the distance is taken as it stands

// Blue is the lowest byte: 0xFF336699 gives b 0.6, g 0.4, r 0.2 and, with alpha asked for, a 1.0.
// Without it the top byte is ignored and alpha is 1.
SceneColour colourOfBgra(uint32_t bgra, bool withAlpha) {
    const float b = (bgra & 0xFF) / 255.0f, g = ((bgra >> 8) & 0xFF) / 255.0f, r = ((bgra >> 16) & 0xFF) / 255.0f;
    return {r, g, b, withAlpha ? float(bgra >> 24) / 255.0f : 1.0f};
}

double degreesToRadians(double degrees) { return degrees * M_PI / 180.0; }

// Maps 0..100 onto 0..100 with the steep part at the low end: 0 stays 0, 50 becomes about 85, 100
// stays 100. The argument must be above -1.
double valueToLogScale(double x) { return 49.89219858 * std::log10(x + 1.0); }

// A stored fade kind as a visibility mode: 0 always, 1 fade in, any other kind fades out.
int32_t fadeMode(int32_t kind) { return kind == 0 ? kLayerAlwaysVisible : kind == 1 ? kLayerFadeIn : kLayerFadeOut; }

// The wide-character name of a land-mask record is not empty.
bool landMaskNamed(const ProjectHeader& h) {
    // The name starts 4 bytes into record 0. Both bytes of its first 16-bit character are tested,
    // because a plain letter such as 'A' has one zero byte of its own.
    const uint8_t* name = landMaskChoice(h, 0) + 4;
    return name[0] != 0 || name[1] != 0;
}

// Stereo shows only when the frame stands for the finished output; while editing it is off,
// whatever the program setting says. The eye distance is filled in either way: 150 becomes 0.015.
void setStereoSettings(SceneSettings& s, const SceneInputs& in) {
    s.stereo = 0;
    s.stereoMode = 4;
    if (in.outputRender) {
        switch (in.stereoMode) {
        case 0: break;
        case 1: case 2: s.stereo = 1, s.stereoMode = -1; break;   // side by side: mode kept
        case 3: s.stereo = 1, s.stereoMode = 4; break;
        case 4: s.stereo = 1, s.stereoMode = 5; break;
        default: s.stereo = -1, s.stereoMode = -1; break;
        }
    }
    s.eyeSeparation = float(in.stereoEyeSeparation / 10000.0);
    s.fusionDistance = 0.02f;
}

// Relies on the strengths starting at zero. The early returns for Easy Assist and effect 0 leave
// atmosphereKept false, so those zeros are applied and the haze goes off; an effect above 1 sets
// it true, and the globe's own strengths stay.
void setAtmosphereSettings(SceneSettings& s, const ProjectHeader& h) {
    s.atmosphereKept = false;
    if (h.easyAssist == 1) return;   // all strengths 0
    const uint8_t effect = atmosphereEffect(h);
    if (effect == 0) return;
    if (effect != 1) {
        s.atmosphereKept = true;
        return;
    }
    s.groundAtmosphereStrength = 1;
    s.objectAtmoStrength = s.particleAtmoStrength = atmosphereOn(h, 0) ? 1.0f : 0.0f;
    s.imageAtmoStrength = atmosphereOn(h, 1) ? 1.0f : 0.0f;
    s.textAtmoStrength = atmosphereOn(h, 2) ? 1.0f : 0.0f;
    s.itineraryAtmoStrength = atmosphereOn(h, 3) ? 1.0f : 0.0f;
}

}  // namespace

double frameTimeOfRouteProgress(double progress, double step, double frameRate) {
    // Progress 0.5 at step 0.001 is 500 frames, which at 25 frames a second is 20 s. A zero
    // divisor or a quotient that is not finite gives 0, so no NaN reaches the cloud rotation.
    if (step == 0 || frameRate == 0 || !std::isfinite(progress / step / frameRate)) return 0.0;
    return progress / step / frameRate;
}

double cameraZoomPosition(double viewpointRange) {
    // The clamp keeps the root's argument from going negative. The farthest range has root 4645,
    // which over 46.45 is 100 and so gives position 0; 500 m has root 0 and gives 4645. In between
    // the scale is not linear: about 5,394,506 m gives 3957, not half.
    const double v = std::clamp(viewpointRange, kNearestRangeM, kFarthestRangeM);
    return valueToLogScale(100.0 - std::sqrt(v - kNearestRangeM) / 46.45) * kLayerZoomPositions / 100.0;
}

double layerFadeFactor(int32_t kind, int32_t start, int32_t end, double viewpointRange) {
    // Start and end are turned into zoom positions by their complement: a stored 645 is position
    // 4000.
    return layerOpacityAt(fadeMode(kind), kLayerZoomPositions - start, kLayerZoomPositions - end, 100,
                          cameraZoomPosition(viewpointRange));
}

SceneSettings computeSceneSettings(const ProjectHeader& h, const SceneInputs& in) {
    SceneSettings s{};
    setStereoSettings(s, in);
    const double c = in.cameraRange;
    s.routeCameraRange = in.viewpointRange;
    s.routeShadows = dynamicShadows(h) != 0;
    // When the width follows the range it is 20000 m at a camera range of 6,250,000 m and 2000 m
    // at a tenth of that, with no limit either way.
    s.routeLineWidth = routeWidthFollowsRange(h) != 0 ? 20000.0 * c / 6250000.0 : 20000.0;
    s.cloudsVisible = cloudsShown(h) != 0;
    const double wind = degreesToRadians(h.windDirection);
    // Drift grows with the square of the wind speed: 50 gives 0.25, 100 gives 1. The rotation is
    // worked out from the frame time rather than added up from frame to frame, so frames can be
    // drawn in any order. At direction 0 and speed 100, 10 s turn the y angle by 0.025 radians.
    const double q = (h.windSpeed / 100.0) * (h.windSpeed / 100.0);
    s.cloudsRotation[0] = 0;
    s.cloudsRotation[1] = float(degreesToRadians(h.cloudShiftY) + kCloudDriftRate * std::cos(wind) * q * in.frameTimeS);
    s.cloudsRotation[2] = float(degreesToRadians(h.cloudShiftX) + kCloudDriftRate * std::sin(wind) * q * in.frameTimeS);
    const double cloudHeight = uint16_t(h.cloudHeight);
    // The two curves meet at height 100, where both give about 1.01; changing the divisor or the
    // exponent alone would make the cloud layer jump there. Height 0 gives 1.0018 and 600 gives
    // 1.06.
    s.cloudsScale = cloudHeight < 100 ? 1.0018 + 0.1 * std::pow(cloudHeight / kCloudHeightDivisor, 2.2)
                                      : 1.01 + (cloudHeight - 100) / 10000.0;
    s.verticalScale = float(uint16_t(terrainVerticalScale(h)) / 100.0);
    if (waveMode(h) == 2) {
        // Between the two limits the height follows the camera range: 59058.5 m gives 50.05.
        s.oceanWaveHeight = c <= 500 ? kAutomaticWaveLowest
                            : c >= kAutomaticWaveFullRangeM
                                ? kAutomaticWaveHighest
                                : kAutomaticWaveLowest + 99.9 * c / kAutomaticWaveFullRangeM;
        s.oceanWaveAutomatic = true;
    } else {
        // Stored in tenths: 25 is a wave height of 2.5.
        s.oceanWaveHeight = uint16_t(h.waveHeight) / 10.0;
    }
    s.oceanWaveDirection = uint16_t(h.waveDirection);
    // A flat map counts as having water only when a land mask is named, and Easy Assist also asks
    // for the gloss setting. The result gates reflection and waves, while oceanEnabled stays true
    // regardless.
    bool water = h.flatMapMode == 0 || landMaskNamed(h);
    if (h.easyAssist == 1) water = water && waterGloss(h) != 0;
    s.mapReflection = water && mapReflection(h) != 0;
    s.ambientLight = colourOfBgra(h.ambientColour, false);
    s.diffuseLight = colourOfBgra(h.lightColour, false);
    setAtmosphereSettings(s, h);
    const bool dof = h.easyAssist != 1 && depthOfField(h) != 0;
    // The same intensity counts double without an atmosphere effect: 50 gives 1.0 there and 0.5
    // with one.
    s.shadowAmbient = float(atmosphereEffect(h) == 0 ? h.dynamicShadowIntensity / 50.0 : h.dynamicShadowIntensity / 100.0);
    s.staticShadowAlpha = float(h.staticShadowIntensity / 100.0);
    s.staticLightDirection = h.staticShadowAngle;
    // Scaled by the render width so that the shadow keeps its proportion to the picture: a
    // distance of 10 becomes 5 at a width of 1440.
    s.staticShadowOffset = in.renderWidth / kStaticShadowWidth * h.staticShadowDistance;
    s.dofEnabled = dof;
    s.dofStrength = uint16_t(h.depthOfFieldStrength);
    s.dofFocus = uint16_t(h.depthOfFieldFocalLength);
    s.lighting = true;
    s.ephemerisVisible = s.milkyWayVisible = starrySky(h) != 0;
    s.lensFlaresEnabled = lensFlares(h) != 0;
    s.oceanEnabled = true;
    s.oceanWavesEnabled = water && (waveMode(h) == 1 || waveMode(h) == 2);
    s.flatMapFilters = h.flatMapMode == 1 && in.flatMapFiltersExist;
    s.flatMapFilterOffsets[0] = {-1, -1, -1, 1};
    s.flatMapFilterOffsets[1] = colourOfBgra(flatMapTint(h), false);
    s.boundariesColour = colourOfBgra(boundariesColour(h), true);
    s.boundariesMode = boundariesMode(h);
    s.citynamesColour = colourOfBgra(citynamesColour(h), true);
    // Layer fades follow the viewpoint's range, unlike the line width and waves above, which
    // follow the camera range.
    const double zoom = cameraZoomPosition(in.viewpointRange);
    for (int table = 0; table < 2; ++table) {
        const LayerFadeFields f = layerFadeTable(h, table);
        for (int i = 0; i < 3; ++i) {
            // Table 0 fills entries 0 to 2 and table 1 entries 3 to 5. An unused entry keeps its
            // index of -1 with opacity 0.
            LayerOpacitySetting& out = s.layerFades[3 * table + i];
            out.layerIndex = f.layerIndex[i];
            // Stored start and end are complements of zoom positions (read clamped to 0 .. 4645).
            out.opacity = out.layerIndex == -1
                              ? 0.0f
                              : float(layerOpacityAt(fadeMode(uint16_t(f.kind[i])), kLayerZoomPositions - f.start[i],
                                                     kLayerZoomPositions - f.end[i], f.opacity[i], zoom));
        }
    }
    return s;
}

void applyFrameSceneSettings() {
    const EditorScene& scene = editorScene();
    // Zeros stand in when the viewpoint cannot be read; the zoom position then clamps range 0 to
    // the nearest, 500 m.
    double viewpoint[6] = {0, 0, 0, 0, 0, 0};
    if (globeViewServices().getCameraViewpoint) globeViewServices().getCameraViewpoint(viewpoint);
    SceneInputs in{};
    in.stereoMode = programSettings.stereoMode;
    in.stereoEyeSeparation = programSettings.eyeDistance;
    in.outputRender = fullRenderActive == 1;
    in.viewpointRange = viewpoint[2];
    in.cameraRange = cameraRange();
    const int32_t route = currentRoute();
    // Without a valid route or its progress the frame time stays 0, and the clouds rest at their
    // stored shift.
    if (scene.routeProgress && scene.routeProgressStep && route >= 0 && route < kRouteCount)
        in.frameTimeS = frameTimeOfRouteProgress(scene.routeProgress[route], *scene.routeProgressStep,
                                                 projectHeader.frameRate);
    in.renderWidth = renderWidth;
    in.flatMapFiltersExist = scene.flatMapFiltersExist && scene.flatMapFiltersExist();
    // Written here because computeSceneSettings takes the header as const; it treats the field as
    // 0 in this mode by itself, so only the stored value depends on this line.
    if (projectHeader.easyAssist == 1) depthOfField(projectHeader) = 0;   // stored in the project
    const SceneSettings settings = computeSceneSettings(projectHeader, in);
    if (scene.pushSceneSettings) scene.pushSceneSettings(settings);
}

// ---- Still copy -------------------------------------------------------------------------------------

void drawStillPreview(GuiWindow* window) {
    globalLock();
    const EditorScene& scene = editorScene();
    const LayoutRect& v = screenLayout.previewViewport;
    // The picture is copied whole or not at all: if either side exceeds the main area, neither the
    // frame nor the black fill is drawn.
    const bool fits = screenLayout.mainArea.width >= renderWidth && screenLayout.mainArea.height >= renderHeight;
    if (dialogOpen) {
        // a dialog covers the main window: its picture stays
    } else if (scene.sceneLive && *scene.sceneLive) {
        // Three bytes a pixel, widened before multiplying so that a large picture does not
        // overflow 32 bits. A negative side counts as 0, and zero bytes skips both the allocation
        // and the render.
        const size_t bytes = size_t(std::max(renderWidth, 0)) * size_t(std::max(renderHeight, 0)) * 3;
        uint8_t* frame = bytes ? static_cast<uint8_t*>(memAlloc(bytes)) : nullptr;
        if (frame) {
            const int32_t rendered = scene.renderFrameWithCamera
                                         ? scene.renderFrameWithCamera(frame, renderWidth, renderHeight, 0, 0, false)
                                         : 0;
            if (rendered && fits) blitImage(window, frame, v.x, v.y, renderWidth, renderHeight, kImageBgr, nullptr);
            memFree(frame);
        }
    } else if (fits) {
        fillWindowRect(window, v.x, v.y, renderWidth, renderHeight, 0, 0, 0);
    }
    // Every branch above must reach this line, since the lock is released by hand; a return in
    // between would keep it held.
    globalUnlock();
}

void installStillPreviewHook() { modalOverlayHooks.drawStillPreview = drawStillPreview; }
