// The two readings of XML track documents agree: a UTF-8 document read where it
// lies, token by token, gives the table, the counts and the refusals that the
// full parse into a tree gives (the reading of other encodings). A table of
// small documents at the edges of the reading rules, then every fixture and
// those documents under random damage.
#include "files/gps_import.h"
#include "files/gps_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one import leaves behind, copied out of the importer's globals so that two runs can be
// compared after both have freed their points. A refused document keeps an empty table, so two
// refusals are compared by result and counts alone.
struct Outcome {
    // 0 means the document was accepted; any other value counts as a refusal in the tests below.
    int result = 0;
    int points = 0;
    int segments = 0;
    std::string table;  // every record, the two zero records after the points included
    bool operator==(const Outcome& o) const
    {
        // The table is compared byte by byte, zero bytes included, so a coordinate that differs
        // only in its last bit already counts as a disagreement.
        return result == o.result && points == o.points && segments == o.segments && table == o.table;
    }
};

// Runs one import with the chosen reading and turns the global state it leaves into a value. The
// steps depend on their order: choose the reading, clear old points, import, copy, free, restore
// the reading.
Outcome import(const char* extension, const std::string& text, bool tree)
{
    // The choice of reading is a global switch and not an argument of importGpsData, so it has to
    // be set before the call and put back afterwards.
    gpsXmlReadAsTree(tree);
    // Points left by an earlier import go first, so that nothing of them can be taken for the
    // outcome of this one.
    freeGpsPoints();
    Outcome o;
    // Length is passed along with the pointer because some documents hold zero bytes; one case
    // goes on after a zero with more markup.
    o.result = importGpsData(extension, text.data(), text.size());
    // The counts are taken after a refusal too, so both readings must also leave the same counts
    // behind when they give up.
    o.points = gpsPointCount;
    o.segments = gpsSegmentCount;
    // With 3 points this copies 5 records. The length is given in bytes because the records are
    // binary and may contain zeros. It relies on the importer keeping two records allocated past
    // gpsPointCount.
    if (o.result == 0 && gpsPoints)
        o.table.assign(reinterpret_cast<const char*>(gpsPoints), (size_t(gpsPointCount) + 2) * sizeof(GpsPoint));
    // Only after the copy above, since this releases the memory that gpsPoints refers to.
    freeGpsPoints();
    // Leaves the streamed reading selected, whichever one was asked for, so that later code in the
    // same program doesn't inherit the tree.
    gpsXmlReadAsTree(false);
    return o;
}

// Both readings of one document; true when they agree.
bool readingsAgree(const char* extension, const std::string& text, Outcome* streamed = nullptr)
{
    // The two runs share the importer's globals and so must follow each other. Each outcome owns
    // its copy of the table, which is why the first is still intact when the second has finished.
    const Outcome a = import(extension, text, false);
    const Outcome b = import(extension, text, true);
    // Handed out even when the readings disagree, so a caller can count or check the result
    // separately from the comparison.
    if (streamed) *streamed = a;
    return a == b;
}

