"""TvDraft's delivered setup (release/) under Wine. Silent: installed with its files, shortcut,
".DFT" file type, uninstall entry and engine cache; a draft opened through the file type's Open
verb printed on a loopback TCP printer; a second run repairs; an install over version 1.0
removes 1.0 first, also when that removal needs a restart (the setup resumes after it); the
removal leaves nothing behind. Attended: the wizard walked page by page, TvDraft started once at
its end; the running TvDraft ended by a removal on the Maintenance page, and ended and started
again by a repair and by an upgrade from 1.0; Ready and Finish word each run's mode.

The setup folder is made by release/make_setup.py from the x86_64 programs of the tree; the
version 1.0 setup from the same script with the version and the package code of 1.0. Paths come
from the environment as for test_setup_install, and PKW_TVDRAFT, PKW_PLUGIN (msisetup.dll),
PKW_FORMCONV and PKW_PACK (the Windows tools, run by Wine), PKW_MAKE_SETUP, PKW_PAGE_DRIVER
(tests/forms' page driver, which clicks through the wizard) and PKW_TVPROBE (tests/e2e's probe).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from installer import ENV, READY, Prefix, win_path, work_root, write_wine_tool

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from harness import TcpPrinter  # noqa: E402

DELIVERED = {k: os.environ.get(k) for k in ("PKW_TVDRAFT", "PKW_PLUGIN", "PKW_FORMCONV", "PKW_PACK", "PKW_MAKE_SETUP",
                                             "PKW_PAGE_DRIVER", "PKW_TVPROBE")}
SCRIPT = os.path.join(os.path.dirname(DELIVERED["PKW_MAKE_SETUP"] or "."), "TvDraft.pkws")

TITLE = "Tarvell Draft Printer"
CODE = "{9350A34A-24B7-4C8E-AF20-435EA782B73D}"
REVISION = "{5F07483B-D0BC-4B7D-9E54-672B7B8F68AF}"
OLD_REVISION = "{5B825AA3-9381-4A37-9018-500D058E0194}"
TARGET = "C:\\Program Files\\Tarvell Draft Printer\\"
MENU = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tarvell Draft Printer\\"
INSTALLED = ["Licence.txt", "TvDraft.dft", "TvDraft.exe", "TvDraft.ini"]
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
IDENT_CACHE = "HKLM\\SOFTWARE\\Halvren\\Pakworth\\Ident.Cache\\" + CODE
CLASSES = "HKLM\\Software\\Classes\\"
SETTINGS = "HKCU\\Software\\Tarvell Corporation\\TvDraft"
CACHE = "C:\\ProgramData\\%s\\"
RUN = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"


def cache(revision):
    return CACHE % revision


@unittest.skipUnless(READY and all(DELIVERED.values()), "run through ctest in the win64 tree")
class DeliveredSetup(unittest.TestCase):
    """The setups made once for the class; each test has its own copy of the tree's Wine prefix."""

    with_version_1 = True
    # The package waits after copying the files until this file exists (the Progress page looked
    # at while the installer works).
    gated = False

    @classmethod
    def setUpClass(cls):
        cls.root = work_root("delivered", cls.addClassCleanup)
        cls.gate = os.path.join(cls.root, "gate")
        package = ["--gate", win_path(cls.gate)] if cls.gated else []
        # The Windows tools run by Wine, from the folder they are given (on Wine's Z: drive).
        tools = {}
        for name in ("formconv", "pkwpack"):
            tools[name] = os.path.join(cls.root, name)
            write_wine_tool(tools[name], DELIVERED["PKW_FORMCONV" if name == "formconv" else "PKW_PACK"])
        cls.dist = os.path.join(cls.root, "dist")
        cls.old_dist = os.path.join(cls.root, "dist-1.0")
        with open(SCRIPT, encoding="utf-8") as f:
            source = f.read()
        old_script = os.path.join(cls.root, "TvDraft-1.0.pkws")
        with open(old_script, "w", encoding="utf-8") as f:
            f.write(source.replace("Version = 2.0.0.0", "Version = 1.0.0.0").replace(REVISION, OLD_REVISION))
        for script, out in ((SCRIPT, cls.dist), (old_script, cls.old_dist))[:2 if cls.with_version_1 else 1]:
            subprocess.run([sys.executable, DELIVERED["PKW_MAKE_SETUP"], "--tvdraft", DELIVERED["PKW_TVDRAFT"],
                            "--stub", ENV["PKW_STUB"], "--pkwlib", ENV["PKW_LIB"], "--plugin", DELIVERED["PKW_PLUGIN"],
                            "--actions", ENV["PKW_ACTIONS"], "--formconv", tools["formconv"],
                            "--pkwpack", tools["pkwpack"], "--script", script, "--out", out] + package,
                           check=True, timeout=600)

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix=self._testMethodName + "-", dir=self.root)
        self.prefix = Prefix(self.work)
        self.addCleanup(self.prefix.close)
        self.temp = os.path.join(self.work, "temp")
        os.makedirs(self.temp)
        self.log = os.path.join(self.work, "setup.log")

    def run_setup(self, command):
        """Runs a setup command line silently with its log; returns the exit code."""
        if os.path.exists(self.log):
            os.remove(self.log)
        code, _ = self.prefix.probe("%s /s /l=%s" % (command, win_path(self.log)), self.work, self.temp)
        return code

    def install(self, dist):
        return self.run_setup('"%s"' % win_path(os.path.join(dist, "setup.exe")))

    def log_text(self):
        with open(self.log, "rb") as f:
            return f.read().decode("utf-16-le")

    def assertVariable(self, name, value):
        """The variable had the value when the installer ran (the run header of the setup log)."""
        self.assertRegex(self.log_text(), r"(?m)(^|,)%s,%s(,|\r?$)" % (re.escape(name), re.escape(value)))

    def path(self, win):
        return self.prefix.unix(win)

    def uninstall_entries(self):
        """The display names of the visible entries of the list of installed programs."""
        code, out = self.prefix.reg(["query", UNINSTALL.rstrip("\\"), "/s", "/reg:64"])
        self.assertEqual(code, 0, out)
        entries, key, values = [], None, {}
        for line in out.splitlines() + [""]:
            line = line.rstrip("\r")
            if line.startswith("HKEY_"):
                key, values = line, {}
            elif line.startswith("    ") and key:
                parts = line[4:].split("    ")
                values[parts[0]] = "    ".join(parts[2:])
            elif not line and key:
                if "DisplayName" in values and values.get("SystemComponent") != "0x1":
                    entries.append(values["DisplayName"])
                key = None
        return entries

    def assertInstalled(self, revision=REVISION):
        self.assertEqual(sorted(os.listdir(self.path(TARGET))), INSTALLED)
        with open(os.path.join(self.path(TARGET), "TvDraft.exe"), "rb") as f, \
                open(DELIVERED["PKW_TVDRAFT"], "rb") as g:
            self.assertTrue(f.read() == g.read(), "TvDraft.exe is not the tree's program")
        with open(os.path.join(self.path(TARGET), "TvDraft.ini"), "rb") as f:
            self.assertIn(b"\r\n[Printers]\r\nTR80=Tarvell TR-80 Receipt\r\n", f.read())
        self.assertEqual(os.listdir(self.path(MENU)), ["TvDraft.lnk"])
        with open(os.path.join(self.path(MENU), "TvDraft.lnk"), "rb") as f:
            link = f.read()
        self.assertIn("Tarvell Draft Printer".encode("utf-16-le"), link)
        self.assertEqual(self.prefix.reg_query(CLASSES + ".DFT", view=64), {"": "TvDraft.Draft"})
        self.assertEqual(self.prefix.reg_query(CLASSES + "TvDraft.Draft", view=64), {"": "Tarvell sales draft"})
        self.assertEqual(self.prefix.reg_query(CLASSES + "TvDraft.Draft\\shell\\open\\command", view=64),
                         {"": '"%sTvDraft.exe" "%%1"' % TARGET})
        entry = self.prefix.reg_query(UNINSTALL + TITLE, view=64)
        self.assertEqual((entry["DisplayName"], entry["Publisher"], entry["InstallLocation"], entry["UninstallString"]),
                         (TITLE, "Tarvell Corporation", TARGET,
                          '"%ssetup.exe" REMOVE=TRUE MODIFY=FALSE' % cache(revision)))
        self.assertEqual(self.uninstall_entries(), [TITLE])
        self.assertEqual(self.prefix.reg_query(IDENT_CACHE, view=64), {"": cache(revision)})
        files = os.listdir(self.path(cache(revision)))
        self.assertTrue({"setup.exe", "setup.msi", "setup.res", "pkw.lib", "setup.dat", "setup.par",
                         "instance.dat"} <= set(files), files)
        with open(os.path.join(self.path(cache(revision)), "instance.dat"), encoding="cp1252", newline="") as f:
            self.assertEqual(f.read().split("\r\n")[:3], [CODE, revision, TITLE])

    def assertNothingLeft(self, emptied=()):
        """emptied: revision codes whose engine cache folder may stay, empty."""
        self.assertFalse(os.path.exists(self.path(TARGET)))
        self.assertFalse(os.path.exists(self.path(MENU)))
        for key in (CLASSES + ".DFT", CLASSES + "TvDraft.Draft", UNINSTALL + TITLE, UNINSTALL + CODE, IDENT_CACHE):
            for view in (32, 64):
                with self.subTest(key=key, view=view):
                    self.assertIsNone(self.prefix.reg_query(key, view=view))
        self.assertEqual(self.uninstall_entries(), [])
        # The running setup's own files wait beside the cache for the next restart.
        self.prefix.restart()
        data = self.path("C:\\ProgramData")
        left = [n for n in os.listdir(data) if n.startswith("{") or n.startswith("~")]
        self.assertEqual([n for n in left if n not in emptied], [])
        for name in left:
            self.assertEqual([files for _, _, files in os.walk(os.path.join(data, name)) if files], [], name)

    def remove(self):
        uninstall = self.prefix.reg_query(UNINSTALL + TITLE, view=64)["UninstallString"]
        self.assertEqual(self.run_setup(uninstall), 0, self.log_text())


