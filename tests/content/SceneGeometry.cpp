#include "SceneGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Content
{
    std::vector<Triangle> Triangles(const aiScene& scene)
    {
        std::vector<Triangle> triangles;
        for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        {
            const aiMesh& mesh = *scene.mMeshes[m];
            for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            {
                const aiFace& face = mesh.mFaces[f];
                if (face.mNumIndices == 3)
                    triangles.push_back({mesh.mVertices[face.mIndices[0]], mesh.mVertices[face.mIndices[1]],
                                         mesh.mVertices[face.mIndices[2]]});
            }
        }
        return triangles;
    }

    Box Bounds(const std::vector<Triangle>& triangles)
    {
        const float inf = std::numeric_limits<float>::infinity();
        Box box{{inf, inf, inf}, {-inf, -inf, -inf}};
        for (const Triangle& t : triangles)
            for (const aiVector3D& p : {t.a, t.b, t.c})
            {
                box.lo = {std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z)};
                box.hi = {std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z)};
            }
        return box;
    }

    std::optional<float> Raycast(const std::vector<Triangle>& triangles, const aiVector3D& origin,
                                 const aiVector3D& direction)
    {
        std::optional<float> nearest;
        for (const Triangle& t : triangles)
        {
            const aiVector3D e1 = t.b - t.a, e2 = t.c - t.a;
            const aiVector3D p = direction ^ e2;
            const float det = e1 * p;
            if (std::fabs(det) < 1e-9f)
                continue;
            const aiVector3D s = origin - t.a;
            const float u = (s * p) / det;
            if (u < 0.0f || u > 1.0f)
                continue;
            const aiVector3D q = s ^ e1;
            const float v = (direction * q) / det;
            if (v < 0.0f || u + v > 1.0f)
                continue;
            const float distance = (e2 * q) / det;
            if (distance > 1e-4f && (!nearest || distance < *nearest))
                nearest = distance;
        }
        return nearest;
    }

    namespace
    {
        bool SeparatedOn(const aiVector3D& axis, const aiVector3D (&v)[3], const aiVector3D& half)
        {
            const float p0 = axis * v[0], p1 = axis * v[1], p2 = axis * v[2];
            const float r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
            return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
        }
    }

    bool Overlaps(const Triangle& triangle, const Box& box)
    {
        const aiVector3D centre = (box.lo + box.hi) * 0.5f, half = (box.hi - box.lo) * 0.5f;
        const aiVector3D v[3] = {triangle.a - centre, triangle.b - centre, triangle.c - centre};
        const aiVector3D edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
        const aiVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const aiVector3D& axis : axes)
            if (SeparatedOn(axis, v, half))
                return false;
        if (SeparatedOn(edges[0] ^ edges[1], v, half))
            return false;
        for (const aiVector3D& a : axes)
            for (const aiVector3D& e : edges)
            {
                const aiVector3D axis = a ^ e;
                if (axis.SquareLength() > 1e-12f && SeparatedOn(axis, v, half))
                    return false;
            }
        return true;
    }
}
