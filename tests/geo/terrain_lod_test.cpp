// The terrain's level of detail: the triangles drawn for the whole globe and
// for a low view over the demo mountains stay under the budget that the
// pixel tolerance implies, and the horizon hides exactly the tiles that
// cannot be seen.
#include "geo/geo.h"

#include <gtest/gtest.h>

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

}  // namespace
