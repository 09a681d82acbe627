// The program's own start-up and loop in this process, on the virtual display
// with this build's registry and a fresh data folder, for the program tests:
// the loop turned until a condition holds, points of the 3D view, XTest clicks.
//
// A box that opens inside a turn (a message, a question, the file chooser)
// runs a loop of its own that nobody in a test answers: while a wait turns the
// loop, the messages come through a source that ends such a box at once,
// unanswered, as a lost display would, and the wait fails naming the box.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "app/shell/shell.h"
#include "app/wiring/shell_wiring.h"
#include "editor/layout.h"
#include "files/project_file.h"
#include "gui/gui_window.h"
#include "gui/shown_box.h"
#include "platform/edition.h"
#include "platform/platform.h"
#include "platform/x11/window_system.h"
#include "undo/undo.h"
#include "x11_test_input.h"

namespace kst_program_test {

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

class ShellProgram : public ::testing::Test {
protected:
    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        ASSERT_NE(td_.d, nullptr);
        const char* bin = std::getenv("KST_BINARY_DIR");
        setenv("KST_REGISTRY", (std::filesystem::path(bin ? bin : ".") / "registry.ini").c_str(), 1);
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        home_ = std::filesystem::temp_directory_path() / ("kst_program_" + test + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        installShellServices();
        programStartScreen_ = shellDialogs.startStartScreen;
        shellDialogs.startStartScreen = nullptr;   // no start screen: start-up opens the default project
        installed();
        ASSERT_EQ(startUp(), StartUpStatus::Ok);
        started_ = true;
        xid_ = Window(nativeWindowId(mainWindow->hwnd));
        ASSERT_TRUE(turnUntil([&] { return td_.viewable(xid_); }));
    }
    void TearDown() override {
        if (started_) shutDown();
        releaseShellServices();
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    // Between the program's installation of its services and its start-up
    // (a test's own start screen or answers go in here).
    virtual void installed() {}
    // Loop turns until done() or the time is up; false, and a failure naming
    // it, when a box opened meanwhile. A loaded machine renders slowly:
    // conditions get three minutes.
    static bool turnUntil(const std::function<bool()>& done, int ms = 180000) {
        endedBox().clear();
        setGuiMessageSource(&endingBoxes);
        const bool met = pumpUntil([] { runEventLoopTurn(); }, [&] { return !endedBox().empty() || done(); }, ms);
        setGuiMessageSource(nullptr);
        if (endedBox().empty()) return met;
        ADD_FAILURE() << "a box opened while the test waited, and nobody answers it there: \""
                      << utf16ToUtf8(endedBox()) << "\"";
        return false;
    }
    // The text of the box the last wait ended; empty when none opened.
    static std::u16string& endedBox() {
        static std::u16string text;
        return text;
    }
    static bool endingBoxes(GuiWindow* window, NativeEvent* event, bool wait) {
        if (const char16_t* text = shownBoxText()) {
            endedBox() = text;
            return false;   // no message: the box's loop ends without an answer
        }
        return nextNativeEvent(window->hwnd, event, wait);
    }
    // Asks for a frame of the 3D view, as an edit does (the view is drawn on
    // demand: a change made straight in the project draws nothing by itself),
    // and turns for a while.
    static void settle(int ms) {
        if (projectServices().invalidatePreview) projectServices().invalidatePreview();
        turnUntil([] { return false; }, ms);
    }
    // Main-window position of a point of the 3D view (fractions of its size).
    static void viewPoint(double fx, double fy, int* x, int* y) {
        const LayoutRect& v = screenLayout.previewViewport;
        *x = v.x + int(v.width * fx);
        *y = v.y + int(v.height * fy);
    }
    // XTest events arrive in order: the loop takes them one by one.
    // A press in the 3D view, taken by the loop.
    void press(int x, int y) {
        td_.moveTo(xid_, x, y);
        td_.button(1, true);
        ASSERT_TRUE(turnUntil([] { return pressState.previewButtonHeld == 1; })) << "the press was not taken";
    }
    // The release, taken by the loop (with every move before it).
    void release() {
        td_.button(1, false);
        ASSERT_TRUE(turnUntil([] { return pressState.previewButtonHeld == 0; })) << "the release was not taken";
    }
    void click(int x, int y) {
        press(x, y);
        release();
    }
    // Main-window pixel of a view pixel (x, y up from the bottom, as the picks take them).
    static void windowPoint(double vx, double vy, int* x, int* y) {
        const LayoutRect& v = screenLayout.previewViewport;
        *x = v.x + int(std::lround(vx));
        *y = v.y + v.height - int(std::lround(vy));
    }
    static int32_t lastUndoCode() { return undoDepth > 0 ? undoRecords[undoDepth - 1].code : 0; }

    TestDisplay td_;
    std::filesystem::path home_;
    bool started_ = false;
    void (*programStartScreen_)(StartScreenHandshake*) = nullptr;   // the program's own start screen
    Window xid_ = 0;
};

// The Open command's file chooser answers with `path` until told otherwise.
inline std::u16string projectToOpen;
inline void answerOpenWith(const std::u16string& path) {
    projectToOpen = path;
    ProjectFileServices f = projectFileServices();
    f.pickFile = [](int, int, char16_t* out, size_t capacity) {
        copyText16(out, capacity, projectToOpen.c_str());
        return true;
    };
    setProjectFileServices(f);
}

}  // namespace kst_program_test
