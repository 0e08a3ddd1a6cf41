#!/usr/bin/env python3
"""Writes the guide's table of the codes an author types (README.md beside this file, between
"<!-- codes -->" and "<!-- end of codes -->") from the catalogues the setup itself reads:
comparison forms, MessageBox icons, buttons and answers, Get Folder Location kinds and the Tag
roles of page controls.

    codes_table.py            # rewrites the table
    codes_table.py --check    # exit 1 when the table is not what the catalogues say
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
GUIDE = os.path.join(HERE, "README.md")
BEGIN, END = "<!-- codes -->\n", "<!-- end of codes -->\n"
CATALOGUES = {
    "forms": "setup/engine/script/comparison_forms.def",
    "box": "setup/engine/statements/message_box_codes.def",
    "folders": "setup/engine/core/folder_kinds.def",
    "tags": "setup/forms/exchange/tag_roles.def",
}


def rows(name, macro):
    """The argument lists of every line "MACRO(...)" of a catalogue, as lists of texts (quotes
    and character quotes taken off)."""
    path = os.path.join(ROOT, CATALOGUES[name])
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out = []
    for m in re.finditer(r"^%s\((.*)\)\s*$" % macro, text, re.M):
        args = re.findall(r'"[^"]*"|\'[^\']*\'|[^,\s][^,]*', m.group(1))
        out.append([a.strip()[1:-1] if a.strip()[:1] in "\"'" else a.strip() for a in args])
    if not out:
        raise SystemExit("codes_table: no %s lines in %s" % (macro, path))
    return out


def table(head, lines):
    return "| " + " | ".join(head) + " |\n|" + "---|" * len(head) + "\n" + \
        "".join("| " + " | ".join(line) + " |\n" for line in lines)


def render():
    out = ["## Codes an author types\n\n",
           "Written from the catalogues the setup reads (`tools/pkwbuild/codes_table.py` rewrites this\n"
           "section; a test checks it is current).\n\n",
           "`If` and `Else If`, parameter 2 (setup/engine/script/comparison_forms.def); when the value and\n"
           "the text both read as whole numbers, every form but 2 and 5 tests that they are the same number,\n"
           "and form 2 that the value is the greater:\n\n",
           table(["form", "true when"], [[code, text] for _, code, text in rows("forms", "PKW_COMPARISON")]),
           "\n`MessageBox | CAPTION | TEXT | ICON | BUTTONS | RESULT_VARIABLE`\n"
           "(setup/engine/statements/message_box_codes.def); another icon code shows none, another buttons\n"
           "code shows OK:\n\n",
           table(["code", "icon", "buttons"], icon_and_buttons()),
           "\nThe result variable gets the button pressed: " +
           ", ".join(text for _, text in rows("box", "PKW_BOX_ANSWER") if text) + ".\n\n",
           "`Get Folder Location | RESULT_VARIABLE | KIND | ALL_USERS`\n"
           "(setup/engine/core/folder_kinds.def); the folder ends with a backslash:\n\n",
           table(["kind", "folder"], [[kind, folder] for kind, _, _, folder in rows("folders", "PKW_FOLDER_KIND")]),
           "\nThe Tag of a control in a page's designer file gives it a role (setup/forms/exchange/tag_roles.def):\n\n",
           table(["control", "Tag", "role"], [[control, tag, role] for control, tag, _, role in
                                              rows("tags", "PKW_TAG_ROLE")])]
    return "".join(out)


def icon_and_buttons():
    icons = {code: icon for code, _, icon in rows("box", "PKW_BOX_ICON")}
    buttons = {code: text for code, _, text in rows("box", "PKW_BOX_BUTTONS")}
    codes = sorted(set(icons) | set(buttons), key=int)
    return [[code, icons.get(code, ""), buttons.get(code, "")] for code in codes]


def current_section(text):
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        raise SystemExit("codes_table: %s has no %s ... %s" % (GUIDE, BEGIN.strip(), END.strip()))
    return start + len(BEGIN), end


def main(argv):
    with open(GUIDE, encoding="utf-8") as f:
        text = f.read()
    start, end = current_section(text)
    wanted = render()
    if argv == ["--check"]:
        if text[start:end] != wanted:
            print("codes_table: the guide's table of codes is not current: run tools/pkwbuild/codes_table.py",
                  file=sys.stderr)
            return 1
        return 0
    if argv:
        print(__doc__, file=sys.stderr)
        return 2
    with open(GUIDE, "w", encoding="utf-8") as f:
        f.write(text[:start] + wanted + text[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
