// Per-frame update of 1,000 placed 3D model objects on a globe, unmoved (only
// the uniforms are refreshed) and all invalidated every frame (each placed
// again: bounds, terrain clamp, frame, matrices, culling data), beside
// setting 1,000 osg::MatrixTransform matrices, in the same run. One
// iteration is one frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include <osg/CoordinateSystemNode>
#include <osg/MatrixTransform>

#include "platform/platform.h"
#include "scene/object3d.h"
#include "tools/clw_writer.h"

namespace {

constexpr int kObjects = 1000;

osg::EllipsoidModel* benchEllipsoid() {
    static osg::ref_ptr<osg::EllipsoidModel> e = new osg::EllipsoidModel;
    return e.get();
}

// The globe as the objects see it: the WGS84 ellipsoid, a terrain at height 0.
void installHooks() {
    static osg::ref_ptr<osg::Node> terrain = new osg::Group;
    KST::EarthHooks hooks{};
    hooks.ellipsoidModel = [](KST::Earth*) { return benchEllipsoid(); };
    hooks.terrain = [](KST::Earth*) { return terrain.get(); };
    hooks.clampToTerrain = [](KST::Earth*, osg::Vec3d& p, const osg::Vec3d& offset) {
        const osg::Vec3d q = p + offset;
        double lat, lon, height;
        benchEllipsoid()->convertXYZToLatLongHeight(q.x(), q.y(), q.z(), lat, lon, height);
        benchEllipsoid()->convertLatLongHeightToXYZ(lat, lon, 0.0, p.x(), p.y(), p.z());
    };
    KST::setEarthHooks(hooks);
}

// A cube model written once; the objects share its subgraph through the model cache.
std::u16string cubeModel() {
    static std::u16string path;
    if (!path.empty()) return path;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kst-bench-objects-" + std::to_string(::getpid()) + ".clw");
    ClwWriter w;
    std::vector<float> pts;
    for (int i = 0; i < 8; ++i) pts.insert(pts.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    w.addPoints(pts);
    std::vector<ClwWritePolygon> polys;
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        for (int k = 1; k <= 2; ++k) {
            ClwWritePolygon p;
            p.a = f[0], p.b = f[k], p.c = f[k + 1];
            polys.push_back(p);
        }
    w.addPolygons(polys);
    w.writeFile(file);
    path = utf8ToUtf16(file.string());
    return path;
}

struct PlacedObjects {
    std::vector<std::unique_ptr<KST::Object>> objects;
    PlacedObjects() {
        installHooks();
        const std::u16string path = cubeModel();
        for (int i = 0; i < kObjects; ++i) {
            objects.emplace_back(KST::createObject3DWithOptions(reinterpret_cast<KST::Earth*>(this), path.c_str(),
                                                                false, true));
            KST::Object* o = objects.back().get();
            o->setLongitude(-170.0 + 0.34 * i);
            o->setLatitude(-60.0 + 0.12 * i);
            o->setAltitude(i % 7 * 10.0);
            o->setRotationZ(i % 360);
            o->setScale(100.0);
            o->update();
        }
    }
};

void BM_ObjectUpdateUnmoved(benchmark::State& state) {
    PlacedObjects placed;
    for (auto _ : state)
        for (auto& o : placed.objects) o->update();
}
BENCHMARK(BM_ObjectUpdateUnmoved)->Unit(benchmark::kMicrosecond);

void BM_ObjectUpdateInvalidated(benchmark::State& state) {
    PlacedObjects placed;
    for (auto _ : state)
        for (auto& o : placed.objects) {
            o->invalidate();
            o->update();
        }
}
BENCHMARK(BM_ObjectUpdateInvalidated)->Unit(benchmark::kMicrosecond);

// The peer: 1,000 transforms given new matrices (computed once beforehand).
void BM_MatrixTransformSet(benchmark::State& state) {
    std::vector<osg::ref_ptr<osg::MatrixTransform>> transforms;
    std::vector<osg::Matrixd> matrices;
    for (int i = 0; i < kObjects; ++i) {
        transforms.push_back(new osg::MatrixTransform);
        matrices.push_back(osg::Matrixd::rotate(0.01 * i, osg::Z_AXIS) * osg::Matrixd::translate(i, 2.0 * i, 3.0));
    }
    for (auto _ : state)
        for (int i = 0; i < kObjects; ++i) transforms[i]->setMatrix(matrices[i]);
}
BENCHMARK(BM_MatrixTransformSet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
