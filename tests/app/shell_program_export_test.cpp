// The export and the realtime preview from the running program: a route started on the globe through
// the editor's waypoint list, its camera track made, and the "Export video"
// button (416) writes an H.264 MP4 of every frame through the real export run
// into the file chosen; without camera keys the button only tells so.
// Before the fixture: it brings in X11's macros.
#include <thread>

#include <osgViewer/CompositeViewer>

#include "dialogs/realtime_preview.h"
#include "editor/layout.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "platform/global_lock.h"
#include "project/altitude.h"
#include "maps/maps.h"
#include "maps/routeline/routeline.h"
#include "scene/routes/itinerary.h"

#include "tests/app/shell_program_fixture.h"

#include <X11/Xutil.h>

#include <atomic>
#include <tuple>

#include "animation/animation.h"
#include "app/commands/commands_fields.h"
#include "app/commands/commands_push.h"
#include "editor/route_objects.h"
#include "export/export_run.h"
#include "export/frame_composition.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/project.h"
#include "scene/catalogue/catalogue_ui.h"
#include "tests/export/frame_checks.h"
#include "tests/export/movie_check.h"
#include "tests/export/reference_view.h"
#include "tests/app/shell_program_export_support.h"
#include "tests/app/base_map_colour.h"

namespace {

using namespace kst_export_test;
using ShellProgramExport = kst_program_test::ShellProgram;
// The head object's frames; the centre of the plane's red wings lies within
// kPlaneReach pixels of its place.
constexpr int kPlaneW = 320, kPlaneH = 180, kPlaneReach = 16;

// The camera's viewpoint once the camera track placed the camera, read as each
// field the export poses takes its scene settings (the program's own posing
// answers; the editor's refreshes after the run are not recorded).
// With each, the globe's renders and read-backs so far.
struct Viewpoint {
    double lat, lon, range;
    uint64_t renders, captures;
};
std::vector<Viewpoint> posedViewpoints;
void (*programSceneSettings)() = nullptr;
void recordViewpoint() {
    programSceneSettings();
    double v[6] = {};
    if (exportRenderActive == 1 && globeViewServices().getCameraViewpoint(v))
        posedViewpoints.push_back({v[0], v[1], v[2], KST::theEarth->renderFrameCalls, KST::frameCapturesTaken});
}

// The route's camera track made, and its keys all taken 25,000 km from the
// point each looks at, straight down, so that the whole globe shows with space
// around it; flown as they stand (the manual camera).
void takeKeysFarStraightDown() {
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    KeyChannel* channels = trackSlots[kCameraSlot].channels;
    ASSERT_GT(channels[kChRange].count, 0);
    for (int k = 0; k < channels[kChRange].count; ++k) {
        channels[kChRange].keys[k].value = KST::sceneToEditorRange(2.5e7);
        channels[kChPitch].keys[k].value = 0.0;   // straight down
        channels[kChAzimuth].keys[k].value = 0.0;
        channels[kChHorizon].keys[k].value = 0.0;
    }
    projectHeader.cameraMode = 1;
}

// No grid over the ground of a movie frame (192 x 96): the strongest period
// of 2-8 px in 32 x 32 patches stays below kMovieGridLimit grey levels. The
// encoder's 8 x 8 blocks leave a period of their own in so small a frame (up
// to 1.5 levels in these frames), below the limit; the grids of the ground
// haze's faults stood out by 20-27 levels, and the same frame with such a
// grid laid over it is caught.
constexpr double kMovieGridLimit = 6.0;
void expectNoGridInMovieFrame(const std::vector<uint8_t>& rgb, int frame) {
    reference_view::Picture picture{192, 96, rgb};
    for (const auto& [x, y] : {std::pair{8, 8}, {80, 8}, {152, 8}, {8, 56}, {80, 56}, {152, 56}}) {
        const reference_view::Periodic peak = reference_view::periodicPeak(picture, x, y, 32);
        std::printf("frame %d, patch at %d, %d: strongest period %d px, amplitude %.2f grey levels\n", frame, x, y,
                    peak.periodPx, peak.amplitude);
        EXPECT_LT(peak.amplitude, kMovieGridLimit) << "frame " << frame << ", patch at " << x << ", " << y;
    }
    // The old fault's size: an 8 px period of 20 grey levels over the same frame.
    reference_view::Picture gridded = picture;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 192; ++x)
            for (int c = 0; c < 3; ++c) {
                uint8_t& v = gridded.rgb[(size_t(y) * 192 + size_t(x)) * 3 + size_t(c)];
                v = uint8_t(std::clamp(v + 20.0 * std::cos(2.0 * M_PI * x / 8.0), 0.0, 255.0));
            }
    const reference_view::Periodic caught = reference_view::periodicPeak(gridded, 80, 56, 32);
    std::printf("frame %d with an 8 px grid of 20 levels: period %d px, amplitude %.2f\n", frame, caught.periodPx,
                caught.amplitude);
    EXPECT_GE(caught.amplitude, kMovieGridLimit) << "frame " << frame << ": the old grid would pass";
}

