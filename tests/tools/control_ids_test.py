#!/usr/bin/env python3
"""The bare-id check: the program's own sources pass, and a small tree fails on
a number written where a control id, a UI text or an undo code is meant (an
argument, a case label, a comparison, a range-for's list, a command table's
row, an undo code, an id field of a table's initialiser, the text of a UI text
look-up) with its file and line named, while the same code with names, the
tables that define the numbers, the tests and a dialog's own control ids and
captions pass.

    control_ids_test.py <control_ids.py> <source dir>
"""
import sys

from small_tree import check_tree_cases, run_tool

script, sourceDir = sys.argv[1:]
failures = []

code, out, err = run_tool(script, sourceDir)
if code != 0 or "0 bare ids outside the tables" not in out:
    failures.append(f"the program's sources fail the check:\n{err}")

# The declarations the small trees' calls go through.
PANEL_H = """#pragma once
#include <cstdint>
void setDisabled(uint32_t id, int32_t disabled);
void setRunDisabled(uint32_t first, uint32_t last, int32_t disabled);
void setFieldInt(uint32_t fieldId, int32_t formatTextId, int32_t value);
const char16_t* uiText(int textId);
void recordUndo(int code);
struct CommandRow { uint32_t firstId, lastId; void (*run)(uint32_t id, int32_t controlIndex); };
constexpr uint32_t kStayField = 504, kStayPlus = 507;
constexpr int kTextPercentFormat = 510, kUndoWaypointStay = 41;
"""


def painter(body):
    return '#include "editor/panel.h"\nvoid paint(uint32_t id, int tab) {\n' + body + "\n}\n"


named = painter("""    setDisabled(kStayField, 0);
    setRunDisabled(kStayField, kStayPlus, 1);
    setFieldInt(kStayField, kTextPercentFormat, 3 * 100);   // a value, not an id
    if (id == kStayField) recordUndo(kUndoWaypointStay);
    for (uint32_t each : {kStayField, kStayPlus}) setDisabled(each, tab);""")
# A local table whose struct names its id fields: a control id, a UI text, undo codes, and a record offset.
ROW_H = """#pragma once
#include <cstdint>
struct FadeRow {
    uint32_t id;
    int16_t title;
    int32_t offset[2];             // record offsets, not ids
    int16_t undo[2];
    void (*run)(uint32_t id, int32_t controlIndex);
};
"""


def fade_table(rows):
    return '#include "editor/panel.h"\n#include "editor/fade_row.h"\nconst FadeRow kFades[] = {\n' + rows + "};\n"


