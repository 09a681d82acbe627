// Tile sources over the stores of tools/make_test_stores: MBTiles (geodetic,
// Mercator, elevation), TMS folders with tms.xml, XYZ folders and file URLs,
// Mercator-to-geodetic resampling, and broken stores.
#include "geo/geo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/test_stores.h"

namespace {

namespace fs = std::filesystem;

// Same formulas as the generator.
void tileColour(uint32_t level, uint32_t x, uint32_t y, int rgb[3]) {
    // Level, column and row each drive one channel in steps of 50 or more, so a tile taken from
    // the wrong place misses even the widest tolerance used here, 8. Level 1, column 2, row 1
    // gives 40 + 60, 30 + 100, 20 + 70, that is 100, 130, 90.
    rgb[0] = int(40 + 60 * level);
    rgb[1] = int(30 + 50 * x);
    rgb[2] = int(20 + 70 * y);
}
// The unequal weights of sx and sy make a swapped or flipped sample show. Tile (1025, 511) at
// sample (0, 256) gives 100 + 50 + 0 - 512 = -362.
int heightSample(int column, int row, int sx, int sy) { return (column - 1024) * 100 - (row - 512) * 50 + sx * 3 - sy * 2; }

// Colour may be off by the tolerance, alpha must match exactly. The size asserts keep the pointer
// below inside the image; a failed one leaves only this helper, and the calling test runs on.
void expectPixel(const geo::TileImage& img, int x, int y, const int rgb[3], int alpha, int tolerance,
                 const std::string& what) {
    ASSERT_GT(img.width, x);
    ASSERT_GT(img.height, y);
    const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], rgb[c], tolerance) << what << " channel " << c;
    EXPECT_EQ(p[3], alpha) << what;
}

class TileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        stores_ = kst_test::testStores();
        ASSERT_FALSE(stores_.empty()) << "the build did not make the test stores";
    }
    // Returns the source even when open() failed, with the failure recorded; the callers'
    // ASSERT_TRUE guards only against a null pointer. EXPECT is used because ASSERT needs a
    // function that returns void.
    std::unique_ptr<geo::TileSource> openSource(const geo::TileSourceOptions& o) {
        auto src = geo::createTileSource(o);
        EXPECT_TRUE(src);
        if (src) {
            EXPECT_EQ(src->open(), geo::TileStatus::Ok);
        }
        return src;
    }
    geo::MBTilesTileSourceOptions mbtiles(const char* file) {
        geo::MBTilesTileSourceOptions o;
        o.url() = (stores_ / file).string();
        return o;
    }
    fs::path stores_;
};

TEST_F(TileSourceTest, MBTilesGeodeticServesEveryTileOfItsLevels) {
    auto src = openSource(mbtiles("image_geodetic.mbtiles"));
    ASSERT_TRUE(src);
    EXPECT_EQ(src->profile().kind, geo::ProfileKind::GlobalGeodetic);
    EXPECT_EQ(src->format(), "jxl");
    EXPECT_EQ(src->minLevel(), 0u);
    EXPECT_EQ(src->maxLevel(), 1u);
    for (uint32_t level = 0; level <= 1; ++level)
        for (uint32_t y = 0; y < geo::tilesHigh(src->profile(), level); ++y)
            for (uint32_t x = 0; x < geo::tilesWide(src->profile(), level); ++x) {
                geo::TileImage img;
                ASSERT_EQ(src->createImage({level, x, y}, img), geo::TileStatus::Ok);
                int rgb[3];
                tileColour(level, x, y, rgb);
                expectPixel(img, 32, 32, rgb, 255, 8, "tile " + std::to_string(level) + std::to_string(x) + std::to_string(y));
            }
    geo::TileImage img;
    // Level 2 lies past the highest level, and column 2 past the two columns of level 0. Both
    // count as absent tiles, not as errors.
    EXPECT_EQ(src->createImage({2, 0, 0}, img), geo::TileStatus::Missing);
    EXPECT_EQ(src->createImage({0, 2, 0}, img), geo::TileStatus::Missing);
}

