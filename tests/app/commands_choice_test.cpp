// Choice commands through the harness: one row per choice id (start state,
// picked value, the project field, the newest undo step, the calls in order).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "app/commands_choice_support.h"

namespace {

// ---- Element families: one row per id, typed from the tables of the panel -----------------------

enum class Target { Waypoint, EasyStart, FreeObject, FreeText, Header };

// Each row drives one run of ElementChoices. The first one says that picking 1 in choice 3001 must
// put 1 into the two bytes at offset 872 of free object 0, leave 154 as the newest undo code, call
// the remember operation once and invalidate the preview. The offset counts bytes from the start
// of the record that targetOf returns for the target.
struct FieldRow {
    uint32_t id;
    Target target;
    int32_t offset;
    // fieldValue reads 1 and 2 as such and takes anything else as four bytes, so a row needs 1, 2
    // or 4 here.
    int width;           // bytes of the field
    int16_t undo;        // 0: none
    const char* remember;   // the remember call, null none
    // Only true is checked. A false row does not demand that the preview stays valid; for the
    // fades 800 and 850 DurationRule checks that separately.
    bool invalidates;
};

// These names are looked up in the harness's record of calls, so each must be spelled exactly as
// the harness records it.
constexpr const char* kRemWp = "rememberWaypointSettings";
constexpr const char* kRemSo = "rememberStopoverObjectSettings";
constexpr const char* kRemSt = "rememberStopoverTextSettings";
constexpr const char* kRemFo = "rememberFreeObjectSettings";
constexpr const char* kRemFt = "rememberFreeTextSettings";

// An id may stand here only once, because it becomes the test name. Undo codes may repeat: 948 and
// 949 share 252 although they write different fields.
const FieldRow kFieldRows[] = {
    // effect switches: free object, free text, stopover object, stopover text, head object
    {3001, Target::FreeObject, 872, 2, 154, kRemFo, true}, {3005, Target::FreeObject, 876, 2, 155, kRemFo, true},
    {3009, Target::FreeObject, 880, 2, 156, kRemFo, true}, {3020, Target::FreeObject, 884, 2, 157, kRemFo, true},
    {3030, Target::FreeObject, 890, 2, 160, kRemFo, true}, {3037, Target::FreeObject, 896, 2, 161, kRemFo, true},
    {3040, Target::FreeObject, 898, 2, 164, kRemFo, true},
    {3101, Target::FreeText, 490, 2, 233, kRemFt, true}, {3105, Target::FreeText, 494, 2, 234, kRemFt, true},
    {3109, Target::FreeText, 498, 2, 235, kRemFt, true}, {3120, Target::FreeText, 502, 2, 236, kRemFt, true},
    {3130, Target::FreeText, 508, 2, 239, kRemFt, true}, {3137, Target::FreeText, 514, 2, 240, kRemFt, true},
    {3140, Target::FreeText, 516, 2, 243, kRemFt, true},
    {3201, Target::Waypoint, 2198, 2, 88, kRemSo, true}, {3205, Target::Waypoint, 2202, 2, 89, kRemSo, true},
    {3209, Target::Waypoint, 2206, 2, 90, kRemSo, true}, {3220, Target::Waypoint, 2254, 2, 91, kRemSo, true},
    {3230, Target::Waypoint, 2260, 2, 96, kRemSo, true}, {3237, Target::Waypoint, 2266, 2, 97, kRemSo, true},
    {3240, Target::Waypoint, 2268, 2, 98, kRemSo, true},
    {3301, Target::Waypoint, 2210, 2, 182, kRemSt, true}, {3305, Target::Waypoint, 2214, 2, 183, kRemSt, true},
    {3309, Target::Waypoint, 2218, 2, 184, kRemSt, true}, {3320, Target::Waypoint, 2274, 2, 185, kRemSt, true},
    {3330, Target::Waypoint, 2280, 2, 188, kRemSt, true}, {3337, Target::Waypoint, 2286, 2, 189, kRemSt, true},
    {3340, Target::Waypoint, 2288, 2, 192, kRemSt, true},
    {3401, Target::Waypoint, 2222, 2, 104, kRemWp, true}, {3405, Target::Waypoint, 2226, 2, 105, kRemWp, true},
    {3409, Target::Waypoint, 2230, 2, 106, kRemWp, true}, {3420, Target::Waypoint, 2234, 2, 107, kRemWp, true},
    {3430, Target::Waypoint, 2240, 2, 112, kRemWp, true}, {3437, Target::Waypoint, 2246, 2, 113, kRemWp, true},
    {3440, Target::Waypoint, 2248, 2, 114, kRemWp, true},
    // fade kinds (the duration is checked below)
    {800, Target::Waypoint, 362, 2, 80, kRemSo, false}, {804, Target::Waypoint, 368, 2, 81, kRemSo, false},
    {554, Target::Waypoint, 2150, 2, 214, kRemSt, false}, {558, Target::Waypoint, 2152, 2, 217, kRemSt, false},
    {850, Target::Waypoint, 2168, 2, 133, kRemWp, false}, {854, Target::Waypoint, 2170, 2, 135, kRemWp, false},
    {932, Target::FreeObject, 854, 2, 174, kRemFo, false}, {936, Target::FreeObject, 860, 2, 175, kRemFo, false},
    {948, Target::FreeText, 482, 2, 252, kRemFt, false}, {949, Target::FreeText, 488, 2, 252, kRemFt, false},
    // automatic rotation
    {548, Target::Waypoint, 52, 2, 79, kRemSo, false}, {586, Target::Waypoint, 2148, 2, 202, kRemSt, false},
    {643, Target::Waypoint, 892, 2, 132, kRemWp, false}, {945, Target::FreeObject, 548, 2, 167, kRemFo, false},
    {947, Target::FreeText, 14, 2, 246, kRemFt, false},
    // motion
    {645, Target::Waypoint, 22, 1, 120, kRemWp, true}, {648, Target::Waypoint, 13, 1, 121, kRemWp, true},
    {5202, Target::EasyStart, 22, 1, 52, kRemWp, true}, {5204, Target::EasyStart, 13, 1, 54, kRemWp, true},
    // kinds
    {520, Target::Waypoint, 28, 1, 68, nullptr, true}, {615, Target::Waypoint, 890, 2, 117, nullptr, true},
    // scene options and route line
    {696, Target::Header, 2411, 1, 277, nullptr, true}, {682, Target::Header, 3720, 2, 297, nullptr, true},
    {8000, Target::Header, 2450, 2, 303, nullptr, true}, {8043, Target::Header, 2485, 1, 315, nullptr, true},
    {5460, Target::Header, 3049, 1, 62, nullptr, true}, {5461, Target::Header, 3051, 1, 63, nullptr, true},
    {366, Target::Header, 109, 1, 37, nullptr, true}, {375, Target::Header, 3776, 4, 29, nullptr, true},
    {5617, Target::Header, 3619, 1, 64, nullptr, false}, {5203, Target::Header, 3214, 1, 53, nullptr, false},
    {2500, Target::Waypoint, 14, 2, 24, nullptr, true},
};

// Two waypoints, one free object and one free text, each selected.
void elementsExist() {
    // Both stages and selections refer to these waypoints, so they come first. The single easy
    // stage runs from waypoint 0 to waypoint 1, which is why easyStageStart gets one entry more
    // than there are stages.
    addWaypoints(2);
    projectHeader.freeObjectCount = 1, projectHeader.currentFreeObject = 0;
    projectHeader.freeTextCount = 1, projectHeader.currentFreeText = 0;
    // The record arrays are globals that outlive a test, so both records start afresh here
    // whatever an earlier test left in them.
    freeObjectRecords[0] = FreeObjectRecord{};
    freeTextRecords[0] = FreeTextRecord{};
    projectHeader.easyStageCount = 1;
    projectHeader.easyStageStart[0] = 0, projectHeader.easyStageStart[1] = 1;
}

// The record is looked up anew at each call, so a read after the pick or after the undo follows
// the selection of that moment. A byte pointer may view any of these types, and the row's offset
// is added to it directly.
uint8_t* targetOf(Target t) {
    switch (t) {
    case Target::Waypoint: return reinterpret_cast<uint8_t*>(currentWaypointRecord());
    case Target::EasyStart: return reinterpret_cast<uint8_t*>(easyStageStartRecord());
    case Target::FreeObject: return reinterpret_cast<uint8_t*>(&freeObjectRecords[0]);
    case Target::FreeText: return reinterpret_cast<uint8_t*>(&freeTextRecords[0]);
    case Target::Header: return reinterpret_cast<uint8_t*>(&projectHeader);
    }
    // Reached only with a value outside the enumeration; each named target returns above.
    return nullptr;
}

// One-byte fields are read unsigned and wider ones signed: a byte 0xFF gives 255, while two bytes
// 0xFFFF give -1. The copy through memcpy works at any offset, aligned or not, and does not read
// the record through a pointer of the wrong type.
int32_t fieldValue(const FieldRow& r) {
    const uint8_t* p = targetOf(r.target) + r.offset;
    if (r.width == 1) return *p;
    if (r.width == 2) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class ElementChoices : public ::testing::TestWithParam<FieldRow> {};

// The picked value is stored after its undo step, the remember operation and the panel follow,
// and undoing the step puts the old value back (the step saves this very field).
TEST_P(ElementChoices, StoresInOrderAndUndoes) {
    PanelHarness h;
    const FieldRow& r = GetParam();
    elementsExist();
    // Rows 5202 and 5204 work on the start record of the easy stage, so easy mode is on before the
    // old value is read. Reading and picking then happen in the same mode.
    if (r.target == Target::EasyStart) projectHeader.easyAssist = 1;
    const int32_t before = fieldValue(r);
    // For 2500 the value 1 means "New line", which also involves a route line slot and has its own
    // test below. "Line off", 2, changes the field without needing a free slot.
    const int32_t picked = r.id == 2500 ? 2 : 1;
    // Setup may have recorded calls of its own. Without this the counts and positions below would
    // not belong to the pick alone.
    h.calls.clear();
    h.pick(r.id, picked);
    EXPECT_EQ(fieldValue(r), picked) << r.id;
    EXPECT_EQ(h.newestUndoCode(), r.undo) << r.id;
    if (r.remember) {
        EXPECT_EQ(h.count(r.remember), 1) << r.id;
        // A negative position means that the panel was not drawn. Outside the rotation rows that
        // is allowed, and the order is then not checked.
        const int side = h.indexOf("drawSidePanel");
        // Automatic rotation paints the cleared angles before it remembers.
        const bool rotation = r.id == 548 || r.id == 586 || r.id == 643 || r.id == 945 || r.id == 947;
        if (side >= 0 && !rotation) {
            EXPECT_LT(h.indexOf(r.remember), side) << r.id;
        }
        if (rotation) {
            EXPECT_LT(side, h.indexOf(r.remember)) << r.id;
        }
    }
    if (r.invalidates) {
        EXPECT_TRUE(h.called("invalidatePreview")) << r.id;
    }
    undoStep();
    EXPECT_EQ(fieldValue(r), before) << r.id;
}

// Names such as Id3001 make a failing row easy to find and to run alone with a filter. GoogleTest
// requires them to be unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ElementChoices, ::testing::ValuesIn(kFieldRows),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

// Without a selected free object or text (65535 from the lists) the element choices do nothing.
TEST(ElementChoicesWithoutSelection, DoNothing) {
    // The ids cover switches, fades, rotation, font and style. Each gets its own harness, so an
    // undo step left by one id cannot be blamed on the next.
    for (uint32_t id : {3001u, 932u, 945u, 3101u, 948u, 947u, 958u, 3703u}) {
        PanelHarness h;
        // Two elements of each sort exist, so it is the missing selection and not an empty list
        // that has to stop the pick.
        projectHeader.freeObjectCount = 2, projectHeader.freeTextCount = 2;
        // The fields are 16 bits wide and signed, so 65535 is stored as -1, the same value that
        // FreeObjectList expects when nothing is left to select.
        projectHeader.currentFreeObject = int16_t(kNoListedFreeObject);
        projectHeader.currentFreeText = int16_t(kNoListedFreeObject);
        h.pick(id, 1);
        EXPECT_EQ(undoDepth, 0) << id;
    }
}

// ---- Fades: the duration rule ------------------------------------------------------------------------

TEST(FadeChoices, DurationRule) {
    // Durations are in frames. The old duration 99 differs from one second at either frame rate,
    // so a kept duration can be told from a new one: 800 going from kind 2 to 3 ends at 25, while
    // 850 with the same pick stays at 99.
    struct Row { double fps; uint32_t id; int16_t oldKind; int32_t oldDuration; int32_t picked; int32_t duration; };
    const Row rows[] = {
        {25.0, 800, 2, 99, 3, 25},     // stopover object Scale -> Submerge: one second
        {29.97, 800, 0, 0, 1, 30},     // 29.97 fps: 30 frames
        {25.0, 800, 2, 99, 0, 0},      // "Off": no duration
        {25.0, 850, 2, 99, 3, 99},     // head object keeps its duration between kinds
        {25.0, 850, 0, 0, 2, 25},      // head object from "Off": one second
        {25.0, 850, 2, 99, 0, 0},
    };
    for (const Row& r : rows) {
        PanelHarness h;
        elementsExist();
        projectHeader.frameRate = r.fps;
        WaypointRecord* w = currentWaypointRecord();
        // The two choices keep kind and duration in different fields of different types, so the
        // start state is written, and the result read, separately for each.
        if (r.id == 800) {
            w->objectFadeInKind = r.oldKind, w->objectFadeIn = int16_t(r.oldDuration);
        } else {
            w->departureSwitch = uint16_t(r.oldKind), w->departurePause = r.oldDuration;
        }
        h.pick(r.id, r.picked);
        const int32_t duration = r.id == 800 ? w->objectFadeIn : w->departurePause;
        EXPECT_EQ(duration, r.duration) << r.id << " " << r.fps;
        EXPECT_FALSE(h.called("invalidatePreview"));
    }
}

// ---- Rotation, fonts, kinds ------------------------------------------------------------------------

TEST(RotationChoices, AnAxisModeZeroesTheAngles) {
    PanelHarness h;
    elementsExist();
    // Both angles start away from zero, so the zeros below can only come from the pick.
    recordField<double>(freeObjectRecords[0], 824) = 12.0;
    recordField<double>(freeObjectRecords[0], 840) = -3.0;
    h.pick(945, 2);   // "With 2 axes"
    EXPECT_EQ(recordField<double>(freeObjectRecords[0], 824), 0.0);
    EXPECT_EQ(recordField<double>(freeObjectRecords[0], 840), 0.0);
    EXPECT_EQ(h.newestUndoCode(), 167);
    // The head object's angles are its keys in channels 12 to 14.
    trackSlots[0].channels[kChHeadRotY].keys[currentWaypoint()].value = 40.0;
    h.pick(643, 1);
    EXPECT_EQ(trackSlots[0].channels[kChHeadRotY].keys[currentWaypoint()].value, 0.0);
}

TEST(FontChoices, SameFontRecordsOnlyAndBadNamesAreNotUsed) {
    PanelHarness h;
    elementsExist();
    // The text needs a scene node, since the test expects the font to be applied to it and not
    // only stored in the record.
    KST::Object* node = fakeObject(7);
    FreeTextSceneNodes[0] = node;
    // The lengths include the closing zero: "arial.ttf" has 9 characters and copies 10, the second
    // name 16 and 17, the third 11 and 12. Leaving it out would let the name run on into whatever
    // the field held before.
    std::char_traits<char16_t>::copy(projectHeader.fontStyles[2].fontFile, u"arial.ttf", 10);
    std::char_traits<char16_t>::copy(projectHeader.fontStyles[3].fontFile, u"../../etc/passwd", 17);
    std::char_traits<char16_t>::copy(projectHeader.fontStyles[4].fontFile, u"fonts/x.ttf", 12);
    h.pick(958, 2);
    EXPECT_EQ(freeTextRecords[0].fontStyle, 2);
    EXPECT_EQ(h.count("setTextFont"), 1);
    EXPECT_EQ(h.newestUndoCode(), 221);
    // The repeated pick is measured against this depth, because the first pick has already
    // recorded a step.
    const int depth = undoDepth;
    h.calls.clear();
    h.pick(958, 2);   // the same font: only the undo step
    EXPECT_EQ(undoDepth, depth + 1);
    EXPECT_FALSE(h.called("drawSidePanel"));
    // A refused name still becomes the record's style number, so fontStyle ends at 4; only the
    // call that applies the font is left out. The calls were last cleared before the repeated
    // pick, so the check below covers all three picks.
    h.pick(958, 3);
    h.pick(958, 4);
    EXPECT_EQ(freeTextRecords[0].fontStyle, 4);
    EXPECT_FALSE(h.called("setTextFont"));   // neither name leaves the fonts folder
    // The node array is global, so the fake node must not stay behind for later tests.
    FreeTextSceneNodes[0] = nullptr;
}

TEST(KindChoices, ChangingTheKindDestroysTheSceneObject) {
    PanelHarness h;
    elementsExist();
    const int32_t index = currentWaypoint();
    stopoverObjectNodes[index] = fakeObject(3);
    // The record has to agree with the node placed above, so that the first pick of 1 really is
    // the same kind.
    currentWaypointRecord()->stopoverObjectKind = 1;
    h.pick(520, 1);   // the same kind keeps it
    EXPECT_EQ(stopoverObjectNodes[index], fakeObject(3));
    h.pick(520, 2);
    EXPECT_EQ(stopoverObjectNodes[index], nullptr);
    // The calls are not cleared between the two picks, so a count of one also shows that the first
    // pick destroyed nothing.
    EXPECT_EQ(h.count("destroySceneObject"), 1);
}

// ---- Route line -------------------------------------------------------------------------------------

TEST(RouteLineChoices, ShapeSpacingAndEditedGroup) {
    PanelHarness h;
    elementsExist();
    // A slot other than 0 shows that the per-slot arrays are indexed by the waypoint's own slot.
    const int slot = 4;
    currentWaypointRecord()->routeLineSlot = slot;
    projectHeader.editedObjectGroup[slot] = 1;
    // With two objects the distance becomes 100 and group 1 may stay the edited one. Going down to
    // one object must move editing back to group 0, since the second object is gone.
    h.pick(2603, 2);
    EXPECT_EQ(projectHeader.lineArtDistance[slot], 100);
    EXPECT_EQ(projectHeader.editedObjectGroup[slot], 1);
    h.pick(2603, 1);   // two objects -> one: the first object is edited again
    EXPECT_EQ(projectHeader.editedObjectGroup[slot], 0);
    h.pick(2603, 0);   // "As line"
    EXPECT_EQ(projectHeader.lineArtDistance[slot], 930);
    h.pick(2608, 5);   // texture of the line group while "As line"
    EXPECT_EQ(projectHeader.bodyGroup[slot].texture, 5);
    // The kind is set directly, without a pick. With kind 0 the texture went to bodyGroup; with
    // kind 1 the shininess must go to objectGroup1 instead.
    projectHeader.lineKind[slot] = 1;
    h.pick(2609, 2);   // shininess of the first object
    EXPECT_EQ(projectHeader.objectGroup1[slot].surface, 2);
    // None of the five picks above records an undo step.
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(h.indexOf("drawSidePanel") < h.indexOf("drawAskedFrame"), true);
}

TEST(RouteLineChoices, NewLineWithEverySlotInUseGoesBackSilently) {
    PanelHarness h;
    elementsExist();
    // With each slot marked as used, no slot can be found for the new line.
    for (int s = 0; s < kRouteLineSlotCount; ++s) projectHeader.lineSlotInUse[s] = 1;
    currentWaypointRecord()->lineSwitch = 0;
    // Slot 7 is there to be overwritten: the 0 expected below would prove nothing if the waypoint
    // already had slot 0.
    currentWaypointRecord()->routeLineSlot = 7;
    // The choice must exist among the main controls so that its shown value can be read back after
    // the pick. It has to fall back to 0 together with the record.
    h.choice(2500, 3, 0);
    h.pick(2500, 1);   // "New line"
    EXPECT_EQ(currentWaypointRecord()->lineSwitch, 0);
    EXPECT_EQ(currentWaypointRecord()->routeLineSlot, 0);
    EXPECT_EQ(getChoiceValue(mainControls, 2500), 0);
    EXPECT_FALSE(h.called("messageRequester"));
}

TEST(RouteLineChoices, LineOffFreesTheSlotOfANewLine) {
    PanelHarness h;
    elementsExist();
    const int slot = allocRouteLineSlot();
    // The slot is used as an array index below, so a failed allocation must end the test here and
    // not merely be reported.
    ASSERT_GE(slot, 0);
    // The waypoint is made the start of a new line that owns the slot; this is the case in which
    // switching off must release it.
    currentWaypointRecord()->lineSwitch = 1;
    currentWaypointRecord()->routeLineSlot = uint16_t(slot);
    h.pick(2500, 2);   // "Line off"
    EXPECT_EQ(projectHeader.lineSlotInUse[slot], 0);
}

// ---- Scene options -----------------------------------------------------------------------------------

TEST(SceneChoices, WaterReflectionsOnAFlatMapWithoutWaterGiveOff) {
    // The picked option is stored in all rows, but what reaches the water depends on the map. Pick
    // 2 gives 50 on a map that is not flat, and on a flat one with water; on a flat map without
    // water it gives 100, the same as pick 1.
    struct Row { bool flat; int16_t water; int32_t picked; float shininess; };
    const Row rows[] = {{false, 0, 2, 50}, {false, 0, 1, 100}, {true, 0, 2, 100}, {true, 1, 2, 50}};
    for (const Row& r : rows) {
        PanelHarness h;
        // A static can be used in the lambda without a capture and still exists if the service is
        // called after this loop has ended.
        static float shininess;
        // No row expects -1, so a setWater call that never comes shows up as a failure and is not
        // hidden by the previous row's value.
        shininess = -1;
        // Only setWater is replaced in the copy, so the other services stay as the harness set
        // them up.
        UndoServices water = undoServices();
        water.setWater = [](float s, float, float) { shininess = s; };
        setUndoServices(water);
        projectHeader.flatMapMode = r.flat ? 1 : 0;
        projectHeader.waterOption2994 = r.water;
        projectHeader.displayOptions3682[2] = 0;
        h.pick(697, r.picked);
        EXPECT_EQ(shininess, r.shininess);
        EXPECT_EQ(h.newestUndoCode(), 294);
        EXPECT_EQ(projectHeader.displayOptions3682[2], r.picked);
    }
}

TEST(SceneChoices, UnchangedValuesRecordOnlyWhereTheyShould) {
    PanelHarness h;
    h.pick(699, 0);   // cloud type unchanged: no step
    EXPECT_EQ(undoDepth, 0);
    EXPECT_TRUE(h.called("drawSidePanel"));
    // Unlike the cloud type, this choice records its step even when the value stays the same, but
    // it leaves the navigation ball alone. A new ball style, below, does remove it.
    h.pick(860, 0);   // orientation guide unchanged: the step still
    EXPECT_EQ(h.newestUndoCode(), 302);
    EXPECT_FALSE(h.called("removeNavigationBall"));
    h.pick(861, 2);
    EXPECT_EQ(h.newestUndoCode(), 319);
    EXPECT_TRUE(h.called("removeNavigationBall"));
    EXPECT_EQ(projectHeader.navigationBallStyle, 2);
}

TEST(SceneChoices, WaterWavesLabels) {
    PanelHarness h;
    // The height is kept in tenths of a percent, so 125 is shown as 12.5%; the direction is in
    // whole degrees. With waves off both labels show dashes, whatever the stored numbers are.
    projectHeader.waveHeight = 125, projectHeader.waveDirection = 45;
    h.pick(696, 1);
    EXPECT_EQ(h.text(4522), u"12.5%");
    EXPECT_EQ(h.text(4523), u"45\u00B0");
    h.pick(696, 0);
    EXPECT_EQ(h.text(4522), u"---");
    EXPECT_EQ(h.text(4523), u"---");
}

}  // namespace

namespace {


// ---- Routes and stages ------------------------------------------------------------------------------

TEST(RouteChoices, PickingRouteThreeMakesIndexTwoCurrent) {
    PanelHarness h;
    // Routes count from 0 in the project, so the third route is index 2. It needs both its scene
    // object and its in-use mark before it is picked.
    routeObjects[2] = fakeRoute(2);
    projectHeader.routeInUse[2] = 1;
    h.pick(151, 2);
    EXPECT_EQ(projectHeader.currentSlot, 2);
    EXPECT_LT(h.indexOf("drawRouteLine"), h.indexOf("highlightRouteObject"));
    EXPECT_LT(h.indexOf("generateCameraTrack"), h.indexOf("drawSidePanel"));
    EXPECT_TRUE(h.called("drawAskedFrame"));
    // Changing the current route is not a step that can be undone.
    EXPECT_EQ(undoDepth, 0);
    h.calls.clear();
    h.pick(151, 2);   // the current route: nothing
    EXPECT_FALSE(h.called("generateCameraTrack"));
    EXPECT_FALSE(h.called("drawRouteLine"));
}

TEST(RouteChoices, StageSelectsItsFirstWaypoint) {
    PanelHarness h;
    routeObjects[0] = fakeRoute(0);
    h.pick(7000, 1);   // without waypoints only the index
    EXPECT_EQ(projectHeader.currentStage[0], 1);
    EXPECT_FALSE(h.called("selectControlPoint"));
    addWaypoints(4);
    projectHeader.stageCount[0] = 2;
    // Two stages take three entries: stage 0 starts at waypoint 0, stage 1 at waypoint 2, and the
    // last entry is the final waypoint, 3.
    projectHeader.stageStart[0][0] = 0, projectHeader.stageStart[0][1] = 2, projectHeader.stageStart[0][2] = 3;
    // The index is still 1 from the pick without waypoints, so the test goes to stage 0 first to
    // make the next pick a real change.
    h.pick(7000, 0);
    h.pick(7000, 1);
    EXPECT_EQ(currentWaypoint(), 2);
    EXPECT_EQ(pressState.pickedWaypoint, 2);
    EXPECT_TRUE(h.called("selectControlPoint"));
}

TEST(EasyChoices, StageTransport) {
    PanelHarness h;
    elementsExist();
    projectHeader.easyAssist = 1;
    h.pick(5101, 12);
    // The transport is kept twice, per stage in the project and in the record of the stage's first
    // waypoint, and both must agree after the pick.
    EXPECT_EQ(projectHeader.easyTransport[0], 12);
    EXPECT_EQ(easyStageStartRecord()->transportCategory, 12);
    EXPECT_EQ(h.newestUndoCode(), 57);
    EXPECT_LT(h.indexOf("applyEasyStageTransport"), h.indexOf("drawSidePanel"));
}

// ---- Camera mode ------------------------------------------------------------------------------------

TEST(CameraModeChoice, ManualToDronesShiftsOnceAndFitsRouteOne) {
    PanelHarness h;
    addWaypoints(2);   // route 1 from 7°/45° to 8°/46°
    projectHeader.cameraMode = 1;
    projectHeader.videoWidth = 1920, projectHeader.videoHeight = 1080;
    // A step has to exist beforehand, or the empty history after the switch would prove nothing.
    recordUndo(38);
    // Answers are queued before the pick, because the question is asked while the pick runs. 1
    // stands for Yes and 2 for No.
    h.answers.push_back(1);
    h.pick(750, 4);
    EXPECT_EQ(projectHeader.cameraMode, 4);
    EXPECT_EQ(undoDepth, 0);   // the history is emptied on Yes
    EXPECT_EQ(h.count("shiftRouteStartsByFlyIn(1)"), 1);
    EXPECT_EQ(h.count("shiftRouteStartsByFlyIn(0)"), 0);
    double lonSpan, latSpan, lon, lat;
    routeExtent(0, &lonSpan, &latSpan, &lon, &lat);
    // The latitude span is widened by the picture's shape so that the route fits in both
    // directions, with a tenth to spare. For spans of 1° each and square pixels this is max(1,
    // 1.778) * 1.1, about 1.956, and the range formula below gives about 234,906 before mapRange.
    const double span = std::max(lonSpan, latSpan * 1920 * videoPixelAspect() / 1080) * 1.1;
    EXPECT_DOUBLE_EQ(cameraEditValues.longitude, lon);
    EXPECT_DOUBLE_EQ(cameraEditValues.latitude, lat);
    EXPECT_DOUBLE_EQ(cameraEditValues.range, mapRange(span * 21576025.0 / 180.0 + 500.0));
    EXPECT_DOUBLE_EQ(projectHeader.generatorPose[0], lat);
    EXPECT_DOUBLE_EQ(projectHeader.generatorPose[2], cameraEditValues.range);
    EXPECT_EQ(projectHeader.cameraZoomCorrection, 1000);
    EXPECT_EQ(cameraEditValues.dayMinute, 720);
    EXPECT_EQ(projectHeader.routeDayOfYear, 181);
    EXPECT_EQ(projectHeader.cameraDateYear, 2020);
    EXPECT_EQ(keyThumbnailsStale, 1);
    EXPECT_LT(h.indexOf("applyCameraTrack"), h.indexOf("layoutControls"));
}

TEST(CameraModeChoice, RefusedSwitchKeepsTheHistory) {
    PanelHarness h;
    recordUndo(38);
    h.answers.push_back(2);   // No
    h.pick(750, 3);
    EXPECT_EQ(projectHeader.cameraMode, 0);
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(h.newestUndoCode(), 38);
    EXPECT_FALSE(h.called("generateCameraTrack"));
}

TEST(CameraModeChoice, TheBoxAgainstAskingIsStored) {
    PanelHarness h;
    // Bit 8 is the ticked box, added to the Yes answer. The pick must take both from one value:
    // switch the mode and set the bit that suppresses the question.
    h.answers.push_back(1 | 8);
    h.pick(750, 2);
    EXPECT_EQ(projectHeader.cameraMode, 2);
    EXPECT_NE(programSettings.suppressedQuestions & 0x4000, 0);
    h.calls.clear();
    // No answer is queued for this pick, since the question must not come up again.
    h.pick(750, 5);
    EXPECT_EQ(projectHeader.cameraMode, 5);
    EXPECT_FALSE(h.called("messageRequester"));
    // The program settings are global; left set, the bit would keep later tests from being asked.
    programSettings.suppressedQuestions = 0;
}

TEST(CameraModeChoice, EasyAutomaticToStaticAsksNothing) {
    PanelHarness h;
    addWaypoints(2);
    // The easy choice has its own numbering: its entry 1 is "Static", which is stored as camera
    // mode 2.
    h.pick(5500, 1);
    EXPECT_EQ(projectHeader.cameraMode, 2);
    EXPECT_FALSE(h.called("messageRequester"));
    EXPECT_EQ(cameraEditValues.range, 10000000.0);
    EXPECT_EQ(projectHeader.panelOptions3704[1], 0);
    EXPECT_TRUE(h.called("drawAskedFrame"));
    h.answers.push_back(2);
    h.pick(5500, 0);   // back to "Automatic" asks, and No keeps "Static"
    EXPECT_TRUE(h.called("messageRequester"));
    EXPECT_EQ(projectHeader.cameraMode, 2);
}

// ---- Camera track options --------------------------------------------------------------------------

TEST(CameraTrackChoices, StoredOnlyWhenChanged) {
    // An undo of 0 means that the choice records no step; newestUndoCode is then expected to
    // return 0 for the empty history. The offset counts bytes from the start of the project
    // header.
    struct Row { uint32_t id; int32_t offset; int width; int16_t undo; };
    const Row rows[] = {{751, 154, 2, 1}, {760, 153, 1, 2}, {752, 3690, 2, 3}, {380, 2988, 1, 0},
                        {381, 2989, 1, 0}, {382, 2990, 1, 0}, {383, 2991, 1, 0}, {659, 3706, 2, 13}};
    for (const Row& r : rows) {
        PanelHarness h;
        keyThumbnailsStale = 0;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&projectHeader) + r.offset;
        auto stored = [&] { return r.width == 1 ? int(*p) : int(*reinterpret_cast<const int16_t*>(p)); };
        const int before = stored();
        h.pick(r.id, before);   // unchanged
        EXPECT_FALSE(h.called("drawSidePanel")) << r.id;
        EXPECT_EQ(keyThumbnailsStale, 0) << r.id;
        // The picked value must differ from the stored one whatever the default is: 1 becomes 2,
        // and anything else becomes 1.
        const int picked = before == 1 ? 2 : 1;
        h.pick(r.id, picked);
        EXPECT_EQ(stored(), picked) << r.id;
        EXPECT_EQ(h.newestUndoCode(), r.undo) << r.id;
        EXPECT_EQ(keyThumbnailsStale, 1) << r.id;
        EXPECT_TRUE(h.called("drawSidePanel")) << r.id;
        keyThumbnailsStale = 0;
    }
}

TEST(CameraTrackChoices, ShorterFlyInPullsTheFrameBack) {
    PanelHarness h;
    cameraKeys(3, 50);
    selectCameraKey(1);
    // Key 1 lies at frame 50, so frame 400 is well away from it and the pick has to move the
    // current frame back to the key.
    currentFrame = 400;
    h.pick(380, 2);
    EXPECT_EQ(currentFrame, currentCameraKeyFrame());
    EXPECT_EQ(currentFrame, 50);
}

TEST(CameraTrackChoices, DronesCameraFollowsThePanelPose) {
    PanelHarness h;
    projectHeader.cameraMode = 4;
    cameraEditValues.latitude = 33.0;
    // The choice acts only on a change, so the opposite of the current value is picked. In mode 4
    // the view must then come from the panel's pose, with latitude 33, and not from the camera
    // track.
    h.pick(751, projectHeader.cameraFollows == 1 ? 0 : 1);
    EXPECT_EQ(h.view[0], 33.0);
    EXPECT_EQ(h.lastViewReset, 1);
    EXPECT_FALSE(h.called("applyCameraTrack"));
}

}  // namespace

