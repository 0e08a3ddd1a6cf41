"""A setup made of the stock pages (setup/pages), walked by clicks and keys from a second
process under Wine: Welcome -> Licence (Next disabled until the text is scrolled to its end and
"I accept" is ticked) -> Destination (the default folder shown, another typed over it). The
script ends with an exit code that tells whether the acceptance and the typed folder arrived in
their variables. A second setup is cancelled on the Destination page, the question answered Yes
by the driver, and ends on the Interrupted page with nothing installed. A page shown while the
wizard sits in the tray stays off screen until the tray icon is clicked. The Features page is
read and clicked from the driver's process as a tool outside would: each feature's picture is
its node's image and selected image, the tree's hit test reports the icon, and a click on the
icon opens the feature popup menu, whose choice changes the pictures and the selections.

The whole install: a setup with a real package (tools/testpkg) in a Wine prefix of its own,
walked Welcome -> Licence -> Destination (a folder typed) -> Features (one feature made
unavailable through the feature popup menu, opened with the context-menu key, another unticked
with the space bar) -> Ready ->
Progress (the bar seen above 0 while the installer waits in the package's gate action) ->
Finish; then the same setup again opens Maintenance, and Remove uninstalls. The same setup
cancelled on the Destination page ends on the Interrupted page and installs nothing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from test_setup_exe import ENV, SetupTest, win_path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup_install"))
import installer  # noqa: E402  (the install tests' prefix and setup folder)

PAGES = os.environ.get("PKW_PAGES")
DRIVER = os.environ.get("PKW_PAGE_DRIVER")
INSTALL_READY = all(os.environ.get(k) for k in ("PKW_TESTPKG", "PKW_ACTIONS", "PKW_PREFIX", "PKW_PREFIX_TOOL"))
LICENCE = "".join("Clause %d of the licence agreement.\r\n" % k for k in range(1, 200))
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


def stock_pages():
    """The support files of a setup made of the stock pages: every page, its rules, the licence."""
    support = {"license.txt": LICENCE}
    for name in os.listdir(PAGES):
        with open(os.path.join(PAGES, name), "rb") as f:
            support[name] = f.read()
    return support

SCRIPT = """[Product]
Code = {7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}
Title = Stock Walk
RevisionCode = {22222222-3333-4444-5555-666666666666}

[Script]
Set Variable | LICENSEACCEPTED | FALSE
Display Dialog | Welcome | RESULT | TRUE |
Display Dialog | Licence | RESULT | TRUE |
Display Dialog | Destination | RESULT | TRUE |
If | LICENSEACCEPTED | 0 | TRUE | FALSE
  If | TARGETDIR | 0 | C:\\Walked Folder\\ | FALSE
    Terminate with Exit Code | 40
  End
  Terminate with Exit Code | 42
End
Terminate with Exit Code | 41
"""

STEPS = [
    "text:Title:Welcome to the Stock Walk Setup Wizard", "enabled:Back:no", "click:Next",
    "text:Title:License Agreement", "enabled:Next:no", "enabled:Accept:no", "scroll:Licence",
    "enabled:Accept:yes", "enabled:Next:no", "click:Accept", "enabled:Next:yes", "click:Next",
    "text:Title:Destination Folder", "text:Target:C:\\Program Files\\Stock Walk\\",
    "retype:Target:C:\\Walked Folder\\", "text:Target:C:\\Walked Folder\\", "click:Next",
]

CANCEL_SCRIPT = """[Product]
Code = {7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E}
Title = Cancel Walk
RevisionCode = {22222222-3333-4444-5555-666666666667}

[Script]
Display Dialog | Welcome | RESULT | TRUE |
Display Dialog | Destination | RESULT | TRUE |
If | RESULT | 0 | CANCEL | FALSE
  Display Dialog | Interrupted | RESULT | TRUE |
  Terminate with Exit Code | 45
