// GPS track import push buttons 7010 and 5011 on the fixture track files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands/commands_gps.h"
#include "commands_push_fakes.h"
#include "files/message_boxes.h"
#include "platform/edition.h"

namespace {

// Runs the two import commands, 7010 for normal stages and 5011 for easy ones, against a scripted
// file chooser and options dialog. A push first checks the map and the current stage, asks about a
// new stage where one is needed, and only then goes on to the file, the options, the thinning and
// the waypoints. The tests pin down that a refusal or a cancel at any of the tried points leaves
// the project and its undo history alone, while a finished import empties that history. The points
// pass through the global table gpsPoints, which has to be released again afterwards.
const auto kEditionLink = &currentEdition;

// Without KST_TEST_DATA the path is relative, so the test then has to run from the folder that
// holds tests/data.
std::u16string fixture(const char* name) {
    const char* root = std::getenv("KST_TEST_DATA");
    return utf8ToUtf16(std::string(root ? root : "tests/data") + "/files/gps/" + name);
}

struct GpsHarness : PushHarness {
    std::u16string file;          // what the file chooser answers; empty: cancelled
    int thinTo = 2500;            // the options dialog's point count; -1: cancelled
    // The two fakes follow opposite conventions: the chooser returns 0 for cancel and 1 for a
    // file, the options dialog 1 for cancel and 0 for Ok. Both find their settings through self(),
    // and the cast holds only while the current harness is a GpsHarness. Each logs its name first,
    // so a cancelled dialog still counts as called.
    GpsHarness() {
        pushServices.pickFileOverMain = [](char16_t* path, const char16_t*, int, int*) {
            GpsHarness* g = static_cast<GpsHarness*>(self());
            g->log("pickFile");
            if (g->file.empty()) return 0;
            copyText16(path, kFileNameUnits, g->file);
            return 1;
        };
        pushServices.gpsImportOptions = [](int, int, int, int* n) {
            GpsHarness* g = static_cast<GpsHarness*>(self());
            g->log("gpsImportOptions");
            if (g->thinTo < 0) return 1;
            *n = g->thinTo;
            return 0;
        };
    }
};

// The points a file gives after thinning, read as the command reads them.
std::vector<std::pair<double, double>> thinnedPoints(const std::u16string& file, int n) {
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(importGpsFile(file.c_str()), 0);
    thinTrack(n);
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < gpsPointCount; ++i) out.emplace_back(gpsPoints[i].longitude, gpsPoints[i].latitude);
    // The table is global, so it is released before the command under test fills it anew.
    freeGpsPoints();
    return out;
}

std::vector<std::pair<double, double>> routePoints() {
    std::vector<std::pair<double, double>> out;
    const TrackSlot& t = trackSlots[currentRoute()];
    // Waypoint i is key i in both channels, so the pairs come out in route order.
    for (int i = 0; i < trackCount(currentRoute()); ++i)
        out.emplace_back(t.channels[kChLongitude].keys[i].value, t.channels[kChLatitude].keys[i].value);
    return out;
}

// Two stages of three and two waypoints, the last one current.
void twoStages(bool easy) {
    // The stages share waypoint 2: starts of 0, 2, 3 give waypoints 0 to 2 and 2 to 3, so three
    // and two make a route of four. Normal and easy stages live in separate header fields, and
    // only the set asked for is filled here.
    makeRoute({1, 2, 3, 4});
    ProjectHeader& h = projectHeader;
    if (easy) {
        h.easyAssist = 1;
        h.easyStageCount = 2, h.currentEasyStage = 1;
        h.easyStageStart[0] = 0, h.easyStageStart[1] = 2, h.easyStageStart[2] = 3;
    } else {
        h.stageCount[0] = 2, h.currentStage[0] = 1;
        h.stageStart[0][0] = 0, h.stageStart[0][1] = 2, h.stageStart[0][2] = 3;
        copyText16(h.stageName[0][1], 32, u"Stage 2");
    }
}

