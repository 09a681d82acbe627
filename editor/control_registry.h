// control_registry.h: one definition of each registered setting row of the
// main window: its ids, place, range, stored field, undo code, settings memory
// and shown format. The value setters, the creation rows of the main controls,
// the minus and plus steppers, the push-button list, the side-panel groups and
// the placement pass are made from it; nothing here is written a second time
// elsewhere.
//
// Sections
//   1. Element kinds and their id blocks
//   2. The motion rows of the Effects sub-page and its choices
//   3. The knob rows of the Position, View and Fade sub-pages
//   4. The Camera tab's key editor rows
//   5. The Route tab's line knobs
//   6. The Optical FX knobs
//   7. Easy Assist's knob rows under the preview
//   8. The timing rows of the Route and Camera tabs, and the plain percent rows
//   9. The knob rows of the view area, Easy Assist's stage panel and the text pages
//  10. The text pages' style block
//  11. Ids gathered from the rows (side-panel groups)
//  12. Choices and toggles of the Route tab's globals, the Camera tab and Optical FX
//  13. The element pages' own toggles
//  14. The element pages' and Easy Assist's choices with commands of their own
//  15. Easy Assist's own choices, toggles, check boxes, radios and text field
//  16. The push buttons the registry owns
//
//   const SetterRow row = motionSetterRow(ElementKind::FreeText, Motion::BounceHeight);
//   // knob 3124, minus 3125, plus 3126, field 3128, undo 238, free text +506
#pragma once

#include "editor/registry_rows.h"
#include "editor/value_setters.h"
#include "gui/control.h"
#include "undo/undo.h"
#include "undo/undo_names.h"

#include <cstddef>
#include <cstdint>

// ---- 1. Element kinds ---------------------------------------------------------------

// The five kinds of element with the shared Position, View, Fade and Effects sub-pages.
enum class ElementKind : uint8_t { StopoverObject, HeadObject, StopoverText, FreeObject, FreeText, Count };
constexpr int kElementKindCount = int(ElementKind::Count);

// First ids of each kind's Effects controls; its labels sit 1000 higher.
constexpr uint16_t kFreeObjectEffects = 3000, kFreeTextEffects = 3100, kStopoverObjectEffects = 3200,
                   kStopoverTextEffects = 3300, kHeadObjectEffects = 3400;
constexpr uint16_t kEffectLabelDistance = 1000;

// The y of a side-panel row below the panel's top: rows lie 28 px apart from y 85.
constexpr int16_t sidePanelRowY(int row) { return int16_t(85 + 28 * row); }
// The y of an easy row of Easy Assist's stage panel: rows lie 28 px apart from y 39.
constexpr int16_t easyRowY(int row) { return int16_t(39 + 28 * row); }

// ---- 2. Motion rows --------------------------------------------------------------------

// The nine knobs of the Effects sub-page, in creation order.
enum class Motion : uint8_t {
    RotateXSpeed, RotateYSpeed, RotateZSpeed, BounceSpeed, BounceHeight, ScaleSpeed, ScaleRange,
    MoveAroundSpeed, MoveAroundDistance, Count,
};
constexpr int kMotionCount = int(Motion::Count);

// The Effects sub-page's groups, shown and hidden together: the effect choice,
// then one group per effect with its choices and motion rows.
enum class EffectGroup : uint8_t { Effect, RotateX, RotateY, RotateZ, Bounce, Scale, MoveAround, Count };
constexpr int kEffectGroupCount = int(EffectGroup::Count);

// What every kind shares: ids as offsets in the kind's block, place and range.
struct MotionParameter {
    const char* property;       // Property in the setter name set{Kind}{Property}
    int8_t knob, minus, plus;   // offsets in the Effects block (minus stands left of the knob)
    int8_t label;               // offset of the row's caption in the label block
    int8_t row;                 // row below the sub-page's first row
    bool hundredths;            // shown "%.2f%%" of value / 100 and typed with factor 100; else "%d%%"
    int32_t minimum, maximum;
    EffectGroup group;
    int8_t value;               // its word among the sixteen effect values of an element (stored in the record)
    int16_t caption;            // UI text of its caption
};

// What differs by kind: where the values are stored and remembered.
struct MotionKind {
    const char* name;                // Kind in the setter name
    uint16_t block;                  // first id of its Effects controls
    SetterTarget target;             // Waypoint, FreeObject or FreeText (int16 fields)
    RememberOp remember;
    uint16_t fields[kMotionCount];   // value fields
    int16_t undo[kMotionCount];      // UndoCodes
    int16_t offsets[kMotionCount];   // byte offsets of the int16 values in the record
};

// The on/off and mode choices of the effects: offset in the kind's block, row
// below the sub-page's first row, and the motion row they are created before.
// The effect choice itself sits at offset 0 (group Effect).
struct EffectChoice {
    int8_t offset, row;
    Motion before;
    EffectGroup group;
    int16_t text;               // UI text of its two entries
};
// The effect choice's UI text and entries.
constexpr int16_t kEffectChoiceText = 964, kEffectChoiceEntries = 6;
// The effect choices' entries: off and on, or the scale mode's two.
constexpr int16_t kEffectSwitchEntries = 2;

inline constexpr MotionParameter kMotionParameters[kMotionCount] = {
    {"RotateXSpeed", 2, 3, 4, 2, 2, false, -200, 200, EffectGroup::RotateX, 1, 968},
    {"RotateYSpeed", 8, 6, 7, 5, 2, false, -200, 200, EffectGroup::RotateY, 3, 968},
    {"RotateZSpeed", 10, 11, 12, 8, 2, false, -200, 200, EffectGroup::RotateZ, 5, 968},
    {"BounceSpeed", 21, 22, 23, 21, 2, false, -200, 200, EffectGroup::Bounce, 7, 968},
    {"BounceHeight", 24, 25, 26, 23, 3, true, 0, 10000, EffectGroup::Bounce, 8, 970},
    {"ScaleSpeed", 31, 32, 33, 31, 2, false, -200, 200, EffectGroup::Scale, 10, 968},
    {"ScaleRange", 34, 35, 36, 33, 3, false, 0, 200, EffectGroup::Scale, 11, 971},
    {"MoveAroundSpeed", 41, 42, 43, 41, 2, false, -200, 200, EffectGroup::MoveAround, 14, 968},
    {"MoveAroundDistance", 44, 45, 46, 43, 3, true, 0, 10000, EffectGroup::MoveAround, 15, 976},
};

inline constexpr MotionKind kMotionKinds[kElementKindCount] = {
    {"StopoverObject", kStopoverObjectEffects, SetterTarget::Waypoint, RememberOp::StopoverObject,
     {3213, 3214, 3215, 3227, 3228, 3238, 3239, 3247, 3248},
     {85, 86, 87, 92, 93, 94, 95, 99, 100},
     {2200, 2204, 2208, 2256, 2258, 2262, 2264, 2270, 2272}},
    {"HeadObject", kHeadObjectEffects, SetterTarget::Waypoint, RememberOp::Waypoint,
     {3413, 3414, 3415, 3427, 3428, 3438, 3439, 3447, 3448},
     {101, 102, 103, 108, 109, 110, 111, 115, 116},
     {2224, 2228, 2232, 2236, 2238, 2242, 2244, 2250, 2252}},
    {"StopoverText", kStopoverTextEffects, SetterTarget::Waypoint, RememberOp::StopoverText,
     {3313, 3314, 3315, 3327, 3328, 3338, 3339, 3356, 3357},
     {179, 180, 181, 186, 187, 190, 191, 193, 194},
     {2212, 2216, 2220, 2276, 2278, 2282, 2284, 2290, 2292}},
    {"FreeObject", kFreeObjectEffects, SetterTarget::FreeObject, RememberOp::FreeObject,
     {3060, 3061, 3062, 3063, 3064, 3065, 3066, 3067, 3068},
     {151, 152, 153, 158, 159, 162, 163, 165, 166},
     {874, 878, 882, 886, 888, 892, 894, 900, 902}},
    {"FreeText", kFreeTextEffects, SetterTarget::FreeText, RememberOp::FreeText,
     {3113, 3114, 3115, 3127, 3128, 3138, 3139, 3147, 3148},
     {230, 231, 232, 237, 238, 241, 242, 244, 245},
     {492, 496, 500, 504, 506, 510, 512, 518, 520}},
};

inline constexpr EffectChoice kEffectChoices[] = {
    {1, 1, Motion::RotateXSpeed, EffectGroup::RotateX, 507},  {5, 1, Motion::RotateYSpeed, EffectGroup::RotateY, 507},
    {9, 1, Motion::RotateZSpeed, EffectGroup::RotateZ, 507},  {20, 1, Motion::BounceSpeed, EffectGroup::Bounce, 507},
    {30, 1, Motion::ScaleSpeed, EffectGroup::Scale, 507},     {37, 4, Motion::MoveAroundSpeed, EffectGroup::Scale, 973},
    {40, 1, Motion::MoveAroundSpeed, EffectGroup::MoveAround, 507},
};

constexpr const MotionParameter& motionParameter(Motion m) { return kMotionParameters[int(m)]; }
constexpr const MotionKind& motionKind(ElementKind kind) { return kMotionKinds[int(kind)]; }

// Ids of one kind's motion row.
struct MotionIds {
    uint16_t knob, minus, plus, field, label;
};
constexpr MotionIds motionIds(ElementKind kind, Motion m) {
    const MotionKind& k = motionKind(kind);
    const MotionParameter& p = motionParameter(m);
    return {uint16_t(k.block + p.knob), uint16_t(k.block + p.minus), uint16_t(k.block + p.plus),
            k.fields[int(m)], uint16_t(k.block + kEffectLabelDistance + p.label)};
}

// The value-setter row of one kind's motion parameter.
SetterRow motionSetterRow(ElementKind kind, Motion m);

// ---- 3. The Position, View and Fade sub-pages' knob rows ------------------------------------

// The knob rows of the Position, View and Fade sub-pages that the five element
// kinds share, in creation order. On the free kinds' pages the first two
// position rows are the longitude and latitude.
enum class PageRow : uint8_t {
    Rotation, Distance, Altitude, RotationX, RotationY, RotationZ, FadeInTime, FadeOutTime, StopTime, Count,
};
constexpr int kPageRowCount = int(PageRow::Count);
enum class SubPage : uint8_t { Position, View, Fade, Count };
constexpr int kSubPageCount = int(SubPage::Count);

// What every kind shares for a row: its sub-page, place and shown format.
struct PageRowShape {
    const char* property;       // Property in the setter name set{Kind}{Property}
    const char* freeProperty;   // the free kinds' name of a longitude or latitude row; null: the same row
    SubPage page;
    int8_t row;                 // row below the sub-pages' first row
    SetterFormat format;        // (a longitude or latitude: Coordinate)
    uint32_t filter;            // value-field filter (kControlFilter...; a free kind's position rows: Coordinate)
};
inline constexpr PageRowShape kPageRowShapes[kPageRowCount] = {
    {"Rotation", "Longitude", SubPage::Position, 0, SetterFormat::Degrees, kControlFilterInteger},
    {"Distance", "Latitude", SubPage::Position, 1, SetterFormat::Hundredths, kControlFilterDecimal},
    {"Altitude", nullptr, SubPage::Position, 2, SetterFormat::Hundredths, kControlFilterDecimal},
    {"RotationX", nullptr, SubPage::View, 1, SetterFormat::Degrees, kControlFilterInteger},
    {"RotationY", nullptr, SubPage::View, 2, SetterFormat::Degrees, kControlFilterInteger},
    {"RotationZ", nullptr, SubPage::View, 3, SetterFormat::Degrees, kControlFilterInteger},
    {"FadeInTime", nullptr, SubPage::Fade, 1, SetterFormat::FrameTime, kControlFilterTime},
    {"FadeOutTime", nullptr, SubPage::Fade, 3, SetterFormat::FrameTime, kControlFilterTime},
    {"StopTime", nullptr, SubPage::Fade, 4, SetterFormat::FrameTime, kControlFilterTime},
};
constexpr const PageRowShape& pageRowShape(PageRow r) { return kPageRowShapes[int(r)]; }

