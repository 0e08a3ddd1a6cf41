"""The setup program installing, maintaining and removing a real Windows Installer package under
Wine: files, shortcut, file type and registry entries, a service installed and started and an
environment variable set (in each registry view) from the recorded actions, the engine cache
with its state files, the uninstall entry, the setup log with the installer's own log, and the
exit codes the script sets from the installer's result.

Each class has its own copy of the tree's Wine prefix, so installs do not leak between them.
"""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from installer import ENV, READY, Prefix, Setup

CODE = "{5E1F0A2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B}"
REVISION = "{A7B8C9D0-E1F2-4A3B-9C4D-5E6F7A8B9C0D}"
TITLE = "Pakworth Install Test"
TARGET = "C:\\Pkw Install's Test\\"
MENU = "C:\\Pkw Install Test Menu\\"
FILES, SHORTCUT, FILE_TYPE = "1A2B3C4D", "2B3C4D5E", "3C4D5E6F"
SECRET = "s3cret-pw"

SCRIPT = """[Product]
Code = %(code)s
Title = %(title)s
Publisher = Pakworth Tests
RevisionCode = %(revision)s

[Script]
Set Variable | MSIHIDDENPROPERTIES | PASSWORD
Set Variable | PASSWORD | %(secret)s
Set Variable | ODD | $ex
If | REMOVE | 4 | TRUE | FALSE
  Apply Changes | | RESULT | FALSE | TRUE
Else
  Set Variable | TARGETDIR | %(target)s
  @header=%(files)s Install Files | bin | *.txt | $TARGETDIR$
  @header=%(shortcut)s Create Shortcut | $TARGETDIR$\\app.txt | Install Test App | %(menu)s | The test app | -x | $TARGETDIR$
  @header=%(file_type)s Create File Type | PkwInstallTest.Doc | $TARGETDIR$\\app.txt | Pkw Install Test Document | | | pkwit | open
  Apply Changes | | RESULT | TRUE | FALSE
End
MessageBox | Result | result=$RESULT$ maintenance=$MAINTENANCE$ error=$LASTERROR$ | 0 | 0 | ANSWER
If | RESULT | 0 | ERROR | FALSE
  Terminate with Exit Code | 31
Else If | RESULT | 0 | CANCEL | FALSE
  Terminate with Exit Code | 32
Else If | RESULT | 0 | COMPLETE | TRUE
  Terminate with Exit Code | 33
End
""" % dict(code=CODE, title=TITLE, revision=REVISION, secret=SECRET, target=TARGET, menu=MENU, files=FILES,
           shortcut=SHORTCUT, file_type=FILE_TYPE)

EXIT_ERROR = 31
EXIT_CANCEL = 32
CACHE = "C:\\ProgramData\\%s\\" % REVISION
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
IDENT_CACHE = "HKLM\\SOFTWARE\\Halvren\\Pakworth\\Ident.Cache\\" + CODE
VENDOR_KEY = "HKLM\\SOFTWARE\\Halvren"
CLASSES = "HKLM\\Software\\Classes\\"


def result_line(setup):
    lines = [l for l in setup.log_lines() if l.startswith("    MessageBox: Result: ")]
    return lines[-1][len("    MessageBox: Result: "):] if lines else ""


