// preview.h: one new preview frame per edit, the scene settings of a frame,
// the still copy of the 3D view and the repaint of the main window.
//
// Sections
//   1. The refresh guard and the refresh
//   2. Scene settings of a frame (pure) and their push into the globe
//   3. Still copy of the 3D view
//   4. Repainting the main window
//
// Every edit ends here: a setter or command writes the project, clears the
// guard (invalidatePreview) and calls refreshPreviewFrame; the shell calls it
// again at the end of every event, which draws nothing unless the guard was
// cleared. So any number of edits in one event give exactly one frame, and
// while the loop handles an event the frame waits until the input is taken. The
// globe, the export run and the route objects are reached through EditorScene.
#pragma once

#include <cstdint>

#include "project/frame_view.h"   // drawSidePanelHook, the side panel's painter

struct ControlList;
struct GuiWindow;
struct ProjectHeader;

// ---- 1. The refresh guard and the refresh ------------------------------------------------

// 0: a new preview frame is wanted; 1: the frame of the current state is drawn.
extern int32_t previewFrameDrawn;
// The main window's control list (set by the shell; null: nothing is placed or drawn).
extern ControlList* editorControlList;

// 1 while an event of the main window is being handled: refreshPreviewFrame
// only asks for the frame, and the event loop draws it once, when the input
// waiting has been taken (drawRequestedPreviewFrame). 0: it draws at once.
extern int32_t previewRequestsDeferred;

// Sets previewFrameDrawn to 0, nothing else.
void invalidatePreview();
// Draws the preview of currentFrame when previewFrameDrawn is 0 (and the
// requests are not deferred), else returns at once.
void refreshPreviewFrame();
// Draws the preview of currentFrame when previewFrameDrawn is 0, deferred or not.
// A frame asked for while fullRenderActive was 1 is drawn with it at 1, as the
// finished animation shows it, also when it is drawn after the asking event.
void drawRequestedPreviewFrame();
// Asks for the frame while requests are deferred (refreshPreviewFrame does so
// itself): the frame is drawn later as it was asked for.
void askPreviewFrame();

// ---- 2. Scene settings of a frame ---------------------------------------------------------------

// An RGB colour-filter offset and colours as floats 0..1.
struct SceneColour {
    float r, g, b, a;
};

// The opacity given to one map image layer (index -1: none, ignored by the globe).
struct LayerOpacitySetting {
    int32_t layerIndex;
    float opacity;
};

// Everything applyFrameSceneSettings pushes into the globe and the route
// objects, in the order it is applied. "keep" fields leave the globe's value.
struct SceneSettings {
    int8_t stereo;                  // -1 keep, 0 off, 1 on
    int8_t stereoMode;              // -1 keep, 4 left eye only, 5 right eye only
    float eyeSeparation;
    float fusionDistance;
    // every route object
    double routeCameraRange;        // the viewpoint's range V (metres)
    bool routeShadows;              // casts and receives shadows
    double routeLineWidth;          // metres; width-by-range rule (0, 1, 1, 1, no clamp)
    bool cloudsVisible;             // front and back cloud layer
    float cloudsRotation[3];        // x, y, z radians
    double cloudsScale;
    float verticalScale;
    double oceanWaveHeight;
    bool oceanWaveAutomatic;
    double oceanWaveDirection;      // degrees
    bool mapReflection;
    SceneColour ambientLight, diffuseLight;   // alpha 1
    bool atmosphereKept;            // true: the six haze strengths below are not applied
    float groundAtmosphereStrength;
    float objectAtmoStrength, particleAtmoStrength, imageAtmoStrength, textAtmoStrength, itineraryAtmoStrength;
    float shadowAmbient;
    float staticShadowAlpha;
    double staticLightDirection;    // degrees
    double staticShadowOffset;
    bool dofEnabled;
    int32_t dofStrength;
    int32_t dofFocus;               // percent
    bool lighting;
    bool ephemerisVisible, milkyWayVisible;
    bool lensFlaresEnabled;
    bool oceanEnabled, oceanWavesEnabled;
    bool flatMapFilters;            // set the two RGB colour filters of the flat map
    SceneColour flatMapFilterOffsets[2];
    SceneColour boundariesColour;
    int32_t boundariesMode;         // 0 none, 1 land, 2 land and sea
    SceneColour citynamesColour;
    LayerOpacitySetting layerFades[6];   // fade table 0, then table 1
};

// What a frame's scene settings depend on besides the project header.
struct SceneInputs {
    int16_t stereoMode;             // SettingsBlock StereoMode
    int32_t stereoEyeSeparation;    // ten-thousandths
    bool outputRender;              // the frame shows the finished animation
    double viewpointRange;          // V: getCameraViewpoint's range, stored scale (metres)
    double cameraRange;             // C: getCameraRange(false) (metres)
    double frameTimeS;              // the frame's time as the last scene update left it
    int32_t renderWidth;            // width of the 3D view
    bool flatMapFiltersExist;
};

// The scene settings of the project header for those inputs (Easy Assist
// mode counts depthOfField as 0 and turns all haze off).
SceneSettings computeSceneSettings(const ProjectHeader& header, const SceneInputs& inputs);
// The frame time of the route last posed: routeProgress[route] / step / frame rate (0 where undefined).
double frameTimeOfRouteProgress(double progress, double step, double frameRate);
// The camera zoom position 0 (farthest, 21,576,525 m) .. 4645 (nearest, 500 m)
// at the viewpoint's range V (metres), the scale of the layers' fade positions.
double cameraZoomPosition(double viewpointRange);
// Opacity factor 0..1 of a layer-fade entry at camera range V (metres):
// layerOpacityAt at full visibility, any kind other than 0 and 1 fading out.
double layerFadeFactor(int32_t kind, int32_t start, int32_t end, double viewpointRange);
// Reads the inputs, stores depthOfField 0 in Easy Assist mode and pushes the
// settings through EditorScene (also called by the per-frame scene update).
void applyFrameSceneSettings();

// ---- 3. Still copy of the 3D view ------------------------------------------------------------------

// Under the global lock: renders the current scene into memory and copies it
// into the window's back buffer at the preview viewport (black when the scene
// is not live; nothing while a dialog is open). modalOverlayHooks.drawStillPreview.
void drawStillPreview(GuiWindow* window);
// Installs drawStillPreview as modalOverlayHooks.drawStillPreview.
void installStillPreviewHook();

// ---- 4. Repainting the main window ----------------------------------------------------------------

// The whole main window at the drawing surface's current size: gradient,
// top and bottom bars, the bottom-bar piece, the top-bar buttons, the side
// panel and the controls; the next present copies all of it.
void repaintEditor();
// The same at the stored layout size (windowWidth, windowHeight, layoutOriginX).
void repaintEditorAtStoredSize();
// Shows the top-bar buttons of the editor mode: 407, 408, 416 always; Expert
// the tabs 410-415; Easy Assist 409 and 417.
void updateTopBarButtons();
