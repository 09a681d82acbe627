// undo.h: the undo history of the editor. Before every edit the editing code
// calls recordUndo with the UndoCode of the property about to change (the
// creating actions right after the creation); the Undo command calls undoStep,
// which puts the newest saved value back. There is no redo.
//
// Sections
//   1. The record and the history (memory only, 1,000 steps, UI thread only)
//   2. Services the restoring steps call (filled by the editor, globe, GUI), the route edits
//   3. Recording and undoing
//   4. The table of codes (what each code saves, where, how it merges)
//
// Pure logic: no X11 or OpenSceneGraph header. Scene objects are opaque
// pointers; what is done with them goes through GlobeObjectServices.
#pragma once

#include "project/camera_key_view.h"
#include "project/globe_objects.h"
#include "project/project.h"

#include <cstdint>

// ---- 1. The record and the history --------------------------------------------
// One undo step. A field saved from a record lies at its own offset in the
// matching image; header values go to the general slots.
struct UndoRecord {
    int32_t code;                 // UndoCode 1..332, or a route-line size code 334..336
    int32_t pointIndex;           // current point of the concerned track
    int32_t routeIndex;           // current route
    int32_t savedInts[9];
    int16_t stageIndex;           // route's current stage (easy stage for 43-66)
    int16_t freeObjectIndex;
    int16_t freeTextIndex;
    int16_t pageState[6];         // tab, Route, Objects, Optical FX, Camera, Texts pages
    int16_t savedShorts[6];
    double savedDouble;
    int32_t savedInt;
    int16_t savedShort;
    uint8_t savedByte;
    FontStyle fontStyleImage;
    WaypointRecord waypointImage;
    FreeObjectRecord freeObjectImage;
    FreeTextRecord freeTextImage;
    Key keyImages[kKeyChannelCount];  // one key per channel
    uint8_t reserved[288];        // keeps the record at its 4,672 bytes
};
static_assert(sizeof(UndoRecord) == 4672, "UndoRecord is 4,672 bytes");

constexpr int kUndoCapacity = 1000;
constexpr int kUndoClearHistory = 333;   // recordUndo(333) empties the history
// Route-line sizes edited by their knobs (after 333; the history is memory only).
constexpr int kUndoLineSize = 334;        // line size: every style group's height and width
constexpr int kUndoLineBodyWidth = 335;   // width of the edited style group
constexpr int kUndoLineBodyHeight = 336;  // height of the edited style group

// The history: records 0..depth-1, the newest last.
extern UndoRecord undoRecords[kUndoCapacity];
extern int32_t undoDepth;

// ---- 2. Services of other subsystems -------------------------------------------
// Null entries do nothing (and answer null / 0). Tests install recording fakes.
// Scene objects are made, changed and destroyed through GlobeObjectServices (project/globe_objects.h);
// the key strip and the current camera key shown through CameraKeyViewServices (project/camera_key_view.h).
struct UndoServices {
    // GUI toolkit: the Undo button (464), knob values, text fields
    void (*setUndoButtonDisabled)(int disabled);
    void (*setKnobValue)(int controlId, int value);
    void (*showFrameTimeField)(int controlId, int frames);   // time text in a text field
    // scene objects (made and changed through GlobeObjectServices)
    void (*setPickedSceneObject)(KST::Object* object);
    // editor
    void (*applyCameraTrack)(int key, int flag);
    void (*freeKeyThumbnail)(int key);
    void (*appendEasyStage)();
    void (*removeLastEasyStage)();
    void (*insertStageBoundary)();
    void (*removeStageBoundary)();
    void (*setEasyLineSize)(int value);
    void (*setEasyTextHeight)(int value);
    // map layers and overlays
    void (*drawCurrentRouteLineFull)();
    void (*setDof)(int which, int value);                 // 0 enabled, 1 strength, 2 focus
    void (*setWater)(float shininess, float specular, float oceanSpecular);
    void (*removeNavigationBall)();
    void (*updateElevationProfileOverlay)();    // its heights and layers built again
    // failures the user is told about (the shell shows the message)
    void (*reportUndoFailure)(int code);
};
void setUndoServices(const UndoServices& services);
const UndoServices& undoServices();

