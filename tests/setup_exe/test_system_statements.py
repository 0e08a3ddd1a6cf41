"""System statements through a setup made by the setup builder, under Wine, on real files:
"Get INI File Settings" (a bare file name is looked up in the Windows folder, an entry is cut
to 259 characters) and "Run Program" (a document whose type has no "open" verb starts with the
type's default verb; a program in a folder with a blank starts through the shell).

Run through ctest in the win64 tree, with the paths test_setup_exe reads from the environment.
What this test adds to the tree's prefix (an INI file in its Windows folder, a file type under
the machine's classes) carries a name of its own and is removed again. The file type goes under
HKLM: Wine's lookup of a type's default verb does not see the user's classes.
"""
import os
import subprocess
import unittest
import uuid

from test_setup_exe import ENV, HEADER, SetupTest, win_path


def wine(*args):
    subprocess.run([ENV["PKW_WINE_RUN"]] + list(args), check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def windows_folder():
    return os.path.join(os.path.dirname(ENV["PKW_WINE_RUN"]), "wineprefix", "drive_c", "windows")


class IniSettings(SetupTest):
    def test_bare_name_in_the_windows_folder_and_the_259_character_cut(self):
        name = "pkw-%s.ini" % uuid.uuid4().hex[:8]
        ini = os.path.join(windows_folder(), name)
        long_value = "".join(chr(ord("a") + k % 26) for k in range(300))
        with open(ini, "w", newline="\r\n") as f:
            f.write("[Shop]\nTill=Front desk\nLong=%s\n" % long_value)
        self.addCleanup(os.remove, ini)
        s = self.setup(script=HEADER + """
Get INI File Settings | TILL | %s | Shop | Till
Get INI File Settings | LONG | %s | Shop | Long
Get INI File Settings | NONE | %s | Shop | Missing
MessageBox | Probe | till=$TILL$ none=[$NONE$] | 0 | 0 | R
MessageBox | Probe | long=$LONG$ | 0 | 0 | R
""" % (name, name, name), support={"readme.txt": "x"})
        self.assertEqual(s.run(), (0, []))
        log = s.log_lines()
        self.assertIn("    MessageBox: Probe: till=Front desk none=[]", log)
        self.assertIn("    MessageBox: Probe: long=" + long_value[:259], log)


class RunProgramThroughTheShell(SetupTest):
    def test_default_verb_and_a_blank_in_the_folder(self):
        ext = ".pkw%s" % uuid.uuid4().hex[:6]
        kind = "pkwtest%s" % ext[1:]
        classes = "HKLM\\Software\\Classes\\"
        # The type's only verb is "mark", its default: no "open" verb exists.
        wine("reg", "add", classes + ext, "/ve", "/d", kind, "/f")
        self.addCleanup(wine, "reg", "delete", classes + ext, "/f")
        wine("reg", "add", classes + kind + "\\shell", "/ve", "/d", "mark", "/f")
        wine("reg", "add", classes + kind + "\\shell\\mark\\command", "/ve", "/d", "cmd.exe /c exit 6", "/f")
        self.addCleanup(wine, "reg", "delete", classes + kind, "/f")

        s = self.setup(script=HEADER + """
Run Program | $WORKDIR$\\document%s | TRUE | | TRUE | DOC
Run Program | $WORKDIR$\\a b\\exit9.bat | TRUE | | TRUE | BLANK
MessageBox | Probe | doc=$DOC$ blank=$BLANK$ | 0 | 0 | R
""" % ext, support={"readme.txt": "x"})
        work = os.path.join(s.root, "work")
        os.makedirs(os.path.join(work, "a b"))
        open(os.path.join(work, "document" + ext), "w").close()
        with open(os.path.join(work, "a b", "exit9.bat"), "w", newline="\r\n") as f:
            f.write("@exit 9\n")
        self.assertEqual(s.run("workdir=" + win_path(work)), (0, []))
        self.assertIn("    MessageBox: Probe: doc=6 blank=9", s.log_lines())


if __name__ == "__main__":
    unittest.main()
