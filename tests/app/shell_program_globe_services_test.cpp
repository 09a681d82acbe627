// What the running program's wiring gives the globe and the export besides
// the pictures: the scene objects' caches emptied when the globe goes, the
// elevation profile's true heights at any vertical scale, the camera brought
// to an imported track at its distance, the screen overlays
// shown where their rows say, and the AVI movie's codec asked in the
// program's own chooser and written to the file.
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osg/Program>
#include <osg/observer_ptr>

#include "editor/scene_edit_services.h"
#include "globe/earth.h"
#include "scene/clw/clw.h"
#include "scene/image.h"
#include "scene/object.h"
#include "scene/object3d.h"
#include "scene/routes/itinerary.h"

#include "tests/app/shell_program_fixture.h"

#include <atomic>
#include <string>
#include <thread>

#include "app/commands/commands_push.h"
#include "dialogs/dialog_frame.h"
#include "editor/editor_scene.h"
#include "editor/route_objects.h"
#include "export/export.h"
#include "export/scene/export_scene.h"
#include "files/gps_import.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "gui/control.h"
#include "maps/maps.h"
#include "platform/platform.h"
#include "project/header_fields.h"
#include "project/frame_view.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "scene/catalogue/catalogue_ui.h"
#include "tests/export/movie_check.h"

