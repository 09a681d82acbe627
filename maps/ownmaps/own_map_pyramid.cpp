// The tile pyramid of an imported own map: the finest level sampled from the
// raster held in memory, every coarser level shrunk from the stored tiles of
// the level below, 512 x 512 JPEG XL tiles in an MBTiles store.
//
// Sections: raster sampling, tile writing, child tiles, missing quadrants,
// level geometry, the pyramid run.
#include "maps/ownmaps/ownmaps.h"

#include "geo/geo.h"
#include "maps/maps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

ImportRaster importRaster;
uint8_t* tileBuffer = nullptr;
MBTilesStore* ownMapStore = nullptr;
PyramidHooks pyramidHooks;

namespace {

constexpr int kEdge = kOwnMapTileEdge;
constexpr int kHalf = kOwnMapTileEdge / 2;
constexpr double kMercatorWorldM = 40075016.68557849;  // the Web-Mercator square's edge
constexpr double kMercatorHalfM = 20037508.342789244;

uint32_t* tileWords() { return reinterpret_cast<uint32_t*>(tileBuffer); }

// ---- Raster sampling ------------------------------------------------------------------

uint8_t lerpByte(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, int i, double fx,
                 double fy) {
    double top = p00[i] + fx * (p10[i] - p00[i]);
    double bottom = p01[i] + fx * (p11[i] - p01[i]);
    return uint8_t(top + fy * (bottom - top));
}

// ---- Child tiles -----------------------------------------------------------------------

// One target pixel (B, G, R, A) from the 2 x 2 block at (2i, 2j) of a decoded
// child (R, G, B[, A] interleaved, `channels` 3 or 4).
void shrinkBlock(const uint8_t* child, int channels, int i, int j, uint8_t* out) {
    const uint8_t* px[4];
    for (int k = 0; k < 4; ++k)
        px[k] = child + (size_t(2 * i + k / 2) * kEdge + size_t(2 * j + k % 2)) * size_t(channels);
    if (channels == 3) {
        for (int c = 0; c < 3; ++c) out[2 - c] = uint8_t((px[0][c] + px[1][c] + px[2][c] + px[3][c]) / 4);
        out[3] = 255;
        return;
    }
    int a = px[0][3] + px[1][3] + px[2][3] + px[3][3];
    if (a == 0) {
        std::memset(out, 0, 4);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (const uint8_t* p : px) sum += p[c] * p[3];  // alpha-weighted, so transparent pixels do not darken
        out[2 - c] = uint8_t(sum / a);
    }
    out[3] = uint8_t(a / 4);
}

// ---- Missing quadrants -----------------------------------------------------------------

// Pixel (i, j) of quadrant q (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
uint32_t& quadPixel(int q, int i, int j) {
    return tileWords()[size_t((q / 2) * kHalf + i) * kEdge + size_t((q % 2) * kHalf + j)];
}

struct QuadrantSource {
    int quadrant, row, column;  // -1 for "the target's own row or column"
};
// For each absent quadrant: the horizontal neighbour, the vertical neighbour,
// the diagonal one, each with the source pixel a target pixel (i, j) takes.
struct QuadrantFill {
    QuadrantSource horizontal, vertical, diagonal;
};
// Rows and columns: -1 the target's i (row) or j (column), else fixed.
const QuadrantFill kQuadrantFills[4] = {
    {{1, -1, 0}, {2, 0, -1}, {3, 0, 0}},        // top-left
    {{0, -1, 255}, {3, 0, -1}, {2, 0, 255}},    // top-right
    {{3, -1, 0}, {0, 255, -1}, {1, 255, 0}},    // bottom-left
    {{2, -1, 255}, {1, 255, -1}, {0, 255, 255}},  // bottom-right
};

uint32_t sourcePixel(const QuadrantSource& s, int i, int j) {
    return quadPixel(s.quadrant, s.row < 0 ? i : s.row, s.column < 0 ? j : s.column) & 0x01FFFFFFu;
}

// Two neighbours present: the nearer of the two facing edges; ties go to the
// quadrant of the top half.
bool takesVertical(int q, int i, int j) {
    switch (q) {
    case 0: return j < i;                 // bottom-left below, else top-right
    case 1: return !(i + j < kHalf);      // top-left beside while i + j < 256, else bottom-right
    case 2: return i + j < kHalf;         // top-left above while i + j < 256, else bottom-right
    default: return !(j < i);             // bottom-left beside while j < i, else top-right
    }
}

void fillQuadrant(int q, int mask) {
    const QuadrantFill& f = kQuadrantFills[q];
    bool h = (mask >> f.horizontal.quadrant) & 1, v = (mask >> f.vertical.quadrant) & 1;
    bool d = (mask >> f.diagonal.quadrant) & 1;
    if (!h && !v && !d) return;
    for (int i = 0; i < kHalf; ++i)
        for (int j = 0; j < kHalf; ++j) {
            const QuadrantSource* s = &f.diagonal;
            if (h && v) s = takesVertical(q, i, j) ? &f.vertical : &f.horizontal;
            else if (h) s = &f.horizontal;
            else if (v) s = &f.vertical;
            quadPixel(q, i, j) = sourcePixel(*s, i, j);
        }
}

// ---- Level geometry --------------------------------------------------------------------

struct TileRange {
    int64_t firstColumn, endColumn, firstRow, endRow;  // half-open; rows from the north
    int64_t count() const { return std::max<int64_t>(0, endColumn - firstColumn) * std::max<int64_t>(0, endRow - firstRow); }
    TileRange coarser() const { return {firstColumn / 2, (endColumn + 1) / 2, firstRow / 2, (endRow + 1) / 2}; }
    // At most one turn of a grid of `columns`: columns past the east edge
    // wrap onto the grid, and a second turn would land on the same tiles.
    TileRange oneTurn(int64_t columns) const {
        return {firstColumn, std::min(endColumn, firstColumn + columns), firstRow, endRow};
    }
};

struct LevelGeometry {
    int32_t maxLevel = 0;
    int64_t columns = 0, rows = 0;        // C and R at maxLevel
    double dx = 0, dy = 0;                // output pixel size
    double left = 0, right = 0, top = 0, bottom = 0;  // from the world's top-left corner
    double sx = 0, sy = 0;                // source pixel size
    TileRange range;
};

int smallestPowerAtLeast(int64_t n) {
    for (int p = 0; p < 64; ++p)
        if ((int64_t(1) << std::min(p, 62)) >= n) return p;
    return 64;
}

bool chooseLevels(const MapPlacement& pl, bool mercator, LevelGeometry& g) {
    g.sx = std::fabs(pl.xStep);
    g.sy = std::fabs(pl.yStep);
    if (!(g.sx > 0) || !(g.sy > 0)) return false;
    double wx = mercator ? kMercatorWorldM / g.sx : 360.0 / g.sx;
    double wy = mercator ? kMercatorWorldM / g.sx : 180.0 / g.sy;
    if (!(wx < 1e15) || !(wy < 1e15)) return false;
    int px = smallestPowerAtLeast(int64_t(wx / kEdge + 0.5)), py = smallestPowerAtLeast(int64_t(wy / kEdge + 0.5));
    g.maxLevel = px > py ? px - 1 : py;
    if (g.maxLevel < 1 || g.maxLevel > 30) return false;
    if (mercator) {
        g.columns = g.rows = int64_t(1) << g.maxLevel;
        g.dx = g.dy = kMercatorWorldM / double(g.columns * kEdge);
        g.left = kMercatorHalfM + pl.west;
        g.right = kMercatorHalfM + pl.east;
        g.top = kMercatorHalfM - pl.north;
        g.bottom = kMercatorHalfM - pl.south;
    } else {
        g.columns = int64_t(1) << (g.maxLevel + 1);
        g.rows = int64_t(1) << g.maxLevel;
        g.dx = 360.0 / double(g.columns * kEdge);
        g.dy = 180.0 / double(g.rows * kEdge);
        g.left = 180.0 + pl.west;
        g.right = 180.0 + pl.east;
        g.top = 90.0 - pl.north;
        g.bottom = 90.0 - pl.south;
    }
    g.range.firstColumn = int64_t(g.left / g.dx / kEdge);
    g.range.firstRow = int64_t(g.top / g.dy / kEdge);
    g.range.endColumn = int64_t(std::ceil(g.right / g.dx / kEdge));
    g.range.endRow = std::min<int64_t>(int64_t(std::ceil(g.bottom / g.dy / kEdge)), g.rows);
    return true;
}

// ---- The pyramid run -------------------------------------------------------------------

// Tile positions of all levels and those done, for the progress report.
struct RunCount {
    int64_t total = 1, done = 0;
    void position() {
        ++done;
        if (pyramidHooks.progress) pyramidHooks.progress(int32_t(done * 100 / total), pyramidHooks.context);
    }
    static void rowDone() {
        if (pyramidHooks.rowDone) pyramidHooks.rowDone(pyramidHooks.context);
    }
};

int64_t positionCount(TileRange range, int64_t columns, int32_t level) {
    int64_t total = 0;
    for (range = range.oneTurn(columns);; range = range.coarser().oneTurn(columns /= 2)) {
        total += range.count();
        if (level-- == 0) return std::max<int64_t>(total, 1);
    }
}

bool writeFinestLevel(const LevelGeometry& g, RunCount& count) {
    const TileRange range = g.range.oneTurn(g.columns);
    for (int64_t r = range.firstRow; r < range.endRow; ++r, RunCount::rowDone())
        for (int64_t c = range.firstColumn; c < range.endColumn; ++c, count.position()) {
            std::memset(tileBuffer, 0, kTileBufferBytes);
            double y = double(r) * kEdge * g.dy;
            for (int m = 0; m < kEdge; ++m, y += g.dy) {
                double x = double(c) * kEdge * g.dx;
                for (int k = 0; k < kEdge; ++k, x += g.dx) {
                    if (y < g.top || y >= g.bottom || x < g.left || x >= g.right) continue;
                    sampleBilinear32((x - g.left) / g.sx, (y - g.top) / g.sy,
                                     tileBuffer + (size_t(m) * kEdge + size_t(k)) * 4);
                }
            }
            // Columns past the east edge wrap onto the grid, as the coarser levels fold them.
            int64_t wrapped = c % g.columns;
            if (writeJxlTile(g.maxLevel, int32_t(wrapped), int32_t(g.rows - 1 - r), tileBuffer, kEdge, kEdge) != 0)
                return false;
        }
    return true;
}

bool writeCoarserLevels(const LevelGeometry& g, RunCount& count) {
    int32_t level = g.maxLevel;
    int64_t columns = g.columns, rows = g.rows;
    TileRange range = g.range.oneTurn(g.columns);
    while (level > 0) {
        --level;
        columns /= 2;
        rows /= 2;
        range = range.coarser().oneTurn(columns);
        for (int64_t r = range.firstRow; r < range.endRow; ++r, RunCount::rowDone())
            for (int64_t c = range.firstColumn; c < range.endColumn; ++c, count.position()) {
                std::memset(tileBuffer, 0, kTileBufferBytes);
                // Columns past the east edge fold back onto the grid.
                int64_t folded = c >= columns ? c - columns : c;
                int32_t mask = 0;
                for (int q = 0; q < 4; ++q)
                    if (readChildTile(level + 1, int32_t(2 * folded), int32_t(2 * (rows - 1 - r)), q % 2, q / 2))
                        mask |= 1 << q;
                if (!mask) continue;
                fillMissingQuadrants(mask);
                if (writeJxlTile(level, int32_t(folded), int32_t(rows - 1 - r), tileBuffer, kEdge, kEdge) != 0)
                    return false;
            }
    }
    return true;
}

}  // namespace

