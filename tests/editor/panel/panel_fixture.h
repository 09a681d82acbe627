// panel_fixture.h: a 1280 x 800 main window with the main window's own
// controls (created, captioned and placed as the shell does), the side panel
// painting into it, and projects to paint.
#pragma once

#include "app/controls/main_controls.h"
#include "editor/captions.h"
#include "editor/control_layout.h"
#include "editor/layout.h"
#include "editor/panel/side_panel.h"
#include "editor/preview.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "platform/platform.h"
#include "project/fakes.h"
#include "project/header_fields.h"
#include "project/project.h"
#include "skins/skin_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

constexpr int32_t kPanelWindowW = 1280, kPanelWindowH = 800;

// The window and its controls are made once per test program (captioning
// 1,283 controls takes a while); each test starts from an empty project with
// every control hidden and placed by the control layout.
struct PanelWindow : ::testing::Test {
    static inline std::vector<uint32_t> background;
    static inline GuiWindow* window = nullptr;
    static inline ControlList* list = nullptr;

    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        createUiFonts(0);
        loadSkinFile(skinImagePath(0).c_str());
        resetProjectForTest();
        background.assign(size_t(kPanelWindowW) * kPanelWindowH, 0x00203040);
        window = createGuiWindow(u"Kestrane side panel", background.data(), kPanelWindowW, kPanelWindowH, 0, 0, 0);
        if (!window) return;
        mainWindowRecord.mainWindow = window;
        computeScreenLayout(kPanelWindowW, kPanelWindowH);
        MainControlServices controls = mainControlServices();
        controls.setControlCaptions = setControlCaptionsIn;
        setMainControlServices(controls);
        list = createControlList(1500);
        createMainControls(list, mainControlOriginsOf(screenLayout));
        editorControlList = list;
    }
    static void TearDownTestSuite() {
        editorControlList = nullptr;
        mainWindowRecord.mainWindow = nullptr;
        if (list) {
            freeCaptionBitmapsIn(list);
            freeMainControlImages(list);
            freeControlList(list);
            list = nullptr;
        }
        if (window) destroyGuiWindow(window);
        window = nullptr;
        resetProjectForTest();
    }

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY";
        loadTestSkin();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(list, nullptr);
        resetProjectForTest();
        projectHeader.videoWidth = 1920;
        projectHeader.videoHeight = 1080;
        projectHeader.currentSlot = 0;
        currentFrame = 0;
        cameraEditValues = CameraEditValues{};
        setPanelServices(PanelServices{});
        computeScreenLayout(kPanelWindowW, kPanelWindowH);
        setAllControlsVisible(list, 0);
        layoutControlsIn(list);
    }
    void TearDown() override {
        setPanelServices(PanelServices{});
        resetProjectForTest();
    }

    Control* control(uint32_t id) const {
        const int32_t i = findControl(list, id);
        return i < 0 ? nullptr : &list->items[i];
    }
    bool shown(uint32_t id) const { return control(id) && control(id)->visible; }
    bool disabled(uint32_t id) const { return control(id) && (control(id)->flags & kControlDisabled); }
    std::string fieldText(uint32_t id) const {
        const Control* c = control(id);
        return c && c->text ? utf16ToUtf8(c->text) : std::string();
    }
    // Back-buffer pixel as 0xRRGGBB.
    uint32_t pixel(int32_t x, int32_t y) const {
        return window->backBuffer[size_t(y) * window->stride + x] & 0xFFFFFF;
    }

    // Route `route` with `n` points; point kinds given per point (1 stopover).
    void makeTestRoute(const std::vector<int16_t>& kinds) {
        std::vector<std::pair<double, double>> points;
        for (size_t i = 0; i < kinds.size(); ++i) points.push_back({10.0 + i, 50.0 + 0.5 * i});
        makeRoute(0, points);
        for (size_t i = 0; i < kinds.size(); ++i) trackRecord(0, int(i))->pointKind = kinds[i];
        projectHeader.currentSlot = 0;
    }
    void selectPoint(int32_t p) { projectHeader.currentPoint[0] = p; }
};

// The union of the ids of a list of groups.
inline std::set<uint32_t> groupIds(std::initializer_list<PanelGroup> groups) {
    std::set<uint32_t> ids;
    for (PanelGroup g : groups) {
        const PanelGroupRow& row = panelGroupRow(g);
        for (int32_t r = 0; r < row.runCount; ++r)
            for (uint32_t id = row.runs[r].first; id <= row.runs[r].last; ++id) ids.insert(id);
    }
    return ids;
}
