// Camera-point push buttons of the Camera tab: set, delete, write the panel's
// working values, copy and paste camera keys, render the key pictures again,
// align the camera, set the sun time, and fly to a place.
#include <algorithm>
#include <cstring>

#include "animation/animation.h"
#include "app/commands/commands.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_toolbar.h"
#include "app/commands/commands_camera_keys.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "files/files.h"
#include "gui/gui.h"
#include "project/camera_key_view.h"
#include "project/project.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

namespace {

// Carries out the push buttons for camera keys, sun time and flights to a place. kCameraKeyRows
// ties the buttons to their handlers, and registerCameraKeyCommands() hands that table to the
// registry. The handlers share the working values in cameraEditValues, the current key in
// projectHeader, the selection flags and currentFrame. Commands that change the track record an
// undo step, write keys or project dates, have the tracks recalculated or regenerated, and then
// refresh the key strip and its pictures.
constexpr uint32_t kSunToggle = kSunPositionCheck, kArrivalTimeRadio = kSunArrivalTimeRadio, kKeyStripScrollBar = 218;
constexpr int kTextFirstKeyTime = 41, kTextStayBefore = 42, kTextKeyExists = 43, kTextKeyZero = 461;
constexpr int kKeyStripPitch = 166;   // pixels per key picture in the strip
constexpr int kStripAll = 1, kStripSelected = 4, kStripOne = 12;

// Returns a reference, so assigning to currentKey() writes the project's field directly, without
// the work of selectCameraKey().
int32_t& currentKey() { return projectHeader.currentPoint[kCameraSlot]; }
WaypointRecord* keyRecord(int k) { return trackRecord(kCameraSlot, k); }
int sunToggle() { return getToggleState(mainControls, kSunToggle); }

// Flags at or beyond cameraKeyCount() are not counted, so stale ones there do no harm.
int selectedKeyCount() {
    int n = 0;
    for (int i = 0; i < cameraKeyCount(); ++i) n += cameraKeySelected[i] != 0;
    return n;
}

// ---- Sun dates --------------------------------------------------------------------------------

struct SunDate {
    int16_t minute, day, year;
    bool operator==(const SunDate& o) const { return minute == o.minute && day == o.day && year == o.year; }
};
SunDate editSun() { return {cameraEditValues.dayMinute, cameraEditValues.dayOfYear, cameraEditValues.year}; }
// The project keeps the start date in its route fields and the arrival date in its camera fields.
SunDate startDate() { return {projectHeader.routeDayMinute, projectHeader.routeDayOfYear, projectHeader.routeDateYear}; }
SunDate arrivalDate() {
    return {projectHeader.cameraDayMinute, projectHeader.cameraDayOfYear, projectHeader.cameraDateYear};
}
void setStartDate(const SunDate& d) {
    projectHeader.routeDayMinute = d.minute, projectHeader.routeDayOfYear = d.day, projectHeader.routeDateYear = d.year;
}
void setArrivalDate(const SunDate& d) {
    projectHeader.cameraDayMinute = d.minute, projectHeader.cameraDayOfYear = d.day,
    projectHeader.cameraDateYear = d.year;
}
SunDate keyDate(const WaypointRecord& w) { return {w.dayMinute, w.dayOfYear, w.year}; }
// Writes the date alone; whether the key counts as dated is held in keyCurve, which updateKeySun()
// sets separately.
void setKeyDate(WaypointRecord& w, const SunDate& d) { w.dayMinute = d.minute, w.dayOfYear = d.day, w.year = d.year; }
// 1: the start and arrival date apply to the whole camera track.
bool commonDate() { return projectHeader.sunFollowsCameraKeys == 1; }

// ---- Key strip -------------------------------------------------------------------------------

void refreshStrip(int flags) { callService(cameraKeyViewServices().refreshCameraKeyStrip, flags); }

// The strip's scroll bar fitted to the key count, its position kept.
void resetKeyStrip() {
    const int32_t visible = clientWidth() - 20;
    const int32_t position = getScrollPosition(mainControls, kKeyStripScrollBar);
    // The strip is as wide as its pictures: 10 keys make 1,660 pixels, of which the window shows
    // its client width less 20.
    setScrollRange(mainWindow, mainControls, kKeyStripScrollBar, visible, position, cameraKeyCount() * kKeyStripPitch);
    const int32_t k = findControl(mainControls, kKeyStripScrollBar);
    if (k >= 0 && mainWindow) drawControl(mainWindow, mainControls->items, k);
}

// Key k's picture again (only its own), or every key picture.
void pictureOfKeyOrAll(int k, bool onlyThisKey) {
    if (onlyThisKey) {
        // The old picture has to be freed first, so that the refresh has to make this one anew.
        callService(undoServices().freeKeyThumbnail, k);
        refreshStrip(kStripOne);
    } else {
        // Marks the whole set as out of date instead of freeing the pictures one by one.
        keyThumbnailsStale = 1;
        refreshStrip(kStripAll);
    }
}

// Key k's picture again: only its own, or all when key pictures show the sun.
void refreshKeyPicture(int k, int toggle) { pictureOfKeyOrAll(k, toggle == 0); }

// The working sun time into the current key, or into the project dates.
void updateKeySun(int k) {
    WaypointRecord* w = keyRecord(k);
    if (!w) return;
    // The working values are copied before anything is written, and each branch compares them with
    // the stored date first; after the write the two would be equal.
    const SunDate e = editSun();
    const int toggle = sunToggle();
    if (!commonDate()) {
        // With the sun toggle off before and after, a different date does not count as a change.
        // Otherwise a new date also shifts the dates interpolated at neighbouring keys, so every
        // picture is made again.
        const bool same = w->keyCurve == toggle && (toggle == 0 || keyDate(*w) == e);
        setKeyDate(*w, e);
        w->keyCurve = uint8_t(toggle);
        pictureOfKeyOrAll(k, same);
    } else {
        // Under the common date the key's own record stays as it is. Start and arrival get the
        // same value, which leaves no span between them.
        const bool same = startDate() == e;
        setStartDate(e);
        setArrivalDate(e);
        pictureOfKeyOrAll(k, same);
    }
}

// Key 0 arrives at frame 0: a write there from another frame is told and the frame reset.
void keepFirstKeyAtZero() {
    // Only key 0 is tied to frame 0; with another key current the frame stays where the user put
    // it.
    if (currentKey() == 0 && currentFrame != 0) {
        askUser(kTextFirstKeyTime, kWarnOk);
        currentFrame = 0;
    }
}

// A new key at currentFrame: appended after the last key or inserted before key n.
void placeKeyAtCurrentFrame() {
    // n equals the key count or more when no key lies at or after the frame. The key times have to
    // be up to date here, so a caller that has deleted a key recalculates the tracks first.
    const int n = cameraKeyAtOrAfterFrame(currentFrame);
    const double t = cameraKeyTrackTime(currentFrame, totalAnimationFrames());
    if (n >= cameraKeyCount())
        appendCameraKey(1, t);
    else
        insertCameraKey(n, 1, t);
}

// ---- 395 / 396 -----------------------------------------------------------------------------

void setCameraPoint(uint32_t, int32_t) {
    const int n = cameraKeyAtOrAfterFrame(currentFrame);
    long long prev = 0;
    // Adds up the legs and stays of the keys before the frame, which gives the last frame they
    // occupy. A stay of 10 at key 0, then a leg of 100 and a stay of 20, make 130. The sum is 64
    // bits wide, so long tracks do not overflow it.
    for (int i = 0; i < n && i < cameraKeyCount(); ++i)
        if (const WaypointRecord* w = keyRecord(i)) prev += w->legDuration + w->stay;
    // Stands for the arrival of the next key when there is none.
    long long next = 1000000000;
    if (n < cameraKeyCount())
        if (const WaypointRecord* w = keyRecord(n)) next = prev + w->legDuration;
    // The next key already arrives on this frame, so a second one there is refused.
    if (currentFrame == next) {
        askUser(kTextKeyExists, kInfoOk);
        return;
    }
    // The frame falls within the stay of an earlier key. The message names prev + 1, the first
    // frame after it.
    if (currentFrame <= prev) {
        char16_t time[32] = {};
        formatFrameTime(int(std::min<long long>(prev + 1, INT32_MAX)), time);
        askUserWith(kTextStayBefore, time, kInfoOk);
        return;
    }
    placeKeyAtCurrentFrame();
    // Recorded after the key is placed, unlike the delete and set commands, which record before
    // they change anything.
    recordUndo(kUndoCameraKeyAdded);
    recalculateAllTracks();
    resetKeyStrip();
    refreshKeyPicture(currentKey(), sunToggle());
    timelineToCameraKey();
}

void deleteCameraPoints(uint32_t, int32_t) {
    // Key 0 is not deleted. While it is current the command ends here, before the selection is
    // looked at.
    if (cameraKeyCount() == 0 || currentKey() == 0) {
        askUser(kTextKeyZero, kWarnOk);
        return;
    }
    // With fewer than two keys selected the current key is deleted, whichever key the selection
    // flag is on.
    if (selectedKeyCount() < 2) {
        recordUndo(kUndoCameraKeyDeleted);
        // Read before the key goes, so the picture refresh below uses the toggle as it stood at
        // the click.
        const int toggle = sunToggle();
        const int k = currentKey();
        deleteCameraKey(k);
        // k is at least 1 after the test above, so k - 1 is a valid key.
        selectCameraKey(k - 1);
        recalculateAllTracks();
        resetKeyStrip();
        refreshStrip(kStripAll);
        refreshKeyPicture(currentKey(), toggle);
        timelineToCameraKey();
        return;
    }
    recordUndo(kUndoClearHistory);
    int firstDeleted = -1;
    // The index stays put after a deletion, because the next key then sits at i. Its selection
    // flag has to move down with it, or the wrong keys would be deleted.
    for (int i = 1; i < cameraKeyCount();) {   // key 0 always stays
        if (!cameraKeySelected[i]) {
            ++i;
            continue;
        }
        if (firstDeleted < 0) firstDeleted = i;
        deleteCameraKey(i);
        recalculateAllTracks();
    }
    // The key before the first deleted one becomes current: if 3 and 5 go, that is key 2. If
    // nothing was deleted, it is key 0.
    currentKey() = firstDeleted > 0 ? firstDeleted - 1 : 0;
    resetKeyStrip();
    refreshStrip(kStripAll);
    timelineToCameraKey();
}

// ---- 392 -------------------------------------------------------------------------------------

struct EditValuesKept {
    CameraEditValues values;
    int32_t frame;
    int toggle;
};

// Writes the working values chosen by the paste mask into every selected key.
void writeSelectedKeys(bool allAttributes) {
    const int32_t mask = programSettings.pasteAttributeMask;
    const CameraEditValues& e = cameraEditValues;
    struct ChannelBit { int32_t bit; int channel; double value; };
    // Ties the bits of the paste mask to camera channels. The two position channels, bits 0x8 and
    // 0x10, are written only with allAttributes; the bits from 0x20 up need the mask alone.
    const ChannelBit channels[] = {
        {0x8, kChViewLongitude, e.longitude}, {0x10, kChViewLatitude, e.latitude}, {0x20, kChRange, e.range},
        {0x40, kChAzimuth, e.azimuth},        {0x80, kChPitch, e.pitch},          {0x100, kChHorizon, e.horizon},
    };
    // Decided once before the loop: the common date is on and the working date differs from it.
    // The date then goes to the project after the loop and not to the single keys.
    const bool projectDates = commonDate() && !(startDate() == editSun());
    for (int k = 0; k < cameraKeyCount(); ++k) {
        if (!cameraKeySelected[k]) continue;
        for (const ChannelBit& c : channels)
            if ((mask & c.bit) && (allAttributes || c.bit >= 0x20)) trackSlots[kCameraSlot].channels[c.channel].keys[k].value = c.value;
        WaypointRecord* w = keyRecord(k);
        if (!w) continue;
        if (allAttributes) {
            // Clamped before narrowing to 16 bits; without it a stay of 70,000 would wrap to
            // 4,464.
            if (mask & 0x1) w->stay = uint16_t(std::clamp(e.stay, 0, 65535));
            if (mask & 0x2) w->easeIn = e.easeIn;
            if (mask & 0x4) w->easeOut = e.easeOut;
        }
        if (projectDates) continue;
        if (mask & 0x400) w->dayOfYear = e.dayOfYear;
        if (mask & 0x200) w->dayMinute = e.dayMinute;
        if (mask & 0x800) w->year = e.year;
        // 0xE00 joins the three date bits, so writing any part of the date also takes over the sun
        // toggle.
        if (mask & 0xE00) w->keyCurve = uint8_t(sunToggle());
        callService(undoServices().freeKeyThumbnail, k);
    }
    if (projectDates) {
        // Begins from the stored start date, so the parts left out of the mask keep their old
        // value. The arrival date then takes the result as a whole.
        SunDate start = startDate();
        if (mask & 0x400) start.day = e.dayOfYear;
        if (mask & 0x200) start.minute = e.dayMinute;
        if (mask & 0x800) start.year = e.year;
        setStartDate(start);
        setArrivalDate(start);
        keyThumbnailsStale = 1;
        refreshStrip(kStripAll);
    } else {
        refreshStrip(kStripSelected);
    }
}

// Several selected keys: the copy-and-paste dialog chooses what is written.
void writeWorkingValuesToSelection(bool allAttributes) {
    // Saved before the dialog opens and put back after the undo step, so the values at the click
    // are written whatever happens to the panel in between.
    const EditValuesKept kept{cameraEditValues, currentFrame, sunToggle()};
    // Any answer other than 0 ends the command with no undo step and nothing written.
    if (askService(-1, shellDialogs.copyPaste, clientWidth(), clientHeight()) != 0) return;
    recordUndo(kUndoClearHistory);
    cameraEditValues = kept.values;
    if (allAttributes) currentFrame = kept.frame;
    // The toggle has to be back in the control first, because writeSelectedKeys() reads it from
    // there.
    setToggleState(mainWindow, mainControls, kSunToggle, kept.toggle);
    writeSelectedKeys(allAttributes);
}

void writeWorkingValuesToKey() {
    const CameraEditValues& e = cameraEditValues;
    const int k = currentKey();
    TrackSlot& t = trackSlots[kCameraSlot];
    const uint8_t mode = projectHeader.cameraMode;
    // Has to come before the frame comparison: it may set currentFrame to 0, which decides between
    // the two cases below.
    keepFirstKeyAtZero();
    // A frame on the current key overwrites that key's values; another frame moves the key there.
    if (cameraKeyAtFrame(currentFrame) == k) {
        recordUndo(mode == 5 ? kUndoCameraKeyPose : kUndoCameraKeyValues);
        // Mode 5 leaves the position, the stay and the easing of the key alone and writes only
        // range, angles and sun.
        if (mode != 5) {
            t.channels[kChViewLongitude].keys[k].value = e.longitude;
            t.channels[kChViewLatitude].keys[k].value = e.latitude;
        }
        t.channels[kChRange].keys[k].value = e.range;
        t.channels[kChPitch].keys[k].value = e.pitch;
        t.channels[kChAzimuth].keys[k].value = e.azimuth;
        t.channels[kChHorizon].keys[k].value = e.horizon;
        if (mode != 5)
            if (WaypointRecord* w = keyRecord(k)) {
                w->stay = uint16_t(std::clamp(e.stay, 0, 65535));
                w->easeIn = e.easeIn;
                w->easeOut = e.easeOut;
            }
        updateKeySun(k);
        return;
    }
    // In mode 5 a key is not moved, so a frame away from the current key changes nothing.
    if (mode == 5) return;
    // The current key moves to the current frame (no undo step).
    deleteCameraKey(k);
    selectCameraKey(std::max(0, k - 1));
    // The deletion shifts the later keys, and placeKeyAtCurrentFrame() looks keys up by frame, so
    // the times have to be renewed in between.
    recalculateAllTracks();
    placeKeyAtCurrentFrame();
    refreshStrip(kStripOne);
    timelineToCameraKey();
}

void setCameraSettings(uint32_t, int32_t) {
    ProjectHeader& h = projectHeader;
    const CameraEditValues& e = cameraEditValues;
    double* pose = h.generatorPose;   // latitude, longitude, range, heading, pitch, roll
    // Modes 2, 3 and 4 write the generator's pose and have the track regenerated from it; the
    // other modes edit the keys directly.
    switch (h.cameraMode) {
    case 2:
        recordUndo(kUndoFixedCameraPose);
        pose[0] = e.latitude, pose[1] = e.longitude;
        pose[2] = e.range, pose[3] = e.azimuth, pose[4] = e.pitch, pose[5] = e.horizon;
        // Key 0 gets the date as well as the project, so both agree when the track is regenerated.
        if (WaypointRecord* w = keyRecord(0)) setKeyDate(*w, editSun());
        setStartDate(editSun());
        setArrivalDate(editSun());
        callService(projectServices().regenerateCameraTrack);
        keyThumbnailsStale = 1;
        refreshStrip(kStripAll);
        break;
    case 3:
    case 4:
        recordUndo(kUndoCameraKeyView);
        // Entries 0 and 1, the position, keep their values in these modes.
        pose[2] = e.range, pose[3] = e.azimuth, pose[4] = e.pitch, pose[5] = e.horizon;
        callService(projectServices().regenerateCameraTrack);
        keyThumbnailsStale = 1;
        refreshStrip(kStripAll);
        break;
    default:
        if (selectedKeyCount() >= 2)
            writeWorkingValuesToSelection(h.cameraMode != 5);
        else
            writeWorkingValuesToKey();
        break;
    }
    recalculateAllTracks();
    callService(projectServices().invalidatePreview);
    refreshPreviewAsPlayback();
}

// ---- 393 / 394 / 391 ---------------------------------------------------------------------------

void copyCameraSettings(uint32_t, int32_t) {
    if (cameraKeyCount() == 0) return;
    callService(shellServices.copyCurrentCameraKey);
    refreshStrip(kStripAll);
}

constexpr int kCopiedCameraKey = 2;   // attributeCopyKind of a camera key

void pasteCameraSettings(uint32_t, int32_t) {
    // Goes on only if the last copy was a camera key, as attributes of other kinds would not fit
    // here.
    if (cameraKeyCount() == 0 || askService(0, shellServices.attributeCopyKind) != kCopiedCameraKey) return;
    if (askService(-1, shellDialogs.copyPaste, clientWidth(), clientHeight()) != 0) return;
    // Counted before the paste and the regeneration, so the refresh at the end follows the
    // selection the command started with.
    const bool several = selectedKeyCount() >= 2;
    callService(shellServices.pasteCopiedAttributes);   // records its own undo step
    callService(projectServices().regenerateCameraTrack);
    callService(cameraKeyViewServices().showCurrentCameraKey);
    callService(drawSidePanelHook);
    callService(projectServices().invalidatePreview);
    callService(shellServices.drawAskedFrame);
    refreshStrip(several ? kStripSelected : kStripOne);
}

void renderKeyPicturesAgain(uint32_t, int32_t) {
    freeAllKeyThumbnails();
    // The pictures have just been freed, so nothing out of date is left to mark; the refresh then
    // fills the strip again.
    keyThumbnailsStale = 0;
    refreshStrip(kStripAll);
}

// ---- 384 "Align camera" ------------------------------------------------------------------------

void alignCameraOnObject(double lon, double lat, double minimumAltitude) {
    double h = askService(0.0, animationServices().terrainHeightAt, lon, lat);
    // The target height is the terrain height, but at least the minimum given by the caller.
    h = std::max(h, minimumAltitude);
    double eye[6] = {};   // latitude, longitude, altitude, pitch, heading, roll
    askService(false, shellServices.getEye, eye);
    // Starts with the eye at least twice as high as the target: for h = 500 an eye at 800 rises to
    // 1,000.
    if (2 * h > eye[2]) eye[2] = 2 * h;
    const LayoutRect& r = screenLayout.previewViewport;
    // Tries the starting height first, then 3h, 4h and so on up to 20h, each time aiming at the
    // target, until the centre of the preview meets the globe.
    for (int f = 2; f <= 20;) {
        callService(pushServices.setEyePosition, eye[0], eye[1], eye[2]);
        callService(pushServices.lookAtPosition, lat, lon, h);
        callService(pushServices.runUpdateTraversal);
        ++f;
        // Only prepares the next turn; when the loop breaks, this height has not been applied to
        // the eye.
        eye[2] = h * f;
        if (askService(true, pushServices.hitsGlobe, r.width / 2, r.height / 2)) break;
    }
    if (askService(false, shellServices.getEye, eye)) callService(shellServices.setEye, eye);
    double view[6];
    // The result goes into the working values, not into a key; storing it takes the separate set
    // command.
    if (askService(false, globeViewServices().getCameraViewpointClamped, view)) setCameraEditViewpoint(view);
}

void alignCamera(uint32_t, int32_t) {
    double lon = 0, lat = 0, minimum = 0;
    // A followed object takes precedence; without one the camera is aligned on the position along
    // the route.
    if (askService(false, pushServices.followedObject, &lon, &lat, &minimum)) {
        alignCameraOnObject(lon, lat, minimum);
        return;
    }
    double view[6] = {};
    if (askService(false, globeViewServices().getCameraViewpointClamped, view)) setCameraEditViewpoint(view);
    // The route functions below work on the current slot, so it is switched to 0 for them. An
    // early return before the slot is put back would leave the user on another route.
    int32_t& route = projectHeader.currentSlot;
    const int32_t keptRoute = route;
    route = 0;
    CameraEditValues& e = cameraEditValues;
    if (projectHeader.defaultKeyCurve == 1) {   // route course "Orthodrome"
        callService(pushServices.interpolateRoutePosition, &e.longitude, &e.latitude);
    } else {
        e.longitude = askService(e.longitude, pushServices.evalRouteChannel, int(kChLongitude));
        e.latitude = askService(e.latitude, pushServices.evalRouteChannel, int(kChLatitude));
    }
    route = keptRoute;
    cameraEditViewpoint(view);
    callService(globeViewServices().setCameraViewpoint, view, 1);
}

// ---- 377 / 390 / 157 -------------------------------------------------------------------------------

void setSunTime(uint32_t, int32_t) {
    recordUndo(kUndoSunTimes);
    // If the radio control is not found, the command sets the start date.
    const int32_t radio = findControl(mainControls, kArrivalTimeRadio);
    const bool arrival = radio >= 0 && mainControls->items[radio].checked != 0;
    if (arrival) {
        setArrivalDate(editSun());
    } else {
        // While both dates are equal they move together; once they differ only the start changes.
        // The comparison has to come before setStartDate(), which would make it fail.
        if (startDate() == arrivalDate()) setArrivalDate(editSun());
        setStartDate(editSun());
    }
    callService(projectServices().regenerateCameraTrack);
    keyThumbnailsStale = 1;
    refreshStrip(kStripAll);
    if (projectHeader.cameraMode == 4) callService(pushServices.refreshDronesCamera);
}

void flyCameraPanelToPlace(uint32_t, int32_t) {
    if (!requireGeoreferencedMap()) return;
    double start[6] = {};   // latitude, longitude, range, heading, pitch, roll
    askService(false, globeViewServices().getCameraViewpointClamped, start);
    PlacePick place;
    // If no place is picked, the working values and the flight stay untouched and only the window
    // is redrawn.
    if (pickPlace(0, &place)) {
        cameraEditValues.longitude = place.longitude;
        cameraEditValues.latitude = place.latitude;
        CameraFlight& f = cameraFlight;
        f.active = 1;
        f.startTime = shellMilliseconds();
        // The flight orders its values differently from the viewpoint: longitude before latitude
        // and pitch before heading, hence the swapped indices.
        const double from[7] = {start[1], start[0], start[2], start[4], start[3], start[5], 0};
        // Only the position differs from the start, so range and angles hold during the flight.
        const double to[7] = {cameraEditValues.longitude, cameraEditValues.latitude, start[2], start[4], start[3],
                              start[5], 0};
        std::copy(from, from + 7, f.start);
        std::copy(to, to + 7, f.target);
        callService(projectServices().invalidatePreview);
        callService(shellServices.drawAskedFrame);
    }
    redrawMainWindow();
}

void flyNavigationToPlace(uint32_t, int32_t) {
    if (!requireGeoreferencedMap()) return;
    PlacePick place;
    // Unlike the camera panel's button, this one leaves the working values of the camera alone
    // here.
    if (pickPlace(0, &place)) startCameraFlight(1, place.longitude, place.latitude);
    redrawMainWindow();
}

const CommandRow kCameraKeyRows[] = {
    {kNavigationToPlaceButton, kNavigationToPlaceButton, flyNavigationToPlace},
    {kSetSunTimeButton, kSetSunTimeButton, setSunTime},
    {kAlignCameraButton, kAlignCameraButton, alignCamera},
    {kCameraToPlaceButton, kCameraToPlaceButton, flyCameraPanelToPlace},
    {kKeyPicturesButton, kKeyPicturesButton, renderKeyPicturesAgain},
    {kSetCameraSettingsButton, kSetCameraSettingsButton, setCameraSettings},
    {kCopyCameraSettingsButton, kCopyCameraSettingsButton, copyCameraSettings},
    {kPasteCameraSettingsButton, kPasteCameraSettingsButton, pasteCameraSettings},
    {kNewCameraKeyButton, kNewCameraKeyButton, setCameraPoint},
    {kDeleteCameraKeyButton, kDeleteCameraKeyButton, deleteCameraPoints},
};

}  // namespace

double cameraKeyTrackTime(int32_t frame, int32_t totalFrames) {
    // Avoids dividing by zero for an animation without frames.
    if (totalFrames <= 0) return 0.0;
    // Multiplies in 64 bits before dividing, so the product does not overflow and little precision
    // is lost; the division drops the remainder. Frame 50 of 200 gives a quarter of kTrackLength.
    return double(int64_t(kTrackLength) * int64_t(frame) / int64_t(totalFrames));
}

void registerCameraKeyCommands() {
    registerCommands(kControlPushButton, kCameraKeyRows, sizeof kCameraKeyRows / sizeof kCameraKeyRows[0]);
}
