// The two tiling profiles and Web-Mercator conversions.
#include "geo/geo.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace geo {
namespace {

// profileOf indexes this table with the enum value, so the rows must stand in the order of
// ProfileKind. The assertion below checks only their number.
const Profile kProfiles[] = {
    {ProfileKind::GlobalGeodetic, "global-geodetic", 2, 1, {-180.0, -90.0, 180.0, 90.0}},
    {ProfileKind::SphericalMercator, "spherical-mercator", 1, 1,
     {-kMercatorHalfM, -kMercatorHalfM, kMercatorHalfM, kMercatorHalfM}},
};
static_assert(sizeof kProfiles / sizeof kProfiles[0] == static_cast<size_t>(ProfileKind::Count),
              "one profile per kind");

struct ProfileAlias {
    const char* name;
    ProfileKind kind;
};
const ProfileAlias kProfileAliases[] = {
    {"global-geodetic", ProfileKind::GlobalGeodetic},
    {"wgs84", ProfileKind::GlobalGeodetic},
    {"epsg:4326", ProfileKind::GlobalGeodetic},
    {"spherical-mercator", ProfileKind::SphericalMercator},
    {"epsg:900913", ProfileKind::SphericalMercator},
    {"epsg:3857", ProfileKind::SphericalMercator},
};

constexpr double kMaxMercatorLatDeg = 85.0511287798066;
constexpr double kPi = 3.14159265358979323846;

// The casts matter because std::tolower is undefined for negative values, which a plain char can
// hold.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const Profile& profileOf(ProfileKind kind) { return kProfiles[static_cast<int>(kind)]; }

const Profile* profileByName(std::string_view name) {
    for (const auto& a : kProfileAliases)
        if (equalsNoCase(name, a.name)) return &profileOf(a.kind);
    return nullptr;
}

// Level 30 is the deepest whose counts fit 32 bits: the geodetic profile has 2 << 30 = 2^31
// columns there, and level 31 would need 2^32. A count of 0 marks a level out of range.
uint32_t tilesWide(const Profile& p, uint32_t level) { return level > 30 ? 0 : p.tilesWideAt0 << level; }
uint32_t tilesHigh(const Profile& p, uint32_t level) { return level > 30 ? 0 : p.tilesHighAt0 << level; }

bool keyInProfile(const Profile& p, const TileKey& key) {
    return key.level <= 30 && key.x < tilesWide(p, key.level) && key.y < tilesHigh(p, key.level);
}

// Rows count down from the north edge. Geodetic level 1 has 4 by 2 tiles of 90 degrees, so x = 1,
// y = 0 covers longitude -90 to 0 and latitude 0 to 90. The level must be at most 30, or the
// divisions are by a count of 0.
Extent tileExtent(const Profile& p, const TileKey& key) {
    double w = (p.extent.xMax - p.extent.xMin) / tilesWide(p, key.level);
    double h = (p.extent.yMax - p.extent.yMin) / tilesHigh(p, key.level);
    Extent e;
    e.xMin = p.extent.xMin + key.x * w;
    e.xMax = e.xMin + w;
    e.yMax = p.extent.yMax - key.y * h;
    e.yMin = e.yMax - h;
    return e;
}

// Latitude is clamped because the projection runs to infinity at the poles; at the limit, y
// reaches kMercatorHalfM, which makes the world square. Longitude is not clamped or wrapped.
void mercatorFromLonLat(double lonDeg, double latDeg, double& xM, double& yM) {
    double lat = std::clamp(latDeg, -kMaxMercatorLatDeg, kMaxMercatorLatDeg) * kPi / 180.0;
    xM = lonDeg / 180.0 * kMercatorHalfM;
    yM = std::log(std::tan(kPi / 4 + lat / 2)) / kPi * kMercatorHalfM;
}

void lonLatFromMercator(double xM, double yM, double& lonDeg, double& latDeg) {
    lonDeg = xM / kMercatorHalfM * 180.0;
    latDeg = (2 * std::atan(std::exp(yM / kMercatorHalfM * kPi)) - kPi / 2) * 180.0 / kPi;
}

}  // namespace geo
