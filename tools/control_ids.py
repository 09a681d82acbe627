#!/usr/bin/env python3
"""Checks that the program names the controls, UI texts and undo codes it passes.

The main window's control ids, the UI text ids and the undo codes each have one
definition: a row of the control registry (editor/control_registry*.h), a row of
a creation, placement or dispatch table (the files named *_tables.cpp or
*_tables.h), or a named constant in the header that owns it
(files/ui_text_ids.h, undo/undo_names.h). Everywhere else the code names them.
This script fails, naming the file, line and number, on a bare number of three
or more digits in the program's sources (tests aside) where such an id is meant:
  - an argument in the place of a parameter that takes one: an integer
    parameter named id, first, last, knob, field, label, undoCode or ...Id
    (an icon's, region's or codec's id aside) of any function the program's
    headers and sources declare, also a number added to a name (410 + tab)
    and either branch of a choice (`mode ? 925 : 940`);
  - a `case 385:` label and a comparison `id == 385` (!=, <, <=, >, >=) of a
    name ending in id, Id, knob or field;
  - a braced list a range-for walks as ids: `for (uint32_t id : {216u, 214u})`;
  - the id range of a command table's row: `CommandRow kRows[] = {{4158, 4158, run}}`;
and on any number, also below 100, passed as an undo code to recordUndo.
The dialogs number their own controls in their own tables, and the libraries
below the editor have no control ids; outside the folders of CONTROL_FOLDERS
only UI text parameters (textId, ...TextId, a UiTextId) and undo codes are
checked.

usage: control_ids.py SOURCE_DIR
"""
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from service_tables import LIBRARY_FOLDERS, matching_brace, matching_paren, split_top_level, strip_comments  # noqa: E402

IDENT = r"[A-Za-z_]\w*"
# The folders that pass the main window's control ids: the program, the editor and the
# libraries above the editor (the globe's camera panel, the scene, the sky and the export).
CONTROL_FOLDERS = ["app", "editor", "globe", "scene", "sky", "export"]
ID_NAME = re.compile(r"id|first|last|knob|field|label|undoCode|(?!icon|region|codec)\w*Id")
TEXT_NAME = re.compile(r"textId|\w*TextId")
ID_TYPE = r"(?:const\s+)?(?:u?int(?:8|16|32)_t|int|unsigned|UiTextId|\w+Id)"
DECLARATION = re.compile(r"\b(" + IDENT + r")\s*\(")
PARAMETER = re.compile(r"^(" + ID_TYPE + r")\s+(" + IDENT + r")\s*(?:=.*)?$", re.S)
NUMBER = r"(?<![\w.'])\d{3,}[uU]?(?![\w.'])"
# A number that stands for the id itself: alone, or added to or taken from another term.
ID_NUMBER = re.compile(r"^\s*(?:\(\s*)?(?:" + NUMBER + r"\s*[-+]|[^*/%<>&|?]*[-+]\s*" + NUMBER + r"\s*\)?\s*$|"
                       + NUMBER + r"\s*\)?\s*$)|\?\s*" + NUMBER + r"\s*:|:\s*" + NUMBER + r"\s*\)?\s*$")
CASE = re.compile(r"\bcase\s+(\d{3,})[uU]?\s*:")
COMPARISON = re.compile(r"\b(\w*(?:[iI]d|[kK]nob|[fF]ield))\s*(?:==|!=|<=|>=|<(?!<)|>(?!>))\s*(\d{3,})[uU]?(?![\w.])")
ID_LIST = re.compile(r"\bfor\s*\(\s*(?:const\s+)?[\w:]+\s*&?\s*(\w*(?:[iI]d|[kK]nob|[fF]ield)s?)\s*:\s*\{([^{}]*)\}")
COMMAND_TABLE = re.compile(r"\bCommandRow\s+" + IDENT + r"\s*\[[^\]]*\]\s*=\s*\{")
UNDO = re.compile(r"\brecordUndo\s*\(\s*(\d+)[uU]?\s*\)")


