// The editor view around the object picker: suspending draws every line
// whole and clears the editing marks, resuming brings them back; both leave
// the display switches, line times and the current route as they were; the
// Camera tab without keys falls back to the Route tab with one message.
#include "editor/picker_view.h"

#include "editor/route_objects.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"

#include <gtest/gtest.h>

using namespace scene_edit_test;

namespace {

class PickerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeServices();
        resetProjectForTest(25.0);
        installFakeGlobe();
        startRoute(0, {{1, 1}, {2, 2}});
        startRoute(4, {{3, 3}, {4, 4}});
        startRoute(7, {{5, 5}, {6, 6}});
        projectHeader.currentSlot = 4;
        highlightRoute(4);
        const int16_t switches[4] = {1, 0, 1, 1};
        for (int i = 0; i < 4; ++i) projectHeader.viewSwitches2412[i] = switches[i];
        for (int r = 0; r < kRouteCount; ++r) globe().lineTimes[r] = 100.0 + r;
    }
    void TearDown() override {
        deleteAllRouteObjects();
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
    static void expectUnchanged() {
        const int16_t switches[4] = {1, 0, 1, 1};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(projectHeader.viewSwitches2412[i], switches[i]);
        for (int r = 0; r < kRouteCount; ++r) EXPECT_EQ(globe().lineTimes[r], 100.0 + r);
        EXPECT_EQ(projectHeader.currentSlot, 4);
    }
};

TEST_F(PickerViewTest, SuspendingDrawsEveryLineWholeWithoutTheEditingMarks) {
    suspendEditorView();
    expectUnchanged();
    // Every route with an object, each at line time 0 and as the current route.
    ASSERT_EQ(globe().drawnLines.size(), 3u);
    const int routes[] = {0, 4, 7};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(globe().drawnLines[size_t(i)].first, routes[i]);
        EXPECT_EQ(globe().drawnLines[size_t(i)].second, 0.0);
    }
    for (int r : routes) EXPECT_FALSE(fakeOf(r)->marked);
    // Each placement of the view (the picker's, the frame's) puts the view's
    // selection back (none here), then the picker clears it.
    EXPECT_EQ(globe().count("setCurrentObject(null)"), 3);
    EXPECT_EQ(globe().count("setHighlightedObject(null)"), 3);
    EXPECT_EQ(globe().count("removeSafeAreaOverlay"), 1);
    EXPECT_EQ(globe().count("setCloudsVisible(0)"), 1);
    EXPECT_EQ(globe().count("setCloudsBackVisible(0)"), 1);
}

TEST_F(PickerViewTest, ResumingOnAnotherTabGoesBackToTheEditorViewAndRedrawsTheOtherLines) {
    struct Case {
        uint8_t fadeOff;
        double time;
    } const cases[] = {{0, 20000.0}, {1, 0.0}};
    for (const Case& c : cases) {
        globe().drawnLines.clear();
        globe().calls.clear();
        projectHeader.option109 = c.fadeOff;
        projectHeader.sidePanelTab = 1;
        cloudsShown(projectHeader) = 1;
        for (int i = 0; i < 5; ++i) projectHeader.editorView[i] = 10.0 + i;
        projectHeader.editorViewSixth = 7.5;
        setRouteMarkersShown(0);
        resumeEditorView();
        expectUnchanged();
        ASSERT_EQ(globe().drawnLines.size(), 2u) << "not the current route's line";
        EXPECT_EQ(globe().drawnLines[0].first, 0);
        EXPECT_EQ(globe().drawnLines[1].first, 7);
        EXPECT_EQ(globe().drawnLines[0].second, c.time);
        EXPECT_TRUE(fakeOf(4)->marked);
        EXPECT_FALSE(fakeOf(0)->marked);
        EXPECT_EQ(globe().count("setCloudsVisible(1)"), 1);
        EXPECT_EQ(globe().count("resetParticleSystems"), 1);
        EXPECT_EQ(globe().count("setCameraViewpoint"), 1);
        EXPECT_EQ(globe().viewpoint[0], 10.0);
        EXPECT_EQ(globe().viewpoint[4], 14.0);
        EXPECT_EQ(globe().viewpoint[5], 7.5);
        EXPECT_TRUE(globe().messages.empty());
    }
}

TEST_F(PickerViewTest, TheCameraTabWithoutKeysShowsTheMessageOnceAndEndsInTheRouteTab) {
    projectHeader.sidePanelTab = 3;
    for (KeyChannel& c : trackSlots[kCameraSlot].channels) c.count = 0;
    resumeEditorView();
    ASSERT_EQ(globe().messages.size(), 1u);
    EXPECT_EQ(globe().messages[0], 474);
    EXPECT_EQ(projectHeader.sidePanelTab, 0);
    EXPECT_EQ(globe().count("selectRouteTab"), 1);
    EXPECT_EQ(globe().count("setCameraViewpoint"), 1) << "the free editor view";
    EXPECT_EQ(globe().count("showCurrentCameraKey"), 0);

    // With keys the camera shows the current key instead.
    globe().calls.clear();
    globe().messages.clear();
    projectHeader.sidePanelTab = 3;
    for (KeyChannel& c : trackSlots[kCameraSlot].channels) c.count = 2;
    resumeEditorView();
    EXPECT_TRUE(globe().messages.empty());
    EXPECT_EQ(projectHeader.sidePanelTab, 3);
    EXPECT_EQ(globe().count("showCurrentCameraKey"), 1);
    EXPECT_EQ(globe().count("setCameraViewpoint"), 0);
    for (KeyChannel& c : trackSlots[kCameraSlot].channels) c.count = 0;
}

}  // namespace