@unittest.skipUnless(READY, "run through ctest in the win64 tree")
class InstallTest(unittest.TestCase):
    """One Wine prefix for the class."""

    @classmethod
    def setUpClass(cls):
        work = ENV["PKW_WORK"]
        if work:
            os.makedirs(work, exist_ok=True)
        cls.root = tempfile.mkdtemp(prefix="install-", dir=work)
        if not os.environ.get("PKW_KEEP"):  # PKW_KEEP=1 keeps the prefix and the logs for a post-mortem
            cls.addClassCleanup(shutil.rmtree, cls.root, True)
        cls.prefix = Prefix(cls.root)
        cls.addClassCleanup(cls.prefix.close)
        cls.payload = os.path.join(cls.root, "payload")
        os.makedirs(os.path.join(cls.payload, "bin"))
        for name, text in (("app.txt", "the application\r\n"), ("readme.txt", "read me\r\n"), ("skip.dat", "no")):
            with open(os.path.join(cls.payload, "bin", name), "w", newline="") as f:
                f.write(text)
        cls.n = 0

    def setup(self, **kw):
        type(self).n += 1
        return Setup(self.prefix, os.path.join(self.root, "setup%d" % self.n), SCRIPT, self.payload, CODE, **kw)

    def path(self, win_path):
        return self.prefix.unix(win_path)

    def assertNoPropertiesFile(self, setup):
        for folder in self.prefix.temp_folders() + [setup.temp]:
            self.assertFalse(os.path.exists(os.path.join(folder, CODE)), folder)

    def assertInstalled(self):
        self.assertEqual(sorted(os.listdir(self.path(TARGET))), ["app.txt", "readme.txt"])
        with open(os.path.join(self.path(TARGET), "app.txt"), newline="") as f:
            self.assertEqual(f.read(), "the application\r\n")
        self.assertEqual(os.listdir(self.path(MENU)), ["Install Test App.lnk"])
        self.assertEqual(self.prefix.reg_query(CLASSES + ".pkwit", view=32), {"": "PkwInstallTest.Doc"})
        self.assertEqual(self.prefix.reg_query(CLASSES + "PkwInstallTest.Doc", view=32),
                         {"": "Pkw Install Test Document"})
        # The apostrophe of the target folder comes through the package's Property table.
        self.assertEqual(self.prefix.reg_query(CLASSES + "PkwInstallTest.Doc\\shell\\open\\command", view=32),
                         {"": '"%sapp.txt" "%%1"' % TARGET})

    def assertCache(self):
        cache = self.path(CACHE)
        self.assertTrue({"setup.exe", "setup.msi", "setup.res", "pkw.lib", "setup.dat", "setup.par",
                         "instance.dat"} <= set(os.listdir(cache)), os.listdir(cache))
        with open(os.path.join(cache, "instance.dat"), encoding="cp1252", newline="") as f:
            self.assertEqual(f.read().split("\r\n")[:3], [CODE, REVISION, TITLE])
        with open(os.path.join(cache, "setup.dat"), encoding="cp1252", newline="") as f:
            state = f.read().split("\r\n")
        sixth = [i for i, l in enumerate(state) if l == "$"][5]
        self.assertEqual(state[sixth + 1:sixth + 4], [TARGET, "TRUE", TITLE])
        with open(os.path.join(cache, "setup.par"), encoding="cp1252", newline="") as f:
            par = f.read().split("\r\n")
        pairs = list(zip(par[0::2], par[1::2]))
        self.assertIn(("A" + FILES, "TRUE"), pairs)
        self.assertIn(("P%s_1" % FILES, TARGET), pairs)
        # The engine's keys lie where the shipped 32-bit setup puts them for a 32-bit package.
        self.assertEqual(self.prefix.reg_query(IDENT_CACHE, view=32), {"": CACHE})
        entry = self.prefix.reg_query(UNINSTALL + TITLE, view=32)
        self.assertEqual(entry["UninstallString"], '"%ssetup.exe" REMOVE=TRUE MODIFY=FALSE' % CACHE)
        self.assertEqual((entry["DisplayName"], entry["DisplayIcon"], entry["InstallLocation"], entry["Publisher"]),
                         (TITLE, CACHE + "setup.exe", TARGET, "Pakworth Tests"))
        self.assertEqual(self.prefix.reg_query(UNINSTALL + CODE, view=32)["UninstallString"], CACHE + "setup.exe")
        for key in (UNINSTALL + CODE, UNINSTALL + TITLE, IDENT_CACHE):
            self.assertIsNone(self.prefix.reg_query(key, view=64), key)


