// timeline_fixture.h: a main window in memory (back buffer and background,
// no native window) with the timeline row's controls, a route whose length is
// one stage duration, and recording fakes of the services the timeline, the
// key strip and the mini-map reach.
#pragma once

#include "editor/editor_scene.h"
#include "editor/key_strip.h"
#include "editor/layout.h"
#include "editor/minimap.h"
#include "editor/preview.h"
#include "editor/scene_edit_services.h"
#include "editor/timeline.h"
#include "files/message_boxes.h"
#include "files/settings.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "project/fakes.h"
#include "project/globe_view.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "undo/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace timeline_test {

// Lets timeline code run without a display and records what it asks of its surroundings.
// installTimelineFakes fills the global service tables with lambdas that hold no state; they write
// to the one log behind tlog(), which tests read back and also use to steer answers such as
// viewpoint or failAllocations. TimelineFixture adds pixel buffers, a control list and a layout
// built from the same constants, and publishes them through global pointers. SetUp does this
// before each test body, and TearDown clears those pointers before it frees the list.
constexpr int32_t kWindowW = 1280, kWindowH = 900;
// The timeline area: tw - 95 = 500, so the bar is (32, 598, 500, 8).
constexpr int32_t kTx = 20, kTy = 600, kTw = 595;
// kBarW is written out, not derived from kTw, so a new kTw needs this value changed by hand to
// stay at kTw - 95.
constexpr int32_t kBarX = kTx + 12, kBarY = kTy - 2, kBarW = 500;

// What the fakes saw, in order.
struct TimelineLog {
    std::vector<std::string> calls;
    std::vector<int32_t> renderedFrames;      // currentFrame at each preview render
    std::vector<int32_t> renderedAsOutput;    // fullRenderActive at each preview render
    std::vector<int32_t> thumbnailFrames;     // frame of each key picture rendered
    std::vector<int32_t> thumbnailModes;
    std::vector<std::vector<double>> poses;   // setCameraViewpoint
    std::vector<std::pair<double, double>> flights;   // startCameraFlight longitude, latitude
    std::vector<float> progress;
    double viewpoint[6] = {};                 // what getCameraViewpoint answers
    bool copyHoldsCameraKey = false;
    int failAllocations = 0;                  // the next n picture allocations fail
    // Matches the whole string, so an entry that carries a size, such as "beginOffscreen 64x36",
    // is counted only when the size is given too.
    int count(const std::string& name) const {
        int n = 0;
        for (const std::string& c : calls) n += c == name;
        return n;
    }
};
// A static local of an inline function is one object for the whole program, so the fakes and every
// test source that includes this header share the same log.
inline TimelineLog& tlog() {
    static TimelineLog log;
    return log;
}

// Clears the log first, then replaces the tables. Call it after installFakeServices, as SetUp
// does, because the project table below is built on whatever is installed at that moment.
inline void installTimelineFakes() {
    tlog() = TimelineLog{};
    EditorScene scene{};
    // Ignores its arguments and reads the globals instead, so the log shows the state at the
    // moment of the render even if the caller restores it afterwards.
    scene.renderFrameAt = [](int32_t, int32_t) {
        tlog().calls.push_back("render");
        tlog().renderedFrames.push_back(currentFrame);
        tlog().renderedAsOutput.push_back(fullRenderActive);
    };
    scene.beginOffscreenRender = [](int32_t w, int32_t h) {
        tlog().calls.push_back("beginOffscreen " + std::to_string(w) + "x" + std::to_string(h));
    };
    scene.renderKeyThumbnail = [](int32_t frame, uint8_t* buffer, int32_t w, int32_t h, int32_t mode) {
        tlog().thumbnailFrames.push_back(frame);
        tlog().thumbnailModes.push_back(mode);
        // Writes bytes 0 and 3 of each four-byte pixel and leaves the other two alone. Byte 0
        // keeps only the low eight bits of the frame: frame 300 is stored as 44.
        for (int32_t i = 0; i < w * h; ++i) buffer[4 * i] = uint8_t(frame), buffer[4 * i + 3] = 255;
    };
    scene.endOffscreenRender = [] { tlog().calls.push_back("endOffscreen"); };
    setEditorScene(scene);
    SceneEditServices edit{};
    edit.redrawWindowNow = [] { tlog().calls.push_back("redrawWindowNow"); };
    edit.startCameraFlight = [](int, double lon, double lat) { tlog().flights.emplace_back(lon, lat); };
    setSceneEditServices(edit);
    // Starts from a copy of the installed table so that its other entries survive; the tables
    // built from {} leave the entries not set here empty.
    ProjectServices project = projectServices();
    project.regenerateCameraTrack = [] { tlog().calls.push_back("generateCameraTrack"); };
    setProjectServices(project);
    GlobeViewServices view{};
    view.getCameraViewpoint = [](double v[6]) {
        for (int i = 0; i < 6; ++i) v[i] = tlog().viewpoint[i];
        return true;
    };
    // Copies the six values into a vector, since the caller's array need not outlive the call.
    view.setCameraViewpoint = [](const double p[6], int) { tlog().poses.emplace_back(p, p + 6); };
    setGlobeViewServices(view);
    TimelineServices t{};
    t.markCameraRangeStale = [] { tlog().calls.push_back("cameraRangeStale"); };
    t.refreshCameraPanel = [] { tlog().calls.push_back("refreshCameraPanel"); };
    t.attributeCopyHoldsCameraKey = [] { return tlog().copyHoldsCameraKey; };
    // Counts failAllocations down to zero and then succeeds again, so a test can make the first n
    // requests fail and the later ones work. The memory comes from malloc and is not initialised.
    t.allocateKeyThumbnail = []() -> KeyThumbnail* {
        if (tlog().failAllocations > 0) {
            --tlog().failAllocations;
            return nullptr;
        }
        return static_cast<KeyThumbnail*>(std::malloc(sizeof(KeyThumbnail)));
    };
    setTimelineServices(t);
    MessageBoxServices boxes{};
    boxes.openProgressBox = [](const char16_t*, int) {
        tlog().calls.push_back("openProgress");
        return 0;
    };
    boxes.updateProgressBox = [](double p) {
        tlog().progress.push_back(float(p));
        return 0;
    };
    boxes.closeProgressBox = [](int) { tlog().calls.push_back("closeProgress"); };
    setMessageBoxServices(boxes);
}

