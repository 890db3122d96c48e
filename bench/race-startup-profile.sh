#!/usr/bin/env bash
# Where the time and the memory of a race's start go: starts the game on the
# demo data set (offscreen, silent) once to its first frame, which fills its
# cache folder as a player's first start does, then again with its state
# lines under the sampling profiler (processor clock, all threads), and stops
# it after its first second of racing. Prints (1) when each milestone came after the exec (the
# first presented frame, the first race second), (2) the processor time by
# library, by stage of the game (start-up, the renderer, the race's load
# frames and what they call, drawing) and its hottest functions, and (3) the
# resident memory while racing, from a start of its own without the
# profiler: the median of five samples, one at each of the race's first five
# seconds (the heap's share swings by some MiB with what a frame holds at the
# moment), by kind (anonymous, the GL driver, the project's program, other
# libraries) with the 12 largest mappings of the median sample, beside the
# minimal SDL2+GL window program (the start-up benchmark's peer) and the
# same window drawing one textured, lit triangle a frame (the least any
# drawing asks of a driver that compiles its pipeline states), each the
# median of five samples; the ratios and the goal.
#   bench/race-startup-profile.sh [BUILD]        (default: build; needs BENCH=ON
#                                                  and `make data`)
# Ends only the processes it started.
set -u
build=$(cd "${1:-build}" 2>/dev/null && pwd) || { echo "no build folder ${1:-build}" >&2; exit 2; }
exe=$build/korvu04; demo=$build/demo; peer=$build/bench/bench_peer_MinimalWindow
[ -x "$exe" ] && [ -d "$demo" ] || { echo "run 'make data' first ($exe, $demo)" >&2; exit 2; }
command -v perf >/dev/null || { echo "needs perf (linux-perf)" >&2; exit 2; }
tmp=$(mktemp -d /tmp/race-startup-XXXXXX); mkdir -p "$tmp/rt"; chmod 700 "$tmp/rt"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export XDG_CONFIG_HOME=$tmp/cfg XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache XDG_RUNTIME_DIR=$tmp/rt
export KORVU_TELL_FIRST_FRAME=1

now() { date +%s.%N; }
# Resident memory in a copy of a process's smaps: kinds and largest
# mappings (KiB).
memory() {
  awk -v exe="$2" '
    /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; next }
    /^Rss:/ { rss[name] += $2; total += $2
              if (name == "[anonymous]" || name == "[heap]" || name == "[stack]") kind["anonymous (heap, pools, copies)"] += $2
              else if (name ~ /dri|libGL|libgallium|libLLVM|libEGL|libglapi/) kind["GL driver files"] += $2
              else if (name == exe) kind["the program itself"] += $2
              else kind["other files (libraries, data)"] += $2 }
    END {
      printf "  %-34s %8.1f MiB\n", "total", total / 1024
      for (k in kind) printf "  %-34s %8.1f MiB\n", k, kind[k] / 1024
      n = 0; for (m in rss) { names[++n] = m }
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (rss[names[j]] > rss[names[i]]) { t = names[i]; names[i] = names[j]; names[j] = t }
      print "  largest mappings:"
      for (i = 1; i <= n && i <= 12; i++) printf "    %8.1f MiB  %s\n", rss[names[i]] / 1024, names[i]
    }' "$1"
}

# A player's second start (the profiled start does not probe the GL driver).
. "$(dirname "$0")/warm-start.sh"
warm_start "$demo" "$exe" "$tmp/warm.log"

# The game under the profiler, its output read line by line with the time.
start=$(now)
( cd "$demo" && exec perf record -q -e cpu-clock -F 199 --call-graph dwarf,16384 -o "$tmp/perf.data" -- "$exe" --state-lines ) \
  >"$tmp/game.log" 2>&1 &
prof=$!
first=""; race=""
for _ in $(seq 1 1200); do
  if [ -z "$first" ] && grep -q "first frame presented" "$tmp/game.log"; then first=$(now); fi
  if grep -q "race 1.0 s" "$tmp/game.log"; then race=$(now); break; fi
  kill -0 "$prof" 2>/dev/null || break
  sleep 0.05
done
game=$(pgrep -P "$prof" -f "$exe" | head -1)
echo "Race start of the game on the demo data set ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)):"
[ -n "$first" ] && printf "  first frame presented  %6.2f s after the exec\n" "$(echo "$first - $start" | bc)"
[ -n "$race" ] && printf "  first race second      %6.2f s after the exec (the intro and line-up views included)\n" \
  "$(echo "$race - $start" | bc)"
[ -n "$game" ] && kill -INT "$game" 2>/dev/null
sleep 1; [ -n "$game" ] && kill -9 "$game" 2>/dev/null; wait "$prof" 2>/dev/null
if [ -z "$race" ]; then echo "the game never raced a second; its output:"; tail -20 "$tmp/game.log"; exit 1; fi