NAMED_ROWS = "    {kStayField, kTextPercentFormat, {362, 360}, {kUndoWaypointStay, 0}, nullptr},\n"
BARE_UNDO_ROW = "    {kStayField, kTextPercentFormat, {2150, 2154}, {kUndoWaypointStay, 80}, nullptr},\n"
# The project formatting's UI text look-up, its parameter named id.
PROJECT_H = "#pragma once\nconst char16_t* projectUiText(int id);\n"
PROJECT_CPP = "const char16_t* projectUiText(int id) { return id ? u\"\" : nullptr; }\n"
# (case, files of the small tree, expected exit, text expected in stderr)
cases = [
    ("names throughout", {"editor/panel.h": PANEL_H, "editor/paint.cpp": named}, 0, ""),
    ("a bare id argument", {"editor/panel.h": PANEL_H, "editor/paint.cpp": painter("    setDisabled(3711, 0);")}, 1,
     "editor/paint.cpp:3: bare id setDisabled(... 3711 ...)"),
    ("a bare id in the globe's camera panel", {"editor/panel.h": PANEL_H,
                                               "globe/camera_panel.cpp": painter("    setDisabled(330, 0);")}, 1,
     "globe/camera_panel.cpp:3: bare id setDisabled(... 330 ...)"),
    ("a bare run", {"editor/panel.h": PANEL_H, "editor/paint.cpp": painter("    setRunDisabled(kStayField, 507, 0);")}, 1,
     "bare id setRunDisabled(... 507 ...)"),
    ("an id added to a name", {"editor/panel.h": PANEL_H, "app/tabs.cpp": painter("    setDisabled(410 + tab, 0);")}, 1,
     "app/tabs.cpp:3: bare id setDisabled(... 410 + tab ...)"),
    ("a bare format text", {"editor/panel.h": PANEL_H,
                            "editor/paint.cpp": painter("    setFieldInt(kStayField, 510, tab);")}, 1,
     "bare id setFieldInt(... 510 ...)"),
    ("a case label", {"editor/panel.h": PANEL_H,
                      "app/run.cpp": painter("    switch (id) {\n    case 385: break;\n    default: break;\n    }")}, 1,
     "app/run.cpp:4: bare id case 385"),
    ("a comparison", {"editor/panel.h": PANEL_H, "app/run.cpp": painter("    if (id >= 4150 && tab) return;")}, 1,
     "app/run.cpp:3: bare id id >= 4150"),
    ("a range-for's list", {"editor/panel.h": PANEL_H,
                            "editor/paint.cpp": painter("    for (uint32_t id : {216u, kStayField}) setDisabled(id, 0);")}, 1,
     "bare id id in {216u}"),
    ("a command table's row", {"editor/panel.h": PANEL_H, "app/run.cpp": '#include "editor/panel.h"\n'
                               "void run(uint32_t id, int32_t index);\n"
                               "const CommandRow kRows[] = {\n    {kStayField, kStayField, run},\n    {4158, 4158, run},\n};\n"}, 1,
     "app/run.cpp:5: bare id command row {4158, 4158}"),
    ("a small undo code", {"editor/panel.h": PANEL_H, "dialogs/box.cpp": painter("    recordUndo(41);")}, 1,
     "dialogs/box.cpp:3: bare id undo code 41"),
    ("a dialog's bare UI text in a choice", {"editor/panel.h": PANEL_H,
                                              "dialogs/box.cpp": painter("    uiText(tab ? 925 : 940);")}, 1,
     "dialogs/box.cpp:3: bare id uiText(... tab ? 925 : 940 ...)"),
    ("a dialog's own control ids", {"editor/panel.h": PANEL_H,
                                    "dialogs/box.cpp": painter("    setDisabled(1010, 0);\n    if (id == 1012) return;")}, 0,
     ""),
    ("a table's fields with names", {"editor/panel.h": PANEL_H, "editor/fade_row.h": ROW_H,
                                     "app/fades.cpp": fade_table(NAMED_ROWS)}, 0, ""),
    ("a bare undo code in a table's field", {"editor/panel.h": PANEL_H, "editor/fade_row.h": ROW_H,
                                             "app/fades.cpp": fade_table(NAMED_ROWS + BARE_UNDO_ROW)},
     1, "app/fades.cpp:5: bare id FadeRow undo of kFades {80}"),
    ("a bare UI text in a table's field", {"editor/panel.h": PANEL_H, "editor/fade_row.h": ROW_H,
                                           "editor/boxes.cpp": fade_table("    {kStayField, 299, {0, 0}, {0, 0}, nullptr},\n")},
     1, "editor/boxes.cpp:4: bare id FadeRow title of kFades {299}"),
    ("a bare control id in a table's field", {"editor/panel.h": PANEL_H, "editor/fade_row.h": ROW_H,
                                              "globe/fades.cpp": fade_table("    {4150, kTextPercentFormat, {0, 0}, {0, 0}, nullptr},\n")},
     1, "globe/fades.cpp:4: bare id FadeRow id of kFades {4150}"),
    ("a bare undo code in a dialog's table", {"editor/panel.h": PANEL_H, "editor/fade_row.h": ROW_H,
                                              "dialogs/fades.cpp": fade_table("    {1010, 925, {0, 0}, {81, 0}, nullptr},\n")},
     1, "dialogs/fades.cpp:4: bare id FadeRow undo of kFades {81}"),
    ("a dialog's own caption table", {"editor/panel.h": PANEL_H, "editor/fade_row.h": ROW_H,
                                      "dialogs/fades.cpp": fade_table("    {1010, 925, {0, 0}, {0, 0}, nullptr},\n")}, 0, ""),
    ("a bare UI text to the project's look-up", {"project/project.h": PROJECT_H, "project/state.cpp": PROJECT_CPP,
                                                "project/texts.cpp": '#include "project/project.h"\n'
                                                                     "const char16_t* stage() { return projectUiText(518); }\n"},
     1, "project/texts.cpp:2: bare id projectUiText(... 518 ...)"),
    ("the project's look-up by name", {"project/project.h": PROJECT_H, "project/state.cpp": PROJECT_CPP,
                                       "project/texts.cpp": '#include "project/project.h"\nconstexpr int kTextStageFormat = 518;\n'
                                                            "const char16_t* stage() { return projectUiText(kTextStageFormat); }\n"},
     0, ""),
    ("the tables and the tests", {"editor/panel.h": PANEL_H,
                                  "editor/control_registry_rows.h": painter("    setDisabled(3711, 0);"),
                                  "app/main_controls_route_tables.cpp": painter("    setDisabled(3711, 0);"),
                                  "editor/fade_row.h": ROW_H,
                                  "app/main_controls_fade_tables.cpp": fade_table("    {4150, 299, {0, 0}, {80, 81}, nullptr},\n"),
                                  "tests/editor/paint_test.cpp": painter("    setDisabled(3711, 0);")}, 0, ""),
]
failures += check_tree_cases(script, [(n, files, "", e, text) for n, files, e, text in cases])

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
