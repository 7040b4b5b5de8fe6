#!/usr/bin/env bash
# The game's sound, heard: OpenAL Soft mixes into a WAV file instead of a
# device (ALSOFT_CONF names a config with the "wave" driver), the viewer is
# played under its own Xvfb, and sox measures the file: the music plays from
# the start, and a shot, a demon's hurt sound and a demon's throw each add
# sound where the console says they happened. Usage: sound_end_to_end.sh VIEWER BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/viewer_session.sh"

viewer=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" # the player's own options stay out of the test
trap 'kill $game 2>/dev/null; rm -rf "$work"' EXIT
game=
now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", $* }"; }
holds() { awk "BEGIN { exit !($*) }"; }

printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$work/out.wav" >"$work/alsoft.conf"
log="$work/game.txt"
( cd "$build" && ALSOFT_CONF="$work/alsoft.conf" exec "$viewer" --report-aim --difficulty easy </dev/null ) >"$log" 2>&1 &
game=$!
await_viewer
grep -q "No sound device" "$log" && fail "the viewer found no sound device in the wave driver"

# Waits for the first line matching $1 after line $2 of the log; prints the wall time it showed up.
event_time() {
  for _ in $(seq 1 500); do
    grep -q -E "$1" < <(tail -n +"$(($2 + 1))" "$log") && { now; return 0; } # no pipe: tail's SIGPIPE would fail it
    kill -0 $game 2>/dev/null || break
    sleep 0.02
  done
  return 1
}
lines() { wc -l <"$log"; }

sleep 1.5 # the menu, with the music alone
menu_end=$(now)
mark=$(lines)
xdotool key --window "$window" Return

# A shot at the far wall straight ahead once the gun is ready (half a second
# into the game): the gun alone (it alerts the demons).
await_aim "gun ready" "$mark"
mark=$(lines)
xdotool click --window "$window" 1
shot=$(event_time "^Shot: hit at .* 0 enemy hit" "$mark")

# An eighth of a turn right and a little down, at Enemy03 (200, 25, -200),
# and a shot at it once it is in reach with the gun ready: the gun and the
# demon's hurt sound, before the demons' first decision (two seconds into the
# game) moves it or makes them throw. The player falls from the start point
# for more than a second: until the eye is low enough, the shot passes over
# the demon.
mark=$(lines)
xdotool mousemove_relative -- 196 22
await_aim "^Aim: Enemy03, gun ready$" "$mark"
mark=$(lines)
xdotool click --window "$window" 1
hurt=$(event_time "^Shot: hit at .* [1-9] enemy hit" "$mark")

# Standing still, the alerted demons throw: the first throw well clear of the
# hurt sound by demons near enough to be heard at full volume (the console
# names each thrower's distance).
throw=
for _ in 1 2 3 4 5 6; do
  mark=$(lines)
  throw=$(event_time "^Fireballs thrown" "$mark") || break
  farthest=$(tail -n +"$((mark + 1))" "$log" | grep -m1 "^Fireballs thrown" | grep -o '[0-9]* units away' \
    | awk '$1 > most { most = $1 } END { print most + 0 }')
  [ -n "$hurt" ] && holds "$throw - $hurt < 1 || $farthest > 450" || break
  throw=
done

