/*
 * Stands in for the services the project model calls and puts the global project state back to a
 * known start. Installing the fakes empties one shared log; from then on each faked service that
 * acts appends its name, and often its arguments, to it, so tests can check which calls were made
 * and in what order. The objects and routes handed out are bare addresses used as identities, with
 * nothing behind them to read. Resetting the project leaves the installed services in place, and
 * routes are built with the real editing operations, so those may log calls too.
 */
#include "fakes.h"

#include "project/globe_objects.h"
#include "project/globe_view.h"

#include <cstring>

// The elements matter for their addresses alone: a fake turns a pointer back into its index by
// subtracting the array's start.
int fakeSceneObjects[64];
static int fakeRouteObjects[kRouteCount];

KST::Object* fakeObject(int i) { return reinterpret_cast<KST::Object*>(&fakeSceneObjects[i]); }
KST::Itinerary* fakeRoute(int i) { return reinterpret_cast<KST::Itinerary*>(&fakeRouteObjects[i]); }

static ServiceLog gLog;
// Not reset when the fakes are installed again, so a style handle is not reused within one run.
static int gStyleCounter = 0;

// Matches by prefix, so "setControlPoint" also counts the setControlPointIcon calls; pass
// "setControlPoint(" to count the first kind alone.
int ServiceLog::count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

static void log(const std::string& s) { gLog.calls.push_back(s); }

// The log is cleared by assignment and stays the same object, so a reference from an earlier call
// remains valid but sees its entries vanish. Fields such as messageResult and haveMapDescription
// go back to their defaults too, so set them after this call.
ServiceLog& installFakeServices() {
    gLog = ServiceLog{};
    ProjectServices s{};
    s.clearElevationCacheState = [] { log("clearElevationCacheState"); };
    s.clearGroundHeightRequests = [] { log("clearGroundHeightRequests"); };
    s.invalidateRouteGeometry = [] { log("invalidateRouteGeometry"); };
    s.findMapDescription = [](const char16_t* name, MapLayerSettings* out) {
        log("findMapDescription");
        // The call is logged before this check, so failed lookups are counted as well. On a miss
        // `out` is left untouched.
        if (!gLog.haveMapDescription || std::u16string(name) != gLog.mapDescription.name) return false;
        *out = gLog.mapDescription;
        return true;
    };
    s.setControlPoint = [](KST::Itinerary*, int i, double, double, int icon, float) {
        log("setControlPoint(" + std::to_string(i) + "," + std::to_string(icon) + ")");
    };
    s.setControlPointIcon = [](KST::Itinerary*, int i, int icon) {
        log("setControlPointIcon(" + std::to_string(i) + "," + std::to_string(icon) + ")");
    };
    s.removeControlPoint = [](KST::Itinerary*, int i) {
        log("removeControlPoint(" + std::to_string(i) + ")");
        return true;
    };
    s.selectControlPoint = [](KST::Itinerary*, int i) { log("selectControlPoint(" + std::to_string(i) + ")"); };
    s.clearCurve = [](KST::Itinerary*) { log("clearCurve"); };
    s.buildItineraryStyle = [](const RouteStyleDesc& st, int prefix) {
        gLog.styles.push_back(st);
        gLog.stylePrefixes.push_back(prefix);
        log("buildItineraryStyle(" + std::to_string(st.styleId) + ")");
        // Yields 16, 32, 48 and so on: distinct, non-null handles that can be compared but must
        // not be dereferenced.
        return reinterpret_cast<osg::Node*>(size_t(++gStyleCounter) * 16);
    };
    s.releaseItineraryStyle = [](osg::Node*) {
        log("releaseItineraryStyle");
        return 1;
    };
    s.gfxFolder = [] { return "/data/gfx/"; };
    s.regenerateCameraTrack = [] { log("regenerateCameraTrack"); };
    s.rebuildRouteObject = [](int r) { log("rebuildRouteObject(" + std::to_string(r) + ")"); };
    s.buildRouteSceneObjects = [](int r) { log("buildRouteSceneObjects(" + std::to_string(r) + ")"); };
    s.deleteCurrentRouteObject = [] { log("deleteCurrentRouteObject"); };
    s.resetSettingsMemory = [](uint32_t m) { log("resetSettingsMemory(" + std::to_string(m) + ")"); };
    s.setSelectedPointIndex = [](int i) { log("setSelectedPointIndex(" + std::to_string(i) + ")"); };
    s.invalidatePreview = [] { log("invalidatePreview"); };
    s.refreshPreviewFrame = [] { log("refreshPreviewFrame"); };
    s.drawTimeLabel = [] { log("drawTimeLabel"); };
    s.redrawTimelineBar = [] { log("redrawTimelineBar"); };
    s.setChoiceValue = [](int c, int v) {
        log("setChoiceValue(" + std::to_string(c) + "," + std::to_string(v) + ")");
    };
    s.clearShellTextBuffer = [] { log("clearShellTextBuffer"); };
    s.showMessage = [](int id, int flags) {
        log("showMessage(" + std::to_string(id) + "," + std::to_string(flags) + ")");
        // The test picks the answer to the message through messageResult; it is 0 unless set.
        return gLog.messageResult;
    };
    s.recordUndo = [](int code) { log("recordUndo(" + std::to_string(code) + ")"); };
    s.uiText = nullptr;
    setProjectServices(s);
    // Scene objects: destroying and restyling are logged; the other entries stay the fakes that made
    // the objects (undo's, the loader's).
    GlobeObjectServices objects = globeObjectServices();
    // fakeObject(20) is logged as 20. The subtraction has a meaning only for pointers into
    // fakeSceneObjects, so objects made elsewhere must not reach this fake or the next one.
    objects.destroySceneObject = [](KST::Object* o) {
        log("destroySceneObject(" + std::to_string(reinterpret_cast<int*>(o) - fakeSceneObjects) + ")");
    };
    objects.setTextFont = [](KST::Object* o, const char* path) {
        log("setTextFont(" + std::to_string(reinterpret_cast<int*>(o) - fakeSceneObjects) + "," + path + ")");
    };
    setGlobeObjectServices(objects);
    // The view's selection logs here unless fakes of their own (undo's) already hold it.
    GlobeViewServices view = globeViewServices();
    // Only setCurrentObject is checked, and it decides for both entries. On a second install the
    // lambdas from the first are found here and kept; they still write to the current log because
    // it is a static object.
    if (!view.setCurrentObject) {
        view.setCurrentObject = [](KST::Object* o) { log(o ? "setCurrentObject" : "setCurrentObject(null)"); };
        view.setHighlightedObject = [](KST::Object* o) {
            log(o ? "setHighlightedObject" : "setHighlightedObject(null)");
        };
    }
    setGlobeViewServices(view);
    return gLog;
}

