// Configuration trees and the option classes of drivers and layers.
#include "geo/geo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace geo {

// ---- Config -----------------------------------------------------------------

const Config* Config::child(std::string_view key) const {
    // The search is linear and the match exact; among children with the same key the first wins.
    // The pointer refers into children_, so it is good only until this node's children change.
    for (const auto& c : children_)
        if (c.key_ == key) return &c;
    return nullptr;
}

std::string Config::childValue(std::string_view key) const {
    // A missing child and a child with an empty value both give an empty string; a caller that
    // must tell them apart uses child().
    const Config* c = child(key);
    return c ? c->value_ : std::string();
}

// Drops all children with the key, duplicates included, by rebuilding the vector. The others keep
// their order and are moved across, so pointers obtained earlier from child() no longer hold.
void Config::remove(std::string_view key) {
    std::vector<Config> kept;
    kept.reserve(children_.size());
    for (auto& c : children_)
        if (c.key_ != key) kept.push_back(std::move(c));
    children_ = std::move(kept);
}

// Leaves exactly one child with the key and puts it at the end, so the order can change: with a=1,
// b=2, setting a to 3 gives b=2, a=3.
void Config::set(std::string_view key, std::string value) {
    remove(key);
    children_.emplace_back(std::string(key), std::move(value));
}

void Config::merge(const Config& rhs) {
    for (const auto& c : rhs.children_) {
        // A child of the same key is replaced whole, subtree included; nothing is combined below
        // this first level.
        remove(c.key_);
        children_.push_back(c);
    }
}

std::vector<std::string> Config::childKeys() const {
    std::vector<std::string> keys;
    for (const auto& c : children_) keys.push_back(c.key_);
    return keys;
}

// ---- Optional values as text --------------------------------------------------

void configSet(Config& conf, std::string_view key, const Optional<std::string>& v) {
    // An unset option writes nothing, so a value already in conf under that key stays. The other
    // configSet overloads keep the same rule.
    if (v.isSet()) conf.set(key, v.get());
}
void configSet(Config& conf, std::string_view key, const Optional<bool>& v) {
    if (v.isSet()) conf.set(key, v.get() ? "true" : "false");
}
void configSet(Config& conf, std::string_view key, const Optional<unsigned>& v) {
    if (v.isSet()) conf.set(key, std::to_string(v.get()));
}
void configSet(Config& conf, std::string_view key, const Optional<int>& v) {
    if (v.isSet()) conf.set(key, std::to_string(v.get()));
}
void configSet(Config& conf, std::string_view key, const Optional<float>& v) {
    if (!v.isSet()) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v.get()));
    conf.set(key, buf);
}

void configGet(const Config& conf, std::string_view key, Optional<std::string>& v) {
    // The option is assigned only when the child exists, otherwise it keeps its value. The
    // mergeConfig methods depend on this when they read a Config that holds just a few keys.
    if (const Config* c = conf.child(key)) v = c->value();
}
void configGet(const Config& conf, std::string_view key, Optional<bool>& v) {
    const Config* c = conf.child(key);
    if (!c) return;
    const std::string& s = c->value();
    // The spellings are case-sensitive. Other text, such as "TRUE", leaves v as it was instead of
    // counting as false.
    if (s == "true" || s == "yes" || s == "on" || s == "1") v = true;
    else if (s == "false" || s == "no" || s == "off" || s == "0") v = false;
}
namespace {
// Whole-text integer parse; false for anything else (the value stays unset).
bool parseLong(const std::string& s, long long& out) {
    if (s.empty()) return false;
    // strtoll reports overflow through errno but does not clear it on success, so a leftover error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    // end stops at the first character that is not part of the number: "12px" leaves it at 'p' and
    // is refused.
    return errno == 0 && end && *end == 0;
}
}  // namespace
void configGet(const Config& conf, std::string_view key, Optional<unsigned>& v) {
    const Config* c = conf.child(key);
    long long n;
    // The range is tested in 64 bits before narrowing, so "-1" and "4294967296" are ignored
    // instead of wrapping to 4294967295 and 0.
    if (c && parseLong(c->value(), n) && n >= 0 && n <= 0xFFFFFFFFll) v = static_cast<unsigned>(n);
}
void configGet(const Config& conf, std::string_view key, Optional<int>& v) {
    const Config* c = conf.child(key);
    long long n;
    if (c && parseLong(c->value(), n) && n >= INT32_MIN && n <= INT32_MAX) v = static_cast<int>(n);
}
void configGet(const Config& conf, std::string_view key, Optional<float>& v) {
    const Config* c = conf.child(key);
    // Empty text has to be caught here: strtof would return 0 with end at the terminator, which
    // passes the whole-text test below.
    if (!c || c->value().empty()) return;
    char* end = nullptr;
    float f = std::strtof(c->value().c_str(), &end);
    if (end && *end == 0) v = f;
}

// ---- Option classes ----------------------------------------------------------
// Each class lists its keys once (in getConfig order); the same list reads
// them from a Config and writes them back.

