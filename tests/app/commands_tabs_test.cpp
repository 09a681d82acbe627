// Tabs and the camera-key strip through the harness.
#include <gtest/gtest.h>

#include <vector>

#include "app/commands_choice_support.h"

namespace {


// Control ids and tab indexes run in step, so a click on 413 asks for tab 3. checkedTab() scans
// the same id range and has to change together with this loop.
void sixTabs(PanelHarness& h) {
    for (int t = 0; t < 6; ++t) h.tab(410 + uint32_t(t), t);
}

// Gives the lowest checked id, or -1 when no tab is checked. The result of findControl is used as
// an index straight away, so sixTabs() has to run first.
int32_t checkedTab() {
    for (uint32_t id = 410; id <= 415; ++id)
        if (mainControls->items[findControl(mainControls, id)].checked) return int32_t(id);
    return -1;
}

TEST(Tabs, AutomaticWithOneKeyRefusesAndKeepsTheTabChecked) {
    PanelHarness h;
    sixTabs(h);
    cameraKeys(1);
    projectHeader.cameraMode = 0;
    // The toolkit checks the clicked tab before the command runs.
    selectRadioButton(mainWindow, mainControls, 413);
    h.click(413);
    EXPECT_EQ(h.count("messageRequester"), 1);
    EXPECT_EQ(projectHeader.sidePanelTab, 0);
    EXPECT_EQ(checkedTab(), 410);
    // The track is generated even though the click is refused, so this call alone does not show
    // that the Camera tab opened.
    EXPECT_TRUE(h.called("generateCameraTrack"));
}

// Has the same single key as the test above with cameraMode 2 instead of 0, which shows that the
// refusal depends on the mode as well as on the key count.
TEST(Tabs, OneKeyOpensOutsideTheAutomaticMode) {
    PanelHarness h;
    sixTabs(h);
    cameraKeys(1);
    projectHeader.cameraMode = 2;
    h.click(413);
    EXPECT_EQ(projectHeader.sidePanelTab, 3);
    EXPECT_FALSE(h.called("messageRequester"));
}

// Opening tab 3 parks the current slot, 2, in savedRouteForCameraTab and makes slot 0 current;
// going back to tab 0 restores slot 2.
TEST(Tabs, RouteThreeToCameraAndBack) {
    PanelHarness h;
    sixTabs(h);
    cameraKeys(2);
    projectHeader.cameraMode = 1;
    projectHeader.currentSlot = 2;
    routeObjects[0] = fakeRoute(0);
    projectHeader.routeInUse[0] = 1;
    h.watchRepaint();
    h.click(413);
    EXPECT_EQ(projectHeader.sidePanelTab, 3);
    EXPECT_EQ(projectHeader.currentSlot, 0);
    EXPECT_EQ(savedRouteForCameraTab, 2);
    EXPECT_LT(h.indexOf("computeScreenLayout"), h.indexOf("applyCameraTrack"));
    EXPECT_TRUE(h.repainted()) << "the main window painted again at the Camera tab's layout";
    EXPECT_EQ(h.lastViewReset, 1);
    EXPECT_EQ(fullRenderActive, 0);
    // The log is emptied so that calls made by the first click cannot satisfy the expectations on
    // the second.
    h.calls.clear();
    h.watchRepaint();
    h.click(410);
    EXPECT_EQ(projectHeader.sidePanelTab, 0);
    EXPECT_EQ(projectHeader.currentSlot, 2);
    EXPECT_TRUE(h.called("shiftCurrentFrameByFlyIn"));
    EXPECT_TRUE(h.repainted()) << "the main window painted again at the new layout";
    EXPECT_TRUE(h.called("drawAskedFrame"));
}

// Keys 50 frames apart lie at 0, 50 and 100. Frame 7 is on none of them, so key 0 and frame 0 are
// taken although key 2 was selected; frame 50 is on key 1 and stays.
TEST(Tabs, AFrameOffTheKeysSelectsKeyZeroAtFrameZero) {
    PanelHarness h;
    sixTabs(h);
    cameraKeys(3, 50);
    projectHeader.cameraMode = 1;
    selectCameraKey(2);
    currentFrame = 7;
    h.click(413);
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 0);
    EXPECT_EQ(currentFrame, 0);
    h.click(410);
    currentFrame = 50;   // on key 1
    h.click(413);
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], 1);
    EXPECT_EQ(currentFrame, 50);
}