// Puts the project globals listed here back to a start state, since they outlive a single test.
// State outside this list, such as systemFontFolder, has to be restored by the test that changes
// it.
void resetProjectForTest(double fps, uint8_t easyAssist) {
    freeAllTrackRecords();
    freeAllKeyThumbnails();
    std::memset(trackSlots, 0, sizeof trackSlots);
    std::memset(pointPositions, 0, sizeof pointPositions);
    std::memset(cameraKeySelected, 0, sizeof cameraKeySelected);
    std::memset(stopoverObjectNodes, 0, sizeof stopoverObjectNodes);
    std::memset(headObjectNodes, 0, sizeof headObjectNodes);
    std::memset(textNodes, 0, sizeof textNodes);
    std::memset(freeObjectRecords, 0, sizeof freeObjectRecords);
    std::memset(freeTextRecords, 0, sizeof freeTextRecords);
    std::memset(FreeObjectSceneNodes, 0, sizeof FreeObjectSceneNodes);
    std::memset(FreeTextSceneNodes, 0, sizeof FreeTextSceneNodes);
    // Both values are put in the header before the defaults are applied, so resetProjectDefaults
    // runs with them in place.
    projectHeader.frameRate = fps;
    projectHeader.easyAssist = easyAssist;
    resetProjectDefaults();
    projectModelSettings = ProjectModelSettings{};
    cameraEditValues = CameraEditValues{};
    gpsImportRunning = 0;
    fullRenderActive = 0;
}

void makeRoute(int route, const std::vector<std::pair<double, double>>& points) {
    // The waypoint operations take no route number and work on the current slot, so the slot is
    // switched for the loop and restored at the end.
    const int saved = projectHeader.currentSlot;
    projectHeader.currentSlot = route;
    for (size_t i = 0; i < points.size(); ++i) {
        // The first point goes in by an insert at index 0 and the rest are appended behind it,
        // which gives the order of `points` on an empty route.
        if (i == 0)
            insertWaypoint(0, points[i].first, points[i].second, 0);
        else
            appendWaypoint(points[i].first, points[i].second, 0, 0, 0);
    }
    // Reached for an empty list as well, so makeRoute(r, {}) gives a route that is in use but has
    // no points.
    projectHeader.routeInUse[route] = 1;
    routeObjects[route] = fakeRoute(route);
    projectHeader.currentSlot = saved;
}
