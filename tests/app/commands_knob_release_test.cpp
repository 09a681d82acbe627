// Knob releases through the harness: the knob turned (its setter runs) and
// let go (the release command runs); one row per knob id.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/commands_choice_support.h"

namespace {

// Runs a table of knob scenarios through one parameterized test. Each row's set-up prepares the
// global project state first, then the shared body registers the knob with its range, turns it and
// hands the harness to the row's check. Results are read from two places: globals such as
// projectHeader, the waypoint records and undoDepth, and the harness's own texts, undo codes and
// call log. A plain test at the end covers an id that has no release command.
struct ReleaseCase {
    const char* name;
    uint32_t knob;
    // These are raw knob positions, not stored values; a row may expect something different in the
    // project, as 5400 becomes 90.0 for a longitude.
    int32_t minimum, maximum, turnedTo;
    // May be nullptr when a row needs no preparation; check has no such allowance and must be
    // given in every row.
    std::function<void(PanelHarness&)> setUp;
    std::function<void(const PanelHarness&)> check;
};

class KnobReleases : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(KnobReleases, Row) {
    PanelHarness h;
    const ReleaseCase& c = GetParam();
    // Calling an empty std::function throws, hence the test before the call.
    if (c.setUp) c.setUp(h);
    h.knob(c.knob, c.minimum, c.maximum);
    h.turn(c.knob, c.turnedTo);
    c.check(h);
}

// Reads record 0 only, so a row using it must put its object in the first slot, and the offset
// must be that of a double field.
double freeObjectDouble(int offset) { return recordField<double>(freeObjectRecords[0], offset); }

// Has the signature of ReleaseCase::setUp, so rows can name it directly. The record is replaced by
// a fresh one so that no earlier value can satisfy a check.
void oneFreeObject(PanelHarness&) {
    projectHeader.freeObjectCount = 1;
    projectHeader.currentFreeObject = 0;
    freeObjectRecords[0] = FreeObjectRecord{};
}

void flatMap(PanelHarness& h) {
    oneFreeObject(h);
    projectHeader.flatMapMode = 1;
    // The map spans 0 to 2.0 in longitude and 0 to 1.0 in the other direction; the clamping row
    // relies on the 2.0.
    projectHeader.flatMapExtent[0] = 0, projectHeader.flatMapExtent[1] = 0;
    projectHeader.flatMapExtent[2] = 2.0, projectHeader.flatMapExtent[3] = 1.0;
}

const ReleaseCase kReleaseCases[] = {
    {"FadeOffLengthStoresWithUndoAndLabel", 367, 1, 100, 40, nullptr,
     [](const PanelHarness& h) {
         EXPECT_EQ(projectHeader.lineFadeOffLength, 40);
         EXPECT_EQ(h.newestUndoCode(), 38);
         EXPECT_EQ(undoDepth, 1);   // the turn's step and the release's merge
         EXPECT_EQ(h.text(370), u"40%");
         EXPECT_TRUE(h.called("drawAskedFrame"));
     }},
    {"CameraEaseInAtZeroShowsZeroPercent", 348, 0, 100, 0,
     [](PanelHarness&) { cameraEditValues.easeIn = 30; },
     [](const PanelHarness& h) {
         // The set-up started from 30, so this proves that zero is stored like any other value and
         // not taken for "no change".
         EXPECT_EQ(cameraEditValues.easeIn, 0);
         EXPECT_EQ(h.text(859), u"0%");
         // The camera's eases leave no undo step, unlike the waypoint eases below.
         EXPECT_EQ(undoDepth, 0);
     }},
    {"CameraEaseOut", 351, 0, 100, 25, nullptr,
     [](const PanelHarness& h) {
         EXPECT_EQ(cameraEditValues.easeOut, 25);
         EXPECT_EQ(h.text(858), u"25%");
         EXPECT_EQ(undoDepth, 0);
     }},
    {"WaypointEaseIn", 509, 0, 100, 60, [](PanelHarness&) { addWaypoints(2); },
     [](const PanelHarness& h) {
         EXPECT_EQ(currentWaypointRecord()->easeIn, 60);
         EXPECT_EQ(h.newestUndoCode(), 137);
         EXPECT_EQ(h.text(516), u"60%");
     }},
    {"WaypointEaseOut", 513, 0, 100, 70, [](PanelHarness&) { addWaypoints(2); },
     [](const PanelHarness& h) {
         EXPECT_EQ(currentWaypointRecord()->easeOut, 70);
         EXPECT_EQ(h.newestUndoCode(), 138);
         EXPECT_EQ(h.text(517), u"70%");
     }},
    {"LineWidthBeyond16BitsKeeps32767", 2611, 1, 40000, 40000,
     [](PanelHarness&) {
         addWaypoints(2);
         // The waypoint's slot number selects the bodyGroup entry that the width is written to, so
         // the check reads index 3.
         currentWaypointRecord()->routeLineSlot = 3;
         projectHeader.lineKind[3] = 0;
     },
     [](const PanelHarness&) {
         // 40000 does not fit a signed 16-bit field and would wrap to 40000 - 65536 = -25536; the
         // width is limited to 32767 instead, and the knob is set back to the same number.
         EXPECT_EQ(projectHeader.bodyGroup[3].width, 32767);
         EXPECT_EQ(getKnobValue(mainControls, 2611), 32767);
     }},
    {"LineHeight", 2615, 1, 10000, 250,
     [](PanelHarness&) {
         addWaypoints(2);
         currentWaypointRecord()->routeLineSlot = 3;
     },
     [](const PanelHarness&) { EXPECT_EQ(projectHeader.bodyGroup[3].height, 250); }},
    {"PauseSetsTheKnobToTheStay", 505, 0, 15000, 77,
     [](PanelHarness&) { addWaypoints(2); },
     [](const PanelHarness&) {
         EXPECT_EQ(getKnobValue(mainControls, 505), currentWaypointRecord()->stay);
         EXPECT_EQ(currentWaypointRecord()->stay, 77);
     }},
    {"RouteViewSizeOnTheCameraTabChangesOnlyItsOwn", 222, 1, 200, 150,
     [](PanelHarness&) {
         projectHeader.sidePanelTab = kTabCamera;
         projectHeader.routeViewSizeCamera = 100;
         projectHeader.routeViewSizeEditor = 100;
     },
     [](const PanelHarness&) {
         // With the camera tab open the new size goes to routeViewSizeEditor; the next row shows
         // it going to routeViewSizeCamera otherwise. Both start at 100, so a write to the other
         // field would show.
         EXPECT_EQ(projectHeader.routeViewSizeEditor, 150);
         EXPECT_EQ(projectHeader.routeViewSizeCamera, 100);
     }},
    {"RouteViewSizeOffTheCameraTab", 222, 1, 200, 120,
     [](PanelHarness&) {
         projectHeader.routeViewSizeCamera = 100;
         projectHeader.routeViewSizeEditor = 100;
     },
     [](const PanelHarness&) {
         EXPECT_EQ(projectHeader.routeViewSizeCamera, 120);
         EXPECT_EQ(projectHeader.routeViewSizeEditor, 100);
     }},
    {"FreeObjectLongitudeOnTheGlobe", 907, -10800, 10800, 5400, oneFreeObject,
     [](const PanelHarness& h) {
         // The knob counts sixtieths of a degree: 5400 / 60 = 90.0, and its limit of 10800 is 180
         // degrees.
         EXPECT_DOUBLE_EQ(freeObjectDouble(800), 90.0);
         EXPECT_EQ(h.newestUndoCode(), 144);
     }},
    {"FlatMapLongitudeClampsAndTheKnobJumpsBack", 907, -10800, 10800, 9000, flatMap,
     [](const PanelHarness& h) {
         // Position 9000 lies past the map's edge at 2.0. The edge corresponds to position 7200
         // and reads as 100 %, so value, knob and text must all agree on it.
         EXPECT_DOUBLE_EQ(freeObjectDouble(800), 2.0);
         EXPECT_EQ(getKnobValue(mainControls, 907), 7200);
         EXPECT_EQ(h.text(3051), u"100.00%");
     }},
    {"FreeObjectAltitude", 913, 0, 10000, 1250, oneFreeObject,
     [](const PanelHarness& h) {
         EXPECT_DOUBLE_EQ(freeObjectDouble(816), 1250.0);
         EXPECT_EQ(h.newestUndoCode(), 146);
         // The altitude is stored one to one, while the text shows a hundredth of it: 1250 gives
         // 12.50 %.
         EXPECT_EQ(h.text(3053), u"12.50%");
     }},
    {"NoSelectedFreeObjectDoesNothing", 910, -10800, 10800, 600,
     [](PanelHarness&) {
         // Two objects exist, so only the index can tell the command that nothing is selected.
         projectHeader.freeObjectCount = 2;
         projectHeader.currentFreeObject = int16_t(kNoListedFreeObject);   // the lists' "none"
     },
     [](const PanelHarness&) {
         EXPECT_EQ(undoDepth, 0);
         EXPECT_DOUBLE_EQ(freeObjectDouble(808), 0.0);
         EXPECT_DOUBLE_EQ(recordField<double>(freeObjectRecords[1], 808), 0.0);
     }},
    {"StageDurationReappliedWithTimeline", 7004, 12, 60000, 500,
     [](PanelHarness&) { addWaypoints(3); },
     [](const PanelHarness& h) {
         EXPECT_EQ(projectHeader.stageDuration[0][0], 500);
         EXPECT_EQ(h.newestUndoCode(), 67);
         EXPECT_EQ(undoDepth, 1);
         EXPECT_TRUE(h.called("redrawTimelineBar"));
     }},
    {"EasyStageDuration", 5003, 12, 60000, 300,
     [](PanelHarness&) {
         addWaypoints(3);
         projectHeader.easyAssist = 1;
     },
     [](const PanelHarness& h) {
         // With easyAssist on, the duration is checked in the easy stages' own array instead of
         // stageDuration.
         EXPECT_EQ(projectHeader.easyStageDuration[0], 300);
         EXPECT_TRUE(h.called("redrawTimelineBar"));
     }},
    {"ZoomCorrectionWithoutKeysShowsTheNoticeOnce", 753, 0, 2000, 1200,
     [](PanelHarness&) { projectHeader.cameraZoomCorrection = 1000; },
     [](const PanelHarness& h) {
         // The knob went to 1200, yet the stored correction must still be the 1000 from the
         // set-up.
         EXPECT_EQ(projectHeader.cameraZoomCorrection, 1000);
         // Turning and releasing both run during one row, so an exact count catches a notice shown
         // by each of them.
         EXPECT_EQ(h.count("messageRequester"), 1);
         EXPECT_EQ(noCameraTrackFlag, 0);
         EXPECT_EQ(keyThumbnailsStale, 1);
         EXPECT_TRUE(h.called("refreshCameraKeyStrip"));
     }},
};

// The row's name becomes part of the test's name, so names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Releases, KnobReleases, ::testing::ValuesIn(kReleaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A knob without a release command does nothing on release; other control types neither.
TEST(KnobReleaseTable, UnlistedKnobDoesNothing) {
    PanelHarness h;
    h.knob(9999, 0, 10);
    h.turn(9999, 5);
    EXPECT_EQ(undoDepth, 0);
    EXPECT_TRUE(h.calls.empty() || !h.called("redrawTimelineBar"));
    // The lookup needs the exact id under the knob type: 753 is found, its neighbour 754 is not.
    EXPECT_NE(findCommand(kControlKnob, 753), nullptr);
    EXPECT_EQ(findCommand(kControlKnob, 754), nullptr);
}

}  // namespace
