#!/usr/bin/env python3
"""Speed regression guard, on counted instructions.

Each benchmark program named in the goals table runs once under valgrind's
callgrind, which counts the instructions every thread of the process executes.
A benchmark's count is taken over its timed loop alone: callgrind dumps its
counters when the loop starts (on leaving benchmark::State::StartKeepRunning)
and again when it ends (on entering FinishKeepRunning), so the set-up before
the loop and the tear-down after it are left out. Every benchmark runs one
warm-up call and then its measured calls (one, or the repetitions it sets),
each of a single iteration (or of the iterations its name fixes, as
BM_Race/iterations:3): the measured calls' mean count per iteration is the
figure. Under the count a benchmark may do fewer frames of the same work
(KORVU_BENCH_COUNT, bench/BenchCount.h), and the software GL driver draws on
the calling thread (LP_NUM_THREADS=0), so its work is counted in the loop that
asked for it. A figure's count divided by its
reference's count is compared with the ratio recorded in the table; more than
FACTOR times the recorded ratio fails the check, as does a benchmark that is
missing, skipped or errors. The counts of one binary do not move with the
processor's model, the core or the machine's load, so one run decides.

Times are measured too, in a short native run of each program, and printed
beside each row (the figure's processor time over its reference's) as
information only: they never fail the check.

Rows whose work is drawn by the software GL driver carry the word 'ungated':
its shader compiler and rasteriser are most of their figures and of their
references alike, and callgrind runs them some hundred times slower than the
processor, so these rows are timed and printed, never counted, and do not fail
the check (bench/goals.txt says why for each).

Usage: bench-check.py <build folder> <goals table> [--factor F] [--only PROGRAM]
                      [--jobs N] [--json FILE] [--no-times]

Table lines: <program> <figure> <reference> <recorded ratio> [ungated]; '#'
starts a comment. A gated row's ratio is one of instructions, an ungated
row's one of processor times. Figure and reference are benchmark names as the program
prints them (with their arguments, e.g. BM_StepManager/400).
"""

import argparse
import concurrent.futures
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import time

# Seconds a program may run under callgrind (about 50 times slower than
# natively) before it fails the check.
COUNT_TIMEOUT = 1500
# Seconds a program's native timing run may take; a timing run that fails only
# leaves its times out.
TIME_TIMEOUT = 300
# Minimum seconds per benchmark in the native timing run.
TIME_MIN_TIME = "0.02"

START = "benchmark::State::StartKeepRunning()"
# Processor seconds each program's count took, by program (all its runs).
CPU_SECONDS = {}
FINISH = "benchmark::State::FinishKeepRunning()"


def read_goals(path):
    goals = {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) not in (4, 5) or (len(fields) == 5 and fields[4] != "ungated"):
                sys.exit(f"{path}:{number}: expected <program> <figure> <reference> <ratio> [ungated]")
            program, figure, reference, ratio = fields[:4]
            try:
                recorded = float(ratio)
            except ValueError:
                sys.exit(f"{path}:{number}: ratio '{ratio}' is not a number")
            if recorded <= 0:
                sys.exit(f"{path}:{number}: ratio must be positive")
            goals.setdefault(program, []).append((figure, reference, recorded, len(fields) == 4))
    return goals


def load_text():
    try:
        one, five, _ = os.getloadavg()
    except OSError:
        return "load unknown"
    return f"load {one:.1f}/{five:.1f} on {os.cpu_count()} cores"


def bench_env(counting=False):
    env = dict(os.environ)
    if counting:
        # Fewer frames of the same work (bench/BenchCount.h), and the software
        # GL driver drawing on the calling thread, where its work is counted
        # in the loop that asked for it.
        env["KORVU_BENCH_COUNT"] = "1"
        env["LP_NUM_THREADS"] = "0"
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    return env


def name_filter(names):
    return "^(" + "|".join(re.escape(n) for n in sorted(names)) + ")$"


def read_report(path):
    """The report's runs in the order they ran: (name, iterations, error or None)."""
    with open(path, encoding="utf-8") as report_file:
        report = json.load(report_file)
    runs = []
    for run in report.get("benchmarks", []):
        if run.get("run_type") == "aggregate":
            continue
        name = run.get("run_name") or run.get("name")
        error = run.get("error_message", "error") if run.get("error_occurred") else None
        runs.append((name, int(run.get("iterations", 0)), error, run))
    return runs


def loop_dumps(folder):
    """Instructions of each timed loop, in the order the loops ran."""
    dumps = []
    for path in glob.glob(os.path.join(folder, "cg.*.*")):
        number = path.rsplit(".", 1)[1]
        if number.isdigit():
            dumps.append((int(number), path))
    counts = []
    for _, path in sorted(dumps):
        trigger, total = "", None
        with open(path, encoding="utf-8", errors="replace") as dump:
            for line in dump:
                if line.startswith("desc: Trigger:"):
                    trigger = line
                elif line.startswith("totals:") or (total is None and line.startswith("summary:")):
                    total = int(line.split()[1])
        if FINISH in trigger and total is not None:
            counts.append(total)
    return counts


