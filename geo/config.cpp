// Configuration trees and the option classes of drivers and layers.
#include "geo/geo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace geo {

// ---- Config -----------------------------------------------------------------

const Config* Config::child(std::string_view key) const {
    for (const auto& c : children_)
        if (c.key_ == key) return &c;
    return nullptr;
}

std::string Config::childValue(std::string_view key) const {
    const Config* c = child(key);
    return c ? c->value_ : std::string();
}

void Config::remove(std::string_view key) {
    std::vector<Config> kept;
    kept.reserve(children_.size());
    for (auto& c : children_)
        if (c.key_ != key) kept.push_back(std::move(c));
    children_ = std::move(kept);
}

void Config::set(std::string_view key, std::string value) {
    remove(key);
    children_.emplace_back(std::string(key), std::move(value));
}

void Config::merge(const Config& rhs) {
    for (const auto& c : rhs.children_) {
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
    if (const Config* c = conf.child(key)) v = c->value();
}
void configGet(const Config& conf, std::string_view key, Optional<bool>& v) {
    const Config* c = conf.child(key);
    if (!c) return;
    const std::string& s = c->value();
    if (s == "true" || s == "yes" || s == "on" || s == "1") v = true;
    else if (s == "false" || s == "no" || s == "off" || s == "0") v = false;
}
namespace {
// Whole-text integer parse; false for anything else (the value stays unset).
bool parseLong(const std::string& s, long long& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}
}  // namespace
void configGet(const Config& conf, std::string_view key, Optional<unsigned>& v) {
    const Config* c = conf.child(key);
    long long n;
    if (c && parseLong(c->value(), n) && n >= 0 && n <= 0xFFFFFFFFll) v = static_cast<unsigned>(n);
}
void configGet(const Config& conf, std::string_view key, Optional<int>& v) {
    const Config* c = conf.child(key);
    long long n;
    if (c && parseLong(c->value(), n) && n >= INT32_MIN && n <= INT32_MAX) v = static_cast<int>(n);
}
void configGet(const Config& conf, std::string_view key, Optional<float>& v) {
    const Config* c = conf.child(key);
    if (!c || c->value().empty()) return;
    char* end = nullptr;
    float f = std::strtof(c->value().c_str(), &end);
    if (end && *end == 0) v = f;
}

// ---- Tile-source options -------------------------------------------------------

TileSourceOptions::TileSourceOptions(const Config& conf) : ConfigOptions(conf) { fromConfig(conf_); }

void TileSourceOptions::fromConfig(const Config& conf) {
    configGet(conf, "driver", driver_);
    configGet(conf, "tile_size", tileSize_);
    configGet(conf, "profile", profile_);
}

Config TileSourceOptions::getConfig() const {
    Config conf = ConfigOptions::getConfig();
    configSet(conf, "driver", driver_);
    configSet(conf, "tile_size", tileSize_);
    configSet(conf, "profile", profile_);
    return conf;
}

void TileSourceOptions::mergeConfig(const Config& conf) {
    ConfigOptions::mergeConfig(conf);
    fromConfig(conf);
}

MBTilesTileSourceOptions::MBTilesTileSourceOptions(const TileSourceOptions& opt)
    : TileSourceOptions(opt.getConfig()) {
    driver() = std::string("mbtiles");
    fromConfig(conf_);
}

void MBTilesTileSourceOptions::fromConfig(const Config& conf) {
    configGet(conf, "filename", url_);
    configGet(conf, "url", url_);
    configGet(conf, "format", format_);
    configGet(conf, "compute_levels", computeLevels_);
    configGet(conf, "compress", compress_);
    configGet(conf, "min_Level", minLevel_);
    configGet(conf, "max_Level", maxLevel_);
}

Config MBTilesTileSourceOptions::getConfig() const {
    Config conf = TileSourceOptions::getConfig();
    conf.remove("url");
    configSet(conf, "filename", url_);
    configSet(conf, "format", format_);
    configSet(conf, "compute_levels", computeLevels_);
    configSet(conf, "compress", compress_);
    configSet(conf, "min_Level", minLevel_);
    configSet(conf, "max_Level", maxLevel_);
    return conf;
}

void MBTilesTileSourceOptions::mergeConfig(const Config& conf) {
    TileSourceOptions::mergeConfig(conf);
    fromConfig(conf);
}

TMSOptions::TMSOptions(const TileSourceOptions& opt) : TileSourceOptions(opt.getConfig()) {
    driver() = std::string("tms");
    fromConfig(conf_);
}

void TMSOptions::fromConfig(const Config& conf) {
    configGet(conf, "url", url_);
    configGet(conf, "tms_type", tmsType_);
    configGet(conf, "format", format_);
}

Config TMSOptions::getConfig() const {
    Config conf = TileSourceOptions::getConfig();
    configSet(conf, "url", url_);
    configSet(conf, "tms_type", tmsType_);
    configSet(conf, "format", format_);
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

void XYZOptions::fromConfig(const Config& conf) {
    configGet(conf, "url", url_);
    configGet(conf, "format", format_);
    configGet(conf, "invert_y", invertY_);
}

Config XYZOptions::getConfig() const {
    Config conf = TileSourceOptions::getConfig();
    configSet(conf, "url", url_);
    configSet(conf, "format", format_);
    configSet(conf, "invert_y", invertY_);
    return conf;
}

void XYZOptions::mergeConfig(const Config& conf) {
    TileSourceOptions::mergeConfig(conf);
    fromConfig(conf);
}

// ---- Image-layer options ---------------------------------------------------------

ImageLayerOptions::ImageLayerOptions(const std::string& name, const TileSourceOptions& driver)
    : driver_(driver.getConfig()) {
    name_ = name;
}

ImageLayerOptions::ImageLayerOptions(const Config& conf) : ConfigOptions(conf), driver_(conf) {
    fromConfig(conf_);
}

void ImageLayerOptions::fromConfig(const Config& conf) {
    configGet(conf, "name", name_);
    configGet(conf, "visible", visible_);
    configGet(conf, "opacity", opacity_);
    configGet(conf, "shared", shared_);
    configGet(conf, "shared_sampler", sampler_);
    configGet(conf, "shared_matrix", matrix_);
}

Config ImageLayerOptions::getConfig() const {
    Config conf = ConfigOptions::getConfig();
    configSet(conf, "name", name_);
    configSet(conf, "visible", visible_);
    configSet(conf, "opacity", opacity_);
    configSet(conf, "shared", shared_);
    configSet(conf, "shared_sampler", sampler_);
    configSet(conf, "shared_matrix", matrix_);
    conf.merge(driver_.getConfig());
    return conf;
}

void ImageLayerOptions::mergeConfig(const Config& conf) {
    ConfigOptions::mergeConfig(conf);
    fromConfig(conf);
    driver_.merge(TileSourceOptions(conf));
}

}  // namespace geo
