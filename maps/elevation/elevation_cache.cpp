// The elevation tile cache: a grid of 257 x 257 height tiles loaded on
// demand from the edition's elevation store, at most elevationTileCap at once
// (least recently used reused), and the height lookups served from it.
//
// Sections: grid and recency list, tile fetch, height lookups, ground glide,
// route-line heights.
#include "maps/maps.h"

#include "geo/geo.h"
#include "platform/edition.h"
#include "platform/platform.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

ElevationTileCache elevationTileCache;
ElevationInputs elevationInputs;
RouteLineTable routeLineTables[kRouteCount];

namespace {

constexpr int kLastSample = kElevationSamples - 1;  // 256 sample steps per tile
constexpr double kRouteHeightBudgetS = 0.01;
constexpr double kLastProgressStep = 19999.0;       // trackProgressSteps - 1

ElevationTileLoader tileLoader = nullptr;

// ---- Grid and recency list ------------------------------------------------------

size_t cellIndex(int column, int row) { return size_t(column) * size_t(elevationTileCache.rows) + size_t(row); }
ElevationTile* cell(int column, int row) { return elevationTileCache.grid[cellIndex(column, row)]; }

bool isTile(const ElevationTile* t) { return t && t != missingTileMarker(); }

void unlinkTile(ElevationTile* t) {
    ElevationTileCache& c = elevationTileCache;
    if (t->prev) t->prev->next = t->next;
    else if (c.head == t) c.head = t->next;
    if (t->next) t->next->prev = t->prev;
    t->prev = t->next = nullptr;
}

void linkAtHead(ElevationTile* t) {
    ElevationTileCache& c = elevationTileCache;
    t->prev = nullptr;
    t->next = c.head;
    if (c.head) c.head->prev = t;
    c.head = t;
}

void touchTile(ElevationTile* t) {
    if (elevationTileCache.head == t) return;
    unlinkTile(t);
    linkAtHead(t);
}

// A record for a new tile: the least recently used one at the cap (its cell
// goes back to 0), else a new allocation. Null when allocation fails.
ElevationTile* takeRecord() {
    ElevationTileCache& c = elevationTileCache;
    if (c.count >= c.cap && c.head) {
        ElevationTile* last = c.head;
        while (last->next) last = last->next;
        unlinkTile(last);
        c.grid.slot(cellIndex(last->column, last->row)) = nullptr;
        return last;
    }
    auto* t = static_cast<ElevationTile*>(std::malloc(sizeof(ElevationTile)));
    if (t) ++c.count;
    return t;
}

// Frees every loaded tile and clears its cell; missing markers stay, empty
// cells are forgotten.
void freeLoadedTiles() {
    ElevationTileCache& c = elevationTileCache;
    c.grid.forEachMadeCell([](ElevationTile*& p) {
        if (isTile(p)) std::free(p);
        if (p != missingTileMarker()) p = nullptr;
    });
    c.emptyCells.assign(c.grid.size(), false);
    c.head = nullptr;
    c.count = 0;
}

// ---- Tile fetch ------------------------------------------------------------------

ElevationLoad loadFromStore(int zoom, int column, int storeRow, uint16_t* samples) {
    MBTilesStore* store = elevationTileCache.elevationStore;
    std::vector<uint8_t> blob;
    if (!store) return ElevationLoad::NoBlob;
    switch (store->readTileChecked(zoom, column, storeRow, blob)) {
    case MBTilesStore::TileRead::Found: break;
    case MBTilesStore::TileRead::Absent: return ElevationLoad::NoBlob;
    default: return ElevationLoad::ReadFailed;
    }
    switch (geo::decodeElevationBlob(blob.data(), blob.size(), samples)) {
    case geo::ElevationBlobStatus::Ok: return ElevationLoad::Loaded;
    case geo::ElevationBlobStatus::ConversionFailed: return ElevationLoad::ConversionFailed;
    default: return ElevationLoad::Undecodable;
    }
}

// Grid coordinates of a point, kept inside the grid: wrapped longitude 360
// (a rounding of a value just below -180) and colatitude 180 (latitude -90)
// fall into the last column or row, at their far edge.
void gridCell(double wrapped, double colatitude, int& column, int& row, double& gx, double& gy) {
    const ElevationTileCache& c = elevationTileCache;
    gx = std::clamp(wrapped / c.tileDegrees, 0.0, double(c.columns));
    gy = std::clamp(colatitude / c.tileDegrees, 0.0, double(c.rows));
    column = std::min(int(gx), c.columns - 1);
    row = std::min(int(gy), c.rows - 1);
}

// Bilinear height inside a tile at fractional grid coordinates (gx, gy).
double bilinearHeight(const ElevationTile* t, double gx, double gy) {
    double lx = (gx - t->column) * kLastSample, ly = (gy - t->row) * kLastSample;
    int ix = std::clamp(int(lx), 0, kLastSample - 1), iy = std::clamp(int(ly), 0, kLastSample - 1);
    double fx = lx - ix, fy = ly - iy;
    auto s = [t](int x, int y) { return double(t->samples[y * kElevationSamples + x]); };
    double top = s(ix, iy) + fx * (s(ix + 1, iy) - s(ix, iy));
    double bottom = s(ix, iy + 1) + fx * (s(ix + 1, iy + 1) - s(ix, iy + 1));
    return top + fy * (bottom - top);
}

// wrapped in [0, 360) and colatitude for a longitude and latitude; false for
// a value that is not a number.
bool wrapPoint(double longitude, double latitude, double& wrapped, double& colatitude) {
    if (!std::isfinite(longitude) || !std::isfinite(latitude)) return false;
    wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0) wrapped += 360.0;
    colatitude = 180.0 - (90.0 + std::clamp(latitude, -90.0, 90.0));
    return true;
}

