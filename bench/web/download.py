#!/usr/bin/env python3
"""Download throughput under Wine: a 100 MB file on loopback through the system client
(urlmon) and the fallback client (WinINet), beside curl fetching the same file in the same run;
and the time from a cancel to the download thread's end, while a body trickles in.

usage: bench/web/download.py [--build build/win64] [--runs 3] [--json]
Not a test: it prints figures (with --json, the rows scripts/bench collects) and exits 0 when
the measurements ran.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "host", "web"))
import web_server  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "bench"))
from rows import arguments, row  # noqa: E402

SIZE = 100 * 1000 * 1000


def wine_lines(build, work, exe, url, target):
    """Runs a benchmark program of the tree on url and target under Wine; its output's lines, split."""
    with open(os.path.join(work, "wine.out"), "w+") as out:
        subprocess.run([os.path.join(build, "wine-run"), exe, url, "Z:" + target.replace("/", "\\")],
                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, check=True, timeout=600)
        out.seek(0)
        return [line.split() for line in out]


def main():
    args = arguments(runs=3)
    b = args.build
    exe = os.path.join(b, "bench", "web", "bench_web_download_rate.exe")
    cancel_exe = os.path.join(b, "bench", "web", "bench_web_cancel_time.exe")
    with tempfile.TemporaryDirectory(prefix="web-bench-") as work:
        http_server, tls_server = web_server.start_servers(work)
        try:
            url = "http://127.0.0.1:%d/big/%d/bench/media.bin" % (http_server.server_address[1], SIZE)
            target = os.path.join(work, "media.bin")
            rates = {"curl": [], "system": [], "fallback": []}
            for _ in range(args.runs):
                start = time.monotonic()
                subprocess.run(["curl", "-s", "-f", "-o", target, url], check=True)
                rates["curl"].append(os.path.getsize(target) / (time.monotonic() - start) / 1e6)
                os.remove(target)
                for parts in wine_lines(b, work, exe, url, target):
                    if len(parts) == 3 and parts[0] in rates:
                        rates[parts[0]].append(int(parts[2]) / float(parts[1]) / 1e6)
            # 64 KB every 50 ms for up to 10 s: the thread is busy receiving when asked to stop.
            slow = "http://127.0.0.1:%d/slow/%d/bench/slow.bin" % (http_server.server_address[1], 12800 * 1000)
            cancels = {"system": [], "fallback": []}
            for _ in range(args.runs):
                for parts in wine_lines(b, work, cancel_exe, slow, target):
                    if len(parts) == 2 and parts[0] in cancels:
                        cancels[parts[0]].append(float(parts[1]))
        finally:
            http_server.shutdown()
            tls_server.shutdown()
    curl = statistics.median(rates["curl"])
    # A gigabit link carries 118 MB/s of payload: on loopback a client should not be what bounds it.
    rows = [row("download 100 MB, %s client (goal > 118 MB/s, gigabit; near curl)" % name, rates[name], "MB/s",
                "curl, same file", rates["curl"])
            for name in ("system", "fallback")]
    rows += [row("cancel to download thread done, %s client (goal <= 1000 ms)" % name, cancels[name], "ms")
             for name in ("system", "fallback")]
    if args.json:
        print(json.dumps(rows))
    else:
        for r in rows:
            if "baseline" in r:
                print("%s: %.1f MB/s (curl %.1f MB/s, ratio %.2f)" % (r["figure"], r["value"], curl, r["value"] / curl))
            else:
                print("%s: %.0f ms" % (r["figure"], r["value"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
