// settings.h: the program's own settings (the SettingsBlock and its file), the
// data folder and its subfolders, the main window's title, fatal start-up exits.
// Included by files/files.h; include that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// ---- Types -------------------------------------------------------------------

// Capacity in UTF-16 units of the path fields of the SettingsBlock.
constexpr size_t kSettingsPathCapacity = 512;
// Capacity of dataFolderPath and of the name buffers built from it.
constexpr size_t kDataFolderCapacity = 1024;
// Capacity of the main window's title.
constexpr size_t kWindowTitleCapacity = 256;
// No stored window position: this value in left or top of windowRect.
constexpr int32_t kNoWindowPosition = 65536;

// The program settings, saved raw as the settings file: 8,400 little-endian
// bytes, no magic, no version. Paths are zero-terminated UTF-16.
struct SettingsBlock {
    int32_t suppressedQuestions;     // questions answered "Do not show again" (bit mask)
    int32_t previewQuality;          // editor preview: 0 Performance, 1 Balanced, 2 Quality
    int32_t outputQuality;           // exports, same values
    int32_t videoOutputFormat;       // VideoOutputFormat of the movie export
    int32_t windowState;             // 0x1 restored, 0x8 minimised, 0x10 inactive
    int32_t quickHelp;               // 1 = quick help shown
    char16_t videosFolder[kSettingsPathCapacity];     // last movie file
    char16_t projectPath[kSettingsPathCapacity];      // current project file
    char16_t imagesFolder[kSettingsPathCapacity];     // last picture chosen
    char16_t mapCacheFolder[kSettingsPathCapacity];   // own-map import cache folder
    char16_t mapsFolder[kSettingsPathCapacity];       // own-map import maps folder
    char16_t fontStyleFolder[kSettingsPathCapacity];  // last font-style file
    char16_t lastGpsFile[kSettingsPathCapacity];      // last imported GPS file
    int32_t windowRect[4];           // left, top, width, height of the main window
    int32_t imageSequenceType;       // ImageFileType of image-sequence exports
    int32_t imageSequenceFullFrames; // 0 half frames, 1 full frames
    int32_t jpegQuality;             // JPEG quality of saved images
    int32_t language;                // 0 automatic, 1 Deutsch, 2 English, 3 Français, 4 Italiano
    int16_t deinterlaceAllowed;      // exports deinterlace when this and deinterlaceOn are 1
    int16_t deinterlaceOn;           // "DeInterlace" Off/On
    int16_t deinterlaceThreshold;    // percent
    int16_t deinterlacePower;        // percent
    int16_t showSafeArea;            // show the video safe area
    int16_t safeAreaPercent;         // safe-area band, 5..25 percent
    int16_t dimBehindDialogs;        // 1 = main window dimmed behind modal dialogs
    int16_t stereoMode;              // StereoMode
    int32_t eyeDistance;             // stereo eye distance in millimetres
    int16_t coordinateFormat;        // 0 DMS, 1 degrees and decimal minutes, 2 decimal degrees
    int16_t wmvQuality;              // VideoQuality of WMV
    int16_t quickTimeCodec;          // 0 PRORES, 1 MJPEG, 2 MPEG4, 3 H.264
    int16_t quickTimeQuality;        // VideoQuality of QuickTime
    int16_t graphicsCardMode;        // 0 automatic, 1 accelerated, 2 compatible
    int16_t reserved7254;            // kept as read
    int16_t previewCalculation;      // 0 none, 1 fast, 2 accurate
    int16_t calculationMode;         // 0 automatic, 1 manual
    char16_t lineStyleFolder[kSettingsPathCapacity];  // stored with the block, not read
    int32_t knobMode;                // 0 Standard, 1 click, mouse wheel, click
    int16_t nextPromoIndex;          // next start-screen promo entry
    uint8_t padding8290[2];
    int32_t pasteAttributeMask;      // PasteAttributeMask
    int32_t newProjectEasyAssist;    // 1 Easy Assist, 0 expert mode
    int32_t newProjectFlatMap;       // 1 flat map, 0 globe
    int32_t gpsImportLine;           // GPS import option "Line"
    int32_t gpsImportSeveralStages;  // 1 several stages, 0 one stage
    int32_t gpsImportStagePoints;    // GPS import option "Stage points"
    int32_t gpsStopFrames[3];        // start, stopover, end; -1 = one second of frames
    int32_t gpsStopTimesOn;          // "Stopping times at stage points"
    int32_t gpsAdoptTexts;           // 1 adopt the file's texts as stage names
    int32_t restoreRect[4];          // window rectangle kept while maximised
    int32_t internetOff;             // 1 = all internet access off
    int32_t maximumEditorView;       // "Maximum editor view"
    int16_t mp4Codec;                // 0 H.264, 1 MPEG4
    int16_t mp4Quality;              // VideoQuality of MP4
    int32_t newProjectWidth;         // video width of new projects
    int32_t newProjectHeight;        // video height of new projects
    uint8_t padding8372[4];
    double newProjectFrameRate;      // frame rate of new projects
    int32_t newProjectFieldOrder;    // FieldOrder of new projects
    int32_t newProjectPixelAspect;   // PixelAspectKind of new projects
    float newProjectFocalLength;     // index into the focal-length choices, as a float
    int32_t colourScheme;            // 0 Modern Orange, 1 Classic Blue
};

