// The main window's keyboard: character rows (undo, copy, paste, the size
// mode, route digits, the realtime preview, the four display switches) and
// key-down rows (camera bookmarks, stepping through waypoints, camera keys
// and frames, deleting a waypoint). Each table is tested in order; the first
// row whose key range and condition hold runs.
#include "animation/animation.h"
#include "app/shell/preview_run.h"
#include "app/shell/shell_internal.h"
#include "editor/control_registry_toolbar.h"
#include "editor/layout.h"
#include "editor/minimap.h"
#include "editor/preview.h"
#include "editor/route_edit.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "files/files.h"
#include "gui/gui.h"
#include "platform/keys.h"
#include "project/camera_key_view.h"
#include "project/globe_view.h"
#include "project/project.h"

namespace {

// Reads the modifiers kept in the main window's record, not in the event, and answers false while
// there is no main window.
bool shiftHeld() { return mainWindow && (mainWindow->modifiers & kModShift); }

// Not from a key held down: a switch flips, and the preview opens, once per
// press however long the key is held; the stepping keys go on stepping.
bool newPress(const GuiEvent&) { return !heldKeyRepeats(mainWindow); }

// ---- Character rows ----------------------------------------------------------------

void undoKey(const GuiEvent&) { undoLastEdit(1); }

// Serves both control codes. On the Camera tab the code is not looked at, so 3 and 4 both copy the
// camera key; elsewhere only 3 copies, and 4 ends here without effect.
void copyKey(const GuiEvent& e) {
    KST::cameraRangeStale = true;
    if (cameraTabOpen()) {
        if (currentRouteWaypoints() >= 1 && cameraKeyCount() >= 1) callService(shellServices.copyCurrentCameraKey);
    } else if (e.key == 3 && currentRouteWaypoints() >= 1) {
        callService(shellServices.copyCurrentWaypoint);
    }
}

// The tracks are recalculated first, so that the side panel and the frame drawn after them show
// the pasted values.
void refreshAfterPaste() {
    recalculateAllTracks();
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

// Compared with what attributeCopyKind answers. The fallback 0 equals neither, so without that
// service a paste does nothing.
constexpr int kCopiedWaypoint = 1, kCopiedCameraKey = 2;

void pasteKey(const GuiEvent&) {
    KST::cameraRangeStale = true;
    const int kind = askService(0, shellServices.attributeCopyKind);
    if (cameraTabOpen()) {
        // The copied kind must suit the open tab: a copied waypoint is not pasted on the Camera
        // tab, nor a camera key off it.
        if (kind != kCopiedCameraKey || cameraKeyCount() < 1) return;
        // Only the answer 0 goes on to paste; a null dialog entry answers -1 and so counts as a
        // refusal.
        if (askService(-1, shellDialogs.copyPaste, clientWidth(), clientHeight()) != 0) return;
        callService(shellServices.pasteCopiedAttributes);
        refreshAfterPaste();
        callService(cameraKeyViewServices().refreshCameraKeyStrip,
                    askService(0, shellServices.countSelectedCameraKeys) < 2 ? 12 : 4);
    } else if (kind == kCopiedWaypoint && currentRouteWaypoints() >= 1) {
        callService(shellServices.pasteCopiedAttributes);
        refreshAfterPaste();
        keyThumbnailsStale = 1;
    }
}

void sizeModeKey(const GuiEvent&) {
    KST::cameraRangeStale = true;
    // Any value other than 0 goes back to 0, so the switch holds 0 or 1 after a press.
    sizeModeSwitch() = sizeModeSwitch() == 0 ? 1 : 0;
}

bool notCameraTab(const GuiEvent&) { return !cameraTabOpen(); }

// Finishes with the route being left before switching: its line is drawn while currentSlot still
// names it, and only then do the choice control, the highlight, the camera track and the panel
// follow the new slot.
void routeDigitKey(const GuiEvent& e) {
    const int32_t c = currentRoute();
    // The route's track time is only borrowed for the drawing call below and put back afterwards,
    // so the switch does not move the route's own position.
    const double kept = trackTime[c];
    trackTime[c] = routeLineMode() != 0 ? 0.0 : kTrackLength;
    previousRouteIndex = c;
    callService(sceneEditServices().drawRouteLine, c, kTrackLength);
    trackTime[c] = kept;
    // '1' to '9' give routes 0 to 8 and '0' gives route 9, the tenth.
    const int32_t route = e.key == '0' ? 9 : e.key - '1';
    projectHeader.currentSlot = route;
    setChoiceValue(mainWindow, mainControls, kCurrentRouteChoice, route);
    // A route not in use passes null, so the service is still called and is not handed that
    // route's object.
    callService(shellServices.highlightRouteObject,
                projectHeader.routeInUse[route] == 1 ? routeObjects[route] : nullptr);
    callService(projectServices().regenerateCameraTrack);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
}

bool newPressWithTwoPoints(const GuiEvent&) { return !heldKeyRepeats(mainWindow) && currentRouteWaypoints() >= 2; }

// Hands the key on as the dialog's start key, so the dialog can tell 'p' from code 16. A capital P
// arrives here as 'p', because handleCharacter has already folded it.
void realtimePreviewKey(const GuiEvent& e) { playRealtimePreview(int32_t(e.key)); }

bool displaySwitchAllowed(const GuiEvent&) {
    return !heldKeyRepeats(mainWindow) && currentRouteWaypoints() >= 1 && !cameraTabOpen();
}

// Switch k (route course, head object, objects, texts) and its toggle.
struct DisplaySwitchKey {
    // Must be a small letter, since handleCharacter folds the key before the rows are tested.
    int32_t character;
    int32_t index;
    uint32_t toggleId;
    // True also calls drawAskedFrame from the key's own handler; false only invalidates the
    // preview and leaves the drawing to the loop's idle work.
    bool refresh;
};
constexpr DisplaySwitchKey kDisplaySwitchKeys[] = {
    {'q', 0, kShowRouteCourseToggle, true}, {'w', 1, kShowHeadObjectsToggle, false},
    {'e', 2, kShowObjectsToggle, false},    {'r', 3, kShowTextsToggle, false},
};

void displaySwitchKey(const GuiEvent& e) {
    for (const DisplaySwitchKey& k : kDisplaySwitchKeys) {
        if (k.character != e.key) continue;
        int16_t& value = displaySwitch(k.index);
        // Flips the lowest bit: 0 becomes 1 and 1 becomes 0. The value is a reference into the
        // project header, so this line stores the switch, and the toggle is then set from the
        // stored value.
        value = int16_t(value ^ 1);
        setToggleState(mainWindow, mainControls, k.toggleId, value);
        callService(projectServices().invalidatePreview);
        if (k.refresh) callService(shellServices.drawAskedFrame);
    }
}

}  // namespace

// The shell's clock stands still while the dialog runs and starts again only after the particle
// systems are reset. The editor's preview rectangle is then set again before a frame is asked for.
// The dialog's result is not used.
void playRealtimePreview(int32_t startKey) {
    recalculateAllTracks();
    callService(shellServices.stopClock);
    clearViewSelection();
    // The dialog's close gave the editor's camera back and made the routes' lines again.
    askService(-1, shellDialogs.realtimePreview, startKey, clientWidth(), clientHeight());
    resetParticleSystems();
    callService(shellServices.startClock);
    const LayoutRect& p = screenLayout.previewViewport;
    setPreviewViewport(p.x, p.y, p.width, p.height);
    KST::cameraRangeStale = true;
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    if (cameraTabOpen())
        refreshPreviewAsPlayback();
    else
        callService(shellServices.drawAskedFrame);
}

// Ctrl with a letter arrives as the letter's place in the alphabet, so Ctrl+C is 3 and Ctrl+Z is
// 26. No two ranges overlap here, so when a row's condition fails the key does nothing.
const ShellKeyRow kCharacterRows[] = {
    {26, 26, nullptr, undoKey},                         // Ctrl+Z
    {3, 3, nullptr, copyKey},                           // Ctrl+C
    {4, 4, nullptr, copyKey},                           // Ctrl+D: camera keys only
    {22, 22, nullptr, pasteKey},                        // Ctrl+V
    {23, 23, newPress, sizeModeKey},                    // Ctrl+W
    {'0', '9', notCameraTab, routeDigitKey},
    {'p', 'p', newPressWithTwoPoints, realtimePreviewKey},
    {16, 16, newPressWithTwoPoints, realtimePreviewKey},    // Ctrl+P
    {'q', 'q', displaySwitchAllowed, displaySwitchKey},
    {'w', 'w', displaySwitchAllowed, displaySwitchKey},
    {'e', 'e', displaySwitchAllowed, displaySwitchKey},
    {'r', 'r', displaySwitchAllowed, displaySwitchKey},
};
const int32_t kCharacterRowCount = int32_t(sizeof(kCharacterRows) / sizeof(kCharacterRows[0]));

namespace {

// ---- Key-down rows -----------------------------------------------------------------

bool shift(const GuiEvent&) { return shiftHeld(); }
bool noShiftOffCameraTab(const GuiEvent&) { return !shiftHeld() && !cameraTabOpen(); }

void storeBookmark(const GuiEvent& e) {
    if (cameraTabOpen()) return;
    // F1 gives bookmark 0 and F4 bookmark 3. The six values are written straight into the project
    // header, over what the bookmark held.
    editorViewpoint(cameraBookmark(e.key - kVkF1));
}

// An empty body still ends the search in runKeyRows, which keeps Shift+Page Up and Shift+Page Down
// from reaching stepKey.
void nothing(const GuiEvent&) {}

// A flight to the bookmark from the view as it is; currentFrame stays.
void flyToBookmark(const GuiEvent& e) {
    // Six zeros mark a bookmark as empty. One at latitude 0 and longitude 0 still counts as long
    // as another value, such as its range, is not zero.
    const double* b = cameraBookmark(e.key - kVkF1);
    bool empty = true;
    for (int i = 0; i < 6; ++i) empty = empty && b[i] == 0.0;
    if (empty) return;
    double v[6] = {};
    askService(false, globeViewServices().getCameraViewpointClamped, v);
    CameraFlight& f = cameraFlight;
    // The flight's values: longitude, latitude, range, pitch, heading, roll, frame.
    const double start[7] = {v[1], v[0], v[2], v[4], v[3], v[5], 0.0};
    // The flight keeps longitude before latitude and pitch before heading, unlike a viewpoint. A
    // bookmark of 48, 11, 5000, 30, 60, 0 becomes 11, 48, 5000, 60, 30, 0, followed by the frame.
    // Both frame entries are 0, so stepFlight sees no difference and leaves the timeline bar
    // alone.
    const double target[7] = {b[1], b[0], b[2], b[4], b[3], b[5], 0.0};
    for (int i = 0; i < 7; ++i) f.start[i] = start[i], f.target[i] = target[i];
    f.startTime = shellMilliseconds();
    // From the next turn on the loop's stepFlight moves the camera, and the flag also keeps the 25
    // ms timer running.
    f.active = 1;
}

// Takes the frame from the current camera key, so the key must be selected before this is called;
// the timeline, strip, panel and preview then follow that frame.
void refreshCameraKey() {
    currentFrame = currentCameraKeyFrame();
    callService(cameraKeyViewServices().showCurrentCameraKey);
    redrawTimelineBar();
    callService(cameraKeyViewServices().scrollKeyStripToCurrent);
    callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    refreshPreviewAsPlayback();
}

// Does not check k; stepKey passes only indexes from 0 to the waypoint count less one. The
// direction is 1 for Page Up and Home, 0 for Page Down and End.
void stepToWaypoint(int32_t k, int direction) {
    currentWaypoint() = k;
    if (projectServices().selectControlPoint && routeObjects[currentRoute()])
        projectServices().selectControlPoint(routeObjects[currentRoute()], k);
    startCameraFlight(0, 0, 0);
    selectStageOfCurrentWaypoint(direction);
    callService(drawSidePanelHook);
}

// Camera mode 2 (static) has one key that every stepping key shows.
void showStaticCameraKey() {
    // Selecting comes first because the frame below is read from the current key. Unlike
    // refreshCameraKey, this neither scrolls nor refreshes the key strip.
    selectCameraKey(0);
    callService(cameraKeyViewServices().showCurrentCameraKey);
    currentFrame = currentCameraKeyFrame();
    redrawTimelineBar();
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    refreshPreviewAsPlayback();
}

// Steps camera keys on the Camera tab and the current route's waypoints elsewhere. Neither list
// wraps round: at the first or last entry Page Up or Page Down changes nothing.
void stepKey(const GuiEvent& e) {
    KST::cameraRangeStale = true;
    const int32_t key = e.key;
    if (cameraTabOpen()) {
        const int32_t n = cameraKeyCount(), c = projectHeader.currentPoint[kCameraSlot];
        const bool staticMode = projectHeader.cameraMode == 2;
        if (key == kVkPrior || key == kVkNext) {
            if (n < 2) return;
            if (staticMode) return showStaticCameraKey();
            // The comma joins selecting and refreshing into one statement, so both depend on the
            // condition.
            if (key == kVkPrior && c >= 1) selectCameraKey(c - 1), refreshCameraKey();
            if (key == kVkNext && c < n - 1) selectCameraKey(c + 1), refreshCameraKey();
        } else if (key == kVkHome) {
            if (n >= 1) selectCameraKey(0), refreshCameraKey();
        } else if (n >= 1) {   // End
            if (staticMode) return selectCameraKey(0), refreshCameraKey();
            selectCameraKey(n - 1);
            callService(cameraKeyViewServices().showCurrentCameraKey);
            refreshCameraKey();
        }
        return;
    }
    const int32_t w = currentRouteWaypoints(), i = currentWaypoint();
    if (w < 2) return;
    // With three waypoints and index 2 current, Page Up goes to 1, while Page Down does nothing
    // because 2 is not below 2.
    if (key == kVkPrior && i >= 1) stepToWaypoint(i - 1, 1);
    if (key == kVkNext && i < w - 1) stepToWaypoint(i + 1, 0);
    if (key == kVkHome) stepToWaypoint(0, 1);
    if (key == kVkEnd) stepToWaypoint(w - 1, 0);
}

void deleteKey(const GuiEvent&) {
    KST::cameraRangeStale = true;
    // With easyAssist at 1 the open tab does not matter; otherwise the key deletes only while the
    // Route tab is open.
    if (projectHeader.easyAssist == 1)
        deleteWaypointEasy();
    else if (currentTab() == kTabRoute)
        deleteWaypointChecked();
}

void frameKey(const GuiEvent& e) {
    const int32_t t = totalAnimationFrames();
    const bool forward = e.key == kVkRight;
    // The frame stays within 0 to t, both included: with t = 100, Right still works at 99 and
    // stops at 100, and Left stops at 0.
    const bool can = forward ? currentFrame < t : currentFrame > 0;
    if (cameraTabOpen()) {
        if (!can) return;
        KST::cameraRangeStale = true;
        currentFrame += forward ? 1 : -1;
        drawTimelineBar();
        // Landing on a key's frame selects that key. At -1 no key lies on the frame, and the
        // selection is not changed here.
        const int32_t k = cameraKeyAtFrame(currentFrame);
        if (k != -1) {
            selectCameraKey(k);
            callService(cameraKeyViewServices().refreshCameraKeyStrip, 1);
        } else {
            callService(cameraKeyViewServices().refreshCameraKeyStrip, 33);
        }
        callService(projectServices().invalidatePreview);
        refreshPreviewAsPlayback();
        drawTimeLabel();
        callService(timelineServices().refreshCameraPanel);
        drawMiniMap();
        return;
    }
    // Off the Camera tab a frame step also needs a route with at least two waypoints.
    if (currentRouteWaypoints() < 2 || !can) return;
    currentFrame += forward ? 1 : -1;
    drawTimelineBar();
    callService(projectServices().invalidatePreview);
    if (cameraViewSwitch() == 1) {
        KST::cameraRangeStale = true;
        refreshPreviewAsPlayback();
    } else {
        callService(shellServices.drawAskedFrame);
    }
    drawTimeLabel();
}

}  // namespace

// The order matters: the Shift row for Page Up and Page Down must stand before the stepKey row,
// whose range covers them too. Shift+Home and Shift+End are not held back and step as usual.
const ShellKeyRow kKeyDownRows[] = {
    {kVkF1, kVkF1 + 3, shift, storeBookmark},
    {kVkPrior, kVkNext, shift, nothing},
    {kVkF1, kVkF1 + 3, noShiftOffCameraTab, flyToBookmark},
    {kVkPrior, kVkHome, nullptr, stepKey},   // Page Up, Page Down, End, Home
    {kVkDelete, kVkDelete, nullptr, deleteKey},
    {kVkRight, kVkRight, nullptr, frameKey},
    {kVkLeft, kVkLeft, nullptr, frameKey},
};
const int32_t kKeyDownRowCount = int32_t(sizeof(kKeyDownRows) / sizeof(kKeyDownRows[0]));

// Both ends of a range belong to it, and a null condition always holds. A failed condition passes
// the key on to later rows. True means that a body ran, even one that chose to do nothing.
bool runKeyRows(const ShellKeyRow* rows, int32_t count, const GuiEvent& event) {
    for (int32_t i = 0; i < count; ++i) {
        const ShellKeyRow& r = rows[i];
        if (event.key < r.firstKey || event.key > r.lastKey) continue;
        if (r.condition && !r.condition(event)) continue;
        r.body(event);
        return true;
    }
    return false;
}

// The letters answer in both cases (Shift or Caps Lock held): no row gives a capital a
// meaning of its own.
void handleCharacter(const GuiEvent& event) {
    // The event is constant, so a copy carries the folded key; its other fields reach the rows
    // unchanged.
    GuiEvent e = event;
    e.key = smallLetterOf(e.key);
    runKeyRows(kCharacterRows, kCharacterRowCount, e);
}
// The key goes in unfolded, because these rows compare virtual key codes, not characters.
void handleKeyDown(const GuiEvent& event) { runKeyRows(kKeyDownRows, kKeyDownRowCount, event); }
