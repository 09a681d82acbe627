/*
 * Checks the functions that give a file name its extension, editing a UTF-16 buffer in place. A
 * table drives them through one loop, and a second test covers a buffer too small for the result.
 * The rule is shared: an ending that matches without regard to case is rewritten in lower case,
 * and otherwise the extension is added.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/files.h"
#include "platform/platform.h"

namespace {

struct ExtensionCase {
    // The second argument is the buffer's capacity in char16_t units, terminator included.
    bool (*ensure)(char16_t*, size_t);
    const char16_t* name;
    const char16_t* expected;
};

// Only the end of the name counts, so Trip.prj.txt gains another .prj.
const ExtensionCase kCases[] = {
    {ensurePrjExtension, u"trip", u"trip.prj"},
    {ensurePrjExtension, u"trip.PRJ", u"trip.prj"},
    {ensurePrjExtension, u"trip.Prj", u"trip.prj"},
    {ensurePrjExtension, u"trip.prj", u"trip.prj"},
    {ensurePrjExtension, u"trip.prj2", u"trip.prj2.prj"},
    {ensurePrjExtension, u"Trip.prj.txt", u"Trip.prj.txt.prj"},
    {ensurePrjExtension, u"", u".prj"},
    {ensurePrjExtension, u".PRJ", u".prj"},
    {ensureMp4Extension, u"movie.MP4", u"movie.mp4"},
    {ensureMp4Extension, u"movie.MQ4", u"movie.MQ4.mp4"},  // digits must match exactly
    {ensureTifExtension, u"scan.tiff", u"scan.tiff.tif"},
    {ensureFntExtension, u"Title.FNT", u"Title.fnt"},
    {ensureBmpExtension, u"a", u"a.bmp"},
    {ensureJpgExtension, u"a.JpG", u"a.jpg"},
    {ensurePngExtension, u"a", u"a.png"},
    {ensurePpmExtension, u"a", u"a.ppm"},
    {ensureTgaExtension, u"a", u"a.tga"},
    {ensureWebpExtension, u"a.WEBP", u"a.webp"},
    {ensureAviExtension, u"a", u"a.avi"},
    {ensureMovExtension, u"a", u"a.mov"},
    {ensureWmvExtension, u"a", u"a.wmv"},
    {ensureDvExtension, u"clip.DV", u"clip.dv"},
    {ensureDvExtension, u"clip.v", u"clip.v.dv"},
    {ensureMbtilesExtension, u"world.MBTiles", u"world.mbtiles"},
};

TEST(Extensions, OneRuleForEveryExtension) {
    for (const ExtensionCase& c : kCases) {
        // The names are literals, so each case edits a writable copy.
        char16_t buf[64];
        copyText16(buf, 64, c.name);
        EXPECT_TRUE(c.ensure(buf, 64));
        EXPECT_EQ(std::u16string(buf), std::u16string(c.expected)) << utf16ToUtf8(c.name);
    }
}

TEST(Extensions, NameThatCannotTakeTheExtensionStaysAsItIs) {
    char16_t buf[8];
    copyText16(buf, 8, u"abcdef");
    EXPECT_FALSE(ensurePrjExtension(buf, 8));  // 6 + 4 + terminator do not fit
    EXPECT_EQ(std::u16string(buf), u"abcdef");
    // Seven characters and the terminator fill the buffer exactly.
    copyText16(buf, 8, u"abc.PRJ");            // lowering needs no room
    EXPECT_TRUE(ensurePrjExtension(buf, 8));
    EXPECT_EQ(std::u16string(buf), u"abc.prj");
}

}  // namespace
