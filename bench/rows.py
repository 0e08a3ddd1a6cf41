"""The rows the timing scripts print for scripts/bench: a figure's median and min over its runs,
beside its baseline's, measured in the same rounds (each round runs the figure and its
baseline one after the other, so that a busy moment of the machine falls on both). The ratio
of a row is the median of the rounds' own ratios: a machine whose load drifts during the
rounds moves both sides of a round alike, and the medians of the two sides apart."""

import argparse
import contextlib
import os
import statistics
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def arguments(runs, description=None):
    """The timing scripts' command line: --build (the win64 tree, made absolute), --runs (runs by
    default) and --json."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "win64"))
    ap.add_argument("--runs", type=int, default=runs)
    ap.add_argument("--json", action="store_true", help="print the figures as JSON rows")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    return args


def row(figure, values, unit, baseline=None, baseline_values=None):
    """One table row from the runs' values (and the baseline's runs, round by round)."""
    r = dict(figure=figure, value=statistics.median(values), min=min(values), unit=unit)
    if baseline is not None:
        r.update(baseline=baseline, baseline_value=statistics.median(baseline_values),
                 baseline_min=min(baseline_values))
        if all(baseline_values):
            r.update(ratio=statistics.median(v / b for v, b in zip(values, baseline_values)))
    return r


def rounds(runs, steps, warm=1):
    """Runs every step (name -> function returning one value) once per round, after `warm`
    rounds that are not counted; the values by name. Every other round runs the steps in the
    reverse order, so that no step always comes first (after the machine's pause between
    rounds) or always follows the same one."""
    out = {name: [] for name in steps}
    for n in range(warm + runs):
        order = list(steps.items())
        for name, step in order if n % 2 == 0 else reversed(order):
            value = step()
            if n >= warm:
                out[name].append(value)
    return out


@contextlib.contextmanager
def desktop_kept(wine_run, env=None):
    """Wine's desktop process ends about a second after the last program using it; the next
    program that needs it (any that loads the common controls) starts it again and waits for
    it, which costs hundreds of milliseconds that Windows, whose desktop is always there, never
    spends. An idle program of Wine's own keeps it up while the rows are timed."""
    keeper = subprocess.Popen([wine_run, "notepad.exe"], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield
    finally:
        keeper.kill()
        keeper.wait()
