/*
 * Tests looking up string values in an ini-style file that stands in for a registry. KST_REGISTRY
 * names the file to read, so the tests set it before a lookup and unset it afterwards, since it
 * would otherwise reach later tests in the same process. The fixture writes a small file of its
 * own, while the last test reads the one made by the build.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/platform.h"

namespace {

// Gives each test a fresh registry.ini in a folder named after the process id, with KST_REGISTRY
// pointing to it.
class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("kst_registry_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        file_ = dir_ / "registry.ini";
        std::ofstream out(file_, std::ios::binary);
        // The text mixes the forms the reader has to accept: a byte order mark, both comment
        // signs, CRLF and LF line ends, spaces round the equals sign, a quoted value, and section
        // names in different case or with a trailing backslash.
        out << "\xEF\xBB\xBF; written by the build\n"
               "[SOFTWARE\\Quillmarch\\Kestrane\\DataBase]\r\n"
               "DATABASEDIR = /opt/kst/data/\r\n"
               "\n"
               "[software\\quillmarch\\kestrane\\earthmaps\\Alps]\n"
               "# a comment\n"
               "MapDir=\"/srv/maps/Alps M\xC3\xBCnchen\"\n"
               "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\World\\]\n"
               "mapdir=/srv/maps/world\n"
               "Other=1\n";
        setenv("KST_REGISTRY", file_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KST_REGISTRY");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, file_;
};

TEST_F(RegistryFile, LooksUpValuesByKeyPathAndName) {
    EXPECT_EQ(registryFilePath(), file_);
    char16_t value[256];
    ASSERT_EQ(readDataBaseDir(value, 256), RegistryStatus::ok);
    EXPECT_EQ(std::u16string(value), u"/opt/kst/data/");

    struct Case { const char16_t* map; RegistryStatus status; const char16_t* value; };
    const Case cases[] = {
        {u"Alps", RegistryStatus::ok, u"/srv/maps/Alps M\u00FCnchen"},  // any case, quotes dropped
        {u"World", RegistryStatus::ok, u"/srv/maps/world"},             // section with trailing '\'
        {u"Andes", RegistryStatus::noValue, u""},                       // missing key
    };
    for (const auto& c : cases) {
        // A marker, so that the row without a value shows the call itself empties the buffer.
        value[0] = u'x';
        EXPECT_EQ(readMapDir(c.map, value, 256), c.status) << utf16ToUtf8(c.map);
        EXPECT_EQ(std::u16string(value), c.value);
    }
    // A value missing from an existing key, and a value of another key.
    EXPECT_EQ(readRegistryString(kRegistryDataBaseKey, u"MapDir", value, 256), RegistryStatus::noValue);
    EXPECT_EQ(readRegistryString(u"SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\World", u"OTHER", value, 256),
              RegistryStatus::ok);
    EXPECT_EQ(std::u16string(value), u"1");
}

TEST_F(RegistryFile, ValueTooLongOrNoFile) {
    char16_t small[8];
    // The value has 14 characters and needs 15 units. It is not cut to fit: the buffer comes back
    // empty.
    EXPECT_EQ(readDataBaseDir(small, 8), RegistryStatus::tooLong);
    EXPECT_EQ(small[0], 0);
    setenv("KST_REGISTRY", (dir_ / "missing.ini").c_str(), 1);
    char16_t value[64];
    EXPECT_EQ(readDataBaseDir(value, 64), RegistryStatus::noFile);
    unsetenv("KST_REGISTRY");
    // Without the variable the path falls back to the program's own folder.
    EXPECT_EQ(registryFilePath(), programFolder() / "registry.ini");
}

}  // namespace

namespace {

// The build writes the registry file that ./run.sh uses: it names the build's data folder.
TEST(BuildRegistryFile, NamesTheBuildDataFolder) {
    const char* binaryDir = std::getenv("KST_BINARY_DIR");
    // The test needs KST_BINARY_DIR in its environment and stops here without it, before a path is
    // built from null.
    ASSERT_NE(binaryDir, nullptr);
    const std::filesystem::path file = std::filesystem::path(binaryDir) / "registry.ini";
    setenv("KST_REGISTRY", file.c_str(), 1);
    char16_t value[1024];
    ASSERT_EQ(readDataBaseDir(value, 1024), RegistryStatus::ok);
    EXPECT_TRUE(std::filesystem::is_directory(nativePath(value))) << utf16ToUtf8(value);
    // Paths compare element by element, and a trailing slash counts as an empty last element, so
    // the value has to end in a separator.
    EXPECT_EQ(nativePath(value), std::filesystem::path(binaryDir) / "data/");
    unsetenv("KST_REGISTRY");
}

}  // namespace
