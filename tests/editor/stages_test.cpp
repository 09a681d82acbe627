// Stage editing: splitting and joining named stages, the stage choice's
// entries, appending and removing easy-assist stages, and projects whose
// counts do not fit (nothing changes).
#include "editor/stages.h"

#include "editor/route_objects.h"
#include "project/project.h"
#include "scene_edit_fakes.h"
#include "tests/project/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace scene_edit_test;

namespace {

// Zeroing the whole entry first ends the name and leaves no tail of a longer earlier one. The copy
// has no bounds check, so the name must be shorter than the array to keep a terminating zero.
void setName(int r, int j, const std::u16string& name) {
    std::fill(std::begin(projectHeader.stageName[r][j]), std::end(projectHeader.stageName[r][j]), u'\0');
    std::copy(name.begin(), name.end(), projectHeader.stageName[r][j]);
}
std::u16string nameOf(int r, int j) { return projectHeader.stageName[r][j]; }

// Route 2 with `points` waypoints and stages starting at `starts` (the route's last waypoint closes them).
void routeWithStages(int points, const std::vector<int>& starts, const std::vector<std::u16string>& names,
                     const std::vector<int>& durations) {
    // The caller passes starts, names and durations of equal length, because one index runs
    // through all three below.
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < points; ++i) p.push_back({i * 0.5, 45.0});
    startRoute(2, p);
    ProjectHeader& h = projectHeader;
    h.stageCount[2] = int16_t(starts.size());
    // A stage ends where the next one starts, so n stages need n + 1 starts; the loop therefore
    // includes kMaxStages itself. With 7 waypoints and starts {0, 2, 4}, entry 3 and all later
    // ones hold 6, which closes the third stage.
    for (int i = 0; i <= kMaxStages; ++i) h.stageStart[2][i] = int16_t(points - 1);
    for (size_t i = 0; i < starts.size(); ++i) {
        h.stageStart[2][i] = int16_t(starts[i]);
        setName(2, int(i), names[i]);
        h.stageDuration[2][i] = int16_t(durations[i]);
    }
}

class StagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFakeServices();
        resetProjectForTest(25.0);
        installFakeGlobe();
    }
    // The route objects are deleted while the fake services are still installed; after that, empty
    // service tables replace them so that nothing carries over into another test.
    void TearDown() override {
        deleteAllRouteObjects();
        setSceneEditServices(SceneEditServices{});
        setGlobeViewServices(GlobeViewServices{});
    }
};

// The current stage 1 covers waypoints 2 to 4 and is split at waypoint 3. The new stage goes in at
// index 2, and the old third stage moves to index 3. Its name changes only if it was the default
// for its old position: "Stage 3" becomes "Stage 4", while "Harbour" stays.
TEST_F(StagesTest, SplittingAStageRenumbersDefaultNamesOnly) {
    struct Case {
        std::u16string third;
        std::u16string thirdAfter;
    } const cases[] = {{u"Stage 3", u"Stage 4"}, {u"Harbour", u"Harbour"}};
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, not once per case, so each case starts again from a
        // new project and globe. The checks for exactly one call below depend on it.
        resetProjectForTest(25.0);
        installFakeGlobe();
        routeWithStages(7, {0, 2, 4}, {u"Stage 1", u"Stage 2", c.third}, {100, 200, 300});
        projectHeader.currentStage[2] = 1;
        projectHeader.currentPoint[2] = 3;
        insertStageBoundary();
        const ProjectHeader& h = projectHeader;
        EXPECT_EQ(h.stageCount[2], 4);
        EXPECT_EQ(h.currentStage[2], 2);
        EXPECT_EQ(nameOf(2, 0), u"Stage 1");
        EXPECT_EQ(nameOf(2, 1), u"Stage 2");
        EXPECT_EQ(nameOf(2, 2), u"Stage 3");
        EXPECT_EQ(nameOf(2, 3), c.thirdAfter);
        // Four stages have five starts; the last, 6, is the route's final waypoint and must
        // survive the shift.
        const int starts[] = {0, 2, 3, 4, 6};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(h.stageStart[2][i], starts[i]) << i;
        // Both halves keep the full 200 of the stage that was split. The duration is copied, not
        // shared out, so the sum grows from 600 to 800.
        const int durations[] = {100, 200, 200, 300};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(h.stageDuration[2][i], durations[i]) << i;
        ASSERT_FALSE(globe().stageChoices.empty());
        EXPECT_EQ(globe().stageChoices.back().first, 4);
        // A separator follows each name, the last one included.
        EXPECT_EQ(globe().stageChoices.back().second, u"Stage 1|Stage 2|Stage 3|" + c.thirdAfter + u"|");
        EXPECT_EQ(globe().count("generateCameraTrack"), 1);
        EXPECT_EQ(projectModified, 1);
        deleteAllRouteObjects();
    }
}

