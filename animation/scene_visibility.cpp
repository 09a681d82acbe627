// Scene-object visibility and particle helpers: the horizon test, the head
// object in force on a route, hiding the others, particle restarts, position
// invalidation; and the serial index through which linked free objects and
// texts find their waypoint.
#include "animation/animation_internal.h"
#include "animation/posing_internal.h"

#include <cmath>

namespace {

// Decides which scene objects are seen and finds waypoints by serial. horizonLimit() turns the
// camera's place into a distance that withinHorizon() compares with an object's own distance, so
// one limit can serve a whole pass. buildSerialIndex() fills the hash table that lookUpSerial()
// probes, so it has to run again once waypoints or their serials change. modelWaypointAt() scans
// the current route for the head object in force; its two public wrappers differ in the HeadStand
// they pass, and hideInactiveHeadObjects() hides the head objects other than the index it is
// given.
constexpr double kEarthRadius = 6378137.0;

// One flat array holds the slots one after another, kMaxTrackPoints entries apart. Neither index
// is checked here, and the entry may be null.
WaypointRecord* recordOf(int slot, int i) { return waypointRecords[slot * kMaxTrackPoints + i]; }
int16_t headKindOf(int slot, int i) {
    const WaypointRecord* r = recordOf(slot, i);
    return r ? r->headObjectKind : int16_t(0);
}
int clampedCount(int16_t count, int capacity) { return count < 0 ? 0 : (count > capacity ? capacity : count); }

// Open-addressing table of serial -> (route, index); entries of older builds are empty.
struct SerialEntry {
    int32_t serial;
    // Matches gSerialBuild only for entries of the current build, so raising that counter empties
    // the table without clearing it.
    uint32_t build;
    int16_t route;
    int16_t index;
};
constexpr int kMaxSerialBits = 16;  // 65,536 slots: > 2 x the 25,000 waypoints of ten routes
SerialEntry gSerials[1 << kMaxSerialBits];
uint32_t gSerialBuild = 0;
int gSerialBits = 10;               // the table in use: at least twice the waypoints, small enough to stay in cache
uint32_t gSerialMask = (1u << 10) - 1;

// Multiplicative hash: the top gSerialBits bits of the 32-bit product, so the result is below the
// table size, for example 0 to 1,023 with 10 bits.
uint32_t serialSlot(int32_t serial) { return (uint32_t(serial) * 2654435761u) >> (32 - gSerialBits); }

}  // namespace

namespace pose {

HorizonLimit horizonLimit() {
    const anim::Viewpoint v = anim::cameraViewpoint();
    double d = 0, c = 0;
    // Without a measured distance the limit stays unknown, and withinHorizon() then lets objects
    // through.
    if (!animationServices().distanceFromCamera || !animationServices().distanceFromCamera(v.lat, v.lon, 0.0, &d, &c))
        return {false, 0};
    // 40680631590769 is kEarthRadius squared, so d = 0 gives H = 0.
    const double H = d * c + std::sqrt(d * d + (d * c) * (d * c) + 40680631590769.0) - kEarthRadius;
    // The limit grows with the square root of H in thousands: H = 4,000 gives 113,000 x 2 =
    // 226,000.
    return {true, 113000.0 * std::sqrt(H / 1000.0)};
}

bool withinHorizon(KST::Object* o, const HorizonLimit& h) {
    // Also guards the unchecked distanceFromCamera call below, since horizonLimit() reports a
    // known limit only after using that service.
    if (!h.known) return true;
    const double lat = sceneObjectServices().getLatitude ? sceneObjectServices().getLatitude(o) : 0.0;
    const double lon = sceneObjectServices().getLongitude ? sceneObjectServices().getLongitude(o) : 0.0;
    double D = 0, c = 0;
    if (!animationServices().distanceFromCamera(lat, lon, 0.0, &D, &c)) return true;
    return D < h.limit;
}

void buildSerialIndex() {
    if (++gSerialBuild == 0) {  // after 2^32 builds start the stamps afresh
        for (SerialEntry& e : gSerials) e.build = 0;
        gSerialBuild = 1;
    }
    int waypoints = 0;
    for (int r = 0; r < kRouteCount; ++r)
        if (routeObjects[r] && projectHeader.routeInUse[r] == 1) waypoints += trackCount(r);
    // Doubles from 1,024 slots until at least twice the waypoints fit: 600 waypoints need 1,200
    // slots, so 11 bits give 2,048. The free slots are what end the probe loops.
    gSerialBits = 10;
    while (gSerialBits < kMaxSerialBits && (1 << gSerialBits) < 2 * waypoints) ++gSerialBits;
    gSerialMask = (1u << gSerialBits) - 1;
    // Routes and waypoints are visited in ascending order, so a serial used twice resolves to the
    // lowest route, then the lowest index.
    for (int r = 0; r < kRouteCount; ++r) {
        if (!routeObjects[r] || projectHeader.routeInUse[r] != 1) continue;
        const int n = trackCount(r);
        for (int i = 0; i < n; ++i) {
            const WaypointRecord* rec = recordOf(r, i);
            if (!rec) continue;
            // Linear probing: step on from the hashed slot, wrapping by the mask, to a free slot
            // or the same serial. lookUpSerial() has to step the same way.
            uint32_t s = serialSlot(rec->serial);
            while (gSerials[s].build == gSerialBuild && gSerials[s].serial != rec->serial) s = (s + 1) & gSerialMask;
            if (gSerials[s].build == gSerialBuild) continue;  // the first waypoint with a serial wins
            gSerials[s] = {rec->serial, gSerialBuild, int16_t(r), int16_t(i)};
        }
    }
}

bool lookUpSerial(int32_t serial, int* route, int* index) {
    uint32_t s = serialSlot(serial);
    // A slot of an older build ends the search. The second test covers the time before the first
    // build, when zeroed entries would match a build number of 0.
    while (gSerials[s].build == gSerialBuild && gSerialBuild != 0) {
        if (gSerials[s].serial == serial) {
            *route = gSerials[s].route;
            *index = gSerials[s].index;
            return true;
        }
        s = (s + 1) & gSerialMask;
    }
    return false;
}

}  // namespace pose