// Returns the bytes of a fixture, or an empty string when the file can't be opened; a caller that
// needs the file has to check for that.
std::string fixture(const std::string& name)
{
    // The variable replaces only the root: with it set to /data, track.gpx is read from
    // /data/files/gps/track.gpx. Without it the path is relative to the working directory.
    const char* root = std::getenv("KST_TEST_DATA");
    // Binary mode keeps line ends and stray bytes as they are on disk, which matters for a
    // comparison of how white space and broken UTF-8 are read.
    std::ifstream in(std::string(root ? root : "tests/data") + "/files/gps/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Wraps track points in a complete GPX document. The points go in unescaped, so a case can pass
// broken markup. Whatever a case puts in front of the result stands before the XML declaration,
// and two results joined have a second declaration in the middle.
std::string gpxTrack(const std::string& points)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><trk><trkseg>" + points +
           "</trkseg></trk></gpx>\n";
}

// Has no XML declaration, unlike gpxTrack, so the route cases also cover documents that name no
// encoding.
std::string gpxRoute(const std::string& points) { return "<gpx><rte>" + points + "</rte></gpx>"; }

// Both arguments are inserted as raw markup, so entities, CDATA and comments in them reach the
// reader unchanged.
std::string kmlLine(const std::string& name, const std::string& coordinates)
{
    return "<kml><Document><Placemark><name>" + name + "</name><LineString><coordinates>" + coordinates +
           "</coordinates></LineString></Placemark></Document></kml>";
}

// Builds the Activities form only; the .crs case writes out its own Courses document.
std::string tcx(const std::string& trackpoints)
{
    return "<TrainingCenterDatabase><Activities><Activity><Lap><Track>" + trackpoints +
           "</Track></Lap></Activity></Activities></TrainingCenterDatabase>";
}

struct Case {
    // Includes the dot, as in ".gpx". The pointer isn't owned, so it must refer to something that
    // outlives the case; here it is always part of a string literal.
    const char* extension;
    std::string text;
};

// No expected outcomes are listed: the tree reading is the reference for each case. The list
// serves twice, in order for the edge test and as seeds for the damage test, so adding or moving a
// case also changes which documents the damage rounds draw.
std::vector<Case> edgeDocuments()
{
    // Kept as an array because its size is known to the compiler: sizeof minus the closing zero
    // gives 36 bytes. Building the string from a plain pointer would stop at the inner zero after
    // 33 and lose the tail.
    static const char kZeroInside[] = "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>\0<x";
    // A plain valid point. Many cases place it behind odd markup, so a reading that loses its
    // place there shows up as a missing or different record.
    const std::string pt = "<trkpt lat=\"1.5\" lon=\"2.5\"><ele>3</ele><time>2019-06-21T14:05:09Z</time></trkpt>";
    std::vector<Case> c = {
        // Entities in attributes and text, known, unknown and broken.
        {".gpx", gpxTrack("<trkpt lat=\"&#52;&#x35;.5\" lon='1&#46;5'><ele>&#x31;&#50;</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>&#x;1</ele></trkpt><trkpt lat=\"&#;3\" lon=\"&am;4\"/>")},
        {".gpx", gpxTrack("<trkpt lat=\"&#x3g;1\" lon=\"&#1a;2\"><ele>&lt&gt;5</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"&apos;1\" lon=\"&quot;2\"><ele>&amp;</ele><time>&#50;019-06-21T14:05:09Z</time></trkpt>")},
        {".gpx", gpxRoute("<rtept lat=\"1\" lon=\"2\"><name>a&#x10FFFF;b&#x110000;c&#xFFFFFFFF;&#99999999999;&lt;&gt;&amp;&apos;&quot;</name></rtept>")},
        {".gpx", gpxRoute("<rtept lat=\"1\" lon=\"2\"><name>&#xD800;&#xDFFF;&#128;&#2047;&#2048;&#65535;&#65536;</name></rtept>")},
        // A reference to character 0 ends the text; what follows may decide.
        {".gpx", gpxTrack("<trkpt lat=\"1&#0;9\" lon=\"2\"><ele>&#0;4</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>&#0;<![CDATA[7]]></ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>&#0;<?xml x?>8</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>&#0;<!--c-->9</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>&#0;</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>&#0;<ele>5</ele>6</ele></trkpt>")},
        // CDATA, comments, processing instructions and the declaration inside elements.
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><![CDATA[ 12 ]]></ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele> <![CDATA[1]]b]]>x</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>4<![CDATA[1]]></ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><!-- c -->5</ele><time>2019<!--x-->-01-01</time></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>5<!-- a -- b --></ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><?pi x?>5</ele><ele>6</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><?xml version?>5</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><?XmL?>5</ele><?pi?></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><?pi</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><?1pi?>5</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><!-x-->5</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele><![CDAT[5]]></ele></trkpt>")},
        // White space.
        {".gpx", gpxTrack("<trkpt lat=\" 1\" lon=\"2 \"><ele> \t\r\n 5 \v </ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>\v</ele></trkpt>")},
        {".gpx", gpxRoute("<rtept lat=\"1\" lon=\"2\"><name>  a \r\n\t b  </name></rtept>")},
        // Attributes: spacing, quoting, repeats, markup in values, broken forms.
        {".gpx", gpxTrack("<trkpt lat = \"1\"\n\tlon\r\n=\t'2'><ele>3</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat='1' lat='7' lon=\"2\" lon='8'/>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\"lon=\"2\"/>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"/ >")},
        {".gpx", gpxTrack("<trkpt lat=\"a>b<c\" lon='2\"3'/>")},
        {".gpx", gpxTrack("<trkpt lat lon=\"2\"/>")},
        {".gpx", gpxTrack("<trkpt lat=1 lon=\"2\"/>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\" =\"3\"/>")},
        {".gpx", gpxTrack("<trkpt a:lat=\"1\" lat=\"\r5\" lon=\"2\"/>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"></trkpt >" + pt + "</trkpt\n>")},
        // Names.
        {".gpx", gpxTrack("<_a/><:b/><a-b.c9/><\xc3\xa9t\xc3\xa9/>" + pt)},
        {".gpx", gpxTrack("<1a/>" + pt)},
        {".gpx", gpxTrack("< trkpt/>" + pt)},
        {".gpx", gpxTrack(pt + "</trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><trkpt lat=\"3\" lon=\"4\"/></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"></trkptx>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"></trkpt x>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\">5>6<ele>7>8</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><ele>5 < 6</ele></trkpt>")},
        // DOCTYPE.
        {".gpx", "<!DOCTYPE gpx [<!ELEMENT gpx ANY><!-- c --><?pi?>\"q'\" '\"' <![ x <![ y ]]> ]]>]>" +
                     gpxTrack(pt)},
        {".gpx", "<!DOCTYPE gpx>" + gpxRoute("<rtept lat=\"1\" lon=\"2\"/>")},
        {".gpx", "<!DOCTYPE gpx [<!ELEMENT gpx ANY>" + gpxTrack(pt)},
        {".gpx", "<!DOCTYPE gpx [<x>]>" + gpxTrack(pt)},
        {".gpx", "<!DOCTYPEgpx>" + gpxTrack(pt)},
        {".gpx", gpxTrack("<!DOCTYPE x>" + pt)},
        // How the text ends.
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gp"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx >"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx> "},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>junk"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><!--c-->"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><!--c--"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><![CDATA[x]]>"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><![CDATA[x]]"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><?pi x?>"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><?pi?"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><?xml?>"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><!DOCTYPE x>"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><x/>"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><x/"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><x a='1'/"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><x"},
        {".gpx", "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx><x>"},
        {".gpx", "<gpx/>"},
        {".gpx", "<gpx/"},
        {".gpx", "<gpx>"},
        {".gpx", "<!-- only a comment -->"},
        {".gpx", "   "},
        {".gpx", std::string(kZeroInside, sizeof kZeroInside - 1)},
        // Byte order marks and encodings.
        {".gpx", "\xef\xbb\xbf" + gpxTrack(pt)},
        {".gpx", "\xef\xbb\xbf"},
        {".gpx", "\xef\xbb\xbf<gpx/>"},
        {".gpx", "\xef\xbb<gpx/>"},
        {".gpx", "\xfe\xff" + gpxTrack(pt)},
        {".gpx", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><rte><rtept lat=\"1\" lon=\"2\"><name>\xe9</name></rtept></rte></gpx>"},
        {".gpx", "<?xml version='1.0' encoding = 'Latin1' ?><gpx><rte><rtept lat=\"1\" lon=\"2\"><name>\xe9</name></rtept></rte></gpx>"},
        {".gpx", "<?xml version='1.0' encoding='latin-1'?><gpx><rte><rtept lat=\"1\" lon=\"2\"><name>\xe9</name></rtept></rte></gpx>"},
        // Several elements at the top, text and references outside them.
        {".gpx", "<x/><gpx><rte><rtept lat=\"1\" lon=\"2\"/></rte></gpx>"},
        {".gpx", gpxTrack(pt) + gpxTrack(pt)},
        {".gpx", "hello &bad; <gpx><wpt lat=\"1\" lon=\"2\"/></gpx>"},
        {".gpx", "hello <gpx><wpt lat=\"1\" lon=\"2\"/></gpx> < x"},
        // KML: names, coordinates, tracks, extended data.
        {".kml", kmlLine("a &amp; b", "1,2,3 4,5,6")},
        {".kml", kmlLine("<![CDATA[a & b]]>", "<![CDATA[ 1,2,3\n4,5,6 ]]>")},
        {".kml", kmlLine("<!--x-->n", "1,2,3<!--x-->4,5,6")},
        {".kml", kmlLine("&#0;", "&#49;,2,3")},
        {".kml", "<kml><Document><Placemark><name>t</name><ExtendedData><Data name=\"DISTANCE\"><value> 0 </value>"
                 "</Data></ExtendedData><gx:Track><gx:coord>1 2 3</gx:coord></gx:Track></Placemark>"
                 "<Placemark><gx:Track><gx:coord>4 5 6</gx:coord><gx:coord><![CDATA[7 8 9]]></gx:coord>"
                 "</gx:Track></Placemark></Document></kml>"},
        {".kml", "<kml><Folder><Folder><Placemark><Point><coordinates>1,2</coordinates></Point></Placemark>"
                 "</Folder></Folder></kml>"},
        {".kml", "<kml><Placemark><MultiGeometry><LineString><coordinates>1,2,3</coordinates></LineString>"
                 "</MultiGeometry></Placemark></kml>"},
        // Elements met again after others, containers in a row, many kinds of children.
        {".gpx", "<gpx><trk><trkseg>" + pt + "</trkseg><x/><trkseg>" + pt + pt + "</trkseg></trk><trk><trkseg/>"
                 "<trkseg>" + pt + "</trkseg></trk></gpx>"},
        {".gpx", gpxTrack("<trkpt lon=\"2\" lat=\"1\"><time>2019-01-01T00:00:01Z</time><x><ele>9</ele></x>"
                          "<ele>4</ele><ele>5</ele></trkpt>")},
        {".gpx", gpxTrack("<trkpt lat=\"1\" lon=\"2\"><a1/><a2/><a3/><a4/><a5/><a6/><a7/><a8/><a9/><b1/><b2/>"
                          "<b3/><b4/><b5/><b6/><b7/><b8/><b9>x</b9><time>2019-01-01T00:00:01Z</time><ele>6</ele>"
                          "<a1/><ele>7</ele></trkpt>" + pt)},
        {".tcx", tcx("<Trackpoint><e1/><e2/><e3/><e4/><e5/><e6/><e7/><e8/><e9/><f1/><f2/><f3/><f4/><f5/><f6/><f7/>"
                     "<f8/><AltitudeMeters>3</AltitudeMeters><Position><LongitudeDegrees>2</LongitudeDegrees>"
                     "<LatitudeDegrees>1</LatitudeDegrees></Position><Time>2019-06-21T14:05:09Z</Time>"
                     "</Trackpoint><Trackpoint><Position><LatitudeDegrees>5</LatitudeDegrees></Position>"
                     "<Position><LongitudeDegrees>6</LongitudeDegrees></Position></Trackpoint>")},
        // TCX and CRS.
        {".tcx", tcx("<Trackpoint><Time>2019-06-21T14:05:09Z</Time><Position><LatitudeDegrees>1"
                     "</LatitudeDegrees><!--c--><LongitudeDegrees>&#50;</LongitudeDegrees></Position>"
                     "<AltitudeMeters><![CDATA[5]]></AltitudeMeters></Trackpoint><Trackpoint/>")},
        {".crs", "<TrainingCenterDatabase><Courses><CourseFolder><Course><Track><Trackpoint><DistanceMeters>"
                 "7</DistanceMeters></Trackpoint><Trackpoint/></Track></Course></CourseFolder></Courses>"
                 "</TrainingCenterDatabase>"},
    };
    return c;
}

TEST(GpsXmlReading, EdgeDocumentsReadAsTheTreeReadsThem)
{
    // Agreement alone would also hold if both readings refused everything, so accepted and refused
    // documents are counted and each kind must occur often enough.
    int accepted = 0, refused = 0;
    const std::vector<Case> cases = edgeDocuments();
    for (size_t i = 0; i < cases.size(); ++i) {
        Outcome streamed;
        // EXPECT and not ASSERT, so one disagreement doesn't hide those in later cases. The index
        // in the message is the position in edgeDocuments().
        EXPECT_TRUE(readingsAgree(cases[i].extension, cases[i].text, &streamed))
            << "case " << i << ": " << cases[i].text;
        (streamed.result == 0 ? accepted : refused) += 1;
    }
    // The table reaches both sides of the rules.
    EXPECT_GT(accepted, 40);
    EXPECT_GT(refused, 25);
}

// Goes further than the edge test: besides agreeing, each fixture must give a stated result, so
// both readings failing alike would not pass.
TEST(GpsXmlReading, FixturesReadAsTheTreeReadsThem)
{
    const char* names[] = {"activity.tcx", "course.crs",       "courses.tcx",    "edges_route.gpx",
                           "edges_track.gpx", "edges_waypoints.gpx", "folders.kml", "latin1.gpx",
                           "longname.kml", "mixed_tracks.kml", "no_declaration.gpx", "route.gpx",
                           "tour.kml",     "track.gpx",        "tracks.kml",     "utf8_lead_at_end.kml",
                           "waypoints.gpx"};
    for (const char* name : names) {
        const std::string text = fixture(name);
        // An unreadable file comes back empty, and two readings of an empty text could agree
        // without testing anything. ASSERT ends the test at the first such name.
        ASSERT_FALSE(text.empty()) << name;
        // Points at the last dot within the name, so "track.gpx" gives ".gpx", the same form the
        // edge cases use.
        const char* extension = std::strrchr(name, '.');
        Outcome streamed;
        EXPECT_TRUE(readingsAgree(extension, text, &streamed)) << name;
        // The one fixture of a broken document is refused by both.
        EXPECT_EQ(streamed.result, std::strcmp(name, "utf8_lead_at_end.kml") == 0 ? -1 : 0) << name;
    }
}

// Damage of the kinds that reach the rules: markup pieces put in, bytes
// changed or removed, the text cut short.
TEST(GpsXmlReading, DamagedDocumentsReadAsTheTreeReadsThem)
{
    // Whole elements stand beside unmatched halves, so one insertion can open a comment, CDATA
    // section or element that nothing closes. The pieces are inserted as zero-terminated strings;
    // a zero byte can come only from the random byte change below.
    static const char* const kPieces[] = {
        "<", ">", "/>", "</", "<!--", "-->", "--", "<![CDATA[", "]]>", "]]", "<?", "?>", "<?xml ?>", "<?pi x?>",
        "<!DOCTYPE x [<!ELEMENT a ANY>]>", "<!DOCTYPE", "<![", "&amp;", "&lt;", "&#x41;", "&#0;", "&#", "&", ";",
        "'", "\"", "=", " ", "\t", "\r\n", "\v", "\xef\xbb\xbf", "\xc3\xa9", "<x/>", "<x>", "</x>", "<ele>4</ele>",
        "<name>n</name>", "<trkpt lat='1' lon='2'>", "</trkpt>", "<trkseg>", "</trkseg>", "<Placemark>",
        "</Placemark>", "<LineString><coordinates>1,2,3</coordinates></LineString>", "<gx:Track>", "<Folder>",
        "</Folder>", "<Trackpoint>", "</Trackpoint>", "a:", "lat=\"5\"", "x"};
    std::vector<Case> seeds = edgeDocuments();
    for (const char* name : {"track.gpx", "route.gpx", "waypoints.gpx", "edges_route.gpx", "tracks.kml",
                             "folders.kml", "tour.kml", "mixed_tracks.kml", "activity.tcx", "course.crs"}) {
        std::string text = fixture(name);
        if (text.size() > 6000) text.resize(6000);  // keeps the run short; a cut end is damage too
        // The extension points into the string literal behind name, so it stays valid after the
        // loop.
        seeds.push_back({std::strrchr(name, '.'), text});
    }
    // The fixed seed makes each run draw the same documents. The standard defines this generator's
    // output, and plain remainders are used instead of library distributions, whose results may
    // differ between implementations. A failing round can be repeated as long as seeds, pieces and
    // the order of draws stay the same.
    std::mt19937 random(20261217);
    const int kRounds = 4000;
    int disagreements = 0;
    // Stops after five disagreements, since one difference in the rules can fail many rounds and
    // each failure prints a whole document.
    for (int round = 0; round < kRounds && disagreements < 5; ++round) {
        const Case& seed = seeds[random() % seeds.size()];
        // A copy, so damage doesn't build up in the seed from round to round.
        std::string text = seed.text;
        const int edits = 1 + int(random() % 4);
        // One to four edits, each applied to the result of the one before. A cut at position 0
        // empties the text and ends the editing early.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            // Ranges from 0 to the size inclusive, so a piece can also be added at the very end.
            const size_t at = random() % (text.size() + 1);
            // Two of the five values lead to insertion, so it happens about twice as often as each
            // other kind of damage.
            switch (random() % 5) {
            case 0:
            case 1:
                text.insert(at, kPieces[random() % (sizeof kPieces / sizeof kPieces[0])]);
                break;
            case 2:
                // The position may be one past the last byte, where there is nothing to change;
                // the edit is then skipped.
                if (at < text.size()) text[at] = char(random() % 256);
                break;
            case 3:
                // Removes one to eight bytes, fewer near the end: a count of 8 placed 2 bytes
                // before the end removes 2, and at the end none.
                text.erase(at, 1 + random() % 8);
                break;
            default:
                text.resize(at);
                break;
            }
        }
        // Only agreement is asked for here, because whether a damaged document should be accepted
        // isn't known in advance.
        if (!readingsAgree(seed.extension, text)) {
            ++disagreements;
            // Records the failure and lets the loop go on, with the damaged text in the message so
            // that it can be made into an edge case.
            ADD_FAILURE() << "round " << round << " (" << seed.extension << "): " << text;
        }
    }
}

}  // namespace
