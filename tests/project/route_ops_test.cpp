// Route reversal (true to route and mirrored) and route copy or shift.
#include <gtest/gtest.h>

#include "fakes.h"
#include "platform/platform.h"

#include <set>
#include <vector>

namespace {

// Longitude equals the point's index and latitude is half of it, so after a reversal or a copy the
// coordinate tells which original point is at a place.
std::vector<std::pair<double, double>> line(int n) {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) p.push_back({double(i), double(i) / 2});
    return p;
}

class RouteOps : public ::testing::Test {
protected:
    void SetUp() override {
        log = &installFakeServices();
        resetProjectForTest();
    }
    // Reads the key value directly and does not check that the point exists.
    double lon(int route, int i) { return trackSlots[route].channels[kChLongitude].keys[i].value; }
    ServiceLog* log;
};

// What belongs to a waypoint moves with it, including its serial, text and scene node. The eases
// are swapped as well, because arriving becomes leaving when the route is travelled the other way.
TEST_F(RouteOps, TrueToRouteReversesPointsAndSwapsEases) {
    makeRoute(0, line(3));
    // Gives the keys real times first; without it the check for 20000 at point 0 would not show
    // that a key moves together with its old time.
    recalculateAllTracks();
    WaypointRecord* r0 = trackRecord(0, 0);
    r0->easeIn = 30;
    r0->easeOut = 70;
    r0->stay = 12;
    r0->hasText = 1;
    copyText16(r0->textLines[0], 41, u"Start");
    textNodes[0] = fakeObject(4);
    const int serial0 = r0->serial;
    trackRecord(0, 2)->year = 1999;   // the sun date does not move
    reverseRoute(0);
    EXPECT_EQ(lon(0, 0), 2);
    EXPECT_EQ(lon(0, 2), 0);
    EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[0].time, 20000);   // until recalculated
    const WaypointRecord* n2 = trackRecord(0, 2);
    EXPECT_EQ(n2->easeIn, 70);
    EXPECT_EQ(n2->easeOut, 30);
    EXPECT_EQ(n2->stay, 12);
    EXPECT_EQ(n2->serial, serial0);
    EXPECT_EQ(n2->hasText, 1);
    EXPECT_EQ(std::u16string(n2->textLines[0]), u"Start");
    EXPECT_EQ(textNodes[2], fakeObject(4));
    // The node must leave its old place; otherwise two points would refer to the same scene
    // object.
    EXPECT_EQ(textNodes[0], nullptr);
    EXPECT_EQ(trackRecord(0, 2)->year, 1999);
    EXPECT_EQ(log->count("setCurrentObject(null)"), 1);
    EXPECT_EQ(log->count("setHighlightedObject(null)"), 1);
}

// A head object applies from its point onwards to the next one that is set, so on reversal it
// moves to the other end of that stretch. With objects on points 0 and 1 of three, old 1 covers
// the stretch 1 to 2, which is now travelled first and starts at new point 0; old 0 covers 0 to 1,
// which now starts at new point 1.
TEST_F(RouteOps, HeadObjectsMoveToTheStartOfTheirSegment) {
    struct Case { std::vector<int> definedAt; std::vector<int> expectedFrom; };   // -1: none
    const Case cases[] = {
        {{0}, {0, -1, -1}},        // the first point's head object goes to the new first point
        {{0, 1}, {1, 0, -1}},      // new 0 gets old 1's, new 1 old 0's
        {{1}, {1, -1, -1}},        // and is not left behind at its old place
        {{2}, {2, -1, -1}},        // the old last point's goes to the new first point
    };
    for (const Case& c : cases) {
        resetProjectForTest();
        makeRoute(0, line(3));
        for (int p : c.definedAt) {
            trackRecord(0, p)->headObjectKind = 1;
            // Option, size and node are numbered by their old point, so the loop below can prove
            // that all three came from the same place and were not mixed.
            trackRecord(0, p)->headOption892 = int16_t(100 + p);
            trackSlots[0].channels[kChHeadSize].keys[p].value = 200 + p;
            headObjectNodes[p] = fakeObject(10 + p);
        }
        reverseRoute(0);
        for (int i = 0; i < 3; ++i) {
            const int from = c.expectedFrom[i];
            const WaypointRecord* r = trackRecord(0, i);
            if (from < 0) {
                EXPECT_EQ(r->headObjectKind, 0) << i;
                // Where no head object is expected only the kind counts; the other fields are not
                // checked.
                continue;
            }
            EXPECT_EQ(r->headObjectKind, 1) << i;
            EXPECT_EQ(r->headOption892, 100 + from) << i;
            EXPECT_EQ(trackSlots[0].channels[kChHeadSize].keys[i].value, 200 + from) << i;
            EXPECT_EQ(headObjectNodes[i], fakeObject(10 + from)) << i;
        }
    }
}

