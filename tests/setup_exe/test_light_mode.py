"""The light-mode setup under Wine: a setup made by the setup builder runs "Run Light Mode
Setup" on a file that holds an install script of its own. The file becomes a setup program for
the run and is itself again afterwards, byte for byte, also when its script is no script and
when its program is killed while it runs.

Paths come from the environment, as for test_setup_exe.
"""
import os
import subprocess
import sys
import threading
import time
import unittest
import zipfile

import test_setup_exe as base

LIGHT_HEADER = """[Product]
Code = {5D1E6A70-3B2C-4D9E-8F10-2A3B4C5D6E7F}
Title = Light Test
RevisionCode = {66666666-7777-8888-9999-000000000000}

[Script]
"""


class LightFolder:
    """A folder with light.exe holding the given bytes, and what its setup needs beside it."""

    def __init__(self, root, content):
        self.dir = os.path.join(root, "light")
        os.makedirs(self.dir)
        self.file = os.path.join(self.dir, "light.exe")
        self.marker = os.path.join(self.dir, "marker.txt")
        with open(self.file, "wb") as f:
            f.write(content)
        with zipfile.ZipFile(os.path.join(self.dir, "light.res"), "w") as z:
            z.writestr("readme.txt", "light")
        open(os.path.join(self.dir, "light.msi"), "wb").close()
        self.before = sorted(os.listdir(self.dir))

    def content(self):
        with open(self.file, "rb") as f:
            return f.read()


def light_script(root, body):
    """The install script bytes the builder appends to a setup program."""
    source = os.path.join(root, "light.pkws")
    overlay = os.path.join(root, "light.overlay")
    with open(source, "w", encoding="utf-8") as f:
        f.write(LIGHT_HEADER + body)
    subprocess.run([sys.executable, base.ENV["PKW_BUILD"], source, "--overlay", overlay], check=True,
                   capture_output=True)
    with open(overlay, "rb") as f:
        return f.read()


def outer_script(light, parameters):
    return base.HEADER + """
Run Light Mode Setup | %s | RESULT | %s | TRUE
MessageBox | Probe | light=$RESULT$ | 0 | 0 |
""" % (base.win_path(light.file), parameters)


