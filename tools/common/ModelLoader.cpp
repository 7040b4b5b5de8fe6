/*
 * Imports a model through Assimp and flattens it into self-contained triangles. LoadModel first
 * resolves one diffuse texture path per material, then walks the meshes, copying corners, filling
 * in missing normals and growing the bounding box. Material indices in the triangles refer to the
 * texture list, so that list keeps Assimp's material order. Unreadable files and models without
 * triangles end in an exception.
 */
#include "tools/common/ModelLoader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace LumivexTools
{
    namespace
    {
        Vec3 ToVec3(const aiVector3D& v) { return {v.x, v.y, v.z}; }

        // Normalised cross product of the two edges leaving corner 0, so it points to the side
        // from which the corners run counter-clockwise. A triangle with zero area keeps the zero
        // vector instead of dividing by zero.
        Vec3 FaceNormal(const std::array<Vec3, 3>& p)
        {
            const Vec3 e0{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
            const Vec3 e1{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
            Vec3 n{e0.y * e1.z - e0.z * e1.y, e0.z * e1.x - e0.x * e1.z, e0.x * e1.y - e0.y * e1.x};
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (length > 0.0f)
                n = {n.x / length, n.y / length, n.z / length};
            return n;
        }

        // Keeps the trailing separator so a file name can be appended directly: "models/a.obj"
        // gives "models/", and a bare "a.obj" gives an empty string.
        std::string DirectoryOf(const std::string& path)
        {
            const std::size_t slash = path.find_last_of("/\\");
            return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        }

        std::vector<std::string> DiffuseTextures(const aiScene& scene, const std::string& modelPath)
        {
            std::vector<std::string> textures(scene.mNumMaterials);
            for (unsigned m = 0; m < scene.mNumMaterials; ++m)
            {
                aiString name;
                // A material without a diffuse texture keeps its empty string; skipping the entry
                // altogether would shift the indices of later materials.
                if (scene.mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &name) != AI_SUCCESS)
                    continue;
                std::string file = name.C_Str();
                // Backslashes are replaced before the test for a leading slash, so "tex\a.png"
                // beside "models/a.obj" becomes "models/tex/a.png".
                std::replace(file.begin(), file.end(), '\\', '/');
                textures[m] = (!file.empty() && file[0] == '/') ? file : DirectoryOf(modelPath) + file;
            }
            return textures;
        }
    }

    LoadedModel LoadModel(const std::string& path)
    {
        // The importer owns the scene and frees it on destruction, so everything returned is
        // copied out of it.
        Assimp::Importer importer;
        // Points and lines carry no surface; dropping them leaves only triangles.
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // PreTransformVertices applies the node transformations to the vertices, which is why the
        // loop below can visit meshes without walking the node tree. SortByPType is the step that
        // acts on the removal setting above.
        const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices |
                                                           aiProcess_JoinIdenticalVertices | aiProcess_SortByPType);
        if (scene == nullptr)
            throw std::runtime_error("cannot read model \"" + path + "\": " + importer.GetErrorString());

        LoadedModel model;
        model.diffuseTextures = DiffuseTextures(*scene, path);
        // Guarantees at least one entry, so material index 0 is valid even when the scene lists no
        // materials.
        if (model.diffuseTextures.empty())
            model.diffuseTextures.push_back("");

        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        {
            const aiMesh& mesh = *scene->mMeshes[m];
            for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            {
                const aiFace& face = mesh.mFaces[f];
                if (face.mNumIndices != 3)
                    continue;
                LoadedTriangle triangle;
                triangle.material = static_cast<int>(mesh.mMaterialIndex);
                for (int c = 0; c < 3; ++c)
                {
                    // Indexed vertices are expanded per corner, so a vertex shared by several
                    // triangles is copied into each.
                    const unsigned v = face.mIndices[c];
                    triangle.positions[c] = ToVec3(mesh.mVertices[v]);
                    if (mesh.HasTextureCoords(0))
                    {
                        triangle.uvs[2 * c] = mesh.mTextureCoords[0][v].x;
                        triangle.uvs[2 * c + 1] = mesh.mTextureCoords[0][v].y;
                    }
                }
                // Needs all three positions, hence the separate loop for normals after the one
                // above.
                const Vec3 faceNormal = FaceNormal(triangle.positions);
                for (int c = 0; c < 3; ++c)
                    triangle.normals[c] = mesh.HasNormals() ? ToVec3(mesh.mNormals[face.mIndices[c]]) : faceNormal;
                for (const Vec3& p : triangle.positions)
                {
                    // The box starts inverted at 1e30 and -1e30, so the first corner replaces both
                    // ends.
                    model.boundsMin = {std::min(model.boundsMin.x, p.x), std::min(model.boundsMin.y, p.y),
                                       std::min(model.boundsMin.z, p.z)};
                    model.boundsMax = {std::max(model.boundsMax.x, p.x), std::max(model.boundsMax.y, p.y),
                                       std::max(model.boundsMax.z, p.z)};
                }
                model.triangles.push_back(triangle);
            }
        }
        // An empty model would also return with its bounds still inverted.
        if (model.triangles.empty())
            throw std::runtime_error("model \"" + path + "\" holds no triangles");
        return model;
    }
}
