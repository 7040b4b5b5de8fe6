// ambient-occlusion: a ball and three boxes on a floor, shaded by how much of
// the sky each visible point sees. Camera rays go through RayQuery::Intersect,
// then 32 short rays per hit point through RayQuery::Occluded; nothing is
// rendered by the library's own shading.
//
//   ambient-occlusion [output.png]

#include <Lumivex/Lumivex.h>

#include <CL/opencl.hpp> // cl::Error, which the library raises for OpenCL failures

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    constexpr int kSamples = 32;        // occlusion rays per visible point
    constexpr float kReach = 1.5f;      // how far a point looks for what hides the sky

    struct Vec
    {
        float x, y, z;
    };
    Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
    Vec Unit(Vec a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

    using Triangle = std::array<Vec, 3>;

    void AddQuad(std::vector<Triangle>& out, Vec a, Vec b, Vec c, Vec d)
    {
        out.push_back({a, b, c});
        out.push_back({a, c, d});
    }

    // An axis-aligned box from its lowest to its highest corner.
    void AddBox(std::vector<Triangle>& out, Vec lo, Vec hi)
    {
        const Vec p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                          {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
        for (const auto& f : faces)
            AddQuad(out, p[f[0]], p[f[1]], p[f[2]], p[f[3]]);
    }

    // A sphere: an octahedron whose faces are split in four `levels` times,
    // the corners pushed out to the radius.
    void AddBall(std::vector<Triangle>& out, Vec centre, float radius, int levels)
    {
        std::vector<Triangle> faces;
        const Vec px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
        faces = {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
                 {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
        for (int level = 0; level < levels; ++level)
        {
            std::vector<Triangle> finer;
            for (const Triangle& t : faces)
            {
                const Vec ab = Unit(t[0] + t[1]), bc = Unit(t[1] + t[2]), ca = Unit(t[2] + t[0]);
                finer.insert(finer.end(), {{t[0], ab, ca}, {ab, t[1], bc}, {ca, bc, t[2]}, {ab, bc, ca}});
            }
            faces.swap(finer);
        }
        for (const Triangle& t : faces)
            out.push_back({centre + t[0] * radius, centre + t[1] * radius, centre + t[2] * radius});
    }

    // Vertex slots of the library's triangle records (20 floats each, three per
    // triangle): positions with w = 1; normals, tangents and texture
    // coordinates stay zero, since nothing here is shaded by the library.
    std::vector<float> TriangleRecords(const std::vector<Triangle>& triangles)
    {
        std::vector<float> slots(triangles.size() * 60, 0.0f);
        for (size_t t = 0; t < triangles.size(); ++t)
            for (int c = 0; c < 3; ++c)
            {
                float* corner = &slots[60 * t + 4 * c];
                corner[0] = triangles[t][c].x, corner[1] = triangles[t][c].y, corner[2] = triangles[t][c].z;
                corner[3] = 1.0f;
            }
        return slots;
    }

    Lumivex::Ray MakeRay(Vec origin, Vec direction, float nearDistance, float farDistance)
    {
        return {{origin.x, origin.y, origin.z}, nearDistance, {direction.x, direction.y, direction.z}, farDistance};
    }

    // PNG rows start at the top; ours are the camera's rows from the top too.
    bool WritePng(const char* path, const std::vector<float>& grey)
    {
        std::vector<unsigned char> bytes(grey.size());
        for (size_t i = 0; i < grey.size(); ++i)
            bytes[i] = (unsigned char)(std::clamp(grey[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        return stbi_write_png(path, kWidth, kHeight, 1, bytes.data(), kWidth) != 0;
    }
}

int main(int argc, char** argv)
{
    const char* output = argc > 1 ? argv[1] : "ambient-occlusion.png";
    try
    {
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        {
            // Node 0: the floor and the boxes; node 1: the ball.
            std::vector<std::vector<Triangle>> nodes(2);
            AddQuad(nodes[0], {-6, 0, -6}, {-6, 0, 6}, {6, 0, 6}, {6, 0, -6});
            AddBox(nodes[0], {-2.6f, 0, -1.2f}, {-1.4f, 1.2f, 0.0f});
            AddBox(nodes[0], {1.1f, 0, -2.2f}, {2.1f, 2.4f, -1.2f});
            AddBox(nodes[0], {0.4f, 0, 1.0f}, {1.6f, 0.4f, 2.2f});
            AddBall(nodes[1], {0, 1, 0}, 1.0f, 4);

            int slots = 0;
            for (const auto& node : nodes)
                slots += int(node.size()) * 3;
            Lumivex::Scene scene(slots);
            std::vector<std::unique_ptr<Lumivex::Node>> handles;
            for (const auto& node : nodes)
            {
                std::vector<float> records = TriangleRecords(node);
                handles.emplace_back(scene.CreateNode(int(node.size()) * 3, Lumivex::Node::Static));
                handles.back()->SetData(records.data(), int(node.size()) * 3);
            }
            // The shipped BVH configuration: the library finds it beside itself
            // (or built in) when the working directory has none.
            Lumivex::Aggregate bvh(Lumivex::Aggregate::Bounding, &scene, "Bounding.conf");
            Lumivex::RayQuery query;

            // Camera rays, row 0 at the top of the picture
            const Vec eye{4.5f, 3.2f, 5.5f}, target{0, 0.8f, 0};
            const Vec forward = Unit(target - eye), right = Unit(Cross(forward, {0, 1, 0})), up = Cross(right, forward);
            const float focal = 0.5f * kHeight / std::tan(0.5f * 40.0f * 3.14159265f / 180.0f);
            std::vector<Lumivex::Ray> camera;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const Vec d = forward * focal + right * (x + 0.5f - 0.5f * kWidth) + up * (0.5f * kHeight - y - 0.5f);
                    camera.push_back(MakeRay(eye, Unit(d), 0.0f, 100.0f));
                }
            std::vector<Lumivex::Hit> hits(camera.size());
            query.Intersect(&bvh, camera.data(), hits.data(), int(camera.size()));

            // From each visible point, directions over its surface, more of them
            // towards the normal (cosine-weighted): the fraction that reach
            // kReach unblocked is the point's brightness. A pixel's rays sit
            // together in the array, so they travel as one packet.
            std::mt19937 random(1);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::vector<Lumivex::Ray> probes;
            std::vector<int> probePixel;
            for (size_t i = 0; i < hits.size(); ++i)
            {
                if (hits[i].triangle < 0)
                    continue;
                const Triangle& t = nodes[size_t(hits[i].node)][size_t(hits[i].triangle)];
                Vec normal = Unit(Cross(t[1] - t[0], t[2] - t[0]));
                const Vec view{camera[i].direction[0], camera[i].direction[1], camera[i].direction[2]};
                if (Dot(normal, view) > 0.0f)
                    normal = normal * -1.0f;
                const Vec point = eye + view * hits[i].distance;
                const Vec side = Unit(Cross(std::fabs(normal.x) > 0.5f ? Vec{0, 1, 0} : Vec{1, 0, 0}, normal));
                const Vec other = Cross(normal, side);
                for (int s = 0; s < kSamples; ++s)
                {
                    const float r = std::sqrt(unit(random)), angle = 6.2831853f * unit(random);
                    const Vec d = side * (r * std::cos(angle)) + other * (r * std::sin(angle)) +
                                  normal * std::sqrt(std::max(0.0f, 1.0f - r * r));
                    probes.push_back(MakeRay(point, d, 1e-3f, kReach));
                    probePixel.push_back(int(i));
                }
            }
            std::unique_ptr<bool[]> blocked(new bool[probes.size()]);
            query.Occluded(&bvh, probes.data(), blocked.get(), int(probes.size()));

            std::vector<float> grey(hits.size(), 0.0f);
            for (size_t i = 0; i < hits.size(); ++i)
                grey[i] = hits[i].triangle < 0 ? 0.35f : 1.0f; // the sky
            for (size_t p = 0; p < probes.size(); ++p)
                grey[size_t(probePixel[p])] -= blocked[p] ? 1.0f / kSamples : 0.0f;
            if (!WritePng(output, grey))
            {
                std::fprintf(stderr, "ambient-occlusion: cannot write %s\n", output);
                return 1;
            }
            std::printf("ambient-occlusion: %zu camera rays, %zu occlusion rays\n", camera.size(), probes.size());
        }
        Lumivex::Context::Release();
    }
    catch (const cl::Error& error)
    {
        std::fprintf(stderr, "ambient-occlusion: OpenCL failure in %s (status %d)\n", error.what(), error.err());
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "ambient-occlusion: %s\n", error.what());
        return 1;
    }
    std::printf("ambient-occlusion: wrote %s\n", output);
    return 0;
}
