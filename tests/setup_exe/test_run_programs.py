"""Programs started by a built setup under Wine: "Run Program" and "Run Program As" write their
result variables from real processes, the program runs in the working folder given, and a
logon with a wrong password leaves the password out of the setup log, the installer run's
header included. Wine's logon accepts any password with a token that is no handle, so the start
ends at the window station (-6) where Windows reports the wrong password (-3).

Run through ctest in the win64 tree, with the paths test_setup_exe reads from the environment.
"""
import os
import unittest

from test_setup_exe import HEADER, SetupTest, win_path

PASSWORD = "Wr0ng-Passw0rd-4711"

SCRIPT = HEADER + """
Run Program As | cmd | $WORKDIR$ | /c exit 7 | 1 | | | | CODE | TRUE |
Run Program As | cmd | $WORKDIR$ | /c cd > here.txt | 1 | | | | CD | TRUE |
Run Program As | $WORKDIR$\\no_such_program.exe | | | 1 | | | | MISSING | TRUE |
Run Program | cmd.exe | TRUE | /c exit 5 | TRUE | SHELL
Run Program | $WORKDIR$\\no_such_program.exe | TRUE | | TRUE | SHELLMISSING
Set Variable | RUNASPWD | %s
Run Program As | cmd | | /c exit 3 | 1 | pkwnobody | $RUNASPWD$ | | WRONG | TRUE |
Apply Changes | | APPLIED | TRUE | FALSE
MessageBox | Probe | code=$CODE$ cd=$CD$ missing=$MISSING$ shell=$SHELL$ shellmissing=$SHELLMISSING$ wrong=$WRONG$ | 0 | 0 | ANSWER
""" % PASSWORD


class RunningPrograms(SetupTest):
    def test_results_working_folder_and_the_password_out_of_the_log(self):
        s = self.setup(script=SCRIPT, support={"readme.txt": "hello"})
        work = os.path.join(s.root, "work")
        os.makedirs(work)
        code, boxes = s.run("workdir=" + win_path(work))
        self.assertEqual((code, boxes), (0, []))
        lines = s.log_lines()
        # The installer run's header lists the variables: the one that held the password masked.
        self.assertTrue(any("RUNASPWD,********" in line for line in lines))
        self.assertIn("    MessageBox: Probe: code=7 cd=0 missing=-11 shell=5 shellmissing=-1 wrong=-6", lines)
        with open(os.path.join(work, "here.txt"), encoding="latin-1") as f:
            self.assertEqual(f.read().strip().lower(), win_path(work).lower())
        with open(s.log, "rb") as f:
            raw = f.read()
        for encoded in (PASSWORD.encode("utf-16-le"), PASSWORD.encode("latin-1")):
            self.assertNotIn(encoded, raw)


if __name__ == "__main__":
    unittest.main()
