// Heights of the map's elevation layers for the terrain (the first layer with
// data at a point wins, as for the elevation queries): each layer is read at
// its deepest level, bilinearly between the 257 x 257 samples of a tile, and
// the decoded tiles (or their absence) are kept in a small cache.
#include "geo/geo.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <tuple>

namespace geo {
namespace {

constexpr size_t kCachedHeightTiles = 48;

class ElevationLayerHeights : public HeightSource {
public:
    explicit ElevationLayerHeights(Map* map) : map_(map) {}

    double heightAt(double lonDeg, double latDeg) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<osg::ref_ptr<ElevationLayer>> layers = map_->getElevationLayers();
        for (const auto& layer : layers) {
            double h;
            if (sampleLayer(layer.get(), lonDeg, latDeg, h)) return h * layer->getVerticalScale();
        }
        return 0.0;
    }

private:
    using CacheKey = std::tuple<const ElevationLayer*, uint32_t, uint32_t, uint32_t>;
    struct Entry {
        TileHeights heights;  // empty: no tile there
        std::list<CacheKey>::iterator age;
    };

    bool sampleLayer(ElevationLayer* layer, double lonDeg, double latDeg, double& h) {
        TileSource* src = layer->tileSource();
        if (!src || src->profile().kind != ProfileKind::GlobalGeodetic) return false;
        const Profile& p = src->profile();
        uint32_t level = src->maxLevel();
        double tileDeg = 180.0 / double(tilesHigh(p, level));
        double fx = (lonDeg + 180.0) / tileDeg, fy = (90.0 - latDeg) / tileDeg;
        uint32_t x = uint32_t(std::clamp(std::floor(fx), 0.0, double(tilesWide(p, level) - 1)));
        uint32_t y = uint32_t(std::clamp(std::floor(fy), 0.0, double(tilesHigh(p, level) - 1)));
        const TileHeights& t = tile(layer, {level, x, y});
        if (t.width < 2 || t.height < 2) return false;
        double sx = std::clamp((fx - x) * (t.width - 1), 0.0, double(t.width - 1));
        double sy = std::clamp((fy - y) * (t.height - 1), 0.0, double(t.height - 1));
        int ix = std::min(int(sx), t.width - 2), iy = std::min(int(sy), t.height - 2);
        double ax = sx - ix, ay = sy - iy;
        auto at = [&](int i, int j) { return double(t.heightsM[size_t(j) * t.width + i]); };
        h = (at(ix, iy) * (1 - ax) + at(ix + 1, iy) * ax) * (1 - ay) +
            (at(ix, iy + 1) * (1 - ax) + at(ix + 1, iy + 1) * ax) * ay;
        return true;
    }

    const TileHeights& tile(ElevationLayer* layer, const TileKey& key) {
        CacheKey ck{layer, key.level, key.x, key.y};
        auto found = cache_.find(ck);
        if (found != cache_.end()) {
            ages_.splice(ages_.begin(), ages_, found->second.age);
            return found->second.heights;
        }
        if (cache_.size() >= kCachedHeightTiles) {
            cache_.erase(ages_.back());
            ages_.pop_back();
        }
        ages_.push_front(ck);
        Entry& e = cache_[ck];
        e.age = ages_.begin();
        if (layer->createHeightField(key, e.heights) != TileStatus::Ok) e.heights = TileHeights();
        return e.heights;
    }

    osg::ref_ptr<Map> map_;
    std::mutex mutex_;
    std::map<CacheKey, Entry> cache_;
    std::list<CacheKey> ages_;
};

}  // namespace

osg::ref_ptr<HeightSource> createElevationLayerHeights(Map* map) {
    if (!map) return nullptr;
    return new ElevationLayerHeights(map);
}

}  // namespace geo
