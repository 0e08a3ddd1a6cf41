"""The setup builder: what it writes behind the stub, and what it refuses to write."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

PKWBUILD = os.environ.get("PKWBUILD") or os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "tools", "pkwbuild", "pkwbuild.py")

HEADER = """[Product]
Code = {0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}
Title = T
RevisionCode = {11111111-2222-3333-4444-555555555555}
"""


def pe_image(symbols=0, appended=b""):
    """A small PE32 file: headers, one 0x200-byte section at 0x200, then appended bytes."""
    b = bytearray(0x400)
    b[0:2] = b"MZ"
    struct.pack_into("<I", b, 0x3C, 0x40)
    b[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", b, 0x44, 0x14C, 1, 0, symbols, 0, 224, 0x102)
    struct.pack_into("<H", b, 0x58, 0x10B)
    struct.pack_into("<II", b, 0x58 + 224 + 16, 0x200, 0x200)
    return bytes(b) + appended


class Builder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def run_builder(self, source, *args, stub=None):
        with open(self.path("s.pkws"), "w", encoding="utf-8", newline="") as f:
            f.write(source)
        argv = [sys.executable, PKWBUILD, self.path("s.pkws")]
        if stub is not None:
            with open(self.path("stub.exe"), "wb") as f:
                f.write(stub)
            argv += ["--stub", self.path("stub.exe"), "--out", self.path("setup.exe")]
        else:
            argv += ["--overlay", self.path("o.ovl")]
        return subprocess.run(argv + list(args), capture_output=True, text=True)

    def test_refuses_what_the_install_script_cannot_hold(self):
        cases = [
            ("lone $ in a list", HEADER + "[PluginCommands]\n$\n", "cannot be stored in the plug-in commands"),
            ("lone $ as a command", HEADER + "[Script]\n$\n", "statement commands"),
            ("lone $ as media", HEADER + "[Script]\n@media=$ Comment\n", "is not a web media block"),
            ("escape text as parameter", HEADER + "[Script]\nComment | $wild_dollar$\n", "reads back as"),
            ("CR inside a line", HEADER + "[Script]\nComment | a\rb\n", "line break"),
            ("no product code", "[Product]\nTitle = T\n", "Code must be a GUID"),
            ("unknown section", HEADER + "[Scripts]\n", "unknown section"),
            ("unclosed quote", HEADER + "[Script]\nComment | \"abc\n", "not closed: end it with a double quote"),
            ("text after a quoted value", HEADER + "[Script]\nEvaluate Expression | \"a\" = \"b\" | R\n",
             "put the whole value in double quotes and double each quote inside it"),
            ("not code page 1252", HEADER + "[Script]\nComment | \u4e2d\n", "code page 1252"),
            ("header used twice", HEADER + "[Script]\n@header=0000000A Comment\n@header=0000000a Comment\n",
             "used twice"),
            ("unknown option", HEADER + "[Script]\n@of Comment\n", "unknown or malformed option"),
            ("unknown statement", HEADER + "[Script]\nFrobnicate Widget | x\n", "unknown statement 'Frobnicate Widget'"),
            ("built-in name in other case", HEADER + "[Script]\nset variable | X | 1\n", "unknown statement"),
            ("disabled unknown statement", HEADER + "[Script]\n@off Frobnicate Widget\n", "unknown statement"),
            ("another product's plug-in", HEADER + "[PluginCommands]\nDownload File\n[Script]\nCall DLL Function\n",
             "unknown statement"),
            ("web media target outside", HEADER + "[WebMediaFiles]\nDATA | a.txt | ..\\..\\victim\n",
             "must lie inside the data folder"),
            ("web media target rooted", HEADER + "[WebMediaFiles]\nDATA | a.txt | C:\\victim\n",
             "must lie inside the data folder"),
            ("web media source outside", HEADER + "[WebMediaFiles]\nDATA | .. | bin\n", "must lie inside its block"),
            ("web media source rooted", HEADER + "[WebMediaFiles]\nDATA | \\x\\a.txt | bin\n",
             "must lie inside its block"),
            ("web media block name", HEADER + "[WebMediaFiles]\n..\\x | a.txt | bin\n", "not a web media block name"),
            ("Web Media Block name", HEADER + "[Script]\nWeb Media Block | ..\\x | http://h/x.7zip\n",
             "not a web media block name"),
            ("@media outside", HEADER + "[Script]\n@media=..\\x\\ Comment\n", "not a web media block"),
        ]
        for name, source, message in cases:
            with self.subTest(name):
                r = self.run_builder(source)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.path("o.ovl")))

    def test_statements_known_to_the_setup_or_listed_as_plug_ins(self):
        source = HEADER + """[PluginCommands]
