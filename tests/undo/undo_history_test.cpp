// The history: merging, the 1,000-step limit, code 333, page words, text
// steps and the checks a restore makes before it writes.
#include "undo_fakes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override {
        log = &installUndoFakes();
        buildUndoFixture();
    }
    UndoLog* log = nullptr;
};
}  // namespace

TEST_F(UndoHistory, KnobDragIsOneStepAndUndoGivesTheValueBeforeIt) {
    projectHeader.waveHeight = 10;
    for (int v = 11; v <= 15; ++v) {
        recordUndo(278);
        projectHeader.waveHeight = int16_t(v);
    }
    EXPECT_EQ(undoDepth, 1);
    undoStep();
    EXPECT_EQ(projectHeader.waveHeight, 10);
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(log->calls.back(), "undoButton(1)");
}

TEST_F(UndoHistory, SameCodeMergesOnlyForTheSameElement) {
    struct Case {
        int code;
        void (*between)();   // what changes between the two calls
        int steps;
    };
    const Case cases[] = {
        {23, [] {}, 1},                                            // stay of one waypoint twice
        {23, [] { projectHeader.currentPoint[0] = 3; }, 2},        // then of another waypoint
        {143, [] { projectHeader.currentFreeObject = 3; }, 2},     // size of two free objects
        {223, [] {}, 1},
        {223, [] { projectHeader.currentFreeText = 2; }, 2},
        {88, [] {}, 2},                                            // a switch records every click
        {261, [] {}, 1},
        // Font size of a free text whose style changed in between: two styles, two steps.
        {261, [] { freeTextRecords[projectHeader.currentFreeText].fontStyle = 4; }, 2},
        {257, [] { trackRecord(0, 2)->textFontStyle = 4; }, 2},
        {66, [] { projectHeader.currentEasyStage = 1; }, 2},
    };
    for (const Case& c : cases) {
        buildUndoFixture();
        projectHeader.easyStageCount = 2;
        recordUndo(c.code);
        c.between();
        recordUndo(c.code);
        EXPECT_EQ(undoDepth, c.steps) << "code " << c.code;
    }
    buildUndoFixture();
    recordUndo(72);
    recordUndo(73);
    EXPECT_EQ(undoDepth, 2) << "two codes, same waypoint";
}

TEST_F(UndoHistory, HoldsAThousandStepsAndDropsTheOldestOnlyForARealStep) {
    projectHeader.lightColour = 0;
    for (int i = 0; i < 1001; ++i) {
        recordUndo(265);   // records every call
        projectHeader.lightColour = uint32_t(i + 1);
    }
    EXPECT_EQ(undoDepth, 1000);
    EXPECT_EQ(undoRecords[0].savedInt, 1) << "the first step was dropped";
    // A call that merges records nothing, so nothing is dropped either.
    recordUndo(278);
    recordUndo(278);
    EXPECT_EQ(undoDepth, 1000);
    EXPECT_EQ(undoRecords[0].savedInt, 2);
    recordUndo(25);   // no saving step
    EXPECT_EQ(undoDepth, 1000);
    for (int i = 0; i < 1000; ++i) undoStep();
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(projectHeader.lightColour, 2u);
    EXPECT_EQ(log->calls.back(), "undoButton(1)");
}

TEST_F(UndoHistory, Code333EmptiesTheHistoryAndUndoThenChangesNothing) {
    recordUndo(265);
    recordUndo(266);
    projectModified = 0;
    recordUndo(333);
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(projectModified, 1);
    EXPECT_EQ(log->calls.back(), "undoButton(1)");
    projectModified = 0;
    const std::vector<uint8_t> before = snapshotProject();
    undoStep();
    EXPECT_EQ(projectModified, 0);
    EXPECT_TRUE(before == snapshotProject());
}

TEST_F(UndoHistory, UndoShowsTheTabAndPageOfTheEdit) {
    projectHeader.sidePanelTab = 1;
    projectHeader.sidePanelPages[0] = 2;   // Route page
    recordUndo(23);
    projectHeader.sidePanelTab = 4;
    projectHeader.sidePanelPages[0] = 0;
    projectHeader.sidePanelPages[1] = 3;
    undoStep();
    EXPECT_EQ(projectHeader.sidePanelTab, 1);
    EXPECT_EQ(projectHeader.sidePanelPages[0], 2);
    EXPECT_EQ(projectHeader.sidePanelPages[1], 3) << "other page words stay";
}

