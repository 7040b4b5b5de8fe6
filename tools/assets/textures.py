"""Generates the procedural texture images of the level, the demon and the fireball.

Usage: python3 textures.py OUTPUT_DIR
Every image is an opaque RGB PNG with power-of-two sides. Model parts map whole
textures (UVs inside [0, 1]), so the stone textures tile seamlessly at their edges.
"""
import math
import os
import sys

from imagekit import clamp01, fbm, hash01, mix3, value_noise, write_png


def flagstones(size=512):
    grain = fbm(size, 8, 5, seed=11)
    cracks = fbm(size, 4, 4, seed=12)
    rows, stone = 4, size // 4
    out = []
    for y in range(size):
        row = y // stone
        for x in range(size):
            shifted = (x + row * stone // 2) % size
            col = shifted // stone
            lx, ly = shifted % stone, y % stone
            edge = min(lx, stone - 1 - lx, ly, stone - 1 - ly)
            i = y * size + x
            n = grain[i]
            tint = hash01(row, col, 3)
            base = mix3((0.20, 0.19, 0.18), (0.30, 0.27, 0.24), tint)
            shade = 0.75 + 0.5 * n
            if edge < 3:
                c = (0.05, 0.045, 0.04)
            else:
                bevel = clamp01((edge - 3) / 9.0)
                shade *= 0.6 + 0.4 * bevel
                if abs(cracks[i] - 0.5) < 0.008 + 0.004 * tint:
                    shade *= 0.45
                c = tuple(v * shade for v in base)
            out.append(c)
    return out


def bricks(size=512):
    grain = fbm(size, 16, 4, seed=21)
    stains = fbm(size, 4, 3, seed=22)
    brick_h, brick_w = size // 8, size // 4
    out = []
    for y in range(size):
        row = y // brick_h
        for x in range(size):
            shifted = (x + (row % 2) * brick_w // 2) % size
            col = shifted // brick_w
            lx, ly = shifted % brick_w, y % brick_h
            edge = min(lx, brick_w - 1 - lx, ly, brick_h - 1 - ly)
            i = y * size + x
            tint = hash01(row, col, 7)
            base = mix3((0.22, 0.12, 0.10), (0.30, 0.20, 0.16), tint)
            if edge < 3:
                c = (0.04, 0.03, 0.03)
            else:
                shade = (0.7 + 0.55 * grain[i]) * (0.65 + 0.35 * clamp01((edge - 3) / 6.0))
                shade *= 0.75 + 0.35 * stains[i]
                c = tuple(v * shade for v in base)
            out.append(c)
    return out


def carved_stone(size=256):
    grain = fbm(size, 8, 5, seed=31)
    streak = value_noise(size, 32, seed=32)
    out = []
    for y in range(size):
        band = 1.0 if (y % 64) > 3 else 0.55  # chisel courses
        for x in range(size):
            i = y * size + x
            n = grain[i] * 0.8 + streak[(y // 4) * size + x] * 0.2
            shade = (0.55 + 0.7 * n) * band
            out.append((0.24 * shade, 0.23 * shade, 0.25 * shade))
    return out


def rune_circle(size=512):
    base = flagstones(size)
    grain = fbm(size, 16, 3, seed=41)
    c = size / 2.0
    glyphs = 12
    out = []
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5 - c) / c, (y + 0.5 - c) / c
            r = math.hypot(dx, dy)
            a = math.atan2(dy, dx) % (2 * math.pi)
            d = min(abs(r - 0.86), abs(r - 0.70), abs(r - 0.30))
            # glyphs: short radial and arc strokes between the two outer rings
            slot = int(a / (2 * math.pi) * glyphs)
            local = a / (2 * math.pi) * glyphs - slot
            if 0.72 < r < 0.84:
                rr = (r - 0.72) / 0.12
                for stroke in range(3):
                    pos = 0.2 + 0.6 * hash01(slot, stroke, 1)
                    if hash01(slot, stroke, 2) < 0.5:
                        d = min(d, abs(local - pos) * 0.36 * r * 2 * math.pi / glyphs)
                    else:
                        d = min(d, abs(rr - pos) * 0.12 + (0.0 if 0.2 < local < 0.8 else 1.0))
            # a six-pointed star inside the inner ring
            for k in range(6):
                t0 = k * math.pi / 3 + math.pi / 6
                t1 = t0 + 2 * math.pi / 3
                ax, ay = 0.70 * math.cos(t0), 0.70 * math.sin(t0)
                bx, by = 0.70 * math.cos(t1), 0.70 * math.sin(t1)
                ex, ey = bx - ax, by - ay
                t = clamp01(((dx - ax) * ex + (dy - ay) * ey) / (ex * ex + ey * ey))
                d = min(d, math.hypot(dx - ax - ex * t, dy - ay - ey * t))
            glow = math.exp(-(d / 0.012) ** 2) + 0.35 * math.exp(-(d / 0.05) ** 2)
            glow *= 0.8 + 0.4 * grain[y * size + x]
            b = base[y * size + x]
            dark = 0.75 if r < 0.9 else 1.0
            out.append((min(1.0, b[0] * dark + 1.0 * glow),
                        min(1.0, b[1] * dark + 0.42 * glow),
                        min(1.0, b[2] * dark + 0.10 * glow)))
    return out


def iron_plates(size=256):
    grain = fbm(size, 8, 4, seed=51)
    rust = fbm(size, 4, 4, seed=52)
    plate = size // 2
    out = []
    for y in range(size):
        for x in range(size):
            lx, ly = x % plate, y % plate
            edge = min(lx, plate - 1 - lx, ly, plate - 1 - ly)
            i = y * size + x
            tread = 0.85 if ((x // 8 + y // 8) % 2 == 0 and edge > 12) else 1.0
            c = mix3((0.16, 0.16, 0.17), (0.30, 0.16, 0.08), clamp01((rust[i] - 0.45) * 3.0))
            shade = (0.7 + 0.6 * grain[i]) * tread
            if edge < 2:
                shade *= 0.3
            for cx, cy in ((8, 8), (plate - 9, 8), (8, plate - 9), (plate - 9, plate - 9)):
                dr = math.hypot(lx - cx, ly - cy)
                if dr < 4.5:
                    shade *= 1.5 - 0.15 * dr
            out.append(tuple(v * shade for v in c))
    return out


# Demon texture: vertical bands by u, so a flipped v cannot move a part into another band.
DEMON_BANDS = {"skin": (0, 256), "hide": (256, 384), "horn": (384, 480), "eye": (480, 512)}


def demon_skin(size=512):
    mottle = fbm(size, 8, 5, seed=61)
    sinew = fbm(size, 16, 3, seed=62)
    cracks = fbm(size, 8, 4, seed=63)
    out = []
    for y in range(size):
        for x in range(size):
            i = y * size + x
            if x < 256:
                # red hide over corded muscle, with a few glowing fissures
                c = mix3((0.30, 0.04, 0.03), (0.66, 0.13, 0.06), mottle[i])
                groove = clamp01(abs(sinew[i] - 0.5) * 14.0)
                c = tuple(v * (0.55 + 0.45 * groove) for v in c)
                # fissures only in a few patches, wide enough to survive the smaller mipmap levels
                if sinew[i] > 0.58 and abs(cracks[i] - 0.5) < 0.012:
                    c = (1.0, 0.45, 0.1)
            elif x < 384:
                # dark leathery hide: wings, tail, hands, feet
                fold = 0.75 + 0.25 * math.sin(y * math.pi / 12.0 + 3.0 * mottle[i])
                c = tuple(v * fold * (0.75 + 0.5 * mottle[i]) for v in (0.30, 0.10, 0.08))
            elif x < 480:
                # horn and claw: ivory with dark growth rings
                ring = 0.8 + 0.2 * math.sin(y * math.pi / 6.0 + 4.0 * sinew[i])
                c = tuple(v * ring for v in mix3((0.82, 0.76, 0.60), (0.40, 0.34, 0.26), clamp01(mottle[i] * 1.4 - 0.2)))
            else:
                c = (1.0, 0.85 + 0.1 * mottle[i], 0.25)
            out.append(c)
    return out


def banner(width=128, height=256):
    """Crimson cloth with vertical folds, a gold border and a horned sigil."""
    weave = fbm(256, 16, 3, seed=81)
    out = []
    for y in range(height):
        for x in range(width):
            u, v = (x + 0.5) / width, (y + 0.5) / height
            fold = 0.72 + 0.28 * math.sin(u * math.pi * 6.0)
            c = tuple(k * fold * (0.85 + 0.3 * weave[(y % 256) * 256 + x]) for k in (0.45, 0.05, 0.06))
            border = min(u, 1 - u, v) * width
            if 4 < border < 9:
                c = (0.85, 0.62, 0.20)
            # sigil: a ring, a crescent of horns on it and a downward triangle inside
            dx, dy = (u - 0.5) * 2.0, (v - 0.42) * 2.0 * height / width
            r = math.hypot(dx, dy)
            d = abs(r - 0.62)
            horn = abs(math.hypot(dx, dy + 0.55) - 0.55)
            if dy < -0.25 and abs(dx) > 0.2:
                d = min(d, horn)
            for (ax, ay), (bx, by) in (((-0.45, -0.2), (0.45, -0.2)), ((0.45, -0.2), (0.0, 0.5)), ((0.0, 0.5), (-0.45, -0.2))):
                ex, ey = bx - ax, by - ay
                t = clamp01(((dx - ax) * ex + (dy - ay) * ey) / (ex * ex + ey * ey))
                d = min(d, math.hypot(dx - ax - ex * t, dy - ay - ey * t))
            gold = clamp01(1.0 - (d - 0.035) / 0.03)
            c = mix3(c, (0.95, 0.72, 0.25), gold)
            out.append(c)
    return out


def plasma(size=128):
    fire = fbm(size, 4, 5, seed=71)
    out = []
    for i, n in enumerate(fire):
        t = clamp01((n - 0.3) * 2.2)
        out.append(mix3((1.0, 0.38, 0.04), (1.0, 0.96, 0.70), t))
    return out


TEXTURES = [
    ("level_floor.png", 512, flagstones),
    ("level_wall.png", 512, bricks),
    ("level_stone.png", 256, carved_stone),
    ("level_rune.png", 512, rune_circle),
    ("level_iron.png", 256, iron_plates),
    ("level_banner.png", (128, 256), banner),
    ("demon.png", 512, demon_skin),
    ("plasma.png", 128, plasma),
]


def main():
    out_dir = sys.argv[1]
    only = set(sys.argv[2:])
    os.makedirs(out_dir, exist_ok=True)
    for name, size, make in TEXTURES:
        if only and name not in only:
            continue
        width, height = size if isinstance(size, tuple) else (size, size)
        pixels = make(width, height) if isinstance(size, tuple) else make(size)
        write_png(os.path.join(out_dir, name), width, height, pixels)
        print("wrote", os.path.join(out_dir, name))


if __name__ == "__main__":
    main()
