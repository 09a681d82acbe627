// make_demo_data: the map stores the program runs with out of the box.
//
// Usage: make_demo_data <data folder> <world picture>
// Output, below <data folder>/maps (each store written whole, then moved into place):
//   BlueMarble/BlueMarble.mbtiles      the world picture (2048 x 1024, plate carree,
//                                      e.g. xplanet's earth.jpg) imported as an own map:
//                                      global-geodetic JPEG XL tiles, levels 0-1
//   LandHeight10/LandHeight10.mbtiles  synthetic heights (demo_terrain.h), level 10
//   LandHeight/LandHeight.mbtiles      the same heights at level 7 (the smaller edition)
#include "tools/demo_data/demo_terrain.h"
#include "tools/demo_data/elevation_store.h"

#include "geo/geo.h"
#include "maps/maps.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

#include <osg/Image>
#include <osgDB/ReadFile>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The elevation data sets of the editions: name and tile level.
struct ElevationDataSet {
    const char16_t* name;
    demo_terrain::ElevationGrid grid;
};
const ElevationDataSet kElevationDataSets[] = {
    {u"LandHeight10", {10}},
    {u"LandHeight", {7}},
};

// The picture as an import raster (B, G, R, A, rows from the north).
bool loadWorldPicture(const fs::path& file, std::vector<uint8_t>& pixels) {
    osg::ref_ptr<osg::Image> img = osgDB::readImageFile(file.string());
    if (!img || img->s() < 1 || img->t() < 1 || img->getDataType() != GL_UNSIGNED_BYTE) return false;
    GLenum format = img->getPixelFormat();
    int channels = format == GL_RGB ? 3 : format == GL_RGBA ? 4 : format == GL_LUMINANCE ? 1 : 0;
    if (!channels) return false;
    int w = img->s(), h = img->t();
    pixels.assign(size_t(w) * size_t(h) * 4, 255);
    for (int y = 0; y < h; ++y) {
        // OpenSceneGraph keeps image rows bottom first unless told otherwise.
        int srcRow = img->getOrigin() == osg::Image::BOTTOM_LEFT ? h - 1 - y : y;
        const uint8_t* src = img->data(0, srcRow);
        uint8_t* dst = &pixels[size_t(y) * size_t(w) * 4];
        for (int x = 0; x < w; ++x, src += channels, dst += 4) {
            dst[0] = src[channels >= 3 ? 2 : 0];
            dst[1] = src[channels >= 3 ? 1 : 0];
            dst[2] = src[0];
        }
    }
    importRaster = ImportRaster{};
    importRaster.width = w;
    importRaster.height = h;
    importRaster.rowStep = w * 4;
    importRaster.pixels = pixels.data();
    importRaster.bandCount = channels >= 3 ? channels : 3;
    return true;
}

// A whole-world picture imported through the own-map pyramid.
bool writeBaseMap(const fs::path& mapsDir, const fs::path& picture) {
    std::vector<uint8_t> pixels;
    if (!loadWorldPicture(picture, pixels)) {
        std::fprintf(stderr, "make_demo_data: cannot read the world picture %s\n", picture.c_str());
        return false;
    }
    const double w = importRaster.width, h = importRaster.height;
    MapPlacement placement{-180.0, 90.0, 180.0, -90.0, 360.0 / w, -180.0 / h};
    fs::path folder = mapsDir / "BlueMarble";
    std::error_code ec;
    fs::create_directories(folder, ec);
    int32_t maxLevel = 0;
    PyramidStatus status = buildOwnMapPyramid(programPath(folder / "BlueMarble.mbtiles").c_str(), u"BlueMarble",
                                              false, placement, &maxLevel);
    importRaster = ImportRaster{};
    return status == PyramidStatus::Ok;
}

// The block that holds the relief; elsewhere the store has no tile and the
// height is 0.
bool writeElevationStore(const fs::path& mapsDir, const ElevationDataSet& set) {
    std::u16string name(set.name);
    const demo_terrain::Block block{demo_terrain::kWestDeg, demo_terrain::kSouthDeg, demo_terrain::kEastDeg,
                                    demo_terrain::kNorthDeg};
    return demo_terrain::writeElevationStore(mapsDir / nativePath(name) / nativePath(name + u".mbtiles"), name,
                                             set.grid, block, demo_terrain::heightM);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_demo_data <data folder> <world picture>\n");
        return 2;
    }
    fs::path mapsDir = fs::path(argv[1]) / "maps";
    bool ok = writeBaseMap(mapsDir, argv[2]);
    for (const ElevationDataSet& set : kElevationDataSets) ok = ok && writeElevationStore(mapsDir, set);
    if (!ok) {
        std::fprintf(stderr, "make_demo_data: could not write the stores in %s\n", mapsDir.c_str());
        return 1;
    }
    return 0;
}
