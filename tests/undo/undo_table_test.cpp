// One pass over the whole code table: record, change the saved bytes, undo,
// and the project tables are byte-identical to what they were before.
#include "undo_fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Words an undo sets on purpose: the element panel pages and the key-picture flag.
void maskPageWords(std::vector<uint8_t>& s) {
    for (int off : {162, 164, 166, 168, 170, 3708}) s[size_t(off)] = s[size_t(off) + 1] = 0;
}

// Codes whose restore also rebuilds derived state that the fixture does not
// hold in its rebuilt form; each is covered by its own test.
const std::set<int> kDerivedState = {
    7,    // copies key 0's sun time into the start and arrival times as well
    11, 12, 16, 17, 18, 19, 20,   // add or remove camera keys, points, stages
    46, 50, 51, 56, 57,           // reload objects, take route-line slots
    139, 141, 218, 219,           // add or remove free elements
    332,                          // resets pauses at the route ends
    // Re-apply movement and fade presets or rebuild scene objects, which
    // write derived fields (radius, display name, preset fields).
    43, 44, 47, 48, 68, 70, 117, 118, 140, 204, 251,
};

}  // namespace

TEST(UndoTable, EveryCodeRoundTripsItsBytes) {
    int count = 0;
    const UndoCodeDesc* table = undoCodeTable(&count);
    installUndoFakes();
    int checked = 0;
    for (int i = 0; i < count; ++i) {
        const UndoCodeDesc& d = table[i];
        if (kDerivedState.count(d.code) || d.code == 248) continue;
        buildUndoFixture();
        // Derived state as the editor keeps it: the easy stages applied.
        projectHeader.easyAssist = 1;
        applyEasyStagesToRoute();
        std::vector<uint8_t> before = snapshotProject();
        recordUndo(d.code);
        ASSERT_EQ(undoDepth, 1) << "code " << d.code;
        flipUndoFields(d.code);
        undoStep();
        std::vector<uint8_t> after = snapshotProject();
        maskPageWords(before);
        maskPageWords(after);
        size_t diff = 0;
        while (diff < before.size() && diff < after.size() && before[diff] == after[diff]) ++diff;
        EXPECT_TRUE(before == after) << "code " << d.code << " differs at snapshot byte " << diff;
        EXPECT_EQ(undoDepth, 0);
        ++checked;
    }
    EXPECT_GT(checked, 280);
}

TEST(UndoTable, CoversTheDocumentedCodes) {
    // Codes with no saving step: these edits cannot be undone.
    for (int code : {25, 26, 27, 32, 33, 34, 35, 169, 170, 176, 211, 212, 0, -1, 333, 337})
        EXPECT_EQ(findUndoCode(code), nullptr) << code;
    int count = 0;
    undoCodeTable(&count);
    EXPECT_EQ(count, 332 - 12 + 3);   // and the three route-line size codes after 333
    for (int code : {kUndoLineSize, kUndoLineBodyWidth, kUndoLineBodyHeight}) EXPECT_NE(findUndoCode(code), nullptr);
    for (int code = 1; code <= 332; ++code) {
        const bool none = code == 25 || code == 26 || code == 27 || (code >= 32 && code <= 35) ||
                          code == 169 || code == 170 || code == 176 || code == 211 || code == 212;
        if (!none) {
            EXPECT_NE(findUndoCode(code), nullptr) << code;
        }
    }
}
