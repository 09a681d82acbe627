// commands_gps.h: what the GPS import push buttons share with tests and the benchmark.
#pragma once

struct GpsPoint;

// The points of the track starting at `start` of the table: with two or more
// tracks up to and including the next point (at index 1 or later) that starts
// a track, which so closes the one before it; else up to the end.
int gpsTrackPointCount(const GpsPoint* points, int count, int start, int tracks);
