// shell.h: the application shell: start-up, the one event loop, the keys and
// the pointer of the main window, and shutdown.
//
// Sections
//   1. Shell globals (main window, controls, camera state shared with the globe)
//   2. The press state of the 3D view
//   3. The start screen's handshake
//   4. ShellServices: every call the shell makes outside gui/, files/, project/, undo/
//   5. ShellDialogs: the dialogs the shell opens
//   6. Start-up (stage functions in their order)
//   7. The event loop, idle work and shutdown
//   8. Keyboard and pointer tables
//   9. Routines shared by the command handlers
//
// Everything here runs on the UI thread, apart from the start screen, which
// runs on its own thread and meets the shell only in the handshake.
// A null entry of the two service tables does nothing (and answers 0, false
// or null); `main` fills them from their owners, tests with recording fakes.
#pragma once

#include <atomic>
#include <cstdint>

#include "dialogs/start_screen.h"
#include "gui/gui_event.h"
#include "gui/gui_window.h"
#include "project/globe_view.h"

struct ControlList;
struct GuiFont;
namespace KST {
class Object;
class Itinerary;
// The camera's one-shot flags (globe/earth.h), raised by the shell when it moves the camera itself.
extern bool cameraRangeStale;         // the next getCameraRange reads the globe again
extern uint8_t cameraRefreshPending;  // the camera-range reload of getCameraRange and renderFrameWithCamera
extern uint8_t droneCameraPending;    // the follow correction of camera mode 4
}  // namespace KST

// ---- 1. Shell globals ---------------------------------------------------------------

constexpr int32_t kMainControlCapacity = 1500;
constexpr int32_t kNoSavedPosition = 0x10000;        // saved window x, y never placed
constexpr int32_t kBackupCountdownStart = 300;       // the backup goes every 302nd timer event
constexpr int32_t kCameraSettleTurns = 20;
constexpr uint32_t kCameraFlightMs = 1000;
constexpr double kMinimumCameraRangeM = 500.0;
constexpr double kFlatMapMaxRangeM = 355716.0;
constexpr double kFlatMapAltitudeScale = 60.7405775641;

extern GuiWindow* mainWindow;            // "Kestrane 19"
extern ControlList* mainControls;        // capacity 1500
extern uint32_t* mainBackground;         // width x height four-corner gradient, owned by the shell
extern int32_t rendererKind;             // initGraphics: 0 none, 1 other, 2 radeon, 3 intel
extern int32_t cameraSettleCount;        // > 0: each loop turn re-applies the camera
extern int32_t rebuildRequest;           // 1: the next loop turn rebuilds as after a resize
extern uint32_t startTimeMs;             // the clock at start-up
extern int32_t systemLanguage;           // primary language of the user's locale
extern int32_t lastShellExitCode;        // non-zero: the loop ended on a fatal error with this code
// 1: the key strip renders every picture again; the project header's flag (+3708) the strip reads.
extern int16_t& keyThumbnailsStale;
extern int16_t newPointsAreStopovers;    // the Route panel's new-point kind switch
// The two terrain-height flags of the camera's lookups, raised while the shell moves the camera.
extern uint8_t terrainHeightFlags[2];
// All camera-moved flags at once: both terrain-height flags, the range reload and the follow correction.
void raiseCameraMovedFlags();
// The main window's state bits (SettingsBlock::windowState): 1 windowed, 8 minimised, 0x10 inactive.
int32_t& windowFlags();
// 1 from the end of start-up to the start of shutdown (the window procedure records placement then).
int32_t& mainLoopRunning();

// The rectangles the shell draws into are the editor's `screenLayout` (editor/layout.h).

// ---- 2. Press state ------------------------------------------------------------------