End
Terminate with Exit Code | 46
"""

# The cancel confirmed: the setup ends on the Interrupted page, whose Finish closes it.
CANCEL_STEPS = [
    "text:Title:Welcome to the Cancel Walk Setup Wizard", "click:Next", "text:Title:Destination Folder",
    "click:Cancel", "answer:yes", "text:Title:Cancel Walk Setup Wizard ended prematurely", "click:Next",
]


@unittest.skipUnless(PAGES and DRIVER and all(ENV[k] for k in ENV if k != "PKW_WORK"),
                     "run through ctest in the win64 tree")
class StockWizard(SetupTest):
    def walk(self, script, caption, steps):
        """Runs the setup with the stock pages while the page driver takes the steps; returns
        (exit code, message boxes, driver exit code, what the driver said)."""
        s = self.setup(script=script, support=stock_pages())
        with open(os.path.join(s.root, "driver.out"), "wb") as out:
            driver = subprocess.Popen([ENV["PKW_WINE_RUN"], DRIVER, "caption:" + caption] + steps,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            self.addCleanup(lambda: driver.poll() is None and driver.kill())
            code, boxes = s.run(silent=False, timeout_ms=120000)
            driver_code = driver.wait(timeout=300)
        with open(os.path.join(s.root, "driver.out"), "rb") as f:
            driver_out = f.read().decode("latin-1")
        return code, boxes, driver_code, driver_out + "\n".join(s.log_lines())

    def test_walked_page_by_page_by_clicks(self):
        code, boxes, driver_code, said = self.walk(SCRIPT, "Stock Walk Setup", STEPS)
        self.assertEqual((code, boxes), (40, []), said)
        self.assertEqual(driver_code, 0, "a step did not find what it waited for: " + said)

    def test_cancel_answered_yes_ends_on_the_interrupted_page(self):
        # The cancel question is the driver's to answer, not the probe's.
        os.environ["PKW_PROBE_LEAVE_QUESTIONS"] = "1"
        self.addCleanup(os.environ.pop, "PKW_PROBE_LEAVE_QUESTIONS", None)
        code, boxes, driver_code, said = self.walk(CANCEL_SCRIPT, "Cancel Walk Setup", CANCEL_STEPS)
        # Exit 45 is the Interrupted page's Finish, reached only through Yes. The probe records
        # the question only when it looks before the driver has answered it: then its text.
        self.assertEqual(code, 45, said)
        self.assertIn(boxes, ([], ["Cancel Walk - Pakworth Wizard|Are you sure you want to cancel?"]), said)
        self.assertEqual(driver_code, 0, "a step did not find what it waited for: " + said)
        # Nothing of the product is installed: no uninstall entry, no engine cache.
        code, out = run_wine(["reg", "query", UNINSTALL + "Cancel Walk"])
        self.assertNotEqual(code, 0, out)
        self.assertFalse(os.path.exists(os.path.join(os.environ.get("PKW_PREFIX", ""), "drive_c", "ProgramData",
                                                     "{22222222-3333-4444-5555-666666666667}")))

    def test_feature_tree_shows_pictures_as_node_images_and_opens_the_popup_on_the_icon(self):
        # Read and clicked from the driver's process: each node's image and selected image, the
        # tree's hit test over the icon, and clicks posted on the icons (the cursor elsewhere).
        code, boxes, driver_code, said = self.walk(FEATURE_SCRIPT, "Feature Walk Setup", FEATURE_STEPS)
        self.assertEqual(driver_code, 0, "a step did not find what it waited for: " + said)
        self.assertEqual((code, boxes), (60, []), said)
        nodes = [l for l in said.splitlines() if l.startswith("node ")]
        self.assertEqual(nodes, FEATURE_NODES_BEFORE + FEATURE_NODES_AFTER, said)

    def test_page_shown_while_in_the_tray_waits_for_the_tray_click(self):
        # The question keeps the script waiting after the page was shown (deferred) until the
        # driver has seen the page off screen and clicked the tray icon.
        os.environ["PKW_PROBE_LEAVE_QUESTIONS"] = "1"
        self.addCleanup(os.environ.pop, "PKW_PROBE_LEAVE_QUESTIONS", None)
        code, _, driver_code, said = self.walk(TRAY_SCRIPT, "Tray Walk Setup", TRAY_STEPS)
        self.assertEqual((code, driver_code), (47, 0), said)


FEATURE_SCRIPT = """[Product]
Code = {7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C50}
Title = Feature Walk
RevisionCode = {22222222-3333-4444-5555-666666666669}

[Script]
Define Component | Program | TRUE | The program.
Define Component | Program\\Help | TRUE | Help files.
Define Component | Samples | FALSE | Sample drafts.
Define Component | Tools\\Docs | TRUE | Tool manuals.
Display Dialog | Features | RESULT | TRUE |
Get Component State | Program | PROGRAM
Get Component State | Program\\Help | HELP
Get Component State | Samples | SAMPLES
Get Component State | Tools\\Docs | DOCS
If | PROGRAM | 0 | FALSE | FALSE
  If | HELP | 0 | FALSE | FALSE
    If | SAMPLES | 0 | TRUE | FALSE
      If | DOCS | 0 | TRUE | FALSE
        Terminate with Exit Code | 60
      End
    End
  End
