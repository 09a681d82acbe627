// Horizon test, the head object in force, hiding, particle restarts and
// position invalidation.
#include "posing_fixture.h"

#include <cmath>

namespace {

// Puts a route of `kinds.size()` waypoints at times 0, 20000/(n-1), ... with those head-object kinds.
void routeWithHeadKinds(int slot, const std::vector<int16_t>& kinds) {
    std::vector<TrackPoint> pts;
    const int n = int(kinds.size());
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? 20000.0 * i / (n - 1) : 0.0;
        pts.push_back({t, t, double(i), 0.0});
    }
    setTrack(slot, pts);
    for (int i = 0; i < n; ++i) wp(slot, i).headObjectKind = kinds[size_t(i)];
}

}  // namespace

TEST_F(PosingTest, HorizonOfACameraOneHundredKilometresHigh) {
    // H = d c + sqrt(d^2 + (d c)^2 + R^2) - R with c = 0: d = sqrt((R + H)^2 - R^2).
    const double R = 6378137.0, H = 100000.0;
    world->focalDistance = std::sqrt((R + H) * (R + H) - R * R);
    world->focalCosine = 0;
    const double limit = 113000.0 * std::sqrt(H / 1000.0);  // 1,130 km
    EXPECT_NEAR(limit, 1130000.0, 1e-6);
    struct Case {
        double km;
        bool within;
    };
    for (const Case& c : {Case{1129, true}, Case{1131, false}, Case{10, true}}) {
        fake(1).lat = 0;
        fake(1).lon = c.km * 1000.0 / (R * 3.141592653589793 / 180);
        EXPECT_EQ(isWithinHorizon(fakeObject(1)), c.within) << c.km << " km";
    }
    world->distancesKnown = false;  // without a globe nothing is hidden by the horizon
    EXPECT_TRUE(isWithinHorizon(fakeObject(1)));
}