TEST_F(StagesTest, SplittingAtABoundaryOrTheLastWaypointChangesNothing) {
    routeWithStages(7, {0, 2, 4}, {u"Stage 1", u"Stage 2", u"Stage 3"}, {100, 200, 300});
    for (int point : {2, 6, 0}) {
        // Pairs each waypoint with a stage that contains it: 6 with stage 2 (4 to 6), 2 with stage
        // 1 (2 to 4), 0 with stage 0. The refusal then comes from the waypoint being a boundary,
        // not from a mismatch with the current stage.
        projectHeader.currentStage[2] = point == 6 ? 2 : point == 2 ? 1 : 0;
        projectHeader.currentPoint[2] = point;
        auto before = std::make_unique<ProjectHeader>(projectHeader);
        insertStageBoundary();
        // Comparing the whole header byte by byte also catches a stray write to a field that has
        // nothing to do with stages.
        EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0) << point;
    }
    // A current waypoint outside the current stage: splitting there would break the order of the starts.
    projectHeader.currentStage[2] = 0;
    // Waypoint 5 lies in stage 2 while stage 0 is current. Inserting it after stage 0 would give
    // the starts 0, 5, 2, 4.
    projectHeader.currentPoint[2] = 5;
    auto before = std::make_unique<ProjectHeader>(projectHeader);
    insertStageBoundary();
    EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0);
}

TEST_F(StagesTest, With199StagesASplitStillWorksButMovedStagesKeepTheirNames) {
    std::vector<int> starts;
    std::vector<std::u16string> names;
    std::vector<int> durations;
    for (int i = 0; i < 199; ++i) {
        // Starts two apart leave one inner waypoint, the only place where such a stage can be
        // split. The last stage starts at 396 and runs to waypoint 399.
        starts.push_back(2 * i);
        const std::string n = "Stage " + std::to_string(i + 1);
        names.push_back(std::u16string(n.begin(), n.end()));
        durations.push_back(10 + i);
    }
    routeWithStages(400, starts, names, durations);
    projectHeader.currentStage[2] = 5;
    // Stage 5 covers waypoints 10 to 12, so 11 is its inner one.
    projectHeader.currentPoint[2] = 11;
    insertStageBoundary();
    EXPECT_EQ(projectHeader.stageCount[2], 200);
    EXPECT_EQ(nameOf(2, 6), u"Stage 7") << "the new stage";
    // The old index 6 moves to 7 without being renumbered, so two neighbours are now called "Stage
    // 7". Names are therefore not unique and can't serve to identify a stage.
    EXPECT_EQ(nameOf(2, 7), u"Stage 7") << "a moved stage keeps its name";
    EXPECT_EQ(nameOf(2, 199), u"Stage 199");
    EXPECT_EQ(projectHeader.stageStart[2][6], 11);
    // With 200 stages the closing start sits at index 200, so the table needs one entry more than
    // there are stages.
    EXPECT_EQ(projectHeader.stageStart[2][200], 399);
    // Full: nothing more.
    projectHeader.currentPoint[2] = 13;
    auto before = std::make_unique<ProjectHeader>(projectHeader);
    insertStageBoundary();
    EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0);
}

