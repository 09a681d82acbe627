// Terrain frame times at 1280 x 720 under Xvfb/llvmpipe, tiles settled: a
// whole-globe view and a low view over the demo mountains, beside a plain
// sphere mesh of the same triangle count drawn in the same run (the floor);
// and tiles built per second while a view settles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osgDB/DatabasePager>
#include <osgUtil/RenderStage>
#include <osgUtil/SceneView>
#include <osgUtil/Statistics>
#include <osgViewer/Renderer>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

osg::Vec3d worldAt(const osg::EllipsoidModel& e, double lonDeg, double latDeg, double h) {
    osg::Vec3d p;
    e.convertLatLongHeightToXYZ(osg::DegreesToRadians(latDeg), osg::DegreesToRadians(lonDeg), h, p.x(), p.y(), p.z());
    return p;
}

// A UV sphere of about `triangles` triangles with the polar radius (the low
// view's eye stays outside it).
osg::ref_ptr<osg::Node> sphereOfTriangles(unsigned triangles) {
    const int rings = std::max(4, int(std::sqrt(triangles / 4.0)));
    const int segments = std::max(8, int(triangles / (2.0 * rings)));
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array, n = new osg::Vec3Array;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const double lat = M_PI * (double(r) / rings - 0.5), lon = 2 * M_PI * s / segments;
            osg::Vec3 d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
            v->push_back(d * osg::WGS_84_RADIUS_POLAR);
            n->push_back(d);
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
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    return geode;
}

