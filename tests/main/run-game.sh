#!/usr/bin/env bash
# Starts the game's executable as a player would, for the end-to-end tests:
#   run-game.sh x11|x11-once|offscreen|none|unreachable FOLDER EXE LOG [game arguments...]
# x11 gives it a real X window on a private Xvfb display; x11-once gives it a
# display whose server ends when its first client leaves (the game's check
# that a display is there); offscreen runs it on
# SDL's offscreen driver; none leaves it without any display, unreachable gives
# it a DISPLAY that names no server. The game runs in
# FOLDER with its own settings and runtime folders below FOLDER/home and no
# audio device. The game is ended only when it stops saying anything: no new
# output for KORVU_GAME_QUIET (60) seconds times the machine's load per core
# (at least 1, at most 2), so a busy machine that runs the game slowly but
# steadily is waited for; KORVU_GAME_TIMEOUT (600) seconds, times the same
# load per core, bound the whole run (a race says something every second and
# a key driver's presses are said too, so only this ends one that is stuck).
# The cap keeps a stuck run's end within minutes however loaded the machine
# is (the machine's whole load over the few cores a pinned run may use is
# many times that): the seconds given already allow for a sanitized build on
# two busy cores. Exits
# with the game's exit code (124 when it was ended, 128+n on signal n). Ends
# only the processes it started.
# With KORVU_END_ON=TEXT the game is ended (as a player closes it) once it
# has printed a line holding TEXT; the run's exit code is then the game's.
# With KORVU_XVFB_SHOT=FILE (x11) what the X screen shows is copied to FILE
# (in Xvfb's XWD form) once the game has printed the state line of race
# second KORVU_XVFB_SHOT_AT (2): start it with --state-lines.
set -u
mode=$1 folder=$2 exe=$3 log=$4
shift 4
home=$folder/home
mkdir -p "$home/config" "$home/runtime" && chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime HOME=$home
export ALSOFT_DRIVERS=null
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
# Emptied before the display is said, so a key driver that reads the log
# once the display is there never reads a run before this one; appended to,
# so that the line saying the run was ended stays where it was written while
# the game prints on.
: >"$log"
xpid=
case $mode in
x11|x11-once)
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (make deps installs it)" >"$log"; exit 90; }
  fifo=$home/displayfd
  rm -f "$fifo"
  fbdir=()
  if [ -n "${KORVU_XVFB_SHOT:-}" ]; then
    mkdir -p "$home/fb" && fbdir=(-fbdir "$home/fb")
  fi
  # No key repeats: a key a slow driver holds a little long is still one
  # press (a repeat the game's window system cannot tell from one). No
  # reset when the last client leaves: the game's display check and a key
  # driver's presses each connect and leave, and a connection made while the
  # server resets (seconds on a busy machine) is refused.
  ending=-noreset
  [ "$mode" = x11-once ] && ending=-terminate
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$ending" -ardelay 30000 -arinterval 30000 "${fbdir[@]}" 3>"$fifo" >"$home/xvfb.log" 2>&1 &
  xpid=$!
  # Xvfb says its display once it is up: seconds on a quiet machine, more
  # than ten on a busy one. It is waited for while it runs, up to two minutes.
  for _ in $(seq 1200); do
    [ -s "$fifo" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
  done
  number=$(head -n1 "$fifo" 2>/dev/null)
  [ -n "$number" ] || { kill "$xpid" 2>/dev/null; echo "Xvfb did not start" >"$log"; exit 91; }
  export DISPLAY=:$number
  ;;
offscreen) export SDL_VIDEODRIVER=offscreen ;;
none) ;;
# A DISPLAY that names no server.
unreachable) export DISPLAY=:97 ;;
*) echo "unknown mode $mode" >&2; exit 92 ;;
esac
( cd "$folder" && exec "$exe" "$@" ) >>"$log" 2>&1 </dev/null &
game=$!
cores=$(nproc)
# Seconds allowed now: the given limit times the load per core (1 to 2).
loaded_limit() {
  local load
  read -r load _ </proc/loadavg
  awk -v q="$1" -v l="$load" -v c="$cores" \
    'BEGIN { f = l / c; if (f < 1) f = 1; if (f > 2) f = 2; printf "%d", q * f }'
}
start=$SECONDS last_size=-1 last_change=$SECONDS shot_taken= ended= ended_on=
while kill -0 "$game" 2>/dev/null; do
  if [ "$mode" = x11 ] && [ -n "${KORVU_XVFB_SHOT:-}" ] && [ -z "$shot_taken" ] &&
    grep -q "race ${KORVU_XVFB_SHOT_AT:-2}\.0 s" "$log"; then
    cp "$home/fb/Xvfb_screen0" "$KORVU_XVFB_SHOT"
    shot_taken=1
  fi
  if [ -n "${KORVU_END_ON:-}" ] && [ -z "$ended_on" ] && grep -qF -- "$KORVU_END_ON" "$log"; then
    kill -TERM "$game" 2>/dev/null
    ended_on=1
  fi
  size=$(stat -c %s "$log" 2>/dev/null || echo 0)
  if [ "$size" != "$last_size" ]; then
    last_size=$size last_change=$SECONDS
  elif { (( SECONDS - last_change > ${KORVU_GAME_QUIET:-60} )) &&
    (( SECONDS - last_change > $(loaded_limit "${KORVU_GAME_QUIET:-60}") )); } ||
    { (( SECONDS - start > ${KORVU_GAME_TIMEOUT:-600} )) &&
    (( SECONDS - start > $(loaded_limit "${KORVU_GAME_TIMEOUT:-600}") )); }; then
    echo "run-game.sh: ended after $(( SECONDS - start )) s, $(( SECONDS - last_change )) s without a word" >>"$log"
    kill -TERM "$game" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$game" 2>/dev/null
    ended=1
    break
  fi
  sleep 0.05
done
wait "$game"
rc=$?
[ -n "$ended" ] && rc=124
if [ -n "$xpid" ]; then
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
fi
exit "$rc"
