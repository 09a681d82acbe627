// The demo land mask made at build time from the GSHHG coastlines: the
// rasterizer's levels at known places, and the store the map layers read
// (global-geodetic JPEG XL tiles through geo's MBTiles source), white over
// land and black over seas and lakes.
#include "tools/demo_data/gshhg_mask.h"

#include "geo/geo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Place {
    const char* name;
    double latDeg, lonDeg;
    int level;   // 0 sea, 1 land, 2 lake
};
const Place kPlaces[] = {
    {"mid-Atlantic", 30.0, -40.0, 0},     {"mid-Pacific", 0.0, -150.0, 0},    {"Hudson Bay", 60.0, -85.0, 0},
    {"Mediterranean", 35.0, 18.0, 0},     {"Sahara", 23.0, 10.0, 1},          {"central Australia", -25.0, 135.0, 1},
    {"Iceland", 65.0, -18.0, 1},          {"Antarctica", -80.0, 0.0, 1},      {"Siberia", 60.0, 100.0, 1},
    {"Amazonia", -5.0, -60.0, 1},         {"Caspian Sea", 42.0, 50.5, 2},     {"Lake Victoria", -1.0, 33.0, 2},
};

fs::path buildDir() {
    const char* d = std::getenv("KST_BINARY_DIR");
    return d ? fs::path(d) : fs::path();
}

TEST(LandMask, ShorelineLevelsAtKnownPlaces) {
    const std::string shores = KST_GSHHG_SHORES;
    std::vector<uint8_t> levels;
    std::string error;
    ASSERT_TRUE(gshhg::rasterizeLevels(shores, 1440, 720, levels, error)) << error;
    for (const Place& p : kPlaces) {
        const int x = int((p.lonDeg + 180.0) / 360.0 * 1440), y = int((90.0 - p.latDeg) / 180.0 * 720);
        EXPECT_EQ(levels[size_t(y) * 1440 + size_t(x)], p.level) << p.name;
    }
    // Land is about 29 % of the surface (cells weighted by the cosine of their latitude).
    double land = 0, all = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1440; ++x) {
            const double w = std::cos((90.0 - (y + 0.5) / 4.0) * M_PI / 180.0);
            all += w;
            if (gshhg::isLandLevel(levels[size_t(y) * 1440 + size_t(x)])) land += w;
        }
    EXPECT_NEAR(land / all, 0.29, 0.02);
    // The share of land of a cell is the mean of the levels of its 2 x 2
    // points, which are the cells of the raster twice as fine.
    std::vector<uint8_t> cover;
    ASSERT_TRUE(gshhg::rasterizeLandCover(shores, 720, 360, 2, cover, error)) << error;
    int coast = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 720; ++x) {
            int land = 0;
            for (int k = 0; k < 4; ++k)
                land += gshhg::isLandLevel(levels[size_t(2 * y + k / 2) * 1440 + size_t(2 * x + k % 2)]) ? 1 : 0;
            ASSERT_EQ(cover[size_t(y) * 720 + size_t(x)], (land * 255 + 2) / 4) << x << ", " << y;
            coast += land == 1 || land == 2 || land == 3;
        }
    EXPECT_GT(coast, 1000) << "no cell is part land, part water";
    // What is not a binned shoreline file is refused with a reason.
    EXPECT_FALSE(gshhg::rasterizeLevels((buildDir() / "registry.ini").string(), 64, 32, levels, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(gshhg::rasterizeLandCover((buildDir() / "registry.ini").string(), 64, 32, 2, cover, error));
    EXPECT_FALSE(error.empty());
}

TEST(LandMask, StoreIsWhiteOverLandAndBlackOverWater) {
    geo::MBTilesTileSourceOptions opt;
    opt.url() = (buildDir() / "data/maps/LandMask/LandMask.mbtiles").string();
    opt.profile() = "global-geodetic";
    std::unique_ptr<geo::TileSource> source = geo::createTileSource(opt);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->open(), geo::TileStatus::Ok);
    EXPECT_EQ(source->format(), "jxl");
    ASSERT_EQ(source->maxLevel(), 4u);   // 16384 x 8192 cells in 512-pixel tiles
    const double tileDeg = 11.25;
    for (const Place& p : kPlaces) {
        geo::TileImage img;
        const geo::TileKey key{4, uint32_t((p.lonDeg + 180.0) / tileDeg), uint32_t((90.0 - p.latDeg) / tileDeg)};
        ASSERT_EQ(source->createImage(key, img), geo::TileStatus::Ok) << p.name;
        const int u = int(std::fmod(p.lonDeg + 180.0, tileDeg) / tileDeg * 512);
        const int v = int(std::fmod(90.0 - p.latDeg, tileDeg) / tileDeg * 512);
        const uint8_t* px = &img.rgba[(size_t(v) * 512 + size_t(u)) * 4];
        if (gshhg::isLandLevel(uint8_t(p.level)))
            EXPECT_GT(px[0], 200) << p.name;
        else
            EXPECT_LT(px[0], 55) << p.name;
    }
}

}  // namespace
