/*
 * Feeds UTF-16 map descriptions to the reader and checks which records end up in which global
 * list. The tests pass text straight to the reader, and the last one runs the folder scan over a
 * temporary data directory plus a list held in memory. The results are global arrays with separate
 * counts, so a direct read needs its counts zeroed first, while the scan starts its own lists
 * afresh.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/settings.h"
#include "maps/ownmaps/ownmaps.h"
#include "platform/platform.h"

namespace {

// Only the counts go back to zero. Old entries stay in the arrays, so an entry means something
// only below its count.
void clearLists() {
    baseMapCount = imageLayerCount = landmaskLayerCount = overlayMapCount = 0;
    heightfieldLayerCount = extraLayerCount = 0;
}

// The length passed on is in UTF-16 units, not bytes. The byte-order mark is left to the caller so
// that a case can omit it.
void readText(const std::u16string& text, bool listMode) {
    readMapDescriptionText(text.data(), text.size(), listMode);
}

}  // namespace

TEST(MapDescriptions, LineFormsAndConversions) {
    clearLists();
    readText(u"\uFEFFImageLayer\r\n"
             u"Name=  Alps  \r\n"              // blanks after '=' skipped, trailing ones kept
             u"Format=JXL\tMBTiles=257\r\n"    // two pairs on one line; low 8 bits
             u"Mode=65539\r\n"                 // low 16 bits: 3
             u"Width=4096.5\r\nHeight=1e3\r\n"
             u"minLevel=-2\r\nmaxLevel=abc\r\n"
             u"TileSize =512\r\n"              // blank before '=': not a key
             u"WWW=1\r\n"                      // only the downloaded list sets it
             u"Unknown=7\r\nstray words\r\n"
             u"MapMinLatOriGPS=+45.25\r\n",
             false);
    ASSERT_EQ(imageLayerCount, 1);
    ASSERT_EQ(overlayMapCount, 1);
    // The ImageLayer keyword moved the record away from the base maps, where a record without a
    // keyword would go.
    EXPECT_EQ(baseMapCount, 0);
    const MapDescription& m = imageLayerList[0];
    EXPECT_EQ(std::u16string(m.Name), u"Alps  ");
    EXPECT_EQ(std::u16string(m.Format), u"JXL");
    EXPECT_EQ(m.MBTiles, 1);
    EXPECT_EQ(m.Mode, 3);
    EXPECT_EQ(m.Width, 4096.5);
    EXPECT_EQ(m.Height, 1000.0);
    EXPECT_EQ(m.minLevel, -2);
    EXPECT_EQ(m.maxLevel, 0);
    EXPECT_EQ(m.TileSize, 0);
    EXPECT_EQ(m.WWW, 0);
    EXPECT_EQ(m.layerKind, 0);
    EXPECT_EQ(m.MapMinLatOriGPS, 45.25);
    // An image layer is entered twice, once by kind and once among the overlays. Comparing all
    // bytes, including the unused ends of the strings, requires the second entry to be an exact
    // copy.
    EXPECT_EQ(std::memcmp(&overlayMapList[0], &m, sizeof m), 0);
}

TEST(MapDescriptions, RecordsAndLayerKinds) {
    struct Case {
        const char16_t* text;
        bool listMode;
        int base, image, landmask, overlay, height, extra;
    };
    const Case cases[] = {
        // A record before any keyword is a base map.
        {u"\uFEFFName=World\r\n", false, 1, 0, 0, 0, 0, 0},
        // Without the byte-order mark the first character is lost: "ame" is no key.
        {u"Name=World\r\n", false, 0, 0, 0, 0, 0, 0},
        // A file describes one map: nothing after the first "#NewMap" counts.
        {u"\uFEFFLandmaskLayer\r\nName=A\r\n#NewMap\r\nName=B\r\n", false, 0, 0, 1, 1, 0, 0},
        // The list: each record ends at "#NewMap"; the layer kind carries on.
        {u"\uFEFFHeightfieldLayer\r\nName=H\r\n#NewMap\r\nName=H2\r\n#NewMap\r\nExtraLayer\r\nName=E\r\n",
         true, 0, 0, 0, 0, 2, 1},
        // A list ending in "#NewMap" has no empty record after it.
        {u"\uFEFFName=A\r\n#NewMap\r\n", true, 1, 0, 0, 0, 0, 0},
        // 0xFFFF ends the input.
        {u"\uFEFFName=A\r\n\uFFFF#NewMap\r\nName=B\r\n", true, 1, 0, 0, 0, 0, 0},
        // A name that is a path, and values longer than their fields, drop the record.
        {u"\uFEFFName=../../etc\r\n", false, 0, 0, 0, 0, 0, 0},
        {u"\uFEFFName=a/b\r\n", false, 0, 0, 0, 0, 0, 0},
        {u"\uFEFFName=0123456789012345678901234567890\r\n", false, 1, 0, 0, 0, 0, 0},   // 31 fit
        {u"\uFEFFName=01234567890123456789012345678901\r\n", false, 0, 0, 0, 0, 0, 0},  // 32 do not
        {u"\uFEFFFormat=JXLJXLJX\r\n", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The expected numbers are totals for one case, so counts left by the previous case would
        // spoil them.
        clearLists();
        readText(c.text, c.listMode);
        SCOPED_TRACE(utf16ToUtf8(c.text));
        EXPECT_EQ(baseMapCount, c.base);
        EXPECT_EQ(imageLayerCount, c.image);
        EXPECT_EQ(landmaskLayerCount, c.landmask);
        EXPECT_EQ(overlayMapCount, c.overlay);
        EXPECT_EQ(heightfieldLayerCount, c.height);
        EXPECT_EQ(extraLayerCount, c.extra);
    }
}

TEST(MapDescriptions, OverlongTokensAndFullListsAreDropped) {
    clearLists();
    std::u16string text = u"\uFEFFFilename=" + std::u16string(600, u'x') + u"\r\n#NewMap\r\nName=ok\r\n";
    readText(text, true);
    // The record with the 600-unit value is gone, yet reading went on: "ok" takes index 0.
    ASSERT_EQ(baseMapCount, 1);
    EXPECT_EQ(std::u16string(baseMapList[0].Name), u"ok");

    clearLists();
    std::u16string many = u"\uFEFF";
    // Five records more than the list can hold, named m0, m1 and so on.
    for (int i = 0; i < kBaseMapCapacity + 5; ++i) many += u"Name=m" + utf8ToUtf16(std::to_string(i)) + u"\r\n#NewMap\r\n";
    readText(many, true);
    EXPECT_EQ(baseMapCount, kBaseMapCapacity);
    // The surplus is dropped from the end: the last slot, index 49, still holds m49, the fiftieth
    // record. The literal ties this line to a capacity of 50.
    EXPECT_EQ(std::u16string(baseMapList[kBaseMapCapacity - 1].Name), u"m49");
}

TEST(MapDescriptions, ScanReadsBothFoldersAndTheList) {
    // mkdtemp replaces the X's in place, so this must be a writable array, and the path may be
    // taken from it only after the call.
    char pattern[] = "/tmp/kst-qmf-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::path home = pattern;
    setenv("XDG_DATA_HOME", pattern, 1);
    auto write = [](const std::filesystem::path& p, const std::u16string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(text.data()),
                                                  std::streamsize(text.size() * 2));
    };
    // WWW=1 is written here on purpose: a map file must not be able to set it, and the field is
    // expected to stay 0 below.
    write(home / "Quillmarch/EarthMaps/BaseMaps/World.qmf", u"\uFEFFBaseLayer\r\nName=World\r\nWWW=1\r\n");
    // The upper-case extension must be found as well, while the text file beside it must be
    // ignored despite its valid content.
    write(home / "Quillmarch/EarthMaps/OwnMaps/Alps.QMF", u"\uFEFFImageLayer\r\nName=Alps\r\n");
    write(home / "Quillmarch/EarthMaps/OwnMaps/notes.txt", u"\uFEFFName=NotAMap\r\n");
    std::u16string list = u"\uFEFFBaseLayer\r\nName=Online\r\nWWW=1\r\n";
    mapListText = static_cast<char16_t*>(std::malloc(list.size() * 2));
    std::memcpy(mapListText, list.data(), list.size() * 2);
    // Counted in UTF-16 units, whereas the allocation above is twice that in bytes.
    mapListLength = int32_t(list.size());

    programSettings.internetOff = 0;
    scanMapDescriptions();
    ASSERT_EQ(baseMapCount, 2);
    EXPECT_EQ(std::u16string(baseMapList[0].Name), u"World");
    EXPECT_EQ(baseMapList[0].WWW, 0);
    EXPECT_EQ(std::u16string(baseMapList[1].Name), u"Online");
    EXPECT_EQ(baseMapList[1].WWW, 1);
    EXPECT_EQ(imageLayerCount, 1);

    // Without internet the list's "Online" drops out and "World" remains. A count of 1 also shows
    // that the second scan did not add to the first.
    programSettings.internetOff = 1;
    scanMapDescriptions();
    EXPECT_EQ(baseMapCount, 1);
    programSettings.internetOff = 0;

    // Freed only after the last scan, and the pointer and length are cleared so that no later scan
    // reads the released text.
    std::free(mapListText);
    mapListText = nullptr;
    mapListLength = 0;
    std::filesystem::remove_all(home);
}
