// commands_choice.h: what the side panel's choices, knob releases, radio
// buttons, tabs and the camera-key strip do, and the left press in the 3D view.
//
// Sections
//   1. PanelCommandServices: the calls these commands make outside project/, undo/, gui/
//   2. Entry points by control type
//   3. Routines shared by the command families
//   4. Project fields these commands name (header words kept by offset)
//
// Choice buttons and knobs act when the toolkit hands back the left press
// that ended their gesture (handleLeftButtonDown); radio buttons, tabs and the
// key strip act on the click. The tables register with installShellCommands().
// UI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/ui_text_ids.h"
#include "platform/platform.h"
#include "app/shell/panel_command_services.h"
#include "project/project.h"

namespace KST {
class Object;
class Itinerary;
}  // namespace KST

// ---- 1. Services -------------------------------------------------------------------------
// PanelCommandServices (app/shell/panel_command_services.h).
// Fills the entries whose owners the shell links (animation, project); keeps the others.
void installPanelCommandDefaults();

// ---- 2. Entry points ---------------------------------------------------------------------------
// A choice picked from button `id` (getChoiceValue gives the value).
void runChoiceCommand(uint32_t id);
// A knob let go.
void runKnobReleaseCommand(uint32_t id);
// A radio button clicked (already checked by the toolkit).
void runRadioCommand(uint32_t id);
// A tab button 410-415 clicked.
void runTabCommand(uint32_t id);
// An image area clicked (219: the camera-key strip).
void runImageAreaCommand(uint32_t id);
// The tables of the families, registered by installShellCommands().
void registerChoiceCommands();
void registerElementChoiceCommands();     // effects, fades, rotation, fonts, kinds, motion, presets
void registerSceneChoiceCommands();       // the route line and scene options
void registerFreeElementChoiceCommands(); // free-element lists and the object catalogue
void registerKnobReleaseCommands();
void registerRadioCommands();
void registerTabCommands();

// ---- 3. Shared routines -------------------------------------------------------------------------
// The camera at key `key` of the camera track (-1: at the track's time; snap 1 takes the key's
// date and frame): UndoServices::applyCameraTrack, or the animation's own where none is installed.
void placeCameraOnTrack(int key, int snap);
// The current route's whole line drawn into the scene (before the current route changes).
void drawWholeRouteLine();
// Camera mode 4: the camera moved to the camera panel's pose.
void refreshDronesCamera();
// The camera-mode question (skipped while its "do not ask again" bit is set); the answer.
int askCameraSwitch();
// The tail of the route-line commands: side panel, preview, one frame.
void refreshRouteLine();
// The current route while the Camera tab is open puts this one back (not saved).
extern int32_t savedRouteForCameraTab;
// Holds playbackRendering at 1 for its lifetime and puts the old value back.
class PlaybackRenderingScope {
public:
    PlaybackRenderingScope();
    ~PlaybackRenderingScope();
    PlaybackRenderingScope(const PlaybackRenderingScope&) = delete;
    PlaybackRenderingScope& operator=(const PlaybackRenderingScope&) = delete;
private:
    int32_t kept_;
};
// A label's text drawn (or a value field's text set and drawn) on the main window.
void showPanelText(uint32_t id, const char16_t* text);
// The same with a UI text format (printf conventions) and its arguments.
template <typename... A>
void showPanelFormatted(uint32_t id, const char16_t* format, A... args) {
    const std::string f = utf16ToUtf8(format);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, f.c_str(), args...);
    char16_t text[128];
    utf8ToUtf16(buffer, text, 128);
    showPanelText(id, text);
}
// The selected free object's or text's link to a waypoint that no longer exists is cleared.
void clearStaleFreeObjectLink();
void clearStaleFreeTextLink();
// The kind of the next new free object (choice 944): 3D or picture, on the globe or on the screen;
// kept in the project header.
extern int16_t& newFreeObjectKind;

// ---- 4. Project fields -----------------------------------------------------------------------
// Bits of the "do not ask again" word of the settings.
constexpr int32_t kAskedCameraSwitch = 0x4000, kAskedResetValues = 0x10000;
// Question flags of MessageRequester: Yes/No with the box against asking again; a notice.
constexpr int kAskWithDontAsk = 218, kNotice = 9;
constexpr int kTextCameraSwitch = 490, kTextResetValues = 456;

// The current waypoint of the current route, and the first waypoint of the current easy stage.
WaypointRecord* currentWaypointRecord();
WaypointRecord* easyStageStartRecord();
// Header words of the side panel's pages (offsets in the ProjectHeader).
constexpr int32_t kCameraPageOffset = 3704, kTextsPageOffset = 3710, kToolsPageOffset = 3748;
