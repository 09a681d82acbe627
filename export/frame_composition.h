// frame_composition.h: posing the whole scene for one field of the animation.
// renderFrameAt sets the globe's time, refreshes the screen overlays and poses
// every track that takes part (camera track first, route 0 last) through
// updateSceneForTime, which walks the current track's stopovers and calls the
// animation's per-frame updaters. Nothing here renders.
//
// Sections
//   1. TrackPositionState: the positions and stopover phase of the field being posed
//   2. Posing operations of the animation, the globe and the routes (a table)
//   3. Frame composition
//
// Pure logic: scene objects are opaque; the globe is reached through the
// export render target and the table below. UI thread (or a preview worker
// holding the global lock); not re-entrant.
#pragma once

#include <cstdint>

#include "animation/frame_pose.h"
#include "project/project.h"

// ---- 1. TrackPositionState ------------------------------------------------------------
// Every track runs 0 .. 20,000 samples from start to end. The frame state that
// the animation's updaters read is the embedded FramePose (the one copy):
// samplesPerField is pose.trackTimePerField, fieldMilliseconds
// pose.animationMilliseconds, and the stopover phase is pose.routeHeadPhase
// (1 travelling, 3 arrival pause, 0 stay, 2 departure pause), currentStopIndex,
// fadeOutState / fadeInState (the arrival / departure effect kind while its
// pause runs), fadeProgress (the effect fraction), stayActive, staySecondHalf
// and headObjectHidden (the stay's media visibility).
struct TrackPositionState {
    FramePose pose;
    double routeSamplePos[kTrackSlotCount] = {};   // still to be placed: field x samplesPerField less passed stops
    double routeClockPos[kTrackSlotCount] = {};    // field x samplesPerField, never reduced
    double routeDrawPos[kTrackSlotCount] = {};     // where the line ends and symbol and camera stand
};
// The one state for the whole run; it is the animation's frame state (useFramePose).
extern TrackPositionState trackPositionState;

// ---- 2. Posing operations ----------------------------------------------------------------
// What frame composition calls besides the project model. A null entry does
// nothing (getters answer 0). The animation engine's operations are filled in
// by default; the globe's and the routes' come from installExportScene. The
// camera is put at the field on the camera track through
// UndoServices::applyCameraTrack (undo/undo.h), the animation's own where none
// is installed.
struct FramePosingServices {
    // animation engine (its particle systems are reset by resetParticleSystems itself)
    void (*applyFlyInHold)(uint8_t direction);
    void (*updateRouteSymbol)();
    void (*updateWaypointMedia)();
    void (*updateFreeObjectsAndTexts)();
    // editor: the project's scene settings into the globe for the next frame
    void (*applyFrameSceneSettings)();
    // routes: the route line of `route` at its track time (trackTime[route]), faded by
    // clockPosition; the route object's altitude
    void (*drawFrameRouteLine)(int route, double clockPosition);
    void (*setRouteAltitude)(int route, double metres);
};
// Installs the operations (copied); posingServicesWithAnimation() gives the default.
void setFramePosingServices(const FramePosingServices& services);
const FramePosingServices& framePosingServices();
// The table with the animation engine's own operations filled in.
FramePosingServices posingServicesWithAnimation();

// ---- 3. Frame composition -------------------------------------------------------------------
// Poses field `fieldIndex` (frame x 2, + 1 for the second field); keyPoseFlag
// goes to UndoServices::applyCameraTrack (1 from the key thumbnails).
void renderFrameAt(int fieldIndex, int keyPoseFlag);
// Seconds renderFrameAt has spent refreshing the screen overlays since the program started.
double overlayRefreshSeconds();
// Poses the current track (projectHeader.currentSlot) at a field index; cameraKey
// is cameraKeyAtFrame(fieldIndex / 2) or -1.
void updateSceneForTime(int fieldIndex, int keyPoseFlag, int cameraKey);
