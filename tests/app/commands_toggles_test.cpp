// The toggle commands through the harness: one row per flag toggle (target,
// stored value for on and off, undo code, refreshes, undo back to the start),
// then the toggles with bodies of their own.
#include "app/commands_fields_support.h"

#include "app/commands/commands_toggles_internal.h"
#include "globe/camera_panel.h"
#include "project/globe_objects.h"

#include <cstring>

namespace {

[[maybe_unused]] const auto& kEdition = currentEdition();

// Names the record that holds a flag; whereOf() turns it into an address.
enum class Where { Header, Point, FreeObject, PointStyle, FreeTextStyle, Sun, Catalogue };

struct FlagCase {
    uint32_t id;
    Where where;
    // Both are in bytes. The offset counts from the start of the record chosen by whereOf(), which
    // ignores it for Sun and Catalogue.
    int offset, width;
    // The whole field is compared, not just one bit, so a toggle that left other bits set in it
    // would fail its row.
    uint32_t onValue, offValue;   // the stored word after switching on, and off
    int undoCode;                 // 0: none
    bool sidePanel;               // drawSidePanel among the refreshes
};

// Stands in for the selected catalogue object. It lives at namespace scope so that the service
// lambda can return its address without a capture.
PoolObjectRecord catalogueRecord{};
int32_t catalogueOriginalSize = 0;
PoolObjectRecord* catalogueRecordPointer = &catalogueRecord;

// The address is worked out afresh on each call, because the point and style cases follow the
// current point and the font style index stored in the element.
uint8_t* whereOf(const FlagCase& c) {
    switch (c.where) {
    case Where::Header: return headerAt(c.offset);
    case Where::Point: return reinterpret_cast<uint8_t*>(&point()) + c.offset;
    case Where::FreeObject: return reinterpret_cast<uint8_t*>(&freeObjectRecords[0]) + c.offset;
    case Where::PointStyle:
        return reinterpret_cast<uint8_t*>(&projectHeader.fontStyles[point().textFontStyle]) + c.offset;
    case Where::FreeTextStyle:
        return reinterpret_cast<uint8_t*>(&projectHeader.fontStyles[freeTextRecords[0].fontStyle]) + c.offset;
    case Where::Sun: return reinterpret_cast<uint8_t*>(&KST::cameraPanelState.sunTimeSwitch);
    case Where::Catalogue: return reinterpret_cast<uint8_t*>(&catalogueRecord.value8);
    }
    return nullptr;
}

// Copies only the field's own bytes into a zeroed word, so 1, 2 and 4 byte fields compare alike.
// The memcpy also allows odd offsets such as 21.
uint32_t read(const FlagCase& c) {
    uint32_t v = 0;
    std::memcpy(&v, whereOf(c), size_t(c.width));
    return v;
}

// From the toggle tables of the side panel (offsets of the project header and records).
const FlagCase kFlagCases[] = {
    {200, Where::Header, 2412, 2, 1, 0, 0, false},
    {201, Where::Header, 2414, 2, 1, 0, 0, false},
    {202, Where::Header, 2416, 2, 1, 0, 0, false},
    {203, Where::Header, 2418, 2, 1, 0, 0, false},
    {235, Where::Header, 3672, 2, 1, 0, 0, false},
    {360, Where::Sun, 0, 2, 1, 0, 0, true},
    {364, Where::Header, 108, 1, 0x2, 0, 31, true},
    {374, Where::Header, 140, 4, 1, 0, 329, true},
    {663, Where::Header, 3044, 1, 1, 0, 267, true},
    {664, Where::Header, 2984, 1, 1, 0, 268, true},
    {665, Where::Header, 2985, 1, 1, 0, 269, true},
    {666, Where::Header, 2986, 1, 1, 0, 270, true},
    {660, Where::Header, 2987, 1, 1, 0, 271, true},
    {667, Where::Header, 2400, 4, 1, 0, 287, true},
    {672, Where::Header, 2432, 2, 1, 0, 288, true},
    {668, Where::Header, 2408, 2, 1, 0, 292, true},
    {695, Where::Header, 2410, 1, 1, 0, 293, true},
    {2710, Where::Header, 3623, 1, 1, 0, 272, false},
    {2700, Where::Header, 3050, 1, 1, 0, 274, true},
    {4525, Where::Header, 2994, 2, 1, 0, 280, false},
    {698, Where::Header, 3864, 2, 1, 0, 324, true},
    {8003, Where::Header, 2491, 1, 1, 0, 311, true},
    {8040, Where::Header, 2480, 2, 1, 0, 312, true},
    {8041, Where::Header, 2482, 2, 1, 0, 313, true},
    {8042, Where::Header, 2484, 1, 1, 0, 314, true},
    {644, Where::Point, 0, 2, 1, 0, 124, false},
    {647, Where::Point, 21, 1, 0, 1, 123, false},   // on: "Continue at stopover" stores 0
    {638, Where::Point, 912, 2, 1, 0, 119, false},
    {549, Where::Point, 2, 2, 1, 0, 69, false},
    {518, Where::Point, 29, 1, 1, 0, 71, false},
    {899, Where::FreeObject, 850, 2, 1, 0, 168, false},
    {897, Where::FreeObject, 1, 1, 1, 0, 177, false},
    {3705, Where::FreeObject, 564, 4, 0x8000, 0, 178, false},
    {4367, Where::PointStyle, 182, 2, 1, 0, 195, true},
    {4362, Where::PointStyle, 180, 1, 1, 0, 258, true},
    {4167, Where::FreeTextStyle, 182, 2, 1, 0, 222, true},
    {4162, Where::FreeTextStyle, 180, 1, 1, 0, 262, true},
    {225, Where::Header, 3858, 2, 0, 1, 0, false},   // off "Angular" stores 1
    {227, Where::Header, 3860, 2, 1, 0, 0, false},
    {3707, Where::Catalogue, 0, 4, 0x400000, 0, 0, false},
    {3710, Where::Catalogue, 0, 4, 0x200000, 0, 0, false},
};

// Runs the one test body below once for each row of kFlagCases.
class FlagToggles : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagToggles, StoreTheStateAndUndo) {
    EntryFixture f;
    // The current services are copied, changed in one member and set again, so the others stay as
    // the fixture left them.
    ValueEntryServices s = valueEntryServices();
    s.catalogueRealSize = &catalogueOriginalSize;
    setValueEntryServices(s);
    SceneEditServices edit = sceneEditServices();
    edit.catalogueSelection = [] { return catalogueRecordPointer; };
    setSceneEditServices(edit);
    const FlagCase& c = GetParam();
    // Puts the field in its off state before the first click. For 647 that is 1, so switching on
    // has to bring it down to 0.
    std::memset(whereOf(c), 0, size_t(c.width));
    if (c.offValue) std::memcpy(whereOf(c), &c.offValue, size_t(c.width));
    const uint32_t start = read(c);
    f.toggle(c.id, 1);
    EXPECT_EQ(read(c), c.onValue);
    EXPECT_EQ(f.h.newestUndoCode(), c.undoCode);
    EXPECT_EQ(f.h.called("drawSidePanel"), c.sidePanel);
    // Rows with undo code 0 skip this step, so their field still holds the on value when it is
    // switched off below.
    if (c.undoCode) {
        undoStep();
        EXPECT_EQ(read(c), start);
    }
    f.toggle(c.id, 0);
    EXPECT_EQ(read(c), c.offValue);
    if (c.id == 3707) {
        EXPECT_EQ(catalogueOriginalSize, 0);
    }
}