class SilentRoads(DeliveredSetup):
    """Unattended runs ("/s"), as a deployment tool starts them."""

    def test_install_open_a_draft_repair_and_remove(self):
        self.assertEqual(self.install(self.dist), 0, self.log_text())
        self.assertInstalled()
        self.assertVariable("RUNAPP", "TRUE")

        # A draft opened as the shell opens it: through the ".DFT" type's Open verb.
        printer = TcpPrinter()
        self.addCleanup(printer.close)
        for name, value in (("Printer", "Tarvell TR-80 Receipt"), ("Port", "TCP/IP"), ("IP Address", "127.0.0.1"),
                            ("IP Port", str(printer.port))):
            code, out = self.prefix.reg(["add", SETTINGS, "/v", name, "/d", value, "/f"])
            self.assertEqual(code, 0, out)
        draft = os.path.join(self.prefix.drive_c, "POS", "sale-000815.DFT")
        os.makedirs(os.path.dirname(draft))
        with open(draft, "wb") as f:
            f.write(b"Sale 000815\r\n<body>\r\nOPENED BY THE SHELL\r\n</body>\r\n")
        self.addCleanup(self.prefix.wine, [TARGET + "TvDraft.exe", "-c"])
        code, out = self.prefix.wine(["start", "C:\\POS\\sale-000815.DFT"])
        self.assertEqual(code, 0, out)
        receipt = printer.jobs(1, timeout=60)[0]
        self.assertTrue(receipt.startswith(b"\x1b@\x1bt\x10"), receipt)  # Init, DraftInit of TR80
        self.assertIn(b"OPENED BY THE SHELL", receipt)
        self.assertEqual(self.prefix.wine([TARGET + "TvDraft.exe", "-c"])[0], 0)

        # The same setup again: a repair puts back what went missing.
        os.remove(os.path.join(self.path(TARGET), "TvDraft.dft"))
        self.assertEqual(self.install(self.dist), 0, self.log_text())
        self.assertVariable("MAINTENANCE", "TRUE")
        self.assertInstalled()

        self.remove()
        self.assertNothingLeft()

    def test_install_over_version_1_removes_it_first(self):
        self.assertEqual(self.install(self.old_dist), 0, self.log_text())
        self.assertInstalled(OLD_REVISION)
        self.assertEqual(self.install(self.dist), 0, self.log_text())
        self.assertVariable("NEEDSUPGRADE", "TRUE")
        self.assertVariable("MSIRESULT", "0")
        self.assertInstalled()
        self.assertEqual(self.prefix.reg_query(UNINSTALL + CODE, view=64).get("DisplayVersion"), "2.0.0.0")
        # 1.0's engine cache is emptied; the folder itself stays (no statement removes a folder).
        self.assertEqual([f for _, _, f in os.walk(self.path(cache(OLD_REVISION))) if f], [])
        self.remove()
        self.assertNothingLeft(emptied=[OLD_REVISION])

    def test_a_restart_needed_by_the_removal_of_version_1_resumes_the_setup_after_it(self):
        # A 1.0 package whose removal asks for a restart (as one with files in use would).
        old = os.path.join(self.work, "dist-1.0")
        shutil.copytree(self.old_dist, old)
        subprocess.run(["msibuild", os.path.join(old, "setup.msi"), "-q",
                        "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) "
                        "VALUES ('ScheduleReboot', 'REMOVE~=\"ALL\"', 6590)"], check=True)
        self.assertEqual(self.install(old), 0, self.log_text())
        self.assertInstalled(OLD_REVISION)

        # Run directly, not through the probe: the restart ends the session's programs.
        setup = win_path(os.path.join(self.dist, "setup.exe"))
        self.prefix.wine([setup, "/s", "/l=" + win_path(self.log)], timeout=300)
        # Unattended, the question is not asked but logged, and the answer is Yes.
        self.assertIn("    MessageBox: Tarvell Draft Printer Setup: Your computer must be restarted to finish removing "
                      "the older version of Tarvell Draft Printer.", self.log_text())

        # Windows restarts (the setup's request ends the session's programs; the test waits for
        # that and starts a new session), then starts the command of the Run value (Wine's new
        # session does not, so the test does): the setup goes on with the install.
        self.prefix.restart()
        resume = self.prefix.reg_query(RUN, view=64)
        self.assertEqual(resume, {CODE[1:9]: '"%s" /s /l=%s' % (setup, win_path(self.log))}, self.log_text())
        self.assertFalse(os.path.exists(self.path(TARGET)))
        os.remove(self.log)
        self.assertEqual(self.prefix.probe(resume[CODE[1:9]], self.work, self.temp)[0], 0, self.log_text())
        self.assertInstalled()
        self.assertNotIn(CODE[1:9], self.prefix.reg_query(RUN, view=64) or {})

    def test_a_file_still_in_use_takes_the_restart_road(self):
        self.assertEqual(self.install(self.dist), 0, self.log_text())
        # Another program holds TvDraft.exe open (reading, sharing nothing but reading): it cannot
        # be removed until that program lets go, which only a restart makes sure of.
        held = os.path.join(self.work, "held")
        holder = subprocess.Popen([ENV["PKW_WINE_RUN"], DELIVERED["PKW_TVPROBE"], "hold-file", TARGET + "TvDraft.exe",
                                   win_path(held), "600000"], env=self.prefix.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: holder.poll() is None and holder.kill())
        for _ in range(600):
            if os.path.exists(held) or holder.poll() is not None:
                break
            time.sleep(0.1)
        self.assertTrue(os.path.exists(held), "the file was not held")
        restart = ("    MessageBox: Tarvell Draft Printer Setup: Your computer must be restarted to complete the "
                   "setup of Tarvell Draft Printer.")
        # A repair has nothing to replace (the held file is the package's own) and ends as usual;
        # the removal leaves the held file and says that a restart is needed.
        for what, command, code in (
                ("repair", '"%s"' % win_path(os.path.join(self.dist, "setup.exe")), 0),
                ("remove", self.prefix.reg_query(UNINSTALL + TITLE, view=64)["UninstallString"], 3010)):
            with self.subTest(what=what):
                self.assertEqual(self.run_setup(command), code, self.log_text())
                self.assertEqual(restart in self.log_text(), code == 3010, self.log_text())
        self.assertTrue(os.path.exists(os.path.join(self.path(TARGET), "TvDraft.exe")))
        self.assertEqual(self.uninstall_entries(), [])
        os.remove(held)
        self.assertEqual(holder.wait(timeout=60), 0)


