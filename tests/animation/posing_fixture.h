// Test fixture of the per-frame posing: a recording double of the scene
// objects (SceneObjectServices), a fake globe with camera range, distances,
// terrain, route path samples, view size and overlay models, and helpers that
// write routes and free elements straight into the project tables.
#pragma once

#include "anim_fixture.h"
#include "animation/posing_internal.h"

#include <functional>
#include <vector>

// What the posing last did to one scene object.
struct FakeObject {
    double lon = 0, lat = 0, alt = 0, rot[3] = {0, 0, 0}, scale = 1, alpha = 1;
    double color[4] = {0, 0, 0, 0};
    int32_t autoRotate = -1;
    bool pickable = true, visible = true, casts = false, receives = false;
    float specular[3] = {-1, -1, -1}, shininess = -1;
    int invalidations = 0, particleResets = 0, particleSetups = 0, plays = 0, stops = 0;
    bool particlesRun = true, playing = false, alignToTerrain = false, outline = false;
    float animationSpeed = -1, backdrop[4] = {0, 0, 0, 0};
    int32_t alignment = -1;
    int calls = 0;          // every operation that changed something
    bool nonFinite = false;  // a NaN or infinity arrived at a setter
};

struct FakeWorld {
    std::vector<FakeObject> objects;      // scene objects by fake index
    long setterCalls = 0;                 // all setter calls, every object
    double range = 1000000;               // camera range
    // distanceFromCamera of the focal point: by default a camera high enough to see the whole earth
    double focalDistance = 2e7, focalCosine = 1;
    bool distancesKnown = true;
    std::function<double(double, double)> terrain;  // lon, lat -> metres (null: 0)
    std::vector<double> samplePositions[kRouteCount];  // lon, lat, z per sample
    std::vector<double> sampleHeadings[kRouteCount];
    std::vector<double> sampleSteps[kRouteCount];
    int32_t viewWidth = 1440, viewHeight = 720;
    KST::Object* overlay[3] = {nullptr, nullptr, nullptr};
};

// Installs the fake scene objects (at least `count`, cleared in place) and the fake globe, cleared.
FakeWorld& installFakeWorld(int count = 64);
// The fake scene object of index i, and back.
KST::Object* fakeObject(int i);
FakeObject& fake(KST::Object* o);
FakeObject& fake(int i);

// Metres of a great-circle arc between two points (the fake's distances).
double haversineMetres(double lat1, double lon1, double lat2, double lon2);
// Fills route `route`'s sampled path: position(t) for t = 0..count-1, with the
// headings and step lengths of the routes' convention.
void setPathSamples(int route, int count, const std::function<void(double t, double* lon, double* lat)>& position);

// A route in use with a route object, so serial look-ups find its waypoints.
void markRouteInUse(int route);
// Resets the project, the frame state, the pose and the scene tables.
void resetPosingProject();
// Record of waypoint i of a slot (exists after setTrack).
WaypointRecord& wp(int slot, int i);
// Writes a field of a record at its byte offset.
template <class T>
void putField(void* record, size_t offset, T value) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

class PosingTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetPosingProject();
        globe = &installFakeGlobe();
        world = &installFakeWorld();
    }
    void TearDown() override;
    FakeGlobe* globe = nullptr;
    FakeWorld* world = nullptr;
};
