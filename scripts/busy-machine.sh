#!/usr/bin/env bash
# Makes the machine busy, to show the tests do not depend on its speed:
#   busy-machine.sh start [N]   starts N busy loops (default: one per core
#                               this shell may run on) and records their ids
#   busy-machine.sh stop        ends the loops it started (and only those)
# Run under taskset to keep the loops and the tests on the same cores, e.g.
#   taskset -c 0,1 scripts/busy-machine.sh start
#   taskset -c 0,1 make test JOBS=2
#   scripts/busy-machine.sh stop
set -euo pipefail
pids_file="${KORVU_BUSY_PIDS:-/tmp/korvu-busy-machine.$(id -u).pids}"
case "${1:-}" in
start)
  count="${2:-$(nproc)}"
  for _ in $(seq "$count"); do
    bash -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
    echo $! >>"$pids_file"
  done
  echo "started $count busy loops (ids in $pids_file)"
  ;;
stop)
  [ -f "$pids_file" ] || { echo "no busy loops recorded"; exit 0; }
  while read -r pid; do
    kill "$pid" 2>/dev/null || true
  done <"$pids_file"
  rm -f "$pids_file"
  echo "stopped the busy loops"
  ;;
*)
  echo "usage: $0 start [N] | stop" >&2
  exit 2
  ;;
esac
