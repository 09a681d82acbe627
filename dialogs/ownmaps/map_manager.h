// map_manager.h: the map manager, its globe-map and flat-map selection
// dialogs, the base-map preview and the removal of own maps.
//
// Sections
//   1. Country flags
//   2. MapSelectionModel: lists, indexes, result bits and Ok, without a display
//   3. Removal of own maps
//   4. The program's hooks
//   5. Dialogs
//   6. Base-map previews
//
// Everything runs on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "maps/ownmaps/ownmaps.h"

struct ProjectHeader;

// ---- 1. Country flags --------------------------------------------------------------

struct CountryFlagRow {
    const char16_t* germanName;
    const char16_t* englishName;
    const char16_t* key;   // what a project's flag slot stores, at most 24 units
};
inline constexpr int32_t kCountryFlagCount = 159;
extern const CountryFlagRow CountryFlagTable[kCountryFlagCount];
// German names for UI language 1, or 0 with the system's primary language 7.
bool countryFlagsInGerman();

// ---- 2. MapSelectionModel ------------------------------------------------------------

// Result bits of the selection dialogs.
inline constexpr int32_t kMapSelectionCancelled = 1;   // Cancel, or no base map known
inline constexpr int32_t kMapSelectionChanged = 4;     // the composition of the globe changed

inline constexpr size_t kMapNameUnits = 32;            // a map name field, terminator included
inline constexpr int32_t kMapSlotCount = 3;

// The state of one opening of a selection dialog: the edit copies of the
// project's map fields, the selection names, the lists shown (rebuilt from the
// map lists at every build) and the indexes recomputed from the names. The
// dialogs draw it and route their events to it.
class MapSelectionModel {
public:
    // simple: 0 the globe variant, 1 the flat-map variant (the `Simple` value
    // of the maps it offers).
    explicit MapSelectionModel(int16_t simple);

    // Loads the edit copies and names. The flat-map variant first writes
    // "VOV_WorldMap" into an empty first map slot of the project.
    void open(ProjectHeader& header);
    // One build: rescans the map descriptions, then computeFromLists().
    bool build();
    // Lists and indexes from the map lists as they stand; false when
    // baseMapList is empty (the dialog then ends with 1).
    bool computeFromLists();

    // ---- Lists shown (indexes into the map lists) ----
    int16_t simple() const { return simple_; }
    const std::vector<int32_t>& overlays() const { return overlays_; }      // imageLayerList
    const std::vector<int32_t>& landmasks() const { return landmasks_; }    // landmaskLayerList
    const std::vector<int32_t>& removables() const { return removables_; }  // overlayMapList
    // Choice texts, entries separated by "|".
    std::u16string baseChoiceText() const;
    std::u16string overlayChoiceText() const;    // "Off" first
    std::u16string landmaskChoiceText() const;   // "Off" first
    std::u16string flagChoiceText() const;       // "Off" and the 159 countries
    std::u16string removalChoiceText() const;    // "---" when none is removable
    // Whether a map may be offered for removal (own, not downloaded, of this
    // variant, its name free of the reserved parts).
    bool removable(int32_t overlayIndex) const;

    // ---- Selection ----
    int32_t baseIndex = 0;                          // position in baseMapList
    int32_t mapIndex[kMapSlotCount] = {};           // 0 off, else 1 + position in overlays()
    int32_t landmaskIndex[kMapSlotCount] = {};      // 0 off, else 1 + position in landmasks()
    int32_t flagIndex[kMapSlotCount] = {};          // 0 off, else 1 + row of CountryFlagTable
    int32_t removalIndex = 0;                       // position in removables()
    int32_t resultBits = 0;
    // The overlayMapList index of the map the removal choice names, -1 none.
    int32_t removalTarget() const;

    // ---- Edit copies ----
    uint32_t boundariesColor = 0;
    int16_t boundariesMode = 0;
    int16_t cityNamesMode = 0;
    uint32_t cityNamesColor = 0;
    int16_t cityLights = 0;
    int16_t terrainRelief = 0;
    int16_t mountainHeight = 100;
    uint32_t backgroundColor = 0;                   // flat map

    // Names loaded from the project (empty = off).
    std::u16string baseName;
    std::u16string mapName[kMapSlotCount];
    std::u16string landmaskName[kMapSlotCount];
    std::u16string flagName[kMapSlotCount];

