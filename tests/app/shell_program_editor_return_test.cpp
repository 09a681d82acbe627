// The editor after the export commands of the running program: "Export video"
// (416) cancelled in its own dialog or run to its end, and "Save current map"
// (458), leave the editor's sun, camera and time as they were before the
// button was pressed.
// Before the fixture: it brings in X11's macros.
#include <osg/Camera>
#include <osgDB/ReadFile>
#include <osgViewer/View>

#include "globe/earth.h"

#include "tests/app/shell_program_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "animation/animation.h"
#include "app/commands/commands_push.h"
#include "editor/preview.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "tests/app/shell_program_export_support.h"

namespace {

using namespace kst_export_test;

// What the editor shows: the sun over the globe, the camera and the time.
struct EditorSky {
    double sunLat = 0, sunLon = 0;
    double view[6] = {};
    int frame = 0;
};
EditorSky editorSky() {
    EditorSky s;
    KST::theEarth->getSunPosition(s.sunLat, s.sunLon);
    globeViewServices().getCameraViewpoint(s.view);
    s.frame = currentFrame;
    return s;
}

// The video output settings (436 x 448, centred over the main window as the
// dialogs place themselves) cancelled as a user does, from a display
// connection of its own: once its orange title is drawn, a click on Cancel.
constexpr int kVideoW = 436, kVideoH = 448, kCancelX = 324 + 46, kCancelY = 409 + 12;
void cancelVideoOutput(Window main, std::atomic<bool>* answered) {
    TestDisplay td;
    const int dx = (screenLayout.dialogAreaWidth - kVideoW) / 2 + screenLayout.layoutOriginX;
    const int dy = (screenLayout.windowHeight - kVideoH) / 2;
    const auto boxDrawn = [&] {
        int x = 0, y = 0;
        td.clientOrigin(main, &x, &y);
        XImage* img = XGetImage(td.d, DefaultRootWindow(td.d), x + dx, y + dy, kVideoW, kVideoH, AllPlanes, ZPixmap);
        if (!img) return false;
        auto orange = [&](int u, int v) {
            const unsigned long p = XGetPixel(img, u, v);
            const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
            return r > 200 && g > 110 && g < 200 && b < 90;
        };
        int hits = 0;
        for (int v = 5; v < 40; ++v)
            for (int u = 5; u < kVideoW / 2; ++u) hits += orange(u, v);
        XDestroyImage(img);
        return hits >= 40;
    };
    const auto poll = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    if (!pumpUntil(poll, boxDrawn, 180000)) return;
    td.moveTo(main, dx + kCancelX, dy + kCancelY);
    td.button(1, true);
    td.button(1, false);
    *answered = true;
}

class ShellProgramEditorReturn : public kst_program_test::ShellProgram {
protected:
    void installed() override { programVideoOutput_ = pushServices.videoOutput; }
    static void refreshEditor() {
        if (projectServices().invalidatePreview) projectServices().invalidatePreview();
        ASSERT_TRUE(turnUntil([] { return previewFrameDrawn == 1 && eventLoopIdle(); }));
    }
    int (*programVideoOutput_)(int, int, int) = nullptr;   // the program's own video output settings
};

// The editor over a short route with its camera track, its camera away from
// the track's (the editor's sun follows the editor's camera, the camera
// track's keys carry the project's date), each command as a user gives it;
// once the loop is idle again the editor shows its sun, camera and time as
// before. A finished movie left the sun of the camera track's date on the
// editor (3 degrees of latitude and 29 of longitude away).
TEST_F(ShellProgramEditorReturn, ExportCommandsLeaveTheEditorsSunAndCamera) {
    constexpr double kSunReachDeg = 0.01, kViewReachDeg = 1e-4, kRangeReach = 1e-6;
    const struct {
        const char* name;
        uint32_t command;
        bool cancel;
    } cases[] = {{"Export video cancelled", 416, true}, {"Export video", 416, false}, {"Save current map", 458, false}};
    startRouteThrough({{7.6, 47.6}, {8.4, 49.0}, {9.4, 48.2}, {10.0, 49.4}}, 160, 90, 6);
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    chosenMovie = home_ / "back.mp4";
    chosenStill = home_ / "back.png";
    pushServices.pickFileOverMain = [](char16_t* path, const char16_t* filter, int type, int* index) {
        return index ? chooseStill(path, filter, type, index) : chooseMovie(path, filter, type, index);
    };
    recordMessages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KST::theEarth->setViewpoint(48.5, 8.8, 6.0e6, 0, -90, 0);
        currentFrame = 3;   // the editor's time halfway along the route
        refreshEditor();
        const EditorSky before = editorSky();
        std::error_code ec;
        std::filesystem::remove(chosenMovie, ec);
        std::filesystem::remove(chosenStill, ec);
        lastMessage.clear();
        std::atomic<bool> answered{false};
        std::thread user;
        if (c.cancel) {
            pushServices.videoOutput = programVideoOutput_;
            user = std::thread(cancelVideoOutput, xid_, &answered);
        } else {
            pushServices.videoOutput = confirmOutput;
        }
        dispatchCommand(c.command);
        if (user.joinable()) user.join();
        if (c.cancel) ASSERT_TRUE(answered) << "the video output settings did not open";
        else ASSERT_TRUE(std::filesystem::exists(c.command == 416 ? chosenMovie : chosenStill)) << "nothing written";
        EXPECT_TRUE(lastMessage.empty()) << utf16ToUtf8(lastMessage);
        ASSERT_TRUE(turnUntil([] { return previewFrameDrawn == 1 && eventLoopIdle(); }));
        const EditorSky after = editorSky();
        std::printf("%s: sun %.2f, %.2f before, %.2f, %.2f after; camera %.4f, %.4f, %.0f m before, %.4f, %.4f, "
                    "%.0f m after; frame %d, %d\n", c.name, before.sunLat, before.sunLon, after.sunLat, after.sunLon,
                    before.view[0], before.view[1], before.view[2], after.view[0], after.view[1], after.view[2],
                    before.frame, after.frame);
        EXPECT_NEAR(after.sunLat, before.sunLat, kSunReachDeg) << "the sun moved";
        EXPECT_NEAR(after.sunLon, before.sunLon, kSunReachDeg) << "the sun moved";
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(after.view[i], before.view[i], i == 2 ? kRangeReach * before.view[2] : kViewReachDeg)
                << "camera value " << i;
        EXPECT_EQ(after.frame, before.frame) << "the editor's time moved";
    }
}

}  // namespace
