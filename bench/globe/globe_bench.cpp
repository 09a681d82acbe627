// Terrain clamping of the globe beside its floor: clampPointsToTerrain on
// 10,000 world points, against terrainHeightAt plus the two ellipsoid
// conversions done by hand on the same points (the least the clamp can cost).
// The heights come from 8 x 8 synthetic elevation tiles loaded once.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "globe/earth.h"
#include "maps/maps.h"

namespace {

// Times two ways of setting the same count of points to terrain height. A CacheScope at the top of
// each benchmark installs benchLoader, which computes its samples, and worldPoints scatters points
// over that block of tiles from a fixed seed. Both ways overwrite the points in place, so each
// timed pass first copies them back from source, and both rows carry the cost of that copy.
constexpr int kPoints = 10000;
constexpr int kFirstColumn = 1024, kFirstRow = 400, kTilesAcross = 8;

ElevationLoad benchLoader(int, int column, int storeRow, uint16_t* samples) {
    // storeRow runs opposite to kFirstRow, so it is flipped: storeRow = rows - 1 - 400 gives row
    // 400, the block's first, and oy = 0.
    const int row = elevationTileCache.rows - 1 - storeRow;
    // Offsets of 256 per tile carry one ramp across tile borders: the second column starts at 256
    // * 37 % 3000 = 472.
    const int ox = (column - kFirstColumn) * 256, oy = (row - kFirstRow) * 256;
    for (int y = 0; y < kElevationSamples; ++y)
        for (int x = 0; x < kElevationSamples; ++x)
            samples[y * kElevationSamples + x] = uint16_t(((ox + x) * 37 + (oy + y) * 91) % 3000);
    return ElevationLoad::Loaded;
}

// World points above the cached block, at random heights.
std::vector<osg::Vec3d> worldPoints(const osg::EllipsoidModel& e) {
    std::mt19937 rng(11);
    const double span = kTilesAcross * elevationTileCache.tileDegrees;
    const double west = kFirstColumn * elevationTileCache.tileDegrees - 180.0;
    // Rows count south from the pole, while columns count east from 180 degrees west.
    const double north = 90.0 - kFirstRow * elevationTileCache.tileDegrees;
    std::uniform_real_distribution<double> u(0.001, span - 0.001), h(-500.0, 9000.0);
    std::vector<osg::Vec3d> pts(kPoints);
    for (osg::Vec3d& p : pts)
        e.convertLatLongHeightToXYZ(osg::DegreesToRadians(north - u(rng)), osg::DegreesToRadians(west + u(rng)), h(rng),
                                    p.x(), p.y(), p.z());
    return pts;
}

struct CacheScope {
    CacheScope() {
        initElevationCache(nullptr);
        setElevationTileLoader(benchLoader);
        elevationInputs.terrainRelief = 1;
    }
    ~CacheScope() {
        setElevationTileLoader(nullptr);
        releaseElevationCache();
    }
};

void BM_ClampPointsToTerrain(benchmark::State& state) {
    // Declared first so that it is destroyed last, after the Earth that uses the cache.
    CacheScope cache;
    KST::Earth earth{geo::MapNodeOptions{}};
    const std::vector<osg::Vec3d> source = worldPoints(*earth.ellipsoid);
    std::vector<osg::Vec3d> pts = source;
    earth.clampPointsToTerrain(pts);  // loads every tile once
    for (auto _ : state) {
        pts = source;
        earth.clampPointsToTerrain(pts);
        benchmark::DoNotOptimize(pts.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_ClampPointsToTerrain)->Unit(benchmark::kMicrosecond);

void BM_HeightsAndConversionsFloor(benchmark::State& state) {
    CacheScope cache;
    osg::ref_ptr<osg::EllipsoidModel> e = new osg::EllipsoidModel;
    const std::vector<osg::Vec3d> source = worldPoints(*e);
    std::vector<osg::Vec3d> pts = source;
    for (auto _ : state) {
        pts = source;
        for (osg::Vec3d& p : pts) {
            double lat, lon, h;
            e->convertXYZToLatLongHeight(p.x(), p.y(), p.z(), lat, lon, h);
            // The height from the first conversion is replaced here. This call takes degrees,
            // longitude first; the conversions take radians, latitude first.
            h = terrainHeightAt(osg::RadiansToDegrees(lon), osg::RadiansToDegrees(lat));
            e->convertLatLongHeightToXYZ(lat, lon, h, p.x(), p.y(), p.z());
        }
        benchmark::DoNotOptimize(pts.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}
BENCHMARK(BM_HeightsAndConversionsFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
