#!/usr/bin/env bash
# What the heap holds while racing: starts the game on the demo data set
# (offscreen, silent; its cache folder filled by a first start) under the
# heap profiler with KORVU_C_RUNTIME_HEAP=1, so
# that the game's own blocks, which its heap otherwise keeps in an address
# range of its own that the profiler does not see, are C runtime blocks with
# their call stacks; stops it after its first second of racing and prints the
# heap's live bytes by allocating library and the game's own blocks by their
# nearest caller of the game. Then the resident memory of a plain start, with
# the game's heap and with the C runtime's, by kind.
#   bench/race-heap-profile.sh [BUILD]           (default: build; needs `make data`)
# Ends only the processes it started.
set -u
build=$(cd "${1:-build}" 2>/dev/null && pwd) || { echo "no build folder ${1:-build}" >&2; exit 2; }
exe=$build/korvu04; demo=$build/demo
[ -x "$exe" ] && [ -d "$demo" ] || { echo "run 'make data' first ($exe, $demo)" >&2; exit 2; }
command -v heaptrack >/dev/null || { echo "needs heaptrack" >&2; exit 2; }
tmp=$(mktemp -d /tmp/race-heap-XXXXXX); mkdir -p "$tmp/rt"; chmod 700 "$tmp/rt"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export XDG_CONFIG_HOME=$tmp/cfg XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache XDG_RUNTIME_DIR=$tmp/rt

# Starts the game (with the given environment words), waits for its first
# race second and leaves its process id in $game.
race() {
  local log=$1; shift
  ( cd "$demo" && exec env "$@" "$exe" --state-lines ) >"$log" 2>&1 &
  game=$!
  for _ in $(seq 1 2400); do
    grep -q "race 1.0 s" "$log" && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# A player's second start (the profiled start does not probe the GL driver).
. "$(dirname "$0")/warm-start.sh"
warm_start "$demo" "$exe" "$tmp/warm.log"

( cd "$demo" && exec env KORVU_C_RUNTIME_HEAP=1 heaptrack -o "$tmp/heap" "$exe" --state-lines ) >"$tmp/heap.log" 2>&1 &
tracker=$!
for _ in $(seq 1 2400); do
  grep -q "race 1.0 s" "$tmp/heap.log" && break
  kill -0 "$tracker" 2>/dev/null || break
  sleep 0.1
done
profiled=$(pgrep -P "$tracker" -f "$exe" | head -1)
if [ -z "$profiled" ] || ! grep -q "race 1.0 s" "$tmp/heap.log"; then
  echo "the game never raced a second under the profiler; its output:"; tail -20 "$tmp/heap.log"
  [ -n "$profiled" ] && kill -9 "$profiled" 2>/dev/null; wait "$tracker" 2>/dev/null; exit 1
fi
sleep 1
# Ended outright: what is live then is what the heap holds while racing.
kill -9 "$profiled" 2>/dev/null; wait "$tracker" 2>/dev/null
file=$(ls "$tmp"/heap*.zst "$tmp"/heap*.gz 2>/dev/null | head -1)
heaptrack_print -f "$file" -l 1 -p 0 -a 0 -T 0 -n 40 -s 400 >"$tmp/live.txt" 2>/dev/null
echo "Heap while racing (first race second, heap profiler, the game's blocks from the C runtime):"
grep -E "^(peak heap memory consumption|total memory leaked)" "$tmp/live.txt" | sed 's/leaked/live at the stop/; s/^/  /'
echo "Live bytes by allocating library (the game's own heap is VoskMem::CHeapHandle::CrtTake):"
awk '/leaked over .* calls from$/ {
       size = $1; calls = $4; getline; site = $0; lib = ""
       while ((getline line) > 0 && line !~ /leaked over/) if (line ~ /^  in /) { lib = line; break }
       sub(/^ +in /, "", lib); n = split(lib, part, "/")
       printf "  %9s in %8s blocks  %s (%s)\n", size, calls, substr(site, 1, 60), part[n] }' \
  "$tmp/live.txt" | head -12
# The GL driver's and the sound library's blocks by the game's call that made
# them: what each draw, the window, the framebuffers and the textures cost the
# driver ("??" is its code generator's own heap, filled by the draws that
# compile new pipeline states).
heaptrack_print -f "$file" -l 1 -p 0 -a 0 -T 0 -n 60 -s 4000 >"$tmp/live-all.txt" 2>/dev/null
echo "The GL driver's and the sound library's blocks by the game's call that made them (largest 12):"
awk '
  function bytes(s,  n, u) { n = s + 0; u = substr(s, length(s)); return u == "K" ? n * 1024 : u == "M" ? n * 1048576 : u == "G" ? n * 1073741824 : n }
  /^[^ ].* leaked over .* calls from$/ {
    getline; getline; lib = $0; sub(/^ +in /, "", lib); n = split(lib, part, "/"); lib = part[n]
    driver = lib ~ /^(swrast|libGL|libgallium|libLLVM|libopenal)/ || lib == "??"; want = 0; next }
  driver && /^[0-9.]+[KMG]? leaked over .* calls from:$/ { size = bytes($1); want = 1; next }
  want && /^    [A-Za-z_~]/ {
    fn = $0; sub(/^ +/, "", fn)
    if (fn ~ /^(gfx::|std::|operator|void std|__gnu|llvm::|LLVM|al[A-Z]|alc[A-Z]|lp_|_dl|dl|start_thread|clone)/) next
    sub(/\(.*$/, "", fn); live[lib " <- " fn] += size; want = 0 }
  END { for (k in live) printf "  %7.2f MiB  %s\n", live[k] / 1048576, k }' "$tmp/live-all.txt" | sort -rn | head -12
echo "The game's own blocks by nearest caller past the allocator (largest 25):"
awk '
  /leaked over .* calls from$/ { getline; own = ($0 ~ /CrtTake/); next }
  own && /leaked over .* calls from:/ { size = $1; calls = $4; want = 1; next }
  want && /^    [A-Za-z_~]/ {
    fn = $0; sub(/^ +/, "", fn)
    if (fn ~ /^(VoskMem|TryNew|MustNew|operator new|std::|__gnu|void std|CVoskArray|NiT.*Array)/) next
    printf "  %9s in %6s blocks  %s\n", size, calls, substr(fn, 1, 100); want = 0
  }' "$tmp/live.txt" | head -25

memory() {
  grep -E "^(Rss|Anonymous):" "/proc/$1/smaps_rollup" | awk '{ printf "    %-11s %7.1f MiB\n", $1, $2 / 1024 }'
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; next }
       /^Rss:/ { rss[name] += $2 }
       END { for (m in rss) if (rss[m] >= 1024) printf "    %8.1f MiB  %s\n", rss[m] / 1024, m }' "/proc/$1/smaps" |
    sort -rn | head -6
}
for mode in heap crt; do
  words=(KORVU_TELL_FIRST_FRAME=1); [ "$mode" = crt ] && words+=(KORVU_C_RUNTIME_HEAP=1)
  if race "$tmp/$mode.log" "${words[@]}"; then
    sleep 1
    [ "$mode" = heap ] && echo "Resident while racing, the game's heap:" || echo "Resident while racing, the C runtime's heap:"
    memory "$game"
  else
    echo "the game never raced a second ($mode)"; tail -5 "$tmp/$mode.log"
  fi
  kill -9 "$game" 2>/dev/null; wait "$game" 2>/dev/null
done
echo "(profile and output kept in $tmp)"