// A stage joins the one after it; the last stage, which has none, joins the one before. Of the two
// names the later one survives in the first case (A and B give "B", 100 + 200 = 300), and the
// earlier one in the second (B and "Stage 3" give "B", 200 + 300 = 500).
TEST_F(StagesTest, JoiningStagesSumsDurationsAndRenumbersDefaultNames) {
    struct Case {
        int current;
        std::u16string names[2];
        int durations[2];
        int currentAfter;
        int starts[3];
    } const cases[] = {
        {0, {u"B", u"Stage 2"}, {300, 300}, 0, {0, 4, 6}},
        {2, {u"A", u"B"}, {100, 500}, 1, {0, 2, 6}},
    };
    for (const Case& c : cases) {
        resetProjectForTest(25.0);
        installFakeGlobe();
        routeWithStages(7, {0, 2, 4}, {u"A", u"B", u"Stage 3"}, {100, 200, 300});
        // Joining shifts the later entries down and frees the last one. The odd value 7 shows
        // whether that entry is really refilled with the default duration.
        projectHeader.stageDuration[2][199] = 7;
        projectHeader.currentStage[2] = int16_t(c.current);
        projectHeader.currentPoint[2] = 3;
        removeStageBoundary();
        const ProjectHeader& h = projectHeader;
        EXPECT_EQ(h.stageCount[2], 2);
        // When the last stage was current, its index no longer exists after the join, so the
        // selection follows the joined stage from 2 to 1.
        EXPECT_EQ(h.currentStage[2], c.currentAfter);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(nameOf(2, i), c.names[i]) << i;
            EXPECT_EQ(h.stageDuration[2][i], c.durations[i]) << i;
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(h.stageStart[2][i], c.starts[i]) << i;
        EXPECT_EQ(h.stageDuration[2][199], 250) << "10 seconds at 25 frames per second";
        EXPECT_EQ(globe().count("drawRouteLine"), 1);
        EXPECT_EQ(globe().count("redrawTimelineBar"), 1);
        deleteAllRouteObjects();
    }
}

TEST_F(StagesTest, ASeparatorTypedIntoAStageNameStaysInItsEntry) {
    routeWithStages(7, {0, 2, 4}, {u"A|B", u"Stage 2", u"C"}, {100, 200, 300});
    projectHeader.currentStage[2] = 1;
    projectHeader.currentPoint[2] = 3;
    insertStageBoundary();
    ASSERT_FALSE(globe().stageChoices.empty());
    const std::u16string& joined = globe().stageChoices.back().second;
    // The split makes four stages and so four separators. A fifth would mean that the one inside
    // "A|B" got through and would show as an extra entry.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), u'|'), 4);
    EXPECT_EQ(nameOf(2, 0), u"A|B") << "the stored name is kept";
}

// Easy assist: route 0 with `points` waypoints in stages starting at `starts`.
void easyRoute(int points, const std::vector<int>& starts) {
    projectHeader.easyAssist = 1;
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < points; ++i) p.push_back({i * 0.5, 45.0});
    startRoute(0, p);
    ProjectHeader& h = projectHeader;
    h.easyStageCount = int16_t(starts.size());
    // As with ordinary stages, unused starts point at the last waypoint: with 6 waypoints and
    // starts {0, 3}, entry 2 is 5 and closes the second stage.
    for (int i = 0; i <= kMaxEasyStages; ++i) h.easyStageStart[i] = int16_t(points - 1);
    for (size_t i = 0; i < starts.size(); ++i) h.easyStageStart[i] = int16_t(starts[i]);
    // Makes the last stage current, which removeLastEasyStage requires before it changes anything.
    h.currentEasyStage = int16_t(starts.size() - 1);
}