// What differs by kind: where the values are stored and remembered, how the buttons step.
struct PageKind {
    SetterTarget target;        // the fade rows' record
    SetterTarget placeTarget;   // the position and view rows' (the head object's: its key channels)
    RememberOp remember;
    bool freePosition;          // longitude and latitude rows instead of rotation and distance
    bool altitudeRemembered;    // the altitude row runs the settings memory too
    bool inlineButtons;         // the shell performs minus and plus itself
    bool stepBySetter;          // minus and plus store, then run the setter; else they show the value field
    uint8_t fadeStepRedraws;    // fade rows whose steps draw the preview again (bit 1 << (row - FadeInTime))
    StoredType timeType;        // the fade and stop times' field
    int8_t labelDrop;           // the Position and View captions stand this much lower
    int8_t placeRow;            // side-panel row of the sub-pages' first row; -1: left where created
    uint16_t viewChoice;        // the View sub-page's "Face to camera" choice
    uint16_t fadeInChoice, fadeOutChoice;
    uint16_t viewLabel, fadeInLabel, fadeOutLabel;   // the choices' captions
    int8_t fadeEntries;         // the fade choices' entries of their UI text
};
// The View sub-page's choice and the fade choices: their entries' UI text (the view choice's four entries).
constexpr int16_t kViewChoiceText = 85, kViewChoiceEntries = 4, kFadeChoiceText = 226;
inline constexpr PageKind kPageKinds[kElementKindCount] = {
    {SetterTarget::Waypoint, SetterTarget::Waypoint, RememberOp::StopoverObject, false, true, true, false, 0x4,
     StoredType::U16, 2, 10, 548, 800, 804, 1540, 1800, 1803, 11},
    {SetterTarget::Waypoint, SetterTarget::KeyChannel, RememberOp::Waypoint, false, true, false, true, 0,
     StoredType::I32, 0, 12, 643, 850, 854, 1627, 1850, 1853, 4},
    {SetterTarget::Waypoint, SetterTarget::Waypoint, RememberOp::StopoverText, false, true, true, false, 0x7,
     StoredType::U16, 0, 9, 586, 554, 558, 1574, 1554, 1559, 11},
    {SetterTarget::FreeObject, SetterTarget::FreeObject, RememberOp::FreeObject, true, false, true, false, 0,
     StoredType::U16, 2, -1, 945, 932, 936, 1945, 1921, 1923, 11},
    {SetterTarget::FreeText, SetterTarget::FreeText, RememberOp::FreeText, true, true, true, false, 0,
     StoredType::U16, 0, 14, 947, 948, 949, 1947, 1948, 1949, 11},
};
constexpr const PageKind& pageKind(ElementKind kind) { return kPageKinds[int(kind)]; }

// One kind's row: ids (minus left of the knob), range and start value, the stored
// field (byte offset in the record; the head object's position and view: its key
// channel) and the undo code. The head object has no stop time.
struct PageRowDef {
    ElementKind kind;
    PageRow row;
    uint16_t knob, minus, plus, field, label;
    int32_t minimum, maximum, initial;
    int16_t offset;
    int16_t undo;
};
inline constexpr PageRowDef kPageRows[] = {
    {ElementKind::StopoverObject, PageRow::Rotation, 526, 527, 528, 471, 1526, 0, 359, 0, 304, 73},
    {ElementKind::StopoverObject, PageRow::Distance, 529, 530, 531, 472, 1529, 0, 10000, 0, 312, 74},
    {ElementKind::StopoverObject, PageRow::Altitude, 532, 533, 534, 473, 1531, 0, 10000, 0, 320, 75},
    {ElementKind::StopoverObject, PageRow::RotationX, 536, 537, 538, 474, 1534, -180, 180, 0, 328, 76},
    {ElementKind::StopoverObject, PageRow::RotationY, 539, 540, 541, 475, 1536, -180, 180, 0, 336, 77},
    {ElementKind::StopoverObject, PageRow::RotationZ, 542, 543, 544, 476, 1538, -180, 180, 0, 344, 78},
    {ElementKind::StopoverObject, PageRow::FadeInTime, 801, 802, 803, 811, 1801, 0, 300, 30, 360, 82},
    {ElementKind::StopoverObject, PageRow::FadeOutTime, 805, 806, 807, 812, 1804, 0, 300, 30, 366, 83},
    {ElementKind::StopoverObject, PageRow::StopTime, 808, 809, 810, 813, 1806, 0, 15000, 50, 364, 84},
    {ElementKind::HeadObject, PageRow::Rotation, 620, 621, 622, 654, 1614, 0, 359, 0, kChHeadRotation, 126},
    {ElementKind::HeadObject, PageRow::Distance, 623, 624, 625, 655, 1616, 0, 10000, 10, kChHeadDistance, 127},
    {ElementKind::HeadObject, PageRow::Altitude, 626, 627, 628, 656, 1618, 0, 10000, 0, kChHeadAltitude, 128},
    {ElementKind::HeadObject, PageRow::RotationX, 629, 630, 631, 600, 1620, -1800, 1800, 0, kChHeadRotX, 129},
    {ElementKind::HeadObject, PageRow::RotationY, 632, 633, 634, 601, 1622, -1800, 1800, 0, kChHeadRotY, 130},
    {ElementKind::HeadObject, PageRow::RotationZ, 635, 636, 637, 602, 1624, -1800, 1800, 0, kChHeadRotZ, 131},
    {ElementKind::HeadObject, PageRow::FadeInTime, 851, 852, 853, 603, 1851, 0, 300, 30, 2160, 134},
    {ElementKind::HeadObject, PageRow::FadeOutTime, 855, 856, 857, 604, 1854, 0, 300, 30, 2164, 136},
    {ElementKind::StopoverText, PageRow::Rotation, 565, 566, 567, 3347, 1562, 0, 359, 0, 2096, 196},
    {ElementKind::StopoverText, PageRow::Distance, 568, 569, 570, 3348, 1563, 0, 10000, 0, 2104, 197},
    {ElementKind::StopoverText, PageRow::Altitude, 571, 572, 573, 3349, 1564, 0, 10000, 0, 2112, 198},
    {ElementKind::StopoverText, PageRow::RotationX, 574, 575, 576, 3350, 1565, -180, 180, 0, 2120, 199},
    {ElementKind::StopoverText, PageRow::RotationY, 577, 578, 579, 3351, 1566, -180, 180, 0, 2128, 200},
    {ElementKind::StopoverText, PageRow::RotationZ, 580, 581, 582, 3352, 1567, -180, 180, 0, 2136, 201},
    {ElementKind::StopoverText, PageRow::FadeInTime, 555, 556, 557, 3353, 1555, 0, 300, 30, 2154, 213},
    {ElementKind::StopoverText, PageRow::FadeOutTime, 559, 560, 561, 3354, 1560, 0, 300, 30, 2158, 216},
    {ElementKind::StopoverText, PageRow::StopTime, 562, 563, 564, 3355, 1557, 0, 15000, 50, 2156, 215},
    {ElementKind::FreeObject, PageRow::Rotation, 907, 908, 909, 3051, 1906, -10800, 10800, 0, 800, 144},
    {ElementKind::FreeObject, PageRow::Distance, 910, 911, 912, 3052, 1908, -5400, 5400, 0, 808, 145},
    {ElementKind::FreeObject, PageRow::Altitude, 913, 914, 915, 3053, 1910, 0, 10000, 0, 816, 146},
    {ElementKind::FreeObject, PageRow::RotationX, 916, 917, 918, 3054, 1913, -180, 180, 0, 824, 148},
    {ElementKind::FreeObject, PageRow::RotationY, 919, 920, 921, 3055, 1915, -180, 180, 0, 832, 149},
    {ElementKind::FreeObject, PageRow::RotationZ, 922, 923, 924, 3056, 1917, -180, 180, 0, 840, 150},
    {ElementKind::FreeObject, PageRow::FadeInTime, 933, 934, 935, 3057, 1922, 0, 300, 30, 852, 171},
    {ElementKind::FreeObject, PageRow::FadeOutTime, 937, 938, 939, 3058, 1924, 0, 300, 30, 858, 172},
    {ElementKind::FreeObject, PageRow::StopTime, 940, 941, 942, 3059, 1925, 0, 300, 50, 856, 173},
    {ElementKind::FreeText, PageRow::Rotation, 961, 962, 963, 3069, 1961, -10800, 10800, 0, 16, 223},
    {ElementKind::FreeText, PageRow::Distance, 964, 965, 966, 3070, 1963, -5400, 5400, 0, 24, 224},
    {ElementKind::FreeText, PageRow::Altitude, 967, 968, 969, 3071, 1965, 0, 10000, 0, 32, 225},
    {ElementKind::FreeText, PageRow::RotationX, 983, 984, 985, 3072, 1974, -180, 180, 0, 40, 227},
    {ElementKind::FreeText, PageRow::RotationY, 986, 987, 988, 3073, 1976, -180, 180, 0, 48, 228},
    {ElementKind::FreeText, PageRow::RotationZ, 989, 990, 991, 3074, 1978, -180, 180, 0, 56, 229},
    {ElementKind::FreeText, PageRow::FadeInTime, 971, 972, 973, 3075, 1968, 0, 300, 30, 480, 253},
    {ElementKind::FreeText, PageRow::FadeOutTime, 974, 975, 976, 3076, 1969, 0, 300, 30, 486, 254},
    {ElementKind::FreeText, PageRow::StopTime, 977, 978, 979, 3077, 1970, 0, 300, 50, 484, 255},
};
constexpr int kPageRowDefCount = int(sizeof kPageRows / sizeof kPageRows[0]);

// One kind's row: its index in kPageRows, or -1 (or null) when the kind has none (the head object's stop time).
constexpr int pageRowIndex(ElementKind kind, PageRow row) {
    for (int i = 0; i < kPageRowDefCount; ++i)
        if (kPageRows[i].kind == kind && kPageRows[i].row == row) return i;
    return -1;
}
constexpr const PageRowDef* findPageRow(ElementKind kind, PageRow row) {
    const int i = pageRowIndex(kind, row);
    return i < 0 ? nullptr : &kPageRows[i];
}
// A free kind's longitude or latitude row.
constexpr bool pageRowIsCoordinate(const PageRowDef& d) {
    return pageKind(d.kind).freePosition && pageRowShape(d.row).freeProperty;
}
// The shown format: a longitude or latitude is a coordinate, else the row's own.
constexpr SetterFormat pageRowFormat(const PageRowDef& d) {
    return pageRowIsCoordinate(d) ? SetterFormat::Coordinate : pageRowShape(d.row).format;
}
// The row's settings memory: none for a longitude or latitude, nor for an altitude the kind does not remember.
constexpr RememberOp pageRowRemember(const PageRowDef& d) {
    if (pageRowIsCoordinate(d)) return RememberOp::None;
    if (d.row == PageRow::Altitude && !pageKind(d.kind).altitudeRemembered) return RememberOp::None;
    return pageKind(d.kind).remember;
}
// The value field's filter: every position row of a free kind takes coordinates (its altitude too).
constexpr uint32_t pageRowFilter(const PageRowDef& d) {
    const bool freePosition = pageKind(d.kind).freePosition && pageRowShape(d.row).page == SubPage::Position;
    return freePosition ? uint32_t(kControlFilterCoordinate) : pageRowShape(d.row).filter;
}
// Whether a step of minus or plus draws the preview again (position and view rows always).
constexpr bool pageRowStepRedraws(const PageRowDef& d) {
    if (pageRowShape(d.row).page != SubPage::Fade) return true;
    return (pageKind(d.kind).fadeStepRedraws >> (int(d.row) - int(PageRow::FadeInTime))) & 1;
}
// The y of the row below the side panel's top where the placement pass puts it (the kind's placeRow >= 0).
constexpr int16_t pageRowPlaceY(const PageRowDef& d) {
    return sidePanelRowY(pageKind(d.kind).placeRow + pageRowShape(d.row).row);
}
// The setter name set{Kind}{Property}, kept for the program's run.
const char* pageRowSetterName(const PageRowDef& d);

// ---- 4. The Camera tab's key editor rows -------------------------------------------------

// The pose and sun rows of the next camera key, in creation order.
enum class CameraRow : uint8_t { Longitude, Latitude, Zoom, Azimuth, Pitch, Horizon, SunTime, SunDay, SunYear, Count };
constexpr int kCameraRowCount = int(CameraRow::Count);
// The three rows placed together (alternatives: Position and View share their rows).
enum class CameraRowGroup : uint8_t { Position, View, Sun, Count };
constexpr int kCameraRowGroupCount = int(CameraRowGroup::Count);

