// project_file.h: the project file ".prj", its crash backup, older file
// versions and their conversion, the project's scene objects, font-style files
// ".fnt" and the extensions given to names typed in save dialogs.
// Included by files/files.h; include that.
//
// Sections
//   1. Formats and status
//   2. Services of other subsystems (null entries do nothing)
//   3. Saving and the crash backup
//   4. Loading
//   5. Legacy conversion (called by the loader; public for the tools and tests)
//   6. Project scene objects and track reset
//   7. Font-style files
//   8. File-name extensions
#pragma once

#include <cstddef>
#include <cstdint>

#include "project/globe_objects.h"
#include "project/project.h"

// ---- 1. Formats and status ---------------------------------------------------
constexpr uint32_t kProjectMagicOld = 0x4B737435;     // "Kst5"
constexpr int32_t kProjectFileVersion = 3840;
constexpr size_t kEmptyProjectFileSize = 160140;      // header plus eleven zero counts
constexpr size_t kKeyPictureEntrySize = 4 + sizeof(KeyThumbnail);
constexpr size_t kLegacyHeaderSize = 13232;
constexpr uint32_t kFontStyleMagic = 0x4B465432;      // "KFT2"
constexpr int32_t kFontStyleVersion = 256;
constexpr size_t kFontStyleFileSize = 196;
// File names and filter texts.
inline constexpr const char16_t* kProjectBackupName = u"KstTempProjectBackup.prj";
inline constexpr const char16_t* kBackupSavePointName = u"LastSavePoint.prj";
constexpr int kProjectFilterText = 567;               // "Project" | "*.prj"
constexpr int kFontFilterText = 572;                  // "Font" | "*.fnt"

// Outcome of the last save or load; lastProjectFileStatus() keeps it.
enum class ProjectFileStatus {
    ok, cancelled, cannotOpen, cannotCreate, writeFailed, unknownMagic, foreignProduct,
    unknownVersion, truncated, badContent, noMemory, Count
};
// The UI text that tells the user about a status (0 for ok and cancelled).
int projectFileStatusText(ProjectFileStatus status);
ProjectFileStatus lastProjectFileStatus();

// The shell's copy of the editor view (+3808, +3816, +3824, +3832, +3840, +3696)
// and its memory of the route last shown; loading sets both.
extern double editorViewCopy[6];
extern int32_t previousRouteIndex;
// The staged older header of versions 512 to 2048 (zero where a file has none).
extern uint8_t legacyHeader[kLegacyHeaderSize];

// ---- 2. Services of other subsystems ---------------------------------------------
// Filled in by the subsystems that own them; tests install recording fakes.
// Messages and the editor refreshes of ProjectServices are used as well.
struct ProjectFileServices {
    // GUI toolkit: file dialog, mode 0 open (file must exist) or 1 save (asks
    // before overwriting), opened in the folder of `path`; the chosen file
    // replaces `path` (capacity units). false when cancelled.
    bool (*pickFile)(int mode, int filterTextId, char16_t* path, size_t capacity);
    void (*selectRadioButton)(int id);
    // the globe (its scene objects: GlobeObjectServices)
    void (*renderFrame)();                              // one frame, no capture
    void (*setObjectLoadErrorsMuted)(uint8_t muted);
    void (*relinkPoolObject)(PoolObjectRecord* record);
    // editor and shell
    void (*deleteAllRouteObjects)();
    void (*rebuildAllRouteObjects)();
    void (*resetAttributeCopyWaypoint)(const WaypointRecord& record);
    void (*setFrameCopySuppressed)(bool suppressed);
    void (*requestFullRedraw)();
    void (*setRealtimePanelFrame)(int frame);
    void (*layoutEditor)(int width, int height);       // screen layout and controls
    void (*repaintEditor)();
    void (*restorePreviewViewport)();
    void (*drawWholeRouteLine)(int route, double routeTime);  // then the old time back
    void (*setRefreshCountdown)(int events);
    // map layers and atmosphere
    void (*storeMapSettingsCopy)();                     // the compared copy from the header
    int (*mapSettingsChanged)();                        // -1 differ, 0 equal
    void (*removeMapLayers)();
    void (*setupMapLayers)();
};
void setProjectFileServices(const ProjectFileServices& services);
const ProjectFileServices& projectFileServices();

// ---- 3. Saving and the crash backup ------------------------------------------------
// Every write goes to a temporary file in the target's folder and is renamed
// over the old file only when all of it was written: a failed save keeps the
// old file, projectModified and the backup.

