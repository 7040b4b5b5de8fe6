# Sourced by the viewer's end-to-end scripts: their own Xvfb display, the
# pass and fail lines with their count, and the wait for a started viewer.

if [ -z "${END_TO_END_DISPLAY:-}" ]; then
  END_TO_END_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Waits until the viewer started as $game writes "Ready" into $log, then sets
# $window to its window and focuses it; ends the script when it never starts.
await_viewer() {
  for _ in $(seq 1 1800); do
    grep -q "^Ready" "$log" && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^Ready" "$log" || { fail "the viewer did not start"; tail -20 "$log"; exit 1; }
  window=$(xdotool search --sync --pid "$game" --name 'Viewer|FPS' | head -1)
  xdotool windowfocus "$window"
}

# Waits until the last "Aim:" line the viewer (run with --report-aim) printed
# after line $2 of $log matches $1: what a shot would do now, so the script
# acts on the game's state, not on a time that depends on the build's speed.
# Fails (status 1, naming the last aim line) when it never does.
await_aim() {
  local aim=
  for _ in $(seq 1 600); do
    aim=$(tail -n +"$(($2 + 1))" "$log" | grep "^Aim:" | tail -n 1)
    [[ "$aim" =~ $1 ]] && return 0
    kill -0 "$game" 2>/dev/null || break
    sleep 0.02
  done
  echo "the aim never matched \"$1\"; last: \"${aim:-none}\""
  return 1
}
