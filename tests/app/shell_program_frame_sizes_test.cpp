// Every frame size and pixel aspect the project settings offer, exported from
// the running program through "Export video" (416): the video templates' DV
// sizes at their true size with their non-square pixels, the HDV, HDTV and
// computer sizes reduced (their pictures scale), and custom sizes. The whole
// globe's limb in the movie is the ellipse the camera's maths puts it at with
// the frame's display aspect, a close view fills every row and column, the
// file tells players the pixels' shape, and the editor's 3D view through the
// camera track shows the same framing scaled into its frame box.
// Before the fixture: it brings in X11's macros.
#include <osg/Camera>
#include <osg/Image>
#include <osgDB/WriteFile>
#include <osgViewer/View>

#include "globe/earth.h"
#include "editor/scene_edit_services.h"
#include "globe/scene.h"
#include "project/altitude.h"

#include "tests/app/shell_program_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "app/commands/commands_push.h"
#include "app/wiring/shell_wiring.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "export/export_run.h"
#include "gui/control.h"
#include "project/frame_view.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "tests/app/shell_program_export_support.h"
#include "tests/export/frame_checks.h"
#include "tests/export/reference_view.h"

namespace {

namespace rv = reference_view;
using namespace kst_export_test;

// A frame size the project settings offer and the pixel aspect it comes with
// (PixelAspectKind), and the pixels' shape the movie file states.
struct OfferedFrame {
    const char* name;
    int width, height;
    uint32_t pixelAspect;
    const char* sampleAspect;
    float lens = 7;          // the focal length choice: "70 mm (Default)"
    double fovyDeg = 29.0;   // its vertical field of view
};
// The templates' sizes (the DV ones as they are, the others reduced: their
// pixels are square or, for HDV, 4:3 at any size) and custom sizes, among
// them a tall one and one of wide PAL pixels at a size of its own.
constexpr OfferedFrame kOfferedFrames[] = {
    {"pal_dv", 720, 576, 1, "16:15"},
    {"pal_dv_widescreen", 720, 576, 2, "64:45"},
    {"ntsc_dv", 720, 480, 3, "8:9"},
    {"ntsc_dv_widescreen", 720, 480, 4, "32:27"},
    {"hdv_1080_at_a_quarter", 360, 270, 5, "4:3"},
    {"hdtv_720_at_a_quarter", 320, 180, 0, "1:1"},
    {"vga_at_three_eighths", 240, 180, 0, "1:1"},
    {"sxga_at_a_quarter", 320, 256, 0, "1:1"},
    {"custom_wide", 384, 144, 0, "1:1"},
    {"custom_tall", 180, 320, 0, "1:1", 5, 54.0},   // "35 mm (Wide angle)": the whole globe in its width
    {"custom_with_pal_wide_pixels", 360, 288, 2, "64:45"},
};

// A lit pixel: brighter than this in its brightest channel (the ground and the
// air's rim; space is black but for the stars).
constexpr int kLitLevel = 32;
// Lit pixels counted within this margin around the air's computed rim (the
// stars farther out left aside).
constexpr double kRimMarginPx = 8.0;
// The limb within this of where the camera's maths puts it.
constexpr double kLimbReachPx = 2.0;

// The frame size and pixel aspect as the project settings dialog leaves them
// when confirmed (the dialog's own tests drive its controls).
OfferedFrame settingsAnswer;
int answerProjectSettings(int, int, int) {
    projectHeader.videoWidth = settingsAnswer.width;
    projectHeader.videoHeight = settingsAnswer.height;
    projectHeader.pixelAspect = settingsAnswer.pixelAspect;
    cameraFocalLengthIndex(projectHeader) = settingsAnswer.lens;
    return 0;
}

double displayAspect(const OfferedFrame& f) { return f.width * pixelAspectOfKind(f.pixelAspect) / f.height; }

// The camera that drew a frame with the projection the camera's maths gives
// the frame: its vertical field of view over the display aspect.
rv::Camera cameraOfFrame(const osg::Camera& drawn, int width, int height, double aspect, double fovyDeg) {
    double fovy = 0, drawnAspect = 0, zNear = 0, zFar = 0;
    drawn.getProjectionMatrixAsPerspective(fovy, drawnAspect, zNear, zFar);
    EXPECT_NEAR(fovy, fovyDeg, 1e-3) << "the lens's field of view";
    EXPECT_NEAR(drawnAspect, aspect, 1e-4) << "the frame's display aspect";
    rv::Camera c;
    c.view = drawn.getViewMatrix();
    c.projection = osg::Matrixd::perspective(fovy, aspect, zNear, zFar);
    c.w = width, c.h = height;
    return c;
}

// Top of the air above the model's ground, as the frame's uniforms set it.
double airTopM() {
    float rt = 0;
    KST::theEarth->rtUniform->get(rt);
    return double(rt) - 6370000.0;
}

void printEllipse(const char* what, const rv::Ellipse& e) {
    std::printf("  %s: centre (%.2f, %.2f), half-axes %.2f x %.2f (%d px)\n", what, e.x, e.y, e.rx, e.ry, e.pixels);
}

// The limb found in a picture against the ellipse computed for it: the centre
// within kLimbReachPx, each half-axis from the ground's less kLimbReachPx to
// the air's top's plus kLimbReachPx (the rim's light lies between).
void expectLimb(const rv::Picture& picture, const rv::Ellipse& ground, const rv::Ellipse& air, const char* what) {
    const rv::Ellipse lit = rv::litEllipse(picture, kLitLevel, air, kRimMarginPx);
    printEllipse((std::string(what) + " computed ground").c_str(), ground);
    printEllipse((std::string(what) + " computed air").c_str(), air);
    printEllipse((std::string(what) + " lit").c_str(), lit);
    EXPECT_NEAR(lit.x, ground.x, kLimbReachPx) << what;
    EXPECT_NEAR(lit.y, ground.y, kLimbReachPx) << what;
    EXPECT_GE(lit.rx, ground.rx - kLimbReachPx) << what;
    EXPECT_LE(lit.rx, air.rx + kLimbReachPx) << what;
    EXPECT_GE(lit.ry, ground.ry - kLimbReachPx) << what;
    EXPECT_LE(lit.ry, air.ry + kLimbReachPx) << what;
}

// An ellipse of a w x h picture scaled into a pw x ph one.
rv::Ellipse scaled(const rv::Ellipse& e, int w, int h, int pw, int ph) {
    const double sx = double(pw) / w, sy = double(ph) / h;
    rv::Ellipse s = e;
    s.x = (e.x + 0.5) * sx - 0.5, s.y = (e.y + 0.5) * sy - 0.5, s.rx = e.rx * sx, s.ry = e.ry * sy;
    return s;
}

// A picture saved for the eye in the build folder.
void savePicture(const rv::Picture& p, const char* name) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(p.w, p.h, 1, GL_RGB, GL_UNSIGNED_BYTE);
    for (int y = 0; y < p.h; ++y) std::copy_n(p.at(0, p.h - 1 - y), size_t(p.w) * 3, image->data(0, y));
    const char* bin = std::getenv("KST_BINARY_DIR");
    osgDB::writeImageFile(*image, (std::filesystem::path(bin ? bin : ".") / name).string());
}

