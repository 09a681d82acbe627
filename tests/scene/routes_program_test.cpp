// The routes joined to the program at start-up: route objects from
// createItinerary, the route line drawing into them, the project model's
// route entries, the globe's route entries and the globe's instancing flag.
#include "globe/routes/routes_program.h"

#include "globe/earth.h"
#include "globe/scene.h"
#include "maps/routeline/routeline.h"
#include "project/project.h"
#include "scene/routes/itinerary.h"
#include "tests/maps/route_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A scene object that is not a route.
class Marker : public KST::Object {
public:
    Marker() : KST::Object(nullptr) {}
    void update() override {}
};

TEST(RoutesProgram, OneCallJoinsTheRoutesToTheProgram) {
    ProjectServices services{};
    KST::installRoutes(services);
    ASSERT_TRUE(services.buildItineraryStyle && services.releaseItineraryStyle && services.setControlPoint &&
                services.clearCurve && services.invalidateRouteGeometry && services.invalidateAllRouteGeometry);
    struct Case {
        bool instancing;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        // Route objects and styles follow what the globe found of the driver.
        KST::instancedDrawingAvailable = c.instancing;
        std::unique_ptr<KST::Object> object(KST::createItinerary(nullptr));
        auto* route = dynamic_cast<KST::Itinerary*>(object.get());
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(KST::hardwareInstancing, c.instancing);
        ASSERT_TRUE(KST::earthServices.isRoute);
        EXPECT_TRUE(KST::earthServices.isRoute(route));
        Marker other;
        EXPECT_FALSE(KST::earthServices.isRoute(&other));

        // The project model reaches the route object.
        services.setControlPoint(route, 0, 45, 10, 1, 1.0f);
        EXPECT_EQ(route->getControlPointCount(), 1);
        // The route line draws into it.
        kst_test::meridianRoute(0, 10);
        routeLineSettings.lineLodMaxLevel = 0;  // every point
        RouteStyleDesc desc{};
        desc.profileSides = 1;
        desc.styleId = c.instancing ? 1 : 2;
        osg::Node* style = services.buildItineraryStyle(desc, c.instancing ? 1 : 2);
        ASSERT_NE(style, nullptr);
        for (auto& s : travelStyles) s = style;
        sampleRoutePath();
        buildRouteLinePoints();
        trackTime[0] = 10000;
        buildRouteCurve(route, 0, 10000, 0);
        EXPECT_GT(route->getCurvePointCount(), 100);
        services.clearCurve(route);
        EXPECT_EQ(route->getCurvePointCount(), 0);
        for (auto& s : travelStyles) s = nullptr;
        EXPECT_EQ(services.releaseItineraryStyle(style), 1);
        services.invalidateAllRouteGeometry();
        EXPECT_EQ(routePathSampled[0], 0);
    }
    KST::instancedDrawingAvailable = true;
    KST::hardwareInstancing = true;
}

}  // namespace
