#!/usr/bin/env python3
"""Runs every benchmark of a native and a win64 Release tree (scripts/bench builds them) and
prints one table: each figure beside the baseline measured in the same run, and their ratio.

Google Benchmark programs are read through --benchmark_format=json and paired by name
(BASELINES); the plain-clock programs and the timing scripts print their own rows with --json:
[{"figure", "value", "unit", "baseline"?, "baseline_value"?}]. A plain-clock program that runs
both natively and under Wine has its native figure as the baseline of its Wine figure.

usage: bench/run_all.py --native <tree> --win64 <tree> [--shipped <i686 MinSizeRel tree>]
Exits 1 when a benchmark failed to run (the table shows what did run).
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Google Benchmark programs of the native tree.
GBENCH = ["draftprinter/bench_formatter", "engine/bench_engine", "pkwlib/bench_pkwlib"]
# Plain-clock programs built in both trees.
PLAIN = ["engine/bench_engine_store_rate", "engine_script/bench_engine_script_rate", "forms/bench_forms_load_rate"]
# Plain-clock programs of the Windows tree only.
WINE_ONLY = ["pkwlib/bench_pkwlib_extract_rate"]
# Benchmark family -> (its baseline's family, the baseline's name in the table).
BASELINES = {
    "BM_HashTablePut": ("BM_UnorderedMapPut", "std::unordered_map put"),
    "BM_HashTableGet": ("BM_UnorderedMapGet", "std::unordered_map get"),
    "BM_ExtractLarge": ("BM_RawInflate", "raw inflate"),
}
# Benchmark family -> (its baseline: the same benchmark with this first argument, the name in the
# table): a long line of tags beside a line of plain text of the same length.
ARGUMENT_BASELINES = {"BM_LayOutLongLine": ("0", "untagged text line")}
# Goals beside their figures: the first goal whose key the figure's name holds.
GOALS = [
    ("formatter: LayOutReceipt", "goal >= 5 M lines/s"),
    ("formatter: LayOutLongLine", "goal: near the untagged line"),
]
# Kept short: a few minutes in all once the trees are built.
MIN_TIME = "0.2"
RUNS = {"startup": 10, "install": 5, "latency": 10, "download": 3}
IDLE_SECONDS = 10

TIME_UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


class Failed(Exception):
    pass


def run(what, args, timeout):
    """stdout of a command, which must end with 0 within the timeout."""
    print("bench: %s" % what, file=sys.stderr, flush=True)
    # Output into files: Wine's helper processes inherit the handles and would keep pipes open.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        try:
            code = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=timeout,
                                  cwd=ROOT).returncode
        except subprocess.TimeoutExpired:
            code = "timeout after %d s" % timeout
        except OSError as e:
            raise Failed("%s: could not start (%s)" % (what, e))
        out.seek(0)
        err.seek(0)
        text = out.read().decode("utf-8", "replace")
        if code != 0:
            tail = err.read().decode("utf-8", "replace").strip().splitlines()[-15:]
            raise Failed("".join(["%s: exit %s" % (what, code)] + ["\n    " + line for line in tail]))
        return text


def rows_of(what, args, timeout):
    text = run(what, args, timeout)
    try:
        return json.loads(text[text.index("["):])
    except ValueError as e:
        raise Failed("%s: no figures in its output (%s)" % (what, e))


def gbench_rows(exe):
    """Rows of one Google Benchmark program: a rate where it reports one, else the time."""
    text = run(os.path.basename(exe), [exe, "--benchmark_format=json", "--benchmark_min_time=" + MIN_TIME], 600)
    try:
        results = [b for b in json.loads(text)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    except (ValueError, KeyError) as e:
        raise Failed("%s: unreadable output (%s)" % (exe, e))
    bad = [b["name"] for b in results if b.get("error_occurred")]
    if bad:
        raise Failed("%s: %s failed" % (exe, ", ".join(bad)))
    measured = {}
    for b in results:
        if "bytes_per_second" in b:
            measured[b["name"]] = (b["bytes_per_second"] / 1048576, "MB/s")
        elif "items_per_second" in b:
            measured[b["name"]] = (b["items_per_second"] / 1e6, "M items/s")
        elif "lines" in b:  # the formatter's rate counter
            measured[b["name"]] = (b["lines"] / 1e6, "M lines/s")
        else:
            measured[b["name"]] = (b["real_time"] * TIME_UNITS[b["time_unit"]], "ms")
    baseline_families = {family for family, _ in BASELINES.values()}
    rows = []
    for name, (value, unit) in measured.items():
        family, _, rest = name.partition("/")
        if family in baseline_families:
            continue
        program = os.path.basename(exe).replace("bench_", "", 1)
        row = dict(figure="%s: %s" % (program, name[3:] if name.startswith("BM_") else name), value=value, unit=unit)
        if family in BASELINES:
            base_family, label = BASELINES[family]
            base = base_family + name[len(family):]
            if base not in measured:
                raise Failed("%s: baseline %s of %s did not run" % (exe, base, name))
            row.update(baseline=label + name[len(family):], baseline_value=measured[base][0])
        elif family in ARGUMENT_BASELINES:
            first, label = ARGUMENT_BASELINES[family]
            args = rest.split("/")
            base = "/".join([family, first] + args[1:])
            if args[0] != first and base in measured:
                row.update(baseline="%s/%s" % (label, "/".join(args[1:])), baseline_value=measured[base][0])
        rows.append(row)
    return rows


def with_goals(rows):
    """Each figure with its goal, where it has one, beside its name."""
    for r in rows:
        goal = next((g for key, g in GOALS if key in r["figure"]), None)
        if goal and "goal" not in r["figure"]:
            r["figure"] += " (%s)" % goal
    return rows


def number(v):
    if v == 0:
        return "0"
    if abs(v) >= 100:
        return "%.0f" % v
    if abs(v) >= 10:
        return "%.1f" % v
    return "%.2f" % v


def shown(value, unit, least=None):
    """A figure as the table shows it: with the least of its runs where it has several."""
    text = "%s %s" % (number(value), unit)
    return text if least is None else "%s (min %s)" % (text, number(least))


def print_table(rows):
    table = [("figure", "value (min)", "baseline", "baseline value (min)", "ratio")]
    for r in rows:
        unit = r["unit"]
        if "baseline" in r:
            ratio = r.get("ratio") or (r["value"] / r["baseline_value"] if r["baseline_value"] else None)
            ratio = "%.2f" % ratio if ratio else "-"
            table.append((r["figure"], shown(r["value"], unit, r.get("min")), r["baseline"],
                          shown(r["baseline_value"], unit, r.get("baseline_min")), ratio))
        else:
            table.append((r["figure"], shown(r["value"], unit, r.get("min")), "-", "-", "-"))
    widths = [max(len(row[i]) for row in table) for i in range(5)]
    right = (False, True, False, True, True)
    for n, row in enumerate(table):
        print("  ".join(c.rjust(w) if r else c.ljust(w) for c, w, r in zip(row, widths, right)).rstrip())
        if n == 0:
            print("  ".join("-" * w for w in widths))
    print("ratio = value / baseline value (medians; for rows timed in rounds beside their baseline, the median of"
          " the rounds' ratios): above 1 is faster for a rate (/s), slower for a time (ms).")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--native", required=True, help="native Release tree without sanitizers")
    ap.add_argument("--win64", required=True, help="x86_64 Windows Release tree with its wine prefix")
    ap.add_argument("--shipped", help="i686 MinSizeRel tree whose setup program's size is the first row")
    args = ap.parse_args()
    native, win = os.path.abspath(args.native), os.path.abspath(args.win64)
    wine_run = os.path.join(win, "wine-run")
    rows, failures = [], []

    def collect(step):
        try:
            rows.extend(step())
        except Failed as e:
            failures.append(str(e))

    if args.shipped:
        collect(lambda: rows_of("shipped size", [os.path.join(ROOT, "scripts", "shipped-size"),
                                                 os.path.abspath(args.shipped), "--json"], 60))
    for exe in GBENCH:
        collect(lambda: gbench_rows(os.path.join(native, "bench", exe)))

    for exe in PLAIN:
        name = os.path.basename(exe)

        def plain():
            here = rows_of(name, [os.path.join(native, "bench", exe), "--json"], 300)
            try:
                there = rows_of(name + ".exe under Wine",
                                [wine_run, os.path.join(win, "bench", exe + ".exe"), "--json"], 600)
            except Failed as e:
                failures.append(str(e))
                return here
            by_name = {r["figure"]: r for r in here}
            for r in there:
                if r["figure"] in by_name:
                    r.update(baseline="same program, native", baseline_value=by_name[r["figure"]]["value"])
                r["figure"] += " (Wine)"
            return here + there
        collect(plain)

    def wine_rows(rows_list):
        for r in rows_list:
            r["figure"] += " (Wine)"
        return rows_list

    for exe in WINE_ONLY:
        collect(lambda: wine_rows(rows_of(os.path.basename(exe) + ".exe under Wine",
                                          [wine_run, os.path.join(win, "bench", exe + ".exe"), "--json"], 600)))

    scripts = [("startup", "setup_exe/startup.py"), ("install", "setup_install/install.py"),
               ("latency", "e2e/latency.py"), ("download", "web/download.py")]
    for key, script in scripts:
        collect(lambda: wine_rows(rows_of(script, [sys.executable, os.path.join(ROOT, "bench", script), "--build",
                                                   win, "--runs", str(RUNS[key]), "--json"], 900)))
    collect(lambda: wine_rows(rows_of("e2e/idle_cpu.sh", [os.path.join(ROOT, "bench", "e2e", "idle_cpu.sh"),
                                                         "--build", win, "--json", str(IDLE_SECONDS)], 300)))

    print()
    print_table(with_goals(rows))
    for f in failures:
        print("FAILED: %s" % f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
