#!/usr/bin/env bash
# Keeps the house layout: (1) only src/platform/ (and its tests) include system
# or device headers; (2) a library includes only its own headers and those of
# libraries below it. Run by CTest; exits non-zero with the offending lines.
# Usage: check-layout.sh [source root]
set -uo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2

# Libraries, lowest first.
order=(platform foundation engine app physics level effects vehicle gamedata trackside ai race menu)

status=0

# System and device headers: POSIX and Linux, CPU features, threads, and the
# device libraries the platform layer wraps (qhull among them). Benchmarks are left out: they
# measure against reference libraries on purpose.
system_headers='#[[:space:]]*include[[:space:]]*[<"](unistd\.h|sys/|fcntl\.h|dirent\.h|cpuid\.h|x86intrin\.h|pthread\.h|signal\.h|dlfcn\.h|linux/|SDL|GL/|EGL/|AL/|libav|libsw|sndfile|Bullet|libqhull|qhull|bt[A-Z][A-Za-z]*\.h|LinearMath/)'
hits=$(grep -rnE "$system_headers" src tests --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' 2>/dev/null |
       grep -vE '^(src|tests)/platform/')
if [ -n "$hits" ]; then
  echo "System or device headers outside src/platform/:"
  echo "$hits"
  status=1
fi

# Upward includes: a file of library N (src/N/, tests/N/, bench/N/) may include
# "M/..." only for M at or below N.
dirs=()
for top in src tests bench; do
  for lib in "${order[@]}"; do
    [ -d "$top/$lib" ] && dirs+=("$top/$lib")
  done
done
if [ ${#dirs[@]} -gt 0 ]; then
  upward=$(grep -rnE '#[[:space:]]*include[[:space:]]*"[^/"]+/' "${dirs[@]}" |
           awk -v order="${order[*]}" '
             BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
             {
               split($0, path, "/"); mine = path[2]
               text = $0; sub(/^[^:]*:[^:]*:/, "", text)
               target = text; sub(/^[^"]*"/, "", target); sub(/\/.*/, "", target)
               if ((target in rank) && rank[target] > rank[mine])
                 print $0 "  <- " mine " includes " target ", a library above it"
             }')
  if [ -n "$upward" ]; then
    echo "Includes of a library above:"
    echo "$upward"
    status=1
  fi
fi

[ "$status" -eq 0 ] && echo "layout check passed"
exit "$status"