Call DLL Function
[Script]
Set Variable | X | 1
call dll function | a
@off Label | DONE
Code Folding Region
"""
        r = self.run_builder(source)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_stub_must_be_stripped_and_bare(self):
        source = HEADER + "[Script]\nComment\n"
        r = self.run_builder(source, stub=pe_image(symbols=0x600))
        self.assertIn("not stripped", r.stderr)
        r = self.run_builder(source, stub=pe_image(appended=b"x"))
        self.assertIn("already carries 1 appended bytes", r.stderr)
        self.assertFalse(os.path.exists(self.path("setup.exe")))

        r = self.run_builder(source, stub=pe_image())
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("setup.exe"), "rb") as f:
            data = f.read()
        self.assertEqual(data[:0x400], pe_image())
        self.assertTrue(data[0x400:].startswith(b"Comment\r\n$\r\n{"))
        self.assertTrue(data.endswith(b"TITLE\r\nT\r\n$\r\n"))

    def test_setup_gets_the_modes_of_a_new_program_file(self):
        umask = os.umask(0o022)
        self.addCleanup(os.umask, umask)
        r = self.run_builder(HEADER + "[Script]\nComment\n", stub=pe_image())
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.stat(self.path("setup.exe")).st_mode & 0o777, 0o755)

    def test_language_file_goes_behind_pkw_lib(self):
        with open(self.path("pkw.in"), "wb") as f:
            f.write(pe_image())
        with open(self.path("lang.loc"), "wb") as f:
            f.write(b"lines\r\n")
        r = self.run_builder(HEADER, "--pkwlib", self.path("pkw.in"), "--lang", self.path("lang.loc"),
                             stub=pe_image())
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("pkw.lib"), "rb") as f:
            self.assertEqual(f.read(), pe_image() + b"lines\r\n")

    @unittest.skipUnless(os.environ.get("PKW_PACK"), "PKW_PACK not set")
    def test_web_media_blocks_are_packed_and_their_sha256_recorded(self):
        import hashlib
        os.makedirs(self.path("media/data/bin"))
        with open(self.path("media/data/bin/app.txt"), "w") as f:
            f.write("the program")
        source = HEADER + "[WebMediaBlocks]\nDATA = media/data\n"
        r = self.run_builder(source, "--pkwpack", os.environ["PKW_PACK"])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("DATA.7zip"), "rb") as f:
            sha = hashlib.sha256(f.read()).hexdigest()
        size = os.path.getsize(self.path("DATA.7zip"))
        with open(self.path("o.ovl"), "rb") as f:
            overlay = f.read()
        self.assertIn(b"WEBMEDIASHA256_DATA\r\n" + sha.encode() + b"\r\n", overlay)
        self.assertIn(b"WEBMEDIASIZE_DATA\r\n%d\r\n" % size, overlay)
        listed = subprocess.run([os.environ["PKW_PACK"], "-l", self.path("DATA.7zip")], capture_output=True, text=True)
        self.assertIn("DATA/bin/app.txt", listed.stdout.replace("\\", "/"))
        # The stored password is unscrambled as the setup does ("1705" stands for "ab").
        import importlib.util
        found = importlib.util.spec_from_file_location("pkwbuild", PKWBUILD)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        self.assertEqual(module.unscramble_password("1705"), "ab")
        r = self.run_builder(HEADER + "[WebMediaBlocks]\nDATA = missing\n", "--pkwpack", os.environ["PKW_PACK"])
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("no folder", r.stderr)

    def test_same_source_same_statement_ids_and_headers(self):
        source = HEADER + "[Script]\nCreate Shortcut | a.exe | A | Menu\nComment\nCreate Shortcut | b.exe | B | Menu\n"
        outputs = []
        for _ in range(2):
            self.assertEqual(self.run_builder(source).returncode, 0)
            with open(self.path("o.ovl"), "rb") as f:
                outputs.append(f.read())
        self.assertEqual(outputs[0], outputs[1])
        lines = outputs[0].split(b"\r\n")
        headers = lines[lines.index(b"English") + 1:][:4]
        self.assertEqual([headers[1], headers[3]], [b"0", b"2"])  # only the action statements
        self.assertNotEqual(headers[0], headers[2])


def load_pkwbuild():
    sys.path.insert(0, os.path.dirname(os.path.abspath(PKWBUILD)))
    import pkwbuild
    return pkwbuild


TRANSLATED = HEADER + """
[Script]
@id={AAAAAAAA-0000-0000-0000-000000000001} MessageBox | Probe | Hello $WHO$ | 0 | 0 | ANSWER
Set Variable | WHO | world
@id={AAAAAAAA-0000-0000-0000-000000000002} If | WHO | 0 | world | FALSE
End
Localization Variable | $FAREWELL$ | Goodbye