TEST_F(ShellProgramExport, ExportButtonWritesTheMovieThroughTheExportRun) {
    ASSERT_NE(pushServices.exportMovie, nullptr) << "the push buttons reach the export run";
    ASSERT_NE(pushServices.addWaypointList, nullptr);
    chosenMovie = home_ / "trip.mp4";
    chooserCalls = 0;
    pushServices.pickFileOverMain = chooseMovie;
    ASSERT_NE(pushServices.videoOutput, nullptr) << "the export asks for the output format";
    pushServices.videoOutput = confirmOutput;
    outputDialogCalls = 0;
    recordMessages();

    ProjectHeader& h = projectHeader;
    startShortRoute(192, 96);   // 2:1, another aspect than the 3D view's
    ASSERT_NE(currentRouteObject(), nullptr);
    // The grid check looks at the ground: the route line, which crosses the
    // middle patches, stays off here (TravelledLineCoversThePathToTheHead checks it).
    h.option108 = 0;

    // Without camera keys the export is refused before a file is chosen.
    h.cameraMode = 1;
    for (KeyChannel& c : trackSlots[kCameraSlot].channels) c.count = 0;
    ASSERT_EQ(cameraKeyCount(), 0);
    dispatchCommand(416);
    EXPECT_EQ(lastMessage, uiText(474));
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(outputDialogCalls, 0);
    EXPECT_FALSE(std::filesystem::exists(chosenMovie));

    // With the automatic camera track: every frame into the chosen file.
    h.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    ASSERT_GT(cameraKeyCount(), 0);
    const int frames = totalAnimationFrames();
    ASSERT_GT(frames, 0);
    ASSERT_LE(frames, 20) << "a short export";
    FramePosingServices posing = framePosingServices();
    ASSERT_NE(posing.applyFrameSceneSettings, nullptr);
    programSceneSettings = posing.applyFrameSceneSettings;
    posing.applyFrameSceneSettings = recordViewpoint;
    setFramePosingServices(posing);
    posedViewpoints.clear();
    dispatchCommand(416);
    const uint64_t capturesAfterRun = KST::frameCapturesTaken;
    posing.applyFrameSceneSettings = programSceneSettings;
    setFramePosingServices(posing);
    EXPECT_EQ(outputDialogCalls, 1);
    EXPECT_EQ(chooserCalls, 1);
    ASSERT_TRUE(std::filesystem::exists(chosenMovie)) << "no movie written";
    EXPECT_EQ(lastExportRunReport().errorTextId, 0);
    EXPECT_EQ(lastExportRunReport().framesWritten, frames);
    EXPECT_TRUE(lastExportRunReport().writerThread) << "the program's frames are written beside the rendering";
    EXPECT_EQ(appliedViewport, screenLayout.previewViewport) << "the 3D view back at its place in the editor";
    EXPECT_NE(appliedViewport.width, 192) << "not left at the movie's size";
    const MovieProbe probe = probeMovie(chosenMovie);
    const auto* video = probe.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->at("codec_name"), "h264");
    EXPECT_EQ(video->at("width"), "192");
    EXPECT_EQ(video->at("height"), "96");
    EXPECT_EQ(video->at("nb_read_packets"), std::to_string(frames));

    // The camera flies its track: the automatic camera follows the route from
    // its first waypoint on, a step north-east in every frame (the frames'
    // poses come first; the editor's frame is posed again after the run).
    ASSERT_GE(posedViewpoints.size(), size_t(frames));
    posedViewpoints.resize(size_t(frames));
    // One render and one read-back per progressive frame between its pose and
    // the next one's, and for the last frame (the editor's frames after the
    // run read nothing back).
    for (size_t i = 1; i < posedViewpoints.size(); ++i) {
        EXPECT_EQ(posedViewpoints[i].renders - posedViewpoints[i - 1].renders, 1u) << "frame " << i - 1;
        EXPECT_EQ(posedViewpoints[i].captures - posedViewpoints[i - 1].captures, 1u) << "frame " << i - 1;
    }
    EXPECT_EQ(capturesAfterRun - posedViewpoints.back().captures, 1u) << "the last frame";
    EXPECT_NEAR(posedViewpoints.front().lat, 47.6, 0.01);
    EXPECT_NEAR(posedViewpoints.front().lon, 7.6, 0.01);
    EXPECT_GT(posedViewpoints.back().lat, 48.6) << "the last frame is near the route's end (49.0 N)";
    for (size_t i = 1; i < posedViewpoints.size(); ++i) {
        EXPECT_GT(posedViewpoints[i].lat - posedViewpoints[i - 1].lat, 1e-3) << "frame " << i;
        EXPECT_GT(posedViewpoints[i].lon - posedViewpoints[i - 1].lon, 1e-3) << "frame " << i;
        EXPECT_NEAR(posedViewpoints[i].range, posedViewpoints[0].range, 1.0) << "one range on the whole track";
    }

    // Full frames: the picture fills the video size although the 3D view had
    // another size and aspect before the export (no column or row left black);
    // no grid over the ground.
    const auto pictures = decodeFrames(chosenMovie, "rgb24", 192, 96);
    ASSERT_EQ(pictures.size(), size_t(frames));
    for (const size_t k : {size_t(0), pictures.size() / 2, pictures.size() - 1}) {
        EXPECT_EQ(frame_checks::firstBlackColumn(pictures[k], 192, 96), -1) << "frame " << k;
        EXPECT_EQ(frame_checks::firstBlackRow(pictures[k], 192, 96), -1) << "frame " << k;
        expectNoGridInMovieFrame(pictures[k], int(k));
    }
    // The program goes on afterwards.
    settle(200);
    EXPECT_NE(mainWindow, nullptr);
}

// The text of the zoom field of the navigation box (814), empty when it has none.
std::u16string zoomFieldText() {
    const int32_t k = mainControls ? findControl(mainControls, 814) : -1;
    return k >= 0 && mainControls->items[k].text ? std::u16string(mainControls->items[k].text) : std::u16string();
}
std::vector<std::u16string> zoomWhileWriting;
int (*programProgressUpdate)(double) = nullptr;

// The zoom field shows the editor's zoom while the movie is written and after, as the loop's
// follow of the camera wrote it before (the whole globe: 0.2 %): the editor is repainted
// under the output dialog as it closes and again as the progress box closes, and every
// repaint shows the field on the same logarithmic scale. The output dialog is the program's
// own, its Ok clicked; the progress box is the program's, read at each of its updates.
TEST_F(ShellProgramExport, ZoomFieldKeepsTheEditorsZoomWhileTheMovieIsWritten) {
    chosenMovie = home_ / "zoom.mp4";
    pushServices.pickFileOverMain = chooseMovie;
    recordMessages();
    MessageBoxServices boxes = messageBoxServices();
    programProgressUpdate = boxes.updateProgressBox;
    ASSERT_NE(programProgressUpdate, nullptr);
    boxes.updateProgressBox = [](double percent) {
        zoomWhileWriting.push_back(zoomFieldText());
        return programProgressUpdate(percent);
    };
    setMessageBoxServices(boxes);
    startShortRoute(192, 96, 12);
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    ASSERT_GT(cameraKeyCount(), 0);
    ASSERT_TRUE(turnUntil([] { return eventLoopIdle() && !zoomFieldText().empty(); }));
    const std::u16string followed = zoomFieldText();
    // The output dialog's Ok, clicked before it opens: it takes the click as it waits for one.
    const int32_t dx = (clientWidth() - 436) / 2 + screenLayout.layoutOriginX, dy = (clientHeight() - 448) / 2;
    td_.moveTo(xid_, dx + 230 + kDialogButtonWidth / 2, dy + 409 + kDialogButtonHeight / 2);
    td_.button(1, true);
    td_.button(1, false);
    zoomWhileWriting.clear();
    dispatchCommand(416);
    const std::u16string after = zoomFieldText();
    ASSERT_TRUE(std::filesystem::exists(chosenMovie)) << "no movie written: " << utf16ToUtf8(lastMessage);
    ASSERT_FALSE(zoomWhileWriting.empty()) << "the progress box was never updated";
    for (size_t k = 0; k < zoomWhileWriting.size(); ++k)
        EXPECT_EQ(utf16ToUtf8(zoomWhileWriting[k]), utf16ToUtf8(followed)) << "update " << k << " of the progress box";
    EXPECT_EQ(utf16ToUtf8(after), utf16ToUtf8(followed)) << "as the progress box closed";
    settle(500);
    EXPECT_EQ(utf16ToUtf8(zoomFieldText()), utf16ToUtf8(followed)) << "once the loop has turned";
}

