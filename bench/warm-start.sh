# Sourced by the start-up profiles. A player's second start: one start to its
# first frame first fills the game's cache folder (what the renderer learns of
# the GL driver), so the profiled start does not probe the driver.
#   warm_start DEMO_FOLDER GAME LOG
warm_start() {
  (cd "$1" && exec env KORVU_TELL_FIRST_FRAME=1 "$2") >"$3" 2>&1 &
  local warm=$!
  for _ in $(seq 1 600); do
    grep -q "first frame presented" "$3" && break
    kill -0 "$warm" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$warm" 2>/dev/null
  wait "$warm" 2>/dev/null
  return 0
}
