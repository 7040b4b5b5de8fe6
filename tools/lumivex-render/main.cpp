// lumivex-render: loads a model (or a built-in scene), builds the chosen
// acceleration structure through Lumivex's public interface, traces it on the
// OpenCL CPU device, prints the build and trace figures and writes a PNG.

#include "DemoScene.h"
#include "ModelScene.h"
#include "Options.h"

#include "Lumivex/Lumivex.h"
#include "tools/common/ImageFiles.h"

#include <CL/opencl.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    double MillisecondsSince(Clock::time_point start)
    {
        // The floating-point duration keeps fractions of a millisecond, which an integer
        // millisecond count would cut off.
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    // The view after the user's values and the defaults are merged; ChooseCamera fills it and
    // Render passes it to the ray generator and prints it.
    struct Camera
    {
        std::array<float, 3> eye, target, up;
    };

    // Unless given, look at the bounds' centre from in front (+z), far enough
    // back for the bounding sphere to fill the view.
    Camera ChooseCamera(const Options& options, const RenderInput& input)
    {
        std::array<float, 3> centre = {0.5f * (input.boundsMin.x + input.boundsMax.x),
                                             0.5f * (input.boundsMin.y + input.boundsMax.y),
                                             0.5f * (input.boundsMin.z + input.boundsMax.z)};
        const float dx = input.boundsMax.x - input.boundsMin.x, dy = input.boundsMax.y - input.boundsMin.y,
                    dz = input.boundsMax.z - input.boundsMin.z;
        // The demo scene brings its own target and, further down, its own eye. The bounds still
        // give the radius, but the demo eye then replaces the position derived from it.
        if (options.model.empty())
        {
            const DemoCamera demo = DemoView();
            centre = {demo.target.x, demo.target.y, demo.target.z};
        }
        // Half the box diagonal is the radius of the sphere around the bounds. The lower limit
        // keeps the distance above zero when all bounds coincide, so the default eye never lands
        // on the target.
        const float radius = std::max(0.5f * std::sqrt(dx * dx + dy * dy + dz * dz), 1e-6f);
        // The sine, not the tangent, makes the edge of the view touch the sphere instead of
        // cutting it. A 2 x 2 x 2 box has radius 1.73; at 60 degrees the distance is 1.73 /
        // sin(30°) = 3.46.
        const float distance = radius / std::sin(options.fieldOfView * 0.5f * 3.1415927f / 180.0f);
        Camera camera;
        camera.target = options.target.value_or(centre);
        // Built from the final target, so a target given without an eye moves the default eye
        // along with it. The small lift looks slightly down on the model.
        std::array<float, 3> eye = {camera.target[0], camera.target[1] + 0.2f * radius, camera.target[2] + distance};
        if (options.model.empty())
        {
            const DemoCamera demo = DemoView();
            eye = {demo.eye.x, demo.eye.y, demo.eye.z};
        }
        camera.eye = options.eye.value_or(eye);
        camera.up = options.up;
        return camera;
    }

    // Builds the scene, times the build and the trace, prints the figures and returns the pixels
    // as a copy. The Lumivex objects are locals that refer to each other by pointer, so their
    // declaration order matters: they are destroyed in reverse, the aggregate and instance before
    // the node, and the node before the scene.
    std::vector<float> Render(const Options& options, const RenderInput& input)
    {
        // Three records per triangle, so 1000 triangles take 3000 slots.
        const int slots = 3 * input.triangleCount;
        Lumivex::Scene scene(slots);
        // Without textures this still asks for one small 16 x 16 layer, so no dimension is ever
        // zero.
        Lumivex::TextureManager textures(input.textures.empty() ? 16 : kAtlasSize,
                                         input.textures.empty() ? 16 : kAtlasSize,
                                         unsigned(std::max<std::size_t>(1, input.textures.size())));
        for (std::size_t id = 0; id < input.textures.size(); ++id)
        {
            // The input is const, so a copy supplies the writable pointer passed on. The index in
            // input.textures becomes the texture id.
            std::vector<unsigned char> pixels = input.textures[id].pixels;
            textures.LoadTexture(unsigned(input.textures[id].width), unsigned(input.textures[id].height),
                                 pixels.data(), int(id));
        }
        scene.SetTextureManager(&textures);
        std::unique_ptr<Lumivex::Node> node(scene.CreateNode(slots, Lumivex::Node::Static));
        node->SetData(const_cast<float*>(input.records.data()), slots);
        Lumivex::Instance instance(&scene, node.get());

        // Build
        const Clock::time_point buildStart = Clock::now();
        // Only this constructor is inside the build time; filling the scene and textures happened
        // before the clock started.
        Lumivex::Aggregate aggregate(static_cast<Lumivex::Aggregate::Type>(options.kind), &scene,
                                     options.config.c_str());
        const double buildMs = MillisecondsSince(buildStart);

        // Trace
        Lumivex::RayGenerator rays;
        Lumivex::RenderTarget target(unsigned(options.width), unsigned(options.height));
        Lumivex::Renderer renderer;
        renderer.SetLights(options.lights.data(), int(options.lights.size()));
        const Camera camera = ChooseCamera(options, input);
        rays.GeneratePrimary(camera.eye[0], camera.eye[1], camera.eye[2], camera.target[0], camera.target[1],
                             camera.target[2], camera.up[0], camera.up[1], camera.up[2],
                             float(options.width) / float(options.height), options.fieldOfView, options.width,
                             options.height, 0.0f, 1e30f);
        // This first pass is left out of the timings, so one-time start-up costs do not distort
        // the median.
        renderer.Render(&scene, &aggregate, &rays, &target); // warm-up
        target.GetData();
        std::vector<double> frames;
        for (int f = 0; f < options.frames; ++f)
        {
            const Clock::time_point start = Clock::now();
            renderer.Render(&scene, &aggregate, &rays, &target);
            target.GetData(); // Naive does not wait for its trace
            frames.push_back(MillisecondsSince(start));
        }
        std::sort(frames.begin(), frames.end());
        // With 5 frames this is index 2, the middle one; with an even count such as 4 it is the
        // upper of the two middle values.
        const double traceMs = frames[frames.size() / 2];

        std::printf("\nlumivex-render: %d triangles, %zu textures\n", input.triangleCount, input.textures.size());
        std::printf("camera: eye %g,%g,%g target %g,%g,%g up %g,%g,%g fov %g\n", camera.eye[0], camera.eye[1],
                    camera.eye[2], camera.target[0], camera.target[1], camera.target[2], camera.up[0], camera.up[1],
                    camera.up[2], options.fieldOfView);
        std::printf("build %s (%s): %.1f ms, %.2f Mprims/s\n", KindName(options.kind),
                    options.config.empty() ? "no configuration" : options.config.c_str(), buildMs,
                    input.triangleCount / (buildMs * 1000.0));
        // Counts one ray per pixel: 640 x 480 in 10 ms gives 307200 / 10000 = 30.72 MRays/s.
        std::printf("trace %d x %d: %.2f ms (median of %d frames), %.2f MRays/s\n", options.width, options.height,
                    traceMs, options.frames, double(options.width) * options.height / (traceMs * 1000.0));

        // Copied, four floats per pixel, because the render target is destroyed when this function
        // returns.
        const float* pixels = static_cast<const float*>(target.GetData());
        return std::vector<float>(pixels, pixels + std::size_t(options.width) * options.height * 4);
    }
}

