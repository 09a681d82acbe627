// commands_push.h: the push buttons of the main window.
//
// Sections
//   1. Dispatch: the push-button ids and dispatchCommand
//   2. PushServices: editor, dialog, globe and export entry points the push
//      families call (a null entry does nothing and answers 0 / false)
//   3. Steps shared by the push families (questions, places, finish steps)
//   4. The families' registration (one call each from installShellCommands)
//
// Every family keeps its commands in a table of CommandRow (app/commands.h)
// registered for kControlPushButton; a click reaches them through dispatchClick,
// a typed command through dispatchCommand. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct GpsPoint;
struct CommandRow;
namespace KST {
class Itinerary;
}  // namespace KST

// ---- 1. Dispatch ---------------------------------------------------------------------

// Every push button of the main window, ascending (the registered
// setting rows' minus and plus buttons among them, counted from the registry).
extern const size_t kPushButtonIdCount;
extern const uint32_t* const kPushButtonIds;
// Whether `id` is one of them.
bool isPushButtonId(uint32_t id);
// Runs the registered push-button command `id`; an unknown id does nothing.
void dispatchCommand(uint32_t id);
// Push-button ids held by two registered rows, and rows holding ids that are no
// push button: 0 for a sound table (checked at start-up in debug builds).
int pushCommandTableFaults();

// ---- 2. PushServices ---------------------------------------------------------------------

// A place chosen in the places browser.
struct PlacePick {
    float latitude = 0, longitude = 0;    // degrees
    char16_t lines[5][41] = {};           // the name lines as edited in the dialog
    int32_t makeText = 0;                 // the dialog's tick box (modes with bit 0)
};

// The state of the realtime preview panel (owned by the panel's dialog).
struct RealtimePanelState {
    int32_t currentFrame = 0;
    int32_t rangeStart = 0, rangeEnd = 0;        // frames
    int32_t left = 0, top = 0;                   // panel edges in the main window
    int32_t pictureWidth = 0, pictureHeight = 0;
};

// Where the range strip and its two markers are drawn (main-window pixels).
struct RealtimeMarkerPlace {
    int32_t stripX = 0, stripY = 0, stripW = 0, stripH = 0;
    int32_t startX = 0, endX = 0, markerY = 0;
};
// The range start at the current frame / the range end just after it, kept within 0 .. total.
void setRealtimeRangeStart(RealtimePanelState& panel, int32_t total);
void setRealtimeRangeEnd(RealtimePanelState& panel, int32_t total);
// The strip and the markers of a range (no division by a total of 0).
RealtimeMarkerPlace realtimeRangeMarkers(const RealtimePanelState& panel, int32_t total);

struct PushServices {
    // editor: routes from points (null points: one point at longitude, latitude;
    // append 1 adds to the route; last 1 recalculates, draws and flies to the start)
    void (*addWaypointList)(const GpsPoint* points, int count, double longitude, double latitude, int append,
                            int last);
    void (*recallStopoverTextSettings)();
    void (*recallFreeTextSettings)();
    void (*rebuildStageChoice)();                // choice 7000 from the current route's stage names
    void (*rebuildEasyStageChoice)();            // choice 5000 from the easy stage count
    void (*rebuildAllRouteLineVisuals)();
    void (*invalidateObjectPositions)();
    void (*refreshTimeline)();
    void (*refreshDronesCamera)();
    void (*setControlCaptions)();
    void (*removeSafeAreaOverlay)();
    // the followed object of the current route (false: none)
    bool (*followedObject)(double* longitude, double* latitude, double* minimumAltitude);
    // dialogs: 0 chosen / Ok unless said
    int (*placesBrowser)(int mode, int areaWidth, int areaHeight, PlacePick* place);
    int (*gpsImportOptions)(int mode, int areaWidth, int areaHeight, int* pointCount);
    int (*videoOutput)(int mode, int areaWidth, int areaHeight);
    int (*programSettings)(int areaWidth, int areaHeight);         // 0 Ok, 1 Cancel, 2 Ok with language change
    int (*mapManager)(int mode, int areaWidth, int areaHeight);    // bit 1 project changed, bit 2 a map changed
    // font chooser: 1 with the chosen file in chosen[80]
    int (*fontChooser)(const char16_t* currentFile, int withColour, int areaWidth, int areaHeight, char16_t* chosen);
    // file chooser (gui pickFile over the main window); null: the toolkit's own
    int (*pickFile)(char16_t* path, const char16_t* filter, int type, int* filterIndex);
    // globe
    void (*setFieldOfView)(double degrees);
    double (*lensIndexToAngle)(int index);
    void (*applyGraphicsQuality)(int choice);
    double (*terrainHeightAt)(double longitude, double latitude);
    void (*setEyePosition)(double latitude, double longitude, double altitude);
    void (*lookAtPosition)(double latitude, double longitude, double altitude);
    void (*runUpdateTraversal)();
    bool (*hitsGlobe)(int x, int y);
    void (*interpolateRoutePosition)(double* longitude, double* latitude);
    double (*evalRouteChannel)(int channel);
    void (*minimiseMainWindow)();
    // export: the movie of the chosen format (its row of kMovieFormats), and the view as an image
    int (*exportMovie)(const char16_t* path);
    int (*saveMapImage)(const char16_t* path, int imageType);
    // realtime preview panel
    RealtimePanelState* (*realtimePanel)();
    void (*renderRealtimePreviewFrame)(int frame, int flag);
    void (*drawRealtimePreviewProgress)();
    void (*runRealtimePreview)(int rangeOnly);
    // the cleared marker strip, then the start and end markers at x (main-window pixels)
    void (*drawRangeMarkers)(int stripX, int stripY, int stripW, int stripH, int startX, int endX, int markerY);
    // opens a document with the desktop's default program; null: xdg-open
    void (*openDocument)(const char* path);
    // redrawWindowNow of the main window
    void (*redrawMainWindow)();
    // the control-point icon a route object shows at a waypoint; null: taken from the record
    int (*controlPointIcon)(KST::Itinerary* route, int index);
    // editor: the remembered settings given to the new or changed element
    void (*recallFreeObjectSettings)();
    void (*recallStopoverObjectSettings)();
    void (*recallWaypointSettings)();
    // the EXIF position of a photo; false when it carries none
    bool (*readPhotoGpsPosition)(const char16_t* path, double* longitude, double* latitude);
    // the progress box over the main window without a Cancel button; null: the toolkit's own
    int (*openProgressBox)(const char16_t* title, int areaWidth, int areaHeight);   // 0 open
    void (*updateProgressBox)(float percent);
    void (*closeProgressBox)();
};
extern PushServices pushServices;

