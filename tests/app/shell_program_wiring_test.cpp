// The program's wiring and start-up as a whole: after the program's own installation of
// its services and its start-up (the globe, the 3D view's graphics, the main
// window's controls), every entry of every service table and hook of the
// libraries is filled, except the few listed here with the reason each stays
// empty. The entries are listed from the headers at build time, so a table or
// hook added anywhere is walked too. Then the start-up's "Open existing
// project" with the file chooser cancelled or answered; "Create new project"
// and the first picture of the 3D view.
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osgViewer/View>

#include "globe/earth.h"
#include "tests/export/reference_view.h"

#include "shell_program_fixture.h"

#include "app/hook_tables.h"
#include "app/shell/shell_internal.h"
#include "dialogs/start_screen.h"
#include "editor/layout.h"
#include "export/export_run.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "gui/control.h"
#include "gui/draw.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/project.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kst_program_test {
namespace {

// Entries the program leaves empty on purpose, "Table::entry" (lone hooks by
// name; an array's name stands for all its elements), by reason.
struct AllowedNulls {
    const char* reason;
    std::vector<const char*> entries;
};
const AllowedNulls kAllowedNulls[] = {
    {"the realtime preview panel is not part of this edition: nothing opens it (460, p and Ctrl+P open the dialog)",
     {"PushServices::realtimePanel", "PushServices::renderRealtimePreviewFrame",
      "PushServices::drawRealtimePreviewProgress", "PushServices::runRealtimePreview", "PushServices::drawRangeMarkers",
      "ProjectFileServices::setRealtimePanelFrame"}},
    {"a test's clock or failure injection; null is the real one",
     {"progressClockSeconds", "skinScratchMaskFails"}},
    {"an observer for tests; the program draws the text or knob itself",
     {"PanelCommandServices::labelShown", "ValueEntryServices::textShown", "PanelServices::textDrawn",
      "ValueSetterServices::valueShown", "ValueSetterServices::knobSetBack"}},
    {"null stands for the owner's own function, which is the program's",
     {"ValueEntryServices::runValueCallback", "SceneEditServices::inputModifiers", "SceneEditServices::rebuildStageChoice",
      "SceneEditServices::setStageListEntries", "SceneEditServices::setKnobAndLabel",
      "SceneEditServices::redrawWindowNow", "TimelineServices::allocateKeyThumbnail", "ValueSetterServices::refresh"}},
    {"RememberOp::None remembers nothing", {"ValueSetterServices::remember[0]"}},
    {"set by the own-map import for each pyramid it builds", {"PyramidHooks::progress", "PyramidHooks::rowDone"}},
    {"the globe's scene opens the elevation store when it is made", {"ShellServices::openElevationStore"}},
    {"the terrain's loader threads read the elevation cache without a lock: a new project keeps it (the store "
     "does not change with the project)",
     {"ProjectServices::clearElevationCacheState"}},
    {"the shell keeps no such state: the view's current object and the text fields' own buffers stand for it",
     {"UndoServices::setPickedSceneObject", "ProjectServices::clearShellTextBuffer"}},
    {"the 3D view's placement copies no frame into the main window, so there is nothing to suppress",
     {"ProjectFileServices::setFrameCopySuppressed"}},
    {"scaled texts take no value from the viewpoint; reading it would move a camera below 500 m",
     {"KST::EarthHooks::cameraViewpoint"}},
};

// Functions the program installs in more than one table, each group "A = B"
// (sorted by name), with the reason each keeps its entry. The list is empty
// and stays so: a function offered twice has one owner to be asked.
struct SharedFunction {
    const char* group;
    const char* reason;
};
const std::vector<SharedFunction> kSharedFunctions = {
};

// "Table::entry", "hook", with "[i]" for an array's element.
std::string entryName(const HookEntry& e, int i) {
    std::string name = e.table[0] ? std::string(e.table) + "::" + e.entry : e.entry;
    return e.count > 1 ? name + "[" + std::to_string(i) + "]" : name;
}

using ProgramWiring = ShellProgram;

TEST_F(ProgramWiring, EveryEntryIsFilledOrAllowed) {
    // The fixture starts without the start screen; the program's own entry is walked.
    shellDialogs.startStartScreen = programStartScreen_;
    std::vector<HookEntry> entries;
    for (int l = 0; l < kHookEntryListCount; ++l)
        entries.insert(entries.end(), kHookEntryLists[l].entries, kHookEntryLists[l].entries + kHookEntryLists[l].count);
    ASSERT_GT(entries.size(), 400u) << "the headers' tables were listed";

    for (int i = 0; i < kUnreadTableCount; ++i)
        EXPECT_FALSE(kUnreadTables[i].hasSetter)
            << kUnreadTables[i].table << " (" << kUnreadTables[i].header
            << ") is installed through a setter but has no getter the walk can read";

    std::set<std::string> allowed;
    for (const AllowedNulls& a : kAllowedNulls) allowed.insert(a.entries.begin(), a.entries.end());
    std::set<std::string> listed;
    for (const HookEntry& e : entries) {
        for (int i = 0; i < e.count; ++i) {
            const std::string name = entryName(e, i);
            listed.insert(name);
            listed.insert(entryName(e, 0).substr(0, entryName(e, 0).find('[')));
            if (allowed.count(name) || allowed.count(name.substr(0, name.find('['))))
                EXPECT_TRUE(e.isNull(i)) << name << " is filled now: take it off the list";
            else
                EXPECT_FALSE(e.isNull(i)) << name << " is left empty by the program's wiring";
        }
    }
    // The screen overlays are rows the globe side installs: every row has both its steps.
    const ExportOverlayRows overlays = exportOverlays();
    EXPECT_GT(overlays.count, 0) << "the globe's overlays are installed";
    for (int i = 0; i < overlays.count; ++i) {
        EXPECT_NE(overlays.rows[i].update, nullptr) << "ExportOverlay " << overlays.rows[i].name << "::update";
        EXPECT_NE(overlays.rows[i].remove, nullptr) << "ExportOverlay " << overlays.rows[i].name << "::remove";
    }
    // The list stays short: an entry that no longer exists leaves it too.
    for (const AllowedNulls& a : kAllowedNulls)
        for (const char* entry : a.entries) EXPECT_TRUE(listed.count(entry)) << entry << " is no entry any more";
    shellDialogs.startStartScreen = nullptr;
}

// One function stands in one table: where two tables (or a table and a hook)
// hold the same function, the caller of one could have asked the other.
TEST_F(ProgramWiring, NoFunctionIsInstalledInTwoTables) {
    std::map<uintptr_t, std::set<std::string>> holders;   // what an entry points to -> its entries
    for (int l = 0; l < kHookEntryListCount; ++l)
        for (int k = 0; k < kHookEntryLists[l].count; ++k) {
            const HookEntry& e = kHookEntryLists[l].entries[k];
            for (int i = 0; i < e.count; ++i)
                if (!e.isNull(i)) holders[e.address(i)].insert(entryName(e, i));
        }
    auto tableOf = [](const std::string& name) { return name.substr(0, name.find("::")); };
    std::set<std::string> shared;
    for (const auto& held : holders) {
        std::set<std::string> tables;
        for (const std::string& name : held.second) tables.insert(tableOf(name));
        if (tables.size() < 2) continue;
        std::string group;
        for (const std::string& name : held.second) group += (group.empty() ? "" : " = ") + name;
        shared.insert(group);
    }
    std::set<std::string> allowed;
    for (const SharedFunction& s : kSharedFunctions) allowed.insert(s.group);
    for (const std::string& group : shared) EXPECT_TRUE(allowed.count(group)) << group << ": one function, two tables";
    for (const std::string& group : allowed) EXPECT_TRUE(shared.count(group)) << group << " is gone: take it off the list";
}

// Every knob of the main window turns through its value setter; the
// timeline's bar, the mini-map and the key strip's and catalogue's scroll
// bars and the object strip have the callbacks their tables name.
TEST_F(ProgramWiring, TheControlsHaveTheCallbacksTheirTablesName) {
    ASSERT_NE(mainControls, nullptr);
    int knobs = 0;
    for (int32_t i = 0; i < mainControls->count; ++i) {
        const Control& c = mainControls->items[i];
        if (c.type != kControlKnob) continue;
        ++knobs;
        EXPECT_NE(c.callback, nullptr) << "knob " << c.id;
    }
    EXPECT_EQ(knobs, 152);
    const struct {
        uint32_t id;
        bool move, press, release;
    } controls[] = {
        {400, true, true, true},     // timeline bar: scrub, scrub rebuilding, scrub copy
        {880, true, true, true},     // mini-map: move and press ignored, the click
        {218, true, false, false},   // key strip's scroll bar
        {3702, true, false, false},  // catalogue's scroll bar
        {3704, true, true, false},   // object strip: drop, press
    };
    for (const auto& c : controls) {
        const int32_t i = findControl(mainControls, c.id);
        ASSERT_GE(i, 0) << c.id;
        const Control& item = mainControls->items[i];
        EXPECT_EQ(item.callback != nullptr, c.move) << c.id;
        EXPECT_EQ(item.pressCallback != nullptr, c.press) << c.id;
        EXPECT_EQ(item.releaseCallback != nullptr, c.release) << c.id;
    }
}

// The start screen's thread: it takes each progress text and, once the
// buttons show, makes the choice.
template <int Choice>
void startScreenChoosing(StartScreenHandshake* h) {
    std::thread([h] {
        while (h->showButtons.load() != 1) {
            if (h->textChanged.load() == 1) h->textChanged = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        h->choice = Choice;
    }).detach();
}

// "Open existing project" on the start screen, then the file chooser: Cancel
// starts the default project (not the last one); a chosen file is opened.
class ProgramOpenExisting : public ShellProgram {
protected:
    static inline bool chooseFile = false;
    // The last project (two waypoints) in the settings, the start screen's
    // choice "Open existing project", the chooser's answer.
    void installed() override {
        insertWaypoint(0, 7.0, 45.0, 0);
        appendWaypoint(8.0, 46.0, 0, 0, 0);
        const std::string last = (home_ / "last.prj").string();
        char16_t path[kFileNameUnits];
        utf8ToUtf16(last, path, kFileNameUnits);
        ASSERT_EQ(writeProjectFile(path), ProjectFileStatus::ok);
        resetTracks();
        resetProjectDefaults();
        copyText16(programSettings.projectPath, kSettingsPathCapacity, path);
        saveProgramSettings();
        shellDialogs.startStartScreen = startScreenChoosing<kStartOpenProject>;
        shellDialogs.pickProjectFile = [](char16_t*, int) { return chooseFile ? 1 : 0; };
    }
};

TEST_F(ProgramOpenExisting, CancelStartsTheDefaultProject) {
    EXPECT_EQ(trackCount(0), 0) << "the last project stayed closed";
}

class ProgramOpenChosen : public ProgramOpenExisting {
    void SetUp() override {
        chooseFile = true;
        ProgramOpenExisting::SetUp();
    }
    void TearDown() override {
        ProgramOpenExisting::TearDown();
        chooseFile = false;
    }
};

TEST_F(ProgramOpenChosen, AChosenFileIsOpened) { EXPECT_EQ(trackCount(0), 2); }

// "Create new project" on the start screen, the program's own "Mode
// Selection" answered "Ok" by a click, the project settings "Ok": the first
// 3D picture the user sees is the new project's view. Under the dialogs the
// 3D view is black (the still of a globe whose map layers and camera are not
// set up yet would be a bare ellipsoid seen from the camera's home: a large
// dim sphere), and no frame is drawn before the project's view is in place.

// What the still under the first dialog showed, and the frames drawn by then.
struct Still {
    bool taken = false;
    unsigned long framesAtStart = 0;   // the process's count before the start-up
    unsigned long framesDrawn = 0;     // by the still's end, the still's own included
    int litPixels = 0, pixels = 0;
};
class ProgramCreateNew : public ShellProgram {
protected:
    static inline Still still;
    static inline void (*programStill)(GuiWindow*) = nullptr;
    static inline int (*programModeSelection)(int, int) = nullptr;
    static void observedStill(GuiWindow* window) {
        programStill(window);
        still.framesDrawn = previewFramesDrawn();
        const LayoutRect& v = screenLayout.previewViewport;
        std::vector<uint32_t> pixels(size_t(v.width) * size_t(v.height));
        GuiCanvas c = windowCanvas(window);
        copyWindowRectToImage(c, ImageView{reinterpret_cast<uint8_t*>(pixels.data()), v.width, v.height, v.width}, 0,
                              0, v.x, v.y, v.width, v.height, 1);
        still.taken = true;
        still.pixels = int(pixels.size());
        still.litPixels = int(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
    }
    // The dialog's "Ok" (527 x 680, centred in the main window's client area),
    // clicked every 150 ms by another client until the dialog has answered.
    static int modeSelectionAnsweredOk(int w, int h) {
        std::atomic<bool> answered{false};
        const Window main = Window(nativeWindowId(mainWindow->hwnd));
        const int okX = (w - 527) / 2 + 321 + 46, okY = (h - 680) / 2 + 640 + 12;
        std::thread user([&] {
            TestDisplay other;
            while (!answered.load()) {
                other.moveTo(main, okX, okY);
                other.button(1, true);
                other.button(1, false);
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
        });
        const int result = programModeSelection(w, h);
        answered = true;
        user.join();
        return result;
    }
    void installed() override {
        still = Still{};
        still.framesAtStart = previewFramesDrawn();
        shellDialogs.startStartScreen = startScreenChoosing<kStartNewProject>;
        programModeSelection = shellDialogs.modeSelection;
        shellDialogs.modeSelection = modeSelectionAnsweredOk;
        shellDialogs.projectSettings = [](int, int, int) { return 0; };
        programStill = modalOverlayHooks.drawStillPreview;
        ASSERT_NE(programStill, nullptr);
        modalOverlayHooks.drawStillPreview = observedStill;
    }
    void TearDown() override {
        modalOverlayHooks.drawStillPreview = programStill;
        ShellProgram::TearDown();
    }
};

// The sea in daylight seen from above: its blue channel at least this, and
// that much over red by half of it (the Atlantic's water is about 22, 41, 80
// in the new project's first frame; it was 0 to 10 where it showed black).
constexpr double kLitSeaBlue = 50.0;

TEST_F(ProgramCreateNew, TheFirstPictureIsTheProjectsView) {
    ASSERT_TRUE(still.taken) << "the mode selection dialog showed no still of the 3D view";
    EXPECT_EQ(still.framesDrawn, still.framesAtStart) << "a 3D frame was drawn before the project's view was set up";
    EXPECT_EQ(still.litPixels, 0) << "of " << still.pixels << " pixels of the 3D view under the mode selection";
    EXPECT_EQ(projectHeader.easyAssist, programSettings.newProjectEasyAssist) << "the dialog's Ok was taken";

    // The first frame, as the preview window shows it.
    ASSERT_TRUE(turnUntil([] { return previewFramesDrawn() > still.framesAtStart; }));
    const LayoutRect v = screenLayout.previewViewport;
    const osg::Camera* camera = KST::theEarth->mainView->getCamera();
    reference_view::Camera c;
    c.view = camera->getViewMatrix(), c.projection = camera->getProjectionMatrix(), c.w = v.width, c.h = v.height;
    reference_view::Picture seen;
    seen.w = v.width, seen.h = v.height, seen.rgb.resize(size_t(v.width) * v.height * 3);
    XImage* image = XGetImage(td_.d, xid_, v.x, v.y, unsigned(v.width), unsigned(v.height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            uint8_t* q = &seen.rgb[(size_t(y) * v.width + x) * 3];
            q[0] = uint8_t(p >> 16), q[1] = uint8_t(p >> 8), q[2] = uint8_t(p);
        }
    XDestroyImage(image);
    // The camera looks at the editor view's point (the orbit's centre is the picture's).
    double view[6] = {}, px = 0, py = 0;
    editorViewpoint(view);
    ASSERT_TRUE(c.project(reference_view::onEllipsoid(view[0], view[1]), px, py));
    EXPECT_NEAR(px, v.width / 2.0 - 0.5, 3.0) << "the camera is not at the editor's view";
    EXPECT_NEAR(py, v.height / 2.0 - 0.5, 3.0) << "the camera is not at the editor's view";
    // The globe where that camera puts it: on the day side (right and up) the
    // lit picture ends between the ground's limb and the air's top.
    const reference_view::Disc ground = reference_view::computedDisc(c);
    float airTop = 0.0f;   // the air's top radius as the frame's uniforms set it (6,370 km ground)
    KST::theEarth->rtUniform->get(airTop);
    const reference_view::Disc air = reference_view::computedDisc(c, double(airTop) - 6370000.0);
    for (auto [dx, dy] : {std::pair{1, 0}, {0, -1}}) {
        int edge = -1;
        for (int r = 0;; ++r) {
            const int x = int(std::lround(ground.x)) + r * dx, y = int(std::lround(ground.y)) + r * dy;
            if (x < 0 || y < 0 || x >= v.width || y >= v.height) break;
            if (seen.brightest(x, y) > 32) edge = r;
        }
        std::printf("first frame towards (%d, %d): lit to %d px, the ground's limb %.1f, the air's %.1f\n", dx, dy,
                    edge, ground.radius, air.radius);
        EXPECT_GE(edge, ground.radius - 2.0) << "towards " << dx << ", " << dy;
        EXPECT_LE(edge, air.radius + 2.0) << "towards " << dx << ", " << dy;
    }
    // The open sea in daylight west of the prime meridian is water, not black:
    // the water's light took the sun from the atmosphere's uniform, which the
    // map's cull sets after the ocean's update, so the first frame's water had
    // the uniform's initial sun (over 90 E: night west of 0 degrees).
    for (auto [lat, lon] : {std::pair{45.0, -20.0}, {35.0, -30.0}, {40.0, 5.0}}) {
        ASSERT_TRUE(c.project(reference_view::onEllipsoid(lat, lon), px, py));
        const reference_view::Rgb sea = seen.mean(int(std::lround(px)), int(std::lround(py)), 1);
        std::printf("first frame sea (%g, %g): %.0f %.0f %.0f\n", lat, lon, sea.r, sea.g, sea.b);
        EXPECT_GE(sea.b, kLitSeaBlue) << lat << ", " << lon << ": dark water";
        EXPECT_GE(sea.b - sea.r, kLitSeaBlue / 2) << lat << ", " << lon << ": not the sea's colour";
    }
}

}  // namespace
}  // namespace kst_program_test