// The line section set at old point 1 runs to the end, point 3. Reversed, that stretch begins at
// new point 0, so switch, slot and transport category all arrive there and the old place is
// switched off.
TEST_F(RouteOps, LineSectionsMoveLikeHeadObjects) {
    makeRoute(0, line(4));
    trackRecord(0, 1)->lineSwitch = 1;
    trackRecord(0, 1)->routeLineSlot = 7;
    trackRecord(0, 1)->transportCategory = 6;
    reverseRoute(0);
    EXPECT_EQ(trackRecord(0, 0)->lineSwitch, 1);
    EXPECT_EQ(trackRecord(0, 0)->routeLineSlot, 7);
    EXPECT_EQ(trackRecord(0, 0)->transportCategory, 6);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(trackRecord(0, i)->lineSwitch, 0) << i;
}

// With last point 10, each new start is 10 minus an old one, taken from the back: 10 - 5 = 5 and
// 10 - 2 = 8. The durations change places within the three stages in use, and the current stage
// becomes 2, the last one.
TEST_F(RouteOps, StagesAreMirrored) {
    makeRoute(0, line(11));
    const int16_t starts[4] = {0, 2, 5, 10};
    for (int i = 0; i < 4; ++i) projectHeader.stageStart[0][i] = starts[i];
    projectHeader.stageCount[0] = 3;
    projectHeader.stageDuration[0][0] = 10;
    projectHeader.stageDuration[0][2] = 30;
    projectHeader.stageDuration[0][3] = 99;   // beyond the count: untouched
    reverseRoute(0);
    const int16_t mirrored[4] = {0, 5, 8, 10};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(projectHeader.stageStart[0][i], mirrored[i]) << i;
    EXPECT_EQ(projectHeader.stageDuration[0][0], 30);
    EXPECT_EQ(projectHeader.stageDuration[0][2], 10);
    EXPECT_EQ(projectHeader.stageDuration[0][3], 99);
    EXPECT_EQ(projectHeader.currentStage[0], 2);
}

// A route with n stages has n + 1 starts, so at 200 stages the start table is filled to its last
// entry, 200, while durations end at 199. Evenly spaced starts look the same after mirroring, so a
// changed one points to an index error.
TEST_F(RouteOps, FullStageTableReversesWithinItsBounds) {
    makeRoute(0, line(201));
    projectHeader.stageCount[0] = 200;
    for (int i = 0; i <= 200; ++i) {
        projectHeader.stageStart[0][i] = int16_t(i);
        // The index is held at 199, because i also runs to 200 for the starts; the last pass just
        // writes the same value again.
        projectHeader.stageDuration[0][i < 200 ? i : 199] = int16_t(i < 200 ? i : 199);
    }
    // The first start of route 1 lies directly behind the last start of route 0, so writing one
    // entry too far would show here.
    const int16_t nextField = projectHeader.stageStart[1][0];
    reverseRoute(0);
    EXPECT_EQ(projectHeader.stageDuration[0][0], 199);
    EXPECT_EQ(projectHeader.stageDuration[0][199], 0);
    EXPECT_EQ(projectHeader.stageStart[0][199], 199);
    EXPECT_EQ(projectHeader.stageStart[0][200], 200);
    EXPECT_EQ(projectHeader.stageStart[1][0], nextField);
    EXPECT_EQ(projectHeader.stageCount[1], 1);
}

// Mode 1 turns only the geography round. Coordinates are exchanged, so point 0 gets longitude 3
// and latitude 1.5, while stay, head size and stage starts keep their places. True to route, the
// start of 2 would have become 3 - 2 = 1.
TEST_F(RouteOps, MirroredKeepsRecordsAndStages) {
    makeRoute(0, line(4));
    trackRecord(0, 0)->stay = 5;
    trackSlots[0].channels[kChHeadSize].keys[0].value = 42;
    projectHeader.stageStart[0][1] = 2;
    projectHeader.stageStart[0][2] = 3;
    projectHeader.stageCount[0] = 2;
    reverseRoute(1);
    EXPECT_EQ(lon(0, 0), 3);
    EXPECT_EQ(trackSlots[0].channels[kChViewLatitude].keys[0].value, 1.5);
    EXPECT_EQ(trackRecord(0, 0)->stay, 5);
    EXPECT_EQ(trackSlots[0].channels[kChHeadSize].keys[0].value, 42);
    EXPECT_EQ(projectHeader.stageStart[0][1], 2);
    EXPECT_EQ(projectHeader.currentStage[0], 1);
}

