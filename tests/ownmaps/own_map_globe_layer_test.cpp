// An imported own map on the program's globe: a small world in degrees with
// coloured patches, made with GDAL, goes through importOwnMap; its
// description becomes the project's first overlay, the map layers put it on
// the globe of the globe scene, and a still of the globe view shows each
// patch's colour where the orbit puts the patch's centre.
#include "maps/ownmaps/ownmaps.h"

#include "app/globe_view/app.h"
#include "app/globe_view_support.h"
#include "globe/earth.h"
#include "maps/map_layers.h"
#include "platform/platform.h"
#include "project/project.h"

#include <gdal.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

// A patch of the world: its centre in degrees and its colour.
struct Patch {
    const char* name;
    double lonDeg, latDeg;
    Rgb colour;
};

constexpr int kRasterWidth = 2048, kRasterHeight = 1024;  // the smallest world with a level 1
constexpr double kDegPerPixel = 360.0 / kRasterWidth;
constexpr double kPatchHalfDeg = 9.0;
constexpr Rgb kSea{0, 0, 200};
// Around the view's centre (15 E, 20 N), all facing the camera.
const Patch kPatches[] = {
    {"red", 15, 20, {230, 20, 20}},
    {"green", 55, 30, {20, 220, 40}},
    {"yellow", -20, -10, {230, 220, 30}},
};
constexpr int kViewWidth = 320, kViewHeight = 240;

Rgb worldColour(double lonDeg, double latDeg) {
    for (const Patch& p : kPatches)
        if (std::fabs(lonDeg - p.lonDeg) < kPatchHalfDeg && std::fabs(latDeg - p.latDeg) < kPatchHalfDeg)
            return p.colour;
    return kSea;
}

// The world as a GeoTIFF in EPSG:4326, written band by band through GDAL.
void makeWorld(const fs::path& path) {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), kRasterWidth, kRasterHeight, 3, GDT_Byte,
                                 nullptr);
    ASSERT_NE(ds, nullptr);
    double transform[6] = {-180, kDegPerPixel, 0, 90, 0, -kDegPerPixel};
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 4326);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    std::vector<uint8_t> band(size_t(kRasterWidth) * kRasterHeight);
    for (int b = 0; b < 3; ++b) {
        for (int y = 0; y < kRasterHeight; ++y)
            for (int x = 0; x < kRasterWidth; ++x) {
                Rgb c = worldColour(-180 + (x + 0.5) * kDegPerPixel, 90 - (y + 0.5) * kDegPerPixel);
                band[size_t(y) * kRasterWidth + x] = uint8_t(b == 0 ? c.r : b == 1 ? c.g : c.b);
            }
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Write, 0, 0, kRasterWidth, kRasterHeight, band.data(),
                               kRasterWidth, kRasterHeight, GDT_Byte, 0, 0),
                  CE_None);
    }
    GDALClose(ds);
}

// Answers the importer without a person: "Yes" to every question.
struct QuietUi : ImportUi {
    std::string detail;
    bool ask(int32_t) override { return true; }
    void warn(int32_t, const std::string& d) override { detail = d; }
    void progressOpen(int32_t) override {}
    void progress(int32_t) override {}
    void progressClose() override {}
    void renderFrame() override {}
    int32_t georeference(MapPlacement&, int32_t, int32_t, int32_t) override { return 1; }
};

class OwnMapOnTheGlobe : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        const char* bin = std::getenv("KST_BINARY_DIR");
        ASSERT_NE(bin, nullptr);
        char pattern[] = "/tmp/kst-ownmap-globe-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "data");
        fs::create_directories(root_ / "cache");
        std::ofstream(root_ / "data" / "tms.xml") << "<TileMap/>\n";
        // The build's data folder for the terrain shaders; no base map and no heights.
        std::ofstream(root_ / "registry.ini") << "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR="
                                              << (fs::path(bin) / "data").string() << "/\n";
        setenv("KST_REGISTRY", (root_ / "registry.ini").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KST_REGISTRY");
        unsetenv("XDG_DATA_HOME");
        if (!root_.empty()) fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(OwnMapOnTheGlobe, PatchesShowWhereTheOrbitPutsThem) {
    const fs::path tif = root_ / "world.tif";
    makeWorld(tif);
    OwnMapImportRequest request;
    request.sourcePath = programPath(tif);
    request.cacheFolder = programPath(root_ / "cache") + u"/";
    request.mapName = u"Patches";
    request.dataFolder = programPath(root_ / "data");
    request.memoryLimit = uint64_t(1) << 30;
    QuietUi ui;
    ASSERT_EQ(importOwnMap(request, ui), 0) << ui.detail;

    // The description as the map lists read it, in the project's first overlay slot.
    imageLayerCount = 0;
    readMapDescriptions(programPath(root_ / "xdg" / "Quillmarch" / "EarthMaps" / "OwnMaps" / "Patches.qmf").c_str(), 0);
    ASSERT_EQ(imageLayerCount, 1);
    std::memset(&projectHeader, 0, sizeof projectHeader);
    std::memcpy(&projectHeader.mapLayers[1], &imageLayerList[0], kMapSlotBytes);

    GlobeScene scene;
    openGlobeScene(scene);
    ASSERT_NE(scene.earth, nullptr);
    KST::installMapLayerHooks();
    setupMapLayers();
    ASSERT_TRUE(mapLayerRefs.overlayLayers[0].valid());
    ASSERT_NE(mapLayerRefs.overlayLayers[0]->tileSource(), nullptr);

    GlobeViewOptions options;
    options.width = kViewWidth;
    options.height = kViewHeight;
    options.frames = 3;
    options.snapshotPath = (root_ / "still.ppm").string();
    const GlobeViewStatus status = runGlobeView(scene.earth->mapNode.get(), options);
    removeMapLayers();
    closeGlobeScene(scene);
    ASSERT_EQ(status, GlobeViewStatus::Ok);

    const kst_test::Picture still = kst_test::readPpm(options.snapshotPath);
    const int w = still.width, h = still.height;
    ASSERT_EQ(w, kViewWidth);
    ASSERT_EQ(h, kViewHeight);
    auto expectColourAt = [&](const char* what, double lonDeg, double latDeg, Rgb want) {
        double fx = 0, fy = 0;
        ASSERT_TRUE(globeScreenPoint(GlobeOrbit(), w, h, lonDeg, latDeg, &fx, &fy)) << what;
        const int x = int(fx), y = int(fy);
        ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << what;
        const uint8_t* p = still.at(x, y);
        // The globe is lit: the patch's colour scaled by its shading, each byte
        // within 24 of that, and not darker than a third.
        const double shade = (p[0] * want.r + p[1] * want.g + p[2] * want.b) /
                             double(want.r * want.r + want.g * want.g + want.b * want.b);
        EXPECT_GT(shade, 0.33) << what << " at " << x << ", " << y;
        EXPECT_LT(shade, 1.1) << what << " at " << x << ", " << y;
        EXPECT_NEAR(p[0], shade * want.r, 24) << what << " at " << x << ", " << y;
        EXPECT_NEAR(p[1], shade * want.g, 24) << what << " at " << x << ", " << y;
        EXPECT_NEAR(p[2], shade * want.b, 24) << what << " at " << x << ", " << y;
    };
    for (const Patch& p : kPatches) expectColourAt(p.name, p.lonDeg, p.latDeg, p.colour);
    expectColourAt("sea", 35, -5, kSea);
}

}  // namespace
