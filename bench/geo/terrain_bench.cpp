// Terrain frame times at 1280 x 720 under Xvfb/llvmpipe, tiles settled: a
// whole-globe view and a low view over the demo mountains, each beside a
// plain sphere mesh of the same triangle count and one of 364k triangles
// (what the first terrain engine drew in the low view), drawn in the same
// run; and tiles built per second on one thread and on every core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Texture2D>

#include "geo/geo.h"
#include "tests/geo/terrain_views.h"

namespace {

constexpr unsigned kEarlierLowViewTriangles = 364000;

// A UV sphere of about `triangles` triangles with the polar radius (the low
// view's eye stays outside it). `textured`: the sphere also shows a 2048 x
// 1024 picture (the demo base map's size) through a mipmapped texture,
// sampled as the terrain samples its layers (trilinear, clamped to the edge).
osg::ref_ptr<osg::Node> sphereOfTriangles(unsigned triangles, bool textured = false) {
    const int rings = std::max(4, int(std::sqrt(triangles / 4.0)));
    const int segments = std::max(8, int(triangles / (2.0 * rings)));
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array, n = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const double lat = M_PI * (double(r) / rings - 0.5), lon = 2 * M_PI * s / segments;
            osg::Vec3 d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
            v->push_back(d * osg::WGS_84_RADIUS_POLAR);
            n->push_back(d);
            tc->push_back(osg::Vec2(float(s) / segments, float(r) / rings));
        }
    osg::ref_ptr<osg::DrawElementsUInt> tri = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const unsigned a = r * (segments + 1) + s, b = a + segments + 1;
            for (unsigned i : {a, a + 1, b + 1, a, b + 1, b}) tri->push_back(i);
        }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setUseDisplayList(false);
    g->setUseVertexBufferObjects(true);
    g->setVertexArray(v.get());
    g->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
    g->addPrimitiveSet(tri.get());
    if (textured) {
        osg::ref_ptr<osg::Image> picture = new osg::Image;
        picture->allocateImage(2048, 1024, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        unsigned char* p = picture->data();
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 2048; ++x, p += 4)
                p[0] = uint8_t(x ^ y), p[1] = uint8_t(x * 3 + y), p[2] = uint8_t(y * 5), p[3] = 255;
        osg::ref_ptr<osg::Texture2D> t = new osg::Texture2D(picture.get());
        t->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
        t->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
        t->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
        t->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
        g->setTexCoordArray(0, tc.get(), osg::Array::BIND_PER_VERTEX);
        g->getOrCreateStateSet()->setTextureAttributeAndModes(0, t.get(), osg::StateAttribute::ON);
    }
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    return geode;
}

// One context for the whole run: programs cached by the shader composition
// belong to the context they were linked in.
kst_test::ViewScene& sharedScene() {
    static kst_test::ViewScene scene;
    return scene;
}

double msPerFrame(kst_test::ViewScene& s, int frames) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) s.viewer.frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
}

void benchTerrain(benchmark::State& state, kst_test::GlobeView view) {
    osg::ref_ptr<geo::MapNode> mapNode = kst_test::demoMapNode(KST_DEMO_MAPS);
    kst_test::ViewScene& s = sharedScene();
    if (!s.gc) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    s.viewer.setSceneData(mapNode.get());
    s.lookAt(*mapNode->getEllipsoidModel(), view);
    s.settle();
    s.viewer.frame();
    const unsigned triangles = s.drawnTriangles();
    for (auto _ : state) s.viewer.frame();
    state.counters["triangles"] = triangles;
    state.counters["tiles_built"] = mapNode->getTerrainEngine()->tilesBuilt();

    // The floors: plain spheres in the same view, of the same triangle count
    // and of the earlier engine's low-view count; and the same-count sphere
    // showing a picture of the base map's size (what drawing the base map
    // alone costs on a plain mesh).
    struct Floor {
        unsigned count;
        bool textured;
        const char* name;
    };
    for (const Floor& f : {Floor{triangles, false, "sphere_same_ms"},
                           Floor{kEarlierLowViewTriangles, false, "sphere_364k_ms"},
                           Floor{triangles, true, "sphere_same_textured_ms"}}) {
        osg::ref_ptr<osg::Node> sphere = sphereOfTriangles(f.count, f.textured);
        s.viewer.setSceneData(sphere.get());
        for (int i = 0; i < 3; ++i) s.viewer.frame();
        state.counters[f.name] = msPerFrame(s, 20);
    }
}

