// The element settings memory: remember and recall per element kind, the
// conversions, the reset defaults per block, the seeding between blocks, and
// the memory kept by a project file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "editor/settings_memory.h"
#include "files/file_fakes.h"
#include "project_versions.h"

namespace {

// Fills a current element with marked values, calls a remember operation, changes or replaces the
// current element, calls the matching recall and compares. Everything meets in
// projectHeader.elementSettingsMemory, 1160 raw bytes that hold eleven blocks and are also read as
// an ElementSettingsMemory. The current slot, point, free object or free text decides which
// element an operation touches, and the element's kind or placement picks the block. This function
// must run first in each test: it installs the memory's reset before resetProjectForTest, which
// runs it, and then builds a three-point route in slot 0.
void setup() {
    installFakeFileServices();
    ProjectServices s = projectServices();
    s.resetSettingsMemory = &resetSettingsMemory;
    setProjectServices(s);
    resetProjectForTest(25.0);
    makeRoute(0, {{10.0, 50.0}, {11.0, 51.0}, {12.0, 52.0}});
    projectHeader.currentSlot = 0;
}

// Gives direct access to a waypoint of route 0. After setup only the indexes 0 to 2 have a record,
// and the pointer is dereferenced unchecked.
WaypointRecord& point(int i) { return *trackRecord(0, i); }
Key& key(int channel, int i) { return trackSlots[0].channels[channel].keys[i]; }
// Takes any index without a check, which one test uses to select a point beyond the end of the
// route.
void makeCurrentPoint(int i) { projectHeader.currentPoint[0] = i; }

// ---- Remember into one kind, recall into a fresh element of the kind ---------------------------

struct KindCase {
    const char* name;
    size_t block;                      // offset in ElementSettingsMemory
    std::function<void()> fillSource;  // the current element, filled
    std::function<void()> makeTarget;  // a fresh element of the same kind made current
    void (*rememberOp)();
    void (*recallOp)();
    std::function<void()> check;       // on the target after the recall
};

// Most values here differ from the reset defaults, so a field that is not carried over shows up on
// the target. The stop at the stopover is set to 0 for that reason, because its default is 1.
void fillHeadSource() {
    makeCurrentPoint(0);
    WaypointRecord& w = point(0);
    w.headObjectKind = 1;
    w.headOption13 = 2;                 // motion mode
    w.headOption21[0] = 0;              // stops at stopover
    w.headOption21[1] = 1;              // calm movement
    w.headOption21[2] = 1;              // terrain tilt
    w.flightAltitude = 140;
    w.headOption912 = 3;                // automatic direction
    w.headOption0 = 1;                  // size static
    w.headOption892 = 2;                // face camera
    w.departurePause = 70000;           // fade-in time: only its low 16 bits are kept
    w.departureSwitch = 3;
    w.stay = 44;
    w.arrivalPause = 12;
    w.arrivalSwitch = 2;
    for (int i = kFxHeadFirst; i <= kFxHeadLast; ++i) w.effects[i] = int16_t(i * 3);
    w.serial = 901;
    // The size and rotations live in key channels, not in the waypoint record, so remembering has
    // to read both places. The block keeps the size as a whole number and the rotations as
    // doubles. A fraction of 0.25 is exact in binary, which allows the plain equality check later.
    key(kChHeadSize, 0).value = 150.7;
    for (int c = kChHeadRotation; c <= kChHeadRotZ; ++c) key(c, 0).value = c + 0.25;
}

void checkHeadTarget() {
    const WaypointRecord& w = point(2);
    EXPECT_EQ(w.headOption13, 2);
    EXPECT_EQ(w.headOption21[0], 0);
    EXPECT_EQ(w.headOption21[1], 1);
    EXPECT_EQ(w.headOption21[2], 1);
    EXPECT_EQ(w.flightAltitude, 140);
    EXPECT_EQ(w.headOption912, 3);
    EXPECT_EQ(w.headOption0, 1);
    EXPECT_EQ(w.headOption892, 2);
    // The block has 16 bits for this time: 70000 - 65536 = 4464.
    EXPECT_EQ(w.departurePause, 4464) << "70000 keeps its low 16 bits";
    EXPECT_EQ(w.departureSwitch, 3);
    EXPECT_EQ(w.stay, 44);
    EXPECT_EQ(w.arrivalPause, 12);
    EXPECT_EQ(w.arrivalSwitch, 2);
    for (int i = kFxHeadFirst; i <= kFxHeadLast; ++i) EXPECT_EQ(w.effects[i], i * 3) << i;
    EXPECT_EQ(key(kChHeadSize, 2).value, 150.0) << "size truncated toward zero";
    for (int c = kChHeadRotation; c <= kChHeadRotZ; ++c) EXPECT_EQ(key(c, 2).value, c + 0.25) << c;
    // Not remembered: serial, position, key times, the stopover object's effects.
    EXPECT_NE(w.serial, 901);
    EXPECT_EQ(key(kChLongitude, 2).value, 12.0);
    EXPECT_EQ(key(kChLatitude, 2).value, 52.0);
    // Recalling replaces the value of the size key but not its time. The key must still stand at
    // the same time as the waypoint's longitude key.
    EXPECT_EQ(key(kChHeadSize, 2).time, key(kChLongitude, 2).time);
    EXPECT_EQ(w.effects[kFxObjRotXOn], 0);
}

// The object's effects occupy two separate index ranges. They get different bases, 100 and 200, so
// that mixing up the ranges or copying only one of them is noticed.
void fillStopoverObjectSource() {
    makeCurrentPoint(0);
    WaypointRecord& w = point(0);
    w.stopoverObjectKind = 2;
    w.stopoverOption29 = 1;
    w.stopoverOption2 = 1;
    w.stopoverObjectSize = 77;
    w.stopoverOption52 = 3;
    for (int i = 0; i < 6; ++i) w.stopoverPlacement[i] = 5.5 * (i + 1);
    w.objectFadeIn = 10, w.objectFadeInKind = 4, w.objectStop = 60, w.objectFadeOut = 11, w.objectFadeOutKind = 9;
    for (int i = kFxObjRotXOn; i <= kFxObjRotZSpeed; ++i) w.effects[i] = int16_t(100 + i);
    for (int i = kFxObjBounceOn; i <= kFxObjMoveDistance; ++i) w.effects[i] = int16_t(200 + i);
    // The picture is the content of the element, not one of its settings. It is filled in the
    // source so that the target can prove it was not carried over.
    w.stopoverPicture[0] = u'p';
}

void checkStopoverObjectTarget() {
    const WaypointRecord& w = point(2);
    EXPECT_EQ(w.stopoverOption29, 1);
    EXPECT_EQ(w.stopoverOption2, 1);
    EXPECT_EQ(w.stopoverObjectSize, 77);
    EXPECT_EQ(w.stopoverOption52, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.stopoverPlacement[i], 5.5 * (i + 1)) << i;
    EXPECT_EQ(w.objectFadeIn, 10);
    EXPECT_EQ(w.objectFadeInKind, 4);
    EXPECT_EQ(w.objectStop, 60);
    EXPECT_EQ(w.objectFadeOut, 11);
    EXPECT_EQ(w.objectFadeOutKind, 9);
    for (int i = kFxObjRotXOn; i <= kFxObjRotZSpeed; ++i) EXPECT_EQ(w.effects[i], 100 + i) << i;
    for (int i = kFxObjBounceOn; i <= kFxObjMoveDistance; ++i) EXPECT_EQ(w.effects[i], 200 + i) << i;
    EXPECT_EQ(w.effects[kFxTextRotXOn], 0) << "the text's effects are not the object's";
    EXPECT_EQ(w.stopoverPicture[0], 0) << "the picture is not a setting";
}

// Follows the same scheme as the stopover object, with the text's own two effect ranges at bases
// 300 and 400. No kind has to be set, because stopover texts have a single block.
void fillStopoverTextSource() {
    makeCurrentPoint(0);
    WaypointRecord& w = point(0);
    w.textFontStyle = 7;
    w.textOption2146 = 2;               // alignment
    w.textOrientation = 1;              // face camera
    for (int i = 0; i < 6; ++i) w.textPlacement[i] = 1.5 * (i + 1);
    w.textFadeInKind = 5, w.textFadeOutKind = 6, w.textFadeIn = 20, w.textStop = 30, w.textFadeOut = 40;
    for (int i = kFxTextRotXOn; i <= kFxTextRotZSpeed; ++i) w.effects[i] = int16_t(300 + i);
    for (int i = kFxTextBounceOn; i <= kFxTextMoveDistance; ++i) w.effects[i] = int16_t(400 + i);
    // Gives the source some text, which must not reach the target.
    w.textLines[0][0] = u'A';
}

void checkStopoverTextTarget() {
    const WaypointRecord& w = point(2);
    EXPECT_EQ(w.textFontStyle, 7);
    EXPECT_EQ(w.textOption2146, 2);
    EXPECT_EQ(w.textOrientation, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.textPlacement[i], 1.5 * (i + 1)) << i;
    EXPECT_EQ(w.textFadeInKind, 5);
    EXPECT_EQ(w.textFadeOutKind, 6);
    EXPECT_EQ(w.textFadeIn, 20);
    EXPECT_EQ(w.textStop, 30);
    EXPECT_EQ(w.textFadeOut, 40);
    for (int i = kFxTextRotXOn; i <= kFxTextRotZSpeed; ++i) EXPECT_EQ(w.effects[i], 300 + i) << i;
    for (int i = kFxTextBounceOn; i <= kFxTextMoveDistance; ++i) EXPECT_EQ(w.effects[i], 400 + i) << i;
    EXPECT_EQ(w.textLines[0][0], 0) << "text lines are not settings";
}

// The two parameters together select one of four blocks: image separates 3D objects (0) from
// images (1), and fixed separates the globe (0) from the view (1). The count is 2 because the
// target is the element at index 1.
void fillFreeObjectSource(uint8_t image, int16_t fixed) {
    projectHeader.freeObjectCount = 2;
    projectHeader.currentFreeObject = 0;
    FreeObjectRecord& r = freeObjectRecords[0];
    r.objectKind = image;
    r.objectVariant = fixed;
    r.animationOn = 1;
    r.size = 333;
    r.faceCamera = 2;
    r.sizeStatic = 1;
    // The link and the first two position values are set here although they must not be copied.
    // The altitude in the third position value is a setting and must be.
    r.linkedStopoverSerial = 55;
    r.freeObjectPosition[0] = 8.0, r.freeObjectPosition[1] = 47.0, r.freeObjectPosition[2] = 900.0;
    r.freeObjectRotation[0] = 1.0, r.freeObjectRotation[1] = 2.0, r.freeObjectRotation[2] = 3.0;
    r.fadeIn = 7, r.fadeInEffect = 2, r.stop = 8, r.fadeOut = 9, r.fadeOutEffect = 10;
    for (int i = 0; i < 16; ++i) r.effects[i] = int16_t(i + 500);
}

// Kind and variant must equal those of the source, otherwise the recall would read another block.
// Position and link get values of their own, so that overwriting them would be seen.
void makeFreeObjectTarget(uint8_t image, int16_t fixed) {
    projectHeader.currentFreeObject = 1;
    FreeObjectRecord& r = freeObjectRecords[1];
    r.objectKind = image;
    r.objectVariant = fixed;
    r.freeObjectPosition[0] = -3.0, r.freeObjectPosition[1] = -4.0;
    r.linkedStopoverSerial = -1;
}

void checkFreeObjectTarget() {
    const FreeObjectRecord& r = freeObjectRecords[1];
    EXPECT_EQ(r.animationOn, 1);
    EXPECT_EQ(r.size, 333);
    EXPECT_EQ(r.faceCamera, 2);
    EXPECT_EQ(r.sizeStatic, 1);
    EXPECT_EQ(r.freeObjectPosition[2], 900.0) << "altitude is recalled";
    EXPECT_EQ(r.freeObjectPosition[0], -3.0) << "longitude stays";
    EXPECT_EQ(r.freeObjectPosition[1], -4.0) << "latitude stays";
    EXPECT_EQ(r.linkedStopoverSerial, -1) << "links are not settings";
    EXPECT_EQ(r.freeObjectRotation[2], 3.0);
    EXPECT_EQ(r.fadeIn, 7);
    EXPECT_EQ(r.fadeInEffect, 2);
    EXPECT_EQ(r.stop, 8);
    EXPECT_EQ(r.fadeOut, 9);
    EXPECT_EQ(r.fadeOutEffect, 10);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.effects[i], i + 500) << i;
}

