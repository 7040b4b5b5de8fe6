#!/usr/bin/env bash
# Plays a short scripted session of the viewer through its real window and
# input path, on the X display in $DISPLAY (an Xvfb one when there is no
# screen): menu, Down, Up, Enter, walk, turn, shoot, run. Saves screenshots
# with the game's own F12 key and prints where they are, the window title's
# statistics line and the game's --profile lines.
#
# Usage: scripted-session.sh RUNTIME_DIR OUTPUT_DIR [PLAY_SECONDS]
#   RUNTIME_DIR  a directory holding Data/, Lumivex/*.cl and *.conf (the build directory)
#   OUTPUT_DIR   where the screenshots and the console log go (created)
#   PLAY_SECONDS how long to walk and fight after the start (default 20)
# VIEWER_OPTIONS in the environment go to the viewer as well (e.g. "--lighting off", "--size 1280x720 --render-scale auto").
set -euo pipefail

runtime=$(cd "$1" && pwd)
mkdir -p "$2"
output=$(cd "$2" && pwd)
play_seconds=${3:-20}
viewer="$runtime/viewer/Game/viewer"
log="$output/console.log"

[ -x "$viewer" ] || { echo "scripted-session: no viewer at $viewer; build first" >&2; exit 1; }

cd "$output"
rm -f screenshot-*.png
# The game reads the kernels, configuration files and Data/ from its working
# directory: run it from the runtime directory, screenshots land there too.
# shellcheck disable=SC2086 # the options are words
( cd "$runtime" && exec "$viewer" --profile --screenshot "$output/last-frame.png" ${VIEWER_OPTIONS:-} </dev/null ) >"$log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT

wait_for() { # pattern timeout_seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    grep -q "$1" "$log" && return 0
    kill -0 $game 2>/dev/null || { echo "scripted-session: the viewer exited early:" >&2; tail -20 "$log" >&2; exit 1; }
    sleep 0.1
  done
  echo "scripted-session: timed out waiting for \"$1\"" >&2; exit 1
}

wait_for "^Ready" 180
window=$(xdotool search --sync --pid $game --name 'Viewer|FPS' | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
count_shots() { find "$runtime" -maxdepth 1 -name 'screenshot-*.png' | wc -l; }
shot() { # name: saves the game's next frame under that name
  local before after
  before=$(count_shots)
  xdotool key --window "$window" F12
  for _ in $(seq 1 100); do
    after=$(count_shots)
    [ "$after" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$after" -gt "$before" ] || { echo "scripted-session: F12 saved no screenshot" >&2; exit 1; }
  mv "$(ls -t "$runtime"/screenshot-*.png | head -1)" "$output/$1.png"
  echo "  $output/$1.png"
}
key() { xdotool key --window "$window" "$@"; sleep 0.5; }
quit_game() { # Escape quits from the title and the end screens; in play it opens the menu, whose QUIT asks
  xdotool key --window "$window" Escape; sleep 1
  kill -0 $game 2>/dev/null && xdotool key --window "$window" Up Return Down Return
  return 0
}
hold() { # key seconds
  xdotool keydown --window "$window" "$1"; sleep "$2"; xdotool keyup --window "$window" "$1"
}

echo "Screenshots:"
shot 1-menu
key Down
shot 2-menu-exit-selected
key Up
key Return
sleep 1
shot 3-playing
hold w 2
xdotool mousemove --window "$window" 420 240; sleep 0.5
shot 4-walked-and-turned
xdotool click --window "$window" 1; sleep 0.6
xdotool click --window "$window" 1; sleep 0.6
xdotool keydown --window "$window" shift; hold w 1.5; xdotool keyup --window "$window" shift
end=$(( SECONDS + play_seconds ))
turn=1
titles="$output/titles.txt"
: >"$titles"
while [ $SECONDS -lt $end ] && kill -0 $game 2>/dev/null; do
  # Look about, fire, and keep moving (forward, then sideways the other way each time).
  xdotool mousemove --window "$window" $(( 320 + turn * 90 )) 240
  xdotool click --window "$window" 1
  hold w 0.4
  if [ $turn -gt 0 ]; then hold d 0.4; else hold a 0.4; fi
  turn=$(( -turn ))
  xdotool getwindowname "$window" >>"$titles"
done
shot 5-fighting
title=$(xdotool getwindowname "$window")
quit_game
wait $game || true
trap - EXIT

echo "  $output/last-frame.png (the last presented frame)"
echo "Window title: $title"
median() { sort -n | awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2); else print "n/a"}'; }
echo "Title medians over the fight ($(wc -l <"$titles") samples):" \
  "FPS $(sed -n 's/^FPS \([0-9.]*\),.*/\1/p' "$titles" | median)," \
  "MRays/s $(sed -n 's/.*MRays\/s \([0-9.]*\).*/\1/p' "$titles" | median)"
echo "Real frames per second, median of the profile periods:" \
  "$(sed -n 's/^Profile: \([0-9.]*\) frames\/s.*/\1/p' "$log" | median)"
grep "^Profile" "$log" | tail -2
grep -E "^(Shot|Enemy|Fireballs|Player hit|Every demon|You died|Played)" "$log" | tail -8
echo "Console log: $log"
