// Quality levels: the terrain options of each level, listeners, the choices
// of the settings, adapter detection over sysfs trees, and the Earth's
// rebuild on a level change with the camera pose kept.
#include "globe/earth.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "globe/camera/manipulator.h"
#include "globe_fixtures.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "support/test_stores.h"

namespace {

namespace fs = std::filesystem;
using KST::GraphicsSettings;

// One case of the table: the first three fields are the input, and the rest are what the chosen
// options object must hold afterwards.
struct OptionsRow {
    int level;
    bool flatMap, relief;
    const char* driver;
    int tileSize;
    bool lighting, blending;
    float rangeFactor;
};

// Walks level, flat map and relief through terrainOptions. Only level 2 on the globe with relief
// expects the rex engine with 65-sample tiles; the same level without relief falls back to mp with
// 31. Level 1 expects the smaller range factor of 4 in each of its rows.
TEST(GraphicsSettings, TerrainOptionsOfEveryCase) {
    const OptionsRow rows[] = {
        {0, true, true, "mp", 17, false, false, 7.0f},   {1, true, false, "mp", 17, false, false, 4.0f},
        {2, true, true, "mp", 17, false, false, 7.0f},   {2, false, true, "rex", 65, true, true, 7.0f},
        {2, false, false, "mp", 31, true, true, 7.0f},   {0, false, true, "mp", 31, true, true, 7.0f},
        {0, false, false, "mp", 31, true, true, 7.0f},   {1, false, true, "mp", 17, true, true, 4.0f},
        {1, false, false, "mp", 17, true, true, 4.0f},
    };
    // The level is static and shared by the whole process, so it is put back at the end for the
    // tests that run after this one.
    const int saved = GraphicsSettings::level;
    for (const OptionsRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << " flat " << r.flatMap << " relief " << r.relief);
        GraphicsSettings::level = r.level;
        // The result is a reference to one of two shared option objects, which a later call may
        // fill again, so each row is checked before the next call.
        geo::TerrainOptions& o = GraphicsSettings::terrainOptions(r.flatMap, r.relief);
        // Comparing addresses proves which shared object was handed out, not just that its values
        // agree. Both branches are cast to the base class so that the conditional has one type.
        EXPECT_EQ(&o, std::string(r.driver) == "rex" ? static_cast<geo::TerrainOptions*>(&GraphicsSettings::rexOptions)
                                                     : static_cast<geo::TerrainOptions*>(&GraphicsSettings::mpOptions));
        EXPECT_EQ(o.driver().get(), r.driver);
        EXPECT_EQ(o.tileSize().get(), r.tileSize);
        EXPECT_EQ(o.enableLighting().get(), r.lighting);
        EXPECT_EQ(o.enableBlending().get(), r.blending);
        EXPECT_FLOAT_EQ(o.minTileRangeFactor().get(), r.rangeFactor);
        // Skirts and edge normalising are checked for the globe rows only; the flat-map rows state
        // no expectation for them.
        if (!r.flatMap) {
            EXPECT_FLOAT_EQ(o.skirtRatio().get(), 0.0f);
            EXPECT_FALSE(o.normalizeEdges().get());
        }
    }
    // Read after the loop, when the row of level 2 with relief has already asked for the rex
    // options once.
    geo::RexTerrainEngineOptions& rex = GraphicsSettings::rexOptions;
    EXPECT_EQ(rex.color().get(), "#ffffffff");
    EXPECT_TRUE(rex.progressive().get());
    EXPECT_EQ(rex.mergesPerFrame().get(), 20u);
    EXPECT_EQ(rex.expirationThreshold().get(), 0u);
    EXPECT_FALSE(rex.gpuTessellation().get());
    EXPECT_TRUE(rex.morphTerrain().get() && rex.morphImagery().get() && rex.normalMaps().get());
    GraphicsSettings::level = saved;
}

// Writes each notification as id, flat map and relief, with a capital for true: listener 1 told
// (false, true) gives "1fR". The listeners share one vector by reference, so their relative order
// shows, and the vector must outlive them.
struct RecordingListener : GraphicsSettings::Listener {
    void onGraphicsSettingsChanged(bool flatMap, bool relief) override {
        calls.push_back(std::to_string(id) + (flatMap ? "F" : "f") + (relief ? "R" : "r"));
    }
    int id = 0;
    std::vector<std::string>& calls;
    RecordingListener(int i, std::vector<std::string>& c) : id(i), calls(c) {}
};

