// Route objects: a route started over an existing one, the first waypoint's
// bytes and keys, the icons of rebuilt routes, the marking of the edited
// route, a deletion without object, and icons loaded by full path.
#include "editor/route_objects.h"

#include "files/settings.h"
#include "project/project.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

using namespace scene_edit_test;

namespace {

// Each test starts from a project set to 25.0 with fakes behind the service tables. Route objects
// are global, so they are deleted after each test while the fakes that receive the deletion are
// still installed.
class RouteObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeServices();
        resetProjectForTest(25.0);
        // Comes last because it copies the project services in force, replaces some of their
        // members and keeps the earlier message and camera track functions to call on.
        installFakeGlobe();
    }
    void TearDown() override {
        // Has to run before the service tables are emptied, since deleting a route object goes
        // through them.
        deleteAllRouteObjects();
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
};

// Lists the icons in control point order. The route must have an object, because the pointer from
// fakeOf is used without a null check.
std::vector<int> iconsOf(int route) {
    std::vector<int> icons;
    for (const FakePoint& p : fakeOf(route)->points) icons.push_back(p.icon);
    return icons;
}

TEST_F(RouteObjectsTest, StartingARouteOverAnExistingOneReplacesOnlyThatRoute) {
    startRoute(0, {{1, 2}, {3, 4}});
    startRoute(3, {{10, 20}, {11, 21}, {12, 22}});
    // Seven letters and the terminator make 8 UTF-16 units, hence 16 bytes.
    std::memcpy(projectHeader.stageName[3][1], u"Harbour", 16);
    projectHeader.stageCount[3] = 2;
    // The pointer stays readable after the deletion, because the fake only sets a flag and keeps
    // the route in globe().routes.
    KST::Itinerary* old = routeObjects[3];
    // The address is kept as well as the count, so the test also notices if route 0's records are
    // moved or reallocated.
    WaypointRecord* route0First = trackRecord(0, 0);

    // No route number is passed: the call works on the current slot, which the last startRoute
    // left at 3.
    KST::Itinerary* made = createRouteObject(30.0, 40.0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(fake(old)->deleted);
    EXPECT_EQ(routeObjects[3], made);
    EXPECT_EQ(projectHeader.currentSlot, 3);
    EXPECT_EQ(trackCount(3), 1);
    for (const KeyChannel& c : trackSlots[3].channels) EXPECT_EQ(c.count, 1);
    EXPECT_EQ(projectHeader.stageCount[3], 1);
    EXPECT_EQ(std::u16string(projectHeader.stageName[3][0]), u"Stage 1");
    EXPECT_EQ(projectHeader.stageName[3][1][0], 0);
    EXPECT_EQ(iconsOf(3), std::vector<int>{kIconStart});
    EXPECT_TRUE(fake(made)->marked);
    EXPECT_TRUE(fake(made)->added);
    EXPECT_FALSE(fakeOf(0)->marked);
    EXPECT_EQ(trackCount(0), 2);
    EXPECT_EQ(trackRecord(0, 0), route0First);
    EXPECT_EQ(projectHeader.routeInUse[0], 1);
    EXPECT_EQ(fake(made)->altitude, 300.0);
    EXPECT_EQ(fake(made)->colour[2], 0.0f);
}

// Compares the whole record byte by byte, so a field set by mistake fails the test even if it is
// not listed here. The keys are then checked channel by channel.
TEST_F(RouteObjectsTest, TheFirstWaypointHasItsBytesAndKeys) {
    struct Case {
        const char* name;
        uint8_t importing;
        int16_t mark;
        uint8_t lineOption, stageOption, stopTimesOn;
        int16_t angular;
        // During an import a marked point follows stageOption and an unmarked one lineOption,
        // where 0 gives an angular point and 1 a smooth one. The import rows set the two options
        // to opposite values, so reading the wrong one fails. A stay needs the import, the mark
        // and stop times together: the first row lacks the import, the third the stop times, the
        // fourth the mark.
        uint16_t stay;
    } const cases[] = {
        {"outside an import", 0, 1, 0, 0, 1, 0, 0},
        {"stage point, angular, stop times", 1, 1, 1, 0, 1, 1, 75},
        {"stage point, smooth, no stop times", 1, 1, 0, 1, 0, 0, 0},
        {"other point, angular line", 1, 0, 0, 1, 1, 1, 0},
        {"other point, smooth line", 1, 0, 1, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetProjectForTest(25.0);
        installFakeGlobe();
        projectHeader.currentSlot = 2;
        projectHeader.nextSerial = 77;
        projectHeader.routeDayMinute = 615, projectHeader.routeDayOfYear = 200, projectHeader.routeDateYear = 2031;
        gpsImportRunning = c.importing;
        projectModelSettings.gpsImportLine = c.lineOption;
        projectModelSettings.gpsImportStagePoints = c.stageOption;
        projectModelSettings.gpsStopTimesOn = c.stopTimesOn;
        // Set in every case, so the rows expecting a stay of 0 show that the value is held back
        // and not merely absent.
        programSettings.gpsStopFrames[0] = 75;
        ASSERT_NE(createRouteObject(-12.5, 48.25, c.mark), nullptr);
        gpsImportRunning = 0;
        const WaypointRecord* w = trackRecord(2, 0);
        ASSERT_NE(w, nullptr);
        // Every byte is zero except the listed fields.
        WaypointRecord expected{};
        expected.pointKind = 1;
        expected.curvePoint = c.angular;
        expected.stay = c.stay;
        expected.flightAltitude = 100;
        expected.lineSwitch = 1;
        expected.lineOn = 1;
        expected.lineSize = 1000;
        expected.stopoverObjectSize = 100;
        // The record takes the serial before the counter advances: 77 is stored and 78 is left for
        // the next waypoint.
        expected.serial = 77;
        expected.objectFadeIn = 25, expected.objectStop = 50, expected.objectFadeOut = 25;
        expected.headOption912 = 1;
        expected.textOption2146 = 1;
        expected.textFadeIn = 25, expected.textStop = 50, expected.textFadeOut = 25;
        expected.dayMinute = 615, expected.dayOfYear = 200, expected.year = 2031;
        EXPECT_EQ(std::memcmp(w, &expected, sizeof expected), 0);
        EXPECT_EQ(projectHeader.nextSerial, 78);
        const KeyChannel* ch = trackSlots[2].channels;
        // Only channels 0 and 1 change their key kind with the angular choice; channels 2 and 3
        // hold the same position but stay at kind 0.
        const int positionKind = c.angular ? 3 : 0;
        struct Expect {
            int channel;
            double value;
            int kind;
        } const keys[] = {{0, -12.5, positionKind}, {1, 48.25, positionKind}, {2, -12.5, 0}, {3, 48.25, 0},
                          {4, 1e6, 3}, {5, 0, 0}, {8, 0, 0}, {14, 0, 0}};
        for (const Expect& k : keys) {
            EXPECT_EQ(ch[k.channel].count, 1);
            EXPECT_EQ(ch[k.channel].keys[0].time, 0.0);
            EXPECT_EQ(ch[k.channel].keys[0].value, k.value) << "channel " << k.channel;
            EXPECT_EQ(ch[k.channel].keys[0].kind, k.kind) << "channel " << k.channel;
        }
        EXPECT_EQ(projectHeader.stageStart[2][1], 0) << "the stage ends at the only waypoint";
        // The next round's installFakeGlobe frees all fake routes, so the objects are deleted
        // while their pointers are still valid.
        deleteAllRouteObjects();
    }
}

TEST_F(RouteObjectsTest, RebuiltRoutesShowTheirIconsAndOnlyTheCurrentIsMarked) {
    struct Case {
        int points;
        // Bit i stands for point i: mask 2 turns the middle of three points into icon 7, and mask
        // 4 does so for the third of five. A single point gets the start icon 5 and no end icon.
        int stopoverMask;
        std::vector<int> icons;
    } const cases[] = {
        {3, 0, {5, 6, 8}},
        {3, 2, {5, 7, 8}},
        {2, 0, {5, 8}},
        {1, 0, {5}},
        {5, 4, {5, 6, 7, 6, 8}},
    };
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < c.points; ++i) points.push_back({i * 1.0, i * 2.0});
        startRoute(0, points, c.stopoverMask);
        startRoute(3, {{5, 5}, {6, 6}});
        projectHeader.currentPoint[0] = c.points - 1;
        projectHeader.currentSlot = 3;
        // As after a load: tables in place, no objects.
        routeObjects[0] = routeObjects[3] = nullptr;
        // Clearing the pointers deletes nothing, so the fakes made by startRoute are still in the
        // list and the new ones are counted relative to it.
        const size_t before = globe().routes.size();
        rebuildAllRouteObjects();
        EXPECT_EQ(globe().routes.size(), before + 2) << "exactly two new objects";
        ASSERT_NE(routeObjects[0], nullptr);
        // startRoute itself hands out only icons 6 and 8 after the first point, so a 7 here proves
        // that the rebuild read the point kinds from the tables.
        EXPECT_EQ(iconsOf(0), c.icons);
        EXPECT_EQ(fakeOf(0)->selected, c.points - 1);
        EXPECT_EQ(fakeOf(0)->points.back().lon, c.points - 1.0);
        EXPECT_FALSE(fakeOf(0)->marked);
        EXPECT_TRUE(fakeOf(3)->marked);
        EXPECT_TRUE(fakeOf(0)->added);
        for (int r : {1, 2, 4, 9}) EXPECT_EQ(routeObjects[r], nullptr);
        deleteAllRouteObjects();
    }
}

