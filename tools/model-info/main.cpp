// model-info: loads a model file the way the game does and prints what the
// game would get, so asset authors can check their files before shipping.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Log/Log.h"
#include "Engine/Meshes/Mesh.h"
#include "Engine/Models/Model.h"
#include "Engine/Models/SkinnedModel.h"
#include "Engine/Resources/ResourceManager.h"
#include "Engine/Resources/Texture.h"
#include "Loaders/ModelLoader.h"

namespace
{
    const char* const kUsage =
        "usage: model-info [--root DIR] [--pre-transform] MODEL\n"
        "\n"
        "Loads MODEL through the game's model loader and prints its meshes (name,\n"
        "triangles, texture entries), bones, animation and bounds, after the\n"
        "loader's log lines.\n"
        "\n"
        "  --root DIR        asset root: the directory prefix that texture paths in\n"
        "                    the file carry (dropped, so textures load next to MODEL)\n"
        "  --pre-transform   bake node transformations into the vertices, as the game\n"
        "                    does for the level and the projectile (drops animations)\n"
        "  --help            print this text\n"
        "\n"
        "Exit status: 0 when the model loaded, 1 when the loader returned null,\n"
        "2 on a usage error.\n";

    // Settings from the command line; an empty model means none was given, which ParseArguments
    // rejects.
    struct Options
    {
        std::string model;
        std::string root;
        bool preTransform = false;
    };

    // Returns -1 to go on, otherwise the exit status.
    int ParseArguments(int argc, char** argv, Options& options)
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string argument = argv[i];
            if (argument == "--help" || argument == "-h")
            {
                // Help ends the parse at once, so arguments after it are not examined. An error in
                // an earlier argument has already returned 2.
                std::cout << kUsage;
                return 0;
            }
            if (argument == "--pre-transform")
                options.preTransform = true;
            else if (argument == "--root" && i + 1 < argc)
                options.root = argv[++i];
            else if (argument.rfind("--", 0) == 0 || !options.model.empty())
            {
                // Three cases arrive here: an unknown option starting with "--", a second model
                // name, and --root as the last argument, which fails its test above for lack of a
                // value. A name with a single dash, such as "-x", is taken as the model instead.
                std::cerr << "model-info: unexpected argument '" << argument << "'\n" << kUsage;
                return 2;
            }
            else
                options.model = argument;
        }
        if (options.model.empty())
        {
            std::cerr << "model-info: no model file given\n" << kUsage;
            return 2;
        }
        // Negative, so it cannot be confused with the exit statuses 0 and 2 returned above.
        return -1;
    }

    // Formats x, y and z only; w is left out. Three %g numbers take far less than the 128
    // characters.
    std::string Vector(const Engine::Vector4& v)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "(%g, %g, %g)", v.x, v.y, v.z);
        return text;
    }

    // Prints each mesh with its textures and, in the same pass, merges the mesh bounds into bounds
    // for the whole model.
    void PrintMeshes(const Engine::Model& model)
    {
        // Starting low at plus infinity and high at minus infinity lets the first mesh set both. A
        // model without meshes would print these infinities.
        Engine::Vector4 low{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity(), 1.0f};
        Engine::Vector4 high{-low.x, -low.y, -low.z, 1.0f};
        for (std::size_t i = 0; i < model.meshList.size(); ++i)
        {
            const Engine::Mesh& mesh = *model.meshList[i];
            std::cout << "  mesh " << i << ": " << mesh.name << ", " << mesh.TriangleCount() << " triangles, bounds "
                      << Vector(mesh.boundsMin) << " - " << Vector(mesh.boundsMax) << "\n";
            // meshTextures runs parallel to meshList: entry i holds the textures of mesh i, so
            // both lists must have the same length.
            for (const Engine::ResourceEntry<Engine::Texture>* entry : model.meshTextures[i])
            {
                // An entry may be null; it is skipped without a line of output.
                if (!entry)
                    continue;
                const Engine::Texture& texture = *entry->resource;
                std::cout << "    texture id " << entry->id << ": " << entry->name << ", " << texture.width << " x "
                          << texture.height << ", " << texture.levelCount << " levels, "
                          << (texture.hasAlpha ? "alpha" : "opaque") << "\n";
            }
            // Only x, y and z are merged; w keeps its 1.
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], mesh.boundsMin[axis]);
                high[axis] = std::max(high[axis], mesh.boundsMax[axis]);
            }
        }
        std::cout << "  bounds " << Vector(low) << " - " << Vector(high) << "\n";
    }

    void PrintSkeleton(const Engine::SkinnedModel& model)
    {
        std::cout << "  " << model.boneCount << " bones\n";
        // boneIndex maps names to indices, so it is inverted here to list the bones in index
        // order. Indices beyond boneCount are ignored, and a bone that no name maps to prints an
        // empty name.
        std::vector<std::string> names(model.boneCount);
        for (const auto& [name, index] : model.boneIndex)
            if (index < names.size())
                names[index] = name;
        for (std::uint32_t index = 0; index < model.boneCount; ++index)
        {
            // parents and samples may be shorter than boneCount. A bone past their end is shown
            // with parent -1 and 0 samples instead of reading out of range.
            const int parent = index < model.parents.size() ? model.parents[index] : -1;
            const std::size_t samples = index < model.samples.size() ? model.samples[index].size() : 0;
            std::cout << "    bone " << index << ": " << names[index] << ", parent " << parent << ", " << samples
                      << " samples\n";
        }
        std::printf("  animation: %f ticks at %f ticks per second\n", model.duration, model.ticksPerSecond);
        std::fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    Options options;
    const int status = ParseArguments(argc, argv, options);
    // Zero or more is a finished run, either help or a usage error; only -1 goes on to load.
    if (status >= 0)
        return status;

    // Declared before the managers and the loader, so it is destroyed after them and the pointer
    // the loader holds stays valid throughout.
    Engine::Log log;
    log.AddOutput(7, &std::cout);
    // Destroyed in reverse: models release their meshes and textures first.
    Engine::ResourceManager<Engine::Texture> textures;
    Engine::ResourceManager<Engine::Mesh> meshes;
    Engine::ResourceManager<Engine::Model> models;
    // Holds pointers to the log and all three managers. Being declared last, it is destroyed
    // first, while they still exist.
    Loaders::ModelLoader loader(&log, &models, &meshes, &textures);

    // The result is a plain pointer that is not deleted here. It is used only while the loader and
    // the managers are alive.
    const Engine::Model* model = loader.LoadModel(options.model, options.root, options.preTransform);
    if (!model)
    {
        std::cerr << "model-info: " << options.model << " could not be loaded\n";
        return 1;
    }

    std::cout << "\nModel '" << model->name << "' (" << (model->skinned ? "skinned" : "static") << "), "
              << model->meshList.size() << " meshes\n";
    PrintMeshes(*model);
    // The cast is unchecked: it relies on skinned being set only for objects that really are a
    // SkinnedModel.
    if (model->skinned)
        PrintSkeleton(static_cast<const Engine::SkinnedModel&>(*model));
    return 0;
}
