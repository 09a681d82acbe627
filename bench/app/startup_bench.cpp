// Start-up and resident memory of the built program beside its bare globe
// window, each run as a process of its own on the display (./bench.sh gives
// every benchmark binary an Xvfb), driven and watched only through X as a
// user would: no person is needed.
//   BM_ProgramStartUp: `kst` from exec to the start screen's choices, then an
//     XTest click on "Open last project" (a fresh data folder has none, so the
//     default project opens with no dialog between) to the main window's first
//     3D frame; its resident memory once the view has settled with the empty
//     project open. Manual time: exec to the first frame (the click follows
//     the choices at once); counters: both parts and the memory.
//   BM_ProgramStartUpAfterAPause: the same, the click coming 2 s after the
//     choices show, as a user who reads them first: what the program makes
//     while the start screen waits is then made before the click.
//   BM_GlobeWindowFirstFrame: `kst-globe --frames 1` from exec to its end,
//     with its peak resident memory.
// Each runs twice over: as a later start (argument 0), with a shader cache
// of the benchmark's own that one untimed run of the same program filled
// first, as on a user's second and every later start; and as a first start
// (argument 1), with an empty shader cache for every run, as on the first
// start after installing, when the OpenGL driver compiles every shader the
// first frame draws with. After the runs the ratios of the medians are
// printed for both.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every wait of a run gives up after this long (a loaded machine draws slowly).
constexpr int kWaitMs = 180000;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool waitFor(const std::function<bool()>& done, int ms = kWaitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---- The programs -----------------------------------------------------------------------

fs::path binaryDir() { return fs::path(KST_BENCH_BINARY_DIR); }

// A fresh data folder per run: no last project, no settings, no crash backup.
fs::path freshFolder() {
    static int runs = 0;
    const fs::path f = fs::temp_directory_path() / ("kst_startup_bench_" + std::to_string(getpid())) /
                       std::to_string(++runs);
    fs::remove_all(f);
    fs::create_directories(f);
    return f;
}

// The OpenGL driver's on-disk shader cache of one kind of start: a folder of
// the benchmark's own kept for the later starts, an empty one in the run's
// data folder for a first start.
enum Start { kLaterStart = 0, kFirstStart = 1 };
fs::path shaderCache(Start start, const fs::path& home) {
    if (start == kFirstStart) return home / "shader_cache";
    return fs::temp_directory_path() / ("kst_startup_bench_" + std::to_string(getpid())) / "shader_cache";
}

// Starts app/<program> with this build's registry, `home` as its data folder
// and `cache` as the driver's shader cache; its output goes to files in
// `home`. It dies with this process.
pid_t startProgram(const char* program, const std::vector<std::string>& args, const fs::path& home,
                   const fs::path& cache) {
    const std::string exe = (binaryDir() / "app" / program).string();
    const std::string registry = (binaryDir() / "registry.ini").string();
    const std::string out = (home / "stdout.txt").string(), err = (home / "stderr.txt").string();
    const fs::path data = home / "data";
    fs::create_directories(data);
    fs::create_directories(cache);
    std::vector<std::string> copies = args;
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("KST_REGISTRY", registry.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o >= 0) dup2(o, 1);
    if (e >= 0) dup2(e, 2);
    execv(exe.c_str(), argv.data());
    _exit(127);
}

void stopProgram(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A field of /proc/PID/status in megabytes (VmRSS, VmHWM); -1 when absent.
double statusMegabytes(pid_t pid, const std::string& field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    return -1;
}

// ---- The display as the user sees it ----------------------------------------------------

// The program's windows come and go while they are looked at: an X error on
// a window that has just gone is no failure of the benchmark.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

struct Screen {
    Display* d = XOpenDisplay(nullptr);
    Screen() { XSetErrorHandler(ignoreXError); }
    ~Screen() {
        if (d) XCloseDisplay(d);
    }
    bool viewable(Window w) const {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
    }
    std::vector<Window> children(Window parent) const {
        Window root = 0, up = 0, *list = nullptr;
        unsigned count = 0;
        std::vector<Window> out;
        if (XQueryTree(d, parent, &root, &up, &list, &count) && list) out.assign(list, list + count);
        if (list) XFree(list);
        return out;
    }
    // The viewable top-level window whose title begins with this one, 0 when there is none.
    Window titled(const char* title) const {
        for (Window w : children(DefaultRootWindow(d))) {
            char* name = nullptr;
            bool hit = false;
            if (XFetchName(d, w, &name) && name) {
                hit = std::string(name).rfind(title, 0) == 0;
                XFree(name);
            }
            if (hit && viewable(w)) return w;
        }
        return 0;
    }
    // The largest viewable drawable child of a window: the main window's 3D view.
    Window largestChild(Window parent) const {
        Window best = 0;
        long bestArea = 0;
        for (Window w : children(parent)) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(d, w, &a) || a.c_class != InputOutput || a.map_state != IsViewable) continue;
            if (long(a.width) * a.height > bestArea) best = w, bestArea = long(a.width) * a.height;
        }
        return best;
    }
    // The pixels of a rectangle of a window (0xRRGGBB); empty when it cannot be read.
    std::vector<uint32_t> grab(Window w, int x, int y, int width, int height) const {
        std::vector<uint32_t> px;
        XImage* im = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!im) return px;
        px.reserve(size_t(width) * height);
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) px.push_back(uint32_t(XGetPixel(im, i, j)) & 0xFFFFFF);
        XDestroyImage(im);
        return px;
    }
    std::vector<uint32_t> grabWhole(Window w) const {
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(d, w, &a)) return {};
        return grab(w, 0, 0, a.width, a.height);
    }
    void click(Window w, int x, int y) const {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    }
};

