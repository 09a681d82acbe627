// Benchmarks of the map stores and the elevation cache, each beside a peer:
//   terrainHeightAt on cached tiles   vs  GDAL bilinear RasterIO on the same
//                                          grid written as a GeoTIFF
//   MBTilesStore::putTile / putTiles  vs  a plain sqlite3 bulk insert of the
//                                          same blobs
#include "maps/maps.h"

#include "platform/platform.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTilesAcross = 8;                     // 8 x 8 cached tiles
// A tile has 256 steps and so 257 samples an edge; the last column of one tile repeats the first
// of the next.
constexpr int kSamples = kElevationSamples;         // 257
// Shared edges are counted once: 8 x 256 + 1 = 2049 samples an edge.
constexpr int kRasterEdge = kTilesAcross * 256 + 1;  // the same grid as one raster
// The north-west tile of the block, with columns counted from 180 W and rows from 90 N.
constexpr int kFirstColumn = 1024, kFirstRow = 400;
// Must stay a power of two, because the timed loops wrap their index with kLookups - 1 as a mask.
constexpr int kLookups = 4096;

// The one source of heights for both contestants, from -500 to 2499 for grid points that are not
// negative. At (100, 10): 3700 + 910 = 4610, modulo 3000 is 1610, less 500 gives 1110.
int16_t gridHeight(int gx, int gy) { return int16_t((gx * 37 + gy * 91) % 3000 - 500); }

// Stands in for reading tiles from a store: it fills the samples from gridHeight at the tile's
// place in the block. Negative heights go in as their 16-bit pattern, so -500 is stored as 65036.
ElevationLoad benchLoader(int, int column, int storeRow, uint16_t* samples) {
    // The loader is given a row counted from the south, while the block is laid out from the
    // north, so the row is flipped first.
    int row = elevationTileCache.rows - 1 - storeRow;
    // Tiles advance by 256 and not 257, so neighbours agree on their shared edge: x = 256 in
    // column 1024 and x = 0 in column 1025 are both grid column 256.
    int ox = (column - kFirstColumn) * 256, oy = (row - kFirstRow) * 256;
    for (int y = 0; y < kSamples; ++y)
        for (int x = 0; x < kSamples; ++x) samples[y * kSamples + x] = uint16_t(gridHeight(ox + x, oy + y));
    return ElevationLoad::Loaded;
}

// Random points inside the cached block, as raster pixel coordinates.
std::vector<std::pair<double, double>> lookupPoints() {
    std::mt19937 rng(7);
    // The upper limit of 2047 leaves a sample to the right of and below any point, as bilinear
    // reading needs. The fixed seed gives both benchmarks the same points.
    std::uniform_real_distribution<double> u(0.0, double(kRasterEdge - 2));
    std::vector<std::pair<double, double>> pts(kLookups);
    for (auto& p : pts) p = {u(rng), u(rng)};
    return pts;
}

// Measures lookups in a warm cache. The cache is initialised first, then the loader and the relief
// switch are set, and only then are tiles asked for; the end undoes the loader and the cache.
void BM_TerrainHeightAt(benchmark::State& state) {
    initElevationCache(nullptr);
    setElevationTileLoader(benchLoader);
    elevationInputs.terrainRelief = 1;
    const double step = elevationTileCache.tileDegrees / 256;
    std::vector<std::pair<double, double>> pts;
    // Turns grid coordinates into degrees: longitude grows with x, latitude falls with y because
    // rows run south. A point at x = 256 lies exactly one tile east of the block's west edge.
    for (auto& p : lookupPoints())
        pts.push_back({kFirstColumn * elevationTileCache.tileDegrees - 180 + p.first * step,
                       90 - kFirstRow * elevationTileCache.tileDegrees - p.second * step});
    for (auto& p : pts) terrainHeightAt(p.first, p.second);  // load every tile once
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        // Masking with 4095 starts the points over after 4096 lookups without a division.
        const auto& p = pts[i++ & (kLookups - 1)];
        sum += terrainHeightAt(p.first, p.second);
    }
    // Using the sum keeps the compiler from dropping the lookups.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()));
    setElevationTileLoader(nullptr);
    releaseElevationCache();
}
BENCHMARK(BM_TerrainHeightAt);

