// Any bytes as an FBX, OBJ or glTF file through ModelLoader::LoadModel with
// the game's flags (the first byte picks the extension and whether vertices
// are pre-transformed, as for the level, or not, as for the demon). Whatever
// Assimp hands back, our import must not crash.

#include "Engine/Models/Model.h"
#include "Loaders/ModelLoader.h"
#include "tools/fuzz/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kExtensions[] = {".fbx", ".obj", ".gltf", ".glb"};
    const std::string path = Fuzz::WriteScratch(kExtensions[data[0] % 4], data + 1, size - 1);
    const bool preTransform = (data[0] & 4) != 0;

    Engine::Log log; // no outputs: the messages go nowhere
    // Destroyed in reverse order: models first, as the managers require.
    Engine::ResourceManager<Engine::Texture> textures;
    Engine::ResourceManager<Engine::Mesh> meshes;
    Engine::ResourceManager<Engine::Model> models;
    Loaders::ModelLoader loader(&log, &models, &meshes, &textures);
    loader.LoadModel(path, "/assets/", preTransform); // registered under path: the manager owns it
    return 0;
}
