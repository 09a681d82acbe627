// Route edits: an appended or moved waypoint is written to the project's keys
// and then to the route object's control points, the same way for the click,
// the drag and the places browser.
#include "editor/route_edit.h"

#include "editor/route_objects.h"
#include "project/project.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"

#include <gtest/gtest.h>

#include <string>

using namespace scene_edit_test;

namespace {

constexpr int kRoute = 1;

class RouteEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        services = &installFakeServices();
        resetProjectForTest(25.0);
        installFakeGlobe();
        projectHeader.currentSlot = kRoute;
    }
    void TearDown() override {
        deleteAllRouteObjects();
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
    // The current route started at (longitude, latitude), the logs emptied.
    void startRoute(double longitude, double latitude) {
        ASSERT_NE(createRouteObject(longitude, latitude, 0), nullptr);
        services->calls.clear();
        globe().calls.clear();
    }
    double storedLongitude(int index) const { return trackSlots[kRoute].channels[kChLongitude].keys[index].value; }
    double storedLatitude(int index) const { return trackSlots[kRoute].channels[kChLatitude].keys[index].value; }

    ServiceLog* services = nullptr;
};

TEST_F(RouteEditTest, AnAppendedWaypointEndsTheRouteAndItsObject) {
    struct Case {
        const char* name;
        uint16_t kindBefore;           // pointKind of the waypoint before the new one
        double firstLongitude, longitude, stored;
        const char* iconBefore;        // the icon the waypoint before gets
    } const cases[] = {
        {"after a plain waypoint", 0, 10.0, 20.0, 20.0, "setControlPointIcon(0,6)"},
        {"after a stopover", 1, 10.0, 20.0, 20.0, "setControlPointIcon(0,7)"},
        {"east over the date line", 0, 170.0, -170.0, 190.0, "setControlPointIcon(0,6)"},
        {"west over the date line", 0, -170.0, 170.0, -190.0, "setControlPointIcon(0,6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRoute(c.firstLongitude, 45.0);
        trackRecord(kRoute, 0)->pointKind = c.kindBefore;
        EXPECT_EQ(appendRouteWaypoint(c.longitude, 46.0, 1), 1);
        EXPECT_EQ(trackCount(kRoute), 2);
        EXPECT_DOUBLE_EQ(storedLongitude(1), c.stored);
        EXPECT_DOUBLE_EQ(storedLatitude(1), 46.0);
        EXPECT_EQ(trackRecord(kRoute, 1)->pointKind, 1);
        EXPECT_EQ(services->count(c.iconBefore), 1);
        // The route object gets the end point where the user put it, before anything else draws.
        ASSERT_EQ(fakeOf(kRoute)->points.size(), 2u);
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[1].lat, 46.0);
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[1].lon, c.longitude);
        EXPECT_EQ(fakeOf(kRoute)->points[1].icon, kIconEnd);
        deleteAllRouteObjects();
    }
}

TEST_F(RouteEditTest, NothingIsAppendedToARouteNotStartedOrFull) {
    EXPECT_EQ(appendRouteWaypoint(5.0, 6.0, 0), -1);   // no waypoint yet: the route is started instead
    EXPECT_EQ(trackCount(kRoute), 0);
    startRoute(0.0, 0.0);
    for (int i = 1; i < kMaxTrackPoints; ++i) ASSERT_EQ(appendRouteWaypoint(0.01 * i, 0.0, 0), i);
    const size_t points = fakeOf(kRoute)->points.size();
    services->calls.clear();
    EXPECT_EQ(appendRouteWaypoint(30.0, 0.0, 0), -1);
    EXPECT_EQ(trackCount(kRoute), kMaxTrackPoints);
    EXPECT_EQ(fakeOf(kRoute)->points.size(), points);
    EXPECT_TRUE(services->calls.empty());
}

TEST_F(RouteEditTest, AMovedWaypointContinuesThePreviousLongitude) {
    struct Case {
        const char* name;
        double previous, longitude, stored;
    } const cases[] = {
        {"near", 10.0, 12.0, 12.0},
        {"east over the date line", 170.0, -170.0, 190.0},
        {"west over the date line", -170.0, 170.0, -190.0},
        {"after a turn and a half west", -530.0, 170.0, -550.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRoute(c.previous, 45.0);
        ASSERT_EQ(appendRouteWaypoint(c.previous, 45.0, 0), 1);
        trackSlots[kRoute].channels[kChLongitude].keys[0].value = c.previous;   // a route wound round the globe
        globe().calls.clear();
        EXPECT_TRUE(moveRouteWaypoint(kRoute, 1, 5.0, c.longitude));
        EXPECT_DOUBLE_EQ(storedLongitude(1), c.stored);
        EXPECT_DOUBLE_EQ(storedLatitude(1), 5.0);
        // The control point takes the position as given; the route's geometry is made again.
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[1].lat, 5.0);
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[1].lon, c.longitude);
        EXPECT_EQ(globe().count("invalidateRouteGeometry"), 1);
        deleteAllRouteObjects();
    }
}

TEST_F(RouteEditTest, TheFirstWaypointMovesAsGivenAndNoOtherIsInvented) {
    startRoute(170.0, 45.0);
    EXPECT_TRUE(moveRouteWaypoint(kRoute, 0, 1.0, -170.0));
    EXPECT_DOUBLE_EQ(storedLongitude(0), -170.0);
    EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[0].lon, -170.0);
    globe().calls.clear();
    for (int index : {-1, 1}) EXPECT_FALSE(moveRouteWaypoint(kRoute, index, 2.0, 3.0));
    for (int route : {-1, kRouteCount}) EXPECT_FALSE(moveRouteWaypoint(route, 0, 2.0, 3.0));
    EXPECT_DOUBLE_EQ(storedLatitude(0), 1.0);
    EXPECT_TRUE(globe().calls.empty());
}

}  // namespace
