// ownmaps.h: the map descriptions, downloads and file utilities of the map
// manager.
//
// Sections
//   1. Map descriptions (".qmf" text) and the six map lists
//   2. URL streams: a local file, or HTTP(S) through libcurl's multi interface
//   3. Downloads: the map-package list, map previews, promo lines
//   4. File and folder utilities
//   5. Own-map tile pyramid
//   6. Own-map import
//
// Program paths are UTF-16 text with '\' or '/' separators; they become native
// paths only at the operating-system calls.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <string>

class MBTilesStore;

// ---- 1. Map descriptions ----------------------------------------------------------
enum MapLayerKind : int32_t {
    kBaseLayer = 0,
    kImageLayer = 1,
    kHeightfieldLayer = 2,
    kExtraLayer = 3,
    kLandmaskLayer = 4,
};

// One map. Fields 1 to 13 have the layout of a project map slot and are copied
// into the project as one block.
struct MapDescription {
    int32_t layerKind;        // never set from the text: 0
    char16_t Name[32];
    char16_t Format[8];
    char16_t Filename[260];
    char16_t CachePath[260];
    double Width;
    double Height;
    int32_t minLevel;
    int32_t maxLevel;
    int32_t TileSize;
    uint8_t MBTiles;
    uint8_t WWW;              // set only by the downloaded list
    int16_t Mode;             // bits: 1 google row order, 2 spherical Mercator, 4 XYZ source
    int16_t Simple;           // 1: a map for the flat-map view
    double MapMinLon, MapMaxLon, MapMinLat, MapMaxLat;
    int32_t Mercator;
    double MapMinLonOriGPS, MapMaxLonOriGPS, MapMinLatOriGPS, MapMaxLatOriGPS;
};
// The project keeps the first kMapSlotBytes (fields up to Mode) of a description.
inline constexpr size_t kMapSlotBytes = 1160;
static_assert(offsetof(MapDescription, Name) == 4, "map slot layout");
static_assert(offsetof(MapDescription, CachePath) == 604, "map slot layout");
static_assert(offsetof(MapDescription, Width) == 1128, "map slot layout");
static_assert(offsetof(MapDescription, TileSize) == 1152, "map slot layout");
static_assert(offsetof(MapDescription, WWW) == 1157, "map slot layout");
static_assert(offsetof(MapDescription, Mode) + sizeof(int16_t) == kMapSlotBytes, "map slot layout");
static_assert(offsetof(MapDescription, MapMinLon) == 1168, "layout");
static_assert(offsetof(MapDescription, MapMinLonOriGPS) == 1208, "layout");
static_assert(sizeof(MapDescription) == 1240, "layout");

// The six lists, static for the whole run; a count tells the valid records.
inline constexpr int kBaseMapCapacity = 50;
inline constexpr int kImageLayerCapacity = 1000;
inline constexpr int kLandmaskLayerCapacity = 1000;
inline constexpr int kOverlayMapCapacity = 2000;
inline constexpr int kHeightfieldLayerCapacity = 10;
inline constexpr int kExtraLayerCapacity = 20;
extern MapDescription baseMapList[kBaseMapCapacity];
extern MapDescription imageLayerList[kImageLayerCapacity];
extern MapDescription landmaskLayerList[kLandmaskLayerCapacity];
extern MapDescription overlayMapList[kOverlayMapCapacity];
extern MapDescription heightfieldLayerList[kHeightfieldLayerCapacity];
extern MapDescription extraLayerList[kExtraLayerCapacity];
extern int32_t baseMapCount, imageLayerCount, landmaskLayerCount, overlayMapCount,
    heightfieldLayerCount, extraLayerCount;

// Where a record of overlayMapList was read from: only records of the own-maps
// folder may ever be removed from the disk.
enum class MapOrigin : uint8_t { installed = 0, own = 1, downloaded = 2 };
// Parallel to overlayMapList: entry i is the origin of overlayMapList[i].
extern MapOrigin overlayMapOrigin[kOverlayMapCapacity];