// What lives between the pointer events of a drag in the 3D view.
struct ShellPressState {
    int32_t previewButtonHeld = 0;       // left press began in the preview
    int32_t previewRightButtonHeld = 0;
    int32_t navigationPress = 0;         // the left press went to the camera manipulator
    int32_t viewMovedByMouse = 0;
    int32_t pickedWaypoint = -1;
    int32_t waypointMoveUndoPending = 0;
    KST::Object* pressedObject = nullptr;
    int32_t objectDragKind = 0;          // 4 free object, 8 free text
    int32_t grabOffsetX = 0, grabOffsetY = 0;   // pressed free object: pointer to its screen point
    int32_t lastX = 0, lastY = 0;        // last pointer position
    int32_t pressX = 0, pressY = 0;
    int32_t highlightCleared = 0;
    int32_t hintShown = 0;
    // Right-drag rotation of the camera panel's pose (camera modes 3, 4, 5).
    int32_t rotateState = 0;             // 0 idle, 1 pressed, 2 dragging, 3 released
    double basePitch = 0, baseHeading = 0;
    double accumDx = 0, accumDy = 0;
};
extern ShellPressState pressState;

// ---- 3. Start screen handshake -------------------------------------------------------

// StartChoice and StartScreenHandshake: dialogs/start_screen.h.
extern StartScreenHandshake startScreenHandshake;
// Zeroes the handshake and sets the text to "Starting...".
void resetStartScreenHandshake(StartScreenHandshake& handshake);
// Posts a progress text and waits until the start screen took it; false when
// the user closed the start screen (choice 8). A start screen that ended
// without a choice (-1) ends the wait too.
bool postStartText(StartScreenHandshake& handshake, const char16_t* text);
// Shows the buttons and waits for a choice; the choice. `whileWaiting`, when
// given, runs once as soon as the buttons are asked for (a choice made
// meanwhile is taken after it).
int32_t waitForStartChoice(StartScreenHandshake& handshake, void (*whileWaiting)() = nullptr);

// ---- 4. ShellServices ------------------------------------------------------------------
// Viewpoints are six doubles: latitude, longitude, range (m), heading, pitch, roll.
// Preview coordinates: x from the preview's left; y as each entry says.
struct ShellServices {
    // globe
    int (*initGraphics)();                                       // rendererKind
    void (*setEyeRotationMode)(int mode);
    bool (*getEye)(double eye[6]);                               // lat, lon, altitude, pitch, heading, roll
    void (*setEye)(const double eye[6]);
    void (*applyLensFieldOfView)();                              // field of view from the lens index
    void (*startClock)();                                        // the globe's animation clock runs
    void (*stopClock)();                                         // and stands
    void (*applySceneLook)();                                    // star, moon, sun sizes; object colours
    void (*hideClouds)();
    void (*releaseGlobe)();                                      // deletes theEarth at shutdown
    // view adapter (y from the bottom unless said)
    KST::Object* (*pickObject)(int x, int y);
    KST::Itinerary* (*pickRoutePoint)(int x, int y, int32_t* waypoint);
    // The globe position under a pixel; false for a pixel beside the globe.
    bool (*pickGlobePosition)(int x, int y, double* latitude, double* longitude);
    void (*mouseButtonPress)(int x, int y, int button);         // y from the top
    void (*mouseButtonRelease)(int x, int y, int button);
    void (*mouseMotion)(int x, int y);
    // scene objects and routes
    bool (*isMovableObject3D)(KST::Object* object);              // a 3D object that is not static
    void (*removeOverlays)();                                    // every export overlay (their rows)
    // animation
    // The sun by the date (mode 0, minutes since year 0) or by the camera track (mode 1).
    void (*updateSunForTime)(int mode, double minuteDate);
    // editor and side panel
    void (*computeScreenLayout)(int width, int height);          // fills screenLayout
    void (*layoutControls)();
    // The frame an edit (projectServices().invalidatePreview) or an exposure of
    // the 3D view asked for, the controls drawn meanwhile shown first.
    void (*drawAskedFrame)();
    // 1 while the loop handles an event: drawAskedFrame only asks for
    // the frame; the idle work draws it once the waiting input is taken.
    void (*deferFrameRequests)(int deferred);
    // True while the 3D view changes by itself (tiles arriving, the camera
    // moving on its own): the timer keeps asking for frames.
    bool (*sceneNeedsFrames)();
    // Called after each turn that leaves nothing moving by itself: the
    // wiring hands back what a busy spell freed once the view has been still.
    void (*loopWentQuiet)();
    void (*setRouteMarkersShown)(int shown);
    void (*highlightRoute)(int route);
    void (*highlightRouteObject)(KST::Itinerary* route);
    KST::Itinerary* (*currentRouteObject)();
    int (*pickSceneElement)(KST::Object* object, int select);   // 4 free object, 8 free text
    void (*dragSelectedElement)(int x, int y, int dx, int dy);
    void (*rotateSelectedByMouse)(int dx, int dy);
    void (*startRouteAt)(double longitude, double latitude);
    void (*copyCurrentWaypoint)();
    void (*copyCurrentCameraKey)();
    void (*pasteCopiedAttributes)();
    int (*attributeCopyKind)();                                  // 0 none, 1 waypoint, 2 camera key
    int (*countSelectedCameraKeys)();
    void (*freeCaptionBitmaps)();
    void (*createMainControls)();                                // start-up step 36
    // start-up: graphics, globe, preview window, loaders and map lists
    void (*prepareGraphics)();                                   // adapter, pager hints, codecs
    void (*openElevationStore)();
    void (*createEarth)();                                       // gfx folder, quality 2, theEarth
    // Decodes what the new project's first 3D frame shows (its root map
    // tiles, its cloud image); the UI thread does it while it waits for the
    // start screen's choice.
    void (*readProjectAhead)();
    bool (*createPreviewWindow)(int x, int y, int w, int h);     // the "KstPreview" child of mainWindow
    void (*loadObjectPackages)();
    bool (*loadFonts)();                                         // FreeType and the font folders; false: no FreeType
    void (*loadPlaceDatabase)();
    void (*loadParticleTexture)();
    void (*downloadMapList)();
    void (*scanMapDescriptions)();
    bool (*mapListReceived)();
    void (*runMapManager)(int mode, int width, int height);
};
extern ShellServices shellServices;

