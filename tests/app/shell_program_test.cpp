// The built program as a user starts it: each edition under the virtual
// display with this build's registry file and a fresh data folder opens the
// main window on the skin's gradient with the globe in its 3D view, and a
// close answered Yes ends it with exit code 0 and the window's position
// stored. Bad starts (registry file or data folder missing) end with the
// documented line and leave the settings file and the backup as they were;
// a damaged settings file is repaired and the window opens on the screen.
#include "globe_view_support.h"
#include "program_window.h"
#include "x11_test_input.h"

#include <cstddef>
#include <cstring>

#include "editor/layout.h"
#include "files/files.h"
#include "platform/edition.h"
#include "gui/gui.h"
#include "gui/skins/skins.h"

namespace {

// Static libraries: the edition's constants are linked in through this reference.
[[maybe_unused]] const auto& kEdition = currentEdition();

using namespace kst_test;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// R, G, B of a window pixel.
struct Rgb {
    int r, g, b;
};
Rgb windowPixel(const TestDisplay& td, Window w, int x, int y) {
    XImage* im = XGetImage(td.d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!im) return {-1, -1, -1};
    const unsigned long p = XGetPixel(im, 0, 0);
    XDestroyImage(im);
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}
bool near(const Rgb& a, uint32_t rgb, int tolerance) {
    return std::abs(a.r - int((rgb >> 16) & 255)) <= tolerance && std::abs(a.g - int((rgb >> 8) & 255)) <= tolerance &&
           std::abs(a.b - int(rgb & 255)) <= tolerance;
}

const std::filesystem::path kDataSub = std::filesystem::path("Quillmarch") / "Kestrane 19";

// A fresh XDG_DATA_HOME and the program's files in it.
class ShellProgram : public GlobeViewProgram {
protected:
    void SetUp() override {
        GlobeViewProgram::SetUp();
        if (IsSkipped()) return;
        home_ = folder_ / "home";
        dataFolder_ = home_ / kDataSub;
        std::filesystem::create_directories(dataFolder_);
        setenv("XDG_DATA_HOME", home_.c_str(), 1);
        static const bool skinned = [] {
            const char* dir = std::getenv("KST_BINARY_DIR");
            const std::string path = std::string(dir ? dir : ".") + "/app/gfx/" + skinImageFileName(0);
            return loadSkinFile(path.c_str()) == 0;
        }();
        ASSERT_TRUE(skinned);
    }
    std::filesystem::path settingsFile() const { return dataFolder_ / "Kestrane 19.prf"; }
    std::filesystem::path backupFile() const { return dataFolder_ / "KstTempProjectBackup.prj"; }
    void writeFile(const std::filesystem::path& p, const std::string& bytes) const {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Waits for the main window; 0 when it did not come.
    Window waitForWindow(const TestDisplay& td, pid_t pid) {
        Window w = 0;
        if (!pumpUntil([&] { pause(20); }, [&] { return (w = findProgramWindow(td)) != 0; }, 60000)) {
            finishProgram(pid, folder_, 0);
            return 0;
        }
        return w;
    }
    std::filesystem::path home_, dataFolder_;
};

// ---- The window of each edition --------------------------------------------------------------

// Libraries the program opens when a user first needs them: mapped from its
// start, each costs every run its resident pages and those of the libraries
// it brings.
struct LoadedOnUse {
    const char* file;  // part of the library's file name
    const char* use;
};
const LoadedOnUse kLoadedOnUse[] = {
    {"libgdal.so", "the own-map importer's raster library (with PROJ, GEOS, poppler and more)"},
    {"libavcodec.so", "the movie writers' encoders (with x264, x265, libvpx and more)"},
    {"libavformat.so", "the movie writers' muxers"},
    {"libswscale.so", "the movie writers' picture conversion"},
    {"libfreeimage.so", "the still pictures' writer (with OpenEXR, LibRaw, JPEG XR, WebP and more)"},
};

// The files mapped into process `pid`, one line each, as /proc lists them.
std::string mappedFiles(pid_t pid) { return readText("/proc/" + std::to_string(pid) + "/maps"); }

class ShellEdition : public ShellProgram, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellEdition, OpensTheMainWindowWithItsGlobeAndClosesOnYes) {
    TestDisplay td;
    ASSERT_NE(td.d, nullptr);
    pid_t pid = startProgram({}, registry_, folder_, GetParam());
    ASSERT_GT(pid, 0);
    const Window w = waitForWindow(td, pid);
    ASSERT_NE(w, 0u) << "the main window did not appear";
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(td.d, w, &a));
    EXPECT_GE(a.width, kMinimumMainWidth);
    EXPECT_GE(a.height, kMinimumMainHeight);
    // Start-up paints the window once the 3D view has its context; the globe's
    // first frames follow (slow on a loaded machine: wait for them).
    const ScreenLayout layout = layoutForWindow(a.width, a.height, LayoutInputs{1920, 1080, 0, 0, 0, 0});
    const LayoutRect& v = layout.previewViewport;
    Rgb centre{}, beside{};
    auto globeShown = [&] {
        centre = windowPixel(td, w, v.x + v.width / 2, v.y + v.height / 2);
        beside = windowPixel(td, w, v.x + v.width + 4, v.y + v.height / 2);
        return std::abs(centre.r - beside.r) + std::abs(centre.g - beside.g) + std::abs(centre.b - beside.b) > 40 &&
               beside.r + beside.g + beside.b > 0;
    };
    EXPECT_TRUE(pumpUntil([] { pause(100); }, globeShown, 90000))
        << centre.r << " " << centre.g << " " << centre.b << " beside " << beside.r << " " << beside.g << " "
        << beside.b;
    const std::string mapped = mappedFiles(pid);
    ASSERT_FALSE(mapped.empty());
    for (const LoadedOnUse& l : kLoadedOnUse)
        EXPECT_EQ(mapped.find(l.file), std::string::npos) << l.file << ", " << l.use << ", is mapped at start-up";

