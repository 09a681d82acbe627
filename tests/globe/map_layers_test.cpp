// The project's map choices as globe layers, against the generated stores:
// shader indexes and header fields of each case, the water settings, the
// tint filters after removal, the comparison of saved choices, and a moved
// TMS overlay that gets a new descriptor.
#include "maps/map_layers.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geo/geo.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"
#include "project/globe_view.h"
#include "support/test_stores.h"

namespace {

namespace fs = std::filesystem;

// Every call of the globe, in order.
std::vector<std::string> calls;
// Strong references in the order of adding. They keep the layers alive for inspection after
// set-up, and also after removal until the vector is cleared.
std::vector<osg::ref_ptr<geo::ImageLayer>> added;

// The %g format drops trailing zeros, so the expected strings read 100, 0.5 and 2.5.
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Fills the globe's table of operations with lambdas that append one line each to the calls list,
// so a test can compare both what was done and in which order without a real globe. They capture
// nothing and reach the list because it has namespace scope.
MapLayerGlobe recordingGlobe() {
    MapLayerGlobe g{};
    g.addImageLayer = [](geo::ImageLayer* l) {
        calls.push_back("add " + l->getName());
        added.push_back(l);
    };
    g.addElevationLayer = [](geo::ElevationLayer* l) {
        // The vertical scale is logged with the name, which lets a test check the exaggeration
        // through the call list.
        calls.push_back("elevation " + l->getName() + " " + num(l->getVerticalScale()));
    };
    g.removeImageLayer = [](geo::ImageLayer* l) { calls.push_back("remove " + l->getName()); };
    g.removeElevationLayer = [](geo::ElevationLayer* l) { calls.push_back("remove elevation " + l->getName()); };
    g.setLandMaskLayer = [](geo::ImageLayer* l, int slot) {
        // A null layer is how a slot is emptied on removal; it is logged as a dash.
        calls.push_back("mask " + std::to_string(slot) + " " + (l ? l->getName() : "-"));
    };
    g.setBoundariesLayer = [](int i) { calls.push_back("boundaries " + std::to_string(i)); };
    g.setCitynamesLayer = [](int i) { calls.push_back("citynames " + std::to_string(i)); };
    g.setCitylightsLayer = [](int i) { calls.push_back("citylights " + std::to_string(i)); };
    g.setWaterShininess = [](float s) { calls.push_back("shininess " + num(s)); };
    // The three numbers are joined without a separator, so full white reads "specular 111" and
    // black "specular 000".
    g.setWaterSpecular = [](float r, float gr, float b) { calls.push_back("specular " + num(r) + num(gr) + num(b)); };
    g.setOceanSpecularStrength = [](float s) { calls.push_back("ocean " + num(s)); };
    g.setCitiesBoundariesLightsLayer = [](geo::ImageLayer* l) { calls.push_back(std::string("lights ") + (l ? l->getName() : "-")); };
    g.clearPostDrawCallbacks = [] { calls.push_back("clear post draw"); };
    g.createMap = [] { calls.push_back("create map"); };
    return g;
}

// The camera's viewpoint, read before the layers change and set again after them.
GlobeViewServices recordingView() {
    GlobeViewServices v{};
    v.getCameraViewpoint = [](double vp[6]) {
        for (int i = 0; i < 6; ++i) vp[i] = i + 1;
        calls.push_back("get viewpoint");
        return true;
    };
    // Logs only the first value and the reset argument. With the 1 to 6 handed out above, a
    // restored viewpoint reads "set viewpoint 1 1".
    v.setViewpointClamped = [](const double vp[6], int reset) {
        calls.push_back("set viewpoint " + num(vp[0]) + " " + std::to_string(reset));
    };
    return v;
}

// Matches a whole line anywhere in the list, so it says nothing about order or about how often the
// call was made.
bool called(const std::string& c) { return std::find(calls.begin(), calls.end(), c) != calls.end(); }

// Fills a layer record from nothing: whatever it held is zeroed first. The folder is stored with a
// closing slash, and without one the path stays zeroed.
void setLayer(MapLayerSettings& m, const char16_t* name, const char16_t* format, bool mbtiles, const fs::path& cache = {}) {
    std::memset(&m, 0, sizeof m);
    copyText16(m.name, 32, name);
    copyText16(m.format, 8, format);
    if (!cache.empty()) copyText16(m.path, 260, programPath(cache) + u"/");
    m.option1156 = mbtiles ? 1 : 0;
    m.tileSize = 256;
}

// The maps of a run: the generated stores linked into map folders named in a
// registry file of the test's own.
class MapLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        stores_ = kst_test::testStores();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_FALSE(stores_.empty());
        root_ = kst_test::makeTempFolder("kst_maplayers");
        link("World", "image_geodetic.mbtiles");
        link("VADI", "image_geodetic.mbtiles");
        link("LandHeight10", "elevation.mbtiles");
        fs::create_directories(root_ / "own");
        // A real copy, unlike the linked stores, so whatever is written beside the tiles stays out
        // of the shared test data.
        fs::copy(stores_ / "tms" / "World", root_ / "own" / "Tiles", fs::copy_options::recursive);
        writeRegistry({"World", "VADI", "LandHeight10", "BlueMarble"});
        std::memset(&projectHeader, 0, sizeof projectHeader);
        projectHeader.mapOption3780 = 1;
        // The exaggeration is in percent: 100 means a vertical scale of 1, as 250 gives 2.5 in a
        // test below.
        projectHeader.terrainOption3000 = 100;
        mapLayerGlobe = recordingGlobe();
        setGlobeViewServices(recordingView());
        // The lists have namespace scope and would otherwise carry over entries from the previous
        // test.
        calls.clear();
        added.clear();
        imageLayerCount = landmaskLayerCount = 0;
    }
    void TearDown() override {
        // Must come first: removal reports to the globe's operations, and the next line empties
        // that table.
        removeMapLayers();
        mapLayerGlobe = MapLayerGlobe{};
        setGlobeViewServices(GlobeViewServices{});
        unsetenv("KST_REGISTRY");
        // Removes the links themselves, not the stores they point to.
        fs::remove_all(root_);
        added.clear();
    }
    // Gives the map a folder holding a store file of the same name, such as
    // maps/World/World.mbtiles. Linking one name twice in a test throws, because the link already
    // exists.
    void link(const char* name, const char* store) {
        fs::create_directories(root_ / "maps" / name);
        fs::create_symlink(stores_ / store, root_ / "maps" / name / (std::string(name) + ".mbtiles"));
    }
    // Rewrites the whole file on each call, so a map left out of the list is no longer registered.
    // Tests use this to make a map disappear.
    void writeRegistry(std::initializer_list<const char*> names) {
        std::ofstream out(root_ / "registry.ini");
        for (const char* n : names)
            out << "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\" << n << "]\nMapDir=" << (root_ / "maps" / n).string()
                << "/\n";
        // Closed before the path is published, so that a reader finds the complete text and not a
        // part still in the stream's buffer.
        out.close();
        setenv("KST_REGISTRY", (root_ / "registry.ini").c_str(), 1);
    }
    MapLayerSettings& base() { return projectHeader.mapLayers[0]; }
    // The header's layer array holds the base map at 0 and the overlays from 1 on, so overlay(2)
    // is mapLayers[3]. The lights layer's record is at 4 and the height record at 7.
    MapLayerSettings& overlay(int i) { return projectHeader.mapLayers[1 + i]; }
    int16_t* overlayIndexes() { return projectHeader.layerSelection3752[0]; }
    // Returns the first layer added under that name, or null when there was none. The pointer is
    // good only while the added list holds the layer.
    geo::ImageLayer* layerNamed(const std::string& n) {
        for (auto& l : added)
            if (l->getName() == n) return l.get();
        return nullptr;
    }
    fs::path stores_, root_;
};

