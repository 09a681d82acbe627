// Terrain options of both engine variants, map-node options, and the quadtree
// arithmetic (child keys, vertex counts, skirts, split size, colours).
#include "geo/geo.h"

#include <gtest/gtest.h>

namespace {

// Each option travels as text in a Config, so a renamed key or a changed number format breaks the
// round trip here.
TEST(TerrainOptions, KeysTheQualityTableSetsRoundTrip) {
    geo::MPTerrainEngineOptions mp;
    EXPECT_EQ(mp.driver().get(), "mp");
    EXPECT_EQ(mp.tileSize().get(), 17);
    // Reading an option gives its default, 17, without marking it as set.
    EXPECT_FALSE(mp.tileSize().isSet());
    mp.tileSize() = 31;
    mp.enableLighting() = false;
    mp.enableBlending() = false;
    mp.minTileRangeFactor() = 4.0f;
    mp.skirtRatio() = 0.0f;
    mp.normalizeEdges() = false;
    geo::Config c = mp.getConfig();
    // The vector comparison fixes the order of the keys as well as their names. The driver is
    // written although nothing assigned it.
    EXPECT_EQ(c.childKeys(), (std::vector<std::string>{"driver", "tile_size", "lighting", "blending",
                                                       "min_tile_range_factor", "skirt_ratio", "normalize_edges"}));
    EXPECT_EQ(c.childValue("lighting"), "false");
    EXPECT_EQ(c.childValue("min_tile_range_factor"), "4");
    geo::MPTerrainEngineOptions back(c);
    EXPECT_EQ(back.tileSize().get(), 31);
    EXPECT_FALSE(back.enableBlending().get());
    EXPECT_FLOAT_EQ(back.skirtRatio().get(), 0.0f);

    geo::RexTerrainEngineOptions rex;
    rex.tileSize() = 65;
    rex.color() = std::string("#ffffffff");
    rex.progressive() = true;
    rex.mergesPerFrame() = 20u;
    // An explicit zero must be written out as "0" and not dropped as if it were unset.
    rex.expirationThreshold() = 0u;
    rex.gpuTessellation() = false;
    rex.morphTerrain() = true;
    rex.morphImagery() = true;
    rex.normalMaps() = true;
    geo::Config r = rex.getConfig();
    EXPECT_EQ(r.childValue("driver"), "rex");
    EXPECT_EQ(r.childValue("merges_per_frame"), "20");
    EXPECT_EQ(r.childValue("expiration_threshold"), "0");
    geo::RexTerrainEngineOptions rback(r);
    EXPECT_TRUE(rback.normalMaps().get());
    EXPECT_EQ(rback.tileSize().get(), 65);

    // Map-node options keep the terrain options under "terrain" and give the
    // variant back by its driver.
    geo::MapNodeOptions mno;
    EXPECT_EQ(mno.getTerrainOptions().driver().get(), "mp");
    mno.setTerrainOptions(rex);
    geo::TerrainOptions t = mno.getTerrainOptions();
    EXPECT_EQ(t.driver().get(), "rex");
    EXPECT_EQ(t.tileSize().get(), 65);
    // The merge count is specific to the rex variant, so it must survive in the Config of the
    // plain TerrainOptions for the variant to be rebuilt from it.
    EXPECT_EQ(geo::RexTerrainEngineOptions(t.getConfig()).mergesPerFrame().get(), 20u);
    mno.setTerrainOptions(mp);
    EXPECT_EQ(mno.getTerrainOptions().driver().get(), "mp");
    // Setting the options a second time replaces the first set: one "terrain" child remains, not
    // two.
    EXPECT_EQ(mno.getConfig().childKeys(), (std::vector<std::string>{"terrain"}));
}

TEST(TerrainTiles, ArithmeticTable) {
    EXPECT_EQ(geo::childTileKey({0, 1, 0}, 0).x, 2u);
    // A child doubles its parent's x and y, and quadrant 3 adds one to both: x = 2 * 5 + 1 = 11, y
    // = 2 * 2 + 1 = 5, one level down.
    const geo::TileKey k = geo::childTileKey({3, 5, 2}, 3);
    EXPECT_EQ(k.level, 4u);
    EXPECT_EQ(k.x, 11u);
    EXPECT_EQ(k.y, 5u);

    // An even 16 becomes 17, 1 is raised to 5 and 1000 is cut to 129, while 31 passes unchanged.
    struct { int option, vertices; } sizes[] = {{17, 17}, {31, 31}, {65, 65}, {16, 17}, {1, 5}, {1000, 129}};
    for (const auto& s : sizes) EXPECT_EQ(geo::terrainTileVertices(s.option), s.vertices) << s.option;

    // A ratio of zero still gives a skirt, at the minimum ratio.
    EXPECT_DOUBLE_EQ(geo::tileSkirtDepthM(1000.0, 0.0), 1000.0 * geo::kMinSkirtRatio);
    EXPECT_DOUBLE_EQ(geo::tileSkirtDepthM(1000.0, 0.05), 50.0);
    // 17 vertices a side make 16 cells, hence the factor 16.
    EXPECT_DOUBLE_EQ(geo::tileSplitPixels(17, 7.0), 16 * geo::kTileCellPixels);
    EXPECT_GT(geo::tileSplitPixels(17, 4.0), geo::tileSplitPixels(17, 7.0));  // low quality refines later

    float rgba[4] = {0, 0, 0, 0};
    // Alpha comes last: hex 80 is 128 for green and hex 40 is 64 for alpha.
    EXPECT_TRUE(geo::parseTerrainColor("#ff800040", rgba));
    EXPECT_FLOAT_EQ(rgba[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(rgba[3], 64 / 255.0f);
    // The leading # is required, and a digit that is not hexadecimal rejects the string.
    EXPECT_FALSE(geo::parseTerrainColor("ff8000", rgba));
    EXPECT_FALSE(geo::parseTerrainColor("#ff80zz", rgba));
}

}  // namespace