@unittest.skipUnless(all(base.ENV[k] for k in base.ENV if k != "PKW_WORK"), "run through ctest in the win64 tree")
class LightModeRun(base.SetupTest):
    def light(self, content):
        self.n += 1
        return LightFolder(os.path.join(self.root, "l%d" % self.n), content)

    def assert_given_file_back(self, light, content, what):
        self.assertEqual(light.content(), content, what)
        self.assertEqual(sorted(os.listdir(light.dir)), light.before + (["marker.txt"] if os.path.exists(light.marker) else []),
                         what + ": no program, moved-aside file or library left")

    def test_the_file_runs_as_a_setup_and_comes_back(self):
        marker = os.path.join(self.root, "marker")
        os.makedirs(marker)
        cases = [
            ("a script that writes a marker",
             light_script(self.root, "Write to Text File | %s | ran in light mode | FALSE\n"
                          "Terminate with Exit Code | 42\n" % base.win_path(os.path.join(marker, "m.txt"))),
             42, True),
            ("a file that is no install script", b"this is not an install script\r\nat all\r\n", 11, False),
        ]
        for what, content, code, writes in cases:
            with self.subTest(what):
                light = self.light(content)
                s = self.setup(script=outer_script(light, "/s"), support={"readme.txt": "outer"})
                self.assertEqual(s.run(), (0, []), what)
                self.assertIn("    MessageBox: Probe: light=%d" % code, s.log_lines(), what)
                self.assert_given_file_back(light, content, what)
                if writes:
                    with open(os.path.join(marker, "m.txt"), "rb") as f:
                        self.assertEqual(f.read(), b"ran in light mode\r\n")

    def test_an_attended_setup_keeps_its_messages_going_while_it_waits(self):
        content = light_script(self.root, "Terminate with Exit Code | 5\n")
        light = self.light(content)
        s = self.setup(script=outer_script(light, "/s"), support={"readme.txt": "outer"})
        self.assertEqual(s.run(silent=False), (0, ["Probe|light=5"]))
        self.assert_given_file_back(light, content, "attended")

    def test_a_missing_file_runs_nothing(self):
        light = self.light(b"")
        os.remove(light.file)
        s = self.setup(script=outer_script(light, "/s"), support={"readme.txt": "outer"})
        self.assertEqual(s.run(), (0, []))
        self.assertIn("    MessageBox: Probe: light=-1", s.log_lines())
        self.assertEqual(sorted(os.listdir(light.dir)), ["light.msi", "light.res"])

    def waiting_light(self, name):
        """A light-mode file whose script writes "started", then waits in a box nobody answers
        (in an attended run) until it is killed, then writes "finished"; with the two paths."""
        root = os.path.join(self.root, name)
        os.makedirs(root)
        started, finished = os.path.join(root, "started.txt"), os.path.join(root, "finished.txt")
        content = light_script(root, "Write to Text File | %s | started | FALSE\n"
                               "MessageBox | Light | waiting to be killed | 0 | 0 |\n"
                               "Write to Text File | %s | finished | FALSE\n"
                               % (base.win_path(started), base.win_path(finished)))
        return self.light(content), content, started, finished

    def run_until_started(self, setup, started):
        """Runs the setup on a thread until the light-mode program has written its marker;
        returns the thread and the dictionary that receives the run's outcome as "run"."""
        outcome = {}
        runner = threading.Thread(target=lambda: outcome.setdefault("run", setup.run(timeout_ms=120000)))
        runner.start()
        self.addCleanup(runner.join)
        for _ in range(1200):
            if os.path.exists(started) or not runner.is_alive():
                break
            time.sleep(0.1)
        self.assertTrue(os.path.exists(started), "the light-mode program never started")
        return runner, outcome

    def taskkill(self, *images):
        with open(os.path.join(self.root, "taskkill.out"), "ab") as out:
            for image in images:
                subprocess.run([base.ENV["PKW_WINE_RUN"], "taskkill", "/f", "/im", image],
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, timeout=120,
                               check=True)

    def test_the_file_comes_back_after_its_program_is_killed(self):
        light, content, started, finished = self.waiting_light("killed")
        s = self.setup(script=outer_script(light, ""), support={"readme.txt": "outer"})
        runner, outcome = self.run_until_started(s, started)
        self.taskkill("light.exe")
        runner.join()
        self.assertEqual(outcome["run"], (0, []))
        self.assertFalse(os.path.exists(finished), "the light-mode program ended before it was killed")
        self.assertEqual(len([l for l in s.log_lines() if l.startswith("    MessageBox: Probe: light=")]), 1)
        self.assert_given_file_back(light, content, "killed")

    def test_a_file_left_aside_by_a_killed_setup_comes_back_with_the_next_run(self):
        # The box waits only in an attended run; the second, silent run goes to the end.
        light, content, started, finished = self.waiting_light("aside")
        first = self.setup(script=outer_script(light, ""), support={"readme.txt": "outer"})
        # A name of its own, so that only this setup is killed.
        for ext in (".exe", ".res", ".msi"):
            os.rename(os.path.join(first.dir, "setup" + ext), os.path.join(first.dir, "killed_setup" + ext))
        first.exe = os.path.join(first.dir, "killed_setup.exe")
        runner, _ = self.run_until_started(first, started)
        self.taskkill("killed_setup.exe", "light.exe")
        runner.join()
        with open(light.file + ".nox", "rb") as f:
            self.assertEqual(f.read(), content, "the file waits moved aside")

        second = self.setup(script=outer_script(light, "/s"), support={"readme.txt": "outer"})
        self.assertEqual(second.run(), (0, []))
        self.assertIn("    MessageBox: Probe: light=0", second.log_lines())
        self.assertTrue(os.path.exists(finished), "the file's own script ran to its end")
        self.assertEqual(light.content(), content)
        self.assertNotIn("light.exe.nox", os.listdir(light.dir))
        self.assertNotIn("light.exe.to", os.listdir(light.dir))


if __name__ == "__main__":
    unittest.main()
