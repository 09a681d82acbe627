// Stage editing: split and join of a route's stages, append and remove of
// the easy-assist stages.
//
// Sections: checks, the stage choice, split, join, easy append, easy remove.
#include "editor/stages.h"

#include "editor/captions.h"
#include "editor/control_registry.h"
#include "editor/preview.h"
#include "editor/route_objects.h"
#include "editor/scene_edit.h"
#include "editor/scene_edit_internal.h"
#include "editor/scene_edit_services.h"
#include "files/project_file.h"
#include "gui/control.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "undo/undo.h"

#include <algorithm>
#include <string>

using namespace scene_edit;

namespace {

// Ends every entry, the last one included, so the number of separators in the joined text equals
// the number of stages.
constexpr char16_t kEntrySeparator = u'|';
// Shown in place of a separator typed into a stage name, so it stays one entry.
constexpr char16_t kSeparatorStandIn = u'\u00A6';

// ---- Checks ---------------------------------------------------------------------------------

// The current route's stage list when its counts, current stage and the
// starts around the current stage fit the route; r = -1 otherwise.
struct RouteStageView {
    // r doubles as the success flag: it stays -1 until every check has passed, so callers test it
    // before using n (stage count), c (current stage) or last (index of the route's last
    // waypoint).
    int r = -1, n = 0, c = 0, last = -1;
};
// The limits carry the caller's own need: a split passes kMaxStages - 1 as the maximum so one more
// stage still fits, and a join passes 2 as the minimum so a neighbour exists. Nothing is written
// here, so a refused operation leaves the project as it was.
RouteStageView checkedRouteStages(int minCount, int maxCount) {
    RouteStageView v;
    const int r = currentRouteIndex();
    if (r < 0 || !routeObjects[r]) return v;
    const ProjectHeader& h = projectHeader;
    const int n = h.stageCount[r], c = h.currentStage[r], count = trackCount(r);
    if (n < minCount || n > maxCount || c < 0 || c >= n || count < 1) return v;
    const int16_t* start = h.stageStart[r];
    // A stage runs from start[c] to start[c + 1], so the last stage also needs an entry after its
    // own start. Only these two starts are checked; the starts of the other stages are taken as
    // they are.
    if (start[c] < 0 || start[c + 1] < start[c] || start[c + 1] >= count) return v;
    v.r = r, v.n = n, v.c = c, v.last = count - 1;
    return v;
}

// Both ends are included. Callers pass 0 and m for m stages, which checks m + 1 starts, the last
// being the end of the final stage. Equal neighbours pass, so a caller that needs a stage with
// some length must test that itself.
bool easyStartsFit(int first, int last, int count) {
    const int16_t* start = projectHeader.easyStageStart;
    for (int i = first; i <= last; ++i)
        if (start[i] < 0 || start[i] >= count || (i > first && start[i] < start[i - 1])) return false;
    return true;
}

// ---- The stage choice ---------------------------------------------------------------------------

// The route's stage names joined with "|" (each entry ends with one).
std::u16string joinedStageNames(int r, int n) {
    std::u16string joined;
    for (int j = 0; j < n; ++j) {
        const char16_t* name = projectHeader.stageName[r][j];
        // A name may fill all 32 characters without a terminating zero, hence the double stop
        // condition. The names "A|B" and "C" become "A¦B|C|", which still reads as two entries.
        for (int k = 0; k < 32 && name[k]; ++k) joined += name[k] == kEntrySeparator ? kSeparatorStandIn : name[k];
        joined += kEntrySeparator;
    }
    return joined;
}

// An installed service replaces the direct work on the control entirely. Without one, the control
// must already exist in the editor's list, otherwise nothing is drawn or freed.
void rebuildStageChoice(int r, int n, int value) {
    const std::u16string joined = joinedStageNames(r, n);
    if (sceneEditServices().rebuildStageChoice) {
        sceneEditServices().rebuildStageChoice(kRouteStageChoice, n, joined.c_str(), value);
        return;
    }
    ControlList* list = editorControlList;
    if (!list || findControl(list, kRouteStageChoice) < 0) return;
    freeControlBitmaps(list, kRouteStageChoice);
    resetChoiceButton(list, -1, -1, -1, -1, ~0u, kRouteStageChoice, value, n, -1, keepImage(), keepImage(), keepImage(),
                      keepImage(), keepPointer<const uint8_t* const*>(), -1, nullptr);
    renderChoiceButtonSkinOnFirstDraw(list, kRouteStageChoice, joined.c_str(), n);
    setChoiceValue(mainWindowRecord.mainWindow, list, kRouteStageChoice, value);
}

// Unlike the route's stage choice, this list gets only a number of entries and no names, so no
// skin has to be rendered again when the count changes.
void setEasyStageList(int entries, int value) {
    if (sceneEditServices().setStageListEntries) {
        sceneEditServices().setStageListEntries(kEasyStageChoice, entries, value);
        return;
    }
    ControlList* list = editorControlList;
    if (!list || findControl(list, kEasyStageChoice) < 0) return;
    resetChoiceButton(list, -1, -1, -1, -1, ~0u, kEasyStageChoice, value, entries, -1, keepImage(), keepImage(),
                      keepImage(), keepImage(), keepPointer<const uint8_t* const*>(), -1, keepPointer<int32_t*>());
    setChoiceValue(mainWindowRecord.mainWindow, list, kEasyStageChoice, value);
}

// The selected waypoint is held in the project header, in the drag state and by the route object.
// Changing it through here keeps the three in step.
void selectPoint(int r, int point) {
    projectHeader.currentPoint[r] = point;
    editorDragState.pickedControlPoint = point;
    if (projectServices().selectControlPoint && routeObjects[r])
        projectServices().selectControlPoint(routeObjects[r], point);
}

// The common end of a join or an easy removal.
void finishStageRemoval() {
    // The redraw uses currentFrame, so callers must set it to a frame that suits the shortened
    // route before they come here.
    redrawTimelineAtCurrentFrame();
    if (projectHeader.easyAssist == 1)
        applyEasyStagesToRoute();
    else
        applyRouteStages();
    recalculateAllTracks();
    if (sceneEditServices().drawRouteLine) sceneEditServices().drawRouteLine(projectHeader.currentSlot, kTrackLength);
    refreshPreviewNow();
    drawSidePanelNow();
}

void finishStageAddition() {
    if (projectServices().regenerateCameraTrack) projectServices().regenerateCameraTrack();
    projectModified = 1;
    repaintEditorNow();
    presentWindowNow();
}

}  // namespace