namespace {

// Passed as `v` to the key lists below to load options. The type of each Optional picks the
// configGet overload, so an option of a new type needs its own configGet and configSet.
struct KeyReader {
    const Config& conf;
    template <class T>
    void operator()(std::string_view key, Optional<T>& v) const { configGet(conf, key, v); }
};
// The counterpart for saving. The getConfig methods are const, so the key lists are then
// instantiated with a const O and its const accessors.
struct KeyWriter {
    Config& conf;
    template <class T>
    void operator()(std::string_view key, const Optional<T>& v) const { configSet(conf, key, v); }
};

template <class O, class V>
void tileSourceKeys(O& o, V&& v) {
    v("driver", o.driver());
    v("tile_size", o.tileSize());
    v("profile", o.profile());
}
template <class O, class V>
void mbtilesKeys(O& o, V&& v) {
    v("filename", o.url());
    v("format", o.format());
    v("compute_levels", o.computeLevels());
    v("compress", o.compress());
    // Keys are compared exactly, so the capital L matters: "min_level" would not be found.
    v("min_Level", o.minLevel());
    v("max_Level", o.maxLevel());
}
template <class O, class V>
void tmsKeys(O& o, V&& v) {
    v("url", o.url());
    v("tms_type", o.tmsType());
    v("format", o.format());
}
template <class O, class V>
void xyzKeys(O& o, V&& v) {
    v("url", o.url());
    v("format", o.format());
    v("invert_y", o.invertY());
}
template <class O, class V>
void imageLayerKeys(O& o, V&& v) {
    v("name", o.name());
    v("visible", o.visible());
    v("opacity", o.opacity());
    v("shared", o.shared());
    v("shared_sampler", o.shareTexUniformName());
    v("shared_matrix", o.shareTexMatUniformName());
}

}  // namespace

TileSourceOptions::TileSourceOptions(const Config& conf) : ConfigOptions(conf) { fromConfig(conf_); }
void TileSourceOptions::fromConfig(const Config& conf) { tileSourceKeys(*this, KeyReader{conf}); }
// Each getConfig starts from its base class's result and lays its own set options over it. Because
// configSet replaces by key, the current option value wins over an older one in that result.
Config TileSourceOptions::getConfig() const {
    Config conf = ConfigOptions::getConfig();
    tileSourceKeys(*this, KeyWriter{conf});
    return conf;
}
void TileSourceOptions::mergeConfig(const Config& conf) {
    ConfigOptions::mergeConfig(conf);
    // Only the incoming conf is read, not the merged whole, so options whose keys it lacks keep
    // their present values.
    fromConfig(conf);
}

MBTilesTileSourceOptions::MBTilesTileSourceOptions(const TileSourceOptions& opt)
    : TileSourceOptions(opt.getConfig()) {
    // Set after the base constructor has read "driver", so it overrides whatever opt named. The
    // base constructor cannot reach this class's fromConfig, hence the separate call for the keys
    // of mbtilesKeys.
    driver() = std::string("mbtiles");
    fromConfig(conf_);
}
// The store's path is read from "filename" and then "url", written as "filename".
void MBTilesTileSourceOptions::fromConfig(const Config& conf) {
    mbtilesKeys(*this, KeyReader{conf});
    // Read second, so "url" wins when both keys are present.
    configGet(conf, "url", url_);
}
Config MBTilesTileSourceOptions::getConfig() const {
    Config conf = TileSourceOptions::getConfig();
    // A "url" left here would win over the "filename" written next when the result is read back,
    // and could bring back an older path.
    conf.remove("url");
    mbtilesKeys(*this, KeyWriter{conf});
    return conf;
}
void MBTilesTileSourceOptions::mergeConfig(const Config& conf) {
    TileSourceOptions::mergeConfig(conf);
    fromConfig(conf);
}

TMSOptions::TMSOptions(const TileSourceOptions& opt) : TileSourceOptions(opt.getConfig()) {
    // As for mbtiles: the driver name is forced first, then this class's own keys are read from
    // the Config the base was built from.
    driver() = std::string("tms");
    fromConfig(conf_);
}
void TMSOptions::fromConfig(const Config& conf) { tmsKeys(*this, KeyReader{conf}); }
Config TMSOptions::getConfig() const {
    Config conf = TileSourceOptions::getConfig();
    tmsKeys(*this, KeyWriter{conf});
    return conf;
}
void TMSOptions::mergeConfig(const Config& conf) {
    TileSourceOptions::mergeConfig(conf);
    fromConfig(conf);
}

XYZOptions::XYZOptions(const TileSourceOptions& opt) : TileSourceOptions(opt.getConfig()) {
    driver() = std::string("xyz");
    fromConfig(conf_);
}
void XYZOptions::fromConfig(const Config& conf) { xyzKeys(*this, KeyReader{conf}); }
Config XYZOptions::getConfig() const {
    Config conf = TileSourceOptions::getConfig();
    xyzKeys(*this, KeyWriter{conf});
    return conf;
}
void XYZOptions::mergeConfig(const Config& conf) {
    TileSourceOptions::mergeConfig(conf);
    fromConfig(conf);
}