enum class SettingsFileStatus { ok, missing, readFailed, writeFailed, noDataFolder };

// ---- Globals -------------------------------------------------------------------

extern SettingsBlock programSettings;                  // the one block, for the whole run
extern char16_t dataFolderPath[kDataFolderCapacity];   // data folder, ends in '\'; also a scratch buffer

// ---- Data folder ---------------------------------------------------------------

// The subfolders of the data folder, each ending in '\'.
extern const char16_t* const kDataSubfolders[7];
// Composes dataFolderPath: common application data + "\Quillmarch\Kestrane 19\".
// false (buffer unchanged) when the folder cannot be found or created.
bool composeDataFolder();
// Creates the data folder and its seven subfolders when missing; false on failure.
bool createDataFolders();

// ---- Settings ------------------------------------------------------------------

// Fills `block` with the defaults; folder fields point into `dataFolder`.
void setDefaultSettings(SettingsBlock& block, const char16_t* dataFolder);
// Overrides `block` with up to 8,400 bytes of `file`, then repairs every field
// that is out of range (and any path without terminator) to its default.
SettingsFileStatus readSettingsFile(const std::filesystem::path& file, SettingsBlock& block,
                                    const char16_t* dataFolder);
// Writes the 8,400 bytes to a temporary file beside `file`, then renames it
// over `file`: a failed write leaves the old file.
SettingsFileStatus writeSettingsFile(const std::filesystem::path& file, const SettingsBlock& block);
// Repairs out-of-range fields to their defaults; returns the number repaired.
int repairSettings(SettingsBlock& block, const char16_t* dataFolder);
// Start-up: data folders (made when missing), defaults, the settings file,
// repair, then uiLanguage and userPrimaryLanguage (from the environment).
void loadProgramSettings();
// Writes programSettings to "Kestrane 19.prf" in the data folder.
void saveProgramSettings();
// The smallest desktop the main window fits on: 1024 x 720 pixels.
bool desktopSizeAccepted(int widthPx, int heightPx);

// ---- Fatal start-up errors -----------------------------------------------------

// Exit code of the process after a fatal start-up error.
constexpr int kFatalExitCode = 1;
// Ends the process after a fatal error that the caller has already shown (too
// small desktop, no data folder in the registry file, no graphics, ...):
// writes the settings file first when saveSettings, then exits with
// kFatalExitCode. Before loadProgramSettings, pass saveSettings = false.
[[noreturn]] void endAfterFatalError(bool saveSettings);

// ---- Window title --------------------------------------------------------------

// Title of the main window into title[capacity]: UI text 90, then the project
// name (file name of projectPath cut at its last dot) or UI text 91, then UI
// text 92 when modified. Cut to the capacity.
void composeWindowTitle(const char16_t* projectPath, int modified, char16_t* title, size_t capacity);
// Where updateWindowTitle sends the title: set by the owner of the main window.
void setWindowTitleSink(void (*sink)(const char16_t* title));
// Composes the title from programSettings.projectPath and the project model's
// projectModified and hands it to the sink (nothing when no sink is set).
void updateWindowTitle();
