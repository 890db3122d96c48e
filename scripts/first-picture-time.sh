#!/usr/bin/env bash
# Prints how long `make run` takes on a fresh clone until the race's first
# picture: a clone of this checkout's HEAD in a new folder, `make data` (what
# `make run` builds) with the compiler cache off on a few cores, then the
# game started as `make run` starts it, in a real X window on a private Xvfb
# display, until it has taken the race's first frame.
# Usage: first-picture-time.sh [cores, default 0,1] [work folder, default a new one in /tmp]
set -euo pipefail
cd "$(dirname "$0")/.."
cores="${1:-0,1}"
work="${2:-$(mktemp -d /tmp/korvu-first-picture.XXXXXX)}"
jobs=$(taskset -c "$cores" nproc)
mkdir -p "$work"
rm -rf "$work/clone"
git clone -q . "$work/clone"
echo "fresh clone of $(git rev-parse --short HEAD) on cores $cores ($jobs jobs), load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s.%N)
CCACHE_DISABLE=1 taskset -c "$cores" make -C "$work/clone" data JOBS="$jobs" >"$work/make.log" 2>&1 ||
  { echo "make data failed (log: $work/make.log)" >&2; exit 1; }
built=$(date +%s.%N)
demo="$work/clone/build/demo"
# run-game.sh gives the game its own settings folders below the demo folder's
# home/ and a private X display; the capture of the first race frame ends it.
taskset -c "$cores" bash tests/main/run-game.sh x11 "$demo" "$work/clone/build/korvu04" "$work/game.log" \
  --screenshot "$work/first.png" --screenshot-after 0 ||
  { echo "the game did not show its first picture (log: $work/game.log)" >&2; exit 1; }
shown=$(date +%s.%N)
[ -s "$work/first.png" ] || { echo "no picture written (log: $work/game.log)" >&2; exit 1; }
awk -v a="$start" -v b="$built" -v c="$shown" 'BEGIN {
  printf "%-40s %8.0f s\n", "make data (game, content maker, data)", b - a
  printf "%-40s %8.0f s\n", "game start to the race'"'"'s first picture", c - b
  printf "%-40s %8.0f s (%.1f min)\n", "make run to the first picture", c - a, (c - a) / 60 }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); picture: $work/first.png"
