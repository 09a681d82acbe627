#!/usr/bin/env python3
"""The service tables' shape check: the program's own headers pass with the
allow list of names still repeated, and a small tree with an entry name in two
tables, an unnamed parameter, a stale allow line or a one- or two-letter local
name for a table fails with it named, while distinct, named entries and tables
called by their own names pass.

    service_tables_test.py <service_tables.py> <source dir> <allow file>
"""
import sys

from small_tree import check_tree_cases, run_tool

script, sourceDir, allowFile = sys.argv[1:]
failures = []


code, out, err = run_tool(script, sourceDir, allowFile)
if code != 0:
    failures.append(f"the program's tables fail the check:\n{err}")
if "ShellServices (app/shell/shell.h)" not in out or "entry names in more than one table" not in out:
    failures.append(f"the listing lacks the shell's table or the summary:\n{out}")

TABLE = """struct %s {
    %s
};
%s
"""
editor = TABLE % ("EditorNeeds", "void (*refreshPreviewFrame)(bool force);",
                  "const EditorNeeds& editorNeeds();")
export = TABLE % ("ExportNeeds", "void (*refreshPreviewFrame)(bool force);", "extern ExportNeeds exportNeeds;")
unnamed = TABLE % ("ExportNeeds", "void (*setViewport)(int x, int, int width, int height);",
                   "extern ExportNeeds exportNeeds;")
alias = TABLE % ("ExportNeeds", "using Step = void (*)(int);\n    Step stepDone;\n    "
                 "void (*(*callbackNamed)(const char* name))();\n    bool (*pick)(const double pose[6], void (*done)(int code));",
                 "extern ExportNeeds exportNeeds;")
aliased = """#include "editor/e.h"
void refresh() {
    const EditorNeeds& en = editorNeeds();   // const EditorNeeds& e = editorNeeds();
    en.refreshPreviewFrame(true);
}
"""
named = """#include "editor/e.h"
void refresh() {
    EditorNeeds editor = editorNeeds();
    if (editor.refreshPreviewFrame == editorNeeds().refreshPreviewFrame) editorNeeds().refreshPreviewFrame(true);
}
"""
unread = TABLE % ("LocalRows", "void (*refreshPreviewFrame)(bool force);", "")
# (case, files of the small tree, allow file, expected exit, text expected in stderr)
cases = [
    ("distinct named entries", {"editor/e.h": editor, "export/x.h": alias}, "", 0, ""),
    ("a name in two tables", {"editor/e.h": editor, "export/x.h": export}, "", 1,
     "entry refreshPreviewFrame stands in 2 tables: EditorNeeds, ExportNeeds"),
    ("an allowed repeat", {"editor/e.h": editor, "export/x.h": export}, "# still two\nrefreshPreviewFrame\n", 0, ""),
    ("a stale allow line", {"editor/e.h": editor}, "refreshPreviewFrame\n", 1,
     "entry refreshPreviewFrame no longer repeats"),
    ("an unnamed parameter", {"export/x.h": unnamed}, "", 1,
     "ExportNeeds::setViewport has an unnamed parameter `int` (export/x.h)"),
    ("a short local name for a table", {"editor/e.h": editor, "editor/e.cpp": aliased}, "", 1,
     "editor/e.cpp:3: `en` stands for EditorNeeds: name the table itself"),
    ("tables by their own names, a short name in the tests",
     {"editor/e.h": editor, "editor/e.cpp": named, "tests/editor/e_test.cpp": aliased}, "", 0, ""),
    ("a struct without an instance is no table", {"editor/e.h": editor, "export/x.h": unread}, "", 0, ""),
]
failures += check_tree_cases(script, cases, "allowed.txt")

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
