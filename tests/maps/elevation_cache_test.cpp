// Elevation tile cache: heights from the generated elevation store (single
// and two-image blobs, broken blobs), grid wrapping and clamping, the
// least-recently-used cap, resets, the ground glide and route-line heights.
#include "maps/maps.h"

#include "platform/edition.h"
#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <vector>

#include "support/test_stores.h"

namespace {

constexpr double kTileDeg = 0.17578125;  // edition Corvane
constexpr double kStep = kTileDeg / 256;

// The generator's heights are a plane per grid cell (column, row north
// first): (column - 1024) x 100 - (row - 512) x 50 + 3 sx - 2 sy.
double lonOf(int column, double sx) { return column * kTileDeg - 180 + sx * kStep; }
double latOf(int row, double sy) { return 90 - row * kTileDeg - sy * kStep; }

// A fast loader: plane heights that name their cell, and a call log.
struct LoaderCall {
    int zoom, column, storeRow;
};
std::vector<LoaderCall> loaderCalls;
double syntheticHeight(int column, int row, int sx, int sy) { return column * 7 + row * 3 + sx - sy; }
ElevationLoad syntheticLoader(int zoom, int column, int storeRow, uint16_t* samples) {
    loaderCalls.push_back({zoom, column, storeRow});
    int row = 1023 - storeRow;
    for (int y = 0; y < kElevationSamples; ++y)
        for (int x = 0; x < kElevationSamples; ++x)
            samples[y * kElevationSamples + x] = uint16_t(int16_t(syntheticHeight(column, row, x, y)));
    return ElevationLoad::Loaded;
}

ElevationTile*& gridCell(int column, int row) {
    return elevationTileCache.grid.slot(size_t(column) * size_t(elevationTileCache.rows) + size_t(row));
}

class ElevationCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        elevationInputs = ElevationInputs();
        elevationInputs.terrainRelief = 1;
        loaderCalls.clear();
        setElevationTileLoader(nullptr);
        initElevationCache(nullptr);
    }
    void TearDown() override {
        setElevationTileLoader(nullptr);
        releaseElevationCache();
        delete store_;
        elevationInputs = ElevationInputs();
    }
    void openGeneratedStore() {
        std::filesystem::path stores = kst_test::testStores();
        ASSERT_FALSE(stores.empty());
        store_ = new MBTilesStore(programPath(stores / "elevation.mbtiles").c_str(), u"", 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(store_->status(), StoreStatus::Ok);
        initElevationCache(store_);
    }
    int loadedCells() const {
        int n = 0;
        for (ElevationTile* t : elevationTileCache.grid) n += t && t != missingTileMarker();
        return n;
    }
    MBTilesStore* store_ = nullptr;
};

TEST_F(ElevationCacheTest, EditionGrid) {
    const EditionInfo& ed = currentEdition();
    EXPECT_EQ(elevationTileCache.columns, ed.elevationGridWidth);
    EXPECT_EQ(elevationTileCache.rows, ed.elevationGridHeight);
    EXPECT_EQ(elevationTileCache.zoom, 10);
    EXPECT_DOUBLE_EQ(elevationTileCache.tileDegrees, kTileDeg);
}

TEST_F(ElevationCacheTest, BilinearHeightsFromTheGeneratedStore) {
    openGeneratedStore();
    struct Case {
        int column, row;
        double sx, sy;
        double expect;
    } cases[] = {
        {1024, 511, 10, 20, 40},          // on a sample
        {1024, 511, 0, 0, 50},            // the tile's north-west corner
        {1024, 511, 10.5, 20.25, 41},     // between samples
        {1024, 511, 255.75, 255.5, 50 + 767.25 - 511},
        {1024, 512, 0, 200, -400},        // negative heights (two's complement)
        {1024, 512, 0, 0, 0},             // the southern border of 511 is looked up in 512
        {1025, 511, 0, 5, 140},           // two-image blob: border from image 2
        {1025, 511, 100, 100, 250},       // ... interior from image 1
        {1025, 511, 256 - 1e-9, 128, 150 + 768 - 256},
    };
    for (const auto& c : cases) {
        double lon = lonOf(c.column, c.sx), lat = latOf(c.row, c.sy);
        EXPECT_NEAR(terrainHeightAt(lon, lat), c.expect, 1e-6) << c.column << "," << c.row << " " << c.sx << "," << c.sy;
    }
    elevationInputs.heightExaggeration = 200;
    EXPECT_NEAR(terrainHeightAt(lonOf(1024, 10), latOf(511, 20)), 80, 1e-6);
    elevationInputs.terrainRelief = 0;
    EXPECT_EQ(terrainHeightAt(lonOf(1024, 10), latOf(511, 20)), 0.0);
}

