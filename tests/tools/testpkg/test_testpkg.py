"""The test package maker's tables, read back from the package it writes."""
import os
import subprocess
import sys
import tempfile
import unittest

ENV = {k: os.environ.get(k) for k in ("PKW_TESTPKG", "PKW_ACTIONS")}
READY = all(ENV.values())

HEAD = """[Product]
Code = {11111111-2222-3333-4444-555555555555}
Title = Tables
Publisher = Pakworth Tests
RevisionCode = {11111111-2222-3333-4444-555555555556}

[Script]
Set Variable | TARGETDIR | C:\\Tables
@header=12345678 Install Files | bin | *.txt | $TARGETDIR$
"""
DELETE = "@header=3456789A Delete Files | C:\\src\\old.log | | TRUE | FALSE\n"
SHORTCUT = ("@header=23456789 Create Shortcut | $TARGETDIR$\\app.txt | Tables App | C:\\Menu | The app | -x"
            " | $TARGETDIR$\n")
SERVICE = ("@header=4567890A Install Service | svc\\service.exe | PkwTablesSvc | demand | Tables | The service"
           " | | | | | | | | $TARGETDIR$ |\n")
END = "Apply Changes | | RESULT | TRUE | FALSE\n"


TESTPKG = ENV["PKW_TESTPKG"] or os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "testpkg",
                                             "testpkg.py")


def table_rows(msi, table):
    out = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True, check=True).stdout
    return [line.split("\t") for line in out.splitlines()[3:]]


@unittest.skipUnless(READY, "run through ctest in the win64 tree")
class RemoveFilesSequence(unittest.TestCase):
    """"Delete Files" beside an element for which wixl already sequences RemoveFiles."""

    def build(self, body):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        for folder, name in (("bin", "app.txt"), ("svc", "service.exe")):
            os.makedirs(os.path.join(work.name, folder), exist_ok=True)
            with open(os.path.join(work.name, folder, name), "w") as f:
                f.write("payload")
        script = os.path.join(work.name, "setup.pkws")
        with open(script, "w", encoding="utf-8") as f:
            f.write(HEAD + body + END)
        msi = os.path.join(work.name, "setup.msi")
        p = subprocess.run([sys.executable, ENV["PKW_TESTPKG"], script, "--actions", ENV["PKW_ACTIONS"],
                            "--payload", work.name, "--out", msi], capture_output=True, text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        return msi

    def test_remove_files_is_sequenced_once(self):
        for what, body in (("delete alone", DELETE), ("with a shortcut", SHORTCUT + DELETE),
                           ("with a service", SERVICE + DELETE)):
            with self.subTest(what):
                msi = self.build(body)
                sequence = [row[0] for row in table_rows(msi, "InstallExecuteSequence")]
                self.assertEqual(sequence.count("RemoveFiles"), 1, sequence)
                removals = [row for row in table_rows(msi, "RemoveFile") if row[0] == "D3456789A"]
                self.assertEqual(len(removals), 1, table_rows(msi, "RemoveFile"))
                self.assertEqual(removals[0][2], "old.log")


if __name__ == "__main__":
    unittest.main()


class PayloadPaths(unittest.TestCase):
    """A package carries files from its payload folder only: a source that leaves it is refused
    with the line and what to write instead (before any package is made)."""

    def test_sources_outside_the_payload_folder_are_refused(self):
        cases = [
            ("parent folder", "Install Files | ..\\support | license.txt | $TARGETDIR$", "\"..\\support\" lies outside"),
            ("parent inside the path", "Install Files | bin\\..\\..\\etc | * | $TARGETDIR$", "lies outside"),
            ("absolute folder", "Install Files | /etc | passwd | $TARGETDIR$", "\"/etc\" lies outside"),
            ("drive folder", "Install Files | C:\\Windows | *.ini | $TARGETDIR$", "lies outside"),
            ("path as file name", "Install Files | bin | ..\\support\\license.txt | $TARGETDIR$",
             "names a path: give file names or wildcards"),
            ("service program outside", "Install Service | ../svc.exe | Svc | demand | S | D", "lies outside"),
        ]
        with tempfile.TemporaryDirectory() as work:
            payload = os.path.join(work, "payload")
            os.makedirs(os.path.join(payload, "bin"))
            with open(os.path.join(work, "license.txt"), "w") as f:
                f.write("outside the payload")
            for what, line, message in cases:
                with self.subTest(what):
                    script = os.path.join(work, "setup.pkws")
                    with open(script, "w", encoding="utf-8") as f:
                        f.write(HEAD.split("@header")[0] + line + "\n")
                    p = subprocess.run([sys.executable, TESTPKG, script, "--actions", "unused.dll", "--payload",
                                        payload, "--out", os.path.join(work, "setup.msi")],
                                       capture_output=True, text=True)
                    self.assertEqual(p.returncode, 1, what)
                    self.assertIn("line 9: ", p.stderr, what)
                    self.assertIn(message, p.stderr, what)
                    self.assertIn("give", p.stderr, what)
                    self.assertFalse(os.path.exists(os.path.join(work, "setup.msi")), what)


class PayloadNames(unittest.TestCase):
    """Every file name and wildcard of a statement that takes payload files must match a file: the
    refusal names the line, the names that match nothing and what the folder holds."""

    def test_names_that_match_no_payload_file_are_refused(self):
        cases = [
            ("a misspelt name among good ones", "Install Files | app | xyzveiw.exe;xyzview.ini;sample.xyz | $TARGETDIR$",
             '"xyzveiw.exe"', "(the folder holds sample.xyz, xyzview.exe, xyzview.ini)"),
            ("a wildcard that matches nothing", "Install Files | app | *.exe;*.dll | $TARGETDIR$", '"*.dll"',
             "holds sample.xyz"),
            ("every name wrong", "Install Files | app | a.exe; b.ini | $TARGETDIR$", '"a.exe", "b.ini"',
             "correct the name (parameter 2)"),
            ("an empty folder", "Install Files | empty | * | $TARGETDIR$", '"*"', "(the folder holds no file)"),
            ("a misspelt service program", "Install Service | app\\xyzservice.exe | Svc | demand | S | D",
             "no service program", "(its folder holds sample.xyz, xyzview.exe, xyzview.ini)"),
        ]
        with tempfile.TemporaryDirectory() as work:
            payload = os.path.join(work, "payload")
            os.makedirs(os.path.join(payload, "app"))
            os.makedirs(os.path.join(payload, "empty"))
            for name in ("xyzview.exe", "xyzview.ini", "sample.xyz"):
                with open(os.path.join(payload, "app", name), "w") as f:
                    f.write("payload")
            for what, line, names, fix in cases:
                with self.subTest(what):
                    script = os.path.join(work, "setup.pkws")
                    with open(script, "w", encoding="utf-8") as f:
                        f.write(HEAD.split("@header")[0] + "Comment | first\n" + line + "\n")
                    p = subprocess.run([sys.executable, TESTPKG, script, "--actions", "unused.dll", "--payload",
                                        payload, "--out", os.path.join(work, "setup.msi")],
                                       capture_output=True, text=True)
                    self.assertEqual(p.returncode, 1, what)
                    self.assertIn("line 10: ", p.stderr, what)
                    self.assertIn(names, p.stderr, what)
                    self.assertIn(fix, p.stderr, what)
                    self.assertFalse(os.path.exists(os.path.join(work, "setup.msi")), what)
