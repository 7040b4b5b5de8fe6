// lumivex-render: renders a small triangle scene through Lumivex's public
// interface (Naive aggregate, 640 x 480, OpenCL CPU device) and writes a PNG.

#include "DemoScene.h"
#include "Options.h"
#include "PngWriter.h"

#include "Lumivex/Lumivex.h"

#include <CL/opencl.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
    constexpr unsigned kWidth = 640;
    constexpr unsigned kHeight = 480;

    // Renders the demo scene and returns its pixels (float RGBA, row 0 at the bottom).
    std::vector<float> RenderDemo()
    {
        const std::vector<float> slots = DemoTriangles();
        const int vertexCount = int(slots.size() / 20);

        Lumivex::Scene scene(vertexCount);
        std::unique_ptr<Lumivex::Node> node(scene.CreateNode(vertexCount, Lumivex::Node::Static));
        node->SetData(const_cast<float*>(slots.data()), vertexCount);
        Lumivex::Aggregate aggregate(Lumivex::Aggregate::Naive, &scene, "");

        Lumivex::RenderTarget target(kWidth, kHeight);
        Lumivex::RayGenerator rays;
        Lumivex::Renderer renderer;

        const DemoCamera camera = DemoView();
        rays.GeneratePrimary(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y,
                             camera.target.z, camera.up.x, camera.up.y, camera.up.z, float(kWidth) / kHeight,
                             camera.fieldOfView, int(kWidth), int(kHeight), 0.01f, 100.0f);
        renderer.Render(&scene, &aggregate, &rays, &target);
        const float* pixels = static_cast<const float*>(target.GetData());
        return std::vector<float>(pixels, pixels + size_t(kWidth) * kHeight * 4);
    }
}

int main(int argc, char** argv)
{
    Options options;
    try
    {
        options = ParseOptions(argc, argv);
    }
    catch (const std::invalid_argument& error)
    {
        std::cerr << "lumivex-render: " << error.what() << "\n\n" << Usage();
        return 2;
    }
    if (options.showHelp)
    {
        std::cout << Usage();
        return 0;
    }

    std::vector<float> pixels;
    try
    {
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        pixels = RenderDemo();
        Lumivex::Context::Release();
    }
    catch (const cl::Error& error)
    {
        std::cerr << "lumivex-render: OpenCL call " << error.what() << " failed with status " << error.err()
                  << " (is this a run-time directory with Lumivex/*.cl?)\n";
        return 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "lumivex-render: " << error.what() << "\n";
        return 1;
    }

    const std::filesystem::path output = std::filesystem::absolute(options.output);
    if (!WritePng(output.string(), pixels.data(), kWidth, kHeight))
    {
        std::cerr << "lumivex-render: cannot write " << output.string() << "\n";
        return 1;
    }
    std::cout << output.string() << std::endl;
    return 0;
}