// What a key editor row edits in CameraEditValues; it decides the row's setter and stepper.
enum class CameraValue : uint8_t {
    Position,   // longitude or latitude, f64 degrees; knob in minutes of arc (seconds on the flat map)
    Range,      // the view range, f64 metres, on the zoom knob's square-root scale
    Angle,      // azimuth, pitch or horizon, f64 degrees; knob in tenths
    Sun,        // minute of the day, day of the year or year, int16
};
// Where a row's value goes in the camera view (setCameraViewpoint's order).
enum CameraView : int8_t { kViewNone = -1, kViewLatitude, kViewLongitude, kViewRange, kViewHeading, kViewPitch, kViewRoll };

struct CameraRowDef {
    const char* setter;                       // the knob's value callback
    uint16_t knob, minus, plus, field, label; // minus stands left of the knob, plus right of it
    uint32_t filter;                          // value-field filter (kControlFilter...)
    int32_t minimum, maximum, initial;
    CameraRowGroup group;
    int8_t row;                               // 0..2 within the group
    int16_t caption;                          // UI text drawn on the label (on the globe)
    CameraValue value;
    int8_t view;                              // CameraView
    int16_t offset;                           // byte offset of the value in CameraEditValues
    SetterFormat format;                      // shown and typed back
    SetterParser parser;
    int16_t factor;                           // typed value x factor = knob value (0: none)
};

inline constexpr CameraRowDef kCameraRows[kCameraRowCount] = {
    {"setCameraEditLongitude", 321, 323, 322, 385, 1321, kControlFilterCoordinate, -10800, 10800, 0, CameraRowGroup::Position, 0,
     315, CameraValue::Position, kViewLongitude, 0, SetterFormat::Coordinate, SetterParser::Coordinate, 100},
    {"setCameraEditLatitude", 324, 326, 325, 386, 1323, kControlFilterCoordinate, -5400, 5400, 0, CameraRowGroup::Position, 1,
     316, CameraValue::Position, kViewLatitude, 8, SetterFormat::Coordinate, SetterParser::Coordinate, 100},
    {"setCameraEditRange", 327, 329, 328, 387, 1325, kControlFilterDecimal, 0, 4645, 1000, CameraRowGroup::Position, 2,
     317, CameraValue::Range, kViewRange, 16, SetterFormat::Zoom, SetterParser::Zoom, 1000},
    {"setCameraEditAzimuth", 330, 332, 331, 874, 1327, kControlFilterDecimal, -36000, 36000, 0, CameraRowGroup::View, 0,
     318, CameraValue::Angle, kViewHeading, 32, SetterFormat::Tenths, SetterParser::Scaled, 10},
    {"setCameraEditPitch", 333, 335, 334, 875, 1329, kControlFilterDecimal, 0, 900, 0, CameraRowGroup::View, 1,
     319, CameraValue::Angle, kViewPitch, 24, SetterFormat::Tenths, SetterParser::Scaled, 10},
    {"setCameraEditHorizon", 336, 338, 337, 876, 1331, kControlFilterDecimal, -900, 900, 0, CameraRowGroup::View, 2,
     320, CameraValue::Angle, kViewRoll, 40, SetterFormat::Tenths, SetterParser::Scaled, 10},
    {"setSunTimeOfDay", 339, 340, 341, 877, 1513, kControlFilterTime, 0, 1439, 720, CameraRowGroup::Sun, 0,
     363, CameraValue::Sun, kViewNone, 62, SetterFormat::Clock, SetterParser::Clock, 0},
    {"setSunDayOfYear", 342, 343, 344, 878, 1515, kControlFilterTime, 0, 364, 181, CameraRowGroup::Sun, 1,
     364, CameraValue::Sun, kViewNone, 64, SetterFormat::DayMonth, SetterParser::DayMonth, 0},
    {"setSunYear", 345, 346, 347, 879, 1517, kControlFilterTime, 1900, 2100, 2020, CameraRowGroup::Sun, 2,
     366, CameraValue::Sun, kViewNone, 66, SetterFormat::Plain, SetterParser::Int, 0},
};
constexpr const CameraRowDef& cameraRow(CameraRow row) { return kCameraRows[int(row)]; }
// The row whose knob is `knob`; null when none.
const CameraRowDef* findCameraRow(int32_t knob);
// The row's value in CameraEditValues: f64 for Position, Range and Angle rows, int16 for Sun rows.
double& cameraEditDouble(const CameraRowDef& row);
int16_t& cameraEditShort(const CameraRowDef& row);

// The first and last of the knob and button ids of one group's rows (one run).
struct CameraButtonRun {
    uint16_t first, last;
};
constexpr CameraButtonRun cameraButtonRun(CameraRowGroup group) {
    CameraButtonRun run{0xffff, 0};
    for (const CameraRowDef& d : kCameraRows) {
        if (d.group != group) continue;
        const uint16_t ids[] = {d.knob, d.minus, d.plus};
        for (uint16_t id : ids) {
            if (id < run.first) run.first = id;
            if (id > run.last) run.last = id;
        }
    }
    return run;
}

// ---- 5. The Route tab's line knobs ---------------------------------------------------------

// The knobs of the route line page: the current waypoint's line size, the
// edited style group's body width and height, and the distance of the line art's
// dashes and objects, whose value is shown in a label.
enum class LineKnob : uint8_t { LineSize, BodyWidth, BodyHeight, ArtDistance, Count };
constexpr int kLineKnobCount = int(LineKnob::Count);

struct LineKnobDef {
    const char* setter;                        // the knob's value callback
    uint16_t knob, minus, plus, field, label;  // minus stands left of the knob, plus right of it
    int32_t minimum, maximum, initial;
    bool valueInLabel;                         // `field` is a label showing the value, not a value field;
                                               // the knob at 138, both buttons at 218, the label at 240
    StoredType type;
    int8_t row;                                // side-panel row of the line page
    int16_t placeY;                            // y of the row below the side panel's top
    int16_t caption;                           // UI text of the caption
    int16_t undo;                              // UndoCodes
    SetterFormat format;
    SetterParser parser;
    int16_t factor;                            // typed value x factor = knob value
    SetterSpecial special;                     // writes the value and what follows from it
    bool stepAtLimit;                          // minus and plus still run their tail at the range's ends
    bool stepStores;                           // minus and plus record the undo step and store the value themselves
};

// The body sizes are int16 fields: 32767 is the largest width.
inline constexpr LineKnobDef kLineKnobs[kLineKnobCount] = {
    {"setWaypointLineSize", 2511, 2513, 2512, 2514, 3508, 1, 10000, 15, false, StoredType::I16, 4, 197, 1034,
     kUndoLineSize, SetterFormat::Tenths, SetterParser::Scaled, 10, setWaypointLineSize, false, false},
    {"setLineBodyWidth", 2611, 2613, 2612, 2614, 3607, 1, 32767, 5000, false, StoredType::I16, 6, 253, 161,
     kUndoLineBodyWidth, SetterFormat::Hundredths, SetterParser::Scaled, 100, setLineBodyWidth, true, false},
    {"setLineBodyHeight", 2615, 2617, 2616, 2618, 3609, 1, 10000, 100, false, StoredType::I16, 7, 281, 162,
     kUndoLineBodyHeight, SetterFormat::Hundredths, SetterParser::Scaled, 100, setLineBodyHeight, true, false},
    {"setLineArtDistance", 2505, 2506, 2507, 3506, 3505, 1, 1000, 250, true, StoredType::U16, 10, 365, 163,
     kUndoLineArtDistance, SetterFormat::TenthsTwoPlaces, SetterParser::Scaled, 10, setLineArtDistance, false, true},
};
constexpr const LineKnobDef& lineKnob(LineKnob k) { return kLineKnobs[int(k)]; }

// ---- 6. The Optical FX knobs --------------------------------------------------------------

// The seven pages of the Optical FX tab.
enum class FxPage : uint8_t { Sizes, Light, Guides, Profile, Effects, Water, Clouds, Count };

// The knob rows of the project-wide scene settings, in the value setters' order.
enum class FxKnob : uint8_t {
    Global3DObjectSize, GlobalImageObjectSize, GlobalTextObjectSize,
    DynamicShadowIntensity, StaticShadowIntensity, StaticShadowDistance, StaticShadowAngle,
    WaveHeight, WaveDirection, DepthOfFieldStrength, DepthOfFieldFocalLength,
    CloudHeight, CloudShiftX, CloudShiftY, WindDirection, WindSpeed,
    CompassRoseX, CompassRoseY, CompassRoseSize, CompassRoseOpacity,
    ProfileX, ProfileY, ProfileSize, NavigationBallX, NavigationBallY, NavigationBallSize,
    Count,
};
constexpr int kFxKnobCount = int(FxKnob::Count);

// A scene setting's knob row: the setter writes the project header field, records
// its undo code and shows the value; its minus and plus buttons store the stepped
// value after the same undo code and call the setter.
struct FxKnobDef {
    const char* setter;                        // the knob's value callback
    uint16_t knob, minus, plus, field, label;  // the minus button stands left of the knob
    int32_t minimum, maximum, initial;
    FxPage page;
    int8_t row;                                // side-panel row of its page
    int16_t caption;                           // UI text of the caption
    int16_t undo;                              // UndoCodes
    int16_t offset;                            // ProjectHeader byte offset of the stored value
    StoredType type;
    SetterFormat format;                       // Percent, Degrees or Tenths (typed back with factor 10)
    int8_t follow;                             // SetterFollowUp
};

