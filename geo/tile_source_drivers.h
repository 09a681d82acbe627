// Private to geo/: the tile-source drivers behind createTileSource.
#pragma once

#include "geo/geo.h"

#include <filesystem>
#include <memory>

namespace geo {

std::unique_ptr<TileSource> makeMBTilesSource(const TileSourceOptions& options);
std::unique_ptr<TileSource> makeTmsSource(const TileSourceOptions& options);
std::unique_ptr<TileSource> makeXyzSource(const TileSourceOptions& options);

// Reads a whole local tile file; Missing when it does not exist.
TileStatus readLocalTile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

// Tile decoders into RGBA rows, top row first (tile_codecs.cpp); false for
// bytes that do not decode or a tile wider or higher than kMaxTileSide.
constexpr int kMaxTileSide = 4096;
bool decodePngTile(const uint8_t* bytes, size_t size, TileImage& out);
bool decodeJpegTile(const uint8_t* bytes, size_t size, TileImage& out);

// Lower-case copy of an ASCII word.
std::string lowerAscii(std::string_view s);

}  // namespace geo
