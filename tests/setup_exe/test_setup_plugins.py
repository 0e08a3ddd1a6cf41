"""Plug-in commands in a setup made by the setup builder, under Wine: the tests' own plug-in
libraries (tests/host/system) travel in the support archive, and the silent run's log shows
what the script saw afterwards.

Paths come from the environment as for test_setup_exe, and PKW_PLUGINS: the folder of the
plug-in libraries.
"""
import os
import unittest

from test_setup_exe import ENV, HEADER, SetupTest

PLUGINS = os.environ.get("PKW_PLUGINS")

COMMANDS = HEADER.replace("[Script]", "[PluginCommands]\nEcho\nAdd\nDrop\nCrash\nLiar\nStray\nSpill\nStartfault\n\n[Script]")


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
        s = self.setup(script=COMMANDS + lines, support=plugin_support(*plugins))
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
