// Route edits: an appended, inserted, moved or deleted waypoint is written to
// the project's keys and then to the route object's control points, which
// copy the keys, the same way for the click, the press on the line, the drag,
// the Delete key and the places browser. The sampled route is the program's
// (maps/routeline), wired as the program wires it.
#include "editor/route_edit.h"

#include "editor/route_objects.h"
#include "maps/routeline/routeline.h"
#include "project/project.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace scene_edit_test;

namespace {

constexpr int kRoute = 1;
using Route = std::vector<std::pair<double, double>>;   // (longitude, latitude) of each waypoint

class RouteEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        services = &installFakeServices();
        resetProjectForTest(25.0);
        installFakeGlobe();
        useSampledRoute();
        projectHeader.currentSlot = kRoute;
        undoDepth = 0;
    }
    void TearDown() override {
        deleteAllRouteObjects();
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
        routeLineSettings.smoothRoutePath = 1;
        invalidateAllRouteGeometry();
        undoDepth = 0;
    }
    // The sampled route of maps/routeline behind the services, as the program
    // wires them, sampled along the key channels.
    void useSampledRoute() {
        routeLineSettings.smoothRoutePath = 0;
        invalidateAllRouteGeometry();
        SceneEditServices s = sceneEditServices();
        s.routePathValid = [] { return routePathSampled[kRoute] == 1; };
        s.sampleRoutePath = &sampleRoutePath;
        s.routePathSample = [](int i, double* lat, double* lon) {
            const auto& path = routeSampledPaths[kRoute].headPath;
            if (i < 0 || size_t(i) >= path.size()) return false;
            *lat = path[size_t(i)].latitude;
            *lon = path[size_t(i)].longitude;
            return true;
        };
        setSceneEditServices(s);
        ProjectServices p = projectServices();
        p.invalidateRouteGeometry = [] {
            log("invalidateRouteGeometry");
            invalidateRouteGeometry();
        };
        setProjectServices(p);
    }
    // A fresh project whose current route runs through the points, made as the
    // click on the globe makes it, its tracks computed and its route sampled.
    void makeRoute(const Route& points) {
        deleteAllRouteObjects();
        resetProjectForTest(25.0);
        projectHeader.currentSlot = kRoute;
        ASSERT_NE(createRouteObject(points[0].first, points[0].second, 0), nullptr);
        for (size_t i = 1; i < points.size(); ++i)
            ASSERT_EQ(appendRouteWaypoint(points[i].first, points[i].second, 0), int(i));
        applyRouteStages();
        recalculateAllTracks();
        sampleRoutePath();
        services->calls.clear();
        globe().calls.clear();
        undoDepth = 0;
    }
    int newestUndo() const { return undoDepth > 0 ? undoRecords[undoDepth - 1].code : -1; }
    // Keys, control points and the sampled route tell one route: each control
    // point is its waypoint's keys, neighbours lie within half a turn, an edit
    // left no old sampled route standing, and the route sampled afresh passes
    // every waypoint from the first to the last.
    void expectOneRoute(bool edited) {
        const int n = trackCount(kRoute);
        const FakeRoute& object = *fakeOf(kRoute);
        ASSERT_EQ(object.points.size(), size_t(n));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("waypoint " + std::to_string(i));
            EXPECT_DOUBLE_EQ(object.points[size_t(i)].lat, storedLatitude(i));
            EXPECT_DOUBLE_EQ(object.points[size_t(i)].lon, storedLongitude(i));
            if (i > 0) { EXPECT_LT(std::fabs(storedLongitude(i) - storedLongitude(i - 1)), 180.0); }
        }
        if (edited) { EXPECT_NE(routePathSampled[kRoute], 1) << "the old sampled route still stands"; }
        if (n < 2) return;
        sampleRoutePath();
        const std::vector<RouteHeadSample>& path = routeSampledPaths[kRoute].headPath;
        EXPECT_NEAR(path[0].longitude, storedLongitude(0), 1e-9);
        EXPECT_NEAR(path[kTrackLength].longitude, storedLongitude(n - 1), 0.01);
        for (int i = 0; i < n; ++i) {
            double nearest = 1e9;
            for (int t = 0; t <= kTrackLength; ++t)
                nearest = std::min(nearest, std::hypot(path[size_t(t)].longitude - storedLongitude(i),
                                                       path[size_t(t)].latitude - storedLatitude(i)));
            EXPECT_LT(nearest, 0.01) << "the sampled route misses waypoint " << i;
        }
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
        {"after a plain waypoint", 0, 10.0, 20.0, 20.0, "setControlPointIcon(1,6)"},
        {"after a stopover", 1, 10.0, 20.0, 20.0, "setControlPointIcon(1,7)"},
        {"east over the date line", 0, 170.0, -170.0, 190.0, "setControlPointIcon(1,6)"},
        {"west over the date line", 0, -170.0, 170.0, -190.0, "setControlPointIcon(1,6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRoute(c.firstLongitude, 45.0);
        // The second waypoint: the route's first point keeps its start icon.
        EXPECT_EQ(appendRouteWaypoint(c.firstLongitude, 45.5, 0), 1);
        EXPECT_EQ(services->count("setControlPointIcon"), 0);
        ASSERT_EQ(fakeOf(kRoute)->points.size(), 2u);
        EXPECT_EQ(fakeOf(kRoute)->points[0].icon, kIconStart);
        trackRecord(kRoute, 1)->pointKind = c.kindBefore;
        EXPECT_EQ(appendRouteWaypoint(c.longitude, 46.0, 1), 2);
        EXPECT_EQ(trackCount(kRoute), 3);
        EXPECT_DOUBLE_EQ(storedLongitude(2), c.stored);
        EXPECT_DOUBLE_EQ(storedLatitude(2), 46.0);
        EXPECT_EQ(trackRecord(kRoute, 2)->pointKind, 1);
        EXPECT_EQ(services->count(c.iconBefore), 1);
        EXPECT_EQ(services->count("setControlPointIcon"), 1);
        // The route object's end point is where the keys say, before anything else draws.
        ASSERT_EQ(fakeOf(kRoute)->points.size(), 3u);
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[2].lat, 46.0);
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[2].lon, c.stored);
        EXPECT_EQ(fakeOf(kRoute)->points[2].icon, kIconEnd);
        EXPECT_EQ(fakeOf(kRoute)->points[0].icon, kIconStart);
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
        // The control point is a copy of the keys; the route's geometry is made again.
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[1].lat, 5.0);
        EXPECT_DOUBLE_EQ(fakeOf(kRoute)->points[1].lon, c.stored);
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

