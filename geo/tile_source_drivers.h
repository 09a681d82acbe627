// Private to geo/: the tile-source drivers behind createTileSource.
#pragma once

#include "geo/geo.h"

#include <filesystem>

namespace geo {

std::unique_ptr<TileSource> makeMBTilesSource(const TileSourceOptions& options);
std::unique_ptr<TileSource> makeTmsSource(const TileSourceOptions& options);
std::unique_ptr<TileSource> makeXyzSource(const TileSourceOptions& options);

// Reads a whole local tile file; Missing when it does not exist.
TileStatus readLocalTile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

// Lower-case copy of an ASCII word.
std::string lowerAscii(std::string_view s);

}  // namespace geo
