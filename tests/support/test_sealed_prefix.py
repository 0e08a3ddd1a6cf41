"""The sealed prefix: a made-up prefix with host links is sealed and checked on any machine;
under Wine (SEALED_TEMPLATE and friends set by tests/CMakeLists.txt in the win64 tree) a real
copy of the tree's prefix is sealed and Wine no longer sees the host through it."""
import os
import shutil
import subprocess
import tempfile
import unittest

import sealed_prefix


def _mkdirs(*paths):
    for p in paths:
        os.makedirs(p, exist_ok=True)


class MadeUpPrefix(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="sealed-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.host = os.path.join(self.root, "host-home")
        self.prefix = os.path.join(self.root, "prefix")
        self.profile = os.path.join(self.prefix, "drive_c", "users", "u")
        _mkdirs(self.host, os.path.join(self.prefix, "dosdevices"), self.profile,
                os.path.join(self.profile, "AppData", "Roaming"))
        with open(os.path.join(self.host, "precious.txt"), "w") as f:
            f.write("keep")
        os.symlink("../drive_c", os.path.join(self.prefix, "dosdevices", "c:"))
        os.symlink("/", os.path.join(self.prefix, "dosdevices", "z:"))
        os.symlink(self.host, os.path.join(self.prefix, "dosdevices", "h:"))
        os.symlink("/dev/ttyS0", os.path.join(self.prefix, "dosdevices", "com1"))
        for name in ("Desktop", "Documents", "Downloads"):
            os.symlink(self.host, os.path.join(self.profile, name))
        os.symlink(self.host, os.path.join(self.profile, "AppData", "Roaming", "Templates"))
        os.symlink(os.path.join(self.host, "precious.txt"), os.path.join(self.profile, "note.txt"))
        os.symlink("../..", os.path.join(self.profile, "inside"))

    def test_sealing(self):
        self.assertEqual(len(sealed_prefix.leaks(self.prefix)), 7)
        with self.assertRaises(AssertionError):
            sealed_prefix.check(self.prefix)
        sealed_prefix.seal(self.prefix)
        sealed_prefix.check(self.prefix)
        cases = [
            ("drive C: kept", os.path.islink(os.path.join(self.prefix, "dosdevices", "c:")), True),
            ("drive Z: gone", os.path.lexists(os.path.join(self.prefix, "dosdevices", "z:")), False),
            ("host drive gone", os.path.lexists(os.path.join(self.prefix, "dosdevices", "h:")), False),
            ("device kept", os.path.islink(os.path.join(self.prefix, "dosdevices", "com1")), True),
            ("link inside kept", os.path.islink(os.path.join(self.profile, "inside")), True),
            ("file link gone", os.path.lexists(os.path.join(self.profile, "note.txt")), False),
        ]
        for name in ("Desktop", "Documents", "Downloads", os.path.join("AppData", "Roaming", "Templates")):
            path = os.path.join(self.profile, name)
            cases.append((name + " a real empty folder",
                          os.path.isdir(path) and not os.path.islink(path) and not os.listdir(path), True))
        cases.append(("host untouched", os.listdir(self.host), ["precious.txt"]))
        for what, got, want in cases:
            with self.subTest(what=what):
                self.assertEqual(got, want, what)


ENV = {k: os.environ.get(k) for k in ("SEALED_TEMPLATE", "SEALED_PREFIX_TOOL", "SEALED_WINE", "SEALED_WORK")}


@unittest.skipUnless(all(ENV.values()), "needs the win64 tree's Wine prefix")
class UnderWine(unittest.TestCase):
    def test_wine_sees_no_host(self):
        path, env = sealed_prefix.for_test(self, ENV["SEALED_TEMPLATE"], ENV["SEALED_WORK"],
                                           ENV["SEALED_PREFIX_TOOL"])
        desktop = "%USERPROFILE%\\Desktop"
        out = subprocess.run([ENV["SEALED_WINE"], "cmd", "/c",
                              "(if exist Z:\\etc\\passwd echo Z-SEEN) & echo x> " + desktop + "\\mark.txt"],
                             env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertNotIn("Z-SEEN", out.stdout)
        marks = [os.path.join(f, "mark.txt") for f, _, names in os.walk(os.path.join(path, "drive_c", "users"))
                 if "mark.txt" in names]
        self.assertEqual(len(marks), 1, out.stdout + out.stderr)
        self.assertFalse(os.path.islink(os.path.dirname(marks[0])))
        sealed_prefix.check(path)


if __name__ == "__main__":
    unittest.main()
