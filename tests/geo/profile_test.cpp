// Tiling profiles: tile counts, tile extents and Web-Mercator conversions.
#include "geo/geo.h"

#include <gtest/gtest.h>

namespace {

// The geodetic profile starts with 2 x 1 tiles and the Mercator one with 1 x 1; both counts double
// with each level. Level 10 geodetic is therefore 2 * 1024 = 2048 wide and 1024 high.
TEST(Profile, TileCountsPerLevel) {
    struct Case {
        geo::ProfileKind kind;
        uint32_t level, wide, high;
    } cases[] = {
        {geo::ProfileKind::GlobalGeodetic, 0, 2, 1},
        {geo::ProfileKind::GlobalGeodetic, 1, 4, 2},
        {geo::ProfileKind::GlobalGeodetic, 10, 2048, 1024},
        {geo::ProfileKind::SphericalMercator, 0, 1, 1},
        {geo::ProfileKind::SphericalMercator, 3, 8, 8},
    };
    for (const auto& c : cases) {
        const geo::Profile& p = geo::profileOf(c.kind);
        EXPECT_EQ(geo::tilesWide(p, c.level), c.wide) << p.name << " " << c.level;
        EXPECT_EQ(geo::tilesHigh(p, c.level), c.high) << p.name << " " << c.level;
    }
}

// Keys are level, column, row, with row 0 at the north edge. At level 10 a tile is 180 / 1024 =
// 0.17578125 degrees high, so row 511 ends at 90 - 512 * 0.17578125 = 0, the equator.
TEST(Profile, TileExtentsCountRowsFromTheNorth) {
    const geo::Profile& g = geo::profileOf(geo::ProfileKind::GlobalGeodetic);
    struct Case {
        geo::TileKey key;
        geo::Extent e;
    } cases[] = {
        {{0, 0, 0}, {-180, -90, 0, 90}},
        {{0, 1, 0}, {0, -90, 180, 90}},
        {{1, 3, 1}, {90, -90, 180, 0}},
        {{10, 1024, 511}, {0, 0, 0.17578125, 0.17578125}},
    };
    for (const auto& c : cases) {
        geo::Extent e = geo::tileExtent(g, c.key);
        EXPECT_DOUBLE_EQ(e.xMin, c.e.xMin);
        EXPECT_DOUBLE_EQ(e.yMin, c.e.yMin);
        EXPECT_DOUBLE_EQ(e.xMax, c.e.xMax);
        EXPECT_DOUBLE_EQ(e.yMax, c.e.yMax);
    }
    // Level 0 has columns 0 and 1 only, and level 1 has rows 0 and 1 only, so both keys are one
    // past the end.
    EXPECT_FALSE(geo::keyInProfile(g, {0, 2, 0}));
    EXPECT_FALSE(geo::keyInProfile(g, {1, 0, 2}));
    EXPECT_TRUE(geo::keyInProfile(g, {1, 3, 1}));
}

TEST(Profile, NamesAndAliases) {
    struct Case {
        const char* name;
        const geo::Profile* p;
    } cases[] = {
        {"global-geodetic", &geo::profileOf(geo::ProfileKind::GlobalGeodetic)},
        {"EPSG:4326", &geo::profileOf(geo::ProfileKind::GlobalGeodetic)},
        {"spherical-mercator", &geo::profileOf(geo::ProfileKind::SphericalMercator)},
        {"epsg:900913", &geo::profileOf(geo::ProfileKind::SphericalMercator)},
        {"plate-carree", nullptr},
        {"", nullptr},
    };
    // Profiles are compared by address: an alias must lead to the same object that profileOf
    // returns, and an unknown name to null.
    for (const auto& c : cases) EXPECT_EQ(geo::profileByName(c.name), c.p) << c.name;
}

TEST(Mercator, ConversionsRoundTripAndStopAtTheSquare) {
    double x, y, lon, lat;
    // At this latitude the projected y equals the half width, which makes the map square.
    geo::mercatorFromLonLat(180, 85.0511287798066, x, y);
    EXPECT_NEAR(x, geo::kMercatorHalfM, 1e-6);
    EXPECT_NEAR(y, geo::kMercatorHalfM, 1e-3);
    geo::mercatorFromLonLat(10, 89.9, x, y);  // beyond the square: held at its edge
    EXPECT_NEAR(y, geo::kMercatorHalfM, 1e-3);
    // A point well inside the square has to survive the trip there and back unchanged.
    geo::mercatorFromLonLat(-73.5, 45.25, x, y);
    geo::lonLatFromMercator(x, y, lon, lat);
    EXPECT_NEAR(lon, -73.5, 1e-9);
    EXPECT_NEAR(lat, 45.25, 1e-9);
}

}  // namespace
