// The start screen on the virtual display: its window, the texts the shell
// posts, the choice buttons, the start picture of each language and the
// promo rotation with its links, driven by XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/program_window.h"
#include "dialogs/start_screen.h"
#include "files/files.h"
#include "gui/gui.h"
#include "gui/gui_window.h"
#include "gui/skins/skins.h"
#include "platform/global_lock.h"
#include "platform/x11/window_system.h"
#include "promo_fixture.h"
#include "tests/platform/resident_pages.h"
#include "x11_test_input.h"

namespace {

constexpr int32_t kScreenW = 680, kScreenH = 578;

// Until done() (a minute at most: on a loaded machine the screen's thread can take seconds).
bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct StartScreenFixture : ::testing::Test {
    TestDisplay td;
    StartScreenHandshake h;
    GuiWindow* window = nullptr;
    fs::path pictures;

    void SetUp() override {
        KST_REQUIRE_DISPLAY();
        static const bool skinned = [] {
            const char* dir = std::getenv("KST_BINARY_DIR");
            const std::string path = std::string(dir ? dir : ".") + "/app/gfx/" + skinImageFileName(0);
            return createUiFonts(0) && loadSkinFile(path.c_str()) == 0;
        }();
        ASSERT_TRUE(skinned) << "the generated skin image did not load";
        initGlobalLock();
        quitRequested = 0;
        programSettings.internetOff = 1;   // no promo server unless a test names one
        // One colour per language: German red, English green, French blue, Italian yellow.
        pictures = fs::temp_directory_path() / ("kst_start_" + std::to_string(getpid()));
        fs::create_directories(pictures);
        const struct { const char* file; uint8_t r, g, b; } kPictures[] = {
            {"startscreen_ger.jpg", 255, 0, 0}, {"startscreen_eng.jpg", 0, 255, 0},
            {"startscreen_fra.jpg", 0, 0, 255}, {"startscreen_ita.jpg", 255, 255, 0},
        };
        for (const auto& p : kPictures) writeBytes(pictures / p.file, solidJpeg(640, 480, p.r, p.g, p.b));
        startImageFolder = pictures;
        uiLanguage = 2;
    }
    void TearDown() override {
        if (window) {
            h.choice.load();
            quitRequested = 1;
            EXPECT_TRUE(waitForStartScreenEnd(60000));
            quitRequested = 0;
        }
        startImageFolder.clear();
        promoTiming = PromoTiming{};
        programSettings.internetOff = 0;
        uiLanguage = 0;
        std::error_code ec;
        fs::remove_all(pictures, ec);
    }

    void open() {
        startStartScreen(&h);
        ASSERT_TRUE(waitFor([] { return startScreenWindowNow() != nullptr; }));
        window = startScreenWindowNow();
        ASSERT_TRUE(waitFor([&] { return td.viewable(xid()); }));
    }
    Window xid() const { return Window(nativeWindowId(window->hwnd)); }
    uint32_t pixel(int32_t x, int32_t y) const { return window->backBuffer[size_t(y) * window->stride + x] & 0xFFFFFF; }
    void click(int32_t x, int32_t y) {
        td.moveTo(xid(), x, y);
        td.button(1, true);
        td.button(1, false);
    }
    // Ends the start screen with a choice and waits for its thread.
    int32_t finish(int32_t x, int32_t y) {
        click(x, y);
        EXPECT_TRUE(waitForStartScreenEnd(60000));   // a slow end still fails the stalling server's 1 s
        window = nullptr;
        return h.choice.load();
    }
};

bool near(uint32_t rgb, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        const int a = int((rgb >> shift) & 0xFF), b = int((want >> shift) & 0xFF);
        if (std::abs(a - b) > 40) return false;
    }
    return true;
}
uint32_t fillRgb() { return uint32_t(dialogFillColor[0]) << 16 | uint32_t(dialogFillColor[1]) << 8 | dialogFillColor[2]; }

}  // namespace

