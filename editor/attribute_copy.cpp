// attribute_copy.cpp: the copy store and its copy and paste operations.
//
// Sections
//   1. The store and small helpers
//   2. Waypoint copy and paste
//   3. Camera-key copy and paste
//   4. Dispatch, reset and the shell's questions
#include "editor/attribute_copy.h"

#include "editor/scene_edit_services.h"
#include "files/settings.h"
#include "project/frame_view.h"
#include "project/globe_objects.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

AttributeCopyBuffer attributeCopyBuffer{};

namespace {

// ---- 1. Helpers ------------------------------------------------------------------------------

constexpr int kExtendedCameraMode = 5;
constexpr int32_t kRouteEndFadeFrames = 25;
constexpr int kTextLineChars = 40;             // of the 41 units of a line

const SceneEditServices& scene() { return sceneEditServices(); }
int tableIndex(int slot, int point) { return slot * kMaxTrackPoints + point; }

// The current route's current point, with its record; false when there is none.
bool currentWaypoint(int* route, int* point, WaypointRecord** record) {
    const int r = projectHeader.currentSlot;
    if (r < 0 || r >= kRouteCount) return false;
    const int i = projectHeader.currentPoint[r];
    WaypointRecord* w = trackRecord(r, i);
    if (!w) return false;
    *route = r, *point = i, *record = w;
    return true;
}

void removeSceneObject(KST::Object** entry) {
    if (!*entry) return;
    if (scene().removeAndDeleteObject) scene().removeAndDeleteObject(*entry);
    *entry = nullptr;
}

// A catalogue model (its load error shown) or a picture; null for other kinds or on failure.
KST::Object* buildPointObject(int kind, PoolObjectRecord* model, const char16_t* picture) {
    KST::Object* o = nullptr;
    if (kind == 1) {
        if (globeObjectServices().clearLoadErrorSuppression) globeObjectServices().clearLoadErrorSuppression();
        if (globeObjectServices().loadPoolObjectInPlace) o = globeObjectServices().loadPoolObjectInPlace(model);
        if (globeObjectServices().clearLoadErrorSuppression) globeObjectServices().clearLoadErrorSuppression();
    } else if (kind == 2 && globeObjectServices().createImage) {
        o = globeObjectServices().createImage(picture, 1);
    }
    if (o && globeObjectServices().addObject) globeObjectServices().addObject(o);
    return o;
}

// ---- 2. Waypoints ----------------------------------------------------------------------------

void copyWaypoint(int route, int point, const WaypointRecord& w) {
    AttributeCopyBuffer& b = attributeCopyBuffer;
    b.copyKind = 0;
    b.copyRecord = w;
    for (int c = 0; c < kKeyChannelCount; ++c) b.copyKeys[c] = trackSlots[route].channels[c].keys[point];
    for (auto& line : b.copyRecord.textLines) std::memset(line, 0, kTextLineChars * sizeof(char16_t));
}

// The control-point icons of a route object: first, supporting, stopover, last point.
int pointIcon(int point, int count, const WaypointRecord& w) {
    if (point == 0) return 5;
    if (point == count - 1) return 8;
    return w.pointKind == 0 ? 6 : 7;
}

void pasteWaypoint() {
    int r = 0, i = 0;
    WaypointRecord* w = nullptr;
    if (cameraTabOpen() || !currentWaypoint(&r, &i, &w)) return;
    const AttributeCopyBuffer& b = attributeCopyBuffer;
    recordUndo(kUndoWholeWaypoint);
    const int at = tableIndex(r, i);
    removeSceneObject(&stopoverObjectNodes[at]);
    removeSceneObject(&headObjectNodes[at]);
    removeSceneObject(&textNodes[at]);

    const int32_t serial = w->serial;
    *w = b.copyRecord;
    w->serial = serial;
    KeyChannel* ch = trackSlots[r].channels;
    const int count = ch[kChLongitude].count;
    // A route's first point fades its head object in only, the last one out only.
    if (i == 0) {
        w->arrivalSwitch = 0;
        w->arrivalPause = kRouteEndFadeFrames;
    } else if (i == count - 1) {
        w->departureSwitch = 0;
        w->departurePause = kRouteEndFadeFrames;
    }
    const int32_t positionKind = w->curvePoint != 0 ? 1 : 0;
    ch[kChLongitude].keys[i].kind = ch[kChLatitude].keys[i].kind = positionKind;
    if (projectServices().setControlPointIcon)
        projectServices().setControlPointIcon(routeObjects[r], i, pointIcon(i, count, *w));

    headObjectNodes[at] = buildPointObject(w->headObjectKind, &w->headObject, w->headPicture);
    stopoverObjectNodes[at] = buildPointObject(w->stopoverObjectKind, &w->stopoverObject, w->stopoverPicture);
    // The text keeps the source's settings with empty lines: it gets no object.
    for (int c = kChViewLongitude; c < kKeyChannelCount; ++c) {
        ch[c].keys[i].value = b.copyKeys[c].value;
        ch[c].keys[i].kind = b.copyKeys[c].kind;
    }
}

// ---- 3. Camera keys --------------------------------------------------------------------------

// A pose channel of the camera track: its working value, the interpolation kind a copy gives it, its paste bit.
struct PoseChannel {
    int channel;
    double CameraEditValues::*value;
    int32_t kind;
    uint32_t bit;
};
const PoseChannel kPoseChannels[] = {
    {kChViewLongitude, &CameraEditValues::longitude, 0, kPasteLongitude},
    {kChViewLatitude, &CameraEditValues::latitude, 0, kPasteLatitude},
    {kChRange, &CameraEditValues::range, 3, kPasteRange},
    {kChPitch, &CameraEditValues::pitch, 0, kPastePitch},
    {kChAzimuth, &CameraEditValues::azimuth, 0, kPasteAzimuth},
    {kChHorizon, &CameraEditValues::horizon, 0, kPasteHorizon},
};
static_assert(std::size(kPoseChannels) == kChHorizon - kChViewLongitude + 1, "one row per pose channel");

int selectedCameraKeys() {
    int n = 0;
    for (int k = 0; k < cameraKeyCount(); ++k) n += cameraKeySelected[k] != 0;
    return n;
}

void copyCameraKey() {
    if (!cameraTabOpen() || cameraKeyCount() < 1) return;
    const WaypointRecord* key = trackRecord(kCameraSlot, projectHeader.currentPoint[kCameraSlot]);
    if (!key) return;
    AttributeCopyBuffer& b = attributeCopyBuffer;
    b.copyKind = 1;
    for (const PoseChannel& p : kPoseChannels) {
        b.copyKeys[p.channel].value = cameraEditValues.*p.value;
        b.copyKeys[p.channel].kind = p.kind;
    }
    WaypointRecord& c = b.copyRecord;
    c.stay = key->stay;
    c.easeIn = key->easeIn;
    c.easeOut = key->easeOut;
    c.dayMinute = key->dayMinute;
    c.dayOfYear = key->dayOfYear;
    c.year = key->year;
    c.keyCurve = key->keyCurve;   // +2193: the key carries its own sun position
}

void pasteOntoCameraKey(int t, uint32_t mask) {
    WaypointRecord* w = trackRecord(kCameraSlot, t);
    if (!w) return;
    const AttributeCopyBuffer& b = attributeCopyBuffer;
    KeyChannel* ch = trackSlots[kCameraSlot].channels;
    for (const PoseChannel& p : kPoseChannels) {
        if (!(mask & p.bit)) continue;
        ch[p.channel].keys[t].value = b.copyKeys[p.channel].value;
        ch[p.channel].keys[t].kind = b.copyKeys[p.channel].kind;
    }
    if (mask & kPasteStay) w->stay = b.copyRecord.stay;
    if (mask & kPasteEaseIn) w->easeIn = b.copyRecord.easeIn;
    if (mask & kPasteEaseOut) w->easeOut = b.copyRecord.easeOut;
    if (projectHeader.sunFollowsCameraKeys == 0) {   // globalSunPosition: one sun for the whole film
        if (mask & kPasteSunMinute) w->dayMinute = b.copyRecord.dayMinute;
        if (mask & kPasteSunDay) w->dayOfYear = b.copyRecord.dayOfYear;
        if (mask & kPasteSunYear) w->year = b.copyRecord.year;
        if (mask & (kPasteSunMinute | kPasteSunDay | kPasteSunYear)) w->keyCurve = b.copyRecord.keyCurve;
    }
    std::free(keyThumbnails[t]);   // the strip renders the key's picture again
    keyThumbnails[t] = nullptr;
}

void pasteCameraValues() {
    const int count = cameraKeyCount();
    if (!cameraTabOpen() || count < 1) return;
    const uint32_t mask = uint32_t(programSettings.pasteAttributeMask);
    const int current = projectHeader.currentPoint[kCameraSlot];
    if (selectedCameraKeys() <= 1) {
        if (!trackRecord(kCameraSlot, current)) return;
        recordUndo(projectHeader.cameraMode == kExtendedCameraMode ? kUndoCameraKeyPose : kUndoCameraKeyValues);
        pasteOntoCameraKey(current, mask);
        return;
    }
    recordUndo(kUndoClearHistory);   // several keys have no single undo step
    for (int k = 0; k < count; ++k)
        if (cameraKeySelected[k]) pasteOntoCameraKey(k, mask);
}

}  // namespace

// ---- 4. Public operations ------------------------------------------------------------------------

void copyCurrentWaypoint() {
    int r = 0, i = 0;
    WaypointRecord* w = nullptr;
    if (currentWaypoint(&r, &i, &w)) copyWaypoint(r, i, *w);
}

void copyCurrentCameraKey() { copyCameraKey(); }

void pasteCopiedAttributes() {
    if (attributeCopyBuffer.copyKind == 1) pasteCameraValues();
    else pasteWaypoint();
}

void resetAttributeCopyRecord(const WaypointRecord& defaults) { attributeCopyBuffer.copyRecord = defaults; }

bool attributeCopyHoldsCameraKey() { return attributeCopyBuffer.copyKind == 1; }

int attributeCopyKind() { return attributeCopyHoldsCameraKey() ? 2 : 1; }
