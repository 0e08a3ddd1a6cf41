#!/usr/bin/env python3
"""Start-up time of the setup program under Wine (warm), beside the bare stub (no install script:
it ends at once with 13 after loading its DLLs, pkw.lib and the language file), which is the
share of process start that every setup pays. Times are taken inside Wine by setup_probe, from
process start to exit (or to the first page window with PKW_PROBE_UNTIL):
  - a silent setup with a 200-statement script and a 1 MB support archive, run whole;
  - the same setup ended by its first statement: its start-up up to the first statement, plus
    the first statement and the end (the support folder's removal and the process exit), which
    the whole run has too; the whole run less this is the other 199 statements;
  - the whole run with a support archive of one small file (without the 1 MB extraction);
  - an attended setup with eight wizard pages (all loaded at start) to its first page on screen;
and beside the bare stub the floor of a silent run: msi_probe, which only loads msi.dll and asks
one product's state, as every setup must (goal: a silent run within 30 ms of the bare stub).

usage: bench/setup_exe/startup.py [--build build/win64] [--runs 20] [--json]
Not a test: it prints figures (with --json, the rows scripts/bench collects) and exits 0 when
the measurements ran.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "setup_exe"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from rows import arguments, desktop_kept, row, rounds  # noqa: E402


def page_text(n):
    """A wizard page of 12 controls as a text designer file: texts with variables, an edit, check
    and radio buttons, a list, and the navigation buttons."""
    controls = [("TLabel", "Title", "Caption = 'Step %d of $TITLE$'" % n),
                ("TMemo", "Info", "Lines.Strings = (\n      'Line one'\n      'Line two')"),
                ("TEdit", "Name", "Hint = 'NAME%d'" % n),
                ("TRzCheckBox", "Docs", "Caption = 'Documentation'\n    Hint = 'DOCS%d'" % n),
                ("TRzRadioButton", "Typical", "Caption = 'Typical'\n    Hint = 'TYPICAL%d'" % n),
                ("TRzRadioButton", "Full", "Caption = 'Full'\n    Hint = 'FULL%d'" % n),
                ("TListBox", "Pick", "Items.Strings = (\n      'One'\n      'Two')"),
                ("TComboBox", "Mode", "Items.Strings = (\n      'Fast'\n      'Full')"),
                ("TProgressBar", "Bar", "Tag = 1"),
                ("TButton", "Back", "Caption = 'Back'\n    Tag = 2"),
                ("TButton", "Next", "Caption = 'Next'\n    Tag = 1"),
                ("TButton", "Quit", "Caption = 'Cancel'\n    Tag = 3")]
    text = "object Page%d: TForm\n  Caption = 'Setup of $TITLE$'\n  ClientWidth = 480\n  ClientHeight = 360\n" % n
    for k, (cls, name, props) in enumerate(controls):
        text += ("  object %s: %s\n    Left = %d\n    Top = %d\n    Width = 140\n    Height = 22\n    %s\n  end\n"
                 % (name, cls, 8 + 150 * (k % 3), 8 + 30 * (k // 3), props))
    return text + "end\n"


def main():
    args = arguments(runs=20)
    b = args.build
    os.environ.update(
        PKW_STUB=os.path.join(b, "setup", "host", "pkwstub.exe"),
        PKW_LIB=os.path.join(b, "setup", "pkwlib", "pkw.lib"),
        PKW_PACK=os.path.join(b, "tools", "pkwpack", "pkwpack.exe"),
        PKW_PROBE=os.path.join(b, "tests", "setup_exe", "setup_probe.exe"),
        PKW_BUILD=os.path.join(ROOT, "tools", "pkwbuild", "pkwbuild.py"),
        PKW_WINE_RUN=os.path.join(b, "wine-run"))
    import test_setup_exe as t  # reads the environment above

    script = t.HEADER + "Set Variable | COUNTER | 0\n" + "".join(
        "Set Variable | V%d | value $COUNTER$\n" % i if i % 2 else "If | COUNTER | 0 | 0 | FALSE\nEnd\n"
        for i in range(199 - 199 // 3))
    statements = script.count("\n") - t.HEADER.count("\n")
    support = {"data%02d.bin" % i: os.urandom(1 << 15) for i in range(32)}  # 1 MB, incompressible

    with tempfile.TemporaryDirectory(prefix="setup-bench-") as root:
        full = t.Setup(os.path.join(root, "full"), script=script, support=support)
        # The same setup ended by its first statement: start-up up to RunScript, the script
        # check and the run's preparation, then the end every run has (support folder removed,
        # process exit), without the other statements.
        first = t.Setup(os.path.join(root, "first"), support=support,
                        script=t.HEADER + "Terminate with Exit Code | 42\n" + script[len(t.HEADER):])
        # The same 200 statements with a support archive of one small file: the start-up without
        # the 1 MB archive's extraction and removal, which the two figures above include.
        small = t.Setup(os.path.join(root, "small"), script=script, support={"readme.txt": "small"})
        bare = t.Setup(os.path.join(root, "bare"), script=None)
        pages = {}
        for n in range(1, 9):
            pages["Page%d.dfm" % n] = page_text(n)
            pages["Page%d.dfm.pkwf" % n] = ""
        attended = t.Setup(os.path.join(root, "attended"), support=pages, script=t.HEADER + "Wizard Loop\n" + "".join(
            "Display Dialog | Page%d | RESULT | |\n" % n for n in range(1, 9)) + "End\n")
        archive = os.path.getsize(os.path.join(full.dir, "setup.res"))
        probe_root = os.path.join(root, "msi-probe")
        os.makedirs(os.path.join(probe_root, "temp"))

        def msi_probe():
            # Timed as the setups are: by setup_probe, from process start to exit.
            result = os.path.join(probe_root, "result.txt")
            exe = os.path.join(b, "bench", "setup_exe", "msi_probe.exe")
            with open(os.path.join(probe_root, "wine.out"), "wb") as out:
                subprocess.run([os.environ["PKW_WINE_RUN"], os.environ["PKW_PROBE"], t.win_path(result),
                                t.win_path(os.path.join(probe_root, "temp")), "60000", '"%s"' % t.win_path(exe)],
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, timeout=120, check=True)
            with open(result, encoding="latin-1") as f:
                lines = f.read().splitlines()
            if lines[0] != "exit=0":
                raise SystemExit("msi_probe ended with %s" % lines[0])
            return next(float(l[3:]) for l in lines if l.startswith("ms="))

        def run(setup, expected, silent=True, until=None):
            def step():
                if until:
                    os.environ["PKW_PROBE_UNTIL"] = until
                try:
                    code, _ = setup.run(silent=silent)
                finally:
                    os.environ.pop("PKW_PROBE_UNTIL", None)
                if code != expected:
                    raise SystemExit("setup ended with %s, not %s" % (code, expected))
                return setup.last_ms
            return step

        # One round runs each setup once, so that the bare stub shares every moment of the machine.
        with desktop_kept(os.environ["PKW_WINE_RUN"]):
            ms = rounds(args.runs, {"bare": run(bare, 13), "msi": msi_probe, "first": run(first, 42),
                                    "full": run(full, 0),
                                    "small": run(small, 0),
                                    "page": run(attended, "window", silent=False, until="TPoolTemplate")})

    if args.json:
        bare_row = dict(unit="ms", baseline="bare stub, exit 13 (every setup's start)", baseline_values=ms["bare"])
        probe_row = dict(unit="ms", baseline="msi.dll-only probe (load, one product query)", baseline_values=ms["msi"])
        over_row = row("setup whole silent run less the bare stub, same round (goal <= +30 ms)",
                       [f - b for f, b in zip(ms["full"], ms["bare"])], "ms")
        del over_row["min"]  # the least difference of two noisy runs says nothing
        json.dump([row("msi.dll-only probe, start to exit", ms["msi"], **bare_row),
                   row("setup ended by its first statement, start to exit (1 MB archive)", ms["first"], **bare_row),
                   row("setup whole silent run (%d statements, 1 MB archive)" % statements, ms["full"], **bare_row),
                   row("setup whole silent run (%d statements, 1 MB archive)" % statements, ms["full"], **probe_row),
                   over_row,
                   row("setup whole silent run, support archive of one small file", ms["small"], **bare_row),
                   row("attended setup, 8 pages, start to first page visible", ms["page"], **bare_row)],
                  sys.stdout, indent=1)
        print()
        return
    stub = os.path.getsize(os.environ["PKW_STUB"])
    lib = os.path.getsize(os.environ["PKW_LIB"])
    print("statements %d, support archive %d bytes, %d runs" % (statements, archive, args.runs))
    for name, label in (("first", "ended by its first statement:     "),
                        ("full", "whole silent run (start to exit): "),
                        ("small", "the same, one small support file: "),
                        ("page", "attended, 8 pages, to first page: "),
                        ("bare", "bare stub, exit 13:               "),
                        ("msi", "msi.dll-only probe:               ")):
        print("%s median %6.1f ms  min %6.1f ms  max %6.1f ms"
              % (label, statistics.median(ms[name]), min(ms[name]), max(ms[name])))
    print("pkwstub.exe %d bytes + pkw.lib %d bytes = %d bytes in this tree (the goal, under 1 MB, is for"
          " the shipped i686 MinSizeRel build)" % (stub, lib, stub + lib))


if __name__ == "__main__":
    main()
