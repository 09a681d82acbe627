// The own-map tile pyramid: raster sampling, the tile writer's transparency and
// channel rules, child shrinking with alpha weights, the filling of missing
// quadrants, and whole pyramids of small world rasters.
#include "maps/ownmaps/ownmaps.h"

#include "geo/geo.h"
#include "maps/maps.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kEdge = kOwnMapTileEdge;

uint32_t& px(std::vector<uint8_t>& buf, int row, int column) {
    return reinterpret_cast<uint32_t*>(buf.data())[size_t(row) * kEdge + size_t(column)];
}

class OwnMapPyramid : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kst-pyramid-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        buffer_.assign(kTileBufferBytes, 0);
        tileBuffer = buffer_.data();
    }
    void TearDown() override {
        tileBuffer = nullptr;
        ownMapStore = nullptr;
        delete store_;
        importRaster = ImportRaster{};
        fs::remove_all(root_);
    }
    void openStore() {
        store_ = new MBTilesStore(programPath(root_ / "t.mbtiles").c_str(), u"t", 1, 0, -180, -90, 180, 90);
        ASSERT_EQ(store_->status(), StoreStatus::Ok);
        ownMapStore = store_;
    }
    // The decoded tile (8-bit interleaved) and its channel count; 0 when absent.
    int storedTile(int level, int column, int row, std::vector<uint8_t>& out) {
        std::vector<uint8_t> bytes;
        if (!store_->readTile(level, column, row, bytes) || bytes.empty()) return 0;
        float* samples = nullptr;
        uint64_t w = 0, h = 0;
        JxlBasicInfo info{};
        bool ok = geo::decodeJxlImage(bytes.data(), bytes.size(), &samples, &w, &h, &info);
        int channels = int(info.num_color_channels + info.num_extra_channels);
        out.assign(size_t(w * h) * size_t(channels), 0);
        ok = ok && geo::convertJxlPixels(samples, &info, out.data(), false) == 0;
        std::free(samples);
        return ok ? channels : -1;
    }
    void useRaster(std::vector<uint8_t>& pixels, int width, int height) {
        importRaster = ImportRaster{};
        importRaster.width = width;
        importRaster.height = height;
        importRaster.rowStep = width * 4;
        importRaster.pixels = pixels.data();
        importRaster.bandCount = 4;
    }
    fs::path root_;
    std::vector<uint8_t> buffer_;
    MBTilesStore* store_ = nullptr;
};

TEST_F(OwnMapPyramid, BilinearSamplesTruncateAndClampToTheEdge) {
    std::vector<uint8_t> raster = {0, 0, 0, 255, 255, 255, 255, 255};  // black, then white
    useRaster(raster, 2, 1);
    struct Case {
        double u, v;
        uint8_t grey;
    } cases[] = {{0.5, 0, 127}, {0.0, 0, 0}, {1.5, 0, 255}, {0.25, 3.0, 63}, {-2.0, -1.0, 0}};
    for (const Case& c : cases) {
        uint8_t out[4];
        sampleBilinear32(c.u, c.v, out);
        EXPECT_EQ(out[0], c.grey) << c.u;
        EXPECT_EQ(out[1], c.grey) << c.u;
        EXPECT_EQ(out[2], c.grey) << c.u;
        EXPECT_EQ(out[3], 255) << c.u;
    }
}

TEST_F(OwnMapPyramid, TileWriterSkipsTransparentAndChoosesChannelsByAlpha) {
    openStore();
    // All alpha 0: nothing stored, still success.
    EXPECT_EQ(writeJxlTile(1, 0, 0, tileBuffer, kEdge, kEdge), 0);
    std::vector<uint8_t> tile;
    EXPECT_EQ(storedTile(1, 0, 0, tile), 0);
    // Opaque B, G, R = 10, 20, 30 reaches the store as R, G, B = 30, 20, 10.
    for (size_t i = 0; i < buffer_.size(); i += 4) std::memcpy(&buffer_[i], "\x0a\x14\x1e\xff", 4);
    EXPECT_EQ(writeJxlTile(1, 1, 0, tileBuffer, kEdge, kEdge), 0);
    ASSERT_EQ(storedTile(1, 1, 0, tile), 3);
    EXPECT_NEAR(tile[0], 30, 2);
    EXPECT_NEAR(tile[1], 20, 2);
    EXPECT_NEAR(tile[2], 10, 2);
    // One pixel of alpha 254 makes the tile 4-channel.
    buffer_[3] = 254;
    EXPECT_EQ(writeJxlTile(1, 2, 0, tileBuffer, kEdge, kEdge), 0);
    EXPECT_EQ(storedTile(1, 2, 0, tile), 4);
    EXPECT_EQ(writeJxlTile(1, 3, 0, nullptr, kEdge, kEdge), -1);
}

