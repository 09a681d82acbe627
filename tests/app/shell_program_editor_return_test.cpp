// The editor after the export commands of the running program: "Export video"
// (416) cancelled in its own dialog or run to its end, and "Save current map"
// (458), leave the editor's sun, camera and time as they were before the
// button was pressed, and a still leaves the editor's picture as it was.
// Before the fixture: it brings in X11's macros.
#include <osg/Camera>
#include <osgDB/ReadFile>
#include <osgViewer/View>

#include "editor/control_registry_pages.h"
#include "globe/earth.h"

#include "tests/app/shell_program_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "animation/animation.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_push.h"
#include "editor/preview.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "tests/app/shell_program_export_support.h"
#include "tests/app/view_window_picture.h"

namespace {

using namespace kst_export_test;
using kst_program_test::viewWindowPicture;
using kst_program_test::WindowPicture;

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

// The editor's sun (within 0.01 degrees), camera and time after a command as they were before it.
void expectEditorSkyKept(const char* name, const EditorSky& before, const EditorSky& after) {
    constexpr double kSunReachDeg = 0.01, kViewReachDeg = 1e-4, kRangeReach = 1e-6;
    std::printf("%s: sun %.2f, %.2f before, %.2f, %.2f after; camera %.4f, %.4f, %.0f m before, %.4f, %.4f, "
                "%.0f m after; frame %d, %d\n", name, before.sunLat, before.sunLon, after.sunLat, after.sunLon,
                before.view[0], before.view[1], before.view[2], after.view[0], after.view[1], after.view[2],
                before.frame, after.frame);
    EXPECT_NEAR(after.sunLat, before.sunLat, kSunReachDeg) << "the sun moved";
    EXPECT_NEAR(after.sunLon, before.sunLon, kSunReachDeg) << "the sun moved";
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(after.view[i], before.view[i], i == 2 ? kRangeReach * before.view[2] : kViewReachDeg)
            << "camera value " << i;
    EXPECT_EQ(after.frame, before.frame) << "the editor's time moved";
}

// A dialog of w x h, centred over the main window as the dialogs place
// themselves, cancelled as a user does, from a display connection of its own:
// once its orange title is drawn, a click on Cancel (its centre at cancelX,
// cancelY in the dialog).
struct DialogPlace {
    int w, h, cancelX, cancelY;
};
// The video output settings (436 x 448) and the object picker (881 x 586).
constexpr DialogPlace kVideoOutput{436, 448, 324 + 46, 409 + 12}, kObjectPicker{881, 586, 769 + 46, 547 + 12};
void cancelDialog(Window main, DialogPlace box, std::atomic<bool>* answered) {
    TestDisplay td;
    const int dx = (screenLayout.dialogAreaWidth - box.w) / 2 + screenLayout.layoutOriginX;
    const int dy = (screenLayout.windowHeight - box.h) / 2;
    const auto boxDrawn = [&] {
        int x = 0, y = 0;
        td.clientOrigin(main, &x, &y);
        XImage* img = XGetImage(td.d, DefaultRootWindow(td.d), x + dx, y + dy, box.w, 40, AllPlanes, ZPixmap);
        if (!img) return false;
        auto orange = [&](int u, int v) {
            const unsigned long p = XGetPixel(img, u, v);
            const int r = int(p >> 16) & 255, g = int(p >> 8) & 255, b = int(p) & 255;
            return r > 200 && g > 110 && g < 200 && b < 90;
        };
        int hits = 0;
        for (int v = 5; v < 40; ++v)
            for (int u = 5; u < box.w / 2; ++u) hits += orange(u, v);
        XDestroyImage(img);
        return hits >= 40;
    };
    const auto poll = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    if (!pumpUntil(poll, boxDrawn, 180000)) return;
    td.moveTo(main, dx + box.cancelX, dy + box.cancelY);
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
            user = std::thread(cancelDialog, xid_, kVideoOutput, &answered);
        } else {
            pushServices.videoOutput = confirmOutput;
        }
        dispatchCommand(c.command);
        if (user.joinable()) user.join();
        if (c.cancel) ASSERT_TRUE(answered) << "the video output settings did not open";
        else ASSERT_TRUE(std::filesystem::exists(c.command == 416 ? chosenMovie : chosenStill)) << "nothing written";
        EXPECT_TRUE(lastMessage.empty()) << utf16ToUtf8(lastMessage);
        ASSERT_TRUE(turnUntil([] { return previewFrameDrawn == 1 && eventLoopIdle(); }));
        expectEditorSkyKept(c.name, before, editorSky());
    }
}

