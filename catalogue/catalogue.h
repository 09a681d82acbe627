// catalogue.h: the object catalogue (`ObjectPool`): the installed object
// packages, their type rows, the record of one chosen object, the favourites
// and last-used lists, and the package data files that hold each package's
// localized names and preview pictures.
//
// Sections
//   1. Capacities, flags and the package data file format
//   2. Tables: packages, type rows, the current main category
//   3. Services of other subsystems (null entries do nothing)
//   4. Package data files (the loader and the writer the data tool uses)
//   5. Description files: tokenizers, the scan, keys, type rows, place lists
//   6. PoolObjectRecord: named accessors, taking a row, category arithmetic
//   7. Files of one object, regional packages, previews
//   8. Favourites and last-used lists
//
// Folders are relative to the installation data folder ("DATABASEDIR" of
// registry.ini) and built with '/': "3dpool/info/" holds the description
// files ("*.kst"), their place lists and the package data files ("*.kpkg");
// "3dpool/objects/<path>/<folder>/" one object's model, styles and colours.
// Every name read from a package or a project file must be one plain file-name
// component before it is joined to a path.
//
// Pure logic: no X11 or OpenSceneGraph header. The model loading, the picker
// and the panel are in catalogue_scene.h and catalogue_ui.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "project/project.h"

// ---- 1. Capacities, flags and formats ---------------------------------------------
constexpr int kPackageSlots = 50;            // slots of packageTable
constexpr int kPackagesWithRows = 20;        // packages that have type rows; more are refused
constexpr int kRowsPerPackage = 10000;       // type rows of one package; more refuse the package
constexpr int kPackageFieldUnits = 32;       // path, fileName, folderName: 31 characters + terminator
constexpr int kPackageNameUnits = 33;        // name: 32 characters + terminator
constexpr int kTokenUnits = 512;             // a token of a description or name file: 511 + terminator
constexpr int kStyleNameUnits = 128;         // a style name of "info.txt": 127 + terminator
constexpr int kTypeNameUnits = 30;           // a record's typeName: 29 characters + terminator
constexpr int kTypeColumns = 16;             // columns of a "#TYPE" line
constexpr uint32_t kPreviewIdBase = 0x10000; // preview picture id = previewId + this
constexpr int kPreviewWidth = 112, kPreviewHeight = 84;
constexpr size_t kPreviewBytes = size_t(kPreviewWidth) * kPreviewHeight * 4;   // B, G, R, A
constexpr size_t kThumbnailBytes = size_t(kPreviewWidth) * kPreviewHeight * 3; // R, G, B
constexpr int kStripPitch = 116;             // item pitch of the object strips

// Every 16-bit unit of a description file is XOR-ed with this value. It only
// keeps the files from being edited by hand by accident; it protects nothing.
constexpr char16_t kDescriptionScrambleKey = 0x5A3C;

// Bits of PoolTypeRow::flags and of the record's flags.
enum PoolObjectFlags : uint32_t {
    UserColour = 0x1,           // recolourable, the user chooses the colour
    PresetColour = 0x2,         // recoloured from the colour files
    NoCulling = 0x4,            // back faces drawn
    FixedPreview = 0x10,        // the picker's preview does not turn
    HasParticles = 0x4000,
    ParticlesOn = 0x8000,       // user choice
    HasPlace = 0x20000,         // set by the place list
    ImportAllOffered = 0x40000,
    SiblingStyles = 0x80000,    // style folders beside the object folder
    RealSize = 0x100000,        // column 14 holds a real size
    UsePlace = 0x200000,        // user choice
    RealSizeOn = 0x400000,      // user choice
};

// Why a package was left out; each refusal is reported once by scanPackages.
enum class PackageStatus {
    ok, unreadable, overlongToken, badName, tooManyRows, tooManyPackages, obsolete, noData, badData, Count
};

// ---- 2. Tables ----------------------------------------------------------------------
struct PackageResources;   // one loaded package data file (section 4)

struct PoolPackage {
    int16_t description;                       // 1: style names from the package data
    char16_t fileName[kPackageFieldUnits];     // description file, set when the package proved usable
    char16_t path[kPackageFieldUnits];         // folder under "objects/"; the package's identity
    char16_t name[kPackageNameUnits];          // base name of the package data file
    int32_t rowCount;
    int32_t displayNameId;
    PackageResources* localeLibrary;           // the package data file stands in for both libraries
    PackageResources* imagesLibrary;
    int32_t prodNum;
    int32_t subcategoryCount;
};

