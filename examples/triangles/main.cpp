// triangles: renders three triangles with Lumivex and writes them to a PNG.
// Uses only the public header; the kernels come from the installed library, so
// it runs from any directory.
//
//   triangles [output.png]

#include <Lumivex/Lumivex.h>

#include <CL/opencl.hpp> // cl::Error, which the library raises for OpenCL failures

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;

    // One triangle record: 15 groups of four floats (three vertex slots of 20
    // floats): corner positions, normals, tangents, bitangents, then u, v, the
    // texture id and 0 per corner. This untextured example fills positions and
    // normals; the rest stays zero.
    void AppendTriangle(std::vector<float>& slots, const float (&corners)[3][3])
    {
        float record[60] = {};
        for (int c = 0; c < 3; ++c)
        {
            for (int axis = 0; axis < 3; ++axis)
                record[4 * c + axis] = corners[c][axis];
            record[4 * c + 3] = 1.0f;
            record[12 + 4 * c + 2] = 1.0f; // normal +z, towards the camera
        }
        slots.insert(slots.end(), record, record + 60);
    }

    // Three triangles in the plane z = 0, apart from each other.
    std::vector<float> MakeTriangles()
    {
        const float triangles[3][3][3] = {
            {{-1.6f, -0.9f, 0}, {-0.6f, -0.9f, 0}, {-1.1f, 0.0f, 0}},  // lower left
            {{0.6f, -0.9f, 0}, {1.6f, -0.9f, 0}, {1.1f, 0.0f, 0}},     // lower right
            {{-0.5f, 0.3f, 0}, {0.5f, 0.3f, 0}, {0.0f, 1.2f, 0}},      // top centre
        };
        std::vector<float> slots;
        for (const auto& triangle : triangles)
            AppendTriangle(slots, triangle);
        return slots;
    }

    // The render target's rows start at the bottom of the view; PNG rows start
    // at the top.
    bool WritePng(const char* path, const float* rgba)
    {
        std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * 4; ++x)
            {
                const float value = rgba[size_t(kHeight - 1 - y) * kWidth * 4 + x];
                bytes[size_t(y) * kWidth * 4 + x] = (unsigned char)(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        return stbi_write_png(path, kWidth, kHeight, 4, bytes.data(), kWidth * 4) != 0;
    }
}

int main(int argc, char** argv)
{
    const char* output = argc > 1 ? argv[1] : "triangles.png";
    try
    {
        // The processor's OpenCL devices (PoCL) work everywhere; GPU needs a GPU driver.
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        {
            // The scene's capacity is counted in vertex slots: three per triangle.
            const std::vector<float> slots = MakeTriangles();
            const int vertexCount = int(slots.size() / 20);
            Lumivex::Scene scene(vertexCount);
            // The caller owns the node handle; the scene keeps its triangles.
            std::unique_ptr<Lumivex::Node> node(scene.CreateNode(vertexCount, Lumivex::Node::Static));
            node->SetData(const_cast<float*>(slots.data()), vertexCount);

            // Geometry first, then the aggregate; Naive tests every triangle and
            // needs no build configuration file.
            Lumivex::Aggregate aggregate(Lumivex::Aggregate::Naive, &scene, nullptr);
            Lumivex::RayGenerator rays;
            Lumivex::RenderTarget target(kWidth, kHeight);
            Lumivex::Renderer renderer;

            // Camera on +z looking at the origin, 45 degrees vertical field of view.
            rays.GeneratePrimary(0, 0, 4, 0, 0, 0, 0, 1, 0, float(kWidth) / kHeight, 45.0f, kWidth, kHeight, 0.1f,
                                 100.0f);
            renderer.Render(&scene, &aggregate, &rays, &target);
            const float* pixels = static_cast<const float*>(target.GetData());
            if (!WritePng(output, pixels))
            {
                std::fprintf(stderr, "triangles: cannot write %s\n", output);
                return 1;
            }
        }
        // Every other object is gone by now.
        Lumivex::Context::Release();
    }
    catch (const cl::Error& error)
    {
        std::fprintf(stderr, "triangles: OpenCL failure in %s (status %d, %s)\n", error.what(), error.err(),
                     Lumivex::Context::StatusName(error.err()));
        return 1;
    }
    std::printf("triangles: wrote %s\n", output);
    return 0;
}
