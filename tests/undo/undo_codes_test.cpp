// The codes whose undo does more than copy bytes back: each is recorded, the
// edit made as the editor makes it, undone, and then the saved bytes are back
// and the work after the restore (scene objects, route-line slots, stages,
// refreshes) is what the code prescribes.
#include "undo_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Object numbers in the checks follow from this index: the fixture gives waypoint 2 the stopover
// object 2 and the head object 8 + 2 % 8 = 10.
constexpr int kPoint = 2;  // the fixture's current waypoint of route 0

// Looks the record up on each call, so a check does not rely on a pointer taken before the undo.
WaypointRecord* current() { return trackRecord(0, kPoint); }
// Stage 0 matches the fixture, which makes slot 0 and easy stage 0 current; the codes that save
// stage start fields resolve to this same record.
WaypointRecord* stageStartRecord() { return trackRecord(0, projectHeader.easyStageStart[0]); }
// Returns a reference so that an edit can plant a fake object in the node. The node arrays are
// indexed by slot times kMaxTrackPoints plus point, which for route 0 is just the point.
KST::Object*& stageStartHead() { return headObjectNodes[projectHeader.easyStageStart[0]]; }
// Views the pool record embedded at a byte offset of the waypoint: the checks use 60 for the
// stopover object and 916 for the head object.
const PoolObjectRecord& poolAt(const WaypointRecord& w, int offset) {
    return *reinterpret_cast<const PoolObjectRecord*>(reinterpret_cast<const uint8_t*>(&w) + offset);
}

// A call is written to one of the two logs, so a check has to ask the right one. Destroying a
// scene object lands in the project log, because the undo fakes pass that service through; loading
// and creating land in the undo log.
struct Logs {
    UndoLog* undo;
    ServiceLog* project;
};

// The steps are plain function pointers, so the lambdas capture nothing and work on the global
// project state. A null edit and an empty one differ: null flips the saved bytes, while an empty
// lambda leaves them alone and tests only the action after the restore.
struct CodeCase {
    int code;
    const char* what;
    // Switches the header flag on and applies the easy stages before arrange runs, so arrange can
    // already use the stage start.
    bool easyAssist;
    void (*arrange)();              // the state before the edit
    void (*edit)();                 // the edit after recording; null flips every saved byte
    void (*check)(const Logs& l);   // after the undo
};

