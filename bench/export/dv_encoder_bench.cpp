// The DV encoder beside `ffmpeg -c:v dvvideo` on the same 300 PAL frames
// (150 of testsrc2 with moving noise, 150 of a mandelbrot zoom, made once by
// ffmpeg's lavfi sources): frames per second on one thread, on two and on
// every core, and the luma PSNR of each encoder's output decoded by ffmpeg.
// The last row gives the ratios. ffmpeg's speed is its own -benchmark real
// time of reading the raw frames and encoding them (no muxing: -f null).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/export/bench_folder.h"
#include "export/dv_encoder.h"

namespace {

constexpr int kFrames = 300;
constexpr size_t kLuma = size_t(kDvWidth) * kDvLinesPal;
constexpr size_t kPlanesBytes = kLuma * 3 / 2;   // yuv420p: Y, U (Cb), V (Cr)

std::filesystem::path benchFolder() {
    static const std::filesystem::path dir = makeBenchFolder("kst_bench_dv_encoder");
    return dir;
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs a shell command line built here from our own paths; its output or "" on failure.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return pclose(pipe) == 0 ? out : "";
}

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const std::filesystem::path& inputFile() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path f = benchFolder() / "input.yuv";
        const std::string common = " -frames:v 150 -pix_fmt yuv420p -f rawvideo ";
        run("ffmpeg -v error -y -f lavfi -i 'testsrc2=size=720x576:rate=25,noise=alls=8:allf=t'" + common + quoted(f));
        run("ffmpeg -v error -f lavfi -i 'mandelbrot=size=720x576:rate=25'" + common + "- >> " + quoted(f));
        return f;
    }();
    return file;
}

const std::vector<uint8_t>& input() {
    static const std::vector<uint8_t> bytes = readFile(inputFile());
    return bytes;
}

struct Psnr {
    double all = 0.0, testsrc2 = 0.0, mandelbrot = 0.0;   // dB
};

double psnrOf(double squares, double samples) {
    const double mse = squares / samples;
    return mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// Luma PSNR of a ".dv" file decoded by ffmpeg against the input: over all
// frames and over each half.
Psnr lumaPsnr(const std::filesystem::path& dv) {
    const std::filesystem::path decoded = benchFolder() / "decoded.yuv";
    run("ffmpeg -v error -y -i " + quoted(dv) + " -f rawvideo -pix_fmt yuv420p " + quoted(decoded));
    const std::vector<uint8_t> out = readFile(decoded);
    if (out.size() != input().size()) return {};
    double squares[2] = {};
    for (int f = 0; f < kFrames; ++f)
        for (size_t i = 0; i < kLuma; ++i) {
            const double d = double(out[f * kPlanesBytes + i]) - double(input()[f * kPlanesBytes + i]);
            squares[f < kFrames / 2 ? 0 : 1] += d * d;
        }
    const double half = double(kLuma) * (kFrames / 2);
    return {psnrOf(squares[0] + squares[1], 2 * half), psnrOf(squares[0], half), psnrOf(squares[1], half)};
}

void putPsnr(benchmark::State& state, const Psnr& p) {
    state.counters["luma_psnr_db"] = p.all;
    state.counters["psnr_testsrc2_db"] = p.testsrc2;
    state.counters["psnr_mandelbrot_db"] = p.mandelbrot;
}

std::map<std::string, double>& results() {
    static std::map<std::string, double> r;
    return r;
}

// Ours: threads 1, 2 or 0 (every core).
void BM_Dv_Ours(benchmark::State& state) {
    if (input().size() != kPlanesBytes * kFrames) {
        state.SkipWithError("ffmpeg could not make the input frames");
        return;
    }
    std::vector<DvPlanes> planes(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        planes[size_t(f)].allocate(kDvWidth, kDvLinesPal);
        const uint8_t* src = input().data() + size_t(f) * kPlanesBytes;
        DvPlanes& p = planes[size_t(f)];
        std::copy(src, src + kLuma, p.y());
        std::copy(src + kLuma + kLuma / 4, src + kPlanesBytes, p.cr());
        std::copy(src + kLuma, src + kLuma + kLuma / 4, p.cb());
    }
    DvEncoder* encoder = createDvEncoder(kDvWidth, kDvLinesPal);
    const int32_t threads = setDvEncoderThreads(encoder, int32_t(state.range(0)));
    std::vector<uint8_t> movie(kFrames * kDvFrameBytesPal);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            encodeDvFrame(encoder, &planes[size_t(f)], movie.data() + size_t(f) * kDvFrameBytesPal, f, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["fps"] = kFrames / seconds;
    }
    destroyDvEncoder(encoder);
    const std::filesystem::path dv = benchFolder() / "ours.dv";
    std::ofstream(dv, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    const Psnr psnr = lumaPsnr(dv);
    state.counters["threads"] = threads;
    putPsnr(state, psnr);
    results()["ours" + std::to_string(state.range(0))] = state.counters["fps"];
    results()["ours_psnr"] = psnr.all;
}

// ffmpeg: -threads 1 or 0 (its default, every core).
void BM_Dv_Ffmpeg(benchmark::State& state) {
    const std::string threads = std::to_string(state.range(0));
    const std::string source = " -f rawvideo -pix_fmt yuv420p -s 720x576 -r 25 -i " + quoted(inputFile()) +
                               " -threads " + threads + " -c:v dvvideo ";
    for (auto _ : state) {
        const std::string log = run("ffmpeg -hide_banner -nostats -benchmark" + source + "-f null -");
        const size_t at = log.find("rtime=");
        const double seconds = at == std::string::npos ? 0.0 : std::atof(log.c_str() + at + 6);
        if (seconds <= 0.0) {
            state.SkipWithError("ffmpeg did not run");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["fps"] = kFrames / seconds;
    }
    const std::filesystem::path dv = benchFolder() / "ffmpeg.dv";
    run("ffmpeg -v error -y" + source + "-f dv " + quoted(dv));
    const Psnr psnr = lumaPsnr(dv);
    putPsnr(state, psnr);
    results()["ffmpeg" + threads] = state.counters["fps"];
    results()["ffmpeg_psnr"] = psnr.all;
}

// Ours over ffmpeg: one thread each, every core each, and the PSNR difference.
void BM_Dv_Ratios(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(1e-9);
    std::map<std::string, double>& r = results();
    if (r["ffmpeg1"] > 0) state.counters["fps_ratio_1_thread"] = r["ours1"] / r["ffmpeg1"];
    if (r["ffmpeg0"] > 0) state.counters["fps_ratio_all_cores"] = r["ours0"] / r["ffmpeg0"];
    if (r["ffmpeg1"] > 0) state.counters["fps_ratio_ours_all_cores_vs_ffmpeg_1"] = r["ours0"] / r["ffmpeg1"];
    state.counters["psnr_difference_db"] = r["ours_psnr"] - r["ffmpeg_psnr"];
}

}  // namespace

BENCHMARK(BM_Dv_Ours)->ArgName("threads")->Arg(1)->Arg(2)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dv_Ffmpeg)->ArgName("threads")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dv_Ratios)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) { return runBenchmarksThenRemove(argc, argv, benchFolder()); }
