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
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from service_tables import LIBRARY_FOLDERS, library_headers, qualified, read_tables  # noqa: E402


def main():
    source, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    tables, instances, setters, hooks = read_tables(library_headers(source))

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
        for member, is_array, _ in members:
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
        out += ["", "#include <cstdint>", "#include <cstring>", "#include <type_traits>", "", "namespace {", "",
                "template <typename T>",
                "bool nullAt(const T& entry, int i) {",
                "    if constexpr (std::is_array_v<T>) {",
                "        return entry[i] == nullptr;",
                "    } else {",
                "        return (void)i, entry == nullptr;",
                "    }",
                "}",
                "template <typename P>",
                "uintptr_t addressOf(P pointer) {",
                "    uintptr_t address = 0;",
                "    std::memcpy(&address, &pointer, sizeof pointer);",
                "    return address;",
                "}",
                "template <typename T>",
                "uintptr_t addressAt(const T& entry, int i) {",
                "    if constexpr (std::is_array_v<T>) {",
                "        return addressOf(entry[i]);",
                "    } else {",
                "        return (void)i, addressOf(entry);",
                "    }",
                "}",
                "template <typename T>",
                "constexpr int countOf() { return std::is_array_v<T> ? int(std::extent_v<T>) : 1; }",
                "", "}  // namespace", "",
                "extern const HookEntry kHookEntries_%s[] = {" % folder]
        for table, member, expr in rows[folder]:
            out.append('    {"%s", "%s", countOf<std::remove_reference_t<decltype(%s)>>(), '
                       '[](int i) { return nullAt(%s, i); }, [](int i) { return addressAt(%s, i); }},'
                       % (table, member, expr, expr, expr))
        out += ["    {nullptr, nullptr, 0, nullptr, nullptr},", "};",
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
