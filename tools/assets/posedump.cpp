// Writes what the game will draw as OBJ files for looking at: the demon posed at given ticks
// (loaded and skinned by the engine, placed as the game places an enemy) and the level.
// Built as the content_posedump target and run by stills.sh from a run-time directory.
// Usage: content_posedump OUT_DIR TICK...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DemonPose.h"
#include "GameContent.h"

namespace
{
    std::string Absolute(const std::string& path)
    {
        return std::filesystem::absolute(path).string();
    }

    // One OBJ per model; `positions` are three per triangle, texture coordinates flipped back
    // to the image's bottom-up convention.
    void WriteObj(const std::string& dir, const std::string& name, const Engine::Model& model,
                  const std::vector<Content::PosedVertex>* posed)
    {
        FILE* obj = std::fopen((dir + "/" + name + ".obj").c_str(), "w");
        FILE* mtl = std::fopen((dir + "/" + name + ".mtl").c_str(), "w");
        std::fprintf(obj, "mtllib %s.mtl\n", name.c_str());
        size_t next = 0;
        for (size_t m = 0; m < model.meshList.size(); ++m)
        {
            const Engine::Mesh& mesh = *model.meshList[m];
            const auto* texture = Content::MeshTexture(model, m);
            std::fprintf(mtl, "newmtl m%zu\nKd 1 1 1\nmap_Kd %s\n", m, texture ? Absolute(texture->name).c_str() : "");
            std::fprintf(obj, "usemtl m%zu\n", m);
            for (uint64_t t = 0; t < mesh.TriangleCount(); ++t)
            {
                for (int k = 0; k < 3; ++k)
                {
                    const Engine::Vector4 p = posed ? (*posed)[next + 3 * t + k].position : mesh.records[t].positions[k];
                    const Engine::Vector4 n = posed ? (*posed)[next + 3 * t + k].normal : mesh.records[t].normals[k];
                    const Engine::Vector4& uv = mesh.records[t].texCoords[k];
                    std::fprintf(obj, "v %f %f %f\nvt %f %f\nvn %f %f %f\n", p.x, p.y, p.z, uv.x, 1.0f - uv.y, n.x,
                                 n.y, n.z);
                }
                std::fprintf(obj, "f -3/-3/-3 -2/-2/-2 -1/-1/-1\n");
            }
            next += 3 * mesh.TriangleCount();
        }
        std::fclose(mtl);
        std::fclose(obj);
    }
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: content_posedump OUT_DIR TICK...\n");
        return 2;
    }
    Content::GameContent& content = Content::Loaded();
    if (!content.demon || !content.level)
    {
        std::fprintf(stderr, "the demon or the level did not load\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i)
    {
        const std::vector<Content::PosedVertex> posed =
            Content::PoseDemon(*content.demon, std::strtof(argv[i], nullptr), Content::Vec3{0, 25, 0, 1});
        WriteObj(argv[1], std::string("demon_") + argv[i], *content.demon, &posed);
    }
    WriteObj(argv[1], "level", *content.level, nullptr);
    return 0;
}
