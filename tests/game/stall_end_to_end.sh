#!/usr/bin/env bash
# A stalled frame plays out at most a quarter second: the viewer, in a game
# with the demons alerted, is stopped for two seconds (SIGSTOP, SIGCONT), and
# its console says the rest was dropped; no frame of any --profile period took
# more than 15 steps. Usage: stall_end_to_end.sh VIEWER BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/viewer_session.sh"

viewer=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" # the player's own options stay out of the test
trap 'kill -CONT $game 2>/dev/null; kill $game 2>/dev/null; rm -rf "$work"' EXIT
game=

log="$work/game.txt"
( cd "$build" && exec "$viewer" --profile --report-aim </dev/null ) >"$log" 2>&1 &
game=$!
await_viewer

mark=$(wc -l <"$log")
xdotool key --window "$window" Return
await_aim "gun ready" "$mark" || fail "the gun never got ready"
xdotool click --window "$window" 1
for _ in $(seq 1 300); do grep -q "^Shot:" "$log" && break; sleep 0.1; done

profiles_before=$(grep -c "^Profile:" "$log")
kill -STOP $game
sleep 2
kill -CONT $game
for _ in $(seq 1 300); do grep -q "^Stalled frame" "$log" && break; sleep 0.1; done
# The period that holds the stall ends within five seconds.
for _ in $(seq 1 200); do [ "$(grep -c "^Profile:" "$log")" -gt "$profiles_before" ] && break; sleep 0.1; done
xdotool key --window "$window" Escape Up Return Down Return # the menu's QUIT, confirmed
for _ in $(seq 1 100); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
kill $game 2>/dev/null
wait $game 2>/dev/null
game=

stalled=$(grep -m1 "^Stalled frame" "$log")
dropped=$(sed -n 's/^Stalled frame: \([0-9.]*\) s of play dropped, 0.25 s simulated$/\1/p' "$log" | head -1)
if [ -n "$dropped" ] && awk "BEGIN { exit !($dropped >= 1.5 && $dropped <= 2.5) }"; then
  pass "the stall is dropped: \"$stalled\""
else
  fail "no stalled frame reported: ${stalled:-none}"; tail -5 "$log"
fi
most=$(sed -n 's/^Profile: .*, at most \([0-9]*\) steps a frame,.*/\1/p' "$log" | sort -n | tail -1)
if [ "$(grep -c "^Profile:" "$log")" -gt "$profiles_before" ] && [ -n "$most" ] && [ "$most" -le 15 ]; then
  pass "no frame took more than 15 steps (at most $most)"
else
  fail "a frame took ${most:-?} steps"; grep "^Profile:" "$log"
fi

echo "$failures failure(s)"
[ $failures -eq 0 ]
