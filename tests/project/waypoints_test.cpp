// Waypoint editing: insert, append (longitude continuity, GPS import curve
// choice), delete, search by serial, and the per-point table invariant.
#include <gtest/gtest.h>

#include "fakes.h"

namespace {

// Every slot: 15 equal counts, records exactly below the count.
void expectTrackInvariant() {
    // Checks every slot, the camera's included, taking channel 0 as the reference for the other
    // channels. The records form one flat table, so point i of slot s sits at s * kMaxTrackPoints
    // + i, and entries past the count must be null. A failed ASSERT leaves only this helper; the
    // calling test carries on.
    for (int s = 0; s < kTrackSlotCount; ++s) {
        const int n = trackSlots[s].channels[0].count;
        for (const KeyChannel& ch : trackSlots[s].channels) ASSERT_EQ(ch.count, n) << "slot " << s;
        for (int i = 0; i < kMaxTrackPoints; ++i)
            ASSERT_EQ(waypointRecords[s * kMaxTrackPoints + i] != nullptr, i < n) << "slot " << s << " point " << i;
    }
}

class Waypoints : public ::testing::Test {
protected:
    // The fakes and the empty project are set up again for each test, so counts in the log and
    // serial numbers start afresh.
    void SetUp() override {
        log = &installFakeServices();
        resetProjectForTest();
    }
    ServiceLog* log;
};

TEST_F(Waypoints, InsertAtZeroMakesTheFirstPoint) {
    makeRoute(0, {{10, 50}, {11, 51}});
    // Read before the insertion, because the same record is expected at index 2 afterwards: points
    // move, but their serials stay with them.
    const int serial1 = trackRecord(0, 1)->serial;
    ASSERT_EQ(insertWaypoint(0, 5, 45, 1), 1);
    EXPECT_EQ(trackCount(0), 3);
    EXPECT_EQ(projectHeader.currentPoint[0], 0);
    const KeyChannel* ch = trackSlots[0].channels;
    // The old points shift up by one in each channel, so longitude 10 moves to index 1 and
    // latitude 51 to index 2.
    EXPECT_EQ(ch[kChLongitude].keys[0].value, 5);
    EXPECT_EQ(ch[kChLongitude].keys[1].value, 10);   // old first point, keys unchanged
    EXPECT_EQ(ch[kChLatitude].keys[2].value, 51);
    EXPECT_EQ(trackRecord(0, 2)->serial, serial1);
    const WaypointRecord* r = trackRecord(0, 0);
    EXPECT_EQ(r->pointKind, 1);
    EXPECT_EQ(r->flightAltitude, 100);
    EXPECT_EQ(r->lineOn, 1);
    EXPECT_EQ(r->lineSize, 1000);
    EXPECT_EQ(r->stopoverObjectSize, 100);
    EXPECT_EQ(r->headOption912, 1);
    EXPECT_EQ(r->textOption2146, 1);
    EXPECT_EQ(r->legDuration, 25);
    // Minute 720 is noon, and day 181, counted from 0, is 1 July.
    EXPECT_EQ(r->dayMinute, 720);
    EXPECT_EQ(r->dayOfYear, 181);
    EXPECT_EQ(r->year, 2022);
    EXPECT_EQ(r->serial, 2);   // serials 0 and 1 went to the route's first points
    EXPECT_EQ(projectHeader.nextSerial, 3);
    EXPECT_EQ(ch[kChRange].keys[0].value, 1000000.0);
    EXPECT_EQ(ch[kChRange].keys[0].kind, 3);
    EXPECT_EQ(ch[kChHeadSize].keys[0].value, 100.0);
    // The view longitude starts out at the new point's own longitude.
    EXPECT_EQ(ch[kChViewLongitude].keys[0].value, 5);
    // The log is not cleared after makeRoute, so this count includes the calls made while building
    // the route.
    EXPECT_EQ(log->count("invalidateRouteGeometry"), 3);
    expectTrackInvariant();
}

TEST_F(Waypoints, FullRouteAndEmptyRouteRefuse) {
    EXPECT_EQ(appendWaypoint(1, 1, 0, 0, 0), 0);   // empty route: append refused
    EXPECT_EQ(insertWaypoint(-1, 1, 1, 0), 0);
    // An empty route can only be started by an insertion at 0; after that, appending works until
    // the route is full.
    ASSERT_EQ(insertWaypoint(0, 0, 0, 0), 1);
    for (int i = 1; i < kMaxTrackPoints; ++i) ASSERT_EQ(appendWaypoint(i * 0.01, 0, 0, 0, 0), 1);
    // A refused call must not use up a serial, so the counter is compared before and after.
    const int serial = projectHeader.nextSerial;
    EXPECT_EQ(insertWaypoint(3, 1, 1, 0), 0);
    EXPECT_EQ(appendWaypoint(1, 1, 0, 0, 0), 0);
    EXPECT_EQ(trackCount(0), kMaxTrackPoints);
    EXPECT_EQ(projectHeader.nextSerial, serial);
    expectTrackInvariant();
}

TEST_F(Waypoints, AppendedLongitudeNeverJumpsHalfTheGlobe) {
    struct Case { double previous, appended, stored; };
    // The appended longitude is moved by whole turns until it is nearest to the previous one:
    // after 179, -179 is stored as 181, a step of 2 degrees and not 358. After 541 it takes two
    // turns, -179 + 720 = 541. Stored longitudes may therefore lie outside -180 to 180.
    const Case cases[] = {
        {179, -179, 181}, {541, -179, 541}, {-179, 179, -181}, {10, 20, 20}, {-541, 179, -541}, {359, 0, 360},
    };
    for (const Case& c : cases) {
        resetProjectForTest();
        insertWaypoint(0, c.previous, 0, 0);
        ASSERT_EQ(appendWaypoint(c.appended, 0, 0, 0, 0), 1);
        EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[1].value, c.stored) << c.previous << " " << c.appended;
        // The key time is the same in each case, whatever the distance between the two points.
        EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[1].time, 20000.0);
    }
}

