// Config trees and the option classes: keys, defaults, key order of
// getConfig and the re-reading of mergeConfig.
#include "geo/geo.h"

#include <gtest/gtest.h>

namespace {

using Keys = std::vector<std::string>;

// Checks how values travel between configuration trees and option objects, comparing the exact
// order of the child keys as well as the values. Trees are built by hand and changed with add, set
// and merge; options are filled through their accessors and written out by getConfig, or built
// from a tree and written out again. The key order shows which entries were kept in place and
// which were removed and written anew at the end.
TEST(Config, SetReplacesAtTheEndAndMergeOverrides) {
    geo::Config c("options");
    c.add(geo::Config("a", "1"));
    c.add(geo::Config("b", "2"));
    c.add(geo::Config("a", "3"));
    EXPECT_EQ(c.childValue("a"), "1");  // the first of repeated keys
    c.set("a", "9");
    // Both "a" entries go and one new one is appended: a=1, b=2, a=3 becomes b=2, a=9.
    EXPECT_EQ(c.childKeys(), (Keys{"b", "a"}));
    EXPECT_EQ(c.childValue("a"), "9");
    geo::Config rhs;
    rhs.add(geo::Config("b", "20"));
    rhs.add(geo::Config("c", "30"));
    c.merge(rhs);
    // An overridden key moves to the end here too: b, a merged with b, c gives a, b, c.
    EXPECT_EQ(c.childKeys(), (Keys{"a", "b", "c"}));
    EXPECT_EQ(c.childValue("b"), "20");
    EXPECT_EQ(c.childValue("missing"), "");
    EXPECT_FALSE(c.hasChild("missing"));
}

TEST(MBTilesOptions, GetConfigWritesTheSixKeysInOrderOnlyWhenSet) {
    geo::MBTilesTileSourceOptions o;
    EXPECT_EQ(o.getConfig().childKeys(), (Keys{"driver"}));
    EXPECT_TRUE(o.computeLevels().get());   // default true, not set
    EXPECT_FALSE(o.compress().get());       // default false, not set
    o.maxLevel() = 10u;
    o.minLevel() = 0u;
    o.compress() = true;
    o.computeLevels() = false;
    o.format() = std::string("JXL");
    o.url() = std::string("/maps/LandHeight10/LandHeight10.mbtiles");
    geo::Config c = o.getConfig();
    // The order is fixed and does not follow the assignments above. The url is written under
    // "filename", and a minimum level of 0 still appears because being set is what counts, not
    // being non-zero.
    EXPECT_EQ(c.childKeys(), (Keys{"driver", "filename", "format", "compute_levels", "compress", "min_Level", "max_Level"}));
    EXPECT_EQ(c.childValue("driver"), "mbtiles");
    EXPECT_EQ(c.childValue("filename"), "/maps/LandHeight10/LandHeight10.mbtiles");
    EXPECT_EQ(c.childValue("compute_levels"), "false");
    EXPECT_EQ(c.childValue("compress"), "true");
    EXPECT_EQ(c.childValue("min_Level"), "0");
    EXPECT_EQ(c.childValue("max_Level"), "10");
}

TEST(MBTilesOptions, ReadsFilenameThenUrlAndMergesLater) {
    geo::Config c;
    c.add(geo::Config("filename", "a.mbtiles"));
    c.add(geo::Config("url", "b.mbtiles"));
    c.add(geo::Config("max_Level", "7"));
    c.add(geo::Config("min_Level", "-1"));  // not an unsigned number: stays unset
    geo::MBTilesTileSourceOptions o{geo::TileSourceOptions(c)};
    EXPECT_EQ(o.url().get(), "b.mbtiles");  // "url" is read after "filename"
    EXPECT_EQ(o.maxLevel().get(), 7u);
    EXPECT_FALSE(o.minLevel().isSet());
    // The options keep the tree they were read from. "min_Level" could not be parsed, so its old
    // entry stays in front; the values that were read are written again behind it, and the url
    // goes back as "filename" alone.
    EXPECT_EQ(o.getConfig().childKeys(), (Keys{"min_Level", "driver", "filename", "max_Level"}));

    geo::Config later;
    later.add(geo::Config("format", "png"));
    // "yes" is accepted as a true value, besides the "true" that getConfig writes.
    later.add(geo::Config("compress", "yes"));
    geo::TileSourceOptions laterOptions(later);
    o.merge(laterOptions);
    EXPECT_EQ(o.format().get(), "png");
    EXPECT_TRUE(o.compress().get());
    // Merging changes only what the later options hold, so the earlier url survives.
    EXPECT_EQ(o.url().get(), "b.mbtiles");
}

TEST(DriverOptions, TmsXyzAndImageLayerKeys) {
    geo::TMSOptions tms;
    tms.url() = std::string("/maps/World/tms.xml");
    tms.tmsType() = std::string("google");
    tms.format() = std::string("png");
    EXPECT_EQ(tms.getConfig().childKeys(), (Keys{"driver", "url", "tms_type", "format"}));
    EXPECT_EQ(tms.getConfig().childValue("driver"), "tms");

    geo::XYZOptions xyz;
    xyz.url() = std::string("https://tiles.example/{z}/{x}/{y}.png");
    xyz.profile() = std::string("spherical-mercator");
    // The profile comes before the url although it was assigned second.
    EXPECT_EQ(xyz.getConfig().childKeys(), (Keys{"driver", "profile", "url"}));

    geo::ImageLayerOptions layer("VADI", tms);
    layer.shared() = true;
    layer.visible() = false;
    layer.shareTexUniformName() = std::string("textureCitiesBoundariesLightsLayer");
    layer.shareTexMatUniformName() = std::string("vadiMat");
    geo::Config c = layer.getConfig();
    // The driver's keys follow the layer's; a driver configuration read back
    // writes "driver" after the keys it already held.
    EXPECT_EQ(c.childKeys(), (Keys{"name", "visible", "shared", "shared_sampler", "shared_matrix", "url", "tms_type",
                                   "format", "driver"}));
    // Reading the flat tree back must give both the layer's own values and its nested driver
    // options.
    geo::ImageLayerOptions back(c);
    EXPECT_EQ(back.name().get(), "VADI");
    EXPECT_FALSE(back.visible().get());
    EXPECT_TRUE(back.shared().get());
    EXPECT_EQ(back.shareTexMatUniformName().get(), "vadiMat");
    EXPECT_EQ(back.driver().driver().get(), "tms");
}

}  // namespace