TEST_F(StartScreenFixture, ShowsPostedTextsAndOffersTheChoicesOnlyWhenAsked) {
    open();
    int rx = 0, ry = 0, gx = 0, gy = 0;
    unsigned w = 0, hgt = 0, border = 0, depth = 0;
    Window root;
    ASSERT_TRUE(XGetGeometry(td.d, xid(), &root, &gx, &gy, &w, &hgt, &border, &depth));
    EXPECT_EQ(w, unsigned(kScreenW));
    EXPECT_EQ(hgt, unsigned(kScreenH));
    td.clientOrigin(xid(), &rx, &ry);
    const Screen* s = DefaultScreenOfDisplay(td.d);
    EXPECT_NEAR(rx, (WidthOfScreen(s) - kScreenW) / 2, 1);
    EXPECT_NEAR(ry, (HeightOfScreen(s) - kScreenH) / 2, 1);
    EXPECT_TRUE(near(pixel(30, 60), 0x00FF00)) << std::hex << pixel(30, 60);

    // A text posted by the shell's thread is drawn at (20, 546) before the post returns.
    std::thread shell([&] {
        h.text = u"Loading the 3D engine";
        h.textChanged = 1;
        waitFor([&] { return h.textChanged.load() == 0; });
    });
    shell.join();
    EXPECT_EQ(h.textChanged.load(), 0);
    int inked = 0;
    for (int y = 546; y < 562; ++y)
        for (int x = 20; x < 140; ++x) inked += pixel(x, y) != fillRgb();
    EXPECT_GT(inked, 50);

    // Hidden buttons take no clicks; a close from the window manager is no choice.
    click(462 + 100, 540 + 12);
    kst_test::sendCloseRequest(td, xid());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(h.choice.load(), kStartNoChoice);
    EXPECT_EQ(startScreenWindowNow(), window);

    h.showButtons = 1;
    EXPECT_TRUE(waitFor([&] { return pixel(462 + 5, 540 + 12) != fillRgb(); }));
    EXPECT_EQ(finish(462 + 100, 540 + 12), kStartNewProject);
    EXPECT_EQ(startScreenWindowNow(), nullptr);
}

TEST_F(StartScreenFixture, EachButtonGivesItsChoice) {
    const struct { int32_t x, y; int32_t choice; } cases[] = {
        {239 + 100, 552, kStartOpenProject}, {16 + 100, 552, kStartLastProject}, {644 + 11, 6 + 10, kStartScreenClosed},
    };
    for (const auto& c : cases) {
        h.choice = 0;
        open();
        h.showButtons = 1;
        ASSERT_TRUE(waitFor([&] { return pixel(239 + 5, 552) != fillRgb(); }));
        EXPECT_EQ(finish(c.x, c.y), c.choice);
    }
}

// The promo area's picture (1.2 MB) goes back to the system with the start
// screen: shown, its pages are backed; once the start screen has ended, none is.
TEST_F(StartScreenFixture, ThePictureGoesWithTheStartScreen) {
    constexpr size_t kBytes = size_t(kPromoImageWidth) * kPromoImageHeight * 4;
    open();
    ASSERT_TRUE(waitFor([&] { return near(pixel(300, 300), 0x00FF00); })) << "the start picture is not shown";
    EXPECT_EQ(ownResidentPages(startScreenPicture(), kBytes), long(kBytes / 4096)) << "pages of the picture shown";
    EXPECT_EQ(finish(644 + 11, 16), kStartScreenClosed);
    EXPECT_EQ(ownResidentPages(startScreenPicture(), kBytes), 0) << "pages of the picture kept after the start screen";
}

TEST_F(StartScreenFixture, TheStartPictureFollowsTheLanguage) {
    const struct { int language; uint16_t primary; uint32_t rgb; } cases[] = {
        {0, kPrimaryLanguageFrench, 0x0000FF}, {0, kPrimaryLanguageItalian, 0xFFFF00}, {1, kPrimaryLanguageFrench, 0xFF0000},
    };
    const uint16_t primary = userPrimaryLanguage;
    for (const auto& c : cases) {
        uiLanguage = c.language;
        userPrimaryLanguage = c.primary;
        open();
        EXPECT_TRUE(near(pixel(300, 300), c.rgb)) << c.language << " " << c.primary << " " << std::hex << pixel(300, 300);
        EXPECT_EQ(finish(644 + 11, 16), kStartScreenClosed);
    }
    userPrimaryLanguage = primary;
}

TEST_F(StartScreenFixture, APromoPictureOpensItsLinkAndAStallingServerDoesNotHoldTheEnd) {
    PromoServer& server = promoServer();
    ASSERT_GT(server.port, 0);
    // A stand-in for xdg-open, first on PATH, that records its arguments.
    const fs::path bin = pictures / "bin";
    fs::create_directories(bin);
    const fs::path record = pictures / "opened.txt";
    writeText(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.string() + "'; done\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    auto opened = [&] {
        std::ifstream f(record);
        std::stringstream text;
        text << f.rdbuf();
        return text.str();
    };

    server.writePicture("a.jpg", solidJpeg(640, 480, 255, 0, 255));
    server.writeList({"https://promo.example/offer?a=1&b=2"}, {server.url("a.jpg")});
    programSettings.internetOff = 0;
    programSettings.nextPromoIndex = 0;
    promoTiming = {800, 5000};
    open();
    click(300, 300);   // before the first picture: nothing to open
    ASSERT_TRUE(waitFor([&] { return near(pixel(300, 300), 0xFF00FF); }));
    click(300, 300);
    EXPECT_TRUE(waitFor([&] { return !opened().empty(); }));
    EXPECT_EQ(opened(), "https://promo.example/offer?a=1&b=2\n");
    EXPECT_EQ(finish(644 + 11, 16), kStartScreenClosed);

    // The list never comes: the start screen still ends within a second of the choice.
    server.stall(true);
    open();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(finish(644 + 11, 16), kStartScreenClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    server.stall(false);
    setenv("PATH", path.c_str(), 1);
}
