// Fuzz entry: any bytes as an MBTiles store, opened as the globe's tile
// source and as the map store; a few tiles of its first levels are read.
#include "fuzz_input.h"
#include "geo/geo.h"
#include "maps/maps.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = kst_fuzz::writeInput(data, size, "store.mbtiles");
    geo::MBTilesTileSourceOptions options;
    options.url() = file.string();
    if (auto source = geo::createTileSource(options); source && source->open() == geo::TileStatus::Ok) {
        for (uint32_t level = source->minLevel(); level <= source->minLevel() + 1 && level <= source->maxLevel(); ++level)
            for (uint32_t x = 0; x < 2; ++x) {
                geo::TileImage image;
                source->createImage({level, x, 0}, image);
                geo::TileHeights heights;
                source->createHeightField({level, x, 0}, heights);
            }
    }
    const std::u16string path = programPath(file);
    MBTilesStore store(path.c_str(), u"", 0, 0, 0, 0, 0, 0);
    if (store.isOpen()) {
        int bytes = 0;
        uint8_t* tile = store.getTile(&bytes, 0, 0, 0);
        std::free(tile);
        std::vector<uint8_t> read;
        store.readTileChecked(1, 1, 0, read);
    }
    return 0;
}
