#!/usr/bin/env bash
# Prints the seconds of one full cold build of the game, its tools and its
# tests (the release configuration `make test` builds) on a few cores: once
# with the build measures (sources compiled in batches, lld) and once without
# them, in the same run, with the compiler cache off for both.
# Usage: build-time.sh [cores, default 0,1] [work folder, default a new one in /tmp]
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
cores="${1:-0,1}"
work="${2:-$(mktemp -d /tmp/korvu-build-time.XXXXXX)}"
jobs=$(taskset -c "$cores" nproc)
mkdir -p "$work"

build_once() { # <name> <cmake options...>
  local name="$1" dir="$work/$1"
  shift
  rm -rf "$dir"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVU_BUILD_BENCH=OFF "$@" > "$dir.configure.log"
  local start end
  start=$(date +%s.%N)
  CCACHE_DISABLE=1 taskset -c "$cores" cmake --build "$dir" -j "$jobs" > "$dir.build.log"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

echo "cold build on cores $cores ($jobs jobs), load before: $(cut -d' ' -f1-3 /proc/loadavg)"
with=$(build_once measures -DKORVU_UNITY=ON -DKORVU_LLD=ON)
printf "%-40s %8.0f s\n" "with batches and lld" "$with"
without=$(build_once plain -DKORVU_UNITY=OFF -DKORVU_LLD=OFF)
printf "%-40s %8.0f s\n" "one object per source, default linker" "$without"
printf "%-40s %8.2fx\n" "plain / with measures" "$(awk -v a="$without" -v b="$with" 'BEGIN { print a / b }')"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