TEST_F(OwnMapPyramid, ChildTilesShrinkWithAlphaWeights) {
    openStore();
    // Child (2, 2) of level 2: columns alternate opaque red and transparent
    // green, so each 2 x 2 block has alphas 255, 0, 255, 0.
    for (int r = 0; r < kEdge; ++r)
        for (int c = 0; c < kEdge; ++c) px(buffer_, r, c) = c % 2 ? 0x0000FF00u : 0xFFFF0000u;
    ASSERT_EQ(writeJxlTile(2, 2, 2, tileBuffer, kEdge, kEdge), 0);
    std::fill(buffer_.begin(), buffer_.end(), 0);
    // Parent (1, 1, 1): first child column 2, row 2; (dx 0, dy 1) is the
    // bottom-left quadrant, child row 2 + 1 - 1 = 2.
    EXPECT_EQ(readChildTile(2, 2, 2, 0, 1), 1);
    EXPECT_EQ(readChildTile(2, 2, 2, 1, 1), 0);  // (3, 2) is not stored
    uint32_t p = px(buffer_, 300, 10);
    EXPECT_NEAR(int(p >> 24), 127, 2);             // (255 + 0 + 255 + 0) / 4
    EXPECT_NEAR(int((p >> 16) & 0xFF), 255, 3);    // red of the opaque pixels only
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0, 3);
    EXPECT_EQ(px(buffer_, 10, 10), 0u);           // other quadrants untouched
}

TEST_F(OwnMapPyramid, MissingQuadrantsRepeatTheNearestPresentEdge) {
    // Every top-left pixel names its position; opaque.
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) px(buffer_, i, j) = 0xFF000000u | uint32_t(i << 8 | j);
    std::vector<uint8_t> before = buffer_;
    fillMissingQuadrants(15);
    EXPECT_EQ(buffer_, before);
    fillMissingQuadrants(1);
    struct Case {
        int row, column;
        uint32_t expected;
    } cases[] = {
        {0, 256, 0x01000000u | 255},              // top-right: top-left's column 255
        {77, 511, 0x01000000u | 77 << 8 | 255},
        {256, 0, 0x01000000u | 255 << 8},         // bottom-left: top-left's row 255
        {400, 33, 0x01000000u | 255 << 8 | 33},
        {256, 256, 0x01000000u | 255 << 8 | 255},  // bottom-right: the corner pixel
        {511, 511, 0x01000000u | 255 << 8 | 255},
    };
    for (const Case& c : cases) EXPECT_EQ(px(buffer_, c.row, c.column), c.expected) << c.row << "," << c.column;

    // Two neighbours: the nearer facing edge, the top half on the diagonal.
    std::fill(buffer_.begin(), buffer_.end(), 0);
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) {
            px(buffer_, i, 256 + j) = 0xFF100000u | uint32_t(i << 8 | j);  // top-right
            px(buffer_, 256 + i, j) = 0xFF200000u | uint32_t(i << 8 | j);  // bottom-left
        }
    fillMissingQuadrants(2 | 4);
    EXPECT_EQ(px(buffer_, 10, 3), 0x01200000u | 3);                // top-left, j < i: bottom-left row 0
    EXPECT_EQ(px(buffer_, 3, 10), 0x01100000u | 3 << 8);           // else top-right column 0
    EXPECT_EQ(px(buffer_, 5, 5), 0x01100000u | 5 << 8);            // tie: the top half's quadrant
    EXPECT_EQ(px(buffer_, 300, 260), 0x01200000u | 44 << 8 | 255);  // bottom-right, j < i: bottom-left column 255
    EXPECT_EQ(px(buffer_, 260, 300), 0x01100000u | 255 << 8 | 44);  // else top-right row 255
}

