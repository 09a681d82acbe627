// A recording stand-in for the globe side of the editing operations: route
// objects with their control points and marks, a 3D view that maps pixels to
// positions linearly, scene objects that keep the values set on them, and a
// log of every other call.
#pragma once

#include "editor/route_objects.h"
#include "editor/scene_edit_services.h"
#include "gui/gui.h"
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "tests/project/fakes.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scene_edit_test {

// Latitude comes first here, while the pairs given to startRoute have the longitude first.
struct FakePoint {
    double lat, lon;
    int icon;
};
// What a KST::Itinerary pointer really points at during a test. Deletion only sets a flag, so
// tests can still inspect a route afterwards; selected stays -1 until a control point is selected.
struct FakeRoute {
    std::vector<FakePoint> points;
    bool marked = false, added = false, deleted = false;
    int selected = -1;
    double altitude = 0;
    float colour[4] = {};
};
// Stands behind KST::Object pointers for texts and loaded objects. The values are indexed by
// ObjectValue and start at zero.
struct FakeObject {
    double values[int(ObjectValue::Count)] = {};
    std::u16string text;
    std::string font;
};

// Holds everything the fakes record and the switches that tests set to steer them. It owns the
// fake routes and objects, which live until installFakeGlobe replaces the whole state.
struct FakeGlobe {
    // Held through unique_ptr so that the addresses handed out as itineraries stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<FakeRoute>> routes;
    std::vector<std::unique_ptr<FakeObject>> objects;
    std::vector<std::string> calls;
    std::map<int, std::pair<std::string, std::string>> icons;
    bool failCreate = false;
    bool failText = false;
    // The view: latitude = y * degreesPerPixel + latOrigin, longitude = x * degreesPerPixel + lonOrigin.
    double degreesPerPixel = 0.1, latOrigin = 0, lonOrigin = 0;
    // One viewpoint shared by the editing services and the globe view services, so a value set
    // through either is read back through both.
    double viewpoint[6] = {10, 20, 1e6, 0, -90, 0};
    uint32_t modifiers = 0;
    // Path samples of the current route (latitude, longitude); screen = world for the fake.
    std::vector<std::pair<double, double>> samples;
    // A test clears this to make the path count as outdated; sampling sets it again.
    bool samplesValid = true;
    int sampled = 0;
    std::vector<std::pair<int, std::u16string>> stageChoices;
    std::vector<std::tuple<int, int, int>> stageLists;
    std::vector<std::tuple<int, int, int, std::u16string>> knobs;
    std::vector<int> messages;
    int loadFailures = 0;   // the next n loads fail
    double lineTimes[kRouteCount] = {};
    std::vector<std::pair<int, double>> drawnLines;   // current route and its line time at each drawing
    PoolObjectRecord selection{};
    int previewsCopied = 0, previewsFreed = 0;

