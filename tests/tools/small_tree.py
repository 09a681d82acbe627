"""Small source trees for the checks of tools/: each case's files are written
to a fresh folder with the one extra file the tool reads beside them, the tool
runs on the folder, and its exit and error text are compared."""
import os
import subprocess
import sys
import tempfile


def run_tool(script, *args):
    """(exit code, stdout, stderr) of a Python tool."""
    p = subprocess.run([sys.executable, script, *args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def check_tree_cases(script, cases, extra_file=None):
    """Runs `script TREE TREE/extra_file` for each (name, files, extra text, expected exit, text expected in
    stderr), or `script TREE` without an extra file (its text is then left out); the failures as sentences."""
    failures = []
    for name, files, extra, expected, text in cases:
        with tempfile.TemporaryDirectory() as tree:
            written = {**files, extra_file: extra} if extra_file else files
            for path, body in written.items():
                full = os.path.join(tree, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(body)
            code, _, err = run_tool(script, tree, *([os.path.join(tree, extra_file)] if extra_file else []))
            if code != expected or text not in err:
                failures.append(f"{name}: exit {code} (expected {expected}), stderr:\n{err}")
    return failures