[Translations german]
Messages = german.loc
{aaaaaaaa-0000-0000-0000-000000000001} | Probe-DE | Hallo $WHO$
$farewell$ | Auf Wiedersehen

[Translations French]
{AAAAAAAA-0000-0000-0000-000000000002} | WHO
"""


class Translations(unittest.TestCase):
    """The translation files the setup reads from its support folder."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def build(self, source, *args):
        path = os.path.join(self.dir.name, "s.pkws")
        with open(path, "w", encoding="utf-8") as f:
            f.write(source)
        with open(os.path.join(self.dir.name, "german.loc"), "wb") as f:
            f.write(b"Fehler\r\n")
        with open(os.path.join(self.dir.name, "stub.exe"), "wb") as f:
            f.write(pe_image())
        argv = [sys.executable, PKWBUILD, path, "--stub", os.path.join(self.dir.name, "stub.exe"),
                "--out", os.path.join(self.dir.name, "out", "setup.exe")]
        return subprocess.run(argv + list(args), capture_output=True, text=True)

    @unittest.skipUnless(os.environ.get("PKW_PACK"), "PKW_PACK not set")
    def test_parallel_lists_with_the_scripts_own_text_where_a_language_has_none(self):
        support = os.path.join(self.dir.name, "support")
        os.makedirs(support)
        with open(os.path.join(support, "readme.txt"), "w") as f:
            f.write("kept")
        result = self.build(TRANSLATED, "--pkwpack", os.environ["PKW_PACK"], "--support", support)
        self.assertEqual(result.returncode, 0, result.stderr)
        m1, m2 = "{AAAAAAAA-0000-0000-0000-000000000001}", "{AAAAAAAA-0000-0000-0000-000000000002}"
        var = "KESTRAVO$FAREWELL$KESTRAVO"
        expected = {
            "T.mtx": [m1, m1, m2, m2, var],
            "translations.Original": ["Probe", "Hello $WHO$", "WHO", "world", "Goodbye"],
            "translations.Map": ["", "", "", "", ""],
            "translations.German": ["Probe-DE", "Hallo $WHO$", "WHO", "world", "Auf Wiedersehen"],
            "translations.French": ["Probe", "Hello $WHO$", "WHO", "world", "Goodbye"],
        }
        with zipfile.ZipFile(os.path.join(self.dir.name, "out", "setup.res")) as z:
            self.assertEqual(sorted(z.namelist()), sorted(list(expected) + ["readme.txt", "shared.translations.German"]))
            for name, lines in expected.items():
                with self.subTest(name):
                    self.assertEqual(z.read(name), b"".join(l.encode() + b"\r\n" for l in lines))
            self.assertEqual(z.read("shared.translations.German"), b"Fehler\r\n")
            self.assertEqual(z.read("readme.txt"), b"kept")

    def test_refuses_translations_the_setup_could_not_find(self):
        script = HEADER + "[Script]\n@id={AAAAAAAA-0000-0000-0000-000000000001} MessageBox | a | b\n" \
                          "@id={AAAAAAAA-0000-0000-0000-000000000002} Comment | c\n"
        cases = [
            ("unknown language", "[Translations Klingon]\n", "not a language the setup knows"),
            ("language twice", "[Translations German]\n[Translations GERMAN]\n", "second [Translations German]"),
            ("no such statement", "[Translations German]\n{AAAAAAAA-0000-0000-0000-000000000009} | x\n",
             "no translatable statement"),
            ("statement without texts", "[Translations German]\n{AAAAAAAA-0000-0000-0000-000000000002} | x\n",
             "no translatable statement"),
            ("more texts than it has", "[Translations German]\n{AAAAAAAA-0000-0000-0000-000000000001} | x | y | z\n",
             "has 2 translatable text(s)"),
            ("translated twice", "[Translations German]\n{AAAAAAAA-0000-0000-0000-000000000001} | x\n"
                                 "{AAAAAAAA-0000-0000-0000-000000000001} | y\n", "translated twice"),
            ("no such variable", "[Translations German]\n$NONE$ | x\n", "no translatable statement"),
            ("neither statement nor variable", "[Translations German]\nHello | x\n", "names a statement"),
            ("missing language file", "[Translations German]\nMessages = none.loc\n", "no language file"),
            ("outside code page 1252", "[Translations Russian]\n{AAAAAAAA-0000-0000-0000-000000000001} | \u041f\n",
             "code page 1252"),
        ]
        for what, section, message in cases:
            with self.subTest(what):
                result = self.build(script + section, "--pkwpack", "pkwpack-not-needed")
                self.assertEqual(result.returncode, 1, what)
                self.assertIn(message, result.stderr, what)
                self.assertFalse(os.path.exists(os.path.join(self.dir.name, "out", "setup.exe")), what)


