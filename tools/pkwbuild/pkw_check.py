"""What the setup's own script check would refuse, found while building and told with the source
line and what to change: parameter counts against the statement catalogue, values its marks say
the statement cannot do without or cannot read (pkw_values.py), balanced blocks,
labels, variables used before any statement declares them, expressions it cannot read, wizard
loops that hold more than dialogs, components defined twice and pages without a designer file.

The setup stops with exit code 314 and no word when its check fails, so every refusal here names
the line and the fix. The predeclared variables and the statements that declare a result variable
are read from the engine's own table (setup/engine/script/script_check_rules.def); the passes
follow the engine's check (setup/engine/script/script_check.cpp) in the same order.
"""
import os
import re

from pkw_expression import expression_valid
from pkw_overlay import AUTHORING_MARKERS, read_marks
from pkw_source import BuildError
from pkw_values import refused_value, what_fits

RULES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "setup", "engine", "script",
                     "script_check_rules.def")
PERSISTENCE_MARKER = "$QARN$QARN$"
BLOCK_OPENERS = ("If", "Wizard Loop")
# Parameters the check reads besides the declared result variables: a line must give them. This
# setup reads a missing one as empty, but the script's format would hand over the next
# statement's lines in its place, so a script must not lean on it.
CHECKED_PARAMS = {
    "If": 3, "Else If": 3, "Display Dialog": 4, "Install Files": 3, "GoTo Label": 1, "Label": 1,
    "Set Variable": 1, "Web Media Block": 2, "Is MSI Setup Installed": 2, "Find All Files": 4,
    "Check Disk Space": 1, "Convert Path": 1, "Convert Case": 1, "Extract Path": 1, "Replace String": 1,
    "Evaluate Expression": 2, "Delete Files": 4,
}
# Statements whose result variable the check requires (parameter number).
REQUIRED_RESULT = {"Is MSI Setup Installed": 2, "Find All Files": 4, "Check Disk Space": 1}
# Statements whose parameter 1 must already be a variable, named exactly as written.
NAMES_A_VARIABLE = ("Convert Path", "Convert Case", "Extract Path", "Replace String")