void fetchPixel32(int32_t x, int32_t y, uint8_t* out) {
    const ImportRaster& r = importRaster;
    x = std::clamp(x, 0, r.width - 1);
    y = std::clamp(y, 0, r.height - 1);
    std::memcpy(out, r.pixels + size_t(y) * size_t(r.rowStep) + size_t(x) * 4, 4);
}

void sampleBilinear32(double u, double v, uint8_t* out) {
    int32_t x0 = int32_t(u), y0 = int32_t(v);
    double fx = std::max(0.0, u - x0), fy = std::max(0.0, v - y0);
    uint8_t p00[4], p10[4], p01[4], p11[4];
    fetchPixel32(x0, y0, p00);
    fetchPixel32(x0 + 1, y0, p10);
    fetchPixel32(x0, y0 + 1, p01);
    fetchPixel32(x0 + 1, y0 + 1, p11);
    for (int i = 0; i < 4; ++i) out[i] = lerpByte(p00, p10, p01, p11, i, fx, fy);
}

int32_t writeJxlTile(int32_t level, int32_t column, int32_t row, uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return -1;
    size_t count = size_t(width) * size_t(height);
    bool anyVisible = false, allOpaque = true;
    for (size_t i = 0; i < count; ++i) {
        uint8_t a = pixels[i * 4 + 3];
        anyVisible |= a != 0;
        allOpaque &= a == 255;
    }
    if (!anyVisible) return 0;  // fully transparent tiles never enter the store
    uint8_t* rgb = allOpaque ? static_cast<uint8_t*>(std::malloc(count * 3)) : nullptr;
    uint8_t* out = nullptr;
    int32_t size;
    if (rgb) {
        for (size_t i = 0; i < count; ++i) {
            rgb[i * 3] = pixels[i * 4 + 2];
            rgb[i * 3 + 1] = pixels[i * 4 + 1];
            rgb[i * 3 + 2] = pixels[i * 4];
        }
        size = geo::encodeJxlImage(rgb, int32_t(count * 3), width, height, &out, false, pyramidHooks.quality);
        std::free(rgb);
    } else {
        for (size_t i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
        size = geo::encodeJxlImage(pixels, int32_t(count * 4), width, height, &out, true, pyramidHooks.quality);
    }
    if (size <= 0) {
        std::free(out);
        return -1;
    }
    // A refused insert fails the run like an unencodable tile.
    bool stored = !ownMapStore || ownMapStore->putTile(out, size, level, column, row);
    std::free(out);
    return stored ? 0 : -1;
}

int32_t readChildTile(int32_t level, int32_t column, int32_t row, int32_t dx, int32_t dy) {
    if (!ownMapStore || !tileBuffer) return 0;
    int size = 0;
    uint8_t* blob = ownMapStore->getTile(&size, level, column + dx, row + 1 - dy);
    if (!blob) return 0;
    float* samples = nullptr;
    uint64_t w = 0, h = 0;
    JxlBasicInfo info{};
    auto* child = static_cast<uint8_t*>(std::malloc(kTileBufferBytes));
    bool ok = child && geo::decodeJxlImage(blob, size_t(size), &samples, &w, &h, &info) && w == uint64_t(kEdge) &&
              h == uint64_t(kEdge) && info.num_color_channels + info.num_extra_channels <= 4 &&
              geo::convertJxlPixels(samples, &info, child, false) == 0;
    std::free(blob);
    std::free(samples);
    if (!ok) {
        std::free(child);
        return 0;
    }
    int channels = int(info.num_color_channels + info.num_extra_channels);
    if (channels == 3 || channels == 4)
        for (int i = 0; i < kHalf; ++i)
            for (int j = 0; j < kHalf; ++j) {
                uint32_t& target = quadPixel(dy * 2 + dx, i, j);
                shrinkBlock(child, channels, i, j, reinterpret_cast<uint8_t*>(&target));
            }
    std::free(child);
    return 1;
}

void fillMissingQuadrants(int32_t mask) {
    if (!tileBuffer) return;
    for (int q = 0; q < 4; ++q)
        if (!((mask >> q) & 1)) fillQuadrant(q, mask & 0xF);
}

MapPlacement storeBounds(const MapPlacement& placement, bool mercator) {
    if (!mercator) return placement;
    // Metres of the Web-Mercator plane to degrees; latitudes from the inverse
    // Gudermannian of the northing, the plane's edge being 85.0511 degrees.
    auto lon = [](double x) { return x / kMercatorHalfM * 180.0; };
    auto lat = [](double y) {
        y = std::clamp(y, -kMercatorHalfM, kMercatorHalfM);
        return std::atan(std::sinh(y / kMercatorHalfM * M_PI)) * 180.0 / M_PI;
    };
    MapPlacement b = placement;
    b.west = lon(placement.west);
    b.east = lon(placement.east);
    b.north = lat(std::max(placement.north, placement.south));
    b.south = lat(std::min(placement.north, placement.south));
    if (b.west < -180.0 || b.east > 180.0) {  // wrapped past the date line: the whole turn
        b.west = -180.0;
        b.east = 180.0;
    }
    b.xStep = b.yStep = 0;
    return b;
}

PyramidStatus buildOwnMapPyramid(const char16_t* storePath, const char16_t* mapName, bool mercator,
                                 const MapPlacement& placement, int32_t* maxLevel) {
    LevelGeometry g;
    if (!importRaster.pixels || importRaster.width <= 0 || importRaster.height <= 0) return PyramidStatus::NoRaster;
    if (!chooseLevels(placement, mercator, g)) return PyramidStatus::TooSmall;
    if (maxLevel) *maxLevel = g.maxLevel;
    tileBuffer = static_cast<uint8_t*>(std::malloc(kTileBufferBytes));
    if (!tileBuffer) return PyramidStatus::NoMemory;
    // The store's bounds are degrees: west, south, east, north (MBTiles order).
    MapPlacement bounds = storeBounds(placement, mercator);
    ownMapStore = new (std::nothrow) MBTilesStore(storePath, mapName, 1, mercator ? 1 : 0, bounds.west, bounds.south,
                                                  bounds.east, bounds.north);
    PyramidStatus status = PyramidStatus::Ok;
    if (!ownMapStore || ownMapStore->status() != StoreStatus::Ok) status = PyramidStatus::StoreFailed;
    else if (RunCount count{positionCount(g.range, g.columns, g.maxLevel)};
             !writeFinestLevel(g, count) || !writeCoarserLevels(g, count)) status = PyramidStatus::EncodeFailed;
    else if (!ownMapStore->optimize() || !ownMapStore->close()) status = PyramidStatus::StoreFailed;
    delete ownMapStore;  // an unclosed store is discarded, the old file kept
    ownMapStore = nullptr;
    std::free(tileBuffer);
    tileBuffer = nullptr;
    return status;
}
