// The monotonic clock, PerfTimer and the global lock.
#include "platform/clock.h"
#include "platform/global_lock.h"

#include <ctime>
#include <mutex>

int64_t perfCounterNow() {
    // CLOCK_MONOTONIC cannot fail on Linux for a valid timespec pointer.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t perfFrequency() { return 1000000000; }

uint32_t millisecondsNow() { return uint32_t(uint64_t(perfCounterNow()) / 1000000u); }

PerfTimer::PerfTimer() : startTicks(perfCounterNow()), stopTicks(startTicks) {}

void PerfTimer::restart() { startTicks = perfCounterNow(); }

void PerfTimer::stop() { stopTicks = perfCounterNow(); }

float PerfTimer::elapsedSeconds() const {
    return float(stopTicks - startTicks) / float(perfFrequency());
}

// A function-local static: constructed on first use, so the lock works even
// when another static's constructor takes it before main().
static std::recursive_mutex& theGlobalLock() {
    static std::recursive_mutex lock;
    return lock;
}

void initGlobalLock() { theGlobalLock(); }

void globalLock() { theGlobalLock().lock(); }

void globalUnlock() { theGlobalLock().unlock(); }

int tryGlobalLock() { return theGlobalLock().try_lock() ? 1 : 0; }
