// Frames per second of exporting the main road's project through the real
// globe: H.264 MP4 at 640 x 360 and 1280 x 720, DV AVI at 720 x 576 (its only
// PAL size); beside, in the same run, the globe rendering the same frames
// alone, the ffmpeg command line encoding those frames from a pipe (libx264
// at the export's bit rate, dvvideo) and ffmpeg encoding its own test picture
// (testsrc2) of the same size with the export's H.264 settings. The export
// runs in two rounds, each after a globe row of its own, writing each frame
// before the next renders ("serial") and on the writer thread
// ("writer_thread"); each row splits its frame into posing (the overlays'
// refresh counted apart), rendering, read-back, packing, hand-over (the wait
// for the queue counted apart), conversion, encoding (with the file) and
// finishing, and gives its ratios to the peers: frames per second to the
// globe's and to testsrc's, process CPU per frame to the globe's, and its
// frame time to the slower peer's. One run each; every row also runs alone
// (--benchmark_filter), opening the scene itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <osg/Camera>
#include <osg/GL>

#include "bench/export/bench_folder.h"
#include "files/message_boxes.h"
#include "platform/platform.h"
#include "tests/export/main_road_scene.h"

namespace {

constexpr int kLegFrames = 8;   // 28 frames with the stays and pauses

struct Size {
    const char* name;
    int width, height;
    bool dv;
};
const Size kSizes[] = {{"h264_640x360", 640, 360, false},
                       {"h264_1280x720", 1280, 720, false},
                       {"dv_720x576", 720, 576, true}};

// Seconds per frame of the peers of the size being measured, and the process
// CPU seconds per frame of the globe alone (steadier than the wall clock on a
// loaded machine).
double globeSecondsPerFrame = 0, testsrcSecondsPerFrame = 0, globeCpuSecondsPerFrame = 0;

std::filesystem::path benchFolder() {
    static const std::filesystem::path dir = makeBenchFolder("kst_bench_export_run");
    return dir;
}

main_road::Scene scene;
std::vector<std::vector<uint8_t>> renderedFrames;   // of the size being measured

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of the whole process (the render threads of the GL driver and
// the encoder's threads included).
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void report(benchmark::State& state, double seconds, int frames, double cpuSeconds = 0) {
    state.SetIterationTime(seconds);
    state.counters["fps"] = frames / seconds;
    if (cpuSeconds > 0) state.counters["process_cpu_ms"] = 1000.0 * cpuSeconds / frames;
}

// Seconds of the globe's read-back: its post camera's final draw callback
// copies the drawn frame into the export's buffer. The rendering is finished
// first (glFinish), so the time is the copy alone, not the wait for the frame.
double readBackSeconds = 0;
class TimedReadBack : public osg::Camera::DrawCallback {
public:
    explicit TimedReadBack(osg::Camera::DrawCallback* inner) : inner_(inner) {}
    void operator()(osg::RenderInfo& renderInfo) const override {
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        (*inner_)(renderInfo);
        readBackSeconds += secondsSince(start);
    }

private:
    osg::ref_ptr<osg::Camera::DrawCallback> inner_;
};

void timeReadBack() {
    KST::Earth* e = main_road::earth();
    osg::Camera* post = e && e->postView.valid() ? e->postView->getCamera() : nullptr;
    osg::Camera::DrawCallback* capture = post ? post->getFinalDrawCallback() : nullptr;
    if (capture && !dynamic_cast<TimedReadBack*>(capture)) post->setFinalDrawCallback(new TimedReadBack(capture));
}

// The export's messages (its errors) are kept for the row instead of shown in
// the program's modal box, which would wait for a click no one gives.
std::string exportMessage;
void keepExportMessages() {
    MessageBoxServices boxes = messageBoxServices();
    boxes.messageRequester = [](const char16_t* text, int) {
        exportMessage = utf16ToUtf8(text);
        return 0;
    };
    setMessageBoxServices(boxes);
}

// The scene of the size being measured: opened by the first row of the size
// that needs it, so that any row also runs alone (a filtered run); closed
// when another size opens it, and at the end of the run, before the
// program's own objects go.
// The rows get copies of their size: it is known by its name.
const char* openSize = nullptr;
void closeScene() {
    if (!openSize) return;
    scene.close();
    renderedFrames.clear();
    openSize = nullptr;
}
// Empty when the size's scene is open, else why it is not.
std::string sceneFor(const Size& size) {
    if (openSize && std::strcmp(openSize, size.name) == 0) return {};
    closeScene();
    globeSecondsPerFrame = testsrcSecondsPerFrame = globeCpuSecondsPerFrame = 0;
    main_road::makeProject(size.width, size.height, kLegFrames);
    if (!scene.open(size.width, size.height)) return "the scene did not open: " + scene.failure();
    scene.warmUp();
    timeReadBack();
    keepExportMessages();
    openSize = size.name;
    return {};
}

// Every frame posed and rendered as a progressive export frame into
// renderedFrames: the seconds it took.
double renderGlobeFrames(const Size& size) {
    const int frames = totalAnimationFrames();
    renderedFrames.assign(size_t(frames), std::vector<uint8_t>(size_t(size.width) * size.height * 3));
    sequenceRenderActive() = 1;
    cameraViewRendering = 1;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        ExportFrameBuffer frame;
        frame.allocate(size.width, size.height);
        renderExportFields(*exportRenderTarget(), frame, 2 * f, projectHeader.frameRate, 0, renderFrameAt);
        renderedFrames[size_t(f)] = std::move(frame.pixels);
    }
    const double seconds = secondsSince(start);
    cameraViewRendering = 0;
    sequenceRenderActive() = 0;
    return seconds;
}

// The globe alone, the peer of the export rows after it until the next one.
void BM_GlobeRender(benchmark::State& state, Size size) {
    const std::string failure = sceneFor(size);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const int frames = totalAnimationFrames();
    for (auto _ : state) {
        readBackSeconds = 0;
        const double cpuBefore = processSeconds();
        const double seconds = renderGlobeFrames(size);
        const double cpuSeconds = processSeconds() - cpuBefore;
        report(state, seconds, frames, cpuSeconds);
        state.counters["readback_ms"] = 1000.0 * readBackSeconds / frames;
        globeSecondsPerFrame = seconds / frames;
        globeCpuSecondsPerFrame = cpuSeconds / frames;
    }
}

// ffmpeg encoding the rendered frames from a pipe with the export's codec and bit rate.
void BM_FfmpegPipe(benchmark::State& state, Size size) {
    const std::string failure = sceneFor(size);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    // Run alone, the row renders the frames it encodes first (not timed).
    if (renderedFrames.empty()) renderGlobeFrames(size);
    const std::string out = (benchFolder() / (std::string(size.name) + (size.dv ? ".dv" : ".mp4"))).string();
    const std::string codec = size.dv ? "-c:v dvvideo -pix_fmt yuv420p" : "-c:v libx264 -b:v 20M -pix_fmt yuv420p";
    const std::string command = "ffmpeg -y -v error -f rawvideo -pix_fmt bgr24 -s " + std::to_string(size.width) +
                                "x" + std::to_string(size.height) + " -r 25 -i - " + codec + " '" + out + "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "w");
        if (!pipe) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        for (const auto& f : renderedFrames) fwrite(f.data(), 1, f.size(), pipe);
        const int status = pclose(pipe);
        report(state, secondsSince(start), int(renderedFrames.size()));
        if (status != 0) state.SkipWithError("ffmpeg failed");
    }
}

