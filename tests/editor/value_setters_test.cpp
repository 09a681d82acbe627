// The value setters: every row at its minimum, maximum and a middle value
// writes exactly its field, records its undo step, shows and reads back the
// stored value; the members with several writes; the mends.
#include "editor/value_setters.h"

#include "editor/preview.h"

#include "editor/scene_edit_services.h"
#include "files/ui_text.h"
#include "project/globe_view.h"
#include "project/project.h"
#include "undo/undo_fakes.h"
#include "undo/undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Knob ids of the scene, waypoint, head-object, route-line, stage and easy-assist settings.
const std::set<int32_t> kGoldenKnobs = {
    250, 253, 256, 669, 679, 673, 676, 4516, 4519, 2701, 2704, 4513, 4500, 4503, 4506, 4509, 683, 686, 689, 692,
    8004, 8007, 8010, 862, 865, 868, 367,
    505, 509, 513, 649, 617, 620, 623, 626, 629, 632, 635, 851, 855, 3402, 3408, 3410, 3421, 3424, 3431, 3434,
    3441, 3444, 2511, 2611, 2615, 2505, 7004, 5003, 5205, 5600, 5610, 5613, 5603,
    522, 526, 529, 532, 536, 539, 542, 801, 808, 805, 3202, 3208, 3210, 3221, 3224, 3231, 3234, 3241, 3244,
    565, 568, 571, 574, 577, 580, 555, 562, 559, 3302, 3308, 3310, 3321, 3324, 3331, 3334, 3341, 3344, 4364,
    904, 907, 910, 913, 916, 919, 922, 933, 940, 937, 3002, 3008, 3010, 3021, 3024, 3031, 3034, 3041, 3044,
    961, 964, 967, 983, 986, 989, 971, 977, 974, 3102, 3108, 3110, 3121, 3124, 3131, 3134, 3141, 3144, 4164,
    321, 324, 327, 330, 333, 336, 357, 348, 351, 354, 339, 342, 345, 753, 229, 222,
};

// Collects what the setters send out through their services. A lastField of -1 means that no text
// was shown since the last reset, which the tests for refused edits rely on.
struct Observed {
    int remember[int(RememberOp::Count)] = {};
    int refreshes = 0;
    int32_t lastField = -1;
    std::u16string lastText;
    std::vector<std::pair<int, int>> dof;
    std::vector<std::pair<int32_t, int32_t>> knobs;
    std::vector<std::vector<double>> poses;
    int generated = 0;
};
// What the camera track generator leaves: keys or none.
int generatedKeys = 3;
// Global so that the capture-free lambdas used as service hooks can reach it.
Observed obs;

// Call this after installUndoFakes: the undo and project services are copied from those in force
// and changed in one entry each, while the setter, scene edit and globe view services are replaced
// whole. The counters start again from zero.
void installObservers() {
    obs = Observed{};
    ValueSetterServices s{};
    s.remember[int(RememberOp::Waypoint)] = [] { ++obs.remember[int(RememberOp::Waypoint)]; };
    s.remember[int(RememberOp::StopoverObject)] = [] { ++obs.remember[int(RememberOp::StopoverObject)]; };
    s.remember[int(RememberOp::FreeObject)] = [] { ++obs.remember[int(RememberOp::FreeObject)]; };
    s.remember[int(RememberOp::StopoverText)] = [] { ++obs.remember[int(RememberOp::StopoverText)]; };
    s.remember[int(RememberOp::FreeText)] = [] { ++obs.remember[int(RememberOp::FreeText)]; };
    s.refresh = [] { ++obs.refreshes; };
    s.valueShown = [](int32_t id, const char16_t* t) {
        obs.lastField = id;
        obs.lastText = t;
    };
    s.knobSetBack = [](int32_t id, int32_t v) { obs.knobs.push_back({id, v}); };
    setValueSetterServices(s);
    UndoServices undo = undoServices();   // the undo fakes' other entries kept
    undo.setDof = [](int which, int v) { obs.dof.push_back({which, v}); };
    setUndoServices(undo);
    setSceneEditServices(SceneEditServices{});
    ProjectServices project = projectServices();
    project.regenerateCameraTrack = [] {
        ++obs.generated;
        // Stands in for the generator by setting the key count of every camera channel. With
        // generatedKeys at 0 the camera track looks empty afterwards, which is how a test provokes
        // a failed generation.
        for (KeyChannel& ch : trackSlots[kCameraSlot].channels) ch.count = generatedKeys;
    };
    setProjectServices(project);
    GlobeViewServices view{};
    // Copies the six numbers, so the pose can still be checked after the call has returned. Index
    // 2 is the one later compared with the camera range.
    view.setCameraViewpoint = [](const double pose[6], int) { obs.poses.push_back(std::vector<double>(pose, pose + 6)); };
    setGlobeViewServices(view);
}