// Shader indexes count the layers that are really there. With a base map and two overlays the base
// takes 0, the overlays 1 and 2, and the lights layer 3, hence "boundaries 3". Without a base map
// the first overlay moves down to 0. The overlay list is packed from the front: an overlay in slot
// 2 alone gives {1, -1, -1}.
TEST_F(MapLayersTest, ShaderIndexesOfTheLayerCases) {
    struct Row {
        const char* what;
        bool baseMap;
        std::vector<int> overlaySlots;   // slots holding the TMS overlay "Tiles"
        int16_t boundariesMode, lightsLayerMode;
        uint8_t cityLights;
        bool vadiRegistered;
        std::vector<int16_t> overlayIndexes;
        std::vector<std::string> indexCalls;  // after the three calls of 16
        bool lightsVisible;
    } rows[] = {
        {"base and two overlays", true, {0, 1}, 1, 1, 1, true, {1, 2, -1},
         {"boundaries 3", "citylights 3"}, true},
        {"no base map", false, {0}, 0, 1, 0, true, {0, -1, -1}, {}, true},
        {"only overlay slot 2", true, {2}, 0, 1, 0, true, {1, -1, -1}, {}, true},
        {"city names only", true, {}, 0, 2, 0, true, {-1, -1, -1}, {"citynames 1"}, false},
        {"city lights only", true, {}, 0, 1, 1, true, {-1, -1, -1}, {"citylights 1"}, true},
        {"land and sea boundaries only", true, {}, 2, 0, 0, true, {-1, -1, -1}, {"boundaries 1"}, false},
        {"VADI not registered", true, {}, 1, 2, 1, false, {-1, -1, -1},
         {"boundaries 1", "citynames 1", "citylights 1"}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The previous row is taken down while its header is still in place, and the call list is
        // cleared only afterwards, so removal calls do not count for this row.
        removeMapLayers();
        std::memset(&projectHeader, 0, sizeof projectHeader);
        calls.clear();
        added.clear();
        if (!r.vadiRegistered) writeRegistry({"World", "LandHeight10"});
        else writeRegistry({"World", "VADI", "LandHeight10"});
        if (r.baseMap) setLayer(base(), u"World", u"jxl", true);
        for (int s : r.overlaySlots) setLayer(overlay(s), u"Tiles", u"png", false, root_ / "own");
        projectHeader.mapOption186 = r.boundariesMode;
        projectHeader.mapOption3780 = r.lightsLayerMode;
        projectHeader.mapOption3782 = r.cityLights;
        // The ground draws the lights layer's boundaries, names or lights
        // where the set-up gives the globe the layer and one of their indexes.
        EXPECT_EQ(layerLightsAhead(), r.vadiRegistered && !r.indexCalls.empty());
        // The forecast of layerLightsAhead is taken before this call, so it has to come from the
        // header and the registry and not from layers already built.
        setupMapLayers();
        EXPECT_EQ(std::vector<int16_t>(overlayIndexes(), overlayIndexes() + 3), r.overlayIndexes);
        // Guards the iterator arithmetic below, which needs four entries to exist.
        ASSERT_GE(calls.size(), 4u);
        // All three indexes are first set to 16, and only the ones a row asks for get a real index
        // later. In the row without a base map none follows, so all three stay at 16.
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
                  (std::vector<std::string>{"get viewpoint", "boundaries 16", "citynames 16", "citylights 16"}));
        std::vector<std::string> indexCalls;
        // Starts behind the four opening calls. The rfind with position 0 is a test for a prefix,
        // and other calls in between are passed over.
        for (size_t i = 4; i < calls.size(); ++i)
            if (calls[i].rfind("boundaries", 0) == 0 || calls[i].rfind("citynames", 0) == 0 ||
                calls[i].rfind("citylights", 0) == 0)
                indexCalls.push_back(calls[i]);
        EXPECT_EQ(indexCalls, r.indexCalls);
        geo::ImageLayer* vadi = layerNamed("VADI");
        EXPECT_EQ(vadi != nullptr, r.vadiRegistered);
        if (vadi) {
            // In these rows the layer is visible only with lights mode 1; with modes 0 and 2 it is
            // still added and shared, but hidden.
            EXPECT_EQ(vadi->getVisible(), r.lightsVisible);
            EXPECT_TRUE(vadi->isShared());
            EXPECT_EQ(vadi->shareTexUniformName(), "textureCitiesBoundariesLightsLayer");
            EXPECT_EQ(vadi->shareTexMatUniformName(), "vadiMat");
            EXPECT_TRUE(called("lights VADI"));
        }
        // The lights record is written whether or not the layer exists.
        const MapLayerSettings& extra = projectHeader.mapLayers[4];
        EXPECT_EQ(extra.kind, 3);
        EXPECT_EQ(compareText16(extra.name, u"VADI"), 0);
        EXPECT_EQ(compareText16(extra.format, u"JXL"), 0);
        EXPECT_EQ(extra.width, 262144.0);
        EXPECT_EQ(extra.height, 131072.0);
        EXPECT_EQ(extra.maxLevel, 10);
        EXPECT_EQ(extra.tileSize, 512);
        EXPECT_EQ(extra.option1158, 1);
        EXPECT_EQ(extra.option1156, 1);
        // Being the last call matters: the viewpoint is set only once all the layers are in place.
        EXPECT_EQ(calls.back(), "set viewpoint 1 1");
        EXPECT_EQ(mapLayersActive, 1);
        // The base map, when there, is the first layer added.
        if (r.baseMap) { EXPECT_EQ(added.front()->getName(), "World"); }
    }
}

