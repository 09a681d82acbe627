// A watchdog for tests that could hang: when the step being watched does not
// move on within its time limit, it writes what hangs (the step, and the
// viewer being closed if a close is running) and ends the test program with a
// failure, so the run names the culprit instead of waiting for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "geo/viewer_close.h"

namespace kst_test {

class HangWatchdog {
public:
    explicit HangWatchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
    ~HangWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // The watched thread starts `what`; its time limit starts now.
    void step(std::string what) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            step_ = std::move(what);
            ++count_;
        }
        changed_.notify_all();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopped_) {
            const unsigned long seen = count_;
            const bool moved = changed_.wait_for(lock, limit_, [&] { return stopped_ || count_ != seen; });
            if (moved) continue;
            const char* closing = geo::viewerClosing();
            std::fprintf(stderr, "HANG: \"%s\" did not end within %lld s%s%s\n", step_.c_str(),
                         static_cast<long long>(limit_.count()), closing ? "; still closing " : "",
                         closing ? closing : "");
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string step_ = "starting";
    unsigned long count_ = 0;
    bool stopped_ = false;
    std::thread thread_;  // last: starts when everything it reads exists
};

}  // namespace kst_test
