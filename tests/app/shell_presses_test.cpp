// Left presses in the 3D view with scripted picks: one row per case (start
// state, picks, what the press changed).
#include <gtest/gtest.h>

#include <functional>

#include "app/commands_choice_support.h"

namespace {

// Each row is a pair of callbacks around one press. setUp fills the globals (projectHeader,
// routeObjects, the current waypoint) and scripts the harness's picks, then check reads
// pressState, the undo stack and the harness's log of service calls. Rows expect values such as
// undoDepth 0 without setting them, so they count on the harness built for the row starting clean.
struct PressCase {
    const char* name;
    std::function<void(PanelHarness&)> setUp;
    std::function<void(const PanelHarness&)> check;
};

class ShellPresses : public ::testing::TestWithParam<PressCase> {};

TEST_P(ShellPresses, Row) {
    PanelHarness h;
    const PressCase& c = GetParam();
    // The picks must be scripted before the press, because the handler asks for them while
    // pointer() runs.
    c.setUp(h);
    const auto at = h.inPreview();
    // No release follows, so check sees pressState as it stands with the button still down.
    h.pointer(kGuiEventLeftDown, at.first, at.second);
    c.check(h);
}

// Puts the same fake object in the route table and in the harness, so a pick of fakeRoute(0)
// counts as the current route and any other number as a foreign one. The current waypoint is set
// after the waypoints are added, so a row starts at 0 unless it chooses another.
void routeWithObject(PanelHarness& h, int waypoints) {
    addWaypoints(waypoints);
    currentWaypoint() = 0;
    routeObjects[0] = fakeRoute(0);
    h.routeObject = fakeRoute(0);
}

const PressCase kPressCases[] = {
    {"FirstPressSelectsWithoutMovingTheTime",
     [](PanelHarness& h) {
         routeWithObject(h, 3);
         // A pick is a route object and a waypoint index. Index 2 differs from the current
         // waypoint 0, so this press only selects.
         h.routePicks.push_back({fakeRoute(0), 2});
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(currentWaypoint(), 2);
         EXPECT_EQ(currentFrame, 0);
         // The press only marks a move as pending; undoDepth stays 0 below because nothing has
         // been dragged yet.
         EXPECT_EQ(pressState.waypointMoveUndoPending, 1);
         EXPECT_EQ(pressState.pickedWaypoint, 2);
         EXPECT_TRUE(h.called("selectControlPoint"));
         EXPECT_FALSE(h.called("mouseButtonPress"));
         EXPECT_EQ(undoDepth, 0);
     }},
    {"SecondPressMovesTheTimeToThePoint",
     [](PanelHarness& h) {
         routeWithObject(h, 3);
         // Waypoint 2 is already current when the pick returns 2, which is what makes this the
         // second press.
         currentWaypoint() = 2;
         h.routePicks.push_back({fakeRoute(0), 2});
     },
     [](const PanelHarness&) {
         EXPECT_EQ(currentWaypoint(), 2);
         // Without this check, the equality below would also pass if both frames were still 0.
         EXPECT_GT(currentFrame, 0);
         EXPECT_EQ(currentFrame, currentWaypointFrame());
     }},
    {"AnotherRoutesPointIsALinePressOnTheRouteTab",
     [](PanelHarness& h) {
         routeWithObject(h, 3);
         h.routePicks.push_back({fakeRoute(5), 1});
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(currentWaypoint(), 0);
         // The foreign waypoint index 1 must not leak into the press state: a later drag would
         // otherwise have a waypoint to take.
         EXPECT_EQ(pressState.pickedWaypoint, -1);
         EXPECT_EQ(pressState.navigationPress, 1);
         EXPECT_TRUE(h.called("mouseButtonPress"));
     }},
    {"WithinEightPixelsOfTheLineInserts",
     [](PanelHarness& h) {
         routeWithObject(h, 3);
         // No route pick is queued, so the press gets past the waypoint test and the scripted line
         // point decides.
         h.linePoint = 5000;   // between the first and second waypoint
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(currentRouteWaypoints(), 4);
         // The new waypoint takes index 1 between the old 0 and 1, and the count goes from 3 to 4.
         EXPECT_EQ(currentWaypoint(), 1);
         EXPECT_EQ(h.newestUndoCode(), 19);
         EXPECT_EQ(undoDepth, 1);
         EXPECT_EQ(trackSlots[0].channels[kChLongitude].keys[1].value, 9.0);
         EXPECT_EQ(currentFrame, currentWaypointFrame());
         // Selecting first would mark the old second waypoint, which still holds index 1 until the
         // insertion.
         EXPECT_LT(h.indexOf("insertControlPoint"), h.indexOf("selectControlPoint"));
         EXPECT_FALSE(h.called("mouseButtonPress"));
     }},
    {"EasyAssistInsertsOnlyInsideTheCurrentStage",
     [](PanelHarness& h) {
         routeWithObject(h, 4);
         projectHeader.easyAssist = 1;
         projectHeader.easyStageCount = 2;
         // Spreads the four keys evenly at about 0, 6667, 13333 and 20000, so line point 19999
         // falls between waypoints 2 and 3, well past the end of stage 0 at waypoint 1.
         for (int i = 0; i < 4; ++i) trackSlots[0].channels[kChLongitude].keys[i].time = i * 20000.0 / 3;
         projectHeader.currentEasyStage = 0;
         projectHeader.easyStageStart[0] = 0;
         projectHeader.easyStageStart[1] = 1;   // the line after waypoint 1 is the next stage
         h.linePoint = 19999;                   // before the last waypoint
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(currentRouteWaypoints(), 4);
         EXPECT_EQ(undoDepth, 0);
         EXPECT_FALSE(h.called("insertControlPoint"));
         // The refused press is swallowed: it neither inserts nor turns the globe.
         EXPECT_FALSE(h.called("mouseButtonPress"));
     }},
    {"AFullRouteChangesNothing",
     [](PanelHarness& h) {
         routeWithObject(h, kMaxTrackPoints);
         // The line is hit, so only the full waypoint count can stop the insertion.
         h.linePoint = 5;
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(currentRouteWaypoints(), kMaxTrackPoints);
         EXPECT_EQ(undoDepth, 0);
         EXPECT_FALSE(h.called("insertControlPoint"));
     }},
    {"BeyondTheLineGoesToTheManipulator",
     [](PanelHarness& h) { routeWithObject(h, 2); },
     [](const PanelHarness& h) {
         // With no waypoint pick and no line point scripted, the press falls through to
         // navigation.
         EXPECT_EQ(pressState.navigationPress, 1);
         EXPECT_EQ(pressState.previewButtonHeld, 1);
         EXPECT_TRUE(h.called("mouseButtonPress"));
         EXPECT_TRUE(h.called("invalidatePreview"));
     }},
    {"ScreenFixedObjectOnTheDragAndDropPageRecordsNothing",
     [](PanelHarness& h) {
         projectHeader.sidePanelTab = kTabObjects;
         projectHeader.sidePanelPages[kPageObjects] = 3;
         h.objectPicks.push_back(fakeObject(1));
         h.elementKind = 4;
         // The pick and element kind match the grab row below; only this flag differs, so it alone
         // accounts for the refusal.
         h.movableObject = false;
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(undoDepth, 0);
         EXPECT_EQ(pressState.objectDragKind, 0);
         EXPECT_FALSE(h.called("setCurrent"));
     }},
    {"MovableObjectOnTheDragAndDropPageIsGrabbed",
     [](PanelHarness& h) {
         projectHeader.sidePanelTab = kTabObjects;
         projectHeader.sidePanelPages[kPageObjects] = 3;
         projectHeader.freeObjectCount = 1;
         projectHeader.currentFreeObject = 0;
         // Copies five units, the four letters and the terminator, into the pool record held
         // inside the free object record.
         std::char_traits<char16_t>::copy(recordField<PoolObjectRecord>(freeObjectRecords[0], kFreeObjectPoolRecord)
                                              .packageName, u"Cars", 5);
         h.packages = 4;
         h.objectPicks.push_back(fakeObject(1));
         h.elementKind = 4;
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(h.newestUndoCode(), 147);
         EXPECT_EQ(pressState.objectDragKind, 4);
         // The row gives the package only by name, so index 2 shows that the name was looked up
         // among the four packages.
         EXPECT_EQ(h.cataloguePackage, 2);
         EXPECT_EQ(std::u16string(h.catalogue.packageName), u"Cars");
         EXPECT_LT(h.indexOf("setCurrent"), h.indexOf("rebuildPackageChoice"));
         // The record is global. Left in place, the name would still match a package in the row
         // for an unknown one.
         freeObjectRecords[0] = FreeObjectRecord{};
     }},
    {"UnknownPackageShowsPackageZero",
     [](PanelHarness& h) {
         projectHeader.sidePanelTab = kTabObjects;
         projectHeader.sidePanelPages[kPageObjects] = 3;
         projectHeader.freeObjectCount = 1;
         projectHeader.currentFreeObject = 0;
         // Packages exist but no name is written to the record, so the lookup fails and the choice
         // falls back to 0.
         h.packages = 4;
         h.objectPicks.push_back(fakeObject(1));
         h.elementKind = 4;
     },
     [](const PanelHarness& h) { EXPECT_EQ(h.cataloguePackage, 0); }},
    {"FreeTextOnTheFreeTextPageRecords226",
     [](PanelHarness& h) {
         projectHeader.sidePanelTab = kTabTexts;
         projectHeader.panelOptions3704[3] = 1;
         projectHeader.freeTextCount = 1;
         projectHeader.currentFreeText = 0;
         h.objectPicks.push_back(fakeObject(2));
         h.elementKind = 8;
     },
     [](const PanelHarness& h) {
         EXPECT_EQ(h.newestUndoCode(), 226);
         EXPECT_EQ(undoDepth, 1);
         EXPECT_EQ(pressState.objectDragKind, 8);
         EXPECT_EQ(pressState.pressedObject, fakeObject(2));
     }},
    {"FreeObjectPageWithATextPickGrabsNothing",
     [](PanelHarness& h) {
         projectHeader.sidePanelTab = kTabObjects;
         projectHeader.sidePanelPages[kPageObjects] = 2;
         h.objectPicks.push_back(fakeObject(2));
         // Kind 8 is what the free text row grabs; here the open page takes objects, so page and
         // kind disagree and the pick is ignored.
         h.elementKind = 8;
     },
     [](const PanelHarness&) {
         EXPECT_EQ(undoDepth, 0);
         EXPECT_EQ(pressState.pressedObject, nullptr);
         EXPECT_EQ(pressState.objectDragKind, 0);
     }},
    {"NothingUnderThePointerOnTheObjectsTab",
     [](PanelHarness&) { projectHeader.sidePanelTab = kTabObjects; },
     [](const PanelHarness& h) {
         EXPECT_TRUE(h.called("mouseButtonPress"));
         // Unlike on the Route tab, the manipulator gets the press without it being marked as
         // navigation.
         EXPECT_EQ(pressState.navigationPress, 0);
     }},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Presses, ShellPresses, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On the Camera tab the camera modes 0, 3, 4 and 5 keep the press from the manipulator.
TEST(ShellPressesCameraTab, ManipulatorByMode) {
    const struct { uint8_t mode; bool reaches; } rows[] = {
        {0, false}, {1, true}, {2, true}, {3, false}, {4, false}, {5, false}};
    for (const auto& r : rows) {
        // A new harness for each mode keeps a mouseButtonPress logged by one mode from counting
        // for the next.
        PanelHarness h;
        addWaypoints(2);
        routeObjects[0] = fakeRoute(0);
        h.routeObject = fakeRoute(0);
        projectHeader.sidePanelTab = kTabCamera;
        projectHeader.cameraMode = r.mode;
        const auto at = h.inPreview();
        h.pointer(kGuiEventLeftDown, at.first, at.second);
        EXPECT_EQ(h.called("mouseButtonPress"), r.reaches) << int(r.mode);
        EXPECT_EQ(pressState.navigationPress, r.reaches ? 1 : 0) << int(r.mode);
        // The redraw is asked for in all six modes, also where the press is kept back.
        EXPECT_TRUE(h.called("invalidatePreview"));
    }
}

// A free text grabbed and dragged keeps one undo step.
TEST(ShellPressesDrag, FreeTextRecordsOnceBeforeMoving) {
    PanelHarness h;
    projectHeader.sidePanelTab = kTabTexts;
    projectHeader.panelOptions3704[3] = 1;
    projectHeader.freeTextCount = 1;
    projectHeader.currentFreeText = 0;
    // One pick is enough: the moves drag the object the press grabbed.
    h.objectPicks.push_back(fakeObject(2));
    h.elementKind = 8;
    const auto at = h.inPreview();
    h.pointer(kGuiEventLeftDown, at.first, at.second);
    h.pointer(kGuiEventMouseMove, at.first + 10, at.second + 5);
    h.pointer(kGuiEventMouseMove, at.first + 20, at.second + 9);
    // Two moves give two drag calls but a single undo step, so one Undo takes back the whole drag.
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(h.newestUndoCode(), 226);
    EXPECT_EQ(h.count("dragSelectedElement"), 2);
}

}  // namespace