// ---- Rebuilding the choices after the shell's own stage edits --------------------------------------

void rebuildCurrentStageChoice() {
    const int r = currentRouteIndex();
    if (r < 0) return;
    const ProjectHeader& h = projectHeader;
    // A stored count of 0 still gives one entry, and the current stage is then limited to that
    // range: a count of 0 with current stage 5 shows one entry with value 0.
    const int n = std::clamp(int(h.stageCount[r]), 1, kMaxStages);
    rebuildStageChoice(r, n, std::clamp(int(h.currentStage[r]), 0, n - 1));
}

void rebuildEasyStageList() {
    const ProjectHeader& h = projectHeader;
    const int n = std::clamp(int(h.easyStageCount), 1, kMaxEasyStages);
    setEasyStageList(n, std::clamp(int(h.currentEasyStage), 0, n - 1));
}

// ---- Split ------------------------------------------------------------------------------------------

void insertStageBoundary() {
    const RouteStageView v = checkedRouteStages(1, kMaxStages - 1);
    if (v.r < 0) return;
    ProjectHeader& h = projectHeader;
    const int r = v.r, n = v.n, c = v.c;
    const int w = currentWaypointOf(r);
    int16_t* start = h.stageStart[r];
    // Only inside the current stage, not at its start nor at the route's last waypoint.
    if (w < 0 || w == v.last || isStageBoundary(w) || w <= start[c] || w >= start[c + 1]) return;
    // Runs from the top down so each entry is copied before it is overwritten. With three stages
    // and c = 0, stage 2 moves to 3 and then stage 1 to 2, which leaves index 1 free for the new
    // stage.
    for (int j = n - 1; j >= c + 1; --j) {
        std::memcpy(h.stageName[r][j + 1], h.stageName[r][j], sizeof h.stageName[r][j]);
        start[j + 1] = start[j];
        h.stageDuration[r][j + 1] = h.stageDuration[r][j];
        // Default names carry the stage's number counted from 1, so a moved one is written anew:
        // the default name for 2 at index 1 arrives at index 2 and becomes the one for 3. Names
        // the user typed are kept.
        if (n <= 198 && isDefaultStageName(h.stageName[r][j + 1], j + 1))
            defaultStageName(h.stageName[r][j + 1], j + 2);
    }
    // The waypoint is shared: it ends stage c and begins stage c + 1, which also becomes the
    // current stage.
    start[c + 1] = int16_t(w);
    h.stageCount[r] = int16_t(n + 1);
    h.currentStage[r] = int16_t(c + 1);
    defaultStageName(h.stageName[r][c + 1], c + 2);
    // The new stage gets the full duration of the stage it was cut from, not a part of it.
    h.stageDuration[r][c + 1] = h.stageDuration[r][c];
    rebuildStageChoice(r, n + 1, c + 1);
    applyRouteStages();
    finishStageAddition();
}

