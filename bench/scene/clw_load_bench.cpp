// Loading a 20,000-polygon ".clw" model (read + build) against osgDB reading
// the same built scene from ".osgt", in the same run.

#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

#include <osg/MatrixTransform>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include "platform/platform.h"
#include "scene/clw/clw.h"
#include "tools/clw_writer.h"

namespace {

// Writes a bumpy, coloured grid as a model file, reads it back, builds its scene and saves that
// scene as ".osgt", so both loaders start from the same geometry. The files are made on the first
// call of files(), which each benchmark makes before its timed loop, and are shared until the
// process ends. Timing the read alone as well as read plus build shows by difference what building
// costs.
constexpr int kGrid = 100;  // 100 x 100 quads: 20,000 triangles

struct Files {
    std::filesystem::path folder, clw, osgt;
    Files() {
        // The process id keeps runs going on at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("kst-bench-clw-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        clw = folder / "grid.clw";
        osgt = folder / "grid.osgt";
        std::vector<float> pts;
        // Points go row by row, 101 to a side, so point (x, y) has index y * 101 + x; heights run
        // from 0 to 0.4.
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x)
                pts.insert(pts.end(), {float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f});
        std::vector<ClwWritePolygon> polys;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                const int i = y * (kGrid + 1) + x;
                // Both triangles share the diagonal from i: quad x = 2, y = 1 has i = 103 and
                // gives 103, 104, 205 and 103, 205, 204.
                const int corners[2][3] = {{i, i + 1, i + kGrid + 2}, {i, i + kGrid + 2, i + kGrid + 1}};
                for (const auto& c : corners) {
                    ClwWritePolygon p;
                    p.a = c[0], p.b = c[1], p.c = c[2];
                    p.red = int16_t(40 * (x % 4)), p.green = int16_t(60 * (y % 3)), p.blue = 0;
                    polys.push_back(p);
                }
            }
        ClwWriter w;
        w.addPoints(pts);
        w.addPolygons(polys);
        w.writeFile(clw);
        CLWModel model;
        CLWReader(programPath(clw).c_str(), model);
        osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder("", folder.string(), &model, nullptr);
        osgDB::writeNodeFile(*root, osgt.string());
    }
    ~Files() {
        // The error_code overload reports a failed removal without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const Files& files() {
    static Files f;
    return f;
}

void BM_ClwReadAndBuild(benchmark::State& state) {
    const std::u16string path = programPath(files().clw);
    const std::string folder = files().folder.string();
    for (auto _ : state) {
        CLWModel model;
        if (!CLWReader(path.c_str(), model)) state.SkipWithError("read failed");
        // Model and scene are local to the iteration, so freeing them is part of the measured
        // time.
        osg::ref_ptr<osg::MatrixTransform> root = CLWSceneBuilder("", folder, &model, nullptr);
        benchmark::DoNotOptimize(root.get());
    }
}
BENCHMARK(BM_ClwReadAndBuild)->Unit(benchmark::kMillisecond);

void BM_ClwReadOnly(benchmark::State& state) {
    const std::u16string path = programPath(files().clw);
    for (auto _ : state) {
        CLWModel model;
        benchmark::DoNotOptimize(CLWReader(path.c_str(), model));
    }
}
BENCHMARK(BM_ClwReadOnly)->Unit(benchmark::kMillisecond);

void BM_OsgtReadNodeFile(benchmark::State& state) {
    const std::string path = files().osgt.string();
    for (auto _ : state) {
        osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(path);
        if (!node) state.SkipWithError("osgt read failed");
        benchmark::DoNotOptimize(node.get());
    }
}
BENCHMARK(BM_OsgtReadNodeFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