int distinctColours(const std::vector<uint32_t>& px, int limit = 64) {
    std::vector<uint32_t> seen;
    for (uint32_t p : px) {
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        if (int(seen.size()) >= limit) break;
    }
    return int(seen.size());
}

// A globe in the 3D view: many colours, and a good part of the view lit.
bool globeShown(const std::vector<uint32_t>& view) {
    if (view.empty()) return false;
    size_t lit = 0;
    for (uint32_t p : view) lit += std::max({p >> 16 & 255, p >> 8 & 255, p & 255}) > 60;
    return distinctColours(view) >= 64 && lit * 6 >= view.size();
}

// The start screen (680 x 578) shows its choices as three buttons of 200 x 24
// at y 540; until then the progress line there holds only a short text at its left.
constexpr char kStartScreenTitle[] = "Kestrane wird gestartet...";
constexpr int kButtonsY = 540, kButtonW = 200, kButtonH = 24;
constexpr int kNewProjectButtonX = 462, kLastProjectButtonX = 16;

bool choicesShown(const Screen& s, Window startScreen) {
    return distinctColours(s.grab(startScreen, kNewProjectButtonX, kButtonsY, kButtonW, kButtonH)) >= 8;
}

// ---- Figures kept for the ratios ---------------------------------------------------------

// Per kind of start (later, first).
struct Figures {
    std::vector<double> programFirstFrameS, programChoicesS, programClickS, programRssMb;
    std::vector<double> globeFirstFrameS, globePeakMb;
    std::vector<double> pausedClickS;   // click to first 3D frame, the click 2 s after the choices
};
Figures figures[2];

// How long the user of BM_ProgramStartUpAfterAPause reads the choices.
constexpr double kPauseS = 2.0;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- One run of each program ------------------------------------------------------------

struct ProgramRun {
    const char* error = nullptr;   // why the run has no figures; null when it has them
    double choices = 0, afterClick = 0, rss = 0, peak = 0;
};

// `kst` from exec to the start screen's choices, the click (`pauseS` after
// them) and the first 3D frame.
ProgramRun runProgram(const Screen& screen, Start start, double pauseS = 0) {
    ProgramRun run;
    const fs::path home = freshFolder();
    const auto t0 = Clock::now();
    const pid_t pid = startProgram("kst", {}, home, shaderCache(start, home));
    Window startScreen = 0, main = 0, view = 0;
    if (!waitFor([&] { return (startScreen = screen.titled(kStartScreenTitle)) != 0; })) {
        stopProgram(pid);
        run.error = "no start screen";
        return run;
    }
    if (!waitFor([&] { return choicesShown(screen, startScreen); })) {
        stopProgram(pid);
        run.error = "the start screen shows no choices";
        return run;
    }
    run.choices = secondsSince(t0);
    if (pauseS > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pauseS));
    const auto t1 = Clock::now();
    screen.click(startScreen, kLastProjectButtonX + kButtonW / 2, kButtonsY + kButtonH / 2);
    // The 3D view's window is looked up each time: graphics set-up may replace it.
    const bool framed = waitFor([&] {
        if (!main) main = screen.titled("Kestrane 19");
        view = main ? screen.largestChild(main) : 0;
        return view && globeShown(screen.grabWhole(view));
    });
    run.afterClick = secondsSince(t1);
    if (!framed) {
        stopProgram(pid);
        run.error = "no globe in the main window's 3D view";
        return run;
    }
    // Idle with the empty project: the view holds still for a second.
    std::vector<uint32_t> last = screen.grabWhole(view);
    waitFor(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            std::vector<uint32_t> now = screen.grabWhole(view);
            const bool still = now == last;
            last.swap(now);
            return still;
        },
        60000);
    run.rss = statusMegabytes(pid, "VmRSS");
    run.peak = statusMegabytes(pid, "VmHWM");
    stopProgram(pid);
    return run;
}

struct GlobeRun {
    const char* error = nullptr;
    double seconds = 0, peak = 0;
};

// `kst-globe --frames 1` from exec to its end.
GlobeRun runGlobeWindow(Start start) {
    GlobeRun run;
    const fs::path home = freshFolder();
    const auto t0 = Clock::now();
    const pid_t pid = startProgram("kst-globe", {"--frames", "1"}, home, shaderCache(start, home));
    int status = 0;
    rusage use{};
    const pid_t done = wait4(pid, &status, 0, &use);
    run.seconds = secondsSince(t0);
    if (done != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) run.error = "kst-globe --frames 1 failed";
    run.peak = double(use.ru_maxrss) / 1024.0;
    return run;
}