// The last stage runs from waypoint 3 to 5. The appended one starts at 5, the route's last
// waypoint, so the record at 3 is the source and the record at 5 receives the copy.
TEST_F(StagesTest, AppendingAnEasyStageCopiesTheLastOneWithAFreshLine) {
    easyRoute(6, {0, 3});
    ProjectHeader& h = projectHeader;
    allocRouteLineSlot();   // slot 0: the route's default line
    // A slot above 0 gives the source stage a line of its own, apart from the default line.
    const int slot = allocRouteLineSlot();
    ASSERT_GT(slot, 0);
    h.colour1[slot] = 0xFF123456;
    h.bodyGroup[slot].width = 777;
    trackRecord(0, 3)->routeLineSlot = uint16_t(slot);
    trackRecord(0, 3)->lineSize = 640;
    h.easyLineShown[1] = 1, h.easyStageDuration[1] = 321, h.easyTransport[1] = 7, h.easyEase[1] = 1;
    h.easyMotionMode[1] = 1;
    trackRecord(0, 3)->headObject.colour = 0xFF00FF00;
    appendEasyStage();
    EXPECT_EQ(h.easyStageCount, 3);
    EXPECT_EQ(h.currentEasyStage, 2);
    EXPECT_EQ(h.currentPoint[0], 5);
    EXPECT_EQ(fakeOf(0)->selected, 5);
    EXPECT_EQ(h.easyStageDuration[2], 321);
    EXPECT_EQ(h.easyTransport[2], 7);
    EXPECT_EQ(h.easyEase[2], 1);
    const WaypointRecord* s = trackRecord(0, 5);
    ASSERT_NE(s, nullptr);
    const int fresh = s->routeLineSlot;
    // The two stages must not share a slot, or restyling one line would change the other. The
    // colour and width are copied into the new slot instead.
    EXPECT_NE(fresh, slot);
    EXPECT_GT(fresh, 0);
    EXPECT_EQ(h.lineSlotInUse[fresh], 1);
    EXPECT_EQ(h.colour1[fresh], 0xFF123456u);
    EXPECT_EQ(h.bodyGroup[fresh].width, 777);
    EXPECT_EQ(s->lineSize, 640);
    EXPECT_EQ(s->headObjectKind, 1);
    EXPECT_EQ(s->headObject.colour, 0xFF00FF00u);
    // Head object nodes are indexed by waypoint, not by stage, hence 5.
    EXPECT_NE(headObjectNodes[5], nullptr);
    EXPECT_EQ(s->headOption904, 1234.5);
    EXPECT_EQ(trackSlots[0].channels[kChHeadSize].keys[5].value, 100.0);
    EXPECT_EQ(globe().stageLists.back(), std::make_tuple(5000, 3, 2));
    EXPECT_EQ(globe().count("startCameraFlight"), 1);
}

TEST_F(StagesTest, WithAllLineSlotsTakenTheNewStageKeepsTheDefaultLine) {
    easyRoute(6, {0, 3});
    ProjectHeader& h = projectHeader;
    // Takes slots until a negative result says that none is left.
    while (allocRouteLineSlot() >= 0) {
    }
    h.easyLineShown[1] = 1;
    // A slot other than 0 on the source shows that the 0 expected below is a fallback and not a
    // copied value.
    trackRecord(0, 3)->routeLineSlot = 4;
    globe().loadFailures = 1;
    h.easyMotionMode[1] = 1;
    appendEasyStage();
    EXPECT_EQ(h.easyStageCount, 3);
    EXPECT_EQ(trackRecord(0, 5)->routeLineSlot, 0);
    // The source stage had its line shown, but without a slot of its own the new stage has this
    // switched off.
    EXPECT_EQ(h.easyLineShown[2], 0);
    EXPECT_EQ(trackRecord(0, 5)->headObjectKind, 4) << "the model did not load";
    EXPECT_EQ(headObjectNodes[5], nullptr);
}