// Without a scene object for the source route both operations must return before they change
// anything or call a service.
TEST_F(RouteOps, NothingWithoutARouteObject) {
    makeRoute(0, line(3));
    routeObjects[0] = nullptr;
    // Set-up has already logged calls, so the log must be empty before the check that nothing was
    // called.
    log->calls.clear();
    reverseRoute(0);
    EXPECT_EQ(lon(0, 0), 0);
    copyRoute(0, 1, 0, 1, 1, 1);
    EXPECT_EQ(trackCount(1), 0);
    EXPECT_TRUE(log->calls.empty());
}

// With the last three arguments at 0 no head objects, stopover objects or texts come along, but
// coordinates, stays, legs and the stage table do. The source is left as it was.
TEST_F(RouteOps, CopyWithoutObjectsKeepsGeographyAndTiming) {
    makeRoute(2, line(4));
    for (int i = 0; i < 4; ++i) {
        WaypointRecord* r = trackRecord(2, i);
        r->headObjectKind = 1;
        r->stopoverObjectKind = 2;
        r->hasText = 1;
        r->stay = int16_t(10 * i);
        r->legDuration = 40 + i;
    }
    // Nodes of all routes share one array, indexed by route times kMaxTrackPoints plus the point.
    // The source has a node here, so the null checks on route 5 show that it was not passed on.
    headObjectNodes[2 * kMaxTrackPoints + 1] = fakeObject(1);
    projectHeader.stageCount[2] = 2;
    projectHeader.stageStart[2][1] = 2;
    copyText16(projectHeader.stageName[2][1], 32, u"Alps");
    log->calls.clear();
    copyRoute(2, 5, 0, 0, 0, 0);
    ASSERT_EQ(trackCount(5), 4);
    // A set drops duplicates, so eight entries for two routes of four points mean that no serial
    // is used twice.
    std::set<int> serials;
    for (int r = 0; r < kRouteCount; ++r)
        for (int i = 0; i < trackCount(r); ++i) serials.insert(trackRecord(r, i)->serial);
    EXPECT_EQ(serials.size(), 8u);   // the copy has fresh serials
    for (int i = 0; i < 4; ++i) {
        const WaypointRecord* r = trackRecord(5, i);
        EXPECT_EQ(r->headObjectKind, 0);
        EXPECT_EQ(r->stopoverObjectKind, 0);
        EXPECT_EQ(r->hasText, 0);
        EXPECT_EQ(r->stay, 10 * i);
        EXPECT_EQ(r->legDuration, 40 + i);
        EXPECT_EQ(lon(5, i), i);
        EXPECT_EQ(headObjectNodes[5 * kMaxTrackPoints + i], nullptr);
    }
    EXPECT_EQ(projectHeader.routeInUse[5], 1);
    EXPECT_EQ(projectHeader.stageCount[5], 2);
    EXPECT_EQ(projectHeader.stageStart[5][1], 2);
    EXPECT_EQ(std::u16string(projectHeader.stageName[5][1]), u"Alps");
    EXPECT_EQ(log->count("rebuildRouteObject(5)"), 1);
    EXPECT_EQ(log->count("buildRouteSceneObjects(5)"), 1);
    EXPECT_EQ(log->count("deleteCurrentRouteObject"), 0);
    EXPECT_EQ(trackCount(2), 4);
}

// A copy needs slots of its own, since otherwise changing the line of one route would change the
// other as well. A shift moves the only user of the slot, so the slot number stays.
TEST_F(RouteOps, CopyGivesLineSectionsTheirOwnSlotsShiftKeepsThem) {
    makeRoute(0, line(3));
    const int slot = allocRouteLineSlot();
    projectHeader.colour1[slot] = 0xFF123456;
    trackRecord(0, 0)->lineSwitch = 1;
    trackRecord(0, 0)->routeLineSlot = uint16_t(slot);
    copyRoute(0, 1, 0, 1, 1, 1);
    const int copied = trackRecord(1, 0)->routeLineSlot;
    EXPECT_NE(copied, slot);
    EXPECT_EQ(projectHeader.colour1[copied], 0xFF123456u);
    EXPECT_EQ(log->count("buildItineraryStyle"), 20);   // its visuals were rebuilt: ten routes, two styles
    // The shift has to delete the source route's object along the way, so an unrelated slot is
    // made current to check that the selection is restored.
    projectHeader.currentSlot = 3;
    // Read before the shift, because afterwards the point belongs to route 2.
    const int serial = trackRecord(0, 1)->serial;
    copyRoute(0, 2, 1, 1, 1, 1);
    EXPECT_EQ(trackRecord(2, 0)->routeLineSlot, slot);
    EXPECT_EQ(trackRecord(2, 1)->serial, serial);   // a shift keeps the serials
    // The log still includes the earlier copy, so a count of one also shows that copying deleted
    // nothing.
    EXPECT_EQ(log->count("deleteCurrentRouteObject"), 1);
    EXPECT_EQ(projectHeader.currentSlot, 3);
    EXPECT_EQ(projectHeader.currentPoint[0], 0);
}

}  // namespace