// Token results of the ".qmf" reader.
enum QmfToken : int32_t { kQmfEnd = -1, kQmfWord = 0, kQmfKey = 1, kQmfLineEnd = 2 };
inline constexpr int kQmfTokenCapacity = 512;

// Empties the six lists and fills them from "Quillmarch/EarthMaps/BaseMaps",
// ".../OwnMaps" of the common application data folder and the downloaded list
// (unless internet access is off). Returns 0.
int32_t scanMapDescriptions();
// Appends the records of one ".qmf" file (mode 0) or of the downloaded list
// (mode 1, path ignored). Returns 0.
int32_t readMapDescriptions(const char16_t* path, int32_t mode);
// Reads the records of a UTF-16 text held in memory (units, BOM first) as the
// downloaded list is read: several records, each ended by "#NewMap".
int32_t readMapDescriptionText(const char16_t* text, size_t units, bool listMode);

// ---- 2. URL streams -----------------------------------------------------------------
// A path that opens as a local file is read from disk; anything else is a
// transfer (http and https only). Two instances with separate multi handles:
// the first for the UI thread, the second for the promo thread.
struct UrlStream;
enum class UrlInstance { ui = 0, promo = 1 };

UrlStream* urlStreamOpen(const char* path, const char* mode);
uint64_t urlStreamRead(void* dst, size_t size, size_t count, UrlStream* stream);
int32_t urlStreamClose(UrlStream* stream);
UrlStream* promoStreamOpen(const char* path, const char* mode);
uint64_t promoStreamRead(void* dst, size_t size, size_t count, UrlStream* stream);
int32_t promoStreamClose(UrlStream* stream);
int32_t promoStreamEof(UrlStream* stream);                        // 1 at the end, 0 before, -1 bad stream
char* promoStreamGets(char* buf, int size, UrlStream* stream);    // one line or null
void promoStreamRewind(UrlStream* stream);                        // starts the transfer anew
// Seconds without a byte after which a transfer counts as stalled and ends
// (default 30). Start-up never hangs on a server that accepts and says nothing.
void setUrlStallSeconds(long seconds);
// While *flag is nonzero, blocking reads of the promo instance return what
// they have instead of waiting for more (checked at least every 100 ms).
// null removes the flag.
void setPromoStreamAbortFlag(const std::atomic<int32_t>* flag);

// ---- 3. Downloads ----------------------------------------------------------------------
inline constexpr size_t kMapListMaxBytes = 2097152;
inline constexpr size_t kPreviewMaxBytes = 1048576;
extern char16_t* mapListText;   // null when nothing usable arrived
extern int32_t mapListLength;   // UTF-16 units
extern uint8_t* previewData;    // freed by the caller with std::free
extern int32_t previewSize;

// The map-package list's URL: "http://" + host + "/qmf/kst19/" + edition
// folder + "/qmf_list.txt". The host and the folder are read from the registry
// file ("SOFTWARE\Quillmarch\Kestrane\MapServer", values "Host" and
// "EditionFolder"; the folder defaults to the edition's own). Empty when no
// host is configured.
std::string mapListUrl();
void downloadMapList();                      // from mapListUrl()
void downloadMapListFrom(const char* url);   // the same, from a given URL or file
void downloadPreview(const char* url);
// The promo text and the line reader over it.
extern const char* promoCursor;
extern const char* promoTextEnd;  // the end of the received promo text
extern char promoLine[512];
void readPromoLine();

// ---- 4. File and folder utilities ------------------------------------------------------
// Symbolic links are never followed: a link is removed or copied as a link.
int32_t clearReadOnly(const char16_t* path);                       // 1 done, 0 failed
int32_t deleteTree(const char16_t* path);                          // 1 all removed, 0 not
int32_t copyTree(const char16_t* source, const char16_t* destination);  // 1 all copied
int32_t moveTree(const char16_t* source, const char16_t* destination);  // 1 copied and removed

