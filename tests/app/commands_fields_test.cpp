// The text-field commands through the harness: one row per field (start
// value, typed text, stored value, knob, field text, undo code, the start
// value back after one undo), then the position, zoom and text-line fields.
#include "app/commands_fields_support.h"

#include "project/altitude.h"
#include "project/globe_objects.h"

#include <cmath>

namespace {

// Types text into side panel fields and checks the stored project value, the matching knob, the
// text shown and the undo step. The table rows describe plain fields through small accessor
// closures, and one parameterised test takes a row from its start value through typing to one
// undo. Fields with extra rules, such as zoom, flat map positions, text lines and names, have
// tests of their own below. Everything acts on global project state, so an EntryFixture has to be
// built before a start value is set or an accessor is called.
[[maybe_unused]] const auto& kEdition = currentEdition();

// One field's round trip. Values of every width are carried as double, which holds the integers
// used here exactly, so a single test body can compare them all.
struct FieldCase {
    const char* name;
    uint32_t field, knob;
    // Time fields read minutes:seconds.frames at 25 frames a second: "1:30" is 90 * 25 = 2250 and
    // "0:05.10" is 125 + 10 = 135. Parts out of range are dropped: the 30 in "0:05.30" adds
    // nothing and leaves 125, and a bare "90" gives 0.
    const char16_t* typed;
    // A closure rather than a pointer, because the table is built at program start, before any
    // fixture has made the waypoints. The address is worked out when the test calls it.
    std::function<double()> stored;          // the project value the field edits
    std::function<void(double)> setStart;    // its start value
    // The start value is also what one undo must bring back; expected is the value after the
    // field's limits, as when 5000 typed for the object size becomes 1000 or an empty text becomes
    // 1.
    double start, expected;
    // The knob counts in the field's smallest step: "12.3" in a tenths field is 123, and "12.345"
    // in a hundredths field is 1234, with the third decimal cut off, not rounded.
    int32_t expectedKnob;
    const char* expectedText;                // "" when not checked
    int undoCode;                            // on top afterwards; 0: none recorded
};

// The header accessors take byte offsets, so a row depends on the header's layout. The width must
// match the stored member: a wrong one would read or overwrite its neighbours.
double hdr16(int off) { return *reinterpret_cast<int16_t*>(headerAt(off)); }
double hdr32(int off) { return *reinterpret_cast<int32_t*>(headerAt(off)); }
double hdr8(int off) { return *headerAt(off); }
std::function<double()> h16(int off) { return [off] { return hdr16(off); }; }
std::function<void(double)> s16(int off) { return [off](double v) { *reinterpret_cast<int16_t*>(headerAt(off)) = int16_t(v); }; }
std::function<double()> h32(int off) { return [off] { return hdr32(off); }; }
std::function<void(double)> s32(int off) { return [off](double v) { *reinterpret_cast<int32_t*>(headerAt(off)) = int32_t(v); }; }
std::function<double()> h8(int off) { return [off] { return hdr8(off); }; }
std::function<void(double)> s8(int off) { return [off](double v) { *headerAt(off) = uint8_t(v); }; }
// Reads a member of the current waypoint. T has to be the stored type, signedness included,
// because at<T> merely reinterprets the bytes at the offset.
template <typename T>
std::function<double()> pt(int off) { return [off] { return double(at<T>(&point(), off)); }; }
template <typename T>
std::function<void(double)> spt(int off) { return [off](double v) { at<T>(&point(), off) = T(v); }; }
// Record 0 is the one free object the fixture creates and makes current, so the command and the
// accessor look at the same record. The free text accessors below rely on the same arrangement.
template <typename T>
std::function<double()> obj(int off) { return [off] { return double(at<T>(&freeObjectRecords[0], off)); }; }
template <typename T>
std::function<void(double)> sobj(int off) { return [off](double v) { at<T>(&freeObjectRecords[0], off) = T(v); }; }
template <typename T>
std::function<double()> txt(int off) { return [off] { return double(at<T>(&freeTextRecords[0], off)); }; }
template <typename T>
std::function<void(double)> stxt(int off) { return [off](double v) { at<T>(&freeTextRecords[0], off) = T(v); }; }
// Head object values live in key channels, not in the waypoint record; headKey picks the key with
// the current waypoint's index on route 0.
std::function<double()> key(int ch) { return [ch] { return headKey(ch); }; }
std::function<void(double)> skey(int ch) { return [ch](double v) { headKey(ch) = v; }; }

// Values typed from the field tables of the side panel (not from the setter rows).
const FieldCase kFieldCases[] = {
    // scene settings (value fields: the knob's setter records the step)
    {"ObjectSizeClampedTo1000", 259, 250, u"5000", h32(3796), s32(3796), 100, 1000, 1000, "1000%", 289},
    {"EmptyObjectSizeStoresOne", 259, 250, u"", h32(3796), s32(3796), 100, 1, 1, "1%", 289},
    {"ImageObjectSize", 260, 253, u"250", h32(3800), s32(3800), 100, 250, 250, "250%", 290},
    {"TextObjectSize", 261, 256, u"7", h32(3804), s32(3804), 100, 7, 7, "7%", 291},
    {"DynamicShadowIntensity", 262, 669, u"40", h16(184), s16(184), 0, 40, 40, "40%", 327},
    {"StaticShadowDistance", 263, 673, u"101", h32(2436), s32(2436), 10, 100, 100, "100%", 330},
    {"StaticShadowAngle", 264, 676, u"359", h16(2434), s16(2434), 10, 359, 359, "", 331},
    {"StaticShadowIntensity", 265, 679, u"-3", h16(188), s16(188), 10, 0, 0, "0%", 328},
    {"CompassX", 266, 683, u"12", h16(3722), s16(3722), 0, 12, 12, "12%", 298},
    {"CompassY", 267, 686, u"13", h16(3724), s16(3724), 0, 13, 13, "13%", 299},
    {"CompassSize", 268, 689, u"14", h16(3726), s16(3726), 0, 14, 14, "14%", 300},
    {"CompassOpacity", 269, 692, u"15", h16(3728), s16(3728), 0, 15, 15, "15%", 301},
    {"BallX", 871, 862, u"16", h16(3736), s16(3736), 0, 16, 16, "16%", 320},
    {"BallY", 872, 865, u"17", h16(3738), s16(3738), 0, 17, 17, "17%", 321},
    {"BallSize", 873, 868, u"18", h16(3740), s16(3740), 0, 18, 18, "18%", 322},
    {"ProfileX", 8013, 8004, u"19", h16(2486), s16(2486), 0, 19, 19, "19%", 316},
    {"ProfileY", 8014, 8007, u"20", h16(2488), s16(2488), 0, 20, 20, "20%", 317},
    {"ProfileSize", 8015, 8010, u"200", h8(2490), s8(2490), 0, 150, 150, "150%", 318},
    {"DofStrength", 2707, 2701, u"21", h16(3052), s16(3052), 0, 21, 21, "21%", 275},
    {"DofFocalLength", 2708, 2704, u"22", h16(3054), s16(3054), 0, 22, 22, "22%", 276},
    {"WaveHeightTenths", 4522, 4516, u"12.3", h16(2996), s16(2996), 10, 123, 123, "", 278},
    {"WaveDirection", 4523, 4519, u"90", h16(2998), s16(2998), 0, 90, 90, "", 279},
    {"CloudHeight", 4528, 4513, u"0", h16(3002), s16(3002), 5, 1, 1, "1%", 286},
    {"CloudShiftX", 4526, 4500, u"300", h16(3870), s16(3870), 0, 300, 300, "300%", 282},
    {"CloudShiftY", 4527, 4503, u"300", h16(3874), s16(3874), 0, 179, 179, "179%", 283},
    {"WindDirection", 4529, 4506, u"33", h16(3040), s16(3040), 0, 33, 33, "33%", 284},
    {"WindSpeedTenths", 4530, 4509, u"2.5", h16(3042), s16(3042), 0, 25, 25, "", 285},
    // head object (key channels and record fields of the current waypoint)
    {"HeadSize", 653, 617, u"250", key(8), skey(8), 100, 250, 250, "250%", 125},
    {"HeadRotation", 654, 620, u"45", key(9), skey(9), 0, 45, 45, "", 126},
    {"HeadDistanceHundredths", 655, 623, u"12.345", key(10), skey(10), 0, 1234, 1234, "12.34%", 127},
    {"HeadRotationX", 600, 629, u"123", key(12), skey(12), 0, 123, 123, "", 129},
    {"HeadRotationXNegative", 600, 629, u"-250", key(12), skey(12), 0, -250, -250, "", 129},
    {"HeadFlightAltitude", 652, 649, u"60", pt<int16_t>(10), spt<int16_t>(10), 100, 60, 60, "60%", 122},
    {"HeadRotateXSpeed", 3413, 3402, u"-300", pt<int16_t>(2224), spt<int16_t>(2224), 0, -200, -200, "", 101},
    // stopover object: rotation X keeps -180..180
    {"StopoverRotationX", 474, 536, u"123", pt<double>(328), spt<double>(328), 0, 123, 123, "", 76},
    {"StopoverRotationXClamped", 474, 536, u"-250", pt<double>(328), spt<double>(328), 0, -180, -180, "", 76},
    {"StopoverSize", 470, 522, u"300", pt<int16_t>(48), spt<int16_t>(48), 100, 300, 300, "300%", 72},
    // free object and free text effects
    {"FreeObjectSize", 3050, 904, u"55", obj<int16_t>(544), sobj<int16_t>(544), 100, 55, 55, "55%", 143},
    {"FreeTextRotationZ", 3074, 989, u"-90", txt<double>(56), stxt<double>(56), 0, -90, -90, "", 229},
    // stored-value fields (the shell records the step)
    {"WaypointPauseTime", 504, 505, u"1:30", pt<uint16_t>(8), spt<uint16_t>(8), 0, 2250, 2250, "", 23},
    {"WaypointPauseSecondsOver60", 504, 505, u"90", pt<uint16_t>(8), spt<uint16_t>(8), 10, 0, 0, "", 23},
    {"WaypointEaseIn", 516, 509, u"150", pt<int32_t>(2176), spt<int32_t>(2176), 0, 100, 100, "100%", 137},
    {"WaypointEaseOut", 517, 513, u"30", pt<int32_t>(2184), spt<int32_t>(2184), 0, 30, 30, "30%", 138},
    {"HeadFadeIn", 603, 851, u"0:05.10", pt<int32_t>(2160), spt<int32_t>(2160), 0, 135, 135, "", 134},
    {"HeadFadeOut", 604, 855, u"0:20", pt<int32_t>(2164), spt<int32_t>(2164), 0, 300, 300, "", 136},
    {"StopoverFadeIn", 811, 801, u"0:05.30", pt<int16_t>(360), spt<int16_t>(360), 1, 125, 125, "", 82},
    {"StopoverFadeOut", 812, 805, u"0:02", pt<int16_t>(366), spt<int16_t>(366), 0, 50, 50, "", 83},
    {"StopoverStop", 813, 808, u"1:00", pt<int16_t>(364), spt<int16_t>(364), 0, 1500, 1500, "", 84},
    {"TextFadeIn", 3353, 555, u"0:01", pt<int16_t>(2154), spt<int16_t>(2154), 0, 25, 25, "", 213},
    {"TextFadeOut", 3354, 559, u"0:02", pt<int16_t>(2158), spt<int16_t>(2158), 0, 50, 50, "", 216},
    {"TextStop", 3355, 562, u"0:03", pt<int16_t>(2156), spt<int16_t>(2156), 0, 75, 75, "", 215},
    {"FreeObjectFadeIn", 3057, 933, u"0:04", obj<int16_t>(852), sobj<int16_t>(852), 0, 100, 100, "", 171},
    {"FreeObjectFadeOut", 3058, 937, u"0:05", obj<int16_t>(858), sobj<int16_t>(858), 0, 125, 125, "", 172},
    {"FreeObjectStopAtMost300", 3059, 940, u"1:00", obj<int16_t>(856), sobj<int16_t>(856), 0, 300, 300, "", 173},
    {"FreeTextFadeIn", 3075, 971, u"0:06", txt<int16_t>(480), stxt<int16_t>(480), 0, 150, 150, "", 253},
    {"FreeTextFadeOut", 3076, 974, u"0:07", txt<int16_t>(486), stxt<int16_t>(486), 0, 175, 175, "", 254},
    {"FreeTextStop", 3077, 977, u"0:08", txt<int16_t>(484), stxt<int16_t>(484), 0, 200, 200, "", 255},
    {"FadeOffLength", 370, 367, u"0", h32(120), s32(120), 50, 1, 1, "1%", 38},
    {"FreeObjectAltitude", 3053, 913, u"12.345", obj<double>(816), sobj<double>(816), 0, 1234, 1234, "12.34%", 146},
    {"FreeTextAltitude", 3071, 967, u"1", txt<double>(32), stxt<double>(32), 0, 100, 100, "1.00%", 225},
};

class TextFields : public ::testing::TestWithParam<FieldCase> {};

// The fixture comes first because setStart may write through the current waypoint. The start value
// goes straight into the project, past the commands, so the only undo step is the one made by
// typing.
TEST_P(TextFields, StoresShowsAndUndoes) {
    EntryFixture f;
    const FieldCase& c = GetParam();
    c.setStart(c.start);
    f.type(c.field, c.typed);
    EXPECT_DOUBLE_EQ(c.stored(), c.expected);
    EXPECT_EQ(f.knob(c.knob), c.expectedKnob);
    // Rows with an empty expected text skip this check. The others compare both the text the
    // command reported and the buffer of the control itself, which could otherwise drift apart.
    if (*c.expectedText) {
        EXPECT_EQ(f.text(c.field), c.expectedText);
        EXPECT_EQ(f.fieldText(c.field), c.expectedText);
    }
    // Read before undoStep(), which changes the history the code is taken from.
    EXPECT_EQ(f.h.newestUndoCode(), c.undoCode);
    undoStep();
    EXPECT_DOUBLE_EQ(c.stored(), c.start);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextFields, ::testing::ValuesIn(kFieldCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Field commands with more steps ------------------------------------------------------------

TEST(TextFieldSteps, EscapeRerunsWithoutASecondStep) {
    // The fixture starts with undoDepth 0, so a depth of 1 after two runs means the second,
    // unchanged value recorded nothing.
    EntryFixture f;
    f.type(259, u"300");
    f.type(259, u"300");   // the old text again, as after Escape
    EXPECT_EQ(undoDepth, 1);
    EXPECT_EQ(projectHeader.globalSizes[0], 300);
}

// The field does not store the number itself: it hands the parsed value to the callback of its
// knob, here 669, whose setter does the storing. Exactly one call is expected, with 40 as a plain
// number.
TEST(TextFieldSteps, ValueFieldsRunTheKnobsCallbackWithTheParsedValue) {
    EntryFixture f;
    f.type(262, u"40");
    ASSERT_EQ(f.callbacks.size(), 1u);
    EXPECT_EQ(f.callbacks[0], std::make_pair(669, 40));
}

TEST(TextFieldSteps, StageTimeNeverBelowTwelveFramesAndRecomputesTracks) {
    EntryFixture f;
    // A start well above the limit, so the 12 below can only come from the typed 0 being raised to
    // the minimum.
    projectHeader.stageDuration[0][0] = 100;
    f.type(7103, u"0");
    EXPECT_EQ(projectHeader.stageDuration[0][0], 12);
    EXPECT_EQ(f.knob(7004), 12);
    EXPECT_EQ(f.h.newestUndoCode(), 67);
}

// The knob counts tenths, so -0.05 becomes -0.5 and is cut to 0; rounding down would give -1.
TEST(TextFieldSteps, DecimalTenthsWithANegativeMinimumTruncatesTowardZero) {
    EntryFixture f;
    cameraEditValues.horizon = 5.0;
    appendCameraKey(1, 0);   // no key yet: nothing is appended
    // The camera needs a key before its field takes a value; the next test shows the azimuth field
    // without one.
    insertCameraKey(0, 1, 0);
    f.type(876, u"-0.05");
    EXPECT_EQ(f.knob(336), 0);
}

TEST(TextFieldSteps, AzimuthWithoutKeysLeavesTheAngle) {
    EntryFixture f;
    cameraEditValues.azimuth = 12.0;
    f.type(874, u"90");
    EXPECT_EQ(cameraEditValues.azimuth, 12.0);
    // The knob goes back to the kept angle in tenths, 12.0 * 10 = 120, not to the typed 90, which
    // would be 900.
    EXPECT_EQ(f.knob(330), 120);
}

// Fields of an element that does not exist change nothing and record nothing.
TEST(TextFieldSteps, NoCurrentElementDoesNothing) {
    EntryFixture f;
    projectHeader.currentFreeObject = -1;
    projectHeader.currentFreeText = -1;
    projectHeader.currentPoint[0] = 5;   // beyond the route's two waypoints
    // undoDepth is not reset between ids, so one field that records a step makes the checks for
    // the ids after it fail as well.
    for (uint32_t id : {3050u, 3057u, 3053u, 3051u, 3071u, 3070u, 504u, 474u, 653u, 4352u, 4152u, 5304u}) {
        f.type(id, u"10");
        EXPECT_EQ(undoDepth, 0) << id;
    }
}

// ---- Position, zoom and text fields --------------------------------------------------------------

struct ZoomCase {
    const char16_t* typed;
    // The middle rows allow 1.0 because the range is a square: at 50 the root is about 4224, so a
    // difference of 0.0001 in it already moves the range by about 0.8.
    double range, tolerance;
    int32_t knob;
    const char* shown;   // the field's text afterwards
};

// The field then shows ValueToLogScale(|100 - (sqrt(range - 500) + 0.5) / 46.45|), the value
// the loop's follow-up of the camera writes: 15.7 typed shows 15.7 %, not the knob's own 15.8 %.
TEST(EntryFields, EditorZoomOnTheGlobe) {
    // For 100 typed, the range 500.25 gives sqrt(0.25) + 0.5 = 1, and 1 / 46.45 is about 0.02, so
    // the scale gets 99.98 and shows 100.0%. For 0, the root is 4644.5, the quotient exactly 100
    // and the result 0.0%.
    const ZoomCase cases[] = {{u"100", 500.25, 0.01, 4644, "100.0%"},
                              {u"0", 21571880.25, 0.01, 0, "0.0%"},
                              {u"50", 17843802.0, 1.0, 421, "50.0%"},
                              {u"15.7", 21115297.85, 1.0, 50, "15.7%"}};
    for (const ZoomCase& c : cases) {
        EntryFixture f;
        f.type(814, c.typed);
        EXPECT_NEAR(projectHeader.editorView[2], c.range, c.tolerance) << utf16ToUtf8(c.typed);
        EXPECT_EQ(f.text(814), c.shown) << utf16ToUtf8(c.typed);
        EXPECT_EQ(f.knob(229), c.knob);
        EXPECT_TRUE(KST::cameraRangeStale);
        // The new range must reach the view the harness records as well as the project.
        EXPECT_EQ(f.h.view[2], projectHeader.editorView[2]);
    }
}

// Field 387 reports its value under knob 327 but moves knob 229. The camera gets a key first, and
// 327 is set to 77 so that any write to it would show.
TEST(EntryFields, KeyEditorZoomMovesKnob229Not327) {
    EntryFixture f;
    insertCameraKey(0, 1, 0);
    setKnobValue(mainWindow, mainControls, 327, 77);
    // Filled in by hand because type() would also click the field, and this test must run the
    // command without what follows a click.
    f.control(387)->text[0] = u'5', f.control(387)->text[1] = u'0', f.control(387)->text[2] = 0;
    runTextFieldCommand(387);   // the command alone: the loop's idle work follows the camera afterwards
    EXPECT_EQ(f.knob(229), 421);
    EXPECT_EQ(f.knob(327), 77);
    EXPECT_EQ(f.callbacks.back(), std::make_pair(327, 421));
    // The range comes from the whole knob number: 4645 - 421 = 4224, squared and plus 500, is
    // 17842676. The editor zoom field above gives 17843802 for the same 50, as it does not go
    // through the rounded number.
    EXPECT_NEAR(cameraEditValues.range, 500.0 + double(4645 - 421) * (4645 - 421), 1.0);
}

// This field is typed in map units although it shows a percentage of the extent: 0.5 is stored as
// 0.5 and shown as 50.00%, while 50 lies far outside and is limited to the edge at 1.0, the knob's
// 3600. The camera change reaches the view and asks for a frame, but records no undo step.
TEST(EntryFields, CameraLongitudeOnAFlatMap) {
    EntryFixture f;
    projectHeader.flatMapMode = 1;
    projectHeader.flatMapExtent[0] = 0, projectHeader.flatMapExtent[2] = 1.0;
    f.type(385, u"0.5");
    EXPECT_DOUBLE_EQ(cameraEditValues.longitude, 0.5);
    EXPECT_EQ(f.text(385), "50.00%");
    f.type(385, u"50");
    EXPECT_DOUBLE_EQ(cameraEditValues.longitude, 1.0);
    EXPECT_EQ(f.knob(321), 3600);
    EXPECT_EQ(f.h.view[1], 1.0);
    EXPECT_TRUE(f.h.called("drawAskedFrame"));
    EXPECT_EQ(undoDepth, 0);
}

TEST(EntryFields, FlatMapWithAZeroExtentShowsZeroPercent) {
    EntryFixture f;
    projectHeader.flatMapMode = 1;
    // With no width the percentage would be a division by zero; the field has to show 0.00%
    // instead.
    for (double& e : projectHeader.flatMapExtent) e = 0.0;
    f.type(3051, u"50");
    EXPECT_EQ(f.text(3051), "0.00%");
}

TEST(EntryFields, FreeObjectLongitudeOnAFlatMap) {
    EntryFixture f;
    projectHeader.flatMapMode = 1;
    // The two extents differ on purpose: taking index 3 for the longitude would store 0.25 for 50
    // typed, not 0.5.
    projectHeader.flatMapExtent[2] = 1.0, projectHeader.flatMapExtent[3] = 0.5;
    // Unlike the camera's longitude field, this one is typed as a percentage. 50 gives 0.5 and
    // half of the knob's 3600, and 150 is limited to 100.
    f.type(3051, u"50");
    EXPECT_DOUBLE_EQ(at<double>(&freeObjectRecords[0], 800), 0.5);
    EXPECT_EQ(f.text(3051), "50.00%");
    EXPECT_EQ(f.knob(907), 1800);
    f.type(3051, u"150");
    EXPECT_DOUBLE_EQ(at<double>(&freeObjectRecords[0], 800), 1.0);
    EXPECT_EQ(f.text(3051), "100.00%");
    EXPECT_EQ(f.h.newestUndoCode(), 144);
}

TEST(EntryFields, ScreenFixedFreeTextLatitude) {
    EntryFixture f;
    // This flag makes the text's position a percentage of the screen, so 33.33 is stored unchanged
    // and the knob counts hundredths, 3333.
    at<int16_t>(&freeTextRecords[0], 12) = 1;
    f.type(3070, u"33.33");
    EXPECT_DOUBLE_EQ(at<double>(&freeTextRecords[0], 24), 33.33);
    EXPECT_EQ(f.text(3070), "33.33%");
    EXPECT_EQ(f.knob(964), 3333);
    EXPECT_EQ(f.h.newestUndoCode(), 224);
}

TEST(EntryFields, GlobeLatitudeOfAFreeObject) {
    EntryFixture f;
    f.type(3052, u"-45.5");
    EXPECT_DOUBLE_EQ(at<double>(&freeObjectRecords[0], 808), -45.5);
    // On the globe the knob counts sixtieths of a degree: -45.5 * 60 = -2730.
    EXPECT_EQ(f.knob(910), -2730);
    EXPECT_EQ(f.h.newestUndoCode(), 145);
}

// On this page the command still records its step and asks for a frame, but leaves the longitude
// at 3.0 and reports no text; text() returns an empty string for an id that was never shown.
TEST(EntryFields, FadePageOnlyRecordsTheStep) {
    EntryFixture f;
    projectHeader.sidePanelPages[6] = 2;   // "Fade"
    at<double>(&freeObjectRecords[0], 800) = 3.0;
    f.type(3051, u"10");
    EXPECT_EQ(at<double>(&freeObjectRecords[0], 800), 3.0);
    EXPECT_EQ(f.h.newestUndoCode(), 144);
    EXPECT_TRUE(f.h.called("drawAskedFrame"));
    EXPECT_EQ(f.text(3051), "");
}

TEST(EntryFields, TextLineJoinsFiveLinesIntoTheTextObject) {
    EntryFixture f;
    // Static because the service lambda below captures nothing and can reach only objects of
    // static storage. The node is a made-up address that the lambda compares and never follows.
    static std::u16string setText;
    static KST::Object* const kNode = reinterpret_cast<KST::Object*>(0x1000);
    GlobeObjectServices objects{};
    objects.setText = [](KST::Object* o, const char16_t* text) {
        if (o == kNode) setText = text;
    };
    setGlobeObjectServices(objects);
    textNodes[projectHeader.currentPoint[0]] = kNode;
    std::u16string lines[5] = {u"one", u"", u"", u"", u"five"};
    // The inner loop runs up to and including size(), so the closing zero is copied too and an
    // empty line really ends at its first character.
    for (int l = 0; l < 5; ++l)
        for (size_t i = 0; i <= lines[l].size(); ++i) point().textLines[l][i] = lines[l].c_str()[i];
    f.type(4352, u"third");
    EXPECT_EQ(utf16ToUtf8(point().textLines[2]), "third");
    // Empty lines keep their line break, so a line's place in the text object matches its index.
    EXPECT_EQ(setText, u"one\n\nthird\n\nfive");
    EXPECT_EQ(f.h.newestUndoCode(), 203);
    EXPECT_TRUE(f.h.called("drawSidePanel"));
    undoStep();
    EXPECT_EQ(utf16ToUtf8(point().textLines[2]), "");
    // The node table and the object services are not restored by the fixture, so they are cleared
    // here; a later test could otherwise be handed the made-up address.
    textNodes[projectHeader.currentPoint[0]] = nullptr;
    setGlobeObjectServices(GlobeObjectServices());
}

// The typed name goes into the current stage of route 0 and the panel is redrawn, but unlike most
// fields here it leaves no undo step.
TEST(EntryFields, StageNameCopiedIntoTheCurrentStage) {
    EntryFixture f;
    projectHeader.currentStage[0] = 0;
    f.type(7001, u"Coast road");
    EXPECT_EQ(utf16ToUtf8(projectHeader.stageName[0][0]), "Coast road");
    EXPECT_EQ(undoDepth, 0);
    EXPECT_TRUE(f.h.called("drawSidePanel"));
}

}  // namespace