End
Terminate with Exit Code | 61
"""

# Samples installed from its icon's menu; Help made unavailable (Program stays); then Program
# made unavailable, Help with it. The bare path part Tools keeps the tree's default image.
FEATURE_STEPS = [
    "text:Title:Custom Setup", "nodes:Tree",
    "icon:Tree:1", "menu:i", "checked:Tree:1:yes",
    "icon:Tree:0.0", "menu:u", "checked:Tree:0.0:no", "checked:Tree:0:yes",
    "icon:Tree:0", "menu:u", "checked:Tree:0:no", "checked:Tree:0.0:no",
    "nodes:Tree", "click:Next",
]
# The icon: as wide as the 16-pixel pictures, right left of the text.
FEATURE_NODES_BEFORE = [
    'node 0 "Program" image 1 selected 1 icon 16', 'node 0.0 "Help" image 1 selected 1 icon 16',
    'node 1 "Samples" image 0 selected 0 icon 16', 'node 2 "Tools" image 0 selected 0 icon 16',
    'node 2.0 "Docs" image 1 selected 1 icon 16',
]
FEATURE_NODES_AFTER = [
    'node 0 "Program" image 0 selected 0 icon 16', 'node 0.0 "Help" image 0 selected 0 icon 16',
    'node 1 "Samples" image 1 selected 1 icon 16', 'node 2 "Tools" image 0 selected 0 icon 16',
    'node 2.0 "Docs" image 1 selected 1 icon 16',
]

TRAY_SCRIPT = """[Product]
Code = {7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4F}
Title = Tray Walk
RevisionCode = {22222222-3333-4444-5555-666666666668}

[Script]
System Tray | TRUE | | |
Display Dialog | Welcome | RESULT | FALSE |
MessageBox | Tray Walk | Waiting in the tray | 1 | 4 | ANSWER
If | ANSWER | 0 | YES | FALSE
  Terminate with Exit Code | 47
End
Terminate with Exit Code | 48
"""

TRAY_STEPS = ["owner", "box", "hidden:Title", "tray", "text:Title:Welcome to the Tray Walk Setup Wizard",
              "answer:yes"]


def run_wine(args):
    """(exit code, output) of a Windows program run to its end in the tree's prefix."""
    with tempfile.TemporaryFile() as out:
        p = subprocess.run([ENV["PKW_WINE_RUN"]] + args, stdin=subprocess.DEVNULL, stdout=out,
                           stderr=subprocess.STDOUT, timeout=120)
        out.seek(0)
        return p.returncode, out.read().decode("utf-8", "replace")


CODE = "{3D4E5F60-7182-4A93-8B4C-5D6E7F8091A2}"
REVISION = "{4E5F6071-8293-4BA4-9C5D-6E7F8091A2B3}"
TITLE = "Stock Install"
TYPED = "C:\\Walked Install\\"
PROGRAM_FILES, MANUAL_FILES, SAMPLE_FILES = "5A6B7C8D", "6B7C8D9E", "7C8D9EAF"

INSTALL_SCRIPT = """[Product]
Code = %(code)s
Title = %(title)s
Publisher = Pakworth Tests
RevisionCode = %(revision)s

[ComponentSizes]
Program = 40960
Manuals = 8192
Samples = 4096

[Script]
If | MAINTENANCE | 0 | TRUE | FALSE
  Display Dialog | Maintenance | RESULT | TRUE |
  If | REMOVE | 0 | TRUE | FALSE
    Display Dialog | Progress | RESULT | FALSE |
    Apply Changes | Progress | RESULT | FALSE | TRUE
    If | RESULT | 0 | COMPLETE | FALSE
      Terminate with Exit Code | 0
    End
    Terminate with Exit Code | 52
  End
  Terminate with Exit Code | 51
End
Set Variable | TARGETDIR | C:\\Program Files\\%(title)s\\
Define Component | Program | TRUE | The program and its settings.
Define Component | Manuals | TRUE | The manuals, to read offline.
Define Component | Samples | TRUE | Sample drafts to print.
Display Dialog | Welcome | RESULT | TRUE |
Display Dialog | Licence | RESULT | TRUE |
Display Dialog | Destination | RESULT | TRUE |
If | RESULT | 0 | CANCEL | FALSE
  Display Dialog | Interrupted | RESULT | TRUE |
  Terminate with Exit Code | 45
End
Display Dialog | Features | RESULT | TRUE |
Display Dialog | Ready | RESULT | TRUE |
Display Dialog | Progress | RESULT | FALSE |
Get Component State | Program | WANTPROGRAM
If | WANTPROGRAM | 0 | TRUE | FALSE
  @header=%(program)s Install Files | bin | * | $TARGETDIR$
End
Get Component State | Manuals | WANTMANUALS
If | WANTMANUALS | 0 | TRUE | FALSE
  @header=%(manuals)s Install Files | manuals | * | $TARGETDIR$Manuals
End
Get Component State | Samples | WANTSAMPLES
If | WANTSAMPLES | 0 | TRUE | FALSE
  @header=%(samples)s Install Files | samples | * | $TARGETDIR$Samples
End
Apply Changes | Progress | RESULT | TRUE | FALSE
If | RESULT | 0 | COMPLETE | TRUE
  Display Dialog | Interrupted | RESULT | TRUE |
  Terminate with Exit Code | 53
End
Display Dialog | Finish | RESULT | TRUE |
""" % dict(code=CODE, revision=REVISION, title=TITLE, program=PROGRAM_FILES, manuals=MANUAL_FILES,
                           samples=SAMPLE_FILES)

