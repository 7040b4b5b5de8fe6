#!/usr/bin/env bash
# The game as a Windows player gets it: the players' zip unpacked, viewer.exe
# run from it under Wine on PoCL, on its own Xvfb display. Its menu after 150
# frames must equal this platform's build's pixel for pixel; Enter must start
# the game and a screenshot then show the traced level; the sound OpenAL Soft
# mixes into a WAV file (its wave driver, named by ALSOFT_CONF) must hold the
# music and the shot. Usage: game_under_wine.sh VIEWER BUILD_DIR WORK_DIR
# (WORK_DIR: where CrossBuildAndRun.cmake left build-windows/ and wine-prefix/).
set -uo pipefail
source "$(dirname "$0")/../game/viewer_session.sh"

viewer=$(realpath "$1")
build=$(realpath "$2")
work_dir=$(realpath "$3")
frame_check="$build/tests/game/game_frame_check"
compare="$build/tests/windows/compare_png"
zip=$(ls "$work_dir"/build-windows/viewer-*-win64.zip 2>/dev/null | head -n 1)
wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || true)
wineserver=$(command -v wineserver || command -v /usr/lib/wine/wineserver || true)
if [ -z "$zip" ] || [ -z "$wine" ]; then
  [ "${CI:-}" = true ] && { echo "FAIL: no players' zip in $work_dir/build-windows or no wine64"; exit 1; }
  echo "windows suite skipped: no players' zip (windows_cross_build_and_run makes it) or no wine64"
  exit 0
fi
work=$(mktemp -d)
game=
trap '[ -n "$game" ] && kill $game 2>/dev/null; "$wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
export WINEPREFIX="$work_dir/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# --- the zip -----------------------------------------------------------------
(cd "$work" && cmake -E tar xf "$zip") || { fail "cannot unpack $zip"; exit 1; }
player=$(ls -d "$work"/viewer-*-win64)
echo "$(basename "$zip"): $(du -k "$zip" | cut -f1) KiB, $(find "$player" -type f | wc -l) files"
missing=
for file in viewer.exe Lumivex.dll OpenAL32.dll libIL-1.dll libILU-1.dll sfml-system-2.dll sfml-window-2.dll \
            sfml-graphics-2.dll sfml-audio-2.dll README.txt MultiBVH.conf MultiBVH_Toplevel.conf \
            Lumivex/Renderer.cl Lumivex/Kernels/Records.cl Data/Level/level.fbx Data/Sound/music.ogg \
            Data/UI/ui_newgame.png Data/Shader/ui.frag licenses/openal-soft/COPYING licenses/devil/COPYING \
            licenses/freetype/FTL.TXT; do
  [ -f "$player/$file" ] || missing="$missing $file"
done
[ -z "$missing" ] && pass "the zip holds the game, its DLLs, data, kernels, README and licences" \
  || fail "missing from the zip:$missing"
