// The program's answer to input with a slow 3D view, and its idle cost.
//
// - Input latency, in process: the program's own start-up and event loop run
//   on a UI thread of their own, with every 3D frame made 1 s slower
//   (KST_TEST_FRAME_DELAY_MS); this thread clicks a side-panel tab and steps
//   a held knob with XTest and times each to the changed pixels on the
//   screen (XGetImage of the side panel or the knob). The peer is the frame
//   time itself (counter frame_ms: from a knob step to the end of the 3D
//   frame it asked for, the 1 s included).
// - Idle cost: the built program (or the one KST_BENCH_PROGRAM names) run
//   with the main window open on the default project; once its frames have
//   stopped, its CPU time and the frames it draws over 10 s with nothing
//   changing. Frames are counted from its "kst: 3D frame N" lines
//   (KST_FRAME_LOG), -1 when the program writes none.
// Run under a display (./bench.sh uses Xvfb).
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring.h"
#include "editor/layout.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "platform/edition.h"
#include "platform/x11/window_system.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

constexpr int kSlowFrameMs = 1000;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

bool waitFor(const std::function<bool()>& done, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::filesystem::path freshHome(const char* name) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

// ---- Input latency in process -------------------------------------------------------------

// The program's start-up and loop on a thread of their own, as `kst` runs them.
class ProgramThread {
public:
    bool start() {
        const std::filesystem::path registry = std::filesystem::path(KST_BENCH_BINARY_DIR) / "registry.ini";
        if (!std::getenv("KST_REGISTRY")) setenv("KST_REGISTRY", registry.c_str(), 1);
        setenv("XDG_DATA_HOME", freshHome("kst_on_demand_bench").c_str(), 1);
        thread_ = std::thread([this] {
            installShellServices();
            shellDialogs.startStartScreen = nullptr;   // the default project at once
            if (startUp() != StartUpStatus::Ok) {
                failed_ = true;
                return;
            }
            window_ = Window(nativeWindowId(mainWindow->hwnd));
            running_ = true;
            runEventLoop();
            releaseShellServices();
            running_ = false;
        });
        return waitFor([this] { return running_.load() || failed_.load(); }, 600000) && running_;
    }
    ~ProgramThread() { stop(); }   // a run that stops early still ends the program's loop
    void stop() {
        quitRequested = 1;   // the loop wakes within a second and shuts down
        if (thread_.joinable()) thread_.join();
    }
    Window window() const { return window_; }
    // Nothing moves and no frame is asked for (read across threads: a bench's look).
    static bool idle() { return eventLoopIdle(); }

private:
    std::thread thread_;
    std::atomic<bool> running_{false}, failed_{false};
    Window window_ = 0;
};

struct Rect {
    int x, y, w, h;
};

class Screen {
public:
    Screen() : d_(XOpenDisplay(nullptr)) {}
    ~Screen() {
        if (d_) XCloseDisplay(d_);
    }
    bool open() const { return d_ != nullptr; }
    std::vector<uint32_t> grab(Window w, const Rect& r) const {
        std::vector<uint32_t> out;
        XImage* img = XGetImage(d_, w, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
        if (!img) return out;
        out.reserve(size_t(r.w) * size_t(r.h));
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) out.push_back(uint32_t(XGetPixel(img, x, y)));
        XDestroyImage(img);
        return out;
    }
    void moveTo(Window w, int cx, int cy) const {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        XTestFakeMotionEvent(d_, DefaultScreen(d_), x + cx, y + cy, CurrentTime);
        XSync(d_, False);
    }
    void moveBy(int dx, int dy) const {
        XTestFakeRelativeMotionEvent(d_, dx, dy, CurrentTime);
        XSync(d_, False);
    }
    void button(bool press) const {
        XTestFakeButtonEvent(d_, 1, press, CurrentTime);
        XSync(d_, False);
    }
    // Milliseconds until the rectangle differs from `before`; -1 after 60 s.
    double untilChanged(Window w, const Rect& r, const std::vector<uint32_t>& before, Clock::time_point t0) const {
        while (msSince(t0) < 60000) {
            if (grab(w, r) != before) return msSince(t0);
        }
        return -1;
    }

private:
    Display* d_;
};

Rect controlRect(uint32_t id) {
    const int32_t k = findControl(mainControls, id);
    if (k < 0) return {0, 0, 0, 0};
    const Control& c = mainControls->items[k];
    return {c.x, c.y, c.width, c.height};
}

// The program settled: no frame drawn for two frame times, and (unless a
// button is held) the loop idle. While a button is held the press's own loop
// runs the 25 ms timer, so the loop never counts as idle then.
bool settleProgram(bool buttonHeld = false) {
    unsigned long frames = previewFramesDrawn();
    auto quietSince = Clock::now();
    return waitFor([&] {
        if (previewFramesDrawn() != frames) frames = previewFramesDrawn(), quietSince = Clock::now();
        return (buttonHeld || ProgramThread::idle()) && msSince(quietSince) > 2.0 * kSlowFrameMs;
    }, 120000);
}

void BM_TabClickAndKnobStepWithSlowFrames(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display");
    Screen screen;
    if (!screen.open()) return state.SkipWithError("no display connection");
    setenv("KST_TEST_FRAME_DELAY_MS", std::to_string(kSlowFrameMs).c_str(), 1);
    ProgramThread program;
    if (!program.start()) return state.SkipWithError("start-up failed");
    const Window w = program.window();
    std::vector<double> tabMs, knobMs, frameMs;
    // Two tabs of the side panel the project's mode shows: Expert mode's
    // Optical FX and Route, else the pages of Easy Assist's camera panel
    // under the 3D view (Fly In/Out, then back to Camera, the page shown).
    std::vector<uint32_t> tabs;
    for (const auto& pair : {std::pair<uint32_t, uint32_t>{414, 410}, {5451, 5450}}) {
        const int32_t a = findControl(mainControls, pair.first), b = findControl(mainControls, pair.second);
        if (tabs.empty() && a >= 0 && b >= 0 && mainControls->items[a].visible && mainControls->items[b].visible)
            tabs = {pair.first, pair.second};
    }
    if (tabs.empty()) return state.SkipWithError("no side-panel tabs shown");
    constexpr uint32_t kZoomKnob = 229, kZoomField = 814;
    const int32_t knob = findControl(mainControls, kZoomKnob), field = findControl(mainControls, kZoomField);
    if (knob < 0 || field < 0 || !mainControls->items[knob].visible || !mainControls->items[field].visible)
        return state.SkipWithError("no zoom knob shown");
    for (auto _ : state) {
        for (uint32_t tab : tabs) {
            if (!settleProgram()) return state.SkipWithError("the program does not settle");
            // The page under the tab row.
            const Rect t = controlRect(tab);
            const int px = std::max(0, t.x - 150), pw = std::min(400, screenLayout.windowWidth - px);
            const Rect panel = {px, t.y + t.h + 8, pw, std::min(120, screenLayout.windowHeight - (t.y + t.h + 8))};
            screen.moveTo(w, t.x + t.w / 2, t.y + t.h / 2);
            screen.button(true);
            if (!settleProgram(true)) return state.SkipWithError("the program does not settle");
            const std::vector<uint32_t> before = screen.grab(w, panel);
            const auto t0 = Clock::now();
            screen.button(false);
            tabMs.push_back(screen.untilChanged(w, panel, before, t0));
        }
        // A held knob: each step of the pointer turns it and shows its new value.
        if (!settleProgram()) return state.SkipWithError("the program does not settle");
        const Rect k = controlRect(kZoomKnob);
        screen.moveTo(w, k.x + k.w / 2, k.y + k.h / 2);
        screen.button(true);
        if (!settleProgram(true)) return state.SkipWithError("the program does not settle");
        // The default view stands at the knob's near limit: steps down and
        // right turn it away. The knob's eight pictures change only every
        // 580 units, so its value field beside it shows each step.
        const Rect f = controlRect(kZoomField);
        const Rect shown = {k.x, k.y, std::max(k.x + k.w, f.x + f.w) - k.x, std::max(k.y + k.h, f.y + f.h) - k.y};
        for (int step = 0; step < 3; ++step) {
            const std::vector<uint32_t> before = screen.grab(w, shown);
            const unsigned long framesBefore = previewFramesDrawn();
            const auto t0 = Clock::now();
            screen.moveBy(6, 6);
            knobMs.push_back(screen.untilChanged(w, shown, before, t0));
            // The frame the step asked for is counted once drawn, before its delay.
            if (waitFor([&] { return previewFramesDrawn() != framesBefore; }, 60000))
                frameMs.push_back(msSince(t0) + kSlowFrameMs);
            if (!settleProgram(true)) return state.SkipWithError("the program does not settle");
        }
        screen.button(false);
    }
    program.stop();
    unsetenv("KST_TEST_FRAME_DELAY_MS");
    auto worst = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v) m = (x < 0 || m < 0) ? -1 : std::max(m, x);
        return m;
    };
    for (const auto& [name, v] : {std::pair<const char*, const std::vector<double>&>{"tab click", tabMs},
                                  {"knob step", knobMs}, {"knob step's frame", frameMs}}) {
        std::fprintf(stderr, "%s (ms):", name);
        for (double x : v) std::fprintf(stderr, " %.1f", x);
        std::fprintf(stderr, "\n");
    }
    state.counters["tab_click_ms"] = worst(tabMs);
    state.counters["knob_step_ms"] = worst(knobMs);
    // The peer: a step's own 3D frame, from the step to the frame's end.
    state.counters["frame_ms"] = frameMs.empty() ? -1.0 : *std::max_element(frameMs.begin(), frameMs.end());
}
BENCHMARK(BM_TabClickAndKnobStepWithSlowFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Idle cost of the built program ------------------------------------------------------------

double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The viewable top-level window with the program's title, 0 until there is one;
// a start screen met meanwhile is answered with "Open last project".
Window findMainWindow(Display* d) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a{};
        if (!XFetchName(d, children[i], &name) || !name) continue;
        const std::string title = name;
        XFree(name);
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (title.rfind("Kestrane 19", 0) == 0) found = children[i];   // the project's name may follow
        if (title == "Kestrane wird gestartet...") {
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(d, children[i], DefaultRootWindow(d), 0, 0, &x, &y, &child);
            XTestFakeMotionEvent(d, DefaultScreen(d), x + 116, y + 552, CurrentTime);
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XSync(d, False);
        }
    }
    if (children) XFree(children);
    return found;
}