// Exit status: 0 for success or help, 1 for a failure while loading, rendering or saving that
// throws, 2 for a bad command line.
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
    // Answered before any model is loaded or OpenCL is started, so help works without either.
    if (options.showHelp)
    {
        std::cout << Usage();
        return 0;
    }

    try
    {
        const RenderInput input = options.model.empty() ? DemoInput() : LoadModelInput(options.model);
        Lumivex::Context::Initialize(Lumivex::Context::CPU);
        // Every Lumivex object made in Render is gone once it returns, so the context is released
        // after its users.
        const std::vector<float> pixels = Render(options, input);
        Lumivex::Context::Release();

        const std::filesystem::path output = std::filesystem::absolute(options.output);
        LumivexTools::WritePng(output.string(), pixels.data(), options.width, options.height);
        std::cout << "wrote " << output.string() << std::endl;
        return 0;
    }
    catch (const cl::Error& error)
    {
        // cl::Error derives from std::exception, so its handler has to come first; otherwise the
        // general one would take it and the status code would be lost.
        std::cerr << "lumivex-render: OpenCL call " << error.what() << " failed with status " << error.err() << " ("
                  << Lumivex::Context::StatusName(error.err())
                  << "; is this a run-time directory with Lumivex/*.cl?)\n";
    }
    catch (const std::exception& error)
    {
        std::cerr << "lumivex-render: " << error.what() << "\n";
    }
    return 1;
}