// The plane of the build's vehicles package as the head object of the route's
// first waypoint, chosen with the Objects tab's "Select object" (616, the
// picker answering).
void choosePlaneAsHeadObject() {
    ASSERT_NE(trackRecord(0, 0), nullptr);
    trackRecord(0, 0)->headObjectKind = 1;   // the "3D object" choice
    projectHeader.currentPoint[0] = 0;
    const ValueEntryServices programEntry = valueEntryServices();
    ValueEntryServices entry = programEntry;
    entry.objectPicker = [](PoolObjectRecord* record, int, int, int, double, double) {
        *record = PoolObjectRecord{};
        copyText16(record->packageName, 32, u"vehicles");
        copyText16(record->objectFolder, 32, u"plane");
        return int(PickerAccepted | PickerObjectChanged);
    };
    setValueEntryServices(entry);
    dispatchCommand(616);
    setValueEntryServices(programEntry);
}

// The route's head object in the exported frames: the plane of the build's
// vehicles package chosen for the route's first waypoint with the Objects
// tab's "Select object" (616, the picker answering), exported through the
// button; the movie's frames show its red wings around the point where its
// place on the globe projects with the frame's camera.
TEST_F(ShellProgramExport, HeadObjectShowsWhereItsPlaceProjects) {
    chosenMovie = home_ / "plane.mp4";
    pushServices.pickFileOverMain = chooseMovie;
    pushServices.videoOutput = confirmOutput;
    recordMessages();
    startShortRoute(kPlaneW, kPlaneH);
    choosePlaneAsHeadObject();
    ASSERT_NE(headObjectNodes[0], nullptr) << "the plane loads from the build's object packages";
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    const int frames = totalAnimationFrames();
    ASSERT_GT(frames, 0);
    const auto pictures = exportAndDecode("export_head_object.mp4", kPlaneW, kPlaneH);
    ASSERT_EQ(pictures.size(), size_t(frames)) << "no movie written";

    // Each checked frame posed again as the run posed it: the head object's
    // place and the camera that drew it.
    forCheckedFrames(frames, kPlaneW, kPlaneH, [&](int k, const osg::Camera& drawn) {
        const osg::Camera* camera = &drawn;
        const osg::Vec3d place = reference_view::onEllipsoid(headObjectPose.latitude, headObjectPose.longitude,
                                                             headObjectPose.altitude);
        const osg::Vec3d eyeSpace = place * camera->getViewMatrix();
        ASSERT_LT(eyeSpace.z(), 0.0) << "frame " << k << ": the head object is in front of the camera";
        const osg::Vec3d ndc = eyeSpace * camera->getProjectionMatrix();
        const int px = int(std::lround((ndc.x() + 1.0) * 0.5 * kPlaneW - 0.5));
        const int py = int(std::lround((1.0 - ndc.y()) * 0.5 * kPlaneH - 0.5));
        int red = 0;
        double sx = 0, sy = 0;
        const std::vector<uint8_t>& picture = pictures[size_t(k)];
        for (int y = 0; y < kPlaneH; ++y)
            for (int x = 0; x < kPlaneW; ++x) {
                const uint8_t* p = &picture[(size_t(y) * kPlaneW + size_t(x)) * 3];
                if (p[0] > 70 && 2 * p[1] < p[0] && 2 * p[2] < p[0]) ++red, sx += x, sy += y;   // the wings' red
            }
        ASSERT_GT(red, 200) << "frame " << k << ": no head object";
        std::printf("frame %d: head object at %.4f, %.4f projects to %d, %d; %d red pixels around %.1f, %.1f\n", k,
                    headObjectPose.latitude, headObjectPose.longitude, px, py, red, sx / red, sy / red);
        EXPECT_NEAR(sx / red, px, kPlaneReach) << "frame " << k << ": the head object is not where its place projects";
        EXPECT_NEAR(sy / red, py, kPlaneReach) << "frame " << k;
    });
}

// The head object faces its way along the route: in exported frames of a
// route heading north-north-east and of one heading south-east and then south,
// the plane's nose points where the route goes on from the head. The plane's
// pixels are where the movie's frame differs from the same pose drawn without
// it; its red wings, tailplane and fin lie behind the middle of the rest of it
// (the white body), so the way from the red's centre to the rest's centre is
// the way the nose points. The route's way is its projected path from
// kWaySamples samples before the head's place to as many after; the two agree
// within kHeadingTolerance on the picture.
constexpr double kHeadingTolerance = 15.0, kPlaneContrast = 60.0;
constexpr int kWaySamples = 400;

bool wingRed(const uint8_t* p) { return p[0] > 70 && 2 * p[1] < p[0] && 2 * p[2] < p[0]; }
bool whiteBody(const uint8_t* p) {
    return std::min({p[0], p[1], p[2]}) > 110 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 45;
}

// Centre and long axis of a set of pixels.
struct PixelMoments {
    double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    void add(int px, int py) { n += 1, x += px, y += py, xx += double(px) * px, yy += double(py) * py, xy += double(px) * py; }
    osg::Vec2d centre() const { return {x / n, y / n}; }
    osg::Vec2d longAxis() const {
        const osg::Vec2d c = centre();
        const double a = std::atan2(2 * (xy / n - c.x() * c.y()), (xx / n - c.x() * c.x()) - (yy / n - c.y() * c.y())) / 2;
        return {std::cos(a), std::sin(a)};
    }
};

// The route's way on the picture at the path sample nearest to the head's place.
osg::Vec2d routeWayAtHead(const reference_view::Camera& camera) {
    const std::vector<RouteHeadSample>& path = routeSampledPaths[0].headPath;
    size_t at = 0;
    double nearest = 1e300;
    for (size_t t = 0; t <= size_t(kTrackLength) && t < path.size(); ++t) {
        const double d = std::hypot(path[t].latitude - headObjectPose.latitude,
                                    (path[t].longitude - headObjectPose.longitude) *
                                        std::cos(osg::DegreesToRadians(headObjectPose.latitude)));
        if (d < nearest) nearest = d, at = t;
    }
    const RouteHeadSample& a = path[at > size_t(kWaySamples) ? at - size_t(kWaySamples) : 0];
    const RouteHeadSample& b = path[std::min(at + size_t(kWaySamples), size_t(kTrackLength))];
    double ax = 0, ay = 0, bx = 0, by = 0;
    camera.project(reference_view::onEllipsoid(a.latitude, a.longitude, 0.0), ax, ay);
    camera.project(reference_view::onEllipsoid(b.latitude, b.longitude, 0.0), bx, by);
    return {bx - ax, by - ay};
}

