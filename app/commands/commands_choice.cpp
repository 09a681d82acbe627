// Choice commands that select the current route and stage and change the
// camera track (camera mode, target, profile, calming, fly-in and fly-out,
// time base), the easy-assist stage choices, and the routines the panel's
// command families share.
#include <algorithm>
#include <cstring>
#include <vector>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/controls/main_controls.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_toolbar.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "files/message_boxes.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"
#include "catalogue/catalogue.h"
#include "project/camera_key_view.h"
#include "undo/undo.h"
#include "undo/undo_names.h"
#include "project/project.h"

// Turns a pick in one of the panel's choice controls into a stored project or program value, then
// brings the track, key strip, preview and side panel into line with it. registerChoiceCommands
// fills the empty service hooks and registers two tables: handlers with logic of their own, and
// camera options that share setCameraOption and differ in their follow-up routine. A handler reads
// its pick from mainControls and works on shared state such as projectHeader, trackTime and
// currentFrame. Order matters throughout: undo is recorded before a value is written, and the
// track is regenerated before anything reads its keys.
int32_t savedRouteForCameraTab = 0;

namespace {

// The handlers get the pick from the control itself, so the control must already hold the new
// value when a command runs.
int32_t pickedValue(uint32_t id) { return getChoiceValue(mainControls, id); }

}  // namespace

// ---- Services, shared routines ---------------------------------------------------------------

namespace {

// The chosen catalogue object of a package and category: its first object, first style.
void fillSelection(int package, int category) {
    // The category and style go into the record before nthItemRow, because that call receives only
    // the record and position 0. Without a selection record, or with a package outside 0 ..
    // packageCount - 1, nothing is changed.
    PoolObjectRecord* r = askService<PoolObjectRecord*>(nullptr, sceneEditServices().catalogueSelection);
    if (!r || package < 0 || package >= packageCount) return;
    setPoolCategory(*r, category);
    setPoolStyleIndex(*r, 0);
    takePoolRow(*r, package, nthItemRow(*r, 0));
}

// Only empty hooks are filled, so one set earlier by a test or another module stays in force, and
// a second run changes nothing.
void installCatalogueDefaults(PanelCommandServices& s) {
    if (!s.packageName)
        s.packageName = [](int i) -> const char16_t* { return i >= 0 && i < packageCount ? packageTable[i].path : nullptr; };
    if (!s.setCataloguePackage) s.setCataloguePackage = [](int i) { currentPackage = i; };
    if (!s.rebuildPackageChoice) s.rebuildPackageChoice = [] { buildPackageChoice(mainControls); };
    if (!s.loadObjectLists) s.loadObjectLists = [] { loadObjectLists(); };
    if (!s.fillCatalogueSelection) s.fillCatalogueSelection = fillSelection;
    if (!s.listedRecord)
        s.listedRecord = [](int list, PoolObjectRecord* out) {
            // List 0 means the favourites, and every other number the last used objects.
            const uint32_t count = list == 0 ? favouritesCount : lastUsedCount;
            // An empty list returns false and leaves *out untouched, so the caller must test the
            // result before reading the record.
            if (count == 0) return false;
            *out = (list == 0 ? favouritesList : lastUsedList)[0].record;
            return true;
        };
}

}  // namespace

// A hook in undoServices takes precedence over the direct call. The callers here pass key -1 and
// snap 1.
void placeCameraOnTrack(int key, int snap) {
    if (undoServices().applyCameraTrack) undoServices().applyCameraTrack(key, snap);
    else applyCameraTrack(key, snap);
}

void installPanelCommandDefaults() {
    if (!panelCommandServices.shiftRouteStartsByFlyIn)
        panelCommandServices.shiftRouteStartsByFlyIn = shiftRouteStartsByFlyIn;
    if (!panelCommandServices.shiftCurrentFrameByFlyIn)
        panelCommandServices.shiftCurrentFrameByFlyIn = shiftCurrentFrameByFlyIn;
    if (!panelCommandServices.applyEasyStageTransport)
        panelCommandServices.applyEasyStageTransport = applyEasyStageTransport;
    installCatalogueDefaults(panelCommandServices);
}

