/*
 * Replaces the scene, view and animation services with fakes, so that posing code can run without
 * a renderer and its effects can be read back. installFakeWorld points the service tables at
 * functions that work on one global FakeWorld: setters store their value in a FakeObject, and
 * queries answer from fields the test has filled in. A test hands out objects with fakeObject,
 * lays out route samples with setPathSamples, runs the code and then inspects the objects through
 * fake. resetPosingProject clears the project's global tables, and TearDown takes the fakes out
 * again.
 */
#include "posing_fixture.h"

#include <cmath>
#include <cstring>

#include "project/globe_view.h"

namespace {

FakeWorld gWorld;

bool finite(double v) { return std::isfinite(v); }

// Records one setter call on an object; flags a non-finite value.
FakeObject& touch(KST::Object* o, double v = 0) {
    // An object pointer is really the address of a FakeObject, so only pointers made by fakeObject
    // may come in here.
    FakeObject& f = fake(o);
    ++f.calls;
    ++gWorld.setterCalls;
    // The flag is never cleared here, so one bad value stays visible even if a good one follows,
    // until installFakeWorld resets the object.
    if (!finite(v)) f.nonFinite = true;
    return f;
}

SceneObjectServices fakeSceneObjects() {
    // The functions capture nothing and reach their state through the object pointer and gWorld.
    // Queries go through fake and not touch, so reading an object does not raise the call
    // counters.
    SceneObjectServices s{};
    s.getLongitude = [](KST::Object* o) { return fake(o).lon; };
    s.getLatitude = [](KST::Object* o) { return fake(o).lat; };
    s.setLongitude = [](KST::Object* o, double v) { touch(o, v).lon = v; };
    s.setLatitude = [](KST::Object* o, double v) { touch(o, v).lat = v; };
    s.setAltitude = [](KST::Object* o, double v) { touch(o, v).alt = v; };
    s.setRotationX = [](KST::Object* o, double v) { touch(o, v).rot[0] = v; };
    s.setRotationY = [](KST::Object* o, double v) { touch(o, v).rot[1] = v; };
    s.setRotationZ = [](KST::Object* o, double v) { touch(o, v).rot[2] = v; };
    s.setAutoRotateMode = [](KST::Object* o, int32_t m) { touch(o).autoRotate = m; };
    s.setScale = [](KST::Object* o, double v) { touch(o, v).scale = v; };
    s.setAlpha = [](KST::Object* o, double v) { touch(o, v).alpha = v; };
    s.setColor = [](KST::Object* o, double r, double g, double b, double a) {
        // One sum is enough for the check, since a NaN or an infinity in any component makes the
        // sum non-finite too.
        FakeObject& f = touch(o, r + g + b + a);
        f.color[0] = r, f.color[1] = g, f.color[2] = b, f.color[3] = a;
    };
    s.setPickable = [](KST::Object* o, bool on) { touch(o).pickable = on; };
    s.setVisible = [](KST::Object* o, bool on) { touch(o).visible = on; };
    s.isVisible = [](KST::Object* o) { return fake(o).visible; };
    s.setCastsShadow = [](KST::Object* o, bool on) { touch(o).casts = on; };
    s.setReceivesShadow = [](KST::Object* o, bool on) { touch(o).receives = on; };
    s.setSpecular = [](KST::Object* o, float r, float g, float b) {
        FakeObject& f = touch(o, r + g + b);
        f.specular[0] = r, f.specular[1] = g, f.specular[2] = b;
    };
    s.setShininess = [](KST::Object* o, float v) { touch(o, v).shininess = v; };
    // Counted instead of stored, so that a test can tell one call from several.
    s.invalidatePosition = [](KST::Object* o) { ++touch(o).invalidations; };
    s.showParticles = [](KST::Object* o, bool run) { touch(o).particlesRun = run; };
    s.setupParticles = [](KST::Object* o, bool) { ++touch(o).particleSetups; };
    s.resetParticles = [](KST::Object* o) { ++touch(o).particleResets; };
    s.setAnimationSpeed = [](KST::Object* o, float v) { touch(o, v).animationSpeed = v; };
    s.playAnimation = [](KST::Object* o) {
        FakeObject& f = touch(o);
        ++f.plays;
        f.playing = true;
    };
    s.stopAnimation = [](KST::Object* o) {
        FakeObject& f = touch(o);
        ++f.stops;
        f.playing = false;
    };
    s.isAnimationPlaying = [](KST::Object* o) { return fake(o).playing; };
    s.setAlignToTerrain = [](KST::Object* o, bool on) { touch(o).alignToTerrain = on; };
    s.setBackdropColor = [](KST::Object* o, float r, float g, float b, float a) {
        FakeObject& f = touch(o, r + g + b + a);
        f.backdrop[0] = r, f.backdrop[1] = g, f.backdrop[2] = b, f.backdrop[3] = a;
    };
    s.setOutline = [](KST::Object* o, bool on) { touch(o).outline = on; };
    s.setTextAlignment = [](KST::Object* o, int32_t a) { touch(o).alignment = a; };
    return s;
}

}  // namespace

