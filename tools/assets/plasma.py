"""Builds the fireball: Data/Level/plasma.fbx, a small bright sphere (6 units across in the game).

Run inside Blender: blender -b --factory-startup --python-exit-code 1 --python plasma.py -- OUT_DIR
"""
import os
import sys

from mathutils import Matrix

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blendkit  # noqa: E402


def main():
    out_dir = blendkit.script_args()[0]
    blendkit.reset_scene()
    ball = blendkit.uv_sphere("Fireball", segments=16, rings=10)
    ball.data.transform(Matrix.Scale(3.0, 4))  # 6 units across
    for poly in ball.data.polygons:
        poly.use_smooth = True
    ball.data.materials.append(blendkit.textured_material("Plasma", os.path.join(out_dir, "plasma.png")))
    blendkit.export_fbx(os.path.join(out_dir, "plasma.fbx"))
    print("plasma.fbx: %d triangles" % sum(len(p.vertices) - 2 for p in ball.data.polygons))


main()
