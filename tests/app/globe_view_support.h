// Shared pieces of the globe view tests: running the built program with
// its output captured, reading its PPM stills, the colours of the start view.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/globe_view/app.h"
#include "app/controls/main_controls.h"
#include "gui/control.h"
#include "support/test_stores.h"

extern char** environ;

namespace kst_test {

constexpr int kWidth = 200, kHeight = 150;
constexpr double kEquatorRadiusM = 6378137.0;
const int kSpace[3] = {5, 5, 15};  // the view's clear colour in bytes

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Starts the built program with the arguments and the registry file, its
// output captured in the folder; -1 when it could not be started.
inline pid_t startProgram(const std::vector<std::string>& args, const std::filesystem::path& registry,
                          const std::filesystem::path& folder, const char* program = "kst-globe") {
    const char* bin = std::getenv("KST_BINARY_DIR");
    if (!bin) return -1;
    std::string exe = (std::filesystem::path(bin) / "app" / program).string();
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("KST_REGISTRY", registry.c_str(), 1);
    std::string outPath = (folder / "stdout.txt").string(), errPath = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits up to timeoutMs for the program to end (then kills it: exit code -1).
inline ProgramRun finishProgram(pid_t pid, const std::filesystem::path& folder, int timeoutMs = 120000) {
    ProgramRun run;
    if (pid <= 0) return run;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (done == pid && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    run.out = readText(folder / "stdout.txt"), run.err = readText(folder / "stderr.txt");
    return run;
}

// Ends a program a test started and left running: kills it, waits for it,
// frees the main controls the test placed for it and removes its folder.
inline void stopProgram(pid_t* pid, ControlList** controls, const std::filesystem::path& folder) {
    if (*pid > 0) {
        kill(*pid, SIGKILL);
        finishProgram(*pid, folder, 10000);
        *pid = -1;
    }
    if (*controls) {
        freeMainControlImages(*controls);
        freeControlList(*controls);
        *controls = nullptr;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

inline ProgramRun runProgram(const std::vector<std::string>& args, const std::filesystem::path& registry,
                             const std::filesystem::path& folder) {
    return finishProgram(startProgram(args, registry, folder), folder);
}

// A binary PPM as RGB bytes, rows top down; empty when it does not parse.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

inline Picture readPpm(const std::filesystem::path& p) {
    Picture pic;
    std::ifstream f(p, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    f >> magic >> pic.width >> pic.height >> maxValue;
    f.get();
    if (!f || magic != "P6" || maxValue != 255 || pic.width <= 0 || pic.height <= 0) return Picture();
    pic.rgb.resize(size_t(pic.width) * pic.height * 3);
    f.read(reinterpret_cast<char*>(pic.rgb.data()), std::streamsize(pic.rgb.size()));
    return f ? pic : Picture();
}

inline bool isSpace(const uint8_t* p) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - kSpace[c]) > 2) return false;
    return true;
}

// The globe's projected radius in pixels for the start orbit.
inline double discRadiusPx() {
    GlobeOrbit orbit;
    double angular = std::asin(kEquatorRadiusM / (kEquatorRadiusM + orbit.altitudeM));
    return std::tan(angular) / std::tan(osg::DegreesToRadians(kGlobeViewFovyDeg / 2)) * kHeight / 2;
}

// Colours of the demo base map (sand about 250, 220, 150; ocean 0, 0, 50)
// under the view's lighting.
inline bool isOcean(const uint8_t* p) { return p[2] > 25 && p[2] > p[0] + 15 && p[2] > p[1] + 5; }
inline bool isLand(const uint8_t* p) { return p[0] > 60 && p[0] > p[2] + 30; }

// The window pixel of a point for the start orbit of a still.
inline void startViewPixel(double lonDeg, double latDeg, int* x, int* y) {
    double fx = 0, fy = 0;
    globeScreenPoint(GlobeOrbit(), kWidth, kHeight, lonDeg, latDeg, &fx, &fy);
    *x = int(fx), *y = int(fy);
}

// The demo base map of this build (made from xplanet-images' world picture), or "".
inline std::filesystem::path demoBaseMap() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    if (!bin) return {};
    std::filesystem::path p = std::filesystem::path(bin) / "data" / "maps" / "BlueMarble" / "BlueMarble.mbtiles";
    std::error_code ec;
    return std::filesystem::exists(p, ec) ? p : std::filesystem::path();
}

class GlobeViewProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const char* bin = std::getenv("KST_BINARY_DIR");
        ASSERT_NE(bin, nullptr);
        registry_ = std::filesystem::path(bin) / "registry.ini";
        folder_ = kst_test::makeTempFolder("kst_globe_view");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    std::vector<std::string> stillArgs(const std::string& file) const {
        return {"--frames", "3", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--snapshot",
                (folder_ / file).string()};
    }
    std::filesystem::path registry_, folder_;
};

}  // namespace kst_test
