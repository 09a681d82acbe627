// Stages of the routes (expert mode) and the easy-assist stage list: boundary
// tables, lookups, the apply operations and the stages' guard on deleting a
// waypoint (the deletion itself is the editor's, editor/route_edit.h).
//
// Sections: stage tables, lookups, boundary maintenance, apply operations,
// guarded deletion.
#include "project/project_internal.h"

#include <cmath>

namespace {

// One stage list: the start table (count + 1 meaningful entries), its count,
// its current stage and its capacity.
struct StageList {
    // Points into the project header, not at a copy, so a write through it changes the project.
    int16_t* start;
    // Stages share their boundary points. A count of 3 with starts 0, 4, 9, 12 means stages 0 to
    // 4, 4 to 9 and 9 to 12; entry 3 is the end of the last one. The examples below use this
    // table.
    int count;
    int current;
    // The start table has capacity + 1 entries, as the last stage needs an end too.
    int capacity;
};

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The current route's route index; the camera slot has no stages.
bool currentRoute(int* route) {
    const int s = projectHeader.currentSlot;
    if (s < 0 || s >= kRouteCount) return false;
    *route = s;
    return true;
}

// With the camera slot current, r stays 0 and route 0's list is returned. Code that writes through
// the list must therefore call currentRoute first and stop when it fails.
StageList routeStages() {
    int r = 0;
    currentRoute(&r);
    ProjectHeader& h = projectHeader;
    // Holding current at capacity - 1 or below keeps start[current + 1] inside the table, which
    // inStage and the count functions read without a test of their own.
    return {h.stageStart[r], clampInt(h.stageCount[r], 0, kMaxStages),
            clampInt(h.currentStage[r], 0, kMaxStages - 1), kMaxStages};
}

StageList easyStages() {
    ProjectHeader& h = projectHeader;
    return {h.easyStageStart, clampInt(h.easyStageCount, 0, kMaxEasyStages),
            clampInt(h.currentEasyStage, 0, kMaxEasyStages - 1), kMaxEasyStages};
}

// Both ends count, so a shared boundary belongs to two stages: point 4 is in stage 0 and in stage
// 1.
bool inStage(const StageList& l, int p) { return l.start[l.current] <= p && p <= l.start[l.current + 1]; }

// The start is left out and the end counted in: point 4 gives stage 0, and point 0 ends no stage
// and gives -1.
int endingAt(const StageList& l, int p) {
    for (int i = 0; i < l.count; ++i)
        if (l.start[i] < p && p <= l.start[i + 1]) return i;
    return -1;
}

// The other way round from endingAt: point 4 gives stage 1, and point 12, the end of the last
// stage, gives -1.
int containing(const StageList& l, int p) {
    for (int i = 0; i < l.count; ++i)
        if (l.start[i] <= p && p < l.start[i + 1]) return i;
    return -1;
}

int lastStageCount(const StageList& l) {
    if (l.count <= 0) return 0;
    // Both end points are counted: 12 - 9 + 1 = 4.
    return l.start[l.count] - l.start[l.count - 1] + 1;
}

// Looks at the stage starts alone. The end of the last stage, entry count, is not tested, so point
// 12 is no boundary here while 0, 4 and 9 are.
bool isBoundary(const StageList& l, int p) {
    for (int i = 0; i < l.count; ++i)
        if (l.start[i] == p) return true;
    return false;
}

// Moves the end of the current stage and all entries behind it, for a point added to or removed
// from that stage. With stage 1 current and a delta of 1, 0, 4, 9, 12 becomes 0, 4, 10, 13.
void shiftAfterCurrent(const StageList& l, int delta) {
    for (int i = l.current + 1; i <= l.capacity; ++i) l.start[i] = int16_t(l.start[i] + delta);
}

}  // namespace

