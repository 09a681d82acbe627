// The own-map importer, headless: rasters made here with GDAL (degrees, UTM,
// Web-Mercator, a picture with a world file) go through importOwnMap with a
// scripted UI; the stores are decoded and checked where the patches land.
#include "maps/ownmaps/ownmaps.h"

#include "geo/geo.h"
#include "maps/maps.h"
#include "platform/platform.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Held as int, not bytes, so that colourAt can return -1 or -2 in the channels for a tile that is
// absent or cannot be decoded.
struct Rgb {
    int r, g, b;
};
// The colours lie further apart than the tolerance of 24 in expectColour, and each has one channel
// of 200 or more. That bright channel is what makes a failed lookup show up: -1 is within 24 of a
// 20 or a 0, but never of 200, 220 or 230. A new colour needs such a channel too.
constexpr Rgb kSea{0, 0, 200}, kRed{230, 20, 20}, kGreen{20, 220, 40};

// Records what the importer shows; answers from a script.
struct ScriptedUi : ImportUi {
    // One answer serves for each question of a run, so a test cannot say Yes to one and No to the
    // next.
    bool answer = true;
    // 1 stands for Cancel; with another value the dialog hands back dialogPlacement. The default
    // is therefore an accepted dialog with an all-zero placement, and a test that expects the
    // dialog to open has to fill in the placement itself.
    int32_t dialogResult = 0;
    MapPlacement dialogPlacement{};
    std::vector<int32_t> asked, warned, dialogModes;
    std::string lastDetail;
    // Start value below 0, so that a first report of 0 percent passes the check in progress. It is
    // set again for each new box, since a second box starts over from the bottom.
    int32_t lastPercent = -1, frames = 0, opened = 0;
    bool ask(int32_t textId) override {
        asked.push_back(textId);
        return answer;
    }
    void warn(int32_t textId, const std::string& detail) override {
        warned.push_back(textId);
        lastDetail = detail;
    }
    void progressOpen(int32_t) override {
        ++opened;
        lastPercent = -1;
    }
    // Within one box the percentage may stand still but not fall. A falling value is noted as a
    // failure of the running test without stopping the import.
    void progress(int32_t percent) override {
        EXPECT_GE(percent, lastPercent);
        lastPercent = percent;
    }
    void progressClose() override {}
    void renderFrame() override { ++frames; }
    std::vector<FlatMapImport> flatMaps;
    // Kept as a list and not as a last value, so that a test can tell one report from two.
    void flatMapPlaced(const FlatMapImport& f) override { flatMaps.push_back(f); }
    // On Cancel the caller's placement stays as it came in, as with the real dialog's caller, who
    // must then not use it. The mode is recorded before the answer, so a cancelled dialog counts
    // as shown.
    int32_t georeference(MapPlacement& p, int32_t, int32_t, int32_t mode) override {
        dialogModes.push_back(mode);
        if (dialogResult != 1) p = dialogPlacement;
        return dialogResult;
    }
};

// Paints pixel (x, y) of a raster from its position.
using Painter = std::function<Rgb(int x, int y)>;

// Filled by position in the tests, as in {2048, 1024, 3, GDT_Byte, 4326, world}, so the order of
// the members matters. If both epsg and wkt are given, the WKT is set last and replaces the code's
// system.
struct RasterSpec {
    int width, height, bands = 3;
    GDALDataType type = GDT_Byte;
    int epsg = 0;                   // 0: no system
    std::vector<double> transform;  // empty: none
    const char* wkt = nullptr;      // a system given as WKT instead of a code
};

// Builds the raster in memory and then copies it with the wanted driver, because GDAL's PNG driver
// can write a file only as a copy of another dataset. The assertions end just this helper: a test
// goes on after a failure here and then usually fails at the import as well.
void makeRaster(const fs::path& path, const RasterSpec& s, const Painter& paint, const char* driver = "GTiff",
                const char* const* options = nullptr) {
    GDALAllRegister();
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", s.width, s.height, s.bands, s.type, nullptr);
    ASSERT_NE(mem, nullptr);
    if (!s.transform.empty()) GDALSetGeoTransform(mem, const_cast<double*>(s.transform.data()));
    if (s.epsg) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, s.epsg);
        GDALSetSpatialRef(mem, srs);
        OSRDestroySpatialReference(srs);
    }
    if (s.wkt) GDALSetProjection(mem, s.wkt);
    // One row of bytes is enough for other sample types too: the buffer is declared as GDT_Byte in
    // the write call and GDAL converts it to the type of the band, as for the UInt16 raster of the
    // refusals.
    std::vector<uint8_t> row(size_t(s.width));
    for (int b = 1; b <= s.bands; ++b)
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // An empty painter gives plain sea, which is what the cases pass when the
                // picture's content does not matter.
                Rgb c = paint ? paint(x, y) : kSea;
                // Band 4, if there is one, gets 255 throughout and so serves as an opaque alpha.
                row[size_t(x)] = uint8_t(b == 1 ? c.r : b == 2 ? c.g : b == 3 ? c.b : 255);
            }
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(mem, b), GF_Write, 0, y, s.width, 1, row.data(), s.width, 1,
                                   GDT_Byte, 0, 0),
                      CE_None);
        }
    GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), mem, FALSE,
                                      const_cast<char**>(options), nullptr, nullptr);
    ASSERT_NE(out, nullptr) << CPLGetLastErrorMsg();
    // Closing flushes what GDAL still holds to the disk. It has to happen before the helper
    // returns, since the importer opens the file by its path right afterwards.
    GDALClose(out);
    GDALClose(mem);
}

