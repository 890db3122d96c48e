#!/usr/bin/env python3
"""Tests of the speed regression guard (scripts/bench-check.py) against a fake
benchmark program whose times are scripted: the guard must pass a figure that
is slow in one round or one attempt only, and fail a figure that is slow in
every attempt (a real slow-down) or missing."""

import json
import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "bench-check.py")

# A stand-in for a benchmark program: reads the filter and repetitions from its
# command line and writes a report whose times come from the plan file beside
# it: {name: [seconds of each round, ...]} taken in order across runs (a list
# shorter than the rounds asked for starts again from its first value).
FAKE = r'''#!/usr/bin/env python3
import json, os, re, sys
args = dict(a.split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
here = os.path.dirname(os.path.abspath(__file__))
plan = json.load(open(os.path.join(here, "plan.json")))
state_path = os.path.join(here, "state.json")
state = json.load(open(state_path)) if os.path.exists(state_path) else {}
pattern = re.compile(args["--benchmark_filter"])
rounds = int(args["--benchmark_repetitions"])
runs = []
for name, times in plan.items():
    if not pattern.match(name):
        continue
    for _ in range(rounds):
        used = state.get(name, 0)
        seconds = times[used % len(times)]
        state[name] = used + 1
        runs.append({"name": name, "run_name": name, "run_type": "iteration", "time_unit": "s",
                     "cpu_time": seconds, "real_time": seconds})
json.dump(state, open(state_path, "w"))
json.dump({"benchmarks": runs}, open(args["--benchmark_out"], "w"))
'''


class BenchCheckTest(unittest.TestCase):
    def run_check(self, plan, recorded=1.0, rounds=5, attempts=3):
        with tempfile.TemporaryDirectory() as build:
            os.makedirs(os.path.join(build, "bench"))
            exe = os.path.join(build, "bench", "bench_Fake")
            with open(exe, "w") as f:
                f.write(FAKE)
            os.chmod(exe, os.stat(exe).st_mode | stat.S_IEXEC)
            with open(os.path.join(build, "bench", "plan.json"), "w") as f:
                json.dump(plan, f)
            goals = os.path.join(build, "goals.txt")
            with open(goals, "w") as f:
                f.write(f"bench_Fake BM_Figure BM_Reference {recorded}\n")
            done = subprocess.run([sys.executable, CHECK, build, goals, "--rounds", str(rounds),
                                   "--attempts", str(attempts)], capture_output=True, text=True)
            return done.returncode, done.stdout + done.stderr

    def test_verdicts(self):
        # (what the table shows, figure's rounds, reference's rounds, passes)
        cases = [
            ("as recorded", [1.0], [1.0], True),
            ("one slow round of five", [1.0, 9.0, 1.0, 1.0, 1.0], [1.0], True),
            ("a slow first attempt, then as recorded", [3.0] * 5 + [1.0] * 10, [1.0], True),
            ("slow in every attempt (a real slow-down)", [3.0], [1.0], False),
            ("a reference slowed by a burst in two rounds", [1.0], [1.0, 0.2, 1.0, 0.2, 1.0], True),
            ("slow in most rounds of every attempt", [3.0, 3.0, 1.0, 3.0, 1.0], [1.0], False),
        ]
        for what, figure, reference, passes in cases:
            with self.subTest(what):
                code, text = self.run_check({"BM_Figure": figure, "BM_Reference": reference})
                self.assertEqual(code == 0, passes, text)

    def test_missing_figure_fails(self):
        code, text = self.run_check({"BM_Reference": [1.0]})
        self.assertNotEqual(code, 0)
        self.assertIn("BM_Figure", text)

    def test_says_the_load(self):
        code, text = self.run_check({"BM_Figure": [1.0], "BM_Reference": [1.0]})
        self.assertEqual(code, 0, text)
        self.assertIn("load ", text)


if __name__ == "__main__":
    unittest.main()
