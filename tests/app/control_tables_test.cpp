// The tables that describe the main window's controls, compared row by row:
// each setting row as it is created, as its value setter reads it, as its
// minus and plus buttons step it, as the push-button list and the placement
// passes name it, and as the side panel's groups show it. Any two tables that
// speak of the same control must agree.
#include "app/commands/commands.h"
#include "app/commands/commands_push.h"
#include "app/commands/commands_steppers.h"
#include "app/controls/main_controls_rows.h"
#include "app/shell/command_registry.h"

#include "editor/captions.h"
#include "editor/control_layout.h"
#include "editor/layout.h"
#include "editor/control_placement_tables.h"
#include "editor/control_registry.h"
#include "editor/control_registry_choices.h"
#include "editor/control_registry_pages.h"
#include "editor/control_registry_colours.h"
#include "editor/control_registry_toolbar.h"
#include "editor/panel/side_panel.h"
#include "editor/preview.h"
#include "editor/value_setters.h"
#include "gui/control.h"
#include "project/project.h"
#include "undo/undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using main_controls::Row;
using main_controls::Shape;

// The setting rows (knob, its buttons and field) as they are created, by knob.
const std::map<uint32_t, Row>& createdSettings() {
    static const std::map<uint32_t, Row> rows = [] {
        std::map<uint32_t, Row> out;
        for (const Row& row : main_controls::creationPlan())
            if (row.shape == Shape::SettingRow) out.emplace(row.id, row);
        return out;
    }();
    return rows;
}

std::vector<SetterRow> setters() {
    int n = 0;
    const SetterRow* rows = setterRows(&n);
    return {rows, rows + n};
}

bool isPushShape(Shape s) {
    return s == Shape::PushButton || s == Shape::ColourButton || s == Shape::CaptionIconButton ||
           s == Shape::IconButton || s == Shape::ToolbarButton;
}

// Every setter's knob is created with the setter's range, its minus button on
// the left and its plus button on the right, and its value field.
TEST(ControlTables, SetterRowsMatchTheirCreatedSettingRows) {
    for (const SetterRow& s : setters()) {
        auto it = createdSettings().find(uint32_t(s.knobId));
        ASSERT_NE(it, createdSettings().end()) << s.name << " has no created knob";
        const Row& c = it->second;
        EXPECT_EQ(c.minimum, s.minimum) << s.name << " minimum";
        EXPECT_EQ(c.maximum, s.maximum) << s.name << " maximum";
        EXPECT_EQ(int32_t(c.left), s.minusId) << s.name << " minus button";
        EXPECT_EQ(int32_t(c.right), s.plusId) << s.name << " plus button";
        if (!s.labelOnly) {
            EXPECT_EQ(int32_t(c.field), s.fieldId) << s.name << " value field";
        }
    }
}

// The ranges the tables must carry, as the knobs are documented; the line body
// width stops at the largest value its 16-bit field holds.
TEST(ControlTables, RangesOfTheRowsThatOnceDisagreed) {
    struct Expected {
        int32_t knob, minimum, maximum;
    };
    const Expected kRows[] = {
        {2611, 1, 32767},       // line body width (int16 field)
        {2615, 1, 10000},       // line body height
        {907, -10800, 10800}, {910, -5400, 5400},   // free object longitude, latitude
        {961, -10800, 10800}, {964, -5400, 5400},   // free text longitude, latitude
        {321, -10800, 10800}, {324, -5400, 5400},   // camera key longitude, latitude
        {327, 0, 4645}, {330, -36000, 36000}, {333, 0, 900}, {336, -900, 900},
    };
    for (const Expected& e : kRows) {
        const SetterRow* s = findSetterRow(e.knob);
        ASSERT_NE(s, nullptr) << e.knob;
        EXPECT_EQ(s->minimum, e.minimum) << e.knob;
        EXPECT_EQ(s->maximum, e.maximum) << e.knob;
        const Row& c = createdSettings().at(uint32_t(e.knob));
        EXPECT_EQ(c.minimum, e.minimum) << e.knob;
        EXPECT_EQ(c.maximum, e.maximum) << e.knob;
    }
}

// A setter's minus button steps its knob down and its plus button up.
TEST(ControlTables, SetterButtonsStepTheWayTheyAreNamed) {
    int checked = 0;
    for (const SetterRow& s : setters()) {
        const int minus = stepperDirection(uint32_t(s.minusId));
        const int plus = stepperDirection(uint32_t(s.plusId));
        if (minus == 0 && plus == 0) continue;   // buttons the shell runs another way
        EXPECT_EQ(minus, -1) << s.name << " minus " << s.minusId;
        EXPECT_EQ(plus, +1) << s.name << " plus " << s.plusId;
        ++checked;
    }
    EXPECT_GT(checked, 150);
    // The six camera-key buttons on the right of their knobs step up.
    for (uint32_t id : {322u, 325u, 328u, 331u, 334u, 337u}) EXPECT_EQ(stepperDirection(id), +1) << id;
    for (uint32_t id : {323u, 326u, 329u, 332u, 335u, 338u}) EXPECT_EQ(stepperDirection(id), -1) << id;
}

// The push-button list holds every created push button and step button, and nothing else.
TEST(ControlTables, PushIdsAreTheCreatedPushButtons) {
    std::set<uint32_t> created;
    for (const Row& row : main_controls::creationPlan()) {
        if (isPushShape(row.shape)) created.insert(row.id);
        if (row.shape == Shape::SettingRow) {
            if (row.left) created.insert(row.left);
            if (row.right) created.insert(row.right);
        }
    }
    // Commands with no main-window control: 110 minimises the window, 122-131 are
    // the buttons of the realtime preview panel, made when it opens.
    for (uint32_t id = 122; id <= 131; ++id) created.insert(id);
    created.insert(110);
    const std::set<uint32_t> listed(kPushButtonIds, kPushButtonIds + kPushButtonIdCount);
    for (uint32_t id : created) EXPECT_TRUE(listed.count(id)) << id << " is created but not a listed push button";
    for (uint32_t id : listed) EXPECT_TRUE(created.count(id)) << id << " is listed but not created as a push button";
}

// Every created choice runs a command of the program's registry, but the five
// that a push button reads when it runs (the Tools tab's invert and copy modes,
// the copy's source and goal routes, the kind of a new free text); and every
// choice command belongs to a created choice (the registered rows' commands are
// made from the control registry).
TEST(ControlTables, EveryChoiceHasItsCommand) {
    installShellCommands();
    const std::set<uint32_t> readByTheirButtons = {771, 780, 781, 782, 950};
    std::set<uint32_t> created;
    for (const Row& row : main_controls::creationPlan())
        if (row.shape == Shape::Choice || row.shape == Shape::PictureChoice) created.insert(row.id);
    for (uint32_t id : created) {
        const bool command = findCommand(kControlChoiceButton, id) != nullptr;
        EXPECT_EQ(command, !readByTheirButtons.count(id)) << id;
    }
    std::vector<const CommandRow*> rows(512);
    const size_t n = registeredCommandRows(kControlChoiceButton, rows.data(), rows.size());
    ASSERT_LE(n, rows.size());
    for (size_t i = 0; i < n; ++i)
        for (uint32_t id = rows[i]->firstId; id <= rows[i]->lastId; ++id)
            EXPECT_TRUE(created.count(id)) << id << " has a choice command but no created choice";
}

// Each placed knob row names the knob's created buttons (minus left) and field.
TEST(ControlTables, PlacedKnobRowsMatchCreation) {
    auto check = [](uint32_t knob, uint32_t minus, uint32_t plus, uint32_t value) {
        auto it = createdSettings().find(knob);
        ASSERT_NE(it, createdSettings().end()) << knob << " is placed but not created";
        EXPECT_EQ(it->second.left, minus) << knob;
        EXPECT_EQ(it->second.right, plus) << knob;
        EXPECT_EQ(it->second.field, value) << knob;
    };
    for (size_t i = 0; i < kFixedKnobRows.count; ++i) {
        const KnobRowPlacement& p = kFixedKnobRows.rows[i];
        check(p.knob, p.minus, p.plus, p.value);
    }
    for (size_t i = 0; i < kEasyTimelineKnobRows.count; ++i) {
        const TimelineKnobRow& p = kEasyTimelineKnobRows.rows[i];
        check(p.knob, p.minus, p.plus, p.value);
    }
}

bool groupHolds(const PanelGroupRow& group, uint32_t id) {
    for (int32_t i = 0; i < group.runCount; ++i)
        if (id >= group.runs[i].first && id <= group.runs[i].last) return true;
    return false;
}

// A side-panel group that shows a knob shows its whole row: buttons and field.
TEST(ControlTables, GroupsShowWholeSettingRows) {
    for (int g = 0; g < kPanelGroupCount; ++g) {
        const PanelGroupRow& group = panelGroupRow(PanelGroup(g));
        auto holds = [&group](uint32_t id) { return groupHolds(group, id); };
        for (const auto& [knob, row] : createdSettings()) {
            if (!holds(knob)) continue;
            EXPECT_TRUE(holds(row.left)) << group.name << " " << knob;
            EXPECT_TRUE(holds(row.right)) << group.name << " " << knob;
            if (row.field) {
                EXPECT_TRUE(holds(row.field)) << group.name << " " << knob;
            }
        }
    }
}

// The motion rows of the five element kinds, typed from their documentation:
// the ids from each kind's block, the setter names, ranges and undo codes.
TEST(ControlTables, MotionRowsOfEveryElementKind) {
    struct Kind {
        uint32_t block;
        const char* prefix;
        int16_t undo[9];
    };
    const Kind kKinds[] = {
        {3000, "setFreeObject", {151, 152, 153, 158, 159, 162, 163, 165, 166}},
        {3100, "setFreeText", {230, 231, 232, 237, 238, 241, 242, 244, 245}},
        {3200, "setStopoverObject", {85, 86, 87, 92, 93, 94, 95, 99, 100}},
        {3300, "setStopoverText", {179, 180, 181, 186, 187, 190, 191, 193, 194}},
        {3400, "setHeadObject", {101, 102, 103, 108, 109, 110, 111, 115, 116}},
    };
    struct Parameter {
        const char* suffix;
        uint32_t knob, minus, plus;
        int32_t minimum, maximum;
    };
    const Parameter kParameters[9] = {
        {"RotateXSpeed", 2, 3, 4, -200, 200},      {"RotateYSpeed", 8, 6, 7, -200, 200},
        {"RotateZSpeed", 10, 11, 12, -200, 200},   {"BounceSpeed", 21, 22, 23, -200, 200},
        {"BounceHeight", 24, 25, 26, 0, 10000},    {"ScaleSpeed", 31, 32, 33, -200, 200},
        {"ScaleRange", 34, 35, 36, 0, 200},        {"MoveAroundSpeed", 41, 42, 43, -200, 200},
        {"MoveAroundDistance", 44, 45, 46, 0, 10000},
    };
    for (const Kind& k : kKinds)
        for (int i = 0; i < 9; ++i) {
            const Parameter& p = kParameters[i];
            const std::string name = std::string(k.prefix) + p.suffix;
            SCOPED_TRACE(name);
            const SetterRow* s = findSetterRow(int32_t(k.block + p.knob));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(name, s->name);
            EXPECT_EQ(s->minusId, int32_t(k.block + p.minus));
            EXPECT_EQ(s->plusId, int32_t(k.block + p.plus));
            EXPECT_EQ(s->minimum, p.minimum);
            EXPECT_EQ(s->maximum, p.maximum);
            EXPECT_EQ(s->undoCode, k.undo[i]);
            EXPECT_EQ(stepperDirection(k.block + p.minus), -1);
            EXPECT_EQ(stepperDirection(k.block + p.plus), +1);
            const Row& c = createdSettings().at(k.block + p.knob);
            EXPECT_EQ(name, c.callback);
        }
}

// A knob row typed from its documentation: knob, the button left (minus) and
// right (plus) of it, value field, caption, range, start value and setter.
struct DocumentedKnob {
    uint32_t knob, minus, plus, field, label;
    int32_t minimum, maximum, initial;
    const char* setter;
};
// Checks the row as created and as the push-button list holds its buttons.
void expectCreatedKnob(const DocumentedKnob& e) {
    static const std::set<uint32_t> pushIds(kPushButtonIds, kPushButtonIds + kPushButtonIdCount);
    EXPECT_TRUE(pushIds.count(e.minus) && pushIds.count(e.plus)) << e.setter << " buttons are not listed push buttons";
    const Row& c = createdSettings().at(e.knob);
    EXPECT_EQ(std::vector<uint32_t>({c.left, c.right, c.field, c.label}),
              std::vector<uint32_t>({e.minus, e.plus, e.field, e.label}));
    EXPECT_EQ(std::vector<int32_t>({c.minimum, c.maximum, c.value}),
              std::vector<int32_t>({e.minimum, e.maximum, e.initial}));
    EXPECT_STREQ(c.callback, e.setter);
}
// Checks the row as created, as its setter names it, as its buttons step it and as
// the push-button list holds them; its setter row.
const SetterRow* expectDocumentedKnob(const DocumentedKnob& e) {
    expectCreatedKnob(e);
    EXPECT_EQ(stepperDirection(e.minus), -1);
    EXPECT_EQ(stepperDirection(e.plus), +1);
    const SetterRow* s = findSetterRow(int32_t(e.knob));
    if (!s) {
        ADD_FAILURE() << e.setter << " has no setter row";
        return nullptr;
    }
    EXPECT_STREQ(s->name, e.setter);
    return s;
}

// The y the placement pass moves a knob row to, and a control (a caption) to; 0: not placed.
int placedKnobY(uint32_t knob) {
    for (size_t i = 0; i < kFixedKnobRows.count; ++i)
        if (kFixedKnobRows.rows[i].knob == knob) return kFixedKnobRows.rows[i].y;
    return 0;
}
int placedY(uint32_t id) {
    for (size_t i = 0; i < kFixedPlacements.count; ++i)
        if (kFixedPlacements.rows[i].id == id) return kFixedPlacements.rows[i].dy;
    return 0;
}

// The undo code saves first the field of `source` at `offset` of `bytes`.
void expectUndoSavesField(int code, UndoSource source, int offset, int bytes) {
    const UndoCodeDesc* undo = findUndoCode(code);
    ASSERT_NE(undo, nullptr) << code;
    EXPECT_EQ(undo->fields[0].source, source) << code;
    EXPECT_EQ(std::vector<int>({undo->fields[0].offset, undo->fields[0].width}), std::vector<int>({offset, bytes}))
        << code;
}
void expectUndoSavesHeaderField(int code, int offset, int bytes) {
    expectUndoSavesField(code, UndoSource::Header, offset, bytes);
}

// A documented knob row that stores a project header field; its setter row.
const SetterRow* expectHeaderKnob(const DocumentedKnob& e) {
    const SetterRow* s = expectDocumentedKnob(e);
    if (s) {
        EXPECT_EQ(s->target, SetterTarget::Header);
    }
    return s;
}

// The Camera tab's key editor rows, typed from their documentation.
TEST(ControlTables, CameraKeyEditorRows) {
    const DocumentedKnob kRows[] = {
        {321, 323, 322, 385, 1321, -10800, 10800, 0, "setCameraEditLongitude"},
        {324, 326, 325, 386, 1323, -5400, 5400, 0, "setCameraEditLatitude"},
        {327, 329, 328, 387, 1325, 0, 4645, 1000, "setCameraEditRange"},
        {330, 332, 331, 874, 1327, -36000, 36000, 0, "setCameraEditAzimuth"},
        {333, 335, 334, 875, 1329, 0, 900, 0, "setCameraEditPitch"},
        {336, 338, 337, 876, 1331, -900, 900, 0, "setCameraEditHorizon"},
        {339, 340, 341, 877, 1513, 0, 1439, 720, "setSunTimeOfDay"},
        {342, 343, 344, 878, 1515, 0, 364, 181, "setSunDayOfYear"},
        {345, 346, 347, 879, 1517, 1900, 2100, 2020, "setSunYear"},
    };
    for (const DocumentedKnob& e : kRows) {
        SCOPED_TRACE(e.setter);
        expectDocumentedKnob(e);
    }
}

