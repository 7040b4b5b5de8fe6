// Traces a tiny image of a small textured scene with every aggregate kind
// through the public interface (lit by two lights with shadows as well as
// without), and a few rays of its own through RayQuery's
// Intersect and Occluded (once more in a batch large enough for mapped device
// buffers), the two-level kind again after moving an instance and rewriting
// its Dynamic node (Refresh), so that every kernel and transfer the library
// has runs. Meant to run under the Oclgrind simulator
// (run_under_oclgrind.sh), which reports invalid memory accesses, data races
// and API misuse that PoCL on a CPU forgives. Exits 1 when a frame shows
// nothing but background, so a trace that silently did no work is noticed.

#include "Lumivex/Lumivex.h"
#include "tests/support/TraceKinds.h"

#include <CL/opencl.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
    constexpr int kSide = 8; // two tiles across: more than one work-item, little to simulate

    // One vertex slot is 20 floats; a triangle record (60 floats) holds the
    // corners, normals, tangents, bitangents, then (u, v, texture id bits, 0).
    void AddTriangle(std::vector<float>& slots, const float (&corners)[3][3], int textureId)
    {
        float record[60] = {};
        const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        for (int c = 0; c < 3; ++c)
        {
            float* position = record + 4 * c;
            position[0] = corners[c][0];
            position[1] = corners[c][1];
            position[2] = corners[c][2];
            position[3] = 1;
            record[12 + 4 * c + 2] = 1; // normal (0, 0, 1)
            record[24 + 4 * c + 0] = 1; // tangent (1, 0, 0)
            record[36 + 4 * c + 1] = 1; // bitangent (0, 1, 0)
            float* texture = record + 48 + 4 * c;
            texture[0] = uv[c][0];
            texture[1] = uv[c][1];
            std::memcpy(&texture[2], &textureId, sizeof textureId);
        }
        slots.insert(slots.end(), record, record + 60);
    }

    // Sixteen rays from the eye fanned across the quad, `repeats` times over:
    // how many of the sixteen hit, by each query (-1 when the repeats
    // disagree). Batches above 4096 rays go through mapped device buffers,
    // smaller ones through host copies.
    int QueryHits(Lumivex::RayQuery& query, Lumivex::Aggregate& aggregate, bool occlusion, int repeats = 1)
    {
        const int count = 16 * repeats;
        std::vector<Lumivex::Ray> rays(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            rays[size_t(i)] = {{0, 0, 0}, 0.1f, {-0.3f + 0.04f * float(i % 16), 0.1f, -1}, 100};
        std::vector<int> hit(static_cast<size_t>(count));
        if (occlusion)
        {
            std::unique_ptr<bool[]> occluded(new bool[size_t(count)]);
            query.Occluded(&aggregate, rays.data(), occluded.get(), count);
            for (int i = 0; i < count; ++i)
                hit[size_t(i)] = occluded[size_t(i)];
        }
        else
        {
            std::vector<Lumivex::Hit> found(static_cast<size_t>(count));
            query.Intersect(&aggregate, rays.data(), found.data(), count);
            for (int i = 0; i < count; ++i)
                hit[size_t(i)] = found[size_t(i)].triangle >= 0;
        }
        int hits = 0;
        for (int i = 0; i < 16; ++i)
            hits += hit[size_t(i)];
        for (int i = 16; i < count; ++i)
            if (hit[size_t(i)] != hit[size_t(i % 16)])
                return -1;
        return hits;
    }

    int HitPixels(Lumivex::RenderTarget& target)
    {
        // The background has alpha 1 too, but it is the same colour everywhere:
        // count the pixels that differ from the corner.
        const float* pixels = static_cast<const float*>(target.GetData());
        int hits = 0;
        for (int i = 1; i < kSide * kSide; ++i)
            if (std::memcmp(pixels + 4 * i, pixels, 16) != 0)
                ++hits;
        return hits;
    }
}