// ---- 5. ShellDialogs --------------------------------------------------------------------

struct ShellDialogs {
    int (*modeSelection)(int areaWidth, int areaHeight);                    // 1 Ok
    int (*projectSettings)(int mode, int areaWidth, int areaHeight);        // 0 Ok
    int (*copyPaste)(int areaWidth, int areaHeight);                        // 0 Ok
    int (*realtimePreview)(int startKey, int areaWidth, int areaHeight);
    // Starts the start screen's thread on the handshake; null: no start screen (choice -1).
    void (*startStartScreen)(StartScreenHandshake* handshake);
    // pickFile of the project filter into path[kFileNameUnits]; nonzero when chosen.
    int (*pickProjectFile)(char16_t* path, int type);
    // The dialogs take their pieces from the skin just loaded.
    void (*bindSkin)();
};
extern ShellDialogs shellDialogs;

// ---- 6. Start-up -----------------------------------------------------------------------

enum class StartUpStatus {
    Ok,
    StartScreenClosed,   // the user closed the start screen: a normal end
    NoDataBase,          // the registry's data folder is missing
    NoFreeType,
    ColourDepth,         // below 24 bits
    NoMemory,            // background image
    NoWindow,
    NoPreviewWindow,
    NoControls,
    Count
};
// The process exit code of a start-up result (0 for Ok and a closed start screen).
int startUpExitCode(StartUpStatus status);

// The stages in their order; each returns Ok or the reason start-up ends.
StartUpStatus prepareProcess();          // steps 1-13: environment, fonts, settings, skin, data folder
StartUpStatus loadInStages();            // steps 14-20: start screen, packages, fonts, 3D engine, places
StartUpStatus checkDisplayAndChoose();   // steps 21-27: colour depth, window rectangle, the start choice
StartUpStatus createMainWindow();        // steps 28-36: background, window, preview, control list, controls
StartUpStatus startGraphicsAndProject(); // steps 37-46: graphics, recovery, the start choice, scene set-up
// All stages in order; stops at the first that is not Ok.
StartUpStatus startUp();
// The saved window rectangle made to lie on the screen: size within
// 1024 x 720 .. screen, the position so that the window starts on the screen.
void fitWindowRect(int32_t rect[4], int32_t screenX, int32_t screenY, int32_t screenW, int32_t screenH);
// The new-project reset after both dialogs were confirmed. The New command
// (newProjectCommand) also sets the map layers up again right after they were
// removed, gives easy assist its object size and a flat map its atmosphere,
// overlay, zoom and element sizes, and applies the graphics quality, each at
// its point of the reset; start-up sets the layers up afterwards itself.
void resetToNewProject(bool newProjectCommand = false);
// The camera of a fresh project: the editor view on the globe, the middle of a flat map.
void applyDefaultCamera();
// The page and tab reset: every side-panel page 0 with its first button, the Route tab.
void resetSidePanelPages();
// Crash recovery: the backup loads as "LastSavePoint.prj" in the last project folder; true when loaded.
bool recoverFromBackup();