TEST_F(ShellProgramExport, HeadObjectFacesItsWay) {
    namespace rv = reference_view;
    constexpr int kW = 320, kH = 180, kFrames = 8;
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> places;
    } routes[] = {
        {"north-north-east", {{7.6, 47.6}, {8.4, 49.0}}},
        {"south-east, then south", {{4.9, 52.4}, {8.7, 50.1}, {8.5, 47.4}}},
    };
    pushServices.pickFileOverMain = chooseMovie;
    pushServices.videoOutput = confirmOutput;
    recordMessages();
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        chosenMovie = home_ / "heading.mp4";
        std::filesystem::remove(chosenMovie);
        removeAllSceneObjects();
        startRouteThrough(route.places, kW, kH, kFrames);
        choosePlaneAsHeadObject();
        ASSERT_NE(headObjectNodes[0], nullptr);
        projectHeader.cameraMode = 0;
        projectServices().regenerateCameraTrack();
        const int frames = totalAnimationFrames();
        const auto pictures = exportAndDecode("export_head_heading.mp4", kW, kH);
        ASSERT_EQ(pictures.size(), size_t(frames)) << "no movie written";
        forCheckedFrames(frames, kW, kH, [&](int k, const osg::Camera& drawn) {
            rv::Camera camera;
            camera.view = drawn.getViewMatrix(), camera.projection = drawn.getProjectionMatrix();
            camera.w = kW, camera.h = kH;
            KST::Object* plane = headObjectNodes[0];
            std::vector<uint8_t> bgr(size_t(kW) * kH * 3);
            plane->setVisible(false);
            KST::renderFrameWithCamera(bgr.data(), kW, kH, 0, 0, true);
            plane->setVisible(true);
            const rv::Picture movie{kW, kH, pictures[size_t(k)]};
            PixelMoments red, body;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint8_t* m = movie.at(x, y);
                    const uint8_t* d = &bgr[(size_t(y) * kW + size_t(x)) * 3];
                    if (std::abs(m[0] - d[2]) + std::abs(m[1] - d[1]) + std::abs(m[2] - d[0]) <= kPlaneContrast) continue;
                    if (wingRed(m)) red.add(x, y);
                    else if (whiteBody(m)) body.add(x, y);
                }
            ASSERT_GT(red.n, 100) << "frame " << k << ": no red wings";
            ASSERT_GT(body.n, 100) << "frame " << k << ": no white body";
            // The body's long axis, turned towards the side away from the red's centre.
            osg::Vec2d nose = body.longAxis();
            if (nose * (body.centre() - red.centre()) < 0) nose = -nose;
            const osg::Vec2d way = routeWayAtHead(camera);
            const double angle = osg::RadiansToDegrees(
                std::acos(std::clamp(nose * way / (nose.length() * way.length()), -1.0, 1.0)));
            std::printf("frame %d: %.0f red and %.0f white plane pixels; the nose points %.2f, %.2f, the route goes "
                        "%.1f, %.1f: %.1f degrees apart\n", k, red.n, body.n, nose.x(), nose.y(), way.x(), way.y(),
                        angle);
            EXPECT_LT(angle, kHeadingTolerance) << "frame " << k << ": the head object does not face its way";
        });
    }
}

// The realtime preview's playback renders on its own thread: the 3D view's
// context is handed over, fields are posed and drawn there, and taken back.
TEST_F(ShellProgramExport, PreviewPlaybackRendersOnItsOwnThread) {
    const RealtimePreviewHooks& k = realtimePreviewHooks;
    ASSERT_NE(k.renderPreviewField, nullptr);
    ASSERT_NE(projectFileServices().renderFrame, nullptr);
    ASSERT_NE(k.setRenderContextCurrent, nullptr);
    ASSERT_NE(k.realtimePreviewActive, nullptr);
    ASSERT_NE(KST::theEarth, nullptr);
    settle(300);
    const auto frameNumber = [] { return KST::theEarth->viewer->getFrameStamp()->getFrameNumber(); };
    const unsigned before = frameNumber();
    *k.realtimePreviewActive = 1;
    k.setRenderContextCurrent(0);
    std::thread playback([&] {
        k.setRenderContextCurrent(1);
        for (int field = 0; field < 4; field += 2) {
            globalLock();
            k.renderPreviewField(field, 0);
            projectFileServices().renderFrame();
            globalUnlock();
        }
        if (k.redrawRouteLines) k.redrawRouteLines();
        k.setRenderContextCurrent(0);
    });
    playback.join();
    k.setRenderContextCurrent(1);
    *k.realtimePreviewActive = 0;
    const unsigned played = frameNumber();
    EXPECT_GE(played, before + 2) << "the playback thread drew its fields";
    EXPECT_EQ(exportServices().realtimePreviewOpen ? exportServices().realtimePreviewOpen() : -1, 0);
    // The loop draws again on its own thread afterwards.
    projectServices().invalidatePreview();
    settle(300);
    EXPECT_GT(frameNumber(), played);
}

// The realtime preview's fields are drawn as the camera track sees them, as
// the movie's frames are: with every key 15,000 km above its point, the
// dialog's field road (the program's own) moves the camera out to the
// track's range, from the editor's view that stands elsewhere; the Route tab
// gets the editor's view back when the dialog closes (the preview command).
TEST_F(ShellProgramExport, PreviewFieldsFlyTheCameraTrack) {
    constexpr double kKeyRange = 1.5e7;
    startShortRoute(192, 96);
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    KeyChannel* channels = trackSlots[kCameraSlot].channels;
    ASSERT_GT(channels[kChRange].count, 0);
    for (int k = 0; k < channels[kChRange].count; ++k) {
        channels[kChRange].keys[k].value = KST::sceneToEditorRange(kKeyRange);
        channels[kChPitch].keys[k].value = 0.0;
        channels[kChAzimuth].keys[k].value = 0.0;
        channels[kChHorizon].keys[k].value = 0.0;
    }
    projectHeader.cameraMode = 1;
    settle(300);
    const double editorRange = KST::theEarth->getViewpointRange();
    ASSERT_GT(std::abs(editorRange / kKeyRange - 1.0), 0.1) << "the editor's view stands at the track's range";
    const RealtimePreviewHooks& k = realtimePreviewHooks;
    ASSERT_NE(k.renderPreviewField, nullptr);
    ASSERT_NE(k.realtimePreviewActive, nullptr);
    // As the dialog holds them while it plays.
    const int16_t tab = projectHeader.sidePanelTab;
    projectHeader.sidePanelTab = 3;
    *k.realtimePreviewActive = 1;
    if (k.sequenceRenderActive) *k.sequenceRenderActive = 1;
    globalLock();
    k.renderPreviewField(0, 0);
    projectFileServices().renderFrame();
    globalUnlock();
    const double posed = KST::theEarth->getViewpointRange();
    if (k.sequenceRenderActive) *k.sequenceRenderActive = 0;
    *k.realtimePreviewActive = 0;
    projectHeader.sidePanelTab = tab;
    std::printf("editor range %.0f m, the preview's first field %.0f m (keys %.0f m)\n", editorRange, posed, kKeyRange);
    EXPECT_NEAR(posed / kKeyRange, 1.0, 0.01) << "the preview's field is not posed by the camera track";
}

