"""The builder writes the size of the package's files into [ComponentSizes] for the predefined
component, from a package wixl makes here."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PKWBUILD = os.environ.get("PKWBUILD") or os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "tools", "pkwbuild", "pkwbuild.py")

HEADER = """[Product]
Code = {0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}
Title = T
RevisionCode = {11111111-2222-3333-4444-555555555555}
"""

# A package of two files, a.bin (1000 bytes) and b.bin (234 bytes), made beside them.
PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sizes.wxs")


def make_sizes_package(folder):
    """setup.msi in folder, of the two files; returns its path."""
    for name, size in (("a.bin", 1000), ("b.bin", 234)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"x" * size)
    path = os.path.join(folder, "setup.msi")
    subprocess.run(["wixl", "-o", path, PACKAGE], cwd=folder, check=True, capture_output=True)
    return path


@unittest.skipUnless(shutil.which("wixl") and shutil.which("msiinfo"), "needs wixl and msiinfo (msitools)")
class PredefinedComponentSize(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        make_sizes_package(self.dir.name)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def build(self, source, *args):
        with open(self.path("s.pkws"), "w") as f:
            f.write(source)
        r = subprocess.run([sys.executable, PKWBUILD, self.path("s.pkws"), "--overlay", self.path("o.ovl")] +
                           list(args), capture_output=True, text=True)
        overlay = b""
        if r.returncode == 0:
            with open(self.path("o.ovl"), "rb") as f:
                overlay = f.read()
        return r, overlay

    def test_the_packages_files_become_the_predefined_size(self):
        cases = [
            ("no sizes in the source", HEADER, ["--package", "setup.msi"],
             b"\r\nQARN-PREDEF-COMPONENT\r\n1234\r\n$\r\n"),
            ("after the sizes the source gives", HEADER + "[ComponentSizes]\nDEFAULT = 0\n",
             ["--package", "setup.msi"], b"\r\nDEFAULT\r\n0\r\nQARN-PREDEF-COMPONENT\r\n1234\r\n$\r\n"),
            ("a size the source gives stays", HEADER + "[ComponentSizes]\nqarn-predef-component = 5\n",
             ["--package", "setup.msi"], b"\r\nqarn-predef-component\r\n5\r\n$\r\n"),
            ("no package: no size", HEADER, [], None),
        ]
        for what, source, args, expected in cases:
            with self.subTest(what):
                r, overlay = self.build(source, *[self.path(a) if a.endswith(".msi") else a for a in args])
                self.assertEqual(r.returncode, 0, r.stderr)
                if expected is None:
                    self.assertNotIn(b"QARN-PREDEF-COMPONENT", overlay)
                else:
                    self.assertIn(expected, overlay)
                    self.assertEqual(overlay.upper().count(b"QARN-PREDEF-COMPONENT"), 1)

    def test_a_file_that_is_no_package_is_refused(self):
        with open(self.path("not.msi"), "wb") as f:
            f.write(b"not a package")
        r, _ = self.build(HEADER, "--package", self.path("not.msi"))
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("File table cannot be read", r.stderr)


if __name__ == "__main__":
    unittest.main()
