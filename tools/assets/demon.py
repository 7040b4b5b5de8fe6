"""Builds the enemy: Data/Level/demon.fbx, a horned demon skinned to an armature, with one
baked animation of 124 frames at 24 frames per second (Assimp: duration 123 ticks, 24 ticks/s):

    idle 0-31 (loops), walk 32-72 (loops), attack 73-100 (a throw), death 101-122 (falls, stays down)

Run inside Blender: blender -b --factory-startup --python-exit-code 1 --python demon.py -- OUT_DIR

The demon is modelled standing upright in Blender's usual frame (z up, facing -y, feet at z = 0,
500 units tall) and finally moved into the frame the game expects of a skinned model. The game
multiplies the skinned positions by 0.01, then by its child transform (scale 10, a quarter turn
about x, offset 7.5 scaled to 75 along -z) and places the result on the character body, whose
capsule spans 25 units below and above the body position. Working that chain backwards gives
the placement (x, y, z) -> (x, 750 - y, 250 - z): the demon then stands on the floor, fills its
50-unit capsule and faces +z in the game (the player's view at the start looks along -z).
"""
import math
import os
import sys

import bpy
from mathutils import Matrix, Quaternion, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blendkit  # noqa: E402

FPS = 24
LAST_FRAME = 123          # Assimp's duration becomes 123 ticks, so tick 122 is sampled
GAME_PLACEMENT = Matrix.Translation((0, 750, 250)) @ Matrix.Rotation(math.pi, 4, "X")

# Texture bands along u (see textures.py): a flipped v cannot move a part into another band.
BANDS = {"skin": (0.01, 0.49), "hide": (0.51, 0.74), "horn": (0.76, 0.93), "eye": (0.945, 0.995)}

# Bones: name -> (head, tail, parent). Left side is +x (the demon faces -y).
BONES = {
    "Hips": ((0, 0, 235), (0, 0, 275), None),
    "Spine": ((0, 0, 275), (0, -5, 340), "Hips"),
    "Chest": ((0, -5, 340), (0, -15, 392), "Spine"),
    "Neck": ((0, -15, 392), (0, -32, 414), "Chest"),
    "Head": ((0, -32, 414), (0, -50, 458), "Neck"),
    "Tail1": ((0, 35, 235), (0, 95, 190), "Hips"),
    "Tail2": ((0, 95, 190), (0, 155, 175), "Tail1"),
    "Tail3": ((0, 155, 175), (0, 205, 190), "Tail2"),
}
for side, sx in (("L", 1), ("R", -1)):
    BONES.update({
        # goat-like legs: the knee forward, the hock high and back, a long slanted foot
        "Thigh." + side: ((sx * 42, 0, 230), (sx * 50, -40, 148), "Hips"),
        "Shin." + side: ((sx * 50, -40, 148), (sx * 50, 22, 72), "Thigh." + side),
        "Foot." + side: ((sx * 50, 22, 72), (sx * 50, -30, 6), "Shin." + side),
        "UpperArm." + side: ((sx * 84, -6, 382), (sx * 132, -2, 298), "Chest"),
        "Forearm." + side: ((sx * 132, -2, 298), (sx * 152, -38, 214), "UpperArm." + side),
        "Hand." + side: ((sx * 152, -38, 214), (sx * 160, -56, 166), "Forearm." + side),
        "Wing." + side: ((sx * 38, 38, 388), (sx * 112, 82, 452), "Chest"),
    })