// The realtime preview's view as a user sees it: the short route's keys taken
// 25,000 km out and straight down, the dialog opened with the toolbar's
// "Preview" (460); its first frame read from the screen where the dialog
// shows its view, then Cancel clicked (from a display connection of its own
// while the dialog runs its loop). The globe's lit disc is round and where the
// camera of the preview's frame 0 puts it with the view's own aspect (centre
// and radius within 2 px).
TEST_F(ShellProgramExport, PreviewShowsTheRoundGlobeWhereItsCameraPutsIt) {
    namespace rv = reference_view;
    constexpr int kW = 320, kH = 180, kLitLevel = 32;
    constexpr double kReachPx = 2.0;
    startShortRoute(kW, kH);
    ASSERT_NO_FATAL_FAILURE(takeKeysFarStraightDown());
    // The editor's frame of the changed keys drawn and the loop idle before the dialog opens.
    projectServices().invalidatePreview();
    ASSERT_TRUE(turnUntil([] { return previewFrameDrawn == 1 && eventLoopIdle(); }));
    // Where the dialog shows its view in the main window, as it places itself.
    const int areaW = clientWidth(), areaH = clientHeight();
    const PreviewGeometry g = previewGeometry(kW, kH, 0, areaW, areaH);
    const int dialogX = (areaW - g.width) / 2 + screenLayout.layoutOriginX, dialogY = (areaH - g.height) / 2;
    const int viewX = dialogX + g.viewX, viewY = dialogY + 49;
    ASSERT_EQ(g.viewWidth, kW);
    ASSERT_EQ(g.viewHeight, kH);
    // The dialog's view as the screen shows it.
    const auto grabView = [&](const TestDisplay& td) {
        rv::Picture p;
        int x = 0, y = 0;
        td.clientOrigin(xid_, &x, &y);
        XImage* img = XGetImage(td.d, DefaultRootWindow(td.d), x + viewX, y + viewY, kW, kH, AllPlanes, ZPixmap);
        if (!img) return p;
        p.w = kW, p.h = kH;
        p.rgb.resize(size_t(kW) * kH * 3);
        for (int v = 0; v < kH; ++v)
            for (int u = 0; u < kW; ++u) {
                const unsigned long c = XGetPixel(img, u, v);
                uint8_t* o = &p.rgb[(size_t(v) * kW + size_t(u)) * 3];
                o[0] = uint8_t(c >> 16), o[1] = uint8_t(c >> 8), o[2] = uint8_t(c);
            }
        XDestroyImage(img);
        return p;
    };
    // The dialog has shown its first frame once it waits for the user: its
    // messages come through a source that notes the first wait. (A frame counted
    // after the button is no such sign: the first is the editor's still copy
    // under the dialog, and while the dialog's frame 0 renders, its view, just
    // sized to the dialog's, still holds the corner of the editor's picture.)
    static std::atomic<bool> dialogWaits;
    dialogWaits = false;
    setGuiMessageSource([](GuiWindow* window, NativeEvent* event, bool wait) {
        if (wait) dialogWaits = true;
        return nextNativeEvent(window->hwnd, event, wait);
    });
    rv::Picture seen;
    std::atomic<bool> answered{false};
    std::thread user([&] {
        TestDisplay td;
        const auto poll = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
        if (!pumpUntil(poll, [] { return dialogWaits.load(); }, 180000)) return;
        // The first frame on the screen: a lit disc, the same in two looks one after the other.
        rv::Picture last;
        const auto shown = [&] {
            rv::Picture now = grabView(td);
            const bool lit = !now.rgb.empty() && rv::litDisc(now, kLitLevel).radius > 10.0;
            const bool same = lit && now.rgb == last.rgb;
            last = std::move(now);
            return same;
        };
        if (!pumpUntil(poll, shown, 180000)) return;
        seen = last;
        td.moveTo(xid_, dialogX + g.width - 115 + 46, dialogY + g.height - 40 + 12);
        td.button(1, true);
        td.button(1, false);
        answered = true;
    });
    dispatchCommand(460);
    user.join();
    setGuiMessageSource(nullptr);
    ASSERT_TRUE(answered) << "the preview showed no globe";
    // The camera of the preview's frame 0, posed again as the dialog posed it.
    const RealtimePreviewHooks& k = realtimePreviewHooks;
    rv::Camera camera;
    {
        const FrameViewRequest cameraTrack(FrameView::CameraTrack);
        if (k.sequenceRenderActive) *k.sequenceRenderActive = 1;
        *k.realtimePreviewActive = 1;
        globalLock();
        k.renderPreviewField(0, 0);
        k.renderPreviewField(0, 0);
        const osg::Camera& drawn = *KST::theEarth->mainView->getCamera();
        double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
        drawn.getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar);
        camera.view = drawn.getViewMatrix();
        camera.projection = osg::Matrixd::perspective(fovy, double(kW) / kH, zNear, zFar);
        camera.w = kW, camera.h = kH;
        globalUnlock();
        *k.realtimePreviewActive = 0;
        if (k.sequenceRenderActive) *k.sequenceRenderActive = 0;
    }
    float rt = 0;
    KST::theEarth->rtUniform->get(rt);
    const double airTopM = double(rt) - 6370000.0;
    const rv::Ellipse computed = rv::computedEllipse(camera), air = rv::computedEllipse(camera, airTopM);
    const rv::Ellipse lit = rv::litEllipse(seen, kLitLevel, air, 8.0);
    std::printf("preview's view at %d, %d: computed ground (%.1f, %.1f) %.1f x %.1f, air %.1f x %.1f; lit (%.1f, "
                "%.1f) %.1f x %.1f\n", viewX, viewY, computed.x, computed.y, computed.rx, computed.ry, air.rx, air.ry,
                lit.x, lit.y, lit.rx, lit.ry);
    EXPECT_NEAR(lit.x, computed.x, kReachPx);
    EXPECT_NEAR(lit.y, computed.y, kReachPx);
    for (const auto& [litR, groundR, airR] : {std::tuple{lit.rx, computed.rx, air.rx}, {lit.ry, computed.ry, air.ry}}) {
        EXPECT_GE(litR, groundR - kReachPx) << "the disc is squeezed";
        EXPECT_LE(litR, airR + kReachPx) << "the disc is stretched";
    }
}