class AttendedWalk(DeliveredSetup):
    """A user clicking through the wizard pages (the page driver, from a second process)."""

    INSTALL = [
        "text:Title:Welcome to the Tarvell Draft Printer Setup Wizard", "click:Next",
        "text:Title:License Agreement", "scroll:Licence", "click:Accept", "click:Next",
        "text:Title:Destination Folder", "text:Target:" + TARGET, "read:Required", "click:Next",
        "text:Title:Ready to Install", "text:Next:&Install", "click:Next",
        "text:Title:Completing the Tarvell Draft Printer Setup Wizard",
        "text:Subtitle:Tarvell Draft Printer has been installed.", "visible:RunApp:yes", "click:Next",
    ]

    def walk(self, steps, exit_code=0):
        """Runs the setup attended while the page driver takes the steps; fails the test unless
        the setup ends with exit_code and the driver found every page and control."""
        with open(os.path.join(self.work, "driver.out"), "wb") as out:
            driver = subprocess.Popen([ENV["PKW_WINE_RUN"], DELIVERED["PKW_PAGE_DRIVER"],
                                       "caption:Tarvell Draft Printer Setup"] + steps,
                                      env=self.prefix.env, stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.STDOUT)
            self.addCleanup(lambda: driver.poll() is None and driver.kill())
            if os.path.exists(self.log):
                os.remove(self.log)
            code, _ = self.prefix.probe('"%s" /l=%s' % (win_path(os.path.join(self.dist, "setup.exe")),
                                                        win_path(self.log)), self.work, self.temp)
            driver_code = driver.wait(timeout=300)
        with open(os.path.join(self.work, "driver.out"), "rb") as f:
            self.said = f.read().decode("latin-1")
        self.assertEqual((code, driver_code), (exit_code, 0), self.said + self.log_text())

    def assertSpaceRequiredCoversTheFiles(self):
        """The Destination page's "Space required" (read by the walk) holds the installed files."""
        shown = re.search(r'Required: "([0-9,]+) (bytes|KB|MB)"', self.said)
        self.assertTrue(shown, self.said)
        unit = {"bytes": 1, "KB": 1024, "MB": 1048576}[shown.group(2)]
        files = sum(os.path.getsize(os.path.join(self.path(TARGET), n)) for n in INSTALLED)
        self.assertGreaterEqual(int(shown.group(1).replace(",", "")), files // unit, self.said)

    def running_tvdraft(self):
        """The process id of the TvDraft in the tray, once it runs (the one instance)."""
        self.addCleanup(self.prefix.wine, [TARGET + "TvDraft.exe", "-c"])
        probe = DELIVERED["PKW_TVPROBE"]
        self.assertEqual(self.prefix.wine([probe, "wait-window", "TTvPrintDraftServer", "TvPrintDraftServer",
                                           "30000"])[0], 0)
        _, windows = self.prefix.wine([probe, "windows"])
        servers = [w.split("\t")[0] for w in windows.splitlines() if "\tTTvPrintDraftServer\t" in w]
        self.assertEqual(len(servers), 1, windows)
        return servers[0]

    def assertTvDraftGone(self):
        self.assertEqual(self.prefix.wine([DELIVERED["PKW_TVPROBE"], "wait-gone", "TTvPrintDraftServer",
                                           "TvPrintDraftServer", "30000"])[0], 0)



class AttendedRoad(AttendedWalk):
    """Attended runs with TvDraft running in the tray, as it does after every attended install."""

    def test_installed_then_removed_on_the_maintenance_page_while_tvdraft_runs(self):
        self.walk(self.INSTALL)
        self.assertInstalled()
        self.assertSpaceRequiredCoversTheFiles()
        # The setup started TvDraft once: its tray program runs, holding its mutex.
        self.running_tvdraft()
        _, said = self.prefix.wine([DELIVERED["PKW_TVPROBE"], "hold-instance", "nowindow", "0",
                                    win_path(os.path.join(self.work, "held"))])
        self.assertIn("the TvDraft mutex exists already", said)

        # The second run opens on the Maintenance page; Remove ends TvDraft and takes
        # everything away, and every page after it says so.
        self.walk([
            "text:Title:Repair or remove installation", "visible:Modify:no", "click:Remove", "click:Next",
            "text:Title:Ready to Remove", "text:Next:&Remove", "click:Next",
            "text:Title:Completing the Tarvell Draft Printer Setup Wizard",
            "text:Subtitle:Tarvell Draft Printer has been removed.", "visible:RunApp:no", "click:Next",
        ])
        self.assertTvDraftGone()
        self.assertNothingLeft()

    def test_a_repair_ends_the_running_tvdraft_and_starts_it_again(self):
        self.walk(self.INSTALL)
        before = self.running_tvdraft()
        os.remove(os.path.join(self.path(TARGET), "TvDraft.dft"))
        self.walk([
            "text:Title:Repair or remove installation", "visible:Modify:no", "click:Repair", "click:Next",
            "text:Title:Ready to Repair", "text:Next:&Repair", "click:Next",
            "text:Subtitle:Tarvell Draft Printer has been repaired.", "visible:RunApp:yes", "click:Next",
        ])
        self.assertInstalled()
        self.assertNotEqual(self.running_tvdraft(), before, "the TvDraft that ran before the repair still runs")

    def test_a_cancel_on_the_maintenance_page_leaves_the_installation_as_it_was(self):
        self.walk(self.INSTALL)
        self.running_tvdraft()
        # The cancel question is the driver's to answer, not the probe's.
        self.prefix.env["PKW_PROBE_LEAVE_QUESTIONS"] = "1"
        self.walk(["text:Title:Repair or remove installation", "visible:Modify:no", "click:Cancel", "answer:yes",
                   "text:Body:Your installation of Tarvell Draft Printer has been left as it was. To change it at a "
                   "later time, run the Setup Wizard again.", "click:Next"], exit_code=1602)
        self.assertInstalled()

    def test_an_upgrade_over_a_running_version_1_starts_version_2(self):
        self.assertEqual(self.install(self.old_dist), 0, self.log_text())
        old = subprocess.Popen([ENV["PKW_WINE_RUN"], TARGET + "TvDraft.exe"], env=self.prefix.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: old.poll() is None and old.kill())
        before = self.running_tvdraft()
        self.walk(self.INSTALL)
        self.assertEqual(old.wait(timeout=60), 0)
        self.assertInstalled()
        self.assertNotEqual(self.running_tvdraft(), before)


class AttendedProgress(AttendedWalk):
    """The Progress page while the installer works, held at the package's gate once it has
    copied (or removed) the files; and a cancel there."""

    with_version_1 = False
    gated = True
    # The install walk up to the Ready page's Install button.
    READY = AttendedWalk.INSTALL[:AttendedWalk.INSTALL.index("text:Next:&Install") + 2]

    def setUp(self):
        super().setUp()
        self.close_gate()

    def close_gate(self):
        if os.path.exists(self.gate):
            os.remove(self.gate)

    def at_the_gate(self, title):
        """Steps that read the Progress page while the installer waits at the gate: the gate's
        action announced with its description, then its action data through the template, and
        the bar moved; then the gate opened."""
        return ["text:Title:" + title, "text:Status:Waiting at the test gate",
                "text:Status:Gate: " + win_path(self.gate), "moving:Bar:Status", "touch:" + win_path(self.gate)]

    def assertBarMoved(self):
        """The bar stood between its start and its end while the installer waited."""
        moved = re.search(r"(?m)^progress: (\d+) of (\d+), ", self.said)
        self.assertTrue(moved, self.said)
        self.assertLess(0, int(moved.group(1)), self.said)
        self.assertLessEqual(int(moved.group(1)), int(moved.group(2)), self.said)

    def test_the_status_line_shows_what_the_installer_announces(self):
        self.walk(self.READY + self.at_the_gate("Installing Tarvell Draft Printer")
                  + self.INSTALL[self.INSTALL.index("text:Title:Completing the Tarvell Draft Printer Setup Wizard"):])
        self.assertBarMoved()
        self.assertInstalled()

        self.close_gate()
        self.walk(["text:Title:Repair or remove installation", "visible:Modify:no", "click:Remove", "click:Next",
                   "text:Title:Ready to Remove", "click:Next"] + self.at_the_gate("Removing Tarvell Draft Printer")
                  + ["text:Subtitle:Tarvell Draft Printer has been removed.", "click:Next"])
        self.assertBarMoved()
        self.assertTvDraftGone()
        self.assertNothingLeft()

    def test_cancel_during_progress_rolls_back_to_the_interrupted_page(self):
        # The cancel question is the driver's to answer, not the probe's.
        self.prefix.env["PKW_PROBE_LEAVE_QUESTIONS"] = "1"
        # Cancelled while the installer waits at the gate, the files copied.
        self.walk(self.READY + ["text:Title:Installing Tarvell Draft Printer", "text:Status:Waiting at the test gate",
                                "click:Cancel", "answer:yes", "touch:" + win_path(self.gate),
                                "text:Title:Tarvell Draft Printer Setup Wizard ended prematurely", "click:Next"],
                  exit_code=1602)
        self.assertNothingLeft()
        _, windows = self.prefix.wine([DELIVERED["PKW_TVPROBE"], "windows"])
        self.assertNotIn("\tTTvPrintDraftServer\t", windows)


class Cycles(AttendedWalk):
    """Installs and removals in a row, attended and silent."""

    with_version_1 = False

    REMOVE = ["text:Title:Repair or remove installation", "visible:Modify:no", "click:Remove", "click:Next",
              "text:Title:Ready to Remove", "click:Next", "text:Subtitle:Tarvell Draft Printer has been removed.",
              "click:Next"]

    def test_twenty_install_and_remove_cycles_leave_nothing_behind(self):
        # Attended and silent in turn; each attended install leaves TvDraft running for the
        # removal after it to end.
        for cycle in range(20):
            with self.subTest(cycle=cycle):
                if cycle % 2:
                    self.assertEqual(self.install(self.dist), 0, self.log_text())
                    self.remove()
                else:
                    self.walk(self.INSTALL)
                    self.walk(self.REMOVE)
                    self.assertTvDraftGone()
                self.assertFalse(os.path.exists(self.path(TARGET)), cycle)
        self.assertNothingLeft()
        self.assertNotIn(CODE[1:9], self.prefix.reg_query(RUN, view=64) or {})
        self.assertEqual(os.listdir(self.temp), [])


if __name__ == "__main__":
    unittest.main()