const Route kFour = {{10.0, 45.0}, {20.0, 46.0}, {30.0, 47.0}, {40.0, 48.0}};
const Route kOverTheDateLine = {{170.0, 0.0}, {-170.0, 1.0}, {-150.0, 2.0}};

TEST_F(RouteEditTest, APressOnTheLineInsertsWhereTheSampledRouteRuns) {
    struct Case {
        const char* name;
        const Route& route;
        int segment;   // the press is halfway along the line from this waypoint to the next
    } const cases[] = {
        {"first segment", kFour, 0},
        {"middle segment", kFour, 1},
        {"last segment", kFour, 2},
        {"over the date line", kOverTheDateLine, 0},
        {"after the date line", kOverTheDateLine, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoute(c.route);
        const KeyChannel& keys = trackSlots[kRoute].channels[kChLongitude];
        const int linePoint = int((keys.keys[c.segment].time + keys.keys[c.segment + 1].time) / 2);
        const RouteHeadSample pressed = routeSampledPaths[kRoute].headPath[size_t(linePoint)];
        const int k = c.segment + 1;
        EXPECT_EQ(insertWaypointOnLine(linePoint, 1), k);
        EXPECT_EQ(trackCount(kRoute), int(c.route.size()) + 1);
        EXPECT_DOUBLE_EQ(storedLongitude(k), pressed.longitude);
        EXPECT_DOUBLE_EQ(storedLatitude(k), pressed.latitude);
        EXPECT_EQ(trackRecord(kRoute, k)->pointKind, 1);
        EXPECT_EQ(fakeOf(kRoute)->points[size_t(k)].icon, kIconStopover);
        // The new waypoint is current and selected, its step recorded, the time on it.
        EXPECT_EQ(projectHeader.currentPoint[kRoute], k);
        EXPECT_EQ(fakeOf(kRoute)->selected, k);
        EXPECT_EQ(newestUndo(), kUndoInsertPoint);
        EXPECT_EQ(undoDepth, 1);
        EXPECT_EQ(currentFrame, currentWaypointFrame());
        EXPECT_GT(services->count("regenerateCameraTrack"), 0);
        expectOneRoute(true);
    }
}

TEST_F(RouteEditTest, APressBeyondTheLastWaypointOrOnAFullRouteInsertsNothing) {
    makeRoute(kFour);
    EXPECT_EQ(insertWaypointOnLine(int(kTrackLength), 0), -1);   // no waypoint after the press
    EXPECT_EQ(trackCount(kRoute), 4);
    EXPECT_EQ(undoDepth, 0);
    expectOneRoute(false);
}

TEST_F(RouteEditTest, TheDeleteKeyTakesTheCurrentWaypointOffKeysControlPointsAndSampledRoute) {
    const Route two = {{10.0, 45.0}, {20.0, 46.0}};
    const Route one = {{10.0, 45.0}};
    struct Case {
        const char* name;
        const Route& route;
        int current;         // the waypoint the key deletes
        int left;            // waypoints after the key
        const char* also;    // a call the deletion makes besides the common ones
    } const cases[] = {
        {"middle", kFour, 1, 3, nullptr},
        {"last: the one before becomes the end", kFour, 3, 3, "setControlPointIcon(2,8)"},
        {"the last of two: the lone point has no line", two, 1, 1, "clearCurve"},
        {"over the date line", kOverTheDateLine, 1, 2, nullptr},
        {"first: the start of the route's stage stays", kFour, 0, 4, "showMessage(492,9)"},
        {"only: a lone waypoint stays", one, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoute(c.route);
        projectHeader.currentPoint[kRoute] = c.current;
        deleteWaypointChecked();
        EXPECT_EQ(trackCount(kRoute), c.left);
        if (c.also) { EXPECT_EQ(services->count(c.also), 1); }
        const bool deleted = c.left < int(c.route.size());
        EXPECT_EQ(undoDepth, deleted ? 1 : 0);
        if (deleted) {
            EXPECT_EQ(newestUndo(), kUndoWaypointDeleted);
            EXPECT_EQ(projectHeader.currentPoint[kRoute], c.current - 1);
            EXPECT_EQ(fakeOf(kRoute)->selected, c.current);
            EXPECT_EQ(currentFrame, currentWaypointFrame());
            EXPECT_GT(services->count("regenerateCameraTrack"), 0);
        }
        expectOneRoute(deleted);
    }
}

TEST_F(RouteEditTest, TheFirstWaypointIsInsertedAndDeletedByTheSingleEdits) {
    makeRoute(kOverTheDateLine);
    // A new first waypoint west of the date line continues the old first one's longitude.
    EXPECT_EQ(insertRouteWaypoint(0, -178.0, -1.0, 0), 0);
    EXPECT_DOUBLE_EQ(storedLongitude(0), 182.0);
    EXPECT_EQ(fakeOf(kRoute)->points[0].icon, kIconWaypoint);
    recalculateAllTracks();
    expectOneRoute(true);
    EXPECT_TRUE(deleteRouteWaypoint(0));
    EXPECT_DOUBLE_EQ(storedLongitude(0), 170.0);
    expectOneRoute(true);
    for (int index : {-1, 3}) EXPECT_FALSE(deleteRouteWaypoint(index));
    EXPECT_EQ(insertRouteWaypoint(4, 0.0, 0.0, 0), -1);
    EXPECT_EQ(trackCount(kRoute), 3);
}

TEST_F(RouteEditTest, ADragOverTheDateLineLeavesKeyAndControlPointAgreeing) {
    makeRoute({{175.0, 10.0}, {178.0, 11.0}});
    for (double longitude : {179.5, -179.5, -175.0, 179.0}) {
        SCOPED_TRACE(longitude);
        ASSERT_TRUE(moveRouteWaypoint(kRoute, 1, 12.0, longitude));
        recalculateAllTracks();
        EXPECT_DOUBLE_EQ(storedLongitude(1), longitude < 0 ? longitude + 360.0 : longitude);
        expectOneRoute(true);
    }
}

// The sync after an edit of the keys alone touches only the control points off
// their keys: one point inserted, removed or moved, or, on an object that lost
// its points, every point put back (the last with the end's icon). A waypoint
// put in at the place of its neighbour goes where it was edited.
TEST_F(RouteEditTest, TheSyncTouchesOnlyThePointsOffTheirKeys) {
    static int inserted, appended, moved, removed;
    static SceneEditServices fakes;
    static ProjectServices projectFakes;
    struct Case {
        const char* name;
        void (*editKeys)();
        int editedIndex;
        int inserts, appends, moves, removes;
        int iconsSet;       // setControlPointIcon calls (the point before an appended end)
        int icon0, icon1;   // the icons of the first two points after the sync (-1: not the sync's)
    } const cases[] = {
        {"a waypoint moved", [] { trackSlots[kRoute].channels[kChLatitude].keys[2].value = 30.0; }, 2, 0, 0, 1, 0, 0,
         kIconStart, -1},
        {"a waypoint put in", [] { insertWaypoint(1, 11.0, 5.0, 1); }, 1, 1, 0, 0, 0, 0, kIconStart, kIconStopover},
        {"a waypoint taken out", [] { deleteWaypoint(2); }, 2, 0, 0, 0, 1, 0, kIconStart, -1},
        {"a waypoint put in first at the first one's place", [] { insertWaypoint(0, 10.0, 0.0, 0); }, 0, 1, 0, 0, 0,
         0, kIconWaypoint, kIconStart},
        // The first waypoint of these routes is a stopover: its kind's icon.
        {"every point lost", [] { fakeOf(kRoute)->points.clear(); }, 0, 3, 1, 0, 0, 1, kIconStopover, kIconWaypoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoute({{10.0, 0.0}, {12.0, 1.0}, {14.0, 2.0}, {16.0, 3.0}});
        fakes = sceneEditServices();
        SceneEditServices counting = fakes;
        counting.insertControlPoint = [](KST::Itinerary* r, int i, double lat, double lon, int icon) {
            ++inserted;
            fakes.insertControlPoint(r, i, lat, lon, icon);
        };
        counting.appendControlPoint = [](KST::Itinerary* r, double lat, double lon, int icon) {
            ++appended;
            fakes.appendControlPoint(r, lat, lon, icon);
        };
        counting.moveControlPoint = [](KST::Itinerary* r, int i, double lat, double lon) {
            ++moved;
            fakes.moveControlPoint(r, i, lat, lon);
        };
        setSceneEditServices(counting);
        projectFakes = projectServices();
        ProjectServices countingRemovals = projectFakes;
        countingRemovals.removeControlPoint = [](KST::Itinerary* r, int i) {
            return ++removed, projectFakes.removeControlPoint(r, i);
        };
        setProjectServices(countingRemovals);
        inserted = appended = moved = removed = 0;
        c.editKeys();
        syncRouteControlPoints(kRoute, c.editedIndex);
        EXPECT_EQ(inserted, c.inserts);
        EXPECT_EQ(appended, c.appends);
        EXPECT_EQ(moved, c.moves);
        EXPECT_EQ(removed, c.removes);
        EXPECT_EQ(services->count("setControlPointIcon"), c.iconsSet);
        invalidateAllRouteGeometry();
        recalculateAllTracks();
        expectOneRoute(false);
        EXPECT_EQ(fakeOf(kRoute)->points[0].icon, c.icon0);
        if (c.icon1 >= 0) EXPECT_EQ(fakeOf(kRoute)->points[1].icon, c.icon1);
        setSceneEditServices(fakes);
        setProjectServices(projectFakes);
    }
}

}  // namespace
