// The terrain's level of detail: the triangles drawn for the whole globe and
// for a low view over the demo mountains stay under the budget that the
// pixel tolerance implies, the horizon hides exactly the tiles that cannot
// be seen, and a layer the shaders only sample refines only where its texels
// grow large.
#include "geo/geo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/geo/terrain_views.h"

namespace {

TEST(TerrainLevelOfDetail, ViewsDrawNoMoreTrianglesThanTheirPixelsCanShow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::string maps = KST_DEMO_MAPS;
    osg::ref_ptr<geo::MapNode> probe = kst_test::demoMapNode(maps);
    if (!probe->getMap()->getImageLayers()[0]->tileSource()) GTEST_SKIP() << "no demo stores in this build";
    kst_test::ViewScene scene(false);
    if (!scene.gc) GTEST_SKIP() << "no OpenGL context on this display";
    const double tolerancePx =
        geo::terrainPixelTolerance(probe->getTerrainEngine()->getOptions().minTileRangeFactor().get());
    // At most one triangle per square of the tolerance's side.
    const double budget = double(kst_test::kViewWidth) * kst_test::kViewHeight / (tolerancePx * tolerancePx);
    for (kst_test::GlobeView view : {kst_test::GlobeView::WholeGlobe, kst_test::GlobeView::LowOverMountains}) {
        osg::ref_ptr<geo::MapNode> mapNode = kst_test::demoMapNode(maps);
        scene.viewer.setSceneData(mapNode.get());
        scene.lookAt(*mapNode->getEllipsoidModel(), view);
        scene.settle();
        scene.viewer.frame();
        const unsigned triangles = scene.drawnTriangles();
        const unsigned tiles = mapNode->getTerrainEngine()->tilesBuilt();
        EXPECT_GT(tiles, 2u) << int(view);  // the view refined past the root tiles
        EXPECT_GT(triangles, 0u) << int(view);
        EXPECT_LE(triangles, budget) << "view " << int(view) << ": " << triangles << " triangles, " << tiles
                                     << " tiles built";
    }
}

TEST(TerrainLevelOfDetail, HorizonHidesOnlyWhatTheEarthCovers) {
    const double R = osg::WGS_84_RADIUS_POLAR - 11000.0;
    const osg::Vec3d eye(3.0 * osg::WGS_84_RADIUS_EQUATOR, 0, 0);
    auto onEarth = [](double lonDeg, double h) {
        const double r = osg::WGS_84_RADIUS_POLAR + h, a = osg::DegreesToRadians(lonDeg);
        return osg::Vec3d(r * std::cos(a), r * std::sin(a), 0);
    };
    // From 3 equatorial radii the sphere's horizon lies near 70.5 degrees.
    struct Case {
        double lonDeg, radiusM, heightM;
        bool hidden;
    } cases[] = {
        {0, 50e3, 0, false},      // straight below
        {60, 50e3, 0, false},     // before the horizon
        {180, 50e3, 0, true},     // the far side
        {100, 50e3, 0, true},     // just past the horizon
        {100, 50e3, 8000, true},  // a mountain past the horizon still hidden at this distance
        {74, 50e3, 0, false},     // the bound reaches back over the horizon
        {120, 3000e3, 0, false},  // a big bound: part of it in sight
    };
    for (const Case& c : cases) {
        const osg::Vec3d centre = onEarth(c.lonDeg, c.heightM);
        EXPECT_EQ(geo::behindHorizon(eye, centre, c.radiusM, centre.length() + c.radiusM, R), c.hidden) << c.lonDeg;
    }
    // A mountain top beyond the ground's horizon is in sight from low down.
    const osg::Vec3d low = onEarth(0, 9000.0);
    const double horizonDeg = osg::RadiansToDegrees(std::acos(R / low.length()));
    const osg::Vec3d peak = onEarth(horizonDeg + 1.0, 8000.0);
    EXPECT_FALSE(geo::behindHorizon(low, peak, 100.0, peak.length(), R));
    EXPECT_TRUE(geo::behindHorizon(low, onEarth(horizonDeg + 5.0, 0.0), 100.0, osg::WGS_84_RADIUS_POLAR, R));
    // Inside the occluder, or a bound around the centre: never hidden.
    EXPECT_FALSE(geo::behindHorizon(osg::Vec3d(1000, 0, 0), onEarth(180, 0), 10.0, R + 10.0, R));
    EXPECT_FALSE(geo::behindHorizon(eye, osg::Vec3d(-10, 0, 0), 7e6, 7e6, R));
}

// The land mask bound as the program binds it (shared under its own sampler
// name, hidden) refines the whole globe only where its texels cover more than
// kSampledTexelPixels: from 6 earth radii (its deepest texels about 2 pixels)
// it adds no tile to the map's own, where the same store shown as a layer
// refines; from 3.2 radii (about 4 pixels) it refines too.
TEST(TerrainLevelOfDetail, ALayerOnlySampledRefinesOnlyWhereItsTexelsCoverSeveralPixels) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::string maps = KST_DEMO_MAPS;
    osg::ref_ptr<geo::MapNode> probe = kst_test::demoMapNode(maps, true);
    if (probe->getMap()->getImageLayers().size() < 2 || !probe->getMap()->getImageLayers()[1]->tileSource())
        GTEST_SKIP() << "no demo land mask in this build";
    kst_test::ViewScene scene(false);
    if (!scene.gc) GTEST_SKIP() << "no OpenGL context on this display";
    enum class Mask { None, Sampled, Shown };
    const auto drawn = [&](Mask mask, double eyeRadii) {
        osg::ref_ptr<geo::MapNode> mapNode = kst_test::demoMapNode(maps, mask == Mask::Sampled);
        if (mask == Mask::Shown) {
            geo::MBTilesTileSourceOptions store;
            store.url() = maps + "/LandMask/LandMask.mbtiles";
            mapNode->getMap()->addImageLayer(new geo::ImageLayer("LandMask", store));
        }
        scene.viewer.setSceneData(mapNode.get());
        scene.viewer.getCamera()->setViewMatrixAsLookAt(
            osg::Vec3d(eyeRadii * osg::WGS_84_RADIUS_EQUATOR, 0, 0) *
                osg::Matrixd::rotate(osg::DegreesToRadians(45.0), 0, 0, 1),
            osg::Vec3d(), osg::Vec3d(0, 0, 1));
        scene.settle();
        scene.viewer.frame();
        return scene.drawnTriangles();
    };
    const unsigned far = drawn(Mask::None, 6.0), farSampled = drawn(Mask::Sampled, 6.0),
                   farShown = drawn(Mask::Shown, 6.0);
    const unsigned near = drawn(Mask::None, 3.2), nearSampled = drawn(Mask::Sampled, 3.2);
    std::printf("triangles without the land mask, with it sampled and shown: from 6 radii %u, %u, %u; from 3.2 "
                "radii %u, %u\n", far, farSampled, farShown, near, nearSampled);
    EXPECT_EQ(farSampled, far) << "the sampled mask refined tiles whose texels cover about 2 pixels";
    EXPECT_GT(farShown, far) << "the shown layer did not refine";
    EXPECT_GT(nearSampled, near) << "the sampled mask's texels of about 4 pixels did not refine";
}

}  // namespace