// The element pages' Position, View and Fade knob rows, typed from their
// documentation: the documented knob row, the undo code and the y the side panel
// places the row at (0: the free object's rows stay where they are created); each
// as created, as its setter reads it, as its buttons step it and as the push-button
// list holds them.
TEST(ControlTables, ElementPageRowsOfEveryKind) {
    struct Expected {
        DocumentedKnob row;
        int16_t undo;
        int16_t y;
    };
    const Expected kRows[] = {
        {{526, 527, 528, 471, 1526, 0, 359, 0, "setStopoverObjectRotation"}, 73, 365},
        {{529, 530, 531, 472, 1529, 0, 10000, 0, "setStopoverObjectDistance"}, 74, 393},
        {{532, 533, 534, 473, 1531, 0, 10000, 0, "setStopoverObjectAltitude"}, 75, 421},
        {{536, 537, 538, 474, 1534, -180, 180, 0, "setStopoverObjectRotationX"}, 76, 393},
        {{539, 540, 541, 475, 1536, -180, 180, 0, "setStopoverObjectRotationY"}, 77, 421},
        {{542, 543, 544, 476, 1538, -180, 180, 0, "setStopoverObjectRotationZ"}, 78, 449},
        {{801, 802, 803, 811, 1801, 0, 300, 30, "setStopoverObjectFadeInTime"}, 82, 393},
        {{805, 806, 807, 812, 1804, 0, 300, 30, "setStopoverObjectFadeOutTime"}, 83, 449},
        {{808, 809, 810, 813, 1806, 0, 15000, 50, "setStopoverObjectStopTime"}, 84, 477},
        {{620, 621, 622, 654, 1614, 0, 359, 0, "setHeadObjectRotation"}, 126, 421},
        {{623, 624, 625, 655, 1616, 0, 10000, 10, "setHeadObjectDistance"}, 127, 449},
        {{626, 627, 628, 656, 1618, 0, 10000, 0, "setHeadObjectAltitude"}, 128, 477},
        {{629, 630, 631, 600, 1620, -1800, 1800, 0, "setHeadObjectRotationX"}, 129, 449},
        {{632, 633, 634, 601, 1622, -1800, 1800, 0, "setHeadObjectRotationY"}, 130, 477},
        {{635, 636, 637, 602, 1624, -1800, 1800, 0, "setHeadObjectRotationZ"}, 131, 505},
        {{851, 852, 853, 603, 1851, 0, 300, 30, "setHeadObjectFadeInTime"}, 134, 449},
        {{855, 856, 857, 604, 1854, 0, 300, 30, "setHeadObjectFadeOutTime"}, 136, 505},
        {{565, 566, 567, 3347, 1562, 0, 359, 0, "setStopoverTextRotation"}, 196, 337},
        {{568, 569, 570, 3348, 1563, 0, 10000, 0, "setStopoverTextDistance"}, 197, 365},
        {{571, 572, 573, 3349, 1564, 0, 10000, 0, "setStopoverTextAltitude"}, 198, 393},
        {{574, 575, 576, 3350, 1565, -180, 180, 0, "setStopoverTextRotationX"}, 199, 365},
        {{577, 578, 579, 3351, 1566, -180, 180, 0, "setStopoverTextRotationY"}, 200, 393},
        {{580, 581, 582, 3352, 1567, -180, 180, 0, "setStopoverTextRotationZ"}, 201, 421},
        {{555, 556, 557, 3353, 1555, 0, 300, 30, "setStopoverTextFadeInTime"}, 213, 365},
        {{559, 560, 561, 3354, 1560, 0, 300, 30, "setStopoverTextFadeOutTime"}, 216, 421},
        {{562, 563, 564, 3355, 1557, 0, 15000, 50, "setStopoverTextStopTime"}, 215, 449},
        {{907, 908, 909, 3051, 1906, -10800, 10800, 0, "setFreeObjectLongitude"}, 144, 0},
        {{910, 911, 912, 3052, 1908, -5400, 5400, 0, "setFreeObjectLatitude"}, 145, 0},
        {{913, 914, 915, 3053, 1910, 0, 10000, 0, "setFreeObjectAltitude"}, 146, 0},
        {{916, 917, 918, 3054, 1913, -180, 180, 0, "setFreeObjectRotationX"}, 148, 0},
        {{919, 920, 921, 3055, 1915, -180, 180, 0, "setFreeObjectRotationY"}, 149, 0},
        {{922, 923, 924, 3056, 1917, -180, 180, 0, "setFreeObjectRotationZ"}, 150, 0},
        {{933, 934, 935, 3057, 1922, 0, 300, 30, "setFreeObjectFadeInTime"}, 171, 0},
        {{937, 938, 939, 3058, 1924, 0, 300, 30, "setFreeObjectFadeOutTime"}, 172, 0},
        {{940, 941, 942, 3059, 1925, 0, 300, 50, "setFreeObjectStopTime"}, 173, 0},
        {{961, 962, 963, 3069, 1961, -10800, 10800, 0, "setFreeTextLongitude"}, 223, 477},
        {{964, 965, 966, 3070, 1963, -5400, 5400, 0, "setFreeTextLatitude"}, 224, 505},
        {{967, 968, 969, 3071, 1965, 0, 10000, 0, "setFreeTextAltitude"}, 225, 533},
        {{983, 984, 985, 3072, 1974, -180, 180, 0, "setFreeTextRotationX"}, 227, 505},
        {{986, 987, 988, 3073, 1976, -180, 180, 0, "setFreeTextRotationY"}, 228, 533},
        {{989, 990, 991, 3074, 1978, -180, 180, 0, "setFreeTextRotationZ"}, 229, 561},
        {{971, 972, 973, 3075, 1968, 0, 300, 30, "setFreeTextFadeInTime"}, 253, 505},
        {{974, 975, 976, 3076, 1969, 0, 300, 30, "setFreeTextFadeOutTime"}, 254, 561},
        {{977, 978, 979, 3077, 1970, 0, 300, 50, "setFreeTextStopTime"}, 255, 589},
    };
    EXPECT_EQ(std::size(kRows), size_t(kPageRowDefCount));
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row.setter);
        const SetterRow* s = expectDocumentedKnob(e.row);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->undoCode, e.undo);
        EXPECT_EQ(placedKnobY(e.row.knob), e.y);   // 0: not placed
    }
}

// Every created choice shows as many entries as its caption row renders (but
// the stage choices, whose counts are set around the caption build), and
// every created toggle has the toggle captions; a captioned choice or toggle is created as one.
TEST(ControlTables, ChoicesAndTogglesMatchTheirCaptionRows) {
    std::map<uint32_t, const CaptionRow*> captions;
    for (size_t i = 0; i < kCaptionRowCount; ++i) captions[kCaptionRows[i].id] = &kCaptionRows[i];
    std::set<uint32_t> created;
    int checked = 0;
    for (const Row& row : main_controls::creationPlan()) {
        if (row.shape != Shape::Choice && row.shape != Shape::Toggle) continue;
        created.insert(row.id);
        auto it = captions.find(row.id);
        if (it == captions.end()) continue;   // captioned by its page
        const CaptionRow& c = *it->second;
        if (row.shape == Shape::Toggle) {
            EXPECT_EQ(c.skin, CaptionSkin::Toggle) << row.id;
        } else if (c.skin == CaptionSkin::Choice && row.id != kRouteStageChoice && row.id != kEasyStageChoice) {
            EXPECT_EQ(c.entries, row.entries) << row.id;   // the stage choices' counts are set around the build
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
    for (const auto& [id, c] : captions)
        if (c->skin == CaptionSkin::Toggle || c->skin == CaptionSkin::Choice) {
            EXPECT_TRUE(created.count(id)) << id << " is captioned as a choice or toggle but not created as one";
        }
}

// The registered switches typed in ControlTables.OpticalFxCheckBoxes.
constexpr size_t kSwitchCheckBoxesTypedApart = 3;

// The registered choices and toggles, typed from their documentation: control,
// caption label and its text, created row, entries and their UI text (toggles: the off and on
// captions), the undo code, and the field the command stores, which must be the
// field that undo code saves.
TEST(ControlTables, RegisteredChoicesAndToggles) {
    struct Expected {
        uint32_t id, label;
        int caption;
        bool toggle;
        int row, entries, text, onText, undo, offset, width;
    };
    const Expected kRows[] = {
        {375, 1369, 595, false, 0, 2, 596, 0, 29, 3776, 4},   {363, 1350, 255, true, 1, 0, 84, 83, 30, 108, 1},
        {374, 1368, 268, true, 2, 0, 84, 83, 329, 140, 4},    {366, 1357, 258, false, 3, 3, 259, 0, 37, 109, 1},
        {364, 1351, 256, true, 6, 0, 84, 83, 31, 108, 1},     {760, 1758, 419, false, 0, 4, 420, 0, 2, 153, 1},
        {761, 1761, 422, true, 1, 0, 1018, 1019, 5, 3004, 4}, {751, 1751, 423, false, 2, 2, 424, 0, 1, 154, 2},
        {752, 1752, 425, false, 3, 22, 426, 0, 3, 3690, 2},   {380, 1333, 445, false, 0, 24, 449, 0, 0, 2988, 1},
        {381, 1334, 447, false, 1, 10, 451, 0, 0, 2989, 1},   {382, 1335, 446, false, 2, 24, 450, 0, 0, 2990, 1},
        {383, 1336, 448, false, 3, 10, 451, 0, 0, 2991, 1},   {659, 1659, 435, false, 0, 2, 436, 0, 13, 3706, 2},
        {664, 1660, 338, true, 3, 0, 84, 83, 268, 2984, 1},   {665, 1663, 339, true, 4, 0, 84, 83, 269, 2985, 1},
        {666, 1664, 340, true, 5, 0, 84, 83, 270, 2986, 1},   {660, 1665, 341, true, 6, 0, 84, 83, 271, 2987, 1},
        {667, 1666, 344, true, 8, 0, 84, 83, 287, 2400, 4},   {672, 1670, 380, true, 11, 0, 84, 83, 288, 2432, 2},
        {668, 1667, 348, true, 0, 0, 84, 83, 292, 2408, 2},   {695, 1687, 350, true, 1, 0, 84, 83, 293, 2410, 1},
        {2710, 3719, 1067, true, 2, 0, 84, 83, 272, 3623, 1}, {4525, 7516, 357, true, 3, 0, 84, 83, 280, 2994, 2},
        {8003, 8103, 402, true, 3, 0, 84, 83, 311, 2491, 1},  {8040, 8140, 409, true, 12, 0, 84, 83, 312, 2480, 2},
        {8041, 8141, 410, true, 13, 0, 84, 83, 313, 2482, 2}, {8042, 8142, 411, true, 14, 0, 84, 83, 314, 2484, 1},
    };
    EXPECT_EQ(std::size(kRows) + kSwitchCheckBoxesTypedApart, size_t(kSwitchCount));
    std::map<uint32_t, Row> created;
    for (const Row& row : main_controls::creationPlan()) created.emplace(row.id, row);
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const SwitchDef* s = findSwitch(e.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->label, e.label);
        EXPECT_EQ(s->caption, e.caption);
        EXPECT_EQ(s->kind == SwitchKind::Toggle, e.toggle);
        EXPECT_EQ(std::vector<int>({s->entries, s->text, s->onText, s->undo, s->offset, s->width}),
                  std::vector<int>({e.entries, e.text, e.onText, e.undo, e.offset, e.width}));
        const Row& c = created.at(e.id);
        EXPECT_EQ(c.shape, e.toggle ? Shape::Toggle : Shape::Choice);
        EXPECT_EQ(c.y.row, e.row);
        if (!e.toggle) {
            EXPECT_EQ(c.entries, e.entries);
        }
        const Row& label = created.at(e.label);
        EXPECT_EQ(label.shape, Shape::Label);
        EXPECT_EQ(label.y.row, e.row);
        if (e.undo != 0) expectUndoSavesHeaderField(e.undo, e.offset, e.width);
    }
}

// The knob rows of one percent value each, typed from their documentation: the
// documented knob row, undo code, stored field and the y the placement pass
// moves the row and its caption to (0: the free object's pages place it); as
// created, set, stepped and listed as push buttons.
TEST(ControlTables, PercentRows) {
    struct Expected {
        DocumentedKnob row;
        int16_t undo;
        SetterTarget target;
        int32_t offset;
        int16_t y, captionY;
    };
    using T = SetterTarget;
    const Expected kRows[] = {
        {{367, 368, 369, 370, 1358, 1, 100, 20, "setLineFadeOffLength"}, 38, T::Header, 120, 197, 197},
        {{522, 523, 524, 470, 1522, 1, 1000, 10, "setStopoverObjectSize"}, 72, T::Waypoint, 48, 281, 283},
        {{649, 650, 651, 652, 1632, 1, 1000, 100, "setHeadObjectFlightAltitude"}, 122, T::Waypoint, 10, 253, 255},
        {{617, 618, 619, 653, 1612, 1, 1000, 10, "setHeadObjectSize"}, 125, T::KeyChannel, 8, 337, 339},
        {{904, 905, 906, 3050, 1903, 1, 1000, 10, "setFreeObjectSize"}, 143, T::FreeObject, 544, 0, 0},
    };
    EXPECT_EQ(std::size(kRows), size_t(kPercentRowCount));
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row.setter);
        const SetterRow* s = expectDocumentedKnob(e.row);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<int>({s->undoCode, int(s->format), int(s->target), s->offset}),
                  std::vector<int>({e.undo, int(SetterFormat::Percent), int(e.target), e.offset}));
        EXPECT_EQ(std::vector<int>({placedKnobY(e.row.knob), placedY(e.row.label)}), std::vector<int>({e.y, e.captionY}));
    }
}

// The created rows, caption rows and fixed placements of single controls (toggles, choices) by id.
struct Singles {
    std::map<uint32_t, Row> created;
    std::map<uint32_t, const CaptionRow*> captions;
    std::map<uint32_t, std::vector<int>> placed;
    Singles() {
        for (const Row& row : main_controls::creationPlan()) created.emplace(row.id, row);
        for (size_t i = 0; i < kCaptionRowCount; ++i) captions[kCaptionRows[i].id] = &kCaptionRows[i];
        for (size_t i = 0; i < kFixedPlacements.count; ++i)
            placed[kFixedPlacements.rows[i].id] = {kFixedPlacements.rows[i].dx, kFixedPlacements.rows[i].dy};
    }
    // Where the placement pass puts a control: {dx, dy}, or nothing.
    std::vector<int> placeOf(uint32_t id) const { return placed.count(id) ? placed.at(id) : std::vector<int>{}; }
    // The control at x 120 and its caption label at x 0 of row y, 2 px lower; y 0: neither placed.
    void expectPlaced(uint32_t id, uint32_t label, int y) const {
        if (y == 0) {
            EXPECT_TRUE(placeOf(id).empty());
            return;
        }
        EXPECT_EQ(placeOf(id), std::vector<int>({120, y}));
        if (label) {
            EXPECT_EQ(placeOf(label), std::vector<int>({0, y + 2}));
        }
    }
};

// A push button of the list with a command of the program's registry (after installShellCommands()).
void expectListedPushButtonWithCommand(uint32_t id) {
    static const std::set<uint32_t> pushIds(kPushButtonIds, kPushButtonIds + kPushButtonIdCount);
    EXPECT_TRUE(pushIds.count(id)) << id;
    EXPECT_NE(findCommand(kControlPushButton, id), nullptr) << id;
}

