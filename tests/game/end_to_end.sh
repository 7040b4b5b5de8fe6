#!/usr/bin/env bash
# The real viewer on its own Xvfb display, driven with xdotool as a player
# would: the menu, Enter, a shot, the title, Escape; and the ways it refuses
# to start. Usage: end_to_end.sh VIEWER BUILD_DIR
set -uo pipefail
if [ -z "${END_TO_END_DISPLAY:-}" ]; then
  END_TO_END_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

viewer=$(realpath "$1")
build=$(realpath "$2")
frame_check="$build/tests/game/game_frame_check"
work=$(mktemp -d)
trap 'kill $game 2>/dev/null; rm -rf "$work"' EXIT
game=
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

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
( cd "$build" && exec "$viewer" </dev/null ) >"$log" 2>&1 &
game=$!
for _ in $(seq 1 1800); do
  grep -q "^Ready" "$log" && break
  kill -0 $game 2>/dev/null || break
  sleep 0.1
done
grep -q "^Ready" "$log" || { fail "the viewer did not start"; tail -20 "$log"; exit 1; }
window=$(xdotool search --sync --pid $game --name 'Viewer|FPS' | head -1)
xdotool windowfocus "$window"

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

xdotool key --window "$window" Return
sleep 1
screenshot playing
"$frame_check" playing "$work/playing.png" && pass "after Enter the traced level shows with the crosshair" \
  || fail "playing frame"

xdotool click --window "$window" 1
for _ in $(seq 1 300); do grep -q "^Shot:" "$log" && break; sleep 0.1; done
grep -q "^Shot: hit at .* enemies alerted" "$log" && pass "a click fires and alerts the demons" \
  || { fail "no shot on the console"; grep "^Shot" "$log"; }

xdotool key --window "$window" Escape
for _ in $(seq 1 600); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
wait $game; status=$?
game=
[ $status -eq 0 ] && pass "Escape exits with status 0" || fail "exit status $status"
grep -q "LoaderAssimp" "$build/Output.log" && pass "Output.log holds the loader lines" || fail "Output.log"
grep -q "^Scene num entities 147" "$log" && pass "entity count line" || fail "entity count line"

rm -f "$build"/screenshot-*.png
echo "$failures failure(s)"
[ $failures -eq 0 ]