TEST_F(ElevationCacheTest, BrokenBlobsAreMarkedMissingAndAbsentOnesAskedAgain) {
    openGeneratedStore();
    struct Case {
        int column, row;
        bool missingMarker;
    } cases[] = {
        {1025, 512, true},   // bytes that are no codestream
        {1026, 511, true},   // trailer sizes past the end of the blob
        {1026, 512, true},   // a 16 x 16 image
        {100, 300, false},   // no blob in the store: asked again next time
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terrainHeightAt(lonOf(c.column, 50), latOf(c.row, 50)), 0.0);
        EXPECT_EQ(gridCell(c.column, c.row), c.missingMarker ? missingTileMarker() : nullptr);
    }
    EXPECT_EQ(elevationTileCache.count, 0);
}

// Statements run on every SQLite connection opened after install() (the
// store's own connection included), counted through the trace hook.
struct SqliteStatementCounter {
    static int& count() {
        static int n = 0;
        return n;
    }
    static int onStatement(unsigned, void*, void*, void*) {
        ++count();
        return 0;
    }
    static int attach(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
        return SQLITE_OK;
    }
    static void install() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(attach)); }
    static void uninstall() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(attach)); }
};

TEST_F(ElevationCacheTest, SparseStoreIsAskedOncePerEmptyCell) {
    SqliteStatementCounter::install();
    openGeneratedStore();
    SqliteStatementCounter::uninstall();
    struct Case {
        int column, row;
        int queries;  // for both lookups together
    } cases[] = {
        {100, 300, 1},   // empty cell: asked once, remembered
        {1700, 40, 1},   // another empty cell
        {1024, 511, 1},  // a tile: loaded once, then from the grid
        {1025, 512, 1},  // a broken blob: marked missing
    };
    for (const auto& c : cases) {
        SqliteStatementCounter::count() = 0;
        terrainHeightAt(lonOf(c.column, 10), latOf(c.row, 10));
        terrainHeightAt(lonOf(c.column, 200), latOf(c.row, 100));
        EXPECT_EQ(SqliteStatementCounter::count(), c.queries) << c.column << "," << c.row;
    }
    // A new project forgets the empty cells with the loaded tiles.
    resetElevationCache();
    SqliteStatementCounter::count() = 0;
    terrainHeightAt(lonOf(100, 10), latOf(300, 10));
    terrainHeightAt(lonOf(100, 20), latOf(300, 20));
    EXPECT_EQ(SqliteStatementCounter::count(), 1);
}

TEST_F(ElevationCacheTest, LongitudesWrapAndLatitudesStayInsideTheGrid) {
    setElevationTileLoader(syntheticLoader);
    struct Case {
        double lon, lat;
        int column, row;
        double sx, sy;
    } cases[] = {
        {180, 45, 0, 256, 0, 0},
        {-180, 45, 0, 256, 0, 0},
        {540, 45, 0, 256, 0, 0},
        {-540, 45, 0, 256, 0, 0},
        {179.9999999999999, 45, 2047, 256, 256, 0},
        {-180.0000000000001, 45, 2047, 256, 256, 0},  // wraps just below 360
        {-180.00000000000003, 45, 2047, 256, 256, 0}, // wraps to 360 exactly: the last column's edge
        {10, 90, 1080, 0, 256 * (10 - 9.84375) / kTileDeg, 0},
        {10, -90, 1080, 1023, 256 * (10 - 9.84375) / kTileDeg, 256},
        {10, -123, 1080, 1023, 256 * (10 - 9.84375) / kTileDeg, 256},
    };
    for (const auto& c : cases) {
        loaderCalls.clear();
        double h = terrainHeightAt(c.lon, c.lat);
        double expect = syntheticHeight(c.column, c.row, 0, 0) + c.sx - c.sy;
        EXPECT_NEAR(h, expect, 1e-6) << c.lon << "," << c.lat;
        ASSERT_TRUE(gridCell(c.column, c.row) != nullptr) << c.lon << "," << c.lat;
    }
    EXPECT_EQ(terrainHeightAt(std::nan(""), 10), 0.0);
    EXPECT_EQ(terrainHeightAt(10, INFINITY), 0.0);
}

