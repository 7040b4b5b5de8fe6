#include "DemoScene.h"

#include <array>
#include <cmath>

namespace
{
    // One triangle record: 15 groups of four floats. Only the positions matter to
    // the untextured tracer; the normals are filled for completeness, the
    // texture coordinates name texture 0.
    void AppendTriangle(std::vector<float>& slots, Vec3 p0, Vec3 p1, Vec3 p2)
    {
        const Vec3 e0 = {p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
        const Vec3 e1 = {p1.x - p2.x, p1.y - p2.y, p1.z - p2.z};
        Vec3 n = {e0.y * e1.z - e0.z * e1.y, e0.z * e1.x - e0.x * e1.z, e0.x * e1.y - e0.y * e1.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = {n.x / length, n.y / length, n.z / length};

        std::array<float, 60> record{};
        const Vec3 corners[3] = {p0, p1, p2};
        const float uv[3][2] = {{1, 0}, {0, 1}, {0, 0}};
        for (int c = 0; c < 3; ++c)
        {
            float* position = &record[4 * c];
            position[0] = corners[c].x, position[1] = corners[c].y, position[2] = corners[c].z, position[3] = 1;
            float* normal = &record[12 + 4 * c];
            normal[0] = n.x, normal[1] = n.y, normal[2] = n.z, normal[3] = 0;
            float* texcoord = &record[48 + 4 * c];
            texcoord[0] = uv[c][0], texcoord[1] = uv[c][1], texcoord[2] = 0, texcoord[3] = 0; // id 0: bits of int 0
        }
        slots.insert(slots.end(), record.begin(), record.end());
    }
}

std::vector<float> DemoTriangles()
{
    std::vector<float> slots;
    // Floor: a square of two triangles below the view.
    AppendTriangle(slots, {-3, -1, 1}, {3, -1, -5}, {-3, -1, -5});
    AppendTriangle(slots, {-3, -1, 1}, {3, -1, 1}, {3, -1, -5});
    // Back wall, facing the camera.
    AppendTriangle(slots, {-3, -1, -5}, {3, -1, -5}, {0, 2.5f, -5});
    // A triangle facing the camera, a tilted one on the left, one turned away on the right.
    AppendTriangle(slots, {-0.8f, -0.6f, -2}, {0.8f, -0.6f, -2}, {0, 0.9f, -2.2f});
    AppendTriangle(slots, {-2.4f, -1, -2.5f}, {-1.2f, -1, -1.5f}, {-1.9f, 0.6f, -3});
    AppendTriangle(slots, {1.3f, -1, -1.4f}, {2.6f, -1, -2.8f}, {2.1f, 0.8f, -1.9f});
    return slots;
}

DemoCamera DemoView() { return {{0, 0.4f, 2.5f}, {0, -0.2f, -2}, {0, 1, 0}, 60.0f}; }
