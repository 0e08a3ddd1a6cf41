"""The builder refuses what the setup's own script check would refuse (the setup ends with exit code
314 and no word), and sources it cannot read, each with the source line and what to change."""
import os
import subprocess
import sys
import tempfile
import unittest

from test_pkwbuild import HEADER, PKWBUILD, pe_image

PAGES = os.environ.get("PKW_PAGES") or os.path.join(os.path.dirname(__file__), "..", "..", "..", "setup", "pages")


def build(folder, source, *args):
    """(exit code, stderr, whether the output was written) of one build of the source (bytes or text)."""
    path = os.path.join(folder, "s.pkws")
    with open(path, "wb") as f:
        f.write(source if isinstance(source, bytes) else source.encode("utf-8"))
    out = os.path.join(folder, "o.ovl")
    if os.path.exists(out):
        os.remove(out)
    p = subprocess.run([sys.executable, PKWBUILD, path, "--overlay", out] + list(args), capture_output=True, text=True)
    return p.returncode, p.stderr, os.path.exists(out)


def script(*lines):
    return HEADER + "[Script]\n" + "".join(line + "\n" for line in lines)


# what, source, the line named, words of the fix. script() puts its first line on line 6.
REFUSED = [
    ("If given a whole condition", script("Set Variable | GREETING | Hello", 'If | $GREETING$ = "Hello"',
                                          "End"),
     7, 'If | VARIABLE | FORM | VALUE'),
    ("more values than the statement has", script("Set Variable | X | a | b"), 6,
     'Set Variable | VARIABLE | VALUE and remove the rest'),
    ("a statement without parameters given one", script("Hide Dialog | now"), 6, "takes no parameters"),
    ("Display Dialog without the values its check reads",
     script("Display Dialog | Welcome | RESULT", "Set Variable | A | 1"), 6, 'end the line with "|"'),
    ("If without End", script("Set Variable | A | 1", "If | A | 0 | 1 | FALSE", "  Set Variable | B | 2"), 7,
     "add End after"),
    ("End without If", script("Set Variable | A | 1", "End"), 7, "remove it"),
    ("Else outside If", script("Else"), 6, "between an If and its End"),
    ("If inside a loop left open", script("Wizard Loop", "  Display Dialog | Welcome | R | |", "End",
                                          "If | R | 0 | NEXT | FALSE", "Wizard Loop", "End"), 9, "add End"),
    ("Label inside a block", script("Set Variable | A | 1", "If | A | 0 | 1 | FALSE", "  Label | THERE", "End"), 8,
     "move it after the block's End"),
    ("Label twice", script("Label | Start", "Label | START"), 7, "already defined at line 6"),
    ("GoTo without its Label", script("GoTo Label | Nowhere"), 6, "add the label or correct the name"),
    ("If before the variable is set", script("If | LATER | 0 | x | FALSE", "End", "Set Variable | LATER | x"), 6,
     "Variable not defined: LATER"),
    ("If on a variable set with its dollar signs", script("Set Variable | $OWNER$ | Ann",
                                                          "If | $OWNER$ | 0 | Ann | FALSE", "End"),
     7, "line 6 sets a variable named \"$OWNER$\", dollar signs included"),
    ("If comparing with an undeclared reference", script("If | TITLE | 0 | $NOPE$ | FALSE", "End"), 6,
     "Variable not defined: $NOPE$"),
    ("Display Dialog tested on an undeclared variable", script("Display Dialog | Welcome | R | | SHOWIT |"), 6,
     "Variable not defined: SHOWIT"),
    ("Replace String on an undeclared variable", script("Replace String | NAME | a | b | FALSE | TRUE"), 6,
     "name a variable declared on an earlier line"),
    ("statement inside a wizard loop", script("Wizard Loop", "  Display Dialog | Welcome | R | |",
                                              "  Set Variable | A | 1", "End"),
     8, "move this statement after the loop's End"),
    ("Install Files without target folder", script("Install Files | bin | *.txt |"), 6,
     "needs its target folder (parameter 3), such as $TARGETDIR$"),
    ("Delete Files with no mode", script("Delete Files | $TARGETDIR$\\a.txt | | FALSE | FALSE"), 6,
     "set parameter 3 (delete during the install) or parameter 4"),
    ("Check Disk Space without result", script("Check Disk Space |"), 6, "name of its result variable"),
    ("Define Component twice", script("Define Component | Docs | TRUE | The manuals",
                                      "Define Component | DOCS | FALSE | Again"), 7,
     "already defined at line 6: give one of them another name"),
    ("Display Dialog without a name", script("Display Dialog | | R | |"), 6, "needs the dialog's name"),
    ("Evaluate Expression the setup cannot read", script("Set Variable | A | 1", "Evaluate Expression | $A$ + 1 | R"),
     7, "Syntax error in expression): write quoted texts or $NAME$ references compared with"),
]

