#!/usr/bin/env python3
"""Lists every service table and hook of the program's libraries for the wiring test.

Reads the public and private headers of the library folders and writes a C++
file with one row per function-pointer entry of every table that has a
process-wide instance (an `extern` object or a `const Table& name()` getter),
one row per lone hook (`extern R (*name)(...)` or an `extern` of a
function-pointer type), and the tables it found no way to read. A table or
hook added to any header joins the walk without a change to the test.

usage: hook_tables.py SOURCE_DIR OUTPUT_FOLDER
(hook_tables.cpp and one hook_tables_<folder>.cpp per library folder)
"""
import os
import re
import sys

LIBRARY_FOLDERS = ["animation", "app", "catalogue", "dialogs", "editor", "export", "files", "geo", "globe", "gui",
                   "imaging", "maps", "platform", "project", "scene", "sky", "undo"]
# Headers the test translation unit cannot take in (window-system macros).
SKIPPED_HEADERS = {"platform/x11/window_system.h"}

IDENT = r"[A-Za-z_]\w*"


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


def top_level_declarations(body):
    """Member declarations of a struct body: split on ';' outside braces and parentheses."""
    decls, depth, start = [], 0, 0
    for i, c in enumerate(body):
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
        elif c == ";" and depth == 0:
            decls.append(body[start:i])
            start = i + 1
    return decls


def qualified(ns, name):
    return ns + "::" + name if ns else name


def main():
    source, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    headers = []
    for folder in LIBRARY_FOLDERS:
        for root, _, files in os.walk(os.path.join(source, folder)):
            for f in sorted(files):
                if f.endswith(".h"):
                    rel = os.path.relpath(os.path.join(root, f), source)
                    if rel not in SKIPPED_HEADERS:
                        headers.append(rel)
    headers.sort()
    texts = {h: strip_comments(open(os.path.join(source, h), encoding="utf-8").read()) for h in headers}

    # Function-pointer aliases: `using Name = R (*)(...)`.
    aliases = set()
    for t in texts.values():
        aliases.update(re.findall(r"using\s+(" + IDENT + r")\s*=[^;]*\(\s*\*\s*\)", t))
    alias_re = "|".join(sorted(aliases)) or "$^"

    tables = {}      # qualified name -> (header, [(member, is_array)])
    instances = {}   # qualified table name -> expression
    setters = {}     # qualified table name -> header with a setter
    hooks = []       # (header, expression, label, is_array)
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
                    members.append((fp.group(1), bool(fp.group(2))))
                    continue
                am = re.match(r"(?:" + alias_re + r")\s+(" + IDENT + r")\s*(\[[^\]]*\])?\s*(=[^;]*)?$", d)
                if am:
                    members.append((am.group(1), bool(am.group(2))))
            if members:
                tables.setdefault(m.group(1), (h, members, ns))

    rows = {f: [] for f in LIBRARY_FOLDERS}      # by the folder of the table's header
    headers_of = {f: set() for f in LIBRARY_FOLDERS}
    unread = []
    for name in sorted(tables):
        header, members, ns = tables[name]
        if name not in instances:
            unread.append((qualified(ns, name), header, name in setters))
            continue
        expr, inst_header = instances[name][0], instances[name][1]
        folder = header.split("/")[0]
        headers_of[folder].update([header, inst_header])
        for member, is_array in members:
            rows[folder].append((qualified(ns, name), member, "(" + expr + ")." + member))
    for header, expr, label, is_array in hooks:
        folder = header.split("/")[0]
        headers_of[folder].add(header)
        rows[folder].append(("", label, expr))

    banner = "// Made by tests/app/hook_tables.py from the libraries' headers: do not edit."
    # One file per library folder: the folders' headers do not all go into one translation unit.
    for folder in LIBRARY_FOLDERS:
        out = [banner, '#include "app/hook_tables.h"']
        out += ['#include "%s"' % h for h in sorted(headers_of[folder])]
        out += ["", "#include <type_traits>", "", "namespace {", "",
                "template <typename T>",
                "bool nullAt(const T& entry, int i) {",
                "    if constexpr (std::is_array_v<T>) {",
                "        return entry[i] == nullptr;",
                "    } else {",
                "        return (void)i, entry == nullptr;",
                "    }",
                "}",
                "template <typename T>",
                "constexpr int countOf() { return std::is_array_v<T> ? int(std::extent_v<T>) : 1; }",
                "", "}  // namespace", "",
                "extern const HookEntry kHookEntries_%s[] = {" % folder]
        for table, member, expr in rows[folder]:
            out.append('    {"%s", "%s", countOf<std::remove_reference_t<decltype(%s)>>(), '
                       '[](int i) { return nullAt(%s, i); }},' % (table, member, expr, expr))
        out += ["    {nullptr, nullptr, 0, nullptr},", "};",
                "extern const int kHookEntryCount_%s = %d;" % (folder, len(rows[folder])), ""]
        write_if_changed(os.path.join(output, "hook_tables_%s.cpp" % folder), "\n".join(out))

    out = [banner, '#include "app/hook_tables.h"', ""]
    for folder in LIBRARY_FOLDERS:
        out += ["extern const HookEntry kHookEntries_%s[];" % folder, "extern const int kHookEntryCount_%s;" % folder]
    out += ["", "const HookEntryList kHookEntryLists[] = {"]
    out += ['    {"%s", kHookEntries_%s, kHookEntryCount_%s},' % (f, f, f) for f in LIBRARY_FOLDERS]
    out += ["};", "const int kHookEntryListCount = %d;" % len(LIBRARY_FOLDERS), "",
            "const UnreadTable kUnreadTables[] = {"]
    for table, header, has_setter in unread:
        out.append('    {"%s", "%s", %s},' % (table, header, "true" if has_setter else "false"))
    out += ['    {nullptr, nullptr, false},', "};",
            "const int kUnreadTableCount = %d;" % len(unread), ""]
    write_if_changed(os.path.join(output, "hook_tables.cpp"), "\n".join(out))


def write_if_changed(path, text):
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)

if __name__ == "__main__":
    main()
