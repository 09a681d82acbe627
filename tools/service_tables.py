#!/usr/bin/env python3
"""Lists the service tables of the program's libraries and checks their shape.

A service table is a struct of function pointers in a library header that has
a process-wide instance (an `extern` object or a `const Table& name()` getter);
a hook is a lone `extern` function pointer. The program fills both in its one
wiring function (app/wiring/shell_wiring.cpp). This script prints every table with
its entries and fails on:
  - an entry name that stands in two tables (one capability, one table),
  - an entry with an unnamed parameter (`void (*f)(int, int)`),
  - a one- or two-letter local name for a table in the program's sources
    (`const PanelServices& sv = panelServices();`): callers name the table.
Names listed in the allow file (one a line, `#` starts a comment) may still
stand in more than one table; the file only shrinks, and a listed name that no
longer repeats is reported so that its line goes.

The header reading is shared with tests/app/hook_tables.py, which writes the
wiring test's walk of the same tables.

usage: service_tables.py SOURCE_DIR [ALLOW_FILE]
"""
import collections
import os
import re
import sys

LIBRARY_FOLDERS = ["animation", "app", "catalogue", "dialogs", "editor", "export", "files", "geo", "globe", "gui",
                   "imaging", "maps", "platform", "project", "scene", "sky", "undo"]
# Headers the test translation unit cannot take in (window-system macros).
SKIPPED_HEADERS = {"platform/x11/window_system.h"}

IDENT = r"[A-Za-z_]\w*"
# Words that end a parameter's type, never its name.
TYPE_WORDS = {"int", "unsigned", "signed", "long", "short", "char", "double", "float", "bool", "void", "const",
              "volatile", "char16_t", "char32_t", "wchar_t"}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)


def scopes(text):
    """Namespace path at each depth-0 position: yields (start, end, namespace) for namespace-level text."""
    out = []
    stack = []   # (kind, name)
    i, last = 0, 0
    ns = lambda: "::".join(n for k, n in stack if k == "ns" and n)
    at_namespace_level = lambda: all(k == "ns" for k, _ in stack)
    while i < len(text):
        c = text[i]
        if c == "{":
            if at_namespace_level():
                out.append((last, i, ns()))
            m = re.search(r"namespace\s*(" + IDENT + r"(?:::" + IDENT + r")*)?\s*$", text[max(0, i - 200):i])
            stack.append(("ns", m.group(1) or "") if m else ("block", None))
            i += 1
            last = i
        elif c == "}":
            if at_namespace_level():
                out.append((last, i, ns()))
            if stack:
                stack.pop()
            i += 1
            last = i
        else:
            i += 1
    out.append((last, len(text), ns()))
    return out


def matching_brace(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text)


def matching_paren(text, open_at):
    depth = 0
    for i in range(open_at, len(text)):
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        if depth == 0:
            return i
    return len(text)


def split_top_level(body, separator, opening="{(", closing="})"):
    """Pieces of `body` split on `separator` outside the brackets given."""
    pieces, depth, start = [], 0, 0
    for i, c in enumerate(body):
        if c in opening:
            depth += 1
        elif c in closing:
            depth -= 1
        elif c == separator and depth == 0:
            pieces.append(body[start:i])
            start = i + 1
    return pieces + [body[start:]] if separator == "," else pieces


def top_level_declarations(body):
    """Member declarations of a struct body: split on ';' outside braces and parentheses."""
    return split_top_level(body, ";")


def qualified(ns, name):
    return ns + "::" + name if ns else name


def library_headers(source):
    headers = []
    for folder in LIBRARY_FOLDERS:
        for root, _, files in os.walk(os.path.join(source, folder)):
            for f in sorted(files):
                if f.endswith(".h"):
                    rel = os.path.relpath(os.path.join(root, f), source)
                    if rel not in SKIPPED_HEADERS:
                        headers.append(rel)
    headers.sort()
    return {h: strip_comments(open(os.path.join(source, h), encoding="utf-8").read()) for h in headers}


