#pragma once
// Triangles of loaded static models with the few queries the content checks need: bounds,
// nearest ray hit and triangle/box overlap.
#include <optional>
#include <vector>

#include "Engine/Math/Vector4.h"
#include "Engine/Models/Model.h"

namespace Content
{
    // Points and directions; only x, y and z take part in the queries.
    using Vec3 = Engine::Vector4;

    struct Triangle
    {
        Vec3 a, b, c;
    };

    struct Box
    {
        Vec3 lo, hi;
    };

    // All triangles of all meshes of a model, positions as stored in the records.
    std::vector<Triangle> Triangles(const Engine::Model& model);

    Box Bounds(const std::vector<Vec3>& points);
    Box Bounds(const std::vector<Triangle>& triangles);

    // Distance along the unit direction to the nearest triangle hit in front of the origin.
    std::optional<float> Raycast(const std::vector<Triangle>& triangles, const Vec3& origin, const Vec3& direction);

    // Separating-axis test of a triangle against an axis-aligned box.
    bool Overlaps(const Triangle& triangle, const Box& box);
}