class Body:
    """Collects primitive parts, each weighted to its bone and mapped to a texture band."""

    def __init__(self):
        self.parts = []

    def _finish(self, obj, band, bone, blend_parent=None, segment=None):
        obj.data.name = obj.name
        u0, u1 = BANDS[band]
        for loop_uv in obj.data.uv_layers.active.data:
            loop_uv.uv = (u0 + (u1 - u0) * min(max(loop_uv.uv[0], 0.0), 1.0), min(max(loop_uv.uv[1], 0.0), 1.0))
        for poly in obj.data.polygons:
            poly.use_smooth = True
        group = obj.vertex_groups.new(name=bone)
        parent_group = obj.vertex_groups.new(name=blend_parent) if blend_parent else None
        for v in obj.data.vertices:
            w = 1.0
            if parent_group is not None:
                # near the joint, share the vertex with the parent bone so the joint bends smoothly
                a, b = segment
                world = obj.matrix_world @ v.co
                s = (world - a).dot(b - a) / (b - a).length_squared
                w = 0.5 + 0.5 * min(max(s / 0.3, 0.0), 1.0)
                if w < 1.0:
                    parent_group.add([v.index], 1.0 - w, "REPLACE")
            group.add([v.index], w, "REPLACE")
        self.parts.append(obj)

    def blob(self, center, radii, bone, band, segments=14, rings=8):
        obj = blendkit.uv_sphere("%s_%d" % (bone, len(self.parts)), segments, rings)
        obj.location, obj.scale = center, radii
        bpy.context.view_layer.update()
        self._finish(obj, band, bone)

    def limb(self, a, b, r0, r1, bone, band, blend_parent=None, sides=12):
        a, b = Vector(a), Vector(b)
        d = b - a
        obj = blendkit.cone("%s_%d" % (bone, len(self.parts)), sides, r0, r1, d.length)
        obj.location = (a + b) / 2
        obj.rotation_euler = Vector((0, 0, 1)).rotation_difference(d.normalized()).to_euler()
        bpy.context.view_layer.update()
        self._finish(obj, band, bone, blend_parent, (a, b))

    def curve(self, points, radii, bone, band, sides=10):
        for i in range(len(points) - 1):
            self.limb(points[i], points[i + 1], radii[i], radii[i + 1], bone, band, sides=sides)

    def membrane(self, points, bone, band, blend_parent=None, root_count=1):
        """A flat fan of triangles from points[0]; the first root_count points go to blend_parent."""
        mesh = bpy.data.meshes.new("%s_%d" % (bone, len(self.parts)))
        faces = [(0, i, i + 1) for i in range(1, len(points) - 1)]
        mesh.from_pydata([Vector(p) for p in points], [], faces)
        layer = mesh.uv_layers.new(name="UVMap")
        lo = Vector([min(p[k] for p in points) for k in range(3)])
        hi = Vector([max(p[k] for p in points) for k in range(3)])
        for poly in mesh.polygons:
            for li in poly.loop_indices:
                co = Vector(points[mesh.loops[li].vertex_index])
                layer.data[li].uv = ((co.x - lo.x) / max(hi.x - lo.x, 1e-6), (co.z - lo.z) / max(hi.z - lo.z, 1e-6))
        obj = bpy.data.objects.new(mesh.name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        self._finish(obj, band, bone)
        if blend_parent:
            roots = list(range(root_count))
            obj.vertex_groups[bone].remove(roots)
            obj.vertex_groups.new(name=blend_parent).add(roots, 1.0, "REPLACE")

    def join(self, name):
        for obj in bpy.context.scene.objects:
            obj.select_set(obj in self.parts)
        bpy.context.view_layer.objects.active = self.parts[0]
        bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
        bpy.ops.object.join()
        body = bpy.context.active_object
        body.name = body.data.name = name
        return body


def build_body():
    body = Body()
    # trunk: narrow waist, broad muscular chest, hunched shoulders
    body.blob((0, 4, 238), (60, 40, 42), "Hips", "hide")
    body.blob((0, -4, 298), (50, 38, 50), "Spine", "skin")
    body.blob((0, -10, 358), (86, 54, 48), "Chest", "skin")
    for sx in (1, -1):
        body.blob((sx * 34, -44, 362), (34, 16, 28), "Chest", "skin", segments=10, rings=6)       # pectorals
        body.blob((sx * 84, -4, 384), (34, 32, 30), "Chest", "skin", segments=10, rings=6)        # shoulders
        body.limb((sx * 92, 0, 404), (sx * 112, 8, 440), 9, 0.6, "Chest", "horn", sides=6)        # shoulder spikes
    body.limb((0, -16, 386), (0, -36, 420), 27, 21, "Neck", "skin", blend_parent="Chest")
    # head jutting forward, heavy brow, snout and jaw, pointed ears
    body.blob((0, -46, 430), (27, 29, 29), "Head", "skin")
    body.blob((0, -70, 443), (26, 9, 7), "Head", "hide", segments=10, rings=6)
    body.limb((0, -64, 422), (0, -98, 412), 17, 7, "Head", "hide")
    body.limb((0, -58, 406), (0, -90, 398), 12, 5, "Head", "hide", sides=8)
    for sx in (1, -1):
        body.blob((sx * 13, -72, 434), (6, 4, 5), "Head", "eye", segments=8, rings=5)
        body.limb((sx * 24, -36, 440), (sx * 46, -18, 452), 7, 0.6, "Head", "hide", sides=6)      # ears
        # the great horns: out, up and forward like a bull's
        body.curve([(sx * 18, -40, 450), (sx * 48, -30, 468), (sx * 76, -16, 482), (sx * 92, -36, 498)],
                   [12, 9, 5, 0.8], "Head", "horn")
        body.limb((sx * 22, -70, 412), (sx * 30, -84, 428), 5, 0.6, "Head", "horn", sides=6)      # tusks
    # spikes down the back
    for i, (y, z) in enumerate(((40, 385), (48, 352), (46, 318), (40, 285))):
        body.limb((0, y - 12, z), (0, y + 18, z + 14), 9 - i, 0.6, "Chest" if z > 340 else "Spine", "horn", sides=6)
    for side, sx in (("L", 1), ("R", -1)):
        # legs
        hip, knee = BONES["Thigh." + side][0], BONES["Shin." + side][0]
        hock, toe = BONES["Foot." + side][0], BONES["Foot." + side][1]
        body.limb(hip, knee, 30, 20, "Thigh." + side, "skin", blend_parent="Hips")
        body.blob(knee, (19, 19, 19), "Shin." + side, "hide", segments=10, rings=6)
        body.limb(knee, hock, 18, 11, "Shin." + side, "skin", blend_parent="Thigh." + side)
        body.blob(hock, (12, 12, 12), "Foot." + side, "hide", segments=8, rings=5)
        body.limb(hock, toe, 11, 8, "Foot." + side, "hide", blend_parent="Shin." + side)
        for dx in (-9, 0, 9):
            body.limb((toe[0] + dx, toe[1] + 6, toe[2] + 3), (toe[0] + dx * 1.4, toe[1] - 16, toe[2] - 2), 4.5, 0.5,
                      "Foot." + side, "horn", sides=6)
        # arms: heavy, with big clawed hands
        shoulder, elbow = BONES["UpperArm." + side][0], BONES["Forearm." + side][0]
        wrist, fingertips = BONES["Hand." + side][0], BONES["Hand." + side][1]
        body.limb(shoulder, elbow, 25, 18, "UpperArm." + side, "skin", blend_parent="Chest")
        body.blob(elbow, (17, 17, 17), "Forearm." + side, "hide", segments=10, rings=6)
        body.limb(elbow, wrist, 19, 13, "Forearm." + side, "skin", blend_parent="UpperArm." + side)
        body.blob((wrist[0] + sx * 3, wrist[1] - 8, wrist[2] - 16), (17, 14, 21), "Hand." + side, "hide",
                  segments=10, rings=6)
        for dx in (-9, 0, 9):
            body.limb((fingertips[0] + dx, fingertips[1] + 8, fingertips[2] + 14),
                      (fingertips[0] + dx * 1.4, fingertips[1] - 14, fingertips[2] - 18), 5, 0.5,
                      "Hand." + side, "horn", sides=6)
        body.limb((elbow[0], elbow[1] + 8, elbow[2]), (elbow[0] + sx * 4, elbow[1] + 32, elbow[2] + 10), 6, 0.5,
                  "Forearm." + side, "horn", sides=6)
        # bat wings folded half open behind the shoulders: spars and a membrane between them
        root, wrist_w = Vector(BONES["Wing." + side][0]), Vector(BONES["Wing." + side][1])
        tips = [Vector((sx * 188, 96, 430)), Vector((sx * 176, 104, 360)), Vector((sx * 138, 92, 300)),
                Vector((sx * 70, 60, 320))]
        body.limb(root, wrist_w, 7, 5, "Wing." + side, "hide", blend_parent="Chest", sides=6)
        for tip in tips[:3]:
            body.limb(wrist_w, tip, 4, 1.2, "Wing." + side, "hide", sides=5)
        body.limb(wrist_w, wrist_w + Vector((sx * 6, -6, 22)), 5, 0.5, "Wing." + side, "horn", sides=5)  # thumb claw
        body.membrane([root, wrist_w] + tips, "Wing." + side, "hide", blend_parent="Chest")
    # tail with a barbed tip
    body.limb(BONES["Tail1"][0], BONES["Tail1"][1], 15, 11, "Tail1", "hide", blend_parent="Hips")
    body.limb(BONES["Tail2"][0], BONES["Tail2"][1], 11, 7, "Tail2", "hide", blend_parent="Tail1")
    body.limb(BONES["Tail3"][0], BONES["Tail3"][1], 7, 3, "Tail3", "hide", blend_parent="Tail2")
    body.limb((0, 198, 186), (0, 228, 200), 12, 0.5, "Tail3", "horn", sides=4)
    return body.join("DemonBody")


def build_armature():
    data = bpy.data.armatures.new("DemonRig")
    rig = bpy.data.objects.new("DemonRig", data)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="EDIT")
    for name, (head, tail, _) in BONES.items():
        bone = data.edit_bones.new(name)
        bone.head, bone.tail, bone.roll = head, tail, 0.0
    for name, (_, _, parent) in BONES.items():
        if parent:
            data.edit_bones[name].parent = data.edit_bones[parent]
            data.edit_bones[name].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    return rig


