"""Plug-in commands in a setup made by the setup builder, under Wine: the tests' own plug-in
libraries (tests/host/system) travel in the support archive, and the silent run's log shows
what the script saw afterwards.

Paths come from the environment as for test_setup_exe, PKW_PLUGINS: the folder of the plug-in
libraries, and PKW_CHILD: a program that sleeps and exits with a given code.
"""
import os
import unittest

from test_setup_exe import ENV, HEADER, SetupTest, win_path

PLUGINS = os.environ.get("PKW_PLUGINS")
CHILD = os.environ.get("PKW_CHILD")

COMMANDS = HEADER.replace("[Script]", "[PluginCommands]\nEcho\nAdd\nDrop\nCrash\nLiar\nStray\nSpill\nStartfault\nEnder\nPin\nSlow\n\n[Script]")


def plugin_support(*names):
    support = {}
    for name in names:
        with open(os.path.join(PLUGINS, name), "rb") as f:
            support[name] = f.read()
    return support


# The page driver is for the attended tests only.
@unittest.skipUnless(PLUGINS and all(ENV[k] for k in ENV if k not in ("PKW_WORK", "PKW_PAGE_DRIVER")),
                     "run through ctest in the win64 tree")
class PluginCommands(SetupTest):
    def run_script(self, lines, *plugins):
        s = self.last = self.setup(script=COMMANDS + lines, support=plugin_support(*plugins))
        code, boxes = s.run()
        self.assertEqual(boxes, [])
        return code, s.log_lines()

    def test_variables_added_dropped_and_kept(self):
        code, log = self.run_script("""
Set Variable | A | one, two
Set Variable | B | kept
Add | ADDED=from the plug-in | Plugins\\add.dll
Drop | B | Plugins\\drop.dll
Echo | | Plugins\\echo.dll
MessageBox | Probe | A=$A$ ADDED=$ADDED$ | 0 | 0 | R
""", "add.dll", "drop.dll", "echo.dll")
        self.assertEqual(code, 0)
        self.assertIn("    MessageBox: Probe: A=one, two ADDED=from the plug-in", log)
        self.assertFalse(any("kept" in line for line in log), log)

    def test_a_crash_keeps_the_variables_and_the_setup_goes_on(self):
        code, log = self.run_script("""
Set Variable | A | before
Crash | | crash.dll
MessageBox | Probe | after the crash A=$A$ | 0 | 0 | R
Crash | second | crash.dll
MessageBox | Probe | not reached | 0 | 0 | R
""", "crash.dll")
        self.assertIn("    MessageBox: Probe: after the crash A=before", log)
        self.assertTrue(any("General setup failure" in line for line in log), log)
        self.assertNotIn("    MessageBox: Probe: not reached", log)

    def test_a_stack_overflow_inside_the_call_fails_only_the_call(self):
        # On the call's own thread an overflow is a failed call, as any fault there, whether the
        # system ends the thread at once (small frames leave it no room to report the overflow)
        # or reports it (frames probed page by page leave room).
        for what, frames in [("small frames", 512), ("frames past a page", 5000)]:
            with self.subTest(what):
                code, log = self.run_script("""
Set Variable | A | before
Crash | overflow %d | crash.dll
MessageBox | Probe | after the overflow A=$A$ | 0 | 0 | R
""" % frames, "crash.dll")
                self.assertEqual(code, 0)
                self.assertIn("    MessageBox: Probe: after the overflow A=before", log)
                self.assertFalse(any(line.startswith("    Run-time error: ") for line in log), log)

    def test_a_plugin_writing_a_megabyte_past_its_claim_fails_the_statement(self):
        code, log = self.run_script("""
Set Variable | A | before
Liar | 1048576 | liar.dll
MessageBox | Probe | not reached | 0 | 0 | R
""", "liar.dll")
        self.assertTrue(any("General setup failure" in line for line in log), log)
        self.assertNotIn("    MessageBox: Probe: not reached", log)
        # The run ended through its own exit: the log is whole.
        self.assertEqual(log[-1], "</Pakworth>")

    def test_a_crash_on_a_plugins_own_thread_ends_the_run_with_11_one_line_and_no_support_folder(self):
        # The plug-in crashes on a thread of its own that its call waits for: nothing but the
        # setup's last line sees it, and the library is still loaded from the support folder.
        cases = [
            ("a write through a null pointer", "", "    Run-time error: exception C0000005"),
            # Reported by the overflow handler, or, when the system found no room to call it and
            # ended the thread, by the watch over the plug-in's threads.
            ("a stack overflow", "overflow 512", "    Run-time error: "),
            ("a C++ exception let out", "throw", "    Run-time error: "),
            # What the system does to a thread whose stack has no room left to report its overflow.
            ("a thread ended without its end", "vanish", "    Run-time error: a plug-in's thread "),
        ]
        for what, how, line in cases:
            with self.subTest(what):
                s = self.setup(script=COMMANDS + """
Stray | %s | Plugins\\stray.dll
MessageBox | Probe | not reached | 0 | 0 | R
""" % how, support=plugin_support("stray.dll"))
                code, boxes = s.run(timeout_ms=60000)
                self.assertEqual((code, boxes), (11, []))
                log = s.log_lines()
                ends = [entry for entry in log if entry.startswith("    Run-time error: ")]
                self.assertEqual(len(ends), 1, log)
                self.assertTrue(ends[0].startswith(line), log)
                self.assertNotIn("    MessageBox: Probe: not reached", log)
                self.assertEqual(s.support_folders(), [])

    def test_a_crash_in_the_plugins_own_start_ends_the_run_with_11_and_no_support_folder(self):
        # The library overflows its stack in DllMain: the loader still holds it, and its lock, so
        # it cannot be freed, yet its file must not keep the support folder.
        s = self.setup(script=COMMANDS + """
Startfault | | Plugins\\startfault.dll
MessageBox | Probe | not reached | 0 | 0 | R
""", support=plugin_support("startfault.dll"))
        code, boxes = s.run(timeout_ms=60000)
        self.assertEqual((code, boxes), (11, []))
        log = s.log_lines()
        self.assertEqual(len([entry for entry in log if entry.startswith("    Run-time error: ")]), 1, log)
        self.assertNotIn("    MessageBox: Probe: not reached", log)
        self.assertEqual(s.support_folders(), [])

    def test_after_a_call_ended_on_a_stack_overflow_every_later_call_fails_at_once(self):
        # The overflowing call thread is ended without its thread end, after which the loader
        # cannot load a library with thread-local data (under Wine it never returns): a later call
        # fails as a faulted call would, logged, and the run goes on to its end.
        cases = [
            ("into another library", 5000, "Echo | | echo.dll"),
            ("into the same library", 5000, "Crash | second | crash.dll"),
            ("after small frames, which the system may end unreported", 512, "Echo | | echo.dll"),
        ]
        for what, frames, second in cases:
            with self.subTest(what):
                s = self.setup(script=COMMANDS + """
Echo | | echo.dll
Set Variable | A | before
Crash | overflow %d | crash.dll
%s
MessageBox | Probe | went on A=$A$ | 0 | 0 | R
""" % (frames, second), support=plugin_support("crash.dll", "echo.dll"))
                code, boxes = s.run(timeout_ms=30000)
                self.assertEqual((code, boxes), (0, []))
                log = s.log_lines()
                self.assertIn("    MessageBox: Probe: went on A=before", log)
                refused = [line for line in log if line.startswith("    Plug-in call refused: ")]
                self.assertEqual(len(refused), 1, log)
                self.assertEqual(log[-1], "</Pakworth>")
                self.assertEqual(s.support_folders(), [])

    def test_a_plugin_ending_the_process_ends_the_run_with_11_one_line_and_no_support_folder(self):
        # The system ends every other thread and tells the loaded libraries alone; the archive
        # library's notice reaches the setup, whatever code the plug-in gave.
        cases = [
            ("abort()", "Ender | abort | ender.dll"),
            ("ExitProcess(7) inside its call", "Ender | exit 7 | ender.dll"),
            ("ExitProcess(0) from a thread it left running", "Ender | late 0 | ender.dll\nSlow | 40 | slow.dll"),
        ]
        for what, lines in cases:
            with self.subTest(what):
                s = self.setup(script=COMMANDS + lines + """
MessageBox | Probe | not reached | 0 | 0 | R
""", support=plugin_support("ender.dll", "slow.dll"))
                code, boxes = s.run(timeout_ms=30000)
                self.assertEqual((code, boxes), (11, []))
                log = s.log_lines()
                ends = [line for line in log if line.startswith("    Run-time error: ")]
                self.assertEqual(len(ends), 1, log)
                self.assertIn("before the script finished", ends[0])
                self.assertNotIn("    MessageBox: Probe: not reached", log)
                self.assertEqual(s.support_folders(), [])

    def test_a_library_its_plugin_keeps_loaded_leaves_no_support_folder_at_a_normal_end(self):
        for what, how in [("pinned", ""), ("held by a thread it left running", "thread")]:
            with self.subTest(what):
                code, log = self.run_script("""
Pin | %s | pin.dll
MessageBox | Probe | went on | 0 | 0 | R
""" % how, "pin.dll")
                self.assertEqual(code, 0)
                self.assertIn("    MessageBox: Probe: went on", log)
                self.assertEqual(log[-1], "</Pakworth>")
                self.assertEqual(self.last.support_folders(), [])

    @unittest.skipUnless(CHILD, "needs the child program")
    def test_a_program_holding_the_support_folder_as_its_current_folder(self):
        # Started without a wait, in the support folder: one that lets go within the few seconds
        # the removal waits leaves nothing; one that holds on longer leaves the folder, named in
        # one log line.
        for what, ms, left in [("for 2 s", 2000, False), ("for 10 s", 10000, True)]:
            with self.subTest(what):
                s = self.setup(script=COMMANDS + """
Run Program As | $CHILD$ | $SUPPORTDIR$ | sleep %d 0 | 1 | | | | R | FALSE |
MessageBox | Probe | started | 0 | 0 | R
""" % ms, support=plugin_support("echo.dll"))
                code, boxes = s.run("child=" + win_path(CHILD))
                self.assertEqual((code, boxes), (0, []))
                log = s.log_lines()
                self.assertIn("    MessageBox: Probe: started", log)
                lines = [line for line in log if line.startswith("    The support folder could not be removed")]
                if left:
                    self.assertEqual(s.support_folders(), ["pkw1"])
                    self.assertEqual(len(lines), 1, log)
                    self.assertTrue(lines[0].rstrip("\\").endswith("pkw1"), lines)
                else:
                    self.assertEqual(s.support_folders(), [])
                    self.assertEqual(lines, [], log)

    def test_a_plugin_writing_past_its_data_word_fails_its_call_and_the_run_goes_on(self):
        # 64 bytes through the 4-byte word: the call ends at the word's end, as a failed call.
        code, log = self.run_script("""
Set Variable | A | before
Spill | | spill.dll
MessageBox | Probe | went on A=$A$ | 0 | 0 | R
""", "spill.dll")
        self.assertEqual(code, 0)
        self.assertIn("    MessageBox: Probe: went on A=before", log)
        self.assertEqual(log[-1], "</Pakworth>")

    def test_a_missing_library_is_logged_and_skipped(self):
        code, log = self.run_script("""
Echo | | Plugins\\missing.dll
MessageBox | Probe | went on | 0 | 0 | R
""", "echo.dll")
        self.assertEqual(code, 0)
        self.assertTrue(any("Unable to load plug-in library. Please rebuild your project and make sure all required "
                            "plug-ins are installed." in line for line in log), log)
        self.assertIn("    MessageBox: Probe: went on", log)


if __name__ == "__main__":
    unittest.main()