// The regions a setter may touch, for byte comparison.
struct Region {
    const uint8_t* at;
    size_t size;
};
// The pointers lead into the live data, and the number of regions follows trackCount(0) and the
// channel count. A setter that writes outside these blocks goes unnoticed by the byte comparison,
// so a new target needs its block added here.
std::vector<Region> regions() {
    std::vector<Region> r;
    r.push_back({reinterpret_cast<const uint8_t*>(&projectHeader), sizeof projectHeader});
    for (int i = 0; i < trackCount(0); ++i) r.push_back({reinterpret_cast<const uint8_t*>(trackRecord(0, i)), sizeof(WaypointRecord)});
    for (const KeyChannel& ch : trackSlots[0].channels)
        r.push_back({reinterpret_cast<const uint8_t*>(ch.keys), sizeof(Key) * size_t(trackCount(0))});
    r.push_back({reinterpret_cast<const uint8_t*>(freeObjectRecords), sizeof(FreeObjectRecord) * 5});
    r.push_back({reinterpret_cast<const uint8_t*>(freeTextRecords), sizeof(FreeTextRecord) * 4});
    return r;
}
// Copies the bytes in the order of regions(), so byte i of block g in a snapshot belongs to
// address regions()[g].at + i. Two snapshots can be compared directly as long as the number of
// waypoints stays the same.
std::vector<std::vector<uint8_t>> snapshot() {
    std::vector<std::vector<uint8_t>> out;
    for (const Region& g : regions()) out.emplace_back(g.at, g.at + g.size);
    return out;
}

// Gives the width of the byte range that a plain setter may change. The 0 after the switch would
// allow no byte at all, so a new StoredType without a case here fails the comparison.
int storedSize(StoredType t) {
    switch (t) {
    case StoredType::I8: case StoredType::U8: return 1;
    case StoredType::I16: case StoredType::U16: return 2;
    case StoredType::I32: return 4;
    case StoredType::F64: return 8;
    }
    return 0;
}

// Uses memcpy for the wider types because the field is reached through a byte pointer, which need
// not be aligned for them. Signedness matters: the byte 0xFF reads as -1 for I8 and as 255 for U8.
// A double loses its fraction on the way to int32_t.
int32_t readField(const uint8_t* p, StoredType t) {
    switch (t) {
    case StoredType::I8: return int8_t(*p);
    case StoredType::U8: return *p;
    case StoredType::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case StoredType::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case StoredType::F64: { double v; std::memcpy(&v, p, 8); return int32_t(v); }
    }
    return 0;
}

// Gives each test the same selection to edit: waypoint 2 with line slot 3 and text style 2, free
// object 2 and free text 1. The expected indexes throughout the tests come from these choices.
class ValueSetters : public ::testing::Test {
protected:
    // The fakes and the fixture data come first, then the observers, then the header values that
    // the tests depend on. NoSelectionRecordsAndWritesNothing calls this again for each case, so
    // it must restore everything that a case can spoil.
    void SetUp() override {
        installUndoFakes();
        buildUndoFixture(5);
        installObservers();
        uiLanguage = 2;
        projectHeader.currentFontStyle = 1;
        projectHeader.stageCount[0] = 1;
        projectHeader.currentStage[0] = 0;
        // Easy stage 0 starts at waypoint 0, not at the selected waypoint 2. This lets a test tell
        // an edit of the stage's start point from an edit of the selection.
        projectHeader.easyStageStart[0] = 0;
        projectHeader.easyStageStart[1] = 4;
        trackRecord(0, 2)->routeLineSlot = 3;
        trackRecord(0, 2)->textFontStyle = 2;
        // Free elements on the globe, their Position pages shown.
        setFreeStatic(0);
        projectHeader.flatMapMode = 0;
        projectHeader.sidePanelPages[6] = projectHeader.sidePanelPages[7] = 0;
        generatedKeys = 3;
        // Global state that outlives a test is put back here: tests expect untouched camera values
        // to be 0.0, and the range formula depends on altitudeScale.
        cameraEditValues = CameraEditValues{};
        altitudeScale = 1.0;
        undoDepth = 0;
    }
    // Sets the placement flag of free object 2 and free text 1 through raw byte offsets, 0 for on
    // the globe and 1 for fixed to the screen. The offsets 546 and 12 must follow any change in
    // the layout of the two records.
    static void setFreeStatic(int16_t on) {
        std::memcpy(reinterpret_cast<uint8_t*>(&freeObjectRecords[2]) + 546, &on, 2);
        std::memcpy(reinterpret_cast<uint8_t*>(&freeTextRecords[1]) + 12, &on, 2);
    }
    // Reads a double of free object 2 by its byte offset. The tests use 800 for the longitude, 808
    // for the latitude and 816 for the altitude.
    static double freeObjectDouble(int offset) {
        double d;
        std::memcpy(&d, reinterpret_cast<const uint8_t*>(&freeObjectRecords[2]) + offset, 8);
        return d;
    }
    // Uses the same formatter that is under test, so a comparison with it proves that the right
    // value was shown, not that the format is right. The literal texts in WorkedFormats cover the
    // format.
    static std::u16string shown(const SetterRow& row, int32_t v) {
        char16_t t[kSetterTextUnits];
        formatSetterValue(row, v, t);
        return t;
    }
};

// ---- Every row ---------------------------------------------------------------------------------

class EveryRow : public ValueSetters, public ::testing::WithParamInterface<int> {};

