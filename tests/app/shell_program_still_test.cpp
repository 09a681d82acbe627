// "Save current map" (458) from the running program: the file chooser
// answered with a PNG file, the picture saved through the program's own
// still road and read back. The route the editor shows is in it, the globe
// fills the project's frame where the editor's camera puts it, and the main
// window keeps its own picture while the still renders and after.
// Before the fixture: it brings in X11's macros.
#include <osg/Camera>
#include <osg/Image>
#include <osgDB/ReadFile>
#include <osgViewer/View>

#include "globe/earth.h"
#include "globe/scene.h"
#include "editor/scene_edit_services.h"
#include "maps/routeline/routeline.h"
#include "scene/routes/itinerary.h"

#include "tests/app/shell_program_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "animation/animation.h"
#include "app/commands/commands_push.h"
#include "editor/preview.h"
#include "editor/route_objects.h"
#include "export/export_run.h"
#include "files/settings.h"
#include "gui/file_dialog_layout.h"
#include "project/frame_view.h"
#include "project/globe_view.h"
#include "tests/app/shell_program_export_support.h"
#include "tests/export/frame_checks.h"
#include "tests/export/reference_view.h"

namespace {

namespace rv = reference_view;
using namespace kst_export_test;

// A saved picture read back (R, G, B, top row first); empty when unreadable.
rv::Picture readStill(const std::filesystem::path& file) {
    rv::Picture p;
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(file.string());
    if (!image || image->getPixelFormat() != GL_RGB) return p;
    p.w = image->s(), p.h = image->t();
    p.rgb.resize(size_t(p.w) * p.h * 3);
    for (int y = 0; y < p.h; ++y)
        std::copy_n(image->data(0, p.h - 1 - y), size_t(p.w) * 3, &p.rgb[size_t(y) * size_t(p.w) * 3]);
    return p;
}

// A saved picture kept in the build folder for the eye.
void keepForTheEye(const std::filesystem::path& file) {
    const char* bin = std::getenv("KST_BINARY_DIR");
    std::error_code ec;
    std::filesystem::copy_file(file, std::filesystem::path(bin ? bin : ".") / file.filename(),
                               std::filesystem::copy_options::overwrite_existing, ec);
}

// The frame size the project settings dialog leaves when confirmed (the
// dialog's own tests drive its controls).
int settingsAnswer[2];
int answerProjectSettings(int, int, int) {
    projectHeader.videoWidth = settingsAnswer[0], projectHeader.videoHeight = settingsAnswer[1];
    return 0;
}

// The editor's view drawn as the still draws it (optionally without the route
// line), R, G, B rows top first; the camera that drew it, its projection
// made from the lens's field of view and the frame's own aspect.
rv::Picture viewAsTheStillDraws(int w, int h, bool withLine, rv::Camera* camera) {
    const FrameViewRequest cameraTrack(FrameView::CameraTrack);
    sequenceRenderActive() = 1;
    cameraViewRendering = 1;
    beginExportRender();
    osg::Group* line = routeObjects[0] ? routeObjects[0]->routeLineNode() : nullptr;
    const osg::Node::NodeMask shown = line ? line->getNodeMask() : 0;
    if (line && !withLine) line->setNodeMask(0);
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    KST::renderFrameWithCamera(bgr.data(), w, h, 0, 0, true);
    if (line) line->setNodeMask(shown);
    const osg::Camera& drawn = *KST::theEarth->mainView->getCamera();
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    drawn.getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
    camera->view = drawn.getViewMatrix();
    camera->projection = osg::Matrixd::perspective(fovy, double(w) / h, zNear, zFar);
    camera->w = w, camera->h = h;
    endOffscreenRender();
    cameraViewRendering = 0;
    sequenceRenderActive() = 0;
    rv::Picture p{w, h, std::vector<uint8_t>(bgr.size())};
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) p.rgb[i] = bgr[i + 2], p.rgb[i + 1] = bgr[i + 1], p.rgb[i + 2] = bgr[i];
    return p;
}

