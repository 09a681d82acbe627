// Stages and easy-assist stages: boundary walking, generated waypoint fields,
// markers, lookups, boundary shifts and the guard on deleting a waypoint.
#include <gtest/gtest.h>

#include "fakes.h"

#include <vector>

namespace {

// Runs the stage code against global project state, with fake services that log each call as text.
// A test builds a route, writes stage starts and options straight into projectHeader, calls one
// entry point such as applyRouteStages or applyEasyStagesToRoute, then reads the waypoint records
// and the log. A table of n stages holds n + 1 starts, the last being the end of the last stage,
// so neighbouring stages share a waypoint. Since the state is global, the fixture resets it before
// each test, and tests that compare the whole log clear it after building the route.
std::vector<std::pair<double, double>> line(int n) {
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) p.push_back({double(i), 0.0});
    return p;
}

class Stages : public ::testing::Test {
protected:
    void SetUp() override {
        log = &installFakeServices();
        resetProjectForTest();
    }
    // Easy-assist route of n points with the given stage starts (last entry = n - 1).
    void makeEasyRoute(int n, const std::vector<int16_t>& starts, double fps = 25) {
        // Starting from a fresh project lets one test build several routes in turn, each with its
        // own frame rate.
        resetProjectForTest(fps, 1);
        makeRoute(0, line(n));
        // {0, 3, 6} gives two stages, 0 to 3 and 3 to 6. An empty list gives a count of -1, so a
        // caller that passes one must fill in the count and the starts itself.
        projectHeader.easyStageCount = int16_t(starts.size() - 1);
        for (size_t i = 0; i < starts.size(); ++i) projectHeader.easyStageStart[i] = starts[i];
    }
    ServiceLog* log;
};

TEST_F(Stages, OneStageOfFiveWaypoints) {
    makeRoute(0, line(5));
    // Makes the middle waypoint differ from its neighbours, which shows below as marker 7 in place
    // of 6.
    trackRecord(0, 2)->pointKind = 1;
    EXPECT_EQ(projectHeader.stageStart[0][0], 0);
    EXPECT_EQ(projectHeader.stageStart[0][1], 4);
    // Drops the calls logged while the route was built, because the comparison below covers the
    // entire log.
    log->calls.clear();
    applyRouteStages();
    // Within the current stage the start gets 5, an ordinary point 6, a point of kind 1 gets 7 and
    // the end 8.
    const std::vector<std::string> expected = {"setControlPoint(0,5)", "setControlPoint(1,6)", "setControlPoint(2,7)",
                                               "setControlPoint(3,6)", "setControlPoint(4,8)"};
    EXPECT_EQ(log->calls, expected);
    EXPECT_EQ(trackRecord(0, 4)->stageEnd, 1);
    // The stage's duration is kept on the waypoint that ends it, not on the one that starts it.
    EXPECT_EQ(trackRecord(0, 4)->legDuration, 250);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(trackRecord(0, i)->stageEnd, 0);
}

TEST_F(Stages, MarkersOfOtherStages) {
    makeRoute(0, line(7));
    // Entry 0 keeps the 0 that makeRoute wrote, so the stages run 0 to 2, 2 to 4 and 4 to 6.
    int16_t* start = projectHeader.stageStart[0];
    start[1] = 2;
    start[2] = 4;
    start[3] = 6;
    projectHeader.stageCount[0] = 3;
    projectHeader.stageDuration[0][1] = 111;
    projectHeader.currentStage[0] = 1;
    log->calls.clear();
    applyRouteStages();
    // Outside the current stage a start gets 3, an ordinary point 1 and an end 4. Waypoints 2 and
    // 4 belong to two stages each, and the current stage's markers 5 and 8 win there.
    const std::vector<std::string> expected = {"setControlPoint(0,3)", "setControlPoint(1,1)", "setControlPoint(2,5)",
                                               "setControlPoint(3,6)", "setControlPoint(4,8)", "setControlPoint(5,1)",
                                               "setControlPoint(6,4)"};
    EXPECT_EQ(log->calls, expected);
    // Stage 1 runs from 2 to 4, so its duration of 111 lands on waypoint 4.
    EXPECT_EQ(trackRecord(0, 4)->legDuration, 111);
}