// Tiles built per second: edge x edge tiles of level 9 on and around the demo
// mountains (31 x 31 vertices, heights and base-map textures) per round,
// shared among `threads` threads; edge 4 is the first engine's round (the
// mountains' block alone), edge 16 adds flat ground around it. Warm rounds rebuild the terrain, which keeps its decoded
// heights and textures; cold rounds start from a new map node each time, so
// every elevation tile is read and decoded again (as every round of the
// first engine's benchmark did).
void BM_TileBuild(benchmark::State& state) {
    const int threads = int(state.range(0));
    const bool cold = state.range(1) != 0;
    const int edge = int(state.range(2)), roundTiles = edge * edge;
    const uint32_t west = 539u - uint32_t(edge - 4) / 2, north = 126u - uint32_t(edge - 4) / 2;
    osg::ref_ptr<geo::MapNode> mapNode = kst_test::demoMapNode(KST_DEMO_MAPS);
    unsigned tiles = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            mapNode = kst_test::demoMapNode(KST_DEMO_MAPS);
            state.ResumeTiming();
        }
        geo::QuadtreeTerrainEngine* engine = mapNode->getTerrainEngine();
        engine->rebuild();  // a new generation: nothing is reused from the last round but the caches
        const unsigned generation = engine->generation();
        std::atomic<int> next{0};
        auto work = [&] {
            for (int k; (k = next++) < roundTiles;)
                benchmark::DoNotOptimize(
                    engine->createTileNode({9, west + uint32_t(k % edge), north + uint32_t(k / edge)}, generation));
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
        tiles += unsigned(roundTiles);
    }
    state.counters["tiles_per_s"] = benchmark::Counter(tiles, benchmark::Counter::kIsRate);
}
const int kAllThreads = int(std::max(1u, std::thread::hardware_concurrency()));
BENCHMARK(BM_TileBuild)
    ->ArgNames({"threads", "cold", "edge"})
    ->Args({1, 1, 4})
    ->Args({kAllThreads, 1, 4})
    ->Args({1, 0, 16})
    ->Args({kAllThreads, 0, 16})
    ->Args({1, 1, 16})
    ->Args({kAllThreads, 1, 16})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One tile's decoding alone, the stored bytes read once: an elevation tile
// of the demo mountains (level 10, 257 x 257 16-bit grey) to heights, and a
// base-map tile (level 1, 256 x 256 colour) to RGBA.
std::vector<uint8_t> demoTileBytes(const char* store, const geo::TileKey& key, std::unique_ptr<geo::TileSource>& src) {
    geo::MBTilesTileSourceOptions options;
    options.url() = std::string(KST_DEMO_MAPS) + store;
    src = geo::createTileSource(options);
    std::vector<uint8_t> bytes;
    if (src && src->open() == geo::TileStatus::Ok) src->readTileBytes(key, bytes);
    return bytes;
}

void BM_DecodeElevationTile(benchmark::State& state) {
    std::unique_ptr<geo::TileSource> src;
    const std::vector<uint8_t> bytes = demoTileBytes("/LandHeight10/LandHeight10.mbtiles", {10, 1081, 255}, src);
    std::vector<uint16_t> samples(size_t(geo::kElevationTileSize) * geo::kElevationTileSize);
    for (auto _ : state)
        if (geo::decodeElevationBlob(bytes.data(), bytes.size(), samples.data()) != geo::ElevationBlobStatus::Ok)
            state.SkipWithError("elevation tile did not decode");
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeElevationTile)->Unit(benchmark::kMicrosecond);

void BM_DecodeBaseMapTile(benchmark::State& state) {
    std::unique_ptr<geo::TileSource> src;
    const std::vector<uint8_t> bytes = demoTileBytes("/BlueMarble/BlueMarble.mbtiles", {1, 2, 1}, src);
    for (auto _ : state) {
        geo::TileImage image;
        if (!geo::decodeTileImage("jxl", bytes.data(), bytes.size(), image))
            state.SkipWithError("base-map tile did not decode");
        benchmark::DoNotOptimize(image.rgba.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeBaseMapTile)->Unit(benchmark::kMicrosecond);

void BM_TerrainWholeGlobe(benchmark::State& state) { benchTerrain(state, kst_test::GlobeView::WholeGlobe); }
void BM_TerrainLowOverMountains(benchmark::State& state) {
    benchTerrain(state, kst_test::GlobeView::LowOverMountains);
}
BENCHMARK(BM_TerrainWholeGlobe)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TerrainLowOverMountains)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
