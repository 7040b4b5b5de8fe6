// lit-scene: one unit cube, placed many times by instances (a floor, a row
// of pillars, a lintel and a small lamp), traced by the library's renderer
// under its own lights: a warm point light inside the lamp, which glows
// (an emissive instance, so its light is not blocked by its own cube), a
// cool point light at the far end, and dim moonlight, all casting shadows.
//
//   lit-scene [output.png]

#include <Lumivex/Lumivex.h>

#include <CL/opencl.hpp> // cl::Error, which the library raises for OpenCL failures

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    constexpr int kWidth = 480;
    constexpr int kHeight = 320;

    // The cube [-0.5, 0.5]^3 as the library's triangle records: 12 triangles of
    // 60 floats (positions with w = 1, then per-corner normals; no texture:
    // texture id -1, drawn white).
    std::vector<float> UnitCube()
    {
        std::vector<float> records;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-0.5f, 0.5f})
            {
                // The face's corners in order around its outward normal
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                float corners[4][3];
                const float around[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
                for (int c = 0; c < 4; ++c)
                {
                    corners[c][axis] = side;
                    corners[c][u] = around[c][0] * (side > 0 ? 1.0f : -1.0f);
                    corners[c][v] = around[c][1];
                }
                const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (const auto& triangle : triangles)
                {
                    float record[60] = {};
                    for (int c = 0; c < 3; ++c)
                    {
                        std::memcpy(&record[4 * c], corners[triangle[c]], 3 * sizeof(float));
                        record[4 * c + 3] = 1.0f;
                        record[12 + 4 * c + axis] = side > 0 ? 1.0f : -1.0f; // the corner's normal
                        const int untextured = -1;
                        std::memcpy(&record[48 + 4 * c + 2], &untextured, sizeof(float));
                    }
                    records.insert(records.end(), record, record + 60);
                }
            }
        return records;
    }

    // A placement: scale, then translation (the library's matrix layout:
    // images of the axes, then the translation).
    std::vector<float> Placed(float sx, float sy, float sz, float x, float y, float z)
    {
        return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, x, y, z, 1};
    }

    Lumivex::Light PointLight(float x, float y, float z, float r, float g, float b, float radius)
    {
        Lumivex::Light light{};
        light.kind = Lumivex::Light::Point;
        light.position[0] = x, light.position[1] = y, light.position[2] = z;
        light.colour[0] = r, light.colour[1] = g, light.colour[2] = b;
        light.radius = radius;
        light.shadows = true;
        return light;
    }

    // A simple tone curve (v / (1 + v), then gamma) keeps bright light from
    // clipping hard. PNG rows
    // start at the top; the library's row 0 is the bottom of the view.
    bool WritePng(const char* path, const float* pixels)
    {
        std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    const float value = pixels[4 * (size_t(kHeight - 1 - y) * kWidth + x) + c];
                    const float mapped = std::pow(value / (1.0f + value), 1.0f / 2.2f);
                    bytes[3 * (size_t(y) * kWidth + x) + c] = (unsigned char)(std::clamp(mapped, 0.0f, 1.0f) * 255.0f);
                }
        return stbi_write_png(path, kWidth, kHeight, 3, bytes.data(), kWidth * 3) != 0;
    }
}

int main(int argc, char** argv)
{
    const char* output = argc > 1 ? argv[1] : "lit-scene.png";
    try
    {
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        {
            std::vector<float> cube = UnitCube();
            const int slots = int(cube.size() / 20);
            Lumivex::Scene scene(slots);
            Lumivex::TextureManager textures(64, 64, 1); // the two-level kind reads textures through one
            scene.SetTextureManager(&textures);
            std::unique_ptr<Lumivex::Node> node(scene.CreateNode(slots, Lumivex::Node::Static));
            node->SetData(cube.data(), slots);

            std::vector<std::vector<float>> placements = {Placed(24, 0.2f, 12, 0, -0.1f, 0)}; // the floor
            for (int k = 0; k < 6; ++k) // pillars in a row
                placements.push_back(Placed(0.6f, 3.0f, 0.6f, -5.0f + 2.0f * k, 1.5f, -1.5f));
            placements.push_back(Placed(11.6f, 0.5f, 1.0f, 0.0f, 3.25f, -1.5f)); // the lintel on them
            placements.push_back(Placed(0.35f, 0.35f, 0.35f, 0.0f, 1.0f, -3.2f)); // the lamp behind the pillars, last
            std::vector<std::unique_ptr<Lumivex::Instance>> instances;
            for (std::vector<float>& matrix : placements)
            {
                instances.push_back(std::make_unique<Lumivex::Instance>(&scene, node.get()));
                instances.back()->SetTransformation(matrix.data());
            }
            instances.back()->SetEmission(4.0f); // the lamp glows and lets its light out

            Lumivex::Aggregate aggregate(Lumivex::Aggregate::MultiLevel, &scene, "MultiBVH.conf");
            aggregate.Refresh(); // takes up the placements and the emission

            Lumivex::Light lights[3] = {PointLight(0.0f, 1.0f, -3.2f, 2.6f, 1.5f, 0.6f, 10.0f),
                                        PointLight(5.5f, 2.2f, 2.5f, 0.25f, 0.45f, 1.1f, 7.0f), {}};
            lights[2].kind = Lumivex::Light::Directional;
            lights[2].direction[0] = -0.3f, lights[2].direction[1] = 1.0f, lights[2].direction[2] = 0.6f;
            lights[2].colour[0] = 0.12f, lights[2].colour[1] = 0.14f, lights[2].colour[2] = 0.2f;
            lights[2].shadows = true;

            Lumivex::RayGenerator rays;
            Lumivex::RenderTarget target(kWidth, kHeight);
            Lumivex::Renderer renderer;
            renderer.SetLights(lights, 3);
            rays.GeneratePrimary(-1.5f, 3.4f, 8.5f, 0.5f, 1.0f, -1.0f, 0, 1, 0, float(kWidth) / kHeight, 45.0f,
                                 kWidth, kHeight, 0.0f, 1000.0f);
            renderer.Render(&scene, &aggregate, &rays, &target);
            if (!WritePng(output, static_cast<const float*>(target.GetData())))
            {
                std::fprintf(stderr, "lit-scene: cannot write %s\n", output);
                return 1;
            }
        }
        Lumivex::Context::Release();
        std::printf("lit-scene: wrote %s\n", output);
        return 0;
    }
    catch (const cl::Error& error)
    {
        std::fprintf(stderr, "lit-scene: OpenCL error %d in %s\n", error.err(), error.what());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "lit-scene: %s\n", error.what());
    }
    return 1;
}