TEST(GraphicsSettings, SetLevelTellsListenersInOrderOnlyOnAChange) {
    std::vector<std::string> calls;
    RecordingListener a(1, calls), b(2, calls), never(3, calls);
    // Set directly, without setLevel, so that the step to 2 below counts as a change whatever an
    // earlier test left behind.
    GraphicsSettings::level = 0;
    GraphicsSettings::addListener(&a);
    GraphicsSettings::addListener(&b);
    GraphicsSettings::removeListener(&never);  // never added: nothing
    GraphicsSettings::setLevel(2, false, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"1fR", "2fR"}));
    // Both flags differ from the previous call and still no one is told: the level alone decides.
    GraphicsSettings::setLevel(2, true, false);  // same level: nobody told
    EXPECT_EQ(calls.size(), 2u);
    GraphicsSettings::removeListener(&a);
    GraphicsSettings::setLevel(1, true, false);
    EXPECT_EQ(calls.back(), "2Fr");
    EXPECT_EQ(GraphicsSettings::level, 1);
    // The list holds plain pointers to objects on this stack frame, so both listeners must be
    // taken out before the test returns.
    GraphicsSettings::removeListener(&b);
    EXPECT_TRUE(GraphicsSettings::listeners.empty());
    GraphicsSettings::level = 0;
}

TEST(GraphicsSettings, ChoicesSetLevelsAndKeepTheViewpoint) {
    // Static because the lambdas below capture nothing and can still reach it. It outlives a
    // single run, hence the clear.
    static std::vector<std::string> log;
    log.clear();
    KST::EarthServices saved = KST::earthServices;
    GlobeViewServices view{};
    view.getCameraViewpoint = [](double vp[6]) {
        log.push_back("get");
        // Fills 10 to 15, so the "set 10 15" expected below shows that the first and last values
        // came back unchanged.
        for (int i = 0; i < 6; ++i) vp[i] = 10.0 + i;
        return true;
    };
    view.setViewpointClamped = [](const double vp[6], int) {
        log.push_back("set " + std::to_string(int(vp[0])) + " " + std::to_string(int(vp[5])));
    };
    setGlobeViewServices(view);
    const ProjectServices savedProject = projectServices();
    ProjectServices project = savedProject;
    project.invalidateAllRouteGeometry = [] { log.push_back("routes"); };
    setProjectServices(project);
    // Choices 0, 1 and 2 lead to levels 1, 0 and 2. Anything else, here 3 and -1, leaves the start
    // level as it was.
    const struct {
        int choice, startLevel, level;
    } rows[] = {{0, 0, 1}, {1, 2, 0}, {2, 0, 2}, {3, 2, 2}, {-1, 1, 1}};
    for (const auto& r : rows) {
        log.clear();
        GraphicsSettings::level = r.startLevel;
        KST::applyGraphicsQuality(r.choice);
        EXPECT_EQ(GraphicsSettings::level, r.level) << "choice " << r.choice;
        // The same three steps are expected even for the rows whose level stays put. The viewpoint
        // is read first and set last, with the route geometry invalidated in between.
        EXPECT_EQ(log, (std::vector<std::string>{"get", "routes", "set 10 15"})) << "choice " << r.choice;
    }
    KST::earthServices = saved;
    setProjectServices(savedProject);
    setGlobeViewServices(GlobeViewServices{});
    GraphicsSettings::level = 0;
}

