// elevation_store.h: an elevation store of heights given by a formula, as the
// program's height layer reads it (an MBTiles store of JPEG XL 16-bit tiles
// of 257 x 257 samples at one tile level, rows of the store from the south).
// Only the tiles of one block of the world are written; elsewhere the store
// has no tile and the height is 0.
#pragma once

#include "geo/geo.h"
#include "maps/maps.h"
#include "platform/platform.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demo_terrain {

// A tile level of the global-geodetic grid: 2^(level+1) x 2^level tiles.
struct ElevationGrid {
    int level;
    int rows() const { return 1 << level; }
    double tileDeg() const { return 180.0 / double(rows()); }
};

// Degrees; the edges are rounded to whole tiles of the grid.
struct Block {
    double west, south, east, north;
};

// One tile: sample (x, y) at longitude -180 + (column + x / 256) * tileDeg
// and latitude 90 - (row + y / 256) * tileDeg (row from the north), the
// height rounded to metres.
template <class HeightM>
std::vector<uint8_t> elevationTile(ElevationGrid grid, int column, int row, HeightM heightM) {
    const int n = geo::kElevationTileSize;
    std::vector<uint16_t> samples(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double lon = -180.0 + (column + x / double(n - 1)) * grid.tileDeg();
            double lat = 90.0 - (row + y / double(n - 1)) * grid.tileDeg();
            samples[size_t(y) * n + x] = uint16_t(int16_t(std::lround(heightM(lon, lat))));
        }
    return geo::encodeJxlGray16(samples.data(), n, n);
}

// The store file of the data set `name`, written whole; false when any tile
// or the store could not be written.
template <class HeightM>
bool writeElevationStore(const std::filesystem::path& file, const std::u16string& name, ElevationGrid grid,
                         Block block, HeightM heightM) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    MBTilesStore store(programPath(file).c_str(), name.c_str(), 1, 0, block.west, block.south, block.east,
                       block.north);
    bool ok = store.status() == StoreStatus::Ok;
    const double deg = grid.tileDeg();
    const int firstColumn = int(std::floor((block.west + 180.0) / deg + 1e-9));
    const int endColumn = int(std::ceil((block.east + 180.0) / deg - 1e-9));
    const int firstRow = int(std::floor((90.0 - block.north) / deg + 1e-9));
    const int endRow = int(std::ceil((90.0 - block.south) / deg - 1e-9));
    for (int row = firstRow; row < endRow && ok; ++row)
        for (int column = firstColumn; column < endColumn && ok; ++column) {
            std::vector<uint8_t> bytes = elevationTile(grid, column, row, heightM);
            ok = !bytes.empty() &&
                 store.putTile(bytes.data(), int(bytes.size()), grid.level, column, grid.rows() - 1 - row);
        }
    return store.close() && ok;
}

}  // namespace demo_terrain
