// Route lines and control-point markers drawn on the real globe of geo/ under
// Xvfb through the installed route shaders, the camera straight down on
// (10 E, 45 N) from 15 km: a flat yellow band covers exactly its projected
// segment, with and without hardware instancing; a route's line drawn as the
// frame draws it fades linearly behind its head; the markers stand at their
// control points in their colours.

#include "tests/scene/object_render_fixture.h"

#include "scene/routes/itinerary.h"
#include "scene/routes/itinerary_services.h"
#include "tests/maps/route_fixtures.h"

#include <osg/io_utils>
#include <osgDB/WriteFile>

#include <array>
#include <cmath>
#include <memory>

namespace {

using kst_test::isGreen;
using kst_test::isRed;
using kst_test::kCentreLatDeg;
using kst_test::kCentreLonDeg;
using kst_test::kSize;

constexpr double kEyeAltitudeM = 15000.0;

bool isYellow(const osg::Vec3i& p) { return p.x() > 200 && p.y() > 200 && p.z() < 60; }

// Signed distance of a point to a convex counter-clockwise polygon (negative inside).
double polygonDistance(const std::array<osg::Vec2d, 4>& corners, const osg::Vec2d& p) {
    double outside = -1e9;
    for (size_t i = 0; i < corners.size(); ++i) {
        const osg::Vec2d a = corners[i], b = corners[(i + 1) % corners.size()];
        osg::Vec2d normal(b.y() - a.y(), a.x() - b.x());
        normal.normalize();
        outside = std::max(outside, (p - a) * normal);
    }
    return outside;
}

// The scene objects' globe picture, the camera brought down to 15 km.
class RouteRenderTest : public kst_test::ObjectRender {
protected:
    void SetUp() override {
        ObjectRender::SetUp();
        if (IsSkipped()) return;
        const osg::Vec3d eye = world(kCentreLonDeg, kCentreLatDeg, kEyeAltitudeM);
        const osg::Vec3d centre = world(kCentreLonDeg, kCentreLatDeg, 0);
        osg::Vec3d north = world(kCentreLonDeg, kCentreLatDeg + 0.01, 0) - centre;
        north.normalize();
        osg::Camera* camera = viewer_.getCamera();
        camera->setViewMatrixAsLookAt(eye, centre, north);
        kst_test::testAtmosphere().cameraToWorld->set(osg::Matrixf(camera->getInverseViewMatrix()));
        kst_test::testAtmosphere().worldCameraPos->set(osg::Vec3f(eye));
        // Plain colours: the pixel checks compare the route's own colours.
        KST::setItineraryAtmoStrength(0);
        route_ = std::make_unique<KST::Itinerary>(earth());
        ASSERT_TRUE(route_->buildNode());
        objects_->addChild(route_->routeLineNode());
        objects_->addChild(route_->controlPointGroup());
    }
    void TearDown() override {
        route_.reset();
        KST::hardwareInstancing = true;
        KST::setItineraryAtmoStrength(1);
        ObjectRender::TearDown();
    }

    osg::Vec3d up(double lonDeg, double latDeg) const {
        const osg::Vec3d w = world(lonDeg, latDeg, 0);
        return mapNode_->getEllipsoidModel()->computeLocalUpVector(w.x(), w.y(), w.z());
    }
    void addPoint(double lonDeg, double latDeg, double distance, const osg::Vec4f& colour,
                  KST::Itinerary::StyleImplementation* style) {
        const osg::Vec3d w = world(lonDeg, latDeg, 0), u = up(lonDeg, latDeg);
        route_->addStyledCurvePoint(latDeg, lonDeg, 0, w.x(), w.y(), w.z(), u.x(), u.y(), u.z(), distance, colour.r(),
                                    colour.g(), colour.b(), colour.a(), style);
    }

    std::unique_ptr<KST::Itinerary> route_;
};

class RouteRender : public RouteRenderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RouteRender, FlatBandCoversItsSegmentAndNothingElse) {
    KST::hardwareInstancing = GetParam();
    KST::ItineraryStyle band;
    band.sides = 1;          // a flat band
    band.patternWhite = 1;   // white texture: the points' colour shows
    band.lift = 49;          // 50 m over the ground
    band.ownerTag = GetParam() ? 1 : 2;
    KST::Itinerary::StyleImplementation* style = KST::buildItineraryStyle(band, 90);
    ASSERT_NE(style, nullptr);
    const double radius = 400;
    route_->setLineWidth(radius);
    const double lonA = 9.985, latA = 44.995, lonB = 10.015, latB = 45.01;
    addPoint(lonA, latA, 0, {1, 1, 0, 1}, style);
    addPoint(lonB, latB, 3000, {1, 1, 0, 1}, style);
    route_->update();
    frames(3);
    if (std::getenv("KST_SAVE_SHOTS")) osgDB::writeImageFile(*shot_, GetParam() ? "band.png" : "band_noinst.png");