TEST_F(Stages, Lookups) {
    makeRoute(0, line(11));
    const int16_t starts[4] = {0, 2, 5, 10};
    for (int i = 0; i < 4; ++i) projectHeader.stageStart[0][i] = starts[i];
    projectHeader.stageCount[0] = 3;
    projectHeader.currentStage[0] = 1;
    struct Case { int p, endingAt, containing; bool boundary; };
    // A stage contains its start but not its end: waypoint 5 ends stage 1 and is contained in
    // stage 2. The route's last point, 10, therefore ends stage 2 yet lies in no stage, and it
    // does not count as a boundary.
    const Case cases[] = {{0, -1, 0, true}, {2, 0, 1, true}, {3, 1, 1, false}, {5, 1, 2, true}, {10, 2, -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(stageEndingAt(c.p), c.endingAt) << c.p;
        EXPECT_EQ(stageContaining(c.p), c.containing) << c.p;
        EXPECT_EQ(isStageBoundary(c.p), c.boundary) << c.p;
    }
    EXPECT_EQ(currentStageStart(), 2);
    // Both ends count here: 2 to 5 is four waypoints, and 5 to 10 is six.
    EXPECT_EQ(currentStageWaypointCount(), 4);
    EXPECT_EQ(lastStageWaypointCount(), 6);
    // Unlike stageContaining, this test includes the end, so 5 is still in stage 1 although
    // stageContaining(5) gives 2.
    EXPECT_EQ(isInCurrentStage(5), 1);
    EXPECT_EQ(isInCurrentStage(6), 0);
    EXPECT_EQ(currentEasyStageStart(), 0);   // expert mode
    projectHeader.currentPoint[0] = 7;
    // Waypoint 7 lies between 5 and 10, so stage 2 becomes current and the choice control is told
    // as well.
    EXPECT_EQ(selectStageOfCurrentWaypoint(1), 2);
    EXPECT_EQ(projectHeader.currentStage[0], 2);
    EXPECT_EQ(log->count("setChoiceValue(7000,2)"), 1);
    projectHeader.currentPoint[0] = 0;
    // A result of -1 leaves the current stage as it was, at 2.
    EXPECT_EQ(selectStageOfCurrentWaypoint(0), -1);
    EXPECT_EQ(projectHeader.currentStage[0], 2);
}

TEST_F(Stages, ShiftsMoveEveryLaterEntry) {
    clearStageBoundaries();
    projectHeader.currentStage[0] = 0;
    shiftStageBoundariesUp();
    EXPECT_EQ(projectHeader.stageStart[0][0], 0);
    EXPECT_EQ(projectHeader.stageStart[0][1], 0);     // unused -1 becomes 0
    // Entry 200 holds no stage but moves all the same, from -1 to 0, and the shift down brings it
    // back to -1.
    EXPECT_EQ(projectHeader.stageStart[0][200], 0);
    shiftStageBoundariesDown();
    EXPECT_EQ(projectHeader.stageStart[0][200], -1);
}

TEST_F(Stages, EasyFadesLegsAndStays) {
    makeEasyRoute(7, {0, 3, 6}, 29.97);
    projectHeader.easyHeadFade[0] = 2;
    projectHeader.easyHeadFade[1] = 5;
    projectHeader.easyStageDuration[0] = 123;
    projectHeader.easyEase[0] = 1;
    projectHeader.easySmooth[1] = 1;
    projectHeader.easyStopSeconds = 2;
    applyEasyStagesToRoute();
    // Waypoint 3 ends stage 0 and starts stage 1, so it takes arrival, leg and easeOut from entry
    // 0, and departure and easeIn from entry 1.
    const WaypointRecord* w3 = trackRecord(0, 3);
    EXPECT_EQ(w3->departureSwitch, 3);
    EXPECT_EQ(w3->departurePause, 30);
    EXPECT_EQ(w3->arrivalSwitch, 1);
    EXPECT_EQ(w3->arrivalPause, 60);
    EXPECT_EQ(w3->legDuration, 123);
    EXPECT_EQ(w3->stageEnd, 1);
    EXPECT_EQ(w3->easeOut, 100);
    EXPECT_EQ(w3->easeIn, 0);
    // 2 s at 29.97 frames per second is 59.94 frames, cut to 59 and not rounded up.
    EXPECT_EQ(w3->stay, 59);
    EXPECT_EQ(w3->pointKind, 1);
    EXPECT_EQ(trackRecord(0, 0)->easeIn, 100);
    // Only stage 1 is smooth, so waypoint 1 stays straight while waypoint 4 gets both the curve
    // flag and key kind 3.
    EXPECT_EQ(trackRecord(0, 1)->curvePoint, 0);
    EXPECT_EQ(trackRecord(0, 4)->curvePoint, 1);
    EXPECT_EQ(trackSlots[0].channels[kChLatitude].keys[4].kind, 3);
    EXPECT_EQ(trackRecord(0, 2)->textOrientation, 3);
    EXPECT_EQ(trackRecord(0, 2)->headOption0, 1);
    makeEasyRoute(4, {0, 3}, 25);
    projectHeader.easyStopSeconds = 2;
    applyEasyStagesToRoute();
    EXPECT_EQ(trackRecord(0, 0)->stay, 50);
    EXPECT_EQ(trackRecord(0, 3)->stay, 50);
}

TEST_F(Stages, EasyLineSwitches) {
    makeEasyRoute(7, {0, 3, 6});
    projectHeader.easyLineShown[1] = 0;
    log->calls.clear();
    applyEasyStagesToRoute();
    // The switch sits on the waypoint that starts a stage: 1 where the line is shown, 2 where it
    // is hidden. Points inside a stage get 0.
    EXPECT_EQ(trackRecord(0, 0)->lineSwitch, 1);
    EXPECT_EQ(trackRecord(0, 3)->lineSwitch, 2);
    EXPECT_EQ(trackRecord(0, 6)->lineSwitch, 0);   // the route's last point
    EXPECT_EQ(trackRecord(0, 1)->lineSwitch, 0);
    // Only the first stage, 0 to 3, gets icons; the points after its end are set to 0.
    const std::vector<std::string> icons = {"setControlPointIcon(0,5)", "setControlPointIcon(1,6)",
                                            "setControlPointIcon(2,6)", "setControlPointIcon(3,8)",
                                            "setControlPointIcon(4,0)", "setControlPointIcon(5,0)",
                                            "setControlPointIcon(6,0)"};
    EXPECT_EQ(log->calls, icons);
}

TEST_F(Stages, FiftyEasyStagesStayInsideTheTables) {
    // The empty list leaves the stages to the lines below: 50 stages of one leg each, the last
    // ending at waypoint 50.
    makeEasyRoute(51, {});
    projectHeader.easyStageCount = 50;
    for (int i = 0; i <= 50; ++i) projectHeader.easyStageStart[i] = int16_t(i);
    // The bytes after each 50-entry table belong to the next table: a read of
    // entry 50 would take these values for the last point.
    projectHeader.easyOption3264[0] = 5;   // follows easyHeadFade
    projectHeader.easySmooth[0] = 0;       // follows easyLineShown
    projectHeader.easyTransport[0] = 1;    // follows easyEase
    applyEasyStagesToRoute();
    const WaypointRecord* last = trackRecord(0, 50);
    // A read of entry 50 would give lineSwitch 2, departureSwitch 3 with a pause of 30, and easeIn
    // 100.
    EXPECT_EQ(last->lineSwitch, 0);
    EXPECT_EQ(last->departureSwitch, 0);
    EXPECT_EQ(last->departurePause, 0);
    EXPECT_EQ(last->easeIn, 0);
    // The last point starts no stage but ends stage 49, so its leg comes from the last valid
    // entry.
    EXPECT_EQ(last->legDuration, projectHeader.easyStageDuration[49]);
}

// The stages' guard on deleting a waypoint (the deletion itself is the editor's).
TEST_F(Stages, AStageStartMayBeDeletedOnlyAsTheLastPointOfTheLastStage) {
    struct Case {
        const char* name;
        bool easy;
        std::vector<int16_t> starts;   // of seven waypoints
        int currentStage, point;
        bool allowed;
    } const cases[] = {
        {"inside a stage", false, {0, 3, 6}, 0, 1, true},
        {"the route's start", false, {0, 3, 6}, 0, 0, false},
        {"a stage start inside the route", false, {0, 3, 6}, 1, 3, false},
        {"the route's end", false, {0, 3, 6}, 0, 6, true},
        {"a start on the last point, last stage current", false, {0, 6, 6}, 1, 6, true},
        {"a start on the last point, another stage current", false, {0, 6, 6}, 0, 6, false},
        {"easy: inside a stage", true, {0, 3, 6}, 0, 4, true},
        {"easy: a stage start", true, {0, 3, 6}, 0, 3, false},
        {"easy: a start on the last point, last stage current", true, {0, 6, 6}, 1, 6, true},
        {"easy: a start on the last point, another stage current", true, {0, 6, 6}, 0, 6, false},
    };
    // Each case rebuilds the project, so no stage table or current stage carries over. Starts of
    // {0, 6, 6} make a last stage without length, whose start is also the route's end; that is why
    // the current stage decides whether point 6 may go.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int16_t count = int16_t(c.starts.size() - 1);
        if (c.easy) {
            makeEasyRoute(7, c.starts);
            projectHeader.currentEasyStage = int16_t(c.currentStage);
        } else {
            resetProjectForTest();
            makeRoute(0, line(7));
            for (size_t i = 0; i < c.starts.size(); ++i) projectHeader.stageStart[0][i] = c.starts[i];
            projectHeader.stageCount[0] = count;
            projectHeader.currentStage[0] = int16_t(c.currentStage);
        }
        EXPECT_EQ(stagesAllowDeletion(c.point, c.easy), c.allowed);
    }
    projectHeader.currentSlot = kCameraSlot;   // the camera track has no waypoints to delete
    EXPECT_FALSE(stagesAllowDeletion(1, false));
}

}  // namespace
