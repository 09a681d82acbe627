// The globe view's window driven like a user would: a drag turns the globe
// so the ground follows the pointer, the wheel zooms in, the view follows a
// resize, and the window manager's close request ends the program, which
// writes its last frame.
#include "globe_view_support.h"
#include "program_window.h"
#include "x11_test_input.h"

namespace {

using namespace kst_test;

// The viewable top-level window titled "Kestrane 19", 0 until there is one.
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class GlobeViewInput : public GlobeViewProgram {};

TEST_F(GlobeViewInput, DragTurnsWheelZoomsResizeFollowsCloseEnds) {
    if (demoBaseMap().empty()) GTEST_SKIP() << "no demo base map in this build (xplanet-images missing)";
    TestDisplay td;
    ASSERT_NE(td.d, nullptr);
    pid_t pid = startProgram({"--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--snapshot",
                              (folder_ / "after.ppm").string()},
                             registry_, folder_);
    ASSERT_GT(pid, 0);
    Window w = 0;
    bool shown = pumpUntil([&] { pause(20); }, [&] { return (w = findProgramWindow(td)) != 0; }, 30000);
    if (!shown) finishProgram(pid, folder_, 0);
    ASSERT_TRUE(shown) << "the program's window did not appear";
    pause(1500);  // the first tiles

    // Drag the Atlantic at 30 W, 20 N to the middle, in small steps.
    int ox = 0, oy = 0;
    startViewPixel(-30, 20, &ox, &oy);
    const int cx = kWidth / 2, cy = kHeight / 2;
    td.moveTo(w, ox, oy);
    pause(50);
    td.button(1, true);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        td.moveTo(w, ox + (cx - ox) * i / steps, oy + (cy - oy) * i / steps);
        pause(30);
    }
    td.button(1, false);
    // Two wheel notches towards the globe.
    for (int i = 0; i < 2; ++i) {
        td.button(4, true);
        td.button(4, false);
        pause(30);
    }
    // A larger window: the view follows its client size.
    const int bigW = kWidth * 6 / 5, bigH = kHeight * 6 / 5;
    XResizeWindow(td.d, w, bigW, bigH);
    XSync(td.d, False);
    pause(2500);
    sendCloseRequest(td, w);
    ProgramRun run = finishProgram(pid, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    Picture pic = readPpm(folder_ / "after.ppm");
    ASSERT_EQ(pic.width, bigW);
    ASSERT_EQ(pic.height, bigH);
    const uint8_t* middle = pic.at(bigW / 2, bigH / 2);
    EXPECT_TRUE(isOcean(middle)) << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]);
    // Zoomed in: the globe now reaches past where the start view's disc
    // would end at this size.
    const double r = discRadiusPx() * bigH / kHeight;
    EXPECT_FALSE(isSpace(pic.at(int(bigW / 2 + 1.12 * r), bigH / 2)));
    EXPECT_FALSE(isSpace(pic.at(int(bigW / 2 - 1.12 * r), bigH / 2)));
    EXPECT_TRUE(isSpace(pic.at(0, 0)));
}

}  // namespace
