/*
 * Makes the triangle lists and cameras that the trace tests render, from formulas, from seeded
 * random numbers, from a subdivided icosahedron and from model files read with Assimp. Each record
 * starts in the local helper that sets three corners and zeroes the rest; a separate public
 * function adds the marker for having no texture. The functions share no state and return their
 * results by value. The file search and the model loader chain: a search that finds nothing gives
 * an empty path, which the loader turns into a scene with a camera and no triangles.
 */
#include "TraceScenes.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <filesystem>
#include <random>
#include <sstream>

namespace AccelTest
{
    using LumivexCore::float4;
    using LumivexCore::TriangleRecord;

    namespace
    {
        TriangleRecord Triangle(float4 p0, float4 p1, float4 p2)
        {
            // Value initialisation zeroes the normals and texture coordinates, so callers that
            // need other values there must set them afterwards.
            TriangleRecord record{};
            record.positions[0] = p0;
            record.positions[1] = p1;
            record.positions[2] = p2;
            return record;
        }
    }

    TriangleRecord UntexturedTriangle(float4 p0, float4 p1, float4 p2)
    {
        TriangleRecord record = Triangle(p0, p1, p2);
        for (int c = 0; c < 3; ++c)
        {
            // The texture id is an int kept in the bits of the float z. Assigning -1.0f would
            // store a different bit pattern, hence the memcpy; read as a float, these bits are a
            // NaN.
            const int untextured = -1;
            std::memcpy(&record.texcoords[c].z, &untextured, sizeof untextured);
        }
        return record;
    }

    TraceScene GeneratedScene()
    {
        TraceScene scene;
        std::vector<TriangleRecord>& out = scene.triangles;

        // Floor of 24 x 24 tiles, two triangles each, sharing their edges
        const int tiles = 24;
        for (int i = 0; i < tiles; ++i)
            for (int j = 0; j < tiles; ++j)
            {
                // Every coordinate is a multiple of 0.5, which a float holds exactly, so x1 of one
                // tile equals x0 of the next bit for bit and the floor has no cracks. Tile 0 spans
                // -6 to -5.5 and tile 23 spans 5.5 to 6.
                const float x0 = -6.0f + 0.5f * float(i), x1 = x0 + 0.5f;
                const float z0 = -6.0f + 0.5f * float(j), z1 = z0 + 0.5f;
                out.push_back(Triangle({x0, 0, z0, 1}, {x1, 0, z0, 1}, {x1, 0, z1, 1}));
                out.push_back(Triangle({x0, 0, z0, 1}, {x1, 0, z1, 1}, {x0, 0, z1, 1}));
            }

        // Bumpy sphere: radius varies smoothly with latitude and longitude
        const int slices = 40, stacks = 20;
        // The radius stays between 0.92 and 1.08 around a centre at height 1.3, so the sphere
        // clears the floor at y = 0. The bump fades to nothing at the poles, where all slices must
        // meet in one point.
        auto spherePoint = [](int slice, int stack) {
            const float theta = 6.2831853f * float(slice) / float(slices);
            const float phi = 3.14159265f * float(stack) / float(stacks);
            const float radius = 1.0f + 0.08f * std::sin(5.0f * theta) * std::sin(3.0f * phi);
            return float4{radius * std::sin(phi) * std::cos(theta), 1.3f + radius * std::cos(phi),
                          radius * std::sin(phi) * std::sin(theta), 1};
        };
        for (int s = 0; s < slices; ++s)
            for (int t = 0; t < stacks; ++t)
            {
                const float4 a = spherePoint(s, t), b = spherePoint(s + 1, t);
                const float4 c = spherePoint(s + 1, t + 1), d = spherePoint(s, t + 1);
                // At the top pole a and b coincide, and at the bottom pole c and d do, so the
                // triangle using both is left out there. That leaves 40 * (2 * 20 - 2) = 1520
                // triangles.
                if (t > 0)
                    out.push_back(Triangle(a, b, c));
                if (t < stacks - 1)
                    out.push_back(Triangle(a, c, d));
            }

        // Scattered small triangles, some crossing the sphere and the floor
        std::mt19937 random(12345);
        // The fixed seed repeats the same scene on every run with one standard library; the
        // distributions' algorithm is not fixed by the standard, so another library may place the
        // triangles differently.
        std::uniform_real_distribution<float> x(-5.0f, 5.0f), y(-0.2f, 3.5f), z(-5.0f, 3.0f), edge(-0.4f, 0.4f);
        for (int i = 0; i < 1600; ++i)
        {
            const float4 p0 = {x(random), y(random), z(random), 1};
            // Draws within one braced corner run left to right, but the order of the two corner
            // arguments is up to the compiler, which may thus swap them.
            out.push_back(Triangle(p0, {p0.x + edge(random), p0.y + edge(random), p0.z + edge(random), 1},
                                   {p0.x + edge(random), p0.y + edge(random), p0.z + edge(random), 1}));
        }

        scene.eye = {0.5f, 2.2f, 6.0f, 1};
        scene.target = {0, 1.0f, 0, 1};
        scene.up = {0, 1, 0, 0};
        scene.fieldOfView = 60.0f;
        return scene;
    }

