// Waypoint lists: pieces of a track started anew or appended, names made into
// five-line stopover texts, the font of the text's style, and the camera
// moved to the first point after the last piece.
#include "editor/waypoint_list.h"

#include "editor/route_objects.h"
#include "files/gps_import.h"
#include "files/settings.h"
#include "project/project.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace scene_edit_test;

namespace {

// Takes latitude first, unlike addWaypointList, whose place arguments are longitude first. The
// point starts zeroed, so the units behind the copied name are zero, and a name longer than 207
// units is cut there.
GpsPoint point(double lat, double lon, const std::u16string& name = u"", int16_t mark = 0) {
    GpsPoint p{};
    p.latitude = lat, p.longitude = lon, p.segmentStart = mark;
    // The count is in 16-bit units, hence the factor 2 for bytes.
    std::memcpy(p.name, name.data(), std::min<size_t>(name.size(), 207) * 2);
    return p;
}

std::vector<int> iconsOf(int route) {
    std::vector<int> icons;
    for (const FakePoint& p : fakeOf(route)->points) icons.push_back(p.icon);
    return icons;
}

class WaypointListTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeServices();
        resetProjectForTest(25.0);
        installFakeGlobe();
        programSettings.gpsAdoptTexts = 1;
        projectHeader.currentSlot = 1;
    }
    // The route objects go first, while the fake services are still installed; after that the
    // empty service tables replace the fakes.
    void TearDown() override {
        deleteAllRouteObjects();
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
};

// Icon 5 marks the start, 8 the end of a piece, 7 a named point between them and 6 an unnamed one.
// With adoptTexts 0 a named point is treated like an unnamed one, so 5, 7, 8 becomes 5, 6, 8. An
// appended piece leaves the old end at 8 and adds 6, 7, 8 behind it: 2 + 3 = 5 points.
TEST_F(WaypointListTest, APieceStartsTheRouteOrIsAppendedToIt) {
    struct Case {
        int continueRoute;
        int adoptTexts;
        int count;
        std::vector<int> icons;
    } const cases[] = {
        {0, 1, 3, {5, 7, 8}},
        {0, 0, 3, {5, 6, 8}},
        {1, 1, 5, {5, 8, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        projectHeader.currentSlot = 1;
        programSettings.gpsAdoptTexts = c.adoptTexts;
        if (c.continueRoute) startRoute(1, {{1.0, 1.0}, {2.0, 2.0}});
        const GpsPoint pts[] = {point(10, 20, c.continueRoute ? u"" : u"Start"), point(11, 21, u"Lakeside"),
                                point(12, 22)};
        const GpsPoint* list = pts;
        const GpsPoint appended[] = {point(10, 20), point(11, 21, u"Lakeside"), point(12, 22)};
        if (c.continueRoute) {
            // The first appended point has no name: a supporting point.
            list = appended;
        }
        // The two zeros are the place, which matters for an empty list. The last argument 0 says
        // that more pieces follow, so no route line may be drawn yet.
        addWaypointList(list, 3, 0, 0, c.continueRoute, 0);
        EXPECT_EQ(trackCount(1), c.count);
        EXPECT_EQ(iconsOf(1), c.icons);
        // The last key must come from the last list point, latitude 12, at index 2 of a new route
        // or 4 of a continued one.
        EXPECT_DOUBLE_EQ(trackSlots[1].channels[kChLatitude].keys[c.count - 1].value, 12.0);
        // Lakeside is the last point but one: index 1 of 3 points, or 3 of 5. Its text node sits
        // at kMaxTrackPoints + index because the route is in slot 1.
        const int named = c.count - 2;
        EXPECT_EQ(textNodes[kMaxTrackPoints + named] != nullptr, c.adoptTexts == 1);
        EXPECT_EQ(trackRecord(1, named)->hasText, c.adoptTexts == 1 ? 1 : 0);
        EXPECT_EQ(globe().count("drawRouteLine"), 0) << "not the last piece";
        deleteAllRouteObjects();
    }
}

// With no points the place itself becomes the single route point, longitude 8.5 before latitude
// 47.25. The camera stays where it is although the last argument marks the last piece.
TEST_F(WaypointListTest, AnEmptyListStartsARouteAtThePlace) {
    addWaypointList(nullptr, 0, 8.5, 47.25, 0, 1);
    ASSERT_NE(routeObjects[1], nullptr);
    EXPECT_EQ(trackCount(1), 1);
    EXPECT_EQ(trackSlots[1].channels[kChLongitude].keys[0].value, 8.5);
    EXPECT_TRUE(fakeOf(1)->marked);
    EXPECT_EQ(globe().count("setViewpointClamped"), 0);
}

// A comma ends a line and the spaces after it are dropped, while a space before it stays, as in
// "Old Town ". Text without commas breaks after 40 characters, so 90 give 40, 40 and 10. Whatever
// does not fit five lines is lost: 30 of the 230 characters, and f and g of the seven names.
TEST_F(WaypointListTest, NamesBecomeFiveLinesAtMost) {
    const std::u16string ninety(90, u'x');
    const std::u16string full(230, u'y');
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> lines;
    } const cases[] = {
        {"two commas with two spaces", u"Old Town ,  Harbour,  Lighthouse",
         {u"Old Town ", u"Harbour", u"Lighthouse", u"", u""}},
        {"90 characters", ninety, {std::u16string(40, u'x'), std::u16string(40, u'x'), std::u16string(10, u'x'), u"", u""}},
        {"230 characters", full, {std::u16string(40, u'y'), std::u16string(40, u'y'), std::u16string(40, u'y'),
                                  std::u16string(40, u'y'), std::u16string(40, u'y')}},
        {"six commas", u"a,b,c,d,e,f,g", {u"a", u"b", u"c", u"d", u"e"}},
    };
    for (const Case& c : cases) {
        WaypointRecord record;
        // The non-zero pattern shows any write outside textLines, and it means that the empty
        // lines expected below must be ended by splitStopoverName itself.
        std::memset(&record, 0x5A, sizeof record);
        const WaypointRecord before = record;
        splitStopoverName(c.text.c_str(), int(c.text.size()), record.textLines);
        for (int l = 0; l < 5; ++l) EXPECT_EQ(std::u16string(record.textLines[l]), c.lines[size_t(l)]) << c.name;
        const size_t end = offsetof(WaypointRecord, textLines) + sizeof record.textLines;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&record) + end,
                              reinterpret_cast<const uint8_t*>(&before) + end, sizeof record - end),
                  0)
            << c.name << ": bytes after the lines";
        EXPECT_EQ(std::memcmp(&record, &before, offsetof(WaypointRecord, textLines)), 0) << c.name;
    }
}

