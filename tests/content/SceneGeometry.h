#pragma once
// Triangle soups of static models with the few queries the content checks need:
// bounds, nearest ray hit and triangle/box overlap.
#include <optional>
#include <vector>
#include <assimp/scene.h>

namespace Content
{
    struct Triangle
    {
        aiVector3D a, b, c;
    };

    struct Box
    {
        aiVector3D lo, hi;
    };

    // All triangles of all meshes, positions as stored (pre-transformed models).
    std::vector<Triangle> Triangles(const aiScene& scene);

    Box Bounds(const std::vector<Triangle>& triangles);

    // Distance along the unit direction to the nearest triangle hit in front of the origin.
    std::optional<float> Raycast(const std::vector<Triangle>& triangles, const aiVector3D& origin,
                                 const aiVector3D& direction);

    // Separating-axis test of a triangle against an axis-aligned box.
    bool Overlaps(const Triangle& triangle, const Box& box);
}
