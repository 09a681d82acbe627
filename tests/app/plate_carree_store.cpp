/*
 * Lends the caller's picture to the map importer through the global importRaster, builds the tile
 * pyramid from it, then resets that global.
 */
#include "tests/app/plate_carree_store.h"

#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

namespace kst_test {

bool writePlateCarreeStore(const std::filesystem::path& store, const char16_t* name, std::vector<uint8_t>& bgra,
                           int width, int height) {
    if (width <= 0 || height <= 0 || bgra.size() != size_t(width) * size_t(height) * 4) return false;
    importRaster = ImportRaster{};
    importRaster.width = width, importRaster.height = height, importRaster.rowStep = width * 4;
    importRaster.pixels = bgra.data();
    importRaster.bandCount = 3;
    // Degrees per pixel, negative for latitude as rows run south: 3600 x 1800 gives 0.1 and -0.1.
    const MapPlacement placement{-180.0, 90.0, 180.0, -90.0, 360.0 / width, -180.0 / height};
    int32_t maxLevel = 0;
    const PyramidStatus status = buildOwnMapPyramid(programPath(store).c_str(), name, false, placement, &maxLevel);
    // The pixels still belong to bgra, so the global must not keep pointing at them.
    importRaster = ImportRaster{};
    return status == PyramidStatus::Ok;
}

}  // namespace kst_test
