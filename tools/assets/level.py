"""Builds the arena: Data/Level/level.fbx (drawn) and Data/Level/level_col.fbx (collision).

Run inside Blender: blender -b --factory-startup --python-exit-code 1 --python level.py -- OUT_DIR
Game coordinates, y up, floor at y = 0, everything inside [-500, 500]^3. The player starts at
(0, 50, 0) and the demons at (+-200, 25, +-200): those places stay open floor.
Every face maps its texture with UVs inside [0, 1] (one texture repeat per tile), because the
tracer's texture atlas gives each image one rectangle and does not wrap.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blendkit  # noqa: E402

HALF = 450.0        # inner face of the walls
THICK = 30.0        # wall thickness
WALL_H = 150.0
MERLON_H = 20.0

# Drawn parts, one object (and one mesh in the file) per texture.
PARTS = [("Floor", "level_floor.png"), ("Rune", "level_rune.png"), ("Walls", "level_wall.png"),
         ("Stone", "level_stone.png"), ("Iron", "level_iron.png"), ("Fire", "plasma.png"),
         ("Banner", "level_banner.png")]


class Arena:
    def __init__(self, coarse):
        self.coarse = coarse          # collision model: fewer segments, no surface detail
        self.parts = {name: blendkit.MeshBuilder() for name, _ in PARTS}

    # --- primitives -------------------------------------------------------------------------
    def rect(self, part, origin, u_axis, v_axis, width, height, tile):
        """Rectangle origin + s*u + t*v, normal u x v, cut into tiles that each map UVs in [0, 1]."""
        if self.coarse:
            tile = max(tile, 100.0)
        b = self.parts[part]
        nu, nv = max(1, math.ceil(width / tile - 1e-6)), max(1, math.ceil(height / tile - 1e-6))
        for i in range(nu):
            s0, s1 = i * tile, min((i + 1) * tile, width)
            for j in range(nv):
                t0, t1 = j * tile, min((j + 1) * tile, height)
                pts = [add(origin, u_axis, s, v_axis, t) for s, t in ((s0, t0), (s1, t0), (s1, t1), (s0, t1))]
                uvs = [((s - i * tile) / tile, (t - j * tile) / tile) for s, t in ((s0, t0), (s1, t0), (s1, t1), (s0, t1))]
                b.polygon(pts, uvs)

    def box(self, part, lo, hi, tile, bottom=False, top_part=None):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
        self.rect(part, (x1, y0, z1), (0, 0, -1), (0, 1, 0), dz, dy, tile)   # +x
        self.rect(part, (x0, y0, z0), (0, 0, 1), (0, 1, 0), dz, dy, tile)    # -x
        self.rect(part, (x0, y0, z1), (1, 0, 0), (0, 1, 0), dx, dy, tile)    # +z
        self.rect(part, (x1, y0, z0), (-1, 0, 0), (0, 1, 0), dx, dy, tile)   # -z
        self.rect(top_part or part, (x0, y1, z1), (1, 0, 0), (0, 0, -1), dx, dz, tile)  # +y
        if bottom:
            self.rect(part, (x0, y0, z0), (1, 0, 0), (0, 0, 1), dx, dz, tile)

    def cylinder(self, part, cx, cz, y0, y1, radius, segments, rings=1, caps=True):
        if self.coarse:
            segments, rings = 8, 1
            radius /= math.cos(math.pi / 8)  # circumscribe, so nothing drawn pokes out
        b = self.parts[part]
        half = segments // 2
        point = lambda k, y: (cx + radius * math.cos(2 * math.pi * k / segments), y,
                              cz + radius * math.sin(2 * math.pi * k / segments))
        for r in range(rings):
            ya, yb = y0 + (y1 - y0) * r / rings, y0 + (y1 - y0) * (r + 1) / rings
            for k in range(segments):
                u0, u1 = (k % half) / half, (k % half + 1) / half
                b.polygon([point(k + 1, ya), point(k, ya), point(k, yb), point(k + 1, yb)],
                          [(u1, 0), (u0, 0), (u0, 1), (u1, 1)])
        if caps:
            ring = [point(k, y1) for k in range(segments)]
            uvs = [(0.5 + 0.5 * math.cos(2 * math.pi * k / segments), 0.5 + 0.5 * math.sin(2 * math.pi * k / segments))
                   for k in range(segments)]
            b.polygon(list(reversed(ring)), list(reversed(uvs)))  # facing up

    def cone(self, part, base, height, radius, segments, tip_offset=(0.0, 0.0)):
        """Open cone from a ring at base (x, y, z) up to a tip, sides only; UV u around, v up."""
        b = self.parts[part]
        cx, y0, cz = base
        tip = (cx + tip_offset[0], y0 + height, cz + tip_offset[1])
        for k in range(segments):
            a0, a1 = 2 * math.pi * k / segments, 2 * math.pi * (k + 1) / segments
            p0 = (cx + radius * math.cos(a0), y0, cz + radius * math.sin(a0))
            p1 = (cx + radius * math.cos(a1), y0, cz + radius * math.sin(a1))
            b.polygon([p1, p0, tip], [((k + 1) / segments, 0), (k / segments, 0), ((k + 0.5) / segments, 1)])

    def flame(self, cx, y0, cz, height, radius, lean, segments=8):
        """A tongue of fire: a lathed teardrop that leans and narrows to a point."""
        profile = [(0.0, 0.75), (0.2, 1.0), (0.45, 0.8), (0.7, 0.45), (0.88, 0.18), (1.0, 0.0)]
        b = self.parts["Fire"]
        ring = lambda t, r, k: (cx + lean[0] * t * t + radius * r * math.cos(2 * math.pi * k / segments), y0 + height * t,
                                cz + lean[1] * t * t + radius * r * math.sin(2 * math.pi * k / segments))
        for (t0, r0), (t1, r1) in zip(profile, profile[1:]):
            for k in range(segments):
                u0, u1 = k / segments, (k + 1) / segments
                b.polygon([ring(t0, r0, k + 1), ring(t0, r0, k), ring(t1, r1, k), ring(t1, r1, k + 1)],
                          [(u1, t0), (u0, t0), (u0, t1), (u1, t1)])

    # --- arena pieces -----------------------------------------------------------------------
    def floor(self):
        cell = 50.0
        n = int(2 * HALF / cell)
        for i in range(n):
            for j in range(n):
                x0, z0 = -HALF + i * cell, -HALF + j * cell
                x1, z1 = x0 + cell, z0 + cell
                if -100 <= x0 < 100 and -100 <= z0 < 100 and not self.coarse:
                    part, uv = "Rune", lambda x, z: ((x + 100) / 200, (100 - z) / 200)
                else:
                    part = "Floor"
                    u0, v0 = ((x0 + HALF) % 100) / 100, ((z0 + HALF) % 100) / 100
                    uv = lambda x, z, u0=u0, v0=v0, x0=x0, z0=z0: (u0 + (x - x0) / 100, v0 + (z1 - z) / 100)
                pts = [(x0, 0, z1), (x1, 0, z1), (x1, 0, z0), (x0, 0, z0)]
                self.parts[part].polygon(pts, [uv(p[0], p[2]) for p in pts])

    def walls(self):
        o = HALF + THICK
        self.box("Walls", (-o, 0, -o), (o, WALL_H, -HALF), 75)   # north (-z)
        self.box("Walls", (-o, 0, HALF), (o, WALL_H, o), 75)     # south (+z)
        self.box("Walls", (HALF, 0, -HALF), (o, WALL_H, HALF), 75)   # east (+x)
        self.box("Walls", (-o, 0, -HALF), (-HALF, WALL_H, HALF), 75)  # west (-x)
        # merlons along the top
        step = 60.0
        count = int(2 * o / step)
        for k in range(count):
            a = -o + k * step + 15
            for lo, hi in (((a, WALL_H, -o), (a + 30, WALL_H + MERLON_H, -HALF)),
                           ((a, WALL_H, HALF), (a + 30, WALL_H + MERLON_H, o)),
                           ((HALF, WALL_H, a), (o, WALL_H + MERLON_H, a + 30)),
                           ((-o, WALL_H, a), (-HALF, WALL_H + MERLON_H, a + 30))):
                self.box("Stone", lo, hi, 40)
        # pilasters on the inner faces
        for s in (-300.0, -150.0, 0.0, 150.0, 300.0):
            self.box("Stone", (s - 18, 0, -HALF), (s + 18, WALL_H, -HALF + 14), 50)
            self.box("Stone", (s - 18, 0, HALF - 14), (s + 18, WALL_H, HALF), 50)
            self.box("Stone", (HALF - 14, 0, s - 18), (HALF, WALL_H, s + 18), 50)
            self.box("Stone", (-HALF, 0, s - 18), (-HALF + 14, WALL_H, s + 18), 50)

    def pillar(self, cx, cz):
        self.box("Stone", (cx - 30, 0, cz - 30), (cx + 30, 14, cz + 30), 60)
        self.cylinder("Stone", cx, cz, 14, 24, 26, 24)
        self.cylinder("Stone", cx, cz, 24, 128, 20, 24, rings=4, caps=False)
        self.cylinder("Stone", cx, cz, 128, 138, 26, 24)
        self.box("Stone", (cx - 32, 138, cz - 32), (cx + 32, 152, cz + 32), 64)

    def platform(self):
        # raised platform against the north wall, reached by a ramp from the arena floor
        self.box("Stone", (-150, 0, -HALF), (150, 40, -330), 50, top_part="Iron")
        iron = self.parts["Iron" if not self.coarse else "Stone"]
        iron.polygon([(-50, 0, -230), (50, 0, -230), (50, 40, -330), (-50, 40, -330)],
                     [(0, 0), (1, 0), (1, 1), (0, 1)])
        stone = self.parts["Stone"]
        stone.polygon([(50, 0, -230), (50, 0, -330), (50, 40, -330)], [(0, 0), (1, 0), (1, 0.4)])
        stone.polygon([(-50, 0, -330), (-50, 0, -230), (-50, 40, -330)], [(0, 0), (1, 0), (0, 0.4)])

    def cover(self):
        for sx in (-1, 1):
            self.box("Stone", (sx * 90 - 30, 0, 180), (sx * 90 + 30, 40, 220), 40)      # blocks near the south spawns
            self.box("Stone", (sx * 230 - 20, 0, -20), (sx * 230 + 20, 36, 20), 40)     # blocks east and west
            self.box("Stone", (sx * 230 - 12, 36, -12), (sx * 230 + 12, 56, 12), 40)    # smaller block stacked
            self.box("Walls", (sx * 20, 0, 370) if sx > 0 else (-120, 0, 370),
                     (120, 45, 390) if sx > 0 else (-20, 45, 390), 45)                   # broken low wall
        for cx, cz in ((-320, -130), (320, -130), (-320, 130), (320, 130), (-130, 320), (130, 320),
                       (-190, -300), (190, -300)):
            self.pillar(cx, cz)

    def brazier(self, cx, y, cz, stand):
        """An iron fire bowl, on a stand when `stand` > 0, with flames that are drawn but not solid."""
        if stand > 0:
            self.box("Iron", (cx - 10, y, cz - 10), (cx + 10, y + 4, cz + 10), 20)
            self.cylinder("Iron", cx, cz, y + 4, y + stand, 4, 8, caps=False)
        self.cylinder("Iron", cx, cz, y + stand, y + stand + 4, 8, 12, caps=False)
        self.cylinder("Iron", cx, cz, y + stand + 4, y + stand + 12, 16, 16, caps=False)
        if self.coarse:
            return
        top = y + stand + 12
        coals = [(cx + 15 * math.cos(2 * math.pi * k / 16), top - 2, cz + 15 * math.sin(2 * math.pi * k / 16))
                 for k in range(16)]
        self.parts["Fire"].polygon(list(reversed(coals)),
                                   [(0.5 + 0.5 * math.cos(2 * math.pi * k / 16), 0.5 + 0.5 * math.sin(2 * math.pi * k / 16))
                                    for k in reversed(range(16))])
        self.flame(cx, top - 2, cz, 36, 11, (2.0, -1.5))
        for k in range(4):
            a = 2 * math.pi * k / 4 + 0.4
            self.flame(cx + 7 * math.cos(a), top - 2, cz + 7 * math.sin(a), 20 + 4 * (k % 2), 6,
                       (4 * math.cos(a), 4 * math.sin(a)))

    def banners(self):
        """Crimson banners on the inner faces of the walls, between the pilasters, just off the stone."""
        if self.coarse:
            return
        b = self.parts["Banner"]
        inner = HALF - 1.0
        for s in (-225.0, -75.0, 75.0, 225.0):
            # (across-wall position) -> point on each wall, with the across axis pointing so the face looks inward
            for point in (lambda a, y: (s + a, y, -inner), lambda a, y: (-s - a, y, inner),
                          lambda a, y: (inner, y, s + a), lambda a, y: (-inner, y, -s - a)):
                outline = [(-20, 140, 0, 1), (20, 140, 1, 1), (20, 64, 1, 0.12), (0, 50, 0.5, 0), (-20, 64, 0, 0.12)]
                b.polygon([point(a, y) for a, y, _, _ in outline], [(u, v) for _, _, u, v in outline])

    def braziers(self):
        for sx in (-1, 1):
            self.brazier(sx * 120, 40, -400, stand=0)          # on the platform
            for sz in (-1, 1):
                self.brazier(sx * 400, 0, sz * 400, stand=56)  # standing in the corners
            self.brazier(sx * 75, 0, -215, stand=30)           # flanking the foot of the ramp

    def build(self, materials):
        self.floor()
        self.walls()
        self.platform()
        self.cover()
        self.braziers()
        self.banners()
        objects, total = [], 0
        for name, _ in PARTS:
            b = self.parts[name]
            if not b.faces:
                continue
            total += b.triangle_count()
            objects.append(b.build(name, [materials[name]] if name in materials else []))
        return objects, total


def add(origin, u, s, v, t):
    return tuple(origin[i] + u[i] * s + v[i] * t for i in range(3))


def main():
    out_dir = blendkit.script_args()[0]
    blendkit.reset_scene()
    materials = {name: blendkit.textured_material(name, os.path.join(out_dir, image)) for name, image in PARTS}
    _, tris = Arena(coarse=False).build(materials)
    blendkit.export_fbx(os.path.join(out_dir, "level.fbx"))
    print("level.fbx: %d triangles" % tris)

    blendkit.reset_scene()
    _, tris = Arena(coarse=True).build({})
    blendkit.export_fbx(os.path.join(out_dir, "level_col.fbx"))
    print("level_col.fbx: %d triangles" % tris)


main()
