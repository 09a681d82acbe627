// route_sampling.cpp: the sampled path of a route (head position, step length
// and heading at every progress step) and its route-line points, no more than
// about 38 m apart, whose records survive rebuilds so that filled terrain
// heights stay where the route did not move.
#include "maps/routeline/routeline.h"

#include "animation/animation.h"
#include "project/project.h"

#include <cmath>
#include <limits>

RouteFrameState routeFrameState;
RouteLineSettings routeLineSettings;
RouteSampledPath routeSampledPaths[kRouteCount];
// Invalidation only clears this flag; the vectors and line-point records stay, so a rebuild can
// reuse them.
int32_t routePathSampled[kRouteCount];

namespace {

// Owns the records that routeLineTables[r].points refers to, so growth here has to refresh that
// pointer.
std::vector<RouteLinePoint> linePointStore[kRouteCount];

// An out-of-range slot falls back to route 0, which keeps the array indexing below in bounds.
int currentRouteIndex() {
    const int r = projectHeader.currentSlot;
    return (r >= 0 && r < kRouteCount) ? r : 0;
}

struct GeoPoint {
    double longitude, latitude;
};

// Position of the current route's head at progress t (sets the route's trackTime).
GeoPoint positionAt(int r, double t) {
    // The evaluators below get no time argument, so trackTime must be set first. Both callers save
    // it beforehand and restore it at the end.
    trackTime[r] = t;
    GeoPoint p{};
    if (routeLineSettings.smoothRoutePath == 1) {
        double h = 0;
        interpolateRoutePosition(&p.longitude, &p.latitude, &h);
    } else {
        p.longitude = evalRouteChannel(kChLongitude);
        p.latitude = evalRouteChannel(kChLatitude);
    }
    return p;
}

// Gives a minus b in metres on a locally flat earth. Longitude shrinks with the cosine of the mean
// latitude: at 60 degrees, one degree of longitude is about 55,556 m. The caller supplies dLon so
// that it can wrap it first.
void stepDelta(const GeoPoint& a, const GeoPoint& b, double dLon, double* dx, double* dy) {
    const double meanLat = (a.latitude + b.latitude) / 2 * M_PI / 180;
    *dx = dLon * std::cos(meanLat) * kMetresPerDegree;
    *dy = (a.latitude - b.latitude) * kMetresPerDegree;
}

// Takes the short way across the 180 degree meridian: from 179.9 to -179.9 the raw difference is
// -359.8 and the result 0.2. One fold is enough for two longitudes within -180..180.
double wrapLongitude(double d) {
    if (d > 180) return d - 360;
    if (d < -180) return d + 360;
    return d;
}

// A fresh record never matches a position, so its height starts unknown.
RouteLinePoint freshRecord() {
    RouteLinePoint p{};
    p.longitude = p.latitude = std::numeric_limits<double>::quiet_NaN();
    p.height = kUnsetRouteHeight;
    return p;
}

// Growth may move the storage, so pointers taken earlier are invalid after a call. With 500001
// records and 500010 needed, the shortage of 9 is raised to 1000, giving 501001; existing records
// keep their contents.
void ensureRecords(int r, size_t needed) {
    std::vector<RouteLinePoint>& store = linePointStore[r];
    if (store.empty()) store.assign(kInitialLinePoints, freshRecord());
    if (needed > store.size()) {
        const size_t grown = store.size() + std::max<size_t>(kLinePointGrowth, needed - store.size());
        store.resize(grown, freshRecord());
    }
    routeLineTables[r].points = store.data();
}

}  // namespace

void invalidateAllRouteGeometry() {
    for (int32_t& flag : routePathSampled) flag = 0;
}

void invalidateRouteGeometry() { routePathSampled[currentRouteIndex()] = 0; }

// Also 0 for a route whose points were never built, because its store is still empty.
int32_t routeLinePointCapacity(int route) {
    if (route < 0 || route >= kRouteCount) return 0;
    return int32_t(linePointStore[route].size());
}

void sampleRoutePath() {
    const int r = currentRouteIndex();
    RouteSampledPath& path = routeSampledPaths[r];
    if (path.headPath.empty()) {
        path.headPath.assign(kTrackLength + 2, RouteHeadSample{0, 0, 0});
        path.stepLength.assign(kTrackLength + 1, 0.0);
        path.heading.assign(kTrackLength + 1, 0.0);
    }
    const double saved = trackTime[r];
    if (routeLineSettings.smoothRoutePath == 1) prepareRoutePathPoints();
    auto dist = [](const GeoPoint& a, const GeoPoint& b) {
        double dx, dy;
        stepDelta(a, b, a.longitude - b.longitude, &dx, &dy);
        return std::sqrt(dx * dx + dy * dy);
    };
    auto bearing = [](const GeoPoint& a, const GeoPoint& b) {
        double dx, dy;
        stepDelta(a, b, a.longitude - b.longitude, &dx, &dy);
        // With a minus b as input, travel to the east gives 90, west -90, south 0 and north 180 in
        // magnitude.
        return -std::atan2(dx, dy) * 180 / M_PI;
    };
    // A sliding window: at step t, a, b and c hold the positions at t - 1, t and t + 1. Step
    // length thus looks back and heading looks ahead.
    GeoPoint a = positionAt(r, 0), b = positionAt(r, 1), c = positionAt(r, 2);
    path.stepLength[0] = 0;
    path.headPath[0] = {a.longitude, a.latitude, 0};
    path.heading[0] = bearing(a, b);
    for (int t = 1; t <= kTrackLength; ++t) {
        if (t < kTrackLength) c = positionAt(r, t + 1);
        path.stepLength[t] = dist(a, b);
        path.headPath[t] = {a.longitude, a.latitude, 0};
        path.heading[t] = bearing(b, c);
        a = b;
        b = c;
    }
    // At the last step b and c are the same position and have no direction, so the previous
    // heading is repeated.
    path.heading[kTrackLength] = path.heading[kTrackLength - 1];
    routePathSampled[r] = 1;
    trackTime[r] = saved;
}