def read_rules(path=RULES):
    """(predeclared names, {command: (parameter, second parameter or 0)})."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise BuildError(f"the script check's rules {path}: {e.strerror}")
    predeclared = re.findall(r'^PKW_PREDECLARED\("([^"]+)"\)', text, re.M)
    declares = {m.group(1): (int(m.group(2)), int(m.group(3)))
                for m in re.finditer(r'^PKW_DECLARES\("([^"]+)",\s*(\d+),\s*(\d+)\)', text, re.M)}
    return predeclared, declares


def strip_variable_marks(text):
    """$NAME$ -> NAME; any other text -> ''."""
    if not text.startswith("$"):
        return ""
    rest = text[1:]
    return rest[:-1] if rest.find("$") == len(rest) - 1 and len(rest) > 1 else ""


def usage(command, meanings):
    return " | ".join([command] + [m.upper().replace(" ", "_") for m in meanings])


class ScriptCheck:
    def __init__(self, statements, catalogue, plugins, rules, marks):
        self.all = statements
        self.marks = marks
        self.live = [s for s in statements if not s.disabled]
        self.catalogue = catalogue
        self.plugins = {p.lower() for p in plugins}
        self.predeclared, self.declares = rules
        self.declared = {}  # upper-case name -> the statement that declared it (None: predeclared)
        for name in self.predeclared:
            self.declared[name.upper()] = None

    def run(self):
        self.parameter_counts()
        self.literal_values()
        self.blocks()
        labels = self.labels()
        self.persistent_variables()
        for s in self.live:
            self.statement(s, labels)
        self.wizard_loops()
        self.components()

    def parameter_counts(self):
        for s in self.live:
            if s.command in AUTHORING_MARKERS or s.command.lower() in self.plugins or s.command not in self.catalogue:
                continue
            meanings = self.catalogue[s.command][1]
            if meanings is None:
                continue
            given = len(s.params)
            if given > len(meanings):
                what = f"takes {len(meanings)} parameter{'s' if len(meanings) != 1 else ''}" if meanings else \
                    "takes no parameters"
                raise BuildError(f"{s.where}: \"{s.command}\" {what}, this line gives {given}: write "
                                 f"{usage(s.command, meanings)} and remove the rest (put a value that holds "
                                 "\"|\" in double quotes)")
            first, second = self.declares.get(s.command, (0, 0))
            needed = max(first, second, CHECKED_PARAMS.get(s.command, 0))
            if given < needed:
                raise BuildError(f"{s.where}: \"{s.command}\" needs at least {needed} parameter"
                                 f"{'s' if needed != 1 else ''}, this line gives "
                                 f"{given}: write {usage(s.command, meanings[:max(needed, given)])} (end the line "
                                 "with \"|\" for an empty last one)")

    def literal_values(self):
        """Values the catalogue marks: one the statement cannot do without, and a literal it reads
        as a number, a flag or one of a fixed set of texts that is none."""
        for s in self.live:
            marks = self.marks.get(s.command)
            if not marks or s.command.lower() in self.plugins:
                continue
            meanings = self.catalogue[s.command][1]
            for n, (meaning, mark) in enumerate(zip(meanings, marks), 1):
                value = s.params[n - 1] if n <= len(s.params) else ""
                refused = refused_value(mark, value)
                if refused == "missing":
                    shown = meanings[:max(n, len(s.params))]
                    raise BuildError(f"{s.where}: \"{s.command}\" needs its {meaning} (parameter {n}): without it the "
                                     f"statement fails or does nothing: write {usage(s.command, shown)}")
                if refused:
                    raise BuildError(f"{s.where}: \"{s.command}\" reads its {meaning} (parameter {n}) as "
                                     f"{what_fits(refused)}, not \"{value}\": write {what_fits(refused)} there, or a "
                                     "$VARIABLE$ that holds one")

    def blocks(self):
        opened = []  # statements of the open blocks
        for s in self.live:
            if s.command in BLOCK_OPENERS:
                opened.append(s)
            elif s.command == "End":
                if not opened:
                    raise BuildError(f"{s.where}: this \"End\" closes no If or Wizard Loop: remove it")
                opened.pop()
            elif s.command in ("Else", "Else If") and not any(o.command == "If" for o in opened):
                raise BuildError(f"{s.where}: \"{s.command}\" stands outside any If block: move it between an If "
                                 "and its End")
            elif s.command == "Label" and opened:
                raise BuildError(f"{s.where}: a Label cannot stand inside a block ({opened[-1].command} at "
                                 f"{opened[-1].where}): move it after the block's End")
        if opened:
            s = opened[-1]
            raise BuildError(f"{s.where}: this \"{s.command}\" has no End: add End after the statements it holds")

    def labels(self):
        labels = {}
        for s in self.all:
            if s.command != "Label":
                continue
            name = s.params[0] if s.params else ""
            if name.upper() in labels:
                raise BuildError(f"{s.where}: the label \"{name}\" is already defined at {labels[name.upper()].where} "
                                 "(letter case aside): rename one of them")
            labels[name.upper()] = s
        return labels

    def declare(self, name, s):
        if name and name.upper() not in self.declared:
            self.declared[name.upper()] = s

    def persistent_variables(self):
        for s in self.all:
            if s.command == "Set Variable" and s.params:
                name, marker, flag = s.params[0].partition(PERSISTENCE_MARKER)
                if marker and flag == "TRUE":
                    self.declare(name, s)

    def undefined(self, s, text, strict):
        """None when the reference passes the setup's test, else the refusal."""
        name = strip_variable_marks(text)
        if not name:
            if not strict or text.upper() in self.declared:
                return None
            name = text
        elif name.upper() in self.declared:
            return None
        hint = "declare it on an earlier line (Set Variable | %s | VALUE, or as a statement's result variable)" % name
        marked = self.declared.get("$" + name.upper() + "$")
        if marked is not None:
            hint = (f"{marked.where} sets a variable named \"${name}$\", dollar signs included: name it there "
                    f"without them ({marked.command} | {name} | …)")
        elif "$" in text and text != "$" + name + "$":
            hint = f"write the variable's name alone, as NAME or $NAME$ (If | NAME | FORM | VALUE | NEGATE)"
        return BuildError(f"{s.where}: the setup would stop here (Variable not defined: {text}): {hint}")

    def statement(self, s, labels):
        p = lambda n: s.params[n - 1] if 0 < n <= len(s.params) else ""  # noqa: E731
        c = s.command
        if c in self.declares:
            first, second = self.declares[c]
            self.declare(p(first), s)
            if second:
                self.declare(p(second), s)
            return
        if c == "Web Media Block":
            if p(1) and not p(2):
                raise BuildError(f"{s.where}: \"Web Media Block\" needs at least one download URL (parameter 2)")
        elif c in REQUIRED_RESULT:
            if not p(REQUIRED_RESULT[c]):
                raise BuildError(f"{s.where}: \"{c}\" needs the name of its result variable (parameter "
                                 f"{REQUIRED_RESULT[c]})")
            self.declare(p(REQUIRED_RESULT[c]), s)
        elif c == "Delete Files":
            if not (text_bool(p(3)) or text_bool(p(4))):
                raise BuildError(f"{s.where}: \"Delete Files\" deletes nothing: set parameter 3 (delete during the "
                                 "install) or parameter 4 (during the removal) to TRUE")
        elif c == "Install Files":
            if not p(3):
                raise BuildError(f"{s.where}: \"Install Files\" needs its target folder (parameter 3), such as "
                                 "$TARGETDIR$, the folder the user chose")
        elif c in NAMES_A_VARIABLE:
            if p(1).upper() not in self.declared:
                raise BuildError(f"{s.where}: the setup would stop here (Variable not defined: {p(1)}): name a "
                                 "variable declared on an earlier line, by its name alone (no dollar signs)")
        elif c == "Evaluate Expression":
            self.declare(p(2), s)
            if not expression_valid(p(1)):
                raise BuildError(f"{s.where}: the setup would stop here (Syntax error in expression): write quoted "
                                 "texts or $NAME$ references compared with = <> < <= > >=, joined by and or or, "
                                 "such as $A$ = \"yes\" and ($B$ <> \"\")")
        elif c == "Set Variable":
            self.declare(p(1).partition(PERSISTENCE_MARKER)[0], s)
        elif c == "GoTo Label":
            if p(1).upper() not in labels:
                raise BuildError(f"{s.where}: there is no \"Label | {p(1)}\" in the script: add the label or "
                                 "correct the name")
        elif c in ("If", "Else If"):
            if not p(1):
                raise BuildError(f"{s.where}: \"{c}\" needs the variable it tests (parameter 1)")
            refused = self.undefined(s, p(3), False) or self.undefined(s, p(1), True)
            if refused:
                raise refused
        elif c == "Display Dialog":
            if not p(1):
                raise BuildError(f"{s.where}: \"Display Dialog\" needs the dialog's name (parameter 1)")
            self.declare(p(2), s)
            if p(4):
                refused = self.undefined(s, p(4), True)
                if refused:
                    raise refused

    def wizard_loops(self):
        loop = None
        for s in self.live:
            if s.command == "Wizard Loop":
                loop = s
            elif s.command == "End" and loop:
                loop = None
            elif loop and s.command not in ("Display Dialog", "Comment", "Ignore"):
                raise BuildError(f"{s.where}: only Display Dialog may stand inside the Wizard Loop of {loop.where}: "
                                 "move this statement after the loop's End")

    def components(self):
        seen = {}
        for s in self.live:
            if s.command == "Define Component" and s.params:
                name = s.params[0]
                if name.upper() in seen:
                    raise BuildError(f"{s.where}: the component \"{name}\" is already defined at "
                                     f"{seen[name.upper()].where}: give one of them another name or remove it")
                seen[name.upper()] = s


def text_bool(text):
    return text.upper() in ("TRUE", "-1")


def check_script(statements, catalogue, plugins, rules=None, marks=None):
    """Refuses (BuildError) what the setup's script check would refuse, parameter counts that do
    not fit the catalogue, and literal values that do not fit its marks."""
    ScriptCheck(statements, catalogue, plugins, rules or read_rules(), read_marks() if marks is None else marks).run()


def check_pages(statements, folders):
    """Every dialog the setup loads at start (an enabled Display Dialog) has its designer file
    (NAME.dfm) in one of the folders the setup's support archive is made of."""
    names = []
    for folder in folders:
        if folder and os.path.isdir(folder):
            names += os.listdir(folder)
    present = {n.lower() for n in names}
    pages = sorted({n[:-4] for n in names if n.lower().endswith(".dfm")})
    for s in statements:
        if s.disabled or s.command != "Display Dialog" or not s.params or "$" in s.params[0]:
            continue
        if s.params[0].lower() + ".dfm" not in present:
            have = ", ".join(pages) if pages else "none"
            raise BuildError(f"{s.where}: no designer file {s.params[0]}.dfm in the pages or support folder (the "
                             f"setup would end with \"Cannot open file\"): add it, or name a page there ({have})")
