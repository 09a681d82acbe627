// The demo stores made at build time: the base map through geo's MBTiles tile
// source, the elevation through the registry file and the elevation cache.
#include "tools/demo_data/demo_terrain.h"

#include "geo/geo.h"
#include "maps/maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path buildDir() {
    const char* d = std::getenv("KST_BINARY_DIR");
    return d ? fs::path(d) : fs::path();
}

// RGB of the base map at a place, through the tile source at level 1.
struct Rgb {
    int r, g, b;
};
Rgb baseMapColour(geo::TileSource& source, double lonDeg, double latDeg) {
    const double tileDeg = 90.0;  // level 1: 4 x 2 tiles
    geo::TileKey key{1, uint32_t((lonDeg + 180.0) / tileDeg), uint32_t((90.0 - latDeg) / tileDeg)};
    geo::TileImage img;
    EXPECT_EQ(source.createImage(key, img), geo::TileStatus::Ok);
    if (img.width != 512 || img.height != 512) return {-1, -1, -1};
    int u = int(std::fmod(lonDeg + 180.0, tileDeg) / tileDeg * 512);
    int v = int(std::fmod(90.0 - latDeg, tileDeg) / tileDeg * 512);
    const uint8_t* p = &img.rgba[(size_t(v) * 512 + size_t(u)) * 4];
    EXPECT_EQ(p[3], 255);
    return {p[0], p[1], p[2]};
}

TEST(DemoData, BaseMapIsAGeodeticJxlStoreWithTheWorldPicture) {
    fs::path file = buildDir() / "data/maps/BlueMarble/BlueMarble.mbtiles";
    ASSERT_TRUE(fs::exists(file)) << file;
    geo::MBTilesTileSourceOptions opt;
    opt.url() = file.string();
    opt.profile() = "global-geodetic";
    std::unique_ptr<geo::TileSource> source = geo::createTileSource(opt);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->open(), geo::TileStatus::Ok);
    EXPECT_EQ(source->profile().kind, geo::ProfileKind::GlobalGeodetic);
    EXPECT_EQ(source->format(), "jxl");
    EXPECT_EQ(source->minLevel(), 0u);
    EXPECT_EQ(source->maxLevel(), 1u);
    // Every tile of both levels is there, none beyond.
    std::vector<uint8_t> bytes;
    for (uint32_t level = 0; level <= 2; ++level)
        for (uint32_t y = 0; y < (1u << level); ++y)
            for (uint32_t x = 0; x < (2u << level); ++x)
                EXPECT_EQ(source->readTileBytes({level, x, y}, bytes),
                          level <= 1 ? geo::TileStatus::Ok : geo::TileStatus::Missing)
                    << level << "/" << x << "/" << y;

    struct Place {
        const char* name;
        double lonDeg, latDeg;
        bool sand;  // else deep sea
    };
    const Place places[] = {
        {"Sahara (Algeria)", 5.0, 24.0, true},    {"Arabian desert", 47.0, 21.0, true},
        {"central Australia", 132.0, -25.0, true}, {"mid-Pacific", -150.0, -10.0, false},
        {"south Atlantic", -20.0, -30.0, false},   {"Indian Ocean", 80.0, -25.0, false},
    };
    for (const Place& p : places) {
        Rgb c = baseMapColour(*source, p.lonDeg, p.latDeg);
        if (p.sand) {
            EXPECT_GT(c.r, c.b + 30) << p.name;
            EXPECT_GT(c.r, 100) << p.name;
        } else {
            EXPECT_GT(c.b, c.r + 20) << p.name;
            EXPECT_LT(c.r, 80) << p.name;
        }
    }
    // Level 0 is the shrunken level 1: the same place keeps its character.
    geo::TileImage world;
    ASSERT_EQ(source->createImage({0, 0, 0}, world), geo::TileStatus::Ok);
    const uint8_t* pacific = &world.rgba[(size_t(256 + 28) * 512 + size_t(85)) * 4];  // 150 W, 10 S
    EXPECT_GT(pacific[2], pacific[0] + 20);
}

TEST(DemoData, ElevationStoreGivesTheSyntheticHeights) {
    fs::path registry = buildDir() / "registry.ini";
    ASSERT_TRUE(fs::exists(registry));
    ::setenv("KST_REGISTRY", registry.c_str(), 1);
    MBTilesStore* store = openElevationStore();
    ASSERT_NE(store, nullptr);
    initElevationCache(store);
    elevationInputs = ElevationInputs();
    elevationInputs.terrainRelief = 1;

    struct Point {
        double lonDeg, latDeg, heightM;
    };
    const Point points[] = {
        {10.546875, 45.703125, demo_terrain::kMainPeakHeightM},  // the summit, on a sample
        {10.2, 46.0, 1200.0},                                    // the lower peak
        {10.546875 + 0.3, 45.703125, demo_terrain::heightM(10.846875, 45.703125)},  // half way down
        {10.0, 45.2, 0.0},                                        // inside the block, off the slopes
        {-150.0, -10.0, 0.0},                                     // no tile: sea level
    };
    for (const Point& p : points) {
        EXPECT_NEAR(terrainHeightAt(p.lonDeg, p.latDeg), p.heightM, 2.0) << p.lonDeg << ", " << p.latDeg;
        EXPECT_NEAR(demo_terrain::heightM(p.lonDeg, p.latDeg), p.heightM, 1e-9);
    }
    // The exaggeration scales what the store gives.
    elevationInputs.heightExaggeration = 200;
    EXPECT_NEAR(terrainHeightAt(10.546875, 45.703125), 2 * demo_terrain::kMainPeakHeightM, 4.0);

    releaseElevationCache();
    elevationInputs = ElevationInputs();
    delete store;
    ::unsetenv("KST_REGISTRY");
}

}  // namespace
