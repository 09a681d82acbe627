// Frame time of the globe at 1280 x 720 under Xvfb/llvmpipe with the
// precomputed atmosphere (sky pass, terrain haze, Milky Way), and with the
// cloud shells and both shadow maps at 1024 and at 4096 texels a side, and
// with all of them and the FFT ocean (its waves, the reflection camera and
// the ocean camera, the water composited where the ground lies below sea
// level: the whole globe here), beside the same globe without them, in one
// run: the same demo map, view and size.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include <osgShadow/ShadowedScene>

#include "sky/atmosphere/nodes/atmosphere_nodes.h"
#include "sky/clouds/cloud_shells.h"
#include "sky/ocean/nodes/ocean_nodes.h"
#include "globe/shadow/shadow_map_ex.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// What a run adds to the globe: the atmosphere's hooks, the clouds with
// both shadow maps at a texture side (0: neither), and the ocean over ground
// 50 m below sea level everywhere.
struct SkySetup {
    bool atmosphere;
    int shadowSide;
    bool ocean = false;
    bool operator<(const SkySetup& o) const {
        if (atmosphere != o.atmosphere) return atmosphere < o.atmosphere;
        return shadowSide != o.shadowSide ? shadowSide < o.shadowSide : ocean < o.ocean;
    }
};

// The same height everywhere (metres above sea level).
class SeaFloor : public geo::HeightSource {
public:
    double heightAt(double, double) override { return -50.0; }
};

// An Earth on its own preview window, with the hooks of its set-up at its
// construction, looking at the limb from 2,000 km with a low sun.
struct SkyRun {
    explicit SkyRun(SkySetup setup) {
        if (!openWindowSystem()) return;
        preview.parent = createNativeWindow("kst sky bench", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
        preview.window = preview.parent ? createNativeChildWindow(preview.parent, 0, 0, kWidth, kHeight, 0) : nullptr;
        if (!preview.window) return;
        showNativeWindow(preview.parent, NativeShow::Normal);
        showNativeWindow(preview.window, NativeShow::Normal);
        KST::earthServices = KST::EarthServices{};
        KST::sceneEffectServices = KST::SceneEffectServices{};
        if (setup.atmosphere) KST::installAtmosphereServices();
        if (setup.shadowSide > 0) KST::installCloudShadowServices();
        if (setup.ocean) KST::installOceanServices();
        KST::earthServices.createScene = KST::createSceneService;
        geo::MPTerrainEngineOptions terrain;
        terrain.tileSize() = 31;
        geo::MapNodeOptions options;
        options.setTerrainOptions(terrain);
        earth = std::make_unique<KST::Earth>(options);
        KST::theEarth = earth.get();
        if (setup.ocean) earth->mapNode->getTerrainEngine()->setHeightSource(new SeaFloor);
        if (setup.shadowSide > 0) earth->setCloudsTexture(utf8ToUtf16(KST::cloudImagePath(1)).c_str());
        if (earth->initGraphics(&preview, 0) < 1) return;
        if (setup.shadowSide > 0) {
            earth->setCloudsVisible(true, 0);
            earth->setCloudsBackVisible(true);
            auto* shadows = dynamic_cast<osgShadow::ShadowMapEx*>(earth->shadowedScene->getShadowTechnique());
            if (shadows) shadows->setTextureSize(osg::Vec2s(short(setup.shadowSide), short(setup.shadowSide)));
        }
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

std::map<SkySetup, std::unique_ptr<SkyRun>> runs;

SkyRun& skyRun(SkySetup setup) {
    static bool folder = (KST::setGfxFolder(utf8ToUtf16(KST_GFX_FOLDER).c_str()), true);
    (void)folder;
    std::unique_ptr<SkyRun>& r = runs[setup];
    if (!r) r = std::make_unique<SkyRun>(setup);
    KST::theEarth = r->earth.get();
    return *r;
}

void frames(benchmark::State& state, SkySetup setup) {
    SkyRun& r = skyRun(setup);
    if (!r.ready) return state.SkipWithError("no globe on this display");
    for (auto _ : state) r.earth->renderFrame(nullptr, 0, 0, 0, 0, false);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GlobeAlone(benchmark::State& state) { frames(state, {false, 0}); }
void BM_GlobeWithAtmosphere(benchmark::State& state) { frames(state, {true, 0}); }
void BM_GlobeCloudsShadows1024(benchmark::State& state) { frames(state, {false, 1024}); }
void BM_GlobeCloudsShadows4096(benchmark::State& state) { frames(state, {false, 4096}); }
void BM_GlobeAtmosphereCloudsOcean(benchmark::State& state) { frames(state, {true, 1024, true}); }
BENCHMARK(BM_GlobeAlone)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_GlobeWithAtmosphere)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_GlobeCloudsShadows1024)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_GlobeCloudsShadows4096)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_GlobeAtmosphereCloudsOcean)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    runs.clear();
    benchmark::Shutdown();
    return 0;
}
