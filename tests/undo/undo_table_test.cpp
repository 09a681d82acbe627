// One pass over the whole code table: record, change the saved bytes, undo,
// and the project tables are byte-identical to what they were before.
#include "undo_fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The live bytes of one field in the fixture's current selection (an oracle
// written independently of the history's own resolver).
uint8_t* fieldBytes(const UndoCodeDesc& d, const UndoField& f) {
    ProjectHeader& h = projectHeader;
    auto* hb = reinterpret_cast<uint8_t*>(&h);
    const int slot = d.element == UndoElement::CameraKey ? kCameraSlot : h.currentSlot;
    const int point = h.currentPoint[slot];
    auto* rec = reinterpret_cast<uint8_t*>(trackRecord(slot, point));
    const int start = h.easyStageStart[h.currentEasyStage];
    WaypointRecord* ss = trackRecord(h.currentSlot, start);
    int style = 0;
    if (d.style == UndoStyleOf::Current) style = h.currentFontStyle;
    if (d.style == UndoStyleOf::PointText) style = trackRecord(slot, point)->textFontStyle;
    if (d.style == UndoStyleOf::FreeText) style = freeTextRecords[h.currentFreeText].fontStyle;
    Key& key = trackSlots[slot].channels[f.offset % kKeyChannelCount].keys[point];
    switch (f.source) {
    case UndoSource::Header: return hb + f.offset;
    case UndoSource::Point: return rec + f.offset;
    case UndoSource::CameraKey0: return reinterpret_cast<uint8_t*>(trackRecord(kCameraSlot, 0)) + f.offset;
    case UndoSource::StageStart: return reinterpret_cast<uint8_t*>(ss) + f.offset;
    case UndoSource::SlotColour:
        return reinterpret_cast<uint8_t*>(f.offset == 0 ? &h.colour1[ss->routeLineSlot] : &h.colour2[ss->routeLineSlot]);
    case UndoSource::KeyValue: return reinterpret_cast<uint8_t*>(&key.value);
    case UndoSource::KeyKind: return reinterpret_cast<uint8_t*>(&key.kind);
    case UndoSource::Keys: return reinterpret_cast<uint8_t*>(&key);
    case UndoSource::FreeObject: return reinterpret_cast<uint8_t*>(&freeObjectRecords[h.currentFreeObject]) + f.offset;
    case UndoSource::FreeText: return reinterpret_cast<uint8_t*>(&freeTextRecords[h.currentFreeText]) + f.offset;
    case UndoSource::Style: return reinterpret_cast<uint8_t*>(&h.fontStyles[style]) + f.offset;
    case UndoSource::EasyStage: return hb + f.offset + h.currentEasyStage;
    case UndoSource::EasyDuration: return hb + f.offset + 2 * h.currentEasyStage;
    case UndoSource::RouteStageDuration:
        return reinterpret_cast<uint8_t*>(&h.stageDuration[h.currentSlot][h.currentStage[h.currentSlot]]);
    }
    return nullptr;
}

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
        for (int f = 0; f < kUndoMaxFields && d.fields[f].width; ++f) {
            const UndoField& field = d.fields[f];
            uint8_t* p = fieldBytes(d, field);
            const bool keys = field.source == UndoSource::Keys;
            for (int c = 0; c < (keys ? field.width : 1); ++c, p += sizeof(KeyChannel))
                for (size_t b = 0; b < (keys ? sizeof(Key) : field.width); ++b) p[b] ^= 0xA5;
        }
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
    for (int code : {25, 26, 27, 28, 32, 33, 34, 35, 169, 170, 176, 211, 212, 0, -1, 334})
        EXPECT_EQ(findUndoCode(code), nullptr) << code;
    int count = 0;
    undoCodeTable(&count);
    EXPECT_EQ(count, 332 - 13);
    for (int code = 1; code <= 332; ++code) {
        const bool none = code == 25 || code == 26 || code == 27 || code == 28 || (code >= 32 && code <= 35) ||
                          code == 169 || code == 170 || code == 176 || code == 211 || code == 212;
        if (!none) EXPECT_NE(findUndoCode(code), nullptr) << code;
    }
}
