// commands_toggles_special.cpp: the toggles with bodies of their own: route
// line progression, camera roll movement, angular alignment, waypoint or
// stopover point, the stopover text, the easy-assist head object, stopover
// object, line style, line shape and acceleration, the water reflections and
// the switch between the editor view and the camera view.
//
// Sections
//   1. Helpers (scene objects through the undo history's services)
//   2. Route and waypoint toggles
//   3. Stopover text
//   4. Easy-assist toggles
//   5. Water reflections
//   6. Editor view or camera view
//   7. The table
#include "app/commands/commands_fields.h"
#include "app/commands/commands_toggles_internal.h"

#include "animation/animation.h"
#include "app/shell/push_services.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "editor/minimap.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "files/message_boxes.h"
#include "files/ui_text.h"
#include "files/ui_text_ids.h"
#include "gui/control.h"
#include "gui/gui_window.h"
#include "platform/platform.h"
#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <cstring>
#include <string>

namespace {

// ---- 1. Helpers ------------------------------------------------------------------------------

int32_t pointIndex() { return projectHeader.currentSlot * kMaxTrackPoints + currentWaypoint(); }

// Takes the address of a slot in one of the node tables, so the slot is cleared along with the
// object and no later toggle finds a stale pointer. An empty slot is fine, and without a destroy
// service the pointer is still dropped.
void destroyNode(KST::Object** node) {
    if (*node) {
        if (auto f = globeObjectServices().destroySceneObject) f(*node);
    }
    *node = nullptr;
}

void invalidateRoute() {
    if (auto f = projectServices().invalidateRouteGeometry) f();
}

void drawCurrentRouteLine() {
    callService(sceneEditServices().drawRouteLine, projectHeader.currentSlot, kTrackLength);
}

void sidePanel() { callService(drawSidePanelHook); }
void invalidate() { callService(projectServices().invalidatePreview); }

// A catalogue object loaded for a waypoint; null when it cannot be built.
KST::Object* loadObject(const PoolObjectRecord* record) {
    return globeObjectServices().loadPoolObject ? globeObjectServices().loadPoolObject(record, 0) : nullptr;
}

// The catalogue picker on `record` at the waypoint's position; its result bits.
int pickObject(PoolObjectRecord* record, int32_t point) {
    // Leaves the editor view suspended: whoever calls this has to call resumeEditorView once the
    // picked object has been loaded.
    const int r = projectHeader.currentSlot;
    const KeyChannel* ch = trackSlots[r].channels;
    // A channel may hold fewer keys than the route has waypoints; a waypoint without a key of its
    // own is looked up at 0 degrees.
    const double lon = point < ch[kChLongitude].count ? ch[kChLongitude].keys[point].value : 0.0;
    const double lat = point < ch[kChLatitude].count ? ch[kChLatitude].keys[point].value : 0.0;
    callService(valueEntryServices().suspendEditorView);
    // Without a picker the answer is 0, so no result bit is set, and the caller's second load runs
    // on the record as it was.
    return valueEntryServices().objectPicker
               ? valueEntryServices().objectPicker(record, 0, clientWidth(), clientHeight(), lon, lat)
               : 0;
}

// ---- 2. Route and waypoint toggles ----------------------------------------------------------------

// A registered toggle's undo step and stored state.
void storeToggle(SwitchId id) {
    const SwitchDef& s = switchDef(id);
    // The undo step comes before the store, so that it is recorded while the setting still has its
    // old value. The other toggles here that record an undo step keep the same order.
    recordUndo(s.undo);
    storeSwitch(s, toggleState(id));
}

// The id goes unused because storeToggle works from the registry entry. A change of progression
// touches more than the current route, hence the redraw of the other lines before the panel and
// the frame.
void routeLineProgression(uint32_t) {
    storeToggle(kLineProgressionToggle);
    redrawOtherRouteLines();
    sidePanel();
    invalidate();
    callService(shellServices.drawAskedFrame);
}

void cameraRollMovement(uint32_t) {
    storeToggle(kRollMovementToggle);
    // Marked stale before the key strip is refreshed further down, as the thumbnails show the
    // movement before the change.
    keyThumbnailsStale = 1;
    if (undoServices().applyCameraTrack) undoServices().applyCameraTrack(-1, 1);
    callService(cameraKeyViewServices().scrollKeyStripToCurrent);
    callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    invalidate();
    refreshPreviewAsPlayback();
    drawTimeLabel();
    callService(timelineServices().refreshCameraPanel);
    drawMiniMap();
}

// Rounds or sharpens the route at the current waypoint. The choice is held twice, in the waypoint
// record and in the kind of its longitude and latitude keys, and both have to change together.
void angularAlignment(uint32_t id) {
    WaypointRecord* w = currentWaypointOrNull();
    // Leaves before recordUndo, so a click without a waypoint adds no empty undo step.
    if (!w) return;
    recordUndo(kUndoCurveShape);
    const bool round = toggleState(id) == 1;
    // The record's flag runs opposite to the toggle: state 1 (round) stores curvePoint 0 and
    // smooth keys, any other state stores 1 and angular keys.
    w->curvePoint = round ? 0 : 1;
    const int p = currentWaypoint();
    for (int c : {kChLongitude, kChLatitude}) {
        KeyChannel& ch = trackSlots[projectHeader.currentSlot].channels[c];
        if (p < ch.count) ch.keys[p].kind = round ? kKeySmooth : kKeyAngular;
    }
    invalidateRoute();
    drawCurrentRouteLine();
    invalidate();
}

// Turns the current waypoint into a plain point (state 0) or a stopover (any other state). Both
// ways clear the stopover object kind; going back to a plain point also drops the stay and
// destroys the object's node.
void waypointOrStopover(uint32_t id) {
    WaypointRecord* w = currentWaypointOrNull();
    if (!w) return;
    recordUndo(kUndoPointKind);
    const int p = currentWaypoint();
    KST::Itinerary* route = routeObjects[projectHeader.currentSlot];
    // Read before pointKind is overwritten. The icon is exchanged only when the kind really
    // changes: 6 for a plain waypoint, 7 for a stopover.
    const bool wasStopover = w->pointKind == 1;
    if (toggleState(id) == 0) {
        w->pointKind = 0;
        w->stopoverObjectKind = 0;
        w->stay = 0;
        if (wasStopover && route && projectServices().setControlPointIcon) projectServices().setControlPointIcon(route, p, 6);
        destroyNode(&stopoverObjectNodes[pointIndex()]);
    } else {
        w->pointKind = 1;
        w->stopoverObjectKind = 0;
        if (!wasStopover && route && projectServices().setControlPointIcon) projectServices().setControlPointIcon(route, p, 7);
    }
    invalidateRoute();
    // The tracks are worked out again after the record is final, since the kind and the stay may
    // just have changed.
    recalculateAllTracks();
    // With the camera tab open the current camera key is shown again instead of the preview being
    // invalidated.
    if (cameraTabOpen())
        callService(cameraKeyViewServices().showCurrentCameraKey);
    else
        invalidate();
    sidePanel();
}

// ---- 3. Stopover text ----------------------------------------------------------------------------

void setFontOfStyle(KST::Object* text, int style) {
    // A style outside 0 .. kFontStyleCount - 1 leaves the object's font as it is, which keeps the
    // array access below in range.
    if (!globeObjectServices().setTextFont || style < 0 || style >= kFontStyleCount) return;
    std::u16string path(systemFontFolder);
    // The file name is appended directly, so systemFontFolder has to end with its own separator.
    path += projectHeader.fontStyles[style].fontFile;
    globeObjectServices().setTextFont(text, utf16ToUtf8(path).c_str());
}

// The empty text object of a waypoint's text: its style's font, size 24, on the globe.
KST::Object* buildEmptyText(WaypointRecord* w) {
    KST::Object* t = globeObjectServices().createText ? globeObjectServices().createText(1) : nullptr;
    if (!t) return nullptr;
    // The old lines are wiped only once the object exists; if it cannot be created, the waypoint's
    // text stays untouched.
    std::memset(w->textLines, 0, sizeof w->textLines);
    setFontOfStyle(t, w->textFontStyle);
    if (globeObjectServices().setText) globeObjectServices().setText(t, w->textLines[0]);
    if (globeObjectServices().setDepthTest) globeObjectServices().setDepthTest(t, 1);
    if (globeObjectServices().setCharacterSize) globeObjectServices().setCharacterSize(t, 24.0);
    if (globeObjectServices().addObject) globeObjectServices().addObject(t);
    return t;
}

// Serves two ids, the expert switch and the easy-assist check box. They share the record and the
// node and differ in the undo name, the settings a new text starts with and what is shown
// afterwards. Switching on while a node already exists only stores the state.
void stopoverText(uint32_t id) {
    WaypointRecord* w = currentWaypointOrNull();
    if (!w) return;
    const bool easy = id == kEasyTextCheck;
    recordUndo(easy ? kUndoEasyWaypointText : kUndoStopoverTextOn);
    const int32_t s = toggleState(id);
    w->hasText = int16_t(s);
    KST::Object** node = &textNodes[pointIndex()];
    if (s == 0) {
        destroyNode(node);
    } else if (!*node) {
        if (easy) {
            // The easy text starts with the presets last chosen. They are put into the record and
            // applied before the object is built.
            const UndoEditorChoices& c = undoEditorChoices;
            w->textOption2145 = uint8_t(c.lastTextMovementPreset);
            w->textOption2147 = uint8_t(c.lastTextFadePreset);
            w->textOption2146 = uint8_t(c.lastTextOrientation);
            applyTextMovementPreset(c.lastTextMovementPreset);
            applyTextFadePreset(c.lastTextFadePreset);
        }
        *node = buildEmptyText(w);
        if (!*node) {
            // A text that could not be built is switched off again in the record, so hasText does
            // not stay set beside an empty node slot.
            w->hasText = 0;
        } else if (!easy) {
            callService(pushServices.recallStopoverTextSettings);
            const int16_t textInputPage = 0;
            // Two bytes are copied into the header at a fixed offset; the local must stay 16 bits
            // wide or the copy would take the wrong part or spill into the neighbouring field.
            std::memcpy(reinterpret_cast<uint8_t*>(&projectHeader) + 3620, &textInputPage, 2);
            sidePanel();
            if (mainWindow) redrawWindowNow(mainWindow);
        } else {
            w->textOrientation = projectHeader.easyTextOrientation;
            if (mainWindow && mainControls) mainWindow->focusRow = findControl(mainControls, kEasyTextField);
        }
    }
    sidePanel();
    invalidate();
}

// ---- 4. Easy-assist toggles ----------------------------------------------------------------------

int32_t currentEasyStageIndex() {
    // Gives -1 for a stage outside the per-stage arrays. Callers must test for it before they
    // index easyMotionMode, easyLineShown, easySmooth or easyEase.
    const int s = projectHeader.currentEasyStage;
    return (s >= 0 && s < kMaxEasyStages) ? s : -1;
}

void resetHeadObjectKeys(int32_t p) {
    KeyChannel* ch = trackSlots[projectHeader.currentSlot].channels;
    // Relies on the head channels being numbered without gaps from kChHeadSize to kChHeadRotZ.
    // Size goes to 100, the others to 0; channels without a key at this point are skipped.
    for (int c = kChHeadSize; c <= kChHeadRotZ; ++c)
        if (p < ch[c].count) ch[c].keys[p].value = c == kChHeadSize ? 100.0 : 0.0;
}

// Gives the current easy stage its moving object, or takes it away. The object belongs to the
// stage's first waypoint, so the work is done there: the remembered object is tried first, and the
// picker opens only when that one cannot be loaded.
void easyHeadObject(uint32_t id) {
    const int32_t stage = currentEasyStageIndex();
    const int32_t kept = currentWaypoint();
    const int32_t p = currentEasyStageStart();
    WaypointRecord* w = trackRecord(projectHeader.currentSlot, p);
    if (stage < 0 || !w) return;
    recordUndo(kUndoEasyTransportOn);
    // pointIndex() reads the current waypoint, so it is moved to the stage start for the node
    // lookup and put back at the end. A return added in between would leave the user on another
    // waypoint.
    currentWaypoint() = p;
    const int32_t s = toggleState(id);
    projectHeader.easyMotionMode[stage] = int8_t(s);
    w->headObjectKind = s ? 1 : 4;
    KST::Object** node = &headObjectNodes[pointIndex()];
    // The old object goes in either case, also when switching on, as the slot is about to be
    // filled anew.
    destroyNode(node);
    if (w->headObjectKind == 1) {
        w->headObject = undoEditorChoices.lastHeadObjectChoice;
        KST::Object* o = loadObject(&w->headObject);
        const bool viaPicker = !o;
        int picked = 0x4;   // a remembered object starts with the reset keys
        if (viaPicker) {
            picked = pickObject(&w->headObject, p);
            o = loadObject(&w->headObject);
            // Remembered only after it has loaded, so a cancelled or unusable pick does not
            // replace the last good choice.
            if (o) undoEditorChoices.lastHeadObjectChoice = w->headObject;
        }
        if (o) {
            *node = o;
            // A picked object resets the keys only if the picker's answer has bit 0x4; otherwise
            // the waypoint's size and rotation values stay.
            if (picked & 0x4) resetHeadObjectKeys(p);
            w->headOption904 = globeObjectServices().boundingRadius ? globeObjectServices().boundingRadius(o) : 0.0;
            if (globeObjectServices().addObject) globeObjectServices().addObject(o);
        }
        if (viaPicker) callService(valueEntryServices().resumeEditorView);
    }
    currentWaypoint() = kept;
    sidePanel();
    invalidate();
    applyEasyStagesToRoute();
    sidePanel();
}

// Works like easyHeadObject but on the current waypoint itself, so no waypoint has to be swapped.
// The picker's result bits are not used here, as there are no keys to reset.
void easyStopoverObject(uint32_t id) {
    WaypointRecord* w = currentWaypointOrNull();
    if (!w) return;
    recordUndo(kUndoEasyStopoverObjectOn);
    const int32_t s = toggleState(id);
    w->stopoverObjectKind = uint8_t(s);
    KST::Object** node = &stopoverObjectNodes[pointIndex()];
    destroyNode(node);
    if (s == 1) {
        w->stopoverObject = undoEditorChoices.lastStopoverObjectChoice;
        KST::Object* o = loadObject(&w->stopoverObject);
        if (!o) {
            pickObject(&w->stopoverObject, currentWaypoint());
            o = loadObject(&w->stopoverObject);
            if (o) undoEditorChoices.lastStopoverObjectChoice = w->stopoverObject;
            callService(valueEntryServices().resumeEditorView);
        }
        if (o) {
            *node = o;
            if (globeObjectServices().addObject) globeObjectServices().addObject(o);
            w->stopoverValue352 = globeObjectServices().boundingRadius ? globeObjectServices().boundingRadius(o) : 0.0;
            // The presets are copied and applied only for an object that was built; a failed load
            // leaves the waypoint's earlier options alone.
            w->stopoverOption54 = uint8_t(undoEditorChoices.lastPictureMovementPreset);
            w->stopoverOption55 = uint8_t(undoEditorChoices.lastPictureFadePreset);
            applyPictureMovementPreset(undoEditorChoices.lastPictureMovementPreset);
            applyPictureFadePreset(undoEditorChoices.lastPictureFadePreset);
        }
    }
    applyEasyStagesToRoute();
    sidePanel();
}

// An own line style needs a free route-line slot; without one the stage keeps
// the common style and the toggle goes back off (a slot of -1 is never stored).
void easyOwnLineStyle(uint32_t id) {
    const int32_t stage = currentEasyStageIndex();
    WaypointRecord* w = trackRecord(projectHeader.currentSlot, currentEasyStageStart());
    if (stage < 0 || !w) return;
    recordUndo(kUndoEasyLineOn);
    int32_t s = toggleState(id);
    if (s == 1) {
        const int slot = allocRouteLineSlot();
        if (slot < 0) {
            // s is lowered as well as the control, because the line after the branches stores s
            // for the stage.
            s = 0;
            if (mainControls && findControl(mainControls, id) >= 0) setToggleState(mainWindow, mainControls, id, 0);
        } else {
            w->routeLineSlot = uint16_t(slot);
            projectHeader.easyLineShown[stage] = 1;
            applyEasyStageTransport(stage);
        }
    } else {
        // The slot is released before the record forgets its number; in the other order slot 0
        // would be released instead. Slot 0 then stands for the common style.
        freeRouteLineSlot(w->routeLineSlot);
        w->routeLineSlot = 0;
    }
    projectHeader.easyLineShown[stage] = int8_t(s);
    invalidateRoute();
    applyEasyStagesToRoute();
    sidePanel();
}

void easyLineShape(uint32_t id) {
    const int32_t stage = currentEasyStageIndex();
    if (stage < 0) return;
    recordUndo(kUndoEasyRoundedLine);
    const int32_t s = toggleState(id);
    projectHeader.easySmooth[stage] = int8_t(s);
    // The choice also becomes the header's default for smooth routes, beyond this one stage.
    projectHeader.smoothRouteDefault = int16_t(s);
    applyEasyStagesToRoute();
    invalidateRoute();
    drawCurrentRouteLine();
    invalidate();
}

void easyAcceleration(uint32_t id) {
    const int32_t stage = currentEasyStageIndex();
    if (stage < 0) return;
    recordUndo(kUndoEasyAcceleration);
    projectHeader.easyEase[stage] = int8_t(toggleState(id));
    applyEasyStagesToRoute();
    invalidate();
}

// ---- 5. Water reflections ----------------------------------------------------------------------

struct WaterLevel {
    // The order matches the arguments of setWater.
    float shininess, specular, oceanSpecular;
};
// By reflection level 0, 1, 2 (level 1 comes from the Optical FX choice).
constexpr WaterLevel kWaterLevels[3] = {{100.0f, 0.0f, 0.0f}, {100.0f, 1.0f, 0.5f}, {50.0f, 1.0f, 1.0f}};

void waterReflections(uint32_t id) {
    recordUndo(kUndoEasyWaterReflection);
    // The toggle knows only the two ends: on stores level 2, off stores 0.
    const int16_t level = toggleState(id) ? 2 : 0;
    std::memcpy(reinterpret_cast<uint8_t*>(&projectHeader) + 3686, &level, 2);
    const char16_t firstFlatLayer = *reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(&projectHeader) + 151940);
    // On a flat map whose first layer character is 0 the water is drawn as level 0 while the
    // header keeps the chosen level. Switched on, the header holds 2 but setWater gets 100, 0, 0;
    // otherwise it gets 50, 1, 1.
    const WaterLevel& w = kWaterLevels[flatMapOn() && firstFlatLayer == 0 ? 0 : level];
    if (undoServices().setWater) undoServices().setWater(w.shininess, w.specular, w.oceanSpecular);
    projectModified = 1;
    invalidate();
}

