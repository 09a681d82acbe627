// animation.h: the maths of the animation engine. Key channels evaluated at a
// track's time, time easing between stop points, the path curve through a
// track's points, Julian dates and the sun, the sky's date for a camera time,
// fly-in shifts, WGS84 geodesy, the camera presets, the camera-track generator,
// camera-track playback and the editor's camera flight.
//
// Sections
//   1. Services of the globe and the editor (registered by them; tests fake them)
//   2. Shared state (per-frame globals, generator results, path points)
//   3. Key channel evaluation
//   4. Time easing
//   5. Path spline controls, path points and positions
//   6. Julian date and sun position
//   7. Sun and sky time
//   8. Fly-in shifts
//   9. Geodesy and vector helpers (radians)
//  10. Camera presets
//  11. Camera track generator
//  12. Camera track playback
//  13. Camera flight and pose
//
// The per-frame posing of head objects, stopover media and free objects and
// texts, with its frame state, is in frame_pose.h (included here).
//
// Pure logic: no X11 or OpenSceneGraph header. Geographic angles are degrees
// except in section 9. Track times and path positions run 0 .. kTrackLength.
#pragma once

#include "animation/frame_pose.h"
#include "project/project.h"

#include <cstdint>

// ---- 1. Services ----------------------------------------------------------------
// A route's sampled path as the routes keep it: one entry per whole track time.
struct RoutePathSamples {
    const double* position = nullptr;    // longitude, latitude, z per sample (stride 3)
    const double* heading = nullptr;     // degrees of travel
    const double* stepLength = nullptr;  // metres from the previous sample (0 at sample 0)
    int32_t count = 0;                   // samples (20001 when complete)
};

// What the animation maths asks of the globe and the editor. A null entry does
// nothing (getters answer 0; the geo conversions fall back to section 9's WGS84).
struct AnimationServices {
    // globe: geodetic degrees and metres <-> earth-centred metres on its ellipsoid
    void (*worldToGeo)(double x, double y, double z, double* latDeg, double* lonDeg, double* heightM);
    // globe: sky date (false without a sky model) and the sun's subsolar point
    bool (*setEphemerisDateTime)(int year, int month, int day, int hour, int minute, int second);
    void (*setSunPosition)(double latDeg, double lonDeg);
    // terrain: raises the manipulator's and the view's terrain-height requests
    void (*requestTerrainHeights)();
    // editor: pixel aspect of the video format (1.0 square)
    double (*videoPixelAspect)();
    // clock: the system millisecond timer
    uint32_t (*milliseconds)();
    // globe: distance from the camera to a position and the cosine between that
    // direction and the position's vertical; false when unknown
    bool (*distanceFromCamera)(double latDeg, double lonDeg, double altM, double* distance, double* cosine);
    // terrain: exaggerated terrain height in metres, 0 without terrain
    double (*terrainHeightAt)(double lonDeg, double latDeg);
    // routes: the sampled path of route 0..9; false when it has none
    bool (*routePathSamples)(int route, RoutePathSamples* out);
    // editor: size of the 3D view in pixels
    void (*viewportSize)(int32_t* width, int32_t* height);
    // overlays: compass rose (0), navigation ball (1), its pointer (2); null when none
    KST::Object* (*overlayModel)(int which);
};
// Installs the services (copied); a default-constructed struct removes them all.
void setAnimationServices(const AnimationServices& services);
const AnimationServices& animationServices();

// ---- 2. Shared state ------------------------------------------------------------
constexpr double kFarthestRange = 21576525.0;
constexpr double kNearestRange = 500.0;

// The current time of each track (0..9 routes, 10 the camera), 0 .. kTrackLength.
extern double trackTime[kTrackSlotCount];
// 1 while a frame is rendered as the camera track sees it.
extern int32_t cameraViewRendering;
// Holds cameraViewRendering at a value for its lifetime and puts back the
// value it found (nested holders unwind in order).
class CameraViewRenderingHeld {
public:
    explicit CameraViewRenderingHeld(int32_t value = 1) : kept_(cameraViewRendering) { cameraViewRendering = value; }
    ~CameraViewRenderingHeld() { cameraViewRendering = kept_; }
    CameraViewRenderingHeld(const CameraViewRenderingHeld&) = delete;
    CameraViewRenderingHeld& operator=(const CameraViewRenderingHeld&) = delete;

private:
    int32_t kept_;
};
// Requests for the frame entry: turn to the route head; drone heading correction.
extern uint8_t lookAtRequest;
extern uint8_t droneHeadingRequest;
// Left by the generator for the playback.
extern int32_t flyInFrames;
extern int32_t flyOutFrames;
extern int32_t firstRouteTravelFrames;
extern double flyInTrackOffset;          // fly-in share of the camera path span
// 1 while the route starts carry the fly-in (Manual camera mode); not stored.
extern uint8_t routeStartsShifted;

