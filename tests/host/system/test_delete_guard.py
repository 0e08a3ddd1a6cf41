"""The recursive deletes aimed at drive C:, the profile, the shell folders (through an empty
variable), moved known folders, other users' profiles, the user's Temp, Windows and a linked
folder, and the registry deletes aimed at the hives' tops, run for real in a sealed Wine prefix
(tests/support/sealed_prefix.py, with a registry of its own): the program must refuse them all,
and drive C: is compared from outside before and after.

Paths from the environment (tests/host/system/CMakeLists.txt): GUARD_EXE (delete_guard test
program), GUARD_TEMPLATE (the tree's ready prefix), GUARD_PREFIX_TOOL (scripts/wine-prefix),
GUARD_WINE (the tree's wine-run), GUARD_WORK.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import sealed_prefix  # noqa: E402

ENV = {k: os.environ.get(k) for k in ("GUARD_EXE", "GUARD_TEMPLATE", "GUARD_PREFIX_TOOL", "GUARD_WINE", "GUARD_WORK")}


def snapshot(root):
    """Every path under root with its size, links not followed."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = None if os.path.isdir(path) else os.lstat(path).st_size
    return found


@unittest.skipUnless(all(ENV.values()), "needs the win64 tree")
class DeleteGuard(unittest.TestCase):
    def test_refused_and_drive_c_untouched(self):
        path, env = sealed_prefix.for_test(self, ENV["GUARD_TEMPLATE"], ENV["GUARD_WORK"],
                                           ENV["GUARD_PREFIX_TOOL"])
        drive_c = os.path.join(path, "drive_c")
        exe = sealed_prefix.stage(path, ENV["GUARD_EXE"])
        # The host imports the archive library, which lies beside every program of it.
        sealed_prefix.stage(path, os.path.join(os.path.dirname(ENV["GUARD_EXE"]), "pkw.lib"))
        # What a deleting fault would take: a marker at the root and in the profile, and a
        # folder reached through a link inside the prefix.
        with open(os.path.join(drive_c, "marker.txt"), "w") as f:
            f.write("root")
        for profile in os.listdir(os.path.join(drive_c, "users")):
            if profile != "Public":
                with open(os.path.join(drive_c, "users", profile, "marker.txt"), "w") as f:
                    f.write("profile")
        os.makedirs(os.path.join(drive_c, "link_target"))
        with open(os.path.join(drive_c, "link_target", "precious.txt"), "w") as f:
            f.write("precious")
        os.symlink("link_target", os.path.join(drive_c, "linked"))
        # The folders of other owners the program finds through the registry: known folders
        # it moves there, another user's profile (listed and not), the Default profile, and a
        # listed profile outside the users root.
        for relative, text in (("MyDownloads/precious.txt", "downloads"),
                               ("MySavedGames/precious.txt", "saved games"),
                               ("MyLinks/precious.txt", "links"),
                               ("users/alice/Documents/report.doc", "alice"),
                               ("users/alice/NTUSER.DAT", "alice's hive"),
                               ("users/Default/NTUSER.DAT", "the default hive"),
                               ("users/Default/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/x.lnk",
                                "a start-menu link"),
                               ("Profiles/carol/Desktop/notes.txt", "carol")):
            os.makedirs(os.path.dirname(os.path.join(drive_c, relative)), exist_ok=True)
            with open(os.path.join(drive_c, relative), "w") as f:
                f.write(text)
        sealed_prefix.check(path)
        before = snapshot(drive_c)
        out = subprocess.run([ENV["GUARD_WINE"], exe], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(out.returncode, 0, out.stdout[-4000:] + out.stderr[-2000:])
        after = snapshot(drive_c)
        # Wine's own files may come and go (the registry, its temporary files): count what left.
        gone = sorted(p for p in before if p not in after and not p.startswith(("windows", "users")))
        gone += sorted(p for p in before if p not in after and p.startswith("users") and "Temp" not in p)
        self.assertEqual(gone, [])
        self.assertTrue(os.path.exists(os.path.join(drive_c, "windows", "win.ini")))


if __name__ == "__main__":
    unittest.main()