// The placement alone selects between the two free-text blocks.
void fillFreeTextSource(int16_t placement) {
    projectHeader.freeTextCount = 2;
    projectHeader.currentFreeText = 0;
    FreeTextRecord& t = freeTextRecords[0];
    t.freeTextPlacement = placement;
    t.fontStyle = 4;
    t.freeTextAlignment = 2;
    t.freeTextFaceCamera = 1;
    t.freeTextLongitude = 30.0, t.freeTextLatitude = 40.0, t.freeTextAltitude = 2500.0;
    t.freeTextRotationX = 4.0, t.freeTextRotationY = 5.0, t.freeTextRotationZ = 6.0;
    t.fadeIn = 1, t.freeTextFadeInEffect = 2, t.stop = 3, t.fadeOut = 4, t.freeTextFadeOutEffect = 5;
    // Runs from -8 to 7, so negative effect values have to survive the round trip with their sign.
    for (int i = 0; i < 16; ++i) t.effects[i] = int16_t(i - 8);
}

// Needs the same placement as the source to reach the same block. Longitude and latitude are
// preset because a recall must leave them as they are.
void makeFreeTextTarget(int16_t placement) {
    projectHeader.currentFreeText = 1;
    FreeTextRecord& t = freeTextRecords[1];
    t.freeTextPlacement = placement;
    t.freeTextLongitude = -1.0, t.freeTextLatitude = -2.0;
}

