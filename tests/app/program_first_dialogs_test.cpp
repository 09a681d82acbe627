// The first dialogs of a new project and the help button, as a user meets them
// in the built program (started under the virtual display, driven by XTest,
// seen through XGetImage): the mode selection's descriptions stay inside their
// panels; every row caption of the project settings and the video output
// settings is drawn whole, in English, inside its box and clear of its field;
// help hands the user guide the build made to the desktop's opener.
#include "main_road_walk.h"

#include <cstdio>
#include <fstream>

#include "app/controls/main_controls.h"
#include "dialogs/dialog_caption.h"
#include "dialogs/dialog_frame.h"
#include "editor/control_layout.h"
#include "files/ui_text.h"
#include "gui/font.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"
#include "platform/platform.h"
#include "platform/edition.h"
#include "project/project.h"
#include "skins/skin_test_support.h"

namespace {

namespace fs = std::filesystem;
using kst_road::grab;
using kst_road::Rect;
using kst_road::Shot;
using kst_road::waitUntil;

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

// Text on the dialogs' dark panels: every channel light (the orange frame and the panels' edges are not).
bool ink(uint32_t p) { return int(p >> 16 & 255) > 110 && int(p >> 8 & 255) > 110 && int(p & 255) > 110; }

// The columns of `s` between x0 and x1 (window coordinates) that hold ink in rows y0 .. y1.
struct InkSpan {
    int left = -1, right = -1, pixels = 0;
    int width() const { return left < 0 ? 0 : right - left + 1; }
};
InkSpan inkIn(const Shot& s, int x0, int x1, int y0, int y1) {
    InkSpan span;
    for (int x = std::max(x0, s.r.x); x < std::min(x1, s.r.x + s.r.w); ++x)
        for (int y = std::max(y0, s.r.y); y < std::min(y1, s.r.y + s.r.h); ++y) {
            if (!ink(s.at(x, y))) continue;
            if (span.left < 0) span.left = x;
            span.right = x;
            ++span.pixels;
        }
    return span;
}

struct Program : kst_road::ProgramWindow {
    Rect dialog(int w, int h) const {
        return {(layout.dialogAreaWidth - w) / 2 + layout.layoutOriginX, (layout.windowHeight - h) / 2, w, h};
    }
    // The dialog's picture once its orange frame stands and it holds still.
    Shot dialogShown(const Rect& d) const {
        Shot last, now;
        waitUntil([&] {
            now = shot(d);
            const auto orange = [&](int y) {
                const uint32_t q = now.at(d.x + d.w / 2, y);
                return int(q >> 16 & 255) > 200 && int(q >> 8 & 255) > 110 && int(q >> 8 & 255) < 200 && int(q & 255) < 90;
            };
            const bool framed = orange(d.y) || orange(d.y + 1);
            const bool still = framed && !last.empty() && kst_road::changedPixels(last, now, 0) == 0;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return still;
        });
        return last;
    }
    // The main controls placed as the program places them in the mode chosen.
    void placeControls(int16_t easyAssist) {
        XWindowAttributes a{};
        XGetWindowAttributes(td.d, main, &a);
        resetProjectDefaults();
        projectHeader.easyAssist = easyAssist;
        computeScreenLayout(a.width, a.height);
        layout = screenLayout;
        if (!controls) {
            controls = createControlList(1500);
            createMainControls(controls, mainControlOriginsOf(screenLayout));
        }
        layoutControlsIn(controls);
    }
};

// Every row caption of a dialog's table, as the picture shows it: the whole English text (its ink
// as wide as the text measures), inside its box, and clear of the field that starts at `fieldX`.
void expectCaptionsWholeAndEnglish(const Shot& s, const Rect& d, const DialogCaption* rows, int count, int fieldX,
                                   const char* dialog) {
    for (int k = 0; k < count; ++k) {
        const DialogCaption& c = rows[k];
        SCOPED_TRACE(std::string(dialog) + ", label " + std::to_string(c.id));
        const char16_t* english = uiTextIn(UiLanguage::english, UiTextId(c.text));
        GuiFont* font = dialogSkin.fonts[c.font];
        ASSERT_NE(font, nullptr);
        const int measured = measureTextWidth(english, font);
        const bool rightAligned = c.align == kControlAlignRight;
        // The row's ink from the dialog's left edge to the field (a heading: across the panel).
        const InkSpan span = inkIn(s, d.x + 12, d.x + (rightAligned ? fieldX : d.w - 12), d.y + c.y, d.y + c.y + c.h);
        ASSERT_GT(span.pixels, 0) << "no caption drawn";
        EXPECT_NEAR(span.width(), measured, 3) << "the caption's ink is not as wide as \""
                                               << utf16ToUtf8(english) << "\" measures";
        EXPECT_GE(span.left, d.x + c.x) << "the caption runs out of the left of its box";
        EXPECT_LT(span.right, d.x + c.x + c.w) << "the caption runs out of the right of its box";
        if (rightAligned) {
            EXPECT_LE(span.right, d.x + fieldX - 4) << "the caption touches its field";
        }
    }
}

class ProgramFirstDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        p_.folder = fs::temp_directory_path() / ("kst_first_dialogs_" + std::to_string(getpid()));
        fs::remove_all(p_.folder);
        fs::create_directories(p_.folder / "home");
        fs::create_directories(p_.folder / "bin");
        setenv("XDG_DATA_HOME", (p_.folder / "home").c_str(), 1);
        // The desktop's opener as the program finds it on the path: it notes what it was given.
        opened_ = p_.folder / "opened.txt";
        const fs::path opener = p_.folder / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened_.string() << ".part' && mv '"
                              << opened_.string() << ".part' '" << opened_.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        setenv("PATH", ((p_.folder / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        loadTestSkin();
        ASSERT_TRUE(createUiFonts(0));
        bindDialogSkin();
    }
    void TearDown() override {
        kst_test::stopProgram(&p_.pid, &p_.controls, p_.folder);
        freeUiFonts();
    }
    Program p_;
    fs::path opened_;
};

// The mode selection's four descriptions: where the dialog draws them (its own table).
constexpr int kModeW = 527, kModeH = 680, kModeOkX = 321 + 46, kModeOkY = 640 + 12, kModeExpertX = 82, kModeExpertY = 263;
constexpr int kDescriptionX = 158, kDescriptionW = 346, kDescriptionH = 126;
constexpr int kDescriptionRows[4] = {73, 205, 369, 501};
constexpr int kPanelInnerRight = 10 + 505 - 4;
constexpr int kSettingsW = 458, kSettingsH = 364, kSettingsFieldX = 200, kSettingsOkX = 252 + 46, kSettingsOkY = 325 + 12;
constexpr int kVideoW = 436, kVideoH = 448, kVideoFieldX = 200, kVideoCancelX = 324 + 46, kVideoCancelY = 409 + 12;
constexpr uint32_t kExportButton = 416, kHelpButton = 462;
constexpr int kStartW = 680, kStartH = 578, kStartNewProjectX = 462 + 100, kStartButtonsY = 540 + 12;

TEST_F(ProgramFirstDialogs, TextsInsideTheirBoxesInEnglishAndHelpOpensTheGuide) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    Program& p = p_;
    ASSERT_NE(p.td.d, nullptr);
    p.pid = kst_test::startProgram({}, fs::path(std::getenv("KST_BINARY_DIR")) / "registry.ini", p.folder, "kst");
    ASSERT_GT(p.pid, 0);
    // "Create new project" on the start screen, clicked until the main window comes.
    Window start = 0;
    ASSERT_TRUE(waitUntil([&] { return (start = kst_road::windowTitled(p.td, "Kestrane wird gestartet...")) != 0; }, 300000));
    ASSERT_TRUE(waitUntil([&] {
        if ((p.main = kst_road::windowTitled(p.td, "Kestrane 19")) != 0) return true;
        if (!p.td.viewable(start)) return false;
        p.td.moveTo(start, kStartNewProjectX, kStartButtonsY);
        p.td.button(1, true);
        p.td.button(1, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return false;
    }, 300000)) << "no main window";
    p.placeControls(1);

    // Mode Selection: each description has its lines inside the panel, none right of its column.
    const Rect mode = p.dialog(kModeW, kModeH);
    const Shot modeShot = p.dialogShown(mode);
    for (int row : kDescriptionRows) {
        SCOPED_TRACE("description at row " + std::to_string(row));
        const int y0 = mode.y + row, y1 = y0 + kDescriptionH;
        EXPECT_GT(inkIn(modeShot, mode.x + kDescriptionX, mode.x + kDescriptionX + kDescriptionW, y0, y1).pixels, 200)
            << "no description drawn";
        const InkSpan beyond = inkIn(modeShot, mode.x + kDescriptionX + kDescriptionW, mode.x + kPanelInnerRight, y0, y1);
        EXPECT_EQ(beyond.pixels, 0) << "the description runs " << (beyond.right - mode.x - kDescriptionX - kDescriptionW + 1)
                                    << " pixels past its column";
    }
    p.clickAt(mode.x + kModeExpertX, mode.y + kModeExpertY);
    p.clickAt(mode.x + kModeOkX, mode.y + kModeOkY);

    // Project settings: the captions.
    const Rect settings = p.dialog(kSettingsW, kSettingsH);
    const Shot settingsShot = p.dialogShown(settings);
    expectCaptionsWholeAndEnglish(settingsShot, settings, kProjectSettingsCaptions, 9, kSettingsFieldX, "project settings");
    p.clickAt(settings.x + kSettingsOkX, settings.y + kSettingsOkY);
    ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(settingsShot, p.shot(settings)) * 2 > settings.w * settings.h; }))
        << "Ok did not close the project settings";
    p.placeControls(0);

    // Two waypoints on the globe make a route: Export then opens the video output settings.
    const Rect view{p.layout.previewViewport.x, p.layout.previewViewport.y, p.layout.previewViewport.width,
                    p.layout.previewViewport.height};
    ASSERT_TRUE(waitUntil([&] { return kst_road::distinctColours(p.shot(view)) >= 64; }, 300000)) << "no globe";
    for (const auto& f : {std::pair<double, double>{0.45, 0.45}, {0.55, 0.55}}) {
        const int x = view.x + int(view.w * f.first), y = view.y + int(view.h * f.second);
        const Shot before = p.shot({x - 12, y - 12, 24, 24});
        p.clickAt(x, y);
        ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(before, p.shot(before.r)) >= 10; }))
            << "no waypoint marker at the click";
    }
    const Rect video = p.dialog(kVideoW, kVideoH);
    p.clickControl(kExportButton);
    const Shot videoShot = p.dialogShown(video);
    expectCaptionsWholeAndEnglish(videoShot, video, kVideoOutputCaptions, 10, kVideoFieldX, "video output settings");
    p.clickAt(video.x + kVideoCancelX, video.y + kVideoCancelY);
    ASSERT_TRUE(waitUntil([&] { return kst_road::changedPixels(videoShot, p.shot(video)) * 2 > video.w * video.h; }))
        << "Cancel did not close the video output settings";

    // Help: the desktop's opener is given the English guide the build put beside the program.
    p.clickControl(kHelpButton);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(opened_); }, 60000))
        << "help handed nothing to the desktop's opener\n" << kst_test::readText(p.folder / "stderr.txt").substr(0, 2000);
    const fs::path guide = kst_test::readText(opened_);
    EXPECT_EQ(guide.filename(), "Kestrane 19_EN.pdf");
    std::ifstream file(guide, std::ios::binary);
    char magic[5] = {};
    file.read(magic, 4);
    EXPECT_STREQ(magic, "%PDF") << guide;
}

}  // namespace