// The last stage covers waypoints 5 to 7. Waypoint 5 also ends the stage before it, so only 6 and
// 7 are deleted and six waypoints remain.
TEST_F(StagesTest, RemovingTheLastEasyStageDeletesItsWaypoints) {
    easyRoute(8, {0, 3, 5});
    ProjectHeader& h = projectHeader;
    allocRouteLineSlot();   // slot 0: the route's default line
    const int slot = allocRouteLineSlot();
    // Waypoint 5 itself survives, so its line slot has to be released separately from the deletion
    // of waypoints.
    trackRecord(0, 5)->routeLineSlot = uint16_t(slot);
    h.easyLineShown[2] = 1, h.easyEase[2] = 1, h.easyStageDuration[2] = 999;
    removeLastEasyStage();
    EXPECT_EQ(h.easyStageCount, 2);
    EXPECT_EQ(h.currentEasyStage, 1);
    EXPECT_EQ(trackCount(0), 6);
    EXPECT_EQ(fakeOf(0)->points.size(), 6u);
    EXPECT_EQ(h.currentPoint[0], 5);
    EXPECT_EQ(h.lineSlotInUse[slot], 0) << "its line slot is freed";
    // The removed stage's entries return to their defaults, so a later stage at this index doesn't
    // inherit them; 250 is 10 seconds at 25 frames per second.
    EXPECT_EQ(h.easyStageDuration[2], 250);
    EXPECT_EQ(h.easyEase[2], 0);
    EXPECT_EQ(h.easyLineShown[2], 1);
    // Only the last stage goes.
    h.currentEasyStage = 0;
    // Two stages remain and the first is current, so the call must be refused.
    auto before = std::make_unique<ProjectHeader>(projectHeader);
    removeLastEasyStage();
    EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0);
}

TEST_F(StagesTest, RemovingTheOnlyEasyStageEmptiesTheProject) {
    // A second route, a free object and a frame other than 0 show that the whole project is
    // emptied, not just route 0.
    startRoute(5, {{1, 1}, {2, 2}});
    easyRoute(4, {0});
    projectHeader.currentSlot = 0;
    freeObjectRecords[3].objectKind = 7;
    FreeObjectSceneNodes[3] = newFakeObject();
    currentFrame = 40;
    removeLastEasyStage();
    for (int r = 0; r < kRouteCount; ++r) {
        EXPECT_EQ(routeObjects[r], nullptr);
        EXPECT_EQ(projectHeader.routeInUse[r], 0);
        EXPECT_EQ(trackCount(r), 0);
    }
    EXPECT_EQ(trackRecord(0, 0), nullptr);
    EXPECT_EQ(freeObjectRecords[3].objectKind, 0);
    EXPECT_EQ(currentFrame, 0);
    EXPECT_EQ(projectHeader.easyStageStart[0], 0);
    // The first start is 0 even in an empty project, while -1 marks a start that isn't set.
    EXPECT_EQ(projectHeader.easyStageStart[1], -1);
}

TEST_F(StagesTest, CountsThatDoNotFitChangeNothing) {
    // ops: the operations that read the crafted field (1 split, 2 join, 4 easy append, 8 easy remove).
    struct Case {
        const char* name;
        int ops;
        void (*craft)(ProjectHeader&);
    } const cases[] = {
        {"no stages", 3, [](ProjectHeader& h) { h.stageCount[2] = 0; }},
        {"too many stages", 3, [](ProjectHeader& h) { h.stageCount[2] = 201; }},
        {"negative count", 3, [](ProjectHeader& h) { h.stageCount[2] = -7; }},
        {"current stage beyond", 3, [](ProjectHeader& h) { h.currentStage[2] = 500; }},
        {"negative current stage", 3, [](ProjectHeader& h) { h.currentStage[2] = -1; }},
        {"starts beyond the route", 3, [](ProjectHeader& h) { h.stageStart[2][2] = 3000; }},
        {"starts backwards", 3, [](ProjectHeader& h) { h.stageStart[2][1] = 5, h.stageStart[2][2] = 1; }},
        {"current route beyond", 15, [](ProjectHeader& h) { h.currentSlot = 77; }},
        {"easy count beyond", 12, [](ProjectHeader& h) { h.easyStageCount = 51; }},
        {"easy count zero", 12, [](ProjectHeader& h) { h.easyStageCount = 0; }},
        {"easy current beyond", 8, [](ProjectHeader& h) { h.currentEasyStage = 300; }},
        {"easy starts beyond", 12, [](ProjectHeader& h) { h.easyStageStart[1] = 32000; }},
    };
    // The order must match the bits of ops: entry o runs when bit 1 << o is set.
    void (*const operations[])() = {insertStageBoundary, removeStageBoundary, appendEasyStage,
                                    removeLastEasyStage};
    for (const Case& c : cases) {
        for (int o = 0; o < 4; ++o) {
            // For example, 12 is 4 + 8, so entries 0 and 1 are skipped and both easy-assist
            // operations run.
            if (!(c.ops & (1 << o))) continue;
            resetProjectForTest(25.0);
            installFakeGlobe();
            routeWithStages(7, {0, 2, 4}, {u"A", u"B", u"C"}, {100, 200, 300});
            ProjectHeader& h = projectHeader;
            h.easyStageCount = 2, h.currentEasyStage = 1, h.easyStageStart[0] = 0, h.easyStageStart[1] = 3;
            h.easyStageStart[2] = 6;
            h.currentStage[2] = 1;
            h.currentPoint[2] = 3;
            projectHeader.currentSlot = 2;
            // Applied last, to an otherwise consistent project, so that the crafted field is the
            // one thing out of range. The snapshot follows it and so includes the bad value, which
            // must also stay as it is.
            c.craft(h);
            auto before = std::make_unique<ProjectHeader>(projectHeader);
            operations[o]();
            EXPECT_EQ(std::memcmp(before.get(), &projectHeader, sizeof projectHeader), 0) << c.name << " " << o;
            EXPECT_EQ(trackCount(2), 7) << c.name;
            deleteAllRouteObjects();
        }
    }
}

}  // namespace