// ffmpeg encoding its own moving test picture of the size with the export's
// H.264 settings (libx264's default preset, 20 Mbit/s, key frames every 5,
// no B-frames, one reference, two threads): the encoder's floor.
void BM_FfmpegTestsrc(benchmark::State& state, Size size) {
    const int frames = main_road::projectFrames(kLegFrames);
    const std::string out = (benchFolder() / (std::string("testsrc_") + size.name + ".mp4")).string();
    const std::string command = "ffmpeg -y -v error -f lavfi -i testsrc2=size=" + std::to_string(size.width) + "x" +
                                std::to_string(size.height) + ":rate=25 -frames:v " + std::to_string(frames) +
                                " -c:v libx264 -b:v 20M -g 5 -bf 0 -refs 1 -threads 2 -pix_fmt yuv420p '" + out +
                                "'";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double seconds = secondsSince(start);
        report(state, seconds, frames);
        testsrcSecondsPerFrame = seconds / frames;
        if (status != 0) state.SkipWithError("ffmpeg failed");
    }
}

// The whole export run of the project (MP4 H.264 quality 3, or DV AVI type 2),
// with or without the writer thread.
void BM_Export(benchmark::State& state, Size size, bool writerThread) {
    const std::string failure = sceneFor(size);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const int frames = totalAnimationFrames();
    setExportWriterThread(writerThread);
    for (auto _ : state) {
        const std::u16string path =
            programPath(benchFolder() / (std::string("export_") + size.name + (size.dv ? ".avi" : ".mp4")));
        readBackSeconds = 0;
        exportMessage.clear();
        const double cpuBefore = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (size.dv) {
            programSettings.videoOutputFormat = int(VideoOutputFormat::DvAviType2);
            exportDvAvi(path.c_str());
        } else {
            programSettings.mp4Codec = 0, programSettings.mp4Quality = 3;
            exportMp4(path.c_str());
        }
        const double seconds = secondsSince(start);
        const double cpuSeconds = processSeconds() - cpuBefore;
        report(state, seconds, frames, cpuSeconds);
        const ExportRunReport& run = lastExportRunReport();
        const struct {
            const char* name;
            double seconds;
        } steps[] = {
            {"posing_ms", run.posingSeconds},
            {"overlays_ms", run.overlaySeconds},
            {"rendering_ms", run.renderingSeconds - readBackSeconds},
            {"readback_ms", readBackSeconds},
            {"packing_ms", run.packingSeconds},
            {"handover_ms", run.handOverSeconds},
            {"handover_wait_ms", run.handOverWaitSeconds},
            {"conversion_ms", run.conversionSeconds},
            {"encoding_ms", run.writingSeconds - run.conversionSeconds},
            {"finishing_ms", run.finishingSeconds},
        };
        for (const auto& step : steps) state.counters[step.name] = 1000.0 * step.seconds / frames;
        if (globeSecondsPerFrame > 0) state.counters["fps_to_globe"] = globeSecondsPerFrame * frames / seconds;
        if (globeCpuSecondsPerFrame > 0) state.counters["cpu_to_globe"] = cpuSeconds / frames / globeCpuSecondsPerFrame;
        if (testsrcSecondsPerFrame > 0 && !size.dv)
            state.counters["fps_to_testsrc"] = testsrcSecondsPerFrame * frames / seconds;
        const double slower = std::max(globeSecondsPerFrame, size.dv ? 0.0 : testsrcSecondsPerFrame);
        if (slower > 0) state.counters["time_to_slower_peer"] = seconds / frames / slower;
        if (run.errorTextId != 0) {
            const std::string error = "the export failed: " +
                                      (exportMessage.empty() ? "text " + std::to_string(run.errorTextId) : exportMessage);
            state.SkipWithError(error.c_str());
        } else if (run.framesWritten != frames) {
            state.SkipWithError("the export stopped early");
        }
        if (run.writerThread != writerThread) state.SkipWithError("the writer thread did not start");
    }
    setExportWriterThread(true);
}

}  // namespace

