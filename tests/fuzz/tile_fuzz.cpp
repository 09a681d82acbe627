// Fuzz entry: any bytes as a map tile of one format (TILE_FORMAT: "jxl",
// "png", "jpg") or as an elevation blob (TILE_ELEVATION).
#include "geo/geo.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef TILE_ELEVATION
    static std::vector<uint16_t> samples(size_t(geo::kElevationTileSize) * geo::kElevationTileSize);
    geo::decodeElevationBlob(data, size, samples.data());
#else
    geo::TileImage image;
    geo::decodeTileImage(TILE_FORMAT, data, size, image);
#endif
    return 0;
}
