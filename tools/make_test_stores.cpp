// make_test_stores: writes small synthetic map and elevation stores for the
// tests of the terrain layer and the elevation cache. Nothing here is real
// geography: colours and heights follow simple formulas that tests recompute.
//
// Usage: make_test_stores <output folder>
// Output:
//   image_geodetic.mbtiles  global-geodetic JPEG XL tiles, levels 0-1
//   image_mercator.mbtiles  Web-Mercator JPEG XL tiles, levels 0-1
//   tms/World/              PNG level folders 0-1 (rows from the south) + tms.xml
//   xyz/                    Web-Mercator PNG tiles z/x/y.png (rows from the north), levels 0-1
//   elevation.mbtiles       height tiles of the edition's zoom around (0, 0), see below
//   broken.mbtiles          a file that is not a database
#include "geo/geo.h"
#include "maps/maps.h"
#include "platform/edition.h"
#include "platform/platform.h"

#include <osg/Image>
#include <osgDB/WriteFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kImageTile = 64;  // small tiles keep the stores quick to make

// The colour of a tile: a function of its key that tests recompute.
void tileColour(uint32_t level, uint32_t x, uint32_t y, uint8_t rgb[3]) {
    rgb[0] = uint8_t(40 + 60 * level);
    rgb[1] = uint8_t(30 + 50 * x);
    rgb[2] = uint8_t(20 + 70 * y);
}

std::vector<uint8_t> solidRgb(uint32_t level, uint32_t x, uint32_t y) {
    uint8_t c[3];
    tileColour(level, x, y, c);
    std::vector<uint8_t> px(size_t(kImageTile) * kImageTile * 3);
    for (size_t i = 0; i < px.size(); i += 3) std::copy(c, c + 3, &px[i]);
    return px;
}

std::vector<uint8_t> jxlTile(uint32_t level, uint32_t x, uint32_t y) {
    std::vector<uint8_t> px = solidRgb(level, x, y);
    uint8_t* out = nullptr;
    int32_t n = geo::encodeJxlImage(px.data(), int32_t(px.size()), kImageTile, kImageTile, &out, false, 90);
    std::vector<uint8_t> bytes;
    if (n > 0) bytes.assign(out, out + n);
    std::free(out);
    return bytes;
}

