// The route and camera buttons through the harness: a route started at the
// camera, a stopover point, reversing and copying routes with their checks in
// order, the zoom steps and the alignment flights.
#include <gtest/gtest.h>

#include <cmath>

#include "commands_push_scene_fakes.h"
#include "maps/routeline/routeline.h"
#include "platform/edition.h"

namespace {

// Pushes route, zoom and alignment buttons by id through SceneHarness and compares the shared
// project state, the log of faked calls, the messages and the undo history with what is expected.
// A test arranges tracks, route slots or the editor view, usually calls seed() to put a known step
// on the history and clear the logs, then pushes. A newest undo code of 4 afterwards means that
// the command recorded nothing, a depth of 0 that it emptied the history. Much of this state is
// global, so tests set it up or put it back themselves.
const auto kEditionLink = &currentEdition;

// Gives slot k an address of its own to stand for a route object. It points at a plain int, so it
// serves for null checks and must not be dereferenced as an Itinerary; k must be below
// kRouteCount.
KST::Itinerary* fakeRoute(int k) {
    static int objects[kRouteCount];
    return reinterpret_cast<KST::Itinerary*>(&objects[k]);
}

class RouteButtons : public ::testing::Test {
protected:
    SceneHarness h;
    void TearDown() override {
        // The route slots are globals and would otherwise carry a fake address into the next test,
        // which would then start with a route.
        for (KST::Itinerary*& r : routeObjects) r = nullptr;
    }
    void seed() {
        recordUndo(4);
        h.calls.clear();
        h.messages.clear();
    }
};

TEST_F(RouteButtons, StartingPointAtTheCameraOnlyWithoutARoute) {
    h.view[0] = 46.5, h.view[1] = 8.25;
    seed();
    h.watchRepaint();
    h.push(398);
    ASSERT_EQ(trackCount(0), 1);
    EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[0].value, 8.25);
    EXPECT_EQ(trackSlots[0].channels[kChLatitude].keys[0].value, 46.5);
    EXPECT_EQ(h.newestUndoCode(), 16);
    EXPECT_EQ(projectModified, 1);
    EXPECT_TRUE(h.repainted());
    EXPECT_NE(trackRecord(0, 0)->lineSwitch, 2);   // a slot was free

    routeObjects[0] = fakeRoute(0);
    seed();
    h.push(398);
    EXPECT_EQ(trackCount(0), 1);
    EXPECT_EQ(h.newestUndoCode(), 4);
}

TEST_F(RouteButtons, StopoverPointChangesOnlyTheWaypointIcon) {
    struct Case {
        int shownIcon;
        bool iconChanged;
    } cases[] = {{6, true}, {8, false}, {7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownIcon);
        freeAllTrackRecords();
        resetTracks();
        makeRoute({1, 2, 3});
        routeObjects[0] = fakeRoute(0);
        currentWaypoint() = 1;
        trackRecord(0, 1)->stopoverObjectKind = 2;
        // Static, so that a lambda without captures can read it and it outlives the loop body
        // while the service is still installed.
        static int icon;
        icon = c.shownIcon;
        pushServices.controlPointIcon = [](KST::Itinerary*, int) { return icon; };
        seed();
        h.push(399);
        EXPECT_EQ(trackRecord(0, 1)->pointKind, 1);
        EXPECT_EQ(trackRecord(0, 1)->stopoverObjectKind, 0);
        EXPECT_EQ(h.called("setControlPointIcon"), c.iconChanged);
        EXPECT_EQ(h.newestUndoCode(), 21);
        EXPECT_TRUE(h.called("invalidatePreview"));
        EXPECT_TRUE(h.called("drawSidePanel"));
        undoStep();
        EXPECT_EQ(trackRecord(0, 1)->pointKind, 0);
    }
}

// The first push finds no route and must leave the seeded step as the single one; the second turns
// longitudes 1, 2, 3 into 3, 2, 1 and drops the whole history.
TEST_F(RouteButtons, ReverseKeepsTheHistoryWithoutARoute) {
    seed();
    h.push(770);
    EXPECT_TRUE(h.shown(484));
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(h.newestUndoCode(), 4);

    makeRoute({1, 2, 3});
    routeObjects[0] = fakeRoute(0);
    routePathSampled[0] = 1;
    keyThumbnailsStale = 0;
    seed();
    h.push(770);
    EXPECT_TRUE(h.shown(489));
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[0].value, 3.0);
    EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[2].value, 1.0);
    EXPECT_EQ(routePathSampled[0], 0);
    EXPECT_EQ(keyThumbnailsStale, 1);
    EXPECT_TRUE(h.called("drawRouteLine"));
    EXPECT_TRUE(h.called("drawAskedFrame"));
}

TEST_F(RouteButtons, CopyChecksInOrder) {
    struct Case {
        int source, goal;
        bool sourceRoute, goalRoute;
        int message;
    } cases[] = {
        {2, 2, false, false, 485},   // no source route comes before the same route
        {2, 2, true, false, 487},
        {2, 3, false, true, 485},
        {2, 3, true, true, 486},
    };
    h.choice(780, 0);
    h.choice(781, 0);
    h.choice(782, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (KST::Itinerary*& r : routeObjects) r = nullptr;
        setChoiceValue(nullptr, mainControls, 781, c.source);
        setChoiceValue(nullptr, mainControls, 782, c.goal);
        // With source and goal both 2, setting the source route fills the goal slot as well, yet
        // 487 is expected and not the 486 of an occupied goal.
        if (c.sourceRoute) routeObjects[c.source] = fakeRoute(c.source);
        if (c.goalRoute) routeObjects[c.goal] = fakeRoute(c.goal);
        seed();
        h.push(787);
        // Exactly one message: the first check that fails must end the command before the later
        // ones speak.
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_TRUE(h.shown(c.message));
        EXPECT_EQ(h.newestUndoCode(), 4);
    }
}