// Writes the same grid to a GeoTIFF, reopens it and reads one interpolated value at a time.
// Writing and opening are done before the timed loop.
void BM_GdalRasterIOBilinear(benchmark::State& state) {
    GDALAllRegister();
    fs::path file = fs::temp_directory_path() / "kst_bench_grid.tif";
    GDALDriverH drv = GDALGetDriverByName("GTiff");
    // Blocks of 256 x 256 samples, close to the cached tiles' layout. The list must end with a
    // null pointer.
    const char* opts[] = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", nullptr};
    // A missing driver gives a null dataset, so it shares the error exit below with a failed
    // create.
    GDALDatasetH ds = drv ? GDALCreate(drv, file.c_str(), kRasterEdge, kRasterEdge, 1, GDT_Int16,
                                       const_cast<char**>(opts))
                          : nullptr;
    if (!ds) {
        state.SkipWithError("GDAL cannot write a GeoTIFF");
        return;
    }
    std::vector<int16_t> raster(size_t(kRasterEdge) * kRasterEdge);
    for (int y = 0; y < kRasterEdge; ++y)
        for (int x = 0; x < kRasterEdge; ++x) raster[size_t(y) * kRasterEdge + x] = gridHeight(x, y);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    CPLErr err = GDALRasterIO(band, GF_Write, 0, 0, kRasterEdge, kRasterEdge, raster.data(), kRasterEdge,
                              kRasterEdge, GDT_Int16, 0, 0);
    // Closing flushes the raster to disk. It has to come before the reopening, and it happens even
    // when the write failed.
    GDALClose(ds);
    ds = err == CE_None ? GDALOpen(file.c_str(), GA_ReadOnly) : nullptr;
    if (!ds) {
        state.SkipWithError("GDAL cannot read the GeoTIFF back");
        return;
    }
    band = GDALGetRasterBand(ds, 1);
    std::vector<std::pair<double, double>> pts = lookupPoints();
    GDALRasterIOExtraArg arg;
    INIT_RASTERIO_EXTRA_ARG(arg);
    arg.eResampleAlg = GRIORA_Bilinear;
    // Without this flag GDAL would use just the whole-number window passed to the call and ignore
    // the fractional one set in the loop.
    arg.bFloatingPointWindowValidity = TRUE;
    arg.dfXSize = 1;
    arg.dfYSize = 1;
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        const auto& p = pts[i++ & (kLookups - 1)];
        // A one-pixel window centred on the point: bilinear between its samples.
        arg.dfXOff = p.first;
        // GDAL puts the centre of sample 10 at 10.5. A point at 10.25 gives a window from 10.25 to
        // 11.25, centred on 10.75, a quarter of the way to the next sample, as in the cached
        // lookup.
        arg.dfYOff = p.second;
        double v = 0;
        if (GDALRasterIOEx(band, GF_Read, int(p.first), int(p.second), 1, 1, &v, 1, 1, GDT_Float64, 0, 0, &arg) ==
            CE_None)
            sum += v;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()));
    GDALClose(ds);
    fs::remove(file);
}
BENCHMARK(BM_GdalRasterIOBilinear);

// Blobs of elevation-tile size (a few KB), different per tile.
std::vector<std::vector<uint8_t>> tileBlobs(int count) {
    // The fixed seed gives the three insert benchmarks the same blobs, of 3000 to 4999 bytes.
    std::mt19937 rng(11);
    auto blobs = std::vector<std::vector<uint8_t>>(static_cast<size_t>(count));
    for (auto& b : blobs) {
        b.resize(3000 + rng() % 2000);
        for (auto& v : b) v = uint8_t(rng());
    }
    return blobs;
}

// Numbered as i % 64 for the column and i / 64 for the row, so no position repeats; tile 1999 is
// column 15, row 31.
constexpr int kPutTiles = 2000;

// Opening and closing the store are inside the loop, so their cost is counted along with the 2000
// single puts.
void BM_MBTilesPutTile(benchmark::State& state) {
    auto blobs = tileBlobs(kPutTiles);
    fs::path file = fs::temp_directory_path() / "kst_bench_put.mbtiles";
    for (auto _ : state) {
        MBTilesStore store(programPath(file).c_str(), u"bench", 1, 0, -180, -90, 180, 90);
        for (int i = 0; i < kPutTiles; ++i)
            store.putTile(blobs[size_t(i)].data(), int(blobs[size_t(i)].size()), 10, i % 64, i / 64);
        store.close();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPutTiles);
    fs::remove(file);
}
// Real time is reported because waiting for the disk does not show up as processor time.
BENCHMARK(BM_MBTilesPutTile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MBTilesPutTiles(benchmark::State& state) {
    auto blobs = tileBlobs(kPutTiles);
    // The entries point into blobs, which therefore must not be changed or freed before the loop
    // ends. The list is built once, outside the timing.
    std::vector<MBTilesStore::TileBlob> tiles;
    for (int i = 0; i < kPutTiles; ++i)
        tiles.push_back({blobs[size_t(i)].data(), int(blobs[size_t(i)].size()), 10, i % 64, i / 64});
    fs::path file = fs::temp_directory_path() / "kst_bench_puts.mbtiles";
    for (auto _ : state) {
        MBTilesStore store(programPath(file).c_str(), u"bench", 1, 0, -180, -90, 180, 90);
        store.putTiles(tiles.data(), tiles.size());
        store.close();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPutTiles);
    fs::remove(file);
}
BENCHMARK(BM_MBTilesPutTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: sqlite3 with its default settings, one transaction, one prepared
// insert, the same table and index.
void BM_Sqlite3BulkInsert(benchmark::State& state) {
    auto blobs = tileBlobs(kPutTiles);
    fs::path file = fs::temp_directory_path() / "kst_bench_sqlite.mbtiles";
    for (auto _ : state) {
        // Each pass needs a new file: CREATE TABLE would fail on the old one, and the unique index
        // would refuse the repeated positions.
        fs::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The index exists before the inserts, so its upkeep is part of what is timed.
        sqlite3_exec(db,
                     "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob);"
                     "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);",
                     nullptr, nullptr, nullptr);
        // Without an explicit transaction SQLite would commit after each insert, and the commits
        // would outweigh the inserts.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &st, nullptr);
        for (int i = 0; i < kPutTiles; ++i) {
            sqlite3_bind_int(st, 1, 10);
            sqlite3_bind_int(st, 2, i % 64);
            sqlite3_bind_int(st, 3, i / 64);
            // SQLITE_STATIC tells SQLite not to copy the blob; that holds because blobs outlives
            // the statement.
            sqlite3_bind_blob(st, 4, blobs[size_t(i)].data(), int(blobs[size_t(i)].size()), SQLITE_STATIC);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
        // Finalised before the close, since sqlite3_close refuses a connection that still has
        // statements.
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPutTiles);
    fs::remove(file);
}
BENCHMARK(BM_Sqlite3BulkInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
