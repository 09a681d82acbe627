// The realtime preview closed in the running program, driven with XTest: from the
// toolbar's button and from the P key, with the camera-view switch off and on, the
// editor's camera stands where it stood before the preview, not at the playback's
// last camera.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "animation/animation.h"
#include "app/shell/shell.h"
#include "app/shell/shell_internal.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/realtime_preview.h"
#include "editor/control_registry.h"
#include "editor/control_registry_toolbar.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/x11/window_system.h"
#include "project/globe_view.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"

#include <X11/keysym.h>

namespace {

using kst_program_test::ShellProgramControls;

constexpr uint32_t kPreviewCancel = 101;   // the dialog's Cancel button
constexpr int32_t kPlayedFrames = 25;

class ShellProgramPreviewClose : public ShellProgramControls {};

// The user's part while the preview is open, played through the messages the program
// takes: once the dialog is open, P starts the playback unless it plays already (the P
// key opened it playing), and once the playback has posed frame 25 Cancel is clicked.
struct CancelAfterPlaying {
    const TestDisplay* td = nullptr;
    Window window = 0;
    bool tapPlay = false, tapped = false, cancelled = false;

    static CancelAfterPlaying*& current() {
        static CancelAfterPlaying* script = nullptr;
        return script;
    }
    static bool take(GuiWindow* w, NativeEvent* event, bool wait) {
        if (!nextNativeEvent(w->hwnd, event, wait)) return false;
        current()->taken();
        return true;
    }
    void taken() {
        const DialogFrame* dialog = openDialogOfKind("realtime preview");
        if (!dialog || cancelled || !dialog->controls()) return;
        if (tapPlay && !tapped) {
            td->tap(XK_p);
            tapped = true;
            return;
        }
        if (lastDrawnFrame < kPlayedFrames) return;
        const int32_t i = findControl(dialog->controls(), kPreviewCancel);
        if (i < 0) return;
        const Control& c = dialog->controls()->items[i];
        td->moveTo(window, c.x + c.width / 2, c.y + c.height / 2);
        td->button(1, true);
        td->button(1, false);
        cancelled = true;
    }
};

std::string viewText(const double v[6]) {
    char text[160];
    std::snprintf(text, sizeof text, "lat %.6f lon %.6f range %.1f heading %.3f pitch %.3f roll %.3f", v[0], v[1],
                  v[2], v[3], v[4], v[5]);
    return text;
}

bool sameView(const double a[6], const double b[6]) {
    for (int i = 0; i < 6; ++i) {
        const double tolerance = i == 2 ? 1e-6 * std::fabs(a[2]) + 1e-3 : 1e-6;
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
    }
    return true;
}

// After the preview has played 25 frames and Cancel is clicked, the camera (and with it the
// editor's first picture, the zoom row and the mini-map, which read it) stands where it
// stood before: the editor's view with the switch off, and with it on the camera's view as
// the editor showed it, not the playback's last camera, which the playback leaves in the
// camera panel's working values. Before, the P key's path put the camera there while the
// switch was on, where the toolbar's button's path put back the editor's view.
TEST_F(ShellProgramPreviewClose, BothWaysGiveTheCameraBackAsItStoodBefore) {
    toExpertMode();
    ASSERT_NO_FATAL_FAILURE(makeRoute());
    const struct {
        const char* name;
        int16_t viewSwitch;
        bool key;
    } cases[] = {
        {"the toolbar's button, the camera-view switch off", 0, false},
        {"the P key, the camera-view switch off", 0, true},
        {"the toolbar's button, the camera-view switch on", 1, false},
        {"the P key, the camera-view switch on", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (projectHeader.viewMode != c.viewSwitch) {
            const int16_t wanted = c.viewSwitch;
            clickControl(kCameraViewToggle, [&] { return projectHeader.viewMode == wanted; });
        }
        // The camera at rest, the editor's view following it.
        double before[6] = {};
        ASSERT_TRUE(turnUntil([&] {
            double v[6] = {};
            globeViewServices().getCameraViewpointClamped(v);
            const bool still = cameraFlight.active == 0 && sameView(v, before) && sameView(v, projectHeader.editorView);
            std::copy(v, v + 6, before);
            return still;
        })) << viewText(before);
        CancelAfterPlaying script;
        script.td = &td_;
        script.window = xid_;
        script.tapPlay = !c.key;
        CancelAfterPlaying::current() = &script;
        if (c.key) {
            td_.tap(XK_p);
        } else {
            const Control* button = control(kProjectPreviewButton);
            ASSERT_NE(button, nullptr);
            td_.moveTo(xid_, button->x + button->width / 2, button->y + button->height / 2);
            td_.button(1, true);
            td_.button(1, false);
        }
        setGuiMessageSource(&CancelAfterPlaying::take);
        const bool closed = pumpUntil([] { runEventLoopTurn(); },
                                      [&] { return script.cancelled && !openDialogOfKind("realtime preview"); }, 180000);
        setGuiMessageSource(nullptr);
        CancelAfterPlaying::current() = nullptr;
        ASSERT_TRUE(closed) << (script.cancelled ? "the preview did not close" : "the preview did not play");
        double after[6] = {};
        ASSERT_TRUE(globeViewServices().getCameraViewpoint(after));
        double panel[6] = {};
        cameraEditViewpoint(panel);
        // The case can tell the two apart: the playback left another pose in the panel's values.
        ASSERT_FALSE(sameView(panel, before)) << "the camera panel's pose is the camera's before: " << viewText(panel);
        EXPECT_TRUE(sameView(after, before)) << "before: " << viewText(before) << "\nafter:  " << viewText(after)
                                             << "\npanel:  " << viewText(panel);
    }
}

}  // namespace