// Exported frames of the whole globe: the air's rim at least kRimLevel bright
// (its brightest channel; about 150 measured), space beyond it below
// kSpaceMean on average and kSpacePercentile99 at its 99th percentile (1.5 and
// 10 measured: the stars, and the Milky Way's band, a faint glow at the right
// edge in this view; the reference views show that space at the edges is
// black without it). The band glowing as a haze, ten times brighter, gave 2.8
// and 22.
constexpr double kRimLevel = 80.0, kSpaceMean = 2.2;
constexpr int kSpacePercentile99 = 16;

// Land in the base map's colours in exported frames of the whole globe:
// places of even colour within 30 degrees of the point below the camera
// (seen nearly from above), lit by the frame's sun with the ground's light
// (kst_test::groundLightLevel) at least kLitEnough; the expected colour is the
// base map's times that light, changed by the haze of the nearly vertical
// path through the air and the encoder's rounding by no more than
// kExportedLandTolerance in a channel.
constexpr double kLitEnough = 0.6, kExportedLandTolerance = 25.0;

void expectLitLandColours(const reference_view::Picture& picture, const reference_view::Camera& camera, int k) {
    const double sunLat = osg::RadiansToDegrees(KST::theEarth->sunLatitude);
    const double sunLon = osg::RadiansToDegrees(KST::theEarth->sunLongitude);
    int checked = 0;
    for (auto [lat, lon] : {std::pair{23.0, 10.0}, {27.0, 20.0}, {30.0, 5.0}, {40.0, -4.0}, {45.0, 2.5}}) {
        const double level = kst_test::groundLightLevel(lat, lon, sunLat, sunLon);
        double fx = 0, fy = 0;
        if (level < kLitEnough || !camera.project(reference_view::onEllipsoid(lat, lon), fx, fy)) continue;
        const int x = int(std::lround(fx)), y = int(std::lround(fy));
        if (x < 1 || y < 1 || x >= picture.w - 1 || y >= picture.h - 1) continue;
        ++checked;
        const reference_view::Rgb seen = picture.mean(x, y, 1), map = kst_test::baseMapColour(lat, lon, 3);
        std::printf("frame %d, land (%g, %g) at %d, %d: light %.2f (sun over %.1f, %.1f), seen %.0f %.0f %.0f, base "
                    "map %.0f %.0f %.0f\n", k, lat, lon, x, y, level, sunLat, sunLon, seen.r, seen.g, seen.b, map.r,
                    map.g, map.b);
        EXPECT_NEAR(seen.r, map.r * level, kExportedLandTolerance) << "frame " << k << ", " << lat << ", " << lon;
        EXPECT_NEAR(seen.g, map.g * level, kExportedLandTolerance) << "frame " << k << ", " << lat << ", " << lon;
        EXPECT_NEAR(seen.b, map.b * level, kExportedLandTolerance) << "frame " << k << ", " << lat << ", " << lon;
    }
    EXPECT_GE(checked, 2) << "frame " << k << ": too few lit land places in view";
}

// Open sea and land in exported frames against the same pose drawn without
// the ocean: over the Atlantic west of Portugal and the Mediterranean south of
// Sardinia the water changes the picture by more than kWaterChange (the sum
// of the channels' differences, as the reference views count it), over the
// Sahara by less than kEncoderNoise (the movie's rounding of an unchanged
// picture).
constexpr double kWaterChange = 12.0, kEncoderNoise = 9.0;

void expectSeaAndLand(const reference_view::Picture& picture, const reference_view::Picture& dry,
                      const reference_view::Camera& camera, int k) {
    struct Place {
        const char* name;
        double lat, lon;
        bool sea;
    };
    for (const Place& p : {Place{"the Atlantic", 40.0, -15.0, true}, Place{"the Mediterranean", 38.0, 6.0, true},
                           Place{"the Sahara", 25.0, 5.0, false}}) {
        double fx = 0, fy = 0;
        ASSERT_TRUE(camera.project(reference_view::onEllipsoid(p.lat, p.lon), fx, fy)) << p.name;
        const int x = int(std::lround(fx)), y = int(std::lround(fy));
        const reference_view::Rgb w = picture.mean(x, y, 1), d = dry.mean(x, y, 1);
        const double change = std::abs(w.r - d.r) + std::abs(w.g - d.g) + std::abs(w.b - d.b);
        std::printf("frame %d, %s at %d, %d: %.0f %.0f %.0f, without the ocean %.0f %.0f %.0f\n", k, p.name, x, y,
                    w.r, w.g, w.b, d.r, d.g, d.b);
        if (p.sea)
            EXPECT_GT(change, kWaterChange) << "frame " << k << ": no water over " << p.name;
        else
            EXPECT_LT(change, kEncoderNoise) << "frame " << k << ": water over " << p.name;
    }
}