TEST(GpsImport, TrackIntoAnEmptyRouteCreatesItFromTheFirstPoint) {
    // Worked out before the harness is made, through the same import and thinning functions, so
    // that the comparison below can be exact.
    const std::vector<std::pair<double, double>> expected = thinnedPoints(fixture("track.gpx"), 3);
    ASSERT_EQ(expected.size(), 3u);
    GpsHarness h;
    h.file = fixture("track.gpx");
    h.thinTo = 3;
    // Puts one entry into the history, so that the depth of 0 below shows the import emptied it.
    recordUndo(4);
    h.push(7010);
    EXPECT_TRUE(h.messages.empty());   // nothing asked
    EXPECT_EQ(routePoints(), expected);
    EXPECT_EQ(projectHeader.stageCount[0], 1);
    // Exactly one line slot may be taken, and the first waypoint has to refer to that one.
    int used = 0;
    for (int s = 0; s < kRouteLineSlotCount; ++s) used += projectHeader.lineSlotInUse[s] != 0;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(projectHeader.lineSlotInUse[trackRecord(0, 0)->routeLineSlot], 1);
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(projectModified, 1);
    EXPECT_EQ(gpsImportRunning, 0);
    EXPECT_EQ(gpsPoints, nullptr);
    EXPECT_EQ(std::u16string(programSettings.lastGpsFile), h.file);
}

// A KML file of three tracks with 3, 2 and 2 points (longitudes 10.., 20.., 30..).
std::u16string threeTrackFile() {
    const std::string path = testing::TempDir() + "kst_three_tracks.kml";
    FILE* f = std::fopen(path.c_str(), "wb");
    // No track here has just a single point, so each one can become a stage of its own.
    std::fputs("<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
               "<Placemark><LineString><coordinates>10,1,0 11,1,0 12,1,0</coordinates></LineString></Placemark>"
               "<Placemark><LineString><coordinates>20,2,0 21,2,0</coordinates></LineString></Placemark>"
               "<Placemark><LineString><coordinates>30,3,0 31,3,0</coordinates></LineString></Placemark>"
               "</Document></kml>",
               f);
    std::fclose(f);
    return utf8ToUtf16(path);
}

struct StagesCase {
    uint32_t id;
    bool threeTracks;   // else tracks.kml: its last track's only point closes the first
    int severalStages;
    int stagesAfter;
    int pointsAdded;
};

TEST(GpsImport, SeveralTracksIntoTheLastOfTwoStages) {
    // Each case starts from two stages and four waypoints. The Yes adds a stage for the first
    // track. With several stages each further track adds one more, 2 + 1 + 2 = 5; otherwise all
    // tracks share the new one, which gives 3. Command 5011 reaches 5 with either setting, so the
    // setting makes no difference to it. tracks.kml gives one new stage of 3 points even with the
    // setting on.
    const StagesCase cases[] = {
        {7010, true, 1, 5, 7}, {7010, true, 0, 3, 7}, {5011, true, 0, 5, 7}, {5011, true, 1, 5, 7},
        {7010, false, 1, 3, 3},
    };
    for (const StagesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " three tracks " << c.threeTracks << " several stages "
                                        << c.severalStages);
        // thinTo keeps its 2500, far above the points of these files, so none is thinned away and
        // the counts can be exact.
        GpsHarness h;
        twoStages(c.id == 5011);
        programSettings.gpsImportSeveralStages = c.severalStages;
        h.file = c.threeTracks ? threeTrackFile() : fixture("tracks.kml");
        h.answers = {kAnswerYes};   // a new stage for the track
        h.push(c.id);
        EXPECT_TRUE(h.shown(495));
        EXPECT_EQ(trackCount(0), 4 + c.pointsAdded);
        if (c.id == 7010) {
            ASSERT_EQ(projectHeader.stageCount[0], c.stagesAfter);
            // Indexes 0 and 1 existed before. Names count from 1, so index 2 has to be called
            // Stage 3.
            for (int s = 2; s < c.stagesAfter; ++s) {
                const std::u16string name = u"Stage " + utf8ToUtf16(std::to_string(s + 1));
                EXPECT_EQ(std::u16string(projectHeader.stageName[0][s]), name);
            }
            EXPECT_EQ(projectHeader.currentStage[0], c.stagesAfter - 1);
            // After the import the last new stage is current, and so is its first waypoint.
            EXPECT_EQ(currentWaypoint(), currentStageStart());
        } else {
            EXPECT_EQ(projectHeader.easyStageCount, c.stagesAfter);
            EXPECT_EQ(projectHeader.currentEasyStage, c.stagesAfter - 1);
        }
        EXPECT_EQ(undoDepth, 0);
    }
}

// The expected message and whether the chooser may open. fileDialog is false in all three rows,
// because each of these refusals comes before a file is picked.
struct RefusalCase {
    const char* name;
    int stages, current;
    std::vector<int> answers;
    int message;
    bool fileDialog;
};