    // The band's corners: each point lifted by lift + 1 along its up vector,
    // then the line radius either side along tangent x up.
    const osg::Vec3d a = world(lonA, latA, 0), b = world(lonB, latB, 0);
    osg::Vec3d tangent = b - a;
    tangent.normalize();
    const osg::Vec3d ua = up(lonA, latA), ub = up(lonB, latB);
    const osg::Vec3d sa = tangent ^ ua, sb = tangent ^ ub;
    const osg::Vec3d a0 = a + ua * (band.lift + 1), b0 = b + ub * (band.lift + 1);
    const std::array<osg::Vec2d, 4> corners = {screen(a0 - sa * radius), screen(b0 - sb * radius),
                                               screen(b0 + sb * radius), screen(a0 + sa * radius)};
    const osg::Vec2d e1 = corners[1] - corners[0], e2 = corners[2] - corners[1];
    std::array<osg::Vec2d, 4> ordered = corners;  // counter-clockwise
    if (e1.x() * e2.y() - e1.y() * e2.x() < 0) std::reverse(ordered.begin(), ordered.end());
    int inside = 0, wrongInside = 0, wrongOutside = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double d = polygonDistance(ordered, osg::Vec2d(x + 0.5, y + 0.5));
            const bool yellow = isYellow(pixel(x, y));
            if (d < -1.0) {
                ++inside;
                if (!yellow) ++wrongInside;
            } else if (d > 1.0 && yellow) {
                ++wrongOutside;
            }
        }
    EXPECT_GT(inside, 300);  // about 12 x 45 pixels
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_TRUE(KST::releaseItineraryStyle(style));
}

INSTANTIATE_TEST_SUITE_P(Instancing, RouteRender, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Instanced" : "FogCoordinate";
                         });

TEST_F(RouteRenderTest, MarkersStandAtTheirControlPointsInTheirColours) {
    struct Point {
        double lon, lat;
        bool (*colour)(const osg::Vec3i&);
    };
    // The first marker of a route is built selected (green), the others red.
    const Point points[] = {{9.99, 45.0, isGreen}, {10.02, 44.99, isRed}, {9.98, 45.015, isRed}};
    route_->setScale(40);  // markers of 800 m across
    for (const Point& p : points) route_->appendControlPoint(p.lat, p.lon, 1);
    ASSERT_EQ(route_->getControlPointCount(), 3);
    route_->update();
    frames(3);
    for (const Point& p : points) {
        const osg::Vec2d expected = screen(world(p.lon, p.lat, 10 * 40));  // the top face
        osg::Vec2d seen;
        int count = 0;
        ASSERT_TRUE(blobCentre(int(expected.x()), int(expected.y()), 8, p.colour, seen, count))
            << p.lon << "," << p.lat;
        EXPECT_GT(count, 20);
        EXPECT_LT((seen - expected).length(), 1.5) << "seen " << seen << " expected " << expected;
    }
    if (std::getenv("KST_SAVE_SHOTS")) osgDB::writeImageFile(*shot_, "markers.png");
}

// The line of a meridian route drawn by the route line, head at 4,000 of
// 20,000 steps of 2 m, faded by distance over 10 % of the route (1,000
// steps): its opacity falls linearly from the head to 0 at 1,000 steps behind
// it, and nothing shows ahead of the head.
TEST_F(RouteRenderTest, FadedLineLosesOpacityLinearlyBehindTheHead) {
    KST::ItineraryStyle band;
    band.sides = 1;
    band.patternWhite = 1;
    band.lift = 49;
    band.ownerTag = 3;
    KST::Itinerary::StyleImplementation* style = KST::buildItineraryStyle(band, 92);
    ASSERT_NE(style, nullptr);
    for (auto& s : travelStyles) s = style;
    KST::installItineraryCurveOps();
    constexpr double kStepM = 2.0, kStartLatDeg = 44.95, kHead = 4000;
    kst_test::meridianRoute(0, kStepM, kCentreLonDeg, kStartLatDeg);
    sampleRoutePath();
    buildRouteLinePoints();
    routeLineSettings.lineLodMaxLevel = 0;
    routeLineSettings.lineProgressionMode = 1;
    routeLineSettings.lineFadeLength = 10;
    for (auto& slot : routeLineSettings.slots) {
        slot.useColour = 1;
        slot.colour1 = 0xFFFFFF00;  // yellow
    }
    route_->setLineWidth(300);
    trackTime[0] = kHead;
    buildRouteCurve(route_.get(), 0, kHead, 0);
    ASSERT_GT(route_->getCurvePointCount(), 1000);
    route_->update();
    frames(3);
    if (std::getenv("KST_SAVE_SHOTS")) osgDB::writeImageFile(*shot_, "faded_line.png");

    struct Sample {
        double stepsBehind, alpha;
    };
    const Sample samples[] = {{125, 0.875}, {250, 0.75}, {500, 0.5}, {750, 0.25}, {1150, 0}, {-250, 0}};
    for (const Sample& s : samples) {
        const double lat = kStartLatDeg + (kHead - s.stepsBehind) * kStepM / kMetresPerDegree;
        const osg::Vec2d p = screen(world(kCentreLonDeg, lat, band.lift + 1));
        const osg::Vec3i c = pixel(int(p.x()), int(p.y()));
        // Yellow over the white ground: the blue channel is what shines through.
        EXPECT_NEAR(1 - c.z() / 255.0, s.alpha, 0.05) << s.stepsBehind << " steps behind: " << c;
        EXPECT_GT(std::min(c.x(), c.y()), 240) << s.stepsBehind << " steps behind: " << c;
    }
    for (auto& s : travelStyles) s = nullptr;
    setRouteCurveOps(RouteCurveOps{});
    EXPECT_TRUE(KST::releaseItineraryStyle(style));
}

}  // namespace