// The limb and space in exported frames: the short route's camera track taken
// far out (every key 25,000 km from the point it looks at, straight down), so
// the whole globe shows with space around it; exported through the button.
// The frames (first, middle, last) against the camera each was drawn with,
// posed again as the run posed it: the globe's disc where the rays meet the
// ellipsoid, in the middle of the full frame (no picture squeezed between
// black bands or shifted), the rim's light around the disc, and space beyond
// the atmosphere's rim black but for the stars (no haze streak).
TEST_F(ShellProgramExport, LimbAndSpaceInExportedFrames) {
    namespace rv = reference_view;
    constexpr int kW = 320, kH = 180;
    chosenMovie = home_ / "globe.mp4";
    pushServices.pickFileOverMain = chooseMovie;
    pushServices.videoOutput = confirmOutput;
    recordMessages();
    startShortRoute(kW, kH);
    ASSERT_NO_FATAL_FAILURE(takeKeysFarStraightDown());
    const int frames = totalAnimationFrames();
    ASSERT_GT(frames, 0);
    const auto pictures = exportAndDecode("export_whole_globe.mp4", kW, kH);
    ASSERT_EQ(pictures.size(), size_t(frames)) << "no movie written";
    EXPECT_EQ(lastExportRunReport().errorTextId, 0);
    forCheckedFrames(frames, kW, kH, [&](int k, const osg::Camera& drawn) {
        const osg::Camera* main = &drawn;
        rv::Camera camera;
        camera.view = main->getViewMatrix(), camera.projection = main->getProjectionMatrix();
        camera.w = kW, camera.h = kH;
        const rv::Picture picture{kW, kH, pictures[size_t(k)]};
        float rt = 0;
        KST::theEarth->rtUniform->get(rt);
        const double airTopM = double(rt) - 6370000.0;
        const rv::Disc computed = rv::computedDisc(camera), air = rv::computedDisc(camera, airTopM);
        const rv::Disc lit = rv::litDisc(picture, 32);
        const rv::Darkness dark = rv::spaceDarkness(picture, camera, airTopM - rv::kAtmosphereM + 50000.0);
        std::printf("frame %d: computed disc (%.1f, %.1f) r %.1f, air r %.1f, lit (%.1f, %.1f) r %.1f; space mean %.2f, "
                    "99th %d over %d px\n", k, computed.x, computed.y, computed.radius, air.radius, lit.x, lit.y,
                    lit.radius, dark.mean, dark.percentile99, dark.pixels);
        // The disc where the camera's maths puts it: a picture squeezed into
        // part of the frame (588 of 640 columns) or shifted moves and shrinks it.
        EXPECT_NEAR(lit.x, computed.x, 2.0) << "frame " << k;
        EXPECT_NEAR(lit.y, computed.y, 2.0) << "frame " << k;
        EXPECT_GE(lit.radius, computed.radius - 2.0) << "frame " << k;
        EXPECT_LE(lit.radius, air.radius + 2.0) << "frame " << k;
        EXPECT_NEAR(computed.x, (kW - 1) / 2.0, 2.0) << "the camera looks at the globe's centre";
        // The rim: the air's light in the ring from the limb out to the air's top.
        double rim = 0;
        int rimPixels = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double r = std::hypot(x - computed.x, y - computed.y);
                if (r > computed.radius + 0.5 && r < air.radius - 0.5) rim += picture.brightest(x, y), ++rimPixels;
            }
        rim /= std::max(rimPixels, 1);
        std::printf("frame %d: rim %.1f over %d px\n", k, rim, rimPixels);
        EXPECT_GE(rim, kRimLevel) << "frame " << k << ": no rim around the limb";
        // Space: black but for the stars.
        EXPECT_GT(dark.pixels, kW * kH / 3) << "frame " << k;
        EXPECT_LT(dark.mean, kSpaceMean) << "frame " << k << ": haze over space";
        EXPECT_LT(dark.percentile99, kSpacePercentile99) << "frame " << k << ": haze over space";
        expectLitLandColours(picture, camera, k);
        // The same pose drawn again without the ocean: the water's place.
        std::vector<uint8_t> bgr(size_t(kW) * kH * 3);
        KST::theEarth->setOceanEnabled(false);
        KST::renderFrameWithCamera(bgr.data(), kW, kH, 0, 0, true);
        KST::theEarth->setOceanEnabled(true);
        rv::Picture dry{kW, kH, std::vector<uint8_t>(bgr.size())};
        for (size_t i = 0; i + 2 < bgr.size(); i += 3)
            dry.rgb[i] = bgr[i + 2], dry.rgb[i + 1] = bgr[i + 1], dry.rgb[i + 2] = bgr[i];
        expectSeaAndLand(picture, dry, camera, k);
    });
}

// The travelled route line in exported frames: the short route exported
// through the button with the automatic camera; each checked frame posed again
// as the run posed it and drawn once more without the route line. Along the
// route's sampled path from its start to the head's place (the eased route
// time of the frame), projected with the frame's camera, at least
// kLineCoverage of the samples in the picture have a line pixel within
// kLineReachPx: a pixel of the movie that differs from the line-less picture
// by more than kLineContrast (the sum of the channels' differences; the
// encoder's noise stays below 9).
// The route ahead of the head is not drawn (only the travelled line is on):
// where it runs more than kAheadClearancePx from the travelled path, at most
// kAheadLimit of its samples have a line pixel within reach.
constexpr double kLineCoverage = 0.8, kLineContrast = 60.0, kAheadClearancePx = 6.0, kAheadLimit = 0.2;
constexpr int kLineReachPx = 2;

// The picture places of the route's sampled path from progress `from` up to
// `to`, about a pixel apart, in front of the camera.
std::vector<std::pair<double, double>> pathPlaces(const reference_view::Camera& camera, double from, double to) {
    const RouteSampledPath& path = routeSampledPaths[0];
    std::vector<std::pair<double, double>> places;
    double lastX = -1e9, lastY = -1e9;
    for (int t = std::max(0, int(std::ceil(from))); t <= int(to) && t < int(path.headPath.size()); ++t) {
        const RouteHeadSample& s = path.headPath[size_t(t)];
        const double ground = projectHeader.terrainEnabled ? terrainHeightAt(s.longitude, s.latitude) : 0.0;
        double x = 0, y = 0;
        if (!camera.project(reference_view::onEllipsoid(s.latitude, s.longitude, std::max(ground, 0.0)), x, y)) continue;
        if (std::hypot(x - lastX, y - lastY) < 1.0) continue;
        places.emplace_back(x, y), lastX = x, lastY = y;
    }
    return places;
}

// The travelled line in movie frame k, posed again as the run posed it and
// drawn by `drawn`: the samples of the route's path up to the head in the
// picture, those with a line pixel within reach (against the same pose drawn
// without the line), and the same of the route ahead where it runs clear of
// the travelled path.
struct LineCoverage {
    double head;
    int inPicture, covered, aheadInPicture, aheadCovered;
};
LineCoverage travelledLineCoverage(const std::vector<uint8_t>& picture, const osg::Camera& drawn, int kW, int kH) {
    namespace rv = reference_view;
    rv::Camera camera;
    camera.view = drawn.getViewMatrix(), camera.projection = drawn.getProjectionMatrix();
    camera.w = kW, camera.h = kH;
    // The head's progress in this frame: the route's time as the run set it, eased.
    const int savedSlot = projectHeader.currentSlot;
    const double savedTime = trackTime[0];
    projectHeader.currentSlot = 0;
    trackTime[0] = trackPositionState.routeDrawPos[0];
    easeRouteTime();
    const double head = trackTime[0];
    trackTime[0] = savedTime;
    projectHeader.currentSlot = savedSlot;
    // The same pose without the route line.
    std::vector<uint8_t> bgr(size_t(kW) * kH * 3);
    osg::Group* line = routeObjects[0] ? routeObjects[0]->routeLineNode() : nullptr;
    if (!line) return {head, 0, 0, 0, 0};
    const osg::Node::NodeMask shown = line->getNodeMask();
    line->setNodeMask(0);
    KST::renderFrameWithCamera(bgr.data(), kW, kH, 0, 0, true);
    line->setNodeMask(shown);
    const rv::Picture movie{kW, kH, picture};
    auto linePixel = [&](int x, int y) {
        const uint8_t* m = movie.at(x, y);
        const uint8_t* d = &bgr[(size_t(y) * kW + size_t(x)) * 3];
        return std::abs(m[0] - d[2]) + std::abs(m[1] - d[1]) + std::abs(m[2] - d[0]) > kLineContrast;
    };
    // Path samples in the picture, and those with a line pixel within reach.
    const auto travelled = pathPlaces(camera, 0, head);
    auto coverage = [&](const std::vector<std::pair<double, double>>& places, bool (*counted)(double)) {
        std::pair<int, int> c{0, 0};
        for (const auto& [fx, fy] : places) {
            const int x = int(std::lround(fx)), y = int(std::lround(fy));
            if (x < kLineReachPx || y < kLineReachPx || x >= kW - kLineReachPx || y >= kH - kLineReachPx) continue;
            double nearest = 1e9;
            for (const auto& [tx, ty] : travelled) nearest = std::min(nearest, std::hypot(tx - fx, ty - fy));
            if (!counted(nearest)) continue;
            ++c.first;
            bool near = false;
            for (int v = y - kLineReachPx; v <= y + kLineReachPx && !near; ++v)
                for (int u = x - kLineReachPx; u <= x + kLineReachPx && !near; ++u) near = linePixel(u, v);
            c.second += near ? 1 : 0;
        }
        return c;
    };
    const auto [inPicture, covered] = coverage(travelled, [](double) { return true; });
    // The route ahead of the head, where it runs clear of the travelled path.
    const auto [aheadInPicture, aheadCovered] =
        coverage(pathPlaces(camera, head + 1, kTrackLength), [](double d) { return d > kAheadClearancePx; });
    std::printf("frame head at progress %.0f; %d samples of the travelled path in the picture, %d with a line "
                "pixel within %d px; %d of the route ahead, %d with one\n", head, inPicture, covered,
                kLineReachPx, aheadInPicture, aheadCovered);
    return {head, inPicture, covered, aheadInPicture, aheadCovered};
}