// Builds a small tree of card folders for each row and asks for the adapter name. The card whose
// boot_vga reads 1 wins over one that reads 0, and a connector entry such as card1-HDMI-A-1 must
// not be taken for a card, even though its files claim a primary Intel adapter.
TEST(GraphicsSettings, PrimaryAdapterFromTheDrmClassFolder) {
    struct Card {
        const char* name;
        const char* bootVga;  // null: no such file
        const char* vendor;
    };
    struct Row {
        const char* what;
        std::vector<Card> cards;
        const char* contains;  // "" = empty name
        bool intel;
    } rows[] = {
        {"intel primary", {{"card0", "1", "0x8086\n"}}, "intel", true},
        {"intel in capitals", {{"card1", "1", "0X8086"}}, "intel", true},
        {"secondary intel, primary other",
         {{"card0", "0", "0x8086"}, {"card1", "1", "0x10de"}, {"card1-HDMI-A-1", "1", "0x8086"}},
         "nvidia",
         false},
        {"unknown vendor", {{"card0", "1", "0xabcd"}}, "0xabcd", false},
        {"no boot_vga anywhere", {{"card0", nullptr, "0x8086"}}, "", false},
        {"no cards", {}, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::path root = kst_test::makeTempFolder("kst-drm");
        for (const Card& c : r.cards) {
            fs::path dev = root / c.name / "device";
            fs::create_directories(dev);
            if (c.bootVga) std::ofstream(dev / "boot_vga") << c.bootVga << "\n";
            // Written exactly as the row gives it, with or without a line end, so the reader has
            // to cope with both.
            std::ofstream(dev / "vendor") << c.vendor;
        }
        std::string name = KST::primaryAdapterNameIn(root.string());
        if (*r.contains)
            EXPECT_NE(name.find(r.contains), std::string::npos) << name;
        else
            EXPECT_EQ(name, "");
        EXPECT_EQ(name.find("intel") != std::string::npos, r.intel) << name;
        // Callers can search the name in lower case: even the vendor written as 0X8086 must come
        // back without capital letters.
        for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
        fs::remove_all(root);
    }
    EXPECT_EQ(KST::primaryAdapterNameIn("/nonexistent/drm"), "");
}

TEST(GraphicsSettings, EarthRebuildsItsMapNodeWithTheNewEngineAndKeepsThePose) {
    kst_test::GfxFolderScope gfx;
    static std::vector<std::string> log;
    log.clear();
    KST::EarthServices saved = KST::earthServices;
    // Hands out 1.5, 3.0 and so on up to 9.0, which to_string later prints with six decimals.
    KST::earthServices.getCameraPose = [](KST::Earth&, double pose[6]) {
        for (int i = 0; i < 6; ++i) pose[i] = 1.5 * (i + 1);
        log.push_back("get");
        return true;
    };
    // Also logs the driver of the map node in place at that moment. Seeing "rex" there proves the
    // pose is set after the new node is installed, not on the old one.
    KST::earthServices.setCameraPose = [](KST::Earth& e, const double pose[6]) {
        log.push_back("set " + std::to_string(pose[0]) + " " + std::to_string(pose[5]) + " " +
                      e.mapNode->getMapNodeOptions().getTerrainOptions().driver().get());
    };
    GraphicsSettings::level = 0;
    {
        // Lives in its own block so that its destructor has run before the listener list is
        // checked for being empty. The braces after MapNodeOptions keep the line from being parsed
        // as a function declaration.
        KST::Earth earth(geo::MapNodeOptions{});
        geo::MapNode* first = earth.mapNode.get();
        GraphicsSettings::setLevel(0, false, true);  // same level: untouched
        EXPECT_EQ(earth.mapNode.get(), first);
        GraphicsSettings::setLevel(2, false, true);
        ASSERT_NE(earth.mapNode.get(), first);
        geo::TerrainOptions t = earth.mapNode->getMapNodeOptions().getTerrainOptions();
        EXPECT_EQ(t.driver().get(), "rex");
        EXPECT_EQ(t.tileSize().get(), 65);
        EXPECT_EQ(log, (std::vector<std::string>{"get", "set 1.500000 9.000000 rex"}));
        // The old map node must be taken out of the root when the new one goes in, otherwise there
        // would be two children.
        EXPECT_EQ(earth.mapRoot->getNumChildren(), 1u);
    }
    EXPECT_TRUE(GraphicsSettings::listeners.empty());
    KST::earthServices = saved;

    // Without the pose operations the new manipulator keeps the camera matrix.
    {
        KST::Earth earth(geo::MapNodeOptions{});
        ASSERT_TRUE(earth.manipulator.valid());
        // lookAt gives the world-to-eye matrix, while a manipulator works with the eye's placement
        // in the world, so it is inverted. The eye stands about 9.27 million metres from the
        // centre, well above the ground.
        osg::Matrixd eye = osg::Matrixd::inverse(osg::Matrixd::lookAt(
            osg::Vec3d(9.0e6, 2.0e6, 1.0e6), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1)));
        earth.manipulator->setByMatrix(eye);
        KST::KSTEarthManipulator* before = earth.manipulator.get();
        GraphicsSettings::setLevel(1, false, false);
        ASSERT_NE(earth.manipulator.get(), before);
        // The translation of the manipulator's matrix is the eye position. It may drift by up to
        // one metre in the conversion to the manipulator's own state and back.
        const osg::Vec3d kept = earth.manipulator->getMatrix().getTrans();
        EXPECT_NEAR((kept - eye.getTrans()).length(), 0.0, 1.0);
    }
    GraphicsSettings::level = 0;
}

}  // namespace