struct FindRecord {
    bool isDirectory;
    bool isSymlink;
    uint64_t size;
    const char16_t* name;  // valid during the callback
};
using WalkCallback = void (*)(const char16_t* path, const FindRecord& record, void* context);
// Lists `path` (a folder path ending in a separator, in a buffer of at least
// 260 units) by `pattern` ("*.*", "*.ttf", ...), optionally with subfolders,
// depth-first after each folder's own matches. Paths of 260 units or more are
// skipped. Returns true.
bool walkDirectory(char16_t* path, const char16_t* pattern, bool recurse, WalkCallback callback,
                   void* context = nullptr);

// ---- 5. Own-map tile pyramid ------------------------------------------------------------
// An imported raster becomes 512 x 512 JPEG XL tiles in an MBTiles store: the
// finest level sampled from the raster, each coarser level shrunk from the
// stored tiles below it. Geographic tiling: 2^(L+1) x 2^L tiles at level L;
// Mercator: 2^L x 2^L. Store rows count from the south (TMS order).

// The raster being imported, whole in memory.
struct ImportRaster {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 32;
    int32_t rowStep = 0;          // bytes, width x 4
    uint8_t* alphaMask = nullptr;  // width x height alpha bytes as loaded
    uint8_t* pixels = nullptr;     // B, G, R, A, rows from the top (north)
    int32_t bandCount = 0;
};
// Outer edges and the extent of one raster pixel (y step negative for a
// north-up raster): degrees, or metres of the Web-Mercator plane.
struct MapPlacement {
    double west, north, east, south, xStep, yStep;
};
inline constexpr int kOwnMapTileEdge = 512;
inline constexpr size_t kTileBufferBytes = size_t(kOwnMapTileEdge) * kOwnMapTileEdge * 4;

extern ImportRaster importRaster;   // owned by the importer (pixels and mask freed by it)
extern uint8_t* tileBuffer;         // one tile, B, G, R, A, rows from the top
extern MBTilesStore* ownMapStore;   // the store being written, null outside a run

// Raster pixel (x, y), clamped into the raster, as 4 bytes.
void fetchPixel32(int32_t x, int32_t y, uint8_t* out);
// Bilinear B, G, R, A at raster position (u, v) in pixels (truncated bytes).
void sampleBilinear32(double u, double v, uint8_t* out);
// Stores a B, G, R, A tile (3 channels when opaque, else 4); a fully
// transparent tile is skipped. 0 stored or skipped, -1 not encoded. May swap
// the pixels' red and blue in place.
int32_t writeJxlTile(int32_t level, int32_t column, int32_t row, uint8_t* pixels, int32_t width, int32_t height);
// Shrinks child (column + dx, row + 1 - dy) of level into quadrant (dx, dy)
// of tileBuffer: 1 placed, 0 missing or not a 512 x 512 tile.
int32_t readChildTile(int32_t level, int32_t column, int32_t row, int32_t dx, int32_t dy);
// Fills the quadrants whose bit (1 top-left, 2 top-right, 4 bottom-left,
// 8 bottom-right) is clear from those whose bit is set.
void fillMissingQuadrants(int32_t mask);

// What a pyramid run reports: percent of the tile positions of all levels
// done, a call after each tile row, and the JPEG XL quality of its tiles.
struct PyramidHooks {
    void (*progress)(int32_t percent, void* context) = nullptr;
    void (*rowDone)(void* context) = nullptr;
    void* context = nullptr;
    int32_t quality = 85;
};
extern PyramidHooks pyramidHooks;

// The store's bounds in degrees for a placement in degrees or, for a
// Mercator store, in metres of the Web-Mercator plane (a placement past the
// date line gives the whole turn of longitudes).
MapPlacement storeBounds(const MapPlacement& placement, bool mercator);

enum class PyramidStatus { Ok, NoRaster, TooSmall, NoMemory, StoreFailed, EncodeFailed };
// Builds the whole pyramid of importRaster, placed by `placement`, into a new
// store at storePath (moved into place only when complete). *maxLevel gets
// the finest level (from 1; TooSmall when the raster is too coarse for it).
PyramidStatus buildOwnMapPyramid(const char16_t* storePath, const char16_t* mapName, bool mercator,
                                 const MapPlacement& placement, int32_t* maxLevel);