// The route line in a saved still: the route's sampled path projected with
// the camera that drew the still, and the samples in the picture with a line
// pixel within kLineReachPx (a pixel that differs from the same view drawn
// without the route line by more than kLineContrast, the channels'
// differences summed).
constexpr int kLineReachPx = 2, kLineContrast = 60;
constexpr double kLineCoverage = 0.8;
struct LineInStill {
    int inPicture = 0, covered = 0;
};
LineInStill lineInStill(const rv::Picture& still) {
    rv::Camera camera;
    const rv::Picture plain = viewAsTheStillDraws(still.w, still.h, false, &camera);
    LineInStill c;
    double lastX = -1e9, lastY = -1e9;
    for (const RouteHeadSample& s : routeSampledPaths[0].headPath) {
        double fx = 0, fy = 0;
        if (!camera.project(rv::onEllipsoid(s.latitude, s.longitude, 0.0), fx, fy)) continue;
        if (std::hypot(fx - lastX, fy - lastY) < 1.0) continue;
        lastX = fx, lastY = fy;
        const int x = int(std::lround(fx)), y = int(std::lround(fy));
        if (x < kLineReachPx || y < kLineReachPx || x >= still.w - kLineReachPx || y >= still.h - kLineReachPx)
            continue;
        ++c.inPicture;
        bool near = false;
        for (int v = y - kLineReachPx; v <= y + kLineReachPx && !near; ++v)
            for (int u = x - kLineReachPx; u <= x + kLineReachPx && !near; ++u) {
                const uint8_t *a = still.at(u, v), *b = plain.at(u, v);
                near = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > kLineContrast;
            }
        c.covered += near ? 1 : 0;
    }
    return c;
}

// The main window's pixels as the screen shows them (0xRRGGBB, rows top first).
struct ScreenPicture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};
ScreenPicture screenPicture(const TestDisplay& td, Window main, int w, int h) {
    ScreenPicture p;
    int x = 0, y = 0;
    td.clientOrigin(main, &x, &y);
    XImage* img = XGetImage(td.d, DefaultRootWindow(td.d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return p;
    p.w = w, p.h = h;
    p.px.resize(size_t(w) * h);
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) p.px[size_t(v) * w + size_t(u)] = uint32_t(XGetPixel(img, u, v)) & 0xffffff;
    XDestroyImage(img);
    return p;
}
// Pixels that differ between two pictures of the window, outside and inside `view`.
struct WindowChange {
    int controls = 0, view = 0;
};
WindowChange changeBetween(const ScreenPicture& a, const ScreenPicture& b, const LayoutRect& view) {
    WindowChange c;
    if (a.px.size() != b.px.size() || a.px.empty()) return {-1, -1};
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const size_t i = size_t(y) * a.w + size_t(x);
            if (a.px[i] == b.px[i]) continue;
            const bool inView = x >= view.x && x < view.x + view.width && y >= view.y && y < view.y + view.height;
            ++(inView ? c.view : c.controls);
        }
    return c;
}

class ShellProgramStill : public kst_program_test::ShellProgram {
protected:
    // The editor's view drawn once and shown, as after an edit.
    static void refreshEditor() {
        if (projectServices().invalidatePreview) projectServices().invalidatePreview();
        ASSERT_TRUE(turnUntil([] { return previewFrameDrawn == 1 && eventLoopIdle(); }));
    }
    // The project's frame size set through the project settings (407).
    static void setFrameSize(int w, int h) {
        settingsAnswer[0] = w, settingsAnswer[1] = h;
        shellDialogs.projectSettings = answerProjectSettings;
        dispatchCommand(407);
        ASSERT_EQ(projectHeader.videoWidth, w);
        ASSERT_EQ(projectHeader.videoHeight, h);
    }
    // "Save current map" into `name` (PNG) in the test's folder; the picture
    // read back and kept in the build for the eye.
    rv::Picture saveStill(const std::string& name) {
        chosenStill = home_ / name;
        pushServices.pickFileOverMain = chooseStill;
        recordMessages();
        lastMessage.clear();
        dispatchCommand(458);
        EXPECT_TRUE(lastMessage.empty()) << utf16ToUtf8(lastMessage);
        keepForTheEye(chosenStill);
        return readStill(chosenStill);
    }
};