// The editor's one edit path of a route's waypoints, for the steps that take
// an added waypoint away, put a deleted one back or move one back: the keys
// are the step's (or the path's) to write, and the route object's control
// point follows the stored keys. Null entries do nothing.
struct UndoRouteEdits {
    // Waypoint `index` of the current route taken away: record, keys, scene objects, control point.
    bool (*deleteRouteWaypoint)(int index);
    // The control point of waypoint `index` of route `route` inserted where its stored keys say, with its icon.
    void (*insertStoredControlPoint)(int route, int index);
    // The control point of waypoint `index` of route `route` moved to where its stored keys say.
    void (*moveStoredControlPoint)(int route, int index);
};
void setUndoRouteEdits(const UndoRouteEdits& edits);
const UndoRouteEdits& undoRouteEdits();

// Editor choices the restoring steps keep in step with restored values.
struct UndoEditorChoices {
    PoolObjectRecord lastStopoverObjectChoice;
    PoolObjectRecord lastHeadObjectChoice;
    int16_t lastPictureMovementPreset, lastPictureFadePreset;
    int16_t lastTextMovementPreset, lastTextFadePreset, lastTextOrientation;
};
extern UndoEditorChoices undoEditorChoices;

// ---- 3. Recording and undoing ------------------------------------------------------
// Saves the before-value of `code` (333 empties the history); sets projectModified.
void recordUndo(int code);
// Saves the five lines of the current waypoint's (kind 0) or free text's text;
// line `line` comes from `startText`, the field's text from before the edit.
void recordTextUndo(int textKind, int line, const char16_t* startText);
// Pops and restores the newest step; nothing when the history is empty.
void undoStep();
// Drops the oldest step of a full history.
void dropOldestUndo();
// Inserts the waypoint of the popped step into the current route at `index`.
void restoreRoutePoint(const UndoRecord& record, int index);

// ---- 4. The table of codes ------------------------------------------------------------
// Where a saved value comes from.
enum class UndoSource : uint8_t {
    Header,        // ProjectHeader byte offset
    Point,         // the element's WaypointRecord (route point or camera key)
    CameraKey0,    // the WaypointRecord of camera key 0
    StageStart,    // the WaypointRecord of the current easy stage's first point
    SlotColour,    // colour (offset 0 / 1) of the stage start's route-line slot
    KeyValue,      // value of the element's key in channel `offset`
    KeyKind,       // interpolation kind of the element's key in channel `offset`
    Keys,          // whole keys of channels `offset` .. `offset + width - 1`
    FreeObject, FreeText,
    Style,         // the FontStyle the code names
    EasyStage,     // ProjectHeader byte offset + the easy stage (byte tables, width 1)
    EasyDuration,  // section time of the easy stage (int16 at 3060 + 2 x stage)
    RouteStageDuration,  // section time of the route's current stage
    LineSlotWord,  // int16 table of the route-line slots at `offset`, entry of the point's slot
    LineSlotGroup, // StyleGroup tables: `offset` = table + field, entry of the point's slot
};
// Where it is kept in the record.
enum class UndoSlot : uint8_t {
    Image,                     // the matching image, same offset (keys: keyImages)
    Byte, Short, Shorts, Int, Ints, Double,   // general slots (Shorts/Ints: slotIndex)
    KeyImage,                  // value of keyImages[slotIndex]
};
struct UndoField {
    UndoSource source;
    uint16_t offset;
    uint16_t width;
    UndoSlot slot = UndoSlot::Image;
    uint8_t slotIndex = 0;
};
// Which element a step concerns: saved with it, made current again on undo.
enum class UndoElement : uint8_t {
    None, Point, PointNoSelect, EasyPoint, EasyStage, CameraKey, FreeObject, FreeText,
};
// What besides the code the same-code rule compares (None: no merging).
enum class UndoMerge : uint8_t { None, Code, Point, RouteStage, RouteEasyStage, EasyStage,
                                 FreeObject, FreeText, PointStyle, FreeTextStyle };
// Which FontStyle a style code concerns.
enum class UndoStyleOf : uint8_t { None, Zero, Current, PointText, FreeText };

constexpr int kUndoMaxFields = 14;
struct UndoCodeDesc {
    int16_t code;
    UndoElement element;
    UndoMerge merge;
    int16_t panelOffset;       // ProjectHeader offset of the ElementPanelPage set on undo, 0 none
    int8_t panelPage;          // the page it is set to
    uint8_t action;            // UndoAction (undo_internal.h), 0 none
    UndoStyleOf style;
    UndoField fields[kUndoMaxFields];   // a field of width 0 ends the list
};
// The descriptor of `code`, null when the code has no saving step.
const UndoCodeDesc* findUndoCode(int code);
// Every code with a step, ascending.
const UndoCodeDesc* undoCodeTable(int* count);
