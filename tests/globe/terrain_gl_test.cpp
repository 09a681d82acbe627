// The Earth's terrain on screen under Xvfb: the vertical scale lifting a
// mountain's silhouette, and the terrain intersection at a point of the test
// elevation store.
#include "earth_scene_fixture.h"
#include "geo/terrain_fixtures.h"

namespace {

using kst_test::EarthSceneTest;
using kst_test::kHeight;
using kst_test::renderSettled;
using kst_test::kWidth;

// A mountain 400 km high and 6 degrees wide at (0, 0), flat elsewhere.
class MountainHeights : public geo::HeightSource {
public:
    double heightAt(double lonDeg, double latDeg) override {
        const double d2 = lonDeg * lonDeg + latDeg * latDeg;
        return 400000.0 * std::exp(-d2 / 9.0);
    }
};

int litPixels(const osg::Image& image) {
    int n = 0;
    for (int y = 0; y < image.t(); ++y)
        for (int x = 0; x < image.s(); ++x) {
            const uint8_t* p = image.data(x, y);
            if (p[0] + p[1] + p[2] > 30) ++n;
        }
    return n;
}

TEST_F(EarthSceneTest, VerticalScaleLiftsTheMountainsSilhouette) {
    earth_->mapNode->getTerrainEngine()->setHeightSource(new MountainHeights);
    // From far off over the equator at 90 degrees west of the mountain, which
    // stands on the globe's rim.
    osg::Vec3d eye(0, -3.0e7, 0);
    viewer_->getCamera()->setViewMatrixAsLookAt(eye, osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    viewer_->getCamera()->setProjectionMatrixAsPerspective(2.0, double(kWidth) / kHeight, 1.0e7, 5.0e7);
    // Aim at the rim where the mountain stands: x = +R seen from -y.
    viewer_->getCamera()->setViewMatrixAsLookAt(eye, osg::Vec3d(osg::WGS_84_RADIUS_EQUATOR, 0, 0),
                                                osg::Vec3d(0, 0, 1));
    renderSettled(*viewer_);
    const int flatScale = litPixels(*image_);
    earth_->setVerticalScale(2.0f);
    renderSettled(*viewer_);
    const int doubled = litPixels(*image_);
    EXPECT_GT(flatScale, 0);
    EXPECT_GT(doubled, flatScale + kWidth);  // a taller mountain covers more of the sky
    earth_->setVerticalScale(1.0f);
    renderSettled(*viewer_);
    EXPECT_NEAR(litPixels(*image_), flatScale, kWidth / 4);
}

TEST_F(EarthSceneTest, IntersectionMeetsTheStoresHeight) {
    kst_test::ElevationStoreScope store;
    ASSERT_TRUE(store.ok());
    earth_->mapNode->getTerrainEngine()->setHeightSource(new kst_test::ElevationCacheHeights);
    const double lon = 0.1, lat = 0.05;
    lookDown(lon, lat, 20000.0);
    renderSettled(*viewer_);
    const osg::Vec3d untouched(1, 2, 3);
    osg::Vec3d hit = untouched;
    earth_->intersectMapAt(lat, lon, hit, osg::Vec3d());
    ASSERT_NE(hit, untouched);
    double hLat, hLon, h;
    earth_->ellipsoid->convertXYZToLatLongHeight(hit.x(), hit.y(), hit.z(), hLat, hLon, h);
    EXPECT_GT(terrainHeightAt(lon, lat), 50.0);
    EXPECT_NEAR(h, terrainHeightAt(lon, lat), 2.0);
    EXPECT_NEAR(osg::RadiansToDegrees(hLon), lon, 1e-6);
    // A segment moved far out into space meets nothing: hit keeps its value.
    osg::Vec3d missed = untouched;
    earth_->intersectMapAt(lat, lon, missed, osg::Vec3d(5.0e7, 0, 0));
    EXPECT_EQ(missed, untouched);
}

}  // namespace
