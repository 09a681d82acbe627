// scene_edit_services.h: what the editing operations on the globe (route
// objects, stages, waypoint lists, picking and mouse editing, the object
// strip, the view around the object picker) reach outside the editor, as one
// table of operations filled by their owners.
//
// Sections
//   1. The table: route objects, the 3D view, scene objects, animation, the editor screen
//   2. Installing and reading it
//
// A null entry does nothing and answers null, false or 0. Tests install
// recording fakes; the program fills the globe's entries with
// fillSceneEditGlobe (app/wiring/scene_edit_globe.h). Nothing here names an
// OpenSceneGraph or X11 type: scene objects are opaque pointers.
#pragma once

#include <cstdint>
#include "project/globe_objects.h"

namespace KST {
class Object;
class Itinerary;
}  // namespace KST
struct PoolObjectRecord;
struct Control;
struct DragImage;

// A value of a scene object set through SceneEditServices::setObjectValue.
enum class ObjectValue : uint8_t { Longitude, Latitude, Scale, RotationX, RotationY, RotationZ, Count };

// ---- 1. The table -------------------------------------------------------------------

struct SceneEditServices {
    // -- Route objects (KST::Itinerary on theEarth)
    KST::Itinerary* (*createItinerary)();               // null on failure
    // KST::Earth::removeObject, then the object is deleted.
    void (*removeAndDeleteObject)(KST::Object* object);
    // Icon pair `icon` of the control points from two image files (full paths).
    void (*registerPointIcon)(int icon, const char* normalPath, const char* selectedPath);
    void (*setRouteLook)(KST::Itinerary* route, double altitudeM, const float rgba[4]);
    void (*appendControlPoint)(KST::Itinerary* route, double lat, double lon, int icon);   // scale 1
    void (*insertControlPoint)(KST::Itinerary* route, int index, double lat, double lon, int icon);
    void (*moveControlPoint)(KST::Itinerary* route, int index, double lat, double lon);
    // The route object's control points read back: how many, and point `index`
    // (degrees) with its icon (false: no such point).
    int (*controlPointCount)(KST::Itinerary* route);
    bool (*readControlPoint)(KST::Itinerary* route, int index, double* lat, double* lon, int* icon);
    // Marked: control points shown and pickable; unmarked: both off.
    void (*setRouteMarked)(KST::Itinerary* route, bool marked);
    int (*curvePointCount)(KST::Itinerary* route);
    void (*drawRouteLine)(int route, double routeClock);
    // The current route's line time (the position up to which its line is drawn).
    double (*routeLineTime)(int route);
    void (*setRouteLineTime)(int route, double time);
    // Path samples of the current route: valid, computed, sample i (0..20000) as latitude, longitude.
    bool (*routePathValid)();
    void (*sampleRoutePath)();
    bool (*routePathSample)(int index, double* latitude, double* longitude);

    // -- The 3D view. View coordinates: pixels of the preview, y up from its bottom.
    bool (*screenToGeo)(double x, double y, double* latitude, double* longitude);   // false: no position
    bool (*intersectMapAt)(double latitude, double longitude, double world[3]);     // false: no terrain
    void (*worldToScreen)(const double world[3], double* x, double* y);
    // Camera viewpoint: latitude, longitude, range, heading, pitch, roll.
    bool (*getViewpoint)(double viewpoint[6]);
    void (*setViewpoint)(const double viewpoint[6]);
    void (*removeSafeAreaOverlay)();
    void (*setCloudsVisible)(bool front, int dynamicShadows);
    void (*setCloudsBackVisible)(bool on);
    // The main window's InputModifiers (kModShift, kModCtrl); null: read from the main window.
    uint32_t (*inputModifiers)();

    // -- Scene objects (made, put on the globe and destroyed through GlobeObjectServices;
    //    control points removed and selected, route lines invalidated through ProjectServices)
    void (*setObjectValue)(KST::Object* object, ObjectValue which, double value);
    void (*setTextLook)(KST::Object* text, bool depthTest, double characterSize);

    // -- The object catalogue (the strip of the drag-and-drop page; its drag
    //    image comes from the toolkit's dragImageSource, which the catalogue fills)
    PoolObjectRecord* (*catalogueSelection)();          // the record the catalogue controls edit
    void (*showCatalogueChoice)();                      // the catalogue's switches and strip redrawn
    void (*drawSidePanelKeepingStrip)();                // the side panel, the strip's scroll bar kept

    // -- Animation engine (the camera track is generated through ProjectServices::regenerateCameraTrack)
    void (*startCameraFlight)(int useGivenTarget, double longitude, double latitude);
    void (*resetParticleSystems)();

    // -- The editor's screen (null: the editor's own function where it has one)
    void (*rebuildStageChoice)(int controlId, int entries, const char16_t* joinedNames, int value);
    void (*setStageListEntries)(int controlId, int entries, int value);
    void (*setKnobAndLabel)(int knobId, int value, int labelId, const char16_t* text);
    void (*selectRouteTab)();                           // radio 410
    void (*redrawWindowNow)();
    void (*relayoutEditor)();                             // screen layout, viewport, controls
    void (*recallSettings)(int which);                  // SettingsMemory (null: settings_memory.h)
    void (*rememberSettings)(int which);
};

// Which element settings the recall and remember entries concern.
enum SettingsMemory : int { kMemoryFreeObject = 0, kMemoryFreeText = 1, kMemoryStopoverText = 2 };

// ---- 2. Installing and reading ---------------------------------------------------------

// Installs the table (copied); a default-constructed one removes every entry.
void setSceneEditServices(const SceneEditServices& services);
const SceneEditServices& sceneEditServices();