// ---- 7. Event loop ----------------------------------------------------------------------

using ShellEventHandler = void (*)(const GuiEvent& event);
// Handlers by GuiEventCode + 1 (codes -1 .. 14); null: straight to the idle work.
constexpr int32_t kShellEventCodeCount = 16;
extern const ShellEventHandler kShellEventHandlers[kShellEventCodeCount];
// One turn with a given event: per-turn work, dispatch, idle work.
void runEventLoopTurnWith(const GuiEvent& event);
// One turn with the next event of the main window; false once the loop should end.
// While nothing moves by itself the wait sleeps, woken once a second.
bool runEventLoopTurn();
// True when the last turn left nothing moving by itself: the loop's timer
// is slowed to its once-a-second wake and no frame comes until a change.
bool eventLoopIdle();
// Turns until quitRequested, then shutDown; the exit code.
int runEventLoop();
// Releases everything, stores the window position, writes the settings; the exit code (0).
int shutDown();

void handleClose(const GuiEvent& event);
void handleTimer(const GuiEvent& event);
void handleCharacter(const GuiEvent& event);
void handleKeyDown(const GuiEvent& event);
void handleWheel(const GuiEvent& event);
void handlePointerMove(const GuiEvent& event);
void handleLeftButtonDown(const GuiEvent& event);
void handleLeftButtonUp(const GuiEvent& event);
void handleRightButtonDown(const GuiEvent& event);
void handleRightButtonUp(const GuiEvent& event);
// The click of a control by its ControlType; index -1 does nothing.
void dispatchClick(int32_t controlIndex);
extern uint32_t eventControlId;          // CommandId of the control being dispatched
extern int32_t backupCountdown;

// ---- 8. Keyboard and pointer tables -------------------------------------------------------

// One row of a key table: the rows are tested in order, the first whose key
// range holds the event's key and whose condition holds runs its body.
struct ShellKeyRow {
    int32_t firstKey, lastKey;
    bool (*condition)(const GuiEvent& event);   // null: always
    void (*body)(const GuiEvent& event);
};
extern const ShellKeyRow kCharacterRows[];
extern const int32_t kCharacterRowCount;
extern const ShellKeyRow kKeyDownRows[];
extern const int32_t kKeyDownRowCount;
// Runs the first matching row; false when none matched.
bool runKeyRows(const ShellKeyRow* rows, int32_t count, const GuiEvent& event);
// The new range after a wheel step of `delta` at `range` (metres), never below the minimum.
double wheelZoomRange(double range, int32_t delta, double altitudeScale);
// Whether a main-window point lies in the 3D view.
bool insidePreview(int32_t x, int32_t y);

// ---- 9. Shared routines ----------------------------------------------------------------------
// The timeline's bar at currentFrame (the editor's drawTimelineBar), then the time label.
void redrawTimelineBar();
// Every other route's line drawn in full.
void redrawOtherRouteLines();
// The layout worked out again for the main window's client area and the 3D
// view placed in its viewport: after a change of the video's shape, of the
// view through the camera track or of what the editor shows.
void placeEditorView();
// The camera back: the current camera key on the Camera tab, else the editor
// view, or the camera panel's pose while the camera-view switch is on and
// `followViewSwitch` (closing dialogs puts the editor view back whatever the switch).
void restoreViewCamera(bool followViewSwitch = true);
// The modal overlay's hooks: the editor back after the last dialog, the rebuild after a resize.
void installModalOverlayShellHooks();
// The milliseconds of the shell's clock.
uint32_t shellMilliseconds();
// The main window's client size (0, 0 without a window).
int32_t clientWidth();
int32_t clientHeight();