// Size in bytes of the file the project tables make now.
size_t projectFileSize();
// The whole file into out[projectFileSize()]; sets magic, version and keyThumbnailCount.
void serializeProject(uint8_t* out);
// Writes the project to `path` (program text); status ok or writeFailed/cannotCreate.
ProjectFileStatus writeProjectFile(const char16_t* path);
// Save As: 0 written, -1 cancelled or failed (the user is told of a failure).
int saveProjectAs();
// Save under projectPath (Save As when it names no file): 0 or -1.
int saveProject();
// The crash backup in the data folder: 0 or -1, silently; changes no flag.
int writeProjectBackup();
// 1 when the backup exists and can be read, else 0.
int projectBackupExists();
// Deletes the backup; a missing file is not an error.
void deleteProjectBackup();
// The backup's path (program text) into path[capacity]; false when none.
bool projectBackupPath(char16_t* path, size_t capacity);

// ---- 4. Loading ----------------------------------------------------------------------
// A file is read and checked whole into a staging copy before the open project
// is touched: a refused file (unknown magic or version, short, counts or
// indexes out of range, zero frame rate) leaves the open project as it was.

// Loads a whole project; 0 loaded, -1 refused (open project unchanged).
int loadProject(const char16_t* path, int fromBackup);
// Resets the project and loads only the header of a file that loads whole; 0 or -1.
int loadProjectHeader(const char16_t* path);
// The Open command: 0 loaded, -1 cancelled or refused.
int openProjectDialog();
// The version a file's first 8 bytes name, or 0 when magic or version is unknown.
int32_t projectFileVersion(uint32_t magic, int32_t version);

// ---- 5. Legacy conversion ----------------------------------------------------------
// The staged legacyHeader into projectHeader (fullFlavour 1 "KHD5", 0 "Kst5").
void convertLegacyHeader(int fullFlavour);
// The default line-style table into legacyHeader (versions 512 and 768).
void resetLegacyLineStyles();
// Gives the legacy waypoints of routes 0..9 (only 0 when not full) their route-line slots.
void convertLegacyLineStyles(int fullFlavour);
// Upgrades of versions 512 to 2560 after all records are read.
void upgradeLegacyProjectData();
// Defaults of header fields newer than a file.
void defaultLayerOptionSettings();
void defaultElevationProfileSettings();
void defaultCameraGeneratorSettings();

// ---- 6. Project scene objects and track reset ------------------------------------------
// The legacy extra object of the header (+194, +220); null when none.
extern KST::Object* projectExtraObject;
// Mode 0 counts the objects mode 1 would create; mode 1 creates them (returns 0).
int buildProjectSceneObjects(int progressState, int mode, int total);
// Head, stopover objects and stopover texts of one route.
void buildRouteSceneObjects(int route);
void removeRouteSceneObjects(int route);
void removeAllSceneObjects();
// Drops the references and clears the free records without deleting objects.
void forgetSceneObjects();
// Empties all eleven slots and resets the waypoint of the attribute copy store.
void resetTracks();
// Sets the 15 counts of the current slot to 0.
void clearCurrentTrackChannels();

// ---- 7. Font-style files ---------------------------------------------------------------
// The current FontStyle from a chosen ".fnt" file: -1 cancelled or not a style file, else 0.
int loadFontStyleFile();
// The current FontStyle to a chosen file: -1 cancelled, else 0.
int saveFontStyleFile();
// The file's style into *style (a short file changes only the bytes it has); -1 wrong magic or version.
int readFontStyleFile(const char16_t* path, FontStyle* style);
// Writes a style file through a temporary file; false when it cannot be written.
bool writeFontStyleFile(const char16_t* path, const FontStyle& style);

// ---- 8. File-name extensions ---------------------------------------------------------------
// Makes name[capacity] end in the lower-case extension: an extension in any case
// is lowered, a missing one appended. false (name unchanged) when it does not fit.
bool ensureExtension(char16_t* name, size_t capacity, const char16_t* extension);
bool ensurePrjExtension(char16_t* name, size_t capacity);
bool ensureFntExtension(char16_t* name, size_t capacity);
bool ensureBmpExtension(char16_t* name, size_t capacity);
bool ensureJpgExtension(char16_t* name, size_t capacity);
bool ensurePngExtension(char16_t* name, size_t capacity);
bool ensurePpmExtension(char16_t* name, size_t capacity);
bool ensureTgaExtension(char16_t* name, size_t capacity);
bool ensureTifExtension(char16_t* name, size_t capacity);
bool ensureWebpExtension(char16_t* name, size_t capacity);
bool ensureAviExtension(char16_t* name, size_t capacity);
bool ensureMovExtension(char16_t* name, size_t capacity);
bool ensureMp4Extension(char16_t* name, size_t capacity);
bool ensureWmvExtension(char16_t* name, size_t capacity);
bool ensureDvExtension(char16_t* name, size_t capacity);
bool ensureMbtilesExtension(char16_t* name, size_t capacity);
