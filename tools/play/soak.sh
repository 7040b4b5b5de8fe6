#!/usr/bin/env bash
# Plays the viewer for a long time under the display in $DISPLAY (use
# xvfb-run) and samples its resident memory once a minute, to show the frame
# loop neither crashes nor grows. The player keeps running in circles and
# fires now and then.
#
# Usage: soak.sh RUNTIME_DIR OUTPUT_DIR [MINUTES]   (default 30)
# With SOAK_FIRE=0 the player never fires: the demons, never alerted, never
# throw, so the game is still being played (not on its lose screen) at the end.
set -euo pipefail
runtime=$(cd "$1" && pwd)
mkdir -p "$2"
output=$(cd "$2" && pwd)
minutes=${3:-30}
log="$output/soak-console.log"
samples="$output/soak-memory.txt"

( cd "$runtime" && exec ./viewer/Game/viewer --profile </dev/null ) >"$log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT
for _ in $(seq 1 1800); do grep -q "^Ready" "$log" && break; sleep 0.1; done
window=$(xdotool search --sync --pid $game --name 'Viewer|FPS' | head -1)
xdotool windowfocus "$window"
xdotool key --window "$window" Return
xdotool keydown --window "$window" shift w d

rss() { awk '/^VmRSS/ {print $2}' "/proc/$game/status"; }
echo "minute rss_kB" >"$samples"
start=$SECONDS
next_sample=60
while [ $(( SECONDS - start )) -lt $(( minutes * 60 )) ]; do
  kill -0 $game 2>/dev/null || { echo "soak: the viewer died after $(( SECONDS - start )) s" >&2; tail -20 "$log" >&2; exit 1; }
  xdotool mousemove --window "$window" 360 240
  if [ "${SOAK_FIRE:-1}" != 0 ] && [ $(( RANDOM % 4 )) -eq 0 ]; then xdotool click --window "$window" 1; fi
  sleep 1
  if [ $(( SECONDS - start )) -ge $next_sample ]; then
    echo "$(( next_sample / 60 )) $(rss)" | tee -a "$samples"
    next_sample=$(( next_sample + 60 ))
  fi
done
xdotool keyup --window "$window" shift w d
xdotool key --window "$window" Escape; sleep 1 # in play: the menu, whose QUIT asks
kill -0 $game 2>/dev/null && xdotool key --window "$window" Up Return Down Return
wait $game
trap - EXIT
echo "soak: $minutes minutes, exit status 0"
grep -E "^(Every demon|You died|Played)" "$log" || true
echo "memory samples (minute, resident kB): $samples"
grep "^Profile" "$log" | tail -1