TEST_F(TileSourceTest, MercatorStoreIsResampledOntoGeodeticTiles) {
    auto src = openSource(mbtiles("image_mercator.mbtiles"));
    ASSERT_TRUE(src);
    EXPECT_EQ(src->profile().kind, geo::ProfileKind::SphericalMercator);  // no "profile" row
    geo::TileImage img;
    ASSERT_EQ(src->createGeodeticImage({0, 1, 0}, 64, img), geo::TileStatus::Ok);
    ASSERT_EQ(img.width, 64);
    // Pixel (32, 16) of the eastern level-0 tile lies near 92E 44.6N: Mercator
    // level 1 tile (1, 0); pixel (32, 48) near 44.6S: tile (1, 1).
    int north[3], south[3], none[3] = {0, 0, 0};
    tileColour(1, 1, 0, north);
    tileColour(1, 1, 1, south);
    expectPixel(img, 32, 16, north, 255, 8, "north");
    expectPixel(img, 32, 48, south, 255, 8, "south");
    // 64 rows over 180 degrees make 2.8 degrees each, so row 0 spans about 87 to 90 degrees north,
    // where the Mercator tiles have no data. Such pixels must be zero in all four channels, hence
    // no tolerance.
    expectPixel(img, 32, 0, none, 0, 0, "beyond 85 degrees north");
    expectPixel(img, 10, 63, none, 0, 0, "beyond 85 degrees south");
}

TEST_F(TileSourceTest, TmsFolderThroughItsDescriptor) {
    geo::TMSOptions o;
    o.url() = (stores_ / "tms" / "World" / "tms.xml").string();
    auto src = openSource(o);
    ASSERT_TRUE(src);
    EXPECT_EQ(src->profile().kind, geo::ProfileKind::GlobalGeodetic);
    EXPECT_EQ(src->format(), "png");
    EXPECT_EQ(src->maxLevel(), 1u);
    geo::TileImage img;
    ASSERT_EQ(src->createImage({1, 2, 0}, img), geo::TileStatus::Ok);
    int rgb[3];
    tileColour(1, 2, 0, rgb);
    expectPixel(img, 5, 60, rgb, 255, 0, "tms 1/2/0");

    o.tmsType() = std::string("google");  // rows from the north: the stored row 0 is now the top row
    auto google = openSource(o);
    ASSERT_TRUE(google);
    ASSERT_EQ(google->createImage({1, 2, 0}, img), geo::TileStatus::Ok);
    // The folder is stored with its rows from the south, so key row 0 of 2 reads stored row 1
    // above and stored row 0 here. That file carries the colour of row 1: blue 90 in place of 20.
    tileColour(1, 2, 1, rgb);
    expectPixel(img, 5, 60, rgb, 255, 0, "google 1/2/0");
}

TEST_F(TileSourceTest, XyzFolderAndFileUrl) {
    std::string folder = (stores_ / "xyz").string();
    const std::string urls[] = {folder, "file://" + folder + "/{z}/{x}/{y}.png"};
    for (const auto& url : urls) {
        geo::XYZOptions o;
        o.url() = url;
        o.format() = std::string("png");
        auto src = openSource(o);
        ASSERT_TRUE(src);
        EXPECT_EQ(src->profile().kind, geo::ProfileKind::SphericalMercator);
        geo::TileImage img;
        ASSERT_EQ(src->createImage({1, 0, 1}, img), geo::TileStatus::Ok) << url;
        int rgb[3];
        // Column 0 and row 1 differ, so exchanged axes or a flipped row would show: 100, 30, 90 is
        // expected, while tile (1, 0) would give 100, 80, 20.
        tileColour(1, 0, 1, rgb);
        expectPixel(img, 40, 40, rgb, 255, 0, url);
        EXPECT_EQ(src->createImage({2, 0, 0}, img), geo::TileStatus::Missing) << url;
    }
}

