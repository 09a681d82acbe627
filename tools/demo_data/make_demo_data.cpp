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

// The elevation data sets of the editions: name, tile level, grid rows and
// tile size in degrees (2^(level+1) x 2^level tiles of 257 x 257 samples).
struct ElevationDataSet {
    const char16_t* name;
    int level;
    int gridRows;
    double tileDeg;
};
const ElevationDataSet kElevationDataSets[] = {
    {u"LandHeight10", 10, 1024, 0.17578125},
    {u"LandHeight", 7, 128, 1.40625},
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

// One elevation tile: 257 x 257 heights of the synthetic terrain, sample
// (x, y) at longitude -180 + (column + x / 256) * tileDeg and latitude
// 90 - (row + y / 256) * tileDeg (row from the north), rounded to metres.
std::vector<uint8_t> elevationTile(const ElevationDataSet& set, int column, int row) {
    const int n = geo::kElevationTileSize;
    std::vector<uint16_t> samples(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double lon = -180.0 + (column + x / double(n - 1)) * set.tileDeg;
            double lat = 90.0 - (row + y / double(n - 1)) * set.tileDeg;
            samples[size_t(y) * n + x] = uint16_t(int16_t(std::lround(demo_terrain::heightM(lon, lat))));
        }
    return geo::encodeJxlGray16(samples.data(), n, n);
}

// The tiles of the block that holds the relief; elsewhere the store has no
// tile and the height is 0.
bool writeElevationStore(const fs::path& mapsDir, const ElevationDataSet& set) {
    std::u16string name(set.name);
    fs::path folder = mapsDir / nativePath(name);
    std::error_code ec;
    fs::create_directories(folder, ec);
    MBTilesStore store(programPath(folder / nativePath(name + u".mbtiles")).c_str(), set.name, 1, 0,
                       demo_terrain::kWestDeg, demo_terrain::kSouthDeg, demo_terrain::kEastDeg,
                       demo_terrain::kNorthDeg);
    bool ok = store.status() == StoreStatus::Ok;
    int firstColumn = int(std::lround((demo_terrain::kWestDeg + 180.0) / set.tileDeg));
    int endColumn = int(std::lround((demo_terrain::kEastDeg + 180.0) / set.tileDeg));
    int firstRow = int(std::lround((90.0 - demo_terrain::kNorthDeg) / set.tileDeg));
    int endRow = int(std::lround((90.0 - demo_terrain::kSouthDeg) / set.tileDeg));
    for (int row = firstRow; row < endRow && ok; ++row)
        for (int column = firstColumn; column < endColumn && ok; ++column) {
            std::vector<uint8_t> bytes = elevationTile(set, column, row);
            ok = !bytes.empty() && store.putTile(bytes.data(), int(bytes.size()), set.level, column,
                                                 set.gridRows - 1 - row);  // store rows from the south
        }
    return store.close() && ok;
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
