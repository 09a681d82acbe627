// One frame of the per-frame posing: for each of 10 routes of 250 waypoints
// (a head-object waypoint every 25, a stopover model and text at every
// waypoint) the route symbol, the waypoint media and the free objects and
// texts (5,000 objects linked to waypoints, 2,500 texts) are posed during
// sequence rendering, as frame composition calls them. The floor makes the
// same number of setter calls with constant values on the same scene-object
// double, so the ratio is what the posing itself costs above the calls.
#include <benchmark/benchmark.h>

#include "animation/animation.h"
#include "project/globe_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kRoutes = 10;
constexpr int kWaypoints = 250;
constexpr int kFreeObjects = 5000;
constexpr int kFreeTexts = 2500;
// Both ends of the track are sampled, hence one more sample than the track has whole steps.
constexpr int kSamples = kTrackLength + 1;

// The scene-object double: every setter stores its value and counts the call.
struct BenchObject {
    // Slot 0 is shared by the setters whose value no getter returns. Slots 1 and 2 hold longitude
    // and latitude, which the getters read back.
    double values[8];
    // Slot 0 is the shared sink again; slot 1 keeps visibility and slot 2 the playing state, both
    // read back through the services.
    bool flags[4];
};
// The node arrays keep raw addresses of these elements, so the vector gets its full size before
// the first objectAt() and must not grow afterwards.
std::vector<BenchObject> gObjects;
// Counts setter calls; the getters leave it alone.
long gCalls = 0;

// The KST::Object pointers handed out here are really addresses of BenchObject elements. They mean
// something only to the services below, which cast them back.
BenchObject& of(KST::Object* o) { return *reinterpret_cast<BenchObject*>(o); }
KST::Object* objectAt(size_t i) { return reinterpret_cast<KST::Object*>(&gObjects[i]); }

void setValue(KST::Object* o, double v) {
    of(o).values[0] = v;
    ++gCalls;
}
void setFlag(KST::Object* o, bool on) {
    of(o).flags[0] = on;
    ++gCalls;
}

// Setters with several components pass on just the first, so that each call costs one store and
// one count, like the plain ones.
SceneObjectServices benchServices() {
    SceneObjectServices sceneObjects{};
    sceneObjects.getLongitude = [](KST::Object* o) { return of(o).values[1]; };
    sceneObjects.getLatitude = [](KST::Object* o) { return of(o).values[2]; };
    sceneObjects.setLongitude = [](KST::Object* o, double v) { of(o).values[1] = v, ++gCalls; };
    sceneObjects.setLatitude = [](KST::Object* o, double v) { of(o).values[2] = v, ++gCalls; };
    sceneObjects.setAltitude = setValue;
    sceneObjects.setRotationX = setValue;
    sceneObjects.setRotationY = setValue;
    sceneObjects.setRotationZ = setValue;
    sceneObjects.setAutoRotateMode = [](KST::Object* o, int32_t m) { setValue(o, m); };
    sceneObjects.setScale = setValue;
    sceneObjects.setAlpha = setValue;
    sceneObjects.setColor = [](KST::Object* o, double r, double, double, double) { setValue(o, r); };
    sceneObjects.setPickable = setFlag;
    sceneObjects.setVisible = [](KST::Object* o, bool on) { of(o).flags[1] = on, ++gCalls; };
    sceneObjects.isVisible = [](KST::Object* o) { return of(o).flags[1]; };
    sceneObjects.setCastsShadow = setFlag;
    sceneObjects.setReceivesShadow = setFlag;
    sceneObjects.setSpecular = [](KST::Object* o, float r, float, float) { setValue(o, r); };
    sceneObjects.setShininess = [](KST::Object* o, float v) { setValue(o, v); };
    sceneObjects.showParticles = setFlag;
    sceneObjects.setupParticles = setFlag;
    sceneObjects.resetParticles = [](KST::Object* o) { setFlag(o, false); };
    sceneObjects.setAnimationSpeed = [](KST::Object* o, float v) { setValue(o, v); };
    sceneObjects.playAnimation = [](KST::Object* o) { of(o).flags[2] = true, ++gCalls; };
    sceneObjects.stopAnimation = [](KST::Object* o) { of(o).flags[2] = false, ++gCalls; };
    sceneObjects.isAnimationPlaying = [](KST::Object* o) { return of(o).flags[2]; };
    sceneObjects.setAlignToTerrain = setFlag;
    sceneObjects.setBackdropColor = [](KST::Object* o, float r, float, float, float) { setValue(o, r); };
    sceneObjects.setOutline = setFlag;
    sceneObjects.setTextAlignment = [](KST::Object* o, int32_t a) { setValue(o, a); };
    return sceneObjects;
}