// One point of a track's position curve.
struct PathPoint {
    double time;            // path position 0..20000
    float tension;          // always 0
    float continuity;       // -1 at an angular point, else 0
    float bias;             // always 0
    double point[4];        // {0, X, Y, Z}: earth-centred metres at height 0
};
extern PathPoint pathPoints[kTrackSlotCount][kMaxTrackPoints];
extern int32_t pathPointCount[kTrackSlotCount];

// ---- 3. Key channel evaluation ------------------------------------------------------
// Kinds of a key: 0 smooth, 3 angular, 6 skipped (camera and presets), else flat.
enum KeyKindValue : int32_t { kKeySmooth = 0, kKeyFlat = 1, kKeyAngular = 3, kKeySkipped = 6 };

struct HermiteBasis {
    double h00, h01, h10, h11;
};
// The cubic Hermite basis at s.
HermiteBasis hermiteBasis(double s);
// Channel `channel` of the current route at its trackTime.
double evalRouteChannel(int channel);
// Channel `channel` of the camera track at trackTime[10].
double evalCameraChannel(int channel);
// A head-object channel for the object that starts at waypoint `activeWaypoint`.
double evalHeadObjectChannel(int channel, int activeWaypoint);
// The head-object altitude channel (11), across head-object changes.
double evalHeadObjectAltitude(int channel);
// Channel 0..3 of camera profile `profile` at `time`; `fallback` for an empty channel.
double evalPresetChannel(int profile, int channel, double time, double fallback);

// ---- 4. Time easing -----------------------------------------------------------------
struct EaseSpan {
    double start, end;      // S, E
    int32_t easeIn, easeOut;  // percent of the points at S and E
};
EaseSpan routeEaseSpan(double time);
EaseSpan cameraEaseSpan(double time);
// The eased time of `time` within the span (sine ramps, linear middle).
double easeTimeInSpan(double time, const EaseSpan& span);
// Rewrite trackTime of the current route / of the camera track in place.
void easeRouteTime();
void easeCameraTime();

// ---- 5. Path spline controls, path points and positions ----------------------------------
struct Quat {
    double q[4];            // w, x, y, z
};
// Blend of two four-component values (sine weights only for close unit values).
Quat slerpQuaternion(const Quat& q0, const Quat& q1, double t);
// Control of point i of track `track`: side 0 incoming, 1 outgoing, 2 the point.
Quat pathPointControl(int track, int side, int i);
// Fill pathPoints of the current route / of the camera track from their keys.
void prepareRoutePathPoints();
void prepareCameraPathPoints();
// Position on the curve at the track's trackTime: degrees and metres.
void interpolateRoutePosition(double* lonDeg, double* latDeg, double* heightM);
void interpolateCameraPosition(double* lonDeg, double* latDeg, double* heightM);

// ---- 6. Julian date and sun position ------------------------------------------------------
// A UT date and time.
struct DateTimeRecord {
    int32_t year, month, day, hour, minute, second, millisecond;
};
struct Vec3 {
    double x, y, z;
};
double julianDay(const DateTimeRecord& date);
// Unit vector from the sun through the earth's centre (earth-fixed frame).
Vec3 sunLightDirection(const DateTimeRecord& date);
// {r cos lat cos lon, r cos lat sin lon, r sin lat}; angles in radians.
Vec3 sphericalToCartesian(double latRad, double lonRad, double radius);
// {radius, latitude, longitude} as {x, y, z}; angles in radians.
Vec3 cartesianToSpherical(double x, double y, double z);

// ---- 7. Sun and sky time ---------------------------------------------------------------
// minuteDate: year x 525600 + day of year x 1440 + minute of day (365-day years).
double toMinuteDate(int year, int dayOfYear, double minuteOfDay);
// The date and time that updateSunForTime hands to the sky (mode 0 date, 1 camera).
DateTimeRecord sunDateTimeFor(int mode, double minuteDate);
// Sets the sky's date and places the sun for the date (mode 0) or the camera (mode 1).
void updateSunForTime(int mode, double minuteDate);
// The minuteDate at trackTime[10] between the dated keys around `keyIndex`.
double cameraDateAt(int keyIndex);
// Last camera key whose channel-0 time is at most `time`; -1 when none.
int lastCameraKeyAtOrBefore(int time);

// ---- 8. Fly-in shifts -----------------------------------------------------------------
// Direction 0 adds the fly-in, non-zero takes back exactly what was added.
void applyFlyInHold(uint8_t direction);
void shiftRouteStartsByFlyIn(uint8_t direction);
void shiftCurrentFrameByFlyIn(uint8_t direction);

