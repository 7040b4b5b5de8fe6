/*
 * Builds a bumpy square grid over x and z from 0 to 1, and a camera looking across it. Vertices
 * are stored row by row with x fastest, and cells follow in the same order with two triangles
 * each. ScenePlacement::MeshTriangle depends on that order to find a mesh triangle again.
 */
#include "bench/lumivex-scale/ScaleMesh.h"

#include <cmath>
#include <cstdint>

namespace LumivexScale
{
    namespace
    {
        // Rolling hills plus fine bumps from a hash, so that small triangles
        // are not coplanar with their neighbours.
        float Height(float x, float z, uint32_t i, uint32_t j)
        {
            uint32_t h = i * 73856093u ^ j * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            // The 24 bits kept fit a float exactly, so bump lies in [-0.5, 0.5) and shifts the
            // height by at most 0.0002.
            const float bump = float(h >> 8) / float(1u << 24) - 0.5f;
            return 0.06f * std::sin(9.0f * x) * std::cos(7.0f * z) + 0.03f * std::sin(31.0f * x + 17.0f * z) +
                   0.0004f * bump;
        }
    }

    LumivexBench::IndexedMesh MakeHeightField(std::size_t triangles)
    {
        // 1,000,000 triangles give round(707.1) = 707 cells a side, so 999,698 triangles; a count
        // of 0 still gives one cell.
        const auto cells = static_cast<uint32_t>(std::max(1.0, std::round(std::sqrt(double(triangles) / 2.0))));
        const uint32_t side = cells + 1;
        LumivexBench::IndexedMesh mesh;
        mesh.vertices.reserve(3 * size_t(side) * side + 1);
        for (uint32_t j = 0; j < side; ++j)
            for (uint32_t i = 0; i < side; ++i)
            {
                const float x = float(i) / float(cells);
                const float z = float(j) / float(cells);
                mesh.vertices.insert(mesh.vertices.end(), {x, Height(x, z, i, j), z});
            }
        mesh.vertices.push_back(0.0f); // read past the last vertex by four-wide loads
        mesh.indices.reserve(6 * size_t(cells) * cells);
        for (uint32_t j = 0; j < cells; ++j)
            for (uint32_t i = 0; i < cells; ++i)
            {
                // Both triangles wind so that their edge cross product points up (+y).
                const unsigned a = j * side + i, b = a + 1, c = a + side, d = c + 1;
                mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
            }
        return mesh;
    }

    LumivexTools::PinholeCamera FieldCamera(int width, int height)
    {
        LumivexTools::PinholeCamera camera;
        camera.eye = {0.5f, 0.35f, -0.15f};
        camera.target = {0.5f, 0.0f, 0.45f};
        camera.verticalFov = 50.0f;
        camera.width = width;
        camera.height = height;
        return camera;
    }
}
