#!/usr/bin/env python3
"""Latency of a print job under Wine, from the moment a point-of-sale application starts the
second TvDraft with a draft path to the first byte at a loopback TCP printer.

Measured with the prefix's wineserver warm and TvDraft already running (20 runs by default,
medians reported), beside:
  - Wine's own process start: a do-nothing .exe (tvnothing) from start to exit, and a small
    console client that sends one job message (tvprobe), to see where the time goes;
  - the 400 ms pause TvDraft must make after DraftInit. The first byte on the wire is Init, sent
    right after the connection opens; DraftInit follows at once, then the pause, then the first
    body line. So the pause is not part of the first-byte latency; it shows in the time to the
    first body line, which is reported too.

usage: bench/e2e/latency.py [--build build/win64] [--runs 20] [--json]
Not a test: it prints figures (with --json, the rows scripts/bench collects) and always exits 0
when the measurements ran.
"""

import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from rows import arguments, row, rounds  # noqa: E402

DRAFT_INIT_PAUSE_MS = 400
INIT = b"\x1b@"
DRAFT = b"\x1bR\x00"

INI = """\
[Defaults]
Printer=Bench receipt
Port=TCP/IP
IP Address=127.0.0.1
IP Port={port}

[Printers]
BENCH=Bench receipt

[BENCH]
Init=^[@
DraftInit=^[R^@
LineFeed=^J
FormFeed=^L
Width=40
Top=0
Bottom=0
Copies=1
LineFeedDelay=0
"""

DRAFT_LINES = ["<body>", "[C]BENCH", "Coffee[~,.]2.50", "</body>"]


def ms(seconds):
    return seconds * 1000.0


def summary(values):
    return "median %7.1f ms   min %7.1f   max %7.1f" % (
        statistics.median(values), min(values), max(values))


def main():
    args = arguments(runs=20, description=__doc__.split("\n")[0])
    build = args.build
    os.environ.update({
        "TV_E2E_TEMPLATE": os.path.join(build, "wineprefix"),
        "TV_E2E_EXE": os.path.join(build, "draftprinter", "TvDraft.exe"),
        "TV_E2E_PROBE": os.path.join(build, "tests", "e2e", "probe", "tvprobe.exe"),
        "TV_E2E_WINE": os.path.join(ROOT, "scripts", "wine"),
    })
    nothing = os.path.join(build, "tests", "e2e", "probe", "tvnothing.exe")
    for path in (os.environ["TV_E2E_EXE"], os.environ["TV_E2E_PROBE"], nothing):
        if not os.path.isfile(path):
            sys.exit("missing %s: build the win64 tree first" % path)
    if not os.path.isfile(os.path.join(build, "wineprefix", "system.reg")):
        subprocess.run([os.path.join(ROOT, "scripts", "wine-prefix"),
                        os.path.join(build, "wineprefix")], check=True)

    from harness import Prefix, TcpPrinter, TvDraft

    prefix = Prefix("bench")
    net = TcpPrinter()
    try:
        tv = TvDraft(prefix)
        nothing_exe = os.path.join(tv.dir, "tvnothing.exe")
        with open(nothing, "rb") as src, open(nothing_exe, "wb") as dst:
            dst.write(src.read())
        tv.write_ini(INI.format(port=net.port))
        draft = tv.write_draft("bench.dft", DRAFT_LINES)
        tv.start()

        def one_job(n):
            """Runs the n-th job (0-based); returns (first byte, first body line, second
            instance exit) in seconds after the second instance was started."""
            t0 = time.monotonic()
            p = subprocess.Popen([prefix.wine, tv.win_exe, draft], env=prefix.env, cwd=tv.dir,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            p.wait(timeout=60)
            t_exit = time.monotonic()
            net.jobs(n + 1)
            rec = net.connections[n]
            body = next(t for t, total in rec["arrivals"] if total > len(INIT + DRAFT))
            return rec["first"] - t0, body - t0, t_exit - t0

        jobs = iter(range(10 ** 6))
        first, body, exits = [], [], []

        def job():
            f, b, e = one_job(next(jobs))
            first.append(ms(f))
            body.append(ms(b))
            exits.append(ms(e))
            return ms(e)

        def timed(cmd):
            def step():
                t0 = time.monotonic()
                prefix.run(cmd, timeout=60)
                return ms(time.monotonic() - t0)
            return step

        # Two warm-up rounds (the first job loads DLLs and fonts), then each round runs a job
        # and its baselines once: a do-nothing program, and a console program that only loads
        # user32 and sends one (ignored) job message, the cost of a window-message client under
        # Wine without TvDraft's own start-up.
        times = rounds(args.runs, {"job": job, "start": timed([nothing_exe]),
                                   "message": timed([tv.probe_exe, "send", "0x2421", "ignored"])}, warm=2)
        first, body, exits = first[2:], body[2:], exits[2:]
        start, message = times["start"], times["message"]
        tv.stop()
    finally:
        net.close()
        prefix.close()

    m_first, m_start, m_body = (statistics.median(first), statistics.median(start),
                                statistics.median(body))
    if args.json:
        client = dict(unit="ms", baseline="message-sending client (tvprobe send)", baseline_values=message)
        json.dump([
            row("print job: start to first byte at TCP printer", first, **client),
            row("print job: start to second instance exit", exits, **client),
            row("print job: start to first body line, less the %d ms pause" % DRAFT_INIT_PAUSE_MS,
                [v - DRAFT_INIT_PAUSE_MS for v in body], **client),
            row("message-sending client (tvprobe send)", message, "ms", "do-nothing program (tvnothing)", start),
        ], sys.stdout, indent=1)
        print()
        return 0
    print("TvDraft print latency under Wine (%d runs, wineserver warm, TvDraft running)"
          % args.runs)
    print("  second instance start -> first byte (Init) at TCP printer: %s" % summary(first))
    print("  second instance start -> first body line (after the pause): %s" % summary(body))
    print("  second instance start -> second instance exit:             %s" % summary(exits))
    print("  Wine process start alone (tvnothing.exe, start to exit):   %s" % summary(start))
    print("  a client that only sends a job message (tvprobe send):      %s" % summary(message))
    print("  mandated DraftInit pause:                                   %7.1f ms" %
          DRAFT_INIT_PAUSE_MS)
    print("The first byte is Init, sent before DraftInit and its %d ms pause; the first body "
          "line follows the pause." % DRAFT_INIT_PAUSE_MS)
    print("  first byte / Wine start:            %.2f  (TvDraft's own overhead: %+.1f ms)"
          % (m_first / m_start, m_first - m_start))
    print("  first body line - pause - first byte: %+.1f ms" %
          (m_body - DRAFT_INIT_PAUSE_MS - m_first))
    return 0


if __name__ == "__main__":
    sys.exit(main())
