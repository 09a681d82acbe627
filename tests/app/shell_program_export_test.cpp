// The export and the realtime preview from the running program: a route started on the globe through
// the editor's waypoint list, its camera track made, and the "Export video"
// button (416) writes an H.264 MP4 of every frame through the real export run
// into the file chosen; without camera keys the button only tells so.
// Before the fixture: it brings in X11's macros.
#include <thread>

#include <osgViewer/CompositeViewer>

#include "dialogs/realtime_preview.h"
#include "globe/earth.h"
#include "platform/global_lock.h"

#include "tests/app/shell_program_fixture.h"

#include "animation/animation.h"
#include "app/commands_push.h"
#include "editor/route_objects.h"
#include "export/export_run.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/project.h"
#include "tests/export/movie_check.h"

namespace {

using ShellProgramExport = kst_program_test::ShellProgram;

std::filesystem::path chosenMovie;
int chooserCalls = 0;
std::u16string lastMessage;
// The file chooser answers with the test's file.
int chooseMovie(char16_t* path, const char16_t*, int type, int*) {
    ++chooserCalls;
    if (type != kPickFileSave) return 0;
    copyText16(path, kFileNameUnits, programPath(chosenMovie).c_str());
    return 1;
}

// The output dialog confirmed as it stands (its own test drives it): the stored format.
int outputDialogCalls = 0;
int confirmOutput(int, int, int) {
    ++outputDialogCalls;
    return 0;
}

int recordMessage(const char16_t* text, int, int, int) {
    lastMessage = text ? text : u"";
    return 1;
}

TEST_F(ShellProgramExport, ExportButtonWritesTheMovieThroughTheExportRun) {
    ASSERT_NE(pushServices.exporters[7], nullptr) << "the push buttons reach the export run";
    ASSERT_NE(pushServices.addWaypointList, nullptr);
    chosenMovie = home_ / "trip.mp4";
    chooserCalls = 0;
    pushServices.pickFile = chooseMovie;
    ASSERT_NE(pushServices.videoOutput, nullptr) << "the export asks for the output format";
    pushServices.videoOutput = confirmOutput;
    outputDialogCalls = 0;
    shellDialogs.messageRequester = recordMessage;

    // A short route: started with the editor's waypoint list, one stage of 6 frames.
    freeAllTrackRecords();
    resetTracks();
    ProjectHeader& h = projectHeader;
    h.currentSlot = 0;
    h.routeInUse[0] = 0;
    pushServices.addWaypointList(nullptr, 0, 7.6, 47.6, 0, 1);
    ASSERT_NE(currentRouteObject(), nullptr);
    ASSERT_EQ(appendWaypoint(8.4, 49.0, 0, 0, 0), 1);
    h.stageCount[0] = 1;
    h.stageStart[0][0] = 0, h.stageStart[0][1] = 1;
    h.stageDuration[0][0] = 6;
    h.frameRate = 25.0;
    h.videoWidth = 160, h.videoHeight = 96;
    h.pixelAspect = 0, h.fieldOrder = 0;
    applyRouteStages();
    recalculateAllTracks();
    programSettings.videoOutputFormat = 7;   // MP4
    programSettings.deinterlaceAllowed = 0;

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
    shellServices.generateCameraTrack();
    ASSERT_GT(cameraKeyCount(), 0);
    const int frames = totalAnimationFrames();
    ASSERT_GT(frames, 0);
    ASSERT_LE(frames, 20) << "a short export";
    dispatchCommand(416);
    EXPECT_EQ(outputDialogCalls, 1);
    EXPECT_EQ(chooserCalls, 1);
    ASSERT_TRUE(std::filesystem::exists(chosenMovie)) << "no movie written";
    EXPECT_EQ(lastExportRunReport().errorTextId, 0);
    EXPECT_EQ(lastExportRunReport().framesWritten, frames);
    const MovieProbe probe = probeMovie(chosenMovie);
    const auto* video = probe.stream("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->at("codec_name"), "h264");
    EXPECT_EQ(video->at("width"), "160");
    EXPECT_EQ(video->at("height"), "96");
    EXPECT_EQ(video->at("nb_read_packets"), std::to_string(frames));
    // The program goes on afterwards.
    settle(200);
    EXPECT_NE(mainWindow, nullptr);
}

// The realtime preview's playback renders on its own thread: the 3D view's
// context is handed over, fields are posed and drawn there, and taken back.
TEST_F(ShellProgramExport, PreviewPlaybackRendersOnItsOwnThread) {
    const RealtimePreviewHooks& k = realtimePreviewHooks;
    ASSERT_NE(k.renderFrameAt, nullptr);
    ASSERT_NE(k.renderFrameWithCamera, nullptr);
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
            k.renderFrameAt(field, 0);
            k.renderFrameWithCamera();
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
    shellServices.invalidatePreview();
    settle(300);
    EXPECT_GT(frameNumber(), played);
}

}  // namespace
