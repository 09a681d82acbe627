// Start-up pieces without a display: the window rectangle kept on the
// screen, the exit codes, and crash recovery through the command harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "files/project_file.h"
#include "app/commands/commands_push.h"
#include "app/shell_harness.h"
#include "export/export_run.h"
#include "editor/layout.h"
#include "project/header_fields.h"
#include "platform/edition.h"
#include "platform/platform.h"

namespace {

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

// ---- Window rectangle and exit codes --------------------------------------------------------

TEST(ShellStartUp, WindowRectangleLiesOnTheScreen) {
    // The rectangles are left, top, width and height, and each axis is judged on its own. In the
    // first screen row x = 1920 equals the width and goes to 0 while y = 100 stays. With the
    // screen at left -1024 and 3000 wide, the right edge is -1024 + 3000 = 1976, so x = 2500 goes
    // to -1024, not to 0, while -1000 is kept although negative.
    struct Row {
        int32_t in[4];
        int32_t screen[4];   // left, top, width, height
        int32_t out[4];
    } rows[] = {
        {{kNoSavedPosition, kNoSavedPosition, 1024, 720}, {0, 0, 1920, 1080},
         {kNoSavedPosition, kNoSavedPosition, 1024, 720}},                              // never placed
        {{1920, 100, 1200, 800}, {0, 0, 1920, 1080}, {0, 100, 1200, 800}},              // x at the width
        {{1919, 1079, 1200, 800}, {0, 0, 1920, 1080}, {1919, 1079, 1200, 800}},         // last pixel kept
        {{-5, -5, 1200, 800}, {0, 0, 1920, 1080}, {0, 0, 1200, 800}},
        {{100, 100, 65536, 65536}, {0, 0, 1920, 1080}, {100, 100, 1920, 1080}},         // huge size
        {{100, 100, 10, 10}, {0, 0, 1920, 1080}, {100, 100, 1024, 720}},                // tiny size
        {{2500, 10, 1024, 720}, {-1024, 0, 3000, 1080}, {-1024, 10, 1024, 720}},        // past vx + vw
        {{-1000, 10, 1024, 720}, {-1024, 0, 3000, 1080}, {-1000, 10, 1024, 720}},
    };
    // fitWindowRect changes its argument in place, so it gets a copy and the row's input stays
    // intact for the failure message.
    for (const Row& r : rows) {
        int32_t rect[4] = {r.in[0], r.in[1], r.in[2], r.in[3]};
        fitWindowRect(rect, r.screen[0], r.screen[1], r.screen[2], r.screen[3]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rect[k], r.out[k]) << r.in[0] << " " << r.in[1] << " field " << k;
    }
}

TEST(ShellStartUp, FailuresExitWithTheFatalCode) {
    // Running up to Count takes in a status added later: it must exit with the fatal code unless
    // it is also named as normal here.
    for (int s = 0; s < int(StartUpStatus::Count); ++s) {
        const auto status = StartUpStatus(s);
        const bool normal = status == StartUpStatus::Ok || status == StartUpStatus::StartScreenClosed;
        EXPECT_EQ(startUpExitCode(status), normal ? 0 : kFatalExitCode) << s;
    }
}

// ---- Crash recovery ---------------------------------------------------------------------------

std::vector<uint8_t> projectBytes() {
    // serializeProject is given only a pointer, so the buffer must already have the full size.
    // Both calls go by the current global project, which must not change between them.
    std::vector<uint8_t> bytes(projectFileSize());
    serializeProject(bytes.data());
    return bytes;
}

// The project is backed up, wiped, recovered through start-up, saved and loaded again. The backup
// must outlive the recovery and go only once the save has succeeded, or a second crash in between
// would lose the work.
TEST(ShellRecovery, BackupLoadsAsLastSavePointAndGoesOnlyWithTheSave) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kst_shell_recovery_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "projects");
    // The data directory is redirected before the harness is made and before the backup is
    // written, so the test's files land in its own folder.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    ShellHarness h;
    insertWaypoint(0, 7.0, 45.0, 0);
    appendWaypoint(8.0, 46.0, 0, 0, 0);
    projectHeader.videoWidth = 1280;
    ASSERT_EQ(writeProjectBackup(), 0);
    // The tracks are emptied so that the two waypoints counted after start-up can only come from
    // the backup.
    resetTracks();
    resetProjectDefaults();
    // Recovery keeps the folder of the last project path and replaces the file name: old.prj here
    // becomes LastSavePoint.prj in the same folder.
    const std::string folder = (home / "projects").string();
    utf8ToUtf16(folder + "/old.prj", programSettings.projectPath, kSettingsPathCapacity);

    h.answers = {1};   // Yes: load the backup
    ASSERT_EQ(startGraphicsAndProject(), StartUpStatus::Ok);
    mainLoopRunning() = 0;
    EXPECT_EQ(h.count("messageRequester"), 1);
    EXPECT_EQ(trackCount(0), 2);
    EXPECT_EQ(projectHeader.videoWidth, 1280);
    // Recovered work counts as unsaved although it was just loaded, since no project file of the
    // user's holds it yet.
    EXPECT_EQ(projectModified, 1);
    EXPECT_EQ(utf16ToUtf8(programSettings.projectPath), folder + "/LastSavePoint.prj");
    EXPECT_EQ(projectBackupExists(), 1) << "the backup stays until the recovered work is saved";
    const std::vector<uint8_t> recovered = projectBytes();

    // The current table is copied and only the picker replaced, so the save runs through the other
    // services as they were. The picker leaves the path buffer untouched.
    ProjectFileServices files = projectFileServices();
    files.pickFile = [](int, int, char16_t*, size_t) { return true; };   // the proposed name, taken
    setProjectFileServices(files);
    ASSERT_EQ(saveProjectAs(), 0);
    setProjectFileServices(ProjectFileServices());
    EXPECT_EQ(projectBackupExists(), 0);
    EXPECT_TRUE(std::filesystem::exists(home / "projects" / "LastSavePoint.prj"));

    // The project in memory is cleared again, so the byte comparison below tests what the saved
    // file holds and not what was left in memory.
    resetTracks();
    resetProjectDefaults();
    ASSERT_EQ(loadProject(programSettings.projectPath, 0), 0);
    EXPECT_EQ(projectBytes(), recovered);
    std::filesystem::remove_all(home);
}