// Square patches of 40 pixels at given pixel centres over the sea.
Painter patches(std::vector<std::pair<int, int>> red, std::vector<std::pair<int, int>> green) {
    // Captured by value because the painter outlives the two vectors. The comparisons are strict,
    // so a patch at (300, 500) covers columns 281 to 319 and rows 481 to 519. Red is looked up
    // first and wins where patches overlap.
    return [=](int x, int y) {
        for (auto [cx, cy] : red)
            if (std::abs(x - cx) < 20 && std::abs(y - cy) < 20) return kRed;
        for (auto [cx, cy] : green)
            if (std::abs(x - cx) < 20 && std::abs(y - cy) < 20) return kGreen;
        return kSea;
    };
}

std::string readAll(const fs::path& p) {
    // A file that cannot be opened gives an empty string, so comparing with the expected contents
    // also catches a file that was deleted. Binary mode keeps the bytes as they are on the disk.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The "bounds" metadata of a store.
std::string storeBoundsText(const fs::path& store) {
    // The text stays "unreadable" when opening, preparing or stepping fails. parseBounds turns
    // that into a single 0, and the check for four edges then fails instead of comparing
    // leftovers.
    sqlite3* db = nullptr;
    std::string text = "unreadable";
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM metadata WHERE name = 'bounds'", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The column's text belongs to the statement, so it has been copied into the string before
        // this point. Finalizing a null statement does nothing, which covers a query that could
        // not be prepared; the handle is closed even after a failed open, as SQLite requires.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return text;
}

std::vector<double> parseBounds(const std::string& text) {
    // "-180,-85.05,180,85.05" gives four numbers in the order west, south, east, north. Text that
    // is no number becomes 0, so the callers check the count first.
    std::vector<double> v;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) v.push_back(std::atof(part.c_str()));
    return v;
}


// The store as GDAL's MBTiles driver reads it (the report of GDALInfo, for
// failure messages): its name, ZOOM_LEVEL the finest level, and, given the
// source's edges in degrees (west, south, east, north), corners within one of
// GDAL's pixels of them. GDAL knows only the Web-Mercator tile grid and
// ignores bounds past its latitudes, so edges are given only for stores
// within them.
void expectGdalReadsStore(const fs::path& store, const char* name, int maxLevel,
                          const std::vector<double>& edgesDeg = {}) {
    SCOPED_TRACE("GDAL's MBTiles driver");
    GDALAllRegister();
    // Naming the driver keeps GDAL from opening the SQLite file with another one. The list has to
    // end in a null pointer.
    const char* drivers[] = {"MBTiles", nullptr};
    GDALDatasetH ds = GDALOpenEx(store.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    ASSERT_NE(ds, nullptr) << CPLGetLastErrorMsg();
    GDALInfoOptions* options = GDALInfoOptionsNew(nullptr, nullptr);
    char* text = GDALInfo(ds, options);
    const std::string report = text ? text : "";
    CPLFree(text);
    GDALInfoOptionsFree(options);
    // Both strings belong to the dataset, as do the sizes and the geotransform read below, so they
    // have to be used before GDALClose. Afterwards just the copied numbers and the report remain.
    const char* storeName = GDALGetMetadataItem(ds, "name", nullptr);
    const char* zoom = GDALGetMetadataItem(ds, "ZOOM_LEVEL", nullptr);
    EXPECT_STREQ(storeName, name) << report;
    EXPECT_STREQ(zoom, std::to_string(maxLevel).c_str()) << report;
    double t[6] = {};
    const bool placed = GDALGetGeoTransform(ds, t) == CE_None;
    const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds);
    GDALClose(ds);
    if (edgesDeg.empty()) return;
    ASSERT_TRUE(placed) << report;
    ASSERT_EQ(edgesDeg.size(), 4u);
    constexpr double kRadius = 6378137.0;
    // Degrees to metres on the sphere of Web-Mercator: longitude 180 gives pi * 6378137, about
    // 20037508.34, and latitude 85.0511 gives nearly the same. Latitude 90 would run to infinity,
    // so edges at the poles cannot be passed here.
    auto x = [&](double lon) { return lon * M_PI / 180.0 * kRadius; };
    auto y = [&](double lat) { return std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0)) * kRadius; };
    // t[0] and t[3] are the west and north edges. t[5] is negative for a north-up raster, so
    // adding height * t[5] goes down to the south edge, and -t[5] below is a pixel's height. The
    // factor 1.0001 leaves room for rounding when an edge is a whole pixel off.
    const double got[4] = {t[0], t[3] + height * t[5], t[0] + width * t[1], t[3]};
    const double want[4] = {x(edgesDeg[0]), y(edgesDeg[1]), x(edgesDeg[2]), y(edgesDeg[3])};
    const double pixel[4] = {t[1], -t[5], t[1], -t[5]};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], pixel[k] * 1.0001) << "edge " << k << "\n" << report;
}

