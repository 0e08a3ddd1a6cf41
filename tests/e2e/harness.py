"""Whole-program test harness for TvDraft under Wine.

Every test group gets its own copy of the build tree's Wine prefix with its own wineserver, so
groups run in parallel without sharing TvDraft's single instance or its HKCU settings. Real peers
stand in for the printers: a loopback TCP listener, a socat pty pair mapped as a COM port, and
spooler printers whose ports are Unix files or "|cat >> file" pipes.

Every wait here polls with a deadline; nothing sleeps and hopes. Everything started is stopped
again by close(), on every path.

Paths come from the environment (tests/e2e/CMakeLists.txt sets them):
  TV_E2E_TEMPLATE  the build tree's ready Wine prefix
  TV_E2E_EXE       TvDraft.exe
  TV_E2E_PROBE     tvprobe.exe
  TV_E2E_WINE      the scripts/wine launcher
  TV_E2E_WORK      a folder for the groups' prefixes (default: the system temp folder)
  TV_E2E_KEEP      set to 1 to keep a group's prefix after the run (for a post-mortem)
"""

import os
import shutil
import subprocess
import time
import unittest

from printers import OfflinePrinter, SerialPty, SpoolFile, TcpPrinter  # noqa: F401 - the tests take them from here
from waits import JOB_TIMEOUT, SETTLE, START_TIMEOUT, HarnessError, wait_until  # noqa: F401
from wine_prefix import Prefix, env_path

REG_KEY = r"HKCU\Software\Tarvell Corporation\TvDraft"

# Dialog control identifiers (draftprinter/dialog_ids.h).
IDC_APPLY = 1
IDC_CANCEL = 2
IDC_PRINTERS = 101
IDC_PORTS = 102
IDC_TEST = 103
IDC_IPADDRESS = 104
IDC_IPPORT = 105
IDM_SHUTDOWN = 201
IDM_TRAY_SHUTDOWN = 203

SERVER_CLASS = "TTvPrintDraftServer"
SERVER_TITLE = "TvPrintDraftServer"


def crlf(lines):
    """A draft or ini file as a point-of-sale application writes it: ANSI text, CR LF."""
    return b"".join((l.encode("latin-1") if isinstance(l, str) else l) + b"\r\n" for l in lines)