class Done:
    def __init__(self, returncode, stderr, seconds):
        self.returncode, self.stderr, self.seconds = returncode, stderr, seconds


def run_with_usage(cmd, env, cwd, timeout, log):
    """Runs cmd with its output in log; its exit code, output and processor
    seconds (None when it ran past timeout)."""
    with open(log, "w+", encoding="utf-8", errors="replace") as out:
        child = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, env=env, cwd=cwd)
        deadline = time.monotonic() + timeout
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                child.kill()
                os.wait4(child.pid, 0)
                return None
            time.sleep(0.1)
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        return Done(child.returncode, out.read(), usage.ru_utime + usage.ru_stime)


def count_program(exe, names):
    """Instructions per iteration of each named benchmark, and errors by name."""
    env = bench_env(counting=True)
    preload = os.path.join(os.path.dirname(exe), "libbench_count_preload.so")
    if os.path.exists(preload):
        # Answers a library's start-up timer probe that callgrind cannot run
        # (bench/CountPreload.cpp).
        env["LD_PRELOAD"] = (preload + " " + env.get("LD_PRELOAD", "")).strip()
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "report.json")
        cmd = [
            "valgrind", "--tool=callgrind", "--quiet",
            f"--callgrind-out-file={os.path.join(folder, 'cg.%p')}",
            f"--dump-after={START}", f"--dump-before={FINISH}",
            "--dump-line=no",
            exe,
            f"--benchmark_filter={name_filter(names)}",
            # Every call one iteration (unless the benchmark fixes them), and
            # one warm-up call before it.
            "--benchmark_min_time=0",
            "--benchmark_min_warmup_time=0.000000001",
            "--benchmark_repetitions=1",
            f"--benchmark_out={out}",
            "--benchmark_out_format=json",
        ]
        done = run_with_usage(cmd, env, os.path.dirname(exe), COUNT_TIMEOUT, os.path.join(folder, "output"))
        if done is None:
            return {}, {n: f"not counted within {COUNT_TIMEOUT} s" for n in names}
        CPU_SECONDS[exe] = CPU_SECONDS.get(exe, 0.0) + done.seconds
        try:
            runs = read_report(out)
        except (OSError, json.JSONDecodeError) as error:
            why = f"no readable report ({error}); exit {done.returncode}; {done.stderr.strip()[-300:]}"
            return {}, {n: why for n in names}
        counts = loop_dumps(folder)
    # Each benchmark's runs follow one another (several when it sets its own
    # repetitions), its warm-up call's loop before them.
    groups = []
    for name, iterations, error, _ in runs:
        if groups and groups[-1][0] == name:
            groups[-1][1].append((iterations, error))
        else:
            groups.append((name, [(iterations, error)]))
    if len(groups) == 1 and len(counts) > 1 + len(groups[0][1]):
        # A benchmark alone that sets its own minimum time runs calls of more
        # iterations until that time is reached: the reported runs are the
        # last calls.
        counts = [0] + counts[-len(groups[0][1]):]
    if len(counts) != sum(1 + len(group) for _, group in groups):
        if len(names) > 1:
            # A benchmark that stopped before its loop leaves the loops out of
            # step with the runs: count each alone.
            merged, errors = {}, {}
            for name in sorted(names):
                one, why = count_program(exe, {name})
                merged.update(one)
                errors.update(why)
            return merged, errors
        name = next(iter(names))
        why = next((e for _, group in groups for _, e in group if e), None)
        return {}, {name: why or f"{len(counts)} timed loops for {len(runs)} runs"}
    result, errors, at = {}, {}, 0
    for name, group in groups:
        at += 1  # the warm-up call's loop
        per_iteration = []
        for iterations, error in group:
            if error:
                errors[name] = error
            elif iterations <= 0:
                errors[name] = "no iterations"
            else:
                per_iteration.append(counts[at] / iterations)
            at += 1
        if name not in errors and per_iteration:
            result[name] = sum(per_iteration) / len(per_iteration)
    for n in names:
        if n not in result and n not in errors:
            errors[n] = f"not run (exit {done.returncode}) {done.stderr.strip()[-300:]}"
    return result, errors