void checkFreeTextTarget() {
    const FreeTextRecord& t = freeTextRecords[1];
    EXPECT_EQ(t.fontStyle, 4);
    EXPECT_EQ(t.freeTextAlignment, 2);
    EXPECT_EQ(t.freeTextFaceCamera, 1);
    EXPECT_EQ(t.freeTextLongitude, -1.0);
    EXPECT_EQ(t.freeTextLatitude, -2.0);
    EXPECT_EQ(t.freeTextAltitude, 2500.0);
    EXPECT_EQ(t.freeTextRotationX, 4.0);
    EXPECT_EQ(t.freeTextRotationZ, 6.0);
    EXPECT_EQ(t.fadeIn, 1);
    EXPECT_EQ(t.freeTextFadeInEffect, 2);
    EXPECT_EQ(t.stop, 3);
    EXPECT_EQ(t.fadeOut, 4);
    EXPECT_EQ(t.freeTextFadeOutEffect, 5);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.effects[i], i - 8) << i;
}

// The offset serves both as the start of a block and as an index into the raw header bytes. The
// flag memoryValid is the first byte of a block, so indexing with the offset reads the flag
// directly.
#define BLOCK(f) offsetof(ElementSettingsMemory, f)
const KindCase kKindCases[] = {
    {"3D head object", BLOCK(headObject3dMemory), fillHeadSource,
     [] {
         makeCurrentPoint(2);
         point(2).headObjectKind = 1;
     },
     rememberWaypointSettings, recallWaypointSettings, checkHeadTarget},
    {"image head object", BLOCK(headObjectOtherMemory),
     [] {
         fillHeadSource();
         point(0).headObjectKind = 2;
     },
     [] {
         makeCurrentPoint(2);
         point(2).headObjectKind = 4;   // "Off" shares the other block
     },
     rememberWaypointSettings, recallWaypointSettings, checkHeadTarget},
    {"stopover image", BLOCK(stopoverObjectOtherMemory), fillStopoverObjectSource,
     [] {
         makeCurrentPoint(2);
         // The source has kind 2 and this target kind 0. Both use the block for other objects,
         // since only kind 1 has the 3D block.
         point(2).stopoverObjectKind = 0;
     },
     rememberStopoverObjectSettings, recallStopoverObjectSettings, checkStopoverObjectTarget},
    {"stopover 3D object", BLOCK(stopoverObject3dMemory),
     [] {
         fillStopoverObjectSource();
         point(0).stopoverObjectKind = 1;
     },
     [] {
         makeCurrentPoint(2);
         point(2).stopoverObjectKind = 1;
     },
     rememberStopoverObjectSettings, recallStopoverObjectSettings, checkStopoverObjectTarget},
    {"stopover text", BLOCK(stopoverTextMemory), fillStopoverTextSource, [] { makeCurrentPoint(2); },
     rememberStopoverTextSettings, recallStopoverTextSettings, checkStopoverTextTarget},
    {"free 3D object on the globe", BLOCK(freeObject3dDynamicMemory), [] { fillFreeObjectSource(0, 0); },
     [] { makeFreeObjectTarget(0, 0); }, rememberFreeObjectSettings, recallFreeObjectSettings, checkFreeObjectTarget},
    {"free image on the globe", BLOCK(freeImageDynamicMemory), [] { fillFreeObjectSource(1, 0); },
     [] { makeFreeObjectTarget(1, 0); }, rememberFreeObjectSettings, recallFreeObjectSettings, checkFreeObjectTarget},
    {"free 3D object on the view", BLOCK(freeObject3dStaticMemory), [] { fillFreeObjectSource(0, 1); },
     [] { makeFreeObjectTarget(0, 1); }, rememberFreeObjectSettings, recallFreeObjectSettings, checkFreeObjectTarget},
    {"free image on the view", BLOCK(freeImageStaticMemory), [] { fillFreeObjectSource(1, 1); },
     [] { makeFreeObjectTarget(1, 1); }, rememberFreeObjectSettings, recallFreeObjectSettings, checkFreeObjectTarget},
    {"free text on the globe", BLOCK(freeTextDynamicMemory), [] { fillFreeTextSource(0); },
     [] { makeFreeTextTarget(0); }, rememberFreeTextSettings, recallFreeTextSettings, checkFreeTextTarget},
    {"free text on the view", BLOCK(freeTextStaticMemory), [] { fillFreeTextSource(1); },
     [] { makeFreeTextTarget(1); }, rememberFreeTextSettings, recallFreeTextSettings, checkFreeTextTarget},
};

