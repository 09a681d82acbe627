// The whole globe on a preview window under Xvfb: the Earth with its scene
// built, a colour-coded image layer (red from the longitude, green from the
// latitude) so that a pixel tells where on the globe it shows, and the
// generated elevation store behind terrainHeightAt.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <osg/Image>
#include <osgDB/WriteFile>
#include <osgViewer/CompositeViewer>
#include <osgViewer/View>

#include "earth_scene_fixture.h"
#include "globe/camera/manipulator.h"
#include "globe/scene.h"
#include "maps/maps.h"
#include "project/project.h"
#include "tests/geo/terrain_fixtures.h"

namespace kst_test {

constexpr int kCodedTile = 256;

// Colour of a position: red and green run linearly over longitude and latitude.
inline void codedColour(double lonDeg, double latDeg, uint8_t rgb[3]) {
    rgb[0] = uint8_t(std::lround((lonDeg + 180.0) / 360.0 * 255.0));
    rgb[1] = uint8_t(std::lround((latDeg + 90.0) / 180.0 * 255.0));
    rgb[2] = 128;
}
inline double codedLongitude(const uint8_t* bgr) { return bgr[2] / 255.0 * 360.0 - 180.0; }
inline double codedLatitude(const uint8_t* bgr) { return bgr[1] / 255.0 * 180.0 - 90.0; }

// A TMS folder of the two level-0 global-geodetic tiles, coloured by position.
inline bool writeCodedTmsFolder(const std::filesystem::path& folder) {
    for (int x = 0; x < 2; ++x) {
        osg::ref_ptr<osg::Image> img = new osg::Image;
        img->allocateImage(kCodedTile, kCodedTile, 1, GL_RGB, GL_UNSIGNED_BYTE);
        for (int row = 0; row < kCodedTile; ++row)
            for (int col = 0; col < kCodedTile; ++col) {
                const double lon = -180.0 + 180.0 * x + (col + 0.5) * 180.0 / kCodedTile;
                const double lat = -90.0 + (row + 0.5) * 180.0 / kCodedTile;  // image rows from the bottom
                codedColour(lon, lat, img->data(col, row));
            }
        std::filesystem::create_directories(folder / "0" / std::to_string(x));
        if (!osgDB::writeImageFile(*img, (folder / "0" / std::to_string(x) / "0.png").string())) return false;
    }
    std::ofstream xml(folder / "tms.xml");
    xml << "<?xml version=\"1.0\"?>\n<tilemap tilemapservice=\"\" version=\"\">\n<srs>epsg:4326</srs>\n"
           "<boundingbox maxx=\"180\" maxy=\"90\" minx=\"-180\" miny=\"-90\"></boundingbox>\n"
           "<origin x=\"-180\" y=\"-90\"></origin>\n"
           "<tileformat extension=\"png\" height=\"256\" mime-type=\"\" width=\"256\"></tileformat>\n"
           "<tilesets profile=\"global-geodetic\">\n"
           "<tileset href=\"\" order=\"0\" units-per-pixel=\"0.703125\"></tileset>\n</tilesets>\n</tilemap>\n";
    return bool(xml);
}

// The Earth with its scene on a window, the coded layer as its map.
class GlobeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window_.ok());
        folder_ = makeTempFolder("kst_globeview");
        ASSERT_TRUE(writeCodedTmsFolder(folder_));
        KST::GraphicsSettings::level = 0;
        altitudeScale = 1.0;
        geo::MapNodeOptions options;
        options.setTerrainOptions(KST::GraphicsSettings::terrainOptions(true, false));  // no lighting
        earth_ = new Earth(options);
        KST::theEarth = earth_;
        KST::earthServices.createScene = KST::createSceneService;
        ASSERT_GE(earth_->initGraphics(&window_.preview, 0), 1);
        geo::TMSOptions tms;
        tms.url() = (folder_ / "tms.xml").string();
        earth_->addImageLayer(new geo::ImageLayer("coded", tms));
    }
    void TearDown() override {
        KST::earthServices.createScene = nullptr;
        KST::theEarth = nullptr;
        delete earth_;
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // Renders until the pager is idle; the last frame into a B, G, R buffer.
    std::vector<uint8_t> renderSettled() {
        std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 3, 0);
        earth_->pagingWaitMaxFrames = 40;  // a 160 x 120 view needs few tiles
        for (int i = 0; i < 3; ++i) earth_->renderFrame(nullptr, 0, 0, 0, 0, false);
        earth_->renderFrame(buffer.data(), kWidth, kHeight, 0, 0, true);
        return buffer;
    }
    // Pixel (x, y), y counted from the bottom (window coordinates of the pickers).
    static const uint8_t* pixelAt(const std::vector<uint8_t>& buffer, int x, int y) {
        return &buffer[(size_t(kHeight - 1 - y) * kWidth + x) * 3];
    }

    GfxFolderScope gfx_;
    ElevationStoreScope elevation_;
    PreviewWindowScope window_;
    std::filesystem::path folder_;
    Earth* earth_ = nullptr;
};

}  // namespace kst_test