// The Optical FX check boxes in front of their boxes' titles, typed from their
// documentation: check box, page, created row and how far below it (at x 14 of
// the side panel, no caption label), its box's title, the undo code and the
// header field it stores; as created, placed by the layout at x 14 and its own y
// in both editor modes, shown with its page's group, with its command, and the
// field the one the undo code saves. What the command stores is run in
// commands_toggles_test.
TEST(ControlTables, OpticalFxCheckBoxes) {
    struct Expected {
        uint32_t id;
        PanelGroup group;
        int row, drop, title, undo, offset, width;
    };
    const Expected kRows[] = {
        {663, PanelGroup::LightShadow, 2, 5, 337, 267, 3044, 1},
        {2700, PanelGroup::DepthOfField, 3, 5, 1062, 274, 3050, 1},
        {698, PanelGroup::Cloud, -1, 5, 368, 324, 3864, 2},
    };
    installShellCommands();
    const Singles tables;
    ControlList* list = createControlList(int32_t(std::size(kRows)));
    ASSERT_NE(list, nullptr);
    for (const Expected& e : kRows) addLabel(list, -1, -1, 23, 20, 0, e.id);
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const SwitchDef* s = findSwitch(e.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<int>({int(s->label), s->caption, s->undo, s->offset, s->width}),
                  std::vector<int>({0, e.title, e.undo, e.offset, e.width}));
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.row, c.y.offset}),
                  std::vector<int>({int(Shape::CheckBox), int(main_controls::XAnchor::Side), 14,
                                    int(main_controls::YAnchor::Row), e.row, e.drop}));
        for (int easy : {0, 1}) {
            projectHeader.easyAssist = int16_t(easy);
            computeScreenLayout(1600, 1000);
            layoutControlsIn(list);
            const LayoutRect& side = screenLayout.sidePanel;
            int32_t x = 0, y = 0, w = 0, h = 0;
            getControlRect(list, e.id, &x, &y, &w, &h);
            EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({side.x + 14, side.y + 85 + 28 * e.row + e.drop}))
                << "easy " << easy;
        }
        for (int g = 0; g < kPanelGroupCount; ++g)
            EXPECT_EQ(groupHolds(panelGroupRow(PanelGroup(g)), e.id), PanelGroup(g) == e.group)
                << panelGroupRow(PanelGroup(g)).name;
        EXPECT_NE(findCommand(kControlToggle, e.id), nullptr);
        expectUndoSavesHeaderField(e.undo, e.offset, e.width);
    }
    projectHeader.easyAssist = 0;
    editorControlList = nullptr;
    freeControlList(list);
}

// The element pages' own toggles, typed from their documentation: toggle,
// caption label, created row (the label 2 px lower), the y the placement pass
// moves both to (0: the free object's pages place them), the off and on
// captions, the undo code and the record field it saves; as created, captioned,
// placed and recorded. What the toggle stores is run through its command in
// commands_toggles_test.
TEST(ControlTables, ElementToggles) {
    struct Expected {
        uint32_t id, label;
        int row, y, offText, onText, undo;
        UndoSource record;
        int offset, width;
    };
    using U = UndoSource;
    const Expected kRows[] = {
        {518, 1521, 5, 225, 84, 83, 71, U::Point, 29, 1},   {549, 1541, 6, 253, 84, 83, 69, U::Point, 2, 2},
        {638, 0, 3, 169, 305, 305, 119, U::Point, 912, 2},  {647, 1630, 7, 281, 1011, 1012, 123, U::Point, 21, 1},
        {644, 1628, 8, 309, 84, 83, 124, U::Point, 0, 2},   {897, 1901, 7, 0, 1013, 1014, 177, U::FreeObject, 1, 1},
        {899, 1902, 8, 0, 84, 83, 168, U::FreeObject, 850, 2},
    };
    EXPECT_EQ(std::size(kRows), size_t(kElementToggleCount));
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(c.shape, Shape::Toggle);
        EXPECT_EQ(std::vector<int>({c.y.row, c.y.offset}), std::vector<int>({e.row, 0}));
        if (e.label) {
            const Row& label = tables.created.at(e.label);
            EXPECT_EQ(std::vector<int>({int(label.shape), label.y.row, label.y.offset}),
                      std::vector<int>({int(Shape::Label), e.row, 2}));
        }
        ASSERT_TRUE(tables.captions.count(e.id));
        const CaptionRow& caption = *tables.captions.at(e.id);
        EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text, caption.onText}),
                  std::vector<int>({int(CaptionSkin::Toggle), e.offText, e.onText}));
        tables.expectPlaced(e.id, e.label, e.y);
        expectUndoSavesField(e.undo, e.record, e.offset, e.width);
    }
}

// The element pages' and Easy Assist's choices with commands of their own, typed
// from their documentation: choice, caption label, created row (Easy Assist's on
// its easy rows, the label 2 px lower), width, the y the placement pass moves
// both to (0: the free object's pages place them), the entries' text and count,
// the undo code and the record field it saves; as created, captioned, placed
// and recorded. What each command stores is run in commands_choice_test.
TEST(ControlTables, ElementChoices) {
    struct Expected {
        uint32_t id, label;
        bool easyRow;
        int row, width, y, text, entries, undo;
        UndoSource record;
        int offset, bytes;
    };
    using U = UndoSource;
    const Expected kRows[] = {
        {520, 1520, false, 0, 215, 85, 186, 3, 68, U::Point, 28, 1},
        {615, 1610, false, 0, 215, 85, 302, 5, 117, U::Point, 890, 2},
        {645, 0, false, 4, 215, 197, 1006, 4, 120, U::Point, 22, 1},
        {648, 1631, false, 5, 215, 225, 1017, 3, 121, U::Point, 13, 1},
        {944, 1944, false, 0, 215, 0, 217, 4, 0, U::Point, 0, 0},
        {900, 1930, false, 1, 187, 0, 194, 1, 0, U::Point, 0, 0},
        {5202, 0, true, 9, 215, 291, 1006, 4, 52, U::StageStart, 22, 1},
        {5204, 6200, true, 11, 215, 347, 1017, 3, 54, U::StageStart, 13, 1},
    };
    EXPECT_EQ(std::size(kRows), size_t(kElementChoiceCount));
    const Singles tables;
    const main_controls::YAnchor rows[] = {main_controls::YAnchor::Row, main_controls::YAnchor::EasyRow};
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.y.anchor), c.y.row, c.y.offset, c.w, c.entries}),
                  std::vector<int>({int(Shape::Choice), int(rows[e.easyRow]), e.row, 0, e.width, e.entries}));
        if (e.label) {
            const Row& label = tables.created.at(e.label);
            EXPECT_EQ(std::vector<int>({int(label.shape), int(label.y.anchor), label.y.row, label.y.offset}),
                      std::vector<int>({int(Shape::Label), int(rows[e.easyRow]), e.row, 2}));
        }
        ASSERT_TRUE(tables.captions.count(e.id));
        const CaptionRow& caption = *tables.captions.at(e.id);
        EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text, caption.entries}),
                  std::vector<int>({int(CaptionSkin::Choice), e.text, e.entries}));
        tables.expectPlaced(e.id, e.label, e.y);
        if (e.undo) expectUndoSavesField(e.undo, e.record, e.offset, e.bytes);
    }
}

// The Route tab's, the camera mode's and the Optical FX choices with commands of
// their own, typed from their documentation: choice, caption label and its
// text, created row (the camera mode: y below the side panel's top), x and
// width, the y the placement pass moves both to, the entries' text and count,
// the side-panel group that shows it, the undo code and the header field it
// saves (-1: the waypoint's or its line slot's); as created, captioned,
// placed, grouped, recorded and given a command. What each command stores is
// run in commands_choice_test.
TEST(ControlTables, SceneChoices) {
    struct Expected {
        uint32_t id, label;
        int caption, row, x, width, y, text, entries;
        PanelGroup group;
        int undo, offset, bytes;
    };
    using G = PanelGroup;
    const Expected kRows[] = {
        {7000, 7100, 991, 0, 120, 157, 85, 992, 200, G::TravelSection, 0, -1, 0},
        {750, 0, 0, 24, 104, 230, 24, 417, 6, G::Count, 0, 152, 1},
        {2500, 3500, 142, 0, 120, 215, 85, 143, 3, G::LineArt, 24, -1, 0},
        {2504, 3504, 148, 9, 120, 215, 337, 262, 5, G::LineArt, 27, -1, 0},
        {2603, 3601, 153, 1, 120, 215, 113, 154, 3, G::LineArt, 0, -1, 0},
        {2606, 3602, 0, 3, 120, 215, 169, 156, 5, G::LineBody, 0, -1, 0},
        {2607, 3603, 0, 3, 120, 215, 169, 160, 22, G::LineBody, 0, -1, 0},
        {2608, 3604, 146, 4, 120, 215, 197, 147, 33, G::LineBody, 0, -1, 0},
        {2609, 3605, 151, 5, 120, 215, 225, 152, 3, G::LineBody, 0, -1, 0},
        {682, 1678, 384, 0, 120, 215, 85, 385, 3, G::OrientationGuide, 297, 3720, 2},
        {860, 1860, 391, 6, 120, 215, 253, 392, 16, G::OrientationGuide, 302, 3732, 2},
        {861, 1861, 393, 7, 120, 215, 281, 394, 3, G::OrientationGuide, 319, 3734, 2},
        {8000, 8100, 398, 0, 120, 215, 85, 399, 4, G::ElevationProfile, 303, 2450, 2},
        {8043, 8143, 698, 15, 120, 215, 505, 699, 3, G::ElevationProfile, 315, 2485, 1},
        {696, 1688, 353, 0, 120, 215, 85, 354, 3, G::Ocean, 277, 2411, 1},
        {697, 1689, 352, 4, 120, 215, 197, 152, 3, G::Ocean, 294, 3686, 2},
        {699, 1690, 369, 0, 120, 215, 85, 370, 3, G::Cloud, 281, 3866, 2},
    };
    EXPECT_EQ(std::size(kRows), size_t(kSceneChoiceCount));
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const int i = sceneChoiceIndex(e.id);
        ASSERT_GE(i, 0);
        EXPECT_EQ(std::vector<int>({kSceneChoices[i].label, kSceneChoices[i].caption}), std::vector<int>({int(e.label), e.caption}));
        const Row& c = tables.created.at(e.id);
        const main_controls::YAnchor anchor = e.label ? main_controls::YAnchor::Row : main_controls::YAnchor::Side;
        const int createdY = e.label ? c.y.row : c.y.offset;
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.y.anchor), createdY, c.x.offset, c.w, c.entries}),
                  std::vector<int>({int(Shape::Choice), int(anchor), e.row, e.x, e.width, e.entries}));
        if (e.label) {
            const Row& label = tables.created.at(e.label);
            EXPECT_EQ(std::vector<int>({int(label.shape), label.y.row, label.y.offset}),
                      std::vector<int>({int(Shape::Label), e.row, 0}));
            EXPECT_EQ(tables.placeOf(e.label), std::vector<int>({0, e.y}));
        }
        EXPECT_EQ(tables.placeOf(e.id), std::vector<int>({e.x, e.y}));
        ASSERT_TRUE(tables.captions.count(e.id));
        const CaptionRow& caption = *tables.captions.at(e.id);
        const int captionEntries = e.id == kRouteStageChoice ? 1 : e.entries;   // rebuilt from the route's stages
        EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text, caption.entries}),
                  std::vector<int>({int(CaptionSkin::Choice), e.text, captionEntries}));
        if (e.group != G::Count) {
            EXPECT_TRUE(groupHolds(panelGroupRow(e.group), e.id));
        }
        EXPECT_NE(findCommand(kControlChoiceButton, e.id), nullptr);
        EXPECT_EQ(std::vector<int>({kSceneChoices[i].undo, kSceneChoices[i].offset}), std::vector<int>({e.undo, e.offset}));
        if (e.offset >= 0 && e.undo) expectUndoSavesHeaderField(e.undo, e.offset, e.bytes);
    }
    // The line status's code saves the waypoint's status word; the line style's keeps no step.
    expectUndoSavesField(24, UndoSource::Point, 14, 2);
    EXPECT_EQ(findUndoCode(27), nullptr);
}

// The route line's picture choice of the 36 transport pictures, typed from its
// documentation: created on its row at x 120 with its caption label "Line
// shape", both moved to y 113, shown with the route line's page and given its
// command.
TEST(ControlTables, PictureChoices) {
    struct Expected {
        uint32_t id, label;
        int caption, row, x, y;
        PanelGroup group;
    };
    const Expected kRows[] = {{2510, 3507, 999, 1, 120, 113, PanelGroup::RouteLine}};
    EXPECT_EQ(std::size(kRows), std::size(kPictureChoices));
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const int i = pictureChoiceIndex(e.id);
        ASSERT_GE(i, 0);
        EXPECT_EQ(std::vector<int>({kPictureChoices[i].label, kPictureChoices[i].caption}), std::vector<int>({int(e.label), e.caption}));
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.y.anchor), c.y.row, c.y.offset, c.x.offset}),
                  std::vector<int>({int(Shape::PictureChoice), int(main_controls::YAnchor::Row), e.row, 0, e.x}));
        const Row& label = tables.created.at(e.label);
        EXPECT_EQ(std::vector<int>({int(label.shape), label.y.row, label.y.offset}), std::vector<int>({int(Shape::Label), e.row, 0}));
        EXPECT_EQ(tables.placeOf(e.id), std::vector<int>({e.x, e.y}));
        EXPECT_EQ(tables.placeOf(e.label), std::vector<int>({0, e.y}));
        EXPECT_TRUE(groupHolds(panelGroupRow(e.group), e.id));
        EXPECT_NE(findCommand(kControlChoiceButton, e.id), nullptr);
    }
}

// The tooltips the program sets from the written list, by control.
std::map<uint32_t, int> writtenTooltips() {
    std::map<uint32_t, int> tooltips;
    for (int32_t i = 0; i < main_controls::kMainTooltipCount; ++i)
        tooltips[main_controls::kMainTooltips[i].id] = main_controls::kMainTooltips[i].text;
    return tooltips;
}
// ... and from the page controls' rows.
std::map<uint32_t, int> pageTooltips() {
    std::map<uint32_t, int> tooltips = writtenTooltips();
    for (const PageControlDef& d : kPageControls)
        if (d.tooltip) tooltips[d.id] = d.tooltip;
    return tooltips;
}

// The page controls' rows typed in ControlTables.PageButtons and ControlTables.PageRadios.
constexpr size_t kPageButtonsTypedApart = 15;
constexpr size_t kPageRadiosTypedApart = 8;