// A route of four waypoints as a new project's editor shows it (the editor's
// camera over it), saved at two sizes one after the other: each picture
// shows the route's line along its whole way. The editor's view at the
// quality "Performance" and exports at "Quality", so that the still's
// renders take the other terrain and every route's path is marked for a
// rebuild, which the still does not pose.
TEST_F(ShellProgramStill, SavedStillsShowTheRouteLine) {
    ASSERT_NE(pushServices.saveMapImage, nullptr) << "the button reaches the still";
    programSettings.previewQuality = 0, programSettings.outputQuality = 2;
    exportServices().applyGraphicsQuality(programSettings.previewQuality);
    startRouteThrough({{7.6, 47.6}, {8.4, 49.0}, {9.4, 48.2}, {10.0, 49.4}}, 640, 480, 25);
    ASSERT_NE(routeObjects[0], nullptr);
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    KST::theEarth->setViewpoint(48.5, 8.8, 6.0e5, 0, -90, 0);
    refreshEditor();
    const struct {
        int w, h;
    } sizes[] = {{1920, 1080}, {640, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        setFrameSize(size.w, size.h);
        const rv::Picture still = saveStill("still_route_" + std::to_string(size.w) + ".png");
        ASSERT_EQ(still.w, size.w) << "no picture saved";
        ASSERT_EQ(still.h, size.h);
        const LineInStill line = lineInStill(still);
        std::printf("%d x %d: %d route samples in the picture, %d with a line pixel within %d px\n", size.w, size.h,
                    line.inPicture, line.covered, kLineReachPx);
        ASSERT_GE(line.inPicture, 40) << "the route is in the picture";
        EXPECT_GE(double(line.covered), kLineCoverage * double(line.inPicture)) << "no route line in the still";
    }
    programSettings.previewQuality = programSettings.outputQuality = 2;
}

// The editor's camera straight down from 25,000 km (the whole globe) with the
// sun over the point below it, so that the still's disc is lit whatever
// earlier tests left of the project's time; saved at a frame wider than the
// main window and at a square one: the lit disc is round, where the camera's
// maths puts it with the frame's aspect (centre within 2 px, its radius
// from the ground's to the air's top), and space is dark. From 1,500 km the
// ground fills the frame: no row or column left black.
TEST_F(ShellProgramStill, SavedViewFillsTheProjectFrame) {
    constexpr double kLat = 20.0, kLon = 10.0, kReachPx = 2.0, kRimMarginPx = 8.0, kSpaceMean = 5.0;
    constexpr int kLitLevel = 32, kSpacePercentile99 = 48;
    projectHeader.cameraMode = 1;   // manual: the still takes the editor's camera as it stands
    const struct {
        int w, h;
    } frames[] = {{1920, 1080}, {480, 480}};
    for (const auto& f : frames) {
        const std::string size = std::to_string(f.w) + "x" + std::to_string(f.h);
        SCOPED_TRACE(size);
        setFrameSize(f.w, f.h);
        KST::theEarth->setViewpoint(kLat, kLon, 2.5e7, 0, -90, 0);
        KST::theEarth->setSunPosition(kLat, kLon);
        const rv::Picture globe = saveStill("still_globe_" + size + ".png");
        ASSERT_EQ(globe.w, f.w) << "no picture saved";
        ASSERT_EQ(globe.h, f.h);
        rv::Camera camera;
        viewAsTheStillDraws(f.w, f.h, true, &camera);
        float rt = 0;
        KST::theEarth->rtUniform->get(rt);
        const double airTopM = double(rt) - 6370000.0;
        const rv::Ellipse computed = rv::computedEllipse(camera), air = rv::computedEllipse(camera, airTopM);
        // The lit pixels near the air's rim: the stars and the moon farther out left aside.
        const rv::Ellipse lit = rv::litEllipse(globe, kLitLevel, air, kRimMarginPx);
        const rv::Darkness dark = rv::spaceDarkness(globe, camera, airTopM - rv::kAtmosphereM + 50000.0);
        std::printf("%s: computed ground (%.1f, %.1f) %.1f x %.1f, air %.1f x %.1f; lit (%.1f, %.1f) %.1f x %.1f; "
                    "space mean %.2f, 99th %d over %d px\n", size.c_str(), computed.x, computed.y, computed.rx,
                    computed.ry, air.rx, air.ry, lit.x, lit.y, lit.rx, lit.ry, dark.mean, dark.percentile99,
                    dark.pixels);
        EXPECT_NEAR(computed.x, (f.w - 1) / 2.0, kReachPx) << "the camera looks at the globe's centre";
        EXPECT_NEAR(computed.y, (f.h - 1) / 2.0, kReachPx) << "the camera looks at the globe's centre";
        EXPECT_NEAR(lit.x, computed.x, kReachPx);
        EXPECT_NEAR(lit.y, computed.y, kReachPx);
        for (const auto& [litR, groundR, airR] : {std::tuple{lit.rx, computed.rx, air.rx}, {lit.ry, computed.ry, air.ry}}) {
            EXPECT_GE(litR, groundR - kReachPx) << "the disc is squeezed";
            EXPECT_LE(litR, airR + kReachPx) << "the disc is stretched";
        }
        EXPECT_GT(dark.pixels, f.w * f.h / 4);
        EXPECT_LT(dark.mean, kSpaceMean) << "haze over space";
        EXPECT_LT(dark.percentile99, kSpacePercentile99) << "haze over space";

        KST::theEarth->setViewpoint(kLat, kLon, 1.5e6, 0, -90, 0);
        const rv::Picture ground = saveStill("still_ground_" + size + ".png");
        ASSERT_EQ(ground.w, f.w) << "no picture saved";
        EXPECT_EQ(frame_checks::firstBlackColumn(ground.rgb, f.w, f.h), -1) << "a black band at the side";
        EXPECT_EQ(frame_checks::firstBlackRow(ground.rgb, f.w, f.h), -1) << "a black band at the top or bottom";
    }
}

// The program's own file chooser answered as a user answers it, from a
// display connection of its own while the command waits in the chooser: once
// its window (a top-level window of the chooser's size) is viewable, a click
// into its name field, the name typed, Return.
void answerChooserWith(const char* name, std::atomic<bool>* answered) {
    TestDisplay td;
    Window chooser = 0;
    const auto found = [&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(td.d, DefaultRootWindow(td.d), &root, &parent, &children, &count)) return false;
        for (unsigned i = 0; i < count && !chooser; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(td.d, children[i], &a) && a.map_state == IsViewable &&
                a.width == kFileDialogWidth && a.height == kFileDialogHeight)
                chooser = children[i];
        }
        if (children) XFree(children);
        return chooser != 0;
    };
    const auto poll = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    if (!pumpUntil(poll, found, 180000)) return;
    // Its controls take input once they are drawn: the name field's dark ground on the screen.
    const auto nameFieldDrawn = [&] {
        int x = 0, y = 0;
        td.clientOrigin(chooser, &x, &y);
        XImage* img = XGetImage(td.d, DefaultRootWindow(td.d), x + kFileDialogName.x + kFileDialogName.w - 4,
                                y + kFileDialogName.y + kFileDialogName.h / 2, 1, 1, AllPlanes, ZPixmap);
        if (!img) return false;
        const bool dark = (XGetPixel(img, 0, 0) & 0xffffff) == 0x181818;
        XDestroyImage(img);
        return dark;
    };
    if (!pumpUntil(poll, nameFieldDrawn, 180000)) return;
    td.moveTo(chooser, kFileDialogName.x + 100, kFileDialogName.y + kFileDialogName.h / 2);
    td.button(1, true);
    td.button(1, false);
    for (const char* c = name; *c; ++c) {
        const char letter[2] = {*c, 0};
        td.tap(XStringToKeysym(letter));
    }
    td.tap(XK_Return);
    *answered = true;
}