// The id becomes part of the test name, and GoogleTest requires those names to be unique, so an id
// can have only one row.
INSTANTIATE_TEST_SUITE_P(Rows, FlagToggles, ::testing::ValuesIn(kFlagCases),
                         [](const auto& i) { return "Toggle" + std::to_string(i.param.id); });

// Index -1 means no free object or free text, and the current point is moved to 7. With no element
// to change, a toggle must not leave an undo step either.
TEST(Toggles, ElementTogglesWithoutAnElementDoNothing) {
    EntryFixture f;
    projectHeader.currentFreeObject = -1;
    projectHeader.currentFreeText = -1;
    projectHeader.currentPoint[0] = 7;
    for (uint32_t id : {644u, 647u, 518u, 899u, 897u, 3705u, 4367u, 4162u, 214u, 216u, 550u, 5400u}) {
        f.toggle(id, 1);
        EXPECT_EQ(undoDepth, 0) << id;
    }
}

// The route-copy options are read by the copy command; their clicks reach no command here.
TEST(Toggles, OnlyTogglesWithACommandAreRegistered) {
    EntryFixture f;
    for (uint32_t id : {783u, 784u, 785u}) EXPECT_EQ(findCommand(kControlToggle, id), nullptr) << id;
    for (uint32_t id : {232u, 663u, 5618u}) EXPECT_NE(findCommand(kControlToggle, id), nullptr) << id;
}

