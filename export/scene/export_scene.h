// export_scene.h: the export run's side on the globe: the render target over
// KST::Earth, the screen overlays of frames and exports (elevation profile,
// compass rose, navigation ball, safe area, map preview) as scene objects on
// the globe's screen layer, and the installer that fills the export run's and
// frame composition's tables with the real globe, GUI and dialogs.
//
// Sections
//   1. Render target over the globe
//   2. Overlays
//   3. Installing the services
//
// UI thread only (or a preview worker holding the global lock).
#pragma once

#include <cstdint>

#include "export/export_run.h"

namespace KST {
class Earth;
class Object;
}  // namespace KST

// ---- 1. Render target ------------------------------------------------------------------
// The globe as the export run renders through it.
class EarthRenderTarget : public ExportRenderTarget {
public:
    explicit EarthRenderTarget(KST::Earth* earth) : earth_(earth) {}
    int renderFrame(uint8_t* bgr, int width, int height, int captureMode, int fieldFlag, int waitForPaging) override;
    // Through the installed camera-corrected render (renderFrameWithCamera) when there is one.
    int renderFrameWithCamera(uint8_t* bgr, int width, int height, int captureMode, int fieldFlag,
                              int waitForPaging) override;
    void setSimulationTime(double seconds) override;
    // 4 left eye, 5 right eye, 0 stereo off.
    void setStereoMode(int mode) override;
    void setPixelAspectRatio(float ratio) override;
    float getStarPointSize() override;
    void setStarPointSize(float size) override;
    void setPagingWaitGoOn(bool (*goOn)()) override;
    bool takePagingIncomplete() override;
    void keepShadowMaps(bool keep) override;

private:
    KST::Earth* earth_;
};
// The globe's camera-corrected render (look-at and follow corrections, then
// the frame); null: the plain frame.
using CameraFrameRender = int (*)(uint8_t* bgr, int width, int height, int captureMode, int fieldFlag,
                                  int waitForPaging);
void setCameraFrameRender(CameraFrameRender render);

// ---- 2. Overlays --------------------------------------------------------------------------
// Each update creates, refreshes or removes its overlay from the project's
// and the program's settings; each remove takes it off the globe and deletes it.
void updateElevationProfileOverlay();
void removeElevationProfileOverlay();
void updateCompassRose();
void removeCompassRose();
// The ball and its pointer together.
void updateNavigationBall();
void removeNavigationBall();
void updateSafeAreaOverlay();
void removeSafeAreaOverlay();
// The project map's preview picture at 85 % / 85 % (nothing calls it in the program).
void updateMapPreviewOverlay();
void removeMapPreviewOverlay();
// The overlays above as the rows the export run walks (installExportScene installs them).
ExportOverlayRows globeExportOverlays();
// 1: the profile's heights and layers are built again at its next refresh.
extern int32_t elevationProfileDirty;
// The overlay models: 0 the compass rose, 1 the navigation ball, 2 its pointer; null when none.
KST::Object* overlayModel(int which);
// The RGBA pixels of the profile and the safe-area picture as last drawn (tests); null when none.
const uint8_t* elevationProfilePixels();
// The chart's 820 terrain heights (metres) as last sampled; null while there is no profile.
const float* elevationProfileHeights();
const uint8_t* safeAreaPixels(int* width, int* height);

// What the overlays ask besides the project and the globe. A null entry does nothing.
struct OverlayServices {
    // Terrain height in metres without exaggeration at a position (degrees); 0 when unknown.
    double (*trueTerrainHeightAt)(double lonDeg, double latDeg);
    // The installation data folder, ending in a separator (program text).
    const char16_t* (*dataFolder)();
    // The preview image of an installed map ("preview.png" in its folder); false when none.
    bool (*mapPreviewPath)(const char16_t* mapName, char16_t* path, int capacity);
};
void setOverlayServices(const OverlayServices& services);
const OverlayServices& overlayServices();

// ---- 3. Installing -------------------------------------------------------------------------
// Points the export run, frame composition and the animation's overlay
// lookup at the globe, the GUI toolkit's progress box and the dialogs'
// message requester. The editor's entries (viewport, preview window) stay as
// the caller set them.
void installExportScene(KST::Earth* earth);