// ---- Stage tables ------------------------------------------------------------------
void clearStageBoundaries() {
    int r;
    if (!currentRoute(&r)) return;
    int16_t* start = projectHeader.stageStart[r];
    start[0] = 0;
    // Marks the entries as unused. The stage count, the current stage and the durations are not
    // reset here.
    for (int i = 1; i <= kMaxStages; ++i) start[i] = -1;
}

// The easy list is one for the whole project, not one per route, so no current route is needed.
void clearEasyStageBoundaries() {
    projectHeader.easyStageStart[0] = 0;
    for (int i = 1; i <= kMaxEasyStages; ++i) projectHeader.easyStageStart[i] = -1;
}

// ---- Lookups ------------------------------------------------------------------------
int currentStageStart() {
    const StageList l = routeStages();
    return l.start[l.current];
}

int currentEasyStageStart() {
    // With easy assist off the easy list does not apply, and the route's first point stands in.
    if (projectHeader.easyAssist != 1) return 0;
    const StageList l = easyStages();
    return l.start[l.current];
}

int isInCurrentStage(int p) { return inStage(routeStages(), p) ? 1 : 0; }
int isInCurrentEasyStage(int p) { return inStage(easyStages(), p) ? 1 : 0; }

int currentStageWaypointCount() {
    const StageList l = routeStages();
    return l.start[l.current + 1] - l.start[l.current] + 1;
}

int lastStageWaypointCount() { return lastStageCount(routeStages()); }
int lastEasyStageWaypointCount() { return lastStageCount(easyStages()); }
bool isStageBoundary(int p) { return isBoundary(routeStages(), p); }
int stageEndingAt(int p) { return endingAt(routeStages(), p); }
int easyStageEndingAt(int p) { return endingAt(easyStages(), p); }
int stageContaining(int p) { return containing(routeStages(), p); }
int easyStageContaining(int p) { return containing(easyStages(), p); }

// Makes the stage at the current waypoint the current one. At a shared boundary the flag decides:
// at point 4 a nonzero flag picks stage 1, which starts there, and zero picks stage 0, which ends
// there. When no stage fits, it returns -1 and changes nothing. Easy assist hands the call to the
// easy list.
int selectStageOfCurrentWaypoint(int containingFlag) {
    if (projectHeader.easyAssist == 1) return selectEasyStageOfWaypoint(containingFlag);
    int r;
    if (!currentRoute(&r)) return -1;
    const int p = projectHeader.currentPoint[r];
    const int stage = containingFlag ? stageContaining(p) : stageEndingAt(p);
    if (stage < 0) return -1;
    // Has to be stored before applyRouteStages, which reads the current stage back from the header
    // to choose the icons.
    projectHeader.currentStage[r] = int16_t(stage);
    if (projectServices().setChoiceValue) projectServices().setChoiceValue(7000, stage);
    applyRouteStages();
    return stage;
}

int selectEasyStageOfWaypoint(int containingFlag) {
    int r;
    if (!currentRoute(&r)) return -1;
    // The point comes from the current route, though the stage list it is looked up in belongs to
    // the project.
    const int p = projectHeader.currentPoint[r];
    const int stage = containingFlag ? easyStageContaining(p) : easyStageEndingAt(p);
    if (stage < 0) return -1;
    projectHeader.currentEasyStage = int16_t(stage);
    if (projectServices().setChoiceValue) projectServices().setChoiceValue(5000, stage);
    applyEasyStagesToRoute();
    return stage;
}

// ---- Boundary maintenance ------------------------------------------------------------
// Every entry after the current stage moves, used and unused alike (readers
// only look at entries 0..count).
void shiftStageBoundariesUp() {
    int r;
    // Without this test routeStages would fall back to route 0 and move its boundaries while the
    // camera slot is current.
    if (!currentRoute(&r)) return;
    shiftAfterCurrent(projectHeader.easyAssist == 1 ? easyStages() : routeStages(), +1);
}

