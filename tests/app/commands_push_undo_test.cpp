// Undo (464 and Ctrl+Z), new project (450) and preview (460) through the harness.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "commands_push_scene_fakes.h"
#include "platform/edition.h"

namespace {

// The tests send command ids through the harness and then check two things: the global project
// state, and the calls and messages the harness logged on the way. The fixture builds a small
// route in global storage, records an undo step over it and clears the log, so what is found
// afterwards comes from the command itself. The project header, track records and settings are
// globals that outlast a test. Tests that loop over cases therefore rebuild their starting state
// on each pass, and some put values back at the end.
const auto kEditionLink = &currentEdition;

// Gives a stable non-null pointer that stands for a route object. It points at a static int, so it
// may be compared or tested for null but must not be dereferenced as a real object.
KST::Itinerary* fakeRoute() {
    static int object;
    return reinterpret_cast<KST::Itinerary*>(&object);
}

class UndoProject : public ::testing::Test {
protected:
    SceneHarness h;
    void TearDown() override {
        for (KST::Itinerary*& r : routeObjects) r = nullptr;
    }
    // A route of `n` points whose last point was just added (undo step 19).
    void routeWithAddedPoint(int n) {
        // Builds the first n - 1 points, the first by insertion and the others by appending. For n
        // = 3 the first coordinates are 1 and 2, and the point added below gets 3.
        for (int i = 0; i < n - 1; ++i) {
            if (i == 0)
                insertWaypoint(0, 1.0, 0.0, 0);
            else
                appendWaypoint(1.0 + i, 0.0, 0, 0, 0);
        }
        projectHeader.routeInUse[0] = 1;
        routeObjects[0] = fakeRoute();
        appendWaypoint(double(n), 0.0, 0, 0, 0);
        // Recorded after the append, because the step describes a point that is already there.
        // Undoing it takes a route of n points back to n - 1.
        recordUndo(19);
        // Drops the calls made while building the route, so that a later called() can only be
        // satisfied by the undo.
        h.calls.clear();
    }
};

TEST_F(UndoProject, UndoingTheSecondPointClearsTheCurveWithoutAFlight) {
    // Both entry points must have the same effect. The two passes share one fixture, so tracks are
    // freed and built again each time.
    for (bool keyboard : {false, true}) {
        SCOPED_TRACE(keyboard);
        freeAllTrackRecords();
        resetTracks();
        routeWithAddedPoint(2);
        cameraFlight.active = 0;
        // Character 26 is the control code that Ctrl+Z produces, Z being the 26th letter.
        if (keyboard)
            h.character(26);
        else
            h.push(464);
        // Two points become one, which leaves no line to draw, so the curve is cleared and no
        // flight starts.
        EXPECT_EQ(trackCount(0), 1);
        EXPECT_TRUE(h.called("clearCurve"));
        EXPECT_EQ(cameraFlight.active, 0);
        EXPECT_TRUE(h.called("invalidatePreview"));
        EXPECT_TRUE(h.called("drawSidePanel"));
        EXPECT_EQ(undoDepth, 0);
    }
}

TEST_F(UndoProject, UndoThatChangesThePointCountFlies) {
    routeWithAddedPoint(3);
    cameraFlight.active = 0;
    h.push(464);
    // Three points become two: the curve stays, a control point is selected and the camera flight
    // starts.
    EXPECT_EQ(trackCount(0), 2);
    EXPECT_FALSE(h.called("clearCurve"));
    EXPECT_TRUE(h.called("selectControlPoint"));
    EXPECT_EQ(cameraFlight.active, 1);

    // A colour comes back without a flight.
    cameraFlight.active = 0;
    // No point is added or removed between this step and its undo, so the flight flag set back to
    // 0 above has to stay 0.
    recordUndo(21);
    h.push(464);
    EXPECT_EQ(cameraFlight.active, 0);
}

TEST_F(UndoProject, UndoFromTheCameraTabToAnotherTabLaysOutAgain) {
    makeRoute({1, 2, 3});
    routeObjects[0] = fakeRoute();
    projectHeader.sidePanelTab = 0;
    recordUndo(21);   // an edit made on the Route tab
    // The step was recorded with tab 0 showing. Switching to tab 3 before the undo makes the undo
    // itself bring the tab back.
    projectHeader.sidePanelTab = 3;
    h.calls.clear();
    // The placement is reset and the repaint watch started before the push, so the checks below
    // see the layout made by the undo.
    resetAppliedViewport();
    h.watchRepaint();
    h.push(464);
    EXPECT_EQ(projectHeader.sidePanelTab, 0);
    EXPECT_TRUE(ShellHarness::viewPlaced()) << "the 3D view placed by the new layout";
    EXPECT_TRUE(h.repainted());
    EXPECT_FALSE(h.called("refreshCameraKeyStrip"));

    // The other way round: the camera track is made again.
    projectHeader.sidePanelTab = 3;
    recordUndo(21);
    // Now the step holds tab 3 while tab 0 is showing, so the undo has to build the camera side
    // again: track, current key and key strip.
    projectHeader.sidePanelTab = 0;
    h.calls.clear();
    h.push(464);
    EXPECT_EQ(projectHeader.sidePanelTab, 3);
    EXPECT_TRUE(h.called("generateCameraTrack"));
    EXPECT_TRUE(h.called("showCurrentCameraKey"));
    EXPECT_TRUE(h.called("refreshCameraKeyStrip"));
}

// ---- 450 ------------------------------------------------------------------------------------------

struct NewProjectCase {
    const char* name;
    int32_t suppressed;        // the "Do not show again" bits
    std::vector<int> answers;  // the question's answers
    // The two results count in opposite senses: mode 1 goes on and 0 cancels, while settings 0
    // confirms and 1 cancels.
    int mode, settings;        // the two dialogs' results
    bool reset;                // a new project follows
    bool asked;
};

TEST_F(UndoProject, NewProjectCancelledLeavesTheHeaderByteIdentical) {
    const NewProjectCase cases[] = {
        {"question declined", 0, {kAnswerNo}, 1, 0, false, true},
        {"mode cancelled", 0, {kAnswerYes}, 0, 0, false, true},
        {"settings cancelled", 0, {kAnswerYes}, 1, 1, false, true},
        {"question skipped", 0x10, {}, 1, 1, false, false},
        {"confirmed", 0, {kAnswerYes | kAnswerDontShowAgain}, 1, 0, true, true},
    };
    static int modeResult, settingsResult;
    shellDialogs.modeSelection = [](int, int) {
        projectHeader.flatMapMode = 1;   // the dialogs write into the open project
        projectHeader.easyAssist = 1;
        return modeResult;
    };
    shellDialogs.projectSettings = [](int, int, int) {
        projectHeader.videoWidth = 720;
        projectHeader.videoHeight = 576;
        return settingsResult;
    };
    for (const NewProjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        makeRoute({1, 2});
        h.addFreeObjects(3);
        h.addFreeTexts(2);
        recordUndo(4);
        programSettings.suppressedQuestions = c.suppressed;
        modeResult = c.mode, settingsResult = c.settings;
        // Copied after the route, objects, texts and undo step are in place, so any later
        // difference comes from the command.
        const auto before = std::make_unique<ProjectHeader>(projectHeader);
        h.answers.assign(c.answers.begin(), c.answers.end());
        h.messages.clear();
        h.push(450);
        EXPECT_EQ(!h.messages.empty(), c.asked);
        if (!c.reset) {
            // Compares every byte, so the 720 by 576 size and both mode flags written by the
            // dialogs must be gone, not only the fields named in this test.
            EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof(ProjectHeader)), 0);
            EXPECT_EQ(undoDepth, 1);
            continue;
        }
        EXPECT_EQ(projectHeader.freeObjectCount, 0);
        EXPECT_EQ(projectHeader.freeTextCount, 0);
        EXPECT_EQ(trackCount(0), 0);
        // A confirmed new project drops the undo step recorded above, whereas a cancelled one
        // keeps it.
        EXPECT_EQ(undoDepth, 0);
        EXPECT_EQ(projectHeader.videoWidth, 720);   // what the dialogs chose stays
        EXPECT_EQ(projectHeader.flatMapMode, 1);
        EXPECT_EQ(projectHeader.globalSizes[0], 150);   // easy assist
        EXPECT_EQ(projectHeader.globalSizes[1], 10);    // flat map
        EXPECT_EQ(projectHeader.globalSizes[2], 100);
        EXPECT_EQ(projectHeader.cameraZoomCorrection, 500);
        // The "do not show again" part of the answer sets bit 0x10, the same bit that skips the
        // question in the fourth row.
        EXPECT_EQ(programSettings.suppressedQuestions & 0x10, 0x10);
    }
    // The confirmed row runs last and leaves its choices in the global header, so they are set
    // back for later tests.
    projectHeader.flatMapMode = 0;
    projectHeader.easyAssist = 0;
    altitudeScale = 1.0;
}

