// main_controls_element_tables.cpp: the controls of the object and text
// pages: the own controls of the stopover object, head object, stopover text,
// free objects and free texts, the text settings and the object catalogue,
// and the four sub-pages (Position, View, Fade, Effects) that the five
// element kinds share, expanded by code from one table of ids per kind.
//
// Sections
//   1. Own controls of each page
//   2. The element kinds' ids
//   3. The sub-page pattern
//   4. Creation order of each part
#include "app/controls/main_controls_rows.h"

#include "editor/control_registry.h"

namespace main_controls {
namespace {

// ---- 1. Own controls ---------------------------------------------------------------------------

const Row kStopoverObjectOwn[] = {
    choice(520, r(0), 3),
    captioned(captionIcon(521, r(2), {IconSet::Caption28, 1}), 187, 187),
    toggle(518, r(5)),
    toggle(549, r(6)),
    setting(522, 523, 524, 470, kInt, 1522, r(7), "setStopoverObjectSize", 1, 1000, 10),
};
const Row kStopoverObjectOwnLabels[] = {
    label(1520, r(0, 2)), label(1521, r(5, 2)), label(1541, r(6, 2)), label(1522, r(7, 2)),
};

const Row kHeadObjectOwn[] = {
    choice(615, r(0), 5),
    captioned(captionIcon(616, r(2), {IconSet::Caption28, 1}), 187, 187),
    toggle(638, r(3)),
    choice(645, r(4), 4),
    choice(648, r(5), 3),
    setting(649, 650, 651, 652, kInt, 1632, r(6), "setHeadObjectFlightAltitude", 1, 1000, 100),
    toggle(647, r(7)),
    toggle(644, r(8)),
    setting(617, 618, 619, 653, kInt, 1612, r(9), "setHeadObjectSize", 1, 1000, 10),
};
const Row kHeadObjectOwnLabels[] = {
    label(1610, r(0, 2)), label(1631, r(5, 2)), label(1632, r(6, 2)),
    label(1630, r(7, 2)), label(1628, r(8, 2)), label(1612, r(9, 2)),
};

// The text alignment radios show the images of the easy-assist radios 5301-5303.
constexpr Row alignRadio(uint16_t id, int x, YPlace y, int index, uint16_t imagesOf) {
    Row row = radio(id, Shape::SharedIconRadio, xs(x), y, 28, 24, index, 3, Source::None, index == 0);
    row.label = imagesOf;
    return row;
}
constexpr Row halfRadio(uint16_t id, int x, int w, YPlace y, int index, int32_t checked) {
    return radio(id, Shape::Radio, xs(x), y, w, 24, index, 2, Source::None, checked);
}

const Row kStopoverTextOwn[] = {checkBox(550, r(-1, 5))};

const Row kTextSettings[] = {
    from(choice(715, r(0), 5), Source::CurrentFontStyle),
    button(716, xs(20), r(1), 155, 24),
    button(717, xs(180), r(1), 155, 24),
    label(1715, r(0)),
};

const Row kFreeObjectOwn[] = {
    choice(944, r(0), 4),
    choice(900, r(1), 1, 0, xs(120), 187),
    textField(943, xs(128), r(2, 7), 207, 14, 30),
    captioned(captionIcon(901, r(4), {IconSet::Caption28, 2}), 192, 192),
    captioned(captionIcon(903, r(5), {IconSet::Caption28, 3}), 193, 193),
    captioned(captionIcon(902, r(6), {IconSet::Caption28, 4}), 191, 191),
    toggle(897, r(7)),
    toggle(899, r(8)),
    setting(904, 905, 906, 3050, kInt, 1903, r(9), "setFreeObjectSize", 1, 1000, 10),
    button(926, xs(20), r(11), 103, 24),
    button(925, xs(125), r(11), 103, 24),
    button(927, xs(230), r(11), 103, 24),
};
const Row kFreeObjectOwnLabels[] = {
    label(1944, r(0, 2)), label(1930, r(1, 2)), label(1929, r(2, 2)),
    label(1901, r(7, 2)), label(1902, r(8, 2)), label(1903, r(9, 2)),
};

constexpr Row stripScrollBar() {
    Row row = sized(base(3702, Shape::ScrollBar, xl(8), vy(84 + 120)), 200, 10);
    row.minimum = 100;   // total
    row.maximum = 200;   // visible
    row.callback = "drawCatalogueItems";
    return row;
}
constexpr Row objectStrip() {
    Row row = sized(base(3704, Shape::DragSource, xl(8), vy(88)), 200, 115);
    row.value = 75;   // drag-image opacity
    row.callback = "objectListNoopCallback";
    row.callback2 = "onObjectListMouse";
    return row;
}

// The catalogue: four controls on the side panel, the others in the view area.
const Row kCatalogue[] = {
    iconButton(3713, xs(307), {YAnchor::Side, 0, 11}, kSingle, i28(29)),
    choice(3703, r(5), 4),
    captioned(colour(3711, r(5)), 267, 267),
    captioned(toggle(3705, r(6)), 536, 536),
    label(3723, r(5, 2)),
    label(3722, r(6, 2)),
    choice(3700, vy(24), 2, 0, xl(105), 212),
    choice(3701, vy(52), 2, 0, xl(105), 212),
    label(3720, vy(26), xl(0), 100),
    label(3721, vy(54), xl(0), 100),
    iconButton(3706, xw(-697), vy(24), kFirst, c28(2)),
    iconButton(3712, xw(-663), vy(24), kFirst, i28(27)),
    iconButton(3714, xw(-607), vy(24), kLast, i28(29)),
    captioned(toggle(3710, vy(52), 0, xw(-697), 164), 548, 548),
    captioned(toggle(3707, vy(52), 0, xw(-524), 164), 554, 554),
    stripScrollBar(),
    objectStrip(),
};

const Row kFreeTextOwn[] = {
    choice(952, r(1), 1),
    iconButton(953, xs(20), r(1), kFirst, c28(7)),
    iconButton(946, xs(48), r(1), kMiddle, c28(9)),
    iconButton(954, xs(76), r(1), kLast, c28(8)),
    choice(950, r(0), 2),
};
const Row kFreeTextButtons[] = {
    button(956, xs(20), r(11), 103, 24),
    button(955, xs(125), r(11), 103, 24),
    button(957, xs(230), r(11), 103, 24),
};
const Row kFreeTextOwnLabels[] = {label(1950, r(0))};

// The text block of the stopover text (ids 43xx from row 0) and of the free
// text (41xx from row 3): style choice and font button, alignment, input or
// settings radios, the five shared text lines, the font settings and their labels.
void appendTextBlock(std::vector<Row>& plan, uint16_t block, uint16_t styleChoice, int row, const char* fontSize) {
    const auto id = [block](int offset) { return uint16_t(block + offset); };
    plan.push_back(choice(styleChoice, r(row), 5, 0, xs(120), 185));
    plan.push_back(iconButton(id(58), xs(307), r(row), kSingle, c28(12)));
    for (int i = 0; i < 3; ++i) plan.push_back(alignRadio(id(55 + i), 14 + 28 * i, r(row), i, uint16_t(5301 + i)));
    plan.push_back(halfRadio(id(59), 14, 161, r(row + 1), 0, 1));
    plan.push_back(halfRadio(id(60), 175, 160, r(row + 1), 1, 0));
    for (int i = 0; i < 5; ++i) plan.push_back(textField(id(50 + i), xs(24), r(row + 2 + i, 4), 310, 16, 40, i + 1));
    plan.push_back(toggle(id(67), r(row + 2)));
    plan.push_back(from(setting(id(64), id(65), id(66), id(68), kInt, id(73), r(row + 3), fontSize, 1, 1000, 0),
                        Source::CurrentStyleFontSize));
    plan.push_back(captioned(colour(id(61), r(row + 4)), 267, 267));
    plan.push_back(toggle(id(62), r(row + 5)));
    plan.push_back(captioned(colour(id(63), r(row + 6)), 267, 267));
    const int kLabels[][2] = {{75, 2}, {70, 4}, {71, 5}, {72, 6}, {73, 3}};   // offset, rows below `row`
    for (const auto& l : kLabels) plan.push_back(label(id(l[0]), r(row + l[1])));
}

// ---- 2. The element kinds' ids ---------------------------------------------------------------

// One setting row of a sub-page: knob, left, right, field, label and the callback's property.
struct SubRow {
    uint16_t knob, left, right, field, label;
    const char* property;
};

struct ElementIds {
    const char* name;                 // Kind in the callback names set{Kind}{Property}
    uint16_t radios[4];               // Position, View, Fade, Effects
    YPlace radioRow;
    Source page;
    int16_t base;                     // first row of the sub-pages
    int16_t labelDrop;                // Position and View labels stand this much lower
    SubRow position[3];
    uint32_t positionFilter[3];
    int32_t positionRange[3][3];      // minimum, maximum, initial
    uint16_t viewChoice, viewLabel;
    SubRow view[3];
    int32_t viewLimit;                // rotations run -limit..limit
    uint16_t fadeInChoice, fadeOutChoice;
    int16_t fadeEntries;
    SubRow fadeIn, fadeOut, stop;     // stop.knob 0: none
    int32_t stopMaximum;
    uint16_t fadeLabels[5];           // rows b .. b+4 (0: none)
};

const ElementIds kElements[] = {
    {"StopoverObject", {545, 546, 547, 519}, r(4, 2), Source::StopoverObjectPage, 5, 2,
     {{526, 527, 528, 471, 1526, "Rotation"}, {529, 530, 531, 472, 1529, "Distance"},
      {532, 533, 534, 473, 1531, "Altitude"}},
     {kInt, kDec, kDec}, {{0, 359, 0}, {0, 10000, 0}, {0, 10000, 0}},
     548, 1540,
     {{536, 537, 538, 474, 1534, "RotationX"}, {539, 540, 541, 475, 1536, "RotationY"},
      {542, 543, 544, 476, 1538, "RotationZ"}}, 180,
     800, 804, 11, {801, 802, 803, 811, 1801, "FadeInTime"}, {805, 806, 807, 812, 1804, "FadeOutTime"},
     {808, 809, 810, 813, 1806, "StopTime"}, 15000, {1800, 1801, 1803, 1804, 1806}},
    {"HeadObject", {639, 640, 641, 588}, r(5, 2), Source::HeadObjectPage, 6, 0,
     {{620, 621, 622, 654, 1614, "Rotation"}, {623, 624, 625, 655, 1616, "Distance"},
      {626, 627, 628, 656, 1618, "Altitude"}},
     {kInt, kDec, kDec}, {{0, 359, 0}, {0, 10000, 10}, {0, 10000, 0}},
     643, 1627,
     {{629, 630, 631, 600, 1620, "RotationX"}, {632, 633, 634, 601, 1622, "RotationY"},
      {635, 636, 637, 602, 1624, "RotationZ"}}, 1800,
     850, 854, 4, {851, 852, 853, 603, 1851, "FadeInTime"}, {855, 856, 857, 604, 1854, "FadeOutTime"},
     {0, 0, 0, 0, 0, nullptr}, 0, {1850, 1851, 1853, 1854, 0}},
    {"StopoverText", {583, 584, 585, 587}, r(4, 2), Source::StopoverTextPage, 5, 0,
     {{565, 566, 567, 3347, 1562, "Rotation"}, {568, 569, 570, 3348, 1563, "Distance"},
      {571, 572, 573, 3349, 1564, "Altitude"}},
     {kInt, kDec, kDec}, {{0, 359, 0}, {0, 10000, 0}, {0, 10000, 0}},
     586, 1574,
     {{574, 575, 576, 3350, 1565, "RotationX"}, {577, 578, 579, 3351, 1566, "RotationY"},
      {580, 581, 582, 3352, 1567, "RotationZ"}}, 180,
     554, 558, 11, {555, 556, 557, 3353, 1555, "FadeInTime"}, {559, 560, 561, 3354, 1560, "FadeOutTime"},
     {562, 563, 564, 3355, 1557, "StopTime"}, 15000, {1554, 1555, 1559, 1560, 1557}},
    {"FreeObject", {929, 930, 931, 898}, r(7, 2), Source::FreeObjectPage, 8, 2,
     {{907, 908, 909, 3051, 1906, "Longitude"}, {910, 911, 912, 3052, 1908, "Latitude"},
      {913, 914, 915, 3053, 1910, "Altitude"}},
     {kCoord, kCoord, kCoord}, {{-10800, 10800, 0}, {-5400, 5400, 0}, {0, 10000, 0}},
     945, 1945,
     {{916, 917, 918, 3054, 1913, "RotationX"}, {919, 920, 921, 3055, 1915, "RotationY"},
      {922, 923, 924, 3056, 1917, "RotationZ"}}, 180,
     932, 936, 11, {933, 934, 935, 3057, 1922, "FadeInTime"}, {937, 938, 939, 3058, 1924, "FadeOutTime"},
     {940, 941, 942, 3059, 1925, "StopTime"}, 300, {1921, 1922, 1923, 1924, 1925}},
    {"FreeText", {980, 981, 982, 3099}, r(7, 2), Source::FreeTextPage, 8, 0,
     {{961, 962, 963, 3069, 1961, "Longitude"}, {964, 965, 966, 3070, 1963, "Latitude"},
      {967, 968, 969, 3071, 1965, "Altitude"}},
     {kCoord, kCoord, kCoord}, {{-10800, 10800, 0}, {-5400, 5400, 0}, {0, 10000, 0}},
     947, 1947,
     {{983, 984, 985, 3072, 1974, "RotationX"}, {986, 987, 988, 3073, 1976, "RotationY"},
      {989, 990, 991, 3074, 1978, "RotationZ"}}, 180,
     948, 949, 11, {971, 972, 973, 3075, 1968, "FadeInTime"}, {974, 975, 976, 3076, 1969, "FadeOutTime"},
     {977, 978, 979, 3077, 1970, "StopTime"}, 300, {1948, 1968, 1949, 1969, 1970}},
};
static_assert(sizeof kElements / sizeof kElements[0] == size_t(ElementKind::Count), "one row per element kind");

// ---- 3. The sub-page pattern --------------------------------------------------------------------

Row subRow(const ElementIds& e, const SubRow& s, YPlace y, uint32_t filter, int32_t minimum, int32_t maximum,
           int32_t value) {
    return setting(s.knob, s.left, s.right, s.field, filter, s.label, y, keepName("set", e.name, s.property),
                   minimum, maximum, value);
}

void appendRadios(std::vector<Row>& plan, const ElementIds& e) {
    static const int16_t kX[4] = {20, 99, 178, 257};
    for (int i = 0; i < 4; ++i)
        plan.push_back(radio(e.radios[i], Shape::Radio, xs(kX[i]), e.radioRow, 79, 24, i, 4, e.page));
}

void appendPosition(std::vector<Row>& plan, const ElementIds& e, bool labels) {
    for (int i = 0; i < 3; ++i) {
        const SubRow& s = e.position[i];
        if (labels)
            plan.push_back(label(s.label, r(e.base + i, e.labelDrop)));
        else
            plan.push_back(subRow(e, s, r(e.base + i), e.positionFilter[i], e.positionRange[i][0],
                                  e.positionRange[i][1], e.positionRange[i][2]));
    }
}

void appendView(std::vector<Row>& plan, const ElementIds& e, bool labels) {
    if (labels)
        plan.push_back(label(e.viewLabel, r(e.base, e.labelDrop)));
    else
        plan.push_back(choice(e.viewChoice, r(e.base), 4));
    for (int i = 0; i < 3; ++i) {
        const SubRow& s = e.view[i];
        if (labels)
            plan.push_back(label(s.label, r(e.base + 1 + i, e.labelDrop)));
        else
            plan.push_back(subRow(e, s, r(e.base + 1 + i), kInt, -e.viewLimit, e.viewLimit, 0));
    }
}

// Fade-in choice and time, fade-out choice and time, stop time; then the labels.
void appendFade(std::vector<Row>& plan, const ElementIds& e) {
    const int b = e.base;
    plan.push_back(choice(e.fadeInChoice, r(b), e.fadeEntries));
    plan.push_back(subRow(e, e.fadeIn, r(b + 1), kTime, 0, 300, 30));
    plan.push_back(choice(e.fadeOutChoice, r(b + 2), e.fadeEntries));
    plan.push_back(subRow(e, e.fadeOut, r(b + 3), kTime, 0, 300, 30));
    if (e.stop.knob) plan.push_back(subRow(e, e.stop, r(b + 4), kTime, 0, e.stopMaximum, 50));
    for (int i = 0; i < 5; ++i)
        if (e.fadeLabels[i]) plan.push_back(label(e.fadeLabels[i], r(b + i)));
}

// Labels: offset in T and row (b + row).
constexpr int8_t kEffectLabels[][2] = {
    {0, 0}, {1, 1}, {2, 2}, {4, 1}, {5, 2}, {7, 1}, {8, 2}, {20, 1}, {21, 2},
    {23, 3}, {30, 1}, {31, 2}, {33, 3}, {35, 4}, {40, 1}, {41, 2}, {43, 3},
};

// The effect choice, then each motion row (editor/control_registry.h) after its
// choices (kEffectChoices there), then the labels.
void appendEffects(std::vector<Row>& plan, ElementKind kind) {
    const ElementIds& e = kElements[int(kind)];
    const int b = e.base;
    const uint16_t block = motionKind(kind).block;
    plan.push_back(choice(block, r(b), 6));
    for (int m = 0; m < kMotionCount; ++m) {
        for (const EffectChoice& c : kEffectChoices)
            if (int(c.before) == m) plan.push_back(choice(uint16_t(block + c.offset), r(b + c.row), 2));
        const MotionParameter& p = motionParameter(Motion(m));
        const MotionIds ids = motionIds(kind, Motion(m));
        const SubRow s{ids.knob, ids.minus, ids.plus, ids.field, ids.label, p.property};
        plan.push_back(subRow(e, s, r(b + p.row), p.hundredths ? kDec : kInt, p.minimum, p.maximum, 0));
    }
    const uint16_t labels = uint16_t(block + kEffectLabelDistance);
    for (const auto& l : kEffectLabels) plan.push_back(label(uint16_t(labels + l[0]), r(b + l[1])));
}

// ---- 4. Creation order of each part -------------------------------------------------------------

template <size_t N>
void appendRows(std::vector<Row>& plan, const Row (&rows)[N]) {
    plan.insert(plan.end(), rows, rows + N);
}

const ElementIds& ids(ElementKind kind) { return kElements[int(kind)]; }

}  // namespace

void appendElementPart(std::vector<Row>& plan, ElementPart part) {
    switch (part) {
    case ElementPart::StopoverObject:
    case ElementPart::HeadObject: {
        const bool stopover = part == ElementPart::StopoverObject;
        const ElementIds& e = ids(stopover ? ElementKind::StopoverObject : ElementKind::HeadObject);
        if (stopover) appendRows(plan, kStopoverObjectOwn); else appendRows(plan, kHeadObjectOwn);
        appendRadios(plan, e);
        appendPosition(plan, e, false);
        appendView(plan, e, false);
        if (stopover) appendRows(plan, kStopoverObjectOwnLabels); else appendRows(plan, kHeadObjectOwnLabels);
        appendPosition(plan, e, true);
        appendView(plan, e, true);
        appendFade(plan, e);
        appendEffects(plan, stopover ? ElementKind::StopoverObject : ElementKind::HeadObject);
        break;
    }
    case ElementPart::StopoverText: {
        const ElementIds& e = ids(ElementKind::StopoverText);
        appendRows(plan, kStopoverTextOwn);
        appendTextBlock(plan, 4300, 551, 0, "setStopoverTextFontSize");
        appendRadios(plan, e);
        appendPosition(plan, e, false);
        appendView(plan, e, false);
        appendPosition(plan, e, true);
        appendView(plan, e, true);
        appendFade(plan, e);
        appendEffects(plan, ElementKind::StopoverText);
        break;
    }
    case ElementPart::TextSettings: appendRows(plan, kTextSettings); break;
    case ElementPart::FreeObject: {
        const ElementIds& e = ids(ElementKind::FreeObject);
        appendRows(plan, kFreeObjectOwn);
        appendRadios(plan, e);
        appendPosition(plan, e, false);
        appendView(plan, e, false);
        appendRows(plan, kFreeObjectOwnLabels);
        appendPosition(plan, e, true);
        appendView(plan, e, true);
        break;
    }
    case ElementPart::Catalogue: appendRows(plan, kCatalogue); break;
    case ElementPart::FreeObjectFadeEffects:
        appendFade(plan, ids(ElementKind::FreeObject));
        appendEffects(plan, ElementKind::FreeObject);
        break;
    case ElementPart::FreeTexts: {
        const ElementIds& e = ids(ElementKind::FreeText);
        appendRows(plan, kFreeTextOwn);
        appendTextBlock(plan, 4100, 958, 3, "setFreeTextFontSize");
        appendRows(plan, kFreeTextButtons);
        appendRadios(plan, e);
        appendRows(plan, kFreeTextOwnLabels);
        appendPosition(plan, e, false);
        appendPosition(plan, e, true);
        appendView(plan, e, false);
        appendView(plan, e, true);
        appendEffects(plan, ElementKind::FreeText);
        appendFade(plan, e);
        break;
    }
    }
}

}  // namespace main_controls
