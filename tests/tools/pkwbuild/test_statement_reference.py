"""The statement reference (tools/pkwbuild/statements.md): written from the engine's catalogue
and statement_reference.txt, current, refused when the two disagree, and every example in it
builds and passes the setup's own script check."""
import concurrent.futures
import contextlib
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest

from test_guide import PROBE, whole_source
from test_pkwbuild import PKWBUILD

HERE = os.path.dirname(os.path.abspath(PKWBUILD))
sys.path.insert(0, HERE)
import pkwbuild  # noqa: E402
import statement_reference  # noqa: E402

GENERATOR = os.path.join(HERE, "statement_reference.py")


def reference_blocks():
    with open(statement_reference.OUTPUT, encoding="utf-8") as f:
        text = f.read()
    sections = re.split(r"^### ", text, flags=re.M)[1:]
    return [(s.split("\n", 1)[0], re.search(r"```pkws\n(.*?)```", s, re.S).group(1)) for s in sections]


class Current(unittest.TestCase):
    def test_the_reference_is_what_the_catalogue_and_its_source_say(self):
        p = subprocess.run([sys.executable, GENERATOR, "--check"], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stderr), (0, ""))
        names = [s.name for s in statement_reference.read_catalogue()]
        self.assertEqual([name for name, _ in reference_blocks()], names)

    def test_the_meanings_the_catalogue_calls_build_data_are_there(self):
        with open(statement_reference.OUTPUT, encoding="utf-8") as f:
            text = f.read()
        write_registry = text[text.index("### Write Registry"):text.index("### Check Process")]
        for row in ("| 1 | build data | The root.", "`HKLM`", "| 2 | build data | The value's type.", "`expandable`"):
            with self.subTest(row):
                self.assertIn(row, write_registry)


