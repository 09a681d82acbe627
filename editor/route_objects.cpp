// Route objects: a route started from its first waypoint, the objects rebuilt
// from the project tables, a route deleted with its object and data, and the
// marking of the edited route.
#include "editor/route_objects.h"

#include "editor/scene_edit_internal.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "project/globe_objects.h"
#include "project/globe_view.h"
#include "project/project.h"

#include <string>

using namespace scene_edit;

// ---- Point icons ------------------------------------------------------------------------

const char* const kPointIconFiles[13] = {
    "none.png",
    "waypoint_blue.png", "stopoverpoint_blue.png", "startpoint_blue.png", "endpoint_blue.png",
    "startpoint_normal.png", "startpoint_selected.png", "waypoint_normal.png", "waypoint_selected.png",
    "stopoverpoint_normal.png", "stopoverpoint_selected.png", "endpoint_normal.png", "endpoint_selected.png",
};

namespace {

// Normal and selected file of each icon id (indexes into kPointIconFiles).
constexpr int kIconFileIndex[kPointIconCount][2] = {
    {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12},
};
static_assert(sizeof kIconFileIndex / sizeof kIconFileIndex[0] == kPointIconCount, "one pair per icon id");

constexpr double kRouteAltitudeM = 300.0;
constexpr float kRouteColour[4] = {1.0f, 1.0f, 0.0f, 1.0f};
// Only writeFirstKeys uses this, as the value of the first key in the range channel. Unlike the
// position keys, that key is given kind 3 whether or not the point is angular.
constexpr double kFirstRangeKey = 1000000.0;

// The folder's slash is added only when it is absent, so "gfx" and "gfx/" both give
// "gfx/none.png". Without the service, or with a null or empty folder, the bare file name is
// returned.
std::string gfxPath(const char* file) {
    const char* folder = projectServices().gfxFolder ? projectServices().gfxFolder() : nullptr;
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + file;
}

// The nine icon pairs, by full path, and the route object's altitude and colour.
void prepareRouteObject(KST::Itinerary* object) {
    // Both callers prepare the object before they append its first control point, because a point
    // names its icon only by id. The path strings are temporaries, so the pointers handed to the
    // service are valid only during the call.
    if (sceneEditServices().registerPointIcon)
        for (int icon = 0; icon < kPointIconCount; ++icon)
            sceneEditServices().registerPointIcon(icon, gfxPath(pointIconFile(icon, false)).c_str(),
                                    gfxPath(pointIconFile(icon, true)).c_str());
    if (sceneEditServices().setRouteLook) sceneEditServices().setRouteLook(object, kRouteAltitudeM, kRouteColour);
}

// A null object or an unset service makes this a no-op, so callers can pass what they have.
void setMarked(KST::Itinerary* object, bool on) {
    if (object && sceneEditServices().setRouteMarked) sceneEditServices().setRouteMarked(object, on);
}

// The GPS-import rule of the first waypoint: angular corner and curve keys, stay.
struct FirstPointRule {
    // 1 makes the waypoint a corner: it goes into the record's curvePoint and turns the position
    // keys to kind 3.
    int16_t angular = 0;
    uint16_t stay = 0;
};
// Outside a running GPS import both values stay 0. During one, a stage point (mark 1) takes its
// stay and corner from the stage settings, while other points get only a corner, decided by
// gpsImportLine.
FirstPointRule firstPointRule(int16_t mark) {
    FirstPointRule rule;
    if (gpsImportRunning != 1) return rule;
    const ProjectModelSettings& s = projectModelSettings;
    if (mark == 1) {
        if (s.gpsStopTimesOn == 1) {
            // A negative setting stands for the rounded frame rate, that is one second: -1 at 25
            // frames per second gives a stay of 25, while 0 stays 0 and 40 stays 40.
            const int32_t frames = programSettings.gpsStopFrames[0];
            rule.stay = uint16_t(frames < 0 ? roundedFrameRate() : frames);
        }
        if (s.gpsImportStagePoints == 0) rule.angular = 1;
    } else if (s.gpsImportLine == 0) {
        rule.angular = 1;
    }
    return rule;
}

// Sets the record's starting values only. The position lives in the keys that writeFirstKeys
// fills, and the caller puts the record into the route's table.
void fillFirstWaypoint(WaypointRecord& w, const FirstPointRule& rule) {
    const ProjectHeader& h = projectHeader;
    w.pointKind = 1;
    w.curvePoint = rule.angular;
    w.stay = rule.stay;
    w.flightAltitude = 100;
    w.lineSwitch = 1;
    w.transportCategory = 0;
    w.lineOn = 1;
    w.lineSize = 1000;
    w.stopoverObjectKind = 0;
    w.stopoverObjectSize = 100;
    // The record takes the current number and the header moves on by one, so the next waypoint to
    // draw from this counter gets a different serial.
    w.serial = projectHeader.nextSerial++;
    w.objectFadeIn = 25, w.objectStop = 50, w.objectFadeOut = 25;
    w.headOption912 = 1;
    w.textOption2146 = 1;
    w.textFadeIn = 25, w.textStop = 50, w.textFadeOut = 25;
    w.departurePause = 0, w.arrivalPause = 0;
    w.legDuration = 0;
    w.stageEnd = 0, w.keyCurve = 0;
    w.dayMinute = h.routeDayMinute;
    w.dayOfYear = h.routeDayOfYear;
    w.zero2296 = 0;
    w.year = h.routeDateYear;
}

// Leaves each channel of the route with exactly one key, matching the single waypoint. Keys are
// blanked first, so the channels not named below start from a default key and nothing of an
// earlier route remains in slot 0.
void writeFirstKeys(int r, double longitude, double latitude, int16_t angular) {
    TrackSlot& t = trackSlots[r];
    for (KeyChannel& c : t.channels) {
        c.count = 1;
        c.keys[0] = Key{};
    }
    // The corner applies to the route's own longitude and latitude. The view channels start at the
    // same place but keep the kind of a blank key.
    const int32_t positionKind = angular ? 3 : 0;
    t.channels[kChLongitude].keys[0].value = longitude;
    t.channels[kChLongitude].keys[0].kind = positionKind;
    t.channels[kChLatitude].keys[0].value = latitude;
    t.channels[kChLatitude].keys[0].kind = positionKind;
    t.channels[kChViewLongitude].keys[0].value = longitude;
    t.channels[kChViewLatitude].keys[0].value = latitude;
    t.channels[kChRange].keys[0].value = kFirstRangeKey;
    t.channels[kChRange].keys[0].kind = 3;
}

// The current route (r) deleted with its object and data; `toRoute0` makes
// route 0 current afterwards (a deletion before a new start keeps r).
void deleteRouteOf(int r, bool toRoute0) {
    // Without a route object nothing at all is cleared, neither keys, records nor routeInUse.
    // Callers that need empty tables in that case must free them themselves, as createRouteObject
    // does.
    KST::Itinerary* object = routeObjects[r];
    if (!object) return;
    clearViewSelection();
    ProjectHeader& h = projectHeader;
    const int16_t tenSeconds = tenSecondsOfFrames();
    for (int j = 0; j < kMaxStages; ++j) {
        h.stageDuration[r][j] = tenSeconds;
        for (int c = 0; c < 16; ++c) h.stageName[r][j][c] = 0;
    }
    defaultStageName(h.stageName[r][0], 1);
    h.stageCount[r] = 1;
    h.currentStage[r] = 0;
    // clearStageBoundaries and the geometry call take no route, so r is made the current slot
    // while the route's data is taken down, and the saved slot is put back afterwards.
    const int32_t saved = h.currentSlot;
    h.currentSlot = r;
    clearStageBoundaries();
    removeRouteSceneObjects(r);
    freeTrackRecords(r);
    for (KeyChannel& c : trackSlots[r].channels) c.count = 0;
    if (projectServices().invalidateRouteGeometry) projectServices().invalidateRouteGeometry();
    h.currentSlot = saved;
    if (sceneEditServices().removeAndDeleteObject)
        sceneEditServices().removeAndDeleteObject(reinterpret_cast<KST::Object*>(object));
    routeObjects[r] = nullptr;
    h.currentPoint[r] = 0;
    h.routeInUse[r] = 0;
    if (toRoute0) h.currentSlot = 0;
    // Runs for both values of toRoute0. If route 0 has no object the argument is null and every
    // route ends up unmarked, so a caller that keeps another route current has to mark it again.
    highlightRouteObject(routeObjects[0]);
}

// The route object of route r from its tables; false when it could not be made.
bool buildRouteObjectFromTables(int r) {
    // When no object can be made, the tables and routeObjects[r] are left untouched.
    KST::Itinerary* object = sceneEditServices().createItinerary ? sceneEditServices().createItinerary() : nullptr;
    if (!object) return false;
    routeObjects[r] = object;
    prepareRouteObject(object);
    const int count = trackCount(r);
    const TrackSlot& t = trackSlots[r];
    for (int j = 0; j < count; ++j) {
        // The place in the route outranks the point's kind. Four waypoints of kinds 0, 1, 0, 1 get
        // start, stopover, waypoint and end icons, and a lone waypoint gets the start icon because
        // j == 0 is tested first. A missing record counts as a plain waypoint.
        const WaypointRecord* w = trackRecord(r, j);
        const int icon = j == 0 ? kIconStart : j == count - 1 ? kIconEnd
                                           : (w && w->pointKind != 0) ? kIconStopover : kIconWaypoint;
        if (sceneEditServices().appendControlPoint)
            sceneEditServices().appendControlPoint(object, t.channels[kChLatitude].keys[j].value,
                                     t.channels[kChLongitude].keys[j].value, icon);
    }
    const int current = currentWaypointOf(r);
    if (current >= 0 && projectServices().selectControlPoint) projectServices().selectControlPoint(object, current);
    if (globeObjectServices().addObject) globeObjectServices().addObject(reinterpret_cast<KST::Object*>(object));
    setMarked(object, r == projectHeader.currentSlot);
    return true;
}

}  // namespace