// A code appears twice where its undo takes different branches, such as easy assist off and on, or
// an object switched off and on. The position in this table becomes part of the test name, so a
// case inserted in the middle renames those after it.
const CodeCase kCases[] = {
    {7, "static camera: key 0's sun time is also the start and arrival time", false, nullptr, nullptr,
     [](const Logs& l) {
         // The fixture leaves key 1 selected, so key 0 is addressed by number and not through the
         // current key.
         const WaypointRecord* k0 = trackRecord(kCameraSlot, 0);
         const ProjectHeader& h = projectHeader;
         EXPECT_EQ(h.routeDayMinute, k0->dayMinute);
         EXPECT_EQ(h.cameraDayMinute, k0->dayMinute);
         EXPECT_EQ(h.routeDayOfYear, k0->dayOfYear);
         EXPECT_EQ(h.cameraDayOfYear, k0->dayOfYear);
         EXPECT_EQ(h.routeDateYear, k0->year);
         EXPECT_EQ(h.cameraDateYear, k0->year);
         int16_t stale = 0;
         // The flag is read by byte offset; memcpy avoids a misaligned or wrongly typed access.
         std::memcpy(&stale, reinterpret_cast<const uint8_t*>(&projectHeader) + 3708, 2);
         EXPECT_EQ(stale, 1) << "key pictures stale";
         // Refreshes are checked with at least one call, since repeating them is harmless here;
         // actions that change the project are counted exactly.
         EXPECT_GE(l.undo->count("updatePointNavigationButtons"), 1);
         EXPECT_GE(l.project->count("regenerateCameraTrack"), 1);
         EXPECT_GE(l.undo->count("refreshCameraKeyStrip(1)"), 1);
     }},
    {16, "first waypoint created: slot freed, control point and route removed", false,
     [] { current()->routeLineSlot = uint16_t(allocRouteLineSlot()); }, [] {},
     [](const Logs& l) {
         EXPECT_EQ(projectHeader.lineSlotInUse[current()->routeLineSlot], 0);
         EXPECT_EQ(l.project->count("removeControlPoint(2)"), 1);
         EXPECT_EQ(l.project->count("deleteCurrentRouteObject"), 1);
         EXPECT_EQ(l.undo->count("removeLastEasyStage"), 0);
         EXPECT_EQ(l.project->count("setSelectedPointIndex(0)"), 1);
     }},
    {16, "first waypoint created in easy assist: the easy stage goes", true,
     [] { current()->routeLineSlot = uint16_t(allocRouteLineSlot()); }, [] {},
     [](const Logs& l) {
         EXPECT_EQ(projectHeader.lineSlotInUse[current()->routeLineSlot], 0);
         EXPECT_EQ(l.project->count("removeControlPoint(2)"), 1);
         // Easy assist swaps one call for the other: the stage removal is expected once and the
         // route deletion not at all, the reverse of the case above.
         EXPECT_EQ(l.undo->count("removeLastEasyStage"), 1);
         EXPECT_EQ(l.project->count("deleteCurrentRouteObject"), 0);
         EXPECT_EQ(l.project->count("setSelectedPointIndex(0)"), 1);
     }},
    {17, "stage added: its boundary is removed", false, nullptr, [] {},
     [](const Logs& l) {
         // Codes 17 and 18 each run in both modes; the zero count proves that the other mode's
         // service was left alone.
         EXPECT_EQ(l.undo->count("removeStageBoundary"), 1);
         EXPECT_EQ(l.undo->count("removeLastEasyStage"), 0);
     }},
    {17, "easy stage added: the last easy stage is removed", true, nullptr, [] {},
     [](const Logs& l) {
         EXPECT_EQ(l.undo->count("removeLastEasyStage"), 1);
         EXPECT_EQ(l.undo->count("removeStageBoundary"), 0);
     }},
    {18, "stage removed: a boundary is inserted", false, nullptr, [] {},
     [](const Logs& l) {
         EXPECT_EQ(l.undo->count("insertStageBoundary"), 1);
         EXPECT_EQ(l.undo->count("appendEasyStage"), 0);
     }},
    {18, "easy stage removed: an easy stage is appended", true, nullptr, [] {},
     [](const Logs& l) {
         EXPECT_EQ(l.undo->count("appendEasyStage"), 1);
         EXPECT_EQ(l.undo->count("insertStageBoundary"), 0);
     }},
    {43, "easy text switched off: the text comes back with the presets and the font view", true,
     [] {
         current()->hasText = 1;
         // The 2 is planted in the header and expected in the waypoint's textOrientation
         // afterwards, so the undo has to carry the easy setting over to the record.
         projectHeader.easyTextOrientation = 2;
     },
     [] {
         // Flip first, then clear: flipping turns a byte of 1 into 0xA4, which is still nonzero,
         // so the flag must be set by hand to mean off.
         flipUndoFields(43);
         current()->hasText = 0;
     },
     [](const Logs& l) {
         EXPECT_EQ(l.undo->count("createText(1)"), 1);
         // Created objects are numbered from 16, and a null node gives -1, so this fails for an
         // empty node as well as for one of the fixture's waypoint objects, 0 to 15.
         EXPECT_GE(fakeIndex(textNodes[kPoint]), 16);
         EXPECT_EQ(current()->textOrientation, 2);
         EXPECT_EQ(undoEditorChoices.lastTextMovementPreset, current()->textOption2145);
         EXPECT_EQ(undoEditorChoices.lastTextOrientation, current()->textOption2146);
         EXPECT_EQ(undoEditorChoices.lastTextFadePreset, current()->textOption2147);
     }},
    {43, "easy text switched on: the new text object goes", true, [] { current()->hasText = 0; },
     [] {
         current()->hasText = 1;
         // Numbers 30 to 34 are used by no fixture object, so a destroy entry with such a number
         // can only mean the object planted by the edit.
         textNodes[kPoint] = fakeObject(30);
     },
     [](const Logs& l) {
         EXPECT_EQ(l.project->count("destroySceneObject(30)"), 1);
         EXPECT_EQ(textNodes[kPoint], nullptr);
         // Without an argument the text is a prefix, so a creation with either argument value
         // would be counted.
         EXPECT_EQ(l.undo->count("createText"), 0);
     }},
    {44, "text movement preset: the three presets follow the waypoint", true, nullptr, nullptr,
     [](const Logs&) {
         EXPECT_EQ(undoEditorChoices.lastTextMovementPreset, current()->textOption2145);
         EXPECT_EQ(undoEditorChoices.lastTextOrientation, current()->textOption2146);
         EXPECT_EQ(undoEditorChoices.lastTextFadePreset, current()->textOption2147);
     }},
    {46, "stopover object switched off: the model is loaded again, its radius kept", true,
     [] { current()->stopoverObjectKind = 1; },
     [] {
         flipUndoFields(46);
         current()->stopoverObjectKind = 0;
         // Destroyed before the node is cleared, while the pointer is still known. The logs are
         // emptied after the edit, so this call does not count in the check.
         globeObjectServices().destroySceneObject(stopoverObjectNodes[kPoint]);
         stopoverObjectNodes[kPoint] = nullptr;
     },
     [](const Logs& l) {
         EXPECT_EQ(l.undo->count("loadPoolObject"), 1);
         EXPECT_EQ(l.undo->count("clearLoadErrorSuppression"), 2);
         EXPECT_GE(fakeIndex(stopoverObjectNodes[kPoint]), 16);
         // A raw byte comparison: the editor's last choice must be an exact copy of the pool
         // record at byte 60 of the waypoint.
         EXPECT_EQ(std::memcmp(&undoEditorChoices.lastStopoverObjectChoice, &poolAt(*current(), 60),
                               sizeof(PoolObjectRecord)), 0);
         EXPECT_EQ(undoEditorChoices.lastPictureMovementPreset, current()->stopoverOption54);
         EXPECT_EQ(undoEditorChoices.lastPictureFadePreset, current()->stopoverOption55);
     }},
    {46, "stopover object switched on: the new object goes", true, [] { current()->stopoverObjectKind = 0; },
     [] {
         current()->stopoverObjectKind = 1;
         stopoverObjectNodes[kPoint] = fakeObject(31);
     },
     [](const Logs& l) {
         EXPECT_EQ(l.project->count("destroySceneObject(31)"), 1);
         EXPECT_EQ(stopoverObjectNodes[kPoint], nullptr);
         EXPECT_EQ(l.undo->count("loadPoolObject"), 0);
     }},
    {47, "stopover object chosen: the old model comes back", true, [] { current()->stopoverObjectKind = 1; },
     [] {
         // Unlike the code 46 cases, the object kind is not set by hand, because here a model
         // replaces a model and the object stays switched on.
         flipUndoFields(47);
         stopoverObjectNodes[kPoint] = fakeObject(31);
     },
     [](const Logs& l) {
         EXPECT_EQ(l.project->count("destroySceneObject(31)"), 1);
         EXPECT_EQ(l.undo->count("loadPoolObject"), 1);
         EXPECT_GE(fakeIndex(stopoverObjectNodes[kPoint]), 16);
         EXPECT_EQ(std::memcmp(&undoEditorChoices.lastStopoverObjectChoice, &poolAt(*current(), 60),
                               sizeof(PoolObjectRecord)), 0);
     }},
    {48, "picture movement preset: both picture presets follow the waypoint", true, nullptr, nullptr,
     [](const Logs&) {
         EXPECT_EQ(undoEditorChoices.lastPictureMovementPreset, current()->stopoverOption54);
         EXPECT_EQ(undoEditorChoices.lastPictureFadePreset, current()->stopoverOption55);
     }},
    {50, "transport switched off: the stage start's head model comes back", true,
     [] {
         // Mode 1 with head kind 1 stands for a stage that shows a transport model, mode 0 with
         // head kind 4 for one without; the two code 50 cases go between these pairs in opposite
         // directions.
         projectHeader.easyMotionMode[0] = 1;
         stageStartRecord()->headObjectKind = 1;
     },
     [] {
         flipUndoFields(50);
         projectHeader.easyMotionMode[0] = 0;
         stageStartRecord()->headObjectKind = 4;
         // The node gets an object of its own so that the check can see it destroyed before the
         // restored model takes its place.
         stageStartHead() = fakeObject(32);
     },
     [](const Logs& l) {
         EXPECT_EQ(projectHeader.easyMotionMode[0], 1);
         EXPECT_EQ(stageStartRecord()->headObjectKind, 1);
         EXPECT_EQ(l.project->count("destroySceneObject(32)"), 1);
         EXPECT_EQ(l.undo->count("loadPoolObject"), 1);
         EXPECT_GE(fakeIndex(stageStartHead()), 16);
         const int start = projectHeader.easyStageStart[0];
         const KeyChannel* ch = trackSlots[0].channels;
         // The fixture fills channels from 2 up with c * 100 + i, so 200 or more; a size of 100
         // and rotations of 0 do not come from that fill.
         EXPECT_EQ(ch[kChHeadSize].keys[start].value, 100.0);
         for (int c = kChHeadRotation; c <= kChHeadRotZ; ++c) EXPECT_EQ(ch[c].keys[start].value, 0.0) << c;
         EXPECT_EQ(std::memcmp(&undoEditorChoices.lastHeadObjectChoice, &poolAt(*stageStartRecord(), 916),
                               sizeof(PoolObjectRecord)), 0);
         EXPECT_EQ(projectHeader.currentPoint[0], kPoint) << "the route's own waypoint is current again";
     }},
    {50, "transport switched on: the head model goes", true,
     [] {
         projectHeader.easyMotionMode[0] = 0;
         stageStartRecord()->headObjectKind = 4;
     },
     [] {
         projectHeader.easyMotionMode[0] = 1;
         stageStartRecord()->headObjectKind = 1;
         stageStartHead() = fakeObject(32);
     },
     [](const Logs& l) {
         EXPECT_EQ(stageStartRecord()->headObjectKind, 4);
         EXPECT_EQ(l.project->count("destroySceneObject(32)"), 1);
         EXPECT_EQ(l.undo->count("loadPoolObject"), 0);
         // Kind 4 has no model, so the node has to end empty and not hold the destroyed object 32.
         EXPECT_EQ(stageStartHead(), nullptr);
         EXPECT_EQ(projectHeader.currentPoint[0], kPoint);
     }},
    {51, "transport object chosen: the old head model comes back", true, nullptr,
     [] {
         flipUndoFields(51);
         stageStartHead() = fakeObject(32);
     },
     [](const Logs& l) {
         EXPECT_EQ(l.project->count("destroySceneObject(32)"), 1);
         EXPECT_EQ(l.undo->count("loadPoolObject"), 1);
         EXPECT_GE(fakeIndex(stageStartHead()), 16);
         EXPECT_EQ(projectHeader.currentPoint[0], kPoint);
     }},
    {56, "route line switched off: a new slot with the old colours", true,
     [] {
         projectHeader.easyLineShown[0] = 1;
         const int slot = allocRouteLineSlot();
         stageStartRecord()->routeLineSlot = uint16_t(slot);
         // The two colours differ, so a restore that swapped them would be noticed.
         projectHeader.colour1[slot] = 0x112233;
         projectHeader.colour2[slot] = 0x445566;
     },
     [] {
         projectHeader.easyLineShown[0] = 0;
         // The slot is freed before the number is cleared, since the record holds the number. In
         // the other order slot 0, the route's own line, would be freed.
         freeRouteLineSlot(stageStartRecord()->routeLineSlot);
         stageStartRecord()->routeLineSlot = 0;
     },
     [](const Logs& l) {
         // The slot number is read from the record and not compared with the old one: the undo may
         // allocate another slot, as long as it is in use and has the old colours.
         const int slot = stageStartRecord()->routeLineSlot;
         EXPECT_EQ(projectHeader.easyLineShown[0], 1);
         EXPECT_EQ(projectHeader.lineSlotInUse[slot], 1);
         EXPECT_EQ(projectHeader.colour1[slot], 0x112233u);
         EXPECT_EQ(projectHeader.colour2[slot], 0x445566u);
         EXPECT_GE(l.project->count("invalidateRouteGeometry"), 1);
     }},
    {56, "route line switched on: its slot is freed", true,
     [] {
         projectHeader.easyLineShown[0] = 0;
         projectHeader.lineSlotInUse[0] = 1;  // slot 0 is the route's own line
         stageStartRecord()->routeLineSlot = 0;
     },
     [] {
         projectHeader.easyLineShown[0] = 1;
         stageStartRecord()->routeLineSlot = uint16_t(allocRouteLineSlot());
     },
     [](const Logs& l) {
         EXPECT_EQ(projectHeader.easyLineShown[0], 0);
         EXPECT_EQ(stageStartRecord()->routeLineSlot, 0);
         int inUse = 0;
         // Slot 0 is left out because arrange marked it in use; a nonzero sum means that the slot
         // allocated by the edit was not given back.
         for (int s = 1; s < kRouteLineSlotCount; ++s) inUse += projectHeader.lineSlotInUse[s] != 0;
         EXPECT_EQ(inUse, 0);
         EXPECT_GE(l.project->count("invalidateRouteGeometry"), 1);
     }},
    {57, "line shape: the stage start's preset and the slot's colours come back", true,
     [] {
         const int slot = allocRouteLineSlot();
         stageStartRecord()->routeLineSlot = uint16_t(slot);
         projectHeader.easyTransport[0] = 3;
         projectHeader.colour1[slot] = 0x0A0B0C;
         projectHeader.colour2[slot] = 0x0D0E0F;
     },
     nullptr,
     [](const Logs&) {
         EXPECT_EQ(projectHeader.easyTransport[0], 3);
         // The 3 was planted only in the header's easyTransport, so the waypoint at the stage
         // start has to be brought in line with it.
         EXPECT_EQ(stageStartRecord()->transportCategory, 3);
         EXPECT_EQ(projectHeader.colour1[stageStartRecord()->routeLineSlot], 0x0A0B0Cu);
         EXPECT_EQ(projectHeader.colour2[stageStartRecord()->routeLineSlot], 0x0D0E0Fu);
     }},
    {70, "stopover model chosen: the old model is loaded with its radius", false,
     [] { current()->stopoverObjectKind = 1; },
     [] {
         flipUndoFields(70);
         stopoverObjectNodes[kPoint] = fakeObject(33);
     },
     [](const Logs& l) {
         EXPECT_EQ(l.project->count("destroySceneObject(33)"), 1);
         EXPECT_EQ(l.undo->count("loadPoolObject"), 1);
         EXPECT_EQ(l.undo->count("clearLoadErrorSuppression"), 2);
         EXPECT_GE(fakeIndex(stopoverObjectNodes[kPoint]), 16);
         // The boundingRadius fake returns 7.5 for every object, so this value shows that the
         // radius was taken from the newly loaded model.
         EXPECT_EQ(current()->stopoverValue352, 7.5) << "the fake model's radius";
         EXPECT_EQ(l.undo->count("reportUndoFailure"), 0);
     }},
    {204, "point text switched off: a new text object", false, [] { current()->hasText = 1; },
     [] {
         flipUndoFields(204);
         current()->hasText = 0;
     },
     [](const Logs& l) {
         EXPECT_EQ(l.undo->count("createText(1)"), 1);
         EXPECT_GE(fakeIndex(textNodes[kPoint]), 16);
     }},
    {204, "point text switched on: the text object goes", false, [] { current()->hasText = 0; },
     [] {
         current()->hasText = 1;
         textNodes[kPoint] = fakeObject(34);
     },
     [](const Logs& l) {
         EXPECT_EQ(l.project->count("destroySceneObject(34)"), 1);
         EXPECT_EQ(textNodes[kPoint], nullptr);
     }},
    {251, "free text position: the scene text is rebuilt on the globe and made current", false,
     [] {
         int16_t notStatic = 0;
         // The record is filled with pseudo-random bytes, so the word at byte 12 is cleared to fix
         // which way the undo goes. Record 1 is the fixture's current free text.
         std::memcpy(reinterpret_cast<uint8_t*>(&freeTextRecords[1]) + 12, &notStatic, 2);
     },
     nullptr,
     [](const Logs& l) {
         // Free text i has scene object 50 + i in the fixture, so 51 is the old object of text 1.
         EXPECT_EQ(l.project->count("destroySceneObject(51)"), 1);
         // The fakes log a null object as -1: the old text has to stop being current and
         // highlighted as well as being destroyed.
         EXPECT_EQ(l.undo->count("setCurrentObject(-1)"), 1);
         EXPECT_EQ(l.undo->count("setHighlightedObject(-1)"), 1);
         EXPECT_EQ(l.undo->count("createText(1)"), 1);
         // The number of the new object is taken from the node and then built into the expected
         // log entries, so the three calls must concern the object that was stored.
         const int t = fakeIndex(FreeTextSceneNodes[1]);
         EXPECT_GE(t, 16);
         EXPECT_EQ(l.undo->count("addObject(" + std::to_string(t) + ")"), 1);
         EXPECT_EQ(l.undo->count("setCurrentObject(" + std::to_string(t) + ")"), 1);
         EXPECT_EQ(l.undo->count("setHighlightedObject(" + std::to_string(t) + ")"), 1);
     }},
    {332, "whole waypoint: record, keys and scene objects come back", false,
     [] {
         // With stopover kind 0 and head kind 4 the restored waypoint has no models, so both old
         // objects go and both nodes end null.
         current()->stopoverObjectKind = 0;
         current()->headObjectKind = 4;
         current()->curvePoint = 1;
         // Derived times and legs at their fixed point, as the editor keeps them.
         for (int pass = 0; pass < 3; ++pass) {
             // If these values still moved, a recalculation after the restore would change saved
             // bytes and the comparison with the first snapshot would fail.
             recalculateAllTracks();
             applyRouteStages();
         }
     },
     nullptr,
     [](const Logs& l) {
         const KeyChannel* ch = trackSlots[0].channels;
         EXPECT_EQ(ch[kChLongitude].keys[kPoint].kind, 1) << "angular point";
         EXPECT_EQ(ch[kChLatitude].keys[kPoint].kind, 1);
         EXPECT_EQ(l.project->count("destroySceneObject(2)"), 1) << "old stopover object";
         EXPECT_EQ(l.project->count("destroySceneObject(10)"), 1) << "old head object";
         EXPECT_EQ(stopoverObjectNodes[kPoint], nullptr);
         EXPECT_EQ(headObjectNodes[kPoint], nullptr);
     }},
};