inline constexpr FxKnobDef kFxKnobs[kFxKnobCount] = {
    {"setGlobal3DObjectSize", 250, 251, 252, 259, 1250, 1, 1000, 100, FxPage::Sizes, 0, 270,
     kUndoGlobal3DObjectSize, 3796, StoredType::I32, SetterFormat::Percent, kFollowNone},
    {"setGlobalImageObjectSize", 253, 254, 255, 260, 1252, 1, 1000, 100, FxPage::Sizes, 1, 271,
     kUndoGlobalImageObjectSize, 3800, StoredType::I32, SetterFormat::Percent, kFollowNone},
    {"setGlobalTextObjectSize", 256, 257, 258, 261, 1254, 1, 1000, 100, FxPage::Sizes, 2, 272,
     kUndoGlobalTextObjectSize, 3804, StoredType::I32, SetterFormat::Percent, kFollowNone},
    {"setDynamicShadowIntensity", 669, 670, 671, 262, 1668, 0, 100, 50, FxPage::Light, 9, 378,
     kUndoDynamicShadowIntensity, 184, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setStaticShadowIntensity", 679, 680, 681, 265, 1675, 0, 100, 50, FxPage::Light, 14, 378,
     kUndoStaticShadowIntensity, 188, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setStaticShadowDistance", 673, 674, 675, 263, 1671, 0, 100, 20, FxPage::Light, 12, 381,
     kUndoStaticShadowDistance, 2436, StoredType::I32, SetterFormat::Percent, kFollowNone},
    {"setStaticShadowAngle", 676, 677, 678, 264, 1673, 0, 359, 135, FxPage::Light, 13, 382,
     kUndoStaticShadowAngle, 2434, StoredType::I16, SetterFormat::Degrees, kFollowNone},
    {"setWaveHeight", 4516, 4518, 4517, 4522, 7510, 1, 2000, 1000, FxPage::Water, 1, 355,
     kUndoWaveHeight, 2996, StoredType::U16, SetterFormat::Tenths, kFollowNone},
    {"setWaveDirection", 4519, 4521, 4520, 4523, 7512, 0, 359, 90, FxPage::Water, 2, 356,
     kUndoWaveDirection, 2998, StoredType::U16, SetterFormat::Degrees, kFollowNone},
    {"setDepthOfFieldStrength", 2701, 2703, 2702, 2707, 3715, 0, 100, 50, FxPage::Effects, 4, 1064,
     kUndoDepthOfFieldStrength, 3052, StoredType::I16, SetterFormat::Percent, kFollowDofStrength},
    {"setDepthOfFieldFocalLength", 2704, 2706, 2705, 2708, 3717, 0, 100, 50, FxPage::Effects, 5, 1065,
     kUndoDepthOfFieldFocalLength, 3054, StoredType::I16, SetterFormat::Percent, kFollowDofFocus},
    {"setCloudHeight", 4513, 4515, 4514, 4528, 7508, 1, 1000, 100, FxPage::Clouds, 1, 373,
     kUndoCloudHeight, 3002, StoredType::U16, SetterFormat::Percent, kFollowNone},
    {"setCloudShiftX", 4500, 4502, 4501, 4526, 7500, 0, 359, 0, FxPage::Clouds, 2, 374,
     kUndoCloudShiftX, 3870, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setCloudShiftY", 4503, 4505, 4504, 4527, 7502, 0, 179, 0, FxPage::Clouds, 3, 375,
     kUndoCloudShiftY, 3874, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setWindDirection", 4506, 4508, 4507, 4529, 7504, 0, 359, 75, FxPage::Clouds, 4, 376,
     kUndoWindDirection, 3040, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setWindSpeed", 4509, 4512, 4510, 4530, 7506, 0, 1000, 50, FxPage::Clouds, 5, 377,
     kUndoWindSpeed, 3042, StoredType::I16, SetterFormat::Tenths, kFollowNone},
    {"setCompassRosePositionX", 683, 685, 684, 266, 1679, 0, 100, 15, FxPage::Guides, 1, 386,
     kUndoCompassRoseX, 3722, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setCompassRosePositionY", 686, 688, 687, 267, 1681, 0, 100, 75, FxPage::Guides, 2, 387,
     kUndoCompassRoseY, 3724, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setCompassRoseSize", 689, 691, 690, 268, 1683, 0, 100, 75, FxPage::Guides, 3, 388,
     kUndoCompassRoseSize, 3726, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setCompassRoseOpacity", 692, 694, 693, 269, 1685, 0, 100, 100, FxPage::Guides, 4, 389,
     kUndoCompassRoseOpacity, 3728, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setElevationProfilePositionX", 8004, 8005, 8006, 8013, 8104, 0, 100, 15, FxPage::Profile, 4, 403,
     kUndoProfileX, 2486, StoredType::U16, SetterFormat::Percent, kFollowNone},
    {"setElevationProfilePositionY", 8007, 8008, 8009, 8014, 8105, 0, 100, 75, FxPage::Profile, 5, 404,
     kUndoProfileY, 2488, StoredType::U16, SetterFormat::Percent, kFollowNone},
    {"setElevationProfileSize", 8010, 8011, 8012, 8015, 8106, 0, 150, 100, FxPage::Profile, 6, 405,
     kUndoProfileSize, 2490, StoredType::U8, SetterFormat::Percent, kFollowNone},
    {"setNavigationBallPositionX", 862, 864, 863, 871, 1863, 0, 100, 15, FxPage::Guides, 8, 386,
     kUndoNavigationBallX, 3736, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setNavigationBallPositionY", 865, 867, 866, 872, 1866, 0, 100, 75, FxPage::Guides, 9, 387,
     kUndoNavigationBallY, 3738, StoredType::I16, SetterFormat::Percent, kFollowNone},
    {"setNavigationBallSize", 868, 870, 869, 873, 1869, 0, 100, 75, FxPage::Guides, 10, 388,
     kUndoNavigationBallSize, 3740, StoredType::I16, SetterFormat::Percent, kFollowNone},
};
constexpr const FxKnobDef& fxKnob(FxKnob k) { return kFxKnobs[int(k)]; }
// A tenths row is typed back with factor 10; the others are whole numbers.
constexpr bool fxKnobInTenths(const FxKnobDef& d) { return d.format == SetterFormat::Tenths; }

// ---- 7. Easy Assist's knob rows under the preview ------------------------------------------

// The knobs of Easy Assist's global page, top to bottom.
enum class EasyKnob : uint8_t { LineSize, ObjectSize, FontSize, TextHeight, Count };
constexpr int kEasyKnobCount = int(EasyKnob::Count);

// A knob row of the global page, placed from the timeline's right end; it writes a
// project header field (the object size is the Optical FX 3D object size).
struct EasyKnobDef {
    const char* setter;                        // the knob's value callback
    uint16_t knob, minus, plus, field, label;  // the minus button stands left of the knob; label 0: none
    int32_t minimum, maximum, initial;
    int16_t y;                                 // y of the row below the timeline's top
    int16_t caption;                           // UI text of the label
    int16_t undo;                              // UndoCodes
    int16_t offset;                            // ProjectHeader byte offset of the stored value
    StoredType type;
    SetterFormat format;
    SetterParser parser;
    int16_t factor;                            // typed value x factor = knob value
    SetterSpecial special;                     // writes the value and what follows from it; null: the plain field
    bool stepStores;                           // minus and plus store the value; else the setter does, and the side panel is drawn again
};

inline constexpr EasyKnobDef kEasyKnobs[kEasyKnobCount] = {
    {"setEasyLineSizeWithUndo", 5600, 5602, 5601, 5619, 6600, 1, 10000, 15, 44, 1034, kUndoEasyLineSize, 3616,
     StoredType::I16, SetterFormat::TenthsTwoPlaces, SetterParser::Scaled, 10, writeEasyLineSize, false},
    {"setEasyObjectSize", 5603, 5605, 5604, 5620, 6602, 1, 1000, 100, 72, 1032, kUndoGlobal3DObjectSize, 3796,
     StoredType::I32, SetterFormat::Percent, SetterParser::Int, 0, nullptr, true},
    {"setEasyFontSize", 5613, 5615, 5614, 5621, 6604, 1, 1000, 0, 100, 1033, kUndoEasyFontSize, 520 + 184,
     StoredType::I16, SetterFormat::Percent, SetterParser::Int, 0, nullptr, true},
    {"setEasyTextHeightWithUndo", 5610, 5612, 5611, 5622, 0, 0, 10000, 0, 128, 0, kUndoEasyTextHeight, 3056,
     StoredType::I32, SetterFormat::Hundredths, SetterParser::Scaled, 100, writeEasyTextHeight, false},
};
constexpr const EasyKnobDef& easyKnob(EasyKnob k) { return kEasyKnobs[int(k)]; }

// ---- 8. The timing rows of the Route and Camera tabs ---------------------------------------

// The knob rows of time and easing: the current stage's section time, the
// current waypoint's stay and easing, the next camera key's arrival, stay and
// easing, and the camera's zoom correction.
enum class TimingRow : uint8_t {
    StageDuration, WaypointStay, WaypointEaseIn, WaypointEaseOut,
    CameraArrival, CameraStay, CameraEaseIn, CameraEaseOut, ZoomCorrection, Count,
};
constexpr int kTimingRowCount = int(TimingRow::Count);
// The side-panel groups they are shown in (the zoom correction is one of the camera globals).
enum class TimingGroup : uint8_t { TravelSection, StopoverTiming, CameraTiming, CameraEasing, CameraGlobals, Count };

// What a timing row edits; it decides the row's setter, stepper and shown format.
enum class TimingValue : uint8_t {
    StageTime,       // the current stage's section time, frames; a step records undo when it changes and samples the route again
    WaypointStay,    // frames at the waypoint, remembered for the next waypoint
    WaypointEase,    // percent, shown in its field by the steppers
    CameraArrival,   // the current frame, where the next camera key lands
    CameraStay,      // frames the next camera key holds, CameraEditValues
    CameraEase,      // percent of the next camera key, CameraEditValues; 0 shows "Off"
    ZoomCorrection,  // tenths of a percent, ProjectHeader; refused when the camera track gets no key
};

struct TimingRowDef {
    const char* setter;                        // the knob's value callback
    uint16_t knob, minus, plus, field, label;  // minus stands left of the knob, plus right of it
    uint32_t filter;                           // value-field filter (kControlFilter...)
    int32_t minimum, maximum, initial;
    TimingGroup group;
    int8_t row;                                // side-panel row it is created on
    int8_t placeRow;                           // side-panel row the placement pass moves it and its caption to
    int16_t caption;                           // UI text drawn on the label
    TimingValue value;
    SetterTarget target;
    int16_t offset;                            // byte offset of the stored value in the target
    StoredType type;
    int16_t undo;                              // UndoCodes; 0 none
};

inline constexpr TimingRowDef kTimingRows[kTimingRowCount] = {
    {"setStageDuration", 7004, 7006, 7005, 7103, 7102, kControlFilterTime, 12, 60000, 250, TimingGroup::TravelSection,
     2, 2, 993, TimingValue::StageTime, SetterTarget::RouteStage, 0, StoredType::U16, kUndoStageDuration},
    {"setWaypointStay", 505, 506, 507, 504, 1503, kControlFilterTime, 0, 15000, 10, TimingGroup::StopoverTiming,
     2, 5, 127, TimingValue::WaypointStay, SetterTarget::Waypoint, 8, StoredType::U16, kUndoWaypointStay},
    {"setWaypointEaseIn", 509, 510, 511, 516, 1991, kControlFilterInteger, 0, 100, 50, TimingGroup::StopoverTiming,
     4, 7, 307, TimingValue::WaypointEase, SetterTarget::Waypoint, 2176, StoredType::I32, kUndoWaypointEaseIn},
    {"setWaypointEaseOut", 513, 514, 515, 517, 1994, kControlFilterInteger, 0, 100, 50, TimingGroup::StopoverTiming,
     5, 8, 309, TimingValue::WaypointEase, SetterTarget::Waypoint, 2184, StoredType::I32, kUndoWaypointEaseOut},
    {"setCameraArrivalFrame", 354, 355, 356, 388, 1986, kControlFilterTime, 0, 60000, 25, TimingGroup::CameraTiming,
     0, 0, 129, TimingValue::CameraArrival, SetterTarget::Header, 0, StoredType::I32, 0},
    {"setCameraEditStay", 357, 358, 359, 389, 1988, kControlFilterTime, 0, 15000, 10, TimingGroup::CameraTiming,
     1, 1, 127, TimingValue::CameraStay, SetterTarget::CameraEdit, 48, StoredType::I32, 0},
    {"setCameraEditEaseIn", 348, 349, 350, 859, 1981, kControlFilterInteger, 0, 100, 25, TimingGroup::CameraEasing,
     3, 3, 307, TimingValue::CameraEase, SetterTarget::CameraEdit, 52, StoredType::I32, 0},
    {"setCameraEditEaseOut", 351, 352, 353, 858, 1984, kControlFilterInteger, 0, 100, 25, TimingGroup::CameraEasing,
     4, 4, 309, TimingValue::CameraEase, SetterTarget::CameraEdit, 56, StoredType::I32, 0},
    {"setCameraZoomCorrection", 753, 754, 755, 756, 1753, kControlFilterDecimal, 0, 2000, 1000, TimingGroup::CameraGlobals,
     4, 3, 427, TimingValue::ZoomCorrection, SetterTarget::Header, 3674, StoredType::I16, kUndoZoomCorrection},
};
constexpr const TimingRowDef& timingRow(TimingRow row) { return kTimingRows[int(row)]; }
// The row whose knob, minus or plus button is `id`; null when none.
const TimingRowDef* findTimingRow(uint32_t id);
// The value a camera key's stay or ease row edits in CameraEditValues.
int32_t& cameraEditInt(const TimingRowDef& row);

// The knob rows of one percent value each: the route line's fade-off length,
// the stopover object's size, the head object's flight altitude and size, the
// free object's size.
enum class PercentRow : uint8_t { LineFadeOffLength, StopoverObjectSize, HeadObjectFlightAltitude, HeadObjectSize,
                                  FreeObjectSize, Count };
constexpr int kPercentRowCount = int(PercentRow::Count);
// The knob rows of section 9.
enum class PanelKnob : uint8_t { EasyViewZoom, RouteViewSize, EasyStageDuration, EasyStageFlightAltitude,
                                 StopoverTextFontSize, FreeTextFontSize, Count };
constexpr int kPanelKnobCount = int(PanelKnob::Count);

struct PercentRowDef {
    const char* setter;                        // the knob's value callback
    uint16_t knob, minus, plus, field, label;  // minus stands left of the knob, plus right of it
    int32_t minimum, maximum, initial;
    int8_t row;                                // side-panel row it is created on
    int8_t labelDrop;                          // the caption label's drop below the row
    int16_t placeY;                            // y of the row where the placement pass moves it; 0: its page places it
    int16_t caption;                           // UI text drawn on the label
    SetterTarget target;
    int16_t offset;                            // byte offset (or key channel) of the stored value
    StoredType type;
    int16_t undo;                              // UndoCodes
    RememberOp remember;
    bool inlineButtons;                        // minus and plus store and show the value themselves (else they run the setter)
    bool inlineField;                          // the typed value is stored by the shell
    bool stepFrameNow;                         // a step draws the preview's frame at once
};