// The controls of the pages made of their own controls, typed from their
// documentation: the Tools pages, the font styles, the key editor's page radios,
// "Align camera", the Route tab's stage and waypoint buttons and the stage's
// name, the free texts' kind and list choices and buttons, the free object's name, and Easy Assist's stage panel's stage,
// waypoint and font buttons (on its easy rows). Each as created (shape, row, x, size, entries or first
// value), captioned (a choice's entries, a button's caption, a toggle's off and
// on captions), with its caption label and text, placed (y 0: the camera-mode
// groups place it), in its side-panel group, and a push button listed with its
// command; the Tools pages' choices and toggles are read by their page's button.
// The icon buttons' icons and the tooltips as the program sets them.
TEST(ControlTables, PageControls) {
    struct Expected {
        uint32_t id, label;
        int caption;
        Shape shape;
        int row, x, w, h, text, onText, entries, initial, y;
        PanelGroup group;
    };
    using G = PanelGroup;
    using S = Shape;
    const Expected kRows[] = {
        {771, 1771, 951, S::Choice, 0, 120, 215, 0, 952, 0, 2, 0, 85, G::InvertRoute},
        {770, 0, 0, S::PushButton, 2, 20, 315, 28, 950, 0, 0, 0, 141, G::InvertRoute},
        {780, 1780, 954, S::Choice, 0, 120, 215, 0, 955, 0, 2, 0, 85, G::CopyRoute},
        {783, 1783, 960, S::Toggle, 1, 120, 215, 0, 84, 83, 0, 1, 113, G::CopyRoute},
        {784, 1784, 961, S::Toggle, 2, 120, 215, 0, 84, 83, 0, 1, 141, G::CopyRoute},
        {785, 1785, 962, S::Toggle, 3, 120, 215, 0, 84, 83, 0, 1, 169, G::CopyRoute},
        {781, 1781, 956, S::Choice, 4, 120, 215, 0, 89, 0, 10, 0, 197, G::CopyRoute},
        {782, 1782, 957, S::Choice, 5, 120, 215, 0, 89, 0, 10, 1, 225, G::CopyRoute},
        {787, 0, 0, S::PushButton, 7, 20, 315, 24, 959, 0, 0, 0, 281, G::CopyRoute},
        {715, 1715, 274, S::Choice, 0, 120, 215, 0, 275, 0, 5, 0, 85, G::FontFile},
        {716, 0, 0, S::PushButton, 1, 20, 155, 24, 291, 0, 0, 0, 113, G::FontFile},
        {717, 0, 0, S::PushButton, 1, 180, 155, 24, 292, 0, 0, 0, 113, G::FontFile},
        {319, 0, 0, S::Radio, 5, 14, 161, 24, 0, 0, 2, 0, 0, G::CameraEditPage},
        {320, 0, 0, S::Radio, 5, 175, 160, 24, 0, 0, 2, 0, 0, G::CameraEditPage},
        {384, 0, 0, S::PushButton, 10, 14, 321, 28, 455, 0, 0, 0, 0, G::AlignCamera},
        {7002, 0, 0, S::IconButton, 0, 279, 0, 0, 0, 0, 0, 0, 85, G::TravelSection},
        {7003, 0, 0, S::IconButton, 0, 307, 0, 0, 0, 0, 0, 0, 85, G::TravelSection},
        {7001, 7101, 215, S::TextField, 1, 128, 207, 14, 0, 0, 30, 0, 120, G::TravelSection},
        {7007, 0, 0, S::IconButton, 3, 14, 0, 0, 0, 0, 0, 0, 169, G::TravelSection},
        {7008, 0, 0, S::IconButton, 3, 42, 0, 0, 0, 0, 0, 0, 169, G::TravelSection},
        {7009, 0, 0, S::IconButton, 3, 70, 0, 0, 0, 0, 0, 0, 169, G::TravelSection},
        {7010, 0, 0, S::CaptionIconButton, 3, 120, 215, 24, 78, 78, 0, 0, 169, G::TravelSection},
        {950, 1950, 213, S::Choice, 0, 120, 215, 0, 214, 0, 2, 0, 85, G::FreeText},
        {952, 0, 0, S::Choice, 1, 120, 215, 0, 194, 0, 1, 0, 113, G::FreeText},
        {953, 0, 0, S::IconButton, 1, 20, 0, 0, 0, 0, 0, 0, 113, G::FreeText},
        {946, 0, 0, S::IconButton, 1, 48, 0, 0, 0, 0, 0, 0, 113, G::FreeText},
        {954, 0, 0, S::IconButton, 1, 76, 0, 0, 0, 0, 0, 0, 113, G::FreeText},
        {956, 0, 0, S::PushButton, 11, 20, 103, 24, 202, 0, 0, 0, 393, G::FreeText},
        {955, 0, 0, S::PushButton, 11, 125, 103, 24, 201, 0, 0, 0, 393, G::FreeText},
        {957, 0, 0, S::PushButton, 11, 230, 103, 24, 204, 0, 0, 0, 393, G::FreeText},
        {943, 1929, 215, S::TextField, 2, 128, 207, 14, 0, 0, 30, 0, 0, G::FreeObject},
        {5011, 0, 0, S::IconButton, 0, 14, 0, 0, 0, 0, 0, 0, 39, G::EasyStage},
        {5001, 0, 0, S::IconButton, 0, 279, 0, 0, 0, 0, 0, 0, 39, G::EasyStage},
        {5002, 0, 0, S::IconButton, 0, 307, 0, 0, 0, 0, 0, 0, 39, G::EasyStage},
        {5007, 0, 0, S::IconButton, 3, 14, 0, 0, 0, 0, 0, 0, 123, G::EasyStage},
        {5008, 0, 0, S::IconButton, 3, 42, 0, 0, 0, 0, 0, 0, 123, G::EasyStage},
        {5009, 0, 0, S::IconButton, 3, 70, 0, 0, 0, 0, 0, 0, 123, G::EasyStage},
        {5616, 0, 0, S::IconButton, 18, 307, 0, 0, 0, 0, 0, 0, 543, G::EasyStage},
    };
    // The icon buttons' icons and places in their runs, and the tooltips.
    struct Icon {
        uint32_t id;
        main_controls::IconSet set;
        int triple, position, tooltip;
    };
    using I = main_controls::IconSet;
    const Icon kIcons[] = {
        {7002, I::Icons28, 24, main_controls::kFirst, 898},   {7003, I::Icons28, 25, main_controls::kLast, 899},
        {7007, I::Command28, 3, main_controls::kFirst, 881},  {7008, I::Command28, 5, main_controls::kMiddle, 883},
        {7009, I::Command28, 4, main_controls::kLast, 897},   {7010, I::Caption28, 0, 0, 882},
        {953, I::Command28, 7, main_controls::kFirst, 871},   {946, I::Command28, 9, main_controls::kMiddle, 872},
        {954, I::Command28, 8, main_controls::kLast, 873},    {5011, I::Command28, 16, main_controls::kSingle, 882},
        {5001, I::Icons28, 24, main_controls::kFirst, 898},   {5002, I::Icons28, 25, main_controls::kLast, 899},
        {5007, I::Command28, 3, main_controls::kFirst, 895},  {5008, I::Command28, 5, main_controls::kMiddle, 896},
        {5009, I::Command28, 4, main_controls::kLast, 897},   {5616, I::Command28, 12, main_controls::kSingle, 0},
    };
    EXPECT_EQ(std::size(kRows) + kPageButtonsTypedApart + kPageRadiosTypedApart, size_t(kPageControlCount));
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const int i = pageControlIndex(e.id);
        ASSERT_GE(i, 0);
        EXPECT_EQ(std::vector<int>({kPageControls[i].label, kPageControls[i].caption}), std::vector<int>({int(e.label), e.caption}));
        const Row& c = tables.created.at(e.id);
        const main_controls::YAnchor rows = e.group == G::EasyStage ? main_controls::YAnchor::EasyRow : main_controls::YAnchor::Row;
        EXPECT_EQ(c.y.anchor, rows);
        const bool radio = e.shape == S::Radio, field = e.shape == S::TextField;
        const bool sized = e.shape == S::PushButton || e.shape == S::CaptionIconButton || radio || field;
        EXPECT_EQ(std::vector<int>({int(c.shape), c.y.row, c.y.offset, c.x.offset, c.w, c.h}),
                  std::vector<int>({int(e.shape), e.row, radio ? 4 : field ? 7 : 0, e.x, sized ? e.w : c.w,
                                    e.h ? e.h : c.h}));
        if (e.shape == S::Choice) {
            EXPECT_EQ(std::vector<int>({c.entries, c.value}), std::vector<int>({e.entries, e.initial}));
        } else if (e.shape == S::Toggle) {
            EXPECT_EQ(std::vector<int>({c.captionOff, c.captionOn, c.value}), std::vector<int>({e.text, e.onText, e.initial}));
        } else if (radio) {
            EXPECT_EQ(std::vector<int>({c.index, c.entries}), std::vector<int>({e.id == 320 ? 1 : 0, e.entries}));
        } else if (field) {
            EXPECT_EQ(c.entries, e.entries);
        } else if (e.shape == S::CaptionIconButton) {
            EXPECT_EQ(std::vector<int>({c.captionOff, c.captionOn}), std::vector<int>({e.text, e.onText}));
        }
        if (e.shape == S::Choice || e.shape == S::PushButton) {
            ASSERT_TRUE(tables.captions.count(e.id));
            const CaptionRow& caption = *tables.captions.at(e.id);
            const CaptionSkin skin = e.shape == S::Choice ? CaptionSkin::Choice : CaptionSkin::Button;
            EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text, caption.entries}),
                      std::vector<int>({int(skin), e.text, e.shape == S::Choice ? e.entries : 0}));
        }
        if (e.label) {
            // The free object's name has its caption 2 px below its row (its pages place both).
            const int labelDrop = e.id == 943 ? 2 : 0;
            const Row& label = tables.created.at(e.label);
            EXPECT_EQ(std::vector<int>({int(label.shape), label.y.row, label.y.offset}),
                      std::vector<int>({int(Shape::Label), e.row, labelDrop}));
            EXPECT_EQ(tables.placeOf(e.label),
                      e.y ? std::vector<int>({0, e.y - (field ? 7 : 0)}) : std::vector<int>{});   // the caption on the row
        }
        EXPECT_EQ(tables.placeOf(e.id), e.y ? std::vector<int>({e.x, e.y}) : std::vector<int>{});
        EXPECT_TRUE(groupHolds(panelGroupRow(e.group), e.id));
        if (isPushShape(e.shape)) expectListedPushButtonWithCommand(e.id);
        if (radio) {
            EXPECT_NE(findCommand(kControlRadioButton, e.id), nullptr);
        }
    }
    std::map<uint32_t, int> tooltips = pageTooltips();
    for (const Icon& e : kIcons) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.icon.set), c.icon.triple, c.position}),
                  std::vector<int>({int(e.set), e.triple, e.position}));
        EXPECT_EQ(tooltips[e.id], e.tooltip);
    }
    // Each group of page controls alone shows its registered controls and nothing else.
    for (PanelGroup g : {G::InvertRoute, G::CopyRoute, G::FontFile, G::CameraEditPage, G::AlignCamera}) {
        const PanelGroupRow& group = panelGroupRow(g);
        for (int32_t r = 0; r < group.runCount; ++r)
            for (uint32_t id = group.runs[r].first; id <= group.runs[r].last; ++id) {
                EXPECT_GE(pageControlIndex(id), 0) << group.name << " " << id;
            }
    }
}

// The radio pairs of the side-panel pages, typed from their documentation: the
// Route tab's line mode ("Expert mode", the pair's first, and "Smart mode",
// checked at creation) and the line body's objects ("Object 1" checked, "Object
// 2", in the small radios' skin), the key editor's two pages, the Camera tab's
// settings or fly-in and fly-out pages and its sun time from the start or the
// arrival (shown by its painter, in no group): created x, row and
// how far below it, size, index in the pair and checked state, caption skin and
// text, where the placement pass puts it (0: the camera-mode groups) and the
// side-panel groups that show it; as created, captioned, placed, shown by those
// groups and no other, and each with its command. What the commands store is run
// in commands_radio_test.
TEST(ControlTables, PageRadios) {
    using G = PanelGroup;
    using C = CaptionSkin;
    struct Expected {
        uint32_t id;
        int x, row, drop, w, h, index, checked;
        C skin;
        int caption, placeY;
        std::vector<G> groups;
    };
    const Expected kRows[] = {
        {2509, 175, -1, 4, 160, 24, 0, 0, C::RadioButton, 171, 61, {G::RouteLine, G::LineArt}},
        {2508, 14, -1, 4, 161, 24, 1, 1, C::RadioButton, 170, 61, {G::RouteLine, G::LineArt}},
        {2604, 20, 2, 2, 73, 26, 0, 1, C::SmallRadio, 164, 143, {G::LineBody}},
        {2605, 93, 2, 2, 73, 26, 1, 0, C::SmallRadio, 165, 143, {G::LineBody}},
        {319, 14, 5, 4, 161, 24, 0, 0, C::RadioButton, 178, 0, {G::CameraEditPage}},
        {320, 175, 5, 4, 160, 24, 1, 0, C::RadioButton, 180, 0, {G::CameraEditPage}},
        {378, 14, 0, 4, 161, 24, 0, 0, C::RadioButton, 442, 0, {}},
        {379, 175, 0, 4, 160, 24, 1, 0, C::RadioButton, 443, 0, {}},
        {361, 14, 5, 4, 161, 24, 0, 0, C::RadioButton, 437, 0, {}},
        {362, 175, 5, 4, 160, 24, 1, 0, C::RadioButton, 438, 0, {}},
    };
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        EXPECT_GE(pageControlIndex(e.id), 0);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.row, c.y.offset, c.w,
                                    c.h, c.index, c.entries, c.value}),
                  std::vector<int>({int(Shape::Radio), int(main_controls::XAnchor::Side), e.x,
                                    int(main_controls::YAnchor::Row), e.row, e.drop, e.w, e.h, e.index, 2, e.checked}));
        ASSERT_TRUE(tables.captions.count(e.id));
        const CaptionRow& caption = *tables.captions.at(e.id);
        EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text}), std::vector<int>({int(e.skin), e.caption}));
        EXPECT_EQ(tables.placeOf(e.id), e.placeY ? std::vector<int>({e.x, e.placeY}) : std::vector<int>{});
        for (int g = 0; g < kPanelGroupCount; ++g) {
            const bool shown = std::find(e.groups.begin(), e.groups.end(), G(g)) != e.groups.end();
            EXPECT_EQ(groupHolds(panelGroupRow(G(g)), e.id), shown) << panelGroupRow(G(g)).name;
        }
        EXPECT_NE(findCommand(kControlRadioButton, e.id), nullptr);
    }
}