TEST_F(ShellProgramExport, TravelledLineCoversThePathToTheHead) {
    constexpr int kW = 320, kH = 180, kFrames = 12;
    chosenMovie = home_ / "line.mp4";
    pushServices.pickFileOverMain = chooseMovie;
    pushServices.videoOutput = confirmOutput;
    recordMessages();
    startShortRoute(kW, kH, kFrames);
    ASSERT_NE(routeObjects[0], nullptr);
    projectHeader.cameraMode = 0;
    projectServices().regenerateCameraTrack();
    const int frames = totalAnimationFrames();
    ASSERT_EQ(frames, kFrames);
    const auto pictures = exportAndDecode("export_route_line.mp4", kW, kH);
    ASSERT_EQ(pictures.size(), size_t(frames)) << "no movie written";
    ASSERT_EQ(lastExportRunReport().errorTextId, 0);
    forPosedFrames({frames / 4, frames / 2, frames - 1}, kW, kH, [&](int k, const osg::Camera& drawn) {
        const LineCoverage c = travelledLineCoverage(pictures[size_t(k)], drawn, kW, kH);
        ASSERT_GE(c.inPicture, 20) << "frame " << k << ": the travelled path is in the picture";
        EXPECT_LE(double(c.aheadCovered), kAheadLimit * double(c.aheadInPicture))
            << "frame " << k << ": the route ahead is drawn";
        EXPECT_GE(double(c.covered), kLineCoverage * double(c.inPicture))
            << "frame " << k << ": the travelled line does not cover the path to the head";
    });
}

// A project whose route's first waypoint names a route-line slot that its
// file leaves free (an older or damaged file: the writer's own file with the
// slot's in-use flag cleared), opened with "Open project" (451): the route
// takes the slot, which keeps the look the file holds or, holding none, gets
// a new slot's, and the movie shows the travelled line.
TEST_F(ShellProgramExport, OpenedRouteTakesTheLineSlotItNames) {
    constexpr int kW = 320, kH = 180, kFrames = 12;
    const struct {
        const char* name;
        int slot;
        uint32_t colour;   // 0: the slot holds no look
        uint32_t expected;
    } cases[] = {
        {"a slot with a look of its own", 41, 0xFFFF4040, 0xFFFF4040},
        {"a slot holding no look", 47, 0, 0xFFFFFF00},
    };
    pushServices.pickFileOverMain = chooseMovie;
    pushServices.videoOutput = confirmOutput;
    recordMessages();   // answers yes
    const ProjectFileServices programFiles = projectFileServices();
    static std::filesystem::path project;
    ProjectFileServices files = programFiles;
    files.pickFile = [](int, int, char16_t* path, size_t capacity) {
        copyText16(path, capacity, programPath(project).c_str());
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectHeader& h = projectHeader;
        startShortRoute(kW, kH, kFrames);
        h.cameraMode = 0;
        projectServices().regenerateCameraTrack();
        WaypointRecord* first = trackRecord(0, 0);
        ASSERT_NE(first, nullptr);
        const int taken = first->routeLineSlot;
        first->routeLineSlot = uint16_t(c.slot);
        h.lineSlotInUse[c.slot] = 0;
        h.lineKind[c.slot] = 0, h.stripePattern[c.slot] = 0;
        h.bodyGroup[c.slot] = c.colour ? h.bodyGroup[taken] : StyleGroup{};
        h.objectGroup1[c.slot] = h.objectGroup2[c.slot] = StyleGroup{};
        h.colour1[c.slot] = h.colour2[c.slot] = c.colour;
        h.lineArtDistance[c.slot] = c.colour ? h.lineArtDistance[taken] : 0;
        project = home_ / (std::string("line_slot_") + std::to_string(c.slot) + ".kst");
        ASSERT_EQ(writeProjectFile(programPath(project).c_str()), ProjectFileStatus::ok);
        for (int v = 0; v < kRouteCount; ++v)
            ASSERT_EQ(travelStyles[c.slot + kRouteLineSlotCount * v], nullptr) << "no styles yet, as in a fresh start";

        setProjectFileServices(files);
        programSettings.suppressedQuestions |= 0x1;   // the load question
        dispatchCommand(451);
        setProjectFileServices(programFiles);
        ASSERT_EQ(trackCount(0), 2) << "the project is read";
        ASSERT_EQ(trackRecord(0, 0)->routeLineSlot, c.slot);
        EXPECT_EQ(h.lineSlotInUse[c.slot], 1) << "the slot the route names is taken";
        EXPECT_EQ(h.colour1[c.slot], c.expected);

        // A short movie of the opened route.
        h.stageDuration[0][0] = kFrames;
        applyRouteStages();
        recalculateAllTracks();
        h.cameraMode = 0;
        projectServices().regenerateCameraTrack();
        ASSERT_EQ(totalAnimationFrames(), kFrames);
        chosenMovie = home_ / "opened.mp4";
        std::filesystem::remove(chosenMovie);
        const auto pictures = exportAndDecode("export_opened_route_line.mp4", kW, kH);
        ASSERT_EQ(pictures.size(), size_t(kFrames)) << "no movie written";
        forPosedFrames({kFrames / 2, kFrames - 1}, kW, kH, [&](int k, const osg::Camera& drawn) {
            const LineCoverage line = travelledLineCoverage(pictures[size_t(k)], drawn, kW, kH);
            ASSERT_GE(line.inPicture, 20) << "frame " << k;
            EXPECT_GE(double(line.covered), kLineCoverage * double(line.inPicture))
                << "frame " << k << ": no travelled line";
        });
    }
}

}  // namespace
