"""The setup program end to end under Wine: setups made by the setup builder, run silently and
interactively, checked by their exit codes, message boxes, support folders and logs.

Every test builds its setup in its own folder and gives it its own temporary folder (through
setup_probe, which also reads the full 32-bit exit code and answers the message boxes).

Paths come from the environment (tests/setup_exe/CMakeLists.txt sets them): PKW_STUB, PKW_LIB,
PKW_PACK, PKW_PROBE, PKW_BUILD, PKW_WINE_RUN, PKW_WORK, and PKW_PAGE_DRIVER for the wizard walk.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

ENV = {k: os.environ.get(k) for k in
       ("PKW_STUB", "PKW_LIB", "PKW_PACK", "PKW_PROBE", "PKW_BUILD", "PKW_WINE_RUN", "PKW_WORK", "PKW_PAGE_DRIVER")}

HEADER = """[Product]
Code = {0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}
Title = Exit Test
RevisionCode = {11111111-2222-3333-4444-555555555555}

[Script]
"""

GREETING = HEADER + """
Set Variable | GREETING | Hello
If | GREETING | 0 | Hello | FALSE
  MessageBox | Probe | greeting is $GREETING$ | 0 | 0 | ANSWER
Else
  Terminate with Exit Code | 9
End
"""

CAPTION = "Pakworth Wizard"
INSTALL_ERROR = "Runtime error in install: "

# The start-up's tag lines around a script that runs to its end.
TAGS_OF_A_RUN = [
    "<Pakworth>", "  <SetupSplash>",
    "    <StubSize>", "    </StubSize>", "    <StubData>", "    </StubData>",
    "    <GlobalLists>", "    </GlobalLists>", "    <SupportDir>", "    </SupportDir>",
    "    <ExtractArchive>", "    </ExtractArchive>", "    <ExtractResource>", "    </ExtractResource>",
    "    <ResourcePath>", "    </ResourcePath>", "    <Dialogs>", "    </Dialogs>",
    "  </SetupSplash>", "  <RunScript>",
    "    <Variables>", "    </Variables>", "    <CompileScript>", "    </CompileScript>",
    "    <BootStrap>", "    </BootStrap>", "    <qarn>", "    </qarn>", "    <ExitScript>", "    </ExitScript>",
    "  </RunScript>", "  <Free>", "  </Free>", "  <CachedSupportDir>", "  </CachedSupportDir>", "</Pakworth>",
]


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Setup:
    """A setup folder: setup.exe (stub + install script), pkw.lib, setup.res, setup.msi."""

    def __init__(self, root, script=GREETING, support=None, package=".msi", lang=None, sources=None, build_args=()):
        self.root = root
        self.dir = os.path.join(root, "dist")
        self.temp = os.path.join(root, "temp")
        os.makedirs(self.dir)
        os.makedirs(self.temp)
        self.exe = os.path.join(self.dir, "setup.exe")
        self.log = os.path.join(root, "setup.log")
        if script is not None:
            source = os.path.join(root, "setup.pkws")
            with open(source, "w", encoding="utf-8") as f:
                f.write(script)
            # Files the script source names (language files), beside it.
            for name, data in (sources or {}).items():
                with open(os.path.join(root, name), "wb") as f:
                    f.write(data)
            extra = list(build_args)
            if lang is not None:
                extra += ["--lang", os.path.join(root, "lang.loc")]
                with open(extra[-1], "wb") as f:
                    f.write(lang)
            subprocess.run([sys.executable, ENV["PKW_BUILD"], source, "--stub", ENV["PKW_STUB"],
                            "--out", self.exe, "--pkwlib", ENV["PKW_LIB"]] + extra,
                           check=True, capture_output=True)
        else:
            shutil.copy(ENV["PKW_STUB"], self.exe)
            shutil.copy(ENV["PKW_LIB"], self.dir)
        if support is not None:
            self.write_support(support)
        if package:
            open(os.path.join(self.dir, "setup" + package), "wb").close()

    def write_support(self, files):
        with zipfile.ZipFile(os.path.join(self.dir, "setup.res"), "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in files.items():
                z.writestr(name, data)

    def overlay(self):
        """The install script behind the stub."""
        with open(ENV["PKW_STUB"], "rb") as f:
            stub = len(f.read())
        with open(self.exe, "rb") as f:
            return f.read()[stub:]

    def replace_overlay(self, overlay):
        with open(ENV["PKW_STUB"], "rb") as f:
            stub = f.read()
        with open(self.exe, "wb") as f:
            f.write(stub + overlay)

    def run(self, *args, silent=True, timeout_ms=60000, log=None):
        """Runs the setup; returns (exit code, [box texts as caption|text]). log: the "/l="
        value in place of the setup's own log."""
        result = os.path.join(self.root, "result.txt")
        command = '"%s"%s /l=%s %s' % (win_path(self.exe), " /s" if silent else "",
                                       log if log is not None else win_path(self.log), " ".join(args))
        # Output into files: a pipe would be held open by Wine's helper processes.
        with open(os.path.join(self.root, "wine.out"), "wb") as out:
            subprocess.run([ENV["PKW_WINE_RUN"], ENV["PKW_PROBE"], win_path(result), win_path(self.temp),
                            str(timeout_ms), command],
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                           timeout=timeout_ms / 1000 + 60, check=True)
        with open(result, encoding="latin-1") as f:
            lines = f.read().splitlines()
        exit_code = lines[0].split("=", 1)[1]
        boxes = [l.split("=", 1)[1] for l in lines[1:] if l.startswith("box=")]
        self.last_ms = next(float(l[3:]) for l in lines if l.startswith("ms="))
        self.windows = [l.split("=", 1)[1] for l in lines if l.startswith("window=")]
        # "timeout", or "window" when the probe stopped at a window (PKW_PROBE_UNTIL).
        return (int(exit_code) if exit_code not in ("timeout", "window") else exit_code), boxes

    def log_lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            return f.read().decode("utf-16-le").split("\r\n")[:-1]

    def tags(self):
        return [l for l in self.log_lines() if l.strip().startswith("<")]

    def support_folders(self):
        return sorted(n for n in os.listdir(self.temp) if n.startswith("pkw"))