# A volley from one side (the console names each thrower and its bearing):
# its sound comes from that side. On the easy rules the demons throw one by
# one, so a volley is often one demon's.
side_throw= side_lean=
for _ in $(seq 1 10); do
  mark=$(lines)
  at=$(event_time "^Fireballs thrown" "$mark") || break
  # Every thrower well off to the same side: the sines of the bearings all past 0.7, one sign.
  lean=$(tail -n +"$((mark + 1))" "$log" | grep -m1 "^Fireballs thrown" | grep -o -- '-*[0-9]* degrees' \
    | awk '{ s = sin($1 * 3.14159265 / 180); if (s > -0.7 && s < 0.7) mixed = 1; if (s > 0) right = 1; else left = 1 }
           END { if (mixed || (left && right)) print "0"; else print (right ? "1" : "-1") }')
  if [ -n "$lean" ] && [ "$lean" != 0 ]; then
    side_throw=$at side_lean=$lean
    break
  fi
done
sleep 1
xdotool key --window "$window" Escape Up Return Down Return # the menu's QUIT, confirmed
wait $game
end=$(now)
game=

# The file is written in real time from the device's opening to the end of the process.
[ -n "${SOUND_KEEP:-}" ] && cp "$work/out.wav" "$log" "$SOUND_KEEP"/
length=$(sox "$work/out.wav" -n stat 2>&1 | awk '/^Length/ { print $3 }')
[ -n "$length" ] || { fail "no audio written"; ls -la "$work"; exit 1; }
start=$(calc "$end - $length")
echo "audio: $length s; events at (s into the file): shot ${shot:+$(calc "$shot - $start")}," \
  "hurt ${hurt:+$(calc "$hurt - $start")}, throw ${throw:+$(calc "$throw - $start")}"
rms() { # from, seconds
  sox "$work/out.wav" -n trim "$(calc "$1 < 0 ? 0 : $1")" "$2" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}

music=$(rms 0 1)
menu_music=$(rms "$(calc "$menu_end - $start - 1.5")" 1.4)
echo "music alone: RMS $music over the first second, $menu_music in the menu"
holds "$music > 0.005 && $menu_music > 0.005" && pass "the music plays from the start" \
  || fail "no music (RMS $music, $menu_music)"

# Each event: a 50 ms stretch, near the moment the console showed it, louder
# by a third than the music alone (the effects leave the mix headroom). The mixer plays a little behind the game, the
# file's start is known to about a quarter second and a loaded machine adds
# to both, so the stretch is looked for from 0.4 s before to 0.5 s after.
loudest() { # wall-time: the highest RMS of the 50 ms stretches around it
  local at best=0 level i
  at=$(calc "$1 - $start")
  for i in $(seq -8 9); do
    level=$(rms "$(calc "$at + $i * 0.05")" 0.05)
    holds "$level > $best" && best=$level
  done
  echo "$best"
}
louder() { # name wall-time
  if [ -z "$2" ]; then
    fail "the console never showed the $1"
    return
  fi
  local level
  level=$(loudest "$2")
  if holds "$level > 1.3 * $menu_music"; then
    pass "the $1 adds sound at $(calc "$2 - $start") s (RMS $level against $menu_music)"
  else
    fail "the $1 at $(calc "$2 - $start") s: RMS $level against the music's $menu_music"
  fi
}
louder shot "$shot"
louder "demon's hurt sound" "$hurt"
louder throw "$throw"
# The hurt sound comes on top of the gun's.
if [ -n "$shot" ] && [ -n "$hurt" ]; then
  plain=$(loudest "$shot")
  hurting=$(loudest "$hurt")
  holds "$hurting > 1.2 * $plain" && pass "a shot that hurts a demon is louder than one that does not ($hurting, $plain)" \
    || fail "hurting shot RMS $hurting, plain shot $plain"
fi

# Stereo: the music alone is the same in both channels; a throw from the
# right is louder on the right, one from the left on the left.
channel_rms() { # channel from seconds
  sox "$work/out.wav" -n trim "$(calc "$2 < 0 ? 0 : $2")" "$3" remix "$1" stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }'
}
menu_side=$(sox "$work/out.wav" -n trim "$(calc "$menu_end - $start - 1.5")" 1.4 remix 1,2v-1 stat 2>&1 \
  | awk '/^RMS +amplitude/ { print $3 }')
holds "$menu_side < 0.001" && pass "the music is heard the same in both ears (side RMS $menu_side)" \
  || fail "the music leans to one side (side RMS $menu_side)"
if [ -n "$side_throw" ]; then
  from=$(calc "$side_throw - $start - 0.2")
  left=$(channel_rms 1 "$from" 0.7)
  right=$(channel_rms 2 "$from" 0.7)
  # Sounds from the middle (the music, a hit from behind) add the same energy
  # to both channels; the volley adds more to its own side.
  if holds "$side_lean > 0"; then near=$right far=$left side=right; else near=$left far=$right side=left; fi
  holds "$near * $near - $far * $far > 0.00005" \
    && pass "a volley from the $side is heard from there (RMS left $left, right $right)" \
    || fail "a volley from the $side: RMS left $left, right $right"
else
  fail "no volley came from one side"; grep "^Fireballs" "$log"
fi
peak=$(sox "$work/out.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { max = $3 } /^Minimum amplitude/ { min = -$3 } END { print (max > min ? max : min) }')
holds "$peak < 0.999" && pass "no sample at full scale (peak $peak)" || fail "the mix clips (peak $peak)"

echo "$failures failure(s)"
[ $failures -eq 0 ]