bool isWithinHorizon(KST::Object* object) {
    if (!object) return false;
    // Measures the limit afresh for one object; for many objects take horizonLimit() once, as
    // updateWaypointMedia() does.
    return pose::withinHorizon(object, pose::horizonLimit());
}

namespace {

// Where the head stands for the scan below: whether the scan stops at the time, the
// stopover being handled and the head's phase there, and a running fade-out.
struct HeadStand {
    bool stopsAtTime;
    int32_t phase, secondHalf, stopIndex, fadeOut;
};

// Keeps the last waypoint of kind 1 or 2 as the result; kind 4 clears it and other kinds leave it
// in force. Kinds 1, 0, 4, 2 give 0, 0, -1, 3 in turn. Returns -1 when no head object is in force.
int32_t modelWaypointAt(double time, const HeadStand& at) {
    const int slot = projectHeader.currentSlot;
    if (slot < 0 || slot >= kRouteCount) return -1;
    const int n = trackCount(slot);
    const Key* keys = trackSlots[slot].channels[kChLongitude].keys;
    int32_t result = -1;
    for (int i = 0; i < n; ++i) {
        // Relies on key times in ascending order; a key exactly at the time still counts.
        if (at.stopsAtTime && time < keys[i].time) break;
        const int16_t kind = headKindOf(slot, i);
        if (kind == 4) {
            // While a fade-out runs, the earlier object stays in force past the kind 4 waypoint.
            if (!(at.stopsAtTime && at.fadeOut != 0)) result = -1;
        } else if (kind == 1 || kind == 2) {
            // The stopover being handled takes over only in phase 2, or in phase 0 with secondHalf
            // 1; until then the earlier object stays. Waypoint 0 has no earlier one and is exempt.
            if (!at.stopsAtTime || at.phase == 2 || (at.phase == 0 && at.secondHalf == 1) || i != at.stopIndex ||
                i == 0)
                result = i;
        }
    }
    return result;
}

}  // namespace

int32_t activeModelWaypointAt(double time) {
    const FramePose& fp = framePose();
    // Outside a sequence render the scan runs over the whole route, so the result no longer
    // depends on the time.
    const bool sequence = fp.sequenceRenderActive == 1;
    return modelWaypointAt(time, {sequence, fp.routeHeadPhase, fp.staySecondHalf, fp.currentStopIndex, fp.fadeOutState});
}

int32_t headObjectWaypointAt(double time) {
    // Departing from the stopover at the time: its own object has taken over, no fade-out runs.
    return modelWaypointAt(time, {true, 2, 0, -1, 0});
}

// With active -1 the head objects of kinds 1 and 2 are all hidden. The active one is left as it
// is, not shown here.
void hideInactiveHeadObjects(int32_t active) {
    const int slot = projectHeader.currentSlot;
    if (slot < 0 || slot >= kRouteCount) return;
    const int n = trackCount(slot);
    for (int i = 0; i < n; ++i) {
        const int16_t kind = headKindOf(slot, i);
        KST::Object* o = headObjectNodes[slot * kMaxTrackPoints + i];
        if ((kind != 1 && kind != 2) || i == active || !o) continue;
        pose::setShown(o, false);
        if (kind == 1) pose::freezeParticles(o);
    }
}

void resetParticleSystems() {
    const int objects = clampedCount(projectHeader.freeObjectCount, kMaxFreeObjects);
    // Free objects are picked by kind 0, but the waypoint objects below by kind 1.
    for (int i = 0; i < objects; ++i)
        if (FreeObjectSceneNodes[i] && freeObjectRecords[i].objectKind == 0) pose::resetParticles(FreeObjectSceneNodes[i]);
    for (int r = 0; r < kRouteCount; ++r) {
        const int n = trackCount(r);
        for (int j = 0; j < n; ++j) {
            const WaypointRecord* rec = recordOf(r, j);
            if (!rec) continue;
            const int k = r * kMaxTrackPoints + j;
            if (stopoverObjectNodes[k] && rec->stopoverObjectKind == 1) pose::resetParticles(stopoverObjectNodes[k]);
            if (headObjectNodes[k] && rec->headObjectKind == 1) pose::resetParticles(headObjectNodes[k]);
        }
    }
}

void invalidateObjectPositions() {
    void (*invalidate)(KST::Object*) = sceneObjectServices().invalidatePosition;
    if (!invalidate) return;
    const int objects = clampedCount(projectHeader.freeObjectCount, kMaxFreeObjects);
    const int texts = clampedCount(projectHeader.freeTextCount, kMaxFreeTexts);
    for (int i = 0; i < objects; ++i)
        if (FreeObjectSceneNodes[i]) invalidate(FreeObjectSceneNodes[i]);
    for (int i = 0; i < texts; ++i)
        if (FreeTextSceneNodes[i]) invalidate(FreeTextSceneNodes[i]);
    for (int r = 0; r < kRouteCount; ++r) {
        // Runs to the capacity, not to trackCount(), so records beyond the current count are
        // reached too.
        for (int j = 0; j < kMaxTrackPoints; ++j) {
            const int k = r * kMaxTrackPoints + j;
            if (!waypointRecords[k]) continue;
            KST::Object* objects3[] = {headObjectNodes[k], stopoverObjectNodes[k], textNodes[k]};
            for (KST::Object* o : objects3)
                if (o) invalidate(o);
        }
    }
}