int main(int argc, char** argv) {
    // An encoder that exits early makes its pipe's writes fail (its row says
    // so) instead of ending the whole run.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef KST_BENCH_BINARY_DIR
    setenv("KST_BINARY_DIR", KST_BENCH_BINARY_DIR, 0);
#endif
    // Per size, in two rounds (the machine's load moves): the globe alone,
    // then the export without and with the writer thread, each export row
    // against the globe row of its round; the encoder peers after the first
    // globe row.
    const auto add = [](const std::string& name, auto function, auto... arguments) {
        benchmark::RegisterBenchmark(name.c_str(), function, arguments...)
            ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    for (const Size& size : kSizes) {
        for (const char* round : {"", "/2"}) {
            add(std::string("GlobeRender/") + size.name + round, BM_GlobeRender, size);
            if (round[0] == 0) {
                add(std::string("FfmpegPipe/") + size.name, BM_FfmpegPipe, size);
                if (!size.dv) add(std::string("FfmpegTestsrc/") + size.name, BM_FfmpegTestsrc, size);
            }
            for (const bool writerThread : {false, true})
                add(std::string("Export/") + size.name + (writerThread ? "/writer_thread" : "/serial") + round,
                    BM_Export, size, writerThread);
        }
    }
    const int result = runBenchmarksThenRemove(argc, argv, benchFolder());
    closeScene();
    return result;
}
