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
