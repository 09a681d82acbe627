// The demo base map's colour at a place, read from the build's BlueMarble
// tiles as the terrain samples them, for the picture checks of the program
// tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "geo/geo.h"
#include "tests/export/reference_view.h"

namespace kst_test {

// The mean of the base map's texels (level 1, 512 px tiles of 90 degrees)
// within radiusTexels of the place; black when the tiles cannot be read.
inline reference_view::Rgb baseMapColour(double latDeg, double lonDeg, int radiusTexels) {
    const char* bin = std::getenv("KST_BINARY_DIR");
    geo::MBTilesTileSourceOptions opt;
    opt.url() = (std::filesystem::path(bin ? bin : ".") / "data/maps/BlueMarble/BlueMarble.mbtiles").string();
    opt.profile() = "global-geodetic";
    std::unique_ptr<geo::TileSource> source = geo::createTileSource(opt);
    reference_view::Rgb m;
    if (!source || source->open() != geo::TileStatus::Ok) return m;
    const double tileDeg = 90.0;
    geo::TileKey key{1, uint32_t((lonDeg + 180.0) / tileDeg), uint32_t((90.0 - latDeg) / tileDeg)};
    geo::TileImage img;
    if (source->createImage(key, img) != geo::TileStatus::Ok || img.width != 512) return m;
    const int u0 = int(std::fmod(lonDeg + 180.0, tileDeg) / tileDeg * 512);
    const int v0 = int(std::fmod(90.0 - latDeg, tileDeg) / tileDeg * 512);
    int n = 0;
    for (int v = std::max(0, v0 - radiusTexels); v <= std::min(511, v0 + radiusTexels); ++v)
        for (int u = std::max(0, u0 - radiusTexels); u <= std::min(511, u0 + radiusTexels); ++u, ++n) {
            const uint8_t* p = &img.rgba[(size_t(v) * 512 + size_t(u)) * 4];
            m.r += p[0], m.g += p[1], m.b += p[2];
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
