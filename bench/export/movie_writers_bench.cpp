// Frames per second of writing 1920x1080 frames to H.264 MP4 and to
// uncompressed AVI, beside the ffmpeg command line encoding the same raw
// frames with the same settings. One run each.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/export/bench_folder.h"
#include "export/export.h"
#include "platform/platform.h"

// Times four ways of writing the same 60 synthetic frames, plus an ffmpeg process for each format
// as the yardstick. The frames are built once, held in memory for the in-process writers and saved
// as a raw file for the ffmpeg runs. Each benchmark passes timeOnce a body that writes one whole
// movie and returns whether it succeeded. All outputs go to one shared bench folder under
// differing names.
extern char** environ;

namespace {
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 60;
// Rows are packed without padding: 1920 * 1080 * 3 = 6,220,800 bytes a frame, about 373 MB for all
// 60.
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3;

std::filesystem::path benchFolder() {
    static const std::filesystem::path dir = makeBenchFolder("kst_bench_movie_writers");
    return dir;
}

// The frames, in memory and as one raw file for the command line.
const std::vector<uint8_t>& rawFrames() {
    // Built on the first call only; that call also writes frames.raw, so the ffmpeg runs need
    // rawFrames() to have been called before them.
    static const std::vector<uint8_t> frames = [] {
        std::vector<uint8_t> f(kFrameBytes * kFrames);
        for (int i = 0; i < kFrames; ++i)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = &f[i * kFrameBytes + (size_t(y) * kWidth + x) * 3];
                    // A 239-pixel square that moves 20 right and 8 down per frame: its centre goes
                    // from (300, 300) in frame 0 to (1480, 772) in frame 59, so it never leaves
                    // the picture.
                    const bool block = std::abs(x - 20 * i - 300) < 120 && std::abs(y - 8 * i - 300) < 120;
                    p[0] = block ? 230 : uint8_t(x * 200 / kWidth + 20);
                    p[1] = block ? 230 : uint8_t(y * 200 / kHeight + 20);
                    // The sum peaks at 63 + 118 = 181 in the last frame, so it fits a byte; more
                    // than 96 frames could wrap it.
                    p[2] = uint8_t((x ^ y) & 0x3F) + uint8_t(i * 2);
                }
        // The temporary stream closes at the end of this statement, so the file is flushed before
        // anyone reads it.
        std::ofstream(benchFolder() / "frames.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        return f;
    }();
    return frames;
}

// Returns the program's exit code, or -1 when it could not be started or was ended by a signal. No
// shell is involved, so arguments need no quoting.
int runCommand(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Body>
void timeOnce(benchmark::State& state, Body body) {
    // Makes the frames and the raw file before the clock starts; otherwise the first benchmark to
    // run would be charged for them.
    rawFrames();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = body();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!ok) state.SkipWithError("writing failed");
        state.counters["fps"] = kFrames / seconds;
    }
}

// Raw video has no header, so format, size and rate must stand before -i. The size is spelled out
// here and must follow kWidth and kHeight. Callers append the output options and path.
std::vector<std::string> ffmpegRawInput(const char* pixelFormat) {
    return {"ffmpeg", "-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-s", "1920x1080",
            "-r", "25", "-i", (benchFolder() / "frames.raw").string()};
}

// H.264 at quality 3 (20 Mbit/s) with the export's rate-control settings.
void BM_H264Mp4_FfmpegVideoFile(benchmark::State& state) {
    timeOnce(state, [] {
        FfmpegVideoFile movie;
        if (movie.open((benchFolder() / "ours.mp4").c_str(), mp4CodecId(0), -1, 25, 20000000, kWidth, kHeight) != 0)
            return false;
        for (int i = 0; i < kFrames; ++i)
            if (movie.writeFrames(rawFrames().data() + i * kFrameBytes, 1, kWidth, kHeight) != 1) return false;
        // Closing is inside the timed body, so finishing the file counts, as it does for the
        // ffmpeg process.
        return movie.close() == 1;
    });
}

void BM_H264Mp4_FfmpegCommandLine(benchmark::State& state) {
    timeOnce(state, [] {
        std::vector<std::string> a = ffmpegRawInput("rgb24");
        for (const char* s : {"-sws_flags", "bicubic+accurate_rnd", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                              "-b:v", "20M", "-maxrate", "20M", "-bufsize", "10M", "-bt", "2M", "-g", "5",
                              "-keyint_min", "5", "-bf", "0", "-refs", "1", "-qmin", "10", "-qmax", "51", "-qdiff",
                              "4", "-qcomp", "0.6", "-qblur", "0.5", "-i_qfactor", "-0.71", "-i_qoffset", "0",
                              "-coder", "cabac", "-threads", "2"})
            a.push_back(s);
        a.push_back((benchFolder() / "peer.mp4").string());
        return runCommand(a) == 0;
    });
}

// Uncompressed 24-bit AVI through the AVI library (our RIFF writer).
void BM_RawAvi_LibAvi(benchmark::State& state) {
    timeOnce(state, [] {
        LibAviFile* f = LibAVIOpen(utf8ToUtf16((benchFolder() / "ours_libavi.avi").string()).c_str(), kWidth,
                                   kHeight, 25.0f);
        if (!f) return false;
        bool ok = true;
        for (int i = 0; i < kFrames && ok; ++i)
            ok = LibAVIAddFrame(f, rawFrames().data() + i * kFrameBytes, kWidth, kHeight) == 0;
        // The close stands first so that it also runs after a failed frame; with ok first, &&
        // would skip it.
        return LibAVIClose(f) == 0 && ok;
    });
}

// Uncompressed 24-bit AVI through the AVI facade (FFmpeg's AVI muxer).
void BM_RawAvi_AviFacade(benchmark::State& state) {
    timeOnce(state, [] {
        if (!aviOpen(utf8ToUtf16((benchFolder() / "ours_vfw.avi").string()).c_str(), kWidth, kHeight, 24, 25,
                     nullptr, 1))
            return false;
        for (int i = 0; i < kFrames; ++i)
            if (!aviAddFrame(rawFrames().data() + i * kFrameBytes)) return false;
        return aviClose();
    });
}

void BM_RawAvi_FfmpegCommandLine(benchmark::State& state) {
    timeOnce(state, [] {
        std::vector<std::string> a = ffmpegRawInput("bgr24");
        // Input and output share bgr24, so ffmpeg has no pixel conversion to do.
        for (const char* s : {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}) a.push_back(s);
        a.push_back((benchFolder() / "peer.avi").string());
        return runCommand(a) == 0;
    });
}
}  // namespace

// UseManualTime makes the library report the time set in timeOnce, and one iteration writes the
// movie once.
BENCHMARK(BM_H264Mp4_FfmpegVideoFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_H264Mp4_FfmpegCommandLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawAvi_LibAvi)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawAvi_AviFacade)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawAvi_FfmpegCommandLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarksThenRemove(argc, argv, benchFolder()); }
