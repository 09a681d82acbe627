// posing_internal.h: the shared rules of the per-frame posing (effect clock,
// time window, fade and continuous effects, altitude, offsets, material,
// face-to-camera, shadows), the record fields they read, the scene-object
// setters guarded against missing entries and non-finite values, and the
// head-object travel motion. Private to the animation files and their tests.
//
// Sections
//   1. Record fields by offset
//   2. The effect record of the five object families
//   3. Effect rules
//   4. Scene-object setters
//   5. Horizon, serial index, travel motion
#pragma once

#include "animation/animation.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace pose {

// ---- 1. Record fields by offset ----------------------------------------------------
// Reads a field of a file record at its byte offset (records are little-endian dumps).
template <class T>
inline T fieldAt(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// WaypointRecord
constexpr size_t kWpHeadSizeStatic = 0, kWpObjectSizeStatic = 2, kWpFlightAltitude = 10;
constexpr size_t kWpMotionMode = 13, kWpStopAnimation = 21, kWpCalmMovement = 22, kWpTerrainTilt = 23;
constexpr size_t kWpObjectKind = 28, kWpObjectAnimation = 29, kWpObjectSize = 48, kWpObjectFacing = 52;
constexpr size_t kWpObjectFlags = 68, kWpObjectBearing = 304, kWpObjectDistance = 312;
constexpr size_t kWpObjectAltitude = 320, kWpObjectRotation = 328, kWpObjectRadius = 352;
constexpr size_t kWpHeadKind = 890, kWpHeadFacing = 892, kWpHeadRadius = 904, kWpHeadAutoDirection = 912;
constexpr size_t kWpHeadFlags = 924, kWpHasText = 1676, kWpTextLines = 1684, kWpTextBearing = 2096;
constexpr size_t kWpTextDistance = 2104, kWpTextAltitude = 2112, kWpTextRotation = 2120;
constexpr size_t kWpTextStyle = 2144, kWpTextAlignment = 2146, kWpTextFacing = 2148;
// FreeObjectRecord
constexpr size_t kFoKind = 0, kFoAnimation = 1, kFoSize = 544, kFoScreenFixed = 546, kFoFacing = 548;
constexpr size_t kFoSerial = 552, kFoFlags = 564, kFoLongitude = 800, kFoLatitude = 808;
constexpr size_t kFoAltitude = 816, kFoRotation = 824, kFoSizeStatic = 850, kFoRadius = 864;
// FreeTextRecord
constexpr size_t kFtSerial = 4, kFtStyle = 8, kFtAlignment = 10, kFtScreenFixed = 12, kFtFacing = 14;
constexpr size_t kFtLongitude = 16, kFtLatitude = 24, kFtAltitude = 32, kFtRotation = 40, kFtLines = 64;
constexpr int32_t kParticleFlag = 0x8000;
// "Size static" multiplies by camera range / 2500^2: the range at which a static size is its own.
constexpr double kSizeStaticRange = 6250000.0;
constexpr int kTextLines = 5, kTextLineUnits = 41;

// ---- 2. The effect record ------------------------------------------------------------
enum class EffectFamily : int { StopoverObject, StopoverText, HeadObject, FreeObject, FreeText, Count };

// The effect and fade fields of one object, as its record stores them.
struct EffectFields {
    int16_t rotateOn[3], rotateSpeed[3];
    int16_t bounceOn, bounceSpeed, bounceHeight;
    int16_t scaleOn, scaleSpeed, scaleRange, scaleMode;
    int16_t moveOn, moveSpeed, moveDistance;
    uint16_t fadeInFrames, stopFrames, fadeOutFrames;
    int16_t fadeInCode, fadeOutCode;
};
// Fills the fields of `family` from its record (the head object has no fades here).
EffectFields readEffectFields(EffectFamily family, const void* record);

// ---- 3. Effect rules -----------------------------------------------------------------------
// Project switches read by every updater, gathered once per call.
struct PosingSwitches {
    bool sequence;        // sequenceRenderActive = 1
    bool cameraRender;    // cameraViewRendering = 1
    bool cameraTab;       // SidePanelTab = 3
    bool flatMap;
    bool altitudeCurve;
    bool windowsAct;      // objectsByTimeline, Camera tab or camera view
    double frameRate;
};
PosingSwitches readPosingSwitches();

// Effect clock in ticks: animation milliseconds of `track` in sequence, else the wall clock; / 1.5.
double effectClock(int track);

struct WindowResult {
    bool visible;
    int32_t turns;
};
// Time window around anchor time tp at track time T: visibility, turns, and the
// fade globals of the frame state. `freeObjectRule` shows a fade-out-only object until its hold.
WindowResult windowStep(const PosingSwitches& sw, double tp, double T, const EffectFields& fx,
                        bool freeObjectRule);

struct FadeValues {
    double sizeFactor = 1, alpha = 1, dive = 0, rotationZ = 0, lift = 0;
};
// Fade effects from the frame state's fade globals; `bounceHeight` is the object's H.
FadeValues effectStep(int32_t turns, double bounceHeight);

// Continuous effects at clock e.
void rotateEffects(const EffectFields& fx, double e, double rotation[3]);
double bounceFactor(const EffectFields& fx, double e);      // b, 0 when off
double scaleEffectFactor(const EffectFields& fx, double e);  // f, 1 when off
void moveAround(const EffectFields& fx, double e, double* lonDeg, double* latDeg);

// A stored altitude through the altitude curve (without the unit factor).
double altitudeCurve(double stored, bool curve);
// A stored altitude in metres: x 100 on the globe, x 1 on a flat map.
double altitudeValue(double stored);
// Destination of `metres` on bearing `bearingDeg` along the great circle (radius 6378137).
void greatCircleDestination(double lonDeg, double latDeg, double bearingDeg, double metres, double* outLon,
                            double* outLat);
// Lines up to the last non-empty one of five text lines of 41 UTF-16 units.
int textLineCount(const void* lines);

// A model radius usable as divisor: 1 for zero, negative or non-finite values.
inline double safeRadius(double radius) { return std::isfinite(radius) && radius > 0 ? radius : 1.0; }
// The pixel aspect of the video format kind (`ProjectHeader` +12).
double pixelAspectOfKind(uint32_t kind);

// ---- 4. Scene-object setters -------------------------------------------------------------
// Each does nothing for a null object or entry; non-finite numbers are not passed.
void setPosition(KST::Object* o, double lonDeg, double latDeg);
void setAltitude(KST::Object* o, double metres);
void setScale(KST::Object* o, double scale);
void setAlpha(KST::Object* o, double alpha);
void setShown(KST::Object* o, bool on);          // setVisible and setPickable
void setShadows(KST::Object* o, bool on);        // casts and receives
bool isVisible(KST::Object* o);
void showParticles(KST::Object* model, bool run);
void freezeParticles(KST::Object* model);        // showParticles(false) and resetParticles
void resetParticles(KST::Object* model);
void setupParticles(KST::Object* model);
void setAnimationSpeed(KST::Object* model, float speed);
void setColor(KST::Object* o, double r, double g, double b, double a);
// Material mode 0, 1, 2 (others change nothing).
void materialStep(KST::Object* o, int mode);
// Rotations after the effects; mode 3 subtracts the camera heading; screen-fixed take mode 0.
void faceToCameraStep(KST::Object* o, int mode, const double rotation[3], double cameraHeading, bool screenFixed);
// Colour, backdrop, alignment and outline of a text from its font style.
void styleText(KST::Object* text, const FontStyle& style, double alpha, int alignment);
// Terrain height under a point (0 without terrain).
double terrainHeight(double lonDeg, double latDeg);
// An object on the globe: the position after its move-around, the altitude
// max(A, terrain) - dive x (A + depth), plus the bounce of `bounceHeight` and the lift.
void placeOnGlobe(KST::Object* o, const EffectFields& fx, double clock, double lonDeg, double latDeg, double A,
                  double depth, double bounceHeight, const FadeValues& fade);
// Particles (catalogue flag 0x8000 and particlesOn) and model animation (0.75 or stopped) of a 3D model.
void stepModelParticles(KST::Object* model, int32_t catalogueFlags, bool animationOn);

// ---- 5. Horizon, serial index, travel motion -------------------------------------------------
// The camera part of the horizon test, computed once per call of an updater.
struct HorizonLimit {
    bool known;      // false without the globe: everything is within
    double limit;    // 113000 x sqrt(H / 1000)
};
HorizonLimit horizonLimit();
bool withinHorizon(KST::Object* o, const HorizonLimit& h);

// Route and index of the waypoints by serial (routes with a route object in use),
// rebuilt by buildSerialIndex; no allocation.
void buildSerialIndex();
// Route 0..9 and index of the waypoint with this serial; false when none.
bool lookUpSerial(int32_t serial, int* route, int* index);

// The current route's sampled path (count 0 when none).
RoutePathSamples currentPathSamples(int route);

struct PositionHeading {
    double lon, lat, heading;
};
// Calm movement at level 1..3: position P and heading K from the sampled path.
PositionHeading calmMovement(const RoutePathSamples& s, double T, double tau, int level);
// Heading of travel from two probe positions of the current route; restores trackTime.
PositionHeading headingOfTravel(double T, int U);

struct MotionValues {
    double bank = 0, pitch = 0, arc = 0;   // Q, R, S
};
// Flight or motorcycle motion over the leg from waypoint U (sequence rendering only).
MotionValues motionMode(const RoutePathSamples& s, double T, int U, int mode, double size,
                        double flightAltitudePercent);

}  // namespace pose
