#!/usr/bin/env bash
# Synthesises the five sound effects with sox: Data/Sound/{playerfire,playerhit,demonfire,demonhit,demondies}.wav
# Usage: bash sounds.sh OUT_DIR
# Each effect is mono 16-bit 44.1 kHz, shorter than a second, fades to silence and is normalised to a
# -1 dBFS peak, so it never clips.
set -euo pipefail
out=${1:?output directory}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fmt=(-r 44100 -b 16 -c 1)

# Player's gun: a falling plasma zap over a short crack of noise.
sox -R -D -n "${fmt[@]}" "$tmp/zap.wav" synth 0.32 square 1700:140 vol 0.5 fade q 0.002 0.32 0.22 gain -3
sox -R -D -n "${fmt[@]}" "$tmp/crack.wav" synth 0.07 whitenoise vol 0.7 fade q 0.001 0.07 0.06 pad 0 0.25 gain -3
sox -R -D -m "$tmp/zap.wav" "$tmp/crack.wav" "${fmt[@]}" "$out/playerfire.wav" \
    gain -8 lowpass 6000 pad 0 0.1 reverb 15 50 20 fade q 0 0.42 0.1 norm -1.5

# Player hurt: a low body thump with a rough, short exhale.
sox -R -D -n "${fmt[@]}" "$tmp/thump.wav" synth 0.35 sine 150:45 fade q 0.002 0.35 0.3 gain -3
sox -R -D -n "${fmt[@]}" "$tmp/breath.wav" synth 0.3 brownnoise vol 0.5 fade q 0.02 0.3 0.2 pad 0.03 0.02 gain -3
sox -R -D -m "$tmp/thump.wav" "$tmp/breath.wav" "${fmt[@]}" "$out/playerhit.wav" \
    gain -6 overdrive 8 lowpass 2500 fade q 0 0.35 0.12 norm -1.5

# Demon throws: a rising, roaring whoosh of fire.
sox -R -D -n "${fmt[@]}" "$tmp/whoosh.wav" synth 0.7 pinknoise vol 0.8 fade q 0.15 0.7 0.4 tremolo 18 40 gain -3
sox -R -D -n "${fmt[@]}" "$tmp/rumble.wav" synth 0.7 sawtooth 55:95 vol 0.4 fade q 0.05 0.7 0.4 gain -3
sox -R -D -m "$tmp/whoosh.wav" "$tmp/rumble.wav" "${fmt[@]}" "$out/demonfire.wav" \
    gain -6 bandpass 900 1.2k overdrive 6 gain -4 reverb 30 50 40 fade q 0 0.7 0.2 norm -1.5

# Demon hurt: a short guttural growl.
sox -R -D -n "${fmt[@]}" "$tmp/growl1.wav" synth 0.45 sawtooth 120:70 fade q 0.01 0.45 0.25 gain -3
sox -R -D -n "${fmt[@]}" "$tmp/growl2.wav" synth 0.45 sawtooth 123:72 vol 0.8 fade q 0.01 0.45 0.25 gain -3
sox -R -D -m "$tmp/growl1.wav" "$tmp/growl2.wav" "${fmt[@]}" "$out/demonhit.wav" \
    gain -6 tremolo 28 60 overdrive 18 lowpass 1400 fade q 0 0.45 0.15 norm -1.5

# Demon dies: a long falling roar that rattles out.
sox -R -D -n "${fmt[@]}" "$tmp/roar1.wav" synth 0.95 sawtooth 190:40 fade q 0.03 0.95 0.5 gain -3
sox -R -D -n "${fmt[@]}" "$tmp/roar2.wav" synth 0.95 sawtooth 196:42 vol 0.8 fade q 0.03 0.95 0.5 gain -3
sox -R -D -n "${fmt[@]}" "$tmp/rasp.wav" synth 0.95 brownnoise vol 0.6 fade q 0.05 0.95 0.6 gain -3
sox -R -D -m "$tmp/roar1.wav" "$tmp/roar2.wav" "$tmp/rasp.wav" "${fmt[@]}" "$out/demondies.wav" \
    gain -6 tremolo 11 50 overdrive 20 gain -6 lowpass 1800 reverb 40 50 60 fade q 0 0.95 0.35 norm -1.5

for f in playerfire playerhit demonfire demonhit demondies; do
  printf '%-11s %s s\n' "$f" "$(soxi -D "$out/$f.wav")"
done