namespace {

// After the shell changed the stages itself, the choices are rebuilt from the
// project as it stands; a current stage outside the list shows its nearest entry.
TEST_F(StagesTest, ChoicesRebuiltFromTheStagesAsTheyStand) {
    // Three stages allow 0 to 2, so 7 shows entry 2 and -3 shows entry 0.
    struct Case {
        int current, shown;
    } const cases[] = {{1, 1}, {2, 2}, {7, 2}, {-3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        routeWithStages(7, {0, 2, 4}, {u"Coast", u"Stage 2", u"Hills"}, {100, 200, 300});
        projectHeader.currentSlot = 2;
        projectHeader.currentStage[2] = int16_t(c.current);
        // Clearing both logs makes the checks below count this one rebuild and not calls made
        // while the route was set up.
        globe().stageChoices.clear();
        globe().calls.clear();
        rebuildCurrentStageChoice();
        ASSERT_EQ(globe().stageChoices.size(), 1u);
        EXPECT_EQ(globe().stageChoices.back().first, 3);
        EXPECT_EQ(globe().stageChoices.back().second, u"Coast|Stage 2|Hills|");
        EXPECT_EQ(globe().count("rebuildStageChoice(7000," + std::to_string(c.shown) + ")"), 1);
        deleteAllRouteObjects();
    }
    // Without a current route nothing is rebuilt.
    globe().stageChoices.clear();
    // Routes run from 0 to kRouteCount - 1, so this value stands for no current route. It stays
    // set for the easy-assist cases below, whose list is rebuilt all the same.
    projectHeader.currentSlot = kRouteCount;
    rebuildCurrentStageChoice();
    EXPECT_TRUE(globe().stageChoices.empty());

    // The list has at least one entry, even for a count of 0, and at most kMaxEasyStages, as for
    // 80. The shown entry is limited to that list: current 5 of 3 gives 2, and 60 gives the last
    // entry.
    struct EasyCase {
        int count, current, entries, shown;
    } const easy[] = {{3, 1, 3, 1}, {3, 5, 3, 2}, {0, 0, 1, 0}, {80, 60, kMaxEasyStages, kMaxEasyStages - 1}};
    for (const EasyCase& e : easy) {
        SCOPED_TRACE(e.count);
        projectHeader.easyStageCount = int16_t(e.count);
        projectHeader.currentEasyStage = int16_t(e.current);
        globe().stageLists.clear();
        rebuildEasyStageList();
        ASSERT_EQ(globe().stageLists.size(), 1u);
        EXPECT_EQ(globe().stageLists.back(), std::make_tuple(5000, e.entries, e.shown));
    }
}

}  // namespace
