// routeline.h: a route's sampled path and route-line points, and the route
// line drawn from them each frame as curve points of the route object.
//
// Sections
//   1. Constants and the project values read here
//   2. Sampled path and route-line points (rebuilt only after an invalidation)
//   3. Curve operations of the route object (installed by the scene)
//   4. Drawing: the per-frame line, the time-faded line and the editor preview
//
// Pure logic: no X11 or OpenSceneGraph header. All functions work on the
// current route (projectHeader.currentSlot) and run on the frame thread; they
// leave the route's trackTime as they found it.
#pragma once

#include "project/project.h"
#include "maps/maps.h"
#include "maps/routeline/route_frame_state.h"

#include <cstdint>
#include <vector>

namespace KST {
class Itinerary;
}
namespace osg {
class Node;
}

// ---- 1. Constants and project values ------------------------------------------
constexpr double kMetresPerDegree = 111111.11111111111;
constexpr double kLongestSegmentDegrees = 0.00034332275390625;  // 0.17578125 / 512
constexpr double kLongestSegmentMetres = kLongestSegmentDegrees * kMetresPerDegree;
constexpr int kRouteLineSlots = 50;
constexpr int kStyleVariants = 20;          // style node table: slot + 50 x variant
constexpr int kPointsPerStyleNode = 16000;  // curve points one style node carries per drawing
constexpr int kPreviewStyleNodes = 10;      // white preview styles (defaultRouteStyles)
constexpr uint8_t kHiddenLineStyle = 255;
constexpr int kInitialLinePoints = 500001;
constexpr int kLinePointGrowth = 1000;

// One route-line slot as the drawing sees it.
struct RouteLineSlotView {
    int16_t objectKind = 0;       // 0 continuous line, 1 one line object, 2 two alternating
    uint16_t objectSpacing = 2;   // line objects 500 x value metres apart
    uint32_t colour1 = 0xFFFFFFFF, colour2 = 0xFFFFFFFF;  // ARGB
    uint16_t useColour = 0;       // non-zero: the continuous line is tinted with colour1
};

// The project's display choices for route lines. loadRouteLineSettings fills
// them from the project header; tests set them directly.
struct RouteLineSettings {
    uint8_t routeLineDisplay = 1;      // bit 0 travelled line, bit 1 route ahead
    uint8_t lineProgressionMode = 0;   // 0 solid, 1 fade by distance, 2 fade by route time
    int32_t lineFadeLength = 20;       // percent of the route
    uint32_t routeAheadColour = 0xFF808080;
    int32_t rangeScaledRoutes = 0;     // 1: object spacing follows the camera range
    int16_t showRouteWhileEditing = 0;
    int16_t cameraTrackOn = 0;
    int32_t smoothRoutePath = 1;       // 1: positions from the path curve, else the key channels
    uint8_t cameraTrackShown = 0;      // 1: the frame shows the camera track
    int32_t savedCurrentRoute = 0;     // the route selected in the editor
    uint8_t terrainRelief = 0;
    int32_t lineLodMaxLevel = 10;
    RouteLineSlotView slots[kRouteLineSlots];
};
extern RouteLineSettings routeLineSettings;
// Copies the values the project header holds (display bits, fade, colours, slots).
void loadRouteLineSettings();

// ---- 2. Sampled path and route-line points ---------------------------------------
struct RouteHeadSample {
    double longitude, latitude, z;
};
// One route's sampled path: entries 0..20000 (the head path has one more, unused).
struct RouteSampledPath {
    std::vector<RouteHeadSample> headPath;  // 20002 entries once used
    std::vector<double> stepLength;         // metres, 20001
    std::vector<double> heading;            // degrees, 20001
};
extern RouteSampledPath routeSampledPaths[kRouteCount];
extern int32_t routePathSampled[kRouteCount];  // 1 = path and points are current

void invalidateAllRouteGeometry();
void invalidateRouteGeometry();
// Samples the current route at every progress step.
void sampleRoutePath();
// Rebuilds the current route's line points (routeLineTables); records whose
// position is unchanged keep their height and geometry.
void buildRouteLinePoints();
// Allocated records of a route's line points (grows on demand, never shrinks).
int32_t routeLinePointCapacity(int route);

// ---- 3. Curve operations of the route object ---------------------------------------
struct RouteCurvePoint {
    double latitude, longitude, altitude;
    double world[3];
    double up[3];
    double textureDistance;
    float red, green, blue, alpha;
};
// Filled by the scene; a null entry does nothing. (The curve is emptied through
// ProjectServices::clearCurve.)
struct RouteCurveOps {
    void (*setCurrentStyle)(KST::Itinerary* route, osg::Node* style);  // null: points not drawn
    void (*addCurvePoint)(KST::Itinerary* route, const RouteCurvePoint& point);
};
void setRouteCurveOps(const RouteCurveOps& ops);
const RouteCurveOps& routeCurveOps();

// ---- 4. Drawing -------------------------------------------------------------------
// Index of the last route-line point handled by the last drawing (any route).
extern int32_t lastDrawnPointIndex;
// The same per route: where that route's own line ended in its last drawing,
// -1 when its last drawing drew no own line.
extern int32_t routeLastDrawnPoint[kRouteCount];

// The per-frame entry: route `route`'s line on its object (routeObjects[route])
// at the route's eased time; `routeClock` is the clock of the line faded by
// route time. The route is the current route while it draws. Nothing happens
// for a route out of range or without its object.
void drawRouteLine(int route, double routeClock);
// drawRouteLine with the open project's choices (loadRouteLineSettings first):
// the entry of the program's editor, undo history and frame posing.
void drawProjectRouteLine(int route, double routeClock);
// Clears the curve and draws the line up to progress `to`, the moving head and,
// with both display bits on, the route ahead; aheadMode 1 draws all ahead.
void buildRouteCurve(KST::Itinerary* route, double from, double to, int aheadMode);
// The line faded by route time (holds included) up to `routeClock`.
void buildRouteCurveTimed(KST::Itinerary* route, double from, double routeClock);
// Appends white curve points from `startIndex` to the end of the route.
void buildRemainingRoutePreview(KST::Itinerary* route, double from, int startIndex);
