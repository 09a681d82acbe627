// layout.h: the rectangles of the main window and the placement of the 3D view.
//
// Sections
//   1. ScreenLayout and the viewport state
//   2. Computing the layout
//   3. Placing the 3D view
//
// The main window has no layout manager: the top bar (band 0..29), the main
// area with the 3D preview and the timeline row, the side panel (350 px on the
// right) and the bottom bar are derived from the client size and the project's
// video format. Everything that draws or places something in the main window
// reads `screenLayout`. Pure arithmetic apart from setPreviewViewport.
#pragma once

#include <cstdint>

#include "project/frame_view.h"

struct NativeWindow;

// ---- 1. ScreenLayout and the viewport state -------------------------------------------

struct LayoutRect {
    int32_t x, y, width, height;
};
inline bool operator==(const LayoutRect& a, const LayoutRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const LayoutRect& a, const LayoutRect& b) { return !(a == b); }

struct TimelineArea {
    int32_t x, y, width;
    int32_t spaceBelow;   // main-area height left under the preview for the timeline row
};

struct ScreenLayout {
    int32_t windowWidth, windowHeight;
    int32_t dialogAreaWidth;               // a second copy of windowWidth
    int32_t layoutOriginX, layoutOriginY;  // 0, 0; dialogs are placed relative to the x
    LayoutRect mainArea;                   // 0, 2, w - 350, h - 40
    LayoutRect sidePanel;                  // w - 350, 19, 350, h - 61
    LayoutRect bottomBar;                  // 0, h - 38, w, 38
    LayoutRect previewArea;                // the frame the 3D view is placed in
    LayoutRect previewViewport;            // the 3D view's rectangle in the editor
    TimelineArea timelineArea;
    int32_t catalogueStripEnd;             // right end of the object-catalogue strip
};

extern ScreenLayout screenLayout;

// No rectangle applied to the 3D view yet (each of the four values).
constexpr int32_t kNoViewportApplied = 65536;
// The rectangle last applied to the 3D view; the shell sets all four back to
// kNoViewportApplied after every change of the window size.
extern LayoutRect appliedViewport;
// Size of the 3D view as last applied: the size frames are rendered and captured at.
extern int32_t renderWidth, renderHeight;
// The 3D view's child window of the main window (set by the shell; null: not moved).
extern NativeWindow* previewWindow;


// ---- 2. Computing the layout --------------------------------------------------------------

// What the layout depends on besides the window size.
struct LayoutInputs {
    int32_t videoWidth, videoHeight;   // frame size of the project's video
    uint32_t pixelAspectKind;          // PixelAspectKind
    int16_t sidePanelTab;              // 3 = Camera
    int16_t cameraView;                // not 0: the view shows the animation through the camera track
    int32_t editorPreviewFill;         // 1: the editor's preview fills the space
};

// Pixel aspect of a PixelAspectKind: 1.0, 1.0666667, 1.4222222, 0.8888889,
// 1.1851852, 1.3333334 for 0-5; 1.0 for any other.
double pixelAspectOfKind(uint32_t kind);
// The pixel aspect of the open project's PixelAspectKind.
double videoPixelAspect();
// The whole layout of a w x h client area. A video width or height of 0 or
// less gives the picture the whole space; no field is negative.
ScreenLayout layoutForWindow(int32_t w, int32_t h, const LayoutInputs& inputs);
// The open project's and the settings' inputs.
LayoutInputs currentLayoutInputs();
// Rewrites screenLayout for the main window's client size w x h.
void computeScreenLayout(int32_t w, int32_t h);

// ---- 3. Placing the 3D view -------------------------------------------------------------------

// Moves and sizes the 3D view to that rectangle of the main window's client
// area (only when it differs from appliedViewport), then sets the shaders'
// screen size and puts the current and highlighted objects back.
void setPreviewViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Sets appliedViewport to kNoViewportApplied, so that the next setPreviewViewport applies.
void resetAppliedViewport();
