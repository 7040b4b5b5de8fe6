"""Builds the player's plasma gun and renders it as the play view's weapon image (Data/UI/ui_gun.png).

Run inside Blender: blender -b --factory-startup --python-exit-code 1 --python gun.py -- OUT_DIR
The gun is modelled in the game's units (y up, the eye at the origin looking along -z) where the
first-person view holds it: low on the right, pointing ahead and slightly in. It is rendered with
Workbench (no GPU needed) through a camera of the game's field of view onto a transparent image,
which the game draws over the traced view; the script prints where the muzzle lands in the image,
which the game's flash placement follows.
"""
import math
import os
import sys

import bpy
from mathutils import Matrix, Vector
from bpy_extras.object_utils import world_to_camera_view

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import blendkit  # noqa: E402

WIDTH, HEIGHT = 512, 384       # the image: the view's lower right, 4:3 like the start window
VIEW_FOV = 1.047197            # the game's vertical field of view, radians


def game(x, y, z):
    """Game coordinates (y up) to Blender's (z up)."""
    return Vector((x, -z, y))


def colour(name, rgb, emit=0.0):
    mat = bpy.data.materials.new(name)
    mat.diffuse_color = (*rgb, 1.0)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes.get("Principled BSDF")
    bsdf.inputs["Base Color"].default_value = (*rgb, 1.0)
    if emit > 0:
        bsdf.inputs["Emission"].default_value = (*rgb, 1.0)
        bsdf.inputs["Emission Strength"].default_value = emit
    return mat


def box(name, centre, size, mat):
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=game(*centre))
    obj = bpy.context.active_object
    obj.name = name
    obj.scale = (size[0], size[2], size[1])  # game (x, y, z) extents as Blender (x, -z, y)
    obj.data.materials.append(mat)
    return obj


def tube(name, centre, radius, length, mat, sides=20, taper=1.0):
    """A cylinder along the game's z axis."""
    obj = blendkit.cone(name, sides, radius, radius * taper, length)
    obj.location = game(*centre)
    obj.rotation_euler = (math.pi / 2, 0, 0)  # Blender z (the cone's axis) onto game -z
    obj.data.materials.append(mat)
    return obj


def build():
    metal = colour("GunMetal", (0.16, 0.17, 0.19))
    dark = colour("GunDark", (0.05, 0.05, 0.06))
    brass = colour("GunBrass", (0.62, 0.42, 0.16))
    glow = colour("GunGlow", (1.0, 0.45, 0.08), emit=4.0)

    parts = []
    # Body, rail and grip, along -z from the hand.
    parts.append(box("Body", (0, 0, -3.0), (2.2, 2.0, 9.0), metal))
    parts.append(box("Rail", (0, 1.25, -3.5), (0.8, 0.5, 7.0), dark))
    parts.append(box("Sight", (0, 1.7, -6.6), (0.5, 0.5, 0.6), brass))
    grip = box("Grip", (0, -2.0, 0.6), (1.6, 3.2, 1.8), dark)
    grip.rotation_euler = (-0.35, 0, 0)
    parts.append(grip)
    # Barrel with glowing coils, and the muzzle's emitter.
    parts.append(tube("Barrel", (0, 0.1, -10.0), 0.75, 7.0, dark))
    for i, z in enumerate((-8.0, -9.6, -11.2)):
        parts.append(tube("Coil%d" % i, (0, 0.1, z), 1.05, 0.45, glow))
    parts.append(tube("Muzzle", (0, 0.1, -13.8), 0.95, 1.0, brass, taper=1.25))
    parts.append(tube("Emitter", (0, 0.1, -14.35), 0.55, 0.15, glow))
    # Held low on the right, turned a little in towards the crosshair.
    hold = Matrix.Translation(game(4.4, -4.1, -9.0)) @ Matrix.Rotation(math.radians(-9.0), 4, "Z") \
        @ Matrix.Rotation(math.radians(2.0), 4, "X") @ Matrix.Scale(0.85, 4)
    bpy.context.view_layer.update()  # the parts' matrices from their location, rotation and scale
    for p in parts:
        p.matrix_world = hold @ p.matrix_world
    return hold @ game(0, 0.1, -14.4)


def render(scene, out_dir, muzzle):
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "STUDIO"
    scene.display.shading.color_type = "MATERIAL"
    scene.display.shading.show_specular_highlight = True
    scene.display.shading.show_cavity = True
    scene.render.film_transparent = True
    scene.render.resolution_x, scene.render.resolution_y = WIDTH * 2, HEIGHT * 2
    scene.render.resolution_percentage = 50
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "RGBA"
    scene.render.use_file_extension = False
    # No date, render time or other stamps in the file: rebuilt, it equals the committed one.
    for field in ("date", "time", "render_time", "frame", "frame_range", "memory", "hostname", "camera",
                  "lens", "scene", "marker", "filename", "sequencer_strip", "note"):
        setattr(scene.render, "use_stamp_" + field, False)

    # The eye at the origin, looking along -z; the image is the view's lower-right quarter, so
    # the camera is the game's, shifted by half a frame right and down.
    cam_data = bpy.data.cameras.new("Eye")
    cam_data.sensor_fit = "VERTICAL"
    # A quarter of the view: half its width and height; the same focal length means half the angle's tangent.
    cam_data.angle_y = 2 * math.atan(math.tan(VIEW_FOV / 2) / 2)
    # Shifts are in units of the frame's larger side, the width: half of it across, half the height down.
    cam_data.shift_x, cam_data.shift_y = 0.5, -0.5 * HEIGHT / WIDTH
    cam_data.clip_start, cam_data.clip_end = 0.5, 100
    cam = bpy.data.objects.new("Eye", cam_data)
    scene.collection.objects.link(cam)
    cam.location = game(0, 0, 0)
    cam.rotation_euler = (math.pi / 2, 0, 0)  # Blender's camera looks along its -z: onto game -z
    scene.camera = cam
    scene.render.filepath = os.path.join(out_dir, "ui_gun.png")
    bpy.ops.render.render(write_still=True)
    at = world_to_camera_view(scene, cam, muzzle)
    print("gun: muzzle at (%.3f, %.3f) of the image, from its lower left" % (at.x, at.y))


def main():
    out_dir = blendkit.script_args()[0]
    os.makedirs(out_dir, exist_ok=True)
    scene = blendkit.reset_scene()
    muzzle = build()
    render(scene, out_dir, muzzle)


main()
