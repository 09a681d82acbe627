// timeline.h: the row under the 3D preview that shows and sets currentFrame:
// the scrub bar (drag area 400), the time box with label 1400, and the one
// percentage every timeline bar of the editor is drawn with.
//
// Sections
//   1. Services (what the timeline, the key strip and the mini-map reach outside the editor)
//   2. Controls and the bar's look
//   3. The bar's percentage
//   4. The drag area's callbacks
//   5. Drawing and refreshing
//
// UI thread only; the three drag callbacks run inside the toolkit's drag loop
// with the global lock held. Besides this table the timeline uses the
// editor's own tables: SceneEditServices (startCameraFlight,
// setCameraViewpoint, redrawWindowNow), EditorScene (getCameraViewpoint and
// the export's off-screen rendering) and the project model's
// ProjectServices::regenerateCameraTrack.
#pragma once

#include <cstdint>

#include "editor/control_registry_toolbar.h"

struct Control;
struct KeyThumbnail;
struct ProgressBarStyle;
struct UndoServices;

// ---- 1. Services ------------------------------------------------------------------
// A null entry does nothing and answers 0, false or null, except where it says
// what stands in. Tests install recording fakes.
struct TimelineServices {
    void (*markCameraRangeStale)();              // the next camera-range reading asks the globe again
    void (*refreshCameraPanel)();                // the Camera tab's values from cameraEditValues
    bool (*attributeCopyHoldsCameraKey)();       // the copy buffer holds a camera key (null: attribute_copy.h)
    KeyThumbnail* (*allocateKeyThumbnail)();     // null: malloc (released with free)
    // The progress box over the main window (null: the toolkit's progress requester).
};
void setTimelineServices(const TimelineServices& services);   // copied
const TimelineServices& timelineServices();

// Fills the UndoServices entry the key strip owns: freeKeyThumbnail.
void fillTimelineUndoServices(UndoServices& services);

// ---- 2. Controls and the bar's look --------------------------------------------------------
constexpr uint32_t kTimelineBarId = 400;     // drag area over the bar
constexpr uint32_t kTimeLabelId = kTimeLabel;   // the time text (editor/control_registry_toolbar.h)
// The bar's rectangle: (tx + 12, ty - 2, tw - 95, 8) of the timeline area.
constexpr int32_t kTimelineBarInsetX = 12, kTimelineBarInsetY = -2, kTimelineBarWidthLess = 95,
                  kTimelineBarHeight = 8;

// The bar's look: the skin's 1-pixel gradient column over grey (37, 37, 37).
ProgressBarStyle timelineBoxStyle();

// ---- 3. The bar's percentage ------------------------------------------------------------------
// frame as a share of totalAnimationFrames() in percent, within 0..100;
// 0 for an animation of 0 frames.
float timelinePercent(int32_t frame);

// ---- 4. The drag area's callbacks ------------------------------------------------------------
// One scrub step at the pointer (only mouseX and controlX are read).
void scrubTimeline(Control* items, int32_t index, int32_t code, int32_t mouseX, int32_t mouseY, int32_t controlX,
                   int32_t controlY, int32_t button);
// The press: the camera track generated again when the camera view is on
// outside the Camera tab, then the scrub step twice.
void scrubTimelineRebuilding(Control* items, int32_t index, int32_t code, int32_t mouseX, int32_t mouseY,
                             int32_t controlX, int32_t controlY, int32_t button);
// The release: the same step as scrubTimeline.
void scrubTimelineCopy(Control* items, int32_t index, int32_t code, int32_t mouseX, int32_t mouseY,
                       int32_t controlX, int32_t controlY, int32_t button);

// ---- 5. Drawing and refreshing ----------------------------------------------------------------
// Paints the main window's pending region now (SceneEditServices::redrawWindowNow, else the toolkit's).
void presentMainWindowNow();
// The bar at currentFrame into the main window's back buffer.
void drawTimelineBar();
// The time box and formatFrameTime(currentFrame) in label 1400.
void drawTimeLabel();
// The current route's stages applied again, currentFrame clamped to the
// animation, bar and time box redrawn.
void refreshTimeline();