TEST_F(PosingTest, HeadObjectInForce) {
    struct Case {
        const char* name;
        std::vector<int16_t> kinds;  // waypoints at 0, 20000/(n-1), ...
        int32_t sequence, phase, secondHalf, stopIndex, fadeOut;
        double time;
        int32_t expected;
    };
    const Case cases[] = {
        {"no waypoints", {}, 1, 1, 0, 0, 0, 100, -1},
        {"first waypoint a model, at time 0", {1, 0, 0}, 1, 1, 0, 0, 0, 0, 0},
        {"first waypoint, standing at it", {1, 0, 0}, 1, 0, 0, 0, 0, 0, 0},
        {"kinds 0 and 3 continue", {2, 3, 0, 0}, 1, 1, 0, 0, 0, 15000, 0},
        {"off switches it off", {1, 4, 0}, 1, 1, 0, 0, 0, 15000, -1},
        {"off waits for a running fade-out", {1, 4, 0}, 1, 3, 0, 1, 1, 15000, 0},
        {"a new object waits for the second half of the stay", {1, 2, 0}, 1, 0, 0, 1, 0, 10000, 0},
        {"and takes over in it", {1, 2, 0}, 1, 0, 1, 1, 0, 10000, 1},
        {"or while departing", {1, 2, 0}, 1, 2, 0, 1, 0, 10000, 1},
        {"a stopover not being handled", {1, 2, 0}, 1, 1, 0, 2, 0, 10000, 1},
        {"in the editor the whole route counts", {1, 0, 2}, 0, 1, 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routeWithHeadKinds(0, c.kinds);
        FramePose& fp = framePose();
        fp.sequenceRenderActive = c.sequence;
        fp.routeHeadPhase = c.phase;
        fp.staySecondHalf = c.secondHalf;
        fp.currentStopIndex = c.stopIndex;
        fp.fadeOutState = c.fadeOut;
        EXPECT_EQ(activeModelWaypointAt(c.time), c.expected);
    }
    projectHeader.currentSlot = kCameraSlot;
    EXPECT_EQ(activeModelWaypointAt(0), -1);
}

// A point's page asks for the head object in force at the point's own time: the frame posed
// last (its stopover, the head's phase there, a fade-out) changes nothing.
TEST_F(PosingTest, HeadObjectOfAPointWhateverFrameWasPosedLast) {
    struct Case {
        const char* name;
        std::vector<int16_t> kinds;  // waypoints at 0, 10000, 20000
        double time;
        int32_t expected;
    };
    const Case cases[] = {
        {"a new object at the point", {1, 2, 0}, 10000, 1},
        {"the point continues the earlier one", {1, 0, 0}, 10000, 0},
        {"a later point's object is not in force yet", {1, 0, 2}, 10000, 0},
        {"off at the point", {1, 4, 0}, 10000, -1},
        {"the route's end", {0, 0, 1}, 20000, 2},
    };
    struct Stand {
        int32_t sequence, phase, secondHalf, stopIndex, fadeOut;
    };
    // Travelling to, arriving at and in the first half of the stay at each point, in the
    // editor and while a sequence renders, a fade-out running.
    const Stand stands[] = {{0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 3, 0, 1, 1}, {1, 0, 0, 1, 0},
                            {1, 1, 0, 2, 0}, {1, 0, 1, 2, 1}, {0, 3, 0, 2, 1}};
    for (const Case& c : cases)
        for (const Stand& s : stands) {
            SCOPED_TRACE(std::string(c.name) + ", stand at stop " + std::to_string(s.stopIndex) + " phase " +
                         std::to_string(s.phase));
            routeWithHeadKinds(0, c.kinds);
            FramePose& fp = framePose();
            fp.sequenceRenderActive = s.sequence;
            fp.routeHeadPhase = s.phase;
            fp.staySecondHalf = s.secondHalf;
            fp.currentStopIndex = s.stopIndex;
            fp.fadeOutState = s.fadeOut;
            EXPECT_EQ(headObjectWaypointAt(c.time), c.expected);
        }
    projectHeader.currentSlot = kCameraSlot;
    EXPECT_EQ(headObjectWaypointAt(0), -1);
}

TEST_F(PosingTest, HidingParticlesAndInvalidation) {
    routeWithHeadKinds(0, {1, 2, 3, 1});
    for (int i = 0; i < 4; ++i) headObjectNodes[i] = fakeObject(i);
    hideInactiveHeadObjects(3);
    EXPECT_FALSE(fake(0).visible);
    EXPECT_FALSE(fake(0).pickable);
    EXPECT_FALSE(fake(0).particlesRun);
    EXPECT_EQ(fake(0).particleResets, 1);
    EXPECT_FALSE(fake(1).visible);
    EXPECT_EQ(fake(1).particleResets, 0) << "pictures have no particles";
    EXPECT_EQ(fake(2).calls, 0) << "kind 3 has no object of its own";
    EXPECT_TRUE(fake(3).visible);
    hideInactiveHeadObjects(-1);
    EXPECT_FALSE(fake(3).visible);

    // Particle restarts reach every model: free models, stopover models, head models.
    installFakeWorld();
    routeWithHeadKinds(2, {1, 2});
    wp(2, 0).stopoverObjectKind = 1;
    wp(2, 1).stopoverObjectKind = 2;
    headObjectNodes[2 * kMaxTrackPoints + 0] = fakeObject(10);
    headObjectNodes[2 * kMaxTrackPoints + 1] = fakeObject(11);
    stopoverObjectNodes[2 * kMaxTrackPoints + 0] = fakeObject(12);
    stopoverObjectNodes[2 * kMaxTrackPoints + 1] = fakeObject(13);
    projectHeader.freeObjectCount = 2;
    freeObjectRecords[0].objectKind = 0;
    freeObjectRecords[1].objectKind = 1;
    FreeObjectSceneNodes[0] = fakeObject(14);
    FreeObjectSceneNodes[1] = fakeObject(15);
    resetParticleSystems();
    for (int i : {10, 12, 14}) EXPECT_EQ(fake(i).particleResets, 1) << i;
    for (int i : {11, 13, 15}) EXPECT_EQ(fake(i).particleResets, 0) << i;

    projectHeader.freeTextCount = 1;
    FreeTextSceneNodes[0] = fakeObject(16);
    textNodes[2 * kMaxTrackPoints + 1] = fakeObject(17);
    projectHeader.freeObjectCount = 30000;  // a count beyond the table is read as the table
    invalidateObjectPositions();
    for (int i = 10; i <= 17; ++i) EXPECT_EQ(fake(i).invalidations, 1) << i;
}

TEST_F(PosingTest, SerialIndexAgreesWithTheProjectsSearch) {
    // Three full routes (7,500 waypoints), one serial given twice, one route not in use.
    std::vector<TrackPoint> pts(kMaxTrackPoints);
    for (int i = 0; i < kMaxTrackPoints; ++i) pts[size_t(i)] = {20000.0 * i / (kMaxTrackPoints - 1), 0, 0, 0};
    for (int r : {0, 3, 7}) {
        setTrack(r, pts);
        markRouteInUse(r);
    }
    for (int i = 0; i < kMaxTrackPoints; ++i) wp(7, i).serial = 1000000 + 7 * i;  // spread serials
    wp(7, 5).serial = 300 + 17;  // also waypoint 17 of route 3: the first route wins
    setTrack(5, {{0, 0, 0, 0}});
    wp(5, 0).serial = 424242;    // route 5 has no route object: not found
    pose::buildSerialIndex();
    for (int32_t serial : {0, 2499, 317, 300 + 2499, 1000000 + 7 * 2499, 424242, -1, 99999999}) {
        int route = -1, index = -1;
        const bool found = pose::lookUpSerial(serial, &route, &index);
        EXPECT_EQ(found ? index : -1, findWaypointIndexBySerial(serial)) << serial;
        EXPECT_EQ(found ? route : -1, findRouteIndexBySerial(serial)) << serial;
    }
}