// Runs once per table row. Plain rows get the full byte comparison; special rows, which may write
// several fields, are held to the read-back, undo and text checks here and have tests of their own
// further down.
TEST_P(EveryRow, WritesItsFieldOnlyRecordsShowsAndRefreshes) {
    const SetterRow& row = setterRows(nullptr)[GetParam()];
    SCOPED_TRACE(row.name);
    // A row with a new knob id fails here until the id is added to kGoldenKnobs.
    EXPECT_TRUE(kGoldenKnobs.count(row.knobId));
    EXPECT_LE(row.minimum, row.maximum);
    if (row.undoCode) {
        EXPECT_NE(findUndoCode(row.undoCode), nullptr) << "undo code without a saving step";
    }
    // The third value lies one above the middle: 0 to 100 gives 51. For a range such as -100 to
    // 100 the plain middle would be 0, which a field that was not written may hold as well; the
    // added one makes it 1.
    const int32_t values[3] = {row.minimum, row.maximum, row.minimum + (row.maximum - row.minimum) / 2 + 1};
    for (int32_t v : values) {
        SCOPED_TRACE(v);
        // Both resets belong inside the loop, since the checks below expect exactly one undo step
        // and one call per value.
        undoDepth = 0;
        obs = Observed{};
        // The target depends on the current selection, so the address is taken before the setter
        // runs and used for both the read-back and the byte check.
        uint8_t* field = setterTargetField(row);
        ASSERT_NE(field, nullptr);
        const auto before = snapshot();
        ASSERT_TRUE(applySetter(row, v));
        const int32_t stored = storedSetterValue(row);
        // Rows with an axis may store something other than the value passed in, as a latitude does
        // when it stops at the pole, so equality is asked of the other rows alone.
        if (row.axis == kAxisNone) {
            EXPECT_EQ(stored, v);
        }
        if (!row.special) {
            EXPECT_EQ(readField(field, row.type), v);
            // No byte outside the field changed.
            const auto after = snapshot();
            const auto rs = regions();
            for (size_t g = 0; g < rs.size(); ++g)
                for (size_t i = 0; i < rs[g].size; ++i) {
                    // Unchanged bytes are skipped, so a field that already held part of the value
                    // is no problem. For a two-byte field, changes at field and field + 1 pass and
                    // one at field + 2 fails.
                    if (before[g][i] == after[g][i]) continue;
                    const uint8_t* at = rs[g].at + i;
                    EXPECT_TRUE(at >= field && at < field + storedSize(row.type)) << "byte " << i << " of region " << g;
                }
            // Starts at 1, so index 0 is not checked. A row whose remember value is 0 must
            // therefore leave all the other counters at 0.
            for (int op = 1; op < int(RememberOp::Count); ++op)
                EXPECT_EQ(obs.remember[op], op == int(row.remember) ? 1 : 0) << "remember " << op;
            EXPECT_EQ(obs.refreshes, row.refresh == SetterRefresh::Yes ? 1 : 0);
        }
        // An undo code of 0 marks a row that records no step.
        if (row.undoCode) {
            ASSERT_EQ(undoDepth, 1);
            EXPECT_EQ(undoRecords[0].code, row.undoCode);
        } else {
            EXPECT_EQ(undoDepth, 0);
        }
        EXPECT_EQ(obs.lastField, row.fieldId);
        EXPECT_EQ(obs.lastText, shown(row, stored));
        // The shown text typed back gives the stored value.
        EXPECT_EQ(parseSetterText(row, obs.lastText.c_str()), stored) << std::string(obs.lastText.begin(), obs.lastText.end());
    }
}

// The range ends at the row count that setterRows reports, so a new row is tested without any
// change here. The row name becomes part of the test name, and GoogleTest accepts just unique
// names made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, EveryRow, ::testing::Range(0, [] {
                             int n = 0;
                             setterRows(&n);
                             return n;
                         }()),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(setterRows(nullptr)[i.param].name);
                         });

TEST_F(ValueSetters, TableIsConsistent) {
    int n = 0;
    const SetterRow* rows = setterRows(&n);
    std::set<int32_t> knobs;
    for (int i = 0; i < n; ++i) {
        // insert reports false in second when the id is already in the set, which would mean two
        // rows for one knob.
        EXPECT_TRUE(knobs.insert(rows[i].knobId).second) << "knob twice: " << rows[i].knobId;
        // Compares addresses, so the lookup must return the entry of the table itself and not a
        // copy.
        EXPECT_EQ(findSetterRow(rows[i].knobId), &rows[i]);
        EXPECT_NE(setterFor(rows[i].knobId), nullptr);
        if (rows[i].parser == SetterParser::Scaled) {
            EXPECT_TRUE(rows[i].factor == 10 || rows[i].factor == 100);
        }
    }
    EXPECT_EQ(setterFor(1), nullptr);
    EXPECT_EQ(findSetterRow(1), nullptr);
}

// Goes through the callback that a knob is given, not through applySetter, and so also covers the
// lookup from knob id to row.
TEST_F(ValueSetters, CallbackAppliesTheKnobsRow) {
    setterFor(669)(nullptr, 669, 40);
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 40);
    EXPECT_EQ(obs.lastText, u"40%");
    EXPECT_EQ(undoRecords[undoDepth - 1].code, 327);
    // One drag: many calls, one undo step; undo restores the value from before.
    projectHeader.dynamicShadowIntensity = 10;
    undoDepth = 0;
    // Thirty calls on one knob, up to 30 and back down to 20. They must merge into the step
    // recorded by the first call, which holds the 10 from before the drag.
    for (int v = 11; v <= 30; ++v) setterFor(669)(nullptr, 669, v);
    for (int v = 29; v >= 20; --v) setterFor(669)(nullptr, 669, v);
    EXPECT_EQ(undoDepth, 1);
    undoStep();
    EXPECT_EQ(projectHeader.dynamicShadowIntensity, 10);
}

// ---- Formats and parsers ------------------------------------------------------------------------