TEST_F(UndoHistory, UndoMakesTheElementCurrentAndShowsItsPanelPage) {
    const double x = trackSlots[0].channels[kChHeadRotX].keys[2].value;
    recordUndo(129);   // head object rotation X of waypoint 2
    trackSlots[0].channels[kChHeadRotX].keys[2].value = -1.0;
    const int32_t kind = trackSlots[0].channels[kChHeadRotX].keys[2].kind;
    projectHeader.currentPoint[0] = 4;
    undoStep();
    EXPECT_EQ(projectHeader.currentPoint[0], 2);
    EXPECT_EQ(trackSlots[0].channels[kChHeadRotX].keys[2].value, x);
    EXPECT_EQ(trackSlots[0].channels[kChHeadRotX].keys[2].kind, kind);
    EXPECT_EQ(projectHeader.sidePanelPages[5], 1) << "head object panel on View";
}

TEST_F(UndoHistory, GlobalObjectSizeComesBackExactly) {
    projectHeader.globalSizes[0] = 100;
    recordUndo(289);
    projectHeader.globalSizes[0] = 150;
    undoStep();
    EXPECT_EQ(projectHeader.globalSizes[0], 100);
}

TEST_F(UndoHistory, TextStepKeepsTheLineFromBeforeTheEdit) {
    WaypointRecord* w = trackRecord(0, 2);
    std::memset(w->textLines, 0, sizeof w->textLines);
    w->textLines[0][0] = u'A';
    textNodes[2] = fakeObject(30);
    // The field edits line 2 in place; the start text holds the old line.
    w->textLines[2][0] = u'x';
    recordTextUndo(0, 2, u"");
    w->textLines[2][1] = u'y';
    recordTextUndo(0, 2, u"x");
    EXPECT_EQ(undoDepth, 2);
    undoStep();
    undoStep();
    EXPECT_EQ(w->textLines[0][0], u'A');
    EXPECT_EQ(w->textLines[2][0], u'\0');
    EXPECT_EQ(log->count("setText(30)"), 2);
    // Free text: its own lines, and the free text becomes current again.
    char16_t line[41] = u"old";
    std::memcpy(reinterpret_cast<uint8_t*>(&freeTextRecords[1]) + 64 + 82, line, sizeof line);
    recordTextUndo(1, 1, u"old");
    std::memcpy(reinterpret_cast<uint8_t*>(&freeTextRecords[1]) + 64 + 82, u"new", 8);
    projectHeader.currentFreeText = 3;
    undoStep();
    EXPECT_EQ(projectHeader.currentFreeText, 1);
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&freeTextRecords[1]) + 64 + 82, line, sizeof line), 0);
    recordUndo(248);
    EXPECT_EQ(undoDepth, 0) << "free-text lines are recorded through recordTextUndo only";
}

TEST_F(UndoHistory, RestoreOfAVanishedElementWritesNothing) {
    projectHeader.currentFreeObject = 4;
    recordUndo(143);
    projectHeader.freeObjectCount = 3;   // object 4 is gone
    const std::vector<uint8_t> before = snapshotProject();
    undoStep();
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(log->count("reportUndoFailure(143)"), 1);
    EXPECT_EQ(projectHeader.currentFreeObject, 4);
    std::vector<uint8_t> after = snapshotProject();
    EXPECT_TRUE(before == after);
    // A waypoint step whose waypoint is gone, and an index outside its table.
    projectHeader.currentPoint[0] = 4;
    recordUndo(72);
    deleteWaypoint(4);
    undoStep();
    EXPECT_EQ(log->count("reportUndoFailure(72)"), 1);
    recordUndo(23);
    undoRecords[undoDepth - 1].routeIndex = 12;
    undoStep();
    EXPECT_EQ(log->count("reportUndoFailure(23)"), 1);
}