FakeWorld& installFakeWorld(int count) {
    // The objects stay where they are: the scene tables may still point at them.
    std::vector<FakeObject> objects = std::move(gWorld.objects);
    gWorld = FakeWorld{};
    // The list only ever grows. Objects beyond the requested count remain in place, and moving the
    // vector out and back keeps its storage, so addresses handed out earlier hold unless it has to
    // grow past its capacity.
    if (objects.size() < size_t(count)) objects.resize(size_t(count));
    for (FakeObject& o : objects) o = FakeObject{};
    gWorld.objects = std::move(objects);
    setSceneObjectServices(fakeSceneObjects());
    // The current table is copied and one entry replaced, so the other view functions remain as
    // they were installed.
    GlobeViewServices view = globeViewServices();
    view.getCameraRange = [](int) { return gWorld.range; };
    setGlobeViewServices(view);
    AnimationServices s = animationServices();
    s.distanceFromCamera = [](double lat, double lon, double, double* d, double* c) {
        // Returning false leaves both outputs untouched, which lets a test play the case of
        // unknown distances.
        if (!gWorld.distancesKnown) return false;
        double focal[6] = {0, 0, 0, 0, 0, 0};
        globeViewServices().getCameraViewpointClamped(focal);
        const double focalLat = focal[0], focalLon = focal[1];
        // Exactly at the focal point the arc is 0 and the test's own distance and cosine are
        // returned. Any other point gets its ground distance and a cosine of 0.
        const double arc = haversineMetres(focalLat, focalLon, lat, lon);
        *d = arc == 0 ? gWorld.focalDistance : arc;
        *c = arc == 0 ? gWorld.focalCosine : 0.0;
        return true;
    };
    s.terrainHeightAt = [](double lon, double lat) { return gWorld.terrain ? gWorld.terrain(lon, lat) : 0.0; };
    s.routePathSamples = [](int route, RoutePathSamples* out) {
        // The headings decide whether a route has samples and how many. The pointers handed out go
        // straight into the vectors of gWorld, so they hold only until the samples are set again
        // or the world is reinstalled.
        if (gWorld.sampleHeadings[route].empty()) return false;
        out->position = gWorld.samplePositions[route].data();
        out->heading = gWorld.sampleHeadings[route].data();
        out->stepLength = gWorld.sampleSteps[route].data();
        out->count = int32_t(gWorld.sampleHeadings[route].size());
        return true;
    };
    s.viewportSize = [](int32_t* w, int32_t* h) {
        *w = gWorld.viewWidth;
        *h = gWorld.viewHeight;
    };
    s.overlayModel = [](int which) { return gWorld.overlay[which]; };
    setAnimationServices(s);
    return gWorld;
}

// The pointer is a disguised FakeObject address that only fake can turn back. An index outside the
// list throws instead of giving a wild pointer.
KST::Object* fakeObject(int i) { return reinterpret_cast<KST::Object*>(&gWorld.objects.at(size_t(i))); }
FakeObject& fake(KST::Object* o) { return *reinterpret_cast<FakeObject*>(o); }
FakeObject& fake(int i) { return gWorld.objects.at(size_t(i)); }