# Values the catalogue marks (statement_catalogue.def): a value without which the statement fails
# or does nothing, and a literal the run reads as a number, a flag or one of a fixed set that is none.
VALUES_REFUSED = [
    ("Get System Settings without its kind", script("Get System Settings | X |"), 6,
     '"Get System Settings" needs its kind (parameter 2): without it the statement fails or does nothing: '
     "write Get System Settings | RESULT_VARIABLE | KIND"),
    ("Get System Settings with a kind that is no number", script("Comment | a", "Get System Settings | X | seventy"),
     7, 'reads its kind (parameter 2) as a whole number, not "seventy"'),
    ("Create Shortcut with 2 values", script("Create Shortcut | $TARGETDIR$\\notes.exe | Notes"), 6,
     "needs its shortcut folder (parameter 3)"),
    ("Write Registry without a value", script("Write Registry | HKCU | string | Software\\Notes | Folder"), 6,
     "needs its value (parameter 5)"),
    ("Apply Changes without its install and remove values", script("Apply Changes | Progress | RESULT"), 6,
     "write Apply Changes | PROGRESS_DIALOG | RESULT_VARIABLE | INSTALL"),
    ("Apply Changes installing by a word the run reads as false",
     script("Apply Changes | Progress | RESULT | yes | FALSE"), 6,
     'reads its install (parameter 3) as TRUE or FALSE, not "yes"'),
    ("If on a form that is none", script("Set Variable | A | 1", "If | A | 7 | 1 | FALSE", "End"), 7,
     'reads its form (parameter 2) as 0 or 1 or 2 or 3 or 4 or 5, not "7"'),
    ("If without its form", script("Set Variable | A | 1", "If | A | | 1 | FALSE", "End"), 7,
     "needs its form (parameter 2)"),
    ("Read Registry on a root by name", script("Read Registry | R | HKLM | Software | V"), 6,
     'reads its root (parameter 2) as a whole number from 0 to 4, not "HKLM"'),
    ("Delete Registry on a root out of range", script("Delete Registry | 7 | Software\\Notes | | TRUE"), 6,
     "a whole number from 0 to 4"),
    ("Set 64 Bit Mode in lower case, which the run reads as false", script("Set 64 Bit Mode | false | false | true"),
     6, "as TRUE or FALSE (letter case included)"),
    ("MessageBox icon past 32 bits", script("MessageBox | a | b | 4294967296 | 0 | R"), 6, "as a whole number"),
    ("Extract Path part past the last", script("Set Variable | P | c:\\a.txt", "Extract Path | P | 7"), 7,
     "from 0 to 6"),
    ("Create File Type without its extension", script("Create File Type | Notes.Note | $TARGETDIR$\\notes.exe"), 6,
     "needs its extension (parameter 6)"),
    ("a disabled line does not hide the next one", script("@off Get System Settings | X |",
                                                          "Get Folder Location | Y | Programs | TRUE"), 7,
     "reads its kind (parameter 2) as a whole number"),
]