// On the flat map the first land mask decides: with it the water shines at 50 with full specular,
// without it the specular is off. On the globe the glint option decides instead, and a value it
// does not know, here 7, makes no water call at all.
TEST_F(MapLayersTest, WaterSettings) {
    const struct {
        int16_t flatMap;
        bool landMask0;
        int16_t glint;
        std::vector<std::string> water;
    } rows[] = {
        {1, false, 2, {"shininess 100", "specular 000", "ocean 0"}},
        {1, true, 2, {"shininess 50", "specular 111", "ocean 1"}},
        {0, false, 0, {"shininess 100", "specular 000", "ocean 0"}},
        {0, false, 1, {"shininess 100", "specular 111", "ocean 0.5"}},
        {0, false, 7, {}},
    };
    for (const auto& r : rows) {
        removeMapLayers();
        std::memset(&projectHeader, 0, sizeof projectHeader);
        calls.clear();
        projectHeader.flatMapMode = r.flatMap;
        projectHeader.displayOptions3682[2] = r.glint;
        if (r.landMask0) {
            // The option table is raw bytes, so the record is built as a proper object and then
            // copied in. Its folder does not exist, which shows that the filled-in record is
            // enough to switch the water settings.
            MapLayerSettings m;
            setLayer(m, u"Mask", u"png", true, root_ / "nowhere");
            std::memcpy(projectHeader.mapOptionTables, &m, sizeof m);
        }
        setupMapLayers();
        std::vector<std::string> water;
        for (const std::string& c : calls)
            if (c.rfind("shininess", 0) == 0 || c.rfind("specular", 0) == 0 || c.rfind("ocean", 0) == 0)
                water.push_back(c);
        EXPECT_EQ(water, r.water) << "flat " << r.flatMap << " glint " << r.glint;
    }
}

