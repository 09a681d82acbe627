// Camera-key editing of the manual camera track (slot 10): insert, append,
// delete and select. Legs are adjusted so that later keys keep their frames.
#include "project/project_internal.h"

#include <cstdlib>

namespace {

constexpr int kCameraBase = kCameraSlot * kMaxTrackPoints;

// The index must already be free in the tables: thumbnail and node pointers are set to null here
// without freeing what they held.
void writeCameraKeys(int index, double time) {
    const CameraEditValues& v = cameraEditValues;
    const double values[kKeyChannelCount] = {v.longitude, v.latitude, v.longitude, v.latitude, v.range,
                                             v.pitch, v.azimuth, v.horizon, 100.0, 0, 0, 0, 0, 0, 0};
    for (int c = 0; c < kKeyChannelCount; ++c) {
        Key& k = trackSlots[kCameraSlot].channels[c].keys[index];
        k = Key{};
        k.time = time;
        k.value = values[c];
    }
    // Has to follow the loop, which resets each key with Key{}.
    trackSlots[kCameraSlot].channels[kChRange].keys[index].kind = 3;
    keyThumbnails[index] = nullptr;
    pointPositions[kCameraSlot][index] = time;
    stopoverObjectNodes[kCameraBase + index] = headObjectNodes[kCameraBase + index] = nullptr;
    textNodes[kCameraBase + index] = nullptr;
}

void setCameraKeyRecord(WaypointRecord* r, int keyKind) {
    const CameraEditValues& v = cameraEditValues;
    // Defaults go in first, so that the edited values below replace them.
    setNewRecordDefaults(r, keyKind);
    r->stageEnd = 1;
    r->stay = uint16_t(v.stay);
    r->easeIn = v.easeIn;
    r->easeOut = v.easeOut;
    r->keyCurve = v.keyCurve;
    r->dayMinute = v.dayMinute;
    r->dayOfYear = v.dayOfYear;
    r->year = v.year;
}

// The new key's leg ends at currentFrame; an inserted key's successor gives
// up the same frames so that it keeps its own frame.
void setNewKeyLeg(int index) {
    WaypointRecord* r = recordAt(kCameraSlot, index);
    // Needs the record stored and the key current. With its own leg at 0, the key's frame is where
    // the leg starts. If that is 100 and currentFrame is 130, the leg becomes 30 and a successor's
    // leg of 80 becomes 50, so the two still add up to 80.
    r->legDuration = 0;
    const int reached = currentCameraKeyFrame();
    r->legDuration = currentFrame - reached;
    if (index + 1 < cameraKeyCount()) {
        if (WaypointRecord* next = recordAt(kCameraSlot, index + 1))
            next->legDuration = next->legDuration + reached - currentFrame;
    }
}

void applySunFollows(const WaypointRecord* r) {
    ProjectHeader& h = projectHeader;
    // Only a flag of exactly 1 copies the key's date and time to the camera's and the route's
    // fields.
    if (h.sunFollowsCameraKeys != 1) return;
    h.cameraDayOfYear = h.routeDayOfYear = r->dayOfYear;
    h.cameraDayMinute = h.routeDayMinute = r->dayMinute;
    h.cameraDateYear = h.routeDateYear = r->year;
}

}  // namespace

int insertCameraKey(int index, int keyKind, double time) {
    const int n = cameraKeyCount();
    if (n >= kMaxTrackPoints || index == -1 || index < 0 || index > n) return 0;
    // Taken before any table is opened, so a failed allocation returns 0 with the track unchanged.
    WaypointRecord* r = newWaypointRecord();
    if (!r) return 0;
    openPointGap(kCameraSlot, index);
    openTableGap(keyThumbnails, index);
    openTableGap(cameraKeySelected, index);
    openTableGap(pointPositions[kCameraSlot], index);
    // The count rises before the selection so that clearing also reaches the last key's moved
    // flag: with 5 keys it now stands at index 5.
    setTrackCount(kCameraSlot, n + 1);
    selectCameraKey(index);
    waypointRecords[kCameraBase + index] = r;
    writeCameraKeys(index, time);
    setCameraKeyRecord(r, keyKind);
    setNewKeyLeg(index);
    applySunFollows(r);
    return 1;
}

int appendCameraKey(int keyKind, double time) {
    const int n = cameraKeyCount();
    // An empty track is refused here; its first key comes from insertCameraKey at index 0.
    if (n >= kMaxTrackPoints || n <= 0) return 0;
    WaypointRecord* r = newWaypointRecord();
    if (!r) return 0;
    waypointRecords[kCameraBase + n] = r;
    selectCameraKey(n);
    setTrackCount(kCameraSlot, n + 1);
    writeCameraKeys(n, time);
    setCameraKeyRecord(r, keyKind);
    setNewKeyLeg(n);
    applySunFollows(r);
    return 1;
}

void deleteCameraKey(int index) {
    const int n = cameraKeyCount();
    if (n <= 0 || index < 0 || index >= n) return;
    WaypointRecord* r = recordAt(kCameraSlot, index);
    if (index + 1 < n) {
        WaypointRecord* next = recordAt(kCameraSlot, index + 1);
        // The successor takes over the deleted leg: 30 and 50 become 80.
        if (next && r) next->legDuration += r->legDuration;
    }
    // Record and thumbnail are released while the index still names this key, before the gaps are
    // closed.
    freeWaypointRecord(r);
    waypointRecords[kCameraBase + index] = nullptr;
    std::free(keyThumbnails[index]);
    keyThumbnails[index] = nullptr;
    closePointGap(kCameraSlot, index);
    closeTableGap(keyThumbnails, index);
    closeTableGap(cameraKeySelected, index);
    closeTableGap(pointPositions[kCameraSlot], index);
    setTrackCount(kCameraSlot, n - 1);
}

void selectCameraKey(int index) {
    // An index outside the table, such as -1, is stored too but leaves no key selected.
    projectHeader.currentPoint[kCameraSlot] = index;
    setAllCameraKeysSelected(0);
    if (index >= 0 && index < kMaxTrackPoints) cameraKeySelected[index] = 1;
}

void setAllCameraKeysSelected(uint8_t value) {
    const int n = cameraKeyCount();
    for (int i = 0; i < n && i < kMaxTrackPoints; ++i) cameraKeySelected[i] = value;
}

void freeAllKeyThumbnails() {
    // Walks the whole table, not just the counted keys, and clears each pointer so a second call
    // frees nothing twice.
    for (KeyThumbnail*& t : keyThumbnails) {
        std::free(t);
        t = nullptr;
    }
}
