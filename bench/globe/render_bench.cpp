// Frames of the globe's whole render pipeline with and without the capture
// into a caller's buffer, at 1280 x 720 and 1920 x 1080 on a preview window
// under Xvfb/llvmpipe, beside the terrain benchmark's scene alone (the map
// node in a plain viewer, the same whole-globe view and size) and a plain
// glReadPixels of the same size, all in one run. Reads the demo stores and
// the shader files of the build.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include <osg/GL>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>
#include <osgViewer/Viewer>

#include "geo/geo.h"
#include "project/altitude.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "bench/globe/plain_terrain_viewer.h"

namespace {

// An Earth with its scene on a preview window of one size, the demo base map
// and heights, the camera at the terrain benchmark's whole-globe distance.
struct GlobeRun {
    GlobeRun(int w, int h) : width(w), height(h) {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst render bench", NativeWindowKind::BorderlessPopup, 0, 0, w, h);
        preview.window = preview.parent ? createNativeChildWindow(preview.parent, 0, 0, w, h, 0) : nullptr;
        if (!preview.window) return;
        showNativeWindow(preview.parent, NativeShow::Normal);
        showNativeWindow(preview.window, NativeShow::Normal);
        geo::MPTerrainEngineOptions terrain;
        terrain.tileSize() = 31;
        geo::MapNodeOptions options;
        options.setTerrainOptions(terrain);
        earth = std::make_unique<KST::Earth>(options);
        KST::theEarth = earth.get();
        KST::earthServices.createScene = KST::createSceneService;
        if (earth->initGraphics(&preview, 0) < 1) return;
        geo::MBTilesTileSourceOptions base;
        base.url() = std::string(KST_DEMO_MAPS) + "/BlueMarble/BlueMarble.mbtiles";
        earth->addImageLayer(new geo::ImageLayer("BlueMarble", base));
        geo::MBTilesTileSourceOptions heights;
        heights.url() = std::string(KST_DEMO_MAPS) + "/LandHeight10/LandHeight10.mbtiles";
        earth->addElevationLayer(new geo::ElevationLayer("LandHeight10", heights));
        // 3.2 equatorial radii from the centre, as the terrain benchmark's view.
        earth->setViewpointAt(0.0, 45.0, 0.0, 2.2 * osg::WGS_84_RADIUS_EQUATOR, 0.0, 0.0, 0.0, true);
        buffer.assign(size_t(w) * h * 3, 0);
        for (int i = 0; i < 3; ++i) earth->renderFrame(nullptr, 0, 0, 0, 0, false);
        earth->renderFrame(buffer.data(), w, h, 0, 0, true);  // tiles settled
        ready = true;
    }
    ~GlobeRun() {
        KST::theEarth = nullptr;
        earth.reset();
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    int width, height;
    KST::PreviewWindow preview;
    std::unique_ptr<KST::Earth> earth;
    std::vector<uint8_t> buffer;
    bool ready = false;
};

// One run per size for the whole program (contexts are slow to make); ended
// before main returns, while the scene library's singletons still live.
std::map<int, std::unique_ptr<GlobeRun>> globeRuns;

GlobeRun& globeRun(int w, int h) {
    std::unique_ptr<GlobeRun>& r = globeRuns[w];
    if (!r) r = std::make_unique<GlobeRun>(w, h);
    return *r;
}

void setGfxFolderOnce() {
    static bool done = false;
    if (done) return;
    KST::setGfxFolder(utf8ToUtf16(KST_GFX_FOLDER).c_str());
    done = true;
}

void BM_GlobeRenderCapture(benchmark::State& state) {
    setGfxFolderOnce();
    GlobeRun& r = globeRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    for (auto _ : state) r.earth->renderFrame(r.buffer.data(), r.width, r.height, 0, 0, false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GlobeRenderOnly(benchmark::State& state) {
    setGfxFolderOnce();
    GlobeRun& r = globeRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    for (auto _ : state) r.earth->renderFrame(nullptr, 0, 0, 0, 0, false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The peer of the capture: one glReadPixels of the same size on the same context.
void BM_PlainReadPixels(benchmark::State& state) {
    setGfxFolderOnce();
    GlobeRun& r = globeRun(int(state.range(0)), int(state.range(1)));
    if (!r.ready) return state.SkipWithError("no globe on this display");
    osg::GraphicsContext* gc = r.earth->mainView->getCamera()->getGraphicsContext();
    gc->makeCurrent();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    for (auto _ : state) {
        glReadPixels(0, 0, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, r.buffer.data());
        benchmark::DoNotOptimize(r.buffer.data());
    }
    gc->releaseContext();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The terrain benchmark's scene alone: the map node in a plain viewer on an
// offscreen context of the same size, the same view.
void BM_TerrainSceneAlone(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    kst_bench::PlainTerrainViewer viewer(w, h);
    if (!viewer.ready()) return state.SkipWithError("no OpenGL context");
    for (auto _ : state) viewer.frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Both video sizes, 30 frames each, in milliseconds of real time.
void videoSizes(benchmark::internal::Benchmark* b) {
    b->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
}
BENCHMARK(BM_TerrainSceneAlone)->Apply(videoSizes);
BENCHMARK(BM_GlobeRenderOnly)->Apply(videoSizes);
BENCHMARK(BM_GlobeRenderCapture)->Apply(videoSizes);
BENCHMARK(BM_PlainReadPixels)->Apply(videoSizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    globeRuns.clear();
    benchmark::Shutdown();
    return 0;
}
