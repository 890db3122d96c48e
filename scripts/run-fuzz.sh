#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time from its seeds, a few
# targets at once, and fails if any of them reports a crash, leak, hang or
# sanitizer finding. Usage: run-fuzz.sh <fuzz build> <seconds> [parallel runs]
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="$2"
jobs="${3:-2}"

run_one() {
  local target="$1" name corpus seeds
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus" "$build/crashes/$name"
  seeds="$build/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$name/" "$corpus" $seeds > "$build/$name.log" 2>&1; then
    echo "== $name: ${seconds}s, $(grep -oE 'number_of_executed_units: *[0-9]+' "$build/$name.log" |
      grep -oE '[0-9]+$' || echo '?') runs"
  else
    echo "== $name FAILED:"
    tail -n 60 "$build/$name.log"
    return 1
  fi
}

rm -rf "$build/failed" && mkdir -p "$build/failed"
for target in "$build"/fuzz/Fuzz*; do
  [ -x "$target" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  (run_one "$target" || touch "$build/failed/$(basename "$target")") &
done
wait
if [ -n "$(ls -A "$build/failed")" ]; then
  echo "fuzz targets with findings: $(ls "$build/failed" | tr '\n' ' ')"
  exit 1
fi
