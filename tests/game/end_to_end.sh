#!/usr/bin/env bash
# The real viewer on its own Xvfb display, driven with xdotool as a player
# would: the menu, Enter, a shot, the title, the health bar falling when hit,
# the pause, a lost game's end screen, Enter back to the menu and a second
# game, Escape; and the ways it refuses to start. Usage: end_to_end.sh VIEWER BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/viewer_session.sh"

viewer=$(realpath "$1")
build=$(realpath "$2")
frame_check="$build/tests/game/game_frame_check"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" # the player's own options stay out of the test
trap 'kill $game 2>/dev/null; rm -rf "$work"' EXIT
game=

# --- refusals -----------------------------------------------------------------
"$viewer" --help >"$work/help.txt" 2>&1 && grep -q -- "--device" "$work/help.txt" \
  && pass "--help" || fail "--help"

"$viewer" --frames x >/dev/null 2>"$work/bad.txt"; status=$?
[ $status -eq 2 ] && grep -q "frames" "$work/bad.txt" && pass "a bad option exits 2" || fail "bad option: $status"

( cd "$build" && timeout 120 "$viewer" --device gpu </dev/null ) >"$work/gpu.txt" 2>&1; status=$?
if [ $status -eq 1 ] && grep -q "clCreateContextFromType failed with status -1 (CL_DEVICE_NOT_FOUND)" "$work/gpu.txt"; then
  pass "--device gpu exits 1 naming the failing call and its status"
else
  fail "--device gpu: status $status"; tail -5 "$work/gpu.txt"
fi