class OwnMapImport : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it has to be writable and cannot be a
        // string literal.
        char pattern[] = "/tmp/kst-import-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "cache");
        std::ofstream(root_ / "data" / "tms.xml") << "<TileMap/>\n";
        // Sends the description below the temporary folder, where description() looks for it,
        // instead of into the data folder of whoever runs the tests. TearDown has to take the
        // variable back, since it holds for the whole process.
        setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
        request_.cacheFolder = programPath(root_ / "cache") + u"/";
        request_.mapName = u"World";
        request_.dataFolder = programPath(root_ / "data");
        // One GiB. The sparse raster of the refusals needs 200000 * 100000 * 3 bytes, about 60 GB,
        // and is turned away against this limit; the other sources stay far below it.
        request_.memoryLimit = uint64_t(1) << 30;
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        fs::remove_all(root_);
    }
    int32_t run(const fs::path& source) {
        // Only the source changes here. The name, the folders and the flat-map switch stay in
        // request_ from one run to the next within a test; googletest makes a new fixture for each
        // test, so nothing carries over between tests.
        request_.sourcePath = programPath(source);
        return importOwnMap(request_, ui_);
    }
    // Fixed to the name World, whatever request_.mapName holds. The refusals rely on this to look
    // at the old map after an import under a name such as "..".
    fs::path mapFolder() const { return root_ / "cache" / "World"; }
    fs::path description() const { return root_ / "xdg" / "Quillmarch" / "EarthMaps" / "OwnMaps" / "World.qmf"; }

    // The colour of the stored tile pixel over (lon, lat) at `level`, geographic
    // or Web-Mercator grid; alpha -1 when no tile holds it.
    Rgb colourAt(int level, double lon, double lat, bool mercator, int* alpha = nullptr) {
        MBTilesStore store(programPath(mapFolder() / "World.mbtiles").c_str(), u"World", 0, 0, 0, 0, 0, 0);
        // The geographic grid has two columns at level 0 and twice as many columns as rows; the
        // Web-Mercator grid is square. Example on the geographic grid: 30 E, 20 N at level 1 gives
        // fx = 210 / 360 * 4 = 2.33 and fy = 70 / 180 * 2 = 0.78, so column 2, row 0 from the
        // north, a third of the way across the tile and 0.78 of the way down.
        double columns = mercator ? std::ldexp(1.0, level) : std::ldexp(1.0, level + 1);
        double rows = std::ldexp(1.0, level);
        double fx = (lon + 180.0) / 360.0 * columns;
        double fy = mercator ? (1.0 - std::log(std::tan(M_PI / 4 + lat * M_PI / 360.0)) / M_PI) / 2.0 * rows
                             : (90.0 - lat) / 180.0 * rows;
        // Truncation works as floor because both values are not negative inside the grid.
        // Longitude 180 itself would give the column after the last one, which is why the
        // date-line test samples at 179.9.
        int c = int(fx), r = int(fy);
        int px = int((fx - c) * kOwnMapTileEdge), py = int((fy - r) * kOwnMapTileEdge);
        std::vector<uint8_t> bytes;
        if (alpha) *alpha = -1;
        // The store counts its rows from the south, so row 0 of 2 from the north is asked for as
        // row 1. A tile that is absent or empty is reported as -1 in each channel, a tile that
        // does not decode as -2.
        if (!store.readTile(level, c, int(rows) - 1 - r, bytes) || bytes.empty()) return {-1, -1, -1};
        float* samples = nullptr;
        uint64_t w = 0, h = 0;
        JxlBasicInfo info{};
        if (!geo::decodeJxlImage(bytes.data(), bytes.size(), &samples, &w, &h, &info)) return {-2, -2, -2};
        // Alpha is an extra channel in JPEG XL and not a colour channel, so both counts are added
        // to get the stride of a pixel in the converted bytes.
        int channels = int(info.num_color_channels + info.num_extra_channels);
        std::vector<uint8_t> out(size_t(w * h) * size_t(channels));
        geo::convertJxlPixels(samples, &info, out.data(), false);
        // The decoder hands over its float buffer and it is freed here; the converted bytes in out
        // are a separate copy. A tile without alpha counts as opaque below.
        std::free(samples);
        const uint8_t* p = out.data() + (size_t(py) * w + size_t(px)) * size_t(channels);
        if (alpha) *alpha = channels == 4 ? p[3] : 255;
        return {p[0], p[1], p[2]};
    }
    void expectColour(int level, double lon, double lat, bool mercator, Rgb want, const char* what) {
        // The tolerance of 24 leaves room for loss in the tile's compression and for resampling.
        // The three checks are expectations, so a wrong colour is reported with all its channels.
        Rgb got = colourAt(level, lon, lat, mercator);
        EXPECT_NEAR(got.r, want.r, 24) << what << " level " << level << " at " << lon << ", " << lat;
        EXPECT_NEAR(got.g, want.g, 24) << what << " level " << level << " at " << lon << ", " << lat;
        EXPECT_NEAR(got.b, want.b, 24) << what << " level " << level << " at " << lon << ", " << lat;
    }
    int tileCount(int level) {
        MBTilesStore store(programPath(mapFolder() / "World.mbtiles").c_str(), u"World", 0, 0, 0, 0, 0, 0);
        int n = 0;
        std::vector<uint8_t> bytes;
        // Walks the whole geographic grid of the level: 4 columns by 2 rows at level 1, 2 by 1 at
        // level 0. Row order does not matter for a count, so no row is turned round here.
        for (int c = 0; c < (2 << level); ++c)
            for (int r = 0; r < (1 << level); ++r) n += store.readTile(level, c, r, bytes) && !bytes.empty();
        return n;
    }

    fs::path root_;
    OwnMapImportRequest request_;
    ScriptedUi ui_;
};