int main()
{
    try
    {
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        {
            // A static quad of two textured triangles, and a dynamic triangle in front.
            std::vector<float> quad, front;
            AddTriangle(quad, {{-2, -2, -6}, {2, -2, -6}, {-2, 2, -6}}, 0);
            AddTriangle(quad, {{2, -2, -6}, {2, 2, -6}, {-2, 2, -6}}, 1);
            AddTriangle(front, {{-0.5f, -0.5f, -4}, {0.5f, -0.5f, -4}, {0, 0.5f, -4}}, 1);

            Lumivex::Scene scene(9);
            std::unique_ptr<Lumivex::Node> quadNode(scene.CreateNode(6, Lumivex::Node::Static));
            std::unique_ptr<Lumivex::Node> frontNode(scene.CreateNode(3, Lumivex::Node::Dynamic));
            quadNode->SetData(quad.data(), 6);
            frontNode->SetData(front.data(), 3);
            Lumivex::Instance quadInstance(&scene, quadNode.get());
            Lumivex::Instance frontInstance(&scene, frontNode.get());

            Lumivex::TextureManager textures(16, 16, 2);
            std::vector<unsigned char> red(4 * 4 * 4, 0), checks(4 * 4 * 4, 255);
            for (size_t i = 0; i < red.size(); i += 4)
                red[i] = red[i + 3] = 255;
            for (size_t i = 0; i < checks.size(); i += 8)
                checks[i] = checks[i + 1] = 0;
            textures.LoadTexture(4, 4, red.data(), 0);
            textures.LoadTexture(4, 4, checks.data(), 1);
            scene.SetTextureManager(&textures);

            Lumivex::RayGenerator rays;
            Lumivex::RenderTarget target(kSide, kSide);
            Lumivex::Renderer renderer;
            Lumivex::RayQuery query;
            rays.GeneratePrimary(0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 60, kSide, kSide, 0.1f, 100);

            int failures = 0;
            for (const TestSupport::TraceKind& kind : TestSupport::TraceKinds())
            {
                Lumivex::Aggregate aggregate(kind.type, &scene, kind.config);
                target.Clear(0, 0, 0, 0);
                renderer.Render(&scene, &aggregate, &rays, &target);
                const int hits = HitPixels(target);
                std::cout << kind.name << ": " << hits << " of " << kSide * kSide << " pixels hit" << std::endl;
                failures += hits == 0;
                // Lit: a point light between the triangle in front and the quad, whose shadow rays
                // the triangle blocks, and a directional light; then without lights again
                const Lumivex::Light lights[2] = {
                    {Lumivex::Light::Point, {0.2f, 0.1f, -4.5f}, {0, 0, 0}, {1, 1, 1}, 10.0f, true},
                    {Lumivex::Light::Directional, {0, 0, 0}, {0.2f, 0.3f, 1}, {0.3f, 0.3f, 0.3f}, 0.0f, true}};
                renderer.SetLights(lights, 2);
                renderer.Render(&scene, &aggregate, &rays, &target);
                const int lit = HitPixels(target);
                std::cout << kind.name << " lit: " << lit << " pixels hit" << std::endl;
                failures += lit == 0;
                renderer.SetLights(nullptr, 0);
                const int intersected = QueryHits(query, aggregate, false);
                const int occluded = QueryHits(query, aggregate, true);
                std::cout << kind.name << ": " << intersected << " and " << occluded
                          << " of 16 query rays hit and occluded" << std::endl;
                failures += intersected == 0 || occluded != intersected;
                if (kind.type == Lumivex::Aggregate::Bounding)
                {
                    const int mapped = QueryHits(query, aggregate, false, 257);
                    const int mappedOccluded = QueryHits(query, aggregate, true, 257);
                    std::cout << kind.name << ": " << mapped << " and " << mappedOccluded
                              << " of 16 query rays hit and occluded, repeated in a batch of " << 16 * 257 << std::endl;
                    failures += mapped != intersected || mappedOccluded != intersected;
                }
                if (kind.type != Lumivex::Aggregate::MultiLevel)
                    continue;

                // Moved aside and rewritten: Refresh rebuilds and uploads both levels.
                float aside[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
                frontInstance.SetTransformation(aside);
                AddTriangle(front, {{-0.5f, -0.5f, -3}, {0.5f, -0.5f, -3}, {0, 0.8f, -3}}, 0);
                frontNode->SetData(front.data() + 60, 3);
                aggregate.Refresh();
                renderer.Render(&scene, &aggregate, &rays, &target);
                const int refreshed = HitPixels(target);
                std::cout << kind.name << " after Refresh: " << refreshed << " pixels hit" << std::endl;
                failures += refreshed == 0 || QueryHits(query, aggregate, false) == 0;
            }
            if (failures > 0)
            {
                std::cerr << failures << " frame(s) showed nothing" << std::endl;
                return 1;
            }
        }
        Lumivex::Context::Release();
        return 0;
    }
    catch (const cl::Error& error)
    {
        std::cerr << "OpenCL call " << error.what() << " failed with status " << error.err() << " ("
                  << Lumivex::Context::StatusName(error.err()) << ")" << std::endl;
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << std::endl;
    }
    return 1;
}