@unittest.skipUnless(os.environ.get("PKW_FORMCONV") and os.environ.get("PKW_PACK"), "run through ctest natively")
class Pages(unittest.TestCase):
    """The stock pages: converted to form resources and packed with their rule files."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def build(self, pages, support=None, page="Welcome"):
        source = os.path.join(self.dir.name, "s.pkws")
        with open(source, "w", encoding="utf-8") as f:
            f.write(HEADER + "[Script]\nDisplay Dialog | %s | RESULT | 0 |\n" % page)
        with open(os.path.join(self.dir.name, "stub.exe"), "wb") as f:
            f.write(pe_image())
        argv = [sys.executable, PKWBUILD, source, "--stub", os.path.join(self.dir.name, "stub.exe"),
                "--out", os.path.join(self.dir.name, "out", "setup.exe"), "--pages", pages,
                "--formconv", os.environ["PKW_FORMCONV"], "--pkwpack", os.environ["PKW_PACK"]]
        if support:
            argv += ["--support", support]
        return subprocess.run(argv, capture_output=True, text=True)

    def test_pages_go_into_the_support_archive_as_form_resources(self):
        support = os.path.join(self.dir.name, "support")
        os.makedirs(support)
        with open(os.path.join(support, "license.txt"), "w") as f:
            f.write("terms")
        result = self.build(os.environ["PKW_PAGES"], support)
        self.assertEqual(result.returncode, 0, result.stderr)
        with zipfile.ZipFile(os.path.join(self.dir.name, "out", "setup.res")) as z:
            names = set(z.namelist())
            for page in ("Welcome", "Licence", "Destination", "Features", "Ready", "Progress", "Finish",
                         "Maintenance", "Interrupted"):
                with self.subTest(page):
                    self.assertIn(page + ".dfm.pkwf", names)
                    data = z.read(page + ".dfm")
                    self.assertEqual(data[:1], b"\xff", "a form resource, not the text form")
                    self.assertIn(b"TPF0", data[:64])
            self.assertIn("license.txt", names)
            self.assertIn(b"Accept.Checked = True)  THEN  Next.Enabled := True;", z.read("Licence.dfm.pkwf"))

    def test_a_page_without_rule_file_or_with_an_unknown_class_is_refused(self):
        cases = [
            ("no rule file", {"P.dfm": "object P: TForm\nend\n"}, "has no rule file P.dfm.pkwf"),
            ("unknown class", {"P.dfm": "object P: TForm\n object W: TWebBrowser\n end\nend\n", "P.dfm.pkwf": ""},
             "formconv refused P.dfm"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                pages = tempfile.mkdtemp(dir=self.dir.name)
                for name, text in files.items():
                    with open(os.path.join(pages, name), "w") as f:
                        f.write(text)
                result = self.build(pages, page="P")
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)


class StatementLines(unittest.TestCase):
    """A run-time error names a statement by its number ("Line N"); --lines maps each number to
    its source line."""

    setUp, path, run_builder = Builder.setUp, Builder.path, Builder.run_builder

    SOURCE = HEADER + """
# blank lines, comments and a block above and between the statements
[Script]
Set Variable | A | 1

If | A | 0 | 1 | FALSE
  # inside the block
  @off Set Variable | B | 2
  Parse String | x | y | L | R | $MODE$ | FALSE | FALSE
