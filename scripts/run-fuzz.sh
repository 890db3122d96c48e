#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time from its seeds and
# fails on the first crash, leak or sanitizer report.
set -euo pipefail
build="$1"
seconds="$2"
status=0
for target in "$build"/fuzz/Fuzz*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/crashes/$name"
  seeds="$build/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "== $name: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$name/" "$corpus" $seeds > "$build/$name.log" 2>&1; then
    echo "$name failed:"
    tail -n 60 "$build/$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units" "$build/$name.log" || true
  fi
done
exit $status
