// commands_push.h: the push buttons of the main window.
//
// Sections
//   1. Dispatch: the push-button ids and dispatchCommand
//   2. PushServices: editor, dialog, globe and export entry points the push
//      families call (a null entry does nothing and answers 0 / false)
//   3. Steps shared by the push families (questions, places, finish steps)
//   4. The families' registration (one call each from installShellCommands)
//
// Every family keeps its commands in a table of CommandRow (app/commands/commands.h)
// registered for kControlPushButton; a click reaches them through dispatchClick,
// a typed command through dispatchCommand. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/push_services.h"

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

// PushServices, PlacePick and RealtimePanelState: app/shell/push_services.h.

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

