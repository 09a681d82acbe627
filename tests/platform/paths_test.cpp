/*
 * Tests UTF-16 path handling and the constants of the current edition. Paths are joined with
 * backslashes in buffers of fixed size, and nativePath turns them into paths the file system can
 * open. The edition values are pinned literally, so a change to them has to be made here too.
 */
#include <gtest/gtest.h>

#include "platform/edition.h"
#include "platform/platform.h"

TEST(Paths, JoinInFixedBuffers) {
    struct Case { const char16_t* base; const char16_t* rel; const char16_t* joined; };
    const Case cases[] = {
        {u"/data", u"earth\\sky.vert", u"/data\\earth\\sky.vert"},
        {u"/data/", u"Maps", u"/data/Maps"},
        {u"/data\\", u"\\Maps", u"/data\\Maps"},
        {u"", u"Maps", u"Maps"},
        {u"/data", u"", u"/data"},
    };
    // One separator ends up between the parts: an existing slash or backslash is kept, and none is
    // added when either part is empty.
    for (const auto& c : cases) {
        char16_t out[64];
        ASSERT_TRUE(joinPath16(out, 64, c.base, c.rel));
        EXPECT_EQ(std::u16string(out), c.joined);
    }
    char16_t small[8] = u"keep";
    // The joined path needs 5 + 1 + 4 units and a terminator, 11 in all. With room for 8 the join
    // fails and leaves the old text.
    EXPECT_FALSE(joinPath16(small, 8, u"/data", u"Maps"));
    EXPECT_EQ(std::u16string(small), u"keep");
}

TEST(Paths, NativeAndPlainNames) {
    EXPECT_EQ(nativePath(u"/data\\earth\\M\u00FCnchen.prj").string(), "/data/earth/M\xC3\xBCnchen.prj");
    struct Case { const char16_t* name; bool plain; };
    const Case cases[] = {
        {u"Alps.qmf", true}, {u"", false}, {u".", false}, {u"..", false},
        {u"a/b", false}, {u"a\\b", false}, {u"..x", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isPlainName16(c.name), c.plain) << utf16ToUtf8(c.name);
    EXPECT_TRUE(std::filesystem::exists(programFolder()));
}

TEST(Edition, ReferenceBuildConstants) {
    const EditionInfo& e = currentEdition();
    EXPECT_EQ(std::u16string(e.name), u"Corvane");
    EXPECT_EQ(std::u16string(e.elevationDataSet), u"LandHeight10");
    EXPECT_EQ(e.elevationGridWidth, 2048);
    EXPECT_EQ(e.elevationGridHeight, 1024);
    // One tile is 360 / 2048 = 0.17578125 degrees wide.
    EXPECT_DOUBLE_EQ(e.elevationTileDeg * e.elevationGridWidth, 360.0);
    EXPECT_EQ(std::u16string(e.placeFileName), u"popdata_sort_ywk.txt");
    EXPECT_EQ(e.placePoolCapacity, 4526205);
}
