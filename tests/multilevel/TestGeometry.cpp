/*
 * Builds triangle lists in memory for the tests, then places and joins them. The scattered and
 * sphere meshes are both made through Triangle, so the positions, flat normal and texcoords it
 * fills in are the starting point for each of their records. Transformed takes such a list and a
 * matrix, for instance one from Placement, and returns a moved copy whose texcoords stay as they
 * were generated. Nothing is kept between calls, so lists can be built, moved and concatenated in
 * whatever order a test needs.
 */
#include "tests/multilevel/TestGeometry.h"

#include <cmath>
#include <cstring>
#include <random>

namespace MultiLevelTests
{
    using LumivexCore::float4;

    namespace
    {
        // Divides by the length of the xyz part, so that part must not be zero. The result's w is
        // 0 whatever came in.
        float4 Normalised(const float4& v)
        {
            const float length = std::sqrt(LumivexCore::Dot3(v, v));
            return {v.x / length, v.y / length, v.z / length, 0.0f};
        }

        // Reads the record's positions, so they must be set before this is called.
        void SetTexcoords(TriangleRecord& record, int textureId)
        {
            for (int c = 0; c < 3; ++c)
            {
                record.texcoords[c] = {record.positions[c].x, record.positions[c].y, 0.0f, 0.0f};
                // The id's bits are copied into z, not converted to a float, so a reader must copy
                // them back out. The id -1 has all bits set, which is a NaN when read as a float
                // and compares unequal even to itself.
                std::memcpy(&record.texcoords[c].z, &textureId, sizeof textureId);
            }
        }
    }

    TriangleRecord Triangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2)
    {
        TriangleRecord record{};
        record.positions[0] = {x0, y0, z0, 1.0f};
        record.positions[1] = {x1, y1, z1, 1.0f};
        record.positions[2] = {x2, y2, z2, 1.0f};
        // Corner order picks the side the normal points to: (0,0,0), (1,0,0), (0,1,0) gives
        // (0,0,1), and swapping the last two gives (0,0,-1). The corners must not lie on one line,
        // or there is no normal to find.
        const float4 normal = Normalised(LumivexCore::Cross3(record.positions[1] - record.positions[0],
                                                             record.positions[2] - record.positions[0]));
        for (int c = 0; c < 3; ++c)
            record.normals[c] = normal;
        SetTexcoords(record, -1);
        return record;
    }

    std::vector<TriangleRecord> ScatteredTriangles(int count, unsigned seed)
    {
        // The engine is local, so each call starts the sequence again from its seed. A larger
        // count with the same seed keeps the earlier triangles and adds more after them.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> position(-1.0f, 1.0f);
        // Centres stay inside the cube but corners may pass its faces by up to 0.08, so bounds can
        // reach about 1.08.
        std::uniform_real_distribution<float> offset(-0.08f, 0.08f);
        std::vector<TriangleRecord> triangles;
        for (int t = 0; t < count; ++t)
        {
            const float cx = position(random), cy = position(random), cz = position(random);
            triangles.push_back(Triangle(cx + offset(random), cy + offset(random), cz + offset(random),
                                         cx + offset(random), cy + offset(random), cz + offset(random),
                                         cx + offset(random), cy + offset(random), cz + offset(random)));
        }
        return triangles;
    }

    std::vector<TriangleRecord> Sphere(float radius, int rings, int segments, bool smooth)
    {
        // Gives a point on the unit sphere: ring 0 is the +y pole, ring `rings` the -y pole, and
        // segments run around y. With 2 rings and 4 segments, ring 1 segment 0 is about (1,0,0)
        // and ring 1 segment 1 about (0,0,1).
        auto point = [&](int ring, int segment) {
            const float theta = 3.1415927f * ring / rings, phi = 2.0f * 3.1415927f * segment / segments;
            return float4{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi), 0.0f};
        };
        std::vector<TriangleRecord> triangles;
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s)
            {
                // Each ring and segment cell is split along the diagonal from (r, s) to (r + 1, s
                // + 1), which both halves share.
                const float4 corners[2][3] = {{point(r, s), point(r + 1, s), point(r + 1, s + 1)},
                                              {point(r, s), point(r + 1, s + 1), point(r, s + 1)}};
                for (const auto& tri : corners)
                {
                    TriangleRecord record =
                        Triangle(tri[0].x * radius, tri[0].y * radius, tri[0].z * radius, tri[1].x * radius,
                                 tri[1].y * radius, tri[1].z * radius, tri[2].x * radius, tri[2].y * radius,
                                 tri[2].z * radius);
                    // A point of the unit sphere is also its own outward normal, so the unscaled
                    // corner is used and no radius has to be divided out. Without smooth the loop
                    // body does not run and Triangle's flat normal stays.
                    for (int c = 0; c < 3 && smooth; ++c)
                        record.normals[c] = tri[c];
                    triangles.push_back(record);
                }
            }
        return triangles;
    }

    std::vector<TriangleRecord> Transformed(const std::vector<TriangleRecord>& triangles, const Matrix4& matrix)
    {
        // The matrix must be invertible, as the normals depend on its inverse.
        const Matrix4 inverse = LumivexCore::Inverse(matrix);
        std::vector<TriangleRecord> result = triangles;
        for (TriangleRecord& record : result)
            for (int c = 0; c < 3; ++c)
            {
                record.positions[c] = LumivexCore::Transform(matrix, record.positions[c]);
                // The matrix itself would tilt normals under an uneven scale. With scale (2,1,1),
                // normal (1,1,0) becomes (0.5,1,0), still at right angles to the tangent (1,-1,0),
                // which becomes (2,-1,0).
                const float4 n = record.normals[c];
                // Inverse transpose: component i is the dot of inverse group i with n.
                record.normals[c] = Normalised({inverse.m[0] * n.x + inverse.m[1] * n.y + inverse.m[2] * n.z,
                                                inverse.m[4] * n.x + inverse.m[5] * n.y + inverse.m[6] * n.z,
                                                inverse.m[8] * n.x + inverse.m[9] * n.y + inverse.m[10] * n.z, 0.0f});
            }
        return result;
    }

    Matrix4 Placement(float axisX, float axisY, float axisZ, float angle, float scale, float tx, float ty, float tz)
    {
        // The axis-angle formula with t = 1 - cos. For axis (0,0,1) and a quarter turn, c = 0, s =
        // 1 and t = 1, so group 0 is (0,1,0): x turns to y.
        const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
        const float x = axisX, y = axisY, z = axisZ;
        // Groups are the images of the axes (columns of the rotation matrix).
        const float r[3][3] = {{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                               {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                               {t * x * z + s * y, t * y * z - s * x, t * z * z + c}};
        Matrix4 m = Matrix4::Identity();
        for (int g = 0; g < 3; ++g)
            for (int k = 0; k < 3; ++k)
                m.m[4 * g + k] = r[g][k] * scale;
        // Set after the scaling loop, so the translation is not scaled: with no rotation, scale 2
        // and tx 5, the point (1,0,0) lands at x = 7.
        m.m[12] = tx;
        m.m[13] = ty;
        m.m[14] = tz;
        return m;
    }

    // Order is kept, so triangle i of the second part ends up at index parts[0].size() + i.
    std::vector<TriangleRecord> Concatenated(const std::vector<std::vector<TriangleRecord>>& parts)
    {
        std::vector<TriangleRecord> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
}