TEST(Toggles, DepthOfFieldReachesTheGlobe) {
    EntryFixture f;
    static int dof = -1;
    UndoServices us{};
    // A call with any other first argument records -2, so the expectation of 1 also checks which
    // setting was addressed.
    us.setDof = [](int which, int value) { dof = which == 0 ? value : -2; };
    setUndoServices(us);
    f.toggle(2700, 1);
    EXPECT_EQ(dof, 1);
    // Puts empty services back so that later tests do not call into this test's lambda.
    setUndoServices(UndoServices());
}

TEST(Toggles, ElevationProfileTogglesRebuildTheOverlay) {
    EntryFixture f;
    static int updates = 0;
    // The static initialiser runs only once per process, so the count is reset here for repeated
    // runs.
    updates = 0;
    UndoServices us{};
    us.updateElevationProfileOverlay = [] { ++updates; };
    setUndoServices(us);
    f.toggle(8040, 1);
    EXPECT_EQ(updates, 1);
    setUndoServices(UndoServices());
}

// ---- Toggles with bodies ------------------------------------------------------------------------

TEST(Toggles, CameraViewRefusedWithOneKeyInAutomaticMode) {
    EntryFixture f;
    insertCameraKey(0, 1, 0);
    ASSERT_EQ(cameraKeyCount(), 1);
    projectHeader.cameraMode = 0;
    f.toggle(232, 1);
    EXPECT_EQ(projectHeader.viewMode, 0);
    // The refusal must also put the control back to off, or it would disagree with viewMode.
    EXPECT_EQ(getToggleState(mainControls, 232), 0);
    EXPECT_EQ(f.h.count("messageRequester"), 1);
    EXPECT_EQ(cameraFlight.active, 0);
}

// Switching on aims the flight at cameraEditValues, range 9000, and switching off aims it back at
// the editor view, range 7000. Neither direction adds an undo step.
TEST(Toggles, CameraViewOnAndOffFlies) {
    EntryFixture f;
    insertCameraKey(0, 1, 0);
    projectHeader.cameraMode = 1;
    cameraEditValues.longitude = 3.0, cameraEditValues.latitude = 4.0, cameraEditValues.range = 9000.0;
    projectHeader.editorView[2] = 7000.0;
    f.toggle(232, 1);
    EXPECT_EQ(projectHeader.viewMode, 1);
    EXPECT_FALSE(f.h.called("messageRequester"));
    EXPECT_TRUE(f.h.called("generateCameraTrack"));
    EXPECT_EQ(cameraFlight.target[0], 3.0);
    EXPECT_EQ(cameraFlight.target[2], 9000.0);
    f.toggle(232, 0);
    EXPECT_EQ(projectHeader.viewMode, 0);
    EXPECT_EQ(cameraFlight.target[2], 7000.0);
    EXPECT_EQ(undoDepth, 0);
}

