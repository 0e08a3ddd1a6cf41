#!/usr/bin/env python3
"""Writes the statement reference (statements.md beside this file) from the engine's catalogue
(setup/engine/script/statement_catalogue.def: every statement, its values in order, and the
marks that say which literal values the run reads) joined with statement_reference.txt (what
each statement does, what each value means and takes, an example).

    statement_reference.py            # rewrites statements.md
    statement_reference.py --check    # exit 1 when the two sources disagree or statements.md is stale
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CATALOGUE = os.path.join(ROOT, "setup", "engine", "script", "statement_catalogue.def")
SOURCE = os.path.join(HERE, "statement_reference.txt")
OUTPUT = os.path.join(HERE, "statements.md")

FORMS = {
    "bool": "`TRUE` or `FALSE`, any letter case (`-1` is true, any other text false)",
    "exact": "`TRUE` acts, letter case included; anything else (`true` too) does nothing",
    "result": "a variable name (NAME); the line declares it",
    "name": "a variable name, NAME or `$NAME$`; the line declares it",
    "text": "any text; `$NAME$` gives a variable's value",
    "path": "a path; `$NAME$` gives a variable's value, doubled backslashes become one",
    "int": "a whole number, or `$NAME$` holding one",
    "build": "read when the package is built, not by the run (tools/testpkg/README.md)",
    "unread": "anything; not read",
}


class Statement:
    def __init__(self, name, family):
        self.name, self.family = name, family
        self.values = []  # (name, marks or None)


def split_marks(value):
    """A catalogue value "kind: required 0..75" as ("kind", "required 0..75"); one without
    marks as (value, None)."""
    name, sep, marks = value.partition(": ")
    return (name, marks.strip()) if sep else (value, None)


def read_catalogue(path=CATALOGUE):
    """The statements of the catalogue in order, each under the heading comment of its group."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    out, family = [], ""
    for k, line in enumerate(lines):
        if line.startswith("// ") and k + 1 < len(lines) and lines[k + 1].startswith("PKW_STATEMENT("):
            family = line[3:].strip()
        m = re.match(r"^PKW_STATEMENT\(\s*\w+\s*,(.*)\)\s*$", line)
        if not m:
            continue
        texts = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1))
        s = Statement(texts[0], family)
        s.values = [split_marks(v) for v in texts[1:] if v != "..."]
        out.append(s)
    if not out:
        raise SystemExit("statement_reference: no PKW_STATEMENT lines in %s" % path)
    return out


class Entry:
    def __init__(self, line):
        self.line = line
        self.does = ""
        self.values = {}  # position -> (meaning, forms)
        self.example = []


def read_reference(path=SOURCE):
    """The reference's entries by statement name. A line it cannot read stops with its number."""
    entries, current = {}, None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f.read().splitlines(), 1):
            where = "%s:%d" % (os.path.basename(path), n)
            if not line.strip() or line.startswith("#"):
                continue
            m = re.match(r"^\[(.+)\]$", line)
            if m:
                if m.group(1) in entries:
                    raise SystemExit("%s: [%s] is there twice" % (where, m.group(1)))
                current = entries[m.group(1)] = Entry(n)
                continue
            if current is None:
                raise SystemExit("%s: a line before the first [Statement]" % where)
            key, sep, text = line.partition(":")
            if not sep:
                raise SystemExit("%s: expected does:, N: or example:" % where)
            if key == "does":
                current.does = text.strip()
            elif key == "example":
                current.example.append(text[1:] if text.startswith(" ") else text)
            elif key.isdigit():
                meaning, sep, forms = text.partition("||")
                if not sep or not meaning.strip() or not forms.strip():
                    raise SystemExit("%s: value %s needs its meaning, \"||\" and its forms" % (where, key))
                if int(key) in current.values:
                    raise SystemExit("%s: value %s is there twice" % (where, key))
                current.values[int(key)] = (meaning.strip(), forms.strip())
            else:
                raise SystemExit("%s: expected does:, N: or example:" % where)
    return entries


def disagreements(statements, entries):
    """What the catalogue and the reference do not share, one text each."""
    out = []
    names = {s.name for s in statements}
    for s in statements:
        e = entries.get(s.name)
        if e is None:
            out.append("the reference has no [%s]" % s.name)
            continue
        if not e.does:
            out.append("[%s] has no does:" % s.name)
        if not e.example:
            out.append("[%s] has no example:" % s.name)
        for n, (value, _) in enumerate(s.values, 1):
            if n not in e.values:
                out.append("[%s] lacks value %d (%s)" % (s.name, n, value))
        for n in sorted(e.values):
            if not 1 <= n <= len(s.values):
                out.append("[%s] names value %d, which the catalogue does not list" % (s.name, n))
    for name in entries:
        if name not in names:
            out.append("[%s] is no statement of the catalogue" % name)
    return out