// ---- 6. Editor view or camera view -----------------------------------------------------------------

double keptEditorView[6] = {};

// The flight's start and target: longitude, latitude, range, pitch, heading, roll, frame.
void startViewFlight(const double target[6]) {
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpointClamped, v);
    CameraFlight& f = cameraFlight;
    // Viewpoints come as latitude, longitude, range, heading, pitch, roll, while the flight wants
    // longitude and pitch first. That is why 0 and 1, and 3 and 4, change places here and in the
    // target.
    const double start[7] = {v[1], v[0], v[2], v[4], v[3], v[5], double(currentFrame)};
    const double to[7] = {target[1], target[0], target[2], target[4], target[3], target[5], double(currentFrame)};
    for (int i = 0; i < 7; ++i) f.start[i] = start[i], f.target[i] = to[i];
    f.startTime = shellMilliseconds();
    // Set last, when start, target and start time are all in place.
    f.active = 1;
}

void setMainControlDisabled(uint32_t id, int32_t on) {
    if (mainControls && findControl(mainControls, id) >= 0) setControlDisabled(mainWindow, mainControls, id, on);
}

// Switches the main view between free editing and the camera track. Going in keeps the editor's
// viewpoint in keptEditorView and flies to the camera; going out flies back to it. No undo step is
// recorded.
void editorOrCameraView(uint32_t id) {
    const int32_t s = toggleState(id);
    cameraViewSwitch() = int16_t(s);
    const int32_t keys = cameraKeyCount();
    // The camera view needs a track to follow: no key at all, or a single key while cameraMode is
    // 0, is refused. The switch written above and the button are both set back before the message
    // appears.
    if (s == 1 && (keys == 0 || (keys == 1 && projectHeader.cameraMode == 0))) {
        cameraViewSwitch() = 0;
        if (mainControls && findControl(mainControls, id) >= 0) setToggleState(mainWindow, mainControls, id, 0);
        if (messageBoxServices().messageRequester)
            messageBoxServices().messageRequester(uiText(kTextNoCameraTrack), 9);
        return;
    }
    if (s == 1) {
        setMainControlDisabled(kObjectsByTimelineToggle, 1);
        callService(projectServices().regenerateCameraTrack);
        shiftCurrentFrameByFlyIn(0);
        // Kept before the camera track is applied, which could otherwise replace the viewpoint to
        // return to.
        editorViewpoint(keptEditorView);
        // The flag is raised only while the camera track is applied and then gets its earlier
        // value back, which need not be 0.
        const int32_t saved = fullRenderActive;
        fullRenderActive = 1;
        // Computed after the fly-in shift, as it depends on the shifted current frame.
        trackTime[kCameraSlot] = cameraTrackTimeOfFrame(uint32_t(currentFrame), uint32_t(totalAnimationFrames()));
        if (undoServices().applyCameraTrack) undoServices().applyCameraTrack(-1, 1);
        fullRenderActive = saved;
        double target[6];
        cameraEditViewpoint(target);
        startViewFlight(target);
    } else {
        setMainControlDisabled(kObjectsByTimelineToggle, 0);
        shiftCurrentFrameByFlyIn(1);
        startViewFlight(keptEditorView);
    }
    // The 3D view's place changes with the view.
    placeEditorView();
    redrawTimelineBar();
}