// A 2048 x 1024 world in degrees: maxLevel 1, 8 + 2 tiles, the patches where
// they were painted, a description the map lists read back.
TEST_F(OwnMapImport, DegreesWorldBecomesATwoLevelMapWithItsDescription) {
    // At 360 / 2048 = 0.17578125 degrees a pixel, column 1195 has its centre at -180 + 1195.5 *
    // 0.17578125 = 30.15 E and row 398 at 90 - 398.5 * 0.17578125 = 19.95 N. Column 512 and row
    // 768 give 89.91 W, 45.09 S in the same way. The points sampled below lie well inside the
    // patches.
    fs::path tif = root_ / "world.tif";
    // Red at 30E 20N, green at 90W 45S.
    makeRaster(tif, {2048, 1024, 3, GDT_Byte, 4326, {-180, 0.17578125, 0, 90, 0, -0.17578125}},
               patches({{1195, 398}}, {{512, 768}}));
    ASSERT_EQ(run(tif), 0) << ui_.lastDetail;
    EXPECT_EQ(lastImportSystem(), RasterSystem::Degrees);
    EXPECT_EQ(ui_.asked, std::vector<int32_t>{kTextUseFileCoordinates});
    EXPECT_TRUE(ui_.warned.empty());
    EXPECT_EQ(ui_.lastPercent, 100);
    EXPECT_EQ(ui_.frames, 2 + 1);  // tile rows of level 1 and 0
    EXPECT_EQ(tileCount(1), 8);
    EXPECT_EQ(tileCount(0), 2);
    for (int level : {0, 1}) {
        expectColour(level, 30, 20, false, kRed, "red patch");
        expectColour(level, -90, -45, false, kGreen, "green patch");
        expectColour(level, 120, 60, false, kSea, "sea");
    }
    EXPECT_TRUE(fs::exists(mapFolder() / "tms.xml"));
    // The cache folder may not keep a half-made map beside the finished one.
    EXPECT_FALSE(fs::exists(root_ / "cache" / ".World.importing"));
    // The store as SQLite sees it: intact, JPEG XL codestreams, tiles per level.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((mapFolder() / "World.mbtiles").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Joins the first column of each result row with ";", so two levels read "0:2;1:8;". A query
    // that fails gives an empty string and cannot match the expected text.
    auto text = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ";";
        sqlite3_finalize(st);
        return out;
    };
    EXPECT_EQ(text("PRAGMA integrity_check"), "ok;");
    EXPECT_EQ(text("SELECT value FROM metadata WHERE name = 'format'"), "jxl;");
    EXPECT_EQ(text("SELECT zoom_level || ':' || count(*) FROM tiles GROUP BY zoom_level ORDER BY zoom_level"), "0:2;1:8;");
    EXPECT_EQ(text("SELECT count(*) FROM tiles WHERE hex(substr(tile_data, 1, 2)) <> 'FF0A'"), "0;");
    sqlite3_close(db);
    // A world reaching the poles: GDAL keeps to the tiles' own extent.
    expectGdalReadsStore(mapFolder() / "World.mbtiles", "World", 1);

    std::string bytes = readAll(description());
    ASSERT_GE(bytes.size(), 4u);
    // The byte order mark of UTF-16, little end first.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    // The map lists are global and may hold entries from an earlier test. With the counts at 0 the
    // description just written is the first entry, which is read from index 0 below.
    imageLayerCount = landmaskLayerCount = 0;
    readMapDescriptions(programPath(description()).c_str(), 0);
    ASSERT_EQ(imageLayerCount, 1);
    const MapDescription& d = imageLayerList[0];
    EXPECT_EQ(std::u16string(d.Name), u"World");
    EXPECT_EQ(d.Width, 2048);
    EXPECT_EQ(d.Height, 1024);
    // The description gives 1 for both levels although the store also holds the two tiles of level
    // 0, so its minLevel does not tell which levels are in the store.
    EXPECT_EQ(d.minLevel, 1);
    EXPECT_EQ(d.maxLevel, 1);
    EXPECT_EQ(d.TileSize, 512);
    EXPECT_EQ(d.Mode, 1);
    EXPECT_EQ(d.MBTiles, 1);
    EXPECT_EQ(std::u16string(d.Filename), programPath(tif));
}