TEST(SettingsMemory, EachKindIsRememberedIntoItsOwnBlockAndRecalledIntoAFreshElement) {
    // The order matters. Setup clears what the previous case left, the remember needs the source
    // to be current, and makeTarget must move the current index before the recall. Otherwise the
    // check would look at an element that was never written.
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.name);
        setup();
        c.fillSource();
        c.rememberOp();
        EXPECT_EQ(projectHeader.elementSettingsMemory[c.block], 1) << "memoryValid";
        // After setup all flags are 0, so their sum counts the blocks marked as remembered.
        // Together with the check above, a sum of 1 rules out that a second block was marked as
        // well.
        int valid = 0;
        for (size_t b : {BLOCK(headObject3dMemory), BLOCK(headObjectOtherMemory), BLOCK(stopoverObject3dMemory),
                         BLOCK(stopoverObjectOtherMemory), BLOCK(stopoverTextMemory), BLOCK(freeObject3dStaticMemory),
                         BLOCK(freeImageStaticMemory), BLOCK(freeTextStaticMemory), BLOCK(freeObject3dDynamicMemory),
                         BLOCK(freeImageDynamicMemory), BLOCK(freeTextDynamicMemory)})
            valid += projectHeader.elementSettingsMemory[b];
        EXPECT_EQ(valid, 1) << "only the own block is valid";
        c.makeTarget();
        c.recallOp();
        c.check();
    }
}
#undef BLOCK

