// The editor's placement and captions on the main window's own controls, as
// the shell creates them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/controls/main_controls.h"
#include "editor/captions.h"
#include "editor/control_registry.h"
#include "editor/control_layout.h"
#include "editor/layout.h"
#include "files/files.h"
#include "golden.h"
#include "gui/control.h"
#include "gui/font.h"
#include "gui/pending_images.h"
#include "gui/skins/skins.h"
#include "project/project.h"

namespace {

// Room for the whole main window; the controls are all created in one list of this fixed size.
constexpr int32_t kListCapacity = 1500;

// Builds the real main window controls at 1024 x 720 for each test. `list` owns them from SetUp to
// TearDown, and the language is 2, English, as the starting point.
class MainWindowControls : public ::testing::Test {
protected:
    void SetUp() override {
        projectHeader = ProjectHeader{};
        projectHeader.videoWidth = 1920;
        projectHeader.videoHeight = 1080;
        projectHeader.frameRate = 25;
        projectHeader.easyStageCount = 4;
        programSettings.maximumEditorView = 1;
        uiLanguage = 2;
        // Has to come before the controls are created, because their origins are taken from
        // `screenLayout`.
        computeScreenLayout(1024, 720);
        list = createControlList(kListCapacity);
        ASSERT_NE(list, nullptr);
        createMainControls(list, mainControlOriginsOf(screenLayout));
    }
    void TearDown() override {
        // The captions and images are reached through the list's controls, so they are freed
        // before the list itself.
        freeCaptionBitmapsIn(list);
        freeMainControlImages(list);
        freeControlList(list);
        uiLanguage = 2;
    }
    // The order matters: the layout is computed from the project's state and the window size, and
    // only then are the controls placed by it.
    void layOut(int32_t w, int32_t h, uint8_t easy, uint8_t cameraMode) {
        projectHeader.easyAssist = easy;
        projectHeader.cameraMode = cameraMode;
        computeScreenLayout(w, h);
        layoutControlsIn(list);
    }
    int32_t xOf(uint32_t id) const {
        // x starts at -1, so that value comes back if `getControlRect` writes nothing.
        int32_t x = -1, y, w, h;
        getControlRect(list, id, &x, &y, &w, &h);
        return x;
    }
    ControlList* list = nullptr;
};

// Every id the placement tables name is a control of the main window, and
// every captioned id too.
TEST_F(MainWindowControls, EveryPlacedAndCaptionedIdExists) {
    // This list holds a label for every id from 1 to 8999, parked at (-1, -1). Whatever the
    // placement moves is an id named in its tables, and that id must also exist in the real
    // window. The labels are not parked again between camera modes, so the ids of all six modes
    // add up.
    ControlList* all = createControlList(9000);
    for (uint32_t id = 1; id < 9000; ++id) addLabel(all, -1, -1, 1, 1, 0, id);
    for (uint8_t mode = 0; mode < 6; ++mode) {
        projectHeader.cameraMode = mode;
        layoutControlsIn(all);
    }
    std::vector<uint32_t> missing;
    for (int32_t i = 0; i < all->count; ++i)
        if ((all->items[i].x != -1 || all->items[i].y != -1) && findControl(list, all->items[i].id) < 0)
            missing.push_back(all->items[i].id);
    freeControlList(all);
    // The caption table can be read directly, so its ids need no such detour.
    for (size_t i = 0; i < kCaptionRowCount; ++i)
        if (findControl(list, kCaptionRows[i].id) < 0) missing.push_back(kCaptionRows[i].id);
    std::ostringstream ids;
    for (uint32_t id : missing) ids << id << " ";
    EXPECT_TRUE(missing.empty()) << "not in the main window: " << ids.str();
}

// Easy Assist moves both controls inwards by the same 275 pixels: 17 + 275 = 292 and 897 - 275 =
// 622.
TEST_F(MainWindowControls, TopBarAt1024) {
    layOut(1024, 720, 0, 0);
    EXPECT_EQ(xOf(407), 17);
    EXPECT_EQ(xOf(416), 897);
    layOut(1024, 720, 1, 0);
    EXPECT_EQ(xOf(407), 292);
    EXPECT_EQ(xOf(416), 622);
}

// Every control's rectangle after layoutControls, per editor mode, camera mode and size.
TEST_F(MainWindowControls, GoldenRectangles) {
    std::ostringstream dump;
    // Two sizes, two editor modes and six camera modes give 24 blocks. The controls are written in
    // list order, so the order in which they are created is part of the golden text too.
    const int32_t sizes[][2] = {{1024, 720}, {1920, 1080}};
    for (const auto& size : sizes)
        for (uint8_t easy = 0; easy < 2; ++easy)
            for (uint8_t mode = 0; mode < 6; ++mode) {
                layOut(size[0], size[1], easy, mode);
                dump << "# " << size[0] << "x" << size[1] << (easy ? " Easy Assist" : " Expert") << " camera mode "
                     << int(mode) << "\n";
                for (int32_t i = 0; i < list->count; ++i) {
                    const Control& c = list->items[i];
                    dump << c.id << " " << c.x << " " << c.y << " " << c.width << " " << c.height << "\n";
                }
            }
    expectMatchesGolden("main_controls_layout.txt", dump.str());
}

// English, German, English on the real controls: nothing leaks (LeakSanitizer),
// nothing is freed twice, and the easy-assist stage choice offers the project's stages.
TEST_F(MainWindowControls, CaptionsThroughALanguageChange) {
    // Static, so the fonts are made once per process even if the test is repeated.
    static const bool fonts = createUiFonts(0);
    ASSERT_TRUE(fonts);
    setControlCaptionsIn(list);
    const Control& easyStages = list->items[findControl(list, kEasyStageChoice)];
    // Four is the `easyStageCount` that SetUp puts into the project, not a fixed size of the
    // control.
    EXPECT_EQ(easyStages.groupSize, 4);
    Control& tab = list->items[findControl(list, 410)];
    // Setting captions leaves the pictures to be made later. Making one here gives the following
    // free a real bitmap to release, not just pending work.
    EXPECT_TRUE(makePendingStates(tab, kStateNormal));   // its first draw makes its normal look
    EXPECT_NE(tab.normalImage, nullptr);
    freeCaptionBitmapsIn(list);
    uiLanguage = 1;
    setControlCaptionsIn(list);
    // This time no picture has been asked for in between, so the free also meets captions that are
    // still pending.
    freeCaptionBitmapsIn(list);
    uiLanguage = 2;
    setControlCaptionsIn(list);
    Control& choice = list->items[findControl(list, 2500)];
    EXPECT_TRUE(makePendingImages(choice));   // its first draw makes its cells
    EXPECT_NE(choice.onNormalImage, nullptr);
}

}  // namespace