// ---- Join -------------------------------------------------------------------------------------------------

void removeStageBoundary() {
    const RouteStageView v = checkedRouteStages(2, kMaxStages);
    if (v.r < 0) return;
    ProjectHeader& h = projectHeader;
    const int r = v.r, n = v.n, c = v.c;
    int16_t* start = h.stageStart[r];
    // Durations are summed as unsigned 16-bit numbers, so a total above 65,535 wraps: 40,000 +
    // 30,000 is stored as 4,464.
    uint16_t* duration = reinterpret_cast<uint16_t*>(h.stageDuration[r]);
    // The name that disappears is that of the current stage, in both cases: when stage 0 is
    // current, the joined stage takes over the name of stage 1.
    for (int i = c; i < n - 1; ++i) std::memcpy(h.stageName[r][i], h.stageName[r][i + 1], sizeof h.stageName[r][i]);
    // Stage 0 takes in stage 1; any other stage is taken in by the one before it.
    const int removedStart = c == 0 ? 1 : c;
    // With c = 2, start 2 is dropped and stage 1 is the keeper: starts 0, 5, 9, 14, 20 become 0,
    // 5, 14, 20, and durations 100, 200, 300, 400 become 100, 500, 400.
    const int keeper = c == 0 ? 0 : c - 1;
    // Must come before the durations are shifted, because the shift overwrites duration[keeper +
    // 1].
    duration[keeper] = uint16_t(duration[keeper] + duration[keeper + 1]);
    // Moves the whole array and not just the used part, so the end of the last stage moves down
    // with the starts. It reads start[kMaxStages], one entry beyond the last possible stage.
    for (int i = removedStart; i < kMaxStages; ++i) start[i] = start[i + 1];
    for (int i = keeper + 1; i < kMaxStages - 1; ++i) duration[i] = duration[i + 1];
    // The name now at index i came from i + 1, where its default number was i + 2. Testing for
    // that old number finds the default names to renumber and leaves typed ones alone.
    for (int i = c; i <= n - 2; ++i)
        if (isDefaultStageName(h.stageName[r][i], i + 2)) defaultStageName(h.stageName[r][i], i + 1);
    // The shift leaves the final slot with a stale copy, so it is set back to the default
    // duration.
    duration[kMaxStages - 1] = uint16_t(tenSecondsOfFrames());
    h.stageCount[r] = int16_t(n - 1);
    const int current = c > 0 ? c - 1 : 0;
    h.currentStage[r] = int16_t(current);
    rebuildStageChoice(r, n - 1, current);
    // Taken after the join and before the common end, which redraws the timeline at this frame.
    currentFrame = currentWaypointFrame();
    finishStageRemoval();
}

// ---- Easy-assist append ----------------------------------------------------------------------------------

