// Asynchronous elevation queries: futures become available when the worker
// has answered, get() waits, answers match the height source, and a pool
// destroyed with queries queued abandons them without hanging anyone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "geo/geo.h"
#include "support/test_stores.h"

namespace {

using namespace std::chrono_literals;

// A height source that waits at a gate until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> entered{0};
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void pass() {
        ++entered;
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return open; });
    }
    // Until n queries have reached the gate (a minute at most: the pool's threads may start
    // late on a loaded machine).
    void waitEntered(int n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (entered < n && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    }
};

// Plane heights: 10 m per degree of longitude, 1 m per degree of latitude,
// plus the level; no data west of -170 degrees.
bool planeHeight(double lon, double lat, unsigned level, float& h) {
    if (lon < -170) return false;
    h = float(10 * lon + lat + level);
    return true;
}

TEST(ElevationPool, AnswersMatchTheHeightSource) {
    osg::ref_ptr<geo::ElevationPool> pool = new geo::ElevationPool(planeHeight, 2);
    const struct {
        double lon, lat;
        unsigned level;
        float expected;
    } cases[] = {{0, 0, 5, 5}, {12.5, 47.25, 5, 177.25f}, {-100, -45, 0, -1045}, {179.9, 89.9, 9, 1897.9f},
                 {-175, 10, 5, geo::kNoDataHeight}};
    std::vector<geo::Future<geo::ElevationSample>> futures;
    for (const auto& c : cases) futures.push_back(pool->getElevation(c.lon, c.lat, c.level));
    for (size_t i = 0; i < futures.size(); ++i) {
        const geo::ElevationSample s = futures[i].get();
        EXPECT_TRUE(futures[i].isAvailable());
        EXPECT_FALSE(futures[i].isAbandoned());
        EXPECT_FLOAT_EQ(s.elevation, cases[i].expected) << i;
        EXPECT_EQ(s.hasData(), cases[i].expected != geo::kNoDataHeight) << i;
    }
    EXPECT_FLOAT_EQ(futures[0].get().resolutionDeg, 180.0f / 32 / 256);  // level 5, 257 heights a tile
}