def forms_of(forms, numbered=False):
    """The forms with their shorthands written out; numbered: a range as "N to M" alone, after
    a text that already says "a whole number"."""
    def shorthand(m):
        word = m.group(1)
        low, dots, high = word.partition("..")
        if dots:
            return ("%s to %s" if numbered else "a whole number from %s to %s") % (low, high)
        return FORMS.get(word, m.group(0))
    return re.sub(r"\{([\w.]+)\}", shorthand, forms)


# Forms that the catalogue's marks say better where a value has them.
PLAIN_FORMS = ("{bool}", "{int}", "{text}", "{path}")


def marks_text(marks, forms):
    """The catalogue's marks as the forms a reader types, followed by the reference's own forms
    where they say more (a value marked only "required" keeps the reference's forms)."""
    parts = []
    for mark in marks.split():
        m = re.fullmatch(r"(-?\d+)\.\.(-?\d+)", mark)
        if mark == "required":
            continue
        elif mark == "number":
            parts.append("a whole number")
        elif m:
            parts.append("a whole number from %s to %s" % m.groups())
        elif mark == "flag":
            parts.append(FORMS["bool"])
        elif "/" in mark:
            choices = mark.split("/")
            parts.append("one of " + ", ".join("`%s`" % c for c in choices) +
                         ("" if all(c.isdigit() for c in choices) else ", letter case included"))
        else:
            parts.append("`%s`" % mark)
    required = "required" in marks.split()
    if not parts:
        text = forms_of(forms)
    else:
        text = "; ".join(parts) + ("" if required else ", or empty")
        # What the reference adds to them: its own forms, less its number range where the marks
        # give one (a range or a fixed set).
        ranged = any(".." in mark or "/" in mark for mark in marks.split())
        extra = re.sub(r"^\{\d+\.\.\d+\}(; )?", "", forms) if ranged else forms
        if extra and extra not in PLAIN_FORMS:
            text += " (%s)" % forms_of(extra, numbered="number" in marks.split())
    return "required: " + text if required else text


def cell(text):
    return text.replace("|", "\\|")


def render(statements, entries):
    out = ["# Statement reference\n\n",
           "Every statement of the setup's catalogue (setup/engine/script/statement_catalogue.def), what\n",
           "each of its values means and takes, and an example. Written by\n",
           "`tools/pkwbuild/statement_reference.py` from the catalogue and statement_reference.txt; a test\n",
           "checks it is current. Values are separated by `|`, value 1 first (README.md: the script\n",
           "source). A value that holds `$NAME$` is read when the line runs. \"Accepted\" is what the run\n",
           "can read there; values read when the package is built are tools/testpkg's (its README.md\n",
           "tells what the package does with each).\n"]
    family = None
    for s in statements:
        e = entries[s.name]
        if s.family != family:
            family = s.family
            out.append("\n## %s\n" % family)
        out.append("\n### %s\n\n%s\n" % (s.name, e.does))
        if s.values:
            out.append("\n| # | value | meaning | accepted |\n|---|---|---|---|\n")
            for n, (value, marks) in enumerate(s.values, 1):
                meaning, forms = e.values[n]
                accepted = marks_text(marks, forms) if marks else forms_of(forms)
                out.append("| %d | %s | %s | %s |\n" % (n, cell(value), cell(meaning), cell(accepted)))
        out.append("\n```pkws\n%s\n```\n" % "\n".join(e.example))
    return "".join(out)


def main(argv):
    if argv not in ([], ["--check"]):
        print(__doc__, file=sys.stderr)
        return 2
    statements, entries = read_catalogue(), read_reference()
    problems = disagreements(statements, entries)
    if problems:
        print("statement_reference: the catalogue and statement_reference.txt disagree:\n  " + "\n  ".join(problems),
              file=sys.stderr)
        return 1
    wanted = render(statements, entries)
    if argv == ["--check"]:
        try:
            with open(OUTPUT, encoding="utf-8") as f:
                current = f.read()
        except FileNotFoundError:
            current = None
        if current != wanted:
            print("statement_reference: statements.md is not current: run tools/pkwbuild/statement_reference.py",
                  file=sys.stderr)
            return 1
        return 0
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
