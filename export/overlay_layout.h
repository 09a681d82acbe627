// overlay_layout.h: the arithmetic of the screen overlays of frames and
// exports (elevation profile, compass rose, navigation ball, safe area), kept
// apart from the scene objects that show them so that it is tested exactly.
//
// Sections
//   1. Screen placement of the overlays
//   2. Elevation profile: chart geometry, scale, samples
//   3. Safe-area mask
#pragma once

#include <cstdint>

// ---- 1. Screen placement ---------------------------------------------------------------
// A screen-fixed overlay's position in pixels of the render viewport (x from
// the left, y from the bottom) and its scale.
struct OverlayPlacement {
    double x = 0, y = 0, scale = 1;
};
// The vertical position (100 - posY) % of the height, divided by the display
// pixel aspect while an export or thumbnail renders; x posX % of the width.
OverlayPlacement overlayPosition(int posX, int posY, int viewportWidth, int viewportHeight, bool exporting,
                                 int pixelAspect);
// A model of bounding radius r at size s: (width / 720) x (2 s)^2 / (200 r); r 0 gives scale 1.
OverlayPlacement modelPlacement(int posX, int posY, int size, double modelRadius, int viewportWidth,
                                int viewportHeight, bool exporting, int pixelAspect);
// The elevation profile: scale height / 1080 x size / 100.
OverlayPlacement profilePlacement(int posX, int posY, int size, int viewportWidth, int viewportHeight,
                                  bool exporting, int pixelAspect);
// Rotations of the compass rose (degrees about X, Y, Z) for a camera heading and pitch.
struct RoseOrientation {
    double x = 0, y = 0, z = 0;
};
RoseOrientation compassRoseOrientation(double headingDeg, double pitchDeg);

// ---- 2. Elevation profile ------------------------------------------------------------------
constexpr int kProfileWidth = 960, kProfileHeight = 256;     // the overlay picture
constexpr int kProfileChartX = 110, kProfileChartY = 28;     // chart area: 820 x 200
constexpr int kProfileColumns = 820, kProfileRows = 200;
constexpr double kProfileSamplesPerColumn = 24.390244;       // 20,000 / 820
constexpr int kProfileGridY[5] = {28, 78, 128, 178, 227};
constexpr int kProfileLabelY[5] = {214, 165, 115, 65, 15};   // bottom step first
constexpr int kProfileLabelX = 96;

// Height at the chart's bottom, its span and the label step for heights between minimum and maximum.
struct ProfileScale {
    int32_t base = 0, range = 20, step = 5;
};
ProfileScale profileScaleFor(double minimum, double maximum);
// The route sample of chart column j, within a path of `count` samples (0 when empty).
int profileSampleOfColumn(int column, int count);
// The column reached at a draw position (samples 0..20,000), 0..819.
int profileColumnAt(double drawPosition);
// The height of the fill of a column: (h - base) x 199 / range, clamped to 0..199.
double profileFillHeight(double height, const ProfileScale& scale);
// The true height from an exaggerated terrain height; an exaggeration of 0 or
// less has no true height in it, so the caller passes a true height and gets it back.
double trueTerrainHeight(double exaggeratedM, int heightExaggerationPercent);

// ---- 3. Safe-area mask -------------------------------------------------------------------------
// The band percentage the mask honours: 0..50 (a larger band would cover the picture twice).
int safeAreaPercentClamped(int percent);
// Fills w x h RGBA pixels: transparent, then the band along all four edges black at alpha 128.
void drawSafeAreaMask(uint8_t* rgba, int width, int height, int percent);