# Sources the setup's check passes, which the builder must take too.
ACCEPTED = [
    ("GoTo a label further down", script("GoTo Label | End Here", "Label | END HERE")),
    ("If on a plain value and a declared result", script("Get Folder Location | MENU | 14 | TRUE",
                                                        "If | MENU | 1 | Programs | FALSE", "End")),
    ("a persistent variable read before it is set", script("If | KEEP | 0 | 1 | FALSE", "End",
                                                          "Set Variable | KEEP$QARN$QARN$TRUE | 1")),
    ("a predeclared variable in either form", script("If | $TARGETDIR$ | 0 | x | FALSE", "Else If | SILENT | 4 | TRUE",
                                                     "End")),
    ("disabled statements are not checked", script("@off If | $X$ = 1", "@off Set Variable | A | b | c")),
    ("a wizard loop of dialogs and comments", script("Wizard Loop", "  Display Dialog | Welcome | R | |",
                                                     "  Comment | next", "  @off Set Variable | A | 1", "End")),
    ("an expression of references and quoted texts", script('Evaluate Expression | $A$ = "x" or ($B$ <> "") | R',
                                                            "If | R | 4 | TRUE | FALSE", "End")),
    ("plug-in commands take any parameters", HEADER + "[PluginCommands]\nCall DLL Function\n[Script]\n"
                                                      "Call DLL Function | a | b | c | d\n"),
    ("literal values as the run reads them", script(
        "Get System Settings | ARCH | 75", "Get Folder Location | MENU | 0x0E | true",
        "Read Registry | R | 2 | Software | V", "If | R | 5 | | -1", "End", "Set 64 Bit Mode | FALSE | FALSE | TRUE",
        "Convert Case | R | 0", "MessageBox | a | b | -1 | +2 | ANSWER", "Extract Path | R | 6",
        "Apply Changes | Progress | RESULT | TRUE | FALSE", "Terminate with Exit Code | 1603")),
    ("values given by reference are read at run time", script(
        "Set Variable | KIND | 75", "Get System Settings | ARCH | $KIND$", "Create Shortcut | $T$ | $N$ | $F$",
        "Apply Changes | Progress | RESULT | $INSTALLING$ | $REMOVING$", "Write Registry | | | $KEY$ | N | $V$")),
    ("values that may stay empty", script("Display Dialog | Interrupted | | TRUE |", "Terminate with Exit Code |",
                                          "Create Shortcut | a.exe | A | Menu | | |",
                                          "Write Registry | | | Software\\Notes | | 1")),
]


class ScriptCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def assert_refused(self, rows):
        for what, source, line, fix in rows:
            with self.subTest(what):
                code, err, written = build(self.dir, source)
                self.assertEqual(code, 1, what)
                self.assertIn("s.pkws: line %d: " % line, err, what)
                self.assertIn(fix, err, what)
                self.assertFalse(written, what)

    def test_what_the_setup_would_refuse_is_refused_with_its_line_and_fix(self):
        self.assert_refused(REFUSED)

    def test_values_the_statement_cannot_read_are_refused_with_their_line_and_fix(self):
        self.assert_refused(VALUES_REFUSED)

    def test_what_the_setup_runs_is_built(self):
        for what, source in ACCEPTED:
            with self.subTest(what):
                code, err, written = build(self.dir, source)
                self.assertEqual((code, err), (0, ""), what)
                self.assertTrue(written, what)

    def test_sources_that_cannot_be_read_are_refused_with_what_to_change(self):
        cases = [
            ("empty file", b"", None, "the source is empty: start it with [Product]"),
            ("comments only", b"# nothing yet\n\n", None, "the source is empty"),
            ("section header without ]", (HEADER + "[Script\nHide Dialog\n").encode(), 5,
             'has no closing "]": write [Script]'),
            ("a picture, not text", b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 1, "is not utf-8 text: save the source as"),
            ("NUL bytes in a text file", (HEADER + "[Script]\n").encode() + b"Hide\0Dialog\n", 6,
             "a NUL character, so this is no text file"),
        ]
        for what, source, line, fix in cases:
            with self.subTest(what):
                code, err, written = build(self.dir, source)
                self.assertEqual(code, 1, what)
                if line:
                    self.assertIn("s.pkws: line %d: " % line, err, what)
                self.assertIn(fix, err, what)
                self.assertFalse(written, what)

    def test_a_page_without_its_designer_file_is_refused(self):
        with open(os.path.join(self.dir, "stub.exe"), "wb") as f:
            f.write(pe_image())
        source = script("Display Dialog | Welcome | R | |", "@off Display Dialog | Gone | R | |",
                        "Display Dialog | NoSuchPage | R | |")
        with open(os.path.join(self.dir, "s.pkws"), "w", encoding="utf-8") as f:
            f.write(source)
        p = subprocess.run([sys.executable, PKWBUILD, os.path.join(self.dir, "s.pkws"), "--stub",
                            os.path.join(self.dir, "stub.exe"), "--out", os.path.join(self.dir, "out", "setup.exe"),
                            "--pages", PAGES, "--formconv", "unused", "--pkwpack", "unused"],
                           capture_output=True, text=True)
        self.assertEqual(p.returncode, 1)
        self.assertIn("line 8: no designer file NoSuchPage.dfm in the pages or support folder", p.stderr)
        self.assertIn("name a page there (Destination, Features, Finish", p.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "out", "setup.exe")))


# REFUSED rows the setup's own check passes: the builder refuses them as well, on purpose (README.md,
# "Deliberate choices"). Every other row is one the setup would stop on with exit code 314.
BUILDER_ONLY = ("more values than the statement has", "a statement without parameters given one",
                "Display Dialog without the values its check reads", "Else outside If", "Define Component twice")
PROBE = os.environ.get("PKW_CHECK_PROBE")


def unchecked_overlay(folder, source):
    """The install script the builder writes for the source, without its check."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(PKWBUILD)))
    from pkw_overlay import build_overlay, encode_overlay
    from pkw_source import parse_source
    path = os.path.join(folder, "unchecked.ovl")
    with open(path, "wb") as f:
        f.write(encode_overlay(build_overlay(*parse_source(source))))
    return path


@unittest.skipUnless(PROBE, "run through ctest in the native tree (script_check_probe)")
class AgainstTheSetupsCheck(unittest.TestCase):
    """The setup's own check (script_check_probe) on the same sources: it passes what the builder
    builds and stops on what the builder refuses in its place."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def check(self, source):
        p = subprocess.run([PROBE, unchecked_overlay(self.dir, source)], capture_output=True, text=True)
        self.assertIn(p.returncode, (0, 1), p.stdout + p.stderr)
        return p.returncode, p.stdout.strip()

    def test_the_setup_stops_on_each_refusal_the_builder_makes_in_its_place(self):
        for what, source, _, _ in REFUSED:
            with self.subTest(what):
                code, said = self.check(source)
                self.assertEqual(code, 0 if what in BUILDER_ONLY else 1, said)

    def test_the_setups_check_passes_the_values_the_builder_refuses(self):
        # The setup reads these values only when the statement runs: it would stop there, or the
        # statement would do nothing.
        for what, source, _, _ in VALUES_REFUSED:
            with self.subTest(what):
                self.assertEqual(self.check(source), (0, "-1 Script compiled successfully"))

    def test_the_setup_passes_what_the_builder_builds(self):
        for what, source in ACCEPTED:
            with self.subTest(what):
                self.assertEqual(self.check(source), (0, "-1 Script compiled successfully"))