// Sampled paths of the routes, served through the animation services.
std::vector<double> gPositions[kRoutes], gHeadings[kRoutes], gSteps[kRoutes];

// Builds the whole scene anew for each run of a benchmark function. The order matters: old records
// go first, defaults are reset before the fields set here, and gObjects is sized before its
// addresses are taken.
void buildScene() {
    freeAllTrackRecords();
    std::memset(trackSlots, 0, sizeof trackSlots);
    resetProjectDefaults();
    projectHeader.frameRate = 25;
    projectHeader.defaultKeyCurve = 0;
    projectHeader.viewSwitches2412[1] = projectHeader.viewSwitches2412[2] = projectHeader.viewSwitches2412[3] = 1;
    projectHeader.option3672 = 1;
    projectHeader.option2408 = 1;
    projectHeader.option2400 = 1;
    for (int g = 0; g < 3; ++g) projectHeader.globalSizes[g] = 100;
    projectHeader.fontStyles[0].fontSize = 20;
    // Three objects per waypoint (head, stopover, text) plus the free ones: 10 * 250 * 3 + 5000 +
    // 2500 = 15000.
    gObjects.assign(size_t(kRoutes * kWaypoints * 3 + kFreeObjects + kFreeTexts), BenchObject{});
    size_t next = 0;
    // Runs from 1 to 2500 across all routes; the free objects and texts below link to waypoints by
    // numbers in this same range.
    int serial = 1;
    for (int r = 0; r < kRoutes; ++r) {
        for (int c = 0; c < kKeyChannelCount; ++c) trackSlots[r].channels[c].count = kWaypoints;
        for (int i = 0; i < kWaypoints; ++i) {
            // Dividing by 249 puts the first key at 0 and the last exactly at kTrackLength.
            const double t = kTrackLength * double(i) / (kWaypoints - 1);
            for (int c = 0; c < kKeyChannelCount; ++c) trackSlots[r].channels[c].keys[i].time = t;
            trackSlots[r].channels[kChLongitude].keys[i].value = r * 3 + i * 0.05;
            trackSlots[r].channels[kChLatitude].keys[i].value = 40 + std::sin(i * 0.1);
            trackSlots[r].channels[kChHeadSize].keys[i].value = 20;
            WaypointRecord* rec = newWaypointRecord();
            rec->serial = serial++;
            rec->pointKind = i % 25 == 0 ? 1 : 0;
            rec->headObjectKind = i % 25 == 0 ? 1 : 0;
            rec->headOption904 = 2;
            rec->headOption912 = 1;
            rec->headOption13 = 1;
            rec->headOption21[1] = i % 50 == 0 ? 2 : 0;
            rec->stopoverObjectKind = 1;
            rec->stopoverObjectSize = 30;
            rec->stopoverValue352 = 2;
            rec->objectFadeIn = rec->objectFadeOut = 25;
            rec->objectFadeInKind = 4;
            rec->objectFadeOutKind = 1;
            rec->objectStop = 50;
            rec->hasText = 1;
            rec->textLines[0][0] = u'A';
            rec->textFadeIn = 25;
            rec->textFadeInKind = 6;
            rec->effects[kFxObjRotZOn] = 1;
            rec->effects[kFxObjRotZSpeed] = 20;
            rec->effects[kFxTextBounceOn] = 1;
            rec->effects[kFxTextBounceSpeed] = 40;
            rec->effects[kFxTextBounceHeight] = 5;
            // The per-waypoint arrays are flat, with kMaxTrackPoints places for each route however
            // few it uses: waypoint 3 of route 2 is at 2 * kMaxTrackPoints + 3.
            const int k = r * kMaxTrackPoints + i;
            waypointRecords[k] = rec;
            // A waypoint without a head object gets null, but its place in gObjects stays
            // reserved, so the objects of the n-th waypoint overall always start at 3 * n.
            headObjectNodes[k] = rec->headObjectKind ? objectAt(next) : nullptr;
            stopoverObjectNodes[k] = objectAt(next + 1);
            textNodes[k] = objectAt(next + 2);
            next += 3;
        }
        // The routes need a non-null handle; all ten share object 0, which is also the head object
        // of route 0's first waypoint.
        routeObjects[r] = reinterpret_cast<KST::Itinerary*>(&gObjects[0]);
        projectHeader.routeInUse[r] = 1;
        gPositions[r].assign(3 * kSamples, 0);
        gHeadings[r].assign(kSamples, 90);
        gSteps[r].assign(kSamples, 0);
        for (int s = 0; s < kSamples; ++s) {
            // Longitude, latitude and a third value left at 0 per sample. The span of 12.45
            // degrees is that of the keys, 249 * 0.05; constant latitude with growing longitude
            // fits the heading of 90.
            gPositions[r][3 * s] = r * 3 + 12.45 * s / kTrackLength;
            gPositions[r][3 * s + 1] = 40;
            // Length from the previous sample, shrunk by the cosine of the latitude; sample 0 has
            // no predecessor and keeps 0.
            if (s) gSteps[r][s] = 12.45 / kTrackLength * 111111.11111111111 * std::cos(40 * 3.14159265 / 180);
        }
    }
    projectHeader.freeObjectCount = kFreeObjects;
    projectHeader.freeTextCount = kFreeTexts;
    for (int i = 0; i < kFreeObjects; ++i) {
        FreeObjectRecord& f = freeObjectRecords[i];
        std::memset(&f, 0, sizeof f);
        f.objectKind = i % 2;
        const int16_t size = 20;
        // 7 shares no factor with 2500, so the 5,000 objects link to each waypoint exactly twice:
        // object 0 to serial 1, object 1 to 8, object 2500 to 1 again.
        const int32_t linked = 1 + (i * 7) % (kRoutes * kWaypoints);
        const double lon = i * 0.01, lat = 30, radius = 2;
        // These fields are written by byte offset, so a change in the record's layout must be
        // followed here. The memset above has to come first, or it would wipe them.
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 544, &size, 2);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 552, &linked, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 800, &lon, 8);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 808, &lat, 8);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 864, &radius, 8);
        f.fadeIn = f.fadeOut = 20;
        f.stop = 10;
        const int16_t codes[2] = {2, 1};
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 854, &codes[0], 2);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 860, &codes[1], 2);
        FreeObjectSceneNodes[i] = objectAt(next++);
    }
    for (int i = 0; i < kFreeTexts; ++i) {
        FreeTextRecord& f = freeTextRecords[i];
        std::memset(&f, 0, sizeof f);
        // Every third text carries -1 instead of a waypoint number; the others get distinct
        // serials, text 1 for example 12.
        const int32_t linked = i % 3 == 0 ? -1 : 1 + (i * 11) % (kRoutes * kWaypoints);
        const double lon = i * 0.02, lat = -20;
        const char16_t line = u'T';
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 4, &linked, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 16, &lon, 8);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 24, &lat, 8);
        std::memcpy(reinterpret_cast<uint8_t*>(&f) + 64, &line, 2);
        FreeTextSceneNodes[i] = objectAt(next++);
    }
    setSceneObjectServices(benchServices());
    GlobeViewServices view{};
    // The camera stands at latitude 40, longitude 10, range 2,000,000; distanceFromCamera and
    // getCameraRange below repeat these numbers and must change with them.
    view.getCameraViewpointClamped = [](double v[6]) {
        const double at[6] = {40, 10, 2000000, 10, 60, 0};
        std::copy(at, at + 6, v);
        return true;
    };
    view.getCameraRange = [](int) { return 2000000.0; };
    setGlobeViewServices(view);
    AnimationServices animation{};
    animation.distanceFromCamera = [](double lat, double lon, double, double* d, double* c) {
        *d = std::fabs(lat - 40) * 111000 + std::fabs(lon - 10) * 85000;
        *c = 0.7;
        return true;
    };
    animation.terrainHeightAt = [](double lon, double lat) { return 100 + 10 * std::sin(lon) * std::cos(lat); };
    // Hands out pointers into the vectors, not copies, so these must keep their size while the
    // service is installed.
    animation.routePathSamples = [](int route, RoutePathSamples* out) {
        out->position = gPositions[route].data();
        out->heading = gHeadings[route].data();
        out->stepLength = gSteps[route].data();
        out->count = kSamples;
        return true;
    };
    animation.viewportSize = [](int32_t* w, int32_t* h) { *w = 1920, *h = 1080; };
    // A fixed clock keeps the posing independent of when the bench runs.
    animation.milliseconds = [] { return 123456u; };
    setAnimationServices(animation);
    FramePose& fp = framePose();
    fp.sequenceRenderActive = 1;
    // The track lasts 1500 frames of two fields, 3000 fields in all, the number at which
    // BM_PoseOneFrame wraps.
    fp.trackTimePerField = kTrackLength / (2.0 * 1500);
    cameraViewRendering = 1;
}