    // ---- Actions; true when the dialog rebuilds itself ----
    bool chooseBaseMap(int32_t value);
    bool chooseMap(int32_t slot, int32_t value);
    bool chooseLandmask(int32_t slot, int32_t value);
    bool chooseFlag(int32_t slot, int32_t value);
    bool chooseRemoval(int32_t value);
    void setBoundariesMode(int32_t value);
    void setCityNamesMode(int32_t value);
    void setCityLights(int32_t state);
    void setTerrainRelief(int32_t state);
    // Clamped to 1..400; the stored value.
    int32_t setMountainHeight(int32_t value);
    // After the import form: bit 4 whatever it returned; the flat variant
    // selects the imported map (form result 0).
    void noteImport(int32_t formResult, int32_t layerKind, const char16_t* importedName);
    // After "Yes" to the removal question.
    void noteRemoval() { resultBits |= kMapSelectionChanged; }

    // Ok: writes the edit state into the project.
    void writeProject(ProjectHeader& header) const;

private:
    int16_t simple_;
    std::vector<int32_t> overlays_, landmasks_, removables_;
    void writeGlobe(ProjectHeader& header) const;
    void writeFlat(ProjectHeader& header) const;
};

// ---- 3. Removal of own maps --------------------------------------------------------

enum class OwnMapRemoval {
    removed,        // the description and the map's folder are gone
    refused,        // not an own map, or not where an own map is: nothing deleted
    partlyRemoved,  // some of it could not be deleted
};
struct OwnMapRemovalReport {
    OwnMapRemoval status = OwnMapRemoval::refused;
    std::u16string detail;   // the record or the paths refused or left, one a line
};
// Deletes exactly "OwnMaps/<Name>.qmf" of the common application data folder
// and the folder CachePath/<Name> when it is a real folder (not a link)
// holding <Name>.mbtiles. Only records read from the own-maps folder, never
// downloaded ones, with a plain name and an absolute CachePath; anything else
// deletes nothing. A map whose folder is already gone loses its description.
OwnMapRemovalReport removeOwnMap(const MapDescription& map, MapOrigin origin);

// ---- 4. The program's hooks ------------------------------------------------------

// What the map manager needs of the program; null entries do nothing.
struct MapManagerHost {
    // Layer 0..2 of table 0 (overlay maps) or 2 (country flags).
    int32_t (*layerVisibilityDialog)(int32_t layer, int32_t table, int32_t areaWidth, int32_t areaHeight);
    // The own-map import form: 0 when a map was imported (its name then in
    // importedMapName).
    int32_t (*ownMapImportForm)(uint8_t layerKind, int32_t areaWidth, int32_t areaHeight);
};
extern MapManagerHost mapManagerHost;
// Set by the selection dialogs before the import form runs.
extern int32_t importAsFlatMap;
// The name of the last map the import form created.
extern char16_t importedMapName[kMapNameUnits];

// ---- 5. Dialogs ---------------------------------------------------------------------

// Command 408 and a new flat-map project: dims the main window, removes the
// globe's map layers, hides the 3D view, runs the selection dialog of the
// project's mode and shows the 3D view again. The caller rebuilds the map
// layers whatever the result (1 cancelled, else 0 plus 4 when changed).
int32_t runMapManager(int32_t areaWidth, int32_t areaHeight);
int32_t GlobeMapSelectionDialog(int32_t areaWidth, int32_t areaHeight);
int32_t FlatMapSelectionDialog(int32_t areaWidth, int32_t areaHeight);

// ---- 6. Base-map previews ----------------------------------------------------------

inline constexpr int32_t kPreviewWidth = 384, kPreviewHeight = 192;
// Coverage of the country boundaries, row 0 at 90 N, column 0 at 180 W.
extern const uint8_t PreviewBoundaryMask[kPreviewWidth * kPreviewHeight];

// The preview picture being drawn: 24-bit B, G, R rows from the top.
struct PreviewImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rows;
};
extern PreviewImage* mapPreviewBitmap;   // null outside a drawing

// Draws the preview of baseMapList[index] at (dialogX + 24, dialogY + 96),
// blended with the boundaries while boundariesMode is not 0.
void drawMapPreview(int32_t index, int32_t dialogX, int32_t dialogY, int32_t boundariesMode, uint32_t boundariesColor);
// 0 with the installed map's "preview.png" path in mapDirBuffer, -1.
int32_t mapPreviewPath(const char16_t* name);
// Loads a picture from a file, or from a URL with network set, and draws it.
void drawPreviewImage(const char16_t* path, bool network, int32_t dialogX, int32_t dialogY, int32_t boundariesMode,
                      uint32_t boundariesColor);
// 0 when the file was loaded into mapPreviewBitmap, -1.
int32_t loadPreviewFile(const char16_t* path);
void releasePreviewImage();
// Decodes PNG bytes into a picture of at most 384 x 192 pixels (cropped); false when they do not decode.
bool decodePreviewPicture(const uint8_t* bytes, size_t size, PreviewImage& out);
// Blends the boundary mask in a colour (0xAARRGGBB; alpha unused) into the picture.
void blendPreviewBoundaries(PreviewImage& image, uint32_t colour);
