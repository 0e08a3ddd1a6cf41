"""Statements that delete, extract into or rewrite files, given a path that an empty variable
left without its drive, in a setup started from a folder of the user's: nothing of that folder
changes, the refusals are logged and the result variable says the statement failed. Run for
real in a sealed Wine prefix (tests/support/sealed_prefix.py): a fault here deletes files.

Paths from the environment (tests/setup_exe/CMakeLists.txt): those of test_setup_exe, and
PKW_PREFIX (the tree's ready prefix) and PKW_PREFIX_TOOL (scripts/wine-prefix).
"""
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

from test_setup_exe import ENV, HEADER, Setup, SetupTest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import sealed_prefix  # noqa: E402

PREFIX = os.environ.get("PKW_PREFIX")
PREFIX_TOOL = os.environ.get("PKW_PREFIX_TOOL")

FROM_THE_USERS_FOLDER = HEADER + r"""
Set Variable | APPDIR |
Extract 7Zip Archive | C:\a\pkg.zip | C:\out | R0 | | TRUE | TRUE
Delete Files Recursive | $APPDIR$data\*.*
Delete Files Recursive | $APPDIR$.\*.*
Extract 7Zip Archive | C:\a\pkg.zip | $APPDIR$data | R1 | | TRUE | TRUE
Write to Text File | $APPDIR$notes.txt | appended | FALSE
MessageBox | Probe | r0=$R0$ r1=$R1$ | 0 | 0 | X
"""

FROM_THE_SYSTEM_FOLDER = HEADER + r"""
Set Variable | EMPTY |
Extract 7Zip Archive | C:\a\pkg.zip | $EMPTY$\ | R2 | | TRUE | TRUE
Extract 7Zip Archive | C:\a\pkg.zip | C:\$EMPTY$ | R3 | | TRUE | TRUE
MessageBox | Probe | r2=$R2$ r3=$R3$ | 0 | 0 | X
"""


def snapshot(root):
    """Every path under root with its bytes (None for a folder)."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if os.path.isdir(path):
                found[os.path.relpath(path, root)] = None
            else:
                with open(path, "rb") as f:
                    found[os.path.relpath(path, root)] = f.read()
    return found


@unittest.skipUnless(PREFIX and PREFIX_TOOL, "run through ctest in the win64 tree")
class RelativeTargets(SetupTest):
    def setUp(self):
        super().setUp()
        self.prefix, self.env = sealed_prefix.for_test(self, PREFIX, os.path.join(self.root, "sealed"), PREFIX_TOOL)
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.probe = sealed_prefix.stage(self.prefix, ENV["PKW_PROBE"])
        os.makedirs(os.path.join(self.drive_c, "temp"))
        os.makedirs(os.path.join(self.drive_c, "a"))
        with zipfile.ZipFile(os.path.join(self.drive_c, "a", "pkg.zip"), "w") as z:
            z.writestr("report.doc", "the package's")
            z.writestr("advmark.dll", "the package's")

    def run_setup(self, script, start_in):
        """The setup built from script, staged in C:\\stage, started silently with start_in
        (below drive_c) as its current folder; returns (exit code, boxes, log lines)."""
        built = Setup(os.path.join(self.root, "build%d" % len(os.listdir(self.root))), script=script,
                      support={"readme.txt": "x"})
        stage = os.path.join(self.drive_c, "stage")
        for name in os.listdir(built.dir):
            shutil.copy2(os.path.join(built.dir, name), stage)
        result = os.path.join(stage, "result.txt")
        log = os.path.join(stage, "setup.log")
        for done in (result, log):
            if os.path.exists(done):
                os.remove(done)
        sealed_prefix.check(self.prefix)
        subprocess.run([ENV["PKW_WINE_RUN"], self.probe, "C:\\stage\\result.txt", "C:\\temp", "60000",
                        '"C:\\stage\\setup.exe" /s /l=C:\\stage\\setup.log'],
                       cwd=os.path.join(self.drive_c, start_in), env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
        with open(result, encoding="latin-1") as f:
            lines = f.read().splitlines()
        with open(log, "rb") as f:
            log_lines = f.read().decode("utf-16-le").split("\r\n")
        return lines[0].split("=", 1)[1], [l[4:] for l in lines if l.startswith("box=")], log_lines

    def test_nothing_of_the_starting_folder_changes(self):
        work = os.path.join(self.drive_c, "work")
        os.makedirs(os.path.join(work, "data", "old"))
        for name, text in (("data/report.doc", "the user's report"), ("data/old/draft.doc", "a draft"),
                           ("notes.txt", "the user's notes\r\n"), ("letter.doc", "a letter")):
            with open(os.path.join(work, name), "w", newline="") as f:
                f.write(text)
        before = snapshot(work)
        code, boxes, log = self.run_setup(FROM_THE_USERS_FOLDER, "work")
        self.assertEqual((code, boxes), ("0", []), log)
        self.assertEqual(snapshot(work), before)
        refused = [l for l in log if " refused \"" in l]
        for statement, path in (("Delete Files Recursive", "data\\*.*"), ("Delete Files Recursive", ".\\*.*"),
                                ("Extract 7Zip Archive", "data"), ("Write to Text File", "notes.txt")):
            with self.subTest(statement=statement, path=path):
                self.assertTrue(any(statement + " refused \"" + path + "\": no full path" in l for l in refused), log)
        self.assertIn("    MessageBox: Probe: r0=SUCCESS r1=The target folder was refused: no full path with a "
                      "drive or a share: the folder the setup was started from would decide where", log)
        # The same archive into a full path is extracted: the refusal is the path's alone.
        with open(os.path.join(self.drive_c, "out", "report.doc")) as f:
            self.assertEqual(f.read(), "the package's")

    def test_no_extraction_into_the_drive_root(self):
        code, boxes, log = self.run_setup(FROM_THE_SYSTEM_FOLDER, os.path.join("windows", "system32"))
        self.assertEqual((code, boxes), ("0", []), log)
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "advmark.dll")))
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "windows", "system32", "advmark.dll")))
        probe = next(l for l in log if "MessageBox: Probe:" in l)
        self.assertIn("r2=The target folder was refused: no full path", probe)
        self.assertIn("r3=The target folder was refused: a drive or share root", probe)


if __name__ == "__main__":
    unittest.main()