// ---- 3. Shared steps ------------------------------------------------------------------------

// MessageRequester flag words of the push families.
constexpr int kInfoOk = 9, kWarnOk = 10, kInfoYesNo = 89, kWarnYesNo = 90, kAskDontShowAgain = 218;
constexpr int kWarnYesNoCancel = 258;
// Answer bits of a question with "Do not show again".
constexpr int kAnswerYes = 0x1, kAnswerNo = 0x2, kAnswerCancel = 0x4, kAnswerDontShowAgain = 0x8;

// UI text `textId` through MessageRequester over the main window; its answer (-1 none).
int askUser(int textId, int flags);
// The same with "%s" (or "%d") of the text replaced by `argument`.
int askUserWith(int textId, const char16_t* argument, int flags);
// A question with "Do not show again" skipped while `bit` of the suppressed
// questions is set; true on yes (a ticked box sets the bit).
bool confirmUnlessSuppressed(int32_t bit, int textId);
// False after message 491 when a flat map has no georeferencing.
bool requireGeoreferencedMap();
// The places browser in `mode`; false when cancelled or (after message 493)
// the place lies outside the flat map. The place's coordinates are the map's then.
bool pickPlace(int mode, PlacePick* place);
enum class PlaceTextVariant { Expert, Easy };
// The font file of FontStyle `style` in the font folder, as a native path.
std::string textStyleFontPath(int style);
// Gives the current waypoint a text with the place's name lines.
void attachPlaceNameText(const PlacePick& place, PlaceTextVariant variant);
// The language suffix of the help document: "_GE", "_EN", "_FR" or "_IT".
const char* helpDocumentSuffix(int language, int primaryLanguage);
// Finish steps of the route and camera commands.
void timelineToWaypoint();
void timelineToCameraKey();
void applyStages();          // easy-assist stages or the route's stages
void followCurrentWaypoint();
void redrawMainWindow();
// A new route at a place: the route object and its first waypoint (addWaypointList).
void startRouteAt(double longitude, double latitude);
// The route-line slot of a new route's first point (expert) or of the first point of the
// current easy stage; no free slot: "Line off" in slot 0.
void giveNewRouteItsLine(bool easy);
// The current route's stage choice after its stages changed (expert or easy).
void addRouteStageAndShow();
void addEasyStageAndShow();

// The last picture file chosen for a free object or a waypoint object.
constexpr int kPicturePathUnits = 260;
extern char16_t lastPicturePath[kPicturePathUnits];
// The picture chooser ("Images") in the folder of `startPath` (lastPicturePath when empty);
// true with the file in path, which also becomes lastPicturePath.
bool pickPictureFile(char16_t (&path)[kPicturePathUnits], const char16_t* startPath);
// Removes free text i (its scene object taken off the globe and deleted); the following texts
// and scene objects move down one place; the current text is clamped to the new count.
void removeFreeTextRecord(int32_t i);
// The same for free object i; the caller chooses the new current object.
void removeFreeObjectRecord(int32_t i);

// ---- 4. Families -------------------------------------------------------------------------------
void registerPushRouteCommands();
void registerFileCommands();
void registerRealtimePanelCommands();
void registerCameraKeyCommands();
void registerGpsCommands();
void registerRouteButtonCommands();       // 398, 399, 770, 787, zoom steps, alignment flights
void registerUndoProjectCommands();       // 464, 450, 460
void registerFreeTextCommands();          // 953, 954 and the links of objects and texts
void registerFreeObjectCommands();        // adding, changing and removing free objects
void registerWaypointObjectCommands();    // 521, 616, 5401, 5201

// ---- 5. Undo ---------------------------------------------------------------------------------
// Undoes the newest edit and brings the view and the side panel in step (button 464: 0; Ctrl+Z: 1).
void undoLastEdit(int fromKeyboard);
