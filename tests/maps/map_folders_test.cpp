// Map folders: the registry look-up, the level-folder scan and the golden
// "tms.xml" descriptors.
#include "maps/maps.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/test_stores.h"

namespace {

namespace fs = std::filesystem;

// Checks three helpers around map folders: the scan for numbered level folders, the descriptor
// written from its result, and the look-up of a map's parent folder. The scan leaves the lowest
// and highest level in globals, and writeTmsDescriptor is given no levels, so a scan has to run
// before each descriptor is written. Extent settings and the registry file's location are also
// process-wide, so the fixture resets them after each test. Golden files are compared byte for
// byte, which is why texts are read in binary mode.
std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// KST_TEST_DATA must be set in the environment, since a path cannot be built from a null pointer.
fs::path golden(const char* name) { return fs::path(std::getenv("KST_TEST_DATA")) / "maps" / name; }

class MapFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = kst_test::makeTempFolder("kst_mapdirs"); }
    void TearDown() override {
        fs::remove_all(dir_);
        unsetenv("KST_REGISTRY");
        // Puts back the values the first descriptor case uses, so no extent choice carries over to
        // a later test.
        setTmsExtentSettings(0, 1);
    }
    // Adds the listed folders and scans at once. It removes nothing, so levels from an earlier
    // call still count; an empty list just scans what is there.
    void levels(std::initializer_list<int> list) {
        for (int l : list) fs::create_directories(dir_ / "World" / std::to_string(l));
        zoomFolderScan((dir_ / "World").c_str());
    }
    fs::path dir_;
};

TEST_F(MapFoldersTest, ZoomScanFindsTheLowestAndHighestLevel) {
    // No World folder has been made yet, and the scan answers -1 for both ends.
    zoomFolderScan((dir_ / "World").c_str());
    EXPECT_EQ(tmsMinZoom, -1);
    EXPECT_EQ(tmsMaxZoom, -1);
    // The gap at 5 and 6 does not matter: only the ends, 3 and 7, are kept.
    levels({3, 4, 7});
    EXPECT_EQ(tmsMinZoom, 3);
    EXPECT_EQ(tmsMaxZoom, 7);
}

TEST_F(MapFoldersTest, DescriptorsMatchTheGoldenTexts) {
    struct Case {
        std::initializer_list<int> levels;
        const char* extension;
        int tileSize, mode, extentMode, rendererKind;
        const char* golden;
    } cases[] = {
        {{3, 4, 7}, "jpg", 512, 0, 0, 1, "tms_geodetic_3_7.xml"},
        {{3, 4, 7}, "png", 256, 3, 1, 1, "tms_mercator_3_7.xml"},
        {{0}, "JXL", 512, 1, 0, 2, "tms_geodetic_inside_0.xml"},   // renderer kind 2 selects the inner extent
        {{}, "png", 256, 0, 5, 1, "tms_geodetic_inside_none.xml"},  // any other setting too; no levels, no tilesets
    };
    for (const auto& c : cases) {
        // Without this removal the folders 3, 4 and 7 would still be there for the case that
        // expects level 0 alone.
        fs::remove_all(dir_ / "World");
        fs::create_directories(dir_ / "World");
        levels(c.levels);
        setTmsExtentSettings(c.extentMode, c.rendererKind);
        fs::path out = dir_ / "World" / "tms.xml";
        ASSERT_TRUE(writeTmsDescriptor(out.c_str(), c.extension, c.tileSize, c.mode));
        EXPECT_EQ(readText(out), readText(golden(c.golden))) << c.golden;
    }
    // The parent folder does not exist, so the file cannot be opened and the writer has to report
    // it.
    EXPECT_FALSE(writeTmsDescriptor((dir_ / "none" / "tms.xml").c_str(), "png", 256, 0));
}

TEST_F(MapFoldersTest, LookupCutsTheMapFolderFromTheRegistryValue) {
    fs::path reg = dir_ / "registry.ini";
    // The entries differ on purpose: one value ends in a separator and one does not, and one has
    // spaces around the equals sign.
    std::ofstream(reg) << "; map folders\n"
                          "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\World]\n"
                          "MapDir=D:\\Maps\\World\\\n"
                          "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\LandHeight10]\n"
                          "MapDir = /srv/kst/maps/LandHeight10\n"
                          "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\Bare]\n"
                          "MapDir=Bare\n"
                          "[SOFTWARE\\Quillmarch\\Kestrane\\EarthMaps\\Other]\n"
                          "Path=/x/y/\n";
    setenv("KST_REGISTRY", reg.c_str(), 1);
    struct Case {
        const char16_t* name;
        int result;
        const char16_t* folder;
    } cases[] = {
        {u"World", 0, u"D:\\Maps\\"},
        {u"LandHeight10", 0, u"/srv/kst/maps/"},
        {u"Bare", -1, nullptr},   // no folder in the value: not registered
        {u"Other", -1, nullptr},  // no MapDir value
        {u"VADI", -1, nullptr},
        {u"A very long map name that does not fit the key path buffer of one hundred and twenty-eight", -1, nullptr},
    };
    for (const auto& c : cases) {
        // Filling the buffer first shows that a failed look-up leaves it untouched. On success the
        // last folder name is cut and the separator before it stays: "D:\Maps\World\" gives
        // "D:\Maps\", and "/srv/kst/maps/LandHeight10" gives "/srv/kst/maps/".
        copyText16(mapDirBuffer, kMapDirCapacity, u"unchanged");
        EXPECT_EQ(lookupMapDir(c.name), c.result) << utf16ToUtf8(c.name);
        EXPECT_EQ(std::u16string(mapDirBuffer), std::u16string(c.folder ? c.folder : u"unchanged"));
    }
    // A registry file that does not exist counts as a map that is not registered.
    setenv("KST_REGISTRY", (dir_ / "missing.ini").c_str(), 1);
    EXPECT_EQ(lookupMapDir(u"World"), -1);
}

TEST_F(MapFoldersTest, PathExists) {
    EXPECT_EQ(pathExists(dir_.c_str()), 1);
    EXPECT_EQ(pathExists((dir_ / "nothing").c_str()), 0);
    EXPECT_EQ(pathExists(nullptr), 0);
}

}  // namespace
