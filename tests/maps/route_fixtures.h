// Routes for the route-line tests: the current route's keys set so that its
// position runs linearly between them, no waypoint records, the display
// settings at their defaults with the route path read from the key channels.
#pragma once

#include "animation/animation.h"
#include "maps/routeline/routeline.h"
#include "project/project.h"

#include <vector>

namespace kst_test {

struct RouteKey {
    double time, longitude, latitude;
};

// A route whose position runs linearly between its keys.
inline void setRoute(int r, const std::vector<RouteKey>& keys) {
    projectHeader.currentSlot = r;
    TrackSlot& slot = trackSlots[r];
    const int n = int(keys.size());
    for (auto& ch : slot.channels) ch.count = n;
    for (int i = 0; i < n; ++i) {
        slot.channels[kChLongitude].keys[i] = {keys[i].time, keys[i].longitude, kKeyAngular, {}};
        slot.channels[kChLatitude].keys[i] = {keys[i].time, keys[i].latitude, kKeyAngular, {}};
        pointPositions[r][i] = keys[i].time;
    }
    for (int i = 0; i < kMaxTrackPoints; ++i) waypointRecords[r * kMaxTrackPoints + i] = nullptr;
    trackTime[r] = 0;
    routeLineSettings = RouteLineSettings{};
    routeLineSettings.smoothRoutePath = 0;
    invalidateAllRouteGeometry();
}

// A route northwards along the meridian of `lonDeg` from `latDeg` whose steps are `stepMetres` long.
inline void meridianRoute(int r, double stepMetres, double lonDeg = 10, double latDeg = 0) {
    setRoute(r, {{0, lonDeg, latDeg}, {kTrackLength, lonDeg, latDeg + kTrackLength * stepMetres / kMetresPerDegree}});
}

}  // namespace kst_test