TEST(Tabs, OtherTabsSwitchDirectly) {
    PanelHarness h;
    sixTabs(h);
    h.click(414);
    EXPECT_EQ(projectHeader.sidePanelTab, 4);
    EXPECT_TRUE(h.called("drawSidePanel"));
    EXPECT_FALSE(h.called("computeScreenLayout"));
}

// ---- The key strip --------------------------------------------------------------------------

struct StripCase {
    const char* name;
    uint32_t modifiers;
    int32_t current;
    std::vector<int> selected;   // before
    int32_t key;                 // clicked
    int32_t currentAfter;
    std::vector<int> selectedAfter;
};

class KeyStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(KeyStrip, Selection) {
    PanelHarness h;
    const StripCase& c = GetParam();
    cameraKeys(6);
    // Clears the selection first, so the keys listed in the row are the only ones selected before
    // the click.
    setAllCameraKeysSelected(0);
    projectHeader.currentPoint[kCameraSlot] = c.current;
    for (int k : c.selected) cameraKeySelected[k] = 1;
    h.imageArea(219);
    // The harness supplies the key that was hit, so the test needs no pointer position.
    h.keyUnderPointer = c.key;
    h.window.modifiers = c.modifiers;
    h.click(219);
    h.window.modifiers = 0;
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], c.currentAfter);
    std::vector<int> after;
    for (int k = 0; k < 6; ++k)
        if (cameraKeySelected[k]) after.push_back(k);
    EXPECT_EQ(after, c.selectedAfter);
    EXPECT_TRUE(h.called("refreshCameraKeyStrip"));
    EXPECT_TRUE(h.called("drawAskedFrame"));
}

// These are bits of one mask, so the last row can hold both at once as 3.
constexpr uint32_t kCtrl = 2, kShift = 1;

// A Shift range runs between the current and the clicked key, both included, and replaces the
// selection: current 4 and a click on 1 turn {0, 4} into {1, 2, 3, 4}, with 4 still current.
const StripCase kStripCases[] = {
    {"PlainClickSelectsOne", 0, 0, {0, 2}, 3, 3, {3}},
    {"CtrlWithNoneSelected", kCtrl, 1, {}, 4, 4, {4}},
    {"CtrlOnTheOnlySelectedKeepsIt", kCtrl, 2, {2}, 2, 2, {2}},
    {"CtrlOnAnotherAddsIt", kCtrl, 2, {2}, 4, 2, {2, 4}},
    {"CtrlOnTheCurrentRemovesItLowestBecomesCurrent", kCtrl, 4, {1, 2, 4}, 4, 1, {1, 2}},
    {"CtrlOnASelectedOtherRemovesIt", kCtrl, 2, {2, 4}, 4, 2, {2}},
    {"ShiftSelectsARange", kShift, 4, {0, 4}, 1, 4, {1, 2, 3, 4}},
    {"ShiftWithNoneSelected", kShift, 1, {}, 3, 3, {3}},
    {"CtrlGoesBeforeShift", kCtrl | kShift, 2, {2}, 5, 2, {2, 5}},
};

INSTANTIATE_TEST_SUITE_P(Rows, KeyStrip, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyStripPlain, MovesTheTimeToTheKey) {
    PanelHarness h;
    cameraKeys(4, 40);
    h.imageArea(219);
    h.keyUnderPointer = 2;
    h.click(219);
    EXPECT_EQ(currentFrame, 80);
    EXPECT_TRUE(KST::cameraRangeStale);
    EXPECT_TRUE(h.called("showCurrentCameraKey"));
    h.calls.clear();
    // With -1 no key is under the pointer, and the click must leave the strip alone.
    h.keyUnderPointer = -1;
    h.click(219);
    EXPECT_FALSE(h.called("refreshCameraKeyStrip"));
}

}  // namespace