double haversineMetres(double lat1, double lon1, double lat2, double lon2) {
    const double k = 3.141592653589793 / 180;
    const double a = std::pow(std::sin((lat2 - lat1) * k / 2), 2) +
                     std::cos(lat1 * k) * std::cos(lat2 * k) * std::pow(std::sin((lon2 - lon1) * k / 2), 2);
    // Rounding can lift the term slightly above 1 for opposite points, where asin would return a
    // NaN, so it is capped.
    return 2 * 6378137.0 * std::asin(std::sqrt(std::min(1.0, a)));
}

void setPathSamples(int route, int count, const std::function<void(double, double*, double*)>& position) {
    std::vector<double>& pos = gWorld.samplePositions[route];
    std::vector<double>& heading = gWorld.sampleHeadings[route];
    std::vector<double>& step = gWorld.sampleSteps[route];
    // Each sample takes three numbers: longitude, latitude and a third that stays 0.
    pos.assign(size_t(3 * count), 0);
    heading.assign(size_t(count), 0);
    step.assign(size_t(count), 0);
    constexpr double kM = 111111.11111111111;
    for (int t = 0; t < count; ++t) {
        position(t, &pos[3 * t], &pos[3 * t + 1]);
        // The first sample has no predecessor, so its step length stays 0.
        if (t == 0) continue;
        // The longitude difference is shortened by the cosine of the mean latitude of the two
        // samples, since degrees of longitude get narrower away from the equator.
        const double e = (pos[3 * t] - pos[3 * t - 3]) * std::cos((pos[3 * t + 1] + pos[3 * t - 2]) / 2 * 3.141592653589793 / 180) * kM;
        const double n = (pos[3 * t + 1] - pos[3 * t - 2]) * kM;
        step[t] = std::sqrt(e * e + n * n);
        // The angle is taken from the later point back to the earlier one, the same rule as in
        // headingOfTravel. A step due east gives -atan2(-e, 0) = 90, one due west -90.
        heading[t] = -std::atan2(-e, -n) * 180 / 3.141592653589793;
    }
    // Sample 0 takes over the heading of the first real step, so a route does not begin with a
    // false turn from 0.
    if (count > 1) heading[0] = heading[1];
}

void markRouteInUse(int route) {
    // Any non-null address marks the route as present. It does not point to an Itinerary and must
    // not be read as one.
    routeObjects[route] = reinterpret_cast<KST::Itinerary*>(&gWorld);
    projectHeader.routeInUse[route] = 1;
}

void resetPosingProject() {
    // The general project state is reset first, and the posing settings that follow are put on top
    // of it.
    resetAnimationProject();
    framePose() = FramePose{};
    useFramePose(nullptr);
    headObjectPose = HeadObjectPose{};
    startTimeStamp = 0;
    // The node tables hold pointers to scene objects, so entries left by an earlier test would let
    // its objects be posed again.
    std::memset(stopoverObjectNodes, 0, sizeof stopoverObjectNodes);
    std::memset(headObjectNodes, 0, sizeof headObjectNodes);
    std::memset(textNodes, 0, sizeof textNodes);
    std::memset(FreeObjectSceneNodes, 0, sizeof FreeObjectSceneNodes);
    std::memset(FreeTextSceneNodes, 0, sizeof FreeTextSceneNodes);
    std::memset(freeObjectRecords, 0, sizeof freeObjectRecords);
    std::memset(freeTextRecords, 0, sizeof freeTextRecords);
    for (int r = 0; r < kRouteCount; ++r) routeObjects[r] = nullptr;
    projectHeader.freeObjectCount = projectHeader.freeTextCount = 0;
    projectHeader.currentSlot = 0;
    projectHeader.globalSizes[0] = projectHeader.globalSizes[1] = projectHeader.globalSizes[2] = 100;
    projectHeader.option3624 = 0;  // altitudes as stored unless a test asks for the curve
}

// The records of all slots lie in one table, kMaxTrackPoints entries per slot. The entry is
// dereferenced unchecked, so the waypoint must exist, for example through setTrack.
WaypointRecord& wp(int slot, int i) { return *waypointRecords[slot * kMaxTrackPoints + i]; }

void PosingTest::TearDown() {
    setSceneObjectServices(SceneObjectServices{});
    setAnimationServices(AnimationServices{});
    // Routes marked in use hold the address of gWorld, which must not reach a later test as if it
    // were a route.
    for (int r = 0; r < kRouteCount; ++r) routeObjects[r] = nullptr;
}