# A run-time directory without the demon model.
run="$work/run"
mkdir -p "$run/Data"
ln -s "$build/Lumivex" "$run/Lumivex"
for f in "$build"/*.conf; do ln -s "$f" "$run/"; done
for d in "$build"/Data/*; do [ "$(basename "$d")" = Level ] || ln -s "$d" "$run/Data/"; done
mkdir "$run/Data/Level"
for f in "$build"/Data/Level/*; do [ "$(basename "$f")" = demon.fbx ] || ln -s "$f" "$run/Data/Level/"; done
( cd "$run" && timeout 120 "$viewer" </dev/null ) >"$work/missing.txt" 2>&1; status=$?
if [ $status -eq 1 ] && grep -q "Data/Level/demon.fbx" "$work/missing.txt"; then
  pass "a missing model exits 1 naming it"
else
  fail "missing model: status $status"; tail -5 "$work/missing.txt"
fi

# No X display: one line and exit 1, before SFML aborts the process.
for display in unset :999; do
  if [ $display = unset ]; then
    ( cd "$build" && env -u DISPLAY "$viewer" </dev/null ) >"$work/nodisplay.txt" 2>&1; status=$?
  else
    ( cd "$build" && DISPLAY=$display "$viewer" </dev/null ) >"$work/nodisplay.txt" 2>&1; status=$?
  fi
  if [ $status -eq 1 ] && [ "$(wc -l <"$work/nodisplay.txt")" -eq 1 ] && grep -q "^viewer: no X display" "$work/nodisplay.txt"; then
    pass "DISPLAY $display: one line and exit 1"
  else
    fail "DISPLAY $display: status $status"; cat "$work/nodisplay.txt"
  fi
done

# Data files that are directories, with a sound device (OpenAL Soft writing to a
# file): a sound and the music are skipped and the overlay shader counts as not
# loaded, each with one line, and the game plays (a directory sound used to hang
# start-up, a directory shader to end it in std::bad_alloc). A --screenshot that
# cannot be written makes the exit status 1.
odd="$work/odd"
mkdir -p "$odd/Data"
ln -s "$build/Lumivex" "$odd/Lumivex"
for f in "$build"/*.conf; do ln -s "$f" "$odd/"; done
for d in "$build"/Data/*; do
  case $(basename "$d") in Sound|Shader) mkdir "$odd/Data/$(basename "$d")"; ln -s "$d"/* "$odd/Data/$(basename "$d")/";;
    *) ln -s "$d" "$odd/Data/";; esac
done
for f in Sound/demonhit.wav Sound/music.ogg Shader/ui.vert; do rm "$odd/Data/$f"; mkdir "$odd/Data/$f"; done
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$work/sound.wav" >"$work/alsoft.conf"
( cd "$odd" && ALSOFT_CONF="$work/alsoft.conf" timeout 120 "$viewer" --frames 2 --screenshot "$work/none/shot.png" \
    </dev/null ) >"$work/odd.txt" 2>&1; status=$?
if [ $status -eq 1 ] && [ -s "$work/sound.wav" ] \
  && grep -q '^viewer: sound "Data/Sound/demonhit.wav" is not a regular file; playing without it$' "$work/odd.txt" \
  && grep -q '^viewer: music "Data/Sound/music.ogg" is not a regular file; playing without it$' "$work/odd.txt" \
  && grep -q '^viewer: shader "Data/Shader/ui.vert" is not a regular file; drawing the overlay without it$' "$work/odd.txt" \
  && grep -q "^viewer: cannot save the screenshot" "$work/odd.txt" && grep -q "^Played 2 frames" "$work/odd.txt"; then
  pass "directories for data files are skipped; an unwritable --screenshot exits 1"
else
  fail "data files that are directories: status $status"; tail -5 "$work/odd.txt"
fi

# --- a short game -------------------------------------------------------------
log="$work/game.txt"
rm -f "$build"/screenshot-*.png "$build/Output.log"
( cd "$build" && exec "$viewer" --report-aim </dev/null ) >"$log" 2>&1 &
game=$!
await_viewer

screenshot() { # saves the next presented frame as $work/$1.png
  local count
  count=$(find "$build" -maxdepth 1 -name 'screenshot-*.png' | wc -l)
  xdotool key --window "$window" F12
  for _ in $(seq 1 300); do
    [ "$(find "$build" -maxdepth 1 -name 'screenshot-*.png' | wc -l)" -gt "$count" ] && break
    sleep 0.1
  done
  local newest
  newest=$(ls -t "$build"/screenshot-*.png 2>/dev/null | head -1)
  [ -n "$newest" ] && mv "$newest" "$work/$1.png"
}

screenshot menu
"$frame_check" menu "$work/menu.png" && pass "the menu is black with its sprites" || fail "menu frame"

title=$(xdotool getwindowname "$window")
[[ "$title" =~ ^FPS\ [0-9]+\.[0-9]{2},\ MRays/s\ [0-9]+\.[0-9]{2}$ ]] && pass "title \"$title\"" \
  || fail "title \"$title\""

# The game runs once the gun is ready, half a second into it: a click then fires.
mark=$(wc -l <"$log")
xdotool key --window "$window" Return
await_aim "gun ready" "$mark"
screenshot playing
"$frame_check" playing "$work/playing.png" && pass "after Enter the traced level shows with the crosshair" \
  || fail "playing frame"
# The overlay's translucent panels leave the back buffer's alpha below one; the image is opaque, as on screen.
"$frame_check" opaque "$work/playing.png" && pass "F12 saves an opaque image" || fail "F12's image lets the background through"

bar_length() { "$frame_check" health "$1" | sed -n 's/^health bar: \([0-9]*\) px$/\1/p'; }
full_bar=$(bar_length "$work/playing.png")

xdotool click --window "$window" 1
for _ in $(seq 1 300); do grep -q "^Shot:" "$log" && break; sleep 0.1; done
grep -q "^Shot: hit at .* enemies alerted" "$log" && pass "a click fires and alerts the demons" \
  || { fail "no shot on the console"; grep "^Shot" "$log"; }

# Standing still, the alerted demons' fireballs find the player.
for _ in $(seq 1 600); do grep -q "^Player hit" "$log" && break; sleep 0.1; done
sleep 0.6 # past the red flash
screenshot hurt
hurt_bar=$(bar_length "$work/hurt.png")
if grep -q "^Player hit" "$log" && [ -n "$full_bar" ] && [ -n "$hurt_bar" ] && [ "$full_bar" -gt 100 ] \
   && [ "$hurt_bar" -lt "$full_bar" ] && [ "$hurt_bar" -gt 0 ]; then
  pass "the health bar falls when hit ($full_bar -> $hurt_bar px)"
else
  fail "health bar: full ${full_bar:-?} px, after a hit ${hurt_bar:-?} px"; grep "^Player hit" "$log"
fi

# P holds the game: nothing moves, nothing happens, and P lets it go on.
xdotool key --window "$window" p
sleep 0.5
screenshot paused1 # taken after P took effect, whenever that was: count from here
events_before=$(grep -c -E "^(Player hit|Fireballs|Shot)" "$log")
sleep 1
screenshot paused2
events_after=$(grep -c -E "^(Player hit|Fireballs|Shot)" "$log")
if "$frame_check" equal "$work/paused1.png" "$work/paused2.png" && [ "$events_before" -eq "$events_after" ]; then
  pass "P pauses: two frames a second apart are the same"
else
  fail "the pause let the game move ($events_before -> $events_after events)"
fi
xdotool key --window "$window" p

# The demons finish the player off; the end screen says what next.
for _ in $(seq 1 1200); do grep -q "^You died" "$log" && break; sleep 0.1; done
if grep -q "^You died" "$log"; then
  # A loaded machine may still be presenting the last playing frames: a few tries.
  shown=
  for try in 1 2 3; do
    sleep 0.6
    screenshot lost
    "$frame_check" endscreen "$work/lost.png" && { shown=1; break; }
  done
  [ -n "$shown" ] && pass "the lose screen shows the figures and the prompt" || fail "lose screen"
else
  fail "the player never died"; tail -5 "$log"
fi

# Enter: back to the menu, and a second game that plays from a full bar.
shots_before=$(grep -c "^Shot:" "$log")
xdotool key --window "$window" Return
sleep 0.5
screenshot menu2
"$frame_check" menu "$work/menu2.png" && grep -q "^Back to the menu" "$log" && pass "Enter goes back to the menu" \
  || fail "no way back to the menu"
mark=$(wc -l <"$log")
xdotool key --window "$window" Return
await_aim "gun ready" "$mark"
screenshot second
second_bar=$(bar_length "$work/second.png")
xdotool click --window "$window" 1
for _ in $(seq 1 300); do [ "$(grep -c "^Shot:" "$log")" -gt "$shots_before" ] && break; sleep 0.1; done
if "$frame_check" playing "$work/second.png" && [ "${second_bar:-0}" -eq "$full_bar" ] \
   && [ "$(grep -c "^Shot:" "$log")" -gt "$shots_before" ]; then
  pass "the second game plays from full health"
else
  fail "second game: bar ${second_bar:-?} px (full $full_bar)"
fi

# Escape in play opens the menu over the paused game; its last entry quits
# once confirmed.
mark=$(wc -l <"$log")
xdotool key --window "$window" Escape
for _ in $(seq 1 300); do tail -n +"$((mark + 1))" "$log" | grep -q "^Game paused" && break; sleep 0.1; done
kill -0 $game 2>/dev/null && tail -n +"$((mark + 1))" "$log" | grep -q "^Game paused" \
  && pass "Escape in play pauses under the menu" || fail "Escape in play did not open the menu"
xdotool key --window "$window" Up Return
sleep 0.5
kill -0 $game 2>/dev/null && pass "QUIT asks first" || fail "QUIT left without asking"
xdotool key --window "$window" Down Return
for _ in $(seq 1 600); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
wait $game; status=$?
game=
[ $status -eq 0 ] && pass "quitting from the menu exits with status 0" || fail "exit status $status"
grep -q "LoaderAssimp" "$build/Output.log" && pass "Output.log holds the loader lines" || fail "Output.log"
grep -q "^Scene num entities 147" "$log" && pass "entity count line" || fail "entity count line"

rm -f "$build"/screenshot-*.png
[ -n "${END_TO_END_KEEP:-}" ] && cp "$work"/*.png "$END_TO_END_KEEP"/
echo "$failures failure(s)"
[ $failures -eq 0 ]
