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
import select
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))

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

# Bounds for the waits below. Generous: ctest runs the groups in parallel on a loaded machine.
START_TIMEOUT = 30.0
JOB_TIMEOUT = 20.0
SETTLE = 0.5  # quiet time after the expected bytes, to see that nothing more follows


class HarnessError(AssertionError):
    pass


def wait_until(pred, timeout, what, interval=0.02):
    """Polls pred() until it returns a true value (returned) or the time is up (raises)."""
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def _env_path(name, default=None):
    value = os.environ.get(name, default)
    if not value:
        raise HarnessError("%s is not set (run the tests through ctest)" % name)
    return value


def _wineserver():
    for cand in (shutil.which("wineserver"), "/usr/lib/wine/wineserver",
                 "/usr/lib/wine/wineserver64"):
        if cand and os.access(cand, os.X_OK):
            return cand
    raise HarnessError("wineserver not found")


def crlf(lines):
    """A draft or ini file as a point-of-sale application writes it: ANSI text, CR LF."""
    return b"".join((l.encode("latin-1") if isinstance(l, str) else l) + b"\r\n" for l in lines)


def own_server_dir(prefix):
    """Gives a copied prefix a wineserver folder of its own. Debian's Wine names the server's
    temporary folder in the prefix's "wineserver" file, so every copy of the template would
    share the template's folder, and a copy's server ended by one group was seen to take
    another group's server down with it (its programs then vanished mid-test). Without the
    file, the copy's first server makes a fresh folder."""
    try:
        os.remove(os.path.join(prefix, "wineserver"))
    except FileNotFoundError:
        pass