TEST_F(OwnMapPyramid, RegionRasterStoresOnlyTheTilesItTouches) {
    // 512 x 512 pixels of 0.17578125 degrees covering 0..90 E, 0..90 N (level 1
    // column 2, TMS row 1): west half red, east half blue.
    const int n = 512;
    std::vector<uint8_t> raster(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) std::memcpy(&raster[(size_t(y) * n + x) * 4], x < n / 2 ? "\0\0\xff\xff" : "\xff\0\0\xff", 4);
    useRaster(raster, n, n);
    fs::path file = root_ / "Region" / "Region.mbtiles";
    fs::create_directories(file.parent_path());
    int32_t maxLevel = -1;
    tileBuffer = nullptr;
    ASSERT_EQ(buildOwnMapPyramid(programPath(file).c_str(), u"Region", false,
                                 MapPlacement{0, 90, 90, 0, 90.0 / n, -90.0 / n}, &maxLevel),
              PyramidStatus::Ok);
    EXPECT_EQ(maxLevel, 1);
    EXPECT_EQ(ownMapStore, nullptr);
    EXPECT_EQ(tileBuffer, nullptr);
    store_ = new MBTilesStore(programPath(file).c_str(), u"", 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(store_->status(), StoreStatus::Ok);
    std::vector<uint8_t> tile;
    int tiles = 0;
    for (int level = 0; level <= 2; ++level)
        for (int row = 0; row < (1 << level); ++row)
            for (int column = 0; column < (2 << level); ++column) tiles += storedTile(level, column, row, tile) != 0;
    EXPECT_EQ(tiles, 2);
    // Level 1 holds the raster as it is: opaque, 3 channels.
    ASSERT_EQ(storedTile(1, 2, 1, tile), 3);
    EXPECT_GT(tile[(100 * n + 10) * 3], 240);
    EXPECT_LT(tile[(100 * n + 10) * 3 + 2], 20);
    EXPECT_GT(tile[(100 * n + 400) * 3 + 2], 240);
    // Level 0: the child shrunk into the top-left quadrant, the rest filled
    // from it with alpha 1, so the tile has 4 channels.
    ASSERT_EQ(storedTile(0, 1, 0, tile), 4);
    EXPECT_GT(tile[(50 * n + 50) * 4], 240);
    EXPECT_GT(tile[(50 * n + 200) * 4 + 2], 240);
    EXPECT_NEAR(tile[(50 * n + 200) * 4 + 3], 255, 2);
    EXPECT_NEAR(tile[(400 * n + 400) * 4 + 3], 1, 2);
}

TEST_F(OwnMapPyramid, TooCoarseRasterIsRefusedWithoutAStore) {
    // A whole world of 1024 x 512 pixels has no level above 0.
    std::vector<uint8_t> raster(size_t(1024) * 512 * 4, 255);
    useRaster(raster, 1024, 512);
    int32_t maxLevel = -1;
    EXPECT_EQ(buildOwnMapPyramid(programPath(root_ / "small.mbtiles").c_str(), u"small", false,
                                 MapPlacement{-180, 90, 180, -90, 360.0 / 1024, -180.0 / 512}, &maxLevel),
              PyramidStatus::TooSmall);
    EXPECT_FALSE(fs::exists(root_ / "small.mbtiles"));
    importRaster = ImportRaster{};
    EXPECT_EQ(buildOwnMapPyramid(programPath(root_ / "none.mbtiles").c_str(), u"none", false,
                                 MapPlacement{-180, 90, 180, -90, 360.0 / 2048, -180.0 / 1024}, &maxLevel),
              PyramidStatus::NoRaster);
}

// A store's bounds are degrees whatever the placement's units: Mercator
// metres become longitudes and latitudes, a placement past the date line the
// whole turn.
TEST(OwnMapStoreBounds, MercatorMetresBecomeDegrees) {
    constexpr double kHalf = 20037508.342789244, kEdgeLat = 85.05112877980659;
    struct Case {
        const char* name;
        MapPlacement placement;
        bool mercator;
        double west, south, east, north;
    } cases[] = {
        {"degrees as they are", {-10, 50, 20, 40, 0.1, -0.1}, false, -10, 40, 20, 50},
        {"the whole Mercator square", {-kHalf, kHalf, kHalf, -kHalf, 1, -1}, true, -180, -kEdgeLat, 180, kEdgeLat},
        {"one quarter", {0, kHalf / 2, kHalf / 2, 0, 1, -1}, true, 0, 0, 90, 66.51326044311186},
        {"northing past the square is clamped", {-kHalf, 2 * kHalf, 0, -3 * kHalf, 1, -1}, true, -180, -kEdgeLat, 0,
         kEdgeLat},
        {"past the date line", {kHalf * 0.9, 1e6, kHalf * 1.1, -1e6, 1, -1}, true, -180, -8.946573850543423, 180,
         8.946573850543423},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPlacement b = storeBounds(c.placement, c.mercator);
        EXPECT_NEAR(b.west, c.west, 1e-9);
        EXPECT_NEAR(b.south, c.south, 1e-9);
        EXPECT_NEAR(b.east, c.east, 1e-9);
        EXPECT_NEAR(b.north, c.north, 1e-9);
    }
}

}  // namespace
