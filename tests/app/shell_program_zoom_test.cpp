// The zoom row beside the 3D view in the running program: however the editor's
// range changes (the wheel, the row's minus and plus, its knob, a flight of the
// camera, undo, a project opened), the knob, the field and the view agree on it,
// and the field shows its one value from its first paint after a drag or a typed zoom.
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
#include "platform/keys.h"
#include "platform/x11/window_system.h"
#include "project/altitude.h"
#include "project/globe_view.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"

#include <X11/keysym.h>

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

// What the zoom field shows at its first paint after a change, before the loop's idle work
// follows the camera: after a drag, as the knob's release is taken (the knob's value
// callback painted the field during the drag); after a typed zoom, as the field's command
// moves the camera (it has painted the field just before). Seen through the messages the
// program takes and through the camera service it calls, both passed on unchanged.
struct FirstPaint {
    enum class At { KnobRelease, TypedZoomMovesTheCamera } at = At::KnobRelease;
    bool armed = false, returnTaken = false;
    std::string text;
    double range = 0, rangeBefore = 0;   // the editor's range seen, and as the change began
    std::function<std::string()> field;
    GlobeViewServices kept{};

    static FirstPaint*& current() {
        static FirstPaint* look = nullptr;
        return look;
    }
    // Once the change has reached the editor's range (the loop's own settling of the camera may
    // move it first, the range unchanged).
    void see() {
        if (!armed || !text.empty() || projectHeader.editorView[2] == rangeBefore) return;
        text = field();
        range = projectHeader.editorView[2];
    }
    static bool take(GuiWindow* w, NativeEvent* event, bool wait) {
        if (!nextNativeEvent(w->hwnd, event, wait)) return false;
        FirstPaint* look = current();
        if (!look) return true;
        if (look->at == At::KnobRelease && event->kind == NativeEventKind::ButtonUp) look->see();
        if (event->kind == NativeEventKind::KeyDown && event->key == kVkReturn) look->returnTaken = look->armed;
        return true;
    }
    static void setCameraViewpoint(const double v[6], int reset) {
        FirstPaint* look = current();
        if (!look) return;
        if (look->at == At::TypedZoomMovesTheCamera && look->returnTaken) look->see();
        look->kept.setCameraViewpoint(v, reset);
    }
};

// After the knob is dragged to a range near the far end (where a half knob step moves the
// shown tenth) and after 15.7 is typed into the field, the field's first picture shows the
// value the row then keeps. Before, the knob's callback and the typed zoom's command wrote
// the zoom of the knob's own position, and the idle work overwrote it 0.2 s later with the
// editor's range half a step farther out (15.8 % and then 15.7 % at knob 50).
TEST_F(ShellProgramZoom, TheFieldShowsOneValueFromItsFirstPaint) {
    toExpertMode();
    ASSERT_TRUE(turnUntil([&] { return rowAgrees(); })) << "at the start: " << shown();
    const auto zoomText = [](double range) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f%%", KST::zoomPercent(range));
        return std::string(text);
    };
    const struct {
        const char* name;
        FirstPaint::At at;
        std::function<void()> input;
    } cases[] = {
        {"the knob dragged", FirstPaint::At::KnobRelease,
         [&] {
             const Control* k = control(kZoomRow.knob);
             ASSERT_NE(k, nullptr);
             td_.moveTo(xid_, k->x + k->width / 2, k->y + k->height / 2);
             td_.button(1, true);
             // One pixel is one step: knob 51, where the two values differ in their tenth.
             td_.moveTo(xid_, mainWindow->width / 2 + 1, mainWindow->height / 2);
             td_.button(1, false);
         }},
        {"15.7 typed", FirstPaint::At::TypedZoomMovesTheCamera,
         [&] {
             const Control* f = control(kZoomRow.field);
             ASSERT_NE(f, nullptr);
             td_.moveTo(xid_, f->x + f->width / 2, f->y + f->height / 2);
             td_.button(1, true);
             td_.button(1, false);
             td_.tap(XK_End);
             for (int n = 0; n < 12; ++n) td_.tap(XK_BackSpace);
             for (KeySym k : {XK_1, XK_5, XK_period, XK_7}) td_.tap(k);
             td_.tap(XK_Return);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view near the far end: knob 50, at the start of each case.
        double v[6] = {};
        ASSERT_TRUE(globeViewServices().getCameraViewpointClamped(v));
        v[2] = 500.0 + 4595.0 * 4595.0;
        globeViewServices().setCameraViewpoint(v, 1);
        ASSERT_TRUE(turnUntil([&] { return knob() == 50 && rowAgrees(); })) << shown();
        FirstPaint look;
        look.at = c.at;
        look.field = [&] { return field(); };
        look.kept = globeViewServices();
        {
            // The program's own camera service and messages, looked at on their way.
            struct Watching {
                FirstPaint& look;
                ~Watching() {
                    setGuiMessageSource(nullptr);
                    setGlobeViewServices(look.kept);
                    FirstPaint::current() = nullptr;
                }
            } watching{look};
            GlobeViewServices watched = look.kept;
            watched.setCameraViewpoint = &FirstPaint::setCameraViewpoint;
            FirstPaint::current() = &look;
            setGlobeViewServices(watched);
            const double before = projectHeader.editorView[2];
            look.rangeBefore = before;
            look.armed = true;
            ASSERT_NO_FATAL_FAILURE(c.input());
            setGuiMessageSource(&FirstPaint::take);
            ASSERT_TRUE(pumpUntil([] { runEventLoopTurn(); }, [&] { return projectHeader.editorView[2] != before; },
                                  180000))
                << "the range did not change";
            look.armed = false;
        }
        ASSERT_TRUE(turnUntil([&] { return rowAgrees(); })) << shown();
        ASSERT_FALSE(look.text.empty()) << "the field's first paint was not seen";
        // The case tells the two values apart at its range.
        ASSERT_NE(zoomText(look.range), fieldOfRange(look.range)) << look.range;
        EXPECT_EQ(look.text, fieldOfRange(look.range)) << "range " << look.range;
        EXPECT_EQ(look.text, field()) << "the field first showed another value than it keeps: " << shown();
    }
}

}  // namespace
