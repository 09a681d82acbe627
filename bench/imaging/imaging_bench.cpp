// imaging_bench.cpp: resize, copy, fill and DCT of the image primitives beside
// their peers on the same data: OpenCV's cv::resize (one thread) and
// libswscale. MPix/s counts output pixels.
//
//   bench_imaging --benchmark_filter=resize8uC4/Linear
#include "imaging/imaging.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <random>
#include <vector>

namespace {

// One filter as the three libraries name it. A benchmark reads just its own column, so results
// that share a kind name can be compared side by side.
struct Kind {
    const char* name;
    int32_t ours;  // InterpolationKind
    int opencv;    // cv::InterpolationFlags
    int sws;       // SWS_* flags
};
// OpenCV has no a = 3 Lanczos; INTER_LANCZOS4 is its nearest filter.
const Kind kKinds[] = {
    {"Nearest", 1, cv::INTER_NEAREST, SWS_POINT},      {"Linear", 2, cv::INTER_LINEAR, SWS_BILINEAR},
    {"Supersample", 8, cv::INTER_AREA, SWS_AREA},      {"Cubic", 4, cv::INTER_CUBIC, SWS_BICUBIC},
    {"Lanczos", 16, cv::INTER_LANCZOS4, SWS_LANCZOS},
};

// Source width and height, then destination width and height, in pixels. The name becomes the last
// part of the benchmark name before the contestant.
struct SizePair {
    const char* name;
    int32_t sw, sh, dw, dh;
};
// One reduction to 2/3 (1280/1920) and one enlargement by 2 (1920/960), both with the same factor
// in width and height.
const SizePair kSizes[] = {{"1920x1080to1280x720", 1920, 1080, 1280, 720}, {"960x540to1920x1080", 960, 540, 1920, 1080}};

// The seed is fixed, so equal sizes give equal bytes and the contestants read the same picture. A
// ramp of 7 a byte carries noise of 0 to 15 and wraps at 256: at i = 40 with noise 5, 280 + 5 =
// 285 is stored as 29.
std::vector<uint8_t> randomImage(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    std::mt19937 rng(1);
    for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t((i * 7 + (rng() & 15)) & 255);
    return v;
}

// Takes the pixels of one iteration: the iteration-invariant flag makes the library multiply by
// the iteration count before dividing by the time. For 1280x720 the value passed on is 0.9216.
void setRate(benchmark::State& state, double outPixels) {
    state.counters["MPix/s"] = benchmark::Counter(outPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

using ResizeOp = ImageStatus (*)(const uint8_t*, ImageSize, int32_t, const ImageRect*, uint8_t*, int32_t, ImageSize,
                                 double, double, int32_t);

// The entry is picked and the buffers are allocated before the loop, so just the resize call is
// timed. Rows are packed without padding and strides are in bytes: 1920 pixels of 3 channels give
// 5760.
void benchOurs(benchmark::State& state, int channels, Kind kind, SizePair s) {
    const ResizeOp op = channels == 1 ? resize8uC1 : channels == 3 ? resize8uC3 : resize8uC4;
    const auto src = randomImage(size_t(s.sw) * s.sh * channels);
    std::vector<uint8_t> dst(size_t(s.dw) * s.dh * channels);
    const ImageRect roi{0, 0, s.sw, s.sh};
    // Factors are destination over source, so a value below 1 reduces: 1280/1920 is about 0.667.
    const double xf = double(s.dw) / s.sw, yf = double(s.dh) / s.sh;
    for (auto _ : state) {
        const ImageStatus st = op(src.data(), {s.sw, s.sh}, s.sw * channels, &roi, dst.data(), s.dw * channels,
                                  {s.dw, s.dh}, xf, yf, kind.ours);
        // A refused resize would otherwise be timed as a very fast one. After SkipWithError the
        // loop must be left by hand.
        if (st != ImageStatus::Ok) {
            state.SkipWithError("resize refused");
            break;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    setRate(state, double(s.dw) * s.dh);
}

// One thread keeps OpenCV from spreading the work over the cores, which would make the figures
// incomparable. The setting is global to the process.
void benchOpenCv(benchmark::State& state, int channels, Kind kind, SizePair s) {
    cv::setNumThreads(1);
    auto srcBytes = randomImage(size_t(s.sw) * s.sh * channels);
    // This Mat only wraps srcBytes and copies nothing, so the vector has to outlive it.
    const cv::Mat src(s.sh, s.sw, CV_8UC(channels), srcBytes.data());
    // Allocated with the final size and type, so cv::resize finds a fitting buffer and does not
    // allocate inside the timed loop.
    cv::Mat dst(s.dh, s.dw, CV_8UC(channels));
    for (auto _ : state) {
        // With both factors 0, OpenCV derives the scale from the two sizes.
        cv::resize(src, dst, dst.size(), 0, 0, kind.opencv);
        benchmark::DoNotOptimize(dst.data);
    }
    setRate(state, double(s.dw) * s.dh);
}

void benchSwscale(benchmark::State& state, int channels, Kind kind, SizePair s) {
    // The same pixel format goes in and out, so swscale only scales and converts no colours.
    const AVPixelFormat fmt = channels == 1 ? AV_PIX_FMT_GRAY8 : channels == 3 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGBA;
    // The context is built once, ahead of the loop, so its setup is not part of the measured time.
    SwsContext* ctx = sws_getContext(s.sw, s.sh, fmt, s.dw, s.dh, fmt, kind.sws, nullptr, nullptr, nullptr);
    if (!ctx) {
        state.SkipWithError("no swscale context");
        return;
    }
    const auto src = randomImage(size_t(s.sw) * s.sh * channels);
    std::vector<uint8_t> dst(size_t(s.dw) * s.dh * channels);
    // swscale takes up to four planes. These formats are packed, so the first entry carries the
    // whole image and the others stay null, as their strides stay 0.
    const uint8_t* srcPlanes[4] = {src.data()};
    int srcStrides[4] = {s.sw * channels};
    uint8_t* dstPlanes[4] = {dst.data()};
    int dstStrides[4] = {s.dw * channels};
    for (auto _ : state) {
        // The whole source is handed over as one slice, from row 0 with s.sh rows.
        sws_scale(ctx, srcPlanes, srcStrides, 0, s.sh, dstPlanes, dstStrides);
        benchmark::DoNotOptimize(dst.data());
    }
    sws_freeContext(ctx);
    setRate(state, double(s.dw) * s.dh);
}

// Builds names such as resize8uC4/Linear/1920x1080to1280x720/ours. Per channel count there are 5
// kinds x 2 sizes less the one skipped, 9 cases for three contestants, so 81 benchmarks in all.
// The kind and size are copied into the registration, so the loop references need not last.
void registerResize() {
    for (const SizePair& s : kSizes)
        for (int channels : {1, 3, 4})
            for (const Kind& k : kKinds) {
                // Comparing widths is enough because both size pairs scale width and height alike;
                // 960 to 1920 is the one dropped.
                if (k.ours == 8 && s.dw > s.sw) continue;  // supersampling only reduces
                const std::string base = "resize8uC" + std::to_string(channels) + "/" + k.name + "/" + s.name;
                benchmark::RegisterBenchmark((base + "/ours").c_str(), benchOurs, channels, k, s)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((base + "/opencv").c_str(), benchOpenCv, channels, k, s)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((base + "/swscale").c_str(), benchSwscale, channels, k, s)->Unit(benchmark::kMillisecond);
            }
}

// ---- Copy, fill, DCT -------------------------------------------------------------------------------

constexpr int32_t kW = 1920, kH = 1080;

void BM_copy8uC4_ours(benchmark::State& state) {
    const auto src = randomImage(size_t(kW) * kH * 4);
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        copy8uC4(src.data(), kW * 4, dst.data(), kW * 4, {kW, kH});
        benchmark::DoNotOptimize(dst.data());
    }
    setRate(state, double(kW) * kH);
}

// A single memcpy can stand in for the row-wise copy because the rows have no padding: 1920 x 1080
// x 4 = 8294400 bytes in one run.
void BM_copy8uC4_memcpy(benchmark::State& state) {
    const auto src = randomImage(size_t(kW) * kH * 4);
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
    setRate(state, double(kW) * kH);
}

void BM_set8uC4_ours(benchmark::State& state) {
    std::vector<uint8_t> dst(size_t(kW) * kH * 4);
    // Four equal bytes, so that memset with 7 writes the very same image.
    const uint8_t value[4] = {7, 7, 7, 7};
    for (auto _ : state) {
        set8uC4(value, dst.data(), kW * 4, {kW, kH});
        benchmark::DoNotOptimize(dst.data());
    }
    setRate(state, double(kW) * kH);
}

void BM_set8uC4_memset(benchmark::State& state) {
    std::vector<uint8_t> dst(size_t(kW) * kH * 4);
    for (auto _ : state) {
        std::memset(dst.data(), 7, dst.size());
        benchmark::DoNotOptimize(dst.data());
    }
    setRate(state, double(kW) * kH);
}

// Transforms 1024 blocks of 64 coefficients an iteration, stored one after another. The starting
// values lie between -256 and 255.
void BM_forwardDct8x8(benchmark::State& state) {
    std::vector<int16_t> blocks(64 * 1024);
    std::mt19937 rng(3);
    for (auto& v : blocks) v = int16_t(int(rng() % 512) - 256);
    for (auto _ : state) {
        for (size_t b = 0; b < blocks.size(); b += 64) forwardDct8x8(&blocks[b]);
        benchmark::DoNotOptimize(blocks.data());
    }
    // 64 * 1024 values divided by 64 a block; this must follow the size of the vector above.
    state.counters["blocks/s"] = benchmark::Counter(1024, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_copy8uC4_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_copy8uC4_memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_set8uC4_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_set8uC4_memset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_forwardDct8x8)->Unit(benchmark::kMicrosecond);

}  // namespace

// The resize cases have to be registered before RunSpecifiedBenchmarks, which applies the filter
// to what is registered by then. Initialize takes the library's own flags out of argv.
int main(int argc, char** argv) {
    registerResize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