// The page buttons of the object pages, the drop page's delete button, the
// side panel's waypoint buttons, the Camera tab's "Set time" and sun positioning check box, the stopover
// text's switch and the Route tab's GPS track button, typed from their
// documentation: control, shape,
// created row (Easy Assist's head object button on its easy row 8) and how far
// below it, x and size, caption, the caption icon buttons' icon and their icon
// set in the skin image (captioned again with the language), tooltip, where the
// placement pass puts it (0: its page or the camera-mode groups place it) and
// the side-panel group that shows it (Count: its page's painter shows it); as
// created, captioned, tooltipped, placed, grouped, and listed as a push button
// with a command.
TEST(ControlTables, PageButtons) {
    using G = PanelGroup;
    using S = Shape;
    struct Expected {
        uint32_t id;
        Shape shape;
        int row, drop, x, w, h, text, icon, skinX, skinY, tooltip, y;
        PanelGroup group;
    };
    const Expected kRows[] = {
        {521, S::CaptionIconButton, 2, 0, 120, 215, 24, 187, 1, 463, 801, 0, 141, G::StopoverObject},
        {616, S::CaptionIconButton, 2, 0, 120, 215, 24, 187, 1, 463, 372, 0, 141, G::HeadObject},
        {5201, S::CaptionIconButton, 8, 0, 120, 215, 24, 1005, 1, 463, 372, 0, 263, G::EasyStage},
        {901, S::CaptionIconButton, 4, 0, 120, 215, 24, 192, 2, 550, 240, 868, 0, G::FreeObject},
        {903, S::CaptionIconButton, 5, 0, 120, 215, 24, 193, 3, 550, 273, 870, 0, G::FreeObject},
        {902, S::CaptionIconButton, 6, 0, 120, 215, 24, 191, 4, 550, 306, 869, 0, G::FreeObject},
        {926, S::PushButton, 11, 0, 20, 103, 24, 202, 0, 0, 0, 0, 0, G::FreeObject},
        {925, S::PushButton, 11, 0, 125, 103, 24, 201, 0, 0, 0, 0, 0, G::FreeObject},
        {927, S::PushButton, 11, 0, 230, 103, 24, 204, 0, 0, 0, 0, 0, G::FreeObject},
        {399, S::PushButton, 0, 10, 14, 321, 24, 111, 0, 0, 0, 0, 95, G::Count},
        {398, S::PushButton, 2, 0, 14, 321, 24, 115, 0, 0, 0, 0, 141, G::Count},
        {377, S::PushButton, 9, 0, 14, 321, 24, 439, 0, 0, 0, 0, 0, G::Count},
        {360, S::CheckBox, 9, 5, 14, 0, 0, 0, 0, 0, 0, 0, 0, G::Count},
        {3713, S::IconButton, -3, 10, 307, 28, 24, 0, 29, 0, 0, 0, 0, G::FreeObjectDrop},
        {550, S::CheckBox, -1, 5, 14, 0, 0, 0, 0, 0, 0, 0, 62, G::StopoverText},
        {7010, S::CaptionIconButton, 3, 0, 120, 215, 24, 78, 0, 550, 867, 882, 169, G::TravelSection},
    };
    EXPECT_EQ(std::size(kRows), kPageButtonsTypedApart + 1);   // 7010 is typed in PageControls too, here for its caption row
    installShellCommands();
    const Singles tables;
    std::map<uint32_t, int> tooltips = pageTooltips();
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        ASSERT_GE(pageControlIndex(e.id), 0);
        const Row& c = tables.created.at(e.id);
        const main_controls::YAnchor rows = e.group == G::EasyStage ? main_controls::YAnchor::EasyRow : main_controls::YAnchor::Row;
        const bool sized = e.shape == S::PushButton || e.shape == S::CaptionIconButton;
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.y.anchor), c.y.row, c.y.offset, c.x.offset, c.w, c.h}),
                  std::vector<int>({int(e.shape), int(rows), e.row, e.drop, e.x, sized ? e.w : c.w, sized ? e.h : c.h}));
        EXPECT_EQ(tables.captions.count(e.id), size_t(e.text != 0));
        if (e.shape == S::IconButton) {
            EXPECT_EQ(std::vector<int>({int(c.icon.set), c.icon.triple, c.position}),
                      std::vector<int>({int(main_controls::IconSet::Icons28), e.icon, main_controls::kSingle}));
        }
        if (e.text == 0) {
            // no caption
        } else if (e.shape == S::CaptionIconButton) {
            const CaptionRow& caption = *tables.captions.at(e.id);
            EXPECT_EQ(std::vector<int>({c.captionOff, c.captionOn, int(c.icon.set), c.icon.triple}),
                      std::vector<int>({e.text, e.text, int(main_controls::IconSet::Caption28), e.icon}));
            EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text, caption.icons[0].x, caption.icons[0].y}),
                      std::vector<int>({int(CaptionSkin::IconCaption), e.text, e.skinX, e.skinY}));
        } else {
            const CaptionRow& caption = *tables.captions.at(e.id);
            EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text}), std::vector<int>({int(CaptionSkin::Button), e.text}));
        }
        EXPECT_EQ(tooltips.count(e.id) ? tooltips[e.id] : 0, e.tooltip);
        EXPECT_EQ(tables.placeOf(e.id), e.y ? std::vector<int>({e.x, e.y}) : std::vector<int>{});
        if (e.group != G::Count) {
            EXPECT_TRUE(groupHolds(panelGroupRow(e.group), e.id));
        }
        for (int g = 0; g < kPanelGroupCount && e.group == G::Count; ++g)
            EXPECT_FALSE(groupHolds(panelGroupRow(PanelGroup(g)), e.id)) << panelGroupRow(PanelGroup(g)).name;
        if (e.shape == S::CheckBox) {
            EXPECT_NE(findCommand(kControlToggle, e.id), nullptr);
        } else {
            expectListedPushButtonWithCommand(e.id);
        }
    }
}

// The element kinds' sub-page radios, typed from their documentation: per kind
// the four radios (Position, View, Fade, Effects), their side-panel row, the y
// the placement pass moves them to (0: the free object's pages move them), the
// header word of the kind's sub-page and the side-panel groups that show them;
// each created 79 x 24 at x 20, 99, 178, 257 two pixels below its row as member
// i of a group of four, captioned 178, 180, 181 and 182, placed, grouped, and
// its command storing i in the kind's word.
TEST(ControlTables, SubPageRadios) {
    using G = PanelGroup;
    struct Expected {
        uint32_t ids[4];
        int row, y, offset;
        std::vector<PanelGroup> groups;
    };
    const Expected kKinds[] = {
        {{545, 546, 547, 519}, 4, 337, 164, {G::StopoverObject}},
        {{639, 640, 641, 588}, 5, 393, 166, {G::HeadObject}},
        {{583, 584, 585, 587}, 4, 309, 162, {G::StopoverText}},
        {{929, 930, 931, 898}, 7, 0, 168, {G::FreeObject, G::FreeObjectDrop}},
        {{980, 981, 982, 3099}, 7, 449, 170, {G::FreeText}},
    };
    EXPECT_EQ(std::size(kKinds), size_t(kSubPageRadioKinds));
    const int kX[4] = {20, 99, 178, 257}, kCaptions[4] = {178, 180, 181, 182};
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kKinds)
        for (int i = 0; i < 4; ++i) {
            const uint32_t id = e.ids[i];
            SCOPED_TRACE(id);
            const Row& c = tables.created.at(id);
            EXPECT_EQ(std::vector<int>({int(c.shape), int(c.y.anchor), c.y.row, c.y.offset, c.x.offset, c.w, c.h, c.index, c.entries}),
                      std::vector<int>({int(Shape::Radio), int(main_controls::YAnchor::Row), e.row, 2, kX[i], 79, 24, i, 4}));
            ASSERT_TRUE(tables.captions.count(id));
            EXPECT_EQ(std::vector<int>({int(tables.captions.at(id)->skin), tables.captions.at(id)->text}),
                      std::vector<int>({int(CaptionSkin::RadioButton), kCaptions[i]}));
            EXPECT_EQ(tables.placeOf(id), e.y ? std::vector<int>({kX[i], e.y}) : std::vector<int>{});
            for (PanelGroup g : e.groups) EXPECT_TRUE(groupHolds(panelGroupRow(g), id)) << panelGroupRow(g).name;
            int16_t page = -1;
            std::memcpy(reinterpret_cast<uint8_t*>(&projectHeader) + e.offset, &page, 2);
            const CommandRow* command = findCommand(kControlRadioButton, id);
            ASSERT_NE(command, nullptr);
            command->run(id, -1);
            std::memcpy(&page, reinterpret_cast<const uint8_t*>(&projectHeader) + e.offset, 2);
            EXPECT_EQ(page, i);
        }
}

// The element kinds' sub-page choices, typed from their documentation: the View
// sub-page's choice (UI text 85, four entries), the fade-in and fade-out
// choices (UI text 226: eleven entries, the head object's first four), the
// effect choice (964, six entries) and the effect switches of each effect
// block (507 "Off|On", the scale mode 973; two entries each); as created and
// as their caption rows render them.
TEST(ControlTables, SubPageChoiceCaptions) {
    struct Kind {
        uint32_t view, fadeIn, fadeOut;
        int fadeEntries;
        uint32_t effects;
    };
    const Kind kKinds[] = {
        {548, 800, 804, 11, 3200}, {643, 850, 854, 4, 3400}, {586, 554, 558, 11, 3300},
        {945, 932, 936, 11, 3000}, {947, 948, 949, 11, 3100},
    };
    struct Switch {
        uint32_t offset;
        int text;
    };
    const Switch kSwitches[] = {{1, 507}, {5, 507}, {9, 507}, {20, 507}, {30, 507}, {37, 973}, {40, 507}};
    const Singles tables;
    auto expectChoice = [&tables](uint32_t id, int text, int entries) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(tables.captions.count(id));
        const CaptionRow& c = *tables.captions.at(id);
        EXPECT_EQ(std::vector<int>({int(c.skin), c.text, c.entries}), std::vector<int>({int(CaptionSkin::Choice), text, entries}));
        const Row& row = tables.created.at(id);
        EXPECT_EQ(std::vector<int>({int(row.shape), row.entries}), std::vector<int>({int(Shape::Choice), entries}));
    };
    for (const Kind& k : kKinds) {
        expectChoice(k.view, 85, 4);
        expectChoice(k.fadeIn, 226, k.fadeEntries);
        expectChoice(k.fadeOut, 226, k.fadeEntries);
        expectChoice(k.effects, 964, 6);
        for (const Switch& w : kSwitches) expectChoice(k.effects + w.offset, w.text, 2);
    }
}

// The colour buttons outside the text blocks, typed from their documentation:
// button, caption label, created row (Easy Assist's on its easy rows), x and
// width, caption, where the placement pass puts the button and its label (0:
// the catalogue's drop page places them), and the undo code with the header
// colour word it saves (the line slots' colours: their slot, the drop page's
// colour: its own command); each as created, captioned, placed and listed as
// a push button with a command.
TEST(ControlTables, ColourButtons) {
    struct Expected {
        uint32_t id, label;
        bool easyRow;
        int row, labelDrop, x, width, caption;
        bool captionRow;
        int y, undo, offset;
    };
    const Expected kRows[] = {
        {365, 1356, false, 7, 0, 120, 215, 267, true, 281, 36, 136},
        {661, 1661, false, 0, 0, 120, 215, 267, true, 85, 265, 124},
        {662, 1662, false, 1, 0, 120, 215, 267, true, 113, 266, 128},
        {2502, 3502, false, 11, 0, 120, 215, 267, true, 393, 25, -1},
        {2503, 3503, false, 12, 0, 120, 215, 267, true, 421, 26, -1},
        {3711, 3723, false, 5, 2, 120, 215, 267, false, 0, 0, -1},
        {5102, 6101, true, 6, 2, 120, 106, 1002, true, 207, 58, -1},
        {5103, 0, true, 6, 2, 229, 106, 1003, true, 207, 59, -1},
        {8001, 8101, false, 1, 0, 120, 215, 267, true, 113, 304, 2472},
        {8002, 8102, false, 2, 0, 120, 215, 267, true, 141, 305, 2476},
        {8020, 8120, false, 8, 0, 120, 215, 267, true, 309, 306, 2460},
        {8021, 8121, false, 9, 0, 120, 215, 267, true, 337, 307, 2464},
        {8022, 8122, false, 10, 0, 120, 215, 267, true, 365, 308, 2468},
        {8044, 8144, false, 16, 0, 120, 215, 267, true, 533, 309, 2452},
        {8045, 8145, false, 17, 0, 120, 215, 267, true, 561, 310, 2456},
    };
    EXPECT_EQ(std::size(kRows), size_t(kColourButtonCount));
    installShellCommands();
    const Singles tables;
    const main_controls::YAnchor rows[] = {main_controls::YAnchor::Row, main_controls::YAnchor::EasyRow};
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.y.anchor), c.y.row, c.y.offset, c.x.offset, c.w, c.captionOff}),
                  std::vector<int>({int(Shape::ColourButton), int(rows[e.easyRow]), e.row, 0, e.x, e.width, e.caption}));
        if (e.label) {
            const Row& label = tables.created.at(e.label);
            EXPECT_EQ(std::vector<int>({int(label.shape), int(label.y.anchor), label.y.row, label.y.offset}),
                      std::vector<int>({int(Shape::Label), int(rows[e.easyRow]), e.row, e.labelDrop}));
            EXPECT_EQ(tables.placeOf(e.label), e.y ? std::vector<int>({0, e.y + e.labelDrop}) : std::vector<int>{});
        }
        EXPECT_EQ(tables.placeOf(e.id), e.y ? std::vector<int>({e.x, e.y}) : std::vector<int>{});
        ASSERT_EQ(tables.captions.count(e.id), size_t(e.captionRow));
        if (e.captionRow) {
            EXPECT_EQ(std::vector<int>({int(tables.captions.at(e.id)->skin), tables.captions.at(e.id)->text}),
                      std::vector<int>({int(CaptionSkin::ColourButton), e.caption}));
        }
        expectListedPushButtonWithCommand(e.id);
        if (e.offset >= 0) expectUndoSavesHeaderField(e.undo, e.offset, 4);
        const ColourButtonDef& d = kColourButtons[colourButtonIndex(e.id)];
        EXPECT_EQ(d.undo, e.undo);
    }
}

// The bottom toolbar's buttons, typed from their documentation: button, x from
// the bar's left or back from its right end, its place in its run of buttons,
// its icon, height and tooltip; as created, placed, shown at start-up with its
// tooltip, and listed as a push button with a command.
TEST(ControlTables, ToolbarButtons) {
    struct Expected {
        uint32_t id;
        bool right;
        int x, run, icon, height, tooltip;
    };
    const Expected kRows[] = {
        {450, false, 20, 1, 0, 33, 833},  {451, false, 56, 2, 1, 33, 834},  {452, false, 92, 2, 2, 33, 835},
        {453, false, 128, 4, 3, 33, 836}, {458, false, 182, 2, 4, 33, 842}, {460, false, 236, 8, 5, 33, 844},
        {464, false, 290, 8, 6, 32, 878}, {461, true, 211, 8, 7, 33, 845},  {462, true, 122, 1, 8, 33, 847},
        {456, true, 86, 2, 9, 33, 840},   {457, true, 50, 4, 10, 33, 841},
    };
    EXPECT_EQ(std::size(kRows), size_t(kToolbarButtonCount));
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        using XA = main_controls::XAnchor;
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, c.position, c.icon.triple, c.w, c.h}),
                  std::vector<int>({int(Shape::ToolbarButton), int(e.right ? XA::Right : XA::Left), e.right ? -e.x : e.x,
                                    e.run, e.icon, 36, e.height}));
        EXPECT_EQ(tables.placeOf(e.id), std::vector<int>({e.x, 0}));
        const ToolbarButtonDef& d = kToolbarButtons[toolbarButtonIndex(e.id)];
        EXPECT_EQ(std::vector<int>({d.fromRight, d.tooltip}), std::vector<int>({e.right, e.tooltip}));
        expectListedPushButtonWithCommand(e.id);
    }
}

// The view area's icon buttons, typed from their documentation: button, x from
// the window's left edge or back from its right, y below the view's top, its
// place in its run of buttons, its icon and tooltip, and where the placement
// pass puts it (the route's removal from the timeline's corner, the others stay
// where they are made), the free object's drop page's three among them; as
// created, tooltipped, placed, and listed as a push button with a command.
TEST(ControlTables, ViewAreaButtons) {
    using I = main_controls::IconSet;
    struct Expected {
        uint32_t id;
        bool right;
        int x, y, run;
        I set;
        int icon, tooltip;
        bool placed;
    };
    const Expected kRows[] = {
        {204, false, 10, 18, 1, I::Icons28, 16, 819, false},   {205, false, 38, 18, 2, I::Icons28, 18, 823, false},
        {206, false, 66, 18, 2, I::Icons28, 14, 821, false},   {207, false, 94, 18, 2, I::Icons28, 15, 822, false},
        {208, false, 122, 18, 2, I::Icons28, 19, 824, false},  {209, false, 150, 18, 4, I::Icons28, 17, 820, false},
        {220, false, 140, 18, 1, I::Command28, 14, 799, false}, {233, false, 168, 18, 2, I::Icons28, 23, 800, false},
        {234, false, 196, 18, 4, I::Command28, 15, 801, false}, {236, false, 184, 44, 8, I::Command28, 11, 802, false},
        {391, true, 582, 166, 8, I::Icons28, 1, 890, false},   {390, false, 10, 166, 8, I::Icons28, 30, 879, false},
        {392, false, 80, 166, 8, I::Icons28, 39, 887, false},  {393, false, 122, 166, 1, I::Icons28, 36, 888, false},
        {394, false, 150, 166, 4, I::Icons28, 37, 889, false}, {395, false, 192, 166, 1, I::Command28, 0, 791, false},
        {396, false, 220, 166, 4, I::Command28, 1, 792, false}, {157, false, 277, 24, 8, I::Icons28, 30, 879, false},
        {152, false, 212, 72, 8, I::Command28, 6, 798, true},
        {3706, true, 697, 24, 1, I::Command28, 2, 900, false}, {3712, true, 663, 24, 1, I::Icons28, 27, 901, false},
        {3714, true, 607, 24, 4, I::Icons28, 29, 902, false},
    };
    EXPECT_EQ(std::size(kRows), size_t(kViewButtonCount));
    installShellCommands();
    const Singles tables;
    const std::map<uint32_t, int> tooltips = writtenTooltips();
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        using XA = main_controls::XAnchor;
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.offset, c.position,
                                    int(c.icon.set), c.icon.triple}),
                  std::vector<int>({int(Shape::IconButton), int(e.right ? XA::Right : XA::Left), e.right ? -e.x : e.x,
                                    int(main_controls::YAnchor::View), e.y, e.run, int(e.set), e.icon}));
        EXPECT_EQ(tables.placeOf(e.id), e.placed ? std::vector<int>({e.x, e.y}) : std::vector<int>{});
        EXPECT_EQ(kViewButtons[viewButtonIndex(e.id)].tooltip, e.tooltip);
        EXPECT_FALSE(tooltips.count(e.id)) << "a second tooltip";
        expectListedPushButtonWithCommand(e.id);
    }
}

