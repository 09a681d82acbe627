#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/global_lock.h"

#include <atomic>
#include <chrono>
#include <thread>

TEST(PerfTimer, MeasuresIntervalsAfterStop) {
    PerfTimer t;
    EXPECT_EQ(t.elapsedSeconds(), 0.0f);  // a new timer reports 0 until stop
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.elapsedSeconds(), 0.0f);
    t.stop();
    EXPECT_GE(t.elapsedSeconds(), 0.019f);
    EXPECT_LT(t.elapsedSeconds(), 1.0f);
    t.restart();  // restart after the stop, no new stop: negative
    EXPECT_LT(t.elapsedSeconds(), 0.0f);
}

TEST(PerfTimer, LongIntervalsKeepSinglePrecision) {
    PerfTimer t;
    t.startTicks = 0;
    t.stopTicks = int64_t(3) * 3600 * perfFrequency() + 123456789;  // 3 h 0.123 s
    EXPECT_NEAR(t.elapsedSeconds(), 10800.123f, 0.002f);
}

TEST(Clock, MillisecondsFollowTheCounter) {
    EXPECT_EQ(perfFrequency(), 1000000000);
    uint32_t a = millisecondsNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint32_t b = millisecondsNow();
    EXPECT_GE(b - a, 29u);
    EXPECT_LT(b - a, 1000u);
}

TEST(GlobalLock, IsReentrantAndBlocksOtherThreads) {
    initGlobalLock();
    initGlobalLock();  // a second call leaves one working lock
    globalLock();
    EXPECT_EQ(tryGlobalLock(), 1);  // the holder may take it again
    globalUnlock();
    std::atomic<int> otherTook{-1};
    std::thread([&] { otherTook = tryGlobalLock(); }).join();
    EXPECT_EQ(otherTook.load(), 0);
    std::atomic<bool> entered{false};
    std::thread worker([&] {
        globalLock();
        entered = true;
        globalUnlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());  // blocked while the callback holds it
    globalUnlock();
    worker.join();
    EXPECT_TRUE(entered.load());
}