const char* pointIconFile(int icon, bool selected) {
    // Ids 0 to 4 have the same file for both states. For example, icon 5 selected looks up index
    // 6, "startpoint_selected.png".
    if (icon < 0 || icon >= kPointIconCount) return nullptr;
    return kPointIconFiles[kIconFileIndex[icon][selected ? 1 : 0]];
}

// ---- Routes --------------------------------------------------------------------------------

KST::Itinerary* createRouteObject(double longitude, double latitude, int16_t stagePointMark) {
    const int r = currentRouteIndex();
    if (r < 0) return nullptr;
    // The old route goes before the new object is requested, so a null result after this point
    // does not bring it back.
    deleteRouteOf(r, false);
    KST::Itinerary* object = sceneEditServices().createItinerary ? sceneEditServices().createItinerary() : nullptr;
    if (!object) return nullptr;
    // The record is obtained before any table is written, so if it fails only the new object has
    // to be removed.
    WaypointRecord* first = newWaypointRecord();
    if (!first) {
        if (sceneEditServices().removeAndDeleteObject)
            sceneEditServices().removeAndDeleteObject(reinterpret_cast<KST::Object*>(object));
        return nullptr;
    }
    ProjectHeader& h = projectHeader;
    routeObjects[r] = object;
    h.routeInUse[r] = 1;
    h.currentPoint[r] = 0;
    prepareRouteObject(object);
    setMarked(object, true);
    if (sceneEditServices().appendControlPoint)
        sceneEditServices().appendControlPoint(object, latitude, longitude, kIconStart);
    const FirstPointRule rule = firstPointRule(stagePointMark);
    writeFirstKeys(r, longitude, latitude, rule.angular);
    // A route in use without an object (a failed rebuild) may still hold records.
    freeTrackRecords(r);
    fillFirstWaypoint(*first, rule);
    // Waypoint tables are flat, with kMaxTrackPoints slots per route, so waypoint i of route r
    // sits at r * kMaxTrackPoints + i. The new first waypoint has no scene nodes yet, hence the
    // nulls.
    const int base = r * kMaxTrackPoints;
    waypointRecords[base] = first;
    headObjectNodes[base] = stopoverObjectNodes[base] = textNodes[base] = nullptr;
    h.currentPoint[r] = 0;
    highlightRouteObject(object);
    if (globeObjectServices().addObject) globeObjectServices().addObject(reinterpret_cast<KST::Object*>(object));
    shiftStageBoundariesUp();
    return object;
}

