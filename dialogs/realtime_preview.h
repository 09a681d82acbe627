// realtime_preview.h: the realtime preview dialog, which plays the project's
// animation at wall-clock speed in the 3D view moved into the dialog.
//
// Sections
//   1. The frame road and the flags the dialog raises (filled by the shell)
//   2. The dialog and its state
//   3. Clock, geometry and the in and out points (also used by the editor)
//
// A playback runs on a worker thread: it turns elapsed milliseconds of the
// monotonic clock into frame numbers, prepares and renders every new frame
// under the global lock, and sleeps until the next frame is due. The OpenGL
// context is current on one thread at a time: handed to the worker for a
// playback and taken back after it.
#pragma once

#include <cstdint>

// ---- 1. The frame road ------------------------------------------------------------------
// A null entry does nothing. Each frame goes into the 3D view through
// ProjectFileServices::renderFrame.
struct RealtimePreviewHooks {
    void (*renderPreviewField)(int32_t fieldIndex, int32_t flag);   // poses the scene for a field
    void (*setRenderContextCurrent)(int32_t current);            // 1 on the calling thread, 0 released
    void (*redrawRouteLines)();                                  // after a playback: whole route lines
    int32_t* sequenceRenderActive;                               // 1 while the dialog is open
    int32_t* realtimePreviewActive;
    int32_t* framePreparing;                                     // a seek is dropped while it is 1
    void (*rereadCameraRange)();                                 // on opening and closing
    void (*editorViewBack)();   // at the close, before the main window under the dialog is painted again
};
extern RealtimePreviewHooks realtimePreviewHooks;

// ---- 2. The dialog -------------------------------------------------------------------------
// startKey 0, 112 (play the whole animation at once) or 16 (play the range at
// once); the area is the main window's client size. 1 closed with Cancel, -1
// ended by the quit flag or when no control list could be made.
int32_t RealtimePreviewDialog(int32_t startKey, int32_t areaWidth, int32_t areaHeight);

// State kept for the run (the in and out points last from one opening to the next).
extern int32_t previewCurrentFrame;
extern int32_t playbackInPoint, playbackOutPoint;   // -1 until set
extern int32_t lastDrawnFrame;                      // -1 at each opening

// ---- 3. Clock, geometry, in and out points ------------------------------------------------
// Frames of the project's rate between two times in ms: (end - start) / (1000 / rate);
// 0 for a rate of 0 or less.
double elapsedFrames(double startMs, double endMs);

struct PreviewGeometry {
    int32_t x, y;      // the dialog's origin in the area (before the layout origin)
    int32_t width, height;
    int32_t viewWidth, viewHeight;   // the 3D view inside it
    int32_t viewX;                   // the view's left edge in the dialog
    int32_t panelWidth;              // the width the transport row, the bar and the markers are laid out for
};
// The dialog for a video of videoWidth x videoHeight pixels of a PixelAspectKind
// in an area; a video size of 0 or less is taken as 640 x 480. A small video's
// dialog is never narrower than its button row needs (kPreviewMinPanelWidth
// wide inside, as far as the area allows): the view is centred over the row.
constexpr int32_t kPreviewMinPanelWidth = 508;
PreviewGeometry previewGeometry(int32_t videoWidth, int32_t videoHeight, uint32_t pixelAspectKind,
                                int32_t areaWidth, int32_t areaHeight);
// The in point at `frame` (the out point follows), the out point after `frame`
// (the in point follows), both within 0 .. length.
void setPreviewInPoint(int32_t frame, int32_t length);
void setPreviewOutPoint(int32_t frame, int32_t length);
// Percentage of the progress bar: 0 for a length of 0.
float previewProgressPercent(int32_t frame, int32_t length);