TEST_F(TileSourceTest, ElevationStoreGivesHeightFields) {
    geo::MBTilesTileSourceOptions o = mbtiles("elevation.mbtiles");
    // The level range is stated by hand and takes in level 10, so the Missing at the end is a tile
    // absent from a level within the range.
    o.computeLevels() = false;
    o.minLevel() = 0u;
    o.maxLevel() = 10u;
    auto src = openSource(o);
    ASSERT_TRUE(src);
    geo::TileHeights h;
    for (geo::TileKey key : {geo::TileKey{10, 1024, 511}, geo::TileKey{10, 1025, 511}}) {
        ASSERT_EQ(src->createHeightField(key, h), geo::TileStatus::Ok);
        ASSERT_EQ(h.width, 257);
        // Walks the diagonal from the last sample of row 0 to the first of row 256. For tile
        // (1024, 511) the first value is 50 + 3 * 256 = 818; with rows and columns swapped it
        // would be 50 - 2 * 256 = -462.
        for (int s : {0, 1, 128, 256})
            EXPECT_EQ(h.heightsM[size_t(s) * 257 + (256 - s)], heightSample(int(key.x), int(key.y), 256 - s, s));
    }
    EXPECT_EQ(src->createHeightField({10, 1025, 512}, h), geo::TileStatus::Failed);   // undecodable
    EXPECT_EQ(src->createHeightField({10, 1026, 511}, h), geo::TileStatus::Failed);   // trailer past the end
    EXPECT_EQ(src->createHeightField({10, 1026, 512}, h), geo::TileStatus::Failed);   // 16 x 16 image
    EXPECT_EQ(src->createHeightField({10, 0, 0}, h), geo::TileStatus::Missing);
}

TEST_F(TileSourceTest, BrokenAndMissingStoresFailToOpen) {
    fs::path bad = kst_test::makeTempFolder("kst_badtms");
    std::ofstream(bad / "tms.xml") << "<tilemap><tilesets profile=\"nowhere\"";
    geo::TMSOptions tms;
    tms.url() = (bad / "tms.xml").string();
    geo::TMSOptions noTms;
    noTms.url() = (bad / "absent.xml").string();
    geo::XYZOptions noUrl;
    const geo::TileSourceOptions* cases[] = {&tms, &noTms, &noUrl};
    geo::MBTilesTileSourceOptions broken = mbtiles("broken.mbtiles"), missing = mbtiles("absent.mbtiles");
    // Creation succeeds whatever state the file is in; open() is what fails. A read on a source
    // that did not open must give Failed as well.
    for (const auto* o : {static_cast<const geo::TileSourceOptions*>(&broken), static_cast<const geo::TileSourceOptions*>(&missing)}) {
        auto src = geo::createTileSource(*o);
        ASSERT_TRUE(src);
        EXPECT_EQ(src->open(), geo::TileStatus::Failed);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(src->readTileBytes({0, 0, 0}, bytes), geo::TileStatus::Failed);
    }
    for (const auto* o : cases) {
        auto src = geo::createTileSource(*o);
        ASSERT_TRUE(src);
        EXPECT_EQ(src->open(), geo::TileStatus::Failed);
    }
    geo::Config unknown;
    // A driver name the factory does not take gives a null pointer at creation, unlike the cases
    // above.
    unknown.add(geo::Config("driver", "gdal"));
    EXPECT_FALSE(geo::createTileSource(geo::TileSourceOptions(unknown)));
    fs::remove_all(bad);
}

TEST_F(TileSourceTest, UndecodableTileBytesAreFailures) {
    std::vector<uint8_t> junk(64, 0x33);
    geo::TileImage img;
    for (const char* format : {"jxl", "png", "jpg", "bmp-unknown"})
        EXPECT_FALSE(geo::decodeTileImage(format, junk.data(), junk.size(), img)) << format;
}

TEST_F(TileSourceTest, ConcurrentReadersGetTheSameTiles) {
    auto src = openSource(mbtiles("image_geodetic.mbtiles"));
    ASSERT_TRUE(src);
    // One counter per thread, in a vector that is never resized, so the threads need no lock; the
    // counts are read only after the joins.
    std::vector<int> ok(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t x = 0; x < 4; ++x) {
                geo::TileImage img;
                // Threads 0 and 2 read row 0, threads 1 and 3 row 1, so two threads ask for each
                // tile of level 1 from the one shared source.
                if (src->createImage({1, x, uint32_t(t) % 2}, img) == geo::TileStatus::Ok) ++ok[size_t(t)];
            }
        });
    for (auto& th : threads) th.join();
    for (int n : ok) EXPECT_EQ(n, 4);
}

}  // namespace