void rebuildAllRouteObjects() {
    // For each route that has an object this also empties its keys and clears routeInUse. The loop
    // below therefore rebuilds only routes whose tables were filled while they had no object, as
    // after loading.
    deleteAllRouteObjects();
    for (int r = 0; r < kRouteCount; ++r)
        if (projectHeader.routeInUse[r] == 1) buildRouteObjectFromTables(r);
    const int c = currentRouteIndex();
    highlightRouteObject(c >= 0 ? routeObjects[c] : nullptr);
}

void rebuildRouteObject(int route) {
    // A route that already has an object is left alone, since building again would overwrite the
    // only pointer to it here.
    if (route < 0 || route >= kRouteCount || routeObjects[route]) return;
    if (projectHeader.routeInUse[route] == 1) buildRouteObjectFromTables(route);
}

void deleteAllRouteObjects() {
    const int32_t saved = projectHeader.currentSlot;
    for (int r = 0; r < kRouteCount; ++r) deleteRouteOf(r, false);
    projectHeader.currentSlot = saved;
}

void deleteCurrentRouteObject() {
    const int r = currentRouteIndex();
    if (r >= 0) deleteRouteOf(r, true);
}

KST::Itinerary* currentRouteObject() {
    const int r = currentRouteIndex();
    return r >= 0 ? routeObjects[r] : nullptr;
}

// ---- Marking ------------------------------------------------------------------------------------

void highlightRouteObject(KST::Itinerary* object) {
    // Each existing object gets an explicit on or off, so a mark left by an earlier call cannot
    // remain beside the new one.
    for (int r = 0; r < kRouteCount; ++r)
        if (routeObjects[r]) setMarked(routeObjects[r], object && routeObjects[r] == object);
}

void highlightRoute(int route) {
    for (int r = 0; r < kRouteCount; ++r)
        if (routeObjects[r]) setMarked(routeObjects[r], r == route);
}

void setRouteMarkersShown(int on) {
    for (int r = 0; r < kRouteCount; ++r)
        if (routeObjects[r]) setMarked(routeObjects[r], on != 0);
}

// Sets just these four entries and leaves the others in both tables as they are.
void fillRouteObjectServices(ProjectServices& project, ProjectFileServices& files) {
    project.rebuildRouteObject = &rebuildRouteObject;
    project.deleteCurrentRouteObject = &deleteCurrentRouteObject;
    files.deleteAllRouteObjects = &deleteAllRouteObjects;
    files.rebuildAllRouteObjects = &rebuildAllRouteObjects;
}
