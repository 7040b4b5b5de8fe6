"""Renders inspection stills of the content as the game places it (run by stills.sh).

Run inside Blender: blender -b --factory-startup --python-exit-code 1 --python stills.py -- OBJ_DIR OUT_DIR TICK...
Reads the OBJ files written by posedump (game coordinates, y up) and renders with Workbench,
which needs no GPU. Game (x, y, z) is Blender (x, -z, y) after the import.
"""
import os
import sys

import bpy
from mathutils import Vector

args = sys.argv[sys.argv.index("--") + 1:]
obj_dir, out_dir, ticks = args[0], args[1], args[2:]


def game(x, y, z):
    return Vector((x, -z, y))


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "STUDIO"
    scene.display.shading.color_type = "TEXTURE"
    scene.display.shading.show_shadows = True
    scene.display.shading.show_cavity = True
    scene.render.resolution_x, scene.render.resolution_y = 480, 400
    scene.world = bpy.data.worlds.new("World")
    scene.world.color = (0.05, 0.05, 0.07)
    return scene


def load(name, offset=(0, 0, 0)):
    bpy.ops.wm.obj_import(filepath=os.path.join(obj_dir, name + ".obj"), forward_axis="NEGATIVE_Z", up_axis="Y")
    objs = list(bpy.context.selected_objects)
    for o in objs:
        o.location = game(*offset)
    return objs


def shoot(scene, path, eye, target, lens=35):
    cam_data = bpy.data.cameras.new("cam")
    cam_data.lens = lens
    cam_data.clip_end = 5000
    cam = bpy.data.objects.new("cam", cam_data)
    scene.collection.objects.link(cam)
    cam.location = eye
    cam.rotation_euler = (target - eye).to_track_quat("-Z", "Y").to_euler()
    scene.camera = cam
    scene.render.filepath = path
    bpy.ops.render.render(write_still=True)
    bpy.data.objects.remove(cam)


def floor_grid(scene):
    # a ground plane with a 10-unit grid line look, so feet and facing read
    bpy.ops.mesh.primitive_plane_add(size=120, location=(0, 0, 0))


for tick in ticks:
    scene = reset()
    load("demon_" + tick)
    floor_grid(scene)
    target = game(0, 25, 0)
    shoot(scene, os.path.join(out_dir, "demon_%s_front.png" % tick), game(35, 40, 95), target, lens=40)
    shoot(scene, os.path.join(out_dir, "demon_%s_side.png" % tick), game(100, 30, 0), target, lens=40)

scene = reset()
scene.render.resolution_x, scene.render.resolution_y = 640, 480
load("level")
for sx, sz in ((200, 200), (-200, 200), (200, -200), (-200, -200)):
    load("demon_" + ticks[0], (sx, 0, sz))
shoot(scene, os.path.join(out_dir, "level_start_view.png"), game(0, 75, 0), game(0, 60, -100), lens=18.5)
shoot(scene, os.path.join(out_dir, "level_overview.png"), game(420, 420, 420), game(0, 0, 0), lens=22)
