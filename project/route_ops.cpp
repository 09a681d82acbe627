// Whole-route operations: reversal (true to route or mirrored) and copy or
// shift into an empty route slot.
#include "project/project_internal.h"
#include "project/globe_view.h"

#include <memory>
#include <new>

namespace {

// Copies the bytes [from, to) of one record into another.
void copyBytes(WaypointRecord* dst, const WaypointRecord* src, size_t from, size_t to) {
    std::memcpy(reinterpret_cast<uint8_t*>(dst) + from, reinterpret_cast<const uint8_t*>(src) + from, to - from);
}

// Byte ranges of a record's groups: [begin, end) offsets.
struct Range { size_t from, to; };

// Point group without the ease fields (those swap), the stopover object and text.
const Range kPointGroup[] = {
    {2, 4}, {4, 6}, {8, 10}, {28, 30}, {32, 48}, {48, 50}, {52, 56}, {56, 60}, {60, 300},
    {304, 360}, {360, 370}, {370, 890}, {1676, 1678}, {1680, 2094}, {2096, 2144}, {2144, 2160},
    {2160, 2172}, {2188, 2192}, {2192, 2193}, {2198, 2210}, {2210, 2222}, {2254, 2274}, {2274, 2294},
};
// Head-object group (channels 8..14 and the scene entry go with it).
const Range kHeadGroup[] = {
    {0, 2}, {10, 12}, {13, 14}, {21, 24}, {890, 892}, {892, 894}, {896, 900}, {904, 912},
    {912, 914}, {916, 1156}, {1156, 1676}, {2222, 2254},
};
// Line group: lineSwitch, transportCategory, lineOn, lineSize, routeLineSlot.
const Range kLineGroup[] = {{14, 16}, {16, 20}, {20, 21}, {24, 26}, {26, 28}};

template <size_t N>
void copyGroup(WaypointRecord* dst, const WaypointRecord* src, const Range (&group)[N]) {
    for (const Range& r : group) copyBytes(dst, src, r.from, r.to);
}

// The route as it was before the reversal.
struct RouteCopy {
    std::unique_ptr<Key[]> keys;            // [channel * n + point]
    std::unique_ptr<WaypointRecord[]> records;
    std::unique_ptr<KST::Object*[]> nodes;  // stopover, head, text: [table * n + point]
    bool take(int slot, int n);
};

bool RouteCopy::take(int slot, int n) {
    keys.reset(new (std::nothrow) Key[size_t(kKeyChannelCount) * n]);
    records.reset(new (std::nothrow) WaypointRecord[n]);
    nodes.reset(new (std::nothrow) KST::Object*[size_t(3) * n]);
    if (!keys || !records || !nodes) return false;
    const int base = slotBase(slot);
    for (int c = 0; c < kKeyChannelCount; ++c)
        std::memcpy(&keys[size_t(c) * n], trackSlots[slot].channels[c].keys, sizeof(Key) * n);
    for (int i = 0; i < n; ++i) {
        const WaypointRecord* r = waypointRecords[base + i];
        if (r) records[i] = *r;
        else std::memset(&records[i], 0, sizeof(WaypointRecord));
        nodes[i] = stopoverObjectNodes[base + i];
        nodes[n + i] = headObjectNodes[base + i];
        nodes[2 * n + i] = textNodes[base + i];
    }
    return true;
}

void reverseStages(int route, bool trueToRoute) {
    ProjectHeader& h = projectHeader;
    int c = h.stageCount[route];
    if (c < 0) c = 0;
    if (c > kMaxStages) c = kMaxStages;
    if (trueToRoute) {
        int16_t* d = h.stageDuration[route];
        for (int i = 0, j = c - 1; i < j; ++i, --j) std::swap(d[i], d[j]);
        int16_t old[kMaxStages + 1];
        std::memcpy(old, h.stageStart[route], sizeof old);
        const int last = old[c];
        for (int i = 0; i < c; ++i) h.stageStart[route][i] = int16_t(last - old[c - i]);
    }
    // Mirrored mode keeps the starts: its records, and with them the stage
    // ends, stay in place.
    int cur = c - h.currentStage[route] - 1;
    h.currentStage[route] = int16_t(cur < 0 ? 0 : cur);
}

}  // namespace

