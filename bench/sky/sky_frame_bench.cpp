// Frame time of the globe at 1280 x 720 under Xvfb/llvmpipe with the
// precomputed atmosphere (sky pass, terrain haze, Milky Way) beside the same
// globe without it, in one run: the same demo map, view and size. The
// cloud and water benchmarks add their rows here.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "sky/atmosphere/nodes/atmosphere_nodes.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// An Earth on its own preview window, with or without the atmosphere's hooks
// at its construction, looking at the limb from 2,000 km with a low sun.
struct SkyRun {
    explicit SkyRun(bool atmosphere) {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst sky bench", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
        preview.window = preview.parent ? createNativeChildWindow(preview.parent, 0, 0, kWidth, kHeight, 0) : nullptr;
        if (!preview.window) return;
        showNativeWindow(preview.parent, NativeShow::Normal);
        showNativeWindow(preview.window, NativeShow::Normal);
        KST::earthServices = KST::EarthServices{};
        KST::sceneEffectServices = KST::SceneEffectServices{};
        if (atmosphere) KST::installAtmosphereServices();
        KST::earthServices.createScene = KST::createSceneService;
        geo::MPTerrainEngineOptions terrain;
        terrain.tileSize() = 31;
        geo::MapNodeOptions options;
        options.setTerrainOptions(terrain);
        earth = std::make_unique<KST::Earth>(options);
        KST::theEarth = earth.get();
        if (earth->initGraphics(&preview, 0) < 1) return;
        geo::MBTilesTileSourceOptions base;
        base.url() = std::string(KST_DEMO_MAPS) + "/BlueMarble/BlueMarble.mbtiles";
        earth->addImageLayer(new geo::ImageLayer("BlueMarble", base));
        earth->setSunPosition(10.0, 60.0);
        earth->setEye(20.0, 0.0, 2000000.0, 60.0, 90.0, 0.0);
        for (int i = 0; i < 3; ++i) earth->renderFrame(nullptr, 0, 0, 0, 0, false);
        earth->renderFrame(nullptr, 0, 0, 0, 0, true);  // tiles settled
        ready = true;
    }
    ~SkyRun() {
        KST::theEarth = nullptr;
        earth.reset();
        if (preview.window) destroyNativeWindow(preview.window);
        if (preview.parent) destroyNativeWindow(preview.parent);
    }
    KST::PreviewWindow preview;
    std::unique_ptr<KST::Earth> earth;
    bool ready = false;
};

std::map<bool, std::unique_ptr<SkyRun>> runs;

SkyRun& skyRun(bool atmosphere) {
    static bool folder = (KST::setGfxFolder(utf8ToUtf16(KST_GFX_FOLDER).c_str()), true);
    (void)folder;
    std::unique_ptr<SkyRun>& r = runs[atmosphere];
    if (!r) r = std::make_unique<SkyRun>(atmosphere);
    KST::theEarth = r->earth.get();
    return *r;
}

void frames(benchmark::State& state, bool atmosphere) {
    SkyRun& r = skyRun(atmosphere);
    if (!r.ready) return state.SkipWithError("no globe on this display");
    for (auto _ : state) r.earth->renderFrame(nullptr, 0, 0, 0, 0, false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GlobeAlone(benchmark::State& state) { frames(state, false); }
void BM_GlobeWithAtmosphere(benchmark::State& state) { frames(state, true); }
BENCHMARK(BM_GlobeAlone)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_GlobeWithAtmosphere)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    runs.clear();
    benchmark::Shutdown();
    return 0;
}