class Disagreements(unittest.TestCase):
    """Each way the catalogue and the reference can part is refused, with what parts them."""
    CATALOGUE = ('// Dialogs\nPKW_STATEMENT(Dialog, "Beep", "pitch", "length")\n'
                 'PKW_STATEMENT(Dialog, "Pause")\n')
    REFERENCE = ("[Beep]\ndoes: Beeps.\n1: How high. || {int}\n2: How long. || {int}\nexample: Beep | 440 | 1\n"
                 "[Pause]\ndoes: Waits.\nexample: Pause\n")

    def disagreements(self, catalogue, reference):
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, name) for name in ("catalogue.def", "reference.txt")]
            for path, text in zip(paths, (catalogue, reference)):
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            return statement_reference.disagreements(statement_reference.read_catalogue(paths[0]),
                                                     statement_reference.read_reference(paths[1]))

    def test_each_disagreement_is_named(self):
        cases = [
            ("both agree", self.CATALOGUE, self.REFERENCE, []),
            ("a statement the reference lacks", self.CATALOGUE + 'PKW_STATEMENT(Dialog, "Flash", "count")\n',
             self.REFERENCE, ["the reference has no [Flash]"]),
            ("a value the reference lacks", self.CATALOGUE.replace('"length")', '"length", "volume")'),
             self.REFERENCE, ["[Beep] lacks value 3 (volume)"]),
            ("a statement the catalogue lacks", self.CATALOGUE, self.REFERENCE + "[Flash]\ndoes: x\nexample: Flash\n",
             ["[Flash] is no statement of the catalogue"]),
            ("a value the catalogue lacks", self.CATALOGUE, self.REFERENCE.replace("[Pause]", "3: Loud. || {bool}\n[Pause]"),
             ["[Beep] names value 3, which the catalogue does not list"]),
            ("no example", self.CATALOGUE, self.REFERENCE.replace("example: Pause\n", ""), ["[Pause] has no example:"]),
            ("marks after the value's name", self.CATALOGUE.replace('"pitch"', '"pitch: required 1..20000"'),
             self.REFERENCE, []),
        ]
        for what, catalogue, reference, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.disagreements(catalogue, reference), expected, what)

    def test_a_value_without_its_forms_is_refused_with_its_line(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "reference.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("[Beep]\ndoes: Beeps.\n1: How high.\n")
            with self.assertRaisesRegex(SystemExit, r"reference\.txt:3: value 1 needs its meaning"):
                statement_reference.read_reference(path)

    def test_the_catalogue_marks_give_the_accepted_forms_where_they_are(self):
        statements = [statement_reference.Statement("Beep", "Dialogs")]
        statements[0].values = [statement_reference.split_marks(v) for v in
                                ("pitch: required 1..20000", "mode: 0/1", "loud: flag", "where: required", "length",
                                 "icon: required number", "tone: 0..9")]
        entry = statement_reference.Entry(1)
        entry.does, entry.example = "Beeps.", ["Beep | 440 | 0 | TRUE | here | 1"]
        entry.values = {1: ("How high.", "{int}"), 2: ("How.", "{int}"), 3: ("Loud.", "{text}"),
                        4: ("Where.", "{path}"), 5: ("How long.", "{int}"),
                        6: ("The icon.", "{0..3}; another shows none"), 7: ("The tone.", "{0..9}; 0 the lowest")}
        text = statement_reference.render(statements, {"Beep": entry})
        for row in ("| 1 | pitch | How high. | required: a whole number from 1 to 20000 |",
                    "| 2 | mode | How. | one of `0`, `1`, or empty |",
                    "| 3 | loud | Loud. | `TRUE` or `FALSE`, any letter case",
                    "| 4 | where | Where. | required: a path;",
                    "| 5 | length | How long. | a whole number, or `$NAME$` holding one |",
                    "| 6 | icon | The icon. | required: a whole number (0 to 3; another shows none) |",
                    "| 7 | tone | The tone. | a whole number from 0 to 9, or empty (0 the lowest) |"):
            with self.subTest(row):
                self.assertIn(row, text)

    def test_a_stale_reference_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            stale = os.path.join(folder, "statements.md")
            with open(statement_reference.OUTPUT, encoding="utf-8") as f:
                text = f.read()
            with open(stale, "w", encoding="utf-8") as f:
                f.write(text.replace("Shows a message box", "Shows a box", 1))
            kept = statement_reference.OUTPUT
            statement_reference.OUTPUT = stale
            try:
                self.assertEqual(statement_reference.main(["--check"]), 1)
                self.assertEqual(statement_reference.main([]), 0)
                self.assertEqual(statement_reference.main(["--check"]), 0)
            finally:
                statement_reference.OUTPUT = kept


class Examples(unittest.TestCase):
    def test_every_example_builds_and_passes_the_setup_check(self):
        blocks = reference_blocks()
        with tempfile.TemporaryDirectory() as folder:
            built = []
            for n, (name, block) in enumerate(blocks, 1):
                with self.subTest(name):
                    self.assertRegex(block, re.compile(r"^\s*%s( \||$)" % re.escape(name), re.M))
                    source = os.path.join(folder, "example%d.pkws" % n)
                    with open(source, "w", encoding="utf-8") as f:
                        f.write(whole_source("[Script]\n" + block))
                    # In this process: a hundred Python starts would take minutes on a busy machine.
                    errors = io.StringIO()
                    with contextlib.redirect_stderr(errors):
                        code = pkwbuild.main([source, "--overlay", source + ".ovl"])
                    self.assertEqual((code, errors.getvalue()), (0, ""), block)
                    built.append((name, block, source + ".ovl"))
            if not PROBE:
                return

            def check(example):
                p = subprocess.run([PROBE, example[2]], capture_output=True, text=True)
                return example, (p.returncode, p.stdout)

            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                for (name, block, _), said in pool.map(check, built):
                    with self.subTest(name):
                        self.assertEqual(said, (0, "-1 Script compiled successfully\n"), block)


if __name__ == "__main__":
    unittest.main()