class TvDraft:
    """TvDraft installed in a folder of a prefix's drive C, with its TvDraft.ini beside it."""

    def __init__(self, prefix, folder="TvDraft"):
        self.prefix = prefix
        self.dir = os.path.join(prefix.drive_c, folder)
        os.makedirs(self.dir, exist_ok=True)
        self.exe = os.path.join(self.dir, "TvDraft.exe")
        shutil.copy2(env_path("TV_E2E_EXE"), self.exe)
        self.probe_exe = os.path.join(self.dir, "tvprobe.exe")
        shutil.copy2(env_path("TV_E2E_PROBE"), self.probe_exe)
        self.win_exe = prefix.win_path(self.exe)
        self.proc = None

    # --- files ----------------------------------------------------------------------------
    def write_ini(self, text_or_lines):
        lines = text_or_lines.strip("\n").split("\n") if isinstance(text_or_lines, str) \
            else text_or_lines
        with open(os.path.join(self.dir, "TvDraft.ini"), "wb") as f:
            f.write(crlf(lines))

    def write_draft(self, name, lines):
        """Writes a draft file (CR LF lines); returns its Windows path."""
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(crlf(lines))
        return self.prefix.win_path(path)

    # --- the running instance -------------------------------------------------------------
    def start(self, *args):
        """Starts the first instance in the background and waits for its server window."""
        if self.proc is not None and self.proc.poll() is None:
            raise HarnessError("TvDraft is already running")
        self.proc = self.prefix.popen([self.win_exe] + list(args), cwd=self.dir)
        try:
            self.probe("wait-window", SERVER_CLASS, SERVER_TITLE, str(int(START_TIMEOUT * 1000)),
                       timeout=START_TIMEOUT + 10)
        except HarnessError as e:
            if self.proc.poll() is not None:
                raise HarnessError("TvDraft ended at start with exit code %d"
                                   % self.proc.returncode) from e
            windows = self.probe("windows", check=False)
            self.proc.kill()
            self.proc.wait(timeout=10)
            self.prefix.restart_server()
            raise HarnessError("TvDraft started but showed no server window; top-level "
                               "windows:\n%s" % windows) from e
        return self.proc

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def send(self, *args, timeout=30):
        """A second instance, exactly as a point-of-sale application starts one: the program
        with the draft path as its arguments; waits for it to end and returns its exit code."""
        began = time.monotonic()
        cp = self.prefix.run([self.win_exe] + list(args), check=False, timeout=timeout,
                             cwd=self.dir)
        # Kept for a failure's message: how long it took, and what Wine said.
        cp.seconds = time.monotonic() - began
        self.last_send = cp
        return cp.returncode

    def wait_exit(self, timeout=JOB_TIMEOUT):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("TvDraft did not end within %s s" % timeout)

    def kill(self):
        """Kills the running instance, so that a failed case leaves nothing behind."""
        if self.running():
            self.proc.kill()
            self.proc.wait(timeout=10)

    def stop(self):
        """Ends the running instance with "-c"; kills it when that does not work."""
        if not self.running():
            return
        try:
            rc = self.send("-c")
            try:
                self.wait_exit()
            except HarnessError as e:
                self.prefix.debug_dump(self.proc.pid, "TvDraft did not end after -c")
                raise HarnessError("%s (the \"-c\" instance ended with %d); its output:\n%s" % (
                    e, rc, self.prefix.output_of(self.proc))) from None
        finally:
            if self.running():
                self.proc.kill()
                self.proc.wait(timeout=10)
                # A killed instance may leave its windows registered in this session.
                self.prefix.restart_server()

    def drain(self):
        """Returns once every job queued so far has been taken and ended: an empty job, which
        shows the dialog, is queued behind them; the dialog is closed (hidden) again."""
        if self.probe("visible").strip() == "1":
            self.probe("close")
            self.probe("wait-visible", 0, int(JOB_TIMEOUT * 1000), timeout=JOB_TIMEOUT + 10)
        rc = self.send()
        if rc != 0:
            raise HarnessError("second instance without arguments ended with %d" % rc)
        self.probe("wait-visible", 1, int(JOB_TIMEOUT * 1000), timeout=JOB_TIMEOUT + 10)
        self.probe("close")
        self.probe("wait-visible", 0, int(JOB_TIMEOUT * 1000), timeout=JOB_TIMEOUT + 10)

    # --- the probe ------------------------------------------------------------------------
    def probe(self, *args, timeout=30, check=True):
        cp = self.prefix.run([self.probe_exe] + [str(a) for a in args], check=check,
                             timeout=timeout, cwd=self.dir)
        return cp.stdout.decode("latin-1").replace("\r\n", "\n")

    def probe_lines(self, *args):
        return [l for l in self.probe(*args).split("\n") if l != ""]

class TvDraftTest(unittest.TestCase):
    """A group of tests sharing one prefix; each test starts and stops its own TvDraft."""

    group = "e2e"

    @classmethod
    def setUpClass(cls):
        cls.prefix = Prefix(cls.group)
        cls.addClassCleanup(cls.prefix.close)
        cls.tv = TvDraft(cls.prefix)

    def start(self, ini_lines, *args):
        """Writes TvDraft.ini, starts the first instance; it is ended after the test."""
        # A failed case of a table leaves its instance running: end it here, so that the
        # next case runs on its own rather than failing with "already running".
        self.tv.stop()
        self.tv.write_ini(ini_lines)
        self.tv.start(*args)
        self.addCleanup(self.tv.stop)

    def send_job(self, *args):
        rc = self.tv.send(*args)
        cp = self.tv.last_send
        self.assertEqual(rc, 0, "second instance %s ended with %d after %.1f s: %s"
                         % (args, rc, cp.seconds, self.tv.prefix.said(cp)))

    def assertBytes(self, got, expected, what="output"):
        """Byte comparison that shows where the two first differ."""
        if got == expected:
            return
        at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                  min(len(got), len(expected)))
        self.fail("%s differs at byte %d (got %d bytes, expected %d)\n got: %r\n want: %r"
                  % (what, at, len(got), len(expected), got[max(0, at - 16):at + 32],
                     expected[max(0, at - 16):at + 32]))
