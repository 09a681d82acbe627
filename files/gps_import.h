// gps_import.h: GPS track import from eleven file formats, and track thinning.
//
// Sections
//   1. The track-point table (GpsPoint and the three globals the readers fill)
//   2. Import: the extension dispatch and the in-memory entry used by the fuzzers
//   3. Thinning: removal of the flattest interior points
//
// importGpsFile reads the file into memory once, lets the reader of its extension
// count the points (pass 0), allocates count + 2 zeroed records and lets the
// reader fill them (pass 1). The filling pass can never write more points than
// the counting pass counted. The table is freed with freeGpsPoints.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- 1. Track-point table ----------------------------------------------------
struct GpsPoint {
    double latitude;         // degrees, north positive
    double longitude;        // degrees, east positive
    double elevation;        // metres, as given by the file
    double distance;         // metres along the course (TCX and CRS only)
    double angleToPrevious;  // thinning measure towards the previous point
    double angleToNext;      // thinning measure towards the next point
    int16_t day;             // day of month
    int16_t month;           // 1..12
    int16_t year;            // full year
    int16_t segmentStart;    // 1 on the first point of a track segment
    double secondsOfDay;     // h * 3600 + min * 60 + s as written (no zone conversion)
    char16_t name[208];      // UTF-16, zero-terminated, at most 205 characters
};
static_assert(sizeof(GpsPoint) == 480, "GpsPoint is a 480-byte record");
static_assert(offsetof(GpsPoint, angleToNext) == 40 && offsetof(GpsPoint, day) == 48 &&
                  offsetof(GpsPoint, segmentStart) == 54 && offsetof(GpsPoint, secondsOfDay) == 56 &&
                  offsetof(GpsPoint, name) == 64,
              "GpsPoint field offsets");

// Longest name copied into GpsPoint::name, in UTF-16 units.
constexpr int kGpsNameMax = 205;

extern GpsPoint* gpsPoints;   // the table of the last import, or null
extern int gpsPointCount;     // points in the table
extern int gpsSegmentCount;   // track segments the reader found

// ---- 2. Import ---------------------------------------------------------------
// Reads a track file chosen by its extension; 0 read (maybe 0 points), -1 unknown
// extension, unreadable or unrecognised file, or memory short. An earlier table
// is not freed here.
int importGpsFile(const char16_t* path);
// Why the last import refused its file: not a track file of its extension's
// format (or not readable at all), or a file of that format that is damaged:
// it breaks off or goes wrong at a line (text) or a byte (archives).
enum class GpsFileFault { none, notTrackFormat, damaged };
struct GpsImportFault {
    GpsFileFault kind = GpsFileFault::none;
    int64_t line = 0;   // damaged: the line (from 1) where reading stopped; 0 when `byte` tells
    int64_t byte = 0;   // damaged: the offset of the byte where reading stopped
};
// The fault of the last importGpsFile or importGpsData (none after a read file).
const GpsImportFault& gpsImportFault();
// The same two passes over bytes already in memory; `extension` like ".gpx".
int importGpsData(const char* extension, const void* data, size_t size);
// Frees the table and resets gpsPoints, gpsPointCount and gpsSegmentCount.
void freeGpsPoints();

// ---- 3. Thinning -------------------------------------------------------------
// Progress shown while thinning: open returns false when no box could be opened;
// percent runs from 0 to 100. Any member may be null.
struct GpsThinProgress {
    void* user;
    bool (*open)(void* user);
    void (*update)(void* user, float percent);
    void (*close)(void* user);
};
// Removes the interior point of smallest measure until n points are left (n is
// raised to gpsSegmentCount); first, last and segment-start points stay.
// 0 done, -1 when n is not below gpsPointCount (nothing changes).
int thinTrack(int n, const GpsThinProgress* progress = nullptr);
// Angle in radians between the (x, y) parts of two 3-vectors: acos(dot / |a| / |b|).
double planarAngle(const double a[3], const double b[3]);
double planarDot(const double a[3], const double b[3]);
double planarLength(const double a[3]);