TEST(GpsImport, RefusalsChangeNothing) {
    // A track can be added to the last stage but not to a middle one: current index 1 of 3 stages
    // brings 496. With 200 stages the Yes to a new one cannot be carried out, and 498 follows.
    const RefusalCase cases[] = {
        {"middle stage", 3, 1, {}, 496, false},
        {"200 stages, Yes", 200, 199, {kAnswerYes}, 498, false},
        {"No to a new stage", 2, 1, {kAnswerNo}, 495, false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        GpsHarness h;
        makeRoute({1, 2, 3, 4});
        projectHeader.stageCount[0] = int16_t(c.stages), projectHeader.currentStage[0] = int16_t(c.current);
        // The route has only four waypoints, so the starts are held at index 3. The loop includes
        // c.stages itself because the starts need a closing entry after the last stage.
        for (int s = 0; s <= c.stages; ++s) projectHeader.stageStart[0][s] = int16_t(std::min(s, 3));
        projectHeader.stageStart[0][c.stages - 1] = 0;   // the last stage holds every point
        h.file = fixture("track.gpx");
        h.answers.assign(c.answers.begin(), c.answers.end());
        recordUndo(4);
        h.push(7010);
        EXPECT_TRUE(h.shown(c.message));
        EXPECT_EQ(h.called("pickFile"), c.fileDialog);
        EXPECT_EQ(trackCount(0), 4);
        EXPECT_EQ(projectHeader.stageCount[0], c.stages);
        // The entry recorded before the push is still the newest: a refusal neither adds to the
        // history nor clears it.
        EXPECT_EQ(h.newestUndoCode(), 4);
    }
}

TEST(GpsImport, UnknownFileAndCancelledOptions) {
    GpsHarness h;
    h.file = fixture("no_such_file.gpx");
    h.push(7010);
    EXPECT_TRUE(h.shown(472));
    EXPECT_EQ(trackCount(0), 0);
    // Now the file is good and the options dialog cancels: the points have to be released and no
    // waypoint may be made.
    h.file = fixture("track.gpx");
    h.thinTo = -1;
    h.push(7010);
    EXPECT_EQ(trackCount(0), 0);
    EXPECT_EQ(gpsPoints, nullptr);
    h.file.clear();
    // The log is emptied because an earlier push may have entered gpsImportOptions, whose absence
    // is checked below.
    h.calls.clear();
    h.push(7010);
    EXPECT_TRUE(h.called("pickFile"));
    EXPECT_FALSE(h.called("gpsImportOptions"));
}

// A file of these bytes, written once per run.
std::u16string tempFile(const char* name, const std::string& bytes) {
    // Binary mode writes the bytes exactly as given, and an existing file of this name is
    // replaced.
    const std::string path = testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return utf8ToUtf16(path);
}

// "Yes" to a new stage, then a file that is refused or a dialog that is
// cancelled: the project header (stages, names, counts), the waypoints and
// the undo history are as before the question; a damaged file is told where
// reading stopped, a file of no track format keeps message 472.
TEST(GpsImport, NoNewStageWhenTheFileIsRefusedOrCancelled) {
    std::string cut;
    {
        FILE* f = std::fopen(utf16ToUtf8(fixture("track.gpx")).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        cut.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
        // Cutting at an attribute leaves the start tag open, so reading has to fail there and can
        // report the line.
        cut.resize(cut.find("lat=\"48.138\""));   // inside the trkpt of line 9
    }
    const std::u16string damaged = tempFile("kst_cut_in_trkpt.gpx", cut);
    const std::u16string text = tempFile("kst_text_named.gpx", "Shopping list\nmilk\n");
    struct Case {
        const char* what;
        uint32_t id;
        std::u16string file;   // empty: the file chooser is cancelled
        int thinTo;            // -1: the options dialog is cancelled
        int message;           // 0: none after the question
        const char16_t* says;  // a part of that message
    };
    const Case cases[] = {
        {"damaged GPX", 7010, damaged, 3, 35, u" 9"},
        {"text named .gpx", 7010, text, 3, 472, u""},
        {"damaged GPX, easy", 5011, damaged, 3, 35, u" 9"},
        {"text named .gpx, easy", 5011, text, 3, 472, u""},
        {"file chooser cancelled", 7010, u"", 3, 0, u""},
        {"options cancelled", 7010, fixture("track.gpx"), -1, 0, u""},
        {"options cancelled, easy", 5011, fixture("track.gpx"), -1, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpsHarness h;
        makeRoute({1, 2, 3, 4});
        projectHeader.easyAssist = c.id == 5011 ? 1 : 0;
        projectHeader.easyStageCount = 1, projectHeader.currentEasyStage = 0;
        projectHeader.easyStageStart[0] = 0, projectHeader.easyStageStart[1] = 3;
        h.file = c.file;
        h.thinTo = c.thinTo;
        h.answers = {kAnswerYes};
        // With two entries, a lost or added one shows in the depth and a replaced one in the
        // newest code.
        recordUndo(4);
        recordUndo(5);
        projectModified = 0;
        // Taken after the setup and right before the push, so any byte that differs later was
        // changed by the command.
        const ProjectHeader before = projectHeader;
        const int32_t depth = undoDepth;
        h.push(c.id);
        EXPECT_TRUE(h.shown(495));
        // The question is one message. A refused file adds a second, a cancelled dialog none.
        ASSERT_EQ(h.messages.size(), c.message ? 2u : 1u);
        if (c.message) {
            // Message 35 is a pattern with %d. The text shown has the line number in that place
            // and so need not equal the raw pattern, which is why the search for the number below
            // checks it instead.
            EXPECT_TRUE(h.shown(c.message) || c.message == 35);
            EXPECT_NE(h.messages.back().find(c.says), std::u16string::npos) << utf16ToUtf8(h.messages.back());
        }
        EXPECT_EQ(std::memcmp(&before, &projectHeader, sizeof before), 0) << "the project header changed";
        EXPECT_EQ(trackCount(0), 4);
        EXPECT_EQ(undoDepth, depth);
        EXPECT_EQ(h.newestUndoCode(), 5);
        EXPECT_EQ(projectModified, 0);
        EXPECT_EQ(gpsPoints, nullptr);
    }
}

// The damaged file's message in every language names the line.
TEST(GpsImport, DamagedFileMessageInEveryLanguage) {
    for (UiLanguage l : {UiLanguage::german, UiLanguage::english, UiLanguage::french, UiLanguage::italian}) {
        // Both texts have to keep their %d in each translation, or the number would be lost from
        // the message.
        for (int id : {35, 40}) {
            const std::u16string t = uiTextIn(l, id);
            EXPECT_NE(t.find(u"%d"), std::u16string::npos) << int(l) << " " << id;
            EXPECT_NE(t, uiTextIn(l, 472));
        }
    }
}

// "Yes" and a good file: the new stage is made with the import, and the
// history is emptied.
TEST(GpsImport, YesAndAGoodFileMakeTheNewStage) {
    for (uint32_t id : {7010u, 5011u}) {
        GpsHarness h;
        makeRoute({1, 2, 3, 4});
        projectHeader.easyAssist = id == 5011 ? 1 : 0;
        projectHeader.easyStageCount = 1, projectHeader.currentEasyStage = 0;
        // One easy stage from waypoint 0 to 3, the end of the route. It is the last stage, so the
        // import can ask about a new one instead of refusing.
        projectHeader.easyStageStart[0] = 0, projectHeader.easyStageStart[1] = 3;
        h.file = fixture("track.gpx");
        h.thinTo = 3;
        h.answers = {kAnswerYes};
        programSettings.gpsImportSeveralStages = 0;   // the file's three tracks as one stage (7010)
        recordUndo(4);
        h.push(id);
        // The question is the only message; a good file adds none.
        EXPECT_EQ(h.messages.size(), 1u);
        if (id == 7010) {
            EXPECT_EQ(projectHeader.stageCount[0], 2);
            EXPECT_EQ(projectHeader.currentStage[0], 1);
            EXPECT_EQ(std::u16string(projectHeader.stageName[0][1]), u"Stage 2");
        } else {
            EXPECT_GE(projectHeader.easyStageCount, 2) << "one stage per track, the first one new";
        }
        // Success is the opposite of the refusals above: the route has grown, and the history is
        // gone rather than kept.
        EXPECT_GT(trackCount(0), 4);
        EXPECT_EQ(undoDepth, 0);
    }
}

TEST(GpsImport, FlatMapClampsToTheBoundsWithOneMessage) {
    GpsHarness h;
    ProjectHeader& p = projectHeader;
    p.flatMapMode = 1;
    // With these bounds set the import may go ahead. The next test leaves them out and gets
    // message 491 instead.
    p.flatMapWest = 0, p.flatMapSouth = 0, p.flatMapEast = 5, p.flatMapNorth = 5;
    h.file = fixture("tracks.kml");
    programSettings.gpsImportSeveralStages = 0;
    h.push(7010);
    int edge = 0;
    // Each comparison adds 0 or 1, so this counts how often the edge message came: once for the
    // whole import, not once per point. All three points stay in the route, since those outside
    // are moved to the edge and not dropped.
    for (const std::u16string& m : h.messages) edge += m == uiText(494);
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(trackCount(0), 3);
    for (const auto& [lon, lat] : routePoints()) {
        EXPECT_GE(lon, 0.0);
        EXPECT_LE(lon, 5.0);
        EXPECT_GE(lat, 0.0);
        EXPECT_LE(lat, 5.0);
    }
}

TEST(GpsImport, FlatMapWithoutGeoreferencingRefusesBeforeAnyQuestion) {
    GpsHarness h;
    projectHeader.flatMapMode = 1;
    h.file = fixture("track.gpx");
    h.push(7010);
    EXPECT_TRUE(h.shown(491));
    EXPECT_EQ(h.messages.size(), 1u);
    EXPECT_FALSE(h.called("pickFile"));
}

// Thinning shows its box: titled "Waypoints are optimised", moving while points
// go, closed before the waypoints are added; none when nothing is thinned.
TEST(GpsImport, ThinningShowsItsProgressBox) {
    static std::u16string title;
    static std::vector<float> shownPercents;
    // 3 lies below the file's five points and makes the import thin them; 2500 lies above and
    // leaves nothing to do.
    for (int thinTo : {3, 2500}) {
        SCOPED_TRACE(thinTo);
        GpsHarness h;
        title.clear(), shownPercents.clear();
        // Starts from a copy of the services in place and replaces three entries, so the others
        // stay as they are.
        MessageBoxServices boxes = messageBoxServices();
        boxes.openProgressBox = [](const char16_t* t, int) {
            PushHarness::self()->log("openProgressBox");
            title = t;
            return 0;
        };
        boxes.updateProgressBox = [](double percent) {
            shownPercents.push_back(float(percent));
            return 0;
        };
        boxes.closeProgressBox = [](int) { PushHarness::self()->log("closeProgressBox"); };
        setMessageBoxServices(boxes);
        h.file = fixture("track.gpx");   // five points
        h.thinTo = thinTo;
        h.push(7010);
        // A target of five or more removes no point, so no box may open and the checks below do
        // not apply.
        if (thinTo >= 5) {
            EXPECT_FALSE(h.called("openProgressBox"));
            EXPECT_TRUE(shownPercents.empty());
            continue;
        }
        EXPECT_EQ(title, std::u16string(uiText(903)));
        // Going from five points to three removes two. After the first of them 1 of 2 is done, 50
        // %, and that is the only value passed on.
        EXPECT_EQ(shownPercents, std::vector<float>{50.0f});   // two rounds: 0 % is not shown again
        // Positions in the call log give the order: box opened, box closed, waypoints added.
        const int open = h.indexOf("openProgressBox"), close = h.indexOf("closeProgressBox");
        ASSERT_GE(open, 0);
        EXPECT_GT(close, open);
        EXPECT_EQ(h.count("closeProgressBox"), 1);
        EXPECT_GT(h.indexOf("addWaypointList"), close);
    }
}

TEST(GpsImport, TrackPointCountsOfATable) {
    GpsPoint points[6] = {};
    // Tracks start at 0, 2 and 5. From 0 the count takes points 0 and 1 plus point 2, 3 in all;
    // from 3 it takes points 3, 4 and 5, again 3. Index 6 is the end of the table and gives 0.
    // With a last argument of 1 instead of 3 the start marks do not end the count, and all six
    // points are taken.
    points[0].segmentStart = points[2].segmentStart = points[5].segmentStart = 1;
    EXPECT_EQ(gpsTrackPointCount(points, 6, 0, 3), 3);   // closed by the next track's first point
    EXPECT_EQ(gpsTrackPointCount(points, 6, 3, 3), 3);
    EXPECT_EQ(gpsTrackPointCount(points, 6, 6, 3), 0);
    EXPECT_EQ(gpsTrackPointCount(points, 6, 0, 1), 6);
}

}  // namespace