// Puts empty tables back. The log is left as it is; the next installTimelineFakes clears it.
inline void removeTimelineFakes() {
    setEditorScene(EditorScene{});
    setSceneEditServices(SceneEditServices{});
    setGlobeViewServices(GlobeViewServices{});
    setTimelineServices(TimelineServices{});
    setMessageBoxServices(MessageBoxServices{});
}

// The controls of the timeline row, the key strip band and the navigation band.
inline ControlList* newTimelineControls() {
    // Room for 64 controls; 29 are added here: the bar, the label, the scroll bar, 16 listed
    // buttons and ids 200 to 209.
    ControlList* list = createControlList(64);
    addDragArea(list, kBarX, kBarY, kBarW, 8, 0, kTimelineBarId, scrubTimeline, scrubTimelineRebuilding,
                scrubTimelineCopy);
    addLabel(list, kTx + kTw - 69, kTy - 4, 50, 16, 0x400, kTimeLabelId);
    addScrollBar(list, kTx + 10, kTy + 179, 600, 10, 0, kKeyStripScrollBarId, 0, 0, 600, 12, 0, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr);
    // Must run before the buttons are added: it shows what the list holds so far, which is the
    // bar, the label and the scroll bar.
    for (int32_t i = 0; i < list->count; ++i) list->items[i].visible = 1;
    // The buttons stay hidden: their state is read from the flags, nothing is drawn.
    const uint32_t buttons[] = {390, 391, 392, 393, 394, 395, 396, 464, 214, 220, 222, 223, 224, 229, 230, 231};
    for (uint32_t id : buttons) addButton(list, 0, 0, 28, 24, 0, id, nullptr, nullptr, nullptr, nullptr);
    for (uint32_t id = 200; id <= 209; ++id) addButton(list, 0, 0, 28, 24, 0, id, nullptr, nullptr, nullptr, nullptr);
    return list;
}

// An id that is not in the list also gives false, so a false answer alone does not prove that the
// control exists.
inline bool controlDisabled(const ControlList* list, uint32_t id) {
    const int32_t i = findControl(list, id);
    return i >= 0 && (list->items[i].flags & kControlDisabled) != 0;
}
// Answers -2 for an id that is not in the list.
inline int32_t controlTooltip(const ControlList* list, uint32_t id) {
    const int32_t i = findControl(list, id);
    return i >= 0 ? list->items[i].tooltip : -2;
}

// A main window in memory: every draw lands in `back`; nothing is shown.
struct TimelineFixture : ::testing::Test {
    std::vector<uint32_t> back, ground;
    GuiWindow window{};
    ControlList* list = nullptr;

    void SetUp() override {
        installFakeServices();
        resetProjectForTest();
        installTimelineFakes();
        back.assign(size_t(kWindowW) * kWindowH, 0x00102030);
        // Starts equal to the back buffer, so restoring a patch of background gives the same
        // colour as the untouched window.
        ground = back;
        window.width = kWindowW, window.height = kWindowH, window.stride = kWindowW;
        // The window borrows the vectors' storage, so neither vector may be resized while the
        // window is in use.
        window.backBuffer = back.data();
        window.background = ground.data();
        window.maskColour[0] = window.maskColour[1] = window.maskColour[2] = 255;
        window.pressedControl = -1;
        mainWindowRecord.mainWindow = &window;
        screenLayout = ScreenLayout{};
        screenLayout.windowWidth = kWindowW, screenLayout.windowHeight = kWindowH;
        screenLayout.timelineArea = TimelineArea{kTx, kTy, kTw, 200};
        screenLayout.bottomBar = LayoutRect{0, kWindowH - 38, 620, 38};   // strip width 600
        list = newTimelineControls();
        editorControlList = list;
        currentFrame = 0;
        previewFrameDrawn = 1;
        programSettings.previewCalculation = 2;
        programSettings.calculationMode = 0;
        undoDepth = 0;
    }
    void TearDown() override {
        // The global pointers go first, so that nothing can reach the list or the window through
        // them once the list is freed.
        editorControlList = nullptr;
        mainWindowRecord.mainWindow = nullptr;
        freeControlList(list);
        removeTimelineFakes();
        resetProjectForTest();
    }
    // Drops the top byte, so comparisons see the colour alone. The coordinates are not checked and
    // must lie inside the window.
    uint32_t pixel(int32_t x, int32_t y) const { return back[size_t(y) * kWindowW + x] & 0xFFFFFF; }

    // Route 0 of two points over one stage of `frames` frames (the animation's length).
    static void makeAnimation(int16_t frames) {
        // The route must exist and its duration must be set before applyRouteStages takes them
        // over.
        makeRoute(0, {{0, 0}, {10, 0}});
        projectHeader.currentSlot = 0;
        projectHeader.stageDuration[0][0] = frames;
        applyRouteStages();
    }
};

}  // namespace timeline_test