namespace {

using ShellProgramGlobeServices = kst_program_test::ShellProgram;

std::filesystem::path dataFolderPath() {
    const char* bin = std::getenv("KST_BINARY_DIR");
    return std::filesystem::path(bin ? bin : ".") / "data";
}

TEST_F(ShellProgramGlobeServices, CachesAreEmptiedWhenTheGlobeGoes) {
    ASSERT_NE(KST::theEarth, nullptr);
    const std::filesystem::path model = dataFolderPath() / "3dpool/objects/buildings/house_blue/house_blue.clw";
    const std::filesystem::path picture = dataFolderPath() / "3dpool/objects/system/naviearthball/style1/naviearthball.png";
    ASSERT_TRUE(std::filesystem::exists(model));
    ASSERT_TRUE(std::filesystem::exists(picture));
    auto* house = new KST::Object3D(KST::theEarth, utf8ToUtf16(model.string()).c_str(), false, true, false, 0, 0, 0,
                                    0, 0, 0);
    ASSERT_TRUE(house->buildNode());
    KST::theEarth->addObject(house);
    KST::theEarth->addObject(KST::createImage(KST::theEarth, utf8ToUtf16(picture.string()).c_str()));
    // A model whose textures come from a livery folder of its own.
    const std::filesystem::path vehicles = dataFolderPath() / "3dpool/objects/vehicles";
    auto* bus = new KST::Object3D(KST::theEarth, utf8ToUtf16((vehicles / "bus_01/bus_01.clw").string()).c_str(),
                                  false, true, false, 0, 0, 0, 0, 0, 0,
                                  utf8ToUtf16((vehicles / "busstyle1").string()).c_str());
    ASSERT_TRUE(bus->buildNode());
    KST::theEarth->addObject(bus);
    ASSERT_NE(KST::findCachedModel(model.string()), nullptr);
    ASSERT_GT(KST::imageTextureCacheSize(), 0u);
    ASSERT_GT(modelTextureCacheSize(), 0u);
    // The route markers' program, shared by every marker: its GL objects are
    // the globe context's, so it may not outlive the globe.
    const osg::observer_ptr<osg::Program> markers =
        KST::controlPointMarkerProgram(KST::earthHooks().atmosphere(KST::theEarth));
    ASSERT_TRUE(markers.valid());

    shutDown();
    started_ = false;
    releaseShellServices();
    ASSERT_EQ(KST::theEarth, nullptr);
    EXPECT_EQ(KST::findCachedModel(model.string()), nullptr);
    EXPECT_EQ(KST::imageTextureCacheSize(), 0u);
    EXPECT_EQ(modelTextureCacheSize(), 0u);
    EXPECT_FALSE(markers.valid()) << "the markers' program outlives the globe whose context made it";
}

// The profile's chart heights at a vertical scale, refreshed as the main window does.
std::vector<float> profileHeightsAt(int exaggeration) {
    projectHeader.terrainOption3000 = exaggeration;
    elevationProfileDirty = 1;
    updateElevationProfileOverlay();
    const float* h = elevationProfileHeights();
    return h ? std::vector<float>(h, h + 820) : std::vector<float>();
}

TEST_F(ShellProgramGlobeServices, ElevationProfileShowsTrueHeightsAtEveryVerticalScale) {
    ASSERT_NE(pushServices.addWaypointList, nullptr);
    freeAllTrackRecords();
    resetTracks();
    projectHeader.currentSlot = 0;
    projectHeader.routeInUse[0] = 0;
    // Over the demo terrain's peak (3,000 m at 10.55 E, 45.70 N).
    pushServices.addWaypointList(nullptr, 0, 10.1, 45.5, 0, 1);
    ASSERT_NE(currentRouteObject(), nullptr);
    ASSERT_EQ(appendWaypoint(11.0, 45.9, 0, 0, 0), 1);
    ASSERT_NE(sceneEditServices().drawRouteLine, nullptr);
    sceneEditServices().drawRouteLine(projectHeader.currentSlot, kTrackLength);   // samples the route's path
    elevationProfileType(projectHeader) = 1;

    const std::vector<float> normal = profileHeightsAt(100);
    ASSERT_EQ(normal.size(), 820u);
    float highest = 0;
    for (float h : normal) highest = std::max(highest, h);
    ASSERT_GT(highest, 100.0f) << "the route's ground is flat: nothing to compare";
    struct Case { int exaggeration; };
    for (const Case c : {Case{0}, Case{250}, Case{40}}) {
        const std::vector<float> scaled = profileHeightsAt(c.exaggeration);
        ASSERT_EQ(scaled.size(), 820u);
        for (size_t j = 0; j < 820; j += 41)
            EXPECT_NEAR(scaled[j], normal[j], 0.01) << "vertical scale " << c.exaggeration << ", column " << j;
    }
    projectHeader.terrainOption3000 = 100;
    elevationProfileType(projectHeader) = 0;
    updateElevationProfileOverlay();
}

// The last piece of an imported track takes the camera to the track's first point and keeps
// its distance, heading and pitch: the whole-globe view of the walk's first route (its scene
// range 6,548 km), a country and a town. Read back as the globe's view hands the camera out,
// and as the scene's own distance.
TEST_F(ShellProgramGlobeServices, AnImportTakesTheCameraToTheTrackAtItsDistance) {
    ASSERT_NE(pushServices.addWaypointList, nullptr);
    ASSERT_NE(globeViewServices().getCameraViewpoint, nullptr);
    ASSERT_NE(globeViewServices().getCameraRange, nullptr);
    const struct Case {
        const char* name;
        double viewpoint[6];   // latitude, longitude, editor range, heading, pitch, roll
    } cases[] = {
        {"the whole globe", {47.0, 8.0, 18636000.0, 0.0, 0.0, 0.0}},
        {"a country", {47.0, 8.0, 4000000.0, -12.0, 20.0, 0.0}},
        {"a town", {47.0, 8.0, 150000.0, 30.0, 10.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freeAllTrackRecords();
        resetTracks();
        projectHeader.currentSlot = 1;
        projectHeader.routeInUse[1] = 0;
        globeViewServices().setCameraViewpoint(c.viewpoint, 1);
        double before[6] = {};
        ASSERT_TRUE(globeViewServices().getCameraViewpoint(before));
        const double sceneBefore = globeViewServices().getCameraRange(1);
        GpsPoint track[3] = {};
        const double points[3][2] = {{-43.53, 172.63}, {-43.28, 172.93}, {-43.03, 173.23}};
        for (int i = 0; i < 3; ++i) track[i].latitude = points[i][0], track[i].longitude = points[i][1];
        track[0].segmentStart = 1;
        pushServices.addWaypointList(track, 3, 0.0, 0.0, 0, 1);
        ASSERT_EQ(trackCount(1), 3);
        double after[6] = {};
        ASSERT_TRUE(globeViewServices().getCameraViewpoint(after));
        EXPECT_NEAR(after[0], -43.53, 1e-6);
        EXPECT_NEAR(after[1], 172.63, 1e-6);
        EXPECT_NEAR(after[2], before[2], before[2] * 1e-6) << "the editor's range";
        EXPECT_NEAR(globeViewServices().getCameraRange(1), sceneBefore, sceneBefore * 1e-6) << "the scene's distance";
        EXPECT_NEAR(after[3], before[3], 1e-6) << "heading";
        EXPECT_NEAR(after[4], before[4], 1e-6) << "pitch";
    }
}

// Which screen overlays stand on the globe.
struct OverlaysOnGlobe {
    bool profile, safeArea, ball, rose;
    bool operator==(const OverlaysOnGlobe& o) const {
        return profile == o.profile && safeArea == o.safeArea && ball == o.ball && rose == o.rose;
    }
};
std::ostream& operator<<(std::ostream& out, const OverlaysOnGlobe& o) {
    return out << "profile " << o.profile << ", safe area " << o.safeArea << ", ball " << o.ball << ", rose " << o.rose;
}
OverlaysOnGlobe overlaysOnGlobe() {
    int width = 0, height = 0;
    return {elevationProfilePixels() != nullptr, safeAreaPixels(&width, &height) != nullptr,
            overlayModel(1) != nullptr && overlayModel(2) != nullptr, overlayModel(0) != nullptr};
}

// Every screen overlay is on: each frame of the editor's view over the camera
// track shows all four; the object picker takes away all but the safe area and
// brings them back when it closes; the program's ending takes every one away;
// the saved picture of the view shows all but the safe area.
TEST_F(ShellProgramGlobeServices, ScreenOverlaysShowWhereTheirRowsSay) {
    ProjectHeader& h = projectHeader;
    h.compassRoseKind = 1, h.compassRoseX = 85, h.compassRoseY = 80, h.compassRoseSize = 40;
    h.navigationBallKind = 1, h.navigationBallX = 12, h.navigationBallY = 80, h.navigationBallSize = 40;
    elevationProfileType(h) = 1;
    programSettings.showSafeArea = 1;
    ASSERT_NE(editorScene().renderFrameAt, nullptr);
    ASSERT_NE(catalogueShell().setOverlayObjectsShown, nullptr);
    ASSERT_NE(shellServices.removeOverlays, nullptr);
    const OverlaysOnGlobe all{true, true, true, true}, none{false, false, false, false};
    {
        const FrameViewRequest cameraTrack(FrameView::CameraTrack);   // the safe area frames the camera's view
        editorScene().renderFrameAt(0, 0);
        EXPECT_EQ(overlaysOnGlobe(), all) << "a frame";
        catalogueShell().setOverlayObjectsShown(false);
        EXPECT_EQ(overlaysOnGlobe(), (OverlaysOnGlobe{false, true, false, false})) << "the picker open";
        catalogueShell().setOverlayObjectsShown(true);
        EXPECT_EQ(overlaysOnGlobe(), all) << "the picker closed";
        shellServices.removeOverlays();
        EXPECT_EQ(overlaysOnGlobe(), none) << "the program ending";
    }
    const std::filesystem::path picture = home_ / "view.bmp";
    saveMapImage(utf8ToUtf16(picture.string()).c_str(), int(ExportImageType::Bmp));
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_EQ(overlaysOnGlobe(), (OverlaysOnGlobe{true, false, true, true})) << "the saved picture";
    shellServices.removeOverlays();
    h.compassRoseKind = 0, h.navigationBallKind = 0;
    elevationProfileType(h) = 0;
    programSettings.showSafeArea = 0;
}

// Clicks a button of the codec chooser once it is open (the program's loop
// waits in the dialog meanwhile): 0 Ok, 1 Cancel. The dialog is listed as
// open before it is placed; the click waits for its Cancel button (100 Ok,
// 101 Cancel, added last), when it stands where it is taken. A loaded
// machine gets three minutes.
void answerChooser(Window main, int button, std::atomic<bool>* answered) {
    TestDisplay td;
    const DialogFrame* f = nullptr;
    const auto built = [&] {
        f = openDialogOfKind("codec chooser");
        return f && f->controls() && findControl(f->controls(), 101) >= 0;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!built() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!built()) return;
    const int x = f->x() + (button == 0 ? 230 : 324) + 40, y = f->y() + 121 + 12;
    td.moveTo(main, x, y);
    td.button(1, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    td.button(1, false);
    *answered = true;
}

TEST_F(ShellProgramGlobeServices, AviCodecChosenInTheProgramsChooserReachesTheFile) {
    const std::vector<std::string> encoders = listAviEncoders();
    ASSERT_NE(std::find(encoders.begin(), encoders.end(), "mpeg4"), encoders.end());
    const std::filesystem::path movie = home_ / "chosen.avi";
    const std::u16string path = utf8ToUtf16(movie.string());
    std::vector<uint8_t> frame(size_t(64) * 48 * 3, 0x80);

    // Ok: the chooser's first offer (MPEG-4) is the movie's codec.
    std::atomic<bool> answered{false};
    std::thread ok(answerChooser, xid_, 0, &answered);
    const bool opened = aviOpen(path.c_str(), 64, 48, 24, 25, mainWindow, 1);
    ok.join();
    ASSERT_TRUE(answered) << "the codec chooser did not open";
    ASSERT_TRUE(opened) << aviLastError();
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(aviAddFrame(frame.data()));
    ASSERT_TRUE(aviClose());
    const MovieProbe probe = probeMovie(movie);
    const auto* video = probe.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->at("codec_name"), "mpeg4");
    EXPECT_EQ(video->at("nb_read_packets"), "5");
    EXPECT_EQ(probe.format.at("format_name"), "avi");

    // Cancel: no movie, the user's abort reported.
    std::filesystem::remove(movie);
    answered = false;
    std::thread cancel(answerChooser, xid_, 1, &answered);
    EXPECT_FALSE(aviOpen(path.c_str(), 64, 48, 24, 25, mainWindow, 1));
    cancel.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(aviLastError(), AVIERR_USERABORT);
    EXPECT_FALSE(std::filesystem::exists(movie));
}

}  // namespace