// The tile under a wrapped point (from the grid, or fetched) and its grid
// coordinates; null when there is no usable tile.
ElevationTile* tileAt(double wrapped, double colatitude, double& gx, double& gy) {
    if (elevationTileCache.grid.empty()) return nullptr;
    int column, row;
    gridCell(wrapped, colatitude, column, row, gx, gy);
    ElevationTile* t = cell(column, row);
    if (!t) t = fetchElevationTile(wrapped, colatitude);
    return isTile(t) ? t : nullptr;
}

// Unexaggerated height at a point, relinking the tile; 0 without a tile.
double rawHeightAt(double longitude, double latitude) {
    double wrapped, colatitude, gx, gy;
    if (!wrapPoint(longitude, latitude, wrapped, colatitude)) return 0.0;
    ElevationTile* t = tileAt(wrapped, colatitude, gx, gy);
    if (!t) return 0.0;
    double h = bilinearHeight(t, gx, gy);
    touchTile(t);
    return h;
}

double secondsNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Ground height gliding between the camera keys around the track's progress.
double glideHeight(double longitude, double latitude, uint8_t& fromKeys) {
    const ElevationInputs& in = elevationInputs;
    if (!fromKeys || in.cameraKeyCount <= 0 || !in.cameraKeys) return terrainHeightAt(longitude, latitude);
    const GroundGlideKey* keys = in.cameraKeys;
    if (in.cameraKeyCount == 1) return terrainHeightAt(keys[0].longitude, keys[0].latitude);
    fromKeys = 0;
    double t = std::min(in.cameraTrackProgress, kLastProgressStep);
    int earlier = 0, later = 0;
    for (int i = 0; i < in.cameraKeyCount; ++i) {
        if (t >= keys[i].time) {
            earlier = later = i;
            continue;
        }
        later = i;
        break;
    }
    double hA = terrainHeightAt(keys[earlier].longitude, keys[earlier].latitude);
    double hB = terrainHeightAt(keys[later].longitude, keys[later].latitude);
    double t0 = keys[earlier].time, t1 = keys[later].time;
    if (t1 == t0) return hA;
    return hA + (hB - hA) * (in.cameraTrackProgress - t0) / (t1 - t0);
}

}  // namespace