// Keeps the earlier flag and puts it back on leaving the block, so scopes can nest: an inner one
// restores 1, the outer one the value from before. Hold it only around the drawing that should
// count as playback.
PlaybackRenderingScope::PlaybackRenderingScope() : kept_(fullRenderActive) { fullRenderActive = 1; }
PlaybackRenderingScope::~PlaybackRenderingScope() { fullRenderActive = kept_; }

void drawWholeRouteLine() {
    const int32_t route = currentRoute();
    // Checked before route is used as an index into trackTime.
    if (route < 0 || route >= kRouteCount) return;
    const double kept = trackTime[route];
    // The whole line: to the sampling limit, or from 0 while the line fades off.
    trackTime[route] = projectHeader.option109 != 0 ? 0.0 : kTrackLength;
    callService(sceneEditServices().drawRouteLine, route, kTrackLength);
    // The track time was only borrowed for the one draw call. Left at 0 or kTrackLength, it would
    // move the route's real position.
    trackTime[route] = kept;
}

// Takes the six viewpoint values from the camera edit state, not from the track keys, and hands
// them to the globe view before the preview is invalidated.
void refreshDronesCamera() {
    raiseCameraMovedFlags();
    double v[6];
    cameraEditViewpoint(v);
    callService(globeViewServices().setCameraViewpoint, v, 1);
    callService(projectServices().invalidatePreview);
}

// Returns a bit set in which bit 1 means go ahead, or a negative number when there is no answer,
// as with the -1 default. Once the question has been suppressed it returns 1 without asking.
int askCameraSwitch() {
    int32_t& flags = programSettings.suppressedQuestions;
    if (flags & kAskedCameraSwitch) return 1;
    const int answer = askService(-1, messageBoxServices().messageRequester, uiText(kTextCameraSwitch), kAskWithDontAsk);
    // The suppression is stored only together with a yes. An answer of 9 (1 + 8) switches and
    // stops later questions; 8 alone stores nothing.
    if (answer > 0 && (answer & 1) && (answer & 8)) flags |= kAskedCameraSwitch;
    return answer;
}

