"""A private copy of the build tree's Wine prefix with its own wineserver, for one group of
end-to-end tests: programs run to their end or in the background, paths, registry, COM port
mappings, and a close() that stops everything started, on every path.

Paths come from the environment, as harness.py describes.
"""

import os
import shutil
import subprocess
import tempfile
import time

from waits import HarnessError, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))


def env_path(name, default=None):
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
        self.template = env_path("TV_E2E_TEMPLATE")
        self.wine = env_path("TV_E2E_WINE", os.path.join(SOURCE_ROOT, "scripts", "wine"))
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
            raise HarnessError("%s ended with %d: %s" % (args, cp.returncode, self.said(cp)))
        return cp

    @staticmethod
    def said(cp):
        """What a finished program wrote: Wine's own tools (reg, cmd) write their errors to
        standard output, the loader to standard error."""
        out = (cp.stdout + b"\n" + cp.stderr).decode("latin-1", "replace").strip()
        return out[-2000:]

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

    def reg_add(self, key, name, data, kind="REG_SZ", check=True):
        return self.run(["reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f"], timeout=30, check=check)

    def reg_delete_key(self, key):
        self.run(["reg", "delete", key, "/f"], check=False, timeout=30)

    def map_com(self, number, device):
        """Maps COMn to a Unix device; Wine reads the mapping when its server starts."""
        link = os.path.join(self.path, "dosdevices", "com%d" % number)
        for attempt in range(3):
            # A server ended while the machine is busy may not have saved the value it was
            # given last (as scripts/wine-prefix has seen): then it is written again.
            # reg itself was seen to fail once on a loaded two-core machine (exit 1): the
            # value is written again on a restarted server rather than failing the group.
            cp = self.reg_add(r"HKLM\Software\Wine\Ports", "COM%d" % number, device, check=False)
            self.restart_server()
            if cp.returncode != 0:
                if attempt == 2:
                    raise HarnessError("reg add COM%d ended with %d: %s"
                                       % (number, cp.returncode, self.said(cp)))
                continue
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