// ---- 7. The table ------------------------------------------------------------------------------------

struct SpecialToggle {
    uint32_t id;
    // Handlers get the id so that one function can serve several rows, as stopoverText does.
    void (*run)(uint32_t id);
};
// To add a toggle, write its handler and give it a row here; specialToggleIds and runSpecialToggle
// both read this table. The first row with an id wins, so ids must not repeat.
const SpecialToggle kSpecialToggles[] = {
    {kLineProgressionToggle, routeLineProgression}, {kRollMovementToggle, cameraRollMovement},
    {kAngularAlignmentToggle, angularAlignment},
    {kSupportingPointToggle, waypointOrStopover},   {kStopoverTextSwitch, stopoverText},
    {kEasyTextCheck, stopoverText}, {kEasyHeadObjectCheck, easyHeadObject},
    {kEasyStopoverObjectCheck, easyStopoverObject}, {kEasyOwnLineCheck, easyOwnLineStyle},
    {kEasyLineShapeToggle, easyLineShape}, {kEasyAccelerationToggle, easyAcceleration},
    {kEasyWaterReflectionToggle, waterReflections},
    {kCameraViewToggle, editorOrCameraView},
};

}  // namespace

uint32_t cameraTrackTimeOfFrame(uint32_t frame, uint32_t total) {
    if (total == 0) return 0;
    // Multiplied in 64 bits, since with a track length of 20000 a 32-bit product would overflow
    // beyond frame 214748. The division rounds down: frame 150 of 600 gives 5000, frame 1 of 3
    // gives 6666. A frame above total is not clamped.
    return uint32_t(uint64_t(frame) * kTrackLength / total);
}

// The ids come in table order, not sorted.
std::vector<uint32_t> specialToggleIds() {
    std::vector<uint32_t> ids;
    for (const SpecialToggle& t : kSpecialToggles) ids.push_back(t.id);
    return ids;
}

void runSpecialToggle(uint32_t id) {
    for (const SpecialToggle& t : kSpecialToggles)
        if (t.id == id) return t.run(id);
}