TEST_F(Waypoints, CurveChoiceOfAppendedPoints) {
    struct Case { uint8_t importing, line, stagePoints; int16_t smooth, importStop; int kind; };
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0},   // GPS import with "Line" on: straight ordinary point
        {1, 1, 0, 0, 1, 3},   // ... "Stage points" off: stop points are curves
        {1, 0, 1, 1, 0, 3},
        {0, 1, 1, 1, 0, 3},   // no import: smoothRouteDefault decides
        {0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        resetProjectForTest();
        projectHeader.smoothRouteDefault = c.smooth;
        // The first point goes in before the import flag is set, so only the appended point is
        // made under the case's import settings.
        insertWaypoint(0, 0, 0, 0);
        gpsImportRunning = c.importing;
        projectModelSettings.gpsImportLine = c.line;
        projectModelSettings.gpsImportStagePoints = c.stagePoints;
        ASSERT_EQ(appendWaypoint(1, 1, 0, c.importStop, 0), 1);
        // Longitude and latitude must agree on the kind, and curvePoint must match it: 1 for kind
        // 3, otherwise 0.
        EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[1].kind, c.kind);
        EXPECT_EQ(trackSlots[0].channels[kChLatitude].keys[1].kind, c.kind);
        EXPECT_EQ(trackRecord(0, 1)->curvePoint, c.kind == 3 ? 1 : 0);
        EXPECT_EQ(trackRecord(0, 1)->pointKind, c.importStop);
    }
    // The flag is global, so it is left off for whichever test runs next.
    gpsImportRunning = 0;
}

TEST_F(Waypoints, ImportedStopGetsTheStopTime) {
    insertWaypoint(0, 0, 0, 0);
    projectModelSettings.gpsStopTimesOn = 1;
    projectModelSettings.gpsStopFramesStopover = 75;
    // 0x10009 is 65545, of which the low 16 bits hold 9, the stay expected below.
    projectModelSettings.gpsStopFramesEnd = 0x10000 + 9;   // low 16 bits
    appendWaypoint(1, 1, 0, 1, 0);
    // The last argument selects the stop time: 0 takes the stopover frames, 1 the end frames.
    appendWaypoint(2, 2, 0, 1, 1);
    EXPECT_EQ(trackRecord(0, 1)->stay, 75);
    EXPECT_EQ(trackRecord(0, 2)->stay, 9);
}

TEST_F(Waypoints, DeleteMovesTablesAndDestroysSceneObjects) {
    makeRoute(0, {{0, 0}, {1, 0}, {2, 0}});
    // Two objects sit on the waypoint to be deleted and one on the waypoint after it, so the test
    // sees both the destruction and the move down.
    stopoverObjectNodes[1] = fakeObject(1);
    textNodes[1] = fakeObject(2);
    headObjectNodes[2] = fakeObject(3);
    deleteWaypoint(1);
    EXPECT_EQ(trackCount(0), 2);
    // The current point falls back to the one before the deleted point. Deleting waypoint 0 below
    // gives -1 by the same step, although one waypoint is left.
    EXPECT_EQ(projectHeader.currentPoint[0], 0);
    EXPECT_EQ(log->count("destroySceneObject(1)"), 1);
    EXPECT_EQ(log->count("destroySceneObject(2)"), 1);
    EXPECT_EQ(headObjectNodes[1], fakeObject(3));
    // The vacated entry must be cleared, or two entries would hold the same object.
    EXPECT_EQ(headObjectNodes[2], nullptr);
    EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[1].value, 2);
    EXPECT_EQ(log->count("regenerateCameraTrack"), 2);   // recalculated
    deleteWaypoint(0);
    EXPECT_EQ(projectHeader.currentPoint[0], -1);
    expectTrackInvariant();
}

TEST_F(Waypoints, FindBySerialSkipsRoutesWithoutObjectOrUse) {
    // Serials run on across routes, so serial 4 is the third point of route 3, and the index found
    // is the one within its route.
    makeRoute(0, {{0, 0}, {1, 1}});       // serials 0, 1
    makeRoute(3, {{0, 0}, {1, 1}, {2, 2}});  // serials 2, 3, 4
    EXPECT_EQ(findWaypointIndexBySerial(4), 2);
    EXPECT_EQ(findRouteIndexBySerial(4), 3);
    trackRecord(3, 0)->serial = 1;   // duplicate: route order wins
    EXPECT_EQ(findRouteIndexBySerial(1), 0);
    // Without its object route 0 is passed over, and the search reaches the duplicate in route 3.
    routeObjects[0] = nullptr;
    EXPECT_EQ(findRouteIndexBySerial(1), 3);
    // Now neither route qualifies: one lacks its object and the other is not in use, so serial 1
    // is not found.
    projectHeader.routeInUse[3] = 0;
    EXPECT_EQ(findWaypointIndexBySerial(1), -1);
    EXPECT_EQ(findRouteIndexBySerial(99), -1);
}

}  // namespace
