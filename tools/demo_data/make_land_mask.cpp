// make_land_mask: the land mask the program runs with out of the box, from
// real coastlines: a binned GSHHG shoreline file (Debian's gmt-gshhg-low,
// binned_GSHHS_i.nc, the intermediate set: about 1 km between points)
// rasterized into a plate carree picture of 16384 x 8192 cells (about 2.4 km
// north to south, 1.9 km east to west at 40 degrees) and imported like the
// base map.
//
// Usage: make_land_mask <data folder> <binned GSHHG file>
// Output: <data folder>/maps/LandMask/LandMask.mbtiles, global-geodetic
// JPEG XL tiles of 512 x 512 (levels 0-4), the layout of every land mask the
// map layers bind ("landMaskTexture<i>", unit 13 + i): each cell the share of
// land in it (islands in lakes too), white all land, black all sea, lake or
// pond, from 2 x 2 points a cell. The terrain takes water where the mask's red
// channel, mixed linearly between cells, is below one half: the coast then
// runs within a fraction of a cell of the shoreline, not along cell edges.
#include "tools/demo_data/gshhg_mask.h"

#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaskWidth = 16384, kMaskHeight = 8192, kSamples = 2;

bool writeLandMask(const fs::path& mapsDir, const std::string& shores) {
    std::vector<uint8_t> cover;
    std::string error;
    if (!gshhg::rasterizeLandCover(shores, kMaskWidth, kMaskHeight, kSamples, cover, error)) {
        std::fprintf(stderr, "make_land_mask: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> pixels(cover.size() * 4, 255);   // B, G, R, A, rows from the north
    for (size_t k = 0; k < cover.size(); ++k) pixels[4 * k] = pixels[4 * k + 1] = pixels[4 * k + 2] = cover[k];
    cover = std::vector<uint8_t>();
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