inline constexpr PercentRowDef kPercentRows[kPercentRowCount] = {
    {"setLineFadeOffLength", 367, 368, 369, 370, 1358, 1, 100, 20, 4, 0, 197, 260, SetterTarget::Header, 120,
     StoredType::I32, 38, RememberOp::None, true, true, true},
    {"setStopoverObjectSize", 522, 523, 524, 470, 1522, 1, 1000, 10, 7, 2, 281, 190, SetterTarget::Waypoint, 48,
     StoredType::I16, 72, RememberOp::StopoverObject, true, false, false},
    {"setHeadObjectFlightAltitude", 649, 650, 651, 652, 1632, 1, 1000, 100, 6, 2, 253, 1020, SetterTarget::Waypoint, 10,
     StoredType::I16, 122, RememberOp::Waypoint, false, false, false},
    {"setHeadObjectSize", 617, 618, 619, 653, 1612, 1, 1000, 10, 9, 2, 337, 304, SetterTarget::KeyChannel, kChHeadSize,
     StoredType::F64, 125, RememberOp::Waypoint, false, false, false},
    {"setFreeObjectSize", 904, 905, 906, 3050, 1903, 1, 1000, 10, 9, 2, 0, 190, SetterTarget::FreeObject, 544,
     StoredType::I16, 143, RememberOp::FreeObject, true, false, false},
};
constexpr const PercentRowDef& percentRow(PercentRow row) { return kPercentRows[int(row)]; }
// The row whose knob is `knob`; null when none.
const PercentRowDef* findPercentRow(uint32_t knob);

// ---- 9. The knob rows of the view area, Easy Assist's stage panel and the text pages ------------

// Where a panel knob row is created.
enum class KnobPlace : uint8_t {
    ViewArea,    // under the preview: knob at x 64 from the window's left, field 55 x 16; `y` below the view's top
    EasyStage,   // Easy Assist's stage panel: easy row `y`, its caption 2 px lower
    TextBlock,   // a text page's style block: row `y` below the block's first row
};
// How its minus and plus buttons step.
enum class KnobStep : uint8_t {
    Own,         // a command of its own: the editor's view zoom, the open tab's route display size
    StageTime,   // undo when it changes, store, run the setter, the timeline drawn again
    Stored,      // undo first, store, settings memory, run the setter
};

// A knob row of one value: ids (minus left of the knob), filter, range, start
// value, where it is created and placed, the stored field, shown format, undo
// code and settings memory, its setter's own work and how its buttons step.
struct PanelKnobDef {
    const char* setter;                        // the knob's value callback
    uint16_t knob, minus, plus, field, label;  // label 0: none
    uint32_t filter;                           // value-field filter (kControlFilter...)
    int32_t minimum, maximum, initial;
    KnobPlace place;
    int8_t y;                                  // see KnobPlace
    int16_t placeY;                            // y where the placement pass moves the row; 0: its panel places it
    int16_t caption;                           // UI text drawn on the label; 0: its page draws it
    SetterTarget target;
    int16_t offset;                            // byte offset of the stored value in the target
    StoredType type;
    SetterFormat format;
    SetterParser parser;
    int16_t factor;                            // typed value x factor = knob value
    int16_t undo;                              // UndoCodes
    RememberOp remember;
    bool timeLike;                             // a change draws no new frame
    SetterSpecial special;                     // writes the value and what follows from it; null: the plain field
    bool inlineButtons, inlineField;           // the shell steps the buttons / stores the typed value itself
    KnobStep step;
};

// The view rows' setters: the editor's (or the key editor's) camera range, the
// open tab's route display size.
bool setEasyViewZoom(const SetterRow& row, int32_t value);
bool setRouteViewSize(const SetterRow& row, int32_t value);

inline constexpr PanelKnobDef kPanelKnobs[kPanelKnobCount] = {
    {"setEasyViewZoom", 229, 230, 231, 814, 0, kControlFilterDecimal, 0, 4645, 1000, KnobPlace::ViewArea, 21, 0, 0,
     SetterTarget::Header, 3824, StoredType::F64, SetterFormat::ZoomTenths, SetterParser::Zoom, 1000, 0,
     RememberOp::None, false, setEasyViewZoom, true, true, KnobStep::Own},
    {"setRouteViewSize", 222, 223, 224, 815, 0, kControlFilterInteger, 1, 200, 0, KnobPlace::ViewArea, 57, 0, 0,
     SetterTarget::Header, 3848, StoredType::I16, SetterFormat::Percent, SetterParser::Int, 0, 0, RememberOp::None,
     false, setRouteViewSize, false, false, KnobStep::Own},
    {"setEasyStageDuration", 5003, 5005, 5004, 5012, 6001, kControlFilterTime, 12, 60000, 250, KnobPlace::EasyStage,
     1, 67, 993, SetterTarget::EasyStage, 0, StoredType::U16, SetterFormat::FrameTime, SetterParser::FrameTime, 0,
     kUndoEasyStageDuration, RememberOp::None, true, nullptr, false, false, KnobStep::StageTime},
    {"setEasyStageFlightAltitude", 5205, 5206, 5207, 5208, 6201, kControlFilterInteger, 1, 1000, 100,
     KnobPlace::EasyStage, 12, 375, 1020, SetterTarget::EasyStageStart, 10, StoredType::I16, SetterFormat::Percent,
     SetterParser::Int, 0, kUndoEasyStageFlightAltitude, RememberOp::Waypoint, false, nullptr, false, false,
     KnobStep::Stored},
    {"setStopoverTextFontSize", 4364, 4365, 4366, 4368, 4373, kControlFilterInteger, 1, 1000, 0, KnobPlace::TextBlock,
     3, 169, 279, SetterTarget::PointTextStyle, 184, StoredType::I16, SetterFormat::Percent, SetterParser::Int, 0,
     kUndoStopoverTextFontSize, RememberOp::None, false, nullptr, false, false, KnobStep::Stored},
    {"setFreeTextFontSize", 4164, 4165, 4166, 4168, 4173, kControlFilterInteger, 1, 1000, 0, KnobPlace::TextBlock, 3,
     253, 279, SetterTarget::FreeTextStyle, 184, StoredType::I16, SetterFormat::Percent, SetterParser::Int, 0,
     kUndoFreeTextFontSize, RememberOp::None, false, nullptr, false, false, KnobStep::Stored},
};
constexpr const PanelKnobDef& panelKnob(PanelKnob k) { return kPanelKnobs[int(k)]; }

// ---- 10. The text pages' style block ---------------------------------------------------------

// The block both text pages show from one of their rows: the alignment radios,
// the font style choice and its font button, the radios of its two halves, the
// five text lines, and the font settings of the style in use (the size row, the
// static size and border toggles, the text and border colours) with their
// captions. Its ids are offsets from the page's first id.
enum TextBlockOffset : uint8_t {
    kTextLineFields = 50,                               // five
    kTextAlignRadios = 55,                              // three: left, centred, right
    kTextFontButton = 58,                               // the font file of the style in use
    kTextInputRadio = 59, kTextSettingsRadio = 60,      // "Text input", "Font settings"
    kTextColourButton = 61, kTextBorderToggle = 62, kTextBorderColourButton = 63,
    kTextStaticToggle = 67,
    kTextColourCaption = 70, kTextBorderCaption = 71, kTextBorderColourCaption = 72, kTextStaticCaption = 75,
};
// Where a control of the block sits: x from the side panel's left, row below the
// block's first row, px lower; a caption's UI text.
struct TextBlockPlace {
    uint8_t offset;
    int16_t x;
    int8_t row, drop;
    int16_t caption;
};
inline constexpr TextBlockPlace kTextBlockPlaces[] = {
    {kTextAlignRadios, 14, 0, 0, 0}, {kTextAlignRadios + 1, 42, 0, 0, 0}, {kTextAlignRadios + 2, 70, 0, 0, 0},
    {kTextFontButton, 307, 0, 0, 0}, {kTextInputRadio, 14, 1, 0, 0}, {kTextSettingsRadio, 175, 1, 0, 0},
    {kTextLineFields, 24, 2, 4, 0}, {kTextLineFields + 1, 24, 3, 4, 0}, {kTextLineFields + 2, 24, 4, 4, 0},
    {kTextLineFields + 3, 24, 5, 4, 0}, {kTextLineFields + 4, 24, 6, 4, 0},
    {kTextStaticToggle, 120, 2, 0, 0}, {kTextStaticCaption, 0, 2, 0, 293},
    {kTextColourButton, 120, 4, 0, 0}, {kTextColourCaption, 0, 4, 0, 280},
    {kTextBorderToggle, 120, 5, 0, 0}, {kTextBorderCaption, 0, 5, 0, 282},
    {kTextBorderColourButton, 120, 6, 0, 0}, {kTextBorderColourCaption, 0, 6, 0, 284},
};
constexpr const TextBlockPlace& textBlockPlace(TextBlockOffset offset) {
    for (const TextBlockPlace& p : kTextBlockPlaces)
        if (p.offset == offset) return p;
    return kTextBlockPlaces[0];
}

// A setting of the style in use: a toggle's or colour button's offset in the
// block, its field in FontStyle, its bytes, the undo code and (colours) the
// requester's flags, bit 0: the transparency is edited too.
struct TextStyleSetting {
    uint8_t offset;
    int16_t field;
    uint8_t width;
    int16_t undo;
    uint8_t flags;
};
enum class TextBlockPage : uint8_t { StopoverText, FreeText, Count };
struct TextBlockDef {
    uint16_t block;             // first id: 4300 the stopover text's, 4100 the free text's
    uint16_t styleChoice;       // its font style choice
    int8_t row;                 // side-panel row of the block's first row
    PanelKnob fontSize;
    SetterTarget style;         // whose font style: the current waypoint's text's or the selected free text's
    TextStyleSetting staticToggle, borderToggle, colour, borderColour;
    constexpr uint16_t id(int offset) const { return uint16_t(block + offset); }
};
inline constexpr TextBlockDef kTextBlocks[int(TextBlockPage::Count)] = {
    {4300, 551, 0, PanelKnob::StopoverTextFontSize, SetterTarget::PointTextStyle, {kTextStaticToggle, 182, 2, 195, 0},
     {kTextBorderToggle, 180, 1, 258, 0}, {kTextColourButton, 160, 4, 259, 0}, {kTextBorderColourButton, 164, 4, 260, 1}},
    {4100, 958, 3, PanelKnob::FreeTextFontSize, SetterTarget::FreeTextStyle, {kTextStaticToggle, 182, 2, 222, 0},
     {kTextBorderToggle, 180, 1, 262, 0}, {kTextColourButton, 160, 4, 263, 0}, {kTextBorderColourButton, 164, 4, 264, 1}},
};
constexpr const TextBlockDef& textBlock(TextBlockPage page) { return kTextBlocks[int(page)]; }

// ---- 11. Ids gathered from the rows ---------------------------------------------------------

// A small fixed set of control ids, in the order added.
struct RegistryIds {
    uint16_t ids[48] = {};
    int count = 0;
    constexpr void add(uint16_t id) { ids[count++] = id; }
};

// The knobs, buttons and value fields of the rows of `table` that `keep` takes
// (a line knob that shows its value in a label adds no field).
constexpr bool hasValueField(const LineKnobDef& d) { return !d.valueInLabel; }
template <typename Def>
constexpr bool hasValueField(const Def&) { return true; }
template <typename Def, size_t N, typename Keep>
constexpr RegistryIds knobRowIds(const Def (&table)[N], Keep keep) {
    RegistryIds set;
    for (const Def& d : table) {
        if (!keep(d)) continue;
        set.add(d.knob);
        set.add(d.minus);
        set.add(d.plus);
        if (hasValueField(d)) set.add(d.field);
    }
    return set;
}