class InstallRoad(InstallTest):
    def test_install_maintenance_and_remove(self):
        s = self.setup()

        # First install.
        self.assertEqual(s.run(), 0, s.log_lines())
        self.assertEqual(result_line(s), "result=COMPLETE maintenance=FALSE error=")
        run = s.run_properties()
        self.assertEqual({k: run[k] for k in ("ALLUSERS", "ADDLOCAL", "REINSTALL", "REMOVE", "ARPSYSTEMCOMPONENT",
                                              "ARPNOREMOVE", "ARPINSTALLLOCATION", "REBOOT")},
                         {"ALLUSERS": "1", "ADDLOCAL": "ALL", "REINSTALL": "", "REMOVE": "", "ARPSYSTEMCOMPONENT": "1",
                          "ARPNOREMOVE": "1", "ARPINSTALLLOCATION": TARGET, "REBOOT": "R"})
        self.assertTrue(run["SRCDIR"].endswith("\\data\\"), run["SRCDIR"])
        self.assertEqual(run["MsiHiddenProperties"], "PASSWORD")
        self.assertInstalled()
        self.assertCache()
        self.assertNoPropertiesFile(s)

        log = s.log_lines()
        self.assertNotIn(SECRET, "\n".join(log))
        header = next(i for i, l in enumerate(log) if re.fullmatch(r"=== .+: Applying Changes @.+ ===", l))
        self.assertEqual(log[header + 1:header + 3], ["", "*** Variables ***"])
        variables = "\n".join(log[header + 3:log.index("*** Properties ***", header)])
        self.assertRegex(variables, r"(^|,)PASSWORD,\*+(,|\n)")
        self.assertEqual(log[log.index("*** GUID ***", header) + 1], CODE)
        self.assertTrue(log[log.index("*** MSI Database ***", header) + 1].lower().endswith("\\setup.msi"))
        properties = log[log.index("*** Properties ***", header) + 1]
        self.assertIn("P%s_1,%s" % (FILES, '"%s"' % TARGET), properties)
        # The installer's own log follows the header, and the tag lines close the run after it.
        # (Wine's installer logs only the messages the setup's handler leaves unanswered, such
        # as the start and end of the installation.)
        installer = [i for i, l in enumerate(log) if l.startswith("1: %s 2: %s" % (TITLE, CODE))]
        self.assertTrue(installer, log)
        self.assertLess(header, installer[0])
        self.assertLess(installer[-1], log.index("    </qarn>"))
        self.assertEqual(log[-2:], ["</Pakworth>", ""])

        # What the package's action read from the properties file while the installer ran.
        records = s.properties_seen()
        self.assertEqual([name for name, _ in records[:2]], ["SourceDir", "MEDIAPACKAGEPATH"])
        values = dict((name, lines) for name, lines in records)
        self.assertEqual(values["P%s_1" % FILES], [TARGET])
        self.assertEqual(values["ODD"], ["$DOLLAR$ex"])
        self.assertEqual(values["TARGETDIR"], [TARGET])
        self.assertNotIn("ALLUSERS", values)  # a reserved name: the installer's own

        # The same setup again: maintenance, the package reinstalled.
        self.assertEqual(s.run(), 0, s.log_lines())
        self.assertEqual(result_line(s), "result=COMPLETE maintenance=TRUE error=")
        run = s.run_properties()
        self.assertEqual((run["REINSTALL"], run["REINSTALLMODE"], run["ADDLOCAL"]), ("ALL", "vomus", ""))
        self.assertInstalled()
        self.assertCache()

        # Maintenance without the installation sources, silent: no installer run at all.
        os.remove(s.identity)
        self.assertEqual(s.run(), EXIT_CANCEL)
        self.assertEqual(result_line(s), "result=CANCEL maintenance=TRUE error=Original setup sources required to "
                                         "complete operation, sources not found")
        self.assertEqual((s.properties_seen(), s.run_properties()), (None, {}))
        self.assertInstalled()

        # Remove, as the uninstall entry starts it: the cached setup with REMOVE=TRUE.
        uninstall = self.prefix.reg_query(UNINSTALL + TITLE, view=32)["UninstallString"]
        self.assertEqual(s.run(command=uninstall), 0, s.log_lines())
        self.assertEqual(result_line(s), "result=COMPLETE maintenance=TRUE error=")
        self.assertEqual(s.run_properties()["REMOVE"], "ALL")
        self.assertFalse(os.path.exists(self.path(TARGET)))
        self.assertFalse(os.path.exists(self.path(MENU)))
        for key in (CLASSES + ".pkwit", CLASSES + "PkwInstallTest.Doc"):
            self.assertIsNone(self.prefix.reg_query(key, view=32), key)
        # Nothing of the instance is left in either registry view.
        for key in (UNINSTALL + CODE, UNINSTALL + TITLE, IDENT_CACHE):
            for view in (32, 64):
                with self.subTest(key=key, view=view):
                    self.assertIsNone(self.prefix.reg_query(key, view=view))
        # The engine's keys above the entry were this product's alone: gone too; the system's
        # uninstall key stays.
        for view in (32, 64):
            with self.subTest(key=VENDOR_KEY, view=view):
                self.assertIsNone(self.prefix.reg_query(VENDOR_KEY, view=view))
        self.assertIsNotNone(self.prefix.reg_query(UNINSTALL.rstrip("\\"), view=32))
        self.assertNoPropertiesFile(s)
        # The running setup and pkw.lib cannot go at once: the cache folder moves aside with them,
        # and they go at the next restart.
        self.assertFalse(os.path.exists(self.path(CACHE)))
        data = self.path("C:\\ProgramData")
        parked = [n for n in os.listdir(data) if n.startswith("~")]
        self.assertEqual(parked, ["~0"])
        for folder in parked:
            self.assertLessEqual(set(os.listdir(os.path.join(data, folder))), {"setup.exe", "pkw.lib"}, folder)
        self.prefix.restart()
        self.assertEqual([n for n in os.listdir(data) if n.startswith("~")], [])