# --- animation ----------------------------------------------------------------------------------
# A pose maps bone names to rotations (rx, ry, rz) about the armature's axes, applied in the bone's
# own rest frame (so each bone turns relative to its parent), plus "loc" for the hips' offset.

def smoothstep(t):
    t = min(max(t, 0.0), 1.0)
    return t * t * (3 - 2 * t)


def idle_pose(phase):
    s = math.sin(phase)
    pose = {
        "loc": (0, 0, -3 * (0.5 - 0.5 * math.cos(phase))),
        "Spine": (0.12 + 0.03 * s, 0, 0), "Chest": (0.06 + 0.04 * s, 0, 0),
        "Neck": (-0.05, 0, 0), "Head": (-0.14 - 0.04 * s, 0, 0.12 * math.sin(phase + 0.3)),
        "Thigh.L": (-0.06, 0, 0), "Thigh.R": (-0.06, 0, 0), "Shin.L": (0.1, 0, 0), "Shin.R": (0.1, 0, 0),
        "Foot.L": (-0.04, 0, 0), "Foot.R": (-0.04, 0, 0),
        "UpperArm.L": (0.05 * s, 0, 0), "UpperArm.R": (0.05 * s, 0, 0),
        "Forearm.L": (-0.25 - 0.08 * s, 0, 0), "Forearm.R": (-0.25 - 0.08 * s, 0, 0),
        "Hand.L": (-0.1, 0, 0), "Hand.R": (-0.1, 0, 0),
    }
    for i, name in enumerate(("Tail1", "Tail2", "Tail3")):
        pose[name] = (0.05, 0, 0.18 * math.sin(phase - 0.8 * i))
    pose["Wing.L"] = (0, -0.08 * s, 0.05 * s)
    pose["Wing.R"] = (0, 0.08 * s, -0.05 * s)
    return pose