// The grid of a tile in one pass gives every point what terrainHeightAt
// gives it, fetches each cell once and leaves the same tile most recent.
TEST_F(ElevationCacheTest, HeightGridMatchesPointHeightsAndFetchesEachCellOnce) {
    setElevationTileLoader(syntheticLoader);
    struct Case {
        const char* what;
        std::vector<double> lons, lats;
        int relief, exaggeration;
        size_t cells;  // loader calls of the grid
    } cases[] = {
        {"inside one cell", {lonOf(700, 10), lonOf(700, 90), lonOf(700, 200)}, {latOf(400, 5), latOf(400, 250)}, 1, 100, 1},
        {"across four cells", {lonOf(700, 200), lonOf(701, 3), lonOf(701, 100)}, {latOf(400, 250), latOf(401, 1)}, 1, 150, 4},
        {"over the date line", {179.99, 180.0, 180.01, -179.5}, {45.0, 44.9}, 1, 100, 3},
        {"poles and beyond", {10.0}, {90.0, -90.0, -123.0}, 1, 100, 2},
        {"not numbers", {std::nan(""), 10.0}, {45.0, INFINITY}, 1, 100, 1},
        {"relief off", {lonOf(700, 10)}, {latOf(400, 5)}, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetElevationCache();
        elevationInputs.terrainRelief = uint8_t(c.relief);
        elevationInputs.heightExaggeration = uint16_t(c.exaggeration);
        const int columns = int(c.lons.size()), rows = int(c.lats.size());
        std::vector<float> grid(size_t(columns) * rows, -1.0f);
        loaderCalls.clear();
        terrainHeightGrid(c.lons.data(), columns, c.lats.data(), rows, grid.data());
        EXPECT_EQ(loaderCalls.size(), c.cells);
        ElevationTile* head = elevationTileCache.head;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                EXPECT_EQ(grid[size_t(j) * columns + i], float(terrainHeightAt(c.lons[i], c.lats[j])))
                    << c.lons[i] << "," << c.lats[j];
        EXPECT_EQ(loaderCalls.size(), c.cells) << "the points found every cell loaded";
        EXPECT_EQ(elevationTileCache.head, head) << "the last point's tile is the most recent";
    }
}

TEST_F(ElevationCacheTest, LeastRecentlyUsedTileIsReusedAtTheCap) {
    setElevationTileLoader(syntheticLoader);
    elevationTileCache.cap = 8;
    auto load = [](int i) { return fetchElevationTile(i * kTileDeg + kTileDeg / 2, 45.0 + kTileDeg / 2); };
    for (int i = 0; i < 8; ++i) ASSERT_NE(load(i), nullptr);
    EXPECT_EQ(elevationTileCache.count, 8);
    terrainHeightAt(0 * kTileDeg - 180 + 0.01, 45);  // tile 0 becomes the most recent; tile 1 the least
    ElevationTile* reused = gridCell(1, 256);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(load(8), reused);                     // the 9th tile takes tile 1's record
    EXPECT_EQ(elevationTileCache.count, 8);
    EXPECT_EQ(gridCell(1, 256), nullptr);
    EXPECT_NE(gridCell(0, 256), nullptr);
    EXPECT_EQ(elevationTileCache.head, reused);
    loaderCalls.clear();
    EXPECT_NE(load(1), nullptr);  // loaded again when needed
    EXPECT_EQ(loaderCalls.size(), 1u);
    EXPECT_EQ(loadedCells(), 8);
}

TEST_F(ElevationCacheTest, ResetFreesTilesKeepsMarkersAndTheCapHolds) {
    setElevationTileLoader(syntheticLoader);
    elevationTileCache.cap = 6;
    for (int i = 0; i < 6; ++i) fetchElevationTile(i * kTileDeg + 0.01, 45.01);
    gridCell(100, 100) = missingTileMarker();
    resetElevationCache();
    EXPECT_EQ(elevationTileCache.count, 0);
    EXPECT_EQ(elevationTileCache.head, nullptr);
    EXPECT_EQ(loadedCells(), 0);
    EXPECT_EQ(gridCell(100, 100), missingTileMarker());
    // New tiles and old cells mixed: never more than the cap at once, and
    // the recency list stays sound (AddressSanitizer watches the links).
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 10; ++i) {
            terrainHeightAt(lonOf(i * 3 % 10, 5), latOf(256, 5));
            EXPECT_LE(loadedCells(), 6);
        }
    EXPECT_EQ(elevationTileCache.count, 6);
}

