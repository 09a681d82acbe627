// The map manager's dialogs with scripted input on the virtual display: the
// published controls against their tables, the base map's preview with its
// boundaries, the mountain height, removal with "Yes", Ok and Cancel; the
// previews of installed and online maps drawn inside their area.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// Before the X11 headers of the window fixture, whose "None" is a macro.
#include "dialogs/ownmaps/map_manager.h"
#include "files/project_file.h"

#include "dialogs/choice_input.h"
#include "dialogs/dialog_window.h"
#include "dialogs/published_controls.h"
#include "dialogs/requesters.h"
#include "files/settings.h"
#include "files/ui_text.h"
#include "platform/platform.h"
#include "png_fixture.h"
#include "project/project.h"

namespace {

namespace fs = std::filesystem;

// ---- Fixture files ----------------------------------------------------------------

// A solid PNG of w x h pixels, 3 or 4 channels (alpha 0x80), colour 0xRRGGBB.
std::string solidPng(int w, int h, uint32_t rgb, int channels = 3) {
    return png_fixture::makePng(w, h, channels, [rgb](int, int) { return 0x80000000u | rgb; });
}

// The parent folders are created first because an output stream creates only the file itself.
// Binary mode keeps PNG and UTF-16 bytes unchanged.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}
// Adds the byte-order mark, without which the reader would lose the first character of the text.
// The units are written in the machine's own byte order.
void writeQmf(const fs::path& p, const std::u16string& text) {
    const std::u16string t = u"\uFEFF" + text;
    writeFile(p, std::string(reinterpret_cast<const char*>(t.data()), t.size() * 2));
}

// The fixture server in folder mode; ends when its standard input closes.
struct PreviewServer {
    // A pid of -1 means that no server is running, which makes stop() harmless before start() and
    // on a second call.
    pid_t pid = -1;
    int input = -1;
    int port = 0;
    // Starts the script as a child with a pipe at each end: one keeps its standard input open, the
    // other brings back the port it prints. The ASSERT macros leave by a plain return, so this
    // function has to be void.
    void start(const fs::path& folder) {
        const std::string script = std::string(std::getenv("KST_SOURCE_DIR")) + "/tests/ownmaps/fixture_server.py";
        int toChild[2], fromChild[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(fromChild), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            // The child must give up its own copy of the write end. If it kept one, its standard
            // input would never reach the end, and stop() would wait for ever.
            close(toChild[1]);
            close(fromChild[0]);
            execlp("python3", "python3", script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
            // Reached only if python3 could not be started. _exit skips the exit handlers and
            // buffered output inherited from the test process, and the parent then fails at
            // reading the port.
            _exit(127);
        }
        close(toChild[0]);
        // With the parent's copy of the write end closed, a child that dies early gives end of
        // file below instead of an endless wait.
        close(fromChild[1]);
        input = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        ASSERT_NE(out, nullptr);
        // Blocks until the server has printed its port, so this read also serves as the sign that
        // it has come up.
        ASSERT_EQ(std::fscanf(out, "%d", &port), 1);
        std::fclose(out);
    }
    void stop() {
        if (pid < 0) return;
        // Closing the pipe is what tells the server to end, so it must come before waitpid. In the
        // opposite order both sides would wait for each other.
        close(input);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
};

// Each picture has a colour of its own, so a single pixel tells which source was drawn.
constexpr uint32_t kWorldColour = 0x2080C0, kNightColour = 0x102030, kFilenameColour = 0x40A040,
                   kCacheColour = 0xC04040;

// Maps on disk: installed base maps "World" (registry folder with its preview)
// and "Night" (no preview), an own overlay "Mine" with its store, a reserved
// "VOV_Roads"; online base maps from the list, their previews on the server.
struct MapManagerTest : DialogWindowFixture {
    fs::path root;
    PreviewServer server;
    // Owns the characters that mapListText points to, so it must stay unchanged while the dialogs
    // run.
    std::u16string listText;
    int32_t removedLayers = 0;
    // The value of previewHideCount at the moment the layers were removed; -1 means that it never
    // happened.
    int32_t hideCountAtRemoval = -1;
    // The callback installed in SetUp captures nothing and reaches the running test through this
    // pointer.
    static MapManagerTest* self;

    void SetUp() override {
        DialogWindowFixture::SetUp();
        // A fatal failure or a skip in the base class only returns from its own SetUp, so it has
        // to be checked here before going on.
        if (HasFatalFailure() || IsSkipped()) return;
        self = this;
        // The process id keeps test processes running side by side apart. Leftovers of an earlier
        // process with the same id are removed next.
        root = fs::temp_directory_path() / ("kst_map_manager_" + std::to_string(getpid()));
        fs::remove_all(root);
        const fs::path maps = root / "data/Quillmarch/EarthMaps";
        writeQmf(maps / "BaseMaps/world.qmf", u"Name=World\r\nWidth=10\r\n");
        writeQmf(maps / "BaseMaps/night.qmf", u"Name=Night\r\nWidth=20\r\n");
        // An image layer placed in the base map folder: the keyword inside the file decides the
        // kind, not the folder.
        writeQmf(maps / "BaseMaps/roads.qmf", u"ImageLayer\r\nName=VOV_Roads\r\n");
        writeQmf(maps / "OwnMaps/Mine.qmf",
                 u"ImageLayer\r\nName=Mine\r\nCachePath=" + programPath(root / "cache") + u"/\r\nMBTiles=1\r\n");
        // The store lies in a folder named after the map below its CachePath. The removal test
        // expects that whole folder to disappear.
        writeFile(root / "cache/Mine/Mine.mbtiles", "tiles");
        writeFile(root / "installed/World/preview.png", solidPng(384, 192, kWorldColour));
        writeFile(root / "served/Filename/preview.png", solidPng(384, 192, kFilenameColour));
        writeFile(root / "served/Cache/preview.png", solidPng(384, 192, kCacheColour));
        // A web page under the picture's name, as a server might answer in place of the file.
        writeFile(root / "served/Html/preview.png", "<!DOCTYPE html><html><body>maintenance</body></html>");
        // Only World gets a registry section. Its MapDir leads to the folder with the preview, and
        // Night, having none, stays without a picture.
        writeFile(root / "registry.ini", "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\World]\nMapDir=" +
                                             (root / "installed/World").string() + "/\n");
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("KST_REGISTRY", (root / "registry.ini").c_str(), 1);
        server.start(root / "served");
        // The port is known only once the server has started, so the list is put together after
        // that. In the Filename and Cache records the address that must not be used points to port
        // 1 instead, so a mix-up of the two fields would not bring the expected picture.
        const std::u16string base = u"http://127.0.0.1:" + utf8ToUtf16(std::to_string(server.port)) + u"/files/";
        // Mode 4: the preview under Filename; otherwise under CachePath.
        listText = u"\uFEFFBaseLayer\r\nName=Filename\r\nWWW=1\r\nMode=4\r\nFilename=" + base +
                   u"\r\nCachePath=http://127.0.0.1:1/\r\n#NewMap\r\n"
                   u"Name=Cache\r\nWWW=1\r\nMode=2\r\nFilename=http://127.0.0.1:1/\r\nCachePath=" + base +
                   u"\r\n#NewMap\r\nName=Html\r\nWWW=1\r\nCachePath=" + base + u"\r\n#NewMap\r\n";
        mapListText = listText.data();
        mapListLength = int32_t(listText.size());
        programSettings.internetOff = 0;
        // Starts each test from an empty project, so any layer name found later was written by the
        // dialog under test.
        std::memset(&projectHeader, 0, sizeof projectHeader);
        projectHeader.terrainEnabled = 1;
        // The starting height, which the mountains test expects to read as "100%".
        projectHeader.terrainOption3000 = 100;
        // Lists too tall for a pop-up (the 160 flags) open the program's selection list.
        installSelectionDialog();
        mapManagerHost = {};
        ProjectFileServices files{};
        // Replaces the real removal by a record of how often and when it was asked for, which
        // shows its order relative to hiding the 3D view.
        files.removeMapLayers = [] {
            ++self->removedLayers;
            self->hideCountAtRemoval = previewHideCount;
        };
        setProjectFileServices(files);
    }
    void TearDown() override {
        selectionDialogHook = nullptr;
        mapManagerHost = {};
        setProjectFileServices(ProjectFileServices());
        // Cleared before the fixture, and listText with it, is destroyed; otherwise the global
        // pointer would be left dangling.
        mapListText = nullptr;
        mapListLength = 0;
        // The server is stopped before its folder is deleted.
        server.stop();
        unsetenv("KST_REGISTRY");
        fs::remove_all(root);
        DialogWindowFixture::TearDown();
    }
    // The dialog's corner on the screen.
    static int32_t dialogX() { return openDialog() ? openDialog()->x() : 0; }
    static int32_t dialogY() { return openDialog() ? openDialog()->y() : 0; }
    // Takes a position inside the preview, whose corner is 24, 96 within the dialog, and reads
    // that pixel from the screen. Position 190, 100 is thus 214, 196 from the dialog's corner.
    uint32_t previewPixel(int32_t dx, int32_t dy) const { return pixel(dialogX() + 24 + dx, dialogY() + 96 + dy); }
};
MapManagerTest* MapManagerTest::self = nullptr;

// Puts both sides in order of id, so the comparison ignores the order in which controls are
// published. The sort is not stable, so ids must be unique within a table. It works on a copy.
std::vector<ControlRow> sortedRows(std::vector<ControlRow> v) {
    std::sort(v.begin(), v.end(), [](const ControlRow& a, const ControlRow& b) { return a.id < b.id; });
    return v;
}

}  // namespace

TEST_F(MapManagerTest, GlobeControlsMatchTheTableAndCancelReturnsOne) {
    constexpr uint32_t L = kControlLabel, C = kControlChoiceButton, T = kControlToggle, B = kControlPushButton,
                       R = kControlRadioButton;
    // Some rows share a rectangle, such as 112 and 140 at 180, 493. They belong to different
    // pages, 112 to the maps and 140 to the flags, but the dialog publishes them all at once.
    const std::vector<ControlRow> documented = {
        {103, C, 180, 65, 232, 24, 1, 1}, {116, C, 180, 325, 128, 24, 1, 1}, {117, B, 312, 325, 100, 24, 1, 1},
        {119, C, 180, 353, 128, 24, 1, 1}, {120, B, 312, 353, 100, 24, 1, 1}, {124, T, 180, 381, 232, 24, 1, 1},
        {126, T, 180, 409, 232, 24, 1, 1}, {127, kControlKnob, 198, 439, 80, 24, 0, 1},
        {128, B, 180, 439, 18, 24, 1, 1}, {129, B, 278, 439, 18, 24, 1, 1},
        {150, kControlTextField, 304, 445, 108, 16, 0x11000, 1},
        {134, R, 21, 469, 130, 24, 1, 1}, {135, R, 151, 469, 130, 24, 1, 1}, {136, R, 281, 469, 130, 24, 1, 1},
        {111, B, 20, 577, 392, 24, 1, 1},
        {112, C, 180, 493, 200, 24, 1, 1}, {113, C, 180, 521, 200, 24, 1, 1}, {114, C, 180, 549, 200, 24, 1, 1},
        {121, B, 384, 493, 28, 24, 1, 1}, {122, B, 384, 521, 28, 24, 1, 1}, {123, B, 384, 549, 28, 24, 1, 1},
        {1112, L, 20, 495, 150, 23, 0x1000, 0}, {1113, L, 20, 523, 150, 23, 0x1000, 0},
        {1114, L, 20, 551, 150, 23, 0x1000, 0},
        {118, C, 180, 633, 200, 24, 1, 1}, {1115, L, 20, 635, 150, 23, 0x1000, 0}, {115, B, 384, 633, 28, 24, 1, 1},
        {130, B, 20, 577, 392, 24, 1, 0},
        {131, C, 180, 493, 232, 24, 1, 0}, {132, C, 180, 521, 232, 24, 1, 0}, {133, C, 180, 549, 232, 24, 1, 0},
        {140, C, 180, 493, 200, 24, 1, 0}, {141, C, 180, 521, 200, 24, 1, 0}, {142, C, 180, 549, 200, 24, 1, 0},
        {143, B, 384, 493, 28, 24, 1, 0}, {144, B, 384, 521, 28, 24, 1, 0}, {145, B, 384, 549, 28, 24, 1, 0},
        {100, B, 227, 669, 93, 24, 1, 1}, {101, B, 321, 669, 93, 24, 1, 1},
        {102, L, 20, 8, 262, 26, 0x400, 0}, {1104, L, 20, 45, 262, 19, 0x400, 0},
        {1101, L, 20, 305, 262, 19, 0x400, 0}, {1116, L, 20, 613, 262, 19, 0x400, 0},
        {1100, L, 20, 67, 150, 23, 0x1000, 0}, {1102, L, 20, 327, 150, 23, 0x1000, 0},
        {1103, L, 20, 355, 150, 23, 0x1000, 0}, {1117, L, 20, 383, 150, 23, 0x1000, 0},
        {1119, L, 20, 411, 150, 23, 0x1000, 0}, {1120, L, 20, 439, 150, 23, 0x1000, 0},
    };
    // Guards the table itself, so that a row lost in editing is noticed here and not taken for a
    // fault of the dialog.
    ASSERT_EQ(documented.size(), 49u);
    std::vector<ControlRow> seen;
    int32_t x = -1, y = -1, hiddenDuring = -1;
    // The count is compared with its value before the call, so the test does not depend on it
    // starting at zero.
    const int32_t hiddenBefore = previewHideCount;
    // The steps are handed over before runMapManager is called, because that call returns only
    // after the dialog has closed. Whatever concerns the open dialog, such as its rows and corner,
    // must be collected inside them.
    then([&] {
        seen = publishedRows(openDialog());
        x = dialogX(), y = dialogY();
        hiddenDuring = previewHideCount;
        clickControl(101);
    });
    EXPECT_EQ(runMapManager(kWidth, kHeight), 1);
    EXPECT_EQ(sortedRows(seen), sortedRows(documented));
    // The dialog measures 433 x 708 and is centred on the display.
    EXPECT_EQ(x, (kWidth - 433) / 2);
    EXPECT_EQ(y, (kHeight - 708) / 2);
    // The layers went once the overlay was up and before the 3D view was hidden;
    // the view is shown again afterwards.
    EXPECT_EQ(removedLayers, 1);
    EXPECT_EQ(hideCountAtRemoval, hiddenBefore);
    EXPECT_EQ(hiddenDuring, hiddenBefore + 1);
    EXPECT_EQ(previewHideCount, hiddenBefore);
    EXPECT_EQ(modalLevel, 0);
}

TEST_F(MapManagerTest, FlatControlsMatchTheTableAndTheWorldMapIsWrittenAtOnce) {
    constexpr uint32_t L = kControlLabel, C = kControlChoiceButton, B = kControlPushButton, R = kControlRadioButton;
    const std::vector<ControlRow> documented = {
        {125, B, 180, 65, 232, 24, 1, 1}, {134, R, 21, 97, 195, 24, 1, 1}, {135, R, 216, 97, 195, 24, 1, 1},
        {111, B, 20, 149, 392, 24, 1, 1}, {112, C, 180, 121, 232, 24, 1, 1}, {1112, L, 20, 123, 150, 23, 0x1000, 0},
        {118, C, 180, 207, 232, 24, 1, 1}, {1115, L, 20, 207, 150, 23, 0x1000, 0}, {115, B, 20, 235, 392, 24, 1, 1},
        {130, B, 20, 149, 392, 24, 1, 0}, {131, C, 180, 121, 232, 24, 1, 0}, {100, B, 227, 269, 93, 24, 1, 1},
        {101, B, 321, 269, 93, 24, 1, 1}, {102, L, 20, 8, 262, 26, 0x400, 0}, {1104, L, 20, 45, 262, 19, 0x400, 0},
        {1116, L, 20, 185, 262, 19, 0x400, 0}, {1100, L, 20, 67, 150, 23, 0x1000, 0},
    };
    // Set before the dialog opens, since it decides which of the two layouts is built.
    projectHeader.flatMapMode = 1;
    std::vector<ControlRow> seen;
    then([&] {
        seen = publishedRows(openDialog());
        clickControl(101);
    });
    EXPECT_EQ(runMapManager(kWidth, kHeight), 1);
    EXPECT_EQ(sortedRows(seen), sortedRows(documented));
    // The dialog was left with Cancel and the header started out zeroed, so this name was written
    // while the dialog was open and is not taken back.
    EXPECT_EQ(std::u16string(projectHeader.mapLayers[1].name), u"VOV_WorldMap");
}

// The preview at (24, 96): the installed map's own picture, online maps' from
// under Filename (Mode 4) or CachePath, nothing for an HTML answer or a map
// without a picture; boundaries blend the mask in their colour.
TEST_F(MapManagerTest, BaseMapPreviewsAndBoundaries) {
    // Where the mask is full and where it is empty, in the preview's layout.
    int32_t fullAt = -1, emptyAt = -1;
    // Finds one sample position of each kind and stops as soon as it has both. The search for an
    // empty one skips the first 20 rows, keeping it away from the upper edge.
    for (int32_t k = 0; k < kPreviewWidth * kPreviewHeight && (fullAt < 0 || emptyAt < 0); ++k) {
        if (PreviewBoundaryMask[k] == 255 && fullAt < 0) fullAt = k;
        if (PreviewBoundaryMask[k] == 0 && emptyAt < 0 && k > kPreviewWidth * 20) emptyAt = k;
    }
    ASSERT_GE(fullAt, 0);
    // The mask is stored row by row, so the remainder is the column and the quotient the row. With
    // a width of 384, index 1000 is column 232 in row 2.
    const int32_t fx = fullAt % kPreviewWidth, fy = fullAt / kPreviewWidth;
    const int32_t ex = emptyAt % kPreviewWidth, ey = emptyAt / kPreviewWidth;
    // The top byte does not appear in what pixel() returns, so the expected value further down is
    // 0xFF0000.
    projectHeader.colour2428 = 0xFFFF0000;   // boundaries red
    struct Shown { uint32_t centre, full, empty; };
    std::vector<Shown> shown;
    uint32_t frameFill = 0;
    // Takes the same three positions at each step: the centre, one under the full mask and one
    // where the mask is empty.
    const auto look = [&] { shown.push_back({previewPixel(190, 100), previewPixel(fx, fy), previewPixel(ex, ey)}); };
    // Base maps in list order: Night, World (installed, sorted by file), Filename, Cache, Html (online).
    then([&] {
        look();                                 // the first: Night, no picture
        // Night has no picture, so the centre shows the bare frame. The Html step is compared with
        // this value later.
        frameFill = previewPixel(190, 100);
        // Entries count from 0, so 1 is the second map. Each following step is nested in the one
        // before, so it looks at the dialog after the pick has taken effect.
        pickChoiceEntry(103, 1);                // World
        then([&] {
            look();
            // The boundaries stay on from here, which is why the online maps are checked where the
            // mask is empty and the picture shows through.
            pickChoiceEntry(116, 1);            // boundaries "Land"
            then([&] {
                look();
                pickChoiceEntry(103, 2);        // Filename
                then([&] {
                    look();
                    pickChoiceEntry(103, 3);    // Cache
                    then([&] {
                        look();
                        pickChoiceEntry(103, 4);    // Html
                        then([&] {
                            look();
                            clickControl(100);
                        });
                    });
                });
            });
        });
    });
    EXPECT_EQ(runMapManager(kWidth, kHeight), kMapSelectionChanged);
    ASSERT_EQ(shown.size(), 6u);
    // If the frame had World's colour, the next check would pass without any picture having been
    // drawn.
    EXPECT_NE(frameFill, kWorldColour);
    EXPECT_EQ(shown[1].centre, kWorldColour);
    EXPECT_EQ(shown[1].full, kWorldColour);       // boundaries off: the picture unchanged
    EXPECT_EQ(shown[2].full, 0xFF0000u);          // mask 255: the boundaries colour
    EXPECT_EQ(shown[2].empty, kWorldColour);      // mask 0: the picture
    EXPECT_EQ(shown[3].empty, kFilenameColour);
    EXPECT_EQ(shown[4].empty, kCacheColour);
    EXPECT_EQ(shown[5].centre, frameFill);        // the HTML page draws nothing
    // The last pick counts even though its preview could not be shown.
    EXPECT_EQ(std::u16string(projectHeader.mapLayers[0].name), u"Html");
    // The index of the "Land" entry picked above.
    EXPECT_EQ(projectHeader.mapOption186, 1);
}

TEST_F(MapManagerTest, MountainsAndHeight) {
    std::u16string off, on, typed;
    int32_t knob = -1, disabled = -1;
    then([&] {
        clickControl(126);   // Mountains off
        then([&] {
            off = fieldText(150);
            disabled = (control(127)->flags & kControlDisabled) != 0;
            clickControl(126);   // on again
            // Switching the mountains off must not lose the height: the field goes back to the 100
            // set in SetUp.
            then([&] {
                on = fieldText(150);
                // Above the upper limit on purpose. The field, the knob and, after Ok, the project
                // must all agree on 400.
                retypeField(150, u"999");
                then([&] {
                    typed = fieldText(150);
                    knob = control(127)->value;
                    clickControl(100);
                });
            });
        });
    });
    EXPECT_EQ(runMapManager(kWidth, kHeight), kMapSelectionChanged);
    EXPECT_EQ(off, uiText(194));
    EXPECT_EQ(disabled, 1);
    EXPECT_EQ(on, u"100%");
    EXPECT_EQ(typed, u"400%");
    EXPECT_EQ(knob, 400);
    EXPECT_EQ(projectHeader.terrainOption3000, 400);
    EXPECT_EQ(projectHeader.terrainEnabled, 1);
}

TEST_F(MapManagerTest, RemovingAnOwnMapWithYesRebuildsTheList) {
    int32_t entriesBefore = -1, entriesAfter = -1, removeDisabled = -1;
    then([&] {
        // Read while the dialog is open and before the click, because the list is rebuilt after
        // the removal.
        entriesBefore = control(118)->groupSize;
        clickControl(115);
        then([&] {
            // Control 100 is "Yes" here because the question is now the open dialog; in the map
            // manager the same number is Ok.
            clickControl(100);   // "Yes" of the question
            then([&] {
                entriesAfter = control(118)->groupSize;
                removeDisabled = (control(115)->flags & kControlDisabled) != 0;
                clickControl(101);
            });
        });
    });
    EXPECT_EQ(runMapManager(kWidth, kHeight), 1);
    EXPECT_EQ(entriesBefore, 1);   // "Mine"; the reserved overlay is not offered
    EXPECT_EQ(entriesAfter, 1);    // "---"
    // The list has one entry before and after, since the placeholder takes the place of "Mine".
    // The disabled button is what tells the two states apart.
    EXPECT_EQ(removeDisabled, 1);
    // The files are gone although the manager was closed with Cancel: the removal takes effect on
    // "Yes" and is not undone.
    EXPECT_FALSE(fs::exists(root / "data/Quillmarch/EarthMaps/OwnMaps/Mine.qmf"));
    EXPECT_FALSE(fs::exists(root / "cache/Mine"));
    EXPECT_TRUE(fs::exists(root / "data/Quillmarch/EarthMaps/BaseMaps/roads.qmf"));
}

TEST_F(MapManagerTest, OkWritesTheHeadsAndCancelAfterAnImportGivesOne) {
    // Ok with an overlay and a flag chosen.
    then([&] {
        pickChoiceEntry(112, 2);   // "Off", VOV_Roads, Mine: Mine
        then([&] {
            clickControl(136);     // the flags page
            then([&] {
                pickChoiceEntry(140, 28);   // Germany
                then([&] { clickControl(100); });
            });
        });
    });
    EXPECT_EQ(runMapManager(kWidth, kHeight), kMapSelectionChanged);
    // No base map was picked, so Ok writes the one shown at the start, the first in the list.
    EXPECT_EQ(std::u16string(projectHeader.mapLayers[0].name), u"Night");
    EXPECT_EQ(std::u16string(projectHeader.mapLayers[1].name), u"Mine");   // map slot 1
    EXPECT_EQ(projectHeader.mapLayers[1].option1156, 1);                   // its MBTiles byte
    EXPECT_EQ(projectHeader.mapLayers[2].name[0], 0);
    // The flag's name lies as UTF-16 text 4 bytes into the block.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(projectHeader.layerOptionBlocks[0] + 4)), u"deutschland");

    // An import, then Cancel: exactly 1, the project unchanged.
    const ProjectHeader before = projectHeader;
    // Static so that the lambda can count without capturing, and set to 0 separately because a
    // static keeps its value if the test is repeated in one process.
    static int32_t formCalls = 0;
    formCalls = 0;
    // Stands in for the import form: it leaves the name of a map that exists, as a completed
    // import would, and reports 0.
    mapManagerHost.ownMapImportForm = [](uint8_t, int32_t, int32_t) {
        ++formCalls;
        copyText16(importedMapName, kMapNameUnits, u"Mine");
        return 0;
    };
    then([&] {
        clickControl(134);   // back to the maps page
        then([&] {
            clickControl(111);
            then([&] { clickControl(101); });
        });
    });
    EXPECT_EQ(runMapManager(kWidth, kHeight), 1);
    EXPECT_EQ(formCalls, 1);
    EXPECT_EQ(importAsFlatMap, 0);
    // Compares the whole header byte by byte, so a change in any field is caught, not only in the
    // layers.
    EXPECT_EQ(std::memcmp(&before, &projectHeader, sizeof before), 0);
}

// Pictures of another size or depth stay inside the 384 x 192 area.
TEST_F(MapManagerTest, OddPicturesStayInsideTheArea) {
    // w and h are the size expected on the screen, not that of the file. The 100 x 50 picture
    // keeps its size, while 500 x 300 is held to 384 x 192.
    struct Case { const char* what; std::string png; int32_t w, h; };
    const Case cases[] = {
        {"100 x 50", solidPng(100, 50, 0x306090), 100, 50},
        {"32-bit", solidPng(384, 192, 0x306090, 4), 384, 192},
        {"too large", solidPng(500, 300, 0x306090), 384, 192},
    };
    const int32_t dx = 100, dy = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case replaces World's preview, which the registry entry from SetUp already leads
        // to.
        writeFile(root / "installed/World/preview.png", c.png);
        // Fills the buffer with a marker colour that the test pictures do not contain, so every
        // pixel drawn over stands out. The stride is used because a row in memory may be longer
        // than the visible one.
        for (size_t k = 0; k < size_t(window->stride) * size_t(window->height); ++k) window->backBuffer[k] = 0x00112233;
        // One entry is set up by hand instead of scanning. Zeroing it first clears whatever an
        // earlier test left there, and the name alone leads to the installed picture.
        baseMapCount = 1;
        std::memset(&baseMapList[0], 0, sizeof baseMapList[0]);
        copyText16(baseMapList[0].Name, 32, u"World");
        drawMapPreview(0, dx, dy, 1, 0xFFFFFFFF);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                // The right and lower bounds are exclusive. For the 100 x 50 picture the area is x
                // 124 to 223 and y 156 to 205.
                const bool inside = x >= dx + 24 && x < dx + 24 + c.w && y >= dy + 96 && y < dy + 96 + c.h;
                if (inside) continue;
                // ASSERT ends the test at the first stray pixel; EXPECT could report one failure
                // for each pixel of the display.
                ASSERT_EQ(pixel(x, y), 0x112233u) << x << ", " << y;
            }
        // The lower left pixel of the area, 124, 205 for the 100 x 50 picture, must have changed.
        // Without this check, drawing nothing at all would pass.
        EXPECT_NE(pixel(dx + 24, dy + 96 + c.h - 1), 0x112233u);
    }
}
