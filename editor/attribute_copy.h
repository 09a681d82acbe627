// attribute_copy.h: copy and paste of route-point settings. Outside the Camera
// tab the current waypoint is copied whole and pasted onto the current
// waypoint of any route (which keeps its position and serial, and ends with
// empty text lines); in the Camera tab the current camera key's values are
// copied and the groups chosen in PasteAttributeMask pasted onto the current
// key or onto every selected key.
//
// Sections
//   1. The copy store (for the whole run, not saved)
//   2. Copy and paste (the shell's key and button handlers call them)
//   3. Track reset and the shell's questions
//
// A paste records its own undo step (332 a whole waypoint; a camera paste 9
// in the extended camera mode, else 10, and 333 over several keys); none of
// the operations refreshes the preview or repaints the side panel. The scene
// objects of a waypoint paste go through SceneEditServices.
#pragma once

#include "project/project.h"

#include <cstdint>

// ---- 1. The copy store ----------------------------------------------------------------

struct AttributeCopyBuffer {
    int32_t copyKind;                  // 0 a waypoint was copied (and at start), 1 a camera key
    WaypointRecord copyRecord;         // the copied record, or the defaults of the last track reset
    Key copyKeys[kKeyChannelCount];    // one key per channel of the copied point
};
extern AttributeCopyBuffer attributeCopyBuffer;

// PasteAttributeMask bits of a camera paste.
enum PasteAttributeBit : uint32_t {
    kPasteStay = 0x1, kPasteEaseIn = 0x2, kPasteEaseOut = 0x4,
    kPasteLongitude = 0x8, kPasteLatitude = 0x10, kPasteRange = 0x20,
    kPasteAzimuth = 0x40, kPastePitch = 0x80, kPasteHorizon = 0x100,
    kPasteSunMinute = 0x200, kPasteSunDay = 0x400, kPasteSunYear = 0x800,
};

// ---- 2. Copy and paste ----------------------------------------------------------------

// The current waypoint of the current route, with its keys; nothing without one.
void copyCurrentWaypoint();
// The camera panel's pose and the current key's timing and sun; only in the
// Camera tab while the camera track holds a key.
void copyCurrentCameraKey();
// Pastes by copyKind: a waypoint outside the Camera tab onto an existing
// current waypoint; camera values in the Camera tab while the track holds a key.
void pasteCopiedAttributes();

// ---- 3. Track reset and the shell's questions -----------------------------------------------

// The copy record given the defaults of a track reset (ProjectFileServices::
// resetAttributeCopyWaypoint); copyKind and copyKeys keep their values.
void resetAttributeCopyRecord(const WaypointRecord& defaults);
// True while a camera key is in the store (button 394 "Paste camera settings").
bool attributeCopyHoldsCameraKey();
// ShellServices::attributeCopyKind: 1 a waypoint (or the reset record), 2 a camera key.
int attributeCopyKind();
