#!/usr/bin/env bash
# Runs a test program of the sanitizer build, and once more when the leak
# checker itself crashed at the program's exit after every case had passed
# ("LeakSanitizer has encountered a fatal error": its tracer thread, seen on
# a busy machine). A failed case, a leak or any other report fails at once.
#   run-sanitized.sh PROGRAM [ARGUMENTS...]
set -u
out=$(mktemp "${TMPDIR:-/tmp}/run-sanitized-XXXXXX")
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] && exit 0
  if [ "$attempt" -eq 1 ] &&
    grep -q 'LeakSanitizer has encountered a fatal error' "$out" &&
    grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out" &&
    ! grep -qE 'ERROR: (Leak|Address|UndefinedBehavior)Sanitizer|runtime error:' "$out"; then
    echo "run-sanitized: the leak checker crashed after every case had passed; running $1 once more"
    continue
  fi
  exit "$rc"
done