class FailingPackage(InstallTest):
    def test_failing_package_changes_nothing(self):
        s = self.setup(fail=True)
        self.assertEqual(s.run(), EXIT_ERROR, s.log_lines())
        # LASTERROR says why.
        self.assertRegex(result_line(s), r"^result=ERROR maintenance=FALSE error=.+")
        # The package ran (and failed) with the properties file, which is gone afterwards.
        self.assertIsNotNone(s.properties_seen())
        self.assertNoPropertiesFile(s)
        self.assertFalse(os.path.exists(self.path(TARGET)))
        cache = self.path(CACHE)
        if os.path.exists(cache):
            self.assertEqual(set(os.listdir(cache)) & {"setup.dat", "setup.par", "instance.dat"}, set())
        for key in (UNINSTALL + CODE, UNINSTALL + TITLE, IDENT_CACHE):
            for view in (32, 64):
                self.assertIsNone(self.prefix.reg_query(key, view=view), (key, view))


SYSTEM_CODE = "{6F2A1B3C-4D5E-4F60-9A1B-2C3D4E5F6A7B}"
SYSTEM_REVISION = "{B8C9D0E1-F2A3-4B4C-8D5E-6F7A8B9C0D1E}"
SERVICE = "PkwTestSvc"
SERVICE_DIR = "C:\\PkwService\\"
MARKER = SERVICE_DIR + "marker.txt"
REG_KEY = "HKLM\\Software\\Pkw System Test"
SERVICES = "HKLM\\System\\CurrentControlSet\\Services\\"
ENVIRONMENTS = {"": "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment",
                "user": "HKCU\\Environment"}

