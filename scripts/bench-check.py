#!/usr/bin/env python3
"""Speed regression guard.

Runs each benchmark program named in the goals table on a short setting and
compares every figure with the reference it is measured against in the same
run. A ratio (figure time / reference time) more than FACTOR times the ratio
recorded in the table fails the check, as does a benchmark that is missing,
skipped or errors. Only ratios are compared, never absolute times, so the
check holds on machines of any speed.

Each program runs its figures and references in ROUNDS rounds, interleaved
in a random order (a round of the figure, then of a reference, then of the
figure again ...), and a figure's time is the median of its rounds: a burst
of other work on the machine lands on both sides alike, and one slow round
moves nothing. A figure over its limit is measured again, in fresh processes,
up to ATTEMPTS times in all, and fails only when it stays over its limit in
every attempt; a real slow-down fails every attempt. The machine's load is
printed beside each program, so a failure on a busy machine says so.

Usage: bench-check.py <build folder> <goals table> [--factor F] [--only PROGRAM]
                      [--rounds N] [--attempts N]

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
import statistics
import subprocess
import sys
import tempfile
import time

# Seconds each benchmark runs at least, per round.
MIN_TIME = "0.05"
# Rounds per program run, interleaved at random; the median round is taken.
ROUNDS = 5
# Runs of a figure over its limit, the first included; it fails only when
# every one is over.
ATTEMPTS = 3
# A program that runs longer than this fails the check.
PROGRAM_TIMEOUT = 300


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


def load_text():
    try:
        one, five, _ = os.getloadavg()
    except OSError:
        return "load unknown"
    return f"load {one:.1f}/{five:.1f} on {os.cpu_count()} cores"


def run_program(exe, names, rounds):
    """The median time of each named benchmark on each clock, and errors by name."""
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
            f"--benchmark_repetitions={rounds}",
            "--benchmark_enable_random_interleaving=true",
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
    samples, errors = {}, {}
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
            samples.setdefault((name, clock), []).append(float(run[f"{clock}_time"]) * scale)
    for n in names:
        if (n, "real") not in samples and n not in errors:
            errors[n] = f"not run (exit {done.returncode}) {done.stderr.strip()[-300:]}"
    return {key: statistics.median(times) for key, times in samples.items()}, errors


def ratio_of(times, figure, reference, clock):
    mine, theirs = times[(figure, clock)], times[(reference, clock)]
    return mine / theirs if theirs > 0 else float("inf")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("goals")
    parser.add_argument("--factor", type=float, default=2.0)
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--rounds", type=int, default=ROUNDS)
    parser.add_argument("--attempts", type=int, default=ATTEMPTS)
    args = parser.parse_args()

    goals = read_goals(args.goals)
    failures = []
    began = time.monotonic()
    print(f"speed check: median of {args.rounds} interleaved rounds, a figure over its limit measured up to "
          f"{args.attempts} times; {load_text()}")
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
        times, errors = run_program(exe, names, args.rounds)
        # Ratios of every attempt, per row; rows whose figures are missing
        # fail at once.
        ratios = {}
        for row in rows:
            figure, reference, _, clock = row
            if (figure, clock) in times and (reference, clock) in times:
                ratios[row] = [ratio_of(times, figure, reference, clock)]
        for _ in range(1, args.attempts):
            over = [row for row, seen in ratios.items() if min(seen) > row[2] * args.factor]
            if not over:
                break
            again, _ = run_program(exe, {n for row in over for n in row[:2]}, args.rounds)
            for row in over:
                figure, reference, _, clock = row
                if (figure, clock) in again and (reference, clock) in again:
                    ratios[row].append(ratio_of(again, figure, reference, clock))
        took = time.monotonic() - started
        for row in rows:
            figure, reference, recorded, clock = row
            limit = recorded * args.factor
            if row not in ratios:
                for n in (figure, reference):
                    if (n, clock) not in times:
                        failures.append(f"{program} {n}: {errors.get(n, 'no figure')}")
                print(f"{program:<28} {figure:<44} {'--':>8} {recorded:>9.3g} {limit:>8.3g}  FAILED")
                continue
            seen = ratios[row]
            best = min(seen)
            verdict = "ok" if best <= limit else "FAILED"
            tries = "" if len(seen) == 1 else "; attempts " + ", ".join(f"{r:.3g}" for r in seen)
            print(f"{program:<28} {figure:<44} {seen[-1] if best > limit else best:>8.3g} {recorded:>9.3g} "
                  f"{limit:>8.3g}  {verdict}  (vs {reference}, {clock}{tries}; {took:.0f} s, {load_text()})")
            if best > limit:
                failures.append(f"{program} {figure}: {', '.join(f'{r:.3g}' for r in seen)}x {reference} in "
                                f"{len(seen)} attempts, each more than {args.factor:g} times the recorded "
                                f"{recorded:.3g}x ({load_text()})")
        sys.stdout.flush()
    print(f"\n{time.monotonic() - began:.0f} s, {load_text()}")
    if failures:
        print("\nSPEED REGRESSION CHECK FAILED:", file=sys.stderr)
        for failure in failures:
            print(f"  {failure}", file=sys.stderr)
        return 1
    print("Every figure within its goal.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