// One viewer on a 1280 x 720 frame-buffer object with its image read back.
struct Scene {
    osg::ref_ptr<osg::GraphicsContext> gc = kst_test::makeOffscreenContext(kWidth, kHeight);
    osgViewer::Viewer viewer;
    osg::ref_ptr<osg::Image> shot = new osg::Image;
    Scene() {
        if (!gc) return;
        viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
        osg::Camera* c = viewer.getCamera();
        c->setGraphicsContext(gc.get());
        c->setViewport(0, 0, kWidth, kHeight);
        c->setProjectionMatrixAsPerspective(30.0, double(kWidth) / kHeight, 1.0, 1e8);
        c->setRenderTargetImplementation(osg::Camera::FRAME_BUFFER_OBJECT);
        shot->allocateImage(kWidth, kHeight, 1, GL_RGBA, GL_UNSIGNED_BYTE);
        c->attach(osg::Camera::COLOR_BUFFER, shot.get());
        viewer.realize();
    }
    // One context for the whole run: programs cached by the shader
    // composition belong to the context they were linked in.
    static Scene& shared() {
        static Scene scene;
        return scene;
    }
    // Frames until the pager is quiet; the seconds it took.
    double settle() {
        auto t0 = std::chrono::steady_clock::now();
        int quiet = 0;
        for (int i = 0; i < 2000 && quiet < 4; ++i) {
            viewer.frame();
            osgDB::DatabasePager* p = viewer.getDatabasePager();
            quiet = p && (p->getRequestsInProgress() || p->getFileRequestListSize() > 0) ? 0 : quiet + 1;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    unsigned drawnTriangles() {
        auto* r = dynamic_cast<osgViewer::Renderer*>(viewer.getCamera()->getRenderer());
        osgUtil::Statistics stats;
        if (r && r->getSceneView(0)) r->getSceneView(0)->getRenderStage()->getStats(stats);
        unsigned n = 0;
        for (const auto& m : stats.getPrimitiveCountMap())
            if (m.first == GL_TRIANGLES) n += m.second / 3;
        return n;
    }
};

osg::ref_ptr<geo::MapNode> demoMapNode() {
    const std::string maps = KST_DEMO_MAPS;
    osg::ref_ptr<geo::Map> map = new geo::Map;
    geo::MBTilesTileSourceOptions base;
    base.url() = maps + "/BlueMarble/BlueMarble.mbtiles";
    map->addImageLayer(new geo::ImageLayer("BlueMarble", base));
    geo::MBTilesTileSourceOptions height;
    height.url() = maps + "/LandHeight10/LandHeight10.mbtiles";
    map->addElevationLayer(new geo::ElevationLayer("LandHeight10", height));
    geo::MPTerrainEngineOptions terrain;
    terrain.tileSize() = 31;  // the default level's tiles
    geo::MapNodeOptions options;
    options.setTerrainOptions(terrain);
    return new geo::MapNode(map.get(), options);
}

enum class View { WholeGlobe, LowOverMountains };

void lookAt(Scene& s, const osg::EllipsoidModel& e, View view) {
    if (view == View::WholeGlobe) {
        s.viewer.getCamera()->setViewMatrixAsLookAt(osg::Vec3d(3.2 * osg::WGS_84_RADIUS_EQUATOR, 0, 0) *
                                                        osg::Matrixd::rotate(osg::DegreesToRadians(45.0), 0, 0, 1),
                                                    osg::Vec3d(), osg::Vec3d(0, 0, 1));
    } else {
        const osg::Vec3d peak = worldAt(e, 10.546875, 45.703125, 2000.0);
        const osg::Vec3d eye = worldAt(e, 10.55, 45.55, 9000.0);
        s.viewer.getCamera()->setViewMatrixAsLookAt(eye, peak, e.computeLocalUpVector(eye.x(), eye.y(), eye.z()));
    }
}

void benchTerrain(benchmark::State& state, View view) {
    osg::ref_ptr<geo::MapNode> mapNode = demoMapNode();
    Scene& s = Scene::shared();
    s.viewer.setSceneData(mapNode.get());
    if (!s.gc) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    lookAt(s, *mapNode->getEllipsoidModel(), view);
    const unsigned before = mapNode->getTerrainEngine()->tilesBuilt();
    const double seconds = s.settle();
    const unsigned built = mapNode->getTerrainEngine()->tilesBuilt() - before;
    s.viewer.frame();
    const unsigned triangles = s.drawnTriangles();
    for (auto _ : state) s.viewer.frame();
    state.counters["triangles"] = triangles;
    state.counters["tiles_built"] = built;
    state.counters["tiles_per_s"] = built / std::max(seconds, 1e-6);

    // The floor: a plain sphere of the same triangle count in the same view.
    osg::ref_ptr<osg::Node> sphere = sphereOfTriangles(triangles);
    s.viewer.setSceneData(sphere.get());
    for (int i = 0; i < 3; ++i) s.viewer.frame();
    const int frames = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) s.viewer.frame();
    state.counters["sphere_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
}

// Tiles built per second by one thread: 4 x 4 tiles of level 9 over the
// demo mountains (31 x 31 vertices, heights and base-map textures).
void BM_TileBuild(benchmark::State& state) {
    osg::ref_ptr<geo::MapNode> mapNode = demoMapNode();
    geo::QuadtreeTerrainEngine* engine = mapNode->getTerrainEngine();
    unsigned tiles = 0;
    for (auto _ : state) {
        engine->rebuild();  // a new generation: nothing is reused from the last round but the caches
        for (uint32_t y = 126; y < 130; ++y)
            for (uint32_t x = 539; x < 543; ++x) {
                benchmark::DoNotOptimize(engine->createTileNode({9, x, y}, engine->generation()));
                ++tiles;
            }
    }
    state.counters["tiles_per_s"] = benchmark::Counter(tiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TileBuild)->Unit(benchmark::kMillisecond);

void BM_TerrainWholeGlobe(benchmark::State& state) { benchTerrain(state, View::WholeGlobe); }
void BM_TerrainLowOverMountains(benchmark::State& state) { benchTerrain(state, View::LowOverMountains); }
BENCHMARK(BM_TerrainWholeGlobe)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TerrainLowOverMountains)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
