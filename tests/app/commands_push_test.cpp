// Push-button dispatch and the route commands: stages, waypoints at places,
// the longitude unwrapping, free texts at places, removing the route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands_push_fakes.h"
#include "platform/edition.h"

namespace {

const auto kEditionLink = &currentEdition;   // the static link order wants the edition referenced

// Gives the tests a non-null route pointer without building a route. It is the address of a plain
// int, so nothing may read or write through it as an itinerary.
KST::Itinerary* fakeRouteObject() {
    static int object = 0;
    return reinterpret_cast<KST::Itinerary*>(&object);
}

TEST(PushDispatch, EveryIdHasAtMostOneCommandAndOursAreRegistered) {
    PushHarness h;
    EXPECT_TRUE(std::is_sorted(kPushButtonIds, kPushButtonIds + kPushButtonIdCount));
    // adjacent_find compares neighbours only. Together with the sort check above, that is enough
    // to rule out duplicate ids anywhere in the list.
    EXPECT_EQ(std::adjacent_find(kPushButtonIds, kPushButtonIds + kPushButtonIdCount), kPushButtonIds + kPushButtonIdCount);
    EXPECT_EQ(pushCommandTableFaults(), 0);
    const uint32_t ours[] = {7002, 7003, 5001, 5002, 7007, 7008, 7009, 5007, 5008, 5009, 946, 152,
                             110, 407, 408, 416, 417, 451, 452, 453, 456, 457, 458, 461, 462, 716, 717,
                             4158, 4358, 5616, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131,
                             157, 377, 384, 390, 391, 392, 393, 394, 395, 396};
    for (uint32_t id : ours) {
        EXPECT_TRUE(isPushButtonId(id)) << id;
        EXPECT_NE(findCommand(kControlPushButton, id), nullptr) << id;
    }
    EXPECT_FALSE(isPushButtonId(7004));   // a knob
    h.push(7004);                          // an unknown id does nothing
    EXPECT_TRUE(h.calls.empty());
    // A second command for a taken id, or a command for an id that is no push button, is a fault.
    static const CommandRow kClash[] = {{395, 395, [](uint32_t, int32_t) {}}, {7004, 7004, [](uint32_t, int32_t) {}}};
    // 395 was found registered in the loop above and 7004 is not a push-button id, so each row
    // adds one fault to the earlier 0.
    registerCommands(kControlPushButton, kClash, 2);
    EXPECT_EQ(pushCommandTableFaults(), 2);
}

// ---- Stages ----------------------------------------------------------------------------

struct StageCase {
    const char* name;
    uint32_t id;
    int easy, stages, points, currentStage;   // easy: easy-assist stage list
    // Copied whole into suppressedQuestions. Bit 0x2 silences question 456, and it is the same bit
    // that the route removal test sees set by ticking the box.
    int32_t suppressed;
    std::vector<int> answers;
    const char* expectCall;                     // null: nothing of the editor runs
    // 0 means the press recorded nothing, so the code 4 that the test records beforehand must
    // still be the newest.
    int undoCode;                               // newest code; -1 the history emptied
    int question;                               // message shown, 0 none
};

// Normal adding stops at 200 stages and easy assist at 50, and a refused add shows no message.
// Easy assist deletes only the last stage: with two stages and stage 0 current, it answers with
// message 997.
const StageCase kStageCases[] = {
    {"add with two points", 7002, 0, 1, 2, 0, 0, {}, "insertStageBoundary", 17, 0},
    {"add with one point", 7002, 0, 1, 1, 0, 0, {}, nullptr, 0, 0},
    {"add at 200 stages", 7002, 0, 200, 2, 199, 0, {}, nullptr, 0, 0},
    {"delete one of two", 7003, 0, 2, 3, 1, 0, {}, "removeStageBoundary", -1, 0},
    {"delete the only stage, No", 7003, 0, 1, 3, 0, 0, {kAnswerNo}, nullptr, 0, 456},
    {"delete the only stage, Yes", 7003, 0, 1, 3, 0, 0, {kAnswerYes}, "deleteCurrentRouteObject", -1, 456},
    {"delete the only stage, not asked", 7003, 0, 1, 3, 0, 0x2, {}, "deleteCurrentRouteObject", -1, 0},
    {"easy add", 5001, 1, 1, 2, 0, 0, {}, "appendEasyStage", 17, 0},
    {"easy add at 50", 5001, 1, 50, 2, 49, 0, {}, nullptr, 0, 0},
    {"easy delete the last", 5002, 1, 2, 3, 1, 0, {}, "removeLastEasyStage", -1, 0},
    {"easy delete not the last", 5002, 1, 2, 3, 0, 0, {}, nullptr, 0, 997},
    {"easy delete the only, No", 5002, 1, 1, 3, 0, 0, {kAnswerNo}, nullptr, 0, 456},
    {"easy delete the only, Yes", 5002, 1, 1, 3, 0, 0, {kAnswerYes}, "removeLastEasyStage", -1, 456},
};

// Builds the state of each row by hand, presses the button once and checks the calls, the undo
// history and the messages.
TEST(PushRoutes, StageCommands) {
    for (const StageCase& c : kStageCases) {
        SCOPED_TRACE(c.name);
        PushHarness h;
        std::vector<double> lons;
        // The first point starts the route and the others are appended. The casts to void give
        // both branches of the conditional the same type.
        for (int i = 0; i < c.points; ++i) i == 0 ? (void)insertWaypoint(0, i, 0, 0) : (void)appendWaypoint(i, 0, 0, 0, 0);
        ProjectHeader& p = projectHeader;
        p.easyAssist = uint8_t(c.easy);
        if (c.easy) {
            p.easyStageCount = int16_t(c.stages), p.currentEasyStage = int16_t(c.currentStage);
            // The start table has one entry more than there are stages, the last one holding the
            // final waypoint. Two stages over three points give 0, 1, 2; min() keeps the rows with
            // 50 stages and two points at index 1 instead of running past the route.
            p.easyStageStart[0] = 0, p.easyStageStart[c.stages] = int16_t(c.points - 1);
            for (int s = 1; s < c.stages; ++s) p.easyStageStart[s] = int16_t(std::min(s, c.points - 1));
        } else {
            p.stageCount[0] = int16_t(c.stages), p.currentStage[0] = int16_t(c.currentStage);
            p.stageStart[0][0] = 0, p.stageStart[0][c.stages] = int16_t(c.points - 1);
            for (int s = 1; s < c.stages; ++s) p.stageStart[0][s] = int16_t(std::min(s, c.points - 1));
        }
        programSettings.suppressedQuestions = c.suppressed;
        recordUndo(4);   // a step that must survive a refused command
        // Any frame but 0 will do, so that the check for frame 0 after deleting the route proves a
        // change.
        currentFrame = 40;
        h.answers.assign(c.answers.begin(), c.answers.end());
        h.push(c.id);
        if (c.expectCall) {
            EXPECT_TRUE(h.called(c.expectCall));
        }
        // No editor other than the expected one may run. With a null expectCall the strcmp is
        // skipped and all five must be absent.
        for (const char* editor : {"insertStageBoundary", "removeStageBoundary", "appendEasyStage",
                                   "removeLastEasyStage", "deleteCurrentRouteObject"}) {
            if (!c.expectCall || std::strcmp(editor, c.expectCall) != 0) {
                EXPECT_FALSE(h.called(editor)) << editor;
            }
        }
        if (c.undoCode == -1) {
            EXPECT_EQ(undoDepth, 0);
        } else {
            EXPECT_EQ(h.newestUndoCode(), c.undoCode == 0 ? 4 : c.undoCode);
        }
        if (c.question) {
            EXPECT_TRUE(h.shown(c.question));
        } else {
            EXPECT_TRUE(h.messages.empty());
        }
        // Deleting the only stage in normal mode takes the whole route with it, so all three
        // points go and the time returns to the start.
        if (c.id == 7003 && c.expectCall && std::strcmp(c.expectCall, "deleteCurrentRouteObject") == 0) {
            EXPECT_EQ(currentFrame, 0);
            EXPECT_EQ(trackCount(0), 0);
        }
    }
}

// ---- Waypoints at places --------------------------------------------------------------------

TEST(PushRoutes, AddWaypointAtPlaceStartsThenAppendsTheRoute) {
    PushHarness h;
    // Each press takes the next place from the queue. The arguments are latitude, then longitude:
    // the second place's 8.0 turns up in the longitude key below.
    h.places = {PushHarness::place(48.5f, 9.25f, u"Tübingen", 1), PushHarness::place(47.0f, 8.0f)};
    h.push(7007);
    ASSERT_EQ(trackCount(0), 1);
    EXPECT_EQ(h.newestUndoCode(), 16);
    const WaypointRecord* first = trackRecord(0, 0);
    // Line switch 0 goes with a line slot that was really allocated; the next test shows the value
    // 2 when none is left.
    EXPECT_EQ(first->lineSwitch, 0);
    EXPECT_EQ(projectHeader.lineSlotInUse[first->routeLineSlot], 1);
    EXPECT_EQ(first->hasText, 1);
    EXPECT_EQ(std::u16string(first->textLines[0]), u"Tübingen");
    EXPECT_EQ(textNodes[0], reinterpret_cast<KST::Object*>(&h.textObject));
    EXPECT_EQ(projectModified, 1);
    // With a route object present the second press appends to the route, recorded as code 19
    // instead of the 16 for a new route.
    routeObjects[0] = fakeRouteObject();
    h.push(7007);
    ASSERT_EQ(trackCount(0), 2);
    EXPECT_EQ(trackRecord(0, 1)->pointKind, 1);   // a stopover point
    EXPECT_DOUBLE_EQ(trackSlots[0].channels[kChLongitude].keys[1].value, 8.0);
    EXPECT_EQ(currentWaypoint(), 1);
    EXPECT_EQ(pressState.pickedWaypoint, 1);
    EXPECT_EQ(h.newestUndoCode(), 19);
    EXPECT_TRUE(h.called("appendControlPoint"));
    EXPECT_TRUE(h.called("drawRouteLine"));
    // The appended waypoint is one undo step.
    undoStep();
    EXPECT_EQ(trackCount(0), 1);
}

TEST(PushRoutes, NewRouteWithoutAFreeLineSlotHasLineOff) {
    for (uint32_t id : {7007u, 5007u}) {
        SCOPED_TRACE(id);
        PushHarness h;
        projectHeader.easyAssist = id == 5007 ? 1 : 0;
        // Uses up every line slot, so the route started by the press finds none free.
        for (int i = 0; i < kRouteLineSlotCount; ++i) allocRouteLineSlot();
        h.places = {PushHarness::place(10, 20)};
        h.push(id);
        ASSERT_EQ(trackCount(0), 1);
        // In easy assist the stages then set the line switch by their own rule.
        if (id == 7007) {
            EXPECT_EQ(trackRecord(0, 0)->lineSwitch, 2);
        }
        // Slot 0 is stored even though nothing was allocated, so the slot number alone does not
        // prove that a waypoint owns a slot.
        EXPECT_EQ(trackRecord(0, 0)->routeLineSlot, 0);
    }
}

// For waypoint 1, previousLongitude is the point before it. For waypoint 0 it is only the point's
// own old longitude, which must not influence the result.
struct MoveCase {
    int32_t waypoint;
    double previousLongitude;
    float placeLongitude;
    double stored;
};

TEST(PushRoutes, MovedWaypointLiesWithin180DegreesOfThePreviousOne) {
    // The shift is a whole number of turns. From -170 to 175 is 345 degrees, so 175 - 360 = -185
    // is stored, 15 degrees away. From 530, the place at -170 needs two turns: -170 + 720 = 550.
    const MoveCase cases[] = {
        {0, 0, -170.0f, -170.0},      // the first waypoint keeps the place's longitude
        {1, 170.0, -180.0f, 180.0},   // 350 degrees away: shifted by 360
        {1, -170.0, 175.0f, -185.0},
        {1, 530.0, -170.0f, 550.0},   // a route already beyond one turn stays there
        {1, 10.0, 20.0f, 20.0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.stored);
        PushHarness h;
        makeRoute({c.previousLongitude, c.previousLongitude + 1});
        routeObjects[0] = fakeRouteObject();
        currentWaypoint() = c.waypoint;
        h.places = {PushHarness::place(5.0f, c.placeLongitude)};
        h.push(7008);
        EXPECT_DOUBLE_EQ(trackSlots[0].channels[kChLongitude].keys[c.waypoint].value, c.stored);
        EXPECT_DOUBLE_EQ(trackSlots[0].channels[kChLatitude].keys[c.waypoint].value, 5.0);
        EXPECT_TRUE(h.called("moveControlPoint"));
        // A move changes the keys in place and must not add a waypoint.
        EXPECT_EQ(trackCount(0), 2);
    }
    // The same rule in the other direction: 170 - 720 = -550, which is 20 degrees from -530.
    EXPECT_DOUBLE_EQ(continueLongitude(-530.0, 170.0), -550.0);
}

// With nothing to move, the move command does the same as adding: one waypoint and the undo code
// of a new route.
TEST(PushRoutes, ShiftWithoutARouteObjectAddsAWaypoint) {
    PushHarness h;
    h.places = {PushHarness::place(1, 2)};
    h.push(7008);
    EXPECT_EQ(trackCount(0), 1);
    EXPECT_EQ(h.newestUndoCode(), 16);
}

TEST(PushRoutes, FlatMapWithoutGeoreferencingRefusesEveryPlaceCommand) {
    for (uint32_t id : {7007u, 7008u, 5007u, 5008u, 946u, 390u, 157u}) {
        SCOPED_TRACE(id);
        PushHarness h;
        // Only the mode is set, not the four map borders. The refusal must come before the places
        // browser opens, so the queued place goes unused.
        projectHeader.flatMapMode = 1;
        h.places = {PushHarness::place(1, 2)};
        h.push(id);
        EXPECT_TRUE(h.shown(491));
        EXPECT_FALSE(h.called("placesBrowser"));
        EXPECT_EQ(trackCount(0), 0);
        EXPECT_EQ(projectHeader.freeTextCount, 0);
    }
}

TEST(PushRoutes, PlaceOutsideTheFlatMapIsRefused) {
    PushHarness h;
    projectHeader.flatMapMode = 1;
    projectHeader.flatMapWest = 5, projectHeader.flatMapSouth = 40;
    projectHeader.flatMapEast = 15, projectHeader.flatMapNorth = 50;
    // Latitude 10 and longitude 100 both lie outside the borders set above. This refusal can only
    // come after the place is chosen, and has its own message, 493 instead of 491.
    h.places = {PushHarness::place(10.0f, 100.0f)};
    h.push(7007);
    EXPECT_TRUE(h.shown(493));
    EXPECT_EQ(trackCount(0), 0);
}

TEST(PushRoutes, FreeTextAtAPlace) {
    PushHarness h;
    h.places = {PushHarness::place(45.5f, 7.25f, u"Aosta")};
    h.push(946);
    ASSERT_EQ(projectHeader.freeTextCount, 1);
    EXPECT_EQ(projectHeader.currentFreeText, 0);
    // Reads the record by byte offset, which pins its layout: two link fields at 0, longitude at
    // 16, latitude at 24, text at 64. memcpy avoids reading the numbers through pointers of the
    // wrong type.
    const uint8_t* r = reinterpret_cast<const uint8_t*>(&freeTextRecords[0]);
    double lon = 0, lat = 0;
    int32_t links[2] = {};
    std::memcpy(&lon, r + 16, 8);
    std::memcpy(&lat, r + 24, 8);
    std::memcpy(links, r, 8);
    EXPECT_DOUBLE_EQ(lon, 7.25);
    EXPECT_DOUBLE_EQ(lat, 45.5);
    // -1 in both link fields means that the new text is not linked to a waypoint.
    EXPECT_EQ(links[0], -1);
    EXPECT_EQ(links[1], -1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r + 64)), u"Aosta");
    EXPECT_EQ(FreeTextSceneNodes[0], reinterpret_cast<KST::Object*>(&h.textObject));
    EXPECT_EQ(h.newestUndoCode(), 218);
    EXPECT_TRUE(h.called("setCurrent"));
    // The node points at a member of the harness, which is destroyed when this test ends.
    FreeTextSceneNodes[0] = nullptr;
    // A full table: nothing opens.
    projectHeader.freeTextCount = kMaxFreeTexts;
    h.calls.clear();
    h.push(946);
    EXPECT_FALSE(h.called("placesBrowser"));
}

TEST(PushRoutes, RemoveRouteAsksUnlessTheBoxWasTicked) {
    PushHarness h;
    makeRoute({1, 2, 3});
    // The answer carries two flags at once: Yes removes the route, and the ticked box sets the bit
    // that keeps the second press from asking.
    h.answers = {kAnswerYes | kAnswerDontShowAgain};
    h.push(152);
    EXPECT_EQ(trackCount(0), 0);
    // Removing the route empties the history, so it cannot be undone.
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(programSettings.suppressedQuestions & 0x2, 0x2);
    EXPECT_TRUE(h.called("setCameraViewpoint"));   // no camera keys: back to the editor view
    makeRoute({1, 2});
    h.messages.clear();
    h.push(152);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(trackCount(0), 0);
    // Clears the bit so that the question is asked again and the No below takes effect.
    programSettings.suppressedQuestions = 0;
    makeRoute({1, 2});
    h.answers = {kAnswerNo};
    h.push(152);
    EXPECT_EQ(trackCount(0), 2);
}

}  // namespace