namespace {

// The transportation object of stage start s copied from stage start p.
void copyHeadObject(int r, int p, int s) {
    WaypointRecord* from = trackRecord(r, p);
    WaypointRecord* to = trackRecord(r, s);
    if (!from || !to) return;
    // Head object nodes of all routes share one flat array, with kMaxTrackPoints places for each
    // route.
    const int at = r * kMaxTrackPoints + s;
    to->headObjectKind = 1;
    to->headOption21[1] = from->headOption21[1];
    to->headOption21[2] = from->headOption21[2];
    to->headObject = from->headObject;
    if (headObjectNodes[at] && globeObjectServices().destroySceneObject)
        globeObjectServices().destroySceneObject(headObjectNodes[at]);
    // Cleared before loading, so a failed load cannot leave a pointer to the destroyed object.
    headObjectNodes[at] = nullptr;
    KST::Object* object =
        globeObjectServices().loadPoolObjectInPlace ? globeObjectServices().loadPoolObjectInPlace(&to->headObject) : nullptr;
    // A failed load ends in the same state as a stage without a head object: kind 4 and no node.
    if (!object) {
        to->headObjectKind = 4;
        return;
    }
    headObjectNodes[at] = object;
    to->headOption904 = globeObjectServices().modelRadius ? globeObjectServices().modelRadius(object) : 0.0;
    if (globeObjectServices().addObject) globeObjectServices().addObject(object);
    TrackSlot& t = trackSlots[r];
    // Only the object is taken over, not its placement: rotations, distance and altitude start at
    // 0 and the size at 100 percent.
    for (int ch = kChHeadRotation; ch <= kChHeadRotZ; ++ch) t.channels[ch].keys[s].value = 0.0;
    t.channels[kChHeadSize].keys[s].value = 100.0;
}

// A line of its own for the new stage starting at s, a copy of the line of p.
void copyStageLine(int m, int p, int s) {
    const int r = currentRouteIndex();
    WaypointRecord* from = trackRecord(r, p);
    WaypointRecord* to = trackRecord(r, s);
    if (!from || !to) return;
    // The stage needs a slot of its own; sharing the slot of p would tie the two lines together,
    // and clearing this stage later would free the line of the earlier one.
    const int slot = copyRouteLineSlot(from->routeLineSlot);
    if (slot < 0) {
        // All 50 slots taken (or none to copy): the stage keeps the route's default line.
        to->routeLineSlot = 0;
        // Overrides the value just inherited from the previous stage, so the header does not claim
        // a line that could not be made.
        projectHeader.easyLineShown[m] = 0;
        return;
    }
    to->routeLineSlot = uint16_t(slot);
    to->lineOn = 1;
    to->transportCategory = from->transportCategory;
    to->lineSize = from->lineSize;
    to->headOption21[1] = from->headOption21[1];
    rebuildRouteLineVisuals(slot);
}

}  // namespace

// The new stage begins where the last one ends. With m = 1 and starts 0 and 7, p is 0, s is 7, and
// the new stage has index 1 and starts at waypoint 7. All refusals come before the first write.
void appendEasyStage() {
    ProjectHeader& h = projectHeader;
    const int r = currentRouteIndex();
    const int m = h.easyStageCount;
    if (r < 0 || !routeObjects[r] || m < 1 || m >= kMaxEasyStages) return;
    if (!easyStartsFit(0, m, trackCount(r))) return;
    const int p = h.easyStageStart[m - 1], s = h.easyStageStart[m];
    if (s <= p) return;   // the last stage has a single waypoint: nothing to start from
    h.easyStageCount = int16_t(m + 1);
    setEasyStageList(m + 1, m);
    h.currentEasyStage = int16_t(m);
    selectPoint(r, s);
    h.easyStageDuration[m] = h.easyStageDuration[m - 1];
    h.easyMotionMode[m] = h.easyMotionMode[m - 1];
    h.easyHeadFade[m] = h.easyHeadFade[m - 1];
    h.easyLineShown[m] = h.easyLineShown[m - 1];
    h.easySmooth[m] = h.easySmooth[m - 1];
    h.easyEase[m] = h.easyEase[m - 1];
    h.easyTransport[m] = h.easyTransport[m - 1];
    WaypointRecord* start = trackRecord(r, s);
    // Set whether or not a line follows; copyStageLine then overwrites it with the category stored
    // at waypoint p.
    if (start) start->transportCategory = h.easyTransport[m];
    if (h.easyLineShown[m] == 1)
        copyStageLine(m, p, s);
    else if (start)
        start->routeLineSlot = 0;
    // Mode 1 gives the new start its own copy of the head object. In other modes an object already
    // at that waypoint is destroyed, so none is left over there.
    if (h.easyMotionMode[m] == 1) {
        copyHeadObject(r, p, s);
    } else if (start) {
        const int at = r * kMaxTrackPoints + s;
        if (headObjectNodes[at] && globeObjectServices().destroySceneObject)
            globeObjectServices().destroySceneObject(headObjectNodes[at]);
        headObjectNodes[at] = nullptr;
        start->headObjectKind = 4;
    }
    // The header and the waypoint records must be complete by now, since the stages are applied
    // first and the camera track is regenerated after that.
    applyEasyStagesToRoute();
    if (projectServices().regenerateCameraTrack) projectServices().regenerateCameraTrack();
    if (sceneEditServices().startCameraFlight) sceneEditServices().startCameraFlight(0, 0.0, 0.0);
    projectModified = 1;
    repaintEditorNow();
    presentWindowNow();
}

