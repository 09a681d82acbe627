// Waypoint editing of the current route: insert, append, delete and the
// search by serial number. Every per-point table moves with the keys.
#include "project/globe_objects.h"
#include "project/project_internal.h"

#include <cmath>

namespace {

// Values of a new point's keys; channel 0/1 kinds are set by the caller.
void writeNewPointKeys(int slot, int index, double time, double longitude, double latitude) {
    // Each channel gets a key at this index with the same time, so one index means the same point
    // in all channels. Resetting the key first keeps nothing of its former contents.
    for (int c = 0; c < kKeyChannelCount; ++c) {
        Key& k = trackSlots[slot].channels[c].keys[index];
        k = Key{};
        k.time = time;
    }
    KeyChannel* ch = trackSlots[slot].channels;
    ch[kChLongitude].keys[index].value = longitude;
    ch[kChLatitude].keys[index].value = latitude;
    ch[kChViewLongitude].keys[index].value = longitude;
    ch[kChViewLatitude].keys[index].value = latitude;
    ch[kChRange].keys[index].value = 1000000.0;
    ch[kChRange].keys[index].kind = 3;
    ch[kChHeadSize].keys[index].value = 100.0;
}

void setPositionKind(int slot, int index, int32_t kind) {
    trackSlots[slot].channels[kChLongitude].keys[index].kind = kind;
    trackSlots[slot].channels[kChLatitude].keys[index].kind = kind;
}

void setWaypointDefaults(WaypointRecord* r, int pointKind) {
    // The general defaults come first so that the values set below have the last word.
    setNewRecordDefaults(r, pointKind);
    r->flightAltitude = 100;
    r->legDuration = 25;
    r->stageEnd = 0;
    r->dayMinute = projectHeader.routeDayMinute;
    r->dayOfYear = projectHeader.routeDayOfYear;
    r->year = projectHeader.routeDateYear;
}

// The service is an optional callback; without one, nothing is done.
void invalidateCurrentRoute() {
    if (projectServices().invalidateRouteGeometry) projectServices().invalidateRouteGeometry();
}

}  // namespace

// Keeps the stored longitude within 180 degrees of the previous point's.
double continueLongitude(double previous, double longitude) {
    // b holds the whole turns of the previous longitude, and one more turn is added or removed
    // when the gap reaches 180. After 170, a longitude of -170 has d = 340 and becomes 190; after
    // 370, a longitude of 5 becomes 365. One turn is enough for input between -180 and 180.
    const double b = 360.0 * std::trunc(previous / 360.0);
    const double d = (previous - b) - longitude;
    if (d >= 180.0)
        longitude += 360.0;
    else if (d <= -180.0)
        longitude -= 360.0;
    return longitude + b;
}

// An index equal to the count adds the point at the end, and this also works on an empty route.
// Returns 1 on success and 0 with the route unchanged.
int insertWaypoint(int index, double longitude, double latitude, int pointKind) {
    const int slot = currentSlotIndex();
    const int n = trackCount(slot);
    if (n >= kMaxTrackPoints || index == -1) return 0;
    if (index < 0 || index > n) return 0;
    // The record is obtained before any table is touched, so a failure here leaves nothing half
    // done.
    WaypointRecord* r = newWaypointRecord();
    if (!r) return 0;
    invalidateCurrentRoute();
    const int base = slotBase(slot);
    // The gap must be open before the entries at index are written, otherwise the record of the
    // point now there would be overwritten.
    openPointGap(slot, index);
    setTrackCount(slot, n + 1);
    projectHeader.currentPoint[slot] = index;
    waypointRecords[base + index] = r;
    // A new point has no scene objects yet. A pointer left here would make deleteWaypoint destroy
    // an object this point does not own.
    stopoverObjectNodes[base + index] = headObjectNodes[base + index] = textNodes[base + index] = nullptr;
    writeNewPointKeys(slot, index, 0.0, longitude, latitude);
    setPositionKind(slot, index, projectHeader.smoothRouteDefault == 1 ? 3 : 0);
    setWaypointDefaults(r, pointKind);
    shiftStageBoundariesUp();
    return 1;
}