TEST_F(ValueSetters, WorkedFormats) {
    // The factor and the number of decimals are separate matters. Knob 3424 stores hundredths, so
    // 1250 shows as 12.50%, while knob 2505 stores tenths but shows two decimals, so 950 becomes
    // 95.00%.
    struct Case {
        int32_t knob, value;
        const char16_t* text;
    } cases[] = {
        {3424, 1250, u"12.50%"}, {4516, 1000, u"100.0%"}, {4509, 5, u"0.5%"}, {676, 359, u"359°"},
        {4500, 45, u"45%"}, {4506, 200, u"200%"}, {2505, 950, u"95.00%"}, {5600, 1234, u"123.40%"},
        {629, -1800, u"-1800°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        ASSERT_TRUE(applySetter(*findSetterRow(c.knob), c.value));
        EXPECT_EQ(obs.lastText, c.text);
    }
    // Typing: 12.34 with factor 100 gives 1234 (not 1233); text that is no number reads as 0, then clamped.
    EXPECT_EQ(parseSetterText(*findSetterRow(3424), u"12.34"), 1234);
    // The number is multiplied by the row's factor and then clamped. With factor 10, -12.3 gives
    // -123, and -4000 gives -40000, which is cut to -36000.
    EXPECT_EQ(parseSetterText(*findSetterRow(330), u"-12.3%"), -123);
    EXPECT_EQ(parseSetterText(*findSetterRow(330), u" -4000"), -36000);
    EXPECT_EQ(parseSetterText(*findSetterRow(669), u"500"), 100);
    // Unreadable text counts as 0, which is below this row's minimum, so the result is 1. The zero
    // time in the next line is raised to 12 in the same way.
    EXPECT_EQ(parseSetterText(*findSetterRow(4516), u"abc"), 1);
    EXPECT_EQ(parseSetterText(*findSetterRow(7004), u"0:00.00"), 12);
}

TEST_F(ValueSetters, ClockTextsFollowTheLanguage) {
    // Works on a copy of a row with the format swapped, so the table stays as it is. The value is
    // in minutes: 9 * 60 + 5 is 545 and shows as 9:05, with a space in place of the missing hour
    // digit.
    SetterRow clock = *findSetterRow(669);
    clock.format = SetterFormat::Clock;
    char16_t t[kSetterTextUnits];
    formatSetterValue(clock, 9 * 60 + 5, t);
    EXPECT_EQ(std::u16string(t), u" 9:05 o'clock");
    uiLanguage = 1;
    formatSetterValue(clock, 9 * 60 + 5, t);
    EXPECT_EQ(std::u16string(t), u" 9:05 Uhr");
    uiLanguage = 2;
}

// ---- Members with several writes -----------------------------------------------------------------

TEST_F(ValueSetters, LineSizeSetsEveryStyleGroupAndTheSpacing) {
    // The expected distances fit two rules. For preset 2 it is 900 plus a twentieth of the size,
    // at most 1000: 15 gives 900.75, stored as 900, and 10000 would give 1400. For preset 7 it is
    // 8% of the size: 15 gives 1.2, stored as 1. Fractions are dropped.
    struct Case {
        int32_t preset, size, distance;
    } cases[] = {{2, 1000, 950}, {2, 1001, 950}, {2, 15, 900}, {2, 10000, 1000}, {7, 1000, 80}, {7, 15, 1},
                 {7, 10000, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        trackRecord(0, 2)->transportCategory = c.preset;
        ASSERT_TRUE(applySetter(*findSetterRow(2511), c.size));
        EXPECT_EQ(trackRecord(0, 2)->lineSize, c.size);
        EXPECT_EQ(projectHeader.lineArtDistance[3], c.distance);
        // The size goes to every line slot, not just to slot 3 of the selected waypoint. In
        // objectGroup1 it is the height that takes the size, in the other two groups the width.
        for (int s = 0; s < kRouteLineSlotCount; ++s) {
            EXPECT_EQ(projectHeader.bodyGroup[s].width, c.size);
            EXPECT_EQ(projectHeader.objectGroup1[s].height, c.size);
            EXPECT_EQ(projectHeader.objectGroup2[s].width, c.size);
        }
    }
    EXPECT_EQ(obs.lastText, u"1000.0%");
}

// Two header fields choose the target. Line kind 0 edits bodyGroup; for kinds 1 and 2,
// editedObjectGroup picks objectGroup1 at 0 and objectGroup2 at 1.
TEST_F(ValueSetters, BodyWidthEditsTheChosenGroupOnly) {
    projectHeader.lineKind[3] = 2;
    projectHeader.editedObjectGroup[3] = 1;
    const ProjectHeader before = projectHeader;
    ASSERT_TRUE(applySetter(*findSetterRow(2611), 1234));
    EXPECT_EQ(projectHeader.objectGroup2[3].width, 1234);
    EXPECT_EQ(std::memcmp(&before.bodyGroup, &projectHeader.bodyGroup, sizeof before.bodyGroup), 0);
    EXPECT_EQ(std::memcmp(&before.objectGroup1, &projectHeader.objectGroup1, sizeof before.objectGroup1), 0);
    EXPECT_EQ(obs.lastText, u"12.34%");
    projectHeader.lineKind[3] = 0;
    ASSERT_TRUE(applySetter(*findSetterRow(2615), 77));
    EXPECT_EQ(projectHeader.bodyGroup[3].height, 77);
    projectHeader.lineKind[3] = 1;
    projectHeader.editedObjectGroup[3] = 0;
    ASSERT_TRUE(applySetter(*findSetterRow(2615), 78));
    EXPECT_EQ(projectHeader.objectGroup1[3].height, 78);
}

TEST_F(ValueSetters, LineArtDistanceResamplesOnlyWithObjectsAlongTheLine) {
    // Static so that the capture-free hook can count in it, and so that it still exists if the
    // hook is called after this test has ended.
    static int resampled;
    ProjectServices services = projectServices();
    services.invalidateRouteGeometry = [] { ++resampled; };
    setProjectServices(services);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        resampled = 0;
        projectHeader.lineKind[3] = int16_t(mode);
        ASSERT_TRUE(applySetter(*findSetterRow(2505), 321));
        EXPECT_EQ(projectHeader.lineArtDistance[3], 321);
        EXPECT_EQ(resampled, mode == 0 ? 0 : 1);
    }
    EXPECT_EQ(obs.lastText, u"32.10%");
    EXPECT_EQ(obs.lastField, 3506);
}

// The selected waypoint is 2, but the easy stage starts at waypoint 0, so 444 must land there and
// the selected record must keep its altitude.
TEST_F(ValueSetters, EasyStageFlightAltitudeEditsTheStagesStartPoint) {
    projectHeader.easyAssist = 1;
    projectHeader.easyStageCount = 1;
    const int16_t other = trackRecord(0, 2)->flightAltitude;
    ASSERT_TRUE(applySetter(*findSetterRow(5205), 444));
    EXPECT_EQ(trackRecord(0, 0)->flightAltitude, 444);
    EXPECT_EQ(trackRecord(0, 2)->flightAltitude, other);
    EXPECT_EQ(obs.remember[int(RememberOp::Waypoint)], 1);
}

TEST_F(ValueSetters, EasyObjectSizeAndGlobalSizeShareOneField) {
    ASSERT_TRUE(applySetter(*findSetterRow(5603), 321));
    EXPECT_EQ(storedSetterValue(*findSetterRow(250)), 321);
}

// The first number of each pair tells the two settings apart: 1 for knob 2701 and 2 for knob 2704.
TEST_F(ValueSetters, DepthOfFieldIsPassedToTheGlobe) {
    ASSERT_TRUE(applySetter(*findSetterRow(2701), 33));
    ASSERT_TRUE(applySetter(*findSetterRow(2704), 44));
    EXPECT_EQ(obs.dof, (std::vector<std::pair<int, int>>{{1, 33}, {2, 44}}));
}

// The size belongs to the font style, not to the text, so other texts with the same style change
// with it. The last check makes sure that this edit does not count as a change to the free text
// itself.
TEST_F(ValueSetters, StopoverTextFontSizeChangesItsStyle) {
    ASSERT_TRUE(applySetter(*findSetterRow(4364), 321));
    EXPECT_EQ(projectHeader.fontStyles[2].fontSize, 321);
    ASSERT_TRUE(applySetter(*findSetterRow(4164), 123));
    EXPECT_EQ(projectHeader.fontStyles[freeTextRecords[1].fontStyle].fontSize, 123);
    EXPECT_EQ(obs.remember[int(RememberOp::FreeText)], 0);
}

TEST_F(ValueSetters, AltitudeOfAFreeTextIsRememberedThatOfAnObjectNot) {
    ASSERT_TRUE(applySetter(*findSetterRow(913), 250));
    EXPECT_EQ(freeObjectDouble(816), 250.0);
    EXPECT_EQ(obs.remember[int(RememberOp::FreeObject)], 0);
    ASSERT_TRUE(applySetter(*findSetterRow(967), 250));
    EXPECT_EQ(obs.remember[int(RememberOp::FreeText)], 1);
}

// One knob writes the same double in three units, depending on the placement. On the globe the
// value is divided by 60, so 5400 gives 90.0 degrees; on the screen it is divided by 100, so 5000
// gives 50.0.
TEST_F(ValueSetters, FreePositionsByPlacement) {
    const SetterRow& lon = *findSetterRow(907);
    ASSERT_TRUE(applySetter(lon, 5400));   // on the globe: arc minutes
    EXPECT_EQ(freeObjectDouble(800), 90.0);
    ASSERT_TRUE(applySetter(lon, -10800));
    EXPECT_EQ(freeObjectDouble(800), -180.0);
    EXPECT_EQ(obs.lastField, 3051);
    EXPECT_EQ(parseSetterText(lon, obs.lastText.c_str()), -10800);

    projectHeader.flatMapMode = 1;   // flat map of maximum x 2.0
    projectHeader.flatMapExtent[0] = -2.0;
    projectHeader.flatMapExtent[2] = 2.0;
    // 9000 lies beyond the edge of the map, so the edge value 2.0 is stored and the knob is set
    // back to 7200, the position that matches it.
    ASSERT_TRUE(applySetter(lon, 9000));
    EXPECT_EQ(freeObjectDouble(800), 2.0);
    EXPECT_EQ(obs.knobs, (std::vector<std::pair<int32_t, int32_t>>{{907, 7200}}));
    EXPECT_EQ(obs.lastText, u"100.00%");

    setFreeStatic(1);   // fixed to the screen: hundredths of a percent
    ASSERT_TRUE(applySetter(lon, 5000));
    EXPECT_EQ(freeObjectDouble(800), 50.0);
    EXPECT_EQ(obs.lastText, u"50.00%");

    // Another sub-page shown: the step is recorded and the preview refreshed, nothing written.
    projectHeader.sidePanelPages[6] = 2;
    undoDepth = 0;
    obs = Observed{};
    // The call still returns true although nothing is written, so callers cannot take true to mean
    // that the value changed.
    ASSERT_TRUE(applySetter(lon, 1234));
    EXPECT_EQ(freeObjectDouble(800), 50.0);
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(obs.refreshes, 1);
    EXPECT_EQ(obs.lastField, -1);
}

// ---- Camera ------------------------------------------------------------------------------------------

TEST_F(ValueSetters, CameraRangeAndAngles) {
    // The expected ranges fit 500 + (4645 - knob)² / altitudeScale. At knob 4645 the square is 0
    // and 500 is left; at knob 0 it is 21576025, which gives 21576525. With the scale of 60.74 the
    // same square shrinks to about 355216, hence 355716.
    const SetterRow& range = *findSetterRow(327);
    ASSERT_TRUE(applySetter(range, 4645));
    EXPECT_DOUBLE_EQ(cameraEditValues.range, 500.0);
    EXPECT_EQ(obs.lastText, u"100.00%");
    ASSERT_TRUE(applySetter(range, 0));
    EXPECT_DOUBLE_EQ(cameraEditValues.range, 21576525.0);
    EXPECT_EQ(obs.lastText, u"0.00%");
    altitudeScale = 60.7405775641;
    ASSERT_TRUE(applySetter(range, 0));
    EXPECT_NEAR(cameraEditValues.range, 355716.0, 1.0);
    altitudeScale = 1.0;

    ASSERT_TRUE(applySetter(*findSetterRow(330), -123));
    EXPECT_DOUBLE_EQ(cameraEditValues.azimuth, -12.3);
    EXPECT_EQ(obs.lastText, u"-12.3%");
    // None of the camera edits above has recorded an undo step.
    EXPECT_EQ(undoDepth, 0);

    // Without camera keys (outside easy assist) nothing happens, the field keeps its text.
    for (KeyChannel& ch : trackSlots[kCameraSlot].channels) ch.count = 0;
    obs = Observed{};
    EXPECT_FALSE(applySetter(range, 100));
    EXPECT_FALSE(applySetter(*findSetterRow(333), 100));
    EXPECT_EQ(obs.lastField, -1);
    EXPECT_DOUBLE_EQ(cameraEditValues.pitch, 0.0);
}

// The range setter takes one of three ways: it stores the value alone, moves the camera when the
// Camera tab is open, or generates the track again in easy assist. The counters run on through the
// test, so the final 2 refreshes are one from the second way and one from the third.
TEST_F(ValueSetters, CameraRangeBranches) {
    const SetterRow& range = *findSetterRow(327);
    projectHeader.sidePanelTab = 0;   // not the Camera tab: values only
    ASSERT_TRUE(applySetter(range, 4000));
    EXPECT_TRUE(obs.poses.empty());
    EXPECT_EQ(obs.refreshes, 0);
    projectHeader.sidePanelTab = 3;   // Camera tab: the camera moves, one frame
    ASSERT_TRUE(applySetter(range, 4100));
    ASSERT_EQ(obs.poses.size(), 1u);
    EXPECT_DOUBLE_EQ(obs.poses[0][2], cameraEditValues.range);
    EXPECT_EQ(obs.refreshes, 1);
    projectHeader.sidePanelTab = 0;
    projectHeader.easyAssist = 1;     // easy assist: the track is generated again
    ASSERT_TRUE(applySetter(range, 4200));
    EXPECT_EQ(obs.generated, 1);
    EXPECT_EQ(obs.refreshes, 2);
}

TEST_F(ValueSetters, CameraEaseZeroShowsOff) {
    ControlList* list = createControlList(4);
    char16_t buffer[16] = u"x";
    Control field{};
    field.id = 859;
    field.text = buffer;
    field.textCapacity = 16;
    list->items[list->count++] = field;
    // The setter finds the input field through this global list. It is cleared before the list is
    // freed, so that later tests do not follow a dangling pointer.
    editorControlList = list;
    ASSERT_TRUE(applySetter(*findSetterRow(348), 0));
    // At 0 two texts differ: the value shown is the translated word, while the input field's own
    // buffer gets 0%, which can still be read as a number.
    EXPECT_EQ(obs.lastText, uiText(244));
    EXPECT_EQ(std::u16string(buffer), u"0%");
    ASSERT_TRUE(applySetter(*findSetterRow(348), 25));
    EXPECT_EQ(std::u16string(buffer), u"25%");
    EXPECT_EQ(cameraEditValues.easeIn, 25);
    editorControlList = nullptr;
    freeControlList(list);
}

TEST_F(ValueSetters, SunTexts) {
    // The value is minutes since midnight: 750 is 12 * 60 + 30, shown as 12:30.
    ASSERT_TRUE(applySetter(*findSetterRow(339), 750));
    EXPECT_EQ(obs.lastText, u"12:30 o'clock");
    ASSERT_TRUE(applySetter(*findSetterRow(339), 0));
    EXPECT_EQ(obs.lastText, u" 0:00 o'clock");
    ASSERT_TRUE(applySetter(*findSetterRow(345), 2024));
    EXPECT_EQ(obs.lastText, u"2024");
    EXPECT_EQ(cameraEditValues.year, 2024);
    EXPECT_EQ(obs.refreshes, 3);
}

TEST_F(ValueSetters, ZoomCorrectionWithoutCameraKeysIsRefused) {
    const SetterRow& row = *findSetterRow(753);
    projectHeader.cameraZoomCorrection = 1000;
    ASSERT_TRUE(applySetter(row, 1200));
    EXPECT_EQ(projectHeader.cameraZoomCorrection, 1200);
    EXPECT_EQ(obs.lastText, u"120.0%");
    // From here on, generating the track leaves no keys. The setter must then return false, raise
    // noCameraTrackFlag, show no text and leave the earlier 1200 in place.
    generatedKeys = 0;
    noCameraTrackFlag = 0;
    obs = Observed{};
    EXPECT_FALSE(applySetter(row, 1500));
    EXPECT_EQ(projectHeader.cameraZoomCorrection, 1200);
    EXPECT_EQ(noCameraTrackFlag, 1);
    EXPECT_EQ(obs.lastField, -1);
    noCameraTrackFlag = 0;
}

TEST_F(ValueSetters, RouteViewSizeOfTheShownTab) {
    projectHeader.sidePanelTab = 3;
    // With tab 3 open, 150 must go to routeViewSizeEditor, and routeViewSizeCamera must keep the
    // value saved here.
    const int16_t editorSize = projectHeader.routeViewSizeCamera;   // +3848
    ASSERT_TRUE(applySetter(*findSetterRow(222), 150));
    EXPECT_EQ(projectHeader.routeViewSizeEditor, 150);                // +3850
    EXPECT_EQ(projectHeader.routeViewSizeCamera, editorSize);
}

// The field shows the editor's range as the loop's follow-up of the camera writes it, half a
// knob step farther out: at knob 50 15.7 %, where the knob's own position reads 15.8 %.
TEST_F(ValueSetters, EasyViewZoomOutsideTheCameraTab) {
    // Outside the Camera tab this knob changes the editor's own view, so the camera's range stays
    // at 0.0. The range rule is the same as for knob 327: knob 50 gives 500 + 4595².
    projectHeader.sidePanelTab = 0;
    ASSERT_TRUE(applySetter(*findSetterRow(229), 4645));
    EXPECT_DOUBLE_EQ(projectHeader.editorView[2], 500.0);
    EXPECT_DOUBLE_EQ(cameraEditValues.range, 0.0);
    EXPECT_EQ(obs.lastText, u"100.0%");
    EXPECT_EQ(obs.lastField, 814);
    ASSERT_TRUE(applySetter(*findSetterRow(229), 50));
    EXPECT_DOUBLE_EQ(projectHeader.editorView[2], 500.0 + 4595.0 * 4595.0);
    EXPECT_EQ(obs.lastText, u"15.7%");
}

// ---- Mends -------------------------------------------------------------------------------------------

TEST_F(ValueSetters, BodyWidthStaysWithinItsField) {
    const SetterRow& row = *findSetterRow(2611);
    EXPECT_EQ(row.maximum, 32767);
    EXPECT_EQ(parseSetterText(row, u"400"), 32767);   // 400.00% would overflow the int16
    projectHeader.lineKind[3] = 0;
    // The parser clamps typed text, but a direct call bypasses it, so applySetter must clamp as
    // well. Without that, 40000 would wrap to a negative number in an int16.
    ASSERT_TRUE(applySetter(row, 40000));
    EXPECT_EQ(projectHeader.bodyGroup[3].width, 32767);
}

TEST_F(ValueSetters, LatitudesEndAtThePoles) {
    for (int32_t knob : {910, 964}) {
        SCOPED_TRACE(knob);
        obs.knobs.clear();
        const SetterRow& row = *findSetterRow(knob);
        // In arc minutes 10000 is about 167 degrees, past the pole. The stored value stops at
        // 5400, and the knob is set back so that it does not stand at a place the value cannot
        // reach.
        ASSERT_TRUE(applySetter(row, 10000));
        EXPECT_EQ(storedSetterValue(row), 5400);   // 90 degrees
        EXPECT_EQ(obs.knobs, (std::vector<std::pair<int32_t, int32_t>>{{knob, 5400}}));
        ASSERT_TRUE(applySetter(row, -10800));
        EXPECT_EQ(storedSetterValue(row), -5400);
    }
    EXPECT_EQ(freeObjectDouble(808), -90.0);
}

TEST_F(ValueSetters, FlatMapWithoutExtentShowsZeroPercent) {
    projectHeader.flatMapMode = 1;
    // The percentage is a share of the map's extent, so an extent of zero would mean a division by
    // zero. The text must come out as 0.00% instead.
    for (double& e : projectHeader.flatMapExtent) e = 0.0;
    ASSERT_TRUE(applySetter(*findSetterRow(961), 100));
    EXPECT_EQ(obs.lastText, u"0.00%");
}

// Line size, body width and height and the line-art distance each leave one
// undo step; undoing it puts back every byte they wrote.
TEST_F(ValueSetters, RouteLineSizesCanBeUndone) {
    // This choice sends the width and height edits to objectGroup2, while the line size edit
    // writes all the groups.
    projectHeader.lineKind[3] = 2;
    projectHeader.editedObjectGroup[3] = 1;
    for (int i = 0; i < kRouteLineSlotCount; ++i)
        for (StyleGroup* g : {&projectHeader.bodyGroup[i], &projectHeader.objectGroup1[i], &projectHeader.objectGroup2[i]}) {
            // Each slot gets its own numbers, and width differs from height, so an undo that puts
            // values back into the wrong slot or field shows up in the comparison.
            g->height = int16_t(100 + i);
            g->width = int16_t(200 + i);
        }
    projectHeader.lineArtDistance[3] = 555;
    struct Case {
        int32_t knob, first, last, code;
    } cases[] = {{2511, 400, 420, kUndoLineSize}, {2611, 300, 310, kUndoLineBodyWidth},
                 {2615, 50, 70, kUndoLineBodyHeight}, {2505, 10, 30, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        const auto before = snapshot();
        undoDepth = 0;
        for (int32_t v = c.first; v <= c.last; ++v) ASSERT_TRUE(applySetter(*findSetterRow(c.knob), v));   // one drag
        ASSERT_EQ(undoDepth, 1);
        EXPECT_EQ(undoRecords[0].code, c.code);
        // Makes sure that the drag changed something; otherwise the comparison after undoStep
        // would pass without proving anything.
        EXPECT_FALSE(before == snapshot());
        undoStep();
        EXPECT_TRUE(before == snapshot());
    }
}

// Calls the two functions directly. They clamp by themselves, 20000 to 10000 and -5 to 0, but
// leave the undo step to the table row, as the last lines show with knob 5600.
TEST_F(ValueSetters, EasySizesWithoutUndoWriteShowAndRefreshOnly) {
    struct Case {
        bool (*set)(int32_t);
        int32_t value, stored;
        const char16_t* text;
    } cases[] = {{setEasyLineSize, 250, 250, u"25.00%"}, {setEasyLineSize, 20000, 10000, u"1000.00%"},
                 {setEasyTextHeight, 1234, 1234, u"12.34%"}, {setEasyTextHeight, -5, 0, u"0.00%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        undoDepth = 0;
        const int refreshes = obs.refreshes;
        ASSERT_TRUE(c.set(c.value));
        EXPECT_EQ(undoDepth, 0);
        EXPECT_EQ(c.set == setEasyLineSize ? int32_t(projectHeader.easyLineSize) : projectHeader.easyTextHeight, c.stored);
        EXPECT_EQ(obs.lastText, c.text);
        EXPECT_GT(obs.refreshes, refreshes);
    }
    EXPECT_EQ(trackRecord(0, 0)->lineSize, 10000);   // the first easy stage's start point follows the line size
    undoDepth = 0;
    ASSERT_TRUE(applySetter(*findSetterRow(5600), 300));   // the knob's row records its step
    ASSERT_EQ(undoDepth, 1);
    EXPECT_EQ(undoRecords[0].code, 40);
}

// Each case spoils one index that a setter uses to find its field, with values below zero, just
// past the end or far outside. The setter must refuse before it records, writes or shows anything.
TEST_F(ValueSetters, NoSelectionRecordsAndWritesNothing) {
    struct Case {
        const char* what;
        void (*unselect)();
        int32_t knob;
    } cases[] = {
        {"no waypoint", [] { projectHeader.currentPoint[0] = 5; }, 3424},
        {"no waypoint key", [] { projectHeader.currentPoint[0] = -1; }, 617},
        {"no route", [] { projectHeader.currentSlot = 12; }, 649},
        {"no line slot", [] { trackRecord(0, 2)->routeLineSlot = 50; }, 2611},
        {"stage index from a file", [] { projectHeader.currentStage[0] = 400; }, 7004},
        {"easy stage index", [] { projectHeader.currentEasyStage = -3; }, 5003},
        {"no free object", [] { projectHeader.currentFreeObject = -1; }, 3024},
        {"no free object position", [] { projectHeader.currentFreeObject = -1; }, 907},
        {"free text beyond the list", [] { projectHeader.currentFreeText = 4; }, 964},
        {"free text style from a file", [] { freeTextRecords[1].fontStyle = 12; }, 4164},
        {"waypoint text style from a file", [] { trackRecord(0, 2)->textFontStyle = 200; }, 4364},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the data that the previous case spoiled, so that each case fails for its own
        // reason.
        SetUp();
        c.unselect();
        // Taken after unselect, so the spoiled index itself does not count as a change.
        const auto before = snapshot();
        EXPECT_FALSE(applySetter(*findSetterRow(c.knob), 7));
        EXPECT_EQ(undoDepth, 0);
        EXPECT_TRUE(before == snapshot());
        EXPECT_EQ(obs.refreshes, 0);
        EXPECT_EQ(obs.lastField, -1);
    }
}

// ---- Zoom and flat-map percentages -----------------------------------------------------------------------

TEST_F(ValueSetters, ZoomPercentOfRangeAndItsInverse) {
    altitudeScale = 1.0;
    EXPECT_NEAR(zoomPercentOfRange(500.0), 100.0, 1e-8);
    EXPECT_NEAR(zoomPercentOfRange(21576525.0), 0.0, 1e-8);
    EXPECT_NEAR(rangeOfZoomPercent(100.0), 500.0, 1e-6);
    EXPECT_NEAR(rangeOfZoomPercent(0.0), 21576525.0, 1e-3);
    // The two functions must undo each other over the whole range. The tolerance grows with the
    // range, because a fixed one would be too strict at 2e7 or too loose at 500.
    for (double r : {500.0, 1234.0, 1e5, 3e6, 2e7}) EXPECT_NEAR(rangeOfZoomPercent(zoomPercentOfRange(r)), r, r * 1e-9);
    altitudeScale = 60.7405775641;
    EXPECT_NEAR(rangeOfZoomPercent(0.0), 355716.0, 1.0);
    EXPECT_NEAR(zoomPercentOfRange(rangeOfZoomPercent(0.0)), 0.0, 1e-8);
    altitudeScale = 1.0;
}

// The first argument is the position and the second the extent, so 1.0 of 4.0 gives 25. An extent
// of 0.0 gives 0 by definition, not infinity.
TEST_F(ValueSetters, FlatMapPercentOfAnEmptyExtentIsZero) {
    EXPECT_DOUBLE_EQ(flatMapPercent(2.0, 2.0), 100.0);
    EXPECT_DOUBLE_EQ(flatMapPercent(1.0, 4.0), 25.0);
    EXPECT_DOUBLE_EQ(flatMapPercent(2.0, 0.0), 0.0);
}

}  // namespace
