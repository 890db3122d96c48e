#!/usr/bin/env python3
"""Tests of the sanitizer build's test runner (scripts/run-sanitized.sh)
against a scripted program: a second run only when the leak checker itself
crashed after every case passed; a failed case or a report fails at once."""

import os
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUNNER = os.path.join(HERE, "..", "..", "scripts", "run-sanitized.sh")

# What a gtest program prints when every case passed, and when one of them
# failed: beside a failure gtest says how many passed too.
PASSED = """[==========] Running 3 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 3 tests from TrackLoad
[ RUN      ] TrackLoad.ReadsTheScene
[       OK ] TrackLoad.ReadsTheScene (0 ms)
[ RUN      ] TrackLoad.NamesAMissingFile
[       OK ] TrackLoad.NamesAMissingFile (0 ms)
[ RUN      ] TrackLoad.RefusesATruncatedFile
[       OK ] TrackLoad.RefusesATruncatedFile (0 ms)
[----------] 3 tests from TrackLoad (0 ms total)

[----------] Global test environment tear-down
[==========] 3 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 3 tests.
"""
FAILED = """[==========] Running 3 tests from 1 test suite.
[----------] Global test environment set-up.
[----------] 3 tests from TrackLoad
[ RUN      ] TrackLoad.ReadsTheScene
[       OK ] TrackLoad.ReadsTheScene (0 ms)
[ RUN      ] TrackLoad.NamesAMissingFile
TrackLoadTest.cpp:4: Failure
Expected equality of these values:
  2
  1 + 2
    Which is: 3
[  FAILED  ] TrackLoad.NamesAMissingFile (0 ms)
[ RUN      ] TrackLoad.RefusesATruncatedFile
[       OK ] TrackLoad.RefusesATruncatedFile (0 ms)
[----------] 3 tests from TrackLoad (0 ms total)

[----------] Global test environment tear-down
[==========] 3 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 2 tests.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] TrackLoad.NamesAMissingFile

 1 FAILED TEST
"""
TRACER = ("Tracer caught signal 11: addr=0x2390\n"
          "==1==LeakSanitizer has encountered a fatal error.\n")
LEAKS = "==1==ERROR: LeakSanitizer: detected memory leaks\n"

# A stand-in for a test program: its Nth run prints the Nth text of the plan
# and exits with the Nth code.
FAKE = r'''#!/usr/bin/env bash
here=$(dirname "$0")
n=$(( $(cat "$here/runs" 2>/dev/null || echo 0) + 1 ))
echo $n >"$here/runs"
cat "$here/out$n"
exit $(cat "$here/rc$n")
'''


class RunSanitizedTest(unittest.TestCase):
    def run_plan(self, plan):
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "program")
            with open(program, "w") as f:
                f.write(FAKE)
            os.chmod(program, stat.S_IRWXU)
            for n, (text, code) in enumerate(plan, 1):
                with open(os.path.join(folder, f"out{n}"), "w") as f:
                    f.write(text)
                with open(os.path.join(folder, f"rc{n}"), "w") as f:
                    f.write(str(code))
            result = subprocess.run(["bash", RUNNER, program], capture_output=True, text=True)
            with open(os.path.join(folder, "runs")) as f:
                runs = int(f.read())
            return result.returncode, runs, result.stdout

    def test_verdicts(self):
        cases = [
            # plan of runs, the runner's exit code, runs made
            ([(PASSED, 0)], 0, 1),
            ([(PASSED + TRACER, 1), (PASSED, 0)], 0, 2),
            ([(PASSED + TRACER, 1), (PASSED + TRACER, 1)], 1, 2),
            ([(FAILED + TRACER, 1), (PASSED, 0)], 1, 1),
            ([(PASSED + LEAKS + TRACER, 23), (PASSED, 0)], 23, 1),
            ([(PASSED + LEAKS, 23), (PASSED, 0)], 23, 1),
            ([(FAILED, 1), (PASSED, 0)], 1, 1),
        ]
        for plan, code, runs in cases:
            with self.subTest(plan=plan):
                got_code, got_runs, out = self.run_plan(plan)
                self.assertEqual((got_code, got_runs), (code, runs), out)
                self.assertIn(plan[0][0].splitlines()[0], out, "the program's output is passed on")


if __name__ == "__main__":
    unittest.main()
