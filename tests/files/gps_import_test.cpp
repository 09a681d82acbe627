// Track import: the extension dispatch, every reader on fixtures in the shapes
// real producers write, the worked examples as tables, and broken input.
#include "files/gps_import.h"
#include "files/gps_reader.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Without KST_TEST_DATA the path is relative, so the tests must then be started from the folder
// that holds tests/data.
std::string dataPath(const std::string& name)
{
    const char* root = std::getenv("KST_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/files/gps/" + name;
}

// A fixture that can't be opened gives an empty string and no error, so callers for whom that
// matters check for it.
std::string fileBytes(const std::string& name)
{
    std::ifstream in(dataPath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points, counts and segments are globals that outlive the import. Freeing first keeps the table
// of an earlier test from being taken for the result of this one, and the new table stays for the
// caller to inspect.
int importFixture(const std::string& name)
{
    freeGpsPoints();
    return importGpsFile(utf8ToUtf16(dataPath(name)).c_str());
}

// Passes the length along with the pointer, so text with a zero byte inside arrives whole. The
// extension includes its dot and picks the reader as a file name would.
int importText(const char* extension, const std::string& text)
{
    freeGpsPoints();
    return importGpsData(extension, text.data(), text.size());
}

std::string nameOf(const GpsPoint& p) { return utf16ToUtf8(p.name); }

// One row of a fixture's table, in the order the initialisers are written. A field that the input
// doesn't give is expected as 0, dates included.
struct ExpectedPoint {
    double latitude, longitude, elevation;
    int day, month, year;
    double secondsOfDay;
    int segmentStart;
};

void expectPoints(const std::vector<ExpectedPoint>& want, const char* what)
{
    // A wrong count leaves this helper at once, before the loop could index beyond the table. It
    // ends only the helper, not the test that called it.
    ASSERT_EQ(gpsPointCount, int(want.size())) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        const GpsPoint& p = gpsPoints[i];
        SCOPED_TRACE(std::string(what) + " point " + std::to_string(i));
        // Coordinates get a tolerance because some formats give degrees and minutes, whose
        // conversion doesn't end in a short decimal: 11 degrees 31 minutes is expected as
        // 11.516667.
        EXPECT_NEAR(p.latitude, want[i].latitude, 1e-6);
        EXPECT_NEAR(p.longitude, want[i].longitude, 1e-6);
        EXPECT_NEAR(p.elevation, want[i].elevation, 1e-9);
        EXPECT_EQ(p.day, want[i].day);
        EXPECT_EQ(p.month, want[i].month);
        EXPECT_EQ(p.year, want[i].year);
        EXPECT_DOUBLE_EQ(p.secondsOfDay, want[i].secondsOfDay);
        EXPECT_EQ(p.segmentStart, want[i].segmentStart);
    }
}

// ---- Dispatch ------------------------------------------------------------------

TEST(GpsImport, ExtensionTestIgnoresCaseAndNeedsTheWholeExtension)
{
    // The extension is compared with the end of the name. "a.trk" ends in "trk" and so isn't
    // ".tk", and "tk" is shorter than the extension it is tested for.
    struct Case { const char16_t* name; const char16_t* ext; bool match; };
    const Case cases[] = {
        {u"TRACK.GPX", u".gpx", true}, {u"a.gpx.txt", u".gpx", false}, {u"a.gpx.txt", u".txt", true},
        {u"a.trk", u".tk", false},     {u"a.tk", u".tk", true},        {u"tk", u".tk", false},
        {u"", u".gpx", false},         {u"x.Kmz", u".kmz", true},
    };
    for (const Case& c : cases) EXPECT_EQ(hasExtension(c.name, c.ext), c.match) << utf16ToUtf8(c.name);
}

TEST(GpsImport, UnknownExtensionOrMissingFileFails)
{
    EXPECT_EQ(importFixture("track.gpx.bak"), -1);
    EXPECT_EQ(gpsPoints, nullptr);
    EXPECT_EQ(importFixture("does-not-exist.gpx"), -1);
    EXPECT_EQ(gpsPoints, nullptr);
    // The line itself is one that the ".txt" reader could take, so the refusal comes from the
    // extension alone.
    EXPECT_EQ(importText(".xyz", "48 11 0 20190101\r\n"), -1);
}

// For a text format a file without points is a success with an empty table, not an error. The
// table still has its two extra records, which is why gpsPoints[0] and [1] can be read with a
// count of 0.
TEST(GpsImport, TextWithoutPointsGivesTwoZeroRecords)
{
    ASSERT_EQ(importText(".txt", "# nothing here\r\n"), 0);
    EXPECT_EQ(gpsPointCount, 0);
    ASSERT_NE(gpsPoints, nullptr);
    const GpsPoint zero{};
    EXPECT_EQ(std::memcmp(&gpsPoints[0], &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&gpsPoints[1], &zero, sizeof zero), 0);
    freeGpsPoints();
}

TEST(GpsImport, UpperCaseExtensionAndUtf8PathAreRead)
{
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char folder[] = "/tmp/kst-gps-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/Fahrt über.GPX";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the import opens it.
    std::ofstream(path, std::ios::binary) << fileBytes("track.gpx");
    freeGpsPoints();
    EXPECT_EQ(importGpsFile(utf8ToUtf16(path).c_str()), 0);
    EXPECT_EQ(gpsPointCount, 5);
    std::remove(path.c_str());
    rmdir(folder);
    freeGpsPoints();
}

// Tables and files of several megabytes take the large-block path: every point
// is filled, the two records after the last are zero, and the table can be
// freed and made again.
TEST(GpsImport, LargeTracksFillTheWholeTable)
{
    constexpr int kPoints = 6000;  // a table of 2.7 MB
    std::string gpx = "<gpx><trk><trkseg>";
    // Each point carries its index in both coordinates, so a point that is lost, doubled or moved
    // is seen at its place. Real latitude limits don't matter here: the last is 5999.5. The 300
    // blanks per point add 1.8 MB of the file's size.
    for (int i = 0; i < kPoints; ++i)
        gpx += "<trkpt lat=\"" + std::to_string(i) + ".5\" lon=\"-" + std::to_string(i) + ".25\"><ele>" +
               std::to_string(i % 1000) + "</ele><time>2019-06-21T01:02:03Z</time></trkpt>" + std::string(300, ' ');
    gpx += "</trkseg></trk></gpx>";
    // Guards the test itself: with a smaller text the large-block path would no longer be reached
    // and the rest would pass without testing it.
    ASSERT_GT(gpx.size(), size_t(2) << 20);
    char folder[] = "/tmp/kst-gps-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/long.gpx";
    std::ofstream(path, std::ios::binary) << gpx;
    // From the file, from memory, then from the file again, so the large table is released and
    // built anew between readings.
    for (int fromFile : {1, 0, 1}) {
        freeGpsPoints();
        ASSERT_EQ(fromFile ? importGpsFile(utf8ToUtf16(path).c_str()) : importGpsData(".gpx", gpx.data(), gpx.size()), 0);
        ASSERT_EQ(gpsPointCount, kPoints);
        EXPECT_EQ(gpsSegmentCount, 1);
        // Mismatches are added up and checked once, so a broken reader gives one failure and not
        // thousands.
        int wrong = 0;
        for (int i = 0; i < kPoints; ++i) {
            const GpsPoint& p = gpsPoints[i];
            // Exact comparison is right here: .5 and .25 have exact binary forms, so a correct
            // reader leaves no rounding. The time 01:02:03 is 3600 + 120 + 3 = 3723 seconds.
            wrong += p.latitude != i + 0.5 || p.longitude != -i - 0.25 || p.elevation != i % 1000 ||
                     p.year != 2019 || p.secondsOfDay != 3723.0 || p.segmentStart != (i == 0);
        }
        EXPECT_EQ(wrong, 0);
        const GpsPoint zero{};
        EXPECT_EQ(std::memcmp(&gpsPoints[kPoints], &zero, sizeof zero), 0);
        EXPECT_EQ(std::memcmp(&gpsPoints[kPoints + 1], &zero, sizeof zero), 0);
    }
    freeGpsPoints();
    std::remove(path.c_str());
    rmdir(folder);
}

// The readers' numbers are atof's to the last bit: written cases at the edges
// of the quick reading, then random decimals of every length.
TEST(GpsImport, NumbersReadAsAtofReadsThem)
{
    // Among the edges: 9007199254740993 is 2 to the power 53 plus 1, which no double holds, so it
    // has to be rounded as atof rounds it. The last literal is split in two because a hex escape
    // would otherwise swallow the digit 1.
    const char* const cases[] = {
        "", " ", "-", "+", ".", "-.", "0", "-0", "+0.0", "-0.000", "5.", ".5", "-.5", "  \t\n\v\f\r12.25x",
        "48.1234567", "-11.9876543", "1.2.3", "12abc", "12,5", "999999999999999", "9999999999999999",
        "0.000000000000001", "0.0000000000000001", "123456789012345.6", "1.7976931348623157", "1e3", "1E-3",
        "1.5e", "2.5E+x", "0x1A", "0X1p3", "inf", "-Infinity", "nan", "1nan", "1inf", "1p", "00000000000000012.5",
        "4.35", "0.1", "0.3", "9007199254740993", "\xa0" "1"};
    for (const char* c : cases) {
        const double want = std::atof(c), got = gpsNumber(c);
        // Compares bytes, not values: 0 and -0 are equal as numbers but must be told apart here,
        // and a NaN is unequal even to itself.
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << '"' << c << "\" " << want << " " << got;
    }
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937_64 random(59);
    int wrong = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string s = random() % 4 == 0 ? "-" : "";
        // Up to 8 digits before the point and, as a part of 1 adds only the point itself, up to 10
        // after it. The longest have 18 digits, more than a double holds exactly; the shortest are
        // an empty text or a lone minus.
        const int whole = int(random() % 9), part = int(random() % 12);
        for (int d = 0; d < whole; ++d) s += char('0' + random() % 10);
        if (part) s += '.';
        for (int d = 1; d < part; ++d) s += char('0' + random() % 10);
        const double want = std::atof(s.c_str()), got = gpsNumber(s.c_str());
        wrong += std::memcmp(&want, &got, sizeof want) != 0;
    }
    EXPECT_EQ(wrong, 0);
    // Digit groups are atoi of the characters in the group (cut at the text's end).
    const char alphabet[] = " \t+-0123456789x\0";
    wrong = 0;
    for (int i = 0; i < 50000; ++i) {
        std::string s;
        // The alphabet ends in a written zero besides the literal's own, and only the latter is
        // left out by the -1. Zero bytes therefore do occur inside the texts.
        for (int n = int(random() % 14); n > 0; --n) s += alphabet[random() % (sizeof alphabet - 1)];
        const size_t from = random() % 16, count = random() % 12;
        // substr throws when the start lies beyond the end, so such a group is made empty by hand;
        // its expected value is atoi of an empty text, 0.
        const std::string group = from < s.size() ? s.substr(from, count) : std::string();
        // c_str() makes atoi stop at a zero byte within the group, and the reader has to stop
        // there too.
        wrong += gpsDigitGroup(s, from, count) != std::atoi(group.c_str());
    }
    EXPECT_EQ(wrong, 0);
}

// ---- XML formats -----------------------------------------------------------------

TEST(GpsXml, GpxTracksWithBomCrlfNamespacesAndMissingFields)
{
    ASSERT_EQ(importFixture("track.gpx"), 0);
    EXPECT_EQ(gpsSegmentCount, 3);
    // 50709 is 14:05:09: 14 * 3600 + 5 * 60 + 9. The third point has no time and keeps zeros,
    // while the last has a month and a year but day 0: the parts of a date are filled one by one.
    // Segments begin at points 0, 3 and 4.
    expectPoints({{48.137, 11.575, 519.5, 21, 6, 2019, 50709, 1},
                  {48.138, 11.576, 0, 21, 6, 2019, 50710, 0},
                  {48.139, 11.577, 0, 0, 0, 0, 0, 0},
                  {-33.86, 151.2, 3, 0, 0, 0, 0, 1},
                  {10, 20, 0, 0, 6, 2019, 0, 1}},
                 "track.gpx");
}

TEST(GpsXml, GpxRouteWithExtensionPointsStartsSegmentsAfterThem)
{
    ASSERT_EQ(importFixture("route.gpx"), 0);
    EXPECT_EQ(gpsSegmentCount, 3);
    // The last point's 3 * 3600 + 4 * 60 + 5 is 03:04:05. Segments begin at points 0, 3 and 4,
    // which makes the count of 3.
    expectPoints({{48.0, 11.0, 500, 0, 0, 0, 0, 1},
                  {48.1, 11.1, 0, 0, 0, 0, 0, 0},
                  {48.2, 11.2, 7, 0, 0, 0, 0, 0},
                  {48.3, 11.3, 0, 0, 0, 0, 0, 1},
                  {48.4, 11.4, 0, 2, 1, 2020, 3 * 3600 + 4 * 60 + 5, 1}},
                 "route.gpx");
    EXPECT_EQ(nameOf(gpsPoints[0]), "Start Café");
    EXPECT_EQ(nameOf(gpsPoints[1]), "");
    EXPECT_EQ(nameOf(gpsPoints[3]), "Middle");
}

TEST(GpsXml, GpxWaypointsTakeDateAndTimeFromTheComment)
{
    ASSERT_EQ(importFixture("waypoints.gpx"), 0);
    EXPECT_EQ(gpsSegmentCount, 1);
    // 27000 seconds is 07:30. In the cut comment the day is still read, the month isn't recognised
    // and comes out as 12, and the missing year gives 2000. Waypoints count as one segment, yet no
    // point carries the start mark.
    expectPoints({{47.5, -122.25, 12, 5, 12, 2009, 27000, 0},
                  {47.6, -122.3, 0, 21, 12, 2000, 0, 0}},  // comment cut after "JU"
                 "waypoints.gpx");
    EXPECT_EQ(nameOf(gpsPoints[0]), "CAMP");
}

TEST(GpsXml, GpxWorkedExamples)
{
    // Holds a track, a route and a waypoint together. Six points are expected and not eight: when
    // there is a track, the route and the waypoint are not read. The start mark falls on points 0
    // and 3, the first of each trkseg.
    const char* twoSegments =
        "<gpx><trk><trkseg><trkpt lat='1' lon='1'/><trkpt lat='2' lon='2'/><trkpt lat='3' lon='3'/></trkseg>"
        "<trkseg><trkpt lat='4' lon='4'/><trkpt lat='5' lon='5'/><trkpt lat='6' lon='6'/></trkseg></trk>"
        "<rte><rtept lat='9' lon='9'/></rte><wpt lat='8' lon='8'/></gpx>";
    ASSERT_EQ(importText(".gpx", twoSegments), 0);
    EXPECT_EQ(gpsPointCount, 6);
    EXPECT_EQ(gpsSegmentCount, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gpsPoints[i].segmentStart, i == 0 || i == 3) << i;

    struct Case { const char* xml; int result; int points; };
    const Case cases[] = {
        {"<gpx/>", -1, 0},                             // no trk, rte or wpt
        {"<gpx><trk/></gpx>", 0, 0},                    // a track without points is read
        {"<gpx><rte><name>x</name></rte></gpx>", -1, 0},  // route without rtept
        {"<kml/>", -1, 0},                              // wrong root
        {"<gpx:gpx xmlns:gpx='g'><gpx:trk/></gpx:gpx>", -1, 0},  // prefixed root is not "gpx"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(importText(".gpx", c.xml), c.result) << c.xml;
        // Checked for refused documents as well, whose count must be 0 and not that of the
        // document before.
        EXPECT_EQ(gpsPointCount, c.points) << c.xml;
    }
}

// Names are UTF-8 text: a document that declares another encoding is read in
// that encoding, character references give their characters whatever the
// declaration, and text that is not an entity stays as written.
TEST(GpsXml, NamesKeepTheirCharactersWhateverTheEncoding)
{
    // Two of the waypoints have no lat or lon and still count as a point. The last case shows the
    // rule for blanks: those at both ends go, and a run inside, line ends included, becomes one
    // space.
    struct Case { std::string xml; std::u16string name; };
    const Case cases[] = {
        {"<?xml version='1.0' encoding='ISO-8859-1'?><gpx><wpt lat='1' lon='2'><name>Caf\xe9</name></wpt></gpx>",
         u"Caf\u00e9"},
        {"<gpx><wpt lat='1' lon='2'><name>&#228;&#x263A; \xc3\xa4</name></wpt></gpx>", u"\u00e4\u263a \u00e4"},
        {"<?xml version='1.0' encoding='UTF-8'?><gpx><wpt><name>&#xE9;t&#233;</name></wpt></gpx>", u"\u00e9t\u00e9"},
        {"<gpx><wpt><name>Fish &chips; &amp; more</name></wpt></gpx>", u"Fish &chips; & more"},
        {"<gpx><wpt><name>  two \t\r\n  words  </name></wpt></gpx>", u"two words"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(importText(".gpx", c.xml), 0) << c.xml;
        ASSERT_EQ(gpsPointCount, 1) << c.xml;
        EXPECT_EQ(std::u16string(gpsPoints[0].name), c.name) << c.xml;
    }
    freeGpsPoints();
}

TEST(GpsXml, KmlLinesAndLongNames)
{
    ASSERT_EQ(importFixture("longname.kml"), 0);
    // Lines run up to the first placemark without a LineString.
    EXPECT_EQ(gpsSegmentCount, 2);
    expectPoints({{48.1, 11.5, 520, 0, 0, 0, 0, 1}, {48.2, 11.6, 530, 0, 0, 0, 0, 0}, {49, 12, 0, 0, 0, 0, 0, 1}},
                 "longname.kml");
    std::u16string name = gpsPoints[0].name;
    // The name in the file is longer than the field. It is cut to kGpsNameMax units, and unit 207
    // must be zero so that the cut name still ends inside its array.
    EXPECT_EQ(name.size(), size_t(kGpsNameMax));
    EXPECT_EQ(gpsPoints[0].name[207], 0);
    EXPECT_EQ(name.substr(0, 17), u"Sehr langer Name ");
    EXPECT_EQ(nameOf(gpsPoints[2]), "Second");
}

TEST(GpsXml, KmlWorkedExamples)
{
    // KML writes longitude first, so 11.5,48.1,520 is latitude 48.1 and longitude 11.5. Numbers
    // are taken in threes whatever separates them: in "11.5,48.1 11.6,48.2" the 11.6 becomes the
    // first point's elevation, and 48.2 is left as the longitude of a second point.
    struct Case { const char* coordinates; std::vector<ExpectedPoint> points; };
    const Case cases[] = {
        {"11.5,48.1,520 11.6,48.2,530", {{48.1, 11.5, 520, 0, 0, 0, 0, 1}, {48.2, 11.6, 530, 0, 0, 0, 0, 0}}},
        {"11.5,48.1 11.6,48.2", {{48.1, 11.5, 11.6, 0, 0, 0, 0, 1}, {0, 48.2, 0, 0, 0, 0, 0, 0}}},
        {"  -1.5e1,\n+2.5,-3  ", {{2.5, -15, -3, 0, 0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        std::string kml = std::string("<kml><Placemark><name>L</name><LineString><coordinates>") + c.coordinates +
                          "</coordinates></LineString></Placemark></kml>";
        ASSERT_EQ(importText(".kml", kml), 0) << c.coordinates;
        EXPECT_EQ(gpsSegmentCount, 1);
        expectPoints(c.points, c.coordinates);
    }
}

TEST(GpsXml, KmlTracksSkipZeroDistanceInAnyCase)
{
    ASSERT_EQ(importFixture("tracks.kml"), 0);
    EXPECT_EQ(gpsSegmentCount, 3);  // the skipped track still counts
    // Only points 0 and 2 carry a start mark although three segments are counted, so the count
    // can't be worked out from the marks in such a file.
    expectPoints({{48.1, 11.5, 520, 0, 0, 0, 0, 1}, {48.2, 11.6, 530, 0, 0, 0, 0, 0}, {47.1, 12.5, 0, 0, 0, 0, 0, 1}},
                 "tracks.kml");
    EXPECT_EQ(nameOf(gpsPoints[0]), "Run");
    EXPECT_EQ(nameOf(gpsPoints[2]), "Walk");
}

TEST(GpsXml, KmlFoldersMultiGeometryPointsAndTours)
{
    // Points and segments are compared only for documents that are read; for a refused one the
    // result alone counts. In the tour the empty FlyTo gives no point, but the one whose LookAt
    // has only a longitude does, which makes 2.
    struct Case { const char* kml; int result; int points; int segments; };
    const Case cases[] = {
        // Without a container: the first placemark with a MultiGeometry line.
        {"<kml><Placemark/><Placemark><MultiGeometry><LineString><coordinates>1,2,3</coordinates>"
         "</LineString></MultiGeometry></Placemark></kml>", 0, 1, 1},
        {"<kml><Placemark><Point><coordinates>1,2,3</coordinates></Point></Placemark></kml>", -1, 0, 0},
        // Placemarks in folders; points and multi-geometries read in order.
        {"<kml><Document><Folder><Placemark><Point><coordinates>1,2,3</coordinates></Point></Placemark>"
         "<Placemark><MultiGeometry><LineString><coordinates>4,5,6 7,8,9</coordinates></LineString>"
         "</MultiGeometry></Placemark></Folder><Folder><Placemark><LineString><coordinates>1,1,1"
         "</coordinates></LineString></Placemark></Folder></Document></kml>", 0, 1, 1},
        {"<kml><Document><Folder><Folder><Placemark><Point><coordinates>1,2,3</coordinates></Point>"
         "</Placemark></Folder></Folder></Document></kml>", 0, 1, 1},
        {"<kml><Document><Folder/></Document></kml>", -1, 0, 0},
        // A tour in an inner folder: the LookAt of each FlyTo.
        {"<kml><Document><Folder><Folder><gx:Tour><gx:Playlist><gx:FlyTo><LookAt><longitude>11</longitude>"
         "<latitude>48</latitude><altitude>100</altitude></LookAt></gx:FlyTo><gx:FlyTo/><gx:FlyTo><LookAt>"
         "<longitude>12</longitude></LookAt></gx:FlyTo></gx:Playlist></gx:Tour></Folder></Folder></Document></kml>",
         0, 2, 1},
        {"<kml><Document><Folder><Folder><gx:Tour/></Folder></Folder></Document></kml>", -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(importText(".kml", c.kml), c.result) << c.kml;
        if (c.result == 0) {
            EXPECT_EQ(gpsPointCount, c.points) << c.kml;
            EXPECT_EQ(gpsSegmentCount, c.segments) << c.kml;
        }
    }
}

TEST(GpsXml, TcxReadsTheFirstLapAndDropsPointsWithoutPosition)
{
    ASSERT_EQ(importFixture("activity.tcx"), 0);
    EXPECT_EQ(gpsSegmentCount, 1);
    // The times are 14:05:09 and 14:05:11. No point has a start mark although one segment is
    // counted.
    expectPoints({{48.137, 11.575, 519, 21, 6, 2019, 50709, 0}, {48.138, 11.576, 0, 21, 6, 2019, 50711, 0}},
                 "activity.tcx");
    EXPECT_DOUBLE_EQ(gpsPoints[1].distance, 7.25);
    // The third record is the one more counted by the first pass: still zero.
    EXPECT_EQ(gpsPoints[2].latitude, 0.0);
}

TEST(GpsXml, CrsCountsEveryTrackpoint)
{
    ASSERT_EQ(importFixture("course.crs"), 0);
    // The second trackpoint has no position and is kept with zeros, where the ".tcx" reader drops
    // such a point. Its time, 11046, is 03:04:06, one second after the first.
    expectPoints({{45.5, 6.25, 1500, 2, 1, 2008, 3 * 3600 + 4 * 60 + 5, 0}, {0, 0, 0, 2, 1, 2008, 11046, 0}},
                 "course.crs");
    EXPECT_DOUBLE_EQ(gpsPoints[1].distance, 4.0);
    // A course without a track is refused, unlike a GPX track without points.
    EXPECT_EQ(importText(".crs", "<TrainingCenterDatabase><Courses><Course/></Courses></TrainingCenterDatabase>"),
              -1);
}

// ---- Text formats ------------------------------------------------------------------

TEST(GpsText, NmeaLogMixedSentencesWithCrlfOrLf)
{
    // The two-digit year is added to 2000, so 94 is 2094. 45319 seconds is 12:35:19 and 86399 is
    // 23:59:59. South and west make the coordinates negative.
    const std::vector<ExpectedPoint> want = {{48.1173, 11.516667, 0, 23, 3, 2094, 45319, 0},
                                             {-33.86, -151.2, 0, 1, 1, 2020, 86399, 0}};
    for (const char* name : {"mixed.log", "mixed_lf.log"}) {
        ASSERT_EQ(importFixture(name), 0) << name;
        EXPECT_EQ(gpsSegmentCount, 1);
        expectPoints(want, name);
    }
    // The same sentences in a ".txt" file are read as an NMEA log.
    freeGpsPoints();
    // Goes through the import from memory with another extension, so the choice of the NMEA reader
    // must come from the content.
    std::string log = fileBytes("mixed.log");
    ASSERT_EQ(importGpsData(".txt", log.data(), log.size()), 0);
    expectPoints(want, "mixed.log as .txt");
}

TEST(GpsText, NmeaWorkedExamples)
{
    // 4807.038 means 48 degrees and 7.038 minutes: 48 + 7.038 / 60 = 48.1173. The date 230394
    // starts with the day, 23. A sentence that is cut or starts with $GNRMC adds no point, but the
    // import still succeeds with a count of 0.
    struct Case { const char* line; int points; double latitude; int day; };
    const Case cases[] = {
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", 1, 48.1173, 23},
        // Empty speed and course make one token: the date comes from the field after.
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,,,230394,003.1,W*6A\r\n", 1, 48.1173, 0},  // 003.1: day 0
        {"$GPRMC,1,A,4,N,0\r\n", 0, 0, 0},       // short fields, cut sentence
        {"$GPRM", 0, 0, 0},                        // cut sentence start
        {"$GNRMC,123519,A,4807.038,N,01131.000,E,0,0,230394,,*6A\r\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(importText(".log", c.line), 0) << c.line;
        ASSERT_EQ(gpsPointCount, c.points) << c.line;
        if (c.points) {
            EXPECT_NEAR(gpsPoints[0].latitude, c.latitude, 1e-6) << c.line;
            EXPECT_EQ(gpsPoints[0].day, c.day) << c.line;
        }
    }
}

TEST(GpsText, TxtTrkTkOvlG7tFixtures)
{
    // None of these formats marks a segment start, and each file counts as one segment. 50709 is
    // 14:05:09 and 86398 is 23:59:58; formats without a time or date leave zeros.
    struct Case { const char* file; std::vector<ExpectedPoint> points; };
    const Case cases[] = {
        {"points.txt", {{48.137, 11.575, 519, 21, 6, 2019, 0, 0}, {48.1, 11.5, 500, 21, 6, 2019, 0, 0},
                        {46.5, 10.5, 400, 2, 1, 2020, 0, 0}}},
        {"track.trk", {{48.137, 11.575, 519, 21, 6, 2019, 50709, 0}, {48.2, 11.6, -12, 1, 12, 2020, 86398, 0}}},
        {"track.tk", {{48.137, 11.575, 0, 0, 0, 0, 0, 0}, {48.2, 11.6, 0, 0, 0, 0, 0, 0}}},
        {"track.ovl", {{48.137, 11.575, 0, 0, 0, 0, 0, 0}, {48.2, 11.6, 0, 0, 0, 0, 0, 0}}},
        {"track.g7t", {{48.137, 11.575, 519, 21, 6, 2019, 50709, 0}, {-33.86, -151.2, 12, 1, 12, 2021, 86398, 0}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(importFixture(c.file), 0) << c.file;
        EXPECT_EQ(gpsSegmentCount, 1);
        expectPoints(c.points, c.file);
    }
}

TEST(GpsText, WorkedExamples)
{
    // In ".ovl" XKoord is the longitude and YKoord the latitude, and the pair numbered 2 adds no
    // point when number 1 is missing. The ".g7t" reader skips the first character of each
    // coordinate, the place of the hemisphere letter: without one, 33.86 is read as 3.86 and 11 as
    // 1.
    struct Case { const char* ext; const char* text; int points; double latitude; double longitude; };
    const Case cases[] = {
        {".txt", "48.1,11.5,500,20190621", 1, 48.1, 11.5},             // last line without line end
        {".tk", "48.1,11.5", 0, 0, 0},                                 // cut by the end: dropped
        {".ovl", "XKoord0=1\r\nYKoord0=2\r\nXKoord2=3\r\nYKoord2=4\r\n", 1, 2, 1},
        {".ovl", "YKoord0=5\r\n", 1, 5, 0},                            // no XKoord: longitude 0
        {".ovl", "XKoord0=1 YKoord0=2 XKoord0=3 YKoord0=4", 1, 2, 1}, // a second figure adds nothing
        {".g7t", "T 33.86 11 Fri Jun 21 14:05:09 2019 1\r\n", 1, 3.86, 1},
        {".trk", "T 1 2 01-XYZ-19 00:00:01 3\r\n", 1, 1, 2},
        {".trk", "T 1\r\n2 01-JAN-19\r\n", 1, 1, 0},                   // fields across line ends
    };
    for (const Case& c : cases) {
        ASSERT_EQ(importText(c.ext, c.text), 0) << c.text;
        ASSERT_EQ(gpsPointCount, c.points) << c.text;
        if (c.points) {
            EXPECT_NEAR(gpsPoints[0].latitude, c.latitude, 1e-9) << c.text;
            EXPECT_NEAR(gpsPoints[0].longitude, c.longitude, 1e-9) << c.text;
        }
    }
    // A month name that isn't known gives 12, and the rest of the line is read as usual.
    ASSERT_EQ(importText(".trk", "T 1 2 01-XYZ-19 00:00:01 3\r\n"), 0);
    EXPECT_EQ(gpsPoints[0].month, 12);
}

TEST(GpsText, OverLongTokensAndShortFixedFieldsStayInBounds)
{
    // Far longer than a real field, and placed where a coordinate, a time and a latitude would
    // stand. Only the result is checked, since the values of such fields have no meaning; reading
    // or writing outside a token buffer is what would break the test.
    std::string longToken(20000, '7');
    const char* exts[] = {".txt", ".log", ".trk", ".tk", ".ovl", ".g7t"};
    for (const char* ext : exts) {
        std::string text = "T " + longToken + " " + longToken + ",1 2 3 4 5 6 7 8 9\r\n$GPRMC," + longToken + ",A," +
                           longToken + ",S,1,W,1,1,1\r\n";
        EXPECT_EQ(importText(ext, text), 0) << ext;
    }
    // Fixed-position fields shorter than their positions read only what is there.
    ASSERT_EQ(importText(".log", "$GPRMC,1,A,4,S,1,W,0,0,2\r\n"), 0);
    ASSERT_EQ(gpsPointCount, 1);
    // The lone "1" is taken as the hour, and the minutes and seconds that aren't there count as 0.
    EXPECT_EQ(gpsPoints[0].secondsOfDay, 3600);
    // The lone "4" is taken as degrees with no minutes, and S makes it negative.
    EXPECT_EQ(gpsPoints[0].latitude, -4);
    EXPECT_EQ(gpsPoints[0].longitude, -1);
    // The date field is only "2": that is the day, and the missing year adds 0 to 2000.
    EXPECT_EQ(gpsPoints[0].year, 2000);
    EXPECT_EQ(gpsPoints[0].day, 2);
}

// ---- Broken input ----------------------------------------------------------------

// Every fixture cut at many lengths, and with a damaged byte: no crash, and an
// XML file that is not whole is refused.
TEST(GpsImport, TruncatedAndDamagedFilesOfEveryFormat)
{
    const char* fixtures[] = {"track.gpx", "route.gpx", "waypoints.gpx", "longname.kml", "tracks.kml",
                              "activity.tcx", "course.crs", "mixed.log", "points.txt", "track.trk",
                              "track.tk", "track.ovl", "track.g7t"};
    for (const char* name : fixtures) {
        const std::string bytes = fileBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        const char* ext = std::strrchr(name, '.');
        const bool xml = hasExtensionA(name, ".gpx") || hasExtensionA(name, ".kml") ||
                         hasExtensionA(name, ".tcx") || hasExtensionA(name, ".crs");
        // An empty file is no XML document and is refused, while for the text formats it is a
        // track with no points.
        EXPECT_EQ(importText(ext, ""), xml ? -1 : 0) << name;
        EXPECT_EQ(gpsPointCount, 0);
        // The step grows with the length: 1, 2, 3 up to 8, then 10, 12, 14. Each short prefix is
        // tried, where headers and first tokens are cut, and longer ones are sampled without
        // making the test slow.
        for (size_t cut = 1; cut < bytes.size(); cut += 1 + cut / 8) {
            int r = importText(ext, bytes.substr(0, cut));
            // Cuts in the last 12 bytes are left open, because what is lost there may be no more
            // than blanks after the root element.
            if (xml && cut + 12 < bytes.size()) { EXPECT_EQ(r, -1) << name << " cut at " << cut; }
            if (r == 0) { EXPECT_GE(gpsPointCount, 0); }
        }
        for (size_t at = 0; at < bytes.size(); at += 7) {
            std::string damaged = bytes;
            // Exclusive or with a value other than 0 changes the byte whatever it was. The result
            // isn't checked, since damage within a name or a digit can leave a valid file.
            damaged[at] = char(damaged[at] ^ 0x5a);
            importText(ext, damaged);
        }
    }
    freeGpsPoints();
}

// A refused file is told apart: not a track of its extension's format (the
// shell's "unknown format"), or a file of the format that is damaged, with the
// line (text) or byte (archive) where reading stopped.
TEST(GpsImport, RefusedFilesAreToldNotATrackOrDamagedWhere)
{
    // Offset of an attribute inside a trkpt tag. Cutting there leaves the tag open, so the
    // document ends in the middle of an element and not between two.
    const std::string track = fileBytes("track.gpx");
    const size_t inTrkpt = track.find("lat=\"48.138\"");   // line 9, inside its trkpt
    ASSERT_NE(inTrkpt, std::string::npos);
    std::string zeroInside = track;
    zeroInside[inTrkpt] = '\0';
    std::string swapped = track;
    // Both tags are 9 characters long, so nothing after the change moves and the line to be
    // reported stays the same.
    swapped.replace(swapped.find("</trkseg>"), 9, "</trkpt_>");   // line 11
    const std::string kml = fileBytes("tracks.kml");
    const std::string tcx = fileBytes("activity.tcx");
    // The bytes are a std::string because one case has a zero in the middle, which a plain C
    // string would end at.
    struct Case {
        const char* what;
        const char* extension;
        std::string bytes;
        bool tree;            // read through the parse tree (as other encodings are)
        GpsFileFault fault;
        int64_t line;         // 0: not a line (a byte, or no place)
    };
    // The line expected for a cut file is the number of line ends before the cut plus one. A KML
    // cut in half but named ".gpx" counts as no track and not as damaged: the wrong root is met
    // before the damage. The same holds for the cut GPX named ".tcx".
    const Case cases[] = {
        {"whole GPX", ".gpx", track, false, GpsFileFault::none, 0},
        {"text named .gpx", ".gpx", "Shopping list\nmilk\nbread\n", false, GpsFileFault::notTrackFormat, 0},
        {"empty .gpx", ".gpx", "", false, GpsFileFault::notTrackFormat, 0},
        {"KML named .gpx", ".gpx", kml.substr(0, kml.size() / 2), false, GpsFileFault::notTrackFormat, 0},
        {"GPX cut inside a trkpt", ".gpx", track.substr(0, inTrkpt), false, GpsFileFault::damaged, 9},
        {"GPX cut inside a trkpt, tree", ".gpx", track.substr(0, inTrkpt), true, GpsFileFault::damaged, 9},
        {"GPX with a zero byte", ".gpx", zeroInside, false, GpsFileFault::damaged, 9},
        {"GPX with a wrong end tag", ".gpx", swapped, false, GpsFileFault::damaged, 11},
        {"GPX with a wrong end tag, tree", ".gpx", swapped, true, GpsFileFault::damaged, 11},
        {"KML cut", ".kml", kml.substr(0, kml.size() - 20), false, GpsFileFault::damaged,
         int64_t(std::count(kml.begin(), kml.end() - 20, '\n') + 1)},
        {"TCX cut", ".tcx", tcx.substr(0, tcx.size() / 2), false, GpsFileFault::damaged,
         int64_t(std::count(tcx.begin(), tcx.begin() + std::ptrdiff_t(tcx.size() / 2), '\n') + 1)},
        {"GPX named .tcx", ".tcx", track.substr(0, inTrkpt), false, GpsFileFault::notTrackFormat, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switch is global and would stay on for later tests, so it is set back right after
        // the import. The check between uses EXPECT, which doesn't leave the test, and so the
        // reset is reached even when it fails.
        gpsXmlReadAsTree(c.tree);
        EXPECT_EQ(importText(c.extension, c.bytes), c.fault == GpsFileFault::none ? 0 : -1);
        gpsXmlReadAsTree(false);
        // The fault belongs to the latest import, so it has to be read before the next one. A
        // whole file must set it to none, or the fault of the case before would remain.
        EXPECT_EQ(gpsImportFault().kind, c.fault);
        EXPECT_EQ(gpsImportFault().line, c.line);
    }
    // A missing file is no track we can read.
    freeGpsPoints();
    EXPECT_EQ(importGpsFile(utf8ToUtf16(dataPath("no_such_file.gpx")).c_str()), -1);
    EXPECT_EQ(gpsImportFault().kind, GpsFileFault::notTrackFormat);
    freeGpsPoints();
}

TEST(GpsImport, DeeplyNestedXmlIsRefused)
{
    // A parser that goes one call deeper for each element would need 100000 nested calls here and
    // could run out of stack; the import has to return -1 instead.
    std::string deep = "<gpx>";
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_EQ(importText(".gpx", deep), -1);
    freeGpsPoints();
}

}  // namespace

// ---- KMZ ---------------------------------------------------------------------------

#include <minizip/zip.h>

namespace {

// One file of an archive. makeZip writes the entries in the order given, which matters when two of
// them end in ".kml".
struct ZipEntry { std::string name; std::string data; };

// A KMZ archive as bytes, written by minizip into a private temporary folder.
std::string makeZip(const std::vector<ZipEntry>& entries)
{
    char folder[] = "/tmp/kst-kmz-XXXXXX";
    // Without a folder the archive is empty, which the KMZ reader refuses, so the test that asked
    // for it fails and doesn't crash.
    if (!mkdtemp(folder)) return {};
    std::string path = std::string(folder) + "/t.kmz";
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    for (const ZipEntry& e : entries) {
        // Zeroed, so the entry carries no real time stamp and the same entries give the same
        // archive on each run.
        zip_fileinfo info{};
        zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(zip, e.data.data(), unsigned(e.data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's directory at its end. Read back before this, the file would
    // look like a cut archive.
    zipClose(zip, nullptr);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(path.c_str());
    // rmdir removes only an empty folder, so the archive has to be deleted first.
    rmdir(folder);
    return s.str();
}

int importKmz(const std::string& bytes)
{
    freeGpsPoints();
    return importGpsData(".kmz", bytes.data(), bytes.size());
}

// Two points on one line; the count of 2 is how the tests below recognise this document.
const char* kLineKml =
    "<kml><Placemark><LineString><coordinates>11.5,48.1,520 11.6,48.2,530</coordinates></LineString></Placemark></kml>";

TEST(GpsKmz, KmlEntryIsReadFromMemoryWhateverItsName)
{
    // A picture in a subfolder without a folder entry, and names that would
    // leave an extraction folder: nothing is written, so all read the same.
    const std::string names[] = {"doc.kml", "files/sub/doc.KML", "../../escape.kml", "/etc/abs.kml"};
    for (const std::string& name : names) {
        // The picture comes first, so the reader has to pass over an entry of another type to
        // reach the KML.
        std::string kmz = makeZip({{"images/pic.png", std::string(3000, '\x89')}, {name, kLineKml}});
        ASSERT_EQ(importKmz(kmz), 0) << name;
        EXPECT_EQ(gpsPointCount, 2) << name;
        EXPECT_DOUBLE_EQ(gpsPoints[1].longitude, 11.6);
    }
    // A later ".kml" entry replaces an earlier one.
    std::string two = makeZip({{"a.kml", kLineKml},
                               {"b.kml", "<kml><Placemark><LineString><coordinates>1,2,3</coordinates>"
                                         "</LineString></Placemark></kml>"}});
    // The first document has two points and the second one, so the count of 1 tells which was
    // kept.
    ASSERT_EQ(importKmz(two), 0);
    EXPECT_EQ(gpsPointCount, 1);
    freeGpsPoints();
}

TEST(GpsKmz, BrokenArchivesFail)
{
    EXPECT_EQ(importKmz(makeZip({{"readme.txt", "no track"}})), -1);
    EXPECT_EQ(importKmz(makeZip({{"doc.kml", "<kml>not closed"}})), -1);
    EXPECT_EQ(importKmz(""), -1);
    std::string good = makeZip({{"doc.kml", std::string(kLineKml) + std::string(5000, ' ')}});
    // Each cut takes away at least the last byte, and a ZIP archive ends with the record that
    // leads to its directory. None of the prefixes may be read, not even those that still hold the
    // whole KML entry.
    for (size_t cut = 0; cut < good.size(); cut += 13) EXPECT_EQ(importKmz(good.substr(0, cut)), -1) << cut;
    // A damaged byte in the compressed data: inflate error or CRC mismatch.
    std::string damaged = good;
    // The local header of a ZIP entry is 30 bytes and the name "doc.kml" 7, so the compressed data
    // begins at byte 37 and byte 40 lies inside it.
    damaged[40] = char(damaged[40] ^ 0xff);
    EXPECT_EQ(importKmz(damaged), -1);
    freeGpsPoints();
}

// A cut archive is damaged at a byte; an archive without a KML document, or
// bytes that are no archive, are not a track.
TEST(GpsKmz, DamagedArchivesAreToldByByte)
{
    const std::string good = makeZip({{"doc.kml", std::string(kLineKml) + std::string(5000, ' ')}});
    // The closing record of a ZIP archive takes 22 bytes without a comment, so a cut of 30 removes
    // it whole. The byte reported is the length of what is left.
    EXPECT_EQ(importKmz(good.substr(0, good.size() - 30)), -1);
    EXPECT_EQ(gpsImportFault().kind, GpsFileFault::damaged);
    EXPECT_EQ(gpsImportFault().line, 0);
    EXPECT_EQ(gpsImportFault().byte, int64_t(good.size() - 30)) << "the directory is looked for at the end";
    std::string damaged = good;
    damaged[40] = char(damaged[40] ^ 0xff);
    EXPECT_EQ(importKmz(damaged), -1);
    EXPECT_EQ(gpsImportFault().kind, GpsFileFault::damaged);
    // Only a range is asked for: where inflating notices the change depends on the compressed
    // stream. Zero would mean that no place was given.
    EXPECT_GT(gpsImportFault().byte, 0);
    EXPECT_LE(gpsImportFault().byte, int64_t(good.size()));
    EXPECT_EQ(importKmz(makeZip({{"readme.txt", "no track"}})), -1);
    EXPECT_EQ(gpsImportFault().kind, GpsFileFault::notTrackFormat);
    EXPECT_EQ(importKmz("<kml>a KML named .kmz</kml>"), -1);
    EXPECT_EQ(gpsImportFault().kind, GpsFileFault::notTrackFormat);
    // A damaged KML inside a whole archive: the line of the KML document.
    EXPECT_EQ(importKmz(makeZip({{"doc.kml", "<kml>\n<Placemark>\nnot closed"}})), -1);
    EXPECT_EQ(gpsImportFault().kind, GpsFileFault::damaged);
    EXPECT_EQ(gpsImportFault().line, 3);
    // A good import after several refused ones has to clear the fault they left.
    EXPECT_EQ(importKmz(good), 0);
    EXPECT_EQ(gpsImportFault().kind, GpsFileFault::none);
    freeGpsPoints();
}

TEST(GpsKmz, InflatedSizeIsBounded)
{
    // 300 MB of blanks compress to about 300 KB; the entry exceeds the bound.
    char folder[] = "/tmp/kst-kmz-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/big.kmz";
    // Written here and not by makeZip, which needs the entry's data in memory as one string; this
    // one is fed in pieces of 1 MB.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info{};
    zipOpenNewFileInZip(zip, "doc.kml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1);
    std::string block(1 << 20, ' ');
    // A complete KML document comes first and only blanks follow, so the content gives no reason
    // for a refusal and the size alone decides.
    zipWriteInFileInZip(zip, kLineKml, unsigned(std::strlen(kLineKml)));
    // 300 blocks of 1048576 bytes are 314572800 bytes once inflated.
    for (int i = 0; i < 300; ++i) zipWriteInFileInZip(zip, block.data(), unsigned(block.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    freeGpsPoints();
    EXPECT_EQ(importGpsFile(utf8ToUtf16(path).c_str()), -1);
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace

namespace {

// Found by the fuzzer: a UTF-8 lead byte in a name near the end of the text made
// the XML parser step past the terminator.
TEST(GpsXml, Utf8LeadBytesNearTheEndStayInTheBuffer)
{
    EXPECT_EQ(importFixture("utf8_lead_at_end.kml"), -1);
    // Sequences that break off: f4 and f0 announce four bytes and e2 three, but fewer follow, and
    // ff is never valid in UTF-8. A decoder that trusts the announced length would step over the
    // end of the text.
    for (const char* tail : {"\xf4", "\xff\xff", "\xf0\x90", "\xe2"}) {
        // The tail continues an element name that the text's end cuts off, so the parser is still
        // reading a name when it meets the byte. The next line does the same with the name of a
        // processing instruction.
        EXPECT_EQ(importText(".gpx", std::string("<gpx><trk") + tail), -1);
        EXPECT_EQ(importText(".kml", std::string("<?x") + tail), -1);
    }
    freeGpsPoints();
}

}  // namespace
