/*
 * Reads models through Assimp, lists the diffuse textures their materials name and checks whether
 * files can be opened.
 */
#include "ContentFiles.h"

#include <fstream>

namespace Content
{
    LoadedModel LoadModel(const std::string& path, bool preTransform)
    {
        LoadedModel model;
        // The importer owns the scene it reads, so it travels with the result and must outlive any
        // use of the scene pointer.
        model.importer = std::make_unique<Assimp::Importer>();
        model.scene = model.importer->ReadFile(path, kLoaderFlags | (preTransform ? kPreTransformVertices : 0u));
        if (!model.scene)
            model.error = model.importer->GetErrorString();
        return model;
    }

    std::vector<std::string> MaterialTexturePaths(const aiScene& scene, const std::string& modelPath)
    {
        // Keeps the trailing slash: "Data/Level/demon.fbx" gives "Data/Level/". Without a slash,
        // npos + 1 wraps to 0 and the directory is empty.
        const std::string directory = modelPath.substr(0, modelPath.find_last_of('/') + 1);
        std::vector<std::string> paths;
        for (unsigned i = 0; i < scene.mNumMaterials; ++i)
        {
            aiString texture;
            if (scene.mMaterials[i]->GetTextureCount(aiTextureType_DIFFUSE) > 0 &&
                scene.mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
                paths.push_back(directory + texture.C_Str());
        }
        return paths;
    }

    bool FileExists(const std::string& path)
    {
        return std::ifstream(path, std::ios::binary).good();
    }
}