// ---- The benchmarks ---------------------------------------------------------------------

// Each benchmark as a later start and as a first start, three runs of one.
void bothStarts(benchmark::internal::Benchmark* b) {
    b->ArgName("first_start")->Arg(kLaterStart)->Arg(kFirstStart);
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(3);
}

// Whether a start-up benchmark can run: a display, and for the later starts
// their shader cache filled by one untimed run before the first of them
// (`run` returns its error, null when it ran). Skipped with the reason if not.
template <class Run>
bool readyToRun(benchmark::State& state, const Screen& screen, bool& warmed, Run run) {
    if (!screen.d) {
        state.SkipWithError("no display");
        return false;
    }
    if (Start(state.range(0)) != kLaterStart || warmed) return true;
    warmed = true;
    if (const char* error = run()) {
        state.SkipWithError(error);
        return false;
    }
    return true;
}

void BM_ProgramStartUp(benchmark::State& state) {
    Screen screen;
    const Start start = Start(state.range(0));
    static bool warmed = false;
    if (!readyToRun(state, screen, warmed, [&] { return runProgram(screen, start).error; })) return;
    Figures& f = figures[start];
    for (auto _ : state) {
        const ProgramRun run = runProgram(screen, start);
        if (run.error) return state.SkipWithError(run.error);
        state.SetIterationTime(run.choices + run.afterClick);
        state.counters["choices_s"] = run.choices;
        state.counters["click_to_frame_s"] = run.afterClick;
        state.counters["rss_MB"] = run.rss;
        state.counters["peak_MB"] = run.peak;
        f.programFirstFrameS.push_back(run.choices + run.afterClick);
        f.programChoicesS.push_back(run.choices);
        f.programClickS.push_back(run.afterClick);
        f.programRssMb.push_back(run.rss);
    }
}
BENCHMARK(BM_ProgramStartUp)->Apply(bothStarts);

void BM_ProgramStartUpAfterAPause(benchmark::State& state) {
    Screen screen;
    const Start start = Start(state.range(0));
    static bool warmed = false;
    if (!readyToRun(state, screen, warmed, [&] { return runProgram(screen, start).error; })) return;
    for (auto _ : state) {
        const ProgramRun run = runProgram(screen, start, kPauseS);
        if (run.error) return state.SkipWithError(run.error);
        state.SetIterationTime(run.afterClick);
        state.counters["click_to_frame_s"] = run.afterClick;
        figures[start].pausedClickS.push_back(run.afterClick);
    }
}
BENCHMARK(BM_ProgramStartUpAfterAPause)->Apply(bothStarts);

void BM_GlobeWindowFirstFrame(benchmark::State& state) {
    Screen screen;
    const Start start = Start(state.range(0));
    static bool warmed = false;
    if (!readyToRun(state, screen, warmed, [&] { return runGlobeWindow(start).error; })) return;
    Figures& f = figures[start];
    for (auto _ : state) {
        const GlobeRun run = runGlobeWindow(start);
        if (run.error) return state.SkipWithError(run.error);
        state.SetIterationTime(run.seconds);
        state.counters["peak_MB"] = run.peak;
        f.globeFirstFrameS.push_back(run.seconds);
        f.globePeakMb.push_back(run.peak);
    }
}
BENCHMARK(BM_GlobeWindowFirstFrame)->Apply(bothStarts);

void printRatios(Start start) {
    const Figures& f = figures[start];
    const double globeS = median(f.globeFirstFrameS), globeMb = median(f.globePeakMb);
    if (f.programFirstFrameS.empty() || globeS <= 0 || globeMb <= 0) return;
    std::printf("\n%s: medians: kst choices %.2f s, click to first 3D frame %.2f s, resident %.0f MB;"
                " kst-globe --frames 1 %.2f s, peak %.0f MB\n",
                start == kFirstStart ? "first start (empty shader cache)" : "later start (shader cache filled)",
                median(f.programChoicesS), median(f.programClickS), median(f.programRssMb), globeS, globeMb);
    std::printf("ratios to kst-globe: choices %.2fx, click to frame %.2fx, exec to frame %.2fx, resident %.2fx\n",
                median(f.programChoicesS) / globeS, median(f.programClickS) / globeS,
                median(f.programFirstFrameS) / globeS, median(f.programRssMb) / globeMb);
    if (!f.pausedClickS.empty())
        std::printf("the click %.0f s after the choices: click to first 3D frame %.2f s, %.2fx kst-globe\n", kPauseS,
                    median(f.pausedClickS), median(f.pausedClickS) / globeS);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatios(kLaterStart);
    printRatios(kFirstStart);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("kst_startup_bench_" + std::to_string(getpid())), ec);
    return 0;
}