TEST_F(ElevationCacheTest, GroundGlidesBetweenCameraKeys) {
    setElevationTileLoader(syntheticLoader);
    GroundGlideKey keys[] = {{1000, lonOf(500, 0), latOf(200, 0)}, {3000, lonOf(600, 0), latOf(300, 0)}};
    double hA = syntheticHeight(500, 200, 0, 0), hB = syntheticHeight(600, 300, 0, 0);
    double hHere = syntheticHeight(700, 400, 0, 0);
    elevationInputs.cameraKeys = keys;
    elevationInputs.cameraKeyCount = 2;
    elevationInputs.cameraTrackProgress = 2000;
    elevationInputs.manipulatorGroundFromKeys = 1;
    EXPECT_NEAR(manipulatorGroundHeight(lonOf(700, 0), latOf(400, 0)), (hA + hB) / 2, 1e-9);
    EXPECT_EQ(elevationInputs.manipulatorGroundFromKeys, 0);
    EXPECT_NEAR(manipulatorGroundHeight(lonOf(700, 0), latOf(400, 0)), hHere, 1e-9);

    struct Case {
        double progress, expect;
    } cases[] = {{500, hA}, {1000, hA}, {2500, hA + (hB - hA) * 0.75}, {25000, hB}};
    for (const auto& c : cases) {
        elevationInputs.cameraTrackProgress = c.progress;
        elevationInputs.viewGroundFromKeys = 1;
        EXPECT_NEAR(viewGroundHeight(lonOf(700, 0), latOf(400, 0)), c.expect, 1e-9) << c.progress;
    }
    elevationInputs.cameraKeyCount = 1;  // one key: its height, the flag stays
    elevationInputs.manipulatorGroundFromKeys = 1;
    EXPECT_NEAR(manipulatorGroundHeight(lonOf(700, 0), latOf(400, 0)), hA, 1e-9);
    EXPECT_EQ(elevationInputs.manipulatorGroundFromKeys, 1);
    elevationInputs.terrainRelief = 0;
    EXPECT_EQ(manipulatorGroundHeight(lonOf(700, 0), latOf(400, 0)), 0.0);
}

TEST_F(ElevationCacheTest, RouteLineHeightsFillUnderABudget) {
    setElevationTileLoader(syntheticLoader);
    std::vector<RouteLinePoint> points(6);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i] = RouteLinePoint{};
        points[i].longitude = lonOf(800 + int(i), 10);
        points[i].latitude = latOf(300, 20);
        points[i].height = kUnsetRouteHeight;
    }
    points[2].height = 123;  // already known: kept
    elevationInputs.heightExaggeration = 200;  // stored heights stay unexaggerated
    elevationInputs.currentRoute = 3;
    RouteLineTable& table = routeLineTables[3];
    table = RouteLineTable{points.data(), int32_t(points.size()), 0};

    elevationInputs.terrainRelief = 0;
    fillRouteLineHeights(0);
    EXPECT_EQ(points[0].height, kUnsetRouteHeight);

    elevationInputs.terrainRelief = 1;
    // A budget of 0 s fills one point per call and leaves the cursor on it.
    for (int call = 1; call <= 5; ++call) {
        fillRouteLineHeightsWithin(table, 0.0);
        int filled = 0;
        for (const auto& p : points) filled += p.height != kUnsetRouteHeight && p.height != 123;
        EXPECT_EQ(filled, call);
    }
    fillRouteLineHeightsWithin(table, 0.0);
    EXPECT_EQ(table.heightCursor, 6);
    for (size_t i = 0; i < points.size(); ++i)
        if (i != 2) {
            EXPECT_NEAR(points[i].height, syntheticHeight(800 + int(i), 300, 10, 20), 1e-9);
        }
    EXPECT_EQ(points[2].height, 123);

    fillRouteLineHeights(1);
    EXPECT_EQ(table.heightCursor, 0);
    points[4].height = kUnsetRouteHeight;
    fillRouteLineHeights(0);  // 10 ms is plenty for one point
    EXPECT_EQ(table.heightCursor, 6);
    EXPECT_NEAR(points[4].height, syntheticHeight(804, 300, 10, 20), 1e-9);
    table = RouteLineTable();
}

}  // namespace
