// Asynchronous elevation queries: a queue answered by worker threads from a
// height function, and height functions over the terrain's height sources.
#include "geo/geo.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <thread>

namespace geo {

// ---- The pool -----------------------------------------------------------------

namespace {

struct ElevationRequest {
    double lonDeg, latDeg;
    unsigned level;
    std::shared_ptr<Future<ElevationSample>::State> state;
};

// Completes a request: with a sample it is answered, with null it is abandoned. Both set done, and
// the fields change together under the state's mutex.
void finish(Future<ElevationSample>::State& state, const ElevationSample* sample) {
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (sample) state.value = *sample;
        state.abandoned = sample == nullptr;
        state.done = true;
    }
    state.ready.notify_all();
}

// Spacing of the 257 heights across a global-geodetic tile of a level.
float resolutionAtLevel(unsigned level) {
    // A tile spans 180 / 2^level degrees and 257 heights make 256 intervals: level 0 gives
    // 0.703125, level 1 half that. Levels above 30 count as 30.
    return float(180.0 / std::ldexp(1.0, int(std::min(level, 30u))) / (kElevationTileSize - 1));
}

}  // namespace

// `mutex` guards queue, source and stopping; workers is touched only by the pool's constructor and
// destructor.
struct ElevationPool::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<ElevationRequest> queue;
    HeightFunction source;
    bool stopping = false;
    std::vector<std::thread> workers;

    void run() {
        for (;;) {
            ElevationRequest req;
            HeightFunction f;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping) return;
                req = std::move(queue.front());
                queue.pop_front();
                // Copied so the call below runs without the lock: requests can be queued and the
                // source replaced meanwhile. With several workers the function may run
                // concurrently.
                f = source;
            }
            ElevationSample sample;
            sample.resolutionDeg = resolutionAtLevel(req.level);
            float h = 0;
            bool found = false;
            if (f) {
                try {
                    found = f(req.lonDeg, req.latDeg, req.level, h);
                } catch (...) {
                    found = false;  // a failing source answers "no data"
                }
            }
            // NaN and infinite heights count as no data: the sample keeps its default elevation
            // but is still delivered, not abandoned.
            if (found && std::isfinite(h)) sample.elevation = h;
            finish(*req.state, &sample);
        }
    }

    // Abandons every queued request; called with the lock held.
    void abandonQueued() {
        // This takes each state's mutex while holding the pool's, so the pool must not be called
        // with a state's mutex held.
        for (ElevationRequest& r : queue) finish(*r.state, nullptr);
        queue.clear();
    }
};

ElevationPool::ElevationPool(HeightFunction source, unsigned workers) : impl_(new Impl) {
    impl_->source = std::move(source);
    for (unsigned i = 0; i < std::max(workers, 1u); ++i) impl_->workers.emplace_back([this] { impl_->run(); });
}

ElevationPool::~ElevationPool() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
        impl_->abandonQueued();
    }
    // Notified after unlocking, since waking workers need the mutex. A worker in the middle of a
    // request answers it before it exits and can be joined.
    impl_->wake.notify_all();
    for (std::thread& t : impl_->workers) t.join();
}

void ElevationPool::setHeightFunction(HeightFunction source) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Requests still queued get the new source; one already taken finishes with the old.
    impl_->source = std::move(source);
}

Future<ElevationSample> ElevationPool::getElevation(double lonDeg, double latDeg, unsigned level) {
    auto state = std::make_shared<Future<ElevationSample>::State>();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->queue.push_back({lonDeg, latDeg, level, state});
    }
    impl_->wake.notify_one();
    return Future<ElevationSample>(state);
}

void ElevationPool::cancelAll() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Requests a worker has already taken are still answered, and getNumPending does not count
    // them.
    impl_->abandonQueued();
}

size_t ElevationPool::getNumPending() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->queue.size();
}

// ---- Height functions of height sources ------------------------------------------

HeightFunction heightFunctionOf(HeightSource* source) {
    // An empty function makes the workers answer "no data".
    if (!source) return {};
    // The captured reference keeps the source alive as long as a copy of the function exists.
    osg::ref_ptr<HeightSource> held = source;
    return [held](double lonDeg, double latDeg, unsigned, float& heightM) {
        heightM = float(held->heightAt(lonDeg, latDeg));
        return true;
    };
}

HeightFunction mapHeightFunction(Map* map) { return heightFunctionOf(createElevationLayerHeights(map).get()); }

}  // namespace geo