// A still larger than the main window (1920 x 1080 in 1024 x 720), its name
// given in the program's own file chooser: while the still renders and after
// it, the window shows its own controls as before the button was pressed
// (the screen's pixels outside the 3D view unchanged, watched from a
// connection of their own while the still renders: neither the view's
// picture at the frame's size nor the closed chooser's lies over them) and
// the 3D view its picture.
TEST_F(ShellProgramStill, WindowKeepsItsPictureWhileTheStillRenders) {
    startRouteThrough({{7.6, 47.6}, {8.4, 49.0}, {9.4, 48.2}, {10.0, 49.4}}, 1920, 1080, 25);
    KST::theEarth->setViewpoint(48.5, 8.8, 6.0e5, 0, -90, 0);
    setFrameSize(1920, 1080);
    refreshEditor();
    const int w = screenLayout.windowWidth, h = screenLayout.windowHeight;
    ASSERT_LT(w, 1920) << "the still is larger than the window";
    const LayoutRect view = screenLayout.previewViewport;
    const ScreenPicture before = screenPicture(td_, xid_, w, h);
    std::atomic<bool> done{false}, answered{false};
    std::atomic<int> grabs{0}, controls{0}, viewPixels{0};
    std::thread watcher([&] {
        TestDisplay td;
        const volatile int32_t& rendering = exportRenderActive;
        while (!done) {
            if (rendering != 1) {
                std::this_thread::yield();
                continue;
            }
            const WindowChange c = changeBetween(before, screenPicture(td, xid_, w, h), view);
            ++grabs;
            controls = std::max(controls.load(), c.controls);
            viewPixels = std::max(viewPixels.load(), c.view);
        }
    });
    std::thread user(answerChooserWith, "stillwindow", &answered);
    recordMessages();
    lastMessage.clear();
    dispatchCommand(458);
    user.join();
    done = true;
    watcher.join();
    ASSERT_TRUE(answered) << "the file chooser did not open";
    EXPECT_TRUE(lastMessage.empty()) << utf16ToUtf8(lastMessage);
    std::printf("%d looks at the window while the still rendered: at most %d pixels of the controls and %d of the "
                "3D view changed\n", grabs.load(), controls.load(), viewPixels.load());
    ASSERT_GT(grabs, 0) << "the window was not seen while the still rendered";
    EXPECT_EQ(controls, 0) << "the window's controls were covered while the still rendered";
    ASSERT_TRUE(turnUntil([] { return eventLoopIdle() && previewFrameDrawn == 1; }));
    const WindowChange after = changeBetween(before, screenPicture(td_, xid_, w, h), view);
    std::printf("after the still: %d pixels of the controls and %d of the 3D view changed\n", after.controls,
                after.view);
    EXPECT_EQ(after.controls, 0) << "the window's controls are not its own after the still";
    EXPECT_LT(after.view, view.width * view.height / 20) << "the 3D view does not show its picture";
}

}  // namespace
