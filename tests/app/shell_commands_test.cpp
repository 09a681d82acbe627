// The shell's keys, pointer and loop through the command harness: one row
// per command (start state, event, expected field, undo code).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "app/commands/commands.h"
#include "app/shell/shell.h"
#include "app/shell_harness.h"
#include "editor/timeline.h"
#include "gui/gui_window.h"
#include "platform/edition.h"
#include "platform/platform.h"
#include "platform/keys.h"

namespace {

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

// The first point of an empty route goes in through insertWaypoint at index 0, and later points go
// through appendWaypoint. The choice is made on the count of the current route, so select the slot
// before calling this.
void appendWaypointOrStart(double lon, double lat) {
    if (trackCount(projectHeader.currentSlot) == 0)
        insertWaypoint(0, lon, lat, 0);
    else
        appendWaypoint(lon, lat, 0, 0, 0);
}

// Two waypoints on the current route.
void twoWaypoints() {
    // Starting from an empty route, this call takes the insert branch and gives index 0; the next
    // takes the append branch and gives index 1. Rows that call index 1 the last waypoint rely on
    // that.
    appendWaypointOrStart(7.0, 45.0);
    appendWaypointOrStart(8.0, 46.0);
}

}  // namespace

// ---- Keyboard ----------------------------------------------------------------------

struct KeyCase {
    // Becomes the last part of the test's name in gtest, so it has to be unique among the rows and
    // made of letters and digits, without spaces.
    const char* name;
    // May be null when the row needs no start state beyond the harness's own; calling an empty
    // std::function would throw, hence the test before the call in Row.
    std::function<void()> setUp;
    std::function<void(ShellHarness&)> act;
    // Gets the harness as const: a check reads the recorded calls and the globals but sends no
    // further events.
    std::function<void(const ShellHarness&)> check;
};

class ShellKeys : public ::testing::TestWithParam<KeyCase> {};

// Runs one row against a harness of its own. The harness is built before setUp, so what setUp
// writes to the globals lies on top of the state the harness leaves, and act then meets exactly
// that state.
TEST_P(ShellKeys, Row) {
    ShellHarness h;
    const KeyCase& c = GetParam();
    if (c.setUp) c.setUp();
    c.act(h);
    c.check(h);
}