// ---- Public interface -------------------------------------------------------------

void ElevationCellGrid::assign(size_t cells) {
    clear();
    cells_ = cells;
    blocks_.resize((cells + kBlockCells - 1) / kBlockCells);
}

void ElevationCellGrid::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    cells_ = 0;
}

ElevationTile*& ElevationCellGrid::slot(size_t cell) {
    std::unique_ptr<ElevationTile*[]>& block = blocks_[cell / kBlockCells];
    if (!block) block.reset(new ElevationTile*[kBlockCells]());
    return block[cell % kBlockCells];
}

ElevationTile* missingTileMarker() { return reinterpret_cast<ElevationTile*>(~uintptr_t(0)); }

void initElevationCache(MBTilesStore* store) {
    releaseElevationCache();
    const EditionInfo& ed = currentEdition();
    ElevationTileCache& c = elevationTileCache;
    c.columns = ed.elevationGridWidth;
    c.rows = ed.elevationGridHeight;
    c.zoom = ed.elevationMaxLevel;
    c.tileDegrees = ed.elevationTileDeg;
    c.grid.assign(size_t(c.columns) * size_t(c.rows));
    c.emptyCells.assign(c.grid.size(), false);
    c.cap = elevationTileCap;
    c.elevationStore = store;
}

void resetElevationCache() { freeLoadedTiles(); }

void releaseElevationCache() {
    freeLoadedTiles();
    elevationTileCache.grid.clear();
    elevationTileCache.emptyCells.clear();
    elevationTileCache.emptyCells.shrink_to_fit();
}

void setElevationTileLoader(ElevationTileLoader loader) {
    tileLoader = loader;
    elevationTileCache.emptyCells.assign(elevationTileCache.grid.size(), false);  // another reader, other cells
}

MBTilesStore* openElevationStore() {
    const EditionInfo& ed = currentEdition();
    std::u16string name(ed.elevationDataSet);
    std::u16string path = (lookupMapDir(name.c_str()) == 0 ? std::u16string(mapDirBuffer) : std::u16string()) +
                          name + u"\\" + name + u".mbtiles";
    auto* store = new (std::nothrow) MBTilesStore(path.c_str(), name.c_str(), 0, 0, 0, 0, 0, 0);
    if (store && store->status() != StoreStatus::Ok) {
        delete store;
        store = nullptr;
    }
    return store;
}

ElevationTile* fetchElevationTile(double wrappedLongitude, double colatitude) {
    ElevationTileCache& c = elevationTileCache;
    if (c.grid.empty() || !std::isfinite(wrappedLongitude) || !std::isfinite(colatitude)) return nullptr;
    int column, row;
    double gx, gy;
    gridCell(wrappedLongitude, colatitude, column, row, gx, gy);
    const size_t index = cellIndex(column, row);
    if (ElevationTile* known = c.grid[index]) return known;
    if (c.emptyCells.size() == c.grid.size() && c.emptyCells[index]) return nullptr;
    static uint16_t scratch[kElevationSamples * kElevationSamples];
    ElevationLoad load = (tileLoader ? tileLoader : loadFromStore)(c.zoom, column, c.rows - 1 - row, scratch);
    if (load == ElevationLoad::NoBlob) {
        if (c.emptyCells.size() != c.grid.size()) c.emptyCells.assign(c.grid.size(), false);
        c.emptyCells[index] = true;
        return nullptr;
    }
    if (load != ElevationLoad::Loaded && load != ElevationLoad::Undecodable) return nullptr;
    if (load == ElevationLoad::Undecodable) return c.grid.slot(index) = missingTileMarker();
    ElevationTile* t = takeRecord();
    if (!t) return nullptr;
    linkAtHead(t);
    t->column = int16_t(column);
    t->row = int16_t(row);
    std::memcpy(t->samples, scratch, sizeof t->samples);  // 16-bit image values are two's-complement heights
    return c.grid.slot(index) = t;
}

