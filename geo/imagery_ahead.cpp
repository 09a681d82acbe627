// The root tiles read ahead wait in a list until a layer over their source
// takes them (on the UI thread, or a pager thread rebuilding a texture) or
// the first map lets the rest go.
#include "geo/imagery_ahead.h"

#include <mutex>

#include "geo/terrain_internal.h"

namespace geo {

namespace {

struct AheadTile {
    Config source;
    TileKey key;
    osg::ref_ptr<osg::Image> image;
};

struct RootImageryAhead {
    std::mutex mutex;
    bool ended = false;
    std::vector<AheadTile> tiles;   // decoded, not taken yet
    RootImageryAheadCounts counts;
};

RootImageryAhead& ahead() {
    static RootImageryAhead a;
    return a;
}

bool sameConfig(const Config& a, const Config& b) {
    if (a.key() != b.key() || a.value() != b.value() || a.children().size() != b.children().size()) return false;
    for (size_t i = 0; i < a.children().size(); ++i)
        if (!sameConfig(a.children()[i], b.children()[i])) return false;
    return true;
}

}  // namespace

void readRootImageryAhead(const std::vector<Config>& sources) {
    RootImageryAhead& a = ahead();
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.counts.read) return;
        a.counts.read = true;
    }
    std::vector<AheadTile> tiles;
    const Profile& geodetic = profileOf(ProfileKind::GlobalGeodetic);
    for (const Config& config : sources) {
        // The source opened as its layer opens it (TerrainLayer::tileSource).
        std::unique_ptr<TileSource> src = createTileSource(TileSourceOptions(config));
        // The terrain looks no higher than a source's first level for a root tile.
        if (!src || src->open() != TileStatus::Ok || src->minLevel() > 0) continue;
        for (uint32_t y = 0; y < tilesHigh(geodetic, 0); ++y)
            for (uint32_t x = 0; x < tilesWide(geodetic, 0); ++x)
                if (osg::ref_ptr<osg::Image> image = decodeSourceTile(src.get(), {0, x, y}))
                    tiles.push_back({config, {0, x, y}, image});
    }
    std::lock_guard<std::mutex> lock(a.mutex);
    if (a.ended) {
        a.counts.dropped += unsigned(tiles.size());
        return;
    }
    a.counts.decoded = unsigned(tiles.size());
    a.tiles = std::move(tiles);
}

osg::ref_ptr<osg::Image> takeRootImageAhead(const Config& source, const TileKey& key) {
    RootImageryAhead& a = ahead();
    std::lock_guard<std::mutex> lock(a.mutex);
    for (auto t = a.tiles.begin(); t != a.tiles.end(); ++t) {
        if (t->key.x != key.x || t->key.y != key.y || t->key.level != key.level || !sameConfig(t->source, source))
            continue;
        osg::ref_ptr<osg::Image> image = t->image;
        a.tiles.erase(t);
        ++a.counts.taken;
        return image;
    }
    return nullptr;
}

void endRootImageryAhead() {
    RootImageryAhead& a = ahead();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.ended = true;
    a.counts.dropped += unsigned(a.tiles.size());
    a.tiles.clear();
}

RootImageryAheadCounts rootImageryAheadCounts() {
    RootImageryAhead& a = ahead();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.counts;
}

}  // namespace geo
