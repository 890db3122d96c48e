#!/usr/bin/env bash
# Where the time and the memory of a race's start go: starts the game on the
# demo data set (offscreen, silent) once to its first frame, which fills its
# cache folder as a player's first start does, then again with its state
# lines under the sampling profiler (processor clock, all threads), and stops
# it after its first second of racing. Prints (1) when each milestone came after the exec (the
# first presented frame, the first race second), (2) the processor time by
# library, by stage of the game (start-up, the renderer, the race's load
# frames and what they call, drawing) and its hottest functions, and (3) the resident memory while racing, by kind (anonymous, the GL
# driver, the project's program, other libraries) and its 12 largest
# mappings, beside a minimal SDL2+GL window program (the start-up
# benchmark's peer) at the same point.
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
# Resident memory of a process: kinds and largest mappings (KiB).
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
    }' "/proc/$1/smaps"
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
if [ -n "$game" ] && [ -n "$race" ]; then
  echo "Resident memory while racing (korvu04):"
  memory "$game" "$exe"
fi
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

if [ -x "$peer" ]; then
  "$peer" 640 480 "first frame presented" >/dev/null 2>"$tmp/peer.log" &
  pp=$!
  for _ in $(seq 1 200); do grep -q "first frame presented" "$tmp/peer.log" && break; sleep 0.05; done
  sleep 1
  echo "Resident memory of the minimal SDL2+GL window at the same point:"
  memory "$pp" "$peer"
  # It takes a stop request as a quit event it does not answer: ended outright.
  kill -9 "$pp" 2>/dev/null; wait "$pp" 2>/dev/null
fi
echo "(profile and output kept in $tmp)"