// The controls one side-panel group of key editor rows shows.
constexpr RegistryIds cameraGroupIds(CameraRowGroup group) {
    return knobRowIds(kCameraRows, [group](const CameraRowDef& d) { return d.group == group; });
}
// The controls of the line knob rows first..last.
constexpr RegistryIds lineKnobIds(LineKnob first, LineKnob last) {
    return knobRowIds(kLineKnobs, [first, last](const LineKnobDef& d) {
        const int k = int(&d - kLineKnobs);
        return k >= int(first) && k <= int(last);
    });
}
// The controls of one group's timing rows.
constexpr RegistryIds timingGroupIds(TimingGroup group) {
    return knobRowIds(kTimingRows, [group](const TimingRowDef& d) { return d.group == group; });
}
// The controls of one percent row.
constexpr RegistryIds percentRowIds(PercentRow row) {
    return knobRowIds(kPercentRows, [row](const PercentRowDef& d) { return &d == &percentRow(row); });
}
// The controls of one Optical FX page's knob rows.
constexpr RegistryIds fxKnobIds(FxPage page) {
    return knobRowIds(kFxKnobs, [page](const FxKnobDef& d) { return d.page == page; });
}
// The controls one kind's Position, View or Fade group shows: its knob rows and the sub-page's choices.
constexpr RegistryIds pageGroupIds(ElementKind kind, SubPage page) {
    RegistryIds set = knobRowIds(kPageRows, [kind, page](const PageRowDef& d) {
        return d.kind == kind && pageRowShape(d.row).page == page;
    });
    const PageKind& k = pageKind(kind);
    if (page == SubPage::View) set.add(k.viewChoice);
    if (page == SubPage::Fade) {
        set.add(k.fadeInChoice);
        set.add(k.fadeOutChoice);
    }
    return set;
}

// The controls one kind's effect group shows: its choices, then its motion rows' knobs, buttons and fields.
constexpr RegistryIds effectGroupIds(ElementKind kind, EffectGroup group) {
    RegistryIds set;
    const uint16_t block = motionKind(kind).block;
    if (group == EffectGroup::Effect) set.add(block);
    for (const EffectChoice& c : kEffectChoices)
        if (c.group == group) set.add(uint16_t(block + c.offset));
    for (int m = 0; m < kMotionCount; ++m) {
        if (motionParameter(Motion(m)).group != group) continue;
        const MotionIds ids = motionIds(kind, Motion(m));
        set.add(ids.knob);
        set.add(ids.minus);
        set.add(ids.plus);
        set.add(ids.field);
    }
    return set;
}

// ---- 12. Choices and toggles ------------------------------------------------------------------

// The choices and toggles that store one project-wide value: the Route tab's
// globals, the Camera tab's globals, fly-in and fly-out and its time zone, the
// Optical FX toggles and the check boxes in front of its boxes' titles.
enum SwitchId : uint16_t {
    kLineProgressionToggle = 363,   // "Progression": bit 0x1 of the route-line option
    kLineCourseToggle = 364,        // "Course": bit 0x2 of the route-line option
    kLineFadeOffChoice = 366,       // "Fadeoff"
    kLineStaticWidthToggle = 374,   // "Static width"
    kCourseCalculationChoice = 375, // "Calculation": loxodrome or orthodrome
    kFlyInChoice = 380, kFlyInTimeChoice = 381, kFlyOutChoice = 382, kFlyOutTimeChoice = 383,
    kTimeBaseChoice = 659,          // "Time": local or GMT
    kCameraFollowsChoice = 751,     // "Camera follows"
    kCameraProfileChoice = 752,     // "Camera profile"
    kCameraMovementChoice = 760,    // "Cam. movement"
    kRollMovementToggle = 761,      // "Roll movement"
    // Optical FX toggles
    kAtmosphereObjectsToggle = 664,     // "Objects": atmosphere on objects
    kAtmosphereImagesToggle = 665,      // "Images": atmosphere on pictures
    kAtmosphereTextsToggle = 666,       // "Texts": atmosphere on texts
    kAtmosphereRouteLinesToggle = 660,  // atmosphere on route lines
    kDynamicShadowToggle = 667,         // "Shadow" of dynamic objects
    kStaticShadowToggle = 672,          // "Shadow" of static objects
    kParticlesToggle = 668,             // "Particle"
    kLensFlareToggle = 695,             // "Lens flare"
    kMoonAndStarsToggle = 2710,         // "Moon and stars"
    kWaterMirroringToggle = 4525,       // "Mirroring of water"
    kProfileShadowToggle = 8003,        // "Shadow" of the elevation profile
    kElevationScaleToggle = 8040,       // "Elevation scale"
    kCurrentElevationToggle = 8041,     // "Current elevation"
    kProfileCoordinatesToggle = 8042,   // "Coordinates" of the elevation profile
    // Optical FX check boxes: the whole box on or off
    kAtmosphereEffectCheck = 663,       // "Earth's atmosphere"
    kDepthOfFieldCheck = 2700,          // "Depth of field settings"
    kCloudsCheck = 698,                 // "Settings for Clouds"
};

// A check box (23 x 20 at x 14, the skin's check-box images) stands in front
// of its box's title and has no caption label.
enum class SwitchKind : uint8_t { Choice, Toggle, CheckBox };
constexpr int16_t kSwitchCheckBoxX = 14;
// The side-panel page a switch is created on.
enum class SwitchPage : uint8_t {
    RouteGlobals, CameraGlobals, CameraKeys, TimeZone,
    FxLight, FxProfile, FxEffects, FxWater, FxClouds,   // the Optical FX pages with toggles or check boxes
};

struct SwitchDef {
    uint16_t id, label;     // the control and its row's caption label (check boxes: none)
    int16_t caption;        // UI text drawn on the label (check boxes: their box's title)
    SwitchKind kind;
    SwitchPage page;
    int8_t row;             // side-panel row it is created on
    int16_t placeY;         // y of its row below the side panel's top in both editor modes; 0: the camera-mode groups place it
                            // (a check box: its own y, created as far below its row)
    int16_t text, onText;   // choices: UI text of the entries; toggles: the off and the on caption
    int16_t entries;        // choices: entries
    int16_t offset;         // ProjectHeader byte offset of the stored value
    uint8_t width;          // its bytes: 1, 2 or 4
    uint8_t bit;            // toggles: the stored bit; 0: the whole field holds the state
    int16_t undo;           // UndoCodes; 0 none
};

inline constexpr SwitchDef kSwitches[] = {
    // Route tab, route globals
    {kCourseCalculationChoice, 1369, 595, SwitchKind::Choice, SwitchPage::RouteGlobals, 0, 85, 596, 0, 2, 3776, 4, 0,
     kUndoCourseCalculation},
    {kLineProgressionToggle, 1350, 255, SwitchKind::Toggle, SwitchPage::RouteGlobals, 1, 113, 84, 83, 0, 108, 1, 0x1,
     kUndoLineProgression},
    {kLineStaticWidthToggle, 1368, 268, SwitchKind::Toggle, SwitchPage::RouteGlobals, 2, 141, 84, 83, 0, 140, 4, 0,
     kUndoLineStaticWidth},
    {kLineFadeOffChoice, 1357, 258, SwitchKind::Choice, SwitchPage::RouteGlobals, 3, 169, 259, 0, 3, 109, 1, 0,
     kUndoLineFadeOffMode},
    {kLineCourseToggle, 1351, 256, SwitchKind::Toggle, SwitchPage::RouteGlobals, 6, 253, 84, 83, 0, 108, 1, 0x2,
     kUndoLineCourse},
    // Camera tab, camera globals
    {kCameraMovementChoice, 1758, 419, SwitchKind::Choice, SwitchPage::CameraGlobals, 0, 113, 420, 0, 4, 153, 1, 0,
     kUndoCameraMovement},
    {kRollMovementToggle, 1761, 422, SwitchKind::Toggle, SwitchPage::CameraGlobals, 1, 0, 1018, 1019, 0, 3004, 4, 0,
     kUndoCameraRoll},
    {kCameraFollowsChoice, 1751, 423, SwitchKind::Choice, SwitchPage::CameraGlobals, 2, 85, 424, 0, 2, 154, 2, 0,
     kUndoCameraFollows},
    {kCameraProfileChoice, 1752, 425, SwitchKind::Choice, SwitchPage::CameraGlobals, 3, 141, 426, 0, 22, 3690, 2, 0,
     kUndoCameraProfile},
    // Camera tab, fly-in and fly-out (placed by the camera-mode groups)
    {kFlyInChoice, 1333, 445, SwitchKind::Choice, SwitchPage::CameraKeys, 0, 0, 449, 0, 24, 2988, 1, 0, 0},
    {kFlyInTimeChoice, 1334, 447, SwitchKind::Choice, SwitchPage::CameraKeys, 1, 0, 451, 0, 10, 2989, 1, 0, 0},
    {kFlyOutChoice, 1335, 446, SwitchKind::Choice, SwitchPage::CameraKeys, 2, 0, 450, 0, 24, 2990, 1, 0, 0},
    {kFlyOutTimeChoice, 1336, 448, SwitchKind::Choice, SwitchPage::CameraKeys, 3, 0, 451, 0, 10, 2991, 1, 0, 0},
    // Camera tab, time zone
    {kTimeBaseChoice, 1659, 435, SwitchKind::Choice, SwitchPage::TimeZone, 0, 85, 436, 0, 2, 3706, 2, 0, kUndoTimeBase},
    // Optical FX toggles (the row on the toggle's page)
    {kAtmosphereObjectsToggle, 1660, 338, SwitchKind::Toggle, SwitchPage::FxLight, 3, 169, 84, 83, 0, 2984, 1, 0,
     kUndoAtmosphereObjects},
    {kAtmosphereImagesToggle, 1663, 339, SwitchKind::Toggle, SwitchPage::FxLight, 4, 197, 84, 83, 0, 2985, 1, 0,
     kUndoAtmosphereImages},
    {kAtmosphereTextsToggle, 1664, 340, SwitchKind::Toggle, SwitchPage::FxLight, 5, 225, 84, 83, 0, 2986, 1, 0,
     kUndoAtmosphereTexts},
    {kAtmosphereRouteLinesToggle, 1665, 341, SwitchKind::Toggle, SwitchPage::FxLight, 6, 253, 84, 83, 0, 2987, 1, 0,
     kUndoAtmosphereRouteLines},
    {kDynamicShadowToggle, 1666, 344, SwitchKind::Toggle, SwitchPage::FxLight, 8, 309, 84, 83, 0, 2400, 4, 0,
     kUndoDynamicShadow},
    {kStaticShadowToggle, 1670, 380, SwitchKind::Toggle, SwitchPage::FxLight, 11, 393, 84, 83, 0, 2432, 2, 0,
     kUndoStaticShadow},
    {kParticlesToggle, 1667, 348, SwitchKind::Toggle, SwitchPage::FxEffects, 0, 85, 84, 83, 0, 2408, 2, 0,
     kUndoParticles},
    {kLensFlareToggle, 1687, 350, SwitchKind::Toggle, SwitchPage::FxEffects, 1, 113, 84, 83, 0, 2410, 1, 0,
     kUndoLensFlare},
    {kMoonAndStarsToggle, 3719, 1067, SwitchKind::Toggle, SwitchPage::FxEffects, 2, 141, 84, 83, 0, 3623, 1, 0,
     kUndoMoonAndStars},
    {kWaterMirroringToggle, 7516, 357, SwitchKind::Toggle, SwitchPage::FxWater, 3, 169, 84, 83, 0, 2994, 2, 0,
     kUndoWaterMirroring},
    {kProfileShadowToggle, 8103, 402, SwitchKind::Toggle, SwitchPage::FxProfile, 3, 169, 84, 83, 0, 2491, 1, 0,
     kUndoProfileShadow},
    {kElevationScaleToggle, 8140, 409, SwitchKind::Toggle, SwitchPage::FxProfile, 12, 421, 84, 83, 0, 2480, 2, 0,
     kUndoElevationScale},
    {kCurrentElevationToggle, 8141, 410, SwitchKind::Toggle, SwitchPage::FxProfile, 13, 449, 84, 83, 0, 2482, 2, 0,
     kUndoCurrentElevation},
    {kProfileCoordinatesToggle, 8142, 411, SwitchKind::Toggle, SwitchPage::FxProfile, 14, 477, 84, 83, 0, 2484, 1, 0,
     kUndoProfileCoordinates},
    // Optical FX check boxes
    {kAtmosphereEffectCheck, 0, 337, SwitchKind::CheckBox, SwitchPage::FxLight, 2, 146, 0, 0, 0, 3044, 1, 0,
     kUndoAtmosphereEffect},
    {kDepthOfFieldCheck, 0, 1062, SwitchKind::CheckBox, SwitchPage::FxEffects, 3, 174, 0, 0, 0, 3050, 1, 0,
     kUndoDepthOfField},
    {kCloudsCheck, 0, 368, SwitchKind::CheckBox, SwitchPage::FxClouds, -1, 62, 0, 0, 0, 3864, 2, 0, kUndoCloudsShown},
};
constexpr int kSwitchCount = int(sizeof kSwitches / sizeof kSwitches[0]);
// The fly-in and fly-out lists' entries on the globe (as created) and on the flat map.
constexpr int16_t kGlobeFlyEntries = 24, kFlatMapFlyEntries = 19;