struct PoolTypeRow {
    int32_t category;                          // column 1
    char16_t folderName[kPackageFieldUnits];   // column 0
    int32_t typeNameId;                        // column 3
    int32_t previewId;                         // column 2
    int32_t styleNameBaseId;                   // column 4
    int32_t flags;                             // column 5, PoolObjectFlags
    float placementDefaults[8];                // columns 6-11, 14, 15
    int32_t styleCount;                        // column 12
    float column13;                            // kept, unused
};

extern PoolPackage packageTable[kPackageSlots];
extern int32_t packageCount;
// Rows of package p (p < kPackagesWithRows) are typeRowTable[p][0 .. rowCount - 1].
extern PoolTypeRow typeRowTable[kPackagesWithRows][kRowsPerPackage];
// The current main category: a package, packageCount Favourites, packageCount + 1 Last used.
extern int32_t currentPackage;

// The installation data folder ("DATABASEDIR"); empty until set or first read from the registry.
std::filesystem::path catalogueDataFolder();
void setCatalogueDataFolder(const std::filesystem::path& folder);
// Forgets every package and row and releases the package data (tests; start-up scans once).
void resetCatalogue();
// The row r of package p, or null when p or r is out of range.
PoolTypeRow* packageRow(int p, int r);

// ---- 3. Services --------------------------------------------------------------------
// A refused package is reported in messageBoxServices().errorBox (files/message_boxes.h).

// ---- 4. Package data files ("<name>.kpkg") ------------------------------------------
// Little-endian: "KPKG", uint32 version, uint32 language count (4: German,
// English, French, Italian), uint32 text count, uint32 preview count, uint32
// offset of the text index, uint32 offset of the preview index, uint32 file
// size. Text index entries: uint32 id, uint32 offset[4], uint32 units[4]
// (UTF-16, no terminator). Preview index entries: uint32 id, uint32 offset of
// 112 x 84 x 4 bytes B, G, R, A, rows top to bottom. Versions below the
// current one are builds of an obsolete package.
constexpr uint32_t kPackageDataVersion = 2;
constexpr uint32_t kPackageDataLanguages = 4;
constexpr size_t kPackageDataHeaderBytes = 32;

enum class PackageDataStatus { ok, missing, obsolete, damaged };
// Reads and checks a whole package data file; null with the status when it cannot be used.
PackageResources* openPackageResources(const std::filesystem::path& file, PackageDataStatus* status);
void closePackageResources(PackageResources* resources);
// The exported function of the package libraries: a text id gives a terminated
// UTF-16 text in the UI language (English when that one is empty); id + 0x10000
// a writable 112 x 84 B, G, R, A picture; null for an unknown id.
const void* packageApplyEffect(PackageResources* resources, uint32_t id);

// What the data tool writes: texts by id in the four languages, previews by id.
struct PackageDataContent {
    struct Text {
        uint32_t id;
        std::u16string language[kPackageDataLanguages];
    };
    struct Preview {
        uint32_t id;                 // without the 0x10000
        std::vector<uint8_t> bgra;   // kPreviewBytes
    };
    std::vector<Text> texts;
    std::vector<Preview> previews;
    uint32_t version = kPackageDataVersion;
};
std::vector<uint8_t> buildPackageData(const PackageDataContent& content);
// A description file's bytes: each unit of `text` little-endian, XOR-ed with the key.
std::vector<uint8_t> scrambleDescription(std::u16string_view text);

// ---- 5. Description files and style name files ----------------------------------------
// A file read whole; the tokenizers walk it unit by unit.
struct TokenSource {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool overlong = false;          // a token was cut at 511 characters
};
// Reads a file of at most maxBytes into source (position 0); false when it cannot be read or is larger.
bool openTokenSource(const std::filesystem::path& file, TokenSource& source, size_t maxBytes);
// 1 key token ("#..."), 0 value token, 2 end of line, -1 end of file (the buffer may hold a last token).
int readScrambledToken(TokenSource& source, char16_t (&buffer)[kTokenUnits]);
int readPlainToken(TokenSource& source, char16_t (&buffer)[kTokenUnits]);
// The style name of an "info.txt" in the UI language; valid until the next call.
const char16_t* readLocalizedName(TokenSource& source);
// The language a name file answers with: 0 German, 1 English, 2 French.
int localizedNameLanguage(int languageSetting, uint16_t primaryLanguage);