def is_table(path):
    name = os.path.basename(path)
    return (re.search(r"_tables\.(cpp|h)$", name) is not None or name.startswith("control_registry")
            or path in ("editor/registry_rows.h", "files/ui_text_ids.h", "undo/undo_names.h"))


def sources(source, folders):
    """(path relative to source, text without comments and strings) of the C++ files below the folders."""
    for folder in folders:
        for root, _, files in os.walk(os.path.join(source, folder)):
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    path = os.path.join(root, f)
                    yield os.path.relpath(path, source), strip_comments(open(path, encoding="utf-8").read())


def id_parameters(texts):
    """Function name -> {(place, is a UI text)} of its parameters that take an id, over every declaration and definition."""
    places = collections.defaultdict(set)
    for _, text in texts:
        for m in DECLARATION.finditer(text):
            close = matching_paren(text, m.end() - 1)
            parameters = text[m.end():close]
            if not re.search(ID_TYPE + r"\s+" + IDENT, parameters):
                continue
            for i, p in enumerate(split_top_level(parameters, ",", "{(<[", "})>]")):
                pm = PARAMETER.match(" ".join(p.split()))
                if pm and (ID_NAME.fullmatch(pm.group(2)) or pm.group(1).endswith("UiTextId")):
                    places[m.group(1)].add((i, TEXT_NAME.fullmatch(pm.group(2)) is not None or
                                            pm.group(1).endswith("UiTextId")))
    return places


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def bare_ids(source):
    """(file, line, what) of each bare id outside the tables."""
    everything = list(sources(source, LIBRARY_FOLDERS))
    places = id_parameters(everything)
    call = re.compile(r"(?<![\w])(" + "|".join(sorted(places, key=len, reverse=True)) + r")\s*\(") if places else None
    out = []
    for path, text in everything:
        if is_table(path):
            continue
        for m in UNDO.finditer(text):
            out.append((path, line_of(text, m.start()), "undo code %s" % m.group(1)))
        controls = path.split(os.sep)[0] in CONTROL_FOLDERS
        for m in call.finditer(text) if call else []:
            if m.group(1) == "recordUndo" or re.search(r"\b(?:struct|class|enum)\s+$", text[max(0, m.start() - 20):m.start()]):
                continue
            close = matching_paren(text, m.end() - 1)
            arguments = split_top_level(text[m.end():close], ",", "{(<[", "})>]")
            for i, is_text in sorted(places[m.group(1)]):
                if (controls or is_text) and i < len(arguments) and ID_NUMBER.search(arguments[i]):
                    out.append((path, line_of(text, m.start()), "%s(... %s ...)" % (m.group(1), " ".join(arguments[i].split()))))
        if not controls:
            continue
        for m in CASE.finditer(text):
            out.append((path, line_of(text, m.start()), "case %s" % m.group(1)))
        for m in COMPARISON.finditer(text):
            out.append((path, line_of(text, m.start()), " ".join(m.group(0).split())))
        for m in ID_LIST.finditer(text):
            numbers = re.findall(NUMBER, m.group(2))
            if numbers:
                out.append((path, line_of(text, m.start()), "%s in {%s}" % (m.group(1), ", ".join(numbers))))
        for m in COMMAND_TABLE.finditer(text):
            body_end = matching_brace(text, m.end() - 1)
            for row in split_top_level(text[m.end():body_end], ",", "{(<[", "})>]"):
                rm = re.match(r"\s*\{([^{}]*)\}\s*$", row)
                ids = split_top_level(rm.group(1), ",", "{(<[", "})>]")[:2] if rm else []
                numbers = [i.strip() for i in ids if ID_NUMBER.search(i)]
                if numbers:
                    out.append((path, line_of(text, m.end() + text[m.end():body_end].find(row.strip())),
                                "command row {%s}" % ", ".join(numbers)))
    return sorted(set(out))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    found = bare_ids(sys.argv[1])
    for path, line, what in found:
        sys.stderr.write("%s:%d: bare id %s: name it by its table's name\n" % (path, line, what))
    print("%d bare ids outside the tables" % len(found))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
