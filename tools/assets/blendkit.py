"""Helpers shared by the Blender generator scripts (run inside Blender's Python).

Coordinates given to these helpers are the game's own: y is up. The FBX files
are written without any axis or unit conversion, so what Assimp reads equals
what was built here, and every object keeps the identity transformation (the
game multiplies the transformations of all non-bone nodes together, so a
placed object would be counted twice).
"""
import datetime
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