constexpr int switchIndex(uint32_t id) { return rowIndexById(kSwitches, id); }
// How far below its row a switch is created: a check box at its own y, the others on the row.
constexpr int8_t switchDrop(const SwitchDef& s) {
    return s.kind == SwitchKind::CheckBox ? int8_t(s.placeY - sidePanelRowY(s.row)) : int8_t(0);
}
// The x a switch is placed at: a check box's, or 120.
constexpr int16_t switchX(const SwitchDef& s) { return s.kind == SwitchKind::CheckBox ? kSwitchCheckBoxX : 120; }
// The row of a registered switch (a compile-time error for any other id).
constexpr const SwitchDef& switchDef(SwitchId id) { return kSwitches[switchIndex(id)]; }
// The row whose control is `id`; null when none.
const SwitchDef* findSwitch(uint32_t id);

// The stored value: a choice's entry, a toggle's state (0 or 1).
int32_t switchValue(const SwitchDef& s);
// Stores a choice's entry or a toggle's state (a toggle's bit set or cleared).
void storeSwitch(const SwitchDef& s, int32_t value);

// The choices and toggles of one page.
constexpr RegistryIds switchIds(SwitchPage page) {
    RegistryIds set;
    for (const SwitchDef& s : kSwitches)
        if (s.page == page) set.add(s.id);
    return set;
}

// ---- 13. The element pages' own toggles ------------------------------------------------------------

// The on/off settings of the stopover object, the head object and the free
// object that their pages show above the Position, View and Fade sub-pages.
enum ElementToggleId : uint16_t {
    kStopoverObjectAnimationToggle = 518,   // animation of the stopover's 3D model
    kStopoverObjectStaticSizeToggle = 549,  // the stopover object keeps its size on screen
    kHeadObjectAutoDirectionToggle = 638,   // the head object turns along the route
    kHeadObjectContinueToggle = 647,        // on: the head object goes on at a stopover (stores 0)
    kHeadObjectStaticSizeToggle = 644,
    kFreeObjectAnimationToggle = 897,
    kFreeObjectStaticSizeToggle = 899,
};

struct ElementToggleDef {
    uint16_t id, label;       // the toggle and its row's caption label (0: the toggle carries its caption)
    ElementKind kind;
    int8_t row;               // side-panel row it is created on (the label 2 px lower)
    int16_t placeY;           // y of its row where the placement pass moves it (caption 2 px lower); 0: its page places it
    int16_t caption;          // UI text drawn on the label
    int16_t offText, onText;  // the toggle's own captions
    int16_t undo;             // UndoCodes
    SetterTarget target;      // Waypoint (the current waypoint) or FreeObject (the selected one)
    int16_t offset;           // byte offset of the stored state in the record
    uint8_t width;            // its bytes: 1 or 2
    bool inverse;             // the record holds 1 - the shown state
    RememberOp remember;
};

inline constexpr ElementToggleDef kElementToggles[] = {
    {kStopoverObjectAnimationToggle, 1521, ElementKind::StopoverObject, 5, 225, 1010, 84, 83, 71,
     SetterTarget::Waypoint, 29, 1, false, RememberOp::StopoverObject},
    {kStopoverObjectStaticSizeToggle, 1541, ElementKind::StopoverObject, 6, 253, 293, 84, 83, 69,
     SetterTarget::Waypoint, 2, 2, false, RememberOp::StopoverObject},
    {kHeadObjectAutoDirectionToggle, 0, ElementKind::HeadObject, 3, 169, 0, 305, 305, 119,
     SetterTarget::Waypoint, 912, 2, false, RememberOp::Waypoint},
    {kHeadObjectContinueToggle, 1630, ElementKind::HeadObject, 7, 281, 1010, 1011, 1012, 123,
     SetterTarget::Waypoint, 21, 1, true, RememberOp::Waypoint},
    {kHeadObjectStaticSizeToggle, 1628, ElementKind::HeadObject, 8, 309, 293, 84, 83, 124,
     SetterTarget::Waypoint, 0, 2, false, RememberOp::Waypoint},
    {kFreeObjectAnimationToggle, 1901, ElementKind::FreeObject, 7, 0, 1010, 1013, 1014, 177,
     SetterTarget::FreeObject, 1, 1, false, RememberOp::FreeObject},
    {kFreeObjectStaticSizeToggle, 1902, ElementKind::FreeObject, 8, 0, 293, 84, 83, 168,
     SetterTarget::FreeObject, 850, 2, false, RememberOp::FreeObject},
};
constexpr int kElementToggleCount = int(sizeof kElementToggles / sizeof kElementToggles[0]);

constexpr int elementToggleIndex(uint32_t id) { return rowIndexById(kElementToggles, id); }
// The row of a registered element toggle (a compile-time error for any other id).
constexpr const ElementToggleDef& elementToggle(ElementToggleId id) { return kElementToggles[elementToggleIndex(id)]; }

// ---- 14. The element pages' and Easy Assist's choices with commands of their own ------------

// The choices of the stopover, head and free object pages and of Easy Assist's
// stage panel whose commands do their own work: the object kinds, the head
// object's motion (and the easy stage's, for its first waypoint), the free
// object list.
enum ElementChoiceId : uint16_t {
    kStopoverObjectKindChoice = 520,    // none, catalogue model, picture; a new kind drops the scene object
    kHeadObjectKindChoice = 615,
    kHeadObjectCalmMovementChoice = 645,
    kHeadObjectMotionChoice = 648,      // the motion mode
    kNewFreeObjectKindChoice = 944,     // the kind of the next free object dropped
    kFreeObjectListChoice = 900,        // the current free object
    kEasyCalmMovementChoice = 5202,
    kEasyMotionChoice = 5204,
};

// What a choice's command does with the picked entry.
enum class ChoiceCommand : uint8_t {
    ObjectKind,      // the current waypoint's stopover or head object kind; a new kind drops its scene object
    NextObjectKind,  // the kind the next free object gets
    Motion,          // a motion byte of the waypoint, remembered for the next one
    MotionMode,      // the same, and the camera keys' pictures and the side panel follow it
    ObjectList,      // the current free object, flown to
};
// The page a choice is created on.
enum class ChoicePage : uint8_t { StopoverObject, HeadObject, FreeObject, EasyStage };

struct ElementChoiceDef {
    uint16_t id, label;     // the choice and its row's caption label (0: none)
    int16_t caption;        // UI text drawn on the label
    ChoicePage page;
    int8_t row;             // side-panel (Easy Assist: easy) row it is created on, the label 2 px lower
    uint8_t width;          // 0: the standard 215
    int16_t placeY;         // y of its row where the placement pass moves it (caption 2 px lower); 0: its page places it
    int16_t text, entries;  // UI text of the entries, and how many
    SetterTarget target;    // Waypoint, EasyStageStart or Header
    int16_t offset;         // byte offset of the stored byte (the list: none)
    int16_t undo;           // UndoCodes; 0 none
    ChoiceCommand command;
};

inline constexpr ElementChoiceDef kElementChoices[] = {
    {kStopoverObjectKindChoice, 1520, 185, ChoicePage::StopoverObject, 0, 0, 85, 186, 3, SetterTarget::Waypoint, 28,
     kUndoStopoverObjectKind, ChoiceCommand::ObjectKind},
    {kHeadObjectKindChoice, 1610, 301, ChoicePage::HeadObject, 0, 0, 85, 302, 5, SetterTarget::Waypoint, 890,
     kUndoHeadObjectKind, ChoiceCommand::ObjectKind},
    {kHeadObjectCalmMovementChoice, 0, 0, ChoicePage::HeadObject, 4, 0, 197, 1006, 4, SetterTarget::Waypoint, 22,
     kUndoHeadObjectCalmMovement, ChoiceCommand::Motion},
    {kHeadObjectMotionChoice, 1631, 1016, ChoicePage::HeadObject, 5, 0, 225, 1017, 3, SetterTarget::Waypoint, 13,
     kUndoHeadObjectMotionMode, ChoiceCommand::MotionMode},
    {kNewFreeObjectKindChoice, 1944, 216, ChoicePage::FreeObject, 0, 0, 0, 217, 4, SetterTarget::Header, 3852, 0,
     ChoiceCommand::NextObjectKind},
    {kFreeObjectListChoice, 1930, 197, ChoicePage::FreeObject, 1, 187, 0, 194, 1, SetterTarget::Header, 0, 0,
     ChoiceCommand::ObjectList},
    {kEasyCalmMovementChoice, 0, 0, ChoicePage::EasyStage, 9, 0, 291, 1006, 4, SetterTarget::EasyStageStart, 22,
     kUndoEasyCalmMovement, ChoiceCommand::Motion},
    {kEasyMotionChoice, 6200, 1016, ChoicePage::EasyStage, 11, 0, 347, 1017, 3, SetterTarget::EasyStageStart, 13,
     kUndoEasyMotionMode, ChoiceCommand::MotionMode},
};
constexpr int kElementChoiceCount = int(sizeof kElementChoices / sizeof kElementChoices[0]);

constexpr int elementChoiceIndex(uint32_t id) { return rowIndexById(kElementChoices, id); }
// The row of a registered element choice (a compile-time error for any other id).
constexpr const ElementChoiceDef& elementChoice(ElementChoiceId id) { return kElementChoices[elementChoiceIndex(id)]; }


// ---- 15. Easy Assist's own controls ----------------------------------------------------------

// The choices, toggles, check boxes, alignment radios, text field and object
// button of Easy Assist's stage panel and of its controls under the preview
// with the navigation box's page radios; each runs a command of its own
// (app/commands).
enum EasyControlId : uint16_t {
    kEasyStageChoice = 5000,                 // the current easy stage ("Stage 1" ... "Stage 50")
    kEasyAccelerationToggle = 5006,          // the stage accelerates and slows down
    kEasyLineShapeToggle = 5010,             // "Rounded line" / "Square line"
    kEasyOwnLineCheck = 5100,                // the stage's own line style
    kEasyTransportChoice = 5101,             // the stage's transport picture
    kEasyHeadObjectCheck = 5200,             // the stage's head object
    kEasyHeadFadeChoice = 5203,              // how the head object fades in and out
    kEasyTextCheck = 5300,                   // the text at the stage's stopover point
    kEasyTextLeftRadio = 5301, kEasyTextCentredRadio = 5302, kEasyTextRightRadio = 5303,
    kEasyTextField = 5304,                   // the text's first line
    kEasyTextEffectChoice = 5305, kEasyTextFadeChoice = 5306,
    kEasyStopoverObjectCheck = 5400,         // the stopover object of the stage
    kEasyStopoverObjectButton = 5401,        // "Select object"
    kEasyPictureEffectChoice = 5402, kEasyPictureFadeChoice = 5403,
    kEasyCompassRoseChoice = 5460, kEasyViewpointChoice = 5461,
    // the navigation box's pages: "Camera", "Fly In/Out", "Global"
    kEasyCameraPageRadio = 5450, kEasyFlyPageRadio = 5451, kEasyGlobalPageRadio = 5452,
    kEasyCameraModeChoice = 5500,            // "Automatic", "Static", "Simple camera"
    kEasyStopTimeChoice = 5617,              // "No stop time" ... "4 seconds"
    kEasyWaterReflectionToggle = 5618,
    // the global page's radios of how the texts face the camera
    kEasyTextFlatRadio = 5606, kEasyTextOneAxisRadio = 5607, kEasyTextTwoAxesRadio = 5608,
    kEasyTextThreeAxesRadio = 5609,
};

