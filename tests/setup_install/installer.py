"""Whole installs under Wine: a private Wine prefix, and a setup folder made by the setup builder
with the test package beside it (tools/testpkg), run through setup_probe with real process exits.

Paths come from the environment (tests/setup_install/CMakeLists.txt sets them): PKW_STUB,
PKW_LIB, PKW_PROBE, PKW_SERVICE (the tests' own service), PKW_BUILD, PKW_TESTPKG, PKW_ACTIONS,
PKW_WINE_RUN, PKW_PREFIX (the tree's ready prefix), PKW_PREFIX_TOOL (scripts/wine-prefix), PKW_WORK.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

ENV = {k: os.environ.get(k) for k in
       ("PKW_STUB", "PKW_LIB", "PKW_PROBE", "PKW_SERVICE", "PKW_BUILD", "PKW_TESTPKG", "PKW_ACTIONS",
        "PKW_WINE_RUN", "PKW_PREFIX", "PKW_PREFIX_TOOL", "PKW_WORK")}
READY = all(ENV[k] for k in ENV if k != "PKW_WORK")


def wineserver():
    for cand in (shutil.which("wineserver"), "/usr/lib/wine/wineserver", "/usr/lib/wine/wineserver64"):
        if cand and os.access(cand, os.X_OK):
            return cand
    raise RuntimeError("wineserver not found")


class Prefix:
    """A private copy of the tree's Wine prefix with its own wineserver, so installs stay in it."""

    def __init__(self, root):
        self.path = os.path.join(root, "prefix")
        self.env = dict(os.environ, TV_WINEPREFIX=self.path, WINEPREFIX=self.path, WINEDEBUG="-all",
                        # No menu entries on the Linux desktop for the shortcuts the package makes.
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")
        self.env.pop("DISPLAY", None)
        if os.path.isfile(os.path.join(ENV["PKW_PREFIX"], ".tv-ready")):
            subprocess.run(["cp", "-a", ENV["PKW_PREFIX"], self.path], check=True)
            # Debian's Wine names the server's temporary folder in this file: a copy keeping
            # the template's would share its folder with every other copy (see tests/e2e).
            if os.path.exists(os.path.join(self.path, "wineserver")):
                os.remove(os.path.join(self.path, "wineserver"))
        subprocess.run([ENV["PKW_PREFIX_TOOL"], self.path], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.drive_c = os.path.join(self.path, "drive_c")

    def restart(self):
        """Ends the prefix's session and starts a new one: Wine's restart of Windows, which
        carries out the deletes scheduled for the next restart."""
        self.close()
        subprocess.run([ENV["PKW_PREFIX_TOOL"], self.path], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        subprocess.run([wineserver(), "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            subprocess.run([wineserver(), "-w"], env=self.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass

    def wine(self, args, timeout=120):
        """(exit code, output) of a Windows program run to its end."""
        # Output into a file: a pipe would be held open by Wine's helper processes.
        with tempfile.TemporaryFile() as out:
            p = subprocess.run([ENV["PKW_WINE_RUN"]] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                               stdout=out, stderr=subprocess.STDOUT, timeout=timeout)
            out.seek(0)
            return p.returncode, out.read().decode("utf-8", "replace")

    def reg(self, args, timeout=120):
        """(exit code, output) of reg.exe. On a loaded machine Wine was seen to fail to start it
        ("ShellExecuteEx failed: Internal error"); such a start is tried again, which changes
        nothing else: the commands given here are adds and queries."""
        for _ in range(3):
            code, out = self.wine(["reg"] + list(args), timeout)
            if code == 0 or "ShellExecuteEx failed" not in out:
                break
        return code, out

    def probe(self, command, work, temp, timeout_ms=120000):
        """(exit code, milliseconds from start to exit) of a command line started by setup_probe
        with TEMP as its temporary folder; the exit code is "timeout" when it did not end."""
        result = os.path.join(work, "result.txt")
        code, out = self.wine([ENV["PKW_PROBE"], win_path(result), win_path(temp), str(timeout_ms), command],
                              timeout=timeout_ms / 1000 + 60)
        assert code == 0, out
        with open(result, encoding="latin-1") as f:
            lines = f.read().splitlines()
        exit_code = lines[0].split("=", 1)[1]
        ms = next(float(l[3:]) for l in lines if l.startswith("ms="))
        return (int(exit_code) if exit_code != "timeout" else exit_code), ms

    def unix(self, win_path):
        """The Unix path of a path on drive C: or Z:."""
        drive, rest = win_path[:2].upper(), win_path[2:].replace("\\", "/").lstrip("/")
        if drive == "Z:":
            return "/" + rest
        assert drive == "C:", win_path
        return os.path.join(self.drive_c, rest)

    def reg_query(self, key, view=64):
        """The values of a key as {name: data} ("" for the default value), or None when it does
        not exist. view 32 reads what a 32-bit package wrote."""
        # A reg that failed for another reason (a loaded machine, a busy server) is asked again,
        # so that "missing" always means the key is not there.
        for _ in range(3):
            code, out = self.reg(["query", key, "/reg:%d" % view])
            if code == 0 or "Unable to find" in out:
                break
        if code != 0:
            assert "Unable to find" in out, "reg query %s failed: %s" % (key, out)
            return None
        values = {}
        for line in out.splitlines():
            line = line.rstrip("\r")
            if not line.startswith("    "):
                continue
            parts = line[4:].split("    ")
            if len(parts) >= 2:
                values["" if parts[0] == "(Default)" else parts[0]] = "    ".join(parts[2:])
        return values

    def temp_folders(self):
        """Every temporary folder of the prefix (Windows' own and the users')."""
        return glob.glob(os.path.join(self.drive_c, "windows", "temp")) + \
            glob.glob(os.path.join(self.drive_c, "users", "*", "Temp"))


def work_root(name, add_cleanup):
    """A new folder under PKW_WORK for one test's setups and prefix, removed by add_cleanup's
    call unless PKW_KEEP=1 keeps it (with the prefix and the logs) for a post-mortem."""
    work = ENV["PKW_WORK"]
    if work:
        os.makedirs(work, exist_ok=True)
    root = tempfile.mkdtemp(prefix=name + "-", dir=work)
    if not os.environ.get("PKW_KEEP"):
        add_cleanup(shutil.rmtree, root, True)
    return root


def tool(args):
    """Runs one of the Python build tools; its message is the error when it fails."""
    p = subprocess.run([sys.executable] + args, capture_output=True, text=True)
    if p.returncode != 0:
        raise RuntimeError("%s failed: %s" % (os.path.basename(args[0]), p.stderr.strip()))


def write_wine_tool(path, program):
    """A command at path that runs a Windows tool of the tree under Wine, for the builders that
    call their tools as programs. A run that ends non-zero without a word is tried again, up to
    three times: the tools always say why they refuse, and on a loaded machine Wine was seen to
    fail a tool's start without one."""
    with open(path, "w") as f:
        f.write('#!/bin/sh\n'
                'err=$(mktemp)\n'
                'for try in 1 2 3; do\n'
                '  "%s" "%s" "$@" </dev/null 2>"$err"\n'
                '  code=$?\n'
                '  [ $code -eq 0 ] || [ -s "$err" ] && break\n'
                'done\n'
                'cat "$err" >&2\n'
                'rm -f "$err"\n'
                'exit $code\n' % (ENV["PKW_WINE_RUN"], program))
    os.chmod(path, 0o755)


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Setup:
    """A setup folder as the builders make it: setup.exe (stub + install script), pkw.lib,
    setup.res, the package setup.msi, and data\\<product code> marking the installation sources."""

    def __init__(self, prefix, root, script, payload, product_code, fail=False, package_options=()):
        self.prefix = prefix
        self.root = root
        self.dir = os.path.join(root, "dist")
        self.temp = os.path.join(root, "temp")
        self.log = os.path.join(root, "setup.log")
        self.capture = os.path.join(root, "properties-seen-by-package.txt")
        os.makedirs(os.path.join(self.dir, "data"))
        os.makedirs(self.temp)
        source = os.path.join(root, "setup.pkws")
        with open(source, "w", encoding="utf-8") as f:
            f.write(script)
        self.exe = os.path.join(self.dir, "setup.exe")
        tool([ENV["PKW_BUILD"], source, "--stub", ENV["PKW_STUB"], "--out", self.exe, "--pkwlib", ENV["PKW_LIB"]])
        # The support archive as pkwpack writes it: a plain ZIP.
        with zipfile.ZipFile(os.path.join(self.dir, "setup.res"), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("readme.txt", "support")
        tool([ENV["PKW_TESTPKG"], source, "--actions", ENV["PKW_ACTIONS"], "--payload", payload,
              "--out", os.path.join(self.dir, "setup.msi"), "--capture", win_path(self.capture)]
             + (["--fail"] if fail else []) + list(package_options))
        self.identity = os.path.join(self.dir, "data", product_code)
        open(self.identity, "wb").close()

    def run(self, *args, command=None, timeout_ms=120000):
        """Runs the setup silently with its log (or the given command line, with /s and the log
        added); returns the exit code."""
        for old in (self.log, self.capture, self.capture + ".run"):
            if os.path.exists(old):
                os.remove(old)
        command = command or '"%s"' % win_path(self.exe)
        command += " /s /l=%s %s" % (win_path(self.log), " ".join(args))
        code, self.last_ms = self.prefix.probe(command, self.root, self.temp, timeout_ms)
        return code

    def log_lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, "rb") as f:
            # Every line ends with CR LF, the installer's own part too.
            text = f.read().decode("utf-16-le")
            if re.search(r"(^|[^\r])\n", text):
                raise AssertionError("a log line ends with LF alone")
            return text.split("\r\n")

    def run_properties(self):
        """The installer properties the setup's command line gave the last run, as the package
        saw them ({} when the package did not run)."""
        if not os.path.exists(self.capture + ".run"):
            return {}
        with open(self.capture + ".run", encoding="cp1252", newline="") as f:
            return dict(line.split("=", 1) for line in f.read().split("\r\n") if line)

    def properties_seen(self):
        """The properties file as the package's action found it during the run, as records
        [(name, [value lines])], or None when the action found none."""
        if not os.path.exists(self.capture):
            return None
        with open(self.capture, "rb") as f:
            lines = f.read().decode("cp1252").split("\r\n")
        assert lines[-1] == "", "the file ends with CR LF"
        records, i = [], 0
        lines = lines[:-1]
        while i < len(lines):
            end = lines.index("$ex", i + 1)
            records.append((lines[i], lines[i + 1:end]))
            i = end + 1
        return records