SYSTEM_SCRIPT = """[Product]
Code = %(code)s
Title = Pakworth System Test
RevisionCode = %(revision)s

[Script]
If | REMOVE | 4 | TRUE | FALSE
  Apply Changes | | RESULT | FALSE | TRUE
Else
  Set 64 Bit Mode | %(win32)s | FALSE | %(x64)s
  Set Variable | GREETING | hello from %(what)s
  @header=4D5E6F70 Write Registry | HKLM | string | Software\\Pkw System Test | Greeting | $GREETING$
  @header=5E6F7081 Install Service | svc\\setup_test_service.exe | %(service)s | demand | Pkw Test Service | The install tests' service | | | | | | | | %(dir)s | %(marker)s %(service)s |
  @header=6F708192 Control Service | %(service)s | start
  @header=708192A3 Set Environment | %(scope)s | PKWTEST_GREETING=$GREETING$
  Apply Changes | | RESULT | TRUE | FALSE
End
If | RESULT | 0 | COMPLETE | TRUE
  Terminate with Exit Code | 33
End
"""


@unittest.skipUnless(READY, "run through ctest in the win64 tree")
class SystemChanges(unittest.TestCase):
    """"Write Registry", "Install Service", "Control Service" and "Set Environment" carried out by
    the package in each registry view (and the system's or the user's environment): installed,
    running and set after the install, gone after the removal."""

    def setUp(self):
        work = ENV["PKW_WORK"]
        if work:
            os.makedirs(work, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="system-", dir=work)
        if not os.environ.get("PKW_KEEP"):
            self.addCleanup(shutil.rmtree, self.root, True)
        self.prefix = Prefix(self.root)
        self.addCleanup(self.prefix.close)
        self.payload = os.path.join(self.root, "payload")
        os.makedirs(os.path.join(self.payload, "svc"))
        shutil.copy(ENV["PKW_SERVICE"], os.path.join(self.payload, "svc", "setup_test_service.exe"))

    def service(self):
        """The service's state as `sc query` reports it (e.g. "RUNNING"), or None when it does
        not exist."""
        code, out = self.prefix.wine(["sc", "query", SERVICE])
        state = re.search(r"STATE\s*:\s*\d+\s+(\w+)", out)
        return state.group(1) if code == 0 and state else None

    def environment(self):
        """PKWTEST_GREETING as a new process sees it ("" when it is not set)."""
        code, out = self.prefix.wine(["cmd", "/c", "set", "PKWTEST_"])
        found = re.search(r"^PKWTEST_GREETING=(.*?)\r?$", out, re.M)
        return found.group(1) if found else ""

    def test_install_and_remove_in_each_view(self):
        for n, (what, view, scope) in enumerate((("Win32", 32, ""), ("x64", 64, "user"))):
            with self.subTest(what=what):
                environment = ENVIRONMENTS[scope]
                script = SYSTEM_SCRIPT % dict(code=SYSTEM_CODE, revision=SYSTEM_REVISION, service=SERVICE,
                                              dir=SERVICE_DIR, marker=MARKER, what=what, scope=scope,
                                              win32=str(view == 32).upper(), x64=str(view == 64).upper())
                s = Setup(self.prefix, os.path.join(self.root, "setup%d" % n), script, self.payload, SYSTEM_CODE)
                greeting = "hello from " + what
                self.assertEqual(s.run(), 0, s.log_lines())
                self.assertEqual(self.prefix.reg_query(REG_KEY, view=view), {"Greeting": greeting})
                self.assertIsNone(self.prefix.reg_query(REG_KEY, view=96 - view))
                self.assertEqual(self.service(), "RUNNING")
                entry = self.prefix.reg_query(SERVICES + SERVICE, view=64)
                self.assertEqual((entry["DisplayName"], entry["Description"], entry["Start"]),
                                 ("Pkw Test Service", "The install tests' service", "0x3"))
                self.assertTrue(entry["ImagePath"].endswith("setup_test_service.exe %s %s" % (MARKER, SERVICE)),
                                entry["ImagePath"])
                with open(self.prefix.unix(MARKER), newline="") as f:
                    self.assertEqual(f.read(), "running\r\n")
                self.assertEqual(self.prefix.reg_query(environment, view=64).get("PKWTEST_GREETING"), greeting)
                other = ENVIRONMENTS["" if scope else "user"]
                self.assertNotIn("PKWTEST_GREETING", self.prefix.reg_query(other, view=64) or {})
                self.assertEqual(self.environment(), greeting)

                # The uninstall entry lies in the view of the package's platform too.
                uninstall = self.prefix.reg_query(UNINSTALL + "Pakworth System Test", view=view)["UninstallString"]
                self.assertEqual(s.run(command=uninstall), 0, s.log_lines())
                self.assertIsNone(self.prefix.reg_query(REG_KEY, view=view))
                self.assertIsNone(self.service())
                # The service was stopped before its program went.
                with open(self.prefix.unix(MARKER), newline="") as f:
                    self.assertEqual(f.read(), "running\r\nstopped\r\n")
                self.assertFalse(os.path.exists(self.prefix.unix(SERVICE_DIR + "setup_test_service.exe")))
                self.assertNotIn("PKWTEST_GREETING", self.prefix.reg_query(environment, view=64) or {})
                self.assertEqual(self.environment(), "")