class ShellProgramFrameSizes : public kst_program_test::ShellProgram {
protected:
    // The 3D view's picture as the screen shows it (R, G, B, top row first).
    rv::Picture previewPicture() {
        const LayoutRect& v = screenLayout.previewViewport;
        rv::Picture p;
        p.w = v.width, p.h = v.height;
        p.rgb.assign(size_t(p.w) * p.h * 3, 0);
        XImage* img = XGetImage(td_.d, xid_, v.x, v.y, unsigned(v.width), unsigned(v.height), AllPlanes, ZPixmap);
        if (!img) return p;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const unsigned long px = XGetPixel(img, x, y);
                uint8_t* q = &p.rgb[(size_t(y) * p.w + size_t(x)) * 3];
                q[0] = uint8_t((px & img->red_mask) >> 16), q[1] = uint8_t((px & img->green_mask) >> 8);
                q[2] = uint8_t(px & img->blue_mask);
            }
        XDestroyImage(img);
        return p;
    }
    // A left click on the "Camera view" switch (232), as the user gives it;
    // then the view's flight ends and its frame is drawn.
    void clickCameraView(int16_t wanted) {
        const int32_t k = findControl(mainControls, 232);
        ASSERT_GE(k, 0);
        const Control& c = mainControls->items[k];
        ASSERT_TRUE(c.visible);
        td_.moveTo(xid_, c.x + c.width / 2, c.y + c.height / 2);
        td_.button(1, true);
        td_.button(1, false);
        ASSERT_TRUE(turnUntil([&] { return projectHeader.viewMode == wanted; })) << "the switch was not taken";
        ASSERT_TRUE(turnUntil([] {
            return cameraFlight.active != 1 && eventLoopIdle() && previewFrameDrawn == 1 &&
                   !shellServices.sceneNeedsFrames();
        })) << "the 3D view does not settle";
    }
};

