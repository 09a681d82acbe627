// resize_builds_bench.cpp: the instruction-set builds of the resize cores side
// by side on the same image, called through the cores as the dispatch
// wrappers call them: the SSE3 build (levels 0 and 1), the SSE2 build (which
// no level selects) and the SSSE3 single-channel build (one channel at levels
// 2 and 3). MPix/s counts output pixels.
//
//   bench_imaging_builds --benchmark_filter=C1/Linear
#include "imaging/imaging_internal.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A label and the table of routines behind it. main compares the pointer to decide which processor
// check a build needs.
struct Build {
    const char* name;
    const ResizeBuild* build;
};
const Build kBuilds[] = {{"Sse3", &kResizeBuildSse3},
                         {"Sse2", &kResizeBuildSse2},
                         {"Ssse3C1", &kResizeBuildSsse3C1},
                         {"Avx", &kResizeBuildAvx}};

struct Kind {
    const char* name;
    int32_t interpolation;
};
// The numbers are passed to the cores as they stand, except that 8 also selects a different core
// in benchBuild.
const Kind kKinds[] = {{"Nearest", 1}, {"Linear", 2}, {"Supersample", 8}, {"Cubic", 4}, {"Lanczos", 16}};

// A reduction to 2/3 in both directions, which suits supersampling too, so no kind has to be left
// out.
constexpr int32_t kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;

// The build is an explicit argument to the core, so what is timed does not hang on the dispatch
// level. The image uses a fixed seed, which gives the builds the same input for a given channel
// count.
void benchBuild(benchmark::State& state, Build b, int32_t channels, Kind kind) {
    std::vector<uint8_t> src(size_t(kSrcW) * kSrcH * channels);
    std::mt19937 rng(1);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 7 + (rng() & 15)) & 255);
    std::vector<uint8_t> dst(size_t(kDstW) * kDstH * channels);
    const double xf = double(kDstW) / kSrcW, yf = double(kDstH) / kSrcH;
    for (auto _ : state) {
        // Set up anew on each pass because the cores get its address: a call that changed the
        // rectangle could not affect the next one.
        ImageRect roi{0, 0, kSrcW, kSrcH};
        // Supersampling has its own core, which takes no interpolation number; the other four
        // kinds share resizeCoreWith and pass theirs.
        const ImageStatus st =
            kind.interpolation == 8
                ? resizeSupersampleCoreWith(*b.build, src.data(), {kSrcW, kSrcH}, kSrcW * channels, &roi, dst.data(),
                                            kDstW * channels, {kDstW, kDstH}, xf, yf, channels, channels, kElement8u, 0)
                : resizeCoreWith(*b.build, src.data(), kSrcW, kSrcH, kSrcW * channels, &roi, dst.data(),
                                 kDstW * channels, {kDstW, kDstH}, xf, yf, 0.0, 0.0, channels, channels, kElement8u, 0,
                                 kind.interpolation, 1);
        // Stops at the first refusal, so a call that did no work is not reported as a rate.
        if (st != ImageStatus::Ok) {
            state.SkipWithError("resize refused");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["MPix/s"] =
        benchmark::Counter(double(kDstW) * kDstH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Crosses channels, kinds and builds, then runs what the filter leaves. Registration comes first
// because the run only sees what is already registered.
int main(int argc, char** argv) {
    for (int32_t channels : {1, 3, 4})
        for (const Kind& k : kKinds)
            for (const Build& b : kBuilds) {
                // A build the processor cannot execute must not be registered, since calling it
                // would stop the whole program with an illegal instruction.
                if (b.build == &kResizeBuildSsse3C1 && !hasSsse3()) continue;
                // This build is held to two conditions, AVX enabled and SSE4.1 present; either one
                // missing drops it.
                if (b.build == &kResizeBuildAvx && !(hasAvxEnabled() && hasSse41())) continue;
                const std::string name = std::string("resize8uC") + std::to_string(channels) + "/" + k.name +
                                         "/1920x1080to1280x720/" + b.name;
                // A name reads resize8uC1/Linear/1920x1080to1280x720/Sse3, so a filter of
                // C1/Linear puts the builds of one case next to each other.
                benchmark::RegisterBenchmark(name.c_str(), benchBuild, b, channels, k)->Unit(benchmark::kMillisecond);
            }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