// Rows read name, setUp, act, check. Several come in pairs that differ in one condition (tab,
// modifier, current point, empty route), so that a refusal is tested next to the case where the
// same key works.
const KeyCase kKeyCases[] = {
    {"DigitZeroSelectsTheTenthRoute", nullptr, [](ShellHarness& h) { h.character(u'0'); },
     [](const ShellHarness& h) {
         // Slots count from 0: the digit 3 selects slot 2, and 0 stands after 9 as the tenth
         // route, slot 9.
         EXPECT_EQ(projectHeader.currentSlot, 9);
         EXPECT_TRUE(h.called("generateCameraTrack"));
         EXPECT_TRUE(h.called("drawAskedFrame"));
     }},
    {"DigitThreeSelectsTheThirdRoute", nullptr, [](ShellHarness& h) { h.character(u'3'); },
     [](const ShellHarness&) { EXPECT_EQ(projectHeader.currentSlot, 2); }},
    {"DigitsDoNothingOnTheCameraTab", [] { projectHeader.sidePanelTab = 3; },
     [](ShellHarness& h) { h.character(u'5'); },
     [](const ShellHarness& h) {
         // Slot 0 is the start slot; a handled 5 would have made it 4.
         EXPECT_EQ(projectHeader.currentSlot, 0);
         EXPECT_FALSE(h.called("generateCameraTrack"));
     }},
    {"ShiftF1StoresTheEditorView", [] { projectHeader.editorView[0] = 12.5; },
     [](ShellHarness& h) { h.key(kVkF1, kModShift); },
     [](const ShellHarness&) {
         EXPECT_EQ(projectHeader.shellPoses[0][0], 12.5);
         // Compared with the live editor view and not a literal, because setUp fixes element 0
         // alone.
         EXPECT_EQ(projectHeader.shellPoses[0][2], projectHeader.editorView[2]);
     }},
    {"ShiftF1OnTheCameraTabStoresNothing", [] { projectHeader.sidePanelTab = 3; },
     [](ShellHarness& h) { h.key(kVkF1, kModShift); },
     [](const ShellHarness&) { EXPECT_EQ(projectHeader.shellPoses[0][2], 0.0); }},
    {"F1WithABookmarkStartsAFlight", [] { projectHeader.shellPoses[0][2] = 9000.0; },
     [](ShellHarness& h) { h.key(kVkF1); },
     [](const ShellHarness& h) {
         // Element 2 of a pose tells a stored bookmark from an empty one: 9000 starts the flight
         // here, while the next row leaves the pose unset and expects none.
         EXPECT_EQ(cameraFlight.active, 1);
         EXPECT_EQ(cameraFlight.startTime, h.clockMs);
         EXPECT_EQ(cameraFlight.target[2], 9000.0);
         // Start and target agree in element 6, so the flight has no change to make there.
         EXPECT_EQ(cameraFlight.start[6], cameraFlight.target[6]);
     }},
    {"F1WithAnEmptyBookmarkDoesNothing", nullptr, [](ShellHarness& h) { h.key(kVkF1); },
     [](const ShellHarness&) { EXPECT_EQ(cameraFlight.active, 0); }},
    {"PasteOfACameraKeyOffTheCameraTabDoesNothing", twoWaypoints,
     [](ShellHarness& h) {
         // Character 22 is the control code of Ctrl+V, V being the 22nd letter. Kind 2 is a copied
         // camera key and is refused while the side panel is off tab 3; kind 1 is a waypoint and
         // is refused on that tab.
         h.attributeKind = 2;
         h.character(22);
     },
     [](const ShellHarness& h) {
         EXPECT_FALSE(h.called("pasteCopiedAttributes"));
         // The flag is expected to be set although nothing is pasted: the row demands that the
         // paste is refused, not that the key leaves all state untouched.
         EXPECT_TRUE(KST::cameraRangeStale);
     }},
    {"PasteOfAWaypointOnTheCameraTabDoesNothing",
     [] {
         twoWaypoints();
         projectHeader.sidePanelTab = 3;
     },
     [](ShellHarness& h) {
         h.attributeKind = 1;
         h.character(22);
     },
     [](const ShellHarness& h) { EXPECT_FALSE(h.called("pasteCopiedAttributes")); }},
    {"PasteOfAWaypointPastes", twoWaypoints,
     [](ShellHarness& h) {
         h.attributeKind = 1;
         h.character(22);
     },
     [](const ShellHarness& h) {
         EXPECT_TRUE(h.called("pasteCopiedAttributes"));
         EXPECT_EQ(keyThumbnailsStale, 1);
     }},
    {"QFlipsTheRouteCourse",
     [] {
         twoWaypoints();
         // Starts at 1 so that the flip to 0 shows; the empty route in the next row has to keep
         // the 1.
         projectHeader.viewSwitches2412[0] = 1;
     },
     [](ShellHarness& h) { h.character(u'q'); },
     [](const ShellHarness& h) {
         EXPECT_EQ(projectHeader.viewSwitches2412[0], 0);
         EXPECT_TRUE(h.called("drawAskedFrame"));
     }},
    {"QOnAnEmptyRouteDoesNothing", [] { projectHeader.viewSwitches2412[0] = 1; },
     [](ShellHarness& h) { h.character(u'q'); },
     [](const ShellHarness&) { EXPECT_EQ(projectHeader.viewSwitches2412[0], 1); }},
    {"PageDownStepsToTheNextWaypoint", twoWaypoints,
     [](ShellHarness& h) {
         // Set here, after twoWaypoints has run, so the step starts from a known point whatever
         // building the route left as current.
         projectHeader.currentPoint[0] = 0;
         h.key(kVkNext);
     },
     [](const ShellHarness& h) {
         EXPECT_EQ(projectHeader.currentPoint[0], 1);
         EXPECT_EQ(cameraFlight.active, 1);
     }},
    {"PageDownOnTheLastWaypointDoesNothing", twoWaypoints,
     [](ShellHarness& h) {
         projectHeader.currentPoint[0] = 1;
         h.key(kVkNext);
     },
     [](const ShellHarness&) { EXPECT_EQ(projectHeader.currentPoint[0], 1); }},
    {"ShiftPageDownDoesNothing", twoWaypoints,
     [](ShellHarness& h) {
         projectHeader.currentPoint[0] = 0;
         h.key(kVkNext, kModShift);
     },
     [](const ShellHarness&) { EXPECT_EQ(projectHeader.currentPoint[0], 0); }},
    {"RightAtFrameZeroStepsOneFrame", twoWaypoints, [](ShellHarness& h) { h.key(kVkRight); },
     [](const ShellHarness& h) {
         // The two waypoints may give an animation without frames; the key then has nowhere to
         // step and frame 0 is right.
         EXPECT_EQ(currentFrame, totalAnimationFrames() > 0 ? 1 : 0);
     }},
    {"LeftAtFrameZeroDoesNothing", twoWaypoints, [](ShellHarness& h) { h.key(kVkLeft); },
     [](const ShellHarness&) { EXPECT_EQ(currentFrame, 0); }},
};

