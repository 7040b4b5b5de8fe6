#!/usr/bin/env bash
# The menu Escape opens over a paused game, played through the real window:
# the options page changes the mouse sensitivity, the settings file keeps it
# and the next start reads it back (the command line wins over it, a damaged
# file is named and ignored); a click on the held game (P or the menu) fires
# nothing on resume. Usage: menu_end_to_end.sh VIEWER BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/viewer_session.sh"

viewer=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
settings_file="$XDG_CONFIG_HOME/viewer/settings.conf"
trap 'kill $game 2>/dev/null; rm -rf "$work"' EXIT
game=
log="$work/game.txt"

after() { tail -n +"$(($1 + 1))" "$log"; } # the log after line $1
await_line() { # pattern mark: waits for a line matching $1 after line $2
  for _ in $(seq 1 300); do
    after "$2" | grep -q -E "$1" && return 0
    kill -0 "$game" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
shots() { grep -c "^Shot:" "$log"; }

( cd "$build" && exec "$viewer" --report-aim </dev/null ) >"$log" 2>&1 &
game=$!
await_viewer
grep -q "^Settings: mouse-sensitivity = 1, .*(kept in \"$settings_file\")" "$log" \
  && pass "the settings in effect and their file are named" || { fail "settings line"; grep "^Settings" "$log"; }

mark=$(wc -l <"$log")
xdotool key --window "$window" Return
await_aim "gun ready" "$mark" || fail "the gun never got ready"

# The menu: Escape holds the game; OPTIONS, two notches right on the sensitivity.
mark=$(wc -l <"$log")
xdotool key --window "$window" Escape
await_line "^Game paused" "$mark" && pass "Escape opens the menu over the paused game" || fail "no pause under the menu"
xdotool click --window "$window" 1 # on the menu: dropped
xdotool key --window "$window" Down Return Right Right
await_line "^Options kept in \"$settings_file\"" "$mark" && sleep 0.3
grep -q "^mouse-sensitivity = 1.2$" "$settings_file" 2>/dev/null \
  && pass "the options page changes the sensitivity and the file keeps it" \
  || { fail "the settings file"; cat "$settings_file"; }
mark=$(wc -l <"$log")
shots_before=$(shots)
xdotool key --window "$window" Escape Escape # back a page, then resume
await_line "^Game resumed" "$mark" && pass "Escape twice: back to the game" || fail "the menu did not close"
await_aim "gun ready" "$mark"
sleep 0.6
[ "$(shots)" -eq "$shots_before" ] && pass "a click on the menu fires nothing on resume" \
  || fail "a click made in the menu fired on resume"

# P: a click on the held game is dropped too; one made in play fires.
mark=$(wc -l <"$log")
xdotool key --window "$window" p
await_line "^Game paused" "$mark"
xdotool click --window "$window" 1
sleep 0.3
xdotool key --window "$window" p
await_line "^Game resumed" "$mark"
sleep 0.8 # the gun is long ready: a kept click would fire in the first step
[ "$(shots)" -eq "$shots_before" ] && pass "a click while paused fires nothing on resume" \
  || fail "a click made while paused fired on resume"
xdotool click --window "$window" 1
for _ in $(seq 1 100); do [ "$(shots)" -gt "$shots_before" ] && break; sleep 0.05; done
[ "$(shots)" -gt "$shots_before" ] && pass "a click in play fires" || fail "a click in play fired nothing"

xdotool key --window "$window" Escape Up Return Down Return # QUIT, confirmed
for _ in $(seq 1 300); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
wait $game; status=$?
game=
[ $status -eq 0 ] && pass "quit from the menu" || fail "exit status $status"

# The next start reads the file back; the command line wins over it.
( cd "$build" && timeout 300 "$viewer" --frames 2 </dev/null ) >"$work/second.txt" 2>&1
grep -q "^Settings: mouse-sensitivity = 1.2, " "$work/second.txt" && pass "the next start reads the sensitivity back" \
  || { fail "not read back"; grep "^Settings" "$work/second.txt"; }
( cd "$build" && timeout 300 "$viewer" --frames 2 --mouse-sensitivity 3 </dev/null ) >"$work/third.txt" 2>&1
grep -q "^Settings: mouse-sensitivity = 3, " "$work/third.txt" && pass "the command line wins over the file" \
  || { fail "command line"; grep "^Settings" "$work/third.txt"; }

# A damaged file: named, ignored, and the game plays.
printf 'mouse-sensitivity = 1.2\nvolume: loud\n' >"$settings_file"
( cd "$build" && timeout 300 "$viewer" --frames 2 </dev/null ) >"$work/damaged.txt" 2>&1; status=$?
if [ $status -eq 0 ] && grep -q "^viewer: the settings file \"$settings_file\" is damaged (line 2: " "$work/damaged.txt" \
   && grep -q "^Settings: mouse-sensitivity = 1, " "$work/damaged.txt" && grep -q "^Played 2 frames" "$work/damaged.txt"; then
  pass "a damaged settings file is named and ignored"
else
  fail "damaged settings file: status $status"; grep -E "^(viewer|Settings|Played)" "$work/damaged.txt"
fi

echo "$failures failure(s)"
[ $failures -eq 0 ]
