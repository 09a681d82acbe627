// maps.h: map stores, map folders, the font list and the elevation tile
// cache with the terrain heights that the whole program asks for.
//
// Sections
//   1. MBTiles store (SQLite map and elevation stores)
//   2. Map folders and the TMS descriptor
//   3. Font list
//   4. Elevation tile cache and terrain heights
//   5. Route-line heights
//
// Tile decoding (JPEG XL, the "JXLE" elevation blob) lives in geo/geo.h.
#pragma once

#include "project/route_count.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct FT_LibraryRec_;

// ---- 1. MBTiles store -------------------------------------------------------

enum class StoreStatus { Ok, OpenFailed, WriteFailed, NotWritable, Closed };

// One MBTiles file. Create mode (openMode 1) writes the schema and metadata
// into a temporary file beside `path`; close() moves it over `path`, so a
// failed import never replaces a good store. Other modes open read-only.
class MBTilesStore {
public:
    // path and name are UTF-16 ('\' or '/' separators); bounds in degrees.
    MBTilesStore(const char16_t* path, const char16_t* name, uint8_t openMode, uint8_t mercator, double west,
                 double south, double east, double north);
    ~MBTilesStore();  // closes the connection; an unclosed new store is discarded
    MBTilesStore(const MBTilesStore&) = delete;
    MBTilesStore& operator=(const MBTilesStore&) = delete;

    // Ok after a successful open or create, else why it failed.
    StoreStatus status() const { return status_; }
    bool isOpen() const { return db_ != nullptr; }
    // Writes one tile; false when it was not stored (a duplicate of zoom,
    // column and row is refused and the first tile kept).
    bool putTile(const void* data, int size, int zoom, int column, int row);
    struct TileBlob {
        const void* data;
        int size, zoom, column, row;
    };
    // Writes tiles in one transaction: all are stored, or none (false).
    bool putTiles(const TileBlob* tiles, size_t count);
    // A malloc'd copy of a tile (the caller frees it) and its size; null with
    // size 0 when there is none; null with the size when the copy failed.
    uint8_t* getTile(int* size, int zoom, int column, int row);
    // The tile into bytes; false when there is none or on a read error.
    bool readTile(int zoom, int column, int row, std::vector<uint8_t>& bytes);
    // As readTile, telling a tile that is not stored from a read error.
    enum class TileRead { Found, Absent, Failed };
    TileRead readTileChecked(int zoom, int column, int row, std::vector<uint8_t>& bytes);
    // ANALYZE then VACUUM (create mode, after all tiles).
    bool optimize();
    // Finishes the file: create mode commits and moves it into place.
    bool close();
    uint8_t openMode() const { return openMode_; }

private:
    bool exec(const char* sql);
    bool createSchema(const std::string& name, bool mercator, double w, double s, double e, double n);
    sqlite3* db_ = nullptr;
    sqlite3_stmt* tileInsert_ = nullptr;
    uint8_t openMode_ = 0;
    StoreStatus status_ = StoreStatus::OpenFailed;
    std::filesystem::path path_, tempPath_;
};

// ---- 2. Map folders and the TMS descriptor ----------------------------------
// In maps/map_folders.h (readable without the rest of this header).
#include "maps/map_folders.h"

// ---- 3. Font list -----------------------------------------------------------

// One installed font, in a list sorted by display name (case-insensitive).
struct FontListNode {
    FontListNode* next;
    FontListNode* prev;
    char16_t fileName[80];      // file name without folder
    char16_t displayName[128];  // family, space, style
};
static_assert(sizeof(FontListNode) == 432, "FontListNode is 432 bytes");

extern FontListNode* fontList;
extern int32_t fontCount;
extern FT_LibraryRec_* freeTypeLibrary;  // created on first use when null

// Adds one font file (".ttf", ".TTF", ".otf", ".OTF") if FreeType can read it.
void addFontFile(const char16_t* path, bool isFolder);
// Builds the list from fontconfig's font files; returns fontCount.
int32_t buildFontList();
void freeFontList();
// Adds a folder of font files to fontconfig's current configuration; false when refused.
bool addFontFolder(const char* folder);
// The full path of a listed font file name: fontconfig's font of that file
// name, else the file in one of its font folders. false for an empty name, a
// name holding a separator, or a file that is nowhere.
bool findFontFilePath(const char16_t* fileName, std::string* path);

// ---- 4. Elevation tile cache ------------------------------------------------

constexpr int kElevationSamples = 257;
constexpr int32_t elevationTileCap = 4096;
constexpr double kUnsetRouteHeight = -10000.0;

struct ElevationTile {
    ElevationTile* prev;  // more recently used, null at the head
    ElevationTile* next;  // less recently used, null at the tail
    int16_t column;
    int16_t row;          // grid row, north first
    int16_t samples[kElevationSamples * kElevationSamples];  // metres, row-major, north-west first
};

// A grid cell whose blob did not decode (never asked again).
ElevationTile* missingTileMarker();

