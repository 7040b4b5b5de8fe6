#pragma once

// Triangle records for the two-level tests: generated meshes, their
// pre-transformed copies, and a library scene holding them.

#include "Lumivex/Math/Matrix4.h"
#include "Lumivex/Scene/TriangleRecord.h"

#include <vector>

namespace MultiLevelTests
{
    using LumivexCore::Matrix4;
    using LumivexCore::TriangleRecord;

    // A triangle with flat normal and (u, v) = corner positions' x, y, texture id -1.
    TriangleRecord Triangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2);

    // count small triangles scattered through the cube [-1, 1]^3 (seeded, repeatable).
    std::vector<TriangleRecord> ScatteredTriangles(int count, unsigned seed);

    // A closed sphere of 2 * rings * segments triangles with face normals (as
    // the untextured kinds shade), or smooth ones.
    std::vector<TriangleRecord> Sphere(float radius, int rings, int segments, bool smooth = false);

    // Positions by the matrix, normals by its inverse transpose (Matrix4 layout).
    std::vector<TriangleRecord> Transformed(const std::vector<TriangleRecord>& triangles, const Matrix4& matrix);

    // Rotation by `angle` radians about the unit axis, uniform scale, then translation.
    Matrix4 Placement(float axisX, float axisY, float axisZ, float angle, float scale, float tx, float ty, float tz);

    std::vector<TriangleRecord> Concatenated(const std::vector<std::vector<TriangleRecord>>& parts);
}