// The results match frame * 20000 / length, rounded down: 250000 of 300000 gives 16666. The
// product there is 5000000000, too large for 32 bits. A length of 0 gives 0 instead of a division
// by zero.
TEST(Toggles, CameraTrackTimeIn64Bits) {
    EXPECT_EQ(cameraTrackTimeOfFrame(150000, 200000), 15000u);
    EXPECT_EQ(cameraTrackTimeOfFrame(250000, 300000), 16666u);
    EXPECT_EQ(cameraTrackTimeOfFrame(5, 0), 0u);
}

// The toggle changes the current stage's own flag and also the default in smoothRouteDefault.
TEST(Toggles, EasyLineShapeSetsTheNextWaypointFlag) {
    EntryFixture f;
    projectHeader.currentEasyStage = 0;
    f.toggle(5010, 1);
    EXPECT_EQ(projectHeader.easySmooth[0], 1);
    EXPECT_EQ(projectHeader.smoothRouteDefault, 1);
    EXPECT_EQ(f.h.newestUndoCode(), 61);
    EXPECT_TRUE(f.h.called("drawRouteLine"));
}

TEST(Toggles, EasyOwnLineStyleWithoutAFreeSlotStaysOff) {
    EntryFixture f;
    projectHeader.currentEasyStage = 0;
    for (int16_t& used : projectHeader.lineSlotInUse) used = 1;
    ASSERT_EQ(allocRouteLineSlot(), -1);
    // Slot 3 is the style already in use. It has to survive the failed allocation, and the control
    // has to go back to off.
    trackRecord(0, 0)->routeLineSlot = 3;
    f.toggle(5100, 1);
    EXPECT_EQ(trackRecord(0, 0)->routeLineSlot, 3);
    EXPECT_EQ(projectHeader.easyLineShown[0], 0);
    EXPECT_EQ(getToggleState(mainControls, 5100), 0);
}

// Slot 7 is the only free one, so the result is certain. Switching off sets the record back to
// slot 0 and releases 7 for reuse.
TEST(Toggles, EasyOwnLineStyleTakesAFreeSlot) {
    EntryFixture f;
    projectHeader.currentEasyStage = 0;
    for (int16_t& used : projectHeader.lineSlotInUse) used = 1;
    projectHeader.lineSlotInUse[7] = 0;
    f.toggle(5100, 1);
    EXPECT_EQ(trackRecord(0, 0)->routeLineSlot, 7);
    EXPECT_EQ(projectHeader.easyLineShown[0], 1);
    f.toggle(5100, 0);
    EXPECT_EQ(trackRecord(0, 0)->routeLineSlot, 0);
    EXPECT_EQ(projectHeader.lineSlotInUse[7], 0);
}

TEST(Toggles, EasyAccelerationAndWaterReflections) {
    EntryFixture f;
    static float water[3] = {};
    UndoServices us{};
    // Records the arguments in a static array, since a lambda without captures cannot reach local
    // variables.
    us.setWater = [](float a, float b, float c) { water[0] = a, water[1] = b, water[2] = c; };
    setUndoServices(us);
    projectHeader.currentEasyStage = 2;
    f.toggle(5006, 1);
    EXPECT_EQ(projectHeader.easyEase[2], 1);
    EXPECT_EQ(f.h.newestUndoCode(), 60);
    f.toggle(5618, 1);
    // Switching on stores 2 here, not 1, which is why this toggle does not follow the pattern of
    // most table rows.
    EXPECT_EQ(*reinterpret_cast<int16_t*>(headerAt(3686)), 2);
    EXPECT_EQ(water[0], 50.0f);
    EXPECT_EQ(water[2], 1.0f);
    EXPECT_EQ(projectModified, 1);
    f.toggle(5618, 0);
    EXPECT_EQ(water[0], 100.0f);
    EXPECT_EQ(water[1], 0.0f);
    setUndoServices(UndoServices());
}

