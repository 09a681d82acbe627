// Start-up of the program to its first 3D frame, in process: the shell's
// whole start-up (no start screen: it answers at once) and one frame of the
// 3D view, then shutdown; beside it the peer, kst-globe's window with its
// globe scene to the first frame. Both read this build's registry file and
// write into a temporary data folder. Run under a display (./bench.sh uses Xvfb).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/app.h"
#include "geo/geo.h"
#include "app/shell.h"
#include "app/shell_wiring.h"
#include "platform/edition.h"

namespace {

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

// This build's registry file and a fresh data folder, once per process.
bool prepareEnvironment() {
    static const bool ready = [] {
        const std::filesystem::path registry = std::filesystem::path(KST_BENCH_BINARY_DIR) / "registry.ini";
        if (!std::getenv("KST_REGISTRY")) setenv("KST_REGISTRY", registry.c_str(), 1);
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "kst_startup_bench";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        return std::getenv("DISPLAY") != nullptr;
    }();
    return ready;
}

void BM_ShellStartUpToFirstFrame(benchmark::State& state) {
    if (!prepareEnvironment()) return state.SkipWithError("no display");
    for (auto _ : state) {
        installShellServices();
        if (startUp() != StartUpStatus::Ok) return state.SkipWithError("start-up failed");
        shellServices.refreshPreviewFrame(1, 0);
        state.PauseTiming();
        shutDown();
        releaseShellServices();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShellStartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_GlobeWindowFirstFrame(benchmark::State& state) {
    if (!prepareEnvironment()) return state.SkipWithError("no display");
    GlobeViewOptions options;
    options.frames = 1;
    for (auto _ : state) {
        GlobeScene scene;
        openGlobeScene(scene);
        if (runGlobeView(scene.mapNode.get(), options) != GlobeViewStatus::Ok) return state.SkipWithError("no view");
        state.PauseTiming();
        closeGlobeScene(scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlobeWindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
