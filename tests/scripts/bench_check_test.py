#!/usr/bin/env python3
"""Tests of the speed regression guard (scripts/bench-check.py) on a small
benchmark program built here: its figure does the same work as its reference,
and a scratch copy of it gives the figure's loop an extra pass. The guard must
pass the program as recorded, fail the copy made twice as costly, leave a
benchmark's set-up out of its count, fail a figure that is missing or errors,
count the same instructions whether the machine is quiet or busy, and only
time a row that does not gate."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "bench-check.py")

SOURCE = r'''
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>

static std::uint64_t Pass(const std::vector<std::uint32_t>& v, std::uint64_t seed)
{
    for (std::uint32_t x : v)
        seed = seed * 31 + x;
    return seed;
}

static std::vector<std::uint32_t> Items()
{
    std::vector<std::uint32_t> v(20000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint32_t>(i * 2654435761u);
    return v;
}

static void BM_Figure(benchmark::State& state)
{
    const std::vector<std::uint32_t> v = Items();
    std::uint64_t seed = 1;
    for (auto _ : state) {
        seed = Pass(v, seed);
#ifdef EXTRA_PASS
        seed = Pass(v, seed);
#endif
        benchmark::DoNotOptimize(seed);
    }
}
BENCHMARK(BM_Figure);

// The same loop after a set-up ten times as costly, run three times as its
// own repetitions: neither may move its count per iteration.
static void BM_Reference(benchmark::State& state)
{
    const std::vector<std::uint32_t> v = Items();
    std::uint64_t seed = 1;
    for (int i = 0; i < 10; ++i)
        seed = Pass(v, seed);
    for (auto _ : state) {
        seed = Pass(v, seed);
        benchmark::DoNotOptimize(seed);
    }
}
BENCHMARK(BM_Reference)->Repetitions(3);

static void BM_Fails(benchmark::State& state)
{
    state.SkipWithError("no device");
}
BENCHMARK(BM_Fails);

BENCHMARK_MAIN();
'''


def build(folder, name, *flags):
    """Builds the benchmark program as <folder>/bench/<name>."""
    os.makedirs(os.path.join(folder, "bench"), exist_ok=True)
    source = os.path.join(folder, name + ".cpp")
    with open(source, "w", encoding="utf-8") as f:
        f.write(SOURCE)
    exe = os.path.join(folder, "bench", name)
    subprocess.run(["g++", "-O2", "-std=c++20", *flags, source, "-o", exe, "-lbenchmark", "-lpthread"],
                   check=True)
    return exe


class BenchCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("valgrind"):
            raise unittest.SkipTest("valgrind is not installed (make deps installs it)")
        cls.folder = tempfile.mkdtemp()
        build(cls.folder, "bench_Fake")
        # The scratch copy: the figure's loop makes two passes.
        build(cls.folder, "bench_Slower", "-DEXTRA_PASS")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def check(self, rows, *extra):
        goals = os.path.join(self.folder, "goals.txt")
        with open(goals, "w", encoding="utf-8") as f:
            f.write("# program figure reference ratio\n")
            f.write("".join(row + "\n" for row in rows))
        report = os.path.join(self.folder, "report.json")
        done = subprocess.run([sys.executable, CHECK, self.folder, goals, "--json", report, *extra],
                              capture_output=True, text=True)
        table = []
        if os.path.exists(report):
            with open(report, encoding="utf-8") as f:
                table = json.load(f)
            os.remove(report)
        return done.returncode, done.stdout + done.stderr, table

    def test_verdicts(self):
        # (what, goals row, passes)
        cases = [
            ("as recorded", "bench_Fake BM_Figure BM_Reference/repeats:3 1.0", True),
            ("an extra pass in the figure's loop", "bench_Slower BM_Figure BM_Reference/repeats:3 1.0", False),
            ("the extra pass on a row that is timed only", "bench_Slower BM_Figure BM_Reference/repeats:3 1.0 ungated", True),
            ("a figure that errors", "bench_Fake BM_Fails BM_Reference/repeats:3 1.0", False),
            ("a figure the program lacks", "bench_Fake BM_Missing BM_Reference/repeats:3 1.0", False),
            ("a program not built", "bench_Absent BM_Figure BM_Reference/repeats:3 1.0", False),
        ]
        for what, row, passes in cases:
            with self.subTest(what):
                code, text, _ = self.check([row])
                self.assertEqual(code == 0, passes, text)
                if not passes:
                    self.assertIn("FAILED", text)

    def test_counts_the_loop_alone(self):
        code, text, table = self.check(["bench_Fake BM_Figure BM_Reference/repeats:3 1.0",
                                        "bench_Slower BM_Figure BM_Reference/repeats:3 1.0"], "--no-times",
                                       "--factor", "3")
        self.assertEqual(code, 0, text)
        same, doubled = table[0]["ratio"], table[1]["ratio"]
        # The reference's ten passes of set-up and its repetitions are left out.
        self.assertAlmostEqual(same, 1.0, delta=0.02, msg=text)
        self.assertAlmostEqual(doubled, 2.0, delta=0.05, msg=text)

    def test_counts_agree_on_a_busy_machine(self):
        row = ["bench_Fake BM_Figure BM_Reference/repeats:3 1.0"]
        _, text, quiet = self.check(row, "--no-times")
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                for _ in range(2 * (os.cpu_count() or 1))]
        try:
            _, busy_text, loaded = self.check(row, "--no-times")
        finally:
            for loop in busy:
                loop.kill()
                loop.wait()
        self.assertTrue(quiet and loaded, text + busy_text)
        for key in ("figure_ir", "reference_ir", "ratio"):
            self.assertAlmostEqual(loaded[0][key] / quiet[0][key], 1.0, delta=0.01, msg=key)


if __name__ == "__main__":
    unittest.main()