TEST(ElevationPool, AvailableOnlyAfterTheAnswerAndGetWaits) {
    Gate gate;
    osg::ref_ptr<geo::ElevationPool> pool = new geo::ElevationPool([&](double, double, unsigned, float& h) {
        gate.pass();
        h = 321;
        return true;
    });
    geo::Future<geo::ElevationSample> f = pool->getElevation(1, 2, 5);
    gate.waitEntered(1);
    EXPECT_TRUE(f.valid());
    EXPECT_FALSE(f.isAvailable());
    std::atomic<bool> got{false};
    float value = 0;
    std::thread waiter([&] {
        value = f.get().elevation;
        got = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(got);  // still waiting at the gate
    gate.release();
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(value, 321.0f);
    EXPECT_TRUE(f.isAvailable());
    geo::Future<geo::ElevationSample> copy = f;  // copies share the answer
    EXPECT_EQ(copy.get().elevation, 321.0f);

    geo::Future<geo::ElevationSample> none;
    EXPECT_FALSE(none.valid());
    EXPECT_FALSE(none.isAvailable());
    EXPECT_FALSE(none.get().hasData());  // no request: answers at once
}

TEST(ElevationPool, DestructionAbandonsQueuedQueriesAndWaitsForTheRunningOne) {
    Gate gate;
    osg::ref_ptr<geo::ElevationPool> pool = new geo::ElevationPool([&](double lon, double, unsigned, float& h) {
        gate.pass();
        h = float(lon);
        return true;
    });
    geo::Future<geo::ElevationSample> running = pool->getElevation(7, 0, 5);
    gate.waitEntered(1);
    geo::Future<geo::ElevationSample> queued1 = pool->getElevation(8, 0, 5);
    geo::Future<geo::ElevationSample> queued2 = pool->getElevation(9, 0, 5);
    EXPECT_EQ(pool->getNumPending(), 2u);

    std::thread destroyer([&] { pool = nullptr; });  // waits for the running query
    // The queued ones are abandoned at once: get() returns without an answer.
    EXPECT_FALSE(queued1.get().hasData());
    EXPECT_TRUE(queued1.isAbandoned());
    EXPECT_FALSE(queued2.get().hasData());
    EXPECT_TRUE(queued2.isAbandoned());
    EXPECT_FALSE(queued2.isAvailable());
    EXPECT_FALSE(running.isAvailable());
    gate.release();
    destroyer.join();
    EXPECT_EQ(running.get().elevation, 7.0f);  // the future outlives its pool
    EXPECT_EQ(gate.entered, 1);
}

TEST(ElevationPool, CancelAllAndFailingSources) {
    Gate gate;
    osg::ref_ptr<geo::ElevationPool> pool = new geo::ElevationPool([&](double, double, unsigned, float& h) {
        gate.pass();
        h = 1;
        return true;
    });
    geo::Future<geo::ElevationSample> first = pool->getElevation(0, 0, 5);
    gate.waitEntered(1);
    geo::Future<geo::ElevationSample> dropped = pool->getElevation(0, 0, 5);
    pool->cancelAll();
    EXPECT_TRUE(dropped.isAbandoned());
    gate.release();
    EXPECT_EQ(first.get().elevation, 1.0f);

    // A source that throws, one that gives a non-finite height, and none at all.
    pool->setHeightFunction([](double lon, double, unsigned, float& h) -> bool {
        if (lon > 0) throw std::runtime_error("store gone");
        h = std::nanf("");
        return true;
    });
    EXPECT_FALSE(pool->getElevation(1, 0, 5).get().hasData());
    EXPECT_FALSE(pool->getElevation(-1, 0, 5).get().hasData());
    pool->setHeightFunction({});
    geo::Future<geo::ElevationSample> empty = pool->getElevation(0, 0, 5);
    EXPECT_FALSE(empty.get().hasData());
    EXPECT_TRUE(empty.isAvailable());  // answered "no data", not abandoned
}

// The synthetic elevation store: tile (1024, 511) of level 10 spans longitude
// and latitude 0..0.17578125 degrees; its sample (sx, sy) holds
// 50 + 3 sx - 2 sy metres (rows from the north).
TEST(ElevationPool, MapHeightsComeFromTheElevationLayers) {
    if (kst_test::testStores().empty()) GTEST_SKIP() << "test stores not built";
    geo::MBTilesTileSourceOptions o;
    o.url() = (kst_test::testStores() / "elevation.mbtiles").string();
    o.computeLevels() = false;
    o.minLevel() = 0u;
    o.maxLevel() = 10u;
    osg::ref_ptr<geo::Map> map = new geo::Map;
    map->addElevationLayer(new geo::ElevationLayer("heights", o));
    osg::ref_ptr<geo::ElevationPool> pool = new geo::ElevationPool(geo::mapHeightFunction(map.get()));
    const double tileDeg = 180.0 / 1024;
    auto at = [&](double sx, double sy, unsigned level) {
        return pool->getElevation(sx / 256 * tileDeg, tileDeg - sy / 256 * tileDeg, level).get();
    };
    EXPECT_NEAR(at(100, 50, 10).elevation, 50 + 300 - 100, 0.01);
    EXPECT_NEAR(at(100.5, 50.25, 10).elevation, 50 + 301.5 - 100.5, 0.01);  // bilinear
    EXPECT_NEAR(at(100, 50, 5).elevation, 250, 0.01);  // the source chooses its level
    // The terrain's sources answer 0 m where no layer has data.
    EXPECT_EQ(pool->getElevation(-120, 40, 10).get().elevation, 0.0f);
    EXPECT_FALSE(geo::mapHeightFunction(nullptr));
    EXPECT_FALSE(geo::heightFunctionOf(nullptr));
}

}  // namespace