def walk_pose(phase):
    s, c = math.sin(phase), math.cos(phase)
    pose = {
        "loc": (0, 0, -7 + 4 * math.cos(2 * phase)),
        "Hips": (0, 0, 0.12 * s), "Spine": (0.22, 0, -0.08 * s), "Chest": (0.06, 0, -0.08 * s),
        "Neck": (-0.08, 0, 0), "Head": (-0.22, 0, 0.05 * s),
        "Thigh.L": (-0.55 * s, 0, 0), "Thigh.R": (0.55 * s, 0, 0),
        "Shin.L": (0.12 + 0.65 * max(0.0, c), 0, 0), "Shin.R": (0.12 + 0.65 * max(0.0, -c), 0, 0),
        "Foot.L": (-0.35 * max(0.0, c), 0, 0), "Foot.R": (-0.35 * max(0.0, -c), 0, 0),
        "UpperArm.L": (0.45 * s, 0, 0), "UpperArm.R": (-0.45 * s, 0, 0),
        "Forearm.L": (-0.45 - 0.2 * max(0.0, -s), 0, 0), "Forearm.R": (-0.45 - 0.2 * max(0.0, s), 0, 0),
        "Hand.L": (-0.15, 0, 0), "Hand.R": (-0.15, 0, 0),
    }
    for i, name in enumerate(("Tail1", "Tail2", "Tail3")):
        pose[name] = (0.1, 0, 0.3 * math.sin(phase - 0.9 * i))
    flap = math.sin(2 * phase)
    pose["Wing.L"] = (0, -0.12 * flap, 0.06 * flap)
    pose["Wing.R"] = (0, 0.12 * flap, -0.06 * flap)
    return pose