bool writePngTile(const fs::path& file, uint32_t level, uint32_t x, uint32_t y) {
    std::vector<uint8_t> px = solidRgb(level, x, y);
    osg::ref_ptr<osg::Image> img = new osg::Image;
    img->allocateImage(kImageTile, kImageTile, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::copy(px.begin(), px.end(), img->data());
    fs::create_directories(file.parent_path());
    return osgDB::writeImageFile(*img, file.string());
}

bool writeImageStore(const fs::path& file, bool mercator) {
    const geo::Profile& p = geo::profileOf(mercator ? geo::ProfileKind::SphericalMercator
                                                    : geo::ProfileKind::GlobalGeodetic);
    MBTilesStore store(programPath(file).c_str(), u"Synthetic", 1, mercator ? 1 : 0, -180.0, -90.0, 180.0, 90.0);
    bool ok = store.status() == StoreStatus::Ok;
    for (uint32_t level = 0; level <= 1 && ok; ++level)
        for (uint32_t y = 0; y < geo::tilesHigh(p, level) && ok; ++y)
            for (uint32_t x = 0; x < geo::tilesWide(p, level) && ok; ++x) {
                std::vector<uint8_t> bytes = jxlTile(level, x, y);
                uint32_t storeRow = geo::tilesHigh(p, level) - 1 - y;  // TMS rows from the south
                ok = !bytes.empty() && store.putTile(bytes.data(), int(bytes.size()), int(level), int(x), int(storeRow));
            }
    return store.close() && ok;
}

bool writeTileFolder(const fs::path& root, geo::ProfileKind kind, bool rowsFromSouth) {
    const geo::Profile& p = geo::profileOf(kind);
    for (uint32_t level = 0; level <= 1; ++level)
        for (uint32_t y = 0; y < geo::tilesHigh(p, level); ++y)
            for (uint32_t x = 0; x < geo::tilesWide(p, level); ++x) {
                uint32_t row = rowsFromSouth ? geo::tilesHigh(p, level) - 1 - y : y;
                fs::path file = root / std::to_string(level) / std::to_string(x) / (std::to_string(row) + ".png");
                if (!writePngTile(file, level, x, y)) return false;
            }
    return true;
}

// Height of sample (sx, sy) of grid cell (column, row): a plane per tile so
// that bilinear lookups are exact.
int heightSample(int column, int row, int sx, int sy) { return (column - 1024) * 100 - (row - 512) * 50 + sx * 3 - sy * 2; }

std::vector<uint16_t> heightImage(int column, int row, int borderValue, bool wrongInterior) {
    std::vector<uint16_t> s(size_t(geo::kElevationTileSize) * geo::kElevationTileSize);
    for (int y = 0; y < geo::kElevationTileSize; ++y)
        for (int x = 0; x < geo::kElevationTileSize; ++x) {
            bool border = x == 0 || y == 0 || x == geo::kElevationTileSize - 1 || y == geo::kElevationTileSize - 1;
            int h = heightSample(column, row, x, y);
            if (border && borderValue != INT32_MIN) h = borderValue;
            if (!border && wrongInterior) h = 7777;
            s[size_t(y) * geo::kElevationTileSize + x] = uint16_t(int16_t(h));
        }
    return s;
}

std::vector<uint8_t> encodeHeights(const std::vector<uint16_t>& s) {
    return geo::encodeJxlGray16(s.data(), geo::kElevationTileSize, geo::kElevationTileSize);
}

// Grid cells (north-first rows) written at the edition's zoom:
//   (1024, 511) single image          (1025, 511) two images: border from image 2
//   (1024, 512) single image          (1025, 512) undecodable bytes
//   (1026, 511) trailer sizes past the blob end
//   (1026, 512) a 16 x 16 image instead of 257 x 257
bool writeElevationStore(const fs::path& file) {
    const EditionInfo& ed = currentEdition();
    int zoom = ed.elevationMaxLevel, rows = ed.elevationGridHeight;
    MBTilesStore store(programPath(file).c_str(), ed.elevationDataSet, 1, 0, -180.0, -90.0, 180.0, 90.0);
    std::vector<std::pair<std::pair<int, int>, std::vector<uint8_t>>> tiles;
    tiles.push_back({{1024, 511}, encodeHeights(heightImage(1024, 511, INT32_MIN, false))});
    tiles.push_back({{1024, 512}, encodeHeights(heightImage(1024, 512, INT32_MIN, false))});
    std::vector<uint8_t> image1 = encodeHeights(heightImage(1025, 511, -1234, false));
    std::vector<uint8_t> image2 = encodeHeights(heightImage(1025, 511, INT32_MIN, true));
    tiles.push_back({{1025, 511}, geo::makeElevationBlob(image1, image2)});
    tiles.push_back({{1025, 512}, std::vector<uint8_t>(300, 0x5A)});
    std::vector<uint8_t> lying = geo::makeElevationBlob(image1, image2);
    lying[lying.size() - 8] = 0xFF;  // image 1 size now far past the end
    lying[lying.size() - 5] = 0x7F;
    tiles.push_back({{1026, 511}, lying});
    std::vector<uint16_t> small(16 * 16, 100);
    tiles.push_back({{1026, 512}, geo::encodeJxlGray16(small.data(), 16, 16)});
    std::vector<MBTilesStore::TileBlob> blobs;
    for (const auto& t : tiles) {
        if (t.second.empty()) return false;
        blobs.push_back({t.second.data(), int(t.second.size()), zoom, t.first.first, rows - 1 - t.first.second});
    }
    bool ok = store.status() == StoreStatus::Ok && store.putTiles(blobs.data(), blobs.size());
    return store.close() && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_stores <output folder>\n");
        return 2;
    }
    fs::path out(argv[1]);
    std::error_code ec;
    fs::create_directories(out, ec);
    bool ok = writeImageStore(out / "image_geodetic.mbtiles", false) &&
              writeImageStore(out / "image_mercator.mbtiles", true) &&
              writeTileFolder(out / "tms" / "World", geo::ProfileKind::GlobalGeodetic, true) &&
              writeTileFolder(out / "xyz", geo::ProfileKind::SphericalMercator, false) &&
              writeElevationStore(out / "elevation.mbtiles");
    if (ok) {
        std::string folder = (out / "tms" / "World").string();
        zoomFolderScan(folder.c_str());
        ok = writeTmsDescriptor((folder + "/tms.xml").c_str(), "png", kImageTile, 0);
    }
    if (ok) {
        std::ofstream broken(out / "broken.mbtiles", std::ios::binary);
        broken << "this is not an SQLite database, only some text of the right length to look like one......";
        ok = bool(broken);
    }
    if (!ok) {
        std::fprintf(stderr, "make_test_stores: could not write the stores in %s\n", out.c_str());
        return 1;
    }
    return 0;
}
