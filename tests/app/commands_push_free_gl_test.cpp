// Free texts and pictures fixed on the screen, in the running program: the
// Texts tab's 953 with "Static text" and the Objects tab's 901 with a picture
// fixed on the view put their pixels in the middle of the 3D view (the
// default place, 50 % / 50 %), and 954 and 902 take them away again. The 3D
// view's own window is read back from the virtual display.
// OpenSceneGraph before Xlib, whose macros clash with its names.
#include <osg/Image>
#include <osgDB/WriteFile>

#include "tests/app/shell_program_fixture.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/commands_choice.h"
#include "app/commands/commands_fields.h"
#include "app/wiring/shell_wiring_internal.h"
#include "app/commands/commands_push.h"
#include "app/shell/shell_internal.h"
#include "editor/settings_memory.h"
#include "files/settings.h"
#include "globe/earth.h"
#include "globe/scene.h"
#include "gui/control.h"
#include "gui/gui.h"
#include "platform/platform.h"
#include "project/project.h"

namespace {

using ShellProgramFree = kst_program_test::ShellProgram;

constexpr int kBox = 24;   // half the side of the square read around the view's middle

struct Rgb {
    int r, g, b;
};

// The pixels of the square around the 3D view's middle, read from its window.
std::vector<Rgb> middleOfView(Display* d) {
    std::vector<Rgb> out;
    const Window w = Window(nativeWindowId(previewWindow));
    XWindowAttributes a{};
    if (!w || !XGetWindowAttributes(d, w, &a)) return out;
    const int cx = a.width / 2, cy = a.height / 2;
    XImage* im = XGetImage(d, w, cx - kBox, cy - kBox, 2 * kBox, 2 * kBox, AllPlanes, ZPixmap);
    if (!im) return out;
    for (int y = 0; y < 2 * kBox; ++y)
        for (int x = 0; x < 2 * kBox; ++x) {
            const unsigned long p = XGetPixel(im, x, y);
            out.push_back({int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)});
        }
    XDestroyImage(im);
    return out;
}

// Pixels of the picture's colour (pure magenta, which neither the globe nor the sky shows).
int magentaCount(const std::vector<Rgb>& px) {
    return int(std::count_if(px.begin(), px.end(), [](const Rgb& c) { return c.r > 200 && c.g < 60 && c.b > 200; }));
}

// Pixels that differ clearly between two reads of the same square.
int changedCount(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 60 ? 1 : 0;
    return n;
}

// A 256 x 256 magenta picture, written as PNG: about 116 pixels wide in a 654-pixel view at size 100.
std::u16string writePicture(const std::filesystem::path& folder) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(256, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    uint8_t* p = image->data();
    for (int i = 0; i < 256 * 256; ++i) p[4 * i] = 255, p[4 * i + 1] = 0, p[4 * i + 2] = 255, p[4 * i + 3] = 255;
    const std::filesystem::path file = folder / "magenta.png";
    if (!osgDB::writeImageFile(*image, file.string())) return {};
    return utf8ToUtf16(file.string());
}

// Frames of the 3D view until the map's tiles are all in: the pager has
// nothing left to load, compile or merge and three frames in a row show the
// same middle. The globe's layers go on loading after start-up; a read taken
// before they settle differs from any later one. A loaded machine draws and
// loads slowly: the wait is long, the condition strict.
bool settleLayers(Display* d, int ms = 90000) {
    std::vector<Rgb> last;
    int alike = 0;
    return pumpUntil(
        [] { runEventLoopTurn(); },
        [&] {
            renderPreviewFrame();
            std::vector<Rgb> now = middleOfView(d);
            const bool loading = KST::theEarth && KST::databasePagerBusy(KST::theEarth->databasePager.get());
            alike = !loading && !last.empty() && changedCount(last, now) == 0 ? alike + 1 : 0;
            last = std::move(now);
            return alike >= 2;
        },
        ms);
}

std::u16string pictureToPick;

TEST_F(ShellProgramFree, ScreenFixedTextAndPictureShowInTheMiddleOfTheViewUntilRemoved) {
    ASSERT_EQ(projectHeader.freeObjectCount, 0);
    ASSERT_EQ(projectHeader.freeTextCount, 0);
    programSettings.suppressedQuestions |= 0x40 | 0x80;   // removals without the question
    pictureToPick = writePicture(home_);
    ASSERT_FALSE(pictureToPick.empty());
    // A new element takes the settings remembered for its kind; the memory as a new project has it.
    if (!pushServices.recallFreeObjectSettings) pushServices.recallFreeObjectSettings = recallFreeObjectSettings;
    if (!pushServices.recallFreeTextSettings) pushServices.recallFreeTextSettings = recallFreeTextSettings;
    resetSettingsMemory(kAllSettingsMemory);
    pushServices.pickFileOverMain = [](char16_t* path, const char16_t*, int, int*) {
        copyText16(path, kFileNameUnits, pictureToPick.c_str());
        return 1;
    };
    ASSERT_TRUE(settleLayers(td_.d)) << "the globe's layers never settled";
    const std::vector<Rgb> before = middleOfView(td_.d);
    ASSERT_EQ(before.size(), size_t(4 * kBox * kBox));
    ASSERT_EQ(magentaCount(before), 0);

    // 953 "Static text" with a line of text.
    setChoiceValue(mainWindow, mainControls, 950, 1);
    ASSERT_TRUE(runCommand(kControlPushButton, 953, 0));
    ASSERT_EQ(projectHeader.freeTextCount, 1);
    EXPECT_EQ(recordField<int16_t>(freeTextRecords[0], kFreeTextScreenFixed), 1);
    showFieldText(4150, u"MMMMMM");
    runTextFieldCommand(4150);
    EXPECT_TRUE(turnUntil([&] { return changedCount(before, middleOfView(td_.d)) > 40; }, 15000))
        << "no text in the middle of the view";
    ASSERT_TRUE(runCommand(kControlPushButton, 954, 0));
    EXPECT_EQ(projectHeader.freeTextCount, 0);
    EXPECT_TRUE(turnUntil([&] { return changedCount(before, middleOfView(td_.d)) < 10; }, 15000))
        << "the text stayed after its removal";

    // 901 with a picture fixed on the view.
    newFreeObjectKind = 0x1 | 0x2;
    ASSERT_TRUE(runCommand(kControlPushButton, 901, 0));
    ASSERT_EQ(projectHeader.freeObjectCount, 1);
    EXPECT_EQ(recordField<int16_t>(freeObjectRecords[0], kFreeObjectScreenFixed), 1);
    EXPECT_TRUE(turnUntil([&] { return magentaCount(middleOfView(td_.d)) >= 4 * kBox * kBox * 95 / 100; }, 15000))
        << "no picture in the middle of the view: " << magentaCount(middleOfView(td_.d)) << " size "
        << freeObjectRecords[0].size;
    ASSERT_TRUE(runCommand(kControlPushButton, 902, 0));
    EXPECT_EQ(projectHeader.freeObjectCount, 0);
    EXPECT_TRUE(turnUntil([&] { return magentaCount(middleOfView(td_.d)) == 0; }, 15000))
        << "the picture stayed after its removal";
    newFreeObjectKind = 0;
    pushServices.pickFileOverMain = nullptr;
    programSettings.suppressedQuestions &= ~(0x40 | 0x80);
}

}  // namespace