int appendWaypoint(double longitude, double latitude, int pointKind, int16_t importStop,
                   int16_t isEndPoint) {
    if (importStop == 1) pointKind = 1;
    const int slot = currentSlotIndex();
    const int n = trackCount(slot);
    // At least one point must exist, because the longitude is continued from key n - 1. A first
    // point can come through insertWaypoint.
    if (n >= kMaxTrackPoints || n <= 0) return 0;
    WaypointRecord* r = newWaypointRecord();
    if (!r) return 0;
    const int base = slotBase(slot);
    waypointRecords[base + n] = r;
    invalidateCurrentRoute();
    projectHeader.currentPoint[slot] = n;
    setTrackCount(slot, n + 1);
    const double previous = trackSlots[slot].channels[kChLongitude].keys[n - 1].value;
    // Keeps the line from running round the globe when a route crosses the 180 degree meridian.
    longitude = continueLongitude(previous, longitude);
    writeNewPointKeys(slot, n, kTrackLength, longitude, latitude);
    bool curve;
    // During a GPS import the import settings decide the curve, with option 0 meaning curved;
    // otherwise the project default does.
    if (gpsImportRunning == 1) {
        const uint8_t option = importStop == 1 ? projectModelSettings.gpsImportStagePoints
                                               : projectModelSettings.gpsImportLine;
        curve = option == 0;
    } else {
        curve = projectHeader.smoothRouteDefault == 1;
    }
    r->curvePoint = curve ? 1 : 0;
    setPositionKind(slot, n, curve ? 3 : 0);
    setWaypointDefaults(r, pointKind);
    // The imported stay is written after the defaults so that they cannot replace it.
    if (importStop == 1 && projectModelSettings.gpsStopTimesOn == 1) {
        const int32_t frames = isEndPoint ? projectModelSettings.gpsStopFramesEnd
                                          : projectModelSettings.gpsStopFramesStopover;
        r->stay = uint16_t(frames & 0xFFFF);
    }
    shiftStageBoundariesUp();
    return 1;
}

void deleteWaypoint(int index) {
    const int slot = currentSlotIndex();
    const int n = trackCount(slot);
    if (n < 1 || index < 0 || index >= n) return;
    invalidateCurrentRoute();
    const int base = slotBase(slot);
    // The objects and the record at index must go before closePointGap, which moves the later
    // points; afterwards this index no longer stands for the deleted point.
    KST::Object** tables[3] = {stopoverObjectNodes + base, textNodes + base, headObjectNodes + base};
    for (KST::Object** t : tables) {
        if (t[index] && globeObjectServices().destroySceneObject) globeObjectServices().destroySceneObject(t[index]);
        t[index] = nullptr;
    }
    freeWaypointRecord(waypointRecords[base + index]);
    waypointRecords[base + index] = nullptr;
    closePointGap(slot, index);
    setTrackCount(slot, n - 1);
    // The point before the deleted one becomes current; deleting point 0 leaves -1.
    projectHeader.currentPoint[slot] = index - 1;
    shiftStageBoundariesDown();
    // Comes last so that the calculation sees the reduced count and the closed tables.
    recalculateAllTracks();
}

namespace {
// Route and index of the point with this serial, searching routes in order.
bool findBySerial(int serial, int* route, int* index) {
    for (int r = 0; r < kRouteCount; ++r) {
        if (!routeObjects[r] || projectHeader.routeInUse[r] != 1) continue;
        const int n = trackCount(r);
        for (int i = 0; i < n; ++i) {
            const WaypointRecord* rec = recordAt(r, i);
            if (rec && rec->serial == serial) {
                *route = r;
                *index = i;
                return true;
            }
        }
    }
    // The outputs stay unwritten here, so callers may read them only after a true result. Both
    // functions below return -1 instead.
    return false;
}
}  // namespace

int findWaypointIndexBySerial(int serial) {
    int r, i;
    return findBySerial(serial, &r, &i) ? i : -1;
}

int findRouteIndexBySerial(int serial) {
    int r, i;
    return findBySerial(serial, &r, &i) ? r : -1;
}