void BM_ProgramIdleCpuOver10s(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display");
    const char* chosen = std::getenv("KST_BENCH_PROGRAM");
    const std::string program = chosen ? chosen : std::string(KST_BENCH_BINARY_DIR) + "/app/kst";
    Display* d = XOpenDisplay(nullptr);
    if (!d) return state.SkipWithError("no display connection");
    const std::filesystem::path registry = std::filesystem::path(KST_BENCH_BINARY_DIR) / "registry.ini";
    for (auto _ : state) {
        const std::filesystem::path home = freshHome("kst_idle_bench");
        const std::filesystem::path log = home / "stderr.txt";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("XDG_DATA_HOME=" + home.string());
        if (!std::getenv("KST_REGISTRY")) env.push_back("KST_REGISTRY=" + registry.string());
        env.push_back("KST_FRAME_LOG=1");
        std::vector<char*> envp;
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return state.SkipWithError("the program does not start");
        auto frames = [&] {
            std::ifstream f(log);
            std::string line;
            long n = -1;
            while (std::getline(f, line))
                if (line.rfind("kst: 3D frame ", 0) == 0) n = std::atol(line.c_str() + 14);
            return n;
        };
        const bool shown = waitFor([&] { return findMainWindow(d) != 0; }, 600000);
        // Settled: the first frame drawn and no frame for 5 s since (or no frame
        // log at all after 5 minutes: a loaded machine draws the first frame
        // well after the window shows).
        long last = frames();
        auto quietSince = Clock::now();
        const auto shownAt = Clock::now();
        waitFor([&] {
            const long n = frames();
            if (n != last) last = n, quietSince = Clock::now();
            return (n >= 0 && msSince(quietSince) > 5000) || (n < 0 && msSince(shownAt) > 300000);
        }, 600000);
        const long framesBefore = frames();
        const double cpuBefore = cpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(10));   // the measured window itself
        const double cpu = cpuSeconds(pid) - cpuBefore;
        const long framesAfter = frames();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!shown) return state.SkipWithError("no main window");
        state.counters["cpu_percent_of_a_core"] = cpu / 10.0 * 100.0;
        state.counters["frames_in_10s"] = framesBefore < 0 ? -1.0 : double(framesAfter - framesBefore);
    }
    XCloseDisplay(d);
}
BENCHMARK(BM_ProgramIdleCpuOver10s)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