@unittest.skipUnless(all(ENV[k] for k in ENV if k not in ("PKW_WORK", "PKW_PAGE_DRIVER")),
                     "run through ctest in the win64 tree")
class SetupTest(unittest.TestCase):
    def setUp(self):
        work = ENV["PKW_WORK"]
        if work:
            os.makedirs(work, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="setup-", dir=work)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.n = 0

    def setup(self, **kw):
        self.n += 1
        return Setup(os.path.join(self.root, str(self.n)), **kw)


class SilentRun(SetupTest):
    def test_script_runs_to_its_end_and_the_support_folder_goes(self):
        s = self.setup(support={"readme.txt": "hello", "sub/deep.txt": "x" * 5000})
        code, boxes = s.run()
        self.assertEqual((code, boxes), (0, []))
        self.assertIn("    MessageBox: Probe: greeting is Hello", s.log_lines())
        self.assertEqual(s.tags(), TAGS_OF_A_RUN)
        self.assertEqual(s.support_folders(), [])

    def test_an_entry_nested_past_the_path_limit_goes_with_the_support_folder(self):
        # 300 folders deep: far longer than an 8-bit path, yet unpacked, so removed as well.
        s = self.setup(support={"readme.txt": "hello", "/".join(["d"] * 300) + "/deep.txt": "x"})
        code, boxes = s.run()
        self.assertEqual((code, boxes), (0, []))
        self.assertEqual(s.tags(), TAGS_OF_A_RUN)
        self.assertEqual(s.support_folders(), [])

    def test_exit_code_of_the_script_and_command_line_overrides(self):
        script = HEADER + """
MessageBox | Probe | A=$A$ X=$X$ | 0 | 0 | ANSWER
Terminate with Exit Code | 1603
"""
        s = self.setup(script=script, support={"readme.txt": "hello"})
        code, boxes = s.run("a=b", "x=1=2", "/y=3")
        self.assertEqual((code, boxes), (1603, []))
        self.assertIn("    MessageBox: Probe: A=b X=1=2", s.log_lines())
        self.assertEqual(s.support_folders(), [])

    def test_patch_alone_is_enough(self):
        s = self.setup(support={"readme.txt": "hello"}, package=".msp")
        self.assertEqual(s.run(), (0, []))
        self.assertEqual(s.support_folders(), [])

    def test_dialogs_load_from_the_support_folder(self):
        PAGE = "object Welcome: TForm\n  Caption = 'Welcome'\nend\n"
        dialogs = HEADER + """
Display Dialog | Welcome | RESULT | 0 |
@off Display Dialog | Gone | RESULT | 0 |
"""
        cases = [
            ("designer and rule file", {"Welcome.dfm": PAGE, "Welcome.dfm.pkwf": ""}, 0, None),
            ("rule file missing", {"Welcome.dfm": PAGE}, 11, "Welcome.dfm.pkwf"),
            ("designer file malformed", {"Welcome.dfm": "object", "Welcome.dfm.pkwf": ""}, 11,
             "Welcome.dfm\" at offset 6"),
            ("designer file missing", {"readme.txt": ""}, 11, "Welcome.dfm"),
        ]
        for name, files, expected, missing in cases:
            with self.subTest(name):
                s = self.setup(script=dialogs, support=files)
                code, boxes = s.run()
                self.assertEqual((code, boxes), (expected, []))
                if missing:
                    errors = [l for l in s.log_lines() if INSTALL_ERROR in l]
                    self.assertEqual(len(errors), 1, s.log_lines())
                    self.assertIn(missing, errors[0])
                self.assertEqual(s.support_folders(), [])