// Fills packageTable and packageCount from "3dpool/info/*.kst" (sorted by name),
// reporting each refused package once with the error box.
void scanPackages();
// Keys of one description file into the slot: 0 read, -1 refused (status in *why), 0 also
// when the file cannot be opened (the slot is unchanged).
int readPackageInfo(const char16_t* fileName, PoolPackage& package, PackageStatus* why = nullptr);
// 0 when the slot's package data is loaded, -1 an obsolete package, -2 otherwise (*why says which).
int loadPackageLibraries(int index, PackageStatus* why = nullptr);
// Rows of the package currentPackage from its description file, then its place list; 0.
int readPackageTypes(const char16_t* fileName);
// Start-up: the scan, the rows of every package, currentPackage 0.
void loadCatalogue();
// The UI texts (UiTextId) of the lines that report a refused package: 44, 46 and the cause.
int packageStatusText(PackageStatus status);
// The main-category items of choice 3700: the packages' display names, "|"-separated, then
// "|• Favorite|• Last used" (UI 553); packageCount + 2 items, unsorted (item index = category).
std::u16string catalogueMainCategoryItems();

// ---- 6. PoolObjectRecord ----------------------------------------------------------------
// The record's fields by their meaning (offsets: category +2, rowIndex +4, styleIndex +6,
// flags +8, placementDefaults +12, colour +44, packagePath +48, folderName +112, typeName +176).
inline uint16_t poolCategory(const PoolObjectRecord& r) { return uint16_t(r.shorts[1]); }
inline uint16_t poolRowIndex(const PoolObjectRecord& r) { return uint16_t(r.shorts[2]); }
inline uint16_t poolStyleIndex(const PoolObjectRecord& r) { return uint16_t(r.shorts[3]); }
inline uint32_t poolFlags(const PoolObjectRecord& r) { return uint32_t(r.value8); }
inline void setPoolCategory(PoolObjectRecord& r, int v) { r.shorts[1] = int16_t(uint16_t(v)); }
inline void setPoolRowIndex(PoolObjectRecord& r, int v) { r.shorts[2] = int16_t(uint16_t(v)); }
inline void setPoolStyleIndex(PoolObjectRecord& r, int v) { r.shorts[3] = int16_t(uint16_t(v)); }
inline void setPoolFlags(PoolObjectRecord& r, uint32_t v) { r.value8 = int32_t(v); }
inline void setPoolFlag(PoolObjectRecord& r, uint32_t bit, bool on) {
    setPoolFlags(r, on ? (poolFlags(r) | bit) : (poolFlags(r) & ~bit));
}
inline float* poolPlacementDefaults(PoolObjectRecord& r) { return r.floats; }
inline const char16_t* poolPackagePath(const PoolObjectRecord& r) { return r.packageName; }
inline const char16_t* poolFolderName(const PoolObjectRecord& r) { return r.objectFolder; }
inline const char16_t* poolTypeName(const PoolObjectRecord& r) { return r.displayName; }
// Whether the record names an object (folderName not empty).
inline bool poolHasObject(const PoolObjectRecord& r) { return r.objectFolder[0] != 0; }

// Fills package path, folder, flags, defaults and type name from row r of package p.
void takePoolRow(PoolObjectRecord& record, int p, int r);
// Number of rows of the current package in the record's category; the list's count in
// Favourites and Last used.
int countCategoryItems(const PoolObjectRecord& record);
// Position of the record's row among its category's rows (0 when not of that category).
int itemPosition(const PoolObjectRecord& record);
// Row of the n-th item of the record's category (the count of its rows when there is none).
int nthItemRow(const PoolObjectRecord& record, int n);
// Index of the package with the record's path; 0 when none. packageIndexOf: -1 when none.
int packageIndex(const PoolObjectRecord& record);
int packageIndexOf(const char16_t* path);
int favouritePackageIndex(int n);
int lastUsedPackageIndex(int n);
// After a project load: the record's row found again by folder name.
void relinkPoolObject(PoolObjectRecord* record);
// Forces terminators into the record's texts and clears a package or folder name that is not one
// plain name; false when something had to be cleared.
bool sanitizePoolRecord(PoolObjectRecord& record);

// ---- 7. Files of one object, regional packages, previews -------------------------------
// "3dpool/objects/<package>/<folder>"; false when either name is not one plain name (or too long).
bool poolObjectFolder(const char16_t* package, const char16_t* folder, std::filesystem::path& out);
// The model "<folder>/<folder>.clw", the colour preset "style0/color.bin", the folder of style N
// (N = styleIndex + 1; with SiblingStyles "<package>/<folder minus 3 characters>style<N>").
bool poolModelPath(const PoolObjectRecord& record, std::filesystem::path& out);
bool poolColourPresetPath(const char16_t* package, const char16_t* folder, std::filesystem::path& out);
bool poolStyleFolder(const char16_t* package, const char16_t* folder, int styleNumber, bool siblingStyles,
                     std::filesystem::path& out);
