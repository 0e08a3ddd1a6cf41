"""The whole setups of the builder's guide (tools/pkwbuild/README.md), built with the guide's own
commands and run as the guide says. The first: installed silently (files, shortcut, uninstall
entry), then removed through its uninstall entry, and nothing of it is left. The Modify example:
installed silently into its company's folder, modified through the Features page by the guide's
own page-driver walk (a feature chosen), repaired and removed by the guide's silent command lines, its log read as
the guide says, and nothing of it is left, the company folder included.

Paths as for test_setup_install, and PKW_FORMCONV, PKW_PACK (the Windows tools, run by Wine) and
PKW_PAGE_DRIVER."""
import os
import re
import shlex
import subprocess
import sys
import unittest

from installer import ENV, READY, Prefix, win_path, work_root, write_wine_tool

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools", "pkwbuild"))
from test_guide import guide_blocks  # noqa: E402

TOOLS = {k: os.environ.get(k) for k in ("PKW_FORMCONV", "PKW_PACK")}
DRIVER = os.environ.get("PKW_PAGE_DRIVER")
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
CLASSES = "HKLM\\Software\\Classes\\"
MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"


class GuideExample(unittest.TestCase):
    """A whole setup of the guide, named by the marker before it, in a prefix of its own."""
    EXAMPLE = None

    def setUp(self):
        self.root = work_root("guide", self.addCleanup)
        [self.source] = guide_blocks("pkws", self.EXAMPLE)
        [self.commands] = guide_blocks("sh", "builds the complete example")
        self.code = re.search(r"^Code = (\{.*\})$", self.source, re.M).group(1)
        self.revision = re.search(r"^RevisionCode = (\{.*\})$", self.source, re.M).group(1)
        self.title = re.search(r"^Title = (.*)$", self.source, re.M).group(1)
        self.prefix = Prefix(self.root)
        self.addCleanup(self.prefix.close)
        self.temp = os.path.join(self.root, "temp")
        os.makedirs(self.temp)
        self.log = os.path.join(self.root, "setup.log")

    def make_setup(self, files=(("app/readme.txt", "read me\r\n"),)):
        """The source and what lies beside it as the guide says, built by the guide's commands
        (their product code made the source's)."""
        folder = os.path.join(self.root, "notes")
        files = (("setup.pkws", self.source), ("app/notes.exe", "not really a program\r\n"),
                 ("support/license.txt", "the terms\r\n")) + tuple(files)
        for name, text in files:
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as f:
                f.write(text)
        # The tree as the commands expect it: the programs under their build paths, and formconv
        # and pkwpack as programs of this machine (the Windows ones, run by Wine).
        tree, tools = os.path.join(self.root, "tree"), os.path.join(self.root, "tools")
        for link, target in (("setup/host/pkwstub.exe", ENV["PKW_STUB"]), ("setup/pkwlib/pkw.lib", ENV["PKW_LIB"]),
                             ("tools/testpkg/testpkg_actions.dll", ENV["PKW_ACTIONS"])):
            os.makedirs(os.path.dirname(os.path.join(tree, link)), exist_ok=True)
            os.symlink(target, os.path.join(tree, link))
        for name, program in (("formconv", TOOLS["PKW_FORMCONV"]), ("pkwpack", TOOLS["PKW_PACK"])):
            os.makedirs(os.path.join(tools, name))
            write_wine_tool(os.path.join(tools, name, name), program)
        commands = re.sub(r"\{[0-9A-F-]{36}\}", self.code, self.commands)
        p = subprocess.run(["bash", "-euc", commands], cwd=folder, capture_output=True, text=True, timeout=600,
                           env=dict(self.prefix.env, repo=ROOT, tree=tree, tools=tools))
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        return os.path.join(folder, "dist")

    def run_setup(self, command):
        if os.path.exists(self.log):
            os.remove(self.log)
        code, _ = self.prefix.probe("%s /s /l=%s" % (command, win_path(self.log)), self.root, self.temp)
        return code

    def log_text(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log, "rb") as f:
            return f.read().decode("utf-16-le")


@unittest.skipUnless(READY and all(TOOLS.values()), "run through ctest in the win64 tree")
class GuideSetup(GuideExample):
    EXAMPLE = "the complete example"

    def test_the_guide_setup_installs_and_its_removal_leaves_nothing(self):
        dist = self.make_setup()
        self.assertEqual(sorted(os.listdir(dist)), ["data", "pkw.lib", "setup.exe", "setup.msi", "setup.res"])

        self.assertEqual(self.run_setup('"%s"' % win_path(os.path.join(dist, "setup.exe"))), 0, self.log_text())
        target = self.prefix.unix("C:\\Program Files\\%s\\" % self.title)
        self.assertEqual(sorted(os.listdir(target)), ["notes.exe", "readme.txt"])
        with open(os.path.join(target, "readme.txt"), newline="") as f:
            self.assertEqual(f.read(), "read me\r\n")
        menu = self.prefix.unix(MENU + self.title)
        self.assertEqual(os.listdir(menu), [self.title + ".lnk"])
        entry = self.prefix.reg_query(UNINSTALL + self.title, view=64)
        self.assertEqual(entry["DisplayName"], self.title, entry)
        self.assertIn("REMOVE=TRUE", entry["UninstallString"])

        self.assertEqual(self.run_setup(entry["UninstallString"]), 0, self.log_text())
        self.assertFalse(os.path.exists(target))
        self.assertFalse(os.path.exists(menu))
        for view in (32, 64):
            with self.subTest(view=view):
                self.assertIsNone(self.prefix.reg_query(UNINSTALL + self.title, view=view))
                self.assertIsNone(self.prefix.reg_query(UNINSTALL + self.code, view=view))
                self.assertIsNone(self.prefix.reg_query("HKLM\\SOFTWARE\\Halvren\\Pakworth\\Ident.Cache\\" + self.code,
                                                        view=view))
        # The running setup's own files wait beside the engine cache for the next restart.
        self.prefix.restart()
        cache = self.prefix.unix("C:\\ProgramData\\%s\\" % self.revision)
        self.assertEqual([files for _, _, files in os.walk(cache) if files], [])


