"""Small procedural-image toolkit: tileable value noise and an RGB PNG writer.

Pure Python (zlib + struct) so the texture generator needs nothing beyond the
standard library. Images are lists of floats in [0, 1], row-major, top row first.
"""
import random
import struct
import zlib


def write_png(path, width, height, rgb):
    """Writes an 8-bit RGB PNG. rgb is a flat list of (r, g, b) float triples in [0, 1]."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type None
        base = y * width
        for x in range(width):
            r, g, b = rgb[base + x]
            rows += bytes((to_byte(r), to_byte(g), to_byte(b)))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        out.write(chunk(b"IEND", b""))


def to_byte(v):
    v = int(v * 255.0 + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v


def smooth(t):
    return t * t * (3.0 - 2.0 * t)


def value_noise(size, period, seed):
    """One octave of tileable value noise: size x size samples, lattice of period x period cells."""
    rng = random.Random(seed)
    lattice = [[rng.random() for _ in range(period)] for _ in range(period)]
    cell = size / period
    axis = []
    for i in range(size):
        f = i / cell
        i0 = int(f)
        axis.append((i0 % period, (i0 + 1) % period, smooth(f - i0)))
    out = [0.0] * (size * size)
    for y in range(size):
        y0, y1, ty = axis[y]
        row0, row1 = lattice[y0], lattice[y1]
        base = y * size
        for x in range(size):
            x0, x1, tx = axis[x]
            a = row0[x0] + (row0[x1] - row0[x0]) * tx
            b = row1[x0] + (row1[x1] - row1[x0]) * tx
            out[base + x] = a + (b - a) * ty
    return out


def fbm(size, period, octaves, seed, gain=0.5):
    """Fractal sum of value-noise octaves, normalised to [0, 1]; tileable over the image."""
    total = [0.0] * (size * size)
    amplitude, norm = 1.0, 0.0
    for octave in range(octaves):
        layer = value_noise(size, min(period << octave, size), seed + 101 * octave)
        for i, v in enumerate(layer):
            total[i] += v * amplitude
        norm += amplitude
        amplitude *= gain
    return [v / norm for v in total]


def mix(a, b, t):
    return a + (b - a) * t


def mix3(c0, c1, t):
    return (mix(c0[0], c1[0], t), mix(c0[1], c1[1], t), mix(c0[2], c1[2], t))


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def hash01(*values):
    """Deterministic pseudo-random float in [0, 1) from integers."""
    h = 2166136261
    for v in values:
        h = ((h ^ (v & 0xFFFFFFFF)) * 16777619) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0x5bd1e995) & 0xFFFFFFFF
    h ^= h >> 15
    return h / 4294967296.0
