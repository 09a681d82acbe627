// Presenting a full 1920 x 1080 back buffer: MIT-SHM against plain image
// requests, on the display of the run (./bench.sh uses Xvfb when none is set).
#include <benchmark/benchmark.h>

#include "platform/x11/window_system.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

void presentFullFrame(benchmark::State& state, bool shm) {
    if (!openWindowSystem()) {
        state.SkipWithError("no display");
        return;
    }
    NativeWindow* w = createNativeWindow("bench", NativeWindowKind::BorderlessPopup, 0, 0, kWidth, kHeight);
    if (!w) {
        state.SkipWithError("no window");
        return;
    }
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (size_t k = 0; k < pixels.size(); ++k) pixels[k] = uint32_t(k * 2654435761u) & 0xFFFFFF;
    setNativeSurface(w, pixels.data(), kWidth, kHeight, kWidth);
    bool usingShm = setNativeSharedMemory(w, shm);
    if (shm && !usingShm) {
        state.SkipWithError("MIT-SHM not offered");
        destroyNativeWindow(w);
        return;
    }
    showNativeWindow(w, NativeShow::Normal);
    NativeEvent e{};
    for (int k = 0; k < 20; ++k) nextNativeEvent(w, &e, false);
    for (auto _ : state) {
        pixels[0] ^= 1;  // a new frame each time
        invalidateNativeRect(w, 0, 0, kWidth, kHeight);
        paintNativeWindowNow(w);  // returns once the server has the frame
    }
    state.SetItemsProcessed(state.iterations());
    destroyNativeWindow(w);
}

void BM_PresentSharedMemory(benchmark::State& state) { presentFullFrame(state, true); }
void BM_PresentPlainPutImage(benchmark::State& state) { presentFullFrame(state, false); }

}  // namespace

BENCHMARK(BM_PresentSharedMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PresentPlainPutImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