void refreshRouteLine() {
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// A control with its own text buffer gets a copy and is redrawn from it; one without is painted
// directly as a label. With no main window the buffer is still filled, but nothing is drawn.
void showPanelText(uint32_t id, const char16_t* text) {
    const int32_t i = mainControls ? findControl(mainControls, id) : -1;
    if (i >= 0) {
        Control& c = mainControls->items[i];
        if (c.text && c.textCapacity > 0) {
            int32_t n = 0;
            // One place is kept for the closing zero, so a capacity of 8 takes at most 7
            // characters and longer text is cut.
            for (; text[n] && n < c.textCapacity - 1; ++n) c.text[n] = text[n];
            c.text[n] = 0;
            if (mainWindow) drawControl(mainWindow, mainControls->items, i);
        } else if (mainWindow) {
            drawLabelText(mainWindow, mainControls, id, text, uiFonts[1]);
        }
    }
    // Called even when the control was not found, and with the uncut text.
    callService(panelCommandServices.labelShown, id, text);
}

WaypointRecord* currentWaypointRecord() { return trackRecord(currentRoute(), currentWaypoint()); }

// The result can be null, so test it before writing through it, as easyStageTransport does.
WaypointRecord* easyStageStartRecord() { return trackRecord(currentRoute(), currentEasyStageStart()); }

namespace {

// Route is the width of the stored route field: 16 bits in a free object, 32 in a free text. The
// wrong type would write -1 over a neighbouring field or over only half of this one.
template <typename Route, typename R>
void clearStaleLink(R* record, int32_t serialOffset, int32_t routeOffset) {
    if (!record) return;
    int32_t& serial = recordField<int32_t>(*record, serialOffset);
    // A serial of -1 means no link. If serial 42 no longer belongs to any waypoint, the lookup
    // gives -1 and both the serial and the route become -1; a link that still resolves is left
    // alone.
    if (serial == -1 || findWaypointIndexBySerial(serial) != -1) return;
    serial = -1;
    recordField<Route>(*record, routeOffset) = -1;
}

}  // namespace

void clearStaleFreeObjectLink() {
    clearStaleLink<int16_t>(selectedFreeObject(), kFreeObjectLinkSerial, kFreeObjectLinkRoute);
}

void clearStaleFreeTextLink() { clearStaleLink<int32_t>(selectedFreeText(), kFreeTextLinkSerial, kFreeTextLinkRoute); }

// ---- Route and stage selection -------------------------------------------------------------------

namespace {

static_assert(kRouteChoiceRow.entries == kRouteCount, "the route choice lists every route");

void selectRoute(uint32_t id, int32_t) {
    const int32_t route = pickedValue(id);
    if (route == currentRoute() || route < 0 || route >= kRouteCount) return;
    // Must come before currentSlot changes, because drawWholeRouteLine works on the current route
    // and here has to draw the one being left.
    drawWholeRouteLine();
    projectHeader.currentSlot = route;
    // A route that is not in use passes null rather than its object.
    callService(shellServices.highlightRouteObject,
                projectHeader.routeInUse[route] == 1 ? routeObjects[route] : nullptr);
    applyRouteStages();
    callService(projectServices().regenerateCameraTrack);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// Keeps the current waypoint and the picked one in pressState equal. The route's scene object is
// told only if both the service and the object exist.
void selectStageStartPoint(int start) {
    currentWaypoint() = start;
    pressState.pickedWaypoint = start;
    if (projectServices().selectControlPoint && routeObjects[currentRoute()])
        projectServices().selectControlPoint(routeObjects[currentRoute()], start);
}

void selectStage(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    if (v < 0 || v >= kMaxStages) return;
    // Stored before currentStageStart is asked, since that call takes no argument and has to find
    // the stage in the project. A route without waypoints keeps the pick, but nothing is selected
    // or redrawn.
    projectHeader.currentStage[currentRoute()] = int16_t(v);
    if (currentRouteWaypoints() < 1) return;
    selectStageStartPoint(currentStageStart());
    applyRouteStages();
    callService(drawSidePanelHook);
}

// Works like selectStage, except that the easy stage is one value for the whole project and not
// one per route.
void selectEasyStage(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    if (v < 0 || v >= kMaxEasyStages) return;
    projectHeader.currentEasyStage = int16_t(v);
    if (currentRouteWaypoints() < 1) return;
    selectStageStartPoint(currentEasyStageStart());
    applyEasyStagesToRoute();
    callService(drawSidePanelHook);
}

// The result indexes the easy-stage arrays, so a stored value outside the range is pulled to the
// nearest end; -1 gives stage 0.
int16_t easyStage() { return std::clamp<int16_t>(projectHeader.currentEasyStage, 0, kMaxEasyStages - 1); }

void easyStageFade(uint32_t id, int32_t) {
    recordUndo(kUndoEasyTransportFade);
    projectHeader.easyHeadFade[easyStage()] = int8_t(pickedValue(id));
    applyEasyStagesToRoute();
    callService(projectServices().redrawTimelineBar);
    callService(drawSidePanelHook);
}

void easyStopTime(uint32_t id, int32_t) {
    recordUndo(kUndoEasyStopTime);
    projectHeader.easyStopSeconds = int8_t(pickedValue(id));
    callService(projectServices().redrawTimelineBar);
}

void easyStageTransport(uint32_t id, int32_t) {
    const int32_t v = pickedValue(id);
    recordUndo(kUndoEasyLineShape);
    // The transport is kept twice, in the waypoint that starts the stage and in the project's
    // easy-stage array. Both are written before the stage is applied to the route.
    if (WaypointRecord* w = easyStageStartRecord()) w->transportCategory = v;
    projectHeader.easyTransport[easyStage()] = int8_t(v);
    callService(panelCommandServices.applyEasyStageTransport, int(easyStage()));
    applyEasyStagesToRoute();
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// ---- Camera mode -------------------------------------------------------------------------------------

constexpr int16_t kNoZoomCorrection = 1000;
constexpr double kGlobeRangeScale = 21576025.0;
// Used by switchEasyCameraMode, which sets one of these ranges outright instead of fitting the
// range to the route.
constexpr double kFlatMapFixedRange = 294105.0, kGlobeFixedRange = 10000000.0;

// The sun at noon of day 181 of 2020 in the working values and both stored copies.
void resetSunTime() {
    projectHeader.option110 = 0;   // the sun time no longer comes from the second copy
    cameraEditValues.dayMinute = 720, cameraEditValues.dayOfYear = 181, cameraEditValues.year = 2020;
    projectHeader.routeDayMinute = 720, projectHeader.routeDayOfYear = 181, projectHeader.routeDateYear = 2020;
    projectHeader.cameraDayMinute = 720, projectHeader.cameraDayOfYear = 181, projectHeader.cameraDateYear = 2020;
}

// The fixed pose of camera modes 2, 3 and 4: route 1's extent with 10 % margin.
void computeFixedCameraPose() {
    double lonSpan = 0, latSpan = 0, centreLon = 0, centreLat = 0;
    // Index 0 is route 1, whichever route is current.
    routeExtent(0, &lonSpan, &latSpan, &centreLon, &centreLat);
    cameraEditValues.longitude = centreLon;
    cameraEditValues.latitude = centreLat;
    // A missing video height counts as 1, which avoids a division by zero.
    const double height = projectHeader.videoHeight > 0 ? projectHeader.videoHeight : 1;
    // Scales the latitude span by the picture's aspect so that it can be compared with the
    // longitude span. At 1920 x 1080 with square pixels, 9 degrees of latitude become 16 and
    // outweigh 12 degrees of longitude.
    latSpan *= projectHeader.videoWidth * videoPixelAspect() / height;
    // Continuing that example, 16 with the margin gives 17.6 degrees. The limit of 180 keeps the
    // range within the scale used next.
    const double span = std::clamp(std::max(lonSpan * 1.1, latSpan * 1.1), 0.0, 180.0);
    // A span of 180 gives the full scale and 17.6 gives about 2,109,656, each plus the minimum
    // range.
    double range = span * kGlobeRangeScale / 180.0 + kMinimumCameraRangeM;
    range = range < kMinimumCameraRangeM ? kMinimumCameraRangeM : mapRange(range);
    if (flatMapOn()) range = std::min(range, kFlatMapMaxRangeM);
    cameraEditValues.range = range;
    cameraEditValues.azimuth = cameraEditValues.pitch = cameraEditValues.horizon = 0;
    const double pose[6] = {centreLat, centreLon, range, 0, 0, 0};
    // generatorPose holds latitude first, while the key channels below begin with longitude. Keep
    // the two arrays separate, or the coordinates are swapped.
    std::copy(pose, pose + 6, projectHeader.generatorPose);
    KeyChannel* ch = trackSlots[kCameraSlot].channels;
    // Only the first key of each of the six channels is overwritten; a camera track without keys
    // is left as it is.
    if (ch[0].count > 0) {
        const double values[6] = {centreLon, centreLat, range, 0, 0, 0};
        for (int k = 0; k < 6; ++k) ch[kChViewLongitude + k].keys[0].value = values[k];
    }
    resetSunTime();
}

void clearGeneratedKeyFlags() {
    const int32_t n = cameraKeyCount();
    // Clears bits 2 and 3 and keeps the others, so 0x0F becomes 0x03.
    for (int32_t i = 0; i < n; ++i)
        if (WaypointRecord* w = trackRecord(kCameraSlot, i)) w->generatedKeyFlags &= uint8_t(~0x0C);
}

bool fixedPoseMode(int m) { return m == 2 || m == 3 || m == 4; }

// Mode 1 needs extra work on both sides: the route starts are shifted with argument 1 when leaving
// it and 0 when entering it. Both shifts run while cameraMode still holds the old mode.
void switchCameraMode(uint32_t id, int32_t) {
    const int32_t mode = pickedValue(id);
    const int32_t old = projectHeader.cameraMode;
    if (mode == old || mode < 0 || mode > 5) return;
    // Asked first: a refused switch keeps the undo history.
    const int answer = askCameraSwitch();
    // The sign is tested first because -1 has every bit set and would pass the test for bit 1.
    if (answer < 0 || !(answer & 1)) return;
    recordUndo(kUndoClearHistory);
    keyThumbnailsStale = 1;
    if (old == 1) callService(panelCommandServices.shiftRouteStartsByFlyIn, uint8_t(1));
    if (mode == 1) {
        // This first regeneration still sees the old mode, and the shift and the flag clearing
        // build on its result. The one after the mode is stored works with the new mode.
        callService(projectServices().regenerateCameraTrack);
        callService(panelCommandServices.shiftRouteStartsByFlyIn, uint8_t(0));
        clearGeneratedKeyFlags();
    }
    projectHeader.cameraMode = uint8_t(mode);
    projectHeader.cameraZoomCorrection = kNoZoomCorrection;
    // The pose is written before the track is regenerated, so the regeneration can already use it.
    if (fixedPoseMode(mode)) computeFixedCameraPose();
    callService(projectServices().regenerateCameraTrack);
    {
        PlaybackRenderingScope playback;
        placeCameraOnTrack(-1, 1);
    }
    callService(cameraKeyViewServices().scrollKeyStripToCurrent);
    callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    callService(cameraKeyViewServices().showCurrentCameraKey);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
    callService(shellServices.layoutControls);
    callService(drawSidePanelHook);
}

void switchEasyCameraMode(uint32_t id, int32_t) {
    static constexpr uint8_t kModes[] = {0, 2, 3};   // "Automatic", "Static", "Simple camera"
    const int32_t v = pickedValue(id);
    if (v < 0 || v > 2) return;
    // The pick is translated before comparing, since list positions and modes differ: picks 0, 1
    // and 2 stand for modes 0, 2 and 3.
    const uint8_t mode = kModes[v];
    if (mode == projectHeader.cameraMode) return;
    // Leaving mode 0 needs no confirmation, so the answer is taken as 1.
    const int answer = projectHeader.cameraMode == 0 ? 1 : askCameraSwitch();
    if (answer < 0 || !(answer & 1)) return;
    keyThumbnailsStale = 1;
    // Leaving mode 2 goes through mode 0 first. A change from 2 to 3 therefore regenerates the
    // track twice, once as mode 0 and once as mode 3.
    if (projectHeader.cameraMode == 2) {
        projectHeader.cameraMode = 0;
        callService(projectServices().regenerateCameraTrack);
    }
    projectHeader.cameraMode = mode;
    projectHeader.cameraZoomCorrection = kNoZoomCorrection;
    if (fixedPoseMode(mode)) {
        projectHeader.panelOptions3704[1] = 0;   // "Time": local time
        resetSunTime();
        // Only the range and the angles are reset here. Longitude and latitude keep their values,
        // unlike in computeFixedCameraPose.
        cameraEditValues.range = flatMapOn() ? kFlatMapFixedRange : kGlobeFixedRange;
        cameraEditValues.azimuth = cameraEditValues.pitch = cameraEditValues.horizon = 0;
    }
    callService(projectServices().regenerateCameraTrack);
    callService(cameraKeyViewServices().showCurrentCameraKey);
    callService(drawSidePanelHook);
    if (currentRouteWaypoints() >= 1) {
        callService(projectServices().invalidatePreview);
        refreshPreviewAsPlayback();
    }
}

// ---- Camera track options ---------------------------------------------------------------------------

// The key strip and the preview after the track changed.
void showTrackFromKeys() {
    placeCameraOnTrack(-1, 1);
    callService(cameraKeyViewServices().scrollKeyStripToCurrent);
    callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    callService(projectServices().invalidatePreview);
    refreshPreviewAsPlayback();
    callService(drawSidePanelHook);
}

// In mode 4 the caller's refresh is replaced by one from the camera edit viewpoint. The parameter
// is a plain function pointer, so a lambda passed here cannot capture anything.
void dronesOr(void (*otherwise)()) {
    if (projectHeader.cameraMode == 4) {
        callService(drawSidePanelHook);
        refreshDronesCamera();
    } else {
        otherwise();
    }
}

void afterCameraFollows() {
    callService(cameraKeyViewServices().updatePointNavigationButtons);
    callService(projectServices().regenerateCameraTrack);
    dronesOr(showTrackFromKeys);
}

void afterCameraCalming() {
    callService(cameraKeyViewServices().updatePointNavigationButtons);
    callService(projectServices().regenerateCameraTrack);
    // Easy assist takes a shorter way: one playback frame and the panel, without the key strip or
    // the mode 4 branch.
    if (projectHeader.easyAssist == 1) {
        callService(projectServices().invalidatePreview);
        {
            PlaybackRenderingScope playback;
            callService(shellServices.drawAskedFrame);
        }
        callService(drawSidePanelHook);
        return;
    }
    // Differs from showTrackFromKeys in drawing an ordinary frame, without the playback flag.
    dronesOr([] {
        placeCameraOnTrack(-1, 1);
        callService(cameraKeyViewServices().scrollKeyStripToCurrent);
        callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
        callService(projectServices().invalidatePreview);
        callService(shellServices.drawAskedFrame);
        callService(drawSidePanelHook);
    });
}

// The tail of the profile and fly-in choices: the current key, one playback frame, the panel.
void showTrackAtKey() {
    // With easy assist on, the key display and strip are not refreshed.
    if (projectHeader.easyAssist != 1) {
        callService(cameraKeyViewServices().showCurrentCameraKey);
        callService(cameraKeyViewServices().scrollKeyStripToCurrent);
        callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    }
    callService(projectServices().invalidatePreview);
    {
        PlaybackRenderingScope playback;
        callService(shellServices.drawAskedFrame);
    }
    callService(drawSidePanelHook);
}

void afterCameraProfile() {
    callService(cameraKeyViewServices().updatePointNavigationButtons);
    callService(projectServices().regenerateCameraTrack);
    showTrackAtKey();
}

void afterFlyInOut() {
    // Regenerated first so that the current key's frame comes from the new track. If that key now
    // lies at frame 750, a current frame of 900 drops to 750, while 600 stays.
    callService(projectServices().regenerateCameraTrack);
    // A shorter track pulls the time back to the current key.
    currentFrame = std::min(currentFrame, currentCameraKeyFrame());
    showTrackAtKey();
}

// The track is not regenerated here; only the key display, the strip and the preview are renewed.
void afterTimeBase() {
    callService(cameraKeyViewServices().showCurrentCameraKey);
    callService(cameraKeyViewServices().scrollKeyStripToCurrent);
    callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    dronesOr([] {
        callService(projectServices().invalidatePreview);
        callService(shellServices.drawAskedFrame);
        callService(drawSidePanelHook);
    });
}

// A camera choice and what follows its stored value (editor/control_registry.h
// holds its stored field and undo code).
struct CameraOption {
    // Serves both as the control's id and as the key to its switch definition.
    SwitchId id;
    // Runs after the new value has been stored, so it can read it from the project.
    void (*after)();
};
const CameraOption kCameraOptions[] = {
    {kCameraFollowsChoice, afterCameraFollows},  {kCameraMovementChoice, afterCameraCalming},
    {kCameraProfileChoice, afterCameraProfile},  {kFlyInChoice, afterFlyInOut},
    {kFlyInTimeChoice, afterFlyInOut},           {kFlyOutChoice, afterFlyInOut},
    {kFlyOutTimeChoice, afterFlyInOut},          {kTimeBaseChoice, afterTimeBase},
};

void setCameraOption(uint32_t id, int32_t) {
    for (const CameraOption& o : kCameraOptions) {
        if (o.id != id) continue;
        const SwitchDef& s = switchDef(o.id);
        const int32_t v = pickedValue(id);
        // Picking the value already stored ends here, without an undo step or a regenerated track.
        if (v == switchValue(s)) return;
        keyThumbnailsStale = 1;
        // An undo code of 0 means the option records no step.
        if (s.undo) recordUndo(s.undo);
        storeSwitch(s, v);
        o.after();
        return;
    }
}

// The camera choices' commands, one row each.
const std::vector<CommandRow>& cameraOptionCommands() {
    // Built once, on the first call, and kept until the program ends, so the row pointer given to
    // registerCommands stays valid. A new camera option needs only a row in kCameraOptions.
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> out;
        for (const CameraOption& o : kCameraOptions) out.push_back({o.id, o.id, setCameraOption});
        return out;
    }();
    return rows;
}

// ---- Route line options ---------------------------------------------------------------------------------

// A route-line choice's undo step and stored value.
void storeRouteChoice(SwitchId id) {
    // Unlike setCameraOption, this does not compare with the stored value, so picking the same
    // entry again also records a step.
    const SwitchDef& s = switchDef(id);
    recordUndo(s.undo);
    storeSwitch(s, pickedValue(id));
}

void lineFadeOffMode(uint32_t, int32_t) {
    storeRouteChoice(kLineFadeOffChoice);
    refreshRouteLine();
}

void courseCalculation(uint32_t, int32_t) {
    storeRouteChoice(kCourseCalculationChoice);
    // The geometry is invalidated before the lines are redrawn, so they are not drawn from courses
    // calculated the old way.
    callService(projectServices().invalidateAllRouteGeometry);
    redrawOtherRouteLines();
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

const CommandRow kRouteCameraChoices[] = {
    {kCurrentRouteChoice, kCurrentRouteChoice, selectRoute},
    {kRouteStageChoice, kRouteStageChoice, selectStage},
    {kEasyStageChoice, kEasyStageChoice, selectEasyStage},
    {kEasyHeadFadeChoice, kEasyHeadFadeChoice, easyStageFade},
    {kEasyStopTimeChoice, kEasyStopTimeChoice, easyStopTime},
    {kEasyTransportChoice, kEasyTransportChoice, easyStageTransport},
    {kCameraModeChoice, kCameraModeChoice, switchCameraMode},
    {kEasyCameraModeChoice, kEasyCameraModeChoice, switchEasyCameraMode},
    {kLineFadeOffChoice, kLineFadeOffChoice, lineFadeOffMode},
    {kCourseCalculationChoice, kCourseCalculationChoice, courseCalculation},
};

}  // namespace

void registerChoiceCommands() {
    // Comes first so that the hooks the handlers call are filled before any command can run.
    installPanelCommandDefaults();
    registerCommands(kControlChoiceButton, kRouteCameraChoices, std::size(kRouteCameraChoices));
    registerCommands(kControlChoiceButton, cameraOptionCommands().data(), cameraOptionCommands().size());
    registerElementChoiceCommands();
    registerSceneChoiceCommands();
    registerFreeElementChoiceCommands();
}

// Runs the command as if the control had been used. The handlers here ignore the -1 and read the
// pick from the control, so set the choice's value before calling this.
void runChoiceCommand(uint32_t id) { runCommand(kControlChoiceButton, id, -1); }
