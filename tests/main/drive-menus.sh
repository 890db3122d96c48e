#!/usr/bin/env bash
# Plays the game's menus with real key presses on the X display run-game.sh
# gives it, for the end-to-end menu test:
#   drive-menus.sh FOLDER LOG [capture|quick-start|quit-question|display|display-modes]
# FOLDER and LOG are those of run-game.sh; start the game with --screen-lines.
# With "capture" the main menu is left only once the game has said that it
# wrote its capture of it (start it with --capture-on-open WinMain FILE);
# "quick-start" plays the quick-start menus of [Boot] "Menu Mode" 1 instead
# of the front end; "quit-question" asks the main menu's quit question with
# Escape, answers it with Escape (no), asks again and answers yes (start it
# with --capture-on-open WinYesNo FILE: the first question waits for it);
# "display" opens Options, Display, leaves it with Escape, presses Right
# once while the screens after it load (the saved game's card, the main
# menu), then quits through the main menu's question; "display-modes"
# opens Options, Display, presses Right and Return there (start it with
# --capture-on-open WinDisplay FILE: Right waits for it), then quits the same
# way once the main menu is back.
# Each key of a menu screen is pressed once, as a player presses it, when
# the line that says its screen is there (or that a screen before it took
# the key before) has been said: the game keeps a key pressed while a screen
# loads or opens for it, so no key is pressed again. Only the race's own keys
# (its line-up, the cheat that ends it) are pressed again until the race says
# it moved on. Gives up quietly when the game stops; run-game.sh's timeout
# bounds the whole run.
set -u
folder=$1 log=$2
fifo=$folder/home/displayfd
# As long as run-game.sh waits for its X server.
for _ in $(seq 1200); do [ -s "$fifo" ] && break; sleep 0.1; done
number=$(head -n1 "$fifo" 2>/dev/null)
[ -n "$number" ] || exit 1
export DISPLAY=:$number

# Lines of the log that are exactly one of the texts.
count() {
  local n text words=()
  for text in "$@"; do words+=(-e "korvu04: $text"); done
  n=$(grep -cxF "${words[@]}" "$log" 2>/dev/null)
  echo "${n:-0}"
}
# Presses the screen has said it took.
taken() {
  local n
  n=$(grep -c "^korvu04: press $1 " "$log" 2>/dev/null)
  echo "${n:-0}"
}
last_state() { grep -E '^korvu04: (state|open) ' "$log" 2>/dev/null | grep -v 'NULL State' | tail -n1; }
# Screens said open so far (the standing background and navigation left out).
screens_opened() {
  local n
  n=$(grep -E '^korvu04: open ' "$log" 2>/dev/null | grep -cvE 'open Win(Background|Navigation)$')
  echo "${n:-0}"
}

# Each key held a fifth of a second: a busy machine's slow frames still see
# it down (a tap within one frame can pass unseen).
tap() {
  local key
  for key in "$@"; do
    xdotool keydown "$key"
    sleep 0.2
    xdotool keyup "$key"
    sleep 0.25
  done
}

# Presses each key once on the open screen (as --screen-lines names it) and
# waits until the screen says it took the press ("press SCREEN ACTION").
press_taken() {
  local screen=$1 key seen
  shift
  for key in "$@"; do
    seen=$(taken "$screen")
    tap "$key"
    while (( $(taken "$screen") == seen )); do
      grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
      sleep 0.05
    done
  done
}

# Presses the keys once each, then waits until the line (or one of the
# lines, "a|b") has been said once more.
press_then() {
  local lines line=$1 seen
  IFS='|' read -ra lines <<<"$line"
  shift
  seen=$(count "${lines[@]}")
  tap "$@"
  while (( $(count "${lines[@]}") <= seen )); do
    grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
    sleep 0.1
  done
}

# Waits until the line has been said more than the given number of times.
wait_for() {
  local line=$1 seen=${2:-0}
  while (( $(count "$line") <= seen )); do
    grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
    sleep 0.1
  done
}

