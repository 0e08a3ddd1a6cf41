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
