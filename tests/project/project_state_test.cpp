// New-project defaults, record management and the free-object lists.
#include <gtest/gtest.h>

#include "fakes.h"
#include "platform/platform.h"

#include <cstring>
#include <vector>

namespace {

// An independent image of the header a reset must leave (frame rate 25, expert
// mode, no map description, no element-settings service), built field by
// field from the documented defaults.
struct Image {
    // Zero-filled, so each byte that expectedNewHeader does not write is itself an expectation:
    // the reset must leave it zero, padding included.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(sizeof(ProjectHeader), 0);
    // Writes count copies of v one after another from byte offset off. T sets the width of the
    // field, so callers name it explicitly; a plain literal would otherwise be stored as a
    // four-byte int. Offsets are not checked against the size of the image.
    template <typename T>
    void put(size_t off, T v, int count = 1) {
        for (int i = 0; i < count; ++i) std::memcpy(&bytes[off + sizeof(T) * i], &v, sizeof(T));
    }
    // Copies the characters without a terminator; the zero fill behind them ends the string.
    void text(size_t off, const char16_t* s) {
        for (size_t i = 0; s[i]; ++i) put<char16_t>(off + 2 * i, s[i]);
    }
};

// Offsets are plain numbers rather than taken from ProjectHeader, so a moved or resized field
// shows up as a difference instead of shifting both sides together. A change to the header layout
// or to a default has to be repeated here by hand.
Image expectedNewHeader() {
    Image m;
    m.put<uint32_t>(0, 0x4B484435);
    m.put<int32_t>(4, 1792);
    // The reset keeps the frame rate, so this value must equal the one the test sets before it
    // calls the reset.
    m.put<double>(16, 25.0);
    m.put<int32_t>(28, 1920);
    m.put<int32_t>(32, 1080);
    m.put<uint8_t>(108, 1);
    m.put<int32_t>(116, 5000);
    m.put<int32_t>(120, 20);
    m.put<uint32_t>(124, 0xFFFFFFFF);
    m.put<uint32_t>(128, 0xFF646464);
    m.put<uint32_t>(136, 0xFF808080);
    m.put<int32_t>(140, 1);
    m.put<int16_t>(154, 1);
    m.put<int16_t>(178, -1);
    m.put<int16_t>(182, -1);
    m.put<int16_t>(184, 50);
    m.put<int16_t>(188, 50);
    m.put<int16_t>(216, 50);
    m.put<int16_t>(512, 25);
    m.put<int16_t>(514, 50);
    m.put<int16_t>(516, 25);
    const char16_t* fonts[5] = {u"arial.ttf", u"tahoma.ttf", u"times.ttf", u"verdana.ttf", u"pala.ttf"};
    // Ten font styles of 188 bytes each: the last starts at 2212 and ends at 2400, where the next
    // field begins. Only the first five have a font file; the others keep an empty name but get
    // the same colours and settings. Sizes climb from 100 to 280 in steps of 20.
    for (int i = 0; i < 10; ++i) {
        const size_t f = 520 + 188 * i;
        if (i < 5) m.text(f, fonts[i]);
        m.put<uint32_t>(f + 160, 0xFFE0E0E0);
        m.put<uint32_t>(f + 164, 0xFF202020);
        m.put<uint32_t>(f + 168, 0x80000000);
        m.put<int16_t>(f + 172, 1);
        m.put<int16_t>(f + 174, 135);
        m.put<int16_t>(f + 176, 10);
        m.put<int16_t>(f + 178, 4);
        m.put<uint8_t>(f + 180, 1);
        m.put<int16_t>(f + 184, int16_t(100 + 20 * i));
    }
    m.put<int32_t>(2400, 1);
    m.put<uint8_t>(2404, 1);
    m.put<uint8_t>(2405, 1);
    m.put<uint8_t>(2406, 4);
    m.put<int16_t>(2408, 1);
    m.put<uint8_t>(2410, 1);
    m.put<uint8_t>(2411, 2);
    m.put<int16_t>(2412, 1, 4);
    m.put<uint32_t>(2428, 0xFFFF0000);
    m.put<int16_t>(2432, 1);
    m.put<int16_t>(2434, 135);
    m.put<int32_t>(2436, 20);
    m.put<int16_t>(2444, 100, 3);
    const uint32_t profile[7] = {0xFFFFFF00, 0xFF000000, 0x80393939, 0xFF393939, 0xFFFFFF00, 0xFF0186FC, 0xFFFFFF00};
    for (int i = 0; i < 7; ++i) m.put<uint32_t>(2452 + 4 * i, profile[i]);
    m.put<int16_t>(2480, 1);
    m.put<int16_t>(2482, 1);
    m.put<uint8_t>(2484, 1);
    m.put<int16_t>(2486, 50);
    m.put<int16_t>(2488, 75);
    m.put<uint8_t>(2490, 100);
    m.put<uint8_t>(2984, 1, 4);
    const uint8_t fly[6] = {0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) m.put<uint8_t>(2988 + i, fly[i]);
    m.put<int16_t>(2994, 1);
    m.put<int16_t>(2996, 1000);
    m.put<int16_t>(2998, 90);
    m.put<int16_t>(3000, 100);
    m.put<int16_t>(3002, 100);
    m.put<int16_t>(3040, 75);
    m.put<int16_t>(3042, 50);
    m.put<uint8_t>(3044, 1);
    m.put<int16_t>(3046, 100);
    m.put<int16_t>(3052, 50);
    m.put<int16_t>(3054, 50);
    // easy-assist list: one stage, 50 durations of 10 s, lines shown, starts cleared
    m.put<int16_t>(3060, 250, 50);
    m.put<int16_t>(3160, 1);
    m.put<uint8_t>(3314, 1, 50);
    // All 50 starts are -1, the first included. The route stages further down differ: there the
    // first start stays 0.
    m.put<int16_t>(3516, -1, 50);
    m.put<int16_t>(3616, 1000);
    m.put<uint8_t>(3618, 3);
    m.put<uint8_t>(3623, 1);
    m.put<int16_t>(3624, 1);
    m.put<double>(3648, 1.0);
    m.put<double>(3656, 1.0);
    m.put<double>(3664, 80.0);
    m.put<int16_t>(3674, 1000);
    m.put<uint32_t>(3676, 0xFF000000);
    m.put<int16_t>(3682, 2, 3);
    m.put<int16_t>(3688, 2022);
    m.put<int16_t>(3690, 1);
    m.put<int16_t>(3722, 15);
    m.put<int16_t>(3724, 77);
    m.put<int16_t>(3726, 75);
    m.put<int16_t>(3728, 100);
    m.put<int16_t>(3736, 85);
    m.put<int16_t>(3738, 77);
    m.put<int16_t>(3740, 75);
    m.put<int16_t>(3742, 100);
    m.put<int16_t>(3752, -1, 3);
    m.put<int16_t>(3764, 3484, 3);
    m.put<int16_t>(3770, 1161, 3);
    m.put<int32_t>(3776, 1);
    m.put<uint8_t>(3782, 1);
    m.put<uint32_t>(3784, 0xFF000000);
    m.put<int16_t>(3788, 720);
    m.put<int16_t>(3790, 181);
    m.put<int32_t>(3796, 100, 3);
    m.put<double>(3808, 50.0);
    m.put<double>(3816, 10.0);
    m.put<double>(3824, 21576525.0);
    m.put<int16_t>(3848, 64);
    m.put<int16_t>(3850, 64);
    m.put<int16_t>(3854, 720);
    m.put<int16_t>(3856, 181);
    m.put<int16_t>(3868, 5000);
    m.put<int16_t>(3872, 7000);
    // map layers 0 (built-in base map), 4 and 7
    struct Layer { int rec; int32_t kind; const char16_t* name; double w, h; int32_t maxLevel, tile; };
    // The values cover three of the eight layer records; the records in between must stay all
    // zero.
    const Layer layers[3] = {{0, 0, u"BlueMarble", 131072, 65536, 8, 512},
                             {4, 3, u"VADI", 131072, 65536, 10, 512},
                             {7, 2, u"LandHeight", 16384, 8192, 8, 257}};
    for (const Layer& l : layers) {
        // Records are 1160 bytes apart, so layer 4 starts at 8520, and the space after layer 7
        // ends at 13160, where the next field is written.
        const size_t b = 3880 + 1160 * l.rec;
        m.put<int32_t>(b, l.kind);
        m.text(b + 4, l.name);
        m.text(b + 68, u"JXL");
        m.put<double>(b + 1128, l.w);
        m.put<double>(b + 1136, l.h);
        m.put<int32_t>(b + 1148, l.maxLevel);
        m.put<int32_t>(b + 1152, l.tile);
        m.put<uint8_t>(b + 1156, 1);
        m.put<int16_t>(b + 1158, 1);
    }
    m.put<int32_t>(13160, 500);
    m.put<int32_t>(13168, 60);
    m.put<int16_t>(13172, 2022);
    // stages of the ten routes
    for (int r = 0; r < 10; ++r) {
        // 200 durations of two bytes make the 400-byte step between routes. 250 frames are 10
        // seconds at the frame rate of 25.
        m.put<int16_t>(15876 + 400 * r, 250, 200);
        m.put<int16_t>(19876 + 2 * r, 1);
        // Each route has 201 starts, one more than it has stages, hence the step of 402 bytes. The
        // + 2 skips the first start, which stays 0 because stage one begins at the first point;
        // the other 200 are -1.
        m.put<int16_t>(19916 + 402 * r + 2, -1, 200);
        // A route's names take 12800 bytes, 200 names of 32 two-byte characters. Only the first is
        // filled in and the other 199 stay empty.
        m.text(23936 + 12800 * r, u"Stage 1");
    }
    m.put<int16_t>(158896, -1, 3);
    m.put<int16_t>(158908, 3484, 3);
    m.put<int16_t>(158914, 1161, 3);
    m.put<float>(158920, 7.0f);
    m.put<int16_t>(158924, 100, 3);
    return m;
}

// The reset has to overwrite a header full of stale bytes, so a field it forgets still holds 0xA5
// and is found by the comparison. Frame rate and mode are inputs that the reset preserves, which
// is why they get valid values after the fill.
TEST(ProjectReset, HeaderEqualsTheDefaultsTableByteForByte) {
    // With no services installed the stage name and the base map must come from the built-in
    // defaults, which is what the expected image holds.
    setProjectServices(ProjectServices{});
    std::memset(&projectHeader, 0xA5, sizeof projectHeader);  // stale project
    projectHeader.frameRate = 25.0;
    projectHeader.easyAssist = 0;
    resetProjectDefaults();
    const Image expected = expectedNewHeader();
    const uint8_t* got = reinterpret_cast<const uint8_t*>(&projectHeader);
    // The loop stops at the first difference, since one misplaced field would otherwise report
    // many bytes. The offset in the message can be looked up directly in expectedNewHeader.
    for (size_t i = 0; i < sizeof(ProjectHeader); ++i)
        ASSERT_EQ(int(got[i]), int(expected.bytes[i])) << "first difference at header offset +" << i;
}

TEST(ProjectReset, KeepsModeAndFrameRateAndCallsNeighbours) {
    ServiceLog& log = installFakeServices();
    projectHeader.frameRate = 29.97;
    projectHeader.easyAssist = 1;
    // Both counters are given values other than zero so that the zeros checked below can only come
    // from the reset.
    projectHeader.nextSerial = 77;
    projectHeader.freeObjectCount = 12;
    resetProjectDefaults();
    EXPECT_EQ(projectHeader.frameRate, 29.97);
    EXPECT_EQ(projectHeader.easyAssist, 1);
    EXPECT_EQ(projectHeader.nextSerial, 0);
    EXPECT_EQ(projectHeader.freeObjectCount, 0);
    // 10 x 29.97 is 299.7, cut to 299 rather than rounded to 300. The last stage of the last route
    // is read to show that the fill reaches the end of the table.
    EXPECT_EQ(projectHeader.stageDuration[9][199], 299);   // trunc(10 x 29.97)
    EXPECT_EQ(projectHeader.easyStageDuration[49], 299);
    for (const FontStyle& f : projectHeader.fontStyles) EXPECT_EQ(f.sizeMode, 1);
    EXPECT_EQ(log.count("clearElevationCacheState"), 1);
    EXPECT_EQ(log.count("clearShellTextBuffer"), 1);
    EXPECT_EQ(log.count("resetSettingsMemory(65535)"), 1);
    EXPECT_EQ(utf16ToUtf8(defaultHeadObject.objectFolder), "747");
    EXPECT_EQ(defaultHeadObject.value8, 50178);
    EXPECT_EQ(utf16ToUtf8(defaultStopoverObject.displayName), "Pin 2");
    EXPECT_FLOAT_EQ(defaultStopoverObject.floats[1], -1.5f);
}

// The scanned description replaces layer 0 only when one is available and internet access is on.
// With access off the built-in map is used although the description is still there. Layer 7 is the
// same either way.
TEST(ProjectReset, BaseMapComesFromTheScannedDescriptionUnlessOffline) {
    ServiceLog& log = installFakeServices();
    log.haveMapDescription = true;
    copyText16(log.mapDescription.name, 32, u"Grelnor2_Cloud");
    copyText16(log.mapDescription.format, 8, u"MBT");
    log.mapDescription.tileSize = 256;
    struct Case { uint8_t offline; const char* name; int32_t tile; };
    const Case cases[] = {{0, "Grelnor2_Cloud", 256}, {1, "BlueMarble", 512}};
    for (const Case& c : cases) {
        // The same description stays available for both cases, so the offline switch alone makes
        // the difference.
        projectModelSettings.internetAccessOff = c.offline;
        resetProjectDefaults();
        EXPECT_EQ(utf16ToUtf8(projectHeader.mapLayers[0].name), c.name);
        EXPECT_EQ(projectHeader.mapLayers[0].tileSize, c.tile);
        EXPECT_EQ(utf16ToUtf8(projectHeader.mapLayers[7].name), "LandHeight");
    }
    // These settings are global and not part of the header, so they are put back by hand;
    // otherwise a later test could start offline.
    projectModelSettings = ProjectModelSettings{};
}

// The default stage name is a format from the UI text table, filled with the stage number: "Etappe
// %d" becomes "Etappe 1" for the first stage. Route 3 is read to show that the text is not limited
// to route 0.
TEST(ProjectReset, StageNameFollowsTheUiTextTable) {
    ProjectServices s{};
    // Only id 518 has a text here; every other id yields null.
    s.uiText = [](int id) -> const char16_t* { return id == 518 ? u"Etappe %d" : nullptr; };
    setProjectServices(s);
    projectHeader.frameRate = 25;
    resetProjectDefaults();
    EXPECT_EQ(utf16ToUtf8(projectHeader.stageName[3][0]), "Etappe 1");
    // Removes the hook again, as the installed services outlive this test.
    setProjectServices(ProjectServices{});
}

// firstListedFreeObject answers which object to select next: the first listed one if the current
// object is absent or not listed, and 65535 if the current one is already listed or none is.
// listedFreeObjectAt turns a row of the list into an object index.
TEST(FreeObjects, ListedObjectsAndSelection) {
    resetProjectForTest();
    // objects 0..5: listed are 1, 3, 4 (kind 0 and variant 0)
    const struct { uint8_t kind; int16_t variant; } objs[6] = {{1, 0}, {0, 0}, {0, 2}, {0, 0}, {0, 0}, {2, 1}};
    for (int i = 0; i < 6; ++i) {
        freeObjectRecords[i].objectKind = objs[i].kind;
        freeObjectRecords[i].objectVariant = objs[i].variant;
    }
    projectHeader.freeObjectCount = 6;
    struct Case { int16_t current; int expected; };
    // Object 3 is itself listed, so there is nothing to change and the result is 65535. Objects 0
    // and 2 are not listed, so both lead to object 1, even though 2 lies behind it.
    const Case first[] = {{-1, 1}, {3, 65535}, {0, 1}, {2, 1}};
    for (const Case& c : first) {
        projectHeader.currentFreeObject = c.current;
        EXPECT_EQ(firstListedFreeObject(), c.expected) << c.current;
    }
    // Rows 0 to 2 are objects 1, 3 and 4. Row 5 is past the end and yields the last listed object,
    // not 65535.
    const int at[][2] = {{0, 1}, {1, 3}, {2, 4}, {5, 4}};
    for (const auto& c : at) EXPECT_EQ(listedFreeObjectAt(c[0]), c[1]);
    // The records of objects 1, 3 and 4 still hold listed values; the count alone takes them out
    // of the search.
    projectHeader.freeObjectCount = 1;  // only object 0, not listed
    EXPECT_EQ(listedFreeObjectAt(0), 65535);
    projectHeader.currentFreeObject = -1;
    EXPECT_EQ(firstListedFreeObject(), 65535);
    projectHeader.freeObjectCount = 0;
    EXPECT_EQ(firstListedFreeObject(), 65535);
}

// Freeing a route's records sets the pointers to null but leaves the track count at 3, so code
// that walks the points by count afterwards must check each pointer.
TEST(Records, FreeTrackRecordsNullsEveryPointer) {
    resetProjectForTest();
    makeRoute(2, {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_NE(trackRecord(2, 2), nullptr);
    freeTrackRecords(2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(trackRecord(2, i), nullptr);
    EXPECT_EQ(trackCount(2), 3);   // counts and keys stay
    WaypointRecord* r = newWaypointRecord();
    ASSERT_NE(r, nullptr);
    const WaypointRecord zero{};
    // Every byte of a new record must be zero, which makes zero the starting value of each of its
    // fields.
    EXPECT_EQ(std::memcmp(r, &zero, sizeof zero), 0);
    freeWaypointRecord(r);
    // Null must be accepted, so callers may free a slot without a check.
    freeWaypointRecord(nullptr);
}

TEST(Records, RoundedFrameRate) {
    // 24.5 gives 24, as rounding half to even does; rounding half up would give 25. A rate of 0
    // stays 0.
    const double rates[][2] = {{25, 25}, {29.97, 30}, {23.976, 24}, {24.5, 24}, {120, 120}, {0, 0}};
    for (const auto& r : rates) {
        projectHeader.frameRate = r[0];
        EXPECT_EQ(roundedFrameRate(), int(r[1])) << r[0];
    }
}

}  // namespace