    // The window's background is the skin's four-corner gradient; the bars cover
    // its corners, so it is read down the left edge beside the 3D view.
    for (int y : {a.height / 3, a.height / 2, 2 * a.height / 3}) {
        const double u = 2.0 / (a.width - 1), t = double(y) / (a.height - 1);
        int expected[3];
        for (int c = 0; c < 3; ++c) {
            auto channel = [&](int k) { return double((windowGradientCorners[k] >> (16 - 8 * c)) & 255); };
            expected[c] = int(channel(0) * (1 - u) * (1 - t) + channel(1) * u * (1 - t) + channel(2) * (1 - u) * t +
                              channel(3) * u * t + 0.5);
        }
        const Rgb p = windowPixel(td, w, 2, y);
        EXPECT_TRUE(near(p, uint32_t(expected[0] << 16 | expected[1] << 8 | expected[2]), 3))
            << y << ": " << p.r << " " << p.g << " " << p.b << " expected " << expected[0] << " " << expected[1]
            << " " << expected[2];
    }

    int wx = 0, wy = 0;
    td.clientOrigin(w, &wx, &wy);
    // The question "Do you really want to quit?" opens centred in the window (after
    // a frame of the globe behind it: slow on a loaded machine); its Yes button:
    const int yesX = (a.width - 460) / 2 + 254 + 46, yesY = (a.height - 223) / 2 + 184 + 12;
    const Rgb before = windowPixel(td, w, yesX, yesY);
    sendCloseRequest(td, w);
    EXPECT_TRUE(pumpUntil([] { pause(50); },
                          [&] {
                              const Rgb now = windowPixel(td, w, yesX, yesY);
                              return now.r != before.r || now.g != before.g || now.b != before.b;
                          },
                          90000))
        << "the question did not open";
    pause(200);
    td.moveTo(w, yesX, yesY);
    pause(100);
    td.button(1, true);
    pause(60);
    td.button(1, false);
    ProgramRun run = finishProgram(pid, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    SettingsBlock stored{};
    const std::string bytes = readText(settingsFile());
    ASSERT_EQ(bytes.size(), sizeof(SettingsBlock));
    std::memcpy(&stored, bytes.data(), sizeof stored);
    EXPECT_EQ(stored.windowRect[0], wx);
    EXPECT_EQ(stored.windowRect[1], wy);
}

INSTANTIATE_TEST_SUITE_P(Editions, ShellEdition, ::testing::Values("kst", "kst-ambrel", "kst-dunmere"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// ---- Bad starts -----------------------------------------------------------------------------------

struct BadStart {
    const char* name;
    const char* registry;   // the registry file's text; null: no file
};
const BadStart kBadStarts[] = {
    {"NoRegistryFile", nullptr},
    {"NoDataBaseKey", "[SOFTWARE\\Quillmarch\\Kestrane\\Other]\nX=1\n"},
    {"EmptyDataBaseDir", "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR=\n"},
    {"DataBaseDirNamesNoFolder", "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\nDATABASEDIR=/nonexistent/kst/data/\n"},
};

class ShellBadStart : public ShellProgram, public ::testing::WithParamInterface<BadStart> {};

TEST_P(ShellBadStart, EndsWithTheDocumentedLineAndTouchesNoFile) {
    const std::string settings(sizeof(SettingsBlock), '\x07'), backup = "a backup's bytes";
    writeFile(settingsFile(), settings);
    writeFile(backupFile(), backup);
    std::filesystem::path registry = folder_ / "registry.ini";
    if (GetParam().registry) writeFile(registry, GetParam().registry);
    // Without a display the error box only writes its lines to standard error.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    ProgramRun run = finishProgram(startProgram({}, registry, folder_, "kst"), folder_);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(run.exitCode, kFatalExitCode);
    EXPECT_NE(run.err.find("Error, can't read RegOpenKeyEx DataBaseDir!"), std::string::npos) << run.err;
    EXPECT_EQ(readText(settingsFile()), settings);
    EXPECT_EQ(readText(backupFile()), backup);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShellBadStart, ::testing::ValuesIn(kBadStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Damaged settings ------------------------------------------------------------------------------

struct DamagedSettings {
    const char* name;
    std::string (*bytes)();
};
const DamagedSettings kDamagedSettings[] = {
    {"Truncated", [] { return std::string(100, '\0'); }},
    {"Garbage", [] { return std::string(sizeof(SettingsBlock), '\xA5'); }},
    {"HugeWindow",
     [] {
         SettingsBlock b{};
         b.windowState = 1;
         b.windowRect[0] = 30000, b.windowRect[1] = -40000, b.windowRect[2] = 65536, b.windowRect[3] = 65536;
         return std::string(reinterpret_cast<const char*>(&b), sizeof b);
     }},
};

class ShellDamagedSettings : public ShellProgram, public ::testing::WithParamInterface<DamagedSettings> {};

TEST_P(ShellDamagedSettings, AreRepairedAndTheWindowOpensOnTheScreen) {
    TestDisplay td;
    ASSERT_NE(td.d, nullptr);
    writeFile(settingsFile(), GetParam().bytes());
    pid_t pid = startProgram({}, registry_, folder_, "kst");
    ASSERT_GT(pid, 0);
    const Window w = waitForWindow(td, pid);
    ASSERT_NE(w, 0u);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(td.d, w, &a));
    const int sw = DisplayWidth(td.d, DefaultScreen(td.d)), sh = DisplayHeight(td.d, DefaultScreen(td.d));
    int x = 0, y = 0;
    td.clientOrigin(w, &x, &y);
    EXPECT_GE(a.width, kMinimumMainWidth);
    EXPECT_GE(a.height, kMinimumMainHeight);
    EXPECT_LE(a.width, sw);
    EXPECT_LE(a.height, sh);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LT(x, sw);
    EXPECT_LT(y, sh);
    kill(pid, SIGTERM);
    finishProgram(pid, folder_, 20000);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShellDamagedSettings, ::testing::ValuesIn(kDamagedSettings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
