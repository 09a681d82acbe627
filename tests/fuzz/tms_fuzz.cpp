// Fuzz entry: any bytes as a TMS folder's descriptor ("tms.xml"), opened in
// both row orders; a tile of the first level is asked for.
#include "fuzz_input.h"
#include "geo/geo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = kst_fuzz::writeInput(data, size, "tms/tms.xml");
    for (const char* type : {"", "google"}) {
        geo::TMSOptions options;
        options.url() = file.string();
        if (*type) options.tmsType() = std::string(type);
        auto source = geo::createTileSource(options);
        if (!source || source->open() != geo::TileStatus::Ok) continue;
        std::vector<uint8_t> bytes;
        source->readTileBytes({source->minLevel(), 0, 0}, bytes);
    }
    return 0;
}