// The short route's camera track, straight down all along from rangeM
// (manual: the run flies the keys as they stand); its frame count.
int flyStraightDown(double rangeM) {
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    KeyChannel* channels = trackSlots[kCameraSlot].channels;
    for (int k = 0; k < channels[kChRange].count; ++k) {
        channels[kChRange].keys[k].value = KST::sceneToEditorRange(rangeM);
        channels[kChPitch].keys[k].value = 0.0;
        channels[kChAzimuth].keys[k].value = 0.0;
        channels[kChHorizon].keys[k].value = 0.0;
    }
    projectHeader.cameraMode = 1;
    recalculateAllTracks();
    return channels[kChRange].count > 0 ? totalAnimationFrames() : 0;
}

// Exported through the button and decoded: the movie's frames, the file's
// size and pixels' shape checked.
std::vector<std::vector<uint8_t>> exportOffered(const OfferedFrame& f, const char* view, int frames) {
    const auto pictures =
        exportAndDecode((std::string("export_frame_") + f.name + "_" + view + ".mp4").c_str(), f.width, f.height);
    EXPECT_EQ(pictures.size(), size_t(frames)) << "no movie written";
    EXPECT_EQ(lastExportRunReport().errorTextId, 0);
    const MovieProbe probe = probeMovie(chosenMovie);
    const auto* video = probe.stream("video");
    EXPECT_NE(video, nullptr);
    if (!video) return {};
    EXPECT_EQ(video->at("width"), std::to_string(f.width));
    EXPECT_EQ(video->at("height"), std::to_string(f.height));
    EXPECT_EQ(video->count("sample_aspect_ratio") ? video->at("sample_aspect_ratio") : "", f.sampleAspect)
        << "the movie does not tell its pixels' shape";
    return pictures.size() == size_t(frames) ? pictures : std::vector<std::vector<uint8_t>>{};
}

// A frame of the whole globe as exported: the camera that drew it, the limb
// computed for it (the ground and the air's top) and the picture.
struct GlobeFrame {
    osg::Vec3d eye;
    rv::Ellipse ground, air;
};

