// Heights of the map's elevation layers for the terrain (the first layer with
// data at a point wins, as for the elevation queries): each layer is read at
// its deepest level, bilinearly between the 257 x 257 samples of a tile. The
// decoded tiles are kept in a small cache shared by the tile-building
// threads; tiles a store does not hold are remembered for as long as the
// heights live, so a sparse store is asked once per empty tile. The terrain
// keeps the heights over rebuilds while the map's elevation layers stay the
// same (a new vertical scale reads no tile again).
#include "geo/terrain_internal.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <list>
#include <map>
#include <set>
#include <tuple>

namespace geo {

void HeightSource::heightGrid(const double* lonsDeg, int columns, const double* latsDeg, int rows, float* out) {
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) out[size_t(j) * columns + i] = float(heightAt(lonsDeg[i], latsDeg[j]));
}

namespace {

constexpr size_t kCachedHeightTiles = 96;

class ElevationLayerHeights : public HeightSource {
public:
    explicit ElevationLayerHeights(Map* map) : map_(map), layers_(map->getElevationLayers()) {}
    // True while the map holds the same elevation layers as when these were made.
    bool serves(const Map* map) const { return map == map_.get() && map->getElevationLayers() == layers_; }

    double heightAt(double lonDeg, double latDeg) override {
        float h = 0.0f;
        heightGrid(&lonDeg, 1, &latDeg, 1, &h);
        return h;
    }

    void heightGrid(const double* lonsDeg, int columns, const double* latsDeg, int rows, float* out) override {
        const size_t count = size_t(columns) * size_t(rows);
        std::vector<bool> found(count, false);
        for (const auto& layer : layers_) {
            TileSource* src = layer->tileSource();
            if (!src || src->profile().kind != ProfileKind::GlobalGeodetic) continue;
            const Profile& p = src->profile();
            const uint32_t level = src->maxLevel();
            const double tileDeg = 180.0 / double(tilesHigh(p, level));
            const float scale = layer->getVerticalScale();
            Tile current;  // the tile of the last point: neighbours mostly share it
            bool haveCurrent = false;
            for (int j = 0; j < rows; ++j) {
                const double fy = (90.0 - latsDeg[j]) / tileDeg;
                const uint32_t y = uint32_t(std::clamp(std::floor(fy), 0.0, double(tilesHigh(p, level) - 1)));
                for (int i = 0; i < columns; ++i) {
                    const size_t k = size_t(j) * columns + i;
                    if (found[k]) continue;
                    const double fx = (lonsDeg[i] + 180.0) / tileDeg;
                    const uint32_t x = uint32_t(std::clamp(std::floor(fx), 0.0, double(tilesWide(p, level) - 1)));
                    if (!haveCurrent || current.x != x || current.y != y) {
                        current = tile(layer.get(), {level, x, y});
                        haveCurrent = true;
                    }
                    const TileHeights* t = current.heights.get();
                    if (!t || t->width < 2 || t->height < 2) continue;
                    out[k] = float(bilinear(*t, fx - x, fy - y) * scale);
                    found[k] = true;
                }
            }
        }
        for (size_t k = 0; k < count; ++k)
            if (!found[k]) out[k] = 0.0f;
    }

private:
    using CacheKey = std::tuple<const ElevationLayer*, uint32_t, uint32_t, uint32_t>;
    struct Tile {
        uint32_t x = 0, y = 0;
        std::shared_ptr<const TileHeights> heights;  // null: no tile there
    };
    struct Entry {
        std::shared_ptr<const TileHeights> heights;  // empty heights: the tile did not decode
        std::list<CacheKey>::iterator age;
    };

    static double bilinear(const TileHeights& t, double u, double v) {
        const double sx = std::clamp(u * (t.width - 1), 0.0, double(t.width - 1));
        const double sy = std::clamp(v * (t.height - 1), 0.0, double(t.height - 1));
        const int ix = std::min(int(sx), t.width - 2), iy = std::min(int(sy), t.height - 2);
        const double ax = sx - ix, ay = sy - iy;
        auto at = [&](int i, int j) { return double(t.heightsM[size_t(j) * t.width + i]); };
        return (at(ix, iy) * (1 - ax) + at(ix + 1, iy) * ax) * (1 - ay) +
               (at(ix, iy + 1) * (1 - ax) + at(ix + 1, iy + 1) * ax) * ay;
    }

    // The tile from the cache, or read and decoded outside the lock; a
    // thread that wants a tile another thread is decoding waits for it.
    Tile tile(ElevationLayer* layer, const TileKey& key) {
        const CacheKey ck{layer, key.level, key.x, key.y};
        Tile out;
        out.x = key.x, out.y = key.y;
        std::promise<std::shared_ptr<const TileHeights>> mine;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (absent_.count(ck)) return out;
            auto hit = cache_.find(ck);
            if (hit != cache_.end()) {
                ages_.splice(ages_.begin(), ages_, hit->second.age);
                out.heights = hit->second.heights;
                return out;
            }
            auto loading = loading_.find(ck);
            if (loading != loading_.end()) {
                std::shared_future<std::shared_ptr<const TileHeights>> other = loading->second;
                mutex_.unlock();
                out.heights = other.get();
                mutex_.lock();
                return out;
            }
            loading_[ck] = mine.get_future().share();
        }
        auto heights = std::make_shared<TileHeights>();
        const TileStatus status = layer->createHeightField(key, *heights);
        if (status != TileStatus::Ok) *heights = TileHeights();
        if (status == TileStatus::Ok || status == TileStatus::Failed) out.heights = heights;
        std::lock_guard<std::mutex> lock(mutex_);
        loading_.erase(ck);
        mine.set_value(out.heights);
        if (status == TileStatus::Missing) {
            absent_.insert(ck);
            return out;
        }
        if (cache_.size() >= kCachedHeightTiles) {
            cache_.erase(ages_.back());
            ages_.pop_back();
        }
        ages_.push_front(ck);
        cache_[ck] = Entry{heights, ages_.begin()};
        return out;
    }

    osg::ref_ptr<Map> map_;
    const std::vector<osg::ref_ptr<ElevationLayer>> layers_;  // held: cache keys stay unique
    std::mutex mutex_;
    std::map<CacheKey, Entry> cache_;
    std::list<CacheKey> ages_;
    std::set<CacheKey> absent_;
    std::map<CacheKey, std::shared_future<std::shared_ptr<const TileHeights>>> loading_;
};

}  // namespace

osg::ref_ptr<HeightSource> createElevationLayerHeights(Map* map) {
    if (!map) return nullptr;
    return new ElevationLayerHeights(map);
}

osg::ref_ptr<HeightSource> elevationLayerHeightsFor(Map* map, HeightSource* previous) {
    auto* same = dynamic_cast<ElevationLayerHeights*>(previous);
    if (map && same && same->serves(map)) return same;
    return createElevationLayerHeights(map);
}

}  // namespace geo