// The generator names each test after its row, so a failure reports the row's name and not its
// index.
INSTANTIATE_TEST_SUITE_P(Rows, ShellKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Wheel --------------------------------------------------------------------------

TEST(ShellWheel, RangeStepsBySquareRoots) {
    // The step is taken on the square root of the distance above 500. A delta of 120 moves the
    // root by 24, from 100 to 124 or 76. At that rate a delta of 3 would give 0.6, so the least
    // step of 1 applies. In the last row 10 - 24 falls below zero and is held at 0, which gives
    // 500.
    struct Row {
        double range;
        int32_t delta;
        double expected;
    } rows[] = {
        {500.0 + 100.0 * 100.0, 120, 500.0 + 124.0 * 124.0},   // away from the user: out
        {500.0 + 100.0 * 100.0, -120, 500.0 + 76.0 * 76.0},
        {500.0 + 100.0 * 100.0, 3, 500.0 + 101.0 * 101.0},     // small deltas still step by one
        {500.0 + 100.0 * 100.0, -3, 500.0 + 99.0 * 99.0},
        {500.0, -120, 500.0},                                  // the minimum stays the minimum
        {500.0 + 10.0 * 10.0, -120, 500.0},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(wheelZoomRange(r.range, r.delta, 1.0), r.expected) << r.range << " " << r.delta;
}

TEST(ShellWheel, MovesTheViewAndTheEditorRange) {
    ShellHarness h;
    // The root is 100, so one notch inwards gives 76 and the range goes from 10500 to 6276. The
    // project's editorView has to follow the live view, or the two would disagree about the range.
    h.view[2] = 500.0 + 100.0 * 100.0;
    const auto p = h.inPreview();
    h.wheel(-120, p.first, p.second);
    EXPECT_DOUBLE_EQ(h.view[2], 500.0 + 76.0 * 76.0);
    EXPECT_DOUBLE_EQ(projectHeader.editorView[2], h.view[2]);
    EXPECT_EQ(h.lastViewReset, 0);
    EXPECT_TRUE(KST::cameraRangeStale);
}

TEST(ShellWheel, CameraTabInAutomaticModeIgnoresTheWheel) {
    ShellHarness h;
    projectHeader.sidePanelTab = 3;
    projectHeader.cameraMode = 0;
    // The range is read from the harness and compared exactly. The delta of +120 zooms outwards,
    // so the lower limit of 500 could not hide a step that was taken by mistake.
    const double before = h.view[2];
    h.wheel(120, 10, 10);
    EXPECT_EQ(h.view[2], before);
}

// ---- Pointer ------------------------------------------------------------------------

TEST(ShellPointer, ClickOnTheGlobeStartsAnEmptyRouteWithUndo16) {
    ShellHarness h;
    const auto p = h.inPreview();
    h.pointer(kGuiEventLeftDown, p.first, p.second);
    // The release lies 2 and 3 pixels off the press, within the four pixels that still count as a
    // click.
    h.pointer(kGuiEventLeftUp, p.first + 2, p.second - 3);
    EXPECT_EQ(trackCount(0), 1);
    // The undo code tells the kinds of edit apart: 16 for starting a route, 19 for appending to
    // one, 20 for deleting a waypoint.
    EXPECT_EQ(h.newestUndoCode(), 16);
    EXPECT_EQ(projectModified, 1);
    EXPECT_TRUE(h.called("generateCameraTrack"));
}

TEST(ShellPointer, ClickOnTheGlobeAppendsWithUndo19) {
    ShellHarness h;
    twoWaypoints();
    // The harness's address serves as a handle that is not null and can be compared. No Itinerary
    // lies behind it, so reading through this pointer would be undefined behaviour.
    routeObjects[0] = reinterpret_cast<KST::Itinerary*>(&h);   // the route's object takes the new end point
    const auto p = h.inPreview();
    h.geoLatitude = 48.0, h.geoLongitude = 11.0;
    h.pointer(kGuiEventLeftDown, p.first, p.second);
    h.pointer(kGuiEventLeftUp, p.first, p.second);
    ASSERT_EQ(trackCount(0), 3);
    EXPECT_EQ(h.newestUndoCode(), 19);
    // The appended point has index 2 and becomes both the current and the picked waypoint.
    EXPECT_EQ(projectHeader.currentPoint[0], 2);
    EXPECT_EQ(pressState.pickedWaypoint, 2);
    EXPECT_TRUE(h.called("appendControlPoint"));
    EXPECT_TRUE(h.called("drawRouteLine"));
}

TEST(ShellPointer, ClickBesideTheGlobeAppendsNothing) {
    // Covers both the start of a route and the append, each with a fresh harness. The depth of 0
    // in the second pass also shows that twoWaypoints itself records no undo step.
    for (int existing : {0, 2}) {
        ShellHarness h;
        if (existing) twoWaypoints();
        h.geoHit = false;
        const auto p = h.inPreview(0.02, 0.02);
        h.pointer(kGuiEventLeftDown, p.first, p.second);
        h.pointer(kGuiEventLeftUp, p.first, p.second);
        EXPECT_EQ(trackCount(0), existing);
        EXPECT_EQ(undoDepth, 0) << existing;
        EXPECT_EQ(projectModified, 0) << existing;
    }
}

TEST(ShellPointer, ReleaseFartherThanFourPixelsAppendsNothing) {
    ShellHarness h;
    twoWaypoints();
    const auto p = h.inPreview();
    h.pointer(kGuiEventLeftDown, p.first, p.second);
    // Five pixels sideways is one more than a click allows.
    h.pointer(kGuiEventLeftUp, p.first + 5, p.second);
    EXPECT_EQ(trackCount(0), 2);
    EXPECT_EQ(undoDepth, 0);
}

TEST(ShellPointer, FullRouteChangesOnlyTheStage) {
    ShellHarness h;
    insertWaypoint(0, 1.0, 1.0, 0);
    // Starts at 1 because insertWaypoint has already made point 0. The longitude grows by 0.001 a
    // point, so no two points coincide.
    for (int i = 1; i < kMaxTrackPoints; ++i) appendWaypoint(1.0 + i * 1e-3, 1.0, 0, 0, 0);
    // If the route were not full, the click could rightly append, and the checks below would say
    // nothing about the limit.
    ASSERT_EQ(trackCount(0), kMaxTrackPoints);
    const auto p = h.inPreview();
    h.pointer(kGuiEventLeftDown, p.first, p.second);
    h.pointer(kGuiEventLeftUp, p.first, p.second);
    EXPECT_EQ(trackCount(0), kMaxTrackPoints);
    EXPECT_EQ(undoDepth, 0);
    EXPECT_FALSE(h.called("appendControlPoint"));
}

TEST(ShellPointer, RightPressOnTheCurrentWaypointDeletesIt) {
    ShellHarness h;
    twoWaypoints();
    auto* route = reinterpret_cast<KST::Itinerary*>(&h);
    // The same handle goes into the harness, the route table and the pick below, so that the
    // picked object is recognised as route 0.
    h.routeObject = routeObjects[0] = route;
    projectHeader.currentPoint[0] = 1;
    // The pick names waypoint 1, which is also the current point, and that match is what lets the
    // press delete it. The next test picks 0 with 1 current and expects no change.
    h.routePicks.push_back({route, 1});
    const auto p = h.inPreview();
    h.pointer(kGuiEventRightDown, p.first, p.second);
    EXPECT_EQ(trackCount(0), 1);
    EXPECT_EQ(h.newestUndoCode(), 20);
    EXPECT_EQ(pressState.previewRightButtonHeld, 1);
}

TEST(ShellPointer, RightPressOnAnotherWaypointDoesNothing) {
    ShellHarness h;
    twoWaypoints();
    auto* route = reinterpret_cast<KST::Itinerary*>(&h);
    h.routeObject = routeObjects[0] = route;
    projectHeader.currentPoint[0] = 1;
    h.routePicks.push_back({route, 0});
    const auto p = h.inPreview();
    h.pointer(kGuiEventRightDown, p.first, p.second);
    EXPECT_EQ(trackCount(0), 2);
    // The press is swallowed: a hit on another waypoint is not passed on to the manipulator,
    // unlike a press on the empty globe.
    EXPECT_FALSE(h.called("mouseButtonPress"));
}

TEST(ShellPointer, RightPressOnEmptyGlobeGoesToTheManipulatorAndStopsAFlight) {
    ShellHarness h;
    cameraFlight.active = 1;
    const auto p = h.inPreview();
    h.pointer(kGuiEventRightDown, p.first, p.second);
    EXPECT_EQ(cameraFlight.active, 0);
    EXPECT_TRUE(h.called("mouseButtonPress"));
    h.pointer(kGuiEventRightUp, p.first, p.second);
    EXPECT_EQ(pressState.previewRightButtonHeld, 0);
    EXPECT_TRUE(h.called("mouseButtonRelease"));
}

// ---- Loop -----------------------------------------------------------------------------

TEST(ShellLoop, FlightLandsOnTheTargetAt1000Ms) {
    ShellHarness h;
    projectHeader.shellPoses[1][0] = 30.0;
    projectHeader.shellPoses[1][1] = 40.0;
    projectHeader.shellPoses[1][2] = 100000.0;
    h.view[0] = 10.0, h.view[1] = 20.0, h.view[2] = 200000.0;
    // The key after F1 belongs to the second pose, shellPoses[1], which was filled above.
    h.key(kVkF1 + 1);
    ASSERT_EQ(cameraFlight.active, 1);
    h.clockMs += 500;
    // An event without input is enough to move the flight on; its position follows from the clock.
    // At 500 of 1000 ms it is halfway: 10 to 30 gives 20, and 200000 to 100000 gives 150000.
    h.event(kGuiEventNone);
    EXPECT_NEAR(h.view[0], 20.0, 1e-9);
    EXPECT_NEAR(h.view[2], 150000.0, 1e-6);
    EXPECT_EQ(cameraFlight.active, 1);
    h.clockMs += 500;
    h.event(kGuiEventNone);
    // Compared exactly, unlike the halfway values: the landing has to give the target itself, free
    // of rounding from the interpolation.
    EXPECT_EQ(h.view[0], 30.0);
    EXPECT_EQ(h.view[1], 40.0);
    EXPECT_EQ(h.view[2], 100000.0);
    EXPECT_EQ(cameraFlight.active, 0);
    EXPECT_EQ(projectHeader.editorView[0], 30.0);
    EXPECT_EQ(currentFrame, 0);
}

TEST(ShellLoop, EventsWithoutHandlersStillRunTheIdleWork) {
    for (int32_t code : {-1, 9, 12, 13, 14}) {
        ShellHarness h;
        h.event(code);
        EXPECT_TRUE(h.called("drawAskedFrame")) << code;
    }
}

TEST(ShellLoop, CloseWithoutChangesAsksAndQuitsOnYes) {
    ShellHarness h;
    // Without changes, 2 declines to quit. With unsaved changes the same 2 means No to saving and
    // does quit, and 4 is the answer that cancels, as the next test shows.
    h.answers = {2};
    h.event(kGuiEventClose);
    EXPECT_EQ(quitRequested, 0);
    h.answers = {1};
    h.event(kGuiEventClose);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(h.count("messageRequester"), 2);
}

TEST(ShellLoop, CloseWithChangesCancelKeepsRunning) {
    ShellHarness h;
    projectModified = 1;
    h.answers = {4};
    h.event(kGuiEventClose);
    EXPECT_EQ(quitRequested, 0);
    h.answers = {2};   // No: quits without saving
    h.event(kGuiEventClose);
    EXPECT_EQ(quitRequested, 1);
}

TEST(ShellLoop, TimelineWithNoFramesDrawsZeroPercent) {
    ShellHarness h;
    ASSERT_EQ(totalAnimationFrames(), 0);
    // The time box follows the bar: the pixels the time label alone draws.
    GuiWindow* const editorWindow = mainWindowRecord.mainWindow;
    // The pixels are read from mainWindow's buffer, so the record points there while the test
    // draws. Record and timeline area are globals and are put back at the end; an ASSERT between
    // here and there would skip that on failure.
    mainWindowRecord.mainWindow = mainWindow;
    const TimelineArea keep = screenLayout.timelineArea;
    // Left 100, top 200, width 600, so the right edge is 700. The literals in the two lambdas
    // below are built from these numbers and have to change with them.
    screenLayout.timelineArea = {100, 200, 600, 40};
    const size_t pixels = size_t(mainWindow->stride) * mainWindow->height;
    auto timeBox = [&] {
        std::vector<uint32_t> box;
        // The box is 67 by 16 pixels: x from 623 to 689, y from 194 to 209.
        for (int32_t y = 200 - 6; y < 200 - 6 + 16; ++y)
            box.insert(box.end(), mainWindow->backBuffer + size_t(y) * mainWindow->stride + 700 - 77,
                       mainWindow->backBuffer + size_t(y) * mainWindow->stride + 700 - 77 + 67);
        return box;
    };
    // The bar: 0 %, the bar's ground colour (37, 37, 37) along its whole length.
    auto bar = [&] {
        std::vector<uint32_t> row;
        // Eight rows from y 198, each from x 112 to 616, which makes 505 pixels or 600 - 95. The
        // mask drops the top byte, so the comparison is on colour alone.
        for (int32_t y = 200 - 2; y < 200 - 2 + 8; ++y)
            for (int32_t x = 100 + 12; x < 100 + 600 - 83; ++x)
                row.push_back(mainWindow->backBuffer[size_t(y) * mainWindow->stride + x] & 0xFFFFFF);
        return row;
    };
    // White differs from the ground colour, so a pixel the bar leaves undrawn fails the
    // comparison.
    std::fill(mainWindow->backBuffer, mainWindow->backBuffer + pixels, 0x00FFFFFFu);
    redrawTimelineBar();
    EXPECT_EQ(bar(), std::vector<uint32_t>(size_t(8) * (600 - 95), 0x252525u));
    const std::vector<uint32_t> drawn = timeBox();
    std::fill(mainWindow->backBuffer, mainWindow->backBuffer + pixels, 0x00FFFFFFu);
    // Shows that the wipe removed the label, so the match below has to come from drawTimeLabel and
    // not from leftover pixels.
    EXPECT_NE(timeBox(), drawn);
    drawTimeLabel();
    EXPECT_EQ(timeBox(), drawn);
    screenLayout.timelineArea = keep;
    mainWindowRecord.mainWindow = editorWindow;
}

TEST(ShellLoop, ClicksDispatchByControlType) {
    ShellHarness h;
    // Static because the lambdas in the rows capture nothing and can reach it only this way;
    // cleared because it outlives a repeated run of the test.
    static std::vector<uint32_t> clicked;
    clicked.clear();
    static const CommandRow kButtons[] = {{77, 78, [](uint32_t id, int32_t) { clicked.push_back(id); }}};
    // The added 1000 marks this row: had the label's click run it, 1078 would stand in the list.
    static const CommandRow kLabels[] = {{77, 78, [](uint32_t id, int32_t) { clicked.push_back(id + 1000); }}};
    clearRegisteredCommands();
    registerCommands(kControlPushButton, kButtons, 1);
    registerCommands(kControlLabel, kLabels, 1);
    addButton(mainControls, 10, 10, 20, 20, 0, 77, nullptr, nullptr, nullptr, nullptr);
    addLabel(mainControls, 40, 10, 20, 20, 0, 78);
    h.click(77);
    h.click(78);   // labels do nothing on a click
    // An index of -1 names no control. The id of the click before, 78, has to survive this call
    // too.
    dispatchClick(-1);
    clearRegisteredCommands();
    EXPECT_EQ(clicked, std::vector<uint32_t>{77});
    EXPECT_EQ(eventControlId, 78u);   // kept for the command bodies, whatever the type
}

TEST(ShellLoop, ClicksRunTheRegisteredRowOfTheirIdRange) {
    ShellHarness h;
    static std::vector<uint32_t> ran;
    ran.clear();
    // Each row adds its own offset to the id, so the list shows which row ran: none for the first,
    // 100000 for the range from 5000, 200000 for the second table.
    static const CommandRow kFirst[] = {
        {77, 77, [](uint32_t id, int32_t) { ran.push_back(id); }},
        {5000, 5049, [](uint32_t id, int32_t) { ran.push_back(id + 100000); }},
    };
    // Overlaps the first table at 77, where the table registered earlier wins.
    static const CommandRow kSecond[] = {{77, 80, [](uint32_t id, int32_t) { ran.push_back(id + 200000); }}};
    clearRegisteredCommands();
    registerCommands(kControlPushButton, kFirst, 2);
    registerCommands(kControlPushButton, kFirst, 2);   // twice: still one table
    registerCommands(kControlPushButton, kSecond, 1);
    addButton(mainControls, 10, 10, 20, 20, 0, 77, nullptr, nullptr, nullptr, nullptr);
    addButton(mainControls, 40, 10, 20, 20, 0, 5049, nullptr, nullptr, nullptr, nullptr);
    addButton(mainControls, 70, 10, 20, 20, 0, 79, nullptr, nullptr, nullptr, nullptr);
    addButton(mainControls, 100, 10, 20, 20, 0, 81, nullptr, nullptr, nullptr, nullptr);
    addLabel(mainControls, 130, 10, 20, 20, 0, 5000);
    // 77 runs once, from the first table; 5049 is the last id of its range; 79 is found in the
    // second table. 81 lies outside the ranges, and 5000 belongs to a label, for which no table is
    // registered.
    for (uint32_t id : {77u, 5049u, 79u, 81u, 5000u}) h.click(id);
    EXPECT_EQ(ran, (std::vector<uint32_t>{77, 105049, 200079}));
    EXPECT_FALSE(runCommand(kControlToggle, 77, -1));   // other control types have their own tables
    clearRegisteredCommands();
}

TEST(ShellLoop, The302ndTimerEventWritesTheBackup) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "kst_shell_backup_test";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    // Set before the harness and the path lookup, so that the backup is written to the temporary
    // folder and not among the user's own data.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    ShellHarness h;
    char16_t path[1024];
    ASSERT_TRUE(projectBackupPath(path, 1024));
    backupCountdown = kBackupCountdownStart;
    // The boundary is tested from both sides: 301 events leave no backup, and the next one writes
    // it and sets the countdown back to its start.
    for (int i = 1; i <= 301; ++i) h.timer();
    EXPECT_EQ(projectBackupExists(), 0);
    h.timer();
    EXPECT_EQ(projectBackupExists(), 1);
    EXPECT_EQ(backupCountdown, kBackupCountdownStart);
    deleteProjectBackup();
    std::filesystem::remove_all(home);
}

TEST(ShellLoop, ResizeBelowTheMinimumRebuildsAtTheMinimum) {
    ShellHarness h;
    // The outer size includes the window frame, so the extra is added to ask for a client area of
    // 800 by 600.
    h.window.outerWidth = 800 + frameExtraWidth;
    h.window.outerHeight = 600 + frameExtraHeight;
    h.event(kGuiEventNone);
    EXPECT_EQ(h.window.width, kMinimumMainWidth);
    EXPECT_EQ(h.window.height, kMinimumMainHeight);
    EXPECT_EQ(h.window.outerWidth, kMinimumMainWidth + frameExtraWidth);
    EXPECT_EQ(h.window.background, mainBackground);
    EXPECT_TRUE(ShellHarness::viewPlaced()) << "the 3D view placed in the rebuilt layout";
    EXPECT_TRUE(h.called("drawAskedFrame"));
}

TEST(ShellLoop, FailedSaveOnCloseKeepsRunningAndTheBackup) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "kst_shell_close_test";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    ShellHarness h;
    // A backup has to exist first, otherwise its survival after the failed save could not be
    // checked.
    ASSERT_EQ(writeProjectBackup(), 0);
    projectModified = 1;
    ProjectFileServices files{};
    // The chosen file lies in a folder that does not exist: the write fails.
    files.pickFile = [](int, int, char16_t* path, size_t capacity) {
        copyText16(path, capacity, u"/nonexistent/kst/folder/project.prj");
        // True reports a file as chosen, so the save goes on to the write and fails there, not as
        // a cancelled dialog.
        return true;
    };
    setProjectFileServices(files);
    h.answers = {1};   // Yes: save before exit
    h.event(kGuiEventClose);
    // Puts default services back at once, so that later tests do not meet this picker.
    setProjectFileServices(ProjectFileServices());
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(projectBackupExists(), 1);
    EXPECT_EQ(projectModified, 1);
    deleteProjectBackup();
    std::filesystem::remove_all(home);
}

// The slot -1 is never used as an index: the first waypoint keeps slot 0 (the
// easy stages then set its line switch by their own rule).
TEST(ShellPointer, EasyAssistStartWithoutAFreeLineSlotKeepsSlotZero) {
    ShellHarness h;
    projectHeader.easyAssist = 1;
    // Uses up the line slots; the extra request below returns -1, which is the state the click has
    // to cope with.
    for (int i = 0; i < kRouteLineSlotCount; ++i) allocRouteLineSlot();
    ASSERT_EQ(allocRouteLineSlot(), -1);
    const auto p = h.inPreview();
    h.pointer(kGuiEventLeftDown, p.first, p.second);
    h.pointer(kGuiEventLeftUp, p.first, p.second);
    ASSERT_EQ(trackCount(0), 1);
    const WaypointRecord* first = trackRecord(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->routeLineSlot, 0);
    EXPECT_EQ(h.newestUndoCode(), 16);
}
