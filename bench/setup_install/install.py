#!/usr/bin/env python3
"""Whole install under Wine (warm): the silent setup installing the test package (tools/testpkg)
beside `msiexec /i setup.msi /qn` of the same package with the properties the script records,
removed again between runs. Times are taken inside Wine by setup_probe (start to exit); each
round installs once by both roads (which goes first alternates), after one warm-up round; median
and min of the rounds. The setup's share over Wine's installer is the ratio, the median of the
rounds' own ratios.

usage: bench/setup_install/install.py [--build build/win64] [--runs 5] [--json]
Not a test: it prints figures (with --json, the rows scripts/bench collects) and exits 0 when
the measurements ran.
"""

import json
import os
import shutil
import statistics
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "setup_install"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from rows import arguments, desktop_kept, row, rounds  # noqa: E402


def main():
    args = arguments(runs=5)
    b = args.build
    os.environ.update(
        PKW_STUB=os.path.join(b, "setup", "host", "pkwstub.exe"),
        PKW_LIB=os.path.join(b, "setup", "pkwlib", "pkw.lib"),
        PKW_PROBE=os.path.join(b, "tests", "setup_exe", "setup_probe.exe"),
        PKW_BUILD=os.path.join(ROOT, "tools", "pkwbuild", "pkwbuild.py"),
        PKW_TESTPKG=os.path.join(ROOT, "tools", "testpkg", "testpkg.py"),
        PKW_ACTIONS=os.path.join(b, "tools", "testpkg", "testpkg_actions.dll"),
        PKW_WINE_RUN=os.path.join(b, "wine-run"),
        PKW_PREFIX=os.path.join(b, "wineprefix"),
        PKW_PREFIX_TOOL=os.path.join(ROOT, "scripts", "wine-prefix"))
    import installer  # reads the environment above
    import test_setup_install as t

    # What the script records on a first install, handed to msiexec on its command line.
    recorded = {
        "A" + t.FILES: "TRUE", "P%s_1" % t.FILES: t.TARGET,
        "A" + t.SHORTCUT: "TRUE", "P%s_1" % t.SHORTCUT: t.MENU, "P%s_2" % t.SHORTCUT: t.TARGET + "app.txt",
        "P%s_3" % t.SHORTCUT: "-x", "P%s_4" % t.SHORTCUT: t.TARGET,
        "A" + t.FILE_TYPE: "TRUE", "P%s_1" % t.FILE_TYPE: "PkwInstallTest.Doc",
        "P%s_2" % t.FILE_TYPE: t.TARGET + "app.txt", "P%s_3" % t.FILE_TYPE: "Pkw Install Test Document",
    }
    # A value ending in a backslash keeps it in front of the closing quote by doubling it.
    properties = " ".join('%s="%s"' % (k, v + "\\" if v.endswith("\\") else v) for k, v in recorded.items())

    root = tempfile.mkdtemp(prefix="install-bench-")
    prefix = installer.Prefix(root)
    try:
        payload = os.path.join(root, "payload", "bin")
        os.makedirs(payload)
        for i in range(20):
            with open(os.path.join(payload, "file%02d.txt" % i), "wb") as f:
                f.write(os.urandom(1 << 15))  # 640 KB, incompressible
        for name in ("app.txt", "readme.txt"):
            with open(os.path.join(payload, name), "w") as f:
                f.write(name)
        setup = installer.Setup(prefix, os.path.join(root, "setup"), t.SCRIPT, os.path.dirname(payload), t.CODE)
        package = installer.win_path(os.path.join(setup.dir, "setup.msi"))
        target = prefix.unix(t.TARGET)

        def setup_install():
            # As an administrator starts it, without a log: msiexec writes none either.
            return prefix.probe('"%s" /s' % installer.win_path(setup.exe), setup.root, setup.temp)

        def setup_remove():
            return setup.run("REMOVE=TRUE")

        def msiexec(action):
            return prefix.probe('msiexec %s "%s" /qn ALLUSERS=1 %s' % (action, package, properties), root, setup.temp)

        def msiexec_install():
            return msiexec("/i")

        def msiexec_remove():
            return msiexec("/x")[0]

        def installed(install, remove):
            """One install and its removal; the install's time."""
            def step():
                code, ms = install()
                if code != 0 or not os.path.isdir(target):
                    raise SystemExit("install ended with %s, target folder there: %s" % (code, os.path.isdir(target)))
                code = remove()
                if code != 0 or os.path.exists(target):
                    raise SystemExit("remove ended with %s, target folder there: %s" % (code, os.path.exists(target)))
                return ms
            return step

        # The first round warms the prefix and the file cache; then each round installs once by
        # each road, so that a busy moment of the machine falls on both.
        with desktop_kept(os.environ["PKW_WINE_RUN"], prefix.env):
            ms = rounds(args.runs, {"setup": installed(setup_install, setup_remove),
                                    "msiexec": installed(msiexec_install, msiexec_remove)})
    finally:
        prefix.close()
        shutil.rmtree(root, True)

    figure = row("silent install, setup.exe /s (22 files, 640 KB; goal <= 1.1x)", ms["setup"], "ms",
                 "msiexec /i /qn, same package", ms["msiexec"])
    if args.json:
        json.dump([figure], sys.stdout, indent=1)
        print()
        return
    print("package: 22 files, 640 KB, a shortcut, a file type; %d runs" % args.runs)
    for name, label in (("setup", "setup.exe /s (start to exit):  "), ("msiexec", "msiexec /i /qn (start to exit):")):
        print("%s median %7.1f ms  min %7.1f ms  max %7.1f ms"
              % (label, statistics.median(ms[name]), min(ms[name]), max(ms[name])))
    print("ratio setup / msiexec, median of the rounds: %.2fx (goal: <= 1.1x)" % figure["ratio"])


if __name__ == "__main__":
    main()