VK_DOWN, VK_APPS = 0x28, 0x5D


@unittest.skipUnless(PAGES and DRIVER and INSTALL_READY and installer.ENV["PKW_PROBE"] and installer.ENV["PKW_WINE_RUN"],
                     "run through ctest in the win64 tree")
class StockInstall(unittest.TestCase):
    """The whole road through the stock pages with Windows Installer behind it, in a prefix of
    its own so that the install leaks into no other test."""

    def setUp(self):
        work = ENV["PKW_WORK"]
        if work:
            os.makedirs(work, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="stock-install-", dir=work)
        self.addCleanup(shutil.rmtree, self.root, True)
        self.prefix = installer.Prefix(self.root)
        self.addCleanup(self.prefix.close)
        payload = os.path.join(self.root, "payload")
        for folder, names in (("bin", ("app.txt", "settings.ini")), ("manuals", ("manual.txt",)),
                              ("samples", ("sample.dft",))):
            os.makedirs(os.path.join(payload, folder))
            for name in names:
                with open(os.path.join(payload, folder, name), "w", newline="") as f:
                    f.write("%s\r\n" % name)
        self.gate = os.path.join(self.root, "gate")
        self.setup = installer.Setup(self.prefix, os.path.join(self.root, "setup"), INSTALL_SCRIPT, payload, CODE,
                                     package_options=["--gate", win_path(self.gate)])
        with zipfile.ZipFile(os.path.join(self.setup.dir, "setup.res"), "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in stock_pages().items():
                z.writestr(name, data)

    def walk(self, steps):
        """Runs the setup with its pages on screen while the page driver takes the steps;
        returns (exit code, driver exit code, what the driver and the log said)."""
        s = self.setup
        if os.path.exists(s.log):
            os.remove(s.log)
        out_path = os.path.join(self.root, "driver.out")
        with open(out_path, "wb") as out:
            driver = subprocess.Popen([installer.ENV["PKW_WINE_RUN"], DRIVER, "caption:%s Setup" % TITLE] + steps,
                                      env=self.prefix.env, stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.STDOUT)
            self.addCleanup(lambda: driver.poll() is None and driver.kill())
            code, _ = self.prefix.probe('"%s" /l=%s' % (win_path(s.exe), win_path(s.log)), self.root, s.temp,
                                        timeout_ms=300000)
            driver_code = driver.wait(timeout=300)
        with open(out_path, "rb") as f:
            said = f.read().decode("latin-1")
        return code, driver_code, said + "\n".join(s.log_lines())

    def installed_files(self):
        target = self.prefix.unix(TYPED)
        if not os.path.exists(target):
            return None
        return sorted(os.path.relpath(os.path.join(d, n), target) for d, _, names in os.walk(target) for n in names)

    def test_cancel_on_the_destination_page_installs_nothing(self):
        # The cancel question is the driver's to answer, not the probe's.
        self.prefix.env["PKW_PROBE_LEAVE_QUESTIONS"] = "1"
        cancel = [
            "text:Title:Welcome to the %s Setup Wizard" % TITLE, "click:Next",
            "text:Title:License Agreement", "scroll:Licence", "enabled:Accept:yes", "click:Accept",
            "enabled:Next:yes", "click:Next",
            "text:Title:Destination Folder", "retype:Target:" + TYPED, "text:Target:" + TYPED, "click:Cancel",
            "answer:yes", "text:Title:%s Setup Wizard ended prematurely" % TITLE, "click:Next",
        ]
        code, driver_code, said = self.walk(cancel)
        self.assertEqual((code, driver_code), (45, 0), said)
        self.assertIsNone(self.installed_files())
        for view in (32, 64):
            self.assertIsNone(self.prefix.reg_query(UNINSTALL + TITLE, view=view))
        self.assertFalse(os.path.exists(self.prefix.unix("C:\\ProgramData\\" + REVISION)))
        self.assertEqual(self.prefix.reg_query("HKLM\\SOFTWARE\\Halvren\\Pakworth\\Ident.Cache\\" + CODE, view=32),
                         None)

    def test_cancel_during_progress_rolls_the_install_back(self):
        self.prefix.env["PKW_PROBE_LEAVE_QUESTIONS"] = "1"
        cancel = [
            "text:Title:Welcome to the %s Setup Wizard" % TITLE, "click:Next",
            "text:Title:License Agreement", "scroll:Licence", "enabled:Accept:yes", "click:Accept",
            "enabled:Next:yes", "click:Next",
            "text:Title:Destination Folder", "retype:Target:" + TYPED, "text:Target:" + TYPED, "click:Next",
            "text:Title:Custom Setup", "click:Next", "text:Title:Ready to Install", "click:Next",
            # Cancelled while the installer waits in the package's gate, having copied the files.
            "text:Title:Installing %s" % TITLE, "moving:Bar:Status", "click:Cancel", "answer:yes",
            "touch:" + win_path(self.gate),
            "text:Title:%s Setup Wizard ended prematurely" % TITLE, "click:Next",
        ]
        code, driver_code, said = self.walk(cancel)
        self.assertEqual((code, driver_code), (53, 0), said)
        self.assertFalse(self.installed_files(), said)  # no file; the folder may stay, empty
        for view in (32, 64):
            self.assertIsNone(self.prefix.reg_query(UNINSTALL + TITLE, view=view))
        self.assertFalse(os.path.exists(self.prefix.unix("C:\\ProgramData\\" + REVISION)))

    def test_install_through_every_page_then_remove_through_maintenance(self):
        install = [
            "text:Title:Welcome to the %s Setup Wizard" % TITLE, "click:Next",
            "text:Title:License Agreement", "enabled:Next:no", "scroll:Licence", "enabled:Accept:yes",
            "click:Accept", "enabled:Next:yes", "click:Next",
            "text:Title:Destination Folder", "retype:Target:" + TYPED, "text:Target:" + TYPED, "click:Next",
            # Manuals chosen with the arrow key and made unavailable from its popup menu; Samples
            # the same way, from the context-menu key too (every change goes through the menu).
            "text:Title:Custom Setup", "checked:Tree:1:yes", "key:Tree:%d" % VK_DOWN,
            "text:Description:The manuals, to read offline.", "key:Tree:%d" % VK_APPS, "menu:u",
            "checked:Tree:1:no", "key:Tree:%d" % VK_DOWN, "text:Description:Sample drafts to print.",
            "key:Tree:%d" % VK_APPS, "menu:u", "checked:Tree:2:no", "checked:Tree:1:no", "checked:Tree:0:yes", "click:Next",
            "text:Title:Ready to Install", "text:TargetLabel:Destination folder: " + TYPED, "click:Next",
            # The installer waits in the package's gate until the bar has been seen moving.
            "text:Title:Installing %s" % TITLE, "moving:Bar:Status", "touch:" + win_path(self.gate),
            "text:Title:Completing the %s Setup Wizard" % TITLE, "click:Next",
        ]
        code, driver_code, said = self.walk(install)
        self.assertEqual((code, driver_code), (0, 0), said)
        # What the Progress page showed while the installer was held in its gate.
        progress = [l for l in said.splitlines() if l.startswith("progress: ")]
        self.assertEqual(len(progress), 1, said)
        self.assertRegex(progress[0], r'^progress: [1-9][0-9]* of [1-9][0-9]*, ".*"$')
        print("\n" + progress[0], file=sys.stderr)
        self.assertEqual(self.installed_files(), ["app.txt", "settings.ini"], said)
        entry = self.prefix.reg_query(UNINSTALL + TITLE, view=32)
        self.assertEqual(entry["InstallLocation"], TYPED)

        remove = ["text:Title:Change, repair, or remove installation", "click:Remove", "click:Next"]
        code, driver_code, said = self.walk(remove)
        self.assertEqual((code, driver_code), (0, 0), said)
        self.assertIsNone(self.installed_files(), said)
        for view in (32, 64):
            self.assertIsNone(self.prefix.reg_query(UNINSTALL + TITLE, view=view))
        self.assertFalse(os.path.exists(self.prefix.unix("C:\\ProgramData\\" + REVISION)))


if __name__ == "__main__":
    unittest.main()
