// The draws given to the OpenGL driver's loading thread, in a process of its
// own (the driver loads once per process): a draw the view's first frame
// waits for only where it comes to what that draw compiles has a thread of
// its own beside the others, the frame's start waits for the draws begun that
// it waits for there and goes on beside that one, and waits for it where it
// comes to its programs.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "globe/gl_visual.h"

namespace {

using namespace std::chrono_literals;

// A draw that holds until it is released, and what it did.
struct HeldDraw {
    bool begun = false, released = false, ended = false;
};
std::mutex mutex;
std::condition_variable changed;
HeldDraw frameDraw, lateDraw;   // one of each kind of wait

void hold(HeldDraw& d) {
    std::unique_lock<std::mutex> lock(mutex);
    d.begun = true;
    changed.notify_all();
    changed.wait(lock, [&d] { return d.released; });
    d.ended = true;
}
void drawFrameDraw() { hold(frameDraw); }
void drawLateDraw() { hold(lateDraw); }

void release(HeldDraw& d) {
    std::lock_guard<std::mutex> lock(mutex);
    d.released = true;
    changed.notify_all();
}

bool ended(const HeldDraw& d) {
    std::lock_guard<std::mutex> lock(mutex);
    return d.ended;
}

// Whether a thread of this process is asleep (waiting, not running).
bool threadAsleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// Releases a draw once the calling thread sleeps, from a thread of its own.
std::thread releaseWhenAsleep(HeldDraw& d) {
    const pid_t self = pid_t(syscall(SYS_gettid));
    return std::thread([self, &d] {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!threadAsleep(self) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
        release(d);
    });
}

TEST(DriverDrawsAhead, ADrawAwaitedAtItsDrawHasAThreadOfItsOwnAndOnlyItsDrawWaitsForIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("kst_driver_draws_cache_" + std::to_string(getpid()));
    setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    unsetenv("MESA_GLSL_CACHE_DISABLE");
    KST::compileAheadWithTheDriver(drawFrameDraw);
    KST::compileAheadWithTheDriver(drawLateDraw, nullptr, KST::DrawAheadWait::AtItsDraw);
    KST::loadGraphicsDriverAhead();
    KST::awaitGraphicsDriver();
    {
        // Both begin while the other holds, also where the cores leave the
        // frame's draws one thread (two cores).
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, 60s, [] { return frameDraw.begun || lateDraw.begun; })) {
            // A draw that begins after all must not hold its thread for good.
            frameDraw.released = lateDraw.released = true;
            changed.notify_all();
            GTEST_SKIP() << "the driver draws nothing ahead here (no llvmpipe with its shader cache)";
        }
        EXPECT_TRUE(changed.wait_for(lock, 60s, [] { return frameDraw.begun && lateDraw.begun; }))
            << "the draws did not begin side by side: frame's " << frameDraw.begun << ", late " << lateDraw.begun;
    }
    // The frame's start waits for the frame's draw alone: a wait that also
    // waited for the late one would hold until the watchdog released it.
    std::thread watchdog([] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, 60s, [] { return lateDraw.released; })) {
            lateDraw.released = true;
            changed.notify_all();
        }
    });
    std::thread releaser = releaseWhenAsleep(frameDraw);
    KST::awaitDrawsBegunWithTheDriver();
    // Read before the join: a wait that returned at once finds the draw not yet released.
    const bool frameDrawEnded = ended(frameDraw);
    releaser.join();
    EXPECT_TRUE(frameDrawEnded) << "the frame's start did not wait for the frame's draw";
    EXPECT_FALSE(ended(lateDraw)) << "the frame's start waited for the draw it awaits at its draw";
    // Where the frame comes to the late draw's programs, it waits for it.
    releaser = releaseWhenAsleep(lateDraw);
    KST::awaitLateDrawsBegunWithTheDriver();
    EXPECT_TRUE(ended(lateDraw)) << "the wait where the frame comes to the draw's programs did not wait for it";
    releaser.join();
    watchdog.join();
    std::error_code ec;
    std::filesystem::remove_all(cache, ec);
}

}  // namespace
