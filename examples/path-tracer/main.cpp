// path-tracer: renders an OBJ model with diffuse grey surfaces under a sky and
// a sun, through the library's ray queries only: every bounce of every path of
// the frame is one RayQuery::Intersect batch and one RayQuery::Occluded batch
// (the loop is in PathTracer.h).
//
//   path-tracer [options] MODEL.obj      (--help lists the options)

#include "ObjFile.h"
#include "PathTracer.h"

#include <Lumivex/Lumivex.h>

#include <CL/opencl.hpp> // cl::Error, which the library raises for OpenCL failures

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using namespace PathTracer;

    // What ParseOptions fills in and the rest of main reads. The defaults stand for each option
    // not given. The eye and target inside camera are not settled here: PlaceCamera sets both once
    // the model's bounds are known.
    struct Options
    {
        std::string model;
        std::string output = "path-tracer.png";
        Camera camera;
        // Kept apart from camera as optionals because every Vec3, 0,0,0 included, is a valid point
        // to ask for, so no value could stand for "not given".
        std::optional<Vec3> eye, target; // unset: looking at the model's middle from outside it
        Settings settings;
        // Applied by WritePng alone, after the samples are averaged, so it has no part in the
        // tracing.
        float exposure = 1.0f;
        Lumivex::Context::ContextType device = Lumivex::Context::CPU;
    };

    void PrintUsage()
    {
        std::printf(
            "usage: path-tracer [options] MODEL.obj\n"
            "Path traces the model (diffuse grey surfaces, a sky, a sun) through Lumivex's ray queries\n"
            "and writes a PNG. Only the positions and faces of the OBJ file are read.\n\n"
            "  --output FILE     the PNG to write (default path-tracer.png)\n"
            "  --size WxH        image size in pixels (default 640x480)\n"
            "  --eye X,Y,Z       camera position (default: outside the model, looking at its middle)\n"
            "  --target X,Y,Z    the point looked at (default: the middle of the model)\n"
            "  --up X,Y,Z        the camera's up direction (default 0,1,0)\n"
            "  --fov DEGREES     vertical field of view (default 60)\n"
            "  --bounces N       surface hits per path (default 3; 1: direct sun and sky only)\n"
            "  --samples N       paths per pixel (default 1)\n"
            "  --sun X,Y,Z       direction towards the sun (default 0.45,1,0.25)\n"
            "  --exposure X      scales the light before it is written (default 1)\n"
            "  --device cpu|gpu  the OpenCL device type (default cpu)\n"
            "  --help            this text\n"
            "The library's own diagnostics are silenced with LUMIVEX_QUIET=1 in the environment.\n");
    }

    // Takes the whole text or throws: strtof stops at the first character it cannot use, so "1.5x"
    // leaves end at the x and is refused. Words strtof does accept, such as "inf" and "nan", fail
    // the isfinite test, as does a number too large for a float.
    float ParseFloat(const std::string& option, const std::string& text)
    {
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        // Empty text needs its own test: strtof converts nothing, but end then points at the
        // terminator, and the option would pass as 0.
        if (text.empty() || *end != '\0' || !std::isfinite(value))
            throw std::runtime_error(option + " needs a number, not \"" + text + "\"");
        return value;
    }

    // A whole number from 1 to most, or an exception. No errno test is needed for overflow: strtol
    // then returns the largest or smallest long, which lies outside the range for the limits used
    // here. As most is an int, the cast at the end cannot lose anything.
    int ParseCount(const std::string& option, const std::string& text, int most)
    {
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < 1 || value > most)
            throw std::runtime_error(option + " needs a whole number from 1 to " + std::to_string(most) + ", not \"" +
                                     text + "\"");
        return int(value);
    }

    Vec3 ParseVector(const std::string& option, const std::string& text)
    {
        // For "1,2,3" first is 1 and second is 3, which cuts out "1", "2" and "3". Without a comma
        // first is npos, and first + 1 wraps to 0, so the second search is still well defined and
        // finds nothing either.
        const std::size_t first = text.find(','), second = text.find(',', first + 1);
        // Exactly two commas pass. An empty part, as in "1,,3", gets through here and is refused
        // by ParseFloat.
        if (first == std::string::npos || second == std::string::npos || text.find(',', second + 1) != std::string::npos)
            throw std::runtime_error(option + " needs X,Y,Z, not \"" + text + "\"");
        return {ParseFloat(option, text.substr(0, first)), ParseFloat(option, text.substr(first + 1, second - first - 1)),
                ParseFloat(option, text.substr(second + 1))};
    }

    // Reads the arguments from left to right; options and the model may come in any order, and a
    // repeated option takes its last value. Every mistake is thrown as a runtime_error, which main
    // prints.
    Options ParseOptions(int argc, char** argv)
    {
        Options options;
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // Takes the argument after the option by advancing the loop's own i, so the loop does
            // not see it again: for "--fov 45" at i = 1 it returns argv[2] and the loop goes on at
            // 3. Call it once per option. A value may start with a minus sign, as in "--sun
            // -1,1,0".
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw std::runtime_error(arg + " needs a value (see --help)");
                return argv[++i];
            };
            if (arg == "--help" || arg == "-h")
            {
                PrintUsage();
                std::exit(0);
            }
            else if (arg == "--output")
                options.output = value();
            else if (arg == "--size")
            {
                const std::string size = value();
                // "640x480" splits at index 3. A further x stays in the height's text, where
                // ParseCount refuses it. The limit of 16384 a side keeps the pixel count at 2^28
                // or less, so the int pixel indices of TileOrder and Render do not overflow.
                const std::size_t x = size.find('x');
                if (x == std::string::npos)
                    throw std::runtime_error("--size needs WxH, not \"" + size + "\"");
                options.camera.width = ParseCount("--size", size.substr(0, x), 16384);
                options.camera.height = ParseCount("--size", size.substr(x + 1), 16384);
            }
            else if (arg == "--eye")
                options.eye = ParseVector(arg, value());
            else if (arg == "--target")
                options.target = ParseVector(arg, value());
            else if (arg == "--up")
                options.camera.up = ParseVector(arg, value());
            else if (arg == "--fov")
            {
                options.camera.verticalFov = ParseFloat(arg, value());
                // Both ends are excluded: PlaceCamera divides by the sine of half the angle, which
                // is 0 at 0 degrees, and CameraRays by its tangent, which has no finite value at
                // 90.
                if (options.camera.verticalFov <= 0.0f || options.camera.verticalFov >= 180.0f)
                    throw std::runtime_error("--fov needs an angle between 0 and 180 degrees");
            }
            else if (arg == "--bounces")
                options.settings.bounces = ParseCount(arg, value(), 64);
            else if (arg == "--samples")
                options.settings.samples = ParseCount(arg, value(), 100000);
            else if (arg == "--sun")
            {
                const Vec3 sun = ParseVector(arg, value());
                // Unit divides by the length, so a zero vector has to be stopped before it.
                if (Length(sun) == 0.0f)
                    throw std::runtime_error("--sun needs a direction, not 0,0,0");
                // Render uses the sun's direction as a ray direction and takes its dot product
                // with a normal as a cosine; both need unit length.
                options.settings.lighting.sunDirection = Unit(sun);
            }
            else if (arg == "--exposure")
                options.exposure = ParseFloat(arg, value());
            else if (arg == "--device")
            {
                const std::string device = value();
                // With other words refused here, anything but "gpu" below can only be "cpu".
                if (device != "cpu" && device != "gpu")
                    throw std::runtime_error("--device is cpu or gpu, not \"" + device + "\"");
                options.device = device == "gpu" ? Lumivex::Context::GPU : Lumivex::Context::CPU;
            }
            else if (!arg.empty() && arg[0] == '-')
                throw std::runtime_error("unknown option \"" + arg + "\" (see --help)");
            else if (options.model.empty())
                options.model = arg;
            else
                throw std::runtime_error("one model only: \"" + options.model + "\" and \"" + arg + "\"");
        }
        if (options.model.empty())
            throw std::runtime_error("no model given (see --help)");
        return options;
    }

    // The camera of the options, the model framing the ones not given.
    Camera PlaceCamera(const Options& options, const ObjModel& model)
    {
        Camera camera = options.camera;
        // The bounds are real ones by now, since ParseObj throws when there is no triangle.
        const Vec3 middle = (model.boundsMin + model.boundsMax) * 0.5f;
        // Half the box's diagonal: a sphere of this radius around the middle holds the whole
        // model. The floor keeps the eye off the target when all corners coincide.
        const float radius = std::max(0.5f * Length(model.boundsMax - model.boundsMin), 1e-6f);
        camera.target = options.target.value_or(middle);
        // A sphere of radius r just fills the vertical field of view at r / sin(fov / 2); the
        // factor 1.1 leaves a margin. At 60 degrees the sine is 0.5, so the eye stands 2.2 radii
        // away.
        const float distance = 1.1f * radius / std::sin(0.5f * camera.verticalFov * kPi / 180.0f);
        // Placed relative to the target, so giving only --target moves the eye along with it.
        camera.eye = options.eye.value_or(camera.target + Unit({0.8f, 0.45f, 1.0f}) * distance);
        const Vec3 view = camera.target - camera.eye;
        if (Length(view) == 0.0f)
            throw std::runtime_error("the camera's eye and target are the same point");
        // CameraRays normalises this same cross product to get its right axis, which fails when it
        // is zero. An up of 0,0,0 is caught here too.
        if (Length(Cross(Unit(view), camera.up)) < 1e-6f)
            throw std::runtime_error("the camera's up direction is parallel to its view (give another --up)");
        return camera;
    }

    // Vertex slots of the library's triangle records (20 floats each, three per
    // triangle): positions with w = 1, the rest zero, since the library only
    // traces them here.
    std::vector<float> TriangleRecords(const std::vector<Triangle>& triangles)
    {
        std::vector<float> slots(triangles.size() * 60, 0.0f);
        for (std::size_t t = 0; t < triangles.size(); ++t)
            for (int c = 0; c < 3; ++c)
            {
                // The three positions are packed 4 floats apart at the head of the triangle's 60:
                // corner 2 of triangle 1 starts at 60 + 8 = 68.
                float* corner = &slots[60 * t + 4 * std::size_t(c)];
                corner[0] = triangles[t][c].x, corner[1] = triangles[t][c].y, corner[2] = triangles[t][c].z;
                corner[3] = 1.0f;
            }
        return slots;
    }

    // Exposure, then the sRGB curve's gamma approximated by 1 / 2.2; rows top first, as in PNG.
    bool WritePng(const std::string& path, const Image& image, float exposure)
    {
        std::vector<unsigned char> bytes;
        bytes.reserve(3 * image.pixels.size());
        // Clamping comes first, as pow of a negative base gives NaN, and a byte holds no more than
        // 255. The 0.5 makes the truncating cast round: a channel of 0.5 becomes 186.08, then 186.
        for (const Vec3& pixel : image.pixels)
            for (float channel : {pixel.x, pixel.y, pixel.z})
                bytes.push_back((unsigned char)(255.0f * std::pow(std::clamp(exposure * channel, 0.0f, 1.0f), 1.0f / 2.2f) + 0.5f));
        return stbi_write_png(path.c_str(), image.width, image.height, 3, bytes.data(), 3 * image.width) != 0;
    }

    double SecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

