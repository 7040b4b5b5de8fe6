"""Builds the fireball: Data/Level/plasma.fbx, a small bright sphere (6 units across in the game).

Run inside Blender: blender -b --factory-startup --python-exit-code 1 --python plasma.py -- OUT_DIR
"""
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blendkit  # noqa: E402


def main():
    out_dir = blendkit.script_args()[0]
    blendkit.reset_scene()
    bpy.ops.mesh.primitive_uv_sphere_add(segments=16, ring_count=10, radius=3.0, calc_uvs=True)
    ball = bpy.context.active_object
    ball.name = ball.data.name = "Fireball"
    for poly in ball.data.polygons:
        poly.use_smooth = True
    ball.data.materials.append(blendkit.textured_material("Plasma", os.path.join(out_dir, "plasma.png")))
    blendkit.export_fbx(os.path.join(out_dir, "plasma.fbx"))
    print("plasma.fbx: %d triangles" % sum(len(p.vertices) - 2 for p in ball.data.polygons))


main()