class Expressions(unittest.TestCase):
    """The builder reads an expression as the setup's check does (tests/engine/script/conditions_test.cpp
    has the same rows for the engine's reader)."""

    def test_expressions_read_as_the_setup_reads_them(self):
        sys.path.insert(0, os.path.dirname(os.path.abspath(PKWBUILD)))
        from pkw_expression import MAX_DEPTH, expression_valid
        rows = [
            ("one comparison", '"a" = "a"', True), ("without blanks", '"a"="b"', True),
            ("a chain read left to right", '"a" = "a" and "a" = "b" or "b" = "b"', True),
            ("parentheses", '(("a" = "b"))', True), ("a doubled quote inside", '"a""b" = "a""b"', True),
            ("every operator", '"a" <> "b" and "a" <= "a" and "a" >= "b" and "b" > "a" and "1" < "2"', True),
            ("blanks around parentheses", '  ( "x" = "x" )  and  ("y" <> "z")  ', True),
            ("references as quoted names", "$A$ = $B$", True),
            ("references and quoted texts", '$A$ = "x" and ($B$ <> "")', True),
            ("nested as deep as allowed", "(" * (MAX_DEPTH - 2) + '"a" = "a"' + ")" * (MAX_DEPTH - 2), True),
            ("empty", "", False), ("an unknown operator", '"a" == "a"', False),
            ("an upper-case connective", '"a" = "a" AND "b" = "b"', False),
            ("a connective stuck to a parenthesis", '"a" = "a" and("b" = "b")', False),
            ("an unclosed parenthesis", '("a" = "a"', False), ("one parenthesis too many", '"a" = "a")', False),
            ("no right side", '"a" = ', False), ("a chain without its end", '"a" = "a" and', False),
            ("an unclosed quote", '"a = "a"', False), ("a text alone", '"a"', False),
            ("an unquoted text", 'a = "a"', False), ("two texts on the right", '"a" = "a" "b"', False),
            ("xor", '"a" = "a" xor "b" = "b"', False), ("empty parentheses", "()", False),
            ("a reference without its end", "$A$ = $B", False), ("arithmetic", "$A$ + 1", False),
            ("nested too deep", "(" * 250 + '"a" = "a"' + ")" * 250, False),
        ]
        for what, text, valid in rows:
            with self.subTest(what):
                self.assertEqual(expression_valid(text), valid, text)


class WholeNumbers(unittest.TestCase):
    """The builder reads a whole number as the setup's StrToInt does (tests/engine/core has the
    engine's rows)."""

    def test_numbers_read_as_the_setup_reads_them(self):
        sys.path.insert(0, os.path.dirname(os.path.abspath(PKWBUILD)))
        from pkw_values import whole_number
        rows = [
            ("decimal", "75", 75), ("signed", "-12", -12), ("plus sign", "+2", 2),
            ("lowest", "-2147483648", -2**31), ("highest", "2147483647", 2**31 - 1),
            ("past 32 bits", "2147483648", None), ("hexadecimal", "0x0E", 14), ("upper-case X", "0XfF", 255),
            ("top bit of eight digits is the sign", "0x80000000", -2**31), ("nine digits", "0x100000000", None),
            ("negative hexadecimal", "-0x1", -1), ("empty", "", None), ("a word", "seventy", None),
            ("a decimal point", "1.5", None), ("hexadecimal without digits", "0x", None),
        ]
        for what, text, value in rows:
            with self.subTest(what):
                self.assertEqual(whole_number(text), value, text)


class SharedRules(unittest.TestCase):
    """The builder reads the engine's own table of the check's rules."""

    def test_every_rule_line_is_read(self):
        sys.path.insert(0, os.path.dirname(os.path.abspath(PKWBUILD)))
        import pkw_check
        with open(pkw_check.RULES, encoding="utf-8") as f:
            lines = [line for line in f if line.startswith("PKW_")]
        predeclared, declares = pkw_check.read_rules()
        self.assertEqual(len(predeclared) + len(declares), len(lines))
        self.assertEqual(declares["MessageBox"], (5, 0))
        self.assertEqual(declares["Parse String"], (3, 4))
        self.assertIn("TARGETDIR", predeclared)


if __name__ == "__main__":
    unittest.main()
