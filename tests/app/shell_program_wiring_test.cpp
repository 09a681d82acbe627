// The program's wiring and start-up as a whole: after the program's own installation of
// its services and its start-up (the globe, the 3D view's graphics, the main
// window's controls), every entry of every service table and hook of the
// libraries is filled, except the few listed here with the reason each stays
// empty. The entries are listed from the headers at build time, so a table or
// hook added anywhere is walked too. Then the start-up's "Open existing
// project" with the file chooser cancelled or answered.
#include "shell_program_fixture.h"

#include "app/hook_tables.h"
#include "dialogs/start_screen.h"
#include "export/export_run.h"
#include "files/project_file.h"
#include "files/settings.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/project.h"

#include <chrono>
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
     {"MainControlServices::packageCount", "MainControlServices::packageName",
      "MainControlServices::cataloguePackageIndex", "ValueEntryServices::runValueCallback",
      "ValueEntryServices::colorRequester", "SceneEditServices::inputModifiers", "SceneEditServices::rebuildStageChoice",
      "SceneEditServices::setStageListEntries", "SceneEditServices::setKnobAndLabel", "SceneEditServices::repaintEditor",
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
    ASSERT_GT(entries.size(), 500u) << "the headers' tables were listed";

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

// "Open existing project" on the start screen, then the file chooser: Cancel
// starts the default project (not the last one); a chosen file is opened.
class ProgramOpenExisting : public ShellProgram {
protected:
    // The start screen's thread: it takes each progress text and, once the
    // buttons show, chooses "Open existing project".
    static void startScreenChoosingOpen(StartScreenHandshake* h) {
        std::thread([h] {
            while (h->showButtons.load() != 1) {
                if (h->textChanged.load() == 1) h->textChanged = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            h->choice = kStartOpenProject;
        }).detach();
    }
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
        shellDialogs.startStartScreen = startScreenChoosingOpen;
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

}  // namespace
}  // namespace kst_program_test
