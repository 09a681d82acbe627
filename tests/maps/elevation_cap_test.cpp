// The elevation cache at its real cap: the 4,097th distinct tile reuses the
// least recently used record. 4,096 tiles hold about 541 MB of samples, so
// this is a long test (ctest -L long).
#include "maps/maps.h"

#include <gtest/gtest.h>

namespace {

ElevationLoad flatLoader(int, int column, int, uint16_t* samples) {
    for (int i = 0; i < kElevationSamples * kElevationSamples; ++i) samples[i] = uint16_t(column);
    return ElevationLoad::Loaded;
}

TEST(ElevationCap, TheTile4097ReusesTheLeastRecentlyUsed) {
    initElevationCache(nullptr);
    setElevationTileLoader(flatLoader);
    elevationInputs.terrainRelief = 1;
    const double d = elevationTileCache.tileDegrees;
    auto cellOf = [](int i) { return elevationTileCache.grid[size_t(i % 2048) * 1024 + size_t(i / 2048)]; };
    auto load = [d](int i) { return fetchElevationTile((i % 2048) * d + d / 2, (i / 2048) * d + d / 2); };
    for (int i = 0; i < elevationTileCap; ++i) ASSERT_NE(load(i), nullptr) << i;
    EXPECT_EQ(elevationTileCache.count, 4096);
    ElevationTile* oldest = cellOf(0);
    EXPECT_EQ(load(4096), oldest);
    EXPECT_EQ(elevationTileCache.count, 4096);
    EXPECT_EQ(cellOf(0), nullptr);
    EXPECT_EQ(cellOf(4096), oldest);
    EXPECT_EQ(terrainHeightAt(1 * d - 180 + d / 2, 90 - d / 2), 1.0);  // tile 1 still there
    setElevationTileLoader(nullptr);
    releaseElevationCache();
}

}  // namespace