    std::vector<TriangleRecord> DegenerateTriangles(int count, unsigned seed)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> x(-5.0f, 5.0f), y(-0.2f, 3.5f), z(-5.0f, 3.0f), edge(-0.8f, 0.8f);
        std::vector<TriangleRecord> out;
        // Every fourth round adds two triangles, so the result holds count + count / 4 of them: 10
        // for a count of 8.
        for (int i = 0; i < count; ++i)
        {
            // Each round draws six numbers whatever its case, so with the same seed a larger count
            // only appends to the list of a smaller one.
            const float4 p0 = {x(random), y(random), z(random), 1};
            const float4 e = {edge(random), edge(random), edge(random), 0};
            const float4 p1 = {p0.x + e.x, p0.y + e.y, p0.z + e.z, 1};
            switch (i % 4)
            {
            case 0: // a repeated corner
                out.push_back(Triangle(p0, p1, p1));
                break;
            case 1: // three corners on a line
                out.push_back(Triangle(p0, p1, {p0.x + 2 * e.x, p0.y + 2 * e.y, p0.z + 2 * e.z, 1}));
                break;
            case 2: // one point
                out.push_back(Triangle(p0, p0, p0));
                break;
            default: // a sliver: the middle corner off the line by far less than a float step
                out.push_back(Triangle(p0, {p0.x + 0.5f * e.x, p0.y + 0.5f * e.y + 1e-30f, p0.z + 0.5f * e.z, 1}, p1));
                // and a speck at the origin (in view, on the floor) whose normal underflows
                const float s = 1e-19f * float(1 + i % 7);
                // For i = 3, s is 4e-19 and the normal's only component is s * s = 1.6e-37, which
                // a float still holds. Its square, about 2.6e-74, is far below the smallest float
                // and becomes zero, so the computed length is zero too.
                out.push_back(Triangle({0, 0, 0, 1}, {s, 0, 0, 1}, {0, s, 0, 1}));
                break;
            }
        }
        return out;
    }

    std::vector<TriangleRecord> Icosphere(float radius, int levels)
    {
        // Corners are computed once per position and shared exactly by every
        // triangle that meets there (keyed by their unnormalised position).
        const float g = 1.6180340f;
        std::vector<std::array<float, 3>> corners = {{-1, g, 0}, {1, g, 0},  {-1, -g, 0}, {1, -g, 0},
                                                     {0, -1, g}, {0, 1, g},  {0, -1, -g}, {0, 1, -g},
                                                     {g, 0, -1}, {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
        // Faces are indices into the corner list above, so the order of those twelve entries must
        // not change.
        std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
        auto onSphere = [](std::array<float, 3> p) {
            const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            return std::array<float, 3>{p[0] / length, p[1] / length, p[2] / length};
        };
        for (auto& c : corners)
            c = onSphere(c);
        for (int level = 0; level < levels; ++level)
        {
            // The key is the edge's two corner indices in ascending order, because the two faces
            // on an edge ask for its middle in opposite directions. Both then get one index: the
            // first level adds 30 corners, one per edge, to the 12.
            std::map<std::pair<int, int>, int> middles;
            auto middle = [&](int a, int b) {
                const std::pair<int, int> key = {std::min(a, b), std::max(a, b)};
                const auto found = middles.find(key);
                if (found != middles.end())
                    return found->second;
                // The new corner is complete as a temporary before push_back can reallocate the
                // vector it was computed from.
                corners.push_back(onSphere({0.5f * (corners[size_t(a)][0] + corners[size_t(b)][0]),
                                            0.5f * (corners[size_t(a)][1] + corners[size_t(b)][1]),
                                            0.5f * (corners[size_t(a)][2] + corners[size_t(b)][2])}));
                middles[key] = int(corners.size()) - 1;
                return int(corners.size()) - 1;
            };
            std::vector<std::array<int, 3>> split;
            for (const auto& f : faces)
            {
                // The three corner triangles and the central one keep the winding of the face they
                // replace. They go to a separate list because the loop is still walking the old
                // one.
                const int ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
                split.push_back({f[0], ab, ca});
                split.push_back({f[1], bc, ab});
                split.push_back({f[2], ca, bc});
                split.push_back({ab, bc, ca});
            }
            faces = split;
        }
        std::vector<TriangleRecord> out;
        // The radius is applied only here, to unit-length shared corners, so triangles meeting at
        // a corner get identical floats and the surface stays closed.
        auto point = [&](int c) {
            return float4{radius * corners[size_t(c)][0], radius * corners[size_t(c)][1], radius * corners[size_t(c)][2], 1};
        };
        for (const auto& f : faces)
            out.push_back(Triangle(point(f[0]), point(f[1]), point(f[2])));
        return out;
    }

    std::string FindSceneFile(const std::string& relativePath)
    {
        std::stringstream directories(LUMIVEX_SCENE_DIRS);
        std::string directory;
        while (std::getline(directories, directory, ':'))
        {
            // Directories are tried in their listed order and the first match wins. An absolute
            // argument replaces the directory in this join, so it is found as it stands if it
            // exists.
            const std::filesystem::path candidate = std::filesystem::path(directory) / relativePath;
            if (std::filesystem::exists(candidate))
                return candidate.string();
        }
        return "";
    }

    TraceScene ModelScene(const std::string& path, float4 eye, float4 target, float fieldOfView)
    {
        TraceScene scene;
        scene.eye = eye;
        scene.target = target;
        scene.up = {0, 1, 0, 0};
        scene.fieldOfView = fieldOfView;

        if (path.empty())
            return scene;
        // The importer owns the model it returns, so it must outlive the loops below; only copied
        // coordinates leave the function.
        Assimp::Importer importer;
        // Pre-transforming bakes the node transforms into the vertices, which is why the meshes
        // can be read directly without walking the node tree. Without it they would stay in their
        // local coordinates.
        const aiScene* model = importer.ReadFile(
            path, aiProcess_Triangulate | aiProcess_PreTransformVertices | aiProcess_JoinIdenticalVertices);
        if (model == nullptr)
            return scene;
        for (unsigned m = 0; m < model->mNumMeshes; ++m)
        {
            const aiMesh* mesh = model->mMeshes[m];
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            {
                const aiFace& face = mesh->mFaces[f];
                // Triangulation splits polygons but leaves points and lines, which have one or two
                // indices and are skipped here.
                if (face.mNumIndices != 3)
                    continue;
                float4 p[3];
                for (int k = 0; k < 3; ++k)
                {
                    const aiVector3D& v = mesh->mVertices[face.mIndices[k]];
                    p[k] = {v.x, v.y, v.z, 1};
                }
                // Only positions are taken over; the file's own normals and texture coordinates
                // are not.
                scene.triangles.push_back(Triangle(p[0], p[1], p[2]));
            }
        }
        return scene;
    }
}