def read_tables(texts):
    """(tables, instances, setters, hooks) of the headers' texts.

    tables: name -> (header, [(member, is_array, parameters)], namespace); parameters is the text between the
    parentheses of the pointer's call, or None for an entry declared through a function-pointer alias.
    instances: table name -> (expression, header, namespace); setters: table name -> header;
    hooks: [(header, expression, label, is_array)].
    """
    aliases = set()
    for t in texts.values():
        aliases.update(re.findall(r"using\s+(" + IDENT + r")\s*=[^;]*\(\s*\*\s*\)", t))
    alias_re = "|".join(sorted(aliases)) or "$^"

    tables, instances, setters, hooks = {}, {}, {}, []
    for h, t in texts.items():
        for start, end, ns in scopes(t):
            chunk = t[start:end]
            for m in re.finditer(r"\bextern\s+(?!const\b)(?:" + IDENT + r"::)*(" + IDENT + r")\s+(" + IDENT + r")\s*;",
                                 chunk):
                instances.setdefault(m.group(1), (qualified(ns, m.group(2)), h, ns))
            for m in re.finditer(r"\bconst\s+(?:" + IDENT + r"::)*(" + IDENT + r")\s*&\s*(" + IDENT + r")\s*\(\s*\)\s*;",
                                 chunk):
                instances.setdefault(m.group(1), (qualified(ns, m.group(2)) + "()", h, ns))
            for m in re.finditer(r"\bvoid\s+set\w*\s*\(\s*const\s+(?:" + IDENT + r"::)*(" + IDENT + r")\s*&", chunk):
                setters.setdefault(m.group(1), h)
            for m in re.finditer(r"\bextern\s+(?!const\b)[^;()]*\(\s*\*\s*(" + IDENT + r")\s*\)\s*\([^;]*;", chunk):
                hooks.append((h, qualified(ns, m.group(1)), qualified(ns, m.group(1)), False))
            for m in re.finditer(r"\bextern\s+(?:" + alias_re + r")\s+(" + IDENT + r")\s*(\[[^\]]*\])?\s*;", chunk):
                hooks.append((h, qualified(ns, m.group(1)), qualified(ns, m.group(1)), bool(m.group(2))))
        # Structs: their function-pointer members, in the namespace they stand in.
        for m in re.finditer(r"\bstruct\s+(" + IDENT + r")\s*(?:final\s*)?(?::[^{;]*)?\{", t):
            prefix_scopes = [s for s in scopes(t[:m.start()]) if s[1] >= m.start() - 1]
            ns = prefix_scopes[-1][2] if prefix_scopes else ""
            body_end = matching_brace(t, m.end() - 1)
            members = []
            for decl in top_level_declarations(t[m.end():body_end]):
                d = decl.strip()
                if not d or re.match(r"(static|using|typedef|friend|template|struct|enum)\b", d):
                    continue
                fp = re.search(r"\(\s*\*\s*(" + IDENT + r")\s*(\[[^\]]*\])?\s*\)\s*\(", d)
                if fp and not re.match(r"[^(]*\b" + IDENT + r"\s*\([^*]", d):
                    close = matching_paren(d, fp.end() - 1)
                    members.append((fp.group(1), bool(fp.group(2)), d[fp.end():close]))
                    continue
                am = re.match(r"(?:" + alias_re + r")\s+(" + IDENT + r")\s*(\[[^\]]*\])?\s*(=[^;]*)?$", d)
                if am:
                    members.append((am.group(1), bool(am.group(2)), None))
            if members:
                tables.setdefault(m.group(1), (h, members, ns))
    return tables, instances, setters, hooks


def unnamed_parameters(parameters):
    """The parameters of a pointer's parameter list that carry no name."""
    out = []
    for p in split_top_level(parameters, ",", "{(<[", "})>]"):
        p = re.sub(r"=.*$", "", " ".join(p.split())).strip()
        if not p or p == "void" or p == "...":
            continue
        p = re.sub(r"(\s*\[[^\]]*\])+$", "", p)
        if re.search(r"\(\s*[*&]\s*" + IDENT + r"\s*\)\s*\(", p):
            continue                                   # a function-pointer parameter with its name
        m = re.search(r"(" + IDENT + r")$", p)
        head = p[:m.start()].strip() if m else ""
        head = re.sub(r"^(const|volatile|struct|enum)\s+", "", head)
        if not m or m.group(1) in TYPE_WORDS or not head or head.endswith("::"):
            out.append(p)
    return out


def service_tables(source):
    """The tables with an instance: [(table, header, [(member, parameters)])], sorted by name."""
    tables, instances, _, _ = read_tables(library_headers(source))
    return [(name, tables[name][0], [(m, params) for m, _, params in tables[name][1]])
            for name in sorted(tables) if name in instances]


def short_aliases(source, tables):
    """(file, line, alias, table) of each local one- or two-letter name for a table outside the tests."""
    if not tables:
        return []
    declaration = re.compile(r"\b(?:" + IDENT + r"::)*(" + "|".join(sorted(tables)) +
                             r")\s*&?\s+([a-z][a-z0-9]?)\s*(?:=[^=]|\{|;)")
    out = []
    for folder in LIBRARY_FOLDERS + ["bench"]:
        for root, _, files in os.walk(os.path.join(source, folder)):
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    path = os.path.join(root, f)
                    text = strip_comments(open(path, encoding="utf-8").read())
                    for m in declaration.finditer(text):
                        out.append((os.path.relpath(path, source), text.count("\n", 0, m.start()) + 1, m.group(2),
                                    m.group(1)))
    return sorted(out)


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    source = sys.argv[1]
    allowed = set()
    if len(sys.argv) == 3:
        for line in open(sys.argv[2], encoding="utf-8"):
            line = line.split("#")[0].strip()
            if line:
                allowed.add(line)

    tables = service_tables(source)
    owners = collections.defaultdict(list)
    problems = []
    for table, header, members in tables:
        print("%s (%s): %d entries" % (table, header, len(members)))
        for member, params in members:
            owners[member].append(table)
            print("    %s(%s)" % (member, " ".join((params or "").split())))
            for p in unnamed_parameters(params or ""):
                problems.append("%s::%s has an unnamed parameter `%s` (%s)" % (table, member, p, header))
    for path, line, alias, table in short_aliases(source, [table for table, _, _ in tables]):
        problems.append("%s:%d: `%s` stands for %s: name the table itself" % (path, line, alias, table))
    repeated = {name: where for name, where in owners.items() if len(where) > 1}
    for name in sorted(repeated):
        if name not in allowed:
            problems.append("entry %s stands in %d tables: %s" % (name, len(repeated[name]),
                                                                  ", ".join(repeated[name])))
    for name in sorted(allowed - set(repeated)):
        problems.append("entry %s no longer repeats: take it off the allow list" % name)
    print("%d tables, %d entries, %d entry names in more than one table (%d allowed)" % (
        len(tables), sum(len(m) for _, _, m in tables), len(repeated), len(allowed & set(repeated))))
    for p in problems:
        sys.stderr.write(p + "\n")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