def guide_arguments(block, program):
    """The arguments after the program in each command line of a guide's sh block, as the shell
    would hand them over (comments and line continuations taken off)."""
    out = []
    for line in block.replace("\\\n", " ").splitlines():
        words = shlex.split(line, comments=True)
        for k, word in enumerate(words):
            if word.endswith(program):
                out.append(words[k + 1:])
    return out


@unittest.skipUnless(READY and all(TOOLS.values()) and DRIVER, "run through ctest in the win64 tree")
class ModifyExample(GuideExample):
    EXAMPLE = "the Modify example"
    TARGET = "C:\\Program Files\\Example Software\\Notes Keeper\\"

    def installed(self):
        target = self.prefix.unix(self.TARGET)
        return sorted(os.path.relpath(os.path.join(d, n), target) for d, _, names in os.walk(target) for n in names)

    def walk(self, dist, steps):
        """An attended run with the page driver taking the steps: (setup's exit code, the
        driver's, what it said and the log)."""
        out_path = os.path.join(self.root, "driver.out")
        with open(out_path, "wb") as out:
            driver = subprocess.Popen([ENV["PKW_WINE_RUN"], DRIVER] + steps, env=self.prefix.env,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            self.addCleanup(lambda: driver.poll() is None and driver.kill())
            code, _ = self.prefix.probe('"%s" /l=%s' % (win_path(os.path.join(dist, "setup.exe")), win_path(self.log)),
                                        self.root, self.temp, timeout_ms=300000)
            driver_code = driver.wait(timeout=300)
        with open(out_path, "rb") as f:
            return code, driver_code, f.read().decode("latin-1") + self.log_text()

    def test_installed_modified_through_features_repaired_and_removed_as_the_guide_says(self):
        dist = self.make_setup((("samples/first.note", "a note\r\n"),))
        [install, repair, remove] = guide_arguments(guide_blocks("sh", "silent runs")[0], "setup.exe")
        [walk] = guide_arguments(guide_blocks("sh", "walks the Modify road")[0], "forms_page_driver.exe")
        setup = '"%s"' % win_path(os.path.join(dist, "setup.exe"))

        def run(arguments):
            # The guide's arguments, with this test's log in place of the guide's.
            return self.run_setup(" ".join([setup] + [a for a in arguments if not a.startswith("/l=") and a != "/s"]))

        self.assertEqual(run(install), 0, self.log_text())
        with open(self.log, "rb") as f:
            raw = f.read()
        # UTF-16, little-endian, no byte-order mark, as the guide says: read back as it says.
        self.assertEqual(raw[:2], b"<\x00")
        self.assertIn("<ExitScript>", raw.decode("utf-16-le"))
        self.assertEqual(self.installed(), ["notes.exe"])
        company = self.prefix.unix("C:\\Program Files\\Example Software")
        self.assertEqual(os.listdir(company), ["Notes Keeper"])
        key = "HKLM\\SOFTWARE\\Example Software\\Notes Keeper"
        self.assertEqual(self.prefix.reg_query(key, view=64), {"Folder": self.TARGET})
        self.assertEqual(self.prefix.reg_query(CLASSES + ".note", view=64), {"": "NotesKeeper.Note"})
        self.assertIn('notes.exe" "%1"', self.prefix.reg_query(CLASSES + "NotesKeeper.Note\\shell\\open\\command",
                                                             view=64)[""])

        # A second silent run is a Modify with the installed choices.
        self.assertEqual(run(install), 0, self.log_text())
        self.assertRegex(self.log_text(), r"(^|,)MAINTENANCE,TRUE,")
        self.assertRegex(self.log_text(), r"(^|,)MODIFY,TRUE,")
        self.assertEqual(self.installed(), ["notes.exe"])

        # Modify: the Maintenance page, then Features, where Samples is chosen.
        code, driver_code, said = self.walk(dist, walk)
        self.assertEqual((code, driver_code), (0, 0), said)
        self.assertEqual(self.installed(), ["Samples/first.note", "notes.exe"], said)

        os.remove(os.path.join(self.prefix.unix(self.TARGET), "notes.exe"))
        self.assertEqual(run(repair), 0, self.log_text())
        self.assertEqual(self.installed(), ["Samples/first.note", "notes.exe"], self.log_text())

        self.assertEqual(run(remove), 0, self.log_text())
        self.assertFalse(os.path.exists(company), self.log_text())
        self.assertIsNone(self.prefix.reg_query(key, view=64))
        self.assertIsNone(self.prefix.reg_query(CLASSES + ".note", view=64))
        self.assertFalse(os.path.exists(self.prefix.unix(MENU + self.title)))
        for view in (32, 64):
            with self.subTest(view=view):
                self.assertIsNone(self.prefix.reg_query(UNINSTALL + self.title, view=view))


if __name__ == "__main__":
    unittest.main()
