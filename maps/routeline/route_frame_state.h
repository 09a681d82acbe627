// route_frame_state.h: per-frame values that the route-line drawing reads and
// that the frame update, the movie export and the editor set. They live here
// until their owners take them over; everything runs on the frame thread.
#pragma once

#include <cstdint>

constexpr int kRouteFrameRoutes = 10;

struct RouteFrameState {
    // Progress steps per rendered field of the current route.
    double progressPerField = 0;
    // Route time in progress steps with the waypoint holds included.
    double routeClock[kRouteFrameRoutes] = {};
    // 1 while frames are rendered in sequence (export, realtime playback).
    uint8_t sequenceRenderActive = 0;
    // 1 while the realtime preview runs.
    uint8_t realtimePreviewActive = 0;
    // 1 while a frame is rendered as the finished animation shows it.
    uint8_t animationFrameRender = 0;
    // Set to 1 when route 0's line points were rebuilt: the elevation profile redraws.
    uint8_t elevationProfileStale = 0;
};
extern RouteFrameState routeFrameState;