# Milliseconds of the wall clock.
now_ms() {
  local t=${EPOCHREALTIME//[.,]/}
  echo $(( t / 1000 ))
}

# The race's keys: pressed again every three seconds until the line (or one
# of the lines, "a|b") has been said the given number of times (counted from
# each press, however slowly a busy machine polls).
press_until_said() {
  local lines times=$2 again
  IFS='|' read -ra lines <<<"$1"
  shift 2
  while (( $(count "${lines[@]}") < times )); do
    tap "$@"
    again=$(( $(now_ms) + 3000 ))
    while (( $(now_ms) < again )); do
      (( $(count "${lines[@]}") >= times )) && return
      grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
      sleep 0.1
    done
  done
}

# Presses the keys until the line is said once more.
press_until() {
  local lines line=$1
  IFS='|' read -ra lines <<<"$line"
  shift
  press_until_said "$line" $(( $(count "${lines[@]}") + 1 )) "$@"
}

# The race's camera phases before the countdown skipped with space: the
# track's introduction flight, when the player's settings ask for one, and
# the line-up; then the race itself.
skip_to_countdown() {
  local phases=2
  grep -q '^EnableLevelIntroduction=1' "$folder/home/config/korvu04/korvu04.ini" 2>/dev/null && phases=3
  wait_for "state AppStateWaitForSkip"
  press_until_said "state AppStateWaitForSkip" "$phases" space
  wait_for "state AppSubStateGamePlay"
}

# The first start: the card window's question whether to make a saved game
# and its notice, each answered with Return once it is asked (the card says
# "open" as it asks), until the videos start (or the title, when the
# settings turn the videos off).
answered=0
while (( $(count "state AppSubStateIntro" "state WinSplash") == 0 )); do
  grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
  if (( $(count "open WinMemoryCard") > answered )); then
    answered=$(count "open WinMemoryCard")
    tap Return
  fi
  sleep 0.1
done
# Every video skipped with Escape as it starts, up to the title screen.
skipped=0
while (( $(count "open WinSplash") == 0 )); do
  grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
  videos=$(count "state AppStateVideoPlayer")
  if (( videos > skipped )) && [ "$(last_state)" = "korvu04: state AppStateVideoPlayer" ]; then
    tap Escape
    skipped=$videos
  fi
  sleep 0.1
done
# The title's "press start".
(( $(count "state AppStateGameInitialize") > 0 )) || press_then "state AppStateGameInitialize" Return
if [ "${3:-}" = quick-start ]; then
  # "Run Game" on both quick-start menus (menus of their own, which take
  # no key for their first frames: pressed again until the race loads), the
  # line-up skipped, the race ended by the cheat of "first without a
  # record"; the screens after it each taken with Return as it opens, until
  # the program ends (its display with it).
  press_until "state AppStateGameRun" Return
  skip_to_countdown
  press_until "state AppSubStateGameFinished" F1 F2 F3 F4 F5 F6 F1 F2 F3 F4
  opened=$(screens_opened)
  while xdotool getmouselocation >/dev/null 2>&1; do
    if (( $(screens_opened) > opened )); then
      opened=$(screens_opened)
      tap Return
    fi
    sleep 0.1
  done
  exit 0
fi
# The main menu: the single race (left of the championship), the track, the
# car and the racer set-up each taken as offered.
wait_for "open WinMain"
if [ "${3:-}" = quit-question ]; then
  press_then "open WinYesNo" Escape
  until grep -qE '^korvu04: screen (written to|capture failed)' "$log" 2>/dev/null; do
    grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
    sleep 0.1
  done
  press_then "open WinMain" Escape
  press_then "open WinYesNo" Escape
  press_taken WinYesNo Left Return
  exit 0
fi
if [ "${3:-}" = display ]; then
  # The options row (below single and multiplayer), its fifth item.
  press_taken WinMain Down Down Right Right Right Right
  press_then "open WinDisplay" Return
  cards=$(count "state WinMemoryCard")
  press_taken WinDisplay Escape
  wait_for "state WinMemoryCard" "$cards"
  press_taken WinMain Right
  press_then "open WinYesNo" Escape
  press_taken WinYesNo Left Return
  exit 0
fi
if [ "${3:-}" = display-modes ]; then
  press_taken WinMain Down Down Right Right Right Right
  press_then "open WinDisplay" Return
  until grep -qE '^korvu04: screen (written to|capture failed)' "$log" 2>/dev/null; do
    grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
    sleep 0.1
  done
  mains=$(count "open WinMain")
  press_taken WinDisplay Right Return
  wait_for "open WinMain" "$mains"
  press_then "open WinYesNo" Escape
  press_taken WinYesNo Left Return
  exit 0
fi
if [ "${3:-}" = capture ]; then
  until grep -qE '^korvu04: screen (written to|capture failed)' "$log" 2>/dev/null; do
    grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
    sleep 0.1
  done
fi
press_taken WinMain Left
press_then "open WinSelectTrack" Return
press_then "open WinSelectCar" Return
press_then "open WinRacerSetup" Return
press_then "open WinLoad" Return
# The race, once it runs: Escape opens the pause menu and there goes back to
# the race, which is ended by the cheat of "first, with a best lap".
# Escape is pressed again only while the race has not begun to pause (its
# state says so at once): a press made while the pause menu loads is kept
# for it, and would close it again.
skip_to_countdown
pauses=$(count "open WinPause")
press_until "state AppStateMenuPause" Escape
wait_for "open WinPause" "$pauses"
press_taken WinPause Escape
press_until "state AppSubStateGameFinished" F1 F2 F3 F4 F5 F6 F6 F5 F4 F3
# After the race: the outcome's details page (it takes keys a few seconds
# after the outcome shows; a race without details goes on to the results by
# itself) and the results taken with Return; the name "ko7" typed with
# the letter and digit keys and taken with Return; the save; the retry
# question declined with Escape, back to the main menu.
until (( $(count "open WinFinishRace" "open WinRaceResults") > 0 )); do
  grep -q '^run-game.sh: ended' "$log" 2>/dev/null && exit 1
  sleep 0.1
done
(( $(count "open WinRaceResults") > 0 )) || press_then "open WinRaceResults" Return
press_then "open WinInputName" Return
press_taken WinInputName k o 7 Return
wait_for "open WinRetry"
mains=$(count "open WinMain")
press_taken WinRetry Escape
wait_for "open WinMain" "$mains"
# The exit button below the rows, its question answered yes.
press_taken WinMain Down Down Down Down Down
press_then "open WinYesNo" Return
press_taken WinYesNo Left Return