// ---- 6. Own-map import -------------------------------------------------------------------
// UI text numbers the importer shows.
inline constexpr int32_t kTextNoMemory = 16;        // "Error, not enough memory!"
inline constexpr int32_t kTextWrongFormat = 36;     // not 24 or 32 bit data
inline constexpr int32_t kTextMapTooSmall = 37;     // below 1024 x 512, or no level 1
inline constexpr int32_t kTextNotApplied = 38;      // "Error, the mapping could not be applied!"
inline constexpr int32_t kTextUseFileCoordinates = 475;
inline constexpr int32_t kTextMapNameExists = 477;
inline constexpr int32_t kTextMapCreating = 502;    // progress title while the pyramid is built
inline constexpr int32_t kTextMapLoading = 503;     // progress title while the raster is read

// What a flat-map import sets in the project: the map's extent in flat-map
// units (min x, min y, max x, max y; followed in the project by a scale of
// 80), the raster's edges in degrees (west, south, east, north; all 0 without
// a usable georeference) and whether the source was Web-Mercator.
struct FlatMapImport {
    double extent[4];
    double geoBounds[4];
    uint8_t mercator;
};

// What the importer shows and asks; the program fills it with its message
// requesters, progress boxes, the 3D view and the georeference dialog, tests
// with a recording fake.
class ImportUi {
public:
    virtual ~ImportUi() = default;
    // A Yes/No question (477 as a warning, 475 as information): true for "Yes".
    virtual bool ask(int32_t textId) = 0;
    // A warning with one "Ok" button: the UI text, then `detail` (GDAL's or
    // PROJ's words) on a line of its own when not empty. textId 0: detail only.
    virtual void warn(int32_t textId, const std::string& detail) = 0;
    virtual void progressOpen(int32_t titleTextId) = 0;
    virtual void progress(int32_t percent) = 0;
    virtual void progressClose() = 0;
    // One frame of the 3D view, after each tile row.
    virtual void renderFrame() = 0;
    // The georeference dialog: mode 1 starts from `placement`, mode 0 from the
    // dialog's default. 1 cancelled; otherwise `placement` holds degrees.
    virtual int32_t georeference(MapPlacement& placement, int32_t areaWidth, int32_t areaHeight, int32_t mode) = 0;
    // A flat-map import's extent, once the raster is read (it stays set even
    // when the import fails later).
    virtual void flatMapPlaced(const FlatMapImport& flatMap) { (void)flatMap; }
};

struct OwnMapImportRequest {
    std::u16string sourcePath;    // the raster file
    std::u16string cacheFolder;   // receives the map's folder (trailing separator)
    std::u16string mapName;       // folder, store and description name, at most 29 units
    int32_t areaWidth = 0, areaHeight = 0;  // handed on to the georeference dialog
    bool landMask = false;        // "LandmaskLayer" instead of "ImageLayer"
    bool flatMap = false;         // for the flat-map view: no question, no dialog, "Simple=1"
    std::u16string dataFolder;    // installed data: "gdal-data" (optional) and "tms.xml"
    int32_t jpegQuality = 85;     // the settings' JPEG quality, used for the JPEG XL tiles
    // Largest raster (5 bytes a pixel) the import may hold; 0: half of MemAvailable.
    uint64_t memoryLimit = 0;
};

// The raster's coordinate system as the importer reads it.
enum class RasterSystem { None, Degrees, WebMercator, Reprojected };

// Imports request.sourcePath as an own map: the store (and "tms.xml") in
// cacheFolder + mapName, the description in "Quillmarch/EarthMaps/OwnMaps" of
// the common application data folder. The map is built beside any old map of
// that name and replaces it only when complete. 0 created, -1 not (with the
// reason shown through `ui`, the disk as it was).
int32_t importOwnMap(const OwnMapImportRequest& request, ImportUi& ui);
// The system the last importOwnMap read its raster in (for the caller's log).
RasterSystem lastImportSystem();