// GoogleTest finds this through the namespace of CodeCase and uses it in failure messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << "code " << c.code << ": " << c.what; }

// The first byte where two snapshots differ (their size when equal).
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Stops at the end of the shorter snapshot: {1, 2, 3} against {1, 9, 3} gives 1, and {1, 2}
    // against {1, 2, 3} gives 2.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

class UndoCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(UndoCodes, RestoresTheSavedBytesAndRunsItsAction) {
    const CodeCase& c = GetParam();
    // Has to come before installFakeServices below, because installing the undo fakes replaces the
    // project fakes too.
    Logs logs{&installUndoFakes(), nullptr};
    buildUndoFixture();
    if (c.easyAssist) {
        projectHeader.easyAssist = 1;
        applyEasyStagesToRoute();
    }
    if (c.arrange) c.arrange();
    logs.project = &installFakeServices();  // a fresh project log; the undo fakes stay
    // Taken after arrange and before recording, so a change made by the recording itself would
    // also show up in the final comparison.
    const std::vector<uint8_t> before = undoFieldSnapshot(c.code);
    recordUndo(c.code);
    ASSERT_EQ(undoDepth, 1) << c.what;
    if (c.edit) c.edit();
    else flipUndoFields(c.code);
    // Calls made while recording or editing must not count, since the checks expect exact numbers
    // for the undo alone.
    logs.undo->calls.clear();
    logs.project->calls.clear();
    undoStep();
    EXPECT_EQ(undoDepth, 0);
    // The fields are located afresh, so those reached through the current point or a line slot are
    // read where they lie after the undo.
    const std::vector<uint8_t> after = undoFieldSnapshot(c.code);
    EXPECT_TRUE(after == before) << c.what << ": saved bytes differ from byte " << firstDifference(before, after);
    c.check(logs);
}