void reverseRoute(int mode) {
    const int slot = projectHeader.currentSlot;
    if (slot < 0 || slot >= kRouteCount || !routeObjects[slot]) return;
    clearViewSelection();
    const int n = trackCount(slot);
    if (n <= 0) {
        reverseStages(slot, mode == 0);
        return;
    }
    RouteCopy old;
    if (!old.take(slot, n)) return;
    const int base = slotBase(slot);
    KeyChannel* ch = trackSlots[slot].channels;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c <= kChHorizon; ++c) ch[c].keys[i] = old.keys[size_t(c) * n + (n - 1 - i)];
    if (mode == 0) {
        for (int i = 0; i < n; ++i) {
            const int p = n - 1 - i;
            WaypointRecord* r = waypointRecords[base + i];
            if (!r) continue;
            copyGroup(r, &old.records[p], kPointGroup);
            r->easeIn = old.records[p].easeOut;
            r->easeOut = old.records[p].easeIn;
            stopoverObjectNodes[base + i] = old.nodes[p];
            textNodes[base + i] = old.nodes[2 * n + p];
        }
        // A head object belongs to the segment after its point, and a line
        // section to the points after its switch: both move to the start of
        // that segment in the new direction.
        // The point that becomes the next target still holds its own old
        // group until a later one arrives; when none does, it is cleared, so
        // that no head object (and no scene object) sits at two points.
        int stale = -1;
        for (int k = 0, t = 0; k < n; ++k) {
            const int d = n - 1 - k;
            if (old.records[d].headObjectKind != 0) {
                if (WaypointRecord* r = waypointRecords[base + t]) copyGroup(r, &old.records[d], kHeadGroup);
                for (int c = kChHeadSize; c < kKeyChannelCount; ++c) ch[c].keys[t] = old.keys[size_t(c) * n + d];
                headObjectNodes[base + t] = old.nodes[n + d];
                stale = k != t ? k : -1;
                t = k;
            } else {
                if (WaypointRecord* r = waypointRecords[base + k]) r->headObjectKind = 0;
                headObjectNodes[base + k] = nullptr;
            }
        }
        if (stale >= 0) {
            if (WaypointRecord* r = waypointRecords[base + stale]) r->headObjectKind = 0;
            headObjectNodes[base + stale] = nullptr;
        }
        stale = -1;
        for (int k = 0, t = 0; k < n; ++k) {
            const int d = n - 1 - k;
            if (old.records[d].lineSwitch != 0) {
                if (WaypointRecord* r = waypointRecords[base + t]) copyGroup(r, &old.records[d], kLineGroup);
                stale = k != t ? k : -1;
                t = k;
            } else if (WaypointRecord* r = waypointRecords[base + k]) {
                r->lineSwitch = 0;
            }
        }
        if (stale >= 0) {
            if (WaypointRecord* r = waypointRecords[base + stale]) r->lineSwitch = 0;
        }
    }
    reverseStages(slot, mode == 0);
}

void copyRoute(int source, int destination, int mode, int keepHeadObjects, int keepStopoverObjects,
               int keepStopoverTexts) {
    if (source < 0 || source >= kRouteCount || destination < 0 || destination >= kRouteCount) return;
    if (source == destination || !routeObjects[source]) return;
    clearViewSelection();
    const int n = trackCount(source);
    // All records first, so that a failed allocation leaves the destination empty.
    freeTrackRecords(destination);
    const int src = slotBase(source), dst = slotBase(destination);
    for (int i = 0; i < n; ++i) {
        WaypointRecord* r = newWaypointRecord();
        if (!r) {
            freeTrackRecords(destination);
            return;
        }
        waypointRecords[dst + i] = r;
    }
    setTrackCount(destination, n);
    for (int i = 0; i < n; ++i) {
        WaypointRecord* r = waypointRecords[dst + i];
        if (const WaypointRecord* s = waypointRecords[src + i]) *r = *s;
        // Serials identify points across undo, copy and paste: a copy gets new
        // ones, a shift keeps them (the source points go away).
        if (mode == 0) r->serial = takeSerial();
        if (!keepHeadObjects) r->headObjectKind = 0;
        if (!keepStopoverObjects) r->stopoverObjectKind = 0;
        if (!keepStopoverTexts) r->hasText = 0;
        stopoverObjectNodes[dst + i] = headObjectNodes[dst + i] = textNodes[dst + i] = nullptr;
        if (mode == 0 && r->lineSwitch == 1) {
            const int slot = copyRouteLineSlot(r->routeLineSlot);
            if (slot >= 0) {
                r->routeLineSlot = uint16_t(slot);
                rebuildRouteLineVisuals(slot);
            }
        }
        for (int c = 0; c < kKeyChannelCount; ++c)
            trackSlots[destination].channels[c].keys[i] = trackSlots[source].channels[c].keys[i];
    }
    ProjectHeader& h = projectHeader;
    h.routeInUse[destination] = 1;
    std::memcpy(h.stageDuration[destination], h.stageDuration[source], sizeof h.stageDuration[0]);
    std::memcpy(h.stageName[destination], h.stageName[source], sizeof h.stageName[0]);
    std::memcpy(h.stageStart[destination], h.stageStart[source], sizeof h.stageStart[0]);
    h.stageCount[destination] = h.stageCount[source];
    h.currentStage[destination] = h.currentStage[source];
    if (projectServices().rebuildRouteObject) projectServices().rebuildRouteObject(destination);
    if (projectServices().buildRouteSceneObjects) projectServices().buildRouteSceneObjects(destination);
    h.currentPoint[destination] = 0;
    if (mode == 1) {
        const int saved = h.currentSlot;
        h.currentSlot = source;
        h.currentPoint[source] = 0;
        if (projectServices().deleteCurrentRouteObject) projectServices().deleteCurrentRouteObject();
        h.currentSlot = saved;
    }
}