// The view area's toggles, typed from their documentation: toggle, x from the
// window's left edge or back from its right, y below the view's top, a caption
// toggle's width (0: an icon toggle with its place in its run, icon set and
// triple), the project value it shows when created, its tooltip, the header
// word it stores (-1: a command of its own), inverted or not, and a route
// editing switch's caption label, its text and side-panel row (the Route tab
// moves the switch there); as created with their labels, given
// their tooltips (no second one in the written list), and each with a toggle
// command. What the header toggles store is run through their command in
// commands_toggles_test.
TEST(ControlTables, ViewToggles) {
    using I = main_controls::IconSet;
    using S = main_controls::Source;
    struct Expected {
        uint32_t id;
        bool right;
        int x, y, w, run;
        I set;
        int icon;
        S source;
        int tooltip, offset;
        bool inverse;
        int label, caption, panelRow;
    };
    const Expected kRows[] = {
        {200, false, 10, 18, 0, 1, I::Icons28, 33, S::ShowRouteCourse, 807, 2412, false, 0, 0, 0},
        {202, false, 38, 18, 0, 2, I::Command28, 10, S::ShowHeadObjects, 809, 2416, false, 0, 0, 0},
        {201, false, 66, 18, 0, 2, I::Icons28, 5, S::ShowObjects, 808, 2414, false, 0, 0, 0},
        {203, false, 94, 18, 0, 4, I::Icons28, 31, S::ShowTexts, 810, 2418, false, 0, 0, 0},
        {232, false, 10, 90, 198, 0, I::None, 0, S::CameraView, 891, -1, false, 0, 0, 0},
        {235, false, 184, 90, 0, 8, I::Icons28, 7, S::ViewObjectsByTimeline, 892, 3672, false, 0, 0, 0},
        {216, true, 557, 44, 215, 0, I::None, 0, S::None, 874, -1, false, 3510, 125, 0},
        {214, true, 557, 72, 215, 0, I::None, 0, S::None, 876, -1, false, 3511, 130, 1},
        {227, true, 557, 128, 215, 0, I::None, 0, S::None, 805, 3860, false, 3512, 125, 3},
        {225, true, 557, 156, 215, 0, I::None, 0, S::None, 803, 3858, true, 3513, 130, 4},
    };
    EXPECT_EQ(std::size(kRows), size_t(kViewToggleCount));
    installShellCommands();
    const Singles tables;
    const std::map<uint32_t, int> tooltips = writtenTooltips();
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        using XA = main_controls::XAnchor;
        const Shape shape = e.w ? Shape::Toggle : Shape::IconToggle;
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.offset, c.w,
                                    c.position, int(c.icon.set), c.icon.triple, int(c.source), c.value}),
                  std::vector<int>({int(shape), int(e.right ? XA::Right : XA::Left), e.right ? -e.x : e.x,
                                    int(main_controls::YAnchor::View), e.y, e.w, e.run, int(e.set), e.icon,
                                    int(e.source), 0}));
        EXPECT_TRUE(tables.placeOf(e.id).empty());
        const ViewToggleDef& d = kViewToggles[viewToggleIndex(e.id)];
        EXPECT_EQ(std::vector<int>({d.tooltip, d.offset, d.inverse, d.label, d.caption, d.panelRow}),
                  std::vector<int>({e.tooltip, e.offset, e.inverse, e.label, e.caption, e.panelRow}));
        if (e.label) {
            const Row& l = tables.created.at(uint32_t(e.label));
            EXPECT_EQ(std::vector<int>({int(l.shape), int(l.x.anchor), l.x.offset, int(l.y.anchor), l.y.row, l.y.offset}),
                      std::vector<int>({int(Shape::Label), int(main_controls::XAnchor::Side), 0,
                                        int(main_controls::YAnchor::Row), e.panelRow, 0}));
        }
        EXPECT_FALSE(tooltips.count(e.id)) << "a second tooltip";
        EXPECT_NE(findCommand(kControlToggle, e.id), nullptr);
    }
}

// The catalogue's choices and toggles, typed from their documentation:
// control, toggle or choice, created on a side-panel row or in the view area
// (x from the window's left, or back from its right; y below the view's top),
// width, entries or caption, caption label and its UI text, where the drop page
// moves it (on the side panel from its left; in the view area from the
// timeline area's left, or back from its right end) and the bit a toggle
// stores, with its undo code; as created with their labels (2 px lower; in
// the view area 100 wide at x 0), shown with the drop page's group, and each
// with its command. What the toggles store is run through their command in
// commands_toggles_test, the choices in commands_choice_test.
TEST(ControlTables, CatalogueControls) {
    using A = CatalogueArea;
    using St = CatalogueStore;
    struct Expected {
        uint32_t id;
        bool toggle;
        A area;
        int x, y, w, entries, caption, label, labelText, placeX, placeY;
        St store;
        int undo, offset;
        uint32_t bit;
    };
    const Expected kRows[] = {
        {3703, false, A::SidePanel, 120, 5, 215, 4, 0, 3723, 539, 120, 225, St::None, 0, 0, 0},
        {3705, true, A::SidePanel, 120, 6, 215, 0, 536, 3722, 536, 120, 253, St::FreeObject, 178, 564, 0x8000},
        {3700, false, A::ViewLeft, 105, 24, 212, 2, 0, 3720, 531, 105, 24, St::None, 0, 0, 0},
        {3701, false, A::ViewLeft, 105, 52, 212, 2, 0, 3721, 533, 105, 52, St::None, 0, 0, 0},
        {3710, true, A::ViewRight, 697, 52, 164, 0, 548, 0, 0, 347, 52, St::Catalogue, 0, 0, 0x200000},
        {3707, true, A::ViewRight, 524, 52, 164, 0, 554, 0, 0, 174, 52, St::Catalogue, 0, 0, 0x400000},
    };
    EXPECT_EQ(std::size(kRows), size_t(kCatalogueControlCount));
    installShellCommands();
    const Singles tables;
    using XA = main_controls::XAnchor;
    using YA = main_controls::YAnchor;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const bool panel = e.area == A::SidePanel;
        const Row& c = tables.created.at(e.id);
        const XA xAnchor = panel ? XA::Side : e.area == A::ViewLeft ? XA::Left : XA::Right;
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), panel ? c.y.row : c.y.offset,
                                    c.w, c.entries, c.captionOff, c.captionOn}),
                  std::vector<int>({int(e.toggle ? Shape::Toggle : Shape::Choice), int(xAnchor),
                                    e.area == A::ViewRight ? -e.x : e.x, int(panel ? YA::Row : YA::View), e.y, e.w,
                                    e.entries, e.toggle ? e.caption : -1, e.toggle ? e.caption : -1}));
        const CatalogueControlDef& d = kCatalogueControls[catalogueControlIndex(e.id)];
        EXPECT_EQ(std::vector<int>({d.label, d.labelText, d.placeX, d.placeY, int(d.store), d.undo, d.offset, int(d.bit)}),
                  std::vector<int>({e.label, e.labelText, e.placeX, e.placeY, int(e.store), e.undo, e.offset, int(e.bit)}));
        if (e.label && e.label != 3723) {   // 3723 is the colour button's, created with it
            const Row& l = tables.created.at(e.label);
            EXPECT_EQ(std::vector<int>({int(l.shape), int(l.x.anchor), l.x.offset, panel ? l.y.row : 0, l.y.offset, l.w}),
                      std::vector<int>({int(Shape::Label), int(panel ? XA::Side : XA::Left), 0, panel ? e.y : 0,
                                        panel ? 2 : e.y + 2, panel ? 115 : 100}));
        }
        EXPECT_TRUE(groupHolds(panelGroupRow(PanelGroup::FreeObjectDrop), e.id));
        EXPECT_NE(findCommand(e.toggle ? kControlToggle : kControlChoiceButton, e.id), nullptr);
    }
}

// The timeline row's time label, typed from its documentation: 50 x 16,
// left-aligned, created at W - 419, VY - 4 and moved by the layout to 69 back
// from the timeline area's right end, 4 px above its top.
TEST(ControlTables, TimeLabel) {
    const Singles tables;
    const Row& c = tables.created.at(1400);
    EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.offset, c.w, c.h,
                                int(c.flags)}),
              std::vector<int>({int(Shape::Label), int(main_controls::XAnchor::Right), -419,
                                int(main_controls::YAnchor::View), -4, 50, 16, 0x400}));
    ControlList* list = createControlList(1);
    ASSERT_NE(list, nullptr);
    addLabel(list, -1, -1, 10, 10, 0, 1400);
    computeScreenLayout(1600, 1000);
    layoutControlsIn(list);
    const TimelineArea& t = screenLayout.timelineArea;
    int32_t x = 0, y = 0, w = 0, h = 0;
    getControlRect(list, 1400, &x, &y, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({t.x + t.width - 69, t.y - 4, 50, 16}));
    editorControlList = nullptr;
    freeControlList(list);
}

// The view area's route choice, typed from its documentation: 198 wide at x 10
// from the window's left edge and 72 below the view's top, where the placement
// pass also puts it (from the timeline area's left), showing the current route
// among its ten entries "Route 1" ... "Route 10" (UI text 89); as created,
// captioned, placed and with its command.
TEST(ControlTables, RouteChoice) {
    installShellCommands();
    const Singles tables;
    EXPECT_EQ(kRouteChoiceRow.id, 151);   // the registry's row makes it
    const Row& c = tables.created.at(151);
    EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.offset, c.w, c.entries,
                                c.value, int(c.source)}),
              std::vector<int>({int(Shape::Choice), int(main_controls::XAnchor::Left), 10,
                                int(main_controls::YAnchor::View), 72, 198, 10, 0,
                                int(main_controls::Source::CurrentRoute)}));
    ASSERT_TRUE(tables.captions.count(151));
    const CaptionRow& caption = *tables.captions.at(151);
    EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text, caption.entries}),
              std::vector<int>({int(CaptionSkin::Choice), 89, 10}));
    int placed = 0;
    for (size_t i = 0; i < kFixedPlacements.count; ++i) {
        const ControlPlacement& p = kFixedPlacements.rows[i];
        if (p.id != 151) continue;
        ++placed;
        EXPECT_EQ(std::vector<int>({int(p.anchor), p.dx, p.dy}), std::vector<int>({int(PlacementAnchor::Timeline), 10, 72}));
    }
    EXPECT_EQ(placed, 1);
    EXPECT_NE(findCommand(kControlChoiceButton, 151), nullptr);
}

// The top bar's push buttons, typed from their documentation: button, its
// anchor and x (the project buttons after the tabs, the export button from its
// own anchor, "Expert mode" back from the right edge) and caption; as created,
// captioned, and listed as a push button with a command.
TEST(ControlTables, TopBarButtons) {
    using XA = main_controls::XAnchor;
    struct Expected {
        uint32_t id;
        XA anchor;
        int x, caption;
    };
    const Expected kRows[] = {
        {407, XA::Project, 0, 520}, {408, XA::Project, 110, 521}, {416, XA::Export, 0, 528}, {417, XA::Right, -120, 530},
    };
    EXPECT_EQ(std::size(kRows), size_t(kTopBarButtonCount));
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, c.w, c.h}),
                  std::vector<int>({int(Shape::PushButton), int(e.anchor), e.x, 110, 24}));
        ASSERT_TRUE(tables.captions.count(e.id));
        EXPECT_EQ(std::vector<int>({int(tables.captions.at(e.id)->skin), tables.captions.at(e.id)->text}),
                  std::vector<int>({int(CaptionSkin::TopBarButton), e.caption}));
        expectListedPushButtonWithCommand(e.id);
    }
}

// The top bar's tabs, typed from their documentation: tab, on Easy Assist's
// top bar or the normal one, x from the bar's start, index in its group and
// caption; as created (the six side-panel tabs a group of six showing the
// current tab, Easy Assist's alone and checked), captioned, and the six given
// the tab command.
TEST(ControlTables, TopBarTabs) {
    using XA = main_controls::XAnchor;
    struct Expected {
        uint32_t id;
        bool easy;
        int x, index, caption;
    };
    const Expected kRows[] = {
        {410, false, 220, 0, 522}, {411, false, 330, 1, 523}, {412, false, 440, 2, 524}, {413, false, 550, 3, 525},
        {414, false, 660, 4, 526}, {415, false, 770, 5, 527}, {409, true, 220, 0, 529},
    };
    EXPECT_EQ(std::size(kRows), size_t(kTopBarTabCount));
    installShellCommands();
    const Singles tables;
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        const main_controls::Source source = e.easy ? main_controls::Source::None : main_controls::Source::SidePanelTab;
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, c.y.offset, c.w, c.h, c.index, c.entries,
                                    int(c.source), c.value}),
                  std::vector<int>({int(Shape::TabButton), int(e.easy ? XA::Easy : XA::Tabs), e.x, 2, 110, 24, e.index,
                                    e.easy ? 1 : 6, int(source), e.easy ? 1 : 0}));
        ASSERT_TRUE(tables.captions.count(e.id));
        EXPECT_EQ(std::vector<int>({int(tables.captions.at(e.id)->skin), tables.captions.at(e.id)->text}),
                  std::vector<int>({int(CaptionSkin::TabButton), e.caption}));
        EXPECT_EQ(findCommand(kControlTabButton, e.id) != nullptr, !e.easy);
    }
}