TEST_F(MapLayersTest, HeaderFieldsWrittenBack) {
    // An old base-map name is stored back under its new name.
    writeRegistry({"BlueMarble", "VADI", "LandHeight10"});
    link("BlueMarble", "image_geodetic.mbtiles");
    setLayer(base(), u"BlueMarble_2018", u"jxl", true);
    projectHeader.terrainEnabled = 0;
    // A reference into the global header, so it shows what each of the two set-ups below writes.
    MapLayerSettings& height = projectHeader.mapLayers[7];
    // A marker text: if set-up touched the record while relief is off, it would be overwritten.
    copyText16(height.name, 32, u"untouched");
    setupMapLayers();
    EXPECT_EQ(compareText16(base().name, u"BlueMarble"), 0);
    EXPECT_NE(layerNamed("BlueMarble"), nullptr);
    EXPECT_EQ(compareText16(height.name, u"untouched"), 0);  // relief off: record left as it was
    // Only lines that begin with the word count, so "remove elevation" would not trip this check.
    for (const std::string& c : calls) EXPECT_NE(c.rfind("elevation", 0), 0u) << c;

    // Relief on: the edition's record and the elevation layer at the exaggeration.
    removeMapLayers();
    calls.clear();
    projectHeader.terrainEnabled = 1;
    // 250 percent, expected in the call list as a vertical scale of 2.5.
    projectHeader.terrainOption3000 = 250;
    setupMapLayers();
    EXPECT_EQ(height.kind, 2);
    EXPECT_EQ(compareText16(height.name, u"LandHeight10"), 0);
    EXPECT_EQ(height.width, 524288.0);
    EXPECT_EQ(height.height, 262144.0);
    EXPECT_EQ(height.maxLevel, 10);
    EXPECT_EQ(height.tileSize, 257);
    EXPECT_TRUE(called("elevation LandHeight10 2.5"));
    ASSERT_TRUE(mapLayerRefs.elevationLayer.valid());
    // A tile source shows that the layer was really opened on the linked store and not merely
    // created by name.
    EXPECT_NE(mapLayerRefs.elevationLayer->tileSource(), nullptr);
    EXPECT_EQ(projectHeader.layerSelection158896[0][0], -1);
}