// ---- Graphics quality -----------------------------------------------------------------------------

// The globe's graphics quality as the export's table applies it, recorded.
void fakeGraphicsQuality(void (*apply)(int choice)) {
    // The table is read, changed in one entry and written back, which keeps the other export
    // services. It is global, so a test that calls this has to put the default table back. The
    // parameter is a plain function pointer: a lambda passed here cannot capture, and the callers
    // reach their state through statics.
    ExportServices s = exportServices();
    s.applyGraphicsQuality = apply;
    setExportServices(s);
}

// The globe is made at the high level; once the graphics are up the settings'
// choice replaces it, before the 3D view is placed and before any map layer.
TEST(ShellStartUp, TheSettingsGraphicsQualityIsAppliedOnceTheGraphicsAreUp) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("kst_shell_quality_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    static std::vector<int> applied;
    for (int choice : {0, 1, 2}) {
        SCOPED_TRACE(choice);
        ShellHarness h;
        static ShellHarness* harness;
        // The static outlives each pass's harness, so it is pointed at the new one before any
        // callback can run.
        harness = &h;
        applied.clear();
        static bool placedAtQuality;
        // A static is initialised only once, so the flag is cleared by assignment on each pass.
        placedAtQuality = false;
        fakeGraphicsQuality([](int c) {
            applied.push_back(c);
            harness->log("applyGraphicsQuality");
            // The flag stays set once the view was found placed at any application of the quality,
            // even if further calls follow.
            placedAtQuality = placedAtQuality || ShellHarness::viewPlaced();
        });
        h.watchRepaint();
        ProjectFileServices files{};
        files.setupMapLayers = [] { harness->log("setupMapLayers"); };
        setProjectFileServices(files);
        programSettings.previewQuality = choice;
        // The two settings always differ: choices 0, 1 and 2 give 1, 2 and 0 for the output.
        // Start-up reading the wrong one would fail the check on the first value applied.
        programSettings.outputQuality = (choice + 1) % 3;   // the export's choice is not the view's
        ASSERT_EQ(startGraphicsAndProject(), StartUpStatus::Ok);
        h.noteRepaint();
        mainLoopRunning() = 0;
        ASSERT_FALSE(applied.empty());
        EXPECT_EQ(applied.front(), choice);
        const int at = h.indexOf("applyGraphicsQuality");
        EXPECT_GE(at, 0);
        EXPECT_FALSE(placedAtQuality) << "the view placed before the quality";
        EXPECT_TRUE(ShellHarness::viewPlaced());
        EXPECT_GT(h.indexOf("repaintEditor"), at);
        EXPECT_GT(h.indexOf("setupMapLayers"), at) << "the map layers set up before the quality";
        // The tables are global and their callbacks log to this pass's harness, which is destroyed
        // at the end of the pass.
        pushServices = PushServices{};
        setExportServices(ExportServices{});
        setProjectFileServices(ProjectFileServices());
    }
    std::filesystem::remove_all(home);
}