TEST_F(WaypointListTest, TheStopoverTextTakesTheFontOfItsStyleWhenItIsAPlainName) {
    struct Case {
        int style;
        std::u16string file;
        std::string font;
    } const cases[] = {
        {2, u"verdana.ttf", "/fonts/verdana.ttf"},
        {2, u"../secret.ttf", ""},
        {2, u"sub/arial.ttf", ""},
        {2, u"", ""},
        {11, u"arial.ttf", ""},
        {0xF0, u"arial.ttf", ""},   // -16 as the record's signed byte
    };
    const std::u16string folder = u"/fonts/";
    std::memcpy(systemFontFolder, folder.c_str(), (folder.size() + 1) * 2);
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        projectHeader.currentSlot = 1;
        startRoute(1, {{1, 1}, {2, 2}});
        // All styles get the same file, so the missing font for style 11 comes from the refused
        // index and not from an empty entry. The array is zeroed first because the copy brings no
        // terminator.
        for (FontStyle& f : projectHeader.fontStyles) {
            std::memset(f.fontFile, 0, sizeof f.fontFile);
            std::memcpy(f.fontFile, c.file.data(), c.file.size() * 2);
        }
        // Point 1 is the last of the two route points, the one addStopoverText gives its text to.
        trackRecord(1, 1)->textFontStyle = uint8_t(c.style);
        const std::u16string name = u"Quay, North";
        addStopoverText(name.c_str(), int(name.size()));
        KST::Object* text = textNodes[kMaxTrackPoints + 1];
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(fakeObj(text)->font, c.font);
        // The text has five lines even when the name fills two, hence four line breaks.
        EXPECT_EQ(fakeObj(text)->text, u"Quay\nNorth\n\n\n");
        EXPECT_EQ(trackRecord(1, 1)->hasText, 1);
        EXPECT_EQ(globe().count("recall(2)"), 1);
        deleteAllRouteObjects();
    }
    // When the text object cannot be created, the point must not claim to have one: no node is
    // stored and hasText stays 0.
    globe().failText = true;
    startRoute(1, {{1, 1}, {2, 2}});
    addStopoverText(u"x", 1);
    EXPECT_EQ(textNodes[kMaxTrackPoints + 1], nullptr);
    EXPECT_EQ(trackRecord(1, 1)->hasText, 0);
}

TEST_F(WaypointListTest, TheLastPieceMovesTheCameraToTheFirstPoint) {
    struct Case {
        int16_t flatMap;
        double range;
    } const cases[] = {{0, 1e6 + 5}, {1, 1e6}};
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        projectHeader.currentSlot = 1;
        projectHeader.flatMapMode = c.flatMap;
        // The range starts 5 above 1e6, so the limit that applies in flat map mode shows as a
        // change, while the globe keeps the value. Element 3 must survive the move in both modes.
        globe().viewpoint[2] = 1e6 + 5;
        globe().viewpoint[3] = 33;
        const GpsPoint pts[] = {point(10, 20), point(11, 21)};
        addWaypointList(pts, 2, 0, 0, 0, 1);
        EXPECT_EQ(globe().count("drawRouteLine"), 1);
        EXPECT_EQ(globe().viewpoint[2], c.range);
        EXPECT_EQ(globe().viewpoint[3], 33);
        // The target is the first point, not the last. In flat map mode the expected place is
        // converted in place, longitude first, before it is compared with the viewpoint, which
        // holds latitude first.
        double lon = 20, lat = 10;
        if (c.flatMap) geoToFlatMap(&lon, &lat);
        EXPECT_DOUBLE_EQ(globe().viewpoint[0], lat);
        EXPECT_DOUBLE_EQ(globe().viewpoint[1], lon);
        deleteAllRouteObjects();
    }
}

}  // namespace
