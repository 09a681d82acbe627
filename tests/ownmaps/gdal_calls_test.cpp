// The raster library comes with the first import: a process that links the
// own-map importer (as the program does) has no GDAL among its loaded
// libraries until an import runs, and the import then reads its raster
// through the functions taken from the library. This binary links no GDAL of
// its own, so what is loaded is what the importer loaded.
#include "maps/ownmaps/ownmaps.h"

#include "platform/platform.h"

#include "loaded_libraries.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kst_test::libraryLoaded;

// Takes the file's georeference; places a raster without one on the whole globe.
struct WholeGlobeUi : ImportUi {
    std::vector<int32_t> warned;
    std::string lastDetail;
    bool ask(int32_t) override { return true; }
    void warn(int32_t textId, const std::string& detail) override {
        warned.push_back(textId);
        lastDetail = detail;
    }
    void progressOpen(int32_t) override {}
    void progress(int32_t) override {}
    void progressClose() override {}
    void renderFrame() override {}
    int32_t georeference(MapPlacement& p, int32_t, int32_t, int32_t) override {
        p = {-180, 90, 180, -90, 360.0 / 2048, -180.0 / 1024};
        return 0;
    }
};

TEST(GdalCalls, TheLibraryComesWithTheFirstImport) {
    char pattern[] = "/tmp/kst-gdal-calls-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "data");
    fs::create_directories(root / "cache");
    std::ofstream(root / "data" / "tms.xml") << "<TileMap/>\n";
    setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
    // A 2048 x 1024 sea-blue picture (binary PPM) with a red west half.
    {
        std::ofstream ppm(root / "world.ppm", std::ios::binary);
        ppm << "P6\n2048 1024\n255\n";
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 2048; ++x) ppm << (x < 1024 ? "\xE6\x14\x14" : std::string("\x00\x00\xC8", 3));
    }
    ASSERT_FALSE(libraryLoaded("libgdal")) << "GDAL is loaded before any import";

    OwnMapImportRequest request;
    request.sourcePath = programPath(root / "world.ppm");
    request.cacheFolder = programPath(root / "cache") + u"/";
    request.mapName = u"World";
    request.dataFolder = programPath(root / "data");
    request.memoryLimit = uint64_t(1) << 30;
    WholeGlobeUi ui;
    EXPECT_EQ(importOwnMap(request, ui), 0) << ui.lastDetail;
    EXPECT_TRUE(ui.warned.empty()) << ui.lastDetail;
    EXPECT_TRUE(libraryLoaded("libgdal"));
    std::error_code ec;
    EXPECT_GT(fs::file_size(root / "cache" / "World" / "World.mbtiles", ec), 0u) << ec.message();

    unsetenv("XDG_DATA_HOME");
    fs::remove_all(root);
}

}  // namespace