TEST_F(RouteObjectsTest, MarkingFollowsTheRouteOrObjectAndNullUnmarksAll) {
    startRoute(1, {{1, 1}, {2, 2}});
    startRoute(4, {{3, 3}, {4, 4}});
    highlightRoute(1);
    EXPECT_TRUE(fakeOf(1)->marked);
    EXPECT_FALSE(fakeOf(4)->marked);
    highlightRouteObject(routeObjects[4]);
    EXPECT_FALSE(fakeOf(1)->marked);
    EXPECT_TRUE(fakeOf(4)->marked);
    setRouteMarkersShown(1);
    EXPECT_TRUE(fakeOf(1)->marked && fakeOf(4)->marked);
    highlightRouteObject(nullptr);
    EXPECT_FALSE(fakeOf(1)->marked || fakeOf(4)->marked);
    // Route 12 was never started, so there is no object to mark and the others stay unmarked.
    highlightRoute(12);
    EXPECT_FALSE(fakeOf(1)->marked || fakeOf(4)->marked);
}

TEST_F(RouteObjectsTest, DeletingARouteWithoutObjectChangesNothing) {
    startRoute(0, {{1, 1}, {2, 2}});
    // Slot 5 has no object. The stage values give it something to lose, so a deletion that cleared
    // the slot anyway would show in the comparison.
    projectHeader.currentSlot = 5;
    projectHeader.stageCount[5] = 3;
    projectHeader.stageDuration[5][0] = 123;
    auto before = std::make_unique<ProjectHeader>(projectHeader);
    deleteCurrentRouteObject();
    EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0);
    // The count goes by prefix, so it would also catch a "setCurrentObject(null)" entry.
    EXPECT_EQ(globe().count("setCurrentObject"), 0);

    // With an object: the route goes, route 0 becomes current.
    startRoute(5, {{1, 1}, {2, 2}});
    deleteCurrentRouteObject();
    EXPECT_EQ(routeObjects[5], nullptr);
    EXPECT_EQ(projectHeader.routeInUse[5], 0);
    EXPECT_EQ(trackCount(5), 0);
    EXPECT_EQ(trackRecord(5, 0), nullptr);
    EXPECT_EQ(projectHeader.currentSlot, 0);
    EXPECT_EQ(projectHeader.stageDuration[5][199], 250);
    EXPECT_TRUE(fakeOf(0)->marked);
}