// The object picker, opened as the user does with the head object's "Select
// object" of the current point and with "New object" of the free objects, and
// cancelled: once the loop is idle again the editor shows its sun, camera and
// time as before. The picker's preview lights its model with a sun of its own
// (40 degrees north of the preview place).
TEST_F(ShellProgramEditorReturn, ObjectPickerLeavesTheEditorsSunAndCamera) {
    const struct {
        const char* name;
        uint32_t command;
    } cases[] = {{"Select object of the head", kHeadObjectButton}, {"New object", kAddFreeObjectButton}};
    startRouteThrough({{7.6, 47.6}, {8.4, 49.0}, {9.4, 48.2}, {10.0, 49.4}}, 160, 90, 6);
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    recordMessages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (WaypointRecord* w = currentWaypointRecord()) w->headObjectKind = 1;   // a catalogue model
        projectHeader.newFreeObjectKind = 0;                                      // a model on the globe
        KST::theEarth->setViewpoint(48.5, 8.8, 6.0e6, 0, -90, 0);
        currentFrame = 3;
        refreshEditor();
        const EditorSky before = editorSky();
        lastMessage.clear();
        std::atomic<bool> answered{false};
        std::thread user(cancelDialog, xid_, kObjectPicker, &answered);
        dispatchCommand(c.command);
        user.join();
        ASSERT_TRUE(answered) << "the object picker did not open";
        EXPECT_TRUE(lastMessage.empty()) << utf16ToUtf8(lastMessage);
        ASSERT_TRUE(turnUntil([] { return previewFrameDrawn == 1 && eventLoopIdle(); }));
        expectEditorSkyKept(c.name, before, editorSky());
    }
}

// Pixels of two pictures of the view whose channels differ by more than
// `levels`, and the largest difference.
struct PictureChange {
    size_t pixels = 0;
    int most = 0;
};
PictureChange pictureChange(const WindowPicture& a, const WindowPicture& b, int levels) {
    PictureChange c;
    for (size_t k = 0; k < a.px.size() && k < b.px.size(); ++k) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d = std::max(d, std::abs(int((a.px[k] >> shift) & 255) - int((b.px[k] >> shift) & 255)));
        c.pixels += d > levels;
        c.most = std::max(c.most, d);
    }
    return c;
}

// "Save current map" renders the still at the project's frame size (160 x 90
// here) and the editor then draws its own view again at the view's size:
// that frame, which stays on screen until the next change, is the picture
// the editor showed before (no channel of any pixel more than a level away),
// over the whole globe with its rim of open sea and close over Europe. The
// water of the frame after a size change was placed by the screen of the
// size before (its grid's cell size was written a frame late): over Europe
// 97,896 pixels of sea changed (46,580 by more than a level, up to 7) in
// diagonal bands and streaks, over the whole globe 2,431 along the rim (up
// to 103).
TEST_F(ShellProgramEditorReturn, SavedStillLeavesTheEditorsPicture) {
    const struct {
        const char* name;
        double rangeM;
    } views[] = {{"whole globe", 2.0e7}, {"Europe", 6.0e6}};
    startRouteThrough({{7.6, 47.6}, {8.4, 49.0}, {9.4, 48.2}, {10.0, 49.4}}, 160, 90, 6);
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    chosenStill = home_ / "back.png";
    pushServices.pickFileOverMain = chooseStill;
    pushServices.videoOutput = confirmOutput;
    recordMessages();
    constexpr int kLevels = 1;
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        KST::theEarth->setViewpoint(48.5, 8.8, v.rangeM, 0, -90, 0);
        currentFrame = 3;
        // The view drawn until its tiles have all come in: two frames alike.
        refreshEditor();
        WindowPicture before = viewWindowPicture(td_.d);
        for (int i = 0; i < 30; ++i) {
            refreshEditor();
            WindowPicture again = viewWindowPicture(td_.d);
            const bool same = again.px == before.px;
            before = std::move(again);
            if (same) break;
        }
        ASSERT_FALSE(before.px.empty()) << "the view could not be read";
        std::error_code ec;
        std::filesystem::remove(chosenStill, ec);
        lastMessage.clear();
        dispatchCommand(458);
        ASSERT_TRUE(std::filesystem::exists(chosenStill)) << "nothing written";
        EXPECT_TRUE(lastMessage.empty()) << utf16ToUtf8(lastMessage);
        ASSERT_TRUE(turnUntil([] { return previewFrameDrawn == 1 && eventLoopIdle(); }));
        const PictureChange change = pictureChange(before, viewWindowPicture(td_.d), kLevels);
        std::printf("%s: %zu pixels changed by more than %d level, by %d at most\n", v.name, change.pixels, kLevels,
                    change.most);
        EXPECT_EQ(change.pixels, 0u) << "the editor's picture after the still changed, by up to " << change.most;
    }
}

}  // namespace