// Each offered frame with the editor's "Camera view" on: the project settings
// (407) confirmed with its size and pixel aspect (the editor's frame box takes
// the video's display aspect); the short route's camera track 21,500 km
// above it (the whole globe in view), exported as an MP4: the limb where the
// maths puts it with the display aspect, its half-axes in the ratio of the
// pixels' shape; the editor's view, which shows the pose of the run's last
// frame, the same framing scaled into its box; then the track 1,500 km above
// the route (the ground filling the frame) exported again: no row or column
// left black.
TEST_F(ShellProgramFrameSizes, ExportAndPreviewFillEveryOfferedFrame) {
    chosenMovie = home_ / "frame.mp4";
    pushServices.pickFileOverMain = chooseMovie;
    pushServices.videoOutput = confirmOutput;
    recordMessages();
    shellDialogs.projectSettings = answerProjectSettings;
    for (const OfferedFrame& f : kOfferedFrames) {
        SCOPED_TRACE(f.name);
        std::printf("%s: %d x %d, pixel aspect %.7f, display aspect %.4f\n", f.name, f.width, f.height,
                    pixelAspectOfKind(f.pixelAspect), displayAspect(f));
        startShortRoute(projectHeader.videoWidth, projectHeader.videoHeight, 2);   // the size as it stands
        const int frames = flyStraightDown(KST::kMaxCameraRangeM);
        ASSERT_GE(frames, 2);
        if (projectHeader.viewMode != 1) clickCameraView(1);
        settingsAnswer = f;
        dispatchCommand(407);
        ASSERT_EQ(projectHeader.videoWidth, f.width);
        ASSERT_EQ(projectHeader.pixelAspect, f.pixelAspect);
        const LayoutRect box = screenLayout.previewViewport;
        std::printf("  the editor's frame box: %d x %d\n", box.width, box.height);
        // (the fitted box's height or width cut to whole pixels)
        EXPECT_NEAR(double(box.width) / box.height, displayAspect(f), displayAspect(f) / box.height + 1.0 / box.height)
            << "the editor's frame box";

        const auto pictures = exportOffered(f, "whole_globe", frames);
        ASSERT_FALSE(pictures.empty());
        std::vector<GlobeFrame> drawn;
        forPosedFrames({0, frames - 1}, f.width, f.height, [&](int k, const osg::Camera& posed) {
            const rv::Camera camera = cameraOfFrame(posed, f.width, f.height, displayAspect(f), f.fovyDeg);
            GlobeFrame g{camera.eye(), rv::computedEllipse(camera), rv::computedEllipse(camera, airTopM())};
            ASSERT_GT(g.air.x - g.air.rx, 2.0) << "the globe is not whole in frame " << k;
            ASSERT_GT(g.air.y - g.air.ry, 2.0) << "the globe is not whole in frame " << k;
            EXPECT_NEAR(g.ground.ry / g.ground.rx, pixelAspectOfKind(f.pixelAspect), 0.01) << "frame " << k;
            expectLimb(rv::Picture{f.width, f.height, pictures[size_t(k)]}, g.ground, g.air,
                       ("exported frame " + std::to_string(k)).c_str());
            drawn.push_back(g);
        });
        ASSERT_EQ(drawn.size(), 2u);

        // The editor's view: the frame box as laid out, the pose of the
        // movie's last frame, its framing scaled.
        ASSERT_TRUE(turnUntil([] { return eventLoopIdle() && previewFrameDrawn == 1; }));
        settle(0);
        ASSERT_TRUE(turnUntil([] { return eventLoopIdle() && previewFrameDrawn == 1 && !shellServices.sceneNeedsFrames(); }));
        const LayoutRect view = screenLayout.previewViewport;
        EXPECT_EQ(view.width, box.width) << "the frame box changed after the export";
        EXPECT_EQ(view.height, box.height) << "the frame box changed after the export";
        const osg::Vec3d eye = KST::theEarth->mainView->getCamera()->getInverseViewMatrix().getTrans();
        EXPECT_LT((eye - drawn.back().eye).length(), 1000.0) << "the editor's view is not the last frame's pose";
        const rv::Picture preview = previewPicture();
        savePicture(preview, (std::string("preview_frame_") + f.name + ".png").c_str());
        expectLimb(preview, scaled(drawn.back().ground, f.width, f.height, preview.w, preview.h),
                   scaled(drawn.back().air, f.width, f.height, preview.w, preview.h), "the editor's view");

        // The ground filling the frame: no column or row left black.
        const int closeFrames = flyStraightDown(1.5e6);
        const auto close = exportOffered(f, "ground", closeFrames);
        ASSERT_FALSE(close.empty());
        for (const int k : {0, closeFrames - 1}) {
            EXPECT_EQ(frame_checks::firstBlackColumn(close[size_t(k)], f.width, f.height), -1) << "frame " << k;
            EXPECT_EQ(frame_checks::firstBlackRow(close[size_t(k)], f.width, f.height), -1) << "frame " << k;
        }
    }
    clickCameraView(0);
}

}  // namespace