echo "Processor time from the exec to the first race second, by library (all threads):"
perf report -i "$tmp/perf.data" --no-children --sort dso --stdio -g none 2>/dev/null | grep -E '^ +[0-9.]+%' | head -10
# The game's own stages, each with what it calls (shares of all samples).
echo "By stage of the game (with what each calls; stages nest):"
perf report -i "$tmp/perf.data" --children --sort sym --stdio -g none 2>/dev/null |
  grep -E '\] (main|NiApplication::Initialize|NiDX7Renderer::InitializeDevice|CVoskNiApplication::LoadFonts|CWinLoadGame::RunStep|CAppStateGameRun::DoUpdate|CVoskNiApplication::RenderFrame|CVoskGameLevelStateCreateObjects::Advance|NiStream::Load|qh_new_qhull|PhysKitCreateSoupShape|CAITrafficGeneratorBase::Initialize|CShadowSkin::.*|NiSourceTexture::.*|CVoskNiTextureCache::Load|CSndEngine.*Load.*|_dl_start|_dl_relocate_object|btBvhTriangleMeshShape::btBvhTriangleMeshShape)$' |
  awk '{ share = $1; sub(/^.*\] /, ""); printf "  %7s  %s\n", share, $0 }' | head -25
echo "Hottest functions:"
perf report -i "$tmp/perf.data" --no-children --sort dso,sym --stdio -g none 2>/dev/null | grep -E '^ +[0-9.]+%' |
  head -20 | cut -c1-150

# Resident and anonymous KiB of a process, on one line.
resident() {
  awk '/^Rss:/ { rss = $2 } /^Anonymous:/ { anon = $2 } END { print rss, anon }' "/proc/$1/smaps_rollup"
}
# The sample of median total among the lines "rss anon smaps-copy" in $1.
median_sample() { sort -n "$1" | awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }'; }

# The game again, unprofiled: one sample at each of its first five race seconds.
( cd "$demo" && exec "$exe" --state-lines ) >"$tmp/memory.log" 2>&1 &
plain=$!
: >"$tmp/game.samples"
for second in 1 2 3 4 5; do
  for _ in $(seq 1 1200); do
    grep -q "race $second.0 s" "$tmp/memory.log" && break
    kill -0 "$plain" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "race $second.0 s" "$tmp/memory.log" || break
  cp "/proc/$plain/smaps" "$tmp/game.smaps.$second" 2>/dev/null &&
    echo "$(resident "$plain") $tmp/game.smaps.$second" >>"$tmp/game.samples"
done
kill -INT "$plain" 2>/dev/null; sleep 1; kill -9 "$plain" 2>/dev/null; wait "$plain" 2>/dev/null
game_line=$(median_sample "$tmp/game.samples")
if [ -n "$game_line" ]; then
  echo "Resident memory while racing (korvu04, median of $(wc -l <"$tmp/game.samples") samples at race seconds 1-5):"
  memory "${game_line##* }" "$exe"
fi

# The peer program in a mode ("plain" or "textured") sampled five times, 0.4 s apart, from a
# second after its first frame; prints the median sample's line.
peer_sample() {
  local log=$tmp/peer-$1.log
  "$peer" 640 480 "first frame presented" "$1" >/dev/null 2>"$log" &
  local pp=$!
  for _ in $(seq 1 200); do grep -q "first frame presented" "$log" && break; sleep 0.05; done
  sleep 1
  : >"$tmp/peer-$1.samples"
  for n in 1 2 3 4 5; do
    cp "/proc/$pp/smaps" "$tmp/peer-$1.smaps.$n" 2>/dev/null &&
      echo "$(resident "$pp") $tmp/peer-$1.smaps.$n" >>"$tmp/peer-$1.samples"
    sleep 0.4
  done
  # It takes a stop request as a quit event it does not answer: ended outright.
  kill -9 "$pp" 2>/dev/null; wait "$pp" 2>/dev/null
  median_sample "$tmp/peer-$1.samples"
}
if [ -x "$peer" ]; then
  bare=$(peer_sample plain)
  drawing=$(peer_sample textured)
  echo "Resident memory of the minimal SDL2+GL window at the same point (median of 5 samples):"
  memory "${bare##* }" "$peer"
  echo "Resident memory of the same window drawing one textured, lit triangle a frame (median of 5 samples):"
  memory "${drawing##* }" "$peer"
  if [ -n "$game_line" ] && [ -n "$bare" ] && [ -n "$drawing" ]; then
    set -- $game_line; g_rss=$1 g_anon=$2
    set -- $bare; b_rss=$1 b_anon=$2
    set -- $drawing; d_rss=$1
    awk -v g="$g_rss" -v ga="$g_anon" -v b="$b_rss" -v ba="$b_anon" -v d="$d_rss" 'BEGIN {
      printf "Resident while racing beside the minimal window: %.2fx total (%.1f / %.1f MiB; goal 1.5: %s), %.1fx anonymous (%.1f / %.1f MiB)\n",
        g / b, g / 1024, b / 1024, g / b <= 1.5 ? "met" : "not met", ga / ba, ga / 1024, ba / 1024
      printf "Beside the window that draws one textured, lit triangle: %.2fx total (%.1f MiB; the driver compiling anything at all: +%.1f MiB)\n",
        g / d, d / 1024, (d - b) / 1024 }'
  fi
fi
echo "(profile and output kept in $tmp)"
