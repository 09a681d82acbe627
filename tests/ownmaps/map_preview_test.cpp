// The preview's pure parts: the boundary blend per pixel, pictures of other
// sizes and depths cut to the preview, and the installed map's picture path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "maps/map_folders.h"
#include "dialogs/ownmaps/map_manager.h"
#include "platform/platform.h"
#include "png_fixture.h"

namespace {

namespace fs = std::filesystem;

// A PNG whose pixel (x, y) is (x, y, 7) with 3 channels, or alpha 0x80 with 4.
std::string rampPng(int w, int h, int channels) {
    return png_fixture::makePng(w, h, channels,
                                [](int x, int y) { return 0x80000007u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8; });
}

}  // namespace

TEST(MapPreview, BoundaryBlendPerPixel) {
    // A pixel under mask 255, 0 and 128 each: new = (old x (255 - m) + colour x m) / 255.
    const uint32_t colour = 0x40F08010;   // alpha 0x40 unused; red F0, green 80, blue 10
    struct Case { uint8_t mask; uint8_t expected[3]; };   // B, G, R from B 200, G 100, R 50
    const Case cases[] = {
        {255, {0x10, 0x80, 0xF0}},
        {0, {200, 100, 50}},
        {128, {(200 * 127 + 0x10 * 128) / 255, (100 * 127 + 0x80 * 128) / 255, (50 * 127 + 0xF0 * 128) / 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mask));
        const uint8_t* found = std::find(PreviewBoundaryMask, PreviewBoundaryMask + kPreviewWidth * kPreviewHeight, c.mask);
        ASSERT_NE(found, PreviewBoundaryMask + kPreviewWidth * kPreviewHeight);
        const size_t index = size_t(found - PreviewBoundaryMask);
        PreviewImage image;
        image.width = kPreviewWidth, image.height = kPreviewHeight;
        image.rows.assign(size_t(kPreviewWidth) * kPreviewHeight * 3, 0);
        uint8_t* p = &image.rows[index * 3];
        p[0] = 200, p[1] = 100, p[2] = 50;
        blendPreviewBoundaries(image, colour);
        EXPECT_EQ(p[0], c.expected[0]);
        EXPECT_EQ(p[1], c.expected[1]);
        EXPECT_EQ(p[2], c.expected[2]);
    }
    EXPECT_EQ(cases[2].expected[0], 107);   // rounded down
}

TEST(MapPreview, MaskHasTheWorldsBoundaries) {
    size_t zeros = 0, full = 0;
    for (uint8_t v : PreviewBoundaryMask) zeros += v == 0, full += v == 255;
    const size_t all = size_t(kPreviewWidth) * kPreviewHeight;
    EXPECT_GT(zeros, all * 7 / 10);
    EXPECT_GT(full, 300u);
    // Mid-Atlantic at 30 W, 20 N has no boundary; the Alps around 10 E, 46 N have some.
    auto at = [](double lon, double lat) {
        return PreviewBoundaryMask[size_t((90 - lat) * kPreviewHeight / 180) * kPreviewWidth +
                                   size_t((lon + 180) * kPreviewWidth / 360)];
    };
    EXPECT_EQ(at(-30, 20), 0);
    int32_t alps = 0;
    for (double lon = 6; lon <= 14; lon += 1) alps += at(lon, 46.5) + at(lon, 47.5);
    EXPECT_GT(alps, 0);
}

TEST(MapPreview, PicturesAreCutToThePreview) {
    struct Case { const char* what; int w, h, channels; int32_t outW, outH; };
    const Case cases[] = {
        {"exact", 384, 192, 3, 384, 192},
        {"small", 100, 50, 3, 100, 50},
        {"32-bit", 384, 192, 4, 384, 192},
        {"larger", 500, 300, 3, 384, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string png = rampPng(c.w, c.h, c.channels);
        PreviewImage image;
        ASSERT_TRUE(decodePreviewPicture(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image));
        EXPECT_EQ(image.width, c.outW);
        EXPECT_EQ(image.height, c.outH);
        ASSERT_EQ(image.rows.size(), size_t(c.outW) * size_t(c.outH) * 3);
        // Rows from the top, bytes blue, green, red.
        const uint8_t* last = &image.rows[(size_t(c.outH - 1) * size_t(c.outW) + size_t(c.outW - 1)) * 3];
        EXPECT_EQ(last[0], 7);
        EXPECT_EQ(last[1], (c.outH - 1) & 0xFF);
        EXPECT_EQ(last[2], (c.outW - 1) & 0xFF);
    }
    const std::string html = "<!DOCTYPE html><html></html>";
    PreviewImage image;
    EXPECT_FALSE(decodePreviewPicture(reinterpret_cast<const uint8_t*>(html.data()), html.size(), image));
}

TEST(MapPreview, InstalledMapsPicturePath) {
    const fs::path root = fs::temp_directory_path() / ("kst_preview_path_" + std::to_string(getpid()));
    fs::create_directories(root);
    std::ofstream(root / "registry.ini") << "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\World]\nMapDir=/maps/World/\n";
    setenv("KST_REGISTRY", (root / "registry.ini").c_str(), 1);
    EXPECT_EQ(mapPreviewPath(u"World"), 0);
    EXPECT_EQ(std::u16string(mapDirBuffer), u"/maps/World/preview.png");
    copyText16(mapDirBuffer, kMapDirCapacity, u"kept");
    EXPECT_EQ(mapPreviewPath(u"Elsewhere"), -1);
    EXPECT_EQ(std::u16string(mapDirBuffer), u"kept");
    EXPECT_EQ(loadPreviewFile(u"/nonexistent/preview.png"), -1);
    EXPECT_EQ(mapPreviewBitmap, nullptr);
    unsetenv("KST_REGISTRY");
    fs::remove_all(root);
}
