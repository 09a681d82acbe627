// minimap.h: the "Aid to navigation" world map at the right end of the
// timeline row (dots for routes, free objects and free texts, a marker where
// the 3D view looks; a click flies the view there), and the lens table.
//
// Sections
//   1. Geometry
//   2. Drawing
//   3. The click area (control 880)
//   4. The lens table
//
// The map is equirectangular: 330 x 165 pixels for 360 x 180 degrees from
// (mx, my) = (tx + tw - 336, ty + 49) of the timeline area. Every dot pixel is
// clipped to the drawn map picture; dots of non-finite positions are skipped.
// UI thread only; the click callback runs inside the toolkit's drag loop.
#pragma once

#include <cstdint>

struct Control;

// ---- 1. Geometry --------------------------------------------------------------------------
constexpr uint32_t kMiniMapAreaId = 880;
constexpr int32_t kMiniMapWidth = 330, kMiniMapHeight = 165;       // the coordinate range in pixels
constexpr int32_t kMiniMapImageWidth = 333, kMiniMapImageHeight = 166;

struct MiniMapPoint {
    int32_t x, y;
};
// The map's origin (mx, my) in the main window.
MiniMapPoint miniMapOrigin();
// px = (longitude + 180) x 330 / 360, py = (90 - latitude) x 165 / 180, truncated
// (longitude not wrapped); false when either is not finite or far off the map.
bool miniMapPixel(double longitude, double latitude, MiniMapPoint* out);
// A longitude wrapped into -180..180.
double wrapMiniMapLongitude(double longitude);

// ---- 2. Drawing -----------------------------------------------------------------------------
// Map, dots and view marker into the main window's back buffer; nothing in
// Easy Assist mode, in the Camera tab and on the Objects tab's drag page; on a
// flat map the picture only.
void drawMiniMap();
// The dots: free objects on the globe, free texts on the globe, route keys
// (each kind only while its show switch is on).
void drawMiniMapMarkers();

// ---- 3. The click area ------------------------------------------------------------------------
// Release callback of 880: the view flies to the clicked position (clamped to
// the map's range); ignored on a flat map.
void onMiniMapClick(Control* items, int32_t index, int32_t code, int32_t mouseX, int32_t mouseY, int32_t controlX,
                    int32_t controlY, int32_t button);
// Move and press callbacks of 880: nothing.
void ignoreSliderEvent(Control* items, int32_t index, int32_t code, int32_t mouseX, int32_t mouseY,
                       int32_t controlX, int32_t controlY, int32_t button);

// ---- 4. The lens table ---------------------------------------------------------------------------
// Field of view in degrees of the project's lens choice (lensIndex 0-14, a float
// in the project, truncated toward zero); 29 for any other value, NaN included.
float lensIndexToAngle(float lensIndex);