// The side panel's page strips, typed from their documentation: each tab's
// page buttons (36 x 33 icon radios at y 20, a group of the tab's pages, checked
// by the tab's page word), x, place in the run, icon, tooltip, and the header
// word its command stores the page in; as created, placed where created, given
// their tooltips (no second one in the written list), and each button's command
// storing its page.
TEST(ControlTables, PageStrips) {
    using S = main_controls::Source;
    struct Tab {
        S source;
        int offset, bytes, box;
        std::vector<std::vector<int>> buttons;   // id, x, run, icon, tooltip; in page order
    };
    const Tab kTabs[] = {
        {S::RoutePage, 156, 2, 138, {{420, 14, 1, 11, 796}, {419, 50, 4, 10, 795}, {421, 104, 8, 8, 797}}},
        {S::ObjectsPage, 158, 2, 120,
         {{422, 14, 1, 12, 852}, {423, 50, 2, 16, 850}, {424, 86, 4, 2, 865}, {425, 152, 8, 6, 866}}},
        {S::TextsPage, 3710, 2, 138, {{426, 14, 1, 9, 854}, {427, 50, 4, 3, 867}, {428, 104, 8, 17, 856}}},
        {S::CameraPage, 3704, 2, 84, {{442, 14, 1, 7, 793}, {443, 50, 4, 15, 794}}},
        {S::OpticalFxPage, 160, 2, 264,
         {{432, 14, 1, 18, 269}, {433, 50, 2, 4, 859}, {434, 86, 2, 20, 860}, {435, 122, 2, 0, 861},
          {436, 158, 2, 13, 862}, {437, 194, 2, 1, 863}, {438, 230, 4, 19, 864}}},
        {S::ToolsPage, 3748, 4, 84, {{440, 14, 1, 5, 885}, {441, 50, 4, 14, 886}}},
    };
    EXPECT_EQ(std::size(kTabs), size_t(kPageStripCount));
    installShellCommands();
    const Singles tables;
    const std::map<uint32_t, int> tooltips = writtenTooltips();
    std::map<uint32_t, int> registryTooltips;
    for (const PageStripRadioDef& d : kPageStripRadios) registryTooltips[d.id] = d.tooltip;
    int buttons = 0;
    for (size_t t = 0; t < std::size(kTabs); ++t) {
        const Tab& tab = kTabs[t];
        const PageStripIds ids = pageStripIds(PageStrip(t));
        EXPECT_EQ(pageStrip(PageStrip(t)).boxWidth, tab.box) << t;
        ASSERT_EQ(ids.count, int(tab.buttons.size())) << t;
        for (int page = 0; page < ids.count; ++page, ++buttons) {
            const std::vector<int>& b = tab.buttons[size_t(page)];
            const uint32_t id = uint32_t(b[0]);
            SCOPED_TRACE(id);
            EXPECT_EQ(ids.ids[page], id);
            const Row& c = tables.created.at(id);
            EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.offset, c.w, c.h,
                                        c.index, c.entries, int(c.source), c.position, int(c.icon.set), c.icon.triple}),
                      std::vector<int>({int(Shape::PageButton), int(main_controls::XAnchor::Side), b[1],
                                        int(main_controls::YAnchor::Side), 20, 36, 33, page, ids.count, int(tab.source),
                                        b[2], int(main_controls::IconSet::Icons36), b[3]}));
            EXPECT_EQ(tables.placeOf(id), std::vector<int>({b[1], 20}));
            EXPECT_EQ(registryTooltips.at(id), b[4]);
            EXPECT_FALSE(tooltips.count(id)) << "a second tooltip";
            uint8_t* word = reinterpret_cast<uint8_t*>(&projectHeader) + tab.offset;
            std::memset(word, 0xff, size_t(tab.bytes));
            const CommandRow* command = findCommand(kControlRadioButton, id);
            ASSERT_NE(command, nullptr);
            command->run(id, -1);
            int32_t stored = 0;
            std::memcpy(&stored, word, size_t(tab.bytes));
            EXPECT_EQ(stored, page);
        }
    }
    EXPECT_EQ(buttons, kPageStripRadioCount);
}

// Easy Assist's own controls, typed from their documentation: control, caption
// label and its UI text, shape, where it is created (the stage panel's from
// the side panel's left on an easy row, px lower; those under the preview from
// the window's left or right edge at a y below the view's top), its width, the
// entries and their text (toggles: the off and on captions, the button: its
// caption), where the placement pass puts it and its label (the camera mode
// choice: its panel), and its caption row; the object button as a listed push
// button; the navigation box's page radios each storing its page through its
// command; the text facing radios' icons, tooltips and command.
TEST(ControlTables, EasyControls) {
    using main_controls::XAnchor;
    using main_controls::YAnchor;
    using PA = PlacementAnchor;
    struct Expected {
        uint32_t id, label;
        int caption;
        Shape shape;
        XAnchor xAnchor;
        int x;
        YAnchor yAnchor;
        int y, drop, width, text, onText, entries, on;
        PA placeAnchor;
        int placeX, placeY, labelX, labelY;
    };
    const XAnchor S = XAnchor::Side, L = XAnchor::Left, W = XAnchor::Right;
    const YAnchor K = YAnchor::EasyRow, V = YAnchor::View;
    const PA P = PA::SidePanel, T = PA::Timeline, TR = PA::TimelineRight;
    const Expected kRows[] = {
        {5000, 6000, 991, Shape::Choice, S, 120, K, 0, 0, 157, 992, 0, 50, 0, P, 120, 39, 0, 41},
        {5006, 6003, 994, Shape::IconToggle, S, 14, K, 2, 0, 0, 0, 0, 0, 0, P, 14, 95, 48, 97},
        {5010, 0, 0, Shape::Toggle, S, 120, K, 3, 0, 215, 996, 995, 0, 0, P, 120, 123, 0, 0},
        {5100, 0, 0, Shape::CheckBox, S, 14, K, 4, 5, 0, 0, 0, 0, 0, P, 14, 156, 0, 0},
        {5101, 6100, 999, Shape::PictureChoice, S, 120, K, 5, 0, 0, 0, 0, 0, 0, P, 120, 179, 0, 181},
        {5200, 0, 0, Shape::CheckBox, S, 14, K, 7, 5, 0, 0, 0, 0, 0, P, 14, 240, 0, 0},
        {5203, 0, 0, Shape::Choice, S, 120, K, 10, 0, 215, 1015, 0, 7, 0, P, 120, 319, 0, 0},
        {5400, 0, 0, Shape::CheckBox, S, 14, K, 13, 5, 0, 0, 0, 0, 0, P, 14, 408, 0, 0},
        {5401, 0, 0, Shape::CaptionIconButton, S, 120, K, 14, 0, 215, 1027, 0, 0, 0, P, 120, 431, 0, 0},
        {5402, 0, 0, Shape::Choice, S, 120, K, 15, 0, 215, 1028, 0, 6, 0, P, 120, 459, 0, 0},
        {5403, 0, 0, Shape::Choice, S, 120, K, 16, 0, 215, 1029, 0, 13, 0, P, 120, 487, 0, 0},
        {5300, 0, 0, Shape::CheckBox, S, 14, K, 17, 5, 0, 0, 0, 0, 0, P, 14, 520, 0, 0},
        {5301, 0, 0, Shape::IconRadio, S, 14, K, 18, 0, 28, 0, 0, 3, 1, P, 14, 543, 0, 0},
        {5302, 0, 0, Shape::IconRadio, S, 42, K, 18, 0, 28, 0, 0, 3, 0, P, 42, 543, 0, 0},
        {5303, 0, 0, Shape::IconRadio, S, 70, K, 18, 0, 28, 0, 0, 3, 0, P, 70, 543, 0, 0},
        {5304, 0, 0, Shape::TextField, S, 128, K, 18, 7, 177, 0, 0, 30, 0, P, 128, 550, 0, 0},
        {5305, 6300, 1024, Shape::Choice, S, 120, K, 19, 0, 215, 1023, 0, 4, 0, P, 120, 571, 0, 573},
        {5306, 6301, 1025, Shape::Choice, S, 120, K, 20, 0, 215, 1029, 0, 13, 0, P, 120, 599, 0, 601},
        {5460, 0, 0, Shape::Choice, L, 10, V, 0, 72, 230, 1053, 0, 9, 0, T, 10, 72, 0, 0},
        {5461, 0, 0, Shape::Choice, L, 10, V, 0, 100, 230, 1054, 0, 5, 0, T, 10, 100, 0, 0},
        {5617, 6609, 1043, Shape::Choice, W, -576, V, 0, 156, 215, 1044, 0, 5, 0, TR, 226, 156, 346, 156},
        {5618, 6610, 1045, Shape::Toggle, W, -576, V, 0, 184, 215, 84, 83, 0, 1, TR, 226, 184, 346, 184},
        {5500, 6501, 1048, Shape::Choice, W, -576, V, 0, 44, 215, 1049, 0, 3, 0, TR, 0, 0, 0, 0},
        {5450, 0, 0, Shape::Radio, W, -691, V, 0, 20, 110, 1047, 0, 3, 1, TR, 341, 20, 0, 0},
        {5451, 0, 0, Shape::Radio, W, -581, V, 0, 20, 110, 443, 0, 3, 0, TR, 231, 20, 0, 0},
        {5452, 0, 0, Shape::Radio, W, -471, V, 0, 20, 110, 1031, 0, 3, 0, TR, 121, 20, 0, 0},
        {5606, 0, 0, Shape::IconRadio, W, -691, V, 0, 128, 28, 0, 0, 4, 1, TR, 341, 128, 0, 0},
        {5607, 0, 0, Shape::IconRadio, W, -663, V, 0, 128, 28, 0, 0, 4, 0, TR, 313, 128, 0, 0},
        {5608, 0, 0, Shape::IconRadio, W, -635, V, 0, 128, 28, 0, 0, 4, 0, TR, 285, 128, 0, 0},
        {5609, 0, 0, Shape::IconRadio, W, -607, V, 0, 128, 28, 0, 0, 4, 0, TR, 257, 128, 0, 0},
    };
    EXPECT_EQ(std::size(kRows), size_t(kEasyControlCount));
    installShellCommands();
    const Singles tables;
    int pageRadios = 0;
    auto placement = [](uint32_t id) {
        for (size_t i = 0; i < kFixedPlacements.count; ++i)
            if (kFixedPlacements.rows[i].id == id) {
                const ControlPlacement& p = kFixedPlacements.rows[i];
                return std::vector<int>({int(p.anchor), p.dx, p.dy});
            }
        return std::vector<int>{};
    };
    static const std::set<uint32_t> pushIds(kPushButtonIds, kPushButtonIds + kPushButtonIdCount);
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({int(c.shape), int(c.x.anchor), c.x.offset, int(c.y.anchor), c.y.row, c.y.offset}),
                  std::vector<int>({int(e.shape), int(e.xAnchor), e.x, int(e.yAnchor), e.y, e.drop}));
        if (e.width) {
            EXPECT_EQ(c.w, e.width);
        }
        if (e.shape == Shape::Choice || e.shape == Shape::IconRadio || e.shape == Shape::Radio ||
            e.shape == Shape::TextField) {
            EXPECT_EQ(c.entries, e.entries);
        }
        if (e.shape == Shape::Radio) {
            // The navigation box's page radios: the n-th shows page n of the box.
            EXPECT_EQ(std::vector<int>({c.index, c.h}), std::vector<int>({pageRadios, 24}));
            projectHeader.option3048 = 0xff;
            const CommandRow* command = findCommand(kControlRadioButton, e.id);
            ASSERT_NE(command, nullptr);
            command->run(e.id, -1);
            EXPECT_EQ(projectHeader.option3048, pageRadios++);
        }
        EXPECT_EQ(c.value, e.on);
        const bool placed = e.placeX || e.placeY;
        EXPECT_EQ(placement(e.id), placed ? std::vector<int>({int(e.placeAnchor), e.placeX, e.placeY}) : std::vector<int>{});
        if (e.label) {
            const Row& label = tables.created.at(e.label);
            EXPECT_EQ(label.shape, Shape::Label);
            if (e.yAnchor == K) {
                EXPECT_EQ(std::vector<int>({label.x.offset, label.y.row, label.y.offset}),
                          std::vector<int>({e.labelX, e.y, 2}));
            } else {
                EXPECT_EQ(std::vector<int>({int(label.x.anchor), label.x.offset, label.y.offset}),
                          std::vector<int>({int(W), -696, e.drop}));
            }
            const PA labelAnchor = e.yAnchor == K ? P : TR;
            EXPECT_EQ(placement(e.label),
                      placed ? std::vector<int>({int(labelAnchor), e.labelX, e.labelY}) : std::vector<int>{});
            const EasyControlDef& d = kEasyControls[easyControlIndex(e.id)];
            EXPECT_EQ(std::vector<int>({int(d.label), d.caption}), std::vector<int>({int(e.label), e.caption}));
        }
        const bool captioned = e.shape == Shape::Choice || e.shape == Shape::Toggle ||
                               e.shape == Shape::CaptionIconButton || e.shape == Shape::Radio;
        ASSERT_EQ(tables.captions.count(e.id), size_t(captioned));
        if (captioned) {
            const CaptionRow& caption = *tables.captions.at(e.id);
            const CaptionSkin skin = e.shape == Shape::Radio ? CaptionSkin::RadioButton : caption.skin;
            EXPECT_EQ(std::vector<int>({int(caption.skin), caption.text, caption.onText, caption.entries}),
                      std::vector<int>({int(skin), e.text, e.onText, e.shape == Shape::Radio ? 0 : e.entries}));
        }
        EXPECT_EQ(pushIds.count(e.id), size_t(e.shape == Shape::CaptionIconButton));
    }
    EXPECT_EQ(pageRadios, 3);
    // The global page's text facing radios: place in their group, icon and tooltip (none in the written list).
    using I = main_controls::IconSet;
    const struct {
        uint32_t id;
        int index, position;
        I set;
        int icon, tooltip;
    } kFacing[] = {{5606, 0, main_controls::kFirst, I::Icons28, 10, 1037},
                   {5607, 1, main_controls::kMiddle, I::Icons28, 34, 1038},
                   {5608, 2, main_controls::kMiddle, I::Command28, 13, 1039},
                   {5609, 3, main_controls::kLast, I::Icons28, 8, 1040}};
    const std::map<uint32_t, int> tooltips = writtenTooltips();
    int withTooltip = 0;
    for (const EasyControlDef& d : kEasyControls) withTooltip += d.tooltip != 0;
    EXPECT_EQ(withTooltip, int(std::size(kFacing)));
    for (const auto& e : kFacing) {
        SCOPED_TRACE(e.id);
        const Row& c = tables.created.at(e.id);
        EXPECT_EQ(std::vector<int>({c.index, c.position, int(c.icon.set), c.icon.triple}),
                  std::vector<int>({e.index, e.position, int(e.set), e.icon}));
        EXPECT_EQ(kEasyControls[easyControlIndex(e.id)].tooltip, e.tooltip);
        EXPECT_FALSE(tooltips.count(e.id)) << "a second tooltip";
        EXPECT_NE(findCommand(kControlRadioButton, e.id), nullptr);
    }
}

// The text pages' style block, typed from its documentation: each page's first
// id and row, every control of the block where the placement pass puts it (the
// style choice at x 120 of the block's first row) and on which row it is
// created, the font, colour and border colour buttons as listed push buttons,
// and the style settings' undo codes with the font style field each saves.
TEST(ControlTables, TextBlocks) {
    struct Place {
        uint32_t offset;
        int x, row, drop;
    };
    const Place kPlaces[] = {
        {55, 14, 0, 0}, {56, 42, 0, 0}, {57, 70, 0, 0}, {58, 307, 0, 0}, {59, 14, 1, 0}, {60, 175, 1, 0},
        {50, 24, 2, 4}, {51, 24, 3, 4}, {52, 24, 4, 4}, {53, 24, 5, 4}, {54, 24, 6, 4}, {67, 120, 2, 0},
        {75, 0, 2, 0},  {61, 120, 4, 0}, {70, 0, 4, 0}, {62, 120, 5, 0}, {71, 0, 5, 0}, {63, 120, 6, 0}, {72, 0, 6, 0},
    };
    struct Setting {
        uint32_t offset;
        int undo, field, bytes;
    };
    struct Page {
        uint32_t block, styleChoice;
        int row;
        Setting settings[4];   // static size, border, colour, border colour
    };
    const Page kPages[] = {
        {4300, 551, 0, {{67, 195, 182, 2}, {62, 258, 180, 1}, {61, 259, 160, 4}, {63, 260, 164, 4}}},
        {4100, 958, 3, {{67, 222, 182, 2}, {62, 262, 180, 1}, {61, 263, 160, 4}, {63, 264, 164, 4}}},
    };
    const Singles tables;
    static const std::set<uint32_t> pushIds(kPushButtonIds, kPushButtonIds + kPushButtonIdCount);
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.block);
        EXPECT_EQ(tables.placeOf(page.styleChoice), std::vector<int>({120, 85 + 28 * page.row}));
        EXPECT_EQ(tables.created.at(page.styleChoice).y.row, page.row);
        for (const Place& p : kPlaces) {
            SCOPED_TRACE(page.block + p.offset);
            EXPECT_EQ(tables.placeOf(page.block + p.offset), std::vector<int>({p.x, 85 + 28 * (page.row + p.row) + p.drop}));
            const Row& c = tables.created.at(page.block + p.offset);
            EXPECT_EQ(std::vector<int>({c.y.row, c.y.offset}), std::vector<int>({page.row + p.row, p.drop}));
        }
        for (uint32_t offset : {58u, 61u, 63u}) EXPECT_TRUE(pushIds.count(page.block + offset)) << offset;
        for (const Setting& s : page.settings) expectUndoSavesField(s.undo, UndoSource::Style, s.field, s.bytes);
    }
}