    // Counts log entries that begin with the prefix, so "setCloudsVisible" matches both the (1)
    // and the (0) form, and an empty prefix matches everything.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};
// A single global instance, because the service lambdas capture nothing and have no other way to
// reach the state.
inline FakeGlobe& globe() {
    static FakeGlobe g;
    return g;
}
// Valid only for pointers that came from the fake createItinerary, as the cast is unchecked.
inline FakeRoute* fake(KST::Itinerary* i) { return reinterpret_cast<FakeRoute*>(i); }
// Gives null for a route without an object, so callers must know that the route has one.
inline FakeRoute* fakeOf(int route) { return fake(routeObjects[route]); }
inline FakeObject* fakeObj(KST::Object* o) { return reinterpret_cast<FakeObject*>(o); }
inline KST::Object* newFakeObject() {
    globe().objects.push_back(std::make_unique<FakeObject>());
    return reinterpret_cast<KST::Object*>(globe().objects.back().get());
}
inline void log(const std::string& s) { globe().calls.push_back(s); }

// Resets the recorded state and installs all service tables. It may be called repeatedly within a
// test, but every fake pointer obtained before becomes invalid.
inline void installFakeGlobe() {
    globe() = FakeGlobe{};
    SceneEditServices s{};
    s.createItinerary = []() -> KST::Itinerary* {
        log("createItinerary");
        // The attempt is logged before the failure, so failed creations count too.
        if (globe().failCreate) return nullptr;
        globe().routes.push_back(std::make_unique<FakeRoute>());
        return reinterpret_cast<KST::Itinerary*>(globe().routes.back().get());
    };
    // Treats the object as a route, so only route objects may be passed here.
    s.removeAndDeleteObject = [](KST::Object* o) {
        log("removeAndDeleteObject");
        reinterpret_cast<FakeRoute*>(o)->deleted = true;
    };
    s.registerPointIcon = [](int icon, const char* normal, const char* selected) {
        globe().icons[icon] = {normal, selected};
    };
    s.setRouteLook = [](KST::Itinerary* r, double altitude, const float rgba[4]) {
        fake(r)->altitude = altitude;
        for (int i = 0; i < 4; ++i) fake(r)->colour[i] = rgba[i];
    };
    s.appendControlPoint = [](KST::Itinerary* r, double lat, double lon, int icon) {
        fake(r)->points.push_back({lat, lon, icon});
    };
    s.insertControlPoint = [](KST::Itinerary* r, int i, double lat, double lon, int icon) {
        fake(r)->points.insert(fake(r)->points.begin() + i, {lat, lon, icon});
    };
    // The index must name an existing point; unlike reading and removing, moving does no range
    // check.
    s.moveControlPoint = [](KST::Itinerary* r, int i, double lat, double lon) {
        fake(r)->points[size_t(i)].lat = lat;
        fake(r)->points[size_t(i)].lon = lon;
    };
    s.controlPointCount = [](KST::Itinerary* r) { return int(fake(r)->points.size()); };
    s.readControlPoint = [](KST::Itinerary* r, int i, double* lat, double* lon, int* icon) {
        if (i < 0 || size_t(i) >= fake(r)->points.size()) return false;
        const FakePoint& p = fake(r)->points[size_t(i)];
        *lat = p.lat, *lon = p.lon, *icon = p.icon;
        return true;
    };
    s.setRouteMarked = [](KST::Itinerary* r, bool on) { fake(r)->marked = on; };
    // Ten curve points for each control point, so a route of three points reports 30.
    s.curvePointCount = [](KST::Itinerary* r) { return int(fake(r)->points.size()) * 10; };
    s.drawRouteLine = [](int, double) {
        log("drawRouteLine");
        const int r = projectHeader.currentSlot;
        // Stores the line time as it is at this moment, with -1.0 if the current slot is no valid
        // route.
        globe().drawnLines.push_back({r, r >= 0 && r < kRouteCount ? globe().lineTimes[r] : -1.0});
    };
    s.routeLineTime = [](int r) { return globe().lineTimes[r]; };
    s.setRouteLineTime = [](int r, double t) { globe().lineTimes[r] = t; };
    s.removeSafeAreaOverlay = [] { log("removeSafeAreaOverlay"); };
    s.setCloudsVisible = [](bool on, int) { log(on ? "setCloudsVisible(1)" : "setCloudsVisible(0)"); };
    s.setCloudsBackVisible = [](bool on) { log(on ? "setCloudsBackVisible(1)" : "setCloudsBackVisible(0)"); };
    // The address stays the same across resets, since the state is assigned in place.
    s.catalogueSelection = [] { return &globe().selection; };
    s.showCatalogueChoice = [] { log("showCatalogueChoice"); };
    s.drawSidePanelKeepingStrip = [] { log("drawSidePanelKeepingStrip"); };
    s.routePathValid = [] { return globe().samplesValid; };
    // Produces no samples of its own: it counts the call and marks as valid whatever the test put
    // into samples.
    s.sampleRoutePath = [] {
        ++globe().sampled;
        globe().samplesValid = true;
    };
    s.routePathSample = [](int i, double* lat, double* lon) {
        // Returning false past the last sample tells the caller where the path ends, and the
        // outputs are left untouched.
        if (i < 0 || size_t(i) >= globe().samples.size()) return false;
        *lat = globe().samples[size_t(i)].first;
        *lon = globe().samples[size_t(i)].second;
        return true;
    };
    // With the default scale of 0.1 and origins of 0, pixel (30, 50) becomes longitude 3 and
    // latitude 5.
    s.screenToGeo = [](double x, double y, double* lat, double* lon) {
        const FakeGlobe& g = globe();
        *lat = y * g.degreesPerPixel + g.latOrigin;
        *lon = x * g.degreesPerPixel + g.lonOrigin;
        return true;
    };
    // The inverse of screenToGeo: longitude 3 and latitude 5 give (30, 50, 0) again. The scale
    // must not be zero.
    s.intersectMapAt = [](double lat, double lon, double w[3]) {
        const FakeGlobe& g = globe();
        w[0] = (lon - g.lonOrigin) / g.degreesPerPixel;
        w[1] = (lat - g.latOrigin) / g.degreesPerPixel;
        w[2] = 0;
        return true;
    };
    s.worldToScreen = [](const double w[3], double* x, double* y) {
        *x = w[0];
        *y = w[1];
    };
    s.getViewpoint = [](double v[6]) {
        for (int i = 0; i < 6; ++i) v[i] = globe().viewpoint[i];
        return true;
    };
    s.setViewpoint = [](const double v[6]) {
        log("setViewpoint");
        for (int i = 0; i < 6; ++i) globe().viewpoint[i] = v[i];
    };
    s.inputModifiers = [] { return globe().modifiers; };
    s.setObjectValue = [](KST::Object* o, ObjectValue which, double v) { fakeObj(o)->values[int(which)] = v; };
    s.setTextLook = [](KST::Object*, bool, double) { log("setTextLook"); };
    s.startCameraFlight = [](int, double, double) { log("startCameraFlight"); };
    s.resetParticleSystems = [] { log("resetParticleSystems"); };
    // The entry count and joined text go into stageChoices, while the id and value appear only in
    // the log, as in "rebuildStageChoice(7,2)".
    s.rebuildStageChoice = [](int id, int n, const char16_t* joined, int value) {
        globe().stageChoices.push_back({n, joined});
        log("rebuildStageChoice(" + std::to_string(id) + "," + std::to_string(value) + ")");
    };
    s.setStageListEntries = [](int id, int n, int value) { globe().stageLists.push_back({id, n, value}); };
    s.setKnobAndLabel = [](int knob, int value, int label, const char16_t* text) {
        globe().knobs.push_back({knob, value, label, text});
    };
    s.selectRouteTab = [] { log("selectRouteTab"); };
    s.redrawWindowNow = [] { log("redrawWindowNow"); };
    // Logged as "layoutEditor", so tests must count that name and not the member's.
    s.relayoutEditor = [] { log("layoutEditor"); };
    s.recallSettings = [](int which) { log("recall(" + std::to_string(which) + ")"); };
    s.rememberSettings = [](int which) { log("remember(" + std::to_string(which) + ")"); };
    setSceneEditServices(s);
    // The catalogue's drag images, counted.
    dragImageSource.copy = [](Control*, int32_t) {
        // The pixels are zeroed and come from calloc, 112 * 84 * 4 = 37632 bytes, so they have to
        // be returned with free, as release does. Comparing the two counters reveals a preview
        // that was not released.
        ++globe().previewsCopied;
        return DragImage{112, 84, static_cast<uint32_t*>(std::calloc(112 * 84, 4))};
    };
    dragImageSource.release = [](DragImage* image) {
        ++globe().previewsFreed;
        std::free(image->pixels);
        image->pixels = nullptr;
    };

    // The editor's messages go through the project model's; the project fakes' log keeps them too.
    static int (*projectMessage)(int, int) = nullptr;
    // Being static, this pointer keeps one value across calls, which lets the check below
    // recognise a function installed earlier.
    static int (*const editorMessage)(int, int) = [](int id, int flags) {
        globe().messages.push_back(id);
        return projectMessage ? projectMessage(id, flags) : 1;
    };
    // Starts from the services in force, so members not assigned below keep their present
    // behaviour.
    ProjectServices project = projectServices();
    // On a second installation the current function is already this wrapper. Saving it as the one
    // to call on would make it call itself without end.
    if (project.showMessage != editorMessage) projectMessage = project.showMessage;
    project.showMessage = editorMessage;
    // The route objects' control points and lines as the project model reaches them.
    project.removeControlPoint = [](KST::Itinerary* r, int i) {
        if (i < 0 || size_t(i) >= fake(r)->points.size()) return false;
        fake(r)->points.erase(fake(r)->points.begin() + i);
        return true;
    };
    project.selectControlPoint = [](KST::Itinerary* r, int i) { fake(r)->selected = i; };
    project.invalidateRouteGeometry = [] { log("invalidateRouteGeometry"); };
    project.invalidateAllRouteGeometry = [] { log("invalidateAllRouteGeometry"); };
    project.redrawTimelineBar = [] { log("redrawTimelineBar"); };
    // The camera track's generation, in this log and the project fakes' one.
    static void (*projectRegenerate)() = nullptr;
    static void (*const editorRegenerate)() = [] {
        log("generateCameraTrack");
        if (projectRegenerate) projectRegenerate();
    };
    // The same guard as for the messages: without it, a repeated installation would recurse
    // endlessly.
    if (project.regenerateCameraTrack != editorRegenerate) projectRegenerate = project.regenerateCameraTrack;
    project.regenerateCameraTrack = editorRegenerate;
    setProjectServices(project);

    // Scene objects: texts keep their content and font, models and pictures are fake objects.
    GlobeObjectServices objects{};
    // Only routes get the added flag; for any other object the log entry is the sole trace.
    objects.addObject = [](KST::Object* o) {
        log("addObject");
        for (auto& r : globe().routes)
            if (reinterpret_cast<KST::Object*>(r.get()) == o) r->added = true;
    };
    objects.createText = [](int) -> KST::Object* {
        log("createText");
        return globe().failText ? nullptr : newFakeObject();
    };
    objects.setTextFont = [](KST::Object* o, const char* path) { fakeObj(o)->font = path; };
    // A null text is stored as an empty string, because a u16string cannot be assigned from null.
    objects.setText = [](KST::Object* o, const char16_t* t) { fakeObj(o)->text = t ? t : u""; };
    objects.clearLoadErrorSuppression = [] { log("clearLoadErrorSuppression"); };
    objects.loadPoolObjectInPlace = [](PoolObjectRecord*) -> KST::Object* {
        log("loadPoolObject");
        // Each failure uses up one count: with loadFailures at 2, two loads return null and the
        // third yields an object. The -1 in messages marks where a failure fell among the editor's
        // messages.
        if (globe().loadFailures > 0) {
            --globe().loadFailures;
            globe().messages.push_back(-1);
            return nullptr;
        }
        return newFakeObject();
    };
    objects.modelRadius = [](KST::Object*) { return 1234.5; };
    objects.destroySceneObject = [](KST::Object*) { log("destroySceneObject"); };
    setGlobeObjectServices(objects);
    CameraKeyViewServices keys{};
    keys.showCurrentCameraKey = [] { log("showCurrentCameraKey"); };
    setCameraKeyViewServices(keys);

    GlobeViewServices view{};
    view.getCameraViewpoint = [](double v[6]) {
        for (int i = 0; i < 6; ++i) v[i] = globe().viewpoint[i];
        return true;
    };
    view.setCameraViewpoint = [](const double v[6], int) {
        log("setCameraViewpoint");
        for (int i = 0; i < 6; ++i) globe().viewpoint[i] = v[i];
    };
    // Stores the viewpoint as given, without limiting it. Only the log entry tells it apart from
    // setCameraViewpoint.
    view.setViewpointClamped = [](const double v[6], int) {
        log("setViewpointClamped");
        for (int i = 0; i < 6; ++i) globe().viewpoint[i] = v[i];
    };
    view.setCurrentObject = [](KST::Object* o) { log(o ? "setCurrentObject" : "setCurrentObject(null)"); };
    view.setHighlightedObject = [](KST::Object* o) { log(o ? "setHighlightedObject" : "setHighlightedObject(null)"); };
    // World and screen coincide with the fake view: (longitude, latitude) in pixels.
    view.geoToWorld = [](double lat, double lon, double, double w[3]) {
        const FakeGlobe& g = globe();
        w[0] = (lon - g.lonOrigin) / g.degreesPerPixel;
        w[1] = (lat - g.latOrigin) / g.degreesPerPixel;
        w[2] = 0;
    };
    setGlobeViewServices(view);
}

// A fresh project (frame rate 25) with the fakes installed and route `route`
// current, holding the points (longitude, latitude) built as the editor does.
inline void startRoute(int route, const std::vector<std::pair<double, double>>& points, int stopoverMask = 0) {
    // Must precede the creation, which works on the current slot.
    projectHeader.currentSlot = route;
    createRouteObject(points[0].first, points[0].second, 0);
    for (size_t i = 1; i < points.size(); ++i) {
        // With mask 4, point 2 gives (4 >> 2) & 1 = 1 and point 1 gives 0. Bit 0 is not read, as
        // the loop starts at 1, and points from 31 on get kind 0, which keeps the shift within the
        // width of an int.
        const int kind = i < 31 ? (stopoverMask >> i) & 1 : 0;
        appendWaypoint(points[i].first, points[i].second, kind, 0, 0);
        globe().calls.push_back("append");
        // Adds the control point by hand, swapping the pair to latitude first. The last point gets
        // icon 8 and those before it icon 6, even where the mask makes them stopovers.
        fakeOf(route)->points.push_back({points[i].second, points[i].first, i + 1 == points.size() ? 8 : 6});
    }
}

}  // namespace scene_edit_test
