#!/usr/bin/env python3
"""The service tables' shape check: the program's own headers pass with the
allow list of names still repeated, and a small tree with an entry name in two
tables, an unnamed parameter or a stale allow line fails with it named, while
distinct, named entries pass.

    service_tables_test.py <service_tables.py> <source dir> <allow file>
"""
import os
import subprocess
import sys
import tempfile

script, sourceDir, allowFile = sys.argv[1:]
failures = []


def run(source, allow):
    p = subprocess.run([sys.executable, script, source, allow], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


code, out, err = run(sourceDir, allowFile)
if code != 0:
    failures.append(f"the program's tables fail the check:\n{err}")
if "ShellServices (app/shell.h)" not in out or "entry names in more than one table" not in out:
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
    ("a struct without an instance is no table", {"editor/e.h": editor, "export/x.h": unread}, "", 0, ""),
]
for name, files, allow, expected, text in cases:
    with tempfile.TemporaryDirectory() as tree:
        for path, body in files.items():
            os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
            with open(os.path.join(tree, path), "w") as f:
                f.write(body)
        with open(os.path.join(tree, "allowed.txt"), "w") as f:
            f.write(allow)
        code, out, err = run(tree, os.path.join(tree, "allowed.txt"))
        if code != expected or text not in err:
            failures.append(f"{name}: exit {code} (expected {expected}), stderr:\n{err}")

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