FILES_CODE = "{7A3B2C4D-5E6F-4071-8B2C-3D4E5F6A7B8C}"
FILES_REVISION = "{C9D0E1F2-A3B4-4C5D-9E6F-7A8B9C0D1E2F}"
SOURCE = "C:\\Pkw Source\\"
WORK = "C:\\Pkw Files"

FILES_SCRIPT = """[Product]
Code = %(code)s
Title = Pakworth Files Test
RevisionCode = %(revision)s

[Script]
If | REMOVE | 4 | TRUE | FALSE
  Apply Changes | | RESULT | FALSE | TRUE
Else
  Set Variable | WORK | %(work)s
  Set Variable | PORT | 2
  Set Variable | NEVER | FALSE
  @header=8192A3B4 Create Folder | $WORK$\\Logs
  @header=92A3B4C5 Copy/Move Local Files | %(source)s*.txt | copy | $WORK$\\Copies
  @header=A3B4C5D6 Copy/Move Local Files | %(source)smove.dat | move | $WORK$\\Moved
  @header=B4C5D6E7 Delete Files | %(source)sold.log | | TRUE | FALSE
  @header=C5D6E7F8 Edit INI File | $WORK$\\settings.ini | | | Printer | Port | COM$PORT$
  If | NEVER | 4 | TRUE | FALSE
    @header=D6E7F809 Create Folder | $WORK$\\Never
    @header=E7F8091A Edit INI File | $WORK$\\settings.ini | | | Never | Key | taken
    @header=F8091A2B Delete Files | %(source)skeep.dat | | TRUE | FALSE
  End
  Apply Changes | | RESULT | TRUE | FALSE
End
If | RESULT | 0 | COMPLETE | TRUE
  Terminate with Exit Code | 33
End
""" % dict(code=FILES_CODE, revision=FILES_REVISION, source=SOURCE, work=WORK)


