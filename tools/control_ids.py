#!/usr/bin/env python3
"""Checks that the program names the controls, UI texts and undo codes it passes.

The main window's control ids, the UI text ids and the undo codes each have one
definition: a row of the control registry (editor/control_registry*.h), a row of
a creation, placement or dispatch table (the files named *_tables.cpp or
*_tables.h), or a named constant in the header that owns it
(files/ui_text_ids.h, project/text_ids.h, undo/undo_names.h). Everywhere else
the code names them.
This script fails, naming the file, line and number, on a bare number of three
or more digits in the program's sources (tests aside) where such an id is meant:
  - an argument in the place of a parameter that takes one: an integer
    parameter named id, first, last, knob, field, label, undoCode or ...Id
    (an icon's, region's or codec's id aside) of any function the program's
    headers and sources declare, and the UI text of a look-up (uiText,
    projectUiText, ...UiText), also a number added to a name (410 + tab)
    and either branch of a choice (`mode ? 925 : 940`);
  - a `case 385:` label and a comparison `id == 385` (!=, <, <=, >, >=) of a
    name ending in id, Id, knob or field;
  - a braced list a range-for walks as ids: `for (uint32_t id : {216u, 214u})`;
  - the id range of a command table's row: `CommandRow kRows[] = {{4158, 4158, run}}`;
  - a field of a table's initialiser (`const Row kRows[] = {{...}}`, `constexpr Row kRow = {...}`)
    whose struct names it as an id: an integer field named id, knob, label or ...Id
    (a control id), text, tooltip, caption, title or ...Text, ...Tooltip, ...Caption,
    ...Title (a UI text), each entry of such an array field;
and on any number, also below 100, passed as an undo code to recordUndo or given in a
table's field named undo, undoCode or ...Undo (0 stands for none there).
The dialogs number their own controls and caption them in their own tables, and
the libraries below the editor have no control ids; outside the folders of
CONTROL_FOLDERS only UI text parameters (textId, ...TextId, a UiTextId) and undo
codes are checked, and table initialisers for their undo codes alone.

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
# The look-ups of a UI text by its id, whatever their parameter is called: uiText, projectUiText.
UI_TEXT_FUNCTION = re.compile(r"uiText|\w*UiText")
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
# The fields of a table's struct that hold an id: a control id, a UI text, an undo code.
FIELD_ID = re.compile(r"id|knob|label|(?!icon|region|codec)\w*Id")
FIELD_TEXT = re.compile(r"text|tooltip|caption|title|\w*(?:Text|Tooltip|Caption|Title)")
FIELD_UNDO = re.compile(r"undo|undoCode|\w*Undo")
STRUCT = re.compile(r"\bstruct\s+(" + IDENT + r")\s*(?:final\s*)?(:[^;{]*)?\{")
FIELD_DECLARATION = re.compile(r"^(?:mutable\s+)?(.+?)\s+(" + IDENT + r"(?:\s*\[[^\]]*\])?(?:\s*,\s*" + IDENT
                               + r"(?:\s*\[[^\]]*\])?)*)\s*(?:=.*)?$", re.S)
FUNCTION_POINTER = re.compile(r"\(\s*\*\s*(" + IDENT + r")\s*\)\s*\(")
ANY_NUMBER = r"(?<![\w.'-])[1-9]\d*[uU]?(?![\w.'])"


def is_table(path):
    name = os.path.basename(path)
    return (re.search(r"_tables\.(cpp|h)$", name) is not None or name.startswith("control_registry")
            or path in ("editor/registry_rows.h", "files/ui_text_ids.h", "project/text_ids.h", "undo/undo_names.h"))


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
            if UI_TEXT_FUNCTION.fullmatch(m.group(1)):
                places[m.group(1)].add((0, True))
    return places


def struct_fields(texts):
    """Struct name -> {file: [(field, type, is an array)]} of the aggregates the sources define, in order."""
    structs = collections.defaultdict(dict)
    for path, text in texts:
        for m in STRUCT.finditer(text):
            if m.group(2):
                continue   # a base's fields come first: not read
            fields = []
            for declaration in split_top_level(text[m.end():matching_brace(text, m.end() - 1)], ";", "{(<[", "})>]"):
                d = " ".join(declaration.split())
                if not d or re.match(r"(?:static|using|enum|struct|class|friend|template|typedef)\b", d):
                    continue
                pointer = FUNCTION_POINTER.search(d)
                if pointer:
                    fields.append((pointer.group(1), "", False))
                    continue
                fm = FIELD_DECLARATION.match(d)
                if "(" in re.sub(r"\[[^\]]*\]", "", d.split("=")[0]) or "{" in d or not fm:
                    continue   # a member function, or a field the pattern does not read
                for name in split_top_level(fm.group(2), ","):
                    nm = re.match(r"\s*(" + IDENT + r")\s*(\[)?", name)
                    fields.append((nm.group(1), fm.group(1), nm.group(2) is not None))
            structs[m.group(1)][path] = fields
    return structs


def table_initialiser(structs):
    """The pattern of a table's or one row's initialiser of one of the structs: `const Row kRows[] = {`."""
    return re.compile(r"(?<![\w:])(" + "|".join(sorted(structs, key=len, reverse=True)) + r")\s+(" + IDENT
                      + r")\s*(\[[^\]]*\])?\s*=\s*\{") if structs else None


def table_fields(path, text, structs, table, controls):
    """(line, what) of each bare id in the id fields of the file's table initialisers (undo codes alone
    outside the folders that pass control ids)."""
    out = []
    for m in table.finditer(text) if table else []:
        defined = structs[m.group(1)]
        fields = defined.get(path) or (next(iter(defined.values())) if len(defined) == 1 else None)
        if not fields:
            continue   # a struct of that name is defined in several other files: which one is meant is not read
        end = matching_brace(text, m.end() - 1)
        body = text[m.end():end]
        rows = split_top_level(body, ",", "{(<[", "})>]") if m.group(3) else ["{" + body + "}"]
        for row in rows:
            rm = re.match(r"\s*\{(.*)\}\s*$", row, re.S)
            if not rm:
                continue   # a row made by a function: its parameters are checked as arguments
            for (field, kind, is_array), value in zip(fields, split_top_level(rm.group(1), ",", "{(<[", "})>]")):
                braced = re.match(r"\s*\{(.*)\}\s*$", value, re.S)
                values = split_top_level(braced.group(1), ",", "{(<[", "})>]") if braced else [value]
                if FIELD_UNDO.fullmatch(field):
                    numbers = [v.strip() for v in values if re.fullmatch(r"\s*" + ANY_NUMBER + r"\s*", v)]
                elif (controls and (FIELD_TEXT.fullmatch(field) or FIELD_ID.fullmatch(field))
                      and re.search(ID_TYPE, kind)):
                    numbers = [v.strip() for v in values if ID_NUMBER.search(v)]
                else:
                    continue
                if numbers:
                    at = m.end() + body.find(row.strip())
                    out.append((line_of(text, at), "%s %s of %s {%s}" % (m.group(1), field, m.group(2),
                                                                            ", ".join(numbers))))
    return out


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def bare_ids(source):
    """(file, line, what) of each bare id outside the tables."""
    everything = list(sources(source, LIBRARY_FOLDERS))
    places = id_parameters(everything)
    structs = struct_fields(everything)
    table = table_initialiser(structs)
    call = re.compile(r"(?<![\w])(" + "|".join(sorted(places, key=len, reverse=True)) + r")\s*\(") if places else None
    out = []
    for path, text in everything:
        if is_table(path):
            continue
        for m in UNDO.finditer(text):
            out.append((path, line_of(text, m.start()), "undo code %s" % m.group(1)))
        controls = path.split(os.sep)[0] in CONTROL_FOLDERS
        out += [(path, line, what) for line, what in table_fields(path, text, structs, table, controls)]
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