class Prefix:
    """A private copy of the template Wine prefix with its own wineserver."""

    def __init__(self, name):
        self.template = _env_path("TV_E2E_TEMPLATE")
        self.wine = _env_path("TV_E2E_WINE", os.path.join(SOURCE_ROOT, "scripts", "wine"))
        self.wineserver = _wineserver()
        if not os.path.isfile(os.path.join(self.template, "system.reg")):
            raise HarnessError("template prefix %s is not ready (scripts/wine-prefix)"
                               % self.template)
        work = os.environ.get("TV_E2E_WORK") or None
        if work:
            os.makedirs(work, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="tv-%s-" % name, dir=work)
        self.path = os.path.join(self.root, "prefix")
        self._procs = []
        self._started = 0
        self._closers = []
        self.env = dict(os.environ, WINEPREFIX=self.path, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        try:
            subprocess.run(["cp", "-a", self.template, self.path], check=True)
            own_server_dir(self.path)
            self.start_server()
        except BaseException:
            self.close()
            raise

    # --- wineserver -----------------------------------------------------------------------
    def start_server(self):
        # The server's own output says why it ended, should it end while a test runs.
        with open(os.path.join(self.root, "wineserver.log"), "ab") as log:
            subprocess.run([self.wineserver, "-p"], env=self.env, check=True,
                           stdout=log, stderr=log)

    def stop_server(self):
        subprocess.run([self.wineserver, "-k"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            subprocess.run([self.wineserver, "-w"], env=self.env, timeout=20,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass

    def restart_server(self):
        self.stop_server()
        self.start_server()

    # --- processes ------------------------------------------------------------------------
    def run(self, args, timeout=60, check=True, cwd=None):
        """Runs a Windows program to its end; returns the CompletedProcess."""
        # Output goes to files, not pipes: Wine's helper processes (services, explorer) that
        # the first program of a session starts inherit the handles and keep pipes open.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            p = subprocess.Popen([self.wine] + list(args), env=self.env, cwd=cwd or self.root,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            try:
                p.wait(timeout=timeout)
            except subprocess.TimeoutExpired as e:
                self.debug_dump(p.pid, "%s did not end" % (args,))
                p.kill()
                p.wait()
                raise HarnessError("%s did not end within %s s" % (args, timeout)) from e
            out.seek(0)
            err.seek(0)
            cp = subprocess.CompletedProcess(args, p.returncode, out.read(), err.read())
        if check and cp.returncode != 0:
            raise HarnessError("%s ended with %d: %s" % (
                args, cp.returncode, cp.stderr.decode("latin-1", "replace").strip()))
        return cp

    def debug_dump(self, pid, why):
        """With TV_E2E_DEBUG=<file>, appends there what a stuck program is doing: its Unix
        threads' kernel and user stacks, the prefix's wineservers and every Windows thread."""
        path = os.environ.get("TV_E2E_DEBUG")
        if not path:
            return
        with open(path, "ab") as f:
            f.write(b"==== %s pid %d: %s\n" % (time.ctime().encode(), pid, why.encode()))
            for cmd in (["ps", "-o", "pid,ppid,stat,wchan:30,cmd", "--ppid", str(pid), "-p", str(pid)],
                        ["sh", "-c", "for t in /proc/%d/task/*; do echo $t $(cat $t/comm) "
                         "$(cat $t/wchan) $(head -c 200 $t/stat); cat $t/stack; done" % pid],
                        ["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 30"],
                        ["sh", "-c", "ls -la --time-style=+%%T.%%N /tmp/wine-*/; stat -c '%%i %%n' %s; "
                         "for p in $(pgrep -f wineserver); do echo $p $(readlink /proc/$p/cwd); done"
                         % self.path],
                        [self.wine, "winedbg", "--command", "bt all"]):
                try:
                    out = subprocess.run(cmd, env=self.env, stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, timeout=120).stdout
                except Exception as e:  # noqa: BLE001 - best effort while a test fails
                    out = str(e).encode()
                f.write(b"---- %s\n" % " ".join(cmd).encode() + out)

    def popen(self, args, cwd=None):
        """Starts a Windows program in the background; close() stops it if still running."""
        # Its output goes to a file of the prefix: what Wine or the program says before an
        # unexpected end is shown with the failure.
        self._started += 1
        log = os.path.join(self.root, "started-%d.log" % self._started)
        with open(log, "wb") as out:
            p = subprocess.Popen([self.wine] + list(args), env=self.env, cwd=cwd or self.root,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=out)
        p.log = log
        self._procs.append(p)
        return p

    @staticmethod
    def output_of(p, limit=4000):
        """What a program started by popen() has written so far (its last bytes)."""
        try:
            with open(p.log, "rb") as f:
                data = f.read()
        except (OSError, AttributeError):
            return ""
        return data[-limit:].decode("latin-1", "replace")

    def on_close(self, fn):
        self._closers.append(fn)

    # --- paths ----------------------------------------------------------------------------
    @property
    def drive_c(self):
        return os.path.join(self.path, "drive_c")

    def win_path(self, unix_path):
        """The Windows path of a Unix path (C: inside the prefix, else Z:)."""
        unix_path = os.path.abspath(unix_path)
        rel = os.path.relpath(unix_path, self.drive_c)
        if not rel.startswith(".."):
            return "C:\\" + ("" if rel == "." else rel.replace("/", "\\"))
        return "Z:" + unix_path.replace("/", "\\")

    # --- registry -------------------------------------------------------------------------
    def reg_query(self, key):
        """The values of a key as {name: (type, data)}, or None when the key does not exist."""
        cp = self.run(["reg", "query", key], check=False, timeout=30)
        if cp.returncode != 0:
            return None
        values = {}
        for raw in cp.stdout.decode("utf-8", "replace").splitlines():
            line = raw.rstrip("\r")
            if not line.startswith("    "):
                continue
            parts = line[4:].split("    ")
            if len(parts) >= 2:
                name = parts[0]
                if name == "(Default)":
                    name = ""
                values[name] = (parts[1], "    ".join(parts[2:]))
        return values

    def reg_add(self, key, name, data, kind="REG_SZ"):
        self.run(["reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f"], timeout=30)

    def reg_delete_key(self, key):
        self.run(["reg", "delete", key, "/f"], check=False, timeout=30)

    def map_com(self, number, device):
        """Maps COMn to a Unix device; Wine reads the mapping when its server starts."""
        link = os.path.join(self.path, "dosdevices", "com%d" % number)
        for attempt in range(3):
            # A server ended while the machine is busy may not have saved the value it was
            # given last (as scripts/wine-prefix has seen): then it is written again.
            self.reg_add(r"HKLM\Software\Wine\Ports", "COM%d" % number, device)
            self.restart_server()
            # The mount manager makes the link when the first process of the session starts.
            self.run(["cmd", "/c", "exit"], timeout=60, check=False)
            try:
                wait_until(lambda: os.path.islink(link) and os.readlink(link) == device, 30,
                           "dosdevices/com%d -> %s" % (number, device))
                return
            except HarnessError:
                if attempt == 2:
                    raise

    # --- clean-up -------------------------------------------------------------------------
    def close(self):
        for p in self._procs:
            if p.poll() is None:
                p.kill()
        for fn in reversed(self._closers):
            try:
                fn()
            except Exception:
                pass
        self.stop_server()
        for p in self._procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if os.environ.get("TV_E2E_KEEP") != "1":
            shutil.rmtree(self.root, ignore_errors=True)


class TvDraft:
    """TvDraft installed in a folder of a prefix's drive C, with its TvDraft.ini beside it."""

    def __init__(self, prefix, folder="TvDraft"):
        self.prefix = prefix
        self.dir = os.path.join(prefix.drive_c, folder)
        os.makedirs(self.dir, exist_ok=True)
        self.exe = os.path.join(self.dir, "TvDraft.exe")
        shutil.copy2(_env_path("TV_E2E_EXE"), self.exe)
        self.probe_exe = os.path.join(self.dir, "tvprobe.exe")
        shutil.copy2(_env_path("TV_E2E_PROBE"), self.probe_exe)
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
        cp = self.prefix.run([self.win_exe] + list(args), check=False, timeout=timeout,
                             cwd=self.dir)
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


class TcpPrinter:
    """A loopback "receipt printer": accepts connections on 127.0.0.1 and records what each
    one sends until it closes. Created bound but not listening, a connection is refused. A slow
    one takes about 2 KB a second, as a printer that keeps up only just."""

    def __init__(self, listen=True, slow=False):
        self.slow = slow
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if slow:
            # A small window: the sender feels the slowness at once, not after megabytes.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.sock.bind(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]
        # One record per connection: data (bytearray), closed (Event), accepted and first
        # (monotonic times), arrivals [(time, total bytes so far)].
        self.connections = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = None
        if listen:
            self.listen()

    def listen(self):
        self.sock.listen(8)
        self.sock.settimeout(0.1)
        self._thread = threading.Thread(target=self._accept_loop, daemon=True)
        self._thread.start()

    def _accept_loop(self):
        while not self._stop.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            rec = {"data": bytearray(), "closed": threading.Event(), "first": None,
                   "accepted": time.monotonic(), "arrivals": []}
            with self._lock:
                self.connections.append(rec)
            threading.Thread(target=self._read, args=(conn, rec), daemon=True).start()

    def _read(self, conn, rec):
        conn.settimeout(0.1)
        try:
            while not self._stop.is_set():
                try:
                    chunk = conn.recv(100 if self.slow else 65536)
                except socket.timeout:
                    continue
                except OSError:
                    break
                if not chunk:
                    break
                if self.slow:
                    time.sleep(0.05)
                with self._lock:
                    if rec["first"] is None:
                        rec["first"] = time.monotonic()
                    rec["data"] += chunk
                    rec["arrivals"].append((time.monotonic(), len(rec["data"])))
        finally:
            conn.close()
            rec["closed"].set()

    def count(self):
        with self._lock:
            return len(self.connections)

    def wait_first_byte(self, timeout=JOB_TIMEOUT):
        """Waits until a job has begun to arrive."""
        def started():
            with self._lock:
                return any(r["first"] is not None for r in self.connections)
        wait_until(started, timeout, "a first byte on port %d" % self.port)

    def wait_bytes(self, n, timeout=JOB_TIMEOUT):
        """Waits until the first connection has brought at least n bytes; returns them."""
        def arrived():
            with self._lock:
                return self.connections and len(self.connections[0]["data"]) >= n
        wait_until(arrived, timeout, "%d bytes on port %d" % (n, self.port))
        with self._lock:
            return bytes(self.connections[0]["data"])

    def jobs(self, n, timeout=JOB_TIMEOUT):
        """Waits until n connections have been made and closed; returns their bytes."""
        wait_until(lambda: self.count() >= n, timeout, "%d connection(s) on port %d"
                   % (n, self.port))
        with self._lock:
            recs = self.connections[:n]
        deadline = time.monotonic() + timeout
        for r in recs:
            if not r["closed"].wait(max(0.0, deadline - time.monotonic())):
                raise HarnessError("connection on port %d not closed within %s s; got %r"
                                   % (self.port, timeout, bytes(r["data"])))
        return [bytes(r["data"]) for r in recs]

    def close(self):
        self._stop.set()
        try:
            self.sock.close()
        except OSError:
            pass
        if self._thread:
            self._thread.join(timeout=2)


class SerialPty:
    """A socat pty pair: Wine writes to one end (mapped as a COM port), the test reads the other
    end, which stays open for the life of the pair, so every job's bytes land in one buffer."""

    def __init__(self, workdir):
        self.com_link = os.path.join(workdir, "com-end")
        self.test_link = os.path.join(workdir, "test-end")
        self.proc = subprocess.Popen(
            ["socat", "pty,raw,echo=0,link=%s" % self.com_link,
             "pty,raw,echo=0,link=%s" % self.test_link],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: os.path.islink(self.com_link) and os.path.islink(self.test_link),
                       10, "socat's ptys")
        except HarnessError:
            self.proc.kill()
            raise
        self.device = os.path.realpath(self.com_link)  # /dev/pts/N
        self.fd = os.open(self.test_link, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        self.buf = bytearray()
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stop.is_set():
            r, _, _ = select.select([self.fd], [], [], 0.1)
            if not r:
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self.buf += chunk

    def data(self):
        with self._lock:
            return bytes(self.buf)

    def take(self, n, timeout=JOB_TIMEOUT, settle=SETTLE):
        """Waits for at least n bytes, then for the line to stay quiet for `settle` seconds;
        returns everything received and empties the buffer."""
        deadline = time.monotonic() + timeout
        while len(self.data()) < n and time.monotonic() < deadline:
            time.sleep(0.02)
        self.quiet(settle, deadline)
        with self._lock:
            got = bytes(self.buf)
            self.buf.clear()
        return got

    def quiet(self, settle, deadline=None):
        """Waits until no byte has arrived for `settle` seconds (bounded by deadline)."""
        deadline = deadline or time.monotonic() + JOB_TIMEOUT
        last, since = len(self.data()), time.monotonic()
        while time.monotonic() - since < settle and time.monotonic() < deadline:
            time.sleep(0.02)
            now = len(self.data())
            if now != last:
                last, since = now, time.monotonic()

    def close(self):
        self._stop.set()
        self._thread.join(timeout=2)
        try:
            os.close(self.fd)
        except OSError:
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class SpoolFile:
    """The file behind a spooler printer's port. Every finished job is appended to it."""

    def __init__(self, path):
        self.path = path

    def port(self):
        return "|cat >> %s" % self.path

    def data(self):
        try:
            with open(self.path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def wait(self, pred, timeout=JOB_TIMEOUT, what="spooled output", settle=SETTLE):
        """Waits until pred(bytes) holds and the file has stopped growing; returns the bytes."""
        wait_until(lambda: pred(self.data()), timeout, "%s in %s" % (what, self.path))
        last, since = len(self.data()), time.monotonic()
        while time.monotonic() - since < settle:
            time.sleep(0.02)
            now = len(self.data())
            if now != last:
                last, since = now, time.monotonic()
        return self.data()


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
        self.assertEqual(rc, 0, "second instance %s ended with %d" % (args, rc))

    def assertBytes(self, got, expected, what="output"):
        """Byte comparison that shows where the two first differ."""
        if got == expected:
            return
        at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                  min(len(got), len(expected)))
        self.fail("%s differs at byte %d (got %d bytes, expected %d)\n got: %r\n want: %r"
                  % (what, at, len(got), len(expected), got[max(0, at - 16):at + 32],
                     expected[max(0, at - 16):at + 32]))
