// GPS track import push buttons: 7010 in the expert route panel and 5011 in
// easy assist turn the tracks of a file into waypoints at the end of the
// current route, one stage per track when asked to.
#include <algorithm>
#include <string>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "editor/control_registry_pages.h"
#include "app/commands/commands_gps.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "files/files.h"
#include "files/message_boxes.h"
#include "files/ui_text_ids.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "undo/undo.h"

namespace {

constexpr int kTextNoGeoreference = 491, kTextUnknownFormat = 472, kTextMovedToEdge = 494;
constexpr int kTextDamagedAtLine = 35, kTextDamagedAtByte = 40;
constexpr int kTextNewStage = 495, kTextNotLastStage = 496, kTextTooFewPoints = 497, kTextStageLimit = 498;
constexpr int kTextThinning = 903;   // "Waypoints are optimised"
constexpr int kAnswerGoOn = 1, kAnswerStop = 2;

// What differs between the expert route's stages and the easy-assist stages.
struct StageKind {
    bool easy;
    int limit;
    int questionFlags, notLastFlags;
    int16_t& count() const { return easy ? projectHeader.easyStageCount : projectHeader.stageCount[currentRoute()]; }
    int16_t& current() const {
        return easy ? projectHeader.currentEasyStage : projectHeader.currentStage[currentRoute()];
    }
    int lastCount() const { return easy ? lastEasyStageWaypointCount() : lastStageWaypointCount(); }
    void addStage() const { easy ? addEasyStageAndShow() : addRouteStageAndShow(); }
    // Whether the last stage may be closed for a new one.
    bool mayAddStage(int s, int l) const { return (s == 1 && l >= 2) || (s >= 2 && l >= 1); }
};
const StageKind kExpertStages{false, kMaxStages, kInfoYesNo, kInfoOk};
const StageKind kEasyStages{true, kMaxEasyStages, kWarnYesNo, kWarnOk};

bool mapAllowsImport() {
    const ProjectHeader& h = projectHeader;
    if (h.flatMapMode == 0) return true;
    const bool noBounds = h.flatMapWest == 0 && h.flatMapSouth == 0 && h.flatMapEast == 0 && h.flatMapNorth == 0;
    return h.flatMapMode == 1 && !noBounds;
}

// Steps 2 and 3: whether to go on, and in `newStage` whether the track goes
// into a new stage. That stage is made only once the file has been read and
// its options taken (makeAskedStage), so a file that is refused or cancelled
// leaves the stages and the undo history as they were.
int stageTest(const StageKind& k, bool& newStage) {
    const int s = k.count(), l = k.lastCount();
    newStage = false;
    if (k.current() != s - 1) {
        askUser(kTextNotLastStage, k.notLastFlags);
        return kAnswerStop;
    }
    if ((s == 1 && l == 0) || (s > 1 && l == 1)) return kAnswerGoOn;
    if (askUser(kTextNewStage, k.questionFlags) != kAnswerYes) return kAnswerStop;
    const bool enough = k.easy ? k.mayAddStage(s, l) : l >= 2;
    if (s >= k.limit) {
        askUser(kTextStageLimit, kWarnOk);
        return kAnswerStop;
    }
    if (!enough) {
        askUser(kTextTooFewPoints, kWarnOk);
        return kAnswerStop;
    }
    newStage = true;
    return kAnswerGoOn;
}

// The new stage asked for in step 3, with its step of the undo history.
void makeAskedStage(const StageKind& k) {
    k.addStage();
    projectModified = 1;
    recordUndo(kUndoClearHistory);
}

// Message 472 for a file that is no track of its format; a damaged one is
// told where reading stopped.
void tellRefusedFile() {
    const GpsImportFault& fault = gpsImportFault();
    if (fault.kind != GpsFileFault::damaged) {
        askUser(kTextUnknownFormat, kWarnOk);
        return;
    }
    const bool byLine = fault.line > 0;
    const std::u16string where = utf8ToUtf16(std::to_string(byLine ? fault.line : fault.byte));
    askUserWith(byLine ? kTextDamagedAtLine : kTextDamagedAtByte, where.c_str(), kWarnOk);
}

// The filter of the GPS file chooser: all formats, then one per format.
std::u16string gpsFilter() {
    static const char16_t* const kFormats[][2] = {
        {u"CRS", u"*.crs"}, {u"G7T", u"*.g7t"}, {u"GPX", u"*.gpx"}, {u"KML", u"*.kml"},
        {u"KMZ", u"*.kmz"}, {u"LOG", u"*.log"}, {u"OVL", u"*.ovl"}, {u"TCX", u"*.tcx"},
        {u"TK", u"*.tk"},   {u"TRK", u"*.trk"}, {u"TXT", u"*.txt"},
    };
    std::u16string f = uiText(kTextAllGpsFormats);
    f += u'\0';
    f += u"*.crs;*.g7t;*.gpx;*.kml;*.kmz;*.log;*.ovl;*.tcx;*.tk;*.trk;*.txt";
    f += u'\0';
    for (const auto& row : kFormats) {
        f += row[0];
        f += u'\0';
        f += row[1];
        f += u'\0';
    }
    return f;
}

// The file chooser in the folder of the remembered GPS file; false when cancelled.
bool chooseGpsFile(char16_t* path) {
    std::u16string folder = programSettings.lastGpsFile;
    const size_t cut = folder.find_last_of(u"/\\");
    folder = cut == std::u16string::npos ? std::u16string() : folder.substr(0, cut + 1);
    copyText16(path, kFileNameUnits, folder);
    const std::u16string filter = gpsFilter();
    const int chosen = pushServices.pickFileOverMain ? pushServices.pickFileOverMain(path, filter.c_str(), kPickFileOpen, nullptr)
                                     : pickFile(mainWindow, path, filter.c_str(), kPickFileOpen, nullptr);
    return chosen != 0;
}

// On a flat map the points are kept within its bounds; message 494 once when any moved.
void clampPointsToFlatMap() {
    if (projectHeader.flatMapMode != 1) return;
    const ProjectHeader& h = projectHeader;
    const double south = std::min(h.flatMapSouth, h.flatMapNorth), north = std::max(h.flatMapSouth, h.flatMapNorth);
    const double west = std::min(h.flatMapWest, h.flatMapEast), east = std::max(h.flatMapWest, h.flatMapEast);
    bool moved = false;
    for (int i = 0; i < gpsPointCount; ++i) {
        GpsPoint& p = gpsPoints[i];
        const double lat = std::clamp(p.latitude, south, north), lon = std::clamp(p.longitude, west, east);
        moved = moved || lat != p.latitude || lon != p.longitude;
        p.latitude = lat, p.longitude = lon;
    }
    if (moved) askUser(kTextMovedToEdge, kInfoOk);
}

// The first route-line slot of a route made from a track; no free slot: "Line off".
void giveImportedRouteItsLine() {
    WaypointRecord* first = trackRecord(currentRoute(), 0);
    const int32_t slot = allocRouteLineSlot();
    if (slot == -1) {
        if (first) first->lineSwitch = 2, first->routeLineSlot = 0;
        return;
    }
    if (first) first->routeLineSlot = uint16_t(slot);
    applyWaypointTransport();
    rebuildRouteLineVisuals(slot);
}

// Step 4.7: every track into the route, a new stage between tracks; kAnswerStop
// when a stage could not be made (the tracks so far stay).
int addTracks(const StageKind& k, int tracks) {
    int start = 0;
    for (int t = 0; t < tracks; ++t) {
        const int n = gpsTrackPointCount(gpsPoints, gpsPointCount, start, tracks);
        const int last = t == tracks - 1 ? 1 : 0;
        if (n >= 1) {
            // The route is created only while it has no waypoint; later tracks append.
            if (currentRouteWaypoints() == 0) {
                callService(pushServices.addWaypointList, gpsPoints + start, n, 0.0, 0.0, 0, last);
                currentWaypoint() = 0;
                giveImportedRouteItsLine();
            } else {
                callService(pushServices.addWaypointList, gpsPoints + start, n, 0.0, 0.0, 1, last);
            }
            start += n;
        }
        if (start >= gpsPointCount) continue;
        const int s = k.count(), l = k.lastCount();
        if (s >= k.limit) {
            askUser(kTextStageLimit, kWarnOk);
            return kAnswerStop;
        }
        if (!k.mayAddStage(s, l)) {
            askUser(kTextTooFewPoints, kWarnOk);
            return kAnswerStop;
        }
        k.addStage();
    }
    return kAnswerGoOn;
}

// The thinning's progress box over the main window, without Cancel.
const GpsThinProgress kThinningBox{
    nullptr,
    [](void*) {
        return messageBoxServices().openProgressBox && messageBoxServices().openProgressBox(uiText(kTextThinning), 0) == 0;
    },
    [](void*, float percent) { askService(0, messageBoxServices().updateProgressBox, double(percent)); },
    [](void*) { callService(messageBoxServices().closeProgressBox, 0); },
};

// Step 4: the file, its options, the new stage when asked for, and the
// import; the answer afterwards.
int importChosenFile(const StageKind& k, bool newStage) {
    char16_t path[kFileNameUnits];
    if (!chooseGpsFile(path)) return kAnswerStop;
    copyText16(programSettings.lastGpsFile, kSettingsPathCapacity, path);
    if (importGpsFile(path) != 0) {
        freeGpsPoints();
        tellRefusedFile();
        return kAnswerStop;
    }
    int pointCount = 0;
    if (askService(-1, pushServices.gpsImportOptions, 0, clientWidth(), clientHeight(), &pointCount) != 0) {
        freeGpsPoints();
        return kAnswerStop;
    }
    if (newStage) makeAskedStage(k);
    thinTrack(pointCount, &kThinningBox);
    clampPointsToFlatMap();
    if (!k.easy) gpsImportRunning = 1;
    int tracks = gpsSegmentCount;
    if (!k.easy && programSettings.gpsImportSeveralStages == 0 && tracks >= 2) tracks = 1;
    const int answer = addTracks(k, std::max(tracks, 1));
    gpsImportRunning = 0;
    projectModified = 1;
    recordUndo(kUndoClearHistory);
    freeGpsPoints();
    return answer;
}

// Step 5: the new stage's first waypoint selected and the route recalculated.
void finishImport(const StageKind& k) {
    const int32_t first = k.easy ? currentEasyStageStart() : currentStageStart();
    currentWaypoint() = pressState.pickedWaypoint = first;
    KST::Itinerary* object = routeObjects[currentRoute()];
    if (object && projectServices().selectControlPoint) projectServices().selectControlPoint(object, first);
    const int16_t stage = k.current();
    if (k.count() >= 2 && stage >= 1) {
        int16_t* durations = k.easy ? projectHeader.easyStageDuration : projectHeader.stageDuration[currentRoute()];
        durations[stage] = durations[stage - 1];
    }
    applyStages();
    recalculateAllTracks();
    callService(projectServices().invalidateRouteGeometry);
    callService(projectServices().regenerateCameraTrack);
    startCameraFlight(0, 0, 0);
    projectModified = 1;
}

void importGpsTrack(const StageKind& k) {
    if (!mapAllowsImport()) {
        askUser(kTextNoGeoreference, kInfoOk);
        return;
    }
    bool newStage = false;
    if (stageTest(k, newStage) == kAnswerGoOn && importChosenFile(k, newStage) == kAnswerGoOn) finishImport(k);
    repaintEditor();
    redrawMainWindow();
}

void importGpsExpert(uint32_t, int32_t) { importGpsTrack(kExpertStages); }
void importGpsEasy(uint32_t, int32_t) { importGpsTrack(kEasyStages); }

const CommandRow kGpsRows[] = {
    {kImportEasyTrackButton, kImportEasyTrackButton, importGpsEasy},
    {kImportTrackButton, kImportTrackButton, importGpsExpert},
};

}  // namespace

int gpsTrackPointCount(const GpsPoint* points, int count, int start, int tracks) {
    if (start >= count) return 0;
    if (tracks < 2) return count - start;
    // Up to and including the next track's first point, which closes this track.
    for (int i = std::max(start + 1, 1); i < count; ++i)
        if (points[i].segmentStart == 1) return i - start + 1;
    return count - start;
}

void registerGpsCommands() { registerCommands(kControlPushButton, kGpsRows, sizeof kGpsRows / sizeof kGpsRows[0]); }