@unittest.skipUnless(ENV["PKW_PAGE_DRIVER"], "needs the page driver")
class AttendedWizard(SetupTest):
    """Pages on screen, driven from a second process as a user would."""

    def test_wizard_of_three_text_pages_walked_by_a_user(self):
        def page(name, body):
            buttons = "".join("  object Walk%s%s: TButton\n    Left = %d\n    Top = 160\n    Width = 80\n    Height = 24\n"
                              "    Caption = '%s'\n    Tag = %d\n  end\n" % (label, name, left, label, tag)
                              for label, left, tag in (("Back", 120, 2), ("Next", 210, 1), ("Cancel", 300, 3)))
            return ("object %s: TForm\n  Caption = 'Walk: %s of $TITLE$'\n  ClientWidth = 400\n  ClientHeight = 200\n%s%send\n"
                    % (name, name, body, buttons))
        pages = {
            "Name.dfm": page("Name", "  object WalkUser: TEdit\n    Left = 8\n    Top = 8\n    Width = 200\n"
                                     "    Height = 21\n    Hint = 'USERNAME'\n  end\n"),
            "Options.dfm": page("Options", "  object WalkDocs: TRzCheckBox\n    Left = 8\n    Top = 8\n    Width = 200\n"
                                           "    Height = 20\n    Caption = 'Documentation'\n    Hint = 'WANTDOCS'\n  end\n"
                                           "  object WalkTypical: TRzRadioButton\n    Left = 8\n    Top = 40\n"
                                           "    Width = 100\n    Height = 20\n    Hint = 'TYPICAL'\n    Checked = True\n"
                                           "  end\n  object WalkFull: TRzRadioButton\n    Left = 120\n    Top = 40\n"
                                           "    Width = 100\n    Height = 20\n    Hint = 'FULL'\n  end\n"),
            "Ready.dfm": page("Ready", ""),
        }
        for name in list(pages):
            pages[name + ".pkwf"] = ""
        script = HEADER + """
Set Variable | USERNAME |
Wizard Loop
  Display Dialog | Name | R | |
  Display Dialog | Options | R | |
  Display Dialog | Ready | R | |
End
MessageBox | Walked | user=$USERNAME$ docs=$WANTDOCS$ typical=$TYPICAL$ full=$FULL$ result=$R$ | 0 | 0 | ANSWER
"""
        s = self.setup(script=script, support=pages)
        # Next, Back, Next, Next through the pages, typing and clicking on the way; the last
        # Next ends the wizard.
        steps = ["type:WalkUser:Ann", "click:WalkNextName", "click:WalkDocs", "click:WalkFull", "click:WalkBackOptions",
                 "type:WalkUser:e", "click:WalkNextName", "click:WalkNextOptions", "click:WalkNextReady"]
        with open(os.path.join(s.root, "driver.out"), "wb") as out:
            # The caption tells our pages from those of another test on the same desktop.
            driver = subprocess.Popen([ENV["PKW_WINE_RUN"], ENV["PKW_PAGE_DRIVER"], "caption:Walk: "] + steps,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            self.addCleanup(driver.kill)
            code, boxes = s.run(silent=False, timeout_ms=120000)
            self.assertEqual(driver.wait(timeout=60), 0, "a step found no control")
        self.assertEqual((code, boxes), (0, ["Walked|user=Anne docs=TRUE typical=FALSE full=TRUE result=NEXT"]))


class ExitCodes(SetupTest):
    """Each start-up failure: its code, its box unless silent, and what stays behind."""

    def damaged(self, change):
        s = self.setup(support={"readme.txt": "hello"})
        s.replace_overlay(change(s.overlay()))
        return s

    def fixtures(self):
        def no_overlay():
            return self.setup(script=None, support={"readme.txt": "hello"})

        def no_archive():
            return self.setup()

        def corrupt_archive():
            s = self.setup(support={"readme.txt": "hello" * 100})
            path = os.path.join(s.dir, "setup.res")
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[: len(data) // 2])
            return s

        def password_archive():
            s = self.setup()
            src = os.path.join(s.root, "support")
            os.makedirs(src)
            with open(os.path.join(src, "readme.txt"), "w") as f:
                f.write("secret")
            with open(os.path.join(s.root, "pack.out"), "wb") as out:
                subprocess.run([ENV["PKW_WINE_RUN"], ENV["PKW_PACK"], "-p", "sc4mbled",
                                win_path(os.path.join(s.dir, "setup.res")), "readme.txt"],
                               cwd=src, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                               check=True, timeout=120)
            return s

        def escaping_archive():
            return self.setup(support={"readme.txt": "hello", "../escaped.txt": "out"})

        def no_package():
            return self.setup(support={"readme.txt": "hello"}, package=None)

        def failing_check():
            # The builder refuses such a script, so the If's variable is changed behind it.
            def undeclared(o):
                assert o.count(b"\r\nGREETING\r\n0\r\n") == 1
                return o.replace(b"\r\nGREETING\r\n0\r\n", b"\r\nUNDECLARED\r\n0\r\n")
            return self.damaged(undeclared)

        def cut_in_half():
            return self.damaged(lambda o: o[: len(o) // 2])

        def last_line_open():
            return self.damaged(lambda o: o[:-2])

        def lists_differ():
            # One more statement identifier than there are commands.
            return self.damaged(lambda o: o.replace(b"\r\n$\r\n", b"\r\n$\r\n{EXTRA}\r\n", 1))

        # name, fixture, exit code, box text (None: no box at all), support folder left behind
        return [
            ("no install script", no_overlay, 13, "For internal use only", []),
            ("no support archive", no_archive, 14, "Setup resource not found", []),
            ("corrupt support archive", corrupt_archive, 15, "Setup resource decompression failure", []),
            ("support archive with a password", password_archive, 15, "Setup resource decompression failure", []),
            ("archive entry outside its folder", escaping_archive, 15, "Setup resource decompression failure", []),
            ("no package", no_package, 16, "Setup database not found", []),
            ("overlay cut in half", cut_in_half, 11, INSTALL_ERROR, []),
            ("overlay's last line open", last_line_open, 11, INSTALL_ERROR, []),
            ("overlay lists differ", lists_differ, 11, INSTALL_ERROR, []),
            ("script fails its check", failing_check, 314, None, []),
        ]

    def test_exit_codes_with_their_boxes(self):
        for name, make, expected, text, left in self.fixtures():
            for silent in (True, False):
                with self.subTest(name, silent=silent):
                    s = make()
                    code, boxes = s.run(silent=silent)
                    self.assertEqual(code, expected)
                    self.assertEqual(s.support_folders(), left)
                    if silent:
                        self.assertEqual(s.windows, [])
                    elif expected in (13, 14, 15, 16):
                        # The box comes while the progress window is up.
                        self.assertIn("TSetupInit|" + CAPTION, s.windows)
                    if text is None or silent:
                        self.assertEqual(boxes, [])
                    else:
                        self.assertEqual(len(boxes), 1, boxes)
                        caption, shown = boxes[0].split("|", 1)
                        self.assertEqual(caption, CAPTION)
                        self.assertTrue(shown.startswith(text), shown)
                        if expected == 11:
                            self.assertGreater(len(shown), len(text), "the error says what is wrong")
                    # Every failure says why in the log, box or no box.
                    if text is not None:
                        self.assertTrue(any(l.strip().startswith(text) for l in s.log_lines()), s.log_lines())
                    if name == "archive entry outside its folder":
                        self.assertTrue(any("escaped.txt\"" in l and "refused" in l for l in s.log_lines()),
                                        s.log_lines())
                    if expected == 314:
                        # The check's reason follows its opening tag.
                        log = s.log_lines()
                        after = log[log.index("    <CompileScript>") + 1:]
                        self.assertTrue(after and not after[0].strip().startswith("<"), log)

    def test_a_statements_error_ends_with_11(self):
        """The error box (or, silent, its log line) and then exit code 11, not a success."""
        script = HEADER + """
Set Variable | N | abc
Parse String | X | Y | L | R | $N$
MessageBox | Probe | never | 0 | 0 | ANSWER
"""
        for silent in (True, False):
            with self.subTest(silent=silent):
                s = self.setup(script=script, support={"readme.txt": "hello"})
                code, boxes = s.run(silent=silent)
                self.assertEqual(code, 11)
                self.assertEqual(s.support_folders(), [])
                expected = "Runtime error in setup script:"
                if silent:
                    self.assertEqual(boxes, [])
                else:
                    self.assertEqual(len(boxes), 1, boxes)
                    caption, shown = boxes[0].split("|", 1)
                    self.assertTrue(shown.startswith(expected), shown)
                    self.assertIn("Line 2: '$N$' is not a valid integer value", shown)
                self.assertTrue(any(l.strip().startswith(expected + "  Line 2:") for l in s.log_lines()),
                                s.log_lines())
                self.assertNotIn("    MessageBox: Probe: never", s.log_lines())

    def test_start_up_windows(self):
        """Splash and progress window in an interactive start only; the box still comes with
        "update", but without them."""
        def bmp(width, height):
            row = (width * 3 + 3) & ~3
            size = 54 + row * height
            header = b"BM" + size.to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
            info = ((40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
                    + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24))
            return header + info + b"\x80" * (row * height)

        cases = [
            ("picture", bmp(64, 32), (), ["TSetupInit|" + CAPTION, "TSetupSplash|SetupSplash"]),
            ("unreadable picture", b"not a bitmap", (), ["TSetupInit|" + CAPTION]),
            ("no picture", None, (), ["TSetupInit|" + CAPTION]),
            ("update", bmp(64, 32), ("-UPDATE",), []),
            ("updatesetup", None, ("/updatesetup",), []),
        ]
        for name, picture, args, windows in cases:
            with self.subTest(name):
                s = self.setup()  # no archive: 14, with its box
                if picture is not None:
                    with open(os.path.join(s.dir, "setup.bmp"), "wb") as f:
                        f.write(picture)
                code, boxes = s.run(*args, silent=False)
                self.assertEqual((code, [b.split("|", 1)[1] for b in boxes]), (14, ["Setup resource not found"]))
                self.assertEqual(sorted(s.windows), windows)

    def test_support_folder_takes_the_first_free_name(self):
        """Any existing name is passed over: a folder, a file, a link to nothing."""
        script = HEADER + "\nMessageBox | Probe | support=$SUPPORTDIR$ | 0 | 0 | ANSWER\n"
        s = self.setup(script=script, support={"readme.txt": "hello"})
        os.makedirs(os.path.join(s.temp, "pkw1"))
        open(os.path.join(s.temp, "pkw2"), "w").close()
        os.symlink(os.path.join(s.temp, "nothing"), os.path.join(s.temp, "pkw3"))
        self.assertEqual(s.run(), (0, []))
        self.assertIn("    MessageBox: Probe: support=%s\\pkw4\\" % win_path(s.temp), s.log_lines())
        self.assertEqual(s.support_folders(), ["pkw1", "pkw2", "pkw3"])

    def test_unusable_log_ends_the_setup_before_any_change(self):
        cases = [
            ("missing folder", lambda s: win_path(os.path.join(s.root, "no", "such", "setup.log"))),
            ("a folder", lambda s: win_path(s.temp)),
            ("device name", lambda s: win_path(os.path.join(s.root, "nul.log"))),
            ("device", lambda s: "con"),
        ]
        for name, target in cases:
            for silent in (True, False):
                with self.subTest(name, silent=silent):
                    s = self.setup(support={"readme.txt": "hello"})
                    code, boxes = s.run(silent=silent, log=target(s))
                    self.assertEqual(code, 1622)
                    self.assertEqual(s.support_folders(), [])
                    self.assertNotIn("TSetupInit|" + CAPTION, s.windows)
                    if silent:
                        self.assertEqual(boxes, [])
                    else:
                        self.assertEqual(len(boxes), 1, boxes)
                        self.assertIn("Unable to write the setup log", boxes[0])


class CommandLineValues(SetupTest):
    def test_silent_switch_and_the_runs_folders_win_over_the_command_line(self):
        script = HEADER + """
MessageBox | Probe | silent=$SILENT$ support=$SUPPORTDIR$ temp=$TEMPDIR$ root=$ROOTDIR$ | 0 | 0 | ANSWER
Set Variable | SILENT | FALSE
MessageBox | Probe | still silent | 0 | 0 | ANSWER
"""
        s = self.setup(script=script, support={"readme.txt": "hello"})
        code, boxes = s.run("SILENT=FALSE", "supportdir=C:\\elsewhere\\", "TEMPDIR=C:\\", "ROOTDIR=C:\\")
        self.assertEqual(s.windows, [])
        self.assertEqual(boxes, [])
        log = s.log_lines()
        line = next(l for l in log if l.startswith("    MessageBox: Probe: silent="))
        self.assertTrue(line.startswith("    MessageBox: Probe: silent=TRUE support=%s\\pkw1\\ temp=%s\\ root=%s\\"
                                        % (win_path(s.temp), win_path(s.temp), win_path(s.dir))), line)
        self.assertIn("    MessageBox: Probe: still silent", log)
        self.assertEqual(s.support_folders(), [])


class PropertiesFile(SetupTest):
    def test_one_left_by_a_killed_run_goes_at_start_up(self):
        s = self.setup(support={"readme.txt": "hello"})
        stale = os.path.join(s.temp, "{0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}")
        with open(stale, "w") as f:
            f.write("PASSWORD\r\nsecret\r\n$ex\r\n")
        self.assertEqual(s.run(), (0, []))
        self.assertFalse(os.path.exists(stale))


class LanguageFile(SetupTest):
    def test_messages_come_from_the_language_file_behind_pkw_lib(self):
        # The default block: line 2 replaces "Setup resource not found".
        block = [b""] * 115
        block[1] = b"Setup-Ressource nicht gefunden"
        s = self.setup(lang=b"".join(line + b"\r\n" for line in block))
        code, boxes = s.run(silent=False)
        self.assertEqual(code, 14)
        self.assertEqual([b.split("|", 1)[1] for b in boxes], ["Setup-Ressource nicht gefunden"])
        self.assertEqual(s.support_folders(), [])
        self.assertNotIn("lang.loc", os.listdir(s.temp))


# A package of two files of 1000 and 234 bytes (wixl).
SIZES_WXS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "pkwbuild", "sizes.wxs")


@unittest.skipUnless(shutil.which("wixl") and shutil.which("msiinfo"), "needs wixl and msiinfo (msitools)")
class PredefinedComponent(SetupTest):
    def test_its_size_is_what_the_script_gives(self):
        """The builder writes the package's files as the predefined component's size; the setup
        stores and shows what the script gives, also nothing, whatever package lies beside it."""
        package = os.path.join(self.root, "setup.msi")
        for name, size in (("a.bin", 1000), ("b.bin", 234)):
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(b"x" * size)
        subprocess.run(["wixl", "-o", package, SIZES_WXS], cwd=self.root, check=True, capture_output=True)
        script = HEADER + ("Get Component Space | QARN-PREDEF-COMPONENT | SIZE\n"
                           "Terminate with Exit Code | $SIZE$\n")
        for what, build_args, size in (("built with its package", ("--package", package), 1234),
                                       ("built without it", (), 0)):
            with self.subTest(what):
                s = self.setup(script=script, support={"readme.txt": "x"}, package=None, build_args=build_args)
                shutil.copy(package, os.path.join(s.dir, "setup.msi"))
                self.assertEqual(s.run(), (size, []), s.log_lines())


if __name__ == "__main__":
    unittest.main()