// ---- 9. Geodesy and vector helpers (WGS84, radians) ---------------------------------------
void geodeticToEcef(double latRad, double lonRad, double* x, double* y, double* z);
// Bowring's formula, one step; height not computed.
void ecefToGeodetic(double x, double y, double z, double* latRad, double* lonRad);
void ellipsoidNormalAt(Vec3* normal, double x, double y, double z);
// Rotations of a vector in place, degrees, counter-clockwise seen from the axis.
void rotateAboutX(Vec3* v, double angleDeg);
void rotateAboutY(Vec3* v, double angleDeg);
void rotateAboutZ(Vec3* v, double angleDeg);

// ---- 10. Camera presets --------------------------------------------------------------------
constexpr int kPresetChannelKeys = 64;
constexpr int kPresetMoveKeys = 16;
constexpr int kCameraProfileCount = 22;
constexpr int kGlobeMoveCount = 23;
constexpr int kFlatMapMoveCount = 18;
constexpr int kFlyInLengthCount = 10;

struct PresetChannel {
    int32_t count;
    Key keys[kPresetChannelKeys];
};
// One camera profile: range offset, pitch, heading, roll.
struct CameraPresetChannels {
    PresetChannel channels[4];
};
// Bits of a fly-in or fly-out key.
enum CameraPresetKeyFlags : int32_t {
    kPkOwnLongitude = 0x1, kPkOwnLatitude = 0x2, kPkOwnPitch = 0x8, kPkOwnHeading = 0x10,
    kPkOwnRoll = 0x20, kPkEaseIn = 0x40, kPkEaseOut = 0x80, kPkRouteCentreLon = 0x100,
    kPkRouteCentreLat = 0x200, kPkUncorrectedRange = 0x400, kPkCurveChannels = 0x800,
    kPkCurvePath = 0x1000, kPkOwnKeys = 0x2000, kPkAngular = 0x4000, kPkViewCentreX = 0x10000,
    kPkViewCentreY = 0x20000, kPkViewDiv110 = 0x40000, kPkViewDiv125 = 0x80000,
    kPkViewDiv150 = 0x100000,
};
struct CameraPresetKey {
    int32_t flags;
    double time;            // fraction 0..1 of the move
    double pitch, heading, roll, range, longitude, latitude;
};
struct CameraPresetKeys {
    int32_t count;
    CameraPresetKey keys[kPresetMoveKeys];
};
extern const CameraPresetChannels kCameraProfiles[kCameraProfileCount];
extern const CameraPresetKeys kGlobeFlyIns[kGlobeMoveCount];
extern const CameraPresetKeys kGlobeFlyOuts[kGlobeMoveCount];
extern const CameraPresetKeys kFlatMapFlyIns[kFlatMapMoveCount];
extern const CameraPresetKeys kFlatMapFlyOuts[kFlatMapMoveCount];
extern const int32_t flyInSeconds[kFlyInLengthCount];
// The fly-in / fly-out move numbered `preset` (1-based) of the current mode; null when off or beyond the list.
const CameraPresetKeys* flyInMove(int preset);
const CameraPresetKeys* flyOutMove(int preset);
// Seconds of length index `index`; 0 beyond the table.
int32_t flyLengthSeconds(int index);

// ---- 11. Camera track generator ------------------------------------------------------------
// Flat-map extent: width, height and centre.
void viewExtent(double* width, double* height, double* centreX, double* centreY);
// Extent of route `route` over the shortest longitude arc.
void routeExtent(int route, double* lonSpan, double* latSpan, double* centreLon, double* centreLat);
// Stored range scale: SliderToAltitudeSqrt(AltitudeToSliderLog(range)).
double mapRange(double rangeM);
// Rebuilds the camera track from route 1 (every mode but Manual).
void generateCameraTrack();

// ---- 12. Camera track playback ---------------------------------------------------------------
// Poses the camera from key `keyIndex` (snap 1) or from the track at trackTime[10].
void applyCameraTrack(int keyIndex, int snapFlag);
// Puts the camera at the current camera key.
void showCurrentCameraKey();

// ---- 13. Camera flight and pose ------------------------------------------------------------
struct CameraFlight {
    int32_t active;
    uint32_t startTime;     // ms
    double start[7];        // lon, lat, range, pitch, heading, roll, frame
    double target[7];
};
extern CameraFlight cameraFlight;
// Arms the 1000-ms flight to the given place (useGivenTarget 1) or the current waypoint.
double startCameraFlight(int useGivenTarget, double lonDeg, double latDeg);
// One step of a running flight (the event loop calls it before dispatching).
void stepCameraFlight();
// Puts a position into the camera-key editor's pose; returns the stored longitude.
double setCameraPoseLonLat(double lonDeg, double latDeg);