INSTANTIATE_TEST_SUITE_P(Codes, UndoCodes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CodeCase>& info) {
                             // Names must be unique and made of letters, digits and underscores.
                             // The index separates cases that share a code: the two for code 16
                             // become code16_1 and code16_2.
                             return "code" + std::to_string(info.param.code) + "_" + std::to_string(info.index);
                         });

TEST(UndoCodesFailure, AStopoverModelThatNoLongerLoadsLeavesTheSlotEmptyAndIsReported) {
    UndoLog& log = installUndoFakes();
    buildUndoFixture();
    current()->stopoverObjectKind = 1;
    recordUndo(70);
    flipUndoFields(70);
    // Set only now, so the failure hits the load during the undo; the fake then logs the call and
    // returns null.
    log.loadFails = true;
    undoStep();
    // The fixture had put object 2 here, so a null node shows that the old object was let go even
    // though nothing replaced it.
    EXPECT_EQ(stopoverObjectNodes[kPoint], nullptr);
    EXPECT_EQ(log.count("reportUndoFailure(70)"), 1);
    EXPECT_EQ(current()->stopoverObjectKind, 1) << "the waypoint keeps its object settings";
}

TEST(UndoCodesFailure, AnEasyTextThatCannotBeMadeAgainIsOffAndKeepsItsEffects) {
    UndoLog& log = installUndoFakes();
    buildUndoFixture();
    projectHeader.easyAssist = 1;
    applyEasyStagesToRoute();
    current()->hasText = 1;
    current()->textOption2145 = 2;  // a movement preset that would rewrite the effect words
    recordUndo(43);
    current()->hasText = 0;
    // Copied after the edit, so the comparison below covers exactly what the undo does to the
    // effect words.
    const std::vector<int16_t> effects(current()->effects, current()->effects + kFxCount);
    log.loadFails = true;
    undoStep();
    // The saved value was 1, but without a text object the flag must not stay on; restored bytes
    // and final state differ on purpose, so this is no row of the table.
    EXPECT_EQ(current()->hasText, 0);
    EXPECT_EQ(textNodes[kPoint], nullptr);
    EXPECT_TRUE(std::equal(effects.begin(), effects.end(), current()->effects)) << "no preset applied";
}

// The undo is expected to set the departure pause to 0 at the first waypoint and the arrival pause
// to 0 at the last, so the bytes differ from the saved ones and the table's comparison would not
// fit. Point 0 ends with 0 and 50, point 4 with 40 and 0.
TEST(UndoCodesEnds, AWholeWaypointAtARouteEndGetsItsPauseReset) {
    struct End {
        int point;
    } ends[] = {{0}, {4}};
    for (const End& e : ends) {
        installUndoFakes();
        buildUndoFixture();
        // Code 332 works on the current waypoint, so the end must be made current before
        // recording.
        projectHeader.currentPoint[0] = e.point;
        WaypointRecord* w = trackRecord(0, e.point);
        w->stopoverObjectKind = 0;
        w->headObjectKind = 4;
        w->departurePause = 40;
        w->arrivalPause = 50;
        recordUndo(332);
        flipUndoFields(332);
        undoStep();
        w = trackRecord(0, e.point);
        EXPECT_EQ(w->departurePause, e.point == 0 ? 0 : 40) << e.point;
        EXPECT_EQ(w->arrivalPause, e.point == 4 ? 0 : 50) << e.point;
    }
}

}  // namespace
