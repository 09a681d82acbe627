// settings_dialogs.h: the dialogs that edit the program settings and the
// project's header: mode selection of a new project, ...
//
// Each takes the records it edits as arguments (the shell passes
// programSettings and the open project's header, or a scratch header for a
// new project) and, as its last two arguments, the size of the area it is
// centred in.
#pragma once

#include <cstdint>

struct SettingsBlock;
struct ProjectHeader;

// ---- Mode selection ------------------------------------------------------------

// The eight pictures of the mode selection, 116 x 116, three bytes R, G, B per
// pixel: for easy assist, expert mode, globe and flat map (in this order) a
// plain form and a lit form framed in blue. Drawn at build time by the skin
// maker (the globe and the flat map from the world picture) and compiled in;
// null for a subject outside the four.
constexpr int32_t kModePictureSize = 116;
enum ModePicture : int32_t { kModeEasyAssist, kModeExpert, kModeGlobe, kModeFlatMap, kModePictureCount };
const uint8_t* modePicture(ModePicture subject, bool lit);

// Easy assist or expert mode, globe or flat map, starting from the defaults
// for a new project. 1 Ok (the choices stored as the defaults and into the
// header), 2 Cancel (nothing stored), -1 quit or not buildable.
int32_t ModeSelectionDialog(SettingsBlock& settings, ProjectHeader& header, int32_t areaWidth, int32_t areaHeight);

// ---- Project settings ---------------------------------------------------------------

// A video format: size, frame rate (an entry of kProjectFrameRates), field
// order and pixel aspect.
struct VideoTemplate {
    int32_t width, height, rateEntry, fieldOrder, pixelAspect;
};
constexpr int32_t videoTemplateCount = 32;   // the last is the own format
extern const VideoTemplate videoTemplates[videoTemplateCount - 1];
constexpr int32_t kProjectFrameRateCount = 14;
extern const double kProjectFrameRates[kProjectFrameRateCount];
constexpr int32_t kMinVideoWidth = 320, kMaxVideoWidth = 4096, kMinVideoHeight = 240, kMaxVideoHeight = 3072;

// The template whose five values all equal the header's (frame rate compared
// exactly), else the own format (31); with a DV movie format (0, 1, 2) only
// the four DV templates are recognised.
int32_t matchVideoTemplate(const ProjectHeader& header, const SettingsBlock& settings);
// The entry of a frame rate: the exactly equal one, else the nearest.
int32_t frameRateEntry(double rate);

// Video format and camera focal length of the project. mode 1: a new
// project, the defaults of new projects are copied into the header first
// (kept on Cancel); mode 0: the open project, retimed on Ok when its frame
// rate changed. "Apply settings as default" writes the defaults at once.
// 0 Ok (the header holds the new values), 1 Cancel, -1 not buildable.
int32_t ProjectSettingsDialog(ProjectHeader& header, SettingsBlock& settings, int32_t mode, int32_t areaWidth,
                              int32_t areaHeight);

// ---- Program settings --------------------------------------------------------------

struct Control;
// Set by a language change: the shell rebuilds its layout when the modal level is left.
extern int32_t layoutRebuildRequested;
// The safe-area knob's value callback: the working size, its "%d%%" text redrawn.
void setSafeAreaSize(Control* items, int32_t id, int32_t value);
// The program-wide preferences, on working copies written back on Ok. A changed
// colour scheme shows the restart note; a changed language asks for the
// layout rebuild. 0 Ok, 2 Ok with a changed language, 1 Cancel, -1 quit or
// not buildable.
int32_t ProgramSettingsDialog(SettingsBlock& settings, int32_t areaWidth, int32_t areaHeight);

// ---- GPS import options ------------------------------------------------------------

// The number of points an imported track is thinned to, as typed (read with a
// plain integer parse after Ok); filled anew each time the dialog opens.
constexpr int32_t kGpsTargetCountCapacity = 5;
extern char16_t gpsTargetCountText[kGpsTargetCountCapacity];
// The stopping-time knobs' value callbacks: the time stored and shown as mmm:ss.ff.
void setGpsStartStopTime(Control* items, int32_t id, int32_t value);
void setGpsStopoverStopTime(Control* items, int32_t id, int32_t value);
void setGpsEndStopTime(Control* items, int32_t id, int32_t value);
// How the track just read (pointCount points in stageCount segments) becomes a
// route; times in frames of the open project's frame rate. The options are
// written into the settings as they change, whatever the answer: 0 Ok
// (import), 1 Cancel, -1 quit or not buildable.
int32_t GpsImportOptionsDialog(SettingsBlock& settings, int32_t pointCount, int32_t stageCount, int32_t areaWidth,
                               int32_t areaHeight);

// ---- Video output --------------------------------------------------------------------

// The knobs' value callbacks: the working value stored, its "%d%%" or "%dmm" text redrawn.
void setVideoJpegQuality(Control* items, int32_t id, int32_t value);
void setVideoDeinterlaceThreshold(Control* items, int32_t id, int32_t value);
void setVideoDeinterlacePower(Control* items, int32_t id, int32_t value);
void setVideoEyeDistance(Control* items, int32_t id, int32_t value);
// The movie export's format and options on a working copy written back on Ok.
// The DV formats are offered only for a DV-sized project (720 x 576 at 25 or
// 720 x 480 at 29.97 frames per second); a QuickTime codec outside its list is
// repaired in the settings at once. 0 Ok, 1 Cancel, -1 quit or not buildable.
int32_t VideoOutputDialog(SettingsBlock& settings, const ProjectHeader& header, int32_t areaWidth,
                          int32_t areaHeight);

// The codec of an AVI movie: codecCount encoder names separated by "|" and
// the quality in kCodecQualitySteps steps ("Very low" .. "Highest quality"),
// each starting at the entry passed. 0 Ok (both written), 1 Cancel, -1 quit,
// an empty list or not buildable.
constexpr int32_t kCodecQualitySteps = 6;
int32_t CodecChooserDialog(const char16_t* codecEntries, int32_t codecCount, int32_t* codecIndex,
                           int32_t* qualityStep, int32_t areaWidth, int32_t areaHeight);

// ---- Attribute copy ------------------------------------------------------------------

// Which attributes a paste of copied camera-point values carries over: twelve
// bits of settings.pasteAttributeMask (three without the sun group while
// easy assist makes the camera track), each written the moment its box is
// clicked. 0 Ok (paste), 1 Cancel, -1 quit or not buildable.
int32_t CopyPasteDialog(SettingsBlock& settings, const ProjectHeader& header, int32_t areaWidth,
                        int32_t areaHeight);

// ---- Layer visibility ----------------------------------------------------------------

// The knobs' value callbacks: the working value stored, its "%d%%" or
// "%.2f%%" (zoom position / 46.45) text redrawn.
void setLayerMaxVisibility(Control* items, int32_t id, int32_t value);
void setLayerFadeStart(Control* items, int32_t id, int32_t value);
void setLayerFadeEnd(Control* items, int32_t id, int32_t value);
// How map layer `slot` (0-2) of the overlay maps (group 0) or the flags (any
// other group) shows: always, fading in or out between two camera zoom
// positions, and its maximum opacity. 0 Ok (the slot's four values written),
// 1 Cancel, -1 quit, a slot outside 0-2, or not buildable (nothing written).
int32_t LayerVisibilityDialog(ProjectHeader& header, int32_t slot, int32_t group, int32_t areaWidth,
                              int32_t areaHeight);