TEST_F(MapLayersTest, FlagsAndLandMasks) {
    setLayer(base(), u"World", u"jxl", true);
    MapLayerSettings flag;
    // This name is neither registered nor linked, yet its layer is expected all the same, on image
    // unit 17.
    setLayer(flag, u"France", u"jxl", true);
    std::memcpy(projectHeader.layerOptionBlocks[1], &flag, sizeof flag);
    MapLayerSettings mask;
    setLayer(mask, u"Tiles", u"png", false, root_ / "own");
    // The records lie back to back in the byte table, so twice the record size reaches slot 2. The
    // same number comes back in the uniform names and in the "mask 2" call.
    std::memcpy(projectHeader.mapOptionTables + 2 * sizeof mask, &mask, sizeof mask);
    // A name that is not a plain file name names no map.
    MapLayerSettings bad;
    setLayer(bad, u"../World", u"jxl", true, root_);
    std::memcpy(projectHeader.layerOptionBlocks[2], &bad, sizeof bad);
    setupMapLayers();
    geo::ImageLayer* f = layerNamed("France");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->shareImageUnit(), 17);
    // The flag in block 1 fills the first entry of the list. The refused name in block 2 takes no
    // entry, so the next one stays at -1.
    EXPECT_EQ(projectHeader.layerSelection158896[0][0], 1);
    EXPECT_EQ(projectHeader.layerSelection158896[0][1], -1);
    EXPECT_EQ(layerNamed("../World"), nullptr);
    geo::ImageLayer* m = layerNamed("Tiles");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shareImageUnit(), 15);
    EXPECT_EQ(m->shareTexUniformName(), "landMaskTexture2");
    EXPECT_EQ(m->shareTexMatUniformName(), "landMaskMatrix2");
    // The mask is reached through its shared texture and matrix, so it is not drawn as a layer of
    // its own.
    EXPECT_FALSE(m->getVisible());
    EXPECT_TRUE(called("mask 2 Tiles"));
    EXPECT_TRUE(fs::exists(root_ / "own" / "Tiles" / "tms.xml"));

    removeMapLayers();
    EXPECT_TRUE(called("remove France"));
    // Removal hands the slot a null layer, so the globe does not keep the old mask.
    EXPECT_TRUE(called("mask 2 -"));
    EXPECT_EQ(calls.back(), "clear post draw");
    EXPECT_EQ(mapLayersActive, 0);
}

