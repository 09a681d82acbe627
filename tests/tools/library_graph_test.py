#!/usr/bin/env python3
"""The library graph's floor check: the program's own tree has no upward
edge, and a small tree with an upward include or an upward link fails with the
edge named, while an allowed or downward edge passes; the benchmarks stand on
the top floor, and an include naming no file fails.

    library_graph_test.py <library_graph.py> <source dir> <build library_graph.txt>
"""
import sys

from small_tree import check_tree_cases, run_tool

script, sourceDir, graphFile = sys.argv[1:]
failures = []


code, out, err = run_tool(script, sourceDir, graphFile)
if code != 0:
    failures.append(f"the program's tree has upward edges:\n{err}")
if "floor 0: platform" not in out or "app/wiring: kst_app ->" not in out or "floor 9: app/shell" not in out:
    failures.append(f"the printed graph lacks its floors or the program's library:\n{out}")

# (case, files of the small tree, graph lines, expected exit, text expected in stderr)
cases = [
    ("downward include and link", {"app/a.cpp": '#include "platform/p.h"\n', "platform/p.h": ""},
     "kst_platform\tplatform\t\nkst_app\tapp\tkst_platform\n", 0, ""),
    ("upward include", {"platform/p.cpp": '#include "app/a.h"\n', "app/a.h": ""},
     "kst_platform\tplatform\t\nkst_app\tapp\tkst_platform\n", 1, "upward edge platform -> app: platform/p.cpp"),
    ("upward link", {"platform/p.cpp": "", "app/a.cpp": ""},
     "kst_platform\tplatform\tkst_app\nkst_app\tapp\t\n", 1, "upward edge platform -> app: kst_platform links kst_app"),
    ("same floor", {"editor/e.cpp": '#include "dialogs/d.h"\n', "dialogs/d.h": ""},
     "kst_editor\teditor\t\nkst_dialogs\tdialogs\t\n", 1, "upward edge editor -> dialogs"),
    ("folder without a floor", {"nowhere/n.cpp": ""},
     "kst_nowhere\tnowhere\t\n", 1, "folder nowhere/ has no floor"),
    ("a benchmark uses the program", {"bench/b.cpp": '#include "app/a.h"\n', "app/a.h": ""},
     "kst_app\tapp\t\n", 0, ""),
    ("the program uses a benchmark", {"app/a.cpp": '#include "bench/b.h"\n', "bench/b.h": ""},
     "kst_app\tapp\t\n", 1, "upward edge app -> bench: app/a.cpp"),
    ("a benchmark's broken include", {"bench/globe/b.cpp": '#include "sky/shadow/s.h"\n', "globe/shadow/s.h": ""},
     "kst_globe\tglobe\t\n", 1, "bench/globe/b.cpp includes sky/shadow/s.h, which is no file"),
    ("a fixture beside the tests", {"bench/b.cpp": '#include "editor/fixture.h"\n', "tests/editor/fixture.h": ""},
     "kst_editor\teditor\t\n", 0, ""),
    ("a wing uses a lower wing", {"app/commands/c.cpp": '#include "app/shell/s.h"\n', "app/shell/s.h": "",
                                  "app/main.cpp": '#include "app/wiring/w.h"\n', "app/wiring/w.h": ""},
     "kst_shell\tapp/shell\t\nkst_commands\tapp/commands\tkst_shell\n", 0, ""),
    ("a wing includes a higher wing", {"app/shell/s.cpp": '#include "app/commands/c.h"\n', "app/commands/c.h": ""},
     "kst_shell\tapp/shell\t\nkst_commands\tapp/commands\t\n", 1,
     "upward edge app/shell -> app/commands: app/shell/s.cpp"),
    ("a wing links a higher wing", {"app/shell/s.cpp": "", "app/wiring/w.cpp": ""},
     "kst_shell\tapp/shell\tkst_app\nkst_app\tapp/wiring\t\n", 1,
     "upward edge app/shell -> app/wiring: kst_shell links kst_app"),
    ("a lower folder includes a wing", {"editor/e.cpp": '#include "app/shell/s.h"\n', "app/shell/s.h": ""},
     "kst_editor\teditor\t\n", 1, "upward edge editor -> app/shell: editor/e.cpp"),
    ("build makers use anything", {"tools/t.cpp": '#include "app/a.h"\n', "app/a.h": ""},
     "kst_tool\ttools\tkst_app\nkst_app\tapp\t\n", 0, ""),
]
failures += check_tree_cases(script, cases, "graph.txt")

for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures else 0)
