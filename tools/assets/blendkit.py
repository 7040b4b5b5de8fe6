"""Helpers shared by the Blender generator scripts (run inside Blender's Python).

Coordinates given to these helpers are the game's own: y is up. The FBX files
are written without any axis or unit conversion, so what Assimp reads equals
what was built here, and every object keeps the identity transformation (the
game multiplies the transformations of all non-bone nodes together, so a
placed object would be counted twice).
"""
import datetime
import math
import os
import sys

import bpy


def script_args():
    """Arguments after Blender's '--'."""
    return sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []


def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    return bpy.context.scene


def textured_material(name, image_path):
    """A material whose base colour is the image; the FBX stores the image's bare file name."""
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    nodes = mat.node_tree.nodes
    bsdf = nodes.get("Principled BSDF")
    tex = nodes.new("ShaderNodeTexImage")
    tex.image = bpy.data.images.load(os.path.abspath(image_path), check_existing=True)
    mat.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    bsdf.inputs["Specular"].default_value = 0.1
    bsdf.inputs["Roughness"].default_value = 0.9
    return mat


class MeshBuilder:
    """Collects polygons with per-corner UVs and a material slot, then makes one mesh object."""

    def __init__(self):
        self.verts, self.faces, self.uvs, self.mats = [], [], [], []

    def polygon(self, points, uvs, mat=0):
        base = len(self.verts)
        self.verts.extend(tuple(map(float, p)) for p in points)
        self.faces.append(tuple(range(base, base + len(points))))
        self.uvs.append([tuple(map(float, uv)) for uv in uvs])
        self.mats.append(mat)

    def triangle_count(self):
        return sum(len(f) - 2 for f in self.faces)

    def build(self, name, materials=()):
        mesh = bpy.data.meshes.new(name)
        mesh.from_pydata(self.verts, [], self.faces)
        layer = mesh.uv_layers.new(name="UVMap")
        for poly, uvs, mat in zip(mesh.polygons, self.uvs, self.mats):
            poly.material_index = mat
            for loop_index, uv in zip(poly.loop_indices, uvs):
                layer.data[loop_index].uv = uv
        for mat in materials:
            mesh.materials.append(mat)
        mesh.validate()
        obj = bpy.data.objects.new(name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        return obj


class _FixedClock:
    """Stands in for the exporter's datetime module, so that rebuilt files equal the committed ones."""

    class datetime(datetime.datetime):
        @classmethod
        def now(cls, tz=None):
            return cls(2026, 1, 1)


def export_fbx(path, animated=False):
    """Binary FBX without axis or unit conversion; baked animation when asked."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    from io_scene_fbx import export_fbx_bin
    export_fbx_bin.datetime = _FixedClock
    # The exporter also records each image's absolute path beside the bare name; keep only the
    # name, so the files do not depend on (or reveal) where the repository was checked out.
    if not getattr(export_fbx_bin, "_bare_image_paths", False):
        full_paths = export_fbx_bin._gen_vid_path
        export_fbx_bin._gen_vid_path = lambda img, scene_data: (full_paths(img, scene_data)[1],) * 2
        export_fbx_bin._bare_image_paths = True
    bpy.ops.export_scene.fbx(
        filepath=os.path.abspath(path),
        use_selection=False,
        object_types={"ARMATURE", "MESH"},
        apply_scale_options="FBX_SCALE_ALL",
        axis_forward="Y", axis_up="Z",
        bake_space_transform=False,
        use_mesh_modifiers=False,
        mesh_smooth_type="FACE",
        add_leaf_bones=False,
        bake_anim=animated,
        bake_anim_use_nla_strips=False,
        bake_anim_use_all_actions=False,
        bake_anim_force_startend_keying=True,
        bake_anim_step=1.0,
        bake_anim_simplify_factor=0.0,
        path_mode="STRIP",
    )


def _object_from_data(name, verts, faces, uvs):
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata(verts, [], faces)
    layer = mesh.uv_layers.new(name="UVMap")
    for poly, corner_uvs in zip(mesh.polygons, uvs):
        for loop_index, uv in zip(poly.loop_indices, corner_uvs):
            layer.data[loop_index].uv = uv
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def uv_sphere(name, segments, rings):
    """Unit sphere with outward faces and UVs in [0, 1]. Built from explicit data rather than
    Blender's primitive operator, whose vertex order changes from run to run."""
    verts = [(0.0, 0.0, 1.0)]
    for i in range(1, rings):
        theta = math.pi * i / rings
        for k in range(segments):
            phi = 2 * math.pi * k / segments
            verts.append((math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta)))
    verts.append((0.0, 0.0, -1.0))
    ring = lambda i, k: 1 + (i - 1) * segments + k % segments
    bottom = len(verts) - 1
    faces, uvs = [], []
    for k in range(segments):
        u0, u1, um = k / segments, (k + 1) / segments, (k + 0.5) / segments
        faces.append((0, ring(1, k), ring(1, k + 1)))
        uvs.append([(um, 1.0), (u0, 1 - 1 / rings), (u1, 1 - 1 / rings)])
        for i in range(1, rings - 1):
            faces.append((ring(i, k), ring(i + 1, k), ring(i + 1, k + 1), ring(i, k + 1)))
            uvs.append([(u0, 1 - i / rings), (u0, 1 - (i + 1) / rings), (u1, 1 - (i + 1) / rings), (u1, 1 - i / rings)])
        faces.append((bottom, ring(rings - 1, k + 1), ring(rings - 1, k)))
        uvs.append([(um, 0.0), (u1, 1 / rings), (u0, 1 / rings)])
    return _object_from_data(name, verts, faces, uvs)


def cone(name, sides, r0, r1, depth):
    """Closed cone (or frustum) along z, centred on the origin, radius r0 at the bottom and r1 at
    the top, with outward faces and UVs in [0, 1]."""
    h = depth / 2
    verts = [(r0 * math.cos(2 * math.pi * k / sides), r0 * math.sin(2 * math.pi * k / sides), -h) for k in range(sides)]
    verts += [(r1 * math.cos(2 * math.pi * k / sides), r1 * math.sin(2 * math.pi * k / sides), h) for k in range(sides)]
    faces, uvs = [], []
    for k in range(sides):
        k1 = (k + 1) % sides
        faces.append((k, k1, sides + k1, sides + k))
        uvs.append([(k / sides, 0.0), ((k + 1) / sides, 0.0), ((k + 1) / sides, 1.0), (k / sides, 1.0)])
    cap = [(0.5 + 0.5 * math.cos(2 * math.pi * k / sides), 0.5 + 0.5 * math.sin(2 * math.pi * k / sides))
           for k in range(sides)]
    faces.append(tuple(reversed(range(sides))))
    uvs.append(list(reversed(cap)))
    faces.append(tuple(sides + k for k in range(sides)))
    uvs.append(cap)
    return _object_from_data(name, verts, faces, uvs)