TEST_F(MapLayersTest, TintFiltersApartAndClearedOnRemoval) {
    setLayer(base(), u"World", u"jxl", true);
    projectHeader.flatMapMode = 1;
    // The colour is packed as red, green, blue from the high byte down: 0x33 is 51, and 51 / 255
    // gives an offset of 0.2 for red.
    projectHeader.colour3676 = 0x00336699;
    projectHeader.mapOption3780 = 1;
    projectHeader.mapColour3784 = 0x00FF8000;
    setupMapLayers();
    ASSERT_TRUE(mapTintFilters.darken.valid() && mapTintFilters.colour.valid());
    ASSERT_TRUE(lightsTintFilters.darken.valid() && lightsTintFilters.colour.valid());
    // The base map keeps its own pair with the flat-map colour.
    const float* c = mapTintFilters.colour->getRGBOffset();
    EXPECT_FLOAT_EQ(c[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(c[1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 0x99 / 255.0f);
    // An offset of -1 cancels even a full channel, so the map's own colour is taken away apart
    // from the tint held by the second filter.
    EXPECT_FLOAT_EQ(mapTintFilters.darken->getRGBOffset()[0], -1.0f);
    EXPECT_EQ(layerNamed("World")->getColorFilters()[1].get(), mapTintFilters.colour.get());
    const float* l = lightsTintFilters.colour->getRGBOffset();
    EXPECT_FLOAT_EQ(l[0], 1.0f);
    EXPECT_FLOAT_EQ(l[1], 0x80 / 255.0f);
    EXPECT_EQ(layerNamed("VADI")->getColorFilters()[1].get(), lightsTintFilters.colour.get());

    removeMapLayers();
    added.clear();  // the layers are gone: the observers must not dangle
    // The filters are held only by their layers. Once the last layer reference is dropped they are
    // destroyed, and the observers turn invalid by themselves.
    EXPECT_FALSE(mapTintFilters.darken.valid() || mapTintFilters.colour.valid());
    EXPECT_FALSE(lightsTintFilters.darken.valid() || lightsTintFilters.colour.valid());
    EXPECT_FALSE(mapLayerRefs.baseLayer.valid() || mapLayerRefs.lightsLayers[0].valid());

    // Without the flat map the base map has no filters.
    projectHeader.flatMapMode = 0;
    // Set up again with the same header apart from the flat-map mode, so the missing filters can
    // only come from that switch.
    setupMapLayers();
    EXPECT_TRUE(layerNamed("World")->getColorFilters().empty());
    EXPECT_FALSE(mapTintFilters.colour.valid());
}

TEST_F(MapLayersTest, MovedTmsOverlayGetsANewDescriptor) {
    // The overlay's own folder is gone; the description list knows where it went.
    setLayer(overlay(0), u"Tiles", u"png", false, root_ / "old");
    // The wanted map is the second of two entries, so the search has to go by name and cannot
    // simply take the first.
    imageLayerCount = 2;
    std::memset(imageLayerList, 0, 2 * sizeof(MapDescription));
    copyText16(imageLayerList[0].Name, 32, u"Other");
    copyText16(imageLayerList[1].Name, 32, u"Tiles");
    copyText16(imageLayerList[1].CachePath, 260, programPath(root_ / "own") + u"/");
    setupMapLayers();
    // Set-up writes the folder it found back into the overlay's record, closing slash included, so
    // the header now names the new place.
    EXPECT_EQ(utf16ToUtf8(overlay(0).path), (root_ / "own").string() + "/");
    EXPECT_TRUE(fs::exists(root_ / "own" / "Tiles" / "tms.xml"));
    // The stale folder must not be created as a side effect of looking for the map there.
    EXPECT_FALSE(fs::exists(root_ / "old"));
    geo::ImageLayer* l = layerNamed("Tiles");
    ASSERT_NE(l, nullptr);
    EXPECT_NE(l->tileSource(), nullptr);
    EXPECT_EQ(overlayIndexes()[0], 0);
    imageLayerCount = 0;
}

// Each row changes one thing after the choices were saved and expects -1 for a difference or 0 for
// none. Names are compared without regard to case. The cache path counts for an overlay but not
// for the base map, and the height record and the land masks are not compared at all.
TEST_F(MapLayersTest, SettingsChangedPerComparedField) {
    setLayer(base(), u"World", u"jxl", true);
    setLayer(overlay(1), u"Tiles", u"png", false, root_ / "own");
    saveMapChoices();
    // Without this starting point a row expecting -1 could pass because of a difference that was
    // there before.
    ASSERT_EQ(mapSettingsChanged(), 0);
    const struct {
        const char* what;
        void (*change)();
        int result;
    } rows[] = {
        {"boundaries mode", [] { projectHeader.mapOption186 = 1; }, -1},
        {"lights mode", [] { projectHeader.mapOption3780 = 2; }, -1},
        {"city lights", [] { projectHeader.mapOption3782 = 1; }, -1},
        {"terrain relief", [] { projectHeader.terrainEnabled = 1; }, -1},
        {"exaggeration", [] { projectHeader.terrainOption3000 = 150; }, -1},
        {"base name case", [] { copyText16(projectHeader.mapLayers[0].name, 32, u"WORLD"); }, 0},
        {"base name", [] { copyText16(projectHeader.mapLayers[0].name, 32, u"Other"); }, -1},
        {"base width", [] { projectHeader.mapLayers[0].width = 1; }, -1},
        {"base mode", [] { projectHeader.mapLayers[0].option1158 = 2; }, -1},
        {"base cache path", [] { copyText16(projectHeader.mapLayers[0].path, 260, u"/x/"); }, 0},
        {"base store flag", [] { projectHeader.mapLayers[0].option1156 = 0; }, 0},
        {"overlay cache path", [] { copyText16(projectHeader.mapLayers[2].path, 260, u"/x/"); }, -1},
        {"overlay file name", [] { copyText16(projectHeader.mapLayers[3].fileName, 260, u"f"); }, -1},
        {"extra format", [] { copyText16(projectHeader.mapLayers[6].format, 8, u"PNG"); }, -1},
        {"flag tile size", [] { projectHeader.layerOptionBlocks[0][1152] = 9; }, -1},
        {"heightfield", [] { copyText16(projectHeader.mapLayers[7].name, 32, u"H"); }, 0},
        {"land mask", [] { projectHeader.mapOptionTables[4] = 'M'; }, 0},
    };
    const ProjectHeader original = projectHeader;
    for (const auto& r : rows) {
        // Every row starts from the untouched header, so differences do not add up from row to
        // row.
        projectHeader = original;
        r.change();
        EXPECT_EQ(mapSettingsChanged(), r.result) << r.what;
    }
    // Put back before TearDown, so that the layers are not removed with the last row's altered
    // header.
    projectHeader = original;
}

}  // namespace
