// Writes what the game will draw as OBJ files for looking at: the demon posed at given ticks
// (through the same posing as the content checks) and the level. Built and run by stills.sh.
// Usage: posedump OUT_DIR TICK...
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ContentFiles.h"
#include "DemonPose.h"
#include "SceneGeometry.h"

namespace
{
    void WriteMaterial(FILE* obj, const std::string& dir, const std::string& name, const std::string& texture)
    {
        FILE* mtl = std::fopen((dir + "/" + name + ".mtl").c_str(), "w");
        std::fprintf(mtl, "newmtl %s\nKd 1 1 1\nmap_Kd %s\n", name.c_str(), texture.c_str());
        std::fclose(mtl);
        std::fprintf(obj, "mtllib %s.mtl\nusemtl %s\n", name.c_str(), name.c_str());
    }
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: posedump OUT_DIR TICK...\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Content::LoadedModel demon = Content::LoadModel(Content::kDemon, false);
    if (!demon.scene)
    {
        std::fprintf(stderr, "%s\n", demon.error.c_str());
        return 1;
    }
    const Content::DemonPose pose(*demon.scene);
    const std::string texture = Content::MaterialTexturePaths(*demon.scene, Content::kDemon).at(0);
    for (int i = 2; i < argc; ++i)
    {
        const unsigned tick = static_cast<unsigned>(std::atoi(argv[i]));
        const std::string name = "demon_" + std::to_string(tick);
        FILE* obj = std::fopen((dir + "/" + name + ".obj").c_str(), "w");
        WriteMaterial(obj, dir, name, std::string(std::getenv("PWD")) + "/" + texture);
        const auto vertices = pose.Triangles(tick, aiVector3D(0, 25, 0));
        for (const auto& v : vertices)
            std::fprintf(obj, "v %f %f %f\nvt %f %f\n", v.position.x, v.position.y, v.position.z, v.u, 1.0f - v.v);
        for (size_t t = 0; t + 2 < vertices.size(); t += 3)
            std::fprintf(obj, "f %zu/%zu %zu/%zu %zu/%zu\n", t + 1, t + 1, t + 2, t + 2, t + 3, t + 3);
        std::fclose(obj);
    }

    const Content::LoadedModel level = Content::LoadModel(Content::kLevel, true);
    FILE* obj = std::fopen((dir + "/level.obj").c_str(), "w");
    FILE* mtl = std::fopen((dir + "/level.mtl").c_str(), "w");
    std::fprintf(obj, "mtllib level.mtl\n");
    const auto textures = Content::MaterialTexturePaths(*level.scene, Content::kLevel);
    size_t base = 1;
    for (unsigned m = 0; m < level.scene->mNumMeshes; ++m)
    {
        const aiMesh& mesh = *level.scene->mMeshes[m];
        std::fprintf(mtl, "newmtl m%u\nKd 1 1 1\nmap_Kd %s/%s\n", m, std::getenv("PWD"), textures.at(mesh.mMaterialIndex).c_str());
        std::fprintf(obj, "usemtl m%u\n", m);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            std::fprintf(obj, "v %f %f %f\nvt %f %f\n", mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z,
                         mesh.mTextureCoords[0][v].x, 1.0f - mesh.mTextureCoords[0][v].y);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        {
            const unsigned* i = mesh.mFaces[f].mIndices;
            std::fprintf(obj, "f %zu/%zu %zu/%zu %zu/%zu\n", base + i[0], base + i[0], base + i[1], base + i[1],
                         base + i[2], base + i[2]);
        }
        base += mesh.mNumVertices;
    }
    std::fclose(mtl);
    std::fclose(obj);
    return 0;
}