@unittest.skipUnless(READY, "run through ctest in the win64 tree")
class FileChanges(unittest.TestCase):
    """"Create Folder", "Copy/Move Local Files", "Delete Files" and "Edit INI File" record what the
    package then does: the folder made, files copied, moved and deleted, the INI entry written
    with the script's values; the statements of a branch not taken change nothing."""

    def setUp(self):
        work = ENV["PKW_WORK"]
        if work:
            os.makedirs(work, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="files-", dir=work)
        if not os.environ.get("PKW_KEEP"):
            self.addCleanup(shutil.rmtree, self.root, True)
        self.prefix = Prefix(self.root)
        self.addCleanup(self.prefix.close)
        self.payload = os.path.join(self.root, "payload")
        os.makedirs(self.payload)
        self.source = self.prefix.unix(SOURCE)
        self.work = self.prefix.unix(WORK)
        os.makedirs(self.source)
        os.makedirs(self.work)
        for name in ("a.txt", "b.txt", "old.log", "move.dat", "keep.dat"):
            with open(os.path.join(self.source, name), "w", newline="") as f:
                f.write("%s\r\n" % name)
        with open(os.path.join(self.work, "settings.ini"), "w", newline="") as f:
            f.write("[Printer]\r\nModel=TM-T88\r\n")

    def ini(self):
        parser = configparser.ConfigParser()
        parser.optionxform = str
        parser.read(os.path.join(self.work, "settings.ini"), encoding="cp1252")
        return {section: dict(parser[section]) for section in parser.sections()}

    def test_recorded_statements_carried_out_by_the_install(self):
        s = Setup(self.prefix, os.path.join(self.root, "setup"), FILES_SCRIPT, self.payload, FILES_CODE)
        self.assertEqual(s.run(), 0, s.log_lines())
        self.assertTrue(os.path.isdir(os.path.join(self.work, "Logs")))
        self.assertEqual(sorted(os.listdir(os.path.join(self.work, "Copies"))), ["a.txt", "b.txt"])
        with open(os.path.join(self.work, "Copies", "a.txt"), newline="") as f:
            self.assertEqual(f.read(), "a.txt\r\n")
        self.assertEqual(os.listdir(os.path.join(self.work, "Moved")), ["move.dat"])
        # Copied files stay, the moved and the deleted ones are gone, the rest untouched.
        self.assertEqual(sorted(os.listdir(self.source)), ["a.txt", "b.txt", "keep.dat"])
        self.assertEqual(self.ini(), {"Printer": {"Model": "TM-T88", "Port": "COM2"}})
        self.assertFalse(os.path.exists(os.path.join(self.work, "Never")))


FULL_TARGET = "E:\\Pkw Full\\"


@unittest.skipUnless(READY, "run through ctest in the win64 tree")
class SmallTargetDisk(InstallTest):
    """A target drive too small for the package: a 256 KB memory file system mapped as E:.
    Mounting needs root; without it the test is skipped and the native tests of the check
    (tests/host/msi/install_check_test.cpp) stand alone."""

    def small_drive(self):
        mount = os.path.join(self.root, "small-e")
        os.makedirs(mount)
        if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", mount],
                                               stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no small file system can be mounted here")
        self.addCleanup(subprocess.run, ["umount", "-l", mount])
        link = os.path.join(self.prefix.path, "dosdevices", "e:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(mount, link)
        self.addCleanup(os.remove, link)
        return mount

    def test_a_package_larger_than_the_target_disk_is_refused(self):
        mount = self.small_drive()
        payload = os.path.join(self.root, "big-payload")
        os.makedirs(os.path.join(payload, "bin"))
        with open(os.path.join(payload, "bin", "app.txt"), "wb") as f:
            f.write(b"x" * (1 << 20))
        script = SCRIPT.replace(TARGET, FULL_TARGET)
        s = Setup(self.prefix, os.path.join(self.root, "full"), script, payload, CODE)
        self.assertEqual(s.run(), EXIT_ERROR, s.log_lines())
        self.assertRegex(result_line(s), r"^result=ERROR maintenance=FALSE error=.*1048576 bytes")
        self.assertTrue(any("the disk of \"%s\"" % FULL_TARGET in line for line in s.log_lines()), s.log_lines())
        # Nothing placed, nothing registered.
        self.assertEqual(os.listdir(mount), [])
        for key in (UNINSTALL + CODE, UNINSTALL + TITLE, IDENT_CACHE):
            for view in (32, 64):
                self.assertIsNone(self.prefix.reg_query(key, view=view), (key, view))


if __name__ == "__main__":
    unittest.main()
