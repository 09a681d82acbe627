// The Camera tab in the running program, driven with XTest: it works on route 1 through the
// camera track, and leaving it gives back what entering took, the route the user was on and the
// editor's view, also after a second click on the open tab (a user clicks again while the
// program is still busy with the first click), and the globe drawn back in the larger view
// shows all its ground. A binary of its own: one route is clicked per process.
#include <cmath>
#include <vector>

// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osg/Camera>
#include <osgViewer/View>

#include "globe/earth.h"

#include "app/shell/shell.h"
#include "editor/control_registry_toolbar.h"
#include "editor/preview.h"
#include "project/frame_view.h"
#include "project/project.h"

// After the editor's names: the fixture brings in X11's macros.
#include "tests/app/shell_program_controls.h"
#include "tests/app/view_window_picture.h"

#include <X11/keysym.h>

namespace {

using kst_program_test::ShellProgramControls;

constexpr uint32_t kRouteTab = 410, kCameraTab = 413;

std::vector<double> storedEditorView() {
    const ProjectHeader& h = projectHeader;
    return {h.editorView[0], h.editorView[1], h.editorView[2], h.editorView[3], h.editorView[4], h.editorViewSixth};
}

std::vector<double> cameraViewpoint() {
    std::vector<double> v(6);
    globeViewServices().getCameraViewpoint(v.data());
    return v;
}

// The loop sleeps with the frame asked for drawn and nothing moving by itself.
bool viewSettled() { return eventLoopIdle() && previewFrameDrawn == 1 && !shellServices.sceneNeedsFrames(); }

// Seen ground (short of the limb) that the 3D view's window shows space-black.
int blackGround(const kst_program_test::WindowPicture& p) {
    int n = 0;
    for (auto [x, y] : kst_program_test::seenGroundPixels(p.w, p.h)) n += p.spaceBlack(x, y);
    return n;
}

// Angles within a millionth of a degree, the range within a millimetre.
bool samePose(const std::vector<double>& a, const std::vector<double>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > (i == 2 ? 1e-3 : 1e-6)) return false;
    return true;
}

// The camera track's pose of key k: where the camera stands at the key's frame.
bool atCameraKey(const std::vector<double>& v, int k) {
    const KeyChannel* c = trackSlots[kCameraSlot].channels;
    const double lon = c[kChViewLongitude].keys[k].value, lat = c[kChViewLatitude].keys[k].value;
    const double range = c[kChRange].keys[k].value;
    return std::fabs(v[0] - lat) < 0.5 && std::fabs(v[1] - lon) < 0.5 && std::fabs(v[2] - range) < 0.01 * range;
}

TEST_F(ShellProgramControls, CameraTabGivesTheRouteAndTheEditorViewBack) {
    toExpertMode();
    ASSERT_NO_FATAL_FAILURE(makeRoute());
    td_.moveTo(xid_, screenLayout.previewViewport.x + 20, screenLayout.previewViewport.y + 20);
    td_.tap(XK_2);
    ASSERT_TRUE(turnUntil([] { return projectHeader.currentSlot == 1 && eventLoopIdle(); }))
        << "the key 2 chose no second route";
    const std::vector<double> editor = storedEditorView();
    ASSERT_TRUE(samePose(cameraViewpoint(), editor)) << "the editor's camera stands at the stored view";
    ASSERT_TRUE(turnUntil(viewSettled));
    const int blackBefore = blackGround(kst_program_test::viewWindowPicture(td_.d));

    clickControl(kCameraTab, [] { return cameraTabOpen() && eventLoopIdle(); });
    EXPECT_EQ(projectHeader.currentSlot, 0) << "the Camera tab works on route 1";
    EXPECT_FALSE(samePose(cameraViewpoint(), editor)) << "the Camera tab shows the camera track's pose";
    // The track's pose at the current key, and at the next key once the user steps to it
    // (before, the editor's refreshes never let the track move the camera: it stood at
    // 0 N 0 E 500 m over the sea, the pose of camera values nothing had set).
    const int key = projectHeader.currentPoint[kCameraSlot];
    ASSERT_GE(trackCount(kCameraSlot), key + 2) << "the route's camera track has a key after the current one";
    EXPECT_TRUE(atCameraKey(cameraViewpoint(), key))
        << "the Camera tab's camera is not at key " << key << ": " << cameraViewpoint()[0] << " "
        << cameraViewpoint()[1] << " " << cameraViewpoint()[2];
    clickControl(kNextPointButton, [&] {
        return projectHeader.currentPoint[kCameraSlot] == key + 1 && eventLoopIdle();
    });
    EXPECT_TRUE(atCameraKey(cameraViewpoint(), key + 1))
        << "the camera did not follow the step to key " << key + 1 << ": " << cameraViewpoint()[0] << " "
        << cameraViewpoint()[1] << " " << cameraViewpoint()[2];
    // The second click on the open tab, then the Route tab: the loop takes them in order.
    for (uint32_t id : {kCameraTab, kRouteTab}) {
        const Control* tab = control(id);
        td_.moveTo(xid_, tab->x + tab->width / 2, tab->y + tab->height / 2);
        td_.button(1, true);
        td_.button(1, false);
    }
    ASSERT_TRUE(turnUntil([] { return projectHeader.sidePanelTab == kTabRoute && eventLoopIdle(); }))
        << "the Route tab did not open";
    EXPECT_EQ(projectHeader.currentSlot, 1) << "the Route tab came back on another route than the one left";
    EXPECT_TRUE(samePose(storedEditorView(), editor)) << "the stored editor view changed on the way";
    EXPECT_TRUE(samePose(cameraViewpoint(), editor)) << "the Route tab's camera is not at the stored editor view";

    // The Camera tab's view is smaller (the movie's shape): the globe drawn
    // back in the larger view shows all its ground, and then the frames stop.
    ASSERT_TRUE(turnUntil(viewSettled)) << "the view does not settle after the Route tab";
    const int blackAfter = blackGround(kst_program_test::viewWindowPicture(td_.d));
    EXPECT_LE(blackAfter, blackBefore + 5) << "ground samples left space-black after the Route tab";
    const unsigned long frames = previewFramesDrawn();
    turnUntil([] { return false; }, 1500);
    EXPECT_EQ(previewFramesDrawn(), frames) << "frames go on in the still view";
}

}  // namespace