// "color.prf" of the record's object: only for a record naming an installed package and one of its rows.
bool poolColourPrefPath(const PoolObjectRecord& record, std::filesystem::path& out);
// The first three bytes of the colour preset; false when it cannot be read.
bool readColourPreset(const char16_t* package, const char16_t* folder, uint8_t rgb[3]);
// The colour stored in "color.prf" (little-endian); `fallback` when it cannot be read.
uint32_t readColourPref(const PoolObjectRecord& record, uint32_t fallback);
// Writes "color.prf" through a temporary file; false when refused or failed.
bool writeColourPref(const PoolObjectRecord& record, uint32_t colour);
// One of the fourteen regional package folders (exact case).
bool isRegionalObjectPackage(const char16_t* name);
// "europa", "asien", "lammea", "nordamerika": the name with "tqv_" in front; else empty.
std::u16string regionalFallbackPackage(const char16_t* name);

// A preview pixel (B, G, R) of the grey-58 background: each channel 57..59.
inline bool isPreviewBackground(uint8_t b, uint8_t g, uint8_t r) {
    return b >= 57 && b <= 59 && g >= 57 && g <= 59 && r >= 57 && r <= 59;
}
// Sets alpha 0 on every background pixel of a B, G, R, A preview, in place.
void keyPreviewBackground(uint8_t* bgra, size_t pixels);
// The record's preview with its background made transparent; null when the package is not
// installed or has no such picture. Owned by the package data.
uint8_t* getPoolPreview(const PoolObjectRecord& record);
// The raw preview of row r of package p (alpha as delivered); null when there is none.
const uint8_t* rowPreview(int p, int r);
// The display name of row r of package p; empty text when there is none.
const char16_t* rowTypeName(int p, int r);
// Text id of package p's data; empty text when there is none.
const char16_t* packageText(int p, uint32_t id);

// ---- 8. Favourites and last-used lists ------------------------------------------------
constexpr int kFavouritesCapacity = 50;
constexpr int kLastUsedCapacity = 20;

struct PoolListEntry {
    PoolObjectRecord record;
    uint8_t thumbnail[kThumbnailBytes];   // R, G, B, rows top to bottom
};
static_assert(sizeof(PoolListEntry) == 28464, "PoolListEntry is 28,464 bytes");
constexpr uint64_t kFavouritesFileBytes = 4 + uint64_t(kFavouritesCapacity) * sizeof(PoolListEntry);
constexpr uint64_t kLastUsedFileBytes = 4 + uint64_t(kLastUsedCapacity) * sizeof(PoolListEntry);
static_assert(kFavouritesFileBytes == 1423204, "FavoritesList.bin is 1,423,204 bytes");
static_assert(kLastUsedFileBytes == 569284, "LastUsedList.bin is 569,284 bytes");

extern PoolListEntry favouritesList[kFavouritesCapacity];
extern uint32_t favouritesCount;
extern PoolListEntry lastUsedList[kLastUsedCapacity];
extern uint32_t lastUsedCount;
extern int32_t favouriteIndex;

// The folder of the list files (the program's data folder); empty when it cannot be found.
std::filesystem::path objectListFolder();
void setObjectListFolder(const std::filesystem::path& folder);
// Both lists from "FavoritesList.bin" and "LastUsedList.bin"; a missing file, a wrong size or a
// count above the capacity gives an empty list.
void loadObjectLists();
// Both files, each through a temporary file and a rename; failures are ignored.
void saveObjectLists();
// Same identity: rowIndex, styleIndex and colour equal.
bool sameListEntry(const PoolObjectRecord& a, const PoolObjectRecord& b);
// Adds the record at entry 0 unless an equal entry exists (the oldest of a full list drops out);
// capture (may be null) writes the new entry's thumbnail. True when added.
using ThumbnailCapture = void (*)(uint8_t* thumbnailRgb);
bool addFavourite(const PoolObjectRecord& record, ThumbnailCapture capture);
bool addLastUsed(const PoolObjectRecord& record, ThumbnailCapture capture);
// Removes entry favouriteIndex; true when an entry was removed and entries remain.
bool removeFavourite();
