// The demo base map's colour and the land mask at a place, read from the
// build's stores as the terrain samples them, for the picture checks of the
// program tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "geo/geo.h"
#include "tests/export/reference_view.h"

namespace kst_test {

// The texels of a store in the build's data folder
// ("data/maps/<name>/<name>.mbtiles": global-geodetic tiles of 512 pixels),
// each tile decoded once.
class StoreTexels {
public:
    explicit StoreTexels(const char* name) {
        const char* bin = std::getenv("KST_BINARY_DIR");
        geo::MBTilesTileSourceOptions opt;
        opt.url() = (std::filesystem::path(bin ? bin : ".") / "data/maps" / name / (std::string(name) + ".mbtiles")).string();
        opt.profile() = "global-geodetic";
        source_ = geo::createTileSource(opt);
        if (source_ && source_->open() != geo::TileStatus::Ok) source_.reset();
    }
    bool valid() const { return source_ != nullptr; }
    uint32_t maxLevel() const { return source_ ? source_->maxLevel() : 0; }
    // Texel (u, v) of the level's whole-world raster (v from the north);
    // black where no tile can be read.
    reference_view::Rgb texel(uint32_t level, long u, long v) {
        const long width = 1024L << level;
        u = ((u % width) + width) % width, v = std::clamp(v, 0L, width / 2 - 1);
        const geo::TileImage* img = tile(level, uint32_t(u / kTile), uint32_t(v / kTile));
        reference_view::Rgb c;
        if (!img) return c;
        const uint8_t* p = &img->rgba[(size_t(v % kTile) * kTile + size_t(u % kTile)) * 4];
        c.r = p[0], c.g = p[1], c.b = p[2];
        return c;
    }
    // The colour at a place between its four nearest texels, as the
    // terrain's linear texture filter mixes them.
    reference_view::Rgb bilinear(uint32_t level, double latDeg, double lonDeg) {
        const double perDeg = double(1024L << level) / 360.0;
        const double gu = (lonDeg + 180.0) * perDeg - 0.5, gv = (90.0 - latDeg) * perDeg - 0.5;
        const long u0 = long(std::floor(gu)), v0 = long(std::floor(gv));
        const double fu = gu - double(u0), fv = gv - double(v0);
        reference_view::Rgb m;
        for (int k = 0; k < 4; ++k) {
            const double w = ((k & 1) ? fu : 1.0 - fu) * ((k & 2) ? fv : 1.0 - fv);
            const reference_view::Rgb t = texel(level, u0 + (k & 1), v0 + (k >> 1));
            m.r += w * t.r, m.g += w * t.g, m.b += w * t.b;
        }
        return m;
    }

private:
    static constexpr int kTile = 512;
    const geo::TileImage* tile(uint32_t level, uint32_t x, uint32_t y) {
        const auto key = std::make_tuple(level, x, y);
        auto it = tiles_.find(key);
        if (it == tiles_.end()) {
            geo::TileImage img;
            const bool ok = source_ && source_->createImage(geo::TileKey{level, x, y}, img) == geo::TileStatus::Ok &&
                            img.width == kTile && img.height == kTile;
            it = tiles_.emplace(key, ok ? std::move(img) : geo::TileImage()).first;
        }
        return it->second.width ? &it->second : nullptr;
    }
    std::unique_ptr<geo::TileSource> source_;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, geo::TileImage> tiles_;
};

// The mean of the base map's texels (level 1, 512 px tiles of 90 degrees)
// within radiusTexels of the place; black when the tiles cannot be read.
inline reference_view::Rgb baseMapColour(double latDeg, double lonDeg, int radiusTexels) {
    StoreTexels map("BlueMarble");
    const long u0 = long((lonDeg + 180.0) / 360.0 * 2048), v0 = long((90.0 - latDeg) / 180.0 * 1024);
    reference_view::Rgb m;
    int n = 0;
    for (long v = std::max(0L, v0 - radiusTexels); v <= std::min(1023L, v0 + radiusTexels); ++v)
        for (long u = u0 - radiusTexels; u <= u0 + radiusTexels; ++u, ++n) {
            const reference_view::Rgb t = map.texel(1, u, v);
            m.r += t.r, m.g += t.g, m.b += t.b;
        }
    m.r /= n, m.g /= n, m.b /= n;
    return m;
}

// The light on the ground where the sun stands at (sunLat, sunLon): the light
// model's ambient (0.1), the sun's ambient (0.25) and its diffuse light (1)
// times the cosine of the sun's zenith angle, on the terrain's white
// material, clamped at 1 (the ground's level ground; the demo heights are 0).
inline double groundLightLevel(double latDeg, double lonDeg, double sunLatDeg, double sunLonDeg) {
    osg::Vec3d up = reference_view::onEllipsoid(latDeg, lonDeg), sun = reference_view::onEllipsoid(sunLatDeg, sunLonDeg);
    up.normalize(), sun.normalize();
    return std::min(1.0, 0.1 + 0.25 + std::max(0.0, up * sun));
}

}  // namespace kst_test
