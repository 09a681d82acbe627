// frame_pose.h: the per-frame posing of the scene objects besides the camera:
// each route's head object, the stopover media, the free objects and texts.
//
// Sections
//   1. Frame state (written by frame composition, read by the updaters)
//   2. The published pose of the head object
//   3. Operations on scene objects (filled by the scene; tests fake them)
//   4. The updaters and their helpers
//
// Pure logic: scene objects are opaque `KST::Object*` reached only through
// SceneObjectServices; a null entry does nothing (getters answer 0 / false).
// Everything here runs on the thread that holds the global lock for the frame.
#pragma once

#include "project/project.h"

#include <cstdint>

// ---- 1. Frame state -----------------------------------------------------------------
// Set by frame composition for the track it poses, before it calls the updaters.
// The export run keeps the one copy inside its track position state and hands it
// over with useFramePose; until then the animation's own copy serves.
struct FramePose {
    int32_t sequenceRenderActive = 0;   // 1 while exports, previews and thumbnails render in sequence
    double trackTimePerField = 0;       // samplesPerField: track time of one field of travel
    double animationMilliseconds[kTrackSlotCount] = {};  // fieldMilliseconds: field x 1000 / (2 x fps)
    int32_t routeHeadPhase = 1;         // phase: 1 travelling, 3 arrival, 0 staying, 2 departure
    int32_t stayActive = 0;             // inStay: 1 during the stay at a stopover
    int32_t staySecondHalf = 0;         // 1 in the second half of that stay
    int32_t currentStopIndex = 0;       // stopIndex: the stopover waypoint being handled
    int32_t headObjectHidden = 0;       // stayMediaVisible: the head object stays hidden there
    int32_t fadeInState = 0;            // a FadeEffect code; 0 at the start of every frame
    int32_t fadeOutState = 0;           // a FadeEffect code; 0 at the start of every frame
    double fadeProgress = 0;            // progress of the running fade (0..1, 0..255 for code 1)
};
// The frame state in use.
FramePose& framePose();
// Makes `storage` the frame state in use; null restores the animation's own copy.
void useFramePose(FramePose* storage);

// The shell's millisecond timer at start-up: the wall-clock origin of the effect clock.
extern uint32_t startTimeStamp;

// ---- 2. The published pose of the head object ----------------------------------------
// Written by updateRouteSymbol; read by the camera's frame entry and the shell.
struct HeadObjectPose {
    int32_t activeWaypoint = -1;        // waypoint whose head object is in force, -1 none
    double longitude = 0, latitude = 0, altitude = 0;  // the final placement (degrees, metres)
    double followHeading = 0, followRoll = 0;          // route 0 only, degrees
};
extern HeadObjectPose headObjectPose;

// ---- 3. Operations on scene objects ------------------------------------------------------
// Text alignments handed to setTextAlignment (the text drawable's alignment values).
enum TextBottomAlignment : int32_t {
    kTextLeftBottom = 2,
    kTextCenterBottom = 5,
    kTextRightBottom = 8,
};

// What the updaters do to a scene object. Angles are degrees unless said;
// entries of models and texts do nothing on objects of another kind.
struct SceneObjectServices {
    // every object
    double (*getLongitude)(KST::Object* object);
    double (*getLatitude)(KST::Object* object);
    void (*setLongitude)(KST::Object* object, double degrees);   // screen-fixed: pixels
    void (*setLatitude)(KST::Object* object, double degrees);    // screen-fixed: pixels
    void (*setAltitude)(KST::Object* object, double metres);     // screen-fixed: -2000
    void (*setRotationX)(KST::Object* object, double angle);     // radians with auto-rotate 1, 2
    void (*setRotationY)(KST::Object* object, double angle);
    void (*setRotationZ)(KST::Object* object, double angle);
    void (*setAutoRotateMode)(KST::Object* object, int32_t mode);
    void (*setScale)(KST::Object* object, double scale);
    void (*setAlpha)(KST::Object* object, double alpha);
    void (*setColor)(KST::Object* object, double r, double g, double b, double a);
    void (*setPickable)(KST::Object* object, bool on);
    void (*setVisible)(KST::Object* object, bool on);
    bool (*isVisible)(KST::Object* object);
    void (*setCastsShadow)(KST::Object* object, bool on);
    void (*setReceivesShadow)(KST::Object* object, bool on);
    void (*setSpecular)(KST::Object* object, float r, float g, float b);
    void (*setShininess)(KST::Object* object, float shininess);
    void (*invalidatePosition)(KST::Object* object);
    // 3D models
    void (*showParticles)(KST::Object* model, bool run);
    void (*setupParticles)(KST::Object* model, bool doublePass);  // on the model's own globe
    void (*resetParticles)(KST::Object* model);
    void (*setAnimationSpeed)(KST::Object* model, float speed);
    void (*playAnimation)(KST::Object* model);
    void (*stopAnimation)(KST::Object* model);
    bool (*isAnimationPlaying)(KST::Object* model);
    void (*setAlignToTerrain)(KST::Object* model, bool on);      // terrain tilt
    // texts
    void (*setBackdropColor)(KST::Object* text, float r, float g, float b, float a);
    void (*setOutline)(KST::Object* text, bool on);
    void (*setTextAlignment)(KST::Object* text, int32_t alignment);  // TextBottomAlignment
};
// Installs the operations (copied); a default-constructed table removes them all.
void setSceneObjectServices(const SceneObjectServices& services);
const SceneObjectServices& sceneObjectServices();

// ---- 4. Updaters and helpers ----------------------------------------------------------------
// Poses the head object in force on the current route; restores trackTime.
void updateRouteSymbol();
// Poses the stopover objects and texts of the current route.
void updateWaypointMedia();
// Poses the free objects and texts (those linked to the current route when in sequence).
void updateFreeObjectsAndTexts();
// The object lies within the horizon distance of the camera.
bool isWithinHorizon(KST::Object* object);
// Waypoint of the current route whose head object is in force at `time`, -1 none.
int32_t activeModelWaypointAt(double time);
// The same as a sequence shows it once the head has left the points up to `time` (their own
// objects have taken over), whatever frame was posed last: the head object of a point's page.
int32_t headObjectWaypointAt(double time);
// Hides the head objects of the current route except that of `active` (-1: all).
void hideInactiveHeadObjects(int32_t active);
// Restarts the particle systems of every 3D model of the scene.
void resetParticleSystems();
// Every scene object of the project recomputes its placement at its next update.
void invalidateObjectPositions();