def attack_keys():
    rest = idle_pose(0.0)
    windup = dict(rest, **{
        "loc": (0, 6, -6), "Spine": (-0.12, 0, -0.2), "Chest": (-0.1, 0, -0.35), "Head": (0.05, 0, 0.3),
        "UpperArm.R": (2.3, 0.5, 0), "Forearm.R": (-1.3, 0, 0), "Hand.R": (-0.5, 0, 0),
        "UpperArm.L": (-0.5, -0.5, 0), "Forearm.L": (-0.6, 0, 0),
        "Thigh.L": (-0.35, 0, 0), "Shin.L": (0.35, 0, 0), "Thigh.R": (0.15, 0, 0), "Shin.R": (0.25, 0, 0),
        "Wing.L": (0, -0.4, -0.3), "Wing.R": (0, 0.4, 0.3),
    })
    release = dict(rest, **{
        "loc": (0, -10, -14), "Spine": (0.38, 0, 0.15), "Chest": (0.2, 0, 0.35), "Head": (-0.35, 0, -0.2),
        "UpperArm.R": (-1.5, 0.2, 0), "Forearm.R": (-0.15, 0, 0), "Hand.R": (0.2, 0, 0),
        "UpperArm.L": (0.6, -0.3, 0), "Forearm.L": (-0.5, 0, 0),
        "Thigh.L": (-0.5, 0, 0), "Shin.L": (0.45, 0, 0), "Thigh.R": (0.35, 0, 0), "Shin.R": (0.2, 0, 0),
        "Wing.L": (0, -0.2, -0.4), "Wing.R": (0, 0.2, 0.4),
    })
    follow = dict(release, **{"UpperArm.R": (-1.0, 0.1, 0), "Forearm.R": (-0.4, 0, 0), "Spine": (0.3, 0, 0.1)})
    return [(0.0, rest), (0.42, windup), (0.58, release), (0.72, follow), (1.0, rest)]


def death_keys():
    rest = idle_pose(0.0)
    recoil = dict(rest, **{
        "loc": (0, 10, 0), "Spine": (-0.3, 0, 0.1), "Chest": (-0.25, 0, 0), "Head": (-0.5, 0, 0.2),
        "UpperArm.L": (0.5, -0.7, 0), "UpperArm.R": (0.5, 0.7, 0), "Forearm.L": (-0.8, 0, 0), "Forearm.R": (-0.8, 0, 0),
        "Tail1": (-0.7, 0, 0.1), "Tail2": (-0.4, 0, 0.1), "Tail3": (-0.4, 0, 0.1),
    })
    fallen = dict(rest, **{
        "loc": (0, 25, -168), "Hips": (-1.5, 0, 0.1), "Spine": (-0.05, 0, 0), "Chest": (-0.05, 0, 0),
        "Neck": (0.1, 0, 0), "Head": (0.1, 0, 0.4),
        "Thigh.L": (-0.12, -0.15, 0), "Thigh.R": (-0.05, 0.1, 0), "Shin.L": (0.2, 0, 0), "Shin.R": (0.1, 0, 0),
        "Foot.L": (0.5, 0, 0), "Foot.R": (0.5, 0, 0),
        "UpperArm.L": (0.1, -0.45, 0), "UpperArm.R": (0.1, 0.35, 0), "Forearm.L": (0.15, 0, 0), "Forearm.R": (0.1, 0, 0),
        "Hand.L": (0.2, 0, 0), "Hand.R": (0.2, 0, 0),
        "Tail1": (-1.0, 0, 0.2), "Tail2": (-0.4, 0, 0.25), "Tail3": (-0.54, 0, 0.2),
        "Wing.L": (0, 0, -0.7), "Wing.R": (0, 0, 0.7),
    })
    bounce = dict(fallen, loc=(0, 25, -150), Head=(-0.1, 0, 0.35))
    return [(0.0, rest), (0.15, recoil), (0.68, fallen), (0.8, bounce), (0.92, fallen), (1.0, fallen)]


