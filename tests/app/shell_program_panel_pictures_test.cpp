// The side panel's pictures in the running program. The head object page:
// the object chosen in the real object picker (its Ok and Cancel clicked with
// XTest by a user at the dialog) shows in the page's picture box, and keeps
// showing there after a cancelled picker and whichever frame of the movie the
// editor shows.
#include <osgViewer/View>   // before X11's macros

#include <future>
#include <thread>

#include "tests/app/shell_program_fixture.h"
#include "app/commands/commands.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "tests/app/shell_program_export_support.h"
#include "editor/layout.h"
#include "editor/panel/side_panel.h"
#include "editor/preview.h"
#include "main_road_walk.h"
#include "project/frame_view.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "skins/skin_test_support.h"

namespace {

using kst_road::Rect;
using kst_road::Shot;

constexpr uint32_t kSelectHeadObject = 616, kConvertToStopover = 399;
constexpr int kPickerW = 881, kPickerH = 586, kPickerOkX = 675 + 46, kPickerCancelX = 769 + 46, kPickerButtonY = 547 + 12;

class ShellProgramPanelPictures : public kst_program_test::ShellProgram {
protected:
    // The program finds its skin beside its binary; this one's is in the build's program folder.
    void installed() override { loadTestSkin(); }
    // The head object page's picture box.
    static Rect pictureBox() {
        const LayoutRect& s = screenLayout.sidePanel;
        return {s.x + 17, s.y + 144, 96, 71};
    }
    // A part of the main window once presented (two looks alike).
    Shot presented(const Rect& r) {
        Shot last, now;
        turnUntil([&] {
            now = kst_road::grab(td_, xid_, r);
            const bool still = !last.empty() && kst_road::changedPixels(last, now, 0) == 0;
            last = now;
            return still;
        });
        return last;
    }
    // Pixels of a shot of the box that show the preview frame's own opaque pixels: the frame
    // (102 x 77, its corner 3 pixels up and left of the box's) is a ring that leaves the box's
    // picture to show; a frame drawn opaque inside shows itself over the whole box.
    static int framePixelsOverBox(const Shot& box) {
        const uint8_t* frame = sidePanelImages[0];
        int n = 0;
        for (int y = 0; y < box.r.h; ++y)
            for (int x = 0; x < box.r.w; ++x) {
                const uint8_t* f = frame + (size_t(y + 3) * 102 + (x + 3)) * 4;
                const uint32_t rgb = uint32_t(f[0]) << 16 | uint32_t(f[1]) << 8 | f[2];
                n += f[3] > 200 && kst_road::channelDistance(box.px[size_t(y) * box.r.w + x], rgb) <= 8;
            }
        return n;
    }
    // The side panel drawn and presented; the box then.
    Shot drawnBox() {
        drawSidePanel();
        return presented(pictureBox());
    }
    static void expertMode() {
        projectHeader.easyAssist = 0;
        relayoutEditor();
        repaintEditor();
    }
    // "Select object" pressed; a user at the picker clicks the button at `buttonX` once the
    // dialog shows (its own connection to the display: this thread is in the picker's loop).
    void pickAndClick(int buttonX) {
        const Rect d{(screenLayout.dialogAreaWidth - kPickerW) / 2 + screenLayout.layoutOriginX,
                     (screenLayout.windowHeight - kPickerH) / 2, kPickerW, kPickerH};
        const Rect view{d.x + 10, d.y + 41, 520, 360};   // the picker's turning model
        const Window main = xid_;
        std::promise<void> ready;
        std::thread user([&, main] {
            TestDisplay td;
            const Shot before = kst_road::grab(td, main, view);
            ready.set_value();
            if (!kst_road::waitUntil(
                    [&] { return kst_road::changedPixels(before, kst_road::grab(td, main, view)) * 4 > int(before.px.size()); },
                    180000))
                return;
            td.moveTo(main, d.x + buttonX, d.y + kPickerButtonY);
            td.button(1, true);
            td.button(1, false);
        });
        ready.get_future().wait();
        dispatchCommand(kSelectHeadObject);
        user.join();
    }
};

// A waypoint's head object chosen (Ok), then the picker opened again and cancelled;
// the editor's time moved over the movie meanwhile: the box shows the object each time.
TEST_F(ShellProgramPanelPictures, PictureBoxShowsTheChosenObjectAfterCancelAndAtEveryFrame) {
    kst_export_test::startShortRoute(320, 240, 50);
    if (HasFatalFailure()) return;
    expertMode();   // the Objects tab
    const int point = trackCount(0) - 1;
    ASSERT_NE(trackRecord(0, point), nullptr);
    projectHeader.currentPoint[0] = point;
    projectHeader.sidePanelTab = kTabObjects;
    objectsPage(projectHeader) = 0;
    dispatchCommand(kConvertToStopover);
    ASSERT_EQ(trackRecord(0, point)->pointKind, 1) << "the route's end made a stopover";
    trackRecord(0, point)->headObjectKind = 1;   // "3D object"
    const Shot empty = drawnBox();

    pickAndClick(kPickerOkX);
    ASSERT_NE(headObjectNodes[point], nullptr) << "Ok gave the waypoint its object";
    const Shot chosen = drawnBox();
    EXPECT_LT(framePixelsOverBox(chosen), int(chosen.px.size() / 20))
        << "the preview frame hides the object's picture";
    ASSERT_GT(kst_road::changedPixels(empty, chosen), int(chosen.px.size() / 4))
        << "the box still shows the empty picture after Ok";

    const int frames = totalAnimationFrames();
    ASSERT_GT(frames, 2);
    for (const int frame : {frames - 1, frames / 2}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        currentFrame = frame;
        shellServices.drawAskedFrame();
        EXPECT_EQ(kst_road::changedPixels(chosen, drawnBox()), 0) << "the box changed with the editor's time";
    }

    pickAndClick(kPickerCancelX);
    ASSERT_NE(headObjectNodes[point], nullptr) << "the object is back on its waypoint after Cancel";
    EXPECT_EQ(kst_road::changedPixels(chosen, drawnBox()), 0) << "the box lost the object after Cancel";
}

}  // namespace