double terrainHeightAt(double longitude, double latitude) {
    if (!elevationInputs.terrainRelief) return 0.0;
    return rawHeightAt(longitude, latitude) * elevationInputs.heightExaggeration / 100.0;
}

double trueTerrainHeightAt(double longitude, double latitude) {
    return elevationInputs.terrainRelief ? rawHeightAt(longitude, latitude) : 0.0;
}

void terrainHeightGrid(const double* longitudes, int columns, const double* latitudes, int rows, float* out) {
    if (columns <= 0 || rows <= 0) return;
    const size_t count = size_t(columns) * size_t(rows);
    if (!elevationInputs.terrainRelief) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    // Longitudes wrap and latitudes turn into colatitudes once each; a point
    // in the cell of the one before reuses its tile (nothing was fetched in
    // between, so the record is still that cell's).
    std::vector<double> wrapped(static_cast<size_t>(columns)), colatitudes(static_cast<size_t>(rows));
    std::vector<char> lonOk(static_cast<size_t>(columns)), latOk(static_cast<size_t>(rows));
    for (int i = 0; i < columns; ++i) {
        double unused;
        lonOk[size_t(i)] = wrapPoint(longitudes[i], 0.0, wrapped[size_t(i)], unused);
    }
    for (int j = 0; j < rows; ++j) {
        double unused;
        latOk[size_t(j)] = wrapPoint(0.0, latitudes[j], unused, colatitudes[size_t(j)]);
    }
    ElevationTile* current = nullptr;
    int currentColumn = -1, currentRow = -1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            float& h = out[size_t(j) * size_t(columns) + size_t(i)];
            h = 0.0f;
            if (!lonOk[size_t(i)] || !latOk[size_t(j)] || elevationTileCache.grid.empty()) continue;
            int column, row;
            double gx, gy;
            gridCell(wrapped[size_t(i)], colatitudes[size_t(j)], column, row, gx, gy);
            if (column != currentColumn || row != currentRow) {
                currentColumn = column, currentRow = row;
                current = tileAt(wrapped[size_t(i)], colatitudes[size_t(j)], gx, gy);
                if (current) touchTile(current);
            }
            if (current) h = float(bilinearHeight(current, gx, gy) * elevationInputs.heightExaggeration / 100.0);
        }
}

double manipulatorGroundHeight(double longitude, double latitude) {
    if (!elevationInputs.terrainRelief) return 0.0;
    return glideHeight(longitude, latitude, elevationInputs.manipulatorGroundFromKeys);
}

double viewGroundHeight(double longitude, double latitude) {
    return glideHeight(longitude, latitude, elevationInputs.viewGroundFromKeys);
}

void fillRouteLineHeightsWithin(RouteLineTable& table, double budgetS) {
    double start = secondsNow();
    if (table.heightCursor < 0) table.heightCursor = 0;
    if (!table.points || table.heightCursor >= table.count || !elevationInputs.terrainRelief) return;
    while (table.heightCursor < table.count) {
        RouteLinePoint& p = table.points[table.heightCursor];
        if (p.height == kUnsetRouteHeight) {
            p.height = rawHeightAt(p.longitude, p.latitude);
            // Over budget: stop here; the next call finds this point set.
            if (secondsNow() - start >= budgetS) return;
        }
        ++table.heightCursor;
    }
}

void fillRouteLineHeights(int reset) {
    int r = elevationInputs.currentRoute;
    if (r < 0 || r >= kRouteCount) return;
    RouteLineTable& table = routeLineTables[r];
    if (reset == 1) {
        table.heightCursor = 0;
        return;
    }
    fillRouteLineHeightsWithin(table, kRouteHeightBudgetS);
}