// Projected sources land where PROJ puts their patches.
TEST_F(OwnMapImport, ProjectedSourcesLandWherePROJPutsThem) {
    struct Case {
        const char* name;
        int epsg;
        std::vector<double> transform;
        int width, height;
        RasterSystem system;
        bool mercatorGrid;
        int mode;  // the description's Mode
        std::vector<double> bounds;  // the store's west, south, east, north in degrees
    } cases[] = {
        // UTM 33N, 1024 x 1024 pixels of 1 km from 0 km E, 5000 km N.
        {"UTM 33N", 32633, {0, 1000, 0, 5000000, 0, -1000}, 1024, 1024, RasterSystem::Reprojected, false, 1, {}},
        // World Mercator (ellipsoidal): from 10,000 km W and N, 1024 x 1024
        // pixels of 19.5 km; not the Web-Mercator plane, so warped to degrees.
        {"World Mercator", 3395, {-10000000, 19531.25, 0, 10000000, 0, -19531.25}, 1024, 1024,
         RasterSystem::Reprojected, false, 1, {}},
        // The whole Web-Mercator square in 1024 x 1024 pixels: its store's
        // bounds are degrees.
        {"Web-Mercator", 3857, {-20037508.342789244, 39137.70379451024, 0, 20037508.342789244, 0, -39137.70379451024},
         1024, 1024, RasterSystem::WebMercator, true, 3, {-180, -85.0511287798, 180, 85.0511287798}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path tif = root_ / "projected.tif";
        // Red at pixel (300, 500), green at (900, 800).
        makeRaster(tif, {c.width, c.height, 3, GDT_Byte, c.epsg, c.transform}, patches({{300, 500}}, {{900, 800}}));
        // The recorded questions and warnings start afresh, and without the old folder each case
        // is a first import and not a replacement of the map from the case before.
        ui_ = ScriptedUi{};
        fs::remove_all(mapFolder());
        ASSERT_EQ(run(tif), 0) << ui_.lastDetail;
        EXPECT_EQ(lastImportSystem(), c.system);
        imageLayerCount = 0;
        readMapDescriptions(programPath(description()).c_str(), 0);
        ASSERT_EQ(imageLayerCount, 1);
        EXPECT_EQ(imageLayerList[0].Mode, c.mode);
        // The patches are sampled at the finest level, read from the description because it
        // depends on the size of the source's pixels.
        int level = imageLayerList[0].maxLevel;

        OGRSpatialReferenceH src = OSRNewSpatialReference(nullptr), wgs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(src, c.epsg);
        OSRImportFromEPSG(wgs, 4326);
        // By its definition EPSG:4326 puts latitude first. With the traditional order x is the
        // longitude or easting on both sides; without it the transformed x would be a latitude and
        // the samples would fall in the wrong place.
        OSRSetAxisMappingStrategy(src, OAMS_TRADITIONAL_GIS_ORDER);
        OSRSetAxisMappingStrategy(wgs, OAMS_TRADITIONAL_GIS_ORDER);
        OGRCoordinateTransformationH ct = OCTNewCoordinateTransformation(src, wgs);
        for (auto [px, py, want] : {std::tuple{300, 500, kRed}, std::tuple{900, 800, kGreen}}) {
            // The centre of the pixel in the source's own units. For red in UTM 33N: x = 300.5 *
            // 1000 = 300500 and y = 5000000 - 500.5 * 1000 = 4499500. OCTTransform then overwrites
            // x and y with degrees.
            double x = c.transform[0] + (px + 0.5) * c.transform[1], y = c.transform[3] + (py + 0.5) * c.transform[5];
            ASSERT_TRUE(OCTTransform(ct, 1, &x, &y, nullptr));
            expectColour(level, x, y, c.mercatorGrid, want, "patch");
        }
        OCTDestroyCoordinateTransformation(ct);
        OSRDestroySpatialReference(src);
        OSRDestroySpatialReference(wgs);
        // Two sources for the expected edges: the Web-Mercator case states them and its metadata
        // is compared as well, while the warped cases take them from GDAL's own warp to degrees in
        // the other branch.
        std::vector<double> edges = c.bounds;
        if (!c.bounds.empty()) {
            std::vector<double> bounds = parseBounds(storeBoundsText(mapFolder() / "World.mbtiles"));
            ASSERT_EQ(bounds.size(), 4u);
            for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(bounds[i], c.bounds[i], 1e-6) << i;
        } else {
            // The source's edges in degrees as PROJ warps it.
            GDALDatasetH src = GDALOpen(tif.c_str(), GA_ReadOnly);
            ASSERT_NE(src, nullptr);
            OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
            OSRImportFromEPSG(srs, 4326);
            char* wkt = nullptr;
            OSRExportToWkt(srs, &wkt);
            // Nothing is resampled here: the virtual dataset serves just for its geotransform and
            // size. The null source system makes GDAL take the one stored in the file.
            GDALDatasetH warped = GDALAutoCreateWarpedVRT(src, nullptr, wkt, GRA_NearestNeighbour, 0.0, nullptr);
            CPLFree(wkt);
            OSRDestroySpatialReference(srs);
            ASSERT_NE(warped, nullptr);
            double t[6];
            ASSERT_EQ(GDALGetGeoTransform(warped, t), CE_None);
            edges = {t[0], t[3] + GDALGetRasterYSize(warped) * t[5], t[0] + GDALGetRasterXSize(warped) * t[1], t[3]};
            // The warped dataset reads from src, so it is closed first.
            GDALClose(warped);
            GDALClose(src);
        }
        expectGdalReadsStore(mapFolder() / "World.mbtiles", "World", level, edges);
    }
}

// A picture with a world file: degrees are placed, metres without a system go
// to the georeference dialog.
TEST_F(OwnMapImport, WorldFilePicturesArePlacedOnlyWhenTheyFitTheGlobe) {
    // Both pictures come without a system. An origin of -180, 90 with steps of 0.17578125 fits the
    // globe as degrees and leads to one question; 500000, 4000000 cannot be degrees, so no
    // question is asked and the dialog opens once, in mode 0.
    struct Case {
        const char* name;
        std::vector<double> transform;
        int askedCount;
        std::vector<int32_t> dialogModes;
    } cases[] = {
        {"degrees", {-180, 0.17578125, 0, 90, 0, -0.17578125}, 1, {}},
        {"metres", {500000, 10, 0, 4000000, 0, -10}, 0, {0}},
    };
    const char* options[] = {"WORLDFILE=YES", nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path png = root_ / "picture.png";
        makeRaster(png, {2048, 1024, 3, GDT_Byte, 0, c.transform}, patches({{1195, 398}}, {}), "PNG", options);
        // GDAL also writes the placement into this side file. With it gone, picture.wld is the one
        // place the importer can get the placement from.
        fs::remove(root_ / "picture.png.aux.xml");
        ASSERT_TRUE(fs::exists(root_ / "picture.wld"));
        ui_ = ScriptedUi{};
        // West, north, east, south and the two steps of a whole world. It is the same placement as
        // in the degrees case, so the same colour check holds whether the file or the dialog
        // placed the picture.
        ui_.dialogPlacement = {-180, 90, 180, -90, 0.17578125, -0.17578125};
        fs::remove_all(mapFolder());
        ASSERT_EQ(run(png), 0) << ui_.lastDetail;
        EXPECT_EQ(int(ui_.asked.size()), c.askedCount);
        EXPECT_EQ(ui_.dialogModes, c.dialogModes);
        expectColour(1, 30, 20, false, kRed, "red patch");
        expectGdalReadsStore(mapFolder() / "World.mbtiles", "World", 1);  // a whole world: no edges
    }
}

// A raster from 170E to 190E wraps onto the grid's first columns at every
// level; nothing is stored outside the grid.
TEST_F(OwnMapImport, RastersPastTheDateLineWrapAtEveryLevel) {
    // 1024 pixels of 20 / 1024 degrees run from 170 to 190, so half of the raster lies past 180
    // and belongs at -180 to -170. At level 3, with 16 columns of 22.5 degrees, that means column
    // 15 for the western half and column 0 for the eastern.
    fs::path tif = root_ / "dateline.tif";
    makeRaster(tif, {1024, 512, 3, GDT_Byte, 4326, {170, 20.0 / 1024, 0, 10, 0, -10.0 / 512}},
               [](int, int) { return kRed; });
    ASSERT_EQ(run(tif), 0) << ui_.lastDetail;
    imageLayerCount = 0;
    readMapDescriptions(programPath(description()).c_str(), 0);
    ASSERT_EQ(imageLayerCount, 1);
    int maxLevel = imageLayerList[0].maxLevel;
    ASSERT_GE(maxLevel, 3);
    MBTilesStore store(programPath(mapFolder() / "World.mbtiles").c_str(), u"World", 0, 0, 0, 0, 0, 0);
    for (int level = 0; level <= maxLevel; ++level) {
        expectColour(level, 179.9, 5, false, kRed, "west of the date line");
        expectColour(level, -179.9, 5, false, kRed, "east of the date line");
        std::vector<uint8_t> bytes;
        // The index of the first column outside the grid, where the part past 180 would land if it
        // were not wrapped: 2 at level 0, 16 at level 3.
        int columns = 2 << level;
        for (int r = 0; r < (1 << level); ++r)
            EXPECT_FALSE(store.readTile(level, columns, r, bytes) && !bytes.empty()) << level;
    }
    // Past the date line the store spans the whole turn of longitudes.
    expectGdalReadsStore(mapFolder() / "World.mbtiles", "World", maxLevel, {-180, 0, 180, 10});
}

// Refusals: a message (or the user's own No/Cancel), -1, and an old map of
// the same name left byte for byte.
TEST_F(OwnMapImport, RefusalsLeaveTheOldMapUntouched) {
    const std::vector<double> world = {-180, 0.17578125, 0, 90, 0, -0.17578125};
    // The old map is plain text and no real store, which is enough here: the importer has to leave
    // the files alone, and a comparison of bytes shows any write.
    fs::create_directories(mapFolder());
    std::ofstream(mapFolder() / "World.mbtiles") << "old store";
    fs::create_directories(description().parent_path());
    std::ofstream(description()) << "old description";
    const char* sparse[] = {"SPARSE_OK=TRUE", nullptr};

    // The columns separate the stages of a refusal. With read false the import must end before a
    // progress box opens, as for a wrong format or too little memory; with read true the raster
    // was being loaded or had been loaded. Warning 0 goes with a detail text that may not be
    // empty.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::u16string mapName;
        bool answer;
        int32_t dialogResult;
        int32_t warning;  // -1: none
        bool read;        // the raster was read (a loading progress box)
        const char* detail = nullptr;  // words the warning must hold
    } cases[] = {
        {"the user keeps the old map", [&](const fs::path& p) { makeRaster(p, {2048, 1024, 3, GDT_Byte, 4326, world}, {}); },
         u"World", false, 0, -1, false},
        {"truncated", [&](const fs::path& p) {
             makeRaster(p, {2048, 1024, 3, GDT_Byte, 4326, world}, {});
             // Half the file leaves the header in place but not all the pixels, so the raster
             // opens and the failure comes while it is read.
             fs::resize_file(p, fs::file_size(p) / 2);
         }, u"World", true, 0, 0, true},
        {"no georeference, dialog cancelled", [&](const fs::path& p) { makeRaster(p, {2048, 1024, 3, GDT_Byte, 0, {}}, {}); },
         u"World", true, 1, -1, true},
        {"one band", [&](const fs::path& p) { makeRaster(p, {2048, 1024, 1, GDT_Byte, 4326, world}, {}); },
         u"World", true, 0, kTextWrongFormat, false},
        {"UInt16", [&](const fs::path& p) { makeRaster(p, {2048, 1024, 3, GDT_UInt16, 4326, world}, {}); },
         u"World", true, 0, kTextWrongFormat, false},
        {"1023 x 4000", [&](const fs::path& p) { makeRaster(p, {1023, 4000, 3, GDT_Byte, 4326, {}}, {}); },
         u"World", true, 0, kTextMapTooSmall, false},
        {"1024 x 512 world has no level 1", [&](const fs::path& p) {
             // Large enough to pass the check on the size in pixels that stops the 1023 x 4000
             // raster, but with 360 / 1024 degrees a pixel it just fills the two 512-pixel tiles
             // of level 0. A world needs 2048 pixels across for level 1.
             makeRaster(p, {1024, 512, 3, GDT_Byte, 4326, {-180, 0.3515625, 0, 90, 0, -0.3515625}}, {});
         }, u"World", true, 0, kTextMapTooSmall, true},
        {"sparse 200000 x 100000", [&](const fs::path& p) {
             // SPARSE_OK leaves unwritten blocks out of the file, so a raster of 20 billion pixels
             // takes little room on the disk. The importer has to judge by the size the raster
             // declares and not by the size of the file.
             GDALAllRegister();
             GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), p.c_str(), 200000, 100000, 3, GDT_Byte,
                                          const_cast<char**>(sparse));
             ASSERT_NE(ds, nullptr);
             GDALClose(ds);
         }, u"World", true, 0, kTextNoMemory, false},
        {"a system PROJ cannot transform", [&](const fs::path& p) {
             // A local system has no tie to the earth, so there is no way from it to degrees. The
             // warning has to name the system, here "Shop floor", so that the user can see what
             // was in the file.
             RasterSpec spec{2048, 1024, 3, GDT_Byte, 0, {0, 1, 0, 0, 0, -1}};
             spec.wkt = "LOCAL_CS[\"Shop floor\",LOCAL_DATUM[\"Bench\",32767],UNIT[\"metre\",1],"
                        "AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";
             makeRaster(p, spec, {});
         }, u"World", true, 0, kTextWrongFormat, false, "Shop floor"},
        {"name ..", [&](const fs::path& p) { makeRaster(p, {2048, 1024, 3, GDT_Byte, 4326, world}, {}); },
         u"..", true, 0, kTextNotApplied, false},
        {"name with a separator", [&](const fs::path& p) { makeRaster(p, {2048, 1024, 3, GDT_Byte, 4326, world}, {}); },
         u"a/../World", true, 0, kTextNotApplied, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name, so no source or side file of an earlier case can take
        // part in a later one.
        fs::path tif = root_ / ("source" + std::to_string(n++) + ".tif");
        c.make(tif);
        ui_ = ScriptedUi{};
        ui_.answer = c.answer;
        ui_.dialogResult = c.dialogResult;
        request_.mapName = c.mapName;
        EXPECT_EQ(run(tif), -1);
        if (c.warning < 0) EXPECT_TRUE(ui_.warned.empty());
        else {
            ASSERT_EQ(ui_.warned.size(), 1u);
            EXPECT_EQ(ui_.warned[0], c.warning) << ui_.lastDetail;
        }
        if (c.warning == 0) { EXPECT_FALSE(ui_.lastDetail.empty()); }
        if (c.detail) { EXPECT_NE(ui_.lastDetail.find(c.detail), std::string::npos) << ui_.lastDetail; }
        EXPECT_EQ(ui_.opened > 0, c.read);
        EXPECT_EQ(readAll(mapFolder() / "World.mbtiles"), "old store");
        EXPECT_EQ(readAll(description()), "old description");
        std::vector<std::string> cacheEntries;
        // Just the old folder may be left in the cache: no working folder from an import that was
        // broken off, and none under the refused name.
        for (const auto& e : fs::directory_iterator(root_ / "cache")) cacheEntries.push_back(e.path().filename());
        EXPECT_EQ(cacheEntries, std::vector<std::string>{"World"});
    }
}

