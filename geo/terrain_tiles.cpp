// Quadtree arithmetic of the terrain: child keys, tile vertex counts, skirt
// depth and the screen-space split rule.
#include "geo/geo.h"
#include "geo/terrain_internal.h"

#include <algorithm>
#include <cmath>

namespace geo {

// Accepts "#RRGGBB" or "#RRGGBBAA" in either case. The digits are gathered in a local array, so a
// bad text leaves the caller's colour untouched, which is how installTerrainShaders keeps its
// opaque white. "#ff000080" gives 1, 0, 0 and 128/255, about 0.502; without the last pair alpha
// stays 1.
bool parseTerrainColor(const std::string& text, float rgba[4]) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        int n = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char ch = text[k];
            int d = ch >= '0' && ch <= '9' ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
            if (d < 0) return false;
            n = n * 16 + d;
        }
        v[c] = float(n) / 255.0f;
    }
    std::copy(v, v + 4, rgba);
    return true;
}

// Bit 0 of the quadrant picks the column and bit 1 the row: quadrant 3 of tile x 2, y 1 is x 5, y
// 3 one level down.
TileKey childTileKey(const TileKey& key, int quadrant) {
    return {key.level + 1, key.x * 2 + uint32_t(quadrant & 1), key.y * 2 + uint32_t(quadrant >> 1)};
}

int terrainTileVertices(int tileSizeOption) {
    int n = std::clamp(tileSizeOption, 5, 129);
    // An odd vertex count leaves an even number of cells, which tilePatches can always halve. 16
    // becomes 17, and 128 becomes 129, still within the clamp.
    return n % 2 ? n : n + 1;
}

int tilePatches(int n) {
    // The count returned divides the cells evenly: 13 vertices make 12 cells and 6 patches, 17
    // make 16 cells and 4.
    const int cells = n - 1;
    return cells % 6 == 0 ? 6 : cells % 4 == 0 ? 4 : 2;
}

double tileSkirtDepthM(double tileWidthM, double skirtRatio) {
    // Written as a negated comparison so that NaN also falls back to the minimum.
    if (!(skirtRatio > kMinSkirtRatio)) skirtRatio = kMinSkirtRatio;
    return tileWidthM * skirtRatio;
}

double tileSplitPixels(int tileVertices, double minTileRangeFactor) {
    if (!(minTileRangeFactor > 0.1)) minTileRangeFactor = 0.1;
    return double(tileVertices - 1) * kTileCellPixels * 7.0 / minTileRangeFactor;
}

double terrainPixelTolerance(double minTileRangeFactor) {
    if (!(minTileRangeFactor > 0.1)) minTileRangeFactor = 0.1;
    return kTilePixelTolerance * 7.0 / minTileRangeFactor;
}

double tileRefinement(double geometricErrorM, double texelM, double pixelsPerMetre, double foreshortening,
                      double tolerancePx) {
    // Each term is a ratio of projected size to what is allowed, so 1 is the break-even point and
    // the worse of the two decides.
    const double shape = geometricErrorM * pixelsPerMetre / tolerancePx;
    const double texels = texelM * pixelsPerMetre * std::clamp(foreshortening, 0.25, 1.0) / kTileTexelPixels;
    return std::max(shape, texels);
}

bool behindHorizon(const osg::Vec3d& eye, const osg::Vec3d& centre, double radius, double maxRadiusM,
                   double occluderRadiusM) {
    const double eyeDistance = eye.length(), centreDistance = centre.length();
    // Without an occluder, with the eye at or below its surface, or with the Earth's centre inside
    // the sphere, no angle can be relied on, so the tile counts as visible. The last test also
    // keeps the asin argument below 1.
    if (!(occluderRadiusM > 0.0) || eyeDistance <= occluderRadiusM || centreDistance <= radius) return false;
    // A point at distance rho from the centre is in sight while its angle
    // from the eye's direction is below acos(R / eye) + acos(R / rho).
    const double sight = std::acos(occluderRadiusM / eyeDistance) +
                         (maxRadiusM > occluderRadiusM ? std::acos(occluderRadiusM / maxRadiusM) : 0.0);
    const double cosAngle = std::clamp(eye * centre / (eyeDistance * centreDistance), -1.0, 1.0);
    const double nearestAngle = std::acos(cosAngle) - std::asin(radius / centreDistance);
    return nearestAngle > sight;
}

}  // namespace geo
