// The zoom row beside the 3D view in the running program: however the editor's
// range changes (the wheel, the row's minus and plus, its knob, a flight of the
// camera, undo, a project opened), the knob, the field and the view agree on it.
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "animation/animation.h"
#include "app/shell/shell.h"
#include "editor/control_registry.h"
#include "editor/control_registry_toolbar.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "project/altitude.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"

namespace {

using kst_program_test::answerOpenWith;
using kst_program_test::ShellProgramControls;

constexpr const PanelKnobDef& kZoomRow = panelKnob(PanelKnob::EasyViewZoom);

class ShellProgramZoom : public ShellProgramControls {
protected:
    int32_t knob() {
        const Control* c = control(kZoomRow.knob);
        return c ? c->value : -1;
    }
    std::string field() {
        const Control* c = control(kZoomRow.field);
        return c && c->text ? utf16ToUtf8(c->text) : std::string();
    }
    static std::string fieldOfRange(double range) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f%%", KST::zoomFieldPercent(range));
        return text;
    }
    static double viewRange() {
        double v[6] = {};
        globeViewServices().getCameraViewpointClamped(v);
        return v[2];
    }
    // The knob and the field show the editor's range, and the view stands at it
    // (to the knob's step).
    bool rowAgrees() {
        const double r = projectHeader.editorView[2];
        return knob() == KST::zoomKnobPosition(r) && field() == fieldOfRange(r) &&
               KST::zoomKnobPosition(viewRange()) == knob();
    }
    std::string shown() {
        const double r = projectHeader.editorView[2];
        return "range " + std::to_string(r) + " (knob " + std::to_string(KST::zoomKnobPosition(r)) + ", field " +
               fieldOfRange(r) + "), shown: knob " + std::to_string(knob()) + ", field " + field() + ", view " +
               std::to_string(viewRange());
    }
    void wheel(unsigned button) {
        int x = 0, y = 0;
        viewPoint(0.5, 0.5, &x, &y);
        td_.moveTo(xid_, x, y);
        const double before = projectHeader.editorView[2];
        td_.button(button, true);
        td_.button(button, false);
        ASSERT_TRUE(turnUntil([&] { return projectHeader.editorView[2] != before; })) << "the wheel did not zoom";
    }
    void clickChangingRange(uint32_t id) {
        const double before = projectHeader.editorView[2];
        clickControl(id, [&] { return projectHeader.editorView[2] != before; });
    }
};

TEST_F(ShellProgramZoom, KnobFieldAndViewAgreeOnTheEditorsRange) {
    toExpertMode();
    ASSERT_TRUE(turnUntil([&] { return rowAgrees(); })) << "at the start: " << shown();
    std::string projectPath;
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        // Button 5 is the wheel turned towards the user: in; 4 out.
        {"three wheel notches in", [&] { for (int n = 0; n < 3; ++n) wheel(5); }},
        {"a wheel notch out", [&] { wheel(4); }},
        {"plus", [&] { clickChangingRange(kZoomRow.plus); }},
        {"minus", [&] { clickChangingRange(kZoomRow.minus); }},
        {"the knob dragged",
         [&] {
             const Control* k = control(kZoomRow.knob);
             ASSERT_NE(k, nullptr);
             const double before = projectHeader.editorView[2];
             td_.moveTo(xid_, k->x + k->width / 2, k->y + k->height / 2);
             td_.button(1, true);
             // The turn reads each move from the window's centre, where it parks the pointer.
             td_.moveTo(xid_, mainWindow->width / 2 + 40, mainWindow->height / 2);
             td_.button(1, false);
             ASSERT_TRUE(turnUntil([&] { return projectHeader.editorView[2] != before; })) << "the drag did nothing";
         }},
        {"a waypoint clicked, then undone",
         [&] {
             int x = 0, y = 0;
             viewPoint(0.5, 0.5, &x, &y);
             projectHeader.currentSlot = 0;
             const int points = trackCount(0);
             click(x, y);
             ASSERT_TRUE(turnUntil([&] { return trackCount(0) == points + 1; })) << "no waypoint appended";
             for (int n = 0; n < 2; ++n) wheel(5);
             clickControl(464, [&] { return trackCount(0) == points; });
         }},
        {"a project opened",
         [&] {
             programSettings.suppressedQuestions |= 0x1;   // the open command without its question
             projectModified = 0;
             const auto kept = std::make_unique<ProjectHeader>(projectHeader);
             projectHeader.editorView[2] = 2000000.0;
             projectPath = (home_ / "zoomed.prj").string();
             ASSERT_EQ(writeProjectFile(utf8ToUtf16(projectPath).c_str()), ProjectFileStatus::ok);
             projectHeader = *kept;
             answerOpenWith(utf8ToUtf16(projectPath));
             // The toolbar's Open.
             clickControl(451, [] { return std::fabs(projectHeader.editorView[2] - 2000000.0) < 1.0; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.change());
        EXPECT_TRUE(turnUntil([&] { return rowAgrees(); })) << shown();
    }
}

}  // namespace
