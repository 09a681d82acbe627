// A step button of the running program, clicked with XTest, shows the
// stepped value in its value label as the side panel's painter draws it.
#include <vector>

#include "app/shell/shell.h"
#include "editor/control_registry.h"
#include "editor/panel/side_panel.h"
#include "editor/timeline.h"
#include "gui/control.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"

namespace {

using kst_program_test::ShellProgramControls;

// Route line page, Expert mode, a dashed line: the line-art distance's plus
// button steps the stored distance and shows it in the value label, the
// picture the side panel's painter draws for the stored value.
TEST_F(ShellProgramControls, LineArtDistanceStepsShowTheirValueInTheLabel) {
    const LineKnobDef& art = lineKnob(LineKnob::ArtDistance);
    toExpertMode();
    ASSERT_NO_FATAL_FAILURE(makeRoute());
    // The route's first waypoint, a stopover, is the current one.
    projectHeader.currentPoint[0] = 0;
    WaypointRecord* point = trackRecord(0, 0);
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->pointKind, 0);
    clickControl(410, [&] {
        const Control* page = control(419);
        return page && page->visible == 1;
    });
    clickControl(419, [&] {
        const Control* expert = control(2509);
        return expert && expert->visible == 1;
    });
    if (point->lineOn == 1) clickControl(2509, [&] { return point->lineOn != 1; });
    // It starts a dashed line in its slot, at 93.00%.
    const int slot = point->routeLineSlot;
    ASSERT_LT(slot, kRouteLineSlotCount);
    point->lineSwitch = 1;
    projectHeader.lineKind[slot] = 0;
    projectHeader.stripePattern[slot] = 1;
    projectHeader.lineArtDistance[slot] = 930;
    drawSidePanel();
    presentMainWindowNow();
    const Control* label = control(art.field);
    ASSERT_NE(label, nullptr);   // drawn by the painter on the box, not among the shown controls
    const auto labelPixels = [&] { return pixels(label->x, label->y, label->width, label->height); };
    // Both buttons stand at x 218 and the plus lies over the minus: a click there steps up.
    const Control* plus = control(art.plus);
    ASSERT_NE(plus, nullptr);
    ASSERT_EQ(plus->flags & kControlDisabled, 0u);
    std::vector<uint32_t> before = labelPixels();
    for (int32_t expected : {931, 932}) {
        SCOPED_TRACE(expected);
        const uint16_t stored = projectHeader.lineArtDistance[slot];
        clickControl(art.plus, [&] { return projectHeader.lineArtDistance[slot] != stored; });
        EXPECT_EQ(projectHeader.lineArtDistance[slot], expected);
        EXPECT_EQ(control(art.knob)->value, expected);
        presentMainWindowNow();
        const std::vector<uint32_t> shown = labelPixels();
        EXPECT_NE(shown, before) << "the label still shows the value before the step";
        drawSidePanel();
        presentMainWindowNow();
        EXPECT_EQ(labelPixels(), shown) << "the label shows the stored distance as the painter draws it";
        before = shown;
    }
}

}  // namespace
