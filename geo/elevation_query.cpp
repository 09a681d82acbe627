// Asynchronous elevation queries: a queue answered by worker threads from a
// height function, and the height function of a map's elevation layers.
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
    return float(180.0 / std::ldexp(1.0, int(std::min(level, 30u))) / (kElevationTileSize - 1));
}

}  // namespace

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
            if (found && std::isfinite(h)) sample.elevation = h;
            finish(*req.state, &sample);
        }
    }

    // Abandons every queued request; called with the lock held.
    void abandonQueued() {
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
    impl_->wake.notify_all();
    for (std::thread& t : impl_->workers) t.join();
}

void ElevationPool::setHeightFunction(HeightFunction source) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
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
    impl_->abandonQueued();
}

size_t ElevationPool::getNumPending() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->queue.size();
}

// ---- Heights of a map's elevation layers ------------------------------------------

namespace {

constexpr size_t kCachedHeightTiles = 8;

struct HeightTile {
    const ElevationLayer* layer;
    TileKey key;
    TileHeights heights;
};

// Recently read tiles of a map, shared by the copies of one height function.
struct MapHeights {
    osg::ref_ptr<Map> map;
    std::mutex mutex;
    std::deque<HeightTile> tiles;

    // The tile of a layer, read once; null when the layer has none there.
    const TileHeights* tile(ElevationLayer* layer, const TileKey& key) {
        for (const HeightTile& t : tiles)
            if (t.layer == layer && t.key.level == key.level && t.key.x == key.x && t.key.y == key.y)
                return &t.heights;
        TileHeights h;
        if (layer->createHeightField(key, h) != TileStatus::Ok || h.width < 2 || h.height < 2 ||
            h.heightsM.size() != size_t(h.width) * size_t(h.height))
            return nullptr;
        if (tiles.size() == kCachedHeightTiles) tiles.pop_front();
        tiles.push_back({layer, key, std::move(h)});
        return &tiles.back().heights;
    }

    bool heightAt(double lonDeg, double latDeg, unsigned level, float& heightM) {
        const Profile& p = profileOf(ProfileKind::GlobalGeodetic);
        lonDeg = std::clamp(lonDeg, -180.0, 180.0);
        latDeg = std::clamp(latDeg, -90.0, 90.0);
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& layer : map->getElevationLayers()) {
            TileSource* src = layer->tileSource();
            if (!src) continue;
            const unsigned top = std::clamp(level, src->minLevel(), src->maxLevel());
            for (unsigned lv = top + 1; lv-- > src->minLevel();) {
                TileKey key;
                key.level = lv;
                key.x = std::min(uint32_t((lonDeg + 180.0) / 360.0 * tilesWide(p, lv)), tilesWide(p, lv) - 1);
                key.y = std::min(uint32_t((90.0 - latDeg) / 180.0 * tilesHigh(p, lv)), tilesHigh(p, lv) - 1);
                const TileHeights* h = tile(layer.get(), key);
                if (!h) continue;
                heightM = bilinear(*h, tileExtent(p, key), lonDeg, latDeg);
                return true;
            }
        }
        return false;
    }

    static float bilinear(const TileHeights& h, const Extent& e, double lonDeg, double latDeg) {
        const double u = std::clamp((lonDeg - e.xMin) / (e.xMax - e.xMin), 0.0, 1.0) * (h.width - 1);
        const double v = std::clamp((e.yMax - latDeg) / (e.yMax - e.yMin), 0.0, 1.0) * (h.height - 1);
        const int x0 = std::min(int(u), h.width - 2), y0 = std::min(int(v), h.height - 2);
        const double fx = u - x0, fy = v - y0;
        auto at = [&](int x, int y) { return double(h.heightsM[size_t(y) * h.width + x]); };
        const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
        const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
        return float(top * (1 - fy) + bottom * fy);
    }
};

}  // namespace

HeightFunction mapHeightFunction(Map* map) {
    if (!map) return {};
    auto shared = std::make_shared<MapHeights>();
    shared->map = map;
    return [shared](double lonDeg, double latDeg, unsigned level, float& heightM) {
        return shared->heightAt(lonDeg, latDeg, level, heightM);
    };
}

}  // namespace geo