// Undoes shiftStageBoundariesUp as long as the current stage and the easy-assist setting are the
// same in both calls.
void shiftStageBoundariesDown() {
    int r;
    if (!currentRoute(&r)) return;
    shiftAfterCurrent(projectHeader.easyAssist == 1 ? easyStages() : routeStages(), -1);
}

// ---- Apply operations ------------------------------------------------------------------
namespace {

// Walks the points of the current route through the stage list: calls
// visit(j, i, boundary, first) with i the stage whose start j is (boundary) or
// inside which it lies. The last point is reached as entry count.
template <typename Visit>
void walkStages(const StageList& l, int n, Visit visit) {
    int i = 0;
    bool first = false;
    for (int j = 0; j < n; ++j) {
        // Moves on by at most one stage per point, so the starts have to rise from entry to entry.
        // The count test stops the walk at entry count: at point 12 i becomes 3, which is no stage
        // number, and visitors must check i before using it for per-stage arrays.
        if (i < l.count && j >= l.start[i + 1]) {
            ++i;
            if (j == 0) first = true;
        }
        visit(j, i, j == l.start[i], first);
    }
}

// Longitude and latitude get the same kind, so that both halves of a position follow the same sort
// of path.
void setCurveKind(int slot, int j, bool curve) {
    trackSlots[slot].channels[kChLongitude].keys[j].kind = curve ? 3 : 0;
    trackSlots[slot].channels[kChLatitude].keys[j].kind = curve ? 3 : 0;
}

// Per-stage settings of easy stage i; the entry after the last stage (the
// route's last point) reads as a fresh stage: line shown, no fade, no ease.
struct EasyStageSettings {
    int lineShown, headFade, ease;
};
EasyStageSettings easySettings(int i) {
    const ProjectHeader& h = projectHeader;
    if (i < 0 || i >= h.easyStageCount || i >= kMaxEasyStages) return {1, 0, 0};
    return {h.easyLineShown[i], h.easyHeadFade[i], h.easyEase[i]};
}

// Fade kind (1 fade, 2 zoom, 3 dive) and frames of an easyHeadFade value.
void headFade(int value, uint16_t* kind, int32_t* frames) {
    // Values 1 to 6 pack kind and length. Value 4 gives kind (4 + 1) / 2 = 2 and, being even, two
    // seconds of frames, 60 at a rounded rate of 30; value 3 is the same kind with one second.
    // Other values mean no fade.
    if (value < 1 || value > 6) {
        *kind = 0;
        *frames = 0;
        return;
    }
    *kind = uint16_t((value + 1) / 2);
    *frames = roundedFrameRate() * (value % 2 == 1 ? 1 : 2);
}

}  // namespace

void applyRouteStages() {
    int r;
    if (!currentRoute(&r)) return;
    const StageList l = routeStages();
    const int n = trackCount(r);
    KST::Itinerary* route = routeObjects[r];
    walkStages(l, n, [&](int j, int i, bool boundary, bool first) {
        WaypointRecord* rec = recordAt(r, j);
        int icon;
        if (boundary) {
            // With stage 1 current, point 4 gets 5, its end at point 9 gets 8, point 0 gets 3 and
            // the last point 4. The test for the current stage's end comes before the one for the
            // last point, so with stage 2 current point 12 gets 8.
            if (i == l.current || first) icon = 5;
            else if (i > 0 && i == l.current + 1) icon = 8;
            else icon = j == n - 1 ? 4 : 3;
        } else {
            const bool stop = rec && rec->pointKind != 0;
            icon = i == l.current ? (stop ? 7 : 6) : (stop ? 2 : 1);
        }
        if (rec) {
            // Cleared on all points first, since a boundary that has moved would leave its old
            // mark and duration behind.
            rec->stageEnd = 0;
            rec->legDuration = 0;
            if (boundary && i > 0) {
                rec->stageEnd = 1;
                // The duration is that of the stage ending here, hence i - 1.
                rec->legDuration = projectHeader.stageDuration[r][i - 1];
            }
        }
        if (route && projectServices().setControlPoint) {
            const KeyChannel* ch = trackSlots[r].channels;
            projectServices().setControlPoint(route, j, ch[kChLatitude].keys[j].value, ch[kChLongitude].keys[j].value,
                                              icon, 1.0f);
        }
    });
}