// One frame at field `field`, as frame composition poses the ten routes.
void poseFrame(int field) {
    FramePose& fp = framePose();
    for (int r = 0; r < kRoutes; ++r) {
        // The three update calls take no arguments: slot, track time and pose state must be set
        // for the route before them.
        projectHeader.currentSlot = r;
        // The offset of 731 per route spreads the routes along the track, and fmod wraps those
        // that run past its end.
        trackTime[r] = std::fmod(field * fp.trackTimePerField + r * 731.0, kTrackLength);
        // Two fields per frame at 25 frames a second make 20 ms a field.
        fp.animationMilliseconds[r] = field * 20.0;
        fp.fadeInState = fp.fadeOutState = 0;
        fp.routeHeadPhase = 1;
        updateRouteSymbol();
        updateWaypointMedia();
        // Called once per route, thus ten times a frame.
        updateFreeObjectsAndTexts();
    }
}

// Leaves the scene built for the caller's timed loop. The counter is cleared after the build, so
// the result covers the posing of field 1000 alone.
long callsPerFrame() {
    buildScene();
    gCalls = 0;
    poseFrame(1000);
    return gCalls;
}

void BM_PoseOneFrame(benchmark::State& state) {
    const long calls = callsPerFrame();
    int field = 0;
    for (auto _ : state) {
        poseFrame(field);
        // 37 shares no factor with 3000, so every field comes up once before any repeats: 0, 37,
        // ... 2997, 34.
        field = (field + 37) % 3000;
        benchmark::ClobberMemory();
    }
    state.counters["setterCalls"] = double(calls);
}
BENCHMARK(BM_PoseOneFrame)->Unit(benchmark::kMicrosecond);

// The floor: the same number of setter calls with constant values.
void BM_SetterFloor(benchmark::State& state) {
    const long calls = callsPerFrame();
    const size_t objects = gObjects.size();
    for (auto _ : state) {
        size_t o = 0;
        for (long i = 0; i < calls; ++i) {
            // Fetches the service and calls through it each time, so the floor includes the cost
            // of the indirect call.
            sceneObjectServices().setAltitude(objectAt(o), 100.0);
            // Walks all the objects in turn, to touch memory as widely as the scene is large.
            if (++o == objects) o = 0;
        }
        benchmark::ClobberMemory();
    }
    state.counters["setterCalls"] = double(calls);
}
BENCHMARK(BM_SetterFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main(), so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