TEST(Toggles, StopoverTextOffAndOnGivesAnEmptySize24Text) {
    EntryFixture f;
    static int created = 0, destroyed = 0;
    static double size = 0;
    // A made-up handle that is not null. The stubs only pass it on or count calls and never
    // dereference it.
    static KST::Object* const kText = reinterpret_cast<KST::Object*>(0x2000);
    GlobeObjectServices objects{};
    objects.createText = [](int) {
        ++created;
        return kText;
    };
    objects.setCharacterSize = [](KST::Object*, double s) { size = s; };
    objects.destroySceneObject = [](KST::Object*) { ++destroyed; };
    setGlobeObjectServices(objects);
    const int k = projectHeader.currentPoint[0];
    textNodes[k] = kText;
    // Gives the text some content, so that the empty first line checked after switching on must
    // come from the toggle.
    point().textLines[0][0] = u'x';
    *reinterpret_cast<int16_t*>(headerAt(3620)) = 1;
    f.toggle(550, 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(textNodes[k], nullptr);
    EXPECT_EQ(point().hasText, 0);
    f.toggle(550, 1);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(textNodes[k], kText);
    EXPECT_EQ(size, 24.0);
    EXPECT_EQ(point().textLines[0][0], 0);
    EXPECT_EQ(point().hasText, 1);
    EXPECT_EQ(*reinterpret_cast<int16_t*>(headerAt(3620)), 0);   // "Text input"
    EXPECT_EQ(f.h.newestUndoCode(), 204);
    // Removes the made-up handle from the shared node table before the stub services go, so that
    // nothing later treats it as a real object.
    textNodes[k] = nullptr;
    setGlobeObjectServices(GlobeObjectServices());
}

TEST(Toggles, AngularAlignmentAndStopoverPoint) {
    EntryFixture f;
    const int p = projectHeader.currentPoint[0];
    // This toggle works in reverse: off sets curvePoint to 1 and gives the point's keys in
    // channels 0 and 1 kind 3, and on brings back 0.
    f.toggle(214, 0);
    EXPECT_EQ(point().curvePoint, 1);
    EXPECT_EQ(trackSlots[0].channels[0].keys[p].kind, 3);
    EXPECT_EQ(trackSlots[0].channels[1].keys[p].kind, 3);
    EXPECT_EQ(f.h.newestUndoCode(), 22);
    f.toggle(214, 1);
    EXPECT_EQ(point().curvePoint, 0);
    EXPECT_EQ(trackSlots[0].channels[0].keys[p].kind, 0);
    f.toggle(216, 1);
    EXPECT_EQ(point().pointKind, 1);
    // A stay of 50 is set by hand so that the 0 expected below proves that switching off clears
    // it.
    point().stay = 50;
    f.toggle(216, 0);
    EXPECT_EQ(point().pointKind, 0);
    EXPECT_EQ(point().stay, 0);
    EXPECT_EQ(f.h.newestUndoCode(), 21);
}

TEST(Toggles, ProgressionAndRollMovement) {
    EntryFixture f;
    f.toggle(363, 1);
    // The mask limits the check to the lowest bit, as option108 is a set of bits.
    EXPECT_EQ(projectHeader.option108 & 0x1, 1);
    EXPECT_EQ(f.h.newestUndoCode(), 30);
    EXPECT_TRUE(f.h.called("drawAskedFrame"));
    // Cleared first, so the 1 expected below can only come from toggle 761.
    keyThumbnailsStale = 0;
    f.toggle(761, 1);
    EXPECT_EQ(projectHeader.copyHeadObjectRoll, 1);
    EXPECT_EQ(keyThumbnailsStale, 1);
    EXPECT_EQ(f.h.newestUndoCode(), 5);
    EXPECT_TRUE(f.h.called("refreshCameraKeyStrip"));
}

}  // namespace