unstripped=
for binary in "$player"/*.exe "$player"/*.dll; do
  x86_64-w64-mingw32-objdump -h "$binary" | grep -q '\.debug_' && unstripped="$unstripped $(basename "$binary")"
done
[ -z "$unstripped" ] && pass "every program and DLL is stripped" || fail "not stripped:$unstripped"
grep -q "FreeType Project" "$player/README.txt" && grep -q "LGPL" "$player/README.txt" \
  && pass "the README gives the licences and FreeType's credit" || fail "README without licences or credit"

# --- the menu, against this platform's build ------------------------------------
( cd "$build" && "$viewer" --frames 150 --screenshot "$work/menu-native.png" </dev/null ) >"$work/native.txt" 2>&1 \
  || { fail "the native viewer failed"; tail -20 "$work/native.txt"; }
( cd "$player" && timeout 300 "$wine" viewer.exe --frames 150 --screenshot menu.png </dev/null ) >"$work/menu.txt" 2>&1
status=$?
echo "--- viewer.exe --frames 150 --screenshot menu.png under Wine (exit $status; the library's allocation and packing lines left out):"
tr -d '\r' <"$work/menu.txt" | grep -v -E '^(Allocation of size|Created instance of node|Before:|After:|Packing|	[0-9])'
echo "---"
[ $status -eq 0 ] && grep -q "^Played 150 frames" "$work/menu.txt" && pass "viewer.exe played 150 frames under Wine" \
  || fail "viewer.exe under Wine: exit $status"
if compared=$("$compare" "$work/menu-native.png" "$player/menu.png"); then
  pass "the menu under Wine equals this platform's: $compared"
else
  fail "the menu under Wine differs from this platform's: $compared"
fi

# --- Enter, a traced frame, a shot, with sound into a file -------------------------
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$work/out.wav" >"$work/alsoft.conf"
log="$work/game.txt"
# The music a third of its default, so that one shot stands out of it plainly
# (the mix keeps the effects only about 9 dB over the music).
( cd "$player" && ALSOFT_CONF="$work/alsoft.conf" exec "$wine" viewer.exe --report-aim --music-volume 10 </dev/null ) >"$log" 2>&1 &
game=$!
for _ in $(seq 1 1800); do
  grep -q "^Ready" "$log" && break
  kill -0 $game 2>/dev/null || break
  sleep 0.1
done
grep -q "^Ready" "$log" || { fail "viewer.exe did not start"; tail -20 "$log"; exit 1; }
grep -q "No sound device" "$log" && fail "viewer.exe found no sound device in OpenAL Soft's wave driver"
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^(Viewer|FPS .*)$' | head -n 1)
xdotool windowfocus --sync "$window"

shot_time=
count_shots() { find "$player" -maxdepth 1 -name 'screenshot-*.png' | wc -l; }
mark=$(wc -l <"$log")
xdotool key Return
if await_aim "gun ready" "$mark"; then
  pass "Enter starts the game"
  xdotool key F12
  for _ in $(seq 1 300); do [ "$(count_shots)" -gt 0 ] && break; sleep 0.1; done
  shot=$(ls "$player"/screenshot-*.png 2>/dev/null | head -n 1)
  if [ -z "$shot" ]; then
    fail "F12 saved no screenshot"
  elif "$frame_check" playing "$shot" && ! "$compare" "$player/menu.png" "$shot" >/dev/null; then
    pass "the screenshot after Enter shows the traced level with the crosshair, not the menu"
  else
    fail "the screenshot after Enter is no traced frame"
  fi
  mark=$(wc -l <"$log")
  xdotool click 1
  for _ in $(seq 1 300); do
    tail -n +"$((mark + 1))" "$log" | grep -q "^Shot:" && { shot_time=$(date +%s.%N); break; }
    sleep 0.02
  done
  [ -n "$shot_time" ] && pass "a click fires" || fail "a click did not fire"
else
  fail "Enter did not start the game"
fi
sleep 1
# Escape in play opens the game's menu; its last entry quits once confirmed.
mark=$(wc -l <"$log")
xdotool key Escape
for _ in $(seq 1 300); do tail -n +"$((mark + 1))" "$log" | grep -q "^Game paused" && break; sleep 0.1; done
xdotool key Up Return
sleep 0.5
xdotool key Down Return
for _ in $(seq 1 300); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
if kill -0 $game 2>/dev/null; then
  fail "viewer.exe still runs 30 s after QUIT was confirmed"
  kill $game 2>/dev/null || true
fi
wait $game
status=$?
end_time=$(date +%s.%N)
game=
[ $status -eq 0 ] && pass "QUIT in the game's menu exits (exit 0)" || { fail "viewer.exe exit $status"; tail -20 "$log"; }

# --- the sound ---------------------------------------------------------------------
[ -n "${SOUND_KEEP:-}" ] && cp "$work/out.wav" "$log" "$SOUND_KEEP"/ && echo "$shot_time $end_time" >"$SOUND_KEEP/times"
if [ -s "$work/out.wav" ]; then
  echo "sox out.wav -n stat (the whole run):"
  sox "$work/out.wav" -n stat 2>&1 | tee "$work/stat.txt"
  length=$(awk '/^Length/ { print $3 }' "$work/stat.txt")
  calc() { awk "BEGIN { printf \"%.3f\", $* }"; }
  holds() { awk "BEGIN { exit !($*) }"; }
  rms() { # from, seconds
    sox "$work/out.wav" -n trim "$(calc "$1 < 0 ? 0 : $1")" "$2" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
  }
  # The file runs in real time from the device's opening to the process's end.
  shot_at=$(calc "$length - ($end_time - ${shot_time:-$end_time})")
  # The music alone: from the start to shortly before the shot.
  music=0
  holds "$shot_at > 0.6" && music=$(rms 0 "$(calc "$shot_at - 0.4")")
  # The gun: the loudest tenth of a second from shortly before the console
  # showed the shot (the mixer plays a little behind the game) to after it.
  loudest=0
  for i in $(seq -4 6); do
    level=$(rms "$(calc "$shot_at + $i * 0.1")" 0.1)
    holds "$level > $loudest" && loudest=$level
  done
  echo "audio: $length s; music alone RMS $music; the shot at $shot_at s, loudest 0.1 s RMS $loudest"
  holds "$music > 0.005" && pass "the music plays (RMS $music)" || fail "no music (RMS $music)"
  [ -n "$shot_time" ] && holds "$loudest > 2 * $music" && pass "the shot adds sound (RMS $loudest against $music)" \
    || fail "the shot: RMS $loudest against the music's $music"
else
  fail "OpenAL Soft wrote no sound to $work/out.wav"
fi

echo "$failures failure(s)"
[ $failures -eq 0 ]