// ---- The new-project reset ---------------------------------------------------------------------

// What the camera found when it was placed, for the order of the New command's steps.
struct AtCamera {
    // Each camera call overwrites the whole record, so the checks see the state at the last
    // placement.
    int32_t size3d, zoomCorrection;
    uint8_t atmosphere;
} atCamera{};

// The replaced services write their names to the harness's log, and the expected order is then
// looked up in it. Both kinds of reset run, because start-up must leave out some of the command's
// steps.
TEST(ShellNewProject, TheNewCommandsStepsComeAtTheirPoints) {
    for (bool command : {false, true}) {
        SCOPED_TRACE(command ? "the New command" : "start-up");
        ShellHarness h;
        static ShellHarness* harness;
        harness = &h;
        ProjectFileServices files{};
        files.removeMapLayers = [] { harness->log("removeMapLayers"); };
        files.setupMapLayers = [] { harness->log("setupMapLayers"); };
        setProjectFileServices(files);
        shellServices.computeScreenLayout = [](int w, int hgt) {
            harness->log("computeScreenLayout");
            // This step still does its work after logging, unlike the neighbouring replacements,
            // which only log.
            computeScreenLayout(w, hgt);
        };
        shellServices.layoutControls = [] { harness->log("layoutControls"); };
        shellServices.updateSunForTime = [](int, double) { harness->log("updateSunForTime"); };
        GlobeViewServices view = globeViewServices();
        view.setCameraViewpoint = [](const double*, int) {
            harness->log("setCameraViewpoint");
            const ProjectHeader& p = projectHeader;
            atCamera = {p.globalSizes[0], p.cameraZoomCorrection, atmosphereEffect(p)};
        };
        setGlobeViewServices(view);
        fakeGraphicsQuality([](int) { harness->log("applyGraphicsQuality"); });
        projectHeader.flatMapMode = 1, projectHeader.easyAssist = 1;
        // The effect is switched on beforehand, so a 0 seen by the camera must have been written
        // during the reset.
        atmosphereEffect(projectHeader) = 1;
        // Entries from the setup are dropped, so every index found below belongs to the reset.
        h.calls.clear();
        h.watchRepaint();

        resetToNewProject(command);
        h.noteRepaint();
        const char* const order[] = {"removeMapLayers",    "setupMapLayers",   "computeScreenLayout",
                                     "layoutControls",     "setCameraViewpoint", "updateSunForTime",
                                     "applyGraphicsQuality", "repaintEditor"};
        int at = 0;
        for (const char* step : order) {
            // These two steps belong to the New command alone; at start-up they must not appear in
            // the log at all.
            const bool own = std::string(step) == "setupMapLayers" || std::string(step) == "applyGraphicsQuality";
            if (own && !command) {
                EXPECT_FALSE(h.called(step)) << step;
                continue;
            }
            // The search begins at the previous step's position, so an earlier occurrence of a
            // repeated step does not count. Taking the maximum afterwards keeps the position when
            // a step is missing, and the remaining steps are still checked from there.
            const int next = h.indexOf(step, at);
            EXPECT_GE(next, at) << step << " out of order";
            at = std::max(at, next);
        }
        const ProjectHeader& p = projectHeader;
        if (command) {
            EXPECT_EQ(atCamera.size3d, 150) << "easy assist's size before the camera";
            EXPECT_EQ(atCamera.atmosphere, 0) << "a flat map's atmosphere off before the camera";
            // Together with the next check this pins the order: the camera must not yet see 500,
            // but the finished reset must have it.
            EXPECT_NE(atCamera.zoomCorrection, 500) << "the zoom correction after the camera";
            EXPECT_EQ(p.cameraZoomCorrection, 500);
            EXPECT_EQ(p.globalSizes[1], 10);
            EXPECT_EQ(p.globalSizes[2], 100);
            EXPECT_EQ(p.layerSelection3752[1][0], 0);
        } else {
            EXPECT_NE(p.cameraZoomCorrection, 500) << "start-up leaves the defaults";
        }
        // The reset keeps the flat map mode that was set before it, in both cases.
        EXPECT_EQ(p.flatMapMode, 1);
        pushServices = PushServices{};
        setExportServices(ExportServices{});
        setProjectFileServices(ProjectFileServices());
        // The header and the scale are global, so they are put back for the next pass and for
        // later tests.
        projectHeader.flatMapMode = 0, projectHeader.easyAssist = 0;
        altitudeScale = 1.0;
    }
}

}  // namespace
