/*
 * Tests conversion between UTF-8 and UTF-16 and the text functions for fixed buffers. Sizes passed
 * to those functions count UTF-16 units including the terminator, while the lengths they return
 * leave it out. Text that does not fit is cut by a copy but refused whole by an append.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

TEST(Utf, RoundTripsEveryPlane) {
    struct Case { const char* utf8; std::u16string utf16; };
    const Case cases[] = {
        {"", u""},
        {"Kestrane 19", u"Kestrane 19"},
        {"M\xC3\xBCnchen", u"M\u00FCnchen"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x8C\x8D", u"\U0001F30D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(Utf, MalformedInputBecomesReplacement) {
    struct Case { std::string utf8; std::u16string utf16; };
    // Each bad byte here gives one U+FFFD, so the three-byte surrogate gives three.
    const Case cases[] = {
        {"a\xC3", u"a\uFFFD"},             // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text16, FixedBuffersAreAlwaysTerminatedAndNeverOverrun) {
    char16_t buf[6 + 2];
    // Two guard units lie past the size of 6 passed below; a write beyond that size would change
    // them.
    buf[6] = u'#';
    buf[7] = u'#';
    EXPECT_EQ(copyText16(buf, 6, u"abcdefgh"), 5u);
    EXPECT_EQ(std::u16string(buf), u"abcde");
    EXPECT_EQ(buf[6], u'#');
    EXPECT_FALSE(appendText16(buf, 6, u"x"));
    EXPECT_EQ(std::u16string(buf), u"abcde");
    copyText16(buf, 6, u"ab");
    // An exact fit: 2 + 3 units and the terminator make 6.
    EXPECT_TRUE(appendText16(buf, 6, u"cde"));
    EXPECT_EQ(std::u16string(buf), u"abcde");
    // A surrogate pair is never cut in half.
    EXPECT_EQ(copyText16(buf, 3, u"a\U0001F30D"), 1u);
    // Text from a file without terminator.
    char16_t raw[3] = {u'x', u'y', u'z'};
    // The terminator replaces the last unit, so z is lost.
    terminateText16(raw, 3);
    EXPECT_EQ(std::u16string(raw), u"xy");
    EXPECT_EQ(utf8ToUtf16("M\xC3\xBCnchen", buf, 4), 3u);
    EXPECT_EQ(std::u16string(buf), u"M\u00FCn");
    EXPECT_LT(compareText16(u"abc", u"abd"), 0);
    EXPECT_EQ(compareText16(u"abc", u"abc"), 0);
}