def blend_keys(keys, t):
    for (t0, p0), (t1, p1) in zip(keys, keys[1:]):
        if t0 <= t <= t1:
            f = smoothstep((t - t0) / (t1 - t0))
            names = set(p0) | set(p1)
            zero = (0.0, 0.0, 0.0)
            return {n: tuple(a + (b - a) * f for a, b in zip(p0.get(n, zero), p1.get(n, zero))) for n in names}
    return keys[-1][1]


def pose_at(frame):
    if frame <= 31:
        return idle_pose(2 * math.pi * frame / 31)
    if frame <= 72:
        return walk_pose(2 * math.pi * (frame - 32) / 40)
    if frame <= 100:
        return blend_keys(attack_keys(), (frame - 73) / 27)
    pose = blend_keys(death_keys(), min(1.0, (frame - 101) / 21))
    # While it topples backwards the feet stay on the floor: the hips sink no faster than the legs
    # allow, until the back reaches the floor.
    x, y, z = pose.get("loc", (0.0, 0.0, 0.0))
    tilt = pose.get("Hips", (0.0, 0.0, 0.0))[0]
    pose["loc"] = (x, y, max(z, -225.0 * (1.0 - math.cos(tilt))))
    return pose


def animate(rig):
    rest = {b.name: b.matrix_local.to_3x3() for b in rig.data.bones}
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode="POSE")
    for pb in rig.pose.bones:
        pb.rotation_mode = "QUATERNION"
    for frame in range(0, LAST_FRAME + 1):
        pose = pose_at(frame)
        for pb in rig.pose.bones:
            to_local = rest[pb.name].inverted()
            rx, ry, rz = pose.get(pb.name, (0.0, 0.0, 0.0))
            q = Quaternion()
            for axis, angle in (((0, 0, 1), rz), ((0, 1, 0), ry), ((1, 0, 0), rx)):
                q = Quaternion(to_local @ Vector(axis), angle) @ q
            pb.rotation_quaternion = q
            pb.keyframe_insert("rotation_quaternion", frame=frame)
            if pb.name == "Hips":
                pb.location = to_local @ Vector(pose.get("loc", (0, 0, 0)))
                pb.keyframe_insert("location", frame=frame)
    bpy.ops.object.mode_set(mode="OBJECT")


def main():
    out_dir = blendkit.script_args()[0]
    scene = blendkit.reset_scene()
    scene.render.fps = FPS
    scene.frame_start, scene.frame_end = 0, LAST_FRAME

    body = build_body()
    body.data.materials.append(blendkit.textured_material("Demon", os.path.join(out_dir, "demon.png")))
    rig = build_armature()
    animate(rig)

    # move both into the game's frame and bake it into the data: objects stay at identity
    for obj in (body, rig):
        obj.matrix_world = GAME_PLACEMENT
    for obj in bpy.context.scene.objects:
        obj.select_set(obj in (body, rig))
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)

    body.parent = rig
    modifier = body.modifiers.new("Armature", "ARMATURE")
    modifier.object = rig
    scene.frame_set(0)
    blendkit.export_fbx(os.path.join(out_dir, "demon.fbx"), animated=True)
    print("demon.fbx: %d triangles, %d bones" % (sum(len(p.vertices) - 2 for p in body.data.polygons), len(rig.data.bones)))


main()
