"""The whole setup of the builder's guide (tools/pkwbuild/README.md), built with the guide's own
commands and run as the guide says: installed silently (files, shortcut, uninstall entry), then
removed through its uninstall entry, and nothing of it is left.

Paths as for test_setup_install, and PKW_FORMCONV, PKW_PACK (the Windows tools, run by Wine)."""
import os
import re
import subprocess
import sys
import unittest

from installer import ENV, READY, Prefix, win_path, work_root

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools", "pkwbuild"))
from test_guide import guide_blocks  # noqa: E402

TOOLS = {k: os.environ.get(k) for k in ("PKW_FORMCONV", "PKW_PACK")}
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
CLASSES = "HKLM\\Software\\Classes\\"
MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"


@unittest.skipUnless(READY and all(TOOLS.values()), "run through ctest in the win64 tree")
class GuideSetup(unittest.TestCase):
    def setUp(self):
        self.root = work_root("guide", self.addCleanup)
        [self.source] = guide_blocks("pkws", "the complete example")
        [self.commands] = guide_blocks("sh", "builds the complete example")
        self.code = re.search(r"^Code = (\{.*\})$", self.source, re.M).group(1)
        self.revision = re.search(r"^RevisionCode = (\{.*\})$", self.source, re.M).group(1)
        self.title = re.search(r"^Title = (.*)$", self.source, re.M).group(1)
        self.prefix = Prefix(self.root)
        self.addCleanup(self.prefix.close)
        self.temp = os.path.join(self.root, "temp")
        os.makedirs(self.temp)
        self.log = os.path.join(self.root, "setup.log")

    def make_setup(self):
        """The source and what lies beside it as the guide says, built by the guide's commands."""
        folder = os.path.join(self.root, "notes")
        for name, text in (("setup.pkws", self.source), ("app/notes.exe", "not really a program\r\n"),
                           ("app/readme.txt", "read me\r\n"), ("support/license.txt", "the terms\r\n")):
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
            with open(os.path.join(tools, name, name), "w") as f:
                f.write('#!/bin/sh\nexec "%s" "%s" "$@" </dev/null\n' % (ENV["PKW_WINE_RUN"], program))
            os.chmod(os.path.join(tools, name, name), 0o755)
        p = subprocess.run(["bash", "-euc", self.commands], cwd=folder, capture_output=True, text=True, timeout=600,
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


if __name__ == "__main__":
    unittest.main()