// ---- 460 ------------------------------------------------------------------------------------------

TEST_F(UndoProject, PreviewNeedsTwoKeysInAutomaticMode) {
    struct Case {
        int keys;
        uint8_t mode;
        // Mode 0 needs two keys and mode 1 needs one: one key is refused in mode 0 but runs in
        // mode 1, and no key is refused even in mode 1.
        bool runs;
    } cases[] = {{1, 0, false}, {1, 1, true}, {2, 0, true}, {0, 1, false}};
    for (const Case& c : cases) {
        // Packs the case into one number for the failure text: 20 means two keys in mode 0.
        SCOPED_TRACE(c.keys * 10 + c.mode);
        freeAllTrackRecords();
        resetTracks();
        for (int i = 0; i < c.keys; ++i) {
            if (i == 0)
                insertCameraKey(0, 1, 0.0);
            else
                appendCameraKey(1, 1.0);
        }
        projectHeader.cameraMode = c.mode;
        h.calls.clear();
        h.messages.clear();
        h.push(460);
        EXPECT_EQ(h.called("realtimePreview"), c.runs);
        // Message 474 appears exactly when the preview does not run.
        EXPECT_EQ(h.shown(474), !c.runs);
        if (c.runs) {
            // setCurrent has to come before the preview and the route highlight after it; the log
            // positions prove the order.
            EXPECT_LT(h.indexOf("setCurrent"), h.indexOf("realtimePreview"));
            EXPECT_GT(h.indexOf("highlightRoute"), h.indexOf("realtimePreview"));
            EXPECT_TRUE(h.called("setCameraViewpoint"));
            EXPECT_EQ(h.lastViewReset, 1);
            EXPECT_TRUE(h.called("drawAskedFrame"));
        }
    }
    projectHeader.cameraMode = 0;
}

}  // namespace
