/*
 * Checks the program settings from the raw bytes of their file up to the window title. The
 * settings file is the 8400-byte memory image of SettingsBlock, so the tests read and change it by
 * offset, load it again and look at programSettings. Loading replaces bad or missing values, while
 * saving goes through a temporary file that leaves the old one intact on failure. The remaining
 * tests cover the desktop size limit, the exit after a fatal error and the title. Settings,
 * language and path are globals that loadProgramSettings fills, so it runs before anything that
 * relies on them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "files/files.h"
#include "platform/platform.h"
#include "project/project.h"

namespace {

// Each test gets its own XDG_DATA_HOME.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folders;
        // whatever an earlier run left there is removed first.
        root_ = std::filesystem::temp_directory_path() / ("kst_settings_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        // Has to be set before loadProgramSettings, which derives the data folder from it and
        // creates it.
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        data_ = root_ / "Quillmarch" / "Kestrane 19";
        file_ = data_ / "Kestrane 19.prf";
    }
    void TearDown() override {
        // Otherwise later tests in this process would still be pointed at the folder deleted here.
        unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(root_);
    }
    // A missing file yields an empty vector, so the size checks fail before any offset is read.
    std::vector<unsigned char> fileBytes() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeBytes(const std::vector<unsigned char>& bytes) const {
        std::filesystem::create_directories(data_);
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before the next load.
        std::ofstream(file_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::vector<unsigned char> defaultBytes() {
        SettingsBlock b;
        // The default folders are built from dataFolderPath, so loadProgramSettings must have run
        // before.
        setDefaultSettings(b, dataFolderPath);
        const auto* p = reinterpret_cast<const unsigned char*>(&b);
        return {p, p + sizeof b};
    }
    std::filesystem::path root_, data_, file_;
};

// Copies instead of casting, so the offset needs no alignment. There is no bounds check: offset +
// sizeof(T) must lie within the bytes, and the same holds for put.
template <typename T> T at(const std::vector<unsigned char>& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}
template <typename T> void put(std::vector<unsigned char>& bytes, size_t offset, T v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

std::u16string pathAt(const std::vector<unsigned char>& bytes, size_t offset) {
    std::u16string s;
    // Steps through UTF-16 units of two bytes up to the zero, so it may only be used on a path
    // that has one.
    for (size_t i = offset; at<char16_t>(bytes, i) != 0; i += 2) s += at<char16_t>(bytes, i);
    return s;
}

TEST_F(SettingsFile, DefaultFileHasEveryDefaultAtItsOffset) {
    loadProgramSettings();
    // Stored folder paths separate with backslashes and end in one, so a file name can be appended
    // directly. The checks on disk use data_ instead.
    const std::u16string data = programPath(root_) + u"\\Quillmarch\\Kestrane 19\\";
    EXPECT_EQ(std::u16string(dataFolderPath), data);
    for (const char* sub : {"Images", "MapCache", "Maps", "Projects", "Videos", "Font", "LineStyles"})
        EXPECT_TRUE(std::filesystem::is_directory(data_ / sub)) << sub;
    // Loading creates the folders but no settings file; that takes a save.
    EXPECT_FALSE(std::filesystem::exists(file_));
    saveProgramSettings();
    const auto bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 8400u);

    // The width matters because 2-byte fields lie side by side: 7224 and 7226 both hold 1, and
    // read as one 4-byte number they would give 65537.
    struct Int { size_t offset; int width; int32_t value; };
    const Int ints[] = {
        {0, 4, 0}, {4, 4, 2}, {8, 4, 2}, {12, 4, 6}, {16, 4, 1}, {20, 4, 1},
        {7192, 4, 65536}, {7196, 4, 65536}, {7200, 4, 1024}, {7204, 4, 720},
        {7208, 4, 0}, {7212, 4, 1}, {7216, 4, 85}, {7220, 4, 0},
        {7224, 2, 1}, {7226, 2, 1}, {7228, 2, 50}, {7230, 2, 50}, {7232, 2, 0}, {7234, 2, 10},
        {7236, 2, 1}, {7238, 2, 0}, {7240, 4, 60}, {7244, 2, 0}, {7246, 2, 3}, {7248, 2, 0},
        {7250, 2, 3}, {7252, 2, 0}, {7254, 2, 0}, {7256, 2, 2}, {7258, 2, 0},
        {8284, 4, 0}, {8288, 2, 1}, {8292, 4, -1}, {8296, 4, 1}, {8300, 4, 0}, {8304, 4, 1},
        {8308, 4, 1}, {8312, 4, 0}, {8316, 4, -1}, {8320, 4, -1}, {8324, 4, -1}, {8328, 4, 0},
        {8332, 4, 1}, {8336, 4, 65536}, {8340, 4, 65536}, {8344, 4, 1024}, {8348, 4, 720},
        {8352, 4, 0}, {8356, 4, 1}, {8360, 2, 0}, {8362, 2, 3}, {8364, 4, 1920}, {8368, 4, 1080},
        {8384, 4, 0}, {8388, 4, 0}, {8396, 4, 0},
    };
    for (const Int& f : ints) {
        int32_t v = f.width == 2 ? at<int16_t>(bytes, f.offset) : at<int32_t>(bytes, f.offset);
        EXPECT_EQ(v, f.value) << "offset " << f.offset;
    }
    // 25 and 7 have exact binary forms, so comparing for equality is sound.
    EXPECT_EQ(at<double>(bytes, 8376), 25.0);
    EXPECT_EQ(at<float>(bytes, 8392), 7.0f);

    struct Path { size_t offset; std::u16string value; };
    // Each path takes 1024 bytes, that is 512 UTF-16 units with the zero. Seven of them run from
    // 24 to 7192, where the numbers go on; the eighth runs from 7260 to 8284.
    const Path paths[] = {
        {24, data + u"Videos\\"}, {1048, data + u"Projects\\"}, {2072, data + u"Images\\"},
        {3096, data + u"MapCache\\"}, {4120, data + u"Maps\\"}, {5144, data + u"Font\\"},
        {6168, u""}, {7260, data + u"LineStyles\\"},
    };
    for (const Path& p : paths) EXPECT_EQ(pathAt(bytes, p.offset), p.value) << "offset " << p.offset;
}

TEST_F(SettingsFile, ReadsBackAndRepairsFieldByField) {
    loadProgramSettings();  // makes the data folder and dataFolderPath
    const auto defaults = defaultBytes();

    // make changes a copy of the default file, check looks at the block after loading. Both are
    // plain function pointers, so the lambdas can't capture and rely on globals such as
    // dataFolderPath.
    struct Case {
        const char* name;
        void (*make)(std::vector<unsigned char>& file);
        void (*check)(const SettingsBlock& b);
    };
    const Case cases[] = {
        {"values in range are kept",
         [](auto& f) { put<int32_t>(f, 7220, 3); put<int16_t>(f, 7234, 25); put<int32_t>(f, 8396, 1);
                       // reserved7254 has no range to keep: -7 comes back as it was.
                       put<int32_t>(f, 0, 0x8001); put<int16_t>(f, 7254, -7); },
         [](const SettingsBlock& b) { EXPECT_EQ(b.language, 3); EXPECT_EQ(b.safeAreaPercent, 25);
                                      EXPECT_EQ(b.colourScheme, 1); EXPECT_EQ(b.suppressedQuestions, 0x8001);
                                      EXPECT_EQ(b.reserved7254, -7); }},
        {"20 bytes override only the first five fields",
         [](auto& f) { for (int i = 0; i < 5; ++i) put<int32_t>(f, 4 * i, i == 0 ? 0x10 : 0);
                       // Writes 0 at byte 20 and then cuts it off. quickHelp must come out as its
                       // default 1, which shows that nothing past the end is used. The next case
                       // cuts at 22, in the middle of that field, with the same result.
                       put<int32_t>(f, 20, 0); f.resize(20); },
         [](const SettingsBlock& b) { EXPECT_EQ(b.suppressedQuestions, 0x10); EXPECT_EQ(b.previewQuality, 0);
                                      EXPECT_EQ(b.windowState, 0); EXPECT_EQ(b.quickHelp, 1);
                                      EXPECT_EQ(b.jpegQuality, 85); }},
        {"a field cut by the end of the file takes its default",
         [](auto& f) { put<int32_t>(f, 20, 0); f.resize(22); },
         [](const SettingsBlock& b) { EXPECT_EQ(b.quickHelp, 1); }},
        {"bytes beyond the block are ignored",
         [](auto& f) { put<int32_t>(f, 8396, 1); f.resize(9000, 0xFF); },
         [](const SettingsBlock& b) { EXPECT_EQ(b.colourScheme, 1); }},
        {"quality choices out of range",
         [](auto& f) { put<int32_t>(f, 4, 7); put<int32_t>(f, 8, -1); },
         [](const SettingsBlock& b) { EXPECT_EQ(b.previewQuality, 1); EXPECT_EQ(b.outputQuality, 2); }},
        {"numbers out of range take their defaults",
         [](auto& f) { put<int32_t>(f, 7220, 9); put<int16_t>(f, 7234, 30); put<int32_t>(f, 7216, 0);
                       // Nine bad fields at once, each repaired by itself. Some lie close to the
                       // limit: a safe area of 30 is refused where the first case kept 25, and -2
                       // is refused where -1 is the default.
                       put<int32_t>(f, 12, 9); put<int16_t>(f, 7238, 5); put<int32_t>(f, 7240, 5000);
                       put<int32_t>(f, 8320, -2); put<int32_t>(f, 7200, 0); put<int32_t>(f, 8396, 2); },
         [](const SettingsBlock& b) { EXPECT_EQ(b.language, 0); EXPECT_EQ(b.safeAreaPercent, 10);
                                      EXPECT_EQ(b.jpegQuality, 85); EXPECT_EQ(b.videoOutputFormat, 6);
                                      EXPECT_EQ(b.stereoMode, 0); EXPECT_EQ(b.eyeDistance, 60);
                                      EXPECT_EQ(b.gpsStopFrames[1], -1); EXPECT_EQ(b.windowRect[2], 1024);
                                      EXPECT_EQ(b.colourScheme, 0); }},
        {"floating-point fields that are not numbers or out of range",
         [](auto& f) { put<double>(f, 8376, NAN); put<float>(f, 8392, 7.5f); },
         [](const SettingsBlock& b) { EXPECT_EQ(b.newProjectFrameRate, 25.0);
                                      // NaN compares false with everything, so a range check has
                                      // to be written to reject it.
                                      EXPECT_EQ(b.newProjectFocalLength, 7.0f); }},
        {"a path without terminator takes its default, a good one is kept",
         [](auto& f) { for (size_t i = 0; i < 1024; i += 2) put<char16_t>(f, 1048 + i, u'a');
                       // The path at 1048 is filled to its last unit, so reading on would run into
                       // the next one at 2072. The short path at 6168 stays, which shows that one
                       // bad path does not reset the others.
                       put<char16_t>(f, 6168, u'/'); put<char16_t>(f, 6170, u'g'); put<char16_t>(f, 6172, 0); },
         [](const SettingsBlock& b) { EXPECT_EQ(std::u16string(b.projectPath),
                                                std::u16string(dataFolderPath) + u"Projects\\");
                                      EXPECT_EQ(std::u16string(b.lastGpsFile), u"/g"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that changes do not add up.
        auto bytes = defaults;
        c.make(bytes);
        writeBytes(bytes);
        loadProgramSettings();
        c.check(programSettings);
        // Loading also sets the language of the texts, from the repaired value: a stored 9 gives 0
        // in both.
        EXPECT_EQ(uiLanguage, programSettings.language);
    }
    // The repair counts what it changed.
    SettingsBlock b;
    setDefaultSettings(b, u"/d\\");
    EXPECT_EQ(repairSettings(b, u"/d\\"), 0);
    b.previewQuality = 3;
    b.mp4Quality = 6;
    EXPECT_EQ(repairSettings(b, u"/d\\"), 2);
    // An invalid previewQuality becomes 1, although the default file holds 2; not every repair
    // goes back to the default.
    EXPECT_EQ(b.previewQuality, 1);
    EXPECT_EQ(b.mp4Quality, 3);
}

TEST_F(SettingsFile, FailedWriteKeepsTheOldFile) {
    loadProgramSettings();
    // 42 differs from the default 85, so finding it later proves that the file was kept and not
    // replaced by defaults.
    programSettings.jpegQuality = 42;
    saveProgramSettings();
    ASSERT_EQ(at<int32_t>(fileBytes(), 7216), 42);

    // The temporary name is taken by a folder, so the new file cannot be written.
    auto temp = file_;
    temp += ".tmp" + std::to_string(::getpid());
    std::filesystem::create_directories(temp);
    programSettings.jpegQuality = 43;
    // The direct call reports the failure; saveProgramSettings returns nothing, so its failure
    // shows only in the unchanged file.
    EXPECT_EQ(writeSettingsFile(file_, programSettings), SettingsFileStatus::writeFailed);
    saveProgramSettings();  // silent
    const auto bytes = fileBytes();
    ASSERT_EQ(bytes.size(), 8400u);
    EXPECT_EQ(at<int32_t>(bytes, 7216), 42);
}

TEST(Settings, DesktopSizeLimit) {
    struct Case { int w, h; bool accepted; };
    // 1024 x 720 itself is accepted. The second size fails by its width alone, the third by its
    // height alone, so a large value in one direction does not make up for the other.
    const Case cases[] = {{1024, 720, true}, {1023, 768, false}, {1280, 719, false}, {1920, 1080, true}};
    for (const Case& c : cases) EXPECT_EQ(desktopSizeAccepted(c.w, c.h), c.accepted) << c.w << "x" << c.h;
}

TEST(Settings, FatalErrorsEndWithNonZeroExitCode) {
    // The call ends the process, so it runs in a child process and the test program goes on.
    EXPECT_EXIT(endAfterFatalError(false), ::testing::ExitedWithCode(kFatalExitCode), "");
    EXPECT_NE(kFatalExitCode, 0);
}

TEST(WindowTitle, ProjectNameAndUnsavedMark) {
    // Must come before the uiText calls, which return the text in the current language.
    uiLanguage = 2;
    const std::u16string head = uiText(90), none = uiText(91), mark = uiText(92);
    EXPECT_EQ(head, u"Kestrane 19 Corvane    Project: ");
    struct Case { const char16_t* path; int modified; std::u16string title; };
    // The name starts after the last slash of either kind and loses only its final .prj, so
    // Rome.trip.prj gives Rome.trip. A folder, an empty path or a name without .prj counts as no
    // project; the unsaved mark is added regardless.
    const Case cases[] = {
        {u"/d\\Quillmarch\\Kestrane 19\\Projects\\", 0, head + none},
        {u"/d\\Projects\\Rome.trip.prj", 0, head + u"Rome.trip"},
        {u"/home/u/Tours/Alps.prj", 1, head + u"Alps" + mark},
        {u"/d\\Projects\\noextension", 0, head + none},
        {u"", 1, head + none + mark},
    };
    for (const Case& c : cases) {
        char16_t title[kWindowTitleCapacity];
        composeWindowTitle(c.path, c.modified, title, kWindowTitleCapacity);
        EXPECT_EQ(std::u16string(title), c.title) << utf16ToUtf8(c.path);
    }
    char16_t shortTitle[8];
    composeWindowTitle(u"a.prj", 0, shortTitle, 8);
    // The capacity includes the closing zero, so 8 units leave room for seven characters; a longer
    // title is cut, not refused.
    EXPECT_EQ(std::u16string(shortTitle), head.substr(0, 7));

    // Static, because the sink is a plain function pointer and its lambda can't capture a local
    // variable.
    static std::u16string sent;
    setWindowTitleSink([](const char16_t* t) { sent = t; });
    copyText16(programSettings.projectPath, kSettingsPathCapacity, u"/p/Tour.prj");
    projectModified = 1;
    // Takes no arguments: path and flag come from the globals, so they are set first.
    updateWindowTitle();
    EXPECT_EQ(sent, head + u"Tour" + mark);
    projectModified = 0;
    updateWindowTitle();
    EXPECT_EQ(sent, head + u"Tour");
    // The sink is global; clearing it keeps later title updates from reaching this test's lambda.
    setWindowTitleSink(nullptr);
}

}  // namespace
