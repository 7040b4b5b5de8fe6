/*
 * Flattens models into plain triangles and answers geometric questions about them by brute force.
 * Triangles copies the corners out of the mesh records; the bounds, ray and overlap queries then
 * work on such copies and keep no state. There is no spatial index, so a ray costs time in
 * proportion to the triangles passed in.
 */
#include "SceneGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Content
{
    std::vector<Triangle> Triangles(const Engine::Model& model)
    {
        std::vector<Triangle> triangles;
        for (const Engine::Mesh* mesh : model.meshList)
            for (uint64_t t = 0; t < mesh->TriangleCount(); ++t)
            {
                const Engine::Vector4* p = mesh->records[t].positions;
                triangles.push_back({p[0], p[1], p[2]});
            }
        return triangles;
    }

    Box Bounds(const std::vector<Vec3>& points)
    {
        const float inf = std::numeric_limits<float>::infinity();
        // Starts inside out, so that the first point replaces both ends. An empty list returns
        // this box unchanged, with lo at +infinity and hi at -infinity.
        Box box{{inf, inf, inf, 1.0f}, {-inf, -inf, -inf, 1.0f}};
        for (const Vec3& p : points)
        {
            box.lo = {std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z), 1.0f};
            box.hi = {std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z), 1.0f};
        }
        return box;
    }

    Box Bounds(const std::vector<Triangle>& triangles)
    {
        std::vector<Vec3> points;
        for (const Triangle& t : triangles)
            points.insert(points.end(), {t.a, t.b, t.c});
        return Bounds(points);
    }

    std::optional<float> Raycast(const std::vector<Triangle>& triangles, const Vec3& origin, const Vec3& direction)
    {
        std::optional<float> nearest;
        for (const Triangle& t : triangles)
        {
            const Vec3 e1 = t.b - t.a, e2 = t.c - t.a;
            const Vec3 p = Engine::Cross3(direction, e2);
            const float det = Engine::Dot3(e1, p);
            // The determinant is near zero when the ray runs parallel to the triangle or the
            // triangle has no area. Its sign is not tested, so both faces can be hit.
            if (std::fabs(det) < 1e-9f)
                continue;
            const Vec3 s = origin - t.a;
            const float u = Engine::Dot3(s, p) / det;
            if (u < 0.0f || u > 1.0f)
                continue;
            const Vec3 q = Engine::Cross3(s, e1);
            const float v = Engine::Dot3(direction, q) / det;
            // u and v are weights along e1 and e2: 0.5 and 0.6 are each in range, but their sum of
            // 1.1 lies beyond the edge from b to c.
            if (v < 0.0f || u + v > 1.0f)
                continue;
            const float distance = Engine::Dot3(e2, q) / det;
            // The lower limit drops hits behind the origin and on the surface the ray starts from.
            if (distance > 1e-4f && (!nearest || distance < *nearest))
                nearest = distance;
        }
        return nearest;
    }

    namespace
    {
        // The corners are relative to the box centre, so the box covers -r to r on the axis. The
        // axis need not be unit length, as both sides scale with it. Touching does not count as
        // separated.
        bool SeparatedOn(const Vec3& axis, const Vec3 (&v)[3], const Vec3& half)
        {
            const float p0 = Engine::Dot3(axis, v[0]), p1 = Engine::Dot3(axis, v[1]), p2 = Engine::Dot3(axis, v[2]);
            const float r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
            return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
        }
    }

    bool Overlaps(const Triangle& triangle, const Box& box)
    {
        const Vec3 centre = (box.lo + box.hi) * 0.5f, half = (box.hi - box.lo) * 0.5f;
        const Vec3 v[3] = {triangle.a - centre, triangle.b - centre, triangle.c - centre};
        const Vec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
        const Vec3 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (const Vec3& axis : axes)
            if (SeparatedOn(axis, v, half))
                return false;
        if (SeparatedOn(Engine::Cross3(edges[0], edges[1]), v, half))
            return false;
        for (const Vec3& a : axes)
            for (const Vec3& e : edges)
            {
                const Vec3 axis = Engine::Cross3(a, e);
                if (Engine::Dot3(axis, axis) > 1e-12f && SeparatedOn(axis, v, half))
                    return false;
            }
        return true;
    }
}
