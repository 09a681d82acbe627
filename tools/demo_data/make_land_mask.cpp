// make_land_mask: the land mask the program runs with out of the box, from
// real coastlines: a binned GSHHG shoreline file (Debian's gmt-gshhg-low,
// binned_GSHHS_l.nc, about 5 km between points) rasterized into a plate
// carree picture of 4096 x 2048 cells and imported like the base map.
//
// Usage: make_land_mask <data folder> <binned GSHHG file>
// Output: <data folder>/maps/LandMask/LandMask.mbtiles, global-geodetic
// JPEG XL tiles of 512 x 512 (levels 0-2), the layout of every land mask the
// map layers bind ("landMaskTexture<i>", unit 13 + i): white over land
// (islands in lakes too), black over seas, lakes and ponds. The terrain takes
// water where the mask's red channel is below one half.
#include "tools/demo_data/gshhg_mask.h"

#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaskWidth = 4096, kMaskHeight = 2048;

bool writeLandMask(const fs::path& mapsDir, const std::string& shores) {
    std::vector<uint8_t> levels;
    std::string error;
    if (!gshhg::rasterizeLevels(shores, kMaskWidth, kMaskHeight, levels, error)) {
        std::fprintf(stderr, "make_land_mask: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> pixels(levels.size() * 4, 255);   // B, G, R, A, rows from the north
    for (size_t k = 0; k < levels.size(); ++k) {
        const uint8_t v = gshhg::isLandLevel(levels[k]) ? 255 : 0;
        pixels[4 * k] = pixels[4 * k + 1] = pixels[4 * k + 2] = v;
    }
    importRaster = ImportRaster{};
    importRaster.width = kMaskWidth;
    importRaster.height = kMaskHeight;
    importRaster.rowStep = kMaskWidth * 4;
    importRaster.pixels = pixels.data();
    importRaster.bandCount = 3;
    const MapPlacement placement{-180.0, 90.0, 180.0, -90.0, 360.0 / kMaskWidth, -180.0 / kMaskHeight};
    const fs::path folder = mapsDir / "LandMask";
    std::error_code ec;
    fs::create_directories(folder, ec);
    int32_t maxLevel = 0;
    const PyramidStatus status =
        buildOwnMapPyramid(programPath(folder / "LandMask.mbtiles").c_str(), u"LandMask", false, placement, &maxLevel);
    importRaster = ImportRaster{};
    return status == PyramidStatus::Ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_land_mask <data folder> <binned GSHHG file>\n");
        return 2;
    }
    if (!writeLandMask(fs::path(argv[1]) / "maps", argv[2])) {
        std::fprintf(stderr, "make_land_mask: could not write the land mask in %s/maps\n", argv[1]);
        return 1;
    }
    return 0;
}
