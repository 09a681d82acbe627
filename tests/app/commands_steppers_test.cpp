// The stepper buttons of the side panel through the harness: one row per
// pair (typed from the side panel's stepper tables): one inside each bound
// steps onto the bound, at the bound nothing changes; the undo step (first,
// on change, none), the knob, the value field, the setter call, and undo back.
#include "app/commands_fields_support.h"

#include "app/commands/commands_steppers.h"

#include <cstring>

namespace {

// One table drives most of the tests: a row names two buttons, their knob, the stepped field, its
// range and the expected side effects. checkStep() sets the field one inside a bound, clicks onto
// the bound, undoes the step and then clicks again at the bound. Rows for the effect blocks are
// generated from smaller tables and added to the written ones. Fields are reached by byte offset
// from a base that is looked up at each access, because fixture and setup decide which waypoint,
// slot or stage is current. The tests after the table cover rounding, clamping, joined undo steps,
// positions and navigation between waypoints.
[[maybe_unused]] const auto& kEdition = currentEdition();

// Says what a click at the bound does to the history. First records before the range is looked at,
// so a step appears even if nothing changes; OnChange records only for a real change. None means
// the button records nothing up front, though such a row can still have a step on top after a
// successful change.
enum class Undo { First, OnChange, None };

struct StepCase {
    uint32_t minus, plus, knob;
    std::function<double&()> value;   // as a double view of the stepped field (see Access)
    double lo, hi;
    int undoCode;      // the code on top after a step (0: none is kept)
    Undo undo;
    uint32_t field;    // value field or label written by the button; 0: the setter writes it
    bool setter;       // the knob's value setter is called
};

// The stepped field, read and written in its own width.
enum class W { I8, U8, I16, U16, I32, F64 };
// Describes a field without holding its address. The base is a function because the table is built
// before any fixture exists, and the record it leads to depends on the waypoint, line slot or
// stage that is current at the time of the call.
struct Access {
    uint8_t* (*base)();
    int offset;
    W width;
};

uint8_t* headerBase() { return reinterpret_cast<uint8_t*>(&projectHeader); }
uint8_t* pointBase() { return reinterpret_cast<uint8_t*>(&point()); }
// Goes to the waypoint where the current easy stage begins, which need not be the selected
// waypoint.
uint8_t* easyStartBase() { return reinterpret_cast<uint8_t*>(trackRecord(0, currentEasyStageStart())); }
uint8_t* objectBase() { return reinterpret_cast<uint8_t*>(&freeObjectRecords[0]); }
uint8_t* textBase() { return reinterpret_cast<uint8_t*>(&freeTextRecords[0]); }
uint8_t* keysBase() { return reinterpret_cast<uint8_t*>(&trackSlots[0].channels[0]); }
// Follows the waypoint's style index into the header's style table, so the size belongs to the
// shared style and not to the waypoint.
uint8_t* pointStyleBase() { return reinterpret_cast<uint8_t*>(&projectHeader.fontStyles[point().textFontStyle]); }
uint8_t* textStyleBase() { return reinterpret_cast<uint8_t*>(&projectHeader.fontStyles[freeTextRecords[0].fontStyle]); }
// The line settings are kept per slot, so this follows the current waypoint's slot number into the
// header.
uint8_t* slotBase() { return reinterpret_cast<uint8_t*>(&projectHeader.lineArtDistance[point().routeLineSlot]); }
uint8_t* bodyBase() { return reinterpret_cast<uint8_t*>(&projectHeader.bodyGroup[point().routeLineSlot]); }
uint8_t* stageBase() { return reinterpret_cast<uint8_t*>(&projectHeader.stageDuration[0][projectHeader.currentStage[0]]); }
uint8_t* easyStageBase() { return reinterpret_cast<uint8_t*>(&projectHeader.easyStageDuration[projectHeader.currentEasyStage]); }

// Reads the field in its own width and sign and widens it to double, which holds each of these
// integer types exactly. memcpy avoids reading a wider type through a byte pointer at an offset
// that may not be aligned. A byte FF reads as -1 for I8 and as 255 for U8.
double get(const Access& a) {
    const uint8_t* p = a.base() + a.offset;
    switch (a.width) {
    case W::I8: return int8_t(*p);
    case W::U8: return *p;
    case W::I16: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case W::U16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case W::I32: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case W::F64: { double v; std::memcpy(&v, p, 8); return v; }
    }
    return 0;
}
// The counterpart of get(). Going through int32_t first keeps negative values well defined: -199
// is stored as 65337 and read back by the I16 case as -199.
void set(const Access& a, double v) {
    uint8_t* p = a.base() + a.offset;
    switch (a.width) {
    case W::I8: case W::U8: *p = uint8_t(int32_t(v)); break;
    case W::I16: case W::U16: { const uint16_t x = uint16_t(int32_t(v)); std::memcpy(p, &x, 2); break; }
    case W::I32: { const int32_t x = int32_t(v); std::memcpy(p, &x, 4); break; }
    case W::F64: std::memcpy(p, &v, 8); break;
    }
}
// The head object's key of the current waypoint in channel c (the key value is the second double).
Access key(int c) { return {keysBase, c * int(sizeof(KeyChannel)) + 8 + 24 * 1 + 8, W::F64}; }

// One pair of stepper buttons and what a click on it must do. Generated rows start with a null
// name that allRows() fills in before the rows reach the tests.
struct Row {
    const char* name;
    uint32_t minus, plus, knob;
    Access at;
    double lo, hi;
    // Expected on top of the history after a step; checkStep() also undoes it and wants the start
    // value back.
    int undoCode;
    Undo undo;
    uint32_t field;   // written by the button itself; 0 none
    // If false, the last recorded callback must not be this knob with the bound, because the
    // button does the work itself.
    bool setter;
};

// In each row the minus id comes before the plus id whatever their numbers: CloudHeight has minus
// 4515 and plus 4514. Two rows may share a field, as Size3D and EasyObjectSize do at offset 3796
// with the same undo code, and then differ in their knobs.
const Row kRows[] = {
    // Scene and overlay settings (undo first, stored, finished by the setter)
    {"CloudHeight", 4515, 4514, 4513, {headerBase, 3002, W::U16}, 1, 1000, 286, Undo::First, 0, true},
    {"CloudShiftX", 4502, 4501, 4500, {headerBase, 3870, W::I16}, 0, 359, 282, Undo::First, 0, true},
    {"CloudShiftY", 4505, 4504, 4503, {headerBase, 3874, W::I16}, 0, 179, 283, Undo::First, 0, true},
    {"WindDirection", 4508, 4507, 4506, {headerBase, 3040, W::I16}, 0, 359, 284, Undo::First, 0, true},
    {"WindSpeed", 4512, 4510, 4509, {headerBase, 3042, W::I16}, 0, 1000, 285, Undo::First, 0, true},
    {"WaveHeight", 4518, 4517, 4516, {headerBase, 2996, W::U16}, 1, 2000, 278, Undo::First, 0, true},
    {"WaveDirection", 4521, 4520, 4519, {headerBase, 2998, W::U16}, 0, 359, 279, Undo::First, 0, true},
    {"DofStrength", 2703, 2702, 2701, {headerBase, 3052, W::I16}, 0, 100, 275, Undo::First, 0, true},
    {"DofFocalLength", 2706, 2705, 2704, {headerBase, 3054, W::I16}, 0, 100, 276, Undo::First, 0, true},
    {"DynamicShadow", 670, 671, 669, {headerBase, 184, W::I16}, 0, 100, 327, Undo::First, 0, true},
    {"StaticShadow", 680, 681, 679, {headerBase, 188, W::I16}, 0, 100, 328, Undo::First, 0, true},
    {"ShadowDistance", 674, 675, 673, {headerBase, 2436, W::I32}, 0, 100, 330, Undo::First, 0, true},
    {"ShadowAngle", 677, 678, 676, {headerBase, 2434, W::I16}, 0, 359, 331, Undo::First, 0, true},
    {"CompassX", 685, 684, 683, {headerBase, 3722, W::I16}, 0, 100, 298, Undo::First, 0, true},
    {"CompassY", 688, 687, 686, {headerBase, 3724, W::I16}, 0, 100, 299, Undo::First, 0, true},
    {"CompassSize", 691, 690, 689, {headerBase, 3726, W::I16}, 0, 100, 300, Undo::First, 0, true},
    {"CompassOpacity", 694, 693, 692, {headerBase, 3728, W::I16}, 0, 100, 301, Undo::First, 0, true},
    {"BallX", 864, 863, 862, {headerBase, 3736, W::I16}, 0, 100, 320, Undo::First, 0, true},
    {"BallY", 867, 866, 865, {headerBase, 3738, W::I16}, 0, 100, 321, Undo::First, 0, true},
    {"BallSize", 870, 869, 868, {headerBase, 3740, W::I16}, 0, 100, 322, Undo::First, 0, true},
    {"ProfileX", 8005, 8006, 8004, {headerBase, 2486, W::U16}, 0, 100, 316, Undo::First, 0, true},
    {"ProfileY", 8008, 8009, 8007, {headerBase, 2488, W::U16}, 0, 100, 317, Undo::First, 0, true},
    {"ProfileSize", 8011, 8012, 8010, {headerBase, 2490, W::U8}, 0, 150, 318, Undo::First, 0, true},
    {"Size3D", 251, 252, 250, {headerBase, 3796, W::I32}, 1, 1000, 289, Undo::First, 0, true},
    {"SizeImages", 254, 255, 253, {headerBase, 3800, W::I32}, 1, 1000, 290, Undo::First, 0, true},
    {"SizeTexts", 257, 258, 256, {headerBase, 3804, W::I32}, 1, 1000, 291, Undo::First, 0, true},
    {"EasyObjectSize", 5605, 5604, 5603, {headerBase, 3796, W::I32}, 1, 1000, 289, Undo::First, 0, true},
    {"EasyFontSize", 5615, 5614, 5613, {headerBase, 520 + 184, W::I16}, 1, 1000, 39, Undo::First, 0, true},
    {"EasyTextHeight", 5612, 5611, 5610, {headerBase, 3056, W::I32}, 0, 10000, 41, Undo::First, 0, true},
    {"EasyLineSize", 5602, 5601, 5600, {headerBase, 3616, W::I16}, 1, 10000, 40, Undo::First, 0, true},
    {"FadeOffLength", 368, 369, 367, {headerBase, 120, W::I32}, 1, 100, 38, Undo::First, 370, false},
    // Stages
    {"StageTime", 7006, 7005, 7004, {stageBase, 0, W::U16}, 12, 60000, 67, Undo::OnChange, 0, true},
    {"EasyStageTime", 5005, 5004, 5003, {easyStageBase, 0, W::U16}, 12, 60000, 66, Undo::OnChange, 0, true},
    // The current waypoint and its route line
    {"Stay", 506, 507, 505, {pointBase, 8, W::U16}, 0, 15000, 23, Undo::First, 0, true},
    {"EaseIn", 510, 511, 509, {pointBase, 2176, W::I32}, 0, 100, 137, Undo::First, 516, false},
    {"EaseOut", 514, 515, 513, {pointBase, 2184, W::I32}, 0, 100, 138, Undo::First, 517, false},
    {"LineSize", 2513, 2512, 2511, {pointBase, 24, W::I16}, 1, 10000, kUndoLineSize, Undo::None, 0, true},
    {"LineArtDistance", 2506, 2507, 2505, {slotBase, 0, W::U16}, 1, 1000, 28, Undo::First, 0, true},
    {"BodyWidth", 2613, 2612, 2611, {bodyBase, 10, W::I16}, 1, 32767, kUndoLineBodyWidth, Undo::None, 0, true},
    {"BodyHeight", 2617, 2616, 2615, {bodyBase, 8, W::I16}, 1, 10000, kUndoLineBodyHeight, Undo::None, 0, true},
    // Head object
    {"FlightAltitude", 650, 651, 649, {pointBase, 10, W::I16}, 1, 1000, 122, Undo::First, 0, true},
    {"EasyFlightAltitude", 5206, 5207, 5205, {easyStartBase, 10, W::I16}, 1, 1000, 55, Undo::First, 0, true},
    {"HeadFadeIn", 852, 853, 851, {pointBase, 2160, W::I32}, 0, 300, 134, Undo::First, 0, true},
    {"HeadFadeOut", 856, 857, 855, {pointBase, 2164, W::I32}, 0, 300, 136, Undo::First, 0, true},
    {"HeadSize", 618, 619, 617, key(8), 1, 1000, 125, Undo::First, 0, true},
    {"HeadRotation", 621, 622, 620, key(9), 0, 359, 126, Undo::First, 0, true},
    {"HeadDistance", 624, 625, 623, key(10), 0, 10000, 127, Undo::First, 0, true},
    {"HeadAltitude", 627, 628, 626, key(11), 0, 10000, 128, Undo::First, 0, true},
    {"HeadRotationX", 630, 631, 629, key(12), -1800, 1800, 129, Undo::First, 0, true},
    {"HeadRotationY", 633, 634, 632, key(13), -1800, 1800, 130, Undo::First, 0, true},
    {"HeadRotationZ", 636, 637, 635, key(14), -1800, 1800, 131, Undo::First, 0, true},
    // Fade and stop times
    {"StopoverFadeIn", 802, 803, 801, {pointBase, 360, W::I16}, 0, 300, 82, Undo::First, 811, false},
    {"StopoverFadeOut", 806, 807, 805, {pointBase, 366, W::I16}, 0, 300, 83, Undo::First, 812, false},
    {"ObjectFadeIn", 934, 935, 933, {objectBase, 852, W::I16}, 0, 300, 171, Undo::First, 3057, false},
    {"ObjectFadeOut", 938, 939, 937, {objectBase, 858, W::I16}, 0, 300, 172, Undo::First, 3058, false},
    {"ObjectStop", 941, 942, 940, {objectBase, 856, W::I16}, 0, 300, 173, Undo::First, 3059, false},
    {"TextFadeIn", 972, 973, 971, {textBase, 480, W::I16}, 0, 300, 253, Undo::First, 3075, false},
    {"TextFadeOut", 975, 976, 974, {textBase, 486, W::I16}, 0, 300, 254, Undo::First, 3076, false},
    {"TextStop", 978, 979, 977, {textBase, 484, W::I16}, 0, 300, 255, Undo::First, 3077, false},
    // Font sizes
    {"FreeTextFontSize", 4165, 4166, 4164, {textStyleBase, 184, W::I16}, 1, 1000, 261, Undo::First, 0, true},
    {"StopoverTextFontSize", 4365, 4366, 4364, {pointStyleBase, 184, W::I16}, 1, 1000, 257, Undo::First, 0, true},
    // Stopover objects and texts, free objects and texts: the button writes the value field
    {"SoSize", 523, 524, 522, {pointBase, 48, W::I16}, 1, 1000, 72, Undo::First, 470, false},
    {"SoRotation", 527, 528, 526, {pointBase, 304, W::F64}, 0, 359, 73, Undo::First, 471, false},
    {"SoDistance", 530, 531, 529, {pointBase, 312, W::F64}, 0, 10000, 74, Undo::First, 472, false},
    {"SoAltitude", 533, 534, 532, {pointBase, 320, W::F64}, 0, 10000, 75, Undo::First, 473, false},
    {"SoRotationX", 537, 538, 536, {pointBase, 328, W::F64}, -180, 180, 76, Undo::First, 474, false},
    {"SoRotationY", 540, 541, 539, {pointBase, 336, W::F64}, -180, 180, 77, Undo::First, 475, false},
    {"SoRotationZ", 543, 544, 542, {pointBase, 344, W::F64}, -180, 180, 78, Undo::First, 476, false},
    {"SoStop", 809, 810, 808, {pointBase, 364, W::I16}, 0, 15000, 84, Undo::First, 813, false},
    {"StFadeIn", 556, 557, 555, {pointBase, 2154, W::I16}, 0, 300, 213, Undo::First, 3353, false},
    {"StStop", 563, 564, 562, {pointBase, 2156, W::I16}, 0, 15000, 215, Undo::First, 3355, false},
    {"StFadeOut", 560, 561, 559, {pointBase, 2158, W::I16}, 0, 300, 216, Undo::First, 3354, false},
    {"StRotation", 566, 567, 565, {pointBase, 2096, W::F64}, 0, 359, 196, Undo::First, 3347, false},
    {"StDistance", 569, 570, 568, {pointBase, 2104, W::F64}, 0, 10000, 197, Undo::First, 3348, false},
    {"StAltitude", 572, 573, 571, {pointBase, 2112, W::F64}, 0, 10000, 198, Undo::First, 3349, false},
    {"StRotationX", 575, 576, 574, {pointBase, 2120, W::F64}, -180, 180, 199, Undo::First, 3350, false},
    {"StRotationY", 578, 579, 577, {pointBase, 2128, W::F64}, -180, 180, 200, Undo::First, 3351, false},
    {"StRotationZ", 581, 582, 580, {pointBase, 2136, W::F64}, -180, 180, 201, Undo::First, 3352, false},
    {"FoSize", 905, 906, 904, {objectBase, 544, W::I16}, 1, 1000, 143, Undo::First, 3050, false},
    {"FoAltitude", 914, 915, 913, {objectBase, 816, W::F64}, 0, 10000, 146, Undo::First, 3053, false},
    {"FoRotationX", 917, 918, 916, {objectBase, 824, W::F64}, -180, 180, 148, Undo::First, 3054, false},
    {"FoRotationY", 920, 921, 919, {objectBase, 832, W::F64}, -180, 180, 149, Undo::First, 3055, false},
    {"FoRotationZ", 923, 924, 922, {objectBase, 840, W::F64}, -180, 180, 150, Undo::First, 3056, false},
    {"FtAltitude", 968, 969, 967, {textBase, 32, W::F64}, 0, 10000, 225, Undo::First, 3071, false},
    {"FtRotationX", 984, 985, 983, {textBase, 40, W::F64}, -180, 180, 227, Undo::First, 3072, false},
    {"FtRotationY", 987, 988, 986, {textBase, 48, W::F64}, -180, 180, 228, Undo::First, 3073, false},
    {"FtRotationZ", 990, 991, 989, {textBase, 56, W::F64}, -180, 180, 229, Undo::First, 3074, false},
};

// The five effect blocks: knob b+k, minus, plus, record offset of the int16, range, undo code.
struct EffectParam {
    // These ids are relative to the base of an effect block, so one entry serves five sets of
    // buttons.
    int knob, minus, plus;
    int lo, hi;
};
// The order matters: each block's offsets and codes are matched to these entries by index.
const EffectParam kEffectParams[] = {
    {2, 3, 4, -200, 200}, {8, 6, 7, -200, 200}, {10, 11, 12, -200, 200}, {21, 22, 23, -200, 200},
    {24, 25, 26, 0, 10000}, {31, 32, 33, -200, 200}, {34, 35, 36, 0, 200}, {41, 42, 43, -200, 200},
    {44, 45, 46, 0, 10000},
};
// Holds what differs between blocks. Entry 1 of the block at 3000, for example, gives knob 3008,
// minus 3006, plus 3007, record offset 878 and undo code 152.
struct EffectBlock {
    int base;
    uint8_t* (*record)();
    int offsets[9];
    int codes[9];
};
// The last three blocks all lie in the waypoint record and are kept apart only by their offsets.
const EffectBlock kEffectBlocks[] = {
    {3000, objectBase, {874, 878, 882, 886, 888, 892, 894, 900, 902}, {151, 152, 153, 158, 159, 162, 163, 165, 166}},
    {3100, textBase, {492, 496, 500, 504, 506, 510, 512, 518, 520}, {230, 231, 232, 237, 238, 241, 242, 244, 245}},
    {3200, pointBase, {2200, 2204, 2208, 2256, 2258, 2262, 2264, 2270, 2272}, {85, 86, 87, 92, 93, 94, 95, 99, 100}},
    {3300, pointBase, {2212, 2216, 2220, 2276, 2278, 2282, 2284, 2290, 2292}, {179, 180, 181, 186, 187, 190, 191, 193, 194}},
    {3400, pointBase, {2224, 2228, 2232, 2236, 2238, 2242, 2244, 2250, 2252}, {101, 102, 103, 108, 109, 110, 111, 115, 116}},
};

// Returns the written rows followed by 45 generated ones, five blocks of nine parameters each.
std::vector<Row> allRows() {
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    // Static, because the rows keep bare pointers into these strings and are used long after this
    // function has returned.
    static std::vector<std::string> names;
    for (const EffectBlock& b : kEffectBlocks)
        for (int i = 0; i < 9; ++i) {
            const EffectParam& p = kEffectParams[i];
            names.push_back("Effect" + std::to_string(b.base + p.knob));
            // The name stays null for now. Adding more strings can move the earlier ones, so a
            // pointer taken here could dangle.
            rows.push_back({nullptr, uint32_t(b.base + p.minus), uint32_t(b.base + p.plus), uint32_t(b.base + p.knob),
                            {b.record, b.offsets[i], W::I16}, double(p.lo), double(p.hi), b.codes[i], Undo::None, 0, true});
        }
    size_t k = 0;
    // With all names in place the pointers can be taken. Rows and names were added in the same
    // order, so the next unnamed row belongs to names[k].
    for (Row& r : rows)
        if (!r.name) r.name = names[k++].c_str();
    return rows;
}

class Steppers : public ::testing::TestWithParam<Row> {};

// Puts the scene into the state the table's bases rely on: stage 0 in both modes, one easy stage
// and line slot 2 for the current waypoint.
void prepare(EntryFixture&) {
    // Channels 8 to 14 hold the head object's keys. They get as many keys as channel 0, so that
    // the current waypoint has a key in each of them.
    for (int c = 8; c <= 14; ++c) trackSlots[0].channels[c].count = trackSlots[0].channels[0].count;
    projectHeader.currentStage[0] = 0;
    projectHeader.currentEasyStage = 0;
    projectHeader.easyStageCount = 1;
    point().routeLineSlot = 2;
    projectHeader.lineKind[2] = 0;
}

// One step from inside onto the bound, then a click at the bound.
void checkStep(const Row& r, bool plus) {
    // A new fixture for each row and direction, so no value or history is carried over from
    // another row.
    EntryFixture f;
    prepare(f);
    const uint32_t id = plus ? r.plus : r.minus;
    const double bound = plus ? r.hi : r.lo;
    // CloudHeight runs from 1 to 1000, so minus starts at 2 and plus at 999; one click then lands
    // exactly on the bound.
    const double start = plus ? r.hi - 1 : r.lo + 1;
    set(r.at, start);
    f.h.click(id);
    EXPECT_EQ(get(r.at), bound) << r.name << (plus ? " +" : " -");
    // The knob holds integers, so the bound is compared after conversion even for fields stored as
    // double.
    EXPECT_EQ(f.knob(r.knob), int32_t(bound)) << r.name;
    EXPECT_EQ(f.h.newestUndoCode(), r.undoCode) << r.name;
    if (r.field) {
        // Only checks that something was written, since formats differ between rows; some of the
        // examples below compare exact text.
        EXPECT_FALSE(f.text(r.field).empty()) << r.name;
    }
    // Looks at the last callback only. Rows without a setter pass if there was none or if it was
    // for something else.
    const bool called = !f.callbacks.empty() && f.callbacks.back() == std::make_pair(int32_t(r.knob), int32_t(bound));
    EXPECT_EQ(called, r.setter) << r.name;
    if (r.undoCode) {
        // The undo must restore the exact start value, which also shows that the step kept the
        // right field.
        undoStep();
        EXPECT_EQ(get(r.at), start) << r.name << " undo";
    }
    // At the bound: nothing changes; "first" rows still ask for their step.
    set(r.at, bound);
    // Repeated clicks on one button join into one step, so the history is emptied first. Otherwise
    // a step expected at the bound could be hidden in the one from the first click.
    recordUndo(kUndoClearHistory);
    undoDepth = 0;
    // Forgets the setter call of the first click, so that any callback seen below was made at the
    // bound.
    f.callbacks.clear();
    f.h.click(id);
    EXPECT_EQ(get(r.at), bound) << r.name << " at the bound";
    // Width and height of the line body are the exception: at their limit they still set the knob
    // and call the setter, so the two checks for silence leave them out.
    const bool bodyRow = r.knob == 2611 || r.knob == 2615;
    if (!bodyRow) {
        EXPECT_TRUE(f.callbacks.empty()) << r.name;
    }
    // The history was just emptied, so finding the code here means the button recorded before it
    // compared the value with its range.
    if (r.undo == Undo::First && r.undoCode) {
        EXPECT_EQ(f.h.newestUndoCode(), r.undoCode) << r.name;
    }
    if (r.undo != Undo::First && !bodyRow) {
        EXPECT_EQ(undoDepth, 0) << r.name;
    }
}

TEST_P(Steppers, MinusOntoTheLowerBound) { checkStep(GetParam(), false); }
TEST_P(Steppers, PlusOntoTheUpperBound) { checkStep(GetParam(), true); }

// GoogleTest accepts only letters, digits and underscores here and wants each name once, so a new
// row needs its own plain name.
INSTANTIATE_TEST_SUITE_P(Rows, Steppers, ::testing::ValuesIn(allRows()),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Worked examples --------------------------------------------------------------------------------

TEST(StepperExamples, TenClicksOnCloudHeightAreOneStep) {
    EntryFixture f;
    projectHeader.cloudHeight = 100;
    // Clicks on the same button without another edit between them share one undo step, so a single
    // undo goes from 110 back to 100.
    for (int i = 0; i < 10; ++i) f.h.click(4514);
    EXPECT_EQ(projectHeader.cloudHeight, 110);
    EXPECT_EQ(undoDepth, 1);
    undoStep();
    EXPECT_EQ(projectHeader.cloudHeight, 100);
}

TEST(StepperExamples, FiveClicksOnAHeadEffectAreOneStep) {
    EntryFixture f;
    // Turns a byte offset in the record into an array index: the array starts at 2198 and holds
    // two-byte values, so 2250 is element 26. This is the field that button 3443 steps, with base
    // 3400 and plus id 43.
    point().effects[(2250 - 2198) / 2] = 7;
    for (int i = 0; i < 5; ++i) f.h.click(3443);
    EXPECT_EQ(point().effects[(2250 - 2198) / 2], 12);
    EXPECT_EQ(undoDepth, 1);
    undoStep();
    EXPECT_EQ(point().effects[(2250 - 2198) / 2], 7);
}

TEST(StepperExamples, CloudHeightAtItsMinimumStillRecordsAfterAnotherEdit) {
    EntryFixture f;
    projectHeader.cloudHeight = 1;
    // This click on the 3D size records code 289. Code 286 on top afterwards can then only come
    // from the cloud height button, although its value stays at 1.
    f.h.click(252);
    f.h.click(4515);
    EXPECT_EQ(projectHeader.cloudHeight, 1);
    EXPECT_EQ(f.h.newestUndoCode(), 286);
}

TEST(StepperExamples, EasyObjectSizeAndThe3DSizeSetTheirOwnKnobs) {
    EntryFixture f;
    projectHeader.globalSizes[0] = 100;
    // An odd value is planted in the other knob. Both buttons change the same size, but each may
    // move only its own knob, so 5 has to survive the first click.
    setKnobValue(mainWindow, mainControls, 250, 5);
    f.h.click(5604);
    EXPECT_EQ(projectHeader.globalSizes[0], 101);
    EXPECT_EQ(f.knob(5603), 101);
    EXPECT_EQ(f.knob(250), 5);
    f.h.click(251);
    EXPECT_EQ(projectHeader.globalSizes[0], 100);
    EXPECT_EQ(f.knob(250), 100);
}

TEST(StepperExamples, EasyTextHeightAtZeroRepaintsNothing) {
    EntryFixture f;
    projectHeader.easyTextHeight = 0;
    f.h.click(5612);
    // At the lower bound the click repaints nothing and does not reach the setter.
    EXPECT_FALSE(f.h.called("drawSidePanel"));
    EXPECT_TRUE(f.callbacks.empty());
}

TEST(StepperExamples, HeadSizeJustInsideItsBoundIsClamped) {
    EntryFixture f;
    prepare(f);
    // A full step down would give 0.5, which is below the range, so the key ends at 1.0 and the
    // knob at 1.
    headKey(8) = 1.5;
    f.h.click(618);
    EXPECT_EQ(headKey(8), 1.0);
    EXPECT_EQ(f.knob(617), 1);
    EXPECT_EQ(f.callbacks.back(), std::make_pair(617, 1));
}

TEST(StepperExamples, HalfDegreeDistanceStaysAtZero) {
    EntryFixture f;
    // One less than 0.5 is negative, so the value is held at 0.0 instead of becoming -0.5.
    at<double>(&point(), 312) = 0.5;
    f.h.click(530);
    EXPECT_EQ(at<double>(&point(), 312), 0.0);
    EXPECT_EQ(f.knob(529), 0);
}

TEST(StepperExamples, BodyWidthAtItsLimitStillSetsKnobAndSetter) {
    EntryFixture f;
    prepare(f);
    // 32767 is the largest value of a signed 16-bit field, so one more step would not fit. The
    // button keeps the value but still passes it to the knob and the setter.
    projectHeader.bodyGroup[2].width = 32767;
    f.h.click(2612);
    EXPECT_EQ(projectHeader.bodyGroup[2].width, 32767);
    EXPECT_EQ(f.knob(2611), 32767);
    EXPECT_EQ(f.callbacks.back(), std::make_pair(2611, 32767));
}

TEST(StepperExamples, EasyFlightAltitudeMovesItsOwnKnob) {
    EntryFixture f;
    // Knob 649 belongs to the normal panel's flight altitude. It gets 9 here and must keep it
    // while the easy button moves 5205.
    setKnobValue(mainWindow, mainControls, 649, 9);
    // Writes only the low byte of the 16-bit altitude at offset 10, which is enough for 50.
    easyStartBase()[10] = 50;
    f.h.click(5206);
    EXPECT_EQ(f.knob(5205), 49);
    EXPECT_EQ(f.knob(649), 9);
}

TEST(StepperExamples, StopTimeShowsTheFrameTime) {
    EntryFixture f;
    // One below the limit of 300 frames; the field then shows this as a time and not as the bare
    // number.
    freeObjectRecords[0].stop = 299;
    f.h.click(942);
    EXPECT_EQ(freeObjectRecords[0].stop, 300);
    char16_t expected[16];
    formatFrameTime(300, expected);
    EXPECT_EQ(f.text(3059), utf16ToUtf8(expected));
}

TEST(StepperExamples, StageTimeAtTwelveRecordsNothing) {
    EntryFixture f;
    // 12 is the shortest stage. Stage time records on change only, so a click that cannot go lower
    // leaves the history empty.
    projectHeader.stageDuration[0][0] = 12;
    f.h.click(7006);
    EXPECT_EQ(undoDepth, 0);
    EXPECT_EQ(projectHeader.stageDuration[0][0], 12);
}

TEST(StepperExamples, WithoutTheElementNothingHappens) {
    EntryFixture f;
    projectHeader.currentFreeObject = -1;
    projectHeader.currentFreeText = -1;
    // Point 9 is past the end of the route, which stands for "no current waypoint". Objects and
    // texts use -1 for the same state.
    projectHeader.currentPoint[0] = 9;
    for (uint32_t id : {3004u, 3104u, 3204u, 3404u, 506u, 618u, 2612u, 524u, 906u, 909u, 963u, 942u})
        f.h.click(id);
    // Not even the buttons that record first may leave a step when their element does not exist.
    EXPECT_EQ(undoDepth, 0);
    EXPECT_TRUE(f.callbacks.empty());
}

// ---- Position pairs ----------------------------------------------------------------------------------

TEST(StepperPositions, ScreenFixedTextAtTheRightEdgeStays) {
    EntryFixture f;
    // The value 1 at offset 12 fixes the text to the screen, so its position is a percentage from
    // 0 to 100 instead of a place on the globe.
    at<int16_t>(&freeTextRecords[0], 12) = 1;
    at<double>(&freeTextRecords[0], 16) = 100.0;
    f.h.click(963);
    EXPECT_EQ(at<double>(&freeTextRecords[0], 16), 100.0);
    // The position stays at 100, but the undo step is recorded all the same.
    EXPECT_EQ(f.h.newestUndoCode(), 223);
    at<double>(&freeTextRecords[0], 16) = 0.0;
    f.h.click(962);
    EXPECT_EQ(at<double>(&freeTextRecords[0], 16), 0.0);
    f.h.click(963);
    // The step is a hundredth of a percent, and the knob counts these hundredths, so 0.01 is shown
    // as 1.
    EXPECT_DOUBLE_EQ(at<double>(&freeTextRecords[0], 16), 0.01);
    EXPECT_EQ(f.text(3069), "0.01%");
    EXPECT_EQ(f.knob(961), 1);
}

TEST(StepperPositions, FlatMapRightEdgeIsClamped) {
    EntryFixture f;
    projectHeader.flatMapMode = 1;
    projectHeader.flatMapExtent[0] = 0.0, projectHeader.flatMapExtent[2] = 1.0;
    at<double>(&freeObjectRecords[0], 800) = 1.0;
    f.h.click(909);
    EXPECT_EQ(at<double>(&freeObjectRecords[0], 800), 1.0);
    EXPECT_EQ(f.text(3051), "100.00%");
    // On the flat map the knob holds the position times 3600, so the right edge at 1.0 gives 3600
    // and the text reads 100.00%.
    EXPECT_EQ(f.knob(907), 3600);
}

TEST(StepperPositions, GlobeStepsByAnArcMinute) {
    EntryFixture f;
    // On the globe the step is taken in whole arc minutes: 10 degrees are 600, one more is 601,
    // and 601 / 60 is stored as degrees.
    at<double>(&freeObjectRecords[0], 808) = 10.0;
    f.h.click(912);
    EXPECT_DOUBLE_EQ(at<double>(&freeObjectRecords[0], 808), 601.0 / 60.0);
    EXPECT_EQ(f.knob(910), 601);
    EXPECT_EQ(f.h.newestUndoCode(), 145);
}

// ---- Navigation ----------------------------------------------------------------------------------------

// Seven waypoints with stop points at 2, 3 and 5.
void sevenWaypoints() {
    // The fixture already holds two waypoints, so five more make seven.
    for (int i = 2; i < 7; ++i) appendWaypoint(8.0 + i, 46.0, 0, 0, 0);
    for (int p : {2, 3, 5}) trackRecord(0, p)->pointKind = 1;
}

TEST(Navigation, StageStepsStopAtTheNearestBoundary) {
    EntryFixture f;
    sevenWaypoints();
    ASSERT_EQ(trackCount(0), 7);
    // Starts at the last point. The route's two ends count as boundaries too, so a further click
    // at 0 or at 6 stays there.
    projectHeader.currentPoint[0] = 6;
    const int back[] = {5, 3, 2, 0, 0};   // from a stop point directly after another: one back
    for (int expected : back) {
        f.h.click(205);
        EXPECT_EQ(projectHeader.currentPoint[0], expected);
    }
    // The same stops in the other direction, from 0: 2, 3, 5, then the end of the route.
    const int forward[] = {2, 3, 5, 6, 6};
    for (int expected : forward) {
        f.h.click(208);
        EXPECT_EQ(projectHeader.currentPoint[0], expected);
    }
    EXPECT_TRUE(KST::cameraRangeStale);
}

// In easy assist the waypoint where an easy stage begins is a boundary too.
TEST(Navigation, EasyStageStartIsABoundary) {
    EntryFixture f;
    for (int i = 2; i < 7; ++i) appendWaypoint(8.0 + i, 46.0, 0, 0, 0);
    projectHeader.easyAssist = 1;
    projectHeader.easyStageCount = 2;
    // No stop points are set here, so the stage start at 4 is the only boundary between the ends
    // and both directions depend on it.
    projectHeader.easyStageStart[0] = 0, projectHeader.easyStageStart[1] = 4, projectHeader.easyStageStart[2] = 6;
    projectHeader.currentPoint[0] = 6;
    f.h.click(205);
    EXPECT_EQ(projectHeader.currentPoint[0], 4);
    f.h.click(208);
    EXPECT_EQ(projectHeader.currentPoint[0], 6);
}

TEST(Navigation, EndsOfTheRoute) {
    EntryFixture f;
    sevenWaypoints();
    projectHeader.currentPoint[0] = 0;
    // Cleared so that the check below shows that the click marks the range as stale even when it
    // cannot move.
    KST::cameraRangeStale = false;
    f.h.calls.clear();
    f.h.click(206);
    EXPECT_EQ(projectHeader.currentPoint[0], 0);
    EXPECT_FALSE(f.h.called("drawSidePanel"));
    EXPECT_TRUE(KST::cameraRangeStale);
    projectHeader.currentPoint[0] = 6;
    f.h.click(207);
    EXPECT_EQ(projectHeader.currentPoint[0], 6);
    EXPECT_FALSE(f.h.called("drawSidePanel"));
    // Unlike the single step before it, the stage step repaints the panel even at the end of the
    // route.
    f.h.click(208);
    EXPECT_EQ(projectHeader.currentPoint[0], 6);
    EXPECT_TRUE(f.h.called("drawSidePanel"));
    // 204 jumps to the first waypoint and 209 to the last.
    f.h.click(204);
    EXPECT_EQ(projectHeader.currentPoint[0], 0);
    f.h.click(209);
    EXPECT_EQ(projectHeader.currentPoint[0], 6);
}

TEST(Navigation, CameraTabShowsTheKeyAlsoAtTheFirst) {
    EntryFixture f;
    insertCameraKey(0, 1, 0);
    projectHeader.sidePanelTab = 3;
    projectHeader.currentPoint[kCameraSlot] = 0;
    // A frame away from the key. The click cannot go further back, yet it must return the frame to
    // the current key and show it.
    currentFrame = 40;
    f.h.click(206);
    EXPECT_EQ(currentFrame, currentCameraKeyFrame());
    EXPECT_TRUE(f.h.called("showCurrentCameraKey"));
    EXPECT_TRUE(f.h.called("drawAskedFrame"));
    EXPECT_TRUE(KST::cameraRangeStale);
}

TEST(Navigation, LastKeyMarksAControlPointOnlyWithinTheRoute) {
    EntryFixture f;
    for (int i = 0; i < 4; ++i) insertCameraKey(0, 1, 0);
    // At least three keys against two waypoints, so the index of the last key lies past the end of
    // the route.
    ASSERT_GE(cameraKeyCount(), 3);
    projectHeader.sidePanelTab = 3;
    // A made-up non-null address, so that a route object seems to exist. No control point may be
    // selected, because no waypoint matches the last key.
    f.h.routeObject = reinterpret_cast<KST::Itinerary*>(0x3000);
    f.h.click(209);
    EXPECT_EQ(projectHeader.currentPoint[kCameraSlot], cameraKeyCount() - 1);
    EXPECT_FALSE(f.h.called("selectControlPoint"));
}

TEST(Navigation, FirstWaypointOfAnEmptyRouteStartsNoFlight) {
    EntryFixture f;
    // Slot 4 holds no route in this test, so there is no first waypoint to fly to, though the
    // range is still marked as stale.
    projectHeader.currentSlot = 4;
    cameraFlight.active = 0;
    f.h.click(204);
    EXPECT_EQ(cameraFlight.active, 0);
    EXPECT_TRUE(KST::cameraRangeStale);
}

}  // namespace
