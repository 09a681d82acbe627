// resize_levels_bench.cpp: the 8-bit resize entries at every dispatch level
// this processor runs (0, 1 SSE3; 2, 3 SSSE3; 4 SSE4.1; 5 AVX), beside
// OpenCV's cv::resize (one thread) on the same data. 1920x1080 -> 1280x720;
// MPix/s counts output pixels. A level whose build is not there yet runs the
// SSE3 members, so its figures then match level 0.
//
//   bench_imaging --benchmark_filter='levels/resize8uC3/Linear'
#include "imaging/imaging.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

// One fixed reduction to 2/3 for all levels, so the figures differ by level, channels and kind
// alone.
constexpr int32_t kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;

// One filter with its number for the resize entries and its OpenCV counterpart.
struct LevelKind {
    const char* name;
    int32_t ours;  // InterpolationKind
    int opencv;    // cv::InterpolationFlags
};
const LevelKind kLevelKinds[] = {
    {"Nearest", 1, cv::INTER_NEAREST}, {"Linear", 2, cv::INTER_LINEAR}, {"Supersample", 8, cv::INTER_AREA}};

// Whether this processor runs the instruction set of a dispatch level.
bool levelRuns(int32_t level) {
    // Levels come in pairs up to 3, then singly. The default branch takes level 5 and would also
    // take a higher one, asking for AVX.
    switch (level) {
    case 0: case 1: return hasSse3() != 0;
    case 2: case 3: return hasSsse3() != 0;
    case 4: return hasSse41() != 0;
    default: return hasAvxEnabled() != 0;
    }
}

// The seed is fixed and the bytes depend on the length alone, so the levels and OpenCV resize the
// same picture for a given channel count.
std::vector<uint8_t> levelsImage(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    std::mt19937 rng(1);
    for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t((i * 7 + (rng() & 15)) & 255);
    return v;
}

using ResizeEntry = ImageStatus (*)(const uint8_t*, ImageSize, int32_t, const ImageRect*, uint8_t*, int32_t, ImageSize,
                                    double, double, int32_t);

// Times the public entry with the dispatch level forced. DispatchLevel is shared by the whole
// process, so it is saved, set before the loop and put back after it; buffers and factors are
// ready before the switch.
void benchLevel(benchmark::State& state, int32_t level, int channels, LevelKind kind) {
    const ResizeEntry op = channels == 1 ? resize8uC1 : channels == 3 ? resize8uC3 : resize8uC4;
    const auto src = levelsImage(size_t(kSrcW) * kSrcH * channels);
    std::vector<uint8_t> dst(size_t(kDstW) * kDstH * channels);
    const ImageRect roi{0, 0, kSrcW, kSrcH};
    const double xf = double(kDstW) / kSrcW, yf = double(kDstH) / kSrcH;
    const int32_t saved = DispatchLevel.load();
    DispatchLevel = level;
    for (auto _ : state) {
        const ImageStatus st = op(src.data(), {kSrcW, kSrcH}, kSrcW * channels, &roi, dst.data(), kDstW * channels,
                                  {kDstW, kDstH}, xf, yf, kind.ours);
        // Leaves by break and not by return, so that the saved level below is still restored.
        if (st != ImageStatus::Ok) {
            state.SkipWithError("resize refused");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    // Other benchmarks in the same process call these entries too and would otherwise run at the
    // level left behind here.
    DispatchLevel = saved;
    state.counters["MPix/s"] = benchmark::Counter(double(kDstW) * kDstH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// OpenCV does not look at DispatchLevel, so one run per channel count and kind serves as the
// yardstick for the levels.
void benchLevelsOpenCv(benchmark::State& state, int channels, LevelKind kind) {
    cv::setNumThreads(1);
    auto bytes = levelsImage(size_t(kSrcW) * kSrcH * channels);
    // Wraps the vector without copying, so bytes must stay alive as long as src is used.
    const cv::Mat src(kSrcH, kSrcW, CV_8UC(channels), bytes.data());
    // Already of the final size and type, which spares cv::resize an allocation while it is timed.
    cv::Mat dst(kDstH, kDstW, CV_8UC(channels));
    for (auto _ : state) {
        cv::resize(src, dst, dst.size(), 0, 0, kind.opencv);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["MPix/s"] = benchmark::Counter(double(kDstW) * kDstH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Registered before main runs: levels/resize8uC<n>/<kind>/level<k> and /opencv.
const bool kLevelsRegistered = [] {
    // Runs during static initialisation, so the cases exist before the library's run call and this
    // source needs no main. It gives 3 x 3 groups, each with the levels this processor can run
    // plus one OpenCV case.
    for (int channels : {1, 3, 4})
        for (const LevelKind& k : kLevelKinds) {
            const std::string base = "levels/resize8uC" + std::to_string(channels) + "/" + k.name;
            for (int32_t level = 0; level < kDispatchLevelCount; ++level) {
                // Skipping here keeps benchLevel from forcing a level whose instructions the
                // processor lacks.
                if (!levelRuns(level)) continue;
                // Level, channels and kind are copied into the registration, and the library keeps
                // its own copy of the name, so the temporaries may go.
                benchmark::RegisterBenchmark((base + "/level" + std::to_string(level)).c_str(), benchLevel, level,
                                             channels, k)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark((base + "/opencv").c_str(), benchLevelsOpenCv, channels, k)
                ->Unit(benchmark::kMillisecond);
        }
    // The value has no meaning of its own; it gives the constant an initialiser, and the work is
    // in the side effects.
    return true;
}();

}  // namespace