// Answering Yes replaces the old map only once the new one is complete.
TEST_F(OwnMapImport, YesReplacesTheOldMapWhenTheNewOneIsComplete) {
    fs::create_directories(mapFolder());
    // A file the importer does not write itself. Its absence afterwards shows that the old folder
    // was replaced as a whole and not filled up with new files.
    std::ofstream(mapFolder() / "stale.bin") << "old";
    fs::path tif = root_ / "world.tif";
    makeRaster(tif, {2048, 1024, 3, GDT_Byte, 4326, {-180, 0.17578125, 0, 90, 0, -0.17578125}}, {});
    ASSERT_EQ(run(tif), 0) << ui_.lastDetail;
    // The order counts: the question about the existing name comes before the one about the file's
    // coordinates.
    EXPECT_EQ(ui_.asked, (std::vector<int32_t>{kTextMapNameExists, kTextUseFileCoordinates}));
    EXPECT_FALSE(fs::exists(mapFolder() / "stale.bin"));
    EXPECT_TRUE(fs::exists(mapFolder() / "World.mbtiles"));
    expectGdalReadsStore(mapFolder() / "World.mbtiles", "World", 1);
}

// Imports for the flat-map view: no question and no dialog; the raster tiled
// over longitudes 0 to 1 and latitudes 0 to its height in flat-map units,
// the edges in degrees handed to the project and written to the description.
TEST_F(OwnMapImport, FlatMapImportsPlaceTheRasterInFlatMapUnits) {
    // Half the width of the Web-Mercator plane in metres. X and Y take degrees to that plane, and
    // mercatorLat goes back with 111319.49 = kHalf / 180 metres to a degree.
    constexpr double kHalf = 20037508.342789244;
    auto X = [](double lon) { return lon * kHalf / 180.0; };
    auto Y = [](double lat) { return std::log(std::tan((90.0 + lat) * M_PI / 360.0)) / 0.017453292519943295 * kHalf / 180.0; };
    auto mercatorLat = [](double y) { return std::atan(std::exp(y / 111319.490778 * M_PI / 180.0)) * 360.0 / M_PI - 90.0; };
    struct Case {
        const char* name;
        int epsg;
        std::vector<double> transform;
        // maxY is the raster's height over its width on the Mercator plane. For 20 degrees by
        // latitudes 40 to 50 that is about 0.71, not the 0.5 of its pixels. The Web-Mercator and
        // unplaced rasters keep 512 / 1024 = 0.5. The world is cut at latitude 85.05, where the
        // plane is square, which gives 1; at 90 Y would be infinite.
        double west, south, east, north, maxY;
        int mercator;
    } cases[] = {
        {"degrees", 4326, {0, 20.0 / 1024, 0, 50, 0, -10.0 / 512}, 0, 40, 20, 50,
         std::fabs(Y(50) - Y(40)) / std::fabs(X(20) - X(0)), 0},
        {"Web-Mercator", 3857, {0, 1000, 0, 5000000, 0, -1000}, 0, mercatorLat(5000000 - 512000), 1024000 / kHalf * 180,
         mercatorLat(5000000), 0.5, 1},
        {"no georeference", 0, {}, 0, 0, 0, 0, 0.5, 0},
        // A world in degrees reaches the poles: its height stays finite.
        {"world in degrees", 4326, {-180, 360.0 / 1024, 0, 90, 0, -180.0 / 512}, -180, -90, 180, 90,
         std::fabs(Y(85.05112877980659) - Y(-85.05112877980659)) / std::fabs(X(180) - X(-180)), 0},
    };
    request_.flatMap = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path tif = root_ / "flat.tif";
        makeRaster(tif, {1024, 512, 3, GDT_Byte, c.epsg, c.transform}, [](int, int) { return kRed; });
        ui_ = ScriptedUi{};
        fs::remove_all(mapFolder());
        ASSERT_EQ(run(tif), 0) << ui_.lastDetail;
        EXPECT_TRUE(ui_.asked.empty());
        EXPECT_TRUE(ui_.dialogModes.empty());
        ASSERT_EQ(ui_.flatMaps.size(), 1u);
        const FlatMapImport& f = ui_.flatMaps[0];
        // The extent is in flat-map units and geoBounds in degrees of the source, both in the
        // order west, south, east, north. Without a georeference geoBounds is zero throughout.
        EXPECT_EQ(f.extent[0], 0);
        EXPECT_EQ(f.extent[1], 0);
        EXPECT_EQ(f.extent[2], 1);
        EXPECT_NEAR(f.extent[3], c.maxY, 1e-12);
        EXPECT_NEAR(f.geoBounds[0], c.west, 1e-9);
        EXPECT_NEAR(f.geoBounds[1], c.south, 1e-9);
        EXPECT_NEAR(f.geoBounds[2], c.east, 1e-9);
        EXPECT_NEAR(f.geoBounds[3], c.north, 1e-9);
        EXPECT_EQ(f.mercator, c.mercator);

        imageLayerCount = 0;
        readMapDescriptions(programPath(description()).c_str(), 0);
        ASSERT_EQ(imageLayerCount, 1);
        const MapDescription& d = imageLayerList[0];
        EXPECT_EQ(d.Simple, 1);
        // Mode is 1 for the Web-Mercator source as well, where an ordinary import gives 3:
        // flat-map units are laid on the geographic grid whatever the source was. The colour below
        // is therefore sampled with mercator false.
        EXPECT_EQ(d.Mode, 1);
        EXPECT_EQ(d.MapMinLon, 0);
        EXPECT_EQ(d.MapMaxLon, 1);
        EXPECT_NEAR(d.MapMaxLat, c.maxY, 1e-8);
        // The fields ending in OriGPS keep the source's edges in degrees, while MapMinLon,
        // MapMaxLon and MapMaxLat hold flat-map units. The tolerance is wider than for the values
        // handed to the UI because these have been written to the description and read back.
        EXPECT_NEAR(d.MapMinLonOriGPS, c.west, 1e-8);
        EXPECT_NEAR(d.MapMaxLatOriGPS, c.north, 1e-8);
        EXPECT_EQ(d.Mercator, c.mercator);
        // The middle of the placed raster, which is red throughout, so the check holds at whatever
        // level is the finest.
        expectColour(d.maxLevel, 0.5, c.maxY / 2, false, kRed, "the raster in flat-map units");
        expectGdalReadsStore(mapFolder() / "World.mbtiles", "World", d.maxLevel, {0, 0, 1, c.maxY});
    }
}

}  // namespace