// The Route tab's line knobs, typed from their documentation: knob, minus and
// plus buttons, the value field (the line-art distance shows its value in label
// 3506 and has no field), caption, range, start value, undo code; each as created,
// as its setter reads it, as its buttons step it and as the push-button list holds them.
TEST(ControlTables, RouteLineKnobRows) {
    struct Expected {
        DocumentedKnob row;
        uint32_t valueLabel;
        int16_t undo;
    };
    const Expected kRows[] = {
        {{2511, 2513, 2512, 2514, 3508, 1, 10000, 15, "setWaypointLineSize"}, 0, 334},
        {{2611, 2613, 2612, 2614, 3607, 1, 32767, 5000, "setLineBodyWidth"}, 0, 335},
        {{2615, 2617, 2616, 2618, 3609, 1, 10000, 100, "setLineBodyHeight"}, 0, 336},
        {{2505, 2506, 2507, 0, 3505, 1, 1000, 250, "setLineArtDistance"}, 3506, 28},
    };
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row.setter);
        const SetterRow* s = expectDocumentedKnob(e.row);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->undoCode, e.undo);
        EXPECT_EQ(s->labelOnly, e.valueLabel != 0);
        EXPECT_EQ(s->fieldId, int32_t(e.valueLabel ? e.valueLabel : e.row.field));
    }
}

// The timing rows of the Route and Camera tabs, typed from their documentation:
// the documented knob row, its undo code, shown format, stored field, the y the
// placement pass puts the row and its caption at, and the group that shows it
// (the zoom correction is painted with the camera globals); as created, set,
// stepped and listed as push buttons.
TEST(ControlTables, TimingRows) {
    struct Expected {
        DocumentedKnob row;
        int16_t undo;
        SetterFormat format;
        SetterTarget target;
        int32_t offset;
        int16_t y;
        int group;   // PanelGroup, -1 none
    };
    using SF = SetterFormat;
    using T = SetterTarget;
    using G = PanelGroup;
    const Expected kRows[] = {
        {{7004, 7006, 7005, 7103, 7102, 12, 60000, 250, "setStageDuration"}, 67, SF::FrameTime, T::RouteStage, 0, 141,
         int(G::TravelSection)},
        {{505, 506, 507, 504, 1503, 0, 15000, 10, "setWaypointStay"}, 23, SF::FrameTime, T::Waypoint, 8, 225,
         int(G::StopoverTiming)},
        {{509, 510, 511, 516, 1991, 0, 100, 50, "setWaypointEaseIn"}, 137, SF::Percent, T::Waypoint, 2176, 281,
         int(G::StopoverTiming)},
        {{513, 514, 515, 517, 1994, 0, 100, 50, "setWaypointEaseOut"}, 138, SF::Percent, T::Waypoint, 2184, 309,
         int(G::StopoverTiming)},
        {{354, 355, 356, 388, 1986, 0, 60000, 25, "setCameraArrivalFrame"}, 0, SF::FrameTime, T::Header, 0, 85,
         int(G::CameraTiming)},
        {{357, 358, 359, 389, 1988, 0, 15000, 10, "setCameraEditStay"}, 0, SF::FrameTime, T::CameraEdit, 48, 113,
         int(G::CameraTiming)},
        {{348, 349, 350, 859, 1981, 0, 100, 25, "setCameraEditEaseIn"}, 0, SF::OffOrPercent, T::CameraEdit, 52, 169,
         int(G::CameraEasing)},
        {{351, 352, 353, 858, 1984, 0, 100, 25, "setCameraEditEaseOut"}, 0, SF::OffOrPercent, T::CameraEdit, 56, 197,
         int(G::CameraEasing)},
        {{753, 754, 755, 756, 1753, 0, 2000, 1000, "setCameraZoomCorrection"}, 4, SF::Tenths, T::Header, 3674, 169, -1},
    };
    EXPECT_EQ(std::size(kRows), size_t(kTimingRowCount));
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row.setter);
        const SetterRow* s = expectDocumentedKnob(e.row);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<int>({s->undoCode, int(s->format), int(s->target), s->offset}),
                  std::vector<int>({e.undo, int(e.format), int(e.target), e.offset}));
        EXPECT_EQ(std::vector<int>({placedKnobY(e.row.knob), placedY(e.row.label)}), std::vector<int>({e.y, e.y}));
        for (int g = 0; g < kPanelGroupCount; ++g) {
            const bool shown = groupHolds(panelGroupRow(PanelGroup(g)), e.row.knob);
            EXPECT_EQ(shown, g == e.group) << panelGroupRow(PanelGroup(g)).name;
        }
    }
}

// The Optical FX knobs, typed from their documentation: the documented knob row,
// the undo code and the header field it writes (offset, bytes), which must be the
// field that undo code saves, and the shown format; each as created, as its setter
// reads it, as its buttons step it, as the push-button list holds them and as its
// page's group shows it.
TEST(ControlTables, OpticalFxKnobRows) {
    struct Expected {
        DocumentedKnob row;
        int16_t undo;
        int32_t offset, bytes;
        SetterFormat format;
        PanelGroup group;
    };
    using SF = SetterFormat;
    using G = PanelGroup;
    const Expected kRows[] = {
        {{250, 251, 252, 259, 1250, 1, 1000, 100, "setGlobal3DObjectSize"}, 289, 3796, 4, SF::Percent, G::GlobalObjectSize},
        {{253, 254, 255, 260, 1252, 1, 1000, 100, "setGlobalImageObjectSize"}, 290, 3800, 4, SF::Percent, G::GlobalObjectSize},
        {{256, 257, 258, 261, 1254, 1, 1000, 100, "setGlobalTextObjectSize"}, 291, 3804, 4, SF::Percent, G::GlobalObjectSize},
        {{669, 670, 671, 262, 1668, 0, 100, 50, "setDynamicShadowIntensity"}, 327, 184, 2, SF::Percent, G::LightShadow},
        {{679, 680, 681, 265, 1675, 0, 100, 50, "setStaticShadowIntensity"}, 328, 188, 2, SF::Percent, G::LightShadow},
        {{673, 674, 675, 263, 1671, 0, 100, 20, "setStaticShadowDistance"}, 330, 2436, 4, SF::Percent, G::LightShadow},
        {{676, 677, 678, 264, 1673, 0, 359, 135, "setStaticShadowAngle"}, 331, 2434, 2, SF::Degrees, G::LightShadow},
        {{4516, 4518, 4517, 4522, 7510, 1, 2000, 1000, "setWaveHeight"}, 278, 2996, 2, SF::Tenths, G::Ocean},
        {{4519, 4521, 4520, 4523, 7512, 0, 359, 90, "setWaveDirection"}, 279, 2998, 2, SF::Degrees, G::Ocean},
        {{2701, 2703, 2702, 2707, 3715, 0, 100, 50, "setDepthOfFieldStrength"}, 275, 3052, 2, SF::Percent, G::DepthOfField},
        {{2704, 2706, 2705, 2708, 3717, 0, 100, 50, "setDepthOfFieldFocalLength"}, 276, 3054, 2, SF::Percent, G::DepthOfField},
        {{4513, 4515, 4514, 4528, 7508, 1, 1000, 100, "setCloudHeight"}, 286, 3002, 2, SF::Percent, G::Cloud},
        {{4500, 4502, 4501, 4526, 7500, 0, 359, 0, "setCloudShiftX"}, 282, 3870, 2, SF::Percent, G::Cloud},
        {{4503, 4505, 4504, 4527, 7502, 0, 179, 0, "setCloudShiftY"}, 283, 3874, 2, SF::Percent, G::Cloud},
        {{4506, 4508, 4507, 4529, 7504, 0, 359, 75, "setWindDirection"}, 284, 3040, 2, SF::Percent, G::Cloud},
        {{4509, 4512, 4510, 4530, 7506, 0, 1000, 50, "setWindSpeed"}, 285, 3042, 2, SF::Tenths, G::Cloud},
        {{683, 685, 684, 266, 1679, 0, 100, 15, "setCompassRosePositionX"}, 298, 3722, 2, SF::Percent, G::OrientationGuide},
        {{686, 688, 687, 267, 1681, 0, 100, 75, "setCompassRosePositionY"}, 299, 3724, 2, SF::Percent, G::OrientationGuide},
        {{689, 691, 690, 268, 1683, 0, 100, 75, "setCompassRoseSize"}, 300, 3726, 2, SF::Percent, G::OrientationGuide},
        {{692, 694, 693, 269, 1685, 0, 100, 100, "setCompassRoseOpacity"}, 301, 3728, 2, SF::Percent, G::OrientationGuide},
        {{8004, 8005, 8006, 8013, 8104, 0, 100, 15, "setElevationProfilePositionX"}, 316, 2486, 2, SF::Percent, G::ElevationProfile},
        {{8007, 8008, 8009, 8014, 8105, 0, 100, 75, "setElevationProfilePositionY"}, 317, 2488, 2, SF::Percent, G::ElevationProfile},
        {{8010, 8011, 8012, 8015, 8106, 0, 150, 100, "setElevationProfileSize"}, 318, 2490, 1, SF::Percent, G::ElevationProfile},
        {{862, 864, 863, 871, 1863, 0, 100, 15, "setNavigationBallPositionX"}, 320, 3736, 2, SF::Percent, G::OrientationGuide},
        {{865, 867, 866, 872, 1866, 0, 100, 75, "setNavigationBallPositionY"}, 321, 3738, 2, SF::Percent, G::OrientationGuide},
        {{868, 870, 869, 873, 1869, 0, 100, 75, "setNavigationBallSize"}, 322, 3740, 2, SF::Percent, G::OrientationGuide},
    };
    EXPECT_EQ(std::size(kRows), size_t(kFxKnobCount));
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row.setter);
        const SetterRow* s = expectHeaderKnob(e.row);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<int>({s->undoCode, s->offset, int(s->format), s->factor}),
                  std::vector<int>({e.undo, e.offset, int(e.format), e.format == SF::Tenths ? 10 : 0}));
        expectUndoSavesHeaderField(e.undo, e.offset, e.bytes);
        const PanelGroupRow& group = panelGroupRow(e.group);
        for (uint32_t id : {e.row.knob, e.row.minus, e.row.plus, e.row.field})
            EXPECT_TRUE(groupHolds(group, id)) << group.name << " " << id;
    }
}

// The knob rows of the view area, Easy Assist's stage panel and the text pages,
// typed from their documentation: the documented knob row, undo code, shown
// format, stored field, settings memory and the y the placement pass moves the
// row and its caption to (0: its panel places it); as created, set, stepped and
// listed as push buttons. The view zoom's buttons are a command of their own
// (they move the editor's view) and step no row.
TEST(ControlTables, PanelKnobRows) {
    struct Expected {
        DocumentedKnob row;
        int16_t undo;
        SetterFormat format;
        SetterTarget target;
        int32_t offset;
        RememberOp remember;
        int16_t y, captionY;
        bool stepped;
    };
    using SF = SetterFormat;
    using T = SetterTarget;
    using R = RememberOp;
    const Expected kRows[] = {
        {{229, 230, 231, 814, 0, 0, 4645, 1000, "setEasyViewZoom"}, 0, SF::ZoomTenths, T::Header, 3824, R::None, 0, 0,
         false},
        {{222, 223, 224, 815, 0, 1, 200, 0, "setRouteViewSize"}, 0, SF::Percent, T::Header, 3848, R::None, 0, 0, true},
        {{5003, 5005, 5004, 5012, 6001, 12, 60000, 250, "setEasyStageDuration"}, 66, SF::FrameTime, T::EasyStage, 0,
         R::None, 67, 69, true},
        {{5205, 5206, 5207, 5208, 6201, 1, 1000, 100, "setEasyStageFlightAltitude"}, 55, SF::Percent,
         T::EasyStageStart, 10, R::Waypoint, 375, 377, true},
        {{4364, 4365, 4366, 4368, 4373, 1, 1000, 0, "setStopoverTextFontSize"}, 257, SF::Percent, T::PointTextStyle,
         184, R::None, 169, 169, true},
        {{4164, 4165, 4166, 4168, 4173, 1, 1000, 0, "setFreeTextFontSize"}, 261, SF::Percent, T::FreeTextStyle, 184,
         R::None, 253, 253, true},
    };
    EXPECT_EQ(std::size(kRows), size_t(kPanelKnobCount));
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row.setter);
        const DocumentedKnob& d = e.row;
        expectCreatedKnob(d);
        EXPECT_EQ(std::vector<int>({stepperDirection(d.minus), stepperDirection(d.plus)}),
                  e.stepped ? std::vector<int>({-1, +1}) : std::vector<int>({0, 0}));
        const SetterRow* s = findSetterRow(int32_t(d.knob));
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, d.setter);
        EXPECT_EQ(std::vector<int>({s->minimum, s->maximum, s->minusId, s->plusId, s->fieldId}),
                  std::vector<int>({d.minimum, d.maximum, int(d.minus), int(d.plus), int(d.field)}));
        EXPECT_EQ(std::vector<int>({s->undoCode, int(s->format), int(s->target), s->offset, int(s->remember)}),
                  std::vector<int>({e.undo, int(e.format), int(e.target), e.offset, int(e.remember)}));
        EXPECT_EQ(std::vector<int>({placedKnobY(d.knob), d.label ? placedY(d.label) : 0}),
                  std::vector<int>({e.y, e.captionY}));
    }
}

// Easy Assist's knob rows under the preview, typed from their documentation: the
// documented knob row (the text height has no caption label), undo code, the header
// field it writes and the typed-back factor; as created, set, stepped, placed and
// listed as push buttons. The object size is the Optical FX 3D object size.
TEST(ControlTables, EasyAssistKnobRows) {
    struct Expected {
        DocumentedKnob row;
        int16_t undo;
        int32_t offset, factor;
        int16_t y;
    };
    const Expected kRows[] = {
        {{5600, 5602, 5601, 5619, 6600, 1, 10000, 15, "setEasyLineSizeWithUndo"}, 40, 3616, 10, 44},
        {{5603, 5605, 5604, 5620, 6602, 1, 1000, 100, "setEasyObjectSize"}, 289, 3796, 0, 72},
        {{5613, 5615, 5614, 5621, 6604, 1, 1000, 0, "setEasyFontSize"}, 39, 704, 0, 100},
        {{5610, 5612, 5611, 5622, 0, 0, 10000, 0, "setEasyTextHeightWithUndo"}, 41, 3056, 100, 128},
    };
    EXPECT_EQ(std::size(kRows), size_t(kEasyKnobCount));
    for (const Expected& e : kRows) {
        SCOPED_TRACE(e.row.setter);
        const SetterRow* s = expectHeaderKnob(e.row);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::vector<int>({s->undoCode, s->offset, s->factor}), std::vector<int>({e.undo, e.offset, e.factor}));
        bool placed = false;
        for (size_t i = 0; i < kEasyTimelineKnobRows.count; ++i) {
            const TimelineKnobRow& p = kEasyTimelineKnobRows.rows[i];
            placed = placed || (p.knob == e.row.knob && p.y == e.y);
        }
        EXPECT_TRUE(placed);
    }
    EXPECT_EQ(findSetterRow(5603)->offset, findSetterRow(250)->offset);
    EXPECT_EQ(findSetterRow(5603)->undoCode, findSetterRow(250)->undoCode);
}

}  // namespace