int main(int argc, char** argv)
{
    try
    {
        const Options options = ParseOptions(argc, argv);
        const auto start = std::chrono::steady_clock::now();
        const ObjModel model = LoadObj(options.model);
        // The scene is sized in int vertex slots, three per triangle; this bound keeps that
        // product from overflowing.
        if (model.triangles.size() > std::size_t(INT_MAX / 3))
            throw std::runtime_error(options.model + ": more triangles than a scene holds");
        // Done before the OpenCL context exists, so a bad camera is reported without setting up a
        // device.
        const Camera camera = PlaceCamera(options, model);
        std::printf("path-tracer: %zu triangles from %s (%.1f s)\n", model.triangles.size(), options.model.c_str(),
                    SecondsSince(start));
        std::fflush(stdout);

        Lumivex::Context::Initialize(options.device);
        {
            // The model as one static node, under the shipped BVH configuration
            // (found beside the library, or built in, when the working directory has none)
            const int slots = 3 * int(model.triangles.size());
            Lumivex::Scene scene(slots);
            std::unique_ptr<Lumivex::Node> node(scene.CreateNode(slots, Lumivex::Node::Static));
            std::vector<float> records = TriangleRecords(model.triangles);
            node->SetData(records.data(), slots);
            Lumivex::Aggregate bvh(Lumivex::Aggregate::Bounding, &scene, "Bounding.conf");
            std::printf("path-tracer: scene and BVH ready (%.1f s)\n", SecondsSince(start));

            // A line per round of samples, at most one a second, and after the last
            RayQueryTracer tracer(bvh);
            // Built from the same list, in the same order, as the node's records: Render looks up
            // normals by the triangle number of a hit.
            const Surfaces surfaces(model.triangles);
            const auto render = std::chrono::steady_clock::now();
            auto lastLine = render;
            auto progress = [&](int done) {
                const auto now = std::chrono::steady_clock::now();
                // The last round always prints. With 100 rounds of 0.3 s, the first line comes
                // after round 4, at 1.2 s, and the next after round 8.
                if (done < options.settings.samples && now - lastLine < std::chrono::seconds(1))
                    return;
                lastLine = now;
                std::printf("path-tracer: %d of %d samples per pixel (%.1f s)\n", done, options.settings.samples,
                            SecondsSince(render));
                std::fflush(stdout);
            };
            const Image image = Render(tracer, surfaces, camera, options.settings, progress);
            if (!WritePng(options.output, image, options.exposure))
                throw std::runtime_error("cannot write \"" + options.output + "\"");
            std::printf("path-tracer: wrote %s (%d x %d, %d sample%s per pixel, %d bounce%s, %.1f s in all)\n",
                        options.output.c_str(), camera.width, camera.height, options.settings.samples,
                        options.settings.samples == 1 ? "" : "s", options.settings.bounces,
                        options.settings.bounces == 1 ? "" : "s", SecondsSince(start));
        }
        // Called after the inner block has closed, so the tracer, the aggregate, the node and the
        // scene are destroyed while the context still exists.
        Lumivex::Context::Release();
    }
    catch (const cl::Error& error)
    {
        // cl::Error derives from std::exception, so its handler has to stand before the general
        // one, which would drop the status code.
        std::fprintf(stderr, "path-tracer: OpenCL failure in %s (%s)\n", error.what(),
                     Lumivex::Context::StatusName(error.err()));
        return 1;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "path-tracer: %s\n", error.what());
        return 1;
    }
    return 0;
}