ImageLayerOptions::ImageLayerOptions(const std::string& name, const TileSourceOptions& driver)
    : driver_(driver.getConfig()) {
    name_ = name;
}
// The layer and its driver read the same flat Config, each picking out its own keys.
ImageLayerOptions::ImageLayerOptions(const Config& conf) : ConfigOptions(conf), driver_(conf) {
    fromConfig(conf_);
}
void ImageLayerOptions::fromConfig(const Config& conf) { imageLayerKeys(*this, KeyReader{conf}); }
// The layer's keys, then the driver's.
Config ImageLayerOptions::getConfig() const {
    Config conf = ConfigOptions::getConfig();
    imageLayerKeys(*this, KeyWriter{conf});
    // The driver's keys are laid beside the layer's, not nested under a child, which is the shape
    // the Config constructor reads.
    conf.merge(driver_.getConfig());
    return conf;
}
void ImageLayerOptions::mergeConfig(const Config& conf) {
    ConfigOptions::mergeConfig(conf);
    fromConfig(conf);
    // The same conf goes to the driver, wrapped as options, so one merge can change both layer and
    // driver settings.
    driver_.merge(TileSourceOptions(conf));
}

}  // namespace geo

// ---- Terrain and map-node options ---------------------------------------------

namespace geo {
namespace {

template <class O, class V>
void terrainKeys(O& o, V&& v) {
    v("driver", o.driver());
    v("tile_size", o.tileSize());
    v("lighting", o.enableLighting());
    v("blending", o.enableBlending());
    v("min_tile_range_factor", o.minTileRangeFactor());
    v("min_lod", o.minLOD());
    v("max_lod", o.maxLOD());
    v("skirt_ratio", o.skirtRatio());
    v("color", o.color());
    v("normalize_edges", o.normalizeEdges());
}
template <class O, class V>
void rexKeys(O& o, V&& v) {
    v("progressive", o.progressive());
    v("merges_per_frame", o.mergesPerFrame());
    v("expiration_threshold", o.expirationThreshold());
    v("gpu_tessellation", o.gpuTessellation());
    v("morph_terrain", o.morphTerrain());
    v("morph_imagery", o.morphImagery());
    v("normal_maps", o.normalMaps());
}

}  // namespace

TerrainOptions::TerrainOptions(const Config& conf) : ConfigOptions(conf) { fromConfig(conf_); }
void TerrainOptions::fromConfig(const Config& conf) { terrainKeys(*this, KeyReader{conf}); }
Config TerrainOptions::getConfig() const {
    Config conf = ConfigOptions::getConfig();
    terrainKeys(*this, KeyWriter{conf});
    return conf;
}
void TerrainOptions::mergeConfig(const Config& conf) {
    ConfigOptions::mergeConfig(conf);
    fromConfig(conf);
}

MPTerrainEngineOptions::MPTerrainEngineOptions(const Config& conf) : TerrainOptions(conf) {
    // Replaces any driver name read from conf; this engine reads no keys beyond those of
    // terrainKeys.
    driver() = std::string("mp");
}

RexTerrainEngineOptions::RexTerrainEngineOptions(const Config& conf) : TerrainOptions(conf) {
    driver() = std::string("rex");
    // The base constructor has read only the terrainKeys options; this adds those of rexKeys.
    fromConfig(conf_);
}
void RexTerrainEngineOptions::fromConfig(const Config& conf) { rexKeys(*this, KeyReader{conf}); }
Config RexTerrainEngineOptions::getConfig() const {
    Config conf = TerrainOptions::getConfig();
    rexKeys(*this, KeyWriter{conf});
    return conf;
}
void RexTerrainEngineOptions::mergeConfig(const Config& conf) {
    TerrainOptions::mergeConfig(conf);
    fromConfig(conf);
}

MapNodeOptions::MapNodeOptions(const Config& conf) : ConfigOptions(conf) {}
TerrainOptions MapNodeOptions::getTerrainOptions() const {
    const Config* t = conf_.child("terrain");
    // Without a "terrain" child an empty one stands in, and its empty driver value selects the mp
    // engine below.
    Config terrain = t ? *t : Config("terrain");
    // Only the exact text "rex" selects that engine; a different driver name ends up as "mp".
    if (terrain.childValue("driver") == "rex") return RexTerrainEngineOptions(terrain);
    return MPTerrainEngineOptions(terrain);
}
void MapNodeOptions::setTerrainOptions(const TerrainOptions& options) {
    Config terrain = options.getConfig();
    // The children are copied under a new node because getTerrainOptions finds them by the key
    // "terrain", whatever key the options' own Config has.
    Config entry("terrain");
    for (const auto& c : terrain.children()) entry.add(c);
    // Removing first keeps a single "terrain" child; child() returns the first match, so an older
    // one would hide the new entry.
    conf_.remove("terrain");
    conf_.add(entry);
}

}  // namespace geo