TEST(SettingsMemory, WithoutACurrentElementNothingHappens) {
    setup();
    // A copy of the whole memory is compared at the end, so a stray write to any block is caught,
    // not just one to the expected block.
    const ElementSettingsMemory before = readElementSettingsMemory();
    projectHeader.currentSlot = 10;     // the camera track is no route
    projectHeader.currentFreeObject = -1;
    projectHeader.currentFreeText = -1;
    // With no route slot current and both free indexes at -1, these calls must return without
    // touching a record or the memory.
    for (auto op : {rememberWaypointSettings, rememberStopoverObjectSettings, rememberStopoverTextSettings,
                    rememberFreeObjectSettings, rememberFreeTextSettings, recallWaypointSettings,
                    recallFreeObjectSettings, recallFreeTextSettings})
        op();
    projectHeader.currentSlot = 0;
    // The route slot is valid again here, so this covers the other condition: the point index
    // itself must lie within the route.
    makeCurrentPoint(7);                // beyond the route's three points
    rememberWaypointSettings();
    const ElementSettingsMemory after = readElementSettingsMemory();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// ---- Conversions and the checked font style ---------------------------------------------------

TEST(SettingsMemory, ConversionsOfSizeFadeTimesFontStyleAndAlignment) {
    // Values are narrowed when remembered and widened again when recalled. A fade time of -1 keeps
    // its low 16 bits and comes back unsigned as 65535, and a size of 1e9 is held at 32767. The
    // byte 200 is stored as 200 - 256 = -56. As a style it is recalled as 0, being outside 0 to 9,
    // whereas an alignment of 255 is stored as -1 and returns as 255, because alignments are not
    // checked.
    struct Case {
        const char* name;
        double size;
        int32_t fadeOut;
        uint8_t textStyle, textAlignment;
        double sizeBack;
        int32_t fadeOutBack;
        int16_t storedStyle, storedAlignment;
        uint8_t styleBack, alignmentBack;
    } cases[] = {
        {"plain values", 100.0, 25, 3, 1, 100.0, 25, 3, 1, 3, 1},
        {"fractions truncated toward zero", -150.7, 65535, 9, 0, -150.0, 65535, 9, 0, 9, 0},
        {"fade time over 16 bits", 99.99, 70000, 0, 2, 99.0, 4464, 0, 2, 0, 2},
        {"bytes above 127 sign-extended; a style out of range is 0", 1.0, 0, 200, 255, 1.0, 0, -56, -1, 0, 255},
        {"style 10 is none of the ten", 1e9, -1, 10, 128, 32767.0, 65535, 10, -128, 0, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup();
        makeCurrentPoint(1);
        WaypointRecord& w = point(1);
        key(kChHeadSize, 1).value = c.size;
        w.arrivalPause = c.fadeOut;
        w.textFontStyle = c.textStyle;
        w.textOption2146 = c.textAlignment;
        rememberWaypointSettings();
        rememberStopoverTextSettings();
        const ElementSettingsMemory m = readElementSettingsMemory();
        // The stored style is still the unchecked value, for example 10. The range check belongs
        // to the recall, so the memory itself can hold styles that are never applied.
        EXPECT_EQ(m.stopoverTextMemory.fontStyle, c.storedStyle);
        EXPECT_EQ(m.stopoverTextMemory.alignment, c.storedAlignment);
        // Overwrites the source fields before the recall. Without this the comparisons below could
        // pass on values that were never restored.
        key(kChHeadSize, 1).value = 5.0;
        w.arrivalPause = 0;
        w.textFontStyle = 1, w.textOption2146 = 1;
        recallWaypointSettings();
        recallStopoverTextSettings();
        EXPECT_EQ(key(kChHeadSize, 1).value, c.sizeBack);
        EXPECT_EQ(w.arrivalPause, c.fadeOutBack);
        EXPECT_EQ(w.textFontStyle, c.styleBack);
        EXPECT_EQ(w.textOption2146, c.alignmentBack);
    }
}

TEST(SettingsMemory, AFreeTextStyleFromALoadedProjectOutsideTheTenStylesIsRecalledAsZero) {
    for (int16_t style : {int16_t(-1), int16_t(10), int16_t(300), int16_t(9)}) {
        setup();
        // Writes the style straight into the block, as a loaded file could, and so bypasses the
        // narrowing done by a remember. The values cover both sides of the range, and 9 is the
        // last one accepted.
        ElementSettingsMemory m = readElementSettingsMemory();
        m.freeTextDynamicMemory.fontStyle = style;
        writeElementSettingsMemory(m);
        projectHeader.currentFreeText = 0;
        // Starts from a valid style other than 0 and 9, so the expected result can only come from
        // the recall.
        freeTextRecords[0].fontStyle = 3;
        recallFreeTextSettings();
        EXPECT_EQ(freeTextRecords[0].fontStyle, style == 9 ? 9 : 0) << style;
    }
}

// ---- Reset -------------------------------------------------------------------------------------

TEST(SettingsMemory, ResetGivesEachBlockItsDefaultsAndLeavesUnusedBytes) {
    // Ties each reset bit to the offset of its block. The bits do not follow the order in memory:
    // 0x20 is the block at 328 and 0x8 the one at 536. Two head blocks of 112 bytes and nine
    // others of 104 make up 224 + 936 = 1160 bytes.
    struct Case {
        uint32_t bit;
        size_t block;
        int layout;        // 0 head, 1 object, 2 text
        double textAltitude;
    } cases[] = {
        {0x1, 0, 0, 0}, {0x2, 112, 0, 0}, {0x4, 224, 1, 0}, {0x20, 328, 1, 0}, {0x100, 432, 2, 100.0},
        {0x8, 536, 1, 0}, {0x40, 640, 1, 0}, {0x200, 744, 2, 0.0}, {0x10, 848, 1, 0}, {0x80, 952, 1, 0},
        {0x400, 1056, 2, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        setup();
        // A fill that differs from the defaults makes visible which bytes the reset writes.
        std::memset(projectHeader.elementSettingsMemory, 0xAB, 1160);
        resetSettingsMemory(c.bit);
        const uint8_t* p = projectHeader.elementSettingsMemory + c.block;
        EXPECT_EQ(p[0], 0) << "memoryValid";
        // Every other block is untouched.
        for (size_t i = 0; i < 1160; ++i) {
            // The size follows from the layout. All bytes outside the block under test must still
            // hold the fill, which proves that one bit resets one block.
            const size_t size = c.layout == 0 ? 112 : 104;
            if (i >= c.block && i < c.block + size) continue;
            ASSERT_EQ(projectHeader.elementSettingsMemory[i], 0xAB) << "byte " << i;
        }
        if (c.layout == 0) {
            HeadObjectMemoryBlock b;
            std::memcpy(&b, p, sizeof b);
            EXPECT_EQ(b.stopsAtStopover, 1);
            EXPECT_EQ(b.flightAltitude, 100);
            EXPECT_EQ(b.autoDirection, 1);
            EXPECT_EQ(b.size, 100);
            EXPECT_EQ(b.motionMode, 0);
            EXPECT_EQ(b.sizeStatic, 0);
            EXPECT_EQ(b.rotationZ, 0.0);
            EXPECT_EQ(b.fadeOutEffect, 0);
            EXPECT_EQ(b.effects[15], 0);
            // The unused bytes keep the fill, so a reset has to assign the fields one by one.
            // Clearing the whole block first would fail here.
            EXPECT_EQ(b.unused5, 0xAB);
            EXPECT_EQ(b.unused106[5], 0xAB);
        } else if (c.layout == 1) {
            ObjectMemoryBlock b;
            std::memcpy(&b, p, sizeof b);
            EXPECT_EQ(b.animationOn, 1);
            EXPECT_EQ(b.size, 100);
            EXPECT_EQ(b.sizeStatic, 0);
            EXPECT_EQ(b.faceCamera, 0);
            EXPECT_EQ(b.altitude, 0.0);
            EXPECT_EQ(b.effects[15], 0);
            EXPECT_EQ(b.unused98[0], 0xAB);
        } else {
            TextMemoryBlock b;
            std::memcpy(&b, p, sizeof b);
            EXPECT_EQ(b.alignment, 1);
            EXPECT_EQ(b.faceCamera, 3);
            // The default altitude depends on the block, not just on the layout. It is 100 for
            // stopover texts and texts on the globe, and 0 for texts on the view.
            EXPECT_EQ(b.altitude, c.textAltitude);
            EXPECT_EQ(b.fontStyle, 0);
            EXPECT_EQ(b.distance, 0.0);
            EXPECT_EQ(b.effects[0], 0);
            EXPECT_EQ(b.unused1, 0xAB);
            EXPECT_EQ(b.unused98[5], 0xAB);
        }
    }
}

TEST(SettingsMemory, ANewProjectRecallsTheDefaults) {
    setup();   // resetProjectDefaults runs the installed reset with every bit
    projectHeader.freeObjectCount = 1;
    projectHeader.currentFreeObject = 0;
    FreeObjectRecord& r = freeObjectRecords[0];
    // The record is filled with other values first, so the zeros and defaults checked below must
    // have been written by the recall. No settings were remembered before, which shows that
    // memoryValid does not hold back a recall.
    std::memset(r.effects, 0x11, sizeof r.effects);
    r.freeObjectRotation[0] = 45.0;
    r.fadeIn = 30;
    recallFreeObjectSettings();
    EXPECT_EQ(r.animationOn, 1);
    EXPECT_EQ(r.size, 100);
    EXPECT_EQ(r.faceCamera, 0);
    EXPECT_EQ(r.freeObjectPosition[2], 0.0);
    EXPECT_EQ(r.freeObjectRotation[0], 0.0);
    EXPECT_EQ(r.fadeIn, 0);
    for (int16_t e : r.effects) EXPECT_EQ(e, 0);
    // A never-remembered free-text block still gives its defaults.
    projectHeader.currentFreeText = 0;
    // Switching the placement makes the same record read the other block. The altitude is set to
    // 55 each time, a value that neither block has as its default.
    for (int16_t placement : {int16_t(1), int16_t(0)}) {
        freeTextRecords[0].freeTextPlacement = placement;
        freeTextRecords[0].freeTextAltitude = 55.0;
        recallFreeTextSettings();
        EXPECT_EQ(freeTextRecords[0].freeTextAltitude, placement ? 0.0 : 100.0);
        EXPECT_EQ(freeTextRecords[0].freeTextAlignment, 1);
        EXPECT_EQ(freeTextRecords[0].freeTextFaceCamera, 3);
    }
}

// ---- Seeding -----------------------------------------------------------------------------------

TEST(SettingsMemory, AFreeImageOnTheGlobeSeedsTheOtherImageBlocksUntilTheyAreRemembered) {
    setup();
    projectHeader.freeObjectCount = 1;
    projectHeader.currentFreeObject = 0;
    FreeObjectRecord& r = freeObjectRecords[0];
    // Kind 1 without a variant is an image on the globe, the source that passes its size on to the
    // image blocks of head and stopover.
    r.objectKind = 1;
    r.sizeStatic = 1;
    r.size = 80;
    r.faceCamera = 2;
    rememberFreeObjectSettings();
    ElementSettingsMemory m = readElementSettingsMemory();
    EXPECT_EQ(m.headObjectOtherMemory.sizeStatic, 1);
    EXPECT_EQ(m.headObjectOtherMemory.size, 80);
    EXPECT_EQ(m.headObjectOtherMemory.faceCamera, 0) << "only the sizes are seeded";
    // Seeding leaves memoryValid at 0. That keeps the block open to later seeds until an element
    // of its own kind is remembered.
    EXPECT_EQ(m.headObjectOtherMemory.memoryValid, 0);
    EXPECT_EQ(m.stopoverObjectOtherMemory.sizeStatic, 1);
    EXPECT_EQ(m.stopoverObjectOtherMemory.size, 80);
    EXPECT_EQ(m.stopoverObjectOtherMemory.memoryValid, 0);
    EXPECT_EQ(m.headObject3dMemory.size, 100) << "the 3D blocks follow 3D objects only";
    // A stopover image remembered once: its block stops following.
    makeCurrentPoint(1);
    point(1).stopoverObjectKind = 2;
    point(1).stopoverObjectSize = 60;
    // This remember sets memoryValid in the stopover block. The next free image has size 70, which
    // the head block takes over, while the stopover block stays at its own 60.
    rememberStopoverObjectSettings();
    r.size = 70;
    rememberFreeObjectSettings();
    m = readElementSettingsMemory();
    EXPECT_EQ(m.stopoverObjectOtherMemory.size, 60);
    EXPECT_EQ(m.stopoverObjectOtherMemory.memoryValid, 1);
    EXPECT_EQ(m.headObjectOtherMemory.size, 70);
}

TEST(SettingsMemory, SeedingFollowsTheTableForEverySource) {
    struct Case {
        const char* name;
        std::function<void()> remember;
        std::vector<size_t> changedBlocks;   // offsets of blocks other than the own one that change
    } cases[] = {
        {"a static free 3D object seeds nothing",
         [] {
             projectHeader.currentFreeObject = 0;
             // A variant of 1 puts the object on the view. Its size would be noticed in any other
             // block, because the default there is 100.
             freeObjectRecords[0].objectVariant = 1;
             freeObjectRecords[0].size = 5;
             freeObjectRecords[0].sizeStatic = 1;
             rememberFreeObjectSettings();
         },
         {}},
        {"a static free image seeds nothing",
         [] {
             projectHeader.currentFreeObject = 0;
             freeObjectRecords[0].objectKind = 1;
             freeObjectRecords[0].objectVariant = 1;
             freeObjectRecords[0].size = 5;
             rememberFreeObjectSettings();
         },
         {}},
        {"a 3D head object seeds the stopover and the dynamic free 3D blocks",
         [] {
             makeCurrentPoint(0);
             point(0).headObjectKind = 1;
             // The fraction is dropped here too, so 42 is what gets passed on. It differs from the
             // default of 100, which is what makes the seeded blocks count as changed.
             key(kChHeadSize, 0).value = 42.9;
             rememberWaypointSettings();
         },
         {224, 848}},
        {"a dynamic free 3D object seeds the 3D head and stopover blocks",
         [] {
             projectHeader.currentFreeObject = 0;
             freeObjectRecords[0].size = 5;
             rememberFreeObjectSettings();
         },
         {0, 224}},
        {"a stopover text seeds both free-text blocks",
         [] {
             makeCurrentPoint(0);
             point(0).textFontStyle = 2;
             rememberStopoverTextSettings();
         },
         {744, 1056}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup();
        const ElementSettingsMemory before = readElementSettingsMemory();
        c.remember();
        const ElementSettingsMemory after = readElementSettingsMemory();
        const auto* a = reinterpret_cast<const uint8_t*>(&before);
        const auto* b = reinterpret_cast<const uint8_t*>(&after);
        // Lists the starts of the eleven blocks and the end of the memory, so the size of block k
        // is starts[k + 1] - starts[k]. For the last one that is 1160 - 1056 = 104.
        const size_t starts[] = {0, 112, 224, 328, 432, 536, 640, 744, 848, 952, 1056, 1160};
        int changedOthers = 0;
        for (int k = 0; k < 11; ++k) {
            const bool changed = std::memcmp(a + starts[k], b + starts[k], starts[k + 1] - starts[k]) != 0;
            // After setup no block is valid, so a block with its flag at 1 is the one just
            // remembered. It is left out and only the seeded ones are counted.
            if (!changed || b[starts[k]] == 1) continue;    // the own block is the valid one
            ++changedOthers;
            EXPECT_NE(std::find(c.changedBlocks.begin(), c.changedBlocks.end(), starts[k]), c.changedBlocks.end())
                << "block at " << starts[k] << " changed";
            EXPECT_EQ(b[starts[k]], 0) << "seeding never sets memoryValid";
        }
        // The search above rejects blocks that are not expected, and this count rejects missing
        // ones. Together they require exactly the listed set.
        EXPECT_EQ(changedOthers, int(c.changedBlocks.size()));
    }
}

TEST(SettingsMemory, AStopoverTextSeedsItsPlacementWhichAFreeTextRecallNeverWritesBack) {
    setup();
    makeCurrentPoint(0);
    // A stopover text places itself around its point, so its first two placement values mean
    // rotation and distance. They are passed on to the free-text blocks, where a recall must not
    // mistake them for longitude and latitude.
    point(0).textPlacement[0] = 33.0;   // rotation around the point
    point(0).textPlacement[1] = 44.0;   // distance
    point(0).textPlacement[2] = 250.0;  // altitude
    rememberStopoverTextSettings();
    ElementSettingsMemory m = readElementSettingsMemory();
    for (const TextMemoryBlock* t : {&m.freeTextDynamicMemory, &m.freeTextStaticMemory}) {
        EXPECT_EQ(t->rotationAround, 33.0);
        EXPECT_EQ(t->distance, 44.0);
        EXPECT_EQ(t->altitude, 250.0);
        EXPECT_EQ(t->memoryValid, 0);
    }
    projectHeader.currentFreeText = 0;
    // Fills the fields a recall must not touch with recognisable values. The placement stays 0, so
    // the recall reads the block for texts on the globe.
    FreeTextRecord before{};
    before.freeTextLongitude = 1.0, before.freeTextLatitude = 2.0;
    before.freeTextLinkSerial = 0x5A5A5A5A;
    std::memset(before.freeTextLines, 0x5A, sizeof before.freeTextLines);
    freeTextRecords[0] = before;
    recallFreeTextSettings();
    const FreeTextRecord& t = freeTextRecords[0];
    EXPECT_EQ(t.freeTextAltitude, 250.0);
    EXPECT_EQ(t.freeTextLongitude, 1.0);
    EXPECT_EQ(t.freeTextLatitude, 2.0);
    EXPECT_EQ(t.freeTextLinkSerial, before.freeTextLinkSerial) << "link serial untouched";
    EXPECT_EQ(std::memcmp(t.freeTextLines, before.freeTextLines, sizeof t.freeTextLines), 0) << "text lines untouched";
    // A free text remembered afterwards does not write +8 and +16 of its siblings.
    freeTextRecords[0].freeTextAltitude = 10.0;
    // The text on the globe seeds its sibling on the view, which takes the altitude 10 but keeps
    // the rotation 33 from the earlier stopover seed. The stopover block is valid by now and so
    // keeps its 250.
    rememberFreeTextSettings();
    m = readElementSettingsMemory();
    EXPECT_EQ(m.freeTextStaticMemory.altitude, 10.0);
    EXPECT_EQ(m.freeTextStaticMemory.rotationAround, 33.0);
    EXPECT_EQ(m.stopoverTextMemory.altitude, 250.0) << "a remembered stopover text is not seeded";
}

// ---- The editor's callers ---------------------------------------------------------------------

TEST(SettingsMemory, CallerNumbersReachTheirOperations) {
    // Two numberings are in use. Number 0 reaches the free-object operations through
    // rememberSettingsOf and recallSettingsOf, while rememberOperation gives null for 0 and the
    // waypoint operation for 1.
    setup();
    projectHeader.currentFreeObject = 0;
    freeObjectRecords[0].size = 123;
    rememberSettingsOf(0);
    EXPECT_EQ(readElementSettingsMemory().freeObject3dDynamicMemory.size, 123);
    // Changes the size after remembering, so that getting 123 back proves the recall ran.
    freeObjectRecords[0].size = 1;
    recallSettingsOf(0);
    EXPECT_EQ(freeObjectRecords[0].size, 123);
    // Numbers without an operation, including negative ones, must be ignored and not used as an
    // index.
    rememberSettingsOf(3);   // no such memory
    recallSettingsOf(-1);
    EXPECT_EQ(rememberOperation(0), nullptr);
    EXPECT_EQ(rememberOperation(1), &rememberWaypointSettings);
    EXPECT_EQ(rememberOperation(5), &rememberFreeTextSettings);
    EXPECT_EQ(rememberOperation(6), nullptr);
}

// ---- The project file keeps the memory ---------------------------------------------------------

TEST(SettingsMemory, AProjectFileKeepsTheMemoryAndAnOlderFileLoadsTheDefaults) {
    setup();
    TempDataFolder data;
    // Gives neighbouring bytes different values. The pattern repeats only after 256 bytes, so a
    // block that is saved or loaded a few bytes off is detected.
    for (size_t i = 0; i < 1160; ++i) projectHeader.elementSettingsMemory[i] = uint8_t(i * 7 + 1);
    const ElementSettingsMemory saved = readElementSettingsMemory();
    const std::u16string file = u16(data.data() / "memory.prj");
    ASSERT_EQ(writeProjectFile(file.c_str()), ProjectFileStatus::ok);
    // Wipes the memory between saving and loading. Otherwise the comparison would also pass if the
    // loader left the memory alone.
    resetSettingsMemory(kAllSettingsMemory);
    ASSERT_EQ(loadProject(file.c_str(), 0), 0);
    const ElementSettingsMemory loaded = readElementSettingsMemory();
    EXPECT_EQ(std::memcmp(&saved, &loaded, sizeof saved), 0);

    // Version 3328 ends before the memory: every block at its defaults.
    project_versions::OldProjectFile old = project_versions::sampleOldProject(3328, project_versions::kMagicKhd5);
    // The range is 160096 - 158936 = 1160 bytes, the size of the memory. If the loader took these
    // bytes for an old version, the memory would hold 0xEE and differ from the defaults.
    for (size_t i = 158936; i < 160096; ++i) old.header[i] = 0xEE;
    const std::u16string oldFile = u16(data.data() / "old.prj");
    writeBytes(data.data() / "old.prj", project_versions::writeOldProjectFile(old));
    ASSERT_EQ(loadProject(oldFile.c_str(), 0), 0);
    const ElementSettingsMemory fromOld = readElementSettingsMemory();
    // The loaded state has to be copied before this reset, which overwrites it to produce the
    // expected defaults.
    resetSettingsMemory(kAllSettingsMemory);
    const ElementSettingsMemory defaults = readElementSettingsMemory();
    EXPECT_EQ(std::memcmp(&fromOld, &defaults, sizeof defaults), 0);
    // Two fixed values are checked as well, because the comparison alone would also pass if the
    // loader and the reset both left the memory at zero.
    EXPECT_EQ(fromOld.freeTextDynamicMemory.altitude, 100.0);
    EXPECT_EQ(fromOld.headObject3dMemory.size, 100);
}

}  // namespace