End
Localization Variable | $BYE$ | Goodbye

Terminate Install
[Translations German]
$BYE$ | Auf Wiedersehen
"""

    def test_each_statement_number_is_mapped_to_its_source_line(self):
        wanted = ("Line 1: s.pkws line 8 (Set Variable)\n"
                  "Line 2: s.pkws line 10 (If)\n"
                  "Line 3: s.pkws line 12 (Set Variable)\n"
                  "Line 4: s.pkws line 13 (Parse String)\n"
                  "Line 5: s.pkws line 14 (End)\n"
                  "Line 6: s.pkws line 15 (Localization Variable)\n"
                  "Line 7: s.pkws line 17 (Terminate Install)\n")
        printed = self.run_builder(self.SOURCE, "--lines")
        self.assertEqual((printed.returncode, printed.stderr, printed.stdout), (0, "", wanted))
        written = self.run_builder(self.SOURCE, "--lines", self.path("s.lines"))
        self.assertEqual((written.returncode, written.stderr, written.stdout), (0, "", ""))
        with open(self.path("s.lines"), encoding="utf-8") as f:
            self.assertEqual(f.read(), wanted)
        # The numbers are those of the install script the setup reads: statement N is the Nth
        # command of its first list.
        self.assertEqual(self.run_builder(self.SOURCE).returncode, 0)
        with open(self.path("o.ovl"), "rb") as f:
            commands = f.read().decode("cp1252").split("\r\n")
        for line in wanted.splitlines():
            number, command = int(line.split(":")[0][5:]), line.split("(")[1][:-1]
            self.assertEqual(commands[number - 1], command, line)


class Catalogue(unittest.TestCase):
    """The builder knows the statements from the engine's own catalogue."""

    def setUp(self):
        self.pkwbuild = load_pkwbuild()

    def test_every_catalogue_line_is_read_and_its_statement_accepted(self):
        with open(self.pkwbuild.CATALOGUE, encoding="utf-8") as f:
            lines = [line for line in f if line.strip().startswith("PKW_STATEMENT")]
        catalogue = self.pkwbuild.read_catalogue()
        self.assertEqual(len(catalogue), len(lines))  # no line skipped, no name twice
        source = HEADER + "[Script]\n" + "".join(name + " | x\n" for name in sorted(catalogue))
        self.pkwbuild.build_overlay(*self.pkwbuild.parse_source(source))

    def test_layouts_name_what_each_parameter_means(self):
        cases = [
            ("MessageBox", "Dialog", 5, "result variable"),
            ("Install Files", "Action", 3, "target folder"),
            ("Set Variable", "Text", 1, "variable"),
        ]
        catalogue = self.pkwbuild.read_catalogue()
        for command, family, n, meaning in cases:
            with self.subTest(command):
                self.assertEqual(catalogue[command][0], family)
                self.assertEqual(catalogue[command][1][n - 1], meaning)
        self.assertEqual(catalogue["Hide Dialog"][1], [])
        self.assertIsNone(catalogue["Comment"][1])  # any lines, none read

    def test_marks_are_read_apart_from_the_meanings(self):
        catalogue, marks = self.pkwbuild.read_catalogue(), self.pkwbuild.read_marks()
        self.assertEqual(catalogue["Get System Settings"][1], ["result variable", "kind"])
        self.assertEqual(marks["Get System Settings"], ["", "required number"])
        self.assertEqual(marks["If"][1:], ["required 0/1/2/3/4/5", "", "flag"])
        self.assertNotIn("Set Variable", marks)  # no marked value
        # Every mark is one the catalogue's head lists (the engine's build-time check holds the same).
        for command, layout in marks.items():
            for words in layout:
                for mark in words.split():
                    with self.subTest(command=command, mark=mark):
                        self.assertRegex(mark, r"^(required|number|flag|-?\d+\.\.-?\d+|[^/\s]+(/[^/\s]+)+)$")

    def test_a_malformed_catalogue_line_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "c.def")
            with open(path, "w", encoding="utf-8") as f:
                f.write('// comment\nPKW_STATEMENT(Text, "Set Variable", variable)\n')
            with self.assertRaisesRegex(self.pkwbuild.BuildError, "line 2: not a catalogue line"):
                self.pkwbuild.read_catalogue(path)


if __name__ == "__main__":
    unittest.main()