TEST_F(RouteObjectsTest, AFailedCreationReturnsNullAndIconsLoadByFullPath) {
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    projectHeader.currentSlot = 0;
    globe().failCreate = true;
    // A failed creation must leave the route unused and without waypoints, not half built.
    EXPECT_EQ(createRouteObject(1, 1, 0), nullptr);
    EXPECT_EQ(projectHeader.routeInUse[0], 0);
    EXPECT_EQ(trackCount(0), 0);
    globe().failCreate = false;
    startRoute(0, {{1, 1}, {2, 2}});
    // Dropping the pointer puts the project in the state after a load, so the rebuild has to
    // create the object anew.
    routeObjects[0] = nullptr;
    rebuildAllRouteObjects();
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after) << "the working directory never changes";
    // The map is keyed by icon number, so registering an icon again replaces its pair and the size
    // counts distinct icons.
    ASSERT_EQ(globe().icons.size(), 9u);
    EXPECT_EQ(globe().icons[5].first, "/data/gfx/startpoint_normal.png");
    EXPECT_EQ(globe().icons[5].second, "/data/gfx/startpoint_selected.png");
    EXPECT_EQ(globe().icons[2].second, "/data/gfx/stopoverpoint_blue.png");
    EXPECT_EQ(globe().icons[0].first, "/data/gfx/none.png");
}

}  // namespace
