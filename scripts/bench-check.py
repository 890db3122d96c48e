#!/usr/bin/env python3
"""Speed regression guard.

Runs each benchmark program named in the goals table on a short setting and
compares every figure with the reference it is measured against in the same
run; a figure over its limit is measured once more. A ratio (figure time / reference time) more than FACTOR times the ratio
recorded in the table fails the check, as does a benchmark that is missing,
skipped or errors. Only ratios are compared, never absolute times, so the
check holds on machines of any speed.

Usage: bench-check.py <build folder> <goals table> [--factor F] [--only PROGRAM]

Table lines: <program> <figure> <reference> <recorded ratio> [cpu|real]; '#'
starts a comment. Figure and reference are benchmark names as the program
prints them (with their arguments, e.g. BM_StepManager/400). The times compared
are the calling thread's processor time (cpu, the default: least disturbed by
other work on the machine) or the wall-clock time (real: for work done on other
threads or in other processes, as the software GL driver's, or waiting on
files).
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

# Seconds each benchmark runs at least, per repetition; the best of the
# repetitions is taken, which damps the noise of a busy machine.
MIN_TIME = "0.1"
REPETITIONS = 2
# A program that runs longer than this fails the check.
PROGRAM_TIMEOUT = 240


def read_goals(path):
    goals = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) not in (4, 5) or (len(fields) == 5 and fields[4] not in ("cpu", "real")):
                sys.exit(f"{path}:{number}: expected <program> <figure> <reference> <ratio> [cpu|real]")
            program, figure, reference, ratio = fields[:4]
            clock = fields[4] if len(fields) == 5 else "cpu"
            try:
                recorded = float(ratio)
            except ValueError:
                sys.exit(f"{path}:{number}: ratio '{ratio}' is not a number")
            if recorded <= 0:
                sys.exit(f"{path}:{number}: ratio must be positive")
            goals.setdefault(program, []).append((figure, reference, recorded, clock))
    return goals


def run_program(exe, names):
    """The best time of each named benchmark on each clock, and errors by name."""
    pattern = "^(" + "|".join(re.escape(n) for n in sorted(names)) + ")$"
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "report.json")
        cmd = [
            exe,
            f"--benchmark_filter={pattern}",
            f"--benchmark_min_time={MIN_TIME}",
            f"--benchmark_repetitions={REPETITIONS}",
            f"--benchmark_out={out}",
            "--benchmark_out_format=json",
        ]
        try:
            done = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=PROGRAM_TIMEOUT,
                                  cwd=os.path.dirname(exe))
        except subprocess.TimeoutExpired:
            return {}, {n: f"timed out after {PROGRAM_TIMEOUT} s" for n in names}
        try:
            with open(out, encoding="utf-8") as report_file:
                report = json.load(report_file)
        except (OSError, json.JSONDecodeError) as error:
            why = f"no readable report ({error}); exit {done.returncode}; {done.stderr.strip()[-300:]}"
            return {}, {n: why for n in names}
    best, errors = {}, {}
    for run in report.get("benchmarks", []):
        if run.get("run_type") == "aggregate":
            continue
        name = run.get("run_name") or run.get("name")
        if run.get("error_occurred"):
            errors[name] = run.get("error_message", "error")
            continue
        # Times in the run's own unit; both sides of a ratio are converted.
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
        for clock in ("cpu", "real"):
            seconds = float(run[f"{clock}_time"]) * scale
            key = (name, clock)
            if key not in best or seconds < best[key]:
                best[key] = seconds
    for n in names:
        if (n, "real") not in best and n not in errors:
            errors[n] = f"not run (exit {done.returncode}) {done.stderr.strip()[-300:]}"
    return best, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("goals")
    parser.add_argument("--factor", type=float, default=2.0)
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()

    goals = read_goals(args.goals)
    failures = []
    began = time.monotonic()
    print(f"{'program':<28} {'figure':<44} {'ratio':>8} {'recorded':>9} {'limit':>8}")
    for program, rows in goals.items():
        if args.only and program not in args.only:
            continue
        exe = os.path.abspath(os.path.join(args.build, "bench", program))
        if not os.access(exe, os.X_OK):
            failures.append(f"{program}: not built in {args.build}/bench (configure with -DKORVU_BUILD_BENCH=ON)")
            continue
        names = {n for figure, reference, _, _ in rows for n in (figure, reference)}
        started = time.monotonic()
        best, errors = run_program(exe, names)
        # A figure over its limit is measured once more (with its reference)
        # and the better time of each kept: a burst of other work on the
        # machine then fails nothing, a real slow-down still fails.
        slow = {n for figure, reference, recorded, clock in rows
                if (figure, clock) in best and (reference, clock) in best
                and best[(figure, clock)] > recorded * args.factor * best[(reference, clock)]
                for n in (figure, reference)}
        if slow:
            again, _ = run_program(exe, slow)
            for key, seconds in again.items():
                if key not in best or seconds < best[key]:
                    best[key] = seconds
        took = time.monotonic() - started
        for figure, reference, recorded, clock in rows:
            limit = recorded * args.factor
            missing = [n for n in (figure, reference) if (n, clock) not in best]
            if missing:
                for n in missing:
                    failures.append(f"{program} {n}: {errors.get(n, 'no figure')}")
                print(f"{program:<28} {figure:<44} {'--':>8} {recorded:>9.3g} {limit:>8.3g}  FAILED")
                continue
            mine, theirs = best[(figure, clock)], best[(reference, clock)]
            ratio = mine / theirs if theirs > 0 else float("inf")
            verdict = "ok" if ratio <= limit else "FAILED"
            print(f"{program:<28} {figure:<44} {ratio:>8.3g} {recorded:>9.3g} {limit:>8.3g}  {verdict}"
                  f"  (vs {reference}, {clock}; {took:.0f} s)")
            if ratio > limit:
                failures.append(f"{program} {figure}: {ratio:.3g}x {reference}, more than {args.factor:g} times "
                                f"the recorded {recorded:.3g}x")
        sys.stdout.flush()
    print(f"\n{time.monotonic() - began:.0f} s")
    if failures:
        print("\nSPEED REGRESSION CHECK FAILED:", file=sys.stderr)
        for failure in failures:
            print(f"  {failure}", file=sys.stderr)
        return 1
    print("Every figure within its goal.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