// ---- Easy-assist remove ------------------------------------------------------------------------------------

namespace {

// The line has to be released first, because the defaults below set easyLineShown back to 1 and
// would hide whether the stage had one. The start waypoint outlives the stage as the end of the
// previous one, so its slot number must be reset too.
void clearEasyStage(int r, int k) {
    ProjectHeader& h = projectHeader;
    if (h.easyLineShown[k] == 1) {
        if (WaypointRecord* w = trackRecord(r, h.easyStageStart[k])) {
            // Slot 0 is the route's default line and is not freed.
            if (w->routeLineSlot > 0) freeRouteLineSlot(w->routeLineSlot);
            w->routeLineSlot = 0;
        }
    }
    h.easyStageDuration[k] = tenSecondsOfFrames();
    h.easyMotionMode[k] = 0;
    h.easyOption3264[k] = 0;
    h.easySmooth[k] = 0;
    h.easyEase[k] = 0;
    h.easyHeadFade[k] = 0;
    h.easyTransport[k] = 0;
    h.easyLineShown[k] = 1;
}

// Empties the tracks of the whole project, not just the current route. Records are freed before
// their pointers are cleared, and scene objects are removed before they are forgotten; the reverse
// order would lose what still has to be released.
void emptyProjectTracks() {
    if (projectServices().invalidateAllRouteGeometry) projectServices().invalidateAllRouteGeometry();
    removeAllSceneObjects();
    freeAllTrackRecords();
    deleteAllRouteObjects();
    freeAllKeyThumbnails();
    clearTrackRecordPointers();
    forgetSceneObjects();
    resetTracks();
    clearEasyStageBoundaries();
    currentFrame = 0;
}

}  // namespace

void removeLastEasyStage() {
    ProjectHeader& h = projectHeader;
    const int r = currentRouteIndex();
    const int m = h.easyStageCount;
    const int k = h.currentEasyStage;
    // Works only while the last stage is the current one, so a stage in the middle of the list
    // cannot be removed.
    if (r < 0 || m < 1 || m > kMaxEasyStages || k != m - 1) return;
    if (!easyStartsFit(0, m, trackCount(r))) return;
    clearEasyStage(r, k);
    if (m == 1) {
        emptyProjectTracks();
    } else {
        KST::Itinerary* object = routeObjects[r];
        const int s = h.easyStageStart[k];
        // Deletes from the end backwards so the remaining indices stay valid, and stops above s.
        // With 13 waypoints and s = 7, waypoints 12 down to 8 go and 7 stays as the end of the
        // previous stage.
        for (int i = trackCount(r) - 1; i > s; --i) {
            // Each waypoint is made current before it is removed, so currentPoint does not refer
            // to one already deleted.
            h.currentPoint[r] = i;
            if (projectServices().removeControlPoint && object) projectServices().removeControlPoint(object, i);
            deleteWaypoint(i);
        }
        h.easyStageCount = int16_t(m - 1);
        h.currentEasyStage = int16_t(m - 2);
        setEasyStageList(m - 1, m - 2);
        // Selects the last waypoint left before the frame is taken from the current waypoint.
        selectPoint(r, trackCount(r) - 1);
        currentFrame = currentWaypointFrame();
    }
    finishStageRemoval();
}

// Sets just the four stage entries and leaves the rest of the services untouched.
void fillStageUndoServices(UndoServices& services) {
    services.appendEasyStage = &appendEasyStage;
    services.removeLastEasyStage = &removeLastEasyStage;
    services.insertStageBoundary = &insertStageBoundary;
    services.removeStageBoundary = &removeStageBoundary;
}