// The grid's cells ([column * rows + row], 0 = not loaded) in blocks made
// when a cell of theirs is first written: the whole grid is two million
// cells, of which a session reaches a few thousand.
class ElevationCellGrid {
public:
    static constexpr size_t kBlockCells = 4096;  // four columns of the largest grid
    void assign(size_t cells);                   // every cell 0
    void clear();
    size_t size() const { return cells_; }
    bool empty() const { return cells_ == 0; }
    ElevationTile* operator[](size_t cell) const {
        const std::unique_ptr<ElevationTile*[]>& block = blocks_[cell / kBlockCells];
        return block ? block[cell % kBlockCells] : nullptr;
    }
    ElevationTile*& slot(size_t cell);  // makes the cell's block
    // Every cell of the blocks made so far (the others are 0).
    template <class Visit>
    void forEachMadeCell(Visit visit) {
        for (auto& block : blocks_)
            if (block)
                for (size_t k = 0; k < kBlockCells; ++k) visit(block[k]);
    }
    // Reads every cell in order.
    class Cells {
    public:
        Cells(const ElevationCellGrid& grid, size_t at) : grid_(&grid), at_(at) {}
        ElevationTile* operator*() const { return (*grid_)[at_]; }
        Cells& operator++() { return ++at_, *this; }
        bool operator!=(const Cells& other) const { return at_ != other.at_; }

    private:
        const ElevationCellGrid* grid_;
        size_t at_;
    };
    Cells begin() const { return {*this, 0}; }
    Cells end() const { return {*this, cells_}; }

private:
    size_t cells_ = 0;
    std::vector<std::unique_ptr<ElevationTile*[]>> blocks_;
};

struct ElevationTileCache {
    ElevationCellGrid grid;  // [column * rows + row]
    int32_t columns = 0, rows = 0, zoom = 0;
    double tileDegrees = 0;
    ElevationTile* head = nullptr;
    int32_t count = 0;
    int32_t cap = elevationTileCap;  // tests may lower it after initElevationCache
    MBTilesStore* elevationStore = nullptr;  // not owned
    // Cells the store holds no tile for ([column * rows + row]), so a sparse
    // store is asked once per empty cell; forgotten with the loaded tiles.
    std::vector<bool> emptyCells;
};
extern ElevationTileCache elevationTileCache;

// NoBlob: the store holds no tile there (remembered); ReadFailed: the store
// could not be read (asked again next time).
enum class ElevationLoad { Loaded, NoBlob, Undecodable, ConversionFailed, ReadFailed };
// Fills 257 x 257 samples of a grid cell (store row given, south first).
using ElevationTileLoader = ElevationLoad (*)(int zoom, int column, int storeRow, uint16_t* samples);

// One camera-track key (progress step, longitude and latitude in degrees).
struct GroundGlideKey {
    double time, longitude, latitude;
};
// Project values read by the height functions (set by the project model).
struct ElevationInputs {
    uint8_t terrainRelief = 0;
    uint16_t heightExaggeration = 100;  // percent
    uint8_t manipulatorGroundFromKeys = 0, viewGroundFromKeys = 0;
    double cameraTrackProgress = 0;  // progress of the camera track, 0..20000
    const GroundGlideKey* cameraKeys = nullptr;
    int32_t cameraKeyCount = 0;
    int32_t currentRoute = 0;
};
extern ElevationInputs elevationInputs;

// Start-up: the edition's grid, every cell 0, the store to read from.
void initElevationCache(MBTilesStore* store);
// New project: frees the loaded tiles and forgets the empty cells (missing
// cells stay marked).
void resetElevationCache();
// Frees every tile and the grid.
void releaseElevationCache();
// Replaces the store reader (null restores it); for tests and tools.
void setElevationTileLoader(ElevationTileLoader loader);
// Opens the edition's elevation data set read-only; null when it fails.
MBTilesStore* openElevationStore();
// The tile of the cell holding the point (loading it), null or the marker.
ElevationTile* fetchElevationTile(double wrappedLongitude, double colatitude);
// Exaggerated terrain height in metres; 0 with relief off or without a tile.
double terrainHeightAt(double longitude, double latitude);
// The terrain's own height in metres, not exaggerated; 0 with relief off or without a tile.
double trueTerrainHeightAt(double longitude, double latitude);
// terrainHeightAt for a grid in one pass: row j at latitudes[j], column i at
// longitudes[i], into out[j * columns + i] (as floats).
void terrainHeightGrid(const double* longitudes, int columns, const double* latitudes, int rows, float* out);
double manipulatorGroundHeight(double longitude, double latitude);
double viewGroundHeight(double longitude, double latitude);

// ---- 5. Route-line heights --------------------------------------------------


struct RouteLinePoint {
    double longitude, latitude;
    double height;  // metres, unexaggerated; kUnsetRouteHeight = not known yet
    double ecef[3];
    double normal[3];
    double pauseProgress;
    double distance;
    double progress;
    uint8_t lineStyle;
};

// The route-line points of one route (owned by the route sampling).
struct RouteLineTable {
    RouteLinePoint* points = nullptr;
    int32_t count = 0;
    int32_t heightCursor = 0;
};
extern RouteLineTable routeLineTables[kRouteCount];

// Fills unset heights of the current route for about 10 ms per call;
// reset = 1 only rewinds the route's cursor.
void fillRouteLineHeights(int reset);
// The same on one table with a given time budget in seconds.
void fillRouteLineHeightsWithin(RouteLineTable& table, double budgetS);