namespace {

// ---- Free-element lists and the catalogue -------------------------------------------------------

void freeObjects(int n) {
    projectHeader.freeObjectCount = int16_t(n);
    for (int i = 0; i < n; ++i) {
        freeObjectRecords[i] = FreeObjectRecord{};
        // Each object gets its own position and node, so a test can tell which one was used:
        // object 2 lies at 12 and 42 and has node 102.
        recordField<double>(freeObjectRecords[i], kFreeObjectLongitude) = 10.0 + i;
        recordField<double>(freeObjectRecords[i], kFreeObjectLongitude + 8) = 40.0 + i;
        // -1 is the value of a cleared link, so selecting one of these objects starts without a
        // link to resolve.
        recordField<int32_t>(freeObjectRecords[i], kFreeObjectLinkSerial) = -1;
        FreeObjectSceneNodes[i] = fakeObject(100 + i);
    }
}

void clearFreeObjects(int n) {
    // Records and nodes are global, so a test passes the same number here as it gave to
    // freeObjects. The object count in the project is left as it is.
    for (int i = 0; i < n; ++i) freeObjectRecords[i] = FreeObjectRecord{}, FreeObjectSceneNodes[i] = nullptr;
}

TEST(FreeObjectList, SelectingFliesOverTheObject) {
    PanelHarness h;
    freeObjects(3);
    h.pick(900, 2);
    EXPECT_EQ(projectHeader.currentFreeObject, 2);
    EXPECT_EQ(cameraFlight.active, 1);
    EXPECT_EQ(cameraFlight.target[0], 12.0);
    EXPECT_EQ(cameraFlight.target[1], 42.0);
    // The flight moves sideways only and keeps the present height of the view.
    EXPECT_EQ(cameraFlight.target[2], h.view[2]);
    EXPECT_TRUE(h.called("setCurrent"));
    clearFreeObjects(3);
}

TEST(FreeObjectList, NoFlightForScreenFixedObjectsOrTheCameraView) {
    PanelHarness h;
    freeObjects(3);
    recordField<int16_t>(freeObjectRecords[1], kFreeObjectScreenFixed) = 1;
    h.pick(900, 1);
    EXPECT_EQ(cameraFlight.active, 0);
    projectHeader.viewMode = 1;
    // The selection must still change; in this view only the flight is left out.
    h.pick(900, 0);
    EXPECT_EQ(projectHeader.currentFreeObject, 0);
    EXPECT_EQ(cameraFlight.active, 0);
    clearFreeObjects(3);
}

TEST(FreeObjectList, DragAndDropPageMapsTheListAndNoneClears) {
    PanelHarness h;
    freeObjects(3);
    freeObjectRecords[0].objectKind = 1;   // a picture is not listed
    // On this page the list leaves out the picture, so row 0 stands for object 1 and the picked
    // row must not be used as the object's index.
    projectHeader.sidePanelPages[1] = 3;
    h.pick(900, 0);
    EXPECT_EQ(projectHeader.currentFreeObject, 1);
    clearFreeObjects(3);
    projectHeader.freeObjectCount = 0;
    h.calls.clear();
    h.pick(900, 0);
    EXPECT_EQ(projectHeader.currentFreeObject, -1);
    EXPECT_TRUE(h.called("setCurrent"));
}

TEST(FreeObjectList, ALinkToAMissingWaypointIsCleared) {
    PanelHarness h;
    freeObjects(1);
    // No waypoint with this serial exists in the test, so selecting the object has to clear the
    // serial and the route number together.
    recordField<int32_t>(freeObjectRecords[0], kFreeObjectLinkSerial) = 4242;
    recordField<int16_t>(freeObjectRecords[0], kFreeObjectLinkRoute) = 3;
    h.pick(900, 0);
    EXPECT_EQ(recordField<int32_t>(freeObjectRecords[0], kFreeObjectLinkSerial), -1);
    EXPECT_EQ(recordField<int16_t>(freeObjectRecords[0], kFreeObjectLinkRoute), -1);
    clearFreeObjects(1);
}

TEST(FreeTextList, SelectsWithoutListMapping) {
    PanelHarness h;
    projectHeader.freeTextCount = 2;
    recordField<double>(freeTextRecords[1], kFreeTextLongitude) = 5.0;
    // The same page that maps the object list must not affect the text list: row 1 stays text 1.
    projectHeader.sidePanelPages[1] = 3;
    h.pick(952, 1);
    EXPECT_EQ(projectHeader.currentFreeText, 1);
    EXPECT_EQ(cameraFlight.target[0], 5.0);
    freeTextRecords[1] = FreeTextRecord{};
}

TEST(Catalogue, FavouritesDisableTheCategoryChoice) {
    PanelHarness h;
    // With four packages, 0 to 3, entry 4 is the favourites entry that follows them.
    h.packages = 4;
    h.choice(3701, 5);
    h.pick(3700, 4);   // "• Favorite"
    EXPECT_EQ(h.cataloguePackage, 4);
    EXPECT_NE(mainControls->items[findControl(mainControls, 3701)].flags & kControlDisabled, 0u);
    EXPECT_FALSE(h.called("fillCatalogueSelection"));
    h.pick(3700, 1);
    EXPECT_EQ(mainControls->items[findControl(mainControls, 3701)].flags & kControlDisabled, 0u);
    EXPECT_TRUE(h.called("fillCatalogueSelection"));
    EXPECT_TRUE(h.called("drawCataloguePanel"));
}

TEST(Catalogue, StyleReloadsTheModel) {
    PanelHarness h;
    freeObjects(2);
    projectHeader.currentFreeObject = 1;
    // This is what the fake loader hands back; a null stands for a model that cannot be loaded.
    h.loadedObject = fakeObject(9);
    h.pick(3703, 0);   // the same style: nothing
    EXPECT_EQ(undoDepth, 0);
    h.pick(3703, 2);
    EXPECT_EQ(h.newestUndoCode(), 140);
    EXPECT_EQ(FreeObjectSceneNodes[1], fakeObject(9));
    EXPECT_LT(h.indexOf("destroySceneObject"), h.indexOf("loadPoolObject"));
    EXPECT_LT(h.indexOf("loadPoolObject"), h.indexOf("addObject"));
    EXPECT_EQ(projectHeader.freeObjectCount, 2);
    clearFreeObjects(2);
}

// A style that cannot be loaded removes the object; at 5,000 objects the vacated last
// place no longer holds a scene object that the record before it holds too.
TEST(Catalogue, FailedStyleAtFullTableClearsTheVacatedSlot) {
    PanelHarness h;
    freeObjects(kMaxFreeObjects);
    // The object before the last one is removed, so the last record has to move down. With 5,000
    // places, slot 4998 receives node 5099 from slot 4999, and slot 4999 must end up empty, or two
    // places would hold the same scene object.
    projectHeader.currentFreeObject = kMaxFreeObjects - 2;
    h.loadedObject = nullptr;
    h.pick(3703, 1);
    EXPECT_EQ(projectHeader.freeObjectCount, kMaxFreeObjects - 1);
    EXPECT_EQ(FreeObjectSceneNodes[kMaxFreeObjects - 2], fakeObject(100 + kMaxFreeObjects - 1));
    EXPECT_EQ(FreeObjectSceneNodes[kMaxFreeObjects - 1], nullptr);
    EXPECT_EQ(recordField<double>(freeObjectRecords[kMaxFreeObjects - 1], kFreeObjectLongitude), 0.0);
    // The selection keeps its index, which now belongs to the object that moved down.
    EXPECT_EQ(projectHeader.currentFreeObject, kMaxFreeObjects - 2);
    EXPECT_EQ(h.newestUndoCode(), 140);
    clearFreeObjects(kMaxFreeObjects);
}

TEST(Catalogue, FailedStyleOfTheLastObjectSelectsTheOneBefore) {
    PanelHarness h;
    freeObjects(2);
    projectHeader.currentFreeObject = 1;
    // No loaded object is set here, and the expected result is that of a failed load. As the
    // removed object was the last one, index 1 no longer exists and the selection must step back
    // to 0.
    h.pick(3703, 3);
    EXPECT_EQ(projectHeader.freeObjectCount, 1);
    EXPECT_EQ(projectHeader.currentFreeObject, 0);
    clearFreeObjects(2);
}

}  // namespace