TEST_F(RouteButtons, CopyEmptiesTheHistoryAndCopiesThePoints) {
    h.choice(780, 0);
    h.choice(781, 0);
    h.choice(782, 4);
    for (uint32_t id : {783u, 784u, 785u}) h.toggle(id, 1);
    makeRoute({5, 6, 7});
    routeObjects[0] = fakeRoute(0);
    seed();
    h.push(787);
    EXPECT_TRUE(h.shown(488));
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(trackCount(4), 3);
    EXPECT_EQ(trackCount(0), 3);   // copied, not shifted
    // No camera key: the editor view comes back.
    EXPECT_TRUE(h.called("setCameraViewpoint"));
}

TEST_F(RouteButtons, ZoomStepsMoveTheKnobByOne) {
    h.knob(229, 0, 4645, 0);
    struct Case {
        uint32_t id;
        double scale;
        int k;          // the step before
        int kAfter;     // the step after (unchanged: only a refresh)
    } cases[] = {
        {231, 1.0, 100, 99},
        {230, 1.0, 100, 101},
        {231, kFlatMapAltitudeScale, 100, 99},
        {230, 1.0, 4645, 4645},
        {231, 1.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.k);
        altitudeScale = c.scale;
        // A step k stands for the altitude k * k / scale + 500. With k = 100 and scale 1 that is
        // 10500; button 231 goes to 99 and 10301, button 230 to 101 and 10701.
        const double before = double(c.k) * c.k / c.scale + 500.0;
        projectHeader.editorView[2] = before;
        // The knob runs against the step: k = 100 puts it at 4545, k = 99 at 4546.
        setKnobValue(nullptr, mainControls, 229, 4645 - c.k);
        h.fieldTexts.clear();
        seed();
        h.push(c.id);
        EXPECT_TRUE(h.called("drawAskedFrame"));
        // Below k = 0 and above k = 4645 there is no further step, so the frame is redrawn but the
        // camera is left alone.
        if (c.k == c.kAfter) {
            EXPECT_EQ(projectHeader.editorView[2], before);
            EXPECT_FALSE(h.called("setCameraViewpoint"));
            continue;
        }
        EXPECT_DOUBLE_EQ(projectHeader.editorView[2], double(c.kAfter) * c.kAfter / c.scale + 500.0);
        EXPECT_EQ(h.knobValue(229), 4645 - c.kAfter);
        EXPECT_EQ(h.view[2], projectHeader.editorView[2]);
        EXPECT_EQ(h.lastViewReset, 0);
        EXPECT_FALSE(h.fieldTexts[814].empty());
        EXPECT_TRUE(KST::cameraRangeStale);
    }
    altitudeScale = 1.0;
}

TEST_F(RouteButtons, ZoomShowsTheLogPercentage) {
    h.knob(229, 0, 4645, 0);
    projectHeader.editorView[2] = 1.0 * 1.0 + 500.0;   // k = 1
    h.push(231);                                        // the nearest range
    EXPECT_EQ(h.fieldTexts[814], u"100.0%");
}

TEST_F(RouteButtons, ZoomOnTheCameraTabOnlyRefreshes) {
    projectHeader.sidePanelTab = 3;
    // 10500 is k = 100, far from both ends, so an unchanged altitude comes from the tab and not
    // from the end of the range.
    projectHeader.editorView[2] = 10500.0;
    seed();
    h.push(230);
    EXPECT_EQ(projectHeader.editorView[2], 10500.0);
    EXPECT_TRUE(h.called("drawAskedFrame"));
}

TEST_F(RouteButtons, AlignmentFlightsLevelTheirAngles) {
    // 220 levels the heading, 233 the pitch, 234 the roll and 236 all three; the other angles keep
    // the values of the pose.
    struct Case {
        uint32_t id;
        double pitch, heading, roll;   // the target's
    } cases[] = {
        {236, 0, 0, 0}, {220, 20, 0, 5}, {233, 0, 30, 5}, {234, 20, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A flight is running: the new one starts from the pose of now.
        cameraFlight.active = 1;
        cameraFlight.start[0] = 99;
        const double pose[6] = {10, 20, 3000, 30, 20, 5};   // lat, lon, range, heading, pitch, roll
        std::copy(pose, pose + 6, h.view);
        currentFrame = 12;
        // The clock differs in each row, so the start time has to come from this push and not from
        // the flight before.
        h.clockMs = 5000 + c.id;
        h.push(c.id);
        // A flight holds longitude, latitude, range, pitch, heading, roll and frame, while the
        // view has latitude first and heading before pitch, so two pairs change places here.
        const double start[7] = {20, 10, 3000, 20, 30, 5, 12};
        const double target[7] = {20, 10, 3000, c.pitch, c.heading, c.roll, 12};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(cameraFlight.start[i], start[i]) << i;
            EXPECT_EQ(cameraFlight.target[i], target[i]) << i;
        }
        EXPECT_EQ(cameraFlight.active, 1);
        EXPECT_EQ(cameraFlight.startTime, 5000 + c.id);
    }
    currentFrame = 0;
}

}  // namespace
