// The navigation mini-map: the world picture, the element dots, the view
// marker, the click that flies the view; and the lens table.
#include "editor/minimap.h"

#include "editor/editor_scene.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "project/project.h"

#include <cmath>
#include <cstring>

namespace {

// Paints a small world map with position dots and a view marker into the main window, and turns a
// click on it back into a longitude and latitude for a camera flight. Positions go through
// miniMapPixel, which gives pixels relative to miniMapOrigin, while dots are clipped against
// pictureRect, whose corner lies 2 pixels further left and 1 pixel lower. drawMiniMap works in
// layers: picture, dots, then marker, so the marker ends up on top. The click handler repeats that
// painting and presents it. lensIndexToAngle is a separate table lookup.
constexpr int16_t kDragPage = 3;
constexpr int32_t kMarkerSize = 17, kMarkerHalf = 8;
// A dot's centre this far outside the map can have no pixel on it.
constexpr double kFarOffMap = 4096.0;

GuiWindow* mainWindow() { return mainWindowRecord.mainWindow; }
const TimelineArea& area() { return screenLayout.timelineArea; }

// The drawn picture: (tx + tw - 338, ty + 50), 333 x 166.
struct MapRect {
    int32_t x, y, w, h;
    // Half-open on both axes: with x = 10 and w = 333, pixels 10 to 342 are inside and 343 is not.
    bool contains(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
MapRect pictureRect() {
    return {area().x + area().width - 338, area().y + 50, kMiniMapImageWidth, kMiniMapImageHeight};
}

template <typename T>
T fieldAt(const void* record, size_t offset) {
    // Copying the bytes avoids alignment and aliasing trouble. Nothing checks the offset or the
    // type, so the caller must name the type really stored there.
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

struct DotColour {
    uint8_t r, g, b;
};
constexpr DotColour kObjectDot{255, 192, 0}, kTextDot{0, 192, 255}, kRouteDot{255, 0, 0};

// Five pixels: the centre opaque, its four neighbours at half strength, each
// inside the map picture only.
void drawDot(GuiCanvas& canvas, double longitude, double latitude, DotColour colour) {
    MiniMapPoint p;
    // The finite test comes before the wrap because fmod of an infinity is NaN. Latitude needs no
    // test here, since miniMapPixel rejects it.
    if (!std::isfinite(longitude) || !miniMapPixel(wrapMiniMapLongitude(longitude), latitude, &p)) return;
    const MiniMapPoint o = miniMapOrigin();
    const MapRect map = pictureRect();
    struct Step {
        int32_t dx, dy;
        uint8_t alpha;
    };
    static constexpr Step kSteps[] = {{0, 0, 255}, {-1, 0, 128}, {1, 0, 128}, {0, -1, 128}, {0, 1, 128}};
    for (const Step& s : kSteps) {
        const int32_t x = o.x + p.x + s.dx, y = o.y + p.y + s.dy;
        // Clipping works per pixel, so a dot can be cut. Latitude 90 gives row 0, one row above
        // the picture, and only the lower neighbour is drawn.
        if (map.contains(x, y)) blendWindowPixel(canvas, x, y, colour.r, colour.g, colour.b, s.alpha);
    }
}

bool miniMapHidden(const ProjectHeader& h) {
    // The page number counts only while the Objects tab is selected; on another tab a remembered
    // drag page does not hide the map.
    return h.easyAssist != 0 || h.sidePanelTab == kTabCamera ||
           (h.sidePanelTab == kTabObjects && objectsPage(h) == kDragPage);
}

// Keeps the loops inside the fixed arrays whatever count the project holds: -1 gives 0, and a
// count above the capacity gives the capacity.
int clampedCount(int count, int capacity) { return count < 0 ? 0 : (count > capacity ? capacity : count); }

}  // namespace

MiniMapPoint miniMapOrigin() { return {area().x + area().width - 336, area().y + 49}; }

bool miniMapPixel(double longitude, double latitude, MiniMapPoint* out) {
    // Longitude 0 gives 180 x 330 / 360 = 165; latitude 0 gives 82.5, which the cast below cuts to
    // 82.
    const double x = (longitude + 180.0) * kMiniMapWidth / 360.0;
    const double y = (90.0 - latitude) * kMiniMapHeight / 180.0;
    if (!(std::fabs(x) < kFarOffMap) || !(std::fabs(y) < kFarOffMap)) return false;   // NaN too
    *out = {int32_t(x), int32_t(y)};
    return true;
}

double wrapMiniMapLongitude(double longitude) {
    // fmod leaves a value strictly between -360 and 360, so one step of 360 is enough: 190 becomes
    // -170. Both 180 and -180 stay as they are.
    double l = std::fmod(longitude, 360.0);
    while (l < -180.0) l += 360.0;
    while (l > 180.0) l -= 360.0;
    return l;
}

void drawMiniMap() {
    const ProjectHeader& h = projectHeader;
    if (miniMapHidden(h)) return;
    double view[6] = {};
    if (auto f = globeViewServices().getCameraViewpoint) f(view);
    GuiCanvas canvas = windowCanvas(mainWindow());
    const MapRect map = pictureRect();
    if (miniMapWorld) blitImage(canvas, miniMapWorld, map.x, map.y, map.w, map.h, kImageRgb, nullptr);
    if (h.flatMapMode != 0) return;
    drawMiniMapMarkers();
    MiniMapPoint p;
    if (miniMapMarker && miniMapPixel(view[1], view[0], &p)) {
        const MiniMapPoint o = miniMapOrigin();
        blitImageClipped(canvas, miniMapMarker, o.x + p.x - kMarkerHalf, o.y + p.y - kMarkerHalf, kMarkerSize,
                         kMarkerSize, kImageRgba, map.x, map.y, kMiniMapWidth, kMiniMapHeight);
    }
}

void drawMiniMapMarkers() {
    const ProjectHeader& h = projectHeader;
    GuiCanvas canvas = windowCanvas(mainWindow());
    if (editorDisplaySwitches(h, 1) == 1) {
        const int n = clampedCount(h.freeObjectCount, kMaxFreeObjects);
        for (int i = 0; i < n; ++i) {
            const FreeObjectRecord& o = freeObjectRecords[i];
            if (o.objectVariant != 0) continue;   // isStatic (+546): not on the globe
            // Longitude is at 800 and latitude at 808, the same offsets placeDroppedObject writes
            // in object_strip.cpp.
            drawDot(canvas, fieldAt<double>(&o, 800), fieldAt<double>(&o, 808), kObjectDot);
        }
    }
    if (editorDisplaySwitches(h, 3) == 1) {
        const int n = clampedCount(h.freeTextCount, kMaxFreeTexts);
        for (int i = 0; i < n; ++i) {
            const FreeTextRecord& t = freeTextRecords[i];
            if (fieldAt<int16_t>(&t, 12) != 0) continue;   // freeTextPlacement: not on the globe
            drawDot(canvas, fieldAt<double>(&t, 16), fieldAt<double>(&t, 24), kTextDot);
        }
    }
    if (editorDisplaySwitches(h, 0) == 1) {
        for (int r = 0; r < kRouteCount; ++r) {
            const KeyChannel* channels = trackSlots[r].channels;
            // One count serves both channels, so longitude key j and latitude key j must describe
            // the same route point.
            const int n = trackCount(r);
            for (int j = 0; j < n; ++j)
                drawDot(canvas, channels[kChLongitude].keys[j].value, channels[kChLatitude].keys[j].value, kRouteDot);
        }
    }
}

void onMiniMapClick(Control*, int32_t, int32_t, int32_t mouseX, int32_t mouseY, int32_t controlX, int32_t controlY,
                    int32_t) {
    if (projectHeader.flatMapMode != 0) return;
    // The inverse of miniMapPixel, measured from the control's corner. Pixel 165 gives 0 degrees;
    // pixel 400 gives about 256, which the clamp turns into 180.
    double longitude = double(mouseX - controlX) / kMiniMapWidth * 360.0 - 180.0;
    double latitude = 90.0 - double(mouseY - controlY) / kMiniMapHeight * 180.0;
    // A release may land anywhere: the flight gets a position on the earth.
    longitude = longitude < -180.0 ? -180.0 : (longitude > 180.0 ? 180.0 : longitude);
    latitude = latitude < -90.0 ? -90.0 : (latitude > 90.0 ? 90.0 : latitude);
    if (auto f = sceneEditServices().startCameraFlight) f(1, longitude, latitude);
    drawMiniMap();
    presentMainWindowNow();
    invalidatePreview();
    refreshPreviewFrame();
}

void ignoreSliderEvent(Control*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

float lensIndexToAngle(float lensIndex) {
    // 12, 16, 20, 24, 28, 35, 50, 70, 100, 200, 300, 400, 500, 600 and 800 mm.
    static constexpr float kLensAngles[] = {113.0f, 97.0f, 84.0f, 74.0f, 65.0f, 54.0f, 40.0f, 29.0f,
                                            20.0f,  10.0f, 7.0f,  5.0f,  4.0f,  3.4f,  2.6f};
    constexpr float kDefaultAngle = 29.0f;   // the 70 mm lens
    constexpr int kLensCount = int(sizeof kLensAngles / sizeof kLensAngles[0]);
    // The lower bound is -1 because the cast truncates toward zero: -0.5 still selects entry 0 and
    // 14.9 entry 14, while 15 falls back to 29 degrees.
    if (!(lensIndex > -1.0f && lensIndex < float(kLensCount))) return kDefaultAngle;   // NaN too
    return kLensAngles[int(lensIndex)];
}
