// The render settings of an Earth without a scene: every setter does nothing
// beyond its stored member and nothing crashes; the getters answer 0 (the
// layer indexes -1); a map file replaces the map node only when it is sound.
#include <osgDB/FileNameUtils>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <gtest/gtest.h>

#include "globe/earth.h"
#include "globe/scene.h"
#include "globe_fixtures.h"

namespace {

using KST::Earth;
using kst_test::applyEveryRenderSetting;

// The Earth here never gets initGraphics, so it has a map node but no scene, views or cameras. The
// gfx member is constructed before SetUp and outlives the Earth deleted in TearDown.
struct NoSceneTest : ::testing::Test {
    void SetUp() override { earth = new Earth(geo::MapNodeOptions{}); }
    void TearDown() override { delete earth; }
    kst_test::GfxFolderScope gfx;
    Earth* earth = nullptr;
};

TEST_F(NoSceneTest, SettersBeforeTheSceneKeepOnlyTheirMembers) {
    Earth& e = *earth;
    applyEveryRenderSetting(e);
    EXPECT_FALSE(e.setEphemerisDateTime(2024, 6, 1, 12, 0, 0));
    // The -1 marks fields nobody wrote: without a sky model the getter must return false and leave
    // the caller's variables alone.
    int f[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(e.getEphemerisDateTime(f[0], f[1], f[2], f[3], f[4], f[5]));
    EXPECT_EQ(f[0], -1);

    // Stored members, taken up when the scene is built.
    EXPECT_EQ(e.ambientColor, osg::Vec4f(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(e.diffuseColor, osg::Vec4f(0.4f, 0.5f, 0.6f, 1.0f));
    EXPECT_FALSE(e.getLighting());
    EXPECT_EQ(e.getStaticLightDirection(), 90.0);
    EXPECT_EQ(e.getStaticShadowOffset(), 7.0);
    double lat = 0, lon = 0;
    e.getSunPosition(lat, lon);
    // The position is stored in radians and converted on the way in and out, 23 degrees being
    // about 0.4014, so the comparison allows for rounding.
    EXPECT_NEAR(lat, 23.0, 1e-12);
    EXPECT_NEAR(lon, -45.0, 1e-12);
    EXPECT_NEAR(e.sunLatitude, 23.0 * 3.141592653589793 / 180.0, 1e-15);
    EXPECT_EQ(e.getSunScale(), 1.5) << "kept only once the sun disc exists";
    EXPECT_EQ(e.sunTexturePath, "gfx/flares/sun.png");
    EXPECT_EQ(e.cloudTexturePath, "/no/such/clouds.jpg");
    EXPECT_EQ(e.getDofFocus(), 60);
    EXPECT_EQ(e.getDofStrength(), 70);
    EXPECT_EQ(e.getDofEnabled(), 1);
    EXPECT_EQ(e.getSimulationTime(), 123.0);
    EXPECT_EQ(e.groundAtmosphereStrength, 0.25f);
    float x = -1, y = -1, z = -1;
    e.getCloudsRotation(x, y, z);
    EXPECT_EQ(osg::Vec3f(x, y, z), osg::Vec3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(e.cloudsScale, 1.02);

    // Getters of what does not exist.
    EXPECT_EQ(e.getShadowAmbient(), 0.0f);
    // These values belong to scene nodes, so without a scene the setters called above left nothing
    // behind and the getters answer 0, not the value given.
    EXPECT_EQ(e.getStaticShadowAlpha(), 0.0f);
    EXPECT_EQ(e.getSunAlpha(), 0.0f);
    EXPECT_EQ(e.getMoonScale(), 0.0f);
    EXPECT_EQ(e.getStarPointSize(), 0.0f);
    EXPECT_EQ(e.getStarAlpha(), 0.0f);
    EXPECT_EQ(e.getCloudsAlpha(), 0.0f);
    EXPECT_FALSE(e.getCloudsBackVisible());
}

TEST_F(NoSceneTest, MapLayerUniformsAndLayerLists) {
    Earth& e = *earth;
    EXPECT_EQ(e.getBoundariesLayer(), -1);
    EXPECT_EQ(e.getCitynamesLayer(), -1);
    EXPECT_EQ(e.getCitylightsLayer(), -1);
    e.setBoundariesLayer(2);
    e.setCitynamesLayer(3);
    e.setCitylightsLayer(4);
    EXPECT_EQ(e.getBoundariesLayer(), 2);
    EXPECT_EQ(e.getCitynamesLayer(), 3);
    EXPECT_EQ(e.getCitylightsLayer(), 4);

    // Each row gives a mode and the two switches expected from it: 0 shows neither, 1 the land
    // only, 2, 3 and -1 both, and 7 neither. The second 0 follows a row with both on, so it proves
    // that the switches are cleared again.
    struct Style {
        int mode, land, sea;
    } const styles[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 1, 1}, {-1, 1, 1}, {0, 0, 0}, {7, 0, 0}};
    // The colour moves by 0.05 with each row, so one left over from the row before would not
    // match.
    float c = 0.1f;
    for (const Style& s : styles) {
        e.setBoundariesStyle(c, c + 0.1f, c + 0.2f, 1.0f, s.mode);
        float r = 0, g = 0, b = 0, a = 0;
        e.getBoundariesColor(r, g, b, a);
        EXPECT_EQ(osg::Vec4f(r, g, b, a), osg::Vec4f(c, c + 0.1f, c + 0.2f, 1.0f)) << "the colour always";
        int land = -1, sea = -1;
        e.boundariesLandUniform->get(land);
        e.boundariesSeaUniform->get(sea);
        EXPECT_EQ(land, s.land) << s.mode;
        EXPECT_EQ(sea, s.sea) << s.mode;
        c += 0.05f;
    }
    e.setCitynamesColor(0.2f, 0.3f, 0.4f, 0.5f);
    float r = 0, g = 0, b = 0, a = 0;
    e.getCitynamesColor(r, g, b, a);
    EXPECT_EQ(osg::Vec4f(r, g, b, a), osg::Vec4f(0.2f, 0.3f, 0.4f, 0.5f));

    osg::ref_ptr<geo::ImageLayer> one = new geo::ImageLayer("one", geo::TileSourceOptions());
    osg::ref_ptr<geo::ImageLayer> two = new geo::ImageLayer("two", geo::TileSourceOptions());
    osg::ref_ptr<geo::ElevationLayer> heights = new geo::ElevationLayer("h", geo::TileSourceOptions());
    e.addMapLayer(one.get());
    e.addMapLayer(two.get());
    e.addMapLayer(heights.get());
    // A null layer is ignored: the lists stay at two image layers and one elevation layer.
    e.addMapLayer(nullptr);
    ASSERT_EQ(e.getImageLayers().size(), 2u);
    EXPECT_EQ(e.getImageLayers()[1], two);
    ASSERT_EQ(e.getElevationLayers().size(), 1u);
    // Two image layers make 0 and 1 the valid indexes, so 2 is the first one past the end. Indexes
    // follow the order of adding, which makes 1 the layer named two.
    for (int index : {-1, 2, 100}) e.setLayerOpacity(index, 0.25f);  // no such layer: nothing
    EXPECT_EQ(one->getOpacity(), 1.0f);
    EXPECT_EQ(two->getOpacity(), 1.0f);
    e.setLayerOpacity(1, 0.25f);
    EXPECT_EQ(two->getOpacity(), 0.25f);
    EXPECT_EQ(one->getOpacity(), 1.0f);
}

// Reads "*.kstmap" files as map nodes: "good" a sound one, "flat" one without
// an ellipsoid, anything else a plain group.
class MapFileReader : public osgDB::ReaderWriter {
public:
    MapFileReader() { supportsExtension("kstmap", "test map node"); }
    // The file is never opened; its name alone decides, so the paths used below need not exist.
    ReadResult readNode(const std::string& file, const Options*) const override {
        // Declining other extensions lets the registry go on to its remaining readers, which
        // matters because this reader is registered for the whole process.
        if (osgDB::getLowerCaseFileExtension(file) != "kstmap") return ReadResult::FILE_NOT_HANDLED;
        // Folder and extension are cut off, so "/tmp/flat.kstmap" gives "flat".
        const std::string stem = osgDB::getStrippedName(file);
        if (stem == "group") return new osg::Group;
        osg::ref_ptr<geo::MapNode> node = new geo::MapNode(new geo::Map);
        if (stem == "flat") node->setEllipsoidModel(nullptr);
        return node.release();
    }
};

TEST_F(NoSceneTest, MapFileReplacesTheMapNodeOnlyWhenSound) {
    osg::ref_ptr<MapFileReader> reader = new MapFileReader;
    osgDB::Registry::instance()->addReaderWriter(reader.get());
    Earth& e = *earth;
    // Holding a reference keeps the first map node alive after it is replaced, so a new node
    // cannot get the same address and pass for the old one. The same goes for the reference taken
    // in the loop.
    osg::ref_ptr<geo::MapNode> old = e.mapNode;
    struct Case {
        const char16_t* path;
        int result;
        bool replaced;
    } const cases[] = {
        {u"/tmp/group.kstmap", 0, false},    // not a map node
        {u"/tmp/flat.kstmap", 0, false},     // no ellipsoid: the old map node stays
        {u"/no/such/file.earth", 0, false},
        {u"/tmp/good.kstmap", 1, true},
    };
    // After each case, failed or not, the Earth must be whole: a valid map node that is also the
    // coordinate system node and the map root's single child, and an ellipsoid. A failed load may
    // therefore not take the old node out first.
    for (const Case& c : cases) {
        osg::ref_ptr<geo::MapNode> before = e.mapNode;
        EXPECT_EQ(e.loadMapFile(c.path), c.result);
        EXPECT_EQ(e.mapNode != before, c.replaced);
        ASSERT_TRUE(e.mapNode.valid());
        EXPECT_TRUE(e.ellipsoid.valid());
        EXPECT_EQ(e.coordinateSystemNode.get(), e.mapNode.get());
        EXPECT_EQ(e.mapRoot->getNumChildren(), 1u);
        EXPECT_EQ(e.mapRoot->getChild(0), e.mapNode.get());
    }
    EXPECT_NE(e.mapNode, old);
    // The terrain pointer has to move along with the map node, or it would still name the terrain
    // of the replaced one.
    EXPECT_EQ(e.terrain.get(), e.mapNode->getTerrain());
    // The registry is shared by the whole process, so the reader is taken out again before later
    // tests run.
    osgDB::Registry::instance()->removeReaderWriter(reader.get());
}

}  // namespace
