"""Composes the background music: a dark, slow loop in D minor (drone, choir pad, bell arpeggio
and low drums), written as a 16-bit mono WAV that sounds.sh-style tools turn into OGG.

Usage: python3 music.py OUT.wav
The piece is rendered on a circular timeline: every note's tail that runs past the end is added
back at the start, and every sustained oscillator completes a whole number of cycles, so the file
loops without a click.
"""
import math
import random
import struct
import sys
import wave

RATE = 22050
BPM = 72
BEATS = 64                      # 16 bars of 4/4
BEAT = 60.0 / BPM
LENGTH = int(round(BEATS * BEAT * RATE))
TABLE = 4096

random.seed(1234)


def note_hz(name):
    names = {"C": 0, "C#": 1, "Db": 1, "D": 2, "Eb": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "Ab": 8, "A": 9, "Bb": 10, "B": 11}
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((names[pitch] + 12 * (octave + 1) - 69) / 12.0)


def looped(freq):
    """Nearest frequency that completes a whole number of cycles over the loop."""
    seconds = LENGTH / RATE
    return round(freq * seconds) / seconds


def wavetable(harmonics):
    table = [0.0] * TABLE
    for k, amp in harmonics:
        for i in range(TABLE):
            table[i] += amp * math.sin(2 * math.pi * k * i / TABLE)
    peak = max(abs(v) for v in table)
    return [v / peak for v in table]


SAW_SOFT = wavetable([(k, 1.0 / k ** 1.3) for k in range(1, 9)])
CHOIR = wavetable([(1, 1.0), (2, 0.5), (3, 0.35), (4, 0.12), (5, 0.08), (6, 0.05)])

mix = [0.0] * LENGTH


def add_tone(start, duration, freq, table, amp, attack, release, vibrato=0.0):
    """Adds a sustained tone with a linear attack and release; wraps around the loop end."""
    n = int(duration * RATE)
    a, r = max(1, int(attack * RATE)), max(1, int(release * RATE))
    step = freq * TABLE / RATE
    phase = random.random() * TABLE
    s0 = int(start * RATE)
    for i in range(n + r):
        env = min(1.0, i / a) if i < n else max(0.0, 1.0 - (i - n) / r) * min(1.0, n / a)
        if vibrato:
            phase += step * (1.0 + vibrato * math.sin(2 * math.pi * 5.0 * i / RATE))
        else:
            phase += step
        mix[(s0 + i) % LENGTH] += amp * env * table[int(phase) % TABLE]


def add_bell(start, freq, amp, decay=2.5):
    partials = ((1.0, 1.0, 1.0), (2.0, 0.45, 1.6), (2.76, 0.3, 2.2), (5.4, 0.12, 3.5), (8.93, 0.05, 5.0))
    n = int(decay * 2.0 * RATE)
    s0 = int(start * RATE)
    for ratio, pamp, speed in partials:
        w = 2 * math.pi * freq * ratio / RATE
        k = speed / (decay * RATE)
        for i in range(n):
            mix[(s0 + i) % LENGTH] += amp * pamp * math.exp(-i * k) * math.sin(w * i) * min(1.0, i / 40.0)


def add_drum(start, amp, pitch=70.0):
    n = int(0.9 * RATE)
    s0 = int(start * RATE)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = pitch * (0.55 + 0.45 * math.exp(-t * 18))
        phase += 2 * math.pi * f / RATE
        body = math.sin(phase) * math.exp(-t * 5.0)
        click = (random.random() * 2 - 1) * math.exp(-t * 90.0) * 0.35
        mix[(s0 + i) % LENGTH] += amp * (body + click)


def compose():
    bar = 4 * BEAT
    chords = [("D3", "F3", "A3"), ("Bb2", "D3", "F3"), ("G2", "Bb2", "D3"), ("A2", "C#3", "E3")]
    arps = [("D4", "A4", "F4", "A4"), ("D4", "F4", "Bb4", "F4"), ("G4", "D5", "Bb4", "G4"), ("E4", "A4", "C#5", "A4")]
    # drone over the whole loop: D and A, a whole number of cycles each
    for name, amp in (("D2", 0.16), ("A2", 0.07), ("D1", 0.10)):
        add_tone(0.0, LENGTH / RATE, looped(note_hz(name)), SAW_SOFT, amp, 0.0, 0.0)
    for b in range(16):
        chord = chords[b % 4]
        t = b * bar
        for name in chord:
            add_tone(t, bar, note_hz(name), CHOIR, 0.06, 0.9, 1.2, vibrato=0.004)
        if b >= 4:  # the bells enter after the first four bars
            arp = arps[b % 4]
            for i, name in enumerate(arp):
                vel = 0.11 if i == 0 else 0.07
                add_bell(t + i * BEAT, note_hz(name), vel)
            if b % 4 == 3:
                add_bell(t + 3.5 * BEAT, note_hz("D5"), 0.05)
        # drums: heavy on one, lighter pickups; a fill every fourth bar
        add_drum(t, 0.55)
        add_drum(t + 2 * BEAT, 0.35)
        if b >= 8:
            add_drum(t + 2.5 * BEAT, 0.25, pitch=90.0)
        if b % 4 == 3:
            add_drum(t + 3 * BEAT, 0.3, pitch=95.0)
            add_drum(t + 3.5 * BEAT, 0.35, pitch=110.0)


def write(path):
    peak = max(abs(v) for v in mix)
    scale = 0.7 / peak * 32767.0  # about -3 dBFS: the game plays music at volume 35
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(v * scale)) for v in mix))


if __name__ == "__main__":
    compose()
    write(sys.argv[1])
    print("music: %.1f s at %d Hz" % (LENGTH / RATE, RATE))
