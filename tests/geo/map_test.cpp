// The map's ordered layer lists, layer options and colour filters.
#include "geo/geo.h"

#include <gtest/gtest.h>

#include "support/test_stores.h"

namespace {

// Joins the file name to the test store directory and puts the full path in the options' url. The
// store itself is not opened here.
geo::MBTilesTileSourceOptions storeOptions(const std::string& file) {
    geo::MBTilesTileSourceOptions o;
    o.url() = (kst_test::testStores() / file).string();
    return o;
}

// Lists the names in the map's own layer order, so one comparison checks both which layers are
// present and how they are ordered.
std::vector<std::string> imageNames(const geo::Map& map) {
    std::vector<std::string> names;
    for (const auto& l : map.getImageLayers()) names.push_back(l->getName());
    return names;
}

TEST(Map, ImageLayersAddRemoveMoveAndIndex) {
    osg::ref_ptr<geo::Map> map = new geo::Map;
    EXPECT_EQ(map->getProfile().kind, geo::ProfileKind::GlobalGeodetic);
    // All three layers read the same store and differ only in name, which is enough to follow
    // their order.
    osg::ref_ptr<geo::ImageLayer> a = new geo::ImageLayer("a", storeOptions("image_geodetic.mbtiles"));
    osg::ref_ptr<geo::ImageLayer> b = new geo::ImageLayer("b", storeOptions("image_geodetic.mbtiles"));
    osg::ref_ptr<geo::ImageLayer> c = new geo::ImageLayer("c", storeOptions("image_geodetic.mbtiles"));
    EXPECT_TRUE(map->addImageLayer(a.get()));
    EXPECT_TRUE(map->addImageLayer(b.get()));
    EXPECT_TRUE(map->addImageLayer(c.get()));
    EXPECT_FALSE(map->addImageLayer(a.get()));  // already in the map
    // Null is refused by the return value, like a duplicate, and the layer list stays as it was.
    EXPECT_FALSE(map->addImageLayer(nullptr));
    using Names = std::vector<std::string>;
    // The steps build on each other: each starts from the order the previous one left. The index
    // is the layer's place after the move, so moving "a" to 2 in a, b, c gives b, c, a.
    struct Step {
        geo::ImageLayer* layer;
        unsigned index;
        Names expect;
    } moves[] = {
        {a.get(), 2, {"b", "c", "a"}},
        {a.get(), 0, {"a", "b", "c"}},
        {c.get(), 1, {"a", "c", "b"}},
        {b.get(), 99, {"a", "c", "b"}},  // past the end: the last index
    };
    for (const auto& m : moves) {
        EXPECT_TRUE(map->moveImageLayer(m.layer, m.index));
        EXPECT_EQ(imageNames(*map), m.expect);
    }
    EXPECT_EQ(map->getImageLayerIndex(c.get()), 1);
    // Taken after the adds and moves, so the last check covers the two removals alone: the
    // successful one adds 1, the refused one adds nothing.
    unsigned rev = map->getRevision();
    EXPECT_TRUE(map->removeImageLayer(c.get()));
    EXPECT_FALSE(map->removeImageLayer(c.get()));
    EXPECT_EQ(map->getImageLayerIndex(c.get()), -1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(imageNames(*map), (Names{"a", "b"}));
    EXPECT_EQ(map->getRevision(), rev + 1);
}

TEST(Map, ElevationLayersKeepTheirVerticalScale) {
    osg::ref_ptr<geo::Map> map = new geo::Map;
    // The third argument is the vertical scale; the layer below leaves it out and gets 1.
    osg::ref_ptr<geo::ElevationLayer> e = new geo::ElevationLayer("LandHeight10", storeOptions("elevation.mbtiles"), 1.5f);
    osg::ref_ptr<geo::ElevationLayer> f = new geo::ElevationLayer("other", storeOptions("elevation.mbtiles"));
    EXPECT_TRUE(map->addElevationLayer(e.get()));
    EXPECT_TRUE(map->addElevationLayer(f.get()));
    // Moving the second layer to the front pushes the first from index 0 to 1.
    EXPECT_TRUE(map->moveElevationLayer(f.get(), 0));
    EXPECT_EQ(map->getElevationLayerIndex(e.get()), 1);
    EXPECT_FLOAT_EQ(e->getVerticalScale(), 1.5f);
    EXPECT_FLOAT_EQ(f->getVerticalScale(), 1.0f);
    geo::TileHeights h;
    // The key is level, column, row. In the geodetic profile this tile has its north-west corner
    // at longitude 0, latitude 0. Only the status is checked, not the heights.
    EXPECT_EQ(e->createHeightField({10, 1024, 512}, h), geo::TileStatus::Ok);
    EXPECT_TRUE(map->removeElevationLayer(e.get()));
    EXPECT_EQ(map->getElevationLayers().size(), 1u);
}

TEST(ImageLayer, SharedLayerOptionsAndUnits) {
    geo::ImageLayerOptions o("landmask", storeOptions("image_geodetic.mbtiles"));
    o.shared() = true;
    o.visible() = false;
    o.opacity() = 3.0f;  // limited to 1
    o.shareTexUniformName() = std::string("landMaskTexture1");
    o.shareTexMatUniformName() = std::string("landMaskMatrix1");
    osg::ref_ptr<geo::ImageLayer> layer = new geo::ImageLayer(o);
    EXPECT_EQ(layer->getName(), "landmask");
    EXPECT_TRUE(layer->isShared());
    EXPECT_FALSE(layer->getVisible());
    EXPECT_FLOAT_EQ(layer->getOpacity(), 1.0f);
    EXPECT_EQ(layer->shareTexUniformName(), "landMaskTexture1");
    EXPECT_EQ(layer->shareTexMatUniformName(), "landMaskMatrix1");
    // No image unit is assigned until one is set, and -1 stands for that.
    EXPECT_EQ(layer->shareImageUnit(), -1);
    layer->setShareImageUnit(14);
    EXPECT_EQ(layer->shareImageUnit(), 14);
    // The setter keeps the same range as the constructor: 3 was held at 1, and -0.5 is held at 0.
    layer->setOpacity(-0.5f);
    EXPECT_FLOAT_EQ(layer->getOpacity(), 0.0f);
}

TEST(ImageLayer, FlatMapFilterPairGivesOneColour) {
    osg::ref_ptr<geo::ImageLayer> layer = new geo::ImageLayer("base", storeOptions("image_geodetic.mbtiles"));
    osg::ref_ptr<geo::RGBColorFilter> darken = new geo::RGBColorFilter, colour = new geo::RGBColorFilter;
    // Taking 1 from each channel leaves 0 once the result is held in range, whatever the tile
    // held. The second filter then adds its colour to black: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6
    // * 255 = 153. In the reverse order the darkening would wipe the colour out.
    darken->setRGBOffset(-1, -1, -1);
    colour->setRGBOffset(0.2f, 0.4f, 0.6f);
    layer->addColorFilter(darken.get());
    layer->addColorFilter(colour.get());
    geo::TileImage img;
    // A failed read ends the test here, before the pixels are looked at.
    ASSERT_EQ(layer->createImage({1, 3, 1}, 256, img), geo::TileStatus::Ok);
    // Four bytes make a pixel, so this samples every 997th one, about 66 of a 256 x 256 tile. As
    // 997 is odd, the samples fall in varying columns.
    for (size_t i = 0; i < img.rgba.size(); i += 4 * 997) {
        EXPECT_EQ(img.rgba[i], 51);
        EXPECT_EQ(img.rgba[i + 1], 102);
        EXPECT_EQ(img.rgba[i + 2], 153);
    }
}

TEST(ImageLayer, LayerOverABrokenStoreHasNoSource) {
    // A store that cannot be used does not stop the layer from being built; it shows as a null
    // source and as a Failed status for each tile asked for.
    osg::ref_ptr<geo::ImageLayer> layer = new geo::ImageLayer("broken", storeOptions("broken.mbtiles"));
    EXPECT_EQ(layer->tileSource(), nullptr);
    geo::TileImage img;
    EXPECT_EQ(layer->createImage({0, 0, 0}, 256, img), geo::TileStatus::Failed);
}

}  // namespace