void buildRouteLinePoints() {
    const int r = currentRouteIndex();
    RouteLineTable& table = routeLineTables[r];
    const double saved = trackTime[r];
    ensureRecords(r, 0);
    int32_t count = 0;
    // With both display bits off the count becomes 0, but the records remain for a later build.
    if (routeLineSettings.routeLineDisplay & 3) {
        const int waypoints = trackCount(r);
        const KeyChannel& keys = trackSlots[r].channels[kChLongitude];
        // Holds are stored in frames and a frame counts as two fields: at 0.5 steps per field, a
        // hold of 40 frames adds 40 progress steps.
        const double pausePerFrame = routeFrameState.progressPerField * 2;
        double pause = 0, distance = 0;
        uint8_t style = 0;
        int w = 0;
        GeoPoint b = positionAt(r, 0);
        for (int t = 0; t < kTrackLength; ++t) {
            // At most one waypoint is taken per step, so a second one with the same key time
            // follows at the next step. The last waypoint is left out. Any other lineSwitch value
            // than 1 or 2 keeps the style already running.
            if (w < waypoints - 1 && t >= keys.keys[w].time) {
                const WaypointRecord* rec = trackRecord(r, w);
                if (rec && rec->pointKind == 1) {
                    if (rec->lineSwitch == 1)
                        style = rec->routeLineSlot < kRouteLineSlots ? uint8_t(rec->routeLineSlot) : kHiddenLineStyle;
                    else if (rec->lineSwitch == 2)
                        style = kHiddenLineStyle;
                    double frames = rec->stay;
                    if (rec->arrivalSwitch) frames += rec->arrivalPause;
                    if (rec->departureSwitch) frames += rec->departurePause;
                    pause += frames * pausePerFrame;
                }
                ++w;
            }
            const GeoPoint a = b;
            b = positionAt(r, t + 1);
            const double dLon = wrapLongitude(b.longitude - a.longitude);
            double dx, dy;
            stepDelta(a, b, -dLon, &dx, &dy);
            const double length = std::sqrt(dx * dx + dy * dy);
            const double ratio = length / kLongestSegmentMetres;
            // A 100 m step has a ratio of 2.62 and becomes 3 pieces of 33.3 m. A step without
            // movement still yields one point, so each progress step is represented.
            const int n = ratio < 1 ? 1 : int(ratio + 0.5);
            ensureRecords(r, size_t(count) + size_t(n));
            // Read again at each step because ensureRecords may just have moved the records.
            RouteLinePoint* points = table.points;
            for (int j = 0; j < n; ++j) {
                // f stays below 1: the step's end position is left to the next step, which begins
                // there.
                const double f = double(j) / n;
                double lon = a.longitude + dLon * f;
                if (lon > 180) lon -= 360;
                if (lon < -180) lon += 360;
                const double lat = a.latitude + (b.latitude - a.latitude) * f;
                RouteLinePoint& p = points[count];
                // The exact comparison works because an unmoved route computes identical values
                // again. NaN differs from everything, so fresh records always enter here.
                if (p.longitude != lon || p.latitude != lat) {
                    p.longitude = lon;
                    p.latitude = lat;
                    p.height = kUnsetRouteHeight;
                    geodeticToEcef(lat * M_PI / 180, lon * M_PI / 180, &p.ecef[0], &p.ecef[1], &p.ecef[2]);
                    Vec3 nrm{};
                    ellipsoidNormalAt(&nrm, p.ecef[0], p.ecef[1], p.ecef[2]);
                    p.normal[0] = nrm.x;
                    p.normal[1] = nrm.y;
                    p.normal[2] = nrm.z;
                }
                // Written even for unmoved points, since an edit elsewhere on the route can change
                // distance, style or holds without moving this point.
                p.distance = distance;
                p.progress = t + f;
                p.lineStyle = style;
                p.pauseProgress = pause;
                distance += length / n;
                ++count;
            }
        }
    }
    table.count = count;
    trackTime[r] = saved;
    // The fill comes after the count and route are set; moved records reach it with
    // kUnsetRouteHeight, the others with their earlier height.
    elevationInputs.currentRoute = r;
    fillRouteLineHeights(1);
}
