// clock.h: the monotonic clock and the high-resolution interval timer.
//
// Both read CLOCK_MONOTONIC, so they never jump with the wall clock. The
// counter ticks in nanoseconds; the millisecond clock wraps after 49.7 days
// like the 32-bit millisecond timers the program compares against.
#pragma once

#include <cstdint>

// The high-resolution counter now, in ticks of perfFrequency().
int64_t perfCounterNow();
// Counter ticks per second (1,000,000,000).
int64_t perfFrequency();
// Milliseconds on the monotonic clock, as a wrapping 32-bit count.
uint32_t millisecondsNow();

// Measures one interval: restart() at its start, stop() at its end, then
// elapsedSeconds(). A new timer has start = stop = now.
struct PerfTimer {
    int64_t startTicks;
    int64_t stopTicks;

    PerfTimer();
    void restart();  // startTicks = now; stopTicks unchanged
    void stop();     // stopTicks = now
    // (stopTicks - startTicks) / frequency, each side converted to float and
    // divided in single precision; negative after a restart without a stop.
    float elapsedSeconds() const;
};
