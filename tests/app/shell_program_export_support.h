// The export run driven from the running program for the program tests: the
// file chooser and the output dialog answered, a short route with its stage,
// the movie exported through "Export video" (416) and decoded, and frames
// posed again as the run posed them. Include after shell_program_fixture.h.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <osg/Camera>
#include <osgViewer/View>

#include "animation/animation.h"
#include "app/commands/commands_push.h"
#include "export/export_run.h"
#include "export/frame_composition.h"
#include "files/message_boxes.h"
#include "files/settings.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/frame_view.h"
#include "project/project.h"
#include "tests/export/movie_check.h"

namespace kst_export_test {

inline std::filesystem::path chosenMovie;
inline int chooserCalls = 0;
inline std::u16string lastMessage;
// The file chooser answers with the test's file.
inline int chooseMovie(char16_t* path, const char16_t*, int type, int*) {
    ++chooserCalls;
    if (type != kPickFileSave) return 0;
    copyText16(path, kFileNameUnits, programPath(chosenMovie).c_str());
    return 1;
}

// The still's file chooser answers with `chosenStill` and the PNG filter (the
// third of the chooser's filters).
inline std::filesystem::path chosenStill;
inline int chooseStill(char16_t* path, const char16_t*, int type, int* filterIndex) {
    if (type != kPickFileSave) return 0;
    copyText16(path, kFileNameUnits, programPath(chosenStill).c_str());
    if (filterIndex) *filterIndex = 3;
    return 1;
}

// The output dialog confirmed as it stands (its own test drives it): the stored format.
inline int outputDialogCalls = 0;
inline int confirmOutput(int, int, int) {
    ++outputDialogCalls;
    return 0;
}

// The program's message box answers at once and keeps the text in lastMessage.
inline void recordMessages() {
    MessageBoxServices boxes = messageBoxServices();
    boxes.messageRequester = [](const char16_t* text, int) {
        lastMessage = text ? text : u"";
        return 1;
    };
    setMessageBoxServices(boxes);
}

// A route through `places` (longitude, latitude) started as the place entry
// starts a route (its first waypoint with a route-line slot of its own, so
// that the travelled line has its styles), one stage of `frames` frames,
// exported as a progressive MP4 of width x height with square pixels.
inline void startRouteThrough(const std::vector<std::pair<double, double>>& places, int width, int height,
                              int frames) {
    freeAllTrackRecords();
    resetTracks();
    ProjectHeader& h = projectHeader;
    h.currentSlot = 0;
    h.routeInUse[0] = 0;
    startRouteAt(places.front().first, places.front().second);
    giveNewRouteItsLine(false);
    for (size_t i = 1; i < places.size(); ++i) ASSERT_EQ(appendWaypoint(places[i].first, places[i].second, 0, 0, 0), 1);
    h.stageCount[0] = 1;
    h.stageStart[0][0] = 0, h.stageStart[0][1] = int16_t(places.size() - 1);
    h.stageDuration[0][0] = int16_t(frames);
    h.frameRate = 25.0;
    h.videoWidth = width, h.videoHeight = height;
    h.pixelAspect = 0, h.fieldOrder = 0;
    applyRouteStages();
    recalculateAllTracks();
    programSettings.videoOutputFormat = 7;   // MP4
    programSettings.deinterlaceAllowed = 0;
}

// The short route of the export tests: 7.6 E 47.6 N to 8.4 E 49.0 N.
inline void startShortRoute(int width, int height, int frames = 6) {
    startRouteThrough({{7.6, 47.6}, {8.4, 49.0}}, width, height, frames);
}

// Export video (416) into the chosen file; the movie's frames (R, G, B, top
// row first), the movie kept in the build for the eye as `keptName`.
inline std::vector<std::vector<uint8_t>> exportAndDecode(const char* keptName, int width, int height) {
    dispatchCommand(416);
    if (!std::filesystem::exists(chosenMovie)) return {};
    const char* bin = std::getenv("KST_BINARY_DIR");
    std::filesystem::copy_file(chosenMovie, std::filesystem::path(bin ? bin : ".") / keptName,
                               std::filesystem::copy_options::overwrite_existing);
    return decodeFrames(chosenMovie, "rgb24", width, height);
}

// The given frames posed again as the export run posed them and drawn at the
// movie's size and pixel aspect; check(k, camera) sees the camera that drew frame k.
template <class Check>
void forPosedFrames(std::initializer_list<int> frames, int width, int height, Check check) {
    const FrameViewRequest cameraTrack(FrameView::CameraTrack);   // as the run: the frames show the camera track
    beginExportRender();
    float ratio = 1.0f;
    if (pixelAspectRatioOf(int(projectHeader.pixelAspect), &ratio)) KST::theEarth->setPixelAspectRatio(ratio);
    sequenceRenderActive() = 1;
    cameraViewRendering = 1;
    std::vector<uint8_t> scratch(size_t(width) * height * 3);
    for (const int k : frames) {
        renderFrameAt(2 * k, 0);
        KST::renderFrameWithCamera(scratch.data(), width, height, 0, 0, true);
        check(k, *KST::theEarth->mainView->getCamera());
    }
    cameraViewRendering = 0;
    sequenceRenderActive() = 0;
    endOffscreenRender();
}

// The first, middle and last frames posed again.
template <class Check>
void forCheckedFrames(int frames, int width, int height, Check check) {
    forPosedFrames({0, frames / 2, frames - 1}, width, height, check);
}

}  // namespace kst_export_test