def time_program(exe, names):
    """Processor seconds per iteration of each named benchmark, natively."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "report.json")
        cmd = [exe, f"--benchmark_filter={name_filter(names)}", f"--benchmark_min_time={TIME_MIN_TIME}",
               f"--benchmark_out={out}", "--benchmark_out_format=json"]
        try:
            subprocess.run(cmd, capture_output=True, text=True, env=bench_env(), timeout=TIME_TIMEOUT,
                           cwd=os.path.dirname(exe))
            runs = read_report(out)
        except (OSError, subprocess.TimeoutExpired, json.JSONDecodeError):
            return {}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return {name: float(run["cpu_time"]) * scale[run.get("time_unit", "ns")]
            for name, _, error, run in runs if not error}


def measure(build, program, rows, with_times):
    exe = os.path.abspath(os.path.join(build, "bench", program))
    if not os.access(exe, os.X_OK):
        return None
    counted = {n for figure, reference, _, gated in rows if gated for n in (figure, reference)}
    timed = {n for figure, reference, _, gated in rows if with_times or not gated for n in (figure, reference)}
    started = time.monotonic()
    counts, errors = count_program(exe, counted) if counted else ({}, {})
    spent = CPU_SECONDS.pop(exe, 0.0)
    took = time.monotonic() - started
    times = time_program(exe, timed) if timed else {}
    for n in timed - counted:
        if n not in times:
            errors[n] = "not timed"
    return counts, errors, times, took, spent


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("goals")
    parser.add_argument("--factor", type=float, default=1.5)
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--json", help="write every row's counts and ratio to this file")
    parser.add_argument("--no-times", action="store_true", help="count only; no native timing runs")
    args = parser.parse_args()

    goals = read_goals(args.goals)
    programs = [p for p in goals if not args.only or p in args.only]
    failures, table = [], []
    total_spent = 0.0
    began = time.monotonic()
    print(f"speed check: instructions per iteration under callgrind, {args.jobs} programs at a time; "
          f"a ratio more than {args.factor:g} times its recorded one fails; {load_text()}")
    print(f"{'program':<30} {'figure':<44} {'ratio':>7} {'recorded':>8} {'limit':>7}  verdict   "
          f"{'figure Ir':>12} {'reference Ir':>12}  time ratio")
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {p: pool.submit(measure, args.build, p, goals[p], not args.no_times) for p in programs}
        for program in programs:
            measured = futures[program].result()
            if measured is None:
                failures.append(f"{program}: not built in {args.build}/bench "
                                "(configure with -DKORVU_BUILD_BENCH=ON)")
                continue
            counts, errors, times, took, spent = measured
            total_spent += spent
            for figure, reference, recorded, gated in goals[program]:
                limit = recorded * args.factor
                seconds = ""
                if figure in times and reference in times and times[reference] > 0:
                    seconds = f"{times[figure] / times[reference]:.3g}"
                if not gated:
                    # Timed only: the recorded ratio is one of processor times.
                    print(f"{program:<30} {figure:<44} {'':>7} {recorded:>8.3g} {'':>7}  {'timed':<8} "
                          f"{'':>12} {'':>12}  {seconds or '--':<6} (vs {reference}; not counted)")
                    table.append({"program": program, "figure": figure, "reference": reference,
                                  "recorded": recorded, "gated": False,
                                  "time_ratio": float(seconds) if seconds else None})
                    continue
                if figure not in counts or reference not in counts:
                    for n in (figure, reference):
                        if n not in counts:
                            failures.append(f"{program} {n}: {errors.get(n, 'no count')}")
                    print(f"{program:<30} {figure:<44} {'--':>7} {recorded:>8.3g} {limit:>7.3g}  FAILED")
                    continue
                ratio = counts[figure] / counts[reference] if counts[reference] > 0 else float("inf")
                over = ratio > limit
                verdict = "FAILED" if over else "ok"
                print(f"{program:<30} {figure:<44} {ratio:>7.3g} {recorded:>8.3g} {limit:>7.3g}  {verdict:<8} "
                      f"{counts[figure]:>12.0f} {counts[reference]:>12.0f}  {seconds:<6} "
                      f"(vs {reference}; {took:.0f} s, {spent:.0f} s of processor)")
                table.append({"program": program, "figure": figure, "reference": reference,
                              "figure_ir": counts[figure], "reference_ir": counts[reference], "ratio": ratio,
                              "recorded": recorded, "limit": limit, "gated": True,
                              "time_ratio": float(seconds) if seconds else None})
                if over:
                    failures.append(f"{program} {figure}: {ratio:.3g}x {reference} in instructions, more than "
                                    f"{args.factor:g} times the recorded {recorded:.3g}x")
            sys.stdout.flush()
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(table, out, indent=1)
    largest = max((row for row in table if row["gated"]), key=lambda row: row["ratio"] / row["limit"], default=None)
    print(f"\n{time.monotonic() - began:.0f} s, {total_spent:.0f} s of processor time under callgrind, {load_text()}")
    if largest:
        print(f"largest share of its limit: {largest['program']} {largest['figure']} "
              f"{100 * largest['ratio'] / largest['limit']:.0f}%")
    if failures:
        print("\nSPEED REGRESSION CHECK FAILED:", file=sys.stderr)
        for failure in failures:
            print(f"  {failure}", file=sys.stderr)
        return 1
    print("Every figure within its goal.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