enum class EasyControlKind : uint8_t {
    Choice,             // 215 x 24 unless `w`
    PictureChoice,      // the 36 transport pictures
    Toggle,             // caption toggle 215 x 24
    CheckBox,           // 23 x 20, the skin's check-box images
    IconToggle,         // 28 x 24, a check-mark icon; its caption label stands right of it
    IconRadio,          // 28 x 24, an icon of the 28 px set
    CommandIconRadio,   // 28 x 24, an icon of the 28 px command set
    Radio,              // caption radio `w` x `h`, captioned `text`
    TextField,          // left-aligned, its own buffer
    CaptionIconButton,  // caption push button with an icon, 215 x 24
};
// Where a control is created and where the placement pass puts it.
enum class EasyPanel : uint8_t {
    Stage,       // the stage panel: `x` from the side panel's left, easy row `y` and `drop` px lower
    ViewLeft,    // under the preview: `x` from the timeline's left end, `y` below the view's top
    ViewRight,   // under the preview: `x` back from the timeline's right end (the window's right edge - 350 - x)
};
// A caption label under the preview stands this far back from the timeline's right end.
constexpr int16_t kEasyViewLabelX = 346;
// The timeline's right end stands this far left of the window's right edge when the controls are made.
constexpr int16_t kEasyViewRightInset = 350;

struct EasyControlDef {
    uint16_t id, label;      // the control and its caption label (0: none)
    int16_t caption;         // UI text drawn on the label
    EasyControlKind kind;
    EasyPanel panel;
    int16_t x, y;            // see EasyPanel
    int8_t drop;
    int16_t w, h;            // 0: the kind's standard size
    int16_t text, onText;    // choices: the entries' UI text; toggles: the off and on captions; the button: its caption
    int16_t entries;         // choices: entries; radios: the group's size; the text field: its capacity
    int8_t index;            // radios: place in the group (the navigation box's: the page it shows)
    int8_t icon;             // icon controls: the triple of their icon set
    int8_t initial;          // checked state or entry at creation
    bool panelPlaces;        // its panel moves it and its label (the camera page); else the placement pass
    int16_t tooltip = 0;     // UI text; 0 none
};

inline constexpr EasyControlDef kEasyControls[] = {
    {kEasyStageChoice, 6000, 991, EasyControlKind::Choice, EasyPanel::Stage, 120, 0, 0, 157, 0, 992, 0, 50, 0, 0, 0,
     false},
    {kEasyAccelerationToggle, 6003, 994, EasyControlKind::IconToggle, EasyPanel::Stage, 14, 2, 0, 0, 0, 0, 0, 0, 0, 0,
     0, false},
    {kEasyLineShapeToggle, 0, 0, EasyControlKind::Toggle, EasyPanel::Stage, 120, 3, 0, 0, 0, 996, 995, 0, 0, 0, 0,
     false},
    {kEasyOwnLineCheck, 0, 0, EasyControlKind::CheckBox, EasyPanel::Stage, 14, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {kEasyTransportChoice, 6100, 999, EasyControlKind::PictureChoice, EasyPanel::Stage, 120, 5, 0, 0, 0, 0, 0, 0, 0, 0,
     0, false},
    {kEasyHeadObjectCheck, 0, 0, EasyControlKind::CheckBox, EasyPanel::Stage, 14, 7, 5, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {kEasyHeadFadeChoice, 0, 0, EasyControlKind::Choice, EasyPanel::Stage, 120, 10, 0, 0, 0, 1015, 0, 7, 0, 0, 0,
     false},
    {kEasyStopoverObjectCheck, 0, 0, EasyControlKind::CheckBox, EasyPanel::Stage, 14, 13, 5, 0, 0, 0, 0, 0, 0, 0, 0,
     false},
    {kEasyStopoverObjectButton, 0, 0, EasyControlKind::CaptionIconButton, EasyPanel::Stage, 120, 14, 0, 0, 0, 1027, 0,
     0, 0, 1, 0, false},
    {kEasyPictureEffectChoice, 0, 0, EasyControlKind::Choice, EasyPanel::Stage, 120, 15, 0, 0, 0, 1028, 0, 6, 0, 0, 0,
     false},
    {kEasyPictureFadeChoice, 0, 0, EasyControlKind::Choice, EasyPanel::Stage, 120, 16, 0, 0, 0, 1029, 0, 13, 0, 0, 0,
     false},
    {kEasyTextCheck, 0, 0, EasyControlKind::CheckBox, EasyPanel::Stage, 14, 17, 5, 0, 0, 0, 0, 0, 0, 0, 0, false},
    {kEasyTextLeftRadio, 0, 0, EasyControlKind::IconRadio, EasyPanel::Stage, 14, 18, 0, 0, 0, 0, 0, 3, 0, 20, 1, false},
    {kEasyTextCentredRadio, 0, 0, EasyControlKind::IconRadio, EasyPanel::Stage, 42, 18, 0, 0, 0, 0, 0, 3, 1, 22, 0,
     false},
    {kEasyTextRightRadio, 0, 0, EasyControlKind::IconRadio, EasyPanel::Stage, 70, 18, 0, 0, 0, 0, 0, 3, 2, 21, 0,
     false},
    {kEasyTextField, 0, 0, EasyControlKind::TextField, EasyPanel::Stage, 128, 18, 7, 177, 14, 0, 0, 30, 0, 0, 0, false},
    {kEasyTextEffectChoice, 6300, 1024, EasyControlKind::Choice, EasyPanel::Stage, 120, 19, 0, 0, 0, 1023, 0, 4, 0, 0,
     0, false},
    {kEasyTextFadeChoice, 6301, 1025, EasyControlKind::Choice, EasyPanel::Stage, 120, 20, 0, 0, 0, 1029, 0, 13, 0, 0,
     0, false},
    {kEasyCompassRoseChoice, 0, 0, EasyControlKind::Choice, EasyPanel::ViewLeft, 10, 72, 0, 230, 0, 1053, 0, 9, 0, 0,
     0, false},
    {kEasyViewpointChoice, 0, 0, EasyControlKind::Choice, EasyPanel::ViewLeft, 10, 100, 0, 230, 0, 1054, 0, 5, 0, 0, 0,
     false},
    {kEasyStopTimeChoice, 6609, 1043, EasyControlKind::Choice, EasyPanel::ViewRight, 226, 156, 0, 0, 0, 1044, 0, 5, 0,
     0, 0, false},
    {kEasyWaterReflectionToggle, 6610, 1045, EasyControlKind::Toggle, EasyPanel::ViewRight, 226, 184, 0, 0, 0, 84, 83,
     0, 0, 0, 1, false},
    {kEasyTextFlatRadio, 0, 0, EasyControlKind::IconRadio, EasyPanel::ViewRight, 341, 128, 0, 0, 0, 0, 0, 4, 0, 10, 1,
     false, 1037},   // "The text is displayed flat on the floor"
    {kEasyTextOneAxisRadio, 0, 0, EasyControlKind::IconRadio, EasyPanel::ViewRight, 313, 128, 0, 0, 0, 0, 0, 4, 1, 34,
     0, false, 1038},
    {kEasyTextTwoAxesRadio, 0, 0, EasyControlKind::CommandIconRadio, EasyPanel::ViewRight, 285, 128, 0, 0, 0, 0, 0, 4,
     2, 13, 0, false, 1039},
    {kEasyTextThreeAxesRadio, 0, 0, EasyControlKind::IconRadio, EasyPanel::ViewRight, 257, 128, 0, 0, 0, 0, 0, 4, 3, 8,
     0, false, 1040},
    {kEasyCameraModeChoice, 6501, 1048, EasyControlKind::Choice, EasyPanel::ViewRight, 226, 44, 0, 0, 0, 1049, 0, 3, 0,
     0, 0, true},
    {kEasyCameraPageRadio, 0, 0, EasyControlKind::Radio, EasyPanel::ViewRight, 341, 20, 0, 110, 24, 1047, 0, 3, 0, 0, 1,
     false},
    {kEasyFlyPageRadio, 0, 0, EasyControlKind::Radio, EasyPanel::ViewRight, 231, 20, 0, 110, 24, 443, 0, 3, 1, 0, 0,
     false},
    {kEasyGlobalPageRadio, 0, 0, EasyControlKind::Radio, EasyPanel::ViewRight, 121, 20, 0, 110, 24, 1031, 0, 3, 2, 0, 0,
     false},
};
// ProjectHeader: the navigation box's page (uint8), the index of its checked page radio.
constexpr int16_t kEasyViewPageOffset = 3048;
constexpr int kEasyControlCount = int(sizeof kEasyControls / sizeof kEasyControls[0]);
// The registered Easy Assist controls with a tooltip.
constexpr int easyTooltipCount() {
    int n = 0;
    for (const EasyControlDef& d : kEasyControls) n += d.tooltip != 0;
    return n;
}

constexpr int easyControlIndex(uint32_t id) { return rowIndexById(kEasyControls, id); }
// The row of a registered Easy Assist control (a compile-time error for any other id).
constexpr const EasyControlDef& easyControl(EasyControlId id) { return kEasyControls[easyControlIndex(id)]; }
// The y of a stage-panel control below the side panel's top (its caption label 2 px lower).
constexpr int16_t easyControlY(const EasyControlDef& d) {
    return d.panel == EasyPanel::Stage ? int16_t(easyRowY(d.y) + d.drop) : d.y;
}
// The x of an icon toggle's caption label from the side panel's left: right of the toggle.
constexpr int16_t easyIconToggleLabelX(const EasyControlDef& d) { return int16_t(d.x + 34); }

// The text orientation (ProjectHeader::easyTextOrientation, handed to each
// stage's WaypointRecord::textOrientation) that each facing radio stores, by the
// radio's place in its group: flat 0, one axis 3, two axes 2, three axes 1.
inline constexpr int8_t kEasyTextFacingOrientations[] = {0, 3, 2, 1};
inline constexpr EasyControlId kEasyTextFacingRadios[] = {kEasyTextFlatRadio, kEasyTextOneAxisRadio,
                                                          kEasyTextTwoAxesRadio, kEasyTextThreeAxesRadio};
// The orientation a facing radio stores.
constexpr int8_t easyTextFacingOrientation(EasyControlId radio) {
    return kEasyTextFacingOrientations[easyControl(radio).index];
}
// The facing radio checked for an orientation (the flat one for a value no radio stores).
constexpr EasyControlId easyTextFacingRadio(int orientation) {
    for (EasyControlId radio : kEasyTextFacingRadios)
        if (easyTextFacingOrientation(radio) == orientation) return radio;
    return kEasyTextFlatRadio;
}

// ---- 16. The push buttons the registry owns ---------------------------------------------------

// Easy Assist's registered push buttons.
constexpr int easyButtonCount() {
    int n = 0;
    for (const EasyControlDef& d : kEasyControls) n += d.kind == EasyControlKind::CaptionIconButton;
    return n;
}

// The minus and plus buttons of every registered row and the text blocks' buttons (the push buttons the registry owns).
constexpr int kRegistryPushButtonCount =
    2 * (kCameraRowCount + kElementKindCount * kMotionCount + kPageRowDefCount + kLineKnobCount + kFxKnobCount +
         kEasyKnobCount + kTimingRowCount + kPercentRowCount + kPanelKnobCount) +
    3 * int(TextBlockPage::Count) +   // each text block's font, colour and border colour buttons
    easyButtonCount();

struct RegistryPushButtons {
    uint16_t ids[kRegistryPushButtonCount] = {};
};
// Appends the minus and plus buttons of every row of a table.
template <class Rows>
constexpr void addMinusPlus(uint16_t* ids, int& n, const Rows& rows) {
    for (const auto& d : rows) {
        ids[n++] = d.minus;
        ids[n++] = d.plus;
    }
}
constexpr RegistryPushButtons registryPushButtons() {
    RegistryPushButtons b;
    int n = 0;
    addMinusPlus(b.ids, n, kCameraRows);
    for (int k = 0; k < kElementKindCount; ++k)
        for (int m = 0; m < kMotionCount; ++m) {
            const MotionIds ids = motionIds(ElementKind(k), Motion(m));
            b.ids[n++] = ids.minus;
            b.ids[n++] = ids.plus;
        }
    addMinusPlus(b.ids, n, kPageRows);
    addMinusPlus(b.ids, n, kLineKnobs);
    addMinusPlus(b.ids, n, kFxKnobs);
    addMinusPlus(b.ids, n, kEasyKnobs);
    addMinusPlus(b.ids, n, kTimingRows);
    addMinusPlus(b.ids, n, kPercentRows);
    addMinusPlus(b.ids, n, kPanelKnobs);
    for (const TextBlockDef& d : kTextBlocks) {
        b.ids[n++] = d.id(kTextFontButton);
        b.ids[n++] = d.id(kTextColourButton);
        b.ids[n++] = d.id(kTextBorderColourButton);
    }
    for (const EasyControlDef& d : kEasyControls)
        if (d.kind == EasyControlKind::CaptionIconButton) b.ids[n++] = d.id;
    return b;
}
