// Coordinate, frame-time, clock and date texts both ways.
#include <gtest/gtest.h>

#include "fakes.h"
#include "platform/platform.h"

namespace {

// Checks the conversions between numbers and the texts a user sees or types, mostly as tables of
// input and expected result. Formatters fill a UTF-16 buffer supplied by the caller, which is
// turned into UTF-8 to compare with plain literals; parsers take UTF-16 and return a number held
// within limits. Some functions also read global state, namely the coordinate format, the frame
// rate and the language table, so a test sets these before the call.
std::string lonText(double v, int16_t format) {
    char16_t out[64];
    formatLongitudeTextAs(out, v, format);
    return utf16ToUtf8(out);
}
std::string latText(double v, int16_t format) {
    char16_t out[64];
    formatLatitudeTextAs(out, v, format);
    return utf16ToUtf8(out);
}

class Texts : public ::testing::Test {
protected:
    // Some tests replace the services or change the coordinate format and frame rate, so both are
    // put back before each test.
    void SetUp() override {
        installFakeServices();
        resetProjectForTest();
    }
};

TEST_F(Texts, CoordinateTexts) {
    struct Case { bool latitude; double value; int16_t format; const char* text; };
    // Format 0 splits the fraction twice: 33.5125 leaves 0.5125 x 60 = 30.75 minutes, and 0.75 x
    // 60 = 45 seconds. Format 2 moves the value away from zero, so -0.0000001 becomes -0.0000006
    // and prints as -0.000001.
    const Case cases[] = {
        {false, 13.5, 0, "13\u00B0 30' 00\" E"},
        {false, -13.5, 0, "13\u00B0 30' 00\" W"},
        {true, -33.5125, 0, "33\u00B0 30' 45\" S"},
        {true, 47.5, 7, "47\u00B0 30' 00\" N"},          // unknown formats read as 0
        {false, -0.0000001, 2, "-0.000001\u00B0"},
        {true, 12.25, 2, "12.250001\u00B0"},            // the move by 5e-7 shows in the sixth decimal
        {true, 47.99999, 1, "N 47\u00B0 59.9994"},
        {true, 47.999999, 1, "N 47\u00B0 60.0000"},      // minutes are not carried into the degrees
        {false, -8.25, 1, "W 8\u00B0 15.0000"},
        {true, -0.5, 1, "S 0\u00B0 30.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.latitude ? latText(c.value, c.format) : lonText(c.value, c.format), c.text) << c.value;
    // The variant without a format argument takes it from the model settings.
    projectModelSettings.coordinateFormat = 2;
    char16_t out[64];
    formatLongitudeText(out, 1.5);
    EXPECT_EQ(utf16ToUtf8(out), "1.500001\u00B0");
}

TEST_F(Texts, CoordinateTextsFromALanguageTable) {
    // Works on a copy of the installed services, so only the text lookup changes and the other
    // fakes stay in place.
    ProjectServices s = projectServices();
    s.uiText = [](int id) -> const char16_t* {
        if (id == 645) return u"O %d\u00B0 %2.4f";
        if (id == 646) return u"%s %n %d";   // a broken entry must not steer the formatter
        return nullptr;
    };
    setProjectServices(s);
    EXPECT_EQ(lonText(8.25, 1), "O 8\u00B0 15.0000");
    // Only %d is filled in; %s and %n come out as plain characters, and the minutes are left out
    // because the entry has no place for them.
    EXPECT_EQ(lonText(-8.25, 1), "%s %n 8");
}

TEST_F(Texts, CoordinateParsers) {
    struct Case { bool latitude; const char16_t* text; double value; };
    // Values beyond the range are clamped, 200 to 180 and 91S to -90, but the sixteen-digit number
    // gives 0. The hemisphere letter may stand before or after the numbers, in either case. Of
    // four numbers the third is passed over: 1 2 3 36 reads as 1 degree, 2 minutes, 36 seconds.
    const Case cases[] = {
        {false, u"12 30 0 W", -12.5}, {false, u"45", 45}, {false, u"200", 180}, {true, u"91S", -90},
        {false, u"1234567890123456", 0}, {false, u"-10.5", -10.5}, {false, u"10\u00B0 30' 36\" E", 10.51},
        {true, u"N 47\u00B0 30.0000", 47.5}, {true, u"s 1 2 3 36", -(1 + 2 / 60.0 + 36 / 3600.0)},
        {false, u"", 0}, {false, u"w", 0},
    };
    for (const Case& c : cases) {
        const double v = c.latitude ? parseLatitudeText(c.text) : parseLongitudeText(c.text);
        EXPECT_NEAR(v, c.value, 1e-12) << utf16ToUtf8(c.text);
    }
}

TEST_F(Texts, FrameTimes) {
    struct Case { double fps; int frame; const char* text; };
    // Frames are split by the rate as a whole number: at 29.97, 1799 = 59 x 30 + 29. At 120 the
    // frame part takes three digits.
    const Case cases[] = {
        {25, 1500, "001:00.00"}, {25, 1499, "000:59.24"}, {120, 121, "000:01.001"}, {25, 0, "000:00.00"},
        {29.97, 1799, "000:59.29"}, {25, 1500 * 999 + 1499, "999:59.24"},
    };
    for (const Case& c : cases) {
        projectHeader.frameRate = c.fps;
        char16_t out[16];
        formatFrameTime(c.frame, out);
        EXPECT_EQ(utf16ToUtf8(out), c.text) << c.frame;
    }
}

TEST_F(Texts, FrameTimeParser) {
    struct Case { double fps; const char16_t* text; int lo, hi, frames; };
    // 1:02.10 is 62 x 25 + 10 = 1560. A lone number means seconds. Seconds above 59 and frames at
    // or above the rate count as 0, and 200 minutes count as 100. Here 29.97 is not rounded: 60 s
    // give 1798.2, cut to 1798.
    const Case cases[] = {
        {25, u"1:02.10", 0, 1000000, 1560}, {25, u"75", 0, 1000000, 0}, {25, u"2.30", 0, 1000000, 50},
        {25, u"2.24", 0, 1000000, 74}, {25, u"200:00", 0, 1000000, 150000}, {25, u"x", 0, 100, 0},
        {25, u"10", 0, 100, 100}, {29.97, u"1:00", 0, 1000000, 1798},
    };
    for (const Case& c : cases) {
        projectHeader.frameRate = c.fps;
        EXPECT_EQ(parseFrameTimeText(c.text, c.lo, c.hi), c.frames) << utf16ToUtf8(c.text);
    }
}

TEST_F(Texts, ClockAndDateParsers) {
    struct Case { const char16_t* text; int value; };
    // An hour or minute out of range counts as 0 while the other part is kept, so 25:10 gives 10
    // and 12:75 gives 720.
    const Case clock[] = {{u"25:10", 10}, {u"7", 420}, {u"12:75", 720}, {u"x", 0}, {u"23:59", 1439}};
    for (const Case& c : clock) EXPECT_EQ(parseClockTimeText(c.text, 0, 1439), c.value) << utf16ToUtf8(c.text);
    // Signed times of any length stay in range (the fuzzer's hours overflowed when made minutes).
    const Case signedClock[] = {{u"-1:30", -30}, {u"-2020202000000202020202:00", -1440},
                                {u"5:-99999999999999999999", -1140}};
    for (const Case& c : signedClock)
        EXPECT_EQ(parseClockTimeText(c.text, -1440, 1439), c.value) << utf16ToUtf8(c.text);
    // Days count from 0 in a year of 365 days, so 1 March is 31 + 28 = 59. A day the month lacks,
    // or none at all, reads as the first, and a bad month as January.
    const Case dates[] = {{u"1.3", 59}, {u"31.2", 31}, {u"15.13", 14}, {u"31.12", 364}, {u"x", 0}, {u"10", 9},
                          {u".2", 31}, {u"0.1", 0}};
    for (const Case& c : dates) EXPECT_EQ(parseDayMonthText(c.text, 0, 364), c.value) << utf16ToUtf8(c.text);
    EXPECT_EQ(parseDayMonthText(u"31.12", 0, 100), 100);
}

TEST_F(Texts, DayMonthLabels) {
    struct Case { int day; const char* text; };
    // The reverse of the date parser: 181 days precede 1 July. The day is not padded, but the
    // month has two digits.
    const Case cases[] = {{0, "1.01."}, {364, "31.12."}, {59, "1.03."}, {181, "1.07."}, {31, "1.02."}};
    for (const Case& c : cases) EXPECT_EQ(utf16ToUtf8(formatDayMonth(c.day)), c.text) << c.day;
}

TEST_F(Texts, IntegerParsers) {
    struct Case { const char16_t* text; int lo, hi, value; };
    // Reading stops at the first character that is no digit. Without digits the value is 0, then
    // clamped, hence 1 for abc; too many digits end at the upper limit.
    const Case ints[] = {{u"  42abc", 0, 100, 42}, {u"-5", 0, 100, 0}, {u"+7", 0, 100, 7}, {u"abc", 1, 100, 1},
                         {u"99999999999999999999", 0, 1000, 1000}};
    for (const Case& c : ints) EXPECT_EQ(parseIntClamped(c.text, c.lo, c.hi), c.value) << utf16ToUtf8(c.text);
    struct Scaled { const char16_t* text; double scale; int value; };
    // 0.29 x 100 is slightly below 29 in binary floating point, so the product must be rounded,
    // not cut. Exponents are not read: 1e5 counts as 1.
    const Scaled scaled[] = {{u"0.29", 100, 29}, {u"12.5", 10, 125}, {u"x", 10, 0}, {u"1e5", 10, 10}, {u"inf", 10, 0}};
    for (const Scaled& c : scaled)
        EXPECT_EQ(parseScaledIntClamped(c.text, c.scale, -1000, 1000), c.value) << utf16ToUtf8(c.text);
}

}  // namespace
