// Control placement: explicit positions and a golden dump of every control's rectangle.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "editor/control_layout.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "files/files.h"
#include "golden.h"
#include "gui/control.h"
#include "project/project.h"

namespace {

// SetUp adds a label for each id from 1 to this one, and the same number is the capacity passed to
// createControlList, so raising it enlarges both together.
constexpr uint32_t kLastId = 8999;
// Marks a control that no layout has touched. It works because the tests expect no placed control
// at exactly (-1, -1); dumpPlaced would leave such a control out.
constexpr int32_t kUnplaced = -1;

// A list with a control for every id the main window can have, all at (-1, -1).
class ControlLayout : public ::testing::Test {
protected:
    void SetUp() override {
        list = createControlList(int32_t(kLastId));
        ASSERT_NE(list, nullptr);
        for (uint32_t id = 1; id <= kLastId; ++id) addLabel(list, kUnplaced, kUnplaced, 10, 10, 0, id);
        projectHeader = ProjectHeader{};
        projectHeader.videoWidth = 1920;
        projectHeader.videoHeight = 1080;
        programSettings.maximumEditorView = 1;
    }
    // The global pointer is cleared before the list is freed, so later tests cannot reach freed
    // controls through it.
    void TearDown() override {
        editorControlList = nullptr;
        freeControlList(list);
    }
    // The order matters: the mode goes into the project header first, computeScreenLayout then
    // takes the window size, and layoutControlsIn, which gets only the list, places the controls
    // last. Positions are not reset here, so what an earlier call placed stays until a later one
    // moves it.
    void layOut(int32_t w, int32_t h, uint8_t easy, uint8_t cameraMode) {
        projectHeader.easyAssist = easy;
        projectHeader.cameraMode = cameraMode;
        computeScreenLayout(w, h);
        layoutControlsIn(list);
    }
    void expectAt(uint32_t id, int32_t x, int32_t y) {
        int32_t cx = 0, cy = 0, cw = 0, ch = 0;
        getControlRect(list, id, &cx, &cy, &cw, &ch);
        EXPECT_EQ(cx, x) << "control " << id;
        EXPECT_EQ(cy, y) << "control " << id;
    }
    // Writes one "id x y width height" line per placed control, in list order. A control is
    // skipped only when both coordinates are -1.
    std::string dumpPlaced() {
        std::ostringstream out;
        for (int32_t i = 0; i < list->count; ++i) {
            const Control& c = list->items[i];
            if (c.x == kUnplaced && c.y == kUnplaced) continue;
            out << c.id << " " << c.x << " " << c.y << " " << c.width << " " << c.height << "\n";
        }
        return out.str();
    }
    ControlList* list = nullptr;
};

// Buttons stand 110 apart, as a centred row. Expert mode has nine slots, so the first is at (1024
// - 9 * 110) / 2 = 17 and the last at 897; Easy Assist has four, starting at (1024 - 4 * 110) / 2
// = 292. The cases share one list, and control 410 is expected at 237 in both modes, which is off
// the Easy Assist grid, so keep the expert rows first.
TEST_F(ControlLayout, TopBarCentredOnTheWindowPerMode) {
    const struct {
        uint8_t easy;
        uint32_t id;
        int32_t x;
    } cases[] = {
        {0, 407, 17}, {0, 408, 127}, {0, 410, 237}, {0, 415, 787}, {0, 416, 897}, {0, 409, 512}, {0, 417, 904},
        {1, 407, 292}, {1, 408, 402}, {1, 409, 512}, {1, 416, 622}, {1, 410, 237}, {1, 417, 904},
    };
    for (const auto& c : cases) {
        layOut(1024, 720, c.easy, 0);
        expectAt(c.id, c.x, 2);
    }
}

// Modes applied one after the other (a mode that places nothing leaves the
// earlier position); x and y relative to the side panel, -1 -1 unplaced.
TEST_F(ControlLayout, CameraModeGroupsMoveOnlyInExpertMode) {
    // The order of the steps is part of the test. Control 378 can be expected unplaced only before
    // the Simple step puts it at (14, 61), and the Easy Assist step expects 319 still at the place
    // the Manual step gave it.
    const struct {
        uint8_t easy, mode;
        std::vector<std::array<int32_t, 3>> at;   // id, dx, dy
    } steps[] = {
        {0, 2, {{380, 120, 85}, {319, 14, 201}, {321, 138, 225}, {339, 138, 337}, {378, -1, -1}}},   // Static
        {0, 3, {{380, 120, 85}, {321, 138, 225}, {339, 138, 337}, {378, 14, 61}, {379, 175, 61},    // Simple
                {361, 14, 313}, {362, 175, 313}, {377, 14, 421}}},
        {0, 1, {{319, 14, 229}, {320, 175, 229}, {321, 138, 253}, {327, 138, 309}, {385, 244, 259},  // Manual
                {339, 138, 421}, {345, 138, 477}, {751, 120, 169}, {1758, 0, 197}}},
        {1, 5, {{319, 14, 229}, {751, 120, 85}}},   // Easy Assist: the groups stay, 751 in both modes
        {0, 4, {{761, 120, 141}, {1761, 0, 141}, {377, 14, 421}}},                                    // Drones
        {0, 9, {{339, 138, 421}}},                  // unknown mode: as Manual
    };
    for (const auto& s : steps) {
        layOut(1024, 720, s.easy, s.mode);
        for (const auto& a : s.at) {
            SCOPED_TRACE("mode " + std::to_string(s.mode));
            // At 1024 x 720 the side panel starts at (674, 19), so offsets 120, 85 for control 380
            // mean (794, 104). A negative offset stands for the unplaced mark itself and is not
            // added to the origin.
            expectAt(uint32_t(a[0]), a[1] < 0 ? kUnplaced : 674 + a[1], a[2] < 0 ? kUnplaced : 19 + a[2]);
        }
    }
}

// The panel's left edge is 350 from the right of the window: 674 at width 1024 and 1570 at 1920.
// The timeline's top is 266 above the bottom: 454 at height 720 and 42 + 760 + 12 = 814 at 1080.
TEST_F(ControlLayout, RowsFollowTheSidePanelAndTheTimeline) {
    layOut(1024, 720, 0, 0);
    expectAt(7004, 674 + 138, 19 + 141);       // knob row: knob, minus, plus, value
    expectAt(7006, 674 + 120, 19 + 141);
    expectAt(7005, 674 + 218, 19 + 141);
    expectAt(7103, 674 + 244, 19 + 147);
    expectAt(3356, 674 + 244, 19 + 337 + 56 + 6);   // stopover texts' move-around value fields
    expectAt(3357, 674 + 244, 19 + 337 + 84 + 6);
    expectAt(3347, 674 + 244, 19 + 343);
    expectAt(151, 10, 454 + 72);
    expectAt(461, 1024 - 211, 682);
    int32_t x, y, w, h;
    getControlRect(list, 400, &x, &y, &w, &h);
    // The labels start as 10 x 10, so this also shows that the layout sets sizes, here 579 x 8.
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{12, 452, 674 - 95, 8}));
    getControlRect(list, 880, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{674 - 336, 454 + 49, 330, 165}));
    layOut(1920, 1080, 0, 0);
    expectAt(7004, 1570 + 138, 19 + 141);
    expectAt(151, 10, 42 + 760 + 12 + 72);
    expectAt(5600, 1570 - 208, 42 + 760 + 12 + 44);
}

TEST_F(ControlLayout, GoldenRectanglesOfEveryModeAndSize) {
    std::ostringstream dump;
    const int32_t sizes[][2] = {{1024, 720}, {1920, 1080}};
    for (const auto& size : sizes)
        for (uint8_t easy = 0; easy < 2; ++easy)
            for (uint8_t mode = 0; mode < 6; ++mode) {
                // Clearing the positions makes each section list only what its own mode places.
                // Widths and heights are not cleared and carry over from the layout before.
                for (int32_t i = 0; i < list->count; ++i) list->items[i].x = list->items[i].y = kUnplaced;
                layOut(size[0], size[1], easy, mode);
                dump << "# " << size[0] << "x" << size[1] << (easy ? " Easy Assist" : " Expert") << " camera mode "
                     << int(mode) << "\n"
                     << dumpPlaced();
            }
    expectMatchesGolden("control_layout.txt", dump.str());
}

// Uses no fixture, so no list exists. It covers both ways in, the global pointer and the argument,
// and passes if neither call crashes.
TEST(ControlLayoutWithoutList, NullListIsIgnored) {
    editorControlList = nullptr;
    layoutControls();
    layoutControlsIn(nullptr);
}

}  // namespace