// Derives the waypoint settings of the current route from the easy stage list. The fields reset
// below lose what was set on single waypoints, so the list has to be up to date before the call.
void applyEasyStagesToRoute() {
    int r;
    if (!currentRoute(&r)) return;
    const StageList l = easyStages();
    const int n = trackCount(r);
    const ProjectHeader& h = projectHeader;
    KST::Itinerary* route = routeObjects[r];
    walkStages(l, n, [&](int j, int i, bool boundary, bool first) {
        WaypointRecord* rec = recordAt(r, j);
        if (!rec) return;
        rec->departureSwitch = rec->arrivalSwitch = 0;
        rec->arrivalPause = rec->departurePause = 0;
        rec->pointKind = 0;
        rec->easeIn = rec->easeOut = 0;
        rec->stageEnd = 0;
        rec->legDuration = 0;
        rec->lineSwitch = 0;
        rec->stay = 0;
        rec->lineOn = 1;
        rec->headOption0 = 1;
        rec->stopoverOption2 = 1;
        rec->textPlacement[2] = h.easyTextHeight;
        rec->textOrientation = int16_t(h.easyTextOrientation);
        int icon;
        if (boundary) {
            const EasyStageSettings cur = easySettings(i);
            // Seconds become whole frames, with the fraction dropped: 1.5 seconds at 25 frames per
            // second gives 37.
            rec->stay = clampToField<uint16_t>(std::trunc(h.easyStopSeconds * h.frameRate));
            // A shown line starts a new section at each boundary but the route's last point, which
            // has nothing after it and gets 0. A hidden line gives 2.
            rec->lineSwitch = cur.lineShown == 1 ? ((j == 0 || j < n - 1) ? 1 : 0) : 2;
            rec->curvePoint = 1;
            setCurveKind(r, j, true);
            icon = (i == l.current || first) ? 5 : ((i > 0 && i == l.current + 1) ? 8 : 0);
            // A boundary serves two stages: the one starting here sets departure and easeIn, the
            // one before it sets arrival and easeOut below.
            headFade(cur.headFade, &rec->departureSwitch, &rec->departurePause);
            rec->pointKind = 1;
            if (cur.ease == 1) rec->easeIn = 100;
            if (i > 0) {
                const EasyStageSettings prev = easySettings(i - 1);
                headFade(prev.headFade, &rec->arrivalSwitch, &rec->arrivalPause);
                if (prev.ease == 1) rec->easeOut = 100;
                rec->stageEnd = 1;
                rec->legDuration = h.easyStageDuration[i - 1];
            }
        } else {
            // Inside a stage its own smooth setting decides, while boundaries are curve points
            // regardless. The count test keeps points behind the last stage from reading past the
            // settings.
            const bool smooth = i < l.count && h.easySmooth[i] == 1;
            rec->curvePoint = smooth ? 1 : 0;
            setCurveKind(r, j, smooth);
            icon = i == l.current ? 6 : 0;
        }
        if (route && projectServices().setControlPointIcon) projectServices().setControlPointIcon(route, j, icon);
    });
}

// ---- Guarded deletion -------------------------------------------------------------------
bool stagesAllowDeletion(int p, bool easy) {
    const StageList l = easy ? easyStages() : routeStages();
    int r;
    if (!currentRoute(&r)) return false;
    // A stage start may not be deleted, since its stage would lose its first point. The exception
    // is the route's last point while the last stage is current. With starts 0, 4, 9, a count of 3
    // and ten points, point 9 can go if stage 2 is current, but not if stage 0 is.
    return !isBoundary(l, p) || (p == trackCount(r) - 1 && l.current == l.count - 1);
}
