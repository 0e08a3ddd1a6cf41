"""Plug-in commands in a setup made by the setup builder, under Wine: the tests' own plug-in
libraries (tests/host/plugins) travel in the support archive, and the silent run's log shows
what the script saw afterwards.

Paths come from the environment as for test_setup_exe, and PKW_PLUGINS: the folder of the
plug-in libraries.
"""
import os
import unittest

from test_setup_exe import ENV, HEADER, SetupTest

PLUGINS = os.environ.get("PKW_PLUGINS")

COMMANDS = HEADER.replace("[Script]", "[PluginCommands]\nEcho\nAdd\nDrop\nCrash\nLiar\nWild\n\n[Script]")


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

    def test_a_plugin_that_ends_the_process_gives_no_success(self):
        s = self.setup(script=COMMANDS + """
Wild | | wild.dll
MessageBox | Probe | not reached | 0 | 0 | R
""", support=plugin_support("wild.dll"))
        code, boxes = s.run()
        # The fault's own code (an access violation), neither success nor a hang.
        self.assertEqual(code, 0xC0000005)
        self.assertNotIn("    MessageBox: Probe: not reached", s.log_lines())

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
